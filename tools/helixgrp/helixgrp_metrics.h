// The cell metrics report of the symmetry calculators: direct and reciprocal
// cell parameters and volumes, both metric tensors, the Cartesian frame with
// its matrices and the Busing-Levy B matrix with its inverse, as fixed-layout
// text.  Helixgrp and groupcalc show it for their "Metrics Data" button.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "korv_crystal_metrics_records.h"

namespace helixgrp {

// Capacities of the report text in the two programs.
inline constexpr std::size_t helixgrp_report_capacity = 290000;
inline constexpr std::size_t groupcalc_report_capacity = 65500;

// The frame line follows the letter as the cell routines read it: "A" or
// "a" is x along a, anything else z along c.
// Replaces report by the 28-line report of cell (lines end in CR LF, trailing
// blanks removed), cut at capacity characters.  Reads the cell only; every
// number is the cell record's own.
void Write_Cell_Metrics(const korv::Cell_Type& cell, std::string& report,
                        std::size_t capacity = helixgrp_report_capacity);

// n reals in free format (separated by blanks or commas) into v[0..n-1];
// extra numbers are ignored.  False when there are fewer than n, one does
// not read, or one is not finite as a float.
bool Read_Free_Reals(std::string_view text, float* v, int n);
// The same read taking every number the free format gives: NaN and
// infinities as they are, a value beyond a float as the infinity of its
// sign.  False only when there are fewer than n or one does not read.
bool Read_Free_Numbers(std::string_view text, float* v, int n);
// From 2^24 on a single-precision cell fraction has no fraction left, so
// an orbit's coordinate must be below it in size.
inline constexpr double Orbit_Coordinate_Limit = 16777216.0;
// Why the first n numbers of an orbit's field (three coordinates, then
// three moments) are refused although they read: one not finite as a
// float, or a coordinate from the limit on; the field's message followed
// by the number and the reason.  "" when none is or the text does not read
// as n numbers.
std::string Orbit_Field_Refusal(std::string_view text, int n);
// The same for three reals.
bool Read_Three_Reals(std::string_view text, korv::Vec3f& v);

// What "Metrics Data" did: whether the report was written, and the messages
// to show, in order.
struct Metrics_Outcome {
  bool reported = false;
  std::vector<std::string> errors;
};

// "Metrics Data": the cell from the lengths and angles fields, expressed in
// the setting of setting_field when that is not a,b,c;0,0,0 (a blank field
// is filled with it; blanks in it do not count), then its report into report.
// A blank lengths field gives "The unit cell parameters must be given" when
// lengths_required (Helixgrp), else nothing (groupcalc); a blank angles field
// does nothing.  A setting that does not decode, or that the cell routine
// refuses, gives its message and the report of the cell as typed.
Metrics_Outcome Read_Metrics_Cell(std::string_view lengths_field, std::string_view angles_field,
                                  std::string& setting_field, korv::Cell_Type& cell, std::string& report,
                                  std::size_t capacity = helixgrp_report_capacity, bool lengths_required = true);

}  // namespace helixgrp
