#include "densiview_shell.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>

#include <sys/stat.h>
#include <sstream>

#include "densiview_binary.h"
#include "densiview_map.h"
#include "densiview_map_files.h"
#include "densiview_settings.h"
#include "densiview_window.h"
#include "fourier_text.h"
#include "korv_file_names.h"
#include "korv_gui.h"
#include "korv_io_replace.h"
#include "korv_io_units.h"
#include "korv_os.h"
#include "korv_string_utilities.h"

namespace densiview {

namespace gui = korv::gui;
namespace os = korv::os;
namespace fs = std::filesystem;

Shell_State Shell;
Edit_Job Job;

namespace {

// The popups "&Edit" and "&Calculations" of menu 30001, by number.
constexpr int popup_edit = 40011, popup_calculations = 40021;

std::string trim(const std::string& s) { return std::string(korv::trimmed(s)); }

std::string lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

void error_box(const std::string& text) {
  gui::message_box(gui::BoxButtons::Ok, gui::BoxIcon::Exclamation, 1, text, "Error Message");
}

bool yes(const std::string& text) {
  return gui::message_box(gui::BoxButtons::YesNo, gui::BoxIcon::Question, 1, text, "") == gui::exit_yes;
}

// The two popups as a whole, with the run and listing commands.
void job_menus(bool on) {
  gui::menu_set_enabled(popup_edit, on);
  gui::menu_set_enabled(popup_calculations, on);
}
void calculations_menu(bool on) {
  gui::menu_set_enabled(cmd_run, on);
  gui::menu_set_enabled(cmd_output, on);
}

bool file_exists(const std::string& path) {
  std::error_code ec;
  return !path.empty() && fs::is_regular_file(path, ec);
}

// The listing beside the control file: fourier's rule, its code + ".fout".
std::string listing_of(const std::string& control) {
  const std::string bin = Binary_Name(control);
  return bin.substr(0, bin.size() - 4) + ".fout";
}

// The first error line of a listing, or "".
std::string listing_error(const std::string& listing) {
  std::istringstream in;
  korv::io::open_text_stream(listing, in);
  for (std::string l; std::getline(in, l);) {
    const size_t at = l.find("Message Error:");
    if (at != std::string::npos) return trim(fourier::Left_Adjusted(l.substr(at + 14)));
  }
  return {};
}

void show_graphics() {
  Graphics.File_Code = Shell.File_Code;
  Graphics_Window();
  Draw_Start_Screen();
}

}  // namespace

Fourier_Starter Default_Fourier_Starter() {
  return [](const std::vector<std::string>& args, std::string& reason) {
    const os::ProcessResult p = os::start_process(args, os::process_hide | os::process_wait | os::process_no_input,
                                                  [] { gui::serve_events(); });
    if (!p.started) {
      reason = p.error;
      return -1;
    }
    return p.exit_code;
  };
}
Fourier_Starter Start_Fourier = Default_Fourier_Starter();

std::string Fourier_Program() {
  std::error_code ec;
  const fs::path beside = fs::path(os::executable_directory()) / "fourier";
  if (fs::is_regular_file(beside, ec)) return beside.string();
  // On PATH, by its absolute folders only: never the working directory.
  const char* path = std::getenv("PATH");
  std::string rest = path != nullptr ? path : "";
  for (size_t start = 0; start <= rest.size();) {
    const size_t colon = std::min(rest.find(':', start), rest.size());
    const std::string folder = rest.substr(start, colon - start);
    start = colon + 1;
    if (folder.empty() || folder[0] != '/') continue;
    const fs::path there = fs::path(folder) / "fourier";
    if (fs::is_regular_file(there, ec)) return there.string();
  }
  return "fourier";  // not found: the start fails and says so
}

void Init_Shell_State() {
  const std::string home = Shell.Home, suite = Shell.Suite_Directory;
  const int viewer = Shell.Viewer;
  Shell = Shell_State{};
  Shell.Home = home;
  Shell.Suite_Directory = suite;
  Shell.Viewer = viewer;
  Job = Edit_Job{};
  Reset_Edit_Job(Job);
  Job.title = Default_Title;
}

void Reset_Graphics_Area() {
  gui::draw_select_window(0);
  gui::draw_area(0, 0, 1, 1);
  gui::draw_units(0, 0, 1, 1);
  gui::plot_area(0, 0, 1, 1);
  gui::plot_units(0, 0, 1, 1);
  gui::draw_clear(gui::colour_white);
}

void Draw_Start_Screen() {
  gui::draw_select_window(0);
  gui::draw_area(0, 0, 1, 1);
  gui::draw_units(0, 0, 1, 1);
  gui::draw_clear(gui::colour_white);
  // The texts take the justification in force: at the first start the
  // kit's own, left from the point.
  gui::draw_colour(gui::colour_blue);
  gui::draw_text_font(102, 1 | 2);
  gui::draw_text_size(0.04f, 0.1f);
  gui::draw_text(0.5f, 0.6f, "Densiview Program 04.06");
  gui::draw_text_font(102, 1);
  gui::draw_text_size(0.018f, 0.05f);
  gui::draw_text(0.5f, 0.5f, "A graphical tool for Fourier Maps");
  gui::draw_text(0.5f, 0.45f, "(X-ray & Neutron Data)");
  gui::draw_text_font(102, 0);
  gui::draw_text_size(0.013333f, 0.04f);
  gui::draw_colour(gui::colour_black);
}

bool Create_Main_Window(const std::string& resource_file) {
  static gui::ResourceSet set;
  if (!gui::resource_load_or_report(resource_file, set)) return false;
  gui::open_main_window({"Densiview Program", -1, -1, 900, 680, 0});
  if (const gui::Menu* m = gui::resource_menu(30001)) gui::set_menu(0, *m);
  gui::toolbar_show(0, 1, 30101);
  gui::set_status_parts(0, {50, 30, -1});
  job_menus(false);
  calculations_menu(false);
  gui::menu_set_enabled(cmd_plot, false);
  gui::menu_set_enabled(cmd_save, false);
  const std::time_t now = std::time(nullptr);
  const std::tm* t = std::localtime(&now);
  char date[64];
  std::snprintf(date, sizeof date, "Date: %2d-%2d-%4d", t->tm_mday, t->tm_mon + 1, t->tm_year + 1900);
  gui::set_status_text(0, 3, date);
  Densiview_Settings& s = Graphics.Settings;
  s = Densiview_Settings{};
  if (!Shell.Home.empty()) Read_Settings_File(Settings_Path(Shell.Home), s);
  Install_Level_Colours();
  const char* suite = std::getenv("PRAVELIN");
  Shell.Suite_Directory = suite != nullptr ? suite : "";
  Reset_Map_View(View);
  return true;
}

void Load_Command_Line_File(const std::string& argument, bool opened) {
  Shell.Error = false;
  std::string arg = trim(argument);
  std::string folder(korv::folder_part(arg));
  if (folder.size() > 1) folder.pop_back();  // "/" stays the root
  arg = std::string(korv::file_part(arg));
  // The file's folder becomes the current one, so every later name is
  // found there.
  if (!folder.empty() && !os::change_directory(folder)) {
    error_box("Input Control File Not Found: " + arg + " (the folder " + folder + " does not exist)");
    Shell.Working_Directory = os::current_directory();
    Shell.Error = true;
    return;
  }
  // The code is the name up to its first dot, and the kind is the three
  // letters after that dot, also when it begins the name.
  const size_t dot = arg.find('.');
  if (dot == std::string::npos) {
    Shell.Control_File = arg + ".inp";
    Shell.File_Code = arg;
  } else {
    Shell.Control_File = arg;
    Shell.File_Code = arg.substr(0, dot);
  }
  Shell.Working_Directory = os::current_directory();
  const std::string named = Shell.Control_File;
  const std::string why = korv::io::input_file_refusal(named);
  if (why.empty() && !file_exists(named)) {
    error_box("Input Control File Not Found: " + Shell.Control_File);
    Shell.Control_File.clear();
    Shell.File_Code.clear();
    Shell.Error = true;
    return;
  }
  const size_t d = Shell.Control_File.find('.');
  const std::string ext = d == std::string::npos ? std::string() : lower(Shell.Control_File.substr(d + 1, 3));
  if (ext == "inp") {
    Shell.Input_Kind = 0;
  } else if (ext == "bin") {
    Shell.Input_Kind = 1;
    Shell.Binary_File = Shell.Control_File;
    Shell.Control_File.clear();
  } else if (ext == "asc" || ext == "map") {
    Shell.Input_Kind = ext == "asc" ? 2 : 3;
    Shell.Ascii_File = Shell.Control_File;
    Shell.Control_File.clear();
  } else {
    error_box("Input file type is unknown");
    Shell.Control_File.clear();
    Shell.Error = true;
    return;
  }
  // A file that is there but does not open is named, with the reason, in
  // the words of its kind.
  if (!why.empty()) {
    static const char* const opening[] = {"Error opening the input file", "Error opening the binary file",
                                          "Error opening the ASC file", "Error opening the MAP file"};
    const bool start_ascii = !opened && Shell.Input_Kind == 2;
    const std::string words = start_ascii ? "Opening the Ascii File" : opening[Shell.Input_Kind];
    error_box(words + " " + named + ": " + why);
    Shell.Control_File.clear();
    Shell.File_Code.clear();
    Shell.Binary_File.clear();
    Shell.Ascii_File.clear();
    Shell.Error = true;
  }
}

bool Load_Binary_Map(const std::string& file, bool job_from_map, bool read_peaks, bool opened) {
  std::string why;
  Edit_Job loaded = Job;
  if (!Read_Binary_Map(file, Map, View, loaded, why, read_peaks)) {
    if (!why.empty()) error_box(why);
    Shell.Error = true;
    return false;
  }
  if (job_from_map) Job = loaded;
  View.Draw_Mode = 1;
  View.Legends_On = View.Pointer_On = View.Atoms_On = View.Peaks_On = false;
  View.Sigma_Levels = View.User_Levels = false;
  View.Iso_Sigma = 1.5f;
  View.Iso_Limits_Set = false;
  View.Iso_Centre = {};
  View.Iso_Range = 3.0f;
  View.Surf_Azimuth = Start_Azimuth;
  View.Surf_Elevation = Start_Elevation;
  Graphics.Bonds = Bond_Model{};
  Graphics.User_Colours_Chosen = false;
  const std::string enl = file.substr(0, file.size() >= 4 ? file.size() - 4 : 0) + ".enl";
  Graphics.Bond_File = enl;  // looked for each time the isosurface starts
  // A map opened enables Plot and the two popups; one read from the command
  // line or after a run also enables Save and Print File.
  for (int c : {cmd_plot, popup_calculations, popup_edit}) gui::menu_set_enabled(c, true);
  if (!opened)
    for (int c : {cmd_save, cmd_print_file}) gui::menu_set_enabled(c, true);
  // The map of a run on the control file leaves Fourier Program off; a map
  // given as the input leaves it on (Open turns it off after this).
  gui::menu_set_enabled(cmd_run, Shell.Input_Kind != 0);
  return true;
}

namespace {

// Loads the input Load_Command_Line_File found: a control file into the
// job, a map into the model (opened: by Open, else from the command line).
// False on failure (its box shown).
bool load_input(bool opened) {
  switch (Shell.Input_Kind) {
    case 0: {
      Edit_Job scratch = Job;
      const int unit = 21;  // fourier's control unit, which the reader reads
      const korv::io::OpenSpec how{korv::io::FileStatus::Old, korv::io::FileAction::Read};
      if (korv::io::open_unit(unit, Shell.Control_File, how) != 0) {
        const std::string why = korv::io::input_file_refusal(Shell.Control_File);
        error_box("Error opening the input file " + Shell.Control_File + (why.empty() ? "" : ": " + why));
        Shell.Error = true;
        return false;
      }
      Load_Fourier_Input(scratch);
      korv::io::close_unit(unit);
      // A directive that does not read ends the reading; the job keeps
      // what was read before it.
      Job = scratch;
      if (scratch.error) {
        error_box(scratch.message.empty() ? "Error reading the input file" : scratch.message);
        Shell.Error = true;
      }
      gui::set_status_text(0, 2, "File: " + Shell.Control_File);
      calculations_menu(true);
      gui::menu_set_enabled(cmd_plot, false);
      job_menus(true);
      return !scratch.error;
    }
    case 1:
      if (!Load_Binary_Map(Shell.Binary_File, true, true, opened)) return false;
      if (opened) gui::set_status_text(0, 2, "File: " + Shell.Binary_File);
      break;
    case 2:
      // The ASCII section file holds one layer: the map it came from is
      // shown.  Open reads its header and density only; the start reads it
      // whole, peaks included.
      Shell.Binary_File = Binary_Name(Shell.Ascii_File);
      if (!Load_Binary_Map(Shell.Binary_File, true, !opened, opened)) return false;
      if (opened) gui::set_status_text(0, 2, "File: " + Shell.Ascii_File);
      break;
    case 3: {
      Shell.Binary_File = Binary_Name(Shell.Ascii_File);
      if (file_exists(Shell.Binary_File) &&
          !yes("The file " + Shell.Binary_File + " exists. Do you want to replace it?")) {
        Shell.Cancel = true;
        return false;
      }
      std::string why;
      if (!Convert_Map_File(Shell.Ascii_File, Shell.Binary_File, Job, why)) {
        error_box(why);
        Shell.Error = true;
        return false;
      }
      if (!Load_Binary_Map(Shell.Binary_File, true, true, opened)) return false;
      if (opened) gui::set_status_text(0, 2, "File: " + Shell.Ascii_File);
      break;
    }
    default: return false;
  }
  if (opened) gui::menu_set_enabled(cmd_run, false);
  gui::menu_set_enabled(cmd_output, true);
  job_menus(true);
  return true;
}

}  // namespace

void Open_Fourier_File() {
  gui::FileRequest r;
  r.title = "Load Input File";
  r.filter = "Fourier Input File|*.inp;*.bin;*.asc;*.map|";
  r.flags = gui::file_prompt | gui::file_change_dir;
  r.start_name = Shell.Working_Directory + "/";
  std::string name;
  if (!gui::select_file(r, name)) {
    Shell.Working_Directory.clear();
    Shell.Cancel = true;
    Draw_Start_Screen();
    return;
  }
  Init_Shell_State();
  Reset_Map_View(View);
  Graphics.User_Colours_Chosen = false;
  Graphics.Bonds.Bond_Model_On = false;
  Reset_Graphics_Area();
  Load_Command_Line_File(name, true);
  Draw_Start_Screen();
  if (Shell.Error) return;
  if (!load_input(true)) return;
  if (Shell.Input_Kind != 0) show_graphics();
}

void Save_Fourier_Input() {
  static std::string last_name;  // the name last chosen here
  Shell.Cancel = false;
  gui::FileRequest r;
  r.title = "Save Input Data";
  r.filter = "Fourier Input File|*.inp|";
  r.flags = gui::file_save | gui::file_prompt | gui::file_append_ext | gui::file_change_dir;
  if (Shell.Input_Kind == 0) {
    r.start_name = Shell.Control_File;
  } else if (Shell.Input_Kind == 1) {
    const std::string bin = trim(Shell.Binary_File);
    const size_t dot = bin.find('.');
    r.start_name = (dot == std::string::npos ? std::string() : bin.substr(0, dot + 1)) + "inp";
  } else {
    r.start_name = last_name;
  }
  std::string name;
  if (!gui::select_file(r, name)) {
    Shell.Cancel = true;
    Shell.Job_Modified = false;
    return;
  }
  last_name = name;
  if (trim(Job.reflection_file).empty()) {
    gui::FileRequest f;
    f.title = "Load Reflections File";
    f.filter = "Fourier Reflections File|*.fou|";
    f.flags = gui::file_prompt;
    std::string fou;
    if (!gui::select_file(f, fou)) fou.clear();
    Job.reflection_file = fou.find('.') == std::string::npos ? fou + ".fou" : fou;
  }
  std::string why;
  if (!Write_Fourier_Input(Job, name, why)) {
    error_box(why);
    Shell.Error = true;
    return;
  }
  Shell.Control_File = name;
  Shell.Edit_Unsaved = false;
}

void New_Fourier_Input() {
  Input_Data_Dialog(0);
  Draw_Start_Screen();
  if (Shell.Cancel) return;
  if (!Shell.Working_Directory.empty()) os::change_directory(Shell.Working_Directory);
  const std::string code = trim(Shell.File_Code);
  // The first dot of the code's file part, a leading one too (as Open and
  // the command line read the name back).
  const size_t slash = code.rfind('/');
  const size_t dot = code.find('.', slash == std::string::npos ? 0 : slash + 1);
  Shell.Control_File = dot == std::string::npos ? code + ".inp" : code.substr(0, dot + 1) + "inp";
  Shell.Input_Kind = 0;
  Save_Fourier_Input();
  if (Shell.Error || Shell.Cancel) return;
  gui::set_status_text(0, 2, "File: " + Shell.Control_File);
  job_menus(true);
  gui::menu_set_enabled(cmd_run, true);
}

void Run_Fourier() {
  Shell.Run_Succeeded = false;
  if (Shell.Cancel || Shell.Error) return;
  const std::string control = trim(Shell.Control_File);
  gui::wait_cursor(true);
  gui::set_status_text(0, 1, "Fourier Program is running...");
  const bool dialog = gui::dialog_load(107);
  if (dialog) {
    gui::dialog_field_colours(1001, 255, -1);  // red
    gui::dialog_show(gui::ShowMode::Modeless);
  }
  std::string reason = "it is neither beside densiview nor on PATH";
  const std::string program = Fourier_Program();
  const int status = program.find('/') == std::string::npos ? -1 : Start_Fourier({program, control}, reason);
  if (dialog) gui::dialog_unload(107);
  gui::set_status_text(0, 1, "");
  gui::wait_cursor(false);
  if (status < 0) {
    error_box("Error executing Fourier Calculations: the program " + program + " could not be started (" + reason +
              ")");
    Shell.Error = true;
  } else {
    // fourier ran: its listing can be seen, also after a run that failed.
    gui::menu_set_enabled(popup_calculations, true);
    gui::menu_set_enabled(cmd_output, true);
    // fourier's status is not looked at: a run that fails inside shows
    // when its map is read.
    Shell.Run_Succeeded = true;
    gui::menu_set_enabled(cmd_plot, true);
    Shell.Job_Modified = false;
    Shell.Cancel = false;
  }
  gui::set_status_text(0, 2, "File: " + control);
}

void View_Fourier_Output() {
  // No control file (a map opened): "fout", then "out".
  const std::string control = trim(Shell.Control_File);
  std::string listing = control.empty() ? std::string("fout") : listing_of(control);
  if (!file_exists(listing)) listing = control.empty() ? std::string("out") : listing.substr(0, listing.size() - 5) + ".out";
  if (!file_exists(listing)) {
    gui::FileRequest r;
    r.title = "Load Output Fourier File";
    r.filter = "Fourier Output |*.out;*.fout|";
    if (!gui::select_file(r, listing)) return;
  }
  Shell.Listing_File = listing;
  // An open viewer shows the listing in place.
  if (Shell.Viewer > 0 && gui::find_window(Shell.Viewer) != nullptr) {
    if (gui::editor_show_file(Shell.Viewer, listing)) return;
    gui::close_child_window(Shell.Viewer);
  }
  gui::EditorOptions o;
  o.modal = false;
  o.title = "View of calculations";
  Shell.Viewer = gui::open_editor_window(0, listing, o);
}

void Print_Text_File() {
  gui::FileRequest r;
  r.title = "Print Fourier Files";
  r.filter = "Fourier files|*.inp;*.out;*.fout|";
  r.flags = gui::file_append_ext;
  std::string name;
  if (!gui::select_file(r, name)) return;
  // A FIFO, a folder or a device is refused before it is opened.
  if (const std::string refusal = korv::io::input_file_refusal(name); !refusal.empty()) {
    error_box("The file " + name + " cannot be read: " + refusal);
    return;
  }
  // The printing options; a Cancel there prints nothing and says nothing.
  gui::PrintOptions o;
  o.to_printer = true;
  o.printer.title = "Print";
  if (!gui::print_dialog(o.printer)) return;
  std::string why;
  if (!gui::print_text_file(name, o, why)) error_box(why);
}

void Open_Help() {
  if (trim(Shell.Suite_Directory).empty()) return;
  gui::help_show(trim(Shell.Suite_Directory) + "/Html/fourier.html");
}

void Show_About_Box() {
  if (!gui::dialog_load(113)) return;
  gui::dialog_put_string(1058, "March - 2007");
  gui::dialog_put_string(1033, "04.06");
  gui::dialog_show();
  gui::dialog_unload(113);
}

namespace {

void exit_sequence() {
  // An edit not saved since is asked for also after a cancelled save or a
  // cancelled edit dialog, which clear the modified mark.
  if ((Shell.Job_Modified || Shell.Edit_Unsaved) && yes("Do you want to save the last modifications?"))
    Save_Fourier_Input();
  if (Graphics.Settings_Changed && yes("Do you want to save the present settings?") && !Shell.Home.empty()) {
    Graphics.Settings.Background = View.Back_Colour;
    Graphics.Settings.Foreground = View.Fore_Colour;
    // A file that cannot be written is not reported.
    std::string why;
    Write_Settings_File(Settings_Path(Shell.Home), Graphics.Settings, why);
  }
  std::string why;
  if (!Shell.Home.empty()) Write_Last_Directory(Shell.Home, os::current_directory(), why);
}

fs::file_time_type written_at(const std::string& path, bool& present) {
  std::error_code ec;
  const fs::file_time_type t = fs::last_write_time(path, ec);
  present = !ec;
  return t;
}

// Why a run left no map: the control file as it is now on disk has no
// "File bin" line, or its line names another file.  Empty when neither is
// known.
std::string missing_map_reason(const std::string& control, const std::string& bin) {
  Edit_Job job;
  const int unit = 21;
  const korv::io::OpenSpec how{korv::io::FileStatus::Old, korv::io::FileAction::Read};
  if (korv::io::open_unit(unit, control, how) != 0) return {};
  Load_Fourier_Input(job);
  korv::io::close_unit(unit);
  if (!job.bin_mark) return " (the control file needs a \"File bin\" line)";
  if (!job.bin_file.empty() && job.bin_file != bin) return " (the control file's \"File bin\" line names " + job.bin_file + ")";
  return {};
}

// Runs fourier and shows the map this run wrote; a map left by an earlier
// run is not shown.  The map's job becomes the editor's, unless the editor
// holds an edit not yet saved: fourier ran on the file as saved, and the
// edit stays, still marked as changed, so that the exit asks about it.
void run_and_show() {
  const std::string bin = Binary_Name(trim(Shell.Control_File));
  bool before_present = false, after_present = false;
  const fs::file_time_type before = written_at(bin, before_present);
  const bool keep_edit = Shell.Edit_Unsaved, modified = Shell.Job_Modified;
  Run_Fourier();
  if (keep_edit) Shell.Job_Modified = modified;
  if (!Shell.Run_Succeeded) return;
  const fs::file_time_type after = written_at(bin, after_present);
  if (!after_present || (before_present && after == before)) {
    const std::string control = trim(Shell.Control_File);
    const std::string why = listing_error(listing_of(control));
    error_box("Error opening the binary file " + bin + ": fourier wrote none" +
              (why.empty() ? missing_map_reason(control, bin) : " (" + why + ")"));
    Shell.Error = true;
    return;
  }
  if (Load_Binary_Map(bin, !keep_edit)) show_graphics();
}

// False when the program is to end.
bool run_command(int command) {
  switch (command) {
    case cmd_run:
      run_and_show();
      break;
    case cmd_exit:
    case cmd_quit: exit_sequence(); return false;
    case cmd_output: View_Fourier_Output(); break;
    case 40009: Input_Data_Dialog(118); break;
    case 40010: Input_Data_Dialog(-1); break;
    case 40012: Input_Data_Dialog(115); break;
    case 40013: Input_Data_Dialog(103); break;
    case 40014: Input_Data_Dialog(104); break;
    case 40015: Input_Data_Dialog(106); break;
    case 40017: Input_Data_Dialog(102); break;
    case 40019: Input_Data_Dialog(105); break;
    case 40020: Input_Data_Dialog(109); break;
    case cmd_about: Show_About_Box(); break;
    case cmd_plot:
      show_graphics();
      break;
    case cmd_new: New_Fourier_Input(); break;
    case cmd_open: Open_Fourier_File(); break;
    case cmd_save: Save_Fourier_Input(); break;
    case cmd_print_file: Print_Text_File(); break;
    case cmd_help: Open_Help(); break;
    default: break;
  }
  return true;
}

}  // namespace

int Densiview_Main(const std::vector<std::string>& args, const std::string& resource_file) {
  const char* home = std::getenv("HOME");
  Shell.Home = home != nullptr ? home : "";
  Shell.Viewer = -1;
  Init_Shell_State();
  Graphics = Graphics_Context{};
  Map = Map_Data{};
  View = Map_View{};
  if (!Create_Main_Window(resource_file)) return 1;
  const std::string argument = args.empty() ? std::string() : args[0];
  if (!trim(argument).empty()) {
    Load_Command_Line_File(argument);
    if (!Shell.Error) {
      if (Shell.Input_Kind == 0) {
        // fourier reads the control file itself: the map it writes
        // brings the job to the editor and enables the job's commands.
        run_and_show();
      } else if (load_input(false)) {
        show_graphics();
      }
    }
    Draw_Start_Screen();
  } else {
    if (!Shell.Home.empty()) {
      // The folder found is the working directory, where Open starts,
      // also when it cannot be entered.
      const std::string dir = Read_Last_Directory(Shell.Home);
      if (!dir.empty()) {
        Shell.Working_Directory = dir;
        os::change_directory(dir);
      }
    }
    Draw_Start_Screen();
  }
  for (;;) {
    const gui::Message m = gui::wait_message();
    bool go_on = true;
    switch (m.kind) {
      case gui::MessageKind::Command:
        if (m.window == 0) go_on = run_command(m.value1);
        break;
      case gui::MessageKind::PushButton:
        if (m.value1 == 9) gui::help_show(trim(Shell.Suite_Directory) + "/Html/fourier.html");
        break;
      case gui::MessageKind::Expose: Draw_Start_Screen(); break;
      case gui::MessageKind::Resize:
        Reset_Graphics_Area();
        Draw_Start_Screen();
        break;
      case gui::MessageKind::CloseRequest:
        if (m.window == 0) {
          exit_sequence();
          go_on = false;
        } else {
          gui::close_child_window(m.window);
          if (m.window == Shell.Viewer) Shell.Viewer = -1;
        }
        break;
      default: break;
    }
    if (!go_on) break;
  }
  return 0;
}

}  // namespace densiview
