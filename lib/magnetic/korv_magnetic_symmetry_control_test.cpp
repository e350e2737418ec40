// Tests of Read_Magnetic_Space_Group: database mode, explicit mode with its
// checks, and database groups written in explicit mode and read back.
#include "korv_magnetic_symmetry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "korv_crystallographic_symmetry.h"
#include "korv_magnetic_database.h"
#include "korv_test_lines.h"
#include "korv_test_magnetic.h"
#include "korv_text.h"

namespace korv {
namespace korv_magnetic_symmetry_control_test {

using korv::test::Magnetic_Op_Key;
using korv::test::magnetic_op_key;
using korv::test::magnetic_op_set;
using korv::test::q48;

const std::string Suite = KORV_SUITE_DIR;
void use_suite() { setenv("PRAVELIN", Suite.c_str(), 1); }
std::string err() { return std::string(trimmed(MagSymmetry_Error_Message)); }

Array1<std::string> to_lines(const std::vector<std::string>& v) { return korv::test::line_array(v, 256); }

TEST(ReadMagneticSpaceGroup, DatabaseMode) {
  use_suite();
  Magnetic_Space_Group_Type g, ref;
  Set_Magnetic_Space_Group("Pn'm'a", "", ref, std::nullopt, std::nullopt, true);
  const auto lines = to_lines({
      "   Pn'm'a              <--Magnetic Space Group Symbol",
      "Transform to standard: a,b,c;0,0,0   <--Basis transformation from current to standard",
      "Parent space group: Pnma  IT_number:   62  <--Non-magnetic parent group",
      "Transform from Parent: a,b,c;0,0,0   <--Basis transformation from parent to current",
  });
  Read_Magnetic_Space_Group(lines, 1, 4, g, "database");
  ASSERT_FALSE(MagSymmetry_Error_Flag) << err();
  EXPECT_EQ(trimmed(g.bns_symbol), "Pn'm'a");
  EXPECT_EQ(magnetic_op_set(g), magnetic_op_set(ref));
  EXPECT_EQ(trimmed(g.parent_symbol), "Pnma");
  EXPECT_EQ(g.parent_number, 62);
  EXPECT_EQ(trimmed(g.from_parent), "a,b,c;0,0,0");

  // The setting is the way to the standard (read inversely): a half cell
  // text means a cell of twice the volume.  "<--nonmagnetic" switches a
  // "pcr" call to database mode.
  const auto doubled = to_lines({
      "Pn'm'a   <--Magnetic Space Group Symbol",
      "Transform to standard: 1/2a-1/2b,1/2a+1/2b,c;0,0,0 <--nonmagnetic cell",
  });
  Read_Magnetic_Space_Group(doubled, 1, 2, g, "PCR");
  ASSERT_FALSE(MagSymmetry_Error_Flag) << err();
  EXPECT_EQ(g.multiplicity, 16);
  EXPECT_EQ(g.centring_count, 2);

  // The group by its sequential number; without "<--" the first word after
  // the keyword is the setting.
  const auto bare = to_lines({std::to_string(ref.shubnikov_number) + " Magnetic Space Group",
                              "Transform to standard: a,b,c;0,0,0 and more"});
  Read_Magnetic_Space_Group(bare, 1, 2, g, "database");
  ASSERT_FALSE(MagSymmetry_Error_Flag) << err();
  EXPECT_EQ(trimmed(g.bns_symbol), "Pn'm'a");
  EXPECT_TRUE(g.standard_setting);

  const auto no_setting = to_lines({"Pn'm'a Magnetic Space Group", "nothing"});
  Read_Magnetic_Space_Group(no_setting, 1, 2, g, "database");
  EXPECT_EQ(err(), trimmed(" The transformation to standard is needed even if it is: a,b,c;0,0,0 "));
}

// The way to the standard is read inversely: 1/1000000a,b,c means a cell of
// 10^6 lattice points, 1000000a,b,c one of 10^-6 of a lattice point.  Both
// are errors (they used to search lattice points without end).
TEST(ReadMagneticSpaceGroup, SettingsBeyondACellChangeAreErrors) {
  use_suite();
  Magnetic_Space_Group_Type g;
  for (const char* setting : {"1/1000000a,b,c;0,0,0", "1000000a,b,c;0,0,0", "a,b,1/193c;0,0,0"}) {
    SCOPED_TRACE(setting);
    const auto lines = to_lines({"Pn'm'a   <--Magnetic Space Group Symbol",
                                 std::string("Transform to standard: ") + setting});
    Read_Magnetic_Space_Group(lines, 1, 2, g, "database");
    EXPECT_TRUE(MagSymmetry_Error_Flag);
    EXPECT_NE(err().find("determinant of the change of cell is out of range"), std::string::npos) << err();
  }
}

// Explicit lines: a header, counts, translations and operator lines.
std::vector<std::string> explicit_lines(const std::string& counts, const std::vector<std::string>& centrings,
                                        const std::vector<std::string>& antis, const std::vector<std::string>& ops) {
  std::vector<std::string> v = {"Pn'ma  number: 62.443  <--Magnetic Space Group Symbol",
                                "Transform to standard: a,b,c;0,0,0",
                                "Parent Space Group: Pnma  IT_number: 62",
                                "!Nsym  Cen  N_Clat  N_Ant", counts};
  if (!centrings.empty()) {
    v.push_back("! Centring vectors");
    v.insert(v.end(), centrings.begin(), centrings.end());
  }
  if (!antis.empty()) {
    v.push_back("! Anti-Centring vectors");
    v.insert(v.end(), antis.begin(), antis.end());
  }
  v.insert(v.end(), ops.begin(), ops.end());
  return v;
}

TEST(ReadMagneticSpaceGroup, ExplicitMode) {
  Magnetic_Space_Group_Type g;
  // 4 listed operators, inversion added, one centring: 16 operators.
  auto v = explicit_lines("4 2 1 0", {"0.5 0.5 0.0"}, {},
                          {"SYMM x,y,z +1", "! a comment between operators", "SYMM -x,-y,z -1",
                           "SYMM -x,y,-z -1", "SYMM x,-y,-z +1"});
  // Two-word layout: the time inversion after the last comma.
  for (std::string& s : v)
    if (s.rfind("SYMM", 0) == 0) s = s.substr(0, s.rfind(' ')) + "," + s.substr(s.rfind(' ') + 1);
  auto lines = to_lines(v);
  Read_Magnetic_Space_Group(lines, 1, lines.size(), g, "pcr");
  ASSERT_FALSE(MagSymmetry_Error_Flag) << err();
  EXPECT_EQ(g.multiplicity, 16);
  EXPECT_EQ(g.centre_kind, 2);
  EXPECT_EQ(g.reduced_op_count, 4);
  EXPECT_EQ(trimmed(g.bns_symbol), "Pn'ma");
  EXPECT_EQ(trimmed(g.bns_number), " 62.443");  // leading blank kept
  EXPECT_EQ(trimmed(g.parent_symbol), "Pnma");
  EXPECT_EQ(g.parent_number, 62);
  // 2'z: moment matrix -det(R) R = diag(1,1,-1); its inversion partner
  // -x,-y,-z ... keeps the moment part; the centred copy adds (1/2,1/2,0).
  EXPECT_EQ(g.mag_ops(2).rotation, Mat3i::from_rows({{1, 0, 0}, {0, 1, 0}, {0, 0, -1}}));
  EXPECT_EQ(g.mag_ops(2).phase, -1.0f);
  EXPECT_EQ(trimmed(g.op_symbols(6)), "x,y,-z");
  EXPECT_EQ(g.mag_ops(6).rotation, g.mag_ops(2).rotation);
  EXPECT_EQ(trimmed(g.op_symbols(10)), "-x+1/2,-y+1/2,z");

  // An anti-translation: type 4, reversed moment parts on its copies.
  lines = to_lines(explicit_lines("2 1 0 1", {}, {"0.0 0.0 0.5"}, {"SYMM x,y,z u,v,w", "SYMM -x,-y,z -u,-v,w"}));
  Read_Magnetic_Space_Group(lines, 1, lines.size(), g, "pcr");
  ASSERT_FALSE(MagSymmetry_Error_Flag) << err();
  EXPECT_EQ(g.multiplicity, 4);
  EXPECT_EQ(g.group_type, 4);
  EXPECT_EQ(trimmed(g.op_symbols(3)), "x,y,z+1/2");
  EXPECT_EQ(g.mag_ops(3).rotation, Mat3i::from_rows({{-1, 0, 0}, {0, -1, 0}, {0, 0, -1}}));
  EXPECT_EQ(g.mag_ops(3).phase, -1.0f);
  EXPECT_FALSE(g.mcif_symbols);

  // mx,my,mz notation: kept as such, or as u,v,w when a moment form is asked.
  lines = to_lines(explicit_lines("2 1 0 0", {}, {}, {"SYMM x,y,z mx,my,mz +1", "SYMM -x,-y,z mx,my,-mz -1"}));
  Read_Magnetic_Space_Group(lines, 1, lines.size(), g, "pcr");
  ASSERT_FALSE(MagSymmetry_Error_Flag) << err();
  EXPECT_TRUE(g.mcif_symbols);
  EXPECT_EQ(trimmed(g.mag_op_symbols(2)), "mx,my,-mz");
  Read_Magnetic_Space_Group(lines, 1, lines.size(), g, "pcr", std::string_view("uvw"));
  EXPECT_FALSE(g.mcif_symbols);
  EXPECT_EQ(trimmed(g.mag_op_symbols(2)), "u,v,-w");
}

TEST(ReadMagneticSpaceGroup, ExplicitModeHeaderAndTimeNotation) {
  // P2'/c': the symbol without a number, a parent without IT number, the
  // transformations, and operators given by their time inversion only.
  const auto lines = to_lines({"P2'/c'  Magnetic Space Group", "Transform to standard: a,b,c;0,0,0",
                               "Parent Space Group: P2/c", "Transform from Parent: 2a,b,c;0,0,0",
                               "!Nsym  Cen  N_Clat  N_Ant", "2 2 0 0", "SYMM x,y,z +1", "SYMM -x,y,-z+1/2 -1"});
  Magnetic_Space_Group_Type g;
  Read_Magnetic_Space_Group(lines, 1, lines.size(), g, "pcr");
  ASSERT_FALSE(MagSymmetry_Error_Flag) << err();
  EXPECT_EQ(trimmed(g.bns_symbol), "P2'/c'");
  EXPECT_EQ(trimmed(g.to_standard), "a,b,c;0,0,0");
  EXPECT_EQ(trimmed(g.parent_symbol), "P2/c");
  EXPECT_EQ(trimmed(g.from_parent), "2a,b,c;0,0,0");
  EXPECT_EQ(g.multiplicity, 4);
  EXPECT_EQ(g.centre_kind, 2);
  EXPECT_FALSE(g.mcif_symbols);
  // 2'y on an axial vector: 2y gives (-mx, my, -mz), the time inversion
  // reverses it: (mx, -my, mz).  Its inversion partner m'y at (x, -y, z+1/2)
  // acts alike on moments.
  const Mat3i primed_2y = Mat3i::from_rows({{1, 0, 0}, {0, -1, 0}, {0, 0, 1}});
  EXPECT_EQ(g.mag_ops(2).rotation, primed_2y);
  EXPECT_EQ(g.mag_ops(2).phase, -1.0f);
  EXPECT_EQ(g.ops(3).Rotation, Mat3i::from_rows({{-1, 0, 0}, {0, -1, 0}, {0, 0, -1}}));
  EXPECT_EQ(g.mag_ops(3).rotation, Mat3i::from_rows({{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}));
  EXPECT_EQ(trimmed(g.op_symbols(4)), "x,-y,z+1/2");
  EXPECT_EQ(g.mag_ops(4).rotation, primed_2y);
  EXPECT_EQ(trimmed(g.mag_op_symbols(4)), "u,-v,w");
}

// A first line without "number:": the symbol is the text before "Magnetic
// Space" (less its "<--"), and there is no number.
TEST(ReadMagneticSpaceGroup, SymbolWithoutNumber) {
  const struct {
    const char* line;
    const char* symbol;
  } cases[] = {
      {"P2'/c'  Magnetic Space Group", "P2'/c'"},
      {"Pn'ma  <--Magnetic Space Group Symbol", "Pn'ma"},
      {"  Pn'ma<--Magnetic Space Group Symbol", "Pn'ma"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    const auto lines = to_lines({c.line, "!Nsym  Cen  N_Clat  N_Ant", "1 1 0 0", "SYMM x,y,z,+1"});
    Magnetic_Space_Group_Type g;
    Read_Magnetic_Space_Group(lines, 1, lines.size(), g, "pcr");
    ASSERT_FALSE(MagSymmetry_Error_Flag) << err();
    EXPECT_EQ(std::string(trimmed(g.bns_symbol)), c.symbol);
    EXPECT_EQ(std::string(trimmed(g.bns_number)), "");
  }
}

// Any integer time inversion gives the moment matrix t det(R) R, and the
// notation is taken from the whole first operator line, its label included.
TEST(ReadMagneticSpaceGroup, TimeInversionAndNotationOfTheFirstLine) {
  const struct {
    const char* name;
    const char* op;
    Mat3i MR;
    float phase;  // +1 when MR = det(R) R
    bool mcif;
  } cases[] = {
      {"t = 2 on the identity", "SYMM x,y,z +2", Mat3i::from_rows({{2, 0, 0}, {0, 2, 0}, {0, 0, 2}}), -1.0f, false},
      // -1 has det -1: MR = 3 * (-1) * (-I) = 3 I.
      {"t = 3 on the inversion", "SYMM -x,-y,-z,3", Mat3i::from_rows({{3, 0, 0}, {0, 3, 0}, {0, 0, 3}}), -1.0f,
       false},
      {"t = 0", "SYMM -x,-y,z 0", Mat3i{}, -1.0f, false},
      {"t = -2 on 2z", "SYMM -x,-y,z -2", Mat3i::from_rows({{2, 0, 0}, {0, 2, 0}, {0, 0, -2}}), -1.0f, false},
      // "MX" in the label: mx,my,mz notation, the second word is the
      // moment part (2'y: mx,-my,mz).
      {"label with MX", "MX1 -x,y,-z x,-y,z", Mat3i::from_rows({{1, 0, 0}, {0, -1, 0}, {0, 0, 1}}), -1.0f, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Magnetic_Space_Group_Type g;
    const auto lines = to_lines(explicit_lines("1 1 0 0", {}, {}, {c.op}));
    Read_Magnetic_Space_Group(lines, 1, lines.size(), g, "pcr");
    ASSERT_FALSE(MagSymmetry_Error_Flag) << err();
    ASSERT_EQ(g.multiplicity, 1);
    EXPECT_EQ(g.mag_ops(1).rotation, c.MR);
    EXPECT_EQ(g.mag_ops(1).phase, c.phase);
    EXPECT_EQ(g.mcif_symbols, c.mcif);
  }
  // "u" in the label: u,v,w notation, so a two-word line has no moment
  // text and is refused instead of read as time inversion only.
  Magnetic_Space_Group_Type g;
  const auto lines = to_lines(explicit_lines("1 1 0 0", {}, {}, {"Symu x,y,z,+1"}));
  Read_Magnetic_Space_Group(lines, 1, lines.size(), g, "pcr");
  EXPECT_TRUE(MagSymmetry_Error_Flag);
  EXPECT_EQ(err(), " Error in Shubnikov operator: Symu x,y,z,+1");
}

TEST(ReadMagneticSpaceGroup, ExplicitModeRejects) {
  const std::vector<std::string> two = {"SYMM x,y,z +1", "SYMM -x,-y,-z +1"};
  const struct {
    const char* name;
    std::vector<std::string> lines;
    const char* mode;
    const char* message;  // start of the message
  } cases[] = {
      {"Cen 3", explicit_lines("2 3 0 0", {}, {}, two), "pcr", " The centrosymmetry code"},
      {"negative Nsym", explicit_lines("-2 1 0 0", {}, {}, two), "pcr", " Negative count"},
      {"Nsym 0", explicit_lines("0 1 0 0", {}, {}, two), "pcr", " The number of symmetry operators"},
      {"missing operator", explicit_lines("3 1 0 0", {}, {}, two), "pcr", " Missing symmetry operator lines"},
      {"unreadable counts", explicit_lines("2 x 0 0", {}, {}, two), "pcr", " The number of symmetry operators"},
      {"fractional count", explicit_lines("2.5 1 0 0", {}, {}, two), "pcr", " The number of symmetry operators"},
      // Counts no group has: 10^8 operators with 100 centrings would need
      // 4 x 10^10 entries (beyond an int, and beyond memory).
      {"huge counts", explicit_lines("100000000 2 100 100", {}, {}, two), "pcr",
       " The counts of the PCR file give 40200000000 operators, beyond a 32-bit count! "},
      // 193 centrings are read (their vectors are then missing here).
      {"many centrings", explicit_lines("2 1 193 0", {}, {}, two), "pcr", " 'Centring vectors' line"},
      {"missing centrings", explicit_lines("2 1 1 0", {}, {}, two), "pcr", " 'Centring vectors' line"},
      {"missing anti-centrings", explicit_lines("2 1 0 1", {}, {}, two), "pcr", " 'Anti-Centring vectors' line"},
      {"short translation", explicit_lines("2 1 1 0", {"0.5 0.5"}, {}, two), "pcr", " Error reading the centring"},
      {"five words", explicit_lines("1 1 0 0", {}, {}, {"SYMM x,y,z u,v,w +1 extra"}), "pcr",
       " Error in Shubnikov operator"},
      {"later line short of its time inversion",
       explicit_lines("2 1 0 0", {}, {}, {"SYMM x,y,z u,v,w +1", "SYMM -x,-y,z -u,-v,w"}), "pcr",
       " Error reading the time inversion in line: SYMM -x,-y,z -u,-v,w"},
      {"bad time inversion", explicit_lines("1 1 0 0", {}, {}, {"SYMM x,y,z,a"}), "pcr",
       " Error reading the time inversion"},
      // A blank line is an operator line: first, it has no words; later, it
      // has no time inversion or no operator.
      {"blank first operator line", explicit_lines("1 1 0 0", {}, {}, {"", "SYMM x,y,z +1"}), "pcr",
       " Error in Shubnikov operator: "},
      {"blank later line, two words", explicit_lines("2 1 0 0", {}, {}, {"SYMM x,y,z,+1", "", "SYMM -x,-y,z,+1"}),
       "pcr", " Error reading the time inversion in line: "},
      {"blank later line, four words",
       explicit_lines("2 1 0 0", {}, {}, {"SYMM x,y,z u,v,w +1", "   ", "SYMM -x,-y,z -u,-v,w +1"}), "pcr",
       " Error reading the time inversion in line: "},
      {"blank later line, three words",
       explicit_lines("2 1 0 0", {}, {}, {"SYMM x,y,z u,v,w", "", "SYMM -x,-y,z -u,-v,w"}), "pcr",
       " Error in Shubnikov operator: "},
      {"no header", {"Pnma", "N_Clat", "1 1 0 0", "SYMM x,y,z,+1"}, "pcr", " The Magnetic Space Group symbol"},
      {"unknown mode", explicit_lines("2 1 0 0", {}, {}, two), "cif", " Unknown mode"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Magnetic_Space_Group_Type g;
    const auto lines = to_lines(c.lines);
    Read_Magnetic_Space_Group(lines, 1, lines.size(), g, c.mode);
    EXPECT_TRUE(MagSymmetry_Error_Flag);
    EXPECT_EQ(MagSymmetry_Error_Message.rfind(c.message, 0), 0u) << MagSymmetry_Error_Message;
  }
  // Counts beyond 192 are read: 193 centrings of one operator give 194.
  {
    std::vector<std::string> centrings;
    for (int k = 1; k <= 193; ++k) centrings.push_back("0.0 0.0 " + std::to_string(k / 194.0));
    Magnetic_Space_Group_Type g;
    const auto lines = to_lines(explicit_lines("1 1 193 0", centrings, {}, {"SYMM x,y,z +1"}));
    Read_Magnetic_Space_Group(lines, 1, lines.size(), g, "pcr");
    ASSERT_FALSE(MagSymmetry_Error_Flag) << MagSymmetry_Error_Message;
    EXPECT_EQ(g.multiplicity, 194);
    EXPECT_EQ(g.centring_count, 194);
  }
  // Any Cen up to 1 adds no inversion: -1 reads as 1 (two operators).
  for (const char* counts : {"2 -1 0 0", "2 0 0 0", "2 1 0 0"}) {
    SCOPED_TRACE(counts);
    Magnetic_Space_Group_Type g;
    const auto lines = to_lines(explicit_lines(counts, {}, {}, two));
    Read_Magnetic_Space_Group(lines, 1, lines.size(), g, "pcr");
    ASSERT_FALSE(MagSymmetry_Error_Flag) << MagSymmetry_Error_Message;
    EXPECT_EQ(g.centre_kind, 1);
    EXPECT_EQ(g.multiplicity, 2);
  }
  // Later operator lines are read as the first: a word beyond its count is
  // not used.
  {
    Magnetic_Space_Group_Type g;
    const auto lines = to_lines(explicit_lines("2 1 0 0", {}, {}, {"SYMM x,y,z u,v,w", "SYMM -x,-y,z -u,-v,w +1"}));
    Read_Magnetic_Space_Group(lines, 1, lines.size(), g, "pcr");
    ASSERT_FALSE(MagSymmetry_Error_Flag) << MagSymmetry_Error_Message;
    ASSERT_EQ(g.multiplicity, 2);
    EXPECT_EQ(g.mag_ops(2).rotation, Mat3i::from_rows({{-1, 0, 0}, {0, -1, 0}, {0, 0, 1}}));
    EXPECT_EQ(g.mag_ops(2).phase, 1.0f);  // 2z on an axial vector: det(R) R
  }
  // "klf": a notice only, no error.
  Magnetic_Space_Group_Type g;
  const auto lines = to_lines(explicit_lines("2 1 0 0", {}, {}, two));
  Read_Magnetic_Space_Group(lines, 1, lines.size(), g, "  KLF");
  EXPECT_FALSE(MagSymmetry_Error_Flag);
  EXPECT_EQ(g.multiplicity, 0);
}

std::string moment_text(const Mat3i& m, bool mcif) {
  std::string t = blank_text(40);
  get_symsymbi(m, Vec3f{}, t);
  return std::string(trimmed(Moment_Symbol_From_Xyz(t, mcif)));
}

// Database groups written in explicit mode (coset representatives of the
// pure translations, with and without time inversion, and of the inversion
// at the origin) in the three notations, read back to the same operators.
TEST(ReadMagneticSpaceGroup, DatabaseGroupsRoundTrip) {
  use_suite();
  Magnetic_Space_Group_Type d, g;
  for (int n = 1; n <= Magnetic_Group_Max; ++n) {
    Set_Magnetic_Space_Group(std::to_string(n), "", d, std::nullopt, std::nullopt, true);
    ASSERT_FALSE(MagSymmetry_Error_Flag) << n;
    if (d.group_type == 2) continue;  // 1' is no translation: no explicit form
    const Mat3i I3 = Mat3i::from_rows({{1, 0, 0}, {0, 1, 0}, {0, 0, 1}});
    std::vector<std::pair<Vec3f, int>> tr;  // pure translations with time inversion
    bool centric = false;
    for (int k = 1; k <= d.multiplicity; ++k) {
      if (d.ops(k).Rotation == I3 && k > 1) tr.push_back({d.ops(k).Translation, static_cast<int>(d.mag_ops(k).phase)});
      const Vec3f& t = d.ops(k).Translation;
      if (d.ops(k).Rotation == Mat3i::from_rows({{-1, 0, 0}, {0, -1, 0}, {0, 0, -1}}) && d.mag_ops(k).phase > 0 &&
          q48(t(1)) == 0 && q48(t(2)) == 0 && q48(t(3)) == 0)
        centric = true;
    }
    std::set<Magnetic_Op_Key> covered;
    std::vector<int> reps;
    for (int k = 1; k <= d.multiplicity; ++k) {
      const Sym_Oper_Type& o = d.ops(k);
      const Mat3i& m = d.mag_ops(k).rotation;
      if (covered.count(magnetic_op_key(o.Rotation, o.Translation, m))) continue;
      reps.push_back(k);
      for (int inv = 0; inv <= (centric ? 1 : 0); ++inv) {
        Mat3i r = o.Rotation;
        Vec3f t = o.Translation;
        if (inv)
          for (int i = 1; i <= 3; ++i) {
            t(i) = -t(i);
            for (int j = 1; j <= 3; ++j) r(i, j) = -r(i, j);
          }
        covered.insert(magnetic_op_key(r, t, m));
        for (const auto& [tau, s] : tr) {
          Vec3f u;
          for (int i = 1; i <= 3; ++i) u(i) = t(i) + tau(i);
          Mat3i ms = m;
          for (int& v : ms.e) v *= s;
          covered.insert(magnetic_op_key(r, u, ms));
        }
      }
    }
    std::vector<std::string> cen, anti, ops;
    for (const auto& [tau, s] : tr)
      (s > 0 ? cen : anti).push_back(std::to_string(tau(1)) + " " + std::to_string(tau(2)) + " " + std::to_string(tau(3)));
    for (int k : reps) {
      std::string xyz = blank_text(40);
      get_symsymbi(d.ops(k).Rotation, d.ops(k).Translation, xyz);
      const std::string x(trimmed(xyz));
      const int s = static_cast<int>(d.mag_ops(k).phase);
      const std::string sign = s > 0 ? "+1" : "-1";
      switch (n % 3) {
        case 0: ops.push_back("SYMM " + x + "," + sign); break;
        case 1: ops.push_back("SYMM " + x + " " + moment_text(d.mag_ops(k).rotation, false) + " " + sign); break;
        default: ops.push_back("SYMM  " + x + "  " + moment_text(d.mag_ops(k).rotation, true)); break;
      }
    }
    const std::string counts = std::to_string(reps.size()) + " " + (centric ? "2" : "1") + " " +
                               std::to_string(cen.size()) + " " + std::to_string(anti.size());
    const auto lines = to_lines(explicit_lines(counts, cen, anti, ops));
    Read_Magnetic_Space_Group(lines, 1, lines.size(), g, "pcr");
    ASSERT_FALSE(MagSymmetry_Error_Flag) << n << err();
    ASSERT_EQ(g.multiplicity, d.multiplicity) << n;
    ASSERT_EQ(magnetic_op_set(g), magnetic_op_set(d)) << n;
    ASSERT_EQ(g.group_type == 4, d.group_type == 4) << n;
  }
}

}  // namespace korv_magnetic_symmetry_control_test

}  // namespace korv
