// Starting background of the powder patterns and the additional background
// profiles.
#include "refine_background_setup.h"

#include <algorithm>
#include <cmath>

#include "korv_io_format.h"
#include "korv_io_units.h"
#include "korv_math_general.h"
#include "korv_text.h"
#include "refine_dimensions.h"
#include "refine_file_codes.h"
#include "refine_messages.h"
#include "refine_setup_files_internal.h"

namespace refine {

// The flag and the message are set together by stop() before it throws, so a caller that catches
// Run_Abort can still read the reason here.
bool Setup_Files_Error_Flag = false;
std::string Setup_Files_Error_Message;
Additional_Background_Type Additional_Background;

// Run at the start of Read_Additional_Background_Profiles and Set_Initial_Background.
// Set_Pattern_Background does not call it, so a direct call there keeps an earlier error.
void Clear_Setup_Files_Error() {
  Setup_Files_Error_Flag = false;
  Setup_Files_Error_Message.clear();
}

namespace {

using namespace setup;

constexpr int Listing_Unit = 7;
constexpr int Profile_Unit = 99;
constexpr int Bac_Unit = 12;
constexpr double Deg = 0.017453292519943295;

// Ends the run by an exception, so the code after a call may rely on the tested condition. The
// unit is closed first because nothing after the throw would do it here.
[[noreturn]] void stop(std::string_view msg, int unit = 0) {
  if (unit > 0 && io::unit_connected(unit)) Close_Run_Unit(unit);
  Setup_Files_Error_Flag = true;
  Setup_Files_Error_Message = std::string(msg);
  Stop_Warning_Box(msg, 1);
  throw Run_Abort{std::string(korv::trimmed(msg)), 1};
}

// The smaller of the two counts keeps loops over patterns inside both the run's dimensions and the
// model's list.
int pattern_count(const Job_Model_Type& job) { return std::min(Run_Dimensions.NPATT, job.Patterns.size()); }

// The reader and Set_Pattern_Background share this test, so profiles are added for the same
// patterns for which they were loaded.
bool uses_profiles(const Refine_Pattern_Type& pat) { return pat.Int == 0 && (pat.MORE == 2 || pat.MORE == 3); }

// Coefficients count from 1 within the background block of the pattern's values.
float back_par(const Refine_Pattern_Type& pat, int k) { return pat.Pattern_Values(Back_Par_Offset + k); }

// Sum of B(k+1) v^k, k = 0..8, and B(10)/t + B(11)/t^2 + B(12)/t^3 (the
// inverse terms left out at t = 0, where they are undefined).
float polynomial(const Refine_Pattern_Type& pat, float t) {
  // The variable is the relative distance from the origin: Bkpos = 40 and t = 60 give v = 0.5. The
  // division needs a nonzero Bkpos, which Set_Pattern_Background checks before it calls this.
  const float v = t / pat.Bkpos - 1.0f;
  float s = 0.0f, vk = 1.0f;
  for (int k = 0; k <= 8; ++k) {
    s += back_par(pat, k + 1) * vk;
    vk *= v;
  }
  if (t != 0.0f) {
    const float u = 1.0f / t;
    s += back_par(pat, 10) * u + back_par(pat, 11) * u * u + back_par(pat, 12) * u * u * u;
  }
  return s;
}

// Reads the background file of pattern p into BK(1..NPTS, p).
void read_background_file(int p, Refine_Pattern_Type& pat, Run_Arrays_Type& ra) {
  // Opening reports failure through the run's error flag, so an older error has to be cleared
  // first or it would be taken for a failure of this file.
  Clear_Run_Error();
  Open_File_By_Code(12, p, 0);
  if (Run_Error_Flag) stop(Run_Error_Message, Bac_Unit);
  Text_Lines t;
  load_unit(Bac_Unit, t);
  const std::string name(korv::trimmed(t.name));
  const int npts = pat.NPTS;
  std::string_view line;
  // The first line is a title in both layouts and is skipped; a file without even that stops the
  // run.
  if (next_line(t, line) != io::io_ok) stop(" End of file *.BAC : no title line in " + name);
  if (pat.Const_Step == 1) {
    // One free-format list of NPTS values; a value that cannot be read ends
    // the reading, the end of the file before the last value stops.
    int got = 0;
    const int ios = read_real_list(t, npts, got, [&](int k, float v) { ra.BK(k, p) = v; });
    if (ios == io::io_end)
      stop(io::fmt("(a,i0,a,i0,a,a)", " End of file *.BAC : ", got, " of ", npts, " background values in ", name));
    return;
  }
  // One point a line (position, value); lines that begin with "!" after
  // their leading blanks are comments.  The end of the file or a line that
  // cannot be read ends the reading; the points not reached keep their
  // values.
  int count = 0;
  while (count < npts) {
    if (next_line(t, line) != io::io_ok) break;
    const std::size_t s = line.find_first_not_of(" \t");
    const std::string_view l = s == std::string_view::npos ? std::string_view() : line.substr(s);
    if (!l.empty() && l[0] == '!') continue;
    std::string_view f[2];
    int got = 0;
    float v[2] = {};
    if (line_fields(l, 2, f, got) != io::io_ok || got < 2 || !real_field(f[0], v[0]) || !real_field(f[1], v[1])) break;
    // Only the second field is stored. The n-th accepted line goes to point n whatever position it
    // gives, so the lines must follow the points of the pattern in order.
    ra.BK(++count, p) = v[1];
  }
}

// Whether the Q of the Debye-like terms can be formed at t: not at t = 0
// of a time-of-flight pattern, nor without the d-spacing constant of an
// energy pattern or the wavelength of an angular one.  Q = 0 itself is the
// limit sin(y)/y = 1.
bool debye_q_formed(const Refine_Pattern_Type& pat, float t) {
  switch (pat.Uni) {
    case 1: return t != 0.0f;
    case 2: return pat.Dtt1 != 0.0f;
    case 3:
    case 4: return true;
    default: return pat.Pattern_Lambda(1) != 0.0f;
  }
}

// First point g from which the interpolation starts; points 1..g take the
// first background value.
int first_point(const Refine_Pattern_Type& pat, const Run_Arrays_Type& ra, int p, float pos1) {
  int g;
  // Rounds to the nearest point of the regular grid: Thmin = 5, Step = 0.5 and pos1 = 10 give 10 +
  // 1.5 = 11.5, cut to 11, and point 11 lies at 5 + 10 * 0.5 = 10.
  if (pat.Const_Step == 1 && pat.Step != 0.0f) {
    const double r = (static_cast<double>(pos1) - pat.Thmin) / pat.Step + 1.5;
    // A tiny step can give a quotient too large for an int, and converting that would be
    // undefined. The cap is reduced to NPTS by the clamp at the end.
    g = r > 2.0e9 ? 2000000000 : static_cast<int>(r);
  } else {
    // bisection in TXV(1..NPTS, p)
    int lo = 0, hi = pat.NPTS + 1;
    // Point lo is at or below pos1 and point hi is above it. The starting ends 0 and NPTS + 1 are
    // never looked up, since m lies strictly between them. The abscissae must ascend.
    while (hi - lo > 1) {
      const int m = (lo + hi) / 2;
      if (pos1 >= ra.TXV(m, p)) lo = m;
      else hi = m;
    }
    g = std::max(lo, 1);
  }
  // The upper bound is at least 1 because clamp needs ordered bounds, even for a pattern with no
  // points.
  return std::clamp(g, 1, std::max(pat.NPTS, 1));
}

// Draws a cubic spline through the Nba background points, holding the end values level outside
// them. The local tables have one place more than Nba for a node that may be added at Thmax.
void spline_background(int p, Refine_Pattern_Type& pat, Run_Arrays_Type& ra) {
  const int n = pat.Nba;
  if (n > Max_Bkg_Points) stop(io::fmt("(a,i0,a,i0,a)", " Too many background points: ", n, " (at most ", Max_Bkg_Points, ")"));
  korv::Array1<float> x(n + 1), y(n + 1), y2(n + 1);
  for (int k = 1; k <= n; ++k) {
    x(k) = pat.Bkg_Pos(k);
    y(k) = back_par(pat, k);
  }
  int g = 1;
  if (x(1) > pat.Thmin) {
    g = first_point(pat, ra, p, x(1));
    for (int i = 1; i <= std::min(g, pat.NPTS); ++i) ra.BK(i, p) = y(1);
  }
  int m = n;
  // A last node short of the pattern's end is repeated at Thmax with the same ordinate, so the
  // curve has a node to run to. The position is also stored in the pattern, but Nba stays as it
  // was, so a second call starts from the same n points.
  if (pat.Thmax > x(n)) {
    m = n + 1;
    x(m) = pat.Thmax;
    y(m) = y(n);
    pat.Bkg_Pos(m) = pat.Thmax;
    // BackPar(n+1) beyond the background block would overwrite the first
    // additional-profile coefficient; it stays in the local table then.
    if (Back_Par_Offset + m <= Add_Back_Coef_Offset) pat.Pattern_Values(Back_Par_Offset + m) = y(n);
  }
  korv::spline(x, y, m, 9.9e32f, 9.9e32f, y2);
  // Starts at g, not g + 1, so point g loses the level value given above and takes the
  // interpolated one.
  for (int i = g; i <= pat.NPTS; ++i) korv::splint(x, y, y2, m, ra.TXV(i, p), ra.BK(i, p));
}

// Same preparation as the spline, but with straight segments. Here the end tests include equality,
// so a node lying exactly on Thmax is doubled, and the slope guard below has to cope with a
// segment of zero length.
void linear_background(int p, Refine_Pattern_Type& pat, Run_Arrays_Type& ra) {
  const int n = pat.Nba;
  if (n > Max_Bkg_Points) stop(io::fmt("(a,i0,a,i0,a)", " Too many background points: ", n, " (at most ", Max_Bkg_Points, ")"));
  korv::Array1<float> x(n + 1), y(n + 1);
  for (int k = 1; k <= n; ++k) {
    x(k) = pat.Bkg_Pos(k);
    y(k) = back_par(pat, k);
  }
  int g = 1;
  if (x(1) - pat.Thmin >= 0.0f) {
    g = first_point(pat, ra, p, x(1));
    for (int i = 1; i <= std::min(g, pat.NPTS); ++i) ra.BK(i, p) = y(1);
  }
  int m = n;
  if (x(n) - pat.Thmax <= 0.0f) {
    m = n + 1;
    x(m) = pat.Thmax;
    y(m) = y(n);
    pat.Bkg_Pos(m) = pat.Thmax;
    if (Back_Par_Offset + m <= Add_Back_Coef_Offset) pat.Pattern_Values(Back_Par_Offset + m) = y(n);
  }
  // Node index from which the next search starts. Because the abscissae ascend, the search need
  // not return to the first node; it resumes one node before the last hit, but never below 2, as
  // node k - 1 must exist.
  int s = 2;
  for (int i = g; i <= pat.NPTS; ++i) {
    const float t = ra.TXV(i, p);
    for (int k = s; k <= m; ++k) {
      if (x(k) > t) {
        const float dx = x(k) - x(k - 1);
        // Nodes closer than 1.0e-4 count as one position and get slope 0, which avoids dividing by
        // zero.
        const float slope = std::fabs(dx) > 1.0e-4f ? (y(k) - y(k - 1)) / dx : 0.0f;
        // Between nodes (10, 100) and (20, 200) the slope is 10, so t = 15 gives 100 + 5 * 10 =
        // 150.
        ra.BK(i, p) = y(k - 1) + (t - x(k - 1)) * slope;
        s = k - 1 < 2 ? 2 : k - 1;
        break;
      }
    }
  }
  // The search wants a node strictly above t, so a point at Thmax finds none and would keep its
  // old content. It takes the value of its neighbour instead.
  if (pat.NPTS >= 2) ra.BK(pat.NPTS, p) = ra.BK(pat.NPTS - 1, p);
}

}  // namespace

// Converts an abscissa to Q = 2 pi / d according to the pattern's unit. Where Q cannot be formed
// the result is 0, which looks the same as a true Q = 0; debye_q_formed tells the two apart.
float Pattern_Scattering_Q(const Refine_Pattern_Type& pat, float t) {
  const double two_pi = 6.2831855;
  // the d-spacing constant of the pattern: Dtt1 (or StE1)
  const double kd = pat.Dtt1;
  switch (pat.Uni) {
    case 1: return t != 0.0f ? static_cast<float>(two_pi * kd / t) : 0.0f;
    case 2: return kd != 0.0 ? static_cast<float>(two_pi * t / kd) : 0.0f;
    case 3: return t;
    case 4: return static_cast<float>(two_pi * t);
    default: {
      const double lambda = pat.Pattern_Lambda(1);
      if (lambda == 0.0) return 0.0f;
      // The divisor 114.59156 is twice 57.29578, so it turns 2theta in degrees into theta in
      // radians. For 2theta = 60 and lambda = 1, Q = 12.566371 * 0.5 = 6.283.
      return static_cast<float>(12.566371 * std::sin(t / 114.59156) / lambda);
    }
  }
}

// A name given for the profile goes before the one built from the data file. Without it, data file
// name "run" and k = 2 give "run_2.bac".
std::string Additional_Background_File_Name(int p, int k, const Job_Model_Type& job) {
  const Refine_Pattern_Type& pat = job.Patterns(p);
  const std::string_view own = k <= pat.Pcr.Back_Profile_Files.size() ? korv::trimmed(pat.Pcr.Back_Profile_Files(k))
                                                                       : std::string_view();
  if (!own.empty()) return std::string(own) + ".bac";
  return std::string(korv::trimmed(pat.Data_File_Name)) + "_" + std::to_string(k) + ".bac";
}

// Works in two passes: the first checks the counts and finds the largest sizes, the second reads
// the files and writes the listing. A bad count in any pattern therefore stops the run before a
// file is opened.
void Read_Additional_Background_Profiles(Job_Model_Type& job, Additional_Background_Type& ab) {
  Clear_Setup_Files_Error();
  const int npatt = pattern_count(job);
  int max_points = 0, max_profiles = 0;
  for (int p = 1; p <= npatt; ++p) {
    const Refine_Pattern_Type& pat = job.Patterns(p);
    if (!uses_profiles(pat)) continue;
    if (pat.Pcr.N_Back_Profiles < 0 || pat.Pcr.N_Back_Profiles > Max_Back_Profiles)
      stop(io::fmt("(a,i0,a,i0)", " Too many additional background profiles: ", pat.Pcr.N_Back_Profiles,
                   " in pattern ", p));
    max_points = std::max(max_points, pat.NPTS);
    max_profiles = std::max(max_profiles, pat.Pcr.N_Back_Profiles);
  }
  // Sized for this run: a table of an earlier run is never reused.
  ab = Additional_Background_Type{};
  if (max_points < 1 || max_profiles < 1) return;
  // One block serves all patterns, so shorter patterns fill only part of it. The zero fill
  // matters: points that are not read later add nothing to the background.
  ab.Values = korv::Array3<float>(max_points, max_profiles, npatt, 0.0f);
  ab.Max_Points = max_points;
  ab.Max_Profiles = max_profiles;
  ab.N_Patterns = npatt;
  // The cast comes first so that the whole product is formed in 64 bits.
  Allocated_Bytes += static_cast<std::int64_t>(4) * max_points * max_profiles * npatt;

  for (int p = 1; p <= npatt; ++p) {
    Refine_Pattern_Type& pat = job.Patterns(p);
    if (!uses_profiles(pat)) continue;
    const int nprof = pat.Pcr.N_Back_Profiles;
    for (int k = 1; k <= nprof; ++k) {
      const std::string name = Additional_Background_File_Name(p, k, job);
      io::OpenSpec how;
      how.status = io::FileStatus::Old;
      how.action = io::FileAction::Read;
      if (io::open_unit(Profile_Unit, name, how) != io::io_ok) {
        Show_Message(" Error opening the file: " + name);
        stop(" Error opening additional background file: " + name, Profile_Unit);
      }
      Run_Inputs.push_back(name);
      Text_Lines t;
      load_unit(Profile_Unit, t);
      std::string_view line;
      // This layout has six heading lines and then one point per line, where the second field is
      // the value.
      if (pat.Ins == 10) {
        for (int s = 0; s < 6; ++s) next_line(t, line);
        for (int i = 1; i <= pat.NPTS; ++i) {
          std::string_view f[2];
          int got = 0;
          float v[2] = {};
          if (read_fields(t, 2, f, got) != io::io_ok || got < 2 || !real_field(f[0], v[0]) || !real_field(f[1], v[1])) {
            Show_Message(io::fmt("(a,i6)", " Read background has been nullified at point: ", i));
            // The point keeps its 0 and the loop moves on to the next line and the next point, so
            // one bad line does not shift the rest. After the end of the file, each remaining
            // point is reported in the same way.
            continue;
          }
          ab.Values(i, k, p) = v[1];
        }
      } else {
        next_line(t, line);
        // one free-format list of NPTS values over any number of lines
        int got = 0;
        // Stricter than the background file reader: whatever ends the list before NPTS values
        // stops the run, not only the end of the file.
        const bool bad =
            read_real_list(t, pat.NPTS, got, [&](int i, float v) { ab.Values(i, k, p) = v; }) != io::io_ok;
        if (bad) {
          Show_Message(" Error reading background profile in the file: " + name);
          stop(" Error reading background profile in the file: " + name);
        }
      }
    }
    // Listing.
    io::write_line(Listing_Unit, "");
    io::write_fmt(Listing_Unit, "(a,i2)", " => Additional background profiles read : ", nprof);
    io::write_line(Listing_Unit, "    Coefficients of the linear combination and codes : ");
    std::string values, codes;
    for (int k = 1; k <= nprof; ++k) {
      values += io::fmt("(f12.4)", pat.Pattern_Values(Add_Back_Coef_Offset + k));
      codes += io::fmt("(f12.4)", pat.Pattern_Codes(Add_Back_Coef_Offset + k));
    }
    io::write_line(Listing_Unit, values);
    io::write_line(Listing_Unit, codes);
    io::write_line(Listing_Unit, "");
    for (int k = 1; k <= nprof; ++k)
      io::write_fmt(Listing_Unit, "(a,i0,a,a)", "    Background profile #", k, " read from file: ",
                    Additional_Background_File_Name(p, k, job));
    io::write_line(Listing_Unit, "");
  }
}

// Fills BK for pattern p from the model chosen by Nba and Bkg_Sign, then adds the extra profiles.
// The order of the cases matters: the special models with sign -1 come before the file, and the
// file before spline and linear interpolation. A combination that fits no case leaves BK as it
// was.
void Set_Pattern_Background(int p, Job_Model_Type& job, Run_Arrays_Type& ra, const Additional_Background_Type& ab) {
  Refine_Pattern_Type& pat = job.Patterns(p);
  if (pat.Int != 0) return;
  const int npts = pat.NPTS;
  const int nba = pat.Nba;
  const int sign = pat.Bkg_Sign;
  // Covers the three cases that call polynomial(), including the Debye-like one, so the origin is
  // checked once before any division by it.
  const bool polynomial_model = nba == 0 || (sign == -1 && (nba == 1 || nba == 3));
  if (polynomial_model && pat.Bkpos == 0.0f)
    stop(io::fmt("(a,i0,a)", " The origin of the background polynomial (Bkpos) of pattern ", p,
                 " is 0: the polynomial background cannot be computed"));
  if (nba == 0 || (sign == -1 && nba == 3)) {
    for (int i = 1; i <= npts; ++i) ra.BK(i, p) = polynomial(pat, ra.TXV(i, p));
  } else if (nba == 1 && sign == -1) {
    for (int i = 1; i <= npts; ++i) {
      const float t = ra.TXV(i, p);
      float b = polynomial(pat, t);
      const float q = Pattern_Scattering_Q(pat, t);
      // Six terms, with amplitudes B(13) to B(18) and distances B(19) to B(24); m = 1 pairs B(13)
      // with B(19). The loop is skipped where Q does not exist, leaving the polynomial alone.
      for (int m = 1; m <= 6 && debye_q_formed(pat, t); ++m) {
        const float y = q * back_par(pat, 18 + m);
        // For tiny y the ratio sin(y)/y is replaced by its limit 1, which avoids 0/0.
        b += std::fabs(y) < 1.0e-4f ? back_par(pat, 12 + m) : back_par(pat, 12 + m) * std::sin(y) / y;
      }
      ra.BK(i, p) = b;
    }
  } else if (nba == 4 && sign == -1) {
    float f = 1.0f;
    if (pat.Uni == 1) {
      if (pat.Thmax == 0.0f)
        stop(io::fmt("(a,i0,a)", " The last abscissa (Thmax) of pattern ", p,
                     " is 0: the cosine background cannot be scaled"));
      // Stretches the time-of-flight axis so that Thmax falls at 180 degrees; in the other units
      // the abscissa itself is used as the angle in degrees.
      f = 180.0f / pat.Thmax;
    }
    for (int i = 1; i <= npts; ++i) {
      const float u = ra.TXV(i, p) * f;
      float b = back_par(pat, 1);
      for (int j = 2; j <= 18; ++j) b += back_par(pat, j) * static_cast<float>(std::cos((j - 1) * u * Deg));
      ra.BK(i, p) = b;
    }
  } else if (nba == 5 && sign == -1) {
    const float range = pat.Thmax - pat.Thmin;
    if (range == 0.0f)
      stop(io::fmt("(a,i0,a)", " The range of pattern ", p,
                   " is null (Thmin = Thmax): the Chebyshev background cannot be computed"));
    const float mid = 0.5f * (pat.Thmax + pat.Thmin);
    for (int i = 1; i <= npts; ++i) {
      // cos(k w) with w = arccos(v) is the Chebyshev polynomial T_k(v):
      // T_(k+1) = 2 v T_k - T_(k-1), evaluated in double
      const double v = std::clamp((ra.TXV(i, p) - mid) * 2.0f / range, -1.0f, 1.0f);
      double b = back_par(pat, 1), t0 = 1.0, t1 = v;
      // B(1) goes with T_0 = 1, and the loop adds B(2) to B(24) with T_1 to T_23. At v = 0.5 the
      // first step forms T_2 = 2 * 0.5 * 0.5 - 1 = -0.5 for the next term.
      for (int k = 1; k <= 23; ++k) {
        b += back_par(pat, k + 1) * t1;
        const double t2 = 2.0 * v * t1 - t0;
        t0 = t1;
        t1 = t2;
      }
      ra.BK(i, p) = static_cast<float>(b);
    }
  } else if (pat.Pcr.Bkg_Special) {
    read_background_file(p, pat, ra);
  } else if (sign == -1) {
    if (nba >= 1) spline_background(p, pat, ra);
  } else if (nba >= 2) {
    linear_background(p, pat, ra);
  }
  // Adds to BK, so it must follow the base background.
  if (uses_profiles(pat)) {
    const int nprof = pat.Pcr.N_Back_Profiles;
    // Stops when the table is too small for this pattern, as happens when the profiles were not
    // loaded first; the sum below would otherwise index past its ends.
    if (nprof > 0 && (p > ab.N_Patterns || npts > ab.Max_Points || nprof > ab.Max_Profiles))
      stop(io::fmt("(a,i0,a)", " The additional background profiles of pattern ", p, " have not been read"));
    for (int k = 1; k <= nprof; ++k) {
      const float c = pat.Pattern_Values(Add_Back_Coef_Offset + k);
      for (int i = 1; i <= npts; ++i) ra.BK(i, p) += c * ab.Values(i, k, p);
    }
  }
}

// For patterns with additional profiles, ab must already have been filled by
// Read_Additional_Background_Profiles. An error in one pattern throws, so the later patterns are
// not set.
void Set_Initial_Background(Job_Model_Type& job, Run_Arrays_Type& ra, const Additional_Background_Type& ab) {
  Clear_Setup_Files_Error();
  const int npatt = pattern_count(job);
  for (int p = 1; p <= npatt; ++p) Set_Pattern_Background(p, job, ra, ab);
}

}  // namespace refine
