// The windowed refinement program wpv2k.
#include "refine_main_window.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#if defined(__SSE__) || defined(__x86_64__)
#include <xmmintrin.h>
#include <sstream>
#endif

#include "korv_gui.h"
#include "korv_io_format.h"
#include "korv_io_replace.h"
#include "korv_suite.h"
#include "korv_text.h"
#include "korv_io_units.h"
#include "refine_file_codes.h"
#include "refine_job_selection.h"
#include "refine_messages.h"
#include "refine_run_plot.h"
#include "refine_sequential.h"
#include "refine_shell_state.h"
#include "refine_stop_file.h"

namespace refine {

Main_Window_State Main_Window;

namespace {

namespace gui = korv::gui;
using korv::trimmed;

void flush_denormals() {
#if defined(__SSE__) || defined(__x86_64__)
  // Flush-to-zero (bit 15) and denormals-are-zero (bit 6) of MXCSR.
  _mm_setcsr(_mm_getcsr() | 0x8040u);
#endif
}

std::string with_separator(std::string d) {
  d = std::string(trimmed(korv::adjustl(d)));
  if (!d.empty() && d.back() != Dir_Separator) d += Dir_Separator;
  return d;
}

bool sequential_word(std::string_view arg) {
  std::string w(trimmed(korv::adjustl(arg)));
  w = w.substr(0, 3);
  for (char& c : w) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return w == "cyc" || w == "seq";
}

void set_mode(int mode) {
  Sequential_Mode = mode;
  gui::menu_set_checked(Menu_Sequential, mode == 1);
  gui::menu_set_checked(Menu_Normal, mode == 0);
}

void redraw_full_range() {
  Set_Plot_Range();
  Set_Plot_Units();
  Draw_Pattern_Plot();
}

// The picture on the layer, with a summary of it in the recording log.
void note_picture(const Plot_Picture& p) {
  Draw_Plot_Picture(p);
  const auto& r = Plot_Range;
  // The strongest observed point of the range and the calculated curve there.
  std::size_t top = p.obs_y.size();
  for (std::size_t i = 0; i < p.obs_y.size() && i < p.calc_y.size(); ++i)
    if (p.obs_x[i] >= r[0] && p.obs_x[i] <= r[1] && (top == p.obs_y.size() || p.obs_y[i] > p.obs_y[top])) top = i;
  const std::string peak = top < p.obs_y.size() ? ", strongest x " + korv::io::fmt("(g12.5)", p.obs_x[top]) + " obs " +
                                                      korv::io::fmt("(g12.5)", p.obs_y[top]) + " calc " +
                                                      korv::io::fmt("(g12.5)", p.calc_y[top])
                                                : std::string();
  gui::recording_note("plot " + std::to_string(p.obs_x.size()) + " points, x " + korv::io::fmt("(g12.5)", r[0]) +
                      " to " + korv::io::fmt("(g12.5)", r[1]) + ", y " + korv::io::fmt("(g12.5)", r[2]) + " to " +
                      korv::io::fmt("(g12.5)", r[3]) + ", " + gui::quoted(trimmed(p.title)) + peak);
}

// The zoom rectangle on the plot pane in exclusive-or mode: drawn twice,
// it is gone.
void rubber_band(const Main_Window_State& mw) {
  gui::draw_select_window(Plot_Pane);
  gui::draw_colour(Colour_Red);
  gui::draw_line_style(gui::LineStyle::Solid);
  gui::draw_fill(gui::FillMode::Outline);
  gui::draw_mode(gui::DrawMode::Xor);
  gui::draw_rectangle(mw.Drag_X1, mw.Drag_Y1, mw.Drag_X2, mw.Drag_Y2);
}

// A directory file that cannot be written is left as it was.
void write_dir_file() {
  if (!Main_Window.Dir_File_Usable) return;
  std::string reason;
  Write_Dir_File(Main_Window.Dir_File, Working_Dir, Control_File_Code, &reason);
}

}  // namespace

float Read_Shorten(const std::string& dim_file) {
  std::istringstream in;
  korv::io::open_settings_stream(dim_file, in);
  std::string line;
  while (in && std::getline(in, line)) {
    if (line.find("shorten") == std::string::npos) continue;
    const std::size_t eq = line.find('=');
    if (eq == std::string::npos) return 0.7f;
    // a list-directed read: a malformed value fails, a null value leaves
    // the default
    double v = 0.7;
    if (korv::io::read_list_real(std::string_view(line).substr(eq + 1), v) != korv::io::io_ok) return 0.7f;
    const float f = static_cast<float>(v);
    // A fraction of the screen; one of no window, the default.
    if (!std::isfinite(f) || !(f > 0.0f)) return 0.7f;
    return f;
  }
  return 0.7f;
}

bool Write_Dir_File(const std::string& dir_file, std::string_view working_dir, std::string_view code,
                    std::string* reason) {
  std::string why;
  const bool written = korv::io::write_settings_file(
      dir_file, std::string(trimmed(working_dir)) + '\n' + std::string(trimmed(code)) + '\n', why);
  if (!written && reason) *reason = why;
  return written;
}

gui::Menu Main_Menu(bool sequential) {
  gui::MenuItem mode;
  mode.text = "Mode";
  mode.items = {{Menu_Sequential, "Sequential", true, true, sequential, {}},
                {Menu_Normal, "Normal", true, true, !sequential, {}}};
  return {{Menu_Load, "Load", true, false, false, {}},
          {Menu_Edit_Pcr, "Edit PCR", true, false, false, {}},
          mode,
          {Menu_Run, "Run", true, false, false, {}},
          {Menu_Exit, "Exit", true, false, false, {}}};
}

void Serve_Run_Window() {
  if (!gui::gui_state().started) return;
  Refresh_Plot(1);
  gui::serve_events();
}

int Main_Window_Program(const std::vector<std::string>& args, const Run_Stages& given,
                        const Process_Starter& start_process) {
  flush_denormals();
  // 1-2. State and platform.
  Message_Unit = 6;
  korv::set_text(Sequential_Command, "");
  for (int i = 1; i <= max_patterns; ++i) korv::set_text(Shell_Data_File_Ext(i), "");
  korv::set_text(Platform_Tag, "");
  Set_Platform_State();
  Main_Window = Main_Window_State{};
  Plot_Pattern_Choice = 0;
  Plot_Pattern_Total = 0;
  // 3. The settings directory.
  const bool windows = trimmed(Platform_Tag) == "WIND";
  Main_Window.Suite_Dir = with_separator(korv::os::get_environment(windows ? "PRAVELIN" : "HOME"));
  Main_Window.Dir_File = Main_Window.Suite_Dir + (windows ? "pravelin.dir" : ".pravelin_dir");
  Main_Window.Dim_File = Main_Window.Suite_Dir + "pravelin.dim";
  // 4. The window's fraction of the screen.
  Main_Window.Shorten = Read_Shorten(Main_Window.Dim_File);
  // 5-6. The working directory.  With arguments the directory file starts
  // empty and holds the directory and code after Run or exit.
  if (!args.empty()) {
    korv::set_text(Working_Dir, with_separator(korv::os::current_directory()));
    std::string why;
    Main_Window.Dir_File_Usable = korv::io::write_settings_file(Main_Window.Dir_File, "", why);
  } else {
    korv::set_text(Working_Dir, "");
    std::istringstream in;
    korv::io::open_settings_stream(Main_Window.Dir_File, in);
    if (in) {
      Main_Window.Dir_File_Usable = true;
      std::string line;
      if (std::getline(in, line)) korv::set_text(Working_Dir, with_separator(line));
    } else {
      std::string why;
      Main_Window.Dir_File_Usable = korv::io::write_settings_file(Main_Window.Dir_File, "", why);
    }
    if (!trimmed(Working_Dir).empty()) korv::os::change_directory(trimmed(Working_Dir));
  }
  // 7. The window.
  const gui::ScreenSize screen = gui::screen_size();
  // a window beyond what the window system takes (32767 pixels a side, its
  // coordinates being 16-bit): the default fraction.  Beyond it the window
  // is cut while its backing store is sized as asked (some 13 GB for 50
  // times a 1280 x 1024 screen).
  if (static_cast<double>(std::max(screen.width, screen.height)) * Main_Window.Shorten > 32767.0)
    Main_Window.Shorten = 0.7f;
  const int width = static_cast<int>(std::lround(static_cast<double>(screen.width) * Main_Window.Shorten));
  const int height = static_cast<int>(std::lround(static_cast<double>(screen.height) * Main_Window.Shorten));
  gui::open_main_window({"Pravelin Program", 0, 0, width, height, 7});
  gui::set_menu(0, Main_Menu(false));
  const std::vector<int> panes = gui::split_window(0, {1024, 1024});
  Text_Pane = panes.size() == 2 ? panes[0] : -1;
  Plot_Pane = panes.size() == 2 ? panes[1] : -1;
  if (Text_Pane >= 0) {
    gui::select_window(Text_Pane);
    gui::open_text_view(Text_Pane);
  }
  korv::set_text(Shell_Data_File_Name(1), "");
  korv::set_text(Shell_Data_File_Ext(1), "");
  Plot_Bitmap = 0;
  Plot_Initialised = false;
  const bool own_drawer = !Plot_Drawer;
  if (own_drawer) Plot_Drawer = note_picture;
  // A run that stops ends the program once its box is answered.
  auto stopped = [own_drawer](int status) {
    if (own_drawer) Plot_Drawer = nullptr;
    return status != 0 ? status : 1;
  };

  // The stages with the windowed sequential series.
  auto base = std::make_shared<Run_Stages>(given);
  if (base->Read_Control_File) {
    auto read = base->Read_Control_File;
    base->Read_Control_File = [read](std::optional<int> flag) {
      Plot_Calc_Bragg_Only = true;
      gui::serve_events();  // the window and the menu's closing shown before the run
      read(flag);
    };
  }
  // The final output completes the calculated profiles with their
  // background: from then on the plot draws them as they are.
  if (base->Final_Output) {
    auto final_output = base->Final_Output;
    base->Final_Output = [final_output](int max_phases) {
      final_output(max_phases);
      Plot_Calc_Bragg_Only = false;
    };
  }
  Run_Stages stages = *base;
  stages.Sequential_Runs = [base](std::string_view command) { Sequential_Runs(command, *base); };
  const Process_Starter starter = start_process ? start_process : [](const std::vector<std::string>& a) {
    return korv::os::start_process(a);
  };

  // 8. The command line.
  if (!args.empty()) {
    if (sequential_word(args[0])) {
      std::string command;
      // a word with blanks (a folder, a code) between double quotes
      for (std::size_t i = 1; i < args.size(); ++i) {
        std::string word(trimmed(args[i]));
        if (word.find(' ') != std::string::npos) word = "\"" + word + "\"";
        command += (i > 1 ? " " : "") + word;
      }
      korv::set_text(Sequential_Command, command);
      set_mode(1);
    } else {
      Command_Line_Job(args);
      set_mode(0);
    }
    Main_Window.Job_Loaded = true;
    if (const int status = Run_From_Menu(stages); Run_Stopped) return stopped(status);
  }

  // 9. The message loop.
  auto& mw = Main_Window;
  for (;;) {
    const gui::Message m = gui::wait_message();
    const bool on_plot = Plot_Pane >= 0 && mw.Job_Loaded;
    if (m.kind == gui::MessageKind::CloseRequest && m.window == 0) break;
    if (m.kind == gui::MessageKind::Command) {
      if (m.value1 == Menu_Exit) break;
      switch (m.value1) {
        case Menu_Load:
          if (Sequential_Mode == 1) {
            korv::set_text(Sequential_Command, "");
            const int status = Run_From_Menu(stages);
            if (Run_Stopped) return stopped(status);
            mw.Job_Loaded = true;
          } else {
            bool cancelled = false;
            Load_Job(cancelled);
            if (!cancelled) {
              mw.Job_Loaded = true;
              if (const int status = Run_From_Menu(stages); Run_Stopped) return stopped(status);
            }
          }
          break;
        case Menu_Edit_Pcr:
          if (mw.Job_Loaded) {
            const korv::os::ProcessResult r = starter({"quillbox", std::string(trimmed(Control_File_Code)) + ".pcr"});
            if (!r.started) Error_Box("The control-file editor quillbox could not be started: " + r.error);
          }
          break;
        case Menu_Sequential: set_mode(1); break;
        case Menu_Normal: set_mode(0); break;
        case Menu_Run:
          write_dir_file();
          if (const int status = Run_From_Menu(stages); Run_Stopped) return stopped(status);
          break;
        default: break;
      }
      continue;
    }
    switch (m.kind) {
      case gui::MessageKind::MouseDown:
        if (!on_plot) break;
        gui::select_window(Plot_Pane);
        if (m.value1 == 1) {
          gui::enable_message(gui::MessageKind::MouseMove, true);
          gui::enable_message(gui::MessageKind::MouseUp, true);
          mw.Drag_X1 = mw.Drag_X2 = m.gx;
          mw.Drag_Y1 = mw.Drag_Y2 = m.gy;
          rubber_band(mw);
          mw.Dragging = true;
        } else if (m.value1 == 3) {
          redraw_full_range();
        }
        break;
      case gui::MessageKind::MouseMove:
        if (mw.Dragging && mw.Job_Loaded) {
          rubber_band(mw);  // erases the old rectangle
          mw.Drag_X2 = m.gx;
          mw.Drag_Y2 = m.gy;
          rubber_band(mw);
        }
        break;
      case gui::MessageKind::MouseUp:
        if (!on_plot || m.value1 != 1 || !mw.Dragging) break;
        gui::enable_message(gui::MessageKind::MouseMove, false);
        gui::enable_message(gui::MessageKind::MouseUp, false);
        mw.Dragging = false;
        rubber_band(mw);  // erases the last rectangle
        mw.Drag_X2 = m.gx;
        mw.Drag_Y2 = m.gy;
        gui::draw_mode(gui::DrawMode::Normal);
        gui::draw_rectangle(mw.Drag_X1, mw.Drag_Y1, mw.Drag_X2, mw.Drag_Y2);
        if (const gui::WindowRecord* w = gui::find_window(Plot_Pane);
            w && Zoom_Plot(mw.Drag_X1, mw.Drag_Y1, mw.Drag_X2, mw.Drag_Y2)) {
          Draw_Pattern_Plot();
        }
        break;
      case gui::MessageKind::Expose:
        if (on_plot && Plot_Bitmap != 0) gui::bitmap_put(Plot_Pane, Plot_Bitmap, 0, 0);
        break;
      case gui::MessageKind::Resize:
        if (on_plot) {
          Set_Plot_Units();
          Draw_Pattern_Plot();
        }
        break;
      default: break;
    }
  }
  write_dir_file();
  if (own_drawer) Plot_Drawer = nullptr;
  return 0;
}

}  // namespace refine
