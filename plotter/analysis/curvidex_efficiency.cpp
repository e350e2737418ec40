/*
 * Corrects the loaded profiles in place, either point by point from an efficiency file or as whole
 * profiles with a shift and a multiplier typed into a grid dialog. The file route reads all
 * records into tables first and then applies them to each profile. The dialog route changes the
 * checked profiles and keeps running totals per profile, which are the source of the saved file.
 * Here a status of true means an error or a cancel, not success.
 */
#include "curvidex_efficiency.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <vector>
#include <filesystem>
#include <cstdio>
#include <sstream>

#include "curvidex_dialog_loop.h"
#include "curvidex_profile_store.h"
#include "curvidex_smoothing.h"
#include "korv_gui.h"
#include "korv_messages.h"
#include "korv_io_format.h"
#include "korv_text.h"
#include "korv_io_replace.h"
#include "korv_io_units.h"

namespace curvidex {

// Both totals start neutral, 0 for a sum and 1 for a product, and are indexed by profile number
// from 1.
korv::Array1<float> Applied_X_Shift(Max_Profiles, 0.0f);
korv::Array1<float> Applied_Y_Multiplier(Max_Profiles, 1.0f);

namespace {

// A whole token as an integer or a real (a D exponent taken as E).
bool whole_int(const std::string& t, int& v) {
  char* end = nullptr;
  // strtol sets errno on overflow but never clears it, so an older error would otherwise reject a
  // good number.
  errno = 0;
  const long x = std::strtol(t.c_str(), &end, 10);
  // The end check refuses tokens such as 12.5 or 3x; the limits matter where long is wider than
  // int.
  if (end == t.c_str() || *end != '\0' || errno != 0 || x < INT_MIN || x > INT_MAX) return false;
  v = static_cast<int>(x);
  return true;
}

// Taken by value because the exponent letter is rewritten: 1.5D-2 becomes 1.5E-2, which strtof can
// read.
bool whole_real(std::string t, float& v) {
  std::replace(t.begin(), t.end(), 'd', 'e');
  std::replace(t.begin(), t.end(), 'D', 'E');
  char* end = nullptr;
  const float x = std::strtof(t.c_str(), &end);
  if (end == t.c_str() || *end != '\0') return false;
  v = x;
  return true;
}

// One record read list-directed: it starts on a new line, its values are
// separated by blanks or commas and it goes on into the following lines
// (blank ones included) until its three values are found; what is left on
// its last line is passed over.  False at the end of the file or at a value
// that cannot be read.
bool read_record(std::istream& in, int& j, float& s, float& e) {
  std::vector<std::string> values;
  std::string line;
  // A record may span lines: "1 0.02" followed by "0.98" is one record, and anything after the
  // third value on its line is dropped.
  while (values.size() < 3) {
    if (!std::getline(in, line)) return false;
    std::replace(line.begin(), line.end(), ',', ' ');
    std::istringstream words(line);
    std::string w;
    while (values.size() < 3 && words >> w) values.push_back(w);
  }
  return whole_int(values[0], j) && whole_real(values[1], s) && whole_real(values[2], e);
}

}  // namespace

void Apply_Efficiency_File(const std::string& name, bool& status, std::string& message) {
  status = false;
  int p = 0;
  // The longest profile sets the table size and the highest accepted index. With no profile loaded
  // p stays 0 and the loops below do nothing.
  for (int k = 1; k <= Profile_Store.nperfiles; ++k) p = std::max(p, Profile_Store.pattern(k).npts);
  if (Profile_Store.nperfiles > 0 && p == 0) {
    status = true;
    message = "ERROR zero points in profiles!";
    return;
  }
  if (const std::string why = korv::io::input_file_refusal(std::string(korv::trimmed(name))); !why.empty()) {
    status = true;
    message = "ERROR opening the file " + std::string(korv::trimmed(name)) + ": " + why;
    return;
  }
  std::istringstream in;
  korv::io::open_text_stream(name, in);
  if (!in) {
    status = true;
    message = "ERROR opening the file " + std::string(korv::trimmed(name));
    return;
  }
  // The neutral defaults leave points without a record unchanged.
  korv::Array1<float> shift(std::max(p, 1), 0.0f), eff(std::max(p, 1), 1.0f);
  std::string skipped;
  // At most p records are read, skipped ones included. The end of the file or an unreadable value
  // stops the reading without an error, and the records before it still apply. For a repeated
  // index the last record wins.
  for (int r = 1; r <= p; ++r) {
    int j = 0;
    float s = 0.0f, e = 0.0f;
    if (!read_record(in, j, s, e)) break;
    if (j < 1 || j > p) {
      skipped += " " + std::to_string(j);
      continue;
    }
    shift(j) = s;
    eff(j) = e;
  }
  // Zero, negative and tiny efficiencies become 1 before the division below; the shift of such a
  // point still applies.
  for (int j = 1; j <= p; ++j)
    if (eff(j) < 1.0e-4f) eff(j) = 1.0f;
  for (int k = 1; k <= Profile_Store.nperfiles; ++k) {
    Diffraction_Pattern& d = Profile_Store.pattern(k);
    const int n = std::min({d.npts, d.x.size(), d.y.size()});
    const bool with_sigma = d.sigma.size() >= n;
    // Records are matched by point number, not by x, so every profile gets the same correction at
    // the same index.
    for (int j = 1; j <= n; ++j) {
      d.x(j) += shift(j);
      d.y(j) /= eff(j);
      // A variance scales with the square: an efficiency of 0.5 doubles y, doubles a standard
      // deviation and multiplies a variance by 4.
      if (with_sigma) d.sigma(j) /= d.sigma_is_variance ? eff(j) * eff(j) : eff(j);
    }
  }
  if (!skipped.empty()) message = "Efficiency records skipped, their index is outside 1.." + std::to_string(p) + ":" + skipped;
}

void Read_Efficiency_File(bool& status, std::string& message) {
  korv::gui::FileRequest req;
  req.title = "Select Eff files to open";
  req.filter = "Input Efficiency File |*.eff;*.xy|";
  std::string name;
  status = false;
  // Closing the file selection without a choice is no error: the status stays false and the
  // message is left alone.
  if (!korv::gui::select_file(req, name)) return;
  Apply_Efficiency_File(name, status, message);
}

void Shift_Multiply_Profile(int k, float s, float f) {
  Diffraction_Pattern& d = Profile_Store.pattern(k);
  for (int i = 1; i <= d.x.size(); ++i) d.x(i) += s;
  for (int i = 1; i <= d.y.size(); ++i) d.y(i) *= f;
  const float fs = d.sigma_is_variance ? f * f : f;
  for (int i = 1; i <= d.sigma.size(); ++i) d.sigma(i) *= fs;
  // The stored extremes are scaled with the data, because the dialog divides by y_max to work out
  // multipliers.
  d.y_min *= f;
  d.y_max *= f;
  // Successive calls accumulate: shifts 0.1 and 0.2 total 0.3, multipliers 2 and 3 total 6.
  Applied_X_Shift(k) += s;
  Applied_Y_Multiplier(k) *= f;
}

// The multiplier is written as its reciprocal, in the sense of an efficiency to divide by: 2 is
// saved as 0.50000.
bool Save_Shifts_Multipliers() {
  std::string text, reason;
  for (int k = 1; k <= Profile_Store.nperfiles; ++k)
    text += korv::io::fmt("(I5,2F14.5)", k, Applied_X_Shift(k), 1.0f / Applied_Y_Multiplier(k)) + "\n";
  return korv::io::write_file_replacing(Efficiency_File_Name, text, reason);
}

void Multiply_Shift_Profiles(bool& status, std::string& message, void (*redraw)()) {
  namespace gui = korv::gui;
  constexpr int Dlg = 159, Grid = 1527, Shift_Value = 1530, Multiplier_Value = 1531, Maximum_Value = 1666;
  status = false;
  const int n = Profile_Store.nperfiles;
  if (!gui::dialog_load(Dlg)) {
    status = true;
    message = "Cancelled";
    return;
  }
  gui::grid_rows(Grid, n);
  for (int k = 1; k <= n; ++k) {
    gui::grid_row_label(Grid, k, std::to_string(k));
    gui::grid_put_cell(Grid, 1, k, korv::trimmed(Profile_Store.profile(k).file_name));
    gui::grid_put_cell_check(Grid, 2, k, 0);
    gui::grid_put_cell_real(Grid, 3, k, 0.0);
    gui::grid_put_cell_real(Grid, 4, k, 1.0);
  }
  gui::dialog_show(gui::ShowMode::SemiModeless);
  // Set before the loop, so an ordinary close also returns true with "Cancelled"; changes already
  // applied to the profiles stay.
  status = true;
  message = "Cancelled";
  gui::Message m;
  while (Next_Dialog_Message(Dlg, redraw, m)) {
    const int b = Dialog_Button(Dlg, m);
    if (b == 1533 || b == 2) break;
    if (b == 1332 || b == 1333) {
      for (int k = 1; k <= n; ++k) gui::grid_put_cell_check(Grid, 2, k, b == 1332);
    } else if (b == 1528 || b == 1529) {
      // Fills the shift or multiplier column for all rows, checked or not; no profile changes
      // until button 1532.
      double v = b == 1528 ? 0.0 : 1.0;
      if (gui::dialog_get_real(b == 1528 ? Shift_Value : Multiplier_Value, v))
        for (int k = 1; k <= n; ++k) gui::grid_put_cell_real(Grid, b == 1528 ? 3 : 4, k, v);
      gui::info_error();
    } else if (b == 1665) {
      double v = 0.0;
      if (gui::dialog_get_real(Maximum_Value, v))
        for (int k = 1; k <= n; ++k) {
          const float top = Profile_Store.pattern(k).y_max;
          // A profile whose maximum is zero keeps its multiplier.
          if (top != 0.0f) gui::grid_put_cell_real(Grid, 4, k, v / top);
        }
      gui::info_error();
    } else if (b == 1532) {
      bool any = false;
      for (int k = 1; k <= n; ++k) {
        int state = 0;
        if (!gui::grid_get_cell_check(Grid, 2, k, state) || state == 0) continue;
        double s = 0.0, f = 1.0;
        const bool read = gui::grid_get_cell_real(Grid, 3, k, s) && gui::grid_get_cell_real(Grid, 4, k, f);
        gui::info_error();
        // Set even when the numbers cannot be read, so a checked row with a bad cell is passed
        // over without the "No profile selected" ending.
        any = true;
        // The cells keep their values afterwards, so pressing the button again applies them again:
        // a shift of 0.1 then totals 0.2.
        if (read) Shift_Multiply_Profile(k, static_cast<float>(s), static_cast<float>(f));
      }
      if (!any) {
        message = "ERROR: No profile selected to multiply";
        break;
      }
      if (redraw) redraw();
    } else if (b == 1534) {
      // Any answer but yes returns to waiting for messages, with the dialog open and the old file
      // untouched.
      if (std::filesystem::exists(Efficiency_File_Name) &&
          gui::message_box(gui::BoxButtons::YesNo, gui::BoxIcon::Question, 2,
                           std::string("The file ") + Efficiency_File_Name + " exists. Replace it?",
                           "Warning") != gui::exit_yes)
        continue;
      if (!Save_Shifts_Multipliers())
        korv::Error_Message(std::string("Unable to write the file ") + Efficiency_File_Name);
    }
  }
  gui::dialog_unload(Dlg);
}

}  // namespace curvidex
