/*
 * Brings powder numors into the profile store, either as a range of runs or as files picked by the
 * user. Both commands settle folder, names and instrument first, then hand them to
 * Import_Numor_Files, which restarts the store's count and takes the names in order. A compressed
 * numor is unpacked into a temporary copy around the read; add_numor then builds the pattern at
 * the next place or gives that place back. Profile_Store.nperfiles is the state these steps share.
 */
#include "curvidex_numor_import.h"

#include <algorithm>
#include <cctype>

#include "curvidex_io_files_internal.h"
#include "curvidex_loader_state.h"
#include "curvidex_numor_range.h"
#include "curvidex_preferences.h"
#include "curvidex_profile_store.h"
#include "curvidex_xspace.h"
#include "korv_file_names.h"
#include "korv_gui.h"
#include "korv_io_format.h"
#include "korv_io_units.h"
#include "korv_messages.h"
#include "korv_os.h"
#include "korv_text.h"

namespace curvidex {

namespace io = korv::io;
namespace gui = korv::gui;
namespace os = korv::os;

namespace {

const std::string CR(1, '\r');
std::string trim(std::string_view s) { return std::string(korv::trimmed(s)); }

// Dialog 180's types of each instrument group (1642) and their names
// (1644): only the instruments the library has numor readers for are
// named; type 2 of the triple-axis group has no list.
struct Instrument_Type {
  const char* type;
  std::vector<std::string> names;
  bool listed = true;
};
// Indexed by group - 1 and type - 1, so the bounds 4 and 2 tested in Instrument_Choice_Dialog must
// follow the table's size.
const Instrument_Type Instrument_Types[4][2] = {
    {{"Powder Diffractometers", {"PX3", "PX5", "PX7", "LQ", "PX9"}},
     {"Single-crystal Diffractometers", {"SC", "SCL", "M3P"}}},
    {{"Large-scale structure Diffractometers", {"SCM"}}, {"Reflectometers", {}}},
    {{"Time of Flight Spectrometers", {}}, {"High-resolution Spectometers", {}}},
    {{"Three-axis Spectrometers", {}}, {"", {}, false}}};

// After dropped the count is back where it was and the import goes on with the next name; full
// ends its loop, since a later numor would find no place either.
enum class Added { yes, dropped, full };

// One numor read into place nperfiles + 1, checked and merged.
Added add_numor(const korv::Powder_Numor_Type& numor, const std::string& path, const std::string& record_name) {
  if (Profile_Store.nperfiles >= Max_Profiles) {
    korv::Info_Message(Store_Full_Message);
    return Added::full;
  }
  const int k = ++Profile_Store.nperfiles;
  Diffraction_Pattern& p = Profile_Store.pattern(k);
  korv::Array1<korv::Powder_Numor_Type> list(1);
  list(1) = numor;
  korv::Array1<bool> active(1, true);
  korv::Sum_Numors_List(list, 1, active, p);
  std::string err;
  // The negated less-than also refuses NaN limits. The order matters: x(1) and x(npts) are read
  // only once npts is at least 1 and the array is known to hold that many points.
  if (!(p.x_min < p.x_max)) err = "ERROR Opening file: " + path + CR + "xmin value >= xmax value";
  else if (p.npts < 1) err = "ERROR in file: " + path + CR + "npts<1";
  else if (p.x.size() < p.npts || !(p.x(1) < p.x(p.npts))) err = "ERROR Opening file: " + path + CR + "x(1)>=x(npts)";
  if (!err.empty()) {
    korv::Error_Message(err);
    --Profile_Store.nperfiles;
    return Added::dropped;
  }
  if (p.npts != p.x.size()) Fit_Pattern_Arrays(p);
  Profile_Info_Type& q = Profile_Store.profile(k);
  // Place k may still hold the record of a profile from before the count was reset; clearing it
  // first keeps old settings out of the new one.
  Clear_Profile_Record(q);
  korv::set_text(q.file_name, record_name);
  korv::set_text(q.kind, "DATA");
  korv::set_text(q.format_name, trim(numor.instrument));
  // Raised beforehand, so the numor counts as refused unless Set_Profile_XSpace lowers the flag.
  Load_Error_Flag = true;
  Set_Profile_XSpace(p, q, Load_Error_Flag, Load_Error_Message);
  if (Load_Error_Flag) {
    korv::Error_Message(trim(Load_Error_Message));
    --Profile_Store.nperfiles;
    return Added::dropped;
  }
  Add_Recent_File(record_name);
  return Added::yes;
}

}  // namespace

std::string Numor_Instrument_From_Path(std::string_view path_in) {
  const std::string path = trim(path_in);
  const char sep = io::path_separator();
  std::vector<std::string> comps;
  size_t p = path.find(sep);
  while (p != std::string::npos) {
    const size_t q = path.find(sep, p + 1);
    comps.push_back(path.substr(p + 1, q == std::string::npos ? std::string::npos : q - p - 1));
    p = q;
  }
  for (size_t i = 0; i < comps.size(); ++i) {
    const std::string& c = comps[i];
    if (c.empty()) continue;
    const std::string prefix = trim(c.substr(0, std::min<size_t>(c.size(), 6)));
    bool data = prefix == "data" || prefix == "data-1";
    // Length and digits are tested first, so stoi can neither throw nor overflow; 111 passes,
    // while 000 gives 0 and fails.
    if (!data && prefix.size() == 3 && std::all_of(prefix.begin(), prefix.end(), [](char ch) { return ch >= '0' && ch <= '9'; }))
      data = std::stoi(prefix) >= 1;
    if (!data) continue;
    if (i + 1 >= comps.size()) return {};
    return comps[i + 1].substr(0, std::min<size_t>(comps[i + 1].size(), 4));
  }
  return {};
}

// The format pads with zeros, so 12345 becomes 012345; a seven-digit run does not fit and gives
// six asterisks.
std::string Numor_File_Name(int run, bool compressed) {
  return io::fmt("(i6.6)", run) + (compressed ? ".Z" : "");
}

std::string Instrument_Choice_Dialog() {
  if (!gui::dialog_load(Dlg_Instrument_Choice)) return {};
  int group = 1;
  const std::vector<std::string>* names = nullptr;
  auto fill_names = [&](int g, int t) {
    const Instrument_Type& it = Instrument_Types[g - 1][t - 1];
    if (!it.listed) return;
    names = &it.names;
    gui::dialog_put_items(1644, it.names, 1);
  };
  // A new group starts again at its type 1 and is kept in group, because a later change in field
  // 1643 tells only the type's position.
  auto fill_group = [&](int g) {
    group = g;
    gui::dialog_put_items(1643, {Instrument_Types[g - 1][0].type, Instrument_Types[g - 1][1].type}, 1);
    fill_names(g, 1);
  };
  gui::dialog_put_option(1642, 1);
  fill_group(1);
  gui::dialog_show(gui::ShowMode::SemiModeless);
  gui::enable_message(gui::MessageKind::FieldChanged, true);
  // Starts as Cancel, so leaving by CloseRequest, which sets no button, returns blank.
  int b = 2;
  for (;;) {
    const gui::Message m = gui::wait_message();
    if (m.kind == gui::MessageKind::CloseRequest) break;
    if (m.kind == gui::MessageKind::FieldChanged && m.dialog == Dlg_Instrument_Choice && m.value1 == m.value2) {
      int k = 0;
      if (m.value1 == 1642 && gui::dialog_get_option(1642, k) && k >= 1 && k <= 4) fill_group(k);
      else if (m.value1 == 1643 && gui::dialog_get_option(1643, k) && k >= 1 && k <= 2) fill_names(group, k);
      continue;
    }
    if (m.kind == gui::MessageKind::PushButton && m.dialog == Dlg_Instrument_Choice && (m.value1 == 1 || m.value1 == 2)) {
      b = m.value1;
      break;
    }
  }
  gui::enable_message(gui::MessageKind::FieldChanged, false);
  // Field 1644 is read before the dialog is unloaded. Position 5 of the first list becomes index
  // 4, PX9; a k of 0 or beyond the list, as with the empty list of the Reflectometers, returns
  // blank.
  int k = 0;
  gui::dialog_get_option(1644, k);
  gui::dialog_unload(Dlg_Instrument_Choice);
  if (b != 1 || !names || k < 1 || k > static_cast<int>(names->size())) return {};
  return (*names)[static_cast<size_t>(k - 1)].substr(0, 4);
}

bool Unpack_Numor(const std::string& path, std::string& unpacked, std::string& copy) {
  const std::string tmp = trim(korv::Temp_Directory);
  if (tmp.empty()) {
    korv::Info_Message("No temporary directory was found in your system");
    return false;
  }
  const size_t s = path.find_last_of("/\\");
  const std::string name = s == std::string::npos ? path : path.substr(s + 1);
  const std::string dir = tmp.back() == io::path_separator() ? tmp : tmp + io::path_separator();
  copy = dir + name;
  os::copy_file(path, copy);
  // The program unpacks the copy in the temporary folder: "PROGRAM NAME.Z"
  // run there, the unpacked file expected beside it.  Neither its start nor
  // its result is checked: without the file the read fails.
  std::vector<std::string> args = os::split_command_line(trim(Plot_Preferences.Compression_Program));
  if (!args.empty()) {
    // Added after the split, so a name with blanks stays one argument; being bare, it is found
    // only because the program runs in dir.
    args.push_back(name);
    os::start_process_in(args, dir, os::process_wait, gui::serve_events);
  }
  // 009000.Z gives 009000. A name without .Z, reached when only the folder's path holds it, stays
  // whole, and then unpacked and copy are the same file.
  const size_t z = name.rfind(".Z");
  unpacked = dir + (z == std::string::npos ? name : name.substr(0, z));
  return true;
}

// Both are tried because the program may remove the copy itself, as gzip -d does, or leave it
// there.
void Clean_Unpacked(const std::string& unpacked, const std::string& copy) {
  if (!unpacked.empty()) os::delete_file(unpacked);
  if (!copy.empty()) os::delete_file(copy);
}

void Import_Numor_Files(const std::string& dir, const std::vector<std::string>& names, const std::string& instrument,
                        bool record_full_path) {
  // The store's content is replaced; its variable and flags stay as they are.
  Profile_Store.nperfiles = 0;
  for (const std::string& name : names) {
    const std::string path = trim(dir) + io::path_separator() + trim(name);
    std::string read_path = path, unpacked, copy;
    // A run of the range is compressed when its name has ".Z"; a chosen
    // file when its path holds ".Z" anywhere.
    const bool z = (record_full_path ? trim(name) : path).find(".Z") != std::string::npos;
    if (z && !Unpack_Numor(path, unpacked, copy)) continue;
    if (z) read_path = unpacked;
    korv::Powder_Numor_Type numor;
    korv::Read_Powder_Numor(read_path, trim(instrument), numor);
    // Done before the error test, so that the return below does not leave the temporary files
    // behind.
    if (z) Clean_Unpacked(unpacked, copy);
    if (korv::InstrmData_Error_Flag) {
      korv::Error_Message(trim(korv::InstrmData_Error_Message));
      return;
    }
    const Added a = add_numor(numor, read_path, record_full_path ? path : trim(name));
    if (a == Added::full) break;
  }
  const int n = Profile_Store.nperfiles;
  // n counts what was stored, not the names given. The last stored pattern alone is purged, with
  // RIETV up to n = 20 and DATA from 21 on.
  if (n >= 1) korv::Purge_Diffraction_Pattern(Profile_Store.pattern(n), n > 20 ? "DATA" : "RIETV");
  Uniform_Profiles = true;
}

void Load_Powder_Numors() {
  korv::Init_Data_Directories();
  std::string inst, dir;
  int first = 0, last = 0;
  bool compressed = false, save_only = false;
  Powder_Numors_Dialog(inst, dir, first, last, compressed, save_only);
  // The dialog blanks inst at its start, so a blank one here covers Cancel; with save_only just
  // the Fetchruns file was wanted. Either way the store is left untouched.
  if (korv::len_trim(inst) == 0 || save_only) return;
  std::vector<std::string> names;
  for (int n = first; n <= last; ++n) names.push_back(Numor_File_Name(n, compressed));
  Import_Numor_Files(trim(dir), names, trim(inst), true);
}

bool Select_Numor_Files(std::string& dir, std::vector<std::string>& names, std::string& instrument) {
  gui::FileRequest req;
  req.title = "Select Numors to open";
  req.filter = "Numor Data File |*.*;*.Z|";
  req.flags = gui::file_change_dir | gui::file_multiple;
  std::vector<std::string> chosen;
  names.clear();
  instrument.clear();
  if (!gui::select_files(req, chosen) || chosen.empty()) return false;
  // One folder holds the chosen files: its path, then the bare names.
  for (const std::string& c : chosen) {
    std::string d;
    std::vector<std::string> one;
    io_detail::split_selection(c, d, one, ".");
    if (one.empty()) continue;
    if (names.empty()) dir = d;
    names.push_back(one.front());
  }
  if (names.empty()) return false;
  // With one file its own name is part of the path searched and can serve as the component after
  // the data folder; with several, only the folder is searched.
  instrument = Numor_Instrument_From_Path(names.size() > 1 ? dir : dir + io::path_separator() + names.front());
  if (korv::len_trim(instrument) == 0) instrument = Instrument_Choice_Dialog();
  return korv::len_trim(instrument) > 0;
}

void Open_Powder_Numor_Files() {
  korv::Init_Data_Directories();
  std::string dir, inst;
  std::vector<std::string> names;
  if (!Select_Numor_Files(dir, names, inst)) return;
  Import_Numor_Files(dir, names, inst, false);
}

}  // namespace curvidex
