/*
 * Holds the rotation, label and fraction tables and matches a rotation matrix to a signed position
 * in them. Matrices are derived from the operator texts in the rows, so text and matrix of an
 * entry agree by construction. searchop turns a matrix into a signed position, and rot_table_entry
 * turns such a position back into a table row. Both depend on the order of the rows: proper
 * rotations come first, and their negatives follow in the same order.
 */
#include "korv_crystallographic_symmetry_rottables.h"

#include <string>

#include "korv_text.h"

namespace korv {

namespace {

// Rotation matrix of an operator text such as "( z,-x,-y)" or "(-x+y,-x  , z)":
// row i holds the coefficients of x, y, z in component i.
constexpr Mat3i matrix_of(std::string_view t) {
  // Starts from zeros, so a letter that does not occur in a component leaves coefficient 0.
  Mat3i m{};
  int row = 0;
  int sign = 1;
  // For \"(-x+y,-x  , z)\" the loop sets x to -1 and y to +1 in row 0, x to -1 in row 1 and z to
  // +1 in row 2. Parentheses and blanks fall through all the branches. Digits would too, so the
  // text must not carry factors or translations, and it must have three components at most.
  for (char c : t) {
    if (c == ',') {
      ++row;
      // A new component starts out positive, since its first letter often has no sign, as in \"(
      // z,-x,-y)\".
      sign = 1;
    } else if (c == '-') {
      sign = -1;
    } else if (c == '+') {
      sign = 1;
    } else if (c == 'x' || c == 'y' || c == 'z') {
      // x, y and z are consecutive character codes, which makes the column 0, 1 or 2.
      const int col = c - 'x';
      // Elements are stored column by column: y in the first component is row 0, column 1, and
      // goes to e[3].
      m.e[static_cast<size_t>(row + 3 * col)] = sign;
      // The sign counts for one letter only and is dropped once used.
      sign = 1;
    }
  }
  return m;
}

// The matrix is computed from op, so correcting an operator text corrects its matrix as well. The
// symmetry-element, Kovalev and magnetic texts are independent strings and have to be changed by
// hand to match.
constexpr Rot_Table_Entry entry(std::string_view op, std::string_view symel, std::string_view kovalev,
                                std::string_view mag) {
  return Rot_Table_Entry{matrix_of(op), op, symel, kovalev, mag};
}

}  // namespace

// The 48 operations of m-3m: 1-24 proper, 24+k = -(k).
const Vec<Rot_Table_Entry, 48> Cubic_Rot_Table{{
    entry("( x, y, z)", "  1           ", " h1", "( Mx, My, Mz)      "),  // 1
    entry("(-x,-y, z)", "  2 ( 0, 0, z)", " h4", "(-Mx,-My, Mz)      "),  // 2
    entry("(-x, y,-z)", "  2 ( 0, y, 0)", " h3", "(-Mx, My,-Mz)      "),  // 3
    entry("( x,-y,-z)", "  2 ( x, 0, 0)", " h2", "( Mx,-My,-Mz)      "),  // 4
    entry("( z, x, y)", " 3+ ( x, x, x)", " h9", "( Mz, Mx, My)      "),  // 5
    entry("( z,-x,-y)", " 3+ (-x, x,-x)", "h10", "( Mz,-Mx,-My)      "),  // 6
    entry("(-z,-x, y)", " 3+ ( x,-x,-x)", "h12", "(-Mz,-Mx, My)      "),  // 7
    entry("(-z, x,-y)", " 3+ (-x,-x, x)", "h11", "(-Mz, Mx,-My)      "),  // 8
    entry("( y, z, x)", " 3- ( x, x, x)", " h5", "( My, Mz, Mx)      "),  // 9
    entry("(-y, z,-x)", " 3- ( x,-x,-x)", " h7", "(-My, Mz,-Mx)      "),  // 10
    entry("( y,-z,-x)", " 3- (-x,-x, x)", " h6", "( My,-Mz,-Mx)      "),  // 11
    entry("(-y,-z, x)", " 3- (-x, x,-x)", " h8", "(-My,-Mz, Mx)      "),  // 12
    entry("( y, x,-z)", "  2 ( x, x, 0)", "h16", "( My, Mx,-Mz)      "),  // 13
    entry("(-y,-x,-z)", "  2 ( x,-x, 0)", "h13", "(-My,-Mx,-Mz)      "),  // 14
    entry("( y,-x, z)", " 4- ( 0, 0, z)", "h15", "( My,-Mx, Mz)      "),  // 15
    entry("(-y, x, z)", " 4+ ( 0, 0, z)", "h14", "(-My, Mx, Mz)      "),  // 16
    entry("( x, z,-y)", " 4- ( x, 0, 0)", "h20", "( Mx, Mz,-My)      "),  // 17
    entry("(-x, z, y)", "  2 ( 0, y, y)", "h18", "(-Mx, Mz, My)      "),  // 18
    entry("(-x,-z,-y)", "  2 ( 0, y,-y)", "h17", "(-Mx,-Mz,-My)      "),  // 19
    entry("( x,-z, y)", " 4+ ( x, 0, 0)", "h19", "( Mx,-Mz, My)      "),  // 20
    entry("( z, y,-x)", " 4+ ( 0, y, 0)", "h24", "( Mz, My,-Mx)      "),  // 21
    entry("( z,-y, x)", "  2 ( x, 0, x)", "h23", "( Mz,-My, Mx)      "),  // 22
    entry("(-z, y, x)", " 4- ( 0, y, 0)", "h22", "(-Mz, My, Mx)      "),  // 23
    entry("(-z,-y,-x)", "  2 (-x, 0, x)", "h21", "(-Mz,-My,-Mx)      "),  // 24
    entry("(-x,-y,-z)", " -1           ", "h25", "(-Mx,-My,-Mz)      "),  // 25
    entry("( x, y,-z)", "  m ( x, y, 0)", "h28", "( Mx, My,-Mz)      "),  // 26
    entry("( x,-y, z)", "  m ( x, 0, z)", "h27", "( Mx,-My, Mz)      "),  // 27
    entry("(-x, y, z)", "  m ( 0, y, z)", "h26", "(-Mx, My, Mz)      "),  // 28
    entry("(-z,-x,-y)", "-3+ ( x, x, x)", "h33", "(-Mz,-Mx,-My)      "),  // 29
    entry("(-z, x, y)", "-3+ (-x, x,-x)", "h34", "(-Mz, Mx, My)      "),  // 30
    entry("( z, x,-y)", "-3+ ( x,-x,-x)", "h36", "( Mz, Mx,-My)      "),  // 31
    entry("( z,-x, y)", "-3+ (-x,-x, x)", "h35", "( Mz,-Mx, My)      "),  // 32
    entry("(-y,-z,-x)", "-3- ( x, x, x)", "h29", "(-My,-Mz,-Mx)      "),  // 33
    entry("( y,-z, x)", "-3- ( x,-x,-x)", "h31", "( My,-Mz, Mx)      "),  // 34
    entry("(-y, z, x)", "-3- (-x,-x, x)", "h30", "(-My, Mz, Mx)      "),  // 35
    entry("( y, z,-x)", "-3- (-x, x,-x)", "h32", "( My, Mz,-Mx)      "),  // 36
    entry("(-y,-x, z)", "  m ( x,-x, z)", "h40", "(-My,-Mx, Mz)      "),  // 37
    entry("( y, x, z)", "  m ( x, x, z)", "h37", "( My, Mx, Mz)      "),  // 38
    entry("(-y, x,-z)", "-4- ( 0, 0, z)", "h39", "(-My, Mx,-Mz)      "),  // 39
    entry("( y,-x,-z)", "-4+ ( 0, 0, z)", "h38", "( My,-Mx,-Mz)      "),  // 40
    entry("(-x,-z, y)", "-4- ( x, 0, 0)", "h44", "(-Mx,-Mz, My)      "),  // 41
    entry("( x,-z,-y)", "  m ( x, y,-y)", "h42", "( Mx,-Mz,-My)      "),  // 42
    entry("( x, z, y)", "  m ( x, y, y)", "h41", "( Mx, Mz, My)      "),  // 43
    entry("(-x, z,-y)", "-4+ ( x, 0, 0)", "h43", "(-Mx, Mz,-My)      "),  // 44
    entry("(-z,-y, x)", "-4+ ( 0, y, 0)", "h48", "(-Mz,-My, Mx)      "),  // 45
    entry("(-z, y,-x)", "  m (-x, y, x)", "h47", "(-Mz, My,-Mx)      "),  // 46
    entry("( z,-y,-x)", "-4- ( 0, y, 0)", "h46", "( Mz,-My,-Mx)      "),  // 47
    entry("( z, y, x)", "  m ( x, y, x)", "h45", "( Mz, My, Mx)      "),  // 48
}};

// The 24 operations of 6/mmm in hexagonal axes: 1-12 proper, 12+k = -(k).
// The Kovalev numbers of the twofold axes normal to c and of the mirrors
// containing c (entries 7-12, 19-24) are those of Hexa_Seitz_Labels for the
// element turned by 60 degrees about c (hk of 6+ R 6-): this listing counts
// the axes from another a axis than the label table and the magnetic
// database, whose numbers follow International Tables axes ("2x" is
// x-y,-y,-z, h7).  get_symkov and write_sym print the numbers listed here.
const Vec<Rot_Table_Entry, 24> Hexa_Rot_Table{{
    entry("( x  ,   y, z)", "  1           ", " h1", "( Mx   ,    My, Mz)"),  // 1
    entry("(  -y, x-y, z)", " 3+ ( 0, 0, z)", " h3", "(   -My, Mx-My, Mz)"),  // 2
    entry("(-x+y,-x  , z)", " 3- ( 0, 0, z)", " h5", "(-Mx+My,-Mx   , Mz)"),  // 3
    entry("(-x  ,  -y, z)", "  2 ( 0, 0, z)", " h4", "(-Mx   ,   -My, Mz)"),  // 4
    entry("(   y,-x+y, z)", " 6- ( 0, 0, z)", " h6", "(    My,-Mx+My, Mz)"),  // 5
    entry("( x-y, x  , z)", " 6+ ( 0, 0, z)", " h2", "( Mx-My, Mx   , Mz)"),  // 6
    entry("(   y, x  ,-z)", "  2 ( x, x, 0)", "h11", "(    My, Mx   ,-Mz)"),  // 7
    entry("( x-y,  -y,-z)", "  2 ( x, 0, 0)", " h9", "( Mx-My,   -My,-Mz)"),  // 8
    entry("(-x  ,-x+y,-z)", "  2 ( 0, y, 0)", " h7", "(-Mx   ,-Mx+My,-Mz)"),  // 9
    entry("(  -y,-x  ,-z)", "  2 ( x,-x, 0)", " h8", "(   -My,-Mx   ,-Mz)"),  // 10
    entry("(-x+y,   y,-z)", "  2 ( x,2x, 0)", "h12", "(-Mx+My,    My,-Mz)"),  // 11
    entry("( x  , x-y,-z)", "  2 (2x, x, 0)", "h10", "( Mx   , Mx-My,-Mz)"),  // 12
    entry("(-x  ,  -y,-z)", " -1           ", "h13", "(-Mx   ,   -My,-Mz)"),  // 13
    entry("(   y,-x+y,-z)", "-3+ ( 0, 0, z)", "h15", "(    My,-Mx+My,-Mz)"),  // 14
    entry("( x-y, x  ,-z)", "-3- ( 0, 0, z)", "h17", "( Mx-My, Mx   ,-Mz)"),  // 15
    entry("( x  ,   y,-z)", "  m ( x, y, 0)", "h16", "( Mx   ,    My,-Mz)"),  // 16
    entry("(  -y, x-y,-z)", "-6- ( 0, 0, z)", "h18", "(   -My, Mx-My,-Mz)"),  // 17
    entry("(-x+y,-x  ,-z)", "-6+ ( 0, 0, z)", "h14", "(-Mx+My,-Mx   ,-Mz)"),  // 18
    entry("(  -y,-x  , z)", "  m ( x,-x, z)", "h23", "(   -My,-Mx   , Mz)"),  // 19
    entry("(-x+y,   y, z)", "  m ( x,2x, z)", "h21", "(-Mx+My,    My, Mz)"),  // 20
    entry("( x  , x-y, z)", "  m (2x, x, z)", "h19", "( Mx   , Mx-My, Mz)"),  // 21
    entry("(   y, x  , z)", "  m ( x, x, z)", "h20", "(    My, Mx   , Mz)"),  // 22
    entry("( x-y,  -y, z)", "  m ( x, 0, z)", "h24", "( Mx-My,   -My, Mz)"),  // 23
    entry("(-x  ,-x+y, z)", "  m ( 0, y, z)", "h22", "(-Mx   ,-Mx+My, Mz)"),  // 24
}};

// Seitz labels in Kovalev order.
const Vec<std::string_view, 48> Cubic_Seitz_Labels{{
    "1       ", "2x      ", "2y      ", "2z      ", "3xyz-1  ", "3xy-z   ", "3-xyz   ", "3x-yz   ",
    "3xyz    ", "3x-yz-1 ", "3xy-z-1 ", "3-xyz-1 ", "2-xy    ", "4z      ", "4z-1    ", "2xy     ",
    "2-yz    ", "2yz     ", "4x      ", "4x-1    ", "2-xz    ", "4y-1    ", "2xz     ", "4y      ",
    "-1      ", "mx      ", "my      ", "mz      ", "-3xyz-1 ", "-3xy-z  ", "-3-xyz  ", "-3x-yz  ",
    "-3xyz   ", "-3x-yz-1", "-3xy-z-1", "-3-xyz-1", "m-xy    ", "-4z     ", "-4z-1   ", "mxy     ",
    "m-yz    ", "myz     ", "-4x     ", "-4x-1   ", "m-xz    ", "-4y-1   ", "mxz     ", "-4y     ",
}};

// The index is the number after h in the rotation table, not the row. Row 6 of Hexa_Rot_Table
// carries h2, and label 2 is \"6z\". Adding 12 to a number gives the label of the negative
// operation, so 4 is \"2z\" and 16 is \"mz\".
const Vec<std::string_view, 24> Hexa_Seitz_Labels{{
    "1    ", "6z   ", "3z   ", "2z   ", "3z-1 ", "6z-1 ", "2x   ", "21   ", "2xy  ", "22   ", "2y   ", "23   ",
    "-1   ", "-6z  ", "-3z  ", "mz   ", "-3z-1", "-6z-1", "mx   ", "m1   ", "mxy  ", "m2   ", "my   ", "m3   ",
}};

// Entry k belongs to text k of Fraction_Texts, so the two lists must be changed together. Halves,
// quarters and eighths are exact as float, while thirds and sixths are rounded. There are no
// negative values in the list.
const Vec<float, 16> Fraction_Values{{0.0f, 0.5f, 1.0f / 3.0f, 2.0f / 3.0f, 0.25f, 0.75f, 1.0f / 6.0f, 5.0f / 6.0f,
                                      0.125f, 0.375f, 0.625f, 0.875f, 1.0f, 2.0f, 3.0f, 4.0f}};

// Each text is three characters wide, padded with blanks, so that fields built from them line up.
// Entry 10, for instance, is \"3/8\" and stands for 0.375.
const Vec<std::string_view, 16> Fraction_Texts{{" 0 ", "1/2", "1/3", "2/3", "1/4", "3/4", "1/6", "5/6", "1/8", "3/8",
                                                "5/8", "7/8", "1  ", "2  ", "3  ", "4  "}};

namespace {

// The matrix at search position j (1-24 cubic, 25-36 hexagonal).
const Mat3i& position_matrix(int j) { return j <= 24 ? Cubic_Rot_Table(j).Rot : Hexa_Rot_Table(j - 24).Rot; }

// Compares all nine elements with the sign reversed. The arithmetic is on integers, so the match
// is exact and a zero matches only a zero.
bool is_negative_of(const Mat3i& r, const Mat3i& m) {
  for (size_t k = 0; k < 9; ++k)
    if (r.e[k] != -m.e[k]) return false;
  return true;
}

}  // namespace

// Searches the range twice in ascending order, first for R itself and then for its negative. The
// positions hold proper rotations, with determinant +1, and negating a 3 by 3 matrix turns that
// into -1, so no R can match in both passes. \"( x, y,-z)\" gives -2 when 1 to 24 are searched and
// -28 when 25 to 36 are.
void searchop(const Mat3i& R, int i1, int i2, int& isl) {
  // Clearing first means that the error state after the call speaks for this search alone, not for
  // an earlier failure.
  init_err_symm();
  // The bounds are cut to 1 to 36, the positions that position_matrix can look up. A range that is
  // empty after this runs neither loop and ends as not found.
  const int lo = std::max(i1, 1);
  const int hi = std::min(i2, 36);
  // Some matrices occur in both tables, such as the identity at 1 and 25 or \"( y, x,-z)\" at 13
  // and 31. Over the full range the lower, cubic position wins, so a caller who needs the
  // hexagonal one has to start at 25.
  for (int j = lo; j <= hi; ++j)
    if (R == position_matrix(j)) {
      isl = j;
      return;
    }
  for (int j = lo; j <= hi; ++j)
    if (is_negative_of(R, position_matrix(j))) {
      isl = -j;
      return;
    }
  // Position 0 is never a valid result, so a caller can recognise failure from isl as well as from
  // the error state set below.
  isl = 0;
  std::string msg = " Try to re-write your S.O. using a rotational part";
  // The hint names one space group only when the arguments as passed cover exactly that table; a
  // partial or mixed range gets the text that names both.
  if (i1 == 1 && i2 == 24)
    msg += " identical to a S.O. of the space group P m -3 m";
  else if (i1 == 25 && i2 == 36)
    msg += " identical to a S.O. of the space group P 6/m m m";
  else
    msg += " identical to a S.O. of the space group P m -3 m or P 6/m m m";
  set_symm_error(msg);
}

// Undoes the signed numbering of searchop. The flag has to agree with the range searched: a cubic
// position with hexagonal set, or the reverse, gives a null pointer, and so does 0. The result
// points into the constant tables, so the caller must not free it.
const Rot_Table_Entry* rot_table_entry(int isl, bool hexagonal) {
  const int a = isl < 0 ? -isl : isl;
  if (!hexagonal) {
    if (a < 1 || a > 24) return nullptr;
    // The negative of row a is 24 rows further on: -2 leads to row 26, \"( x, y,-z)\".
    return &Cubic_Rot_Table(isl < 0 ? a + 24 : a);
  }
  if (a < 25 || a > 36) return nullptr;
  // Subtracting 24 gives the row of the proper rotation, and 12 more its negative: 28 leads to row
  // 4 and -28 to row 16, again \"( x  ,   y,-z)\".
  return &Hexa_Rot_Table(isl < 0 ? a - 24 + 12 : a - 24);
}

}  // namespace korv
