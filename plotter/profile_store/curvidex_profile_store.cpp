/*
 * Keeps the loaded profiles in parallel arrays, where a pattern record and a profile record share
 * each 1-based place and nperfiles counts the places in use. Sorting moves both records of a place
 * together; clearing resets both, along with the counts and the drawing flags. Store_Has_Room only
 * tests the count and reserves nothing, so the code that adds a profile raises nperfiles itself.
 */
#include "curvidex_profile_store.h"

#include <utility>

#include "korv_text.h"

namespace curvidex {

Profile_Store_Type Profile_Store;
korv::Array1<bool> Profile_Shown(Max_Profiles, true);
korv::Array1<bool> Draw_Ycalc(Max_Profiles, false);
korv::Array1<bool> Draw_Bgr(Max_Profiles, false);

void Copy_Pattern_Record(const Diffraction_Pattern& source, Diffraction_Pattern& destination) {
  destination = source;
}

void Copy_Profile_Record(const Profile_Info_Type& source, Profile_Info_Type& destination) {
  destination = source;
}

void Swap_Pattern_Records(Diffraction_Pattern& first, Diffraction_Pattern& second) { std::swap(first, second); }

void Swap_Profile_Records(Profile_Info_Type& first, Profile_Info_Type& second) { std::swap(first, second); }

void Clear_Pattern_Record(Diffraction_Pattern& p) {
  p.title = korv::blank_text(180);
  p.scattering_variable = korv::blank_text(20);
  p.npts = 0;
  p.x_min = p.x_max = p.y_min = p.y_max = 0.0f;
  p.conv = korv::Vec<float, 4>{};
  p.x = {};
  p.y = {};
  p.ycalc = {};
  p.sigma = {};
  p.background = {};
  // The flags must agree with the arrays: Fit_Pattern_Arrays resizes any array whose flag is set,
  // so a stale flag would give a released array elements again.
  p.alloc_x = p.alloc_y = p.alloc_ycalc = p.alloc_background = p.alloc_sigma = false;
}

void Clear_Profile_Record(Profile_Info_Type& p) {
  p.file_name = korv::blank_text(250);
  p.file_dir = korv::blank_text(250);
  p.kind = korv::blank_text(10);
  p.format_name = korv::blank_text(30);
  p.nphases = p.nref = p.n_excl = 0;
  // Unlike the reflection arrays, the limits keep their full size, so indices up to
  // PRF_Max_Excluded stay valid after a clear.
  p.excl_min = korv::Array1<float>(refine::PRF_Max_Excluded);
  p.excl_max = korv::Array1<float>(refine::PRF_Max_Excluded);
  p.nvk = {};
  p.kvec = {};
  p.kvec_lines.clear();
  p.refl_code = {};
  p.refl_kvec = {};
  p.refl_phase = {};
  p.refl_pos = {};
  p.refl_label = {};
}

void Sort_Profiles(int direction, korv::Array1<float>& keys) {
  if (direction != 1 && direction != 2) return;
  Profile_Store_Type& s = Profile_Store;
  // Taking the smaller count keeps keys(j + 1) inside the array when fewer keys than profiles are
  // given.
  const int n = std::min(s.nperfiles, keys.size());
  // Bubble passes with an early exit: the result equals that of n full passes.
  for (int pass = 1; pass <= n; ++pass) {
    bool moved = false;
    for (int j = 1; j <= n - 1; ++j) {
      // Both comparisons are strict, which leaves equal keys in place, and they are false for a
      // NaN on either side.
      const bool swap = direction == 1 ? keys(j) > keys(j + 1) : keys(j + 1) > keys(j);
      if (!swap) continue;
      Swap_Pattern_Records(s.pattern(j), s.pattern(j + 1));
      Swap_Profile_Records(s.profile(j), s.profile(j + 1));
      std::swap(keys(j), keys(j + 1));
      moved = true;
    }
    if (!moved) break;
  }
}

void Fit_Pattern_Arrays(Diffraction_Pattern& p) {
  // A negative npts counts as 0 and empties the held arrays.
  const int n = std::max(p.npts, 0);
  auto fit = [n](korv::Array1<float>& a, bool held) {
    if (!held) return;
    korv::Array1<float> kept(n);
    for (int i = 1; i <= n && i <= a.size(); ++i) kept(i) = a(i);
    a = std::move(kept);
  };
  fit(p.x, p.alloc_x);
  fit(p.y, p.alloc_y);
  fit(p.ycalc, p.alloc_ycalc);
}

void (*Clear_Display_State)() = nullptr;

void Clear_All_Profiles() {
  Profile_Store_Type& s = Profile_Store;
  for (int k = 1; k <= s.nperfiles; ++k) {
    Clear_Pattern_Record(s.pattern(k));
    Clear_Profile_Record(s.profile(k));
  }
  s.nperfiles = 0;
  s.ProfilePRFactive = 0;
  s.PRF_Loaded = false;
  for (int k = 1; k <= Max_Profiles; ++k) {
    // Flags belong to places and may be set above nperfiles, so the loop covers all of them.
    Profile_Shown(k) = true;
    Draw_Ycalc(k) = false;
    Draw_Bgr(k) = false;
  }
  // Called last, so that the hook finds the store already empty.
  if (Clear_Display_State) Clear_Display_State();
}

bool Store_Has_Room(std::string& message) {
  if (Profile_Store.nperfiles + 1 <= Max_Profiles) return true;
  message = Store_Full_Message;
  return false;
}

}  // namespace curvidex
