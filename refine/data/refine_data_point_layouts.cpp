// Layouts of one point a line or of a keyword header: Socabim UXD (Ins 9),
// x, y, sigma files with optional interpolation (Ins 10) and normalised
// multi-bank time-of-flight files (Ins 14, -14).
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "korv_io_format.h"
#include "korv_io_units.h"
#include "korv_math_general.h"
#include "korv_string_utilities.h"
#include "korv_text.h"
#include "refine_data_input.h"
#include "refine_data_internal.h"

namespace refine {

namespace io = korv::io;

namespace {

// Turns point files of three kinds into the columns of a pattern: positions, intensities and
// variances, with the range, the step and the number of points. Each reader walks the open data
// file through next_line, takes what it needs from the heading, steps back or reads on to the
// first point, then fills the columns from index 1 and derives the summary values from the points
// kept. The multi-bank reader also carries its scale factor, instrument name and current bank line
// from one call to the next, so the banks of one file have to be read in file order.
constexpr std::string_view UXD_Error = " Error on Socabim UXD Intensity file, check your instr parameter! ";

// The value after the first "=" of a UXD header line (blank: false, nothing read).
template <class T>
bool uxd_value(std::string_view line, T& v) {
  // The position is 1-based, so used as a 0-based offset it already points just past the "=". With
  // "_STEPSIZE=0.02" it is 10, and the text taken is "0.02". A line without "=" or with nothing
  // after it leaves v as it was, while text that is no number stops the run.
  const int e = data::position(line, "=");
  if (e == 0) return false;
  const std::string_view text = data::trim(line.substr(static_cast<std::size_t>(e)));
  if (text.empty()) return false;
  int ios;
  if constexpr (std::is_same_v<T, int>) ios = data::read_int(text, v);
  else ios = data::read_real(text, v);
  if (ios != io::io_ok) data::stop_at_line(UXD_Error);
  return true;
}

// Counts the starts of words, a start being a character that follows a blank or tab. The first
// word has nothing before it and is counted by the initial 1, which relies on the leading blanks
// being removed first. "12 15  9" gives 3.
int count_words(std::string_view s) {
  s = data::left_adjusted(s);
  int n = s.empty() ? 0 : 1;
  for (std::size_t i = 1; i < s.size(); ++i)
    if (s[i] != ' ' && s[i] != '\t' && (s[i - 1] == ' ' || s[i - 1] == '\t')) ++n;
  return n;
}

}  // namespace

// Reads the heading up to the line that names the kind of data, guesses the separator from the
// first data line, then appends intensities until the file ends or a line cannot be read.
// Unreadable data ends the reading without a stop, and the values stored before it are kept.
void Read_UXD_Data(int p) {
  using namespace data;
  Refine_Pattern_Type& pat = pattern(p);
  listing(" => Reading intensity in a UXD file, the heading of the file is written below:");
  float step_time = 1.0f;  // counts per second are taken as counts without a step time
  bool cps = false, with_x = false;
  std::string_view line;
  for (;;) {
    if (next_line(line) != io::io_ok) stop_at_line(UXD_Error);
    line = columns(line, 1, 132);  // heading lines of 132 characters
    const int k = position(line, "TSAMP");
    if (k > 0) {
      float t = 0.0f;
      // TSAMP has five letters and k is 1-based, so k + 4 is the 0-based offset of the character
      // after it: 5 when the word opens the line. A value that cannot be read sets the temperature
      // to 0 rather than stopping.
      pat.Tsamp = read_real(line.substr(static_cast<std::size_t>(k + 4)), t) == io::io_ok ? t : 0.0f;
    }
    listing("    " + std::string(trim(line)));
    if (begins(line, "_COUNTS")) break;
    if (begins(line, "_CPS")) {
      cps = true;
      break;
    }
    if (begins(line, "_2THETACOUNTS")) {
      with_x = true;
      break;
    }
    if (begins(line, "_2THETACPS")) {
      with_x = cps = true;
      break;
    }
    if (begins(line, "2THETA ") || begins(line, "_START")) uxd_value(line, pat.Thmin);
    else if (begins(line, "_STEPSIZE")) uxd_value(line, pat.Step);
    else if (begins(line, "_STEPTIME")) uxd_value(line, step_time);
    else if (begins(line, "_STEPCOUNT")) {
      // The announced count is checked against the point limit early, but it is replaced at the
      // end by the number of values really read.
      if (uxd_value(line, pat.NPTS)) check_points(pat.NPTS);
    }
  }
  // Here line is still the heading line that ended the loop. If it carries an "=", one more line
  // is passed over before the data.
  if (position(line, "=") > 0) {
    std::string_view skip;
    if (next_line(skip) != io::io_ok) stop_at_line(UXD_Error);
  }
  std::string_view first;
  if (next_line(first) != io::io_ok) stop_at_line(UXD_Error);
  // A tab wins over a semicolon and a semicolon over a comma; with none of them the values are
  // taken as separated by blanks. The line is only looked at here, and back_line gives it back to
  // the reading loop.
  char sep = 0;
  if (first.find('\t') != std::string_view::npos) sep = '\t';
  else if (first.find(';') != std::string_view::npos) sep = ';';
  else if (first.find(',') != std::string_view::npos) sep = ',';
  int nsep = 0;
  if (sep != 0) nsep = static_cast<int>(std::count(first.begin(), first.end(), sep));
  back_line();
  const int mx = max_point();
  int n = 0;
  auto store = [&](float v) {
    // The limit is tested before the write, so an excess value ends the run instead of reaching
    // past the columns.
    if (n + 1 > mx) check_points(n + 1);
    Y(++n, p) = v;
  };
  bool bad = false;
  std::vector<float> vals;  // the intensities of one blank-separated line
  while (!bad && next_line(line) == io::io_ok) {
    // A blank line holds no count: a section of counts alone reads on past
    // it; a field or a 2-theta value cannot be read from it, which ends the
    // data.
    if (trim(line).empty()) {
      if (sep == 0 && !with_x) continue;
      break;
    }
    if (sep != 0) {
      std::string_view rest = line;
      if (with_x) {
        const std::size_t c = rest.find(sep);
        float x = 0.0f;
        if (read_real(trim(rest.substr(0, c)), x) != io::io_ok) {
          bad = true;
          break;
        }
        // The position goes to the slot that the next stored count will fill, hence n + 1 while n
        // is still unchanged. Past the limit nothing is written, and the store that follows stops
        // the run. A line with a position and no count leaves n alone, so the next line uses the
        // same slot.
        if (n + 1 <= mx) TXV(n + 1, p) = x;
        rest = c == std::string_view::npos ? std::string_view{} : rest.substr(c + 1);
        if (c == std::string_view::npos) continue;
      }
      int used = 0;
      for (;;) {
        const std::size_t c = rest.find(sep);
        // A line is split at no more separators than the first data line had; whatever remains
        // after that is read as one last field.
        const bool last = c == std::string_view::npos || used >= nsep;
        const std::string_view field = trim(last ? rest : rest.substr(0, c));
        float v = 0.0f;
        if (read_real(field, v) != io::io_ok) {
          bad = true;
          break;
        }
        store(v);
        if (last) break;
        rest = rest.substr(c + 1);
        ++used;
      }
    } else {
      const int words = count_words(line);
      const int nv = with_x ? words - 1 : words;
      if (words == 0) {
        bad = true;
        break;
      }
      // The values of a line are gathered first and stored once all its words have been read, so a
      // line with a bad word adds nothing. With an x column the first word must still be a number,
      // but it is not put among the intensities.
      vals.clear();
      std::string_view rest = left_adjusted(line);
      bool ok = true;
      std::size_t i = 0;
      for (int w = 0; w < words && ok; ++w) {
        while (i < rest.size() && (rest[i] == ' ' || rest[i] == '\t')) ++i;
        std::size_t j = i;
        while (j < rest.size() && rest[j] != ' ' && rest[j] != '\t') ++j;
        float v = 0.0f;
        if (read_real(rest.substr(i, j - i), v) != io::io_ok) ok = false;
        else if (w >= (with_x ? 1 : 0))
          vals.push_back(v);
        i = j;
      }
      if (!ok) {
        bad = true;
        break;
      }
      for (int k = 0; k < nv; ++k) store(vals[static_cast<std::size_t>(k)]);
    }
  }

  pat.NPTS = n;
  // The end of the range follows from the points read: a start of 10, a step of 0.02 and 5 points
  // give 10.08.
  pat.Thmax = pat.Thmin + static_cast<float>(pat.NPTS - 1) * pat.Step;
  // Rates become counts before the variances are copied from them, since the variance of a count
  // is taken as the count itself. A rate of 12.5 with a step time of 4 gives 50 for both.
  if (cps)
    for (int i = 1; i <= pat.NPTS; ++i) Y(i, p) *= step_time;
  for (int i = 1; i <= pat.NPTS; ++i) VAR(i, p) = Y(i, p);
  // Runs over the whole capacity and not just the points read, so that no slot of the variance
  // column is left at or near zero.
  for (int i = 1, top = point_capacity(); i <= top; ++i)
    if (VAR(i, p) <= 1.0e-5f) VAR(i, p) = 1.0f;
}

namespace data {

namespace {

// FindFMT on a given line; stops with its messages on an error other than
// the end of the data.  False at the end of the data.
bool find_format(std::string& buf, std::string_view fields, std::string& fmt) {
  // The caller puts the line in buf beforehand; fmt receives the format that the following
  // formatted read uses.
  korv::FindFMT(0, buf, fields, fmt);
  if (korv::FindFMT_Error_Code == korv::findfmt_ok) return true;
  if (korv::FindFMT_Error_Code == korv::findfmt_end_of_file) return false;
  screen(" Error reading a profile DATA file:");
  for (int k = 1; k <= korv::FindFMT_Messages.nlines; ++k) screen(korv::FindFMT_Messages.txt(k));
  stop_at_line(Interrupted);
}

// Tells a point line from a heading line: "10.0 250 16" passes, as two leading numbers are enough,
// while a line of words does not.
bool two_numbers(std::string_view line) {
  float v[2];
  return read_reals(line, v, 2) == io::io_ok;
}

bool comment_or_blank(std::string_view line) {
  const std::string_view t = trim(line);
  return t.empty() || t[0] == '!' || t[0] == '#';
}

}  // namespace

// Ins 10.
void read_xy_sigma(int p) {
  Refine_Pattern_Type& pat = pattern(p);
  // These four are shared variables that only an INTER line sets below. Without the reset, a file
  // lacking that line would be read with the factors and interpolation of an earlier one.
  X_Factor = 1.0f;
  Y_Factor = 1.0f;
  Interp_Mode = 0;
  Interp_Step = 0.0f;
  std::string buf(132, ' ');
  std::string fmt(132, ' ');
  std::string_view line;
  if (next_line(line) != io::io_ok) interrupted(" Error reading a profile DATA file: end of file in the heading");
  korv::init_findfmt(1);
  pat.Const_Step = 0;
  if (begins(line, "XYDATA")) {
    listing(" => Heading of input data file X,Y,sigma");
    listing("");
    // Five lines are used up after XYDATA whatever they hold, and INTER and TEMP are recognised
    // among these alone.
    for (int k = 0; k < 5; ++k) {
      if (next_line(line) != io::io_ok) interrupted(" Error reading a profile DATA file: end of file in the heading");
      listing(" -> " + std::string(line));
      korv::inc_linenum(1);
      if (begins(line, "INTER")) {
        korv::set_text(buf, line);
        find_format(buf, "5ffif", fmt);
        std::string word(5, ' ');
        if (io::read_fmt(buf, korv::trimmed(fmt), word, X_Factor, Y_Factor, Interp_Mode, Interp_Step) != io::io_ok)
          interrupted(" Error reading a profile DATA file: the INTER line cannot be read");
        if (X_Factor <= 0.0f) X_Factor = 1.0f;
        if (Y_Factor <= 0.0f) Y_Factor = 1.0f;
        io::write_fmt(Listing_Unit, "(a,f12.4)", " -> Input X-values multiplied internally by ", X_Factor);
        io::write_fmt(Listing_Unit, "(a,f12.4)", " -> Input Y & Sigma-values multiplied internally by ", Y_Factor);
      } else if (begins(line, "TEMP")) {
        float t = 0.0f;
        if (read_real(columns(line, 5, 80), t) != io::io_ok)
          interrupted(" Error reading a profile DATA file: the TEMP value cannot be read");
        pat.Tsamp = t;
        Bank_Number = 1;
        pat.Numor = 1;
        if (Job.Options.Rpa >= 1) io::write_fmt(Rpa_Unit, "(a,i8,i4,f12.2)", "DATT ", 1, 1, pat.Tsamp);
      }
    }
    for (;;) {
      if (next_line(line) != io::io_ok) interrupted(" Error reading a profile DATA file: no point line after the heading");
      if (two_numbers(line)) break;
    }
    // The line that passed the test is the first point, so it is handed back for the point loop to
    // read again.
    back_line();
  } else {
    // six comment lines, whatever they hold; line 1 is not searched for TSAMP
    listing(" -> No recognizable heading in input data file X,Y,sigma");
    listing("    First 6 lines are considered as COMMENTS (except for TSAMP keyword)");
    listing(" -> COMMENT: " + std::string(line));
    for (int k = 2; k <= 6; ++k) {
      if (next_line(line) != io::io_ok) interrupted(" Error reading a profile DATA file: end of file in the comments");
      const int t = position(line, "TSAMP");
      if (t > 0) {
        float v = 0.0f;
        pat.Tsamp = read_real(line.substr(static_cast<std::size_t>(t + 4)), v) == io::io_ok ? v : 0.0f;
      }
      listing(" -> COMMENT: " + std::string(line));
    }
  }
  if (Interp_Mode == 0) {
    pat.Const_Step = 0;
  } else if (Interp_Mode == 1) {
    io::write_fmt(Listing_Unit, "(a,f9.5)", " -> Internal interpolation for constant STEP =", Interp_Step);
    pat.Const_Step = 1;
  } else if (Interp_Mode == 2) {
    io::write_fmt(Listing_Unit, "(a,f9.5)", " -> XY-DATA are supplied with constant STEP =", Interp_Step);
    pat.Const_Step = 1;
  }
  // Written as a negated comparison so that a NaN step is refused along with zero and negative
  // ones.
  if (Interp_Mode != 0 && !(Interp_Step > 0.0f))
    interrupted(io::fmt("(a,g12.5,a)", " => The interpolation step (", Interp_Step, ") must be positive"));
  pat.Var_Factor = 0.0f;
  float S = 0.0f;
  int n = 0, m = 0;
  double step_sum = 0.0;
  const int mx = max_point();
  // A limit takes effect only when it is above 1; otherwise that side is open. The limits are
  // compared with x as it stands in the file, before X_Factor is applied.
  const bool use_min = pat.Data_Range_Min > 1.0f, use_max = pat.Data_Range_Max > 1.0f;
  // at most mx point lines are examined, rejected ones included
  for (int seen = 1; seen <= mx; ++seen) {
    bool end = false;
    do {
      end = next_line(line) != io::io_ok;
    } while (!end && comment_or_blank(line));
    if (end) break;
    korv::set_text(buf, line);
    if (!find_format(buf, "fff", fmt)) break;
    float x = 0.0f, y = 0.0f, s = 0.0f;
    if (io::read_fmt(buf, korv::trimmed(fmt), x, y, s) != io::io_ok)
      interrupted(" Error reading a profile DATA file: a point line cannot be read");
    if ((use_min && x < pat.Data_Range_Min) || (use_max && x > pat.Data_Range_Max)) continue;
    if (std::fabs(x) < 1.0e-5f && y < 1.0e-5f && s < 1.0e-5f) continue;
    ++n;
    TXV(n, p) = X_Factor * x;
    float v = (Y_Factor * s) * (Y_Factor * s);
    // The sum is taken before small variances are raised to 1. It therefore stays near zero when
    // the file gives no sigmas, which is what the test after the loop looks for.
    S += v;
    if (v < 1.0e-5f) v = 1.0f;
    const float w = Y_Factor * y;
    if (w < 1.0e-5f) {
      Y(n, p) = 1.0e-5f;
      VAR(n, p) = 1.0f;
    } else {
      Y(n, p) = w;
      VAR(n, p) = v;
    }
    // The divisor is held at 0.001 or more, so a point at the intensity floor of 1.0e-5 with
    // variance 1 adds 1000 and not 100000 to the mean ratio.
    pat.Var_Factor += VAR(n, p) / std::max(Y(n, p), 0.001f);
    if (n >= 2) {
      ++m;
      step_sum += TXV(n, p) - TXV(n - 1, p);
    }
  }
  pat.Thmin = TXV(1, p);
  pat.NPTS = n;
  pat.Thmax = n >= 1 ? TXV(n, p) : pat.Thmin;
  // Without usable sigmas the variance is set to the intensity. A file that gave no points also
  // comes here, its sum being 0, which keeps the division by n below from meeting n = 0.
  if (S < 1.0e-5f) {
    for (int i = 1; i <= n; ++i) VAR(i, p) = Y(i, p);
    pat.Var_Factor = 1.0f;
  } else {
    pat.Var_Factor /= static_cast<float>(n);
  }
  if (Interp_Mode == 0) {
    pat.Step = m > 0 ? static_cast<float>(step_sum / m) : 0.0f;
  } else {
    const int n0 = n;
    if (n0 < 2) interrupted(" => Interpolation needs at least two points");
    // The spline needs distinct, rising x values, as it works with the differences between
    // neighbours. The negated test also refuses NaN.
    for (int i = 2; i <= n0; ++i)
      if (!(TXV(i, p) > TXV(i - 1, p)))
        interrupted(io::fmt("(a,i0,a,g14.7)", " => Interpolation needs increasing x values: point ", i, " repeats or goes back to ",
                            TXV(i, p)));
    // The extra 0.05 keeps the last point when rounding puts the quotient just under a whole
    // number. From 10 to 11 in steps of 0.25 the sum is 4 + 1.05, cut to 5 points.
    const int np = count_from_range(pat.Thmin, Interp_Step, pat.Thmax, 1.05f);
    if (np == -1) interrupted(" => The interpolated points cannot be counted");
    check_points(np);
    pat.NPTS = np;
    pat.Step = Interp_Step;
    // Spline tables of the points read: x, y, variances and second derivatives.
    korv::Array1<float> xs(n0), ys(n0), y2(n0);
    for (int i = 1; i <= n0; ++i) {
      xs(i) = TXV(i, p);
      ys(i) = Y(i, p);
    }
    korv::spline(xs, ys, n0, 0.99e33f, 0.99e33f, y2);
    for (int i = 1; i <= np; ++i) {
      float v = 0.0f;
      korv::splint(xs, ys, y2, n0, xs(1) + static_cast<float>(i - 1) * pat.Step, v);
      Y(i, p) = std::max(1.0f, v);
    }
    for (int i = 1; i <= n0; ++i) ys(i) = VAR(i, p);
    korv::spline(xs, ys, n0, 0.99e33f, 0.99e33f, y2);
    for (int i = 1; i <= np; ++i) {
      float v = 0.0f;
      korv::splint(xs, ys, y2, n0, xs(1) + static_cast<float>(i - 1) * pat.Step, v);
      VAR(i, p) = std::max(1.0f, v);
      TXV(i, p) = xs(1) + static_cast<float>(i - 1) * pat.Step;
      YC(i, p) = 0.0f;
      BK(i, p) = 0.0f;
    }
    // The grid need not end on the last point read. From 10 to 11.1 in steps of 0.25 there are 5
    // points, and the end becomes 11.
    pat.Thmax = pat.Thmin + static_cast<float>(pat.NPTS - 1) * pat.Step;
  }
}

namespace {
// These three outlive a call: a later bank of a file kept open has no heading of its own and uses
// what the first call found.
float Fac_Y = 1000.0f;
std::string Instrument_Name;
std::string Bank_Line;
}  // namespace

// Ins 14 and -14.
void read_tof_banks(int p) {
  // With Keep_Data_Open false, the title and heading are read up to the first BANK line. Otherwise
  // reading goes on directly after the BANK line that ended the previous call. Either way one bank
  // is read, up to the next BANK line, the end of the data or the point limit.
  Refine_Pattern_Type& pat = pattern(p);
  std::string_view line;
  if (!Keep_Data_Open) {
    Fac_Y = 1000.0f;
    Instrument_Name.clear();
    Ralf_Mode = false;  // each file says for itself whether it is binned so
    korv::init_findfmt(1);
    if (next_line(line) != io::io_ok) interrupted(" Error reading a profile DATA file: no title line");
    const std::string title(line);
    const int i = position(title, "T=");
    const std::size_t kk = title.rfind('K');
    float T = -1.0f;
    // The temperature stands between "T=" and the last K of the title. As kk is 0-based, it equals
    // the 1-based column just before the K: in "Run T=300 K" i is 5 and kk is 10, so columns 7 to
    // 10 are read. The test requires at least one column between the two marks.
    if (i > 0 && kk != std::string::npos && static_cast<int>(kk) + 1 > i + 2) {
      std::string_view t = columns(title, i + 2, static_cast<int>(kk));
      if (t.size() > 14) t = t.substr(0, 14);
      float v = 0.0f;
      if (read_real(t, v) == io::io_ok) {
        T = v;
        pat.Tsamp = v;
      }
    }
    listing(" -> Format ISIS multi-bank ");
    listing(" -> Title: " + title);
    if (T > 0.0f) io::write_fmt(Listing_Unit, "(a,f8.2)", " -> Temperature read in Kelvin:", pat.Tsamp);
    int h = 0;
    for (;;) {
      if (next_line(line) != io::io_ok) interrupted(" Error reading a profile DATA file: no BANK line");
      if (begins(line, "BANK")) break;
      auto value_after = [&](std::string_view key, float& v) {
        // The key must be on the line, which the callers test first; an absent one would give
        // position 0 and a wrong offset.
        const int k = position(line, key);
        if (read_real(line.substr(static_cast<std::size_t>(k - 1) + key.size()), v) != io::io_ok)
          interrupted(" Error reading a profile DATA file: the value after \"" + std::string(key) + "\" cannot be read");
      };
      if (position(line, "fac_y") > 0) value_after("fac_y", Fac_Y);
      if (const int k = position(line, "Instrument:"); k > 0) {
        Instrument_Name = std::string(trim(line.substr(static_cast<std::size_t>(k - 1) + 11)));
        h = static_cast<int>(Instrument_Name.size());
      }
      // The run number is read directly after the instrument name, so the Instrument line has to
      // come first. With the name "ABC", a line holding "ABC1234" gives 1234.
      if (position(line, "Run number :") > 0 && h > 0) {
        const int j = position(line, Instrument_Name);
        if (j > 0) {
          int num = 0;
          if (read_int(line.substr(static_cast<std::size_t>(j - 1 + h)), num) != io::io_ok)
            interrupted(" Error reading a profile DATA file: the run number cannot be read");
          pat.Numor = num;
        }
      }
      if (position(line, "TEMP2") > 0) {
        value_after("TEMP2", pat.Tsamp);
      } else if (const int k = position(line, "TSAMP"); k > 0) {
        float v = 0.0f;
        pat.Tsamp = read_real(line.substr(static_cast<std::size_t>(k + 4)), v) == io::io_ok ? v : 0.0f;
      }
      listing(" -> COMMENT: " + std::string(line));
    }
    Bank_Line = std::string(line);
    korv::set_text(Data_Line, line);
  }
  pat.Const_Step = 0;
  pat.Var_Factor = 1.0f;
  int n = 0, m = 0;
  double step_sum = 0.0;
  float S = 0.0f;
  // Once a bank line has shown RALF, the mode stays on for the following banks of the file, even
  // if their own lines lack the word.
  const bool ralf = position(Bank_Line, "RALF") > 0 || Ralf_Mode;
  if (ralf) {
    Ralf_Mode = true;
    listing(" => Input Data for RALF binning type are internally modified");
    listing("    Intensities and Standard deviations are trasformed as:");
    listing("          Ycorr(i)=fac_y*Yread(i)/(TOF(i+1)-TOF(i))");
    listing("          Scorr(i)=fac_y*Sread(i)/(TOF(i+1)-TOF(i))  (with fac_y=1000 by default)");
  }
  std::string buf(132, ' ');
  std::string fmt(132, ' ');
  const int mx = max_point();
  const bool use_min = pat.Data_Range_Min > 1.0f, use_max = pat.Data_Range_Max > 1.0f;
  // at most mx lines of the bank are read, skipped ones included
  for (int seen = 1; seen <= mx; ++seen) {
    if (next_line(line) != io::io_ok) break;
    if (!line.empty() && (line[0] == '!' || line[0] == '#')) continue;
    if (begins(line, "BANK")) {
      // The line that ends this bank is the heading of the next one. It is already consumed, so it
      // is kept here for the next call to examine.
      Bank_Line = std::string(line);
      korv::set_text(Data_Line, line);
      break;
    }
    korv::set_text(buf, line);
    if (!find_format(buf, "fff", fmt)) break;
    float v3[3] = {};
    // The numbers come from the free-format read of the line; a line with fewer than three of them
    // is skipped.
    if (read_reals(line, v3, 3) != io::io_ok) continue;
    const float x = v3[0], y = v3[1], s = v3[2];
    if ((use_min && x < pat.Data_Range_Min) || (use_max && x > pat.Data_Range_Max)) continue;
    if (std::fabs(x) < 1.0e-5f && y < 1.0e-5f && s < 1.0e-5f) continue;
    ++n;
    TXV(n, p) = x;
    const float v = (Fac_Y * s) * (Fac_Y * s);
    S += v;
    const float w = Fac_Y * y;
    if (w < 1.0e-5f) {
      Y(n, p) = 1.0e-5f;
      VAR(n, p) = Fac_Y;
    } else {
      Y(n, p) = w;
      VAR(n, p) = v < 1.0e-5f ? Fac_Y : v;
    }
    // The weight is the rounded ratio of intensity to variance, at least 1. For RALF data it has
    // to wait until both have been divided by the bin width.
    if (!ralf) IWW(n, p) = std::max(1, to_int(std::nearbyint(Y(n, p) / VAR(n, p))));
    if (n >= 2) {
      ++m;
      step_sum += TXV(n, p) - TXV(n - 1, p);
    }
  }
  // A bin's width is the distance to the next position, so the last point has none and is dropped
  // from the count and the step sum. Variances scale with the square of the width: an intensity
  // and variance of 400 with a width of 4 become 100 and 25, with weight 4.
  if (ralf && m >= 1) {
    for (int i = 1; i <= n - 1; ++i) {
      const float d = TXV(i + 1, p) - TXV(i, p);
      Y(i, p) /= d;
      VAR(i, p) /= d * d;
      IWW(i, p) = std::max(1, to_int(std::nearbyint(Y(i, p) / VAR(i, p))));
    }
    step_sum -= TXV(n, p) - TXV(n - 1, p);
    m = m - 1;
  }
  // Since m counts intervals, m + 1 is the number of points: with 4 points read it is 4, or 3
  // after the RALF correction. An empty bank needs its own case, or it would count as one point.
  pat.NPTS = n == 0 ? 0 : m + 1;
  pat.Step = m > 0 ? static_cast<float>(step_sum / m) : 0.0f;
  pat.Thmin = TXV(1, p);
  pat.Thmax = pat.NPTS >= 1 ? TXV(pat.NPTS, p) : pat.Thmin;
  io::write_fmt(Listing_Unit, "(a,g14.6)", "    Sum of variances: ", S);
  if (S < 1.0e-5f) {
    for (int i = 1; i <= pat.NPTS; ++i) VAR(i, p) = Y(i, p);
    pat.Var_Factor = 1.0f;
    listing("    Warning! Problem reading variances! => Variance assumed to be equal to Intensity ");
  } else {
    double sw = 0.0;
    // Sums intensity squared over variance in double precision. For 100 points of intensity and
    // variance 100 the sum is 10000, and the value listed is 10.
    for (int i = 1; i <= pat.NPTS; ++i) sw += static_cast<double>(Y(i, p)) * Y(i, p) / VAR(i, p);
    io::write_fmt(Listing_Unit, "(a,f12.4)", "    Maximum R-expected: ", 100.0f * static_cast<float>(std::sqrt(pat.NPTS / sw)));
  }
}

}  // namespace data
}  // namespace refine
