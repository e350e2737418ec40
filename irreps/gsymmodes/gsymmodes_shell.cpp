/*
 * Drives the form that edits a symmodes input file and runs symmodes on it. Gsymmodes_Main resets
 * the shared Smb_Data, opens the window and then turns messages into commands until one of them
 * ends the loop. Smb_Data sits between the form and the file: opening parses lines into it and
 * fills the form, while saving and running first read the form back and write the file only if no
 * field was refused. A run then starts symmodes on the file just written and shows the listing it
 * produced. File paths without a folder are relative to the current directory, which the working
 * directory field can change.
 */
#include "gsymmodes_shell.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include <unistd.h>

#include "gsymmodes_smb.h"
#include "korv_crystallographic_symmetry_spacegroup.h"
#include "korv_file_names.h"
#include "korv_gui.h"
#include "korv_io_units.h"
#include "korv_messages.h"
#include "korv_os.h"

namespace gsymmodes {

namespace gui = korv::gui;
namespace os = korv::os;
namespace fs = std::filesystem;

namespace {

// Passed to every Write_Smb_File call made here, so it has to outlive a single save;
// Gsymmodes_Main clears it at the start.
bool table_loaded = false;

// Strips blanks, tabs and carriage returns at both ends, so a line ending in "\r\n" leaves no
// stray "\r" behind. Text made only of these gives an empty string, which callers use as the test
// for a blank field.
std::string trim(const std::string& s) {
  const size_t a = s.find_first_not_of(" \t\r");
  if (a == std::string::npos) return {};
  const size_t b = s.find_last_not_of(" \t\r");
  return s.substr(a, b - a + 1);
}

// A name without the extension of its file part, the file part, the
// folder part (the folders' dots and blanks kept).
std::string stem_of(const std::string& name) { return std::string(korv::without_extension(name)); }

std::string name_part(const std::string& path) { return std::string(korv::file_part(path)); }

// A single character is kept, because popping the root "/" would leave an empty string, and
// Run_Symmodes takes an empty folder as no folder at all.
std::string folder_part(const std::string& path) {
  std::string folder(korv::folder_part(path));
  if (folder.size() > 1) folder.pop_back();
  return folder;
}

void error_box(const std::string& text) { korv::Error_Message(text); }

std::string atom_row_label(int n) { return "Atom #" + std::to_string(n); }

// Column 1 holds the atom's label and columns 2 to 4 its coordinates. With n above zero the cells
// are not cleared here, so Fill_Main_Dialog writes them afterwards. Callers select main_dialog
// first, since the grid is addressed by its number alone.
void show_atom_rows(int n) {
  if (n <= 0) {
    gui::grid_rows(1013, 3);
    for (int r = 1; r <= 3; ++r)
      for (int c = 1; c <= 4; ++c) gui::grid_put_cell(1013, c, r, "");
    gui::dialog_set_enabled(1013, false);
    return;
  }
  gui::dialog_set_enabled(1013, true);
  gui::grid_rows(1013, n);
  for (int r = 1; r <= n; ++r) gui::grid_row_label(1013, r, atom_row_label(r));
}

// Reports a missing file through present instead of throwing. The time returned is meaningless
// when present is false, so Run_Symmodes tests the flag before it compares times.
fs::file_time_type listing_time(const std::string& path, bool& present) {
  std::error_code ec;
  const fs::file_time_type t = fs::last_write_time(path, ec);
  present = !ec;
  return t;
}

}  // namespace

namespace {

// The last line of a program's output that says something.
std::string Failure_Reason(const std::string& output) {
  // The parameter is the path of the captured output, not its text. Lines are searched from the
  // end, a leading "=>" is cut off, and rulers made only of "+-*= " are skipped: for "=> Error in
  // X" followed by "=====" the result is "Error in X". An empty or unreadable output gives an
  // empty string, and the caller then falls back to the exit status.
  std::vector<std::string> lines;
  Read_Text_Lines(output, lines);
  for (auto l = lines.rbegin(); l != lines.rend(); ++l) {
    std::string t = trim(*l);
    if (t.rfind("=>", 0) == 0) t = trim(t.substr(2));
    if (!t.empty() && t.find_first_not_of("+-*= ") != std::string::npos) return t;
  }
  return {};
}

}  // namespace

// The starter returns false only if the program could not be started. A program that started and
// ended with a non-zero status gives true with reason filled, and a clean end gives true with
// reason left untouched. Run_Symmodes depends on this difference to choose its message.
Process_Starter Default_Process_Starter() {
  return [](const std::vector<std::string>& args, const std::string& folder, std::string& reason) {
    // The program's output goes to a file of its own: the last line it
    // wrote says why it stopped.
    std::error_code ec;
    // The process id keeps two running copies of the form from writing to the same output file.
    // The file is removed after each run, so a later run in this process can use the name again.
    const fs::path output =
        fs::temp_directory_path(ec) / ("gsymmodes-" + std::to_string(::getpid()) + ".out");
    const std::string here = os::current_directory();
    if (!folder.empty() && !os::change_directory(folder)) {
      reason = "the folder " + folder + " cannot be entered";
      return false;
    }
    // The call waits for the program to end, and the callback serves window events meanwhile so
    // that the form does not freeze.
    const os::ProcessResult p = os::start_process_to_file(args, output.string(), os::process_hide | os::process_wait,
                                                          [] { gui::serve_events(); });
    // The current directory belongs to the whole process, so it is put back before any of the
    // returns below; relative file names used later depend on it.
    if (!folder.empty()) os::change_directory(here);
    const std::string said = Failure_Reason(output.string());
    fs::remove(output, ec);
    if (!p.started) {
      reason = p.error;
      return false;
    }
    if (p.exit_code != 0) reason = said.empty() ? "it ended with status " + std::to_string(p.exit_code) : said;
    return true;
  };
}
// Held in a variable so that another starter can take its place; a replacement has to keep the
// same meaning of the return value and reason.
Process_Starter Start_Process = Default_Process_Starter();

// Looks beside this executable first, then in the PRAVELIN folder, where an empty value counts as
// unset. If neither has a regular file, the bare name is returned and finding it is left to the
// process start.
std::string Symmodes_Program(const std::string& name) {
  std::error_code ec;
  const fs::path beside = fs::path(os::executable_directory()) / name;
  if (fs::is_regular_file(beside, ec)) return beside.string();
  if (const char* suite = std::getenv("PRAVELIN"); suite != nullptr && *suite != '\0') {
    const fs::path there = fs::path(suite) / name;
    if (fs::is_regular_file(there, ec)) return there.string();
  }
  return name;
}

// Only the first argument is used. "lamno3.smb" gives the stem and code "lamno3"; a name without
// an extension leaves both empty, so Open_Input_File returns at once and the form starts blank.
void Get_Command_Line_Code(const std::vector<std::string>& args) {
  if (args.empty()) return;
  const std::string& a = args[0];
  Smb_Data.chosen_file = a;
  if (!korv::has_extension(a)) {
    Smb_Data.file_stem.clear();
    Smb_Data.code.clear();
    return;
  }
  Smb_Data.file_stem = stem_of(a);
  Smb_Data.code = name_part(Smb_Data.file_stem);
}

bool Open_Main_Window(const std::string& resource_file) {
  // Static, so the loaded resources stay in memory after this function returns.
  static gui::ResourceSet set;
  if (!gui::resource_load_or_report(resource_file, set)) return false;
  gui::open_main_window({"Symmodes Gui Interface", -1, -1, 510, 650, 0});
  if (const gui::Menu* m = gui::resource_menu(30001)) gui::set_menu(0, *m);
  const char* suite = std::getenv("PRAVELIN");
  Smb_Data.suite_directory = suite ? suite : "";
  gui::dialog_load(main_dialog);
  // Without this the message loop would get no FieldChanged, and the atoms grid would not follow
  // the count in field 1020.
  gui::enable_message(gui::MessageKind::FieldChanged, true);
  return true;
}

// On cancel it returns false with Smb_Data untouched. Otherwise file_stem keeps the folder and
// code only the file name, so opening by code relies on the current directory being the chosen
// folder, which file_change_dir asks for.
bool Select_Input_File() {
  gui::FileRequest r;
  r.title = "Symmodes Gui Interface";
  r.filter = "Symmodes Input File|*.smb|";
  // A name typed that does not exist reaches the open, which names it.
  r.flags = gui::file_change_dir;
  std::string name;
  if (!gui::select_file(r, name)) return false;
  Smb_Data.chosen_file = name;
  Smb_Data.file_stem = stem_of(name);
  Smb_Data.code = name_part(Smb_Data.file_stem);
  return true;
}

// The choice is only put into field 1022; the directory is entered when Read_Main_Dialog next
// reads the form.
void Select_Working_Directory() {
  std::string dir;
  if (gui::select_directory("Select Working Directory", os::current_directory(), dir)) {
    gui::select_dialog(main_dialog);
    gui::dialog_put_string(1022, dir);
  }
}

void Open_Input_File() {
  if (trim(Smb_Data.code).empty()) return;
  const std::string path = Smb_Data.code + ".smb";
  // Asked before anything opens the path, because opening a FIFO could block the program. A file
  // that is merely missing gets past this and is named by the read below.
  if (const std::string why = korv::io::input_file_refusal(path); !why.empty()) {
    error_box("The file " + path + " cannot be read: " + why);
    return;
  }
  std::vector<std::string> lines;
  if (!Read_Text_Lines(path, lines)) {
    error_box(korv::io::file_exists(path) ? "The file " + path + " cannot be read: no text file"
                                          : "File not exists: " + path);
    return;
  }
  Read_Smb_File(lines);
  // The path and the raw lines are kept beside the parsed fields, and only once the read has
  // succeeded, so a refused file does not replace them.
  Smb_Data.source_path = path;
  Smb_Data.source_lines = lines;
  Fill_Main_Dialog();
}

void Fill_Main_Dialog() {
  const Smb_Data_Type& d = Smb_Data;
  gui::select_dialog(main_dialog);
  gui::dialog_put_string(1002, d.code);
  gui::dialog_put_string(1022, os::current_directory());
  gui::dialog_put_string(1004, d.title);
  gui::dialog_put_string(1006, d.space_group);
  for (int c = 1; c <= 3; ++c) gui::grid_put_cell_real(1007, c, 1, d.k(c), "(f9.5)");
  gui::dialog_put_string(1012, d.zone_label);
  gui::dialog_put_option(1015, d.polar == 1 ? 1 : 2);
  gui::dialog_put_check_box(1025, d.full_irreps ? 1 : 0);
  gui::dialog_put_check_box(1028, d.extended ? 1 : 0);
  gui::dialog_put_check_box(1017, d.in_cell ? 1 : 0);
  gui::dialog_put_check_box(1026, d.sublattices ? 1 : 0);
  gui::dialog_put_check_box(1027, d.short_output ? 1 : 0);
  const int n = static_cast<int>(d.atoms.size());
  gui::dialog_put_integer(1020, n);
  // No atoms: the grid is only disabled, its rows left as they are.
  if (n == 0) gui::dialog_set_enabled(1013, false);
  else show_atom_rows(n);
  // The rows must already exist, so show_atom_rows runs before the cells are filled.
  for (int r = 1; r <= n; ++r) {
    const Smb_Atom& a = d.atoms[static_cast<size_t>(r - 1)];
    gui::grid_put_cell(1013, 1, r, a.label);
    for (int c = 1; c <= 3; ++c) gui::grid_put_cell_real(1013, c + 1, r, a.x(c), "(f9.5)");
  }
}

// Copies the form into Smb_Data and reports through d.error, which callers must test before
// writing. Most failures do not stop the reading, so one call can show several boxes. Fields that
// read well are stored even when another fails, but the k-vector and the atom list are each
// replaced only as a whole.
void Read_Main_Dialog() {
  Smb_Data_Type& d = Smb_Data;
  d.error = false;
  gui::select_dialog(main_dialog);
  auto failed = [&](const std::string& text) {
    error_box(text);
    d.error = true;
  };
  std::string s;
  if (!gui::dialog_get_string(1002, s) || trim(s).empty()) {
    gui::info_error();
    failed("Codefil isn't defined, please enter a code for files!");
  } else {
    d.code = trim(s);
  }
  // Entered here, before any file is written, because the save and the search for the listing use
  // paths relative to it. A blank field keeps the current directory.
  if (gui::dialog_get_string(1022, s) && !trim(s).empty()) {
    d.working_directory = trim(s);
    if (!os::change_directory(d.working_directory))
      failed("The working directory " + d.working_directory + " cannot be entered");
  }
  if (gui::dialog_get_string(1004, s)) d.title = s;
  if (!gui::dialog_get_string(1006, s)) {
    gui::info_error();
    failed("Space Group isn't defined");
  } else {
    d.space_group = s;
  }
  // A number that does not fit its field of the file is refused, never
  // written glued to its neighbour.
  auto fits = [&](Smb_Number kind, double v, const std::string& what) {
    if (Smb_Number_Fits(kind, v)) return true;
    char text[32];
    std::snprintf(text, sizeof text, "%.10g", v);
    failed(what + " = " + text + " does not fit its field of the .smb file: give a value from " +
           Smb_Number_Range(kind));
    return false;
  };
  korv::Vec3f k{};
  // Two flags, because fits has already shown its own box for a value out of range, while missing
  // cells share one box after the loop. Either one keeps the old k-vector.
  bool k_ok = true, k_fits = true;
  for (int c = 1; c <= 3; ++c) {
    double v = 0.0;
    if (!gui::grid_get_cell_real(1007, c, 1, v)) k_ok = false;
    else if (!fits(Smb_Number::K, v, "The K-Vector's k" + std::to_string(c))) k_fits = false;
    k(c) = static_cast<float>(v);
  }
  if (!k_ok) {
    gui::info_error();
    failed("K-Vector isn't defined");
  } else if (k_fits) {
    d.k = k;
  }
  if (!gui::dialog_get_string(1012, s)) {
    gui::info_error();
    failed("Brillouin zone isn't defined");
  } else {
    d.zone_label = s;
  }
  int option = 1;
  gui::dialog_get_option(1015, option);
  // Mirrors Fill_Main_Dialog, which selects option 1 for polar 1 and option 2 otherwise, so option
  // 2 comes back as 0.
  d.polar = option == 1 ? 1 : 0;
  int state = 0;
  gui::dialog_get_check_box(1025, state);
  d.full_irreps = state == 1;
  gui::dialog_get_check_box(1028, state);
  d.extended = state == 1;
  gui::dialog_get_check_box(1027, state);
  d.short_output = state == 1;
  gui::dialog_get_check_box(1017, state);
  d.in_cell = state == 1;
  gui::dialog_get_check_box(1026, state);
  d.sublattices = state == 1;
  int n = 0;
  // An unreadable or negative count ends the reading here, as there is no row range to go through.
  // A count of 0 is valid and empties the atom list.
  if (!gui::dialog_get_integer(1020, n) || n < 0) {
    gui::info_error();
    failed("Maybe some cells on Atoms informations aren't defined");
    return;
  }
  std::vector<Smb_Atom> atoms;
  bool cells_ok = true, cells_fit = true;
  static constexpr const char* axis[] = {"x/a", "y/a", "z/a"};
  for (int r = 1; r <= n; ++r) {
    Smb_Atom a;
    if (!gui::grid_get_cell(1013, 1, r, a.label) || trim(a.label).empty()) cells_ok = false;
    a.label = trim(a.label);
    for (int c = 1; c <= 3; ++c) {
      double v = 0.0;
      if (!gui::grid_get_cell_real(1013, c + 1, r, v)) cells_ok = false;
      else if (!fits(Smb_Number::Coordinate, v, "Atom " + std::to_string(r) + " (" + a.label + "): " + axis[c - 1]))
        cells_fit = false;
      a.x(c) = static_cast<float>(v);
    }
    atoms.push_back(a);
  }
  if (!cells_ok) {
    gui::info_error();
    failed("Maybe some cells on Atoms informations aren't defined");
  } else if (cells_fit) {
    d.atoms = atoms;
  }
}

// Only reshapes the grid when the count changes; Smb_Data.atoms stays as it was until
// Read_Main_Dialog. A count that does not read leaves the grid alone.
void Update_Atoms_Grid() {
  int n = 0;
  gui::select_dialog(main_dialog);
  if (!gui::dialog_get_integer(1020, n)) {
    gui::info_error();
    return;
  }
  show_atom_rows(n);
}

bool Write_Smb_File_As() {
  gui::FileRequest r;
  r.title = "Symmodes Gui Interface";
  r.filter = "Symmodes Input File|*.smb|";
  r.flags = gui::file_save | gui::file_prompt | gui::file_change_dir | gui::file_append_ext;
  r.start_name = Smb_Data.code.empty() ? std::string() : name_part(Smb_Data.code) + ".smb";
  std::string name;
  if (!gui::select_file(r, name)) return false;  // cancelled: nothing written
  Smb_Data.chosen_file = name;
  Smb_Data.file_stem = stem_of(name);
  // Write_Smb_File is given no name, so the new one has to be in Smb_Data before the call. Here
  // code keeps its folder, which is why Run_Symmodes splits it again.
  Smb_Data.code = Smb_Data.file_stem;
  std::string reason;
  if (!Write_Smb_File(table_loaded, reason)) {
    error_box(reason);
    return false;
  }
  gui::select_dialog(main_dialog);
  gui::dialog_put_string(1002, Smb_Data.code);
  return true;
}

namespace {

// named is false when there is no code, in which case path would be a bare extension such as
// ".bsr"; that is reported as a missing file too.
void show_file(const std::string& path, bool named) {
  std::error_code ec;
  if (!named || !fs::is_regular_file(path, ec)) {
    error_box("The file " + path + " does not exist");
    return;
  }
  gui::EditorOptions o;
  o.modal = true;
  o.title = "Symmodes Text Editor";
  std::string reason;
  if (gui::open_editor_window(0, path, o, reason) < 0) error_box("The file " + path + " cannot be read: " + reason);
}

}  // namespace

void Edit_Result_File(const std::string& extension) {
  show_file(Smb_Data.code + extension, !Smb_Data.code.empty());
}

void Run_Symmodes(const std::string& name) {
  const std::string code = Smb_Data.code.empty() ? Smb_Data.file_stem : Smb_Data.code;
  // For the code "out/lamno3.v2" the folder is "out", the argument "lamno3.v2.smb" and the listing
  // "out/lamno3.bsr". symmodes is started inside the folder, so its argument carries no folder,
  // while the listing path does.
  const std::string folder = folder_part(code), stem = name_part(code);
  // symmodes names its results by its argument up to the first dot.
  const std::string results = stem.substr(0, stem.find('.')) + ".bsr";
  const std::string listing = folder.empty() ? results : (fs::path(folder) / results).string();
  // The time is taken before the start so that an old listing is not shown as the result of this
  // run. Afterwards the listing counts as fresh if it is new or its time differs in either
  // direction.
  bool before_present = false;
  const fs::file_time_type before = listing_time(listing, before_present);
  std::string reason;
  const bool started = Start_Process({Symmodes_Program(name), stem + ".smb"}, folder, reason);
  bool after_present = false;
  const fs::file_time_type after = listing_time(listing, after_present);
  const bool fresh = after_present && (!before_present || after != before);
  if (!started) {
    error_box("The program " + name + " did not run on " + stem + ".smb: " + reason);
    return;
  }
  if (!fresh) {
    error_box("The program " + name + " wrote no listing " + listing + (reason.empty() ? "" : ": " + reason));
    return;
  }
  // A run that stopped on an error: its reason, then its listing.
  if (!reason.empty()) error_box("The program " + name + " stopped on " + stem + ".smb: " + reason);
  show_file(listing, true);
}

namespace {

// Meant for a non-empty irreps_problem. If both boxes are ticked, the message names Full
// Physically Irreps.
std::string Irreps_Message() {
  const char* kind = Smb_Data.full_irreps ? "Full Physically Irreps" : "Extended Little Group";
  return std::string(kind) + " is ticked but no irreps were written to " + Smb_Data.code + ".smb: " +
         Smb_Data.irreps_problem;
}

void show_help() {
  if (Smb_Data.suite_directory.empty()) return;
  gui::help_show(Smb_Data.suite_directory + "/Html/symmodes.html");
}

// False when the program is to end.
bool run_command(int command) {
  switch (command) {
    case cmd_new:
      Clear_Input_Data();
      Fill_Main_Dialog();
      break;
    case cmd_open:
      if (Select_Input_File()) {
        // The chosen file outlives the clearing of the form.
        const std::string stem = Smb_Data.file_stem;
        Clear_Input_Data();
        Smb_Data.file_stem = stem;
        Smb_Data.code = name_part(stem);
        Open_Input_File();
      }
      break;
    case cmd_save: {
      Read_Main_Dialog();
      if (Smb_Data.error) break;
      std::string reason;
      // The form was read just above, and a refused field has already left the case, so the file
      // on disk is kept. Missing irreps are not a failed write: the file is saved and the box
      // comes afterwards.
      if (!Write_Smb_File(table_loaded, reason)) {
        error_box(reason);
        break;
      }
      if (!Smb_Data.irreps_problem.empty()) error_box(Irreps_Message());
      break;
    }
    case cmd_save_as:
      Read_Main_Dialog();
      if (!Smb_Data.error) Write_Smb_File_As();
      break;
    case cmd_exit:
    case cmd_quit: return false;  // ends without a question
    case cmd_run: {
      Read_Main_Dialog();
      if (Smb_Data.error) break;
      std::string reason;
      // symmodes reads the file from disk, so it has to be written first. If the write fails
      // nothing is run, and the previous listing stays in place.
      if (!Write_Smb_File(table_loaded, reason)) {
        error_box(reason);
        break;
      }
      // The file holds the warning line in place of the irreps: symmodes
      // then computes those of the little group itself.
      if (!Smb_Data.irreps_problem.empty()) error_box(Irreps_Message());
      Run_Symmodes("symmodes");
      break;
    }
    case cmd_bsr:
    case cmd_results: Edit_Result_File(".bsr"); break;
    case cmd_fp: Edit_Result_File(".fp"); break;
    case cmd_edit_input: Edit_Result_File(".smb"); break;
    case cmd_help: show_help(); break;
    default: break;
  }
  return true;
}

}  // namespace

int Gsymmodes_Main(const std::vector<std::string>& args, const std::string& resource_file) {
  // Reset so that a second call in the same process starts without the data of the first.
  Smb_Data = Smb_Data_Type{};
  table_loaded = false;
  Get_Command_Line_Code(args);
  if (!Open_Main_Window(resource_file)) return 1;
  // Filled before the open, because Open_Input_File returns without touching the form when there
  // is no code or the file is refused.
  Fill_Main_Dialog();
  Open_Input_File();
  gui::select_dialog(main_dialog);
  gui::dialog_show(gui::ShowMode::ClientArea);
  for (;;) {
    const gui::Message m = gui::wait_message();
    // A break inside the switch leaves only the switch, so the wish to end is carried out to the
    // loop by this flag.
    bool go_on = true;
    switch (m.kind) {
      case gui::MessageKind::Command:
        if (m.window == 0) go_on = run_command(m.value1);
        break;
      case gui::MessageKind::PushButton:
        // Button 9 shows the help whichever dialog it comes from; any other button of the main
        // dialog opens the directory chooser.
        if (m.value1 == 9) show_help();
        else if (m.dialog == main_dialog) Select_Working_Directory();
        break;
      case gui::MessageKind::FieldChanged:
        if (m.dialog == main_dialog && m.value1 == 1020) Update_Atoms_Grid();
        break;
      case gui::MessageKind::CloseRequest:
        // Window 0 is the main window. Close requests from other windows do not end the program.
        if (m.window == 0) go_on = false;
        break;
      default: break;
    }
    if (!go_on) break;
  }
  gui::dialog_unload(main_dialog);
  return 0;
}

}  // namespace gsymmodes
