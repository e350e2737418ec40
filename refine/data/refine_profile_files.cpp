// The numerical-profile and intensity-correction files of the run set-up.
#include "refine_profile_files.h"

#include <algorithm>

#include "korv_io_format.h"
#include "korv_io_units.h"
#include "korv_text.h"
#include "refine_background_setup.h"
#include "refine_file_codes.h"
#include "refine_messages.h"
#include "refine_setup_files_internal.h"

namespace refine {

Numerical_Profile_File_Type Numerical_Profile_File;
bool Numerical_Profile_Read = false;

namespace {

using namespace setup;

[[noreturn]] void stop(std::string_view msg) {
  Setup_Files_Error_Flag = true;
  Setup_Files_Error_Message = std::string(msg);
  Stop_Warning_Box(msg, 1);
  throw Run_Abort{std::string(korv::trimmed(msg)), 1};
}

// Opens the file of a code on its unit and reads it whole (the unit is
// closed again).
void load_code(int code, int p, int unit, Text_Lines& t) {
  Clear_Run_Error();
  Open_File_By_Code(code, p, 0);
  if (Run_Error_Flag) {
    if (io::unit_connected(unit)) Close_Run_Unit(unit);
    stop(Run_Error_Message);
  }
  load_unit(unit, t);
}

}  // namespace

void Read_Numerical_Profile(Numerical_Profile_File_Type& shp) {
  Clear_Setup_Files_Error();
  Text_Lines t;
  load_code(20, 0, 24, t);
  shp = Numerical_Profile_File_Type{};
  std::string_view line;
  if (next_line(t, line) != io::io_ok)
    stop(" => Error reading the numerical profile: the file " + std::string(korv::trimmed(t.name)) + " is empty");
  shp.Title = std::string(line);

  // n and m, then the m positions: the counts are checked before anything
  // is sized from them.
  Field_Stream rec(t);
  std::string_view f;
  int n = 0, m = 0;
  if (rec.next(f) != io::io_ok || !int_field(f, n) || rec.next(f) != io::io_ok || !int_field(f, m))
    stop(" => Error reading the numerical profile: the numbers of points and profiles" + at_line(t));
  if (n > Max_Shp_Points) stop(" => Too many points in numerical profile!");
  if (m > Max_Shp_Profiles)
    stop(io::fmt("(a,i0,a,i0,a)", " => Too many profiles in numerical profile! (", m, ", at most ", Max_Shp_Profiles,
                 ")") + at_line(t));
  if (n < 1 || m < 1)
    stop(io::fmt("(a,i0,a,i0)", " => Error reading the numerical profile: points ", n, ", profiles ", m) + at_line(t));
  shp.n = n;
  shp.m = m;
  shp.Position = korv::Array1<float>(m, 0.0f);
  shp.X = korv::Array1<float>(n, 0.0f);
  shp.Y = korv::Array2<float>(n, m, 0.0f);
  shp.Z = korv::Array2<float>(n, m, 0.0f);
  for (int j = 1; j <= m; ++j) {
    if (rec.next(f) != io::io_ok || !real_field(f, shp.Position(j)))
      stop(io::fmt("(a,i0)", " => Error reading the numerical profile: the position of profile ", j) + at_line(t));
  }
  for (int i = 1; i <= n; ++i) {
    int k = 0;
    const int ios = read_real_list(t, 1 + 2 * m, k, [&](int j, float v) {
      if (j == 1) shp.X(i) = v;
      else if (j % 2 == 0) shp.Y(i, j / 2) = v;
      else shp.Z(i, (j - 1) / 2) = v;
    });
    if (ios != io::io_ok || k < 1 + 2 * m)
      stop(io::fmt("(a,i0,a)", " => Error reading the numerical profile: point ", i,
                   ios == io::io_end ? ": end of file" : "") + at_line(t));
  }
  Numerical_Profile_Read = true;
}

void Read_Intensity_Corrections(int p, Job_Model_Type& job) {
  Clear_Setup_Files_Error();
  Refine_Pattern_Type& pat = job.Patterns(p);
  Text_Lines t;
  load_code(21, p, 25, t);
  std::string_view line;
  next_line(t, line);  // title
  if (pat.Cor == 1) {
    pat.Cor_Count = 0;
    for (int i = 1; i <= Max_Cor_Points; ++i) {
      if (t.next >= t.lines.size()) break;
      std::string_view f[2];
      int got = 0;
      float v[2] = {};
      const int ios = read_fields(t, 2, f, got);
      if (ios == io::io_end && got == 0) break;
      if (ios != io::io_ok || got < 2 || !real_field(f[0], v[0]) || !real_field(f[1], v[1]))
        stop(io::fmt("(a,i0)", " => Error reading the intensity corrections: record ", i) + at_line(t));
      pat.Cor_Pos(i) = v[0];
      pat.Cor_Val(i) = v[1];
      pat.Cor_Count = i;
    }
  } else if (pat.Cor == 2) {
    std::string_view f[3];
    int got = 0;
    int type = 0, selector = 0, n = 0;
    if (read_fields(t, 3, f, got) != io::io_ok || got < 3 || !int_field(f[0], type) || !int_field(f[1], selector) ||
        !int_field(f[2], n))
      stop(" => Error reading the intensity corrections: type, function and count" + at_line(t));
    if (n < 0)
      stop(io::fmt("(a,i0)", " => Wrong number of intensity corrections: ", n) + at_line(t));
    if (n > Max_Cor_Points)
      stop(io::fmt("(a,i0,a,i0,a)", " => Too many intensity corrections: ", n, " (at most ", Max_Cor_Points, ")") +
           at_line(t));
    pat.Cor_Type = type;
    pat.Cor_Param = static_cast<float>(selector);
    pat.Cor_Count = n;
    if (type == 1) {
      int k = 0;
      if (read_real_list(t, n, k, [&](int i, float v) { pat.Cor_Val(i) = v; }) != io::io_ok || k < n)
        stop(io::fmt("(a,i0,a,i0,a)", " => Error reading the intensity corrections: ", k, " of ", n, " factors") +
             at_line(t));
    } else if (type == 2) {
      next_line(t, line);
      int k = 0;
      const int ios = read_real_list(t, 2 * n, k, [&](int j, float v) {
        if (j % 2 == 1) pat.Cor_Val((j + 1) / 2) = v;
        else pat.Cor_Pos(j / 2) = v;
      });
      if (ios != io::io_ok || k < 2 * n)
        stop(io::fmt("(a,i0,a,i0,a)", " => Error reading the intensity corrections: ", k, " of ", 2 * n,
                     " coefficients and deviations") + at_line(t));
    }
  }
}

}  // namespace refine
