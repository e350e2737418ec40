/*
 * Brings the program up and then runs it on one message loop until the main window's handler ends
 * it. Configuration comes first, then the preferences laid over it, then the resources and the
 * main window, because each stage uses values the one before has set. Problems met before the
 * window exists are kept in local variables and shown as boxes once it is open. A file named at
 * the start is opened next, and the function hooks that let other modules reach the plot are
 * filled last, just before the loop. Settings and plot data are shared through globals such as
 * Plot_Preferences, Plot_Config, Plot_State and Profile_Store.
 */
#include "curvidex_program.h"

#include <cctype>
#include <filesystem>

#include "curvidex_config.h"
#include "curvidex_dispatcher.h"
#include "curvidex_detector_viewer.h"
#include "curvidex_generic_window.h"
#include "curvidex_hklgen_dialog.h"
#include "curvidex_model3d_window.h"
#include "curvidex_launch.h"
#include "curvidex_loader_state.h"
#include "curvidex_open_files.h"
#include "curvidex_plot_state.h"
#include "curvidex_preferences.h"
#include "curvidex_preferences_dialog.h"
#include "curvidex_profile_store.h"
#include "curvidex_quick_view.h"
#include "curvidex_redraw.h"
#include "curvidex_reflection_search.h"
#include "korv_gui.h"
#include "korv_file_names.h"
#include "korv_messages.h"
#include "korv_os.h"
#include "korv_text.h"

