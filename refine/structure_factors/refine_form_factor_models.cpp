/*
 * Computes the form factors of atoms whose density is described by one orbital, an sp hybrid, a
 * multipole expansion or a tabulated Gaussian sum, together with their derivatives by the atom's
 * parameters. Form_Factor_By_Model picks a routine from the first four letters of the atom type;
 * that routine joins angular coefficients from Gaunt integrals with radial Bessel integrals, and
 * the result is then scaled by Mag_Scatt_Length. Atom_Spin_Density_Terms runs the value-only path
 * over atoms and symmetry operators and divides that scale out again. The code shares the global
 * Job and Species data, and tables and per-atom caches that are filled on first use without a
 * lock. Some routines also write reduced phases and raised exponents back into Job.Atoms, so
 * evaluating a form factor can change the model.
 */
#include "refine_form_factor_models.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <complex>
#include <vector>

#include "korv_reflections_utilities.h"
#include "korv_spherical_harmonics.h"
#include "refine_job_model.h"
#include "refine_magnetic_kernel.h"
#include "refine_messages.h"
#include "refine_scatterers.h"

namespace refine {

namespace {

constexpr double Four_Pi = 12.566370614359172;
constexpr double Deg = 0.017453292519943295;
constexpr float Y00 = 0.2820948f;  // y(0,0) = 1/sqrt(4 pi)

// n! for n >= 0: exact products up to 20!, the gamma function beyond.
double factorial(int n) {
  // The sums below divide by factorials, so a 0 here would turn a term infinite; their loop bounds
  // keep each argument at 0 or above.
  if (n < 0) return 0.0;
  if (n > 20) return std::exp(std::lgamma(n + 1.0));
  double f = 1.0;
  for (int i = 2; i <= n; ++i) f *= i;
  return f;
}

// The formulas below treat this as I(n, l, z, k), the integral of r^(n+2) exp(-z r) j_l(k r) over
// r from 0 to infinity. Two consequences are used throughout: at k = 0 and l = 0 it equals
// (n+2)!/z^(n+3), and its derivative in z is -I(n+1, l, z, k). The arguments pass through single
// precision.
double bessel_integral(int n, int l, double z, double k) {
  return korv::Slater_Bessel_Integral(n, l, static_cast<float>(z), static_cast<float>(k));
}

void clear(std::span<float> v) { std::fill(v.begin(), v.end(), 0.0f); }

// ---- Messages, once per atom ----

enum Message_Kind { No_Table = 2 };
// One byte per atom, indexed directly by the atom number counted from 1, with one bit per
// Message_Kind. The bits stay set until Reset_Form_Model_Messages clears them.
std::vector<unsigned char> Reported;

// Once per atom and kind: the missing table as a message line naming the
// atom.
void report_once(int iat, Message_Kind kind, const char* text) {
  if (iat < 1) return;
  const size_t i = static_cast<size_t>(iat);
  // Growing with 64 spare entries avoids a resize for each new atom: atom 10 on an empty vector
  // gives size 74, which covers atoms up to 73.
  if (Reported.size() <= i) Reported.resize(i + 64, 0);
  const unsigned char bit = static_cast<unsigned char>(1u << kind);
  if (Reported[i] & bit) return;
  Reported[i] |= bit;
  Show_Message(std::string(text) + " (atom " + std::string(korv::trimmed(Job.Atoms(iat).Label)) + ")");
}

// ---- Real Gaunt coefficients by quadrature ----

constexpr int N_Theta = 16, N_Phi = 32, Max_Harm_L = 6;
// Order l fills the block l*l .. l*l + 2l, sine types below the middle and cosine types above it.
// For l = 2, (2,1,-) is at 5, (2,0) at 6 and (2,1,+) at 7. With m = 0 both values of p give the
// same index.
constexpr int harm_index(int l, int m, int p) { return l * l + (p >= 1 ? l + m : l - m); }  // 0 .. 48

// Quadrature nodes on the unit sphere, 16 in cos(theta) times 32 in phi, so 512 in all. The values
// in y are stored harmonic by harmonic: harmonic h at a node is y[h * 512 + node], which lets
// gaunt_on_grid run through three contiguous rows.
struct Harmonic_Grid {
  bool built = false;
  std::array<double, N_Theta * N_Phi> w{};
  std::vector<double> y;  // (Max_Harm_L+1)^2 harmonics at the nodes
};

// Gauss-Legendre nodes and weights on [-1, 1] by Newton's iteration on
// P_n (Abramowitz and Stegun 25.4.29).
void gauss_legendre(int n, double* x, double* w) {
  for (int i = 0; i < n; ++i) {
    // The cosine is a close first estimate of the i-th root, counted down from +1, so Newton's
    // iteration settles on a different root for each i and the nodes come out in descending order.
    double z = std::cos(3.141592653589793 * (i + 0.75) / (n + 0.5)), dp = 0.0;
    for (int it = 0; it < 100; ++it) {
      double p0 = 1.0, p1 = 0.0;
      for (int j = 1; j <= n; ++j) {
        const double p2 = p1;
        p1 = p0;
        p0 = ((2.0 * j - 1.0) * z * p1 - (j - 1.0) * p2) / j;
      }
      // P_n' follows from P_n and P_(n-1), which the recurrence has just left in p0 and p1. The
      // division needs z away from -1 and 1, which holds because the roots lie strictly inside the
      // interval.
      dp = n * (z * p0 - p1) / (z * z - 1.0);
      const double dz = p0 / dp;
      z -= dz;
      // The step may hover around rounding level without passing this test; the limit of 100
      // iterations then ends the loop.
      if (std::abs(dz) < 1e-15) break;
    }
    x[i] = z;
    w[i] = 2.0 / ((1.0 - z * z) * dp * dp);
  }
}

// Builds the grid on the first call and returns the same object afterwards. The flag is set last,
// once weights and harmonics are complete.
const Harmonic_Grid& harmonic_grid() {
  static Harmonic_Grid g;
  if (g.built) return g;
  double x[N_Theta], wt[N_Theta];
  gauss_legendre(N_Theta, x, wt);
  const int nh = (Max_Harm_L + 1) * (Max_Harm_L + 1);
  g.y.assign(static_cast<size_t>(nh * N_Theta * N_Phi), 0.0);
  for (int t = 0; t < N_Theta; ++t)
    for (int f = 0; f < N_Phi; ++f) {
      const int node = t * N_Phi + f;
      const double phi = 2.0 * 3.141592653589793 * f / N_Phi, st = std::sqrt(std::max(0.0, 1.0 - x[t] * x[t]));
      // Each ring of constant theta shares its Gauss weight equally among the 32 phi nodes. The
      // Gauss weights add up to 2, so all weights together add up to 4 pi, the area of the sphere.
      g.w[static_cast<size_t>(node)] = wt[t] * 2.0 * 3.141592653589793 / N_Phi;
      const korv::Vec3f v{{static_cast<float>(st * std::cos(phi)), static_cast<float>(st * std::sin(phi)),
                           static_cast<float>(x[t])}};
      for (int l = 0; l <= Max_Harm_L; ++l)
        for (int m = 0; m <= l; ++m)
          for (int p : {1, -1}) {
            // A sine harmonic with m = 0 does not exist, and harm_index maps it onto the cosine
            // one, so without this skip the second pass would overwrite a valid row.
            if (m == 0 && p == -1) continue;
            g.y[static_cast<size_t>(harm_index(l, m, p) * N_Theta * N_Phi + node)] = korv::Real_Spher_Harm(l, m, p, v);
          }
    }
  g.built = true;
  return g;
}

// Integrates the product of three harmonics, given by harm_index, over the sphere. The callers
// keep the orders to 3, 3 and 6, so the product has degree 12 at most. Sixteen Gauss nodes are
// exact up to degree 31 and 32 phi nodes resolve the frequencies up to 12, which leaves rounding
// as the error. Raising Max_Harm_L or the orbital order needs this margin checked again.
double gaunt_on_grid(int a, int b, int c) {
  const Harmonic_Grid& g = harmonic_grid();
  const size_t n = N_Theta * N_Phi;
  const double *ya = &g.y[static_cast<size_t>(a) * n], *yb = &g.y[static_cast<size_t>(b) * n],
               *yc = &g.y[static_cast<size_t>(c) * n];
  double s = 0.0;
  for (size_t i = 0; i < n; ++i) s += g.w[i] * ya[i] * yb[i] * yc[i];
  // Integrals that vanish by symmetry come out as rounding noise. Setting them to exactly 0 lets
  // the G == 0.0 test in orbital skip them.
  return std::abs(s) < 1e-7 ? 0.0 : s;  // single-precision harmonics
}

// Orbital harmonics of order l in the order of the atom's amplitudes:
// (l, l, +), (l, l, -), (l, l-1, +), (l, l-1, -), ..., (l, 0, +).
int orbital_m(int l, int i) { return l - i / 2; }
// For l = 2 the indices i = 0 .. 4 give (2,+), (2,-), (1,+), (1,-), (0,+). The last index 2l is
// even, so m = 0 gets the cosine type it needs.
int orbital_p(int i) { return i % 2 ? -1 : 1; }
// Density harmonics of even order L <= 2l: M = -L .. L, sine type for M < 0.
constexpr int density_offset(int L) { return L * (L - 1) / 2; }  // L = 0, 2, 4, 6 -> 0, 1, 6, 15
// Sized for l = 3: 2*3 + 1 = 7 orbitals, and 1 + 5 + 9 + 13 = 28 density terms for L = 0, 2, 4, 6.
// An f-type higher order would overrun the arrays declared with these bounds.
constexpr int Max_Orbitals = 7, Max_Density = 28;

// G[i][j][q] couples orbital harmonics i and j to density harmonic q. It is symmetric in i and j,
// which the derivative sums rely on for their factor 2. Entries past the range of a smaller l stay
// 0.
struct Orbital_Gaunt {
  bool built = false;
  double G[Max_Orbitals][Max_Orbitals][Max_Density] = {};
};

// One table per orbital order, filled at its first use. The index l is not checked and has to be 0
// .. 3; the calls here pass 1, 2 or 3. Odd L are left out because the product of two harmonics of
// equal order has even parity, so those integrals vanish.
const Orbital_Gaunt& orbital_gaunt(int l) {
  static Orbital_Gaunt t[4];
  Orbital_Gaunt& o = t[l];
  if (o.built) return o;
  const int n = 2 * l + 1;
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j)
      for (int L = 0; L <= 2 * l; L += 2)
        for (int M = -L; M <= L; ++M)
          o.G[i][j][density_offset(L) + L + M] =
              gaunt_on_grid(harm_index(l, orbital_m(l, i), orbital_p(i)), harm_index(l, orbital_m(l, j), orbital_p(j)),
                            harm_index(L, std::abs(M), M < 0 ? -1 : 1));
  o.built = true;
  return o;
}

// The real harmonics y(l, m, p) of every order l <= Lmax at one direction,
// at harm_index(l, m, p): the values of Real_Spher_Harm, with the
// direction's angles and the trigonometric factors formed once.
void all_harmonics(int Lmax, const korv::Vec3f& v, double* y) {
  const int n = (Lmax + 1) * (Lmax + 1);
  for (int q = 0; q < n; ++q) y[q] = 0.0;
  // The order 0 harmonic does not depend on direction, so it is set before the early return below.
  // A zero vector therefore still gives the spherical part, with the higher orders at 0.
  y[0] = Y00;
  korv::Vec3f u = v;
  const float s = v(1) * v(1) + v(2) * v(2) + v(3) * v(3);
  // Vectors within 2e-5 of unit squared length are taken as they are; others are normalised, which
  // keeps the squared length away from 0 before the division.
  if (std::abs(s - 1.0f) > 2.0e-5f) {
    if (s <= 1.0e-5f) return;
    const float r = std::sqrt(s);
    for (int i = 1; i <= 3; ++i) u(i) = v(i) / r;
  }
  // Rounding can push the cosine slightly past 1 in size, outside the range of the Legendre
  // functions.
  const float ct = std::clamp(u(3), -1.0f, 1.0f);
  float phi = 0.0f;
  // At the poles the azimuth is undefined, and it is fixed at 0. The harmonics with m > 0 carry a
  // power of sin(theta) and nearly vanish there, so the choice hardly matters.
  if (!(std::abs(1.0f - ct) < 1.0e-5f || std::abs(ct + 1.0f) < 1.0e-5f)) phi = std::atan2(u(2), u(1));
  // These buffers limit Lmax to Max_Harm_L.
  float c[Max_Harm_L + 1], sn[Max_Harm_L + 1];
  for (int m = 0; m <= Lmax; ++m) {
    c[m] = std::cos(static_cast<float>(m) * phi);
    sn[m] = std::sin(static_cast<float>(m) * phi);
  }
  // Normalisation factors, computed once for all orders up to Max_Harm_L whatever Lmax the first
  // call asks for, so that a later call with a larger Lmax finds its entries filled.
  static float norm[Max_Harm_L + 1][Max_Harm_L + 1];
  static bool built = false;
  if (!built) {
    for (int l = 0; l <= Max_Harm_L; ++l)
      for (int m = 0; m <= l; ++m) {
        double f = 2.0 * l + 1.0;
        // Divides out (l+m)!/(l-m)! factor by factor. For l = 1, m = 1 this gives 3/(1*2) = 1.5,
        // then sqrt(0.75)/1.7724539 = 0.4886, the same as sqrt(3)/3.5449078 for m = 0. The
        // constants are sqrt(pi) and 2 sqrt(pi).
        for (int i = l - m + 1; i <= l + m; ++i) f /= static_cast<double>(i);
        norm[l][m] = m != 0 ? static_cast<float>(std::sqrt(f / 2.0) / 1.7724539) : std::sqrt(2.0f * l + 1.0f) / 3.5449078f;
      }
    built = true;
  }
  for (int L = 1; L <= Lmax; ++L)
    for (int m = 0; m <= L; ++m) {
      const float pl = korv::Assoc_Legendre(L, m, ct) * norm[L][m];
      y[harm_index(L, m, 1)] = c[m] * pl;
      // For m = 0 the sine value is 0 and shares its slot with the cosine value, so writing it
      // would erase the harmonic just stored.
      if (m > 0) y[harm_index(L, m, -1)] = sn[m] * pl;
    }
}

// The harmonics of even orders L <= Lmax in the density order of the
// Gaunt table (M = -L .. L, sine type for M < 0).
void density_harmonics(int Lmax, const korv::Vec3f& v, double* y) {
  // Sized for the full set of orders, odd ones included; the copy then packs the even orders. For
  // L = 2, M = -1 the value moves from index 5 to density index 1 + 2 - 1 = 2.
  double all[(Max_Harm_L + 1) * (Max_Harm_L + 1)];
  all_harmonics(Lmax, v, all);
  for (int L = 0; L <= Lmax; L += 2)
    for (int M = -L; M <= L; ++M) y[density_offset(L) + L + M] = all[harm_index(L, std::abs(M), M < 0 ? -1 : 1)];
}

// Density coefficients of one orbital atom with their derivatives, kept
// per atom and rebuilt when its amplitudes or phases change.
struct Density_Cache {
  // No orbital has order -1, so a fresh entry never matches and is built at its first use.
  int l = -1;
  // The n raw amplitudes followed by the n phases in radians, as floats. Both the stored and the
  // tested values pass through the same cast, so an exact comparison works.
  float key[2 * Max_Orbitals] = {};
  // P are the density coefficients. dPu are derivatives by the normalised amplitudes, not the raw
  // ones, and dPph are derivatives per degree of phase.
  double P[Max_Density] = {}, dPu[Max_Orbitals][Max_Density] = {}, dPph[Max_Orbitals][Max_Density] = {};
};
// Indexed directly by the atom number, so entry 0 stays unused.
std::vector<Density_Cache> Density_Caches;

// ---- Atom access ----

const Form_Model_Record& model_record(const Refine_Atom_Type& a) {
  // Stands in for atoms whose Spc does not point into Form_Models, so callers get a valid
  // reference either way. Spc counts from 1.
  static const Form_Model_Record none;
  if (a.Spc >= 1 && a.Spc <= static_cast<int>(Job.Form_Models.size())) return Job.Form_Models[static_cast<size_t>(a.Spc - 1)];
  return none;
}

// The model routines write to fixed slots, up to 50 for multipoles. An array of fewer than 64
// entries is therefore treated like a null pointer, and its derivatives are not computed.
korv::Array1<float>* usable(korv::Array1<float>* d) { return d && d->size() >= 64 ? d : nullptr; }

// Remainder of an angle on division by 360, with the sign of the angle.
float reduce_phase(float v) { return std::fmod(v, 360.0f); }

// Magnetic species row of an atom in a pattern, 0 when there is none.
int magnetic_row(int ipat, int iat) {
  const auto& s = Species.Atom_Magnetic_Species;
  if (ipat < 1 || iat < 1 || ipat > s.extent(2) || iat > s.extent(1)) return 0;
  // The sign of the stored species number is dropped, since the row is needed for its size only. A
  // number beyond the coefficient table counts as no row.
  const int r = std::abs(s(iat, ipat));
  return r <= Species.Species_Coeff.extent(2) ? r : 0;
}

void zero_result(float& re, float& im, korv::Array1<float>* dre, korv::Array1<float>* dim) {
  re = im = 0.0f;
  if (dre) dre->fill(0.0f);
  if (dim) dim->fill(0.0f);
}

// One orbital of order l (Brown, International Tables C 4.4.5): density
// |sum_i c_i y_i|^2 with c_i = u_i exp(i phi_i), u the normalised amplitudes;
//   1. P(LM) = sum_ij u_i u_j cos(phi_i - phi_j) G(i, j; LM)
//   2. X = sum_L (-1)^(L/2) <j_L> sum_M P(LM) y_LM(Q^)
//   3. F = 4 pi Occ X
void orbital(int l, int ipat, int iat, float stl2, const korv::Vec3f& dir, float& re, float& im,
             korv::Array1<float>* dre, korv::Array1<float>* dim) {
  // The reference is not const because phases and the radial charge are corrected in the atom
  // itself.
  Refine_Atom_Type& a = Job.Atoms(iat);
  // Slot layout: 19 is the occupation, 20 the first amplitude, then pairs of amplitude and phase,
  // and last the radial charge. For l = 1 the amplitudes are 20, 21, 23, the phases 22, 24 and the
  // charge 25. The first amplitude has no phase, because a phase common to the whole orbital
  // cancels in the density.
  const int n = 2 * l + 1, zslot = 19 + 2 * n;
  auto amp_slot = [](int i) { return i == 0 ? 20 : 19 + 2 * i; };
  auto phase_slot = [](int i) { return 20 + 2 * i; };
  const double k = Four_Pi * std::sqrt(std::max(0.0f, stl2));
  double A[Max_Orbitals], ph[Max_Orbitals] = {};
  for (int i = 1; i < n; ++i) {
    // The reduced angle is stored back, so the parameter stays inside one turn: 725 becomes 5 and
    // -370 becomes -10. The cosines are unchanged by this.
    a.Values(phase_slot(i)) = reduce_phase(a.Values(phase_slot(i)));
    ph[i] = a.Values(phase_slot(i)) * Deg;
  }
  double norm = 0.0;
  for (int i = 0; i < n; ++i) {
    A[i] = a.Values(amp_slot(i));
    norm += A[i] * A[i];
  }
  norm = std::sqrt(norm);
  // The amplitudes are divided by this norm next, and the derivatives are too. With practically no
  // amplitude the orbital has no shape, so value and derivatives are returned as 0.
  if (norm <= 1.0e-5) {
    Error_Message_To_Screen("Zero norm of an orbital, nothing is calculated");
    zero_result(re, im, dre, dim);
    return;
  }
  double u[Max_Orbitals];
  for (int i = 0; i < n; ++i) u[i] = A[i] / norm;
  // Number of density terms for this l: 6 for p, 15 for d, 28 for f.
  const int nc = density_offset(2 * l) + 4 * l + 1;
  // 1. density coefficients and their derivatives (the Gaunt sums), per atom
  if (Density_Caches.size() <= static_cast<size_t>(iat)) Density_Caches.resize(static_cast<size_t>(iat) + 1);
  // Taken after the resize, which may move the entries and would leave an earlier reference
  // dangling.
  Density_Cache& dc = Density_Caches[static_cast<size_t>(iat)];
  // The coefficients depend on amplitudes and phases but not on the reflection, so consecutive
  // reflections reuse them and repeat just the radial and angular parts. The value and the
  // derivatives are built together, so an entry made by a value-only call also serves a later
  // derivative call.
  bool same = dc.l == l;
  for (int i = 0; i < n && same; ++i) same = dc.key[i] == static_cast<float>(A[i]) && dc.key[n + i] == static_cast<float>(ph[i]);
  if (!same) {
    const Orbital_Gaunt& g = orbital_gaunt(l);
    // The sums below accumulate, so old coefficients have to be wiped before the new key is
    // written.
    dc = Density_Cache{};
    dc.l = l;
    for (int i = 0; i < n; ++i) {
      dc.key[i] = static_cast<float>(A[i]);
      dc.key[n + i] = static_cast<float>(ph[i]);
    }
    for (int i = 0; i < n; ++i)
      for (int j = 0; j < n; ++j) {
        const double c = std::cos(ph[i] - ph[j]), s = std::sin(ph[i] - ph[j]);
        for (int q = 0; q < nc; ++q) {
          const double G = g.G[i][j][q];
          if (G == 0.0) continue;
          dc.P[q] += u[i] * u[j] * c * G;
          // The factor 2 comes from the symmetry of G in i and j: u_i appears once as the left and
          // once as the right factor.
          dc.dPu[i][q] += 2.0 * u[j] * c * G;
          // Differentiating cos(phi_i - phi_j) by phi_j gives +sin(phi_i - phi_j), hence the index
          // j on the left. Deg turns the result into a derivative per degree, the unit of the
          // stored phase.
          dc.dPph[j][q] += Deg * 2.0 * u[i] * u[j] * s * G;
        }
      }
  }
  const double* P = dc.P;
  const auto& dPu = dc.dPu;
  const auto& dPph = dc.dPph;
  // radial integrals by the radial model
  float jl[4] = {}, djl[4] = {};
  // This one number picks the radial model. Negative means a Slater function with power -model, 0
  // to l means the coefficient table, and above l means a hydrogen-like function with n = model.
  // For a d orbital, -3 is Slater with r^3, 2 is the table and 3 is hydrogen-like 3d. The ranges
  // cannot clash because a hydrogen function needs n > l.
  const int model = model_record(a).Exponents(2);
  // a Slater exponent pushed to 0 or below by a cycle is raised to
  // Zeff_Floor (its integrals are not finite there); a hydrogen-like charge
  // stops the run
  if (model < 0 && !(a.Values(zslot) > 0.0f)) a.Values(zslot) = Zeff_Floor;
  const float zeff = a.Values(zslot);
  if (model >= 0 && model <= l) {
    const int row = magnetic_row(ipat, iat);
    // With row 0 the table routine returns zeros, so this atom contributes nothing; the message
    // makes that visible once.
    if (row == 0) report_once(iat, No_Table, "No magnetic form-factor coefficients for the radial integrals");
    Tabulated_Radial_Integrals(ipat, row, stl2, std::span<float>(jl, static_cast<size_t>(l + 1)),
                               std::span<float>(djl, static_cast<size_t>(l + 1)));
  } else if (model < 0) {
    // Passing 2l as the highest order fills l + 1 values, for j_0, j_2 .. j_2l, which is at most 4
    // and fits the buffers.
    Slater_Radial_Integrals(-model, 2 * l, zeff, static_cast<float>(k), jl, djl);
  } else {
    Hydrogen_Radial_Integrals(model, l, 2 * l, zeff, static_cast<float>(k), jl, djl);
  }
  // 2. angular sums
  double Y[Max_Density];
  density_harmonics(2 * l, dir, Y);
  double X = 0.0, dXu[Max_Orbitals] = {}, dXph[Max_Orbitals] = {}, dXz = 0.0;
  for (int L = 0; L <= 2 * l; L += 2) {
    // The factor i^L of the plane-wave expansion is real for even L: + for 0 and 4, - for 2 and 6.
    const double sign = (L / 2) % 2 ? -1.0 : 1.0, j = sign * jl[L / 2], dj = sign * djl[L / 2];
    for (int M = -L; M <= L; ++M) {
      const int q = density_offset(L) + L + M;
      const double y = Y[q];
      X += j * P[q] * y;
      dXz += dj * P[q] * y;
      if (!dre) continue;
      for (int i = 0; i < n; ++i) {
        dXu[i] += j * dPu[i][q] * y;
        dXph[i] += j * dPph[i][q] * y;
      }
    }
  }
  // 3. the form factor
  const double occ = a.Values(19);
  re = static_cast<float>(Four_Pi * occ * X);
  // Even orders alone contribute, so the form factor is real. The array dim is not written on this
  // path; Form_Factor_By_Model clears it before the call.
  im = 0.0f;
  if (!dre) return;
  (*dre)(19) = static_cast<float>(Four_Pi * X);
  // derivatives with respect to the raw amplitudes: J = (I - u u^T) / |A|
  double udx = 0.0;
  // The gradient's component along u is removed because scaling all amplitudes together leaves the
  // form factor unchanged. With a single non-zero amplitude, u = (1, 0, 0), its own derivative
  // becomes dXu[0] - dXu[0] = 0.
  for (int i = 0; i < n; ++i) udx += u[i] * dXu[i];
  for (int i = 0; i < n; ++i) (*dre)(amp_slot(i)) = static_cast<float>(Four_Pi * occ * (dXu[i] - u[i] * udx) / norm);
  for (int i = 1; i < n; ++i) (*dre)(phase_slot(i)) = static_cast<float>(Four_Pi * occ * dXph[i]);
  (*dre)(zslot) = static_cast<float>(Four_Pi * occ * dXz);
}

}  // namespace

