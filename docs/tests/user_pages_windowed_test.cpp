// The pages of the windowed programs as a user follows them: each worked
// example plays its session on the recording backend as written, and what
// the page states is checked against facts worked out here (the tables'
// coordinates, Bragg's law, rotation matrices, distances by hand).
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <numbers>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "korv_test_docs.h"
#include "korv_test_files.h"
#include "user_pages_irreps.h"
#include "user_pages_lamno3_cif.h"

namespace user_pages_windowed_test {

namespace fs = std::filesystem;

std::string page(const std::string& name) { return std::string(KORV_SOURCE_DIR) + "/docs/user/" + name; }
fs::path folder(const std::string& name) { return fs::current_path() / ("page " + name + ".d"); }

// Runs the page's only sh block in a folder of its own, without a display
// (the sessions need none; a program one of them starts then ends at once
// instead of opening a window); the screen.
std::string run_page(const std::string& name) {
  const auto blocks = korv::test::doc_blocks(page(name), "sh");
  EXPECT_EQ(blocks.size(), 1u) << name;
  if (blocks.empty()) return {};
  unsetenv("DISPLAY");
  unsetenv("WAYLAND_DISPLAY");
  std::string screen;
  EXPECT_EQ(korv::test::run_doc_example(blocks[0].text, folder(name), KORV_BUILD_DIR, KORV_SOURCE_DIR, screen), 0)
      << screen;
  return screen;
}

bool has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// The page's first plain block after its sh block: the output it shows for
// its commands.
std::string shown_output(const std::string& name) {
  const std::string text = korv::test::read_file(page(name));
  const size_t sh = text.find("\n```sh\n");
  if (sh == std::string::npos) return {};
  const size_t sh_end = text.find("\n```\n", sh + 1);
  if (sh_end == std::string::npos) return {};
  const size_t open = text.find("\n```\n", sh_end + 1);
  if (open == std::string::npos) return {};
  const size_t close = text.find("\n```\n", open + 1);
  if (close == std::string::npos) return {};
  return text.substr(open + 5, close + 1 - (open + 5));
}

// The numbers of a text.
std::vector<double> numbers(const std::string& text) {
  std::vector<double> v;
  const std::regex number(R"([-+]?\d+\.?\d*(?:[eE][-+]?\d+)?)");
  for (auto it = std::sregex_iterator(text.begin(), text.end(), number); it != std::sregex_iterator(); ++it)
    v.push_back(std::stod(it->str()));
  return v;
}

// The ordinary operators of P n m a (International Tables A, no. 62).
using Op = std::array<std::array<int, 3>, 3>;
struct Sym {
  Op r;
  std::array<double, 3> t;
};
const std::vector<Sym>& pnma() {
  static const std::vector<Sym> ops = {
      {{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}}, {0, 0, 0}},        {{{{-1, 0, 0}, {0, -1, 0}, {0, 0, 1}}}, {0.5, 0, 0.5}},
      {{{{-1, 0, 0}, {0, 1, 0}, {0, 0, -1}}}, {0, 0.5, 0}},    {{{{1, 0, 0}, {0, -1, 0}, {0, 0, -1}}}, {0.5, 0.5, 0.5}},
      {{{{-1, 0, 0}, {0, -1, 0}, {0, 0, -1}}}, {0, 0, 0}},     {{{{1, 0, 0}, {0, 1, 0}, {0, 0, -1}}}, {0.5, 0, 0.5}},
      {{{{1, 0, 0}, {0, -1, 0}, {0, 0, 1}}}, {0, 0.5, 0}},     {{{{-1, 0, 0}, {0, 1, 0}, {0, 0, 1}}}, {0.5, 0.5, 0.5}}};
  return ops;
}
std::array<double, 3> apply(const Sym& s, const std::array<double, 3>& x) {
  std::array<double, 3> y{};
  for (int i = 0; i < 3; ++i) y[i] = s.r[i][0] * x[0] + s.r[i][1] * x[1] + s.r[i][2] * x[2] + s.t[i];
  return y;
}

