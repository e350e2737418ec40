// korv_diffraction_patterns, utilities and background.
//
//   Calc_FWHM_Peak               full width at half maximum of one peak
//   Merge_Diffraction_Patterns   selected patterns averaged on a common step
//   Purge_Diffraction_Pattern    arrays a use does not need released
//   Replace_Noisy_Points         one-point spikes replaced by their neighbours' mean
//   Estimate_Pattern_Background  background by clipped smoothing
//   Read_Background_File         background from a file of points ("POL" or "INT")
//   Background_From_Points       background by straight lines between given points
//   Background_From_Polynomial   background from polynomial coefficients
//
// All but Purge_Diffraction_Pattern clear the module's error pair on entry
// and report failure there.
#pragma once

#include <optional>
#include <string_view>

#include "korv_arrays.h"
#include "korv_diffraction_patterns_records.h"

namespace korv {

// Width in x of the peak at x0 of height h over background b, searched
// within w (0.5 when absent) on each side; -1 with the error pair set when
// the index of x0 falls outside the pattern or a flank does not fall below
// half height within the window.
float Calc_FWHM_Peak(const Diffraction_Pattern& pattern, float x0, float h, float b,
                     std::optional<float> w = std::nullopt);

// merged = the selected patterns, each interpolated by a cubic spline on
// the grid of the smallest step and scaled so that its maximum is norm
// (absent: the largest y_max), averaged where they cover the point; its
// variance is the mean variance, interpolated at the point and scaled alike.
// Points no pattern covers get y 0, variance 1, contributions 0.
void Merge_Diffraction_Patterns(const Array1<Diffraction_Pattern>& patterns, int n, const Array1<bool>& selected,
                                Diffraction_Pattern& merged, std::optional<float> norm = std::nullopt);

// mode "DATA", "DATAS", "RIETV" or "GRAPH" (any case); others change nothing.
void Purge_Diffraction_Pattern(Diffraction_Pattern& pattern, std::string_view mode);

// count = the points replaced; report: "NoisyPoints.inf" written.
void Replace_Noisy_Points(Diffraction_Pattern& pattern, int& count, bool report = false);

// niter passes of a window of np points on each side over [x1, x2]
// (the pattern's range when absent).
void Estimate_Pattern_Background(Diffraction_Pattern& pattern, int niter, int np,
                                 std::optional<float> x1 = std::nullopt, std::optional<float> x2 = std::nullopt);

void Read_Background_File(std::string_view file_name, std::string_view mode, Diffraction_Pattern& pattern);

// bg_positions ascending; both arrays with room for n + 1 entries.
void Background_From_Points(Diffraction_Pattern& pattern, Array1<float>& bg_values, Array1<float>& bg_positions,
                            int n);

void Background_From_Polynomial(Diffraction_Pattern& pattern, float origin, const Array1<float>& coefficients, int n);

}  // namespace korv
