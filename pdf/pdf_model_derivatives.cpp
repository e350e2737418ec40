// G(r) of every pattern with its derivatives by the pattern, phase, cell
// and atom parameters, summed pair by pair over +-2.12 FWHM (no sharpening,
// no particle-size envelope).  The width of a pair follows the correlated
// motion model of Jeong et al., J. Phys. Chem. A 103 (1999) 921:
// sigma'^2 = sigma^2 (1 - delta1/r - delta2/r^2 + Qbroad^2 r^2); the
// anisotropic variance along u is u.G.L.U.L.G.u (Trueblood et al., Acta
// Cryst. A52 (1996) 770), L = diag(a*, b*, c*).
#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <vector>

#include "korv_string_utilities.h"
#include "korv_text.h"
#include "pdf_calculation.h"
#include "pdf_codes.h"
#include "pdf_program.h"
#include "pdf_structure.h"

namespace pdf {

namespace {

constexpr double four_pi = 12.566370614359172;
constexpr double pi = 3.141592653589793;

using Mat3 = std::array<std::array<double, 3>, 3>;

// Halves away from zero; beyond the range of an int, its end.
int nint_away(double x) {
  if (!(std::fabs(x) < 2147483647.0)) return x > 0.0 ? INT_MAX : x < 0.0 ? INT_MIN : 0;
  return static_cast<int>(std::lround(x));
}

Mat3 product(const Mat3& A, const Mat3& B) {
  Mat3 C{};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) {
      double s = 0.0;
      for (int k = 0; k < 3; ++k) s += A[i][k] * B[k][j];
      C[i][j] = s;
    }
  return C;
}

// G L X L G of a symmetric X (G the direct metric, L = diag(a*, b*, c*)).
Mat3 metric_sandwich(const korv::Cell_Type& cell, const Mat3& X) {
  Mat3 G{}, LXL{};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) {
      G[i][j] = cell.GD(i + 1, j + 1);
      LXL[i][j] = double(cell.rec_len(i + 1)) * X[i][j] * double(cell.rec_len(j + 1));
    }
  return product(product(G, LXL), G);
}

Mat3 symmetric_of(const korv::Vec<float, 6>& u) {
  return {{{u(1), u(4), u(5)}, {u(4), u(2), u(6)}, {u(5), u(6), u(3)}}};
}

bool atom_refined(const korv::Atom_Type& a) {
  if (a.occ_code != 0 || a.biso_code != 0) return true;
  for (int q = 1; q <= 3; ++q)
    if (a.x_code(q) != 0) return true;
  for (int q = 1; q <= 6; ++q)
    if (a.u_code(q) != 0) return true;
  return false;
}

bool isotropic(const korv::Atom_Type& a) { return korv::text_equal(korv::trimmed(a.th_type), "isotr"); }

}  // namespace

