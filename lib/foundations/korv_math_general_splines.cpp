#include "korv_math_general_splines.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <new>
#include <utility>
#include <vector>

#include "korv_math_general.h"
#include "korv_text.h"

namespace korv {
namespace {

// Reports an order larger than an array of the routine.
bool fits(int n, std::initializer_list<int> sizes, const char* routine) {
  for (int s : sizes) {
    if (n > s) {
      set_mathgen_error(std::string(" Array too small for N in ") + routine);
      return false;
    }
  }
  return true;
}

// Second derivatives of the spline by the tridiagonal recurrence, with the
// left end (y2(1), u(1)) and right end (qn, un) given.
void spline_core(const float* x, const float* y, int n, float y2_1, float u_1, float qn, float un, float* y2) {
  std::vector<float> u(static_cast<size_t>(n));
  y2[0] = y2_1;
  u[0] = u_1;
  // Forward elimination.
  for (int i = 1; i < n - 1; ++i) {
    const float sig = (x[i] - x[i - 1]) / (x[i + 1] - x[i - 1]);
    const float p = sig * y2[i - 1] + 2.0f;
    y2[i] = (sig - 1.0f) / p;
    u[static_cast<size_t>(i)] =
        (6.0f * ((y[i + 1] - y[i]) / (x[i + 1] - x[i]) - (y[i] - y[i - 1]) / (x[i] - x[i - 1])) /
             (x[i + 1] - x[i - 1]) -
         sig * u[static_cast<size_t>(i - 1)]) /
        p;
  }
  // Right end and back substitution.
  y2[n - 1] = (un - qn * u[static_cast<size_t>(n - 2)]) / (qn * y2[n - 2] + 1.0f);
  for (int k = n - 2; k >= 0; --k) y2[k] = y2[k] * y2[k + 1] + u[static_cast<size_t>(k)];
}

// Spline value at x over the table (1-based view through pointers).
float splint_core(const float* xa, const float* ya, const float* y2a, int n, float x) {
  int klo = 1, khi = n;
  while (khi - klo > 1) {
    const int k = (khi + klo) / 2;
    if (xa[k - 1] > x) {
      khi = k;
    } else {
      klo = k;
    }
  }
  const float h = xa[khi - 1] - xa[klo - 1];
  const float a = (xa[khi - 1] - x) / h;
  const float b = (x - xa[klo - 1]) / h;
  return a * ya[klo - 1] + b * ya[khi - 1] +
         ((a * a * a - a) * y2a[klo - 1] + (b * b * b - b) * y2a[khi - 1]) * (h * h) / 6.0f;
}

}  // namespace

void spline(const Array1<float>& x, const Array1<float>& y, int n, float yp1, float ypn, Array1<float>& y2) {
  if (n <= 0 || !fits(n, {x.size(), y.size(), y2.size()}, "SPLINE")) return;
  if (n == 1) {
    y2.data()[0] = 0.0f;
    return;
  }
  const float* xv = x.data();
  const float* yv = y.data();
  float y2_1 = 0.0f, u_1 = 0.0f, qn = 0.0f, un = 0.0f;
  if (!(yp1 > 1.0e30f)) {
    const float h = xv[1] - xv[0];
    y2_1 = -0.5f;
    u_1 = (3.0f / h) * ((yv[1] - yv[0]) / h - yp1);
  }
  if (!(ypn > 1.0e30f)) {
    const float h = xv[n - 1] - xv[n - 2];
    qn = 0.5f;
    un = (3.0f / h) * (ypn - (yv[n - 1] - yv[n - 2]) / h);
  }
  spline_core(xv, yv, n, y2_1, u_1, qn, un, y2.data());
}

void second_derivative(const Array1<float>& x, const Array1<float>& y, int n, Array1<float>& y2) {
  if (n <= 0 || !fits(n, {x.size(), y.size(), y2.size()}, "SECOND_DERIVATIVE")) return;
  if (n == 1) {
    y2.data()[0] = 0.0f;
    return;
  }
  spline_core(x.data(), y.data(), n, -0.5f, 0.0f, 0.5f, 0.0f, y2.data());
}

void splint(const Array1<float>& xa, const Array1<float>& ya, const Array1<float>& y2a, int n, float x, float& y) {
  if (n <= 0 || !fits(n, {xa.size(), ya.size(), y2a.size()}, "SPLINT")) return;
  if (n == 1) {
    y = ya.data()[0];
    return;
  }
  y = splint_core(xa.data(), ya.data(), y2a.data(), n, x);
}

void first_derivative(const Array1<float>& x, const Array1<float>& y, int n, const Array1<float>& y2,
                      Array1<float>& d1y) {
  if (n <= 0 || !fits(n, {x.size(), y.size(), y2.size(), d1y.size()}, "FIRST_DERIVATIVE")) return;
  float* d = d1y.data();
  if (n == 1) {
    d[0] = 0.0f;
    return;
  }
  const float* xv = x.data();
  for (int i = 1; i <= n; ++i) {
    const float h = i < n ? xv[i] - xv[i - 1] : xv[n - 1] - xv[n - 2];
    const float xi = xv[i - 1];
    const float up = splint_core(xv, y.data(), y2.data(), n, xi + 0.5f * h);
    const float down = splint_core(xv, y.data(), y2.data(), n, xi - 0.5f * h);
    d[i - 1] = (up - down) / h;
  }
}

void smoothingvec(Array1<float>& y, int n, int niter, Array1<float>* ys) {
  if (n <= 0 || !fits(n, {y.size(), ys ? ys->size() : y.size()}, "SMOOTHINGVEC")) return;
  std::vector<float> cur(y.data(), y.data() + n);
  if (n >= 6) {
    std::vector<float> t(static_cast<size_t>(n));
    auto Y = [&cur](int i) { return cur[static_cast<size_t>(i - 1)]; };
    for (int it = 0; it < niter; ++it) {
      // Every new value from the old values of the pass.
      t[0] = (10.0f * Y(2) + 5.0f * Y(3) + Y(4)) / 16.0f;
      t[1] = (10.0f * Y(1) + 10.0f * Y(3) + 5.0f * Y(4) + Y(5)) / 26.0f;
      t[2] = (5.0f * Y(1) + 10.0f * Y(2) + 10.0f * Y(4) + 5.0f * Y(5) + Y(6)) / 31.0f;
      for (int k = 4; k <= n - 3; ++k)
        t[static_cast<size_t>(k - 1)] =
            (Y(k - 3) + 5.0f * Y(k - 2) + 10.0f * Y(k - 1) + 10.0f * Y(k + 1) + 5.0f * Y(k + 2) + Y(k + 3)) / 32.0f;
      t[static_cast<size_t>(n - 3)] =
          (Y(n - 5) + 5.0f * Y(n - 4) + 10.0f * Y(n - 3) + 10.0f * Y(n - 1) + 5.0f * Y(n)) / 31.0f;
      t[static_cast<size_t>(n - 2)] = (Y(n - 4) + 5.0f * Y(n - 3) + 10.0f * Y(n - 2) + 10.0f * Y(n)) / 26.0f;
      t[static_cast<size_t>(n - 1)] = (Y(n - 3) + 5.0f * Y(n - 2) + 10.0f * Y(n - 1)) / 16.0f;
      cur.swap(t);
    }
  }
  float* out = ys ? ys->data() : y.data();
  std::copy(cur.begin(), cur.end(), out);
}

// ---------------------------------------------------------------------------
// Index sorts

namespace {

constexpr int nstack = 50;
constexpr int insertion_limit = 7;  // ranges with ir - l < 7 go to insertion sort

// Index quicksort of arr(1..n) into indx(1..n); gt(a, b) is "a > b" of a
// strict weak order.  Returns false when the stack overflowed.
template <class Key, class Gt>
bool index_quicksort(const Key* arr, int n, int* indx, Gt gt) {
  auto A = [arr](int j) -> const Key& { return arr[j - 1]; };
  auto I = [indx](int i) -> int& { return indx[i - 1]; };
  for (int j = 1; j <= n; ++j) I(j) = j;
  int istack[nstack];
  int jstack = 0;
  int l = 1, ir = n;
  for (;;) {
    if (ir - l < insertion_limit) {
      // Straight insertion: equal keys keep their order within the range.
      for (int j = l + 1; j <= ir; ++j) {
        const int t = I(j);
        const Key a = A(t);
        int i = j - 1;
        for (; i >= l; --i) {
          if (!gt(A(I(i)), a)) break;
          I(i + 1) = I(i);
        }
        I(i + 1) = t;
      }
      if (jstack == 0) return true;
      ir = istack[jstack - 1];
      l = istack[jstack - 2];
      jstack -= 2;
    } else {
      // Median of three as the pivot at l, with the smaller and the larger
      // as sentinels at l+1 and ir.  The three are sampled at the quarter,
      // half and three-quarter points of the range rather than at its ends:
      // after a partition of descending keys the ends of a part hold its two
      // largest keys, and end samples would make such input quadratic.
      const int k = (l + ir) / 2;
      const int quarter = std::max(2, (ir - l) / 4);
      std::swap(I(l + quarter), I(l));
      std::swap(I(ir - quarter), I(ir));
      std::swap(I(k), I(l + 1));
      if (gt(A(I(l + 1)), A(I(ir)))) std::swap(I(l + 1), I(ir));
      if (gt(A(I(l)), A(I(ir)))) std::swap(I(l), I(ir));
      if (gt(A(I(l + 1)), A(I(l)))) std::swap(I(l + 1), I(l));
      int i = l + 1, j = ir;
      const int t = I(l);
      const Key a = A(t);
      for (;;) {
        do ++i;
        while (gt(a, A(I(i))));
        do --j;
        while (gt(A(I(j)), a));
        if (j < i) break;
        std::swap(I(i), I(j));
      }
      I(l) = I(j);
      I(j) = t;
      jstack += 2;
      if (jstack > nstack) return false;
      // Push the larger part, go on with the smaller.
      if (ir - i + 1 >= j - l) {
        istack[jstack - 1] = ir;
        istack[jstack - 2] = i;
        ir = j - 1;
      } else {
        istack[jstack - 1] = j - 1;
        istack[jstack - 2] = l;
        l = i;
      }
    }
  }
}

}  // namespace

void sort_i(const Array1<int>& arr, int n, Array1<int>& indx) {
  init_err_mathgen();
  if (n <= 0 || !fits(n, {arr.size(), indx.size()}, "SORT")) return;
  if (!index_quicksort(arr.data(), n, indx.data(), [](int a, int b) { return a > b; }))
    set_mathgen_error(" NSTACK too small in SORT");
}

void sort_r(const Array1<float>& arr, int n, Array1<int>& indx) {
  init_err_mathgen();
  if (n <= 0 || !fits(n, {arr.size(), indx.size()}, "SORT")) return;
  const float* a = arr.data();
  // A NaN compares false with everything, and a NaN pivot would let the
  // partition scans run past the range: with NaNs present they are ordered
  // after every number.
  const bool has_nan = std::any_of(a, a + n, [](float v) { return std::isnan(v); });
  bool ok = false;
  if (has_nan) {
    ok =
        index_quicksort(a, n, indx.data(), [](float x, float y) { return x > y || (std::isnan(x) && !std::isnan(y)); });
  } else {
    ok = index_quicksort(a, n, indx.data(), [](float x, float y) { return x > y; });
  }
  if (!ok) set_mathgen_error(" NSTACK too small in SORT");
}

void in_sort(const Array1<int>& id, int n, const Array1<int>& p, Array1<int>& q) {
  if (n <= 0 || !fits(n, {p.size(), q.size()}, "IN_SORT")) return;
  const int* pv = p.data();
  const int* key = id.data();
  const int nid = id.size();
  for (int i = 0; i < n; ++i) {
    if (pv[i] < 1 || pv[i] > nid) {
      set_mathgen_error(" Index out of the key array in IN_SORT");
      return;
    }
  }
  const auto [lo, hi] = std::minmax_element(key, key + nid);
  const int kmin = *lo;
  const std::int64_t range = static_cast<std::int64_t>(*hi) - kmin + 1;
  int* qv = q.data();
  // Counting sort when the count table is of the order of the arrays.
  if (range <= 4 * static_cast<std::int64_t>(nid) + (1 << 20)) {
    std::vector<int> c;
    bool have_table = true;
    try {
      c.assign(static_cast<size_t>(range), 0);
    } catch (const std::bad_alloc&) {
      have_table = false;
    }
    if (have_table) {
      for (int i = 0; i < n; ++i) ++c[static_cast<size_t>(key[pv[i] - 1] - kmin)];
      // Exclusive running sums: c(k) = entries with a key below k.
      int run = 0;
      for (auto& v : c) {
        const int cnt = v;
        v = run;
        run += cnt;
      }
      for (int i = 0; i < n; ++i) {
        int& slot = c[static_cast<size_t>(key[pv[i] - 1] - kmin)];
        qv[slot] = pv[i];
        ++slot;
      }
      return;
    }
  }
  std::vector<int> tmp(pv, pv + n);
  std::stable_sort(tmp.begin(), tmp.end(), [key](int a, int b) { return key[a - 1] < key[b - 1]; });
  std::copy(tmp.begin(), tmp.end(), qv);
}

// ---------------------------------------------------------------------------
// Texts

namespace {

// Hoare partition of a[0..size) around a copy of a[0]; marker 1-based.
int partition_range(std::string* a, int size) {
  if (size <= 0) return 1;
  const std::string x = a[0];
  auto A = [a](int i) -> std::string& { return a[i - 1]; };
  int i = 0, j = size + 1;
  for (;;) {
    --j;
    while (text_compare(A(j), x) > 0) --j;
    ++i;
    while (text_compare(A(i), x) < 0) ++i;
    if (i < j) {
      std::swap(A(i), A(j));
    } else {
      return i == j ? i + 1 : i;
    }
  }
}

void sort_range(std::string* a, int size) {
  while (size >= 2) {
    // The median of the first, middle and last texts as the pivot in front,
    // so that ordered input partitions evenly.
    const int mid = (size - 1) / 2;
    if (text_compare(a[mid], a[0]) < 0) std::swap(a[mid], a[0]);
    if (text_compare(a[size - 1], a[0]) < 0) std::swap(a[size - 1], a[0]);
    if (text_compare(a[mid], a[size - 1]) < 0) std::swap(a[mid], a[size - 1]);
    // Now a[0] <= a[size-1] <= a[mid]: the median is a[size-1].
    std::swap(a[0], a[size - 1]);
    const int marker = partition_range(a, size);
    const int left = marker - 1;
    const int right = size - left;
    // Recurse into the smaller part, loop on the larger: depth O(log n).
    if (left < right) {
      sort_range(a, left);
      a += left;
      size = right;
    } else {
      sort_range(a + left, right);
      size = left;
    }
  }
}

}  // namespace

void partition(std::span<std::string> a, int& marker) {
  marker = partition_range(a.data(), static_cast<int>(a.size()));
}

void partition(Array1<std::string>& a, int& marker) { marker = partition_range(a.data(), a.size()); }

void sort_strings(std::span<std::string> a) { sort_range(a.data(), static_cast<int>(a.size())); }

void sort_strings(Array1<std::string>& a) { sort_range(a.data(), a.size()); }

}  // namespace korv
