/*
 * Turns a pattern's reflection list into a calculated profile, point by point, and gathers the
 * least-squares sums of the refinement. Order_Contributing_Reflections gives each point the first
 * and last reflection that reach it; Evaluate_Pattern_Profile then walks the points upwards,
 * computing reflections as the ranges advance before it calls the point routine. That routine sums
 * the peaks and their derivatives, picking each parameter's logarithmic slope from a table of
 * kinds, and Finish_Point adds chi-square and the normal equations. Data pass between the steps
 * through the globals Run_Arrays, Profile_State, Profile_Cycle and Profile_Kinds. Ranges must
 * therefore be ordered, and kinds resolved for the same pattern, before its points are evaluated.
 */
#include "refine_profile_points.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <vector>

#include "korv_checked_numbers.h"
#include "korv_io_format.h"
#include "korv_io_units.h"
#include "korv_powderprofiles_finger.h"
#include "refine_dimensions.h"
#include "refine_job_model.h"
#include "refine_messages.h"
#include "refine_peak_shapes.h"
#include "refine_profile_background.h"
#include "refine_profile_modes.h"
#include "refine_profile_points_internal.h"
#include "refine_profile_reflections.h"
#include "refine_reflections.h"
#include "refine_run_arrays.h"
#include "refine_tch.h"

