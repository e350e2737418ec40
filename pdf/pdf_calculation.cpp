#include "pdf_calculation.h"

#include <algorithm>
#include <bit>
#include <climits>
#include <cmath>
#include <ctime>
#include <limits>
#include <numeric>

#include "korv_checked_numbers.h"
#include "korv_fft.h"
#include "korv_io_format.h"
#include "korv_io_units.h"
#include "korv_math_general_splines.h"
#include "korv_string_utilities.h"
#include "korv_text.h"
#include "pdf_program.h"

namespace pdf {

namespace {

constexpr double four_pi = 12.566370614359172;
constexpr double eight_pi2 = 78.95683520871486;

// Nearest integer, halves away from zero (as lround, without the call and
// without a branch on the fraction); beyond the range of an int, its end
// (the window of a peak of B = 1e30 reaches past every grid).
int nint(double x) {
  if (!(std::fabs(x) < 2147483647.0)) return x > 0.0 ? INT_MAX : x < 0.0 ? INT_MIN : 0;
  long long i = static_cast<long long>(x);
  double f = x - static_cast<double>(i);
  return static_cast<int>(i + static_cast<long long>(f >= 0.5) - static_cast<long long>(f <= -0.5));
}

// Nearest integer, halves to even, as nearbyint in the current rounding
// mode: adding and taking away 1.5 * 2^52 leaves no fraction bits
// (|x| < 2^51).
double round_half_even(double x) {
  constexpr double shift = 6755399441055744.0;
  const double t = x + shift;
  return t - shift;
}

korv::Vec3d Cartesian(const korv::Cell_Type& cell, const double d[3]) {
  korv::Vec3d c{};
  for (int i = 1; i <= 3; ++i)
    c(i) = cell.Cr_Orth_cel(i, 1) * d[0] + cell.Cr_Orth_cel(i, 2) * d[1] + cell.Cr_Orth_cel(i, 3) * d[2];
  return c;
}

// The longest of the four body diagonals of the cell.
double Longest_Diagonal(const korv::Cell_Type& cell) {
  const double signs[4][3] = {{1, 1, 1}, {-1, 1, 1}, {1, -1, 1}, {1, 1, -1}};
  double h = 0.0;
  for (const auto& s : signs) {
    korv::Vec3d c = Cartesian(cell, s);
    h = std::max(h, std::sqrt(c(1) * c(1) + c(2) * c(2) + c(3) * c(3)));
  }
  return h;
}

// Displacement tensor of an atom in the reciprocal-length-scaled form
// B*_kl = U_kl a*_k a*_l (U_ij atoms) or Uiso G*_kl (isotropic atoms), so that
// the mean-square displacement along a cell vector d is d.GD.B*.GD.d / |d|^2
// (Trueblood et al., Acta Cryst. A52 (1996) 770).
using Mat3d = korv::Mat<double, 3, 3>;
Mat3d Scaled_U(const korv::Atom_Type& a, const korv::Cell_Type& cell) {
  Mat3d b{};
  bool aniso = korv::text_equal(korv::trimmed(a.th_type), "aniso");
  if (!aniso) {
    double uiso = a.biso / eight_pi2;
    for (int k = 1; k <= 3; ++k)
      for (int l = 1; l <= 3; ++l) b(k, l) = uiso * cell.GR(k, l);
    return b;
  }
  const int idx[3][3] = {{1, 4, 5}, {4, 2, 6}, {5, 6, 3}};
  for (int k = 1; k <= 3; ++k)
    for (int l = 1; l <= 3; ++l)
      b(k, l) = a.u(idx[k - 1][l - 1]) * static_cast<double>(cell.rec_len(k)) * cell.rec_len(l);
  return b;
}

Mat3d GD_B_GD(const korv::Cell_Type& cell, const Mat3d& b) {
  Mat3d t{}, m{};
  for (int i = 1; i <= 3; ++i)
    for (int j = 1; j <= 3; ++j) {
      double s = 0.0;
      for (int k = 1; k <= 3; ++k) s += cell.GD(i, k) * b(k, j);
      t(i, j) = s;
    }
  for (int i = 1; i <= 3; ++i)
    for (int j = 1; j <= 3; ++j) {
      double s = 0.0;
      for (int k = 1; k <= 3; ++k) s += t(i, k) * cell.GD(k, j);
      m(i, j) = s;
    }
  return m;
}

// What Add_Peak derives from the width alone, kept while the width repeats
// (pairs of one kind of atom share it).
struct Peak_Width_Cache {
  float H = -1.0f;
  double a = 0.0, cc = 1.0;
};

// Adds the unit-area Gaussian of FWHM H at rf, times w, to Pair_Sum over the
// grid points within 2.15 H.
void Add_Peak(std::vector<double>& Pair_Sum, const PDF_Pattern& pat, int n, float r1, float step, float rf, float H,
              double w, Peak_Width_Cache& wc, float window = 2.15f, bool to_end_points = true) {
  const double alpha_num = 2.772588722239781;    // 4 ln 2
  const double gauss_norm = 0.9394372786996513;  // 2 sqrt(ln 2 / pi)
  int lo = n > 1 ? nint((rf - r1 - window * H) / step + 1.0f) : 1;
  int hi = n > 1 ? nint((rf - r1 + window * H) / step + 1.0f) : 1;
  // k1 raised to at least 1, then lowered to at most n; k2 lowered to at
  // most n, then raised to at least 1: a window beyond the grid adds the
  // peak's value at the end point
  if (to_end_points) {
    lo = std::min(std::max(lo, 1), n);
    hi = std::max(std::min(hi, n), 1);
  } else {
    // the update: the window cut to the grid, nothing when it lies beyond
    lo = std::max(lo, 1);
    hi = std::min(hi, n);
  }
  if (lo <= hi) {
    // exp(-a x^2) on an even grid by recurrence: g(k+1) = g(k) q(k),
    // q(k+1) = q(k) c, c = exp(-2 a h^2); three exponentials a pair.
    const double h = step;
    if (H != wc.H) {
      wc.H = H;
      wc.a = alpha_num / (double(H) * H);
      wc.cc = std::exp(-2.0 * wc.a * h * h);
    }
    const double a = wc.a, cc = wc.cc, x0 = double(pat.r(lo)) - rf;
    if (a * h * h > 20.0) {
      // A peak much narrower than the step: each point directly (the
      // recurrence's ratios would pass the range of a double).
      for (int k = lo; k <= hi; ++k) {
        const double x = double(pat.r(k)) - rf;
        Pair_Sum[static_cast<size_t>(k - 1)] += w * gauss_norm / H * std::exp(-a * x * x);
      }
      return;
    }
    // Four interleaved chains (points k, k+1, k+2, k+3 advance by 4
    // steps: ratio q(k)..q(k+3), which itself grows by c^16).
    double g0 = w * gauss_norm / H * std::exp(-a * x0 * x0);
    double q0 = std::exp(-a * (2.0 * x0 * h + h * h));
    double qs[7];
    qs[0] = q0;
    for (int m = 1; m < 7; ++m) qs[m] = qs[m - 1] * cc;
    // The chains live in named locals: kept in an array, the compiler
    // stores them to the stack at every step.
    double g0v = g0, g1v = g0 * qs[0], g2v = g1v * qs[1], g3v = g2v * qs[2];
    double Q0 = qs[0] * qs[1] * qs[2] * qs[3], Q1 = qs[1] * qs[2] * qs[3] * qs[4];
    double Q2 = qs[2] * qs[3] * qs[4] * qs[5], Q3 = qs[3] * qs[4] * qs[5] * qs[6];
    double c2 = cc * cc, c4 = c2 * c2, c8 = c4 * c4, c16 = c8 * c8;
    double* Sp = Pair_Sum.data() + (lo - 1);
    int count = hi - lo + 1, k = 0;
    for (; k + 3 < count; k += 4) {
      Sp[k] += g0v;
      Sp[k + 1] += g1v;
      Sp[k + 2] += g2v;
      Sp[k + 3] += g3v;
      g0v *= Q0;
      g1v *= Q1;
      g2v *= Q2;
      g3v *= Q3;
      Q0 *= c16;
      Q1 *= c16;
      Q2 *= c16;
      Q3 *= c16;
    }
    const double tail[3] = {g0v, g1v, g2v};
    for (int m = 0; k < count; ++k, ++m) Sp[k] += tail[m];
  }
}

// G = Pair_Sum / N / r - 4 pi rho0 r (G(0) = 0), times scale, phase
// fraction, Q damping and (with `size`) the size envelope, then (with
// `filter`) the termination filter.
void Finish_G(const std::vector<double>& Pair_Sum, const PDF_Phase_Type& phase, PDF_Pattern& pat, int nsc, float step,
              bool filter = true, bool size = true) {
  const int n = pat.npts;
  korv::Array1<float> Size_Envelope(n, 1.0f);
  if (size && phase.sph_d > 0.001f) Apply_PDF_Envelope(pat.r, phase.sph_d, std::max(phase.sph_n, 3), Size_Envelope);
  const double scale = static_cast<double>(pat.Scale) * phase.Xfract;
  for (int k = 1; k <= n; ++k) {
    double r = pat.r(k);
    double G = r > 0.0 ? Pair_Sum[static_cast<size_t>(k - 1)] / nsc / r - four_pi * phase.num_dens * r : 0.0;
    double Damp_Envelope = pat.Qdamp > 0.0f ? std::exp(-0.5 * (pat.Qdamp * r) * (pat.Qdamp * r)) : 1.0;
    pat.Gcalc(k) = static_cast<float>(scale * Damp_Envelope * G * Size_Envelope(k));
  }
  if (filter && pat.Qmax_Term) Apply_Qmax_Termination(pat.Gcalc, n, step, pat.Qmax);
}

// The FWHM of a pair of distance rij (v = rij^2), displacement variance sig2
// and sharpening s; false when the width is not defined (sig2 < 0 or a
// negative width factor).  A width of zero (or one whose Gaussian height
// 0.939/H is beyond a float) has no profile and takes min_fwhm instead.
bool Pair_FWHM(double v, double rij, double sig2, double s, const PDF_Phase_Type& phase, float Qbroad, float min_fwhm,
               float& H, bool rcut_inclusive = false, bool* floored = nullptr) {
  if (sig2 < 0.0) return false;
  double f = Qbroad * Qbroad * v + 1.0 - phase.Delta1 / rij - phase.Delta2 / v;
  if (f < 0.0) return false;
  H = static_cast<float>(2.35482 * std::sqrt(s * s * sig2 * f));
  if (rij < phase.Rcut || (rcut_inclusive && rij == phase.Rcut)) H *= phase.Sratio;
  const bool none = !(H >= std::numeric_limits<float>::min());
  if (none) H = min_fwhm;
  if (floored) *floored = none;
  return true;
}

}  // namespace

bool Pair_Key_Layout_For(int max_j, int max_i, int max_t, int max_d, Pair_Key_Layout& layout) {
  auto bits = [](int v) { return std::max(1, static_cast<int>(std::bit_width(static_cast<unsigned>(std::max(v, 0))))); };
  layout.bits_j = bits(max_j);
  layout.bits_i = bits(max_i);
  layout.bits_t = bits(max_t);
  layout.bits_d = bits(max_d);
  return layout.bits_j + layout.bits_i + layout.bits_t + layout.bits_d <= 63;
}

Pair_Key Pack_Pair_Key(int j, int i, int t, int d, const Pair_Key_Layout& L) {
  auto field = [](int v, int bits) { return static_cast<std::uint64_t>(v) & ((std::uint64_t{1} << bits) - 1); };
  std::uint64_t key = field(j, L.bits_j);
  key |= field(i, L.bits_i) << L.bits_j;
  key |= field(t, L.bits_t) << (L.bits_j + L.bits_i);
  key |= field(d, L.bits_d) << (L.bits_j + L.bits_i + L.bits_t);
  return static_cast<Pair_Key>(key);
}

std::vector<Pair_Key> Pack_Pair_Keys(const std::vector<int>& j, const std::vector<int>& i, const std::vector<int>& t,
                                     const std::vector<int>& d, const Pair_Key_Layout& layout) {
  const size_t n = std::min({j.size(), i.size(), t.size(), d.size()});
  std::vector<Pair_Key> keys(n);
  for (size_t k = 0; k < n; ++k) keys[k] = Pack_Pair_Key(j[k], i[k], t[k], d[k], layout);
  return keys;
}

int Pair_Key_Field(Pair_Key key, int field, const Pair_Key_Layout& L) {
  const int width[4] = {L.bits_j, L.bits_i, L.bits_t, L.bits_d};
  int shift = 0;
  for (int f = 1; f < field; ++f) shift += width[f - 1];
  std::uint64_t k = static_cast<std::uint64_t>(key) >> shift;
  return static_cast<int>(k & ((std::uint64_t{1} << width[field - 1]) - 1));
}

korv::Array1<float> Gaussian_Profile(const korv::Array1<float>& x, float H) {
  korv::Array1<float> y(x.size(), 0.0f);
  for (int k = 1; k <= x.size(); ++k) y(k) = Gaussian_Value(x(k), H);
  return y;
}

void Set_Lattice_Translations(const korv::Cell_Type& cell, float rmax, std::vector<korv::Vec3f>& list) {
  int n = 0;
  Set_Lattice_Translations(cell, 0.0f, rmax, n, list);
}

namespace {
// Half the extent of the box of lattice translations along axis i for a
// reach in A (in double: a tiny edge or a long reach passes any int).
double half_box(const korv::Cell_Type& cell, double reach, int i) { return std::round(reach / cell.cell_len(i)) + 2.0; }
}  // namespace

void Set_Lattice_Translations(const korv::Cell_Type& cell, float dmin, float dmax, int& n,
                              std::vector<korv::Vec3f>& list, float* D) {
  double h = Longest_Diagonal(cell);
  if (D) *D = static_cast<float>(h);
  double reach = dmax + h, low = std::max(dmin - h, 0.1);
  const int na = nint(half_box(cell, reach, 1));
  const int nb = nint(half_box(cell, reach, 2));
  const int nc = nint(half_box(cell, reach, 3));
  // Work arrays: the translations and their squared lengths (single
  // precision, as the index sort takes them).
  const size_t room = size_t(2 * na + 1) * size_t(2 * nb + 1) * size_t(2 * nc + 1) + 1;
  std::vector<korv::Vec3f> kept;
  kept.reserve(room);
  korv::Array1<float> length2(static_cast<int>(room));
  kept.push_back(korv::Vec3f{});
  length2(1) = 0.0f;
  for (int i = -na; i <= na; ++i)
    for (int j = -nb; j <= nb; ++j)
      for (int k = -nc; k <= nc; ++k) {
        double d[3] = {double(i), double(j), double(k)};
        korv::Vec3d c = Cartesian(cell, d);
        double v = c(1) * c(1) + c(2) * c(2) + c(3) * c(3);
        if (v >= low * low && v <= reach * reach) {
          kept.push_back(korv::Vec3f{{float(i), float(j), float(k)}});
          length2(static_cast<int>(kept.size())) = static_cast<float>(v);
        }
      }
  // Ascending by the index sort of the library; equal lengths keep the
  // order that sort gives them.
  const int count = static_cast<int>(kept.size());
  korv::Array1<int> order(count);
  korv::sort_r(length2, count, order);
  list.clear();
  list.reserve(kept.size());
  for (int e = 1; e <= count; ++e) list.push_back(kept[static_cast<size_t>(order(e) - 1)]);
  n = static_cast<int>(list.size());
}

double Translations_Scanned(const korv::Cell_Type& cell, float rmax) {
  // The pairs reach rmax + the longest body diagonal; the translations one
  // diagonal further.
  const double reach = static_cast<double>(rmax) + 2.0 * Longest_Diagonal(cell);
  double n = 1.0;
  for (int i = 1; i <= 3; ++i) n *= 2.0 * half_box(cell, reach, i) + 1.0;
  return n;
}

void Apply_PDF_Envelope(const korv::Array1<float>& r, float D, int N, korv::Array1<float>& E, korv::Array1<float>* dE) {
  for (int k = 1; k <= E.size(); ++k) E(k) = 0.0f;
  if (dE)
    for (int k = 1; k <= dE->size(); ++k) (*dE)(k) = 0.0f;
  if (N < 3 || !(D > 0.0f)) return;
  // c_k = 1 - (k/N)(1.5 + (k-1)(k-2) / (2 (N-1)(N-2))), k = 0 .. N-2
  // (the shape function of a sphere of diameter D expanded in r/D).
  std::vector<float> c(static_cast<size_t>(N - 1));
  float rn = 1.0f / static_cast<float>(N), rd = 1.0f / (static_cast<float>(N - 1) * static_cast<float>(N - 2));
  for (int k = 0; k <= N - 2; ++k)
    c[static_cast<size_t>(k)] = 1.0f - k * rn * (1.5f + 0.5f * static_cast<float>((k - 1) * (k - 2)) * rd);
  float rD = 1.0f / D;
  int L = std::min(r.size(), E.size());
  for (int i = 1; i <= L; ++i) {
    float x = r(i) * rD, z = std::exp(-x);
    float p = 0.0f, q = 0.0f, term = 1.0f;  // term = x^k / k!
    for (int k = 0; k <= N - 2; ++k) {
      if (k > 0) term *= x / static_cast<float>(k);
      p += c[static_cast<size_t>(k)] * term;
      if (k > 0) q += c[static_cast<size_t>(k)] * term * static_cast<float>(k);  // x^k / (k-1)!
    }
    E(i) = p * z;
    if (dE && i <= dE->size()) (*dE)(i) = (x * E(i) - q * z) * rD;
  }
}

void Apply_Qmax_Termination(korv::Array1<float>& G, int n, float step, float Qmax) {
  if (n < 1) return;
  int m = 2 * n - 1;
  korv::Array1<korv::fft_complex> z(m, korv::fft_complex(0.0f, 0.0f));
  for (int k = 1; k <= n; ++k) z(k) = korv::fft_complex(G(k), 0.0f);
  float prod = Qmax * step * static_cast<float>(m);
  // Beyond n (or not a number) nothing is cut.
  int nq = korv::Clamped_Int(std::ceil(static_cast<double>(prod) / (2.0 * 3.141592653589793)), 0, n + 1, n + 1);
  if (nq > n) return;
  korv::Array1<korv::fft_complex> f = korv::FFT_Rank1(z);
  int lo = std::max(nq, 1), hi = std::min(2 * n - nq + 1, m);
  for (int k = lo; k <= hi; ++k) f(k) = korv::fft_complex(0.0f, 0.0f);
  korv::Array1<korv::fft_complex> back = korv::FFT_Rank1(f, nullptr, true);
  for (int k = 1; k <= n; ++k) G(k) = back(k).real();
}

namespace {

// The pair kernel; S_out receives the pair sum S(r) (before normalisation),
// filter false leaves out the termination filter.
// The CPU time since start on the screen after text, in its unit: the time
// as F10.2 (or in free format), the unit as Format_CPU_Time names it.  The
// clock restarts.
void Report_CPU_Time(const char* text, std::clock_t& start, bool free_format = false) {
  const std::clock_t now = std::clock();
  const float seconds = float(double(now - start) / CLOCKS_PER_SEC);
  float factor = 1.0f;
  std::string unit;
  Format_CPU_Time(seconds, factor, unit);
  korv::io::write_line(6, text + korv::io::fmt(free_format ? "(2x,g15.7)" : "(f10.2)", seconds * factor) + unit);
  start = now;
}

void Pair_Sum_PDF(const PDF_Phase_Type& phase, const PDF_Structure& str, const Pair_Type_Table& kinds,
                  PDF_Pattern& pat, PDF_Calculation_State& state, std::vector<double>* S_out, bool filter,
                  bool report = false) {
  std::clock_t clock_start = std::clock();
  const int n = pat.npts;
  if (pat.Gcalc.size() != n) pat.Gcalc = korv::Array1<float>(std::max(n, 0), 0.0f);
  for (int k = 1; k <= n; ++k) pat.Gcalc(k) = 0.0f;
  state.Num_Pairs = 0;
  state.Pairs.clear();
  const int nsc = str.Supercell_Atoms.natoms, nat = str.Atoms.natoms;
  if (nsc < 1 || nat < 1) {
    set_pdf_error("Phase '" + std::string(korv::trimmed(phase.Title)) + "' has no atoms");
    return;
  }
  for (int j = 1; j <= nsc; ++j) {
    int u = j <= str.Parent.size() ? str.Parent(j) : 0;
    if (u < 1 || u > nat) {
      set_pdf_error("Super-cell atom " + std::to_string(j) + " has no atom of the asymmetric unit as parent");
      return;
    }
  }
  if (n < 1) return;
  const float r1 = pat.r(1), rn = pat.r(n);
  const float step = n > 1 ? (rn - r1) / static_cast<float>(n - 1) : 1.0f;
  const korv::Cell_Type& cell = str.Cell;
  // A peak narrower than sigma = one step is not sampled by the grid: its
  // summed values would miss its area.
  const float min_fwhm = 2.35482f * step;

  // The pairs of distances from max(0.1, rmin - D) to rmax + D, D the
  // longest body diagonal of the cell, both ends included.
  const double diagonal = Longest_Diagonal(cell);
  Set_Lattice_Translations(cell, static_cast<float>(rn + diagonal), state.Translation_List);
  state.Num_Translations = static_cast<int>(state.Translation_List.size());
  const double reach = rn + diagonal;  // longest pair distance kept
  const double low = std::max(0.1, r1 - diagonal), low2 = low * low;
  // Cartesian translations and their lengths (ascending, the list's order).
  const int nt = state.Num_Translations;
  std::vector<korv::Vec3d> tcart(static_cast<size_t>(nt));
  std::vector<double> tlen(static_cast<size_t>(nt));
  for (int t = 1; t <= nt; ++t) {
    const korv::Vec3f& T = state.Translation_List[static_cast<size_t>(t - 1)];
    double d[3] = {T(1), T(2), T(3)};
    korv::Vec3d c = Cartesian(cell, d);
    tcart[static_cast<size_t>(t - 1)] = c;
    tlen[static_cast<size_t>(t - 1)] = std::sqrt(c(1) * c(1) + c(2) * c(2) + c(3) * c(3));
  }

  // The searches of the pair loop over the sorted lengths: buckets of
  // equal width give the short range that holds the bound (a binary search
  // over the whole list mispredicts at every pair).
  const int nbin = std::max(2 * nt, 1);
  const double bin_w = (nt > 0 && tlen.back() > 0.0) ? tlen.back() / nbin : 1.0;
  std::vector<size_t> bin_start(static_cast<size_t>(nbin) + 2);
  for (int b = 0; b <= nbin + 1; ++b)
    bin_start[static_cast<size_t>(b)] =
        static_cast<size_t>(std::lower_bound(tlen.begin(), tlen.end(), b * bin_w) - tlen.begin());
  const double inv_bin_w = 1.0 / bin_w;
  // A pair vector shorter than (shortest non-zero translation - reach) has
  // no image within reach but itself (the origin is entry 1).
  const double t_min = nt > 1 ? tlen[1] : std::numeric_limits<double>::infinity();
  const double near2 = t_min > reach ? (t_min - reach) * (t_min - reach) : -1.0;
  // The range of buckets b - 1 .. b + 1 around x holds its bound, whatever
  // the rounding of x / bin_w.
  auto bin_range = [&](double x, long& lo, long& hi) {
    const int b = static_cast<int>(std::min(x * inv_bin_w, static_cast<double>(nbin)));
    lo = static_cast<long>(bin_start[static_cast<size_t>(std::max(b - 1, 0))]);
    hi = static_cast<long>(bin_start[static_cast<size_t>(std::min(b + 2, nbin + 1))]);
  };
  auto tlen_lower = [&](double x) {
    if (x <= 0.0) return tlen.begin();
    long lo = 0, hi = 0;
    bin_range(x, lo, hi);
    return std::lower_bound(tlen.begin() + lo, tlen.begin() + hi, x);
  };
  auto tlen_upper = [&](double x) {
    if (x < 0.0) return tlen.begin();
    long lo = 0, hi = 0;
    bin_range(x, lo, hi);
    return std::upper_bound(tlen.begin() + lo, tlen.begin() + hi, x);
  };

  // The super-cell atoms' data packed together (the pair loop streams them).
  struct Packed {
    double x[3];
    double occ, biso;
    int parent;
  };
  std::vector<Packed> sc(static_cast<size_t>(nsc));
  std::vector<Mat3d> bsc(static_cast<size_t>(nsc));
  std::vector<char> aniso_sc(static_cast<size_t>(nsc));
  for (int j = 1; j <= nsc; ++j) {
    const korv::Atom_Type& a = str.Supercell_Atoms.atom(j);
    sc[static_cast<size_t>(j - 1)] = Packed{{a.x(1), a.x(2), a.x(3)}, a.occ, a.biso, str.Parent(j)};
    bsc[static_cast<size_t>(j - 1)] = Scaled_U(str.Supercell_Atoms.atom(j), cell);
    aniso_sc[static_cast<size_t>(j - 1)] =
        korv::text_equal(korv::trimmed(str.Supercell_Atoms.atom(j).th_type), "aniso");
  }
  std::vector<double> Pair_Sum(static_cast<size_t>(n), 0.0);
  Peak_Width_Cache width_cache;
  std::vector<int> keep_list(static_cast<size_t>(nsc));
  double orth[3][3];
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) orth[r][c] = cell.Cr_Orth_cel(r + 1, c + 1);
  // Spacings of the lattice planes normal to a*, b*, c*: d_k = V / |a_i x a_j|.
  double spacing[3];
  {
    double ax[3][3];
    for (int k = 0; k < 3; ++k)
      for (int r = 0; r < 3; ++r) ax[k][r] = orth[r][k];
    const double vol = std::fabs(ax[0][0] * (ax[1][1] * ax[2][2] - ax[1][2] * ax[2][1]) -
                                 ax[0][1] * (ax[1][0] * ax[2][2] - ax[1][2] * ax[2][0]) +
                                 ax[0][2] * (ax[1][0] * ax[2][1] - ax[1][1] * ax[2][0]));
    for (int k = 0; k < 3; ++k) {
      const double* u = ax[(k + 1) % 3];
      const double* v = ax[(k + 2) % 3];
      const double x = u[1] * v[2] - u[2] * v[1], y = u[2] * v[0] - u[0] * v[2], z = u[0] * v[1] - u[1] * v[0];
      const double area = std::sqrt(x * x + y * y + z * z);
      spacing[k] = area > 0.0 ? vol / area : 0.0;
    }
  }
  const bool sharpen = str.Sharp_Table.rows() > 0;
  const bool by_species = kinds.Species.size() >= nat;