// Clears the flags but keeps the size, after which each atom may report again.
void Reset_Form_Model_Messages() { std::fill(Reported.begin(), Reported.end(), 0); }

// ---- Radial integrals ----

void Hydrogen_Radial_Integrals(int n, int l, int lmax, float Zeff, float k, std::span<float> jL, std::span<float> djL) {
  clear(jL);
  clear(djL);
  if (n <= l || l < 0) Stop_Warning_Box(Invalid_N_Text, 1);
  // The test is made on the exponent itself and is written so that a NaN fails it too.
  if (!(Zeff * 2.0f / static_cast<float>(n) / static_cast<float>(Bohr_Radius) > 0.0f)) Stop_Warning_Box(Zeff_Text, 1);
  const double z = Zeff;
  // R_nl^2 = F h^3 exp(-rho) sum_m (-1)^m S_m rho^(2l+m), rho = h r,
  // h = 2 Zeff / (n a0), from the associated Laguerre polynomial
  // L^(2l+1)_(n-l-1) (Bethe and Salpeter, Quantum Mechanics of One- and
  // Two-Electron Atoms, 1957, eq. 3.17).
  const double h = 2.0 * z / n / Bohr_Radius;
  const int p = n - l - 1, top = lmax / 2;  // towards zero: lmax -1 still gives order 0
  // The arrays hold even orders, entry M for j_2M. A span shorter than requested limits the number
  // of orders instead of being overrun.
  const int nj = std::min<int>(top + 1, static_cast<int>(std::min(jL.size(), djL.size())));
  if (nj <= 0) return;
  double J[8] = {}, D[8] = {};
  // Squaring the Laguerre polynomial, of degree p, gives powers 0 .. 2p, and S collects the pairs
  // i + i2 = m. For 3d, p = 0 leaves one term: S = 1/(5! 5!) = 1/14400 and F = 5! * 0.5/3 = 20. At
  // k = 0 the integral is 720/h^7, so <j_0> = 20 * 720/14400 = 1, as a normalised function
  // requires.
  for (int m = 0; m <= 2 * p; ++m) {
    double S = 0.0;
    for (int i = std::max(0, m - p); i <= std::min(p, m); ++i) {
      const int i2 = m - i;
      S += 1.0 / (factorial(i2) * factorial(i) * factorial(2 * l + 1 + i2) * factorial(2 * l + 1 + i) *
                  factorial(p - i2) * factorial(p - i));
    }
    const double sigma = m % 2 ? -1.0 : 1.0;
    const int v = 2 * l + m;
    for (int M = 0; M < nj && M < 8; ++M) {
      const double I0 = bessel_integral(v, 2 * M, h, k), I1 = bessel_integral(v + 1, 2 * M, h, k);
      J[M] += sigma * S * std::pow(h, v + 3) * I0;
      // Product rule in h: the power h^(v+3) gives the first term, and the exponential lowers the
      // result by the integral with one more power of r.
      D[M] += sigma * S * ((v + 3) * std::pow(h, v + 2) * I0 - std::pow(h, v + 3) * I1);
    }
  }
  const double F = factorial(n + l) * factorial(p) * 0.5 / n;
  for (int M = 0; M < nj && M < 8; ++M) {
    jL[static_cast<size_t>(M)] = static_cast<float>(J[M] * F);
    // D is a derivative by h; the factor 2/(n a0) is dh/dZeff.
    djL[static_cast<size_t>(M)] = static_cast<float>(D[M] * 2.0 * F / n / Bohr_Radius);
  }
}

