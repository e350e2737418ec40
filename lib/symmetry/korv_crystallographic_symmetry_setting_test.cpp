// Tests of the changes of setting: conventional settings, setting texts,
// non-conventional settings and the similarity transformation.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "korv_crystallographic_symmetry.h"
#include "korv_crystallographic_symmetry_setting.h"
#include "korv_symmetry_tables.h"
#include "korv_test_groups.h"
#include "korv_string_utilities.h"


namespace korv_crystallographic_symmetry_setting_test {
using namespace korv;

using korv::test::space_group;

Mat3f rows(std::initializer_list<std::initializer_list<float>> r) { return Mat3f::from_rows(r); }
const Mat3f unit = rows({{1, 0, 0}, {0, 1, 0}, {0, 0, 1}});

float frac(float u) { return u - std::floor(u); }
bool same_mod1(const Vec3f& a, const Vec3f& b, float tol = 2.0e-4f) {
  for (int k = 1; k <= 3; ++k) {
    float d = std::fabs(frac(a(k)) - frac(b(k)));
    if (std::min(d, 1.0f - d) > tol) return false;
  }
  return true;
}

// Every product of two operators is an operator of the list (translations
// modulo 1), and the list holds no repeats: the list is a group.
template <class G, class R>
void expect_closed(const G& g, R rot_equal) {
  const int n = g.Multiplicity;
  for (int i = 1; i <= n; ++i)
    for (int j = i + 1; j <= n; ++j)
      EXPECT_FALSE(rot_equal(g.SymOp(i).Rotation, g.SymOp(j).Rotation) &&
                   same_mod1(g.SymOp(i).Translation, g.SymOp(j).Translation))
          << "repeated operator " << i << " " << j;
  for (int i = 1; i <= n; ++i)
    for (int j = 1; j <= n; ++j) {
      const auto& a = g.SymOp(i);
      const auto& b = g.SymOp(j);
      decltype(a.Rotation) r{};
      Vec3f t;
      for (int p = 1; p <= 3; ++p) {
        for (int q = 1; q <= 3; ++q) {
          r(p, q) = 0;
          for (int k = 1; k <= 3; ++k) r(p, q) += a.Rotation(p, k) * b.Rotation(k, q);
        }
        t(p) = a.Translation(p);
        for (int k = 1; k <= 3; ++k) t(p) += a.Rotation(p, k) * b.Translation(k);
      }
      bool found = false;
      for (int k = 1; k <= n && !found; ++k)
        found = rot_equal(g.SymOp(k).Rotation, r) && same_mod1(g.SymOp(k).Translation, t);
      ASSERT_TRUE(found) << "product of " << g.SymopSymb(i) << " and " << g.SymopSymb(j);
    }
}
bool rot_i(const Mat3i& a, const Mat3i& b) { return a == b; }
bool rot_f(const Mat3f& a, const Mat3f& b) {
  for (int i = 1; i <= 3; ++i)
    for (int j = 1; j <= 3; ++j)
      if (std::fabs(a(i, j) - b(i, j)) > 1.0e-4f) return false;
  return true;
}

std::set<std::string> op_set(const Space_Group_Type& g) {
  std::set<std::string> s;
  for (int i = 1; i <= g.Multiplicity; ++i) s.insert(std::string(trimmed(g.SymopSymb(i))));
  return s;
}

// A generic point of a Wyckoff position text.
Vec3f wyckoff_point(const std::string& text) {
  Mat3i a{};
  Vec3f b{};
  read_xsym(text, 1, a, &b, false);
  const Vec3f u{{0.1234f, 0.2718f, 0.3892f}};
  Vec3f p;
  for (int i = 1; i <= 3; ++i) p(i) = b(i) + a(i, 1) * u(1) + a(i, 2) * u(2) + a(i, 3) * u(3);
  return p;
}

// ---- get_setting_info -------------------------------------------------------

TEST(GetSettingInfo, WritesBasisVectorsAndOrigin) {
  struct Case {
    Mat3f mat;
    Vec3f origin;
    const char* kind;
    const char* expected;
  };
  const Case cases[] = {
      {rows({{1, -1, 0}, {1, 1, 0}, {0, 0, 1}}), Vec3f{}, nullptr, "a'=a-b, b'=a+b, c'=c  -> Origin: (0,0,0)"},
      {rows({{1, -1, 0}, {1, 1, 0}, {0, 0, 1}}), Vec3f{}, "IT", "a'=a+b, b'=-a+b, c'=c  -> Origin: (0,0,0)"},
      {rows({{1, -1, 0}, {1, 1, 0}, {0, 0, 1}}), Vec3f{}, "it", "a'=a+b, b'=-a+b, c'=c  -> Origin: (0,0,0)"},
      {rows({{1, -1, 0}, {1, 1, 0}, {0, 0, 1}}), Vec3f{}, "It", "a'=a-b, b'=a+b, c'=c  -> Origin: (0,0,0)"},
      {rows({{0.5f, 0.5f, 0}, {-0.5f, 0.5f, 0}, {0, 0, 1}}), Vec3f{}, nullptr,
       "a'=a/2+b/2, b'=-a/2+b/2, c'=c  -> Origin: (0,0,0)"},
      {unit, Vec3f{{0.5f, 0, 0}}, nullptr, "a'=a, b'=b, c'=c  -> Origin: (1/2,0,0)"},
      {rows({{0, 0, 0}, {0, 1, 0}, {0, 0, 1}}), Vec3f{}, nullptr, "a'=0, b'=b, c'=c  -> Origin: (0,0,0)"},
      {rows({{2.0f / 3, 1.0f / 3, 1.0f / 3}, {-1.0f / 3, 1.0f / 3, 1.0f / 3}, {0, 0, -2}}),
       Vec3f{{0.25f, 0, -0.5f}}, nullptr, "a'=2a/3+b/3+c/3, b'=-a/3+b/3+c/3, c'=-2c  -> Origin: (1/4,0,-1/2)"},
  };
  for (const Case& c : cases) {
    std::string s = blank_text(120);
    if (c.kind)
      get_setting_info(c.mat, c.origin, s, std::string_view(c.kind));
    else
      get_setting_info(c.mat, c.origin, s);
    EXPECT_EQ(std::string(trimmed(s)), c.expected);
  }
  std::string short_text = blank_text(10);
  get_setting_info(unit, Vec3f{}, short_text);
  EXPECT_EQ(short_text, "a'=a, b'=b");
}

// ---- setting_change_conv ----------------------------------------------------

TEST(SettingChangeConv, RoundTripThroughEveryConventionRestoresTheGroup) {
  const char* codes[] = {"ML", "KO", "BC", "ZA"};
  for (int n = 1; n <= 230; ++n) {
    Space_Group_Type g0;
    Set_SpaceGroup(std::to_string(n), g0);
    ASSERT_FALSE(Symm_Error_Flag) << n;
    for (const char* x : codes) {
      SCOPED_TRACE(std::to_string(n) + " " + x);
      Space_Group_Type g = g0;
      std::string t1 = blank_text(35), t2 = blank_text(35);
      setting_change_conv("IT", x, g, t1, t2);
      if (Symm_Error_Flag) {
        // The KO and ZA texts of the rhombohedral groups (-2x+y,-x-y,z and
        // y,-x+y,3z, determinant 3) put the group on a cell a third of the
        // hexagonal one whose edges are no lattice vectors: refused, the
        // operators left as they were, the setting text already changed.
        EXPECT_EQ(g0.Lattice_Letter, "R");
        EXPECT_TRUE(std::string(x) == "KO" || std::string(x) == "ZA");
        EXPECT_EQ(op_set(g), op_set(g0));
        EXPECT_EQ(std::string(trimmed(g.Setting_Type)), std::string("Changed from IT to ") + x);
        continue;
      }
      EXPECT_EQ(std::string(trimmed(g.Setting_Type)), std::string("Changed from IT to ") + x);
      // The record is a consistent group in the new setting.
      EXPECT_EQ(g.Multiplicity, g.Num_Latt * g.Num_Ops * (g.Centric_Code == 1 ? 1 : 2));
      if (n % 7 == 0 || n >= 195) expect_closed(g, rot_i);
      for (int l = 2; l <= g.Num_Latt; ++l) {
        const Vec3f v{{g.Latt_trans(1, l), g.Latt_trans(2, l), g.Latt_trans(3, l)}};
        EXPECT_TRUE(lattice_trans(v, g));
        bool pure = false;  // a centring translation is a pure translation of the list
        for (int i = 1; i <= g.Multiplicity; ++i)
          pure = pure || (g.SymOp(i).Rotation == g0.SymOp(1).Rotation && same_mod1(g.SymOp(i).Translation, v));
        EXPECT_TRUE(pure);
      }
      // Same number of points per unit volume: Multiplicity / cell volume.
      // Wyckoff positions keep their site multiplicity relative to the group.
      for (int o = 1; o <= g.Wyckoff.Num_Orbit; ++o) {
        const Wyckoff_Orbit_Type& w = g.Wyckoff.Orbit(o);
        const Vec3f p = wyckoff_point(w.Positions(1));
        EXPECT_EQ(get_multip_pos(p, g), w.Multiplicity) << w.Positions(1);
        EXPECT_EQ(w.Multiplicity * g0.Multiplicity, g0.Wyckoff.Orbit(o).Multiplicity * g.Multiplicity);
      }
      setting_change_conv(x, "IT", g, t1, t2);
      ASSERT_FALSE(Symm_Error_Flag) << Symm_Error_Message;
      EXPECT_EQ(op_set(g), op_set(g0));
      EXPECT_EQ(g.Num_Latt, g0.Num_Latt);
      EXPECT_EQ(g.Lattice_Letter, g0.Lattice_Letter);
      EXPECT_EQ(g.Centric_Code, g0.Centric_Code);
      {  // the centre is fixed up to half a lattice translation
        Vec3f d;
        for (int k = 1; k <= 3; ++k) d(k) = 2.0f * (g.Centre_Coord(k) - g0.Centre_Coord(k));
        EXPECT_TRUE(same_mod1(d, Vec3f{}) || lattice_trans(d, g0));
      }
      for (int o = 1; o <= g.Wyckoff.Num_Orbit; ++o)
        EXPECT_EQ(g.Wyckoff.Orbit(o).Multiplicity, g0.Wyckoff.Orbit(o).Multiplicity);
    }
  }
}

TEST(SettingChangeConv, KnownSettings) {
  // C 1 2 1 with the axes c,a,b (ML: z,x,y) is A 1 1 2 (IT A, Table 4.3.2.1).
  Space_Group_Type g = space_group("C 1 2 1");
  std::string t1 = blank_text(35), t2 = blank_text(35);
  setting_change_conv("it", "ml", g, t1, t2);
  ASSERT_FALSE(Symm_Error_Flag) << Symm_Error_Message;
  EXPECT_EQ(std::string(trimmed(t1)), "z,x,y");
  EXPECT_EQ(g.Lattice_Letter, "A");
  EXPECT_EQ(op_set(g), (std::set<std::string>{"x,y,z", "-x,-y,z", "x,y+1/2,z+1/2", "-x,-y+1/2,z+1/2"}));
  EXPECT_TRUE(same_mod1(Vec3f{{g.Latt_trans(1, 2), g.Latt_trans(2, 2), g.Latt_trans(3, 2)}}, Vec3f{{0, 0.5f, 0.5f}}));
  EXPECT_EQ(std::string(trimmed(g.Bravais_Lattice)), std::string(trimmed(Bravais_Texts(2))));

  // F m -3 m on the primitive cell (BC): 48 operators, one lattice point.
  g = space_group("F m -3 m");
  setting_change_conv("IT", "BC", g, t1, t2);
  ASSERT_FALSE(Symm_Error_Flag) << Symm_Error_Message;
  EXPECT_EQ(g.Num_Latt, 1);
  EXPECT_EQ(g.Multiplicity, 48);
  EXPECT_EQ(g.Lattice_Letter, "P");
  expect_closed(g, rot_i);

  // P n -3 n origin choice 2 with the origin moved (x-3/4,...): the centre
  // of symmetry leaves the origin.
  g = space_group("225");
  Space_Group_Type h = space_group("P n -3 n");
  ASSERT_EQ(h.Centric_Code, 2);
  setting_change_conv("IT", "ML", h, t1, t2);
  ASSERT_FALSE(Symm_Error_Flag) << Symm_Error_Message;
  EXPECT_EQ(h.Centric_Code, 0);
  EXPECT_TRUE(same_mod1(h.Centre_Coord, Vec3f{{0.25f, 0.25f, 0.25f}}) ||
              same_mod1(h.Centre_Coord, Vec3f{{0.75f, 0.75f, 0.75f}}));
}

TEST(SettingChangeConv, ChainsAndCodes) {
  // ML -> KO equals ML -> IT -> KO.
  for (const char* s : {"P 1 21/c 1", "C m c m", "P 42/n b c", "I 41/a m d"}) {
    Space_Group_Type a = space_group(s);
    std::string t1 = blank_text(35), t2 = blank_text(35);
    setting_change_conv("IT", "ML", a, t1, t2);
    Space_Group_Type b = a;
    setting_change_conv("ML", "KO", a, t1, t2);
    ASSERT_FALSE(Symm_Error_Flag) << Symm_Error_Message;
    // Transf of a change between two table conventions is the target's text,
    // as the table holds it.
    EXPECT_EQ(std::string(trimmed(t1)), std::string(trimmed(System_Equiv(a.Spg_Number).KO))) << s;
    setting_change_conv("ML", "IT", b, t1, t2);
    setting_change_conv("IT", "KO", b, t1, t2);
    ASSERT_FALSE(Symm_Error_Flag) << Symm_Error_Message;
    EXPECT_EQ(op_set(a), op_set(b)) << s;
    EXPECT_EQ(std::string(trimmed(t1)), std::string(trimmed(System_Equiv(a.Spg_Number).KO))) << s;
  }
  // IT -> IT changes the setting text only.
  Space_Group_Type g = space_group("P 1 21/c 1");
  const auto ops = op_set(g);
  std::string t1 = blank_text(35), t2 = blank_text(35);
  setting_change_conv("IT", "IT", g, t1, t2);
  EXPECT_FALSE(Symm_Error_Flag);
  EXPECT_EQ(std::string(trimmed(g.Setting_Type)), "Changed from IT to IT");
  EXPECT_EQ(len_trim(t1), 0);
  EXPECT_EQ(op_set(g), ops);
  // An unknown source code stands for no change; translations go to 1/24.
  // The record holds the one operator x+1/5,-y,z (no group: Set_SpaceGroup
  // refuses such a list, so it is written by hand).
  Space_Group_Type f;
  f.Spg_Number = 1;
  f.Num_Ops = 1;
  f.Multiplicity = 1;
  f.Centric_Code = 1;
  f.Num_Latt = 1;
  f.Latt_trans = Array2<float>(3, 1, 0.0f);
  f.SymOp = Array1<Sym_Oper_Type>(1);
  f.SymOp(1).Rotation = Mat3i::from_rows({{1, 0, 0}, {0, -1, 0}, {0, 0, 1}});
  f.SymOp(1).Translation = Vec3f{{0.2f, 0.0f, 0.0f}};
  f.SymopSymb = Array1<std::string>(1, fixed_text("x+1/5,-y,z", 50));
  setting_change_conv("XX", "ML", f, t1, t2);
  EXPECT_FALSE(Symm_Error_Flag);
  EXPECT_EQ(std::string(trimmed(f.SymopSymb(1))), "x+5/24,-y,z");
}

// Transf is the convention's text as the table holds it: the texts that
// begin with a sign column keep their leading blank.
TEST(SettingChangeConv, TransfIsTheTableTextAsItStands) {
  struct Case {
    const char* group;
    const char* from;
    const char* to;
    const char* transf;  // the table's text, blank-padded to the caller's 35
  } cases[] = {
      {"P 1 21/c 1", "IT", "BC", " z-1/4,-x,-y+1/4"},
      {"P 1 21/c 1", "IT", "KO", "-z+1/4,x,-y+1/4"},
      {"P 2 2 2", "IT", "KO", " x,y,z"},
      {"P 2 2 2", "ZA", "IT", " x,y,z"},
      {"P 1 21/c 1", "ML", "BC", " z-1/4,-x,-y+1/4"},  // the target's text
  };
  for (const Case& c : cases) {
    Space_Group_Type g = space_group(c.group);
    std::string t1 = blank_text(35), t2 = blank_text(35);
    setting_change_conv(c.from, c.to, g, t1, t2);
    ASSERT_FALSE(Symm_Error_Flag) << c.group << " " << c.to << ": " << Symm_Error_Message;
    EXPECT_EQ(t1, fixed_text(c.transf, 35)) << c.group << " " << c.from << " to " << c.to;
  }
}

// The checks of codes and number leave the record untouched; a failed
// inversion of the transformation leaves the operators, with the setting text
// already changed.
TEST(SettingChangeConv, FailuresLeaveTheOperatorsUntouched) {
  const Space_Group_Type g0 = space_group("P 1 21/c 1");
  struct Case {
    const char* from;
    const char* to;
    int number;
    const char* message;
    const char* setting;  // nullptr: unchanged
  };
  const Case cases[] = {{"  ", "ML", 14, " Blank Option", nullptr},
                        {"IT", "", 14, " Blank Option", nullptr},
                        {"IT", "ML", 0, " Space Group Not Defined...", nullptr},
                        {"IT", "ML", 231, " Space Group Not Defined...", nullptr},
                        {"IT", "XX", 14, "Inversion Matrix Failed", "Changed from IT to XX"},
                        {"it", "q", 14, "Inversion Matrix Failed", "Changed from IT to Q "}};
  for (const Case& c : cases) {
    Space_Group_Type g = g0;
    g.Spg_Number = c.number;
    std::string t1 = blank_text(35), t2 = blank_text(35);
    setting_change_conv(c.from, c.to, g, t1, t2);
    EXPECT_TRUE(Symm_Error_Flag) << c.from << c.to;
    EXPECT_EQ(std::string(trimmed(Symm_Error_Message)), std::string(trimmed(c.message)));
    if (c.setting == nullptr) {
      EXPECT_EQ(g.Setting_Type, g0.Setting_Type) << c.from << c.to;
    } else {
      EXPECT_EQ(g.Setting_Type, fixed_text(c.setting, static_cast<int>(g.Setting_Type.size()))) << c.from << c.to;
    }
    EXPECT_EQ(op_set(g), op_set(g0));
  }
}

// ---- Setting_Change_NonConv -------------------------------------------------

TEST(SettingChangeNonConv, IdentityAndOriginShifts) {
  const Space_Group_Type g = space_group("P 1 21/c 1");
  NS_Space_Group_Type s;
  Setting_Change_NonConv(unit, Vec3f{}, g, s);
  ASSERT_FALSE(Symm_Error_Flag) << Symm_Error_Message;
  EXPECT_EQ(std::string(trimmed(s.HM_Symbol)), "P121/c1");
  EXPECT_EQ(std::string(trimmed(s.Hall_Symbol)), "From:-P 2ybc");
  EXPECT_EQ(std::string(trimmed(s.Setting_Type)), "a'=a, b'=b, c'=c  -> Origin: (0,0,0) det:   1.00");
  EXPECT_EQ(s.Multiplicity, 4);
  EXPECT_EQ(s.Centric_Code, 2);
  EXPECT_EQ(std::string(trimmed(s.Centre_Text)), "Centric, -1 at (0,0,0)");
  expect_closed(s, rot_f);

  // -1 at the origin, origin moved to (1/4,1/4,1/4): the centre is at -O,
  // that is (3/4,3/4,3/4), equivalent to (1/4,1/4,1/4) modulo 1/2.
  Setting_Change_NonConv(unit, Vec3f{{0.25f, 0.25f, 0.25f}}, g, s);
  EXPECT_EQ(s.Centric_Code, 0);
  EXPECT_TRUE(same_mod1(s.Centre_Coord, Vec3f{{0.25f, 0.25f, 0.25f}}));
  EXPECT_EQ(std::string(trimmed(s.Centre_Text)), "Centric, -1 at (1/4,1/4,1/4)");
  expect_closed(s, rot_f);
}

TEST(SettingChangeNonConv, SupercellsAndCentredCells) {
  struct Case {
    const char* group;
    Mat3f mat;
    Vec3f origin;
    int mult;            // independent count: Multiplicity x |det|
    const char* letter;  // lattice of the new cell
    const char* det;
  };
  const Case cases[] = {
      {"P -1", rows({{2, 0, 0}, {0, 1, 0}, {0, 0, 1}}), Vec3f{}, 4, "Z", "  2.00"},
      {"P -1", rows({{-2, 0, 0}, {0, 1, 0}, {0, 0, 1}}), Vec3f{}, 4, "Z", " -2.00"},
      {"P 1 21/c 1", rows({{1, 0, 0}, {0, 1, 0}, {0, 0, -3}}), Vec3f{}, 12, "Z", " -3.00"},
      {"P 4/m m m", rows({{1, -1, 0}, {1, 1, 0}, {0, 0, 1}}), Vec3f{{0.25f, 0.25f, 0}}, 32, "C", "  2.00"},
      {"F m -3 m", rows({{0, 0.5f, 0.5f}, {0.5f, 0, 0.5f}, {0.5f, 0.5f, 0}}), Vec3f{}, 48, "P", "  0.25"},
      {"I 4/m m m", rows({{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}), Vec3f{{0, 0, 0.5f}}, 32, "I", "  1.00"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.group);
    const Space_Group_Type g = space_group(c.group);
    NS_Space_Group_Type s;
    Setting_Change_NonConv(c.mat, c.origin, g, s);
    ASSERT_FALSE(Symm_Error_Flag) << Symm_Error_Message;
    EXPECT_EQ(s.Multiplicity, c.mult);
    EXPECT_EQ(s.Lattice_Letter, c.letter);
    EXPECT_EQ(s.Lattice_Symbol[0], g.Lattice_Symbol[0]);
    const std::string st(trimmed(s.Setting_Type));
    EXPECT_EQ(st.substr(st.size() - 6), c.det);
    EXPECT_EQ(s.Num_Latt * s.Num_Ops * (s.Centric_Code == 1 ? 1 : 2), s.Multiplicity);
    expect_closed(s, rot_f);
  }
  // The doubled cell along a: (0,0,0) and (1/2,0,0).
  NS_Space_Group_Type s;
  Setting_Change_NonConv(rows({{2, 0, 0}, {0, 1, 0}, {0, 0, 1}}), Vec3f{}, space_group("P -1"), s);
  ASSERT_EQ(s.Num_Latt, 2);
  EXPECT_TRUE(same_mod1(Vec3f{{s.Latt_trans(1, 2), s.Latt_trans(2, 2), s.Latt_trans(3, 2)}}, Vec3f{{0.5f, 0, 0}}));
  // a-b,a+b,c of a primitive tetragonal cell is C-centred.
  Setting_Change_NonConv(rows({{1, -1, 0}, {1, 1, 0}, {0, 0, 1}}), Vec3f{}, space_group("P 4/m m m"), s);
  ASSERT_EQ(s.Num_Latt, 2);
  EXPECT_TRUE(same_mod1(Vec3f{{s.Latt_trans(1, 2), s.Latt_trans(2, 2), s.Latt_trans(3, 2)}},
                        Vec3f{{0.5f, 0.5f, 0}}));
}

TEST(SettingChangeNonConv, FractionalRotationsAndSingularMatrix) {
  // A hexagonal group on its orthohexagonal cell a'=a, b'=a+2b (C-centred):
  // the 3-fold axis has fractional elements there.
  NS_Space_Group_Type s;
  Setting_Change_NonConv(rows({{1, 0, 0}, {1, 2, 0}, {0, 0, 1}}), Vec3f{}, space_group("P 3"), s);
  ASSERT_FALSE(Symm_Error_Flag);
  EXPECT_EQ(s.Lattice_Letter, "C");
  bool fractional = false;
  for (int i = 1; i <= s.Multiplicity; ++i)
    fractional = fractional || s.SymopSymb(i).find('/') != std::string::npos;
  EXPECT_TRUE(fractional);
  EXPECT_EQ(s.Multiplicity, 6);
  expect_closed(s, rot_f);

  Setting_Change_NonConv(rows({{1, 0, 0}, {1, 0, 0}, {0, 0, 1}}), Vec3f{}, space_group("P 1 21/c 1"), s);
  EXPECT_TRUE(Symm_Error_Flag);
  EXPECT_EQ(std::string(trimmed(Symm_Error_Message)), "Inversion Matrix Failed on: Setting_Change_NonConv");
  EXPECT_EQ(s.Multiplicity, 0);
  EXPECT_EQ(s.Num_Latt, 1);
  EXPECT_EQ(len_trim(s.Setting_Type), 0);
}

// ---- similar_transf_sg -------------------------------------------------------

TEST(SimilarTransfSg, IdentityRebuildsTheTabulatedGroup) {
  for (const char* sym : {"P 1 21/c 1", "F m -3 m", "P 63/m m c", "F d -3 m", "I 41/a m d", "R -3 m"}) {
    SCOPED_TRACE(sym);
    const Space_Group_Type g = space_group(sym);
    Space_Group_Type n;
    similar_transf_sg(unit, Vec3f{}, g, n);
    ASSERT_FALSE(Symm_Error_Flag) << Symm_Error_Message;
    EXPECT_EQ(n.Spg_Number, g.Spg_Number);
    EXPECT_EQ(n.Multiplicity, g.Multiplicity);
    EXPECT_EQ(op_set(n), op_set(g));
    EXPECT_EQ(std::string(trimmed(n.Setting_Type)), "a'=a, b'=b, c'=c  -> Origin: (0,0,0)");
  }
}

TEST(SimilarTransfSg, NewCells) {
  struct Case {
    const char* group;
    Mat3f mat;
    Vec3f origin;
    int mult;
    const char* letter;
  };
  const Case cases[] = {
      // New lattice points that are no conventional centring: a P cell.
      {"P -1", rows({{2, 0, 0}, {0, 1, 0}, {0, 0, 1}}), Vec3f{}, 2, "P"},
      {"P m m m", rows({{2, 0, 0}, {0, 1, 0}, {0, 0, 1}}), Vec3f{}, 8, "P"},
      {"P 1 2/m 1", rows({{1, 0, 0}, {0, 1, 0}, {0, 0, -3}}), Vec3f{}, 4, "P"},
      {"I 4/m m m", unit, Vec3f{{0.5f, 0.5f, 0}}, 32, "I"},
      {"P 4/m m m", rows({{1, -1, 0}, {1, 1, 0}, {0, 0, 1}}), Vec3f{{0.5f, 0, 0}}, 32, "C"},
      {"P 4/m m m", rows({{1, -1, 0}, {1, 1, 0}, {0, 0, 1}}), Vec3f{}, 32, "C"},
      {"F m -3 m", rows({{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}), Vec3f{{0.5f, 0.5f, 0.5f}}, 192, "F"},
      // c tripled: 3 x 3 lattice points, with ninths along c (2/3,1/3,1/9),
      // none of them (2/3,1/3,1/3): a P cell.
      {"R 3", rows({{1, 0, 0}, {0, 1, 0}, {0, 0, 3}}), Vec3f{}, 3, "P"},
      {"R -3 m", rows({{1, 0, 0}, {0, 1, 0}, {0, 0, 3}}), Vec3f{{0, 0, 0.5f}}, 12, "P"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.group);
    const Space_Group_Type g = space_group(c.group);
    Space_Group_Type n;
    similar_transf_sg(c.mat, c.origin, g, n);
    ASSERT_FALSE(Symm_Error_Flag) << Symm_Error_Message;
    EXPECT_EQ(n.Multiplicity, c.mult);
    EXPECT_EQ(n.Lattice_Letter, c.letter);
    expect_closed(n, rot_i);
  }
  // The doubled cell does not carry (1/2,0,0) as a centring translation.
  Space_Group_Type d;
  similar_transf_sg(rows({{2, 0, 0}, {0, 1, 0}, {0, 0, 1}}), Vec3f{}, space_group("P -1"), d);
  ASSERT_FALSE(Symm_Error_Flag) << Symm_Error_Message;
  EXPECT_EQ(d.Num_Latt, 1);
  // Lat "C" on a cell kept as it is: the C-centred group of the same family.
  Space_Group_Type n;
  similar_transf_sg(unit, Vec3f{}, space_group("P 1 2/m 1"), n, std::nullopt, std::string_view("C"));
  ASSERT_FALSE(Symm_Error_Flag) << Symm_Error_Message;
  EXPECT_EQ(n.Spg_Number, 12);
  EXPECT_EQ(n.Multiplicity, 8);
  EXPECT_EQ(n.Lattice_Letter, "C");
}

// A new cell smaller than the old one by more than 192 (|det| below 1/192)
// holds no lattice point to search: the group is built from the operators
// that survive.  Diagonal matrices keep every diagonal rotation and, here,
// every translation (0 or 1/2 along the unchanged axes), so the group comes
// back under its own number.
TEST(SimilarTransfSg, CellsOfLessThanOneLatticePointAreBuilt) {
  const struct {
    const char* group;
    float a, b, c;  // the new edges in units of the old
    int number, mult;
  } cases[] = {
      {"P -1", 0.004f, 1, 1, 2, 2},
      {"P 1 21/c 1", 0.005f, 1, 1, 14, 4},
      {"P m m m", 0.1f, 0.1f, 0.1f, 47, 8},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.group);
    Space_Group_Type n;
    similar_transf_sg(rows({{c.a, 0, 0}, {0, c.b, 0}, {0, 0, c.c}}), Vec3f{}, space_group(c.group), n);
    ASSERT_FALSE(Symm_Error_Flag) << Symm_Error_Message;
    EXPECT_EQ(n.Spg_Number, c.number);
    EXPECT_EQ(n.Multiplicity, c.mult);
    EXPECT_EQ(n.Num_Latt, 1);
  }
}

// A given lattice letter runs no centring search, so a cell of more lattice
// points than a group holds is built from the letter.  The scalar matrix 6I
// (216 points) keeps every rotation and divides each translation by 6, by
// hand: P m m m has none and stays P m m m; the screw and glide of
// P 1 21/c 1 get twelfths, outside the monoclinic window, and only the
// centre at the origin is left: P -1; P 1 2/m 1 under 10I with "C" is
// C 1 2/m 1.  Without a letter the search would overflow and is refused.
TEST(SimilarTransfSg, AGivenLetterBuildsCellsOfAnyDeterminant) {
  const struct {
    const char* group;
    float scale;
    const char* lat;
    int number, mult;
  } cases[] = {
      {"P m m m", 6, "P", 47, 8},
      {"P 1 21/c 1", 6, "P", 2, 2},
      {"P 1 2/m 1", 10, "C", 12, 8},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.group) + " Lat " + c.lat);
    Space_Group_Type n;
    similar_transf_sg(rows({{c.scale, 0, 0}, {0, c.scale, 0}, {0, 0, c.scale}}), Vec3f{}, space_group(c.group), n,
                      std::nullopt, std::string_view(c.lat));
    ASSERT_FALSE(Symm_Error_Flag) << Symm_Error_Message;
    EXPECT_EQ(n.Spg_Number, c.number);
    EXPECT_EQ(n.Multiplicity, c.mult);
    EXPECT_EQ(std::string(trimmed(n.Lattice_Letter)), std::string(1, c.lat[0]));
  }
  Space_Group_Type n;
  similar_transf_sg(rows({{6, 0, 0}, {0, 6, 0}, {0, 0, 6}}), Vec3f{}, space_group("P m m m"), n);
  EXPECT_TRUE(Symm_Error_Flag);
  EXPECT_EQ(std::string(trimmed(Symm_Error_Message)),
            " similar_transf_sg: determinant 216 of the change of cell out of range (at most 192 lattice points per cell)");
  EXPECT_EQ(n.Multiplicity, 0);
}