  for (int i = 1; i <= nat; ++i) {
    const korv::Atom_Type& ai = str.Atoms.atom(i);
    double g = static_cast<double>(ai.mult) / std::max(str.Multip, 1);
    double q = g > 0.0 ? ai.occ / g : 0.0;
    Mat3d bi = Scaled_U(ai, cell);
    bool iso_i = !korv::text_equal(korv::trimmed(ai.th_type), "aniso");
    const double xi[3] = {ai.x(1), ai.x(2), ai.x(3)};
    // First pass: the super-cell atoms that may have an image in reach, the
    // others dropped without a branch on the distance (at random positions
    // such a branch mispredicts at every other atom).
    int nkeep = 0;
    for (int j = 1; j <= nsc; ++j) {
      const Packed& aj = sc[static_cast<size_t>(j - 1)];
      double d0[3];
      for (int c = 0; c < 3; ++c) {
        double d = aj.x[c] - xi[c];
        d0[c] = d - round_half_even(d);
      }
      double l02 = 0.0;
      for (int r = 0; r < 3; ++r) {
        const double cr = orth[r][0] * d0[0] + orth[r][1] * d0[1] + orth[r][2] * d0[2];
        l02 += cr * cr;
      }
      // Kept: d0 itself is in reach, or it may have a further image in
      // reach.  An image T + d0 with T_k != 0 lies at least
      // (1 - |d0_k|) d_k away, d_k the spacing of the lattice planes k.
      const bool self = !(l02 < 0.01) && !(l02 > reach * reach);
      bool plane = false;
      for (int k = 0; k < 3; ++k) plane |= (1.0 - std::fabs(d0[k])) * spacing[k] <= reach + 1e-6;
      const bool keep = self || (!(l02 < near2) && plane);
      keep_list[static_cast<size_t>(nkeep)] = j;
      nkeep += static_cast<int>(keep);
    }
    for (int kk = 0; kk < nkeep; ++kk) {
      const int j = keep_list[static_cast<size_t>(kk)];
      const Packed& aj = sc[static_cast<size_t>(j - 1)];
      // The difference x_j - x_i brought next to the origin by the whole
      // shift s; pair vectors are T_t + d0, the pair's own translation T_t - s.
      double d0[3], sh[3];
      for (int c = 0; c < 3; ++c) {
        double d = aj.x[c] - xi[c];
        sh[c] = round_half_even(d);
        d0[c] = d - sh[c];
      }
      korv::Vec3d c0{};
      for (int r = 0; r < 3; ++r) c0(r + 1) = orth[r][0] * d0[0] + orth[r][1] * d0[1] + orth[r][2] * d0[2];
      const double l02 = c0(1) * c0(1) + c0(2) * c0(2) + c0(3) * c0(3);
      auto first = tlen.begin(), last = tlen.begin() + std::min(nt, 1);
      if (l02 < near2) {
        if (l02 < 0.01 || l02 > reach * reach) continue;  // the only image, out of reach
      } else {
        // |T + c0| <= reach needs |T| within l0 +- reach.
        const double l0 = std::sqrt(l02);
        first = tlen_lower(l0 - reach - 1e-6);
        last = tlen_upper(l0 + reach + 1e-6);
        if (first == last) continue;
      }
      // What the pair's peaks share, once the pair has an image in reach.
      int u = aj.parent;
      int kind = by_species ? kinds.pair_index(kinds.Species(u), kinds.Species(i)) : kinds.pair_index(u, i);
      double w = ai.mult * q * aj.occ * kinds.pair_weight(kind);
      bool iso = iso_i && !aniso_sc[static_cast<size_t>(j - 1)];
      double sig2_iso = (ai.biso + aj.biso) / eight_pi2;
      Mat3d Aniso_Width_Matrix{};
      if (!iso) {
        Mat3d bsum{};
        for (int k = 1; k <= 3; ++k)
          for (int l = 1; l <= 3; ++l) bsum(k, l) = bi(k, l) + bsc[static_cast<size_t>(j - 1)](k, l);
        Aniso_Width_Matrix = GD_B_GD(cell, bsum);
      }
      for (auto it = first; it != last; ++it) {
        const int t = static_cast<int>(it - tlen.begin()) + 1;
        const korv::Vec3d& C = tcart[static_cast<size_t>(t - 1)];
        double cx = C(1) + c0(1), cy = C(2) + c0(2), cz = C(3) + c0(3);
        double v = cx * cx + cy * cy + cz * cz;
        if (v < low2 || v > reach * reach) continue;
        double rij = std::sqrt(v);
        const korv::Vec3f& T = state.Translation_List[static_cast<size_t>(t - 1)];
        double s = 1.0;
        if (sharpen && str.Atom_Operator_Number(j) == 1 && T(1) == sh[0] && T(2) == sh[1] && T(3) == sh[2] &&
            str.Sharp_Table(j, i))
          s = phase.Sharp_Exponent ? 1.0 - std::exp(-phase.Sharpf * rij) : phase.Sharpf;
        double sig2 = sig2_iso;
        if (!iso) {
          double d[3] = {T(1) + d0[0], T(2) + d0[1], T(3) + d0[2]};
          double md = 0.0;
          for (int k = 1; k <= 3; ++k)
            for (int l = 1; l <= 3; ++l) md += d[k - 1] * Aniso_Width_Matrix(k, l) * d[l - 1];
          sig2 = md / v;
        }
        float H = 0.0f;
        if (!Pair_FWHM(v, rij, sig2, s, phase, pat.Qbroad, min_fwhm, H)) continue;
        float rf = static_cast<float>(rij);
        Add_Peak(Pair_Sum, pat, n, r1, step, rf, H, w, width_cache);
        ++state.Num_Pairs;
        if (state.Keep_Pairs)
          state.Pairs.push_back(PDF_Pair{rf, ai.mult, H, kind, i, j, t,
                                         {static_cast<signed char>(sh[0]), static_cast<signed char>(sh[1]),
                                          static_cast<signed char>(sh[2])}});
      }
    }
  }