// groupcalc: P n m a is no. 62, Hall -P 2ac 2n, multiplicity 8; the orbit
// of La on 4c is the image of x under the operators of the group (those
// that leave it in place counted once, reduced to the cell), and the
// volume of the orthorhombic cell is abc.
TEST(UserPagesWindowed, GroupcalcPnmaOrbitAndVolume) {
  const std::string screen = run_page("groupcalc.md");
  for (const char* f : {"1023 = \"62\"", "1027 = \"-P 2ac 2n\"", "1031 = \"P\""}) EXPECT_TRUE(has(screen, f)) << f;
  const std::string log = korv::test::read_file((folder("groupcalc.md") / "session.log").string());
  EXPECT_TRUE(has(log, "dialog-field 1 1025 = \"8\"")) << log;
  const std::array<double, 3> la{0.0482, 0.25, -0.00784};
  std::vector<std::array<double, 3>> orbit;
  for (const Sym& s : pnma()) {
    auto y = apply(s, la);
    for (double& c : y) c -= std::floor(c + 1e-9);
    bool seen = false;
    for (const auto& o : orbit) seen = seen || (std::abs(o[0] - y[0]) + std::abs(o[1] - y[1]) + std::abs(o[2] - y[2]) < 1e-6);
    if (!seen) orbit.push_back(y);
  }
  ASSERT_EQ(orbit.size(), 4u);
  std::istringstream lines(screen);
  std::string line;
  int found = 0;
  while (std::getline(lines, line)) {
    const std::vector<double> v = numbers(line);
    if (v.size() != 4 || line.find(':') == std::string::npos) continue;
    std::array<double, 3> y{v[1], v[2], v[3]};
    for (double& c : y) c -= std::floor(c + 1e-9);
    for (const auto& o : orbit)
      if (std::abs(o[0] - y[0]) + std::abs(o[1] - y[1]) + std::abs(o[2] - y[2]) < 2e-6) ++found;
  }
  EXPECT_EQ(found, 4) << screen;
  char volume[64];
  std::snprintf(volume, sizeof volume, "Direct Cell Volume =     %.4f", 5.7327 * 7.67381 * 5.53544);
  EXPECT_TRUE(has(screen, volume)) << volume << screen;
  char stated[32];
  std::snprintf(stated, sizeof stated, "%.4f A^3", 5.7327 * 7.67381 * 5.53544);
  EXPECT_TRUE(has(korv::test::read_file(page("groupcalc.md")), stated)) << stated;
}

// Helixgrp: Pn'ma' keeps the operators of the subgroup P 2_1/m (1, 2_1
// along b, -1, m_y) and primes the four others.
TEST(UserPagesWindowed, HelixgrpPnmaPrimedOperators) {
  const std::string screen = run_page("helixgrp.md");
  // The page shows all its commands print, each line once.
  EXPECT_EQ(screen, shown_output("helixgrp.md"));
  EXPECT_TRUE(has(screen, "1011 = \"546\"")) << screen;
  EXPECT_TRUE(has(screen, "1017 = \"Pn'ma'\"")) << screen;
  // The unprimed ones are the operators of P 2_1/m (unique axis b): the
  // rotations 1, 2y, -1 and my, which change the signs of x and z alike.
  int primed = 0, plain = 0;
  std::string keeping, reversing;  // the operators' numbers as the page lists them
  for (int n = 1; n <= 8; ++n) {
    const std::regex line("SymmOp   " + std::to_string(n) + R"(:  (-?)x[^,]*,-?y[^,]*,(-?)z[^,]*, ?(-?1) )");
    std::smatch m;
    ASSERT_TRUE(std::regex_search(screen, m, line)) << n << screen;
    const bool in_p21m = m[1].str() == m[2].str();
    EXPECT_EQ(m[3].str(), in_p21m ? "1" : "-1") << n;
    (in_p21m ? plain : primed)++;
    std::string& list = m[3].str() == "1" ? keeping : reversing;
    list += (list.empty() ? "" : ", ") + std::to_string(n);
  }
  EXPECT_EQ(plain, 4);
  EXPECT_EQ(primed, 4);
  // The page's sentence names the operators that keep and reverse time as
  // the program prints them.
  std::string text = korv::test::read_file(page("helixgrp.md"));
  for (char& c : text)
    if (c == '\n') c = ' ';
  EXPECT_NE(text.find("(operators " + keeping + ": the identity, the screw axis along b, the inversion and the mirror "
                      "m_y) keep time, +1"),
            std::string::npos)
      << keeping;
  EXPECT_NE(text.find("(operators " + reversing + ": the screw axes along a and c, the n glide and the a glide, "
                      "primed) reverse it, -1"),
            std::string::npos)
      << reversing;
}

