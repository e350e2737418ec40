// symmodes, basis functions by projection operators.
#include "symmodes_basis.h"

#include <cmath>
#include <cstdio>
#include <numbers>

#include "korv_io_format.h"
#include "korv_io_units.h"
#include "korv_math_general_linalg.h"
#include "korv_math_general_predicates.h"
#include "korv_math_general_records.h"
#include "symmodes_fp_block.h"
#include "symmodes_site_calcs.h"
#include "symmodes_text.h"

namespace symmodes {

// Each call of Calc_Basis_Functions clears and refills this in increasing irrep order. Irreps with
// N_nu of 0 get no entry, so a position here is not an irrep number; use Basis_Set::irrep for
// that.
std::vector<Basis_Set> site_basis;

namespace {

using text::fmt;
using text::rtrim;
using text::fixed;

// Tests either the real or the imaginary parts of a whole function; the answer depends on the
// tolerance epsg in force at the time.
bool all_integral(const std::vector<std::complex<float>>& v, bool imag) {
  for (const auto& c : v)
    if (!korv::zbelongn(imag ? c.imag() : c.real())) return false;
  return true;
}

// 3I5 or 3F5.2; a value too wide for its field is five asterisks.
std::string triple(float x, float y, float z, bool integral) {
  // Rounding is needed because a value counts as integral within a tolerance: a plain cast would
  // turn 0.999 into 0.
  if (integral)
    return korv::io::fmt("(3i5)", static_cast<int>(std::lround(x)), static_cast<int>(std::lround(y)),
                         static_cast<int>(std::lround(z)));
  return korv::io::fmt("(3f5.2)", x, y, z);
}

}  // namespace

// Site_Calculations and then Decompose_Representations must have run for this same site, since the
// multiplicities, phases, atom images and rotations are read from the shared site_calc.
void Calc_Basis_Functions(int lun, int fp_unit, int site, std::vector<std::string>& warnings) {
  auto out = [&](const std::string& s) { korv::io::write_line(lun, s); };
  const auto ss = static_cast<size_t>(site);
  const int na = sites.Site_Natoms[ss];
  const int n3 = 3 * na;
  site_basis.clear();
  out("");
  out(std::string(80, '-'));
  out("");
  out(" => Atomic components of the BASIS FUNCTIONS using PROJECTION OPERATORS: ");
  out("                    Calculation for SITE number: " + korv::io::fmt("(i2)", site));
  out("                (Only non-null functions are written) ");
  out("");
  // This tolerance is global and stays at 0.002 after the return, so later zbelongn calls are
  // affected too.
  korv::set_epsg(0.002f);
  std::vector<std::complex<double>> V(static_cast<size_t>(n3));
  for (int nu = 1; nu <= group.Num_Irreps; ++nu) {
    const int Nnu = site_calc.N_nu[static_cast<size_t>(nu)];
    if (Nnu == 0) continue;
    // Clears any earlier error state, so that a flag seen below belongs to this irrep.
    korv::init_err_mathgen();
    Basis_Set B;
    B.irrep = nu;
    const int d = group.Irrep_Dims[static_cast<size_t>(nu)];
    // Every matrix element (p,q) is tried with each of the three axes, giving 3 d d candidates: 12
    // for d = 2. Many are null or repeat earlier ones, hence the two filters below.
    for (int p = 1; p <= d; ++p)
      for (int q = 1; q <= d; ++q)
        for (int alpha = 1; alpha <= 3; ++alpha) {
          std::fill(V.begin(), V.end(), std::complex<double>(0.0, 0.0));
          for (int g = 1; g <= group.Num_Group_Ops; ++g) {
            const auto gs = static_cast<size_t>(g);
            // Both phases are in full turns and simply add; the minus sign in the next line
            // conjugates the irrep element as well. Phases 0.25 and 0.25 give 0.5, so e = -1.
            const float phi = site_calc.Site_Phase[gs][1] + group.Irrep_Matrix_Phase(p, q, nu, g);
            const double a = -2.0 * std::numbers::pi * static_cast<double>(phi);
            const std::complex<double> e(static_cast<float>(std::cos(a)), static_cast<float>(std::sin(a)));
            const float m = group.Irrep_Matrix_Modulus(p, q, nu, g);
            const int jp = site_calc.Site_Image_Atom[gs][1];
            // Atom jp owns elements 3(jp-1) to 3(jp-1)+2, so image atom 2 fills V[3] to V[5]. The
            // sum accumulates because several operators may take atom 1 to the same image.
            for (int i = 1; i <= 3; ++i)
              V[static_cast<size_t>(3 * (jp - 1) + i - 1)] +=
                  static_cast<double>(m * static_cast<float>(site_calc.Vector_Rot[gs](i, alpha))) * e;
          }
          double sum = 0.0, sum_im = 0.0;
          for (const auto& c : V) {
            sum += std::abs(c);
            sum_im += std::abs(c.imag());
          }
          if (sum <= 0.002 && sum_im <= 0.002) continue;
          std::vector<std::complex<float>> f(static_cast<size_t>(n3));
          for (int c = 0; c < n3; ++c) f[static_cast<size_t>(c)] = std::complex<float>(V[static_cast<size_t>(c)]);
          // The first non-null projection is always kept; later ones are tested against the kept
          // functions, copied as columns of a 1-based matrix.
          if (B.count > 0) {
            korv::Array1<std::complex<float>> cand(n3);
            korv::Array2<std::complex<float>> mat(n3, B.count);
            for (int c = 1; c <= n3; ++c) {
              cand(c) = f[static_cast<size_t>(c - 1)];
              for (int b = 1; b <= B.count; ++b) mat(c, b) = B.Basis_Fun[static_cast<size_t>(b - 1)][static_cast<size_t>(c - 1)];
            }
            bool dependent = true;
            korv::Linear_DependentC(cand, n3, mat, n3, B.count, dependent);
            // An error in the dependence test becomes a warning and is reset; the candidate is
            // still judged by the value of dependent.
            if (korv::MathGen_Error_Flag) {
              warnings.push_back(korv::MathGen_Error_Message);
              korv::init_err_mathgen();
            }
            if (dependent) continue;
          }
          B.Basis_Fun.push_back(f);
          B.complex_flag.push_back(sum_im > 0.002);
          ++B.count;
        }
    // Scale: the smallest significant part becomes +-1.
    for (auto& f : B.Basis_Fun) {
      // Starting from the largest part, s drops to the smallest one above 0.01, smaller parts
      // being treated as noise. Parts 0.5, -1 and 0.005 give s = 0.5 and become 1, -2 and 0.01.
      // Dividing by a positive real keeps signs and relative phases.
      float mx = 0.0f;
      for (const auto& c : f) mx = std::max({mx, std::abs(c.real()), std::abs(c.imag())});
      float s = mx;
      for (const auto& c : f)
        for (float part : {c.real(), c.imag()})
          if (std::abs(part) > 0.01f && std::abs(part) < s) s = std::abs(part);
      if (s > 0.0f)
        for (auto& c : f) c /= s;
    }
    for (const auto& f : B.Basis_Fun)
      for (bool imag : {false, true})
        for (const auto& c : f) {
          // Collects the distinct non-integral magnitudes after scaling, at most 50: 0.866 and
          // -0.866 are stored once.
          const float part = imag ? c.imag() : c.real();
          if (korv::zbelongn(part)) continue;
          const float v = std::abs(part);
          bool known = false;
          for (float r : B.Real_Constants) known = known || std::abs(r - v) < 0.001f;
          if (!known && B.Real_Constants.size() < 50) B.Real_Constants.push_back(v);
        }
    out("");
    out("   " + std::string(87, '+'));
    out(fmt(" => Basis functions of Representation IRrep(%2d) of dimension %2d contained%2d times in GAMMA", nu, d, Nnu));
    out("   " + std::string(87, '+'));
    out("");
    Fp_Representation_Head(fp_unit, site, B);
    if (!job.Full_Group_Irreps && !job.Extended_Group_Irreps) {
      // A mismatch only warns; the set is still listed and stored.
      const int E = Nnu * d;
      if (B.count > E) {
        const std::string w = " => Warning! more basis functions than allowed! Look for linear dependencies ...";
        warnings.push_back(w);
        out("");
        out(w);
        if (fp_unit > 0) korv::io::write_line(fp_unit, w);
      } else if (B.count < E) {
        const std::string w = " => Warning! less basis functions than expected ... continue ...";
        warnings.push_back(w);
        out("");
        out(w);
        if (fp_unit > 0) korv::io::write_line(fp_unit, " => Warning! less basis functions than allowed! ");
      }
    }
    // Four atoms per block: six atoms give 1-4 and 5-6.
    for (int j1 = 1; j1 <= std::max(na, 1); j1 += 4) {
      const int j2 = std::min(na, j1 + 3);
      std::string symm = "              SYMM  ", atoms = "              Atoms:    ";
      for (int j = j1; j <= j2; ++j) {
        symm += rtrim(sites.Site_Atom_Symops[ss][static_cast<size_t>(j)]) + "   ";
        atoms += "  " + fixed(sites.Site_Atom_Names[ss][static_cast<size_t>(j)], 8) + std::string(8, ' ');
      }
      out(symm);
      out(atoms);
      for (int n = 1; n <= B.count; ++n) {
        const auto& f = B.Basis_Fun[static_cast<size_t>(n - 1)];
        // Decided over all atoms, so one non-integral component switches that part of the function
        // to decimals in every block.
        const bool ir = all_integral(f, false), ii = all_integral(f, true);
        std::string re = fmt(" BsV(%2d,%2d:%2d):Re ", n, j1, j2), im = "               Im ";
        for (int j = j1; j <= j2; ++j) {
          const size_t b = static_cast<size_t>(3 * (j - 1));
          re += "(" + triple(f[b].real(), f[b + 1].real(), f[b + 2].real(), ir) + ") ";
          im += "(" + triple(f[b].imag(), f[b + 1].imag(), f[b + 2].imag(), ii) + ") ";
        }
        out(re);
        if (B.complex_flag[static_cast<size_t>(n - 1)]) out(im);
      }
      out(" ");
    }
    Fp_Representation_Block(lun, fp_unit, site, B);
    // B is moved from here, so this must stay its last use.
    site_basis.push_back(std::move(B));
  }
  out(std::string(80, '-'));
}

}  // namespace symmodes
