// Automatic background and peak search of one pattern inside the plot's X
// window: the pattern resampled twice as fine by a cubic spline, the
// smoothed first and second derivatives, background points where the slope
// is flat, peaks where it changes sign and shoulders where it has a marked
// extremum on a flank; peaks are checked against the background and
// K-alpha2 companions removed.
#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "curvidex_macros.h"
#include "curvidex_params.h"

namespace curvidex_classic {

struct Peak_Search_Settings {
  float peak_threshold = 0.02f;
  float shoulder_threshold = 2.0f;
  float background_threshold = 0.05f;
  int smoothing_iterations = 1;
  int doublet_search = 1;  // 1 single peaks, 2 Cu, 3 Mo, 4 Co, 5 Fe doublets
};

struct Peak_Search_Result {
  int npk = 0;
  std::vector<float> position, intensity, background;  // the peak list
  float range_first = 0.0f, range_last = 0.0f;          // X of the searched range
  std::vector<std::string> dropped;                      // lines of peaks left of the background
  std::string aps_text;                                  // the lines of "peak.aps"
  std::string background_text;                           // the lines of "background.xy"
  bool no_peak = false;                                  // background found, but no peak kept
  bool too_few_background = false;                       // fewer than two background points
};

// The list windows of a search: the background points once background.xy
// is written, the peaks (and the lines of the peaks dropped left of the
// background) once the peaks pattern is made, before the count is said.
struct Search_Windows {
  std::function<void(curvidex_params&, int m)> background;
  std::function<void(curvidex_params&, const Peak_Search_Result&)> peaks;
};

// Background points of the range (xdom, ydom)(1..n) from the smoothed first
// derivative d1(1..nc) of the fine grid: one candidate per interval of equal
// X width (m of them), accepted where the slope is flat within
// background_threshold of its largest change.  The points go to
// arith.background_X/Y; returns their number (with a message below 2, titled
// for the peak search while auto_peaks_found is set).
int recherche_du_bruit_de_fond(curvidex_params& p, const Array1<float>& xdom, const Array1<float>& ydom, int n,
                               const Array1<float>& d1, int nc, int m, float background_threshold,
                               bool auto_peaks_found, const Report_Sinks& out = {});

// Peaks and shoulders of the fine grid (x, y)(1..nc) from its smoothed first
// and second derivatives d1, d2 and the m background points (the kernel's
// derivative search), sorted by position, into r (position, intensity).
void new_recherche_de_pics(const curvidex_params& p, const Array1<float>& x, const Array1<float>& y,
                           const Array1<float>& d1, const Array1<float>& d2, int nc, int m,
                           const Peak_Search_Settings& s, Peak_Search_Result& r);

// The background at every peak of r from the spline through the m
// background points; -1 for a peak left of the first one.
void bruit_de_fond_pic(const curvidex_params& p, int m, Peak_Search_Result& r);

// Drops the second of two neighbouring peaks whose sine ratio is the
// K-alpha2/K-alpha1 ratio of the anode (within 0.005) and whose net heights
// are in the ratio 0.5 (within 0.2).
void search_doublets(int doublet_search, Peak_Search_Result& r);

// The search on the plotted range of the current pattern (or the difference
// curve of a profile file); with background_mode it stops after the
// background points and adds them as a pattern "background", else it adds
// the peaks as a pattern "peaks.aps".  False with the message when fewer
// than two background points or no peak were found, or the store is full.
// With a folder the search's files go there, each replaced as it is made:
// "background.xy" once the background points are found, "peak.aps" when
// peaks are kept (an earlier one stays when none is).  A file that cannot
// be opened or written is reported in a box and ends the search.
// auto_peaks_found: the caller's flag that the peak list is the automatic
// search's (set by the peak searches before they start).
bool automatic_search(curvidex_params& p, const Peak_Search_Settings& s, bool background_mode, Peak_Search_Result& r,
                      const Report_Sinks& out = {}, const std::filesystem::path& folder = {},
                      const Search_Windows& windows = {}, bool auto_peaks_found = false);

}  // namespace curvidex_classic
