// Tests of the symmetry-element symbols.
#include "korv_crystallographic_symmetry_symel.h"

#include <gtest/gtest.h>

#include "korv_crystallographic_symmetry_optext.h"

namespace korv {
namespace korv_crystallographic_symmetry_symel_test {

std::string symbol_of(std::string_view op) {
  std::string t = blank_text(60);
  symmetry_symbol_xyz(op, t);
  return std::string(trimmed(t));
}

// Operators and their symbols as International Tables Vol. A lists them
// (symmetry operations of the general positions, section 11.1 / 1.2 and the
// space-group tables named in the comments), or worked by hand.
TEST(SymmetrySymbol, HandTable) {
  struct Case {
    const char* op;
    const char* symbol;
  };
  const Case cases[] = {
      {"x,y,z", "1"},
      {"x+1/2,y+1/2,z", "t (1/2,1/2,0)"},
      {"-x,-y,-z", "-1 0,0,0"},
      {"-x+1/2,-y+1/2,-z+1/2", "-1 1/4,1/4,1/4"},
      {"-x,-y,z", "2 0,0,z"},
      {"-x,-y,z+1/2", "2 (0,0,1/2) 0,0,z"},
      {"-x,y+1/2,-z+1/2", "2 (0,1/2,0) 0,y,1/4"},        // P 21/c (14)
      {"y,x,-z", "2 x,x,0"},                              // P 4 2 2 (89)
      {"-y,x,z+1/4", "4+ (0,0,1/4) 0,0,z"},
      {"y,-x,z", "4- 0,0,z"},
      {"-y,x,z", "4+ 0,0,z"},
      {"-y+1/2,x,z", "4+ 1/4,1/4,z"},                      // by hand: x = y = 1/4
      {"z,x,y", "3+ x,x,x"},
      {"-x+y,-x,z", "3- 0,0,z"},                            // P 3 (143)
      {"-y,x-y,z+1/3", "3+ (0,0,1/3) 0,0,z"},              // P 31 (144)
      {"x-y,x,z+1/6", "6+ (0,0,1/6) 0,0,z"},               // P 61 (169)
      {"x,y,-z", "m x,y,0"},
      {"x,-y+1/2,z+1/2", "c x,1/4,z"},                     // P 21/c (14)
      {"x,-y,z+1/2", "c x,0,z"},
      {"x+1/2,-y,z+1/2", "n (1/2,0,1/2) x,0,z"},
      {"x+1/4,-y,z+1/4", "d (1/4,0,1/4) x,0,z"},
      {"x+1/4,-y+1/4,z+1/4", "d (1/4,0,1/4) x,1/8,z"},     // F d d 2 (43)
      {"x-1/2,y,-z", "g (-1/2,0,0) x,y,0"},                // negative vector: no "a"
      // Quarter glides: "d" only for the listed sign patterns of the vector
      // reduced to (-1/2,1/2]; (-1/4,-1/4,0) and (-1/4,-1/4,-1/4) stay "g".
      {"x+1/4,y-1/4,-z", "d (1/4,-1/4,0) x,y,0"},
      {"x-1/4,y-1/4,-z", "g (-1/4,-1/4,0) x,y,0"},
      {"x+3/4,y+3/4,-z", "g (3/4,3/4,0) x,y,0"},           // reduces to (-1/4,-1/4,0)
      {"y-1/4,x-1/4,z-1/4", "g (-1/4,-1/4,-1/4) x,x,z"},
      {"-z,-x,-y", "-3+ x,x,x; 0,0,0"},
      {"-z+1/2,-x+1/2,-y+1/2", "-3+ x,x,x; 1/4,1/4,1/4"},  // by hand
      {"y,-x,-z", "-4+ 0,0,z; 0,0,0"},                     // P -4 (81)
      {"-y,x,-z", "-4- 0,0,z; 0,0,0"},
      {"-y,x-y,-z", "-6- 0,0,z; 0,0,0"},                   // P -6 (174)
      {"-x+y,-x,-z", "-6+ 0,0,z; 0,0,0"},
  };
  for (const Case& c : cases) EXPECT_EQ(symbol_of(c.op), c.symbol) << c.op;
}

TEST(SymmetrySymbol, OperatorRecordAndNoCrystallographicOrder) {
  Sym_Oper_Type op;
  op.Rotation = Mat3i::from_rows({{-1, 0, 0}, {0, -1, 0}, {0, 0, 1}});
  op.Translation = Vec3f{{0.0f, 0.0f, 0.5f}};
  std::string t = blank_text(40);
  symmetry_symbol_op(op, t);
  EXPECT_EQ(t, fixed_text("2 (0,0,1/2) 0,0,z", 40));
  // det 2: no crystallographic order, blank symbol.
  symmetry_symbol_str(Mat3i::from_rows({{2, 0, 0}, {0, 1, 0}, {0, 0, 1}}), Vec3f{}, t);
  EXPECT_EQ(t, blank_text(40));
  // The symbol routine clears an earlier error.
  set_symm_error("earlier");
  symmetry_symbol_str(op.Rotation, op.Translation, t);
  EXPECT_FALSE(Symm_Error_Flag);
}

TEST(GetStringResolv, ParametricForms) {
  struct Case {
    Vec3f x0, s;
    Vec3i p;
    const char* text;
  };
  const Case cases[] = {
      {{{0, 0.25f, 0}}, {{1, 0, 1}}, {{1, 0, 3}}, "x,1/4,z"},
      {{{0, 0, 0}}, {{1, 0.5f, 0}}, {{1, 1, 0}}, "2x,x,0"},
      {{{0.25f, 0.5f, 0}}, {{0, -1, 0}}, {{0, 2, 0}}, "1/4,-y+1/2,0"},
      {{{0, 0, -0.5f}}, {{1, 1, 0}}, {{1, 1, 0}}, "x,x,-1/2"},
      {{{0, 0, 0.25f}}, {{1, -1, 1}}, {{1, 1, 3}}, "x,-x,z+1/4"},
  };
  for (const Case& c : cases) {
    std::string t = blank_text(30);
    get_string_resolv(c.x0, c.s, c.p, t);
    EXPECT_EQ(trimmed(t), c.text);
  }
}

TEST(GetGensymbFromGener, LatticePartAndGenerators) {
  struct Case {
    std::vector<std::string> gen;
    const char* text;
  };
  const Case cases[] = {
      {{"P", "-x,-y,z+1/2", "-x,y,-z"}, "P 2(0,0,1/2) 2"},
      {{"-P", "-x,-y,z"}, "-P 2"},
      {{"x+1/2,y+1/2,z", "-x,-y,-z"}, "-C"},
      {{"-x,y,z", "z,x,y"}, "P m 3"},
      {{"P", "-y,x,z+1/4", "x,y,-z"}, "P 4(0,0,1/4) m"},
      {{"I", "-y,x-y,z+1/3"}, "I 3(0,0,1/3)"},
      {{"F"}, "F"},
      {{}, "P"},
      // The inversion away from the origin goes into the appendix; the
      // lattice letter still leads.
      {{"-x,-y,z", "-x+1/2,-y+1/2,-z+1/2"}, "P 2 -1(1/4,1/4,1/4)"},
  };
  for (const Case& c : cases) {
    Array1<std::string> g(static_cast<int>(c.gen.size()));
    for (size_t k = 0; k < c.gen.size(); ++k) g(static_cast<int>(k) + 1) = c.gen[k];
    std::string t = blank_text(90);
    get_gensymb_from_gener(g, g.size(), t);
    EXPECT_EQ(t.size(), 90u);
    EXPECT_EQ(trimmed(t), c.text);
  }
}

}  // namespace korv_crystallographic_symmetry_symel_test

}  // namespace korv
