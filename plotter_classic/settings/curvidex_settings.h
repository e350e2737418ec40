// The settings file curvidex.set: its record, its reader and its writer.
// Sections are found by their titles anywhere in a line, searched from the
// top each time; every section falls back to its own defaults.
#pragma once

#include <array>
#include <functional>
#include <string>
#include <vector>

#include "curvidex_params.h"

namespace curvidex_classic {

enum class Y_Scale_Default { linear, square_root, logarithmic, yq2 };

// The 3-D plot style.
struct Plot3d_Settings {
  int colour = 255;  // red
  int style = 1;
  int marker = 1;
  float size = 0.0f;
  int pen_width = 2;
  int lines_step = 0;
  bool operator==(const Plot3d_Settings&) const = default;
};

// A text font: typeface, point size, the four flags and the rotation.
struct Text_Font {
  std::string typeface = "Times New Roman";
  int size = 12;
  bool italic = false, underline = false, strikeout = false, bold = false;
  float rotation = 0.0f;
  bool operator==(const Text_Font&) const = default;
};

// Place of a plot text, as fractions of the window, and its rotation.
struct Text_Position {
  float x = 0.0f, y = 0.0f, rotation = 0.0f;
  bool operator==(const Text_Position&) const = default;
};

// A program of the suite: its command and its slot in the version tables.
struct Standard_Program {
  std::string command;
  int program_slot = 0;
  bool operator==(const Standard_Program&) const = default;
};

struct Plot_Settings_Type {
  bool allow_repeated_x = false;
  float window_x = 0.1f, window_y = 0.1f, window_width = 0.8f, window_height = 0.8f;
  bool write_log_file = false;
  std::string log_file_path;
  bool help_file = false;
  bool debug_mode = false;
  bool sigma_arrays = false;
  bool skip_exit_message = false, pcr_history = false, locked_cursor = false, follow_tpv_folder = false;
  bool peak_search_write_d = false, peak_search_write_2t = false;
  bool copy_new_to_pcr_box = true;
  bool data_cps = false, data_cps_given = false;
  int max_write_filenames = 15;
  Y_Scale_Default y_scale_default = Y_Scale_Default::linear;
  std::string command_file_extension = ".cmd";
  float screen_width = 1024.0f, screen_height = 768.0f;
  float shift_x = 0.0f, shift_y = 0.0f, offset_x = 0.0f, offset_y = 0.0f;
  std::array<float, 2> prf_tics{20.0f, 1.0f};
  float prf_diff_shift = 0.1875f;
  float peak_threshold = 0.02f, shoulder_threshold = 2.0f;
  float background_threshold = 0.05f;
  bool write_negative_y_graduations = true, write_prf_file_names = true;
  bool exclude_cell_from_title = false, colored_tics = false;
  Plot3d_Settings plot3d_settings;
  bool plot3d_lines = false;
  int nb_user_files = 0;
  int default_pattern_format = 1, default_raw_format = 56, default_profile_format = 101;
  int cmdline_dat_format = 1, cmdline_raw_format = 56, cmdline_prf_format = 101;
  int sx_prf_mode = 1, mic_mode = 1;
  int background_screen_colour = 166 + 256 * 202 + 65536 * 240;
  int background_text_colour = 65536 * 255;
  int background_plot_colour = 255 + 256 * 255 + 65536 * 255;
  int plot_frame_colour = 0;
  int excluded_region_colour = 192 + 256 * 192 + 65536 * 192;
  std::array<float, 6> resolution_uvwxyz{};
  bool resolution_given = false;
  int ireso = 0;
  bool intrinsic_profile = false;
  float wavelength_1 = 1.540598f, wavelength_2 = 1.54439f, wavelength_ratio = 0.5f, wavelength_extra = 0.0f;
  std::string irf_file;
  float frame_width_saved = 0.7f;
  float frame_width = 0.7f;  // the frame in use
  int frame_line_thickness = 3, major_x_tics_thickness = 3, major_y_tics_thickness = 3;
  int minor_x_tics_thickness = 1, minor_y_tics_thickness = 1;
  int major_x_tics_length = 4, major_y_tics_length = 4, minor_x_tics_length = 3, minor_y_tics_length = 3;
  int x_major_intervals = 0, y_major_intervals = 0, x_minor_intervals = 5, y_minor_intervals = 5;
  bool auto_x_major_intervals = true, auto_y_major_intervals = true;
  bool x_grid = false, y_grid = false;

