// Program starts, the refinement run and its follow-up programs.
#include "tpv_launch.h"

#include <unistd.h>

#include <cstdlib>
#include <sstream>

#include "korv_file_names.h"
#include "korv_gui.h"
#include "korv_messages.h"
#include "korv_io_units.h"
#include "tpv_files.h"
#include "tpv_settings.h"

namespace tpv {

namespace gui = korv::gui;

namespace {

// The directory test is needed because access with X_OK also succeeds for a directory that may be
// searched.
bool executable(const std::string& path) {
  return !path.empty() && !korv::os::is_directory(path) && ::access(path.c_str(), X_OK) == 0;
}

// Walks the entries of PATH from left to right and gives the first full path that can be executed,
// or blank. An empty entry, as in "/usr/bin::/opt/bin", is skipped and does not stand for the
// current directory.
std::string on_path(const std::string& name) {
  const std::string path = korv::os::get_environment("PATH");
  size_t at = 0;
  // The last entry has no colon behind it, so its end is the length of the text and the next
  // position is one past that, which ends the loop. A position equal to the length is still a
  // valid start for substr and gives an empty entry.
  while (at <= path.size()) {
    size_t end = path.find(':', at);
    if (end == std::string::npos) end = path.size();
    const std::string dir = path.substr(at, end - at);
    if (!dir.empty() && executable(with_separator(dir) + name)) return with_separator(dir) + name;
    at = end + 1;
  }
  return {};
}

// A configured program is called by its settings key, so a blank VESTA path still gives "VESTA is
// not configured."
std::string display_name(const Program& p) { return p.configured && !p.key.empty() ? p.key : trim(p.name); }

void not_found_box(const Program& p, const std::string& where) {
  std::string text;
  if (trim(p.name).empty())
    text = display_name(p) + " is not configured.";
  else
    text = "Program " + trim(p.name) + " not found.\nLooked for " + where + ".";
  // Suite programs carry no key, so their box ends after the place that was searched.
  if (!p.key.empty()) text += "\nIts path is the key " + p.key + " of " + Settings_File_Path() + " (menu Settings).";
  gui::message_box(gui::BoxButtons::Ok, gui::BoxIcon::Exclamation, 1, text, "Program not found");
}

// The configured text as a program and its own arguments: split by its
// double quotes when it holds one, else the whole text is the path.
std::vector<std::string> configured_words(const std::string& text) {
  if (text.find('"') != std::string::npos) return korv::os::split_command_line(text);
  return {trim(text)};
}

}  // namespace

// The answer is a path or, for a program found through PATH, its bare name. Only the first
// configured word is looked for: "/opt/my ed/ed" +5 with its quotes looks for /opt/my ed/ed.
// where_looked is filled before each test, so it is set on success as well.
std::string Find_Program(const Program& p, std::string* where_looked) {
  std::vector<std::string> words = p.configured ? configured_words(p.name) : std::vector<std::string>{trim(p.name)};
  const std::string name = words.empty() ? std::string() : words[0];
  // Covers a blank setting and one whose split leaves no words.
  if (name.empty()) {
    if (where_looked) *where_looked = "nowhere (blank)";
    return {};
  }
  // A name with a separator is not searched for. A relative one is tested against the current
  // directory.
  if (name.find('/') != std::string::npos) {
    if (where_looked) *where_looked = "at " + name;
    return executable(name) ? name : std::string();
  }
  const std::string suite = Settings.Suite_Dir;
  // The name is joined directly to Suite_Dir, which therefore has to end in "/". With no suite
  // directory the joined path stays empty, and executable refuses an empty path.
  const std::string in_suite = suite.empty() ? std::string() : suite + name;
  const std::string suite_text = "in " + suite;
  // A windowed program through the search path, then in the suite directory
  // (the folder of the toolbar's own programs); a console one from the suite
  // directory, or by its bare name on the path when PRAVELIN is unset.
  if (p.form == Program_Form::Windowed) {
    if (where_looked) *where_looked = suite.empty() ? "on PATH" : "on PATH and " + suite_text;
    // The path that on_path gives only answers whether the program is there; the bare name is what
    // goes into the argument list.
    if (!on_path(name).empty()) return name;
    if (executable(in_suite)) return in_suite;
  } else if (!suite.empty()) {
    // With a suite directory set, a console program is looked for there alone. One that is only on
    // PATH counts as not found.
    if (where_looked) *where_looked = suite_text;
    if (executable(in_suite)) return in_suite;
  } else {
    if (where_looked) *where_looked = "on PATH (PRAVELIN is not set)";
    if (!on_path(name).empty()) return name;
  }
  return {};
}

std::vector<std::string> Program_Arguments(const Program& p, const std::string& found,
                                           const std::vector<std::string>& args) {
  std::vector<std::string> a;
  // The prefix words come first, so with a prefix such as xterm ... -e the terminal is what starts
  // and the program with its arguments becomes its command.
  if (p.form == Program_Form::Console) a = korv::os::split_command_line(Settings.Prefix);
  a.push_back(found);
  if (p.configured) {
    // Find_Program gives back only the program, so the configured text is split again here for its
    // own options. Word 0 is left out because found already stands for it: a quoted path followed
    // by -q gives {path, -q}, and the caller's arguments come after.
    const std::vector<std::string> words = configured_words(p.name);
    for (size_t i = 1; i < words.size(); ++i) a.push_back(words[i]);
  }
  for (const std::string& s : args) a.push_back(s);
  return a;
}

korv::os::ProcessResult Run_Program(const Program& p, int flags, const std::vector<std::string>& args, bool report) {
  korv::os::ProcessResult r;
  std::string where;
  const std::string found = Find_Program(p, &where);
  // Start_Process is not reached for a program that was not found. The error text is set even when
  // report is false, so a silent caller can still read the result.
  if (found.empty()) {
    r.error = "not found";
    if (report) not_found_box(p, where);
    return r;
  }
  // The current directory is taken at the moment of the start; relative names such as x.pcr in the
  // arguments depend on it.
  Start_Request req{Program_Arguments(p, found, args), flags, korv::os::current_directory()};
  r = Start_Process(req);
  if (!r.started && report)
    gui::message_box(gui::BoxButtons::Ok, gui::BoxIcon::Exclamation, 1,
                     "Unable to start " + req.args[0] + ": " + r.error, "Program not started");
  return r;
}

korv::os::ProcessResult Run_Suite_Program(std::string_view name, Program_Form form, int flags,
                                          const std::vector<std::string>& args, bool report) {
  // With configured false and a blank key the name is not split for options, and a box about it
  // does not point to the settings.
  return Run_Program(Program{std::string(name), form, false, ""}, flags, args, report);
}

std::string Data_Dialog_Filter() { return "Data files|*.dat; *.xys; *.uxd; *.int; *.acq; *.udf; *.csv; *.xrdml|"; }

bool Job_Needs_No_Data_File(const std::string& control_file) {
  std::istringstream in;
  korv::io::open_text_stream(control_file, in);
  std::string line;
  // The loop makes at most five reads, and the number line after "!Job" is read on top of them.
  // For COMM, !Job, 1, C, C, C, NPATT the five reads are COMM, !Job and the three C lines, so
  // NPATT is not seen.
  for (int i = 0; i < 5 && std::getline(in, line); ++i) {
    // Only the first 20 characters count; a keyword further to the right is ignored. A shorter
    // line is taken whole.
    const std::string head = line.substr(0, 20);
    if (head.find("NPATT") != std::string::npos) return true;
    if (head.find("!Job") != std::string::npos) {
      // The number line is read within the same one of the five reads; a job
      // type of 1 or -1 lets the scan go on (a later NPATT still counts).
      if (!std::getline(in, line)) return false;
      const char* s = line.c_str();
      char* end = nullptr;
      const long v = std::strtol(s, &end, 10);
      // end equals s when the line has no number at all, which is treated like a job type of 1.
      // The line "  -2   5   2" gives -2, magnitude 2, and so no data file is needed.
      if (end != s && std::labs(v) > 1) return true;
    }
  }
  return false;
}

// There are three ways through: no code starts the bare program, a code without its .pcr clears
// the code and starts the bare program, and a code with its .pcr gets arguments and is waited for.
// File names are relative, so the current directory must be the one of the working file.
void Run_Refinement_Program() {
  const std::string name = trim(Settings.Refinement_Program);
  // The form hangs on the first letter of the name alone: wpv2k is windowed, pv2k is a console
  // program.
  const bool windowed = !name.empty() && (name[0] == 'w' || name[0] == 'W');
  const Program_Form form = windowed ? Program_Form::Windowed : Program_Form::Console;
  const std::string code = trim(State.File_Code);
  korv::os::ProcessResult r;
  if (code.empty()) {
    r = Run_Suite_Program(name, form, 0);
  } else if (!file_exists(code + ".pcr")) {
    // No control file: the code is cleared and the program started in the
    // windowed form, the console one too.
    State.File_Code.clear();
    // Since the code is now blank, the follow-up test further down fails as well, although this
    // start may succeed.
    r = Run_Suite_Program(name, Program_Form::Windowed, 0);
  } else {
    bool have_data = false;
    for (const char* ext : {".dat", ".xys", ".uxd", ".udf", ".csv", ".xrdml", ".int"})
      if (file_exists(code + ext)) {
        have_data = true;
        break;
      }
    std::string data;
    // The control file is read only when none of the data files was found. If it says that no data
    // is needed, data stays empty and no dialog opens.
    if (!have_data && !Job_Needs_No_Data_File(code + ".pcr")) {
      gui::FileRequest req;
      // The dialog lists the usual data files; another (a GSAS file) is
      // given by its name.
      req.filter = Data_Dialog_Filter();
      req.title = "Select data file";
      req.flags = gui::file_must_exist | gui::file_append_ext;
      req.start_name = State.Data_File;
      std::string chosen;
      // Cancelling leaves at once: nothing is started, no follow-up runs, the menu is not
      // refreshed and the remembered data file stays as it was.
      if (!gui::select_file(req, chosen)) return;
      chosen = trim(chosen);
      State.Data_File = chosen;
      // The run starts in the working directory: a file there by its name,
      // one elsewhere by its path.
      const size_t sep = chosen.rfind('/');
      data = chosen;
      // Both directories get their closing separator before they are compared, so one that lacks
      // it still matches. In /w the choice /w/d.xys is passed as d.xys, while /data/run7.xys keeps
      // its path.
      if (sep != std::string::npos && with_separator(chosen.substr(0, sep)) == with_separator(korv::os::current_directory()))
        data = chosen.substr(sep + 1);
    }
    std::vector<std::string> args{code};
    if (windowed) {
      if (!data.empty()) args.push_back(data);
    } else {
      // The console form has fixed places, so the code fills the data place when no file was
      // chosen: {x, x, lprompt}, or {x, d.xys, lprompt} with one. The windowed form simply leaves
      // the place out.
      args.push_back(data.empty() ? code : data);
      args.push_back("lprompt");
    }
    // Flag 2 waits for the end of the run; the follow-ups look for result files by name and need
    // them written first.
    r = Run_Suite_Program(name, form, 2, args);
  }
  // The follow-ups run once the refinement has ended, whatever its status.
  if (r.started && !trim(State.File_Code).empty()) Run_Follow_Up_Programs();
  // The run and its follow-ups may have left new files in the directory, so the file-type items
  // are set afresh. This also happens after a start that failed.
  Set_File_Type_Menu_States();
}

// Element 0 is the program, and Edit_Text_File relies on it being there. Quotes decide first, then
// the first " -", and without either the whole setting is one path, so /opt/Program Files/ed stays
// in one piece.
std::vector<std::string> Editor_Arguments(std::string_view editor_setting, std::string_view file) {
  const std::string editor = trim(editor_setting);
  std::vector<std::string> a;
  if (editor.find('\'') != std::string::npos || editor.find('"') != std::string::npos) {
    a = korv::os::split_command_line(editor);
  } else if (const size_t opt = editor.find(" -"); opt != std::string::npos) {
    a.push_back(trim(editor.substr(0, opt)));
    // The tail begins at the blank before the first option, so "/opt/ed/ed -n" gives the path and
    // then -n. Further options become words of their own.
    for (const std::string& w : korv::os::split_command_line(editor.substr(opt))) a.push_back(w);
  } else {
    a.push_back(editor);
  }
  const std::string f = trim(file);
  if (!f.empty()) a.push_back(f);
  return a;
}

// This text is for display only; the start uses the list from Editor_Arguments. The tests run in
// the same order there, so the shown line and the list part program and options at the same place.
std::string Editor_Command_Text(std::string_view editor_setting, std::string_view file) {
  const std::string editor = trim(editor_setting);
  auto quoted = [](std::string_view s) { return s.find('\'') != std::string::npos || s.find('"') != std::string::npos; };
  std::string c;
  if (quoted(editor))
    c = editor;
  else if (const size_t opt = editor.find(" -"); opt != std::string::npos)
    c = "\"" + editor.substr(0, opt) + "\"" + editor.substr(opt);
  else
    c = "\"" + editor + "\"";
  const std::string f = trim(file);
  if (f.empty()) return c;
  // The quote test has to come before the blank test: a name holding both is shown as it is, with
  // no further quotes around it.
  if (quoted(f)) return c + "  " + f;
  if (f.find(' ') == std::string::npos) return c + " " + f;
  return c + " \"" + f + "\"";
}

void Edit_Text_File(std::string_view file) {
  if (!trim(Settings.Editor).empty()) {
    const std::vector<std::string> a = Editor_Arguments(Settings.Editor, file);
    // Written before the start, so the line appears even when the editor cannot be found.
    Write_Output_Line("Prog_Editor: " + Editor_Command_Text(Settings.Editor, file));
    // The program goes in as configured text and its options as arguments. Run_Program splits a
    // configured name only at double quotes, so a path with blanks stays whole.
    Program p{a[0], Program_Form::Windowed, true, "Editor"};
    Run_Program(p, 0, std::vector<std::string>(a.begin() + 1, a.end()));
    return;
  }
  // While the editor window is open, a second request returns without opening its file. Once the
  // window is gone the stored number finds nothing, and a new window takes its place.
  if (State.Editor_Window >= 0 && gui::find_window(State.Editor_Window)) return;
  gui::EditorOptions o;
  o.title = "Pravelin Suite Editor";
  State.Editor_Window = gui::open_editor_window(0, trim(file), o);
}

// The setting is a command line: the program and its options, split into
// words (quotes keep blanks in a word) and run without a shell; a setting
// that names an existing file is that program, blanks and all.
void Open_Url_In_Browser(std::string_view address) {
  const std::string browser = trim(Settings.Browser);
  if (browser.empty()) return;
  std::vector<std::string> words{browser};
  // The file test comes before the split, otherwise an existing program with blanks in its path
  // would be cut into words.
  if (!file_exists(browser)) words = korv::os::split_command_line(browser);
  if (words.empty()) return;
  // The address is one argument of its own, after the options, whatever characters it holds.
  words.push_back(trim(address));
  Run_Program(Program{words[0], Program_Form::Windowed, true, "Browser"}, 0,
              std::vector<std::string>(words.begin() + 1, words.end()));
}

void Open_Document(const std::string& path) {
  if (!file_exists(path)) {
    Write_Output_Line("File not found: " + path);
    return;
  }
  Run_Suite_Program("xdg-open", Program_Form::Windowed, 0, {path});
}

void View_Document(const std::string& path) {
  if (!file_exists(path)) {
    Write_Output_Line("File not found: " + path);
    return;
  }
  std::string reason;
  // help_file gives its reason for a failure, which goes into the box.
  if (!gui::help_file(path, reason))
    gui::message_box(gui::BoxButtons::Ok, gui::BoxIcon::Exclamation, 1, "Unable to open " + path + ": " + reason,
                     "Document not opened");
}

// ---- Follow-up programs ----

namespace {

// The order of the names is their priority: the first one present wins, and blank means none is
// there.
std::string first_existing(const std::vector<std::string>& names) {
  for (const std::string& n : names)
    if (file_exists(n)) return n;
  return {};
}

// Cuts the code at its first "_new": job_new gives job. Without it the code comes back whole and
// has_new is false.
std::string new_stem(const std::string& code, bool& has_new) {
  const size_t at = code.find("_new");
  has_new = at != std::string::npos;
  return has_new ? code.substr(0, at) : code;
}

// A start of the follow-ups (Automatic) that fails is not reported.
void viewer(const char* program, const std::string& file, Result_Mode mode, const char* sorry) {
  if (!file.empty()) {
    Run_Suite_Program(program, Program_Form::Windowed, 0, {file}, mode != Result_Mode::Automatic);
    return;
  }
  // After a run a missing file means no start. On request the viewer still starts, only without a
  // file, and a null sorry text just leaves out the message.
  if (mode == Result_Mode::Automatic) return;
  if (sorry) korv::Error_Message(sorry);
  Run_Suite_Program(program, Program_Form::Windowed, 0);
}

}  // namespace

// Fourier goes first and is waited for, so files it writes are there when the viewers look for
// theirs.
void Run_Follow_Up_Programs() {
  if (trim(State.File_Code).empty()) return;
  if (Settings.r_fourier) Run_Fourier_On_Results();
  if (Settings.r_c2006) Run_Curvidex2006_On_Results(Result_Mode::Automatic);
  if (Settings.r_cvd) Run_Curvidex_On_Results(Result_Mode::Automatic);
  if (Settings.r_lvs) Run_Lattiview_On_Results(Result_Mode::Automatic);
  if (Settings.r_vesta) Run_VESTA_On_Results(Result_Mode::Automatic);
}

void Run_Fourier_On_Results() {
  const std::string code = trim(State.File_Code);
  // A plain code.inp is taken alone. The numbered files _1 to _9 count only without it, and the
  // first gap or failed start ends the series.
  if (file_exists(code + ".inp")) {
    Run_Suite_Program("fourier", Program_Form::Windowed, 3, {code + ".inp"}, false);
    return;
  }
  for (int i = 1; i <= 9; ++i) {
    const std::string f = code + "_" + std::to_string(i) + ".inp";
    if (!file_exists(f)) return;
    if (!Run_Suite_Program("fourier", Program_Form::Windowed, 3, {f}, false).started) return;
  }
}

// For job_new the names with the full code come first, then job.prf and job_NP01.prf. For job the
// file job.xy is preferred to job_NP01.prf, which is the last choice.
std::string Curvidex2006_File(std::string_view code_text) {
  const std::string code = trim(code_text);
  bool has_new = false;
  const std::string stem = new_stem(code, has_new);
  std::vector<std::string> names{code + ".prf", code + "_1.prf", code + ".dat", code + ".xys", code + ".xy", code + "1.prf"};
  if (has_new) {
    names.push_back(stem + ".prf");
    names.push_back(stem + "_NP01.prf");
  } else {
    names.push_back(code + "_NP01.prf");
  }
  return first_existing(names);
}

// Only the .vesta name drops "_new"; the other names keep the full code. So job_new looks for
// job.vesta first and then for job_new.cif.
std::string VESTA_File(std::string_view code_text) {
  const std::string code = trim(code_text);
  bool has_new = false;
  const std::string stem = new_stem(code, has_new);
  // Only files found are given: the tested .vesta file itself.
  return first_existing({has_new ? stem + ".vesta" : code + ".vesta", code + ".cif", code + ".pgrid", code + "1.mcif",
                         code + "2.mcif", code + "3.mcif"});
}

void Run_Curvidex2006_On_Results(Result_Mode mode) {
  viewer("curvidex-2006", Curvidex2006_File(State.File_Code), mode, "Sorry, good file for Curvidex-2006 not found!");
}

void Run_Curvidex_On_Results(Result_Mode mode) {
  const std::string code = trim(State.File_Code);
  viewer("curvidex", first_existing({code + ".prf", code + "_1.prf", code + ".dat"}), mode,
         "Sorry, good file for Curvidex not found!");
}

void Run_Lattiview_On_Results(Result_Mode mode) {
  const std::string code = trim(State.File_Code);
  viewer("lattiview", first_existing({code + ".lvs", code + "1.lvs", code + ".klf"}), mode, nullptr);
}

void Run_Densiview_On_Results(Result_Mode mode) {
  const std::string code = trim(State.File_Code);
  viewer("densiview", first_existing({code + ".inp", code + ".bin"}), mode, nullptr);
}

// This does not go through viewer because the program is a configured path with its own options
// and key, but the rule for a missing file is the same.
void Run_VESTA_On_Results(Result_Mode mode) {
  const std::string file = VESTA_File(State.File_Code);
  if (file.empty() && mode == Result_Mode::Automatic) return;
  const Program p{Settings.VESTA, Program_Form::Windowed, true, "VESTA"};
  const bool report = mode != Result_Mode::Automatic;  // a blank path after a run: nothing, unreported
  if (file.empty())
    Run_Program(p, 0, {}, report);
  else
    Run_Program(p, 0, {file}, report);
}

}  // namespace tpv
