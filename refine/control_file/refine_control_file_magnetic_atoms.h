// Control file: atom lines of magnetic phases.  Layout A (four lines per
// atom: Jbt +-1, +-5), layout B (lines chosen by N_t: Jbt -6, +-10) and
// layout C (with modulation waves: Jbt +-15).
#pragma once

#include "refine_control_file_body_internal.h"

namespace refine::pcr {

// 'A', 'B' or 'C' for the phase types of these layouts, 0 for the others.
char Magnetic_Atom_Layout(int jbt);

// Readers of the nat atoms of phase k whose first atom follows offset;
// on an error they return at once with the code set.
void Read_Magnetic_Layout_A(int k, int nat, int offset);
void Read_Magnetic_Atoms(int k, int nat, int offset);
void Read_Modulated_Atoms(int k, int nat, int offset);

// Writers of the same layouts (phases with atoms).
void Write_Magnetic_Atoms(Lines& out, int k);

}  // namespace refine::pcr
