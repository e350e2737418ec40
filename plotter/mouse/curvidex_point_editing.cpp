/*
 * Handles clicks, given in plot coordinates, that edit three shared lists: the fitting job's range
 * and peaks, the peak list and the background points. Each list is 1-based and its count is
 * clamped to the table size before use. The peak list and the background points are sorted by x
 * again after each insertion, because the interpolation and the neighbour lookup depend on that
 * order. The fitting peaks stay in click order. Nothing here redraws the plot; the results are the
 * changed lists, status prompts and message boxes.
 */
#include "curvidex_point_editing.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "curvidex_detection.h"
#include "curvidex_exports.h"
#include "curvidex_peak_records.h"
#include "curvidex_plot_state.h"
#include "curvidex_profile_store.h"
#include "korv_diffraction_patterns_utilities.h"
#include "korv_gui.h"
#include "korv_math_general_matrix.h"
#include "korv_messages.h"

namespace curvidex {

namespace gui = korv::gui;

// The editing functions below take insert and delete as arguments and do not read this state
// themselves.
Edition_Choices_Type Edition_Choices;

namespace {

void Prompt(const char* text) { gui::set_status_text(0, 1, text); }

}  // namespace

// The two limit flags in Peak_Fit_Job decide what a click means, so the stage reached persists
// between calls until the job is reset.
void Select_Fit_Peak(float x, float y, bool tof) {
  Peak_Fit_Job_Type& j = Peak_Fit_Job;
  if (!j.low_limit_set) {
    j.low_limit_set = true;
    j.x_init = x;
    j.y_init = y;
    Prompt("Select now the upper limit on background points");
    return;
  }
  if (!j.high_limit_set) {
    j.x_fin = x;
    j.y_fin = y;
    j.high_limit_set = true;
    // Equality is refused too, since a range of zero width would make the background line below
    // divide by zero. The lower end is kept, so the next click tries the upper end again.
    if (j.x_init >= x) {
      korv::Error_Message("ERROR: The maximal X-value CANNOT\r       be lower than the minimal X-value");
      j.high_limit_set = false;
    }
    Prompt("From now, you only need add/delete peaks into the range defined previously");
    return;
  }
  // A full table answers every further click, inside the range or not.
  const int n = std::clamp(j.peak_count, 0, Max_Fit_Peaks);
  if (n >= Max_Fit_Peaks) {
    korv::Info_Message("The maximum number of peaks to fit was reached!");
    return;
  }
  if (x < j.x_init || x > j.x_fin) return;
  // The background line of the range at x.
  const float b = j.y_init + (x - j.x_init) / (j.x_fin - j.x_init) * (j.y_fin - j.y_init);
  float w = 0.0f;
  if (!tof) {
    if (Profile_Store.nperfiles < 1) return;
    w = korv::Calc_FWHM_Peak(Profile_Store.pattern(1), x, y, b, std::nullopt);
    if (w < 0.0f) return;  // no width measured: nothing more
  }
  // A peak within 0.1 % of the range is deleted.
  const float t = 0.001f * (j.x_fin - j.x_init);
  for (int i = 1; i <= n; ++i) {
    if (std::abs(j.Fit_Peaks(i).position - x) > t) continue;
    for (int k = i; k < n; ++k) j.Fit_Peaks(k) = j.Fit_Peaks(k + 1);
    // The freed slot is cleared because a later tof peak writes neither width nor marker_set and
    // would otherwise inherit the old ones.
    j.Fit_Peaks(n) = Fit_Peak{};
    j.peak_count = n - 1;
    Prompt("A peak was deleted");
    return;
  }
  j.peak_count = n + 1;
  Fit_Peak& p = j.Fit_Peaks(n + 1);
  p.position = x;
  p.intensity = y;
  p.marked = true;
  // With x = 50, w = 0.7, b = 20 and y = 1010, the marker starts at 49.65 on level 515.
  if (!tof) {
    p.shift_alpha = x - 0.5f * w;        // left end of the half width
    p.shift_beta = b + 0.5f * (y - b);   // half-height level
    p.width = w;
    p.marker_set = true;
  }
  Prompt("A peak was added");
}

float Background_Line_At(float x) {
  const Background_Point_List_Type& g = Background_Point_List;
  const int n = std::clamp(g.count, 0, Max_Marked_Points);
  if (n < 2) return 0.0f;
  if (x <= g.position(1)) return g.value(1);
  if (x >= g.position(n)) return g.value(n);
  // Stopping at n - 1 keeps k + 1 inside the list. In sorted data the loop ends with position(k)
  // <= x < position(k + 1).
  int k = 1;
  while (k < n - 1 && g.position(k + 1) <= x) ++k;
  const float x0 = g.position(k), x1 = g.position(k + 1);
  // Written as a negation so that a NaN position also takes this exit instead of reaching the
  // division.
  if (!(x1 > x0)) return g.value(k);
  return g.value(k) + (x - x0) / (x1 - x0) * (g.value(k + 1) - g.value(k));
}

void Edit_Peak_Point(float x, float y, bool insert, bool del) {
  Peak_List_Type& pk = Peak_List;
  const int n = std::clamp(pk.count, 0, Max_Marked_Points);
  if (insert && !del) {
    if (n >= Max_Marked_Points) {
      korv::Error_Message("The limit number of peaks has been attained!");
      return;
    }
    float b = 0.0f;
    if (n == 0) {
      b = Background_Line_At(x);
    } else {
      const int j = korv::locate_r(pk.position, n, x);
      // The last peak has no right neighbour, so its own background is used; this also covers a
      // list of one.
      b = j == n ? pk.background(j) : 0.5f * (pk.background(j) + pk.background(j + 1));
    }
    pk.position(n + 1) = x;
    pk.intensity(n + 1) = y;
    pk.background(n + 1) = b;
    pk.count = n + 1;
    // The count is raised first so that the sort includes the new entry, and the background is
    // passed along to stay with its peak.
    Sort_Points_By_X(pk.position, pk.intensity, pk.count, &pk.background);
  } else if (del && !insert) {
    const Plot_State_Type& s = Plot_State;
    // The tolerance follows the zoom: a view 10 wide gives 0.1.
    const float t = 0.01f * (s.view_xmax - s.view_xmin);
    for (int i = 1; i <= n; ++i) {
      if (!(x - t < pk.position(i) && pk.position(i) < x + t)) continue;
      for (int k = i; k < n; ++k) {
        pk.position(k) = pk.position(k + 1);
        pk.intensity(k) = pk.intensity(k + 1);
        pk.background(k) = pk.background(k + 1);
      }
      // Lowering the count is what drops the entry; the old last slot keeps its values until an
      // insertion overwrites it.
      pk.count = n - 1;
      return;
    }
    korv::Error_Message("No peaks found in this position for removing");
  }
}

void Edit_Background_Point(float x, float y, bool insert, bool del) {
  Background_Point_List_Type& g = Background_Point_List;
  const int n = std::clamp(g.count, 0, Max_Marked_Points);
  if (insert && !del) {
    if (n >= Max_Marked_Points) {
      korv::Error_Message("The limit number of background points has been attained!");
      return;
    }
    g.position(n + 1) = x;
    g.value(n + 1) = y;
    g.count = n + 1;
    Sort_Points_By_X(g.position, g.value, g.count);
  } else if (del && !insert) {
    const Plot_State_Type& s = Plot_State;
    // A view 40 wide and 2000 high gives tolerances of 0.4 and 20, and a point must lie strictly
    // within both.
    const float tx = 0.01f * (s.view_xmax - s.view_xmin), ty = 0.01f * (s.view_ymax - s.view_ymin);
    for (int i = 1; i <= n; ++i) {
      if (!(x - tx < g.position(i) && g.position(i) < x + tx && y - ty < g.value(i) && g.value(i) < y + ty)) continue;
      for (int k = i; k < n; ++k) {
        g.position(k) = g.position(k + 1);
        g.value(k) = g.value(k + 1);
      }
      g.count = n - 1;
      return;
    }
    korv::Error_Message("No background point found in this position for removing");
  }
}

}  // namespace curvidex
