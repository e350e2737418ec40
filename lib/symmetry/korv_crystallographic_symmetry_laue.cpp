// korv_crystallographic_symmetry, Laue class, point group and crystal system.
#include "korv_crystallographic_symmetry_laue.h"

#include <cstdlib>

#include "korv_crystallographic_symmetry_algebra.h"
#include "korv_crystallographic_symmetry_optext.h"
#include "korv_crystallographic_symmetry_rottables.h"
#include "korv_math_3d.h"

namespace korv {

// The position in the table is the Laue number, so reordering changes what get_laue_num and
// get_laue_str return. Each text is blank-padded to five characters because lookup compares whole
// fields. Entries 15 and 16 are second spellings of 13 and 14.
const Vec<std::string_view, 16> Laue_Class_Symbols{{"-1   ", "2/m  ", "mmm  ", "4/m  ", "4/mmm", "-3 R ", "-3m R",
                                                     "-3   ", "-3m1 ", "-31m ", "6/m  ", "6/mmm", "m-3  ", "m-3m ",
                                                     "m3   ", "m3m  "}};

// Numbered by position like the Laue table; entries 40 and 41 respell 36 and 39. Settings of one
// group have their own numbers, for example 16 for -42m and 17 for -4m2.
const Vec<std::string_view, 41> Point_Group_Symbols{{
    "1    ", "-1   ", "2    ", "m    ", "2/m  ", "222  ", "mm2  ", "m2m  ", "2mm  ", "mmm  ", "4    ",
    "-4   ", "4/m  ", "422  ", "4mm  ", "-42m ", "-4m2 ", "4/mmm", "3    ", "-3   ", "32   ", "3m   ",
    "-3m  ", "312  ", "31m  ", "-31m ", "6    ", "-6   ", "6/m  ", "622  ", "6mm  ", "-62m ", "-6m2 ",
    "6/mmm", "23   ", "m-3  ", "432  ", "-43m ", "m-3m ", "m3   ", "m3m  ",
}};

// The order must match the codes 1 to 7 set by get_crystal_system_r_op.
const Vec<std::string_view, 7> Crystal_System_Names{
    {"Triclinic", "Monoclinic", "Orthorhombic", "Tetragonal", "Trigonal", "Hexagonal", "Cubic"}};

namespace {

// Out text: the symbol into the caller's field (an empty field becomes five
// characters long).
void put_symbol(std::string& out, std::string_view s) {
  if (out.empty()) out = blank_text(5);
  set_text(out, s);
}

// First five characters of the left-adjusted symbol, blank-padded.
std::string five_chars(std::string_view symbol) { return fixed_text(adjustl(symbol), 5); }

// Returns the 1-based position, or 0 when nothing matches. Comparing padded fields keeps short
// symbols apart from longer ones: "4/m" becomes "4/m  " and cannot match "4/mmm". Characters after
// the fifth are ignored.
template <int N>
int lookup(const Vec<std::string_view, N>& table, std::string_view symbol) {
  const std::string s = five_chars(symbol);
  for (int i = 1; i <= N; ++i)
    if (s == table(i)) return i;
  return 0;
}


// Counts by rotation-order code, c(k) for k = -6..6.
struct Code_Counts {
  // Code k sits in slot k + 6: -6 in n[0], 0 in n[6], 6 in n[12]. Neither accessor checks k, so it
  // must lie in -6..6.
  int n[13] = {};
  int& operator()(int k) { return n[k + 6]; }
  int operator()(int k) const { return n[k + 6]; }
};

// First operator of a code in list order; nullptr when none.
const Mat3i* first_of_code(const Space_Group_Type& g, int code) {
  for (int i = 1; i <= g.Num_Ops && i <= g.SymOp.size(); ++i)
    if (axes_rotation(g.SymOp(i).Rotation) == code) return &g.SymOp(i).Rotation;
  return nullptr;
}

// Looks the first operator of a code up among search positions i1..i2 and
// tells whether the group has the rotation named by its rows among the
// operators of that code.  found is false when searchop does not find the
// first one (its error state is then set).  Any operator of the code, not
// only the first, tells the settings apart: the first two-fold of -62m may
// be x-y,-y,-z as well as y,x,-z, whatever order the list has.
bool first_is(const Space_Group_Type& g, int code, int i1, int i2, const Mat3i& named, bool& found) {
  // A false result with found false means "not decided": either the list has no operator of this
  // code, and no search is run, or the search failed. Callers test found before they trust the
  // result.
  found = false;
  const Mat3i* r = first_of_code(g, code);
  if (r == nullptr) return false;
  int isl = 0;
  searchop(*r, i1, i2, isl);
  if (isl == 0) return false;
  found = true;
  if (axes_rotation(named) != code) return false;
  for (int i = 1; i <= g.Num_Ops && i <= g.SymOp.size(); ++i)
    if (g.SymOp(i).Rotation == named) return true;
  return false;
}

}  // namespace

int get_laue_num(std::string_view Symbol) {
  const int n = lookup(Laue_Class_Symbols, Symbol);
  // Folds m3 and m3m on to m-3 and m-3m, so both spellings give one number. get_laue_str still
  // accepts 15 and 16 and returns the older spelling.
  if (n == 15) return 13;
  if (n == 16) return 14;
  return n;
}

int get_pointgroup_num(std::string_view Symbol) {
  const int n = lookup(Point_Group_Symbols, Symbol);
  if (n == 40) return 36;
  if (n == 41) return 39;
  return n;
}

void get_laue_str(int N, std::string& Symbol) {
  Symm_Error_Flag = false;
  Symm_Error_Message.assign(150, ' ');
  // A number outside the table leaves Symbol as the caller had it; only the error state changes.
  if (N < 1 || N > 16) {
    set_symm_error(" Laue Number Incorrect");
    return;
  }
  put_symbol(Symbol, Laue_Class_Symbols(N));
}

void get_pointgroup_str(int N, std::string& Symbol) {
  Symm_Error_Flag = false;
  Symm_Error_Message.assign(150, ' ');
  if (N < 1 || N > 41) {
    set_symm_error(" Point Group Number Incorrect");
    return;
  }
  put_symbol(Symbol, Point_Group_Symbols(N));
}

// Counts the operators by rotation code, then picks the class from the counts and the list length.
// The list must hold one operator of each inversion pair: 2/m is expected as two operators, the
// inversion being known from Centric_Code alone. Both texts are blanked first, so an early error,
// or counts that fit no branch, leaves blanks; the latter sets no error.
void get_laue_pg(const Space_Group_Type& SpG, std::string& Laue, std::string& Pg) {
  put_symbol(Laue, "");
  put_symbol(Pg, "");
  init_err_symm();
  if (SpG.Num_Ops <= 0) {
    set_symm_error(" No symmetry operators are given");
    return;
  }
  Code_Counts c;
  const int nops = std::min(SpG.Num_Ops, SpG.SymOp.size());
  for (int i = 1; i <= nops; ++i) {
    const int k = axes_rotation(SpG.SymOp(i).Rotation);
    // Must come before the count, since c(k) indexes its array directly. Orders 5 and -5 cannot
    // occur in a lattice.
    if (k == 0 || k == 5 || k == -5 || k < -6 || k > 6) {
      set_symm_error(" Rotation Not Determined");
      return;
    }
    ++c(k);
  }
  int total = 0;
  for (int k : {1, 2, 3, 4, 6, -1, -2, -3, -4, -6}) total += c(k);
  const bool acentric = SpG.Centric_Code == 1;

  // The rotations the setting rules name, by the image of (x, y, z).
  const Mat3i yx_mz = Mat3i::from_rows({{0, 1, 0}, {1, 0, 0}, {0, 0, -1}});
  const Mat3i yx_z = Mat3i::from_rows({{0, 1, 0}, {1, 0, 0}, {0, 0, 1}});
  const Mat3i myx_mz = Mat3i::from_rows({{0, -1, 0}, {-1, 0, 0}, {0, 0, -1}});
  const Mat3i mx_y_z = Mat3i::from_rows({{-1, 0, 0}, {0, 1, 0}, {0, 0, 1}});
  const Mat3i x_my_mz = Mat3i::from_rows({{1, 0, 0}, {0, -1, 0}, {0, 0, -1}});
  const Mat3i mx_y_mz = Mat3i::from_rows({{-1, 0, 0}, {0, 1, 0}, {0, 0, -1}});
  bool found = false;

  // Signs are added because a reduced list may hold either member of an inversion pair. The order
  // of the tests matters: point group 6 also has two three-fold rotations, so six is tested before
  // three, and 32 has three two-folds, so it would be taken for mmm if the two-folds came first.
  if (c(3) + c(-3) == 8) {
    if (total == 12) {
      put_symbol(Pg, acentric ? "23" : "m-3");
      put_symbol(Laue, "m-3");
    } else if (total == 24) {
      if (!acentric) put_symbol(Pg, "m-3m");
      else if (c(4) == 6) put_symbol(Pg, "432");
      else if (c(-4) == 6) put_symbol(Pg, "-43m");
      put_symbol(Laue, "m-3m");
    }
  } else if (c(6) + c(-6) == 2) {
    if (total == 6) {
      if (!acentric) put_symbol(Pg, "6/m");
      else if (c(6) == 2) put_symbol(Pg, "6");
      else if (c(-6) == 2) put_symbol(Pg, "-6");
      put_symbol(Laue, "6/m");
    } else if (total == 12) {
      put_symbol(Laue, "6/mmm");
      if (!acentric) {
        put_symbol(Pg, "6/mmm");
      } else {  // rule H
        if (c(-6) == 2) {
          const bool is = first_is(SpG, 2, 25, 36, yx_mz, found);
          put_symbol(Pg, (found && is) ? "-62m" : "-6m2");
          if (!found) return;
        }
        // Seven two-folds are six across the main axis and one along it, the cube of the six-fold.
        // 6mm keeps only the latter and has six mirrors.
        if (c(6) == 2 && c(2) == 7) put_symbol(Pg, "622");
        if (c(6) == 2 && c(-2) == 6) put_symbol(Pg, "6mm");
      }
    }
  } else if (c(3) + c(-3) == 2) {
    if (total == 3) {
      put_symbol(Pg, acentric ? "3" : "-3");
      put_symbol(Laue, "-3");
    } else if (total == 6) {  // rule R
      // The settings 32 and 312, or 3m and 31m, are told apart only on hexagonal axes; otherwise
      // the counts alone give the name.
      if (!SpG.Hexagonal) {
        if (!acentric) put_symbol(Pg, "-3m");
        else if (c(2) == 3) put_symbol(Pg, "32");
        else if (c(-2) == 3) put_symbol(Pg, "3m");
        put_symbol(Laue, "-3m");
      } else if (!acentric) {
        // The mirror (y,x,z) is minus the two-fold (-y,-x,-z): a reduced list
        // holding the two-folds instead of the mirrors, or some of each, is
        // named by them.
        bool is = false;
        if (c(-2) > 0) is = first_is(SpG, -2, 25, 36, yx_z, found);
        else if (c(2) > 0) is = first_is(SpG, 2, 25, 36, myx_mz, found);
        // In a mixed list y,x,z may be present only as its partner -y,-x,-z, so the two-folds are
        // tried as well. The separate flag keeps found from the first search.
        if (found && !is && c(-2) > 0 && c(2) > 0) {
          bool also = false;
          is = first_is(SpG, 2, 25, 36, myx_mz, also);
        }
        if (c(-2) > 0 || c(2) > 0) {
          const char* s = (found && is) ? "-31m" : "-3m";
          put_symbol(Pg, s);
          put_symbol(Laue, s);
        }
      } else if (c(2) == 3) {
        // Point group and Laue class hang on the same test, so 312 always goes with -31m and 32
        // with -3m.
        const bool is = first_is(SpG, 2, 25, 36, myx_mz, found);
        put_symbol(Pg, (found && is) ? "312" : "32");
        put_symbol(Laue, (found && is) ? "-31m" : "-3m");
      } else if (c(-2) == 3) {
        const bool is = first_is(SpG, -2, 25, 36, yx_z, found);
        put_symbol(Pg, (found && is) ? "31m" : "3m");
        put_symbol(Laue, (found && is) ? "-31m" : "-3m");
      }
    }
  } else if (c(4) + c(-4) == 2) {
    if (total == 4) {
      if (!acentric) put_symbol(Pg, "4/m");
      else if (c(4) == 2) put_symbol(Pg, "4");
      else if (c(-4) == 2) put_symbol(Pg, "-4");
      put_symbol(Laue, "4/m");
    } else if (total == 8) {
      put_symbol(Laue, "4/mmm");
      if (!acentric) {
        put_symbol(Pg, "4/mmm");
      } else {  // rule T
        if (c(-4) == 2) {
          // A mirror -x,y,z puts the mirrors on the cell axes, hence -4m2; without it the name is
          // -42m.
          const bool is = first_is(SpG, -2, 1, 24, mx_y_z, found);
          put_symbol(Pg, (found && is) ? "-4m2" : "-42m");
          if (!found) return;
        }
        if (c(4) == 2 && c(2) == 5) put_symbol(Pg, "422");
        if (c(4) == 2 && c(-2) == 4) put_symbol(Pg, "4mm");
      }
    }
  } else if (c(2) + c(-2) == 3) {
    put_symbol(Laue, "mmm");
    if (!acentric) {
      put_symbol(Pg, "mmm");
    } else if (c(2) == 3) {  // rule O
      put_symbol(Pg, "222");
    } else if (c(-2) == 2) {
      // With a sum of three and two mirrors there is exactly one two-fold, and its axis fixes the
      // setting: x,-y,-z gives 2mm, -x,y,-z gives m2m. Anything else, a failed search included,
      // gives mm2.
      const Mat3i* r = first_of_code(SpG, 2);
      int isl = 0;
      if (r != nullptr) searchop(*r, 1, 24, isl);
      if (r != nullptr && isl != 0 && *r == x_my_mz) put_symbol(Pg, "2mm");
      else if (r != nullptr && isl != 0 && *r == mx_y_mz) put_symbol(Pg, "m2m");
      else put_symbol(Pg, "mm2");
    }
  } else if (c(2) + c(-2) == 1) {
    if (!acentric) put_symbol(Pg, "2/m");
    else put_symbol(Pg, c(2) == 1 ? "2" : "m");
    put_symbol(Laue, "2/m");
  } else if (total == 1) {
    put_symbol(Pg, acentric ? "1" : "-1");
    put_symbol(Laue, "-1");
  }
}

// Looks for a rotation that mixes the first two axes. The three-fold -y,x-y,z has sums 1 and 2 for
// j = 1 and 2, so it counts as hexagonal; z,x,y only permutes axes and keeps both at 1. The first
// operator is skipped, so a list of one gives false.
bool is_hexa(int n, const Array1<Mat3i>& Rot) {
  const int m = std::min(n, Rot.size());
  for (int k = 2; k <= m; ++k) {
    const Mat3i& r = Rot(k);
    for (int j = 1; j <= 2; ++j)
      if (std::abs(r(1, j)) + std::abs(r(2, j)) + std::abs(r(3, j)) > 1) return true;
  }
  return false;
}

bool is_hexa(int n, const Array1<Sym_Oper_Type>& Ops) {
  const int m = std::min(n, Ops.size());
  for (int k = 2; k <= m; ++k) {
    const Mat3i& r = Ops(k).Rotation;
    for (int j = 1; j <= 2; ++j)
      if (std::abs(r(1, j)) + std::abs(r(2, j)) + std::abs(r(3, j)) > 1) return true;
  }
  return false;
}

// Uses the same signed sums as get_laue_pg, and so needs the same reduced list. A zero code
// returns early with System and Letter unchanged. The error state is not cleared on entry.
void get_crystal_system_r_op(int n, const Array1<Mat3i>& Rot, int& System, std::string& Letter) {
  Code_Counts c;
  const int m = std::min(n, Rot.size());
  for (int k = 1; k <= m; ++k) {
    const int code = axes_rotation(Rot(k));
    if (code == 0) {
      set_symm_error(" Axes rotation wrong");
      return;
    }
    if (code != 1 && code != -1) ++c(code);
  }
  // Triclinic stands when no test matches, as for an empty list. Higher orders go first: 32 has
  // two three-folds and three two-folds and must stop at 5, not reach 3.
  int s = 1;
  if (c(3) + c(-3) == 8) s = 7;
  else if (c(6) + c(-6) == 2) s = 6;
  else if (c(3) + c(-3) == 2) s = 5;
  else if (c(4) + c(-4) == 2) s = 4;
  else if (c(2) + c(-2) == 3) s = 3;
  else if (c(2) + c(-2) == 1) s = 2;
  System = s;
  if (Letter.empty()) Letter.resize(1, ' ');
  Letter.assign(Letter.size(), ' ');
  // The letters are indexed from 0 while the codes start at 1. Letter keeps its length, with
  // blanks after the first character.
  Letter[0] = Crystal_Family_Letters[static_cast<size_t>(s - 1)];
}

void get_crystal_system_r_st(int n, const Array1<std::string>& Ops, int& System, std::string& Letter) {
  const int m = std::min(n, Ops.size());
  // The lower bound of zero keeps a negative n from giving a negative array size.
  Array1<Mat3i> rot(std::max(m, 0));
  for (int k = 1; k <= m; ++k) read_xsym(Ops(k), 1, rot(k));
  get_crystal_system_r_op(m, rot, System, Letter);
}

}  // namespace korv
