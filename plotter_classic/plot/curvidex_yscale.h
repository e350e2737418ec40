// The four Y scales of the plot: linear, square root, logarithm and Y x Q^2.
// The store holds the scaled values; every scale is computed from a kept
// copy of the linear ones, so changes of scale are exact round trips for
// the points left as they were shown.
#pragma once

#include <functional>
#include <string>

#include "curvidex_params.h"
#include "curvidex_settings.h"

namespace curvidex_classic {

enum class Y_Scale_Kind { linear, square_root, logarithm, yq2 };

// What a scale operation calls back: the redraw (mode "plot") and a message
// box (title, text).
struct Y_Scale_Hooks {
  std::function<void()> redraw;
  std::function<void(const std::string& title, const std::string& text)> box;
};

// Each operation scales every pattern 1 .. nb_patterns + nb_added_patterns,
// sets the scale flags and the Y legend, recomputes the Y limits and, for
// mode "plot", redraws.  A point whose value is not the scaled kept copy
// (changed on the scale shown) has the current scale undone.
// Choosing the current scale changes nothing.  False (nothing changed) when
// the logarithm is refused for negative data.
bool linear_y_scale(curvidex_params& p, const std::string& mode, const Y_Scale_Hooks& hooks = {});
bool sqrt_y_scale(curvidex_params& p, const std::string& mode, const Y_Scale_Hooks& hooks = {});
bool log_y_scale(curvidex_params& p, const std::string& mode, const Y_Scale_Hooks& hooks = {});
bool y_q2_scale(curvidex_params& p, const std::string& mode, const Y_Scale_Hooks& hooks = {});

// The current scale from the flags.
Y_Scale_Kind current_y_scale(const curvidex_params& p);

// The scaled value of a linear y at x.
float scaled_y(Y_Scale_Kind kind, float x, float y);

// The Y limits after a scale change: the visible range, and the data and
// home Y limits over the loaded patterns.
void get_ymin_ymax(curvidex_params& p);

}  // namespace curvidex_classic
