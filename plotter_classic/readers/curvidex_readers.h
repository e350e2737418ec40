// curvidex's data readers: the one reading dispatcher through which every
// measured pattern enters the pattern store, the buffer files that list
// several data files, the comment head of a data file, the axis legends, and
// the readers of the formats.
//
// The readers work on p.readers' data unit (the file's lines, read whole,
// CR LF accepted) and write the sigmas of the pattern they read into column
// 1 of sigY, from where the dispatcher moves them into the pattern's column.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "curvidex_macros.h"
#include "curvidex_params.h"
#include "curvidex_settings.h"

namespace curvidex_classic {

// What a load asks of the windows around it.
struct Reader_Callbacks {
  Report_Sinks out;  // message boxes (title, text) and log lines
  // The reading box: "read" opens it, "process" closes it, "destroy" drops it.
  std::function<void(const std::string& mode)> reading_box;
  // The column-selection dialog of a multicolumn file (items: its item count);
  // sets trace_pattern, nb_files_on_screen and selected_pattern.
  std::function<void(curvidex_params& p, int items)> select_files;
  // Asks whether GSAS data are constant-wavelength (false) or time-of-flight
  // (true) data; returns false when cancelled.
  std::function<bool(bool& time_of_flight)> two_theta_tof;
  // Asks whether counts are shown per second (title: the file's name),
  // preset with the settings' data_cps, which then keeps the answer;
  // returns false when cancelled.  Absent: the settings' data_cps.
  std::function<bool(bool& cps, const std::string& title)> counts_per_second;
  // The scan browsing: redraws the plot; opens (true) or closes (false) the
  // walk window with its "Stop HKLrama" button; shows the modal list titled
  // "Select reflexion to plot:" and returns false when cancelled.
  std::function<void()> redraw;
  std::function<void(bool open)> walk_window;
  // The walk's wait of one second, the Stop button served meanwhile; false
  // when no more input can come (the walk then ends).
  std::function<bool()> walk_wait;
  std::function<bool(const std::vector<std::string>& names, int& chosen)> choose_scan;
  // Asks how INSTRM=11 data are taken: normalised to the mean counting time
  // (true, preselected) or raw counts; false when cancelled.  Absent, or in
  // a command-line load: normalised.
  std::function<bool(bool& normalised)> instrm11_data_type;
  // A text window of report lines (title, lines).
  std::function<void(const std::string& title, const std::vector<std::string>& lines)> text_window;
  // The program's reset (windows, store, plot state and settings made
  // afresh), run before a multi-analyser file is read.
  std::function<void(curvidex_params& p)> reinitialise;
};

// The readers' part of a re-initialisation of the plot state (beside
// init_param): the format flags, the GSAS data kind, the single-crystal and
// scan-walk state and the mode flags return to their start values; the data
// unit is closed.
void init_reader_state(curvidex_params& p);

// Format codes that have a reader here.
bool format_has_reader(int code);

// The reading dispatcher: reads p.readers.data_file_name with the reader of
// p.readers.data_file_format into the next slot of the store (in list mode:
// slot nb_patterns), names it, sets the legends, the wavelength summary, the
// first-pattern copy and the sigmas.  Success in p.state.command.read_ok;
// a failure takes the slot back.
void lecture_fichier(curvidex_params& p, Plot_Settings_Type& s, const Reader_Callbacks& cb);

// Reads the buffer file p.readers.data_file_name: the full paths of the data
// files it lists go to data_file_features(1..n), nb_files_on_screen = n,
// buffer_title, list_mode set.  Names are relative to the data folder
// unless absolute (beginning with "/").
void lecture_fichier_tampon(curvidex_params& p, const Reader_Callbacks& cb);

// Loads every file of a buffer file that lecture_fichier_tampon has read,
// with format code `format`, stopping at the first failure; the menu
// command's loop.  True when all were read.
bool load_buffer_files(curvidex_params& p, Plot_Settings_Type& s, const Reader_Callbacks& cb, int format);

// Skips the comment head of the open data unit (lines starting "!" or "#",
// blank lines, "REM" in any case), each handed to get_header_info; leaves the
// unit on the first data line.  False (read_ok false) for a file of comments only.
bool lecture_lignes_commentaires(curvidex_params& p, std::string_view file_name, const Reader_Callbacks& cb);

// The X and Y legends after a load.
void definition_legendes(curvidex_params& p, const Plot_Settings_Type& s);

// Puts pattern 1 back from the copy taken when it was first read.
void fetchruns_file_features(curvidex_params& p, const Plot_Settings_Type& s);

// Reader services.
// The report of a file longer than MaxPoints (n: the count to show).
void increase_maxpoints(curvidex_params& p, int n, const Report_Sinks& out);
// Diffractometer name and wavelengths from a comment line of a data file.
// The words of a wavelength value are counted as data columns are: one
// word sets lambda1 too, three set lambda1, lambda2 and their ratio, any
// other count the pattern's wavelength only.
void get_header_info(curvidex_params& p, std::string_view line, const Report_Sinks& out = {});

// The readers (called by the dispatcher on the open unit).
// Free format X, Y (σ), multicolumn and the recognised heads (codes 1, 16).
void lecture_fichier_format1(curvidex_params& p, const Plot_Settings_Type& s, const Reader_Callbacks& cb);
// The instrument layouts INSTRM = 0, 1, 3, 5, 6, 8, 11 (codes 2, 3, 4, 6, 7, 8, 10).
bool instrm_code(int code);
void lecture_fichier_instrm(curvidex_params& p, const Reader_Callbacks& cb);  // by data_file_format
void lecture_fichier_instrm0(curvidex_params& p, const Reader_Callbacks& cb);
void lecture_fichier_instrm1(curvidex_params& p, const Reader_Callbacks& cb);
void lecture_fichier_instrm3(curvidex_params& p, const Reader_Callbacks& cb);
void lecture_fichier_instrm5(curvidex_params& p, const Reader_Callbacks& cb);
void lecture_fichier_instrm6(curvidex_params& p, const Reader_Callbacks& cb);
void lecture_fichier_instrm8(curvidex_params& p, const Reader_Callbacks& cb);
void lecture_fichier_instrm11(curvidex_params& p, const Reader_Callbacks& cb);
// INSTRM = 4 (code 5): blocks of ten counts and their ten sigmas.
void lecture_fichier_instrm4(curvidex_params& p, const Reader_Callbacks& cb);
// INSTRM = 14, normalised multi-bank time-of-flight data (code 14): one
// pattern per bank from slot nb_patterns on.
void lecture_fichier_instrm14(curvidex_params& p, const Reader_Callbacks& cb);
// A peak-fitting profile file, open on the data unit, into patterns 1-5 and
// Profile_parameter (the caller opens it and books the patterns).
void lecture_fichier_plv(curvidex_params& p, const Reader_Callbacks& cb);
// PANalytical UDF, JCP and CSV files (code 13 with those extensions), and
// the older Philips files of blocks (code 13, a name without extension): one
// pattern per block in consecutive slots.
void data_panalytical_text(curvidex_params& p, const Reader_Callbacks& cb);  // by the extension flags
void data_panalytical_udf(curvidex_params& p, const Reader_Callbacks& cb);
void data_panalytical_jcp(curvidex_params& p, const Reader_Callbacks& cb);
void data_panalytical_csv(curvidex_params& p, const Reader_Callbacks& cb);
void data_old_philips(curvidex_params& p, const Reader_Callbacks& cb);
// PANalytical XRDML scans (code 13 with .xrdml: the first scan into slot
// nb_patterns; code 58, multi: every scan, from slot 1 on).
void data_panalytical_xrdml(curvidex_params& p, Plot_Settings_Type& s, const Reader_Callbacks& cb, bool multi);
// CPI files (code 12); Rigaku text and ASC files (code 15 with .txt, .asc).
void data_cpi(curvidex_params& p, const Reader_Callbacks& cb);
void data_rigaku_txt(curvidex_params& p, const Reader_Callbacks& cb);
void data_rigaku_asc(curvidex_params& p, const Reader_Callbacks& cb);
// The store made anew with `patterns` x `points` (the settings read again,
// the plot features and the plot state set anew; the data unit kept).
bool enlarge_store(curvidex_params& p, Plot_Settings_Type& s, const Reader_Callbacks& cb, int patterns, int points);
// Multi-detector and laboratory raw files: ESRF multi-analyser scans (code
// 51, one pattern per analyser), PY2 multi-counter scans (code 52; detectors:
// 50 or 20 by the file), PY8 70-detector scans (code 53), PY1/PY3 (54), PY5 (55).
void data_esrf_multi_analysers(curvidex_params& p, const Reader_Callbacks& cb);
void read_py2(curvidex_params& p, const Reader_Callbacks& cb, int& detectors);
void read_mpd(curvidex_params& p, const Reader_Callbacks& cb);
void data_py1_py3(curvidex_params& p, const Reader_Callbacks& cb);
void read_py5(curvidex_params& p, const Reader_Callbacks& cb);
// PY6 single-crystal scans (code 57): one pattern per scan; a file of
// several scans makes the store anew for it (twice its scans, twice its
// longest scan) and reads the settings again.
void read_py6(curvidex_params& p, Plot_Settings_Type& s, const Reader_Callbacks& cb);
// Shows scan selected_pattern: its title, range and the first-pattern copy.
void get_num_file_on_screen_features(curvidex_params& p);
// The next scan by `step`: within a file of several scans, or the numbered
// single-scan file name.NNN + step.  True when there is none (the end).
bool plot_another_hkl(curvidex_params& p, Plot_Settings_Type& s, const Reader_Callbacks& cb, int step);
// The list of the scans' names; number: the slot of the chosen one.  True
// when one was chosen.
bool select_hkl_dialog_box(curvidex_params& p, const Reader_Callbacks& cb, int& number);
// Shows the scan the user picks from the list.
void select_hkl_reflexion(curvidex_params& p, Plot_Settings_Type& s, const Reader_Callbacks& cb);
// The scan walk: mode "forward", "rewind" or "stop" ("stop" starts none).
// A walk shows the next scan, opens the walk window after the first, and
// goes on a scan a second until the Stop button is pressed; in a file of
// several scans the end scan is shown again at either end, a walk over
// numbered files ends when the next number has no file.  The window is
// closed at the end.
void hklrama(curvidex_params& p, Plot_Settings_Type& s, const Reader_Callbacks& cb, const std::string& mode);
// The walk window's Stop button.
void proc_stop_hklrama(curvidex_params& p);
// Socabim UXD scans (code 9 with .uxd; mode "single": the first scan into
// slot nb_patterns; "multi", code 56: every scan from slot 1 on).
void data_socabim(curvidex_params& p, Plot_Settings_Type& s, const Reader_Callbacks& cb, const std::string& mode);
// BAXS .dql files (code 9 with .dql).
void data_baxs_dql(curvidex_params& p, const Reader_Callbacks& cb);
// The scans of a multi-scan load (codes 56, 58) at one counting time, the
// mean of theirs: written to normalised_file_name (beside the data file),
// reported in cb.text_window and, unless mode begins "CMD", read back in
// place of the scans.  True when the file was read back.
bool constant_time_normalization(curvidex_params& p, Plot_Settings_Type& s, const Reader_Callbacks& cb,
                                 const std::string& mode);
std::string normalised_file_name(const curvidex_params& p);
// A tab-separated X, Y (σ) ... file of several patterns (code -2), named by
// p.state.files.current_file_name: the store made anew, one pattern per
// column.
void lecture_fichier_xyy(curvidex_params& p, Plot_Settings_Type& s, const Reader_Callbacks& cb);
// The number of tab characters of a line.
void get_tab_nb(std::string_view line, int& n);
// GSAS banks (code 11).
void read_gsas(curvidex_params& p, const Reader_Callbacks& cb);

// The data unit: opens a file's lines (false when it cannot be read), the
// next line (false at the end), and a rewind to line n + 1.
bool open_data_unit(curvidex_params& p, std::string_view path);
bool next_data_line(curvidex_params& p, std::string& line);
void position_data_unit(curvidex_params& p, size_t lines_skipped);
void close_data_unit(curvidex_params& p);

}  // namespace curvidex_classic
