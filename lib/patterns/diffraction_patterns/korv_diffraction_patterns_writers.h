// korv_diffraction_patterns, writers: a pattern written in a format the
// module's readers take back.
//
//   Write_Pattern_Instr0    free format: first x, step, last x and title, then the counts
//   Write_Pattern_Instr5    INSTR=5: title, conditions, the x range, intensities and
//                           optionally standard deviations
//   Write_Pattern_XYSigma   XYSIGMA: keyword header, then x, y, sigma per point
//
// x_lower and x_upper restrict the output to the points between them;
// excluded (indexed by point, at least as long as the last point written)
// marks points that INSTR=0 and INSTR=5 replace by the mean of their nearest
// kept neighbours (in the caller's pattern) and XYSIGMA leaves out.  Every
// number is preceded by at least one blank, so that the free-format readers
// separate the fields whatever their size.
#pragma once

#include <optional>
#include <string_view>

#include "korv_arrays.h"
#include "korv_diffraction_patterns_records.h"

namespace korv {

void Write_Pattern_Instr0(std::string_view file_name, Diffraction_Pattern& pattern,
                          const Array1<bool>* excluded = nullptr, std::optional<float> x_lower = std::nullopt,
                          std::optional<float> x_upper = std::nullopt);

void Write_Pattern_Instr5(std::string_view file_name, Diffraction_Pattern& pattern,
                          const Array1<bool>* excluded = nullptr, std::optional<float> x_lower = std::nullopt,
                          std::optional<float> x_upper = std::nullopt, bool with_sigma = false);

void Write_Pattern_XYSigma(std::string_view file_name, const Diffraction_Pattern& pattern,
                           const Array1<bool>* excluded = nullptr, std::optional<float> x_lower = std::nullopt,
                           std::optional<float> x_upper = std::nullopt);

}  // namespace korv