void Slater_Radial_Integrals(int n, int lmax, float zeta, float k, std::span<float> jL, std::span<float> djL) {
  clear(jL);
  clear(djL);
  const int top = lmax / 2;  // towards zero: lmax -1 still gives order 0
  // Just an lmax of -2 or less makes top negative. The spans were cleared first, so such calls
  // return zeros.
  if (top < 0 || n < 0) return;
  const bool floored = !(zeta > 0.0f);
  // Unlike the hydrogen-like charge, zeta is used as given, without division by Bohr_Radius.
  const double z = floored ? Zeff_Floor : zeta;
  // R = N r^n exp(-zeta r), N^2 = (2 zeta)^(2n+3) / (2n+2)!
  const double c = std::exp((2 * n + 3) * std::log(2.0 * z) - std::lgamma(2.0 * n + 3.0));
  for (int i = 0; i <= top && static_cast<size_t>(i) < std::min(jL.size(), djL.size()); ++i) {
    const double j = c * bessel_integral(2 * n, 2 * i, 2.0 * z, k);
    jL[static_cast<size_t>(i)] = static_cast<float>(j);
    // The normalisation contributes (2n+3)/z times the integral, and the exponential exp(-2 z r)
    // contributes the second term. For a floored exponent the derivative is set to 0, since the
    // result no longer follows the value passed in.
    djL[static_cast<size_t>(i)] =
        floored ? 0.0f : static_cast<float>((2 * n + 3) / z * j - 2.0 * c * bessel_integral(2 * n + 1, 2 * i, 2.0 * z, k));
  }
}

