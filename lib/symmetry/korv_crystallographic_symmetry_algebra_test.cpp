// The test counts allocations by replacing the global operator new with one
// on malloc; GCC then sees std::free on memory of operator new in inlined
// library code and warns, wrongly.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#endif

#include "korv_crystallographic_symmetry_algebra.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <array>
#include <atomic>
#include <cstdlib>
#include <new>
#include <string>
#include <vector>

#include "korv_crystallographic_symmetry_hm.h"
#include "korv_crystallographic_symmetry_optext.h"
#include "korv_crystallographic_symmetry_records.h"
#include "korv_math_general.h"
#include "korv_text.h"

// Allocation counter for the test of the loop routines.
namespace {
std::atomic<long> allocations{0};
}
void* operator new(std::size_t n) {
  ++allocations;
  if (void* p = std::malloc(n ? n : 1)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace korv {
namespace {

Mat3i rows(std::initializer_list<std::initializer_list<int>> r) { return Mat3i::from_rows(r); }

Sym_Oper_Type op(const Mat3i& r, const Vec3f& t) { return Sym_Oper_Type{r, t}; }

Sym_Oper_Type op(std::string_view text) {
  Sym_Oper_Type o;
  read_xsym(text, 1, o.Rotation, &o.Translation);
  EXPECT_FALSE(Symm_Error_Flag) << text;
  return o;
}

const Mat3i identity = rows({{1, 0, 0}, {0, 1, 0}, {0, 0, 1}});

// Every rotation of m-3m (signed permutation matrices) and of 6/mmm.
std::vector<Mat3i> all_rotations() {
  std::vector<Mat3i> out;
  std::array<int, 3> perm = {0, 1, 2};
  do {
    for (int s = 0; s < 8; ++s) {
      Mat3i m{};
      for (int i = 0; i < 3; ++i) m(i + 1, perm[static_cast<size_t>(i)] + 1) = (s >> i & 1) ? -1 : 1;
      out.push_back(m);
    }
  } while (std::next_permutation(perm.begin(), perm.end()));
  const std::vector<Mat3i> hex = {rows({{0, -1, 0}, {1, -1, 0}, {0, 0, 1}}), rows({{1, -1, 0}, {1, 0, 0}, {0, 0, 1}}),
                                  rows({{-1, 1, 0}, {0, 1, 0}, {0, 0, -1}})};
  for (const Mat3i& h : hex) {
    out.push_back(h);
    Mat3i n;
    for (size_t k = 0; k < 9; ++k) n.e[k] = -h.e[k];
    out.push_back(n);
  }
  return out;
}

Mat3i mul(const Mat3i& a, const Mat3i& b) { return product_symop(op(a, {}), op(b, {})).Rotation; }

// ---- Application and comparison ----------------------------------------------

TEST(Applyso, RotatesAndTranslatesWithoutReduction) {
  const Sym_Oper_Type o = op(rows({{0, -1, 0}, {1, -1, 0}, {0, 0, 1}}), {{0, 0, 1.0f / 3.0f}});
  const Vec3f x = applyso(o, {{0.1f, 0.25f, 0.9f}});
  EXPECT_FLOAT_EQ(x(1), -0.25f);
  EXPECT_FLOAT_EQ(x(2), 0.1f - 0.25f);
  EXPECT_FLOAT_EQ(x(3), 0.9f + 1.0f / 3.0f);  // beyond the cell, left so
}

TEST(EqualSymop, ToleranceAndNoReduction) {
  const Sym_Oper_Type a = op(identity, {{0, 0, 0}});
  EXPECT_FALSE(equal_symop(a, op(identity, {{1, 0, 0}})));
  EXPECT_TRUE(equal_symop(a, op(identity, {{0.0002f, 0, 0}})));
  EXPECT_FALSE(equal_symop(a, op(identity, {{0, 0.0003f, 0}})));
  EXPECT_FALSE(equal_symop(a, op(rows({{1, 0, 0}, {0, 1, 0}, {0, 0, -1}}), {{0, 0, 0}})));
  for (const char* latt : {"P", "A", "B", "C", "I", "R", "F", "Z", "p", "", "XY"})
    EXPECT_TRUE(equiv_symop(a, op(identity, {{1, 0, 0}}), latt)) << latt;
}

TEST(IsNewOp, ScansTheFirstN) {
  Array1<Sym_Oper_Type> list(3);
  list(1) = op("x,y,z");
  list(2) = op("-x,-y,z+1/2");
  list(3) = op("-x,y,-z");
  EXPECT_TRUE(is_new_op(op("-x,-y,z+1/2"), 0, list));
  EXPECT_TRUE(is_new_op(op("-x,y,-z"), 2, list));
  EXPECT_FALSE(is_new_op(op("-x,y,-z"), 3, list));
  EXPECT_FALSE(is_new_op(op("-x,y,-z"), 99, list));  // n beyond the list: stops at its end
  EXPECT_TRUE(is_new_op(op("-x,-y,z"), 3, list));
}

// ---- Lattice translations --------------------------------------------------------

TEST(LatticeTrans, FixedLetters) {
  struct Case {
    Vec3f v;
    const char* latt;
    bool lattice;
  };
  const float t = 1.0f / 3.0f, tt = 2.0f / 3.0f;
  const std::vector<Case> cases = {
      {{{0.5f, 0.5f, 0}}, "C", true},      {{{-0.5f, 0.5f, 1}}, "C", true},    {{{0.5f, 0, 0.5f}}, "C", false},
      {{{0.5f, 0.5f, 0}}, "c", true},      {{{0.5f, 0.5f, 0}}, "C   ", true},   {{{0.5f, 0.5f, 0}}, "CC", false},
      {{{0.5f, 0.5f, 0}}, "z", false},     {{{0.5f, 0.5f, 0}}, "P", false},    {{{2, -1, 0}}, "P", true},
      {{{0, 0.5f, 0.5f}}, "F", true},      {{{0.5f, 0, 0.5f}}, "F", true},     {{{0.5f, 0.5f, 0}}, "f", true},
      {{{0.5f, 0.5f, 0.5f}}, "F", false},  {{{0.5f, 0.5f, 0.5f}}, "I", true},  {{{1.5f, -0.5f, 0.5f}}, "i", true},
      {{{0.5f, 0.5f, 0}}, "I", false},     {{{0, 0.5f, 0.5f}}, "A", true},     {{{0.5f, 0, 0.5f}}, "B", true},
      {{{0.5f, 0, 0.5f}}, "A", false},     {{{tt, t, t}}, "R", true},         {{{t, tt, tt}}, "R", true},
      {{{1 - t, t - 1, 1 + t}}, "r", true}, {{{t, t, t}}, "R", false},       {{{0, 0, 0}}, "nonsense", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.latt) + " " + std::to_string(c.v(1)) + "," + std::to_string(c.v(2)) + "," +
                 std::to_string(c.v(3)));
    EXPECT_EQ(lattice_trans(c.v, c.latt), c.lattice);
    const Sym_Oper_Type a = op(identity, {{0.1f, 0.2f, 0.3f}});
    const Sym_Oper_Type b = op(identity, {{0.1f - c.v(1), 0.2f - c.v(2), 0.3f - c.v(3)}});
    EXPECT_EQ(equiv_symop(a, b, c.latt), c.lattice);
  }
  // Same translation, different rotation: never equivalent.
  EXPECT_FALSE(equiv_symop(op(identity, {}), op(rows({{-1, 0, 0}, {0, -1, 0}, {0, 0, 1}}), {}), "P"));
}

// Two phases: the letter "Z" follows the module's current list (that of the
// last latsym call); the explicit forms follow each group's own vectors.
TEST(LatticeTrans, ExplicitCentringIsIndependentOfTheCurrentLattice) {
  const int saved_num = Current_Num_Lat;
  const Array2<float> saved = Current_Latt_Vectors;

  Space_Group_Type g1;  // a "Z" lattice with (1/3, 2/3, 0)
  g1.Num_Latt = 3;
  g1.Latt_trans = Array2<float>(3, 3, 0.0f);
  g1.Latt_trans(1, 2) = 1.0f / 3.0f;
  g1.Latt_trans(2, 2) = 2.0f / 3.0f;
  g1.Latt_trans(1, 3) = 2.0f / 3.0f;
  g1.Latt_trans(2, 3) = 1.0f / 3.0f;
  Space_Group_Type g2;  // (1/2, 0, 1/4) only
  g2.Num_Latt = 2;
  g2.Latt_trans = Array2<float>(3, 2, 0.0f);
  g2.Latt_trans(1, 2) = 0.5f;
  g2.Latt_trans(3, 2) = 0.25f;

  // The current list holds g2's vectors, as after building g2 last.
  Current_Num_Lat = 2;
  Current_Latt_Vectors.fill(0.0f);
  Current_Latt_Vectors(1, 2) = 0.5f;
  Current_Latt_Vectors(3, 2) = 0.25f;

  const Vec3f v1{{1.0f / 3.0f, -1.0f / 3.0f, 2.0f}};  // (1/3, 2/3, 0) - (0, 1, -2)
  const Vec3f v2{{-0.5f, 0.0f, 1.25f}};
  EXPECT_FALSE(lattice_trans(v1, "Z"));  // the global view is g2's
  EXPECT_TRUE(lattice_trans(v2, "Z"));
  EXPECT_TRUE(lattice_trans(v1, g1));
  EXPECT_FALSE(lattice_trans(v2, g1));
  EXPECT_TRUE(lattice_trans(v2, g2));
  EXPECT_FALSE(lattice_trans(v1, g2));
  EXPECT_TRUE(lattice_trans(v1, g1.Latt_trans, g1.Num_Latt));
  EXPECT_FALSE(lattice_trans(v1, g1.Latt_trans, 1));  // only the null vector
  EXPECT_TRUE(lattice_trans(v1, g1.Latt_trans, 50));  // count cut to the columns present
  EXPECT_TRUE(equiv_symop(op(identity, v1), op(identity, {}), g1));
  EXPECT_FALSE(equiv_symop(op(identity, v1), op(identity, {}), g2));

  // "Z" with only the null vector: integral vectors only.
  Current_Num_Lat = 1;
  EXPECT_FALSE(lattice_trans(v2, "Z"));
  EXPECT_TRUE(lattice_trans({{3, 0, -1}}, "Z"));
  // An empty group record has no centring.
  EXPECT_FALSE(lattice_trans(v2, Space_Group_Type{}));

  Current_Num_Lat = saved_num;
  Current_Latt_Vectors = saved;
}

TEST(LoopRoutines, AllocateNothing) {
  Space_Group_Type g;
  g.Num_Latt = 4;
  g.Latt_trans = Array2<float>(3, 4, 0.0f);
  g.Latt_trans(2, 2) = g.Latt_trans(3, 2) = 0.5f;
  g.Latt_trans(1, 3) = g.Latt_trans(3, 3) = 0.5f;
  g.Latt_trans(1, 4) = g.Latt_trans(2, 4) = 0.5f;
  const Sym_Oper_Type a = op("-y,x-y,z+1/3");
  const Sym_Oper_Type b = op("-y+1/2,x-y+1/2,z+1/3");
  Vec3f x{{0.1f, 0.2f, 0.3f}};
  int hits = 0;
  const long before = allocations.load();
  for (int k = 0; k < 1000; ++k) {
    x = applyso(a, x);
    hits += lattice_trans(x, "F") + lattice_trans(x, g) + lattice_trans(x, "Z");
    hits += equal_symop(a, b) + equiv_symop(a, b, "C") + equiv_symop(a, b, g);
    x = sym_prod(a, b).Translation;
  }
  EXPECT_EQ(allocations.load() - before, 0);
  EXPECT_GE(hits, 1000);  // equiv_symop(a, b, "C") holds every time
  // The counter does see allocations.
  const long control = allocations.load();
  void* p = ::operator new(64);  // a direct call, which the compiler may not elide
  ::operator delete(p);
  EXPECT_EQ(allocations.load() - control, 1);
}

// ---- Products, reduction, inverse -----------------------------------------------

TEST(Products, OrderAndReduction) {
  const Sym_Oper_Type four = op("-y,x,z");
  const Sym_Oper_Type mirror = op("-x,y,z");
  const Sym_Oper_Type p1 = product_symop(four, mirror);
  const Sym_Oper_Type p2 = product_symop(mirror, four);
  // 4.m maps (x,y,z) -> 4(-x,y,z) = (-y,-x,z); m.4 -> m(-y,x,z) = (y,x,z)
  EXPECT_EQ(p1.Rotation, rows({{0, -1, 0}, {-1, 0, 0}, {0, 0, 1}}));
  EXPECT_EQ(p2.Rotation, rows({{0, 1, 0}, {1, 0, 0}, {0, 0, 1}}));

  // Translation R1 t2 + t1, reduced by sym_prod only.
  const Sym_Oper_Type s = op(rows({{-1, 0, 0}, {0, 1, 0}, {0, 0, 1}}), {{0.75f, 0.5f, 0.25f}});
  const Sym_Oper_Type t = op(identity, {{-0.25f, 0.75f, 1.0f}});
  const Sym_Oper_Type raw = product_symop(s, t);  // (1.0, 1.25, 1.25)
  EXPECT_FLOAT_EQ(raw.Translation(1), 1.0f);
  EXPECT_FLOAT_EQ(raw.Translation(2), 1.25f);
  const Sym_Oper_Type red = sym_prod(s, t);
  EXPECT_FLOAT_EQ(red.Translation(1), 0.0f);
  EXPECT_FLOAT_EQ(red.Translation(2), 0.25f);
  EXPECT_FLOAT_EQ(red.Translation(3), 0.25f);
  EXPECT_EQ(red.Translation, sym_prod(s, t, true).Translation);
  EXPECT_FLOAT_EQ(sym_prod(s, t, false).Translation(2), 1.25f);
  const Sym_Oper_Type neg = sym_prod(op(identity, {{-0.25f, 0, 0}}), op(identity, {}));
  EXPECT_FLOAT_EQ(neg.Translation(1), 0.75f);
  // Below -10 the sum u + 10 stays negative: -12.25 gives -0.25.
  EXPECT_FLOAT_EQ(sym_prod(op(identity, {{-12.25f, -10.0f, 0}}), op(identity, {})).Translation(1), -0.25f);
  EXPECT_FLOAT_EQ(sym_prod(op(identity, {{-12.25f, -10.0f, 0}}), op(identity, {})).Translation(2), 0.0f);
  // A component just below an integer never comes out as 1.
  const Sym_Oper_Type tiny = sym_prod(op(identity, {{-1e-9f, 0, 0}}), op(identity, {}));
  EXPECT_LT(tiny.Translation(1), 1.0f);
  EXPECT_GE(tiny.Translation(1), 0.0f);
}

TEST(Products, TextForm) {
  EXPECT_EQ(std::string(trimmed(sym_prod_st(fixed_text("-y,x,z+1/4", 30), "-y,x,z+1/4"))), "-x,-y,z+1/2");
  EXPECT_EQ(std::string(trimmed(sym_prod_st(fixed_text("x,y,z+3/4", 30), "-x,-y,z+1/2"))), "-x,-y,z+1/4");
  EXPECT_EQ(std::string(trimmed(sym_prod_st(fixed_text("x,y,z+3/4", 30), "-x,-y,z+1/2", false))), "-x,-y,z+5/4");
  EXPECT_EQ(sym_prod_st(fixed_text("x,y,z", 30), "x,y,z").size(), 30u);
  // the error state is that of reading the second text
  sym_prod_st("x,y,q", "x,y,z");
  EXPECT_FALSE(Symm_Error_Flag);
  sym_prod_st("x,y,z", "x,y,q");
  EXPECT_TRUE(Symm_Error_Flag);
}

// Float sums of fractions that are integers in exact arithmetic land an ulp
// beside the integer (2/3 - 1/3 - 1/3 and the like); reduced, they are the
// lattice point 0, not 0.99999994, whose text would read "+1".  Exact
// fractions keep their value.
TEST(Reduction, NearIntegersAreTheLatticePoint) {
  const float below_one = std::nextafter(1.0f, 0.0f);  // 0.99999994
  const float below_zero = -1e-12f;
  for (float u : {below_one, 1.0f + 1e-7f, -6e-8f, below_zero, 3.0f - 2.4e-7f, -2.0f + 1.2e-7f}) {
    SCOPED_TRACE(u);
    EXPECT_EQ(modulo_lat_v(Vec3f{{u, u, u}})(1), 0.0f);
    EXPECT_EQ(sym_prod(op(identity, {{u, 0, 0}}), op(identity, {})).Translation(1), 0.0f);
    Array2<float> tr(3, 1, u);
    mod_trans(1, 1, tr);
    EXPECT_EQ(tr(1, 1), 0.0f);
    std::string text = blank_text(30);
    get_symsymbi(identity, modulo_lat_v(Vec3f{{u, 0, 0}}), text);
    EXPECT_EQ(std::string(trimmed(text)), "x,y,z");
  }
  // Other fractions keep their value to the float spacing at 10 (the sum
  // u + 10 is single precision); -10.5 lies below the cell's reach: -0.5.
  for (float u : {1.0f / 24.0f, 1.0f / 3.0f, 2.0f / 3.0f, 0.9999f, 1e-5f, 23.0f / 24.0f})
    EXPECT_NEAR(modulo_lat_v(Vec3f{{u, 0, 0}})(1), u, 4.8e-7f);
  EXPECT_NEAR(modulo_lat_v(Vec3f{{-1.0f / 3.0f, 0, 0}})(1), 2.0f / 3.0f, 4.8e-7f);
  EXPECT_EQ(modulo_lat_v(Vec3f{{-10.5f, -0.25f, 1.25f}}), (Vec3f{{-0.5f, 0.75f, 0.25f}}));
  EXPECT_EQ(modulo_lat_v(Vec3f{{1e-7f, 0, 0}})(1), 0.0f);
}

// P 62 2 2 and P 64 2 2 from their symbols: the operator -x+y,y,-z comes out
// of the float products with the z translation 0.99999994 before reduction.
TEST(Reduction, HexagonalGroupsHaveNoIntegralTranslations) {
  for (const char* symbol : {"P 62 2 2", "P 64 2 2", "P 61 2 2", "P 65 2 2", "P 31 2 1", "R -3 c"}) {
    SCOPED_TRACE(symbol);
    int system = 0, centric = 0, lattice = 0, n = 0;
    Array1<Mat3i> rot(24);
    Array1<Vec3f> tr(24);
    std::string lsym = blank_text(2);
    get_so_from_hms(system, centric, lattice, n, rot, tr, lsym, symbol);
    ASSERT_FALSE(Symm_Error_Flag) << trimmed(Symm_Error_Message);
    ASSERT_GT(n, 0);
    for (int k = 1; k <= n; ++k)
      for (int i = 1; i <= 3; ++i) {
        // every translation is a multiple of 1/6 in [0, 1)
        const float t = tr(k)(i);
        EXPECT_GE(t, 0.0f);
        EXPECT_LT(t, 1.0f - 0.01f) << "operator " << k;
        EXPECT_NEAR(6.0f * t, std::round(6.0f * t), 1e-4f) << "operator " << k;
      }
  }
}

TEST(ModTrans, ReducesColumnsAndSetsCode) {
  Array2<float> tr(3, 3, 0.0f);
  tr(1, 1) = 1.25f;
  tr(2, 1) = -0.25f;
  tr(3, 2) = 2.0f;
  tr(1, 3) = 7.5f;
  int code = -9;
  mod_trans(2, 0, tr, &code);
  EXPECT_EQ(code, 2);
  EXPECT_FLOAT_EQ(tr(1, 1), 0.25f);
  EXPECT_FLOAT_EQ(tr(2, 1), 0.75f);
  EXPECT_FLOAT_EQ(tr(3, 2), 0.0f);
  EXPECT_FLOAT_EQ(tr(1, 3), 7.5f);  // beyond n: untouched
  mod_trans(10, 1, tr, &code);       // n beyond the columns: stops at them
  EXPECT_EQ(code, 1);
  EXPECT_FLOAT_EQ(tr(1, 3), 0.5f);
  mod_trans(0, 1, tr);
}

TEST(InverseSymm, InverseAndSingular) {
  for (const Mat3i& r : all_rotations()) {
    const Vec3f t{{0.25f, 1.0f / 3.0f, -0.5f}};
    Mat3i ir;
    Vec3f it;
    inverse_symm(r, t, ir, it);
    ASSERT_FALSE(Symm_Error_Flag);
    const Sym_Oper_Type p = product_symop(op(r, t), op(ir, it));
    EXPECT_EQ(p.Rotation, identity);
    for (int i = 1; i <= 3; ++i) EXPECT_NEAR(p.Translation(i), 0.0f, 1e-6f);
  }
  // The threefold (z,x,y): inverse (y,z,x), translation -R^-1 t.
  Mat3i ir;
  Vec3f it;
  inverse_symm(rows({{0, 0, 1}, {1, 0, 0}, {0, 1, 0}}), {{0.5f, 0.25f, 0}}, ir, it);
  EXPECT_EQ(ir, rows({{0, 1, 0}, {0, 0, 1}, {1, 0, 0}}));
  EXPECT_FLOAT_EQ(it(1), -0.25f);
  EXPECT_FLOAT_EQ(it(2), 0.0f);
  EXPECT_FLOAT_EQ(it(3), -0.5f);

  inverse_symm(rows({{1, 0, 0}, {1, 0, 0}, {0, 0, 1}}), {{0.5f, 0, 0}}, ir, it);
  EXPECT_TRUE(Symm_Error_Flag);
  EXPECT_EQ(std::string(trimmed(Symm_Error_Message)), "Inversion Matrix Failed");
  EXPECT_EQ(ir, Mat3i{});
  EXPECT_EQ(it, Vec3f{});
  inverse_symm(identity, {}, ir, it);
  EXPECT_FALSE(Symm_Error_Flag);
}

// axes_rotation = det(R) times the order of the proper rotation det(R).R,
// the order found by repeated multiplication.
TEST(AxesRotation, MatchesTheOrderOfEveryRotation) {
  for (const Mat3i& r : all_rotations()) {
    int det = r(1, 1) * (r(2, 2) * r(3, 3) - r(2, 3) * r(3, 2)) - r(1, 2) * (r(2, 1) * r(3, 3) - r(2, 3) * r(3, 1)) +
              r(1, 3) * (r(2, 1) * r(3, 2) - r(2, 2) * r(3, 1));
    Mat3i proper;
    for (size_t k = 0; k < 9; ++k) proper.e[k] = det * r.e[k];
    int order = 1;
    Mat3i p = proper;
    while (!(p == identity) && order < 13) {
      p = mul(p, proper);
      ++order;
    }
    EXPECT_EQ(axes_rotation(r), det * order);
  }
  EXPECT_EQ(axes_rotation(identity), 1);
  EXPECT_EQ(axes_rotation(rows({{-1, 0, 0}, {0, -1, 0}, {0, 0, -1}})), -1);
  EXPECT_EQ(axes_rotation(rows({{-1, 0, 0}, {0, -1, 0}, {0, 0, 1}})), 2);
  EXPECT_EQ(axes_rotation(rows({{1, 0, 0}, {0, 1, 0}, {0, 0, -1}})), -2);
  EXPECT_EQ(axes_rotation(rows({{1, 0, 0}, {1, 0, 0}, {0, 0, 1}})), 0);
  EXPECT_EQ(axes_rotation(rows({{2, 0, 0}, {0, 1, 0}, {0, 0, 1}})), 0);  // det 2
  EXPECT_EQ(axes_rotation(rows({{1, 1, 0}, {0, 1, 0}, {0, 0, 1}})), 1);  // a shear: trace 3, det 1 read as 1
}

TEST(SpgrEqual, SameTextSets) {
  auto group = [](std::vector<std::string> texts) {
    Space_Group_Type g;
    g.Multiplicity = static_cast<int>(texts.size());
    g.SymopSymb = Array1<std::string>(g.Multiplicity, blank_text(50));
    for (int i = 1; i <= g.Multiplicity; ++i) set_text(g.SymopSymb(i), texts[static_cast<size_t>(i - 1)]);
    return g;
  };
  const Space_Group_Type a = group({"x,y,z", "-x,y+1/2,-z+1/2", "-x,-y,-z", "x,-y+1/2,z+1/2"});
  const Space_Group_Type b = group({"x,y,z", "-x,-y,-z", "x,-y+1/2,z+1/2", "-x,y+1/2,-z+1/2"});
  const Space_Group_Type c = group({"x,y,z", "-x,y,-z", "-x,-y,-z", "x,-y,z"});
  EXPECT_TRUE(spgr_equal(a, a));
  EXPECT_TRUE(spgr_equal(a, b));
  EXPECT_FALSE(spgr_equal(a, c));
  EXPECT_FALSE(spgr_equal(a, group({"x,y,z", "-x,-y,-z"})));
  EXPECT_FALSE(spgr_equal(Space_Group_Type{}, Space_Group_Type{}));
  Space_Group_Type broken = a;  // count beyond the texts held
  broken.Multiplicity = 8;
  EXPECT_FALSE(spgr_equal(broken, broken));
}

TEST(CharacterTests, Sets) {
  for (const char* s : {"1", "2", "3", "4", "5", "6", "6 "}) EXPECT_TRUE(is_axis(s)) << s;
  for (const char* s : {"0", "7", "a", " ", "", "12"}) EXPECT_FALSE(is_axis(s)) << s;
  for (const char* s : {"A", "B", "C", "D", "M", "N"}) EXPECT_TRUE(is_plane(s)) << s;
  for (const char* s : {"m", "a", "E", " "}) EXPECT_FALSE(is_plane(s)) << s;
  for (const char* s : {"x", "X", "y", "Y", "z", "Z"}) EXPECT_TRUE(is_xyz(s)) << s;
  for (const char* s : {"u", "w", " ", "xy"}) EXPECT_FALSE(is_xyz(s)) << s;
  for (const char* s : {"0", "5", "9", "9 ", "45"}) EXPECT_TRUE(is_digit(s)) << s;
  for (const char* s : {" ", "", "a", "-", "54"}) EXPECT_FALSE(is_digit(s)) << s;
}

}  // namespace
}  // namespace korv
