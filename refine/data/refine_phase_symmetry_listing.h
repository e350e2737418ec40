// Symmetry block of one phase in the listing: the space group its symbol
// describes, or the operators the control file gives, each with its
// symmetry element and rotation part (the library's rotation tables), the
// magnetic and displacement matrices attached to each operator, and the
// centrosymmetry of the magnetic structure.
#pragma once

#include <vector>

#include "korv_arrays.h"
#include "refine_job_model.h"

namespace refine {

// Matrices attached to each operator: Count per operator, the signed
// rotation code and the phase of matrix i of operator n at (i, n).
struct Operator_Matrices {
  int Count = 0;
  korv::Array2<int> Code;
  korv::Array2<float> Phase;
};

// Basis vectors of the irreducible representations of a phase given with
// them (Isy -2): real and imaginary parts (three components) of basis
// function b of representation r at operator n, at index
// ((n - 1) * N_Irreps + (r - 1)) * N_Bas + (b - 1).
struct Basis_Vectors {
  int N_Irreps = 0, N_Bas = 0;
  std::vector<korv::Vec3f> Real, Imag;
};

// Signed rotation code of an operator's rotation: k (1..24) for cubic-table
// entry k and -k for its product with the inversion; 24 + k (k = 1..12) for
// hexagonal-table entry k and -(24 + k) for its negative.  0 when the
// rotation is in neither table.
int Rotation_Code(const korv::Mat3i& rotation, bool hexagonal);

// The magnetic and displacement matrices and the basis vectors the control
// file gives with the operators of a phase (counts 0 where it gives none).
void Phase_Operator_Matrices(const Refine_Phase_Type& phase, Operator_Matrices& mag, Operator_Matrices& dep,
                             Basis_Vectors& basis);

// Writes the symmetry block of phase ph on unit.  For a phase whose
// symmetry comes from its symbol (Isy 0) sets the phase's Laue and Cen, the
// library's lattice type and hexagonal flag (Current_Lattice_Code,
// Current_Hexagonal); an unidentified group stops the run (" Space Group
// Symbol ... is illegal: reflections cannot be generated!").  Operators come
// from the phase's space group; mag and dep give the magnetic and
// displacement matrices of magnetic and displacive phases.
// A magnetic phase with Isy -2 lists basis (the phase's Ireps, negative
// with imaginary parts, and N_Bas) instead of the matrices, and then the
// real/imaginary indicators of the coefficients.
void Write_Phase_Symmetry(int ph, int unit, Job_Model_Type& job = Job, const Operator_Matrices* mag = nullptr,
                          const Operator_Matrices* dep = nullptr, const Basis_Vectors* basis = nullptr);

}  // namespace refine