// Radial integral of order 1 between the s and p functions of the same n. The single value goes to
// jL[0]; djL[0] is its derivative by Zp and djL[1] the one by Zs.
void Hydrogen_SP_Cross_Integral(int n, float Zp, float Zs, float k, std::span<float> jL, std::span<float> djL) {
  clear(jL);
  clear(djL);
  // A p function needs n of at least 2, and below that factorial(n - 2) would have a negative
  // argument.
  if (n < 2) Stop_Warning_Box(Invalid_N_Cross_Text, 1);
  const float b = Zs / static_cast<float>(n) / static_cast<float>(Bohr_Radius);
  const float a = Zp / static_cast<float>(n) / static_cast<float>(Bohr_Radius);
  if (!(b > 0.0f) || !(a > 0.0f)) Stop_Warning_Box(Zeff_Text, 1);
  const double beta = b, alpha = a;
  // Product of the normalised R_n0 (exponent 2 beta r) and R_n1 (2 alpha r)
  // expanded in powers r^(m+1), each term a Slater-Bessel integral.
  const double G = 8.0 * std::sqrt(factorial(n + 1) * factorial(n) * factorial(n - 1) * factorial(n - 2)) / n;
  const double z = alpha + beta;
  double J = 0.0, Dp = 0.0, Ds = 0.0;
  // The s polynomial has degree n - 1 and the p polynomial degree n - 2, so their product ends at
  // 2n - 3. For n = 2 that leaves m = 0 and 1.
  for (int m = 0; m <= 2 * n - 3; ++m) {
    const double I1 = bessel_integral(m + 1, 1, z, k), I2 = bessel_integral(m + 2, 1, z, k);
    double T = 0.0, Ss = 0.0, Sp = 0.0;
    const double sigma = std::pow(-2.0, m);
    // q counts powers from the p function and j = m - q those from the s function. The bounds keep
    // j at n - 1 or less and q at n - 2 or less, so no factorial gets a negative argument.
    for (int q = std::max(0, m - n + 1); q <= std::min(n - 2, m); ++q) {
      const int j = m - q;
      const double X = sigma / (factorial(j) * factorial(j + 1) * factorial(n - 1 - j) * factorial(q) *
                                factorial(q + 3) * factorial(n - 2 - q));
      T += std::pow(beta, 1.5 + j) * std::pow(alpha, 2.5 + q) * X;
      // Ss and Sp are the derivatives of T by beta and alpha, found by lowering the matching power
      // by one and multiplying by it.
      Ss += std::pow(beta, 0.5 + j) * std::pow(alpha, 2.5 + q) * X * (1.5 + j);
      Sp += std::pow(beta, 1.5 + j) * std::pow(alpha, 1.5 + q) * X * (2.5 + q);
    }
    J += I1 * T;
    // The term T * I2 is the same in both derivatives because the exponential depends on alpha and
    // beta through their sum alone.
    Dp += Sp * I1 - T * I2;
    Ds += Ss * I1 - T * I2;
  }
  if (!jL.empty()) jL[0] = static_cast<float>(G * J);
  if (!djL.empty()) djL[0] = static_cast<float>(G * Dp / n / Bohr_Radius);
  if (djL.size() > 1) djL[1] = static_cast<float>(G * Ds / n / Bohr_Radius);
}

