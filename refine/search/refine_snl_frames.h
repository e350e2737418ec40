// Frames of the annealing movie file (.snl): every atom of a crystal phase
// at every position of its orbit, and the magnetic atoms of a magnetic
// phase with their moments at every image.
#pragma once

#include <vector>

#include "korv_arrays.h"
#include "refine_job_model.h"

namespace refine {

// Only the first frame written in the process carries the atoms' type
// symbols and labels; the annealing driver's own frames share the switch.
extern bool SNL_First_Frame;

// One frame on unit lun: a line of three blanks, then per atom offset + i
// (i = 1..Nat of the phase) and per orbit position a line (3F14.8, 10X, A):
// x, y, z and 16 blanks, or in the first frame the type symbol (4
// characters), two blanks and the label (6), padded to 16.  Clears
// SNL_First_Frame.
void Write_SNL_Frame(const Job_Model_Type& job, int phase, int offset, int lun);

// What a magnetic phase's frames keep from its first frame on: the operator
// list (with Cen 2 each operator followed by its product with the inversion,
// which takes the magnetic entries of the operator it comes from), the cell
// lengths, gamma and the Cartesian-to-crystal matrix.
struct SNL_Magnetic_Phase_State {
  bool Header_Written = false;
  int H = 0;                        // operators in the list
  std::vector<korv::Mat3f> R;       // rotations
  std::vector<korv::Vec3f> T;       // translations
  std::vector<int> Source;          // listed operator each entry comes from
  korv::Vec3f Abc{};
  float Gamma = 90.0f;
  korv::Mat3f Orth_Cr{};
  std::vector<korv::Vec3f> Written;  // images of the atom in hand (h of them at most)
};
extern std::vector<SNL_Magnetic_Phase_State> SNL_Magnetic_Phases;  // per phase, 1 at [0]

// Forgets the kept state of every phase: the next frame of a phase writes its
// symmetry header again (a new .snl file).
void Reset_SNL_Magnetic_Frames();

// One frame of the magnetic phase (Jbt +-1, +-5, +-10) on unit lun, its
// atoms offset + 1 .. offset + Nat.  First call for the phase: "MULT " 2I3
// (h, operators of the group) and a "SYMM " line per operator of the group.
// Every call: "   " I3 (h), then per moment-carrying atom (N_t 1 or 3, as
// the magnetic kernel takes them) and per distinct image of it (images
// closer than 0.0003 in the sum of |dx| are written once):
//   "ATOM " A6 1X 3F12.5 5X A4   label, image in [0, 1), type
//   "Sk_j " 5X 6F12.5 F9.5       real and imaginary moment, phase
// A further Fourier component (|Vek| >= 2) writes the Sk_j line alone.
// The moment of image k is the magnetic matrix of the atom's Mag for the
// operator k comes from (Mag_Rot_Index of the magnetic symmetry, the signed
// rotation-table position: negative for time reversal; Mag 0 the identity)
// times the atom's moment; the phase is the atom's magnetic phase, plus
// k.L for the lattice translations L that bring the position and the image
// into the cell, plus the matrix's phase (Mag_Phase).
// Cones (|Jbt| 5): the identity alone; axis (phi, theta) of the phase's
// first atom; rotating vectors -m sin(psi) e1 and -m sin(psi) e2 and, when
// Irf is 0, the axial m cos(psi) e3, as cell components; the phase of the
// image gains the cone phase and loses k.r.
void Write_SNL_Magnetic_Frame(const Job_Model_Type& job, int phase, int offset, int lun);

}  // namespace refine
