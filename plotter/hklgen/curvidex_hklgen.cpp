/*
 * Turns a plot window, a trial cell and a space group into labelled tick marks at the reflection
 * positions. Compute_HKL_Ticks runs the chain: HKL_Window_Limits converts the window to s =
 * sin(theta)/lambda, the korv routines list the unique reflections between the limits, and
 * HKL_X_From_S takes each one back to the plot's variable. HKL_Gen_State keeps the cell, group,
 * reflection buffer and ticks between calls, so a later call can reuse them.
 */
#include "curvidex_hklgen.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <sstream>

#include "korv_math_general.h"

namespace curvidex {

HKL_Gen_State_Type HKL_Gen_State;

namespace {

constexpr double Pi = 3.14159265358979323846;
constexpr double Deg = Pi / 180.0;
// Above this many reflections a window is refused rather than allocated.
// The reflection list of a window beyond this (24 bytes a reflection, some
// 6 GB) would take more memory than a workstation holds.
constexpr int Max_HKL_Reflections = 250000000;

std::string Trim(std::string_view s) {
  const size_t b = s.find_first_not_of(' ');
  if (b == std::string_view::npos) return {};
  return std::string(s.substr(b, s.find_last_not_of(' ') - b + 1));
}

bool Bad(std::string& message) {
  message = "Bad window limits";
  return false;
}

// d of a time of flight T = dtt1 d + dtt2 d^2: the root (q - dtt1)/(2 dtt2)
// when it is positive, else -(q + dtt1)/(2 dtt2), q = sqrt(dtt1^2 + 4 dtt2 T)
// (no number when the quadratic has no real root).
double D_From_Tof(double t, double dtt1, double dtt2) {
  // For dtt1 = 1000, dtt2 = 10 and t = 2040, q is 1040 and d = 40 / 20 = 2. The caller must keep
  // dtt2 away from 0, since both roots divide by it.
  const double q = std::sqrt(dtt1 * dtt1 + 4.0 * dtt2 * t);
  const double d = (q - dtt1) / (2.0 * dtt2);
  return d > 0.0 ? d : -(q + dtt1) / (2.0 * dtt2);
}

bool Is_System(std::string_view s, std::string_view name) { return s == name; }

// " h k l" into the label, written by hand: a formatted print per tick was a
// fifth of a trackbar step.
void Write_Label(const korv::Vec3i& h, std::array<char, 31>& label) {
  char text[40];  // three indices of at most 11 characters with their blanks
  char* out = text;
  for (int i = 1; i <= 3; ++i) {
    *out++ = ' ';
    int v = h(i);
    if (v < 0) *out++ = '-';
    // Negating in unsigned arithmetic also works for the smallest int, whose positive value does
    // not fit an int. The digits come out last first, so 12 is held as '2', '1' and copied
    // backwards.
    unsigned u = v < 0 ? 0u - static_cast<unsigned>(v) : static_cast<unsigned>(v);
    char digits[12];
    int n = 0;
    do {
      digits[n++] = static_cast<char>('0' + u % 10);
      u /= 10;
    } while (u != 0);
    while (n > 0) *out++ = digits[--n];
  }
  // One place is kept for the NUL that Tick_Label relies on; a longer text is cut to 30
  // characters.
  const size_t length = std::min(static_cast<size_t>(out - text), label.size() - 1);
  std::copy(text, text + length, label.data());
  label[length] = '\0';
}

}  // namespace

// The view points into the tick itself, so it is valid only while the tick lives and its vector is
// not reallocated.
std::string_view Tick_Label(const HKL_Tick_Type& tick) { return std::string_view(tick.label.data()); }

// Each variable is reduced to s = 1/(2d), with lo meant for the end of smaller s. In d-space that
// is xmax: a window from 1 to 5 gives lo = 0.1 and hi = 0.5. In 2theta, 60 degrees at lambda 1
// gives sin(30) / 1 = 0.5.
bool HKL_Window_Limits(const HKL_Gen_XSpace& w, float& s1, float& s2, std::string& message) {
  message.clear();
  double lo = 0, hi = 0;
  if (w.name == "2theta") {
    lo = std::sin(0.5 * w.xmin * Deg) / w.lambda;
    hi = std::sin(0.5 * w.xmax * Deg) / w.lambda;
  } else if (w.name == "TOF") {
    // A vanishing dtt2 leaves T = dtt1 d, which is solved directly because D_From_Tof divides by
    // dtt2.
    if (std::fabs(w.dtt2) <= 1e-20f) {
      lo = w.dtt1 / (2.0 * w.xmax);
      hi = w.dtt1 / (2.0 * w.xmin);
    } else {
      lo = 1.0 / (2.0 * D_From_Tof(w.xmax, w.dtt1, w.dtt2));
      hi = 1.0 / (2.0 * D_From_Tof(w.xmin, w.dtt1, w.dtt2));
    }
  } else if (w.name == "d-space") {
    lo = 1.0 / (2.0 * w.xmax);
    hi = 1.0 / (2.0 * w.xmin);
  } else if (w.name == "q-space") {
    lo = w.xmin / (4.0 * Pi);
    hi = w.xmax / (4.0 * Pi);
  } else if (w.name == "s-space") {
    lo = w.xmin / 2.0;
    hi = w.xmax / 2.0;
  } else {
    message = "xspace not permited";
    return false;
  }
  // A limit at d = 0 (or T = 0, or a wavelength of 0) is infinite: no list
  // of reflections reaches it.
  constexpr double Largest = std::numeric_limits<float>::max();
  // The negated form also refuses a NaN, for which every <= is false. It keeps the two casts below
  // within the range of float as well.
  if (!(std::fabs(lo) <= Largest) || !(std::fabs(hi) <= Largest)) return Bad(message);
  s1 = static_cast<float>(lo);
  s2 = static_cast<float>(hi);
  if (s1 <= 0 && s2 <= 0) return Bad(message);
  // Only s1 is raised. A window starting at 0 gets s1 = 2e-4, and the product test then passes it
  // only for s2 of about 0.5 or more. A positive s1 with s2 at or below 0 fails that test too.
  if (s1 <= 1e-4f) s1 = 2e-4f;
  if (s1 * s2 < 1e-4f) {
    message = "Error liminf*limsup < 0.0001";
    return false;
  }
  return true;
}

float HKL_X_From_S(const HKL_Gen_XSpace& w, float s) {
  if (w.name == "2theta") {
    // Rounding can push lambda s just past 1 at the 180 degree end, where asin would give no
    // number.
    const double v = std::clamp(static_cast<double>(w.lambda) * s, -1.0, 1.0);
    return static_cast<float>(2.0 * std::asin(v) / Deg);
  }
  // This is dtt1 d + dtt2 d^2 with d = 1/(2s).
  if (w.name == "TOF") return w.dtt1 / (2.0f * s) + w.dtt2 / (4.0f * s * s);
  if (w.name == "d-space") return 1.0f / (2.0f * s);
  if (w.name == "q-space") return static_cast<float>(4.0 * Pi * s);
  return 2.0f * s;
}

bool HKL_Start_From_Title(std::string_view title, std::array<float, 6>& cell, std::string& symbol) {
  bool found = false;
  const size_t c = title.find("CELL:");
  if (c != std::string_view::npos) {
    std::istringstream in{std::string(title.substr(c + 5))};
    // The numbers go into v first, so cell keeps its old values unless six finite positive ones
    // are read. Text after the sixth is ignored.
    std::array<float, 6> v{};
    bool ok = true;
    for (float& x : v) ok = ok && static_cast<bool>(in >> x) && std::isfinite(x) && x > 0;
    if (ok) {
      cell = v;
      found = true;
    }
  }
  const size_t g = title.find("SPGR:");
  if (g != std::string_view::npos) {
    std::string_view rest = title.substr(g + 5);
    const size_t first = rest.find_first_not_of(' ');
    // Leading blanks go first, or two blanks right after "SPGR:" would end the symbol at once.
    // "SPGR:  P b m n  x" yields "P b m n".
    rest = first == std::string_view::npos ? std::string_view() : rest.substr(first);
    rest = rest.substr(0, rest.find("  "));
    const std::string text = Trim(rest);
    if (!text.empty()) {
      symbol = text;
      found = true;
    }
  }
  return found;
}

bool Set_HKL_Gen_Group(std::string_view symbol, std::string& message) {
  message.clear();
  // The copy matters: Compute_HKL_Ticks passes HKL_Gen_State.symbol itself, which is overwritten
  // further down.
  const std::string text = Trim(symbol);
  if (text.empty()) {
    message = "Empty SPGR field";
    return false;
  }
  HKL_Gen_State_Type& g = HKL_Gen_State;
  // Built in a local, so a refused symbol leaves the group, symbol and crystal system of the state
  // as they were.
  korv::Space_Group_Type group;
  korv::Set_SpaceGroup(text, group);
  const std::string system = Trim(group.Crystal_System);
  static constexpr std::string_view Systems[] = {"Triclinic", "Monoclinic", "Orthorhombic", "Tetragonal",
                                                 "Trigonal",  "Hexagonal",  "Cubic"};
  if (korv::Symm_Error_Flag || std::find(std::begin(Systems), std::end(Systems), system) == std::end(Systems)) {
    message = "Bad SPGR, unknow CrystalSys";
    return false;
  }
  g.crystal_system = system;
  g.symbol = Trim(group.HM_Symbol);
  g.group = std::move(group);
  // Marks the stored group as current; Compute_HKL_Ticks rebuilds it only when symbol no longer
  // equals this.
  g.built_symbol = g.symbol;
  return true;
}

// Must agree with HKL_Fix_Cell: a parameter reported here as not free is one that function
// overwrites.
bool HKL_Parameter_Free(std::string_view s, int p) {
  if (Is_System(s, "Monoclinic")) return p != HKL_Alpha && p != HKL_Gamma;
  if (Is_System(s, "Orthorhombic")) return p <= HKL_C;
  if (Is_System(s, "Tetragonal") || Is_System(s, "Trigonal") || Is_System(s, "Hexagonal"))
    return p == HKL_A || p == HKL_C;
  if (Is_System(s, "Cubic")) return p == HKL_A;
  return true;
}

// Tied lengths are copied from a, so a must be set beforehand. Tetragonal turns {4, 7, 9, 80, 90,
// 90} into {4, 4, 9, 90, 90, 90}; a triclinic or blank system changes nothing.
void HKL_Fix_Cell(std::string_view s, std::array<float, 6>& p) {
  if (Is_System(s, "Monoclinic")) {
    p[HKL_Alpha] = p[HKL_Gamma] = 90;
  } else if (Is_System(s, "Orthorhombic")) {
    p[HKL_Alpha] = p[HKL_Beta] = p[HKL_Gamma] = 90;
  } else if (Is_System(s, "Tetragonal")) {
    p[HKL_B] = p[HKL_A];
    p[HKL_Alpha] = p[HKL_Beta] = p[HKL_Gamma] = 90;
  } else if (Is_System(s, "Trigonal") || Is_System(s, "Hexagonal")) {
    p[HKL_B] = p[HKL_A];
    p[HKL_Alpha] = p[HKL_Beta] = 90;
    p[HKL_Gamma] = 120;
  } else if (Is_System(s, "Cubic")) {
    p[HKL_B] = p[HKL_C] = p[HKL_A];
    p[HKL_Alpha] = p[HKL_Beta] = p[HKL_Gamma] = 90;
  }
}

// With divisor 200 and reference 5, position 100 gives 7.5, -100 gives 2.5 and 0 gives the
// reference itself.
float HKL_Trackbar_Value(int pos, float divisor, float reference) {
  return (static_cast<float>(pos) / divisor + 1.0f) * reference;
}

bool Compute_HKL_Ticks(const HKL_Gen_XSpace& w, const korv::Diffraction_Pattern* pattern, std::string& message) {
  float s1 = 0, s2 = 0;
  if (!HKL_Window_Limits(w, s1, s2, message)) return false;
  HKL_Gen_State_Type& g = HKL_Gen_State;
  // The tied parameters are set on a copy, which goes back to the state only after the reflection
  // list has been made.
  std::array<float, 6> p = g.cell.value;
  HKL_Fix_Cell(g.crystal_system, p);
  for (float v : p)
    if (!(v > 0)) {
      message = "Wrong cell parameters";
      return false;
    }
  if (g.built_symbol != g.symbol || g.built_symbol.empty()) {
    std::string group_message;
    if (!Set_HKL_Gen_Group(g.symbol, group_message)) {
      message = group_message;
      return false;
    }
  }
  korv::Cell_Type cell;
  korv::set_crystal_cell(korv::Vec3f{{p[0], p[1], p[2]}}, korv::Vec3f{{p[3], p[4], p[5]}}, cell);
  if (korv::Crys_Error_Flag) {
    message = "Wrong cell parameters";
    return false;
  }
  // The room from the upper limit: s2 is the lower one of a mirrored window.
  const int room = korv::get_maxnumref(std::max(s1, s2) + 0.2f, cell.cell_vol);
  if (room > Max_HKL_Reflections) {
    message = "Too many reflections for the window";
    return false;
  }
  // The list only grows, which spares an allocation at each trackbar step. Entries past n may be
  // left over from a wider window, so reading must stop at n.
  if (g.reflections.size() < room) g.reflections.resize(room);
  int n = 0;
  korv::hkl_uni_reflect(cell, g.group, true, s1, s2, "s", n, g.reflections);
  g.cell.value = p;
  g.crystal_cell = std::move(cell);
  if (static_cast<int>(g.ticks.size()) < n) g.ticks.resize(static_cast<size_t>(n));
  // Without a pattern npts is 0 and each tick keeps y = 0.
  const int npts = pattern ? std::min(pattern->npts, pattern->x.size()) : 0;
  for (int i = 1; i <= n; ++i) {
    const korv::Reflect_Type& r = g.reflections(i);
    HKL_Tick_Type& t = g.ticks[static_cast<size_t>(i - 1)];
    Write_Label(r.h, t.label);
    t.x = HKL_X_From_S(w, r.s);
    t.y = 0;
    if (npts > 0 && pattern->y.size() >= npts) t.y = pattern->y(korv::locate_r(pattern->x, npts, t.x));
  }
  // Set last, as the count readers must go by: ticks may be longer than n.
  g.n_ticks = n;
  return true;
}

// Scans all the ticks, so their order in x does not matter. The strict comparison keeps the first
// of two equally near ones: ticks at 10 and 12 with x = 11 give 1.
int Search_HKLGen_Refl(float x) {
  const HKL_Gen_State_Type& g = HKL_Gen_State;
  int best = 0;
  float distance = 0;
  for (int i = 0; i < g.n_ticks; ++i) {
    const float d = std::fabs(g.ticks[static_cast<size_t>(i)].x - x);
    if (best == 0 || d < distance) best = i + 1, distance = d;
  }
  return best;
}

}  // namespace curvidex
