#include "groupcalc_views.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "korv_crystallographic_symmetry_optext.h"
#include "korv_crystallographic_symmetry_positions.h"
#include "korv_crystallographic_symmetry_spacegroup.h"
#include "korv_test_lines.h"
#include "korv_test_oracle.h"
#include "korv_text.h"

namespace groupcalc_views_test {

using namespace groupcalc;

std::vector<std::string> lines_of(const std::string& text) { return korv::test::crlf_lines(text); }

Calculator_State state_with(const char* symbol, const char* setting = "a,b,c ;  0,0,0") {
  Calculator_State s;
  std::string field = setting;
  const Command_Result r = Go(s, symbol, field);
  EXPECT_TRUE(r.display) << symbol;
  EXPECT_TRUE(r.errors.empty()) << symbol << ": " << (r.errors.empty() ? "" : r.errors[0]);
  return s;
}

TEST(GroupcalcOrbit, OrbitsOfP1barFm3mAndACentredGroup) {
  struct Case {
    const char* group;
    const char* position;
    int mult;
  };
  // General positions: International Tables Vol. A, multiplicities 2, 192, 8.
  // (0.1, 0.2, 0.3) is not general in Fm-3m: y + z = 1/2 puts it on the
  // glide x,-z+1/2,-y+1/2 (with the centring), so its orbit has 96 positions.
  const Case cases[] = {{"P -1", "0.1 0.2 0.3", 2},
                        {"F m -3 m", "0.1 0.23 0.37", 192},
                        {"F m -3 m", "0.1 0.2 0.3", 96},
                        {"C 1 2/m 1", "0.1 0.2 0.3", 8}};
  for (const Case& c : cases) {
    const Calculator_State s = state_with(c.group);
    std::string text;
    ASSERT_TRUE(Orbit_Text(s.current, c.position, text)) << c.group;
    const auto l = lines_of(text);
    ASSERT_EQ(static_cast<int>(l.size()), 3 + c.mult) << c.group;
    EXPECT_EQ(l[0], "  Equivalent positions of the atom provided in Orbit of an Atom");
    EXPECT_EQ(l[1], "  " + std::string(61, '='));
    EXPECT_EQ(l[2], "");
    EXPECT_EQ(l[3].substr(0, 15), "  1:   0.100000");
    char last[16];
    std::snprintf(last, sizeof last, "%3d: ", c.mult);
    EXPECT_EQ(l.back().substr(0, 5), last);
  }
  // -x,-y,-z reduced into the cell; commas accepted.
  const Calculator_State p1 = state_with("2");
  std::string text;
  ASSERT_TRUE(Orbit_Text(p1.current, "0.1, 0.2, 0.3", text));
  EXPECT_EQ(lines_of(text)[3], "  1:   0.100000  0.200000  0.300000");
  EXPECT_EQ(lines_of(text)[4], "  2:   0.900000  0.800000  0.700000");
  // The centred copy (1/2,1/2,0) of C2/m is there.
  const Calculator_State c2m = state_with("C 1 2/m 1");
  ASSERT_TRUE(Orbit_Text(c2m.current, "0.1 0.2 0.3", text));
  EXPECT_NE(text.find("  0.600000  0.700000  0.300000"), std::string::npos) << text;
}

TEST(GroupcalcOrbit, BadPositionsLeaveTheTextAlone) {
  const Calculator_State s = state_with("P -1");
  for (const char* field : {"Enter coordinates in this field", "0.1 0.2", "", "0.1 0.2 x"}) {
    std::string text = "kept";
    EXPECT_FALSE(Orbit_Text(s.current, field, text)) << field;
    EXPECT_EQ(text, "kept");
  }
}

// NaN, infinities and numbers too large for a cell fraction are numbers of
// the free format: an orbit of P-1 is listed, the typed position first as
// typed (I3, ": ", 3F10.6).  -16777216 is an integer, so that position is
// the origin, the centre of symmetry, of multiplicity 1.
TEST(GroupcalcOrbit, UnusualNumbersGiveTheOrbitAsComputed) {
  const Calculator_State s = state_with("P -1");
  const struct {
    const char* field;
    const char* first;
    std::size_t positions;  // 0: not checked
  } cases[] = {
      {"0.1 nan 0.3", "  1:   0.100000       NaN  0.300000", 0},
      {"0.1 0.2 inf", "  1:   0.100000  0.200000  Infinity", 0},
      {"1e308 0.2 0.3", "  1:   Infinity  0.200000  0.300000", 0},
      {"-16777216 0 0", "  1: **********  0.000000  0.000000", 1},
      {"0.1 0.2 0.3", "  1:   0.100000  0.200000  0.300000", 2},
  };
  for (const auto& c : cases) {
    std::string text;
    ASSERT_TRUE(Orbit_Text(s.current, c.field, text)) << c.field;
    const auto l = lines_of(text);
    ASSERT_GE(l.size(), 4u) << c.field << "\n" << text;
    EXPECT_EQ(l[3], c.first) << c.field;
    if (c.positions > 0) {
      EXPECT_EQ(l.size(), 3 + c.positions) << c.field << "\n" << text;
    }
  }
}

TEST(GroupcalcDisplay, CentringLinesAndSettingLine) {
  const Calculator_State f = state_with("F m -3 m");
  const Group_Display d = Display_Group(f.current, radio_full_list);
  const auto l = lines_of(d.other);
  ASSERT_EQ(l.size(), 5u) << d.other;
  EXPECT_EQ(l[0].substr(0, 9), "Setting: ");
  EXPECT_EQ(l[1], "");
  // The F centring translations (International Tables Vol. A, Table 1.5.1.1), numbered 1 to 3.
  std::vector<std::string> vectors;
  for (int k = 1; k <= 3; ++k) {
    const std::string& line = l[static_cast<std::size_t>(k + 1)];
    EXPECT_EQ(line.substr(0, 35), "   Lattice centring vector #   " + std::to_string(k) + "   ") << d.other;
    vectors.push_back(line.substr(35));
  }
  std::sort(vectors.begin(), vectors.end());
  EXPECT_EQ(vectors, (std::vector<std::string>{"(0,1/2,1/2)", "(1/2,0,1/2)", "(1/2,1/2,0)"}));
  EXPECT_EQ(d.number, "225");
  EXPECT_EQ(d.multiplicity, "192");
  EXPECT_EQ(d.lattice, "F");
  EXPECT_EQ(d.rows.size(), 192u);

  const Group_Display i = Display_Group(state_with("I m -3 m").current, radio_full_list);
  const auto li = lines_of(i.other);
  ASSERT_EQ(li.size(), 3u) << i.other;
  EXPECT_EQ(li[2], "   Lattice centring vector #   1   (1/2,1/2,1/2)");

  const Group_Display p = Display_Group(state_with("P 1").current, radio_full_list);
  EXPECT_EQ(p.other.substr(0, 9), "Setting: ");
  EXPECT_EQ(p.other.find("\r\n"), p.other.size() - 4) << p.other;
  ASSERT_EQ(p.rows.size(), 1u);
  EXPECT_EQ(p.rows[0], "x,y,z");
}

TEST(GroupcalcDisplay, OperatorCountsOfTheRadioButtons) {
  struct Case {
    const char* group;
    int full, reduced, no_centring;
  };
  // Fm-3m: 24 rotations, centric, 4 lattice points; P212121 acentric;
  // Pm-3m centric primitive (International Tables Vol. A).
  const Case cases[] = {{"F m -3 m", 192, 24, 48}, {"P 21 21 21", 4, 4, 4}, {"P m -3 m", 48, 24, 48},
                        {"I 41/a m d", 32, 8, 16}};
  for (const Case& c : cases) {
    const Calculator_State s = state_with(c.group);
    EXPECT_EQ(Operator_Count(s.current, radio_full_list), c.full) << c.group;
    EXPECT_EQ(Operator_Count(s.current, radio_reduced_set), c.reduced) << c.group;
    EXPECT_EQ(Operator_Count(s.current, radio_no_centring), c.no_centring) << c.group;
    EXPECT_EQ(Display_Group(s.current, radio_no_centring).rows.size(), static_cast<std::size_t>(c.no_centring));
  }
}

TEST(GroupcalcGo, CandidateGroupAndTheSettingField) {
  Calculator_State s = state_with("P n m a");
  EXPECT_EQ(s.current.Spg_Number, 62);
  // A bad symbol shows the library's message and keeps the group.
  std::string setting = "a,b,c;0,0,0";
  Command_Result r = Go(s, "Q 9 z", setting);
  EXPECT_FALSE(r.display);
  ASSERT_EQ(r.errors.size(), 1u);
  EXPECT_FALSE(r.errors[0].empty());
  EXPECT_EQ(s.current.Spg_Number, 62);
  EXPECT_EQ(s.current.Multiplicity, 8);
  // A blank field does nothing.
  r = Go(s, "   ", setting);
  EXPECT_FALSE(r.display);
  EXPECT_TRUE(r.errors.empty());
  // A cleared setting field is filled; blanks inside the identity do not matter.
  setting = "";
  r = Go(s, "14", setting);
  EXPECT_TRUE(r.display);
  EXPECT_EQ(setting, "a,b,c;0,0,0");
  setting = " a, b, c; 0,0,0";
  r = Go(s, "P n m a", setting);
  EXPECT_TRUE(r.errors.empty());
  EXPECT_EQ(korv::trimmed(s.current.HM_Symbol), "P n m a");
}

TEST(GroupcalcGo, SettingsChangeTheGroupOrShowTheMessage) {
  // Pnma with a' = b, b' = c, c' = a: x' = y, y' = z, z' = x, so the screw
  // -x+1/2,-y,z+1/2 becomes -x',y'+1/2,-z'+1/2 (by hand), an operator the
  // standard setting does not have.
  const Calculator_State standard = state_with("P n m a");
  const auto has = [](const Group_Display& d, const std::string& op) {
    return std::find(d.rows.begin(), d.rows.end(), op) != d.rows.end();
  };
  EXPECT_FALSE(has(Display_Group(standard.current, radio_full_list), "-x,y+1/2,-z+1/2"));
  Calculator_State s = state_with("P n m a", "b,c,a;0,0,0");
  const Group_Display d = Display_Group(s.current, radio_full_list);
  EXPECT_EQ(d.rows.size(), 8u);
  EXPECT_TRUE(has(d, "-x,y+1/2,-z+1/2"));
  EXPECT_NE(d.other.find("a'=b, b'=c, c'=a"), std::string::npos) << d.other;
  // A setting the decoder refuses: the message, and the group as built.
  std::string setting = "b,c;0,0";
  const Command_Result r = Go(s, "P n m a", setting);
  EXPECT_TRUE(r.display);
  ASSERT_EQ(r.errors.size(), 1u);
  EXPECT_EQ(korv::trimmed(s.current.HM_Symbol), "P n m a");
  // The field is read as 90 characters: "b,c,a" of its first 90 has no
  // origin part; 90 blanks are the blank field, filled with the identity.
  setting = std::string(85, ' ') + "b,c,a;0,0,0";
  const Command_Result cut = Go(s, "P n m a", setting);
  ASSERT_EQ(cut.errors.size(), 1u);
  EXPECT_EQ(korv::trimmed(s.current.HM_Symbol), "P n m a");
  setting = std::string(90, ' ') + "b,c,a;0,0,0";
  EXPECT_TRUE(Go(s, "P n m a", setting).errors.empty());
  EXPECT_EQ(setting, "a,b,c;0,0,0");
  EXPECT_EQ(korv::trimmed(s.current.HM_Symbol), "P n m a");
}

// The symbols of P n m a (62) in its settings: a changed setting is the
// group the library transforms, named from the group it came from (also
// where the setting is a tabulated one, P m c n for b,c,a), with the number
// of its type; the identity keeps the group's own symbols.
TEST(GroupcalcGo, SymbolsOfTheTransformedSetting) {
  for (const char* setting : {"a,b,c;0,0,0", "b,a,-c;0,0,0", "c,a,b;0,0,0", "-c,b,a;0,0,0", "b,c,a;0,0,0",
                              "a,-c,b;0,0,0"}) {
    SCOPED_TRACE(setting);
    const bool identity = std::string(setting) == "a,b,c;0,0,0";
    const Calculator_State s = state_with("P n m a", setting);
    const Group_Display d = Display_Group(s.current, radio_full_list);
    EXPECT_EQ(d.hm, identity ? "P n m a" : "From:P n m a");
    EXPECT_EQ(d.hall, identity ? "-P 2ac 2n" : "From:-P 2ac 2n");
    EXPECT_EQ(d.number, "62");
    // the generalised symbol of a changed setting: centrosymmetric (-) and
    // primitive (P); none in the group's own setting
    if (identity) EXPECT_EQ(d.general_hall, "");
    else EXPECT_EQ(d.general_hall.substr(0, 3), "-P ") << d.general_hall;
  }
  const Calculator_State shifted = state_with("P n m a", "a,b,c;1/8,0,0");
  EXPECT_EQ(Display_Group(shifted.current, radio_full_list).hall, "From:-P 2ac 2n");
  // In its own setting the group holds no generalised symbol: the field
  // shows it blank.
  for (const char* symbol : {"P 21 21 21", "F m -3 m", "I 41/a m d", "P 1 21/c 1"})
    EXPECT_EQ(Display_Group(state_with(symbol).current, radio_full_list).general_hall, "") << symbol;
}

// The special positions after a setting: x' = Q (x - p), Q = P^-1 (ITA
// Vol. A, Sect. 5.1), by hand.  P n m a in b,c,a: r = x a + y b + z c =
// y a' + z b' + x c', so 4c x,1/4,z is 1/4,z,x; an origin at (1/4,0,0)
// gives x - 1/4 (x+3/4); 2a,b,c halves x and doubles the multiplicity;
// -a,-b,c turns 1/4 into -1/4 (3/4).  Every site's first position, with
// its free parameters given values, has an orbit of the site's
// multiplicity in the transformed group.
TEST(GroupcalcWyckoff, PositionsCarriedThroughTheSetting) {
  struct Site {
    char letter;
    int multiplicity;
    const char* first;
  };
  struct Case {
    const char* group;
    const char* setting;
    std::vector<Site> sites;
  };
  const Case cases[] = {
      {"P n m a", "b,c,a;0,0,0", {{'a', 4, "0,0,0"}, {'b', 4, "0,1/2,0"}, {'c', 4, "1/4,z,x"}}},
      {"P n m a", "a,b,c;1/4,0,0", {{'a', 4, "3/4,0,0"}, {'b', 4, "3/4,0,1/2"}, {'c', 4, "x+3/4,1/4,z"}}},
      {"P n m a", "2a,b,c;0,0,0", {{'a', 8, "0,0,0"}, {'c', 8, "x/2,1/4,z"}}},
      {"P n m a", "-a,-b,c;0,0,0", {{'a', 4, "0,0,0"}, {'c', 4, "-x,3/4,z"}}},
      {"F m -3 m", "a,b,c;1/2,1/2,1/2", {{'a', 4, "1/2,1/2,1/2"}, {'b', 4, "0,0,0"}, {'c', 8, "3/4,3/4,3/4"}}},
      {"P 4/m", "a,b,c;0,0,1/2", {{'a', 1, "0,0,1/2"}, {'b', 1, "0,0,0"}, {'g', 2, "0,0,z+1/2"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.group) + " in " + c.setting);
    const Calculator_State standard = state_with(c.group);
    const Calculator_State s = state_with(c.group, c.setting);
    const korv::Space_Group_Type& g = s.current;
    ASSERT_EQ(g.Wyckoff.Num_Orbit, standard.current.Wyckoff.Num_Orbit);
    for (const Site& e : c.sites) {
      const korv::Wyckoff_Orbit_Type& w = g.Wyckoff.Orbit(e.letter - 'a' + 1);
      EXPECT_EQ(w.Multiplicity, e.multiplicity) << e.letter;
      EXPECT_EQ(korv::trimmed(w.Positions(1).view()), e.first) << e.letter;
    }
    const korv::Vec3f free{{0.113f, 0.237f, 0.361f}};
    korv::Array2<float> orb(3, g.Multiplicity);
    for (int k = 1; k <= g.Wyckoff.Num_Orbit; ++k) {
      const korv::Wyckoff_Orbit_Type& w = g.Wyckoff.Orbit(k);
      EXPECT_EQ(w.Num_Positions, standard.current.Wyckoff.Orbit(k).Num_Positions) << k;
      const std::string text(korv::trimmed(w.Positions(1).view()));
      bool integral = true;  // x/2 does not read as an integral operator
      for (std::size_t i = 0; i + 1 < text.size(); ++i)
        if (std::string_view("xyz").find(text[i]) != std::string_view::npos && text[i + 1] == '/') integral = false;
      if (!integral) continue;
      korv::Mat3i rot{};
      korv::Vec3f tr{};
      korv::read_xsym(text, 1, rot, &tr, false);
      korv::Vec3f x{};
      for (int i = 1; i <= 3; ++i)
        x(i) = tr(i) + static_cast<float>(rot(i, 1)) * free(1) + static_cast<float>(rot(i, 2)) * free(2) +
               static_cast<float>(rot(i, 3)) * free(3);
      int mult = 0;
      korv::get_orbit(x, g, mult, orb);
      EXPECT_EQ(mult, w.Multiplicity) << text;
    }
    EXPECT_EQ(lines_of(Wyckoff_Text(g)).at(0), "Special Wyckoff Positions for " +
                                                   std::string(korv::trimmed(g.HM_Symbol)));
  }
}

TEST(GroupcalcGenerators, SplittingTheList) {
  struct Case {
    const char* field;
    std::vector<std::string> gens;
  };
  const Case cases[] = {
      {"-x,-y,-z; x+1/2,-y,z", {"-x,-y,-z", " x+1/2,-y,z"}},
      {"  -x,y+1/2,-z;", {"-x,y+1/2,-z"}},
      {"-x,-y,z;;x,y,-z", {"-x,-y,z", "", "x,y,-z"}},
      {"a;b;c;d;e;f;g;h;i;j;k;l", {"a", "b", "c", "d", "e", "f", "g", "h", "i", "j"}},
  };
  for (const Case& c : cases) EXPECT_EQ(Split_Generators(c.field), c.gens) << c.field;
  const std::string long_one(70, 'x');
  EXPECT_EQ(Split_Generators(long_one + ";y")[0].size(), 60u);
}

TEST(GroupcalcGenerators, FailureKeepsTheGroupAndTheNextListWorks) {
  Calculator_State s = state_with("P n m a");
  std::string setting = "a,b,c;0,0,0";
  Command_Result r = Group_From_Generators(s, "   ", setting);
  EXPECT_EQ(r.info, "You need introduce generators separed by \";\" !");
  EXPECT_FALSE(r.display);
  r = Group_From_Generators(s, "x,y;-x,-y,-z", setting);
  EXPECT_FALSE(r.display);
  EXPECT_EQ(r.errors.size(), 1u);
  EXPECT_TRUE(s.generator_failure);
  EXPECT_EQ(s.current.Spg_Number, 62);
  EXPECT_EQ(s.current.Multiplicity, 8);
  // 2-fold along b with a screw and the inversion: P 1 21/c 1 (number 14).
  r = Group_From_Generators(s, "-x,y+1/2,-z+1/2;-x,-y,-z", setting);
  EXPECT_TRUE(r.display);
  EXPECT_FALSE(s.generator_failure);
  EXPECT_EQ(s.generators.size(), 2u);
  EXPECT_EQ(s.current.Multiplicity, 4);
  EXPECT_EQ(s.current.Spg_Number, 14);
}

TEST(GroupcalcSymbolOperators, LinesColumnsAndLongOperators) {
  const Calculator_State p1 = state_with("P 1");
  std::string t = Symbol_Operators_Text(p1.current, radio_full_list);
  EXPECT_EQ(t, "SymmOp   1:  x,y,z" + std::string(26, ' ') + "Symbol: 1");
  EXPECT_EQ(t.find("Symbol"), 44u);
  const Calculator_State p21c = state_with("P 1 21/c 1");
  t = Symbol_Operators_Text(p21c.current, radio_full_list);
  const auto l = lines_of(t);
  ASSERT_EQ(l.size(), 4u);
  EXPECT_EQ(t.substr(t.size() - 2) == "\r\n", false);
  // -x,-y,-z is the inversion centre at the origin.
  // The reduced set comes first; then its products with the inversion,
  // -x,-y,-z being the centre at the origin.
  EXPECT_NE(l[1].find("-x,y+1/2,-z+1/2"), std::string::npos) << l[1];
  EXPECT_EQ(l[2].substr(13), "-x,-y,-z" + std::string(23, ' ') + "Symbol: -1 0,0,0") << l[2];
  // An operator text longer than 31 characters is overwritten from column
  // 45 by the symbol.
  korv::Space_Group_Type g = p1.current;
  const std::string op = "x+1/2+1/4+1/8+1/16,y+1/2,z+1/2+1/4";
  g.SymopSymb(1) = op;
  t = Symbol_Operators_Text(g, radio_full_list);
  EXPECT_EQ(t.find("Symbol:"), 44u) << t;
  EXPECT_EQ(t.substr(0, 44), "SymmOp   1:  " + op.substr(0, 31)) << t;
  EXPECT_TRUE(Symbol_Operators_Text(g, 0).empty());
}

TEST(GroupcalcWyckoff, ReportOfPnmaAndLongTexts) {
  EXPECT_TRUE(Wyckoff_Text(state_with("P 1").current).empty());
  const Calculator_State s = state_with("P n m a");
  const std::string t = Wyckoff_Text(s.current);
  const auto l = lines_of(t);
  // Pnma: 4c x,1/4,z; 4b 0,0,1/2; 4a 0,0,0, four positions each (two lines a site).
  ASSERT_EQ(l.size(), 8u) << t;
  EXPECT_EQ(l[0], "Special Wyckoff Positions for P n m a");
  EXPECT_EQ(l[1], "    Multp    Site           Representative Coordinates (centring translations excluded)");
  EXPECT_EQ(l[2].substr(0, 36), "      4       c              x,1/4,z");
  EXPECT_EQ(l[3].substr(0, 29), std::string(29, ' '));
  EXPECT_EQ(l[3].find_first_not_of(' '), 29u);
  EXPECT_EQ(l[4].substr(0, 16), "      4       b ");
  EXPECT_EQ(l[6].substr(0, 34), "      4       a              0,0,0");
  // The texts stand at columns 30, 50 and 70: one of 24 characters loses
  // its last 4 to the next, which follows it without a blank.
  korv::Space_Group_Type g = s.current;
  const std::string longer = "x+1/2,-y+1/4+1/8,z+1/2+1";
  g.Wyckoff.Orbit(g.Wyckoff.Num_Orbit).Positions(1) = longer;
  const auto lg = lines_of(Wyckoff_Text(g));
  const std::string second(korv::trimmed(g.Wyckoff.Orbit(g.Wyckoff.Num_Orbit).Positions(2).view()));
  const std::string third(korv::trimmed(g.Wyckoff.Orbit(g.Wyckoff.Num_Orbit).Positions(3).view()));
  EXPECT_EQ(lg[2].substr(29, 20), longer.substr(0, 20)) << lg[2];
  EXPECT_EQ(lg[2].substr(49, second.size()), second) << lg[2];
  EXPECT_EQ(lg[2].substr(69), third) << lg[2];
}


TEST(GroupcalcMetrics, FieldsSettingsAndMessages) {
  Calculator_State s;
  std::string setting = "a,b,c;0,0,0", text = "kept";
  // Blank fields do nothing.
  Command_Result r = Metrics_Data(s, "  ", "90 90 90", setting, text);
  EXPECT_FALSE(r.display);
  EXPECT_TRUE(r.errors.empty());
  r = Metrics_Data(s, "5 5 5", "", setting, text);
  EXPECT_FALSE(r.display);
  EXPECT_TRUE(r.errors.empty());
  EXPECT_EQ(text, "kept");
  r = Metrics_Data(s, "5 5", "90 90 90", setting, text);
  EXPECT_EQ(r.errors, std::vector<std::string>{"Bad unit cell parameters!"});
  r = Metrics_Data(s, "5 5 5", "90, ninety, 90", setting, text);
  EXPECT_EQ(r.errors, std::vector<std::string>{"Bad unit cell angles!"});
  EXPECT_EQ(text, "kept");
  // Extra numbers are ignored; a blank setting is filled.
  setting = " ";
  r = Metrics_Data(s, "4,5,6,7", "90 100 90", setting, text);
  EXPECT_TRUE(r.display);
  EXPECT_EQ(setting, "a,b,c;0,0,0");
  auto l = lines_of(text);
  ASSERT_EQ(l.size(), 28u);
  EXPECT_EQ(l[1], "         a =       4.0000      b =       5.0000      c =       6.0000");
  // b,c,a: a' = b, b' = c, c' = a, so alpha' = beta, beta' = gamma, gamma' = alpha.
  setting = "b,c,a;0,0,0";
  for (int press = 0; press < 2; ++press) {
    r = Metrics_Data(s, "4 5 6", "90 100 90", setting, text);
    EXPECT_TRUE(r.errors.empty());
    l = lines_of(text);
    EXPECT_EQ(l[1], "         a =       5.0000      b =       6.0000      c =       4.0000");
    EXPECT_EQ(l[2], "     alpha =      100.000   beta =       90.000  gamma =       90.000");
  }
  // A singular matrix: the message, then the cell as typed.
  setting = "a,a,c;0,0,0";
  r = Metrics_Data(s, "4 5 6", "90 100 90", setting, text);
  EXPECT_TRUE(r.display);
  EXPECT_EQ(r.errors.size(), 1u);
  EXPECT_EQ(lines_of(text)[1], "         a =       4.0000      b =       5.0000      c =       6.0000");
  // The setting field is read as 90 characters: 90 blanks are a blank
  // field, filled with the identity, and what follows them is not read.
  setting = std::string(90, ' ') + "b,c,a;0,0,0";
  r = Metrics_Data(s, "4 5 6", "90 100 90", setting, text);
  EXPECT_TRUE(r.errors.empty());
  EXPECT_EQ(setting, "a,b,c;0,0,0");
  EXPECT_EQ(lines_of(text)[1], "         a =       4.0000      b =       5.0000      c =       6.0000");
}

TEST(GroupcalcExtinctions, ConditionsOfP21c) {
  const std::string t = Extinctions_Text(state_with("P 1 21/c 1").current);
  // International Tables Vol. A, No. 14: h0l l=2n, 0k0 k=2n, 00l l=2n; no integral condition.
  EXPECT_NE(t.find("no general reflection condition"), std::string::npos) << t;
  EXPECT_NE(t.find("(  h  0  l)     l=2n"), std::string::npos) << t;
  EXPECT_NE(t.find("(0 k 0)      k=2n"), std::string::npos) << t;
  EXPECT_NE(t.find("(0 0 l)      l=2n"), std::string::npos) << t;
  EXPECT_EQ(t.find("(h 0 0)"), std::string::npos) << t;
  const std::string i = Extinctions_Text(state_with("I m -3 m").current);
  EXPECT_NE(i.find("h+k+l=2n"), std::string::npos) << i;
}


// Each special site of a few groups, placed beside an atom in the general
// position, is given to spglib: the letters it assigns are ours (as a set:
// an origin shift of the normaliser may swap sites such as 4a and 4b of
// Pnma), and the site's atom count is its multiplicity.
TEST(GroupcalcWyckoff, SitesAgainstSpglib) {
  struct Case {
    const char* group;
    const char* lattice;
  };
  const Case cases[] = {{"P n m a", "[[5,0,0],[0,6,0],[0,0,7]]"},
                        {"F m -3 m", "[[6,0,0],[0,6,0],[0,0,6]]"},
                        {"P 4/m m m", "[[5,0,0],[0,5,0],[0,0,7]]"},
                        {"P 63/m m c", "[[5,0,0],[-2.5,4.330127018922193,0],[0,0,8]]"}};
  const bool have = korv_test_oracle::have_module("spglib");
  for (const Case& c : cases) {
    const Calculator_State s = state_with(c.group);
    const korv::Space_Group_Type& g = s.current;
    ASSERT_GT(g.Wyckoff.Num_Orbit, 0) << c.group;
    const korv::Vec3f free{{0.113f, 0.237f, 0.361f}};
    korv::Array2<float> orb(3, g.Multiplicity);
    int mult = 0;
    korv::get_orbit(free, g, mult, orb);
    ASSERT_EQ(mult, g.Multiplicity) << c.group;
    std::string general;
    for (int i = 1; i <= mult; ++i)
      general += "[" + std::to_string(orb(1, i)) + "," + std::to_string(orb(2, i)) + "," + std::to_string(orb(3, i)) + "],";
    std::string script = "import spglib\nlat = " + std::string(c.lattice) + "\ngen = [" + general + "]\n";
    std::vector<char> ours;
    for (int k = 1; k <= g.Wyckoff.Num_Orbit; ++k) {
      const korv::Wyckoff_Orbit_Type& w = g.Wyckoff.Orbit(k);
      korv::Mat3i rot{};
      korv::Vec3f tr{};
      korv::read_xsym(w.Positions(1).view(), 1, rot, &tr, false);
      korv::Vec3f x{};
      for (int i = 1; i <= 3; ++i)
        x(i) = tr(i) + static_cast<float>(rot(i, 1)) * free(1) + static_cast<float>(rot(i, 2)) * free(2) +
               static_cast<float>(rot(i, 3)) * free(3);
      korv::get_orbit(x, g, mult, orb);
      EXPECT_EQ(mult, w.Multiplicity) << c.group << " site " << k;
      std::string site;
      for (int i = 1; i <= mult; ++i)
        site += "[" + std::to_string(orb(1, i)) + "," + std::to_string(orb(2, i)) + "," + std::to_string(orb(3, i)) + "],";
      script += "sp = [" + site + "]\nd = spglib.get_symmetry_dataset((lat, gen + sp, [1] * len(gen) + [2] * len(sp)), symprec=1e-3)\n"
                "print(d['number'], ord(d['wyckoffs'][len(gen)]) - 96, len(sp))\n";
      ours.push_back(static_cast<char>('a' + k - 1));
    }
    if (!have) continue;
    const auto v = korv_test_oracle::run_numbers(script, "wyckoff");
    ASSERT_EQ(v.size(), 3 * ours.size()) << c.group;
    std::vector<char> theirs;
    for (std::size_t k = 0; k < ours.size(); ++k) {
      EXPECT_EQ(static_cast<int>(v[3 * k]), g.Spg_Number) << c.group << " site " << ours[k];
      theirs.push_back(static_cast<char>('a' + static_cast<int>(v[3 * k + 1]) - 1));
    }
    std::sort(theirs.begin(), theirs.end());
    EXPECT_EQ(std::string(theirs.begin(), theirs.end()), std::string(ours.begin(), ours.end())) << c.group;
  }
  if (!have) GTEST_SKIP() << "python3 spglib not installed; multiplicities checked against the orbits only";
}

}  // namespace groupcalc_views_test
