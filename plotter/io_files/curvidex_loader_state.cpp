/*
 * Holds the table of data formats, runs the dialog that picks one, and keeps the recent-file list
 * in memory and on disk. Format codes run from 1, one above the table index, and 0 stands for no
 * choice. Reading and writing the list build the same path from Startup_Directory, which therefore
 * has to be set before either. Add_Recent_File changes memory only; the file follows when
 * Write_Recent_List is called.
 */
#include "curvidex_loader_state.h"

#include <algorithm>

#include "curvidex_io_files_internal.h"
#include "korv_gui.h"
#include "korv_io_units.h"
#include "korv_string_utilities.h"
#include "korv_text.h"

namespace curvidex {

namespace io = korv::io;
namespace gui = korv::gui;

// The position sets the code, not the button number or the "Inst." in the label: PANALYTICAL is
// code 12 with button 1601. Reordering rows would break the codes in Format_Of_Extension and the
// Format_ constants.
const std::array<Data_Format, Data_Format_Count> Data_Format_Table = {{
    {"FreeFormat", 1002, "Free Format (Inst. 0)"},
    {"PX5", 1003, "PX5, PX9 (Inst. 3)"},
    {"NLS", 1004, "NLS (Inst. 4)"},
    {"PY1", 1005, "PY1, NewPX5, PX9 (Inst. 5)"},
    {"PX3", 1006, "PX7, PY2, PY8 (Inst. 6)"},
    {"PX3OLD", 1007, "Old: PX3 (Inst. 1)"},
    {"DMC", 1008, "DMC, HRPT PSI (Inst.8)"},
    {"SOCABIM", 1009, "SOCABIM (Inst. 9)"},
    {"XYSIGMA", 1010, "XYSIGMA (Inst. 10)"},
    {"GSAS", 1011, "GSAS (CW)"},
    {"GSASTOF", 1599, "GSAS (TOF)  (Inst. 12)"},
    {"PANALYTICAL", 1601, "PANALYTICAL (Inst. 13)"},
    {"TIMEVARIABLE", 1600, "Variable Time (Inst. 11)"},
    {"ISIS", 1602, "ISIS (Inst. 14)"},
    {"CIF", 1603, "CIF - File"},
}};

int Current_Data_Format = 0;
korv::Array1<std::string> Recent_Files(5, korv::fixed_text("-", 200));
bool Load_Error_Flag = false;
std::string Load_Error_Message = korv::blank_text(200);
bool Uniform_Profiles = false;
std::string Startup_Directory = korv::blank_text(512);

std::string Data_Format_Name(int code) {
  // Checked before the subtraction, since code 0 would turn into a huge index.
  if (code < 1 || code > Data_Format_Count) return {};
  return Data_Format_Table[static_cast<size_t>(code - 1)].name;
}

int Format_Of_Extension(std::string_view ext) {
  if (ext == ".CSV" || ext == ".UDF" || ext == ".JCP" || ext == ".XRDML") return 12;
  if (ext == ".XY" || ext == ".XYS" || ext == ".XYE") return 9;
  if (ext == ".UXD") return 8;
  if (ext == ".SIM" || ext == ".MDI") return 1;
  if (ext == ".CIF") return 15;
  return 0;
}

int Ask_Data_Format() {
  if (!gui::dialog_load(Dlg_Data_Format)) return 0;
  int b = 0;
  // Other controls bring the dialog back; only 1, 2 or a value of 0 or less ends the loop, and
  // only 1 accepts the choice.
  do {
    b = gui::dialog_show();
  } while (b != 1 && b != 2 && b > 0);
  int option = 0;
  gui::dialog_get_option(1002, option);
  gui::dialog_unload(Dlg_Data_Format);
  if (b != 1) return 0;
  return option >= 1 && option <= Data_Format_Count ? option : 0;
}

void Add_Recent_File(std::string_view name_in) {
  const std::string_view name = korv::trimmed(name_in);
  int k = 0;
  for (int j = 1; j <= 5; ++j)
    if (korv::trimmed(Recent_Files(j)) == name) k = j;
  if (k == 1) return;
  if (k == 0) {
    // Runs from the bottom up so that each entry is copied before it is overwritten; the fifth
    // drops out.
    for (int j = 5; j >= 2; --j) Recent_Files(j) = Recent_Files(j - 1);
  } else {
    // The old top entry takes the place of the name found: with A B C D E, adding C gives C B A D
    // E.
    Recent_Files(k) = Recent_Files(1);
  }
  Recent_Files(1) = korv::fixed_text(name, std::max<size_t>(200, name.size()));  // a long path whole
}

std::string Recent_List_File() {
  return std::string(korv::trimmed(Startup_Directory)) + io::path_separator() + "curvidex.mlf";
}

std::string Write_Recent_List() {
  // The five entries, written afresh at every exit.
  std::vector<std::string> lines;
  // Unused entries are written too, so line k always belongs to entry k.
  for (int k = 1; k <= 5; ++k) lines.emplace_back(korv::trimmed(Recent_Files(k)));
  const std::string name = Recent_List_File();
  std::string reason;
  return io_detail::write_lines_replacing(name, lines, reason) ? std::string() : reason;
}

void Read_Recent_List() {
  const std::string name = Recent_List_File();
  // A missing file is no error: the list stays as it is.
  if (!io::file_exists(name)) return;
  int lun = 0;
  korv::get_logunit(lun);
  io::OpenSpec how;
  how.status = io::FileStatus::Old;
  how.action = io::FileAction::Read;
  if (lun < 1 || io::open_unit(lun, name, how) != io::io_ok) return;
  std::string line;
  for (int k = 1; k <= 5; ++k) {
    // A file with fewer than five lines leaves the remaining entries unchanged.
    if (io::read_line(lun, line) != io::io_ok) break;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    Recent_Files(k) = korv::fixed_text(line, std::max<size_t>(200, line.size()));
  }
  io::close_unit(lun);
}

}  // namespace curvidex