void Tabulated_Radial_Integrals(int Ipat, int species, float Stl2, std::span<float> jL, std::span<float> djL) {
  clear(jL);
  clear(djL);
  const auto& c = Species.Species_Coeff;
  // An unknown species or pattern leaves the cleared zeros in place. The check has to precede any
  // access to the coefficients.
  if (species < 1 || Ipat < 1 || species > c.extent(2) || Ipat > c.extent(3)) return;
  const double s2 = Stl2;
  for (size_t L = 0; L < std::min<size_t>(jL.size(), 4); ++L) {
    // Each order owns seven consecutive coefficients, three amplitude and exponent pairs and a
    // constant: 1-7 for j_0, 8-14 for j_2, 15-21 for j_4, 22-28 for j_6.
    const int w = 7 * static_cast<int>(L);
    double v = (c(w + 1, species, Ipat) * std::exp(-c(w + 2, species, Ipat) * s2) +
                c(w + 3, species, Ipat) * std::exp(-c(w + 4, species, Ipat) * s2)) +
               (c(w + 5, species, Ipat) * std::exp(-c(w + 6, species, Ipat) * s2) + c(w + 7, species, Ipat));
    // The higher orders carry an extra factor s^2, so they vanish at zero scattering angle as j_2,
    // j_4 and j_6 do. djL stays 0, because a table has no exponent to refine.
    if (L > 0) v *= s2;
    jL[L] = static_cast<float>(v);
  }
}

double Real_Gaunt(int l1, int m1, int p1, int l2, int m2, int p2, int L, int M, int P) {
  // Keeps the indices inside the grid and within the degree that the quadrature integrates
  // exactly. A sine harmonic with m = 0 is refused because its index would silently fetch the
  // cosine one.
  auto valid = [](int l, int m, int p, int lmax) { return l >= 0 && l <= lmax && m >= 0 && m <= l && !(m == 0 && p < 1); };
  if (!valid(l1, m1, p1, 3) || !valid(l2, m2, p2, 3) || !valid(L, M, P, Max_Harm_L)) return 0.0;
  return gaunt_on_grid(harm_index(l1, m1, p1 >= 1 ? 1 : -1), harm_index(l2, m2, p2 >= 1 ? 1 : -1),
                       harm_index(L, M, P >= 1 ? 1 : -1));
}

// ---- Model routines ----

void Form_Factor_P_Orbital(int Ipat, int Iat, float Stl2, const korv::Vec3f& Model_Dir, float& Ff_Re, float& Ff_Im,
                           korv::Array1<float>* dFf_Re, korv::Array1<float>* dFf_Im) {
  orbital(1, Ipat, Iat, Stl2, Model_Dir, Ff_Re, Ff_Im, usable(dFf_Re), usable(dFf_Im));
}

void Form_Factor_D_Orbital(int Ipat, int Iat, float Stl2, const korv::Vec3f& Model_Dir, float& Ff_Re, float& Ff_Im,
                           korv::Array1<float>* dFf_Re, korv::Array1<float>* dFf_Im) {
  // For l = 2 the amplitudes are in slots 20, 21, 23, 25, 27, the phases in 22, 24, 26, 28 and the
  // radial charge in 29.
  orbital(2, Ipat, Iat, Stl2, Model_Dir, Ff_Re, Ff_Im, usable(dFf_Re), usable(dFf_Im));
}

void Form_Factor_F_Orbital(int Ipat, int Iat, float Stl2, const korv::Vec3f& Model_Dir, float& Ff_Re, float& Ff_Im,
                           korv::Array1<float>* dFf_Re, korv::Array1<float>* dFf_Im) {
  // For l = 3 the amplitudes run from 20 and 21 in steps of two up to 31, the phases from 22 to
  // 32, and the radial charge is in 33.
  orbital(3, Ipat, Iat, Stl2, Model_Dir, Ff_Re, Ff_Im, usable(dFf_Re), usable(dFf_Im));
}