// Only transformed operators with translations inside the window of the
// crystal system, and axes where that system puts them, generate the new
// group; the others are left out without an error.  By hand:
//  - P 1 21/c 1 with the origin at (0,1/8,0): the screw keeps (0,1/2,1/2),
//    the centre moves to (0,3/4,0), outside the monoclinic window: P 1 21 1;
//  - P 1 21/c 1 with the origin at (1/8,0,0): the screw gets (3/4,1/2,1/2)
//    and leaves no generator, so the list is triclinic and its window
//    (0,1) keeps the centre at -1/8, translation (3/4,0,0): P -1;
//  - P 1 2 1 with the origin at (1/16,0,0): the 2-fold gets 7/8: P 1;
//  - P 1 m 1 with b' = b+c, c' = -b+c: the mirror becomes x,z,y, off the
//    monoclinic axes, and b = (b'-c')/2 makes the cell A: A 1;
//  - P 1 with a' = 2a: its one new lattice point (1/2,0,0) is no
//    conventional centring, so the cell is P: P 1;
//  - P m m m with the origin at (1/8,0,0): the 2-folds along z and y and the
//    centre get 3/4, outside (1/2,1/2), and only 2x is left; given the
//    letter "F" the window is (1/4,3/4) and all of them stay (8 x 4); "f"
//    in lower case adds no centring and keeps the window (1/2,1/2);
//  - P 1 in the cell 4a x 4b x 4c: (0,1/2,1/2), (1/2,0,1/2) and (1/2,1/2,0)
//    are among its 64 lattice points, so the cell is F.
TEST(SimilarTransfSg, OperatorsOutsideTheWindowsOrAxesAreLeftOut) {
  struct Case {
    const char* group;
    Mat3f mat;
    Vec3f origin;
    const char* lat;  // nullptr: the letter of the new cell
    int mult;
    const char* letter;
  };
  const Case cases[] = {
      {"P 1 21/c 1", unit, Vec3f{{0, 0.125f, 0}}, nullptr, 2, "P"},
      {"P 1 21/c 1", unit, Vec3f{{0.125f, 0, 0}}, nullptr, 2, "P"},
      {"P 1 2 1", unit, Vec3f{{0.0625f, 0, 0}}, nullptr, 1, "P"},
      {"P 1 m 1", rows({{1, 0, 0}, {0, 1, 1}, {0, -1, 1}}), Vec3f{}, nullptr, 2, "A"},
      {"P 1", rows({{2, 0, 0}, {0, 1, 0}, {0, 0, 1}}), Vec3f{}, nullptr, 1, "P"},
      {"P m m m", unit, Vec3f{{0.125f, 0, 0}}, nullptr, 2, "P"},
      {"P m m m", unit, Vec3f{{0.125f, 0, 0}}, "F", 32, "F"},
      {"P m m m", unit, Vec3f{{0.125f, 0, 0}}, "f", 2, "P"},
      {"P 1", rows({{4, 0, 0}, {0, 4, 0}, {0, 0, 4}}), Vec3f{}, nullptr, 4, "F"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.group) + (c.lat != nullptr ? std::string(" Lat ") + c.lat : std::string()));
    const Space_Group_Type g = space_group(c.group);
    Space_Group_Type n;
    if (c.lat != nullptr)
      similar_transf_sg(c.mat, c.origin, g, n, std::nullopt, std::string_view(c.lat));
    else
      similar_transf_sg(c.mat, c.origin, g, n);
    EXPECT_FALSE(Symm_Error_Flag) << Symm_Error_Message;
    EXPECT_EQ(n.Multiplicity, c.mult);
    EXPECT_EQ(std::string(trimmed(n.Lattice_Letter)), c.letter);
    expect_closed(n, rot_i);
  }
  // x,z,y is no generator of the result.
  Space_Group_Type n;
  similar_transf_sg(rows({{1, 0, 0}, {0, 1, 1}, {0, -1, 1}}), Vec3f{}, space_group("P 1 m 1"), n);
  for (int i = 1; i <= n.Multiplicity; ++i) EXPECT_NE(n.SymOp(i).Rotation, Mat3i::from_rows({{1, 0, 0}, {0, 0, 1}, {0, 1, 0}}));
  // Singular matrix.
  similar_transf_sg(rows({{0, 0, 0}, {0, 1, 0}, {0, 0, 1}}), Vec3f{}, space_group("P -1"), n);
  EXPECT_TRUE(Symm_Error_Flag);
  EXPECT_EQ(std::string(trimmed(Symm_Error_Message)), "Inversion Matrix Failed on: similar_SG");
  EXPECT_EQ(n.Multiplicity, 0);
}

