// Sequential mode of the windowed refinement.
#include "refine_sequential.h"

#include <cerrno>
#include <cstdlib>

#include "korv_file_names.h"
#include "korv_gui.h"
#include "korv_io_format.h"
#include "korv_io_units.h"
#include "korv_os.h"
#include "korv_text.h"
#include "refine_file_codes.h"
#include "refine_job_selection.h"
#include "refine_messages.h"
#include "refine_shell_state.h"

namespace refine {

namespace {

namespace gui = korv::gui;
namespace io = korv::io;
using korv::trimmed;

// Returns an owned string, so the result does not depend on the local adjusted copy.
std::string left(std::string_view s) {
  const std::string a = korv::adjustl(s);
  return std::string(trimmed(a));
}

// The text of text up to its first blank (a name), or up to its first blank
// or comma (a number read free-format); text becomes the left-adjusted rest.
std::string take_word(std::string& text, bool number = false) {
  // Without a separator the whole text is the word and nothing is left. Otherwise one separator is
  // dropped and the rest is left-adjusted, so with number set "3, 12" gives "3" and leaves "12".
  const std::size_t blank = text.find_first_of(number ? " ," : " ");
  std::string word = text.substr(0, blank);
  text = blank == std::string::npos ? std::string() : left(text.substr(blank + 1));
  return word;
}

// Accepts a word only if all of it is a number: an empty word or "12a" fails, and v then keeps its
// old value.
bool read_integer(std::string_view word, int& v) {
  const std::string t(word);
  if (t.empty()) return false;
  char* stop = nullptr;
  // strtol reports overflow only through errno, so an old value must be cleared first. The
  // explicit bounds below are still needed where long is wider than int.
  errno = 0;
  const long x = std::strtol(t.c_str(), &stop, 10);
  if (errno != 0 || stop == t.c_str() || *stop != '\0' || x < -2147483647L || x > 2147483647L) return false;
  v = static_cast<int>(x);
  return true;
}

// Counts a minus sign as a digit too: 12 gives 2 and -5 also gives 2.
int own_digits(int n) { return static_cast<int>(std::to_string(n).size()); }

// A complete Fortran format whose text is all literals, so it is written without any data items.
const char* log_banner =
    "(/,/,5X,'   **********************************************************',/,5X,'   ** PROGRAM Pravelin.2k "
    "(Version 6.10 - Nov2017-KXT TMW) **',/,5X,'   **********************************************************',/,"
    "5X,'      Rietveld, Profile Matching & Integrated Intensity',/,5X,'           Refinement of X-ray and/or "
    "Neutron Data',/,5X,'        (Multi_Pattern: Windows-version - Sequential mode)',/,/,'                     L O "
    "G   F I L E',/,/)";

constexpr const char* pane_banner[] = {
    " ",
    "        **********************************************************",
    "        ** PROGRAM Pravelin.2k (Version 6.10 - Nov2017-KXT TMW) **",
    "        **********************************************************",
    "                       M U L T I -- P A T T E R N                ",
    "            Rietveld, Profile Matching & Integrated Intensity",
    "                 Refinement of X-ray and/or Neutron Data",
    "                           Sequential Mode  ",
    " ",
};

// The callers' flow relies on the stop box throwing Run_Abort; nothing after this call checks for
// the failed parse again.
void command_error(std::string_view text) {
  Show_Message("  ==> Error in command line! cmd_line=" + std::string(trimmed(text)));
  Stop_Warning_Box("Pravelin stopped!", 1);
}

// Columns count from 1. The line is padded or cut to column - 1 characters before text is added,
// so text starts exactly there: an empty line and column 6 give five blanks first.
std::string at_column(std::string line, std::size_t column, std::string_view text) {
  if (line.size() < column - 1) line.resize(column - 1, ' ');
  line.resize(column - 1);
  return line + std::string(text);
}

// Used on each way out once the log is open. It also points Message_Unit back at standard output,
// so that messages shown afterwards do not go to a closed unit.
void close_log() {
  if (io::unit_connected(Sequential_Log_Unit)) Close_Run_Unit(Sequential_Log_Unit);
  Message_Unit = io::stdout_unit;
}

}  // namespace

// Takes words off the front of t, then splits off "-temp", then reads the letters. For "job lab_ 1
// 12 yn -temp t.dat" the code is "job", the base "lab_", the extension ".dat", the numbers 1 and
// 12, the temperature file "t.dat", and of the options only the first is true.
bool Parse_Sequential_Command(std::string_view text, Sequential_Settings& s, std::string* rest) {
  s = Sequential_Settings{};
  std::string t = left(text);
  // on failure, rest is the text not yet taken
  auto fail = [&] {
    if (rest) *rest = t;
    return false;
  };
  // t has no trailing blanks, so a blank found here proves that another word follows. The same
  // test is repeated after the code has been taken.
  if (t.find(' ') == std::string::npos) return fail();
  s.Code = take_word(t);
  if (t.find(' ') == std::string::npos) return fail();
  const std::string data = take_word(t);
  // The extension keeps its point: "lab.xy" gives the base "lab" and the extension ".xy".
  const std::size_t dot = korv::extension_dot(data);
  if (dot == std::string::npos) {
    s.Series_Base = data;
    s.Ext = ".dat";
  } else {
    s.Series_Base = data.substr(0, dot);
    s.Ext = data.substr(dot);
  }
  // Reading the numbers consumes t, so the text is kept to report both numbers again when either
  // one fails.
  const std::string numbers = t;
  if (!read_integer(take_word(t, true), s.First) || !read_integer(take_word(t, true), s.Last)) {
    t = numbers;
    return fail();
  }
  // "-temp" first: what follows it is the file, what precedes it the options.
  const std::size_t temp = t.find("-temp");
  if (temp != std::string::npos) {
    s.Temperature_Given = true;
    s.Temperature_File = left(t.substr(temp + 5));
    t = left(t.substr(0, temp));
  }
  if (t.empty()) return true;
  // Takes one character per option, with or without blanks between them; anything but y or Y means
  // no. Options beyond the end of the text stay false. A start count is reached only after five
  // characters: "yynnn 7" leaves "7" for it.
  for (bool& option : s.Keep_Options) {
    if (t.empty()) break;
    option = t[0] == 'y' || t[0] == 'Y';
    t = left(t.substr(1));
  }
  if (!t.empty()) {
    s.Start_Count_Given = true;
    // An unreadable start count does not fail the command; it becomes 0 and still counts as given.
    if (!read_integer(take_word(t, true), s.Start_Count)) s.Start_Count = 0;
  }
  return true;
}

// The padded form uses the Fortran edit descriptor Iw.w: n = 7 with width 3 is written with (i3.3)
// and gives "007".
std::string Series_File_Name(std::string_view base, int n, int width) {
  const std::string w = std::to_string(width > 0 ? width : own_digits(n));
  if (width > 0) return std::string(base) + io::fmt("(i" + w + "." + w + ")", n);
  return std::string(base) + std::to_string(n);
}

// For smallest = 7 the names tried end in 7, then 00000007, 0000007 and so on down to 07, so the
// widest padding wins if several exist. Only the file of the smallest number is looked for. A
// multi-pattern job returns 0 without looking at the disk.
int Find_Series_Width(std::string_view base, std::string_view ext, int smallest, bool multi_pattern) {
  if (multi_pattern || io::file_exists(Series_File_Name(base, smallest, 0) + std::string(ext))) return 0;
  for (int p = 8; p >= own_digits(smallest) + 1; --p) {
    if (io::file_exists(Series_File_Name(base, smallest, p) + std::string(ext))) return p;
  }
  return -1;
}

// Only builds names and touches no file. With code "job", name "lab_007" and two phases, the third
// option pairs "job1.mic" with "lab_007_1.mic", and likewise for phase 2. The fifth option has no
// part here; Sequential_Runs passes it on as Save_Calc_Files.
std::vector<std::pair<std::string, std::string>> Kept_File_Names(
    std::string_view code_in, std::string_view name_in, const std::array<bool, 5>& options, int npatt, int nph,
    bool multi_pattern, const std::function<std::string(int)>& data_name) {
  std::vector<std::pair<std::string, std::string>> kept;
  const std::string code(trimmed(code_in)), name(trimmed(name_in));
  const int phases = nph < 0 ? 0 : (nph > 9 ? 9 : nph);
  // At least one pattern is assumed, so a job without a pattern count still yields the names of
  // pattern 1.
  const int patterns = npatt < 1 ? 1 : (npatt > max_patterns ? max_patterns : npatt);
  if (options[0]) {
    // With several patterns the target names come from each pattern's own data file through
    // data_name, and name is not used.
    if (multi_pattern) {
      for (int p = 1; p <= patterns; ++p)
        kept.emplace_back(code + "_" + std::to_string(p) + ".prf", data_name(p) + ".prf");
    } else {
      kept.emplace_back(code + ".prf", name + ".prf");
    }
  }
  if (options[1]) {
    if (multi_pattern) {
      // The multi-pattern .hkl files are bounded by max_phases and not by the limit of 9 that
      // phases carries.
      const int labels = nph < 0 ? 0 : (nph > max_phases ? max_phases : nph);
      for (int p = 1; p <= patterns; ++p)
        for (int k = 1; k <= labels; ++k)
          kept.emplace_back(code + Phase_Label(k) + "_" + std::to_string(p) + ".hkl",
                            data_name(p) + "_" + Phase_Label(k) + ".hkl");
    } else {
      for (int k = 1; k <= phases; ++k)
        kept.emplace_back(code + std::to_string(k) + ".hkl", name + "_" + std::to_string(k) + ".hkl");
    }
  }
  if (options[2]) {
    for (int k = 1; k <= phases; ++k) {
      const std::string ph = std::to_string(k);
      kept.emplace_back(code + ph + ".mic", name + "_" + ph + ".mic");
      kept.emplace_back(code + "_strain_" + ph + ".str", name + "_strain_" + ph + ".str");
      kept.emplace_back(code + "_size_" + ph + ".siz", name + "_size_" + ph + ".siz");
    }
  }
  if (options[3]) {
    for (int k = 1; k <= phases; ++k) {
      const std::string ph = std::to_string(k);
      kept.emplace_back(code + "_" + ph + ".dis", name + "_" + ph + ".dis");
    }
  }
  return kept;
}

// The Chi2 part starts at column 70 whatever the file name's length, so the lines of a series
// align; a name that reaches past column 69 is cut.
std::string Series_Run_Line(std::string_view data_file, float chi2) {
  const std::string line = at_column("", 6, " ## Pravelin processing " + std::string(trimmed(data_file)));
  return at_column(line, 70, ": Chi2 = " + io::fmt("(g12.3)", chi2));
}

std::string Series_Multi_Run_Line(int run_count, float chi2) {
  const std::string line =
      at_column("", 6, " ## Pravelin processing sequential multi_pattern file number: " + io::fmt("(i3)", run_count));
  // Column 72 and not 70 as in the single-pattern line: the text up to the three-digit number
  // already fills 70 columns, and a start at 70 would cut off the last digit.
  return at_column(line, 72, ": Chi2 = " + io::fmt("(g12.3)", chi2));
}

// The control numbers are shared with read_options and browse_control_file, so a changed number
// must be changed there as well. The last argument of control names the group box that a field
// belongs to.
gui::DialogRecord Sequential_Options_Form(const Sequential_Settings& s) {
  using K = gui::ControlKind;
  auto control = [](int id, K kind, std::string text, std::string value = "", int state = 0, int group = 0) {
    gui::Control c;
    c.id = id;
    c.kind = kind;
    c.text = std::move(text);
    c.value = std::move(value);
    c.state = state;
    c.group = group;
    return c;
  };
  gui::DialogRecord d;
  d.id = 101;
  d.caption = "Pravelin Sequential Options";
  d.default_button = 1;
  d.cancel_button = 2;
  d.controls = {
      control(1006, K::GroupBox, "Starting PCR File"),
      control(1007, K::EditField, "", s.Code, 0, 1006),
      control(1002, K::PushButton, "Browse", "", 0, 1006),
      control(1008, K::GroupBox, "Data File Code"),
      control(1009, K::EditField, "", s.Series_Base, 0, 1008),
      control(1011, K::EditField, "Extension:", s.Ext, 0, 1008),
      control(1014, K::IntegerField, "First:", std::to_string(s.First), 0, 1008),
      control(1015, K::IntegerField, "Last:", std::to_string(s.Last), 0, 1008),
      control(1017, K::CheckBox, "Save PRF files", "", s.Keep_Options[0] ? 1 : 0),
      control(1018, K::CheckBox, "Save HKL files of each phase", "", s.Keep_Options[1] ? 1 : 0),
      control(1019, K::CheckBox, "Save MIC/STR/SIZ files of each phase", "", s.Keep_Options[2] ? 1 : 0),
      control(1020, K::CheckBox, "Save DIS files of each phase", "", s.Keep_Options[3] ? 1 : 0),
      control(1001, K::CheckBox, "Save CALC files", "", s.Keep_Options[4] ? 1 : 0),
      control(1, K::PushButton, "OK"),
      control(2, K::PushButton, "Cancel"),
  };
  return d;
}

namespace {

// A cancelled or blank choice leaves both the field and Working_Dir as they were. The field gets
// the name without its extension, because Sequential_Runs appends ".pcr" to the code itself.
void browse_control_file() {
  gui::FileRequest r;
  r.title = "Select PCR file";
  r.filter = "Starting PCR File (*.pcr)|*.pcr|";
  r.flags = gui::file_change_dir | gui::file_append_ext;  // 40
  std::string chosen;
  if (!gui::select_file(r, chosen) || trimmed(chosen).empty()) return;
  std::string name, dir;
  Split_Path(chosen, name, dir);
  if (!dir.empty()) korv::set_text(Working_Dir, dir);
  gui::dialog_put_string(1007, std::string(korv::without_extension(name)));
}

// The fields of the shown dialog.  First and Last are spin fields, which
// hold whole numbers only.
void read_options(Sequential_Settings& s) {
  std::string text;
  gui::dialog_get_string(1007, text);
  s.Code = left(text);
  gui::dialog_get_string(1009, text);
  s.Series_Base = left(text);
  gui::dialog_get_string(1011, text);
  s.Ext = left(text);
  gui::dialog_get_integer(1014, s.First);
  gui::dialog_get_integer(1015, s.Last);
  // Must follow the order of Keep_Options, not that of the numbers: 1001, the CALC box, comes last
  // because it is option 5.
  const int checks[5] = {1017, 1018, 1019, 1020, 1001};
  for (int i = 0; i < 5; ++i) {
    int state = 0;
    gui::dialog_get_check_box(checks[i], state);
    s.Keep_Options[static_cast<std::size_t>(i)] = state == 1;
  }
}

}  // namespace

// s is cleared first, so after Cancel it holds the blank defaults and not the caller's values. The
// fields are read while the dialog is still loaded.
bool Sequential_Options_Dialog(Sequential_Settings& s) {
  s = Sequential_Settings{};
  if (!gui::dialog_load(Sequential_Options_Form(s))) return false;
  bool ok = false;
  // Browse shows the same dialog again; OK and every other button leave the loop, and only OK sets
  // ok.
  for (;;) {
    const int button = gui::dialog_show();
    if (button == 1002) {
      browse_control_file();
      continue;
    }
    if (button == 1) {
      read_options(s);
      ok = true;
    }
    break;
  }
  gui::dialog_unload(101);
  return ok;
}

// Settings come from the command text or the dialog, then the log is opened, the number width is
// found from the files on disk, and each number is run in turn. Message_Unit is switched
// throughout: the runs write to the log, while the banner, the line per file and the closing
// summary go to the pane.
void Sequential_Runs(std::string_view command, const Run_Stages& stages) {
  korv::set_text(Control_File_Code, "");
  korv::set_text(Shell_Data_File_Ext(1), "");
  Message_Unit = io::stdout_unit;
  Run_Count = 0;
  Sequential_Settings s;
  const std::string text = left(command);
  if (!text.empty()) {
    std::string rest;
    if (!Parse_Sequential_Command(text, s, &rest)) {
      // the backup of the starting control file is made once its code is read
      if (!s.Code.empty() && io::file_exists(s.Code + ".pcr")) Copy_Run_File(s.Code + ".pcr", s.Code + "_init_save.pcr");
      command_error(rest);
    }
    // Counting goes on from the given number: a start count of 5 makes the first finished run
    // number 6.
    if (s.Start_Count_Given) Run_Count = s.Start_Count;
  } else {
    if (!Sequential_Options_Dialog(s)) {
      Show_Message("  Sequential run of Pravelin cancelled! ");
      return;
    }
    // In the dialog a multi-pattern job is recognised by its data file code containing
    // "multi_pattern".
    if (s.Series_Base.find("multi_pattern") != std::string::npos) Multi_Pattern_Job = true;
    if (s.Ext.empty()) s.Ext = ".dat";
  }
  // The dialog's extension may be typed without its point: "xy" becomes ".xy".
  if (!s.Ext.empty() && s.Ext[0] != '.') s.Ext = "." + s.Ext;
  korv::set_text(Control_File_Code, s.Code);
  korv::set_text(Shell_Data_File_Name(1), s.Series_Base + s.Ext);
  korv::set_text(Shell_Data_File_Ext(1), s.Ext);
  Temperature_File_Given = s.Temperature_Given;
  korv::set_text(Temperature_File, s.Temperature_File);
  const std::string code = s.Code;
  if (code.empty()) return;
  // A series asked for by its command text keeps the starting control file;
  // the dialog makes no backup.  Without the file there is nothing to keep:
  // its first run stops on it.
  if (!text.empty() && io::file_exists(code + ".pcr")) Copy_Run_File(code + ".pcr", code + "_init_save.pcr");

  // The log, written afresh.
  io::OpenSpec how;
  how.status = io::FileStatus::Replace;
  how.action = io::FileAction::Write;
  if (io::open_unit(Sequential_Log_Unit, code + ".log", how) != io::io_ok) {
    Error_Box("The log file " + code + ".log cannot be written");
    return;
  }
  Message_Unit = Sequential_Log_Unit;
  io::write_fmt(Sequential_Log_Unit, log_banner);
  io::write_fmt(Sequential_Log_Unit, "(a,a)", " => Analysis of data files of code: ", s.Series_Base);
  io::write_fmt(Sequential_Log_Unit, "(2(a,i4))", "    between  numbers ", s.First, " and ", s.Last);
  io::write_fmt(Sequential_Log_Unit, "(a,a)", " => The code of the starting *.pcr file is:", code);
  Message_Unit = io::stdout_unit;
  for (const char* line : pane_banner) Show_Message(line);

  const bool multi = Multi_Pattern_Job;
  // The width is judged by the smallest number because it shows the padding best: in a series from
  // 9 to 12, "09" reveals two digits where "12" does not.
  const int smallest = s.First < s.Last ? s.First : s.Last;
  const int width = Find_Series_Width(s.Series_Base, s.Ext, smallest, multi);
  if (width < 0) {
    // Names the last file tried in the error box: for 7 the search ended at width 2, so "07" is
    // shown. With eight digits or more no padded width was tried, and the plain number is shown.
    int last_width = own_digits(smallest) + 1;
    if (last_width > 8) last_width = 0;
    Show_Message("  Command line: " + text);
    Show_Message("  Initial file name: " + s.Series_Base + s.Ext);
    Error_Box("Abnormal end... Illegal format of data files' names!: " +
              Series_File_Name(s.Series_Base, smallest, last_width) + s.Ext);
    close_log();
    return;
  }
  const std::string dashes = "    " + std::string(76, '-');
  Show_Message("    ");
  Show_Message(dashes);
  Show_Message("    -- Running Pravelin (Version 6.10 - Nov2017-KXT TMW) in sequential mode ... ");
  Show_Message(dashes);
  Show_Message("    ");
  if (!text.empty()) {
    Show_Message("  Command line: " + text);
    Show_Message("    ");
  }
  Message_Unit = Sequential_Log_Unit;
  Save_Calc_Files = s.Keep_Options[4];

  // A series may run downwards: First 12 and Last 9 step by -1.
  const int step = s.Last < s.First ? -1 : 1;
  // The end test stands at the bottom, so Last itself is processed and equal numbers give exactly
  // one run.
  for (int n = s.First;; n += step) {
    const std::string name = Series_File_Name(s.Series_Base, n, width);
    korv::set_text(Shell_Data_File_Name(1), name);
    korv::set_text(Shell_Data_File_Ext(1), s.Ext);
    // A number without a data file is passed over and does not count as a run, so gaps in a series
    // are allowed. Multi-pattern jobs run for every number without this test.
    if (multi || io::file_exists(name + s.Ext)) {
      try {
        Run_Refinement(0, std::nullopt, stages);
      } catch (const Run_Abort&) {
        // The stop box has ended the program; the log keeps every line up to the stop.
        close_log();
        throw;
      }
      ++Run_Count;
      Message_Unit = io::stdout_unit;
      // Asked for after each run, since the phase and pattern counts decide which files are kept.
      // Without the callback, default values are used.
      const Run_Job_Values job = stages.Job_Values ? stages.Job_Values() : Run_Job_Values{};
      Show_Message(multi ? Series_Multi_Run_Line(Run_Count, job.Chi2) : Series_Run_Line(name + s.Ext, job.Chi2));
      Message_Unit = Sequential_Log_Unit;
      korv::os::delete_file(code + ".out");
      korv::os::delete_file(code + ".sum");
      const auto kept = Kept_File_Names(code, name, s.Keep_Options, job.NPATT, job.Nph, multi,
                                        [](int p) { return std::string(trimmed(Shell_Data_File_Name(p))); });
      // The sources carry the code in their names, which is the same for every run, so they are
      // copied to names of this data file before the next run can overwrite them. Sources that
      // were not written are skipped.
      for (const auto& [from, to] : kept)
        if (io::file_exists(from)) Copy_Run_File(from, to);
      io::write_fmt(Sequential_Log_Unit, "(a)", std::string(80, '-'));
    }
    if (n == s.Last) break;
  }
  // Closed before the summary, so that the lines below reach the pane.
  close_log();
  if (Run_Count == 0) {
    Show_Message(" WARNING!: No file processed! Check the input code for data files! ");
  } else {
    Show_Message_Int(" Number of processed files: ", Run_Count, 0.0f, 1);
    Show_Message(" => Normal end...Details in " + code + ".log file");
    // a result file that could not be kept is named in the log; say so here too
    if (!Write_Failures.empty()) Show_Message(" => Files could not be written: details in " + code + ".log file");
  }
}

}  // namespace refine
