#include "layerfault_dump.h"

#include <algorithm>

#include <gtest/gtest.h>

#include "korv_io_units.h"
#include "korv_test_files.h"
#include "layerfault_engine_state.h"
#include "layerfault_load.h"
#include "layerfault_reader.h"
#include "layerfault_scattering_data.h"
#include "layerfault_stacking.h"
#include "layerfault_test_files.h"

namespace layerfault {
namespace layerfault_dump_test {

// Reads lines, loads the engine, reads the scattering factors and the layer
// probabilities, and returns the listing DUMP writes.
std::vector<std::string> listing(const std::vector<std::string>& lines) {
  reset_program_state();
  reset_engine_state();
  korv::test::write_lines(test::test_file(".flts"), lines);
  bool ok = false;
  std::vector<std::string> out;
  korv::test::unit_output(korv::io::stdout_unit, [&] {
    read_flts_file(test::test_file(".flts"), ok);
    if (!ok) return;
    LOAD_ENGINE_MODEL();
    engine.sf_file_name = std::string(KORV_SUITE_DIR) + "/data.sfc";
    ok = READ_SFC_FILE() && GET_G();
    if (ok) out = korv::test::unit_lines(30, [](int unit) { DUMP(test::test_file(".flts"), unit); });
  });
  EXPECT_TRUE(ok) << korv::trimmed(flts.read_error_text);
  return out;
}

bool has(const std::vector<std::string>& out, const std::string& line) {
  return std::find(out.begin(), out.end(), line) != out.end();
}

// Three layers (the second equal to the first) stacked at random with 1/3
// each, so every layer exists with probability 1/3.  Type 1 holds C and O,
// type 2 (centrosymmetric) two C atoms, each counted twice: C 4.00.  The
// average weights type 1 by 2/3 and type 2 by 1/3: C 2/3 + 4/3 = 2, O 2/3,
// fractions 0.7500 and 0.2500.
std::vector<std::string> three_layers() {
  std::vector<std::string> lines = test::close_packed_lines();
  test::replace_line(lines, "  Nlayers 2", {"  Nlayers 3"});
  test::replace_line(lines, "  Atom C 1 0.0 0.0 0.0 0.5 1.0",
                     {"  Atom C 1 0.0 0.0 0.0 0.5 1.0", "   0 0 0 0 0", "  Atom O 2 1/3 2/3 0.1 0.7 1.0"});
  test::replace_line(lines, "LAYER 2 = 1",
                     {"LAYER 2 = 1", "LAYER 3", "  Lsym centrosymmetric", "  Atom C 1 0.0 0.0 0.2 0.5 1.0",
                      "   0 0 0 0 0", "  Atom C 2 1/3 2/3 0.3 0.5 1.0", "   0 0 0 0 0"});
  test::replace_section(lines, "TRANSITIONS",
                        {"  TABLE ALPHA", "  1/3 1/3 1/3", "  1/3 1/3 1/3", "  1/3 1/3 1/3", "  TABLE C", "  1 1 1",
                         "  1 1 1", "  1 1 1"});
  return lines;
}

TEST(LayerfaultDump, HeaderLayersAndComposition) {
  const std::vector<std::string> out = listing(three_layers());
  ASSERT_FALSE(out.empty());
  EXPECT_EQ(out[0], "");
  EXPECT_EQ(out[1], " ---------------------------------------------------------------------");
  EXPECT_EQ(out[2], " Writing input data parameter read in file " + test::test_file(".flts"));
  // A40 right-justifies a shorter text, as the A edit descriptor does.
  EXPECT_TRUE(has(out, "                      Number of layers =    3"));
  EXPECT_TRUE(has(out, "               Number of unique layers =    2"));
  EXPECT_TRUE(has(out, "        Number of different atom types =    2"));
  EXPECT_TRUE(has(out, " cell_a,      cell_b,      cell_c,      cell_gamma     2.500000    2.500000    2.060000"
                       "      120.00"));
  EXPECT_TRUE(has(out, " Layers are to be treated as having infinite lateral width."));
  EXPECT_TRUE(has(out, " Wavelength lambda =   1.5000      0.0000      0.0000    "));
  // Sizes of 100000 A (the value of a size not given), beyond F9.3, fill
  // their fields of the listing with stars.
  EXPECT_TRUE(has(out, "                         0.100   -0.036    0.009    0.000    *********    *********"));
  EXPECT_TRUE(has(out, " LAYER    3 is equivalent to fundamental LAYER    2"));
  EXPECT_TRUE(has(out, "    Existence probability =  0.33333    "));
  EXPECT_TRUE(has(out, "   Intensity near origin will be ignored"));
  // Compositions: type 1, then the centrosymmetric type 2, then the average.
  const auto c1 = std::find(out.begin(), out.end(), "                       C   :   1.00");
  ASSERT_NE(c1, out.end());
  EXPECT_EQ(*(c1 + 1), "                       O   :   1.00");
  EXPECT_TRUE(has(out, "                       C   :   4.00"));
  EXPECT_FALSE(has(out, "                       O   :   0.00"));  // type 2 lists C alone
  const auto avg = std::find(out.begin(), out.end(), " Average crystal composition is:");
  ASSERT_NE(avg, out.end());
  EXPECT_EQ(*(avg + 1), "                       C   : 0.7500");
  EXPECT_EQ(*(avg + 2), "                       O   : 0.2500");
  // An atom with its neutron data (Sears: O 5.803 fm).
  EXPECT_TRUE(has(out, " ATOM number  2 in layer 1 is 'O   '"));
  EXPECT_TRUE(has(out, "   0.33333      0.66667      0.10000      0.70000       1.0000    "));
  EXPECT_TRUE(has(out, " Neutron scattering factor data"));
  EXPECT_TRUE(has(out, "  0.58030    "));
  // Stacking and transitions.
  EXPECT_TRUE(has(out, " Stacking is to be treated RECURSIVELY by LAYERFAULT."));
  EXPECT_TRUE(has(out, " Number of layers along the fault direction is INFINITE"));
  EXPECT_TRUE(has(out, "   1  3 |  0.33333       0.0000       0.0000       1.0000    "));
  EXPECT_TRUE(has(out, "   2  3 |    0.000    0.000    0.000    0.000    0.000    0.000"));
  // The simulation in the units it is stored in: radians, half the step.
  EXPECT_TRUE(has(out, "POWDER    0.1745    1.3963    0.0002    ScaleF     1.0000       Bckg_Level   100.0000"));
  EXPECT_FALSE(has(out, " EXPERIMENTAL"));
}

// Uncertainty factors too wide for F8.3 show the asterisks of their
// columns in the listing.
TEST(LayerfaultDump, WideUncertaintyFactorsShowAsterisks) {
  std::vector<std::string> lines = test::close_packed_lines();
  const auto lt = std::find(lines.begin(), lines.end(), "  LT 0.7 2/3 1/3 1.0");
  ASSERT_NE(lt, lines.end());
  lines.insert(lt + 2, {"  FW 0 16777216 0 0 0 -123456", "   0 0 0 0 0 0"});  // after the LT line's codes
  const std::vector<std::string> out = listing(lines);
  ASSERT_FALSE(out.empty());
  EXPECT_TRUE(has(out, "   1  1 |    0.000 ********    0.000    0.000    0.000 ********"));
}

TEST(LayerfaultDump, WidthsSequencesAndCounts) {
  // A width of 10000 Angstrom or more along a lists neither width.
  struct W {
    const char* widths;
    std::vector<std::string> present, absent;
  };
  const std::vector<W> widths = {
      {"  Lwidth 12000 500", {}, {" layer characteristic width along b =    500.00 Angstroms"}},
      {"  Lwidth 500 12000", {" layer characteristic width along a =    500.00 Angstroms"},
       {" layer characteristic width along b = 12000.00 Angstroms"}},
      {"  Lwidth 500 300",
       {" layer characteristic width along a =    500.00 Angstroms",
        " layer characteristic width along b =    300.00 Angstroms"},
       {}}};
  for (const W& w : widths) {
    std::vector<std::string> lines = test::close_packed_lines();
    test::replace_line(lines, "  Lwidth infinite", {w.widths, "   0 0"});
    const std::vector<std::string> out = listing(lines);
    for (const std::string& p : w.present) EXPECT_TRUE(has(out, p)) << w.widths << ": " << p;
    for (const std::string& a : w.absent) EXPECT_FALSE(has(out, a)) << w.widths << ": " << a;
    EXPECT_FALSE(has(out, " Layers are to be treated as having infinite lateral width.")) << w.widths;
  }
  // 30 explicit layers: 25 on the first line, 5 on the second.
  std::vector<std::string> lines = test::close_packed_lines();
  test::replace_section(lines, "STACKING",
                        {"  Explicit", "  Specific", "  1 2 1 2 1 2 1 2 1 2 1 2 1 2 1 2 1 2 1 2 1 2 1 2 1 2 1 2 1 2"});
  std::vector<std::string> out = listing(lines);
  EXPECT_TRUE(has(out, " Sequencing is defined EXPLICITLY by the user."));
  const auto seq = std::find(out.begin(), out.end(), " Sequence for   30 layers is:");
  ASSERT_NE(seq, out.end());
  std::string row1 = " ";
  for (int k = 1; k <= 25; ++k) row1 += k % 2 ? "  1" : "  2";
  EXPECT_EQ(*(seq + 1), row1);
  EXPECT_EQ(*(seq + 2), "   2  1  2  1  2");
  EXPECT_FALSE(has(out, " Average crystal composition is:"));  // not listed for explicit stacking
  // A finite recursive crystal of 200 layers.
  lines = test::close_packed_lines();
  test::replace_section(lines, "STACKING", {"  Recursive", "  200", "  0"});
  out = listing(lines);
  EXPECT_TRUE(has(out, " There are   200 layers along the fault direction"));
}

TEST(LayerfaultDump, RefinementSettings) {
  std::vector<std::string> lines = test::close_packed_lines();
  test::replace_section(lines, "CALCULATION", {"  LMA", "  Corrmax 60", "  Maxfun 200", "  Tol 0.0001", "  Nprint 1"});
  lines.insert(lines.end(), {"EXPERIMENTAL", "  File obs.dat 1.0 0.0", "  Fformat free", "  Bgrinter bg.dat",
                             "  Excluded_regions 1", "  30 35.5"});
  const std::vector<std::string> out = listing(lines);
  EXPECT_TRUE(has(out, " LMA"));
  EXPECT_TRUE(has(out, " CORRMAX      60"));
  EXPECT_TRUE(has(out, " MAXFUN      200"));
  EXPECT_TRUE(has(out, " TOL         0.0001"));
  EXPECT_TRUE(has(out, " Nprint      1"));
  EXPECT_TRUE(has(out, " EXPERIMENTAL"));
  EXPECT_TRUE(has(out, " FILE  obs.dat             "));
  EXPECT_TRUE(has(out, " EXCLUDED_REGIONS   1"));
  EXPECT_TRUE(has(out, "   30.0000   35.5000"));
  EXPECT_TRUE(has(out, " FFORMAT  FREE                "));
}

}  // namespace layerfault_dump_test

}  // namespace layerfault