// extinspect: P n m a and P n 2_1 a share their reflection conditions
// (extinction symbol P n - a) and explain the same absences.
TEST(UserPagesWindowed, ExtinspectLaMnO3Groups) {
  const std::string screen = run_page("extinction.md");
  // Rows: number, symbol, Hall symbol, absences explained.
  const std::regex row(R"(^ +(\d+) +[A-Za-z0-9 :-]+? {2,}\S+ \S+ \S+ +(\d+)$)");
  std::vector<std::pair<int, int>> groups;
  std::istringstream lines(screen);
  std::string line;
  std::smatch m;
  while (std::getline(lines, line))
    if (std::regex_match(line, m, row)) groups.emplace_back(std::stoi(m[1]), std::stoi(m[2]));
  ASSERT_EQ(groups.size(), 2u) << screen;
  EXPECT_EQ(groups[0].first, 62);
  EXPECT_EQ(groups[1].first, 33);
  EXPECT_EQ(groups[0].second, groups[1].second);
  EXPECT_TRUE(has(screen, "Number of Space Group tested: 247")) << screen;
}

// gsymmodes: displacements (polar vectors) at a centre of symmetry are odd
// under the inversion: the irreps of the moments' decomposition are
// replaced by the odd ones, three times each (12 = 4 atoms x 3).
TEST(UserPagesWindowed, GsymmodesPolarVectors) {
  const std::string screen = run_page("gsymmodes.md");
  EXPECT_TRUE(has(screen, "BASIR\n")) << screen;
  EXPECT_FALSE(has(screen, "AXIAL")) << screen;
  const std::string bsr = korv::test::read_file((folder("gsymmodes.md") / "lamno3.bsr").string());
  int odd = 0;
  const std::string expected = user_pages_test::expected_decomposition(bsr, "Mechanic", -1, odd);
  EXPECT_EQ(odd, 4);
  EXPECT_TRUE(has(screen, expected)) << expected << screen;
  EXPECT_TRUE(has(korv::test::read_file(page("gsymmodes.md")), expected));
}

// gvaltrix: the Mn-O bonds of LaMnO3 worked out from the structure of the
// job and the operators of P n m a: three pairs below 2.5 A.
TEST(UserPagesWindowed, GvaltrixMnOBonds) {
  const std::string screen = run_page("gvaltrix.md");
  const double a = 5.7327, b = 7.67381, c = 5.53544;
  const std::array<double, 3> mn{0, 0, 0.5};
  std::vector<double> d;
  for (const auto& o : {std::array<double, 3>{0.48775, 0.25, 0.07436}, std::array<double, 3>{0.30530, 0.03865, 0.72484}}) {
    std::vector<std::array<double, 3>> seen;
    for (const Sym& s : pnma()) {
      const auto y = apply(s, o);
      for (int i = -2; i <= 2; ++i)
        for (int j = -2; j <= 2; ++j)
          for (int k = -2; k <= 2; ++k) {
            const std::array<double, 3> p{y[0] + i, y[1] + j, y[2] + k};
            bool twice = false;
            for (const auto& q : seen) twice = twice || std::abs(q[0] - p[0]) + std::abs(q[1] - p[1]) + std::abs(q[2] - p[2]) < 1e-6;
            if (twice) continue;
            seen.push_back(p);
            const double r = std::hypot((p[0] - mn[0]) * a, (p[1] - mn[1]) * b, (p[2] - mn[2]) * c);
            if (r < 2.5) d.push_back(r);
          }
    }
  }
  std::sort(d.begin(), d.end());
  ASSERT_EQ(d.size(), 6u);
  std::smatch m;
  ASSERT_TRUE(std::regex_search(screen, m, std::regex(R"(Num. Bonds +Distance\s+2 +([0-9.]+)\s+2 +([0-9.]+)\s+2 +([0-9.]+))")))
      << screen;
  for (int pair = 0; pair < 3; ++pair) {
    EXPECT_NEAR(d[static_cast<size_t>(2 * pair)], d[static_cast<size_t>(2 * pair + 1)], 1e-4);
    EXPECT_NEAR(std::stod(m[pair + 1]), d[static_cast<size_t>(2 * pair)], 1e-4) << pair;
  }
  EXPECT_TRUE(has(screen, "Percolation along a: No")) << screen;
  EXPECT_TRUE(has(screen, "Percolation along b: Yes")) << screen;
  EXPECT_TRUE(has(screen, "Percolation along c: Yes")) << screen;
}

