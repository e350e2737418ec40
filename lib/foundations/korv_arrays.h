// Arrays indexed as crystallographers and the Fortran tradition write them:
// from 1 (or any stated lower bound), stored by columns.
//
//   Array1<T>   a(n)         a(1..n);      Array1<T>(lo, hi) for a(lo..hi)
//               a(n, for_overwrite)        values left for the caller to write
//   Array2<T>   a(n1, n2)    a(i, j), element (i, j) at (i-1) + (j-1)*n1
//   Array3<T>   a(n1, n2, n3)
//   Vec<T, N>   fixed-size vector, v(1..N)            (Vec3d, Vec3f, Vec3i)
//   Mat<T,R,C>  fixed-size matrix by columns, m(i, j) (Mat3d, Mat3f, Mat3i)
//
// Element access is unchecked in ordinary builds; builds with KORV_BOUNDS_CHECK
// (the sanitizer and fuzz builds) abort on an index outside the extents.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <initializer_list>
#include <memory>
#include <new>
#include <type_traits>

namespace korv {

#if defined(KORV_BOUNDS_CHECK) && KORV_BOUNDS_CHECK
inline void array_bounds_check(bool ok, const char* what) {
  if (!ok) {
    std::fprintf(stderr, "korv: array index out of bounds in %s\n", what);
    std::abort();
  }
}
#define KORV_CHECK_INDEX(ok, what) ::korv::array_bounds_check((ok), (what))
#else
#define KORV_CHECK_INDEX(ok, what) ((void)0)
#endif

// Tag of the constructors that leave the elements for the caller to write:
// for element types that need no construction (trivially copyable and
// destructible), an array whose values are all written at once right after
// is then made without a fill first.  Its values are indeterminate until
// written.
struct for_overwrite_t {
  explicit for_overwrite_t() = default;
};
inline constexpr for_overwrite_t for_overwrite{};

template <class T>
concept overwritable_element = std::is_trivially_copyable_v<T> && std::is_trivially_destructible_v<T>;

// Owned contiguous storage.  Unlike std::vector it stores bool as bool, so
// Array1<bool> hands out bool& like every other element type.  Elements are
// constructed once, from the fill value (no default construction first).
// A copy or an assign that fits the storage held keeps it, and keeps the
// elements made before beyond the new size for the next one (a text keeps
// its own storage), so that an array set again and again to the same or a
// smaller size makes no heap call.  Storage of 1 kB or more starts on a
// cache line: threads that each write their own run of a column then share
// no line across the runs' ends when the runs are whole lines.
template <class T>
class ArrayStorage {
 public:
  ArrayStorage() = default;
  ArrayStorage(size_t n, for_overwrite_t)
    requires overwritable_element<T>
      : p_(allocate(n)), n_(n), built_(n), cap_(n) {}
  ArrayStorage(size_t n, const T& fill) : p_(allocate(n)), n_(n), built_(n), cap_(n) {
    try {
      std::uninitialized_fill_n(p_, n, fill);
    } catch (...) {  // the elements made are destroyed by the fill itself
      free_storage(p_, cap_);
      throw;
    }
  }
  ArrayStorage(std::initializer_list<T> v) : p_(allocate(v.size())), n_(v.size()), built_(v.size()), cap_(v.size()) {
    std::uninitialized_copy(v.begin(), v.end(), p_);
  }
  ArrayStorage(const ArrayStorage& o) : p_(allocate(o.n_)), n_(o.n_), built_(o.n_), cap_(o.n_) {
    try {
      std::uninitialized_copy(o.begin(), o.end(), p_);
    } catch (...) {
      free_storage(p_, cap_);
      throw;
    }
  }
  ArrayStorage(ArrayStorage&& o) noexcept : p_(o.p_), n_(o.n_), built_(o.built_), cap_(o.cap_) {
    o.p_ = nullptr;
    o.n_ = o.built_ = o.cap_ = 0;
  }
  ArrayStorage& operator=(const ArrayStorage& o) {
    if (this == &o) return *this;
    if (o.n_ > cap_) return *this = ArrayStorage(o);
    std::copy_n(o.p_, std::min(built_, o.n_), p_);
    if (o.n_ > built_) {
      std::uninitialized_copy(o.p_ + built_, o.p_ + o.n_, p_ + built_);
      built_ = o.n_;
    }
    n_ = o.n_;
    return *this;
  }
  ArrayStorage& operator=(ArrayStorage&& o) noexcept {
    if (this != &o) {
      release();
      p_ = o.p_;
      n_ = o.n_;
      built_ = o.built_;
      cap_ = o.cap_;
      o.p_ = nullptr;
      o.n_ = o.built_ = o.cap_ = 0;
    }
    return *this;
  }
  ~ArrayStorage() { release(); }
  // n elements, each a copy of fill.
  void assign(size_t n, const T& fill) {
    if (n > cap_) {
      *this = ArrayStorage(n, fill);
      return;
    }
    const std::less<const T*> before;
    if (!before(&fill, p_) && before(&fill, p_ + built_)) {
      const T value = fill;  // one of the elements
      assign(n, value);
      return;
    }
    std::fill_n(p_, std::min(built_, n), fill);
    if (n > built_) {
      std::uninitialized_fill_n(p_ + built_, n - built_, fill);
      built_ = n;
    }
    n_ = n;
  }

