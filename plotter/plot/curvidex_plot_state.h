// The plot state of curvidex-2006: the program identity and configuration,
// the plot mode and edition mode, the data, view and plotted limits, the
// tick rows of a refinement profile, the display switches and the window
// geometry; the setters that switch modes (they never draw).
#pragma once

#include <array>
#include <string>
#include <string_view>

#include "korv_arrays.h"

namespace curvidex {

// The text without leading and trailing blanks.
std::string Trimmed(std::string_view s);

// Program identity, read by the title screen, the About box and the titles.
struct Program_Identity_Type {
  std::string prog_name = "Curvidex-2006";
  std::string prog_version = "Version: 0.50";
  std::string prog_date = "June 2013";
  std::string prog_subtitle_1 = "a Powder Diffraction graphic tool";
  std::string prog_subtitle_2 = "for Windows, Linux and MacOS";
  std::string web_site_address = "https://pravelin.example.org/";
  std::string download_address;
};
extern Program_Identity_Type Program_Identity;

inline constexpr int Exe_Slots = 11;

// The configuration every Part reads; filled at start-up.
struct Plot_Config_Type {
  std::string set_file = "cvdx050.set";
  std::string mlf_file = "curvidex.mlf";
  std::string os_tag = "LINU";
  std::string start_dir;
  std::string sep = "/";
  std::string line_end = "\r\n";
  std::string text_editor = "gedit";
  bool use_internal_editor = true;
  std::string file_manager = "gnome-open";
  std::string web_navigator = "firefox";
  std::string pdf_reader = "acroread";
  std::string cif_viewer, ps_viewer;
  std::string compression_program = "gzip";
  std::string terminal = "xterm";
  std::string console_prefix = "xterm -e";
  std::array<std::string, Exe_Slots> exe_table{};  // slot n at [n - 1]
  std::string pravelin_path;   // suite directory, no trailing separator; blank when unset
  std::string settings_dir;    // $HOME/.pvs
  std::string last_dir;
  std::string last_job;
  std::string pcr_job;
  std::string local_pref_dir;
  std::string pdf_program = "Pairdist";
  int main_width = 800, main_height = 500;
  int title_screen_background = 130 + 256 * 200 + 65536 * 130;
  int title_screen_colour = 65536 * 255;
};
extern Plot_Config_Type Plot_Config;

inline constexpr int Max_Tick_Rows = 16;

struct Plot_State_Type {
  std::string plot_mode = "none";
  std::string xspace_name = "----";
  int edition_mode = 0;  // 0 none, 1 profile fitting, 2 peaks, 3 background, 4 reflection generator
  int MoveMode = 0;      // 0 the mouse zooms; 1 drag, 2 excluded region, 3 offset, 4 scale y, 5 scale x
  float data_xmin = 0, data_xmax = 0, data_ymin = 0, data_ymax = 0;
  float view_xmin = 0, view_xmax = 0, view_ymin = 0, view_ymax = 0;
  float ticks_ymin = 0;
  float plot_xmin = 0, plot_xmax = 1, plot_ymin = 0, plot_ymax = 1;
  int first_pattern = 0, last_pattern = 0;
  int contour_first = 0, contour_last = 0;
  std::string x_label, y_label;
  bool prf_shown = false;
  bool mixed_xspace = false;
  int n_tick_rows = 0;
  float tick_unit = 0;
  std::array<float, Max_Tick_Rows> tick_top{}, tick_bottom{};  // row j at [j - 1]
  float diff_base = 0, diff_span = 0;
  bool show_ycalc = true, show_difference = true, show_background = false, show_reflections = true;
  std::string plot_title;
  bool view_target_centre = false;
  float window_x0 = 0, window_y0 = 0, window_width = 1200, window_height = 800;
  float area_x1 = 0.15f, area_y1 = 0.15f, area_x2 = 0.85f, area_y2 = 0.85f;
  int plot_bitmap = 0;
  float view_rotation = 0, view_tilt = 22;
  bool log_scale = false;
  bool detector_view_open = false;  // the 2-D detector viewer runs (its own loop)
};
extern Plot_State_Type Plot_State;

// The state of the profile fitting that the mode setters reset.
struct Fit_State_Type {
  int n_fit_peaks = 0;
  int cycles = 30;
  bool fit_low_set = false, fit_high_set = false, fit_done = false, peaks_detected = false;
};
extern Fit_State_Type Fit_State;
void Reset_Fit_Job();

// The kit's toolbars of the modes.
inline constexpr int Toolbar_None = 30101, Toolbar_Single = 30102, Toolbar_Multi = 30103, Toolbar_View = 30104;

// The mode word without trailing blanks; first five characters "multi".
bool Mode_Is(std::string_view word);
bool Mode_Is_Multi();

void Set_Mode_None();
// keep_fit: the argument of the mode's caller that keeps the fitting state.
void Set_Mode_Single(bool keep_fit = false);
void Set_Mode_Multi(bool log = false);
void Set_Mode_Graph3D();
void Set_Mode_Graph3DSurf();
void Set_Mode_Graph2DContour();
void Set_Mode_Graph2DContour_Log();
void Set_Edition_Mode(int m);

// The tick rows of a refinement profile of nphases phases (at most
// Max_Tick_Rows rows) over the height span.
void Layout_Tick_Rows(int nphases, float span);

}  // namespace curvidex
