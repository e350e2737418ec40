/*
 * Asks for an instrument, a data folder and a range of runs, and hands them back through the
 * caller's variables without reading a numor. Choosing a folder scans its file names for run
 * numbers and proposes the lowest and highest in the dialog. On OK the fields are gathered into a
 * request, which Fetchruns_Options turns into one option line when the user wants it written to a
 * file.
 */
#include "curvidex_numor_range.h"

#include <algorithm>
#include <filesystem>

#include "curvidex_io_files_internal.h"
#include "korv_gui.h"
#include "korv_io_format.h"
#include "korv_io_units.h"
#include "korv_messages.h"
#include "korv_os.h"
#include "korv_string_utilities.h"
#include "korv_text.h"

namespace curvidex {

namespace io = korv::io;
namespace gui = korv::gui;

// The position chosen in field 1664 is looked up in this same vector, so the order may change only
// in this one place: option 3 is PX7.
const std::vector<std::string> Powder_Instruments = {"PX5", "PX9", "PX7", "LQ", "PX3"};

namespace {
std::string trim(std::string_view s) { return std::string(korv::trimmed(s)); }
}  // namespace

std::string Fetchruns_Options(const Fetchruns_Request& r) {
  std::string s = "-ins " + trim(r.instrument);
  s += " -dir \"" + trim(r.data_dir) + "\"";
  // Each run is right-aligned in eight columns, which leaves two blanks between 102576 and 102578.
  s += " -num " + trim(io::fmt("(2i8)", r.first, r.last));
  if (r.monitor > 99.0f) s += " -nor " + trim(io::fmt("(f12.2)", r.monitor));
  s += r.format == 1 ? " -fmt 1" : " -fmt 2";
  if (r.with_code) s += " -cod \"" + trim(r.code.substr(0, std::min<size_t>(r.code.size(), 20))) + "\"";
  if (r.with_temperature) s += " -lab T";
  // Modes 2, 3 and 4 add by block, with no value, and by delta_t; another mode writes no -add at
  // all.
  if (r.add_mode == 2) s += " -add N " + trim(io::fmt("(i4)", r.block));
  if (r.add_mode == 3) s += " -add ";
  if (r.add_mode == 4) s += " -add T " + trim(io::fmt("(f8.3)", r.delta_t));
  if (s.size() > 1024) s.resize(1024);
  return trim(s);
}

// Only widens the range it is given, so the caller must start with a high first and a low last.
// From 999999 and 0, the names 102576, 012345.Z and notes give 12345 and 102576; notes has no
// leading digit and is passed over.
void Numor_Range_Of_Names(const std::vector<std::string>& names, int& first, int& last) {
  for (const std::string& n : names) {
    const std::string six = n.substr(0, std::min<size_t>(n.size(), 6));
    size_t i = 0;
    while (i < six.size() && six[i] == ' ') ++i;
    size_t j = i;
    while (j < six.size() && six[j] >= '0' && six[j] <= '9') ++j;
    if (j == i) continue;
    // A free-format integer: the number ends the field or a separator
    // follows it ("42.dat" is no integer).
    if (j < six.size() && six[j] != ' ' && six[j] != ',' && six[j] != '/') continue;
    // The field holds one to six digits here, so stoi can neither throw nor overflow.
    const int v = std::stoi(six.substr(i, j - i));
    first = std::min(first, v);
    last = std::max(last, v);
  }
}

void Powder_Numors_Dialog(std::string& instrument, std::string& data_dir, int& first, int& last, bool& compressed,
                          bool& save_only) {
  // Blank until OK is pressed, so a dialog that fails to load or is cancelled leaves a blank
  // instrument, which Load_Powder_Numors takes as nothing to import.
  instrument = std::string(4, ' ');
  data_dir = std::string(512, ' ');
  first = 999999;
  last = 0;
  compressed = save_only = false;
  std::string input_dir;
  if (!gui::dialog_load(Dlg_Powder_Numors)) return;
  gui::dialog_put_items(1664, Powder_Instruments, 1);
  int run_min = 999999, run_max = 0;
  for (;;) {
    const int b = gui::dialog_show();
    if (b == 1660) {
      std::string d;
      gui::dialog_get_string(1659, d);
      std::string chosen;
      if (gui::select_directory("Select Data Directory", trim(d), chosen)) {
        // The chosen folder becomes the current one (and stays so).
        std::error_code ec;
        // Made absolute before the change of folder, since a relative path would afterwards be
        // resolved against the new one. The scan below reads "." and so relies on that change.
        chosen = std::filesystem::absolute(chosen, ec).string();
        korv::os::change_directory(chosen);
        gui::dialog_put_string(1659, chosen);
        std::vector<std::string> names;
        for (const auto& e : std::filesystem::directory_iterator(".", ec)) {
          if (names.size() >= 90000) break;
          names.push_back(e.path().filename().string().substr(0, 10));
        }
        Numor_Range_Of_Names(names, run_min, run_max);
        gui::dialog_put_integer(1661, run_min);
        gui::dialog_put_integer(1662, run_max);
      }
      continue;
    }
    if (b == 1678) {
      std::string d;
      gui::dialog_get_string(1679, d);
      std::string chosen;
      if (gui::select_directory("Select Directory to store dat files and Fetchruns input file", trim(d), chosen)) {
        std::error_code ec;
        chosen = std::filesystem::absolute(chosen, ec).string();
        korv::os::change_directory(chosen);
        input_dir = chosen;
        gui::dialog_put_string(1679, chosen);
      }
      continue;
    }
    // Button 2 and results of 0 or less close the dialog; another number just shows it again.
    if (b != 1) {
      if (b == 2 || b <= 0) {
        gui::dialog_unload(Dlg_Powder_Numors);
        return;
      }
      continue;
    }
    int inst = 1;
    gui::dialog_get_option(1664, inst);
    Fetchruns_Request r;
    r.instrument = inst >= 1 && inst <= static_cast<int>(Powder_Instruments.size())
                       ? Powder_Instruments[static_cast<size_t>(inst - 1)]
                       : std::string();
    gui::dialog_get_string(1659, r.data_dir);
    gui::dialog_get_integer(1661, r.first);
    gui::dialog_get_integer(1662, r.last);
    korv::set_text(instrument, r.instrument);
    korv::set_text(data_dir, r.data_dir);
    first = r.first;
    last = r.last;
    // A first folder without run names leaves 999999 and 0 in the fields, which ends here if they
    // are not edited.
    if (r.last < r.first) {
      korv::Info_Message("No Numors for allocating are present!!!");
      gui::dialog_unload(Dlg_Powder_Numors);
      return;
    }
    int opt = 1, c1680 = 0, c1667 = 0, cod = 0, lab = 0;
    gui::dialog_get_option(1663, opt);
    compressed = opt == 2;
    gui::dialog_get_check_box(1680, c1680);
    gui::dialog_get_check_box(1667, c1667);
    // Saving only makes sense with a file, so it switches the writing on even when box 1667 is
    // clear.
    if (c1680) {
      save_only = true;
      c1667 = 1;
    }
    if (c1667) {
      std::string file;
      gui::dialog_get_string(1670, file);
      file = trim(file.substr(0, std::min<size_t>(file.size(), 40)));
      gui::dialog_get_real(1668, r.monitor);
      gui::dialog_get_option(1669, r.format);
      gui::dialog_get_check_box(1675, cod);
      r.with_code = cod != 0;
      gui::dialog_get_string(1676, r.code);
      gui::dialog_get_check_box(1677, lab);
      r.with_temperature = lab != 0;
      gui::dialog_get_option(1673, r.add_mode);
      gui::dialog_get_integer(1671, r.block);
      gui::dialog_get_real(1672, r.delta_t);
      const std::string options = Fetchruns_Options(r);
      // Without a chosen folder the bare file name is used, so the file lands in the current
      // folder, which picking a data folder has changed.
      const std::string path = input_dir.empty() ? file : trim(input_dir) + io::path_separator() + file;
      std::string reason;
      if (!io_detail::write_lines_replacing(path, {options}, reason)) {
        korv::Error_Message("Unable to write the input file for Fetchruns: " + path + '\r' + reason);
      } else {
        std::string text = "Input File for Fetchruns: " + file + " has been created " + '\r';
        if (!input_dir.empty()) text += "The directory to store data files is: " + std::string(1, '\r') + input_dir + '\r';
        text += "The written command line is: " + std::string(1, '\r') + options;
        korv::Info_Message(text);
      }
    }
    // Reached after a failed write too: the error is shown, but the range stays set and the caller
    // goes on to import unless save_only is set.
    gui::dialog_unload(Dlg_Powder_Numors);
    return;
  }
}

}  // namespace curvidex