// sp hybrid: psi = c_s R_s y00 + sum_p c_p R_p y_1p, c = u exp(i phi).
//   1. real part: orders 0 (s.s, p.p) and 2 (p.p) with the p Gaunt table
//   2. imaginary part: order 1 (s.p), G(00, 1m, 1m) = 1/sqrt(4 pi)
void Form_Factor_SP_Hybrid(int Iat, float Stl2, const korv::Vec3f& Model_Dir, float& Ff_Re, float& Ff_Im,
                           korv::Array1<float>* dFf_Re, korv::Array1<float>* dFf_Im) {
  korv::Array1<float>* dre = usable(dFf_Re);
  korv::Array1<float>* dim = usable(dFf_Im);
  Refine_Atom_Type& a = Job.Atoms(Iat);
  const double k = Four_Pi * std::sqrt(std::max(0.0f, Stl2));
  for (int s : {22, 24, 26}) a.Values(s) = reduce_phase(a.Values(s));
  // amplitudes 0..2 the p harmonics (11+, 11-, 10+), 3 the s function
  const int amp[4] = {20, 21, 23, 25};
  // The first p harmonic is the phase reference and stays at 0; the s function has its own phase
  // in slot 26.
  double A[4], ph[4] = {0.0, a.Values(22) * Deg, a.Values(24) * Deg, a.Values(26) * Deg}, norm = 0.0;
  for (int i = 0; i < 4; ++i) {
    A[i] = a.Values(amp[i]);
    norm += A[i] * A[i];
  }
  norm = std::sqrt(norm);
  if (norm <= 1.0e-5) {
    Error_Message_To_Screen("Zero norm of an orbital, nothing is calculated");
    zero_result(Ff_Re, Ff_Im, dre, dim);
    return;
  }
  double u[4];
  for (int i = 0; i < 4; ++i) u[i] = A[i] / norm;
  // derivative slots of (u_i, phi_i): phases of harmonics 1, 2 and s
  const int phase_of[4] = {0, 22, 24, 26};
  const Orbital_Gaunt& g = orbital_gaunt(1);
  double P2[5] = {}, dP2u[3][5] = {}, dP2ph[3][5] = {};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) {
      const double c = std::cos(ph[i] - ph[j]), s = std::sin(ph[i] - ph[j]);
      for (int q = 0; q < 5; ++q) {
        // Entry 0 of the table is order 0, so 1 + q selects the five order 2 terms, M = -2 .. 2.
        // Order 0 is handled in closed form below.
        const double G = g.G[i][j][1 + q];
        P2[q] += u[i] * u[j] * c * G;
        dP2u[i][q] += 2.0 * u[j] * c * G;
        dP2ph[j][q] += Deg * 2.0 * u[i] * u[j] * s * G;
      }
    }
  // For order 0 the Gaunt integral is Y00 when i = j and 0 otherwise, so the phases drop out and
  // the squares of the amplitudes remain.
  const double P0p = Y00 * (u[0] * u[0] + u[1] * u[1] + u[2] * u[2]), P0s = Y00 * u[3] * u[3];
  // p harmonic of amplitude i: (1, 1, +), (1, 1, -), (1, 0, +)
  const int pm[3] = {1, 1, 0}, pp[3] = {1, -1, 1};
  double y1[3];
  for (int i = 0; i < 3; ++i) y1[i] = korv::Real_Spher_Harm(1, pm[i], pp[i], Model_Dir);
  double y2[5];
  for (int M = -2; M <= 2; ++M) y2[M + 2] = korv::Real_Spher_Harm(2, std::abs(M), M < 0 ? -1 : 1, Model_Dir);
  // radial integrals
  const Form_Model_Record& rec = model_record(a);
  // The signs of these two powers are ignored here; the sign of Exponents(3) decides between
  // Slater and hydrogen-like functions for both shells.
  const int np = std::abs(rec.Exponents(1)), ns = std::abs(rec.Exponents(2));
  // Slater exponents pushed to 0 or below are kept positive; hydrogen-like
  // charges stop the run there.
  const float zp_given = a.Values(27), zs_given = a.Values(28);
  if (rec.Exponents(3) < 0) {
    if (!(a.Values(27) > 0.0f)) a.Values(27) = Zeff_Floor;
    if (!(a.Values(28) > 0.0f)) a.Values(28) = Zeff_Floor;
  }
  const float zp = a.Values(27), zs = a.Values(28);
  float jp[2] = {}, djp[2] = {}, js[1] = {}, djs[1] = {}, jx[1] = {}, djx[2] = {};
  if (rec.Exponents(3) >= 0) {
    Hydrogen_Radial_Integrals(np, 1, 2, zp, static_cast<float>(k), jp, djp);
    Hydrogen_Radial_Integrals(ns, 0, 0, zs, static_cast<float>(k), js, djs);
    Hydrogen_SP_Cross_Integral(ns, zp, zs, static_cast<float>(k), jx, djx);
  } else {
    Slater_Radial_Integrals(np, 2, zp, static_cast<float>(k), jp, djp);
    Slater_Radial_Integrals(ns, 0, zs, static_cast<float>(k), js, djs);
    const double zpp = zp, zss = zs;
    // Square roots of the Slater normalisation, hence np + 1.5 and half the logarithm of the
    // factorial. The product of the two functions is then r^(ns+np) exp(-(zp+zs) r), one Bessel
    // integral of order 1.
    const double Np = std::exp((np + 1.5) * std::log(2.0 * zpp) - 0.5 * std::lgamma(2.0 * np + 3.0));
    const double Ns = std::exp((ns + 1.5) * std::log(2.0 * zss) - 0.5 * std::lgamma(2.0 * ns + 3.0));
    const double z = zpp + zss, I = bessel_integral(ns + np, 1, z, k), I1 = bessel_integral(ns + np + 1, 1, z, k);
    jx[0] = static_cast<float>(Ns * Np * I);
    djx[0] = zp_given > 1.0e-4f ? static_cast<float>((np + 1.5) / zpp * jx[0] - Ns * Np * I1) : 0.0f;
    djx[1] = zs_given > 1.0e-4f ? static_cast<float>((ns + 1.5) / zss * jx[0] - Ns * Np * I1) : 0.0f;
  }
  // 1. real part
  double S2 = 0.0;
  for (int q = 0; q < 5; ++q) S2 += P2[q] * y2[q];
  // Order 2 enters with a minus sign from i^2 = -1. Order 0 needs just the constant harmonic Y00.
  const double T = (js[0] * P0s + jp[0] * P0p) * Y00 - jp[1] * S2;
  // 2. imaginary part
  double S1 = 0.0;
  // The s.p product occurs twice in the squared wave function, giving the factor 2 and the cosine
  // of the phase difference. Its order is 1, so the factor i puts it in the imaginary part.
  for (int i = 0; i < 3; ++i) S1 += 2.0 * Y00 * u[3] * u[i] * std::cos(ph[3] - ph[i]) * y1[i];
  const double U = jx[0] * S1;
  const double occ = a.Values(19);
  Ff_Re = static_cast<float>(Four_Pi * occ * T);
  Ff_Im = static_cast<float>(Four_Pi * occ * U);
  // Derivatives of the real and imaginary parts are formed together, so both arrays are required;
  // with one missing, the value alone is returned.
  if (!dre || !dim) return;
  double dTu[4] = {}, dTph[4] = {}, dUu[4] = {}, dUph[4] = {};
  for (int i = 0; i < 3; ++i)
    for (int q = 0; q < 5; ++q) {
      dTu[i] -= jp[1] * dP2u[i][q] * y2[q];
      dTph[i] -= jp[1] * dP2ph[i][q] * y2[q];
    }
  for (int i = 0; i < 3; ++i) dTu[i] += jp[0] * Y00 * 2.0 * Y00 * u[i];
  dTu[3] += js[0] * Y00 * 2.0 * Y00 * u[3];
  for (int i = 0; i < 3; ++i) {
    const double c = std::cos(ph[3] - ph[i]), s = std::sin(ph[3] - ph[i]), f = 2.0 * Y00 * jx[0] * y1[i];
    dUu[i] += f * u[3] * c;
    dUu[3] += f * u[i] * c;
    // S1 holds cos(phi_s - phi_i), so the derivative by the s phase is negative and the one by the
    // p phase is its exact opposite.
    dUph[3] -= Deg * f * u[3] * u[i] * s;
    dUph[i] += Deg * f * u[3] * u[i] * s;
  }
  const double dTzp = -djp[1] * S2 + djp[0] * P0p * Y00, dTzs = djs[0] * P0s * Y00;
  const double dUzp = djx[0] * S1, dUzs = djx[1] * S1;
  const double c4 = Four_Pi * occ;
  (*dre)(19) = static_cast<float>(Four_Pi * T);
  (*dim)(19) = static_cast<float>(Four_Pi * U);
  // As in orbital, the part of each gradient along u is removed to pass from normalised to raw
  // amplitudes, separately for the real and the imaginary part.
  double uT = 0.0, uU = 0.0;
  for (int i = 0; i < 4; ++i) {
    uT += u[i] * dTu[i];
    uU += u[i] * dUu[i];
  }
  for (int i = 0; i < 4; ++i) {
    (*dre)(amp[i]) = static_cast<float>(c4 * (dTu[i] - u[i] * uT) / norm);
    (*dim)(amp[i]) = static_cast<float>(c4 * (dUu[i] - u[i] * uU) / norm);
  }
  // Starts at 1 because the first harmonic has no phase parameter; the 0 in phase_of[0] is a
  // filler and not a slot.
  for (int i = 1; i < 4; ++i) {
    (*dre)(phase_of[i]) = static_cast<float>(c4 * dTph[i]);
    (*dim)(phase_of[i]) = static_cast<float>(c4 * dUph[i]);
  }
  (*dre)(27) = static_cast<float>(c4 * dTzp);
  (*dre)(28) = static_cast<float>(c4 * dTzs);
  (*dim)(27) = static_cast<float>(c4 * dUzp);
  (*dim)(28) = static_cast<float>(c4 * dUzs);
}

// Multipole density (N. K. Hansen and P. Coppens, Acta Cryst. A34 (1978)
// 909): two monopole shells and orders l = 1..4, each with a normalised
// Slater radial function R = zeta^(n+3)/(n+2)! r^n exp(-zeta r) and the
// density-normalised harmonics d_lm.
//   1. <j_l> = zeta^(n+3)/(n+2)! I(n, l, zeta)
//   2. F = 4 pi sum_l i^l <j_l> sum_m P_lm d_lm(Q^)
void Form_Factor_Multipole(int Iat, float Stl2, const korv::Vec3f& Model_Dir, float& Ff_Re, float& Ff_Im,
                           korv::Array1<float>* dFf_Re, korv::Array1<float>* dFf_Im) {
  korv::Array1<float>* dre = usable(dFf_Re);
  korv::Array1<float>* dim = usable(dFf_Im);
  const Refine_Atom_Type& a = Job.Atoms(Iat);
  const Form_Model_Record& rec = model_record(a);
  const double k = Four_Pi * std::sqrt(std::max(0.0f, Stl2));
  double re = 0.0, im = 0.0;
  // The terms below are added with +=, and the closing loop rescales slots 19 .. 50, so these have
  // to start from 0.
  if (dre)
    for (int s = 19; s <= 50; ++s) (*dre)(s) = 0.0f;
  if (dim)
    for (int s = 19; s <= 50; ++s) (*dim)(s) = 0.0f;
  // <j_L> of one Slater term and its derivative in zeta; false for zeta <= 0.
  auto term = [&](int n, int L, double zeta, double& j, double& dj) {
    j = dj = 0.0;
    // A term without a positive exponent is left out entirely: its value and its derivatives stay
    // 0 and the run goes on, unlike the hydrogen-like case.
    if (zeta <= 0.0 || n < -1) return false;
    // Normalised so that the integral of R r^2 is 1, which makes <j_0> = 1 at k = 0 and lets a
    // monopole population count electrons directly.
    const double c = std::exp((n + 3) * std::log(zeta) - std::lgamma(n + 3.0));
    j = c * bessel_integral(n, L, zeta, k);
    dj = (n + 3) / zeta * j - c * bessel_integral(n + 1, L, zeta, k);
    return true;
  };
  // density-normalised harmonics d_lm = c(l, m, q) y_lm
  double yh[25];
  // Orders 0 .. 4 need 25 harmonics. They are computed once per call and shared by all shells.
  all_harmonics(4, Model_Dir, yh);
  auto dlm = [&](int l, int m) {
    const int am = std::abs(m);
    return static_cast<double>(static_cast<float>(yh[harm_index(l, am, m < 0 ? -1 : 1)]) *
                               static_cast<float>(korv::Spher_Harm_Density_Factor(l, am, m < 0 ? 2 : 1)));
  };
  // Slot of the population with m = -l for each order; the order's exponent follows its 2l + 1
  // populations. That gives populations 23-25 and exponent 26 for l = 1, 27-31 and 32, 33-39 and
  // 40, and 41-49 and 50. Entry 0 is a filler, as the monopoles are handled apart.
  const int first[5] = {0, 23, 27, 33, 41};
  const double part_sign[5] = {1.0, 1.0, -1.0, -1.0, 1.0};  // i^l: +i, -1, -i, +1
  for (int l = 4; l >= 1; --l) {
    const int zs = first[l] + 2 * l + 1;
    double j, dj;
    // Exponents 3 .. 6 hold the powers of r for l = 1 .. 4. The stored exponent is divided by
    // Bohr_Radius here, which is why its derivative is divided by it as well.
    if (!term(rec.Exponents(l + 2), l, a.Values(zs) / Bohr_Radius, j, dj)) continue;
    const bool real = l % 2 == 0;
    // Even orders feed the real part and odd ones the imaginary part, so each derivative array is
    // filled on its own and either may be null.
    korv::Array1<float>* d = real ? dre : dim;
    double S = 0.0;
    for (int m = -l; m <= l; ++m) {
      const double y = dlm(l, m);
      S += a.Values(first[l] + l + m) * y;
      // The density is linear in each population, so the derivative is simply its coefficient.
      if (d) (*d)(first[l] + l + m) += static_cast<float>(part_sign[l] * y * j);
    }
    (real ? re : im) += part_sign[l] * j * S;
    if (d) (*d)(zs) += static_cast<float>(part_sign[l] * S * dj / Bohr_Radius);
  }
  const double d00 = dlm(0, 0);
  // Each monopole has its population in slot shell and its exponent in the next one. There is no
  // overall occupation here: slot 19 is the population of the first monopole.
  for (int shell : {21, 19}) {  // second monopole, then the first
    double j, dj;
    if (!term(rec.Exponents(shell == 19 ? 1 : 2), 0, a.Values(shell + 1) / Bohr_Radius, j, dj)) continue;
    re += j * a.Values(shell) * d00;
    if (dre) {
      (*dre)(shell) += static_cast<float>(d00 * j);
      (*dre)(shell + 1) += static_cast<float>(a.Values(shell) * d00 * dj / Bohr_Radius);
    }
  }
  Ff_Re = static_cast<float>(Four_Pi * re);
  Ff_Im = static_cast<float>(Four_Pi * im);
  // The common factor 4 pi is applied once at the end, to the same slots that were cleared at the
  // start.
  for (korv::Array1<float>* d : {dre, dim})
    if (d)
      for (int s = 19; s <= 50; ++s) (*d)(s) = static_cast<float>(Four_Pi * (*d)(s));
}

