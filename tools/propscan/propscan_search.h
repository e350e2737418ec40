// propscan: the propagation vector of a modulated structure from the
// positions of its satellite reflections.  The .sat input, the search over
// the special vectors and a grid of k space, and the .kup report.
#pragma once

#include <array>
#include <functional>
#include <string>
#include <vector>

#include "korv_arrays.h"

namespace propscan {

inline constexpr int Max_Observations = 80;
inline constexpr int Max_Solutions = 6000;
inline constexpr int Max_Positions = 50000;
inline constexpr int Max_Matches = 24;
// The grid's loops count in int (0..n, so n + 1 must be an int) and its size
// in long long: divisions below the largest int, and a grid whose count a
// long long holds.
inline constexpr int Max_Divisions = 2147483646;
inline constexpr long long Max_Grid_Points = 9000000000000000000LL;
inline constexpr int Max_Harmonic = 2147483647;  // |n| of HARMONIC, an int

enum class Output_Mode { Long, Short, None };

struct Sat_Settings {
  std::string title = std::string(132, ' ');
  int lattice = 1;  // 1 P, 2 R (obverse, hexagonal axes), 3 F, 4 I, 5 C, 6 A, 7 B
  int nsol = 10;
  bool tof = false;
  float lambda = 1.0f, dtt1 = 0.0f, tolerance = 0.3f;
  int harmonic = 0;
  korv::Vec<float, 6> cell{};
  bool cell_given = false;
  korv::Vec<float, 6> k_box{{0.0f, 1.0f, 0.0f, 1.0f, 0.0f, 1.0f}};  // Kxmin Kxmax Kymin Kymax Kzmin Kzmax
  korv::Vec<int, 3> divisions{{200, 200, 200}};
  Output_Mode output = Output_Mode::Short;
  bool commensurate_only = false;
  // observations: the value read, the display value (2theta or TOF), d* and
  // its uncertainty
  std::vector<float> value, display, dstar, error;
  float R_exp = 0.0f, R_acc = 0.0f;
};

// One accepted candidate of the ranked list.
struct Solution {
  korv::Vec3f k{};
  float R = 0.0f;
};

struct Search_Result {
  korv::Vec<int, 3> hkl_max{};
  int parents = 0;
  int indexed = 0;   // Q: candidates that index every observation
  int accepted = 0;  // A: with R <= R_acc
  std::vector<Solution> best;  // ranked, at most NSOL
  int best_special = 0;        // number 1..90 of the best special vector, 0 none
  float best_special_R = 0.0f;
  // the satellites of the best solution: parent, order (1 or the harmonic),
  // d*(cal) of the closest match of each observation
  std::vector<std::array<int, 4>> satellite_hkl;
  std::vector<float> satellite_dstar;
};

// The 90 special vectors, in their order.
extern const std::array<korv::Vec3f, 90> Special_K_Vectors;

// Reads the lines of a .sat file into settings; false with the message
// (one line) when the input is refused.
bool Read_Sat_Lines(const std::vector<std::string>& lines, Sat_Settings& s, std::string& message);

// The input echo of the report.
std::vector<std::string> Sat_Echo(const Sat_Settings& s);

// Where the lines of the report and of the screen go, one at a time.
using Line_Sink = std::function<void(const std::string&)>;

// The search; `file` and `screen` get their lines as it goes.
Search_Result Search_Propagation_Vector(const Sat_Settings& s, const Line_Sink& file, const Line_Sink& screen);

}  // namespace propscan