  // n elements: those constructed before keep their values, the others are
  // copies of fill.
  void assign_kept(size_t n, const T& fill) {
    if (n > cap_) {
      ArrayStorage a(n, fill);
      std::move(p_, p_ + std::min(built_, n), a.p_);
      *this = std::move(a);
      return;
    }
    if (n > built_) {
      const std::less<const T*> before;
      if (!before(&fill, p_) && before(&fill, p_ + built_)) {
        const T value = fill;  // one of the elements
        assign_kept(n, value);
        return;
      }
      std::uninitialized_fill_n(p_ + built_, n - built_, fill);
      built_ = n;
    }
    n_ = n;
  }

  T& operator[](size_t i) { return p_[i]; }
  const T& operator[](size_t i) const { return p_[i]; }
  size_t size() const { return n_; }
  size_t capacity() const { return cap_; }
  bool empty() const { return n_ == 0; }
  T* data() { return p_; }
  const T* data() const { return p_; }
  T* begin() { return p_; }
  T* end() { return p_ + n_; }
  const T* begin() const { return p_; }
  const T* end() const { return p_ + n_; }
  bool operator==(const ArrayStorage& o) const { return n_ == o.n_ && std::equal(begin(), end(), o.begin()); }

 private:
  static constexpr size_t k_line = 64;
  static bool lined(size_t n) { return n * sizeof(T) >= 1024 && alignof(T) <= k_line; }
  static T* allocate(size_t n) {
    if (n == 0) return nullptr;
    if (n > std::allocator_traits<std::allocator<T>>::max_size(std::allocator<T>())) throw std::bad_array_new_length();
    if (lined(n)) return static_cast<T*>(::operator new(n * sizeof(T), std::align_val_t{k_line}));
    return std::allocator<T>().allocate(n);
  }
  static void free_storage(T* p, size_t cap) {
    if (!p) return;
    if (lined(cap))
      ::operator delete(p, std::align_val_t{k_line});
    else
      std::allocator<T>().deallocate(p, cap);
  }
  void release() {
    if (p_) {
      std::destroy_n(p_, built_);
      free_storage(p_, cap_);
    }
    p_ = nullptr;
    n_ = built_ = cap_ = 0;
  }
  T* p_ = nullptr;
  size_t n_ = 0;      // elements in use
  size_t built_ = 0;  // elements constructed (n_ .. built_ - 1 kept for reuse)
  size_t cap_ = 0;    // elements the storage holds
};

// One-dimensional array with bounds lo..hi (default 1..n).
template <class T>
class Array1 {
 public:
  Array1() = default;
  explicit Array1(int n, const T& fill = T()) : lo_(1), n_(std::max(n, 0)), d_(static_cast<size_t>(n_), fill) {}
  Array1(int lo, int hi, const T& fill) : lo_(lo), n_(std::max(hi - lo + 1, 0)), d_(static_cast<size_t>(n_), fill) {}
  Array1(int n, for_overwrite_t t)
    requires overwritable_element<T>
      : lo_(1), n_(std::max(n, 0)), d_(static_cast<size_t>(n_), t) {}
  Array1(std::initializer_list<T> v) : lo_(1), n_(static_cast<int>(v.size())), d_(v) {}