// Every operator of a is an operator of b (translations modulo 1).
bool holds_every_operator(const Space_Group_Type& a, const Space_Group_Type& b) {
  for (int i = 1; i <= a.Multiplicity; ++i) {
    bool found = false;
    for (int j = 1; j <= b.Multiplicity && !found; ++j)
      found = a.SymOp(i).Rotation == b.SymOp(j).Rotation && same_mod1(a.SymOp(i).Translation, b.SymOp(j).Translation);
    if (!found) return false;
  }
  return true;
}

// Groups whose axes are not where their crystal system puts them: with the
// identity only their operators on those axes are generators (a letter out
// of its place of an orthorhombic or monoclinic operator).  Orders by hand
// from International Tables A: the orthorhombic subgroup of 6/mmm along a
// (2 along a, m_z) keeps m_z (2); the monoclinic group of the mirror x,z,y
// keeps its centre (2).  A trigonal group in rhombohedral axes keeps its
// three-fold z,x,y and comes back whole (the hexagonal-axes letter test
// would leave a third of it): R 3 and R 3 c there 3 and 6, R -3 m 12; the
// -3m group of the body diagonal of a cube (the three-fold z,x,y, the
// two-fold -y,-x,-z and a centre) 12, with its centre at 1/4,1/4,1/4 R -3 c
// in rhombohedral axes about its 32 point (2a at 1/4,1/4,1/4 in the tables).
// The rebuilt group is named by the Hall symbol of its operators: R 3 in
// rhombohedral axes ("P 3*") is found, R 3 c and R -3 m there are not (their
// Hall symbols need the face-diagonal two-folds) and stay number 0, until
// identify_tabulated_setting names them.  The one with its centre off the
// origin needs more than four generators for its Hall symbol: the Hall-symbol
// writer fails with " Error in generators", which stays in the error pair,
// and the group keeps the name "From(...)".
TEST(SimilarTransfSg, GroupsInOtherAxesKeepTheOperatorsOnTheirAxes) {
  struct Case {
    const char* symbol;                // a tabulated group, or none
    std::vector<const char*> gen;      // else its generators
    int order;
    int kept;                          // order of the result
    int number;                        // number of the rebuilt group
    int by_operators;                  // tabulated number by its operators, 0 for none
    const char* error = "";            // the error left for the caller
  };
  const Case cases[] = {
      {"R 3:R", {}, 3, 3, 146, 146},
      {"R 3 c:R", {}, 6, 6, 0, 161},
      {"R -3 m:R", {}, 12, 12, 0, 166},
      {nullptr, {"z,x,y", "-y,-x,-z", "-x+1/2,-y+1/2,-z+1/2"}, 12, 12, 0, 167, " Error in generators"},
      {nullptr, {"z,x,y", "-y,-x,-z", "-x,-y,-z"}, 12, 12, 0, 166},
      {nullptr, {"x,x-y,-z", "x,y,-z"}, 4, 2, -1, -1},
      {nullptr, {"x,z,y", "-x,-y,-z"}, 4, 2, -1, -1},
  };
  for (const Case& c : cases) {
    Space_Group_Type g;
    if (c.symbol != nullptr) {
      g = space_group(c.symbol);
    } else {
      Array1<std::string> gen(static_cast<int>(c.gen.size()));
      for (int i = 1; i <= gen.size(); ++i) gen(i) = c.gen[static_cast<size_t>(i - 1)];
      Set_SpaceGroup(" ", g, &gen, gen.size(), std::string_view("GEN"));
    }
    SCOPED_TRACE(c.symbol != nullptr ? c.symbol : c.gen[0]);
    ASSERT_FALSE(Symm_Error_Flag) << Symm_Error_Message;
    ASSERT_EQ(g.Multiplicity, c.order);
    Space_Group_Type n;
    similar_transf_sg(unit, Vec3f{}, g, n);
    EXPECT_EQ(Symm_Error_Flag, *c.error != '\0') << Symm_Error_Message;
    if (Symm_Error_Flag) {
      EXPECT_EQ(std::string(trimmed(Symm_Error_Message)), std::string(trimmed(c.error)));
      EXPECT_EQ(std::string(trimmed(n.HM_Symbol)).substr(0, 5), "From(");
    }
    EXPECT_EQ(n.Multiplicity, c.kept);
    EXPECT_TRUE(holds_every_operator(n, g));
    EXPECT_EQ(std::string(trimmed(n.Setting_Type)), "a'=a, b'=b, c'=c  -> Origin: (0,0,0)");
    if (c.number < 0) continue;
    EXPECT_EQ(n.Spg_Number, c.number);
    Space_Group_Type named = n;
    identify_tabulated_setting(named);
    EXPECT_EQ(named.Spg_Number, c.by_operators);
  }
}

