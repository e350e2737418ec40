/*
 * Reads curves of G against r from text files into a PDF_Pattern and writes observed and
 * calculated curves back out as text. The pattern readers gather r, G and sigma as doubles, then
 * hand them to Fill_Pattern, which rejects empty sets and non-positive sigmas, sizes the arrays
 * and has the r grid checked for even spacing. A free-form table takes two steps:
 * Read_Two_Column_File builds it and Pattern_From_Table turns it into a pattern. Failures are
 * reported through the shared error flag and message as well as through a result, so a caller
 * resets that pair with init_err_pdf before a new run.
 */
#include "pdf_pattern.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <limits>

#include "korv_file_names.h"
#include "korv_io_format.h"
#include "korv_io_units.h"
#include "korv_messages.h"
#include "korv_string_utilities.h"
#include "korv_text.h"

namespace pdf {

// Shared by all routines here. A later success does not clear it: after one failed read the flag
// stays true through good reads until init_err_pdf runs, so the ok results tell which call failed.
bool PDF_Error_Flag = false;
std::string PDF_Error_Message = std::string(150, ' ');

void init_err_pdf() {
  PDF_Error_Flag = false;
  PDF_Error_Message.assign(150, ' ');
}

void set_pdf_error(std::string_view text) {
  PDF_Error_Flag = true;
  korv::set_text(PDF_Error_Message, text);
}

namespace {

// Start value for the minimum, and negated for the maximum, so that the first G compared replaces
// both.
constexpr float huge_real = std::numeric_limits<float>::max();

// Opens a file for reading on a free unit; -1 (error pair set) when it cannot.
int Open_Old(std::string_view name) {
  int lun = 0;
  korv::get_logunit(lun);
  korv::io::OpenSpec how{korv::io::FileStatus::Old, korv::io::FileAction::Read};
  // The unit number is tested first, so no open is tried when no unit was free; both failures
  // share one message.
  if (lun < 0 || korv::io::open_unit(lun, korv::trimmed(name), how) != korv::io::io_ok) {
    set_pdf_error("Error opening the file: " + std::string(korv::trimmed(name)));
    return -1;
  }
  return lun;
}

// Counterpart of Open_Old for output, with the same -1 and error pair on failure. The name is used
// as given, so callers trim it first.
int Open_New(std::string_view name) {
  int lun = 0;
  korv::get_logunit(lun);
  korv::io::OpenSpec how{korv::io::FileStatus::Replace, korv::io::FileAction::Write};
  // A missing unit is turned into a failed open, which lets one branch below handle both cases.
  const int st = lun < 0 ? korv::io::io_open_failed : korv::io::open_unit(lun, name, how);
  if (st != korv::io::io_ok) {
    set_pdf_error("Error opening the file: " + std::string(name));
    return -1;
  }
  return lun;
}

// Sigma of a file without errors: 5 % of G above a base 1 % of the span below
// the smallest G.
// the smallest G of the whole file (span), for the kept values y.
void Sigma_From_Span(const std::vector<double>& span, const std::vector<double>& y, std::vector<double>& z) {
  z.assign(y.size(), 0.0);
  // Without a span the sigmas stay 0, which Fill_Pattern refuses for any kept point.
  if (span.empty()) return;
  auto [lo, hi] = std::minmax_element(span.begin(), span.end());
  // The extra 1 % keeps sigma above 0 at the smallest G. With G from -2 to 8 the base is -2.1, so
  // G = -2 gets 0.005 and G = 8 gets 0.505. If all G are equal the span is 0, every sigma is 0 and
  // the pattern is rejected.
  double y0 = *lo - 0.01 * (*hi - *lo);
  for (size_t k = 0; k < y.size(); ++k) z[k] = 0.05 * (y[k] - y0);
}

// Copies the kept points into the pattern and sets its statistics.
bool Fill_Pattern(PDF_Pattern& pat, const std::vector<double>& x, const std::vector<double>& y,
                  const std::vector<double>& z) {
  int n = static_cast<int>(x.size());
  if (n < 1) {
    set_pdf_error("No data point of the file '" + std::string(korv::trimmed(pat.Filename)) +
                  "' lies within the requested range");
    return false;
  }
  for (int k = 0; k < n; ++k)
    if (!(z[static_cast<size_t>(k)] > 0.0)) {
      set_pdf_error("The standard deviation of the point at r = " + korv::io::fmt("(f10.5)", x[static_cast<size_t>(k)]) +
                    " of the file '" + std::string(korv::trimmed(pat.Filename)) + "' is not positive");
      return false;
    }
  Allocate_PDF_Pattern(pat, n);
  // The pattern arrays count from 1, the vectors from 0.
  for (int k = 1; k <= n; ++k) {
    pat.r(k) = static_cast<float>(x[k - 1]);
    pat.Gobs(k) = static_cast<float>(y[k - 1]);
    pat.Sigma(k) = static_cast<float>(z[k - 1]);
  }
  return Set_PDF_Grid_Statistics(pat);
}

}  // namespace

// Reads up to max numbers separated by blanks, tabs, commas or carriage returns and returns how
// many it stored. It stops at the first word that is not wholly a finite number: "1.0, 2.5 abc 4"
// gives 2, and the entries of values beyond that count keep their old contents.
int Read_Free_Numbers(std::string_view line, double* values, int max) {
  int n = 0;
  size_t i = 0;
  while (n < max) {
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t' || line[i] == ',' || line[i] == '\r')) ++i;
    if (i >= line.size()) break;
    size_t j = i;
    while (j < line.size() && line[j] != ' ' && line[j] != '\t' && line[j] != ',' && line[j] != '\r') ++j;
    std::string word(line.substr(i, j - i));
    for (char& c : word)
      if (c == 'd' || c == 'D') c = 'e';
    char* end = nullptr;
    double v = std::strtod(word.c_str(), &end);
    // The end pointer catches trailing text such as "12abc"; the finite test catches "nan", "inf"
    // and overflow such as 1d400.
    if (end != word.c_str() + word.size() || !std::isfinite(v)) break;
    values[n++] = v;
    i = j;
  }
  return n;
}

void Allocate_PDF_Pattern(PDF_Pattern& pat, int count) {
  // A negative count means the size already in npts is used; 0 is taken as given and ends in the
  // error below, with the old arrays left in place.
  if (count >= 0) pat.npts = count;
  if (pat.npts < 1) {
    pat.npts = 0;
    korv::io::write_line(korv::io::stdout_unit, "    Attempt to allocate PDF_Pattern with 0-dimension ");
    set_pdf_error("Attempt to allocate PDF_Pattern with 0-dimension ");
    return;
  }
  // All four arrays start at zero, so Gcalc is defined before any calculation fills it.
  pat.Gobs = korv::Array1<float>(pat.npts, 0.0f);
  pat.Gcalc = korv::Array1<float>(pat.npts, 0.0f);
  pat.r = korv::Array1<float>(pat.npts, 0.0f);
  pat.Sigma = korv::Array1<float>(pat.npts, 0.0f);
}

// Releases the arrays but keeps npts, so Allocate_PDF_Pattern with a negative count gives the same
// size again.
void Deallocate_PDF_Pattern(PDF_Pattern& pat) {
  pat.Gobs = {};
  pat.Gcalc = {};
  pat.r = {};
  pat.Sigma = {};
}

// Derives the G range, the sum of absolute G, the r limits and the mean step, then checks each
// interval against that step. False means an empty pattern, for which no message is set, or an
// uneven grid, for which one is.
bool Set_PDF_Grid_Statistics(PDF_Pattern& pat) {
  pat.ymin = huge_real;
  pat.ymax = -huge_real;
  // Summed in double so that many small terms do not lose digits, then stored as float.
  double sum = 0.0;
  for (int k = 1; k <= pat.npts; ++k) {
    pat.ymin = std::min(pat.ymin, pat.Gobs(k));
    pat.ymax = std::max(pat.ymax, pat.Gobs(k));
    sum += std::fabs(pat.Gobs(k));
  }
  pat.SumAbs = static_cast<float>(sum);
  if (pat.npts < 1) return false;
  int n = pat.npts;
  pat.rmin = pat.r(1);
  pat.rmax = pat.r(n);
  // n points span n - 1 intervals.
  pat.step = n > 1 ? (pat.r(n) - pat.r(1)) / static_cast<float>(n - 1) : 0.0f;
  for (int k = 2; k <= n; ++k) {
    float d = pat.r(k) - pat.r(k - 1);
    // Each interval may differ from the mean by 1 %. For r = 1.00, 1.01, 1.03 the mean is 0.015
    // and the first interval 0.01 is off by 0.005, far above 0.00015, so the grid fails. The first
    // test also refuses repeated, falling or NaN r values. A single point has no interval and
    // passes.
    if (!(d > 0.0f) || std::fabs(d - pat.step) > 0.01f * pat.step) {
      auto num = [](double v) { return std::string(korv::trimmed(korv::adjustl(korv::io::fmt("(f10.5)", v)))); };
      set_pdf_error("Uneven r grid: the step from r = " + num(pat.r(k - 1)) + " to " + num(pat.r(k)) + " is " +
                    num(d) + ", the mean step " + num(pat.step) + " (file '" +
                    std::string(korv::trimmed(pat.Filename)) + "')");
      return false;
    }
  }
  return true;
}

void Read_GR_File(PDF_Pattern& pat, float rmin, float rmax, bool& ok) {
  ok = false;
  int lun = Open_Old(pat.Filename);
  if (lun < 0) return;
  std::string line;
  int L = 0;  // the file's lines
  while (korv::io::read_line(lun, line) == korv::io::io_ok) ++L;
  korv::io::rewind_unit(lun);
  bool four = false, header_end = false;
  int i = 0;
  while (korv::io::read_line(lun, line) == korv::io::io_ok) {
    ++i;
    size_t at = line.find("start data");
    if (at != std::string::npos) {
      header_end = true;
      // The search starts at the second character, so "##### start data" selects four columns,
      // while "#### start data" at the very start of the line leaves two.
      four = line.size() > 1 && line.find("#### start data", 1) != std::string::npos;
      break;
    }
  }
  // The rows the file holds after its header: L - i - 4, two fewer in the
  // four-column form; the whole file without a header.
  int count = L;
  if (header_end) count = L - i - 4 - (four ? 2 : 0);
  if (!header_end) {
    korv::Print_Message(" ");
    korv::Print_Message("    Warning: There is no end in the header!!!");
    korv::Print_Message("    Will try to read 2 columns format from file beginning!!!");
    korv::Print_Message(" ");
    // The header search has run to the end of the file, so reading must start over.
    korv::io::rewind_unit(lun);
  }
  std::vector<double> x, y, z, all_y;
  double v[4];
  int k = 0;
  while (korv::io::read_line(lun, line) == korv::io::io_ok) {
    // Lines starting with '#' are passed over before the counter moves, so they do not use up the
    // row limit.
    if (!line.empty() && line[0] == '#') continue;
    if (++k > count) break;
    int want = four ? 4 : 2;
    if (Read_Free_Numbers(line, v, want) < want) break;
    // Stored before the range tests, so the sigma base also sees points below rmin and the first
    // one above rmax.
    all_y.push_back(v[1]);
    // Ends the read instead of skipping the row, which relies on r rising through the file.
    if (v[0] > rmax) break;
    if (v[0] < rmin) continue;
    x.push_back(v[0]);
    y.push_back(v[1]);
    // In the four-column form the fourth number is sigma and the third is unused; otherwise the 0
    // is a placeholder that Sigma_From_Span replaces.
    z.push_back(four ? v[3] : 0.0);
  }
  korv::io::close_unit(lun);
  if (!four) {
    // The span of G over the rows of the count gives the base of the error
    // estimate; rows not read count as 0.
    if (static_cast<int>(all_y.size()) < count) all_y.resize(static_cast<size_t>(count), 0.0);
    Sigma_From_Span(all_y, y, z);
  }
  ok = Fill_Pattern(pat, x, y, z);
}

// Takes the whole file with no r limits: r, G and sigma, or r and G with an estimated sigma. The
// whole text is held in memory first, so the column form can be chosen from the first line after
// the header.
void Read_PDF_Data_File(PDF_Pattern& pat, bool& ok) {
  ok = false;
  int lun = Open_Old(pat.Filename);
  if (lun < 0) return;
  std::vector<std::string> lines;
  std::string line;
  while (korv::io::read_line(lun, line) == korv::io::io_ok) lines.push_back(line);
  korv::io::close_unit(lun);
  korv::io::write_line(6, " => Numer of lines read in the file '" + std::string(korv::trimmed(pat.Filename)) + "' :" +
                              korv::io::fmt("(i6)", static_cast<int>(lines.size())));
  if (lines.empty()) korv::io::write_line(korv::io::stdout_unit, "    Attempt to allocate PDF_Pattern with 0-dimension ");
  size_t h = 0;
  while (h < lines.size() && !lines[h].empty() && (lines[h][0] == '!' || lines[h][0] == '#')) ++h;
  if (lines.size() < h + 31) {
    set_pdf_error("The file '" + std::string(korv::trimmed(pat.Filename)) + "' holds fewer than 30 points");
    return;
  }
  double v[3];
  // The size test above guarantees that this line exists. It settles the form for the whole file:
  // in the three-column form a later line with two numbers ends the data.
  int first = Read_Free_Numbers(lines[h], v, 3);
  std::vector<double> x, y, z;
  if (first == 3) {
    for (size_t k = h; k < lines.size(); ++k) {
      if (Read_Free_Numbers(lines[k], v, 3) < 3) break;
      x.push_back(v[0]);
      y.push_back(v[1]);
      z.push_back(v[2]);
    }
  } else {
    for (size_t k = h; k < lines.size(); ++k) {
      if (Read_Free_Numbers(lines[k], v, 2) < 2) break;
      x.push_back(v[0]);
      y.push_back(v[1]);
    }
    if (!y.empty()) {
      auto [lo, hi] = std::minmax_element(y.begin(), y.end());
      double y0 = *lo - 0.01 * (*hi - *lo);
      // Here sigma is a square root, unlike in Sigma_From_Span. With G from 0 to 100 the base is
      // -1, so G = 0 gets 1 and G = 99 gets 10. Equal G values give 0 and are refused in
      // Fill_Pattern.
      for (double g : y) z.push_back(std::sqrt(g - y0));
    }
  }
  ok = Fill_Pattern(pat, x, y, z);
}

// Loads a table of any number of columns, one row per data line. The outputs are cleared first, so
// a failed open leaves them empty; if some cell cannot be read, the table and dims stay filled but
// ok remains false. ok may be null, and the error flag then carries the result.
void Read_Two_Column_File(std::string_view filename, korv::Array2<float>& table, korv::Vec<int, 2>& dims, bool* ok,
                          char sep, char comments) {
  table = {};
  dims = {};
  if (ok) *ok = false;
  int lun = Open_Old(filename);
  if (lun < 0) return;
  std::string markers = "_;!#";
  if (comments != '\0') markers += comments;
  std::vector<std::string> data;
  std::string line;
  using korv::io::write_line;
  int nlines = 0;
  for (;;) {
    const int ios = korv::io::read_line(lun, line);
    if (ios == korv::io::io_end || ios == korv::io::io_not_connected) break;
    if (ios != korv::io::io_ok) {
      // A record that does not read is reported with its text and the read
      // goes on past it; any other failure ends the read (every further
      // read would fail alike).
      write_line(6, "");
      write_line(6, "  Warning: there is something wrong during reading of the file !!!");
      write_line(6, "");
      write_line(6, "");
      write_line(6, korv::io::fmt("(a,i3)", "  ios = ", ios));
      write_line(6, "");
      write_line(6, "");
      write_line(6, "  junk line: ");
      write_line(6, line);
      write_line(6, "");
      // An overlong record falls through and is treated like any other line, cut to 100
      // characters.
      if (ios != korv::io::io_record_too_long) break;
    }
    if (line.size() > 100) line.resize(100);  // the records are read 100 characters wide
    // This is a warning alone; lines past the limit are still kept.
    if (++nlines > 10000) {
      write_line(6, "");
      write_line(6, korv::io::fmt("(a,i5,a)", "  Warning: the file seems to have over ", 10000, " lines !!!"));
      write_line(6, "");
    }
    std::string packed;
    for (char c : line)
      if (static_cast<unsigned char>(c) > 32) packed += c;
    if (packed.empty()) continue;  // leading or inner blank line
    if (markers.find(packed[0]) != std::string::npos || std::isalpha(static_cast<unsigned char>(packed[0]))) continue;
    // The original line is kept, not the packed one, since the separators are still needed.
    data.push_back(line);
  }
  korv::io::close_unit(lun);
  if (data.empty()) {
    set_pdf_error("The file '" + std::string(korv::trimmed(filename)) + "' holds no data line");
    return;
  }
  // With a blank separator, runs of blanks and tabs count as one. With another one, empty inner
  // fields are kept so columns do not shift: "1,,3" split at ',' gives three fields, the middle
  // one empty. An empty last field is dropped.
  auto split = [sep](const std::string& s) {
    std::vector<std::string> fields;
    std::string cur;
    bool blank_sep = sep == ' ';
    for (char c : s) {
      bool is_sep = blank_sep ? (c == ' ' || c == '\t') : c == sep;
      if (is_sep) {
        if (!cur.empty() || !blank_sep) fields.push_back(cur);
        cur.clear();
      } else if (c != '\r') {
        cur += c;
      }
    }
    if (!cur.empty()) fields.push_back(cur);
    return fields;
  };
  int rows = static_cast<int>(data.size());
  // The first data line fixes the column count; extra fields on later lines are ignored, missing
  // ones count as unread.
  int cols = static_cast<int>(split(data[0]).size());
  table = korv::Array2<float>(rows, cols, 0.0f);
  dims(1) = rows;
  dims(2) = cols;
  bool all = true;
  for (int i = 1; i <= rows; ++i) {
    auto fields = split(data[static_cast<size_t>(i - 1)]);
    for (int j = 1; j <= cols; ++j) {
      double v = 0.0;
      if (j > static_cast<int>(fields.size()) || Read_Free_Numbers(fields[static_cast<size_t>(j - 1)], &v, 1) != 1) {
        // The cell keeps its 0 and the loop goes on, so everything readable is still stored.
        all = false;
        continue;
      }
      table(i, j) = static_cast<float>(v);
    }
  }
  if (!all) {
    korv::io::write_line(6, "");
    korv::io::write_line(6, "  Warning: didn''t read everything!!!");
    korv::io::write_line(6, "");
    set_pdf_error("Warning: didn't read everything!!! (file '" + std::string(korv::trimmed(filename)) + "')");
    return;
  }
  korv::io::write_line(6, " => Finished reading the file '" + std::string(korv::trimmed(filename)) + "'");
  if (ok) *ok = true;
}

void Pattern_From_Table(PDF_Pattern& pat, const korv::Array2<float>& table, const korv::Vec<int, 2>& dims,
                        float rmin, float rmax, bool& ok) {
  ok = false;
  if (dims(2) < 2) {
    set_pdf_error("The data file '" + std::string(korv::trimmed(pat.Filename)) + "' has fewer than two columns");
    return;
  }
  std::vector<double> x, y, z, all_y;
  // The span covers all rows, so the sigma of a point does not change with the chosen r range.
  for (int i = 1; i <= dims(1); ++i) all_y.push_back(table(i, 2));
  for (int i = 1; i <= dims(1); ++i) {
    // Both limits are inclusive. Rows outside are skipped without ending the loop, but the kept r
    // must still rise evenly to pass Fill_Pattern.
    if (table(i, 1) < rmin || table(i, 1) > rmax) continue;
    x.push_back(table(i, 1));
    y.push_back(table(i, 2));
  }
  Sigma_From_Span(all_y, y, z);
  ok = Fill_Pattern(pat, x, y, z);
}

namespace {

// The point lines of a writer: r as `r_format` from column 3, the values
// from column `at`, over the last decimals of r.  Where some r has a digit
// other than 0 there, every r keeps its field whole and the values follow.
template <class Values>
std::vector<std::string> Point_Lines(const PDF_Pattern& pat, const char* r_format, size_t at, Values values) {
  std::vector<std::string> heads, tails;
  // One answer for the whole file, so all lines share a layout; that is why the lines are joined
  // in a second loop.
  bool over = true;
  for (int k = 1; k <= pat.npts; ++k) {
    heads.push_back(korv::io::fmt(r_format, pat.r(k)));
    tails.push_back(values(k));
    const std::string& h = heads.back();
    // Tests the characters from column `at` on. With "(2x,f12.5)" and at = 13 these are the last
    // two decimals: 1.25000 can lose its "00", 1.23456 cannot. A '*' marks a number too wide for
    // its field, which also keeps the fields whole.
    over = over && h.find('*') == std::string::npos && h.find_first_not_of('0', at - 1) == std::string::npos;
  }
  std::vector<std::string> lines(heads.size());
  for (size_t k = 0; k < heads.size(); ++k) lines[k] = (over ? heads[k].substr(0, at - 1) : heads[k]) + tails[k];
  return lines;
}

}  // namespace

// Writes r, Gcalc and Sigma under a fixed header. A blank name is replaced by one built from the
// pattern's own file name with "_gr.dat" at the end.
bool Write_Calculated_PDF(const PDF_Pattern& pat, std::string_view name) {
  std::string file(korv::trimmed(name));
  if (file.empty()) {
    file = std::string(korv::without_extension(korv::trimmed(pat.Filename))) + "_gr.dat";
  }
  int lun = Open_New(file);
  if (lun < 0) return false;
  using korv::io::write_line;
  int ios = 0;
  ios |= write_line(lun, "XYDATA");
  ios |= write_line(lun, "TITLE Calculated PDF(r) for '" + std::string(korv::trimmed(pat.Filename)) + "'");
  ios |= write_line(lun, "Scattering variable: Distance");
  ios |= write_line(lun, "# R           Gcalc(R)");
  ios |= write_line(lun, korv::io::fmt("(a,i6)", "NPOINTS: ", pat.npts));
  ios |= write_line(lun, "Legend_X    Distance");
  ios |= write_line(lun, "Legend_Y      G(R)");
  // Gcalc and Sigma from column 13, over the last two decimals of r.
  for (const std::string& line : Point_Lines(pat, "(2x,f12.5)", 13, [&](int k) {
         return korv::io::fmt("(2f13.6)", pat.Gcalc(k), pat.Sigma(k));
       }))
    ios |= write_line(lun, line);
  // The status of each write and of the close is merged into ios, so one test covers a failure at
  // any point, including one that shows up at closing. The file is not removed then.
  ios |= korv::io::close_unit(lun);
  if (ios != 0) {
    set_pdf_error("Error writing the file: " + file);
    return false;
  }
  return true;
}

// Writes r, Gobs, Sigma and Gcalc, with one header line per phase. A name that already contains
// ".prf" is kept; "run" becomes "run.prf".
bool Write_PDF_Profile(const PDF_Pattern& pat, std::string_view name, const std::vector<std::string>& phase_titles,
                       const std::vector<std::string>& pair_files) {
  std::string file(korv::trimmed(name));
  if (file.find(".prf") == std::string::npos) file += ".prf";
  int lun = Open_New(file);
  if (lun < 0) return false;
  using korv::io::write_line;
  int ios = 0;
  ios |= write_line(lun, "Title: Observed-Calculated PDF(r) for " + std::string(korv::trimmed(pat.Filename)));
  ios |= write_line(lun, "# R           Gobs(R)       Sigma(Gobs)    Gcalc(R)");
  for (size_t p = 0; p < phase_titles.size(); ++p) {
    // The list of pair files may be shorter than the titles; the remaining phases get an empty
    // file name.
    std::string pf = p < pair_files.size() ? std::string(korv::trimmed(pair_files[p])) : std::string();
    ios |= write_line(lun, "Pairs file for phase '" + std::string(korv::trimmed(phase_titles[p])) + "' : " + pf);
  }
  ios |= write_line(lun, korv::io::fmt("(a,i6)", "NPOINTS: ", pat.npts));
  ios |= write_line(lun, "Legend_X    Distance(Angstroms)");
  ios |= write_line(lun, "Legend_Y      G(R)");
  // Gobs, Sigma and Gcalc from column 12, over the last decimal of r.
  for (const std::string& line : Point_Lines(pat, "(2x,f10.5)", 12, [&](int k) {
         return korv::io::fmt("(3f12.6)", pat.Gobs(k), pat.Sigma(k), pat.Gcalc(k));
       }))
    ios |= write_line(lun, line);
  ios |= korv::io::close_unit(lun);
  if (ios != 0) {
    set_pdf_error("Error writing the file: " + file);
    return false;
  }
  return true;
}

}  // namespace pdf
