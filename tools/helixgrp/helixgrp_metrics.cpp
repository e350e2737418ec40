/*
 * Turns typed cell fields into a text report of a unit cell, and reads the number fields it and an
 * orbit need. Read_Metrics_Cell runs the whole path: parse lengths and angles, let the korv
 * routines derive the cell, re-express it in the setting, then hand it to Write_Cell_Metrics. The
 * readers share one tokenizer that works in double, so each can decide for itself what to do with
 * a value that is NaN or too large for a float. The korv routines report failure through global
 * flags and messages, so a flag has to be lowered before the calls it is to judge.
 */
#include "helixgrp_metrics.h"

#include <cmath>
#include <cstdio>
#include <limits>
#include <string>

#include "korv_crystal_metrics_cell.h"
#include "korv_crystal_metrics_transform.h"
#include "korv_io_format.h"
#include "korv_string_utilities_basics.h"
#include "korv_string_utilities_fractions.h"
#include "korv_string_utilities_records.h"
#include "korv_text.h"

namespace helixgrp {

namespace {

// Stops at CR or LF as well as at text, so the ends of finished lines survive it.
void trim_right(std::string& s) {
  while (!s.empty() && s.back() == ' ') s.pop_back();
}

// report := report without trailing blanks, then line without trailing blanks, then CR LF.
void append_line(std::string& report, std::string_view line) {
  trim_right(report);
  // Trims by length since the view is read-only; the two frame lines, for example, arrive with
  // three trailing blanks.
  std::size_t n = line.size();
  while (n > 0 && line[n - 1] == ' ') --n;
  report.append(line.substr(0, n));
  report.append("\r\n");
}

void blank_line(std::string& report) {
  trim_right(report);
  report.append("\r\n");
}

// Row i of two matrices: three Fw.d fields of the left, six blanks, three of
// the right; an entry too wide for its field shows asterisks.
void matrix_rows(std::string& report, const korv::Mat3f& left, int lw, int ld, const korv::Mat3f& right, int rw,
                 int rd) {
  // Builds the format at run time: w = 12 and d = 4 give "(f12.4)".
  auto field = [](float v, int w, int d) {
    return korv::io::fmt("(f" + std::to_string(w) + "." + std::to_string(d) + ")", v);
  };
  // korv vectors and matrices are indexed from 1. With fields of 12 a row is 36 + 6 + 36 = 78
  // characters.
  for (int i = 1; i <= 3; ++i) {
    std::string line;
    for (int j = 1; j <= 3; ++j) line += field(left(i, j), lw, ld);
    line += "      ";
    for (int j = 1; j <= 3; ++j) line += field(right(i, j), rw, rd);
    append_line(report, line);
  }
}

}  // namespace

void Write_Cell_Metrics(const korv::Cell_Type& cell, std::string& report, std::size_t capacity) {
  namespace io = korv::io;
  const korv::Vec3f& l = cell.cell_len;
  const korv::Vec3f& a = cell.cell_ang;
  const korv::Vec3f& rl = cell.rec_len;
  const korv::Vec3f& ra = cell.rec_ang;

  report.assign(" => Direct cell parameters:\r\n");
  append_line(report, io::fmt("(a,f12.4,a,f12.4,a,f12.4)", "         a = ", l(1), "      b = ", l(2), "      c = ", l(3)));
  append_line(report, io::fmt("(a,f12.3,a,f12.3,a,f12.3)", "     alpha = ", a(1), "   beta = ", a(2), "  gamma = ", a(3)));
  // F12.4 leaves seven places before the point: a 300 A cube, 27000000.0000, needs 13 characters
  // and prints as asterisks.
  append_line(report, io::fmt("(a,f12.4)", "                        Direct Cell Volume = ", cell.cell_vol));
  blank_line(report);
  append_line(report, " => Reciprocal cell parameters:");
  append_line(report,
              io::fmt("(a,f12.6,a,f12.6,a,f12.6)", "         a*= ", rl(1), "      b*= ", rl(2), "      c*= ", rl(3)));
  append_line(report,
              io::fmt("(a,f12.3,a,f12.3,a,f12.3)", "     alpha*= ", ra(1), "   beta*= ", ra(2), "  gamma*= ", ra(3)));
  append_line(report, io::fmt("(a,f12.8)", "                    Reciprocal Cell Volume = ", cell.rec_cell_vol));
  blank_line(report);
  append_line(report, " => Direct and Reciprocal Metric Tensors:");
  append_line(report, "                   GD                                       GR");
  // The reciprocal tensor gets six decimals because its entries are small: a 5 A cube has 25.0000
  // on the left diagonal and 0.040000 on the right.
  matrix_rows(report, cell.GD, 12, 4, cell.GR, 12, 6);
  blank_line(report);
  // Only the capital letter selects the first text; every other value, 'a' included, takes the
  // second.
  append_line(report, cell.frame_type == 'A' ? " =>  Cartesian frame: x // a; y is in the ab-plane; z is x ^ y   "
                                             : " =>  Cartesian frame: z // c; y is in the bc-plane; x is y ^ z   ");
  append_line(report, "     Crystal_to_Orthonormal_Matrix              Orthonormal_to_Crystal Matrix");
  append_line(report, "              Cr_Orth_cel                               Orth_Cr_cel  ");
  matrix_rows(report, cell.Cr_Orth_cel, 12, 4, cell.Orth_Cr_cel, 12, 6);
  blank_line(report);
  append_line(report, "     Busing-Levy B-matrix: Hc=B.H            Inverse of the Busing-Levy B-matrix");
  append_line(report, "                BL_M                                      BL_Minv  ");
  matrix_rows(report, cell.BL_M, 12, 6, cell.BL_Minv, 12, 4);
  trim_right(report);
  // The cut counts characters, not lines, so it can fall inside a line or between CR and LF.
  if (report.size() > capacity) report.resize(capacity);
}

namespace {

// n numbers in free format as they read, NaN and infinities too.
bool read_free_doubles(std::string_view text, double* v, int n) {
  int got = 0;
  std::size_t i = 0;
  const auto separator = [](char c) { return c == ' ' || c == ',' || c == '\t'; };
  // A run of separators counts as one, so "1,,2" holds two numbers. Text after the nth number is
  // never looked at.
  while (got < n) {
    while (i < text.size() && separator(text[i])) ++i;
    if (i >= text.size()) return false;
    std::size_t j = i;
    while (j < text.size() && !separator(text[j])) ++j;
    double x = 0.0;
    if (korv::io::read_list_real(text.substr(i, j - i), x) != 0) return false;
    // On a later failure v already holds the earlier numbers, so callers use it only after a true
    // result.
    v[got++] = x;
    i = j;
  }
  return true;
}

}  // namespace

bool Read_Free_Reals(std::string_view text, float* v, int n) {
  double d[8];
  // The buffer bounds n at 8; this check must come before the read.
  if (n < 0 || n > 8 || !read_free_doubles(text, d, n)) return false;
  for (int k = 0; k < n; ++k)
    if (!std::isfinite(d[k]) || std::fabs(d[k]) > std::numeric_limits<float>::max()) return false;
  // Copies only after every number has passed, so v is untouched on failure. "1 1e39 2" is refused
  // because 1e39 exceeds the float range.
  for (int k = 0; k < n; ++k) v[k] = static_cast<float>(d[k]);
  return true;
}

std::string Orbit_Field_Refusal(std::string_view text, int n) {
  double d[6];
  // An empty result also covers unreadable text, so it does not prove that the field is good.
  if (n < 1 || n > 6 || !read_free_doubles(text, d, n)) return {};
  static constexpr const char* names[] = {"x", "y", "z", "Mx", "My", "Mz"};
  for (int k = 0; k < n; ++k) {
    const bool finite = std::isfinite(d[k]) && std::fabs(d[k]) <= std::numeric_limits<float>::max();
    // Moments (k of 3 and up) need only be finite. A coordinate of 16777215 passes, while
    // -16777216 is refused since the limit itself is excluded.
    if (finite && (k >= 3 || std::fabs(d[k]) < Orbit_Coordinate_Limit)) continue;
    char value[40];
    std::snprintf(value, sizeof value, "%.10g", d[k]);
    return std::string("The coordinates in (x,y,z)-field are not correct! (") + names[k] + " = " + value +
           (finite ? ": a coordinate of 16777216 or more keeps no fraction of the cell)" : ": not a finite number)");
  }
  return {};
}

bool Read_Free_Numbers(std::string_view text, float* v, int n) {
  double d[8];
  if (n < 0 || n > 8 || !read_free_doubles(text, d, n)) return false;
  constexpr double top = std::numeric_limits<float>::max();
  // NaN is tested first because it fails the size comparison and would otherwise become an
  // infinity; -1e39 becomes minus infinity.
  for (int k = 0; k < n; ++k)
    v[k] = std::isnan(d[k]) || std::fabs(d[k]) <= top ? static_cast<float>(d[k])
                                                       : std::copysign(std::numeric_limits<float>::infinity(), d[k]);
  return true;
}

bool Read_Three_Reals(std::string_view text, korv::Vec3f& v) {
  float r[3];
  if (!Read_Free_Reals(text, r, 3)) return false;
  v = korv::Vec3f{{r[0], r[1], r[2]}};
  return true;
}

Metrics_Outcome Read_Metrics_Cell(std::string_view lengths_field, std::string_view angles_field,
                                  std::string& setting_field, korv::Cell_Type& cell, std::string& report,
                                  std::size_t capacity, bool lengths_required) {
  Metrics_Outcome out;
  // Only spaces count as blank: a field holding just a tab goes on to the reader and is reported
  // as bad.
  const auto blank = [](std::string_view t) { return t.find_first_not_of(' ') == std::string_view::npos; };
  korv::Vec3f lengths{}, angles{};
  if (blank(lengths_field)) {
    if (lengths_required) out.errors.push_back("The unit cell parameters must be given");
    return out;
  }
  if (!Read_Three_Reals(lengths_field, lengths)) {
    out.errors.push_back("Bad unit cell parameters!");
    return out;
  }
  if (blank(angles_field)) return out;
  if (!Read_Three_Reals(angles_field, angles)) {
    out.errors.push_back("Bad unit cell angles!");
    return out;
  }
  // Lowered first, so that an error left by an earlier call is not taken for this cell's.
  korv::Crys_Error_Flag = false;
  korv::set_crystal_cell(lengths, angles, cell);
  if (korv::Crys_Error_Flag) {
    out.errors.emplace_back(korv::trimmed(korv::Crys_Error_Message));
    return out;
  }
  // Reached only once the cell is accepted, so a refused cell leaves the caller's setting as it
  // was.
  if (blank(setting_field)) setting_field = "a,b,c;0,0,0";
  const std::string setting = korv::pack_string(setting_field);
  if (setting.compare(0, 11, "a,b,c;0,0,0") != 0) {
    korv::Mat3f m{};
    korv::Vec3f origin{};
    korv::String_Error_Flag = false;
    // Only the matrix is used afterwards, as an origin shift changes no cell length or angle.
    korv::get_transf(setting, m, origin);
    if (korv::String_Error_Flag) {
      out.errors.emplace_back(korv::trimmed(korv::String_Error_Message));
    } else {
      // A separate record keeps the typed cell intact if the change is refused. With
      // "c,a,b;0,0,0", lengths 4 5 6 become 6 4 5.
      korv::Cell_Type transformed;
      korv::change_setting_cell(cell, m, transformed);
      if (korv::Crys_Error_Flag)
        out.errors.emplace_back(korv::trimmed(korv::Crys_Error_Message));
      else
        cell = transformed;
    }
  }
  // Also runs after a setting error, so reported can be true while errors is not empty; callers
  // need to look at both.
  Write_Cell_Metrics(cell, report, capacity);
  out.reported = true;
  return out;
}

}  // namespace helixgrp
