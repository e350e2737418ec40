// The reflection-position generator "HKL Gen" of curvidex-2006: the plot's
// x window turned into a sin(theta)/lambda range, the unique reflections of
// a trial cell and space group inside it, and their ticks in the plot's own
// x variable, each labelled with its indices.
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "korv_arrays.h"
#include "korv_crystal_metrics.h"
#include "korv_crystallographic_symmetry.h"
#include "korv_diffraction_patterns.h"
#include "korv_reflections_utilities.h"

namespace curvidex {

// One tick: x in the plot's variable, y the current pattern's intensity
// there, the label " h k l" (at most 30 characters, NUL-terminated).
struct HKL_Tick_Type {
  float x = 0, y = 0;
  std::array<char, 31> label{};
};
std::string_view Tick_Label(const HKL_Tick_Type& tick);

// The six cell parameters a, b, c, alpha, beta, gamma at [0..5].
enum HKL_Parameter { HKL_A = 0, HKL_B, HKL_C, HKL_Alpha, HKL_Beta, HKL_Gamma };
inline constexpr float HKL_Coarse_Divisor = 200;
struct HKL_Gen_Cell {
  std::array<float, 6> value{5, 5, 5, 90, 90, 90};
  std::array<float, 6> reference{5, 5, 5, 90, 90, 90};
  std::array<float, 6> divisor{200, 200, 200, 200, 200, 200};
  std::array<bool, 6> fine{};
};

// The plot's x variable and window, with the pattern's constants: the
// wavelength for "2theta", dtt1 and dtt2 for "TOF".
struct HKL_Gen_XSpace {
  std::string_view name;  // "2theta", "TOF", "d-space", "q-space", "s-space"
  float xmin = 0, xmax = 0;
  float lambda = 0, dtt1 = 0, dtt2 = 0;
};

struct HKL_Gen_State_Type {
  std::string symbol = "P b m n";
  std::string crystal_system;  // blank until a group is accepted
  HKL_Gen_Cell cell;
  std::vector<HKL_Tick_Type> ticks;  // ticks[0 .. n_ticks - 1]
  int n_ticks = 0;
  bool dialog_open = false;
  // Kept between trackbar steps: the group of built_symbol and the
  // reflection list, enlarged only when a window needs more room.
  std::string built_symbol;
  // The pattern title whose cell and group were last taken as the start.
  std::string title_taken;
  korv::Space_Group_Type group;
  korv::Cell_Type crystal_cell;
  korv::Array1<korv::Reflect_Type> reflections;
};
extern HKL_Gen_State_Type HKL_Gen_State;

// The window [xmin, xmax] as sin(theta)/lambda limits s1 and s2 (s1 above
// s2 for a mirrored window, xmin above xmax).  Refused ("Bad window limits")
// when a limit is infinite or no number (a d-spacing or time of flight of 0,
// a wavelength of 0, a time of flight the quadratic law gives no real d for)
// or both are 0 or below; s1 <= 1e-4 becomes 2e-4, and s1 s2 < 1e-4 gives
// "Error liminf*limsup < 0.0001".
bool HKL_Window_Limits(const HKL_Gen_XSpace& w, float& s1, float& s2, std::string& message);

// The cell and space group a refinement writes in a profile file's title
// ("CELL:" and six numbers, "SPGR:" and the symbol up to two blanks); false
// (nothing changed) when the title has neither.  Either alone is taken.
bool HKL_Start_From_Title(std::string_view title, std::array<float, 6>& cell, std::string& symbol);

// sin(theta)/lambda to the plot's variable and back.
float HKL_X_From_S(const HKL_Gen_XSpace& w, float s);

// The group of the symbol: false with "Empty SPGR field" or "Bad SPGR,
// unknow CrystalSys"; on success the symbol becomes the group's own
// Hermann-Mauguin symbol and its crystal system is kept.
bool Set_HKL_Gen_Group(std::string_view symbol, std::string& message);

// Whether parameter p is free in the crystal system (all six for a blank one).
bool HKL_Parameter_Free(std::string_view crystal_system, int p);
// The fixed parameters of the crystal system set from the free ones.
void HKL_Fix_Cell(std::string_view crystal_system, std::array<float, 6>& p);
// The value of a trackbar position: (pos / divisor + 1) x reference.
float HKL_Trackbar_Value(int pos, float divisor, float reference);

// The ticks of the cell and group of HKL_Gen_State for the window; the y of
// each from the pattern (0 without points).  false with the message and the
// old ticks kept: the window's messages, "Wrong cell parameters", "Too many
// reflections for the window".
bool Compute_HKL_Ticks(const HKL_Gen_XSpace& w, const korv::Diffraction_Pattern* pattern, std::string& message);

// The tick nearest to x (1-based), 0 when there is none.
int Search_HKLGen_Refl(float x);

}  // namespace curvidex
