// What lies under the cursor in the zoom mode: the reflection markers of a
// powder profile (listed on a click, lit while the mouse moves over them)
// and the fitted peaks of a fitting-program profile with the
// Thompson-Cox-Hastings split of their widths.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "curvidex_params.h"
#include "curvidex_dessin.h"
#include "curvidex_settings.h"

namespace curvidex_classic {

// Where the listed lines go: the reflection-information window, the
// fitted-peak window, and the point popup (its items, shown on the screen
// at the click moved `right` and `down` pixels).
struct Reflection_Hooks {
  std::function<void(const std::string& line)> info_line;
  std::function<void(const std::string& line)> peak_line;
  std::function<void(const std::vector<std::string>& items, int right, int down)> popup;
  std::function<void()> redraw;  // a full redraw (after a click on an intensity plot)
};

// The line of fitted peak i: position, intensity, FWHM H and eta, then
// HG, HL and the integral breadths (P. Thompson, D. E. Cox and J. B.
// Hastings, J. Appl. Cryst. 20 (1987) 79-83); "******" for the split when
// H < 1e-6 or eta > 1.
std::string fitted_peak_line(int i, float x, float intensity, float fwhm, float eta);

// The line of reflection marker i of pattern 4, by the kind of profile.
std::string reflection_line(const curvidex_params& p, int i);

// The reflection markers of pattern 4 within the tolerances of the window
// point (u, v), outside excluded regions: their count; on a click their
// lines go to the information window and the first 24 to the popup.  The
// markers found become the selection pattern behind the loaded ones and are
// lit over the plot, those lit before put back.
int affichage_hkl(curvidex_params& p, const Plot_Settings_Type& s, const Plot_Canvas& canvas, bool click, float u,
                  float v, const Reflection_Hooks& hooks);

// A left click of the zoom mode at (u, v): the reflection markers of a
// powder profile, the structure factors or intensities of a single-crystal
// profile, the fitted peaks of a fitting-program profile, the reflections
// of a microstructure plot with their harmonics, or the points that carry
// texts; those listed become the selection pattern behind the loaded ones.
void click_identification(curvidex_params& p, const Plot_Settings_Type& s, const Plot_Canvas& canvas, float u,
                          float v, const Reflection_Hooks& hooks);

}  // namespace curvidex_classic
