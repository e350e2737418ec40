#include "curvidex_excluded_regions.h"

#include <algorithm>

#include "curvidex_profile_store.h"
#include "korv_io_format.h"

namespace curvidex {

void Add_Region_To_Profiles(float x1, float x2, const std::vector<int>& selected, int& result,
                            std::string& message) {
  result = -1;
  const float lo = std::min(x1, x2), hi = std::max(x1, x2);
  if (!(lo < hi)) {
    message = "ERROR: minimal X value >= maximal X value";
    return;
  }
  if (selected.empty()) {
    message = "ERROR: No profile selected to add excluded region";
    return;
  }
  message.clear();
  for (const int p : selected) {
    Profile_Info_Type& info = Profile_Store.profile(p);
    if (info.n_excl >= refine::PRF_Max_Excluded) {
      message += "Profile No " + korv::io::fmt("(I5)", p) + " has too many Excluded Regions\n";
      continue;
    }
    ++info.n_excl;
    info.excl_min(info.n_excl) = lo;
    info.excl_max(info.n_excl) = hi;
  }
  result = 0;
}

void Delete_Excluded_Region(int p, int k) {
  Profile_Info_Type& info = Profile_Store.profile(p);
  if (k < 1 || k > info.n_excl) return;
  for (int r = k; r < info.n_excl; ++r) {
    info.excl_min(r) = info.excl_min(r + 1);
    info.excl_max(r) = info.excl_max(r + 1);
  }
  --info.n_excl;
}

void Clear_Excluded_Regions(int p) {
  Profile_Info_Type& info = Profile_Store.profile(p);
  info.n_excl = 0;
  for (int r = 1; r <= info.excl_min.size(); ++r) info.excl_min(r) = info.excl_max(r) = 0.0f;
}

int Excluded_Region_Item(int p, int k) { return 1000 * p + k; }

void Excluded_Region_Of_Item(int item, int& p, int& k) {
  p = item / 1000;
  k = item % 1000;
}

std::string Excluded_Region_Text(int k, float lo, float hi) {
  return korv::io::fmt("('(',I2,')',F12.4,' /',F12.4)", k, lo, hi);
}

}  // namespace curvidex
