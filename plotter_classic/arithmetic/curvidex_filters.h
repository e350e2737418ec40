// Derivative, smoothing and Fourier filtering of the current pattern into
// the calculated slot, and the centroid and maximum of the plotted range.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "curvidex_macros.h"
#include "curvidex_params.h"

namespace curvidex_classic {

// The integer dialog: key, value (in: shown; out: the entry); returns true
// for OK with a readable entry.
using Integer_Dialog = std::function<bool(const std::string& key, int& value)>;

// The spline first derivative of the current pattern into the calculated
// slot (its last point takes the previous step), labelled.
bool calcul_derivative(curvidex_params& p, const Report_Sinks& out);

// smoothing_iterations passes of the 10/5/1 smoothing (asked with the key
// "iterations", at most 100); nothing on Cancel or 0.
bool calcul_smoothing(curvidex_params& p, int& smoothing_iterations, const Integer_Dialog& ask, const Report_Sinks& out);

// Transform of the n real values data(1..n), n a power of two, in place, in
// the packing of W. H. Press et al., Numerical Recipes, 2nd ed., section
// 12.3.  Forward (isign +1), with F(k) = sum over j of data(j + 1)
// exp(2 pi i jk/n): data(1) = F(0), data(2) = F(n/2) and, for k = 1 ..
// n/2 - 1, data(2k + 1) = Re F(k), data(2k + 2) = Im F(k).  The inverse
// (isign -1) of that packing gives n/2 times the values back.  Nothing is
// done for another n.
void realft(Array1<float>& data, int n, int isign);

// Low-pass filter of y(1..n) padded with zeros (W. H. Press et al.,
// Numerical Recipes, 2nd ed., section 13.9): weights max(0, 1 - (pts k/m)^2)
// up to the first that vanishes, m the power of two at least n + 2 pts.  The
// result is scaled by one half.  False (y unchanged, the message) when m
// exceeds nmax.
bool smooft(Array1<float>& y, int n, float pts, int nmax, const Report_Sinks& out = {});

// The Fourier filter of the current pattern with a window (asked with the
// key "points in window", at most 1000; kept in window).
bool calcul_fourier_filtering(curvidex_params& p, int& window, const Integer_Dialog& ask, const Report_Sinks& out);

// The centroid analysis of the current pattern inside the plot X range.
struct Centroid_Result {
  float xmax = 0.0f, ymax = 0.0f, bmax = 0.0f;
  float x1 = 0.0f, b1 = 0.0f, x2 = 0.0f, b2 = 0.0f;  // the background line
  float centroid = 0.0f, net_at_centroid = 0.0f, integrated = 0.0f, fwhm = 0.0f;
  std::vector<std::string> lines;  // the twelve lines of the result window
};
// False when the range holds fewer than three points or no net area.
bool calcul_centroide(const curvidex_params& p, Centroid_Result& r);

// Largest Y of pattern k inside lo..hi (X rising); -999 when none.
void get_ymax_zoom(const curvidex_params& p, int k, float lo, float hi, float& ymax);

}  // namespace curvidex_classic
