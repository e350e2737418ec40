// korv_crystallographic_symmetry, checks and names of operator lists: is a
// list a group, which tabulated setting is it, and which axes does an R
// symbol mean on a given cell.
//
// A list of operators (W, w) is a space group modulo the lattice when
//   - every W has determinant +-1 and entries within +-12;
//   - the identity is in it and no operator is repeated modulo whole cells;
//   - its pure translations L (the centring set, 0 included) are closed
//     under addition and kept by every rotation of the list (W L = L);
//   - each rotation occurs with exactly the translations w + L;
//   - the product of any two coset representatives is in the list modulo L.
// Translations are compared modulo 1 within 1e-3 of a cell edge.
//
// A group is named against the 612 settings of Spgr_Info by the set of its
// operators modulo whole cells (translations on the 1/24 grid): order,
// repeats and the choice of coset representatives do not matter.
#pragma once

#include <string>
#include <string_view>

#include "korv_crystallographic_symmetry_records.h"

namespace korv {

// True when SymOp(1..Multiplicity) of g is a group modulo the lattice (see
// above).  Otherwise false, and why (when given) receives the reason, an
// error text of the module's style (" Not a group: ...").
bool group_is_closed(const Space_Group_Type& g, std::string* why = nullptr);

// Settings row (1..612 of Spgr_Info) whose operators modulo whole cells are
// those of SymOp(1..Multiplicity) of g, the first such row; 0 when none is
// (or a translation is off the 1/24 grid).  The keys of the 612 settings are
// made once, on the first call, by Set_SpaceGroup from the Hall symbols; the
// module's current lattice, hexagonal flag and error pair are kept.
int find_spgr_by_operators(const Space_Group_Type& g);

// Settings row whose operators are those of g in another origin: g's
// (W, w) are the row's (W, w + (W - I) p) modulo whole cells, with p the
// origin shift (on the 1/24 grid, the first found) returned; 0 when no row
// is (the exact match of find_spgr_by_operators included, with p = 0).
int find_spgr_by_shifted_operators(const Space_Group_Type& g, Vec3f& p);

// Names g after its tabulated setting: when find_spgr_by_operators finds a
// row, Spg_Number, HM_Symbol, Hall_Symbol, Laue_Class, Point_Group,
// Crystal_System and Asym_Unit are those of the row (HM_Symbol in the case
// of a built record: "P n m a", "F m -3 m") and so are its special
// positions (Wyckoff); returns the row.
// Otherwise, when the operators are those of a row in another origin
// (find_spgr_by_shifted_operators), the number, symbol, classes and system
// are the row's, Hall_Symbol the row's with the origin shift written in
// twelfths when that rebuilds the operators (else it stays), and Asym_Unit
// stays; returns minus the row.  Otherwise g is left as it is ("unknown"
// stays) and the result is 0.  Operators, their order and the Setting texts
// are not touched.  A CIF read from its operator loop (Set_SpaceGroup "FIX"
// or "GEN") is named this way.
int identify_tabulated_setting(Space_Group_Type& g);

// Same operators modulo whole cells (any order, repeats allowed):
// a symbol checked against an operator loop.
bool same_operator_set(const Space_Group_Type& a, const Space_Group_Type& b);

// The Hermann-Mauguin symbol to build on a cell of lengths a, b, c and
// angles alpha, beta, gamma (degrees): an R symbol without an axes suffix
// ("R -3 c") on a rhombohedral cell (a = b = c within 1e-4 relative,
// alpha = beta = gamma within 0.01 degree, not 90) becomes the tabulated
// rhombohedral-axes symbol ("R -3 c:R"); any other symbol comes back
// trimmed and unchanged.
std::string hm_symbol_for_cell(std::string_view symbol, double a, double b, double c, double alpha, double beta,
                               double gamma);

}  // namespace korv
