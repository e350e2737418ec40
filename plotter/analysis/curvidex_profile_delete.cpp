#include "curvidex_profile_delete.h"

#include <algorithm>

#include "curvidex_profile_store.h"
#include "korv_text.h"

namespace curvidex {

int Delete_Marked_Profiles(const korv::Array1<bool>& marks) {
  Profile_Store_Type& s = Profile_Store;
  const int n = std::min(s.nperfiles, marks.size());
  int deleted = 0;
  for (int k = 1; k <= n; ++k) deleted += marks(k) ? 1 : 0;
  if (deleted == 0) return 0;
  if (deleted == s.nperfiles) {
    Clear_All_Profiles();
    return deleted;
  }
  // Stable compaction: every kept profile moves, in order, to the next place.
  int next = 1;
  for (int k = 1; k <= s.nperfiles; ++k) {
    if (k <= n && marks(k)) continue;
    if (k != next) {
      Swap_Pattern_Records(s.pattern(next), s.pattern(k));
      Swap_Profile_Records(s.profile(next), s.profile(k));
    }
    ++next;
  }
  for (int k = next; k <= s.nperfiles; ++k) {
    Clear_Pattern_Record(s.pattern(k));
    Clear_Profile_Record(s.profile(k));
  }
  s.nperfiles = next - 1;
  return deleted;
}

std::string Delete_Confirmation_Text(const korv::Array1<bool>& marks) {
  std::string names;
  for (int k = 1; k <= std::min(Profile_Store.nperfiles, marks.size()); ++k)
    if (marks(k)) names += std::string(korv::trimmed(Profile_Store.profile(k).file_name)) + "\n";
  if (names.size() > 500) names.resize(500);
  return "The following profiles will be delete:\n\n" + names + "\nAre you sure?";
}

}  // namespace curvidex
