#include "curvidex_yscale.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "curvidex_plot_text.h"
#include "curvidex_frame.h"
#include "curvidex_shifts.h"

namespace curvidex_classic {

namespace {

int scaled_patterns(const curvidex_params& p) {
  return std::clamp(drawing_loop_patterns(p), 0, p.store.Y.cols());
}

bool same_bits(float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// Point count of slot k within the store.
int points_of(const curvidex_params& p, int k) { return std::clamp(p.store.nombre_de_points(k), 0, p.store.Y.rows()); }

// The linear value of y shown at x on the scale: the scale undone.  A point
// at X = 0 cannot be brought back from Y x Q^2 and is left as it is.
float unscaled_y(Y_Scale_Kind kind, float x, float y) {
  switch (kind) {
    case Y_Scale_Kind::square_root: return y > 0.0f ? y * y : -y * y;
    case Y_Scale_Kind::logarithm: return std::exp(y);
    case Y_Scale_Kind::yq2: return x != 0.0f ? y / (x * x) : y;
    case Y_Scale_Kind::linear: break;
  }
  return y;
}

// Makes the kept copy hold the linear values of every slot: under the linear
// scale the store's values; otherwise the kept value of each point that still
// holds its scaled copy, and the current scale undone on every other point
// (one changed on the scale shown, or a slot of another length).
void keep_linear_values(curvidex_params& p, Y_Scale_Kind current) {
  Plot_Redraw_State& r = p.plot;
  Pattern_Store_Type& st = p.store;
  if (r.linear_Y.rows() != st.Y.rows() || r.linear_Y.cols() != st.Y.cols()) {
    r.linear_Y = Array2<float>(st.Y.rows(), st.Y.cols(), 0.0f);
    r.linear_Y_points = Array1<int>(st.Y.cols(), -1);
  }
  const int n = scaled_patterns(p);
  for (int k = 1; k <= n; ++k) {
    const int points = points_of(p, k);
    const bool same_slot = current != Y_Scale_Kind::linear && r.linear_Y_points(k) == points;
    for (int j = 1; j <= points; ++j) {
      const float y = st.Y(j, k);
      if (current == Y_Scale_Kind::linear)
        r.linear_Y(j, k) = y;
      else if (!same_slot || !same_bits(y, scaled_y(current, st.X(j, k), r.linear_Y(j, k))))
        r.linear_Y(j, k) = unscaled_y(current, st.X(j, k), y);
    }
    r.linear_Y_points(k) = points;
  }
}

void set_flags(curvidex_params& p, Y_Scale_Kind kind) {
  Y_Scale_State& y = p.state.y_scale;
  y.y_linear = kind == Y_Scale_Kind::linear;
  y.y_sqrt = kind == Y_Scale_Kind::square_root;
  y.y_log = kind == Y_Scale_Kind::logarithm;
  y.y_iq2 = kind == Y_Scale_Kind::yq2;
}

std::string scaled_legend(Y_Scale_Kind kind, const std::string& base_legend) {
  const std::string base = right_trimmed(base_legend);
  switch (kind) {
    case Y_Scale_Kind::linear: return base_legend;
    case Y_Scale_Kind::square_root: return "SQRT[" + base + "]";
    case Y_Scale_Kind::logarithm: return ("log[" + base + "]").substr(0, 256);
    case Y_Scale_Kind::yq2: return "Y(Q).Q**2";
  }
  return base_legend;
}

bool change_scale(curvidex_params& p, Y_Scale_Kind target, const std::string& mode, const Y_Scale_Hooks& hooks) {
  const Y_Scale_Kind current = current_y_scale(p);
  keep_linear_values(p, current);
  Plot_Redraw_State& r = p.plot;
  Pattern_Store_Type& st = p.store;
  const int n = scaled_patterns(p);
  if (target == Y_Scale_Kind::logarithm && !p.state.kind.prf_file) {
    // The lowest Y of the data as the last redraw found it (shown,
    // non-excluded points).
    if (p.state.view.data_y_min < 0.0f) {
      if (hooks.box)
        hooks.box("Curvidex message: From linear to LOG scale:",
                  " >> At least one point has a negative Y value: LOG(Y) can not be calculated !");
      return false;
    }
  }
  for (int k = 1; k <= n; ++k)
    for (int j = 1; j <= points_of(p, k); ++j) st.Y(j, k) = scaled_y(target, st.X(j, k), r.linear_Y(j, k));
  set_flags(p, target);
  std::string& legend = p.state.legends.y_legend;
  const bool typed = !r.typed_y_legend.empty() && legend == r.typed_y_legend;
  if (current == Y_Scale_Kind::linear)
    r.base_y_legend = typed ? r.data_y_legend : legend;
  else if (!typed && legend != scaled_legend(current, r.base_y_legend))
    r.base_y_legend = legend;  // a file read while the scale was on
  legend = scaled_legend(target, r.base_y_legend);
  // A refinement profile: the difference curve and the reflection ticks
  // placed again below the profiles in the new scale.
  if (p.state.kind.prf_file && st.Y.cols() >= 4) position_y3y4(p);
  get_ymin_ymax(p);
  if (mode == "plot" && hooks.redraw) hooks.redraw();
  return true;
}

}  // namespace

Y_Scale_Kind current_y_scale(const curvidex_params& p) {
  const Y_Scale_State& y = p.state.y_scale;
  if (y.y_sqrt) return Y_Scale_Kind::square_root;
  if (y.y_log) return Y_Scale_Kind::logarithm;
  if (y.y_iq2) return Y_Scale_Kind::yq2;
  return Y_Scale_Kind::linear;
}

float scaled_y(Y_Scale_Kind kind, float x, float y) {
  switch (kind) {
    case Y_Scale_Kind::square_root: return y > 0.0f ? std::sqrt(y) : -std::sqrt(std::fabs(y));
    case Y_Scale_Kind::logarithm: return y > 1.0e-5f ? std::log(y) : 0.0f;
    case Y_Scale_Kind::yq2: return x * x * y;
    case Y_Scale_Kind::linear: break;
  }
  return y;
}

void get_ymin_ymax(curvidex_params& p) {
  calcul_yextrema_range(p);
  View_State& v = p.state.view;
  float lo = 1.0e9f, hi = -1.0e9f;
  const int n = scaled_patterns(p);
  for (int k = 1; k <= n; ++k)
    for (int j = 1; j <= points_of(p, k); ++j) lo = std::min(lo, p.store.Y(j, k)), hi = std::max(hi, p.store.Y(j, k));
  if (lo > hi) return;
  v.data_y_min = v.saved_y_min = lo;
  v.data_y_max = v.saved_y_max = hi;
}

bool linear_y_scale(curvidex_params& p, const std::string& mode, const Y_Scale_Hooks& hooks) {
  return change_scale(p, Y_Scale_Kind::linear, mode, hooks);
}
bool sqrt_y_scale(curvidex_params& p, const std::string& mode, const Y_Scale_Hooks& hooks) {
  return change_scale(p, Y_Scale_Kind::square_root, mode, hooks);
}
bool log_y_scale(curvidex_params& p, const std::string& mode, const Y_Scale_Hooks& hooks) {
  return change_scale(p, Y_Scale_Kind::logarithm, mode, hooks);
}
bool y_q2_scale(curvidex_params& p, const std::string& mode, const Y_Scale_Hooks& hooks) {
  return change_scale(p, Y_Scale_Kind::yq2, mode, hooks);
}

}  // namespace curvidex_classic