  // Texts, fonts and programs.
  int main_title_colour = 0, x_legend_colour = 0, y_legend_colour = 0;
  int x_graduations_colour = 0, y_graduations_colour = 0, hkl_colour = 0;
  Text_Position x_legend_position{0.6f, 0.92f, 0.0f};
  Text_Position y_legend_position{0.07f, 0.5f, 90.0f};
  Text_Position main_legend_position{-1.0f, 0.05f, 0.0f};
  Text_Position file_name_position{0.7f, 0.25f, 0.0f};
  Text_Font main_title_font{"Times New Roman", 16, false, false, false, true, 0.0f};
  Text_Font x_legend_font{"Times New Roman", 14, true, false, false, true, 0.0f};
  Text_Font y_legend_font{"Times New Roman", 14, true, false, false, true, 90.0f};
  Text_Font x_graduations_font{"Times New Roman", 12, false, false, false, false, 0.0f};
  Text_Font y_graduations_font{"Times New Roman", 12, false, false, false, false, 0.0f};
  Text_Font file_name_font{"Courier", 10, false, false, false, false, 0.0f};
  Text_Font hkl_font{"Times New Roman", 10, false, false, false, false, 90.0f};
  Text_Font symbol_font{"Symbol", 14, true, false, false, true, 0.0f};
  Text_Font dialog_box_font{"Times New Roman", 12, false, false, false, false, 0.0f};
  Text_Font dialog_bold_font{"Times New Roman", 12, false, false, false, true, 0.0f};  // the dialog font, bold
  float hkl_text_angle = 90.0f;
  Standard_Program pravelin_program, pv_console_program, editor_program, dicvol_program, supercell_program,
      treor_program, ito_program, quillbox_program, gvaltrix_program, densiview_program;
  // The laboratory's detector utilities a user program may be: the summing
  // one is told the loaded file in py8_mpd.tmp, and both leave the name of
  // their result in sum_dat.tmp, which is then plotted.
  std::string detector_sum_program = "detsum", detector_add_program = "detadd";
  int program_count = 0;
  int nb_user_progr = 0, nb_link_exe = 0, nb_web_sites = 0;
  std::string browser, postscript_viewer, pdf_reader, bmp_viewer, hgl_viewer, cif_viewer;
  bool plot_prf_after_run = true, edit_pcr_after_run = false, edit_new_after_run = false;
  bool quillbox_after_run = false, draw_lvs_after_run = false;
  bool operator==(const Plot_Settings_Type&) const = default;
};

// Colour k of the ten-colour cycle (k from 1; it repeats every ten).
int cycle_colour(int k);

// The default plot features of the profile plots: four refinement curves,
// five peak-fit curves.
Pattern_Features_Type default_prf_features(int k);
Pattern_Features_Type default_plv_features(int k);

// The 32-character line that allows repeated X values in free-format data.
inline constexpr const char* repeated_x_marker = "curvidex: keep repeated x values";

// The file arguments of a user program's slot from its version text, kept
// as given: a text that begins with "w" leaves the count as it was, one
// that ends with "(n)" gives n (at most 3), any other none.
void windows_or_dos_version(curvidex_params& p, int slot);

// The entries of the raw-data format dialog (codes 51-58): those of the
// settings' table, which the data-file information window shows, but for
// the label of format 53.
Array1<Format_File_Entry> raw_format_choices();

// Reads the sections from the lines of a settings file (each used up to 132
// characters) into the record and the store's settings tables: the plot
// features, the offsets and the data-file formats.  The store must be
// allocated.  file_found false: every section absent.
void read_settings_lines(const std::vector<std::string>& lines, bool file_found, Plot_Settings_Type& s,
                         curvidex_params& p);

// The eight fonts of the TEXT FONTS blocks, in their order: main title, X
// legend, Y legend, X and Y graduations, file name, (hkl) indices, dialog boxes.
std::array<Text_Font*, 8> text_fonts(Plot_Settings_Type& s);
// A font line of the TEXT FONTS blocks (settings, plot and session files):
// after the first colon and two blanks the typeface A20, 5X, the size I3,
// then 4(10X,A1) italic, underline, strikeout, bold ("T" is true).  False,
// the font unchanged, when nothing follows the colon or the size does not
// read as a whole number; a line cut after its size reads its flags as F.
bool read_font_params(const std::string& line, Text_Font& f);
// The dialog font made anew (angle 0) and its bold companion from it.
void font_for_dialog_box(Plot_Settings_Type& s);
// The TEXT FONTS block of the settings file.
std::string write_text_fonts(const Plot_Settings_Type& s);

// The settings file in the writer's layout, for the settings and the state
// in use.
std::string settings_text(const Plot_Settings_Type& s, const curvidex_params& p);

// The settings text to write over a file that holds old_text: the lines of
// new_text, with what the user put in the old file kept where it cannot be
// read as values: the comment lines ("!" or "#" first) of a section after
// that section's lines, the lines before the first section after the head,
// every section new_text does not have at the end.  A kept line holding a
// title the reader finds goes after all sections, or is dropped when it
// would open a section new_text does not write.  A file the writer wrote
// gives new_text back.
std::string merged_settings_text(std::string_view old_text, std::string_view new_text);

// The settings file of a start or a reset: curvidex.set of the last data
// folder (the first line of the program folder's curvidex.dir) when that
// record and that file are there; else curvidex.set of the program folder;
// with no program folder, curvidex.set of the current folder.
std::string start_settings_file(const curvidex_params& p);

// Reads curvidex.dir of the program folder: the last data folder, the last
// file and its format code, which also sets the matching default format.
void read_curvidex_dir(Plot_Settings_Type& s, curvidex_params& p);

// Reads settings_file_name: an absent file gives the defaults.  Ends with
// read_curvidex_dir.  With
// show_messages, a resolution file that does not exist is named in a box
// and forgotten.
void read_curvidex_set(Plot_Settings_Type& s, curvidex_params& p, bool show_messages,
                       const std::function<void(const std::string& title, const std::string& text)>& box);

// Writes settings_file_name after keeping the old file as its .bak, merged
// with the old file's comments and sections (merged_settings_text): the text
// goes to a temporary file beside it, renamed over the file once complete.
// Returns "" or the reason the file could not be written (the old file is
// then untouched).
std::string write_curvidex_set(const Plot_Settings_Type& s, const curvidex_params& p);

// The save command: asks first (ask returns true for yes), writes, and
// reports the folder written to, or the failure, in a box.
void save_curvidex_setup(const Plot_Settings_Type& s, const curvidex_params& p,
                         const std::function<bool(const std::string& question)>& ask,
                         const std::function<void(const std::string& title, const std::string& text)>& box);

// The load-settings command: choose returns the chosen file ("" when
// cancelled) for a filter and a title; a chosen file becomes the settings
// file and reinitialisation starts the program again from it.  True when a
// file was chosen.
bool load_setting_file(curvidex_params& p,
                       const std::function<std::string(const std::string& filter, const std::string& title)>& choose,
                       const std::function<void()>& reinitialisation);

// What a start found: the dimension lines replaced by defaults (to log) and
// the array that could not be allocated ("" when all were).
struct Start_Report {
  std::string dimension_notes;
  std::string failed_array;
};

// The state of a start: the settings folder and file, the dimensions, the
// store and work arrays, the start values, the log of an earlier run removed
// (once, here), the settings read with their messages, the plot features
// spread.  On a failed allocation the box names the array, the store is
// released and the caller ends the program.
Start_Report curvidex_start_state(curvidex_params& p, Plot_Settings_Type& s, const Env_Lookup& env,
                                  const std::function<void(const std::string& title, const std::string& text)>& box);

}  // namespace curvidex_classic