// With the unit matrix every tabulated setting comes back under its own
// number, Hall symbol and a Hermann-Mauguin symbol of that Hall symbol in
// the settings table (B m m b:1 among them, whose rebuilt operators come in
// another order than the table's), except the eleven whose Hall symbol the
// operators do not give (an origin shift in the tabulated one, as in
// P 61 2 2, or R 3 2, R 3 m, R 3 c, R -3 m, R -3 c in rhombohedral axes)
// and the two whose tabulated centre lies at a centring vector
// (B 2ab 2c -1ac, C 2bc 2n -1ab), which the rebuild moves to the origin:
// these come back "Unknown", number 0, and identify_tabulated_setting names
// them.  Every group comes back whole, the seven in rhombohedral axes too.
TEST(SimilarTransfSg, IdentityKeepsTheNameOfEveryTabulatedSetting) {
  set_spgr_info();
  int unnamed = 0, rhombohedral = 0;
  for (int d = 1; d <= Num_Spgr_Info; ++d) {
    const Spgr_Info_Type& e = Spgr_Info(d);
    SCOPED_TRACE(e.HM + " / " + e.Hall);
    Space_Group_Type g;
    Set_SpaceGroup(e.Hall, g);
    ASSERT_FALSE(Symm_Error_Flag) << Symm_Error_Message;
    Space_Group_Type n;
    similar_transf_sg(unit, Vec3f{}, g, n);
    ASSERT_FALSE(Symm_Error_Flag) << Symm_Error_Message;
    const std::string hm(trimmed(e.HM));
    if (hm.size() > 2 && hm.substr(hm.size() - 2) == ":R") ++rhombohedral;
    EXPECT_EQ(n.Multiplicity, g.Multiplicity);
    const bool shifted = e.Hall.find('(') != std::string::npos;
    const bool off_table = hm.size() > 2 && hm.substr(hm.size() - 2) == ":R" &&
                           (e.N == 155 || e.N == 160 || e.N == 161 || e.N == 166 || e.N == 167);
    const std::string hall(trimmed(e.Hall));
    const bool centred_centre = hall == "B 2ab 2c -1ac" || hall == "C 2bc 2n -1ab";
    if (shifted || off_table || centred_centre) {
      ++unnamed;
      EXPECT_EQ(n.Spg_Number, 0);
      EXPECT_EQ(std::string(trimmed(n.HM_Symbol)), "Unknown");
      EXPECT_GT(identify_tabulated_setting(n), 0);
    }
    EXPECT_EQ(n.Spg_Number, e.N);
    EXPECT_EQ(u_case(trimmed(n.Hall_Symbol)), u_case(trimmed(g.Hall_Symbol)));
    bool named = false;
    for (int k = 1; k <= Num_Spgr_Info && !named; ++k)
      named = u_case(trimmed(Spgr_Info(k).Hall)) == u_case(trimmed(g.Hall_Symbol)) &&
              u_case(trimmed(Spgr_Info(k).HM)) == u_case(trimmed(n.HM_Symbol));
    EXPECT_TRUE(named) << n.HM_Symbol;
  }
  EXPECT_EQ(unnamed, 13);
  EXPECT_EQ(rhombohedral, 7);
}

