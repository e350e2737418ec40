// PANalytical exports (Ins 13): the XML export (.xrdml, the public XRDML
// schema) and the UDF text export (.udf); the choice by extension, which also
// reaches the comma-separated (.csv) and keyed (.jcp) readers of
// refine_data_csv_jcp.cpp.
#include <algorithm>
#include <cmath>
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

std::string_view between(std::string_view line, std::string_view open, std::string_view close) {
  const std::size_t a = line.find(open);
  if (a == std::string_view::npos) return {};
  const std::size_t s = a + open.size();
  const std::size_t b = line.find(close, s);
  return line.substr(s, b == std::string_view::npos ? std::string_view::npos : b - s);
}

int count_values(std::string_view s) {
  int n = 0;
  bool in = false;
  for (char c : s) {
    const bool blank = c == ' ' || c == '\t' || c == '\r' || c == '\n';
    if (!blank && !in) ++n;
    in = !blank;
  }
  return n;
}

constexpr std::string_view Counts_Tag = "<intensities unit=\"counts\">";

}  // namespace

void Read_XRDML_Data(int p) {
  Refine_Pattern_Type& pat = pattern(p);
  std::string_view line;
  int scans = 0;
  while (next_line(line) == io::io_ok) {
    if (line.find("</xrdMeasurement>") != std::string_view::npos) break;
    if (line.find(Counts_Tag) != std::string_view::npos) ++scans;
  }
  rewind_file();
  auto find = [&](std::string_view tag, std::string_view msg) {
    for (;;) {
      if (next_line(line) != io::io_ok) interrupted(msg);
      if (line.find(tag) != std::string_view::npos) return;
    }
  };
  constexpr std::string_view E = " Error reading a profile XRDML-DATA file: ";
  find("<positions axis=\"2Theta\" unit=\"deg\">", std::string(E) + "end of file while trying to read Wavelength");
  find("<startPosition>", std::string(E) + "<startPosition> string not found!");
  if (read_real(trim(between(line, "<startPosition>", "</startPosition>")), pat.Thmin) != io::io_ok)
    interrupted(std::string(E) + "<startPosition> cannot be read");
  find("<endPosition>", std::string(E) + "<endPosition> string not found!");
  if (read_real(trim(between(line, "<endPosition>", "</endPosition>")), pat.Thmax) != io::io_ok)
    interrupted(std::string(E) + "<endPosition> cannot be read");
  if (scans == 0) interrupted(std::string(E) + "<intensities unit=\"counts\"> string not found!");
  for (int s = 1; s <= scans; ++s) {
    find(Counts_Tag, std::string(E) + "<intensities unit=\"counts\"> string not found!");
    const std::string_view text = left_adjusted(between(line, Counts_Tag, "</intensities>"));
    if (s == 1) {
      pat.NPTS = count_values(text);
      if (pat.NPTS < 1) interrupted(std::string(E) + "error reading the intensities");
      check_points(pat.NPTS);
      pat.Step = pat.NPTS > 1 ? (pat.Thmax - pat.Thmin) / static_cast<float>(pat.NPTS - 1) : 0.0f;
    }
    const int np = pat.NPTS;
    int k = 0;
    std::size_t i = 0;
    while (k < np) {
      while (i < text.size() && (text[i] == ' ' || text[i] == '\t' || text[i] == '\r')) ++i;
      if (i >= text.size()) break;
      std::size_t j = i;
      while (j < text.size() && text[j] != ' ' && text[j] != '\t' && text[j] != '\r') ++j;
      float v = 0.0f;
      if (read_real(text.substr(i, j - i), v) != io::io_ok) break;
      ++k;
      Y(k, p) = s == 1 ? v : Y(k, p) + v;
      i = j;
    }
    if (k < np) interrupted(std::string(E) + "error reading the intensities");
  }
  for (int i = 1; i <= pat.NPTS; ++i) {
    TXV(i, p) = pat.Thmin + static_cast<float>(i - 1) * pat.Step;
    VAR(i, p) = Y(i, p) > 1.0e-5f ? Y(i, p) : 1.0f;
  }
}

