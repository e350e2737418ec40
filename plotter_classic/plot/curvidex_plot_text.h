// Small helpers the plot's modules share: texts without their blanks, the
// text windows of the program (one a kind, replaced when asked again), the
// patterns of the drawing loop and the points the exports leave out.
#pragma once

#include <string>
#include <vector>

#include "curvidex_params.h"

namespace curvidex_classic {

std::string right_trimmed(const std::string& t);
std::string left_adjusted(const std::string& t);
bool is_blank(const std::string& t);

// Opens a text window (the kit's line window) placed in fractions of the
// screen with the lines, closing the one of the same handle first; in the
// kit's fixed-pitch face of 8 points unless a face is named.
void show_text_window(int& window, const std::string& title, float left, float top, float width, float height,
                      const std::vector<std::string>& lines, int wrap_columns = 160,
                      const std::vector<int>& colours = {}, const std::string& font_face = {});
void close_text_window(int& window);

// The loaded and added patterns that the drawing loop runs over.
int drawn_pattern_count(const curvidex_params& p);

// The shown patterns of the drawing loop, in its order: fn(k).
template <class Fn>
void for_each_drawn_pattern(const curvidex_params& p, Fn fn) {
  const Plot_Redraw_State& r = p.plot;
  const int n = drawn_pattern_count(p);
  for (int k = r.pat_first; r.pat_step > 0 ? k <= r.pat_last : k >= r.pat_last; k += r.pat_step)
    if (k >= 1 && k <= n && p.store.trace_pattern(k) != 0) fn(k);
}

// The patterns whose error bars are drawn (each of the loop with one sigma
// column a pattern, else the last of the loop) with known sigmas: fn(k,
// sigma column).
template <class Fn>
void for_each_error_bar_pattern(const curvidex_params& p, bool sigma_arrays, Fn fn) {
  const Plot_Redraw_State& r = p.plot;
  for_each_drawn_pattern(p, [&](int k) {
    if (!sigma_arrays && k != r.pat_last) return;
    if (k > p.store.sigma.size() || p.store.sigma(k) == 0) return;
    const int col = sigma_arrays ? k : 1;
    if (col <= p.store.sigY.cols()) fn(k, col);
  });
}

// A point the exports leave out: in an excluded region (the regions sorted),
// or, without regions, a point of a Jana profile where the observed and
// calculated intensities are both below 1e-6.
bool export_left_out(const curvidex_params& p, int j, int k);

}  // namespace curvidex_classic