TEST(SimilarTransfSg, AgreesWithTheConventionalSettings) {
  // The ML change of a group, done as a change of cell and origin, gives the
  // operators that setting_change_conv gives and back again the group.
  for (const char* sym : {"P 1 21/c 1", "P n m a", "I 41/a m d", "P 42/n b c", "F d -3 m"}) {
    SCOPED_TRACE(sym);
    const Space_Group_Type g = space_group(sym);
    Space_Group_Type c = g;
    std::string t1 = blank_text(35), t2 = blank_text(35);
    setting_change_conv("IT", "ML", c, t1, t2);
    ASSERT_FALSE(Symm_Error_Flag) << Symm_Error_Message;
    // x_ML = R x + t, so P = R^-1 (columns) and the new origin -R^-1 t.
    Mat3i r{};
    Vec3f t{};
    read_xsym(t1, 1, r, &t);
    Mat3i ri{};
    Vec3f ti{};
    inverse_symm(r, t, ri, ti);
    Mat3f p;
    for (int i = 1; i <= 3; ++i)
      for (int j = 1; j <= 3; ++j) p(i, j) = static_cast<float>(ri(i, j));
    Space_Group_Type n;
    similar_transf_sg(p, ti, g, n, std::string_view("IT"));
    ASSERT_FALSE(Symm_Error_Flag) << Symm_Error_Message;
    EXPECT_EQ(op_set(n), op_set(c));
    Space_Group_Type back;
    Mat3f pi;
    for (int i = 1; i <= 3; ++i)
      for (int j = 1; j <= 3; ++j) pi(i, j) = static_cast<float>(r(i, j));
    similar_transf_sg(pi, t, n, back, std::string_view("IT"));
    ASSERT_FALSE(Symm_Error_Flag) << Symm_Error_Message;
    EXPECT_EQ(back.Spg_Number, g.Spg_Number);
    EXPECT_EQ(op_set(back), op_set(g));
  }
}