// ---- Entry point ----

namespace {

enum class Model { None, P, D, F, SP, Multipole };

// Compares the first four characters, so a longer type name with a known beginning still matches,
// while a shorter one matches nothing.
Model model_of(const std::string& typ) {
  const std::string_view t = std::string_view(typ).substr(0, std::min<size_t>(typ.size(), 4));
  if (t == "DIPO") return Model::P;
  if (t == "QUAD") return Model::D;
  if (t == "HXAP") return Model::F;
  if (t == "DISP") return Model::SP;
  if (t == "MULT") return Model::Multipole;
  return Model::None;
}

bool call_model(int ipat, int iat, float stl2, const korv::Vec3f& dir, float& re, float& im, korv::Array1<float>* dre,
                korv::Array1<float>* dim) {
  switch (model_of(Job.Atoms(iat).Typ)) {
    case Model::P:
      Form_Factor_P_Orbital(ipat, iat, stl2, dir, re, im, dre, dim);
      return true;
    case Model::D:
      Form_Factor_D_Orbital(ipat, iat, stl2, dir, re, im, dre, dim);
      return true;
    case Model::F:
      Form_Factor_F_Orbital(ipat, iat, stl2, dir, re, im, dre, dim);
      return true;
    case Model::SP:
      Form_Factor_SP_Hybrid(iat, stl2, dir, re, im, dre, dim);
      return true;
    case Model::Multipole:
      Form_Factor_Multipole(iat, stl2, dir, re, im, dre, dim);
      return true;
    case Model::None:
      break;
  }
  // Reports that no routine ran; re and im are then exactly as the caller passed them.
  return false;
}

}  // namespace

void Form_Factor_By_Model(int Ipat, int Iat, float Stl2, const korv::Vec3f& Model_Dir, float& Ff_Re, float& Ff_Im,
                          korv::Array1<float>* dFf_Re, korv::Array1<float>* dFf_Im) {
  // Cleared in full, because the routines write just the slots of their own parameters and may
  // return early.
  if (dFf_Re) dFf_Re->fill(0.0f);
  if (dFf_Im) dFf_Im->fill(0.0f);
  korv::Array1<float>* dre = usable(dFf_Re);
  korv::Array1<float>* dim = usable(dFf_Im);
  const bool both = dre && dim;
  // no model (OCTU, MPOL, any other type): the values passed in, scaled
  const bool called = call_model(Ipat, Iat, Stl2, Model_Dir, Ff_Re, Ff_Im, both ? dre : nullptr, both ? dim : nullptr);
  const float p = static_cast<float>(Mag_Scatt_Length);
  // Ff_Re and Ff_Im act as inputs when no routine ran, so a caller has to set them before the call
  // for such types.
  Ff_Re *= p;
  Ff_Im *= p;
  if (!called || !both) return;
  const Refine_Atom_Type& a = Job.Atoms(Iat);
  // A parameter whose Numbers entry is 0 gets no derivative, in either part.
  for (int k = 19; k <= 32; ++k)
    if (a.Numbers(k) == 0) (*dre)(k) = (*dim)(k) = 0.0f;
  for (int k = 1; k <= dre->size(); ++k) (*dre)(k) *= p;
  for (int k = 1; k <= dim->size(); ++k) (*dim)(k) *= p;
}

void Form_Factor_By_Model_Value(int Ipat, int Iat, float Stl2, const korv::Vec3f& Model_Dir, float& Ff_Re,
                                float& Ff_Im) {
  // Null arrays make the routines stop after the value. The return flag is not needed, since the
  // scaling below applies to passed-in values too.
  call_model(Ipat, Iat, Stl2, Model_Dir, Ff_Re, Ff_Im, nullptr, nullptr);
  const float p = static_cast<float>(Mag_Scatt_Length);
  Ff_Re *= p;
  Ff_Im *= p;
}

// ---- Spin-density structure factor ----

void Form_Factor_Gaussian_Sum_Value(int Ipat, int species, int Iat, float Stl2, float& Ff_Re, float& Ff_Im) {
  // The zeros remain when species is out of range, including the 0 that magnetic_row gives for an
  // atom without a row.
  Ff_Re = Ff_Im = 0.0f;
  const auto& c = Species.Species_Coeff;
  if (species < 1 || Ipat < 1 || species > c.extent(2) || Ipat > c.extent(3)) return;
  const double s2 = Stl2;
  double J[4];
  for (int L = 0; L < 4; ++L) {
    const int w = 7 * L;
    J[L] = c(w + 1, species, Ipat) * std::exp(-c(w + 2, species, Ipat) * s2) +
           c(w + 3, species, Ipat) * std::exp(-c(w + 4, species, Ipat) * s2) +
           c(w + 5, species, Ipat) * std::exp(-c(w + 6, species, Ipat) * s2) + c(w + 7, species, Ipat);
  }
  const auto& v = Job.Atoms(Iat).Values;
  // Slots 19 .. 22 weight the four radial terms. At s2 = 0 the result is Mag_Scatt_Length * v(19)
  // * J[0], as the other three share the factor s2.
  Ff_Re = static_cast<float>(Mag_Scatt_Length * (v(19) * J[0] + s2 * (v(20) * J[1] + v(21) * J[2] + v(22) * J[3])));
}

