// The plot graphic file (.CGF) of curvidex and its profile-plot template
// (.TPL): the view of a plot and its patterns with their plot features and
// points, written and read back.
#pragma once

#include <array>
#include <functional>
#include <string>
#include <vector>

#include "curvidex_params.h"
#include "curvidex_settings.h"

namespace curvidex_classic {

// The view a plot file carries.
struct Plot_File_View {
  int x_space = 1;
  int data_kind = 0;  // 0 2theta, 1 time of flight, 2 energy; -1, -2 the microstructure plots
  bool mic_file_shown = false, williamson_hall_plot = false, size_strain_plot = false;
  bool sc_sinthl_plot = false, sc_f2_plot = false, sc_flipping_plot = false;
  bool y_linear = true, y_log = false, y_sqrt = false, y_yq2 = false;
  std::string main_legend, x_legend, y_legend;
  Text_Position x_legend_position{0.6f, 0.92f, 0.0f}, y_legend_position{0.07f, 0.5f, 90.0f};
  Text_Position main_legend_position{-1.0f, 0.05f, 0.0f}, file_name_position{0.7f, 0.25f, 0.0f};
  float xmin = 0.0f, xmax = 0.0f, ymin = 0.0f, ymax = 0.0f;
  bool x_range_read = false, y_range_read = false;
  float x_first_graduation = 0.0f, x_last_graduation = 0.0f, y_first_graduation = 0.0f, y_last_graduation = 0.0f;
  bool auto_x_first_graduation = true, auto_x_last_graduation = true, auto_x_minor_intervals = true;
  bool auto_y_first_graduation = true, auto_y_last_graduation = true, auto_y_minor_intervals = true;
  std::vector<std::array<float, 2>> excluded_regions;  // ALOW, AHIGH
  int x_major_intervals = 0, y_major_intervals = 0, x_minor_intervals = 5, y_minor_intervals = 5;
  bool auto_x_major_intervals = true, auto_y_major_intervals = true;
  bool write_x_graduations = true, write_y_graduations = true, write_negative_y_graduations = true;
  bool write_file_names = true, write_prf_file_names = true;
  bool x_grid = false, y_grid = false;
  float frame_width = 0.7f;
  // frame line, major x, major y, minor x, minor y thickness, major x, major y,
  // minor x, minor y length
  std::array<int, 9> frame{3, 3, 3, 1, 1, 4, 4, 3, 3};
  bool error_bars = false;
  // main title, X legend, Y legend, X and Y graduations, background screen,
  // text and plot, plot frame
  std::array<int, 9> colours{0, 0, 0, 0, 0, 166 + 256 * 202 + 65536 * 240, 65536 * 255, 0xFFFFFF, 0};
  // main title, X legend, Y legend, X and Y graduations, file name, hkl, dialog boxes
  std::array<Text_Font, 8> fonts{};
  bool write_hkl_texts = false, peak_search_write_2t = false;
  float hkl_text_angle = 90.0f;
};

// xy_position: a TEXT block whose label is the X itself (3F15.7).
enum class Cgf_Data { xy, xy_sigma, xy_comment, xy_text, xy_position };

// One pattern block.
struct Plot_File_Pattern {
  int number = 0;  // written as the block's number (0: its place in the list)
  std::string full_path, title;
  int format_code = 0;
  Pattern_Features_Type features;
  bool features_read = false;  // any of the groups below
  // The fields the block gives.
  bool marker_given = false, size_given = false, colour_given = false, style_given = false, pen_given = false;
  Cgf_Data data = Cgf_Data::xy;
  std::vector<float> x, y, sigma;
  std::vector<std::string> texts;  // comment or text of each point
};

// The features of a pattern after a template's block: each field the
// block gives written over the pattern's current features, the others
// kept.
Pattern_Features_Type features_given(const Plot_File_Pattern& pat, const Pattern_Features_Type& current);

// The features of a pattern after its block: each field the block gives
// written over the pattern's current features; a group (marker and size,
// colour, style, pen width) the block does not give at all is the
// settings' one.
Pattern_Features_Type features_over(const Plot_File_Pattern& pat, const Pattern_Features_Type& current,
                                    const Pattern_Features_Type& settings);

struct Plot_Graphic_File {
  Plot_File_View view;
  std::string data_directory;  // where a block's FILE NAME is taken (with its separator)
  int declared_patterns = 0;  // NUMBER OF PATTERNS
  std::vector<Plot_File_Pattern> patterns;
};

// The default 2theta legend, written "2q (" 0xB0 ")" for the Symbol font.
inline constexpr const char* default_2theta_legend = "2 Theta (deg.)";

// The lines of a plot graphic file, or of a template (no names, counts or
// data), dated by `date` ("dd-mm-yyyy  at hh:mm:ss"); blocks in the order
// given (descending plots pass them reversed).
std::vector<std::string> cgf_lines(const Plot_Graphic_File& file, bool template_mode, const std::string& date);

// What the reader may hold.
struct Cgf_Limits {
  int Max_Patterns = 15;
  int MaxPoints = 15000;
  int MaxRefl = 6000;
};

// Reads a plot graphic file (template_mode: a template) over `file`, whose
// view holds the plot's current values for what the file leaves out.
// Returns true when read whole; otherwise message holds the first failure,
// naming its line.  A point count above the limits is cut and noted in
// `warning`.
bool lecture_fichier_cgf(const std::string& path, bool template_mode, const Cgf_Limits& limits,
                         Plot_Graphic_File& file, std::string& message, std::string& warning);

// The file's patterns into the store (patterns 1..n: points, sigmas, names,
// features) and the counters; false when the store cannot hold them.
bool cgf_to_store(const Plot_Graphic_File& file, curvidex_params& p);

// The values of the view lines that both plot files share, applied as the
// readers take them: extrema (2, 6 or 7 values; x false: Y), graduations
// (2 or 4), frame features (1, 6 or 10; the width and the nine integers
// repaired).  False for another count.
bool apply_extrema(Plot_File_View& v, bool x, const std::vector<double>& n);
void apply_graduations(Plot_File_View& v, const std::vector<double>& n);
bool apply_frame_features(Plot_File_View& v, const std::vector<double>& n);
// The fields of an extrema line: 4(2X,F15.5),3(2X,I2).
std::string extrema_fields(const Plot_File_View& v, bool x);

// The plotted patterns of the store as plot-file blocks (every pattern in
// template mode), in the drawing order: points, sigmas when the pattern
// carries them (sigma_arrays) or the only pattern is drawn with error bars,
// the file's path and name, the pattern's features.
Plot_Graphic_File cgf_from_store(const curvidex_params& p, const Plot_File_View& view, bool sigma_arrays,
                                 bool template_mode);

// The look a plot file carries, from the settings and the plot state: the
// nine colours, the places of the legends and file names, the frame, the
// graduation intervals, the grid and which texts are written; and back.
void view_from_plot(Plot_File_View& v, const Plot_Settings_Type& s, const curvidex_params& p);
void view_to_plot(const Plot_File_View& v, Plot_Settings_Type& s, curvidex_params& p);

// Where save_as_cgf asks and tells.
struct Plot_File_Services {
  // Title, filter label, pattern, start folder; the chosen name, blank when cancelled.
  std::function<std::string(const std::string& title, const std::string& label, const std::string& pattern,
                            const std::string& folder)>
      save_dialog;
  std::function<void(const std::string& title, const std::string& text)> box;
};

// mode "last": last.cgf in the settings folder, no dialog, no box; "save":
// a .CGF file chosen in the dialog; "PRF_template": a .TPL template.
// Returns the path written, "" when nothing was.
std::string save_as_cgf(curvidex_params& p, const Plot_File_View& view, bool sigma_arrays, const std::string& mode,
                        const Plot_File_Services& svc);

// Today as the date line gives it: "dd-mm-yyyy  at hh:mm:ss".
std::string cgf_date();

// A font line of the font blocks: label, typeface A20, 5X, size I3, then
// 4(10X,A1) "T"/"F" (read back by read_font_params).
std::string font_line(const std::string& label, const Text_Font& f, const std::string& typeface);

}  // namespace curvidex_classic
