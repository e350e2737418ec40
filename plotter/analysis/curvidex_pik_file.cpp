/*
 * Reads a peak-fitting job from text into shared records and writes the fitted job back in the
 * same layout. The reader goes line by line through title, column header, counts, wavelength or
 * d-to-TOF line, global parameters, background points and peaks, and the header decides which of
 * two layouts applies. The writers take fitted values and flags from the vector in Peak_Fit_State,
 * which must already be built for the background count in Peak_Fit_Job. Values are found by their
 * position in a line, so a change of order in a writer needs the same change in the reader.
 */
#include "curvidex_pik_file.h"

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <vector>
#include <sstream>

#include "curvidex_peak_records.h"
#include "korv_file_names.h"
#include "korv_io_format.h"
#include "korv_io_units.h"
#include "korv_messages.h"
#include "korv_text.h"
#include "korv_io_replace.h"

namespace curvidex {

namespace {

constexpr size_t Line_Length = 150;

// A line of the file cut at 150 characters, without its line end (LF or CR LF).
bool raw_line(std::istream& in, std::string& line) {
  if (!std::getline(in, line)) return false;
  if (!line.empty() && line.back() == '\r') line.pop_back();
  // Values beyond the cut are lost, so a value line that needs them is refused as having too few.
  if (line.size() > Line_Length) line.resize(Line_Length);
  return true;
}

// Free-format values of a line: kinds 'r' (real) and 'i' (integer, no
// point); what follows the last value is ignored.  False when a value is
// missing or malformed.
struct Value {
  float r = 0.0f;
  int i = 0;
};
// The k-th letter of kinds fills out[k], so out needs at least as many elements as kinds has
// letters. Only the member that the letter names is set; the other keeps what an earlier line left
// there. A run of blanks, tabs and commas counts as one separator, so "1.5406, 1.5444" gives two
// values and ",," does not stand for an empty one.
bool read_values(std::string_view line, std::string_view kinds, Value* out) {
  size_t pos = 0;
  for (size_t k = 0; k < kinds.size(); ++k) {
    while (pos < line.size() && (line[pos] == ' ' || line[pos] == '\t' || line[pos] == ',')) ++pos;
    size_t end = pos;
    while (end < line.size() && line[end] != ' ' && line[end] != '\t' && line[end] != ',') ++end;
    if (end == pos) return false;
    const std::string_view token = line.substr(pos, end - pos);
    if (kinds[k] == 'i') {
      if (korv::io::read_list_int(token, out[k].i) != 0) return false;
      // A number written as a real is refused in an integer place: "0.5 1.0" fails for the kinds
      // "ri" because of the point in "1.0".
      if (token.find_first_of(".eEdD") != std::string_view::npos) return false;
    } else {
      double d = 0.0;
      if (korv::io::read_list_real(token, d) != 0) return false;
      out[k].r = static_cast<float>(d);
    }
    pos = end;
  }
  return true;
}

std::string trim(std::string_view s) { return std::string(korv::trimmed(s)); }

}  // namespace

// Only comment lines are skipped. A blank line comes back as an empty string, which passes as a
// title but fails where values are expected, so it cannot be used as a spacer between value lines.
std::optional<std::string> Next_PIK_Line(std::istream& in) {
  std::string line;
  while (raw_line(in, line)) {
    const size_t first = line.find_first_not_of(" \t");
    std::string rest = first == std::string::npos ? std::string() : line.substr(first);
    if (!rest.empty() && rest[0] == '!') continue;
    return rest;
  }
  return std::nullopt;
}

bool Read_PIK_File(std::string_view file_name) {
  const std::string name = trim(file_name);
  if (const std::string why = korv::io::input_file_refusal(name); !why.empty()) {
    korv::Error_Message("ERROR opening the file: " + name + " (" + why + ")");
    return false;
  }
  std::istringstream in;
  korv::io::open_text_stream(name, in);
  if (!in) {
    korv::Error_Message("ERROR opening the file: " + name);
    return false;
  }
  // Each value is stored as its line is read: a failed line leaves the
  // values of the lines before it in place.
  Peak_Fit_Job_Type* job = &Peak_Fit_Job;
  Background_Point_Table_Type* bkg = &Background_Point_Table;
  korv::LSQ_Conditions_Type& cond = Peak_Fit_Conditions;
  std::string last;
  // Shows the message and returns false, so that each failing step can leave with a single return.
  // With with_line set, the text of the last line read is added.
  auto fail = [&](std::string_view text, bool with_line) {
    korv::Error_Message(with_line ? std::string(text) + trim(last) : std::string(text));
    return false;
  };
  auto next = [&]() {
    std::optional<std::string> l = Next_PIK_Line(in);
    // At the end of the file last keeps the previous line, so the message for a missing line
    // quotes the one before it.
    if (l) last = *l;
    return l;
  };
  // Title, then the column header verbatim.
  std::optional<std::string> title = next();
  if (!title) return fail("  => Error in pik input file at reading TITLE !", false);
  korv::set_text(job->title, *title);
  std::string header;
  // The header is read raw because it normally begins with '!' and next() would skip it as a
  // comment. It must therefore follow the title directly.
  if (!raw_line(in, header))
    return fail(" => End of pik-file at reading, title in file: " + name, false);
  // This one word selects the constant-wavelength layout; a header without it makes the file read
  // as time of flight.
  const bool cw = header.find("Ang_init") != std::string::npos;
  // Count line.
  Value v[12];
  std::optional<std::string> l = next();
  if (!l || !read_values(*l, "rriiiiiiiiir", v))
    return fail(" => Error at reading: tof/2theta_ini, tof/2theta_fin, n_ba, etc ! ", false);
  // The peak table holds Max_Fit_Peaks peaks.
  if (v[3].i > Max_Fit_Peaks) return fail(" => Error: too many peaks: ", true);
  job->x_init = v[0].r;
  job->x_fin = v[1].r;
  job->background_count = v[2].i;
  job->peak_count = v[3].i;
  cond.max_cycles = v[4].i;
  job->inst = v[5].i;
  job->job_type = v[6].i;
  job->cont = v[7].i;
  cond.weighting = v[8].i;
  // A threshold of 0 or less in the file stands for the default of 50.
  cond.corr_threshold = v[9].i < 1 ? 50 : v[9].i;
  // A nonzero flag turns the constraint on; a zero leaves the present setting as it is.
  if (v[10].i != 0) cond.constrained = true;
  cond.max_change_pct = v[11].r;
  // Line 4.
  l = next();
  if (cw) {
    if (!l || !read_values(*l, "rr", v)) return fail(" => Error at reading: Lambda1,Lambda2 or d2tof ! ", false);
    job->lambda1 = v[0].r;
    job->lambda2 = v[1].r;
  } else {
    if (!l || !read_values(*l, "r", v)) return fail(" => Error at reading: Lambda1,Lambda2 or d2tof ! ", false);
    job->d_to_tof = v[0].r;
  }
  if (job->background_count > Max_File_Background_Points)
    return fail(" => Error: too many background parameters ! ", false);
  // These three lines exist only for constant wavelength. With the six globals below they make the
  // nine leading parameters that Write_PIK_File_CW writes, against six for time of flight.
  if (cw) {
    l = next();
    if (!l || !read_values(*l, "ri", v)) return fail(" => Error at reading Ka2/Ka1 ratio: ", true);
    job->ka_ratio = v[0].r;
    job->ka_ratio_flag = v[1].i;
    for (int a = 0; a < 2; ++a) {
      l = next();
      if (!l || !read_values(*l, "ri", v)) return fail(" => Error at reading asymmetry parameter: ", true);
      job->asymmetry[a] = v[0].r;
      job->asymmetry_flags[a] = v[1].i;
    }
  }
  for (int g = 0; g < 6; ++g) {
    l = next();
    if (!l || !read_values(*l, "ri", v)) return fail(" => Error at reading global parameter: ", true);
    job->globals[g] = v[0].r;
    job->global_flags[g] = v[1].i;
  }
  const int n = job->background_count;
  for (int j = 1; j <= n; ++j) {
    l = next();
    if (!l || !read_values(*l, "rri", v)) return fail(" => Error at reading background parameter: ", true);
    bkg->position(j) = v[0].r;
    bkg->value(j) = v[1].r;
    job->background_flags(j) = v[2].i;
  }
  // Set only after all points are read, so a bad background line leaves the table's earlier count
  // in place.
  bkg->count = n;
  // The fit range is widened to take in the first and last background points: a range of 20 to 40
  // with points at 15 and 45 becomes 15 to 45. Only these two are looked at, so the points are
  // expected in ascending order.
  if (n >= 1) {
    job->x_init = std::min(job->x_init, bkg->position(1));
    job->x_fin = std::max(job->x_fin, bkg->position(n));
  }
  for (int k = 1; k <= job->peak_count; ++k) {
    Fit_Peak& p = job->Fit_Peaks(k);
    l = next();
    if (cw) {
      if (!l || !read_values(*l, "rrrriiii", v)) return fail(" => Error at reading peak parameter: ", true);
      p.position = v[0].r;
      p.intensity = v[1].r;
      p.width = v[2].r;
      p.shift_eta = v[3].r;
      for (int f = 0; f < 4; ++f) p.flags[f] = v[4 + f].i;
    } else {
      if (!l || !read_values(*l, "rrrrrriiiiii", v)) return fail(" => Error at reading peak parameter: ", true);
      p.position = v[0].r;
      p.intensity = v[1].r;
      p.width = v[2].r;
      p.shift_alpha = v[3].r;
      p.shift_beta = v[4].r;
      p.shift_eta = v[5].r;
      for (int f = 0; f < 6; ++f) p.flags[f] = v[6 + f].i;
    }
    // The file has no column for this: a peak listed in it is a used one.
    p.used = 1;
  }
  // Reached only when the last peak line has been read, so the mark is not set by a failed read.
  job->loaded_from_file = true;
  Peak_Table.count = Peak_Fit_Job.peak_count;
  return true;
}

// The data file name up to, not including, its last '.' (a name without
// one whole).
std::string Output_Stem(std::string_view file_name) {
  const std::string name = trim(file_name);
  // The last '.' is searched in the whole path, so a dot in a folder name counts too:
  // "/data/run.v2/FAP" gives "/data/run".
  const size_t dot = name.rfind('.');
  return dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
}

int Used_Peak_Count() {
  int p = 0;
  for (int k = 1; k <= Peak_Fit_Job.peak_count; ++k) p += Peak_Fit_Job.Fit_Peaks(k).used > 0 ? 1 : 0;
  return p;
}

namespace {

using korv::io::fmt;

// Both helpers index the fitted vector from 1: globals first, then one entry for each background
// point, then the peaks in equal groups.
int code(int e) { return Peak_Fit_State.codes(e); }
float value(int e) { return Peak_Fit_State.values(e); }

// The peaks in the vector: its length less the globals and the background,
// in groups of per_peak.
int vector_peaks(int globals, int per_peak) {
  const int left = Peak_Fit_State.n_params - globals - Peak_Fit_Job.background_count;
  return left > 0 ? left / per_peak : 0;
}

std::string count_line(const char* real_format, int peaks) {
  const Peak_Fit_Job_Type& j = Peak_Fit_Job;
  const korv::LSQ_Conditions_Type& c = Peak_Fit_Conditions;
  // The percent goes into an integer column, so a fraction is lost on writing: 4.5 is written as 5
  // and read back as 5.
  const int percent = static_cast<int>(std::lround(c.max_change_pct));
  // The three zeros fill the columns that the reader stores as inst, job_type and cont; they keep
  // the later values in their places.
  return fmt(std::string("(") + real_format + ",10I6)", j.x_init, j.x_fin, j.background_count, peaks, c.max_cycles, 0,
             0, 0, c.weighting, c.corr_threshold, c.constrained ? 1 : 0, percent);
}

bool write_lines(const std::string& name, const std::vector<std::string>& lines) {
  std::string text, reason;
  for (const std::string& l : lines) text += l + "\n";
  return korv::io::write_file_replacing(name, text, reason);
}

}  // namespace

std::string Write_PIK_File_CW(float chi2, std::string_view data_file, std::string_view title) {
  const Peak_Fit_Job_Type& j = Peak_Fit_Job;
  const int n = j.background_count;
  const int bc = Background_Point_Table.count;
  // Angles go into the name in tenths of a degree, cut and not rounded: 10.5 to 45.25 gives
  // "-0105-0452". A last background position above 180 cannot be such an angle, so the range is
  // then used unscaled.
  const float f = bc >= 1 && Background_Point_Table.position(bc) > 180.0f ? 1.0f : 10.0f;
  const std::string name = Output_Stem(data_file) + "-" + fmt("(I4.4)", static_cast<int>(j.x_init * f)) + "-" +
                           fmt("(I4.4)", static_cast<int>(j.x_fin * f)) + ".pik";
  const int peaks = vector_peaks(9, 4);
  std::vector<std::string> out;
  out.push_back(trim(title));
  // Read_PIK_File looks for "Ang_init" in this line, so the word must stay.
  out.emplace_back("! Ang_init   Ang_fin  Nbac Npeak  Ncyc   Inte  Inst  Jobt  Cont Weight Corr Constr   Percent");
  out.push_back(count_line("2F10.4", peaks));
  out.push_back(fmt("(2F12.6,A)", j.lambda1, j.lambda2, "  <=  Lambda1 & Lambda2"));
  out.emplace_back("!  Global Profile Parameters:");
  static const char* labels[9] = {
      " <= Kalph2/Kalph1 ratio  &  Flag ", " <= Asymmetry-1(S_L)     &    '  ", " <= Asymmetry-2(D_L)     &    '  ",
      " <= Parameter  U         &    '  ", " <= Parameter  V         &    '  ", " <= Parameter  W         &    '  ",
      " <= Parameter  Z         &    '  ", " <= Parameter Eta0       &    '  ", " <= Parameter  X         &    '  "};
  for (int e = 1; e <= 9; ++e) out.push_back(fmt("(F14.6,4X,I2,5X,A)", value(e), code(e), labels[e - 1]));
  out.emplace_back("!  Background Parameters:");
  out.emplace_back("!     2Theta        Background   Flag ");
  // The vector holds only the background values; the positions come from the table.
  for (int b = 1; b <= n; ++b)
    out.push_back(fmt("(2F14.4,I6)", Background_Point_Table.position(b), value(9 + b), code(9 + b)));
  out.emplace_back("!  Reflection Parameters:");
  out.emplace_back("!       2Theta     Intensity    Shift-FWHM     Shift-Eta    Flags ");
  for (int k = 1; k <= peaks; ++k) {
    // e is the entry just before the peak's group. With 3 background points the second peak has e
    // = 16 and takes entries 17 to 20.
    const int e = 9 + n + 4 * (k - 1);
    out.push_back(fmt("(F14.6,F14.3,2F14.6,4I3)", value(e + 1), value(e + 2), value(e + 3), value(e + 4), code(e + 1),
                      code(e + 2), code(e + 3), code(e + 4)));
  }
  out.push_back("!  Chi2 = " + fmt("(F14.6)", chi2));
  return write_lines(name, out) ? name : std::string();
}

std::string Write_PIK_File_TOF(float chi2, std::string_view data_file, std::string_view title) {
  const Peak_Fit_Job_Type& j = Peak_Fit_Job;
  const int n = j.background_count;
  const std::string stem = Output_Stem(data_file);
  std::string name = stem + ".pik";
  // Tries the plain name, then _01 to _99, so that no earlier result is replaced. If all are
  // taken, the check below gives up and returns an empty name.
  for (int c = 1; std::filesystem::exists(name) && c <= 99; ++c) name = stem + "_" + fmt("(I2.2)", c) + ".pik";
  if (std::filesystem::exists(name)) return {};
  const int peaks = vector_peaks(6, 6);
  std::vector<std::string> out;
  out.push_back(trim(title));
  // Must not contain "Ang_init", or the file would be read back as constant wavelength.
  out.emplace_back(
      "!    TOF_init       TOF_fin      Nbac Npeak  Ncyc  Inst  Jobt  Cont Weight Corr Constr Percent ");
  out.push_back(count_line("2F15.4", peaks));
  out.push_back(fmt("(F14.6,A)", j.d_to_tof, "  <=  d to T.O.F. coefficient"));
  out.emplace_back("!  Global Profile Parameters:");
  static const char* labels[6] = {" <= Global-Alpha &  Flag ", " <= Global-Beta  &       ",
                                  " <= Sig-2        &       ", " <= Sig-1        &       ",
                                  " <= Sig-0        &       ", " <= Eta          &       "};
  for (int e = 1; e <= 6; ++e) out.push_back(fmt("(F14.4,4X,I2,5X,A)", value(e), code(e), labels[e - 1]));
  out.emplace_back("!  Background Parameters:");
  out.emplace_back("!       TOF        Background   Flag ");
  for (int b = 1; b <= n; ++b)
    out.push_back(fmt("(2F14.4,I6)", Background_Point_Table.position(b), value(6 + b), code(6 + b)));
  out.emplace_back("!  Reflection Parameters:");
  out.emplace_back(
      "!    TOF-Bragg     Intensity   Shift-sigma   Shift-alpha    Shift-beta    Shift-eta   Flags");
  for (int k = 1; k <= peaks; ++k) {
    // Six globals come first here and each peak has six entries: with 2 background points the
    // first peak takes entries 9 to 14.
    const int e = 6 + n + 6 * (k - 1);
    out.push_back(fmt("(6F14.4,2X,6I2)", value(e + 1), value(e + 2), value(e + 3), value(e + 4), value(e + 5),
                      value(e + 6), code(e + 1), code(e + 2), code(e + 3), code(e + 4), code(e + 5), code(e + 6)));
  }
  // The leading '!' makes this a comment, and the reader stops after the last peak in any case.
  out.push_back("!  Chi2 = " + fmt("(G14.6)", chi2));
  return write_lines(name, out) ? name : std::string();
}

}  // namespace curvidex
