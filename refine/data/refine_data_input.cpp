// Dispatch and common handling of the measured-data readers, the shared
// helpers, and the free-format layout (Ins 0).
#include "refine_data_input.h"

#include <algorithm>
#include <cctype>
#include <cfloat>
#include <climits>
#include <limits>
#include <cmath>
#include <string>

#include "korv_io_format.h"
#include "korv_io_units.h"
#include "korv_string_utilities.h"
#include "korv_text.h"
#include "refine_data_internal.h"
#include "refine_dimensions.h"
#include "refine_file_codes.h"
#include "refine_messages.h"
#include "refine_run_arrays.h"
#include "refine_shell_state.h"

namespace refine {

namespace io = korv::io;

// Loads a whole data file into memory as lines, hands them to the reader chosen by the pattern's
// Ins code, and then finishes the pattern in a common closing step. Readers take lines through one
// shared cursor and store points through accessors that enlarge the run arrays on demand. Number
// helpers return io status codes, while fatal conditions go through the stop functions, which
// close the file and throw Run_Abort. The cursor and lines survive between calls while
// Keep_Data_Open is true, so patterns sharing a file must be read in ascending order, one directly
// after the other.
bool Keep_Data_Open = false;
int Bank_Number = 1;
bool Ralf_Mode = false;
float X_Factor = 1.0f, Y_Factor = 1.0f;
int Interp_Mode = 0;
float Interp_Step = 0.0f;
std::string Data_Line(132, ' ');
std::array<std::string, 3> Data_Titles{std::string(132, ' '), std::string(132, ' '), std::string(132, ' ')};
int Data_Lines_Read = 0;

namespace data {

// File.next is the index of the next unread line and therefore also the number of lines consumed,
// which is why line_number() can return it as the 1-based number of the line read last.
Data_File_Text File;

// The view handed out points into File.lines, so it is valid only until the lines are cleared by
// Close_Data_File or a new load. At the end of the file the caller's view is left unchanged.
int next_line(std::string_view& line) {
  if (File.next >= File.lines.size()) return io::io_end;
  line = File.lines[File.next++];
  Data_Lines_Read = static_cast<int>(File.next);
  return io::io_ok;
}

void back_line() {
  if (File.next > 0) --File.next;
  Data_Lines_Read = static_cast<int>(File.next);
}

void rewind_file() {
  File.next = 0;
  Data_Lines_Read = 0;
}

int line_number() { return static_cast<int>(File.next); }

namespace {

bool is_sep(char c) { return c == ' ' || c == '\t' || c == ',' || c == '\r'; }

}  // namespace

// Reads up to n numbers into v. Values stored before a failure stay, and a '/' ends the list with
// success while the remaining entries keep what the caller put there: "10,0.05 / 3" with n = 3
// sets v[0] and v[1] only. Callers must therefore preset v. Running out of text gives io_end, and
// a run of separators counts as one.
int read_reals(std::string_view text, float* v, int n) {
  std::size_t i = 0;
  const std::size_t L = text.size();
  for (int k = 0; k < n; ++k) {
    while (i < L && is_sep(text[i])) ++i;
    if (i >= L) return io::io_end;
    if (text[i] == '/') return io::io_ok;
    std::size_t j = i;
    while (j < L && !is_sep(text[j]) && text[j] != '/') ++j;
    if (read_real(text.substr(i, j - i), v[k]) != io::io_ok) return io::io_bad_value;
    i = j;
  }
  return io::io_ok;
}

// Leaves v untouched when the text cannot be read. A number that reads but does not fit a float
// becomes infinite in to_float, and check_finite then ends the run instead of returning a status.
int read_real(std::string_view text, float& v) {
  double d = 0.0;
  const int ios = io::read_list_real(text, d);
  if (ios != io::io_ok) return ios;
  v = to_float(d);
  check_finite(v, text);
  return io::io_ok;
}

// Converting a double beyond the float range is undefined in C++, so such values are mapped to
// infinity explicitly, where check_finite can detect them.
float to_float(double v) {
  if (std::isnan(v)) return std::numeric_limits<float>::quiet_NaN();
  if (v > FLT_MAX) return std::numeric_limits<float>::infinity();
  if (v < -FLT_MAX) return -std::numeric_limits<float>::infinity();
  return static_cast<float>(v);
}

// The limit 2147483520 is the largest float below 2^31. Saturating from there on keeps the final
// cast inside the int range; NaN gives 0.
int to_int(float v) {
  if (std::isnan(v)) return 0;
  if (v >= 2147483520.0f) return INT_MAX;
  if (v <= -2147483520.0f) return INT_MIN;
  return static_cast<int>(v);
}

int read_int(std::string_view text, int& v) { return io::read_list_int(text, v); }

namespace {

// Fortran F input of one field (blanks ignored).
int parse_fixed(std::string_view f, int d, double& out) {
  char buf[64];
  int n = 0;
  for (char c : f) {
    if (c == ' ' || c == '\t' || c == '\r') continue;
    // Counts only non-blank characters, and keeps the index inside buf.
    if (n >= 63) return io::io_bad_value;
    buf[n++] = c;
  }
  // An all-blank field is a valid zero, as in Fortran formatted input; columns past the end of a
  // short line reach this point too.
  if (n == 0) {
    out = 0.0;
    return io::io_ok;
  }
  int i = 0;
  double sign = 1.0;
  if (buf[i] == '+' || buf[i] == '-') {
    if (buf[i] == '-') sign = -1.0;
    ++i;
  }
  double mant = 0.0;
  int frac = 0;
  bool point = false, digits = false;
  for (; i < n; ++i) {
    const char c = buf[i];
    if (c >= '0' && c <= '9') {
      mant = mant * 10.0 + (c - '0');
      if (point) ++frac;
      digits = true;
    } else if (c == '.' && !point) {
      point = true;
    } else {
      break;
    }
  }
  int expo = 0;
  if (i < n) {
    const char c = static_cast<char>(std::toupper(static_cast<unsigned char>(buf[i])));
    // An exponent may follow its letter or start directly with a sign, so "15-2" is read as 15
    // times 10 to the -2.
    if (c == 'E' || c == 'D' || c == 'Q') ++i;
    else if (c != '+' && c != '-') return io::io_bad_value;
    int es = 1;
    if (i < n && (buf[i] == '+' || buf[i] == '-')) {
      if (buf[i] == '-') es = -1;
      ++i;
    }
    if (i >= n) return io::io_bad_value;
    for (; i < n; ++i) {
      if (buf[i] < '0' || buf[i] > '9') return io::io_bad_value;
      // The cap keeps a long row of exponent digits from overflowing the int.
      expo = std::min(expo * 10 + (buf[i] - '0'), 100000);
    }
    expo *= es;
  }
  if (!digits) return io::io_bad_value;
  // A written decimal point overrides the format's d. With d = 2, "12345" has no point and becomes
  // 123.45, while "1.5" has frac = 1 and stays 1.5.
  const int scale = (point ? -frac : -d) + expo;
  out = sign * mant * std::pow(10.0, scale);
  return io::io_ok;
}

}  // namespace

// Reads the w columns starting at the 1-based column col. On a bad field v keeps its old value and
// the status is returned; a value that is not finite ends the run.
int fixed_real(std::string_view line, int col, int w, int d, float& v) {
  const std::string_view f = columns(line, col, col + w - 1);
  double x = 0.0;
  const int ios = parse_fixed(f, d, x);
  if (ios == io::io_ok) {
    v = to_float(x);
    check_finite(v, f);
  }
  return ios;
}

// Blanks are skipped even between digits, so "1 2" reads as 12, and an entirely blank field gives
// 0. A sign without digits is an error.
int fixed_int(std::string_view line, int col, int w, int& v) {
  const std::string_view f = columns(line, col, col + w - 1);
  long long x = 0;
  int sign = 1;
  bool any = false, started = false;
  for (char c : f) {
    if (c == ' ' || c == '\r' || c == '\t') continue;
    if (!started && (c == '+' || c == '-')) {
      if (c == '-') sign = -1;
      started = true;
      continue;
    }
    started = true;
    if (c < '0' || c > '9') return io::io_bad_value;
    // Clamping just above the int range keeps the product within long long however many digits
    // follow, and still leaves x large enough for the INT_MAX test below to refuse it.
    x = std::min(x * 10 + (c - '0'), 10000000000LL);
    any = true;
  }
  if (!any && started) return io::io_bad_value;
  if (x > INT_MAX) return io::io_bad_value;
  v = static_cast<int>(sign * x);
  return io::io_ok;
}

bool begins(std::string_view s, std::string_view w) { return s.substr(0, w.size()) == w; }

std::string_view trim(std::string_view s) {
  std::size_t a = 0, b = s.size();
  while (a < b && (s[a] == ' ' || s[a] == '\t' || s[a] == '\r')) ++a;
  while (b > a && (s[b - 1] == ' ' || s[b - 1] == '\t' || s[b - 1] == '\r')) --b;
  return s.substr(a, b - a);
}

std::string_view left_adjusted(std::string_view s) {
  std::size_t a = 0;
  while (a < s.size() && (s[a] == ' ' || s[a] == '\t')) ++a;
  return s.substr(a);
}

// Columns i to j, 1-based and inclusive, clipped to the text. A range wholly past the end gives an
// empty view, so short lines need no check by the caller.
std::string_view columns(std::string_view s, int i, int j) {
  if (i < 1) i = 1;
  if (j > static_cast<int>(s.size())) j = static_cast<int>(s.size());
  if (j < i) return {};
  return s.substr(static_cast<std::size_t>(i - 1), static_cast<std::size_t>(j - i + 1));
}

// Follows the Fortran INDEX convention: the first match counted from 1, or 0 when w does not
// occur.
int position(std::string_view s, std::string_view w) {
  const std::size_t k = s.find(w);
  return k == std::string_view::npos ? 0 : static_cast<int>(k) + 1;
}

std::string lower(std::string_view s) {
  std::string r(s);
  for (char& c : r) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return r;
}

void listing(std::string_view line) { io::write_line(Listing_Unit, line); }
void summary(std::string_view line) { io::write_line(Summary_Unit, line); }
void screen(std::string_view line) { Show_Message(line); }

namespace {
// The stop box with the layout's own message first; the data file (and its
// line) named after it on the screen and in the listing.
[[noreturn]] void stop_naming(std::string_view msg, const std::string& named) {
  // Closing clears File.lines and resets the cursor, so msg must not be a view into a data line,
  // and callers build the text with the line number before they get here.
  Close_Data_File();
  try {
    Stop_Warning_Box(msg, 1);
  } catch (const Run_Abort&) {
    if (!named.empty()) {
      listing(named);
      screen(named);
    }
    throw;
  }
  // Reached when the box returns instead of throwing; it keeps the promise that this function
  // never returns.
  throw Run_Abort{std::string(trim(msg)), 1};
}
}  // namespace

// Adds the file name only if the message does not already contain it. No line number is given,
// which suits errors that do not belong to the line read last.
void stop(std::string_view msg) {
  const std::string_view name = trim(File.name);
  const bool name_it = !name.empty() && msg.find(name) == std::string_view::npos;
  stop_naming(msg, name_it ? " => Data file: " + std::string(name) : std::string());
}

void report_at_line(std::string_view what) {
  const std::string line = io::fmt("(a,a,a,i0,a,a,a)", " => ", what, " (line ", line_number(), " of ",
                                   std::string(trim(File.name)), ")");
  listing(line);
  screen(line);
}

void stop_at_line(std::string_view msg) {
  stop_naming(msg, io::fmt("(a,a,a,i0)", " => Data file: ", std::string(trim(File.name)), "  line: ", line_number()));
}

void interrupted(std::string_view why) {
  screen(why);
  stop_at_line(Interrupted);
}

void check_point_count(int promised, int read) {
  if (read >= promised) return;
  stop_at_line(io::fmt("(a,i0,a,i0,a)", " => The data file ends after ", read, " of the ", promised,
                       " points it promises"));
}

void check_finite(float v, std::string_view text) {
  if (std::isfinite(v)) return;
  stop_at_line(" => A value of the data file is not a finite number: \"" + std::string(trim(text)) + "\"");
}

int max_point() { return Point_Ceiling(); }

void check_points(int npts) {
  const int mx = max_point();
  // Readers need this check before storing, because room_for_point does not grow the arrays for an
  // index above the ceiling.
  if (npts <= mx && Job_Points(npts)) return;
  io::write_fmt(Listing_Unit, "(a,i5,a,/,22x,i5,a)", " => Program can handle", mx, " points, ", npts,
                " points were input");
  screen(io::fmt("(a,i5,a,i5,a)", " => Program can handle", mx, " points, ", npts, " points were input"));
  stop(" Too many points ");
}

// The result is truncated, so add carries both the end point and the rounding: with 1.5, a range
// of 10 to 100 by 0.05 gives 1801.5 and thus 1801 points. A quotient that is not finite, as with a
// zero step, returns -1. The limits at 2.0e9 keep the cast within int.
int count_from_range(float thmin, float step, float thmax, float add) {
  const float v = (thmax - thmin) / step + add;
  if (!std::isfinite(v)) return -1;
  if (v >= 2.0e9f) return INT_MAX;
  if (v <= -2.0e9f) return INT_MIN;
  return static_cast<int>(v);
}

void write_datt(int p, int bank) {
  if (Job.Options.Rpa < 1) return;
  io::write_fmt(Rpa_Unit, "(a,i8,i4,f12.2)", "DATT ", pattern(p).Numor, bank, pattern(p).Tsamp);
}

Refine_Pattern_Type& pattern(int p) { return Job.Patterns(p); }
int point_capacity() { return Run_Point_Capacity(); }

// The point arrays grow as the points are read (doubling, up to
// Point_Ceiling()); a point past it is refused by the readers' count checks
// first.
void room_for_point(int i) {
  const int have = Run_Point_Capacity();
  if (i <= have || i > max_point()) return;
  // Doubling keeps the number of reallocations small. With room for 70000 points and a ceiling of
  // 200000, point 70001 asks for 140000; if that is refused, the next line tries for exactly the
  // points needed.
  const int want = std::min(max_point(), std::max(i, 2 * std::max(have, 1)));
  if (Reserve_Run_Points(want) || Reserve_Run_Points(i)) return;
  const double mb = 4.0 * 10.0 * static_cast<double>(i) * std::max(Run_Arrays.Y.extent(2), 1) / 1.0e6;
  stop_at_line(io::fmt("(a,i0,a,f0.1,a)", " => No memory for the point arrays of ", i, " points (about ", mb,
                       " MB)"));
}

float& TXV(int i, int p) {
  // Asks for i - 1 points because the closing step writes one x past the last point. With NPTS at
  // the ceiling, a request for i itself would exceed it and be ignored.
  if (i > Run_Arrays.TXV.extent(1)) room_for_point(i - 1);
  return Run_Arrays.TXV(i, p);
}
float& Y(int i, int p) {
  if (i > Run_Arrays.Y.extent(1)) room_for_point(i);
  return Run_Arrays.Y(i, p);
}
float& VAR(int i, int p) {
  if (i > Run_Arrays.VAR.extent(1)) room_for_point(i);
  return Run_Arrays.VAR(i, p);
}
int& IWW(int i, int p) {
  if (i > Run_Arrays.IWW.extent(1)) room_for_point(i);
  return Run_Arrays.IWW(i, p);
}
float& YC(int i, int p) {
  if (i > Run_Arrays.YC.extent(1)) room_for_point(i);
  return Run_Arrays.YC(i, p);
}
float& BK(int i, int p) {
  if (i > Run_Arrays.BK.extent(1)) room_for_point(i);
  return Run_Arrays.BK(i, p);
}

// Ins 0.
void read_free_format(int p) {
  Refine_Pattern_Type& pat = pattern(p);
  int failed = 0;
  for (;;) {
    std::string_view line;
    if (next_line(line) != io::io_ok) stop_at_line(" End of file *.DAT ");
    // Comment lines are skipped without counting towards the limit of unreadable header lines.
    if (!line.empty() && (line[0] == '!' || line[0] == '#')) continue;
    // Tested before the .mdi extension, so a BANK line also takes precedence in an .mdi file.
    if (begins(line, "BANK")) {
      float v[2] = {static_cast<float>(Bank_Number), static_cast<float>(pat.NPTS)};
      std::string_view c = columns(line, 5, 41);
      int ib = Bank_Number, np = pat.NPTS;
      // Each value read stands; a value that cannot be read keeps the old one.
      std::size_t i = 0;
      int k = 0;
      while (k < 2) {
        while (i < c.size() && (c[i] == ' ' || c[i] == ',' || c[i] == '\t')) ++i;
        if (i >= c.size()) break;
        std::size_t j = i;
        while (j < c.size() && c[j] != ' ' && c[j] != ',' && c[j] != '\t') ++j;
        int n = 0;
        if (read_int(c.substr(i, j - i), n) != io::io_ok) break;
        (k == 0 ? ib : np) = n;
        ++k;
        i = j;
      }
      Bank_Number = ib;
      pat.NPTS = std::max(np, 0);
      v[0] = pat.Thmin;
      v[1] = pat.Step;
      const std::string_view c2 = columns(line, 47, 90);
      float w[2] = {v[0], v[1]};
      const int ios = read_reals(c2, w, 2);
      if (ios == io::io_ok || ios == io::io_end || ios == io::io_bad_value) {
        // read_reals keeps the values read before a failure
        pat.Thmin = w[0];
        pat.Step = w[1];
      }
      // The BANK line gives no end of range, so it follows from the count: 4 points from 2.0 by
      // 0.5 end at 3.5.
      pat.Thmax = pat.Thmin + static_cast<float>(pat.NPTS - 1) * pat.Step;
      break;
    }
    // Here the current line is only a title. The line after it holds the start and step, then from
    // column 33 the end and the point count, which are taken as written.
    if (lower(trim(pat.Data_File_Ext)) == ".mdi") {
      std::string_view l2;
      next_line(l2);
      float v[2] = {0.0f, 0.0f};
      int n = 0;
      if (read_reals(l2, v, 2) != io::io_ok) stop_at_line(Intensity_Error);
      pat.Thmin = v[0];
      pat.Step = v[1];
      const std::string_view rest = columns(l2, 33, 132);
      float t = 0.0f;
      std::size_t i = 0;
      while (i < rest.size() && (rest[i] == ' ' || rest[i] == ',' || rest[i] == '\t')) ++i;
      std::size_t j = i;
      while (j < rest.size() && rest[j] != ' ' && rest[j] != ',' && rest[j] != '\t') ++j;
      if (read_real(rest.substr(i, j - i), t) != io::io_ok || read_int(rest.substr(j), n) != io::io_ok)
        stop_at_line(Intensity_Error);
      pat.Thmax = t;
      pat.NPTS = std::max(n, 0);
      break;
    }
    float v[3] = {0.0f, 0.0f, 0.0f};
    // A title line fails here, as does a line with fewer than three numbers not closed by a '/',
    // and the loop goes on to the next line.
    if (read_reals(line, v, 3) == io::io_ok) {
      const int np = count_from_range(v[0], v[1], v[2], 1.5f);
      if (np == -1) stop_at_line(Intensity_Error);
      pat.Thmin = v[0];
      pat.Step = v[1];
      pat.Thmax = v[2];
      const int k = position(line, "TSAMP");
      if (k > 0) {
        float t = 0.0f;
        // The temperature is sought right behind the five letters of the keyword. Text that is no
        // number sets 0, whereas a header without the keyword leaves Tsamp as it was.
        pat.Tsamp = read_real(columns(line, k + 5, 132), t) == io::io_ok ? t : 0.0f;
      }
      pat.NPTS = std::max(np, 0);
      break;
    }
    // Seven unreadable lines may precede the range; the eighth stops the run.
    if (++failed >= 8) stop_at_line(Intensity_Error);
  }
  check_points(pat.NPTS);
  if (pat.NPTS > 0) {
    if (read_reals_lines(pat.NPTS, [&](int k, float v) { Y(k, p) = v; }) != 0) stop_at_line(Intensity_Error);
  }
  for (int i = 1; i <= pat.NPTS; ++i) {
    // The variance of a raw count is taken as the count itself. Each x is computed from its index
    // rather than by adding steps, so rounding errors do not build up along the pattern.
    VAR(i, p) = Y(i, p);
    TXV(i, p) = pat.Thmin + static_cast<float>(i - 1) * pat.Step;
  }
  write_datt(p, Bank_Number);
}

namespace {

void load_unit(int unit, std::string_view name) {
  File.lines.clear();
  File.next = 0;
  File.name = std::string(name);
  std::string line;
  int ios = io::io_ok;
  while ((ios = io::read_line(unit, line)) == io::io_ok) File.lines.push_back(line);
  // Set before the error check so that the stop below finds the file marked open and closes its
  // unit.
  File.open = true;
  if (ios != io::io_end) {
    // a read that failed or a line without end (a device, no text file)
    File.next = File.lines.size() + 1;
    stop_at_line(" => Error reading the data file: " + io::iostat_text(ios));
  }
}

void read_open_data(int p) {
  Refine_Pattern_Type& pat = pattern(p);
  listing("");
  listing(" => Reading Intensity data  =>>");
  listing("");
  const int mx = point_capacity();
  // Every point starts with 1 before the dispatch; a layout with its own values overwrites them
  // afterwards.
  for (int i = 1; i <= mx; ++i) IWW(i, p) = 1;
  // Of the negative codes only -4, -11 and -14 name a layout.
  const bool signed_code = pat.Ins == -4 || pat.Ins == -11 || pat.Ins == -14;
  // Other negative codes enter the switch unchanged and reach the default case, so -12 stops the
  // run instead of being read as 12.
  switch (signed_code ? -pat.Ins : pat.Ins) {
    case 0: read_free_format(p); break;
    case 1: read_step_counters(p); break;
    case 2: read_fixed_400(p); break;
    case 3: read_multi_counter(p); break;
    case 4:
      if (pat.Ins > 0) read_sigma_pairs(p);
      else read_merged_scans(p);
      break;
    case 5: read_heading_list(p); break;
    case 6: read_monitor_steps(p); break;
    case 7: read_triplets(p); break;
    case 8: read_sigma_block(p); break;
    case 9:
      Read_UXD_Data(p);
      // The x values of this layout are filled in here, from the range and count that the reader
      // left in the pattern.
      for (int i = 1; i <= pat.NPTS; ++i) TXV(i, p) = pat.Thmin + static_cast<float>(i - 1) * pat.Step;
      break;
    case 10: read_xy_sigma(p); break;
    case 11: read_variable_time(p); break;
    case 12: Read_GSAS_Bank(p); break;
    case 13: read_panalytical(p); break;
    case 14: read_tof_banks(p); break;
    default: stop(" Invalid INSTR parameter ");
  }
}

std::string file_key(const Refine_Pattern_Type& pat) {
  return std::string(trim(pat.Data_File_Name)) + std::string(trim(pat.Data_File_Ext));
}

void closing_step(int p) {
  Refine_Pattern_Type& pat = pattern(p);
  // File.
  const int npatt = Run_Dimensions.NPATT;
  // The order of the tests matters: the bounds are checked first, so Patterns(p + 1) is only
  // looked up when it exists. The file stays open only if the next pattern has the same name and
  // extension.
  if (npatt <= 1 || p >= npatt || p + 1 > Job.Patterns.size() || file_key(Job.Patterns(p + 1)) != file_key(pat)) {
    Close_Data_File();
  } else {
    Keep_Data_Open = true;
  }
  // Thinning.
  if (pat.Ste > 1) {
    // Integer division drops an incomplete last group. With Ste = 3 and 10 points, n = 3 and the
    // old points 1, 4 and 7 remain; with 2 points none remain.
    const int n = pat.NPTS / pat.Ste;
    pat.Step = static_cast<float>(pat.Ste) * pat.Step;
    pat.Thmax = pat.Thmin + static_cast<float>(n - 1) * pat.Step;
    pat.NPTS = n;
    // Copying in place is possible because the source index o is always above k, so no point is
    // overwritten before it has been moved.
    for (int k = 2; k <= n; ++k) {
      const int o = 1 + pat.Ste * (k - 1);
      Y(k, p) = Y(o, p);
      VAR(k, p) = VAR(o, p);
      IWW(k, p) = IWW(o, p);
      TXV(k, p) = TXV(o, p);
    }
  }
  // Largest intensity over the whole column, entries beyond NPTS included.
  const int mx = point_capacity();
  // Starting from the lowest float rather than 0 lets a column of negative values report its own
  // maximum, such as -2 for -4, -9, -2.
  float ymax = -FLT_MAX;
  for (int i = 1; i <= mx; ++i) ymax = std::max(ymax, Y(i, p));
  // the entries the arrays have not grown to yet hold 0
  if (mx < Run_Dimensions.MaxPOINT) ymax = std::max(ymax, 0.0f);
  pat.Ymax = ymax;
  for (int i = 1; i <= mx; ++i) YC(i, p) = 0.0f;
  // One x past the last point: extrapolated from the last two, else repeated.
  const int n = pat.NPTS;
  // For x values ending in 28, 29 this stores 30. A pattern without points gets no extra x.
  if (n >= 2) TXV(n + 1, p) = 2.0f * TXV(n, p) - TXV(n - 1, p);
  else if (n == 1) TXV(2, p) = TXV(1, p);
}

// Sets the defaults before the reader runs, so a layout with uneven steps or its own variance
// factor can replace them, and nothing carries over from an earlier read.
void start_pattern(int p) {
  Refine_Pattern_Type& pat = pattern(p);
  pat.Const_Step = 1;
  pat.Var_Factor = 1.0f;
}

}  // namespace
}  // namespace data

void Close_Data_File() {
  // Text supplied by Read_Intensity_Text is marked open without a unit of its own, hence the
  // separate test for a connected unit.
  if (data::File.open && io::unit_connected(data::Data_Unit)) Close_Run_Unit(data::Data_Unit);
  data::File.open = false;
  data::File.lines.clear();
  data::File.lines.shrink_to_fit();
  data::File.next = 0;
  Keep_Data_Open = false;
}

void Read_Intensity_Data(int p) {
  data::start_pattern(p);
  if (!Keep_Data_Open || !data::File.open) {
    // The names of the file come from the job model unless a source is set.
    struct Source_Guard {
      bool installed = false;
      // Being a destructor, this also removes the temporary source when opening or loading ends in
      // an exception. A source set by someone else is left in place.
      ~Source_Guard() {
        if (installed) Pattern_File_Source = nullptr;
      }
    } guard;
    if (!Pattern_File_Source) {
      Pattern_File_Source = [](int n) -> Pattern_File_Ref {
        if (n < 1 || n > Job.Patterns.size()) return {};
        Refine_Pattern_Type& r = Job.Patterns(n);
        return {&r.Data_File_Name, &r.Data_File_Ext, &r.IRF_File_Name, r.Int};
      };
      guard.installed = true;
    }
    Keep_Data_Open = false;
    Data_Lines_Read = 0;
    korv::init_findfmt();
    // Clears any earlier error, so the flag tested after the opening speaks for this file alone.
    Clear_Run_Error();
    Open_File_By_Code(5, p, 0);
    if (Run_Error_Flag) data::stop(korv::trimmed(Run_Error_Message));
    data::load_unit(data::Data_Unit, Opened_File_Name);
  }
  data::read_open_data(p);
  data::closing_step(p);
}

void Read_Intensity_Text(int p, std::string_view text, std::string_view name) {
  data::start_pattern(p);
  if (!Keep_Data_Open || !data::File.open) {
    Keep_Data_Open = false;
    Data_Lines_Read = 0;
    korv::init_findfmt();
    data::File.lines.clear();
    data::File.next = 0;
    data::File.name = std::string(name);
    std::size_t a = 0;
    // Splits at each newline and drops one carriage return before it. Empty lines inside the text
    // are kept, but a final newline adds no extra line: "1 1 2\r\n3 4\n" gives two lines.
    while (a < text.size()) {
      std::size_t b = text.find('\n', a);
      if (b == std::string_view::npos) b = text.size();
      std::string_view l = text.substr(a, b - a);
      if (!l.empty() && l.back() == '\r') l.remove_suffix(1);
      data::File.lines.emplace_back(l);
      a = b + 1;
    }
    data::File.open = true;
  }
  data::read_open_data(p);
  data::closing_step(p);
}

}  // namespace refine
