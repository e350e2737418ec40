// Plot files (.pl1, .pl2) of a pattern and the profile listing.
#include <cmath>
#include <cstdio>

#include "korv_io_format.h"
#include "korv_io_line_writer.h"
#include "korv_io_units.h"
#include "korv_text.h"
#include "refine_file_codes.h"
#include "refine_final_output.h"
#include "refine_messages.h"
#include "refine_output_internal.h"
#include "refine_output_names.h"
#include "refine_reflections.h"

namespace refine {

namespace io = korv::io;
using namespace output_detail;

namespace {

// Both limits belong to the region. The loop stops at the shorter of Nex and the size of LowT, and
// HighT is read at the same indices, so it must be at least as long.
bool inside_region(const Refine_Pattern_Type& pat, float x) {
  for (int e = 1; e <= pat.Nex && e <= pat.LowT.size(); ++e)
    if (pat.LowT(e) <= x && x <= pat.HighT(e)) return true;
  return false;
}

// Moves a reflection from its stored position to where its peak appears in the uncorrected
// pattern, by adding the zero and the cosine and sine shifts. The constant converts degrees to
// radians.
float marked_position(const Refine_Pattern_Type& pat, float P) {
  const float tt = P / 57.2958f;
  const float f1 = pat.Pcr.Alt_Angle_Form ? std::cos(tt) : std::cos(0.5f * tt);
  return P + pat.Pattern_Values(1) + pat.Pattern_Values(2) * f1 + pat.Pattern_Values(3) * std::sin(tt);
}

// Bisection for the last point at or below x, which needs TXV in ascending order. The starting
// bounds 0 and n + 1 are never read, since mid stays between them: 0 comes back when x is below
// the first point and n when it is at or above the last.
int locate(int p, int n, float x) {
  int lo = 0, hi = n + 1;
  while (hi - lo > 1) {
    const int mid = (lo + hi) / 2;
    if (x >= Run_Arrays.TXV(mid, p))
      lo = mid;
    else
      hi = mid;
  }
  return lo;
}

void free_value(std::string& line, double v) {
  char b[32];
  std::snprintf(b, sizeof b, " %.7g", v);
  line += b;
}

// Prf 5 and 6: the same lines but for the number forms.
void Write_PL_Fixed(int p, int nref, float bmin, float ymax, bool reals) {
  const Refine_Pattern_Type& pat = Job.Patterns(p);
  const int npatt = Suffix_Patterns();
  const std::string n1 = Output_File_Name(Control_File_Code, p, 0, ".pl1", npatt);
  const std::string n2 = Output_File_Name(Control_File_Code, p, 0, ".pl2", npatt);
  // Offsets that keep the curves apart in the plot: the difference is lowered by a quarter of
  // ymax, and the reflection marks by a sixteenth for each phase after the first. With ymax = 1600
  // the difference drops by 400 and the marks of phase 3 sit at -200.
  const float t16 = ymax / 16.0f, q4 = ymax / 4.0f, b4 = bmin / 4.0f;
  if (!Open_Output(24, n1)) return;
  std::string line;
  line.reserve(96);
  int ios = io::io_ok;
  auto keep = [&](int st) {
    if (ios == io::io_ok) ios = st;
  };
  for (int i = 1; i <= pat.NPTS; ++i) {
    const float x = Run_Arrays.TXV(i, p), yo = Run_Arrays.Y(i, p), yc = Run_Arrays.YC(i, p);
    const float bk = Run_Arrays.BK(i, p);
    // Inside an excluded region only the difference is flattened to zero. The observed and
    // calculated values are still written, unlike in the free format, which clears all three.
    const bool in = inside_region(pat, x);
    line.clear();
    Append_F(line, x, 14, 4);
    if (reals) {
      Append_F(line, yo, 14, 4);
      Append_F(line, yc, 14, 4);
      Append_F(line, (in ? 0.0f : yo - yc) - q4, 14, 4);
      Append_F(line, bk - b4, 14, 4);
    } else {
      // Each term is cut to an integer before the subtraction, so the result can differ from
      // cutting the sum: a difference of 10.2 with an offset of 2.5 gives 10 - 2 = 8, while 7.7
      // cut at the end would give 7.
      const long long d = in ? 0 : static_cast<long long>(std::trunc(yo - yc));
      const long long v[] = {static_cast<long long>(std::trunc(yo)), static_cast<long long>(std::trunc(yc)),
                             d - static_cast<long long>(std::trunc(q4)),
                             static_cast<long long>(std::trunc(bk)) - static_cast<long long>(std::trunc(b4))};
      for (long long x4 : v) {
        line += ' ';
        Append_I(line, x4, 8);
      }
    }
    keep(io::write_line(24, line));
  }
  Close_Output(24, n1, ios);
  if (!Open_Output(25, n2)) return;
  ios = io::io_ok;
  // The caller's count is limited to the rows the reflection table has, so the loop cannot index
  // past it.
  nref = std::min(nref, Run_Arrays.IREFS.rows());
  for (int k = 1; k <= nref; ++k) {
    const Reflection_Code_Parts c = Unpack_Reflection_Code(Run_Arrays.IREFS(k, p));
    line.clear();
    Append_F(line, marked_position(pat, Run_Arrays.REFS(k, 2, p)), 14, 4);
    // The two forms cut at different moments. With t16 = 1.6 and phase 3, the real form cuts -3.2
    // to -3, while the integer form cuts 1.6 to 1 first and gives -2. Phase 1 is at 0 in both.
    const long long posr = reals ? static_cast<long long>(std::trunc(-t16 * (c.phase - 1)))
                                 : -static_cast<long long>(std::trunc(t16)) * (c.phase - 1);
    Append_I(line, posr, 8);
    line += " (";
    Append_I(line, c.h, 3);
    Append_I(line, c.k, 3);
    Append_I(line, c.l, 3);
    line += ") ";
    Append_I(line, Run_Arrays.IHKL(k, p), 3);
    keep(io::write_line(25, line));
  }
  Close_Output(25, n2, ios);
}

}  // namespace

void Write_PL_Files_Int(int p, int nref, float bmin, float ymax) { Write_PL_Fixed(p, nref, bmin, ymax, false); }
void Write_PL_Files_Real(int p, int nref, float bmin, float ymax) { Write_PL_Fixed(p, nref, bmin, ymax, true); }

// Writes the points and then the reflection marks as blank-separated numbers. The stored arrays
// are not changed: excluded points are flagged in a separate list and replaced by zeros on output.
void Write_PL_Files_Free(int p, int nref, float bmin, float ymax) {
  const Refine_Pattern_Type& pat = Job.Patterns(p);
  // The two limits are used only for this test. A pattern without any height produces neither
  // file.
  if (ymax - bmin <= 0.0f) return;
  const int n = pat.NPTS;
  // Points inside the excluded regions show zeros (in the file only).
  std::vector<bool> cleared(static_cast<size_t>(n + 1), false);
  for (int e = 1; e <= pat.Nex && e <= pat.LowT.size(); ++e) {
    int first, last;
    if (pat.Const_Step != 0 && pat.Step != 0.0f) {
      // Adding 1.5 before the cut rounds to the nearest point and makes the index start at 1: with
      // Thmin = 10 and Step = 0.5, a limit of 11 gives 3.5 and so point 3.
      first = static_cast<int>((pat.LowT(e) - pat.Thmin) / pat.Step + 1.5f);
      last = static_cast<int>((pat.HighT(e) - pat.Thmin) / pat.Step + 1.5f);
    } else {
      first = locate(p, n, pat.LowT(e));
      last = locate(p, n, pat.HighT(e));
    }
    // Regions may reach beyond the measured range, so both ends are brought back to valid point
    // numbers before they index the flags.
    first = std::min(std::max(first, 1), n);
    last = std::min(std::max(last, 1), n);
    for (int i = first; i <= last; ++i) cleared[static_cast<size_t>(i)] = true;
  }
  const int npatt = Suffix_Patterns();
  const std::string n1 = Output_File_Name(Control_File_Code, p, 0, ".pl1", npatt);
  const std::string n2 = Output_File_Name(Control_File_Code, p, 0, ".pl2", npatt);
  if (!Open_Output(24, n1)) return;
  std::string line;
  int ios = io::io_ok;
  auto keep = [&](int st) {
    if (ios == io::io_ok) ios = st;
  };
  auto put4 = [&](double a, double b, double c, double d) {
    line.clear();
    free_value(line, a);
    free_value(line, b);
    free_value(line, c);
    free_value(line, d);
    keep(io::write_line(24, line));
  };
  for (int i = 1; i <= n; ++i) {
    const float x = Run_Arrays.TXV(i, p);
    const bool z = cleared[static_cast<size_t>(i)];
    const float yo = z ? 0.0f : Run_Arrays.Y(i, p), yc = z ? 0.0f : Run_Arrays.YC(i, p);
    put4(x, yo, yc, yo - yc);
    for (int e = 1; e <= pat.Nex && e <= pat.LowT.size(); ++e) {
      const float lo = pat.LowT(e), hi = pat.HighT(e);
      // Adds a row of zeros one step outside a region's edge, so that the plotted curve comes down
      // to zero there. Positions are matched by their tenths: for a lower limit of 12 and a step
      // of 0.05, 119.5 is cut to 119, and points at 11.92 or 11.95 both match.
      if (std::trunc(10.0f * x) == std::trunc(10.0f * (lo - pat.Step)))
        put4(lo - pat.Step, 0, 0, 0);
      else if (std::trunc(10.0f * x) == std::trunc(10.0f * hi))
        put4(hi + pat.Step, 0, 0, 0);
    }
  }
  Close_Output(24, n1, ios);
  if (!Open_Output(25, n2)) return;
  ios = io::io_ok;
  nref = std::min(nref, Run_Arrays.IREFS.rows());
  for (int k = 1; k <= nref; ++k) {
    const float P = Run_Arrays.REFS(k, 2, p);
    bool skip = false;
    // Marks inside an excluded region are dropped, again compared in whole tenths and strictly
    // between the limits. For a region from 12 to 13, a reflection at 12.05 gives 120 and stays,
    // while one at 12.15 gives 121 and is left out.
    for (int e = 1; e <= pat.Nex && e <= pat.LowT.size(); ++e)
      if (std::trunc(10.0f * pat.LowT(e)) < std::trunc(10.0f * P) && std::trunc(10.0f * P) < std::trunc(10.0f * pat.HighT(e)))
        skip = true;
    if (skip) continue;
    line.clear();
    free_value(line, marked_position(pat, P));
    free_value(line, 10 - Run_Arrays.IREFS(k, p) / 140000000);
    free_value(line, 0.8);
    keep(io::write_line(25, line));
  }
  Close_Output(25, n2, ios);
}

// Writes the calculated pattern between Plot_Min and Plot_Max, to a file named after the data file
// and not the control file. A constant step gives rows of eight values under a header with start,
// step and end; otherwise each row holds a position and a value.
void Write_Calc_Pattern_File(int p, float ymax) {
  const Refine_Pattern_Type& pat = Job.Patterns(p);
  const std::string data(korv::trimmed(pat.Data_File_Name));
  const std::string name = Output_File_Name(data, 0, 0, ".calc", 1);
  constexpr int unit = 26;
  if (!Open_Output(unit, name)) {
    // a file that cannot be created stops the run
    Stop_Warning_Box("Error opening file: " + name, 1);
    return;
  }
  io::Line_Writer w{unit};
  const std::string title(korv::trimmed(Job.Options.Title));
  std::string line;
  if (pat.Const_Step != 0) {
    w.put("! Calculated Pattern for " + data);
    w.put("! TITLE: " + title);
    Append_F(line, pat.Plot_Min, 15, 6);
    Append_F(line, pat.Step, 15, 6);
    Append_F(line, pat.Plot_Max, 15, 6);
    line += "   TSAMP ";
    Append_F(line, pat.Tsamp, 10, 3);
    w.put(line);
    // The extra 0.05 absorbs rounding in the division: a quotient of 3.9999 that should be 4 still
    // gives point 5. A zero step makes the range empty.
    const int i1 = pat.Step != 0.0f ? static_cast<int>((pat.Plot_Min - pat.Thmin) / pat.Step + 1.05f) : 1;
    const int i2 = pat.Step != 0.0f ? static_cast<int>((pat.Plot_Max - pat.Thmin) / pat.Step + 1.05f) : 0;
    const int n = std::max(i2 - i1 + 1, 0);
    const int w7 = ymax < 100000.0f ? 7 : 9;
    // Decimals shrink as ymax grows so that values up to ymax fit seven columns: 5000 takes two
    // decimals and prints as 5000.00. From 100000 on the field is nine wide with no decimals.
    const int d = ymax < 100.0f ? 4 : ymax < 1000.0f ? 3 : ymax < 10000.0f ? 2 : ymax < 100000.0f ? 1 : 0;
    line.clear();
    // An empty range still gets one blank data line after the header.
    if (n == 0) w.put(line);
    for (int j = 0; j < n; ++j) {
      const int i = i1 + j;
      // The plot range may exceed the data. Such points are written as zero, which keeps the
      // number of values in step with the header.
      Append_F(line, i >= 1 && i <= pat.NPTS ? Run_Arrays.YC(i, p) : 0.0f, w7, d);
      line += ' ';
      if ((j + 1) % 8 == 0 || j + 1 == n) {
        w.put(line);
        line.clear();
      }
    }
  } else {
    w.put("XYDATA");
    w.put("! Calculated pattern for data  file: " + data);
    w.put("! Calculated pattern using PCR file: " + std::string(korv::trimmed(Control_File_Code)));
    w.put("! Step size is not constant");
    w.put("! TITLE: " + title);
    line = "TEMP  ";
    Append_F(line, pat.Tsamp, 10, 3);
    w.put(line);
    // The last point strictly below the value (1 at or below the first point,
    // npts at or above the last).
    auto place = [&](float v) {
      if (v <= Run_Arrays.TXV(1, p)) return 1;
      if (v >= Run_Arrays.TXV(pat.NPTS, p)) return pat.NPTS;
      int lo = 1, hi = pat.NPTS;
      // Holds the point at lo below v and the point at hi at or above it, which the two early
      // returns have ensured. TXV must be ascending.
      while (hi - lo > 1) {
        const int mid = (lo + hi) / 2;
        if (Run_Arrays.TXV(mid, p) < v)
          lo = mid;
        else
          hi = mid;
      }
      return lo;
    };
    const int i1 = place(pat.Plot_Min), i2 = place(pat.Plot_Max);
    for (int i = i1; i <= i2; ++i) {
      line.clear();
      Append_F(line, Run_Arrays.TXV(i, p), 14, 4);
      Append_F(line, Run_Arrays.YC(i, p), 14, 4);
      w.put(line);
    }
  }
  Close_Output(unit, name, w.ios);
}

// Lists the points in pages of 240, as four columns of 60 read downwards, so the first line shows
// points 1, 61, 121 and 181. Nothing happens when the listing unit is not connected.
void Write_Profile_Listing(int p) {
  if (!io::unit_connected(7)) return;
  const Refine_Pattern_Type& pat = Job.Patterns(p);
  const int n = pat.NPTS;
  const char* title = pat.Uni == 1   ? "T.O.F.   YOBS    YCALC VARIANCE "
                      : pat.Uni == 2 ? "Energy   YOBS    YCALC VARIANCE "
                                     : "2THETA   YOBS    YCALC VARIANCE ";
  const std::string head = "1 " + std::string(title) + title + title + title;
  const int xd = (pat.Uni == 1 || pat.Uni == 2) ? 0 : 3;
  std::string line;
  // One group takes 32 columns, 1 + 7 + 3 x 8, the same as each title text above it. A change to
  // one width must be made in the other.
  auto group = [&](int i) {
    line += ' ';
    Append_F(line, Run_Arrays.TXV(i, p), 7, xd);
    Append_F(line, Run_Arrays.Y(i, p), 8, 0);
    Append_F(line, Run_Arrays.YC(i, p), 8, 0);
    Append_F(line, Run_Arrays.VAR(i, p), 8, 0);
  };
  const int nb = n / 240, r = n - 240 * nb;
  for (int b = 0; b < nb; ++b) {
    if (b > 0) io::write_line(7, "");
    io::write_line(7, head);
    for (int k = 1; k <= 60; ++k) {
      line.clear();
      for (int g = 0; g < 4; ++g) group(240 * b + k + 60 * g);
      io::write_line(7, line);
    }
  }
  if (r > 0) {
    io::write_line(7, "");
    io::write_line(7, head);
    // The last page fills its columns unevenly: 130 remaining points give ng = 2 and m = 10, so
    // ten lines have three groups and fifty have two. With fewer than 60 points left, the lines
    // after the last point are written empty.
    const int ng = r / 60, m = r - 60 * ng;
    for (int k = 1; k <= 60; ++k) {
      line.clear();
      const int groups = k <= m ? ng + 1 : ng;
      for (int g = 0; g < groups; ++g) group(240 * nb + k + 60 * g);
      io::write_line(7, line);
    }
  }
}

}  // namespace refine
