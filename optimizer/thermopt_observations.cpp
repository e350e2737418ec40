/*
 * Turns three kinds of text file (single reflections, grouped intensities, an integrated profile)
 * into 1-based lists, and prints the closing tables of observed against calculated values. Each
 * reader clears the error state, parses records through the shared free-format helpers and closes
 * its unit on the way out; a refusal sets Obs_Error with a message, so callers test that flag
 * before using a list. The two reflection readers leave their total in Obs_Sum. Write_Group_Report
 * turns that total into Obs_Scale, which Write_Reflection_Report only reads.
 */
#include "thermopt_observations.h"

#include <algorithm>
#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <numeric>
#include <vector>

#include "korv_checked_numbers.h"
#include "korv_file_names.h"
#include "korv_io_format.h"
#include "korv_io_units.h"
#include "korv_math_general.h"
#include "korv_string_utilities.h"
#include "korv_text.h"

namespace thermopt {

using namespace korv;

Reflection_List_Type Obs_Reflections;
Observation_Group_List_Type Obs_Groups;
Observed_Profile_Type Obs_Profile;
float Obs_Lambda = 0.0f;
// Holds the sum of |F| after Read_Observations but the sum of the group intensities after
// Read_Observation_Groups; the last successful read decides which.
float Obs_Sum = 0.0f;
float Obs_Scale = 1.0f;
Array1<float> Obs_TwoTheta;
// The first profile read with 0 here stores the header's reflection count in it, and that limit
// then holds for later profiles until it is set again.
int Obs_Max_Reflections = 0;
bool Obs_Error = false;
bool Obs_Int_Layout = false;
bool Profile_Weight_Given = false;
int Profile_Weight_Mode = 0;
std::string Obs_Error_Message = blank_text(256);

namespace {

// The numbers of a free-format record (blanks or commas separate); false
// when fewer than n can be read.
bool read_reals(const std::string& line, int n, std::vector<double>& out) {
  // Reading stops after n values, so trailing text on a line is not looked at. A run of separators
  // counts as one: "1,,2" gives two numbers, not an empty field between them.
  out.clear();
  const char* p = line.c_str();
  while (static_cast<int>(out.size()) < n) {
    while (*p == ' ' || *p == ',' || *p == '\t') ++p;
    if (*p == '\0') return false;
    char* end = nullptr;
    double v = std::strtod(p, &end);
    // A number has to end at a separator or the line's end. "1.0D3" fails because strtod stops at
    // the D, and "2x" fails likewise.
    if (end == p || (*end != '\0' && *end != ' ' && *end != ',' && *end != '\t')) return false;
    out.push_back(v);
    p = end;
  }
  return true;
}

// NaN is not equal to its own floor and so is not whole; an infinity passes here and is left to
// the range check in checked_record.
bool whole(double v) { return std::floor(v) == v; }

// A record whose indices are not whole numbers does not read as one: it
// ends the list like any other unreadable line.
bool whole_indices(const std::vector<double>& v) {
  // Needs at least three values, so callers test it after read_reals has succeeded in the same
  // condition.
  return whole(v[0]) && whole(v[1]) && whole(v[2]);
}

// Only records the error; the caller still has to close its unit and return.
void fail(const std::string& text) { set_error(Obs_Error, Obs_Error_Message, text); }

// An image h.R under a rotation of the group sums at most three indices:
// within this bound it stays inside an int.
constexpr int max_index = INT_MAX / 3;

// The reflection positions of a profile point: last - first + 1 stays
// inside an int.
constexpr int max_position = 99980001;

// The indices of a record read as three whole numbers within +-max_index
// and every other value a number a real holds; false with the refusal
// otherwise.
bool checked_record(const std::vector<double>& v, const std::string& name, int lineno, Vec3i& h) {
  for (int j = 0; j < 3; ++j)
    if (!Real_To_Int(v[static_cast<size_t>(j)], h(j + 1), -max_index, max_index)) {
      fail(At_File_Line("  Indices not whole numbers within +-" + std::to_string(max_index), name, lineno));
      return false;
    }
  // Covers every value read, also columns that are not stored. strtod accepts "nan" and "inf", and
  // 1e39 is a finite double that no float holds; 1e31 passes.
  for (double x : v)
    if (!std::isfinite(x) || std::fabs(x) > static_cast<double>(FLT_MAX)) {
      fail(At_File_Line("  A value is not a finite number", name, lineno));
      return false;
    }
  return true;
}

}  // namespace

// The list is built in local vectors and copied out at the end, so any refusal leaves reflections
// empty. An unreadable line merely ends the list and keeps what came before, while a readable
// record with an out-of-range value refuses the whole file.
void Read_Observations(const std::string& filename, const Cell_Type& cell, const Space_Group_Type& spg, bool friedel,
                       Reflection_List_Type& reflections) {
  reflections = Reflection_List_Type{};
  clear_error(Obs_Error, Obs_Error_Message);
  const std::string name(trimmed(filename));
  int lun = 0;
  get_logunit(lun);
  // the unit taken, as a list-directed write gives it
  io::write_line(io::stdout_unit, "   Logical unit " + io::fmt("(i12)", lun));
  if (lun < 0 || io::open_unit(lun, name, {io::FileStatus::Old, io::FileAction::Read}) != 0) {
    fail("  Error opening the file: " + name);
    return;
  }
  // The file's own name (not its folder's) holds ".int".
  Obs_Int_Layout = file_part(name).find(".int") != std::string_view::npos;
  int n = 0;
  number_lines(name, n);
  std::string line;
  std::vector<double> v;
  if (Obs_Int_Layout) {
    // Three header lines are not records. n only sizes the vectors and bounds the loop, got counts
    // what was really read, and a file shorter than its header is brought back to 0 below.
    n -= 3;
    io::read_line(lun, line);
    io::read_line(lun, line);
    // Written as a negated comparison so that a NaN is refused too; the wavelength is a divisor in
    // s below.
    if (io::read_line(lun, line) != 0 || !read_reals(line, 1, v) || !(v[0] > 0.0)) {
      io::close_unit(lun);
      fail("  Wavelength not positive or unreadable (line 3) in file: " + name);
      return;
    }
    Obs_Lambda = static_cast<float>(v[0]);
  }
  n = std::max(n, 0);
  std::vector<Reflection_Type> r(static_cast<size_t>(n));
  std::vector<float> tth(static_cast<size_t>(n), 0.0f);
  int got = 0;
  int lineno = Obs_Int_Layout ? 3 : 0;
  for (int i = 1; i <= n; ++i) {
    // The nine values are h k l F sigma, three that are read but not stored, and 2theta in v[8].
    const int need = Obs_Int_Layout ? 9 : 5;
    ++lineno;
    if (io::read_line(lun, line) != 0 || !read_reals(line, need, v) || !whole_indices(v)) break;
    Reflection_Type& x = r[static_cast<size_t>(got)];
    if (!checked_record(v, name, lineno, x.h)) {
      io::close_unit(lun);
      return;
    }
    x.fo = static_cast<float>(v[3]);
    x.sfo = static_cast<float>(v[4]);
    if (Obs_Int_Layout) {
      if (x.fo < 0.0f) x.fo = 1.0e-5f;
      tth[static_cast<size_t>(got)] = static_cast<float>(v[8]);
      // s is sin(theta)/lambda, with theta half the stored angle: 2theta 22.2 at 1.5406 gives
      // sin(11.1)/1.5406 = 0.12497. The cell is not used in this layout.
      x.s = sind_sp(0.5f * tth[static_cast<size_t>(got)]) / Obs_Lambda;
    } else {
      x.s = hs_i(x.h, cell);
    }
    ++got;
  }
  io::close_unit(lun);
  if (got == 0) {
    fail("  No reflection could be read from the file: " + name);
    return;
  }
  r.resize(static_cast<size_t>(got));
  tth.resize(static_cast<size_t>(got));
  // r and tth run in parallel, and sorting r alone would part each reflection from its 2theta. The
  // plain layout can be sorted because its tth holds only zeros.
  if (!Obs_Int_Layout) {
    // Increasing s; equal s keep the file order.
    std::stable_sort(r.begin(), r.end(), [](const Reflection_Type& a, const Reflection_Type& b) { return a.s < b.s; });
  }
  reflections.nref = got;
  reflections.Ref = Array1<Reflection_Type>(got);
  Obs_TwoTheta = Array1<float>(got, 0.0f);
  Obs_Sum = 0.0f;
  for (int i = 1; i <= got; ++i) {
    Reflection_Type& x = reflections.Ref(i);
    x = r[static_cast<size_t>(i - 1)];
    x.mult = hkl_multi(x.h, spg, friedel);
    x.fc = 0.0f;
    Obs_TwoTheta(i) = tth[static_cast<size_t>(i - 1)];
    // The plain layout keeps negative F, so the magnitude is summed: 10, -3, 4 and 6 give 23.
    Obs_Sum += std::fabs(x.fo);
  }
}

// Lines are kept flat in file order, and a group is just a first index and a count into them.
// Sorting and merging work on a separate index list and give each line its position in the merged
// list, which the last pass copies into the groups.
void Read_Observation_Groups(const std::string& filename, const Cell_Type& cell, const Space_Group_Type& spg,
                             bool friedel, Observation_Group_List_Type& groups, Reflection_List_Type& reflections) {
  groups = Observation_Group_List_Type{};
  reflections = Reflection_List_Type{};
  clear_error(Obs_Error, Obs_Error_Message);
  const std::string name(trimmed(filename));
  int lun = 0;
  get_logunit(lun);
  if (lun < 0 || io::open_unit(lun, name, {io::FileStatus::Old, io::FileAction::Read}) != 0) {
    fail("  Error opening the file: " + name);
    return;
  }
  // The file's own name holds ".int" or ".INT".
  {
    const std::string_view own = file_part(name);
    // Upper case counts here as well, whereas Read_Observations takes a ".INT" name for the plain
    // layout.
    Obs_Int_Layout = own.find(".int") != std::string_view::npos || own.find(".INT") != std::string_view::npos;
  }
  std::string line;
  std::vector<double> v;
  if (Obs_Int_Layout) {
    io::read_line(lun, line);
    io::read_line(lun, line);
    io::read_line(lun, line);
    // s comes from the cell in this reader, so an unreadable wavelength leaves Obs_Lambda
    // unchanged and does not stop the read.
    if (read_reals(line, 1, v)) Obs_Lambda = static_cast<float>(v[0]);
  }
  // Step 3: member lines; a positive G closes the open group.
  struct Member { Vec3i h; int code; int group; float s; int unique; };
  std::vector<Member> lines;
  struct Closed { int first; int count; float g; float sg; };
  std::vector<Closed> closed;
  int open_first = 0;
  int lineno = Obs_Int_Layout ? 3 : 0;
  while (io::read_line(lun, line) == 0) {
    ++lineno;
    if (!read_reals(line, 6, v) || !whole_indices(v) || !whole(v[5])) break;
    Member m{Vec3i{}, 0, 0, 0.0f, 0};
    if (!checked_record(v, name, lineno, m.h)) {
      io::close_unit(lun);
      return;
    }
    // With INT_MIN left out, the negative of any accepted code still fits an int.
    if (!Real_To_Int(v[5], m.code, INT_MIN + 1, INT_MAX)) {
      io::close_unit(lun);
      fail(At_File_Line("  The code is out of the integer range", name, lineno));
      return;
    }
    m.s = hs_i(m.h, cell);
    lines.push_back(m);
    // With G values 0 and 12 on the first two lines, the second closes a group of first 0 and
    // count 2, and the next group opens at 2. Lines after the last positive G join no group but
    // still enter the reflection list.
    if (v[3] > 0.0) {
      closed.push_back({open_first, static_cast<int>(lines.size()) - open_first, static_cast<float>(v[3]),
                        static_cast<float>(v[4])});
      open_first = static_cast<int>(lines.size());
    }
  }
  io::close_unit(lun);
  if (lines.empty()) {
    fail("  No reflection could be read from the file: " + name);
    return;
  }
  // Steps 4-5: sort by s (ties in file order), merge adjacent equivalents.
  std::vector<int> order(lines.size());
  // The indices are sorted instead of the lines, since the ranges in closed refer to file order.
  std::iota(order.begin(), order.end(), 0);
  std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return lines[static_cast<size_t>(a)].s < lines[static_cast<size_t>(b)].s; });
  std::vector<int> unique_line;
  for (size_t q = 0; q < order.size();) {
    const int head = order[q];
    unique_line.push_back(head);
    // The 1-based place in the merged list, shared by the whole run of equivalents after head; the
    // run ends at the first line not equivalent to head. For 100, -100, 110, 002 the positions are
    // 1, 1, 2, 3.
    const int pos = static_cast<int>(unique_line.size());
    lines[static_cast<size_t>(head)].unique = pos;
    size_t r = q + 1;
    while (r < order.size() &&
           hkl_equivi(lines[static_cast<size_t>(head)].h, lines[static_cast<size_t>(order[r])].h, spg, friedel)) {
      lines[static_cast<size_t>(order[r])].unique = pos;
      ++r;
    }
    q = r;
  }
  // Step 6.
  const int nu = static_cast<int>(unique_line.size());
  reflections.nref = nu;
  reflections.Ref = Array1<Reflection_Type>(nu);
  for (int i = 1; i <= nu; ++i) {
    // The merged entry takes its indices from the run's first line; each group keeps its members'
    // indices as they were read.
    const Member& m = lines[static_cast<size_t>(unique_line[static_cast<size_t>(i - 1)])];
    Reflection_Type& x = reflections.Ref(i);
    x.h = m.h;
    x.mult = hkl_multi(m.h, spg, friedel);
    x.s = m.s;
  }
  groups.nobs = static_cast<int>(closed.size());
  groups.group = Array1<Observation_Group_Type>(groups.nobs);
  Obs_Sum = 0.0f;
  for (int g = 1; g <= groups.nobs; ++g) {
    const Closed& c = closed[static_cast<size_t>(g - 1)];
    Observation_Group_Type& o = groups.group(g);
    o.nref = c.count;
    o.h = Array2<int>(3, c.count, 0);
    o.code = Array1<int>(c.count, 0);
    o.p = Array1<int>(c.count, 0);
    for (int m = 1; m <= c.count; ++m) {
      const Member& x = lines[static_cast<size_t>(c.first + m - 1)];
      for (int j = 1; j <= 3; ++j) o.h(j, m) = x.h(j);
      o.code(m) = x.code;
      // Two members may point to one reflection: a group of 100 and -100 has p = 1, 1, and the
      // report then adds that |Fc| twice.
      o.p(m) = x.unique;
    }
    o.Gobs = c.g;
    o.SGobs = c.sg;
    Obs_Sum += c.g;
  }
}

