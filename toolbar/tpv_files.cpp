// File types and the working file.
#include "tpv_files.h"

#include <algorithm>

#include "korv_file_names.h"
#include "korv_gui.h"
#include "tpv_settings.h"

namespace tpv {

namespace gui = korv::gui;

// Each row holds a menu command, an extension without its dot, and a dialog filter made of a label
// and patterns, each closed by "|". The table is built on the first call and lives to the end of
// the process, so references and views into it stay valid. The row number links a flag of
// File_Type_States to its command.
const std::vector<File_Type_Item>& File_Type_Items() {
  static const std::vector<File_Type_Item> items = {
      {40035, "klf", "General Input File|*.klf|"},
      {40126, "dic", "DicVOL input Files|*.dic|"},
      {40048, "flts", "Layerfault input File|*.flts|"},
      {40051, "lvs", "Lattiview File|*.lvs;*.klf|"},
      {40031, "inp", "Input Fourier File|*.inp|"},
      {40018, "pcr", "Input Control File|*.pcr|"},
      {40037, "red", "Input Integrax File|*.red|"},
      {40065, "sat", "Input file for propscan|*.sat|"},
      {40033, "smb", "Input Symmodes File|*.smb|"},
      {40019, "dat", "Input Data File|*.dat|"},
      {40027, "int", "Integrated Intensity File|*.int|"},
      {40021, "shp", "Numerical Profile File|*.shp|"},
      {40059, "xys", "XY/XYS File|*.xy; *.xys|"},
      {40029, "atm", "Atom List File|*.atm|"},
      {40017, "bac", "Background File|*.bac|"},
      {40032, "bsr", "Output Symmodes File|*.bsr|"},
      {40036, "bvs", "Bond Valence Information File|*.bvs|"},
      {40030, "dis", "Geometric Calculations File|*.dis|"},
      {40023, "mic", "Microestructural Information File|*.mic|"},
      {40024, "out", "Output General File|*.out|"},
      {40056, "pks", "Peaks from Fourier Maps|*.pks|"},
      {40052, "prf", "Profile Refinement File|*.prf|"},
      {40066, "sup", "propscan Output File|*.kup|"},
      {40026, "sub", "Profile Output File|*.sub|"},
      {40028, "sym", "Symmetry Output File|*.sym|"},
      {40034, "cif", "Crystallographic Information File|*.cif|"},
      {40135, "mcif", "Magnetic Crystallographic Information File|*.mcif|"},
      {40022, "cor", "Intensity Correction File|*.cor|"},
      {40020, "irf", "Instrumental Resolution File|*.irf|"},
      {40025, "sum", "Summary Information File|*.sum|"},
      {40131, "tpcr", "Info to be Pasted in PCR Files|*.tpcr|"},
      {40039, "col", "Reflection File|*.col|"},
      {40042, "fou", "Structure Factors File|*.fou|"},
      {40041, "fsq", "Reflections Data File|*.fsq|"},
      {40038, "hkl", "General Reflections File|*.hkl|"},
      {40057, "mrg", "Merged reflection File|*.mrg|"},
      {40040, "rej", "Rejected Reflections File|*.rej|"},
  };
  return items;
}

// A path of up to 75 characters is shown whole. A longer one keeps its first 5 and last 67
// characters around "...", which makes 75 again: of 100 characters, 28 in the middle are dropped.
std::string Short_Directory_Text(std::string_view dir) {
  std::string d = trim(dir);
  if (d.size() <= 75) return d;
  return d.substr(0, 5) + "..." + d.substr(d.size() - 67);
}

// The choice of dot matters for names with several: "a.b.pcr" gives code "a" and type "b.pcr" at
// the first dot, but "a.b" and "pcr" at the last. Without a dot the whole name is the code and the
// type is empty.
void Split_File_Name(std::string_view name, Split_At at, bool upper, std::string& code, std::string& type) {
  const std::string n = trim(name);
  const size_t dot = at == Split_At::First_Dot ? n.find('.') : n.rfind('.');
  if (dot == std::string::npos) {
    code = n;
    type.clear();
    return;
  }
  code = n.substr(0, dot);
  // The type is cut to five characters; a name ending in its dot gives an empty type.
  type = n.substr(dot + 1, 5);
  if (upper)
    for (char& c : type)
      if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
}

// Only the first argument is read, and only when there are one or two; otherwise the file fields
// stay empty. "/data/run/lab6.pcr" gives directory "/data/run/", name "lab6.pcr", code "lab6" and
// type "pcr", its case kept.
void Read_Toolbar_Command_Line(const std::vector<std::string>& args) {
  State.Working_Dir.clear();
  State.File_Name.clear();
  State.File_Code.clear();
  State.Data_File.clear();
  State.File_Type.clear();
  if (args.size() == 1 || args.size() == 2) {
    const std::string& a = args[0];
    const size_t sep = a.rfind('/');
    if (sep != std::string::npos) {
      State.Working_Dir = trim(a.substr(0, sep + 1));
      State.File_Name = a.substr(sep + 1);
    } else {
      State.File_Name = a;
    }
  }
  // Without a directory in the argument the current one is taken; with one, the process moves
  // there, because the menu states are read from ".".
  if (State.Working_Dir.empty())
    State.Working_Dir = with_separator(korv::os::current_directory());
  else
    korv::os::change_directory(State.Working_Dir);
  if (!trim(State.File_Name).empty()) Split_File_Name(State.File_Name, Split_At::First_Dot, false, State.File_Code, State.File_Type);
}

// The result has one flag per row of File_Type_Items, in the same order, set when the listing
// holds at least one file of that extension.
std::vector<bool> File_Type_States(const std::vector<korv::os::DirEntry>& listing) {
  const std::vector<File_Type_Item>& items = File_Type_Items();
  // These views point into the static table, so they can be kept between calls.
  static const std::vector<std::string_view> extensions = [&items] {
    std::vector<std::string_view> e;
    for (const File_Type_Item& i : items) e.emplace_back(i.extension);
    return e;
  }();
  static const size_t longest = [] {
    size_t n = 0;
    for (std::string_view e : extensions) n = std::max(n, e.size());
    return n;
  }();
  std::vector<bool> on(items.size(), false);
  for (const korv::os::DirEntry& e : listing) {
    if (e.directory) continue;
    const std::string_view ext = korv::extension_of(e.name, false);
    // A text longer than the longest extension of the table, four characters, can match no row and
    // skips the search.
    if (ext.empty() || ext.size() > longest) continue;
    for (size_t i = 0; i < extensions.size(); ++i)
      if (ext == extensions[i]) {
        on[i] = true;
        // No extension stands in two rows, so the first match ends the search.
        break;
      }
  }
  return on;
}

// Lists the process's current directory, not State.Working_Dir: a caller that changes directory
// must do so before this call.
void Set_File_Type_Menu_States() {
  const std::vector<bool> on = File_Type_States(korv::os::list_directory(".", "*", true));
  const std::vector<File_Type_Item>& items = File_Type_Items();
  for (size_t i = 0; i < items.size(); ++i) gui::menu_set_enabled(items[i].command, on[i]);
}

void Show_Working_File() {
  gui::set_status_text(0, Status_Directory, Short_Directory_Text(State.Working_Dir));
  gui::set_status_text(0, Status_Code, State.File_Code);
  gui::set_status_text(0, Status_Type, State.File_Type);
}

namespace {

// The file dialog of the selections; true with the chosen path split into
// directory, name, code and type.
bool choose_file(std::string_view filter, Split_At at) {
  gui::FileRequest req;
  req.filter = std::string(filter);
  req.title = "Select Pravelin Suite Files";
  req.flags = gui::file_prompt | gui::file_change_dir | gui::file_append_ext;
  std::string path;
  // A cancelled dialog returns before any field of State is touched.
  if (!gui::select_file(req, path)) return false;
  const size_t sep = path.rfind('/');
  if (sep == std::string::npos) return false;
  // The directory keeps its closing slash. The type is put in capitals here, so "lab6.pcr" shows
  // as "PCR", unlike a name from the command line.
  State.Working_Dir = path.substr(0, sep + 1);
  State.File_Name = path.substr(sep + 1, 1024);
  Split_File_Name(State.File_Name, at, true, State.File_Code, State.File_Type);
  Show_Working_File();
  return true;
}

}  // namespace

// The result is dropped: a choice made here updates State and the status bar but does not write
// the settings, as Select_Suite_File does.
void Select_File_Of_Type(std::string_view filter) { choose_file(filter, Split_At::First_Dot); }

void Select_Suite_File() {
  static const std::string filter =
      "Input Control Files (*.pcr)|*.pcr|Layerfault Input Files (*.flts)|*.flts|General Input Files (*.klf)|*.klf|"
      "Cristallographic Information Files (*.cif)|*.cif|"
      "Input Symmodes Files (*.smb)|*.smb|Fourier Input Files (*.inp)|*.inp|General Output Information (*.out)|*.out|";
  // The settings are written only after a file was chosen.
  if (choose_file(filter, Split_At::Last_Dot)) Write_Toolbar_Settings(" ");
}

// The working directory and its status text stay; the menu is set again from the files now
// present.
void Clear_Current_File() {
  State.File_Code.clear();
  State.File_Type.clear();
  gui::set_status_text(0, Status_Code, "");
  gui::set_status_text(0, Status_Type, "");
  Set_File_Type_Menu_States();
}

void Select_Working_Directory() {
  std::string dir;
  const bool ok = gui::select_directory("Select Working Directory", State.Working_Dir, dir);
  // On a cancel or a failed change, State, menu and settings all stay as they were.
  if (!ok || !korv::os::change_directory(dir)) return;
  // The directory is read back from the system after the change, so State holds the place the
  // process is really in, and the menu listing that follows sees the new directory.
  State.Working_Dir = with_separator(korv::os::current_directory());
  Set_File_Type_Menu_States();
  gui::set_status_text(0, Status_Directory, Short_Directory_Text(State.Working_Dir));
  Write_Toolbar_Settings(" ");
}

}  // namespace tpv