namespace refine {

// Takes the reflection range (First, Last) of the current point to the point routine and brings
// the chi-square sum and point counters back.
Profile_Cycle_Type Profile_Cycle;
Profile_Kind_Table Profile_Kinds;

namespace {

constexpr float k_deg = 57.29578f;
// Sizes the slope arrays F that are indexed by Param_Kind, so Count has to stay the last
// enumerator.
constexpr int k_kinds = static_cast<int>(Param_Kind::Count);

Profile_Kind_Table& kinds = Profile_Kinds;

int n_phases() { return Job.Phases.size(); }

}  // namespace

// The derivative code indexes the table by phase and parameter, so it must match both counts. The
// pattern is not part of the test: the table holds whichever pattern was resolved last. With no
// refined parameters the answer is false.
bool Profile_Kinds_Hold(int n_par) { return n_par > 0 && kinds.n == n_par && kinds.nph == n_phases(); }

namespace {

// Index of the point at x in the abscissae TXV(1..n, t) by bisection: j
// with TXV(j) < x <= TXV(j + 1), 1 at or below the first, n at or above
// the last.
int locate_point(int t, int n, float x) {
  const korv::Array2<float>& txv = Run_Arrays.TXV;
  if (n < 1) return 0;
  if (x <= txv(1, t)) return 1;
  if (x >= txv(n, t)) return n;
  // Invariant: TXV(lo) < x <= TXV(hi), with 0 and n + 1 as ends that are never read. For abscissae
  // 10.0, 10.5, 11.2 and x = 10.7 the bounds go 0..4, 2..4, 2..3 and the result is 2, the point
  // below x rather than the nearest one.
  int lo = 0, hi = n + 1;
  while (hi - lo > 1) {
    const int mid = (lo + hi) / 2;
    if (txv(mid, t) < x) lo = mid; else hi = mid;
  }
  return lo;
}

// With a constant step the index is computed directly: 1 for the one-based numbering plus a half
// for rounding. The result can lie outside 1 .. n (from -1 to n + 2), so callers clamp it; the
// bisection branch stays inside 1 .. n when n is at least 1.
int point_index(int t, int n, float x) {
  const Refine_Pattern_Type& pat = Job.Patterns(t);
  // clamped: a limit far outside the pattern is before its first or after
  // its last point
  if (pat.Const_Step != 0 && pat.Step != 0.0f)
    return korv::Clamped_Int((x - pat.Thmin) / pat.Step + 1.5f, -1, n + 2, -1);
  return locate_point(t, n, x);
}

// Prints Run_Dimensions.MaxOVERL as the limit, so the caller must have put the ceiling in force
// back before calling.
void overlap_failure(int t, int j, int m) {
  const Refine_Pattern_Type& pat = Job.Patterns(t);
  Show_Message(" Excessive peak overlap! (see *.OUT)");
  if (korv::io::unit_connected(7)) {
    korv::io::write_fmt(7, "(a,i3)", " => Excessive peak overlap for pattern ", t);
    korv::io::write_fmt(7, "(a,i6,a,i6,a)", "    at the ", j, "th step there are ", m, " reflections");
    korv::io::write_fmt(7, "(a)", " => Solutions: ");
    korv::io::write_fmt(7, "(a,f8.3)", "    Decrease the value of *WDT* which is now ", pat.Wdt);
    korv::io::write_fmt(7, "(a)", "    Perhaps the FWHM parameters give too broad peaks");
    korv::io::write_fmt(7, "(a)", "    Change the starting values of FWHM parameters!");
    korv::io::write_fmt(7, "(a)", "    The maximun allowed number of reflections contributing");
    korv::io::write_fmt(7, "(a,i6)", "    to a single point is: ", Run_Dimensions.MaxOVERL);
  }
  Stop_Warning_Box(" Excessive peak overlap", 1);
}

// Reflections of pattern t with their six REFS items (Ls3), a header
// before every hundredth.
void list_reflections(int t, int nref) {
  if (!korv::io::unit_connected(7)) return;
  const Run_Arrays_Type& ra = Run_Arrays;
  bool with_k = false;
  for (int i = 1; i <= nref; ++i) {
    const Reflection_Code_Parts c = Unpack_Reflection_Code(ra.IREFS(i, t));
    if ((i - 1) % 100 == 0) {
      // The phase of the first row of each hundred fixes the layout for that whole block, so
      // header and rows agree even where sorted phases alternate.
      with_k = Job.Phases(c.phase).Nvk != 0;
      korv::io::write_fmt(7, "(a)",
                          with_k ? " No.  Code    H   K   L  IVK   Phase      Hw           2THETA/TOF "
                                 : " No.  Code    H   K   L  Phase      Hw           2THETA/TOF   ");
    }
    if (with_k)
      korv::io::write_fmt(7, "(i6,i5,3i4,i5,i6,6f13.4)", i, c.w, c.h, c.k, c.l, ra.IHKL(i, t), c.phase, ra.REFS(i, 1, t),
                          ra.REFS(i, 2, t), ra.REFS(i, 3, t), ra.REFS(i, 4, t), ra.REFS(i, 5, t), ra.REFS(i, 6, t));
    else
      korv::io::write_fmt(7, "(i6,i5,3i4,i6,6f13.4)", i, c.w, c.h, c.k, c.l, c.phase, ra.REFS(i, 1, t), ra.REFS(i, 2, t),
                          ra.REFS(i, 3, t), ra.REFS(i, 4, t), ra.REFS(i, 5, t), ra.REFS(i, 6, t));
  }
}

// Points of pattern t with their observed value, background, net value,
// variance and contributing range (Ls2 = 1).
void list_points(int t, int n) {
  if (!korv::io::unit_connected(7) || n < 1) return;
  const Run_Arrays_Type& ra = Run_Arrays;
  const Refine_Pattern_Type& pat = Job.Patterns(t);
  static const char* const names[] = {"  2theta  ", " T.O.F. us", "Energy Kev", "  Q-value ", "  S-value "};
  // Units outside 0 .. 4 fall back to the 2theta heading instead of reading past the table.
  const std::string name = (pat.Uni >= 0 && pat.Uni <= 4) ? names[pat.Uni] : names[0];
  if (pat.Const_Step != 0)
    korv::io::write_fmt(7, "(a,f12.4,a,f12.4,a,f10.5,a,a)", " Pattern from ", ra.TXV(1, t), " to", ra.TXV(n, t),
                        " in steps of ", pat.Step, " ", name);
  else
    korv::io::write_fmt(7, "(a,f12.4,a,f12.4,a,a)", "Pattern from ", ra.TXV(1, t), " to ", ra.TXV(n, t), " in", name);
  korv::io::write_fmt(7, "(a)", "   " + name + "       Ytotal         Backg" + "         Ynet      Variance  K11  K21");
  for (int j = 1; j <= n; ++j) {
    const float b = Point_Background_Value(j, t);
    // A point of an excluded region is listed as first 0, last 1.
    const bool excluded = ra.KR_First(j, t) == Excluded_Point_Mark;
    korv::io::write_fmt(7, "(f12.4,4f14.3,2i6)", ra.TXV(j, t), ra.Y(j, t), b, ra.Y(j, t) - b, ra.VAR(j, t),
                        excluded ? 0 : ra.KR_First(j, t), excluded ? 1 : ra.KR_Last(j, t));
  }
}

// The window of points reflection i of pattern t (n points) reaches: lo ..
// hi, clamped to the pattern (hi below 1 when it ends before the first).
void reflection_window(int t, int n, int i, int& lo, int& hi) {
  const Run_Arrays_Type& ra = Run_Arrays;
  const Refine_Pattern_Type& pat = Job.Patterns(t);
  const korv::Array1<float>& gv = pat.Pattern_Values;
  const int p = Unpack_Reflection_Code(ra.IREFS(i, t)).phase;
  const Pattern_Phase_Type& pp = pat.Phase(p);
  const float h = ra.REFS(i, 1, t);
  // Half-widths to the left and right of the peak, in units of the abscissa: a width of 0.2 with
  // Wdt = 5 reaches 1.0 to each side.
  float l = h * pat.Wdt, r = l;
  // Code 11 keeps the width of its right side in HALFL, so its window can be lopsided.
  if (pp.Npr == 11) r = ra.HALFL(i, t) * pat.Wdt;
  if (pat.Uni == 1 && pp.Npr != 7) {
    // The exponential shapes: their rise and decay tails (2 ln 2 / alpha, / beta).
    const float a = ra.REFS(i, 5, t), b = ra.REFS(i, 6, t);
    // A rise or decay coefficient that is zero or negative adds no tail, which leaves the plain
    // width and avoids the division.
    l = (a > 0.0f ? 1.3862944f / a : 0.0f) + h;
    r = h + (b > 0.0f ? 1.3862944f / b : 0.0f);
    l *= pat.Wdt;
    r *= pat.Wdt;
  }
  const float pos = ra.REFS(i, 2, t);
  // Shift from the Bragg position to where the peak shows in the pattern. The window has to be
  // centred there, or a large zero or displacement correction would cut one flank off.
  float sc = 0.0f;
  if (pat.Uni == 0) {
    const korv::Array1<float>& v = pp.Params.Values;
    const float th = pos * 0.5f / k_deg;
    // Phase shifts are added to the pattern's own only for a phase with its switch on, as in the
    // point routine.
    const bool ph = Job.Phases(p).Zero_Shift_Switch != 0;
    sc = gv(Pattern_Slot_Zero) + (ph ? v(Slot_Zero_ph) : 0.0f) +
         (gv(Pattern_Slot_SySin) + (ph ? v(Slot_SySin_ph) : 0.0f)) * std::sin(2.0f * th) +
         (gv(Pattern_Slot_SyCos) + (ph ? v(Slot_SyCos_ph) : 0.0f)) * std::cos(th);
  } else if (pat.Uni == 1) {
    const float d = ra.REFS(i, 4, t);
    sc = gv(Pattern_Slot_Zero) + pat.Pcr.IRF_Zero + (gv(3) + pat.Pcr.IRF_Dtt2) * d * d;
  } else if (pat.Uni == 2) {
    const float d = ra.REFS(i, 4, t);
    sc = gv(Pattern_Slot_Zero) + (gv(3) + pat.Pcr.IRF_Dtt2) / (d * d);
  }
  // The lower index is raised to 1, but the upper one keeps values below 1, which mark a window
  // that reaches nothing. A window that starts past the last point comes back as n .. n.
  int jl = point_index(t, n, pos - l + sc);
  const int jh = point_index(t, n, pos + r + sc);
  if (jl < 2) jl = 1;
  lo = std::min(jl, n);
  hi = std::min(jh, n);
}

// The reflections' windows (lo[i] .. hi[i]) and the point columns the
// ordering fills.
struct Cover_Job {
  int t, n, nref;
  // Indexed by reflection number from 1; element 0 is unused.
  int *lo, *hi;
  // Indexed by point - 1. Null for a pattern without points, for which no block is run.
  int *kr_first, *kr_last;
};

// Points a .. b of kr (0-based by point - 1): the first reflection, taken
// from, from + step, .. before to, whose window holds the point (0: none).
// Each point is set once: up[j - a] leads to the next point not yet set
// (halved paths), with b + 1 standing for the end of the block.
void cover_block(int a, int b, int from, int to, int step, const Cover_Job& q, int* kr, std::vector<int>& up) {
  // Points that no window covers must read 0, which later steps take as "no reflection".
  std::fill(kr + (a - 1), kr + b, 0);
  // Room for points a .. b and the end mark b + 1. The buffer grows when needed and is never
  // shrunk, so a thread can reuse it from block to block.
  if (up.size() < static_cast<size_t>(b - a + 2)) up.resize(static_cast<size_t>(b - a + 2));
  int* const u = up.data();
  for (int j = a; j <= b + 1; ++j) u[j - a] = j;
  // Follows the links to the next unset point, or to b + 1 when none is left, shortening the path
  // on the way. This keeps heavily overlapped windows from rescanning points that are already set.
  auto find = [u, a](int j) {
    while (u[j - a] != j) {
      u[j - a] = u[u[j - a] - a];
      j = u[j - a];
    }
    return j;
  };
  for (int i = from; i != to; i += step) {
    // Cuts the window to this block, so that threads working on different blocks write different
    // points.
    const int l = std::max(q.lo[i], a), h = std::min(q.hi[i], b);
    if (l > h) continue;
    // With windows 2..4 for reflection 1 and 3..6 for reflection 2, an upward pass gives points 2,
    // 3, 4 the value 1; reflection 2 then starts at find(3) = 5 and takes 5 and 6. A downward pass
    // gives 3..6 the value 2 and leaves point 2 for reflection 1.
    for (int j = find(l); j <= h; j = find(j + 1)) {
      kr[j - 1] = i;
      u[j - a] = j + 1;
    }
  }
}

// The reflections' point windows of each pattern's last ordering (index
// pattern - 1, then reflection 1 .. nref; empty: not ordered since the run
// began).
struct Ordered_Windows {
  // The point and reflection counts of that ordering. The vectors may be longer than nref + 1, so
  // their size does not tell how many entries are valid.
  int n = 0, nref = 0;
  std::vector<int> lo, hi;
};
std::vector<Ordered_Windows> ordered_windows;

// Reflections lo .. hi (a range of one thread) whose window now reaches a
// point outside the window of the last ordering.
struct Moved_Job {
  int t, n;
  const int *lo, *hi;
  // Set by whichever thread finds a moved window first and read by the others as a signal to stop.
  std::atomic<bool> moved{false};
};

}  // namespace

// After this Reflection_Windows_Moved answers true for a pattern until it has been ordered again.
void Forget_Reflection_Windows() { ordered_windows.clear(); }

// Tells whether the point ranges need a new ordering, by recomputing each window from the current
// widths and positions and comparing it with the stored one. True also when nothing usable is
// stored.
bool Reflection_Windows_Moved(int t, int n) {
  if (t < 1 || t > static_cast<int>(ordered_windows.size())) return true;
  const Ordered_Windows& w = ordered_windows[static_cast<size_t>(t - 1)];
  const Refine_Pattern_Type& pat = Job.Patterns(t);
  int nref = 0;
  for (int p = 1; p <= n_phases(); ++p) nref += pat.Phase(p).Phase_Ref_Count;
  // Other counts of points or reflections make the stored windows incomparable, so a new ordering
  // is asked for without looking at them.
  if (w.n != n || w.nref != nref || w.lo.size() < static_cast<size_t>(nref) + 1) return true;
  // Lives in this stack frame and holds pointers into w, so Split_Range must have finished its
  // ranges when it returns.
  Moved_Job job{t, n, w.lo.data(), w.hi.data()};
  // Whether some reflection left its window: the same answer whatever the
  // team, and no range need finish once one has found it.
  Split_Range(nref, 256, &job, [](void* c, int i0, int i1) {
    Moved_Job& q = *static_cast<Moved_Job*>(c);
    // Relaxed access is enough: the flag publishes no other data, and seeing it late costs a few
    // more reflections but does not change the answer.
    for (int i = i0; i <= i1 && !q.moved.load(std::memory_order_relaxed); ++i) {
      int lo = 0, hi = 0;
      reflection_window(q.t, q.n, i, lo, hi);
      // an empty window (ending before the first point) reaches nothing
      if (hi < 1 || hi < lo) continue;
      // Only growth beyond the old window counts. After windows 10..20, a new 12..18 is still
      // covered by the old ranges, while 9..18 would miss point 9.
      if (lo < q.lo[i] || hi > q.hi[i]) q.moved.store(true, std::memory_order_relaxed);
    }
  });
  return job.moved.load();
}

// Fills KR_First and KR_Last for pattern t and checks the setup against them. The steps depend on
// their order: sorting, windows, ranges, excluded regions, then the tests that read the final
// ranges. Returns what the sort reported, which is false for a single phase because no sort is
// made.
bool Order_Contributing_Reflections(int t, int n) {
  Run_Arrays_Type& ra = Run_Arrays;
  Refine_Pattern_Type& pat = Job.Patterns(t);
  int nref = 0;
  for (int p = 1; p <= n_phases(); ++p) nref += pat.Phase(p).Phase_Ref_Count;
  Show_Message_Int(" Ordering reflections contributing to each point for pattern:", t, 0.0f, 1);
  // Sorting comes before the windows because these are stored by reflection number, and because a
  // range first .. last is tight only when neighbouring numbers lie at neighbouring positions.
  const bool moved = n_phases() > 1 && Sort_Pattern_Reflections(t, Run_Dimensions.MaxREFLX, 1000);
  // Columns t of KR_First and KR_Last from point 1 (no stores through the
  // arrays' own index checks in the loops below).
  int* const kr_first = n >= 1 ? &ra.KR_First(1, t) : nullptr;
  int* const kr_last = n >= 1 ? &ra.KR_Last(1, t) : nullptr;
  if (n >= 1) (void)ra.KR_First(n, t), (void)ra.KR_Last(n, t);  // the columns hold n points
  if (pat.Ls3 != 0) list_reflections(t, nref);
  // The reflections' point windows, kept for Reflection_Windows_Moved.
  if (static_cast<int>(ordered_windows.size()) < t) ordered_windows.resize(static_cast<size_t>(t));
  Ordered_Windows& w = ordered_windows[static_cast<size_t>(t - 1)];
  // One more than nref, since reflections are numbered from 1. The vectors grow but are not cut
  // back for a shorter list.
  if (w.lo.size() < static_cast<size_t>(nref) + 1) {
    w.lo.resize(static_cast<size_t>(nref) + 1);
    w.hi.resize(static_cast<size_t>(nref) + 1);
  }
  w.n = n;
  w.nref = nref;
  // The data pointers are taken after the resize, which may have moved the storage.
  Cover_Job job{t, n, nref, w.lo.data(), w.hi.data(), kr_first, kr_last};
  Split_Range(nref, 64, &job, [](void* c, int i0, int i1) {
    const Cover_Job& q = *static_cast<const Cover_Job*>(c);
    for (int i = i0; i <= i1; ++i) reflection_window(q.t, q.n, i, q.lo[i], q.hi[i]);
  });
  // Each point's first and last reflection whose window holds it, in
  // blocks of points over the threads (every block sees every reflection).
  if (n >= 1)
    Split_Range(n, 512, &job, [](void* c, int a, int b) {
      // A block reads the windows of all reflections, so the window pass above must be complete
      // before any block starts.
      const Cover_Job& q = *static_cast<const Cover_Job*>(c);
      // One buffer per thread. Both calls below initialise the part they use, so nothing carries
      // over between them.
      static thread_local std::vector<int> up;
      // The upward pass finds the first reflection of a point, the downward pass the last.
      // Reflections in between may still miss the point; Point_Profile_CW drops those with its
      // test against Wdt.
      cover_block(a, b, 1, q.nref + 1, 1, q, q.kr_first, up);
      cover_block(a, b, q.nref, 0, -1, q, q.kr_last, up);
    });
  const float x0 = ra.TXV(1, t);
  for (int k = 1; k <= std::min(pat.Nex, Max_Excluded_Regions); ++k) {
    // A region that ends at or before the first point excludes nothing. Without this test its
    // clamped indices could both become 1 and mark the first point.
    if (pat.HighT(k) <= x0) continue;
    int jl = std::max(point_index(t, n, pat.LowT(k)), 1);
    const int jh = std::min(point_index(t, n, pat.HighT(k)), n);
    for (int j = jl; j <= jh; ++j) {
      ra.KR_First(j, t) = Excluded_Point_Mark;
      ra.KR_Last(j, t) = 0;
    }
    // Once a region reaches the last point the remaining ones are not looked at, which supposes
    // that regions are listed in ascending order.
    if (jh == n) break;
  }
  // The first point whose range starts after reflection 1 takes the range
  // from 1, so that the rows of the reflections before it are computed too.
  for (int j = 1; j <= n; ++j) {
    // Only one point is widened. Its range then counts with the new length in the overlap test
    // below: 3 .. 5 becomes 1 .. 5, so 5 instead of 3.
    if (ra.KR_First(j, t) > 1) {
      ra.KR_First(j, t) = 1;
      break;
    }
  }
  if (pat.Ls2 == 1) list_points(t, n);
  bool any = false;
  int worst = 0;
  for (int j = 1; j <= n; ++j) {
    const int f = ra.KR_First(j, t);
    if (f <= 0) continue;
    any = true;
    // The whole range counts, including reflections inside it that miss the point: 4 .. 9 needs 6
    // rows.
    const int m = ra.KR_Last(j, t) - f + 1;
    worst = std::max(worst, m);
  }
  // Without a dimensions file the overlap rows grow to the pattern's worst
  // point; with one, MaxOVERL is its ceiling.
  if (worst > Run_Dimensions.MaxOVERL) {
    const int was = Run_Dimensions.MaxOVERL;
    // Rows are reserved only when the larger overlap has been accepted. If either step fails the
    // old ceiling returns, so that the points are judged by, and the message prints, the limit in
    // force.
    if (!Job_Overlap(worst) || !Reserve_Overlap_Rows(worst)) {
      Run_Dimensions.MaxOVERL = was;
      for (int j = 1; j <= n; ++j) {
        const int f = ra.KR_First(j, t);
        if (f > 0 && ra.KR_Last(j, t) - f + 1 > was) overlap_failure(t, j, ra.KR_Last(j, t) - f + 1);
      }
    }
  }
  if (!any) Stop_Warning_Box(" NO REFLECTIONS FOUND -> Check your input data", 1);
  if (pat.Uni == 0) {
    for (int j = 1; j <= n; ++j) {
      const int f = ra.KR_First(j, t);
      if (f <= 0) continue;
      // Looks at the first reflection of the first covered point. If it already lies at or above
      // AsyLim while the first asymmetry parameter of phase 1 is refined, the run stops: with
      // AsyLim = 40 and a first peak at 45 there would be nothing to determine the parameter from.
      if (pat.AsyLim <= ra.REFS(f, 2, t) && pat.Phase(1).Params.Numbers(Slot_Asy1) != 0) {
        if (korv::io::unit_connected(7)) korv::io::write_fmt(7, "(a)", " => Asymmetry parameters usage invalid !!");
        Show_Message(" Asymmetry parameters usage invalid !! ... Check RLIM or diminish WDT!");
        Stop_Warning_Box(" Asymmetry parameters usage invalid !!", 1);
      }
      break;
    }
  }
  for (int p = 1; p <= n_phases(); ++p) {
    const Phase_Pattern_Params& pr = pat.Phase(p).Params;
    // Stops when parameter 13 is refined while both 12 and 13 start from zero.
    if (std::fabs(pr.Values(12)) <= 1.0e-7f && std::fabs(pr.Values(13)) <= 1.0e-7f && pr.Numbers(13) != 0) {
      if (korv::io::unit_connected(7)) korv::io::write_fmt(7, "(a)", " => Preferred orientation usage invalid !!");
      Show_Message(" Preferred orientation usage invalid !!");
      Stop_Warning_Box(" Preferred orientation usage invalid !!", 1);
    }
  }
  return moved;
}

// Fills the two tables that let the point routines look up a slope by parameter number instead of
// searching the slots for each point. Entries are kept per phase, because one refined number may
// act differently in different phases and profile codes. Must run again when the pattern, the
// codes or the parameter numbering change.
void Resolve_Parameter_Kinds(int t) {
  const int n = Run_Arrays.Param.N_Refined;
  const int nph = n_phases();
  kinds.reset(n, nph);
  if (n <= 0) return;
  const Refine_Pattern_Type& pat = Job.Patterns(t);
  auto set = [&](int p, int num, Param_Kind k) { kinds.set(p, num, k); };
  for (int p = 1; p <= nph; ++p) {
    const Pattern_Phase_Type& pp = pat.Phase(p);
    const korv::Array1<int>& nr = pp.Params.Numbers;
    const int npr = pp.Npr;
    // This loop and those like it step through neighbouring slots, so the slots of a group must
    // stay contiguous and in order.
    for (int s = 0; s < 6; ++s) set(p, nr(Slot_Cell_A + s), Param_Kind::Bragg_Angle);
    for (int s = 0; s < 3; ++s) set(p, nr(Slot_Shift1 + s), Param_Kind::Bragg_Position);
    for (int s = 0; s < 21; ++s) set(p, nr(Slot_Shift_Coef1 + s), Param_Kind::Bragg_Position);
    for (int s = 0; s < 3; ++s) set(p, nr(Slot_Zero_ph + s), Param_Kind::Position);
    const Refine_Phase_Type& ph = Job.Phases(p);
    // The smaller of the two counts keeps the loop inside the number table when it has fewer rows
    // than the phase has vectors.
    for (int iv = 1; iv <= std::min(ph.Nvk, ph.Kvec_Numbers.rows()); ++iv)
      for (int c = 1; c <= 3; ++c) set(p, ph.Kvec_Numbers(iv, c), Param_Kind::Bragg_Angle);
    // In code 11 these widths govern the left side alone; the right side has its own three
    // coefficients, set in the loop below.
    const Param_Kind g = npr == 11 ? Param_Kind::Gauss_Left : Param_Kind::Gauss_Width;
    for (int s = 0; s < 3; ++s) {
      set(p, nr(Slot_U + s), g);
      set(p, nr(Slot_U2 + s), g);
      set(p, nr(Slot_Ur + s), Param_Kind::Gauss_Right);
    }
    set(p, nr(Slot_GauSiz), Param_Kind::Gauss_Width);
    for (int s = 0; s < 15; ++s) set(p, nr(Slot_Strain1 + s), Param_Kind::Strain);
    set(p, nr(Slot_Asy1), Param_Kind::Asy1);
    set(p, nr(Slot_Asy2), Param_Kind::Asy2);
    set(p, nr(Slot_Asy3), Param_Kind::Asy3);
    set(p, nr(Slot_Asy4), Param_Kind::Asy4);
    set(p, nr(Slot_Shape1), Param_Kind::Shape);
    // The same slot plays a different part from code to code. Slot_X, for instance, is a
    // tan(theta) coefficient of the Lorentzian width in code 7, a mixing term in 5, 11 and 12, and
    // the share of a side peak in code 4.
    switch (npr) {
      case 7:
        set(p, nr(Slot_Xi), Param_Kind::Strain_Mixing);
        set(p, nr(Slot_X), Param_Kind::Lorentz_Slope);
        set(p, nr(Slot_Y), Param_Kind::Lorentz_Width);
        for (int s = 0; s < 9; ++s) set(p, nr(Slot_Size1 + s), Param_Kind::Size);
        set(p, nr(Slot_S_L), Param_Kind::Axial_S);
        set(p, nr(Slot_D_L), Param_Kind::Axial_D);
        break;
      case 12:
        set(p, nr(Slot_Xi), Param_Kind::Shape);
        set(p, nr(Slot_X), Param_Kind::Shape);
        set(p, nr(Slot_S_L), Param_Kind::Axial_S);
        set(p, nr(Slot_D_L), Param_Kind::Axial_D);
        break;
      // Here Slot_S_L scales the distance of the side peaks and Slot_D_L the tan(theta) part of
      // the second share, so each needs a chain factor of its own in Point_Profile_CW.
      case 4:
        set(p, nr(Slot_X), Param_Kind::Tripled_X);
        set(p, nr(Slot_Y), Param_Kind::Tripled_Y);
        set(p, nr(Slot_S_L), Param_Kind::Tripled_Shp1);
        set(p, nr(Slot_D_L), Param_Kind::Tripled_Shp2);
        break;
      case 11:
        set(p, nr(Slot_Xi), Param_Kind::Shape);
        set(p, nr(Slot_X), Param_Kind::Shape);
        set(p, nr(Slot_S_L), Param_Kind::Shp1);
        set(p, nr(Slot_D_L), Param_Kind::Shp2);
        set(p, nr(Slot_Etar0), Param_Kind::Shape_Right);
        set(p, nr(Slot_Xr), Param_Kind::Shape_Right);
        break;
      case 6:
        set(p, nr(Slot_Xi), Param_Kind::Shape);
        set(p, nr(Slot_X), Param_Kind::Shape);
        set(p, nr(Slot_Y), Param_Kind::Shape);
        break;
      default:
        set(p, nr(Slot_Xi), Param_Kind::Shape);
        set(p, nr(Slot_X), Param_Kind::Shape);
        break;
    }
    set(p, pat.Pattern_Numbers(Pattern_Slot_Zero), Param_Kind::Position);
    set(p, pat.Pattern_Numbers(Pattern_Slot_SyCos), Param_Kind::Position);
    set(p, pat.Pattern_Numbers(Pattern_Slot_SySin), Param_Kind::Position);
    set(p, pat.Pattern_Numbers(Pattern_Slot_Lambda), Param_Kind::Bragg_Angle);
  }
  // Classes of the mode 1 and 5 chain, in their order of precedence.
  for (int p = 1; p <= nph; ++p) {
    using C = Mode1_Class;
    const Pattern_Phase_Type& pp = pat.Phase(p);
    const korv::Array1<int>& nr = pp.Params.Numbers;
    const Refine_Phase_Type& ph = Job.Phases(p);
    auto m1 = [&](int num, C c) { kinds.set_mode1(p, num, c); };
    for (int s = 0; s < 3; ++s) {
      m1(nr(Slot_U + s), C::Width);
      m1(nr(Slot_U2 + s), C::Width);
    }
    for (int s = 0; s < 15; ++s) m1(nr(Slot_Strain1 + s), C::Width);
    m1(nr(Slot_GauSiz), C::Width);
    for (int s = 0; s < 6; ++s) m1(nr(Slot_Cell_A + s), C::Cell);
    for (int iv = 1; iv <= std::min(ph.Nvk, ph.Kvec_Numbers.rows()); ++iv)
      for (int c = 1; c <= 3; ++c) m1(ph.Kvec_Numbers(iv, c), C::Cell);
    m1(nr(Slot_X), C::Mixing);
    m1(nr(Slot_Shape1), C::Mixing);
    m1(nr(Slot_Xi), C::Mixing);
    for (int s : {Pattern_Slot_Zero, Pattern_Slot_SyCos, Pattern_Slot_SySin, Pattern_Slot_Lambda})
      m1(pat.Pattern_Numbers(s), C::Position);
    for (int s = 0; s < 3; ++s) {
      m1(nr(Slot_Zero_ph + s), C::Position);
      m1(nr(Slot_Shift1 + s), C::Position);
    }
    // The shift coefficients join the position class only when Sol is set for the phase, whereas
    // the first table takes them without a condition.
    if (ph.Sol != 0)
      for (int s = 0; s < 21; ++s) m1(nr(Slot_Shift_Coef1 + s), C::Position);
    m1(nr(Slot_S_L), C::Axial_S);
    m1(nr(Slot_D_L), C::Axial_D);
    // Asy1 and Asy3 share one slope and Asy2 and Asy4 the other; what tells them apart is their
    // stored derivative in DERSTO.
    m1(nr(Slot_Asy1), C::Asym1);
    m1(nr(Slot_Asy3), C::Asym1);
    m1(nr(Slot_Asy2), C::Asym2);
    m1(nr(Slot_Asy4), C::Asym2);
  }
  // Selected reflections: H_G^2, H_L, position, and (code 7) the tan^2 and
  // 1/cos coefficients of the widths.  Other codes have no H_L.
  Set_Selected_Reflection_Kinds(t, [&](int p) {
    using K = Param_Kind;
    const int npr = pat.Phase(p).Npr;
    if (npr == 7)
      return std::array<K, 5>{K::Gauss_Width, K::Lorentz_Width, K::Bragg_Position, K::Gauss_Width, K::Lorentz_Width};
    const K g = npr == 11 ? K::Gauss_Left : K::Gauss_Width;
    return std::array<K, 5>{g, K::Inert, K::Bragg_Position, K::Inert, K::Inert};
  });
  Set_Background_Kinds(t);
}

// Background numbers belong to the pattern, so they are entered under each phase. The kind keeps
// them out of the peak derivatives; Finish_Point adds their share separately.
void Set_Background_Kinds(int t) {
  const Refine_Pattern_Type& pat = Job.Patterns(t);
  // Up to 24 consecutive slots, cut short where the pattern's parameter list ends.
  for (int s = Pattern_Slot_Bkg1; s <= Pattern_Slot_Bkg1 + 23 && s <= N_Pattern_Params; ++s)
    for (int p = 1; p <= kinds.nph; ++p) kinds.set(p, pat.Pattern_Numbers(s), Param_Kind::Background);
}

Param_Kind Parameter_Kind(int j, int phase) {
  // Numbers outside the table are answered as plain intensity parameters, so callers need no range
  // test.
  if (j < 1 || j > kinds.n || phase < 1 || phase > kinds.nph) return Param_Kind::Intensity;
  // One row of n kinds per phase: with n = 10, parameter 3 of phase 2 is element 12.
  return kinds.kind[static_cast<size_t>(phase - 1) * kinds.n + (j - 1)];
}

// Sums the peaks of the current range at x. For each reflection the derivative of parameter i is
// DERSTO(slot, i) * yk * F[kind]: DERSTO holds how the parameter changes an underlying quantity
// such as H^2 or the position, and F how the logarithm of the profile follows that quantity.
void Point_Profile_CW(int j, int t, float x) {
  Run_Arrays_Type& ra = Run_Arrays;
  korv::Array1<float>& D = ra.Param.DERIV;
  Refine_Pattern_Type& pat = Job.Patterns(t);
  const int n_par = ra.Param.N_Refined;
  const bool refine = std::abs(pat.Job) < 2;
  const bool derivs = refine && Profile_Kinds_Hold(n_par);
  // Cleared before the range is looked at, since a point without reflections also comes here when
  // the background is refined.
  for (int i = 1; i <= n_par; ++i) D(i) = 0.0f;
  Profile_State_Type& st = Profile_State;
  st.tth_point = x;
  st.use_hps = false;
  const int first = Profile_Cycle.First, last = Profile_Cycle.Last;
  float y = 0.0f;
  const korv::Array1<float>& gv = pat.Pattern_Values;
  const bool cos2 = Displacement_Follows_Cos2Theta(t);
  const float wdt2 = pat.Wdt * pat.Wdt;
  float F[k_kinds];
  // A First of 0 skips the loop, and the point goes to Finish_Point with y = 0.
  for (int k = (first > 0 ? first : 1); first > 0 && k <= last; ++k) {
    const int p = Unpack_Reflection_Code(ra.IREFS(k, t)).phase;
    Pattern_Phase_Type& pp = pat.Phase(p);
    if (pp.Contribution == 0) continue;
    const korv::Array1<float>& v = pp.Params.Values;
    const int npr = pp.Npr;
    // DERSTO, TANN, TANN2 and HSS are addressed by this slot, REFS, FF and the width arrays by k
    // itself. Mixing the two up reads another reflection's data.
    const int slot = Profile_Ring_Slot(k);
    const float tth_k = ra.REFS(k, 2, t), hk = ra.REFS(k, 1, t);
    // Written as a negation so that a NaN width is skipped too; H is a divisor further down.
    if (!(hk > 0.0f)) continue;  // not observable in this cycle
    st.phase = p;
    if (npr == 5 || npr == 11 || npr == 12) {
      pp.Cur_Shape1 = v(Slot_Shape1) + v(Slot_X) * tth_k + v(Slot_Xi) * hk;
      if (npr == 11) pp.Cur_Shape2 = v(Slot_Etar0) + v(Slot_Xr) * tth_k;
    } else if (npr == 6) {
      // At 2theta = 50 the exponent is Shape1 + 2 X + 4 Y, since 100 / 50 = 2 and 10000 / 2500 =
      // 4.
      pp.Cur_Shape1 = v(Slot_Shape1) + 100.0f * v(Slot_X) / tth_k + 10000.0f * v(Slot_Y) / (tth_k * tth_k);
      Pearson_VII_Value(t);
    }
    const bool use_asym = tth_k <= pat.AsyLim;
    st.use_asym = use_asym;
    st.fwhm = hk;
    const float th = tth_k * 0.5f / k_deg;
    const bool phs = Job.Phases(p).Zero_Shift_Switch != 0;
    const float g = cos2 ? std::cos(2.0f * th) : std::cos(th);
    // Position and distance in double: the shifts are small beside 2theta.
    const double xk = static_cast<double>(gv(Pattern_Slot_Zero)) + tth_k + (phs ? v(Slot_Zero_ph) : 0.0f) +
                      static_cast<double>(gv(Pattern_Slot_SySin) + (phs ? v(Slot_SySin_ph) : 0.0f)) *
                          std::sin(2.0f * th) +
                      static_cast<double>(gv(Pattern_Slot_SyCos) + (phs ? v(Slot_SyCos_ph) : 0.0f)) * g;
    const float delta = static_cast<float>(static_cast<double>(x) - xk);
    st.delta = delta;
    st.tth_peak = static_cast<float>(xk);
    float h_side = hk, eta_side = 0.0f, quarter = 0.0f;
    if (npr == 7 || npr == 12) {
      // The mixing of code 7 is taken from GAM and not from the shape parameters.
      if (npr == 7) pp.Cur_Shape1 = ra.GAM(k, t);
      st.s_l = ra.SL_I(k, t) + v(Slot_S_L);
      st.d_l = ra.DL_I(k, t) + v(Slot_D_L);
    } else if (npr == 11) {
      st.fwhm_right = ra.HALFL(k, t);
      // Area under the split peak of unit height, each side giving H / 4 times eta * pi + (1 -
      // eta) * sqrt(pi / ln 2). The constants are sqrt(pi / ln 2) = 2.128934 and pi less that,
      // 1.0126586. With both widths 1 and both mixings 0 the area is 1.0645.
      quarter = 0.25f * (hk * (1.0126586f * pp.Cur_Shape1 + 2.128934f) +
                         st.fwhm_right * (1.0126586f * pp.Cur_Shape2 + 2.128934f));
      if (delta > 0.0f) {
        h_side = st.fwhm_right;
        eta_side = pp.Cur_Shape2;
      } else {
        eta_side = pp.Cur_Shape1;
      }
    }
    const float z = delta / h_side;
    const float q = z * z;
    // Drops reflections that are in the range but too far from the point. With H = 0.1 and Wdt =
    // 5, a distance of 0.3 gives q = 9 and stays, while 0.6 gives 36 > 25 and is skipped.
    if (q > wdt2) continue;
    const float tant = ra.TANN(slot), tan2t = ra.TANN2(slot);
    if (npr == 4) {
      st.x3 = v(Slot_X);
      st.y3 = v(Slot_Y) + v(Slot_D_L) * tant;
      st.d3 = v(Slot_S_L) * k_deg * tant;
      pp.Cur_Shape1 = v(Slot_Shape1);
    }
    Peak_Asymmetry as;
    if (use_asym) as = Peak_Asymmetry_At(delta / hk, tant, tan2t, v);
    // Needs the widths, shape values and distance set above, and has to come before the slopes
    // dprd* of Profile_State are read.
    const float omega = Profile_Value(t, npr, q, tth_k);
    const float yk0 = omega * ra.REFS(k, 3, t) * as.A;
    // FF, CORR and the scale enter the sum here. yk below leaves FF and CORR out, so the stored
    // DERSTO values must carry them.
    y += ra.FF(k, t) * ra.CORR(k, t) * (yk0 * v(Slot_Scale));
    if (!derivs) continue;
    const float yk = yk0 * Derivative_Scale(v(Slot_Scale));

    // d ln(Omega A) by kind.  The widths and the mixing are taken as
    // independent of each other and of the asymmetry: only the position
    // takes d ln A.
    for (int i = 0; i < k_kinds; ++i) F[i] = 0.0f;
    const Asymmetry_Log_Slopes al = Asymmetry_Log_Terms(F, as, use_asym, hk);
    const Shape_Slopes sd{st.dprdt, st.dprdg, st.dprde, st.dprds, st.dprdd};
    if (npr == 7) {
      // Logarithmic slopes divide by omega, so far out in a tail the shape terms are left out.
      if (omega > 1.0e-10f) {
        TCH_Width_Slopes w;
        w.hg = ra.HALFG(k, t);
        TCH_Derivatives(w.hg, ra.HALFL(k, t), hk, w.dHg, w.dHl, w.dEg, w.dEl);
        w.hss = ra.HSS(slot);
        TCH_Log_Terms(F, omega, sd, w, v(Slot_Xi), tant, al);
      }
    } else if (npr == 12) {
      Axial_PV_Log_Terms(F, omega, sd, hk, al);
    } else {
      // D = -d ln Omega/dq (q = (Delta/H)^2 of the side of Delta), times q
      // (width) and times Delta (position); code 8 takes the D of its
      // table, code 4 sums its three peaks at Delta and Delta -+ d3.
      const float Dq = st.dprdx;
      const float hs2 = h_side * h_side;
      float qD = q * Dq, pD = delta * Dq;
      if (npr == 4) {
        // c0 is the share of the central peak; the three shares add up to 1. The slopes are
        // averaged over the peaks, each weighted by its share, and divided by their summed shape
        // raw.
        const float eta = pp.Cur_Shape1, c0 = 1.0f - st.x3 - st.y3;
        const float dp = delta + st.d3, dm = delta - st.d3;
        const float qp = dp * dp / hs2, qm = dm * dm / hs2;
        const float sp = st.x3 * Pseudo_Voigt_Slope(eta, qp), s0 = c0 * Pseudo_Voigt_Slope(eta, q),
                    sm = st.y3 * Pseudo_Voigt_Slope(eta, qm);
        const float raw = st.x3 * Pseudo_Voigt_Shape(eta, qp) + c0 * Pseudo_Voigt_Shape(eta, q) +
                          st.y3 * Pseudo_Voigt_Shape(eta, qm);
        if (raw != 0.0f) {
          qD = (sp * qp + s0 * q + sm * qm) / raw;
          pD = (sp * dp + s0 * delta + sm * dm) / raw;
        } else {
          qD = pD = 0.0f;
        }
      }
      // Moving the peak by dx changes q by -2 Delta dx / H^2, hence 2 Delta D / H^2. For a
      // Gaussian, D = 4 ln 2 = 2.7726; with Delta = 0.05 and H = 0.1 this is about 27.7 per
      // degree.
      F[static_cast<int>(Param_Kind::Position)] = 2.0f * pD / hs2 + al.pos;
      // Share of the normalisation that follows this width. It is 1 for a symmetric peak, whose
      // height goes as 1 / H, and for the split peak this side's part of the area, 0.5 when both
      // sides are alike.
      float nc = 1.0f;
      if (npr == 11 && quarter > 0.0f) nc = h_side * 0.25f * (1.0126586f * eta_side + 2.128934f) / quarter;
      // Slope per unit of H^2, the quantity the width coefficients add up to. At the centre of a
      // symmetric peak with H = 0.1 it is -1 / 0.02 = -50.
      const float wd = (2.0f * qD - nc) / (2.0f * hs2);
      F[static_cast<int>(Param_Kind::Gauss_Width)] = wd;
      F[static_cast<int>(Param_Kind::Strain)] = wd;
      if (npr == 11 && quarter > 0.0f) {
        // Split pseudo-Voigt: the widths of the side of Delta (U, V, W on
        // the left, Ur, Vr, Wr from Delta = 0 on); the mixings through
        // f_side and through N/4, which holds both.
        const bool right = delta > 0.0f;
        const float hl = hk, hr = st.fwhm_right;
        F[static_cast<int>(Param_Kind::Gauss_Left)] = delta < 0.0f ? wd : 0.0f;
        F[static_cast<int>(Param_Kind::Gauss_Right)] = delta >= 0.0f ? wd : 0.0f;
        // A larger mixing enlarges the area and so lowers the normalised peak on both sides, which
        // gives the negative terms. The side that holds the point also gets the change of its own
        // shape, added below.
        float el = -0.25f * hl * 1.0126586f / quarter, er = -0.25f * hr * 1.0126586f / quarter;
        const float pv = eta_side / (1.0f + 4.0f * q) + (1.0f - eta_side) * std::exp(-2.7725887f * q);
        if (std::fabs(pv) > 1.0e-10f) {
          const float de = (1.0f / (1.0f + 4.0f * q) - std::exp(-2.7725887f * q)) / pv;
          (right ? er : el) += de;
        }
        const float tth_c = tth_k + gv(Pattern_Slot_SyCos) * g + gv(Pattern_Slot_SySin) * std::sin(2.0f * th);
        // The two extra width terms of code 11 divide the pattern at 90 degrees of corrected
        // angle, so just one of them acts on a given reflection.
        F[static_cast<int>(Param_Kind::Shp1)] = tth_c <= 90.0f ? wd : 0.0f;
        F[static_cast<int>(Param_Kind::Shp2)] = tth_c > 90.0f ? wd : 0.0f;
        F[static_cast<int>(Param_Kind::Shape)] = el;
        F[static_cast<int>(Param_Kind::Shape_Right)] = er;
      }
      if (npr == 5) {
        const float pv = Pseudo_Voigt_Shape(pp.Cur_Shape1, q);
        if (pv > 1.0e-10f) F[static_cast<int>(Param_Kind::Shape)] = Pseudo_Voigt_Eta_Slope(q) / pv;
      } else if (npr == 6) {
        const korv::Vec<float, 7>& c = pp.PVII_Coef;
        // c must belong to this reflection's exponent, which is why Pearson_VII_Value is called
        // per reflection above.
        const float d = 1.0f + c(6) * q;
        F[static_cast<int>(Param_Kind::Shape)] = c(5) - std::log(d) + c(3) * q / d;
      } else if (npr == 4) {
        // Multiplying by H takes the 1 / H of the normalisation out again, to match the
        // unnormalised derivatives below.
        const float raw = omega * hk;
        if (std::fabs(raw) > 1.0e-10f) {
          float o1 = 0.0f, o2 = 0.0f, o3 = 0.0f, o4 = 0.0f;
          Tripled_PV_Derivatives(t, 1, o1);
          Tripled_PV_Derivatives(t, 2, o2);
          Tripled_PV_Derivatives(t, 3, o3);
          Tripled_PV_Derivatives(t, 4, o4);
          F[static_cast<int>(Param_Kind::Shape)] = o1 / raw;
          F[static_cast<int>(Param_Kind::Tripled_X)] = o2 / raw;
          F[static_cast<int>(Param_Kind::Tripled_Y)] = o3 / raw;
          // Chain factors of the setup above: d3 = S_L * k_deg * tan(theta) and y3 = Y + D_L *
          // tan(theta), so the fourth derivative takes k_deg * tan(theta) and the third
          // tan(theta).
          F[static_cast<int>(Param_Kind::Tripled_Shp1)] = o4 * k_deg * tant / raw;
          F[static_cast<int>(Param_Kind::Tripled_Shp2)] = o3 * tant / raw;
        }
      }
    }
    // Every parameter that moves the peak takes the position factor alone:
    // the widths, mixing and asymmetry are held at the Bragg angle.
    Position_Kinds_Alike(F);
    // Row of the reflection's phase in the table; entry i - 1 belongs to parameter i.
    const Param_Kind* kk = kinds.kind.data() + static_cast<size_t>(p - 1) * kinds.n;
    for (int i = 1; i <= n_par; ++i) {
      const float ds = ra.DERSTO(slot, i);
      if (ds != 0.0f) D(i) += ds * yk * F[static_cast<int>(kk[i - 1])];
    }
  }
  Finish_Point(j, t, x, y, derivs);
}

// Closes a point: background derivatives, Jacobian row, calculated value, chi-square and normal
// equations. The background comes first so that the Jacobian and the equations both receive the
// complete derivatives.
void Finish_Point(int j, int t, float x, float y, bool derivs) {
  Run_Arrays_Type& ra = Run_Arrays;
  korv::Array1<float>& D = ra.Param.DERIV;
  const Refine_Pattern_Type& pat = Job.Patterns(t);
  const int n_par = ra.Param.N_Refined;
  const bool refine = std::abs(pat.Job) < 2;
  if (derivs && Background_Refined(pat)) Add_Background_Derivatives(j, t, x, D);
  if (Profile_Cycle.Jacobian && derivs)
    for (int i = 1; i <= n_par; ++i) (*Profile_Cycle.Jacobian)(j, i) = D(i);
  // YC holds the peaks without the background, which is added only for the weight and the
  // residual.
  ra.YC(j, t) = y;
  if (!refine) return;

  const float yobs = ra.Y(j, t);
  const float b = Point_Background_Value(j, t);
  const double r = static_cast<double>(yobs) - y - b;
  // The weight is based on the full model value. With Iwg 1 the call also rewrites the stored
  // variance of the point.
  const double w = Point_Weight(j, t, y + b);
  // Chi-square is summed without the pattern weight, which enters the normal equations alone.
  Profile_Cycle.Chi2_Sum += w * r * r;
  if (!derivs || !Profile_Cycle.Normal_Equations) return;
  // Patterns beyond 80 share entry 80 of the weights.
  const double wt = w * Profile_Cycle.Pattern_Weight(std::min(t, 80));
  korv::Array2<double>& M = ra.RJAC;
  korv::Array1<double>& V = ra.Param.VX;
  if (kinds.block_rows > 0) {
    // Blocked: keep the point as column fill of the block (parameter a's
    // values of the block's points lie together), add the block to RJAC
    // when it is full.
    const size_t rows = static_cast<size_t>(kinds.block_rows), at = static_cast<size_t>(kinds.block_fill);
    for (int a = 1; a <= n_par; ++a) {
      const double da = D(a), ga = da * wt;
      // With 64 rows, parameter 3 at fill 5 goes to element 2 * 64 + 5 = 133. Zero derivatives are
      // stored too, because the block still holds the values of its previous use.
      kinds.block_d[static_cast<size_t>(a - 1) * rows + at] = da;
      kinds.block_g[static_cast<size_t>(a - 1) * rows + at] = ga;
      // The right-hand side is updated at once, the matrix only when the block is flushed, so RJAC
      // is incomplete while a block is partly filled.
      V(a) += r * ga;
    }
    if (++kinds.block_fill == kinds.block_rows) Flush_Normal_Block();
    return;
  }
  // Rank-one update over the parameters that move this point.
  int* nz = kinds.nz.data();
  int m = 0;
  for (int a = 1; a <= n_par; ++a)
    if (D(a) != 0.0f) nz[m++] = a;
  for (int ia = 0; ia < m; ++ia) {
    const int a = nz[ia];
    const double ga = static_cast<double>(D(a)) * wt;
    V(a) += r * ga;
    // nz ascends, so only the upper triangle is written: with parameters 2 and 5 active the
    // elements are (2,2), (2,5) and (5,5).
    for (int ic = ia; ic < m; ++ic) M(a, nz[ic]) += ga * D(nz[ic]);
  }
}

// Returns the inverse of the variance chosen by Iwg, or 0 when that is not positive, which removes
// the point from the sums.
double Point_Weight(int j, int t, float yc) {
  Run_Arrays_Type& ra = Run_Arrays;
  const Refine_Pattern_Type& pat = Job.Patterns(t);
  const double yobs = ra.Y(j, t), ycalc = yc;
  double var = ra.VAR(j, t);
  double den = var;
  switch (pat.Iwg) {
    case 1: {
      // Counting statistics of the model: var = |yc / n_j| c_t.  A point
      // without a weight count keeps its variance.
      const int nj = ra.IWW(j, t);
      if (nj > 0) {
        // A model value of 200 with a count of 4 and a factor of 1 gives a variance of 50, so a
        // weight of 0.02. It is written back to VAR and is what later readers find.
        var = std::fabs(ycalc / nj) * pat.Var_Factor;
        ra.VAR(j, t) = static_cast<float>(var);
      }
      den = var;
      break;
    }
    case 2: {
      // 20 percent of a mean in which the model counts twice: a model of 100 and an observation of
      // 40 give 0.2 * 240 / 3 = 16, so 256 is added to the variance.
      const double v = 0.2 * (2.0 * ycalc + yobs) / 3.0;
      den = v * v + var;
      break;
    }
    case 3: {
      // Weighting record: c1, c2, c3 in parameters 1 to 3, the share f of
      // the observed count in parameter 6 (the defaults 0.2 and 1/3 give
      // the weights of Iwg 2).
      const korv::Vec<float, 6>& c = pat.WGHT.Par;
      const double f = c(6), u = f * yobs + (1.0 - f) * ycalc;
      den = (c(1) * u) * (c(1) * u) + var + c(2) * u + c(3);
      break;
    }
    default: break;
  }
  return den > 0.0 ? 1.0 / den : 0.0;
}

// Adds the stored points to RJAC and empties the block. It accepts a partly filled block and does
// nothing for an empty one, so it can also be called after the last point of a pattern.
void Flush_Normal_Block() {
  const int n = kinds.n, rows = kinds.block_fill;
  if (rows <= 0 || n <= 0) return;
  korv::Array2<double>& M = Run_Arrays.RJAC;
  // Symmetric rank-k update of the upper triangle, M(a, b) += sum_r g_ra d_rb,
  // as dot products of the block's parameter rows; a parameter that moves
  // none of the block's points is passed over.
  const size_t cap = static_cast<size_t>(kinds.block_rows);
  int* nz = kinds.nz.data();
  int m = 0;
  for (int a = 1; a <= n; ++a) {
    const double* da = kinds.block_d.data() + static_cast<size_t>(a - 1) * cap;
    for (int r = 0; r < rows; ++r)
      if (da[r] != 0.0) {
        nz[m++] = a;
        break;
      }
  }
  for (int ia = 0; ia < m; ++ia) {
    const int a = nz[ia];
    const double* ga = kinds.block_g.data() + static_cast<size_t>(a - 1) * cap;
    for (int ib = ia; ib < m; ++ib) {
      const int b = nz[ib];
      const double* db = kinds.block_d.data() + static_cast<size_t>(b - 1) * cap;
      double sum = 0.0;
      // The weight sits in g alone, so each product carries it once.
      for (int r = 0; r < rows; ++r) sum += ga[r] * db[r];
      M(a, b) += sum;
    }
  }
  // Setting the count back is enough, as Finish_Point overwrites the element of each parameter for
  // a new point.
  kinds.block_fill = 0;
}

// Adds the derivatives of reflection k to DERIV without clearing it, from the slopes the shape
// evaluation left in Profile_State. r is the row in the slot-addressed arrays, s the first of five
// selected-reflection slots, or 0 for none.
void PV_Point_Derivatives(int t, int k, int r, int s, float V, float omega, float a1, float a2, float m,
                          bool no_size) {
  Run_Arrays_Type& ra = Run_Arrays;
  const int n_par = ra.Param.N_Refined;
  if (n_par <= 0 || kinds.n != n_par) return;
  const float om = omega * m;
  // Negligible or NaN profiles add nothing; omega * m is a divisor below.
  if (!(om > 1.0e-6f)) return;
  const Profile_State_Type& st = Profile_State;
  const int p = Unpack_Reflection_Code(ra.IREFS(k, t)).phase;
  const Pattern_Phase_Type& pp = Job.Patterns(t).Phase(p);
  const float hg = ra.HALFG(k, t), hl = ra.HALFL(k, t), bs = ra.HSS(r), tw = ra.TANN(r);
  const float xi = pp.Params.Values(Slot_Xi);
  float dHg, dHl, dEg, dEl;
  TCH_Derivatives(hg, hl, st.fwhm, dHg, dHl, dEg, dEl);
  // G is the slope by H_G divided by H_G. As d/d(H_G^2) = (1 / (2 H_G)) d/dH_G, half of it is the
  // slope per unit of H_G^2 used for Gauss_Width.
  const float G = hg > 0.0f ? (dEg * st.dprde + dHg * st.dprdg) / (hg * om) : 0.0f;
  const float L = (dEl * st.dprde + dHl * st.dprdg) / om;
  const float R = bs > 0.0f ? L / bs : 0.0f;
  const float P = st.dprdt / om;
  float F[k_kinds];
  // Starts from 1, so kinds not assigned below, such as intensities, take DERSTO * V unchanged.
  for (int i = 0; i < k_kinds; ++i) F[i] = 1.0f;
  F[static_cast<int>(Param_Kind::Position)] = P;
  Position_Kinds_Alike(F);
  F[static_cast<int>(Param_Kind::Gauss_Width)] = 0.5f * G;
  F[static_cast<int>(Param_Kind::Strain)] = xi * R + G * tw * (1.0f - xi) * (1.0f - xi);
  F[static_cast<int>(Param_Kind::Strain_Mixing)] = (xi - 1.0f) * bs * G * tw + L;
  F[static_cast<int>(Param_Kind::Lorentz_Width)] = L;
  F[static_cast<int>(Param_Kind::Lorentz_Slope)] = L * tw;
  F[static_cast<int>(Param_Kind::Size)] = no_size ? 1.0f : L;
  F[static_cast<int>(Param_Kind::Background)] = 0.0f;
  F[static_cast<int>(Param_Kind::Inert)] = 0.0f;
  if (st.use_asym) {
    F[static_cast<int>(Param_Kind::Axial_S)] = st.dprds / om;
    F[static_cast<int>(Param_Kind::Axial_D)] = st.dprdd / om;
    F[static_cast<int>(Param_Kind::Asy1)] = F[static_cast<int>(Param_Kind::Asy3)] = a1 / m;
    F[static_cast<int>(Param_Kind::Asy2)] = F[static_cast<int>(Param_Kind::Asy4)] = a2 / m;
  }
  korv::Array1<float>& D = ra.Param.DERIV;
  const Param_Kind* kk = kinds.kind.data() + static_cast<size_t>(p - 1) * kinds.n;
  const korv::Array1<int>& nr = pp.Params.Numbers;
  // Selected-reflection slots: H_G^2, H_L, position, tan^2 coefficient, 1/cos coefficient.
  const float sel[5] = {0.5f * G, L, P, 0.5f * G, L};
  for (int j = 1; j <= n_par; ++j) {
    const float ds = ra.DERSTO(r, j);
    if (ds == 0.0f) continue;
    float c = F[static_cast<int>(kk[j - 1])];
    // A number found in the selected slots takes that slot's slope instead of its kind's; if it
    // occurs in more than one of them the last wins.
    if (s > 0)
      for (int q = 0; q < 5; ++q)
        if (nr(s + q) == j) c = sel[q];
    D(j) += ds * V * c;
  }
}

// Counterpart of PV_Point_Derivatives that works with the Mode1_Class tables. The phase comes from
// Profile_State, so the shape of this reflection must be the last one evaluated.
void Mode1_Point_Derivatives(int t, int r, int s, float V, float omega, float a1, float a2, float b, float m) {
  Run_Arrays_Type& ra = Run_Arrays;
  const int n_par = ra.Param.N_Refined;
  if (n_par <= 0 || kinds.n != n_par) return;
  const float om = omega * m;
  if (!(om > 1.0e-10f)) return;
  const Profile_State_Type& st = Profile_State;
  const int p = st.phase;
  if (p < 1 || p > kinds.nph) return;
  const float h = st.fwhm;
  using C = Mode1_Class;
  // Sensitivities per class: width per unit H^2, mixing, cell and position
  // (the position with the asymmetry term 2 delta b / m), axial divergence
  // and asymmetry.
  float c[static_cast<int>(C::Count)];
  const bool asym = st.use_asym;
  c[static_cast<int>(C::Intensity)] = 1.0f;
  // The slope by H is divided by 2 H to give the slope per unit of H^2; with H = 0.1 that is a
  // division by 0.2.
  c[static_cast<int>(C::Width)] = h > 0.0f ? (st.dprdg / om) / (2.0f * h) : 0.0f;
  c[static_cast<int>(C::Mixing)] = st.dprde / om;
  // Cell parameters take the bare position slope, without the asymmetry term that the position
  // class gets below.
  c[static_cast<int>(C::Cell)] = st.dprdt / om;
  c[static_cast<int>(C::Position)] = (st.dprdt + (asym ? 2.0f * st.delta * b / m : 0.0f)) / om;
  c[static_cast<int>(C::Axial_S)] = st.dprds / om;
  c[static_cast<int>(C::Axial_D)] = st.dprdd / om;
  c[static_cast<int>(C::Asym1)] = a1 / m;
  c[static_cast<int>(C::Asym2)] = a2 / m;
  // Selected-reflection slots: H_G^2, mixing, position, H^2, mixing.
  const float sel[5] = {c[static_cast<int>(C::Width)], c[static_cast<int>(C::Mixing)],
                        c[static_cast<int>(C::Position)], c[static_cast<int>(C::Width)],
                        c[static_cast<int>(C::Mixing)]};
  const korv::Array1<int>& nr = Job.Patterns(t).Phase(p).Params.Numbers;
  const size_t row = static_cast<size_t>(p - 1) * kinds.n;
  const Mode1_Class* cls = kinds.mode1.data() + row;
  const Mode1_Class* cls_asym = kinds.mode1_asym.data() + row;
  korv::Array1<float>& D = ra.Param.DERIV;
  for (int j = 1; j <= n_par; ++j) {
    const float ds = ra.DERSTO(r, j);
    if (ds == 0.0f) continue;
    float cj;
    if (asym && cls_asym[j - 1] != C::Intensity) {
      // The axial and asymmetry classes (while on) come after the selected slots.
      cj = c[static_cast<int>(cls_asym[j - 1])];
    } else {
      // Switched off they leave the class of the other codes the number has.
      cj = c[static_cast<int>(cls[j - 1])];
      if (s > 0)
        for (int q = 0; q < 5; ++q)
          if (nr(s + q) == j) cj = sel[q];
    }
    D(j) += ds * V * cj;
  }
}

// Computes the whole profile of pattern t from the ranges left by Order_Contributing_Reflections,
// and resets the chi-square sum and counters first, so they describe this pattern alone.
void Evaluate_Pattern_Profile(int t, int& gauss_flag, int& lorentz_flag) {
  if (!korv::Prof_Val_Tables_Set) korv::init_prof_val();
  Run_Arrays_Type& ra = Run_Arrays;
  Refine_Pattern_Type& pat = Job.Patterns(t);
  Resolve_Parameter_Kinds(t);
  const int n = pat.NPTS;
  Profile_Cycle.Chi2_Sum = 0.0;
  Profile_Cycle.Points_With_Range = 0;
  Profile_Cycle.Points_With_Reflections = 0;
  const bool bkg_refined = Background_Refined(pat);
  // Excluded points, and those without reflections when the background is fixed, are not visited
  // by the point routine and keep this 0.
  for (int i = 1; i <= n; ++i) ra.YC(i, t) = 0.0f;
  // A true result means the pattern has been handled there, and the general loop is skipped.
  if (Evaluate_Pattern_Mode10(t, gauss_flag, lorentz_flag)) return;
  // Calculation modes 1, 5 and >= 10 have lean routines of their own.
  Reflection_Profile_Fn reflection = &Reflection_Profile_CW;
  Point_Profile_Fn point = &Point_Profile_CW;
  Choose_Profile_Routines(t, reflection, point);
  // Next reflection still to be computed. With ranges 1..2, 1..4 and 3..4 the first point runs
  // reflections 1 and 2, the second 3 and 4, and the third none, so no reflection is computed
  // twice in a pass.
  int next = 1;
  for (int i = 1; i <= n; ++i) {
    const int first = ra.KR_First(i, t), last = ra.KR_Last(i, t);
    if (first == Excluded_Point_Mark) continue;
    ++Profile_Cycle.Points_With_Range;
    Profile_Cycle.First = first;
    Profile_Cycle.Last = last;
    if (first != 0 && last != 0) {
      ++Profile_Cycle.Points_With_Reflections;
      if (last >= next) {
        for (int k = next; k <= last; ++k) reflection(k, t, gauss_flag, lorentz_flag);
        next = last + 1;
      }
      point(i, t, ra.TXV(i, t));
    } else if (bkg_refined) {
      point(i, t, ra.TXV(i, t));
    }
  }
  // Adds the points left in the last, partly filled block, without which RJAC would lack them.
  Flush_Normal_Block();
}

// Gives the value of one reflection at one point by the same formulas as the point routine, but
// with no cut at Wdt and without FF and the scale. It overwrites Profile_State and the phase's
// current shape values, so it must not come between a shape evaluation and the use of its slopes.
float Point_Reflection_Value_CW(int i, int k, int t, float& value) {
  Run_Arrays_Type& ra = Run_Arrays;
  Refine_Pattern_Type& pat = Job.Patterns(t);
  const int p = Unpack_Reflection_Code(ra.IREFS(k, t)).phase;
  Pattern_Phase_Type& pp = pat.Phase(p);
  const korv::Array1<float>& v = pp.Params.Values;
  const korv::Array1<float>& gv = pat.Pattern_Values;
  const float x = ra.TXV(i, t);
  const float tth = ra.REFS(k, 2, t), hk = ra.REFS(k, 1, t);
  const float th = tth * 0.5f / k_deg;
  const bool phs = Job.Phases(p).Zero_Shift_Switch != 0;
  const float c = Displacement_Follows_Cos2Theta(t) ? std::cos(2.0f * th) : std::cos(th);
  const float pos = tth + gv(Pattern_Slot_Zero) + (phs ? v(Slot_Zero_ph) : 0.0f) +
                    c * (gv(Pattern_Slot_SyCos) + (phs ? v(Slot_SyCos_ph) : 0.0f)) +
                    std::sin(2.0f * th) * (gv(Pattern_Slot_SySin) + (phs ? v(Slot_SySin_ph) : 0.0f));
  Profile_State_Type& st = Profile_State;
  st.phase = p;
  st.s_l = v(Slot_S_L) + ra.SL_I(k, t);
  st.d_l = v(Slot_D_L) + ra.DL_I(k, t);
  st.fwhm = hk;
  st.delta = x - pos;
  st.tth_point = x;
  st.tth_peak = pos;
  st.use_asym = tth <= pat.AsyLim;
  st.use_hps = false;
  // The shape of the reflection as the point routine takes it: the TCH
  // mixing of code 7, the mixing or exponent that follow 2theta (and H)
  // for codes 5, 6, 11 and 12, the side peaks of code 4.
  const int npr = pp.Npr;
  float h_side = hk;
  if (npr == 7) {
    pp.Cur_Shape1 = ra.GAM(k, t);
  } else if (npr == 5 || npr == 11 || npr == 12) {
    pp.Cur_Shape1 = v(Slot_Shape1) + v(Slot_X) * tth + v(Slot_Xi) * hk;
    if (npr == 11) {
      pp.Cur_Shape2 = v(Slot_Etar0) + v(Slot_Xr) * tth;
      st.fwhm_right = ra.HALFL(k, t);
      if (st.delta > 0.0f) h_side = st.fwhm_right;
    }
  } else if (npr == 6) {
    pp.Cur_Shape1 = v(Slot_Shape1) + 100.0f * v(Slot_X) / tth + 10000.0f * v(Slot_Y) / (tth * tth);
    Pearson_VII_Value(t);
  } else if (npr == 4) {
    // Tangents are computed here from the Bragg angle rather than read from TANN, so the
    // reflection needs no live slot in the ring.
    const float tant = std::tan(th);
    st.x3 = v(Slot_X);
    st.y3 = v(Slot_Y) + v(Slot_D_L) * tant;
    st.d3 = v(Slot_S_L) * k_deg * tant;
    pp.Cur_Shape1 = v(Slot_Shape1);
  }
  float A = 1.0f;
  if (st.use_asym) {
    const float tant = std::tan(th), tan2t = std::tan(2.0f * th);
    A = Peak_Asymmetry_At(st.delta / hk, tant, tan2t, v).A;
  }
  if (!korv::Prof_Val_Tables_Set) korv::init_prof_val();
  // Uses the width of the side the point lies on, which must be greater than zero.
  const float z = st.delta / h_side;
  const float omega = Profile_Value(t, npr, z * z, pos);
  value = A * ra.REFS(k, 3, t) * omega * ra.CORR(k, t);
  return value;
}

}  // namespace refine
