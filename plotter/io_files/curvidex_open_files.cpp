/*
 * Reads measured data files and profile files into the next free places of the shared
 * Profile_Store. Each opening raises nperfiles first, lets the reader fill that last place
 * directly, and lowers the count again when a read, a check or the scattering variable rule fails.
 * Open_File_By_Extension only routes a name to one of the other openers or to the buffer loader.
 * Open_Data_Files chooses one format for the whole selection, then passes each pattern through
 * pattern_checks and finish_place. Open_Prf_File keeps its own path, because a profile file may
 * replace the one already shown.
 */
#include "curvidex_open_files.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <vector>

#include "curvidex_buffer_files.h"
#include "curvidex_io_files_internal.h"
#include "curvidex_loader_state.h"
#include "curvidex_profile_store.h"
#include "curvidex_xspace.h"
#include "korv_file_names.h"
#include "korv_diffraction_patterns.h"
#include "korv_gui.h"
#include "korv_io_units.h"
#include "korv_messages.h"
#include "korv_text.h"

namespace curvidex {

namespace io = korv::io;
namespace gui = korv::gui;

namespace {

const std::string CR(1, '\r');

std::string trim(std::string_view s) { return std::string(korv::trimmed(s)); }

// The cast to unsigned char is needed because toupper is undefined for negative char values, which
// accented letters can give.
std::string upper(std::string s) {
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

// The extension of a name: from its last '.' on, at most 10 characters.
std::string extension_of(std::string_view name) {
  return std::string(korv::extension_of(name).substr(0, 10));
}

// Place n given back.
void give_back() { --Profile_Store.nperfiles; }

// The checks of a freshly read pattern; the message of the first that fails.
std::string pattern_checks(const Diffraction_Pattern& p, const std::string& name, const char* npts_word) {
  // Written as a negated "less than" so that a NaN limit fails too.
  if (!(p.x_min < p.x_max)) return "ERROR Opening file: " + name + CR + "xmin value >= xmax value";
  if (p.npts < 1) return std::string(npts_word) + name + CR + "npts<1";
  // The order matters: npts is known to be at least 1 and within the array before x(npts) is
  // touched. A single point fails here, since x(1) is not less than itself.
  if (p.x.size() < p.npts || !(p.x(1) < p.x(p.npts))) return "ERROR Opening file: " + name + CR + "x(1)>=x(npts)";
  return {};
}

// Profile record, kind and scattering variable of place n; false when the
// merge rule refused it (place given back).
bool finish_place(int n, const std::string& name, const std::string& dir, bool bank) {
  Diffraction_Pattern& p = Profile_Store.pattern(n);
  Profile_Info_Type& q = Profile_Store.profile(n);
  if (p.npts != p.x.size()) Fit_Pattern_Arrays(p);
  Clear_Profile_Record(q);
  io_detail::set_name_text(q.file_name, name);
  io_detail::set_name_text(q.file_dir, dir);
  bool rietv = false;
  // A pattern counts as calculated when ycalc at points 2 to 10 adds up to more than 1.0e-4; point
  // 1 is not looked at. Nine values of 2.0e-5 give 1.8e-4 and RIETV, nine of 1.0e-5 give 9.0e-5
  // and DATA. Banks and places above 20 skip the test and stay DATA.
  if (!bank && n <= 20 && p.alloc_ycalc) {
    double sum = 0;
    for (int i = 2; i <= 10 && i <= p.ycalc.size(); ++i) sum += p.ycalc(i);
    rietv = sum > 1.0e-4;
  }
  korv::set_text(q.kind, rietv ? "RIETV" : "DATA");
  if (rietv) {
    Draw_Ycalc(n) = true;
    if (Current_Data_Format == Format_CIF) Draw_Bgr(n) = true;
  }
  korv::set_text(q.format_name, Data_Format_Name(Current_Data_Format));
  Load_Error_Flag = true;
  Set_Profile_XSpace(p, q, Load_Error_Flag, Load_Error_Message);
  if (Load_Error_Flag) {
    korv::Error_Message(trim(Load_Error_Message));
    // Lowering the count frees place n only because n is the last place; callers must pass the
    // place they have just taken.
    give_back();
    return false;
  }
  return true;
}

// The error_code form keeps an unreadable working directory from throwing; "." stands in for it.
std::string current_directory() {
  std::error_code ec;
  const std::filesystem::path p = std::filesystem::current_path(ec);
  return ec ? std::string(".") : p.string();
}

// Sets k only when it returns true. With last at 0 neither the remembered place nor the search can
// match, so the answer is false.
bool prf_shown_place(int& k, int last) {
  // The profile-file place among places 1..last, found again from the kinds
  // when it was lost.
  if (Profile_Store.ProfilePRFactive >= 1 && Profile_Store.ProfilePRFactive <= last) {
    k = Profile_Store.ProfilePRFactive;
    return true;
  }
  for (int j = 1; j <= last; ++j) {
    const std::string kind = trim(Profile_Store.profile(j).kind);
    if (kind == "PRF" || kind == "MONO") {
      k = j;
      Profile_Store.ProfilePRFactive = j;
      return true;
    }
  }
  return false;
}

// A y legend without an x legend is not used; the call then gives the variable and "PRF" alone.
void prf_titles(const Diffraction_Pattern& p) {
  const bool lx = korv::len_trim(p.x_legend) > 0, ly = korv::len_trim(p.y_legend) > 0;
  if (lx && ly) Set_XSpace_Titles(p.scattering_variable, "PRF", p.x_legend, p.y_legend);
  else if (lx) Set_XSpace_Titles(p.scattering_variable, "PRF", p.x_legend);
  else Set_XSpace_Titles(p.scattering_variable, "PRF");
}

}  // namespace

void Open_Data_Files(std::string_view name_in) {
  std::string sel(name_in.substr(0, std::min<size_t>(name_in.size(), 600)));
  const int at_entry = Profile_Store.nperfiles;
  // The files' folders and names, one pair a file of the selection.
  std::vector<std::string> dirs, names;
  // A text holding a NUL is taken as a selection even if it is otherwise blank, so it does not
  // bring up the file dialog.
  if (korv::len_trim(sel) == 0 && sel.find('\0') == std::string::npos) {
    gui::FileRequest req;
    req.title = "Select data files to open";
    req.filter =
        "Input Data File |*.dat;*.xy;*.xys;*.xye;*.gr;*.uxd;*.sub;*.udf;*.csv;*.xrdml;*.bac;*.gsa;*.gss;*.sim;*.mdi;"
        "*.cif|";
    req.flags = gui::file_must_exist;
    std::vector<std::string> chosen;
    if (!gui::select_files(req, chosen)) return;
    for (const std::string& c : chosen) {
      std::string d;
      std::vector<std::string> one;
      io_detail::split_selection(c, d, one, current_directory());
      if (one.empty()) continue;
      dirs.push_back(d);
      names.push_back(one.front());
    }
  } else {
    std::string dir;
    io_detail::split_selection(sel, dir, names, current_directory());
    dirs.assign(names.size(), dir);
  }
  if (names.empty()) return;
  // The last name, which is the first to be opened, decides the format for all: with a.dat and
  // b.xy selected, both are read in the format of .xy.
  const std::string ext = upper(extension_of(names.back()));
  int code = Format_Of_Extension(ext);
  if (code == 0) code = Ask_Data_Format();
  // Leaving here keeps Current_Data_Format and the store as they were.
  if (code == 0) return;
  Current_Data_Format = code;
  const std::string mode = Data_Format_Name(code);
  // The test comes before the decrement, so the unsigned index ends cleanly: three names give f =
  // 2, 1, 0.
  for (size_t f = names.size(); f-- > 0;) {
    const std::string d = trim(dirs[f]);
    const std::string name = trim(names[f]);
    const std::string full = d.empty() ? name : d + io::path_separator() + name;
    std::string room;
    if (!Store_Has_Room(room)) {
      korv::Error_Message(room);
      // A full store still runs the closing steps after the loop, unlike a failed read or check
      // below, which returns at once and leaves Uniform_Profiles untouched.
      break;
    }
    if (code != Format_ISIS) {
      const int n = ++Profile_Store.nperfiles;
      Diffraction_Pattern& p = Profile_Store.pattern(n);
      // A place given back earlier can still hold its old pattern, so it is reset before reading.
      p = Diffraction_Pattern{};
      korv::Read_Pattern_File(full, p, mode);
      std::string err;
      if (korv::DiffPatt_Error_Flag) err = "ERROR in file: " + name + CR + trim(korv::DiffPatt_Error_Message);
      else err = pattern_checks(p, name, "ERROR Opening file: ");
      if (!err.empty()) {
        korv::Error_Message(err);
        give_back();
        return;
      }
      if (finish_place(n, name, d, false)) Add_Recent_File(full);
      continue;
    }
    // Banks: each takes a place of its own while the store has room.
    korv::Array1<Diffraction_Pattern> banks(7);
    // Goes in as the size of banks and afterwards bounds the loop over them.
    int count = 7;
    korv::Read_Pattern_File_Multi(full, banks, count, "ISIS");
    if (korv::DiffPatt_Error_Flag) {
      korv::Error_Message("ERROR in file: " + name + CR + trim(korv::DiffPatt_Error_Message));
      continue;
    }
    for (int b = 1; b <= count; ++b) {
      std::string room2;
      if (!Store_Has_Room(room2)) {
        korv::Error_Message(room2);
        break;
      }
      const int n = ++Profile_Store.nperfiles;
      Diffraction_Pattern& p = Profile_Store.pattern(n);
      p = banks(b);
      korv::set_text(p.file_name, name);
      const std::string err = pattern_checks(p, name, "ERROR in file: ");
      if (!err.empty()) {
        korv::Error_Message(err);
        give_back();
        // The next bank takes the same place number again; one bad bank does not end the file.
        continue;
      }
      if (finish_place(n, name, d, true)) Add_Recent_File(full);
    }
  }
  const int n = Profile_Store.nperfiles;
  if (n >= 1) korv::Purge_Diffraction_Pattern(Profile_Store.pattern(n), n > 20 ? "DATA" : "RIETV");
  // True only when this call started with an empty store and left at least two profiles; adding
  // one file to three already open makes it false.
  Uniform_Profiles = at_entry == 0 && n >= 2;
}

void Open_Prf_File(std::string_view name_in) {
  std::string name(name_in.substr(0, std::min<size_t>(name_in.size(), 250)));
  if (!io_detail::one_file_name(name)) return;
  std::string room;
  if (!Store_Has_Room(room)) {
    korv::Error_Message(room);
    return;
  }
  // The file is read into a new place even when a profile file is shown, so a failed read or a No
  // leaves the shown one intact.
  const int n = ++Profile_Store.nperfiles;
  Load_Error_Flag = true;
  refine::Read_PRF_File(trim(name), Profile_Store.pattern(n), Profile_Store.profile(n), Load_Error_Flag,
                        Load_Error_Message, Plv_Read_Options);
  if (Load_Error_Flag) {
    korv::Error_Message(trim(Load_Error_Message));
    give_back();
    return;
  }
  // The pattern's own file name and format, for the files written from it
  // (peak.aps, background.xy, the peak lists).
  Diffraction_Pattern& read = Profile_Store.pattern(n);
  if (korv::len_trim(read.file_name) == 0) {
    std::error_code ec;
    const std::filesystem::path full = std::filesystem::absolute(trim(name), ec);
    korv::set_text(read.file_name, ec ? trim(name) : full.lexically_normal().string());
  }
  if (korv::len_trim(read.instrument) == 0) korv::set_text(read.instrument, "PRF");
  // The axis titles follow the file read, whether or not it is kept.
  prf_titles(Profile_Store.pattern(n));
  int shown = 0;
  // Only a profile file shown before this one is replaced: the place just
  // read is never its own target (after the main window was emptied the
  // store counts no profile, though one was loaded).
  const bool replace = Profile_Store.PRF_Loaded && prf_shown_place(shown, n - 1);
  if (replace) {
    const std::string text = "The main window contain a PRF profile:" + CR + CR +
                             trim(Profile_Store.profile(shown).file_name) + CR + CR +
                             "Do you want overwrite this profile?";
    const int answer = korv::Question_Message(text.substr(0, 250), "Warning");
    if (answer == gui::exit_yes) {
      Copy_Pattern_Record(Profile_Store.pattern(n), Profile_Store.pattern(shown));
      Copy_Profile_Record(Profile_Store.profile(n), Profile_Store.profile(shown));
    }
    // Given back after either answer: after Yes the data already sit in the shown place, otherwise
    // they are dropped.
    give_back();
  } else {
    Profile_Store.ProfilePRFactive = n;
  }
  // Reached after a No as well, so a dropped file still enters the recent list.
  Add_Recent_File(trim(name));
  Profile_Store.PRF_Loaded = true;
}

void Open_File_By_Extension(std::string_view name_in) {
  const std::string name = trim(name_in);
  if (name.empty()) {
    korv::Error_Message("Bad name: len_trim=0");
    return;
  }
  const size_t dot = name.rfind('.');
  if (dot == std::string::npos) {
    korv::Error_Message("Bad name: without extension");
    return;
  }
  // the text from the last dot, compared as it is written
  const std::string ext = name.substr(dot, 10);
  // Only the listed spellings match: ".xy" and ".XY" open, ".Xy" ends in the unknown extension
  // message.
  auto one_of = [&](std::initializer_list<const char*> list) {
    for (const char* e : list)
      if (ext == e) return true;
    return false;
  };
  if (one_of({".buf", ".BUF"})) {
    Load_Buffer_File(name);
  } else if (one_of({".prf", ".PRF"})) {
    Open_Prf_File(name);
  } else if (one_of({".dat", ".DAT", ".xy", ".XY", ".xys", ".XYS", ".bac", ".BAC", ".gss", ".GSS"})) {
    Open_Data_Files(name);
  } else {
    korv::Error_Message("Unknown file extension ");
  }
}

}  // namespace curvidex
