// PANalytical exports (Ins 13): the XML export (.xrdml, the public XRDML
// schema) and the UDF export; the choice by extension, which also reaches
// the comma-separated (.csv) and keyed (.jcp) readers of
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

void Read_UDF_Data(int /*p*/) {
  stop(" Reading of PANalytical UDF files (.udf) is not built yet in this program");
}

namespace data {

void read_panalytical(int p) {
  Refine_Pattern_Type& pat = pattern(p);
  listing("      Data from PANalytical formats");
  listing("      Extension:  " + pat.Data_File_Ext);
  const std::string ext = lower(trim(pat.Data_File_Ext));
  if (ext == ".csv") Read_CSV_Profile(p);
  else if (ext == ".udf") Read_UDF_Data(p);
  else if (ext == ".jcp") Read_JCP_Profile(p);
  else if (ext == ".xrdml") Read_XRDML_Data(p);
  else
    stop(" Unknown extension \"" + std::string(trim(pat.Data_File_Ext)) + "\" of the PANalytical data file " +
         std::string(trim(File.name)) + " (.csv, .jcp, .xrdml or .udf expected)");
}

}  // namespace data
}  // namespace refine
