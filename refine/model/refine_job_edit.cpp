// Patterns and phases added, removed, copied and deleted.
#include "refine_job_edit.h"

#include <algorithm>
#include <new>
#include <string>
#include <utility>

#include "refine_messages.h"

namespace refine {

const int Pattern_Array_Rows[N_Pattern_Arrays] = {21, 22, 23, 25, 26, 27, 29, 30, 31, 32, 33, 34, 35, 36, 37, 38, 39,
                                                  40, 41, 42, 43, 44, 45, 46, 48, 49, 50, 51, 52, 53, 54, 55};

namespace {

constexpr int Row_Y = 49;
constexpr int Row_VAR = 50;

// f(row, a.X, b.X) for every pattern array X (KR: both index arrays).
template <class F>
void pattern_arrays(Run_Arrays_Type& a, Run_Arrays_Type& b, F&& f) {
  f(21, a.SPEC_REF, b.SPEC_REF); f(22, a.IREFS, b.IREFS); f(23, a.extraSXinfo, b.extraSXinfo);
  f(25, a.MLT, b.MLT); f(26, a.ICOD, b.ICOD); f(27, a.IHKL, b.IHKL); f(29, a.FF, b.FF);
  f(30, a.FHASEN, b.FHASEN); f(31, a.HALFL, b.HALFL); f(32, a.HALFG, b.HALFG); f(33, a.GAM, b.GAM);
  f(34, a.GGI, b.GGI); f(35, a.CCI, b.CCI); f(36, a.ALFI, b.ALFI); f(37, a.Aux_Arr, b.Aux_Arr);
  f(38, a.BETI, b.BETI);
  f(39, a.SL_I, b.SL_I); f(40, a.DL_I, b.DL_I); f(41, a.ASFA, b.ASFA); f(42, a.BSFA, b.BSFA);
  f(43, a.FOBS, b.FOBS); f(44, a.SIGM, b.SIGM); f(45, a.CORR, b.CORR); f(46, a.REFS, b.REFS);
  f(48, a.TXV, b.TXV); f(49, a.Y, b.Y); f(50, a.VAR, b.VAR); f(51, a.YC, b.YC); f(52, a.BK, b.BK);
  f(53, a.KR_First, b.KR_First); f(53, a.KR_Last, b.KR_Last); f(54, a.IWW, b.IWW);
  f(55, a.Mag_Int, b.Mag_Int);
}

template <class T>
int last_extent(const korv::Array2<T>& a) { return a.cols(); }
template <class T>
int last_extent(const korv::Array3<T>& a) { return a.extent(3); }

template <class T>
korv::Array2<T> same_but_last(const korv::Array2<T>& a, int n) { return korv::Array2<T>(a.rows(), n); }
template <class T>
korv::Array3<T> same_but_last(const korv::Array3<T>& a, int n) {
  return korv::Array3<T>(a.extent(1), a.extent(2), n);
}

template <class A>
size_t slice_length(const A& a) {
  const int n = last_extent(a);
  return n > 0 ? a.size() / static_cast<size_t>(n) : 0;
}

// Slice s of src into slice d of dst (both of the same slice length).
template <class A>
void copy_slice(const A& src, int s, A& dst, int d) {
  const size_t len = slice_length(src);
  std::copy_n(src.data() + (s - 1) * len, len, dst.data() + (d - 1) * len);
}

bool any_pattern_array_allocated() {
  for (int row : Pattern_Array_Rows) {
    if (Run_Arrays.Allocated[row]) return true;
  }
  return false;
}

// The pattern arrays made anew with n slices (Y and VAR with at least
// min_yvar), slice d of the new taken from slice source(d) of the old (none
// when 0 or past the old extent).  All new arrays exist before any old one
// goes; when one cannot be created the old ones stay and false comes back.
template <class Source>
bool reshape(int n, int min_yvar, Source&& source) {
  Run_Arrays_Type fresh;
  bool ok = true;
  pattern_arrays(Run_Arrays, fresh, [&](int row, auto& old, auto& now) {
    if (!ok) return;
    const int extent = (row == Row_Y || row == Row_VAR) ? std::max(n, min_yvar) : n;
    if (Allocation_Failure_Hook && Allocation_Failure_Hook(row, Run_Array_Name(row))) {
      ok = false;
      return;
    }
    try {
      now = same_but_last(old, extent);
    } catch (const std::bad_alloc&) {
      ok = false;
    }
  });
  if (!ok) return false;  // fresh releases what it holds
  pattern_arrays(Run_Arrays, fresh, [&](int, auto& old, auto& now) {
    for (int d = 1; d <= last_extent(now); ++d) {
      const int s = source(d);
      if (s >= 1 && s <= last_extent(old)) copy_slice(old, s, now, d);
    }
    old = std::move(now);
  });
  return true;
}

// What one pattern of the arrays counts in Allocated_Bytes: 121 bytes a
// reflection, 24 a point of MaxPOINT (as Allocate_Run_Arrays counts them,
// whatever rows the point arrays have), and 4 more a point for VAR when it
// has more than its two slices (npatt the patterns it has with the one
// counted).
std::int64_t pattern_count(int npatt) {
  const std::int64_t R = Run_Dimensions.MaxREFLX, X = Run_Dimensions.MaxPOINT;
  return 121 * R + 24 * X + (npatt > 2 ? 4 * X : 0);
}

// Slots k..n-1 of a take slots k+1..n; slot n keeps its contents.
template <class T>
void shift_down(korv::Array1<T>& a, int k, int n) {
  for (int j = k; j < n; ++j) {
    if (j + 1 < n) {
      a(j) = std::move(a(j + 1));
    } else {
      a(j) = a(j + 1);
    }
  }
}

// Columns k..n-1 of a (2 x patterns) take columns k+1..n.
void shift_columns_down(korv::Array2<int>& a, int k, int n) {
  for (int j = k; j < n; ++j) {
    for (int i = 1; i <= a.rows(); ++i) a(i, j) = a(i, j + 1);
  }
}

int atom_sum(const Job_Model_Type& job, int from, int to) {
  int s = 0;
  for (int i = from; i <= to; ++i) s += job.Phases(i).Nat;
  return s;
}

// The pattern slots of the job hold npatt patterns, in every cross table.
bool pattern_slots_hold(const Job_Model_Type& job, int npatt) {
  if (job.Patterns.size() < npatt) return false;
  for (const auto& ph : job.Phases) {
    if (ph.Pattern.size() < npatt) return false;
  }
  for (const auto& at : job.Atoms) {
    if (at.Atom_Sf_Index.cols() < npatt) return false;
  }
  return true;
}

// The phase slots hold nph phases, and the atom slots their atoms.
bool phase_slots_hold(const Job_Model_Type& job, int nph) {
  if (nph < 0 || job.Phases.size() < nph) return false;
  for (const auto& pat : job.Patterns) {
    if (pat.Phase.size() < nph) return false;
  }
  int total = 0;
  for (int i = 1; i <= nph; ++i) {
    if (job.Phases(i).Nat < 0) return false;
    total += job.Phases(i).Nat;
  }
  return total <= job.Atoms.size();
}

}  // namespace

bool Pattern_Arrays_Ready() {
  const int n = Run_Dimensions.NPATT;
  bool ready = true;
  pattern_arrays(Run_Arrays, Run_Arrays, [&](int row, auto& a, auto&) {
    if (!Run_Arrays.Allocated[row]) {
      ready = false;
    } else if (row == Row_VAR) {
      ready = ready && last_extent(a) == std::max(n, 2);
    } else if (row == Row_Y) {
      ready = ready && (last_extent(a) == n || last_extent(a) == 2);
    } else {
      ready = ready && last_extent(a) == n;
    }
  });
  return ready;
}

bool Increase_Patterns(int max_patterns) {
  const int n = Run_Dimensions.NPATT;
  if (n >= max_patterns) {
    Show_Message(" => Error increasing the number of Patterns. You have the maximum possible!");
    return false;
  }
  if (!Pattern_Arrays_Ready()) {
    Show_Message(" => Error increasing the number of Patterns. The pattern arrays are not allocated!");
    return false;
  }
  if (!reshape(n + 1, 2, [](int d) { return d; })) {
    Show_Message(" => Error Allocating the incremented Pattern Arrays");
    return false;
  }
  Allocated_Bytes += pattern_count(n + 1);
  return true;
}

bool Decrease_Patterns(int k) {
  const int n = Run_Dimensions.NPATT;
  if (n <= 1) {
    Show_Message(" => Error decreasing the number of Patterns. You have 0 Patterns to delete!");
    return false;
  }
  if (k < 1 || k > n) {
    Show_Message(" => Error decreasing the number of Patterns. Pattern number outside 1 to NPATT!");
    return false;
  }
  if (!Pattern_Arrays_Ready()) {
    Show_Message(" => Error decreasing the number of Patterns. The pattern arrays are not allocated!");
    return false;
  }
  if (!reshape(n - 1, 2, [k](int d) { return d < k ? d : d + 1; })) {
    Show_Message(" => Error Allocating the reduced Pattern Arrays");
    return false;
  }
  Allocated_Bytes -= pattern_count(n);
  return true;
}

bool Delete_Pattern(Job_Model_Type& job, int k) {
  const int n = Run_Dimensions.NPATT;
  if (k < 1 || k > n) {
    Show_Message(" => Error deleting the Pattern. Pattern number outside 1 to NPATT!");
    return false;
  }
  if (!pattern_slots_hold(job, n)) {
    Show_Message(" => Error deleting the Pattern. The job holds fewer patterns than NPATT!");
    return false;
  }
  // The run arrays first: they are the only step that can fail.
  if (any_pattern_array_allocated() && !Decrease_Patterns(k)) return false;
  shift_down(job.Patterns, k, n);
  for (auto& ph : job.Phases) shift_down(ph.Pattern, k, n);
  for (auto& at : job.Atoms) shift_columns_down(at.Atom_Sf_Index, k, n);
  return true;
}

bool Copy_Pattern(Job_Model_Type& job, int k) {
  const int n = Run_Dimensions.NPATT;
  if (n >= job.Limits.Max_Patterns) {
    Show_Message(" => Error copying the Pattern. You already have the maximum number of patterns allowed!");
    return false;
  }
  if (k < 1 || k > n) {
    Show_Message(" => Error copying the Pattern. Pattern number outside 1 to NPATT!");
    return false;
  }
  if (!pattern_slots_hold(job, n)) {
    Show_Message(" => Error copying the Pattern. The job holds fewer patterns than NPATT!");
    return false;
  }
  const bool arrays = any_pattern_array_allocated();
  if (arrays && !Increase_Patterns(job.Limits.Max_Patterns)) return false;
  Ensure_Pattern_Slots(job, n + 1);
  job.Patterns(n + 1) = job.Patterns(k);
  for (auto& ph : job.Phases) ph.Pattern(n + 1) = ph.Pattern(k);
  for (auto& at : job.Atoms) {
    for (int i = 1; i <= at.Atom_Sf_Index.rows(); ++i) at.Atom_Sf_Index(i, n + 1) = at.Atom_Sf_Index(i, k);
  }
  if (arrays) {
    pattern_arrays(Run_Arrays, Run_Arrays, [&](int, auto& a, auto&) { copy_slice(a, k, a, n + 1); });
  }
  return true;
}

bool Delete_Phase(Job_Model_Type& job, int k) {
  const int nph = job.Options.Nph;
  if (nph == 0) {
    Show_Message(" => Error deleting Phase. None phase is defined at the moment!");
    return false;
  }
  if (k < 1 || k > nph) {
    Show_Message(" => Error deleting Phase. Phase number outside 1 to Nph!");
    return false;
  }
  if (!phase_slots_hold(job, nph)) {
    Show_Message(" => Error deleting Phase. The job holds fewer phases or atoms than it counts!");
    return false;
  }
  const int m = atom_sum(job, 1, k - 1);
  const int nat = job.Phases(k).Nat;
  shift_down(job.Phases, k, nph);
  for (auto& pat : job.Patterns) shift_down(pat.Phase, k, nph);
  // Atoms m + nat + 1 .. size go to m + 1 .. size - nat; the last nat slots
  // keep their contents (a source that is not overwritten later is copied).
  const int size = job.Atoms.size();
  for (int i = m + 1; i <= size - nat; ++i) {
    if (nat == 0) break;
    if (i + nat <= size - nat) {
      job.Atoms(i) = std::move(job.Atoms(i + nat));
    } else {
      job.Atoms(i) = job.Atoms(i + nat);
    }
  }
  return true;
}

bool Copy_Phase(Job_Model_Type& job, int k) {
  const int nph = job.Options.Nph;
  if (nph >= job.Limits.Max_Phases) {
    Show_Message(" => Error copying the Phase. You already have the maximum number of phases allowed!");
    return false;
  }
  if (k < 1 || k > nph) {
    Show_Message(" => Error copying the Phase. Phase number outside 1 to Nph!");
    return false;
  }
  if (!phase_slots_hold(job, nph)) {
    Show_Message(" => Error copying the Phase. The job holds fewer phases or atoms than it counts!");
    return false;
  }
  const int total = atom_sum(job, 1, nph);
  const int nat = job.Phases(k).Nat;
  if (total + nat > job.Limits.Max_Atoms) {
    Show_Message(" => Error copying the Phase. The maximum number of atoms allowed was superada!");
    return false;
  }
  const int s = atom_sum(job, 1, k - 1);
  Ensure_Phase_Slots(job, nph + 1);
  Ensure_Atom_Slots(job, total + nat);
  job.Phases(nph + 1) = job.Phases(k);
  for (auto& pat : job.Patterns) pat.Phase(nph + 1) = pat.Phase(k);
  for (int i = 1; i <= nat; ++i) job.Atoms(total + i) = job.Atoms(s + i);
  return true;
}

}  // namespace refine
