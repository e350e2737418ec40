// The whole working state of curvidex: one record of plain sub-records that
// every module reads and writes.  The pattern store and its dimensions, the
// scalar plot state, and the routines that give both their start values.
#pragma once

#include <array>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "korv_arrays.h"

namespace korv::gui {
struct DialogRecord;
struct ItemDialog;
}  // namespace korv::gui

namespace curvidex_classic {

using korv::Array1;
using korv::Array2;

// Dimensions of the pattern store, as the settings file gives them.
struct Store_Dimensions {
  int Max_Patterns = 15;
  int MaxPoints = 15000;
  int MaxRefl = 6000;
};

// The file a pattern came from.
struct Data_File_Features_Type {
  int format_code = 0;
  std::string full_path;
  std::string short_name;
  std::string title;
};

// One entry of a format list: file-name filter and label.
struct Format_File_Entry {
  std::string filter;
  std::string label;
};

// One reflection of a loaded profile file.
struct Reflection_Record_Type {
  int packed_code = 0;
  int indicator = 0;
  int phase = 0;
  int wavelength_index = 0;
  float position = 0.0f;
  std::string index_text;
  std::array<float, 6> extra{};  // 1-3 microstructure files, 4-6 CIF profiles
};

// Plot features of one curve: colour (r + 256 g + 65536 b), marker kind,
// marker size, line style and pen width.
struct Pattern_Features_Type {
  int colour = 0;
  int marker = 0;
  float size = 0.0f;
  int style = 0;
  int pen_width = 0;
  bool operator==(const Pattern_Features_Type&) const = default;
};

// The pattern store: every array that depends on the dimensions, plus the
// fixed-size program tables that share its lifetime.
struct Pattern_Store_Type {
  Array1<Data_File_Features_Type> data_file_features;
  Array1<Format_File_Entry> curvidex_data_file;      // codes 1-16
  Array1<Format_File_Entry> curvidex_raw_data_file;  // codes 51-58
  Array1<Format_File_Entry> prof_fit_file;           // codes 100-106
  Array1<Format_File_Entry> MIC_file;                // codes 201-204
  Array1<int> MIC_Format_fichier;
  Array1<int> PV_Format;
  Array1<int> nombre_de_points;
  Array2<float> X;  // (point, pattern)
  Array2<float> Y;
  Array1<float> coef_mult_X, coef_mult_Y, total_coef_mult_X, total_coef_mult_Y;
  Array1<float> offset_X, offset_Y, total_offset_X, total_offset_Y;
  Array1<int> fit_point;
  Array1<int> code;  // per point
  Array1<float> Xmin, Xmax, Ymin, Ymax;
  Array1<std::string> Diffractometer;
  Array1<float> Moniteur, Step_size, wavelength, p1, p2, Temperature;
  Array1<Pattern_Features_Type> pattern_features, pattern_features_in_setting_file;
  Array1<Pattern_Features_Type> PRF_pattern_features, PRF_pattern_features_in_setting_file;  // 1..4
  Array1<Pattern_Features_Type> PLV_pattern_features, PLV_pattern_features_in_setting_file;  // 1..5
  Array1<Pattern_Features_Type> MIC_pattern_features, MIC_pattern_features_in_setting_file;
  Array1<int> trace_pattern;
  Array1<int> trace_section;  // 1..7
  Array1<Reflection_Record_Type> H_ref;
  Array1<float> angle_min_zone_exclue, angle_max_zone_exclue;  // 1..100
  Array2<std::string> vecteur_k;                               // (phase 1..16, vector 1..64)
  Array1<int> display_indices, display_position, display_d;    // 1..16
  Array1<std::string> version;                                 // 1..22
  Array1<int> nb_dos_arg;                                      // 1..22
  Array1<int> pravelin_progr;                                  // 1..12
  Array1<std::string> user_prog_name, user_progr, user_progr_help;
  Array1<int> user_progr_link;
  Array1<std::string> link_exe, link_exe_help;  // 1..5
  Array1<int> link_exe_log;
  Array1<std::string> web_site_name, web_site_address, web_site_comment;  // 1..5
  Array1<std::string> User_file_extension, User_file_name;                // 1..4
  // Allocated by the settings reader: standard deviations of Y (by
  // Max_Patterns, or by 1 without the sigma option) and two per-pattern flags.
  Array2<float> sigY;
  Array1<int> sigma, raw_sigma;
};

// Work arrays of the commands.
struct Work_Arrays {
  Array1<float> tmp_angle_min_zone_exclue, tmp_angle_max_zone_exclue;  // 1..100
  Array1<float> tmp_X, tempo_X, tmp_Y, tempo_Y, tmp_sigY;              // 1..MaxPoints
  Array1<int> tmp_int;
};

// Directories and the log file.
struct Directories_State {
  std::string suite_dir;
  bool suite_dir_set = false;
  std::string pravelin_dir_file;
  std::string program_dir;
  bool program_dir_set = false;
  std::string settings_dir;  // the program's folder: curvidex.dir, last.cgf (blank: none)
  bool settings_file_chosen = false;  // Load a setting file named it for the next reset
  std::string dicvol_ini_file, treor_ini_file;  // the indexing programs' settings there (blank: none)
  std::string settings_file_name;
  std::string log_file_name;
  bool log_enabled = false;
  // The last data folder, file and format, kept in curvidex.dir.
  std::string data_dir = "./";
  std::string last_data_file, last_raw_file, last_profile_file, last_cgf_file;
  int data_file_format = 0;
  int last_format = 0;
};

// The file of the last data folder and files: curvidex.dir in the settings
// folder.
inline std::string dir_file_name(const Directories_State& d) { return d.settings_dir + "/curvidex.dir"; }

// Command line, command files and outside programs.
struct Command_State {
  int format_code = 1;
  bool from_command_line = false;
  bool command_file_mode = false;
  std::string command_file_extension = ".cmd";
  bool buffer_file_mode = false;
  bool load_confirmed = false;
  bool read_ok = false;
  bool line_ok = false;
  bool personal_section = false;
  std::string redo_command;
  bool redo_after_refinement = false, redo_no_wait = false, redo_copy_new = false;
  int io_status = 0;
  // Why the last file could not be written ("" while none failed): the
  // writer reported it; a command file then ends with status 1.
  std::string write_failure;
  std::string message_text;
  std::string log_line;
  bool dialog_ok = false;
};

// Patterns, curves and selection.
struct Selection_State {
  int nb_patterns = 0;
  int nb_files_on_screen = 0;
  int selected_pattern = 0;
  int chosen_curve = 1;  // the one file Multiply was last asked for
  int calc_pattern = 0;
  bool room_for_pattern = false;
  std::string calc_pattern_title;
  int zoom_curve = 0;
  int text_points_pattern = 0;
  bool text_points_loaded = false;
  bool error_bars = false;
};

// Y scale of the plot and of freshly loaded patterns.
struct Y_Scale_State {
  bool y_linear = true, y_sqrt = false, y_log = false, y_iq2 = false;
  bool default_y_linear = true, default_y_sqrt = false, default_y_log = false, default_y_iq2 = false;
};

// X space, data kind and X conversions.
struct X_Space_State {
  int x_space = 1;
  bool two_theta_data = true, tof_data = false, energy_data = false, single_crystal_data = false;
  float zero_shift_z1 = 0.0f, zero_shift_z2 = 0.0f, zero_shift_z3 = 0.0f;
  float conversion_wavelength = 0.0f;
  float energy_conversion_constant = 0.0f;
  bool wavelength_change_mode = false;
  bool gsas_choice_made = false;
  bool x_space_modified = false;
  float eps = 1.0e-6f;
  float intensity_scale = 1.0f;
};

// Scan and export limits and small reader counters.
struct Scan_State {
  float scan_start = 0.0f, scan_end = 0.0f, scan_step = 0.0f;
  float export_x_min = 0.0f, export_x_max = 0.0f, export_x_step = 0.0f;
  int read_status = 0;
  int irf_selector = 0;
  int irf_type = 0;
  int nb_edited_peaks = 0;
};

// Data-format code constants and the four ranges of valid codes.
struct Format_Codes {
  int format_xyy = -2, format_cgf = -1, format_seq = -10;
  int format_xy = 1, format_instrm0 = 2, format_instrm9 = 9;
  int format_gsas = 11, format_cpi = 12, format_philips = 13;
  int format_isis = 14, format_rigaku = 15, format_diffax = 16;
  int format_py2 = 52, format_py8 = 53, format_py1 = 54;
  int format_uxd_multi = 56, format_py6 = 57, format_xrdml_multi = 58;
  int format_mic = 201, format_whp = 202, format_ass = 203, format_ipc = 204;
  std::array<int, 4> format_min{1, 51, 100, 201};
  std::array<int, 4> format_max{16, 58, 106, 204};
};

// Kind of the loaded data (all false at start).
struct Data_Kind_State {
  bool profile_file_loaded = false, fit_profile_file = false, fit_profile_format = false;
  bool prf_file = false, jana_prf_file = false, rietan_pat_file = false, gra_file = false;
  bool cif_profile_file = false, xnd_file = false, xnd_data_read = false, profile_reader_switch = false;
  bool microstructure_plot = false, whp_plot = false, ass_plot = false, pv_mic_file = false;
  bool raw_data_loaded = false, raw_powder_data = false, sections_file = false;
  bool multi_counter_data_loaded = false, multi_analyser_data_loaded = false, dql_data_loaded = false;
  bool philips_multi_range = false, single_scan_read = false, scan_series_loaded = false;
  bool scan_py6_loaded = false, isis_data_loaded = false, xyy_file_loaded = false, xy_file_read = false;
  bool xrdml_data = false, udf_data = false, csv_data = false, jcp_data = false;
  bool uxd_data = false, dql_data = false, txt_data = false, asc_data = false;
  bool seq_results_plot = false, seq_hkl_plot = false, seq_dist_plot = false, seq_mic_plot = false;
  bool sx_prf_file = false, sx_intensity_plot = false, sx_f2_plot = false, sx_flipping_plot = false;
  bool sx_plot_choice = false, zero_difference_line = false;
  int prf_layout = 0;
  bool data_cps = false, fwhm_curve_loaded = false, irf_curve_loaded = false;
  // A multi-bank time-of-flight job: the bank whose resolution block
  // (its SIGMA line) a resolution file is read for.
  bool multi_bank_data = false;
  int bank_number = 0;
  bool instrument_switch = false, extra_value_set = false;
  float extra_value = 0.0f;
  // A peak fit's profile file is what is shown: the one a searched or
  // job-file fit wrote, or a "_PF.PLV" read (any other file read clears it).
  bool profile_file_shown = false;
};

// One entry of the distance-list dialog.
struct Seq_Dist_Entry {
  std::string first;
  std::string second;
};

// Profile series and the sequential mode.
struct Sequential_State {
  bool prf_series = false, prf_folder_list = false;
  int prf_count = 0, prf_folder_count = 0, prf_index = 0, cif_block = 0;
  std::vector<std::string> prf_folder_files;  // the profile files of the data folder, in order
  int nb_phases = 0;
  float diff_zero_position = 0.0f;
  bool prf_command_load = false;
  bool seq_list_read = false;
  int seq_first_numor = -1, seq_last_numor = -1;
  std::string seq_data_code, seq_pcr_file, seq_temperature_file;
  bool seq_skip_background = true;
  bool seq_results_saved = false;
  std::string seq_x_label, seq_y_label;
  int seq_hkl_first = 0, seq_hkl_current = 0;
  std::string seq_feature = "intensity";
  int seq_dist_first = 0, seq_dist_current = 0;
  Array1<Seq_Dist_Entry> seq_dist_list = Array1<Seq_Dist_Entry>(500);
  bool seq_dialog_box_1 = true, seq_dialog_box_2 = true;
};

// File names (blank at start).
struct File_Names {
  std::string mic_saved_file_name;  // the last Williamson-Hall or size-strain file saved
  std::string input_file_name, current_file_name, open_dialog_file_name, rietveld_file_name;
  std::string current_file_short;  // the chosen file's name without its folder
  std::string raw_file_name;
  std::array<std::string, 4> micro_file_names;
  std::string isis_file_name, pdf_file_name, cif_file_name;
  std::string ps_file_name, hpgl_file_name, bmp_file_name;
  std::string bmp_output_name;  // the name the last picture was written under
  std::string cvx_file_name, plot_file_name, buffer_file_name;
  std::string background_file_name, peaks_file_name, selected_points_file_name;
  std::string sup_file_name, multi_file_name, xyy_file_name;
  std::string seq_file_name, seq_hkl_file_name, seq_dist_file_name, seq_mic_file_name;
  std::string template_file_name, cleaned_file_name, short_name_work, plot_features_file;
  std::string pcr_file_name;
  std::string dicvol_input_file, treor_input_file, ito_input_file, mcmaille_input_file;
  std::string edit_file_name, fit_input_file, studio_file_name, xyy_input_file;
  std::string fit_output_name;
  int fit_output_format = 0;
  std::string colour_text;
};

// Data extents and the view.
struct View_State {
  float data_x_min = 1.0e9f, data_y_min = 1.0e9f, data_x_max = -1.0e9f, data_y_max = -1.0e9f;
  float extrema_y_max = -1.0e9f;
  float view_x_min = 1.0e9f, view_y_min = 1.0e9f, view_x_max = -1.0e9f, view_y_max = -1.0e9f;
  float saved_x_min = 1.0e9f, saved_y_min = 1.0e9f, saved_x_max = -1.0e9f, saved_y_max = -1.0e9f;
  float fit_plot_y_offset = 0.0f;
  float view_width = -1.0f, view_height = -1.0f;
  float view_extent_3d_x = -1.0f, view_extent_3d_y = -1.0f;
  std::array<bool, 2> x_limits_set{true, true}, y_limits_set{true, true};
  bool auto_x_first = true, auto_x_last = true, auto_y_first = true, auto_y_last = true;
  bool auto_x_intervals = true, auto_y_intervals = true;
  bool zoom_range_set = false, focus_range_set = false, zoom_marked = false;
  bool frame_bottom_line = true, frame_top_line = true, frame_right_line = true, frame_left_line = true;
};

// Shifts, offsets and tick placement.
struct Shift_State {
  float x_shift = 0.0f, y_shift = 0.0f;
  float x_shift_3d = 0.0f, y_shift_3d = 0.0f, x_shift_step = 0.0f, y_shift_step = 0.0f;
  float x_offset = 0.0f;
  float y_offset = 0.0f;
  float tics_shift = 20.0f, tics_interval = 1.0f, prf_diff_shift = 0.1875f;
  float x_line_value = 0.0f, y_line_value = 0.0f;
  bool x_line_shown = false, y_line_shown = false;
};

// Drawing switches.
struct Drawing_State {
  bool write_filenames = true, write_x_graduations = true, write_y_graduations = true;
  bool filenames_window = false, hkl_texts = false, reflection_texts_2t = false, reflections_file_read = false;
  bool equi_f2_line = true, zero_line = false, linear_fit_shown = false, plot_in_excluded_regions = false;
  int nb_excluded_regions = 0;
  int nb_fitted_ranges = 0;  // the fits' ranges, kept after the excluded regions
  bool plot_hidden_parts = true, plot_3d_lines = false;
  int lines_3d_step = 0, lines_3d_colour = 0, lines_3d_pen_width = 1;
  bool ascending_order = true;
  bool colours_changed = false, style_changed = false, line_style_changed = false, pen_width_changed = false;
  bool fonts_chosen = false, legends_changed = false, centroid_request = false;
  bool same_for_all = false, only_one_file = false, single_curve_only = false;
  bool landscape_output = false, printing = false, powder_toolbar = true, cursor_type_changed = false;
  bool nav_buttons_shown = false, hkl_buttons_shown = false, prf_buttons_shown = false, dist_buttons_shown = false;
  bool stop_hkl_scan = false, extrema_command_switch = false, features_command_switch = false;
};

// Mouse modes, point lists and fitting.
struct Mode_State {
  bool background_mode = false, points_mode = false, integration_mode = false, crystallinity_mode = false;
  bool mouse_fit_mode = false, fit_in_progress = false, fit_from_pik_file = false;
  bool add_peaks_mode = false, remove_peaks_mode = false, peak_list_active = false, satellite_search = false;
  bool background_list_active = false, background_search_done = false;
  bool zoom_points_drawn = false, background_points_drawn = false, selected_points_drawn = false;
  bool prn_output = false, sections_dialog_done = false;
  int nb_peaks = 0, nb_background_points = 0, nb_selected_points = 0, nb_selected_sections = 0, fit_run_count = 0;
  bool doublet_search = true, smoothing_before_search = true;
};

// Unit cell and reference wavelengths (Angstrom, degrees).
struct Cell_State {
  float cell_a = 10.0f, cell_b = 10.0f, cell_c = 10.0f;
  float cell_alpha = 90.0f, cell_beta = 90.0f, cell_gamma = 90.0f;
  float cell_volume = 1000.0f;
  float lambda_cu_ka1 = 1.540598f, lambda_cu_ka2 = 1.54439f;
  float lambda_mo_ka1 = 0.70926f, lambda_mo_ka2 = 0.71354f;
  float lambda_co_ka1 = 1.78892f, lambda_co_ka2 = 1.79285f;
  float lambda_fe_ka1 = 1.93608f, lambda_fe_ka2 = 1.94002f;
};

// Axis legend texts, in Windows-1252 bytes (0xC5 Angstrom, 0xB0 degree).
struct Legend_Texts {
  std::string legend_2theta = "2 Theta (deg.)";
  std::string legend_tof = "t.o.f. (microsec.)";
  std::string legend_energy = "Energy (Kev)";
  std::string legend_q = "Q (\xC5-1)";
  std::string legend_d = "d (\xC5)";
  std::string legend_stl = "sinTheta / lambda (\xC5-1)";
  std::string legend_1sd = "s=1/d (\xC5-1)";
  std::string legend_f2obs = "F2obs";
  std::string legend_f2calc = "F2calc";
  std::string legend_reflection_number = "reflection number";
  std::string legend_file_order = "File order";
  std::string legend_external_parameter = "External parameter";
  std::string legend_phi = "Phi (deg.)";
  std::string legend_omega = "Omega (deg.)";
  std::string legend_neutron_count = "Neutrons count (a.u.)";
  std::string legend_intensity = "Intensity (arb. units)";
  std::string legend_intensity_cps = "Intensity (arb. units /s)";
  std::string legend_bragg_position = "Bragg position";
  std::string legend_fwhm = "FWHM (\xB0)";
  std::string legend_distance = "distance (\xC5)";
  std::string legend_size = "size (\xC5)";
  std::string legend_strain = "strain (%% x10000)";
  std::string legend_flipping_ratio = "Flipping ratio I+/I-";
  std::string legend_r = "Distance (r) (\xC5)";
  std::string legend_gr = "G(r) * 1000";
  std::string legend_d_star = "d* (A-1)";
  std::string legend_beta_star = "Beta* x1000 (A-1)";
  std::string legend_beta_d2 = "beta* / d*2 (A)";
  std::string legend_beta_d_sq = "(beta* / d*)2 ";
  std::string empty_title;
  std::string empty_label;
  std::string x_legend, y_legend, main_title;
};

// ---- Result files of refinements and outside programs ----
// The state of the result readers and of the refinement runs.  The curve
// counters are selection.nb_patterns (curves held), nb_files_on_screen and
// selected_pattern; the kind flags are those of Data_Kind_State and
// X_Space_State.
struct Result_Files_State {
  std::string file_to_read;  // the file the next read takes
  int format_to_read = 0;    // its format code
  bool alloc_ok = true;
  bool plot_file_restore = false;
  bool keep_plot_range = false;
  int extra_curve_offset = 0;
  bool append_curves = false;
  // The first line of the last refinement profile file, and its constants.
  std::string prf_title, prf_cell_text, prf_spgr_text, last_prf_file;
  float prf_glb1 = 0.0f, prf_glb8 = 0.0f, prf_glb9 = 0.0f;
  bool wavelength_known = false, tof_constants_known = false;
  bool plain_data_mode = false, fit_plot_mode = false, pdf_prf = false;
  // The single-crystal plot type and its sort.
  bool sort_by_x = false;
  // Last-write stamp of curve 1's file at its last read.
  long long file_stamp = 0;
  bool file_stamp_known = false;
  std::vector<std::string> prf_file_list;  // *.prf of the folder, by name
  // Microstructure files: the reflection-index plot of a .MIC file.
  bool mic_hkl = false;
  float data_wavelength = 0.0f;
  // Sequential results: X by file order, the names of the first and the
  // latest refinement read, the plot-mode code, the styles kept by the plot.
  bool seq_file_order = false;
  std::string first_refinement_name, last_refinement_name;
  int plot_mode = 1;
  bool styles_fixed = false;
  // The run of the refinement program: the job, its data file, the last
  // command as an argument list and its folder, the .new copy.
  std::string job_code, data_file_name, prf_file_name, viewer_file_name;
  int job_value = 0;
  std::vector<std::string> last_command;
  std::string last_command_folder;
  // A console program: started in a terminal window of its own.
  bool last_command_console = false;
  // The text REDO shows for that argument list.
  std::string last_command_text;
  std::string new_control_file, pcr_control_file;
  // The reflection list of a sequential run: its entries' indices (h, k,
  // l, v per entry) and the feature plotted.
  std::vector<std::array<int, 4>> seq_hkl_list;
  std::vector<std::string> seq_hkl_labels;
  // The distance list of a sequential run, apart from the reflections'.
  std::vector<std::string> seq_dist_labels;
};

// The plot state: every scalar, text and small table of the program.
struct Plot_View_State_Type {
  Directories_State dirs;
  Command_State command;
  Selection_State selection;
  Y_Scale_State y_scale;
  X_Space_State x;
  Scan_State scan;
  Format_Codes formats;
  Data_Kind_State kind;
  Sequential_State seq;
  File_Names files;
  View_State view;
  Shift_State shifts;
  Drawing_State drawing;
  Mode_State modes;
  Cell_State cell;
  Legend_Texts legends;
  Result_Files_State results;
};

// ---- Profile fitting and pattern arithmetic ---------------------------
// The outcome flags of the
// wavelength and constant dialogs, the profile kinds the layout reads, the
// difference offset and the X limits of the plot frame and its graduations.
struct Arithmetic_State {
  bool wavelength_ok = false, p1_ok = false;
  bool single_crystal_profile = false, gr_profile = false, xnd_reflections = false;
  float difference_offset = 0.0f;
  // The level the last search of a profile plot raised its difference
  // curve by (the smallest observed count plus the difference offset).
  float peak_level_offset = 0.0f;
  float frame_x_min = 0.0f, frame_x_max = 0.0f;
  float x_graduation_first = 0.0f, x_graduation_last = 0.0f;
  // Instrument resolution: IRESO, U V W X Y Z, and the Thompson-Cox-Hastings
  // work values (total FWHM, mixing, Lorentzian width, ratio HL/H).
  int IRESO = 0;  // 0: no resolution function
  std::array<float, 6> irf_params{};
  float tch_fwhm = 0.0f, tch_eta = 0.0f, tch_hl = 0.0f, tch_ratio = 0.0f;
  // Background points (their count is modes.nb_background_points) and
  // whether the automatic search found them.
  Array1<float> background_X, background_Y;
  bool auto_background = false;
};
// ---- end of the profile fitting and arithmetic block ---------------------
// ---- Redraw state (plotter_classic/plot) --------------------------------
// What the last redraw computed: the drawing loop, the frame in window
// portions (x from the left, y from the top of the client area), the
// data-to-window mapping and the graduations, with the settings of the
// graduations that the plot state above does not hold.  The exports and the
// mouse modes rebuild the view from it.  The data, plot and home limits are
// View_State's data_*, view_* and saved_* pairs.
struct Plot_Redraw_State {
  int pat_first = 1, pat_last = 0, pat_step = 1;
  int nb_added_patterns = 0;
  float frame_width = 0.7f, frame_height = 0.7f;
  float frame_left = 0.15f, frame_right = 0.85f, frame_top = 0.15f, frame_bottom = 0.85f;
  float edge_tolerance_x = 0.0035f, edge_tolerance_y = 0.007f;
  float axis_x0 = 0.0f, axis_x1 = 1.0f, axis_y0 = 0.0f, axis_y1 = 1.0f;
  float scale_x = 0.7f, scale_y = 0.7f;
  float plot_xrange = -1.0f, plot_yrange = -1.0f;
  float max_sigma_y = -1.0e9f;
  bool keep_plot_limits = false;
  float x_user_first_grad = 0.0f, x_user_last_grad = 0.0f, y_user_first_grad = 0.0f, y_user_last_grad = 0.0f;
  float x_grad_step = 1.0f, x_grad_first = 0.0f, x_grad_last = 1.0f;
  float y_grad_step = 1.0f, y_grad_first = 0.0f, y_grad_last = 1.0f;
  int x_grad_count = 1, y_grad_count = 1;
  int diff_first_point = 0, diff_last_point = 0;
  bool y_label_width_by_extent = false;
  // The linear Y values behind a non-linear Y scale (point, pattern), and
  // the points of each pattern they hold (-1: none kept).
  Array2<float> linear_Y;
  Array1<int> linear_Y_points;
  // Work of every redraw, grown only: the excluded regions sorted by their
  // lower bound with the running largest upper bound, and a vertex buffer.
  std::vector<float> zone_low, zone_high_so_far;
  std::vector<float> vertex_x, vertex_y;
  std::vector<int> row_stamp;
  // The pixels a run of markers of one colour was centred on, by run.
  std::vector<unsigned> marker_stamp;
  unsigned marker_run = 0;
  std::string base_y_legend;  // the linear Y legend behind a scaled one
  // A Y legend typed in the legend dialog, and the data's legend it hid:
  // the scales are named after the data's legend.
  std::string typed_y_legend, data_y_legend;
  std::string ps_output_name, hgl_output_name;  // the last export files
  // The mouse: the last cursor position (window portions), the items of the
  // point popup, the status bar's field count, the shown wavelength.
  float cursor_u = 0.0f, cursor_v = 0.0f;
  int popup_item_count = 0;
  int status_field_count = 3;
  bool wavelength_known = false;
  float display_wavelength = 0.0f;
  int nb_file_entries = 0;
  // The point modes: the lists they leave (kept after the mode), the
  // integration limits, their text windows.
  int only_pattern = 0;  // a partial redraw draws this pattern alone, then the 3-D lines and error bars (0: all)
  // A partial redraw of the reflections: a refinement-type profile keeps its
  // reflection pattern (4) and the selected pattern, a single-crystal plot
  // the selected pattern alone, any other plot every shown pattern.
  bool reflections_only = false;
  std::vector<float> background_x, background_y, selected_x, selected_y;
  int integration_lower = 0, integration_upper = 0;
  float integration_click_x = 0.0f;
  int background_window = -1, selection_window = -1;
  // The peak list of a search and the list edited by the peak modes; the
  // active list is the search's until points are selected, and the
  // search's list is kept for the programs that take it alone.
  std::vector<float> peak_position, peak_intensity, peak_background;
  bool peak_list_from_search = false, peak_search_done = false, background_as_pattern2 = false;
  int nb_marked_points = 0;
  int nb_fit_peaks = 0;
  int peaks_window = -1;
  // The fitted peaks of a fitting-program profile (pattern 5): intensity,
  // FWHM and mixing parameter of each.
  std::vector<float> plv_intensity, plv_fwhm, plv_eta;
  // The markers highlighted last under the cursor, to be put back.
  std::vector<float> highlight_x, highlight_y;
  std::vector<int> highlight_phase;
  // Reflection texts: the d-spacing of peak-search results.
  bool write_reflection_d = false;
  int reflection_info_window = -1, fit_info_window = -1, bragg_list_window = -1, positions_list_window = -1;
  // The heading the reflection window was last made with (blank at first).
  std::string reflection_info_heading;
  // The shift steps entered in the shift dialog, reused as they are.
  bool shift_step_x_fixed = false, shift_step_y_fixed = false;
  // The help and information windows, one of each kind (a guide window for
  // each guide).
  int help_window = -1, settings_window = -1, file_names_window = -1, file_infos_window = -1;
  int refinement_guide_window = -1, dicvol_guide_window = -1, treor_guide_window = -1, supercell_guide_window = -1;
  // Kit font handles made for the plot's texts, by what they were made from.
  std::vector<std::string> font_keys;
  std::vector<int> font_handles;
};

// ---- Data-file readers -------------------------------------------------
// One fitted peak of a peak-fitting profile file.
struct Profile_Parameter_Type {
  float intensity = 0.0f, fwhm = 0.0f, eta = 0.0f;
};

// The file a load reads, the mode flags its caller sets, the flags of the
// formats read, and the values a read leaves behind.  Filled by the readers
// of plotter_classic/readers.
struct Reader_State {
  std::string data_file_name;  // the file to read
  int data_file_format = 0;    // its format code
  // Set by the caller around a load.
  bool list_mode = false;          // the caller sets nb_patterns before each load
  bool cvx_restore = false;        // names and legends as a session file gave them
  bool command_line_load = false;  // no reading box
  // Left by the readers.
  bool multi_column_read = false, scan_replot = false, single_crystal_mode = false;
  bool socabim_read = false, py2_counters_read = false, mpd_counters_read = false;
  int py2_counters = 0;  // the patterns of the last PY2 read
  bool legends_locked = false, x_legend_user = false, single_crystal_toolbar = false;
  bool same_wavelength = true;
  float common_wavelength = 0.0f;
  // The format number of the pattern a load left last (-99 before any),
  // kept across resets: the instrument code of a time-of-flight fit's job.
  int last_PV_Format = -99;
  std::string buffer_title;
  Data_File_Features_Type current_file;
  // Copy of pattern 1 as first read (its arrays are Work_Arrays' tmp_X, tmp_Y, tmp_sigY).
  int first_copy_points = 0;
  bool first_copy_two_theta = true, first_copy_tof = false;
  std::string first_copy_title;
  // Range of the last constant-step read.
  float THmin = 0.0f, step = 0.0f, THmax = 0.0f;
  int NPTS = 0;
  float mean_cell_count = 1.0f;
  float lambda1 = 1.540598f, lambda2 = 1.54439f, lambda_ratio = 0.5f;
  float default_lambda1 = 1.540598f, default_lambda2 = 1.54439f;
  bool sigmas_in_place = false;  // the reader wrote each pattern's own sigma column
  // The measurement date of a scan file, and whether its scans were stored
  // as counts per second (the multi-scan readers).
  std::string measurement_date;
  bool scans_in_cps = false;
  // The pattern whose points carry texts (reflection labels or comments of
  // a plot file, in H_ref's index_text), and whether they were labels.
  int comment_pattern = 0;
  bool reflection_texts_present = false, comment_texts_are_labels = false;
  int gsas_data_type = 0;  // 0 unknown, 1 constant wavelength, -1 time of flight
  // The scan walk: its step (-1, 0, +1), whether its window is open, and
  // the Stop button's request.
  int walk_step = 0;
  bool walk_running = false, walk_stop_request = false;
  // Reference point (h, k, l) of each single-crystal scan, by slot.
  Array2<float> qhc_pat;
  // Peaks of the last peak-fitting profile file read.
  Array1<Profile_Parameter_Type> Profile_parameter;
  // Plot kinds the legends depend on (set by the profile readers).
  bool integrated_intensity_plot = false, integrated_stl_view = false;
  // The open data file: its text (lines ended by '\n'), where each line
  // starts (one entry more than lines), and the index of the next line.
  std::string unit_text;
  std::vector<size_t> unit_line_start;
  size_t unit_next = 0;
  bool unit_open = false;
};
// ---- end of the data-file readers' block ---------------------------------
// A field of the main window's status bar: share of the bar's width, the
// kit's field style and its text.
struct Status_Item {
  float width = 0.0f;
  int style = 0;
  std::string text = " ";
};

// The submenu entries whose state the program sets.
enum class Submenu : int { save_data_as, save_graphics_as, export_graphics, save_points_as, smoothing };
inline constexpr int submenu_count = 5;

// The main window, the states of its menu items and toolbar buttons, the
// status bar and the log window.
struct Window_State {
  int main_window = 0;
  bool main_window_open = false;  // the log has a window only beside it
  int log_window = -1;            // none yet
  // The window lines logged before the main window was there: the log
  // window shows them first when it opens.
  std::vector<std::string> log_lines_before_window;
  std::array<Status_Item, 6> status_items;
  int status_item_count = 6;
  int box_answer = 0;
  std::map<int, int> menu_item_state;  // command -> 0 enabled, 1 greyed, 8 checked
  std::array<bool, submenu_count> submenu_enabled{true, true, true, false, true};
  std::map<int, int> submenu_of;                                      // command -> Submenu it sits in
  int powder_toolbar = 0;            // number of the powder toolbar's array (0: none defined)
  int single_crystal_toolbar = 0;    // number of the single-crystal toolbar's array
  bool powder_toolbar_current = true;
  std::map<int, int> toolbar_state;  // command -> 4 shown, 8 hidden (key 0: the separator after 2012)
  std::vector<std::string> scratch_files;  // written by this run in the current folder, removed at quit
};

// ---- Dialogs (plotter_classic/dialogs) ---------------------------------
// What the dialogs keep between openings: the answer flag of most of them,
// the limits the extrema dialog offers with their Auto boxes, the extra minor
// tics, the texts of an answer that was refused (shown again at the next
// opening), the remembered choices and the check boxes of the dialogs built
// once.
struct Format_Dialog_Memory {
  std::vector<std::string> labels;  // taken at the first opening
  int choice = 0;                   // entry of the last OK
};
struct Dialog_State {
  int dialog_accepted = 0;
  float zoom_xmin = 0.0f, zoom_xmax = 0.0f, zoom_ymin = 0.0f, zoom_ymax = 0.0f;
  int zoom_xmin_auto = 1, zoom_xmax_auto = 1, zoom_ymin_auto = 1, zoom_ymax_auto = 1;
  int x_extra_minor_tics = 0, y_extra_minor_tics = 0;
  int x_space_choice = 0;
  int x1_choice = 0, x2_choice = 0;
  bool grid_built = false, write_grad_built = false;
  int grid_box_x = 0, grid_box_y = 0, write_x_box = 1, write_y_box = 1;
  Format_Dialog_Memory pattern_format, raw_format, profile_format;
  int selected_file_number = 0, multiply_one_file = 0;
  // The automatic search: smoothing passes, single peaks (1) or the
  // K-alpha doublets of Cu, Mo, Co, Fe (2-5), reflection positions shown;
  // the texts and boxes of its two dialogs, built at their first opening.
  int smoothing_iterations = 1, doublet_mode = 1, show_reflection_positions = 0;
  std::vector<std::string> background_texts, peak_texts;
  int background_noisy = 0, peak_noisy = 0, peak_bragg = 0, peak_doublet = 1;
  // The orientation and GSAS data-type choices of the last OK (0: none
  // yet), the texts of the excluded-region limits with their count.
  int orientation_choice = 0, gsas_choice = 0;
  std::vector<std::string> region_texts;
  int region_count = -1;
  // The instrument: 0 none chosen, 1-7 a preset, 8 own values; the
  // preset shown and the texts of the resolution dialogs (built once).
  int chosen_diffractometer = 0, diffractometer_choice = 1;
  std::vector<std::string> uvw_texts, caglioti_texts, irf_texts, ireso_texts;
  std::string lines_3d_text;  // the 3-D lines step as last read back
  int lines_3d_top = 0;       // the largest step of its field, from the first opening
  int reading_box = 0;        // the reading box's dialog (0: none open)
  // The face, points and marks of every dialog, from the settings' dialog
  // font (blank, 0: the kit's); its bold form shows the bold items.
  std::string dialog_face;
  int dialog_points = 0;
  bool dialog_bold = false, dialog_italic = false, dialog_underline = false, dialog_strikeout = false;
  // The texts of a refused OK of the legend dialog, offered at its next
  // opening (empty: the values); the sums of the shift steps applied.
  std::vector<std::string> legend_typed;
  float total_x_shift = 0.0f, total_y_shift = 0.0f;
  // The section drawn when one is marked; the column dialogs' last item
  // count and box states (X then Y, by pattern); the buffer file's pattern.
  int section_to_plot = 1;
  std::string sections_list;  // "1,3,5": the sections named in the title last
  // The section boxes as the last OK left them (empty until the first opening).
  std::vector<int> section_box_states;
  int column_dialog_nb_item = 0;
  std::vector<int> column_x_boxes, column_y_boxes;
  std::string buffer_extension = "*.dat";
  // The reflection-text and microstructure-plot dialogs, built once: their
  // boxes as the last OK left them (-1: not built yet); the per-phase one's
  // item count and boxes (indices, positions, d by phase).
  int reflection_text_box = -1, reflection_position_box = -1, reflection_d_box = -1;
  std::string reflection_text_label;  // the check box's text, chosen at the first opening
  int microstructure_choice = 0;
  int phase_text_nb_item = 0;
  std::vector<int> phase_text_boxes;
};
// ---- end of the dialogs' block -------------------------------------------
// The program's whole state.
struct curvidex_params {
  Store_Dimensions dims;
  Pattern_Store_Type store;
  Work_Arrays work;
  Plot_View_State_Type state;
  Reader_State readers;
  Window_State window;
  Arithmetic_State arith;
  Plot_Redraw_State plot;
  Dialog_State dialogs;
};

// The patterns of the drawing loop: the loaded ones, then the slot behind
// them while it holds a computed curve (a sum, a difference, a smoothing, a
// background subtraction, a fit line ...) or the points of a mouse mode.
inline int drawing_loop_patterns(const curvidex_params& p) {
  const int extra = p.plot.nb_added_patterns > p.state.selection.calc_pattern ? p.plot.nb_added_patterns
                                                                               : p.state.selection.calc_pattern;
  return p.state.selection.nb_patterns + (extra > 0 ? 1 : 0);
}

// The current pattern, on which the single-pattern commands work: the first
// one chosen for the plot (a load of one file, the file choice dialogs and
// the browsing of scans set it), pattern 1 while none is.
inline int current_pattern(const curvidex_params& p) {
  return p.state.selection.selected_pattern > 0 ? p.state.selection.selected_pattern : 1;
}

// Environment lookup: an unset variable reads as "".
using Env_Lookup = std::function<std::string(const char* name)>;
std::string process_env(const char* name);

// Start values of the plot state and of the per-pattern fields of the store
// (the store must be allocated).  Directories come from PRAVELIN and
// CURVIDEX; the log lives in CURVIDEX's folder, else in the current one.
void init_param(curvidex_params& p, const Env_Lookup& env = process_env);

// Copies the settings' plot features into the per-pattern feature arrays.
void definition_couleurs(curvidex_params& p);

// The program's folder, of curvidex.dir, of the settings file when the last
// data folder has none, and of last.cgf: CURVIDEX, else PRAVELIN (one
// trailing separator dropped); blank when neither is set.
std::string curvidex_settings_dir(const Env_Lookup& env = process_env);

// A dialog in the dialog font (a blank face: the kit's).
void in_dialog_font(const curvidex_params& p, korv::gui::DialogRecord& d);
void in_dialog_font(const curvidex_params& p, korv::gui::ItemDialog& d);

}  // namespace curvidex_classic
