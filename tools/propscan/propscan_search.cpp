/*
 * Finds the propagation vectors k that explain a list of satellite positions. Read_Sat_Lines turns
 * the keyword text into a Sat_Settings in which the observations have become d* = 1/d with an
 * uncertainty in the same unit, so the later stages compare lengths and need not know how the data
 * were measured. Sat_Echo formats those settings as report lines. Search_Propagation_Vector builds
 * the parent reflections H, then tries the fixed special vectors and a regular grid of k. It keeps
 * a k when every observation has some |H - k|, or |H - n k| on the grid, within its uncertainty.
 * Settings must have come through Read_Sat_Lines with success, because the search divides by
 * values that are checked only there.
 */
#include "propscan_search.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <span>
#include <sstream>
#include <string>

#include "korv_checked_numbers.h"
#include "korv_io_format.h"
#include "korv_io_units.h"

namespace propscan {

namespace io = korv::io;

// Trial vectors of the first search stage, in fractions of the reciprocal axes. The position in
// the table counts: best_special stores it plus one, and the search loop has the length 90 written
// out, so a change of size has to be made in both places.
const std::array<korv::Vec3f, 90> Special_K_Vectors = [] {
  // Thirds to five decimals; w lies above 0.51, so the vectors that use it are tried only for
  // centred lattices.
  const float t = 0.33333f, w = 0.66667f;
  return std::array<korv::Vec3f, 90>{{
      {{0, 0, 0}},          {{0.5f, 0, 0}},          {{0, 0.5f, 0}},          {{0, 0, 0.5f}},
      {{0.5f, 0.5f, 0}},    {{0.5f, 0, 0.5f}},       {{0, 0.5f, 0.5f}},       {{0.5f, 0.5f, 0.5f}},
      {{0.25f, 0, 0}},      {{0, 0.25f, 0}},         {{0, 0, 0.25f}},         {{0.25f, 0.25f, 0}},
      {{0.25f, 0, 0.25f}},  {{0, 0.25f, 0.25f}},     {{0.25f, 0.25f, 0.25f}}, {{0.5f, 0.25f, 0.25f}},
      {{0.25f, 0.5f, 0.25f}}, {{0.25f, 0.25f, 0.5f}}, {{0.5f, 0.5f, 0.25f}},  {{0.25f, 0.5f, 0.5f}},
      {{0.5f, 0.25f, 0.5f}}, {{0.5f, 0, 0.25f}},     {{0, 0.5f, 0.25f}},      {{0.5f, 0.25f, 0}},
      {{0, 0.25f, 0.5f}},   {{0.25f, 0, 0.5f}},      {{0.25f, 0.5f, 0}},      {{1.5f, 0, 0}},
      {{0, 1.5f, 0}},       {{0, 0, 1.5f}},          {{1, 0, 0}},             {{0, 1, 0}},
      {{0, 0, 1}},          {{t, 0, 0}},             {{0, t, 0}},             {{0, 0, t}},
      {{t, t, 0}},          {{t, 0, t}},             {{0, t, t}},             {{t, t, t}},
      {{t, w, 0}},          {{w, t, 0}},             {{w, w, 0}},             {{w, 0, w}},
      {{0, w, w}},          {{w, t, w}},             {{w, w, t}},             {{t, w, w}},
      {{0.125f, 0, 0}},     {{0, 0.125f, 0}},        {{0, 0, 0.125f}},        {{0.125f, 0.125f, 0}},
      {{0.125f, 0, 0.125f}}, {{0, 0.125f, 0.125f}},  {{0.125f, 0.125f, 0.125f}}, {{0.125f, 0.25f, 0}},
      {{0.125f, 0, 0.25f}}, {{0, 0.125f, 0.25f}},    {{0.25f, 0.125f, 0}},    {{0.25f, 0, 0.125f}},
      {{0, 0.25f, 0.125f}}, {{0.25f, 0.25f, 0.125f}}, {{0.25f, 0.125f, 0.25f}}, {{0.125f, 0.25f, 0.25f}},
      {{0.125f, 0.25f, 0.125f}}, {{0.125f, 0.125f, 0.25f}}, {{0, 0.5f, 0.125f}}, {{0.5f, 0, 0.125f}},
      {{0.5f, 0.125f, 0}},  {{0, 0.125f, 0.5f}},     {{0.125f, 0, 0.5f}},     {{0.125f, 0.5f, 0}},
      {{0.125f, 0.5f, 0.5f}}, {{0.5f, 0.125f, 0.5f}}, {{0.5f, 0.5f, 0.125f}}, {{0.5f, 0.125f, 0.125f}},
      {{0.125f, 0.5f, 0.125f}}, {{0.125f, 0.125f, 0.5f}}, {{t, 0.5f, 0}},     {{t, 0, 0.5f}},
      {{0, t, 0.5f}},       {{0.5f, t, 0}},          {{0.5f, 0, t}},          {{0, 0.5f, t}},
      {{0.5f, t, 0.5f}},    {{0.5f, 0.5f, t}},       {{t, 0.5f, 0.5f}},       {{t, 0.5f, t}},
      {{t, t, 0.5f}},       {{0.5f, t, t}},
  }};
}();

namespace {

// A value in the field of the layout (w columns, d decimals; d < 0 an
// integer); one too wide for it is a field of stars.
std::string in_field(double v, int w, int d = -1) {
  // Builds the edit descriptor from its parts: w = 8 and d = 4 give "f8.4", and w = 3 with the
  // default d gives "i3".
  const std::string edit = d < 0 ? "i" + std::to_string(w) : "f" + std::to_string(w) + "." + std::to_string(d);
  // The integer form drops the fraction by the cast, it does not round.
  return d < 0 ? io::fmt("(" + edit + ")", static_cast<int>(v)) : io::fmt("(" + edit + ")", v);
}

std::string upper(std::string s) {
  // The cast to unsigned char is required: toupper is undefined for a negative char, which bytes
  // above 127 can be.
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

std::string left(const std::string& s) {
  const size_t a = s.find_first_not_of(" \t\r");
  // A line of blanks only gives an empty string, hence an empty keyword that matches no branch of
  // the reader.
  return a == std::string::npos ? std::string() : s.substr(a);
}

// The first `needed` free-format numbers of a text (blanks or commas between
// them); false on a word among them that is no number.  Items after them are
// not read.
bool numbers(const std::string& text, std::vector<float>& v, size_t needed) {
  std::string t = text;
  for (char& c : t)
    if (c == ',' || c == '\t' || c == '\r') c = ' ';
  std::istringstream in(t);
  // On success v may hold fewer than `needed` values, so callers have to test its size as well as
  // the result.
  v.clear();
  // The numbers a free-format read takes from the front of the line; a
  // word that is no number ends them (what follows is not read).
  for (std::string w; v.size() < needed && in >> w;) {
    char* end = nullptr;
    const float x = std::strtof(w.c_str(), &end);
    // A word counts as text only if strtof consumed nothing and it does not begin like a number.
    // "5.4 abc" therefore stops with one value and true, while "5.4x" or a lone "+" reaches the
    // next test and fails the read.
    const bool word = end == w.c_str() && !std::isdigit(static_cast<unsigned char>(w[0])) && w[0] != '.' &&
                      w[0] != '+' && w[0] != '-';
    if (word) break;
    // The finiteness test also turns away "nan", "inf" and numbers such as 1e99 that overflow a
    // float.
    if (end == w.c_str() || *end != '\0' || !std::isfinite(x)) return false;
    v.push_back(x);
  }
  return true;
}

// The first n items of a text read in free format as integers (blanks or
// commas between them): a value with a point or an exponent (1.5, 8.0), or
// fewer than n values, does not read.
bool integers(const std::string& text, int* v, size_t n) {
  std::string t = text;
  for (char& c : t)
    if (c == '\t' || c == '\r') c = ' ';
  // Commas stay in the text for the list reader; only tabs and carriage returns were turned into
  // blanks.
  return korv::io::read_list_ints(t, std::span<int>(v, n)) == korv::io::io_ok;
}

// Degrees to radians.
constexpr float deg = 0.017453292f;

// The reciprocal metric of a cell.
struct Metric {
  // Products of the reciprocal axes: G11 is a* squared and G12 is a* . b*. The off-diagonal terms
  // are stored once and doubled in dstar.
  float G11 = 0, G22 = 0, G33 = 0, G12 = 0, G13 = 0, G23 = 0;
  // Length of h a* + k b* + l c*, for fractional indices too, which is how H - k is measured. With
  // right angles and a = 4, G11 is 1/16 and (1, 0, 0) gives 0.25.
  float dstar(float h, float k, float l) const {
    const float q = G11 * h * h + G22 * k * k + G33 * l * l + 2.0f * (G12 * h * k + G13 * h * l + G23 * k * l);
    // Rounding can leave a tiny negative sum near the origin; the clamp keeps the square root from
    // giving NaN.
    return std::sqrt(std::max(q, 0.0f));
  }
};

// Does no checking of its own: zero edges or a zero volume factor would divide by zero, so
// reciprocal_cell_exists has to have accepted the cell.
Metric metric_of(const korv::Vec<float, 6>& c) {
  const float ca = std::cos(c(4) * deg), cb = std::cos(c(5) * deg), cg = std::cos(c(6) * deg);
  // Square of the cell volume divided by the square of a b c; it is 1 when the three angles are
  // right angles.
  const float u = 1.0f - ca * ca - cb * cb - cg * cg + 2.0f * ca * cb * cg;
  const float a = c(1), b = c(2), cc = c(3);
  Metric m;
  m.G11 = (1.0f - ca * ca) / (a * a * u);
  m.G22 = (1.0f - cb * cb) / (b * b * u);
  m.G33 = (1.0f - cg * cg) / (cc * cc * u);
  m.G12 = (ca * cb - cg) / (a * b * u);
  m.G13 = (ca * cg - cb) / (a * cc * u);
  m.G23 = (cb * cg - ca) / (b * cc * u);
  return m;
}

// A cell whose reciprocal metric can be formed: no edge of 0, and a volume
// factor 1 - cos2(alpha) - cos2(beta) - cos2(gamma) + 2 cos(alpha) cos(beta)
// cos(gamma) that is not 0 (to single-precision rounding), as it is for an
// angle of 0 or 180 degrees.
bool reciprocal_cell_exists(const korv::Vec<float, 6>& c) {
  for (int j = 1; j <= 3; ++j)
    if (c(j) == 0.0f) return false;
  const float ca = std::cos(c(4) * deg), cb = std::cos(c(5) * deg), cg = std::cos(c(6) * deg);
  const float u = 1.0f - ca * ca - cb * cb - cg * cg + 2.0f * ca * cb * cg;
  // Written as a negated comparison so that a NaN, from an angle that is not finite, is rejected
  // too.
  if (!(std::abs(u) > 1.0e-6f)) return false;
  const Metric m = metric_of(c);
  // Edges that are not zero can still overflow: an edge of 1e-20 squares to about 1e-40, and its
  // inverse is beyond a float.
  for (float g : {m.G11, m.G22, m.G33, m.G12, m.G13, m.G23})
    if (!std::isfinite(g)) return false;
  return true;
}

// Tells whether the lattice centring permits a parent reflection. The codes 1 to 7 follow the
// letters PRFICAB used by the reader; 1, and a value outside the table, permits all indices. For
// code 3, (1, 1, 0) fails because k + l = 1 is odd, and (1, 1, 1) passes.
bool centring_allows(int lattice, int h, int k, int l) {
  // Remainders are compared with 0 only, since in C++ a negative odd number gives -1 and not 1.
  auto even = [](int n) { return n % 2 == 0; };
  switch (lattice) {
    case 2: return ((-h + k + l) % 3) == 0;
    case 3: return even(h + k) && even(k + l);
    case 4: return even(h + k + l);
    case 5: return even(h + k);
    case 6: return even(k + l);
    case 7: return even(h + l);
    default: return true;
  }
}

// The working arrays of one search, sized once.
struct Work {
  // Integer (h, k, l) of the permitted parents; the index in this array is the parent number used
  // in the other arrays.
  std::vector<std::array<int, 3>> parents;
  // Holds np entries, or 2 np with a harmonic. Entry p belongs to parent p and entry np + p to the
  // harmonic of the same parent.
  std::vector<float> pos;            // d*(cal) of H - k, then of H - n k
  std::vector<int> count;            // matches per observation
  // One row of Max_Matches slots per observation, row i starting at i * Max_Matches. Only the
  // first count[i] slots of a row mean anything; the rest are left from earlier trials.
  std::vector<int> match;            // Max_Matches per observation
  // Copies of pos, count and match for the best vector so far, needed because each new trial
  // overwrites the working arrays.
  std::vector<float> best_pos;
  std::vector<int> best_count, best_match;
};

// Far from every observation: matches none (|H - k|* >= |H|* - |k|* lies
// beyond the furthest observation and its uncertainty).
constexpr float out_of_reach = -1.0e30f;

// Computes the positions of all parents for one k. With harmonic 0 the second half of pos is
// neither read nor written, so a caller may then scan only the first np entries.
void positions(const Metric& g, const Work& w, const korv::Vec3f& k, int harmonic, std::vector<float>& pos) {
  const size_t np = w.parents.size();
  for (size_t p = 0; p < np; ++p) {
    const auto& H = w.parents[p];
    pos[p] = g.dstar(static_cast<float>(H[0]) - k(1), static_cast<float>(H[1]) - k(2), static_cast<float>(H[2]) - k(3));
  }
  if (harmonic != 0) {
    const float n = static_cast<float>(harmonic);
    for (size_t p = 0; p < np; ++p) {
      const auto& H = w.parents[p];
      pos[np + p] = g.dstar(static_cast<float>(H[0]) - n * k(1), static_cast<float>(H[1]) - n * k(2),
                            static_cast<float>(H[2]) - n * k(3));
    }
  }
}

// The positions of the listed entries only (p < n_p: H_p - k; else H - n k
// of parent p - n_p), from the parents as reals; the others keep what they
// hold.
void near_positions(const Metric& g, const std::vector<float>& hkl, int np, const korv::Vec3f& k, int harmonic,
                    const std::vector<int>& list, std::vector<float>& pos) {
  const float kx = k(1), ky = k(2), kz = k(3);
  const float n = static_cast<float>(harmonic);
  for (const int p : list) {
    const bool harm = p >= np;
    // Start of the parent's triple in the flat array: with np = 1000, entry 1003 is the harmonic
    // of parent 3, whose indices start at 9.
    const size_t q = static_cast<size_t>(harm ? p - np : p) * 3;
    const float m = harm ? n : 1.0f;
    pos[static_cast<size_t>(p)] = g.dstar(hkl[q] - m * kx, hkl[q + 1] - m * ky, hkl[q + 2] - m * kz);
  }
}

// Every observation has a calculated position within its uncertainty.
// With `near` only those positions (in increasing order) are scanned; the
// others cannot match.
bool match_satellites(const Sat_Settings& s, Work& w, int npos, const std::vector<int>* near = nullptr) {
  const int n = static_cast<int>(s.dstar.size());
  const int count = near != nullptr ? static_cast<int>(near->size()) : npos;
  for (int i = 0; i < n; ++i) {
    int c = 0;
    const float obs = s.dstar[static_cast<size_t>(i)], e = s.error[static_cast<size_t>(i)];
    for (int q = 0; q < count; ++q) {
      const int p = near != nullptr ? (*near)[static_cast<size_t>(q)] : q;
      // The limit itself counts as a match. Entries set to out_of_reach give a huge difference and
      // fail here without a special test.
      if (e >= std::abs(w.pos[static_cast<size_t>(p)] - obs)) {
        // Once the row is full, further matches are ignored, so the stored ones are the
        // lowest-numbered entries and need not include the closest.
        if (c == Max_Matches) break;
        w.match[static_cast<size_t>(i * Max_Matches + c)] = p;
        ++c;
      }
    }
    w.count[static_cast<size_t>(i)] = c;
    // One unexplained observation rejects the vector at once, which is what makes the grid
    // affordable. Counts and matches of later observations are then stale, so r_factor and the
    // snapshot may follow only a true result.
    if (c == 0) return false;
  }
  return true;
}

// R = 100 sum over observations of the closest match's |obs - cal| / obs.
float r_factor(const Sat_Settings& s, const Work& w) {
  float r = 0.0f;
  const int n = static_cast<int>(s.dstar.size());
  for (int i = 0; i < n; ++i) {
    const float obs = s.dstar[static_cast<size_t>(i)];
    // The largest float is a starting value that a match replaces; match_satellites has ensured at
    // least one match per observation. An observation of 0.2 with its closest stored match at
    // 0.201 adds 0.005, or 0.5 in the final percentage.
    float m = std::numeric_limits<float>::max();
    for (int c = 0; c < w.count[static_cast<size_t>(i)]; ++c)
      m = std::min(m, std::abs(obs - w.pos[static_cast<size_t>(w.match[static_cast<size_t>(i * Max_Matches + c)])]) / obs);
    r += m;
  }
  return 100.0f * r;
}

}  // namespace

// Parses the keyword lines in file order and returns false with a message at the first error,
// leaving s partly filled. Order matters for the lists: their values are converted with the
// wavelength, dtt1 and tolerance in force at that line, so CWTOL or TOFTOL has to precede them.
// CELL, K_RANGE and K_DIV may stand anywhere, as they are checked together after the loop. Lines
// with an unknown first word are skipped.
bool Read_Sat_Lines(const std::vector<std::string>& file, Sat_Settings& s, std::string& message) {
  s = Sat_Settings{};
  bool list_given = false;
  int div_line = 0;
  const size_t n = file.size();
  for (size_t i = 0; i < n; ++i) {
    // Only the first 132 columns of a keyword line are read.
    std::string raw = file[i].substr(0, std::min<size_t>(132, file[i].size()));
    const std::string line = upper(left(raw));
    const size_t blank = line.find(' ');
    const std::string key = line.substr(0, std::min(blank, line.size()));
    // Taken from the upper-cased line, so keywords work in either case and the title is stored in
    // capitals.
    const std::string rest = blank == std::string::npos ? std::string() : line.substr(blank + 1);
    std::vector<float> v;
    const std::string at_line = " (line " + std::to_string(i + 1) + ")";
    if (key == "TITLE") {
      s.title = rest;
      // The title has a fixed width, padded with blanks or cut.
      s.title.resize(132, ' ');
    } else if (key == "SPGR") {
      const std::string sym = left(rest);
      const std::string letters = "PRFICAB";
      const size_t at = sym.empty() ? std::string::npos : letters.find(sym[0]);
      // The position in the letter string gives the code: "F M -3 M" starts with F at index 2,
      // hence lattice 3. An unknown letter leaves the default in place.
      if (at != std::string::npos) s.lattice = static_cast<int>(at) + 1;
    } else if (key == "CELL") {
      // The size test is needed beside the result, as a line of five numbers reads without error.
      if (!numbers(rest, v, 6) || v.size() < 6) {
        message = " => Error reading the cell parameters";
        return false;
      }
      for (int j = 1; j <= 6; ++j) s.cell(j) = v[static_cast<size_t>(j - 1)];
      // The reciprocal metric divides by the edges and by the volume factor
      // (zero for an angle of 0 or 180 degrees).
      if (!reciprocal_cell_exists(s.cell)) {
        message = " => Impossible cell parameters (line " + std::to_string(i + 1) + ")";
        return false;
      }
      s.cell_given = true;
    } else if (key == "CWTOL" || key == "TOFTOL") {
      std::string items = rest;  // items separated by blanks or commas
      std::replace(items.begin(), items.end(), ',', ' ');
      std::istringstream in(items);
      std::string a, b;
      in >> a >> b;
      char* end = nullptr;
      const float x = std::strtof(a.c_str(), &end);
      // the conversions divide by the wavelength or dtt1
      if (a.empty() || *end != '\0' || x == 0.0f || !std::isfinite(x)) {
        message = " => Error reading the " + key + " values (line " + std::to_string(i + 1) + ")";
        return false;
      }
      // A missing or unreadable tolerance falls back to 20 for time of flight and 0.3 for angles,
      // in the unit of the measurement.
      const float t = std::strtof(b.c_str(), &end);
      const bool has_tol = !b.empty() && *end == '\0';  // a tolerance is taken as given
      // The later of CWTOL and TOFTOL decides how following lists are converted and how the
      // results are printed.
      s.tof = key == "TOFTOL";
      if (s.tof) {
        s.dtt1 = x;
        s.tolerance = has_tol ? t : 20.0f;
      } else {
        s.lambda = x;
        s.tolerance = has_tol ? t : 0.3f;
      }
    } else if (key == "2THETA_LIST" || key == "D*_LIST" || key == "Q_LIST" || key == "D_LIST" || key == "TOF_LIST") {
      // The count stands on the keyword line and the values follow, one per line. The outer loop
      // visits those lines again, harmlessly: each begins with a number, which is no keyword.
      int count = 0;
      if (!integers(rest, &count, 1)) {
        message = " => Error reading the number of observation in " + key;
        return false;
      }
      // A list of no observations leaves nothing to index.
      if (count <= 0) {
        message = " => The list " + key + " holds no observation" + at_line;
        return false;
      }
      if (count > Max_Observations) {
        message = " => Too many observations in " + key + ": at most " + std::to_string(Max_Observations) + at_line;
        return false;
      }
      // Without dtt1 the times would convert to d* = 0.
      if (key == "TOF_LIST" && s.dtt1 == 0.0f) {
        message = " => TOF_LIST needs TOFTOL (dtt1) before it";
        return false;
      }
      std::vector<float> x;
      for (int j = 1; j <= count; ++j) {
        // Tests the index before the read, so a count larger than the rest of the file ends in a
        // message.
        if (i + static_cast<size_t>(j) >= n) {
          message = " => Missing value " + std::to_string(j) + " of " + key + " (the file ends at line " +
                    std::to_string(n) + ")";
          return false;
        }
        std::vector<float> one;
        if (!numbers(file[i + static_cast<size_t>(j)], one, 1) || one.empty()) {
          message = " => Error reading value " + std::to_string(j) + " of " + key + " (line " +
                    std::to_string(i + 1 + static_cast<size_t>(j)) + ")";
          return false;
        }
        x.push_back(one[0]);
      }
      // The arrays should run with increasing d*, which is decreasing d or time of flight. Only
      // the two ends are compared and the list is turned as a whole, not sorted: D_LIST values 2,
      // 4 become 4, 2 and give d* = 0.25, 0.5.
      const bool reverse = (key == "D_LIST" || key == "TOF_LIST") ? x.back() > x.front() : x.front() > x.back();
      if (reverse) std::reverse(x.begin(), x.end());
      // A second list in the same file replaces the first one completely.
      s.value = x;
      s.display.assign(x.size(), 0.0f);
      s.dstar.assign(x.size(), 0.0f);
      s.error.assign(x.size(), 0.0f);
      for (size_t j = 0; j < x.size(); ++j) {
        const float xv = x[j], t = s.tolerance;
        float d = 0.0f;
        if (key == "2THETA_LIST") {
          s.display[j] = xv;
          // d* = 2 sin(theta) / lambda, with its derivative by 2theta as the error. For 2theta =
          // 60, lambda = 1.5 and a tolerance of 0.3 degrees, d* is 0.6667 and the error 0.3 *
          // 0.01745 * 0.866 / 1.5 = 0.0030.
          d = 2.0f * std::sin(xv * 0.5f * deg) / s.lambda;
          s.error[j] = t * deg * std::cos(xv * 0.5f * deg) / s.lambda;
        } else if (key == "TOF_LIST") {
          if (xv == 0.0f) {
            message = " => A time of flight of 0 in TOF_LIST";
            return false;
          }
          s.display[j] = xv;
          d = s.dtt1 / xv;
          // Size of the derivative of dtt1 / TOF times the tolerance, so the same time tolerance
          // weighs more at short times.
          s.error[j] = t * s.dtt1 / (xv * xv);
        } else {
          // The remaining lists give d*, Q = 2 pi d* or d. They carry no measured angle or time,
          // so the display value is computed back from d* below.
          if (key == "D*_LIST") d = xv;
          else if (key == "Q_LIST") d = xv / 6.2831855f;
          else if (xv == 0.0f) {
            message = " => A d-spacing of 0 in D_LIST";
            return false;
          } else {
            d = 1.0f / xv;
          }
          if (s.tof) {
            if (s.dtt1 == 0.0f || d == 0.0f) {
              message = " => " + key + " in time of flight needs TOFTOL (dtt1) and positions other than 0";
              return false;
            }
            s.display[j] = s.dtt1 / d;
            // The same error as for TOF_LIST, written in d* by putting TOF = dtt1 / d*.
            s.error[j] = t * d * d / s.dtt1;
          } else {
            // This is sin(theta). Above 1 in size no angle exists, and both the arcsine and the
            // square root below would give NaN.
            const float half = s.lambda * d * 0.5f;
            if (std::abs(half) > 1.0f) {
              message = " => A position of " + key + " lies beyond 2theta = 180 degrees for the wavelength";
              return false;
            }
            s.display[j] = 2.0f * std::asin(half) / deg;
            // Equal to the 2THETA_LIST error without needing the angle: the root is 2 cos(theta),
            // and the constant is half a degree in radians.
            s.error[j] = t * 0.008726646f * std::sqrt(4.0f - (s.lambda * d) * (s.lambda * d)) / s.lambda;
          }
        }
        // The R-factor and the expected R divide by d*, so zero cannot be let through.
        if (d == 0.0f) {
          message = " => A position of " + key + " gives d* = 0";
          return false;
        }
        s.dstar[j] = d;
      }
      list_given = true;
    } else if (key == "NSOL") {
      // only a value that cannot be read gives 10
      s.nsol = 10;
      if (int m = 0; integers(rest, &m, 1)) {
        // Zero and negative values are accepted: the search then keeps no ranked list but still
        // follows the best vector.
        if (m > Max_Solutions || m < -Max_Solutions) {
          message = " => NSOL above " + std::to_string(Max_Solutions) + at_line;
          return false;
        }
        s.nsol = m;
      }
    } else if (key == "K_COMMENSURATE") {
      s.commensurate_only = true;
    } else if (key == "K_RANGE") {
      if (!numbers(rest, v, 6) || v.size() < 6 ||
          std::any_of(v.begin(), v.begin() + 6, [](float x) { return !std::isfinite(x); })) {
        message = " => Error reading the k-vectors range values";
        return false;
      }
      // Order is lower then upper bound for x, y and z, so direction d uses elements 2d - 1 and
      // 2d.
      for (int j = 1; j <= 6; ++j) s.k_box(j) = v[static_cast<size_t>(j - 1)];
    } else if (key == "K_DIV") {
      int d[3] = {0, 0, 0};
      if (!integers(rest, d, 3)) {
        message = " => Error reading number of divisions of k-vector ranges";
        return false;
      }
      for (int j = 1; j <= 3; ++j) {
        if (d[j - 1] > Max_Divisions || d[j - 1] < -Max_Divisions) {
          message =
              " => A number of divisions in K_DIV out of range: at most " + std::to_string(Max_Divisions) + at_line;
          return false;
        }
        s.divisions(j) = d[j - 1];
      }
      // One-based line number for the grid message below; 0 means that no K_DIV was given.
      div_line = static_cast<int>(i + 1);
    } else if (key == "HARMONIC") {
      int h = 0;
      if (!integers(rest, &h, 1)) {
        message = " => Error reading the HARMONIC value";
        return false;
      }
      s.harmonic = h;
      if (h > Max_Harmonic || h < -Max_Harmonic) {
        message = " => A HARMONIC order beyond " + std::to_string(Max_Harmonic) + at_line;
        return false;
      }
    } else if (key == "LONG-OUTPUT") {
      s.output = Output_Mode::Long;
    } else if (key == "SHORT-OUTPUT") {
      s.output = Output_Mode::Short;
    } else if (key == "NO-OUTPUT") {
      s.output = Output_Mode::None;
    }
  }
  if (!s.cell_given) {
    message = " => No unit cell parameters have been provided!";
    return false;
  }
  if (!list_given) {
    message = " => No list of satellite peak positions has been provided!";
    return false;
  }
  // A direction with a range needs divisions, and the grid is bounded.
  double points = 1.0;
  std::string grid;
  for (int d = 1; d <= 3; ++d) {
    // A range under 1e-6, including one with its bounds the wrong way round, counts as a fixed
    // component at the lower bound, and the search makes the same test.
    const float span = s.k_box(2 * d) - s.k_box(2 * d - 1);
    if (span >= 1.0e-6f && s.divisions(d) == 0 && !s.commensurate_only) {
      message = " => K_DIV of 0 for a k range that is not null";
      return false;
    }
    // Both ends of a range are grid points, so 10 divisions give 11. K_DIV 10 10 0 with a fixed z
    // makes 11 x 11 x 1 = 121 points. A negative number of divisions gives no points.
    const int along = span >= 1.0e-6f ? std::max(s.divisions(d) + 1, 0) : 1;
    // The product is a double so that three large factors cannot overflow before the limit is
    // tested.
    points *= along;
    grid += (d > 1 ? " x " : "") + std::to_string(along);
  }
  if (!s.commensurate_only && points > Max_Grid_Points) {
    message = " => K_DIV gives a grid of " + grid + " k points: at most " + std::to_string(Max_Grid_Points) +
              (div_line > 0 ? " (line " + std::to_string(div_line) + ")" : "");
    return false;
  }
  float r = 0.0f;
  // R if each observation were missed by its full uncertainty. Positions 0.2 and 0.4 with an error
  // of 0.002 give 1 + 0.5 = 1.5, and the acceptance limit R_acc becomes 3.
  for (size_t j = 0; j < s.dstar.size(); ++j) r += s.error[j] / s.dstar[j];
  s.R_exp = 100.0f * r;
  s.R_acc = 2.0f * s.R_exp;
  // A tolerance no float holds relative to the observations (1e38 degrees,
  // a reflection at 2theta = 1e-38): every vector would be a solution.
  if (!std::isfinite(s.R_exp)) {
    message = " => The tolerance is beyond what the observations can be compared with: the expected R-factor is not finite";
    return false;
  }
  return true;
}

// Returns the report header as separate lines and writes nothing itself. Numbers go through
// in_field, so a value too wide for its column shows as stars and the layout holds.
std::vector<std::string> Sat_Echo(const Sat_Settings& s) {
  std::vector<std::string> e = {"", "", "   *********************************************",
                                "   *            PROGRAM PROPSCAN               *",
                                "   *********************************************",
                                "   (Pravelin suite: propagation vectors from satellite positions, December 2026)", ""};
  const int n = static_cast<int>(s.dstar.size());
  e.push_back(" => Title: " + s.title);
  e.push_back(io::fmt("(a,i5)", " => NO. of observations:", n));
  if (s.tof)
    e.push_back(" => TOF tolerance (micro-seconds):" + in_field(s.tolerance, 12, 4));
  else
    e.push_back(" => Angular tolerance (degrees 2theta):" + in_field(s.tolerance, 8, 4));
  e.push_back(" => Cell parameters");
  e.push_back("              a=" + in_field(s.cell(1), 10, 4) + "    b=" + in_field(s.cell(2), 10, 4) + "      c=" +
              in_field(s.cell(3), 10, 4));
  e.push_back("          alpha=" + in_field(s.cell(4), 10, 4) + " beta=" + in_field(s.cell(5), 10, 4) + "  gamma=" +
              in_field(s.cell(6), 10, 4));
  if (s.tof)
    e.push_back("     TOF = dtt1 * d,  dtt1=" + in_field(s.dtt1, 12, 3));
  else
    e.push_back("     Wavelength=" + in_field(s.lambda, 8, 5));
  e.push_back("");
  e.push_back(io::fmt("(a,i2)", " => Number of solutions to be retained: ", s.nsol));
  e.push_back(" => Input superstructure reflections:");
  e.push_back("");
  // The column widths follow the unit: times need 12 characters, angles 7.
  e.push_back(s.tof ? "             TOF       Dstar      Error(Dstar)" : "     2*Theta      Dstar      Error(Dstar)");
  // Observations are numbered in stored order, which is the reverse of the input order if the
  // reader turned the list.
  for (int i = 0; i < n; ++i) {
    const auto u = static_cast<size_t>(i);
    if (s.tof)
      e.push_back("     " + in_field(s.display[u], 12, 3) + "    " + in_field(s.dstar[u], 7, 4) + "    " +
                  in_field(s.error[u], 7, 4) + io::fmt("(i5)", i + 1));
    else
      e.push_back("     " + in_field(s.display[u], 7, 3) + "    " + in_field(s.dstar[u], 7, 4) + "    " +
                  in_field(s.error[u], 7, 4) + io::fmt("(i5)", i + 1));
  }
  e.push_back("");
  e.push_back(" => The R_factor used below is defined as:");
  e.push_back("    R_factor= Sum[abs{Sobs-Scal(closest)}/Sobs]    S=2sin(Theta)/Lambda=1/d");
  e.push_back(io::fmt("(a,i3,a)", "    (where the sum is extended to", n, " terms)"));
  e.push_back(" => The expected maximum R-factor for a solution is: " + in_field(s.R_exp, 10, 4));
  e.push_back("");
  e.push_back(io::fmt("(a,i2,a,i2)", " => Lattice = ", s.lattice, " => Harmonic index = ", s.harmonic));
  static const char* lattices[] = {" => Primitive lattice", " => Rhombohedral lattice on hexagonal indices",
                                   " => F-Centered lattice", " => I-Centered lattice", " => C-Centered lattice",
                                   " => A-Centered lattice", " => B-Centered lattice"};
  // The names are in the order of the lattice codes; the clamp keeps the index inside the table
  // for settings filled by other means.
  e.push_back(lattices[std::clamp(s.lattice, 1, 7) - 1]);
  if (!s.commensurate_only) {
    e.push_back("");
    e.push_back(" => Propagation vector to be searched between:");
    e.push_back(io::fmt("(a,2f8.4,a)", "     (Kxmin, Kxmax) =  (", s.k_box(1), s.k_box(2), ")"));
    e.push_back(io::fmt("(a,2f8.4,a)", "     (Kymin, Kymax) =  (", s.k_box(3), s.k_box(4), ")"));
    e.push_back(io::fmt("(a,2f8.4,a)", "     (Kzmin, Kzmax) =  (", s.k_box(5), s.k_box(6), ")"));
    e.push_back("");
  }
  e.push_back("");
  e.push_back(" => Writing partial results ...");
  e.push_back("");
  return e;
}

// Runs the whole search and sends report lines to the two sinks as it goes. Both stages feed one
// ranked list, so grid vectors compete with the special ones. There are two early returns: one
// when a commensurate-only search finds nothing, one when no vector is accepted. Both leave
// res.best and the satellite arrays unfilled.
Search_Result Search_Propagation_Vector(const Sat_Settings& s, const Line_Sink& file, const Line_Sink& screen) {
  Search_Result res;
  const Metric g = metric_of(s.cell);
  const int nobs = static_cast<int>(s.dstar.size());
  // 1. Index bounds: |h| = |H . a| <= a |H| and |H| <= |H - k| + |k|*, so a
  // bound of a (d*_N + e_N + |k|*_max) per axis holds every parent whose
  // satellite can reach the last observation (any cell, any k tried).
  float kmax_star = 0.0f;
  // No harmonic factor is needed here, as the special vectors are tested without their harmonic.
  for (const korv::Vec3f& k : Special_K_Vectors) kmax_star = std::max(kmax_star, g.dstar(k(1), k(2), k(3)));
  if (!s.commensurate_only)
    for (int c = 0; c < 8; ++c) {
      // The three bits of c pick the lower or upper bound per axis, so c = 5 takes the upper x,
      // lower y and upper z. A length over a box is greatest at one of its corners, hence eight
      // trials suffice.
      const float kx = s.k_box((c & 1) ? 2 : 1), ky = s.k_box((c & 2) ? 4 : 3), kz = s.k_box((c & 4) ? 6 : 5);
      // A harmonic moves the satellite by n k, so the bound grows with the order; its sign does
      // not change the length.
      const float n = s.harmonic != 0 ? static_cast<float>(std::abs(s.harmonic)) : 1.0f;
      kmax_star = std::max(kmax_star, n * g.dstar(kx, ky, kz));
    }
  // The furthest observation (a list need not be monotonic).
  float furthest = 0.0f;
  for (size_t i = 0; i < s.dstar.size(); ++i) furthest = std::max(furthest, s.dstar[i] + s.error[i]);
  const float reach = furthest + kmax_star;
  // Rounded up so that a parent on the edge is kept: an edge of 5 and a reach of 0.9 give 4.5,
  // hence indices from -5 to 5.
  for (int a = 1; a <= 3; ++a) res.hkl_max(a) = korv::Clamped_Int(std::ceil(s.cell(a) * reach), -10000, 10000, 0);
  file("");
  file(" => Calculated H,K,L(MAX) =" + in_field(res.hkl_max(1), 3) + in_field(res.hkl_max(2), 3) +
       in_field(res.hkl_max(3), 3));
  // 2. Parents.
  Work w;
  const int positions_per_parent = s.harmonic != 0 ? 2 : 1;
  // The limit is on positions, not parents, so a harmonic halves the number of parents that fit.
  const int parent_room = Max_Positions / positions_per_parent;
  // A break leaves only the innermost loop; this flag stops the two outer ones.
  bool full = false;
  for (int h = -res.hkl_max(1); h <= res.hkl_max(1) && !full; ++h)
    for (int k = -res.hkl_max(2); k <= res.hkl_max(2) && !full; ++k)
      for (int l = -res.hkl_max(3); l <= res.hkl_max(3) && !full; ++l) {
        if (!centring_allows(s.lattice, h, k, l)) continue;
        // Tested before the insertion, so the arrays sized from np below stay within
        // Max_Positions.
        if (static_cast<int>(w.parents.size()) == parent_room) {
          full = true;
          break;
        }
        w.parents.push_back({h, k, l});
      }
  res.parents = static_cast<int>(w.parents.size());
  file(io::fmt("(a,i8)", " => Total number of generated parent reflections: ", res.parents));
  const int np = res.parents;
  w.pos.assign(static_cast<size_t>(np * positions_per_parent), 0.0f);
  w.count.assign(static_cast<size_t>(nobs), 0);
  w.match.assign(static_cast<size_t>(nobs * Max_Matches), 0);
  // The ranked list starts with NSOL entries k = 0 of R = 30, and so does
  // the best R.
  std::vector<Solution> list(static_cast<size_t>(std::max(s.nsol, 0)), Solution{korv::Vec3f{{0.0f, 0.0f, 0.0f}}, 30.0f});
  // Since the list and S start at 30, a vector with a higher R cannot enter, even when it is
  // within R_acc.
  float S = 30.0f;
  korv::Vec3f best_k{{0.0f, 0.0f, 0.0f}};  // entry 1, kept also when NSOL is 0
  bool snapshot = false;
  auto take_snapshot = [&w] {
    w.best_pos = w.pos;
    w.best_count = w.count;
    w.best_match = w.match;
  };
  // Puts an accepted vector in its place by increasing R. A new best also updates S, best_k and
  // the snapshot, so the working arrays must still hold this vector's matches when it is called.
  // tie_to_top decides equal values: a special vector does not displace an equal leader, a grid
  // vector does.
  auto insert = [&](float R, const korv::Vec3f& k, bool tie_to_top) {
    const bool top = tie_to_top ? R <= S : R < S;
    if (top) {
      list.insert(list.begin(), Solution{k, R});
      S = R;
      best_k = k;
      take_snapshot();
      snapshot = true;
    } else {
      // The first entry has already been compared, so the scan starts at the second. With R values
      // 2, 5, 30 and a new 3, the place is m = 1 and the list becomes 2, 3, 5. Equal values go
      // behind those present.
      size_t m = 1;
      while (m < list.size() && !(R < list[m].R)) ++m;
      // Reaching the end means no entry is worse, so the vector is dropped. This is also the exit
      // for an empty list.
      if (m >= list.size()) return;
      list.insert(list.begin() + static_cast<long>(m), Solution{k, R});
    }
    // Restores the length to NSOL. With NSOL of 0 a new best is removed again here, while S,
    // best_k and the snapshot keep it.
    if (static_cast<int>(list.size()) > s.nsol) list.pop_back();
  };
  // 7. Special vectors.
  screen(" => Testing 90 internal k-vectors");
  for (int v = 1; v <= 90; ++v) {
    const korv::Vec3f& k = Special_K_Vectors[static_cast<size_t>(v - 1)];
    // In a primitive lattice whole indices can be added freely, so 1.5 along an axis repeats 0.5
    // and 1 repeats 0. With centring such a shift may land on a forbidden parent, so those vectors
    // are distinct and get tried.
    if (s.lattice == 1 && (k(1) > 0.51f || k(2) > 0.51f || k(3) > 0.51f)) continue;
    if (np == 0) continue;
    positions(g, w, k, 0, w.pos);
    if (!match_satellites(s, w, np)) continue;
    // Counts vectors that explain all observations; res.accepted counts those that also pass
    // R_acc.
    ++res.indexed;
    const float R = r_factor(s, w);
    screen(io::fmt("(a,i8,a,3f7.4,a)", "     Solution:", res.indexed, " k =(", k(1), k(2), k(3), ")  R-F: ") +
           in_field(R, 8, 4));
    if (R <= s.R_acc) {
      file(io::fmt("(a,i8,a,3f7.4,a)", "     Solution: ", res.indexed, "   k =(", k(1), k(2), k(3), ")    R-Factor: ") +
           in_field(R, 8, 4));
      ++res.accepted;
      // Has to come before insert, which lowers S. On a tie the later special vector is remembered
      // here although the ranked list keeps the earlier one in front.
      if (R <= S) {
        res.best_special = v;
        res.best_special_R = R;
      }
      insert(R, k, false);
    }
  }
  if (res.indexed >= 1) {
    screen(" => Special k-vector solutions found! ");
    file(" => Special k-vector solutions found! ");
    if (!s.commensurate_only) {
      file("    Try these solutions before others with better R-factors!");
      screen("    Try these solutions before others with better R-factors!");
    }
  }
  // Without a grid to fall back on there is nothing more to try.
  if (s.commensurate_only && res.indexed == 0) {
    for (const char* l : {" => No solutions found! for commensurate special k-vectors",
                          "    Remove the keyword K_COMMENSURATE in the input file and give k_range & k_ndiv!"}) {
      screen(l);
      file(l);
    }
    return res;
  }
  // 8. Grid.
  if (!s.commensurate_only) {
    int lim[3];
    float span[3];
    for (int d = 0; d < 3; ++d) {
      span[d] = s.k_box(2 * d + 2) - s.k_box(2 * d + 1);
      // Highest index per direction, used inclusively; 0 leaves a single point at the lower bound.
      lim[d] = span[d] < 1.0e-6f ? 0 : s.divisions(d + 1);
    }
    // The first factor is widened so that the whole product is computed in 64 bits.
    const long long T = static_cast<long long>(lim[0] + 1) * (lim[1] + 1) * (lim[2] + 1);
    screen(" => End special k-vectors test ... continuing with general k-vectors");
    screen(io::fmt("(a,i12)", " =>  Total number of points in the grid :", static_cast<long>(T)));
    file("");
    file(io::fmt("(a,i12)", " =>  Total number of points in the grid :", static_cast<long>(T)));
    file("");
    const char* names[3] = {"I from", "J from", "K from"};
    const char* ranges[3] = {"  for (Kxmin, Kxmax) = (", "  for (Kymin, Kymax) = (", "  for (Kzmin, Kzmax) = ("};
    for (int d = 0; d < 3; ++d)
      file(io::fmt("(5x,a,i5,a,i9,a,2f8.4,a)", names[d], 0, " to", lim[d], ranges[d], s.k_box(2 * d + 1),
                   s.k_box(2 * d + 2), ")"));
    file("");
    const int npos = np * positions_per_parent;
    // Parents whose satellites of any grid k (or of its harmonic) can reach
    // an observation; the others are not computed.
    float kgrid = 0.0f;
    for (int c = 0; c < 8; ++c)
      kgrid = std::max(kgrid, g.dstar(s.k_box((c & 1) ? 2 : 1), s.k_box((c & 2) ? 4 : 3), s.k_box((c & 4) ? 6 : 5)));
    // The entries that can match, in increasing order (H - k for each
    // parent, then H - n k); the others stay out of reach.
    std::vector<int> near_list;
    std::vector<float> hkl(static_cast<size_t>(3 * np));
    // Only the length of n k matters for the reach, so the sign of the order is dropped.
    const float n_h = static_cast<float>(std::abs(s.harmonic));
    for (int part = 0; part < positions_per_parent; ++part)
      for (int p = 0; p < np; ++p) {
        const auto& H = w.parents[static_cast<size_t>(p)];
        // Stored as floats once, so that the grid loop does not convert the same integers for
        // every k.
        for (int c = 0; c < 3; ++c) hkl[static_cast<size_t>(3 * p + c)] = static_cast<float>(H[static_cast<size_t>(c)]);
        const float h = g.dstar(static_cast<float>(H[0]), static_cast<float>(H[1]), static_cast<float>(H[2]));
        const float k_reach = (part == 0 ? 1.0f : n_h) * kgrid;
        const int entry = part * np + p;
        // Because |H - n k| is at least |H| - n |k|, a longer H cannot reach the data. With a
        // furthest observation of 0.5, kgrid of 0.2 and order 3, H - k is kept for |H| up to 0.7
        // and H - 3k up to 1.1. The small margins absorb rounding, so a borderline entry is
        // computed rather than lost.
        if (h <= furthest + k_reach * 1.0001f + 1e-6f) near_list.push_back(entry);
        else w.pos[static_cast<size_t>(entry)] = out_of_reach;
      }
    long long t = 0;
    int cycle = 0;
    for (int i = 0; i <= lim[0]; ++i)
      for (int j = 0; j <= lim[1]; ++j)
        for (int m = 0; m <= lim[2]; ++m) {
          ++t;
          // Each component is computed from its index rather than by repeated addition, so
          // rounding errors do not build up. For a range 0 to 0.5 in 10 divisions, index 3 gives
          // 0.15. The test on lim avoids dividing by zero divisions in a fixed direction.
          const korv::Vec3f k{{s.k_box(1) + (lim[0] ? static_cast<float>(i) * span[0] / static_cast<float>(s.divisions(1)) : 0.0f),
                               s.k_box(3) + (lim[1] ? static_cast<float>(j) * span[1] / static_cast<float>(s.divisions(2)) : 0.0f),
                               s.k_box(5) + (lim[2] ? static_cast<float>(m) * span[2] / static_cast<float>(s.divisions(3)) : 0.0f)}};
          if (np == 0) continue;
          // Refreshes only the listed entries; the others keep out_of_reach for the whole grid, so
          // a snapshot of pos is consistent.
          near_positions(g, hkl, np, k, s.harmonic, near_list, w.pos);
          if (!match_satellites(s, w, npos, &near_list)) continue;
          ++res.indexed;
          const float R = r_factor(s, w);
          // Taken before insert, so the R-best printed beside a new leader is the value it has
          // beaten.
          const float before = S;
          // The lines are made only when they are written.
          auto progress = [&] {
            return io::fmt("(f7.2,a,i8,a,3f7.4,a)", 100.0f * static_cast<float>(t) / static_cast<float>(T), "%  S:",
                           res.indexed, " k =(", k(1), k(2), k(3), ")  R-F: ") +
                   in_field(R, 8, 4) + "   R-best:" + in_field(before, 8, 4);
          };
          auto solution = [&] {
            return io::fmt("(a,i8,a,3f7.4,a)", "  Solution: ", res.indexed, "   k =(", k(1), k(2), k(3),
                           ")    R-Factor: ") +
                   in_field(R, 8, 4);
          };
          if (s.output == Output_Mode::Long) {
            screen(progress());
            if (R <= s.R_acc) file(solution());
          } else if (s.output == Output_Mode::Short) {
            // Counts vectors that index the data, not grid points. The screen gets one line per
            // hundred of them, and the file gets the 99th of each hundred if it is within R_acc.
            ++cycle;
            if (cycle == 100) {
              screen(progress());
              cycle = 0;
            }
            if (R <= s.R_acc && cycle == 99) file(solution());
          }
          if (R <= s.R_acc) {
            ++res.accepted;
            // Runs whatever the output mode is, so the mode changes the report but not the result.
            insert(R, k, true);
          }
        }
  }
  // 9. Conclusion.
  if (res.accepted == 0) {
    const std::string l = " => No solution found within the given tolerance: Error <" + in_field(s.tolerance, 12, 4);
    screen(l);
    file(l);
    return res;
  }
  // If fewer than NSOL vectors entered, the tail still holds the starting entries k = 0 with R =
  // 30.
  res.best = list;
  for (const std::string& l : {std::string(""), io::fmt("(a,i2,a,i2,a)", " => List of the best ", s.nsol, " solutions for ",
                                                        nobs, " satellites"),
                               std::string(""), std::string("       Kx          Ky          Kz         R-factor ")}) {
    screen(l);
    file(l);
  }
  // The list stops at the first entry above 29 %.
  for (const Solution& e : list) {
    // The list is sorted, so everything after this entry is at least as high; the starting entries
    // of 30 are thereby not printed.
    if (e.R > 29.0f) break;
    const std::string l = io::fmt("(3f12.6)", e.k(1), e.k(2), e.k(3)) + in_field(e.R, 14, 6);
    screen(l);
    file(l);
  }
  // Reported even when a grid vector has since taken the first place, since 0 is the only value
  // meaning that no special vector led the list.
  if (res.best_special != 0) {
    const korv::Vec3f& ks = Special_K_Vectors[static_cast<size_t>(res.best_special - 1)];
    for (const std::string& l :
         {std::string(""), io::fmt("(a,3f8.4,a)", " => A probable solution is the special kvector ks =(", ks(1), ks(2), ks(3), ")"),
          " => The corresponding R-factor is: " + in_field(res.best_special_R, 12, 4), std::string("")}) {
      screen(l);
      file(l);
    }
  }
  // The satellites of the best solution, each by the last of its matches
  // (the highest-numbered position, not always the closest).
  const korv::Vec3f& kb = best_k;
  file("");
  file(" => List of satellites (hkl)+(Kx,Ky,Kz) for the best solution:");
  file("");
  file(io::fmt("(4x,a,f7.4,4x,a,f7.4,4x,a,f7.4)", "       Kx=", kb(1), "Ky=", kb(2), "Kz=", kb(3)));
  file("");
  if (s.tof) {
    file("     H  K  L   n      D*(cal)     D*(obs)     TOF(cal)      TOF(obs)  TOF(obs-cal) ");
    file("     ----------------------------------------------------------------------------- ");
  } else {
    file("     H  K  L   n     D*(cal)     D*(obs)    2Th(cal)    2Th(obs)  2Th(obs-cal) ");
    file("     ------------------------------------------------------------------------- ");
  }
  // Without a top insertion (every accepted R above 30) there is no
  // snapshot and no satellite to list.
  for (int i = 0; i < nobs && snapshot; ++i) {
    const auto u = static_cast<size_t>(i);
    const int count = w.best_count[u];
    // Uses the snapshot, because the working arrays hold the last vector tried and not the best.
    const int best = w.best_match[u * Max_Matches + static_cast<size_t>(count > 0 ? count - 1 : 0)];
    // Entries from np upward are harmonics: the parent is found by subtracting np, and the column
    // n shows the harmonic order instead of 1.
    const bool harm = best >= np;
    const auto& H = w.parents[static_cast<size_t>(harm ? best - np : best)];
    const int order = harm ? s.harmonic : 1;
    const float dcal = w.best_pos[static_cast<size_t>(best)];
    // One entry per observation, in the order of s.dstar, with the order n as the fourth number.
    res.satellite_hkl.push_back({H[0], H[1], H[2], order});
    res.satellite_dstar.push_back(dcal);
    if (s.tof) {
      const float tcal = s.dtt1 / dcal;
      file("   " + in_field(H[0], 3) + in_field(H[1], 3) + in_field(H[2], 3) + io::fmt("(i4)", order) + "    " +
           in_field(dcal, 8, 4) + "    " + in_field(s.dstar[u], 8, 4) + "  " + in_field(tcal, 12, 3) + "  " +
           in_field(s.display[u], 12, 3) + "  " + in_field(s.display[u] - tcal, 12, 3));
    } else {
      // Converts d* back to 2theta in degrees. A calculated position may exceed the observed one
      // by its uncertainty and so pass sin(theta) = 1; the limit makes that 180 degrees instead of
      // NaN.
      const float tcal = 114.59156f * std::asin(std::min(1.0f, s.lambda * dcal * 0.5f));
      file("   " + in_field(H[0], 3) + in_field(H[1], 3) + in_field(H[2], 3) + io::fmt("(i4)", order) + "    " +
           in_field(dcal, 8, 4) + "    " + in_field(s.dstar[u], 8, 4) + "    " + in_field(tcal, 8, 4) + "    " +
           in_field(s.display[u], 8, 4) + "    " + in_field(s.display[u] - tcal, 8, 4));
    }
  }
  file("");
  // If nothing ever led the list, these lines show the starting values, 30 and k = 0.
  file(" =>  Best R-factor:" + in_field(S, 8, 4) + " %  for propagation vector: ");
  file(io::fmt("(a,3f8.4,a)", "                                   k  = (", kb(1), kb(2), kb(3), ") "));
  if (s.harmonic != 0) {
    const float n = static_cast<float>(s.harmonic);
    // The multiple is printed as it is, without reduction by whole indices: k = 0.4 and order 3
    // show 1.2.
    file(io::fmt("(a,i2,a,3f8.4,a)", "     and its harmonic of order ", s.harmonic, ", kn = (", n * kb(1), n * kb(2),
                 n * kb(3), ") "));
  }
  return res;
}

}  // namespace propscan
