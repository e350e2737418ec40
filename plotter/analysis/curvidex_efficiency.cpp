#include "curvidex_efficiency.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <sstream>

#include "curvidex_profile_store.h"
#include "curvidex_smoothing.h"
#include "korv_gui.h"
#include "korv_io_format.h"
#include "korv_text.h"

namespace curvidex {

korv::Array1<float> Applied_X_Shift(Max_Profiles, 0.0f);
korv::Array1<float> Applied_Y_Multiplier(Max_Profiles, 1.0f);

void Apply_Efficiency_File(const std::string& name, bool& status, std::string& message) {
  status = false;
  int p = 0;
  for (int k = 1; k <= Profile_Store.nperfiles; ++k) p = std::max(p, Profile_Store.pattern(k).npts);
  if (Profile_Store.nperfiles > 0 && p == 0) {
    status = true;
    message = "ERROR zero points in profiles!";
    return;
  }
  std::ifstream in(name);
  if (!in) {
    status = true;
    message = "ERROR opening the file " + std::string(korv::trimmed(name));
    return;
  }
  korv::Array1<float> shift(std::max(p, 1), 0.0f), eff(std::max(p, 1), 1.0f);
  std::string skipped;
  std::string line;
  for (int r = 1; r <= p && std::getline(in, line); ++r) {
    std::replace(line.begin(), line.end(), ',', ' ');  // free format: blanks or commas
    std::istringstream fields(line);
    int j = 0;
    float s = 0.0f, e = 0.0f;
    if (!(fields >> j >> s >> e)) break;
    if (j < 1 || j > p) {
      skipped += " " + std::to_string(j);
      continue;
    }
    shift(j) = s;
    eff(j) = e;
  }
  for (int j = 1; j <= p; ++j)
    if (eff(j) < 1.0e-4f) eff(j) = 1.0f;
  for (int k = 1; k <= Profile_Store.nperfiles; ++k) {
    Diffraction_Pattern& d = Profile_Store.pattern(k);
    const int n = std::min({d.npts, d.x.size(), d.y.size()});
    const bool variance = d.sigma.size() >= n;
    for (int j = 1; j <= n; ++j) {
      d.x(j) += shift(j);
      d.y(j) /= eff(j);
      if (variance) d.sigma(j) /= eff(j) * eff(j);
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
  if (!korv::gui::select_file(req, name)) return;
  Apply_Efficiency_File(name, status, message);
}

void Shift_Multiply_Profile(int k, float s, float f) {
  Diffraction_Pattern& d = Profile_Store.pattern(k);
  for (int i = 1; i <= d.x.size(); ++i) d.x(i) += s;
  for (int i = 1; i <= d.y.size(); ++i) d.y(i) *= f;
  for (int i = 1; i <= d.sigma.size(); ++i) d.sigma(i) *= f * f;
  d.y_min *= f;
  d.y_max *= f;
  Profile_Info_Type& info = Profile_Store.profile(k);
  for (int r = 1; r <= std::min(info.n_excl, info.excl_min.size()); ++r) {
    info.excl_min(r) += s;
    info.excl_max(r) += s;
  }
  Applied_X_Shift(k) += s;
  Applied_Y_Multiplier(k) *= f;
}

bool Save_Shifts_Multipliers() {
  std::FILE* f = std::fopen(Efficiency_File_Name, "w");
  if (!f) return false;
  bool ok = true;
  for (int k = 1; k <= Profile_Store.nperfiles; ++k) {
    const std::string l =
        korv::io::fmt("(I5,2F14.5)", k, Applied_X_Shift(k), 1.0f / Applied_Y_Multiplier(k)) + "\n";
    ok = std::fputs(l.c_str(), f) >= 0 && ok;
  }
  return std::fclose(f) == 0 && ok;
}

}  // namespace curvidex
