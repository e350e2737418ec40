// Creation and release of the run arrays.
#include "refine_run_arrays.h"

#include <algorithm>
#include <new>
#include <string>

#include "korv_io_format.h"
#include "korv_os.h"
#include "refine_messages.h"
#include "refine_shell_state.h"

namespace refine {

Run_Arrays_Type Run_Arrays;
thread_local korv::Array1<float>* Thread_DERIV = nullptr;
std::int64_t Allocated_Bytes = Fixed_Array_Bytes;
bool Special_Reflections_Counted = false;
std::int64_t Machine_Memory_Limit = 0;
std::function<bool(int, std::string_view)> Allocation_Failure_Hook;
std::function<bool(int, std::string_view)> Release_Failure_Hook;

namespace {

// Names by row; the release messages spell six of them otherwise.
constexpr const char* row_names[N_Run_Arrays + 1] = {
    "",     "NAMPAR", "ILI",   "NUMPAR", "JPOUT",   "IANA",  "SHF",  "VLIM1",  "VLIM2",       "VL_Ch",
    "DERIV", "VX",    "DVX",   "VALX",   "SVALX",   "RJAC",  "TANN", "TANN2",  "HSS",         "DERSTO",
    "SOLUC", "SPEC_REF", "IREFS", "extraSXinfo", "WGHT", "MLT", "ICOD", "IHKL", "Code_ph",   "FF",
    "FHASEN", "HALFL", "HALFG", "GAM",   "GGI",     "CCI",   "ALFI", "Aux_Arr", "BETI",       "SL_I",
    "DL_I",  "ASFA",  "BSFA",  "FOBS",   "SIGM",    "CORR",  "REFS", "Mhv",    "TXV",         "Y",
    "VAR",   "YC",    "BK",    "KR",     "IWW",     "Mag_Int"};

std::string_view release_spelling(int row) {
  switch (row) {
    case 7: return "VLM1";
    case 8: return "VLM2";
    case 9: return "VL_ch";
    case 21: return "spec_ref";
    case 28: return "code_ph";
    case 30: return "PHASEN";
    default: return row_names[row];
  }
}

template <class A>
std::int64_t bytes_of(const A& a) {
  return static_cast<std::int64_t>(a.size()) * static_cast<std::int64_t>(sizeof(*a.data()));
}

// Bytes of the run arrays made so far by Allocate_Run_Arrays.
std::int64_t held_bytes = 0;

// Arrays of more bytes than the machine holds would not be refused by an
// overcommitting system, only killed while they are filled.
bool beyond_machine(std::int64_t elements, std::int64_t element_bytes) {
  std::int64_t limit = Machine_Memory_Limit;
  if (limit <= 0) {
    limit = korv::os::physical_memory_bytes();
    if (limit <= 0) return false;
  }
  limit -= std::min(held_bytes, limit);
  return element_bytes > 0 && elements > limit / element_bytes;
}

// a made anew with the given extents (each at least 0), zero-filled; false
// when the system refuses the memory, or it is more than the machine holds.
template <class A, class... E>
bool make(A& a, E... ext) {
  a = A();
  constexpr std::int64_t most = std::int64_t{1} << 62;  // the count saturates there
  std::int64_t elements = 1;
  for (const std::int64_t e : {static_cast<std::int64_t>(std::max(ext, 0))...})
    elements = e != 0 && elements > most / e ? most : elements * e;
  if (beyond_machine(elements, static_cast<std::int64_t>(sizeof(*a.data())))) return false;
  try {
    a = A(std::max(ext, 0)...);
  } catch (const std::bad_alloc&) {
    a = A();
    return false;
  }
  return true;
}

bool make_from0(korv::Array1<float>& a, int hi) {
  a = korv::Array1<float>();
  if (beyond_machine(static_cast<std::int64_t>(std::max(hi, 0)) + 1, sizeof(float))) return false;
  try {
    a = korv::Array1<float>(0, std::max(hi, 0), 0.0f);
  } catch (const std::bad_alloc&) {
    a = korv::Array1<float>();
    return false;
  }
  return true;
}

// Calls f(row, array) for every row but WGHT, f2 for WGHT.
template <class F>
void each_array(Run_Arrays_Type& r, F&& f) {
  auto& p = r.Param;
  f(1, p.NAMPAR); f(2, p.ILI); f(3, p.NUMPAR); f(4, p.JPOUT); f(5, p.IANA); f(6, p.SHF);
  f(7, p.VLIM1); f(8, p.VLIM2); f(9, p.VL_Ch); f(10, p.DERIV); f(11, p.VX); f(12, p.DVX);
  f(13, p.VALX); f(14, p.SVALX); f(15, r.RJAC); f(16, r.TANN); f(17, r.TANN2); f(18, r.HSS);
  f(19, r.DERSTO); f(20, r.SOLUC); f(21, r.SPEC_REF); f(22, r.IREFS); f(23, r.extraSXinfo);
  f(25, r.MLT); f(26, r.ICOD); f(27, r.IHKL); f(28, r.Code_ph); f(29, r.FF); f(30, r.FHASEN);
  f(31, r.HALFL); f(32, r.HALFG); f(33, r.GAM); f(34, r.GGI); f(35, r.CCI); f(36, r.ALFI);
  f(37, r.Aux_Arr); f(38, r.BETI); f(39, r.SL_I); f(40, r.DL_I); f(41, r.ASFA); f(42, r.BSFA);
  f(43, r.FOBS); f(44, r.SIGM); f(45, r.CORR); f(46, r.REFS); f(47, r.Mhv); f(48, r.TXV);
  f(49, r.Y); f(50, r.VAR); f(51, r.YC); f(52, r.BK); f(53, r.KR_First); f(53, r.KR_Last);
  f(54, r.IWW); f(55, r.Mag_Int);
}

// The points the point arrays are first created for.
int initial_points(const Run_Dimensions_Type& d) { return std::min(d.MaxPOINT, Std_MaxPOINT); }

// The points per pattern Allocated_Bytes holds for the point arrays: MaxPOINT
// at their creation, raised as they grow beyond it.
std::int64_t counted_points = 0;

// What an array of the row adds to Allocated_Bytes: its bytes at one
// element size per kind (4 for numbers, 1 for flags, 20 and 60 for the
// texts, 25 per weighting record, 12 per reflection of Mhv), from the
// dimensions as they stand (MaxPOINT too, though the point arrays are made
// for fewer points first).
std::int64_t row_count(int row, const Run_Dimensions_Type& d) {
  const std::int64_t P = d.MaxPARAM, O = d.MaxOVERL, R = d.MaxREFLX, X = d.MaxPOINT, N = d.NPATT;
  switch (row) {
    case 1: return 20 * P;
    case 9: return P;
    case 15: return 4 * P * P;
    case 16: case 17: case 18: return 4 * O;
    case 19: return 4 * O * P;
    case 20: return 40 * P;
    case 21: return R * N;
    case 23: return 60 * R * N;
    case Row_WGHT: return 25 * N;
    case 28: return 80 * R;
    case 37: return 16 * R;
    case 46: return 24 * R * N;
    case 47: return 12 * R;
    case 50: return 4 * X * std::max<std::int64_t>(N, 2);
    case 55: return 0;  // the magnetic intensities go with the structure factors
    default: return row <= 14 ? 4 * P : row <= 45 ? 4 * R * N : 4 * X * N;
  }
}

// Creates the array of one row with the extents of the dimensions.
bool create_row(Run_Arrays_Type& r, int row, const Run_Dimensions_Type& d) {
  const int P = d.MaxPARAM, O = d.MaxOVERL, R = d.MaxREFLX, X = initial_points(d), N = d.NPATT;
  auto& p = r.Param;
  switch (row) {
    case 1: return make(p.NAMPAR, P);
    case 2: return make(p.ILI, P);
    case 3: return make(p.NUMPAR, P);
    case 4: return make(p.JPOUT, P);
    case 5: return make(p.IANA, P);
    case 6: return make(p.SHF, P);
    case 7: return make(p.VLIM1, P);
    case 8: return make(p.VLIM2, P);
    case 9: return make(p.VL_Ch, P);
    case 10: return make(p.DERIV, P);
    case 11: return make(p.VX, P);
    case 12: return make(p.DVX, P);
    case 13: return make_from0(p.VALX, P);
    case 14: return make_from0(p.SVALX, P);
    case 15: return make(r.RJAC, P, P);
    case 16: return make(r.TANN, O);
    case 17: return make(r.TANN2, O);
    case 18: return make(r.HSS, O);
    case 19: return make(r.DERSTO, O, P);
    case 20: return make(r.SOLUC, P, 10);
    case 21: return make(r.SPEC_REF, R, N);
    case 22: return make(r.IREFS, R, N);
    case 23: return make(r.extraSXinfo, R, N);
    case 25: return make(r.MLT, R, N);
    case 26: return make(r.ICOD, R, N);
    case 27: return make(r.IHKL, R, N);
    case 28: return make(r.Code_ph, R, 80);
    case 29: return make(r.FF, R, N);
    case 30: return make(r.FHASEN, R, N);
    case 31: return make(r.HALFL, R, N);
    case 32: return make(r.HALFG, R, N);
    case 33: return make(r.GAM, R, N);
    case 34: return make(r.GGI, R, N);
    case 35: return make(r.CCI, R, N);
    case 36: return make(r.ALFI, R, N);
    case 37: return make(r.Aux_Arr, 4, R, N);
    case 38: return make(r.BETI, R, N);
    case 39: return make(r.SL_I, R, N);
    case 40: return make(r.DL_I, R, N);
    case 41: return make(r.ASFA, R, N);
    case 42: return make(r.BSFA, R, N);
    case 43: return make(r.FOBS, R, N);
    case 44: return make(r.SIGM, R, N);
    case 45: return make(r.CORR, R, N);
    case 46: return make(r.REFS, R, 6, N);
    case 47: return make(r.Mhv, 3, R);
    case 48: return make(r.TXV, X + 1, N);
    case 49: return make(r.Y, X, N);
    case 50: return make(r.VAR, X, std::max(N, 2));
    case 51: return make(r.YC, X, N);
    case 52: return make(r.BK, X, N);
    case 53: return make(r.KR_First, X, N) && make(r.KR_Last, X, N);
    // point flags, and the lambda/2 companion codes of integrated
    // observations, which run over the reflection slots
    case 54: return make(r.IWW, std::max(X, R), N);
    case 55: return make(r.Mag_Int, R, N);
    default: return false;
  }
}

// Bytes held by the array (or the two arrays of KR) of one row.
std::int64_t row_bytes(Run_Arrays_Type& r, int row) {
  std::int64_t n = 0;
  each_array(r, [&](int i, const auto& a) {
    if (i == row) n += bytes_of(a);
  });
  return n;
}

void release_row(Run_Arrays_Type& r, int row) {
  each_array(r, [&](int i, auto& a) {
    if (i == row) a = std::decay_t<decltype(a)>();
  });
}

}  // namespace

std::string_view Run_Array_Name(int row) { return row >= 1 && row <= N_Run_Arrays ? row_names[row] : ""; }
std::string_view Run_Array_Release_Name(int row) {
  return row >= 1 && row <= N_Run_Arrays ? release_spelling(row) : "";
}

void Throw_Run_Abort(std::string_view message) { throw Run_Abort{std::string(message), 1}; }

void Allocation_Error(std::string_view name, std::int64_t& count, const Run_End& end_run) {
  std::string line = " => Error allocating " + std::string(korv::trimmed(name));
  if (line.size() > 80) line.resize(80);
  Show_Message(line);
  Show_Message("    Already allocated memory: " + korv::io::fmt("(i10)", static_cast<long long>(count)) + " bytes");
  Show_Message("    Deallocation of memory and stop proceeds");
  Deallocate_Run_Arrays();
  end_run(line);
}

bool Allocate_Run_Arrays(Job_Model_Type& job, const Run_End& end_run) {
  const Run_Dimensions_Type& d = Run_Dimensions;
  Run_Arrays_Type& r = Run_Arrays;
  Allocated_Bytes = Fixed_Array_Bytes;
  Special_Reflections_Counted = false;
  counted_points = d.MaxPOINT;
  held_bytes = 0;
  r.Param.N_Refined = 0;  // no codeword decoded yet
  for (int row = 1; row <= N_Run_Arrays; ++row) {
    const std::string_view name = row_names[row];
    if (row == Row_WGHT) {
      const int n = std::max(d.NPATT, 0);
      bool ok = !(Allocation_Failure_Hook && Allocation_Failure_Hook(row, name)) && Ensure_Pattern_Slots(job, n);
      if (!ok) {
        Allocation_Error(name, Allocated_Bytes, end_run);
        return false;
      }
      for (int i = 1; i <= n; ++i) job.Patterns(i).WGHT = WGHT_Type{};
      r.Allocated[row] = true;
      Allocated_Bytes += row_count(row, d);
      continue;
    }
    // A left-over array is released first; its release is not checked.
    release_row(r, row);
    r.Allocated[row] = false;
    const bool refused = Allocation_Failure_Hook && Allocation_Failure_Hook(row, name);
    if (refused || !create_row(r, row, d)) {
      release_row(r, row);
      Allocation_Error(name, Allocated_Bytes, end_run);
      return false;
    }
    r.Allocated[row] = true;
    Allocated_Bytes += row_count(row, d);
    held_bytes += row_bytes(r, row);
  }
  return true;
}

int Run_Point_Capacity() { return Run_Arrays.Y.extent(1); }

namespace {

// a with n1 rows, its values kept and its new rows set to fill.
template <class T>
korv::Array2<T> with_rows(const korv::Array2<T>& a, int n1, T fill) {
  korv::Array2<T> b(n1, a.extent(2), T());
  const int kept = std::min(n1, a.extent(1));
  for (int j = 1; j <= a.extent(2); ++j) {
    for (int i = 1; i <= kept; ++i) b(i, j) = a(i, j);
    for (int i = kept + 1; i <= n1; ++i) b(i, j) = fill;
  }
  return b;
}

}  // namespace

bool Reserve_Run_Points(int n) {
  Run_Arrays_Type& r = Run_Arrays;
  const int have = Run_Point_Capacity();
  if (n <= have) return true;
  if (n > Point_Ceiling() || r.Y.extent(2) < 1) return false;
  const int R = Run_Dimensions.MaxREFLX;
  try {
    // every array made first, so that a refusal leaves the old ones
    korv::Array2<float> txv = with_rows(r.TXV, n + 1, 0.0f), y = with_rows(r.Y, n, 0.0f),
                        var = with_rows(r.VAR, n, 0.0f), yc = with_rows(r.YC, n, 0.0f), bk = with_rows(r.BK, n, 0.0f);
    korv::Array2<int> first = with_rows(r.KR_First, n, 0), last = with_rows(r.KR_Last, n, 0);
    korv::Array2<int> iww = r.IWW.extent(1) < std::max(n, R) ? with_rows(r.IWW, std::max(n, R), 1) : r.IWW;
    r.TXV = std::move(txv);
    r.Y = std::move(y);
    r.VAR = std::move(var);
    r.YC = std::move(yc);
    r.BK = std::move(bk);
    r.KR_First = std::move(first);
    r.KR_Last = std::move(last);
    r.IWW = std::move(iww);
  } catch (const std::bad_alloc&) {
    return false;
  }
  // TXV, Y, YC, BK, KR and IWW 4 bytes a point and pattern, VAR for at least
  // two, for the points beyond those counted already
  const std::int64_t N = Run_Dimensions.NPATT;
  const std::int64_t counted = std::max<std::int64_t>(have, counted_points);
  if (n > counted) {
    Allocated_Bytes += (n - counted) * 4 * (6 * N + std::max<std::int64_t>(N, 2));
    counted_points = n;
  }
  return true;
}

bool Reserve_Overlap_Rows(int m) {
  Run_Arrays_Type& r = Run_Arrays;
  if (m <= r.DERSTO.extent(1) && m <= r.TANN.size()) return true;
  const int had = r.TANN.size();
  try {
    korv::Array2<float> dersto = with_rows(r.DERSTO, m, 0.0f);
    korv::Array1<float> tann(m, 0.0f), tann2(m, 0.0f), hss(m, 0.0f);
    for (int i = 1; i <= r.TANN.size(); ++i) tann(i) = r.TANN(i);
    for (int i = 1; i <= r.TANN2.size(); ++i) tann2(i) = r.TANN2(i);
    for (int i = 1; i <= r.HSS.size(); ++i) hss(i) = r.HSS(i);
    r.DERSTO = std::move(dersto);
    r.TANN = std::move(tann);
    r.TANN2 = std::move(tann2);
    r.HSS = std::move(hss);
  } catch (const std::bad_alloc&) {
    return false;
  }
  // TANN, TANN2 and HSS 4 bytes an overlap, DERSTO 4 for each parameter
  Allocated_Bytes += static_cast<std::int64_t>(m - had) * (12 + 4 * static_cast<std::int64_t>(Run_Dimensions.MaxPARAM));
  return true;
}

bool Allocate_SA_Pattern(const Run_End& end_run) {
  const Run_Dimensions_Type& d = Run_Dimensions;
  Run_Arrays_Type& r = Run_Arrays;
  constexpr int row = 49;
  if (r.Allocated[row]) {
    Allocated_Bytes -= 4 * static_cast<std::int64_t>(d.MaxPOINT) * d.NPATT;
    r.Y = korv::Array2<float>();
    r.Allocated[row] = false;
  }
  const bool refused = Allocation_Failure_Hook && Allocation_Failure_Hook(row, "Y_SimAnneal");
  // as many points as the other point arrays hold
  const int points = r.TXV.extent(1) > 0 ? r.TXV.extent(1) - 1 : initial_points(d);
  if (refused || !make(r.Y, points, 2)) {
    r.Y = korv::Array2<float>();
    Allocation_Error("Y_SimAnneal", Allocated_Bytes, end_run);
    return false;
  }
  r.Allocated[row] = true;
  return true;
}

void Deallocate_Run_Arrays() {
  Run_Arrays_Type& r = Run_Arrays;
  auto release = [&](int row) {
    if (!r.Allocated[row]) return;
    if (Release_Failure_Hook && Release_Failure_Hook(row, row_names[row])) {
      Show_Message(" => Error deallocating " + std::string(release_spelling(row)));
      return;
    }
    if (row != Row_WGHT) release_row(r, row);  // the weighting records stay in the pattern records
    r.Allocated[row] = false;
  };
  for (int row = 1; row <= N_Run_Arrays; ++row) {
    if (row != Row_WGHT) release(row);
  }
  release(Row_WGHT);
  r.Shift_Coef = korv::Array2<float>();
}

}  // namespace refine
