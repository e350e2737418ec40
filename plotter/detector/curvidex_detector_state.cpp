#include "curvidex_detector_state.h"

#include <algorithm>

#include "korv_text.h"

namespace curvidex {

Detector_Viewer_State Detector_Viewer;

int View_Axis(const Detector_Viewer_State& s) { return s.View_L ? 3 : (s.View_K ? 2 : 1); }

int Volume_Divisions(const Detector_Viewer_State& s, int axis) {
  return axis == 1 ? s.Divisions_H : (axis == 2 ? s.Divisions_K : s.Divisions_L);
}

const korv::Array1<float>& Volume_Grid(const Detector_Viewer_State& s, int axis) {
  return axis == 1 ? s.Grid_H : (axis == 2 ? s.Grid_K : s.Grid_L);
}

const korv::SXTAL_Numor_Type* Shown_Numor(const Detector_Viewer_State& s) {
  if (s.Current_Numor < 1 || s.Current_Numor > s.Numors_Loaded || s.Current_Numor > s.Numors.size()) return nullptr;
  return &s.Numors(s.Current_Numor);
}

void Build_Year_List(int current_year, korv::Array1<std::string>& list) {
  list = korv::Array1<std::string>(Year_List_Size, std::string(4, ' '));
  list(1) = "----";
  for (int k = 2; k <= Year_List_Size; ++k) {
    const int year = 1973 + (k - 2);
    if (year > current_year) break;
    list(k) = std::to_string(year);
  }
}

int Year_Of_Entry(std::string_view entry) {
  const std::string_view t = korv::trimmed(entry);
  if (t.size() < 2 || !std::all_of(t.begin(), t.end(), [](char c) { return c >= '0' && c <= '9'; })) return -1;
  return (t[t.size() - 2] - '0') * 10 + (t[t.size() - 1] - '0');
}

}  // namespace curvidex