  T& operator()(int i) {
    KORV_CHECK_INDEX(i >= lo_ && i < lo_ + n_, "Array1");
    return d_[static_cast<size_t>(i - lo_)];
  }
  const T& operator()(int i) const {
    KORV_CHECK_INDEX(i >= lo_ && i < lo_ + n_, "Array1");
    return d_[static_cast<size_t>(i - lo_)];
  }

  int size() const { return n_; }
  int lbound() const { return lo_; }
  int ubound() const { return lo_ + n_ - 1; }
  bool empty() const { return n_ == 0; }
  T* data() { return d_.data(); }
  const T* data() const { return d_.data(); }
  auto begin() { return d_.begin(); }
  auto end() { return d_.end(); }
  auto begin() const { return d_.begin(); }
  auto end() const { return d_.end(); }
  void fill(const T& v) { std::fill(d_.begin(), d_.end(), v); }
  // 1..n, every element fill (contents are not kept); the storage is kept
  // when it holds n.
  // An allocation that fails leaves the array as it was.
  void resize(int n, const T& fill = T()) {
    const int m = std::max(n, 0);
    d_.assign(static_cast<size_t>(m), fill);
    lo_ = 1;
    n_ = m;
  }
  // 1..n: the elements held or kept before (beyond the old size too) keep
  // their values, the others are fill.  For a caller that writes every
  // element itself.
  void resize_kept(int n, const T& fill = T()) {
    const int m = std::max(n, 0);
    d_.assign_kept(static_cast<size_t>(m), fill);
    lo_ = 1;
    n_ = m;
  }
  bool operator==(const Array1&) const = default;

 private:
  int lo_ = 1;
  int n_ = 0;
  ArrayStorage<T> d_;
};

// Two-dimensional array a(1..n1, 1..n2), stored by columns.
template <class T>
class Array2 {
 public:
  Array2() = default;
  Array2(int n1, int n2, const T& fill = T())
      : n1_(std::max(n1, 0)), n2_(std::max(n2, 0)), d_(static_cast<size_t>(n1_) * static_cast<size_t>(n2_), fill) {}
  Array2(int n1, int n2, for_overwrite_t t)
    requires overwritable_element<T>
      : n1_(std::max(n1, 0)), n2_(std::max(n2, 0)), d_(static_cast<size_t>(n1_) * static_cast<size_t>(n2_), t) {}

  T& operator()(int i, int j) {
    KORV_CHECK_INDEX(i >= 1 && i <= n1_ && j >= 1 && j <= n2_, "Array2");
    return d_[static_cast<size_t>(i - 1) + static_cast<size_t>(j - 1) * static_cast<size_t>(n1_)];
  }
  const T& operator()(int i, int j) const {
    KORV_CHECK_INDEX(i >= 1 && i <= n1_ && j >= 1 && j <= n2_, "Array2");
    return d_[static_cast<size_t>(i - 1) + static_cast<size_t>(j - 1) * static_cast<size_t>(n1_)];
  }

  int extent(int dim) const { return dim == 1 ? n1_ : n2_; }
  int rows() const { return n1_; }
  int cols() const { return n2_; }
  size_t size() const { return d_.size(); }
  bool empty() const { return d_.empty(); }
  T* data() { return d_.data(); }
  const T* data() const { return d_.data(); }
  void fill(const T& v) { std::fill(d_.begin(), d_.end(), v); }
  bool operator==(const Array2&) const = default;