  Finish_G(Pair_Sum, phase, pat, nsc, step, filter);
  if (S_out) *S_out = Pair_Sum;
  if (report) Report_CPU_Time(" => CPU-time used to calculate PDF: ", clock_start);

  std::stable_sort(state.Pairs.begin(), state.Pairs.end(), [](const PDF_Pair& a, const PDF_Pair& b) { return a.r < b.r; });
  // The keys take the 10/10/20/14-bit fields; only a phase whose atoms,
  // translations, kinds or summed multiplicities pass them gets wider ones.
  Pair_Histogram_Type& h = state.Pairs_PDF;
  h.Layout = Pair_Key_Layout{};
  int max_d = static_cast<int>(kinds.pair_weight.size());
  if (phase.Write_Pairs) {
    Build_Pair_Histogram(phase.Num_Kinds, step, state);
    for (const Pair_Kind_Type& k : h.Kinds)
      for (int g = 1; g <= k.Ndist; ++g) max_d = std::max(max_d, k.Mult(g));
  }
  const Pair_Key_Layout fixed;
  if (nsc >= (1 << fixed.bits_j) || nat >= (1 << fixed.bits_i) || state.Num_Translations >= (1 << fixed.bits_t) ||
      max_d >= (1 << fixed.bits_d)) {
    if (!Pair_Key_Layout_For(nsc, nat, state.Num_Translations, max_d, h.Layout)) {
      set_pdf_error("The pairs of phase '" + std::string(korv::trimmed(phase.Title)) + "' do not fit a pair key");
      return;
    }
    if (phase.Write_Pairs) Build_Pair_Histogram(phase.Num_Kinds, step, state);
  }
  h.Pair_Keys.resize(state.Pairs.size());
  for (size_t p = 0; p < state.Pairs.size(); ++p) {
    const PDF_Pair& e = state.Pairs[p];
    h.Pair_Keys[p] = Pack_Pair_Key(e.j, e.i, e.t, e.kind, h.Layout);
  }
  if (phase.Write_Pairs && report) Report_CPU_Time(" => CPU-time used to construct Pairs_PDF histogram: ", clock_start);
}

}  // namespace

