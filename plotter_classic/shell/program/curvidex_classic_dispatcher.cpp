// The command dispatcher: ranges of codes, the actions of this module, the
// routines of the other modules and the answer for codes without one.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <iterator>
#include <map>
#include <sstream>

#include "curvidex_dessin.h"
#include "curvidex_macros.h"
#include "curvidex_menu.h"
#include "curvidex_system.h"
#include "curvidex_toolbars.h"
#include "curvidex_classic_program.h"
#include "curvidex_classic_dialog_commands.h"
#include "curvidex_selection_dialogs.h"
#include "korv_gui.h"
#include "korv_os.h"
#include "korv_file_names.h"
#include "korv_io_units.h"

namespace curvidex_classic {

namespace gui = korv::gui;

namespace {

using Action = void (*)(Curvidex_Session& s);

// Lines that are constant text go through here. Commands that build their line from pieces test
// log_enabled themselves, so that nothing is concatenated when the log is off.
void log_line(Curvidex_Session& s, const char* line) {
  if (s.p.state.dirs.log_enabled) write_log_file(s.p, line);
}

// The quitting flag latches: once shutdown_check has agreed, a second quit asks nothing again and
// just posts the close request once more. A refusal leaves the flag false, posts nothing, and the
// session goes on.
void quit_command(Curvidex_Session& s) {
  if (!s.quitting)
    s.quitting = shutdown_check(s.p, s.p.window.main_window, s.settings.skip_exit_message, s.routines.quit, curvidex_ask,
                                curvidex_box);
  // The window is not destroyed here. A CloseRequest is queued for the main window, so the command
  // returns first and the close is met in the message flow.
  if (s.quitting) {
    gui::Message m;
    m.kind = gui::MessageKind::CloseRequest;
    m.window = s.p.window.main_window;
    gui::post_message(m);
  }
}

// The order matters: points not yet saved are handed to their save routines while they still
// exist, the REDO command is copied aside, and then the session is reinitialised.
void reset_command(Curvidex_Session& s) {
  log_line(s, "> Reset all the arrays and initialize parameters");
  curvidex_params& p = s.p;
  // A count of zero or a save routine that is not installed skips the saving without a word; the
  // same holds for the selected points below.
  if (p.state.modes.nb_background_points != 0 && s.routines.quit.save_background_points)
    s.routines.quit.save_background_points(p);
  if (p.state.modes.nb_selected_points != 0 && s.routines.quit.save_selected_points) s.routines.quit.save_selected_points(p);
  // Copied by value, not by reference, because reinitialisation works on the same session. Both
  // values are put back after it, so REDO can still start the last program after a reset.
  const std::string redo = p.state.command.redo_command;
  const bool after = p.state.command.redo_after_refinement;
  reinitialisation(s);
  p.state.command.redo_command = redo;
  p.state.command.redo_after_refinement = after;
  // The toolbar is told again so that its REDO button agrees with the command just restored.
  update_toolbar_redo(p, redo);
}

// 130: the plot on the page of the printer chosen in the print dialog; a
// cancelled dialog prints nothing.
void print_command(Curvidex_Session& s) {
  log_line(s, "> Print current plot");
  curvidex_params& p = s.p;
  // Both refusals, no pattern and no plotting routine, come before print_begin, so the printer
  // dialog never opens when there would be nothing to draw.
  const Module_Routines& m = s.routines.modules;
  if (p.state.selection.nb_patterns == 0) {
    if (m.warning_no_file)
      m.warning_no_file(p);
    else
      curvidex_box("Curvidex message: ", "Command not yet implemented");
    return;
  }
  if (!m.plot_patterns) {
    curvidex_box("Curvidex message: ", "Command not yet implemented");
    return;
  }
  // The reason string is filled by print_begin and used again by print_end for its own failure.
  std::string reason;
  if (!gui::print_begin(reason)) {
    // This exact text is how a cancelled printer dialog is recognised, and it is passed over in
    // silence; another reason is shown. If the kit's wording changes, this comparison must change
    // with it.
    if (reason != "no printer chosen") curvidex_box("Curvidex message: ", "! The plot cannot be printed: " + reason + " !");
    return;
  }
  // The flag is up just while plot_patterns draws the page. Left up, later drawing would still be
  // taken as printing.
  p.state.drawing.printing = true;
  m.plot_patterns(p);
  p.state.drawing.printing = false;
  if (!gui::print_end(reason)) curvidex_box("Curvidex message: ", "! The plot cannot be printed: " + reason + " !");
}

void load_settings_command(Curvidex_Session& s) {
  log_line(s, "> Select and load a Curvidex settings file");
  // load_setting_file is given two callbacks: one that chooses the file, where an empty string
  // stands for a cancel, and one that resets the session, so the loader decides if and when the
  // reset happens.
  load_setting_file(
      s.p,
      [](const std::string& filter, const std::string& title) {
        std::string name;
        gui::FileRequest r;
        r.title = title;
        // The filter passed in carries the label; the pattern after the bar completes it in the
        // kit's "label|pattern" form.
        r.filter = filter + "|*.set";
        r.flags = gui::file_must_exist;
        if (!gui::select_file(r, name)) return std::string();
        return name;
      },
      [&s] { reinitialisation(s); });
}

void save_settings_command(Curvidex_Session& s) {
  log_line(s, "> Save current settings in the Curvidex.set file");
  // The question is placed by fractions of the screen: on 1280 x 1024 it stands at 0.3 x 1280 =
  // 384 and 0.35 x 1024 = 358.4, truncated to 358.
  save_curvidex_setup(
      s.settings, s.p, [](const std::string& q) { return curvidex_ask_at(q, 0.3f, 0.35f); }, curvidex_box);
}

// A program started from the menu or the toolbar becomes the REDO command.
void run_program(Curvidex_Session& s, const char* log, const std::string& line, const std::string& setting,
                 bool clear_flags) {
  // The line is stored for REDO before the start is tried, so a program that fails to start, or a
  // blank line, still replaces the former REDO command.
  log_line(s, log);
  Command_State& c = s.p.state.command;
  c.redo_command = line;
  update_toolbar_redo(s.p, line);
  // A line of blanks alone starts nothing; an unset program in the settings therefore ends here
  // quietly, with the log line and the REDO update already done.
  if (line.find_first_not_of(' ') != std::string::npos) start_command_line(s.p, line, {}, setting, curvidex_box);
  // Programs with clear_flags make REDO a plain waited run again. The user buttons pass false and
  // leave both flags as the last run set them.
  if (clear_flags) c.redo_after_refinement = c.redo_no_wait = false;
}

void quillbox_command(Curvidex_Session& s) {
  run_program(s, "> Run Quillbox program", s.settings.quillbox_program.command, "QUILLBOX of RUN PROGRAMS", true);
}
void gvaltrix_command(Curvidex_Session& s) {
  run_program(s, "> Run GValtrix program", s.settings.gvaltrix_program.command, "GVALTRIX of RUN PROGRAMS", true);
}
void densiview_command(Curvidex_Session& s) {
  run_program(s, "> Run Densiview program", s.settings.densiview_program.command, "DENSIVIEW of RUN PROGRAMS", true);
}
// This command and the next one start fixed program names, where the three before take their line
// from the settings.
void toolbar_program_command(Curvidex_Session& s) {
  run_program(s, "> Launch Pravelin toolbar", "tpv", "the suite toolbar", true);
}
void extinction_command(Curvidex_Session& s) {
  run_program(s, "> Launch Extinspect program", "extinspect", "the suite's extinction checker", true);
}

// K is the button's number from 1 and also the index into link_exe, which counts from 1. With
// three lines defined, button 4 gets an empty line: nothing starts, and the REDO command becomes
// empty.
template <int K>
void user_button_command(Curvidex_Session& s) {
  const std::string line = K <= s.p.store.link_exe.size() ? s.p.store.link_exe(K) : std::string();
  // Kept in a named string because run_program takes a plain character pointer, which must stay
  // valid for the whole call.
  const std::string log = "> Run program defined by the user: " + line;
  run_program(s, log.c_str(), line, "@ line " + std::to_string(K) + " of RUN PROGRAMS", false);
}

// REDO: the last outside command again; a .NEW control file first replaces
// the .PCR one.
void redo_command(Curvidex_Session& s) {
  // A refinement run's REDO is the runs' own (a newer .new only, the follow-ups).
  if (s.routines.external_menu && s.routines.external_menu(s.p, 2023)) return;
  Command_State& c = s.p.state.command;
  // Cuts trailing blanks. For a string of blanks alone find_last_not_of gives npos, npos + 1 wraps
  // to 0, and the line becomes empty, which the test below turns into an early return after the
  // log line.
  const std::string line = c.redo_command.substr(0, c.redo_command.find_last_not_of(' ') + 1);
  if (s.p.state.dirs.log_enabled) write_log_file(s.p, "> Execute REDO instruction: " + line);
  if (line.find_first_not_of(' ') == std::string::npos) return;
  const std::string pcr = s.p.state.files.pcr_file_name;
  // More than four characters are required because the last four are taken to be the extension:
  // "sample.pcr" loses ".pcr" and gives "sample.new" as the file to copy from. A shorter name
  // skips the copy and the run goes on.
  if (c.redo_copy_new && pcr.size() > 4) {
    // The refined control file over the old one (a copy that fails leaves
    // the old one whole), then the run.
    std::string reason;
    copy_file_replacing(pcr.substr(0, pcr.size() - 4) + ".new", pcr, reason);
    if (s.settings.copy_new_to_pcr_box)
      curvidex_box("Curvidex message: ", "Pravelin input file .NEW is copied to .PCR file before launching Pravelin");
  }
  // The last argument says whether to wait for the program, hence the negation of redo_no_wait.
  // The copy above has to be over by now, since the program started here reads the control file.
  start_command_line(s.p, line, {}, "the REDO command", curvidex_box, !c.redo_no_wait);
}

void environment_command(Curvidex_Session& s) {
  log_line(s, "> Display Curvidex and PRAVELIN environment variables)");
  curvidex_box(environment_title, get_environment_variables(s.p, s.env));
}

// The editor of the settings and the version of its slot.
void edit_text_file(Curvidex_Session& s, const std::string& file) {
  // Slots count from 1. A slot of 0, a negative one or one beyond the table gives an empty version
  // instead of an index out of range.
  const int slot = s.settings.editor_program.program_slot;
  const std::string version = slot >= 1 && slot <= s.p.store.version.size() ? s.p.store.version(slot) : "";
  // The callback lets edition_fichier pass its argument list through editor_console_arguments,
  // which needs the parameters of this session and may change the list in place.
  edition_fichier(s.p, s.settings.editor_program.command, version, file, curvidex_box,
                  [&s](std::vector<std::string>& args) { return editor_console_arguments(s.p, args); });
}

void buffer_file_command(Curvidex_Session& s) {
  log_line(s, "> Create a buffer a list of particular extension files in the current folder");
  // A reference into the dialog state, so the pattern typed now is kept there for the next time
  // the command is used.
  std::string& pattern = s.p.dialogs.buffer_extension;
  if (!get_extension_box(s.p, pattern)) return;
  // Relies on get_extension_box returning true only with a pattern that starts with "*.": "*.dat"
  // gives "dat". substr(2) throws on a string of fewer than two characters.
  const std::string extension = pattern.substr(2);  // after "*."
  int count = 0;
  std::string name;
  // create_buffer_file returns the text of the box and fills count and name through references;
  // for "dat" the name is "data_dat.buf". The editor question below needs that name, so the
  // creation must come first.
  curvidex_box("Curvidex", create_buffer_file(extension, count, name));
  if (gui::ask_yes_no("Edit buffer file ?", "") == gui::answer_yes) edit_text_file(s, name);
}

// 915, 916: the indexing programs' settings files in the editor.
template <int Code>
void indexing_settings_command(Curvidex_Session& s) {
  // Code is fixed when the template is instantiated, so each of the two commands has its own log
  // line and its own file.
  log_line(s, Code == 915 ? "> Edit the WDICVOL04.ini file" : "> Edit the WTREOR90.ini file");
  const std::string& file = Code == 915 ? s.p.state.dirs.dicvol_ini_file : s.p.state.dirs.treor_ini_file;
  // A path that is empty or blank opens no editor. Otherwise trailing blanks are dropped, since
  // they would be taken as part of the file name.
  const size_t end = file.find_last_not_of(' ');
  if (end != std::string::npos) edit_text_file(s, file.substr(0, end + 1));
}

// 949: the desktop's calculator, not waited for.
void calculator_command(Curvidex_Session& s) {
  log_line(s, "> Run the Windows calculator.");
  start_command_line(s.p, "gnome-calculator", {}, "the desktop's calculator", curvidex_box, false);
}

void remove_empty_lines_command(Curvidex_Session& s) {
  log_line(s, "> Remove blank lines in a file");
  gui::FileRequest r;
  r.title = "Select a particular file:";
  r.start_name = s.p.state.dirs.data_dir;
  std::string chosen;
  std::error_code ec;
  // The overload with an error code does not throw. A cancel, a folder, a device or a file that
  // has vanished since the choice ends the command without a box.
  if (!gui::select_file(r, chosen) || !std::filesystem::is_regular_file(chosen, ec)) return;
  const std::string out = no_empty_lines_name(chosen);
  if (!remove_empty_lines(chosen, out)) {
    curvidex_box("Curvidex", out + " could not be written");
    return;
  }
  curvidex_box("Curvidex", out + " has been created (all empty lines have been removed).");
}

void terminal_command(Curvidex_Session& s) {
  log_line(s, " Open a DOS window: ");
  open_dos_window(s.p, curvidex_box);
}

void explorer_command(Curvidex_Session& s) {
  log_line(s, " Run Windows Explorer in the current directory");
  // The folder goes through quoted_command_line because a path with blanks would otherwise be
  // split into several arguments.
  start_command_line(s.p, quoted_command_line("xdg-open", s.p.state.dirs.data_dir), {}, "the desktop's file manager",
                     curvidex_box);
}

void help_files_command(Curvidex_Session& s) {
  // The flag flips first, and the check mark and the log line then both describe the new state.
  // The item's index in menu_item_state is its own command code, 1125. No drawing follows, as the
  // plot does not depend on this switch.
  s.settings.help_file = !s.settings.help_file;
  s.p.window.menu_item_state[1125] = s.settings.help_file ? gui::menu_checked : 0;
  apply_menu_states(s.p, s.p.window.main_window);
  log_line(s, s.settings.help_file ? "> Display Help Files in windows" : "> Don't display Help Files in windows");
}

// A toggle of the plot: its flag flips, the log says what it now does, the
// item's check mark follows where it has one, and the plot is drawn again.
void toggle(Curvidex_Session& s, bool& flag, const char* now_on, const char* now_off, int checked_item = 0) {
  // The flag is a reference into the session or its settings and flips before anything else, so
  // log, check mark and drawing agree on the new value.
  flag = !flag;
  log_line(s, flag ? now_on : now_off);
  // Zero means the menu item carries no check mark. Otherwise the state is stored first and
  // apply_menu_states then brings it to the window's menu.
  if (checked_item != 0) {
    s.p.window.menu_item_state[checked_item] = flag ? gui::menu_checked : 0;
    apply_menu_states(s.p, s.p.window.main_window);
  }
  if (s.routines.modules.dessin) s.routines.modules.dessin(s.p, "plot");
}

void hidden_parts_command(Curvidex_Session& s) {
  toggle(s, s.p.state.drawing.plot_hidden_parts, "> Plot hidden parts", "> Don't plot hidden parts");
}
void plot_order_command(Curvidex_Session& s) {
  toggle(s, s.p.state.drawing.ascending_order, "> Change plot order: => positive order ",
         "> Change plot order: => negative order ");
}
void error_bars_command(Curvidex_Session& s) {
  // Here 213 is both the command's code and the menu item whose check mark follows the flag.
  toggle(s, s.p.state.selection.error_bars, "> Plot error barrs", "> Don't plot error barrs", 213);
}
void zero_difference_command(Curvidex_Session& s) {
  toggle(s, s.p.state.drawing.zero_line, "> Plot an horizontal line as Yobs-Ycalc = 0",
         "> Plot an horizontal line as Yobs-Ycalc = 0");
}
void excluded_regions_plot_command(Curvidex_Session& s) {
  toggle(s, s.p.state.drawing.plot_in_excluded_regions, "> Don't plot in excluded regions",
         "> Plot in excluded regions");
}
void coloured_tics_command(Curvidex_Session& s) {
  // Flipped directly, without toggle: this switch writes no log line and has no check mark to
  // update.
  s.settings.colored_tics = !s.settings.colored_tics;
  if (s.routines.modules.dessin) s.routines.modules.dessin(s.p, "plot");
}
void equi_f2_command(Curvidex_Session& s) {
  toggle(s, s.p.state.drawing.equi_f2_line, "> Plot the y = x line", "> Don't plot the y = x line");
}
// The user's copy of the switch follows, so that a profile plot (which
// redraws with that copy) shows or hides its names too.
void file_names_command(Curvidex_Session& s) {
  // Written out instead of calling toggle, because the copy in the settings must be set before the
  // plot is drawn; toggle would draw with the old copy.
  bool& flag = s.p.state.drawing.write_filenames;
  flag = !flag;
  log_line(s, flag ? "> Write files names on screen" : "> Don't write files names on screen");
  s.p.window.menu_item_state[803] = flag ? gui::menu_checked : 0;
  apply_menu_states(s.p, s.p.window.main_window);
  s.settings.write_prf_file_names = flag;
  if (s.routines.modules.dessin) s.routines.modules.dessin(s.p, "plot");
}
void negative_graduations_command(Curvidex_Session& s) {
  toggle(s, s.settings.write_negative_y_graduations, "> Write Y negative graduations",
         "> Don't write Y negative graduations");
}

// The colour commands: the chooser starts at the colour in use; a cancel
// changes nothing.  The start-up screen takes the new background and text
// colours at once.
template <int Code>
void colour_command(Curvidex_Session& s) {
  // One row for each colour command: its log line, the chooser's title, the settings field as a
  // pointer to member, and whether the start-up screen shows that colour.
  struct Colour {
    const char* log;
    const char* title;
    int Plot_Settings_Type::* field;
    bool screen;
  };
  // Built once, at the first use of each instantiation. The lookup with at() throws for a code
  // without a row, so a new instantiation in own_actions needs its row here too.
  static const std::map<int, Colour> colours = {
      {217, {"> Select color for the excluded regions:", "Select color for excluded regions:",
             &Plot_Settings_Type::excluded_region_colour, true}},
      {312, {"> Change background color:", "Select color for background:", &Plot_Settings_Type::background_screen_colour,
             true}},
      {313, {"> Change color of the background text:", "Select color for background text:",
             &Plot_Settings_Type::background_text_colour, true}},
      {314, {"> Change color of the background plot area:", "Select color for plot area:",
             &Plot_Settings_Type::background_plot_colour, false}},
      {315, {"> Change color of plot frame:", "Select color for the plot frame:", &Plot_Settings_Type::plot_frame_colour,
             false}}};
  const Colour& c = colours.at(Code);
  // Logged before the chooser opens, so a cancelled choice leaves its line in the log as well.
  log_line(s, c.log);
  int& colour = s.settings.*(c.field);
  // The chooser writes to a separate variable; the setting is touched only after it has returned
  // true.
  int chosen_colour = 0;
  if (!gui::select_colour(colour, chosen_colour, c.title)) return;
  colour = chosen_colour;
  if (c.screen)
    show_start_screen(s.p, s.settings.background_screen_colour, s.settings.background_text_colour);
  // Without a pattern there is no plot to draw again, and the start-up screen above has already
  // taken the colour if it uses it.
  if (s.p.state.selection.nb_patterns > 0 && s.routines.modules.dessin) s.routines.modules.dessin(s.p, "plot");
}

// A reader that is not installed yet answers so; true when it ran.
template <class Reader, class... Args>
bool read_with(Reader reader, curvidex_params& p, Args... args) {
  // False covers two cases, a reader that is not installed and one that ran but left read_ok
  // false. Just the first is announced here; callers stop on both without telling them apart.
  if (!reader) {
    curvidex_box("Curvidex message: ", "Command not yet implemented");
    return false;
  }
  reader(p, args...);
  return p.state.command.read_ok;
}

// The open dialogs of the File menu: the chosen file becomes the input and
// current file, its folder the data folder.  False when cancelled.
bool open_file_dialog(Curvidex_Session& s, const char* title, const std::string& filter, std::string& name) {
  // The name is both input and output: it proposes the last file of this kind and receives the new
  // choice. A cancel or a refused file changes neither the name nor the session's folder and file
  // names.
  gui::FileRequest r;
  r.title = title;
  r.filter = filter;
  r.flags = gui::file_must_exist;
  // With no earlier name, or a blank one, the chooser starts in the data folder.
  r.start_name = name.find_first_not_of(' ') == std::string::npos ? s.p.state.dirs.data_dir : name;
  std::string chosen;
  // A FIFO would wait for a writer, a device read without end: refused.
  if (!gui::select_file(r, chosen) || chosen_file_refused(chosen)) return false;
  name = chosen;
  std::string folder;
  // Splits the path: the short name goes straight into the session's state, the folder into a
  // local, because an empty folder must not overwrite the data folder.
  get_name_directory(chosen, s.p.state.files.current_file_short, folder);
  if (!folder.empty()) s.p.state.dirs.data_dir = folder;
  s.p.state.files.input_file_name = s.p.state.files.current_file_name = chosen;
  return true;
}

void log_file_name(Curvidex_Session& s, const char* label, const std::string& name) {
  if (s.p.state.dirs.log_enabled) write_log_file(s.p, std::string(label) + name);
}

// After a load: the plot, no computed curve or automatic list, the menus.
void after_load(Curvidex_Session& s) {
  // The menus are refreshed last, once the computed pattern and the two automatic lists are
  // cleared, so that they are set from the final state.
  if (s.routines.modules.dessin) s.routines.modules.dessin(s.p, "plot");
  s.p.state.selection.calc_pattern = 0;
  s.p.state.modes.peak_list_active = s.p.state.modes.background_list_active = false;
  modification_menus(s.p);
}

void xyy_file_command(Curvidex_Session& s) {
  log_line(s, "> Open a XYY file:");
  // The reset comes before the chooser, so cancelling the dialog still leaves an emptied session.
  reinitialisation(s);
  if (!open_file_dialog(s, "Select a XYY multicolumns  file:", "XYY file|*.xyy", s.p.state.files.xyy_file_name)) return;
  s.p.state.command.format_code = -2;
  log_file_name(s, "          Multicolumns XYY file name: ", s.p.state.files.xyy_file_name);
  if (!read_with(s.routines.readers.lecture_fichier_xyy, s.p)) return;
  // Marked as loaded only after a good read; a failed one returns above, with neither the flag nor
  // a new drawing.
  s.p.state.kind.xyy_file_loaded = true;
  after_load(s);
}

void plot_file_command(Curvidex_Session& s) {
  log_line(s, "> Open a Curvidex graphic file:");
  reinitialisation(s);
  File_Names& f = s.p.state.files;
  if (!open_file_dialog(s, "Select a file:", "Curvidex graphic file|*.cgf", f.plot_file_name)) return;
  // A copy taken before the reader runs: the reader receives the whole state and could change the
  // short name, which the error box below still needs.
  const std::string short_name = f.current_file_short;
  s.p.state.command.format_code = -1;
  if (s.p.state.dirs.log_enabled) {
    write_log_file(s.p, " ");
    log_file_name(s, "          file name: ", f.plot_file_name);
  }
  // Tested by hand and not through read_with, because a failed read has its own box and its own
  // flags to clear here.
  if (!s.routines.readers.lecture_fichier_cgf) {
    curvidex_box("Curvidex message: ", "Command not yet implemented");
    return;
  }
  // The word tells the reader which use is meant: "CGF" for a complete plot file here, "TPL" when
  // template_command applies a template.
  s.routines.readers.lecture_fichier_cgf(s.p, "CGF");
  if (s.p.state.command.read_ok) {
    s.p.state.drawing.features_command_switch = true;
    if (s.routines.modules.dessin) s.routines.modules.dessin(s.p, "plot");
    modification_menus(s.p);
    return;
  }
  // The text is kept in the command state as well as shown. The session was already reset above,
  // so after a failure the former plot does not come back.
  s.p.state.command.message_text = "! Error reading the " + short_name + " file ! ";
  curvidex_box("Curvidex message: ", s.p.state.command.message_text);
  s.p.state.drawing.features_command_switch = false;
  s.p.state.selection.text_points_loaded = false;
}

// A text file read-only in a window of its own, closed by its close box.
void view_file_command(Curvidex_Session& s) {
  log_line(s, "> Open a file to view:");
  std::string& name = s.p.state.files.current_file_name;
  gui::FileRequest r;
  r.title = "Select a file:";
  r.flags = gui::file_must_exist;
  // The current file is proposed.
  r.start_name = name.find_first_not_of(' ') == std::string::npos ? s.p.state.dirs.data_dir : name;
  std::string chosen;
  if (!gui::select_file(r, chosen) || chosen_file_refused(chosen)) return;
  // Viewing changes the current file alone; unlike open_file_dialog it leaves the input file and
  // the data folder as they were.
  name = chosen;
  const int window = show_text_file(chosen, chosen);
  // A negative number means no window was opened: nothing is remembered and no file name is
  // logged, but the current file has already changed.
  if (window < 0) return;
  s.viewed_files.push_back(window);
  log_file_name(s, "          file name: ", chosen);
}

// The frame width by 0.01 within 0.2 .. 0.8; drawn again with data on screen.
template <int Step>
void frame_width_command(Curvidex_Session& s) {
  // Step is 1 or -1. From 0.5 the next width is 0.51 or 0.49; at 0.8 a wider step gives 0.81,
  // which is clamped back to 0.8, so repeating the command at a limit does no harm.
  float& w = s.settings.frame_width;
  w = std::clamp(w + 0.01f * static_cast<float>(Step), 0.2f, 0.8f);
  const Module_Routines& m = s.routines.modules;
  // The new width is already stored at this point. With nothing on screen it is kept for the next
  // plot, and only the warning is shown.
  if (s.p.state.selection.nb_files_on_screen > 0) {
    if (m.dessin) m.dessin(s.p, "plot");
  } else if (m.warning_no_file) {
    m.warning_no_file(s.p);
  } else {
    curvidex_box("Curvidex message: ", "Command not yet implemented");
  }
}

// The text colours (808-813): a chosen colour is kept and the plot drawn
// again; the log line carries it in a field of 9.
template <int Code>
void text_colour_command(Curvidex_Session& s) {
  // Unlike the other colour commands, these log after the chooser, with separate texts for a
  // choice and for a cancel.
  struct Colour {
    const char* title;
    int Plot_Settings_Type::* field;
    const char* chosen_log;
    const char* cancel_log;
  };
  static const std::map<int, Colour> colours = {
      {808, {"Select color for main legend text:", &Plot_Settings_Type::main_title_colour,
             " > Select main legend color: ", "> Select main legend color: "}},
      {809, {"Select color for X legend text:", &Plot_Settings_Type::x_legend_colour, " > Select X legend color: ",
             "> Select X legend color: "}},
      {810, {"Select color for Y legend text:", &Plot_Settings_Type::y_legend_colour, " > Select Y legend color: ",
             "> Select Y legend color: "}},
      {811, {"Select color for X graduations text:", &Plot_Settings_Type::x_graduations_colour,
             " > Select X graduations color: ", "> Select X graduations color"}},
      {812, {"Select color forY graduations text:", &Plot_Settings_Type::y_graduations_colour,
             " > Select Y graduations color: ", "> Select Y graduations color: "}},
      {813, {"Select color for (hkl) indices:", &Plot_Settings_Type::hkl_colour, " > Select (hkl) indices color: ",
             "> Select (hkl) indices color: "}}};
  const Colour& c = colours.at(Code);
  int& colour = s.settings.*(c.field);
  int chosen_colour = 0;
  if (!gui::select_colour(colour, chosen_colour, c.title)) {
    log_line(s, c.cancel_log);
    return;
  }
  colour = chosen_colour;
  char value[16];
  // Right-aligned in nine places, so 255 is preceded by six blanks. The longest int takes 11
  // characters and still fits the buffer with its end mark.
  std::snprintf(value, sizeof value, "%9d", chosen_colour);
  // Exactly one of the two redraws runs: the main legend is drawn before its log line is written,
  // the other texts after theirs. This fixes the order in which lines appear if the drawing logs
  // something itself.
  if (Code == 808 && s.routines.modules.dessin) s.routines.modules.dessin(s.p, "plot");
  if (s.p.state.dirs.log_enabled) write_log_file(s.p, std::string(c.chosen_log) + value);
  if (Code != 808 && s.routines.modules.dessin) s.routines.modules.dessin(s.p, "plot");
}

// The text fonts (814-820): the chooser starts at the font in use; the
// rotation of the text stays.  The log gives the kit's number of the font
// chosen: the title's and the indices' at their rotation, the graduations'
// and the file names' upright.
template <int Code>
void text_font_command(Curvidex_Session& s) {
  // A null log text, as for the X and Y legends (815, 816), means that the choice is not logged.
  struct Font {
    const char* title;
    Text_Font Plot_Settings_Type::* field;
    const char* log;
  };
  static const std::map<int, Font> fonts = {
      {814, {"Select a font for the title: ", &Plot_Settings_Type::main_title_font, " > Select main legend font: "}},
      {815, {"Select a font for X legend text: ", &Plot_Settings_Type::x_legend_font, nullptr}},
      {816, {"Select a font for the Y legend text: ", &Plot_Settings_Type::y_legend_font, nullptr}},
      {817, {"Select a font for X graduations: ", &Plot_Settings_Type::x_graduations_font,
             " > Select X graduations font: "}},
      {818, {"Select a font for Y graduations: ", &Plot_Settings_Type::y_graduations_font,
             " > Select Y graduations font: "}},
      {819, {"Select a font for file names: ", &Plot_Settings_Type::file_name_font, " > Select file name font: "}},
      {820, {"Select a font for (hkl) indices: ", &Plot_Settings_Type::hkl_font, " > Select (hkl) indices font: "}}};
  const Font& f = fonts.at(Code);
  Text_Font& font = s.settings.*(f.field);
  gui::FontChoice chosen_font;
  chosen_font.face = font.typeface;
  chosen_font.points = font.size;
  // The kit's style is a set of bits: 1 bold, 2 italic, 4 underlined. Bold and underlined together
  // give 5, and the same bits are taken apart again after the choice.
  chosen_font.style = (font.bold ? 1 : 0) | (font.italic ? 2 : 0) | (font.underline ? 4 : 0);
  if (!gui::select_font(chosen_font, f.title)) return;
  // The fields are copied back one by one, not by replacing the whole font, because the chooser
  // knows nothing of the rotation kept in the same structure.
  font.typeface = chosen_font.face;
  font.size = chosen_font.points;
  font.bold = (chosen_font.style & 1) != 0;
  font.italic = (chosen_font.style & 2) != 0;
  font.underline = (chosen_font.style & 4) != 0;
  if (Code == 815) s.p.state.drawing.fonts_chosen = true;
  if (f.log && s.p.state.dirs.log_enabled) {
    // The font number is asked from plot_font with the rotation the text is drawn at; a different
    // rotation could name a different font, so the upright texts pass 0.
    const bool turned = Code == 814 || Code == 820;
    char value[16];
    std::snprintf(value, sizeof value, "%9d", plot_font(s.p, font, turned ? font.rotation : 0.0f));
    write_log_file(s.p, std::string(f.log) + value);
  }
  if (s.routines.modules.dessin) s.routines.modules.dessin(s.p, "plot");
}

// The filter of a format list entry: its label and its patterns.
std::string list_filter(const Format_File_Entry& e) { return e.label + "|" + e.filter; }

void open_profile_command(Curvidex_Session& s) {
  log_line(s, "> Open a .PRF file:");
  reinitialisation(s);
  curvidex_params& p = s.p;
  // A default profile format of 102 selects the Jana branch: its kind flag, format code 102 and
  // entry 3 of the file list. Other values take the Pravelin branch with code 101 and entry 2.
  const bool jana = s.settings.default_profile_format == 102;
  (jana ? p.state.kind.jana_prf_file : p.state.kind.prf_file) = true;
  p.state.command.format_code = jana ? 102 : 101;
  const Format_File_Entry& e = p.store.prof_fit_file(jana ? 3 : 2);
  if (!open_file_dialog(s, jana ? "Select a Jana2000/2006 .PRF file :" : "Select a Pravelin .PRF file :",
                        list_filter(e), p.state.files.rietveld_file_name))
    return;
  // The plot is drawn only after a good read, but the lines below run either way, so a failed read
  // still clears the computed pattern and refreshes the menus.
  if (read_with(s.routines.readers.lecture_rietveld_file, p) && s.routines.modules.dessin)
    s.routines.modules.dessin(p, "plot");
  p.state.selection.calc_pattern = 0;
  p.state.modes.peak_list_active = p.state.modes.background_list_active = false;
  modification_menus(p);
}

// The Williamson-Hall (106) and average size-strain (107) files.
template <int Code>
void microstructure_command(Curvidex_Session& s) {
  // The two kinds differ in their list entry (2 or 3), the slot of their remembered name (1 or 2)
  // and their format code (202 or 203); the rest of the path is shared.
  curvidex_params& p = s.p;
  Data_Kind_State& k = p.state.kind;
  const bool whp = Code == 106;
  log_line(s, whp ? "> Open a WHP file:" : "> Open a ASS file:");
  // The session is reset only when the plot shown is of another kind. Opening a second file of the
  // same kind goes on without the reset.
  if (!(whp ? k.whp_plot : k.ass_plot)) reinitialisation(s);
  if (whp) {
    // The report of a linear fit goes with it.
    p.state.drawing.linear_fit_shown = false;
    int& w = p.plot.fit_info_window;
    // The stored number can outlive its window, so find_window is asked before closing. The number
    // then becomes -1, meaning no report, in either case. All this happens before the chooser, so
    // a cancel also removes the report.
    if (w >= 0 && gui::find_window(w)) gui::close_child_window(w);
    w = -1;
  }
  const Format_File_Entry& e = p.store.MIC_file(whp ? 2 : 3);
  if (!open_file_dialog(s, whp ? "Select a WHP file:" : "Select a ASS file:", list_filter(e),
                        p.state.files.micro_file_names[whp ? 1 : 2]))
    return;
  p.state.command.format_code = whp ? 202 : 203;
  if (!read_with(s.routines.readers.lecture_mic_file, p)) return;
  // Set only after a good read and as a pair, so the two kinds exclude each other; the test for a
  // reset at the next opening rests on them.
  k.whp_plot = whp;
  k.ass_plot = !whp;
  k.microstructure_plot = true;
  k.raw_powder_data = false;
  after_load(s);
}

void template_command(Curvidex_Session& s) {
  log_line(s, "> Open and apply PRF template");
  curvidex_params& p = s.p;
  std::string& name = p.state.files.template_file_name;
  gui::FileRequest r;
  r.title = "Select a PRF template file (.TPL)";
  r.filter = "PRF template|*.TPL";
  r.flags = gui::file_must_exist;
  // The chooser starts in the data folder and not at the last template. The session is not reset
  // in this command, because the template is applied to what is already loaded.
  r.start_name = p.state.dirs.data_dir;
  std::string chosen;
  if (!gui::select_file(r, chosen)) return;
  name = chosen;
  std::string short_name, folder;
  get_name_directory(chosen, short_name, folder);
  if (!folder.empty()) p.state.dirs.data_dir = folder;
  p.state.files.current_file_name = chosen;
  if (p.state.dirs.log_enabled) {
    write_log_file(p, " ");
    write_log_file(p, "           PRF template file: " + chosen);
  }
  // The same reader as for plot files, called with "TPL". The input file name is left alone, since
  // a template is not the data.
  if (read_with(s.routines.readers.lecture_fichier_cgf, p, "TPL") && s.routines.modules.dessin)
    s.routines.modules.dessin(p, "plot");
}

// The name of profile file k of a numbered series like that of path:
// "run_3.prf" and 2 give "run_2.prf".
std::string series_name(const std::string& path, int k) {
  // An underscore counts only inside the file name. In "/data_a/run.prf" the last one lies in the
  // folder, before start, so the head is the folder part alone and the name becomes just the
  // number with the extension.
  const size_t start = korv::file_part_start(path);
  const std::string_view stem = korv::without_extension(path);
  const size_t under = stem.find_last_of('_');
  // For "run_3.prf" the stem is "run_3" and the underscore is at 3, so the head is "run_"; number
  // 2 and the extension then give "run_2.prf". Digits after the underscore are dropped whatever
  // their count.
  const std::string head(under == std::string::npos || under < start ? korv::folder_part(path)
                                                                      : stem.substr(0, under + 1));
  return head + std::to_string(k) + std::string(korv::extension_of(path));
}

// The previous (Step -1) or next (Step 1) profile file of the series or of
// the data folder's list.
template <int Step>
void browse_profile_command(Curvidex_Session& s) {
  // Three sources are told apart: blocks of one CIF file, numbered files of a series, and the
  // folder's list. A step past either end returns before anything is logged or reset, so the plot
  // stays.
  curvidex_params& p = s.p;
  Sequential_State& q = p.state.seq;
  const char* log = Step < 0 ? "> Load previous PRF file" : "> Load next PRF file";
  const int next = q.prf_index + Step;
  std::string name;
  if (q.prf_series) {
    if (next < 1 || next > q.prf_count) return;
    log_line(s, log);
    // The index moves before the file is read and is not moved back if the reading fails.
    q.prf_index = next;
    if (p.state.kind.cif_profile_file) {
      if (!s.routines.readers.lecture_fichier_cif_profile) {
        curvidex_box("Curvidex message: ", "Command not yet implemented");
        return;
      }
      // The block reader goes forward only, so a step on is one more call. A step back starts over
      // with true and reads on until the wanted block: from block 5 to 4 it begins at the start
      // and continues until cif_block is 4. A failed read ends the loop.
      if (Step > 0) {
        s.routines.readers.lecture_fichier_cif_profile(p, false);
      } else {
        s.routines.readers.lecture_fichier_cif_profile(p, true);
        while (p.state.command.read_ok && p.state.seq.cif_block < q.prf_index)
          s.routines.readers.lecture_fichier_cif_profile(p, false);
      }
      if (p.state.command.read_ok && s.routines.modules.dessin) s.routines.modules.dessin(p, "plot");
      return;
    }
    // Made from the path of the first loaded file, and before the reset below, while the list of
    // loaded files still stands.
    name = series_name(p.store.data_file_features.size() >= 1 ? p.store.data_file_features(1).full_path : "", next);
  } else if (q.prf_folder_list) {
    // The index counts from 1 and the vector from 0. The upper limit is checked against both the
    // stored count and the real size, so a count that disagrees with the list cannot lead outside
    // it.
    if (next < 1 || next > q.prf_folder_count || next > static_cast<int>(q.prf_folder_files.size())) return;
    log_line(s, log);
    q.prf_index = next;
    name = q.prf_folder_files[static_cast<size_t>(next - 1)];
  } else {
    return;
  }
  // The previous file is read as a refinement profile; the next file of
  // the folder list in the settings' profile format.
  const int code = Step > 0 && !q.prf_series && s.settings.default_profile_format == 102 ? 102 : 101;
  // The list survives the reset.
  const Sequential_State kept = q;
  // q and r name the same object, which this call may clear; the values to keep were therefore
  // copied to kept beforehand. Only the fields listed below come back, and the rest stays as the
  // reset left it.
  reinitialisation(s);
  Sequential_State& r = p.state.seq;
  r.prf_series = kept.prf_series, r.prf_folder_list = kept.prf_folder_list;
  r.prf_index = kept.prf_index, r.prf_count = kept.prf_count, r.prf_folder_count = kept.prf_folder_count;
  r.prf_folder_files = kept.prf_folder_files;
  // The format code and the kind flag are set after the reset, which would otherwise undo them.
  p.state.command.format_code = code;
  if (code == 102)
    p.state.kind.jana_prf_file = true;
  else
    p.state.kind.prf_file = true;
  p.state.files.input_file_name = name;
  if (p.state.dirs.log_enabled) {
    write_log_file(p, "          format   :   " + std::to_string(code));
    write_log_file(p, "          file name: " + name);
  }
  std::error_code ec;
  // The name of a series member is computed, not looked up, so a gap in the numbering shows itself
  // here. The reset has been done by then, and no reader is called.
  if (!std::filesystem::is_regular_file(name, ec)) {
    std::string trimmed = name;
    trimmed.erase(trimmed.find_last_not_of(' ') + 1);
    curvidex_box("Curvidex message: ", " ! The " + trimmed + "doesn't exist !");
    return;
  }
  if (read_with(s.routines.readers.lecture_rietveld_file, p)) {
    if (s.routines.modules.dessin) s.routines.modules.dessin(p, "plot");
    modification_menus(p);
  }
}

// Ties one command code to the function that carries it out.
struct Own_Action {
  int code;
  Action action;
};
// rw_control searches this table from the top and takes the first match. For the template commands
// the code in the row and the template argument must be the same number, because the function
// picks its texts and settings by the argument, not by the code received.
constexpr Own_Action own_actions[] = {
    {127, reset_command},          {128, load_settings_command},     {129, save_settings_command},
    {130, print_command},
    {901, terminal_command},       {902, explorer_command},          {927, quillbox_command},
    {928, gvaltrix_command},       {929, densiview_command},         {1001, buffer_file_command},
    {1009, remove_empty_lines_command}, {1124, environment_command},
    {915, indexing_settings_command<915>}, {916, indexing_settings_command<916>}, {949, calculator_command},
    {1125, help_files_command},    {2021, toolbar_program_command},  {2022, extinction_command},
    {2023, redo_command},          {2024, user_button_command<1>},   {2025, user_button_command<2>},
    {2026, user_button_command<3>}, {2027, user_button_command<4>},  {2028, user_button_command<5>},
    {209, hidden_parts_command},   {211, plot_order_command},        {213, error_bars_command},
    {702, zero_difference_command}, {704, excluded_regions_plot_command}, {706, coloured_tics_command},
    {707, equi_f2_command},        {803, file_names_command},        {807, negative_graduations_command},
    {217, colour_command<217>},     {312, colour_command<312>},      {313, colour_command<313>},
    {314, colour_command<314>},     {315, colour_command<315>},
    {214, frame_width_command<1>},  {215, frame_width_command<-1>},
    {808, text_colour_command<808>}, {809, text_colour_command<809>}, {810, text_colour_command<810>},
    {811, text_colour_command<811>}, {812, text_colour_command<812>}, {813, text_colour_command<813>},
    {814, text_font_command<814>},   {815, text_font_command<815>},   {816, text_font_command<816>},
    {817, text_font_command<817>},   {818, text_font_command<818>},   {819, text_font_command<819>},
    {820, text_font_command<820>},
    {2017, open_profile_command},  {106, microstructure_command<106>}, {107, microstructure_command<107>},
    {709, template_command},       {2015, browse_profile_command<-1>}, {2016, browse_profile_command<1>},
    {109, xyy_file_command},       {112, plot_file_command},         {115, view_file_command},
    {gui::kit_close, quit_command}};

// The routine of a code's group, or null.
Command_Group_Routine group_of(const Command_Slots& sl, int code) {
  // Limits are inclusive, and the slot is a pointer to member, so the table names which routine to
  // take without needing the session's slots.
  struct Range {
    int first, last;
    Command_Group_Routine Command_Slots::* slot;
  };
  // The ranges do not overlap, so their order has no effect. Some slots serve two ranges: 2023
  // lies in 2020 to 2033 and goes to external_menu, as 901 to 949 do. A code in a gap, such as
  // 135, finds none.
  const Range ranges[] = {{101, 134, &Command_Slots::file_menu},        {201, 220, &Command_Slots::plot_menu},
                          {302, 316, &Command_Slots::options_menu},     {401, 419, &Command_Slots::points_menu},
                          {501, 513, &Command_Slots::x_space_menu},     {601, 627, &Command_Slots::calculations_menu},
                          {701, 709, &Command_Slots::rietveld_menu},    {800, 821, &Command_Slots::text_menu},
                          {901, 949, &Command_Slots::external_menu},    {1001, 1009, &Command_Slots::tools_menu},
                          {1101, 1139, &Command_Slots::help_menu},      {2001, 2012, &Command_Slots::plot_menu},
                          {2013, 2019, &Command_Slots::rietveld_menu},  {2020, 2033, &Command_Slots::external_menu}};
  // The slot found may itself be null when its module is not installed, so callers test the result
  // in both cases.
  for (const Range& r : ranges)
    if (code >= r.first && code <= r.last) return sl.*(r.slot);
  return nullptr;
}

}  // namespace

// View file's window: Courier New of 8 points, with the program's icon.
int show_text_file(const std::string& title, const std::string& path) {
  // Zero width and height ask for the default layout of 700 x 500; the -1 positions are then not
  // used as fractions. The icon is set only on a window that was really opened.
  const int w = show_text_file_at(title, path, -1.0f, -1.0f, 0.0f, 0.0f, 8);
  if (w >= 0) gui::window_icon(w, "glyphs/curvidex_icon.png");
  return w;
}

// Position and size are fractions of the screen, used only when width and height are both
// positive. On 1280 x 1024 a width of 0.5 gives 640 and a height of 0.3 gives 307.2, truncated to
// 307. Returns the window's number, or a negative one when it could not be opened.
int show_text_file_at(const std::string& title, const std::string& path, float left, float top, float width,
                      float height, int points) {
  std::istringstream in;
  korv::io::open_text_stream(path, in);
  // The whole text is read into memory before the window opens, so the view does not depend on the
  // file afterwards.
  const std::string text((std::istreambuf_iterator<char>(in)), {});
  gui::WindowLayout at{title, -1, -1, 700, 500, 0};
  if (width > 0.0f && height > 0.0f) {
    const gui::ScreenSize screen = gui::screen_size();
    const float sw = static_cast<float>(screen.width), sh = static_cast<float>(screen.height);
    at.x = static_cast<int>(left * sw), at.y = static_cast<int>(top * sh);
    at.width = static_cast<int>(width * sw), at.height = static_cast<int>(height * sh);
  }
  const int w = gui::open_child_window(at);
  if (w < 0) return w;
  gui::TextViewOptions o;
  o.read_only = true;
  o.font = gui::font_courier;
  o.font_points = points;
  gui::open_text_view(w, o);
  gui::text_append(w, text);
  gui::WindowCallbacks cb;
  // The window number is captured by value because the callback runs long after this function has
  // returned. It handles the close box and answers false to other codes, leaving them to the kit.
  cb.command = [w](int code) {
    if (code != gui::kit_close) return false;
    gui::close_child_window(w);
    return true;
  };
  gui::callbacks_register(w, cb);
  return w;
}

// The kit's codes are marked by the kit_code bit, so one test tells them from the program's own
// numbers.
bool realwin_knows_command(int code) { return (code & gui::kit_code) != 0; }

// The order is the priority: dialog commands first, then the table of this module, then the
// routine of the code's group. An earlier stage that accepts a code hides it from the later ones.
// The result says whether the code was dealt with here.
bool rw_control(Curvidex_Session& s, int code) {
  if (dialog_command(s, code)) return true;
  for (const Own_Action& a : own_actions)
    if (a.code == code) {
      a.action(s);
      return true;
    }
  // A group routine that returns false has declined the code, which then falls through to the
  // answers below, just as with no routine at all. So 513, if no earlier stage takes it, is
  // offered to x_space_menu.
  if (Command_Group_Routine g = group_of(s.routines, code); g && g(s.p, code)) return true;
  if (realwin_knows_command(code)) return false;  // the kit's own codes: keys, help, copy
  // Reached only by program codes that nobody took. The box counts as the answer, so the function
  // still returns true and the kit does not handle the code again.
  s.p.window.box_answer = gui::message_box(gui::BoxButtons::Ok, gui::BoxIcon::None, 1, "Command not yet implemented",
                                           "Curvidex message: ");
  if (s.p.state.dirs.log_enabled) {
    write_log_file(s.p, "=> WARNING: Command not yet implemented !");
    write_log_file(s.p, " ");
  }
  return true;
}

}  // namespace curvidex_classic
