// The atom dialogs of the refinement dialog's phase pages, chosen by
// Open_Atoms_Dialog: the crystal atoms (174, |Jbt| 0 and 2), the magnetic
// atoms (178, |Jbt| 1) and those below.  Each works on a scratch copy of
// the phase's atoms: OK reads every cell first and stores the phase at once
// (the atoms of the later phases move with it); an OK that cannot read a
// cell stores nothing and the dialog stays open; Cancel stores nothing.
#pragma once

#include <string>
#include <vector>

#include "quillbox_codes.h"
#include "refine_job_model.h"

namespace quillbox {

void Crystal_Atoms_Dialog(int phase);
void Magnetic_Atoms_Dialog(int phase);
// The atoms of a phase of conical magnetic structures (183, |Jbt| 5): the
// atom grid and the cone parameters (slots 6-10).
void Conical_Atoms_Dialog(int phase);
// The atoms of a nuclear and magnetic phase (185, |Jbt| 10) and of a
// commensurate modulated structure (189, |Jbt| 15, with displacement waves).
void Nuclear_Magnetic_Atoms_Dialog(int phase);
void Modulated_Atoms_Dialog(int phase);
// The free atoms, rigid blocks and internal coordinates of a phase described
// by rigid bodies (167, |Jbt| 4).
void Rigid_Body_Atoms_Dialog(int phase);
// Fills dialog 167 from the phase's atoms.
void Fill_Rigid_Body_Atoms_Dialog(int phase);

// A phase's atoms divided by their labels as the control-file reader
// divides them: a block opens at an atom numbered 1 (P1, Pb1, C01) and
// takes the higher-numbered atoms after it; an atom whose label has no
// digit 1-9 is free, and so is a numbered atom before any block opens.
struct Rigid_Block_Type {
  std::string Name;       // the first atom's label before its first "1"
  std::vector<int> Atoms; // the block's atoms (1-based, in the phase's order)
};
struct Rigid_Body_Division_Type {
  std::vector<int> Free;  // 1-based, in order
  std::vector<Rigid_Block_Type> Blocks;
};
Rigid_Body_Division_Type Divide_Rigid_Body_Atoms(const std::vector<refine::Refine_Atom_Type>& atoms);
// True when the labels name1 .. name<count> read back as one block opened
// by name1 and fit the label's 6 characters.
bool Is_Rigid_Block_Name(const std::string& name, int count);

// The atoms, polarisation vectors and mode amplitudes of a phase described
// by symmetry modes (115, |Jbt| 6).
void Symmetry_Mode_Atoms_Dialog(int phase);
// Fills dialog 115 from the phase (offset: the atoms of the phases before);
// na, nf: its anisotropic and form-factor atoms.
void Fill_Symmetry_Mode_Atoms_Dialog(int phase, int offset, int& na, int& nf);

// Fills grids 1353, 1354 and 1355 of dialog 174 from the phase's atoms
// (offset: the atoms of the phases before); counts the anisotropic, the
// form-factor and, among them, the SASH atoms.
void Fill_Atom_Grids(int phase, int offset, int& n_aniso, int& n_form, int& n_sash);

// The atoms dialog of the phase by |Jbt| (0, 2 crystal; 1 magnetic; 4 rigid
// bodies; 5 conical; 6 symmetry modes; 10 nuclear and magnetic; 15
// modulated); other kinds open nothing here.  Dialog 104 is selected again afterwards.
void Open_Atoms_Dialog(int phase);

// Jdi 3 or 4 with "BVS": the atoms' Species cells are edited.
bool Uses_Bond_Valence_Species(const refine::Refine_Phase_Type& ph);
// Row row of an atom grid of the crystal layout (label, type, five values
// with codes, "Therm. Fact.", Species when bvs).
void Fill_Atom_Row(Shown_Cells& shown, int grid, int row, const refine::Refine_Atom_Type& a, bool bvs);
// The B cell (column 9) and its box of an atom row: 0.0, cleared and
// read-only for an anisotropic atom, editable otherwise.
void Lock_Anisotropic_B(int grid, int row, bool anisotropic);
// A grid of betas or form factors (14 value-and-code pairs) enabled with
// rows rows, n_form of them form factors: columns and headings (opening:
// those of the first fill, which keeps more of the definitions' headings).
void Lay_Out_Aniso_Grid(int grid, int rows, int n_form, bool opening = false);
// Row row of that grid: atom atom_number's six betas (N_t 2) or fourteen
// form factors, the cells past them cleared and locked when lock_rest (a
// refill; the opening fill leaves them).
void Fill_Aniso_Row(Shown_Cells& shown, int grid, int row, int atom_number, const refine::Refine_Atom_Type& a,
                    int n_t, bool lock_rest = true);

// Display name of an N_t in the "Therm. Fact." column, and back (-99: none).
const char* Thermal_Kind_Name(int n_t);
int Thermal_Kind_Code(const std::string& name);

}  // namespace quillbox