// Cells of 7 and 110 lattice points: the centring translations are the old
// lattice points in the new coordinates, reduced into the new cell, with
// denominators 7 and 110.  They are listed here by brute force over n; the
// result carries those among them that are a conventional centring: none of
// the 7, and (0,1/2,1/2) of the 110 (an A cell).  Each translation is a
// multiple of 1/|det P| and the group is closed.
TEST(SimilarTransfSg, CellsWithTranslationsOfSeventhsAndHundredTenths) {
  const struct {
    const char* group;
    Mat3f mat;
    int det;
    int latt;
  } cases[] = {
      {"P 1", rows({{2, 1, 0}, {-1, 3, 0}, {0, 0, 1}}), 7, 1},
      {"P -1", rows({{2, 1, 0}, {-1, 3, 0}, {0, 0, 1}}), 7, 1},
      {"P 1 2/m 1", rows({{1, 0, 0}, {0, 7, 0}, {0, 0, 1}}), 7, 1},
      {"P 1", rows({{0, 1, 0}, {1, 0, 111}, {1, 0, 1}}), 110, 2},
      {"P -1", rows({{0, 1, 0}, {1, 0, 111}, {1, 0, 1}}), 110, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.group) + " det " + std::to_string(c.det));
    const Space_Group_Type g = space_group(c.group);
    Space_Group_Type n;
    similar_transf_sg(c.mat, Vec3f{}, g, n);
    ASSERT_FALSE(Symm_Error_Flag) << Symm_Error_Message;
    EXPECT_EQ(n.Multiplicity, g.Multiplicity * c.latt);
    ASSERT_EQ(n.Num_Latt, c.latt);
    // The lattice points of the old cell in the new one.
    // The rows of the matrix are the new basis vectors: an old lattice point
    // n has the new coordinates n M^-1, M^-1 = adj(M) / det M.
    const Mat3f& p = c.mat;
    double q[4][4] = {};
    const double det = p(1, 1) * (p(2, 2) * p(3, 3) - p(2, 3) * p(3, 2)) -
                       p(1, 2) * (p(2, 1) * p(3, 3) - p(2, 3) * p(3, 1)) +
                       p(1, 3) * (p(2, 1) * p(3, 2) - p(2, 2) * p(3, 1));
    ASSERT_NEAR(std::fabs(det), c.det, 1.0e-9);
    for (int i = 1; i <= 3; ++i)
      for (int j = 1; j <= 3; ++j) {
        const int r1 = j % 3 + 1, r2 = (j + 1) % 3 + 1, c1 = i % 3 + 1, c2 = (i + 1) % 3 + 1;
        q[i][j] = (p(r1, c1) * p(r2, c2) - p(r1, c2) * p(r2, c1)) / det;
      }
    std::set<std::array<int, 3>> expected, got;
    for (int a = -120; a <= 120; ++a)
      for (int b = -8; b <= 8; ++b)
        for (int d = -8; d <= 8; ++d) {
          std::array<int, 3> v{};
          for (int i = 1; i <= 3; ++i) {
            const double x = q[1][i] * a + q[2][i] * b + q[3][i] * d;
            const long k = std::lround(x * c.det);
            v[static_cast<size_t>(i - 1)] = static_cast<int>(((k % c.det) + c.det) % c.det);
          }
          expected.insert(v);
        }
    ASSERT_EQ(static_cast<int>(expected.size()), c.det);
    for (int l = 1; l <= n.Num_Latt; ++l) {
      std::array<int, 3> v{};
      for (int i = 1; i <= 3; ++i) {
        const float x = c.det * n.Latt_trans(i, l);
        EXPECT_NEAR(x, std::round(x), 1.0e-3f);
        const long k = std::lround(x);
        v[static_cast<size_t>(i - 1)] = static_cast<int>(((k % c.det) + c.det) % c.det);
      }
      got.insert(v);
    }
    for (const std::array<int, 3>& v : got) EXPECT_EQ(expected.count(v), 1u) << v[0] << " " << v[1] << " " << v[2];
    for (int i = 1; i <= n.Multiplicity; ++i)
      for (int k = 1; k <= 3; ++k) {
        const float x = c.det * 2 * n.SymOp(i).Translation(k);
        EXPECT_NEAR(x, std::round(x), 2.0e-3f) << n.SymopSymb(i);
      }
    if (c.det < 100) expect_closed(n, rot_i);
  }
}

