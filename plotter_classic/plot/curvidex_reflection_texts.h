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

// The target of the labels.  The screen leaves out the second wavelength,
// merges only phases whose indices are shown, joins with two blanks and
// writes " + k"; the exports label every reflection, join with one blank
// and write " +k" (refinement, Rietan and Jana profiles), and take their
// own reflection pattern and heights.  Where the phase of a reflection
// shows neither its position nor its d-spacing, the HPGL label without
// indices is its position.
enum class Label_Target { screen, postscript, hpgl };
struct Label_Rules {
  Label_Target target = Label_Target::screen;
};

// The reflection pattern of the labels on the screen (0 when none).
int reflection_text_pattern(const curvidex_params& p);
// The reflection pattern of the labels of the exports (0 when none).
int reflection_export_pattern(const curvidex_params& p);

// The labels of the reflection pattern, reflection by reflection in the
// pattern's order: a reflection carries the indices of the later ones at
// its position, which get no label of their own; reflections in excluded
// regions are left out.  On the screen a labelled reflection inside the
// frame takes the height of its text.
void reflection_labels(curvidex_params& p, const Label_Rules& rules, std::vector<Reflection_Label>& out);

// The labels on the plot, read upwards from just above the profile.
void display_reflexion_text(curvidex_params& p, const Plot_Settings_Type& s, const Plot_Canvas& canvas);

}  // namespace curvidex_classic