void Calculate_PDF(const PDF_Phase_Type& phase, const PDF_Structure& str, const Pair_Type_Table& kinds,
                   PDF_Pattern& pat, PDF_Calculation_State& state) {
  Pair_Sum_PDF(phase, str, kinds, pat, state, nullptr, true, true);
}

void Update_PDF(const PDF_Phase_Type& phase, const PDF_Structure& str, const Pair_Type_Table& kinds,
                PDF_Pattern& pat, const PDF_Calculation_State& state) {
  std::clock_t clock_start = std::clock();
  const int n = pat.npts, nsc = str.Supercell_Atoms.natoms;
  if (n < 1) return;
  if (state.Num_Pairs > 0 && state.Pairs.empty()) {
    set_pdf_error("No pair list was kept for the update of the PDF");
    return;
  }
  if (nsc < 1) {
    set_pdf_error("Phase '" + std::string(korv::trimmed(phase.Title)) + "' has no atoms");
    return;
  }
  const float r1 = pat.r(1), rn = pat.r(n);
  const float step = n > 1 ? (rn - r1) / static_cast<float>(n - 1) : 1.0f;
  const float min_fwhm = 2.35482f * step;
  const korv::Cell_Type& cell = str.Cell;
  const bool sharpen = str.Sharp_Table.rows() > 0;
  std::vector<double> Pair_Sum(static_cast<size_t>(n), 0.0);
  Peak_Width_Cache width_cache;
  for (const PDF_Pair& p : state.Pairs) {
    const korv::Atom_Type& ai = str.Atoms.atom(p.i);
    const korv::Atom_Type& aj = str.Supercell_Atoms.atom(p.j);
    const korv::Vec3f& T = state.Translation_List[static_cast<size_t>(p.t - 1)];
    double d[3];
    for (int c = 0; c < 3; ++c) d[c] = double(T(c + 1)) - p.shift[c] + aj.x(c + 1) - ai.x(c + 1);
    korv::Vec3d cart = Cartesian(cell, d);
    double v = cart(1) * cart(1) + cart(2) * cart(2) + cart(3) * cart(3);
    if (v < 0.01) continue;
    double rij = std::sqrt(v);
    double g = static_cast<double>(ai.mult) / std::max(str.Multip, 1);
    double q = g > 0.0 ? ai.occ / g : 0.0;
    double w = ai.mult * q * aj.occ * kinds.pair_weight(p.kind);
    bool iso = !korv::text_equal(korv::trimmed(ai.th_type), "aniso") &&
               !korv::text_equal(korv::trimmed(aj.th_type), "aniso");
    double sig2 = (ai.biso + aj.biso) / eight_pi2;
    if (!iso) {
      Mat3d bi = Scaled_U(ai, cell), bj = Scaled_U(aj, cell), bsum{};
      for (int k = 1; k <= 3; ++k)
        for (int l = 1; l <= 3; ++l) bsum(k, l) = bi(k, l) + bj(k, l);
      Mat3d Aniso_Width_Matrix = GD_B_GD(cell, bsum);
      double md = 0.0;
      for (int k = 1; k <= 3; ++k)
        for (int l = 1; l <= 3; ++l) md += d[k - 1] * Aniso_Width_Matrix(k, l) * d[l - 1];
      sig2 = md / v;
    }
    double s = 1.0;
    if (sharpen && str.Atom_Operator_Number(p.j) == 1 && T(1) == p.shift[0] && T(2) == p.shift[1] &&
        T(3) == p.shift[2] && str.Sharp_Table(p.j, p.i))
      s = phase.Sharp_Exponent ? 1.0 - std::exp(-phase.Sharpf * rij) : phase.Sharpf;
    float H = 0.0f;
    // The update's own window (2.12 FWHM) and low-r width rule (r up to RCUT).
    if (!Pair_FWHM(v, rij, sig2, s, phase, pat.Qbroad, min_fwhm, H, true)) continue;
    Add_Peak(Pair_Sum, pat, n, r1, step, static_cast<float>(rij), H, w, width_cache, 2.12f, false);
  }
  if (pat.Gcalc.size() != n) pat.Gcalc = korv::Array1<float>(n, 0.0f);
  // The overall factor and the Q damping only.
  Finish_G(Pair_Sum, phase, pat, nsc, step, false, false);
  Report_CPU_Time(" => CPU-time used to update PDF: ", clock_start);
}