void Read_Profile_Observations(const std::string& filename, int nref) {
  clear_error(Obs_Error, Obs_Error_Message);
  Obs_Profile = Observed_Profile_Type{};
  std::string name(trimmed(filename));
  // The dot is looked for in the whole path, so "run.1/name" is opened as it stands.
  if (name.find('.') == std::string::npos) name += ".spr";
  int lun = 0;
  get_logunit(lun);
  if (lun < 0 || io::open_unit(lun, name, {io::FileStatus::Old, io::FileAction::Read}) != 0) {
    fail(" Error reading the profile intensity file: " + name);
    return;
  }
  std::string line;
  std::vector<double> v;
  int lineno = 1;
  io::read_line(lun, line);
  ++lineno;
  int lines_in_file = 0;
  number_lines(name, lines_in_file);
  int npoints = 0;
  // Every point takes at least one line, so a point count above the file's line count is refused
  // before anything is allocated from it.
  if (io::read_line(lun, line) != 0 || !read_reals(line, 2, v) || !Real_To_Int(v[0], npoints, 0, lines_in_file) ||
      !Real_To_Int(v[1], Obs_Profile.nref_file, 0, INT_MAX)) {
    io::close_unit(lun);
    fail(" Error reading the profile intensity file: " + name + " (line 2)");
    return;
  }
  if (Obs_Max_Reflections == 0) Obs_Max_Reflections = Obs_Profile.nref_file;
  Obs_Profile.npoints = npoints;
  Obs_Profile.point = Array1<Profile_Point_Type>(npoints);
  io::read_line(lun, line);
  io::read_line(lun, line);
  // lineno is now 4: title, counts and two skipped lines. The loop raises it before each read,
  // weight lines included, so messages name the line in the file.
  lineno += 2;
  double var_sum = 0.0;
  for (int i = 1; i <= npoints; ++i) {
    ++lineno;
    if (io::read_line(lun, line) != 0 || !read_reals(line, 9, v)) {
      io::close_unit(lun);
      fail(" Error reading the profile intensity file: " + name + " (line " + std::to_string(lineno) + ")");
      return;
    }
    Profile_Point_Type& p = Obs_Profile.point(i);
    bool finite = true;
    for (double x : v) finite = finite && std::isfinite(x) && std::fabs(x) <= static_cast<double>(FLT_MAX);
    if (!finite || !Real_To_Int(v[2], p.first, -max_position, max_position) ||
        !Real_To_Int(v[3], p.last, -max_position, max_position)) {
      io::close_unit(lun);
      fail(" Error reading the profile intensity file: " + name + " (line " + std::to_string(lineno) + ")");
      return;
    }
    p.yobs = static_cast<float>(v[4]);
    p.variance = static_cast<float>(v[5]);
    p.ycalc = static_cast<float>(v[6]);
    p.extra = static_cast<float>(v[7]);
    p.x = static_cast<float>(v[8]);
    var_sum += p.variance;
    // A last below first means a point without reflections: 1 to 0 gives 0, and no weight lines
    // are expected after it.
    p.nref = std::max(0, p.last - p.first + 1);
    // The place of this test matters. The point that passes the limit has already added to var_sum
    // but not to sum_yobs, and it ends the profile without an error, ahead of the range check
    // below.
    if (p.last > Obs_Max_Reflections) {
      Obs_Profile.npoints = i - 1;
      break;
    }
    // The weights index the reflections first..last: outside the list they
    // would be read past its end.
    if (p.nref > 0 && (p.first < 1 || (nref > 0 && p.last > nref))) {
      io::close_unit(lun);
      fail(" Reflection range " + std::to_string(p.first) + "-" + std::to_string(p.last) +
           " outside the reflection list in file: " + name + " (line " + std::to_string(lineno) + ")");
      return;
    }
    p.weight = Array1<float>(p.nref, 0.0f);
    Obs_Profile.sum_yobs += p.yobs;
    // Eight weights to a line: nine reflections take two lines, with k = 1 and 9.
    for (int k = 1; k <= p.nref; k += 8) {
      ++lineno;
      // If the file ends here, the remaining weights stay 0; a further expected point then fails
      // on its own read.
      if (io::read_line(lun, line) != 0) break;
      for (int j = 0; j < 8 && k + j <= p.nref; ++j) {
        // Fields are 12 wide after 24 skipped columns. The length test on the next line matters
        // because substr throws when its start lies beyond the end of a short line.
        const size_t at = 24 + 12 * static_cast<size_t>(j);
        const std::string field = at < line.size() ? line.substr(at, 12) : std::string();
        float w = 0.0f;  // an F12.4 field: blanks ignored, 4 decimals implied without a point
        // The field "       12345" reads as 1.2345 and "  1 2.5     " as 12.5; one that cannot be
        // read counts as 0.
        if (io::read_fmt(field, "(f12.4)", w) != io::io_ok) w = 0.0f;
        p.weight(k + j) = w;
      }
    }
  }
  // Divides by the header's count even when the limit cut the profile short: variances 4, 2 and 6,
  // the last from the point that ended it, give 12 / 3 = 4.
  Obs_Profile.mean_variance = npoints > 0 ? static_cast<float>(var_sum / npoints) : 0.0f;
  io::close_unit(lun);
}