namespace curvidex {

namespace fs = std::filesystem;
namespace gui = korv::gui;

// The result tells only whether the name has an extension. One in neither list opens nothing,
// shows no box and still gives true.
bool Open_Command_Line_File(const std::string& name) {
  if (!korv::has_extension(name)) {
    gui::message_box(gui::BoxButtons::Ok, gui::BoxIcon::Information, 1, "ERROR: Unkown Data File format",
                     "Curvidex-2006");
    return false;
  }
  // The longest extension compared below has five letters, so cutting at six cannot make a longer
  // one match by accident: a seven-letter extension beginning with "xrdml" keeps its sixth letter
  // and stays unknown. With the lowering that follows, "LAMNO3.PRF" is compared as "prf".
  std::string ext(korv::extension_of(name, false).substr(0, 6));
  // The cast to unsigned char matters because tolower is undefined for negative values, which a
  // plain char above 127 can give.
  for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  ext = Trimmed(ext);
  if (ext == "prf" || ext == "plv") {
    Open_Prf_File(name);
    Plot_ReMake();
  } else if (ext == "dat" || ext == "xys" || ext == "xy" || ext == "uxd" || ext == "xrdml" || ext == "csv" ||
             ext == "xye" || ext == "udf") {
    Open_Data_Files(name);
    Plot_ReMake();
  }
  return true;
}

namespace {

// The reflection generator's view of the plot: the x variable and window,
// and the first pattern shown.
HKL_Gen_XSpace Plot_Window() {
  HKL_Gen_XSpace w;
  w.name = Plot_State.xspace_name;
  w.xmin = Plot_State.view_xmin;
  w.xmax = Plot_State.view_xmax;
  return w;
}

// Patterns count from 1. With pattern 1 hidden and 2 and 3 shown the result is pattern 2; with all
// hidden it falls back to pattern 1, and with none loaded it is null. The pointer refers into
// Profile_Store, not to a copy.
korv::Diffraction_Pattern* Shown_Pattern() {
  Profile_Store_Type& store = Profile_Store;
  for (int i = 1; i <= store.nperfiles; ++i)
    if (Profile_Shown(i)) return &store.pattern(i);
  return store.nperfiles > 0 ? &store.pattern(1) : nullptr;
}

void Install_Routines() {
  HKL_Gen_Link.window = Plot_Window;
  HKL_Gen_Link.pattern = Shown_Pattern;
  HKL_Gen_Link.redraw = Plot_Current_Mode;
  HKL_Gen_Link.set_edition_mode = Set_Edition_Mode;
  HKL_Gen_Link.set_mode_single = [] { Set_Mode_Single(); };
  Installed_Analysis.hkl_gen = HKL_Gen_Command;
  Installed_Analysis.model3d = [](std::string& message) {
    if (Model3D_Main(Trimmed(Plot_State.x_label), Profile_Store.nperfiles)) return true;
    message = "Cancelled";  // the box is shown already
    return false;
  };
  Installed_Analysis.generic_graphs = [](std::string&) {
    Generic_Graphics_Window();
    return true;
  };
  Installed_Analysis.detector_viewer = [](std::string&) {
    Detector_2D_Viewer();
    return true;
  };
  Detector_Link.recent_files_menu = Update_Recent_Files_Menu;
  // The viewer's own mode word opens the preferences on the contour page;
  // it stays until the viewer's closing sets mode "none".
  Detector_Link.preferences = [] {
    Plot_State.plot_mode = "graph_2dcontour";
    Preferences_Dialog(nullptr);
  };
  Installed_Analysis.sequential_results = [](std::string&) {
    Generic_Graphics_Window(true);
    return true;
  };
}

}  // namespace

// Takes every message of the info window, whatever its kind, so that none travels further down the
// loop; only the close request has an effect.
bool Ihand_WinInfo(const gui::Message& m) {
  if (!korv::scroll_window_open() || m.window != korv::scroll_window_handle()) return false;
  if (m.kind == gui::MessageKind::CloseRequest) korv::Close_Scroll_Window();
  return true;
}

namespace {

// Each handler returns true for a message it has dealt with, and the first to do so ends the
// round.
void Message_Loop() {
  for (;;) {
    const gui::Message m = gui::wait_message();
    if (ihand_winqvprf(m)) continue;
    if (Ihand_WinText(m)) continue;
    if (Ihand_WinInfo(m)) continue;
    if (Ihand_ClipBoard(m)) continue;
    if (HKL_Gen_Handler(m)) continue;
    if (m.window != 0) continue;  // the other child windows run loops of their own
    // Only window 0 gets this far, and true from its handler means the program is to end.
    if (Ihand_WinRoot(m)) return;
  }
}

}  // namespace

int Curvidex_Main(const std::vector<std::string>& args, const std::string& resource_file) {
  const Command_Line_Type cmd = Read_Command_Line(args);
  init_configure();
  std::error_code ec;
  // Read before init_directories, so that a relative file name on the command line can still be
  // resolved against the folder the user started from.
  const std::string start_cwd = fs::current_path(ec).string();
  init_directories();
  Plot_Preferences.Main_Width = Plot_Config.main_width;
  Plot_Preferences.Main_Height = Plot_Config.main_height;
  Set_Default_Preferences();
  // The environment page's programs start as the platform's; the
  // preferences file may replace them.
  Plot_Preferences.Pravelin_Path = korv::fixed_text(Plot_Config.pravelin_path, 512);
  Plot_Preferences.Use_Internal_Editor = Plot_Config.use_internal_editor;
  Plot_Preferences.Text_Editor = korv::fixed_text(Plot_Config.text_editor, 200);
  Plot_Preferences.Web_Navigator = korv::fixed_text(Plot_Config.web_navigator, 200);
  Plot_Preferences.PDF_Reader = korv::fixed_text(Plot_Config.pdf_reader, 200);
  Plot_Preferences.CIF_Viewer = korv::fixed_text(Plot_Config.cif_viewer, 200);
  Plot_Preferences.PS_Viewer = korv::fixed_text(Plot_Config.ps_viewer, 200);
  // The refinement program (the windowed build) and the terminal that runs
  // console programs.
  Plot_Preferences.Pravelin_Exe = korv::fixed_text(Plot_Config.exe_table[0], 30);
  Plot_Preferences.Console_Prefix = korv::fixed_text(Plot_Config.console_prefix, 30);
  // The preferences: $HOME/.pvs/cvdx050.set only.
  const std::string pref_file = Preferences_File_Path("global");
  // With the error code passed, a path that cannot be examined counts as not found instead of
  // throwing.
  const bool pref_found = fs::exists(pref_file, ec);
  int status = 0;
  std::string pref_error;
  if (pref_found) {
    Read_Preferences_File(pref_file, status, pref_error);
    // Puts the defaults back over whatever a failed read has left; the box that reports it must
    // wait for the main window.
    if (status != 0) Set_Default_Preferences();
  }
  // A suite directory of the preferences replaces the environment's.
  const std::string suite = Trimmed(Plot_Preferences.Pravelin_Path);
  // A directory that does not exist is ignored, and the configured one stays in force.
  if (!suite.empty() && fs::is_directory(suite, ec)) Plot_Config.pravelin_path = suite;
  // Width and height fall back separately: a value given on the command line wins, a missing one
  // comes from the preferences.
  int width = cmd.width.value_or(Plot_Preferences.Main_Width);
  int height = cmd.height.value_or(Plot_Preferences.Main_Height);
  // A picture beyond the machine's memory could not be drawn: the
  // preference size is used, and the box below names the size refused.
  std::string size_refused;
  if (!Window_Picture_Fits(width, height, korv::os::physical_memory_bytes())) {
    size_refused = std::to_string(width) + " x " + std::to_string(height);
    width = Plot_Preferences.Main_Width;
    height = Plot_Preferences.Main_Height;
  }
  static gui::ResourceSet resources;
  // Without its resources the program ends here with status 1, before any window has been opened.
  if (!gui::resource_load_or_report(resource_file, resources)) return 1;
  const Program_Identity_Type& id = Program_Identity;
  gui::open_main_window({Trimmed(id.prog_name) + " " + Trimmed(id.prog_version) + "-2012", -1, -1, width, height, 0});
  if (const gui::Menu* menu = gui::resource_menu(30001)) gui::set_menu(0, *menu);
  gui::toolbar_show(0, 1, Toolbar_None);
  gui::set_status_parts(0, {4500, 1500, 1500, 1500, -1});
  const Plot_State_Type& s = Plot_State;
  gui::set_graphics_units(0, s.window_x0, s.window_y0, s.window_width, s.window_height);
  if (!size_refused.empty())
    gui::message_box(gui::BoxButtons::Ok, gui::BoxIcon::Exclamation, 1,
                     "ERROR: a window of " + size_refused +
                         " pixels needs more memory than this machine has.\rThe window size of the preferences is used",
                     "Curvidex-2006");
  Read_Recent_List();
  Update_Recent_Files_Menu();
  // The two boxes exclude each other, since status stays 0 when there was no file to read.
  if (!pref_found) {
    gui::message_box(gui::BoxButtons::Ok, gui::BoxIcon::Information, 1,
                     "WARNING: No preferences file.\rDefault preferences will be used\r"
                     "Go to <Options> menu, click on <Preferences>\rand then on <Save global preferences>",
                     "Loading preferences file");
  } else if (status != 0) {
    gui::message_box(gui::BoxButtons::Ok, gui::BoxIcon::Information, 1,
                     "ERROR: loading preferences file.\r" + Trimmed(pref_error) + "\rDefault preferences will be used",
                     "Loading preferences file");
  }
  Plot_Title_Screen();
  // The hook is set ahead of the clearing below, so it is already in place for that call.
  Clear_Display_State = Reset_Profile_Display;
  Clear_All_Profiles();
  Set_Mode_None();
  Plot_Title_Screen();
  if (!cmd.file.empty()) {
    // Returns to the starting folder kept above before the name is used. The result of the opening
    // is ignored: a file that cannot be opened still leaves a running program.
    fs::current_path(start_cwd, ec);
    Open_Command_Line_File(cmd.file);
    Update_Recent_Files_Menu();
  }
  // These hooks are filled only after the command line's file has been opened, so code run by that
  // opening must not count on them; the commands served by the loop can.
  Install_Routines();
  Message_Loop();
  return 0;
}

}  // namespace curvidex