// The same changes worked out here by the change of basis itself: with P
// the transpose of the matrix (columns the new basis vectors) and Q = P^-1,
// an operator (W, w) becomes (Q W P, Q (w + W O - O)), and the lattice
// translations of the new cell are Q L modulo 1 for integer L (|det P| of
// them).  Origins at 1/110 and 1/7, cells of 7 and 110 lattice points:
// every operator of the result is a transformed operator with a new lattice
// translation, translations compared modulo 1.  The orders, by hand: the
// triclinic window keeps every translation; the 7-point cell has no
// conventional centring and the 110-point one (0,1/2,1/2) (55 times
// (0,1/110,-1/110)), A; the screw of P 1 21/c 1 gets (0,1/14,1/2) in the
// cell of 7 b and is left out, its centre kept.
TEST(SimilarTransfSg, AgreesWithTheChangeOfBasisOnFineTranslations) {
  struct Case {
    const char* group;
    double mat[3][3];  // rows: the new basis vectors
    double origin[3];
    int mult;
  };
  const Case cases[] = {
      {"P -1", {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}, {1.0 / 110, 0, 1.0 / 7}, 2},
      {"P 1", {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}, {1.0 / 7, 1.0 / 110, 0}, 1},
      {"P -1", {{2, 1, 0}, {-1, 3, 0}, {0, 0, 1}}, {1.0 / 7, 0, 0}, 2},
      {"P -1", {{0, 1, 0}, {1, 0, 111}, {1, 0, 1}}, {0, 0, 0}, 4},
      {"P 1 2/m 1", {{1, 0, 0}, {0, 7, 0}, {0, 0, 1}}, {0, 0, 0}, 4},
      {"P 1 21/c 1", {{1, 0, 0}, {0, 7, 0}, {0, 0, 1}}, {0, 0, 0}, 2},
  };
  using V = std::array<double, 3>;
  auto mod1 = [](V v) {
    for (double& x : v) x -= std::floor(x + 1.0e-9);
    return v;
  };
  auto same = [](const V& a, const V& b) {
    for (int k = 0; k < 3; ++k) {
      const double d = std::fabs(a[static_cast<size_t>(k)] - b[static_cast<size_t>(k)]);
      if (std::min(d, 1.0 - d) > 2.0e-4) return false;
    }
    return true;
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.group);
    double P[3][3], Q[3][3];
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) P[i][j] = c.mat[j][i];
    const double det = P[0][0] * (P[1][1] * P[2][2] - P[1][2] * P[2][1]) -
                       P[0][1] * (P[1][0] * P[2][2] - P[1][2] * P[2][0]) +
                       P[0][2] * (P[1][0] * P[2][1] - P[1][1] * P[2][0]);
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) {
        const int r1 = (j + 1) % 3, r2 = (j + 2) % 3, c1 = (i + 1) % 3, c2 = (i + 2) % 3;
        Q[i][j] = (P[r1][c1] * P[r2][c2] - P[r1][c2] * P[r2][c1]) / det;
      }
    // New lattice translations: the group generated by the columns of Q.
    std::vector<V> lattice{V{0, 0, 0}};
    for (size_t k = 0; k < lattice.size(); ++k)
      for (int e = 0; e < 3; ++e) {
        const V v = mod1(V{lattice[k][0] + Q[0][e], lattice[k][1] + Q[1][e], lattice[k][2] + Q[2][e]});
        bool held = false;
        for (const V& u : lattice) held = held || same(u, v);
        if (!held) lattice.push_back(v);
      }
    ASSERT_EQ(static_cast<double>(lattice.size()), std::round(std::fabs(det)));

    Mat3f m;
    Vec3f o;
    for (int a = 1; a <= 3; ++a) {
      for (int b = 1; b <= 3; ++b) m(a, b) = static_cast<float>(c.mat[a - 1][b - 1]);
      o(a) = static_cast<float>(c.origin[a - 1]);
    }
    const Space_Group_Type g = space_group(c.group);
    Space_Group_Type n;
    similar_transf_sg(m, o, g, n);
    ASSERT_FALSE(Symm_Error_Flag) << Symm_Error_Message;
    EXPECT_EQ(n.Multiplicity, c.mult);
    std::vector<bool> matched(static_cast<size_t>(n.Multiplicity) + 1, false);
    for (int i = 1; i <= g.Multiplicity; ++i) {
      const Sym_Oper_Type& op = g.SymOp(i);
      double w[3], WP[3][3];
      for (int a = 0; a < 3; ++a) {
        w[a] = op.Translation(a + 1) - c.origin[a];
        for (int b = 0; b < 3; ++b) w[a] += op.Rotation(a + 1, b + 1) * c.origin[b];
        for (int b = 0; b < 3; ++b) {
          WP[a][b] = 0;
          for (int k = 0; k < 3; ++k) WP[a][b] += op.Rotation(a + 1, k + 1) * P[k][b];
        }
      }
      Mat3i r;
      V t{};
      for (int a = 0; a < 3; ++a) {
        for (int b = 0; b < 3; ++b) {
          double x = 0;
          for (int k = 0; k < 3; ++k) x += Q[a][k] * WP[k][b];
          r(a + 1, b + 1) = static_cast<int>(std::lround(x));
        }
        for (int k = 0; k < 3; ++k) t[static_cast<size_t>(a)] += Q[a][k] * w[k];
      }
      for (const V& l : lattice) {
        const V want = mod1(V{t[0] + l[0], t[1] + l[1], t[2] + l[2]});
        for (int k = 1; k <= n.Multiplicity; ++k)
          if (n.SymOp(k).Rotation == r &&
              same(want, mod1(V{n.SymOp(k).Translation(1), n.SymOp(k).Translation(2), n.SymOp(k).Translation(3)})))
            matched[static_cast<size_t>(k)] = true;
      }
    }
    for (int k = 1; k <= n.Multiplicity; ++k) EXPECT_TRUE(matched[static_cast<size_t>(k)]) << n.SymopSymb(k);
  }
}

}  // namespace korv_crystallographic_symmetry_setting_test
