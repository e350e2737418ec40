// symmodes, per-site calculations and the decomposition of representations.
#include "symmodes_site_calcs.h"
#include "symmodes_text.h"

#include <cmath>
#include <cstdio>
#include <numbers>

#include "korv_crystallographic_symmetry_algebra.h"
#include "korv_crystallographic_symmetry_seitz.h"
#include "korv_io_format.h"
#include "korv_io_units.h"
#include "korv_math_general_predicates.h"

namespace symmodes {

// Shared by the two functions below, so their order matters. Site_Calculations fills the tables
// for one site, operator by operator, and Decompose_Representations then reads Chi_Vector and
// Chi_Perm from here. There is one set of tables, not one per site: a site must be decomposed
// before the next one is calculated over it.
Site_Calc_Data site_calc;

namespace {

using text::fmt;
using text::trim;
using text::rtrim;
using text::fixed;

// Halves go away from zero: 2.5 gives 3 and -2.5 gives -3.
int round_half_away(double x) { return static_cast<int>(std::lround(x)); }

// " +NN Irep_k(MM)" terms of the nonzero counts, the first "+" blanked.
std::string decomposition_text(const std::array<int, Max_Irreps + 1>& counts, int nirr) {
  // Counts of 3 for nu = 1 and 1 for nu = 3 give "   3 Irep_k( 1) + 1 Irep_k( 3)". The starting
  // blank is trimmed off before the first term, which puts that term's "+" at index 1.
  std::string t = " ";
  for (int nu = 1; nu <= nirr; ++nu) {
    const int c = counts[static_cast<size_t>(nu)];
    if (c == 0) continue;
    // I2: a count that does not fit (100 or more, -10 or less) is "**".
    t = rtrim(t) + " +" + korv::io::fmt("(i2)", c) + " Irep_k(" + fmt("%2d", nu) + ")";
  }
  // With all counts zero the text is still the single blank, which has no index 1 to overwrite;
  // the exchange multiplets below rely on it trimming to nothing.
  if (t.size() > 1) t[1] = ' ';
  return t;
}

// The two tables go in directly as the real and imaginary parts, with no conversion from polar
// form, whatever their names say.
std::complex<double> irrep_char(int nu, int g) {
  return {group.Irrep_Char_Modulus(nu, g), group.Irrep_Char_Phase(nu, g)};
}

// The warnings go to the screen list only, not to the listing; the value in
// an F8.5 field (stars when it does not fit).
void count_warnings(std::vector<std::string>& warnings, const std::complex<double>& a, const char* what,
                    const char* where = "") {
  // A warning changes nothing in the result: the callers round the real part and drop the
  // imaginary part either way.
  if (!korv::zbelongn(static_cast<float>(a.real())))
    warnings.push_back(fmt(" => Warning! Non-integer N_nu%s!%s ->", what, where) + korv::io::fmt("(f8.5)", a.real()));
  if (std::abs(a.imag()) > 0.0002)
    warnings.push_back(fmt(" => Warning! Imaginary N_nu%s!%s ->", what, where) + korv::io::fmt("(f8.5)", a.imag()));
}

// One character per operator: a blank, then the real and imaginary parts in
// F4.1 fields (stars when too wide, e.g. 3 n_a for 34 or more atoms).
std::string character_row(int ng, auto&& chi) {
  // The ten blanks match the width of "  GAMMA   " and "Irep_k(nn)" in the heading line, and the
  // nine places per operator match "    G(nn)", so each character stands under its operator.
  std::string v(10, ' ');
  for (int g = 1; g <= ng; ++g) {
    const std::complex<double> c = chi(g);
    v += korv::io::fmt("(1x,2f4.1)", c.real(), c.imag());
  }
  return v;
}

}  // namespace

// For each operator of G_k, finds the atom of the site that each atom is carried to, and from that
// the characters of the vector and permutation representations. Returns false, with the warning in
// message, at the first atom whose image is not in the site's list; the tables are then only
// partly filled and must not be decomposed. Operators, atoms and sites all count from 1.
bool Site_Calculations(int lun, int site, std::string& message) {
  auto out = [&](const std::string& s) { korv::io::write_line(lun, s); };
  Site_Calc_Data& S = site_calc;
  const auto ss = static_cast<size_t>(site);
  const int na = sites.Site_Natoms[ss];
  const int ng = group.Num_Group_Ops;
  const korv::Vec3f& k = job.Kvec;
  // The lattice tolerance is as the run left it: 0.001 from the input for
  // the first site, 0.002 from the basis functions of the site before.
  out("");
  out("");
  out("     ========================== ");
  out("     CALCULATIONS FOR SITE :" + korv::io::fmt("(i2)", site));  // "**" from site 100 on
  out("     ========================== ");
  out("");
  if (job.Long_Output) {
    out(std::string(80, '='));
    out("       Sym.Op.     Atoms Numbers, phases and returning Vectors");
    out("      Vector Rep.    Character(V)    Character(Perm)(r,i)  ChM ");
    out(std::string(80, '='));
  }
  for (int g = 1; g <= ng; ++g) {
    const auto gs = static_cast<size_t>(g);
    const korv::Mat3i& R = group.Group_Rot[gs];
    const korv::Vec3f& t = group.Group_Trans[gs];
    std::string kov(30, ' ');
    korv::get_symkov(R, kov);
    const int det = group.Group_Rot_Det[gs] != 0 ? group.Group_Rot_Det[gs] : 1;
    // An axial vector takes the determinant as an extra factor. For the inversion the matrix -1
    // times the determinant -1 gives +1, so the character is 3 for moments and -3 for polar
    // vectors.
    const int f = job.Polar_Vectors ? 1 : det;
    for (int i = 1; i <= 3; ++i)
      for (int j = 1; j <= 3; ++j) S.Vector_Rot[gs](i, j) = f * R(i, j);
    S.Chi_Vector[gs] = static_cast<float>(f * (R(1, 1) + R(2, 2) + R(3, 3)));
    S.Chi_Perm[gs] = 0.0f;
    std::string mag(19, ' ');
    korv::decodmatmag(S.Vector_Rot[gs], mag);
    for (int j = 1; j <= na; ++j) {
      const korv::Vec3f& x = sites.Site_Atom_Positions[ss][static_cast<size_t>(j)];
      korv::Vec3f y{};
      for (int i = 1; i <= 3; ++i) {
        y(i) = t(i);
        for (int m = 1; m <= 3; ++m) y(i) += static_cast<float>(R(i, m)) * x(m);
      }
      // The search stops at the first match, which leaves d as the difference for that atom; d is
      // stored below as its returning vector.
      int found = 0;
      korv::Vec3f d{};
      for (int l = 1; l <= na && found == 0; ++l) {
        for (int i = 1; i <= 3; ++i) d(i) = sites.Site_Atom_Positions[ss][static_cast<size_t>(l)](i) - y(i);
        if (korv::lattice_trans(d, job.Lattice_Letter)) found = l;
      }
      if (found == 0) {
        const std::string w = fmt(" => Warning! no returning vector found for atom at: %8.4f%8.4f%8.4f", y(1), y(2), y(3));
        // The results of such a site are wrong: the run stops here.
        out(w);
        out(" subsequent calculations are wrong!!!");
        out(" => Check the list of atoms in your input file!");
        message = w;
        return false;
      }
      S.Site_Image_Atom[gs][static_cast<size_t>(j)] = found;
      S.Returning_Vector[gs][static_cast<size_t>(j)] = d;
      const float ph = k(1) * d(1) + k(2) * d(2) + k(3) * d(3);
      S.Site_Phase[gs][static_cast<size_t>(j)] = ph;
      // When k is equivalent to -k the phase factor is +1 or -1, so rounding the cosine is enough.
      // Example: the inversion takes an atom at (0.5, 0, 0) to (-0.5, 0, 0), d is (1, 0, 0), and k
      // = (0.5, 0, 0) gives ph = 0.5 and s = -1.
      if (job.K_Equiv_Minus_K) {
        const int s = round_half_away(std::cos(2.0 * std::numbers::pi * static_cast<double>(ph)));
        // Phase_Sign has no operator index: it holds the signs of the current operator only, so
        // they are printed within this same pass.
        if (s > 0) S.Phase_Sign[static_cast<size_t>(j)] = '+';
        if (s < 0) S.Phase_Sign[static_cast<size_t>(j)] = '-';
        // Only an atom that returns to itself lies on the diagonal of the permutation matrix and
        // adds to its trace.
        if (found == j) S.Chi_Perm[gs] += static_cast<float>(s);
      } else if (found == j) {
        const double a = 2.0 * std::numbers::pi * static_cast<double>(ph);
        // Adds exp(-2 pi i ph): for ph = 0.25 this is -i.
        S.Chi_Perm[gs] += std::complex<float>(static_cast<float>(std::cos(a)), static_cast<float>(-std::sin(a)));
      }
    }
    if (!job.Long_Output) continue;
    out(" " + fixed(group.Group_Op_Labels[gs], 10) + ": " + fixed(group.Group_Op_Texts[gs], 30) + " : " + fixed(kov, 30));
    for (int first = 1; first <= na; first += 4) {
      const int last = std::min(na, first + 3);
      std::string atoms = first == 1 ? "       Atoms:" : std::string(11, ' ');
      std::string phase = "       Phase:";
      std::string vec = "      Vector:";
      for (int j = first; j <= last; ++j) {
        // The first number of a row ends in column 24, after the 13-character label or the 11
        // blanks of a continuation row; each further atom takes 16 places, as do the phase and
        // vector fields.
        const int w = j == first ? (first == 1 ? 11 : 13) : 16;
        atoms += fmt("%*d", w, S.Site_Image_Atom[gs][static_cast<size_t>(j)]);
        if (job.K_Equiv_Minus_K) {
          if (j == first) phase = "       Phase:          ";
          else phase += std::string(15, ' ');
          phase += S.Phase_Sign[static_cast<size_t>(j)] == 0 ? ' ' : S.Phase_Sign[static_cast<size_t>(j)];
        } else {
          phase += korv::io::fmt("(f13.4,3x)", S.Site_Phase[gs][static_cast<size_t>(j)]);
        }
        const korv::Vec3f& d = S.Returning_Vector[gs][static_cast<size_t>(j)];
        vec += "    " + korv::io::fmt("(3f4.1)", d(1), d(2), d(3));
      }
      out(atoms);
      out(phase);
      out(vec);
    }
    out("      Vector Representation: " + fixed(mag, 19));
    // The character of the total representation is the product of these two, because it is the
    // direct product of the vector and permutation representations.
    const float cv = S.Chi_Vector[gs];
    const std::complex<float> cp = S.Chi_Perm[gs];
    // Fortran edits: a character too wide for its field (a site of 34 or
    // more atoms) is a field of stars, as in the rest of the listing.
    if (job.K_Equiv_Minus_K)
      out("     " + korv::io::fmt("(a,f4.1,a,f4.1,a,f4.1)", " Ch(V): ", cv, "  Chr(P): ", cp.real(), "  Chr(T): ",
                                  cv * cp.real()));
    else
      out("     " + korv::io::fmt("(a,f6.3,a,f6.3,a,f6.3,a,f6.3,a,f6.3)", " Ch(V): ", cv, " Chr(P): ", cp.real(),
                                  " Chi(P): ", cp.imag(), " Chr(T): ", cv * cp.real(), " Chi(T): ", cv * cp.imag()));
  }
  return true;
}

// Projects the total and the permutation characters on each irrep: the sum over g of chi(g) times
// the conjugate irrep character, divided by the number of operators. Example: two atoms exchanged
// by the inversion at k = 0 have permutation characters (2, 0) and axial characters (3, 3), so the
// total is (6, 0), and each irrep, (1, 1) or (1, -1), is contained 6/2 = 3 times.
void Decompose_Representations(int lun, std::vector<std::string>& warnings) {
  auto out = [&](const std::string& s) { korv::io::write_line(lun, s); };
  Site_Calc_Data& S = site_calc;
  const int ng = group.Num_Group_Ops, nirr = group.Num_Irreps;
  // The 1 keeps the divisions defined when the group has no operators.
  const double n = ng > 0 ? ng : 1;
  for (int nu = 1; nu <= nirr; ++nu) {
    std::complex<double> A = 0, P = 0;
    for (int g = 1; g <= ng; ++g) {
      const auto gs = static_cast<size_t>(g);
      const std::complex<double> perm(S.Chi_Perm[gs].real(), S.Chi_Perm[gs].imag());
      A += static_cast<double>(S.Chi_Vector[gs]) * perm * std::conj(irrep_char(nu, g));
      P += perm * std::conj(irrep_char(nu, g));
    }
    A /= n;
    P /= n;
    count_warnings(warnings, A, "");
    S.N_nu[static_cast<size_t>(nu)] = round_half_away(A.real());
    count_warnings(warnings, P, "(Perm)");
    S.N_nu_Perm[static_cast<size_t>(nu)] = round_half_away(P.real());
  }
  out("");
  out(" => Decomposition of the Magnetic/Mechanic representation:");
  out("");
  if (job.Long_Output) {
    out(" -> Characters of GAMMA and IRreps:");
    out("");
    std::string heads;
    for (int g = 1; g <= ng; ++g) heads += fmt("    G(%2d)", g);
    out("  GAMMA   " + heads);
    out(character_row(ng, [&](int g) {
      const auto gs = static_cast<size_t>(g);
      return std::complex<double>(S.Chi_Vector[gs] * S.Chi_Perm[gs].real(), S.Chi_Vector[gs] * S.Chi_Perm[gs].imag());
    }));
    for (int nu = 1; nu <= nirr; ++nu) {
      out("");
      out(fmt("Irep_k(%2d)", nu) + heads);
      out(character_row(ng, [&](int g) { return irrep_char(nu, g); }));
    }
  }
  out("");
  out((job.Polar_Vectors ? " -> GAMMA(Mechanic):" : " -> GAMMA(Magnetic):") + rtrim(decomposition_text(S.N_nu, nirr)));
  out("  ");
  out(std::string(80, '-'));
  // The short listing ends here, so the warnings from the exchange multiplets arise only with the
  // long one; N_nu_Perm is filled in both cases.
  if (!job.Long_Output) return;
  out("");
  out(" => Decomposition of the Permutational Representation:");
  out("");
  out(" -> GAMMA(Permutation):" + rtrim(decomposition_text(S.N_nu_Perm, nirr)));
  if (!job.Polar_Vectors) {
    out("");
    out(" => Exchange multiplets: ");
    bool any = false;
    for (int mu = 1; mu <= nirr; ++mu) {
      // Only irreps present in the permutation representation can give a multiplet. Each is
      // multiplied by the axial character and decomposed again: for the group of 1 and the
      // inversion, (1, 1) times (3, 3) contains the first irrep 3 times and the second not at all.
      if (S.N_nu_Perm[static_cast<size_t>(mu)] == 0) continue;
      std::array<int, Max_Irreps + 1> counts{};
      for (int nu = 1; nu <= nirr; ++nu) {
        std::complex<double> M = 0;
        for (int g = 1; g <= ng; ++g)
          M += irrep_char(mu, g) * static_cast<double>(S.Chi_Vector[static_cast<size_t>(g)]) * std::conj(irrep_char(nu, g));
        M /= n;
        count_warnings(warnings, M, "", " (In exchange Multiplets)");
        counts[static_cast<size_t>(nu)] = round_half_away(M.real());
      }
      const std::string text = rtrim(decomposition_text(counts, nirr));
      if (trim(text).empty()) continue;
      any = true;
      out("");
      out(fmt("    Representation Irep_k(%2d) x Axial:", mu) + text);
    }
    if (!any) out("    No mixing of representations allowed for isotropic exchange   ");
  }
  out("  ");
  out(std::string(80, '-'));
}

}  // namespace symmodes