bool Calculate_PDF_With_Derivatives(PDF_Job_Type& job, const PDF_Codes_Type& codes, korv::Array2<float>* D) {
  init_err_pdf();
  const korv::NonAtomic_Parameter_List_Type& L = codes.PDF_NonAtomic_Parameters;
  const std::vector<bool> PDF_Free = Free_Of_List(L);
  auto code_of = [&L](int l) { return l >= 1 && l <= L.num_params ? L.params(l).code : 0; };
  auto free_of = [&PDF_Free](int l) { return l >= 1 && size_t(l) <= PDF_Free.size() && PDF_Free[size_t(l - 1)]; };
  // d(value)/d(parameter): the multiplier, with the sign of the value for
  // the damping and broadening, which the pattern takes by their size.
  auto mult_of = [&L](int l, bool by_size) {
    if (l < 1 || l > L.num_params) return 0.0;
    const double m = L.params(l).multiplier;
    return by_size && L.params(l).value < 0.0f ? -m : m;
  };
  const int np = codes.n_free;
  const int cols = D ? D->cols() : 0;
  auto column_ok = [cols](int col) { return col >= 1 && col <= cols; };
  const int P = job.Num_Patterns, F = job.Num_Phases;
  // The pattern parameters are addressed at the last pattern's entries.
  const int l_scale = Params_Per_Pattern * P - 2, l_damp = Params_Per_Pattern * P - 1, l_broad = Params_Per_Pattern * P;
  const double deg = pi / 180.0;

  for (int ip = 1; ip <= P; ++ip) {
    PDF_Pattern& pat = job.Job_Patterns(ip);
    const int n = pat.npts;
    if (n < 1) continue;
    const int rows = D ? std::min(D->rows(), n) : 0;
    const double dr = pat.step, s = pat.Scale;
    std::vector<double> E(size_t(n), 1.0);
    if (pat.Qdamp > 0.0f)
      for (int k = 1; k <= n; ++k) {
        const double q = double(pat.Qdamp) * pat.r(k);
        E[size_t(k - 1)] = std::exp(-0.5 * q * q);
      }
    const double lo = std::max(double(pat.rmin) - 0.5, 0.1), hi = double(pat.rmax) + 0.5;
    const double L1 = lo * lo, L2 = hi * hi;
    if (pat.Gcalc.size() != n) pat.Gcalc = korv::Array1<float>(n, 0.0f);
    pat.Gcalc.fill(0.0f);
    std::vector<float> S(size_t(n), 0.0f);
    std::vector<std::vector<float>> G_phase;
    std::vector<float> g(size_t(n), 0.0f);

    for (int j = 1; j <= F; ++j) {
      std::fill(S.begin(), S.end(), 0.0f);
      PDF_Phase& ph = job.Job_Phases(j);
      PDF_Structure& str = job.Phase_Structure(j);
      const korv::Cell_Type& cell = str.Cell;
      int nt = 0;
      std::vector<korv::Vec3f> list;
      Set_Lattice_Translations(cell, pat.rmin, pat.rmax, nt, list);
      // Values from the phase's structure, codes and multipliers from its
      // atom list.
      korv::Atom_List_Type& A = str.Atoms;
      korv::Atom_List_Type& CA = job.Phase_Atoms(j);
      const korv::Atom_List_Type& SC = str.Supercell_Atoms;
      const int na = std::min(A.natoms, CA.natoms), N = SC.natoms;
      bool Aj = false;
      for (int i = 1; i <= na; ++i) Aj = Aj || atom_refined(CA.atom(i));
      Pair_Type_Table kinds;
      const std::vector<float>& means = ph.Scatt_Mean;
      const float mean = size_t(ip) <= means.size() ? means[size_t(ip - 1)] : 0.0f;
      if (!Set_Pair_Kinds(str, pat.Jobtype, mean, kinds)) return false;
      const int mG = std::max(job.Phase_SpG(j).Multiplicity, 1);
      // The phase's entries of the list (eleven a phase: the size and the
      // sharpening factor after the cell get no derivative here).
      const int q = Params_Per_Pattern * P + Params_Per_Phase * (j - 1);
      const double d1 = ph.Delta1, d2 = ph.Delta2, Qb = pat.Qbroad;
      const double la[3] = {cell.cell_len(1), cell.cell_len(2), cell.cell_len(3)};
      double ca[3], sa[3];
      for (int k = 0; k < 3; ++k) {
        ca[k] = std::cos(cell.cell_ang(k + 1) * deg);
        sa[k] = std::sin(cell.cell_ang(k + 1) * deg);
      }
      double Gm[3][3];
      for (int u = 0; u < 3; ++u)
        for (int v = 0; v < 3; ++v) Gm[u][v] = cell.GD(u + 1, v + 1);

      // The quantities refined in this phase, each with its column: what it
      // changes of a pair (the weight, the vector d, the metric, the
      // reciprocal lengths, the widths) is taken pair by pair below.
      enum class Kind { Qbroad, Delta1, Delta2, Cell, X, Occ, Biso, U };
      struct Quantity {
        Kind kind;
        int col = 0;
        double mult = 1.0;
        int atom = 0, axis = 0;  // the atom of the asymmetric unit; cell entry 0..5, axis 0..2, U 1..6
      };
      // The occupancies hold mult / (general multiplicity) as their
      // multiplier.
      for (int i = 1; i <= na; ++i) {
        korv::Atom_Type& ai = A.atom(i);
        const double mu = double(ai.mult) / mG;
        ai.occ_mult = float(mu);
        CA.atom(i).occ_mult = float(mu);
      }
      std::vector<Quantity> Qs;
      if (D && np > 0) {
        auto global = [&](int l, Kind kind, int axis, bool by_size) {
          if (code_of(l) != 0 && free_of(l)) Qs.push_back({kind, code_of(l), mult_of(l, by_size), 0, axis});
        };
        global(l_broad, Kind::Qbroad, 0, true);
        global(q + 2, Kind::Delta1, 0, false);
        global(q + 3, Kind::Delta2, 0, false);
        for (int m = 0; m < 6; ++m) global(q + 4 + m, Kind::Cell, m, false);
        if (Aj) {
          const std::vector<std::array<bool, 11>> Atom_Free = Atom_Free_Flags(CA);
          for (int i = 1; i <= na; ++i) {
            const korv::Atom_Type& a = CA.atom(i);
            const std::array<bool, 11>& fr = Atom_Free[size_t(i - 1)];
            for (int c = 1; c <= 3; ++c)
              if (a.x_code(c) >= 1 && fr[size_t(1 + c)]) Qs.push_back({Kind::X, a.x_code(c), a.x_mult(c), i, c - 1});
            if (a.biso_code >= 1 && fr[1]) Qs.push_back({Kind::Biso, a.biso_code, a.biso_mult, i, 0});
            for (int m = 1; m <= 6; ++m)
              if (a.u_code(m) >= 1 && fr[size_t(4 + m)]) Qs.push_back({Kind::U, a.u_code(m), a.u_mult(m), i, m});
          }
          // The occupancies after all the other quantities.
          for (int i = 1; i <= na; ++i) {
            const korv::Atom_Type& a = CA.atom(i);
            if (a.occ_code >= 1 && Atom_Free[size_t(i - 1)][0]) Qs.push_back({Kind::Occ, a.occ_code, a.occ_mult, i, 0});
          }
        }
      }
      std::vector<double> raw(Qs.size() * size_t(n), 0.0);  // the phase's raw pair sums, n per quantity
      std::vector<double> dw(Qs.size()), drr(Qs.size()), dsig(Qs.size()), dfq(Qs.size());
      // The metric's and the reciprocal lengths' derivatives by the six cell
      // entries (lengths per A, angles per degree): dG[m] and dlnN[m][k] =
      // dln(a*_k)/dp, a*_k = sin(angle_k)/(len_k sqrt W), W = 1 - cos^2 al
      // - cos^2 be - cos^2 ga + 2 cos al cos be cos ga (International Tables
      // Vol. B, 1.1.3).
      const double W = 1.0 - ca[0] * ca[0] - ca[1] * ca[1] - ca[2] * ca[2] + 2.0 * ca[0] * ca[1] * ca[2];
      double dG[6][3][3] = {}, dlnN[6][3] = {};
      {
        const double &a = la[0], &b = la[1], &c = la[2];
        dG[0][0][0] = 2 * a, dG[0][0][1] = dG[0][1][0] = b * ca[2], dG[0][0][2] = dG[0][2][0] = c * ca[1];
        dG[1][1][1] = 2 * b, dG[1][0][1] = dG[1][1][0] = a * ca[2], dG[1][1][2] = dG[1][2][1] = c * ca[0];
        dG[2][2][2] = 2 * c, dG[2][0][2] = dG[2][2][0] = a * ca[1], dG[2][1][2] = dG[2][2][1] = b * ca[0];
        dG[3][1][2] = dG[3][2][1] = -b * c * sa[0] * deg;
        dG[4][0][2] = dG[4][2][0] = -a * c * sa[1] * deg;
        dG[5][0][1] = dG[5][1][0] = -a * b * sa[2] * deg;
        for (int k = 0; k < 3; ++k) dlnN[k][k] = -1.0 / la[k];
        for (int m = 0; m < 3; ++m) {
          const double dW = 2.0 * sa[m] * (ca[m] - ca[(m + 1) % 3] * ca[(m + 2) % 3]);
          for (int k = 0; k < 3; ++k)
            dlnN[3 + m][k] = ((k == m && sa[m] != 0.0 ? ca[m] / sa[m] : 0.0) - (W > 0.0 ? dW / (2.0 * W) : 0.0)) * deg;
        }
      }

      for (int i = 1; i <= na; ++i) {
        korv::Atom_Type& ai = A.atom(i);
        const double mu = double(ai.mult) / mG;
        const double omega = ai.occ / mu;
        for (int e = 1; e <= N; ++e) {
          const korv::Atom_Type& ae = SC.atom(e);
          const int p = e <= str.Parent.size() ? str.Parent(e) : 0;
          if (p < 1 || p > na) continue;
          const double amp = kinds.pair_weight(kinds.pair_index(p, i));
          const double w = ai.mult * omega * ae.occ * amp;
          const double mu_p = double(A.atom(p).mult) / mG;
          const bool iso = isotropic(ai) && isotropic(ae);
          // The width of an anisotropic pair along d: d.M.d / r^2 with M =
          // G L U L G, U the sum of the two atoms' U (an isotropic pair's
          // width does not follow the direction: no matrix).
          Mat3 LUL{}, M{};
          if (!iso) {
            Mat3 U = symmetric_of(ai.u);
            const Mat3 Ue = symmetric_of(ae.u);
            for (int u = 0; u < 3; ++u)
              for (int v = 0; v < 3; ++v) {
                U[u][v] += Ue[u][v];
                LUL[u][v] = double(cell.rec_len(u + 1)) * U[u][v] * double(cell.rec_len(v + 1));
              }
            M = metric_sandwich(cell, U);
          }
          // The rotation of the operator that made atom e from its parent.
          Mat3 R{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
          const int op = e <= str.Atom_Operator_Number.size() ? str.Atom_Operator_Number(e) : 1;
          if (op >= 1 && size_t(op) <= str.Op_Rotation.size())
            for (int u = 0; u < 3; ++u)
              for (int v = 0; v < 3; ++v) R[u][v] = str.Op_Rotation[size_t(op - 1)](u + 1, v + 1);

          for (int t = 1; t <= nt; ++t) {
            const korv::Vec3f& tv = list[size_t(t - 1)];
            double dv[3];
            for (int c = 0; c < 3; ++c) dv[c] = double(ae.x(c + 1)) - ai.x(c + 1) + tv(c + 1);
            double r2 = 0.0;
            for (int c = 1; c <= 3; ++c) {
              const double v = cell.Cr_Orth_cel(c, 1) * dv[0] + cell.Cr_Orth_cel(c, 2) * dv[1] +
                               cell.Cr_Orth_cel(c, 3) * dv[2];
              r2 += v * v;
            }
            if (r2 < L1 || r2 > L2) continue;
            const double r = std::sqrt(r2);
            double gd[3], md[3];
            for (int u = 0; u < 3; ++u) {
              gd[u] = Gm[u][0] * dv[0] + Gm[u][1] * dv[1] + Gm[u][2] * dv[2];
              md[u] = M[u][0] * dv[0] + M[u][1] * dv[1] + M[u][2] * dv[2];
            }
            double sig2 = 0.0;
            if (iso) {
              sig2 = (double(ai.biso) + ae.biso) * 0.012665148;
            } else {
              sig2 = (dv[0] * md[0] + dv[1] * md[1] + dv[2] * md[2]) / r2;
            }
            if (sig2 < 0.0) continue;
            const double f = (r2 * Qb * Qb + 1.0) - d1 / r - d2 / r2;
            if (f < 0.0) continue;
            const double sp2 = f * sig2, sp = std::sqrt(sp2);
            // A width of zero has no profile: such a translation adds nothing.
            if (!(sp > 0.0)) continue;
            const double ratio = r < ph.Rcut ? double(ph.Sratio) : 1.0;
            const double H = 2.35482 * sp * ratio, sH2 = sp2 * ratio * ratio;
            const int k2 = std::min(n, nint_away((r - pat.rmin + 2.12 * H) / dr + 1.0));
            const int k1 = std::max(1, nint_away((r - pat.rmin - 2.12 * H) / dr + 1.0));
            if (k2 < k1) continue;
            for (int k = k1; k <= k2; ++k) {
              g[size_t(k - 1)] = Gaussian_Value(float(pat.r(k) - r), float(H));
              S[size_t(k - 1)] += float(w * g[size_t(k - 1)]);
            }
            if (Qs.empty()) continue;

            // What each quantity changes of this pair: the weight w, the
            // distance r, the variance sigma^2 and the factor f.
            const double fr = 2.0 * r * Qb * Qb + d1 / r2 + 2.0 * d2 / (r2 * r);  // df/dr
            for (size_t a = 0; a < Qs.size(); ++a) {
              const Quantity& Q = Qs[a];
              double w_ = 0.0, r_ = 0.0, s_ = 0.0, f_ = 0.0;
              switch (Q.kind) {
                case Kind::Qbroad: f_ = 2.0 * Qb * r2; break;
                case Kind::Delta1: f_ = -1.0 / r; break;
                case Kind::Delta2: f_ = -1.0 / r2; break;
                case Kind::Cell: {
                  const int m = Q.axis;
                  double dq[3], q2 = 0.0;
                  for (int u = 0; u < 3; ++u) dq[u] = dG[m][u][0] * dv[0] + dG[m][u][1] * dv[1] + dG[m][u][2] * dv[2];
                  for (int u = 0; u < 3; ++u) q2 += dv[u] * dq[u];
                  r_ = q2 / (2.0 * r);
                  if (!iso) {
                    // d(d.M.d) = 2 (dG d).LUL.(G d) + (G d).dLUL.(G d), dLUL_uv =
                    // LUL_uv (dln a*_u + dln a*_v).
                    double dm = 0.0;
                    for (int u = 0; u < 3; ++u)
                      for (int v = 0; v < 3; ++v)
                        dm += 2.0 * dq[u] * LUL[u][v] * gd[v] + gd[u] * LUL[u][v] * (dlnN[m][u] + dlnN[m][v]) * gd[v];
                    s_ = dm / r2 - sig2 * q2 / r2;
                  }
                  break;
                }
                case Kind::X: {
                  // d = R x(p) + ... - x(i) + t: d moves by -e_axis for atom i
                  // and by the column R e_axis for the parent.
                  double dd[3] = {0, 0, 0};
                  if (Q.atom == i) dd[Q.axis] -= 1.0;
                  if (Q.atom == p)
                    for (int u = 0; u < 3; ++u) dd[u] += R[u][Q.axis];
                  const double gdd = gd[0] * dd[0] + gd[1] * dd[1] + gd[2] * dd[2];
                  r_ = gdd / r;
                  if (!iso) s_ = 2.0 * (md[0] * dd[0] + md[1] * dd[1] + md[2] * dd[2]) / r2 - 2.0 * sig2 * r_ / r;
                  break;
                }
                case Kind::Biso:
                  if (iso) s_ = ((Q.atom == i) + (Q.atom == p)) * 0.012665148;
                  break;
                case Kind::U: {
                  // The U of atom i as it stands; the parent's as its image, R U R^T.
                  if (iso) break;
                  const int uk[6] = {0, 1, 2, 0, 0, 1}, ul[6] = {0, 1, 2, 1, 2, 2};
                  const int k = uk[Q.axis - 1], l = ul[Q.axis - 1];
                  const double nkl = double(cell.rec_len(k + 1)) * cell.rec_len(l + 1) * (k == l ? 1.0 : 2.0);
                  if (Q.atom == i) s_ += nkl * gd[k] * gd[l] / r2;
                  if (Q.atom == p) {
                    double h[3];
                    for (int u = 0; u < 3; ++u) h[u] = R[0][u] * gd[0] + R[1][u] * gd[1] + R[2][u] * gd[2];
                    s_ += nkl * h[k] * h[l] / r2;
                  }
                  break;
                }
                case Kind::Occ:
                  // w = m_i (o_i / mu_i) o_e amp, o_e = o_p / mu_p
                  if (Q.atom == i) w_ += ai.mult / mu * ae.occ * amp;
                  if (Q.atom == p) w_ += ai.mult * omega * amp / mu_p;
                  break;
              }
              dw[a] = w_ * Q.mult;
              drr[a] = r_ * Q.mult;
              dsig[a] = s_ * Q.mult;
              dfq[a] = (f_ + fr * r_) * Q.mult;
            }
            // g = 0.9394/H exp(-4 ln2 x^2/H^2), x = r_k - r, H = 2.35482 sigma'
            // Sratio, sigma'^2 = f sigma^2: dg = g (x/sH^2) dr + g (x^2/sH^2 - 1)
            // (dsigma^2/sigma^2 + df/f)/2.
            for (size_t a = 0; a < Qs.size(); ++a) {
              if (dw[a] == 0.0 && drr[a] == 0.0 && dsig[a] == 0.0 && dfq[a] == 0.0) continue;
              const double wid = 0.5 * (dsig[a] / sig2 + dfq[a] / f);
              double* out = raw.data() + a * size_t(n);
              for (int k = k1; k <= k2; ++k) {
                const double x = pat.r(k) - r, gk = g[size_t(k - 1)];
                out[k - 1] += dw[a] * gk + w * gk * (x / sH2 * drr[a] + (x * x / sH2 - 1.0) * wid);
              }
            }
          }
        }
      }

      // The phase's G(r) and its share of Gcalc.
      const double rho0 = ph.num_dens, xj = ph.Xfract;
      for (int k = 1; k <= n; ++k) {
        const float rk = pat.r(k);
        const float first = rk > 0.0f && N > 0 ? S[size_t(k - 1)] / float(N) / rk : 0.0f;
        S[size_t(k - 1)] = float(double(first) - four_pi * rho0 * rk);
        pat.Gcalc(k) += float(xj * S[size_t(k - 1)]);
      }
      G_phase.push_back(S);
      if (!D) continue;
      // The columns of this phase's quantities: s E x_j (raw / N / r - 4 pi
      // r drho0), the density rho0 = m sum(occ) / V following the cell and
      // the occupancies when the job does not give it.
      const double NN = std::max(N, 1);
      const bool follows = ph.Dns < 0.0f;
      const double V = cell.cell_vol;
      for (size_t a = 0; a < Qs.size(); ++a) {
        const Quantity& Q = Qs[a];
        if (!column_ok(Q.col)) continue;
        double drho = 0.0;
        if (follows && Q.kind == Kind::Cell) {
          const int m = Q.axis;
          if (m < 3) {
            drho = -rho0 / la[m];
          } else if (W > 0.0) {
            const int u = m - 3, v = (u + 1) % 3, x = (u + 2) % 3;
            drho = -rho0 * sa[u] * (ca[u] - ca[v] * ca[x]) / W * deg;
          }
        } else if (follows && Q.kind == Kind::Occ && V > 0.0) {
          drho = mG / V;
        }
        drho *= Q.mult;
        const double* in = raw.data() + a * size_t(n);
        for (int k = 1; k <= rows; ++k) {
          const double rk = pat.r(k);
          const double v = (rk > 0.0 ? in[k - 1] / NN / rk : 0.0) - four_pi * rk * drho;
          (*D)(k, Q.col) += float(E[size_t(k - 1)] * s * xj * v);
        }
      }
    }

    // Pattern finish: the scale (the G before the scale, damped), the
    // fractions (each of the first F - 1 against the last, which is one
    // minus the others and has no derivative of its own), the damping.
    if (D && column_ok(code_of(l_scale)) && free_of(l_scale))
      for (int k = 1; k <= rows; ++k)
        (*D)(k, code_of(l_scale)) = float(mult_of(l_scale, false) * pat.Gcalc(k) * E[size_t(k - 1)]);
    for (int k = 1; k <= n; ++k) pat.Gcalc(k) = float(pat.Gcalc(k) * s * E[size_t(k - 1)]);
    if (D)
      for (int i = 1; i <= F; ++i) {
        const int l = Params_Per_Pattern * P + Params_Per_Phase * (i - 1) + 1;
        if (!column_ok(code_of(l)) || !free_of(l)) continue;
        const std::vector<float>& Gi = G_phase[size_t(i - 1)];
        const std::vector<float>& GF = G_phase[size_t(F - 1)];
        for (int k = 1; k <= rows; ++k)
          (*D)(k, code_of(l)) =
              i < F ? float(mult_of(l, false) * E[size_t(k - 1)] * s * (double(Gi[size_t(k - 1)]) - GF[size_t(k - 1)]))
                    : 0.0f;
      }
    if (D && column_ok(code_of(l_damp)) && free_of(l_damp))
      for (int k = 1; k <= rows; ++k)
        (*D)(k, code_of(l_damp)) =
            float(-mult_of(l_damp, true) * pat.Gcalc(k) * pat.Qdamp * pat.r(k) * pat.r(k));
    if (pat.Qmax_Term) {
      Apply_Qmax_Termination(pat.Gcalc, n, pat.step, pat.Qmax);
      if (D && np > 0) {
        korv::Array1<float> col(n, 0.0f);
        for (int c = 1; c <= std::min(np, cols); ++c) {
          for (int k = 1; k <= n; ++k) col(k) = k <= D->rows() ? (*D)(k, c) : 0.0f;
          Apply_Qmax_Termination(col, n, pat.step, pat.Qmax);
          for (int k = 1; k <= rows; ++k) (*D)(k, c) = col(k);
        }
      }
    }
  }
  return true;
}

}  // namespace pdf
