// korv_magnetic_symmetry, reports: a magnetic structure in the propagation-
// vector description (model, atoms, domains), the moments a field induces
// through local susceptibilities, and a Shubnikov group.
//
// Layouts are fixed: every line is one record of the output unit; a number
// too wide for its field is written as asterisks; a computed coefficient
// that is zero is written without a sign.  None of these routines touches
// MagSymmetry_Error_Flag.
#pragma once

#include <complex>
#include <optional>

#include "korv_arrays.h"
#include "korv_atoms.h"
#include "korv_crystal_metrics.h"
#include "korv_crystallographic_symmetry.h"
#include "korv_magnetic_symmetry_records.h"

namespace korv {

// A complex Fourier coefficient (crystal components).
using Mag_Coefficient = Vec<std::complex<float>, 3>;

// Report of a magnetic structure on unit: symmetry of the model, asymmetric
// unit, all atoms of the primitive cell with their coefficients (or induced
// moments when the list is field-induced and a cell is given), and the
// domains when given.  Items outside the record's capacities (a coef_index
// that names no matrix or representation, counts beyond the fixed fields)
// are skipped.  Returns the iostat of the first write that failed.
int Write_Magnetic_Structure(int unit, const Magnetic_Symmetry_Type& model, const Magnetic_Atom_List_Type& atoms,
                             const Magnetic_Domain_Type* domains = nullptr, const Cell_Type* cell = nullptr);

// Induced moment M = chi H of every atom, chi first made to obey the site
// symmetry of the atom in space_group (Get_Tensor_Constraints, its codes and
// counter carried from atom to atom); H is field_direction scaled to the
// Cartesian length field_strength.  M becomes skr(:, 1), ski(:, 1) = 0.  A
// direction of zero length gives H = 0.  With unit, a short listing.
void Calc_Induced_Moments(const Cell_Type& cell, const Space_Group_Type& space_group, float field_strength,
                          const Vec3f& field_direction, Magnetic_Atom_List_Type& atoms,
                          std::optional<int> unit = std::nullopt);

// (R S) exp(2 pi i phase) for the operator's integer matrix R.
Mag_Coefficient Apply_Magnetic_Operator_To_Coefficient(const Magnetic_Oper_Type& op, const Mag_Coefficient& s);

// Report of a Shubnikov group: symbol, space-group description and the
// operators with their symmetry-element symbols (standard output when unit is
// absent).  A grey group lists its operators twice: after the m operators of
// the space group come the same m combined with time inversion, numbered
// m + 1 .. 2m, their element symbols primed.  Returns the iostat of the first
// write that failed.
int Write_Shubnikov_Group(const Shubnikov_Group_Type& group, std::optional<int> unit = std::nullopt);

}  // namespace korv
