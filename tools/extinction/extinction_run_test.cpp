// extinspect's settings and test: the control-key file as a table, the CIF
// lookups, the ranges of the crystal systems against the space-group
// numbers of International Tables A (monoclinic 3-15 ... cubic 195-230),
// and a run on single-crystal intensities made for P 1 21/c 1: its setting
// comes first, C settings are vetoed by strong h+k odd reflections.
#include "extinction_run.h"

#include <gtest/gtest.h>

#include <array>

#include <algorithm>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "korv_crystallographic_symmetry.h"
#include "korv_io_format.h"
#include "korv_io_replace.h"
#include "korv_reflections_utilities.h"
#include "korv_structure_factors.h"
#include "korv_structure_files.h"
#include "korv_symmetry_tables.h"
#include "korv_test_files.h"
#include "korv_test_oracle.h"

namespace extinction_run_test {

using namespace extinspect;
namespace fs = std::filesystem;

struct In_Scratch {
  korv::test::Scratch_Dir dir{"extinspect"};
  In_Scratch() { korv::set_spgr_info(); }
  std::string path(const std::string& n) const { return (dir.path / n).string(); }
};

TEST(ExtinspectSettings, ControlKeysAsATable) {
  In_Scratch s;
  struct Case {
    const char* what;
    std::string text;
    bool ok;
    std::string message;
    bool (*check)(const Extinction_Settings&);
  };
  const std::vector<Case> cases = {
      {"the example", "TITL Test of a monoclinic phase\nFILE data/phase1.hkl\nSYST M\nCENT Y\nHKL_ 0\nLAMB 0.71073\n"
                      "CELL 5.4 7.2 9.1 90 101.3 90\nNSIG 3.0\nTHRE 3.0\n",
       true, "",
       [](const Extinction_Settings& x) {
         return x.title == "Test of a monoclinic phase" && x.reflection_file == "phase1.hkl" && x.system == 'M' &&
                x.centred && x.layout == 0 && x.lambda == 0.71073f && x.cell_ang(2) == 101.3f && x.cell_len(3) == 9.1f;
       }},
      {"lower-case system, CENT n", "SYST o\nCENT n\n", true, "",
       [](const Extinction_Settings& x) { return x.system == 'O' && !x.centred && x.centring == 'N'; }},
      {"CENT with no letter", "SYST C\nCENT\n", true, "", [](const Extinction_Settings& x) { return x.centred; }},
      {"POWD with its defaults", "SYST H\nPOWD\n", true, "",
       [](const Extinction_Settings& x) { return x.powder && x.angm == 40.0f && x.dfwh == 1.5f; }},
      {"illegal system", "SYST X\n", false, "Illegal crystal system: X", nullptr},
      {"no system: monoclinic", "TITL x\n", true, "", [](const Extinction_Settings& x) { return x.system == 'M'; }},
      {"a blank system", "SYST\n", false, "Crystallographic system was undefined!", nullptr},
      {"values of any size", "SYST M\nTHRE 2000000\nCELL 1.5e6 2e6 3e6 90 90 90\n", true, "",
       [](const Extinction_Settings& x) { return x.thre == 2.0e6f && x.cell_len(3) == 3.0e6f; }},
      {"unreadable value", "SYST M\nTHRE lots\n", false, "The value of THRE cannot be read: line 2 of k.klf", nullptr},
      {"five cell numbers", "SYST M\nCELL 1 2 3 90 90\n", false, "The value of CELL cannot be read: line 2 of k.klf",
       nullptr},
      // numbers no setting has, which the form would show as Infinity
      {"a wavelength of 1e308", "SYST M\nLAMB  1e308\n", false, "The value of LAMB cannot be read: line 2 of k.klf",
       nullptr},
      {"a cell edge of Infinity", "SYST M\nCELL 1 2 Infinity 90 90 90\n", false,
       "The value of CELL cannot be read: line 2 of k.klf", nullptr},
      {"a threshold of NaN", "SYST M\nTHRE NaN\n", false, "The value of THRE cannot be read: line 2 of k.klf", nullptr},
  };
  for (const Case& c : cases) {
    korv::test::write_file(s.path("k.klf"), c.text);
    Extinction_Settings x;
    x.working_directory = s.dir.path.string();
    x.control_file = "k.klf";
    std::string message;
    EXPECT_EQ(Read_Control_Keys(x, message), c.ok) << c.what << ": " << message;
    EXPECT_EQ(message, c.message) << c.what;
    if (c.check) {
      EXPECT_TRUE(c.check(x)) << c.what;
    }
  }
  Extinction_Settings x;
  x.control_file = s.path("absent.klf");
  std::string message;
  EXPECT_FALSE(Read_Control_Keys(x, message));
  EXPECT_EQ(message, "Error opening the file: " + s.path("absent.klf"));
}

// The CIF layout: the data lines of the loop holding
// _refln_F_squared_sigma in fixed columns (h 1-4, k 5-9, l 10-14, I 15-23,
// sigma 24-32), two implied decimals, five and a skipped second line with
// the direction cosines; a 0 0 0 line ends the list.
TEST(ExtinspectSettings, CifReflectionLoopInFixedColumns) {
  const std::string head = "data_x\n_cell_length_a 4.0\nloop_\n_refln_index_h\n_refln_index_k\n_refln_index_l\n"
                           "_refln_F_squared_meas\n_refln_F_squared_sigma\n";
  const struct {
    const char* name;
    std::string text;
    std::vector<std::array<float, 5>> expected;  // h k l I sigma
  } cases[] = {
      {"two implied decimals",
       head + "   1    0    0   123456      250\n   2    0    0    10.50     1.00\n   0    0    0        0        0\n"
              "   3    0    0   100.00     1.00\n",
       {{1, 0, 0, 1234.56f, 2.5f}, {2, 0, 0, 10.5f, 1.0f}}},
      {"direction cosines",
       head + "_refln_nonius_diffracted_cos_cstar\n   1    1    0   123456      250\n"
              "  0.1 0.2 0.3 0.4 0.5 0.6\n  -1    2    3     7.25     0.50\n  0.1 0.2 0.3 0.4 0.5 0.6\n",
       {{1, 1, 0, 1.23456f, 0.0025f}, {-1, 2, 3, 7.25f, 0.5f}}},
      {"no reflection loop", "data_x\n_cell_length_a 4.0\n   1    0    0   100.00     1.00\n", {}},
  };
  for (const auto& c : cases) {
    In_Scratch s;
    korv::test::write_file(s.path("r.cif"), c.text);
    Extinction_Settings x;
    x.layout = 2;
    std::vector<Ext_Reflection> list;
    float imax = 0.0f;
    std::string title, message;
    ASSERT_TRUE(Read_Reflections(s.path("r.cif"), x, list, imax, title, message)) << c.name << ": " << message;
    ASSERT_EQ(list.size(), c.expected.size()) << c.name;
    for (size_t i = 0; i < list.size(); ++i) {
      for (int k = 0; k < 3; ++k) EXPECT_EQ(list[i].h(k + 1), static_cast<int>(c.expected[i][static_cast<size_t>(k)])) << c.name;
      EXPECT_FLOAT_EQ(list[i].intensity, c.expected[i][3]) << c.name << " " << i;
      EXPECT_FLOAT_EQ(list[i].sigma, c.expected[i][4]) << c.name << " " << i;
    }
  }
}

// A SHELX reflection whose sigma is no float (1e39 wrote Infinity into the
// ranking) ends the list there, as an unreadable line does.
TEST(ExtinspectSettings, ShelxValuesBeyondAFloatEndTheList) {
  In_Scratch s;
  korv::test::write_file(s.path("r.hkl"), "   1   0   0   10.00    1.00\n  -3  -3   0    0.00    1e39\n"
                                          "   2   0   0    5.00    1.00\n");
  Extinction_Settings x;
  x.layout = 0;
  std::vector<Ext_Reflection> list;
  float imax = 0.0f;
  std::string title, message;
  ASSERT_TRUE(Read_Reflections(s.path("r.hkl"), x, list, imax, title, message)) << message;
  ASSERT_EQ(list.size(), 1u);
  EXPECT_FLOAT_EQ(list[0].sigma, 1.0f);
  EXPECT_FLOAT_EQ(imax, 10.0f);
}

// Free-format and powder records read h, k, l (and the powder's unused
// integer) as integers: a record whose index is no integer ends the list,
// as a list-directed integer read ends it.  The powder title is kept as
// read, its leading blanks included.
TEST(ExtinspectSettings, FreeRecordsReadTheirIndicesAsIntegers) {
  const struct {
    const char* what;
    bool powder;
    std::string text;
    size_t count;
  } cases[] = {
      {"free, all integers", false, "1 0 0 10 1\n2,0,0,5,1\n0 2 0 7 1\n", 3},
      {"free, a half index", false, "1 0 0 10 1\n1.5 0 0 5 1\n0 2 0 7 1\n", 1},
      {"free, l of 2.0", false, "1 0 0 10 1\n0 0 2.0 5 1\n", 1},
      {"powder, all integers", true,
       "   Pattern  Lambda: 1.54\n5 SPGr: P 1 <-\n1 0 0 1 10 1 10 0.1\n0 1 0 1 10 1 11 0.1\n"
       "0 0 1 1 10 1 12 0.1\n1 1 0 1 10 1 13 0.1\n1 0 1 1 10 1 14 0.1\n",
       5},
      {"powder, an unused real", true,
       "   Pattern  Lambda: 1.54\n5 SPGr: P 1 <-\n1 0 0 1 10 1 10 0.1\n0 1 0 1.5 10 1 11 0.1\n"
       "0 0 1 1 10 1 12 0.1\n1 1 0 1 10 1 13 0.1\n1 0 1 1 10 1 14 0.1\n",
       1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    In_Scratch s;
    korv::test::write_file(s.path("r.hkl"), c.text);
    Extinction_Settings x;
    x.layout = 1;
    x.powder = c.powder;
    x.angm = 180.0f;
    std::vector<Ext_Reflection> list;
    float imax = 0.0f;
    std::string title, message;
    ASSERT_TRUE(Read_Reflections(s.path("r.hkl"), x, list, imax, title, message)) << message;
    EXPECT_EQ(list.size(), c.count);
    if (c.powder) {
      EXPECT_EQ(title, "   Pattern  Lambda: 1.54");
    }
  }
}

// The SHELX records are their fixed fields: a blank line is the record
// 0 0 0 0 0 and the list goes on; an intensity of 1234567. (F8) is read.
TEST(ExtinspectSettings, ShelxRecordsAsTheirFixedFieldsGiveThem) {
  In_Scratch s;
  korv::test::write_file(s.path("r.hkl"), "   1   0   01234567.    1.00\n\n   2   0   0    5.00    1.00\n");
  Extinction_Settings x;
  x.layout = 0;
  std::vector<Ext_Reflection> list;
  float imax = 0.0f;
  std::string title, message;
  ASSERT_TRUE(Read_Reflections(s.path("r.hkl"), x, list, imax, title, message)) << message;
  ASSERT_EQ(list.size(), 3u);
  EXPECT_FLOAT_EQ(list[0].intensity, 1234567.0f);
  EXPECT_EQ(list[1].h(1), 0);
  EXPECT_FLOAT_EQ(list[1].intensity, 0.0f);
  EXPECT_EQ(list[2].h(1), 2);
}

// An endless device (/dev/zero) given as the control file, the reflection
// file of each layout or the CIF: refused with the file's name before it
// is opened, never read.
TEST(ExtinspectSettings, EndlessDevicesAreRefusedWithTheirName) {
  In_Scratch s;
  fs::create_symlink("/dev/zero", s.path("endless.klf"));
  fs::create_symlink("/dev/zero", s.path("endless.hkl"));
  fs::create_symlink("/dev/zero", s.path("endless.cif"));
  const std::string refused = "cannot be read: a device, not a regular file";
  Extinction_Settings x;
  x.control_file = s.path("endless.klf");
  std::string message;
  EXPECT_FALSE(Read_Control_Keys(x, message));
  EXPECT_EQ(message, "Error opening the file: " + s.path("endless.klf") + " (a device, not a regular file)");
  const struct {
    bool powder;
    int layout;
  } readers[] = {{true, 0}, {false, 0}, {false, 1}, {false, 2}};
  for (const auto& r : readers) {
    SCOPED_TRACE(std::to_string(r.powder) + " " + std::to_string(r.layout));
    Extinction_Settings y;
    y.powder = r.powder;
    y.layout = r.layout;
    std::vector<Ext_Reflection> list;
    float imax = 0.0f;
    std::string title;
    message.clear();
    EXPECT_FALSE(Read_Reflections(s.path("endless.hkl"), y, list, imax, title, message));
    EXPECT_EQ(message, "The reflection file " + s.path("endless.hkl") + " " + refused);
    EXPECT_TRUE(list.empty());
  }
  EXPECT_EQ(Read_Cif_Item(s.path("endless.cif"), "wave"), "");
  EXPECT_TRUE(fs::is_symlink(s.path("endless.klf")));
}

TEST(ExtinspectSettings, CifLookups) {
  In_Scratch s;
  // the first line that begins with the name gives the value: here the
  // identifier's line, whose rest is "_id 1"
  korv::test::write_file(s.path("a.cif"), "data_a\n_diffrn_radiation_wavelength_id 1\n"
                                          "_diffrn_radiation_wavelength   '0.71073'\n_symmetry_cell_setting ?\n");
  EXPECT_EQ(Read_Cif_Item(s.path("a.cif"), "wave"), "_id 1");
  korv::test::write_file(s.path("c.cif"), "data_c\n_diffrn_radiation_wavelength   '0.71073'\n");
  EXPECT_EQ(Read_Cif_Item(s.path("c.cif"), "wave"), "0.71073");
  EXPECT_EQ(Read_Cif_Item(s.path("a.cif"), "symmetry"), "");
  korv::test::write_file(s.path("b.cif"), "data_b\nloop_\n_diffrn_radiation_wavelength\n_diffrn_radiation_wavelength_id\n"
                                          " 1.5406 a\n 1.5444 b\n_symmetry_cell_setting monoclinic\n");
  EXPECT_EQ(Read_Cif_Item(s.path("b.cif"), "wave"), "1.5406");
  EXPECT_EQ(Read_Cif_Item(s.path("b.cif"), "symmetry"), "monoclinic");
}

TEST(ExtinspectRun, RangesOfTheCrystalSystems) {
  In_Scratch s;
  int first_unused = 0, last_unused = 0;
  std::string name_unused;
  struct Sys {
    char letter;
    int settings, first_number, last_number;
  };
  // International Tables A: the numbers of each crystal family.
  for (const Sys& y : std::vector<Sys>{{'M', 148, 3, 15}, {'O', 247, 16, 74}, {'T', 85, 75, 142},
                                       {'R', 32, 143, 167}, {'H', 27, 168, 194}, {'C', 59, 195, 230}}) {
    int first = 0, last = 0;
    std::string name;
    ASSERT_TRUE(System_Range(y.letter, first, last, name));
    EXPECT_EQ(last - first + 1, y.settings) << y.letter;
    EXPECT_EQ(korv::Spgr_Info(first).N, y.first_number) << y.letter;
    EXPECT_EQ(korv::Spgr_Info(last).N, y.last_number) << y.letter;
    if (first > 15) {
      EXPECT_EQ(korv::Spgr_Info(first - 1).N, y.first_number - 1) << y.letter;
    }
  }
  EXPECT_EQ(korv::Spgr_Info(14).N, 2);  // the last triclinic row
  EXPECT_FALSE(System_Range('X', first_unused, last_unused, name_unused));
  EXPECT_FALSE(System_Range('A', first_unused, last_unused, name_unused));  // the triclinic rows are never tested
}

// hkl_absenti over every tabulated setting against cctbx's systematic
// absences of the same Hall symbol, h, k, l from -3 to 3.
TEST(ExtinspectRun, AbsencesOfEverySettingAgreeWithCctbx) {
  if (!korv_test_oracle::have_module("cctbx")) GTEST_SKIP() << "cctbx not installed";
  korv::set_spgr_info();
  const int n = korv::Spgr_Info.size();
  ASSERT_EQ(n, 612);
  std::string script = "from cctbx import sgtbx\nhalls = [\n";
  for (int e = 1; e <= n; ++e) script += "  '" + std::string(korv::trimmed(korv::Spgr_Info(e).Hall)) + "',\n";
  script +=
      "]\nfor hall in halls:\n"
      "    g = sgtbx.space_group(hall)\n"
      "    print(' '.join(str(int(g.is_sys_absent((h, k, l)))) for h in range(-3, 4) for k in range(-3, 4)"
      " for l in range(-3, 4)))\n";
  const std::vector<double> v = korv_test_oracle::run_numbers(script, "extinction_absences");
  ASSERT_EQ(v.size(), static_cast<std::size_t>(612 * 343));
  int differ = 0;
  std::size_t at = 0;
  for (int e = 1; e <= n; ++e) {
    korv::Space_Group_Type g;
    korv::Set_SpaceGroup(std::string(korv::trimmed(korv::Spgr_Info(e).Hall)), g, nullptr, std::nullopt, "HAL");
    for (int h = -3; h <= 3; ++h)
      for (int k = -3; k <= 3; ++k)
        for (int l = -3; l <= 3; ++l, ++at) {
          const bool ours = korv::hkl_absenti({h, k, l}, g), theirs = v[at] != 0.0;
          if (ours != theirs && ++differ <= 10)
            ADD_FAILURE() << korv::Spgr_Info(e).Hall << " (" << h << " " << k << " " << l << "): ours " << ours;
        }
  }
  EXPECT_EQ(differ, 0);
}

// hkl of a 5 x 7 x 9 A monoclinic cell with I 100 (sigma 1), or 0.2 where
// P 1 21/c 1 forbids them (h0l with l odd, 0k0 with k odd).
std::string p21c_reflections() {
  korv::Space_Group_Type g;
  korv::Set_SpaceGroup("P 1 21/c 1", g);
  std::string text;
  for (int h = -4; h <= 4; ++h)
    for (int k = 0; k <= 5; ++k)
      for (int l = -5; l <= 5; ++l) {
        if (h == 0 && k == 0 && l == 0) continue;
        const bool absent = korv::hkl_absenti({h, k, l}, g);
        text += korv::io::fmt("(3i4,2f8.2)", h, k, l, absent ? 0.2f : 100.0f, 1.0f) + "\n";
      }
  return text;
}

TEST(ExtinspectRun, SingleCrystalDataOfP21c) {
  In_Scratch s;
  korv::test::write_file(s.path("p21c.hkl"), p21c_reflections() + "   0   0   0    0.00    0.00\n");
  Extinction_Settings x;
  x.working_directory = s.dir.path.string();
  x.code = "p21c";
  x.reflection_file = "p21c";  // ".hkl" is added
  x.system = 'M';
  std::vector<std::string> screen;
  const Extinction_Result r = Test_Space_Groups(x, [&](const std::string& l, bool) { screen.push_back(l); });
  ASSERT_TRUE(r.ok) << r.message;
  EXPECT_EQ(r.tested, 148);
  ASSERT_FALSE(r.groups.empty());
  EXPECT_EQ(korv::Spgr_Info(r.groups[0].entry).N, 14);
  EXPECT_EQ(korv::trimmed(korv::Spgr_Info(r.groups[0].entry).HM), "P 1 21/C 1");
  for (const Accepted_Setting& a : r.groups) EXPECT_EQ(korv::Spgr_Info(a.entry).HM[0], 'P') << a.entry;
  // P 1 2/m 1 (10) explains no absence; P 1 21/c 1 every one: the h0l with
  // l odd and the 0k0 with k odd of the list.
  // (the closing 0 0 0 record is read as a reflection, which no group forbids)
  int forbidden = 0;
  for (const Ext_Reflection& e : r.reflections) forbidden += e.intensity < 1.0f && !(e.h(1) == 0 && e.h(2) == 0 && e.h(3) == 0);
  EXPECT_EQ(r.reflections.back().h(1), 0);  // the 0 0 0 record, read and listed
  EXPECT_EQ(r.reflections.back().h(3), 0);
  EXPECT_EQ(r.groups[0].absences, forbidden);
  // The groups of one condition explain its reflections alone: h0l with l
  // odd (c glide: P c, P 2/c) and 0k0 with k odd (2_1: P 21, P 21/m).
  int glide = 0, screw = 0;
  for (const Ext_Reflection& e : r.reflections) {
    glide += e.h(2) == 0 && e.h(3) % 2 != 0;
    screw += e.h(1) == 0 && e.h(3) == 0 && e.h(2) % 2 != 0;
  }
  EXPECT_EQ(forbidden, glide + screw);
  // The settings with unique axis b (cell choice 1: the data's setting).
  std::vector<int> b_numbers;
  for (const Accepted_Setting& a : r.groups) {
    const korv::Spgr_Info_Type& info = korv::Spgr_Info(a.entry);
    const int n = info.N;
    if (info.Setting_Code[0] != 'b' || (info.Setting_Code[1] != ' ' && info.Setting_Code[1] != '1')) continue;
    b_numbers.push_back(n);
    EXPECT_EQ(a.absences, n == 14 ? forbidden : (n == 7 || n == 13) ? glide : (n == 4 || n == 11) ? screw : 0) << n;
  }
  std::sort(b_numbers.begin(), b_numbers.end());
  b_numbers.erase(std::unique(b_numbers.begin(), b_numbers.end()), b_numbers.end());
  EXPECT_EQ(b_numbers, (std::vector<int>{3, 4, 6, 7, 10, 11, 13, 14}));
  // A space group is listed once, in the first of its settings in table
  // order that survives: P 1 1 21 survives too (its 00l with l odd are
  // absent by the c glide) but P 1 21 1 of the same number comes first.
  for (size_t i = 0; i < r.groups.size(); ++i)
    for (size_t j = 0; j < i; ++j)
      EXPECT_NE(korv::Spgr_Info(r.groups[i].entry).N, korv::Spgr_Info(r.groups[j].entry).N) << i << " " << j;
  for (const Accepted_Setting& a : r.groups) {
    EXPECT_NE(korv::trimmed(korv::Spgr_Info(a.entry).HM), "P 1 1 21");
    if (korv::Spgr_Info(a.entry).N == 4) {
      EXPECT_EQ(korv::trimmed(korv::Spgr_Info(a.entry).HM), "P 1 21 1");
    }
  }
  const std::string spg = korv::test::read_file(s.path("p21c.spg"));
  // Its line: the number in 10 columns, the symbol from column 30 (first
  // letter as stored, the rest lower case), ten blanks, the Hall symbol in
  // 15 columns, the count in 8: 10 + 19 + 12 + 10 + 15 + 8 columns.
  const size_t at = spg.find("\n        14");
  ASSERT_NE(at, std::string::npos) << spg;
  const std::string line = spg.substr(at + 1, spg.find('\n', at + 1) - at - 1);
  EXPECT_EQ(line.substr(29, 10), "P 1 21/c 1");
  EXPECT_EQ(line.size(), 74u) << line;
  EXPECT_EQ(line.substr(39, 12), "  " + std::string(10, ' ')) << line;
  EXPECT_EQ(line.substr(51, 15), "-P 2ybc        ") << line;
  EXPECT_EQ(line.substr(line.size() - 8), korv::io::fmt("(i8)", forbidden)) << line;
  EXPECT_NE(spg.find(" => LIST OF POSSIBLE SPACE GROUPS, a total of "), std::string::npos);
  EXPECT_EQ(screen.front(), "");  // the first line, four blanks, trailing blanks removed
  // Primitive settings only: the same list.
  x.centred = false;
  x.thre = 3.0f;
  const Extinction_Result p = Test_Space_Groups(x, [](const std::string&, bool) {});
  ASSERT_TRUE(p.ok);
  EXPECT_EQ(p.groups.size(), r.groups.size());
  // A missing file ends the run, not the program.
  x.reflection_file = "none.hkl";
  const Extinction_Result missing = Test_Space_Groups(x, [](const std::string&, bool) {});
  EXPECT_EQ(missing.message, "Sorry, not found the reflection file none.hkl");
  EXPECT_FALSE(missing.stop_program);
  // Too few good reflections: the banner, the conditions, the title and the
  // reflections are written first, then the program is to stop.
  korv::test::write_file(s.path("weak.hkl"), "   1   0   0    1.00    1.00\n   0   1   0  100.00    1.00\n");
  x.reflection_file = "weak.hkl";
  x.code = "weak";
  std::vector<std::string> weak_screen;
  const Extinction_Result w = Test_Space_Groups(x, [&](const std::string& l, bool) { weak_screen.push_back(l); });
  EXPECT_FALSE(w.ok);
  EXPECT_TRUE(w.stop_program);
  EXPECT_EQ(w.message, "Too few GOOD reflections! \r\nHumm..., re-measure your crystal! ");
  ASSERT_GE(weak_screen.size(), 3u);
  EXPECT_EQ(weak_screen[2], "     PROGRAM EXTINSPECT: attempt to select the possible space groups from");
  EXPECT_NE(std::find(weak_screen.begin(), weak_screen.end(), "                Crystal System      : Monoclinic"),
            weak_screen.end());
  const std::string weak_spg = korv::test::read_file(s.path("weak.spg"));
  EXPECT_NE(weak_spg.find("   Conditions: \n"), std::string::npos) << weak_spg;
  EXPECT_NE(weak_spg.find("       0   1   0    100.0000      1.0000   1\n"), std::string::npos) << weak_spg;
  EXPECT_EQ(weak_spg.find("LIST OF POSSIBLE"), std::string::npos) << weak_spg;
}

// The result file is written whole or not at all: a full disk and a result
// named like the reflection file keep the file there byte for byte; a
// reflection file without extension in a folder with a dot gets ".hkl".
// The reflections are read by the layout of the Format list, also after a
// CIF was browsed: a SHELX file chosen then is read as SHELX.
TEST(ExtinspectRun, TheFormatListDecidesTheLayout) {
  In_Scratch s;
  korv::test::write_file(s.path("p21c.hkl"), p21c_reflections());
  Extinction_Settings x;
  x.working_directory = s.dir.path.string();
  x.code = "p21c";
  x.reflection_file = "p21c.hkl";
  x.system = 'M';
  x.cif = true;
  x.layout = 0;
  const Extinction_Result r = Test_Space_Groups(x, [](const std::string&, bool) {});
  ASSERT_TRUE(r.ok) << r.message;
  EXPECT_GT(r.reflections.size(), 5u);
}

TEST(ExtinspectRun, ResultWrittenWholeOrNotAtAll) {
  In_Scratch s;
  fs::create_directories(s.dir.path / "data.v2 Müller");
  const std::string hkl = p21c_reflections();
  korv::test::write_file(s.path("data.v2 Müller/obs.hkl"), hkl);
  korv::test::write_file(s.path("data.v2 Müller/obs.spg"), hkl);
  const std::string older = "an older result\n";
  korv::test::write_file(s.path("data.v2 Müller/old.spg"), older);
  struct Case {
    const char* what;
    std::string code, file;
    long long fault;  // the write fault's limit, -1 for none
    bool ok;
    std::string message;
    std::string kept;  // the file that must be as it was
  };
  const std::vector<Case> cases = {
      {"a folder with a dot, no extension", "new", "obs", -1, true, "", ""},
      // (the older result is replaced by the empty file the run starts with)
      {"a full disk", "old", "obs.hkl", 0, false, "The result file is not written: cannot write ", ""},
      {"the result named like the input", "obs", "obs.spg", -1, false,
       "obs.spg is named like the reflection file: refused, nothing written", "obs.spg"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string kept = c.kept.empty() ? "" : korv::test::read_file(s.path("data.v2 Müller/" + c.kept));
    Extinction_Settings x;
    x.working_directory = s.path("data.v2 Müller");
    x.code = c.code;
    x.reflection_file = c.file;
    x.system = 'M';
    korv::io::set_write_fault(c.fault);
    const Extinction_Result r = Test_Space_Groups(x, [](const std::string&, bool) {});
    korv::io::set_write_fault(-1);
    EXPECT_EQ(r.ok, c.ok) << r.message;
    EXPECT_NE(r.message.find(c.message), std::string::npos) << r.message;
    if (c.ok) {
      EXPECT_NE(korv::test::read_file(s.path("data.v2 Müller/" + c.code + ".spg")).find(" => LIST OF POSSIBLE SPACE GROUPS"),
                std::string::npos);
    } else if (!c.kept.empty()) {
      EXPECT_EQ(korv::test::read_file(s.path("data.v2 Müller/" + c.kept)), kept);
    } else {
      EXPECT_EQ(korv::test::read_file(s.path("data.v2 Müller/" + c.code + ".spg")), "");
    }
  }
}

TEST(ExtinspectRun, PowderRunNeedsAWavelengthAndRanksByPositions) {
  In_Scratch s;
  // A cubic F list: every reflection of F m -3 m up to 60 degrees, 1 degree
  // apart, with FWHM 0.1 (all good but the last).
  korv::Space_Group_Type g;
  korv::Set_SpaceGroup("F m -3 m", g);
  std::string text = "Pattern of a cubic F phase  Lambda: 1.5406  CELL: 5.64 5.64 5.64 90 90 90\n";
  std::vector<std::string> rows;
  double tth = 20.0;
  int n = 0;
  for (int h = 0; h <= 6; ++h)
    for (int k = 0; k <= h; ++k)
      for (int l = 0; l <= k; ++l) {
        if (h + k + l == 0 || korv::hkl_absenti({h, k, l}, g)) continue;
        rows.push_back(korv::io::fmt("(3i4,i3,4f10.3)", h, k, l, 1, 100.0f, 1.0f, static_cast<float>(tth), 0.1f));
        tth += 1.0;
        ++n;
      }
  text += std::to_string(n) + "  SPGr: F m -3 m <- \n";
  for (const std::string& r : rows) text += r + "\n";
  korv::test::write_file(s.path("fcc.dat"), text);
  Extinction_Settings x;
  x.working_directory = s.dir.path.string();
  x.code = "fcc";
  x.reflection_file = "fcc.dat";
  x.system = 'C';
  x.powder = true;
  x.angm = 180.0f;
  x.cell_len = {5.64f, 5.64f, 5.64f};
  x.cell_ang = {90, 90, 90};
  EXPECT_NE(Test_Space_Groups(x, [](const std::string&, bool) {}).message.find("wavelength"), std::string::npos);
  x.lambda = 1.5406f;
  const Extinction_Result r = Test_Space_Groups(x, [](const std::string&, bool) {});
  ASSERT_TRUE(r.ok) << r.message;
  EXPECT_EQ(r.tested, 59);
  EXPECT_EQ(x.title, "Pattern of a cubic F phase  Lambda: 1.5406  CELL: 5.64 5.64 5.64 90 90 90");
  // The banner's credit line names the maker, the version and the library,
  // in the frame of the lines around it.
  {
    const std::string spg = korv::test::read_file(s.path("fcc.spg"));
    const std::string credit = "       Written by the Korv developers, version 0.01, library Korvlib       \n";
    const std::string frame = "   ----------------------------------------------------------------------- \n";
    EXPECT_NE(spg.find(frame + credit + frame), std::string::npos) << spg;
  }
  ASSERT_FALSE(r.groups.empty());
  // No good reflection is absent in any group here, so all cubic groups
  // survive; the ones with the fewest positions (F lattices) rank first
  // with the highest merit, P ones last with merit 1.
  EXPECT_EQ(korv::Spgr_Info(r.groups.front().entry).HM[0], 'F');
  EXPECT_FLOAT_EQ(r.merits.back(), 1.0f);
  for (size_t i = 1; i < r.merits.size(); ++i) EXPECT_LE(r.merits[i], r.merits[i - 1]);
  // A powder file named without an extension is looked for as NAME.hkl.
  korv::test::write_file(s.path("fcc.hkl"), text);
  x.reflection_file = "fcc";
  const Extinction_Result named = Test_Space_Groups(x, [](const std::string&, bool) {});
  ASSERT_TRUE(named.ok) << named.message;
  EXPECT_EQ(named.groups.size(), r.groups.size());
  // A count that does not read stops the run while reading: the report of
  // the run before is replaced by an empty file.
  ASSERT_FALSE(korv::test::read_file(s.path("fcc.spg")).empty());
  korv::test::write_file(s.path("fcc.dat"), "Pattern of a cubic F phase\nmany\n");
  x.reflection_file = "fcc.dat";
  const Extinction_Result failed = Test_Space_Groups(x, [](const std::string&, bool) {});
  EXPECT_FALSE(failed.ok);
  EXPECT_EQ(korv::test::read_file(s.path("fcc.spg")), "");
}

// |F|^2 of LaMnO3 (neutrons) from the published structure by the library's
// structure factors, sigma 1 % + 1: P n m a explains every absence.
TEST(ExtinspectRun, LaMnO3StructureFactorsPutPnmaFirst) {
  In_Scratch s;
  korv::Cell_Type cell;
  korv::Space_Group_Type g;
  korv::Atom_List_Type atoms;
  korv::Read_Structure_File(KORV_LAMNO3_CIF, cell, g, atoms, "cif");
  ASSERT_FALSE(korv::StructFiles_Error_Flag) << korv::StructFiles_Error_Message;
  korv::Space_Group_Type p1;
  korv::Set_SpaceGroup("P 1", p1);
  korv::Reflection_List_Type list;
  // every hkl of the box (absent ones too: P 1 generates them all)
  korv::hkl_gen_sxtal_list(cell, p1, 0.0f, 0.5f, list.nref, list);
  korv::Init_Structure_Factors(list, atoms, g, "NUC");
  ASSERT_FALSE(korv::StrFac_Error_Flag) << korv::StrFac_Error_Message;
  korv::Calc_Structure_Factors(atoms, g, list, "NUC");
  std::string text;
  for (int r = 1; r <= list.nref; ++r) {
    const korv::Reflection_Type& f = list.Ref(r);
    const float i = f.fc * f.fc;
    text += korv::io::fmt("(3i4,2f8.2)", f.h(1), f.h(2), f.h(3), i, 0.01f * i + 1.0f) + "\n";
  }
  korv::test::write_file(s.path("lamno3.hkl"), text);
  Extinction_Settings x;
  x.working_directory = s.dir.path.string();
  x.code = "lamno3";
  x.reflection_file = "lamno3.hkl";
  x.system = 'O';
  const Extinction_Result r = Test_Space_Groups(x, [](const std::string&, bool) {});
  ASSERT_TRUE(r.ok) << r.message;
  EXPECT_EQ(r.tested, 247);
  ASSERT_FALSE(r.groups.empty());
  EXPECT_EQ(korv::Spgr_Info(r.groups[0].entry).N, 62);
  EXPECT_EQ(korv::trimmed(korv::Spgr_Info(r.groups[0].entry).HM), "P N M A");
  if (const char* keep = std::getenv("EXTINSPECT_KEEP_HKL"))
    fs::copy_file(s.path("lamno3.hkl"), keep, fs::copy_options::overwrite_existing);
}

// The example's LaMnO3 data (P n m a, a 5.73, b 7.67, c 5.54) tested as
// monoclinic: number 14 is listed once, in the first setting in table
// order whose conditions the data meet.  P n m a has 0kl: k + l = 2n,
// hk0: h = 2n and h00, 0k0, 00l even (International Tables A), so of the
// settings of 14 those with the glide normal to a (P 21/n 1 1: 0kl k+l, h00)
// or to c with the a translation (P 1 1 21/a: hk0 h, 00l) survive, and none
// with unique axis b (every one needs a condition on h0l, which P n m a has not).
TEST(ExtinspectRun, MonoclinicSettingsOfEveryUniqueAxis) {
  In_Scratch s;
  fs::copy_file(fs::path(EXTINSPECT_EXAMPLES) / "lamno3.hkl", s.dir.path / "lamno3.hkl");
  Extinction_Settings x;
  x.working_directory = s.dir.path.string();
  x.code = "lamno3";
  x.reflection_file = "lamno3.hkl";
  x.system = 'M';
  const Extinction_Result r = Test_Space_Groups(x, [](const std::string&, bool) {});
  ASSERT_TRUE(r.ok) << r.message;
  EXPECT_EQ(r.tested, 148);
  int first_fit = 0;  // the first setting of 14 in table order with P n m a's conditions
  for (int e = 15; e <= 162 && first_fit == 0; ++e) {
    const std::string hm(korv::trimmed(korv::Spgr_Info(e).HM));
    if (korv::Spgr_Info(e).N == 14 && (hm == "P 21/N 1 1" || hm == "P 1 1 21/A")) first_fit = e;
  }
  ASSERT_GT(first_fit, 0);
  int listed = 0, a14 = -1;
  for (const Accepted_Setting& a : r.groups)
    if (korv::Spgr_Info(a.entry).N == 14) {
      ++listed;
      EXPECT_EQ(a.entry, first_fit) << korv::Spgr_Info(a.entry).HM;
      a14 = a.absences;
    }
  EXPECT_EQ(listed, 1);
  // P 21/n 1 1 explains the weak 0kl with k + l odd and h00 with h odd,
  // P 1 1 21/a the weak hk0 with h odd and 00l with l odd: counted by hand
  const bool axis_a = korv::trimmed(korv::Spgr_Info(first_fit).HM) == "P 21/N 1 1";
  int by_hand = 0;
  for (const Ext_Reflection& e : r.reflections) {
    const bool forbidden = axis_a ? (e.h(1) == 0 && (e.h(2) + e.h(3)) % 2 != 0) ||
                                        (e.h(2) == 0 && e.h(3) == 0 && e.h(1) % 2 != 0)
                                  : (e.h(3) == 0 && e.h(1) % 2 != 0) || (e.h(1) == 0 && e.h(2) == 0 && e.h(3) % 2 != 0);
    by_hand += forbidden && (e.intensity <= x.nsig * e.sigma || e.intensity < r.imin);
  }
  EXPECT_EQ(a14, by_hand);
}

// The triclinic settings are never tested: a letter none of the six
// (the dialog's blank item) tests nothing and lists no group; a control
// file's SYST A is an illegal system.
TEST(ExtinspectRun, ALetterOfNoSystemTestsNothing) {
  In_Scratch s;
  fs::copy_file(fs::path(EXTINSPECT_EXAMPLES) / "lamno3.hkl", s.dir.path / "lamno3.hkl");
  Extinction_Settings x;
  x.working_directory = s.dir.path.string();
  x.code = "lamno3";
  x.reflection_file = "lamno3.hkl";
  x.system = ' ';
  const Extinction_Result r = Test_Space_Groups(x, [](const std::string&, bool) {});
  ASSERT_TRUE(r.ok) << r.message;
  EXPECT_EQ(r.tested, 0);
  EXPECT_TRUE(r.groups.empty());
  const std::string spg = korv::test::read_file(s.path("lamno3.spg"));
  EXPECT_NE(spg.find("    Number of Space Group tested:   0\n"), std::string::npos) << spg;
  EXPECT_NE(spg.find(" => LIST OF POSSIBLE SPACE GROUPS, a total of   0 groups are possible"), std::string::npos);
  // the first letter counts: "Triclinic" is T, tetragonal
  for (const char* word : {"A", "Triclinic"}) {
    korv::test::write_file(s.path("t.klf"), std::string("SYST ") + word + "\nFILE lamno3.hkl\n");
    Extinction_Settings k;
    k.working_directory = s.dir.path.string();
    k.control_file = "t.klf";
    std::string message;
    const bool a = word[0] == 'A';
    EXPECT_EQ(Read_Control_Keys(k, message), !a) << word;
    EXPECT_EQ(message, a ? "Illegal crystal system: A" : "") << word;
    if (!a) {
      EXPECT_EQ(k.system, 'T');
    }
  }
}

}  // namespace extinction_run_test
