// The texts beside the reflection markers: indices (merged for reflections
// at one position, with the propagation vector's number), positions and
// d-spacings, filtered per phase; for the screen and the two exports.
#pragma once

#include <string>
#include <vector>

#include "curvidex_params.h"
#include "curvidex_dessin.h"
#include "curvidex_settings.h"

namespace curvidex_classic {

// One label: the reflection's position, the profile height above it and
// the text.
struct Reflection_Label {
  float x = 0.0f, height = 0.0f;
  std::string text;
};

// The rules of a target: the screen leaves out the second wavelength,
// merges only phases whose indices are shown, joins with two blanks and
// writes " + k"; the exports label every reflection, join with one blank
// and write " +k".
struct Label_Rules {
  bool screen = true;
};

// The reflection pattern of the labels (0 when none).
int reflection_text_pattern(const curvidex_params& p);

// The labels of the reflection pattern in X order, outside excluded
// regions; nothing in the store changes.
void reflection_labels(curvidex_params& p, const Label_Rules& rules, std::vector<Reflection_Label>& out);

// The labels on the plot, read upwards from just above the profile.
void display_reflexion_text(curvidex_params& p, const Plot_Settings_Type& s, const Plot_Canvas& canvas);

}  // namespace curvidex_classic
