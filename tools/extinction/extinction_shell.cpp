/*
 * Runs the dialog session that collects the settings of a space-group test and starts it. Settings
 * is the shared state: the command line and the control file fill it, Put_Dialog_Values shows it,
 * and Get_Dialog_Values reads the dialog back into it before Test_Space_Groups gets it.
 * Browse_Reflection_File writes to the dialog and partly to Settings, so what it finds in a file
 * counts once Run reads the fields again. Extinspect_Main keeps a fixed order: resources, window,
 * symmetry tables, control file, dialog, then the message loop.
 */
#include "extinction_shell.h"

#include <cctype>
#include <cstdlib>
#include <limits>
#include <filesystem>
#include <sstream>

#include "extinction_run.h"
#include "korv_checked_numbers.h"
#include "korv_crystal_metrics.h"
#include "korv_crystallographic_symmetry.h"
#include "korv_file_names.h"
#include "korv_gui.h"
#include "korv_io_format.h"
#include "korv_io_units.h"
#include "korv_messages.h"
#include "korv_os.h"
#include "korv_string_utilities_numbers.h"
#include "korv_structure_files.h"
#include "korv_symmetry_tables.h"

namespace extinspect {

// Extinspect_Main resets this to the defaults before anything else, so nothing set earlier
// survives into a session.
Extinction_Settings Settings;
// Taken from the environment variable PRAVELIN; while it is empty the Help button does nothing.
std::string Suite_Directory;

namespace {

namespace gui = korv::gui;
namespace os = korv::os;
namespace io = korv::io;
namespace fs = std::filesystem;

// The letters of the items of the system list, in its order.
constexpr const char* Systems = "MOTRHC";

// Strips blanks, tabs and carriage returns at both ends; a string of nothing else gives an empty
// one.
std::string trim(const std::string& s) {
  const size_t a = s.find_first_not_of(" \t\r");
  if (a == std::string::npos) return {};
  return s.substr(a, s.find_last_not_of(" \t\r") - a + 1);
}
std::string lower(std::string s) {
  // The cast to unsigned char is needed because tolower is undefined for negative values, which a
  // signed char holds for non-ASCII letters.
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}
std::string with_separator(std::string d) {
  // An empty name stays empty, since adding the separator would turn it into the root directory.
  if (!d.empty() && d.back() != '/') d += '/';
  return d;
}
// The combo item of a crystal-system name's first three letters (0: none).
int system_item(const std::string& name) {
  const std::string n = lower(trim(name));
  // The order must match Systems: "Tetragonal" gives item 3, and Systems[2] is 'T'. A name such as
  // "Triclinic" matches no key and gives 0, which callers take as "leave the list alone".
  const char* keys[6] = {"mon", "ort", "tet", "rho", "hex", "cub"};
  for (int i = 0; i < 6; ++i)
    if (n.rfind(keys[i], 0) == 0) return i + 1;
  return 0;
}
// Single-crystal state: 1026 and 1027 enabled, the powder fields 1009,
// 1010, 1011 and 1015 disabled; powder state the reverse.
void single_crystal_state(bool single) {
  for (int f : {1026, 1027}) gui::dialog_set_enabled(f, single);
  for (int f : {1009, 1010, 1011, 1015}) gui::dialog_set_enabled(f, !single);
}

}  // namespace

void Read_Command_Line(const std::vector<std::string>& args) {
  if (args.empty()) return;
  if (const std::string folder(korv::folder_part(args[0])); !folder.empty()) {
    // The directory is changed here, before Extinspect_Main reads the control file, so the bare
    // file name kept below is looked up in that folder.
    Settings.working_directory = folder;
    os::change_directory(Settings.working_directory);
  }
  std::string name(korv::file_part(args[0]));
  // The code is taken before the suffix is added: "run1" gives the code "run1" and the control
  // file "run1.klf".
  Settings.code = korv::before_first_dot(name);
  if (korv::first_name_dot(name) == std::string::npos) name += ".klf";
  Settings.control_file = name;
}

void Put_Dialog_Values() {
  Extinction_Settings& s = Settings;
  gui::select_dialog(main_dialog);
  gui::dialog_put_string(1008, s.code);
  gui::dialog_put_string(1018, s.title);
  // One length above 0.1 is enough to show the cell. With the default zeros the field stays blank,
  // and Run then refuses it until six numbers are typed.
  if (s.cell_len(1) > 0.1f || s.cell_len(2) > 0.1f || s.cell_len(3) > 0.1f)
    // 3F8.4 and 3F8.3; a value too wide for its field is written whole, and
    // one that fills its field after another gets a blank before it, so
    // that Run reads the six numbers back
    gui::dialog_put_string(1020, io::append_fixed_fields(io::append_fixed_fields("", {s.cell_len(1), s.cell_len(2),
                                                                                      s.cell_len(3)}, 8, 4),
                                                         {s.cell_ang(1), s.cell_ang(2), s.cell_ang(3)}, 8, 3));
  else
    gui::dialog_put_string(1020, "");
  if (s.lambda > 0.05f) gui::dialog_put_real(1022, s.lambda, "(f12.4)");
  // The list has no triclinic item, so the letter 'A' is not found and the selection is left as it
  // is.
  if (const size_t i = std::string(Systems).find(s.system); i != std::string::npos)
    gui::dialog_put_option(1005, static_cast<int>(i) + 1);
  gui::dialog_put_check_box(1006, s.centred ? 1 : 0);
  gui::dialog_put_string(1002, s.reflection_file);
  // Items 1 to 3 of option 1024 are the layouts 0 to 2 and item 4 is the powder list;
  // Get_Dialog_Values and the message loop decode the same numbering.
  if (s.powder) {
    gui::dialog_put_option(1024, 4);
    single_crystal_state(false);
    gui::dialog_put_real(1010, s.angm, "(f8.4)");
    gui::dialog_put_real(1015, s.dfwh, "(f8.4)");
  } else if (s.layout >= 0 && s.layout <= 2) {
    gui::dialog_put_option(1024, s.layout + 1);
    single_crystal_state(true);
    gui::dialog_put_real(1027, s.nsig, "(f4.2)");
  }
  gui::dialog_put_real(1012, s.thre, "(f8.2)");
}

// Settings is overwritten field by field as the dialog is read, so after a false return it holds a
// mixture of new and earlier values; the caller must not start a test with it.
bool Get_Dialog_Values() {
  Extinction_Settings& s = Settings;
  s.error = 0;
  gui::select_dialog(main_dialog);
  bool input_ok = true;
  std::string text;
  gui::dialog_get_string(1008, s.code);
  s.code = trim(s.code);
  gui::dialog_get_string(1018, s.title);
  gui::dialog_get_string(1020, text);
  // The numbers before the first word that is not one; exactly six make a cell.
  korv::Array1<float> v(30);
  korv::Array1<int> iv(30);
  int n = 0;
  korv::GETNUM(text, v, iv, n);
  if (n != 6) {
    korv::Error_Message("Bad Cell Parameters!");
    s.error = 1;
    return false;
  }
  // The first three numbers are the lengths and the last three the angles, the order in which
  // Put_Dialog_Values writes them.
  for (int c = 1; c <= 3; ++c) {
    s.cell_len(c) = v(c);
    s.cell_ang(c) = v(c + 3);
  }
  // The read stands to the left of && here and below, so it is carried out even when an earlier
  // one has failed; the other way round, the later fields would be skipped.
  input_ok = gui::dialog_get_real(1022, s.lambda) && input_ok;
  int checked = 0;
  gui::dialog_get_check_box(1006, checked);
  s.centring = checked ? 'Y' : 'N';
  s.centred = checked != 0;
  int item = 0;
  gui::dialog_get_option(1005, item);
  // Without a selection the system becomes a blank instead of an index outside Systems.
  s.system = item >= 1 && item <= 6 ? Systems[item - 1] : ' ';
  gui::dialog_get_string(1002, s.reflection_file);
  s.reflection_file = trim(s.reflection_file);
  input_ok = gui::dialog_get_real(1012, s.thre) && input_ok;
  gui::dialog_get_option(1024, item);
  // Just the fields that belong to the chosen kind are read. A powder list leaves layout and nsig
  // as they were, and the other layouts leave angm and dfwh.
  if (item >= 1 && item <= 3) {
    s.layout = item - 1;
    s.powder = false;
    input_ok = gui::dialog_get_real(1027, s.nsig) && input_ok;
  } else {
    s.powder = true;
    input_ok = gui::dialog_get_real(1010, s.angm) && input_ok;
    input_ok = gui::dialog_get_real(1015, s.dfwh) && input_ok;
  }
  if (!input_ok || s.reflection_file.empty()) {
    korv::Warning_Message("Please, Check your Input Information. Try again!");
    s.error = 1;
    return false;
  }
  return true;
}

void Browse_Reflection_File() {
  Extinction_Settings& s = Settings;
  gui::FileRequest r;
  r.title = "Load Reflections File";
  r.filter = "Reflections File|*.hkl;*.cif|";
  r.flags = gui::file_must_exist;
  std::string name;
  // Cancelling the file box leaves both the dialog and Settings untouched.
  if (!gui::select_file(r, name)) return;
  gui::select_dialog(main_dialog);
  if (const std::string folder(korv::folder_part(name)); !folder.empty()) s.working_directory = folder;
  gui::dialog_put_string(1002, name);
  s.reflection_file = korv::file_part(name);
  s.cif = korv::extension_is(name, "cif");
  std::string code;
  gui::dialog_get_string(1008, code);
  // A code already typed is kept; an empty one is derived from the file name, so "Sample.hkl"
  // gives "sample".
  if (trim(code).empty()) {
    s.code = lower(std::string(korv::before_first_dot(s.reflection_file)));
    gui::dialog_put_string(1008, s.code);
  }
  // A file that does not read (a FIFO would never answer) has its header
  // skipped, with a box naming it.
  if (const std::string why = io::input_file_refusal(name); !why.empty()) {
    korv::Error_Message("The file " + name + " cannot be read: " + why);
    return;
  }
  if (s.cif) {
    gui::dialog_put_option(1024, 3);
    s.powder = false;
    korv::Cell_Type cell;
    korv::Space_Group_Type g;
    korv::Atom_List_Type atoms;
    korv::Read_Structure_File(name, cell, g, atoms, "cif");
    gui::select_dialog(main_dialog);
    gui::dialog_put_string(1020, io::fmt("(3(2x,f15.5),3(2x,f8.4))", cell.cell_len(1), cell.cell_len(2), cell.cell_len(3),
                                         cell.cell_ang(1), cell.cell_ang(2), cell.cell_ang(3)));
    int item = system_item(g.Crystal_System);
    // When the structure read from the file gives no known crystal system, the cell setting named
    // in the CIF decides. It has to equal one of the names in full, and with no match the list
    // keeps its selection.
    if (item == 0) {
      const std::string set = lower(Read_Cif_Item(name, "symmetry"));
      const char* names[9] = {"monoclinic", "orthorhombic", "tetragonal", "rhomboedric", "trigonalh",
                              "trigonal",   "rhombohedral", "hexagonal",  "cubic"};
      const int items[9] = {1, 2, 3, 4, 4, 4, 4, 5, 6};
      for (int k = 0; k < 9; ++k)
        if (set == names[k]) item = items[k];
    }
    if (item > 0) gui::dialog_put_option(1005, item);
    const std::string wave = Read_Cif_Item(name, "wave");
    double w = 0;
    std::istringstream in(wave);
    std::string first;
    // The first word alone is tried as a number, and the field is written when it both reads as a
    // real and fits a float; otherwise the dialog keeps its wavelength.
    if (in >> first && io::read_list_real(first, w) == io::io_ok && korv::Real_To_Float(w, s.lambda, std::numeric_limits<float>::max())) {
      gui::dialog_put_real(1022, w, "(f12.5)");
    }
    return;
  }
  std::istringstream in;
  korv::io::open_text_stream(name, in);
  std::string line;
  // The two header lines are records of 150 characters.
  if (io::get_line(in, line) != io::io_ok) return;  // bounded: an endless device gives up here
  line = line.substr(0, 150);
  // The word "Pattern" in the first line marks integrated powder intensities; any other file is
  // offered as SHELX, which the user can change in the dialog.
  if (line.find("Pattern") != std::string::npos) {
    s.powder = true;
    gui::dialog_put_option(1024, 4);
    single_crystal_state(false);
    gui::dialog_put_real(1010, s.angm, "(f8.4)");
    gui::dialog_put_real(1015, s.dfwh, "(f8.4)");
  } else {
    s.powder = false;
    gui::dialog_put_option(1024, 1);
    single_crystal_state(true);
    gui::dialog_put_real(1027, s.nsig, "(f4.2)");
  }
  gui::dialog_put_real(1012, s.thre, "(f8.2)");
  if (const size_t at = line.find("Lambda:"); at != std::string::npos) {
    // The line is cut behind the keyword (7 characters), so the search for "CELL:" below sees just
    // what follows it. " 1.5406 CELL: ..." gives the word "1.5406".
    line = line.substr(at + 7);
    std::istringstream l(line);
    std::string word;
    double w = 0;
    if (l >> word && io::read_list_real(word, w) == io::io_ok && korv::Real_To_Float(w, s.lambda, std::numeric_limits<float>::max())) {
      gui::dialog_put_real(1022, w, "(f12.4)");
    }
  }
  if (const size_t at = line.find("CELL:"); at != std::string::npos) {
    std::string cell = line.substr(at + 5);  // as the line holds it, without a CR line end
    if (!cell.empty() && cell.back() == '\r') cell.pop_back();
    gui::dialog_put_string(1020, cell);
  }
  if (io::get_line(in, line) != io::io_ok) return;
  line = line.substr(0, 150);
  const size_t a = line.find("SPGr:");
  // The search for the end mark starts behind "SPGr:" and is skipped when that is absent, so the
  // offset is never added to npos.
  const size_t b = a == std::string::npos ? a : line.find("<-", a + 5);
  if (a != std::string::npos && b != std::string::npos) {
    // In "SPGr: P n m a <-" a is 0 and b is 14, so 9 characters from position 5 are taken and
    // trimmed to "P n m a". Its system is orthorhombic, which selects item 2.
    const std::string symbol = trim(line.substr(a + 5, b - a - 5)).substr(0, 40);
    if (!symbol.empty()) {
      korv::Space_Group_Type g;
      korv::Set_SpaceGroup(symbol, g);
      if (const int item = system_item(g.Crystal_System); item > 0) {
        gui::select_dialog(main_dialog);
        gui::dialog_put_option(1005, item);
      }
    }
  }
}

int Extinspect_Main(const std::vector<std::string>& args, const std::string& resource_file) {
  Settings = Extinction_Settings{};
  Settings.working_directory = with_separator(os::current_directory());
  const char* suite = std::getenv("PRAVELIN");
  Suite_Directory = suite ? suite : "";
  static gui::ResourceSet set;
  if (!gui::resource_load_or_report(resource_file, set)) return 1;
  gui::open_main_window({"Extinspect", -1, -1, 0, 0, 0});
  // The symmetry tables loaded here are released on both ways out below, the failed control file
  // and the normal end; a new return in between has to release them too.
  korv::set_spgr_info();
  Read_Command_Line(args);
  if (!Settings.control_file.empty()) {
    std::string message;
    if (!Read_Control_Keys(Settings, message)) {
      // a blank crystal system is asked about in the warning box (Yes/No)
      if (message == "Crystallographic system was undefined!")
        korv::Warning_Question_Message(message);
      else
        korv::Error_Message(message);
      korv::remove_spgr_info();
      return 1;
    }
  }
  gui::dialog_load(main_dialog);
  gui::dialog_show(gui::ShowMode::Modeless);
  Put_Dialog_Values();
  // Field changes are asked for after the dialog has been filled, and turned off again before it
  // is unloaded.
  gui::enable_message(gui::MessageKind::FieldChanged, true);
  for (bool go_on = true; go_on;) {
    const gui::Message m = gui::wait_message();
    switch (m.kind) {
      case gui::MessageKind::PushButton:
        if (m.value1 == 1028) {
          // This break leaves the switch and not the loop, so the dialog stays open for the input
          // to be corrected.
          if (!Get_Dialog_Values()) break;
          const Extinction_Result r = Test_Space_Groups(Settings, [](const std::string& line, bool first) {
            if (first) korv::Write_Scroll_Text(line, 1);
            else korv::Write_Scroll_Text(line);
          });
          // A result with stop_program set ends the session; any other failure is reported and the
          // user can run again.
          if (r.stop_program) {
            korv::Warning_Question_Message(r.message);
            go_on = false;
          } else if (!r.ok) {
            korv::Error_Message(r.message);
          }
        } else if (m.value1 == 1003) {
          Browse_Reflection_File();
        } else if (m.value1 == 9) {
          if (!Suite_Directory.empty()) gui::help_show(Suite_Directory + "/Html/extinspect.html");
        } else if (m.value1 == 1029) {
          if (korv::scroll_window_open()) {
            korv::Write_Scroll_Text("   ");
            korv::Write_Scroll_Text(" Program finished OK!");
            korv::Write_Scroll_Text("   ");
          }
          go_on = false;
        }
        break;
      case gui::MessageKind::FieldChanged:
        if (m.value1 == 1024) {
          gui::select_dialog(main_dialog);
          int item = 1;
          gui::dialog_get_option(1024, item);
          // Settings follows the list at once, and the fields that do not apply to the new choice
          // are disabled. Item 4 leaves layout unchanged.
          Settings.powder = item == 4;
          if (item >= 1 && item <= 3) Settings.layout = item - 1;
          single_crystal_state(item != 4);
        }
        break;
      case gui::MessageKind::CloseRequest:
        // Closing the main window, number 0, ends the program; close requests of other windows are
        // ignored here.
        if (m.window == 0) go_on = false;
        break;
      default: break;
    }
  }
  gui::enable_message(gui::MessageKind::FieldChanged, false);
  gui::dialog_unload(main_dialog);
  korv::remove_spgr_info();
  return 0;
}

}  // namespace extinspect
