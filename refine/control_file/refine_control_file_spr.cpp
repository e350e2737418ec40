// Profile-intensity file reader.  The whole file is read at once and parsed
// in place: one flat array holds the contributions of every point.
#include "refine_control_file_spr.h"

#include <algorithm>
#include <charconv>
#include <iterator>
#include <string>
#include <string_view>
#include <sstream>

#include "korv_io_format.h"
#include "korv_io_units.h"
#include "korv_string_utilities.h"
#include "refine_control_file_internal.h"

namespace refine {

namespace {

namespace io = korv::io;

struct Cursor {
  std::string_view text;
  size_t at = 0;
  long line_number = 0;
  // Next line without its end; false at the end of the text.
  bool next(std::string_view& line) {
    if (at >= text.size()) return false;
    size_t end = text.find('\n', at);
    if (end == std::string_view::npos) end = text.size();
    line = text.substr(at, end - at);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    at = end + 1;
    ++line_number;
    return true;
  }
  // Next line, or an empty one past the end: a read that fails leaves
  // every item of its line unread.
  std::string_view next_or_empty() {
    std::string_view line;
    if (!next(line)) ++line_number;
    return line;
  }
};

bool separator(char c) { return c == ' ' || c == ',' || c == '\t'; }

// The next free-format number of a line; false, leaving v as it was, when
// it is missing or malformed.
template <class T>
bool free_item(std::string_view& s, T& v) {
  size_t i = 0;
  while (i < s.size() && separator(s[i])) ++i;
  if (i == s.size()) return false;
  const char* b = s.data() + i;
  const char* e = s.data() + s.size();
  if (*b == '+') ++b;
  T read{};
  const auto r = std::from_chars(b, e, read);
  if (r.ec != std::errc() || (r.ptr != e && !separator(*r.ptr))) return false;
  v = read;
  s.remove_prefix(static_cast<size_t>(r.ptr - s.data()));
  return true;
}

// A 12-column contribution field read as F12.4: blanks are ignored (a blank
// field is 0) and, without a point, the last four digits are the decimals;
// false, leaving v as it was, when it is malformed.
bool fixed_real(std::string_view field, float& v) {
  float read = 0.0f;
  if (io::read_fmt(field, "(F12.4)", read) != io::io_ok) return false;
  v = read;
  return true;
}

std::string quoted(std::string_view line) {
  return " -> \"" + std::string(line.substr(0, 120)) + "\"";
}

void fail_at(const std::string& what, long n, const std::string& name, std::string_view line) {
  Pcr_Error({io::message_fmt("(a,i8,a)", what, static_cast<int>(n), " of the profile intensity file: ") + name,
             quoted(line)});
}

}  // namespace

std::string Spr_Name(std::string_view stored) {
  std::string name(korv::trimmed(stored));
  if (name.find('.') == std::string::npos) name += ".spr";
  return name;
}

void Read_SPR_File(int p) {
  Spr_Profile_Type& spr = Job.Spr;
  spr = Spr_Profile_Type{};
  const std::string name = Spr_Name(Job.Patterns(p).Pcr.Spr_File_Name);
  if (const std::string why = korv::io::input_file_refusal(name); !why.empty()) {
    Pcr_Error({" Error reading the profile intensity file: " + name + " (" + why + ")"});
    return;
  }
  std::istringstream in;
  korv::io::open_text_stream(name, in);
  std::string text;
  if (in) text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  if (!in && !in.eof()) {
    Pcr_Error({" Error reading the profile intensity file: " + name});
    return;
  }
  Cursor c{text};
  std::string_view line;
  // Line 1 a comment; line 2 the number of points and of reflections.
  // Read errors are not reported: a line that cannot be read whole keeps
  // the items it read, the others stay 0.
  int npoi = 0, nref = 0;
  c.next_or_empty();
  line = c.next_or_empty();
  {
    std::string_view s = line.substr(0, std::min<size_t>(80, line.size()));
    if (free_item(s, npoi)) free_item(s, nref);
    // no point: no list to search and no mean variance
    if (npoi < 1) {
      fail_at(" No point declared in line", 2, name, line);
      return;
    }
  }
  Run_Options_Type& o = Job.Options;
  if (o.Num_Ref == 0) o.Num_Ref = nref;
  const int max_reflx = Run_Dimensions.MaxREFLX;
  spr.Points.assign(static_cast<size_t>(npoi), Spr_Point_Type{});
  c.next_or_empty();
  c.next_or_empty();
  double sum_yobs = 0.0, sum_sigma2 = 0.0;
  int kept = 0;
  for (int i = 1; i <= npoi; ++i) {
    line = c.next_or_empty();
    Spr_Point_Type& pt = spr.Points[static_cast<size_t>(i - 1)];
    int skip1 = 0, skip2 = 0;
    std::string_view s = line;
    // the reading stops at the first item that cannot be read
    (void)(free_item(s, skip1) && free_item(s, skip2) && free_item(s, pt.NRef1) && free_item(s, pt.NRef2) &&
           free_item(s, pt.yobs) && free_item(s, pt.sigma2) && free_item(s, pt.ycal) && free_item(s, pt.backg) &&
           free_item(s, pt.Position));
    // the variance of every point read, the one that ends the list included
    sum_sigma2 += pt.sigma2;
    // a point beyond Num_Ref ends the list before its numbers are checked
    if (pt.NRef2 > o.Num_Ref) break;
    // reflection numbers the store does not hold (an unread NRef1 is 0)
    if (pt.NRef1 < 1 || pt.NRef1 > max_reflx || pt.NRef2 > max_reflx || pt.NRef2 < pt.NRef1 - 1) {
      Pcr_Error({io::message_fmt("(a,i8,a)", " Reflection numbers out of range in line", static_cast<int>(c.line_number),
                         " of the profile intensity file: ") +
                     name,
                 io::fmt("(a,i9,a,i9,a,i9)", " NRef1:", pt.NRef1, "  NRef2:", pt.NRef2, "  MaxREFLX:", max_reflx),
                 quoted(line)});
      return;
    }
    pt.N_Contrib = pt.NRef2 - pt.NRef1 + 1;
    pt.Top_Index_First = std::max(max_reflx - pt.NRef1 + 1, 1);
    pt.Top_Index_Last = std::max(max_reflx - pt.NRef2 + 1, 1);
    kept = i;
    sum_yobs += pt.yobs;
    pt.Contrib_Offset = static_cast<long>(spr.jLPC_x_Omega.size());
    spr.jLPC_x_Omega.resize(spr.jLPC_x_Omega.size() + static_cast<size_t>(pt.N_Contrib), 0.0f);
    float* v = spr.jLPC_x_Omega.data() + pt.Contrib_Offset;
    for (int done = 0; done < pt.N_Contrib;) {
      line = c.next_or_empty();
      const int n = std::min(8, pt.N_Contrib - done);
      // the values after one that cannot be read stay 0
      for (int f = 0; f < n; ++f) {
        const size_t from = 24 + 12 * static_cast<size_t>(f);
        const std::string_view field = from < line.size() ? line.substr(from, 12) : std::string_view{};
        if (!fixed_real(field, v[done + f])) break;
      }
      done += n;
    }
  }
  spr.Points.resize(static_cast<size_t>(kept));
  spr.Spr_Points = kept;
  spr.Spr_Sum_Yobs = static_cast<float>(sum_yobs);
  if (kept == 0) {
    Pcr_Error({io::message_fmt("(a,i9,a)", " No point of the profile intensity file has its reflections within Num_Ref =",
                       o.Num_Ref, ": ") +
               name});
    return;
  }
  // over the number of points line 2 declares
  spr.Spr_Mean_Sigma2 = static_cast<float>(sum_sigma2 / npoi);
}

}  // namespace refine
