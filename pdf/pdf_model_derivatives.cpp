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
  const int np = codes.n_free;
  const int cols = D ? D->cols() : 0;
  auto column_ok = [cols](int col) { return col >= 1 && col <= cols; };
  const int P = job.Num_Patterns, F = job.Num_Phases;
  // The pattern parameters are addressed at the last pattern's entries.
  const int l_scale = Params_Per_Pattern * P - 2, l_damp = Params_Per_Pattern * P - 1, l_broad = Params_Per_Pattern * P;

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
    std::vector<float> S(size_t(n), 0.0f), W, T, g;
    g.resize(size_t(n));
    // Rewrites column col of D over the pattern's rows, v -> rule(k, v), for
    // a free parameter.
    auto convert = [&](int col, bool free, auto&& rule) {
      if (!free || !column_ok(col)) return;
      for (int k = 1; k <= rows; ++k) {
        float& v = (*D)(k, col);
        v = float(rule(k, double(v)));
      }
    };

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
      if (D) {
        W.assign(size_t(n), 0.0f);
        T.assign(size_t(n), 0.0f);
      }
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
        ca[k] = std::cos(cell.cell_ang(k + 1) * pi / 180.0);
        sa[k] = std::sin(cell.cell_ang(k + 1) * pi / 180.0);
      }
      double Gm[3][3];
      for (int u = 0; u < 3; ++u)
        for (int v = 0; v < 3; ++v) Gm[u][v] = cell.GD(u + 1, v + 1);

      for (int i = 1; i <= na; ++i) {
        korv::Atom_Type& ai = A.atom(i);
        const korv::Atom_Type& ci = CA.atom(i);
        const double mu = double(ai.mult) / mG;
        ai.occ_mult = float(mu);
        CA.atom(i).occ_mult = float(mu);
        const double omega = ai.occ / mu;
        for (int e = 1; e <= N; ++e) {
          const korv::Atom_Type& ae = SC.atom(e);
          const int p = e <= str.Parent.size() ? str.Parent(e) : 0;
          if (p < 1 || p > na) continue;
          const korv::Atom_Type& cp = CA.atom(p);
          const double w = ai.mult * omega * ae.occ * kinds.pair_weight(kinds.pair_index(p, i));
          const bool iso = isotropic(ai) && isotropic(ae);
          // The width matrix of an anisotropic pair (an isotropic pair's width
          // does not follow the direction: no matrix).
          Mat3 M{};
          if (!iso) {
            Mat3 U = symmetric_of(ai.u);
            const Mat3 Ue = symmetric_of(ae.u);
            for (int u = 0; u < 3; ++u)
              for (int v = 0; v < 3; ++v) U[u][v] += Ue[u][v];
            M = metric_sandwich(cell, U);
          }
          // The rotation of the operator that made atom e.
          Mat3 R{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
          const int op = e <= str.Atom_Operator_Number.size() ? str.Atom_Operator_Number(e) : 1;
          if (op >= 1 && size_t(op) <= str.Op_Rotation.size())
            for (int u = 0; u < 3; ++u)
              for (int v = 0; v < 3; ++v) R[u][v] = str.Op_Rotation[size_t(op - 1)](u + 1, v + 1);

          // The matrices of the U derivatives of the pair, the same for every
          // translation.
          bool any_u = false;
          for (int m = 1; m <= 6; ++m) any_u = any_u || ci.u_code(m) >= 1 || cp.u_code(m) >= 1;
          std::array<Mat3, 7> Zu{};
          if (D && np > 0 && Aj && any_u) {
            const Mat3 Ai = symmetric_of(ci.u_mult), Ap = symmetric_of(cp.u_mult);
            for (int m = 1; m <= 6; ++m) {
              const int Ui = ci.u_code(m), Up = cp.u_code(m);
              if (Ui == 0 && Up == 0) continue;
              double eps[7] = {};
              if (Ui >= 1 || (Ui <= 0 && Up >= 1)) eps[m] = 1.0;
              const double tv3[3] = {std::min(1.0, eps[1] + eps[4] + eps[5]), std::min(1.0, eps[4] + eps[2] + eps[6]),
                                     std::min(1.0, eps[3] + eps[5] + eps[6])};
              Mat3 Ki{}, Kp{};
              for (int u = 0; u < 3; ++u)
                for (int v = 0; v < 3; ++v) {
                  Ki[u][v] = (Ai[u][0] + Ai[u][1] + Ai[u][2]) * tv3[v];
                  Kp[u][v] = (Ap[u][0] + Ap[u][1] + Ap[u][2]) * tv3[v];
                }
              Mat3 K = product(product(R, Kp), R);
              for (int u = 0; u < 3; ++u)
                for (int v = 0; v < 3; ++v) K[u][v] += Ki[u][v];
              Zu[size_t(m)] = metric_sandwich(cell, K);
            }
          }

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
            double sig2 = 0.0;
            if (iso) {
              sig2 = (double(ai.biso) + ae.biso) * 0.012665148;
            } else {
              for (int u = 0; u < 3; ++u)
                for (int v = 0; v < 3; ++v) sig2 += dv[u] * M[u][v] * dv[v];
              sig2 /= r2;
            }
            if (sig2 < 0.0) continue;
            const double f = (r2 * Qb * Qb + 1.0) - d1 / r - d2 / r2;
            if (f < 0.0) continue;
            const double sp2 = f * sig2, sp = std::sqrt(sp2), sg = std::sqrt(sig2);
            // A width of zero has no profile: such a translation adds nothing.
            if (!(sp > 0.0)) continue;
            double H = 2.35482 * sp;
            if (r < ph.Rcut) H *= ph.Sratio;
            const int k2 = std::min(n, nint_away((r - pat.rmin + 2.12 * H) / dr + 1.0));
            const int k1 = std::max(1, nint_away((r - pat.rmin - 2.12 * H) / dr + 1.0));
            if (k2 < k1) continue;
            for (int k = k1; k <= k2; ++k) {
              g[size_t(k - 1)] = Gaussian_Value(float(pat.r(k) - r), float(H));
              S[size_t(k - 1)] += float(w * g[size_t(k - 1)]);
            }
            if (!D || np <= 0) continue;
            for (int k = k1; k <= k2; ++k) {
              const double x = pat.r(k) - r;
              W[size_t(k - 1)] = float(x * x / sp2 - 1.0);
              T[size_t(k - 1)] = float(x / sp);  // the peak's slope in r, times sigma'
            }
            auto add = [&](int col, auto&& term) {
              if (!column_ok(col)) return;
              for (int k = k1; k <= k2; ++k) (*D)(k, col) += float(term(k));
            };
            auto gk = [&](int k) { return double(g[size_t(k - 1)]); };
            auto Wk = [&](int k) { return double(W[size_t(k - 1)]); };
            auto Tk = [&](int k) { return double(T[size_t(k - 1)]); };

            // Global parameters: Q broadening, delta1, delta2 and the cell.
            for (int l = 1; l <= L.num_params; ++l) {
              const int col = code_of(l);
              if (col == 0) continue;
              if (l == l_broad) {
                const double c = Qb * sig2 * r2 / sp2;
                add(col, [&](int k) { return gk(k) * w * c * Wk(k); });
              } else if (l == q + 2) {
                const double c = sig2 / (sp2 * r);
                add(col, [&](int k) { return gk(k) * w * c * Wk(k); });
              } else if (l == q + 3) {
                const double c = sig2 / (sp2 * r2);
                add(col, [&](int k) { return gk(k) * w * c * Wk(k); });
              } else if (l >= q + 4 && l <= q + 9) {
                const int m = l - q - 4;  // 0..2 a, b, c; 3..5 alpha, beta, gamma
                double rho = 0.0, tau = 0.0;
                const double &dx = dv[0], &dy = dv[1], &dz = dv[2];
                const double &a = la[0], &b = la[1], &c = la[2];
                if (m == 0) rho = (a * dx + b * dy * ca[2] + c * dz * ca[1]) * dx / r;
                if (m == 1) rho = (b * dy + a * dx * ca[2] + c * dz * ca[0]) * dy / r;
                if (m == 2) rho = (c * dz + a * dx * ca[1] + b * dy * ca[0]) * dz / r;
                if (m == 3) rho = -b * c * dy * dz * sa[0] / r;
                if (m == 4) rho = -a * c * dx * dz * sa[1] / r;
                if (m == 5) rho = -a * b * dx * dy * sa[2] / r;
                if (!iso) {
                  if (m <= 2)
                    tau = (M[m][0] * a * dx + M[m][1] * b * dy + M[m][2] * c * dz) * dv[m] / (r2 * sg) - rho * sg / r;
                  else
                    tau = -rho * sg / r;
                }
                if (m >= 3) rho *= pi / 180.0, tau *= pi / 180.0;  // the angles are refined in degrees
                const double vs =
                    (r * Qb * Qb + 0.5 * d1 / r2 + d2 / (r2 * r)) * (sig2 / sp) * rho + (sp / sg) * tau;
                add(col, [&](int k) { return gk(k) * w / sp * (rho * Tk(k) + vs * Wk(k)); });
              }
            }
            if (!Aj) continue;

            // Atom parameters of atom i and of the parent p of atom e.
            double h[3];
            for (int u = 0; u < 3; ++u) {
              h[u] = 0.0;
              for (int v = 0; v < 3; ++v) h[u] += (u == v ? 2.0 * Gm[u][u] : Gm[u][v] + Gm[v][u]) * dv[v];
            }
            const double fp = 2.0 * r * Qb * Qb + d1 / r2 + 2.0 * d2 / (r2 * r);
            for (int qc = 0; qc < 3; ++qc) {
              const int Ci = ci.x_code(qc + 1), Cp = cp.x_code(qc + 1);
              if (Ci == 0 && Cp == 0) continue;
              const double rho_i = Ci != 0 ? -double(ci.x_mult(qc + 1)) * h[qc] / (2.0 * r) : 0.0;
              const double rho_p =
                  Cp != 0 ? double(cp.x_mult(qc + 1)) * (h[0] * R[0][qc] + h[1] * R[1][qc] + h[2] * R[2][qc]) / (2.0 * r)
                          : 0.0;
              const double s0 = la[0] * dv[0] * M[0][qc] + la[1] * dv[1] * M[1][qc] + la[2] * dv[2] * M[2][qc];
              double s1 = s0;
              if (Ci != 0) {
                const double sv = iso ? 0.0 : s0 * la[qc] / (r2 * sg) - rho_i * sg / r;
                const double vs = (sp / sg) * sv + fp * rho_i;
                add(Ci, [&](int k) { return gk(k) * w / sp * (rho_i * Tk(k) + vs * Wk(k)); });
                s1 = sv;
              }
              if (Cp != 0) {
                const double sv = iso ? 0.0 : s1 * la[qc] / (r2 * sg) - rho_p * sg / r;
                const double vs = (sp / sg) * sv + fp * rho_p;
                add(Cp, [&](int k) { return gk(k) * w / sp * (rho_p * Tk(k) + vs * Wk(k)); });
              }
            }
            if (ci.occ_code != 0) {
              const double c = mu / ai.occ - 1.0 / N;
              add(ci.occ_code, [&](int k) { return gk(k) * w * c; });
            }
            if (cp.occ_code != 0) {
              const double c = 1.0 / ae.occ - 1.0 / N;
              add(cp.occ_code, [&](int k) { return gk(k) * w * c; });
            }
            if (ci.biso_code != 0) add(ci.biso_code, [&](int k) { return gk(k) * w * Wk(k) / sig2; });
            if (cp.biso_code != 0) add(cp.biso_code, [&](int k) { return gk(k) * w * Wk(k) / sig2; });
            if (!any_u) continue;
            for (int m = 1; m <= 6; ++m) {
              const int Ui = ci.u_code(m), Up = cp.u_code(m);
              if (Ui == 0 && Up == 0) continue;
              const Mat3& Z = Zu[size_t(m)];
              double phi = 0.0;
              for (int u = 0; u < 3; ++u)
                for (int v = 0; v < 3; ++v) phi += dv[u] * Z[u][v] * dv[v];
              phi /= 2.0 * r2 * sig2;
              if (Ui >= 1) add(Ui, [&](int k) { return gk(k) * w * phi * Wk(k); });
              if (Up >= 1) add(Up, [&](int k) { return gk(k) * w * phi * Wk(k); });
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
      if (!D) continue;
      const double NN = std::max(N, 1);
      auto per = [&](int k) { return pat.r(k) > 0.0f ? 1.0 / NN / pat.r(k) : 0.0; };
      // Phase conversions.
      if (column_ok(code_of(q + 1)))
        for (int k = 1; k <= rows; ++k) (*D)(k, code_of(q + 1)) = S[size_t(k - 1)];
      convert(code_of(l_broad), free_of(l_broad),
              [&](int k, double v) { return E[size_t(k - 1)] * s * xj * v * per(k); });
      for (int l : {q + 2, q + 3})
        convert(code_of(l), free_of(l),
                [&](int k, double v) { return -E[size_t(k - 1)] * (s * 0.5 * xj) * v * per(k); });
      for (int m = 0; m < 3; ++m) {
        const int l = q + 4 + m;
        convert(code_of(l), free_of(l), [&](int k, double v) {
          return E[size_t(k - 1)] * s * xj * (pat.r(k) * four_pi * rho0 / la[m] + v * per(k));
        });
      }
      const bool angles = code_of(q + 7) != 0 || code_of(q + 8) != 0 || code_of(q + 9) != 0;
      if (angles) {
        const double V = cell.cell_vol, abc = la[0] * la[1] * la[2];
        const double kappa = four_pi * rho0 * abc * abc / (V * V);
        for (int m = 0; m < 3; ++m) {
          const int l = q + 7 + m;
          const double c = (ca[m] - ca[(m + 1) % 3] * ca[(m + 2) % 3]) * sa[m];
          convert(code_of(l), free_of(l), [&](int k, double v) {
            return E[size_t(k - 1)] * s * xj * (pat.r(k) * kappa * c + v * per(k));
          });
        }
      }
      // Atom conversions.
      if (Aj) {
        const std::vector<std::array<bool, 11>> Atom_Free = Atom_Free_Flags(CA);
        const double V = cell.cell_vol;
        for (int i = 1; i <= na; ++i) {
          const korv::Atom_Type& a = CA.atom(i);
          const std::array<bool, 11>& fr = Atom_Free[size_t(i - 1)];
          auto plain = [&](int k, double v) { return E[size_t(k - 1)] * s * xj * v * per(k); };
          for (int c = 1; c <= 3; ++c) convert(a.x_code(c), fr[size_t(1 + c)], plain);
          convert(a.occ_code, fr[0],
                  [&](int k, double v) { return v * s * xj * per(k) - four_pi * pat.r(k) / V; });
          convert(a.biso_code, fr[1],
                  [&](int k, double v) { return E[size_t(k - 1)] * (0.006332574 * s * xj) * v * per(k); });
          for (int m = 1; m <= 6; ++m) convert(a.u_code(m), fr[size_t(4 + m)], plain);
        }
      }
    }

    // Pattern finish: scale, envelope, the last fraction, Q damping.
    if (D && column_ok(code_of(l_scale)))
      for (int k = 1; k <= rows; ++k) (*D)(k, code_of(l_scale)) = pat.Gcalc(k);
    for (int k = 1; k <= n; ++k) pat.Gcalc(k) = float(pat.Gcalc(k) * s * E[size_t(k - 1)]);
    if (D && F != 1)
      for (int i = 1; i <= F - 1; ++i) {
        const int l = Params_Per_Pattern * P + Params_Per_Phase * (i - 1) + 1;
        // (the difference taken in single precision)
        convert(code_of(l), free_of(l),
                [&](int k, double v) { return E[size_t(k - 1)] * s * (float(v) - S[size_t(k - 1)]); });
      }
    if (D && column_ok(code_of(l_damp)))
      for (int k = 1; k <= rows; ++k)
        (*D)(k, code_of(l_damp)) = float(-pat.Gcalc(k) * pat.Qdamp * pat.r(k) * pat.r(k));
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
