/*
 * Turns a table with one angle per row and one count column per detector into separate patterns in
 * Profile_Store. Open_Raw_Data_File drives the work: it settles Efficiency_Correction through a
 * dialog, takes the detector count from the name and lets Read_Raw_Data_File fill the places after
 * the last profile. The reader is handed Profile_Store.nperfiles itself by reference, so its final
 * addition is what makes the new profiles count. Each one must then pass Set_Profile_XSpace, or
 * the old count is put back.
 */
#include "curvidex_raw_files.h"

#include <algorithm>
#include <limits>
#include <vector>

#include "curvidex_io_files_internal.h"
#include "curvidex_loader_state.h"
#include "curvidex_profile_store.h"
#include "curvidex_xspace.h"
#include "korv_gui.h"
#include "korv_io_format.h"
#include "korv_file_names.h"
#include "korv_io_units.h"
#include "korv_messages.h"
#include "korv_string_utilities.h"
#include "korv_text.h"

namespace curvidex {

namespace io = korv::io;
namespace gui = korv::gui;

// Keeps its last value between files, and stays as it was when the dialog does not load.
bool Efficiency_Correction = false;

namespace {

std::string trim(std::string_view s) { return std::string(korv::trimmed(s)); }

// Free-format numbers of a text, at most want.
std::vector<double> numbers(std::string_view s, size_t want) {
  // Stops early at the end of the text or at the first item that does not read, so a result
  // shorter than want is the caller's only sign of trouble. Runs of separators count as one:
  // "1,,2" gives 1 and 2.
  std::vector<double> v;
  size_t i = 0;
  while (v.size() < want) {
    while (i < s.size() && (s[i] == ' ' || s[i] == ',' || s[i] == '\t')) ++i;
    if (i >= s.size()) break;
    size_t j = i;
    while (j < s.size() && s[j] != ' ' && s[j] != ',' && s[j] != '\t') ++j;
    double x = 0;
    if (io::read_list_real(s.substr(i, j - i), x) != io::io_ok) break;
    v.push_back(x);
    i = j;
  }
  return v;
}

}  // namespace

int Raw_Detector_Count(std::string_view name) {
  // ".py4" or ".py2o" anywhere in the name as given
  int n = 50;
  // Case matters, and the later test wins: "x.py4/a.py2o" gives 20.
  if (name.find(".py4") != std::string_view::npos) n = 70;
  if (name.find(".py2o") != std::string_view::npos) n = 20;
  return n;
}

void Read_Raw_Data_File(std::string_view name_in, int nd, int& count, bool& failed, std::string& message) {
  // Stays true until the very end, so every early return through set reports a failure.
  failed = true;
  auto set = [&](const std::string& s) {
    if (message.empty()) message = s;
    else korv::set_text(message, s);
  };
  const std::string name = trim(name_in.substr(0, std::min<size_t>(name_in.size(), 250)));
  if (!io::file_exists(name)) return set("ERROR 00: File not found");
  std::vector<std::string> rec;
  if (!io_detail::read_all_lines(name, rec, 575)) return set("Error open file");
  // Without a separator, or with one only at the very start, the folder is empty and the whole
  // name is kept as the bare name.
  const size_t s = name.rfind(io::path_separator());
  const std::string dir = s == std::string::npos || s == 0 ? std::string() : name.substr(0, s);
  const std::string bare = s == std::string::npos || s == 0 ? name : name.substr(s + 1);
  const char* missing[12] = {"ERROR: Reading line #1",
                             "ERROR: Reading line #2: wavelength",
                             nullptr,
                             "ERROR: Reading line #4:",
                             "ERROR: Reading line #5: detectors shift",
                             "ERROR: Reading line #6: alpha1 divergency",
                             "ERROR: Reading line #7: monitor value",
                             "ERROR: Reading line #8: omega",
                             "ERROR: Reading line #9: sample temperature",
                             "ERROR: Reading line #10: sample owner",
                             nullptr,
                             "ERROR: Reading line #12: descriptors"};
  for (size_t k = 0; k < 12; ++k)
    if (k >= rec.size() && missing[k]) return set(missing[k]);
  // Tested before any place is cleared; a file needs room for all its detectors.
  if (count + nd > Max_Profiles) return set(Store_Full_Message);
  float lambda = 0;
  {
    const std::string& l2 = rec[1];
    if (l2.find("lambda :") != std::string::npos) {
      const auto v = numbers(std::string_view(l2).substr(l2.find(':') + 1), 1);
      if (!v.empty()) lambda = static_cast<float>(v[0]);
    }
  }
  std::vector<float> eff(static_cast<size_t>(nd), 1.0f), off(static_cast<size_t>(nd), 0.0f);
  {
    const auto v = numbers(rec[3], static_cast<size_t>(nd));
    // Efficiencies apply only as a full set; otherwise all stay 1. Zero or negative values become
    // 1 too, which keeps the division of the counts defined.
    if (v.size() == static_cast<size_t>(nd))
      for (int i = 0; i < nd; ++i) eff[static_cast<size_t>(i)] = v[static_cast<size_t>(i)] > 0 ? static_cast<float>(v[static_cast<size_t>(i)]) : 1.0f;
    if (!Efficiency_Correction) std::fill(eff.begin(), eff.end(), 1.0f);
    const auto o = numbers(rec[4], static_cast<size_t>(nd));
    // Unlike the efficiencies, a short list of offsets is used as far as it goes, and the
    // remaining detectors keep 0.
    for (size_t i = 0; i < o.size(); ++i) off[i] = static_cast<float>(o[i]);
  }
  // Data lines: the bank's 2theta, the counts, one more number.
  std::vector<size_t> data;
  for (size_t k = 12; k < rec.size(); ++k) {
    if (korv::len_trim(rec[k]) == 0) continue;
    data.push_back(k);  // every non-blank line is a point
  }
  const int npts = static_cast<int>(data.size());
  for (int i = 1; i <= nd; ++i) {
    // Places are numbered from 1, so with count 3 the first detector goes to place 4.
    const int pl = count + i;
    Diffraction_Pattern& p = Profile_Store.pattern(pl);
    Profile_Info_Type& q = Profile_Store.profile(pl);
    Clear_Pattern_Record(p);
    Clear_Profile_Record(q);
    korv::set_text(p.title, "Detector No. " + io::fmt("(i6)", i) + " of " + bare);
    korv::set_text(p.scattering_variable, "2theta");
    p.conv(1) = p.conv(2) = lambda;
    p.npts = npts;
    p.x = korv::Array1<float>(npts);
    p.y = korv::Array1<float>(npts);
    p.alloc_x = p.alloc_y = true;
    io_detail::set_name_text(q.file_name, bare);
    io_detail::set_name_text(q.file_dir, dir);
    korv::set_text(q.kind, "RAW");
  }
  float t_first = 0;
  for (int j = 1; j <= npts; ++j) {
    auto v = numbers(rec[data[static_cast<size_t>(j - 1)]], static_cast<size_t>(nd) + 2);
    // A line short of numbers, or with one that does not read, gives 0 from there on.
    const bool whole = v.size() >= static_cast<size_t>(nd) + 2;
    v.resize(static_cast<size_t>(nd) + 2, 0.0);
    // Only the first data line supplies this value, and only when complete: with 20 detectors, the
    // 22nd number.
    if (j == 1 && whole) t_first = static_cast<float>(v.back());
    for (int i = 1; i <= nd; ++i) {
      Diffraction_Pattern& p = Profile_Store.pattern(count + i);
      // With offset 0.5 and efficiency 2, a row of angle 10 and count 10 is stored as x 9.5, y 5.
      p.x(j) = static_cast<float>(v[0]) - off[static_cast<size_t>(i - 1)];
      p.y(j) = static_cast<float>(v[static_cast<size_t>(i)]) / eff[static_cast<size_t>(i - 1)];
    }
  }
  for (int i = 1; i <= nd; ++i) {
    Diffraction_Pattern& p = Profile_Store.pattern(count + i);
    p.t_sample = t_first;
    // The limits start reversed so that the first point replaces both.
    float xl = std::numeric_limits<float>::max(), xh = -xl, yl = xl, yh = -xl;
    for (int j = 1; j <= npts; ++j) {
      xl = std::min(xl, p.x(j));
      xh = std::max(xh, p.x(j));
      yl = std::min(yl, p.y(j));
      yh = std::max(yh, p.y(j));
    }
    p.x_min = xl;
    p.x_max = xh;
    p.y_min = yl;
    p.y_max = yh;
  }
  count += nd;
  failed = false;
}

void Open_Raw_Data_File(std::string_view name_in) {
  std::string name(name_in.substr(0, std::min<size_t>(name_in.size(), 250)));
  if (!io_detail::one_file_name(name)) return;
  if (gui::dialog_load(Dlg_Raw_Efficiency)) {
    int b = 0;
    // Repeats until button 1 or a result of zero or less; either way the option is then read and
    // loading goes on.
    do {
      b = gui::dialog_show();
    } while (b != 1 && b > 0);
    int opt = 2;
    gui::dialog_get_option(1525, opt);
    Efficiency_Correction = opt == 1;
    gui::dialog_unload(Dlg_Raw_Efficiency);
  }
  const int Detector_Count = Raw_Detector_Count(name);
  const int before = Profile_Store.nperfiles;
  Load_Error_Flag = true;
  Read_Raw_Data_File(name, Detector_Count, Profile_Store.nperfiles, Load_Error_Flag, Load_Error_Message);
  if (Load_Error_Flag) {
    korv::Error_Message(trim(Load_Error_Message));
    Profile_Store.nperfiles = before;
    return;
  }
  for (int k = before + 1; k <= before + Detector_Count; ++k) {
    // Set beforehand, so a profile passes only if the call clears the flag.
    Load_Error_Flag = true;
    Set_Profile_XSpace(Profile_Store.pattern(k), Profile_Store.profile(k), Load_Error_Flag, Load_Error_Message);
    if (Load_Error_Flag) {
      korv::Error_Message(trim(Load_Error_Message));
      // Dropping is done by the count alone; the next read clears the places before filling them.
      Profile_Store.nperfiles = before;
      return;
    }
  }
}

}  // namespace curvidex
