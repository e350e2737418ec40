/*
 * Gathers the header blocks of the chosen numors in a listing file and shows it in a text window.
 * View_Numor_Header gets directory, names and instrument from the file selection, has
 * Write_Numor_Headers fill headerinfo.tmp in Working_Directory, and deletes that file on every way
 * out once writing has been tried. The library readers report through the shared
 * InstrmData_Error_Flag, which is tested after each read.
 */
#include "curvidex_numor_header.h"

#include <cctype>

#include "curvidex_numor_import.h"
#include "curvidex_io_files_internal.h"
#include "korv_file_names.h"
#include "korv_gui.h"
#include "korv_instrm_data.h"
#include "korv_io_units.h"
#include "korv_messages.h"
#include "korv_os.h"
#include "korv_string_utilities.h"
#include "korv_text.h"

namespace curvidex {

namespace io = korv::io;
namespace gui = korv::gui;

std::string Working_Directory;

namespace {
std::string trim(std::string_view s) { return std::string(korv::trimmed(s)); }
std::string upper(std::string s) {
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}
}  // namespace

// A numor that cannot be unpacked, or an instrument in neither list, still gives true, perhaps
// with an empty listing. False means that opening, reading or closing failed.
bool Write_Numor_Headers(const std::string& dir, const std::vector<std::string>& names, const std::string& instrument,
                         const std::string& file) {
  const int lun = io_detail::open_for_writing(file);
  if (lun == 0) {
    korv::Error_Message("Unable to write the listing " + file);
    return false;
  }
  // Upper-cased for the comparisons, so "px5" is accepted; the message below shows the instrument
  // as given.
  const std::string inst = upper(trim(instrument));
  const bool powder = inst == "PX5" || inst == "PX9" || inst == "LQ" || inst == "PX3" || inst == "PX7";
  const bool sxtal = inst == "SC" || inst == "M3P";
  bool ok = true;
  for (const std::string& name : names) {
    const std::string path = trim(dir) + io::path_separator() + trim(name);
    std::string read_path = path, unpacked, copy;
    // The whole path is searched, so a folder such as "run.Zr" also sends its numors to the
    // unpacker.
    const bool z = path.find(".Z") != std::string::npos;
    if (z && !Unpack_Numor(path, unpacked, copy)) continue;
    if (z) read_path = unpacked;
    if (powder) {
      korv::Powder_Numor_Type numor;
      korv::Read_Powder_Numor(read_path, inst, numor, true);
      if (!korv::InstrmData_Error_Flag) korv::Write_Powder_Numor_Header(numor, lun);
    } else if (sxtal) {
      korv::SXTAL_Numor_Type numor;
      korv::Read_SXTAL_Numor(read_path, inst, numor, true);
      if (!korv::InstrmData_Error_Flag) korv::Write_SXTAL_Numor_Info(numor, lun);
    } else {
      korv::Info_Message("Impossible to read Numor of Instrument " + trim(instrument));
      // The break skips the common cleanup below, so the unpacked files are removed here.
      if (z) Clean_Unpacked(unpacked, copy);
      break;
    }
    // Comes before the error test so that a failed read does not leave the unpacked files behind.
    if (z) Clean_Unpacked(unpacked, copy);
    if (korv::InstrmData_Error_Flag) {
      korv::Error_Message(trim(korv::InstrmData_Error_Message));
      ok = false;
      break;
    }
  }
  if (!ok) {
    io::abandon_unit(lun);
    return false;
  }
  // Buffered output may fail only when it is flushed, so the close is checked before the listing
  // counts as written.
  if (io::close_unit(lun) != io::io_ok) {
    korv::Error_Message("Unable to write the listing " + file);
    return false;
  }
  return true;
}

void Capture_Working_Directory() {
  // The first call wins; a later change of the current directory does not move the listing.
  if (!Working_Directory.empty()) return;
  Working_Directory = korv::os::current_directory();
  // The empty test must come first, as back() on an empty string is undefined.
  if (Working_Directory.empty() || Working_Directory.back() != io::path_separator())
    Working_Directory += io::path_separator();
}

void View_Numor_Header() {
  korv::Init_Data_Directories();
  Capture_Working_Directory();
  std::string dir, inst;
  std::vector<std::string> names;
  // Nothing has been written yet, so there is nothing to delete.
  if (!Select_Numor_Files(dir, names, inst)) return;
  const std::string listing = Working_Directory + "headerinfo.tmp";
  if (!Write_Numor_Headers(dir, names, inst, listing)) {
    korv::os::delete_file(listing);
    return;
  }
  std::string text;
  if (io::read_file_text(listing, text) != io::io_ok) {
    korv::Error_Message("Unable to read the listing " + listing);
    korv::os::delete_file(listing);
    return;
  }
  const int w = gui::open_child_window(gui::WindowLayout{"Internal Viewer Window", -1, -1, 640, 480, 0});
  if (w > 0) {
    gui::open_text_view(w);
    gui::text_append(w, text);
    for (;;) {
      const gui::Message m = gui::wait_message();
      // A close request with window 0 ends the viewer as well as one for w; other messages are
      // ignored.
      if (m.kind == gui::MessageKind::CloseRequest && (m.window == w || m.window == 0)) break;
    }
    gui::close_child_window(w);
  }
  korv::os::delete_file(listing);
}

}  // namespace curvidex
