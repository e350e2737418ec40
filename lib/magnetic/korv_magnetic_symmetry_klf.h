// korv_magnetic_symmetry, the magnetic block of a keyword file, from a line
// "mag_structure" to a line "end_mag": model, magnetic atoms with Fourier or
// basis-function coefficients, S-domains, Shubnikov symbol.
#pragma once

#include <string>

#include "korv_arrays.h"
#include "korv_atoms.h"
#include "korv_crystal_metrics.h"
#include "korv_magnetic_symmetry_records.h"
#include "korv_structure_files_lines.h"

namespace korv {

// Reads the block found between lines first_line and last_line (0: first
// and last line of the file); on return they hold the numbers of its
// "mag_structure" and "end_mag" lines.  Atom fields filled: label,
// scatt_symbol (the form-factor label, 4 characters), x, biso, occ,
// table_index(1) (record of the label in the <j0> table, 0 when absent),
// n_sk, mag_matrix, skr, ski, spher_skr, spher_ski, mphas, cbas, chi_type,
// chi.  Cell is needed for Fourier coefficients in spherical components.
// Clears and sets MagSymmetry_Error_Flag; on an error the outputs keep what
// was read before it.  Counts beyond the capacities of the records
// (propagation vectors, domains, representations, basis functions, set and
// representation numbers) are errors.
void Read_Magnetic_Structure_KLF(const File_Lines_Type& lines, int& first_line, int& last_line,
                                 Magnetic_Symmetry_Type& model, Magnetic_Atom_List_Type& atoms,
                                 Shubnikov_Group_Type* shubnikov_group = nullptr,
                                 Magnetic_Domain_Type* domains = nullptr, const Cell_Type* cell = nullptr);

}  // namespace korv
