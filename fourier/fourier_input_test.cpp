// The control-file reader: every directive, its errors and the final
// multiplicity pass.
#include <gtest/gtest.h>

#include <functional>

#include "fourier_input.h"
#include "fourier_test_job.h"

using fourier::Fourier_Job;
using fourier_test::Read_Job;

namespace fourier_input_test {

// One row of the table: a complete control file and the state its reading must leave. The error
// text settles two expectations at once, job.error and the whole listing, so a row needs no check
// of its own for either.
struct Case {
  // Printed through SCOPED_TRACE when an expectation fails. All rows share one loop, so without it
  // a failure would not tell which directive was being read.
  const char* name;
  // The whole file, line ends included; a std::string, so that rows can build long lines such as
  // 90 letters n by concatenation.
  std::string text;
  // Given without the " => Message Error: " in front and the line end behind, which the loop adds.
  std::string error;  // message expected in the listing, "" for none
  // May be nullptr: the std::function is then empty, tests false and is not called. Most error
  // rows need nothing beyond the message.
  std::function<void(const Fourier_Job&)> check;
};

// The files written first serve the rows that name them. "none.fou" and "nothing.mem" must stay
// absent from the working directory, because two kinds of row count on their opening failing.
TEST(FourierInput, DirectivesAndTheirErrors) {
  fourier_test::Write_File("x.atm", "O1 0.1 0.2 0.3\n");
  fourier_test::Write_File("y.fou", "1 0 0 10 10 0\n");
  // The name holds "msf" on purpose, and its extension spells "mem" in capitals, so the rows below
  // can tell an option from a piece of a file name.
  fourier_test::Write_File("Dens_msf.MEM", "density\n");
  const std::vector<Case> cases = {
      {"title in lower case, its keyword in any case", "TITLE My structure\n", "",
       [](const Fourier_Job& j) { EXPECT_EQ(korv::trimmed(j.title), "my structure"); }},
      {"title alone", "titl\n", "",
       [](const Fourier_Job& j) { EXPECT_EQ(korv::trimmed(j.title), " !****  Fourier Maps Calculations Program ****!"); }},
      {"cell with comment", "Cell 5.64 5.64 5.64 90 90 90 ! NaCl\n", "",
       [](const Fourier_Job& j) {
         EXPECT_TRUE(j.cell_given);
         // 5.64 cubed is 179.406; single-precision numbers of that size lie about 0.000015 apart,
         // so 0.001 leaves room for rounding in the volume formula but not for a wrong edge or
         // angle.
         EXPECT_NEAR(j.cell.cell_vol, 5.64 * 5.64 * 5.64, 1e-3);
       }},
      {"cell five numbers", "cell 5 5 5 90 90\n", "Cell Parameters in Input File", nullptr},
      {"cell seven numbers", "cell 5 5 5 90 90 90 1\n", "Cell Parameters in Input File", nullptr},
      {"atom without group", "atom Na1 0 0 0\n", "",
       [](const Fourier_Job& j) {
         // ASSERT leaves only this lambda, not the test: the lines below then do not judge an atom
         // that was never read, while the loop still closes its units and goes on.
         ASSERT_EQ(j.atoms.natoms, 1);
         EXPECT_EQ(korv::trimmed(j.atoms.atom(1).label), "Na1");
         EXPECT_EQ(j.atoms.atom(1).chem_symbol, "Na");
         // No group is given here, so the final pass has no site factor to put in and the omitted
         // occupancy stays exactly 0.
         EXPECT_EQ(j.atoms.atom(1).occ, 0.0f);
       }},
      {"atom label cut to four", "atom Oxygen1 0.1 0.2 0.3 0.5\n", "",
       [](const Fourier_Job& j) {
         // The cut to four letters belongs to the directive: the label field itself has room for
         // 20, which is also why it is trimmed before comparing.
         EXPECT_EQ(korv::trimmed(j.atoms.atom(1).label), "Oxyg");
         // The fourth number is the occupancy; being above 1e-7 it is kept as written.
         EXPECT_FLOAT_EQ(j.atoms.atom(1).occ, 0.5f);
       }},
      {"atom label a number", "atom 12 0 0 0\n", "Name of the atom not found", nullptr},
      {"atom two coordinates", "atom Na1 0 0\n", "Coordinates of the atom are wrong", nullptr},
      {"atom x of 2^31", "atom Na1 2147483648 0 0\n", "Coordinates of the atom are wrong", nullptr},
      // (neighbour tables growing as the cube of the distance: beyond 1000 A
      // more than memory holds)
      {"distances beyond 1000 A", "list dist 0.5 1001\n", "In List Dist values", nullptr},
      {"a cell edge of 0.000564 A", "cell 0.000564 5.64 5.64 90 90 90\n", "",
       [](const Fourier_Job& j) { EXPECT_TRUE(j.cell_given); }},
      {"atom z of -3e9", "atom Na1 0 0 -3e9\n", "Coordinates of the atom are wrong", nullptr},
      {"patterson fcsq", "Fourier patterson fcsq\n", "",
       [](const Fourier_Job& j) { EXPECT_EQ(j.synthesis_type, 5); }},
      {"patterson alone", "Fourier patterson\n", "Patterson type wrong", nullptr},
      {"user", "Fourier user\n", "", [](const Fourier_Job& j) { EXPECT_EQ(j.synthesis_type, 6); }},
      {"fobs msf", "Fourier Fobs msf\n", "",
       [](const Fourier_Job& j) {
         EXPECT_EQ(j.synthesis_type, 1);
         EXPECT_TRUE(j.signed_f);
         EXPECT_FALSE(j.mem);
       }},
      {"unknown kind", "Fourier xyzw\n", "Fourier Synthesis Type Wrong", nullptr},
      // The maximum-entropy file keeps its case; "msf" inside its name is no option.
      {"mem file in its own case", "four fobs mem Dens_msf.MEM\n", "",
       [](const Fourier_Job& j) {
         EXPECT_TRUE(j.mem);
         EXPECT_EQ(j.mem_file, "Dens_msf.MEM");
         EXPECT_FALSE(j.signed_f);
       }},
      // The options are found inside longer words too, up to "mem".
      {"sflist inside a word", "Fourier fobs sflists\n", "",
       [](const Fourier_Job& j) {
         EXPECT_TRUE(j.sf_list);
         EXPECT_FALSE(j.signed_f);
         EXPECT_FALSE(j.mem);
       }},
      {"msf inside a word", "Fourier fobs msfx\n", "",
       [](const Fourier_Job& j) {
         EXPECT_TRUE(j.signed_f);
         EXPECT_FALSE(j.sf_list);
       }},
      {"options run together", "four fobs xmsfsflist\n", "",
       [](const Fourier_Job& j) {
         // "xmsfsflist" holds "msf" from its second letter and "sflist" straight after it, so one
         // word sets both options.
         EXPECT_TRUE(j.signed_f);
         EXPECT_TRUE(j.sf_list);
       }},
      {"mem joined to its options and its name", "four fobs sflistmemDens_msf.MEM\n", "",
       [](const Fourier_Job& j) {
         // The first "mem" divides "sflistmemDens_msf.MEM": "sflist" before it is searched for
         // options, "Dens_msf.MEM" after it is the file name. The "msf" lies behind the cut, so
         // signed_f stays false.
         EXPECT_TRUE(j.sf_list);
         EXPECT_TRUE(j.mem);
         EXPECT_EQ(j.mem_file, "Dens_msf.MEM");
         EXPECT_FALSE(j.signed_f);
       }},
      {"mem file missing", "four fobs mem nothing.mem\n", "File with Maximum Entropy Density doesn't exist!", nullptr},
      {"matrix on three lines", "tran matr\n1 0 0\n0 1 0\n0 0 2\n", "",
       [](const Fourier_Job& j) { EXPECT_EQ(j.tran(3, 3), 2.0f); }},
      {"matrix row one on the line", "tran matr 1 0 0\n0 2 0\n0 0 1\n", "",
       [](const Fourier_Job& j) { EXPECT_EQ(j.tran(2, 2), 2.0f); }},
      {"matrix nine numbers", "tran matr 1 2 3 4 5 6 7 8 9\n", "",
       [](const Fourier_Job& j) {
         // Nine numbers fill the matrix row by row: 1 2 3 is the first row and 7 opens the third.
         // These two elements would change places if it were filled by columns, which a symmetric
         // matrix could not show.
         EXPECT_EQ(j.tran(1, 3), 3.0f);
         EXPECT_EQ(j.tran(3, 1), 7.0f);
       }},
      {"matrix two numbers", "tran matr 1 0\n", "In U transformation matrix", nullptr},
      {"matrix line of two", "tran matr 1 0 0\n0 1\n0 0 1\n", "Invalid format for transformation U matrix", nullptr},
      {"matrix cut by the end", "tran matr 1 0 0\n0 1 0\n", "Reading the Matrix...", nullptr},
      {"tran alone", "tran\n", "", [](const Fourier_Job& j) { EXPECT_TRUE(j.tran_given); }},
      {"sran either order", "refl sran 0.5 0.1\n", "",
       [](const Fourier_Job& j) {
         // The larger value is written first in this row, yet the smaller must end in smin: 0.5
         // 0.1 gives the range 0.1 to 0.5.
         EXPECT_FLOAT_EQ(j.smin, 0.1f);
         EXPECT_FLOAT_EQ(j.smax, 0.5f);
       }},
      {"sigm without value", "refl sigm\n", "Write the value for Sigma", nullptr},
      {"sran one value", "refl sran 0.5\n", "You must write the values for (Smax-Smin) range", nullptr},
      {"refl unknown", "refl what 1\n", "In reflections limits", nullptr},
      {"grid of two", "grid 32 32\n", "In Grid values", nullptr},
      {"form five columns", "form h k l fo sfo\n", "",
       [](const Fourier_Job& j) {
         // Each entry holds the place of its word on the line: h, k and l take 1 to 3, fo 4 and
         // sfo 5. Quantities not named stay at 0, the mark for an absent column.
         EXPECT_EQ(j.columns(fourier::Col_Fo), 4);
         EXPECT_EQ(j.columns(fourier::Col_Sigma), 5);
         EXPECT_EQ(j.columns(fourier::Col_Fc), 0);
         EXPECT_EQ(j.columns(fourier::Col_Phase), 0);
       }},
      {"form hkl", "form hkl fo\n", "In the format instructions", nullptr},
      {"form alone", "form\n", "You are using an incorrect format for reading data...", nullptr},
      {"atom file then reflections", "file atom x.atm\nfile fou y.fou\n", "",
       [](const Fourier_Job& j) { EXPECT_EQ(j.files_mark, 3); }},
      {"reflections then atom file", "file fou y.fou\nfile atom x.atm\n", "",
       [](const Fourier_Job& j) { EXPECT_EQ(j.files_mark, 3); }},
      {"atom file after atoms", "atom O1 0 0 0\nfile atom x.atm\n", "Atom command incompatible with atoms file", nullptr},
      {"missing reflection file", "file fou none.fou\n", "Opening the HKL - F's Data File: none.fou", nullptr},
      {"bin name gets extension", "file bin map\n", "",
       [](const Fourier_Job& j) {
         EXPECT_EQ(j.bin_file, "map.bin");
         EXPECT_TRUE(j.bin_given);
       }},
      {"file kind unknown", "file xyz a\n", "In File command...", nullptr},
      // A name is the next word, original case, beyond the 80 characters of
      // other directives; quotes may hold a name with blanks.  ".bin" is
      // added to a name with no "." at all.
      {"bin name the next word", "file bin My maps.v2/map\n", "",
       [](const Fourier_Job& j) { EXPECT_EQ(j.bin_file, "My.bin"); }},
      {"bin name with a dot in its folder", "file bin maps.v2/map\n", "",
       [](const Fourier_Job& j) { EXPECT_EQ(j.bin_file, "maps.v2/map"); }},
      {"reflections before a comment", "file fou none.fou  ! reflections\n", "Opening the HKL - F's Data File: none.fou",
       nullptr},
      {"quoted name", "file bin \"  spaced name  \"\n", "",
       [](const Fourier_Job& j) { EXPECT_EQ(j.bin_file, "  spaced name  .bin"); }},
      {"a name past the 80th column", "file bin " + std::string(90, 'n') + "\n", "",
       [](const Fourier_Job& j) { EXPECT_EQ(j.bin_file, std::string(90, 'n') + ".bin"); }},
      {"other directives end at the 80th column", "scan" + std::string(77, ' ') + "5\n",
       "You need indicate the number of peaks to found...", nullptr},
      {"a title line counts its first 80 characters, the keyword's among them", "title " + std::string(78, 't') + "CUT\n", "",
       [](const Fourier_Job& j) { EXPECT_EQ(std::string(korv::trimmed(j.title)), std::string(74, 't')); }},
      {"dist limits ordered", "list dist 3.0 0.8\n", "",
       [](const Fourier_Job& j) {
         // Written as 3.0 0.8, the limits are put in rising order. With only two values angle_max
         // keeps its initial 0.
         EXPECT_FLOAT_EQ(j.dist_min, 0.8f);
         EXPECT_FLOAT_EQ(j.dist_max, 3.0f);
         EXPECT_EQ(j.angle_max, 0.0f);
       }},
      {"dist one value", "list dist 2.0\n", "In List Dist values", nullptr},
      {"dist with angle", "list dist 0.5 3 2.8\n", "",
       [](const Fourier_Job& j) { EXPECT_FLOAT_EQ(j.angle_max, 2.8f); }},
      {"dist four values keep the angle", "list dist 0.5 3 2.8 1\n", "",
       [](const Fourier_Job& j) { EXPECT_EQ(j.angle_max, 0.0f); }},
      {"list unknown", "list what\n", "In List command...", nullptr},
      {"f000 three values", "f000 1 2 3\n", "F000 Parameters in Input File", nullptr},
      // (seventy digits of scale read as Infinity made a map of NaN)
      {"scale beyond a real", "f000 112 " + std::string(70, '1') + "\n", "F000 Parameters in Input File", nullptr},
      {"f000 and scale of millions", "f000 2000000 1e6\n", "",
       [](const Fourier_Job& j) {
         // Both values are whole numbers a float holds exactly; the row guards against a limit on
         // size that would turn away large but finite input.
         EXPECT_FLOAT_EQ(j.f000, 2.0e6f);
         EXPECT_FLOAT_EQ(j.scale, 1.0e6f);
       }},
      {"a cell of long edges", "cell 1500 5.64 5.64 90 90 90\n", "",
       [](const Fourier_Job& j) { EXPECT_TRUE(j.cell_given); }},
      {"an atom beyond 1000", "atom O1 1500 0 -2000\n", "",
       [](const Fourier_Job& j) { EXPECT_EQ(j.atoms.natoms, 1); }},
      {"dist beyond 20 A", "list dist 0.5 25\n", "",
       [](const Fourier_Job& j) { EXPECT_FLOAT_EQ(j.dist_max, 25.0f); }},
      {"f000 of neutrons may be negative", "f000 -35.2\n", "",
       [](const Fourier_Job& j) { EXPECT_FLOAT_EQ(j.f000, -35.2f); }},
      {"f000 and scale", "f000 112 0.5\n", "",
       [](const Fourier_Job& j) {
         EXPECT_FLOAT_EQ(j.f000, 112.0f);
         EXPECT_FLOAT_EQ(j.scale, 0.5f);
       }},
      {"scan without count", "scan\n", "You need indicate the number of peaks to found...", nullptr},
      {"unknown directive", "endx\n", "Unknown command name: endx", nullptr},
      {"end stops the reading", "grid 8 8 8\nend\ngrid 32\n", "",
       [](const Fourier_Job& j) { EXPECT_EQ(j.grid(1), 8); }},
      {"comments and no end", "! comment\n\n   grid 16 16 16\n", "",
       [](const Fourier_Job& j) { EXPECT_EQ(j.grid(3), 16); }},
      {"space group", "spgr p 21/c\n", "",
       [](const Fourier_Job& j) {
         // The symbol is given in lower case and with a blank inside, and must still be found;
         // this group has 4 general positions.
         EXPECT_TRUE(j.spg_given);
         EXPECT_EQ(j.spg.Multiplicity, 4);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new job for each row, so marks set by one row cannot reach the next. An atom left over
    // from an earlier row, for instance, would make a later "file atom" line an error.
    Fourier_Job job;
    std::string listing = Read_Job(c.text, job);
    if (c.error.empty()) {
      // The listing is added to the failure output because it holds the message that explains an
      // unexpected error.
      EXPECT_FALSE(job.error) << listing;
      // A correct file must leave the listing empty, so a stray warning fails the row as well.
      EXPECT_EQ(listing, "");
    } else {
      EXPECT_TRUE(job.error);
      // Compared whole, not searched: the first error ends the reading, so exactly one message may
      // stand there.
      EXPECT_EQ(listing, " => Message Error: " + c.error + "\n");
    }
    if (c.check) c.check(job);
    // Units are addressed by number and do not belong to the job, so a new Fourier_Job would not
    // release a file that a row left open. Both are closed before the next row may open them
    // again.
    korv::io::close_unit(fourier::Unit_Reflections);
    korv::io::close_unit(fourier::Unit_Atom_File);
  }
}

// The text comes from the symmetry library, so only its presence after the usual prefix is checked
// and its wording may change freely.
TEST(FourierInput, UnknownSpaceGroupReportsTheLibraryMessage) {
  Fourier_Job job;
  std::string listing = Read_Job("spgr Q 9 9\n", job);
  EXPECT_TRUE(job.error);
  // Searching backwards from position 0 can match only at the very start, which makes this a test
  // for the prefix.
  EXPECT_EQ(listing.rfind(" => Message Error: ", 0), 0u);
  // Longer than the prefix and line end together means that the library supplied some text.
  EXPECT_GT(listing.size(), std::string(" => Message Error: \n").size());
}

// 800 atom lines are kept; the 801st and 802nd are passed over, each with
// its message, and the reading goes on to the group.
TEST(FourierInput, AtomLinesBeyond800ArePassedOver) {
  std::string text;
  // The remainder keeps labels within "C0" to "C99", short enough to escape the cut to four
  // letters. They repeat every 100 atoms, so the row also relies on equal labels being accepted.
  for (int i = 1; i <= 802; ++i) text += "atom C" + std::to_string(i % 100) + " 0.1 0.2 0.3\n";
  // Placed after the surplus atoms, so that spg_given can be true only if the reading went on past
  // them.
  text += "spgr P 1\n";
  Fourier_Job job;
  std::string listing = Read_Job(text, job);
  // Too many atoms is a notice and not an error: the job stays usable with those already kept.
  EXPECT_FALSE(job.error);
  EXPECT_EQ(listing, " => You have exceeded the maximum number of atoms, skipping...\n"
                     " => You have exceeded the maximum number of atoms, skipping...\n");
  EXPECT_EQ(job.atoms.natoms, 800);
  EXPECT_TRUE(job.spg_given);
}

// After the reading every atom carries its site multiplicity; an occupancy
// of 0 becomes the site occupancy factor.  P 2 2 2: (0, 0, z) lies on a
// twofold axis, 2 of 4 general positions.
TEST(FourierInput, FinalPassGivesMultiplicityAndSiteFactor) {
  Fourier_Job job;
  // One atom on the axis, one in a general position and one there with its own occupancy, so the
  // three outcomes of the final pass are seen side by side.
  Read_Job("spgr P 2 2 2\natom Ax 0 0 0.3\natom Gn 0.1 0.2 0.3\natom Kp 0.1 0.2 0.3 0.7\n", job);
  // Without a good reading the atoms below would hold no results, so the test stops here.
  ASSERT_FALSE(job.error);
  ASSERT_EQ(job.atoms.natoms, 3);
  EXPECT_EQ(job.atoms.atom(1).mult, 2);
  // Site factor is site multiplicity over general multiplicity: 2 / 4 = 0.5.
  EXPECT_FLOAT_EQ(job.atoms.atom(1).occ, 0.5f);
  EXPECT_EQ(job.atoms.atom(2).mult, 4);
  // In a general position the factor is 4 / 4 = 1.
  EXPECT_FLOAT_EQ(job.atoms.atom(2).occ, 1.0f);
  // A given occupancy survives, although the factor of this site would be 1.
  EXPECT_FLOAT_EQ(job.atoms.atom(3).occ, 0.7f);
}

}  // namespace fourier_input_test