void Form_Factor_Gaussian_Sum(int Ipat, int species, int Iat, float Stl2, float& Ff_Re, float& Ff_Im,
                              korv::Array1<float>* dFf_Re, korv::Array1<float>* dFf_Im) {
  Form_Factor_Gaussian_Sum_Value(Ipat, species, Iat, Stl2, Ff_Re, Ff_Im);
  if (dFf_Im) dFf_Im->fill(0.0f);
  if (!dFf_Re) return;
  dFf_Re->fill(0.0f);
  const auto& c = Species.Species_Coeff;
  // Checked after the clearing, so an unusable species or a short array leaves zeros rather than
  // old values.
  if (species < 1 || Ipat < 1 || species > c.extent(2) || Ipat > c.extent(3) || dFf_Re->size() < 22) return;
  const double s2 = Stl2;
  const auto& at = Job.Atoms(Iat);
  for (int L = 0; L < 4; ++L) {
    if (at.Numbers(19 + L) == 0) continue;
    const int w = 7 * L;
    // The form factor is linear in the weights, so each derivative is the scaled radial term
    // without its weight.
    const double J = c(w + 1, species, Ipat) * std::exp(-c(w + 2, species, Ipat) * s2) +
                     c(w + 3, species, Ipat) * std::exp(-c(w + 4, species, Ipat) * s2) +
                     c(w + 5, species, Ipat) * std::exp(-c(w + 6, species, Ipat) * s2) + c(w + 7, species, Ipat);
    (*dFf_Re)(19 + L) = static_cast<float>(Mag_Scatt_Length * (L == 0 ? J : s2 * J));
  }
}

// Sums the density of Nat atoms following Iat0 over Nsym operators for one reflection.
// Fsd_Mod_Phase receives the modulus and the phase in radians, and Fsd_AB, if given, the real and
// imaginary parts.
void Atom_Spin_Density_Terms(int Ipat, int Iph, int Nsym, int Nat, int Iat0, int Cen, const korv::Vec3f& Hvec,
                             float Stl2, float V_occ, korv::Vec<float, 2>& Fsd_Mod_Phase, korv::Vec<float, 2>* Fsd_AB) {
  constexpr double Two_Pi = 6.283185307179586;
  std::complex<double> F = 0.0;
  const Refine_Phase_Type& ph = Job.Phases(Iph);
  const korv::Space_Group_Type& g = ph.SpG;
  // Guards the 1-based indexing below and the division by V_occ. If it fails, the atom loop does
  // not run and the result is 0.
  const bool counts_ok = Nsym >= 0 && Nsym <= g.SymOp.size() && Nat >= 0 && Iat0 >= 0 &&
                         Iat0 + Nat <= Job.Atoms.size() && V_occ != 0.0f;
  const auto& sp = Species.Atom_Species;
  const double s2 = Stl2;
  for (int j = 1; counts_ok && j <= Nat; ++j) {
    const int iat = Iat0 + j;
    const Refine_Atom_Type& a = Job.Atoms(iat);
    const std::string_view t = std::string_view(a.Typ).substr(0, std::min<size_t>(a.Typ.size(), 4));
    const bool model = t == "DIPO" || t == "QUAD" || t == "HXAP" || t == "OCTU" || t == "DISP" || t == "MULT";
    const int species = Ipat >= 1 && Ipat <= sp.extent(2) && iat <= sp.extent(1) ? sp(iat, Ipat) : 0;
    // Atoms with a positive species number are passed over. Of the rest, MPOL atoms continue in
    // any case, the orbital and multipole types just with a negative number.
    if (species > 0) continue;
    const double T = std::exp(-a.Values(4) * s2);
    std::complex<double> K0 = 1.0, f_all = 0.0;
    if (t == "MPOL") {
      float re, im;
      Form_Factor_Gaussian_Sum_Value(Ipat, magnetic_row(Ipat, iat), iat, Stl2, re, im);
      // The Gaussian-sum form factor does not depend on direction, so it is taken out of the
      // operator sum and f is 1 for each operator.
      K0 = {re, im};
      f_all = 1.0;
    } else if (!(model && species < 0)) {
      continue;  // no density of its own
    }
    const korv::Mat3f& L = model_record(a).Local_Frame;
    const korv::Vec3f u = korv::unit_cart_hklr(Hvec, ph.Cell);
    std::complex<double> S = 0.0;
    for (int k = 1; k <= Nsym; ++k) {
      const korv::Mat3i& R = g.SymOp(k).Rotation;
      const korv::Vec3f& tr = g.SymOp(k).Translation;
      double hp[3];
      // The index row is multiplied by the rotation once, so h.(R x) becomes hp.x. The same hp
      // then serves the phase and the anisotropic displacement term.
      for (int i = 1; i <= 3; ++i) hp[i - 1] = R(1, i) * Hvec(1) + R(2, i) * Hvec(2) + R(3, i) * Hvec(3);
      const double phi = Two_Pi * (hp[0] * a.Values(1) + hp[1] * a.Values(2) + hp[2] * a.Values(3) +
                                   Hvec(1) * tr(1) + Hvec(2) * tr(2) + Hvec(3) * tr(3));
      // Slots 13 .. 18 are in the order 11, 22, 33, 12, 13, 23. The off-diagonal terms occur twice
      // in the symmetric quadratic form.
      const double b = a.Values(13) * hp[0] * hp[0] + a.Values(14) * hp[1] * hp[1] + a.Values(15) * hp[2] * hp[2] +
                       2.0 * (a.Values(16) * hp[0] * hp[1] + a.Values(17) * hp[0] * hp[2] + a.Values(18) * hp[1] * hp[2]);
      std::complex<double> f = f_all;
      if (t != "MPOL") {
        // direction in the local frame: Cr_Orth R Orth_Cr L u
        korv::Vec3f w1{}, w2{}, w3{}, dir{};
        for (int i = 1; i <= 3; ++i) w1(i) = L(i, 1) * u(1) + L(i, 2) * u(2) + L(i, 3) * u(3);
        const korv::Mat3f& oc = ph.Cell.Orth_Cr_cel;
        const korv::Mat3f& co = ph.Cell.Cr_Orth_cel;
        // R acts on components along the crystal axes, so the Cartesian direction is converted
        // before the rotation and converted back after it.
        for (int i = 1; i <= 3; ++i) w2(i) = oc(i, 1) * w1(1) + oc(i, 2) * w1(2) + oc(i, 3) * w1(3);
        for (int i = 1; i <= 3; ++i)
          w3(i) = static_cast<float>(R(i, 1)) * w2(1) + static_cast<float>(R(i, 2)) * w2(2) + static_cast<float>(R(i, 3)) * w2(3);
        for (int i = 1; i <= 3; ++i) dir(i) = co(i, 1) * w3(1) + co(i, 2) * w3(2) + co(i, 3) * w3(3);
        float re = 0.0f, im = 0.0f;  // an OCTU atom keeps them: no density
        Form_Factor_By_Model_Value(Ipat, iat, Stl2, dir, re, im);
        f = {re, im};
      }
      const double e = std::exp(-b);
      // the centric case keeps the cosine terms only
      S += e * f * (Cen == 1 ? std::polar(1.0, phi) : std::complex<double>(std::cos(phi), 0.0));
    }
    F += K0 * T * static_cast<double>(a.Values(5)) * S;
  }
  // Multiplies the sum for lattice centring and inversion, which the operator loop does not run
  // through: two lattice points with Cen = 2 give 4. A lattice count of 0 is taken as 1.
  const double G = std::max(1, g.Num_Latt) * static_cast<double>(Cen);
  // Both form-factor routes include Mag_Scatt_Length, so a single division removes it for each
  // kind of atom.
  const std::complex<double> AB = counts_ok ? F * G / (static_cast<double>(V_occ) * Mag_Scatt_Length) : 0.0;
  const double A = AB.real(), B = AB.imag();
  Fsd_Mod_Phase(1) = static_cast<float>(std::abs(AB));
  if (Cen != 1) {
    // A real structure factor has phase 0 or pi, given by the sign of A alone.
    Fsd_Mod_Phase(2) = A < 0.0 ? 3.1415927f : 0.0f;
  } else {
    const double Q = A * A + B * B;
    double sigma = std::abs(Q) < 1.0e-5 ? 0.0 : std::clamp(B / std::sqrt(Q), -1.0, 1.0);
    // For a vanishing modulus the phase already in Fsd_Mod_Phase(2) is the starting value, so that
    // entry is an input as well as an output.
    double phase = std::abs(Q) >= 1.0e-6 ? std::asin(sigma) : Fsd_Mod_Phase(2);
    // The arcsine covers the right half-plane, so a negative A is mirrored and a negative angle
    // moved up by a full turn. A = -1, B = 1 gives pi/4 and then 3 pi/4; A = 1, B = -1 gives -pi/4
    // and then 7 pi/4.
    if (A < 0.0) phase = 3.141592653589793 - phase;
    if (phase < 0.0) phase += 2.0 * 3.141592653589793;
    Fsd_Mod_Phase(2) = static_cast<float>(phase);
  }
  if (Fsd_AB) *Fsd_AB = korv::Vec<float, 2>{{static_cast<float>(A), static_cast<float>(B)}};
}

}  // namespace refine