void Calculate_PDF_Derivatives(const PDF_Phase_Type& phase, const PDF_Structure& str,
                               const Pair_Type_Table& kinds, PDF_Pattern& pat,
                               const std::vector<PDF_Param>& params, PDF_Calculation_State& state,
                               korv::Array2<float>& D) {
  int ncode = 0;
  for (const PDF_Param& p : params) ncode = std::max(ncode, p.code);
  const int n = pat.npts;
  D = korv::Array2<float>(std::max(n, 0), ncode, 0.0f);
  state.Keep_Pairs = true;
  bool before = PDF_Error_Flag;
  PDF_Error_Flag = false;
  std::vector<double> Pair_Sum;
  Pair_Sum_PDF(phase, str, kinds, pat, state, &Pair_Sum, false);
  if (PDF_Error_Flag || n < 1 || ncode < 1) {
    if (!PDF_Error_Flag && pat.Qmax_Term) Apply_Qmax_Termination(pat.Gcalc, n, pat.step, pat.Qmax);
    return;
  }
  PDF_Error_Flag = before;
  const float r1 = pat.r(1), rn = pat.r(n);
  const float step = n > 1 ? (rn - r1) / static_cast<float>(n - 1) : 1.0f;
  const float min_fwhm = 2.35482f * step;
  const korv::Cell_Type& cell = str.Cell;
  const int nsc = str.Supercell_Atoms.natoms;
  const bool sharpen = str.Sharp_Table.rows() > 0;
  const double alpha = 2.772588722239781, norm = 0.9394372786996513;
  const double deg = 3.141592653589793 / 180.0;
  // dGD/dp of the six cell parameters (lengths, angles per degree).
  const double a = cell.cell_len(1), b = cell.cell_len(2), c = cell.cell_len(3);
  double Cell_Angle_Cos[3], Cell_Angle_Sin[3];
  for (int k = 0; k < 3; ++k) {
    Cell_Angle_Cos[k] = std::cos(cell.cell_ang(k + 1) * deg);
    Cell_Angle_Sin[k] = std::sin(cell.cell_ang(k + 1) * deg);
  }
  const double ca = Cell_Angle_Cos[0], cb = Cell_Angle_Cos[1], cg = Cell_Angle_Cos[2];
  const double sa = Cell_Angle_Sin[0], sb = Cell_Angle_Sin[1], sg = Cell_Angle_Sin[2];
  double dGD[6][3][3] = {};
  dGD[0][0][0] = 2 * a, dGD[0][0][1] = dGD[0][1][0] = b * cg, dGD[0][0][2] = dGD[0][2][0] = c * cb;
  dGD[1][1][1] = 2 * b, dGD[1][0][1] = dGD[1][1][0] = a * cg, dGD[1][1][2] = dGD[1][2][1] = c * ca;
  dGD[2][2][2] = 2 * c, dGD[2][0][2] = dGD[2][2][0] = a * cb, dGD[2][1][2] = dGD[2][2][1] = b * ca;
  dGD[3][1][2] = dGD[3][2][1] = -b * c * sa * deg;
  dGD[4][0][2] = dGD[4][2][0] = -a * c * sb * deg;
  dGD[5][0][1] = dGD[5][1][0] = -a * b * sg * deg;
  // dln(a*_k)/dp: a*_k = sin(angle_k)/(len_k sqrt W), W = 1 - cos^2 al
  // - cos^2 be - cos^2 ga + 2 cos al cos be cos ga (International Tables
  // Vol. B, 1.1.3).
  double dlnN[6][3] = {};
  {
    const double* cs = Cell_Angle_Cos;
    const double* sn = Cell_Angle_Sin;
    const double len[3] = {a, b, c};
    const double W = 1.0 - ca * ca - cb * cb - cg * cg + 2.0 * ca * cb * cg;
    for (int k = 0; k < 3; ++k) dlnN[k][k] = -1.0 / len[k];
    for (int m = 0; m < 3; ++m) {
      const double dW = 2.0 * sn[m] * (cs[m] - cs[(m + 1) % 3] * cs[(m + 2) % 3]);
      for (int k = 0; k < 3; ++k)
        dlnN[3 + m][k] = ((k == m && sn[m] != 0.0 ? cs[m] / sn[m] : 0.0) - (W > 0.0 ? dW / (2.0 * W) : 0.0)) * deg;
    }
  }

  std::vector<double> Pair_Derivatives(static_cast<size_t>(n) * ncode, 0.0);
  std::vector<double> dw(params.size()), dr(params.size()), dH(params.size());
  for (const PDF_Pair& pr : state.Pairs) {
    const korv::Atom_Type& ai = str.Atoms.atom(pr.i);
    const korv::Atom_Type& aj = str.Supercell_Atoms.atom(pr.j);
    const int u = str.Parent(pr.j);
    const korv::Vec3f& T = state.Translation_List[static_cast<size_t>(pr.t - 1)];
    double d[3];
    for (int k = 0; k < 3; ++k) d[k] = double(T(k + 1)) - pr.shift[k] + aj.x(k + 1) - ai.x(k + 1);
    double gd[3];
    for (int k = 0; k < 3; ++k) gd[k] = cell.GD(k + 1, 1) * d[0] + cell.GD(k + 1, 2) * d[1] + cell.GD(k + 1, 3) * d[2];
    double v = d[0] * gd[0] + d[1] * gd[1] + d[2] * gd[2];
    double r = std::sqrt(v);
    double g = static_cast<double>(ai.mult) / std::max(str.Multip, 1);
    double q = g > 0.0 ? ai.occ / g : 0.0;
    double amp = kinds.pair_weight(pr.kind);
    double w = ai.mult * q * aj.occ * amp;
    const bool iso_i = !korv::text_equal(korv::trimmed(ai.th_type), "aniso");
    const bool iso_j = !korv::text_equal(korv::trimmed(aj.th_type), "aniso");
    const bool iso = iso_i && iso_j;
    double sig2 = (ai.biso + aj.biso) / eight_pi2;
    double hs[3] = {0, 0, 0};  // dsig2/dd
    // The anisotropic share of sig2 is g.B.g / v with g = GD d and B the
    // B* = N U N of the anisotropic atoms: bg = B g, gbg = g.B.g.
    double bg[3] = {0, 0, 0}, gbg = 0.0;
    Mat3d ban{};
    if (!iso) {
      Mat3d bi = Scaled_U(ai, cell), bj = Scaled_U(aj, cell), bsum{};
      for (int k = 1; k <= 3; ++k)
        for (int l = 1; l <= 3; ++l) {
          bsum(k, l) = bi(k, l) + bj(k, l);
          ban(k, l) = (iso_i ? 0.0 : bi(k, l)) + (iso_j ? 0.0 : bj(k, l));
        }
      Mat3d Aniso_Width_Matrix = GD_B_GD(cell, bsum);
      double md[3];
      for (int k = 0; k < 3; ++k)
        md[k] = Aniso_Width_Matrix(k + 1, 1) * d[0] + Aniso_Width_Matrix(k + 1, 2) * d[1] +
                Aniso_Width_Matrix(k + 1, 3) * d[2];
      sig2 = (d[0] * md[0] + d[1] * md[1] + d[2] * md[2]) / v;
      for (int k = 0; k < 3; ++k) hs[k] = 2.0 * md[k] / v - 2.0 * sig2 * gd[k] / v;
      for (int k = 0; k < 3; ++k) bg[k] = ban(k + 1, 1) * gd[0] + ban(k + 1, 2) * gd[1] + ban(k + 1, 3) * gd[2];
      gbg = gd[0] * bg[0] + gd[1] * bg[1] + gd[2] * bg[2];
    }
    double f = pat.Qbroad * pat.Qbroad * v + 1.0 - phase.Delta1 / r - phase.Delta2 / v;
    // Sharpening as in the kernel, and ds/dSharpf.
    double s = 1.0, ds = 0.0;
    if (sharpen && str.Atom_Operator_Number(pr.j) == 1 && T(1) == pr.shift[0] && T(2) == pr.shift[1] &&
        T(3) == pr.shift[2] && str.Sharp_Table(pr.j, pr.i)) {
      if (phase.Sharp_Exponent) {
        s = 1.0 - std::exp(-phase.Sharpf * r);
        ds = r * std::exp(-phase.Sharpf * r);
      } else {
        s = phase.Sharpf;
        ds = 1.0;
      }
    }
    float Hf = 0.0f;
    bool floored = false;
    if (!Pair_FWHM(v, r, sig2, s, phase, pat.Qbroad, min_fwhm, Hf, false, &floored)) continue;
    double H = Hf;
    double dHds = floored || s == 0.0 ? 0.0 : H / s;
    const double dsdr = ds != 0.0 && phase.Sharp_Exponent ? phase.Sharpf * std::exp(-phase.Sharpf * r) : 0.0;
    double dHdsig2 = floored || sig2 <= 0.0 ? 0.0 : H / (2.0 * sig2);
    double dHdf = floored ? 0.0 : H / (2.0 * f);
    double dfdr = 2.0 * pat.Qbroad * pat.Qbroad * r + phase.Delta1 / v + 2.0 * phase.Delta2 / (v * r);
    // Rotation of the super-cell atom's operator (identity when not kept).
    korv::Mat3i R = korv::Mat3i::from_rows({{1, 0, 0}, {0, 1, 0}, {0, 0, 1}});
    int op = str.Atom_Operator_Number.size() >= pr.j ? str.Atom_Operator_Number(pr.j) : 1;
    if (op >= 1 && op <= static_cast<int>(str.Op_Rotation.size())) R = str.Op_Rotation[static_cast<size_t>(op - 1)];
    bool any = false;
    for (size_t p = 0; p < params.size(); ++p) {
      const PDF_Param& P = params[p];
      double w_ = 0, r_ = 0, H_ = 0, sig2_ = 0;
      switch (P.kind) {
        case PDF_Param_Kind::Qbroad: H_ = dHdf * 2.0 * pat.Qbroad * v; break;
        case PDF_Param_Kind::Delta1: H_ = dHdf * (-1.0 / r); break;
        case PDF_Param_Kind::Delta2: H_ = dHdf * (-1.0 / v); break;
        case PDF_Param_Kind::Cell_Length:
        case PDF_Param_Kind::Cell_Angle: {
          int m = (P.kind == PDF_Param_Kind::Cell_Length ? 0 : 3) + P.axis - 1;
          double q2 = 0;
          for (int k = 0; k < 3; ++k)
            for (int l = 0; l < 3; ++l) q2 += d[k] * dGD[m][k][l] * d[l];
          r_ = q2 / (2.0 * r);
          if (!iso) {
            // d(g.B.g) = 2 (dGD d).B g + g.dB.g, dB_kl = B_kl (L_k + L_l).
            double dgbg = 0.0;
            for (int k = 0; k < 3; ++k) {
              const double dg = dGD[m][k][0] * d[0] + dGD[m][k][1] * d[1] + dGD[m][k][2] * d[2];
              dgbg += 2.0 * dg * bg[k];
              for (int l = 0; l < 3; ++l) dgbg += gd[k] * ban(k + 1, l + 1) * (dlnN[m][k] + dlnN[m][l]) * gd[l];
            }
            sig2_ = dgbg / v - gbg * q2 / (v * v);
          }
          break;
        }
        case PDF_Param_Kind::Atom_X: {
          int cax = P.axis - 1;
          double grad_r = 0, grad_s = 0;
          if (u == P.index)
            for (int m = 0; m < 3; ++m) {
              grad_r += R(m + 1, cax + 1) * gd[m] / r;
              grad_s += R(m + 1, cax + 1) * hs[m];
            }
          if (pr.i == P.index) {
            grad_r -= gd[cax] / r;
            grad_s -= hs[cax];
          }
          r_ = grad_r;
          sig2_ = grad_s;
          break;
        }
        case PDF_Param_Kind::Atom_Biso:
          // An isotropic atom adds Biso/(8 pi^2) along every direction.
          sig2_ = ((pr.i == P.index && iso_i) + (u == P.index && iso_j)) / eight_pi2;
          break;
        case PDF_Param_Kind::Atom_U: {
          // sig2 = g.B.g / r^2 with g = GD d and B the summed B* = N U N
          // (N = diag(a*, b*, c*)); an image's B* is R B*_u R^T, so its
          // share is taken along h = R^T g.
          const int uk[6] = {0, 1, 2, 0, 0, 1}, ul[6] = {0, 1, 2, 1, 2, 2};
          const int k = uk[P.axis - 1], l = ul[P.axis - 1];
          const double nkl = double(cell.rec_len(k + 1)) * cell.rec_len(l + 1) * (k == l ? 1.0 : 2.0);
          if (pr.i == P.index && !iso_i) sig2_ += nkl * gd[k] * gd[l] / v;
          if (u == P.index && !iso_j) {
            double h[3];
            for (int m = 0; m < 3; ++m) h[m] = R(1, m + 1) * gd[0] + R(2, m + 1) * gd[1] + R(3, m + 1) * gd[2];
            sig2_ += nkl * h[k] * h[l] / v;
          }
          break;
        }
        case PDF_Param_Kind::Sharpf: H_ = dHds * ds; break;
        case PDF_Param_Kind::Atom_Occ: {
          const korv::Atom_Type& au = str.Atoms.atom(u);
          double gu = static_cast<double>(au.mult) / std::max(str.Multip, 1);
          if (pr.i == P.index && g > 0) w_ += ai.mult / g * aj.occ * amp;
          if (u == P.index && gu > 0) w_ += ai.mult * q * amp / gu;
          break;
        }
        default: break;
      }
      if (P.kind == PDF_Param_Kind::Cell_Length || P.kind == PDF_Param_Kind::Cell_Angle ||
          P.kind == PDF_Param_Kind::Atom_X)
        H_ += (dHdf * dfdr + dHds * dsdr) * r_ + dHdsig2 * sig2_;
      else if (P.kind == PDF_Param_Kind::Atom_Biso || P.kind == PDF_Param_Kind::Atom_U)
        H_ += dHdsig2 * sig2_;
      dw[p] = w_ * P.mult;
      dr[p] = r_ * P.mult;
      dH[p] = H_ * P.mult;
      any = any || dw[p] != 0 || dr[p] != 0 || dH[p] != 0;
    }
    if (!any) continue;
    int lo = n > 1 ? nint((Hf * -2.15f + static_cast<float>(r) - r1) / step + 1.0f) : 1;
    int hi = n > 1 ? nint((Hf * 2.15f + static_cast<float>(r) - r1) / step + 1.0f) : 1;
    lo = std::min(std::max(lo, 1), n);  // as the peak's own window, so that the
    hi = std::max(std::min(hi, n), 1);  // derivatives are those of G
    for (int k = lo; k <= hi; ++k) {
      double x = pat.r(k) - r;
      const double Peak_Profile = norm / H * std::exp(-alpha * x * x / (H * H));
      // (x/sigma)^2 - 1 with sigma^2 = H^2/(8 ln 2): dg/dH = g (x^2/sigma^2 - 1)/H.
      const double Width_Factor = 2.0 * alpha * x * x / (H * H) - 1.0;
      double g_r = Peak_Profile * 2.0 * alpha * x / (H * H);  // dg/dr_ij
      double g_H = Peak_Profile * Width_Factor / H;           // dg/dH
      for (size_t p = 0; p < params.size(); ++p) {
        double val = dw[p] * Peak_Profile + w * (g_r * dr[p] + g_H * dH[p]);
        if (val != 0.0)
          Pair_Derivatives[static_cast<size_t>(params[p].code - 1) * n + static_cast<size_t>(k - 1)] += val;
      }
    }
  }

  // From S to G: scale, fraction, damping and size envelope.
  korv::Array1<float> Size_Envelope(n, 1.0f), Size_Envelope_Deriv(n, 0.0f);
  if (phase.sph_d > 0.001f)
    Apply_PDF_Envelope(pat.r, phase.sph_d, std::max(phase.sph_n, 3), Size_Envelope, &Size_Envelope_Deriv);
  const double scale = static_cast<double>(pat.Scale) * phase.Xfract;
  for (int k = 1; k <= n; ++k) {
    double rk = pat.r(k);
    double Damp_Envelope = pat.Qdamp > 0.0f ? std::exp(-0.5 * (pat.Qdamp * rk) * (pat.Qdamp * rk)) : 1.0;
    // The unscaled, undamped G.
    double G0 = rk > 0.0 ? Pair_Sum[static_cast<size_t>(k - 1)] / nsc / rk - four_pi * phase.num_dens * rk : 0.0;
    for (int col = 1; col <= ncode; ++col) {
      const size_t at = static_cast<size_t>(col - 1) * n + static_cast<size_t>(k - 1);
      double v = rk > 0.0 ? Pair_Derivatives[at] / nsc / rk : 0.0;
      D(k, col) = static_cast<float>(scale * Damp_Envelope * Size_Envelope(k) * v);
    }
    for (const PDF_Param& P : params) {
      double v = 0.0;
      switch (P.kind) {
        case PDF_Param_Kind::Scale: v = phase.Xfract * Damp_Envelope * Size_Envelope(k) * G0; break;
        case PDF_Param_Kind::Xfract: v = pat.Scale * Damp_Envelope * Size_Envelope(k) * G0; break;
        case PDF_Param_Kind::Qdamp:
          v = pat.Qdamp > 0.0f ? -pat.Qdamp * rk * rk * scale * Damp_Envelope * Size_Envelope(k) * G0 : 0.0;
          break;
        case PDF_Param_Kind::Size_D:
          v = phase.sph_d > 0.001f ? scale * Damp_Envelope * Size_Envelope_Deriv(k) * G0 : 0.0;
          break;
        default: break;
      }
      D(k, P.code) += static_cast<float>(P.mult * v);
    }
  }
  if (pat.Qmax_Term) {
    Apply_Qmax_Termination(pat.Gcalc, n, step, pat.Qmax);
    for (int col = 1; col <= ncode; ++col) {
      korv::Array1<float> colv(n);
      for (int k = 1; k <= n; ++k) colv(k) = D(k, col);
      Apply_Qmax_Termination(colv, n, step, pat.Qmax);
      for (int k = 1; k <= n; ++k) D(k, col) = colv(k);
    }
  }
}

