/*
 * Turns the text of a plane file into Job's list of reciprocal nets, with centred nets converted
 * to a primitive basis. Read_ED_Plane_File hands lines outside a block to parameter and lines
 * inside it to read_plane, which fills a slot in Job directly. A slot counts only once
 * Num_ED_Planes is raised, so the slot of a refused line is used again by the next one. Scaling
 * and ordering wait until reading has ended.
 */
#include "recipscope_ed_planes.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <string>
#include <vector>

#include "korv_io_units.h"
#include "recipscope_job.h"

namespace recipscope {

namespace {

std::string lower_left(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  const size_t a = s.find_first_not_of(" \t");
  // A line of blanks only has no first character to keep and becomes empty.
  s.erase(0, a == std::string::npos ? s.size() : a);
  const size_t b = s.find_last_not_of(" \t\r");
  s.erase(b == std::string::npos ? 0 : b + 1);
  return s;
}

// Runs of separators count as one, so an empty place between two commas yields no word and later
// values move up.
std::vector<std::string> words(const std::string& s) {
  std::vector<std::string> w;
  size_t i = 0;
  while (i < s.size()) {
    while (i < s.size() && (s[i] == ' ' || s[i] == '\t' || s[i] == ',' || s[i] == '\r')) ++i;
    if (i >= s.size()) break;
    size_t j = i;
    while (j < s.size() && s[j] != ' ' && s[j] != '\t' && s[j] != ',' && s[j] != '\r') ++j;
    w.push_back(s.substr(i, j - i));
    i = j;
  }
  return w;
}

// The whole word must be a number, and v is written only on success. The range test is negated so
// that NaN, for which every comparison is false, is refused as well.
bool real_word(const std::string& w, float& v) {
  if (w.empty()) return false;
  char* end = nullptr;
  const double d = std::strtod(w.c_str(), &end);
  // (a number a float holds: a length of 1e308 would be Infinity as one)
  if (end != w.c_str() + w.size() || !(std::fabs(d) <= std::numeric_limits<float>::max())) return false;
  v = static_cast<float>(d);
  return true;
}

bool int_word(const std::string& w, int& v) {
  if (w.empty()) return false;
  char* end = nullptr;
  const long l = std::strtol(w.c_str(), &end, 10);
  if (end != w.c_str() + w.size()) return false;
  v = static_cast<int>(l);
  return true;
}

// A parameter line: key, then the value read from the rest.
void parameter(const std::string& line, const std::string& key, const std::string& rest) {
  // Only the first word after the key is read. A key that matches no branch is passed over without
  // a message.
  const std::vector<std::string> w = words(rest);
  const std::string first = w.empty() ? "" : w[0];
  auto fail = [&](const char* text) { Console_Line(" %s %s", text, line.c_str()); };
  if (key == "max_unindexed") {
    if (!int_word(first, Job.Max_Unindexed)) {
      fail("=> Error reading max_unindexed, line->");
      Job.Max_Unindexed = 0;
    }
  } else if (key == "camera_constant") {
    if (!real_word(first, Job.Camera_Constant)) {
      fail("=> Error reading camera_constant, line->");
      Job.Camera_Constant = 1.0f;
    }
  } else if (key == "angular_tolerance") {
    if (!real_word(first, Job.Angular_Tolerance)) {
      fail("=> Error reading angular_tolerance, line->");
      // The fall-back differs from the start value of 0.5 set in Read_ED_Plane_File. It also
      // replaces a good value from an earlier line with the same key.
      Job.Angular_Tolerance = 3.0f;
    }
  } else if (key == "reciprocal_length_tolerance") {
    if (!real_word(first, Job.Recip_Length_Tolerance)) {
      fail("=> Error reading reciprocal_length_tolerance, line->");
      Job.Recip_Length_Tolerance = 0.002f;
    }
  }
}

enum class Plane_Line { Stored, Refused, Not_A_Plane };

// One line of the block as plane n; prev_ref is the reference angle of the
// plane before it (-10 at the start of the block).
Plane_Line read_plane(const std::string& raw, int n, float& prev_ref) {
  std::string line = raw.substr(0, 132);
  std::string comment;
  const size_t bang = line.find('!');
  if (bang != std::string::npos) {
    comment = line.substr(bang + 1, 80);
    const size_t e = comment.find_last_not_of(" \t\r");
    comment.erase(e == std::string::npos ? 0 : e + 1);
    line.erase(bang);
  } else {
    char buf[40];
    std::snprintf(buf, sizeof buf, " Input plane number: %3d", n);
    // n is the position among the stored planes before ordering, so this text still tells where
    // the plane stood in the file's sequence.
    comment = buf;
  }
  const std::vector<std::string> w = words(line);
  float v[4] = {0, 0, 0, 0};
  int nums = 0;
  while (nums < 4 && nums < int(w.size()) && real_word(w[size_t(nums)], v[nums])) ++nums;
  // A blank line, a comment line or a keyword has fewer than three leading numbers and so ends the
  // block.
  if (nums < 3) return Plane_Line::Not_A_Plane;
  char letter = 'P';
  float ref;
  if (nums == 4) {
    ref = v[3];
    // The letter is looked at only after a fourth number; in "1 2 90 C" the C is ignored and the
    // net is taken as P.
    if (w.size() > 4) letter = w[4][0];
  } else {
    // Lines without a reference angle count on from the plane before: 0, 10, 20 from the start, or
    // 25 after a given 15.
    ref = prev_ref + 10.0f;
  }
  ED_Plane_Type& p = Job.ED_Planes(n);
  switch (letter) {
    case 'P':
    case 'p':
      p.u1 = v[0];
      p.u2 = v[1];
      p.angle = v[2];
      break;
    case 'C':
    case 'c':
      // A centred net given by its half-diagonals: the primitive basis is
      // 2 x1 along x and (x1, x2), at atan(x2/x1).
      p.u1 = 2.0f * v[0];
      // Half-diagonals 3 and 4 give u1 = 6, u2 = 5 and an angle of about 53.13. The third number
      // must be present on the line but is not used.
      p.u2 = std::sqrt(v[0] * v[0] + v[1] * v[1]);
      p.angle = std::atan2(v[1], v[0]) * 180.0f / float(M_PI);
      letter = 'P';
      break;
    case 'L':
    case 'l':
      p.u1 = 2.0f * v[0];
      p.u2 = v[1];
      p.angle = v[2];
      letter = 'P';
      break;
    default:
      Console_Line(" => Unknown centring '%c' of a reciprocal plane, line refused-> %s", letter,
                   lower_left(raw).c_str());
      // Leaves before prev_ref is changed, so a refused line does not advance the series of
      // reference angles.
      return Plane_Line::Refused;
  }
  p.ref_angle = ref;
  p.centring = letter;
  Job.ED_Plane_Text(n) = comment;
  prev_ref = ref;
  return Plane_Line::Stored;
}

}  // namespace

void Read_ED_Plane_File(std::istream& in) {
  Job.Max_Unindexed = 0;
  Job.Camera_Constant = 1.0f;
  Job.Angular_Tolerance = 0.5f;
  Job.Recip_Length_Tolerance = 0.002f;
  Job.Num_ED_Planes = 0;
  std::string raw;
  // Bounded lines: an endless device ends the file, not the memory.
  while (korv::io::get_line(in, raw) == korv::io::io_ok) {
    const std::string line = lower_left(raw.substr(0, 132));
    if (line.empty() || line[0] == '!' || line[0] == '#') continue;
    const size_t sp = line.find(' ');
    const std::string key = line.substr(0, sp);
    if (key == "end_reciprocal_bases") break;
    if (key != "reciprocal_bases") {
      parameter(line, key, sp == std::string::npos ? "" : line.substr(sp + 1));
      continue;
    }
    // A further block starts again from no planes and replaces the earlier one.
    Job.Num_ED_Planes = 0;
    float prev_ref = -10.0f;
    while (Job.Num_ED_Planes < max_ed_planes && korv::io::get_line(in, raw) == korv::io::io_ok) {
      const Plane_Line r = read_plane(raw, Job.Num_ED_Planes + 1, prev_ref);
      // The line that ends the block is used up here and not examined as a key. When the block
      // ends because the list is full, surplus plane lines go to parameter, which ignores them.
      if (r == Plane_Line::Not_A_Plane) break;
      if (r == Plane_Line::Stored) ++Job.Num_ED_Planes;
    }
  }

  const int n = Job.Num_ED_Planes;
  for (int p = 1; p <= n; ++p) {
    // Done after the whole file is read, so camera_constant may also stand after the block.
    Job.ED_Planes(p).u1 *= Job.Camera_Constant;
    Job.ED_Planes(p).u2 *= Job.Camera_Constant;
  }
  // Stable ordering by u1; the leading run of equal u1 by u2.  The planes
  // and their comments move together.
  std::vector<int> order(static_cast<size_t>(n));
  for (int p = 1; p <= n; ++p) order[size_t(p - 1)] = p;
  const auto plane = [](int p) -> const ED_Plane_Type& { return Job.ED_Planes(p); };
  std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return plane(a).u1 < plane(b).u1; });
  // Counts the planes at the front whose u1 differs from the one before by less than 1e-5. For u1
  // of 2.1, 2.1, 3.6 it ends at 2, and only those two are ordered by u2.
  size_t run = order.empty() ? 0 : 1;
  while (run < order.size() && std::fabs(plane(order[run]).u1 - plane(order[run - 1]).u1) < 1.0e-5f) ++run;
  std::stable_sort(order.begin(), order.begin() + long(run), [&](int a, int b) { return plane(a).u2 < plane(b).u2; });
  // The planes are copied out in their new order first; writing them directly into Job would
  // overwrite some not yet moved.
  std::vector<ED_Plane_Type> planes;
  std::vector<std::string> texts;
  for (int p : order) {
    planes.push_back(Job.ED_Planes(p));
    texts.push_back(Job.ED_Plane_Text(p));
  }
  for (int p = 1; p <= n; ++p) {
    Job.ED_Planes(p) = planes[size_t(p - 1)];
    Job.ED_Planes(p).selected = true;
    Job.ED_Plane_Text(p) = texts[size_t(p - 1)];
  }
}

}  // namespace recipscope