void Write_Reflection_Report(int lun, const Reflection_List_Type& reflections, std::optional<std::string> radiation) {
  const bool nuc = radiation && (*radiation == "NUC" || *radiation == "nuc");
  if (radiation) {
    io::write_line(lun, "");
    io::write_line(lun, "");
  }
  if (nuc) {
    io::write_line(lun, "    LIST OF REFLECTIONS AND STRUCTURE FACTORS(NEUTRONS)");
    io::write_line(lun, "    ===================================================");
  } else {
    io::write_line(lun, "    LIST OF REFLECTIONS AND STRUCTURE FACTORS(X-RAYS)");
    io::write_line(lun, "    =================================================");
  }
  io::write_line(lun, "");
  io::write_line(lun, "   H   K   L   Mult  SinTh/Lda    |Fobs|      SFobs        |Fc|       Delta     Delta/Sigma");
  io::write_line(lun, "");
  double sum_delta = 0.0, sum_fo = 0.0;
  for (int i = 1; i <= reflections.nref; ++i) {
    const Reflection_Type& r = reflections.Ref(i);
    // Delta is on the observed scale while the |Fobs| column is divided by Obs_Scale, so it is not
    // the difference of the printed columns. With F 10, scale 2 and Fc 4 the line shows 5 and 4
    // but Delta 2.
    const float delta = r.fo - Obs_Scale * r.fc;
    io::write_fmt(lun, "(3i4,i5,6f12.5)", r.h(1), r.h(2), r.h(3), r.mult, r.s, r.fo / Obs_Scale, r.sfo, r.fc, delta,
                  delta / std::max(r.sfo, 1.0e-4f));
    sum_delta += std::fabs(delta);
    sum_fo += r.fo;
  }
  const double rf = 100.0 * sum_delta / sum_fo;  // no number when the sum is 0
  io::write_line(lun, "  =>  R-Factor(%) (Sum {|Fo-Fc|}/Sum{|Fo|} = " + io::fmt("(f12.5)", static_cast<float>(rf)));
}