// gintegrax: the saved job differs in its title only; its domain matrices
// are the turns by 0, 120 and 240 degrees about c, and its UB matrix the
// B matrix of the cell (1/a, 1/b, 1/c on the diagonal).
TEST(UserPagesWindowed, GintegraxSavedTwinJob) {
  const std::string screen = run_page("gintegrax.md");
  EXPECT_TRUE(has(screen, "4c4\n< TITLE Twinned orthorhombic crystal, three domains\n---\n> TITLE Three domains, edited\n"))
      << screen;
  std::vector<std::vector<double>> mats;
  std::vector<double> ub, cell;
  std::istringstream lines(screen);
  std::string line;
  while (std::getline(lines, line)) {
    if (line.rfind("TWIN_mat", 0) == 0) mats.push_back(numbers(line));
    if (line.rfind("TWIN_ubm", 0) == 0) ub = numbers(line);
    if (line.rfind("CELL", 0) == 0) cell = numbers(line);
  }
  ASSERT_EQ(mats.size(), 3u);
  for (size_t n = 0; n < 3; ++n) {
    ASSERT_EQ(mats[n].size(), 9u);
    const double t = 2 * std::numbers::pi / 3 * static_cast<double>(n);
    const double want[9] = {std::cos(t), std::sin(t), 0, -std::sin(t), std::cos(t), 0, 0, 0, 1};
    for (int i = 0; i < 9; ++i) EXPECT_NEAR(mats[n][static_cast<size_t>(i)], want[i], 5e-5) << n << " " << i;
  }
  ASSERT_EQ(ub.size(), 9u);
  ASSERT_EQ(cell.size(), 6u);
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(ub[static_cast<size_t>(4 * i)], 1 / cell[static_cast<size_t>(i)], 5e-5) << i;
}

// Tracegen: the peaks of cubic SrTiO3 (a = 3.9 A, 1.56 A neutrons) stand
// at Bragg's angles, and (111), where Sr, Ti and the O add up, is higher
// than (100).
TEST(UserPagesWindowed, TracegenBraggPeaks) {
  run_page("tracegen.md");
  // A title line; start, step and end; the counts.
  const std::string dat = korv::test::read_file((folder("tracegen.md") / "SrTiO3_Template_tracegen.dat").string());
  const size_t second = dat.find('\n') + 1, third = dat.find('\n', second) + 1;
  const std::vector<double> range = numbers(dat.substr(second, third - second));
  ASSERT_EQ(range.size(), 3u);
  const double start = range[0], step = range[1], end = range[2];
  const std::vector<double> y = numbers(dat.substr(third));
  ASSERT_EQ(y.size(), static_cast<size_t>(std::lround((end - start) / step)) + 1);
  auto peak = [&](double tth) {  // the highest point within 0.5 degree
    size_t best = 0;
    for (size_t i = 0; i < y.size(); ++i)
      if (std::abs(start + step * static_cast<double>(i) - tth) < 0.5 && (best == 0 || y[i] > y[best])) best = i;
    return best;
  };
  double height100 = 0, height111 = 0;
  for (const auto& [h, k, l] : {std::array{1, 0, 0}, std::array{1, 1, 0}, std::array{1, 1, 1}, std::array{2, 0, 0},
                                std::array{2, 1, 0}, std::array{2, 1, 1}}) {
    const double d = 3.9 / std::sqrt(h * h + k * k + l * l);
    const double tth = 2 * std::asin(1.56 / (2 * d)) * 180 / std::numbers::pi;
    const size_t i = peak(tth);
    EXPECT_NEAR(start + step * static_cast<double>(i), tth, step) << h << k << l;
    EXPECT_GT(y[i], 20.0 + 100.0) << h << k << l;  // well above the background
    if (h == 1 && k == 0) height100 = y[i];
    if (h == 1 && k == 1 && l == 1) height111 = y[i];
  }
  EXPECT_GT(height111, 5 * height100);
}