void Calculate_All_Gaussians(const PDF_Pattern& pat, const PDF_Calculation_State& state, PDF_Gaussian_Table& table) {
  std::clock_t clock_start = std::clock();
  const int np = static_cast<int>(state.Pairs.size()), n = pat.npts;
  table.First = korv::Array1<int>(np, 1);
  table.Last = korv::Array1<int>(np, 0);
  table.Offset = korv::Array1<int>(np, 0);
  table.Values.clear();
  // First grid point at or above x (n + 1 when none).
  auto first_at_or_above = [&](double x) {
    int lo = 1, hi = n + 1;
    while (lo < hi) {
      const int mid = (lo + hi) / 2;
      if (pat.r(mid) < x) lo = mid + 1;
      else hi = mid;
    }
    return lo;
  };
  for (int p = 1; p <= np; ++p) {
    const PDF_Pair& pr = state.Pairs[static_cast<size_t>(p - 1)];
    table.Offset(p) = static_cast<int>(table.Values.size());
    if (n < 1 || !(pr.fwhm > 0.0f)) continue;
    // the update's window, 2.12 FWHM either side
    const double reach = 2.12 * pr.fwhm;
    const int first = first_at_or_above(pr.r - reach), last = first_at_or_above(pr.r + reach) - 1;
    table.First(p) = first;
    table.Last(p) = last;
    for (int k = first; k <= last; ++k) table.Values.push_back(Gaussian_Value(pat.r(k) - pr.r, pr.fwhm));
  }
  Report_CPU_Time(" => CPU-time used to calculate all gaussians: ", clock_start, true);
}

