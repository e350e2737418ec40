#include "layerfault_run.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <iterator>
#include <map>
#include <sstream>
#include <array>

#include <gtest/gtest.h>

#include "korv_io_units.h"
#include "korv_os.h"
#include "korv_test_fifo.h"
#include "korv_test_files.h"
#include "korv_test_programs.h"
#include "korv_test_shell.h"
#include "korv_text.h"
#include "layerfault_engine_state.h"
#include "layerfault_model.h"
#include "layerfault_reader.h"
#include "layerfault_test_files.h"

namespace layerfault {
namespace layerfault_run_test {

constexpr double kPi = 3.14159265358979323846;
// Coherent neutron scattering length of carbon, 6.646 fm (V. F. Sears,
// Neutron News 3 (1992) 26), in the file's 10^-12 cm.
constexpr double kCarbonLength = 0.6646;

// A scratch directory of the test's own, entered for the test.
class LayerfaultRun : public testing::Test {
 protected:
  void SetUp() override {
    home_ = std::filesystem::current_path();
    dir_ = std::make_unique<korv::test::Scratch_Dir>("layerfault run");
    std::filesystem::current_path(dir_->path);
    korv::os::set_environment("PRAVELIN", KORV_SUITE_DIR);
  }
  void TearDown() override { std::filesystem::current_path(home_); }

  // Runs the program in-process on lines written as name; returns the
  // status, the console text in console.
  int run_program(const std::vector<std::string>& lines, const std::string& name = "cp.flts",
                  std::string* console = nullptr) {
    korv::test::write_lines(name, lines);
    korv::io::open_unit_text(korv::io::stdin_unit, "\n");
    int status = -1;
    const std::string out =
        korv::test::unit_output(korv::io::stdout_unit, [&] { status = run_layerfault({name}); });
    korv::io::close_unit(korv::io::stdin_unit);
    if (console) *console = out;
    return status;
  }