// supercell: the cell 8 x 4 x 4 A indexes the three planted peaks exactly,
// at Bragg's angles for Cu K-alpha1 (S = 1/d = 2 sin(theta) / lambda).
TEST(UserPagesWindowed, SupercellPlantedCell) {
  const std::string screen = run_page("supercell.md");
  EXPECT_EQ(screen, shown_output("supercell.md"));
  EXPECT_TRUE(has(screen, " => The best cell is: 2a x 1b x 1c")) << screen;
  struct Line {
    int h, k, l;
  };
  for (const Line& r : {Line{1, 0, 0}, Line{1, 0, 1}, Line{1, 1, 1}}) {
    const double inv_d = std::sqrt(r.h * r.h / 64.0 + r.k * r.k / 16.0 + r.l * r.l / 16.0);
    const double tth = 2 * std::asin(1.5406 * inv_d / 2) * 180 / std::numbers::pi;
    char want[96];
    std::snprintf(want, sizeof want, "%4d%4d%4d%12.4f%12.4f%12.5f%12.5f", r.h, r.k, r.l, tth, tth, inv_d, inv_d);
    EXPECT_TRUE(has(screen, want)) << want << "\n" << screen;
    char stated[16];
    std::snprintf(stated, sizeof stated, "%.4f", tth);
    EXPECT_TRUE(has(korv::test::read_file(page("supercell.md")), stated)) << stated;
  }
}

// lattiview: the moments of the box keep the A-type order of LaMnO3: along
// a, of the length of the file's Fourier coefficient, positive in the Mn
// layers at y = 0 and negative in those at y = 1/2.
TEST(UserPagesWindowed, LattiviewATypeMoments) {
  run_page("lattiview.md");
  const std::string list = korv::test::read_file((folder("lattiview.md") / "temp.dat").string());
  const std::string lvs = korv::test::read_file(std::string(KORV_SOURCE_DIR) + "/examples/lattiview/lamno32.lvs");
  const size_t skp = lvs.find("SKP");
  ASSERT_NE(skp, std::string::npos);
  const double moment = numbers(lvs.substr(skp, lvs.find('\n', skp) - skp))[2];
  std::istringstream lines(list);
  std::string line;
  double y = -1, ty = 0;
  int counted = 0;
  while (std::getline(lines, line)) {
    const std::vector<double> v = numbers(line);
    if (line.find('(') != std::string::npos && v.size() == 3) {
      ty = v[1];
    } else if (v.size() == 3 && line.find('.') != std::string::npos && line.rfind("    ", 0) == 0 && line[4] != ' ') {
      y = v[1];
    } else if (v.size() == 4 && line.find("    ", 0) == 0 && line.find_first_not_of(' ') > 50) {
      ASSERT_GE(y, 0) << line;
      const double in_cell = y + ty - std::floor(y + ty + 1e-6);
      const double sign = std::abs(in_cell) < 1e-3 ? 1 : -1;
      EXPECT_NEAR(std::abs(in_cell - 0.25), 0.25, 1e-3) << line;  // Mn layers at y = 0 and 1/2 only
      EXPECT_NEAR(v[0], sign * moment, 5e-3) << line;
      EXPECT_NEAR(v[1], 0, 1e-6) << line;
      EXPECT_NEAR(v[2], 0, 1e-6) << line;
      EXPECT_NEAR(v[3], moment, 5e-3) << line;
      ++counted;
    }
  }
  EXPECT_GT(counted, 8) << list;
}

