#include "curvidex_launch.h"

#include <algorithm>
#include <filesystem>

#include "curvidex_peak_files.h"
#include "curvidex_plot_state.h"
#include "curvidex_preferences.h"
#include "korv_file_names.h"
#include "korv_gui.h"
#include "korv_io_replace.h"
#include "korv_messages.h"
#include "korv_os.h"

namespace curvidex {

namespace fs = std::filesystem;
namespace gui = korv::gui;

bool Start_By_Process(const std::vector<std::string>& args, bool wait, std::string& reason) {
  const korv::os::ProcessResult r =
      korv::os::start_process(args, wait ? korv::os::process_wait : 0, [] { gui::serve_events(); });
  if (!r.started) reason = r.error;
  return r.started;
}

Start_Function Program_Starter = Start_By_Process;
int Text_Window = -1;
std::vector<int> Text_Windows;

std::string Program_Setting(const std::string& preference, const std::string& fallback) {
  const std::string p = Trimmed(preference);
  return p.empty() ? fallback : p;
}

namespace {

void Missing_Box(const std::string& what, const std::string& setting) {
  gui::message_box(gui::BoxButtons::Ok, gui::BoxIcon::Exclamation, 1,
                   "Unable to start " + what + ".\rCheck the setting " + setting + ".", "Curvidex-2006");
}

bool Start(std::vector<std::string> args, bool wait, const std::string& setting) {
  std::string reason;
  if (Program_Starter(args, wait, reason)) return true;
  Missing_Box(args.empty() ? std::string("(nothing)") : args[0] + (reason.empty() ? "" : " (" + reason + ")"), setting);
  return false;
}

std::string Absolute(const std::string& name) {
  if (name.empty()) return name;
  std::error_code ec;
  const fs::path p = fs::absolute(name, ec);
  return ec ? name : p.lexically_normal().string();
}

// An open dialog whose chosen file's folder becomes the current one (the
// programs started on the file start there); a name typed without an
// extension gets the filter's.
std::string Choose_File(const char* filter, const char* title) {
  gui::FileRequest rq;
  rq.filter = filter;
  rq.title = title;
  rq.flags = gui::file_change_dir | gui::file_append_ext;
  std::string name;
  if (!gui::select_file(rq, name)) return {};
  return Absolute(name);
}

// The programs a document opens with.
enum class Viewer { Text_Editor, Web_Navigator, Pdf_Reader };

// A document of the suite's Docs folder in its viewer (a document that is
// not there is the viewer's to report).
bool Open_Document(const std::string& name, Viewer viewer) {
  const std::string path = Plot_Config.pravelin_path + Plot_Config.sep + "Docs" + Plot_Config.sep + name;
  switch (viewer) {
    case Viewer::Text_Editor:
      return Run_Configured(Program_Setting(Plot_Preferences.Text_Editor, Plot_Config.text_editor), "text_editor",
                            {path});
    case Viewer::Web_Navigator:
      return Run_Configured(Program_Setting(Plot_Preferences.Web_Navigator, Plot_Config.web_navigator),
                            "web_navigator", {path});
    case Viewer::Pdf_Reader: break;
  }
  return Run_Configured(Program_Setting(Plot_Preferences.PDF_Reader, Plot_Config.pdf_reader), "pdf_reader", {path});
}

// The navigator on the address (on none when it is blank).
bool Open_Web(const std::string& address) {
  std::vector<std::string> args;
  if (!Trimmed(address).empty()) args.push_back(Trimmed(address));
  return Run_Configured(Program_Setting(Plot_Preferences.Web_Navigator, Plot_Config.web_navigator), "web_navigator",
                        args);
}

}  // namespace

namespace {

// The outside programs the peak files are written for: exe_table slot, the
// name in boxes, the Run item's file dialog, and the question asked after
// the peaks are saved.
struct Peak_Program {
  int slot;
  bool built;  // a program of this suite
  const char* name;
  const char* filter;
  const char* title;
  const char* question;
  const char* running;
};
constexpr Peak_Program Dicvol{7, false, "DICVOL06", "Select DICVOL06 file (*.dic)|*.dic;*.dic04;*.dic06|",
                              "Run DICVOL06 program", "Do you want to run DICVOL06?", "Running DICVOL06"};
constexpr Peak_Program Treor{9, false, "TREOR90", "Select TREOR90 file (*.inp)|*.inp|", "Run TREOR90 program",
                             "Do you want to run TREOR90?", "Running TREOR90"};
constexpr Peak_Program Ito{11, false, "ITO15", "Select ITO15 file (*.ito)|*.ito|", "Run ITO15 program",
                           "Do you want to run ITO15?", "Running ITO15"};
constexpr Peak_Program Propscan{8, true, "PROPSCAN", "Select propscan file (*.sat)|*.sat;*.klf|",
                                "Run PROPSCAN program", "Do you want to run propscan?", "Running Propscan"};

// ITO reads its input under one name in the current folder.
constexpr const char* Ito_Input = "ito_inp.dat";

// The file copied to ito_inp.dat (an older one replaced whole); a box
// names both files and the reason when it fails.
bool Copy_To_Ito_Input(const std::string& file) {
  std::string reason;
  if (korv::io::copy_file_replacing(file, Ito_Input, reason)) return true;
  gui::message_box(gui::BoxButtons::Ok, gui::BoxIcon::Exclamation, 1,
                   "Unable to copy " + file + " to " + Ito_Input + ": " + reason, "Curvidex-2006");
  return false;
}

std::string Suite_Program_Path(int slot) {
  const Plot_Config_Type& c = Plot_Config;
  if (c.pravelin_path.empty()) return {};
  const std::string path = c.pravelin_path + c.sep + Trimmed(c.exe_table[static_cast<size_t>(slot - 1)]);
  std::error_code ec;
  return fs::is_regular_file(path, ec) ? path : std::string();
}

// The indexing programs are not built with the suite: one put in the suite
// folder is used, otherwise a box says so (and where the peaks went).
bool Program_Present(const Peak_Program& p, const std::string& written) {
  if (!Suite_Program_Path(p.slot).empty()) return true;
  const std::string exe = Trimmed(Plot_Config.exe_table[static_cast<size_t>(p.slot - 1)]);
  const std::string& folder = Plot_Config.pravelin_path;
  std::string text = std::string(p.name) + (p.built ? " is not found: " : " is not part of this suite, and ") +
                     "no \"" + exe + "\" is in the suite folder" + (folder.empty() ? std::string(" ($PRAVELIN is not set)") : " " + folder) + ".";
  if (!written.empty()) text = "The peaks are written in " + written + ".\r" + text + "\rRun it on that file yourself.";
  gui::message_box(gui::BoxButtons::Ok, gui::BoxIcon::Information, 1, text, "Curvidex-2006");
  return false;
}

}  // namespace

bool Run_Suite_Program(int slot, const std::vector<std::string>& arguments, bool wait) {
  const Plot_Config_Type& c = Plot_Config;
  const std::string exe = Trimmed(c.exe_table[static_cast<size_t>(slot - 1)]);
  if (c.pravelin_path.empty()) {
    Missing_Box(exe, "pravelin_path (the suite directory, $PRAVELIN)");
    return false;
  }
  const std::string path = c.pravelin_path + c.sep + exe;
  std::error_code ec;
  if (!fs::exists(path, ec)) {
    Missing_Box(path, "pravelin_path (the suite directory, $PRAVELIN)");
    return false;
  }
  std::vector<std::string> args{path};
  for (const std::string& a : arguments)
    if (!a.empty()) args.push_back(a);
  return Start(args, wait, "pravelin_path");
}

bool Run_Configured(const std::string& command, const std::string& setting, const std::vector<std::string>& arguments,
                    bool wait) {
  std::vector<std::string> args = korv::os::split_command_line(Trimmed(command));
  if (args.empty()) {
    Missing_Box("the program of " + setting, setting + " (blank)");
    return false;
  }
  for (const std::string& a : arguments)
    if (!a.empty()) args.push_back(a);
  return Start(args, wait, setting);
}

std::string Job_File(const std::string& ext) {
  const std::string& job = Plot_Config.last_job;
  const size_t dot = job.rfind('.');
  if (Trimmed(job).empty() || dot == std::string::npos) return {};
  // The job up to its last "." and the extension as given ("1.lvs" too);
  // a job whose only dots are its folders' keeps its whole name, so that
  // the file is the job's and not one beside a folder.
  const std::string name =
      (dot < korv::folder_part(job).size() ? Trimmed(job) : job.substr(0, dot)) + ext;
  std::error_code ec;
  return fs::exists(name, ec) ? Absolute(name) : std::string();
}

void Edit_Text_File(const std::string& path) {
  if (Plot_Preferences.Use_Internal_Editor) {
    gui::EditorOptions options;
    options.title = "Curvidex text editor";
    options.width = 600;
    options.height = 400;
    // Each command opens its own window; those opened before stay, with
    // their text, until the user closes them.
    Text_Window = gui::open_editor_window(0, path, options);  // no file for a new text
    if (Text_Window > 0) Text_Windows.push_back(Text_Window);
    return;
  }
  Run_Configured(Program_Setting(Plot_Preferences.Text_Editor, Plot_Config.text_editor), "text_editor",
                 {path.empty() ? std::string() : Absolute(path)});
}

bool Ihand_WinText(const gui::Message& m) {
  if (m.window <= 0 || std::find(Text_Windows.begin(), Text_Windows.end(), m.window) == Text_Windows.end()) return false;
  // A window without a file has nothing to save: its close request closes it.
  if (!gui::editor_handle(m) && m.kind == gui::MessageKind::CloseRequest) gui::close_child_window(m.window);
  std::erase_if(Text_Windows, [](int w) { return !gui::find_window(w); });
  Text_Window = Text_Windows.empty() ? -1 : Text_Windows.back();
  return true;
}

bool Launch_Command(int command) {
  const Plot_Config_Type& c = Plot_Config;
  auto console = [&](int slot, const std::vector<std::string>& args) {
    if (c.pravelin_path.empty()) {
      Missing_Box(Trimmed(c.exe_table[static_cast<size_t>(slot - 1)]), "pravelin_path (the suite directory, $PRAVELIN)");
      return;
    }
    std::vector<std::string> all{c.pravelin_path + c.sep + Trimmed(c.exe_table[static_cast<size_t>(slot - 1)])};
    all.insert(all.end(), args.begin(), args.end());
    Run_Configured(Program_Setting(Plot_Preferences.Console_Prefix, c.console_prefix), "console_prefix", all);
  };
  // Propscan is a console program of the suite; the indexing programs are
  // started from the suite folder.
  // The file first; a program missing from the suite folder is named when
  // it is to be started.
  auto run_chosen = [&](const Peak_Program& p) {
    const std::string file = Choose_File(p.filter, p.title);
    if (file.empty()) return;
    if (p.slot == Propscan.slot) console(p.slot, {file});
    else if (p.slot != Ito.slot) {
      if (Program_Present(p, "")) Run_Suite_Program(p.slot, {file});
    } else if (Copy_To_Ito_Input(file) && Program_Present(p, "")) {
      Run_Suite_Program(p.slot, {Ito_Input});
    }
  };
  // The peak list written (its dialog, then the file), then the program
  // offered on the input written: the indexing programs by their names
  // (found on the PATH) and waited for, Propscan in its console.
  auto save_peaks = [&](const char* format, const Peak_Program* p) {
    bool failed = true;
    std::string text, written;
    Save_Peaks_File(format, failed, text, &written);
    if (failed) {
      if (Trimmed(text) != "Cancelled" && !Trimmed(text).empty()) korv::Error_Message(Trimmed(text));
      return;
    }
    if (!p) return;
    if (gui::message_box(gui::BoxButtons::YesNo, gui::BoxIcon::Question, 1, p->question, p->running) !=
        gui::exit_yes)
      return;
    const std::string file = Absolute(Trimmed(written));
    if (p->slot == Propscan.slot) {
      if (Program_Present(*p, file)) console(p->slot, {file});
      return;
    }
    if (p->slot == Ito.slot && !Copy_To_Ito_Input(file)) return;
    const std::string exe = Trimmed(c.exe_table[static_cast<size_t>(p->slot - 1)]);
    std::string reason;
    if (Program_Starter({exe, p->slot == Ito.slot ? std::string(Ito_Input) : file}, true, reason)) return;
    gui::message_box(gui::BoxButtons::Ok, gui::BoxIcon::Information, 1,
                     "The peaks are written in " + file + ".\r" + p->name + " is not part of this suite, and \"" +
                         exe + "\" cannot be started" + (reason.empty() ? std::string() : " (" + reason + ")") +
                         ".\rRun it on that file yourself.",
                     "Curvidex-2006");
  };
  std::string f;
  switch (command) {
    case 40128: Run_Configured(c.terminal, "terminal", {}); return true;
    case 40107: Edit_Text_File(""); return true;
    case 40104: Edit_Text_File(Trimmed(c.last_job)); return true;
    case 40132: Run_Configured(c.file_manager, "file_manager", {}); return true;
    case 40117: Run_Suite_Program(2, {Trimmed(c.last_job).empty() ? "" : Absolute(Trimmed(c.last_job))}); return true;
    case 40129: Run_Suite_Program(4, {Job_File(".klf")}); return true;
    case 40142: Run_Suite_Program(5, {}); return true;
    case 40134: Run_Suite_Program(6, {Job_File(".inp")}); return true;
    case 40108: Run_Suite_Program(3, {Job_File("1.lvs")}); return true;
    case 40188: run_chosen(Dicvol); return true;
    case 40192: run_chosen(Ito); return true;
    case 40193: run_chosen(Treor); return true;
    case 40178: run_chosen(Propscan); return true;
    case 40010: save_peaks("FreeFormat", nullptr); return true;
    case 40098: save_peaks("DicvolFormat", &Dicvol); return true;
    case 40160: save_peaks("ItoFormat", &Ito); return true;
    case 40177: save_peaks("propscanFormat", &Propscan); return true;
    case 40191: save_peaks("TreorFormat", &Treor); return true;
    case 40225:
      f = Choose_File("Edit PIK/NEW File (*.pik,*.new)|*.pik;*.new|", "Select PIK/NEW file to open");
      if (!f.empty()) Edit_Text_File(f);
      return true;
    case 40197:
      f = Choose_File("Select Fetchruns file (*.inp)|*.inp|", "Run Fetchruns program");
      if (!f.empty()) console(10, {"-fil", f});
      return true;
    case 40076: Open_Document("curvidex-2006_news.txt", Viewer::Text_Editor); return true;
    case 40082: Open_Document("pravelin.ins", Viewer::Text_Editor); return true;
    case 40121: Open_Document("pv2k.inf", Viewer::Text_Editor); return true;
    case 40084: Open_Document("pv_frame.htm", Viewer::Web_Navigator); return true;
    case 40156: Open_Document("Pravelin_News.htm", Viewer::Web_Navigator); return true;
    case 40085: Open_Document("Pravelin_Manual.pdf", Viewer::Pdf_Reader); return true;
    case 40086: Open_Document("Manual_Lattiview.pdf", Viewer::Pdf_Reader); return true;
    case 40130: Open_Web(Program_Identity.web_site_address); return true;
    case 40079:
    case 40080: Open_Web(Program_Identity.download_address); return true;
    default: return false;
  }
}

}  // namespace curvidex
