/*
 * Computes the form factor of a particle atom and its derivatives by the atom's refinable values.
 * Particle_Form_Factor branches on the four-letter type code: ANOM, SPHS and SPHE are evaluated
 * directly from the atom's current values, while oriented objects go through
 * Particle_Object_Setup, which fills a per-atom cache, and then Object_Form_Factor in the object's
 * own frame. The gradient returned there is chained with cached rotation derivatives to give the
 * Euler angle derivatives. The cache is shared state tied to Current_Cycle, so changed values of
 * an oriented object take effect once that counter changes.
 */
#include "refine_particle_form_factor.h"

#include <cmath>
#include <cstdlib>
#include <vector>

#include "korv_io_format.h"
#include "korv_io_units.h"
#include "korv_text.h"
#include "refine_crystal_kernel.h"
#include "refine_job_model.h"
#include "refine_messages.h"
#include "refine_run_arrays.h"
#include "refine_scatterers.h"

namespace refine {

namespace io = korv::io;

int Current_Cycle = 0;

// 3 (sin x - x cos x) / x^3 and its derivative, by their series near 0.
double Ellipsoid_Shell_Function(double x, double* dphi) {
  // The closed form subtracts nearly equal numbers and divides by x^3, so rounding would swamp it
  // near 0 and x = 0 would give 0/0.
  if (std::fabs(x) < 1e-3) {
    if (dphi) *dphi = -x / 5.0;
    return 1.0 - x * x / 10.0;
  }
  if (dphi) *dphi = 3.0 * (x * x * std::sin(x) - 3.0 * (std::sin(x) - x * std::cos(x))) / (x * x * x * x);
  return 3.0 * (std::sin(x) - x * std::cos(x)) / (x * x * x);
}

namespace {

constexpr double PI = 3.14159265358979323846;

// sin x / x and its derivative, finite at 0.
double sinc(double x) { return std::fabs(x) < 1e-4 ? 1.0 - x * x / 6.0 : std::sin(x) / x; }
double dsinc(double x) { return std::fabs(x) < 1e-4 ? -x / 3.0 : (std::cos(x) - std::sin(x) / x) / x; }
// 2 J1(x) / x and its derivative -2 J2(x) / x, finite at 0.
double jinc(double x) { return std::fabs(x) < 1e-4 ? 1.0 - x * x / 8.0 : 2.0 * std::cyl_bessel_j(1.0, std::fabs(x)) / std::fabs(x); }
double djinc(double x) {
  if (std::fabs(x) < 1e-4) return -x / 4.0;
  // J2(x) / x is odd and cyl_bessel_j takes no negative argument, so it is evaluated at |x| and
  // the sign put back. jinc is even and needs no such step.
  const double ax = std::fabs(x);
  const double d = -2.0 * std::cyl_bessel_j(2.0, ax) / ax;
  return x < 0 ? -d : d;
}
double phi3(double x) { return Ellipsoid_Shell_Function(x); }
double dphi3(double x) {
  double d = 0.0;
  Ellipsoid_Shell_Function(x, &d);
  return d;
}
// 60 (2x + x cos x - 3 sin x) / x^5 and its derivative.
double j5(double x) {
  // The switch to the series comes earlier than for the other functions because the numerator is
  // of order x^5: at x = 0.02, terms near 0.06 cancel down to about 5e-11.
  if (std::fabs(x) < 2e-2) return 1.0 - x * x / 21.0;
  return 60.0 * (2.0 * x + x * std::cos(x) - 3.0 * std::sin(x)) / std::pow(x, 5);
}
double dj5(double x) {
  if (std::fabs(x) < 2e-2) return -2.0 * x / 21.0;
  // J is the numerator alone, x^5 times j5, and Jp its derivative; the return line is the quotient
  // rule with x^5 divided out.
  const double J = 60.0 * (2.0 * x + x * std::cos(x) - 3.0 * std::sin(x));
  const double Jp = 60.0 * (2.0 - 2.0 * std::cos(x) - x * std::sin(x));
  return (Jp - 5.0 * J / x) / std::pow(x, 5);
}

struct Cached {
  bool done = false;
  // Atom values 19 .. 31 in order, so vals[0 .. 5] are dimensions, vals[7 .. 9] the Euler angles
  // and vals[10 .. 12] the weights of the parts.
  double vals[13] = {};
  double R[3][3] = {};
  double dR[3][3][3] = {};  // derivatives of R by alpha, beta, gamma
};
std::vector<Cached> Cache;
int Cache_Cycle = -1;

bool multipole(const std::string& c) {
  static const char* m[] = {"DIPO", "DISP", "HXAP", "MPOL", "MULT", "OCTU", "QUAD"};
  for (const char* k : m)
    if (c == k) return true;
  return false;
}

// Four Gaussians in s2 plus a constant: the odd coefficients 1 .. 7 are amplitudes, the even ones
// 2 .. 8 their exponents and 9 the constant. At s2 = 0 it is the plain sum of the amplitudes and
// the constant.
double xray_f(int p, int j, double s2) {
  const auto& c = Species.Species_Coeff;
  double f = c(9, j, p);
  for (int i = 0; i < 4; ++i) f += c(2 * i + 1, j, p) * std::exp(-c(2 * i + 2, j, p) * s2);
  return f;
}

// R = Rz(a) Ry(b) Rz(g). Its columns are the object's axes in the Cartesian frame, so the third
// axis is (cos a sin b, sin a sin b, cos b): a = 0, b = pi/2 lays it along x. The angle g turns
// the object about that axis and leaves CYLI and ELLI unchanged.
void rotation(double a, double b, double g, double R[3][3]) {
  const double ca = std::cos(a), sa = std::sin(a), cb = std::cos(b), sb = std::sin(b), cg = std::cos(g),
               sg = std::sin(g);
  R[0][0] = ca * cb * cg - sa * sg;
  R[0][1] = -ca * cb * sg - sa * cg;
  R[0][2] = ca * sb;
  R[1][0] = sa * cb * cg + ca * sg;
  R[1][1] = ca * cg - sa * cb * sg;
  R[1][2] = sa * sb;
  R[2][0] = -sb * cg;
  R[2][1] = sb * sg;
  R[2][2] = cb;
}

}  // namespace

// grad and d are cleared first, so entries a shape does not use stay 0 and the caller can copy
// them without knowing the shape. A code of no object kind gives 1 with zero derivatives.
double Object_Form_Factor(const std::string& code, const double* v, const double u[3], double grad[3], double d[13]) {
  for (int i = 0; i < 3; ++i) grad[i] = 0.0;
  for (int i = 0; i < 13; ++i) d[i] = 0.0;
  const double rho = std::sqrt(u[0] * u[0] + u[1] * u[1]);
  if (code == "CYLI") {
    // pi R^2 L sinc(Q L cos theta) 2 J1(Q R sin theta) / (Q R sin theta), per part
    const double L = v[2], w[2] = {v[10], v[11]}, Rr[2] = {v[0], v[1]};
    const double sl = sinc(L * u[2]), dsl = dsinc(L * u[2]);
    double fr = 0.0;
    for (int k = 0; k < 2; ++k) {
      const double R = Rr[k], x = R * rho;
      const double vol = PI * R * R * L;
      const double part = vol * sl * jinc(x);
      fr += w[k] * part;
      // The sum is linear in the weights, so the derivative by a weight is the unweighted part. A
      // negative weight cuts a core out: weights 1 and -0.4 subtract 0.4 of the second cylinder.
      d[10 + k] = part;
      // R enters twice, through the volume and through x = R rho, hence the two terms.
      d[k] = w[k] * (2.0 * PI * R * L * sl * jinc(x) + vol * sl * djinc(x) * rho);
      d[2] += w[k] * (PI * R * R * sl * jinc(x) + vol * dsl * u[2] * jinc(x));
      grad[2] += w[k] * vol * dsl * L * jinc(x);
      // On the axis rho is 0 and u / rho undefined; djinc is 0 there too, so leaving the
      // components at 0 is the exact limit.
      if (rho > 0.0) {
        const double g = w[k] * vol * sl * djinc(x) * R / rho;
        grad[0] += g * u[0];
        grad[1] += g * u[1];
      }
    }
    return fr;
  }
  if (code == "PARA") {
    // an outer and an inner box, weighted
    double fr = 0.0;
    for (int k = 0; k < 2; ++k) {
      const double e[3] = {v[3 * k], v[3 * k + 1], v[3 * k + 2]};
      const double w = v[10 + k];
      double de[3], du[3];
      const double B = Box_Form_Factor(e, u, de, du);
      fr += w * B;
      d[10 + k] = B;
      for (int i = 0; i < 3; ++i) {
        d[3 * k + i] = w * de[i];
        grad[i] += w * du[i];
      }
    }
    return fr;
  }
  if (code == "ELLI") {
    // 4 pi / 3 nu sum w R^3 Phi(g R), g = sqrt(u1^2 + u2^2 + nu^2 u3^2)
    const double nu = v[3];
    const double g = std::sqrt(rho * rho + nu * nu * u[2] * u[2]);
    const double c = 4.0 * PI / 3.0;
    double fr = 0.0;
    for (int k = 0; k < 3; ++k) {
      const double R = v[k], w = v[10 + k], x = g * R;
      const double part = c * nu * R * R * R * phi3(x);
      fr += w * part;
      d[10 + k] = part;
      d[k] = w * c * nu * (3.0 * R * R * phi3(x) + R * R * R * dphi3(x) * g);
      const double dfdg = w * c * nu * R * R * R * dphi3(x) * R;
      // nu enters through the volume and through g, with dg/dnu = nu u3^2 / g. At g = 0 the second
      // term vanishes since dphi3(0) = 0.
      d[3] += w * c * R * R * R * phi3(x) + (g > 0 ? dfdg * nu * u[2] * u[2] / g : 0.0);
      if (g > 0) {
        grad[0] += dfdg * u[0] / g;
        grad[1] += dfdg * u[1] / g;
        grad[2] += dfdg * nu * nu * u[2] / g;
      }
    }
    return fr;
  }
  return 1.0;
}

double Box_Form_Factor(const double e[3], const double u[3], double* dB_de, double* dB_du) {
  for (int i = 0; i < 3; ++i) {
    if (dB_de) dB_de[i] = 0.0;
    if (dB_du) dB_du[i] = 0.0;
  }
  // A box with a vanishing edge counts 1, not its zero volume, so in PARA an unset inner box adds
  // its bare weight: with weight 0.5 the sum rises by 0.5. The return also keeps B / e[i] below
  // from dividing by zero.
  if (std::fabs(e[0]) < 1e-8 || std::fabs(e[1]) < 1e-8 || std::fabs(e[2]) < 1e-8) return 1.0;
  double s[3], ds[3];
  for (int i = 0; i < 3; ++i) {
    s[i] = sinc(e[i] * u[i]);
    ds[i] = dsinc(e[i] * u[i]);
  }
  const double vol = 8.0 * e[0] * e[1] * e[2];
  const double B = vol * s[0] * s[1] * s[2];
  for (int i = 0; i < 3; ++i) {
    const double others = s[(i + 1) % 3] * s[(i + 2) % 3];
    if (dB_de) dB_de[i] = B / e[i] + vol * others * ds[i] * u[i];
    if (dB_du) dB_du[i] = vol * others * ds[i] * e[i];
  }
  return B;
}

int Particle_Object_Setup(int a, const std::string& code) {
  // A new cycle or a grown atom list discards every entry, so each object is then set up and
  // listed again. This invalidates references into Cache held from earlier calls.
  if (Cache_Cycle != Current_Cycle || static_cast<int>(Cache.size()) < Job.Atoms.size()) {
    Cache.assign(static_cast<size_t>(Job.Atoms.size()), Cached{});
    Cache_Cycle = Current_Cycle;
  }
  Cached& c = Cache[static_cast<size_t>(a - 1)];
  if (c.done) return a - 1;
  const Refine_Atom_Type& at = Job.Atoms(a);
  const auto& x = at.Values;
  // each object's first use in a cycle: the header, then its line
  if (io::unit_connected(7)) {
    io::write_line(7, "Form factor option");
    io::write_line(7, korv::fixed_text("  Oriented particles: nested cylinders, boxes and ellipsoids of revolution",
                                       70));
    io::write_line(7, std::string(52, '='));
  }
  // Values are copied, so the rest of the cycle uses this snapshot even if the atom's values
  // change meanwhile.
  for (int k = 0; k < 13; ++k) c.vals[k] = x(19 + k);
  const double al = x(26), be = x(27), ga = x(28);
  rotation(al, be, ga, c.R);
  const double ang[3] = {al, be, ga};
  for (int q = 0; q < 3; ++q) {
    // dR/d(angle), exactly: each element of R is a cos q + b sin q + c in
    // each angle q, so half the difference of R at q + pi/2 and q - pi/2
    double Ap[3] = {ang[0], ang[1], ang[2]}, Am[3] = {ang[0], ang[1], ang[2]};
    Ap[q] += PI / 2.0;
    Am[q] -= PI / 2.0;
    double Rp[3][3], Rm[3][3];
    rotation(Ap[0], Ap[1], Ap[2], Rp);
    rotation(Am[0], Am[1], Am[2], Rm);
    for (int r = 0; r < 3; ++r)
      for (int s = 0; s < 3; ++s) c.dR[q][r][s] = 0.5 * (Rp[r][s] - Rm[r][s]);
  }
  c.done = true;
  if (io::unit_connected(7) && (code == "ELLI" || code == "CYLI" || code == "PARA")) {
    std::string line = korv::fixed_text(at.Label, 6) + io::fmt("(3F9.5)", x(1), x(2), x(3));
    // Value numbers in printing order: dimensions, then angles with 27 ahead of 26, then weights.
    // The counts in n must match the lengths of these lists.
    static const int elli[] = {19, 20, 21, 22, 27, 26, 28, 29, 30, 31};
    static const int cyli[] = {19, 20, 21, 27, 26, 28, 29, 30};
    static const int para[] = {19, 20, 21, 22, 23, 24, 27, 26, 28, 29, 30};
    const int* list = code == "ELLI" ? elli : code == "CYLI" ? cyli : para;
    const int n = code == "ELLI" ? 10 : code == "CYLI" ? 8 : 11;
    for (int k = 0; k < n; ++k) line += io::fmt("(F10.4)", x(list[k]));
    io::write_line(7, line);
  }
  return a - 1;
}

void Particle_Form_Factor(int p, int ph, int N, int a, float s2f, const float* hp, float& fr, float& fi, float* dfr,
                          float* dfi) {
  const int nv = 64;
  // Derivatives need both arrays; with only one given, neither is cleared nor filled. Clearing
  // comes before the branches because several of them return early.
  if (dfr && dfi)
    for (int k = 0; k < nv; ++k) dfr[k] = dfi[k] = 0.0f;
  const Refine_Atom_Type& at = Job.Atoms(a);
  const auto& x = at.Values;
  const std::string code = korv::fixed_text(at.Typ, 4);
  const int j = std::abs(N);
  const double s2 = s2f;
  const double Q = 4.0 * PI * std::sqrt(s2);
  const bool want = dfr && dfi && Run_Arrays.Param.N_Refined > 0 && std::abs(Job.Options.Cry) <= 1 &&
                    !(ph <= Crystal_Kernel_Phases.size() && Crystal_Kernel_Phases(ph).No_Atom_Codes);
  // These defaults are the result for multipole codes, unknown codes and an SPHE of a kind other
  // than 1 or 2.
  fr = 1.0f;
  fi = 0.0f;
  if (code == "ANOM") {
    fr = static_cast<float>(xray_f(p, j, s2) + x(19));
    fi = x(20);
    if (want && at.Numbers(19) != 0) dfr[18] = 1.0f;
    if (want && at.Numbers(20) != 0) dfi[19] = 1.0f;
    return;
  }
  if (code == "SPHS" || code == "SPHE") {
    double f = xray_f(p, j, s2) + Species.Species_Fp(j, p);
    if (std::abs(Job.Patterns(p).Phase(ph).Jtyp) == 4 && s2 > 0)
      f = 0.023934 * (Species.Species_Coeff(11, j, p) - f) / s2;
    const double R = x(19), w = x(20), xr = Q * R;
    if (code == "SPHS") {
      fr = static_cast<float>(w * f * sinc(xr));
      fi = Species.Species_Fpp(j, p);
      if (want && at.Numbers(19) != 0) dfr[18] = static_cast<float>(w * f * dsinc(xr) * Q);
      if (want && at.Numbers(20) != 0) dfr[19] = static_cast<float>(f * sinc(xr));
      return;
    }
    // Value 21 selects the sphere function, truncated to an integer, so it is a switch and gets no
    // derivative.
    const int kind = static_cast<int>(x(21));
    double F = 1.0, dF = 0.0;
    if (kind == 1) {
      F = phi3(xr);
      dF = dphi3(xr);
    } else if (kind == 2) {
      F = j5(xr);
      dF = dj5(xr);
    } else {
      return;
    }
    fr = static_cast<float>(w * F);
    if (want && at.Numbers(20) != 0) dfr[19] = static_cast<float>(F);
    if (want && at.Numbers(19) != 0) dfr[18] = static_cast<float>(w * Q * dF);
    return;
  }
  if (multipole(code)) return;

  // an oriented object: cached per cycle, sized by the job's atoms
  const Cached& c = Cache[static_cast<size_t>(Particle_Object_Setup(a, code))];
  if (code != "CYLI" && code != "PARA" && code != "ELLI") return;
  // v = M h' (Cartesian, |v| = Q), u = R^T v in the object frame
  const auto& M = Job.Phases(ph).Cell.BL_M;
  double v[3];
  // With a cubic cell of edge 10, M is 0.1 on the diagonal, so h' = (3, 4, 0) gives v = 2 pi (0.3,
  // 0.4, 0) and Q = pi.
  for (int i = 0; i < 3; ++i) v[i] = 2.0 * PI * (M(i + 1, 1) * hp[0] + M(i + 1, 2) * hp[1] + M(i + 1, 3) * hp[2]);
  double u[3];
  for (int i = 0; i < 3; ++i) u[i] = c.R[0][i] * v[0] + c.R[1][i] * v[1] + c.R[2][i] * v[2];
  double grad[3], d[13];
  const double f = Object_Form_Factor(code, c.vals, u, grad, d);
  fr = static_cast<float>(f);
  if (!want) return;
  // Value n has its derivative at dfr[n - 1]: d[0 .. 5] go to values 19 .. 24 and d[10 .. 12] to
  // the weights 29 .. 31. Unlike the branches above, Numbers is not consulted here.
  for (int k = 0; k < 6; ++k) dfr[18 + k] = static_cast<float>(d[k]);
  for (int k = 0; k < 3; ++k) dfr[28 + k] = static_cast<float>(d[10 + k]);
  for (int q = 0; q < 3; ++q) {
    double g = 0.0;
    for (int i = 0; i < 3; ++i) {
      // v does not depend on the angles, so du/dq = (dR/dq)^T v, and its product with grad is the
      // derivative by angle q, stored for values 26 .. 28.
      const double dui = c.dR[q][0][i] * v[0] + c.dR[q][1][i] * v[1] + c.dR[q][2][i] * v[2];
      g += grad[i] * dui;
    }
    dfr[25 + q] = static_cast<float>(g);
  }
}

}  // namespace refine