// Recipscope: the points of the bisecting settings are nodes of the cubic
// lattice of 5 A (lengths sqrt(n) / 5), and the cell found is that one.
TEST(UserPagesWindowed, RecipscopeCubicCell) {
  const std::string screen = run_page("recipscope.md");
  EXPECT_TRUE(has(screen, "Niggli Cell:     5.0000    5.0000    5.0000   90.0000   90.0000   90.0000")) << screen;
  EXPECT_TRUE(has(screen, "Cell-Type: Cubic, Primitive cell")) << screen;
  const std::string console = korv::test::read_file((folder("recipscope.md") / "console.txt").string());
  const std::regex point(R"(\n +\d+ +\d+ +([0-9.]+): \[)");
  int points = 0;
  for (auto it = std::sregex_iterator(console.begin(), console.end(), point); it != std::sregex_iterator(); ++it) {
    const double n = std::pow(25 * std::stod((*it)[1]), 2) / 25;  // (5 |h|)^2 = h^2 + k^2 + l^2
    EXPECT_NEAR(n, std::round(n), 0.01 * n) << (*it)[0];
    ++points;
  }
  EXPECT_GT(points, 50);
  EXPECT_TRUE(has(screen, std::to_string(points) + "\n")) << points;
}

// quillbox: an unedited job saved in the writer's layout (its plot-range
// record added) with the file's own comments; a CIF converted gives B = 8
// pi^2 U and the occupancy multiplicity / 8 of P n m a.
TEST(UserPagesWindowed, QuillboxKeepsAndImports) {
  const std::string screen = run_page("quillbox.md");
  const size_t counts = screen.find("/quillbox/lamno3.pcr:0\nlamno3.pcr:1\n");
  ASSERT_NE(counts, std::string::npos) << screen;
  // the comment kept once, on the line before the counts
  const size_t line = screen.rfind('\n', screen.rfind('\n', counts) - 1);
  EXPECT_EQ(screen.substr(line == std::string::npos ? 0 : line + 1, 2), "1\n") << screen;
  user_pages_test::expect_lamno3_cif_sites(screen, korv::test::read_file(page("quillbox.md")));
}

// The refined cell of the LaMnO3 pattern against the published one
// (examples/quillbox/LaMnO3.cif, refined from these data), and the
// R-factors the pages state.
void check_lamno3_refinement(const std::string& screen, const std::string& name) {
  std::smatch m;
  ASSERT_TRUE(std::regex_search(screen, m, std::regex(R"(Cell parameters +:\s+([0-9.]+) +[0-9.]+\s+([0-9.]+) +[0-9.]+\s+([0-9.]+))")))
      << screen;
  const double published[3] = {5.7327, 7.67381, 5.53544};
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(std::stod(m[i + 1]), published[i], 5e-4) << name << " " << i;
  ASSERT_TRUE(std::regex_search(screen, m, std::regex(R"(Rp: +([0-9.]+) +Rwp: +([0-9.]+) +Rexp: +[0-9.]+ Chi2: +([0-9.]+))")))
      << screen;
  const std::string text = korv::test::read_file(page(name));
  for (int i = 1; i <= 3; ++i) EXPECT_TRUE(has(text, " " + m[i].str())) << name << " states " << m[i];
  // The cell the page states, to four decimals.
  std::smatch c;
  ASSERT_TRUE(std::regex_search(screen, c, std::regex(R"(Cell parameters +:\s+([0-9.]+) +[0-9.]+\s+([0-9.]+) +[0-9.]+\s+([0-9.]+))")));
  char stated[64];
  std::snprintf(stated, sizeof stated, "%.4f x %.4f x %.4f A", std::stod(c[1]), std::stod(c[2]), std::stod(c[3]));
  EXPECT_TRUE(has(text, stated)) << name << " " << stated;
}

