// Helixgrp's views on the magnetic space-group database: groups by number
// and symbol, their operators with time inversion, the family and system
// lists, orbits with moments and the output file, checked against the
// groups' known numbers, types and symmetry.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "helixgrp_views.h"
#include "korv_io_replace.h"
#include "korv_magnetic_database.h"
#include "korv_test_files.h"
#include "korv_test_oracle.h"

namespace helixgrp_views_test {

using namespace helixgrp;
namespace fs = std::filesystem;

struct Database : ::testing::Test {
  static void SetUpTestSuite() {
    setenv("PRAVELIN", KORV_SUITE, 1);
    korv::Load_Magnetic_Database_Text();
  }
  void SetUp() override { ASSERT_FALSE(korv::MagDatabase_Error_Flag) << korv::MagDatabase_Error_Message; }
};

// The lines of a report (CR LF separated); a final line end gives a last
// empty entry.
std::vector<std::string> lines(const std::string& report) {
  std::vector<std::string> out;
  std::size_t start = 0;
  for (;;) {
    const std::size_t end = report.find("\r\n", start);
    if (end == std::string::npos) {
      out.push_back(report.substr(start));
      return out;
    }
    out.push_back(report.substr(start, end - start));
    start = end + 2;
  }
}

int count_of(const std::string& text, const std::string& what) {
  int n = 0;
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

TEST_F(Database, GoBuildsTheGroupAndKeepsTheLastGoodOne) {
  Helixgrp_State s;
  // A blank field: only the message.
  Go_Outcome r = Go(s, "   ", "a,b,c;0,0,0");
  EXPECT_FALSE(r.shown);
  ASSERT_EQ(r.errors.size(), 1u);
  EXPECT_EQ(r.errors[0], "The symbol or the number of a group must be given");
  // A symbol of no group before any success: the message, empty fields.
  r = Go(s, "Q 9 z", "a,b,c;0,0,0");
  EXPECT_TRUE(r.shown);
  EXPECT_EQ(r.errors.size(), 1u);
  EXPECT_EQ(r.info.number, 0);
  EXPECT_EQ(r.info.bns_symbol, "");
  EXPECT_EQ(s.report, "\r\nSetting: \r\n\r\n");
  // Sequence number 6 is P-1' (BNS 2.6): triclinic, two operators, the
  // inversion combined with time reversal, no centring vector.
  r = Go(s, "6", "a, b, c; 0, 0, 0");
  EXPECT_TRUE(r.errors.empty()) << r.errors[0];
  EXPECT_EQ(r.info.number, 6);
  EXPECT_EQ(r.info.bns_symbol, "P-1'");
  EXPECT_EQ(r.info.crystal_system, "Triclinic");
  EXPECT_EQ(r.info.multiplicity, 2);
  EXPECT_EQ(s.report, "\r\nSetting: a,b,c;0,0,0\r\n\r\n");
  // A failed build keeps P-1' and shows it again.
  r = Go(s, "Q 9 z", "");
  EXPECT_EQ(r.errors.size(), 1u);
  EXPECT_EQ(r.info.number, 6);
  // I-centred BNS 71.533 Immm: one centring vector (1/2,1/2,1/2); its
  // black-white relative I_cmmm' (an anti-centring) by its symbol.
  r = Go(s, "Immm", "a,b,c;0,0,0");
  ASSERT_TRUE(r.errors.empty()) << r.errors[0];
  EXPECT_EQ(r.info.crystal_system, "Orthorhombic");
  EXPECT_EQ(r.info.multiplicity, 16);
  EXPECT_NE(s.report.find("   Lattice centring vector #   1   (1/2,1/2,1/2)"), std::string::npos) << s.report;
}

TEST_F(Database, OperatorsCarryTheirTimeInversionAndPrimedSymbols) {
  Helixgrp_State s;
  List_Symmetry_Operators(s);  // before any group: the header, the rule and two line ends
  EXPECT_EQ(s.report, "\r\n Full List of Symmetry Operators and Symbols of Group: \r\n " + std::string(66, '=') + "\r\n\r\n");
  ASSERT_TRUE(Go(s, "6", "a,b,c;0,0,0").errors.empty());
  List_Symmetry_Operators(s);
  const std::vector<std::string> l = lines(s.report);
  // An empty line, the header, the rule, two empty lines, one line per
  // operator, the last without a line end.
  ASSERT_EQ(l.size(), 7u) << s.report;
  EXPECT_EQ(l[0], "");
  EXPECT_EQ(l[1], " Full List of Symmetry Operators and Symbols of Group: P-1'");
  EXPECT_EQ(l[3], "");
  EXPECT_EQ(l[4], "");
  // Operator text from column 14, the symbol from column 45.
  EXPECT_EQ(l[5].substr(0, 13), "SymmOp   1:  ");
  EXPECT_EQ(l[5].substr(13, 8), "x,y,z, 1");
  EXPECT_EQ(l[5].substr(44), "Symbol: 1");
  EXPECT_EQ(l[6].substr(13, 12), "-x,-y,-z,-1 ");
  EXPECT_EQ(l[6].substr(44), "Symbol: -1' 0,0,0");
}

TEST_F(Database, FamiliesAndSystemsListTheDatabase) {
  std::string report;
  // The BNS family of P2_1/c (number 14): ten groups, 14.75 to 14.84.
  List_Family_Groups(report, "14");
  EXPECT_EQ(count_of(report, " -> Group Number: "), 10) << report;
  EXPECT_NE(report.find(" BNS: 14.75"), std::string::npos);
  EXPECT_NE(report.find(" BNS: 14.84"), std::string::npos);
  EXPECT_NE(report.find("  #  10 -> Group Number: "), std::string::npos);
  // Its five type-4 groups, 14.80 to 14.84, have a transformation line each...
  EXPECT_EQ(count_of(report, "    Type:4"), 5);
  EXPECT_EQ(count_of(report, "           OG-BNS transformation: "), 5);
  // ... and the same family found by the symbol of one of its groups.
  std::string by_symbol;
  List_Family_Groups(by_symbol, "P2_1/c");
  EXPECT_EQ(by_symbol.substr(by_symbol.find("\r\n", 2)), report.substr(report.find("\r\n", 2)));
  // A number typed after blanks or before a comma is still read as one.
  for (const char* t : {"  14", "14, 2"}) {
    List_Family_Groups(by_symbol, t);
    EXPECT_EQ(by_symbol.substr(by_symbol.find("\r\n", 2)), report.substr(report.find("\r\n", 2))) << t;
  }
  // A number of no family and a text of no symbol: the header only.
  for (const char* t : {"999", "no such group"}) {
    List_Family_Groups(report, t, true);
    EXPECT_EQ(count_of(report, "Group Number"), 0) << t;
    EXPECT_NE(report.find(" List of the OG Family of Magnetic Space Group: "), std::string::npos);
  }
  // Triclinic, all types: P1, P11', P_S1, P-1, P-11', P-1', P_S-1 with the
  // two type-4 groups' transformations.
  List_Magnetic_Groups(report, 1, 1);
  const std::vector<std::string> l = lines(report);
  EXPECT_EQ(l[1], " List of Magnetic Space Group of all types for Crystal System: Triclinic   ");
  EXPECT_EQ(count_of(report, " -> Number: "), 7);
  EXPECT_EQ(count_of(report, "OG-BNS transformation"), 2);
  EXPECT_NE(report.find("  #   7 -> Number:    7 BNS: 2.7"), std::string::npos) << report;
  // Cubic type 3 only: every line of type 3, numbered from 1 within the list.
  List_Magnetic_Groups(report, 7, 4);
  EXPECT_EQ(lines(report)[1], " List of Magnetic Space Group of type: 3 for Crystal System: Cubic       ");
  EXPECT_EQ(count_of(report, " -> Number: "), count_of(report, "  Type:3"));
  EXPECT_NE(report.find("  #   1 -> Number: "), std::string::npos);
  EXPECT_EQ(count_of(report, "OG-BNS"), 0);
}

// The database by type over the seven systems: 230 colourless, 230 grey,
// 674 black-white of type 3 and 517 of type 4 (Litvin's 1651 groups), the
// systems' sequence ranges without gap.
TEST_F(Database, TypeCountsOverTheSystems) {
  int by_type[5] = {};
  int all = 0;
  std::string report;
  for (int system = 1; system <= 7; ++system) {
    List_Magnetic_Groups(report, system, 1);
    all += count_of(report, " -> Number: ");
    for (int t = 1; t <= 4; ++t) {
      List_Magnetic_Groups(report, system, t + 1);
      by_type[t] += count_of(report, " -> Number: ");
    }
  }
  EXPECT_EQ(all, 1651);
  EXPECT_EQ(by_type[1], 230);
  EXPECT_EQ(by_type[2], 230);
  EXPECT_EQ(by_type[3], 674);
  EXPECT_EQ(by_type[4], 517);
  // A type-4 group by its BNS and by its OG symbol: BNS 14.80 P_a2_1/c is
  // OG 14.6.91 P_2a2_1/c, one group.
  Helixgrp_State s;
  const Go_Outcome bns = Go(s, "P_a2_1/c", "a,b,c;0,0,0");
  ASSERT_TRUE(bns.errors.empty()) << bns.errors[0];
  const Go_Outcome og = Go(s, "P_2a2_1/c", "a,b,c;0,0,0");
  ASSERT_TRUE(og.errors.empty()) << og.errors[0];
  EXPECT_GT(bns.info.number, 0);
  EXPECT_EQ(og.info.number, bns.info.number);
  EXPECT_EQ(og.info.og_symbol, "P_2a2_1/c");
  EXPECT_EQ(og.info.crystal_system, "Monoclinic");
}

// The operators Go! builds, with their time inversion, against spglib's
// magnetic database (its UNI numbers are the sequence numbers, in the BNS
// setting): the same set of (R, t mod 1, time reversal), up to the choice
// of origin, for a sample of groups of every system and type.
TEST_F(Database, OperatorsAgreeWithSpglib) {
  if (!korv_test_oracle::have_module("spglib")) GTEST_SKIP() << "spglib not installed";
  std::vector<int> groups = {2, 6, 7, 87, 444, 546, 1262, 1651};
  for (int n = 25; n <= 1651; n += 75) groups.push_back(n);
  std::string script = "import spglib\n";
  for (int n : groups)
    script += "d = spglib.get_magnetic_symmetry_from_database(" + std::to_string(n) +
              ")\nprint(len(d['rotations']))\n"
              "for r, t, tr in zip(d['rotations'], d['translations'], d['time_reversals']):\n"
              "    print(*r.flatten(), *[round(x % 1.0, 4) % 1.0 for x in t], int(tr))\n";
  const std::vector<double> v = korv_test_oracle::run_numbers(script, "helixgrp_ops");
  ASSERT_FALSE(v.empty());
  using Op = std::array<long, 13>;  // rotation, translation in 1/10000, time reversal
  std::size_t at = 0;
  for (int n : groups) {
    SCOPED_TRACE(n);
    ASSERT_LT(at, v.size());
    const int count = static_cast<int>(v[at++]);
    std::vector<Op> theirs, ours;
    for (int i = 0; i < count; ++i, at += 13) {
      Op o{};
      for (int k = 0; k < 13; ++k) o[static_cast<std::size_t>(k)] = std::lround(k >= 9 && k < 12 ? v[at + k] * 10000.0 : v[at + k]);
      theirs.push_back(o);
    }
    Helixgrp_State s;
    ASSERT_TRUE(Go(s, std::to_string(n), "a,b,c;0,0,0").errors.empty());
    for (int i = 1; i <= s.current.multiplicity; ++i) {
      Op o{};
      const korv::Sym_Oper_Type& op = s.current.ops(i);
      for (int r = 1; r <= 3; ++r)
        for (int c = 1; c <= 3; ++c) o[static_cast<std::size_t>(3 * (r - 1) + (c - 1))] = op.Rotation(r, c);
      for (int k = 1; k <= 3; ++k) {
        double t = std::fmod(static_cast<double>(op.Translation(k)), 1.0);
        if (t < 0) t += 1.0;
        o[static_cast<std::size_t>(8 + k)] = std::lround(t * 10000.0) % 10000;
      }
      o[12] = s.current.mag_ops(i).phase < 0.0f ? 1 : 0;
      ours.push_back(o);
    }
    for (auto& o : theirs) o[9] %= 10000, o[10] %= 10000, o[11] %= 10000;
    std::sort(theirs.begin(), theirs.end());
    // Groups with two origin choices are tabulated at the other origin by
    // spglib: the sets agree after a shift p of the origin in eighths,
    // (R, t) -> (R, t + R p - p).
    bool same = false;
    for (int shift = 0; shift < 512 && !same; ++shift) {
      const long p[3] = {1250L * (shift % 8), 1250L * ((shift / 8) % 8), 1250L * (shift / 64)};
      std::vector<Op> moved = ours;
      for (Op& o : moved)
        for (int k = 0; k < 3; ++k) {
          long t = o[static_cast<std::size_t>(9 + k)] - p[k];
          for (int c = 0; c < 3; ++c) t += o[static_cast<std::size_t>(3 * k + c)] * p[c];
          o[static_cast<std::size_t>(9 + k)] = ((t % 10000) + 10000) % 10000;
        }
      std::sort(moved.begin(), moved.end());
      same = moved == theirs;
    }
    EXPECT_TRUE(same) << "no origin shift maps the operators onto spglib's";
  }
}

TEST_F(Database, OrbitMomentsFollowTheMagneticSymmetry) {
  Helixgrp_State s;
  ASSERT_TRUE(Go(s, "6", "a,b,c;0,0,0").errors.empty());  // P-1'
  EXPECT_FALSE(Show_Magnetic_Orbit(s, "Enter coordinates & moments in this field as 6 real numbers"));
  EXPECT_FALSE(Show_Magnetic_Orbit(s, "0.1 0.2 0.3 1 0"));
  // NaN and a number beyond a float (an infinity) are numbers of the free
  // format: the orbit shows them as the library gives them.  The typed
  // position comes first with its moment; the inverted copy of (x, 0.2,
  // 0.3) is (-x, 0.8, 0.7), its moment the product of -1' with the typed
  // one, where 0 x NaN and 0 x Infinity are NaN in every component.
  const struct {
    const char* field;
    const char* first;
    const char* second;  // "" for none checked
  } unusual[] = {
      {"nan 0.2 0.3 1 2 3", "  1:        NaN  0.200000  0.300000  M=", ""},
      {"0.1 0.2 0.3 1 nan 3", "  1:   0.100000  0.200000  0.300000  M=   1.000000       NaN  3.000000",
       "  2:   0.900000  0.800000  0.700000  M=        NaN       NaN       NaN"},
      {"0.1 0.2 0.3 1 2 1e308", "  1:   0.100000  0.200000  0.300000  M=   1.000000  2.000000  Infinity",
       "  2:   0.900000  0.800000  0.700000  M=        NaN       NaN -Infinity"},
  };
  for (const auto& u : unusual) {
    ASSERT_TRUE(Show_Magnetic_Orbit(s, u.field)) << u.field;
    const std::vector<std::string> got = lines(s.report);
    ASSERT_GE(got.size(), 5u) << s.report;
    EXPECT_EQ(got[4].rfind(u.first, 0), 0u) << u.field << "\n" << s.report;
    if (*u.second) {
      ASSERT_GE(got.size(), 6u) << s.report;
      EXPECT_EQ(got[5], u.second) << u.field;
    }
  }
  // Large numbers make an orbit; a moment of -999 fills its F10.6 field
  // with asterisks, and every line keeps its 70 characters.
  ASSERT_TRUE(Show_Magnetic_Orbit(s, "150 0.2 0.3 1 2 -999"));
  for (const std::string& line : lines(s.report))
    if (line.find("M=") != std::string::npos) {
      EXPECT_EQ(line.size(), 70u) << line;
    }
  EXPECT_NE(s.report.find("  1: 150.000000  0.200000  0.300000  M=   1.000000  2.000000**********"), std::string::npos)
      << s.report;
  // A general position: the inverted copy carries the reversed moment
  // (inversion leaves an axial vector, time reversal turns it).
  ASSERT_TRUE(Show_Magnetic_Orbit(s, "0.1,0.2,0.3,1,2,3,99"));
  std::vector<std::string> l = lines(s.report);
  ASSERT_EQ(l.size(), 7u) << s.report;
  EXPECT_EQ(l[1], "  Equivalent positions and moments of the atom provided in Orbit of an Atom");
  EXPECT_EQ(l[2], "  " + std::string(73, '='));
  EXPECT_EQ(l[4], "  1:   0.100000  0.200000  0.300000  M=   1.000000  2.000000  3.000000");
  EXPECT_EQ(l[5], "  2:   0.900000  0.800000  0.700000  M=  -1.000000 -2.000000 -3.000000");
  EXPECT_EQ(l[6], "");  // the report ends with a line end
  // A grey group (P11', sequence 2) carries no moment anywhere.
  Helixgrp_State grey;
  ASSERT_TRUE(Go(grey, "2", "a,b,c;0,0,0").errors.empty());
  ASSERT_TRUE(Show_Magnetic_Orbit(grey, "0.1 0.2 0.3 1 2 3"));
  EXPECT_NE(grey.report.find("M=   0.000000  0.000000  0.000000"), std::string::npos) << grey.report;
  EXPECT_EQ(grey.report.find("1.000000"), std::string::npos) << grey.report;
  // On the centre of -1' no moment survives.
  ASSERT_TRUE(Show_Magnetic_Orbit(s, "0 0 0 1 2 3"));
  l = lines(s.report);
  ASSERT_GE(l.size(), 5u);
  EXPECT_EQ(l[4], "  1:   0.000000  0.000000  0.000000  M=   0.000000  0.000000  0.000000");
}

TEST_F(Database, FullInfoAndTheOutputFile) {
  const korv::test::Scratch_Dir dir("helixgrp_views");
  const fs::path here = fs::current_path();
  fs::current_path(dir.path);
  korv::test::write_file(Output_File_Name, "an old file\n");
  Helixgrp_State s;
  std::string error;
  EXPECT_FALSE(Full_Group_Info(s, 0, "a,b,c;0,0,0", false, error));
  EXPECT_EQ(error, "Bad Magnetic Space Group Number");
  EXPECT_FALSE(Full_Group_Info(s, 1652, "a,b,c;0,0,0", false, error));
  EXPECT_FALSE(Full_Group_Info(s, 6, "p,q,r;0,0,0", false, error));
  EXPECT_FALSE(error.empty());

  Check_Output_File(s, true, error);  // ticked: the old file replaced
  EXPECT_TRUE(error.empty());
  EXPECT_TRUE(s.file_output_on);
  ASSERT_TRUE(Go(s, "6", "a,b,c;0,0,0").errors.empty());
  ASSERT_TRUE(Full_Group_Info(s, 6, "a,b,c;0,0,0 and more", false, error)) << error;
  const std::vector<std::string> l = lines(s.report);
  EXPECT_EQ(l[1], " Full information on Magnetic Space Group: 2.6         ");  // 12 characters as stored
  EXPECT_EQ(l[2], " " + std::string(49, '='));
  EXPECT_NE(s.report.find("P-1'"), std::string::npos);
  List_Family_Groups(s.report, "2");  // never copied by itself
  Check_Output_File(s, false, error);  // cleared: closed for good
  EXPECT_FALSE(s.file_output_on);
  Check_Output_File(s, true, error);
  EXPECT_FALSE(s.file_output_on);
  ASSERT_TRUE(Go(s, "1", "a,b,c;0,0,0").errors.empty());
  fs::current_path(here);

  const std::string file = korv::test::read_file((dir.path / Output_File_Name).string());
  EXPECT_EQ(file.find("an old file"), std::string::npos);
  EXPECT_EQ(file.rfind("  " + std::string(45, '-') + "\n        Output of the program Helixgrp\n", 0), 0u) << file;
  // Go! wrote the view before it (empty) and its own; Full Info its entry.
  EXPECT_EQ(count_of(file, "Setting: a,b,c;0,0,0"), 1);
  EXPECT_EQ(count_of(file, " Full information on Magnetic Space Group: 2.6"), 1);
  EXPECT_EQ(file.find("BNS Family"), std::string::npos);
  EXPECT_EQ(file.find('\r'), std::string::npos);  // lines end as text lines of the file
}

// On a full disk the output file holds what it held before the write that
// failed, and the failure's reason is kept for the window; a first tick
// that cannot write leaves an older file as it was.
TEST_F(Database, OutputFileOnAFullDisk) {
  const korv::test::Scratch_Dir dir("helixgrp_full");
  const fs::path here = fs::current_path();
  fs::current_path(dir.path);
  korv::test::write_file(Output_File_Name, "an old file\n");
  Helixgrp_State s;
  std::string error;
  korv::io::set_write_fault(0);
  Check_Output_File(s, true, error);
  korv::io::set_write_fault(-1);
  EXPECT_NE(error.find("cannot write Spinlore.txt"), std::string::npos) << error;
  EXPECT_FALSE(s.file_output_on);
  EXPECT_EQ(korv::test::read_file(Output_File_Name), "an old file\n");

  Helixgrp_State t;
  Check_Output_File(t, true, error);
  ASSERT_TRUE(t.file_output_on) << error;
  ASSERT_TRUE(Go(t, "6", "a,b,c;0,0,0").errors.empty());
  const std::string copied = korv::test::read_file(Output_File_Name);
  EXPECT_NE(copied.find("Setting: a,b,c;0,0,0"), std::string::npos) << copied;
  korv::io::set_write_fault(static_cast<long long>(copied.size()) + 10);
  ASSERT_TRUE(Full_Group_Info(t, 6, "a,b,c;0,0,0", false, error)) << error;
  korv::io::set_write_fault(-1);
  EXPECT_NE(t.output_error.find("The view is not copied: cannot write Spinlore.txt"), std::string::npos)
      << t.output_error;
  EXPECT_EQ(korv::test::read_file(Output_File_Name), copied);
  fs::current_path(here);
}

}  // namespace helixgrp_views_test
