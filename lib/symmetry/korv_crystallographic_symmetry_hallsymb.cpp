// Hall symbol from the reduced operators of a group: Hall, Acta Cryst. A37
// (1981) 517; International Tables Vol. B, section 1.4.
#include "korv_crystallographic_symmetry_hallsymb.h"

#include <cmath>
#include <cstdlib>
#include <string_view>

#include "korv_crystallographic_symmetry_algebra.h"
#include "korv_crystallographic_symmetry_closure.h"
#include "korv_crystallographic_symmetry_laue.h"
#include "korv_error_pair.h"
#include "korv_string_utilities.h"
#include "korv_symmetry_tables.h"

namespace korv {

namespace {

struct Hall_Rotation {
  int order;
  Mat3i r;
  char a1;  // axis character
  char a2;  // principal axis of a face-diagonal two-fold
};

Mat3i rows(int a11, int a12, int a13, int a21, int a22, int a23, int a31, int a32, int a33) {
  return Mat3i::from_rows({{a11, a12, a13}, {a21, a22, a23}, {a31, a32, a33}});
}

// The 20 rotations of Hall's notation, each as the image of (x, y, z).
const Hall_Rotation Hall_Rotation_Matrices[20] = {
    {1, rows(1, 0, 0, 0, 1, 0, 0, 0, 1), 'z', ' '},     // x,y,z
    {2, rows(1, 0, 0, 0, -1, 0, 0, 0, -1), 'x', ' '},   // x,-y,-z
    {2, rows(-1, 0, 0, 0, 1, 0, 0, 0, -1), 'y', ' '},   // -x,y,-z
    {2, rows(-1, 0, 0, 0, -1, 0, 0, 0, 1), 'z', ' '},   // -x,-y,z
    {2, rows(-1, 0, 0, 0, 0, -1, 0, -1, 0), '\'', 'x'},  // -x,-z,-y
    {2, rows(0, 0, -1, 0, -1, 0, -1, 0, 0), '\'', 'y'},  // -z,-y,-x
    {2, rows(0, -1, 0, -1, 0, 0, 0, 0, -1), '\'', 'z'},  // -y,-x,-z
    {2, rows(-1, 0, 0, 0, 0, 1, 0, 1, 0), '"', 'x'},    // -x,z,y
    {2, rows(0, 0, 1, 0, -1, 0, 1, 0, 0), '"', 'y'},    // z,-y,x
    {2, rows(0, 1, 0, 1, 0, 0, 0, 0, -1), '"', 'z'},    // y,x,-z
    {3, rows(1, 0, 0, 0, 0, -1, 0, 1, -1), 'x', ' '},   // x,-z,y-z
    {3, rows(-1, 0, 1, 0, 1, 0, -1, 0, 0), 'y', ' '},   // -x+z,y,-x
    {3, rows(0, -1, 0, 1, -1, 0, 0, 0, 1), 'z', ' '},   // -y,x-y,z
    {3, rows(0, 0, 1, 1, 0, 0, 0, 1, 0), '*', ' '},     // z,x,y
    {4, rows(1, 0, 0, 0, 0, -1, 0, 1, 0), 'x', ' '},    // x,-z,y
    {4, rows(0, 0, 1, 0, 1, 0, -1, 0, 0), 'y', ' '},    // z,y,-x
    {4, rows(0, -1, 0, 1, 0, 0, 0, 0, 1), 'z', ' '},    // -y,x,z
    {6, rows(1, 0, 0, 0, 1, -1, 0, 1, 0), 'x', ' '},    // x,y-z,y
    {6, rows(0, 0, 1, 0, 1, 0, -1, 0, 1), 'y', ' '},    // z,y,-x+z
    {6, rows(1, -1, 0, 1, 0, 0, 0, 0, 1), 'z', ' '},    // x-y,x,z
};

// Translation letters tried in this order, with their vectors in twelfths.
constexpr std::string_view Hall_Translation_Letters = "NABCDUVW12345";
const int Letter_Vectors[8][3] = {{6, 6, 6}, {6, 0, 0}, {0, 6, 0}, {0, 0, 6},
                                  {3, 3, 3}, {3, 0, 0}, {0, 3, 0}, {0, 0, 3}};

struct Generator_Record {
  int N = 0;
  char a1 = ' ';
  char a2 = ' ';
  std::string t = "   ";
};

Mat3i negated(const Mat3i& r) {
  Mat3i m = r;
  for (int& x : m.e) x = -x;
  return m;
}

// Letters of a translation in twelfths: at most three passes, each
// subtracting the first vector that leaves no component negative.
std::string translation_letters(Vec3i t) {
  std::string s;
  for (int pass = 0; pass < 3; ++pass) {
    for (int k = 0; k < 8; ++k) {
      if (t(1) >= Letter_Vectors[k][0] && t(2) >= Letter_Vectors[k][1] && t(3) >= Letter_Vectors[k][2]) {
        for (int i = 1; i <= 3; ++i) t(i) -= Letter_Vectors[k][i - 1];
        s += l_case(std::string(1, Hall_Translation_Letters[static_cast<size_t>(k)]));
        break;
      }
    }
  }
  return s;
}

// The reduced operator count that a group number requires before a table
// entry of that number is accepted (groups 149-230 are not checked).
bool operator_count_passes(int number, int num_ops) {
  if (number <= 2) return num_ops == 1;
  if (number <= 15) return num_ops == 2;
  if (number <= 88) return num_ops == 4;
  if (number <= 142) return num_ops == 8;
  if (number <= 148) return num_ops == 3;
  return true;
}

// Steps 1-11: the 40-character symbol of the operators (r, t) 1..nops of a
// group of the given centric code, centre and lattice letter.  src(l) is
// the operator (index into r, t) that generator record l was written from,
// 0 for the records of the inversion and of the identity.  False with
// " Error in generators" set when more than four records arise.
bool hall_text(const Mat3i* r_in, const Vec3f* t_in, int nops, int centric_code, const Vec3f& centre_coord,
               char latt, std::string& sym, int (&src)[5], int& nrec_out) {
  // 1. Start: copy of the reduced list.
  Mat3i wr[Max_Table_Ops + 1];
  Vec3f wt[Max_Table_Ops + 1];
  int idx[Max_Table_Ops + 1] = {};
  for (int k = 1; k <= nops; ++k) {
    wr[k] = r_in[k];
    wt[k] = t_in[k];
    idx[k] = k;
  }
  Generator_Record rec[5];  // 1..4
  int from[5] = {};
  int nrec = 0;

  // 2. Lattice part.
  std::string text;
  if (centric_code == 0 || centric_code == 1) {
    text += latt;
  } else if (centric_code == 2) {
    text += '-';
    text += latt;
  }

  // 3. Inversion centre away from the origin: the generator -1 with the
  // translation 2 x centre.
  if (centric_code == 0) {
    Vec3i t{};
    for (int i = 1; i <= 3; ++i) t(i) = static_cast<int>(std::lround(24.0f * centre_coord(i)));
    nrec = 1;
    rec[1].N = -1;
    rec[1].a1 = 'z';
    rec[1].t = fixed_text(translation_letters(t), 3);
  }

  // 4. Operators whose rotation (or its negative) is a rotation of the
  // notation, grouped at the front by decreasing order 6, 4, 3, 2.
  int code[Max_Table_Ops + 1] = {};
  for (int k = 1; k <= nops; ++k) {
    bool listed = false;
    const Mat3i mr = negated(wr[k]);
    for (int h = 1; h < 20 && !listed; ++h)
      listed = Hall_Rotation_Matrices[h].r == wr[k] || Hall_Rotation_Matrices[h].r == mr;
    if (!listed) wr[k] = Mat3i{};
  }
  auto is_blank = [](const Mat3i& r) {
    for (int x : r.e)
      if (x != 0) return false;
    return true;
  };
  for (int k = 1; k <= nops; ++k) code[k] = is_blank(wr[k]) ? 0 : axes_rotation(wr[k]);
  int p = 0;
  const int order_sequence[4] = {6, 4, 3, 2};
  for (int o : order_sequence) {
    for (int k = 1; k <= nops; ++k) {
      if (code[k] == 0 || std::abs(code[k]) != o || k <= p) continue;
      ++p;
      std::swap(wr[k], wr[p]);
      std::swap(wt[k], wt[p]);
      std::swap(code[k], code[p]);
      std::swap(idx[k], idx[p]);
    }
  }
  if (p == 0) {
    ++nrec;
    rec[nrec] = Generator_Record{};
    rec[nrec].N = 1;
    rec[nrec].a1 = 'z';
  }
  int c[7] = {};
  for (int k = 1; k <= p; ++k) ++c[std::abs(code[k])];
  if (c[6] > 0) c[3] = 0;

  // 5-6. Generators among the first p operators.
  for (int k = 1; k <= p; ++k) {
    const int o = std::abs(code[k]);
    if (c[o] == 0) continue;
    const Mat3i r = code[k] < 1 ? negated(wr[k]) : wr[k];
    char a1 = ' ', a2 = ' ';
    for (const auto& h : Hall_Rotation_Matrices)
      if (h.order == o && h.r == r) {
        a1 = h.a1;
        a2 = h.a2;
        break;
      }
    Vec3i t{};
    for (int i = 1; i <= 3; ++i) t(i) = sym12::mod12(sym12::twelfths(wt[k](i)));
    std::string tsym;
    const int ax = a1 == 'x' ? 1 : (a1 == 'y' ? 2 : (a1 == 'z' ? 3 : 0));
    if (ax > 0 && (o == 3 || o == 6)) {
      bool along = true;
      for (int i = 1; i <= 3; ++i)
        if (i != ax && t(i) != 0) along = false;
      if (along) {
        char digit = ' ';
        const int v = t(ax);
        if (o == 3) digit = v == 4 ? '1' : (v == 8 ? '2' : ' ');
        if (o == 6) digit = v == 2 ? '1' : (v == 4 ? '2' : (v == 8 ? '4' : (v == 10 ? '5' : ' ')));
        if (digit != ' ') {
          tsym += digit;
          t(ax) = 0;
        }
      }
    }
    tsym += translation_letters(t);

    bool accept = false;
    char s1 = a1, s2 = ' ';
    if (p == 1) {
      accept = true;
      s2 = a2;
    } else {
      if (c[6] > 0) {
        if (o == 6 && a1 == 'z') accept = true;
        else if (o == 2 && (a1 == '\'' || a1 == '"') && a2 == 'z') { accept = true; s2 = 'z'; }
      }
      if (!accept && c[4] > 0) {
        if ((o == 4 && a1 == 'z') || (o == 3 && a1 == '*') || (o == 2 && a1 == 'x')) accept = true;
      }
      if (!accept && c[3] > 0 && c[4] == 0) {
        if (o == 3 && (a1 == 'z' || a1 == '*')) accept = true;
        else if (o == 2 && (a1 == 'z' || a1 == 'x' || a1 == '\'' || a1 == '"')) { accept = true; s2 = a2; }
      }
      if (!accept && c[2] > 0 && c[3] == 0 && c[4] == 0 && c[6] == 0) {
        if (o == 2 && (a1 == 'z' || a1 == 'x')) accept = true;
      }
    }
    if (!accept) continue;
    if (nrec + 1 > 4) {
      set_symm_error(" Error in generators");
      return false;
    }
    ++nrec;
    from[nrec] = idx[k];
    rec[nrec].N = code[k];
    rec[nrec].a1 = s1;
    rec[nrec].a2 = s2;
    rec[nrec].t = fixed_text(tsym, 3);
  }

  // 8. Face diagonals: only one of the two kinds stays.
  if (nrec >= 2) {
    int kp = 0, kq = 0;
    for (int l = 1; l <= nrec; ++l) {
      if (rec[l].a1 == '\'') kp = l;
      if (rec[l].a1 == '"') kq = l;
    }
    if (kp > 0 && kq > 0) {
      const int drop = rec[kp].a2 == 'z' ? kq : kp;
      for (int l = drop; l < nrec; ++l) {
        rec[l] = rec[l + 1];
        from[l] = from[l + 1];
      }
      --nrec;
    }
  }

  // 9. Order of the records.
  auto absn = [&rec](int l) { return std::abs(rec[l].N); };
  auto swap_rec = [&rec, &from](int a, int b) {
    std::swap(rec[a], rec[b]);
    std::swap(from[a], from[b]);
  };
  auto to_end = [&rec, &from, &nrec](int l) {
    const Generator_Record r = rec[l];
    const int f = from[l];
    for (int m = l; m < nrec; ++m) {
      rec[m] = rec[m + 1];
      from[m] = from[m + 1];
    }
    rec[nrec] = r;
    from[nrec] = f;
  };
  auto rule2 = [&]() {
    if (absn(2) > absn(1) || (absn(2) == absn(1) && rec[2].a1 == 'z')) swap_rec(1, 2);
  };
  if (nrec == 2) {
    rule2();
  } else if (nrec == 3) {
    if (absn(1) == 1 || absn(1) == 3) to_end(1);
    if (absn(2) == 1 || absn(2) == 3) swap_rec(2, 3);
    rule2();
  } else if (nrec == 4) {
    if (absn(1) == 1) to_end(1);
    if (absn(2) == 1) to_end(2);
    if (absn(3) == 1) swap_rec(3, 4);
    if (absn(1) == 3) {
      swap_rec(1, 2);
      swap_rec(2, 3);
    }
    if (absn(2) == 3) swap_rec(2, 3);
    rule2();
  }

  // 10. Writing, with the default axes left out.
  const int n1 = nrec >= 1 ? absn(1) : 0;
  for (int l = 1; l <= nrec; ++l) {
    const int an = absn(l);
    text += ' ';
    text += std::to_string(rec[l].N);
    bool write_axis = false;
    switch (l) {
      case 1:
        write_axis = rec[l].a1 != 'z';
        break;
      case 2:
        if (an == 2) {
          if (n1 == 1) write_axis = false;
          else if (rec[l].a1 == 'x' && (n1 == 2 || n1 == 4)) write_axis = false;
          else if (rec[l].a1 == '\'' && (n1 == 3 || n1 == 6)) write_axis = false;
          else write_axis = true;
        } else {
          write_axis = an != 1;
        }
        break;
      case 3:
        write_axis = !(an == 3 || an == 1);
        break;
      default:
        write_axis = false;
    }
    if (write_axis && rec[l].a1 != ' ') text += rec[l].a1;
    text += trimmed(rec[l].t);
  }

  // 11. A centric symbol keeps only its leading minus sign and those of the
  // generators but the last one (the mirror standing for its two-fold).
  if (!text.empty() && text[0] == '-') {
    const size_t last = text.rfind('-');
    if (last != 0 && last != std::string::npos) text.erase(last, 1);
  }
  sym = fixed_text(text, 40);
  for (int l = 0; l <= 4; ++l) src[l] = l <= nrec ? from[l] : 0;
  nrec_out = nrec;
  return true;
}

// 12. Look-up: the first settings row of the symbol, 0 when none or when it
// fails the operator-count check.
int find_hall_row(const std::string& sym, int nops) {
  const std::string key = sym.substr(0, 16);
  for (int d = 1; d <= Spgr_Info.size(); ++d)
    if (Spgr_Info.row(d).Hall == key) return operator_count_passes(Spgr_Info.row(d).N, nops) ? d : 0;
  return 0;
}

// The symbol describes each generator's translation as the list holds it,
// so a list whose generators carry other representatives modulo the
// centring (C m c a built from its Hermann-Mauguin operators holds
// x+1/2,-y+1/2,-z where the table writes "-C 2bc 2") is not found.  Tried
// when the literal symbol is not in the table: in a list centric at the
// origin every improper operator (-R, t) is taken as its proper partner
// (R, -t), and the translations of the operators that become generators
// are shifted by every combination of centring vectors until the symbol is
// found.  Returns the row, 0 when none.
int find_row_modulo_centring(const Space_Group_Type& g, const Mat3i* r0, const Vec3f* t0, int nops, char latt) {
  const int nl = std::min(g.Num_Latt, g.Latt_trans.cols());
  if (nl < 2 || g.Latt_trans.rows() < 3) return 0;
  Mat3i r[Max_Table_Ops + 1];
  Vec3f t[Max_Table_Ops + 1];
  for (int k = 1; k <= nops; ++k) {
    r[k] = r0[k];
    t[k] = t0[k];
    if (g.Centric_Code == 2 && axes_rotation(r[k]) < 0) {
      r[k] = negated(r[k]);
      for (int i = 1; i <= 3; ++i) t[k](i) = -t[k](i);
    }
  }
  std::string sym;
  int src[5] = {};
  int nrec = 0;
  // The module error pair of the trial symbols is put back on return.
  const Error_Pair_Guard saved(Symm_Error_Flag, Symm_Error_Message);
  if (!hall_text(r, t, nops, g.Centric_Code, g.Centre_Coord, latt, sym, src, nrec)) return 0;
  int movable[5] = {};
  int nm = 0;
  for (int l = 1; l <= nrec; ++l)
    if (src[l] > 0) movable[++nm] = src[l];
  int combos = 1;
  for (int l = 1; l <= nm; ++l) combos *= nl;
  for (int c = 0; c < combos; ++c) {
    Vec3f ts[Max_Table_Ops + 1];
    for (int k = 1; k <= nops; ++k) ts[k] = t[k];
    int rest = c;
    for (int l = 1; l <= nm; ++l) {
      const int v = rest % nl + 1;  // column 1 is the null vector
      rest /= nl;
      for (int i = 1; i <= 3; ++i) {
        const float u = ts[movable[l]](i) + g.Latt_trans(i, v) + 10.0f;
        ts[movable[l]](i) = u - std::trunc(u);
      }
    }
    std::string s2;
    int src2[5] = {};
    int n2 = 0;
    // The records come from the same operators: shifts change translations
    // only, not which operators are taken.
    if (!hall_text(r, ts, nops, g.Centric_Code, g.Centre_Coord, latt, s2, src2, n2)) continue;
    const int d = find_hall_row(s2, nops);
    if (d > 0) return d;
  }
  return 0;
}

}  // namespace

void get_hallsymb_from_gener(Space_Group_Type& spacegroup, std::string* hall) {
  const int nops = spacegroup.Num_Ops;
  if (nops > Max_Table_Ops || nops > spacegroup.SymOp.size()) {
    set_symm_error(" Error in generators: more than 24 reduced operators");
    return;
  }
  Mat3i r[Max_Table_Ops + 1];
  Vec3f t[Max_Table_Ops + 1];
  for (int k = 1; k <= nops; ++k) {
    r[k] = spacegroup.SymOp(k).Rotation;
    t[k] = spacegroup.SymOp(k).Translation;
  }
  const char latt = spacegroup.Lattice_Letter.empty() ? ' ' : spacegroup.Lattice_Letter[0];
  std::string sym;
  int src[5] = {};
  int nrec = 0;
  if (!hall_text(r, t, nops, spacegroup.Centric_Code, spacegroup.Centre_Coord, latt, sym, src, nrec)) return;

  if (!spgr_info_present()) set_spgr_info();
  int found = find_hall_row(sym, nops);
  if (found == 0) found = find_row_modulo_centring(spacegroup, r, t, nops, latt);

  // 13. The record.
  if (sym[0] != '-') sym = fixed_text(" " + sym, 40);
  if (found > 0) {
    const Spgr_Info_Type& e = Spgr_Info.row(found);
    spacegroup.Spg_Number = e.N;
    set_text(spacegroup.HM_Symbol, e.HM);
    set_text(spacegroup.Hall_Symbol, e.Hall);
    get_laue_str(e.Laue, spacegroup.Laue_Class);
    get_pointgroup_str(e.Pg, spacegroup.Point_Group);
    set_text(spacegroup.Setting_Choice, e.Setting_Code);
    set_text(spacegroup.Setting_Type, "Tabulated Setting");
    if (spacegroup.Asym_Unit.rows() < 3 || spacegroup.Asym_Unit.cols() < 2)
      spacegroup.Asym_Unit = Array2<float>(3, 2, 0.0f);
    for (int i = 1; i <= 3; ++i) {
      spacegroup.Asym_Unit(i, 1) = static_cast<float>(e.Asu(i)) / 24.0f;
      spacegroup.Asym_Unit(i, 2) = static_cast<float>(e.Asu(i + 3)) / 24.0f;
    }
  } else {
    set_text(spacegroup.HM_Symbol, "Unknown");
    set_text(spacegroup.Setting_Choice, "Gen. ");
    set_text(spacegroup.Setting_Type, "Non-standard Setting");
  }
  if (hall != nullptr) set_text(*hall, sym);
}

}  // namespace korv
