/*
 * Checks how instruction lines for magnetic atoms and domain populations change the codes,
 * multipliers and the shared parameter table. Most tests build a fresh Magnet, feed it lines
 * through read and compare codes, table entries and error messages; some call the splitting and
 * setting functions directly. The table, its counters and the error flag are global, so
 * reset_refinement_codes has to run before each scenario whose codes are expected to start at 1.
 * Codes are given in order of reading, which makes the expected numbers depend on the order of
 * words and lines. The closing tests also follow the codes into State_Vector_To_Magnetic and
 * Write_Magnetic_Refinable_Codes.
 */
#include "korv_refinement_codes_magnetic.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "korv_refinement_codes_testing.h"
#include "korv_test_files.h"

namespace korv {
namespace korv_refinement_codes_magnetic_test {

using test::file_lines;
using test::parser_message;
using test::reset_refinement_codes;

// Fe1, Fe2 (component 1) and Fe1abcd (component 2); two domains.
struct Magnet {
  Magnetic_Atom_List_Type atoms;
  Magnetic_Domain_Type domains;
  Magnet() {
    const char* labels[] = {"Fe1", "Fe2", "Fe1abcd"};
    atoms.natoms = 3;
    atoms.atom.resize(3);
    for (int i = 1; i <= 3; ++i) {
      Magnetic_Atom_Type& a = atoms.atom(i);
      a.label = fixed_text(labels[i - 1], 10);
      // The third atom uses component 2, so that a code written to a fixed component would show
      // up.
      a.n_sk = i == 3 ? 2 : 1;
      for (int j = 1; j <= 3; ++j) {
        // The values tell atom, part and frame apart: Rx of Fe2 is 2.1, its spherical twin 21 and
        // Rphi of Fe2 is 22.
        a.skr(j, a.n_sk) = 1.0f * i + 0.1f * j;
        a.ski(j, a.n_sk) = -0.5f * j;
        a.spher_skr(j, a.n_sk) = 10.0f * i + j;
      }
    }
    domains.domain_count = 2;
    domains.labels(1, 1) = fixed_text("magdom1", 10);
    domains.labels(1, 2) = fixed_text("magdom2", 10);
    // The second-chirality labels are filled in although chirality is left off, so tests can
    // switch it on or check that these populations stay untouched.
    domains.labels(2, 1) = fixed_text("magdom1c", 10);
    domains.labels(2, 2) = fixed_text("magdom2c", 10);
    domains.populations(1, 1) = 0.6f;
    domains.populations(1, 2) = 0.4f;
    domains.populations(2, 1) = 0.3f;
    domains.populations(2, 2) = 0.7f;
  }
  // Each call starts with no remembered option but keeps the codes of earlier calls, so a test can
  // continue from a given state.
  void read(const std::vector<std::string>& lines) {
    const File_Lines_Type f = file_lines(lines);
    Read_Magnetic_Instructions(f, 1, f.nlines, atoms, domains);
  }
  Magnetic_Atom_Type& at(int k) { return atoms.atom(k); }
};

std::string name(int k) { return std::string(trimmed(Param_Name(k))); }

TEST(MagneticInstructions, RxyzCodesTheRealPartsOfEveryAtom) {
  reset_refinement_codes(10);
  Magnet m;
  m.read({"vary Rxyz"});
  ASSERT_FALSE(Parser_Error_Flag) << parser_message();
  // Three real parts for each of three atoms.
  EXPECT_EQ(Num_Refinable, 9);
  const char* names[] = {"Rx_Fe1", "Ry_Fe1", "Rz_Fe1", "Rx_Fe2", "Ry_Fe2", "Rz_Fe2", "Rx_Fe1abcd"};
  for (int k = 1; k <= 7; ++k) EXPECT_EQ(name(k), names[k - 1]);
  // Two atoms with three parts come first, so the third atom starts at 7.
  EXPECT_EQ(m.at(3).skr_code(1, 2), 7);  // the atom's own component
  EXPECT_EQ(m.at(3).skr_code(1, 1), 0);
  EXPECT_FLOAT_EQ(Param_Value(4), 2.1f);
  EXPECT_EQ(Param_Owner(9), 3);
  // An option word without numbers leaves all bounds at zero.
  EXPECT_EQ(Param_Bounds(2, 9), 0.0f);
}

TEST(MagneticInstructions, CodeNamesBoundsAndTheSphericalTwins) {
  reset_refinement_codes(10);
  Magnet m;
  // The four numbers are low, high, step and condition of Rx_Fe1; the lone 3 after Iz_Fe2 serves
  // as both its low and high.
  m.read({"vary Rx_Fe1 -5 5 0.1 1 Iz_Fe2 3"});
  ASSERT_FALSE(Parser_Error_Flag) << parser_message();
  EXPECT_EQ(Param_Bounds(1, 1), -5.0f);
  EXPECT_EQ(Param_Bounds(2, 1), 5.0f);
  EXPECT_FLOAT_EQ(Param_Bounds(3, 1), 0.1f);
  EXPECT_EQ(Param_Condition(1), 1);
  EXPECT_EQ(name(2), "Iz_Fe2");
  EXPECT_EQ(Param_Bounds(1, 2), 3.0f);
  EXPECT_EQ(Param_Bounds(2, 2), 3.0f);
  // Both words address skr_code(2, 1). The first takes code 3, and the second finds it already
  // coded and adds nothing.
  m.read({"vary Rphi_Fe2", "vary Ry_Fe2"});
  EXPECT_EQ(name(3), "Rphi_Fe2");
  EXPECT_FLOAT_EQ(Param_Value(3), 22.0f);  // the spherical value
  EXPECT_EQ(m.at(2).skr_code(2, 1), 3);
  EXPECT_EQ(Num_Refinable, 3);  // Ry_Fe2 is the same parameter
}

TEST(MagneticInstructions, FixLowersTheCodesAbove) {
  reset_refinement_codes(10);
  Magnet m;
  // The vary line gives codes 1-3 to the real parts of Fe1 and 4-6 to the imaginary parts of Fe2.
  // Removing code 1 moves 2, 3 and 6 down to 1, 2 and 5.
  m.read({"vary Rxyz Fe1 Ixyz Fe2", "fix Rx_Fe1"});
  ASSERT_FALSE(Parser_Error_Flag) << parser_message();
  EXPECT_EQ(m.at(1).skr_code(1, 1), 0);
  EXPECT_EQ(m.at(1).skr_code(2, 1), 1);
  EXPECT_EQ(m.at(1).skr_code(3, 1), 2);
  EXPECT_EQ(m.at(2).ski_code(3, 1), 5);
  EXPECT_EQ(Num_Refinable, 5);
  reset_refinement_codes(10);
  Magnet u;
  // Option words and keywords match in any case; the first imaginary part of Fe2 follows the three
  // real parts of Fe1.
  u.read({"VARY RXYZ Fe1 IXYZ Fe2"});
  EXPECT_EQ(u.at(2).ski_code(1, 1), 4);
}

TEST(MagneticInstructions, WholeLabelsAndErrors) {
  struct Case {
    std::string line;
    std::string message;
  };
  // "Rx_Fe1abc" matches neither the shorter Fe1 nor the longer Fe1abcd, as labels are compared
  // whole. A bare "fix" leaves an empty piece with neither option nor code name, and five numbers
  // exceed the four that bounds can hold. The expected texts omit the trailing blank that some
  // messages have in the source, but keep the leading one.
  const Case cases[] = {
      {"vary Rx_Fe1abc", " Atom label not found for Rx_Fe1abc"},
      {"fix C10_Fe1", "Option not defined for this type of variable"},
      {"vary C12_Fe1", "Option Not defined by this type of variables"},
      {"vary Q_Fe1", "Code-name not found for Q_Fe1"},
      {"fix", "Option not defined"},
      {"vary 1 2 3 4 5", "Only numbers in 1 2 3 4 5"},
  };
  for (const Case& c : cases) {
    reset_refinement_codes(10);
    Magnet m;
    // The second line is valid by itself, so its missing code shows that the reading stopped.
    m.read({c.line, "vary Rx_Fe2"});
    EXPECT_TRUE(Parser_Error_Flag) << c.line;
    EXPECT_EQ(parser_message(), c.message);
    EXPECT_EQ(m.at(2).skr_code(1, 1), 0) << "the reading stops at " << c.line;
  }
  reset_refinement_codes(10);
  Magnet m;
  // atoms are named by six label characters: Fe1abcd cannot be named, a
  // six-character label is found through a longer word
  m.read({"vary Rx_Fe1abcd"});
  EXPECT_EQ(parser_message(), " Atom label not found for Rx_Fe1abcd");
  EXPECT_EQ(m.at(3).skr_code(1, 2), 0);
  // The word is cut to "Fe3abc", which now equals the whole label; the error of the previous read
  // does not block this one.
  m.at(3).label = fixed_text("Fe3abc", 10);
  m.read({"vary Rx_Fe3abcdef"});
  EXPECT_EQ(m.at(3).skr_code(1, 2), 1);
  // Component 0 would index outside the atom's arrays, so the atom is refused.
  m.at(2).n_sk = 0;
  m.read({"vary Rx_Fe2"});
  EXPECT_EQ(parser_message(), "No Fourier component for the magnetic atom Fe2");
}

// A line is cut at the first occurrence of each option word, also inside a
// word, unless the word it stands in holds a "_".
TEST(MagneticInstructions, SplitAtTheFirstOccurrenceOfEachOptionWord) {
  struct Case {
    std::string line;
    std::vector<std::string> pieces;
  };
  // In the first case "magdom1" starts with an option word and has no "_", so it is cut off. In
  // the third the "_" of "Rxyz_Fe1" hides the option word, and that text becomes the leading
  // piece.
  const Case cases[] = {
      {"Rx_Fe1 magdom1", {"Rx_Fe1", "magdom1"}},
      {"Fe1rxyz Ixyz", {"Fe1", "rxyz", "Ixyz"}},
      {"Rxyz_Fe1 Ixyz Fe2", {"Rxyz_Fe1", "Ixyz Fe2"}},
      {"Rx_Fe1 Ry_Fe2", {"Rx_Fe1 Ry_Fe2"}},
  };
  for (const Case& c : cases) {
    // Five slots, as in read_pieces.
    Array1<std::string> pieces(5, std::string());
    int n = 0;
    Split_Magnetic_Line(c.line, n, pieces);
    ASSERT_EQ(n, static_cast<int>(c.pieces.size())) << c.line;
    for (int i = 1; i <= n; ++i) EXPECT_EQ(trimmed(pieces(i)), c.pieces[static_cast<size_t>(i - 1)]) << c.line;
  }
  // so a domain label after an atom piece is read as the populations
  reset_refinement_codes(10);
  Magnet m;
  // The second piece starts with "magd" and so reads as option 4, taking code 2 after the atom's
  // code 1.
  m.read({"vary Rx_Fe1 magdom1"});
  ASSERT_FALSE(Parser_Error_Flag) << parser_message();
  EXPECT_EQ(m.at(1).skr_code(1, 1), 1);
  EXPECT_EQ(m.domains.population_code(1, 1), 2);
}

// A fix line naming C11_ or C12_ changes nothing and reports nothing; C10_
// is refused; vary refuses all three.
TEST(MagneticInstructions, FixOfTheLastBasisCoefficients) {
  struct Case {
    std::string line;
    std::string message;  // empty: no error
  };
  // C10_, C11_ and C12_ are numbers 23, 24 and 25 of the name table, past the last selectable
  // number 22.
  const Case cases[] = {
      {"fix C11_Fe1", ""},
      {"fix C12_Fe1", ""},
      {"fix C10_Fe1", "Option not defined for this type of variable"},
      {"vary C11_Fe1", "Option Not defined by this type of variables"},
  };
  for (const Case& c : cases) {
    reset_refinement_codes(10);
    Magnet m;
    // Rx_Fe1 is coded first so that the assertions can show the table unchanged, whether or not
    // the second line fails.
    m.read({"vary Rx_Fe1", c.line});
    EXPECT_EQ(Parser_Error_Flag, !c.message.empty()) << c.line;
    EXPECT_EQ(parser_message(), c.message) << c.line;
    EXPECT_EQ(m.at(1).skr_code(1, 1), 1) << c.line;
    EXPECT_EQ(Num_Refinable, 1) << c.line;
  }
}

TEST(MagneticInstructions, EqualTiesToTheReference) {
  reset_refinement_codes(10);
  Magnet m;
  // Rx_Fe2 gives up its own code 2, takes code 1 and the factor -1, which leaves one entry in the
  // table.
  m.read({"vary Rx_Fe1 Rx_Fe2", "equa Rx_Fe1 Rx_Fe2 -1"});
  ASSERT_FALSE(Parser_Error_Flag) << parser_message();
  EXPECT_EQ(m.at(2).skr_code(1, 1), 1);
  EXPECT_EQ(m.at(2).skr_mult(1, 1), -1.0f);
  EXPECT_EQ(Num_Refinable, 1);
  EXPECT_EQ(Relation_Count, 1);
  m.read({"equal Rx_Fe1 Rx_Fe2 -1", "equal Rx_Fe1 Ry_Fe1 Rz_Fe1"});  // the first changes nothing
  // The count goes up by one for each newly tied word, not for each line: one from before plus
  // Ry_Fe1 and Rz_Fe1.
  EXPECT_EQ(Relation_Count, 3);
  EXPECT_EQ(m.at(1).skr_code(3, 1), 1);
  // No factor was given, so the multiplier 1 of the reference is inherited.
  EXPECT_EQ(m.at(1).skr_mult(3, 1), 1.0f);
  // reference coded after the tied parameter: the release lowers it
  reset_refinement_codes(10);
  Magnet r;
  // Codes start as 1, 2, 3. Releasing Rx_Fe2 makes the phase 1 and the reference 2, and the tied
  // parameter must take that lowered 2.
  r.read({"vary Rx_Fe2 MagPh_Fe2 Rx_Fe1", "equa Rx_Fe1 Rx_Fe2"});
  EXPECT_EQ(r.at(1).skr_code(1, 1), 2);
  EXPECT_EQ(r.at(2).skr_code(1, 1), 2);
  EXPECT_EQ(r.at(2).mphas_code(1), 1);
}

TEST(DomainPopulations, CodedInDomainOrderAndTied) {
  reset_refinement_codes(10);
  Magnet m;
  // The words are in reverse order, but codes follow the domains.
  m.read({"vary Magd magdom2 magdom1"});
  ASSERT_FALSE(Parser_Error_Flag) << parser_message();
  EXPECT_EQ(m.domains.population_code(1, 1), 1);
  EXPECT_EQ(m.domains.population_code(1, 2), 2);
  EXPECT_EQ(name(1), "magdom1");
  EXPECT_EQ(Param_Bounds(2, 1), 1.0f);
  EXPECT_FLOAT_EQ(Param_Bounds(3, 1), 0.01f);
  EXPECT_EQ(Param_Condition(1), 1);
  EXPECT_EQ(Param_Owner(1), 0);
  // The vary line changes no code here, since magdom1 is refined already; it is needed to make the
  // equal line read as one of populations.
  m.read({"vary Magd magdom1", "equa magdom1 magdom2"});  // a domain EQUAL after a Magd piece
  ASSERT_FALSE(Parser_Error_Flag) << parser_message();
  EXPECT_EQ(m.domains.population_code(1, 2), 1);
  EXPECT_EQ(Num_Refinable, 1);
  // The last piece is now Rxyz, so the equal line goes to the atom reader, where a name without
  // "_" is refused.
  m.read({"vary Rxyz Fe1", "equa magdom1 magdom2"});
  EXPECT_EQ(parser_message(), "The name magdom1 does not fit any known code-name of Korvlib");
  reset_refinement_codes(10);
  Magnet w;
  w.read({"vary magdom2"});  // the piece reads as Magd
  EXPECT_EQ(w.domains.population_code(1, 2), 1);
  // The bare option word equals no population label, so neither line selects anything and the
  // count stays.
  w.read({"vary Magd", "fix Magd"});
  EXPECT_EQ(Num_Refinable, 1);
}

TEST(DomainPopulations, EqualFailures) {
  struct Case {
    std::string line;
    std::string message;
  };
  // Upper-case MAGDOM1 fails because the search is for a lower-case "d". The two unknown labels
  // stand once in the reference and once in the target place.
  const Case cases[] = {
      {"equa MAGDOM1 magdom2", "The name MAGDOM1 does not fit any known code-name of Korvlib"},
      {"equa magdom9 magdom2", " Domain label not found for magdom9"},
      {"equa magdom1 magdom7", " Domain label not found for magdom7"},
      {"equa magdom1", "EQUAL keyword needs two labels: magdom1"},
  };
  for (const Case& c : cases) {
    reset_refinement_codes(10);
    Magnet m;
    m.read({"vary Magd magdom1 magdom2", c.line});
    EXPECT_TRUE(Parser_Error_Flag) << c.line;
    EXPECT_EQ(parser_message(), c.message);
    EXPECT_EQ(m.domains.population_code(1, 1), 1) << "populations keep their codes";
    EXPECT_EQ(m.domains.population_code(1, 2), 2);
  }
}

// An equal-line word names a population by its first "d" and the eight
// characters after it; the rest of the word does not count.
TEST(DomainPopulations, EqualWordsCountToEightAfterTheirD) {
  reset_refinement_codes(10);
  Magnet m;
  m.domains.labels(1, 2) = fixed_text("ad12345678", 10);
  // The "d" is the second character, so ten characters of the equal word count and "xyz" is
  // dropped. The vary line has no such cut and needs the whole label.
  m.read({"vary Magd magdom1 ad12345678", "equa magdom1 ad12345678xyz 0.5"});
  ASSERT_FALSE(Parser_Error_Flag) << parser_message();
  EXPECT_EQ(m.domains.population_code(1, 2), 1);
  EXPECT_FLOAT_EQ(m.domains.population_mult(1, 2), 0.5f);
  EXPECT_EQ(Num_Refinable, 1);
}

// A reference population that is not refined: the tied one is released,
// takes the reference code 0 and still the factor as multiplier.
TEST(DomainPopulations, EqualToAFixedReferenceKeepsTheFactor) {
  reset_refinement_codes(10);
  Magnet m;
  // The target's code 1 is removed before the reference's 0 is copied, which leaves the table
  // empty.
  m.read({"vary Magd magdom2", "equa magdom1 magdom2 0.5"});
  ASSERT_FALSE(Parser_Error_Flag) << parser_message();
  EXPECT_EQ(m.domains.population_code(1, 1), 0);
  EXPECT_EQ(m.domains.population_code(1, 2), 0);
  EXPECT_FLOAT_EQ(m.domains.population_mult(1, 2), 0.5f);
  EXPECT_EQ(Num_Refinable, 0);
  EXPECT_EQ(Relation_Count, 1);
  // Neither population refined: the tied one still takes the factor, and
  // the relation counts.
  struct Case { const char* equal; int tied; float mult; };
  for (const Case& c : {Case{"equa magdom1 magdom2 0.25", 2, 0.25f}, Case{"equa magdom2 magdom1 2", 1, 2.0f}}) {
    reset_refinement_codes(10);
    Magnet f;
    // "vary Magd" selects no population; it only makes the following equal line one of
    // populations.
    f.read({"vary Magd", c.equal});
    ASSERT_FALSE(Parser_Error_Flag) << c.equal << ": " << parser_message();
    EXPECT_EQ(f.domains.population_code(1, c.tied), 0) << c.equal;
    EXPECT_FLOAT_EQ(f.domains.population_mult(1, c.tied), c.mult) << c.equal;
    EXPECT_EQ(Relation_Count, 1) << c.equal;
  }
}

TEST(DomainPopulations, EmptyPieceWithChiralityRunsChiralityFastest) {
  reset_refinement_codes(10);
  Magnet m;
  m.domains.chirality = true;
  // Called directly because the option word keeps a Magd piece from a line from being empty.
  Read_Domain_Piece(4, "var", "", m.domains);
  ASSERT_FALSE(Parser_Error_Flag) << parser_message();
  EXPECT_EQ(m.domains.population_code(1, 1), 1);
  EXPECT_EQ(m.domains.population_code(2, 1), 2);
  EXPECT_EQ(m.domains.population_code(1, 2), 3);
  EXPECT_EQ(m.domains.population_code(2, 2), 4);
  Set_Domain_Codes(2, "var", 1, 1, 0, 0, 0, 0, m.domains);
  EXPECT_EQ(parser_message(), "Option not defined");
  Set_Domain_Codes(4, "fix", 0, 1, 0, 0, 0, 0, m.domains);
  EXPECT_EQ(parser_message(), "Number of domains no defined");
  // The arguments are domain, then chirality, while the arrays take chirality first. This fixes
  // population (2, 1) with code 2, so the population (1, 2) drops from 3 to 2.
  Set_Domain_Codes(4, "fix", 1, 2, 0, 0, 0, 0, m.domains);
  EXPECT_EQ(m.domains.population_code(1, 2), 2);
  EXPECT_EQ(Num_Refinable, 3);
}

TEST(MagneticInstructions, SetMagneticAtomCodesActsOnFixAndVarOnly) {
  for (const char* key : {"var", "VAR", "Var", "va"}) {
    SCOPED_TRACE(key);
    reset_refinement_codes(10);
    Magnet m;
    Set_Magnetic_Atom_Codes(1, key, 1, 0, 0, 0, 0, 0, m.atoms);
    EXPECT_FALSE(Parser_Error_Flag) << parser_message();
    EXPECT_EQ(Num_Refinable, std::string(key) == "var" ? 3 : 0);
    // Adds the three real parts for the keys that did nothing and changes nothing after "var", so
    // the rest of the loop starts from the same state.
    Set_Magnetic_Atom_Codes(1, "var", 1, 0, 0, 0, 0, 0, m.atoms);
    Set_Magnetic_Atom_Codes(1, "FIX", 1, 0, 0, 0, 0, 0, m.atoms);
    EXPECT_EQ(Num_Refinable, 3);
    // All three go although each removal renumbers those that remain.
    Set_Magnetic_Atom_Codes(1, "fix", 1, 0, 0, 0, 0, 0, m.atoms);
    EXPECT_EQ(Num_Refinable, 0);
  }
}

// One population by its domain and chirality: a domain past the count or
// the second chirality with the chirality off is coded all the same; the
// key is "fix" or "var" exactly, so "VAR" changes nothing.
TEST(DomainPopulations, SetDomainCodesCases) {
  struct Case {
    const char* key;
    int domain, chirality;
    int entries;  // table entries after the call
    const char* message;
  };
  // Domain 24 is accepted and 25 refused, which pins the limit of the record's slots. "vary" works
  // because only its first three characters are compared.
  const Case cases[] = {
      {"var", 4, 1, 1, ""},
      {"var", 1, 2, 1, ""},
      {"var", 24, 2, 1, ""},
      {"var", 0, 1, 0, "Number of domains no defined"},
      {"var", -3, 1, 0, "Number of domains no defined"},
      {"var", 25, 1, 0, "Number of domains no defined"},
      {"var", 1, 3, 0, "Number of domains no defined"},
      {"VAR", 1, 1, 0, ""},
      {"Var", 2, 1, 0, ""},
      {"va", 1, 1, 0, ""},
      {"vary", 1, 1, 1, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.key) + " " + std::to_string(c.domain) + " " + std::to_string(c.chirality));
    reset_refinement_codes(10);
    Magnet m;
    m.domains.domain_count = 1;
    // The refused cases carry indices outside the arrays, so the label and value are set for valid
    // slots only.
    if (c.domain >= 1 && c.domain <= Max_Mag_Domains && c.chirality >= 1 && c.chirality <= 2) {
      m.domains.labels(c.chirality, c.domain) = fixed_text("magdomq", 10);
      m.domains.populations(c.chirality, c.domain) = 0.25f;
    }
    Set_Domain_Codes(4, c.key, c.domain, c.chirality, 0.0f, 1.0f, 0.01f, 1, m.domains);
    EXPECT_EQ(parser_message(), c.message);
    ASSERT_EQ(Num_Refinable, c.entries);
    if (c.entries == 1) {
      EXPECT_EQ(m.domains.population_code(c.chirality, c.domain), 1);
      EXPECT_FLOAT_EQ(m.domains.population_mult(c.chirality, c.domain), 1.0f);
      EXPECT_FLOAT_EQ(Param_Value(1), 0.25f);
      EXPECT_EQ(name(1), "magdomq");
      // "FIX" leaves it; "fix" removes it where the removal looks, over the
      // populations in use
      Set_Domain_Codes(4, "FIX", c.domain, c.chirality, 0, 0, 0, 0, m.domains);
      EXPECT_EQ(Num_Refinable, 1);
      // With one domain and chirality off, (1, 1) is the single population in use; elsewhere the
      // code and its table entry survive the fix.
      const bool in_use = c.domain == 1 && c.chirality == 1;
      Set_Domain_Codes(4, "fix", c.domain, c.chirality, 0, 0, 0, 0, m.domains);
      EXPECT_EQ(Num_Refinable, in_use ? 0 : 1);
      EXPECT_EQ(m.domains.population_code(c.chirality, c.domain), in_use ? 0 : 1);
    }
  }
}

// The running number goes on past the populations in use.
TEST(DomainPopulations, ByIndexPastTheDomainsInUse) {
  reset_refinement_codes(10);
  Magnet m;  // two domains, chirality off
  // Chirality off means one population per domain, so index 3 is domain 3, one past the two in
  // use. Index 0 maps to domain 0 and is refused.
  Set_Domain_Codes_By_Index(4, "var", 3, 0, 0, 0, 0, m.domains);
  ASSERT_FALSE(Parser_Error_Flag) << parser_message();
  EXPECT_EQ(m.domains.population_code(1, 3), 1);
  Set_Domain_Codes_By_Index(4, "var", 0, 0, 0, 0, 0, m.domains);
  EXPECT_EQ(parser_message(), "Number of domains no defined");
}

TEST(StateVectorToMagnetic, FrameSelectsTheArrays) {
  // The frame name is compared with its case: "spherical_frame" gives the same results as the
  // crystal frame.
  for (const char* frame : {"Spherical_Frame", "Crystal_Frame", "spherical_frame"}) {
    reset_refinement_codes(10);
    Magnet m;
    // Entries 1 to 4 are Rx, the phase, the second basis coefficient and the population; the loop
    // below gives them 0.25, 0.5, 0.75 and 1.0.
    m.read({"vary Rx_Fe1 MagPh_Fe1 C2_Fe1 Magd magdom1"});
    ASSERT_EQ(Num_Refinable, 4);
    for (int k = 1; k <= 4; ++k) {
      Param_Value(k) = 0.25f * k;
      Param_Sigma(k) = 0.01f * k;
    }
    // The value becomes -2 x 0.25 = -0.5, while the deviation uses the size of the multiplier and
    // stays positive.
    m.at(1).skr_mult(1, 1) = -2.0f;
    Magnetic_Symmetry_Type s;
    s.coefficient_frame = fixed_text(frame, 15);
    State_Vector_To_Magnetic(m.atoms, 'V', s, m.domains);
    ASSERT_FALSE(Parser_Error_Flag);
    const bool spherical = std::string(frame) == "Spherical_Frame";
    SCOPED_TRACE(frame);
    EXPECT_FLOAT_EQ(spherical ? m.at(1).spher_skr(1, 1) : m.at(1).skr(1, 1), -0.5f);
    // The array of the frame not selected keeps its starting value, 1.1 for the Cartesian or 11
    // for the spherical part.
    EXPECT_FLOAT_EQ(spherical ? m.at(1).skr(1, 1) : m.at(1).spher_skr(1, 1), spherical ? 1.1f : 11.0f);
    EXPECT_FLOAT_EQ(spherical ? m.at(1).spher_skr_std(1, 1) : m.at(1).skr_std(1, 1), 0.02f);  // |-2| x 0.01
    EXPECT_FLOAT_EQ(m.at(1).mphas(1), 0.5f);
    EXPECT_FLOAT_EQ(m.at(1).cbas(2, 1), 0.75f);
    EXPECT_FLOAT_EQ(m.domains.populations(1, 1), 1.0f);
    EXPECT_FLOAT_EQ(m.domains.population_std(1, 1), 0.04f);
    EXPECT_FLOAT_EQ(m.domains.populations(2, 1), 0.3f);  // chirality off: second population untouched
  }
}

TEST(MagneticRefinableCodes, RowsNamedByTheFrame) {
  reset_refinement_codes(10);
  Magnet m;
  m.domains.chirality = true;
  // Chirality has to be on before this read, since "magdom2c" belongs to the second chirality and
  // would otherwise match nothing.
  m.read({"vary Ry_Fe1 C3_Fe2", "vary Magd magdom2c"});
  ASSERT_EQ(Num_Refinable, 3);
  Magnetic_Symmetry_Type s;
  s.coefficient_frame = fixed_text("Spherical_Frame", 15);
  const std::vector<std::string> lines =
      test::unit_lines(44, [&](int u) { Write_Magnetic_Refinable_Codes(m.atoms, m.domains, s, u); });
  // Five leading lines and one row for each of the three parameters.
  ASSERT_EQ(lines.size(), 8u);
  EXPECT_EQ(lines[1], " => Refinable Parameters:     3");
  // Coded through Ry_, the row is still named Rphi_, because the names follow the frame and not
  // the word of the instruction.
  EXPECT_EQ(lines[5].substr(0, 18), "    Rphi_Fe1     1");
  EXPECT_EQ(lines[6].substr(0, 18), "    C3_Fe2       2");
  EXPECT_EQ(lines[7].substr(0, 18), "    magdom2c     3");
  // Code-Name in columns 27-32; 33-38 are blanks before the value.
  EXPECT_EQ(lines[7].substr(26, 12), "magdom      ");
  // The population keeps its code, but with chirality off its row is left out, which gives seven
  // lines instead of eight.
  m.domains.chirality = false;
  s.coefficient_frame = fixed_text("Crystal_Frame", 15);
  const std::vector<std::string> again =
      test::unit_lines(44, [&](int u) { Write_Magnetic_Refinable_Codes(m.atoms, m.domains, s, u); });
  ASSERT_EQ(again.size(), 7u);
  EXPECT_EQ(again[5].substr(0, 18), "    Ry_Fe1       1");
}

// After a failing equal line the reading goes on; its error stays until a
// later instruction line clears it.
TEST(MagneticInstructions, AnEqualLineErrorStaysUntilALaterLineClearsIt) {
  struct Case {
    std::vector<std::string> lines;
    std::string message;  // empty: no error at the end
  };
  // In the first case the valid vary line clears the earlier error. In the second the error comes
  // last and stays, and in the third the later equal line replaces the first message with its own.
  const Case cases[] = {
      {{"equa Rx_Fe1", "vary Rx_Fe2"}, ""},
      {{"vary Rx_Fe2", "equa Rx_Fe1"}, "EQUAL keyword needs two labels: Rx_Fe1"},
      {{"equa Rx_Fe1", "vary Rx_Fe2", "equa Ry_Fe1"}, "EQUAL keyword needs two labels: Ry_Fe1"},
  };
  for (const Case& k : cases) {
    reset_refinement_codes(10);
    Magnet x;
    x.read(k.lines);
    EXPECT_EQ(Parser_Error_Flag, !k.message.empty()) << k.lines.front();
    if (!k.message.empty()) {
      EXPECT_EQ(parser_message(), k.message);
    }
    EXPECT_EQ(Num_Refinable, 1) << "the vary line is read";
  }
}

}  // namespace korv_refinement_codes_magnetic_test

}  // namespace korv
