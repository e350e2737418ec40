/*
 * Defines the one state record the viewer shares, and small helpers that take a state as a
 * parameter instead of reaching for that global. Reading and writing a plot frame go through the
 * same templates, so the slot layout is written once and both directions agree. The year helpers
 * use no state: one fills the list, the other turns an entry back into a two-digit year.
 */
#include "curvidex_detector_state.h"

#include <algorithm>

#include "korv_text.h"

namespace curvidex {

Detector_Viewer_State Detector_Viewer;

// View_H is not read: with View_L and View_K both false the answer is 1.
int View_Axis(const Detector_Viewer_State& s) { return s.View_L ? 3 : (s.View_K ? 2 : 1); }

int Volume_Divisions(const Detector_Viewer_State& s, int axis) {
  return axis == 1 ? s.Divisions_H : (axis == 2 ? s.Divisions_K : s.Divisions_L);
}

const korv::Array1<float>& Volume_Grid(const Detector_Viewer_State& s, int axis) {
  return axis == 1 ? s.Grid_H : (axis == 2 ? s.Grid_K : s.Grid_L);
}

const korv::SXTAL_Numor_Type* Shown_Numor(const Detector_Viewer_State& s) {
  // Positions count from 1, and both the loaded count and the array's own size must cover the
  // position.
  if (s.Current_Numor < 1 || s.Current_Numor > s.Numors_Loaded || s.Current_Numor > s.Numors.size()) return nullptr;
  return &s.Numors(s.Current_Numor);
}

namespace {

// Pair k (1..10) of a frame: (low, high) at 2k - 1, 2k.  Spares 1 and 2 are
// given as (x1, y1, x2, y2): low of pair 1, low of pair 2, high of 1, high
// of 2; the units (left, bottom, right, top) pair 3 x and pair 4 y; the
// area pairs 6, 7 and the plot units pairs 8, 9 likewise.
template <bool Get>
void frame_quad(korv::Vec<float, 20>& pairs, int first_pair, korv::Vec<float, 4>* q) {
  if (q == nullptr) return;
  // Slots in the caller's order, lows before highs: first_pair 3 gives 5, 7, 6, 8, that is left,
  // bottom, right, top.
  const int at[4] = {2 * first_pair - 1, 2 * first_pair + 1, 2 * first_pair, 2 * first_pair + 2};
  for (int k = 0; k < 4; ++k) {
    if constexpr (Get)
      (*q)(k + 1) = pairs(at[k]);
    else
      pairs(at[k]) = (*q)(k + 1);
  }
}

template <bool Get>
void frame_pair(korv::Vec<float, 20>& pairs, int pair, korv::Vec<float, 2>* q) {
  if (q == nullptr) return;
  for (int k = 0; k < 2; ++k) {
    if constexpr (Get)
      (*q)(k + 1) = pairs(2 * pair - 1 + k);
    else
      pairs(2 * pair - 1 + k) = (*q)(k + 1);
  }
}

template <bool Get>
void frame_parts(korv::Vec<float, 20>& pairs, const Plot_Frame_Parts& p) {
  frame_quad<Get>(pairs, 1, p.spares);
  frame_quad<Get>(pairs, 3, p.units);
  frame_pair<Get>(pairs, 5, p.spare3);
  frame_quad<Get>(pairs, 6, p.area);
  frame_quad<Get>(pairs, 8, p.plot_units);
  frame_pair<Get>(pairs, 10, p.z);
}

}  // namespace

void Get_Plot_Frame(const Detector_Viewer_State& s, int record, const Plot_Frame_Parts& parts) {
  if (record < 1 || record > 4) return;
  // A copy, because frame_parts takes a mutable reference and s is const here.
  korv::Vec<float, 20> pairs = s.Plot_Frames(record).pairs;
  frame_parts<true>(pairs, parts);
}

void Set_Plot_Frame(Detector_Viewer_State& s, int record, const Plot_Frame_Parts& parts) {
  if (record < 1 || record > 4) return;
  frame_parts<false>(s.Plot_Frames(record).pairs, parts);
}

void Reset_Plot_Frame(Detector_Viewer_State& s, int record) {
  if (record < 1 || record > 4) return;
  for (int k = 1; k <= 10; ++k) s.Plot_Frames(record).pairs(2 * k - 1) = 0, s.Plot_Frames(record).pairs(2 * k) = 1;
}

void Build_Year_List(int current_year, korv::Array1<std::string>& list) {
  list = korv::Array1<std::string>(Year_List_Size, std::string(4, ' '));
  list(1) = "----";
  for (int k = 2; k <= Year_List_Size; ++k) {
    // Entry 2 is 1973, so 2006 stands at entry 35 and the last entry, 100, could hold 2071.
    const int year = 1973 + (k - 2);
    if (year > current_year) break;
    list(k) = std::to_string(year);
  }
}

int Year_Of_Entry(std::string_view entry) {
  const std::string_view t = korv::trimmed(entry);
  // "----" fails the digit test; blanks and single digits fail the length test.
  if (t.size() < 2 || !std::all_of(t.begin(), t.end(), [](char c) { return c >= '0' && c <= '9'; })) return -1;
  return (t[t.size() - 2] - '0') * 10 + (t[t.size() - 1] - '0');
}

}  // namespace curvidex