void Build_Pair_Histogram(int nkinds, float step, PDF_Calculation_State& state) {
  Pair_Histogram_Type& h = state.Pairs_PDF;
  h.Nkinds = nkinds;
  h.Kinds.assign(static_cast<size_t>(std::max(nkinds, 0)), Pair_Kind_Type{});
  int tol = nint(5000.0 * step);  // half a step, in 0.0001 angstrom
  for (int k = 1; k <= nkinds; ++k) {
    std::vector<const PDF_Pair*> of_kind;
    for (const PDF_Pair& p : state.Pairs)
      if (p.kind == k) of_kind.push_back(&p);
    std::vector<int> head_index, mult;
    int head_d = 0;
    for (size_t p = 0; p < of_kind.size(); ++p) {
      int d = nint(10000.0 * of_kind[p]->r);
      if (head_index.empty() || std::abs(head_d - d) >= tol) {
        head_index.push_back(static_cast<int>(p));
        mult.push_back(0);
        head_d = d;
      }
      mult.back() += of_kind[p]->mult;
    }
    Pair_Kind_Type& kr = h.Kinds[static_cast<size_t>(k - 1)];
    kr.Kind_Num = k;
    kr.Ndist = static_cast<int>(head_index.size());
    kr.Mult = korv::Array1<int>(kr.Ndist, 0);
    kr.Rij = korv::Array1<float>(kr.Ndist, 0.0f);
    kr.Fwhm = korv::Array1<float>(kr.Ndist, 0.0f);
    kr.Dist_Keys.assign(static_cast<size_t>(kr.Ndist), 0);
    for (int g = 1; g <= kr.Ndist; ++g) {
      const PDF_Pair& head = *of_kind[static_cast<size_t>(head_index[static_cast<size_t>(g - 1)])];
      kr.Mult(g) = mult[static_cast<size_t>(g - 1)];
      kr.Rij(g) = static_cast<float>(nint(10000.0 * head.r) / 10000.0);
      kr.Fwhm(g) = head.fwhm;
      kr.Dist_Keys[static_cast<size_t>(g - 1)] = Pack_Pair_Key(head.j, head.i, head.t, kr.Mult(g), h.Layout);
    }
  }
}