// groups and reflections must come from the same Read_Observation_Groups call, and Obs_Sum must
// still be its total: the members' p index this list and the scale is built from that sum.
void Write_Group_Report(int lun, const Observation_Group_List_Type& groups, const Reflection_List_Type& reflections,
                        std::optional<std::string> radiation) {
  const bool nuc = radiation && (*radiation == "NUC" || *radiation == "nuc");
  if (radiation) {
    io::write_line(lun, "");
    io::write_line(lun, "");
  }
  if (nuc) {
    io::write_line(lun, "    LIST OF OBSERVATIONS Gobs=Sum{|Fo|} AND STRUCTURE FACTORS(NEUTRONS)");
    io::write_line(lun, "    " + std::string(67, '='));
  } else {
    io::write_line(lun, "    LIST OF OBSERVATIONS Gobs=Sum{|Fo|} AND STRUCTURE FACTORS(X-RAYS)");
    io::write_line(lun, "    " + std::string(65, '='));
  }
  io::write_line(lun, "");
  io::write_line(lun, "   H   K   L   Mult  SinTh/Lda  |Gobs|/Sc    SGobs/Sc      |Fc|       Delta    Delta/Sigma");
  io::write_line(lun, "");
  double sum_fc = 0.0;
  for (int i = 1; i <= reflections.nref; ++i) sum_fc += std::fabs(reflections.Ref(i).fc);
  // Intensities adding up to 20 and |Fc| of 5, 0 and 5 give a scale of 2. The sum runs over the
  // merged list, so a reflection counts once here however many members point to it.
  const float sc = sum_fc > 1.0e-7 ? static_cast<float>(Obs_Sum / sum_fc) : 1.0f;
  Obs_Scale = sc;
  double sum_delta = 0.0, sum_g = 0.0;
  for (int g = 1; g <= groups.nobs; ++g) {
    const Observation_Group_Type& o = groups.group(g);
    float fsum = 0.0f;
    for (int m = 1; m <= o.nref; ++m) {
      const Reflection_Type& r = reflections.Ref(o.p(m));
      // The 24 blanks span the two observed columns, which belong to the group and not to a
      // member. The group line skips 29 columns (12 + 5 + 12), so its sum falls under the members'
      // |Fc|.
      io::write_fmt(lun, "(3i4,i5,f12.5,24x,f12.5)", r.h(1), r.h(2), r.h(3), r.mult, r.s, r.fc);
      fsum += r.fc;
    }
    const float gs = o.Gobs / sc, sgs = o.SGobs / sc;
    // Here both sides are on the calculated scale: G 12 and sigma 0.6 with scale 2 become 6 and
    // 0.3, and against a sum of 10 Delta is -4 and the ratio -13.33333.
    const float delta = gs - fsum;
    io::write_fmt(lun, "(29x,5f12.5)", gs, sgs, fsum, delta, delta / std::max(sgs, 1.0e-4f));
    sum_delta += std::fabs(delta);
    sum_g += gs;
  }
  const double rf = 100.0 * sum_delta / sum_g;  // no number when the sum is 0
  io::write_line(lun, "  =>  R-Factor(%) (Sum {|Gobs-Sum{|Fc|}}/Sum{Gobs} = " + io::fmt("(f12.5)", static_cast<float>(rf)));
}

}  // namespace thermopt