 private:
  int n1_ = 0;
  int n2_ = 0;
  ArrayStorage<T> d_;
};

// Three-dimensional array a(1..n1, 1..n2, 1..n3), first index fastest.
template <class T>
class Array3 {
 public:
  Array3() = default;
  Array3(int n1, int n2, int n3, const T& fill = T())
      : n1_(std::max(n1, 0)), n2_(std::max(n2, 0)), n3_(std::max(n3, 0)),
        d_(static_cast<size_t>(n1_) * static_cast<size_t>(n2_) * static_cast<size_t>(n3_), fill) {}
  Array3(int n1, int n2, int n3, for_overwrite_t t)
    requires overwritable_element<T>
      : n1_(std::max(n1, 0)), n2_(std::max(n2, 0)), n3_(std::max(n3, 0)),
        d_(static_cast<size_t>(n1_) * static_cast<size_t>(n2_) * static_cast<size_t>(n3_), t) {}

  T& operator()(int i, int j, int k) { return d_[offset(i, j, k)]; }
  const T& operator()(int i, int j, int k) const { return d_[offset(i, j, k)]; }

  int extent(int dim) const { return dim == 1 ? n1_ : (dim == 2 ? n2_ : n3_); }
  size_t size() const { return d_.size(); }
  bool empty() const { return d_.empty(); }
  T* data() { return d_.data(); }
  const T* data() const { return d_.data(); }
  void fill(const T& v) { std::fill(d_.begin(), d_.end(), v); }
  bool operator==(const Array3&) const = default;

 private:
  size_t offset(int i, int j, int k) const {
    KORV_CHECK_INDEX(i >= 1 && i <= n1_ && j >= 1 && j <= n2_ && k >= 1 && k <= n3_, "Array3");
    return static_cast<size_t>(i - 1) +
           static_cast<size_t>(n1_) * (static_cast<size_t>(j - 1) + static_cast<size_t>(n2_) * static_cast<size_t>(k - 1));
  }
  int n1_ = 0;
  int n2_ = 0;
  int n3_ = 0;
  ArrayStorage<T> d_;
};

// Fixed-size vector v(1..N); an aggregate, so Vec3d v{1.0, 2.0, 3.0} works.
template <class T, int N>
struct Vec {
  std::array<T, N> e{};

  T& operator()(int i) {
    KORV_CHECK_INDEX(i >= 1 && i <= N, "Vec");
    return e[static_cast<size_t>(i - 1)];
  }
  const T& operator()(int i) const {
    KORV_CHECK_INDEX(i >= 1 && i <= N, "Vec");
    return e[static_cast<size_t>(i - 1)];
  }
  static constexpr int size() { return N; }
  T* data() { return e.data(); }
  const T* data() const { return e.data(); }
  bool operator==(const Vec&) const = default;
};

// Fixed-size matrix m(1..R, 1..C) stored by columns.
template <class T, int R, int C>
struct Mat {
  std::array<T, static_cast<size_t>(R * C)> e{};

  T& operator()(int i, int j) {
    KORV_CHECK_INDEX(i >= 1 && i <= R && j >= 1 && j <= C, "Mat");
    return e[static_cast<size_t>((i - 1) + (j - 1) * R)];
  }
  const T& operator()(int i, int j) const {
    KORV_CHECK_INDEX(i >= 1 && i <= R && j >= 1 && j <= C, "Mat");
    return e[static_cast<size_t>((i - 1) + (j - 1) * R)];
  }
  static constexpr int rows() { return R; }
  static constexpr int cols() { return C; }
  T* data() { return e.data(); }
  const T* data() const { return e.data(); }
  bool operator==(const Mat&) const = default;

  // Builds a matrix from its rows as written on paper: Mat::from_rows({{1,0,0},{0,1,0},{0,0,1}}).
  static Mat from_rows(std::initializer_list<std::initializer_list<T>> rows) {
    Mat m;
    int i = 1;
    for (const auto& row : rows) {
      int j = 1;
      for (const T& v : row) {
        if (i <= R && j <= C) m(i, j) = v;
        ++j;
      }
      ++i;
    }
    return m;
  }
};

using Vec3d = Vec<double, 3>;
using Vec3f = Vec<float, 3>;
using Vec3i = Vec<int, 3>;
using Mat3d = Mat<double, 3, 3>;
using Mat3f = Mat<float, 3, 3>;
using Mat3i = Mat<int, 3, 3>;

}  // namespace korv