// UDF text export: keyword lines "Key,value,/" up to the line "RawScan", then
// the counts, 8 to a line in fields of 8 characters separated by one
// character ((7(f8.0,tr1),f8.0)), the last line holding the rest.  The point
// count follows from the range and the step, so both must come before the
// counts; a count that cannot be read stops the run naming its line.
void Read_UDF_Data(int p) {
  Refine_Pattern_Type& pat = pattern(p);
  constexpr std::string_view E = " Error reading a profile UDF-DATA file: ";
  listing("");
  listing(" => Reading a profile DATA file in format: PANalytical-UDF");
  pat.Const_Step = 1;
  // The value of a keyword line: columns col .. L-2 (the closing ",/" dropped).
  auto value_text = [](std::string_view line, int col) {
    const int L = static_cast<int>(trim(line).size());
    return columns(line, col, L - 2);
  };
  auto echo = [](std::string_view head, std::string_view text, std::string_view format) {
    float v = 0.0f;
    if (read_real(trim(text), v) == io::io_ok)
      io::write_fmt(Listing_Unit, format, head, v);
    else
      listing(head);  // an empty or unreadable value: the heading alone
  };
  int npts = -1;  // no step line yet
  std::string_view line;
  for (;;) {
    if (next_line(line) != io::io_ok) interrupted(std::string(E) + "end of file!");
    if (begins(line, "RawScan")) break;
    if (begins(line, "SampleIdent,")) {
      listing(" -> Sample Identification: " + std::string(trim(columns(line, 13, 132))));
    } else if (begins(line, "LabdaAlpha1,")) {
      echo(" -> K-Alpha1 wavelength: ", value_text(line, 23), "(a,f10.5)");
    } else if (begins(line, "LabdaAlpha2,")) {
      echo(" -> K-Alpha2 wavelength: ", value_text(line, 23), "(a,f10.5)");
    } else if (begins(line, "RatioAlpha21,")) {
      echo(" -> Ratio K-Alpha2/K-Alpha1: ", value_text(line, 14), "(a,f10.5)");
    } else if (begins(line, "DataAngleRange,")) {
      const std::string_view t = value_text(line, 16);
      const std::size_t c = t.find(',');
      float a = 0.0f, b = 0.0f;
      if (c == std::string_view::npos || read_real(trim(t.substr(0, c)), a) != io::io_ok ||
          read_real(trim(t.substr(c + 1)), b) != io::io_ok)
        interrupted(std::string(E) + "end of file! (the data angle range cannot be read)");
      pat.Thmin = a;
      pat.Thmax = b;
      io::write_fmt(Listing_Unit, "(a,2f10.5)", " -> Data angle range: ", pat.Thmin, pat.Thmax);
    } else if (begins(line, "ScanStepSize,")) {
      float step = 0.0f;
      if (read_real(trim(value_text(line, 14)), step) != io::io_ok)
        interrupted(std::string(E) + "end of file! (the scan step size cannot be read)");
      // the number of points from the range read so far, which divides by
      // the step (a negative one with a descending range is a descending scan)
      // (an infinite one would put every position at no number)
      if (step == 0.0f || !std::isfinite(step))
        stop_at_line(std::string(E) + "the scan step size must be a finite number other than 0");
      pat.Step = step;
      io::write_fmt(Listing_Unit, "(a,f10.6)", " -> Scan step size: ", pat.Step);
      npts = count_from_range(pat.Thmin, pat.Step, pat.Thmax, 1.2f);
      if (npts < 1) stop_at_line(std::string(E) + "the data angle range and step give no points");
      io::write_fmt(Listing_Unit, "(a,i5)", " -> No. of points: ", npts);
      check_points(npts);
    }
  }
  // Without a step line the number of points stays as it was for the
  // pattern; a pattern of no points could not be refined.
  if (npts < 0) {
    npts = pat.NPTS;
    if (npts < 1) stop_at_line(std::string(E) + "RawScan comes before the scan step size: the pattern has no points");
    check_points(npts);
  }
  // The counts, 8 fields of 8 characters every 9 columns; a field that holds
  // no number ends its line, the counts after it keeping their contents.
  for (int first = 1; first <= npts; first += 8) {
    if (next_line(line) != io::io_ok)
      interrupted(io::fmt("(a,a,i0,a,i0)", E, "end of file after ", first - 1, " of the counts, expected ", npts));
    const int last = std::min(first + 7, npts);
    for (int i = first; i <= last; ++i) {
      float v = 0.0f;
      if (fixed_real(line, 1 + 9 * (i - first), 8, 0, v) != io::io_ok) break;
      Y(i, p) = v;
    }
  }
  pat.NPTS = npts;
  for (int i = 1; i <= npts; ++i) {
    TXV(i, p) = pat.Thmin + static_cast<float>(i - 1) * pat.Step;
    VAR(i, p) = Y(i, p) > 1.0e-5f ? Y(i, p) : 1.0f;
  }
}

namespace data {

void read_panalytical(int p) {
  Refine_Pattern_Type& pat = pattern(p);
  listing("      Data from PANalytical formats");
  listing("      Extension:  " + pat.Data_File_Ext);
  // The letter cases each export is written with, and no others.
  const std::string_view ext = trim(pat.Data_File_Ext);
  auto one_of = [&](std::initializer_list<std::string_view> forms) {
    return std::find(forms.begin(), forms.end(), ext) != forms.end();
  };
  if (one_of({".csv", ".CSV", ".Csv", ".CSv"})) Read_CSV_Profile(p);
  else if (one_of({".udf", ".UDF", ".Udf", ".UDf"})) Read_UDF_Data(p);
  else if (one_of({".jcp", ".JCP", ".Jcp", ".JCp"})) Read_JCP_Profile(p);
  else if (one_of({".XRDML", ".xrdml", ".Xrdml", ".XRdml", ".XRDml", ".XRDMl", ".xrdML"})) Read_XRDML_Data(p);
  else
    stop(" Unknown extension \"" + std::string(trim(pat.Data_File_Ext)) + "\" of the PANalytical data file " +
         std::string(trim(File.name)) + " (.csv, .jcp, .xrdml or .udf expected)");
}

}  // namespace data
}  // namespace refine
