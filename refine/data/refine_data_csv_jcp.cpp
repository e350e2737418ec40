// Measured patterns of laboratory diffractometers: the comma-separated
// export of the X'Celerator detector (.csv, a "[Scan points]" list after
// keyed header lines) and the keyed text export (.jcp, JCAMP-DX 4.24
// labelled data records, "##" keys, five intensities a record in the
// X++(Y..Y) form).  Both read from the open data file, list to .out and
// give every point its own abscissa.
#include <algorithm>
#include <string>

#include "korv_io_format.h"
#include "korv_io_units.h"
#include "korv_text.h"
#include "refine_data_input.h"
#include "refine_data_internal.h"

namespace refine {

namespace io = korv::io;

namespace {

using namespace data;

constexpr int Max_Line = 132;

// A line as the readers see it: cut at 132 characters.
std::string_view cut(std::string_view line) { return line.substr(0, std::min<std::size_t>(line.size(), Max_Line)); }

// The value of a key from column col to the last non-blank character; the
// item keeps its value when the text is no number.
void value_from(std::string_view line, int col, float& v) {
  float x = 0.0f;
  if (read_real(trim(columns(line, col, static_cast<int>(line.size()))), x) == io::io_ok) v = x;
}
void value_from(std::string_view line, int col, int& v) {
  int x = 0;
  if (read_int(trim(columns(line, col, static_cast<int>(line.size()))), x) == io::io_ok) v = x;
}

float variance(float y) { return y > 1.0e-5f ? y : 1.0f; }

// Header counts larger than the point arrays stop before any point is stored.
void check_capacity(int npts, std::string_view what) {
  if (npts <= max_point()) return;
  report_at_line(io::fmt("(a,a,i0,a,i0)", what, " announces ", npts, " points; the arrays hold ", max_point()));
  check_points(npts);
}

}  // namespace

void Count_Words(std::string_view text, int& count) {
  count = 1;
  const std::string_view s = trim(left_adjusted(text));
  const std::size_t n = s.size();
  if (n < 2) return;
  for (std::size_t k = 0; k + 1 < n; ++k)
    if (s[k] == ' ' && s[k + 1] != ' ') ++count;
}

void Read_CSV_Profile(int p) {
  Refine_Pattern_Type& pat = pattern(p);
  pat.Const_Step = 0;
  listing("");
  listing(" => Reading a profile DATA file in format: Philips_Xcelerator (csv)");
  std::string_view raw;
  for (;;) {
    if (next_line(raw) != io::io_ok) interrupted(" Error reading a profile CSV-DATA file: end of file!");
    const std::string_view line = cut(raw);
    if (begins(line, "Title 1")) {
      listing(" -> Title of data file: " + std::string(trim(columns(line, 8, Max_Line))));
    } else if (begins(line, "K-Alpha1 wavelength")) {
      float v = 0.0f;
      value_from(line, 21, v);
      io::write_fmt(Listing_Unit, "(a,f10.5)", " -> K-Alpha1 wavelength: ", v);
    } else if (begins(line, "K-Alpha2 wavelength")) {
      float v = 0.0f;
      value_from(line, 21, v);
      io::write_fmt(Listing_Unit, "(a,f10.5)", " -> K-Alpha2 wavelength: ", v);
    } else if (begins(line, "Ratio K-Alpha2/K-Alpha1")) {
      float v = 0.0f;
      value_from(line, 25, v);
      io::write_fmt(Listing_Unit, "(a,f10.5)", " -> Ratio K-Alpha2/K-Alpha1: ", v);
    } else if (begins(line, "Data angle range")) {
      float r[2] = {};
      if (read_reals(columns(line, 18, static_cast<int>(line.size())), r, 2) == io::io_ok) {
        pat.Thmin = r[0];
        pat.Thmax = r[1];
      }
      io::write_fmt(Listing_Unit, "(a,2f10.5)", " -> Data angle range: ", pat.Thmin, pat.Thmax);
    } else if (begins(line, "Scan step size")) {
      value_from(line, 16, pat.Step);
      io::write_fmt(Listing_Unit, "(a,f10.6)", " -> Scan step size: ", pat.Step);
    } else if (begins(line, "No. of points")) {
      value_from(line, 15, pat.NPTS);
      io::write_fmt(Listing_Unit, "(a,i5)", " -> No. of points: ", pat.NPTS);
    } else if (begins(line, "[Scan points]")) {
      break;
    }
  }
  const int npts = std::max(pat.NPTS, 0);
  check_capacity(npts, "The CSV header");
  if (next_line(raw) != io::io_ok) {
    // No column heading: no points (not the header's count of points never read).
    report_at_line("The CSV file ends before its column heading: no points");
    pat.NPTS = 0;
    return;
  }
  int n = 0;
  bool ended = false;  // the file ended before the header's count
  for (int i = 1; i <= npts; ++i) {
    // The end of the file or an unreadable line ends the point list; the
    // points before it are the pattern's.  Only the end of the file is told.
    if (next_line(raw) != io::io_ok) {
      ended = true;
      break;
    }
    const std::string_view line = cut(raw);
    float v[2] = {0.0f, 0.0f};
    const std::size_t c = line.find(',');
    bool ok;
    if (c != std::string_view::npos) {
      // the angle before the comma, the intensity after it
      std::string_view rest = line.substr(c + 1);
      const std::size_t c2 = rest.find(',');
      if (c2 != std::string_view::npos) rest = rest.substr(0, c2);
      ok = read_real(trim(line.substr(0, c)), v[0]) == io::io_ok && read_real(trim(rest), v[1]) == io::io_ok;
    } else {
      ok = read_reals(line, v, 2) == io::io_ok;
    }
    if (!ok) break;
    TXV(i, p) = v[0];
    Y(i, p) = v[1];
    VAR(i, p) = variance(v[1]);
    n = i;
  }
  if (ended)
    report_at_line(io::fmt("(a,i0,a,i0,a)", "The CSV point list ends after ", n, " of the ", npts,
                           " points of its header: the pattern has those read"));
  pat.NPTS = n;
}

void Read_JCP_Profile(int p) {
  Refine_Pattern_Type& pat = pattern(p);
  pat.Const_Step = 0;
  listing("");
  listing(" => Reading a profile DATA file in format: PANalytical-JCP");
  std::string_view raw;
  for (;;) {
    if (next_line(raw) != io::io_ok) interrupted(" Error reading a profile JCP-DATA file: end of file!");
    const std::string_view line = cut(raw);
    if (begins(line, "## END=")) break;
    if (begins(line, "## TITLE=")) {
      listing(" -> Title: " + std::string(trim(columns(line, 10, Max_Line))));
    } else if (begins(line, "##$WAVELENGTH ALPHA1=")) {
      float v = 0.0f;
      value_from(line, 22, v);
      io::write_fmt(Listing_Unit, "(a,f10.5)", " -> K-Alpha1 wavelength: ", v);
    } else if (begins(line, "##$WAVELENGTH ALPHA2=")) {
      float v = 0.0f;
      value_from(line, 22, v);
      io::write_fmt(Listing_Unit, "(a,f10.5)", " -> K-Alpha2 wavelength: ", v);
    } else if (begins(line, "##$INTENSITY RATIO ALPHA2/ALPHA1=")) {
      float v = 0.0f;
      value_from(line, 34, v);
      io::write_fmt(Listing_Unit, "(a,f10.5)", " -> Ratio K-Alpha2/K-Alpha1: ", v);
    } else if (begins(line, "## FIRSTX=")) {
      value_from(line, 11, pat.Thmin);
      io::write_fmt(Listing_Unit, "(a,f10.5)", " -> Initial angle: ", pat.Thmin);
    } else if (begins(line, "## LASTX= ")) {
      value_from(line, 11, pat.Thmax);
      io::write_fmt(Listing_Unit, "(a,f10.5)", " -> Final   angle: ", pat.Thmax);
    } else if (begins(line, "## DELTAX=")) {
      value_from(line, 11, pat.Step);
      io::write_fmt(Listing_Unit, "(a,f10.6)", " -> Scan step size: ", pat.Step);
    } else if (begins(line, "## NPOINTS=")) {
      value_from(line, 12, pat.NPTS);
      io::write_fmt(Listing_Unit, "(a,i5)", " -> No. of points: ", pat.NPTS);
    } else if (begins(line, "## XYDATA= X++<Y..Y>")) {
      const int npts = std::max(pat.NPTS, 0);
      check_capacity(npts, "The JCP header");
      // Records (F9.3,1X,5F11.3): x of the first value, five intensities;
      // one record at least, then while its first point is within NPTS.
      // The last record may fill points past NPTS; none past the arrays.
      const int cap = point_capacity();
      int i = 1;
      do {
        if (next_line(raw) != io::io_ok) interrupted(" Error reading a profile JCP-DATA file: end of file!");
        const std::string_view rec = cut(raw);
        // A field that cannot be read ends the record: the fields after it
        // leave their points as they were.
        float v = 0.0f;
        if (fixed_real(rec, 1, 9, 3, v) == io::io_ok) {
          if (i <= cap) TXV(i, p) = v;
          for (int j = 0; j < 5; ++j) {
            if (fixed_real(rec, 11 + 11 * j, 11, 3, v) != io::io_ok) break;
            if (i + j <= cap) Y(i + j, p) = v;
          }
        }
        for (int j = 1; j <= 4 && i + j <= cap; ++j) TXV(i + j, p) = TXV(i, p) + static_cast<float>(j) * pat.Step;
        i += 5;
      } while (i <= npts);
    }
  }
  // The header's count, also without a point block, must fit the arrays.
  const int npts = std::max(pat.NPTS, 0);
  check_capacity(npts, "The JCP header");
  pat.NPTS = npts;
  for (int i = 1; i <= npts; ++i) VAR(i, p) = variance(Y(i, p));
}

}  // namespace refine
