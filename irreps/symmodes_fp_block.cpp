// symmodes, the block of basis functions and the Fourier coefficients.
#include "symmodes_fp_block.h"

#include <cmath>
#include <cstdio>
#include <numbers>
#include <vector>

#include "korv_io_format.h"
#include "korv_io_units.h"
#include "korv_math_general_predicates.h"
#include "symmodes_site_calcs.h"
#include "symmodes_text.h"

namespace symmodes {

namespace {

using text::fmt;
using text::rtrim;
using text::fixed;
using text::no_blanks;

// One letter per basis function, 36 in all; from the 36th function on, the last one is repeated.
// There is no "i" among them, and there must not be: the block writer finds the imaginary part by
// searching for that letter.
const std::string Letters = "uvwpqrabcdefglmnstUVWPQRABCDEFGLMNST";

std::string one_digit(int a) { return a > 9 ? std::string("*") : std::to_string(a); }

// Text of B negated component by component (third, second, first).
std::string negated(std::string b) {
  // Working from the third component to the first keeps the comma positions valid, since an
  // inserted minus shifts only the text behind it. A component starting with "0" is left alone:
  // "u,-v,0" becomes "-u,v,0".
  auto flip = [&](size_t pos) {
    if (pos >= b.size()) return;
    if (b[pos] == '-') b[pos] = ' ';
    else if (b[pos] != '0') b.insert(pos, "-");
  };
  const size_t last = b.rfind(','), first = b.find(',');
  if (last != std::string::npos) flip(last + 1);
  if (first != std::string::npos && first != last) flip(first + 1);
  flip(0);
  return no_blanks(b);
}

// One value per (real or imaginary) part of atom j in function n.
struct Parts {
  // line is the complete BASR or BASI row over all functions, expr holds the symbolic sum for each
  // of the three components, and any tells whether at least one term was added.
  std::string line;
  std::array<std::string, 3> expr;
  bool any = false;
};

// Collects the values of atom j, counted from 1, from every function; its components start at
// 3(j-1), so atom 2 uses entries 3 to 5. The numeric row and the symbolic sums are built in the
// same pass.
Parts atom_parts(const Basis_Set& B, int j, bool imag) {
  Parts P;
  P.line = imag ? "BASI " : "BASR ";
  for (int n = 0; n < B.count; ++n) {
    const auto& f = B.Basis_Fun[static_cast<size_t>(n)];
    const size_t b = static_cast<size_t>(3 * (j - 1));
    std::array<float, 3> v{};
    for (size_t i = 0; i < 3; ++i) v[i] = imag ? f[b + i].imag() : f[b + i].real();
    const char letter = Letters[static_cast<size_t>(std::min(n, 35))];
    // The row uses short integer fields only if all three components are whole. (1,0,-1) of the
    // first function gives "  1  0 -1 " and adds "+u" to the first sum and "-u" to the third.
    const bool integral = korv::zbelongn(v[0]) && korv::zbelongn(v[1]) && korv::zbelongn(v[2]);
    if (integral) {
      std::array<int, 3> a{};
      for (size_t i = 0; i < 3; ++i) {
        a[i] = static_cast<int>(std::lround(v[i]));
        if (a[i] == 0) continue;
        std::string t = a[i] > 0 ? "+" : "-";
        if (std::abs(a[i]) != 1) t += one_digit(std::abs(a[i]));
        t += letter;
        P.expr[i] += t;
        P.any = true;
      }
      P.line += fmt("%3d%3d%3d ", a[0], a[1], a[2]);
    } else {
      for (size_t i = 0; i < 3; ++i) {
        // Values this small add no term to the sums, though the numeric row below still prints
        // them.
        if (std::abs(v[i]) <= 0.001f) continue;
        std::string t = v[i] > 0 ? "+" : "-";
        if (korv::zbelongn(v[i])) {
          const int a = static_cast<int>(std::lround(std::abs(v[i])));
          if (a != 1) t += one_digit(a);
        } else {
          // The first constant within 0.001 of the absolute value lends its name, the sign being
          // already in t: with r0 = 0.5, a value of -0.5 for the first function gives "-r0.u".
          for (size_t c = 0; c < B.Real_Constants.size(); ++c)
            if (std::abs(B.Real_Constants[c] - std::abs(v[i])) < 0.001f) {
              t += Real_Constant_Name(static_cast<int>(c)) + ".";
              break;
            }
        }
        t += letter;
        P.expr[i] += t;
        P.any = true;
      }
      P.line += fmt("%8.4f%8.4f%8.4f ", v[0], v[1], v[2]);
    }
  }
  // A leading plus becomes a blank, so "+u-v" reads " u-v". Empty components become "0" only when
  // another one has a term, and each sum is cut to 40 characters.
  for (auto& e : P.expr) {
    if (!e.empty() && e[0] == '+') e[0] = ' ';
    if (P.any && e.empty()) e = "0";
    e = e.substr(0, 40);
  }
  return P;
}

// The reverse of Real_Constant_Name for the constants of this set; a name that is not found gives
// 0.
float constant_value(const Basis_Set& B, const std::string& name) {
  for (size_t c = 0; c < B.Real_Constants.size(); ++c)
    if (Real_Constant_Name(static_cast<int>(c)) == name) return B.Real_Constants[c];
  return 0.0f;
}

}  // namespace

// Ten names per letter: 0 is r0, 9 is r9, 10 is p0 and 49 is t9. Every result has exactly two
// characters, and the code that cuts names out of finished expressions by position relies on that
// width.
std::string Real_Constant_Name(int k) {
  static const char* letters = "rpqst";
  if (k < 0 || k >= 50) return "??";
  return std::string(1, letters[k / 10]) + static_cast<char>('0' + k % 10);
}

// Pulls a constant out in front when it occurs in every term: " r0.u", "-r0.v" and "0" give
// "r0.(u,-v,0)". If one term lacks it, the function returns early with the plain "(...)" text in
// out and e unchanged.
void Factor_Common_Constant(std::array<std::string, 3>& e, std::string& out) {
  out = "(" + rtrim(e[0]) + "," + rtrim(e[1]) + "," + rtrim(e[2]) + ")";
  const size_t dot = out.find('.');
  if (dot == std::string::npos || dot < 2) return;
  // The candidate is the name before the first dot; only this one is tried.
  const std::string f = out.substr(dot - 2, 2);
  for (const std::string& raw : e) {
    const std::string x = rtrim(raw);
    std::vector<size_t> starts;
    for (size_t i = 0; i < x.size(); ++i)
      if (x[i] == '+' || x[i] == '-') starts.push_back(i);
    // A component without signs is a single term: it must contain the candidate, or be "0", which
    // any factor divides.
    if (starts.empty()) {
      if (x.find(f) == std::string::npos && no_blanks(x) != "0") return;
      continue;
    }
    // The first term may have lost its plus to a blank, so a start at 0 is added for it: in "
    // r0.u-r0.v" the only sign is at 5, and the terms then start at 0 and 5.
    if (starts.front() != 0 && x.find_first_not_of(' ') < starts.front()) starts.insert(starts.begin(), 0);
    for (size_t t = 0; t < starts.size(); ++t) {
      const size_t end = t + 1 < starts.size() ? starts[t + 1] : x.size();
      if (x.substr(starts[t], end - starts[t]).find(f) == std::string::npos) return;
    }
  }
  for (std::string& x : e) {
    // The dot after the name is blanked with it, so that "r0.u" leaves "u" once the blanks are
    // removed.
    for (size_t p = x.find(f); p != std::string::npos; p = x.find(f, p)) {
      x[p] = ' ';
      x[p + 1] = ' ';
      if (p + 2 < x.size()) x[p + 2] = ' ';
    }
    x = no_blanks(x);
  }
  out = f + ".(" + e[0] + "," + e[1] + "," + e[2] + ")";
}

void Fp_Representation_Head(int fp, int site, const Basis_Set& B) {
  if (fp <= 0) return;
  auto put = [&](const std::string& s) { korv::io::write_line(fp, s); };
  const auto ss = static_cast<size_t>(site);
  const int nu = B.irrep;
  // The atom table is tied to representation 1, so it appears once per site and not again for the
  // others.
  if (nu == 1) {
    put("                 X       Y       Z           for site: " + korv::io::fmt("(i2)", site));
    for (int j = 1; j <= sites.Site_Natoms[ss]; ++j) {
      const korv::Vec3f& x = sites.Site_Atom_Positions[ss][static_cast<size_t>(j)];
      put(" -> " + fixed(sites.Site_Atom_Names[ss][static_cast<size_t>(j)], 8) + ": " + fmt("%8.4f%8.4f%8.4f", x(1), x(2), x(3)) +
          "  : " + fixed(sites.Site_Atom_Operators[ss][static_cast<size_t>(j)], 60));
    }
  }
  put("");
  put(fmt(" => Basis functions of Representation IRrep(%2d) of dimension %2d contained%2d times in GAMMA", nu,
          group.Irrep_Dims[static_cast<size_t>(nu)], site_calc.N_nu[static_cast<size_t>(nu)]));
  put(korv::io::fmt("(a,i2,a,i2)", "    Representation number    : ", nu, " for Site: ", site));
  put(fmt("    Number of basis functions: %2d", B.count));
}

// Fills two outputs in one pass over the atoms: the listing gets the symbolic coefficients, the
// block file the SYMM, BASR and BASI lines. Without a positive fp only the listing is written.
void Fp_Representation_Block(int lun, int fp, int site, const Basis_Set& B) {
  auto out = [&](const std::string& s) { korv::io::write_line(lun, s); };
  auto put = [&](const std::string& s) {
    if (fp > 0) korv::io::write_line(fp, s);
  };
  const auto ss = static_cast<size_t>(site);
  const int na = sites.Site_Natoms[ss];
  out("");
  out(" ----- The Fourier coefficients are LINEAR COMBINATIONS of Basis Functions: coefficients u,v,w,p,q ....(may be complex!)");
  out("       ");
  out("       The general expressions of the Fourier coefficients Sk(j) of the atoms non-related ");
  out("       by lattice translations are the following:");
  put("");
  put(" ----- Block-of-lines for PCR start just below this line");
  // The lattice letter is the first non-blank character of the space group symbol, "P" if there is
  // none.
  const char lattice = job.Spg_Symbol.empty() ? 'P' : job.Spg_Symbol.find_first_not_of(' ') == std::string::npos
                                                         ? 'P'
                                                         : job.Spg_Symbol[job.Spg_Symbol.find_first_not_of(' ')];
  put(fixed(std::string(1, lattice) + " -1                           <--Space group symbol for hkl generation", 71));
  put("! Nsym   Cen  Laue Ireps N_Bas ");
  put(fmt("%6d%6d%6d%6d%6d", na, 1, 1, -1, B.count));
  put("! Real(0)-Imaginary(1) indicator for Ci");
  // The indicator row must be present even without functions, hence the empty line. Otherwise the
  // zeros go nine to a line: 11 functions give lines of 9 and 2.
  if (B.count == 0) put("");
  for (int first = 0; first < B.count; first += 9) {
    std::string l;
    for (int n = first; n < std::min(B.count, first + 9); ++n) l += fmt("%3d", 0);
    put(l);
  }
  for (int j = 1; j <= na; ++j) {
    const std::string symop = fixed(sites.Site_Atom_Symops[ss][static_cast<size_t>(j)], 60);
    const korv::Vec3f& x = sites.Site_Atom_Positions[ss][static_cast<size_t>(j)];
    put("SYMM " + symop);
    out("");
    out("       SYMM " + symop + "   Atom: " + fixed(sites.Site_Atom_Names[ss][static_cast<size_t>(j)], 8) +
        fmt("%8.4f%8.4f%8.4f", x(1), x(2), x(3)));
    Parts re = atom_parts(B, j, false);
    put(rtrim(re.line));
    std::string real_sk = fmt("       Sk(%2d): ", j);
    if (re.any) {
      std::string f;
      Factor_Common_Constant(re.expr, f);
      real_sk += rtrim(f);
    }
    Parts im = atom_parts(B, j, true);
    std::string imag_sk;
    if (im.any) {
      std::string f;
      Factor_Common_Constant(im.expr, f);
      // The bare "Sk( 1):" prefix is 14 characters after trimming, so a length below 16 means that
      // there is no real part and the imaginary one needs no plus.
      imag_sk = (rtrim(real_sk).size() < 16 ? "    i  " : "  + i  ") + f;
    }
    put(rtrim(im.line));
    std::string L = no_blanks(real_sk) + no_blanks(imag_sk);
    const size_t p1 = L.find('.'), p2 = L.rfind('.'), pi = L.find('i');
    // Looks for a real and an imaginary part that share one vector. The distance tests keep the
    // unsigned lengths below from wrapping: pi - p1 - 4 and n - p2 - 3 must not be negative.
    if (p1 != std::string::npos && p2 != p1 && pi != std::string::npos && pi >= p1 + 4 && L.size() >= p2 + 3) {
      const size_t n = L.size();
      const std::string A = L.substr(p1 + 2, pi - 2 - (p1 + 2));
      const std::string Bv = L.substr(p2 + 2, n - 1 - (p2 + 2));
      const bool same = A == Bv, opposite = !same && A == negated(Bv);
      if (same || opposite) {
        // Blanks both vectors but keeps the last bracket, which then closes the sum of constants.
        // "Sk(1):r0.(u,v,0)+ir1.(u,v,0)" becomes "Sk(1): (r0+i.r1).(u,v,0)"; for opposite vectors
        // the sign before i turns to minus.
        std::string t = L;
        for (size_t c = p1 + 1; c <= pi - 2; ++c) t[c] = ' ';
        for (size_t c = p2 + 1; c + 1 < n; ++c) t[c] = ' ';
        t[p1] = ' ';
        t[p2] = ' ';
        t = no_blanks(t);
        const size_t colon = t.find(':');
        if (colon != std::string::npos) t.insert(colon + 1, " (");
        const size_t ii = t.find('i');
        if (ii != std::string::npos) t.insert(ii + 1, ".");
        t += ".(" + A + ")";
        if (opposite) {
          const size_t i2 = t.find('i');
          if (i2 != std::string::npos && i2 > 0) t[i2 - 1] = '-';
        }
        L = t;
      }
    }
    const size_t colon = L.find(':');
    // The combined form already has this blank and the dot after i, so the tests here add them
    // only to expressions that were not combined.
    if (colon != std::string::npos && (colon + 1 >= L.size() || L[colon + 1] != ' ')) L.insert(colon + 1, " ");
    const size_t ii = L.find('i');
    if (ii != std::string::npos && (ii + 1 >= L.size() || L[ii + 1] != '.')) L.insert(ii + 1, ".");
    // The text ").(" marks the combined form. Names and signs are read backwards from it at fixed
    // distances, up to 8 characters, hence the lower bound on pe.
    const size_t pe = L.find(").(");
    if (pe != std::string::npos && pe >= 8) {
      const std::string iname = L.substr(pe - 2, 2), rname = L.substr(pe - 7, 2);
      const char sign = L[pe - 5];
      const float vI = constant_value(B, iname);
      float vR = constant_value(B, rname);
      // The sign before the real constant counts as well.
      if (L[pe - 8] == '-') vR = -vR;
      // The phase is in full turns: r0 = 0.5 and r1 = 0.866025 with a plus give 0.1666667. The
      // sign goes into the exp text, so only the absolute value is printed.
      const double phi = std::atan2(sign == '-' ? -vI : vI, vR) / (2.0 * std::numbers::pi);
      const std::string vec = rtrim(L.substr(pe + 2, 40));
      L += " = " + vec + (phi < 0 ? " . exp{-2.pi.i." : " . exp{ 2.pi.i.") + fmt("%10.7f", std::abs(phi)) + "}";
    }
    out("       " + rtrim(L));
  }
  if (!B.Real_Constants.empty()) {
    out("");
    out("");
    out("        Values of real constants r0,r1,...");
    std::string l(10, ' ');
    for (size_t c = 0; c < B.Real_Constants.size(); ++c) {
      l += "    " + Real_Constant_Name(static_cast<int>(c)) + " = " + fmt("%10.6f", B.Real_Constants[c]);
      // Ten constants fill a line; clearing l lets the test after the loop write a remainder but
      // no empty line.
      if (c % 10 == 9) {
        out(l);
        l.clear();
      }
    }
    if (!l.empty()) out(l);
    if (job.Long_Output) {
      out("");
      out("        To simplify the expressions of the Fourier vector coefficients Sk(j), check combinations of values by pairs ");
      out("        Usually these real constants are related to k-vector, they can constitute real and/or imaginary parts of exp{+/-2.pi.i.K.T },");
      out("        being T the translation associated to a symmetry operator");
      out("        In many simple cases r0=cos(2.pi.k.t) and r1=sin(2.pi.k.t), etc ...");
      out("        Look for common factors and conjugation operations to further simplify the expressions ");
    }
  }
  put(" ----- End-of-block of lines for PCR ");
}

}  // namespace symmodes
