// Sequential mode of the windowed refinement.
#include "refine_sequential.h"

#include <cerrno>
#include <cstdlib>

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

std::string left(std::string_view s) {
  const std::string a = korv::adjustl(s);
  return std::string(trimmed(a));
}

// The first blank-separated word of text; text becomes the left-adjusted rest.
std::string take_word(std::string& text) {
  const std::size_t blank = text.find_first_of(" ,");
  std::string word = text.substr(0, blank);
  text = blank == std::string::npos ? std::string() : left(text.substr(blank + 1));
  return word;
}

bool read_integer(std::string_view word, int& v) {
  const std::string t(word);
  if (t.empty()) return false;
  char* stop = nullptr;
  errno = 0;
  const long x = std::strtol(t.c_str(), &stop, 10);
  if (errno != 0 || stop == t.c_str() || *stop != '\0' || x < -2147483647L || x > 2147483647L) return false;
  v = static_cast<int>(x);
  return true;
}

int own_digits(int n) { return static_cast<int>(std::to_string(n).size()); }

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

void command_error(std::string_view text) {
  Show_Message("  ==> Error in command line! cmd_line=" + std::string(trimmed(text)));
  Stop_Warning_Box("Pravelin stopped!", 1);
}

std::string at_column(std::string line, std::size_t column, std::string_view text) {
  if (line.size() < column - 1) line.resize(column - 1, ' ');
  line.resize(column - 1);
  return line + std::string(text);
}

void close_log() {
  if (io::unit_connected(Sequential_Log_Unit)) io::close_unit(Sequential_Log_Unit);
  Message_Unit = io::stdout_unit;
}

}  // namespace

bool Parse_Sequential_Command(std::string_view text, Sequential_Settings& s) {
  s = Sequential_Settings{};
  std::string t = left(text);
  if (t.find(' ') == std::string::npos) return false;
  s.Code = take_word(t);
  if (t.find(' ') == std::string::npos) return false;
  const std::string data = take_word(t);
  const std::size_t dot = data.rfind('.');
  if (dot == std::string::npos) {
    s.Series_Base = data;
    s.Ext = ".dat";
  } else {
    s.Series_Base = data.substr(0, dot);
    s.Ext = data.substr(dot);
  }
  if (!read_integer(take_word(t), s.First) || !read_integer(take_word(t), s.Last)) return false;
  // "-temp" first: what follows it is the file, what precedes it the options.
  const std::size_t temp = t.find("-temp");
  if (temp != std::string::npos) {
    s.Temperature_Given = true;
    s.Temperature_File = left(t.substr(temp + 5));
    t = left(t.substr(0, temp));
  }
  if (t.empty()) return true;
  for (bool& option : s.Keep_Options) {
    if (t.empty()) break;
    option = t[0] == 'y' || t[0] == 'Y';
    t = left(t.substr(1));
  }
  if (!t.empty()) {
    s.Start_Count_Given = true;
    if (!read_integer(take_word(t), s.Start_Count)) s.Start_Count = 0;
  }
  return true;
}

std::string Series_File_Name(std::string_view base, int n, int width) {
  const std::string w = std::to_string(width > 0 ? width : own_digits(n));
  if (width > 0) return std::string(base) + io::fmt("(i" + w + "." + w + ")", n);
  return std::string(base) + std::to_string(n);
}

int Find_Series_Width(std::string_view base, std::string_view ext, int smallest, bool multi_pattern) {
  if (multi_pattern || io::file_exists(Series_File_Name(base, smallest, 0) + std::string(ext))) return 0;
  for (int p = 8; p >= own_digits(smallest) + 1; --p) {
    if (io::file_exists(Series_File_Name(base, smallest, p) + std::string(ext))) return p;
  }
  return -1;
}

