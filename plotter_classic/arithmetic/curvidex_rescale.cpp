/*
 * Rescales stored patterns in place and derives a new pattern for another wavelength. Coefficients
 * take two steps: enter_coef stores them for a pattern and updates the running totals, then
 * apply_coefficients multiplies the points by what is stored. Normalisation works out its own
 * factor for each pattern and touches neither coefficients nor totals. User input comes through
 * dialog callbacks, where an empty callback counts as a refusal or Cancel, and the outcome is left
 * in the shared command and arith flags. Point and pattern indices start at 1.
 */
#include "curvidex_rescale.h"

#include <cmath>
#include <fstream>

#include "curvidex_arithmetic_internal.h"
#include "curvidex_filters.h"
#include "korv_file_names.h"
#include "korv_io_replace.h"

namespace curvidex_classic {

namespace {

// A real read from a whole text (blanks around allowed).
bool read_real(const std::string& text, float& v) {
  // std::stof throws when no number starts the text or the value is out of range, and both end as
  // false. It also stops quietly at the first character it cannot use, so the rest is checked: "2
  // " reads as 2, "2x" does not read. It accepts "inf" and "nan" too, which is why the callers
  // test isfinite.
  try {
    size_t used = 0;
    v = std::stof(text, &used);
    return text.find_first_not_of(" \t", used) == std::string::npos;
  } catch (...) {
    return false;
  }
}

std::string blank_is_one(const std::string& t) { return t.find_first_not_of(' ') == std::string::npos ? "1." : t; }

}  // namespace

void enter_coef(curvidex_params& p, int k, const Coefficient_Dialog& dlg, const Report_Sinks& out) {
  // The dialog opens with the coefficients now in force and overwrites these two texts with the
  // entry.
  std::string xt = transf_variable_text_formate(p.store.coef_mult_X(k));
  std::string yt = transf_variable_text_formate(p.store.coef_mult_Y(k));
  p.state.command.dialog_ok = dlg && dlg(pattern_name(p, k), xt, yt);
  if (!p.state.command.dialog_ok) return;
  float cx = 1.0f, cy = 1.0f;
  // An infinite coefficient reads as no number.
  const bool x_read = read_real(blank_is_one(xt), cx) && std::isfinite(cx);
  const bool y_read = x_read && read_real(blank_is_one(yt), cy) && std::isfinite(cy);
  if (!x_read) return;
  // Zero and negative entries fall under the limit as well, so "-2" becomes 1 and a stored
  // coefficient cannot flip or flatten an axis.
  p.store.coef_mult_X(k) = cx < 1.0e-6f ? 1.0f : cx;
  if (!y_read) return;
  p.store.coef_mult_Y(k) = cy < 1.0e-6f ? 1.0f : cy;
  // The totals are the product of successive entries: X entries of 2 and then 3 take a total of 1
  // to 6. They move together, and only when both texts have read.
  p.store.total_coef_mult_X(k) *= p.store.coef_mult_X(k);
  p.store.total_coef_mult_Y(k) *= p.store.coef_mult_Y(k);
  if (out.log)
    out.log("          pattern " + std::to_string(k) + ": X x " +
            korv::io::fixed_or_whole(p.store.coef_mult_X(k), 12, 5) + "   Y x " +
            korv::io::fixed_or_whole(p.store.coef_mult_Y(k), 12, 5));
}

void apply_coefficients(curvidex_params& p, int k) {
  const int last = p.state.selection.nb_patterns + p.state.selection.calc_pattern;
  // The sigma array may have fewer columns than there are patterns, so its extent is tested before
  // it is indexed.
  const bool sig = p.store.sigY.extent(2) >= last;
  // A non-zero k gives a loop of one pass. The coefficients are not reset afterwards, so a second
  // call multiplies the same points again.
  for (int j = k == 0 ? 1 : k; j <= (k == 0 ? last : k); ++j) {
    const float cx = p.store.coef_mult_X(j), cy = p.store.coef_mult_Y(j);
    for (int i = 1; i <= p.store.nombre_de_points(j); ++i) {
      p.store.X(i, j) *= cx;
      p.store.Y(i, j) *= cy;
      if (sig) p.store.sigY(i, j) *= cy;
    }
  }
}

std::string nwl_file_name(const std::string& path) {
  // Only a dot of the file's own name counts, not one of a folder.
  const size_t dot = path.rfind('.');
  const size_t slash = path.find_last_of('/');
  const bool own = dot != std::string::npos && (slash == std::string::npos || dot > slash);
  return own ? path.substr(0, dot) + ".NWL" : std::string(".NWL");
}

bool change_wave_length(curvidex_params& p, const Conversion_Dialogs& dlg, std::string& nwl, const Report_Sinks& out) {
  nwl.clear();
  const int c = current_pattern(p);
  const int n = p.state.selection.nb_patterns + 1;
  if (n > p.store.nombre_de_points.size()) {
    if (out.box) out.box("Curvidex message: ", "! No room for a new pattern: too many patterns loaded !");
    return false;
  }
  const auto ask = [&](int k) {
    // The flags are cleared before the dialog runs, so a missing callback or one that sets nothing
    // counts as a refusal and an earlier acceptance cannot leak in.
    p.state.command.dialog_ok = false;
    p.arith.wavelength_ok = false;
    p.state.x.wavelength_change_mode = true;
    if (dlg.select_longueurdonde) dlg.select_longueurdonde(p, k);
    p.state.x.wavelength_change_mode = false;
    return p.arith.wavelength_ok && p.store.wavelength(k) > 0.1f;
  };
  if (p.store.wavelength(c) < 0.1f && !ask(c)) return false;
  if (!ask(n)) return false;
  // The count is raised only after both wavelengths are accepted, so a refusal leaves the number
  // of patterns unchanged.
  p.state.selection.nb_patterns = n;
  const float old_l = p.store.wavelength(c), new_l = p.store.wavelength(n);
  const std::string& path = p.store.data_file_features(c).full_path;
  const std::string name = nwl_file_name(path.substr(0, path.find_last_not_of(' ') + 1));
  nwl = "! Powder Diffraction Pattern calculated from : " + path.substr(0, path.find_last_not_of(' ') + 1) + "\n";
  nwl += "! Old wavelength: " + korv::io::fixed_or_whole(old_l, 9, 5) + " \xC5\n";
  nwl += "! New wavelength: " + korv::io::fixed_or_whole(new_l, 9, 5) + " \xC5\n";
  int j = 0;
  constexpr double pi = 3.141592653589793, inv_360 = 0.002777777777777778;
  for (int i = 1; i <= p.store.nombre_de_points(c); ++i) {
    // Bragg's law with d held fixed: sin(theta_new) = sin(theta_old) * new / old. X is 2theta in
    // degrees, hence pi/360 for theta in radians. For X = 60 and 1.5406 to 0.7, s = 0.5 * 0.45437
    // = 0.2272, which gives a 2theta of about 26.3.
    const float s = static_cast<float>(std::sin(p.store.X(i, c) * pi * inv_360) * new_l * (1.0 / old_l));
    // A sine of 1 or more has no angle at the new wavelength: from 1.5406 to 3.0, X = 70 gives s =
    // 1.117 and is dropped. The negated test drops a NaN too. Since j advances only for kept
    // points, the new pattern has no gaps.
    if (!(s * s < 1.0f)) continue;
    ++j;
    bragg_get_2theta(s, p.store.X(j, n));
    p.store.Y(j, n) = p.store.Y(i, c);
    nwl += korv::io::fixed_apart(p.store.X(j, n), 15, 5) + korv::io::fixed_apart(p.store.Y(j, n), 15, 5) + "\n";
  }
  p.store.nombre_de_points(n) = j;
  p.store.data_file_features(n).format_code = 1;
  p.store.data_file_features(n).short_name = "new_wave_length";
  std::string reason;
  if (!korv::io::write_file_replacing(name, nwl, reason)) {
    if (out.box) out.box("Curvidex message: ", name + " could not be written \n" + reason);
    return false;
  }
  if (out.box) out.box("Curvidex message: ", name + " has been created ");
  return true;
}

bool data_normalization(curvidex_params& p, bool zoomed, float zoom_lo, float zoom_hi, const Rate_Dialog& dlg,
                        const Report_Sinks& out) {
  p.state.command.dialog_ok = false;
  std::string text = "100.";
  const std::string prompt = std::string("Enter normalization rate [100]: \n") +
                             (zoomed ? "Normalization towards Ymax in zoom range"
                                     : "Normalization towards Ymax in the whole pattern");
  // Cancel: nothing scaled, but the extrema are taken again (true).
  if (!dlg || !dlg(prompt, text)) return true;
  float rate = 0.0f;
  if (!read_real(blank_is_one(text), rate)) return false;
  // (an infinite rate would make every point infinite)
  if (!std::isfinite(rate)) {
    if (out.box) out.box("Curvidex message: ", "! The normalization rate must be a finite number !");
    return false;
  }
  // Zero or a negative rate falls back to 100, whereas a blank entry has already been read as 1.
  if (rate < 1.0e-6f) rate = 100.0f;
  const int last = p.state.selection.nb_patterns + p.state.selection.calc_pattern;
  const bool sig = p.store.sigY.extent(2) >= last;
  for (int k = 1; k <= last; ++k) {
    const int n = p.store.nombre_de_points(k);
    if (p.store.trace_pattern(k) == 0 || n == 0) continue;
    float ymax = -3.4e38f;
    if (zoomed)
      get_ymax_zoom(p, k, zoom_lo, zoom_hi, ymax);
    else
      for (int i = 1; i <= n; ++i) ymax = std::max(ymax, p.store.Y(i, k));
    // Dividing by a zero maximum would give infinite points, and a negative one would turn the
    // pattern over.
    if (!(ymax > 0.0f)) {
      if (out.log) out.log(" => WARNING: pattern " + std::to_string(k) + " has no positive maximum: not normalised");
      continue;
    }
    // With a maximum of 17 and a rate of 250, f is about 14.706, so the highest point lands on
    // 250. When zoomed, points outside the range take the same factor and may exceed the rate.
    const float f = rate / ymax;
    for (int i = 1; i <= n; ++i) {
      p.store.Y(i, k) *= f;
      if (sig && p.store.sigma(k) != 0) p.store.sigY(i, k) *= f;
    }
  }
  if (out.log) out.log(" ===> normalization_rate: " + korv::io::fixed_or_whole(rate, 10, 3));
  p.state.command.dialog_ok = true;
  return true;
}

}  // namespace curvidex_classic
