// korv_structure_factors, calculation.
#include "korv_structure_factors_calc.h"

#include <cmath>
#include <vector>

#include "korv_math_general.h"
#include "korv_structure_factors_internal.h"
#include "korv_structure_factors_tables.h"
#include "korv_string_utilities.h"
#include "korv_text.h"

namespace korv {

using namespace strfac_detail;

namespace {

// Converts phases from cycles to radians for std::sin and std::cos in the double-precision sums.
// The float table code hands its phases to sincos_cycles in cycles, without this factor.
constexpr double two_pi = 6.283185307179586;

// A negative count reads as zero, so that it compares equal to the extent of an empty table rather
// than to nothing.
int count_of(int n) { return n < 0 ? 0 : n; }

// The radiation of the single-reflection routine: the letter "X", "E" or
// "N" (case significant, trailing blanks ignored), or a mode word.
Radiation radiation_letter(std::string_view radiation) {
  // The single letters are compared exactly, so "X " matches while "x" falls through to
  // Radiation_Of, which has the last word and may answer Unknown.
  const std::string_view r = trimmed(radiation);
  if (r == "X") return Radiation::Xray;
  if (r == "E") return Radiation::Electron;
  if (r == "N") return Radiation::Neutron;
  return Radiation_Of(radiation);
}

// Gives the word that Calc_Structure_Factors passes on to Init_Structure_Factors. Unknown would
// also come out as "XRA", so the caller has to reject it beforehand.
const char* mode_word(Radiation r) {
  switch (r) {
    case Radiation::Electron: return "ELE";
    case Radiation::Neutron: return "NUC";
    default: return "XRA";
  }
}

// The work tables fit the lists.
bool tables_fit(const Reflection_List_Type& refl, const Atom_List_Type& atoms, const Space_Group_Type& group) {
  // Sizes are compared here, not contents: a true result says that indexing by these lists stays
  // within the tables checked, not that the stored values were made from these reflections or
  // atoms.
  const auto& t = StrFac_Tables;
  int na = count_of(atoms.natoms), nr = count_of(refl.nref), no = count_of(group.Num_Ops);
  return t.AF0.extent(1) == na && t.AF0.extent(2) == nr && t.AFP.size() == na && t.AFPP.size() == na &&
         t.HR.extent(1) == no && t.HR.extent(2) == nr && t.HTR.extent(1) == no && t.HTR.extent(2) == nr &&
         t.OTF.extent(1) == na && t.OTF.extent(2) == nr && t.Aj.extent(1) == na && t.Aj.extent(2) == nr &&
         t.Bj.extent(1) == na && t.Bj.extent(2) == nr && t.xs.size() == na && t.occs.size() == na &&
         t.LF.size() == nr;
}

void set_otf(const Reflection_List_Type& refl, const Atom_List_Type& atoms, int j0, int j1) {
  auto& t = StrFac_Tables;
  for (int j = j0; j <= j1; ++j) {
    t.occs(j) = atoms.atom(j).occ;
    t.bisos(j) = atoms.atom(j).biso;
  }
  const float* occ = t.occs.data();
  const float* biso = t.bisos.data();
  for (int r = 1; r <= refl.nref; ++r) {
    float s = refl.Ref(r).s;
    float s2 = s * s;
    float* otf = &t.OTF(1, r);
#pragma omp simd
    // The raw pointers count from 0, so atoms j0..j1 are elements j0 - 1 to j1 - 1.
    for (int j = j0 - 1; j < j1; ++j) otf[j] = occ[j] * exp_neg(-biso[j] * s2);
  }
}

// Geometric sums of one atom at reflection r from HR and HTR, with its
// anisotropic factor.
void atom_sums(const Atom_Type& a, int r, int nops, bool centred, float& sa, float& sb) {
  const auto& t = StrFac_Tables;
  bool an = is_aniso(a);
  float ca = 0.0f, cb = 0.0f;
  for (int k = 1; k <= nops; ++k) {
    const Vec3i& hr = t.HR(k, r);
    // The phase of x' = R x + t is h.(R x + t) = (h R).x + h.t. HR and HTR hold these two parts
    // per operator, so only the atom's position enters here.
    float ph = static_cast<float>(hr(1)) * a.x(1) + static_cast<float>(hr(2)) * a.x(2) +
               static_cast<float>(hr(3)) * a.x(3) + t.HTR(k, r);
    float s, c;
    sincos_cycles(ph, s, c);
    // The anisotropic factor depends on the rotated indices and so differs between operators. It
    // has to stay inside the sum, unlike the isotropic factor, which is kept apart in OTF.
    float tf = an ? aniso_factor(a.u, static_cast<float>(hr(1)), static_cast<float>(hr(2)), static_cast<float>(hr(3)))
                  : 1.0f;
    ca += tf * c;
    cb += tf * s;
  }
  sa = ca;
  // In a group with Centric_Code 2 the sine terms of x and -x cancel, so the sum is set to an
  // exact zero instead of a rounding residue.
  sb = centred ? 0.0f : cb;
}

// Geometric sums of one isotropic atom at every reflection: the phases of
// all (operator, reflection) pairs in one flat pass that vectorises, then
// the sums per reflection in operator order (as atom_sums forms them).
std::vector<float> Pair_Sin, Pair_Cos;
// Precondition: HR and HTR are stored without gaps, with exactly nops operators per reflection,
// because both are walked as one flat array. The caller checks this through rows(). No anisotropic
// factor is applied, so anisotropic atoms must go through atom_sums.
void atom_sums_all(const Atom_Type& a, int j, int nref, int nops, bool centred) {
  auto& t = StrFac_Tables;
  const size_t np = static_cast<size_t>(nops) * static_cast<size_t>(nref);
  // The scratch buffers grow but do not shrink, and both are resized together, so testing one size
  // is enough. Elements past np may be left over from a larger call and are not read.
  if (Pair_Sin.size() < np) {
    Pair_Sin.resize(np);
    Pair_Cos.resize(np);
  }
  const Vec3i* hr = &t.HR(1, 1);
  const float* htr = &t.HTR(1, 1);
  const float x = a.x(1), y = a.x(2), z = a.x(3);
  float* ps = Pair_Sin.data();
  float* pc = Pair_Cos.data();
  for (size_t i = 0; i < np; ++i)
    ps[i] = static_cast<float>(hr[i].e[0]) * x + static_cast<float>(hr[i].e[1]) * y +
            static_cast<float>(hr[i].e[2]) * z + htr[i];
#pragma omp simd
  for (size_t i = 0; i < np; ++i) {
    // ps holds the phase on entry and the sine on exit. The results pass through locals so that
    // the phase is read before its slot is overwritten.
    float sn, cs;
    sincos_cycles(ps[i], sn, cs);
    ps[i] = sn;
    pc[i] = cs;
  }
  for (int r = 1; r <= nref; ++r) {
    // Offset of the first operator of reflection r in the flat pass: with 4 operators, reflection
    // 3 starts at (3 - 1) * 4 = 8 and uses elements 8 to 11.
    const size_t o = static_cast<size_t>(r - 1) * static_cast<size_t>(nops);
    float ca = 0.0f, cb = 0.0f;
    for (int k = 0; k < nops; ++k) {
      ca += pc[o + static_cast<size_t>(k)];
      cb += ps[o + static_cast<size_t>(k)];
    }
    t.Aj(j, r) = ca;
    t.Bj(j, r) = centred ? 0.0f : cb;
  }
}

void store_result(Reflection_Type& f, float a, float b) {
  f.fc = std::sqrt(a * a + b * b);
  float ph = atan2d_sp(b, a);
  // Brings the phase into 0 <= phase < 360: a = 0, b = -1 gives -90 and then 270.
  if (ph < 0.0f) ph += 360.0f;
  // Needed after the step above: a tiny negative angle such as -1e-6 plus 360 rounds to exactly
  // 360 in float, and this turns it into 0.
  if (ph >= 360.0f) ph -= 360.0f;
  f.phase = ph;
  f.f_real = a;
  f.f_imag = b;
}

void final_sums(Reflection_List_Type& refl, const Atom_List_Type& atoms, const Space_Group_Type& group,
                Radiation rad) {
  // Electrons take the X-ray branch, which reads its scattering factors from AF0; neutrons read
  // one value per atom from AFP.
  if (rad == Radiation::Neutron)
    Sum_Neutron_Structure_Factors(refl, atoms, group.Centric_Code);
  else
    Sum_Xray_Structure_Factors(refl, atoms, group.Centric_Code);
}

// One atom's scattering in the single-reflection routines.
struct Atom_Scatter {
  float f = 0.0f;      // scattering factor (times m)
  float fpp = 0.0f;    // f'' (times m)
  float w = 0.0f;      // occ exp(-B s^2)
  float wunit = 0.0f;  // exp(-B s^2)
};

// sf2, fc and the derivative contributions of one reflection.  ops(k, k1,
// k2, k3, ht) gives the index triple h R_k and h t_k of operator k;
// scatter(j) the atom's Atom_Scatter.  Sums are formed in double.
template <class Ops, class Scatter>
void reflection_core(bool powder, float s2, const Atom_List_Type& atoms, const Space_Group_Type& group, Ops ops,
                     Scatter scatter, float& sf2, Array1<float>* deriv, std::complex<float>* fc) {
  bool centred = group.Centric_Code == 2;
  int nops = group.Num_Ops;
  // Forms A = sum of tf cos and B = sum of tf sin over the operators. When P and Q are given they
  // receive the sums for the derivatives: elements 0 to 2 are weighted by the indices, for the
  // coordinates, and 3 to 8 by index products in the order 11, 22, 33, 12, 13, 23, for the u
  // terms. P serves the changes of A and Q those of B.
  auto geometric = [&](const Atom_Type& a, double& A, double& B, double* P, double* Q) {
    bool an = is_aniso(a);
    A = B = 0.0;
    if (P)
      for (int i = 0; i < 9; ++i) P[i] = Q[i] = 0.0;
    for (int k = 1; k <= nops; ++k) {
      float k1, k2, k3, ht;
      ops(k, k1, k2, k3, ht);
      double ph = two_pi * (static_cast<double>(k1) * a.x(1) + static_cast<double>(k2) * a.x(2) +
                            static_cast<double>(k3) * a.x(3) + ht);
      double s = std::sin(ph), c = std::cos(ph);
      double tf = an ? aniso_factor(a.u, k1, k2, k3) : 1.0;
      A += tf * c;
      B += tf * s;
      if (P) {
        const double kk[3] = {k1, k2, k3};
        const double q[6] = {kk[0] * kk[0], kk[1] * kk[1], kk[2] * kk[2], kk[0] * kk[1], kk[0] * kk[2], kk[1] * kk[2]};
        for (int i = 0; i < 3; ++i) {
          // Differentiating swaps sine and cosine for the coordinates, so here P takes the sine.
          // The u terms below differentiate the exponential instead, and there P keeps the cosine.
          P[i] += kk[i] * tf * s;
          Q[i] += kk[i] * tf * c;
        }
        for (int n = 0; n < 6; ++n) {
          P[3 + n] += q[n] * tf * c;
          Q[3 + n] += q[n] * tf * s;
        }
      }
    }
    if (centred) {
      // B is zero at every position in a centred group, so its derivatives in Q must vanish as
      // well.
      B = 0.0;
      if (P)
        for (int i = 0; i < 9; ++i) Q[i] = 0.0;
    }
  };
  // Totals.
  double K = 0, L = 0, M = 0, N = 0;
  // The totals over all atoms have to be complete before any derivative is formed, since each
  // derivative multiplies them. This is why the atoms are visited again further down.
  for (int j = 1; j <= atoms.natoms; ++j) {
    double A, B;
    geometric(atoms.atom(j), A, B, nullptr, nullptr);
    Atom_Scatter sc = scatter(j);
    double a = static_cast<double>(sc.f) * sc.w, b = static_cast<double>(sc.fpp) * sc.w;
    // K and M collect the f parts of the cosine and sine sums, L and N the f'' parts. Since F =
    // sum (f + i f'')(A + i B), the real part is K - N and the imaginary part M + L.
    K += a * A;
    L += b * A;
    M += a * B;
    N += b * B;
  }
  double re = K - N, im = M + L;
  // The powder value is the mean of |F|^2 for h and -h, where B changes sign and the cross terms
  // drop out. For K = 3, L = 1, M = 2, N = 1 the pair gives 2^2 + 3^2 = 13 and 4^2 + 1^2 = 17;
  // their mean 15 equals 9 + 1 + 4 + 1.
  sf2 = static_cast<float>(powder ? K * K + L * L + M * M + N * N : re * re + im * im);
  if (fc) *fc = std::complex<float>(static_cast<float>(re), static_cast<float>(im));
  if (!deriv) return;

  // Every code must address the derivative vector.
  for (int j = 1; j <= atoms.natoms; ++j) {
    const Atom_Type& a = atoms.atom(j);
    // All codes are checked before the first addition, so deriv is either updated for every atom
    // or left untouched. sf2 and fc are already set at this point and remain valid on this error.
    // With a vector of 10 elements, code 11 is refused; code 0 passes and means no derivative.
    int worst = std::max({a.x_code(1), a.x_code(2), a.x_code(3), a.occ_code, a.biso_code, a.u_code(1), a.u_code(2),
                          a.u_code(3), a.u_code(4), a.u_code(5), a.u_code(6)});
    int least = std::min({a.x_code(1), a.x_code(2), a.x_code(3), a.occ_code, a.biso_code, a.u_code(1), a.u_code(2),
                          a.u_code(3), a.u_code(4), a.u_code(5), a.u_code(6)});
    if (worst > deriv->size() || least < 0) {
      set_strfac_error("Refinement code of atom " + std::string(trimmed(a.label)) +
                       " outside the derivative vector; no derivatives added");
      return;
    }
  }
  // The off-diagonal u terms occur twice in the symmetric quadratic form of the exponent, hence
  // the factor 2 in their derivatives.
  const double g[6] = {1, 1, 1, 2, 2, 2};
  for (int j = 1; j <= atoms.natoms; ++j) {
    const Atom_Type& at = atoms.atom(j);
    double A, B, P[9], Q[9];
    geometric(at, A, B, P, Q);
    Atom_Scatter sc = scatter(j);
    double a = static_cast<double>(sc.f) * sc.w, b = static_cast<double>(sc.fpp) * sc.w;
    // d(sf2) from the changes dA, dB of the atom's sums and da, db of its weights.
    auto dsf2 = [&](double dA, double dB, double da, double db) {
      if (powder) {
        // Product rule for K = sum a A and its three companions; the changes belong to this one
        // atom, while K, L, M and N are the totals over all atoms.
        double dK = da * A + a * dA, dL = db * A + b * dA, dM = da * B + a * dB, dN = db * B + b * dB;
        return 2.0 * (K * dK + L * dL + M * dM + N * dN);
      }
      double dre = a * dA - b * dB + da * A - db * B;
      double dim = a * dB + b * dA + da * B + db * A;
      return 2.0 * (re * dre + im * dim);
    };
    // Contributions are added to what deriv already holds, so clearing it is up to the caller.
    // Parameters that share a code accumulate in one element, each scaled by its own multiplier.
    auto add = [&](int code, float mult, double d) {
      if (code > 0) (*deriv)(code) += static_cast<float>(static_cast<double>(mult) * d);
    };
    for (int c = 0; c < 3; ++c)
      add(at.x_code(c + 1), at.x_mult(c + 1), dsf2(-two_pi * P[c], two_pi * Q[c], 0.0, 0.0));
    for (int n = 0; n < 6; ++n)
      add(at.u_code(n + 1), at.u_mult(n + 1), dsf2(-g[n] * P[3 + n], -g[n] * Q[3 + n], 0.0, 0.0));
    // d/dB of exp(-B s2) is -s2 times itself, so the weights a and b change by -s2 a and -s2 b
    // while A and B stay fixed.
    add(at.biso_code, at.biso_mult, dsf2(0.0, 0.0, -s2 * a, -s2 * b));
    add(at.occ_code, at.occ_mult,
        dsf2(0.0, 0.0, static_cast<double>(sc.f) * sc.wunit, static_cast<double>(sc.fpp) * sc.wunit));
  }
}

}  // namespace

// Recomputes Aj and Bj for every atom from the current positions. HR and HTR must already be
// filled for these reflections. The tables may hold more reflections than n_ref, but the number of
// atoms and operators must match exactly; on a mismatch Aj and Bj are left as they were.
void Set_Aj_Bj_Tables(int n_ref, const Atom_List_Type& atoms, const Space_Group_Type& group) {
  auto& t = StrFac_Tables;
  int na = count_of(atoms.natoms), no = count_of(group.Num_Ops);
  if (t.Aj.extent(1) != na || t.Bj.extent(1) != na || t.Aj.extent(2) < n_ref || t.Bj.extent(2) < n_ref ||
      t.HR.extent(1) != no || t.HR.extent(2) < n_ref || t.xs.size() != na) {
    set_strfac_error("The structure-factor tables are not set up for these lists");
    return;
  }
  t.Aj.fill(0.0f);
  t.Bj.fill(0.0f);
  if (na == 0) return;
  bool centred = group.Centric_Code == 2;
  bool any_aniso = false;
  for (int j = 1; j <= na; ++j) {
    // The coordinates are copied to separate arrays so that the loops over atoms below run over
    // contiguous floats and can vectorise.
    t.xs(j) = atoms.atom(j).x(1);
    t.ys(j) = atoms.atom(j).x(2);
    t.zs(j) = atoms.atom(j).x(3);
    any_aniso = any_aniso || is_aniso(atoms.atom(j));
  }
  const float* xs = t.xs.data();
  const float* ys = t.ys.data();
  const float* zs = t.zs.data();
  for (int r = 1; r <= n_ref; ++r) {
    // Atoms are the fastest index of Aj and Bj, so one reflection is a contiguous run of na
    // elements; this is why the loop over atoms is the innermost one.
    float* aj = &t.Aj(1, r);
    float* bj = &t.Bj(1, r);
    for (int k = 1; k <= no; ++k) {
      const Vec3i& hr = t.HR(k, r);
      const float k1 = static_cast<float>(hr(1)), k2 = static_cast<float>(hr(2)), k3 = static_cast<float>(hr(3));
      const float ht = t.HTR(k, r);
      // Without the sine sum Bj keeps the zero set by fill, which agrees with what atom_sums
      // stores for a centred group.
      if (centred) {
#pragma omp simd
        for (int j = 0; j < na; ++j) {
          float s, c;
          sincos_cycles(k1 * xs[j] + k2 * ys[j] + k3 * zs[j] + ht, s, c);
          aj[j] += c;
        }
      } else {
#pragma omp simd
        for (int j = 0; j < na; ++j) {
          float s, c;
          sincos_cycles(k1 * xs[j] + k2 * ys[j] + k3 * zs[j] + ht, s, c);
          aj[j] += c;
          bj[j] += s;
        }
      }
    }
    // The pass above treated every atom as isotropic. atom_sums assigns rather than adds, so it
    // replaces the provisional values of the anisotropic atoms.
    if (any_aniso)
      for (int j = 1; j <= na; ++j)
        if (is_aniso(atoms.atom(j))) atom_sums(atoms.atom(j), r, no, centred, aj[j - 1], bj[j - 1]);
  }
}

// Combines AF0, AFPP, OTF, Aj, Bj and LF into the results of each reflection. It does not check
// the sizes, so the tables must be current and fit both lists before the call.
void Sum_Xray_Structure_Factors(Reflection_List_Type& reflections, const Atom_List_Type& atoms, int centred) {
  const auto& t = StrFac_Tables;
  int na = atoms.natoms;
  const float* fpp = t.AFPP.data();
  for (int r = 1; r <= reflections.nref; ++r) {
    const float* f = &t.AF0(1, r);
    const float* w = &t.OTF(1, r);
    const float* aj = &t.Aj(1, r);
    const float* bj = &t.Bj(1, r);
    float a = 0.0f, b = 0.0f;
    // With the sine sums zero the terms in bj drop out, but f'' still gives an imaginary part. The
    // phase of a centred structure is therefore not limited to 0 and 180 here.
    if (centred == 2) {
#pragma omp simd reduction(+ : a, b)
      for (int j = 0; j < na; ++j) {
        a += f[j] * w[j] * aj[j];
        b += fpp[j] * w[j] * aj[j];
      }
    } else {
#pragma omp simd reduction(+ : a, b)
      for (int j = 0; j < na; ++j) {
        a += w[j] * (f[j] * aj[j] - fpp[j] * bj[j]);
        b += w[j] * (f[j] * bj[j] + fpp[j] * aj[j]);
      }
    }
    store_result(reflections.Ref(r), a * t.LF(r), b * t.LF(r));
  }
}

// As the X-ray sum, but with one real value per atom from AFP that does not vary with the
// reflection, and without an f'' term.
void Sum_Neutron_Structure_Factors(Reflection_List_Type& reflections, const Atom_List_Type& atoms, int centred) {
  const auto& t = StrFac_Tables;
  int na = atoms.natoms;
  const float* bl = t.AFP.data();
  for (int r = 1; r <= reflections.nref; ++r) {
    const float* w = &t.OTF(1, r);
    const float* aj = &t.Aj(1, r);
    const float* bj = &t.Bj(1, r);
    float a = 0.0f, b = 0.0f;
#pragma omp simd reduction(+ : a)
    for (int j = 0; j < na; ++j) a += bl[j] * w[j] * aj[j];
    a *= t.LF(r);
    Reflection_Type& f = reflections.Ref(r);
    // The result is real, so the phase follows from the sign alone: a = -3.5 gives fc 3.5 and
    // phase 180. LF is applied before this test because its sign counts too.
    if (centred == 2) {
      f.fc = std::fabs(a);
      f.phase = a < 0.0f ? 180.0f : 0.0f;
      f.f_real = a;
      f.f_imag = 0.0f;
    } else {
#pragma omp simd reduction(+ : b)
      for (int j = 0; j < na; ++j) b += bl[j] * w[j] * bj[j];
      store_result(f, a, b * t.LF(r));
    }
  }
}

void Calc_Structure_Factors(const Atom_List_Type& atoms, const Space_Group_Type& group,
                            Reflection_List_Type& reflections, std::optional<std::string_view> mode,
                            std::optional<float> lambda) {
  // Without a mode: the radiation of the tables, X-rays when there are none
  // (before any set-up, or after one that failed).
  const Radiation made = StrFac_Ready ? StrFac_Tables.radiation : Radiation::Unknown;
  Radiation rad = mode ? Radiation_Of(mode) : (made != Radiation::Unknown ? made : Radiation::Xray);
  // Reached only with a mode given, since the fallback above never yields Unknown; that is what
  // makes the dereference of mode below valid.
  if (rad == Radiation::Unknown) {
    set_strfac_error("Unknown radiation mode: " + std::string(trimmed(adjustl(*mode))));
    return;
  }
  // The set-up is repeated when the radiation or a table size differs. Otherwise the scattering
  // factors and rotated indices are reused.
  if (!StrFac_Ready || StrFac_Tables.radiation != rad || !tables_fit(reflections, atoms, group)) {
    Init_Structure_Factors(reflections, atoms, group, mode_word(rad), lambda);
    if (StrFac_Error_Flag) return;
  }
  // Occupancies, B values and positions are read again on every call, so changes to them take
  // effect without a new set-up. Both steps must precede final_sums, which reads OTF, Aj and Bj.
  set_otf(reflections, atoms, 1, atoms.natoms);
  Set_Aj_Bj_Tables(reflections.nref, atoms, group);
  final_sums(reflections, atoms, group, rad);
}

// Recomputes the table rows of the first n atoms in list and then sums over all atoms again. The
// rows of the other atoms are taken as they stand, so they must still be valid from an earlier
// calculation. An n of zero just repeats the sums.
void Update_Structure_Factors(Reflection_List_Type& reflections, const Atom_List_Type& atoms,
                              const Space_Group_Type& group, const Array1<int>& list, int n,
                              std::optional<std::string_view> what, std::optional<std::string_view> mode) {
  // A set-up that failed left tables of no radiation.
  if (!StrFac_Ready || StrFac_Tables.radiation == Radiation::Unknown || !tables_fit(reflections, atoms, group)) {
    set_strfac_error("The structure-factor tables are not set up for these lists");
    return;
  }
  Radiation rad = mode ? Radiation_Of(mode) : StrFac_Tables.radiation;
  if (rad == Radiation::Unknown) {
    set_strfac_error("Unknown radiation mode: " + std::string(trimmed(adjustl(*mode))));
    return;
  }
  if (rad != StrFac_Tables.radiation) {
    set_strfac_error("The structure-factor tables were set up for another radiation");
    return;
  }
  if (n < 0 || n > list.size()) {
    set_strfac_error("The number of changed atoms exceeds their list");
    return;
  }
  // The whole list is checked before any table is changed, so a bad entry leaves no partial
  // update. A repeated atom costs time but does no harm, as its rows are assigned, not
  // accumulated.
  for (int i = 1; i <= n; ++i)
    if (list(i) < 1 || list(i) > atoms.natoms) {
      set_strfac_error("Changed atom " + std::to_string(list(i)) + " is not an atom of the list");
      return;
    }
  // Two letters decide, in either case, so "coord" acts as "CO", which is also the default. "CO"
  // renews Aj and Bj, "TH" renews OTF, and any other word goes straight to the final sums. An
  // occupancy change needs "TH"; a changed anisotropic u needs "CO", because its factor is part of
  // Aj and Bj.
  std::string w = what ? u_case(slice(adjustl(*what), 1, 2)) : std::string("CO");
  auto& t = StrFac_Tables;
  bool centred = group.Centric_Code == 2;
  int no = count_of(group.Num_Ops);
  if (w == "CO") {
    for (int i = 1; i <= n; ++i) {
      const int j = list(i);
      // The flat pass is valid only when the stored column length equals the operator count, with
      // no unused rows between reflections; otherwise the atom is summed reflection by reflection.
      if (!is_aniso(atoms.atom(j)) && t.HR.rows() == no && t.HTR.rows() == no) {
        atom_sums_all(atoms.atom(j), j, reflections.nref, no, centred);
        continue;
      }
      for (int r = 1; r <= reflections.nref; ++r) atom_sums(atoms.atom(j), r, no, centred, t.Aj(j, r), t.Bj(j, r));
    }
  } else if (w == "TH") {
    for (int i = 1; i <= n; ++i) set_otf(reflections, atoms, list(i), list(i));
  }
  final_sums(reflections, atoms, group, rad);
}

// Computes one reflection from its indices and the species form factors, without the reflection
// tables. The results are zeroed first, so an error return leaves sf2 and fc at zero; deriv is
// then not touched.
void Calc_Single_Structure_Factor(std::string_view mode, std::string_view radiation, const Vec3i& h, float s2,
                                  const Atom_List_Type& atoms, const Space_Group_Type& group, float& sf2,
                                  Array1<float>* deriv, std::complex<float>* fc) {
  sf2 = 0.0f;
  if (fc) *fc = {0.0f, 0.0f};
  Radiation rad = radiation_letter(radiation);
  const auto& sp = StrFac_Species;
  if (rad == Radiation::Unknown) {
    set_strfac_error("Unknown radiation mode: " + std::string(trimmed(adjustl(radiation))));
    return;
  }
  int na = count_of(atoms.natoms);
  // The species index is required for X-rays and electrons only; scatter returns for neutrons
  // before it reads that index.
  if (sp.radiation != rad || sp.AFP.size() != na || sp.AFPP.size() != na ||
      (rad != Radiation::Neutron && sp.Species_Index.size() != na)) {
    set_strfac_error("The species form factors are not set up for this atom list and radiation");
    return;
  }
  // h is integral here, so the centring fraction is taken as a whole number and rounding removes
  // the float residue. Being part of f and fpp, m enters sf2 squared.
  float m = symmetry_factor(group) * static_cast<float>(std::round(lattice_fraction(group, h(1), h(2), h(3)).real()));
  bool powder = !mode.empty() && (mode[0] == 'P' || mode[0] == 'p');
  if (rad == Radiation::Electron && s2 <= 0.0f) {
    // The limit exists for neutral atoms only: Z = f0(0).
    for (int j = 1; j <= na; ++j) {
      int n = sp.Species_Index(j);
      float f0 = sp.Species_C(n) + sp.Species_A(1, n) + sp.Species_A(2, n) + sp.Species_A(3, n) + sp.Species_A(4, n);
      // An ion differs from its neutral atom by at least one electron, whereas a fitted f0(0)
      // misses Z only slightly, so half an electron separates the two. Z = 11 with f0(0) = 10
      // differs by 1 and is refused.
      if (std::fabs(sp.Species_Z(n) - f0) > 0.5f) {
        set_strfac_error("The electron scattering factor of the ion " + std::string(trimmed(atoms.atom(j).scatt_symbol)) +
                         " is infinite at s = 0");
        return;
      }
    }
  }
  auto ops = [&](int k, float& k1, float& k2, float& k3, float& ht) {
    const Sym_Oper_Type& op = group.SymOp(k);
    Vec3i hr = hr_i(h, op.Rotation);
    k1 = static_cast<float>(hr(1));
    k2 = static_cast<float>(hr(2));
    k3 = static_cast<float>(hr(3));
    ht = static_cast<float>(h(1)) * op.Translation(1) + static_cast<float>(h(2)) * op.Translation(2) +
         static_cast<float>(h(3)) * op.Translation(3);
  };
  auto scatter = [&](int j) {
    const Atom_Type& a = atoms.atom(j);
    Atom_Scatter sc;
    sc.wunit = std::exp(-a.biso * s2);
    sc.w = a.occ * sc.wunit;
    if (rad == Radiation::Neutron) {
      sc.f = m * sp.AFP(j);
      return sc;
    }
    int n = sp.Species_Index(j);
    float f0 = sp.Species_C(n);
    for (int i = 1; i <= 4; ++i) f0 += sp.Species_A(i, n) * std::exp(-sp.Species_B(i, n) * s2);
    if (rad == Radiation::Xray) {
      sc.f = m * (f0 + sp.AFP(j));
      sc.fpp = m * sp.AFPP(j);
    } else if (s2 > 0.0f) {
      // Mott-Bethe relation. The division is the reason for the separate branch at s2 = 0.
      sc.f = m * Mott_Bethe * (sp.Species_Z(n) - f0) / s2;
    } else {
      // Limit of (Z - f0) / s2 at s2 = 0: for small s2 each term a exp(-b s2) is about a - a b s2,
      // and with Z = f0(0) the quotient tends to the sum of a b.
      float ab = 0.0f;
      for (int i = 1; i <= 4; ++i) ab += sp.Species_A(i, n) * sp.Species_B(i, n);
      sc.f = m * Mott_Bethe * ab;
    }
    return sc;
  };
  reflection_core(powder, s2, atoms, group, ops, scatter, sf2, deriv, fc);
}

// Same calculation as the single-reflection routine, but for reflection nn of the tables, with
// LF(nn) as its multiplier. s2 must be that of reflection nn, and OTF must be current for the
// atoms: w comes from the table while wunit is computed here.
void Calc_Structure_Factor_Derivatives(std::string_view mode, std::string_view radiation, int nn, float s2,
                                       const Atom_List_Type& atoms, const Space_Group_Type& group, float& sf2,
                                       Array1<float>* deriv, std::complex<float>* fc) {
  sf2 = 0.0f;
  if (fc) *fc = {0.0f, 0.0f};
  const auto& t = StrFac_Tables;
  int na = count_of(atoms.natoms), no = count_of(group.Num_Ops);
  if (!StrFac_Ready || nn < 1 || nn > t.HR.extent(2) || nn > t.LF.size() || t.HR.extent(1) != no ||
      t.AF0.extent(1) != na || t.AFP.size() != na) {
    set_strfac_error("The structure-factor tables do not hold this reflection and atom list");
    return;
  }
  // Only the first character counts: "N" neutrons, anything else AF0.
  bool neutrons = !radiation.empty() && radiation[0] == 'N';
  // X-ray and electron tables both pass when the word does not begin with "N", as both keep their
  // factors in AF0.
  if (neutrons != (t.radiation == Radiation::Neutron)) {
    set_strfac_error("The structure-factor tables were set up for another radiation");
    return;
  }
  bool powder = !mode.empty() && (mode[0] == 'P' || mode[0] == 'p');
  auto ops = [&](int k, float& k1, float& k2, float& k3, float& ht) {
    const Vec3i& hr = t.HR(k, nn);
    k1 = static_cast<float>(hr(1));
    k2 = static_cast<float>(hr(2));
    k3 = static_cast<float>(hr(3));
    ht = t.HTR(k, nn);
  };
  auto scatter = [&](int j) {
    Atom_Scatter sc;
    sc.f = (neutrons ? t.AFP(j) : t.AF0(j, nn)) * t.LF(nn);
    sc.fpp = t.AFPP(j) * t.LF(nn);
    sc.w = t.OTF(j, nn);
    sc.wunit = std::exp(-atoms.atom(j).biso * s2);
    return sc;
  };
  reflection_core(powder, s2, atoms, group, ops, scatter, sf2, deriv, fc);
}

// Gives the neutron, X-ray and electron sums in one pass, since all three share the geometric sum
// and the temperature factor. h may be non-integral.
void Calc_Species_Structure_Factors(const Vec3f& h, float s2, const Atom_List_Type& atoms,
                                    const Space_Group_Type& group, const Species_Scatter_Type& species,
                                    std::complex<float>& fn, std::complex<float>& fx, std::complex<float>& fe) {
  fn = fx = fe = {0.0f, 0.0f};
  for (int j = 1; j <= atoms.natoms; ++j) {
    // Every atom's species entry is checked before summing, so on an error all three results are
    // still zero.
    int e = atoms.atom(j).table_index(1);
    if (e < 1 || e > species.Count) {
      set_strfac_error("Atom " + std::string(trimmed(atoms.atom(j).label)) +
                       " has no entry in the species scattering record");
      return;
    }
  }
  bool centred = group.Centric_Code == 2;
  std::complex<double> sn, sx, se;
  for (int j = 1; j <= atoms.natoms; ++j) {
    const Atom_Type& a = atoms.atom(j);
    bool an = is_aniso(a);
    double C = 0.0, S = 0.0;
    for (int k = 1; k <= group.Num_Ops; ++k) {
      const Sym_Oper_Type& op = group.SymOp(k);
      float kk[3];
      // Row vector h times R, formed in float because h need not be integral: component c is the
      // sum of h(i) R(i, c) over i.
      for (int c = 1; c <= 3; ++c)
        kk[c - 1] = h(1) * static_cast<float>(op.Rotation(1, c)) + h(2) * static_cast<float>(op.Rotation(2, c)) +
                    h(3) * static_cast<float>(op.Rotation(3, c));
      double ht = static_cast<double>(h(1)) * op.Translation(1) + static_cast<double>(h(2)) * op.Translation(2) +
                  static_cast<double>(h(3)) * op.Translation(3);
      double ph = two_pi * (static_cast<double>(kk[0]) * a.x(1) + static_cast<double>(kk[1]) * a.x(2) +
                            static_cast<double>(kk[2]) * a.x(3) + ht);
      double tf = an ? aniso_factor(a.u, kk[0], kk[1], kk[2]) : 1.0;
      C += tf * std::cos(ph);
      S += tf * std::sin(ph);
    }
    if (centred) S = 0.0;
    int e = a.table_index(1);
    double w = a.occ * std::exp(-static_cast<double>(a.biso) * s2);
    const Xray_Form_Type& x = species.Xcoef(e);
    double f0 = xray_f0(x, s2);
    std::complex<double> geo(C, S);
    sn += w * std::complex<double>(species.Br(e), species.Bi(e)) * geo;
    sx += w * std::complex<double>(f0 + species.Dfp(e), species.Dfpp(e)) * geo;
    // The electron sum is built from Z - f0 alone, without the Mott-Bethe constant and the
    // division by s2 used in the single-reflection routine, so it stays finite at s2 = 0.
    se += w * (static_cast<double>(x.Z) - f0) * geo;
  }
  // m with the centring sum itself, so that a point that is no lattice point
  // of the centred cell (h non-integral or forbidden) gets its true factor.
  std::complex<double> m = static_cast<double>(symmetry_factor(group)) * lattice_fraction(group, h(1), h(2), h(3));
  fn = std::complex<float>(m * sn);
  fx = std::complex<float>(m * sx);
  fe = std::complex<float>(m * se);
}

}  // namespace korv