// tpv: Programs > Pravelin runs the console refinement on the job and its
// data file; Exit keeps the working directory.
TEST(UserPagesWindowed, TpvRunsTheRefinement) {
  const std::string screen = run_page("tpv.md");
  check_lamno3_refinement(screen, "tpv.md");
  EXPECT_TRUE(has(screen, "LastDirectory = " + folder("tpv.md").string())) << screen;
}

// wpv2k: the same refinement in the window.
TEST(UserPagesWindowed, Wpv2kRefinesTheBundledJob) {
  const std::string screen = run_page("wpv2k.md");
  check_lamno3_refinement(screen, "wpv2k.md");
  const std::string log = korv::test::read_file((folder("wpv2k.md") / "session.log").string());
  EXPECT_TRUE(has(log, "R-Factors:   56.1      72.9")) << log.substr(0, 4000);
  EXPECT_TRUE(has(screen, folder("wpv2k.md").string() + "/\nlamno3\n")) << screen;
}

// curvidex-2006: the d range offered for the export is the pattern's ends
// through d = lambda / (2 sin theta), after the zero shift of the profile
// file's head; every point written is a point of the pattern in d.
TEST(UserPagesWindowed, Curvidex2006DSpace) {
  const std::string screen = run_page("curvidex-2006.md");
  const std::string prf = korv::test::read_file((folder("curvidex-2006.md") / "lamno3.prf").string());
  std::istringstream lines(prf);
  std::string line;
  std::getline(lines, line);
  std::getline(lines, line);
  const std::vector<double> head = numbers(line);  // patterns, points, lambda1, lambda2, zero ...
  ASSERT_GE(head.size(), 5u);
  const double lambda = head[2], zero = head[4];
  std::vector<std::pair<double, double>> points;  // 2theta, Yobs
  while (std::getline(lines, line)) {
    const std::vector<double> v = numbers(line);
    if (v.size() == 5 && line.find('\t') != std::string::npos) points.emplace_back(v[0], v[1]);
  }
  ASSERT_EQ(points.size(), static_cast<size_t>(head[1]));
  auto d_of = [&](double tth) { return lambda / (2 * std::sin((tth - zero) / 2 * std::numbers::pi / 180)); };
  char want[96];
  std::snprintf(want, sizeof want, "real 1674 \"\" = \"%.4f\"\nreal 1681 \"\" = \"%.4f\"", d_of(points.back().first),
                d_of(points.front().first));
  EXPECT_TRUE(has(screen, want)) << want << "\n" << screen;
  // The numbers the page states: the range offered as the program shows
  // it, the pattern's ends and the zero shift as the profile file has them.
  const std::string text = korv::test::read_file(page("curvidex-2006.md"));
  const size_t at = text.find("The range offered runs from ");
  ASSERT_NE(at, std::string::npos);
  const std::vector<double> stated = numbers(text.substr(at, text.find("through", at) - at));
  ASSERT_GE(stated.size(), 5u) << text.substr(at, 300);  // d from, d to, 2theta high, 2theta low, zero
  char range[96];
  std::snprintf(range, sizeof range, "real 1674 \"\" = \"%.4f\"\nreal 1681 \"\" = \"%.4f\"", stated[0], stated[1]);
  EXPECT_TRUE(has(screen, range)) << range << "\n" << screen;
  EXPECT_NEAR(stated[2], points.back().first, 0.005);
  EXPECT_NEAR(stated[3], points.front().first, 0.005);
  EXPECT_NEAR(stated[4], zero, 0.0005);
  // The two lines shown: the two points of highest 2theta inside the range.
  const std::vector<double> shown = numbers(screen.substr(screen.find(want) + std::strlen(want)));
  ASSERT_EQ(shown.size(), 4u) << screen;
  for (int i = 0; i < 2; ++i) {
    bool found = false;
    for (const auto& [tth, y] : points)
      found = found || (std::abs(d_of(tth) - shown[2 * i]) < 6e-5 && std::abs(y - shown[2 * i + 1]) < 1e-6);
    EXPECT_TRUE(found) << shown[2 * i] << " " << shown[2 * i + 1];
  }
}

}  // namespace user_pages_windowed_test