bool Write_Pairs_List(const PDF_Phase_Type& phase, const Pair_Type_Table& kinds, const Pair_Histogram_Type& pairs,
                      const std::string& file) {
  int lun = 0;
  korv::get_logunit(lun);
  korv::io::OpenSpec how{korv::io::FileStatus::Replace, korv::io::FileAction::Write};
  std::string name(korv::trimmed(file.empty() ? phase.Pair_File : file));
  if (lun < 0 || korv::io::open_unit(lun, name, how) != korv::io::io_ok) {
    set_pdf_error("Error opening the file: " + name + " ... Check if the file is already opened in another process!");
    return false;
  }
  using korv::io::fmt;
  using korv::io::write_line;
  int ios = 0;
  ios |= write_line(lun, "# List of generated pairs for given compound of formula: " +
                             std::string(korv::trimmed(phase.Formula)));
  ios |= write_line(lun, fmt("(a,i5)", "# Number of different kind of pairs: ", pairs.Nkinds));
  ios |= write_line(lun, "# Number of distances for each kind: ");
  auto label = [&](int k) {
    return k <= static_cast<int>(kinds.pair_label.size()) ? std::string(korv::trimmed(kinds.pair_label[size_t(k - 1)]))
                                                          : std::string();
  };
  for (int k = 1; k <= pairs.Nkinds; ++k)
    ios |= write_line(lun, fmt("(i8,a)", pairs.Kinds[size_t(k - 1)].Ndist, "      " + label(k)));
  for (int k = 1; k <= pairs.Nkinds; ++k) {
    const Pair_Kind_Type& kr = pairs.Kinds[size_t(k - 1)];
    ios |= write_line(lun, "# Label      bi          bj           amp");
    float b1 = kinds.pair_power.rows() >= k ? kinds.pair_power(k, 1) : 0.0f;
    float b2 = kinds.pair_power.rows() >= k ? kinds.pair_power(k, 2) : 0.0f;
    float amp = kinds.pair_weight.size() >= k ? kinds.pair_weight(k) : 0.0f;
    // (t3,a,t11,2f12.6,t36,f12.6): the numbers from column 11 over the
    // label, whose first eight characters stay
    const std::string head = ("  " + korv::fixed_text(label(k), 20)).substr(0, 10);
    ios |= write_line(lun, head + fmt("(2f12.6)", b1, b2) + " " + fmt("(f12.6)", amp));
    ios |= write_line(lun, "#   Num   Rij         fwhm        mult");
    for (int l = 1; l <= kr.Ndist; ++l) ios |= write_line(lun, fmt("(i6,t7,2f12.6,t32,i5)", l, kr.Rij(l), kr.Fwhm(l), kr.Mult(l)));
  }
  ios |= korv::io::close_unit(lun);
  if (ios != 0) {
    set_pdf_error("Error writing the file: " + name);
    return false;
  }
  return true;
}

}  // namespace pdf
