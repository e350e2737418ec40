#include "curvidex_exports.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "curvidex_io_files_internal.h"
#include "curvidex_profile_store.h"
#include "curvidex_xspace.h"
#include "korv_file_names.h"
#include "korv_gui.h"
#include "korv_io_format.h"
#include "korv_io_units.h"
#include "korv_math_general.h"
#include "korv_messages.h"
#include "korv_string_utilities.h"
#include "korv_text.h"
#include "korv_io_replace.h"

namespace curvidex {

namespace io = korv::io;
namespace gui = korv::gui;

Background_Point_List_Type Background_Point_List;
Peak_List_Type Peak_List;

namespace {

const std::string CR(1, '\r');

std::string trim(std::string_view s) { return std::string(korv::trimmed(s)); }

// "Fw.d" of a value.
std::string F(double v, int w, int d) {
  return io::fmt("(f" + std::to_string(w) + "." + std::to_string(d) + ")", v);
}

}  // namespace

int Exported_Profile() {
  for (int k = 1; k <= Profile_Store.nperfiles; ++k)
    if (Profile_Shown(k)) return k;
  return 0;
}

int Free_Format_Decimals(float ymax) {
  const double D = std::round(static_cast<double>(ymax));  // halves away from zero
  if (D >= 0 && D <= 99) return 4;
  if (D >= 100 && D <= 999) return 3;
  if (D >= 1000 && D <= 9999) return 2;
  return 1;
}

namespace {

// Yes to the overwrite question, or no file of that name yet.
bool Overwrite_Allowed(const std::string& name, const std::string& title) {
  return !io::file_exists(name) ||
         korv::Question_Message("The file exist," + CR + "Do you want overwrite it?", title) == gui::exit_yes;
}

}  // namespace

std::string Choose_Save_File(const std::string& filter, const std::string& title, const std::string& overwrite_title,
                             const std::string& start_name) {
  gui::FileRequest req;
  req.flags = gui::file_save;
  req.title = title;
  req.filter = filter;
  req.start_name = start_name;
  std::string name;
  if (!gui::select_file(req, name)) return {};
  name = trim(name);
  return Overwrite_Allowed(name, overwrite_title) ? name : std::string();
}

namespace {

// The name of a pattern export: the save dialog titled "Export Pattern
// File", ext appended only when the name holds no dot anywhere (a dotted
// folder included), then the overwrite question; empty when cancelled or
// declined.
std::string Choose_Export_File(const std::string& filter, const std::string& ext, const std::string& overwrite_title) {
  gui::FileRequest req;
  req.flags = gui::file_save;
  req.title = "Export Pattern File";
  req.filter = filter;
  std::string name;
  if (!gui::select_file(req, name)) return {};
  name = trim(name);
  if (name.find('.') == std::string::npos) name += ext;
  return Overwrite_Allowed(name, overwrite_title) ? name : std::string();
}

}  // namespace

void Export_Free_Format_File() {
  const int k = Exported_Profile();
  if (k == 0) {
    korv::Error_Message("No profile is shown to be exported!");
    return;
  }
  const std::string name =
      Choose_Export_File("Free Pattern File Format (Instrm=0) (*.dat)|*.dat|", ".dat", "Overwrite DAT file?");
  if (name.empty()) return;
  const Diffraction_Pattern& p = Profile_Store.pattern(k);
  const int n = p.npts;
  if (n <= 1 || p.x.size() < n || p.y.size() < n) {
    korv::Error_Message("Number of Points to Save was Wrong!");
    return;
  }
  const float step = (p.x_max - p.x_min) / static_cast<float>(n - 1);
  korv::Array1<float> y2(n), value(n);
  korv::second_derivative(p.x, p.y, n, y2);
  float ymax = -std::numeric_limits<float>::max();
  for (int l = 0; l < n; ++l) {
    korv::splint(p.x, p.y, y2, n, p.x_min + static_cast<float>(l) * step, value(l + 1));
    ymax = std::max(ymax, value(l + 1));
  }
  const int d = Free_Format_Decimals(ymax);
  // F8.d, ten values a line with no separator; a value that would fill
  // its 8 columns (no blank before it) widens every field by what it needs
  // and one blank, so that the values neither run together nor become stars.
  int w = 8;
  for (int i = 1; i <= n; ++i) {
    char buf[64];
    const int len = std::snprintf(buf, sizeof buf, "%.*f", d, static_cast<double>(value(i)));
    if (len >= 8) w = std::max(w, std::min(len, 40) + 1);
  }
  std::vector<std::string> lines{" " + F(p.x_min, 14, 6) + " " + F(step, 14, 6) + " " + F(p.x_max, 14, 6) + "  " +
                                 trim(p.title)};
  std::string line;
  for (int i = 1; i <= n; ++i) {
    line += F(value(i), w, d);
    if (i % 10 == 0 || i == n) {
      lines.push_back(line);
      line.clear();
    }
  }
  std::string reason;
  if (!io_detail::write_lines_replacing(name, lines, reason)) korv::Error_Message("Unable to write Free Format Pattern File!");
}

void Export_XYS_File() {
  const int k = Exported_Profile();
  if (k == 0) {
    korv::Error_Message("No profile is shown to be exported!");
    return;
  }
  const Diffraction_Pattern& p = Profile_Store.pattern(k);
  if (!gui::dialog_load(Dlg_Export_XYS)) return;
  gui::dialog_put_real(1674, p.x_min);
  gui::dialog_put_real(1681, p.x_max);
  // The fields show the limits rounded to their format: limits left as
  // shown stand for the pattern's own, so that no end point is dropped.
  float shown_min = p.x_min, shown_max = p.x_max;
  gui::dialog_get_real(1674, shown_min);
  gui::dialog_get_real(1681, shown_max);
  int b = 0;
  do {
    b = gui::dialog_show();
  } while (b != 1 && b != 2 && b > 0);
  if (b != 1) {
    gui::dialog_unload(Dlg_Export_XYS);
    return;
  }
  float xmin = p.x_min, xmax = p.x_max, a = 0, bb = 0;
  gui::dialog_get_real(1674, xmin);
  gui::dialog_get_real(1681, xmax);
  gui::dialog_get_real(1685, a);
  gui::dialog_get_real(1686, bb);
  gui::dialog_unload(Dlg_Export_XYS);
  if (xmin == shown_min) xmin = std::min(p.x_min, xmin);
  if (xmax == shown_max) xmax = std::max(p.x_max, xmax);
  const std::string name = Choose_Export_File("XY Pattern File Format (*.xys)|*.xys|", ".xys", "Overwrite XY file?");
  if (name.empty()) return;
  // the variable of the plot: a pattern read in 2theta and shown in d-space
  // is written in d-space
  const std::string shown = trim(Current_XSpace);
  const std::string sv = shown.empty() || shown == "----" ? trim(p.scattering_variable) : shown;
  std::vector<std::string> lines{"XYDATA",
                                 "TITLE: " + trim(p.title),
                                 "! File saved from Curvidex-2006",
                                 "! File name: " + name,
                                 "! Scattering variable: " + sv,
                                 "! " + sv + "     Intensity"};
  const bool sigma = p.alloc_sigma && p.sigma.size() >= p.npts;
  const int n = std::min({p.npts, p.x.size(), p.y.size()});
  // x in F14.4, or with as many more decimals (up to 8) as keep every
  // written x apart from the one before it: a pattern changed to d-space
  // has steps far below 1e-4 at its short d end.
  int decimals = 4;
  for (bool apart = false; !apart && decimals < 8;) {
    apart = true;
    const double scale = std::pow(10.0, decimals);
    bool first = true;
    long long before = 0;
    for (int i = 1; i <= n && apart; ++i) {
      const float x = p.x(i);
      if (!(xmin <= x && x <= xmax)) continue;
      const long long r = std::llround(static_cast<double>(x) * scale);
      apart = first || r != before;
      first = false;
      before = r;
    }
    if (!apart) ++decimals;
  }
  for (int i = 1; i <= n; ++i) {
    const float x = p.x(i);
    if (!(xmin <= x && x <= xmax)) continue;
    std::string line = F(x, 14, decimals) + "  " + F(p.y(i) - (a * x + bb), 16, 4);
    if (sigma) line += F(std::sqrt(std::max(p.sigma(i), 0.0f)), 16, 4);
    lines.push_back(line);
  }
  std::string reason;
  if (!io_detail::write_lines_replacing(name, lines, reason)) korv::Error_Message("Unable to write XY Pattern File!");
}

void Save_Background_Points(bool& failed, std::string& result_text) {
  failed = true;
  auto set = [&](const std::string& s) {
    if (result_text.empty()) result_text = s;
    else korv::set_text(result_text, s);
  };
  const Background_Point_List_Type& b = Background_Point_List;
  if (b.count < 1) {
    set("No background points has been selected");
    return;
  }
  const std::string name = Choose_Save_File("Background points data file (*.bgr)|*.bgr|",
                                            "Save Background Points Data File", "Over Write this file?",
                                            "background.bgr");
  if (name.empty()) {
    set("Cancelled");
    return;
  }
  const Profile_Info_Type& q = Profile_Store.profile(1);
  std::vector<std::string> lines{"! Data file : " + trim(q.file_dir) + io::path_separator() + trim(q.file_name),
                                 "! Format    : " + trim(Profile_Store.pattern(1).instrument),
                                 "! Position      Background_value"};
  const int n = std::min(b.count, Max_Marked_Points);
  for (int i = 1; i <= n; ++i) lines.push_back(F(b.position(i), 15, 5) + F(b.value(i), 15, 5));
  std::string reason;
  if (!io_detail::write_lines_replacing(name, lines, reason)) {
    set("Unable to write background points data file!");
    return;
  }
  failed = false;
  set(name);
}

}  // namespace curvidex
