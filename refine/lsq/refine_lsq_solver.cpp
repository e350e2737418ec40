#include "refine_lsq_solver.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "korv_io_units.h"
#include "korv_text.h"
#include "refine_messages.h"

namespace refine {

namespace {

using vd4 = double __attribute__((vector_size(32)));

// row_r -= f row_p over n elements (distinct rows), four at a time: each
// element a product and a difference, as one at a time gives them (no
// fused multiply-add).  Compiled for AVX2 beside the baseline; the
// processor picks the variant at load time.
[[gnu::target_clones("avx2", "default")]] void subtract_row(double* __restrict row_r,
                                                            const double* __restrict row_p, double f, int n) {
  const vd4 fv = {f, f, f, f};
  int j = 0;
  for (; j + 4 <= n; j += 4) {
    vd4 r, p;
    std::memcpy(&r, row_r + j, sizeof r);
    std::memcpy(&p, row_p + j, sizeof p);
    r -= fv * p;
    std::memcpy(row_r + j, &r, sizeof r);
  }
  for (; j < n; ++j) row_r[j] -= f * row_p[j];
}

}  // namespace

void Size_Solver_Work(Solver_Work& work, int max_param) {
  const int m = std::max(max_param, 1);
  work.M = korv::Array2<double>(m, m);
  work.v = korv::Array1<double>(m);
  work.s = korv::Array1<double>(m);
  work.colmax = korv::Array1<double>(m);
  work.perm = korv::Array1<int>(m);
  work.size = m;
}

Solve_Status Solve_Normal_Equations(korv::Array2<double>& A, korv::Array1<double>& b, int n,
                                    float& cond, Solver_Work& work) {
  Solve_Status status;
  cond = 0.0f;
  if (n < 1) return status;
  if (n == 1) {
    if (A(1, 1) == 0.0 || !std::isfinite(A(1, 1))) {
      status.singular = true;
      status.column = 1;
      return status;
    }
    cond = 1.0f;
    A(1, 1) = 1.0 / A(1, 1);
    b(1) = b(1) * A(1, 1);
    return status;
  }
  if (work.size < n) Size_Solver_Work(work, n);
  // Row i of the equilibrated matrix is column i of the working array, so
  // that the row operations of the elimination run over contiguous storage.
  double* const mbase = work.M.data();
  const size_t ld = static_cast<size_t>(work.size);
  auto M = [mbase, ld](int i, int j) -> double& {
    return mbase[static_cast<size_t>(j - 1) + static_cast<size_t>(i - 1) * ld];
  };
  auto& v = work.v;
  auto& s = work.s;
  auto& colmax = work.colmax;
  auto& perm = work.perm;

  // Copy and equilibrate the rows; the infinity norm of the input on the way.
  double normA = 0.0;
  for (int i = 1; i <= n; ++i) {
    double smax = 0.0, rowsum = 0.0;
    for (int j = 1; j <= n; ++j) {
      const double a = std::fabs(A(i, j));
      smax = std::max(smax, a);
      rowsum += a;
    }
    if (!(smax > 0.0) || !std::isfinite(rowsum)) {
      status.singular = true;
      status.column = i;
      return status;
    }
    normA = std::max(normA, rowsum);
    s(i) = smax;
    v(i) = b(i) / smax;
    for (int j = 1; j <= n; ++j) M(i, j) = A(i, j) / smax;
    perm(i) = i;
  }
  for (int k = 1; k <= n; ++k) {
    double c = 0.0;
    for (int i = 1; i <= n; ++i) c = std::max(c, std::fabs(M(i, k)));
    colmax(k) = c;
  }

  for (int k = 1; k <= n; ++k) {
    if (k < n) {
      // Largest candidate; on ties the earliest row wins.
      int best = k;
      double big = std::fabs(M(perm(k), k));
      for (int m = k + 1; m <= n; ++m) {
        const double a = std::fabs(M(perm(m), k));
        if (a > big) {
          big = a;
          best = m;
        }
      }
      std::swap(perm(k), perm(best));
    }
    const int p = perm(k);
    const double pivot = M(p, k);
    if (std::fabs(pivot) < 1.0e-40 || std::fabs(pivot) <= Relative_Pivot_Tolerance * colmax(k)) {
      status.singular = true;
      status.column = k;
      return status;
    }
    const double rp = 1.0 / pivot;
    double* const rowp = &M(p, 1);
    rowp[k - 1] = 1.0;  // becomes rp with the rest of the row
    v(p) *= rp;
    for (int j = 0; j < n; ++j) rowp[j] *= rp;
    for (int m = 1; m <= n; ++m) {
      if (m == k) continue;
      const int r = perm(m);
      double* const rowr = &M(r, 1);
      const double f = rowr[k - 1];
      if (f == 0.0) continue;
      v(r) -= f * v(p);
      subtract_row(rowr, rowp, f, n);
      rowr[k - 1] = -f * rp;
    }
  }

  // Undo the row order and the equilibration.
  for (int k = 1; k <= n; ++k) {
    b(k) = v(perm(k));
    for (int m = 1; m <= n; ++m) A(k, perm(m)) = M(perm(k), m) / s(perm(m));
  }
  double normInv = 0.0;
  for (int k = 1; k <= n; ++k) {
    double rowsum = 0.0;
    for (int j = 1; j <= n; ++j) rowsum += std::fabs(A(k, j));
    normInv = std::max(normInv, rowsum);
  }
  cond = static_cast<float>(normA * normInv);
  return status;
}

std::string Singular_Parameter_Line(const Solve_Status& status, const Refined_Param_Type& param) {
  std::string name;
  if (status.column >= 1 && status.column <= param.NAMPAR.ubound())
    name = std::string(korv::trimmed(param.NAMPAR(status.column).view()));
  std::string line = " ==> Parameter " + std::to_string(status.column);
  if (!name.empty()) line += " (" + name + ")";
  line += " depends linearly on the parameters before it";
  return line;
}

void Report_Singular_Matrix(const Solve_Status& status, const Refined_Param_Type& param,
                            int listing_unit) {
  const std::string which = Singular_Parameter_Line(status, param);
  if (korv::io::unit_connected(listing_unit)) {
    korv::io::write_line(listing_unit, " ==> Singular matrix!!, fix some parameters!");
    korv::io::write_line(listing_unit, which);
  }
  Show_Message(" Singular matrix!!, fix some parameters!");
  Show_Message(which.substr(5));
  Stop_Warning_Box(" Singular Matrix!! ", 1);
  throw Run_Abort{"Singular Matrix!!", 1};  // Stop_Warning_Box throws already
}

}  // namespace refine