  std::filesystem::path home_;
  std::unique_ptr<korv::test::Scratch_Dir> dir_;
};

// The fixture with every transition replaced: from either layer to layer 1
// by r1 and to layer 2 by r2, probabilities a1 and 1 - a1.
std::vector<std::string> with_transitions(const std::string& a1, const std::string& r1, const std::string& a2,
                                          const std::string& r2) {
  std::vector<std::string> lines = test::close_packed_lines();
  std::vector<std::string> lt;
  for (int i = 0; i < 2; ++i) {
    lt.push_back("  LT " + a1 + " " + r1);
    lt.push_back("   0 0 0 0");
    lt.push_back("  LT " + a2 + " " + r2);
    lt.push_back("   0 0 0 0");
  }
  test::replace_section(lines, "TRANSITIONS", lt);
  return lines;
}

// The values of a .dat file after its header lines.
std::vector<double> values_after(const std::string& file, int header) {
  std::vector<double> v;
  const std::vector<std::string> lines = korv::test::read_lines(file);
  for (size_t k = static_cast<size_t>(header); k < lines.size(); ++k)
    for (const std::string& w : korv::test::words(lines[k])) v.push_back(std::stod(w));
  return v;
}

// Hendricks-Teller: each layer follows the one below by (2/3, 1/3, 1) or
// (1/3, 2/3, 1) at random, 1/2 each.  Along a row (h, k) the intensity is
// |f|^2 Re[(1 + c phi)/(1 - c phi)], phi the mean of the two phase factors
// (S. Hendricks and E. Teller, J. Chem. Phys. 10 (1942) 147), c = 0.999 the
// engine's damping, f = b exp(-B s^2), s = sin(theta)/lambda = 1/(2d), with
// B = 0.5 Angstrom^2; each streak point is its integral over the step.
TEST_F(LayerfaultRun, StreakOfRandomStackingIsHendricksTeller) {
  std::vector<std::string> lines = with_transitions("1/2", "2/3 1/3 1.0", "1/2", "1/3 2/3 1.0");
  test::replace_section(lines, "CALCULATION", {"  Replace_files", "  Unbroaden", "  Streak 1 1 0 0.0 5.0 0.01"});
  std::string console;
  ASSERT_EQ(run_program(lines, "ht.flts", &console), 0) << console;
  EXPECT_NE(console.find(" => Writing the STREAK calculated pattern file: ht.dat"), std::string::npos) << console;
  const std::vector<std::string> out = korv::test::read_lines("ht.dat");
  ASSERT_EQ(out.size(), 6u + 63u);  // 501 values, eight a line
  EXPECT_EQ(out[0], "! Title:  Streak: (  1,  0 )  Close-packed carbon layers with growth faults");
  EXPECT_EQ(out[4], "! ht.dat     h =    1  k =    0");
  EXPECT_EQ(out[5], "    0.0000    0.0100    5.0000");
  EXPECT_EQ(korv::test::words(out.back()).size(), 5u);
  const std::vector<double> v = values_after("ht.dat", 6);
  ASSERT_EQ(v.size(), 501u);
  const double c = 0.999, f2 = kCarbonLength * kCarbonLength;
  auto intensity = [&](double l) {
    const std::complex<double> i(0.0, 1.0);
    const std::complex<double> phi =
        0.5 * (std::exp(2.0 * kPi * i * (2.0 / 3.0 + l)) + std::exp(2.0 * kPi * i * (1.0 / 3.0 + l)));
    // 1/d^2 of (1, 0, l) in the hexagonal cell a = 2.5, c = 2.06 Angstrom.
    const double inv_d2 = 4.0 / (3.0 * 2.5 * 2.5) + l * l / (2.06 * 2.06);
    const double debye_waller = std::exp(-2.0 * 0.5 * inv_d2 / 4.0);
    return f2 * debye_waller * std::real((1.0 + c * phi) / (1.0 - c * phi));
  };
  for (int p = 0; p < 501; p += 7) {
    // Simpson's rule over the step [l, l + 0.01].
    const double a = 0.01 * p, h = 0.01 / 100.0;
    // Steps past 2 theta = 180 degrees (lambda / 2d > 1 at their middle)
    // hold their integral as well (neutrons: no polarisation factor).
    double s = intensity(a) + intensity(a + 0.01);
    for (int q = 1; q < 100; ++q) s += (q % 2 ? 4.0 : 2.0) * intensity(a + q * h);
    const double expected = 100000.0 * s * h / 3.0;
    EXPECT_NEAR(v[static_cast<size_t>(p)], expected, 2e-3 * expected + 1e-5) << "l = " << a;
  }
}

// Unfaulted ABC stacking of close-packed layers 2.0412 Angstrom apart is the
// face-centred cubic crystal a = 2.5 sqrt 2 = 3.5355 Angstrom: rings 111, 200
// and 220 at 43.10, 50.21 and 73.74 degrees for 1.5 Angstrom, and none at
// 40.58 degrees, the 100 ring of a hexagonal stacking AAA.
TEST_F(LayerfaultRun, UnfaultedPowderHasTheRingsOfTheCubicCrystal) {
  std::vector<std::string> lines = with_transitions("1.0", "2/3 1/3 1.0", "0.0", "1/3 2/3 1.0");
  test::replace_line(lines, "  Cell 2.5 2.5 2.06 120", {"  Cell 2.5 2.5 2.0412 120"});
  test::replace_line(lines, "  Pseudo-Voigt 0.1 -0.036 0.009 0.0 100000.0 100000.0 trim",
                     {"  Pseudo-Voigt 0.0 0.0 0.01 0.0 100000.0 100000.0"});
  // The point group of a single ABC domain is -3m: found by the program.
  test::replace_line(lines, "  Symm 6/mmm", {"  Symm unknown"});
  test::replace_line(lines, "  Powder 10 80 0.02", {"  Powder 10 80 0.02 SCALEF 1.0E6 BCKG_LEVEL 10"});
  std::string console;
  ASSERT_EQ(run_program(lines, "fcc.flts", &console), 0) << console;
  EXPECT_NE(console.find(" => Diffraction point symmetry is -3M"), std::string::npos) << console;
  EXPECT_NE(console.find(" => Writing the calculated Powder Pattern file: fcc1.dat"), std::string::npos) << console;
  EXPECT_TRUE(std::filesystem::exists("fcc1.out"));
  // The listing shows the point group found; its code is no longer the
  // unknown one, so no tolerance line follows.
  const std::vector<std::string> listing = korv::test::read_lines("fcc1.out");
  const auto found = std::find(listing.begin(), listing.end(), " Diffraction point group symmetry specified = -3M         ");
  ASSERT_NE(found, listing.end());
  ASSERT_NE(found + 1, listing.end());
  EXPECT_EQ((found + 1)->rfind(" Instrumental broadening to be simulated = ", 0), 0u) << *(found + 1);
  const std::vector<std::string> out = korv::test::read_lines("fcc1.dat");
  ASSERT_GE(out.size(), 2u);
  EXPECT_EQ(out[0], " !fcc1.dat" + std::string(23, ' '));
  EXPECT_EQ(out[1], "     10.0000      0.0200     80.0000");
  const std::vector<double> v = values_after("fcc1.dat", 2);
  ASSERT_EQ(v.size(), 3501u);
  // A longer name: its first 31 characters on the first line.
  ASSERT_EQ(run_program(lines, "face_centred_cubic_stacking_ABC.flts", &console), 0) << console;
  EXPECT_EQ(korv::test::read_lines("face_centred_cubic_stacking_ABC1.dat").at(0),
            " !face_centred_cubic_stacking_ABC");  // of face_centred_cubic_stacking_ABC1.dat
  auto at = [&](double two_theta) { return static_cast<size_t>(std::lround((two_theta - 10.0) / 0.02)); };
  auto peak_near = [&](double two_theta) {
    size_t best = at(two_theta) - 10;
    for (size_t p = at(two_theta) - 10; p <= at(two_theta) + 10; ++p)
      if (v[p] > v[best]) best = p;
    return 10.0 + 0.02 * static_cast<double>(best);
  };
  for (double ring : {43.10, 50.21, 73.74}) {
    EXPECT_NEAR(peak_near(ring), ring, 0.041) << ring;
    EXPECT_GT(v[at(ring)], 1.0e5) << ring;  // far above the background of 10
  }
  // At the hexagonal 100 position and between rings only the wings that the
  // damping c = 0.999 leaves, (1 - c)/(1 + c) of a ring's height.
  const double top = v[at(43.10)];
  for (double empty : {40.58, 46.5, 62.0}) EXPECT_LT(v[at(empty)], 1.0e-3 * top) << empty;
}

// A layer whose atoms all lie on y = 0 (a mirror normal to b) diffracts
// with the point group 2/M(2): given as such it is checked and kept, its
// wedge the half plane on the mirror's side.
TEST_F(LayerfaultRun, MonoclinicGroupWithItsMirrorIsKept) {
  const std::vector<std::string> lines = {"TITLE", "  Two atoms on a mirror", "INSTRUMENTAL", "  Radiation  neutron",
                                          "  Wavelength 1.5",
                                          "  Pseudo-Voigt 0.1 -0.036 0.009 0.0 100000.0 100000.0 trim",
                                          "   0 0 0 0 0 0", "STRUCTURAL", "  Cell 3.0 4.0 5.0 90", "   0 0 0 0",
                                          "  Symm 2/M(2)", "  Nlayers 1", "  Lwidth infinite", "LAYER 1",
                                          "  Lsym none", "  Atom C 1 0.1 0.0 0.0 0.5 1.0", "   0 0 0 0 0",
                                          "  Atom C 2 0.3 0.0 0.2 0.5 1.0", "   0 0 0 0 0", "STACKING",
                                          "  Recursive", "  Infinite", "TRANSITIONS", "  LT 1.0 0 0 1.0",
                                          "   0 0 0 0", "CALCULATION", "  Simulation", "  Powder 10 60 0.05"};
  std::string console;
  ASSERT_EQ(run_program(lines, "mono.flts", &console), 0) << console;
  EXPECT_EQ(console.find("confused about vertical mirrors"), std::string::npos) << console;
  EXPECT_NE(console.find(" => The diffraction data fits the point group symmetry '2/M(2)'"), std::string::npos)
      << console;
  EXPECT_EQ(engine.symmetry_code, 3);
  EXPECT_TRUE(engine.mirror_hl);
  EXPECT_FALSE(engine.mirror_kl);
  EXPECT_EQ(engine.wedge_factor, 2.0);
  EXPECT_EQ(engine.edge_factor, 0.5);
}

TEST_F(LayerfaultRun, OutputNamesAndFileCodes) {
  EXPECT_EQ(file_code_of("abc_new.flts"), "abc");
  EXPECT_EQ(file_code_of("x.y.flts"), "x");
  EXPECT_EQ(file_code_of("plain"), "plain");
  // The folder's dots, blanks and "_new" are kept.
  EXPECT_EQ(file_code_of("my run.v2/abc_new.flts"), "my run.v2/abc");
  EXPECT_EQ(file_code_of("old_new 2.d/x.flts"), "old_new 2.d/x");
  EXPECT_EQ(file_code_of("a.b\\c.flts"), "a.b\\c");
  // The first free listing name, shared by the run's outputs.
  korv::test::write_file("code1.out", "");
  korv::test::write_file("code2.out", "");
  std::vector<std::string> lines = test::close_packed_lines();
  test::replace_line(lines, "  Powder 10 80 0.02", {"  Powder 30 32 0.02"});
  std::string console;
  ASSERT_EQ(run_program(lines, "code.flts", &console), 0) << console;
  EXPECT_TRUE(std::filesystem::exists("code3.out"));
  EXPECT_TRUE(std::filesystem::exists("code3.dat"));
  // REPLACE_FILES: code.out replaces an older one.
  korv::test::write_file("code.out", "old");
  test::replace_line(lines, "  Simulation", {"  Simulation", "  Replace_files"});
  ASSERT_EQ(run_program(lines, "code.flts", &console), 0) << console;
  EXPECT_NE(korv::test::read_file("code.out"), "old");
  EXPECT_TRUE(std::filesystem::exists("code.dat"));
  EXPECT_FALSE(std::filesystem::exists("code4.out"));
}

// The picture of Replace_files is named by the input up to its last ".",
// and its progress lines show the input's name; the other outputs are cut
// at the first ".".
TEST_F(LayerfaultRun, SelectedAreaPictureIsNamedByTheInput) {
  struct Case {
    std::string input, picture, listing, shown;
  };
  const Case cases[] = {
      {"t.x.flts", "t.x.sadp", "t.out", "'t.x.flts'"},
      {"plain.flts", "plain.sadp", "plain.out", "'plain.flts'"},
      {"r.v2.b.flts", "r.v2.b.sadp", "r.out", "'r.v2.b.flts'"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> lines = test::close_packed_lines();
    test::replace_line(lines, "  Powder 10 80 0.02", {"  Replace_files", "  SADP 1 2.0 1 1.0"});
    std::string console;
    ASSERT_EQ(run_program(lines, c.input, &console), 0) << console;
    ASSERT_TRUE(std::filesystem::exists(c.picture)) << c.input << "\n" << console;
    EXPECT_GT(std::filesystem::file_size(c.picture), 0u);
    EXPECT_EQ(std::filesystem::file_size(c.picture) % 512, 0u);
    EXPECT_TRUE(std::filesystem::exists(c.listing)) << c.input;
    EXPECT_NE(console.find(" h =   0 k =   0          " + c.shown), std::string::npos) << console;
    EXPECT_NE(console.find("Writing SADP data to file '" + c.picture + "'"), std::string::npos) << console;
  }
  EXPECT_FALSE(std::filesystem::exists("t.sadp"));
  EXPECT_FALSE(std::filesystem::exists("r.sadp"));
}

TEST_F(LayerfaultRun, ScatteringFileIsFoundUnderTheSuiteDirectory) {
  const std::string dir = KORV_SUITE_DIR;
  const char sep = korv::io::path_separator();
  EXPECT_EQ(sfc_file_name(dir), dir + sep + "data.sfc");
  EXPECT_EQ(sfc_file_name(dir + sep), dir + sep + "data.sfc");
  EXPECT_EQ(sfc_file_name(""), "data.sfc");
  // A suite directory named is the table's, whether it holds one or not.
  EXPECT_EQ(sfc_file_name("/no/such/dir"), std::string("/no/such/dir") + sep + "data.sfc");
}

// Without PRAVELIN the program takes data.sfc of the working directory
// only: without one there it stops with the error naming it, and with a
// copy there it runs.
TEST_F(LayerfaultRun, ProgramTakesTheScatteringTableOfTheWorkingDirectoryWithoutTheSuiteVariable) {
  std::vector<std::string> lines = test::close_packed_lines();
  test::replace_line(lines, "  Powder 10 80 0.02", {"  Powder 30 32 0.02"});
  korv::test::write_lines("nosuite.flts", lines);
  const std::string run = "env -u PRAVELIN " + korv::test::shell_quoted(LAYERFAULT_EXE) + " nosuite.flts < /dev/null > nosuite.log";
  ASSERT_FALSE(std::filesystem::exists("data.sfc"));
  EXPECT_NE(std::system(run.c_str()), 0);
  std::string log = korv::test::read_file("nosuite.log");
  EXPECT_NE(log.find(" => ERROR: the scattering-factor file data.sfc cannot be opened"), std::string::npos) << log;
  std::filesystem::copy_file(std::string(KORV_SUITE_DIR) + "/data.sfc", "data.sfc");
  EXPECT_EQ(std::system(run.c_str()), 0);
  log = korv::test::read_file("nosuite.log");
  EXPECT_NE(log.find(" => LAYERFAULT ended normally...."), std::string::npos) << log;
  std::filesystem::remove("data.sfc");
}

// Graphite (AB stacking, a = 2.464 A, c = 6.711 A; the 2b and 2c sites of
// P 63/m m c, 0,0,1/4 0,0,3/4 1/3,2/3,1/4 2/3,1/3,3/4).  The template takes
// the atoms as the CIF lists them, its space group unused: the two sites
// alone give one layer of both atoms and an empty second one; the four atoms
// of the cell give two layers of two.  The simulated pattern of the latter
// has 002 but no 001 (the 6_3 screw axis halves c) and the hk lines 100,
// 101 and 110.
TEST_F(LayerfaultRun, GraphiteTemplateTakesTheListedAtoms) {
  auto layer_atoms = [](const std::vector<std::string>& lines, std::vector<int>& atoms) {
    int layer = 0;
    atoms.assign(3, 0);
    for (const std::string& l : lines) {
      std::istringstream words(l);
      std::string key;
      words >> key;
      if (key == "LAYER") words >> layer;
      if (key == "STACKING") layer = 0;
      if (key == "Atom" && layer >= 1 && layer <= 2) {
        ++atoms[static_cast<size_t>(layer)];
        std::string name, number, x, y, z, b, occ;
        words >> name >> number >> x >> y >> z >> b >> occ;
        EXPECT_NEAR(std::stod(occ), 1.0, 1e-4) << l;
      }
    }
  };
  struct Case {
    const char* group;
    std::vector<std::string> atoms;
    int layer1, layer2;
  };
  const std::vector<Case> cases = {
      {"P 63/m m c", {"C1 C 0 0 0.25 1", "C2 C 0.33333 0.66667 0.25 1"}, 2, 0},
      {"P 1",
       {"C1 C 0 0 0.25 1", "C2 C 0.33333 0.66667 0.25 1", "C3 C 0 0 0.75 1", "C4 C 0.66667 0.33333 0.75 1"},
       2,
       2},
  };
  std::vector<std::string> lines;
  for (const Case& c : cases) {
    std::vector<std::string> cif = {"data_graphite", "_cell_length_a 2.464", "_cell_length_b 2.464",
                                    "_cell_length_c 6.711", "_cell_angle_alpha 90", "_cell_angle_beta 90",
                                    "_cell_angle_gamma 120", std::string("_symmetry_space_group_name_H-M '") +
                                                                 c.group + "'",
                                    "loop_", "_atom_site_label", "_atom_site_type_symbol", "_atom_site_fract_x",
                                    "_atom_site_fract_y", "_atom_site_fract_z", "_atom_site_occupancy"};
    cif.insert(cif.end(), c.atoms.begin(), c.atoms.end());
    korv::test::write_lines("graphite.cif", cif);
    korv::io::open_unit_text(korv::io::stdin_unit, "\n");
    int status = -1;
    const std::string console = korv::test::unit_output(
        korv::io::stdout_unit, [&] { status = run_layerfault({"graphite.cif", "2", "0.5"}); });
    korv::io::close_unit(korv::io::stdin_unit);
    ASSERT_EQ(status, 0) << console;
    lines = korv::test::read_lines("graphite.flts");
    // the transitions also as tables of A, B, C and ALPHA, none of the FW factors
    for (const char* table : {" TABLE A", " TABLE B", " TABLE C", " TABLE ALPHA"})
      EXPECT_NE(std::find(lines.begin(), lines.end(), table), lines.end()) << table;
    EXPECT_EQ(std::find(lines.begin(), lines.end(), " TABLE FW11"), lines.end());
    std::vector<int> atoms;
    layer_atoms(lines, atoms);
    EXPECT_EQ(atoms[1], c.layer1) << c.group;
    EXPECT_EQ(atoms[2], c.layer2) << c.group;
  }

  // The pattern, 10 to 80 degrees (Cu K-alpha1 1.54056 A).
  for (std::string& l : lines)
    if (l.rfind("POWDER", 0) == 0) l = "POWDER   10.0  80.0  0.02  ScaleF 1.0  Bckg_Level 0.0";
  std::string run_console;
  ASSERT_EQ(run_program(lines, "graphite_ab.flts", &run_console), 0) << run_console;
  const double lambda = 1.54056, a = 2.464, c = 6.711;
  // 1/d^2 = 4/3 (h^2 + hk + k^2)/a^2 + l^2/c^2 (hexagonal).
  auto peak = [&](int h, int k, int l) {
    const double inv_d2 = 4.0 / 3.0 * (h * h + h * k + k * k) / (a * a) + l * l / (c * c);
    const double two_theta = 2.0 * std::asin(lambda * std::sqrt(inv_d2) / 2.0) * 180.0 / kPi;
    double top = 0.0;
    for (int i = 1; i <= engine.n_points; ++i) {
      const double x = 10.0 + 0.02 * (i - 1);
      if (std::abs(x - two_theta) <= 0.3) top = std::max(top, engine.broad_spectrum(i));
    }
    return top;
  };
  const double i002 = peak(0, 0, 2);
  ASSERT_GT(i002, 0.0);
  EXPECT_LT(peak(0, 0, 1), 1e-3 * i002);
  EXPECT_LT(peak(0, 0, 3), 1e-3 * i002);
  for (const auto& hkl : {std::array<int, 3>{1, 0, 0}, {1, 0, 1}, {1, 1, 0}})
    EXPECT_GT(peak(hkl[0], hkl[1], hkl[2]), 5e-3 * i002) << hkl[0] << hkl[1] << hkl[2];
}

// --help and -h: the usage and status 0, no file written; no argument
// answered by a blank line and a missing file: a listing of the banner only.
TEST_F(LayerfaultRun, HelpAndUnreadInputsWriteNoFiles) {
  const std::string exe = korv::test::shell_quoted(LAYERFAULT_EXE);
  const korv::test::Scratch_Dir scratch("layerfault_help");
  const std::string cd = "cd " + korv::test::shell_quoted(scratch.path.string()) + " && ";
  const std::string log_file = (std::filesystem::current_path() / "help.log").string();
  for (const char* word : {"--help", "-h"}) {
    EXPECT_EQ(std::system((cd + exe + " " + word + " < /dev/null > " + korv::test::shell_quoted(log_file)).c_str()), 0) << word;
    const std::string log = korv::test::read_file(log_file);
    EXPECT_EQ(log.rfind("Usage: layerfault", 0), 0u) << log;
  }
  EXPECT_TRUE(std::filesystem::is_empty(scratch.path));
  EXPECT_NE(std::system((cd + "echo | " + exe + " > /dev/null").c_str()), 0);
  EXPECT_NE(korv::test::read_file((scratch.path / "1.out").string()).find("LAYERFAULT 2016"), std::string::npos);
  std::filesystem::remove(scratch.path / "1.out");
  EXPECT_NE(std::system((cd + exe + " missing.flts < /dev/null > " + korv::test::shell_quoted(log_file)).c_str()), 0);
  const std::string log = korv::test::read_file(log_file);
  EXPECT_NE(log.find(" => ERROR in missing.flts: ERROR :  The file missing.flts doesn't exist"), std::string::npos)
      << log;
  EXPECT_EQ(korv::test::folder_files(scratch.path),
            (std::map<std::string, std::string>{{"missing1.out", log.substr(0, log.find(" => ERROR in"))}}));
}

// A layer of atoms at z = 0 and 0.6 (c = 2.06 A) stacked on itself: the
// next layer's atoms reach into it when (Rz - 0.6 + 0) c <= -0.1 A, that is
// for Rz <= 0.5515.  The overlap check runs after the input listing, on the
// transitions the stacking checks found.
TEST_F(LayerfaultRun, LayersReachingIntoTheNextAreReported) {
  struct Case {
    const char *rz12, *rz21;
    bool into1, into2;  // atoms of layer 2 reach into layer 1, of 1 into 2
  } const cases[] = {
      {"1.0", "1.0", false, false},   // (1.0 - 0.6) c = +0.82 A
      {"0.5", "1.0", true, false},    // (0.5 - 0.6) c = -0.206 A
      {"0.55", "0.5", true, true},    // -0.103 A and -0.206 A
      {"0.56", "0.56", false, false}, // -0.082 A
  };
  for (const Case& c : cases) {
    std::vector<std::string> lines = test::close_packed_lines();
    test::replace_line(lines, "  Powder 10 80 0.02", {"  Powder 30 32 0.02"});
    test::replace_line(lines, "  Atom C 1 0.0 0.0 0.0 0.5 1.0",
                       {"  Atom C 1 0.0 0.0 0.0 0.5 1.0", "   0 0 0 0 0", "  Atom C 2 0.0 0.0 0.6 0.5 1.0"});
    test::replace_line(lines, "  LT 0.3 1/3 2/3 1.0", {std::string("  LT 0.3 1/3 2/3 ") + c.rz12});
    test::replace_line(lines, "  LT 0.3 2/3 1/3 1.0", {std::string("  LT 0.3 2/3 1/3 ") + c.rz21});
    std::string console;
    ASSERT_EQ(run_program(lines, "reach.flts", &console), 0) << c.rz12 << " " << c.rz21 << "\n" << console;
    const size_t check = console.find(" => Checking for conflicts in atomic positions . . .");
    ASSERT_NE(check, std::string::npos) << console;
    EXPECT_LT(console.find(" => Layers are to be treated as having infinite lateral width."), check) << console;
    EXPECT_EQ(console.find(" WARNING: Atoms from layer  2 extend into layer  1") != std::string::npos, c.into1)
        << c.rz12 << " " << c.rz21 << "\n" << console;
    EXPECT_EQ(console.find(" WARNING: Atoms from layer  1 extend into layer  2") != std::string::npos, c.into2)
        << c.rz12 << " " << c.rz21 << "\n" << console;
  }
}

// An explicit sequence 1 2 2 where layer 2 may not follow layer 2: the
// conflict line, then the prompt at once: no closing lines, and a failing
// status.  The sequence 1 2 1 of the same stacking runs to its end.
TEST_F(LayerfaultRun, AConflictingSequenceStopsAtThePrompt) {
  const struct {
    const char* sequence;
    bool conflict;
  } cases[] = {{"  1 2 2", true}, {"  1 2 1", false}};
  for (const auto& c : cases) {
    std::vector<std::string> lines = test::close_packed_lines();
    test::replace_line(lines, "  Powder 10 80 0.02", {"  Powder 30 32 0.02"});
    test::replace_section(lines, "STACKING", {"  Explicit", "  Specific", c.sequence});
    test::replace_line(lines, "  LT 0.3 2/3 1/3 1.0", {"  LT 1.0 2/3 1/3 1.0"});
    test::replace_line(lines, "  LT 0.7 1/3 2/3 1.0", {"  LT 0.0 1/3 2/3 1.0"});
    std::string console;
    const int status = run_program(lines, "seq.flts", &console);
    const size_t line = console.find(" ERROR: Layer  2 cannot stack after layer  2\n");
    EXPECT_EQ(line != std::string::npos, c.conflict) << c.sequence << "\n" << console;
    EXPECT_EQ(status, c.conflict ? 1 : 0) << c.sequence << "\n" << console;
    if (c.conflict) {
      EXPECT_EQ(console.substr(line), " ERROR: Layer  2 cannot stack after layer  2\n => Press <Enter> to finish ...\n")
          << console;
    } else {
      EXPECT_NE(console.find(" => LAYERFAULT ended normally...."), std::string::npos) << console;
    }
  }
}

TEST_F(LayerfaultRun, ErrorEndsAreReportedAndFail) {
  // A reader error: one line naming the file; the listing holds the banner
  // only (the 23 lines the screen shows first), no error, no closing lines.
  std::vector<std::string> lines = test::close_packed_lines();
  test::replace_line(lines, "  Nlayers 2", {"  Nlayers 0"});
  std::string console;
  EXPECT_EQ(run_program(lines, "bad.flts", &console), 1);
  EXPECT_NE(console.find(" => ERROR in bad.flts: ERROR reading number of layer types. It can not be zero."),
            std::string::npos)
      << console;
  EXPECT_EQ(console.find("LAYERFAULT ended normally"), std::string::npos);
  ASSERT_TRUE(std::filesystem::exists("bad1.out"));
  EXPECT_FALSE(std::filesystem::exists("bad.out"));
  {
    const std::string listing = korv::test::read_file("bad1.out");
    size_t end = 0;
    for (int n = 0; n < 23 && end != std::string::npos; ++n) end = console.find('\n', end + (n > 0));
    ASSERT_NE(end, std::string::npos) << console;
    EXPECT_EQ(listing, console.substr(0, end + 1));
    EXPECT_NE(listing.find("LAYERFAULT 2016"), std::string::npos) << listing;
    EXPECT_EQ(std::count(listing.begin(), listing.end(), '\n'), 23) << listing;
  }
  // Probabilities that do not sum to 1: no error text, an abnormal end.
  lines = with_transitions("0.5", "2/3 1/3 1.0", "0.4", "1/3 2/3 1.0");
  EXPECT_EQ(run_program(lines, "sum.flts", &console), 1);
  EXPECT_NE(console.find(" => LAYERFAULT was terminated abnormally!"), std::string::npos) << console;
  EXPECT_EQ(console.find(" => Start simulation"), std::string::npos);
  // LOCAL_OPTIMIZER never runs: after its data and the input listing it is
  // refused, not a normal end; the common tail still writes the viewer
  // files the job asks for.
  lines = test::close_packed_lines();
  test::replace_section(lines, "CALCULATION", {"  Simulation", "  Replace_files", "  Powder 30 32 0.02"});
  ASSERT_EQ(run_program(lines, "sim.flts", &console), 0) << console;  // the observed pattern sim.dat
  lines = test::close_packed_lines();
  test::replace_section(lines, "CALCULATION",
                        {"  Local_optimizer simplex", "  Mxfun 100", "  Eps 0.1", "  Iout 0", "  Acc 0.01"});
  lines.insert(lines.end(), {"EXPERIMENTAL", "  File sim.dat 1 11", "  Fformat free", "  Bgrcheb 1", "  100", "  0"});
  test::replace_line(lines, "  Symm 6/mmm", {"  Symm 6/mmm", "  LVS_CMD SEQ 2 1 2"});
  EXPECT_EQ(run_program(lines, "opt.flts", &console), 1);
  const size_t refused = console.find(" => Problems reading mode ");
  EXPECT_NE(refused, std::string::npos) << console;
  EXPECT_NE(console.find("LOCAL_OPTIMIZER is not available"), std::string::npos) << console;
  EXPECT_NE(console.find(" => Writing LVS and VESTA files of code: opt", refused), std::string::npos) << console;
  for (const char* f : {"opt1.lvs", "opt1_flts.cif", "opt1_flts.vesta"}) EXPECT_TRUE(std::filesystem::exists(f)) << f;
  EXPECT_NE(console.find(" => LAYERFAULT was terminated abnormally!"), std::string::npos);
  ASSERT_TRUE(std::filesystem::exists("opt1.out")) << console;
  EXPECT_NE(korv::test::read_file("opt1.out").find(" Writing input data parameter read in file opt.flts"),
            std::string::npos);
}

// An empty answer at the prompt is the name read: the reader's error line,
// and a listing 1.out of the banner alone.
TEST_F(LayerfaultRun, EmptyAnswerAtThePromptGoesToTheReader) {
  korv::io::open_unit_text(korv::io::stdin_unit, "\n\n");
  int status = -1;
  const std::string console = korv::test::unit_output(korv::io::stdout_unit, [&] { status = run_layerfault({}); });
  korv::io::close_unit(korv::io::stdin_unit);
  EXPECT_EQ(status, 1) << console;
  EXPECT_NE(console.find(" => Enter the complete name of the structure input file:  => ERROR in : "), std::string::npos)
      << console;
  EXPECT_EQ(console.find("LAYERFAULT ended normally"), std::string::npos) << console;
  ASSERT_TRUE(std::filesystem::exists("1.out")) << console;
  const std::string listing = korv::test::read_file("1.out");
  EXPECT_NE(listing.find("LAYERFAULT 2016"), std::string::npos) << listing;
  EXPECT_EQ(std::count(listing.begin(), listing.end(), '\n'), 23) << listing;
}

// A failed streak calculation keeps the run failed, also when naming the
// file with REPLACE_FILES succeeds.
TEST_F(LayerfaultRun, FailedStreakStaysFailed) {
  std::vector<std::string> lines = test::close_packed_lines();
  test::replace_section(lines, "CALCULATION", {"  Replace_files", "  Streak 1 1 0 2.0 2.0 0.01"});
  std::string console;
  EXPECT_EQ(run_program(lines, "flat.flts", &console), 1);
  EXPECT_NE(console.find(" => Illegal input: l0 equals l1"), std::string::npos) << console;
  EXPECT_NE(console.find(" => LAYERFAULT was terminated abnormally!"), std::string::npos) << console;
}

TEST_F(LayerfaultRun, CpuTimeLine) {
  EXPECT_EQ(cpu_time_line(75.5f), " => Total CPU-time:    1 minutes and  15.5000 seconds");
  EXPECT_EQ(cpu_time_line(0.0f), " => Total CPU-time:    0 minutes and   0.0000 seconds");
}

TEST_F(LayerfaultRun, ProgramRunsFromTheCommandLine) {
  std::vector<std::string> lines = test::close_packed_lines();
  test::replace_line(lines, "  Powder 10 80 0.02", {"  Powder 30 32 0.02"});
  korv::test::write_lines("cmd.flts", lines);
  const std::string exe = korv::test::shell_quoted(LAYERFAULT_EXE);
  EXPECT_EQ(std::system((exe + " cmd.flts < /dev/null > cmd.log").c_str()), 0);
  const std::string log = korv::test::read_file("cmd.log");
  EXPECT_NE(log.find(" => LAYERFAULT ended normally...."), std::string::npos) << log;
  EXPECT_NE(log.find(" => Press <Enter> to finish ..."), std::string::npos);
  EXPECT_NE(std::system((exe + " missing.flts < /dev/null > missing.log").c_str()), 0);
  EXPECT_NE(korv::test::read_file("missing.log").find("ERROR :  The file missing.flts doesn't exist"),
            std::string::npos);
  // Without an argument the program asks for the file.
  EXPECT_EQ(std::system(("echo cmd.flts | " + exe + " > prompt.log").c_str()), 0);
  EXPECT_NE(korv::test::read_file("prompt.log").find(" => Enter the complete name of the structure input file: "),
            std::string::npos);
}

korv::test::Program_Run layerfault_exe(const std::vector<std::string>& args, const std::filesystem::path& dir,
                                       const std::vector<std::pair<std::string, std::string>>& env = {}) {
  std::vector<std::pair<std::string, std::string>> all = {{"PRAVELIN", KORV_SUITE_DIR}};
  all.insert(all.end(), env.begin(), env.end());
  return korv::test::run_program(LAYERFAULT_EXE, args, dir, all, "\n");
}

// Starts that read no job, and jobs read from a file they would write,
// write nothing: the folder, older results in it, is left byte for byte.
TEST_F(LayerfaultRun, StartsThatWriteNothing) {
  const korv::test::Scratch_Dir dir("layerfault_starts");
  std::vector<std::string> lines = test::close_packed_lines();
  test::replace_line(lines, "  Powder 10 80 0.02", {"  Powder 30 32 0.02"});
  test::replace_line(lines, "  Simulation", {"  Simulation", "  Replace_files"});
  korv::test::write_lines((dir.path / "cp.dat").string(), lines);  // the job, kept under its pattern's name
  korv::test::write_file((dir.path / "empty.flts").string(), "");
  for (const char* f : {"missing1.out", "empty1.out", "empty.out", "cp.out", "1.out"})
    korv::test::write_file((dir.path / f).string(), std::string("an older result: ") + f + "\n");
  const std::vector<korv::test::Start_Case> cases = {
      {"--help", {"--help"}, 0, "Usage: layerfault"},
      {"a job named like its pattern", {"cp.dat"}, 1,
       "the file cp.dat is named like a file the run writes: refused, nothing written"},
      {"a CIF without its layers", {"cp.cif"}, 1, "a CIF file needs the number of layer types"},
  };
  korv::test::expect_starts_keep_folder(LAYERFAULT_EXE, cases, dir.path, "", {{"PRAVELIN", KORV_SUITE_DIR}}, "\n");
}

// Inputs that are no regular files (a FIFO, a folder, an endless device):
// refused with their names and the reason, the FIFO never opened; as for
// any input that cannot be read, the listing holds the banner only.
TEST_F(LayerfaultRun, InputsThatAreNoFilesAreRefused) {
  const korv::test::Scratch_Dir dir("layerfault_not_files");
  {
    korv::test::Fifo_Watch fifo(dir.path / "pipe.flts");
    ASSERT_TRUE(fifo.made());
    std::filesystem::create_directory(dir.path / "folder.flts");
    std::filesystem::create_symlink("/dev/zero", dir.path / "device.flts");
    for (const auto& [stem, reason] : korv::test::not_file_kinds) {
      const std::string name = std::string(stem) + ".flts";
      SCOPED_TRACE(name);
      const korv::test::Program_Run r = korv::test::run_program(
          LAYERFAULT_EXE, {name}, dir.path, {{"PRAVELIN", KORV_SUITE_DIR}, korv::test::time_limit(30)}, "\n");
      EXPECT_EQ(r.status, 1) << r.output;
      const size_t at = r.output.find(" => ERROR in " + name + ": ");
      ASSERT_NE(at, std::string::npos) << r.output;
      EXPECT_NE(r.output.find(reason, at), std::string::npos) << r.output;
      const std::string listing = korv::test::read_file((dir.path / (std::string(stem) + "1.out")).string());
      EXPECT_EQ(listing, r.output.substr(0, r.output.find(" => ERROR in"))) << listing;
    }
    EXPECT_FALSE(fifo.opened());
    std::filesystem::remove(dir.path / "folder.flts");
    std::filesystem::remove(dir.path / "device.flts");
  }
  // The CIF of a template.
  korv::test::expect_not_files_refused(
      LAYERFAULT_EXE, dir.path, ".cif",
      [](const std::string& name) { return std::vector<std::string>{name, "2", "0.5"}; }, {{"PRAVELIN", KORV_SUITE_DIR}},
      "\n");
}

// Refinement codes out of range, each in a mutated copy of the fixture:
// refused with the line named, status 1, the older results kept and the
// new listing holding the banner only.
TEST_F(LayerfaultRun, CodesOutOfRangeAreRefusedWithTheirLine) {
  const korv::test::Scratch_Dir dir("layerfault_codes");
  const std::vector<std::string> fixture = test::close_packed_lines();
  struct Mutation {
    const char* name;
    const char* after;  // the fixture line the codes follow
    const char* codes;
    const char* shown;
  };
  const Mutation mutations[] = {
      {"cell", "  Cell 2.5 2.5 2.06 120", "   -2147483648 0 0 0", "-2.14748e+09"},
      {"atom", "  Atom C 1 0.0 0.0 0.0 0.5 1.0", "   0 0 1e38 0 0", "1e+38"},
      {"profile", "  Pseudo-Voigt 0.1 -0.036 0.009 0.0 100000.0 100000.0 trim", "   0 0 0 0 0 327680", "327680"},
      {"transition", "  LT 0.3 1/3 2/3 1.0", "   0 -1e30 0 0", "-1e+30"},
  };
  std::vector<std::string> said;
  said.reserve(std::size(mutations));
  for (const Mutation& m : mutations) {
    std::vector<std::string> lines = fixture;
    const auto at = std::find(lines.begin(), lines.end(), m.after);
    ASSERT_TRUE(at != lines.end() && at + 1 != lines.end()) << m.name;
    const int line = static_cast<int>(at - lines.begin()) + 2;
    *(at + 1) = m.codes;
    const std::string job = std::string(m.name) + ".flts";
    korv::test::write_lines((dir.path / job).string(), lines);
    for (const char* older : {".out", "1.out", ".dat"})
      korv::test::write_file((dir.path / (std::string(m.name) + older)).string(), "an older result\n");
    said.push_back(" => ERROR in " + job + ": ERROR: the refinement code " + m.shown +
                   " is out of range (its size must be below 327680) (line " + std::to_string(line) + ")");
  }
  for (size_t k = 0; k < std::size(mutations); ++k) {
    SCOPED_TRACE(mutations[k].codes);
    auto expected = korv::test::folder_files(dir.path);
    const korv::test::Program_Run r = layerfault_exe({std::string(mutations[k].name) + ".flts"}, dir.path);
    EXPECT_EQ(r.status, 1) << r.output;
    const size_t at = r.output.find(said[k]);
    EXPECT_NE(at, std::string::npos) << r.output;
    EXPECT_EQ(r.output.find("ended normally"), std::string::npos) << r.output;
    // the banner: the first 23 lines of the screen
    size_t end = 0;
    for (int n = 0; n < 23 && end != std::string::npos; ++n) end = r.output.find('\n', end + (n > 0));
    ASSERT_NE(end, std::string::npos) << r.output;
    expected[std::string(mutations[k].name) + "2.out"] = r.output.substr(0, end + 1);
    EXPECT_EQ(korv::test::folder_files(dir.path), expected);
  }
}

// A cell edge of 1e8 Angstrom asks for a reflection list beyond its bound:
// refused with the reason, status 1, the older pattern and the job kept.
TEST_F(LayerfaultRun, ReflectionListBeyondItsBoundIsRefused) {
  const korv::test::Scratch_Dir dir("layerfault_cell");
  std::vector<std::string> lines = test::close_packed_lines();
  test::replace_line(lines, "  Simulation", {"  Simulation", "  Replace_files"});
  for (const char* cell : {"  Cell 1e8 2.5 2.06 120", "  Cell 2.5 1e8 2.06 120", "  Cell 3e4 3e4 2.06 120"}) {
    SCOPED_TRACE(cell);
    std::vector<std::string> job = lines;
    test::replace_line(job, "  Cell 2.5 2.5 2.06 120", {cell});
    korv::test::write_lines((dir.path / "cp.flts").string(), job);
    korv::test::write_file((dir.path / "cp.dat").string(), "an older pattern\n");
    const auto before = korv::test::folder_files(dir.path);
    const korv::test::Program_Run r = layerfault_exe({"cp.flts"}, dir.path);
    EXPECT_EQ(r.status, 1) << r.output;
    EXPECT_NE(r.output.find("need a reflection list of more than 0.5 GigaBytes"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find(" => LAYERFAULT was terminated abnormally!"), std::string::npos) << r.output;
    const auto after = korv::test::folder_files(dir.path);
    EXPECT_EQ(after.at("cp.dat"), before.at("cp.dat"));
    EXPECT_EQ(after.at("cp.flts"), before.at("cp.flts"));
  }
}

// A full disk keeps the older listing and pattern byte for byte and ends
// abnormally; a kill while the pattern is written leaves the older one or
// the complete new one.  The job lies in a folder with dots and blanks,
// named from the folder above.
TEST_F(LayerfaultRun, FailedWritesKeepTheOlderResults) {
  const korv::test::Scratch_Dir dir("layerfault_fault");
  std::filesystem::create_directories(dir.path / "my run.v2");
  std::vector<std::string> lines = test::close_packed_lines();
  test::replace_line(lines, "  Powder 10 80 0.02", {"  Powder 30 32 0.02"});
  test::replace_line(lines, "  Simulation", {"  Simulation", "  Replace_files"});
  korv::test::write_lines((dir.path / "my run.v2" / "cp.flts").string(), lines);
  ASSERT_EQ(layerfault_exe({"my run.v2/cp.flts"}, dir.path).status, 0);
  const std::string complete = korv::test::read_file((dir.path / "my run.v2" / "cp.dat").string());
  ASSERT_FALSE(complete.empty());
  for (const char* f : {"cp.out", "cp.dat"})
    korv::test::write_file((dir.path / "my run.v2" / f).string(), std::string("an older ") + f + "\n");
  const auto before = korv::test::folder_files(dir.path);
  const korv::test::Program_Run r = layerfault_exe({"my run.v2/cp.flts"}, dir.path, {korv::test::write_fault(0)});
  EXPECT_EQ(r.status, 1) << r.output;
  EXPECT_NE(r.output.find("my run.v2/cp.dat could not be written"), std::string::npos) << r.output;
  EXPECT_NE(r.output.find(" => LAYERFAULT was terminated abnormally!"), std::string::npos) << r.output;
  EXPECT_EQ(korv::test::folder_files(dir.path), before);
  const korv::test::Program_Run killed =
      layerfault_exe({"my run.v2/cp.flts"}, dir.path, {korv::test::write_fault(200, true)});
  EXPECT_NE(killed.status, 0);
  const std::string after = korv::test::read_file((dir.path / "my run.v2" / "cp.dat").string());
  EXPECT_TRUE(after == before.at("my run.v2/cp.dat") || after.size() == complete.size());
  EXPECT_EQ(korv::test::read_file((dir.path / "my run.v2" / "cp.out").string()), before.at("my run.v2/cp.out"));
}

// A CIF in a folder with a dot gives its template beside it.
TEST_F(LayerfaultRun, TemplateBesideACifInAFolderWithADot) {
  const korv::test::Scratch_Dir dir("layerfault_template");
  std::filesystem::create_directories(dir.path / "cif.v2 files");
  korv::test::write_lines((dir.path / "cif.v2 files" / "graphite.cif").string(),
                          {"data_graphite", "_cell_length_a 2.464", "_cell_length_b 2.464", "_cell_length_c 6.711",
                           "_cell_angle_alpha 90", "_cell_angle_beta 90", "_cell_angle_gamma 120",
                           "_symmetry_space_group_name_H-M 'P 63/m m c'", "loop_", "_atom_site_label",
                           "_atom_site_type_symbol", "_atom_site_fract_x", "_atom_site_fract_y", "_atom_site_fract_z",
                           "_atom_site_occupancy", "C1 C 0 0 0.25 1", "C2 C 0.33333 0.66667 0.25 1"});
  const korv::test::Program_Run r = layerfault_exe({"cif.v2 files/graphite.cif", "2", "0.5"}, dir.path);
  ASSERT_EQ(r.status, 0) << r.output;
  EXPECT_NE(r.output.find(" => Layerfault input file is written: cif.v2 files/graphite.flts"), std::string::npos)
      << r.output;
  EXPECT_TRUE(std::filesystem::exists(dir.path / "cif.v2 files" / "graphite.flts"));
}

// A CIF whose cell holds no number (an edge of 1e39 reads as infinity) is
// refused: status 1, no template, no "Cell Infinity" written.
TEST_F(LayerfaultRun, TemplateFromACellOfNoNumberIsRefused) {
  const korv::test::Scratch_Dir dir("layerfault_template_cell");
  korv::test::write_lines((dir.path / "graphite.cif").string(),
                          {"data_graphite", "_cell_length_a 1e39", "_cell_length_b 2.464", "_cell_length_c 6.711",
                           "_cell_angle_alpha 90", "_cell_angle_beta 90", "_cell_angle_gamma 120",
                           "_symmetry_space_group_name_H-M 'P 63/m m c'", "loop_", "_atom_site_label",
                           "_atom_site_type_symbol", "_atom_site_fract_x", "_atom_site_fract_y", "_atom_site_fract_z",
                           "_atom_site_occupancy", "C1 C 0 0 0.25 1", "C2 C 0.33333 0.66667 0.25 1"});
  const korv::test::Program_Run r = layerfault_exe({"graphite.cif", "2", "0.5"}, dir.path);
  EXPECT_EQ(r.status, 1) << r.output;
  EXPECT_NE(r.output.find("the cell of the CIF file graphite.cif holds a value that is no finite number"),
            std::string::npos)
      << r.output;
  EXPECT_FALSE(std::filesystem::exists(dir.path / "graphite.flts"));
}

// Cells are taken however large or odd: an a of 1500 A (the Cell line's
// F12.6 field holds it), one of 3e9 A (written whole after a blank, so
// that it reads back), an alpha of 200 degrees (alpha and beta are not
// used); the template reads back as a job.  A gamma of 180 degrees is
// written, and the job reader refuses it.
TEST_F(LayerfaultRun, TemplateFromALargeCellIsWritten) {
  const struct {
    const char *a, *alpha, *gamma, *cell;
    bool reads;
  } cases[] = {{"1500", "90", "120", " Cell   1500.000000    2.464000    6.711000      120.00", true},
               {"3e9", "90", "120", " Cell   3000000000.000000    2.464000    6.711000      120.00", true},
               {"2.464", "200", "120", " Cell      2.464000    2.464000    6.711000      120.00", true},
               {"2.464", "90", "180", " Cell      2.464000    2.464000    6.711000      180.00", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.cell);
    const korv::test::Scratch_Dir dir("layerfault_template_large");
    korv::test::write_lines((dir.path / "graphite.cif").string(),
                            {"data_graphite", std::string("_cell_length_a ") + c.a, "_cell_length_b 2.464",
                             "_cell_length_c 6.711", std::string("_cell_angle_alpha ") + c.alpha, "_cell_angle_beta 90",
                             std::string("_cell_angle_gamma ") + c.gamma, "loop_", "_atom_site_label", "_atom_site_type_symbol",
                             "_atom_site_fract_x", "_atom_site_fract_y", "_atom_site_fract_z", "_atom_site_occupancy",
                             "C1 C 0 0 0.25 1", "C2 C 0.33333 0.66667 0.75 1"});
    const korv::test::Program_Run r = layerfault_exe({"graphite.cif", "2", "0.5"}, dir.path);
    ASSERT_EQ(r.status, 0) << r.output;
    const std::string text = korv::test::read_file((dir.path / "graphite.flts").string());
    EXPECT_NE(text.find(std::string(c.cell) + "\n"), std::string::npos) << text;
    bool ok = true;
    korv::test::unit_output(korv::io::stdout_unit, [&] { read_flts_file((dir.path / "graphite.flts").string(), ok); });
    EXPECT_EQ(ok && !flts.read_error, c.reads) << korv::trimmed(flts.read_error_text);
    if (c.reads) {
      EXPECT_FLOAT_EQ(model.cell_a, std::stof(c.a));
    }
  }
}

// A CIF atom that holds no number (x of -1e39 reads as infinity) is
// refused naming the atom: status 1, no template carrying NaN, the CIF as
// it was.  One far outside the cell (x of 3e9) is written whole after a
// blank, one that fills its F10.5 field after a blank, and the template
// reads back with it.
TEST_F(LayerfaultRun, TemplateFromAtomsFarOutsideTheCell) {
  const struct {
    const char* x;
    bool refused;
    const char* atom;
  } cases[] = {{"-1e39", true, ""},
               {"3e9", false, " Atom C           1 -3000000000.00000   0.00000   0.00000   0.00000   1.00000"},
               {"-1500", false, " Atom C           1 1500.00000   0.00000   0.00000   0.00000   1.00000"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.x);
    const korv::test::Scratch_Dir dir("layerfault_template_atom");
    korv::test::write_lines((dir.path / "graphite.cif").string(),
                            {"data_graphite", "_cell_length_a 2.464", "_cell_length_b 2.464", "_cell_length_c 6.711",
                             "_cell_angle_alpha 90", "_cell_angle_beta 90", "_cell_angle_gamma 120",
                             "_symmetry_space_group_name_H-M 'P 63/m m c'", "loop_", "_atom_site_label",
                             "_atom_site_type_symbol", "_atom_site_fract_x", "_atom_site_fract_y", "_atom_site_fract_z",
                             "_atom_site_occupancy", "C1 C 0 0 0.25 1", std::string("C2 C ") + c.x + " 0 0.25 1"});
    const std::string cif = korv::test::read_file((dir.path / "graphite.cif").string());
    const korv::test::Program_Run r = layerfault_exe({"graphite.cif", "2", "0.5"}, dir.path);
    EXPECT_EQ(korv::test::read_file((dir.path / "graphite.cif").string()), cif);
    if (c.refused) {
      EXPECT_EQ(r.status, 1) << r.output;
      EXPECT_NE(r.output.find("the coordinates of atom C2 in the CIF file graphite.cif are no finite numbers"),
                std::string::npos)
          << r.output;
      EXPECT_FALSE(std::filesystem::exists(dir.path / "graphite.flts"));
      continue;
    }
    ASSERT_EQ(r.status, 0) << r.output;
    const std::string text = korv::test::read_file((dir.path / "graphite.flts").string());
    EXPECT_NE(text.find(std::string(c.atom) + "\n"), std::string::npos) << text;
    bool ok = true;
    korv::test::unit_output(korv::io::stdout_unit, [&] { read_flts_file((dir.path / "graphite.flts").string(), ok); });
    EXPECT_TRUE(ok && !flts.read_error) << korv::trimmed(flts.read_error_text);
    // both atoms at z = 0.25 in layer 1, placed from its reference atom C2
    EXPECT_FLOAT_EQ(model.atom_pos(1, 1, 1), -std::stof(c.x));
  }
}

// A CIF atom of occupancy 1e308 (read as infinity) is refused naming the
// atom: status 1, no template carrying "Infinity"; one of 1.5 is written
// into the template, whose reader then names it.
TEST_F(LayerfaultRun, TemplateFromAtomsOfNoOccupancyIsRefused) {
  for (const char* occ : {"1e308", "1.5"}) {
    const bool refused = std::string(occ) == "1e308";
    const korv::test::Scratch_Dir dir("layerfault_template_occupancy");
    korv::test::write_lines((dir.path / "graphite.cif").string(),
                            {"data_graphite", "_cell_length_a 2.464", "_cell_length_b 2.464", "_cell_length_c 6.711",
                             "_cell_angle_alpha 90", "_cell_angle_beta 90", "_cell_angle_gamma 120",
                             "_symmetry_space_group_name_H-M 'P 63/m m c'", "loop_", "_atom_site_label",
                             "_atom_site_type_symbol", "_atom_site_fract_x", "_atom_site_fract_y", "_atom_site_fract_z",
                             "_atom_site_occupancy", "C1 C 0 0 0.25 1", std::string("C2 C 0.33333 0.66667 0.25 ") + occ});
    const korv::test::Program_Run r = layerfault_exe({"graphite.cif", "2", "0.5"}, dir.path);
    EXPECT_EQ(r.status, refused ? 1 : 0) << occ << "\n" << r.output;
    EXPECT_EQ(r.output.find("the occupancy of atom C2 in the CIF file graphite.cif is no finite number") !=
                  std::string::npos,
              refused)
        << r.output;
    EXPECT_EQ(std::filesystem::exists(dir.path / "graphite.flts"), !refused) << occ;
  }
}

// The layers of a template are cut by height alone: a height of 0 or below
// holds no atom, and the template has its layer types, each empty (as any
// layer whose range holds none); a count outside the model's 1 to 20 layer
// types is refused, nothing written.
TEST_F(LayerfaultRun, TemplateLayersByHeightAndTheirCount) {
  const struct {
    const char *n, *h;
    int status, layers;
  } cases[] = {{"2", "0", 0, 2}, {"3", "-0.5", 0, 3}, {"1", "0.5", 0, 1}, {"0", "0.5", 1, 0}, {"21", "0.05", 1, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.n) + " " + c.h);
    const korv::test::Scratch_Dir dir("layerfault_template_height");
    korv::test::write_lines((dir.path / "graphite.cif").string(),
                            {"data_graphite", "_cell_length_a 2.464", "_cell_length_b 2.464", "_cell_length_c 6.711",
                             "_cell_angle_alpha 90", "_cell_angle_beta 90", "_cell_angle_gamma 120", "loop_",
                             "_atom_site_label", "_atom_site_type_symbol", "_atom_site_fract_x", "_atom_site_fract_y",
                             "_atom_site_fract_z", "_atom_site_occupancy", "C1 C 0 0 0.25 1",
                             "C2 C 0.33333 0.66667 0.25 1"});
    const korv::test::Program_Run r = layerfault_exe({"graphite.cif", c.n, c.h}, dir.path);
    EXPECT_EQ(r.status, c.status) << r.output;
    if (c.status != 0) {
      EXPECT_NE(r.output.find(" => ERROR: the template needs 1 to 20 layer types"), std::string::npos) << r.output;
      EXPECT_FALSE(std::filesystem::exists(dir.path / "graphite.flts"));
      continue;
    }
    // 0 <= z < h holds both atoms of z = 1/4 only when h > 1/4
    const bool filled = std::string(c.h) == "0.5";
    int layers = 0, atoms = 0;
    for (const std::string& l : korv::test::read_lines((dir.path / "graphite.flts").string())) {
      std::istringstream words(l);
      std::string key;
      words >> key;
      if (key == "LAYER") ++layers;
      if (key == "Atom") ++atoms;
    }
    EXPECT_EQ(layers, c.layers);
    EXPECT_EQ(atoms, filled ? 2 : 0);
  }
}

// An endless device given as the CIF of a template (a link to /dev/zero):
// refused with its name before it is opened, status 1, nothing written.
TEST_F(LayerfaultRun, TemplateFromAnEndlessDeviceIsRefused) {
  const korv::test::Scratch_Dir dir("layerfault_template_device");
  std::filesystem::create_symlink("/dev/zero", dir.path / "graphite.cif");
  const auto before = korv::test::folder_files(dir.path);
  const korv::test::Program_Run r = layerfault_exe({"graphite.cif", "2", "0.5"}, dir.path);
  EXPECT_EQ(r.status, 1) << r.output;
  EXPECT_NE(r.output.find("the CIF file graphite.cif cannot be read: a device, not a regular file"), std::string::npos)
      << r.output;
  EXPECT_EQ(korv::test::folder_files(dir.path), before);
}

}  // namespace layerfault_run_test

}  // namespace layerfault
