/*
 * Turns the measured profiles of the store into a list of paths and reads such a list back into
 * the store. Saving gathers its lines from the records marked "DATA" before the target is touched.
 * Loading passes through the missing-file question, the format dialog, a header scan and then the
 * entries, which are appended after the profiles already held. Both directions share
 * Profile_Store, whose nperfiles decides which slots count as loaded; loading also sets the
 * current data format, the multi-profile title and Uniform_Profiles.
 */
#include "curvidex_buffer_files.h"

#include <cstdio>
#include <filesystem>
#include <vector>

#include "curvidex_exports.h"
#include "curvidex_io_files_internal.h"
#include "curvidex_loader_state.h"
#include "curvidex_open_files.h"
#include "curvidex_preferences.h"
#include "curvidex_profile_store.h"
#include "curvidex_xspace.h"
#include "korv_diffraction_patterns.h"
#include "korv_gui.h"
#include "korv_io_units.h"
#include "korv_messages.h"
#include "korv_string_utilities.h"
#include "korv_text.h"

namespace curvidex {

namespace io = korv::io;
namespace gui = korv::gui;

std::string Buffer_File_Name = korv::blank_text(256);

namespace {

const std::string CR(1, '\r');
std::string trim(std::string_view s) { return std::string(korv::trimmed(s)); }
std::string left(std::string_view s) {
  size_t i = 0;
  while (i < s.size() && (s[i] == ' ' || s[i] == '\t')) ++i;
  return std::string(s.substr(i));
}

}  // namespace

std::string Buffer_Entry_Title(std::string_view t) {
  // the text after the first "COMM" ("COMMENT: 300 K" gives "ENT: 300 K")
  const std::string s(t);
  const size_t p = s.find("COMM");
  // Without "COMM" the title comes back unchanged, leading blanks included; the search is
  // case-sensitive.
  return p == std::string::npos ? s : left(s.substr(p + 4));
}

void Save_Buffer_File() {
  gui::FileRequest req;
  req.flags = gui::file_save;
  req.title = "Save Buffer Data File";
  req.filter = "Buffer Data File (*.buf)|*.buf|";
  std::string name;
  if (!gui::select_file(req, name)) return;
  name = trim(name);
  if (io::file_exists(name)) {
    // Yes and No, a stop icon, No the default
    const int a = gui::message_box(gui::BoxButtons::YesNo, gui::BoxIcon::Stop, 2,
                                   "The file exist," + CR + "Do you want overwrite it?", "Over Write BUF file?");
    if (a != gui::exit_yes) return;
  }
  std::vector<std::string> lines;
  for (int k = 1; k <= Profile_Store.nperfiles; ++k) {
    const Profile_Info_Type& q = Profile_Store.profile(k);
    // A blank directory gives a line such as "/a.xy", which Load_Buffer_File takes as a name
    // beside the buffer file.
    if (trim(q.kind) == "DATA") lines.push_back(trim(q.file_dir) + io::path_separator() + trim(q.file_name));
  }
  if (lines.empty() && io::file_exists(name)) return;  // an existing file keeps its contents
  std::string reason;
  if (!io_detail::write_lines_replacing(name, lines, reason))
    korv::Error_Message("Unable to write buffer file!" + CR + reason);
}

void Load_Buffer_File(std::string_view name_in) {
  std::string name = trim(name_in.substr(0, std::min<size_t>(name_in.size(), 256)));
  if (name.empty()) {
    gui::FileRequest req;
    req.title = "Load Buffer Data File";
    req.filter = "Buffer Data File (*.buf)|*.buf|";
    if (!gui::select_file(req, name)) return;
    name = trim(name);
  }
  korv::set_text(Buffer_File_Name, name);
  if (!io::file_exists(name)) {
    // OK and Cancel, a stop icon, Cancel the default
    const int a = gui::message_box(gui::BoxButtons::OkCancel, gui::BoxIcon::Stop, 2, "File doesn't exist...",
                                   "File doesn't exist");
    if (a != gui::exit_ok) return;
  }
  // Reached only once a missing file has been accepted with OK, so a cancelled load is not listed;
  // a cancelled format dialog comes later and leaves the entry in place.
  Add_Recent_File(name.substr(0, std::min<size_t>(name.size(), 200)));
  const int code = Ask_Data_Format();
  if (code == 0) return;
  Current_Data_Format = code;
  const char sep = io::path_separator();
  const size_t s = name.rfind(sep);
  // A name without a directory: the current one.
  std::string bufdir = s == std::string::npos ? std::string() : name.substr(0, s);
  std::vector<std::string> rec;
  if (!io_detail::read_all_lines(name, rec, 4096)) {  // a long path whole
    korv::Error_Message("Unable to read buffer file ");
    return;
  }
  // The index is shared with the entry loop, which starts at the line that ended the header. A
  // blank line here therefore ends the load with no entries, and '!' or '#' marks a comment only
  // above the first entry.
  size_t i = 0;
  for (; i < rec.size(); ++i) {
    const std::string l = left(rec[i]);
    if (l.empty()) break;
    if (l[0] == '!' || l[0] == '#') continue;
    if (l.compare(0, 7, "COMMENT") == 0) {
      // Positions count from 1: the keyword's 7 characters and one separator are skipped and up to
      // 50 are kept. TITLE has 5 letters, hence 7 to 56 below: "TITLE=Run 7" gives "Run 7".
      korv::set_text(Plot_Preferences.Title_Multi, korv::slice(l, 9, 58));
      continue;
    }
    if (l.compare(0, 5, "TITLE") == 0) {
      korv::set_text(Plot_Preferences.Title_Multi, korv::slice(l, 7, 56));
      continue;
    }
    break;
  }
  const int at_start = Profile_Store.nperfiles;
  for (; i < rec.size(); ++i) {
    const std::string& l = rec[i];
    if (korv::len_trim(l) == 0) break;
    std::string room;
    if (!Store_Has_Room(room)) {
      korv::Error_Message(room);
      return;
    }
    // "c.xy" and "/c.xy" both leave dir blank and are looked up in the buffer file's directory;
    // "sub/c.xy" has a directory and is passed on as written, without bufdir.
    const size_t ls = l.rfind(sep);
    std::string dir = ls == std::string::npos ? std::string() : l.substr(0, ls);
    const std::string bare = trim(left(ls == std::string::npos ? l : l.substr(ls + 1)));
    std::string full;
    if (korv::len_trim(dir) == 0) {
      dir.clear();
      full = bufdir.empty() ? bare : trim(bufdir) + sep + bare;
    } else {
      full = trim(l);
    }
    std::printf(" Reading file: %s\n", full.c_str());
    // The slot is counted before it is filled, so both failure paths below must lower the count.
    // It may hold data of an earlier load, hence the reset of the pattern here and of the record
    // further down.
    const int n = ++Profile_Store.nperfiles;
    Diffraction_Pattern& p = Profile_Store.pattern(n);
    p = Diffraction_Pattern{};
    korv::Read_Pattern_File(full, p, Data_Format_Name(code));
    if (korv::DiffPatt_Error_Flag) {
      // A failed entry empties the store and ends the list.
      korv::Error_Message("ERROR Opening file: " + bare + CR + trim(korv::DiffPatt_Error_Message));
      Profile_Store.nperfiles = 0;
      break;
    }
    korv::set_text(p.title, Buffer_Entry_Title(trim(p.title)));
    korv::Purge_Diffraction_Pattern(p, "DATA");
    Profile_Info_Type& q = Profile_Store.profile(n);
    Clear_Profile_Record(q);
    io_detail::set_name_text(q.file_name, bare);
    io_detail::set_name_text(q.file_dir, trim(dir));
    korv::set_text(q.kind, "DATA");
    // Preset to true, so the entry counts as refused unless the flag is cleared.
    Load_Error_Flag = true;
    Set_Profile_XSpace(p, q, Load_Error_Flag, Load_Error_Message);
    if (Load_Error_Flag) {
      korv::Error_Message(trim(Load_Error_Message));
      // Only the count drops; the next entry reuses this slot.
      --Profile_Store.nperfiles;
    }
  }
  // True only when the store was empty at the start and at least two entries stayed: 0 before and
  // 3 after gives true, 1 before and 3 after gives false.
  Uniform_Profiles = at_start == 0 && Profile_Store.nperfiles > 1;
}

}  // namespace curvidex
