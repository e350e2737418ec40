/*
 * Turns the symmetry at an atom's site into ties among its refinement codewords. A codeword packs
 * a parameter number and a signed multiplier; both constraint routines split it, draw a new number
 * from count where one is asked for, and join the parts again at the end. Positions are tied by
 * reading the location text of each stabilizer element, betas by summing a test tensor over the
 * stabilizer and matching its zeros and equalities to a letter pattern. Both need a
 * Site_Stabilizer worked out beforehand.
 */
#include "refine_site_constraints.h"

#include <cmath>
#include <cstdlib>
#include <string>

#include "korv_checked_numbers.h"
#include "korv_io_format.h"
#include "korv_io_units.h"
#include "korv_text.h"
#include "refine_codewords.h"

namespace refine {

namespace {

// n is 0 while no parameter number is assigned; m carries the sign of the whole codeword.
struct Split {
  int n = 0;
  float m = 0.0f;
};

// The tens give n and the remainder m: with n = 2, -21.5 leaves m = -1.5.
Split split(float c) {
  const float a = std::fabs(c);
  const int n = korv::Clamped_Int(a / 10.0, 0, Max_Codeword_Number, 0);
  return {n, (a - static_cast<float>(10 * n)) * (c < 0.0f ? -1.0f : 1.0f)};
}

// Inverse of split: the sign of m covers the whole codeword, so n = 2 with m = -0.5 gives -20.5.
float join(int n, float m) { return (m < 0.0f ? -1.0f : 1.0f) * (static_cast<float>(10 * n) + std::fabs(m)); }

// Brings a term to three characters with its letter last, "-x" to " -x", the form that factor_of
// compares and that the renaming by third character relies on.
std::string right3(const std::string& s) {
  std::string t = s.substr(0, std::min<size_t>(3, s.size()));
  while (!t.empty() && t.back() == ' ') t.pop_back();
  return std::string(3 - t.size(), ' ') + t;
}

bool one_of(const std::string& s, std::initializer_list<const char*> list) {
  for (const char* v : list) {
    if (s == v) return true;
  }
  return false;
}

// The factor of the parameter in a code string: "  a" 1, " -a" -1, " 2a" 2;
// 0 when the string is not one of these forms.
float factor_of(const std::string& s, char letter) {
  if (s == std::string("  ") + letter) return 1.0f;
  if (s == std::string(" -") + letter) return -1.0f;
  if (s == std::string(" 2") + letter) return 2.0f;
  return 0.0f;
}

}  // namespace

Site_Stabilizer Site_Stabilizer_Of(const korv::Vec3f& x, const korv::Space_Group_Type& g) {
  Site_Stabilizer st;
  korv::Vec3f r;
  // Taking the floor brings negative coordinates into range too: -0.25 gives 9.75 - 9 = 0.75.
  for (int i = 1; i <= 3; ++i) r(i) = x(i) + 10.0f - std::floor(x(i) + 10.0f);
  korv::get_stabilizer(r, g, st.n, st.ptr, st.atr);
  if (st.n < 1) st.n = 1;
  return st;
}

void Get_atompos_ctr(const korv::Vec3f& x, const korv::Space_Group_Type& g, int& count, korv::Vec3f& codes,
                     const Site_Stabilizer& st, std::optional<int> unit) {
  korv::Vec3f x0;
  for (int i = 1; i <= 3; ++i) x0(i) = x(i) + 10.0f - std::floor(x(i) + 10.0f);
  Split p[3];
  for (int i = 0; i < 3; ++i) {
    p[i] = split(codes(i + 1));
    // Numbers must be in place before the ties below, which copy the number of the coordinate they
    // follow. With count at 7, a codeword of 1.0 becomes parameter 8.
    if (p[i].n < 1 && std::fabs(p[i].m) > 0.001f) p[i].n = ++count;
  }
  std::string cs[3] = {"  x", "  y", "  z"};
  if (unit) {
    korv::io::write_line(*unit, "");
    korv::io::write_fmt(*unit, "(a,3f10.5)", " => Atom Position:", x0(1), x0(2), x0(3));
  }
  // With the identity alone the three letters stay distinct, so no tie arises further down.
  if (st.n < 2) {
    cs[0] = "  a";
    cs[1] = "  b";
    cs[2] = "  c";
  } else {
    if (unit) korv::io::write_line(*unit, " => List of symmetry element of the stabilizer without identity:");
    // Starts at 2 because the identity comes first and constrains nothing.
    for (int k = 2; k <= st.n; ++k) {
      const auto& op = g.SymOp(st.ptr(k));
      korv::Vec3f t;
      // The lattice shift makes the operator the one that leaves this very site in place, so that
      // its symbol locates the element passing through the site.
      for (int i = 1; i <= 3; ++i) t(i) = op.Translation(i) + st.atr(i, k);
      std::string optext = korv::blank_text(40), symb = korv::blank_text(40);
      korv::get_symsymbi(op.Rotation, t, optext);
      korv::symmetry_symbol_xyz(korv::trimmed(optext), symb);
      std::string s(korv::trimmed(symb));
      bool on_centre = false;
      const size_t semi = s.find(';');
      if (semi != std::string::npos) {
        korv::Mat3i rot{};
        korv::Vec3f pt{};
        korv::read_xsym(s.substr(semi + 1), 1, rot, &pt, false);
        // A symbol with a point after the semicolon fixes all three coordinates if the atom sits
        // on that point; otherwise the point is cut off and only the element's location counts.
        if (std::fabs(x0(1) - pt(1)) + std::fabs(x0(2) - pt(2)) + std::fabs(x0(3) - pt(3)) < 0.001f) {
          cs[0] = cs[1] = cs[2] = "  0";
          on_centre = true;
        } else {
          s = s.substr(0, semi);
        }
      }
      if (!on_centre) {
        // the location: after the first blank that follows ")" (or the start)
        const size_t paren = s.find(')');
        const size_t from = s.find(' ', paren == std::string::npos ? 0 : paren);
        std::string loc = from == std::string::npos ? std::string() : s.substr(from + 1);
        std::string comp[3];
        size_t a = 0;
        for (int l = 0; l < 3; ++l) {
          const size_t b = l < 2 ? loc.find(',', a) : std::string::npos;
          // A missing comma leaves the later components empty; having no letter, they count as
          // fixed.
          comp[l] = loc.substr(std::min(a, loc.size()), b == std::string::npos ? std::string::npos : b - a);
          a = b == std::string::npos ? loc.size() : b + 1;
        }
        for (int l = 0; l < 3; ++l) {
          std::string c = comp[l];
          // Strips the constant part of a term. "x-1/2" becomes "x-  2"; the trailing 2 has to go
          // first, since only then is the minus the last character and is cut in turn, leaving
          // "x". In "2x" or "-x" the leading character is not the last and stays.
          for (char& ch : c) {
            if (ch != ' ' && ch != '-' && ch != '2' && ch != 'x' && ch != 'y' && ch != 'z') ch = ' ';
          }
          if (c.find_first_of("xyz") == std::string::npos) {
            cs[l] = "  0";
            continue;
          }
          auto last_nonblank = [&]() { return c.find_last_not_of(' '); };
          const size_t two = c.find('2');
          if (two != std::string::npos && two == last_nonblank()) c = c.substr(0, two);
          const size_t minus = c.find('-');
          if (minus != std::string::npos && minus == last_nonblank()) c = c.substr(0, minus);
          const size_t first = c.find_first_not_of(' ');
          c = first == std::string::npos ? std::string() : c.substr(first);
          const std::string r3 = right3(c);
          // A fixed coordinate, or a tie to an earlier coordinate, stays;
          // a coordinate still free (its own letter) takes what a later
          // element says of it, so that "x,y,0" then "x,-x+1,0" ties y to x.
          const bool keep = l == 0   ? one_of(cs[0], {"  0"})
                            : l == 1 ? one_of(cs[1], {"  0", "  a", " -a", " 2a"})
                                     : one_of(cs[2], {"  0", "  a", "  b", " -a", " -b", " 2a", " 2b"});
          if (!keep) cs[l] = r3;
        }
        // Renaming after each operator lets the next one tell settled ties, such as " -a" for y,
        // from the letters of its own text.
        for (auto& v : cs) {
          if (v == "  0") continue;
          char& e = v[2];
          if (e == 'x') e = 'a';
          if (e == 'y') e = 'b';
          if (e == 'z') e = 'c';
        }
      }
      if (unit) {
        std::string line = korv::io::fmt("(a,i2,a)", "     Operator ", k, ": ");
        line.resize(19, ' ');
        line += korv::trimmed(optext);
        line.resize(54, ' ');
        line += s;
        line.resize(89, ' ');
        line += "  ssymb:" + cs[0] + "  " + cs[1] + "  " + cs[2] + "  ";
        korv::io::write_line(*unit, line);
      }
    }
  }
  // Ties, with the ratio of the factors of the shared letter: y follows x as
  // f_y / f_x (so "-x,x,-x" ties y to x with -1), z follows x or y alike.
  for (int i = 0; i < 3; ++i) {
    // A fixed coordinate loses its number as well, whatever its codeword asked for.
    if (cs[i] == "  0") p[i] = {0, 0.0f};
  }
  const float fx = factor_of(cs[0], 'a');
  if (fx != 0.0f) {
    // For "2x,x,z" the factors are 2 and 1, so a codeword of 21 on x gives y the number 2 with
    // multiplier 1 x 1 / 2, codeword 20.5.
    for (int i = 1; i <= 2; ++i) {
      const float fi = factor_of(cs[i], 'a');
      if (fi != 0.0f) {
        p[i].n = p[0].n;
        p[i].m = p[0].m * fi / fx;
      }
    }
  }
  const float fy = factor_of(cs[1], 'b'), fz = factor_of(cs[2], 'b');
  if (fy != 0.0f && fz != 0.0f) {
    p[2].n = p[1].n;
    p[2].m = p[1].m * fz / fy;
  }
  // A coordinate tied to one that is not refined has inherited a multiplier of 0 and so ends at 0
  // too.
  for (int i = 0; i < 3; ++i) codes(i + 1) = std::fabs(p[i].m) < 0.001f ? 0.0f : join(p[i].n, p[i].m);
  if (unit) {
    korv::io::write_fmt(*unit, "(a,3f10.4)", "     Codes positions: ", codes(1), codes(2), codes(3));
    korv::io::write_line(*unit, "     Codes   string : ( " + cs[0] + cs[1] + cs[2] + " )");
  }
}

void get_atombet_ctr(const korv::Vec3f&, korv::Vec<float, 6>& betas, const korv::Space_Group_Type& g, int& count,
                     korv::Vec<float, 6>& codes, const Site_Stabilizer& st, std::optional<int> unit) {
  Split p[6];
  float sum = 0.0f;
  for (int i = 0; i < 6; ++i) {
    sum += std::fabs(codes(i + 1));
    p[i] = split(codes(i + 1));
    if (p[i].n < 1 && std::fabs(p[i].m) > 0.01f) p[i].n = ++count;
  }
  // With no beta to refine, the values and codewords stay as given and no tie is applied.
  if (sum < 0.01f) return;
  // Six different entries, so that equalities in the sum come from the operators. With the
  // identity alone the sum is T0 itself, which ends in "abcdef".
  const int T0[3][3] = {{17, 7, 3}, {7, 13, 5}, {3, 5, 11}};
  long tot[3][3] = {};
  for (int k = 1; k <= st.n; ++k) {
    const auto& R = g.SymOp(st.ptr(k)).Rotation;
    for (int i = 0; i < 3; ++i) {
      for (int j = 0; j < 3; ++j) {
        long s = 0;
        for (int a = 0; a < 3; ++a) {
          for (int b = 0; b < 3; ++b) s += R(i + 1, a + 1) * T0[a][b] * R(j + 1, b + 1);
        }
        tot[i][j] += s;
      }
    }
  }
  // The factor 1000 keeps the halves below exact in integer division; an unscaled 17 / 2 would be
  // cut to 8.
  const long I11 = 1000 * tot[0][0], I22 = 1000 * tot[1][1], I33 = 1000 * tot[2][2];
  const long I12 = 1000 * tot[0][1], I13 = 1000 * tot[0][2], I23 = 1000 * tot[1][2];
  std::string L = "abcdef";
  float M[6] = {1, 1, 1, 1, 1, 1};
  // Each letter names the beta that its position follows, 'a' the first to 'f' the sixth, and '0'
  // a beta that is zero. A master bears its own letter with multiplier 1. The first three
  // positions are never '0' and keep multiplier 1.
  auto set = [&](const char* letters, float m4, float m5, float m6) {
    L = letters;
    M[3] = m4;
    M[4] = m5;
    M[5] = m6;
  };
  // The all-zero test leads each group because zeros would also satisfy the equalities after it. A
  // threefold axis along the cell diagonal sums to 41 on the diagonal and 15 off it, giving
  // "aaaddd".
  if (I11 == I22 && I22 == I33) {
    if (I12 == 0 && I13 == 0 && I23 == 0) set("aaa000", 0, 0, 0);
    else if (I12 == I13 && I13 == I23) set("aaaddd", 1, 1, 1);
    else if (I12 == I13 && I13 == -I23) set("aaaddd", 1, 1, -1);
    else if (I12 == -I13 && I12 == I23) set("aaaddd", 1, -1, 1);
    else if (I12 == -I13 && I12 == -I23) set("aaaddd", 1, -1, -1);
  } else if (I11 == I22) {
    // A threefold axis along z in hexagonal axes sums to I11 = I22 = 46000 and I12 = 23000, hence
    // b12 = b11 / 2. The half must be tested before the free b12 of "aacd00", which would accept
    // it too.
    if (I12 == 0 && I13 == 0 && I23 == 0) set("aac000", 0, 0, 0);
    else if (I13 == 0 && I23 == 0 && I12 == I11 / 2) set("aaca00", 0.5f, 0, 0);
    else if (I13 == 0 && I23 == 0) set("aacd00", 1, 0, 0);
    else if (I13 == I23) set("aacdee", 1, 1, 1);
    else if (I13 == -I23) set("aacdee", 1, 1, -1);
  } else if (I11 == I33) {
    if (I12 == 0 && I23 == 0 && I13 == 0) set("aba000", 0, 0, 0);
    else if (I12 == 0 && I23 == 0) set("aba0e0", 0, 1, 0);
    else if (I12 == I23) set("abaded", 1, 1, 1);
    else if (I12 == -I23) set("abaded", 1, 1, -1);
  } else if (I22 == I33) {
    if (I12 == 0 && I13 == 0 && I23 == 0) set("abb000", 0, 0, 0);
    else if (I12 == 0 && I13 == 0) set("abb00f", 0, 0, 1);
    else if (I12 == I13) set("abbddf", 1, 1, 1);
    else if (I12 == -I13) set("abbddf", 1, -1, 1);
  } else {
    // A twofold axis along z gives 34, 26, 22 on the diagonal, 14 for I12 and zeros elsewhere, so
    // "abcd00". Here too the cases with halves precede the more general ones.
    if (I12 == 0 && I13 == 0 && I23 == 0) set("abc000", 0, 0, 0);
    else if (I12 == 0 && I13 == 0) set("abc00f", 0, 0, 1);
    else if (I13 == 0 && I23 == 0 && I12 == I11 / 2) set("abca00", 0.5f, 0, 0);
    else if (I13 == 0 && I23 == 0 && I12 == I22 / 2) set("abcb00", 0.5f, 0, 0);
    else if (I13 == 0 && I23 == 0) set("abcd00", 1, 0, 0);
    else if (I12 == 0 && I23 == 0) set("abc0e0", 0, 1, 0);
    else if (I12 == I11 / 2 && I13 == 0) set("abca0f", 0.5f, 0, 1);
    else if (I12 == I22 / 2 && I23 == 0) set("abcbe0", 0.5f, 1, 0);
    else if (I12 == I22 / 2 && I23 != 0 && I13 == I23 / 2) set("abcbff", 0.5f, 0.5f, 1);
    else if (I12 == I11 / 2 && I23 == I13 / 2) set("abcaee", 0.5f, 1, 0.5f);
    else set("abcdef", 1, 1, 1);
  }
  const Split in[6] = {p[0], p[1], p[2], p[3], p[4], p[5]};
  // Masters are left unchanged, so the order of the loop does not matter even where b13 follows
  // the later b23, as in "abcbff".
  for (int i = 0; i < 6; ++i) {
    const char c = L[static_cast<size_t>(i)];
    if (c == '0') {
      betas(i + 1) = 0.0f;
    } else {
      const int master = c - 'a';
      if (master != i) betas(i + 1) = betas(master + 1) * M[i];
    }
  }
  for (int i = 0; i < 6; ++i) {
    const char c = L[static_cast<size_t>(i)];
    // The zero test also keeps '0' from being used as an index below.
    if (std::fabs(in[i].m) < 0.01f || (i >= 3 && c == '0')) {
      codes(i + 1) = 0.0f;
    } else {
      // The multiplier given on input only decides whether the beta is refined; M replaces it.
      // With "aaca00", codewords 21 on b11 and 31 on b12 turn b12 into 20.5.
      codes(i + 1) = join(in[c - 'a'].n, M[i]);
    }
  }
  if (unit) {
    korv::io::write_fmt(*unit, "(a,6f10.4)", "     Codes on Betas       : ", codes(1), codes(2), codes(3), codes(4),
                        codes(5), codes(6));
    std::string line = "     Codes and multipliers:  ";
    for (char c : L) line += std::string(1, c) + " ";
    for (float m : M) line += korv::io::fmt("(f7.3)", m);
    korv::io::write_line(*unit, line);
    korv::io::write_line(*unit, "     Beta_TOT matrix:  ");
    // These are the sums before the scaling by 1000.
    for (auto& row : tot) {
      korv::io::write_fmt(*unit, "(a,3f12.4)", std::string(22, ' '), static_cast<float>(row[0]),
                          static_cast<float>(row[1]), static_cast<float>(row[2]));
    }
  }
}

}  // namespace refine
