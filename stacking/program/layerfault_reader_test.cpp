/*
 * Feeds small text models to the reader and sets of codes to the refinement numbering, then
 * compares what they leave in the globals model, refinable and flts with expected values. Most
 * tests take the close-packed fixture, swap a line or a whole section and pass it to read_lines,
 * which resets the program state, writes a file, reads it and captures the console. Messages are
 * looked for in the stored error text, on the console, or in both joined. The numbering tests use
 * no file: number_general sets the general slots directly.
 */
#include "layerfault_reader.h"

#include <cmath>
#include <map>
#include <random>
#include <set>

#include <gtest/gtest.h>

#include "korv_io_units.h"
#include "korv_string_utilities.h"
#include "korv_test_files.h"
#include "korv_text.h"
#include "layerfault_test_files.h"

namespace layerfault {
namespace layerfault_reader_test {

using korv::trimmed;

// Reads lines as a .flts file; the console output is returned in console.
bool read_lines(const std::vector<std::string>& lines, std::string* console = nullptr) {
  // The reset comes before the read and not after it, because the callers look at the globals once
  // this function has returned.
  reset_program_state();
  const std::string name = test::test_file(".flts");
  korv::test::write_lines(name, lines);
  // Starts as false, so a read that did not set it would count as failed.
  bool ok = false;
  const std::string out = korv::test::unit_output(korv::io::stdout_unit, [&] { read_flts_file(name, ok); });
  // The console text is handed over for failed reads too, so that the tests can search it or print
  // it.
  if (console) *console = out;
  return ok;
}

// Holds the stored error alone. Messages that the reader writes straight to the console, such as
// the one on probabilities, are not in it.
std::string error_text() { return std::string(trimmed(flts.read_error_text)); }

// Reads the fixture without edits. The other file tests build on it, so if this one fails their
// results say little.
TEST(LayerfaultReader, CloseModelReadsIntoTheModel) {
  std::string console;
  ASSERT_TRUE(read_lines(test::close_packed_lines(), &console)) << console << error_text();
  // A reference to the global model, which stays filled until the next read_lines resets it.
  const StackingModel& m = model;
  EXPECT_EQ(trimmed(m.title), "Close-packed carbon layers with growth faults");
  EXPECT_EQ(m.radiation, 1);
  EXPECT_FLOAT_EQ(m.lambda1, 1.5f);
  EXPECT_EQ(m.lambda2, 0.0f);
  EXPECT_EQ(m.profile_type, 3);
  EXPECT_TRUE(m.trim);
  EXPECT_FLOAT_EQ(m.v, -0.036f);
  // gamma in radians in the model, degrees in its slot.
  EXPECT_NEAR(m.cell_gamma, 2.0943951, 1e-6);
  // The slot keeps the 120 of the file, while the model has 120 * pi / 180 = 2.0943951.
  EXPECT_FLOAT_EQ(refinable.gen_value(G_CELL_GAMMA), 120.0f);
  EXPECT_EQ(m.symm, 10);
  EXPECT_FLOAT_EQ(m.symm_tolerance, 0.01f);
  EXPECT_EQ(m.n_layers, 2);
  // There are two layer types but one set of atoms: LAYER 2 = 1 makes type 2 point to the atoms of
  // type 1. That is why layer_actual is 1 for both types and type 2 is not marked as defined.
  EXPECT_EQ(m.n_actual, 1);
  EXPECT_EQ(m.layer_actual(1), 1);
  EXPECT_EQ(m.layer_actual(2), 1);
  EXPECT_FALSE(m.layer_defined(2));
  EXPECT_EQ(m.layer_equal_to(2), 1);
  EXPECT_EQ(trimmed(m.atom_name(1, 1)), "C");
  EXPECT_TRUE(m.recursive);
  EXPECT_TRUE(m.infinite);
  // alpha(j, i): layer j after layer i.
  EXPECT_FLOAT_EQ(m.alpha(2, 1), 0.3f);
  EXPECT_FLOAT_EQ(m.alpha(1, 2), 0.3f);
  // The indices are component, layer reached, layer left. (1, 1, 1) is the first component of 1 ->
  // 1 and (2, 2, 1) the second component of 1 -> 2.
  EXPECT_FLOAT_EQ(m.stacking_vector(1, 1, 1), 2.0f / 3.0f);
  EXPECT_FLOAT_EQ(m.stacking_vector(2, 2, 1), 2.0f / 3.0f);
  EXPECT_EQ(m.calc_mode, MODE_SIMULATION);
  EXPECT_EQ(m.sim_function, SIM_POWDER);
  // Both ends count: (80 - 10) / 0.02 + 1 = 3501.
  EXPECT_EQ(m.n_spec_points, 3501);
  EXPECT_NEAR(m.th2_min, 10.0 * M_PI / 180.0, 1e-12);
  // The step is stored as theta, half of the 0.02 given in 2theta, whereas th2_min above is the
  // full 2theta angle. Both are in radians.
  EXPECT_NEAR(m.d_theta, 0.01 * M_PI / 180.0, 1e-12);
  // The Powder line of the fixture names neither a scale nor a background, so 1 and 100 are the
  // values used without them.
  EXPECT_FLOAT_EQ(m.scale_factor, 1.0f);
  EXPECT_FLOAT_EQ(m.bckg_level, 100.0f);
  // The label names the values in the order they are printed: min, max, step.
  EXPECT_NE(console.find(" => 2Theta max, 2Theta min, stepsize:  10.00  80.00   0.02"), std::string::npos) << console;
  // All refinement codes of the fixture are 0, so nothing is refined. Tests that set a code can
  // therefore count from zero.
  EXPECT_EQ(m.n_refined, 0);
}

// One edit of the fixture and what the reader then says.
struct Case {
  // Printed when a check fails, to tell which case it was.
  const char* what;
  // The text of the fixture line to be replaced, with its leading blanks.
  const char* old_line;
  // The lines put in its place; an empty list takes the line out.
  std::vector<std::string> with;
  bool ok;
  // A part of the text is enough. An empty message is found in any text, so for such a case ok is
  // the real check.
  const char* message;  // in the error text or on the console
};

TEST(LayerfaultReader, SectionErrorsStopTheReading) {
  // Line numbers in the messages count in the edited file. In the two cases on probabilities the
  // sum out of layer 2 is 0.3 + 0.6 = 0.9, which is refused, and 0.3 + 0.70005 = 1.00005, which is
  // within the margin of 1e-4.
  const std::vector<Case> cases = {
      {"wavelength pair without ratio", "  Wavelength 1.5", {"  Wavelength 1.5406 1.5444"}, false, "ERROR reading ratio"},
      // (a lambda1 of -1 made the symmetry test's sample bounds -3.5e9)
      {"lambda1 of -1", "  Wavelength 1.5", {"  Wavelength -1 1.5444 0.5"}, false,
       "ERROR: the wavelength must be above 0 A (line 5)"},
      {"lambda1 of 0", "  Wavelength 1.5", {"  Wavelength 0"}, false, "ERROR: the wavelength must be above 0 A (line 5)"},
      // other wavelengths are taken as given
      {"lambda2 of -1.5444", "  Wavelength 1.5", {"  Wavelength 1.5406 -1.5444 0.5"}, true, ""},
      {"lambda1 of 3e9", "  Wavelength 1.5", {"  Wavelength 3e9"}, true, ""},
      {"lambda2 of 150", "  Wavelength 1.5", {"  Wavelength 120 150 0.5"}, true, ""},
      {"electrons of 0.0251 A", "  Wavelength 1.5", {"  Wavelength 0.0251"}, true, ""},
      {"no profile", "  Pseudo-Voigt 0.1 -0.036 0.009 0.0 100000.0 100000.0 trim", {}, false,
       "ERROR: Radiation type, wavelength or UVW parameters missing!"},
      {"radiation unknown", "  Radiation  neutron", {"  Radiation  muons"}, false, "ERROR reading radiation type"},
      // wide profiles are read as given (the listing shows stars where they
      // do not fit its columns)
      {"V of -7618", "  Pseudo-Voigt 0.1 -0.036 0.009 0.0 100000.0 100000.0 trim",
       {"  Pseudo-Voigt 0.1 -7618.0 0.009 0.0 100000.0 100000.0 trim"}, true, ""},
      {"U of 100", "  Pseudo-Voigt 0.1 -0.036 0.009 0.0 100000.0 100000.0 trim",
       {"  Pseudo-Voigt 100 -0.036 0.009 0.0 100000.0 100000.0 trim"}, true, ""},
      // sizes beyond a float are no numbers
      {"Dg of 1e39", "  Pseudo-Voigt 0.1 -0.036 0.009 0.0 100000.0 100000.0 trim",
       {"  Pseudo-Voigt 0.1 -0.036 0.009 0.0 1e39 100000.0 trim"}, false,
       "ERROR reading Pseudo-Voigt instruction"},
      {"Dl of -Inf", "  Pseudo-Voigt 0.1 -0.036 0.009 0.0 100000.0 100000.0 trim",
       {"  Pseudo-Voigt 0.1 -0.036 0.009 0.0 100000.0 -Inf trim"}, false,
       "ERROR reading Pseudo-Voigt instruction"},
      // layers far apart: a long run, but a cell
      {"c of 65536", "  Cell 2.5 2.5 2.06 120", {"  Cell 2.5 2.5 65536 120"}, true, ""},
      // a negative edge is no cell (a = -129 ran its whole calculation)
      {"a of -129", "  Cell 2.5 2.5 2.06 120", {"  Cell -129 2.5 2.06 120"}, false,
       "ERROR: the cell edges a and b must be positive (line"},
      {"b of 0", "  Cell 2.5 2.5 2.06 120", {"  Cell 2.5 0 2.06 120"}, false,
       "ERROR: the cell edges a and b must be positive (line"},
      {"c of 0", "  Cell 2.5 2.5 2.06 120", {"  Cell 2.5 2.5 0 120"}, false,
       "ERROR: the cell edge c must be positive (line"},
      {"gamma of 180", "  Cell 2.5 2.5 2.06 120", {"  Cell 2.5 2.5 2.06 180"}, false,
       "ERROR: the cell angle gamma must lie within 0 .. 180 degrees (line"},
      {"c of 1000", "  Cell 2.5 2.5 2.06 120", {"  Cell 2.5 2.5 1000 120"}, true, ""},
      {"SYMM alone", "  Symm 6/mmm", {"  Symm"}, false, "ERROR reading the SYMM instruction"},
      {"NLAYERS 0", "  Nlayers 2", {"  Nlayers 0"}, false, "ERROR reading number of layer types. It can not be zero."},
      {"NLAYERS above 20", "  Nlayers 2", {"  Nlayers 21"}, false, "must be 1 to 20 (line 12)"},
      {"zero width", "  Lwidth infinite", {"  Lwidth 0 400", "   0 0"}, false,
       "ERROR reading layer width parameters: width along a or b cannot be zero"},
      {"one width", "  Lwidth infinite", {"  Lwidth 500", "   0 0"}, false,
       "ERROR reading layer width parameters: width along a or b cannot be zero"},
      {"unknown keyword warns", "  Symm 6/mmm", {"  Symm 6/mmm", "  FOO 1"}, true, " => WARNING! Unknown keyword: FOO"},
      // the numbers in free format: each after a separator in 11 columns
      {"equal to itself", "LAYER 2 = 1", {"LAYER 2 = 2"}, false,
       " Layer           2  cannot be equal to layer           2 ."},
      {"equal to a later one", "LAYER 2 = 1", {"LAYER 2 = 3"}, false,
       " Layer           2  cannot be equal to layer           3 ."},
      {"equal to layer 0", "LAYER 2 = 1", {"LAYER 2 = 0"}, false,
       " Layer           2  cannot be equal to layer           0 ."},
      {"equivalence without blanks", "LAYER 2 = 1", {"LAYER 2=1"}, false, "ERROR reading layer equivalencies"},
      {"six atom words", "  Atom C 1 0.0 0.0 0.0 0.5 1.0", {"  Atom C 1 0.0 0.0 0.0 0.5", "   0 0 0 0 0"}, false,
       " => ERROR reading atomic parameters. Parameter missing in atom 1 from layer   1"},
      {"occupancy above 1", "  Atom C 1 0.0 0.0 0.0 0.5 1.0", {"  Atom C 1 0.0 0.0 0.0 0.5 1.2", "   0 0 0 0 0"}, false,
       "ERROR reading atomic parameters. Occupation must be between 0 and 1"},
      {"bad fraction", "  Atom C 1 0.0 0.0 0.0 0.5 1.0", {"  Atom C 1 1/x 0.0 0.0 0.5 1.0", "   0 0 0 0 0"}, false,
       " Error reading the denominator of a fraction! -> X"},
      {"zero denominator", "  Atom C 1 0.0 0.0 0.0 0.5 1.0", {"  Atom C 1 1/0 0.0 0.0 0.5 1.0", "   0 0 0 0 0"}, false,
       " Zero denominator of a fraction! -> 1/0"},
      {"z of 2e10", "  Atom C 1 0.0 0.0 0.0 0.5 1.0", {"  Atom C 1 0.0 0.0 2e10 0.5 1.0", "   0 0 0 0 0"}, true, ""},
      {"x and z of 1e30", "  Atom C 1 0.0 0.0 0.0 0.5 1.0", {"  Atom C 1 1e30 0.0 -1e30 0.5 1.0", "   0 0 0 0 0"}, true,
       ""},
      {"y of 1500", "  Atom C 1 0.0 0.0 0.0 0.5 1.0", {"  Atom C 1 0.0 1500 0.0 0.5 1.0", "   0 0 0 0 0"}, true, ""},
      {"x of -1e39", "  Atom C 1 0.0 0.0 0.0 0.5 1.0", {"  Atom C 1 -1e39 0.0 0.0 0.5 1.0", "   0 0 0 0 0"}, false,
       " Error reading a real number!"},
      {"symmetry word not first", "  Lsym none", {"  Lsym x none"}, false, "ERROR: error reading layer symmetry"},
      {"atom codes missing", "   0 0 0 0 0", {}, false, "ERROR reading atomic parameters refinement codes"},
      {"recursive code line bad", "  Infinite", {"  200", "  x"}, false,
       "ERROR reading the refinement codes of the number of layers in the crystal"},
      {"stacking of comments", "  Recursive", {"! nothing"}, false, "ERROR: layer stacking parameters missing!"},
      {"probabilities off", "  LT 0.7 1/3 2/3 1.0", {"  LT 0.6 1/3 2/3 1.0"}, false,
       " => Stacking probabilities from LAYER   2 do not sum  1.\n => The sum is    0.90000"},
      {"sum within 1e-4", "  LT 0.7 1/3 2/3 1.0", {"  LT 0.70005 1/3 2/3 1.0"}, true, ""},
      {"short LT line", "  LT 0.7 1/3 2/3 1.0", {"  LT 0.7 1/3 2/3"}, false,
       "ERROR: an LT line needs alpha and the three stacking-vector components (line 29)"},
      {"too many LT lines", "  Powder 10 80 0.02", {"  Powder 10 80 0.02"}, true, ""},
      {"powder reversed", "  Powder 10 80 0.02", {"  Powder 80 10 0.02"}, false,
       " => ERROR: 2theta min is larger than 2theta max."},
      {"powder step too large", "  Powder 10 80 0.02", {"  Powder 10 11 2"}, false,
       " => ERROR: 2theta increment is larger than 2theta max - 2theta min."},
      // (1e-9 gave 7e10 points, more than an int holds: the run aborted)
      {"powder step of 1e-9", "  Powder 10 80 0.02", {"  Powder 10 80 1e-9"}, false,
       "points in the powder range (line"},
      {"simulation alone", "  Powder 10 80 0.02", {}, false, "ERROR:  calculation parameters missing!"},
      {"bad SADP plane", "  Powder 10 80 0.02", {"  SADP 5 2.0 1 1.0"}, false,
       " => ERROR: Illegal reciprocal plane choice"},
  };
  for (const Case& c : cases) {
    // A new copy for each case, so that the edits do not add up.
    std::vector<std::string> lines = test::close_packed_lines();
    test::replace_line(lines, c.old_line, c.with);
    std::string console;
    const bool ok = read_lines(lines, &console);
    EXPECT_EQ(ok, c.ok) << c.what << "\n" << console;
    // The two are joined because some messages are stored and others go to the console; a case
    // need not say which. The line break keeps a message from being matched across the seam.
    const std::string said = error_text() + "\n" + console;
    EXPECT_NE(said.find(c.message), std::string::npos) << c.what << ":\n" << said;
  }
}

TEST(LayerfaultReader, HeadingsAndTitle) {
  // Lower-case headings are found; the later title line wins; comments skipped.
  std::vector<std::string> lines = test::close_packed_lines();
  test::replace_line(lines, "TITLE", {"title"});
  // Two title lines with a comment between them: the second must replace the first, and the
  // comment must not become the title.
  test::replace_line(lines, "  Close-packed carbon layers with growth faults", {"  first", "! a comment", "  second"});
  test::replace_line(lines, "STRUCTURAL", {"structural  and more words"});
  ASSERT_TRUE(read_lines(lines)) << error_text();
  EXPECT_EQ(trimmed(model.title), "second");
  // A heading out of order stops the search: INSTRUMENTAL sees no lines.
  lines = test::close_packed_lines();
  test::replace_line(lines, "INSTRUMENTAL", {});
  // After the removal the heading goes back in as the tenth line, behind the place where the
  // search expects it.
  lines.insert(lines.begin() + 9, "INSTRUMENTAL");
  EXPECT_FALSE(read_lines(lines));
  // 0 means that the heading was not found, the same sign the section readers test before their
  // loops.
  EXPECT_EQ(flts.line_structural, 0);
  EXPECT_EQ(error_text(), "ERROR: Radiation type, wavelength or UVW parameters missing!");
  // Blank lines only, and a missing file.
  EXPECT_FALSE(read_lines({"", "   "}));
  EXPECT_EQ(error_text(), "ERROR: Radiation type, wavelength or UVW parameters missing!");
  // Starts as true here, so the test shows that the reader itself sets it to false. read_lines
  // cannot be used, since it would create the file.
  bool ok = true;
  korv::test::unit_output(korv::io::stdout_unit, [&] { read_flts_file("no_such_file.flts", ok); });
  EXPECT_FALSE(ok);
  // There is no reset before this read, so the new message must also have replaced the one from
  // the blank file.
  EXPECT_EQ(error_text(), "ERROR :  The file no_such_file.flts doesn't exist");
}

TEST(LayerfaultReader, InstrumentAndStructureValues) {
  std::vector<std::string> lines = test::close_packed_lines();
  // The Gaussian line has five numbers and no trim, so both Dl and the trim flag have to come from
  // somewhere other than the line. The aberrations are all 0 and one of their codes is not.
  test::replace_line(lines, "  Pseudo-Voigt 0.1 -0.036 0.009 0.0 100000.0 100000.0 trim",
                     {"  Gaussian 0.1 0 0.01 0 500", "   0 0 0 0 0", "  Aberrations 0 0 0", "   0 0 0.2"});
  // A second wavelength needs the ratio as third number; without it the pair is refused, as an
  // earlier case shows.
  test::replace_line(lines, "  Wavelength 1.5", {"  Wavelength 1.5406 1.5444 0.5"});
  // Covers the optional structure lines together: a space group with a comment behind it, three
  // LVS_CMD lines, and an average cell whose layer list follows a comment line.
  test::replace_line(lines, "  Symm 6/mmm", {"  Symm P6", "  SpGr P 63/m m c ! average", "  LVS_CMD Box 0 2 0 2 0 3",
                                            "  LVS_CMD conn C C 0 1.6", "  LVS_CMD seq 1 2 1", "  CALCAVERCELL 3",
                                            "! the layers", "  1 2 1"});
  std::string console;
  ASSERT_TRUE(read_lines(lines, &console)) << error_text() << console;
  const StackingModel& m = model;
  EXPECT_EQ(m.profile_type, 4);
  // The fourth number of the Gaussian line is 0, so X is 0, and the fifth is Dg.
  EXPECT_EQ(m.x, 0.0f);
  EXPECT_EQ(m.dg, 500.0f);
  // Not on the Gaussian line, so this is the value used when Dl is left out.
  EXPECT_EQ(m.dl, 100000.0f);
  EXPECT_FALSE(m.trim);
  // The three aberration values are 0, so the code 0.2 on the line below them must be enough to
  // turn them on.
  EXPECT_TRUE(flts.aberrations_on);  // the code on sysin alone
  EXPECT_FLOAT_EQ(m.lambda2, 1.5444f);
  EXPECT_FLOAT_EQ(m.ratio, 0.5f);
  EXPECT_EQ(m.symm, 0);  // P6 is no Laue code: unchanged
  EXPECT_EQ(trimmed(m.symm_symbol), "P6");
  // The text from "!" on is cut off, while the blanks inside the symbol are kept.
  EXPECT_EQ(trimmed(m.spgr_symbol), "P 63/m m c");
  EXPECT_TRUE(m.spgr_given);
  EXPECT_EQ(m.n_lvs_cmd, 3);
  // The keyword is dropped and the rest keeps its case and its inner blanks.
  EXPECT_EQ(trimmed(m.lvs_cmd(2)), "conn C C 0 1.6");
  // Set by the third command, the one that starts with seq.
  EXPECT_TRUE(m.lvs_seq);
  EXPECT_EQ(m.n_aver_vectors, 3);
  EXPECT_EQ(m.aver_vectors(1), 1);
  EXPECT_EQ(m.aver_vectors(2), 2);
  EXPECT_EQ(m.aver_vectors(3), 1);
  // Slot 4 lies past the three numbers that were read, and it must hold 1.
  EXPECT_EQ(m.aver_vectors(4), 1);
  EXPECT_NE(console.find(" => An average cell will be calculated at the end of the refinement."), std::string::npos);
}

TEST(LayerfaultReader, LayersAtomsAndHeights) {
  std::vector<std::string> lines = test::close_packed_lines();
  test::replace_line(lines, "  Nlayers 2", {"  Nlayers 3"});
  // Layer 3 brings its own two atoms, while layer 2 still borrows from layer 1. The second atom
  // has a negative height, which the checks on low and high z need.
  test::replace_line(lines, "LAYER 2 = 1",
                     {"LAYER 2 = 1", "LAYER 3", "  Lsym centrosymmetric", "  Atom O 2 1/3 2/3 0.25 1.0 1/2",
                      "   0 0 0 0 0", "  Atom O 2 0 0 -1.25 1.0 1.0", "   0 0 0 0 0"});
  // Three layer types have nine transitions, so the four LT lines of the fixture would no longer
  // do. The table gives all nine probabilities, and each of its rows sums to 1.
  test::replace_section(lines, "TRANSITIONS",
                        {"  TABLE ALPHA", "  0.5 0.25 0.25", "! a comment row is skipped", "  1/3 1/3 1/3",
                         "  0.2 0.3 0.5"});
  ASSERT_TRUE(read_lines(lines)) << error_text();
  const StackingModel& m = model;
  // Sets of atoms are counted, not layer types: types 1 and 2 share set 1 and type 3 has set 2.
  // Arrays of atoms use the number of the set.
  EXPECT_EQ(m.n_actual, 2);
  EXPECT_EQ(m.layer_actual(1), 1);
  EXPECT_EQ(m.layer_actual(2), 1);
  EXPECT_EQ(m.layer_actual(3), 2);
  EXPECT_TRUE(m.layer_defined(1));
  EXPECT_FALSE(m.layer_defined(2));
  EXPECT_TRUE(m.layer_defined(3));
  // Index 2 is the set of atoms, here the one of layer type 3.
  EXPECT_EQ(m.layer_n_atoms(2), 2);
  EXPECT_EQ(m.max_atoms, 2);
  // The indices are coordinate, atom and set of atoms: x of the first atom of layer type 3,
  // written as 1/3.
  EXPECT_FLOAT_EQ(m.atom_pos(1, 1, 2), 1.0f / 3.0f);
  EXPECT_FLOAT_EQ(m.atom_occ(1, 2), 0.5f);
  // Heights by whole parts: 0 and -1, made symmetric in a centrosymmetric layer.
  EXPECT_EQ(m.layer_low_z(2), -1.0f);
  // The atoms alone would give 0 as the highest value (from z = 0.25). The centre of symmetry
  // mirrors the -1, which makes it 1.
  EXPECT_EQ(m.layer_high_z(2), 1.0f);
  // First number of the second row: the column is the layer reached and comes first in alpha, the
  // row is the layer left.
  EXPECT_FLOAT_EQ(m.alpha(1, 2), 1.0f / 3.0f);
  EXPECT_FLOAT_EQ(m.alpha(3, 3), 0.5f);
  // 4 is the place of ALPHA in the reader's list of table kinds.
  EXPECT_TRUE(flts.table_given(4));
}

TEST(LayerfaultReader, LayerAndTransitionIndicesAreChecked) {
  // These cases aim at the layer numbers and at the running indices of the transitions. In the FW
  // case the first LT line is replaced, so no transition has been opened when FW is read. The
  // table case gives three columns for two layer types.
  const std::vector<Case> cases = {
      {"equal to a later layer", "LAYER 2 = 1", {"LAYER 3 = 2"}, false, "is not read before layer 2 (line 18)"},
      {"fewer sections", "LAYER 2 = 1", {}, false, "ERROR with the number of layer types."},
      {"more sections", "LAYER 2 = 1", {"LAYER 2 = 1", "LAYER 3 = 1"}, false, "more LAYER sections than the 2"},
      {"FW before LT", "  LT 0.7 2/3 1/3 1.0", {"  FW 1 1 1 0 0 0", "   0 0 0 0 0 0"}, false,
       "an FW line must follow the LT line"},
      {"fifth LT line", "  Powder 10 80 0.02", {"  Powder 10 80 0.02"}, true, ""},
      {"unknown table", "  LT 0.7 2/3 1/3 1.0", {"  TABLE D", "  1 0", "  0 1"}, false, "unknown TABLE kind D"},
      {"table row too long", "  LT 0.7 2/3 1/3 1.0", {"  TABLE ALPHA", "  1 0 0", "  0 1"}, false,
       "ERROR reading table of probabilities. Number of columns is not equal to n_layers."},
  };
  for (const Case& c : cases) {
    std::vector<std::string> lines = test::close_packed_lines();
    test::replace_line(lines, c.old_line, c.with);
    std::string console;
    EXPECT_EQ(read_lines(lines, &console), c.ok) << c.what << "\n" << console;
    const std::string said = error_text() + "\n" + console;
    EXPECT_NE(said.find(c.message), std::string::npos) << c.what << ":\n" << said;
  }
  std::vector<std::string> lines = test::close_packed_lines();
  // Two layer types allow four LT lines, and the fixture has them all. A fifth one with its code
  // line, put in just before the next heading, must be refused.
  test::replace_line(lines, "CALCULATION", {"  LT 0.7 1/3 2/3 1.0", "   0 0 0 0", "CALCULATION"});
  EXPECT_FALSE(read_lines(lines));
  EXPECT_NE(error_text().find("more LT lines than transitions"), std::string::npos) << error_text();
}

TEST(LayerfaultReader, FatsWallerFactorsAndTheirCodes) {
  std::vector<std::string> lines = test::close_packed_lines();
  // The FW line goes right behind the LT line of 1 -> 2 and its codes, since it belongs to the
  // last transition read. Code 11 on the sixth factor means parameter 1 with multiplier 1.
  test::replace_line(lines, "  LT 0.3 1/3 2/3 1.0",
                     {"  LT 0.3 1/3 2/3 1.0", "   0 0 0 0", "  FW 0.1 0.2 0.3 0.4 0.5 0.6", "   0 0 0 0 0 11"});
  ASSERT_TRUE(read_lines(lines)) << error_text();
  // Transition 1 -> 2 is element (2, 1); the fifth value is FW31.
  EXPECT_FLOAT_EQ(model.fw11(2, 1), 0.1f);
  // The values are read in the order 11, 22, 33, 12, 31, 23, so the fifth is stored in fw31 and
  // the sixth in fw23.
  EXPECT_FLOAT_EQ(model.fw31(2, 1), 0.5f);
  EXPECT_FLOAT_EQ(model.fw23(2, 1), 0.6f);
  EXPECT_EQ(model.n_refined, 1);
  // The name has the factor 23, then the layer left (01) and the layer reached (02), which is the
  // reverse of the index order (2, 1).
  EXPECT_EQ(trimmed(model.ref_name(1)), "FW_230102");
  EXPECT_FLOAT_EQ(model.ref_value(1), 0.6f);
}

TEST(LayerfaultReader, StackingKinds) {
  // SPECIFIC: every later line of the section is sequence.
  std::vector<std::string> lines = test::close_packed_lines();
  // The rows have different lengths and a comment between them, so the second row must continue at
  // position 4.
  test::replace_section(lines, "STACKING", {"  Explicit", "  Specific", "  1 2 1", "! a comment", "  2 2"});
  ASSERT_TRUE(read_lines(lines)) << error_text();
  EXPECT_TRUE(model.seq_specific);
  // 3 + 2 numbers. The count is a float, but small whole numbers are exact, so a plain comparison
  // will do.
  EXPECT_EQ(model.l_cnt, 5.0f);
  const int expect[5] = {1, 2, 1, 2, 2};
  for (int k = 1; k <= 5; ++k) EXPECT_EQ(model.l_seq(k), expect[k - 1]) << k;
  EXPECT_FALSE(model.infinite);

  // RANDOM with its count.
  test::replace_section(lines, "STACKING", {"  Explicit", "  Random 200"});
  ASSERT_TRUE(read_lines(lines)) << error_text();
  EXPECT_TRUE(model.seq_random);
  EXPECT_TRUE(model.generate_sequence);
  EXPECT_EQ(model.l_cnt, 200.0f);
  EXPECT_EQ(refinable.gen_value(G_NUM_LAYERS), 200.0f);

  // SEMIRANDOM and its SEQ run.
  test::replace_section(lines, "STACKING", {"  Explicit", "  Semirandom 50", "  SEQ 3 8 1 2"});
  ASSERT_TRUE(read_lines(lines)) << error_text();
  EXPECT_TRUE(model.seq_semirandom);
  EXPECT_EQ(model.n_seq, 1);
  // The run begins at the odd position 3 with type 1, so here the odd positions have 1 and the
  // even ones 2.
  for (int p = 3; p <= 8; ++p) EXPECT_EQ(model.l_seq(p), p % 2 == 1 ? 1 : 2) << p;
  // One past the run: still 0 from the reset, so the run ends exactly at 8.
  EXPECT_EQ(model.l_seq(9), 0);
  // A run past the 50 layers, within 5000 positions, is kept.
  test::replace_section(lines, "STACKING", {"  Explicit", "  Semirandom 50", "  SEQ 45 60 1 2"});
  ASSERT_TRUE(read_lines(lines)) << error_text();
  // Position 60 is 15 steps after 45, an odd distance, and so gets the second type.
  EXPECT_EQ(model.l_seq(60), 2);

  // RECURSIVE with a count: infinite from 1023 on.
  for (const auto& [count, infinite] : std::vector<std::pair<std::string, bool>>{{"2000", true}, {"1022", false}}) {
    // A count needs a code line behind it, here 0.0 for not refined.
    test::replace_section(lines, "STACKING", {"  Recursive", "  " + count, "  0.0"});
    ASSERT_TRUE(read_lines(lines)) << error_text();
    EXPECT_EQ(model.infinite, infinite) << count;
    // The slot keeps the number from the file even when the crystal is treated as infinite.
    EXPECT_EQ(refinable.gen_value(G_NUM_LAYERS), std::stof(count));
  }

  const std::vector<std::pair<std::vector<std::string>, std::string>> errors = {
      {{"  Explicit", "  Random"}, "ERROR :  Number of layers is missing"},
      {{"  Explicit", "  Sometimes 4"}, "ERROR reading explicit layer sequence"},
      {{"  Explicit", "  Semirandom 50", "! comment", "  SEQ 3 8 1 2"}, "ERROR: layer stacking parameters missing!"},
      {{"  Explicit", "  Semirandom 50", "  1 2"}, " => ERROR : Layer explicit sequences missing"},
      {{"  Explicit", "  Semirandom 50", "  SEQ 8 3 1 2"}, "1 <= first <= last <= 5000 (line 22)"},
      {{"  Explicit", "  Semirandom 50", "  SEQ 3 5001 1 2"}, "1 <= first <= last <= 5000 (line 22)"},
      {{"  Explicit", "  Semirandom 50", "  SEQ 3 8 1 3"}, "layer 3 of the explicit sequence is not a layer type (line 22)"},
      {{"  Explicit", "  Specific", "  1 2 3"}, "layer 3 of the explicit sequence is not a layer type (line 22)"},
      {{"  Explicit", "  Specific", "! none"}, "ERROR: the explicit sequence is empty"},
  };
  for (const auto& [section, message] : errors) {
    test::replace_section(lines, "STACKING", section);
    std::string console;
    EXPECT_FALSE(read_lines(lines, &console)) << message;
    // Some of these errors are stored and one goes to the console, so both texts are searched.
    EXPECT_NE((error_text() + console).find(message), std::string::npos) << message << ":\n" << error_text() << console;
  }
}

TEST(LayerfaultReader, SpecificSequencePastCapacityIsRefused) {
  std::vector<std::string> lines = test::close_packed_lines();
  std::vector<std::string> section = {"  Explicit", "  Specific"};
  std::string row;
  for (int k = 0; k < 60; ++k) row += " 1";  // 120 characters: within a line
  for (int r = 0; r < 84; ++r) section.push_back(row);
  test::replace_section(lines, "STACKING", section);
  EXPECT_FALSE(read_lines(lines));
  EXPECT_NE(error_text().find("exceeds 5000 layers (line 105)"), std::string::npos) << error_text();
}

TEST(LayerfaultReader, CalculationModes) {
  std::vector<std::string> lines = test::close_packed_lines();
  test::replace_line(lines, "  Powder 10 80 0.02", {"  Powder 10 80 0.02 SCALEF 2.5 BCKG_LEVEL 30"});
  ASSERT_TRUE(read_lines(lines));
  EXPECT_FLOAT_EQ(model.scale_factor, 2.5f);
  EXPECT_FLOAT_EQ(model.bckg_level, 30.0f);

  // The line to be replaced is now the one put in by the edit above, not the one of the fixture.
  test::replace_line(lines, "  Powder 10 80 0.02 SCALEF 2.5 BCKG_LEVEL 30", {"  Powder 5 180 0.05 BCKG_LEVEL x"});
  ASSERT_TRUE(read_lines(lines));
  // The word x is no number: the read still succeeds and the background stays at 100.
  EXPECT_FLOAT_EQ(model.bckg_level, 100.0f);
  // An upper end of 180 is taken down to just below 180 degrees.
  EXPECT_FLOAT_EQ(model.th2_max_deg, 179.9999f);

  // A streak needs no SIMULATION line.
  test::replace_section(lines, "CALCULATION", {"  Streak 1 1 0 0.0 5.0 0.01"});
  ASSERT_TRUE(read_lines(lines));
  EXPECT_EQ(model.sim_function, SIM_STREAK);
  // (5.0 - 0.0) / 0.01 + 1 = 501, with both ends counted as in a powder run.
  EXPECT_EQ(model.n_spec_points, 501);
  EXPECT_EQ(model.streak_start(2), 501);

  test::replace_section(lines, "CALCULATION", {"  Streak 1 1 0 0.0 5.0 0"});
  // The number of points is the range divided by the step, so a zero step has to be refused before
  // the division.
  EXPECT_FALSE(read_lines(lines));
  EXPECT_NE(error_text().find("the l step of a streak cannot be zero"), std::string::npos);
}

// An LMA run with its EXPERIMENTAL section.
std::vector<std::string> fit_lines(const std::vector<std::string>& experimental) {
  std::vector<std::string> lines = test::close_packed_lines();
  // Nprint stands last on purpose: the settings count as complete when it is read, so Corrmax,
  // Maxfun and Tol must come before it.
  test::replace_section(lines, "CALCULATION", {"  LMA", "  Corrmax 60", "  Maxfun 200", "  Tol 0.0001", "  Nprint 1"});
  // The lines passed in carry no heading, so it is added here, behind the calculation section.
  lines.push_back("EXPERIMENTAL");
  lines.insert(lines.end(), experimental.begin(), experimental.end());
  return lines;
}

TEST(LayerfaultReader, LmaCompletenessRule) {
  // The smallest section that is accepted: a data file, its format and one kind of background.
  ASSERT_TRUE(read_lines(fit_lines({"  File Obs.dat 1.0 0.0", "  Fformat free", "  Bgrinter Bg.dat"}))) << error_text();
  EXPECT_EQ(model.calc_mode, MODE_LMA);
  EXPECT_EQ(model.lsq_conditions.corr_threshold, 60);
  EXPECT_EQ(model.lsq_conditions.max_cycles, 200);
  EXPECT_EQ(model.pattern_file, "Obs.dat");  // case kept
  EXPECT_EQ(model.background_file, "Bg.dat");  // case kept, so the file is found
  EXPECT_EQ(trimmed(model.background_mode), "INTERPOLATION");
  // The first number after the file name is the scale, and it goes to the general slot for the
  // scale.
  EXPECT_EQ(refinable.gen_value(G_SCALE), 1.0f);
  // NPRINT before TOL: the settings are not complete when NPRINT is read.
  std::vector<std::string> lines = fit_lines({"  File obs.dat 1.0 0.0", "  Fformat free", "  Bgrinter bg.dat"});
  test::replace_line(lines, "  Nprint 1", {});
  // Puts Nprint back behind Maxfun, so Tol now follows it. All settings are still in the file, and
  // only their order makes the read fail.
  test::replace_line(lines, "  Maxfun 200", {"  Maxfun 200", "  Nprint 1"});
  EXPECT_FALSE(read_lines(lines));
  EXPECT_EQ(error_text(), "ERROR:  calculation parameters missing!");
}

TEST(LayerfaultReader, ExperimentalSection) {
  // Unlike Case this has no line to replace: lines is the whole EXPERIMENTAL section, passed on
  // through fit_lines.
  struct ExpCase {
    std::vector<std::string> lines;
    bool ok;
    const char* message;
  };
  // Comments and blanks are not treated alike here: a comment between Excluded_regions and its
  // first region is an error, whereas a blank line between two streak files is passed over.
  const std::vector<ExpCase> cases = {
      {{"  File obs.dat 1.0 0.0", "  Bgrinter bg.dat"}, false,
       "ERROR: file details, file format, background file name or background calculation missing!"},
      {{"  File obs.dat 1.0 0.0", "  Fformat free", "  Bgrnum 1"}, false,
       "ERROR: file details, file format, background file name or background calculation missing!"},
      {{"  File obs.dat 1.0 0.0", "  Fformat free", "  Excluded_regions 2", "! not skipped", "  30 40"}, false,
       "ERROR reading the excluded region number   1"},
      {{"  File obs.dat 1.0 0.0", "  Fformat free", "  Bgrcheb 25", "  1", "  0"}, false,
       "Chebyshev coefficients must be 0 to 24"},
      {{"  File obs.dat", "  Fformat free"}, false, "ERROR reading file instruction"},
      {{"  Expstreak 2 1.0 0.0", "  s1.dat 1 0", "", "  s2.dat 1 1", "  Fformat free"}, true, ""},
      {{"  Expstreak 2 1.0 0.0", "  s1.dat 1 0", "  s2.dat x 1", "  Fformat free"}, false,
       "ERROR reading experimental streak file instruction"},
  };
  for (const ExpCase& c : cases) {
    std::string console;
    EXPECT_EQ(read_lines(fit_lines(c.lines), &console), c.ok) << c.message << error_text();
    EXPECT_NE((error_text() + console).find(c.message), std::string::npos) << c.message << ":\n" << error_text();
  }
  // Background patterns and Chebyshev slots.
  std::string console;
  // Three coefficients with codes 11, 21 and 0, and one background pattern without an hkl file.
  ASSERT_TRUE(read_lines(fit_lines({"  File obs.dat 1.0 0.0", "  Fformat free", "  Bgrcheb 3", "! coefficients",
                                    "  10 -2 0.5", "  11 21 0", "  Bgrnum 2", "  Bgrpatt impurity.dat 0.5 0.0"}),
                         &console))
      << error_text();
  EXPECT_EQ(model.n_bgr_patt, 1);
  EXPECT_EQ(flts.n_general, 21);
  // The second coefficient is in slot 19. Taken in sequence the third is in slot 20, and the 0.5
  // of the Bgrpatt line is in slot 21, the last one in use.
  EXPECT_FLOAT_EQ(refinable.gen_value(19), -2.0f);
  EXPECT_FLOAT_EQ(refinable.gen_value(21), 0.5f);
  EXPECT_NE(console.find(" => No hkl file was found for background pattern #  1"), std::string::npos) << console;
  EXPECT_NE(console.find(" => The background pattern file has been successfully read: impurity.dat"), std::string::npos);
  EXPECT_EQ(trimmed(model.bgr_hkl_file(1)), "");
  // Code 0 leaves the third coefficient out. This is an assertion, because the entries read below
  // exist only if there are two refined items.
  ASSERT_EQ(model.n_refined, 2);
  EXPECT_EQ(trimmed(model.ref_name(1)), "ChebCoeff_01");
  EXPECT_EQ(trimmed(model.ref_name(2)), "ChebCoeff_02");
  EXPECT_EQ(model.n_free, 2);
  // Parameter 2 comes from code 21 and starts at the value of its coefficient, -2.
  EXPECT_FLOAT_EQ(model.lsq_state.values(2), -2.0f);
}

TEST(LayerfaultReader, RealOrFraction) {
  struct F {
    const char* text;
    bool ok;
    float value;
    const char* message;
  };
  // In the last case both parts fit in a float but their quotient, 1e60, does not, so the check
  // must cover the result as well as the parts.
  const std::vector<F> cases = {{"1/3", true, 1.0f / 3.0f, ""},
                                {"-2/4", true, -0.5f, ""},
                                {"0.125", true, 0.125f, ""},
                                {"1/x", false, 0, " Error reading the denominator of a fraction! -> x"},
                                {"y/2", false, 0, " Error reading the numerator of a fraction! -> y"},
                                {"abc", false, 0, " Error reading a real number! "},
                                {"3/0", false, 0, " Zero denominator of a fraction! -> 3/0"},
                                // beyond a float: refused, not taken as Infinity
                                {"-1e39", false, 0, " Error reading a real number! "},
                                {"1e308", false, 0, " Error reading a real number! "},
                                {"1e30/1e-30", false, 0, " Error reading a real number! -> 1e30/1e-30"}};
  for (const F& c : cases) {
    // The error flag is global. Without this call the failure of one case could be taken for a
    // failure of the next.
    korv::init_err_string();
    // A value that no case yields, so that a write on failure would show.
    float v = -99.0f;
    read_real_or_fraction(c.text, v);
    EXPECT_EQ(!korv::String_Error_Flag, c.ok) << c.text;
    if (c.ok)
      EXPECT_FLOAT_EQ(v, c.value) << c.text;
    else {
      // A refused text must leave the caller's variable untouched. A caller may therefore set a
      // value beforehand and keep it.
      EXPECT_EQ(v, -99.0f) << c.text;
      EXPECT_EQ(trimmed(korv::String_Error_Message), trimmed(c.message)) << c.text;
    }
  }
}

// Codes in general slots 1..n, numbered; returns N.
int number_general(const std::vector<float>& codes) {
  reset_program_state();
  // Tells the numbering how many general slots are in use; slots past it are not part of the test.
  flts.n_general = static_cast<int>(codes.size());
  // The vector counts from 0 and the slots from 1.
  for (size_t k = 0; k < codes.size(); ++k) refinable.gen_code(static_cast<int>(k) + 1) = codes[k];
  return number_refinement_codes();
}

TEST(LayerfaultCodes, DecodingAndNumbering) {
  struct C {
    std::vector<float> codes;
    int N;
    // Expected parameter number of each slot, after gaps have been closed; 0 for a slot that is
    // not refined.
    std::vector<int> numbers;
    // Expected multiplier of each slot, with the sign of the code.
    std::vector<float> mults;
  };
  // A code is 10 p + m with the sign put in front: 21 is parameter 2 with multiplier 1. Gaps are
  // closed from the top: in {21, -31.5} number 1 is free, so the highest number, 3, moves there
  // and 2 stays where it is.
  const std::vector<C> cases = {
      {{21.0f}, 1, {1}, {1.0f}},                      // 2 alone is renumbered 1
      {{21.0f, -31.5f}, 2, {2, 1}, {1.0f, -1.5f}},    // -31.5: parameter 3 (moved to 1), multiplier -1.5
      {{21.0f, 1.0f}, 2, {2, 1}, {1.0f, 1.0f}},       // 1.0 takes the free number 1
      {{11.0f, 51.0f}, 2, {1, 2}, {1.0f, 1.0f}},      // 5 moves down to 2
      {{11.0f, 3.0f}, 2, {1, 2}, {1.0f, 2.0f}},       // 3.0: a new number, multiplier 2
      {{0.0005f, 11.0f}, 1, {0, 1}, {0.0005f, 1.0f}}, // 0.0005 is not refined
      {{11.0f, 11.0f, 21.0f}, 2, {1, 1, 2}, {1.0f, 1.0f, 1.0f}},
      {{327671.0f}, 1, {1}, {1.0f}},                  // the largest parameter number, 32767, moved to 1
      {{-327672.0f, 11.0f}, 2, {2, 1}, {-2.0f, 1.0f}}, // 32767 moves down to 2
  };
  for (const C& c : cases) {
    EXPECT_EQ(number_general(c.codes), c.N);
    for (size_t k = 0; k < c.codes.size(); ++k) {
      EXPECT_EQ(refinable.gen_parnum(static_cast<int>(k) + 1), c.numbers[k]) << c.codes[k];
      // Numbering overwrites gen_code: afterwards it holds the multiplier and gen_parnum the
      // number. The code as it stood in the file is gone until ENCODE_CODES builds it again.
      EXPECT_FLOAT_EQ(refinable.gen_code(static_cast<int>(k) + 1), c.mults[k]) << c.codes[k];
    }
  }
  // Written back as 10 p + |m|: 21.0 and -31.5 as read; 3.0 takes the free
  // number 1 with multiplier 2 and is written 12.0.
  EXPECT_EQ(number_general({21.0f, -31.5f, 0.0f, 3.0f}), 3);
  // Works on the numbers and multipliers left by the numbering just above, so it cannot be called
  // first.
  ENCODE_CODES();
  EXPECT_FLOAT_EQ(refinable.gen_code(1), 21.0f);
  // 10 * 3 + 1.5 = 31.5, with the minus sign taken from the multiplier.
  EXPECT_FLOAT_EQ(refinable.gen_code(2), -31.5f);
  EXPECT_FLOAT_EQ(refinable.gen_code(3), 0.0f);
  EXPECT_FLOAT_EQ(refinable.gen_code(4), 12.0f);
  // Here 11 uses number 1 itself, so 2 and 3 are not moved and the first two codes come back as
  // they were.
  number_general({21.0f, -31.5f, 11.0f});
  ENCODE_CODES();
  EXPECT_FLOAT_EQ(refinable.gen_code(1), 21.0f);
  EXPECT_FLOAT_EQ(refinable.gen_code(2), -31.5f);
}

TEST(LayerfaultCodes, RandomCodeSetsNumberWithoutGaps) {
  // The fixed seed gives the same codes on every run, so a failing trial number can be found
  // again.
  std::mt19937 gen(12345);
  // With 13 parameter values over 40 slots, shared numbers and gaps are both frequent.
  std::uniform_int_distribution<int> param(0, 12), kind(0, 3);
  for (int trial = 0; trial < 300; ++trial) {
    std::vector<float> codes(40, 0.0f);
    for (float& c : codes) {
      // The four kinds are not refined, positive with multiplier 1, negative with multiplier -0.5,
      // and a small code without a parameter number. When param gives 0, kinds 1 and 2 also have
      // no number (1.0 and -0.5) and must get a new one.
      switch (kind(gen)) {
        case 0: c = 0.0f; break;
        case 1: c = 10.0f * static_cast<float>(param(gen)) + 1.0f; break;
        case 2: c = -(10.0f * static_cast<float>(param(gen)) + 0.5f); break;
        default: c = 1.0f + static_cast<float>(param(gen) % 3); break;
      }
    }
    const int N = number_general(codes);
    std::set<int> used;
    std::map<int, int> old_to_new;
    for (int k = 1; k <= 40; ++k) {
      const int p = refinable.gen_parnum(k);
      const float c = codes[static_cast<size_t>(k - 1)];
      // The number as written in the code, before any move: 121 and -120.5 both give 12.
      const int old_p = static_cast<int>(std::fabs(c) / 10.0f);
      // Codes this close to 0 are not refined and have number 0, which must stay out of the set of
      // used numbers.
      if (std::fabs(c) <= 0.001f) {
        EXPECT_EQ(p, 0);
        continue;
      }
      ASSERT_GE(p, 1);
      used.insert(p);
      // A code without a number of its own gets a new one and has no old number to compare with.
      if (old_p > 0) {
        // Slots that shared a number still share one, and only they.
        auto [it, fresh] = old_to_new.emplace(old_p, p);
        // emplace adds nothing if old_p is already there, so it->second is the number seen at the
        // first slot with this old number, and later slots must agree with it.
        EXPECT_EQ(it->second, p) << "trial " << trial;
      }
    }
    // N distinct numbers, of which the smallest is 1 and the largest N, can only be 1 to N without
    // a gap. The three checks are needed together.
    EXPECT_EQ(static_cast<int>(used.size()), N) << "trial " << trial;
    if (!used.empty()) {
      EXPECT_EQ(*used.begin(), 1);
      EXPECT_EQ(*used.rbegin(), N) << "trial " << trial;
    }
    std::set<int> distinct_new;
    for (auto& [o, n] : old_to_new) distinct_new.insert(n);
    // Fewer new numbers than old ones would mean that two separate parameters had been merged into
    // one.
    EXPECT_EQ(distinct_new.size(), old_to_new.size()) << "trial " << trial;
  }
}

TEST(LayerfaultCodes, RefinedItemNames) {
  std::vector<std::string> lines = test::close_packed_lines();
  // Four zeros also stand below the LT lines; the names expected further down show that the line
  // replaced is the one of the cell.
  test::replace_line(lines, "   0 0 0 0", {"   11 11 0 0"});  // cell_a and cell_b share parameter 1
  // Code 21 stands under the fourth value, the 0.5, and makes it parameter 2.
  test::replace_line(lines, "  Atom C 1 0.0 0.0 0.0 0.5 1.0", {"  Atom C 1 0.0 0.0 0.0 0.5 1.0", "   0 0 0 21 0"});
  ASSERT_TRUE(read_lines(lines)) << error_text();
  // The LT lines' code lines come later: the atom's own line was replaced above.
  ASSERT_EQ(model.n_refined, 3);
  EXPECT_EQ(trimmed(model.ref_name(1)), "cell_a");
  EXPECT_EQ(trimmed(model.ref_name(2)), "cell_b");
  EXPECT_EQ(trimmed(model.ref_name(3)), "Biso0101");
  // Items and parameters are counted apart: three items are refined, but the first two share
  // parameter 1, so the third has parameter 2.
  EXPECT_EQ(model.ref_parnum(2), 1);
  EXPECT_EQ(model.ref_parnum(3), 2);
  // par_value goes by parameter and not by item: 1 is the common edge of 2.5, 2 is the 0.5 of the
  // atom.
  EXPECT_FLOAT_EQ(model.par_value(1), 2.5f);
  EXPECT_FLOAT_EQ(model.par_value(2), 0.5f);
  // The item keeps its slot: atom 1 of layer type 1, slot 4.
  EXPECT_EQ(model.ref_group(3), 2);
  EXPECT_EQ(model.ref_slot(3), 4);
  EXPECT_EQ(model.ref_index1(3), 1);
  EXPECT_EQ(model.ref_index2(3), 1);
}

}  // namespace layerfault_reader_test

}  // namespace layerfault
