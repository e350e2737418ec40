#include "quillbox_run.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <utility>
#include <vector>

#include "korv_gui.h"
#include "korv_io_units.h"
#include "korv_messages.h"
#include "korv_os.h"
#include "korv_text.h"
#include "quillbox_files.h"
#include "quillbox_settings.h"
#include "quillbox_state.h"
#include "refine_job_model.h"

namespace quillbox {

namespace {

namespace gui = korv::gui;
namespace os = korv::os;

// The result files of the Editor menu: extension and command.
const std::pair<const char*, int> result_files[] = {
    {"pcr", 40023}, {"dat", 40029}, {"irf", 40010}, {"shp", 40011}, {"cor", 40019}, {"mic", 40030},
    {"out", 40025}, {"sym", 40032}, {"bac", 40026}, {"sum", 40024}, {"sub", 40027}, {"hkl", 40028},
    {"int", 40031}, {"atm", 40033}, {"dis", 40034}, {"inp", 40035}};

std::string folder_of(const std::string& code) {
  const std::string d = Directory_Part(code);
  return d.empty() ? std::string(".") : d;
}

bool exists(const std::string& path) { return os::file_size(path) >= 0 && !os::is_directory(path); }

// A start that failed: a box naming the program and its settings key.
void report_start_failure(const std::string& what, const std::string& key, const std::string& reason) {
  const std::string where = key.empty() ? std::string("It is looked for on the PATH.")
                                        : "Its command is the \"" + key + "\" line of " + Settings_File_Name() + ".";
  korv::Error_Message(what + " could not be started: " + reason + ".\n" + where);
}

std::string absolute(const std::string& path) {
  std::error_code ec;
  const std::filesystem::path p = std::filesystem::absolute(path, ec);
  return ec ? path : p.lexically_normal().string();
}

// A data file beside the job: CODE.dat, CODE.int or CODE.csv.
bool data_file_beside(const std::string& code) {
  for (const char* e : {".dat", ".int", ".csv"})
    if (exists(code + e)) return true;
  return false;
}

// The last messages of a run, from its standard output kept in path: the
// last six lines that hold something, each trimmed; blank when none.
std::string last_messages(const std::string& path) {
  std::vector<std::string> lines;
  korv::io::read_file_records(
      path,
      [&](std::string_view record) {
        std::string_view t = korv::trimmed(record);
        t.remove_prefix(std::min(t.size(), t.find_first_not_of(' ')));
        if (!t.empty()) lines.emplace_back(t);
        if (lines.size() > 12) lines.erase(lines.begin(), lines.begin() + 6);
        return true;
      },
      true);
  std::string out;
  for (size_t i = lines.size() > 6 ? lines.size() - 6 : 0; i < lines.size(); ++i)
    out += (out.empty() ? "" : "\n") + lines[i];
  return out;
}

// A file of its own in the temporary directory for a run's output; blank
// when none can be made.
std::string run_output_file() {
  std::error_code ec;
  std::string pattern = (std::filesystem::temp_directory_path(ec) / "quillbox_run_XXXXXX.txt").string();
  const int fd = ::mkstemps(pattern.data(), 4);
  if (fd < 0) return {};
  ::close(fd);
  return pattern;
}

}  // namespace

void Set_Result_Menu_State() {
  const std::string code = Editor_State.Job_Code;
  const std::string dir = folder_of(code), stem = Name_Part(code);
  for (const auto& [ext, command] : result_files) {
    // A blank code matches every file of the extension.
    const bool any = os::count_files(dir, stem + "*." + ext) > 0;
    gui::menu_set_enabled(command, any);
  }
}

void Show_File(const std::string& path) {
  const std::string editor(korv::trimmed(Editor_Settings.Editor_Command));
  if (editor.empty()) {
    gui::EditorOptions o;
    o.modal = true;
    o.drop_others = true;  // the main window serves no command meanwhile
    o.title = "External Quillbox Text Editor";
    std::string reason;
    if (gui::open_editor_window(0, path, o, reason) < 0)
      korv::Error_Message("The file " + path + " cannot be read: " + reason + ".");
    return;
  }
  // the whole setting is the program (a path with blanks is one), the file
  // its one argument
  Process_Request r;
  r.Args = {editor, std::string(korv::trimmed(path))};
  r.Wait = true;
  std::string reason;
  int status = 0;
  if (!Start_Process(r, reason, status)) report_start_failure("The editor \"" + editor + "\"", "Editor", reason);
}

void View_Job_File(const std::string& ext) {
  const std::string code = Editor_State.Job_Code;
  const std::string dir = folder_of(code), stem = Name_Part(code);
  const std::vector<os::DirEntry> found = os::list_directory(dir, stem + "*." + ext, true);
  if (found.empty()) {
    // none matches: the editor on a blank name
    Show_File("");
    return;
  }
  const std::string d = Directory_Part(code);
  Show_File(d.empty() ? found.front().name : d + Editor_Settings.Dir_Separator + found.front().name);
}

void View_Unsaved_Control_File() {
  std::string text, reason;
  if (!Job_File_Text(text, reason)) {
    korv::Error_Message("The job cannot be shown: " + reason + ".");
    return;
  }
  // A file of its own in the temporary directory: no job's "Unsaved.pcr" is
  // replaced or deleted.
  std::error_code ec;
  std::string pattern = (std::filesystem::temp_directory_path(ec) / "Unsaved_XXXXXX.pcr").string();
  const int fd = ::mkstemps(pattern.data(), 4);
  if (fd < 0) {
    korv::Error_Message("No temporary file could be made for the unsaved job.");
    return;
  }
  ::close(fd);
  if (!Write_File_Replacing(pattern, text, reason)) {
    std::remove(pattern.c_str());
    korv::Error_Message("The unsaved job cannot be written: " + reason + ".");
    return;
  }
  Show_File(pattern);
  std::remove(pattern.c_str());
}

void Run_Refinement_Program() {
  Editor_State_Type& e = Editor_State;
  std::string code = e.Job_Code;
  if (code.empty() && !e.Has_Job) {
    gui::FileRequest r;
    r.flags = gui::file_change_dir;
    r.filter = "Pravelin Input File|*.pcr|";
    r.title = "Pravelin Files (PCR)";
    std::string name;
    if (!gui::select_file(r, name) || name.empty()) return;
    code = Without_Extension(name);
  } else if (e.Has_Job && !e.Saved_Flag) {
    // the program reads the file: a job not saved since its load is saved first
    if (!Save_Control_File()) return;
    code = e.Job_Code;
  }
  if (code.empty()) return;
  const std::string dir = Directory_Part(code);
  const std::string bare = Name_Part(code);
  const std::string run_dir = dir.empty() ? os::current_directory() : absolute(dir);
  std::string data;
  const refine::Job_Model_Type& job = refine::Job;
  if (e.Has_Job && job.Options.Single_Layout) {
    const int job_kind = job.Patterns.size() >= 1 ? job.Patterns(1).Job : 0;
    if (!data_file_beside(code) && std::abs(job_kind) <= 1) {
      gui::FileRequest r;
      r.flags = gui::file_prompt;
      r.filter = "Pravelin Data File|*.dat;*.int;*.csv|";
      r.title = "Pravelin Files (DAT, INT, etc)";
      std::string name;
      if (gui::select_file(r, name) && !name.empty()) {
        // a data file beside the control file by its name, any other with
        // its folder; its extension is kept, the run reads it as named
        const std::string chosen = absolute(name);
        data = absolute(Directory_Part(chosen)) == run_dir ? Name_Part(chosen) : chosen;
      }
    }
  }
  const std::string exe = Editor_Settings.Refinement_Exe;
  Process_Request r;
  r.Args = os::split_command_line(exe);
  const bool no_program = r.Args.empty();
  r.Args.push_back(bare);
  if (!data.empty()) r.Args.push_back(data);
  r.Directory = run_dir;
  r.Wait = true;
  // the run's messages go to the terminal and are kept for a failure's box
  r.Output = no_program ? std::string() : run_output_file();
  std::string reason;
  int status = 0;
  // A run that did not start is named; the reload question follows all the same.
  if (no_program) {
    korv::Error_Message("No refinement program is set: it is the \"Pravelin\" line of " + Settings_File_Name() + ".");
  } else if (!Start_Process(r, reason, status)) {
    report_start_failure("The refinement program \"" + exe + "\"", "Pravelin", reason);
  } else if (status != 0) {
    const std::string why = r.Output.empty() ? std::string() : last_messages(r.Output);
    korv::Error_Message("The refinement program \"" + exe + "\" stopped with exit status " + std::to_string(status) +
                        " on " + bare + ".pcr" + (data.empty() ? std::string() : " and " + data) + ".\n" +
                        (why.empty() ? "Its messages are on the terminal quillbox was started from."
                                     : "Its last messages:\n" + why));
  }
  if (!r.Output.empty()) std::remove(r.Output.c_str());
  if (korv::Question_Message("Re-load PCR File?") == gui::exit_yes) {
    e.Job_Code = code;
    Load_Control_File();
  }
}

void Print_Job_File() {
  gui::FileRequest r;
  r.filter = "Pravelin Files|*.pcr;*.out|";
  r.title = "Print Pravelin Files";
  std::string name;
  if (!gui::select_file(r, name) || name.empty()) return;
  // The printer chosen in the print dialog, which opens on a portrait
  // page; a Cancel there prints nothing.
  gui::PrintOptions o;
  o.to_printer = true;
  o.printer.start_portrait = true;
  if (!gui::print_dialog(o.printer)) return;
  std::string reason;
  if (!gui::print_text_file(name, o, reason)) korv::Error_Message("The file " + name + " was not printed: " + reason);
}

void Show_About_Box() {
  if (!gui::dialog_load(102)) return;
  gui::dialog_put_string(1351, "Quillbox (version 2.00)");
  gui::dialog_put_string(1312, "Apr-2005");
  gui::dialog_show();
  gui::dialog_unload(102);
}

void Show_Help_Page(const std::string& page) { gui::help_show(Editor_Settings.Help_Dir + page); }

void Start_Companion(const std::string& program) {
  Process_Request r;
  r.Args = {program};
  std::string reason;
  int status = 0;
  if (!Start_Process(r, reason, status)) report_start_failure("The program \"" + program + "\"", "", reason);
}

}  // namespace quillbox
