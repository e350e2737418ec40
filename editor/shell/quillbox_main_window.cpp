#include "quillbox_main_window.h"

#include <cfenv>
#include <cstdio>
#include <ctime>

#include "korv_gui.h"
#include "korv_io_units.h"
#include "korv_messages.h"
#include "korv_os.h"
#include "quillbox_files.h"
#include "quillbox_general.h"
#include "quillbox_run.h"
#include "quillbox_settings.h"
#include "quillbox_state.h"
#include "refine_control_file_model_routines.h"
#include "refine_dimensions.h"
#include "refine_job_model.h"
#include "refine_profile_hooks.h"
#include "refine_shell_state.h"

#if defined(__x86_64__) || defined(__i386__)
#include <xmmintrin.h>
#endif

namespace quillbox {

Job_Dialogs_Type Job_Dialogs;

namespace {

namespace gui = korv::gui;

constexpr int main_dialog = 181;
constexpr int job_commands[] = {40041, 40008, 40009, 40036, 40022, 40023, 40025, 40013};
constexpr int job_buttons[] = {1002, 1004, 1005, 1030, 1457, 1006, 1008};

void main_dialog_current() { gui::select_dialog(main_dialog); }

void run_job_dialog(const std::function<void()>& dialog, const char* name) {
  if (dialog) {
    // what the dialog stored must be what the control file can hold
    const refine::Job_Model_Type before = refine::Job;
    dialog();
    Keep_Writable_Edit(before);
  } else
    korv::Info_Message(std::string("The ") + name + " dialog is not part of this build of the editor.");
  main_dialog_current();
}

// After an import or the simple-calculation template: a job with patterns
// and phases gets its commands.
void import_follow_up() {
  main_dialog_current();
  if (Editor_State.Has_Job && refine::Run_Dimensions.NPATT >= 1 && refine::Job.Options.Nph >= 1) {
    Set_Job_Menu_State(true);
    Set_Job_Button_State(true);
    Show_Status_Line();
  }
}

// The settings file at the end; a failure is shown, and the program ends.
void end_program() {
  std::string reason;
  if (!Write_Editor_Settings(reason)) korv::Error_Message("The settings file was not written: " + reason);
}

std::string padded_number(int value, int width) {
  char b[16];
  std::snprintf(b, sizeof b, "%*d", width, value);
  return b;
}

}  // namespace

// The date "DD/MM/YYYY" and the clock "HH:MM:SS", a single digit padded
// with a blank.
std::string Status_Date_Text(const std::tm& t) {
  char b[32];
  std::snprintf(b, sizeof b, "%2d/%2d/%4d", t.tm_mday, t.tm_mon + 1, t.tm_year + 1900);
  return b;
}
std::string Status_Clock_Text(const std::tm& t) {
  char b[32];
  std::snprintf(b, sizeof b, "%2d:%2d:%2d", t.tm_hour, t.tm_min, t.tm_sec);
  return b;
}

namespace {

// A menu command; false when the program ends.
bool run_command(int command) {
  switch (command) {
    case 40006: New_Control_File(); break;
    case 40007: Open_Control_File(); break;
    case 40041: Close_Control_File(); break;
    case 40008: Save_Control_File(); break;
    case 40009: Save_Control_File_As(); break;
    case 40036: Reload_Control_File(); break;
    case 40022: Print_Job_File(); break;
    case 40005:
    case 40012:
      // the settings file, and the end: the job is neither saved nor asked about
      end_program();
      return false;
    case 40023: View_Job_File("pcr"); break;
    case 40029: View_Job_File("dat"); break;
    case 40010: View_Job_File("irf"); break;
    case 40011: View_Job_File("shp"); break;
    case 40019: View_Job_File("cor"); break;
    case 40030: View_Job_File("mic"); break;
    case 40037: View_Unsaved_Control_File(); break;
    case 40025: View_Job_File("out"); break;
    case 40024: View_Job_File("sum"); break;
    case 40026: View_Job_File("bac"); break;
    case 40027: View_Job_File("sub"); break;
    case 40028: View_Job_File("hkl"); break;
    case 40031: View_Job_File("int"); break;
    case 40032: View_Job_File("sym"); break;
    case 40033: View_Job_File("atm"); break;
    case 40034: View_Job_File("dis"); break;
    case 40035: View_Job_File("inp"); break;
    case 40038:
    case 40040: korv::Info_Message("Sorry! This option is under construction!"); break;
    case 40039: Start_Companion("gsymmodes"); break;
    case 40102: Start_Companion("densiview"); break;
    case 40013:
      Run_Refinement_Program();
      Set_Result_Menu_State();
      break;
    case 40015:
    case 40017:
      if (command == 40015)
        Import_CIF_Command();
      else
        Import_SHELX_Command();
      // the template opens also when the file dialog was cancelled
      if (Job_Dialogs.Simple_Calculation) Job_Dialogs.Simple_Calculation(command == 40015 ? "cif" : "shelx");
      import_follow_up();
      break;
    case 40018:
      if (!Job_Dialogs.Simple_Calculation) {
        run_job_dialog({}, "simple-calculation template");
        break;
      }
      Job_Dialogs.Simple_Calculation("");
      import_follow_up();
      break;
    case 40045: run_job_dialog(Job_Dialogs.Resolution_File, "instrument resolution file"); break;
    case 40020: Show_Help_Page("index.htm"); break;
    case 40021:
      Show_About_Box();
      main_dialog_current();
      break;
    default: break;
  }
  return true;
}

void run_button(int button) {
  switch (button) {
    case 1002: run_job_dialog(Job_Dialogs.General, "General"); break;
    case 1004:
      run_job_dialog(Job_Dialogs.Patterns, "Patterns");
      Show_Status_Line();
      break;
    case 1005:
      run_job_dialog(Job_Dialogs.Phases, "Phases");
      Show_Status_Line();
      break;
    case 1030: run_job_dialog(Job_Dialogs.Refinement, "Refinement"); break;
    case 1457: run_job_dialog(Job_Dialogs.Constraints, "Constraints"); break;
    case 1006: run_job_dialog(Job_Dialogs.Restraints, "Box/Restraints"); break;
    case 1008: run_job_dialog(Job_Dialogs.Output, "Output"); break;
    case 9: Show_Help_Page("dialog_main.htm"); break;
    default: break;
  }
}

}  // namespace

void Install_Editor_Routines() {
  refine::Install_Model_Routines(false);
  refine::Install_Resolution_Reader();
  // The reader's listing lines have no place in the editor, and a
  // single-pattern job's data file is the one its file names, else the one
  // of its own name.
  refine::Installed_Services.Show_Message = [](std::string_view) {};
  refine::Installed_Services.Ask_Data_File_Name = Answer_Data_File_Name;
}

void Set_Job_Menu_State(bool enabled) {
  for (int c : job_commands) gui::menu_set_enabled(c, enabled);
}

void Set_Job_Button_State(bool enabled) {
  const int keep = gui::current_dialog();
  main_dialog_current();
  for (int b : job_buttons) gui::dialog_set_enabled(b, enabled);
  if (keep > 0) gui::select_dialog(keep);
}

void Show_Status_Line() {
  const std::string& code = Editor_State.Job_Code;
  gui::set_status_text(0, 1, code.empty() ? std::string(" ") : code);
  const bool job = Editor_State.Has_Job;
  gui::set_status_text(0, 2, "Profiles: " + padded_number(job ? refine::Run_Dimensions.NPATT : 0, 2));
  gui::set_status_text(0, 3, "Phases: " + padded_number(job ? refine::Job.Options.Nph : 0, 2));
  const std::time_t now = std::time(nullptr);
  std::tm t{};
  localtime_r(&now, &t);
  gui::set_status_text(0, 4, Status_Date_Text(t));
  gui::set_status_text(0, 5, Status_Clock_Text(t));
}

void Show_Job_Picture() {
  const std::string& code = Editor_State.Job_Code;
  if (code.empty()) return;
  for (const char* ext : {".png", ".bmp"}) {
    const std::string path = code + ext;
    // the first that is there, an empty one too; one that is no file to read
    // (a FIFO, whose open would wait for ever, a device, a folder) is passed over
    if (korv::os::file_size(path) >= 0 && korv::io::input_file_refusal(path).empty()) {
      const int keep = gui::current_dialog();
      main_dialog_current();
      gui::dialog_put_image(1287, path);
      if (keep > 0) gui::select_dialog(keep);
      return;
    }
  }
}

void Reset_Job_Picture() {
  const auto& bitmaps = gui::resource_set().bitmaps;
  const auto it = bitmaps.find(1287);
  if (it == bitmaps.end()) return;
  const int keep = gui::current_dialog();
  main_dialog_current();
  gui::dialog_put_image(1287, it->second);
  if (keep > 0) gui::select_dialog(keep);
}

bool Open_Main_Window(const std::string& resource_file) {
  static gui::ResourceSet set;
  if (!gui::resource_load_or_report(resource_file, set)) return false;
  gui::open_main_window({"Editor of PCR Files", -1, -1, 1040, 470, 0});
  if (const gui::Menu* m = gui::resource_menu(30001)) gui::set_menu(0, *m);
  gui::accelerators_use({32101, 32102});
  gui::dialog_load(main_dialog);
  gui::dialog_put_string(1389, "Quillbox: editor of refinement jobs     ");  // 40 characters
  gui::dialog_show(gui::ShowMode::ClientArea);
  gui::set_status_parts(0, {6400, 900, 900, 900, 900});
  gui::menu_help_part(0, 1);
  Show_Status_Line();
  Show_Job_Picture();
  return true;
}

bool Dispatch_Message() {
  const gui::Message m = gui::wait_message();
  switch (m.kind) {
    case gui::MessageKind::Command:
      if (m.window != 0) break;  // another window's command (an editor window's keys)
      if (!run_command(m.value1)) return false;
      Start_User_Tools(m.value1);
      break;
    case gui::MessageKind::PushButton:
      if (m.dialog == main_dialog || m.dialog == 0) run_button(m.value1);
      break;
    case gui::MessageKind::Expose:
    case gui::MessageKind::Resize:
      Show_Status_Line();
      Show_Job_Picture();
      main_dialog_current();
      break;
    case gui::MessageKind::CloseRequest:
      if (m.window != 0) break;
      end_program();  // as Exit
      return false;
    default: break;
  }
  Check_External_Change();
  return true;
}

int Editor_Main(const std::vector<std::string>& args, const std::string& resource_file) {
#if defined(__x86_64__) || defined(__i386__)
  // results too small to be normal are flushed to zero, and read as zero
  _mm_setcsr(_mm_getcsr() | 0x8040);
#endif
  Install_Editor_Routines();
  if (!Job_Dialogs.General) Job_Dialogs.General = General_Dialog;
  Read_Command_Line(args);
  Read_Editor_Settings();
  if (!Open_Main_Window(resource_file)) return 1;
  Build_Tools_Menu();
  Set_Job_Menu_State(false);
  Set_Job_Button_State(false);
  // on Unix the help pages are shown by the browser of the settings, when one is named
  const Editor_Settings_Type& settings = Editor_Settings;
  gui::set_help_browser(settings.Platform_Tag == "UNIX" ? std::string(korv::trimmed(settings.Browser)) : std::string());
  const std::string first = Editor_State.Job_Code;
  Editor_State.Job_Code.clear();
  if (!first.empty()) {
    Editor_State.Job_Code = first;
    if (!Load_Control_File()) Editor_State.Job_Code.clear();
  }
  Show_Status_Line();
  main_dialog_current();
  while (Dispatch_Message()) {
  }
  return 0;
}

}  // namespace quillbox