std::vector<std::pair<std::string, std::string>> Kept_File_Names(
    std::string_view code_in, std::string_view name_in, const std::array<bool, 5>& options, int npatt, int nph,
    bool multi_pattern, const std::function<std::string(int)>& data_name) {
  std::vector<std::pair<std::string, std::string>> kept;
  const std::string code(trimmed(code_in)), name(trimmed(name_in));
  const int phases = nph < 0 ? 0 : (nph > 9 ? 9 : nph);
  const int patterns = npatt < 1 ? 1 : (npatt > max_patterns ? max_patterns : npatt);
  if (options[0]) {
    if (multi_pattern) {
      for (int p = 1; p <= patterns; ++p)
        kept.emplace_back(code + "_" + std::to_string(p) + ".prf", data_name(p) + ".prf");
    } else {
      kept.emplace_back(code + ".prf", name + ".prf");
    }
  }
  if (options[1]) {
    if (multi_pattern) {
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

std::string Series_Run_Line(std::string_view data_file, float chi2) {
  const std::string line = at_column("", 6, " ## Pravelin processing " + std::string(trimmed(data_file)));
  return at_column(line, 70, ": Chi2 = " + io::fmt("(g12.3)", chi2));
}

std::string Series_Multi_Run_Line(int run_count, float chi2) {
  const std::string line =
      at_column("", 6, " ## Pravelin processing sequential multi_pattern file number: " + io::fmt("(i3)", run_count));
  return at_column(line, 72, ": Chi2 = " + io::fmt("(g12.3)", chi2));
}

Dialog_Form Sequential_Options_Form(const Sequential_Settings& s) {
  using C = Dialog_Control;
  Dialog_Form f;
  f.id = 101;
  f.caption = "Pravelin Sequential Options";
  f.default_button = 1;
  f.controls = {
      {0, C::Group, "Starting PCR File", 0},
      {1007, C::Edit, s.Code, 0},
      {1002, C::Button, "Browse", 0},
      {0, C::Group, "Data File Code", 0},
      {1009, C::Edit, s.Series_Base, 0},
      {0, C::Label, "Extension:", 0},
      {1011, C::Edit, s.Ext, 0},
      {0, C::Label, "First:", 0},
      {1014, C::Spin, "", s.First},
      {0, C::Label, "Last:", 0},
      {1015, C::Spin, "", s.Last},
      {1017, C::Check, "Save PRF files", s.Keep_Options[0] ? 1 : 0},
      {1018, C::Check, "Save HKL files of each phase", s.Keep_Options[1] ? 1 : 0},
      {1019, C::Check, "Save MIC/STR/SIZ files of each phase", s.Keep_Options[2] ? 1 : 0},
      {1020, C::Check, "Save DIS files of each phase", s.Keep_Options[3] ? 1 : 0},
      {1001, C::Check, "Save CALC files", s.Keep_Options[4] ? 1 : 0},
      {1, C::Button, "OK", 0},
      {2, C::Button, "Cancel", 0},
  };
  return f;
}

namespace {
const Dialog_Control* control(const Dialog_Form& f, int id) {
  for (const auto& c : f.controls)
    if (c.id == id) return &c;
  return nullptr;
}
Dialog_Control* control(Dialog_Form& f, int id) {
  for (auto& c : f.controls)
    if (c.id == id) return &c;
  return nullptr;
}
}  // namespace

void Read_Sequential_Options_Form(const Dialog_Form& f, Sequential_Settings& s) {
  auto text = [&](int id) { return control(f, id) ? left(control(f, id)->text) : std::string(); };
  auto value = [&](int id) { return control(f, id) ? control(f, id)->value : 0; };
  s.Code = text(1007);
  s.Series_Base = text(1009);
  s.Ext = text(1011);
  s.First = value(1014);
  s.Last = value(1015);
  const int checks[5] = {1017, 1018, 1019, 1020, 1001};
  for (int i = 0; i < 5; ++i) s.Keep_Options[static_cast<std::size_t>(i)] = value(checks[i]) == 1;
}

int Queue_Dialog_Runner(Dialog_Form& form, const std::function<void(int, Dialog_Form&)>& on_button) {
  auto note = [&](std::string_view head) {
    std::string line = std::string(head) + " " + std::to_string(form.id) + " " + gui::quoted(form.caption);
    for (const auto& c : form.controls) {
      if (c.id == 0) continue;
      line += " " + std::to_string(c.id) + "=";
      line += (c.kind == Dialog_Control::Edit) ? gui::quoted(trimmed(c.text)) : std::to_string(c.value);
    }
    gui::recording_note(line);
  };
  note("dialog shown");
  // The fields report their values while the dialog is up.
  const bool fields_were_on = gui::message_enabled(gui::MessageKind::FieldChanged);
  gui::enable_message(gui::MessageKind::FieldChanged, true);
  struct Restore {
    bool on;
    ~Restore() { gui::enable_message(gui::MessageKind::FieldChanged, on); }
  } restore{fields_were_on};
  for (;;) {
    const gui::Message m = gui::wait_message();
    if (m.kind == gui::MessageKind::CloseRequest) {
      note("dialog closed");
      return 0;
    }
    if (m.dialog != form.id) continue;
    if (m.kind == gui::MessageKind::FieldChanged) {
      if (Dialog_Control* c = control(form, m.value1); c && c->kind != Dialog_Control::Edit) c->value = m.value2;
      continue;
    }
    if (m.kind != gui::MessageKind::PushButton) continue;
    if (m.value1 == 1 || m.value1 == 2) {
      note(m.value1 == 1 ? "dialog ok" : "dialog cancelled");
      return m.value1 == 1 ? 1 : 0;
    }
    if (on_button) on_button(m.value1, form);
  }
}

Dialog_Runner Show_Dialog_Form = Queue_Dialog_Runner;

bool Sequential_Options_Dialog(Sequential_Settings& s) {
  s = Sequential_Settings{};
  Dialog_Form form = Sequential_Options_Form(s);
  auto browse = [](int button, Dialog_Form& f) {
    if (button != 1002) return;
    gui::FileRequest r;
    r.title = "Select PCR file";
    r.filter = "Starting PCR File (*.pcr)|*.pcr|";
    r.flags = 40;  // change to the file's directory, append the extension
    std::string chosen;
    if (!gui::select_file(r, chosen)) return;
    std::string name, dir;
    Split_Path(chosen, name, dir);
    if (!dir.empty()) korv::set_text(Working_Dir, dir);
    const std::size_t dot = name.rfind('.');
    if (Dialog_Control* c = control(f, 1007)) c->text = dot == std::string::npos ? name : name.substr(0, dot);
  };
  const int exit = Show_Dialog_Form ? Show_Dialog_Form(form, browse) : 0;
  if (exit != 1) return false;
  Read_Sequential_Options_Form(form, s);
  return true;
}

void Sequential_Runs(std::string_view command, const Run_Stages& stages) {
  korv::set_text(Control_File_Code, "");
  korv::set_text(Shell_Data_File_Ext(1), "");
  Message_Unit = io::stdout_unit;
  Run_Count = 0;
  Sequential_Settings s;
  const std::string text = left(command);
  if (!text.empty()) {
    if (!Parse_Sequential_Command(text, s)) command_error(text);
    if (s.Start_Count_Given) Run_Count = s.Start_Count;
  } else {
    if (!Sequential_Options_Dialog(s)) {
      Show_Message("  Sequential run of Pravelin cancelled! ");
      return;
    }
    if (s.Series_Base.find("multi_pattern") != std::string::npos) Multi_Pattern_Job = true;
    if (s.Ext.empty()) s.Ext = ".dat";
  }
  if (!s.Ext.empty() && s.Ext[0] != '.') s.Ext = "." + s.Ext;
  korv::set_text(Control_File_Code, s.Code);
  korv::set_text(Shell_Data_File_Name(1), s.Series_Base + s.Ext);
  korv::set_text(Shell_Data_File_Ext(1), s.Ext);
  Temperature_File_Given = s.Temperature_Given;
  korv::set_text(Temperature_File, s.Temperature_File);
  const std::string code = s.Code;
  if (code.empty()) return;
  // The starting control file is kept, whichever way the series was asked for.
  korv::os::copy_file(code + ".pcr", code + "_init_save.pcr");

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
  const int smallest = s.First < s.Last ? s.First : s.Last;
  const int width = Find_Series_Width(s.Series_Base, s.Ext, smallest, multi);
  if (width < 0) {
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

  const int step = s.Last < s.First ? -1 : 1;
  for (int n = s.First;; n += step) {
    const std::string name = Series_File_Name(s.Series_Base, n, width);
    korv::set_text(Shell_Data_File_Name(1), name);
    korv::set_text(Shell_Data_File_Ext(1), s.Ext);
    if (multi || io::file_exists(name + s.Ext)) {
      try {
        Run_Refinement(0, std::nullopt, stages);
      } catch (const Run_Abort& abort) {
        // The series ends here; its log keeps every line up to the stop.
        io::write_fmt(Sequential_Log_Unit, "(a)",
                      " => The sequential series stopped at data file " + name + s.Ext + ": " + left(abort.message));
        close_log();
        throw;
      }
      ++Run_Count;
      Message_Unit = io::stdout_unit;
      const Run_Job_Values job = stages.Job_Values ? stages.Job_Values() : Run_Job_Values{};
      Show_Message(multi ? Series_Multi_Run_Line(Run_Count, job.Chi2) : Series_Run_Line(name + s.Ext, job.Chi2));
      Message_Unit = Sequential_Log_Unit;
      korv::os::delete_file(code + ".out");
      korv::os::delete_file(code + ".sum");
      const auto kept = Kept_File_Names(code, name, s.Keep_Options, job.NPATT, job.Nph, multi,
                                        [](int p) { return std::string(trimmed(Shell_Data_File_Name(p))); });
      for (const auto& [from, to] : kept)
        if (io::file_exists(from)) korv::os::copy_file(from, to);
      io::write_fmt(Sequential_Log_Unit, "(a)", std::string(80, '-'));
    }
    if (n == s.Last) break;
  }
  close_log();
  if (Run_Count == 0) {
    Show_Message(" WARNING!: No file processed! Check the input code for data files! ");
  } else {
    Show_Message_Int(" Number of processed files: ", Run_Count, 0.0f, 1);
    Show_Message(" => Normal end...Details in " + code + ".log file");
  }
}

}  // namespace refine
