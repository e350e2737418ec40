// Connectivity, Cartesian to Z-matrix and spherical to Z-matrix.  Expected
// orders are worked by hand from the bond windows; geometry is checked
// against double-precision reconstructions made inside the tests.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "korv_molecular_crystals.h"
#include "korv_text.h"

namespace korv {
namespace korv_molecular_crystals_connectivity_test {

using P = std::array<double, 3>;

struct Atom_In {
  const char* species;
  P x;
};

Molecule_Type make_molecule(const std::vector<Atom_In>& atoms, const char* type = "C") {
  Molecule_Type m;
  const int n = static_cast<int>(atoms.size());
  Init_Molecule(m, n);
  m.coord_type = type;
  for (int i = 1; i <= n; ++i) {
    set_text(m.atom_species(i), atoms[i - 1].species);
    set_text(m.atom_label(i), std::string(atoms[i - 1].species) + std::to_string(i));
    for (int r = 1; r <= 3; ++r) m.coords(r, i) = static_cast<float>(atoms[i - 1].x[r - 1]);
    m.biso(i) = 0.5f + i;
    m.occ_code(i) = 10 * i;
    m.atom_extra(i) = 100 + i;
    m.extra_list_b(3, i) = -i;
  }
  return m;
}

std::vector<std::array<int, 3>> refs_of(const Molecule_Type& m) {
  std::vector<std::array<int, 3>> r;
  for (int i = 1; i <= m.atom_count; ++i)
    r.push_back({m.connectivity(1, i), m.connectivity(2, i), m.connectivity(3, i)});
  return r;
}

std::string message() { return std::string(trimmed(Molecule_Error_Message)); }

P deg_dir(double theta, double phi) {
  const double t = theta * M_PI / 180.0, f = phi * M_PI / 180.0;
  return {std::sin(t) * std::cos(f), std::sin(t) * std::sin(f), std::cos(t)};
}
P scale(const P& a, double s) { return {a[0] * s, a[1] * s, a[2] * s}; }
P add(const P& a, const P& b) { return {a[0] + b[0], a[1] + b[1], a[2] + b[2]}; }
P sub(const P& a, const P& b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }
double dot(const P& a, const P& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
P cross(const P& a, const P& b) {
  return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}
double norm(const P& a) { return std::sqrt(dot(a, a)); }
P unit(const P& a) { return scale(a, 1.0 / norm(a)); }

// Water O-H 0.96 A, H-O-H 104.5 degrees (H...H 1.52 A).
std::vector<Atom_In> water() {
  return {{"O", {0, 0, 0}}, {"H", {0.96, 0, 0}}, {"H", scale(deg_dir(90.0, 104.5), 0.96)}};
}

// Methane: C at the origin, H at 1.09 A towards alternate cube corners.
std::vector<Atom_In> methane() {
  const double s = 1.09 / std::sqrt(3.0);
  return {{"C", {0, 0, 0}}, {"H", {s, s, s}}, {"H", {s, -s, -s}}, {"H", {-s, s, -s}}, {"H", {-s, -s, s}}};
}

// Four-membered ring 1-2-3-4-1, sides 1.4 A and 4-1 1.3 A, diagonals about
// 1.9 and 1.98 A.  Atom 4 solves |x4| = 1.3, |x4 - x3| = 1.4 in the plane.
std::vector<Atom_In> four_ring() {
  const double s = (1.69 + 3.92 - 1.96) / 2.8;  // x + y from the two circles
  const double q = (s * s - 1.69) / 2.0;           // x y
  const double x = (s - std::sqrt(s * s - 4 * q)) / 2.0;
  return {{"C", {0, 0, 0}}, {"C", {1.4, 0, 0}}, {"C", {1.4, 1.4, 0}}, {"C", {x, s - x, 0}}};
}

// Six-ring of alternating bonds (1-2 1.34, 2-3 1.46, ...) with every angle
// 120 degrees: the edges turn by 60 degrees.
std::vector<Atom_In> six_ring() {
  std::vector<Atom_In> r;
  P at{0, 0, 0};
  for (int k = 0; k < 6; ++k) {
    r.push_back({"C", at});
    at = add(at, scale(deg_dir(90.0, 60.0 * k), k % 2 == 0 ? 1.34 : 1.46));
  }
  return r;
}

// n-butane carbon chain, C-C 1.54 A, C-C-C 109.5 degrees, anti (planar zigzag).
std::vector<Atom_In> butane() {
  const double half = 109.5 / 2.0 * M_PI / 180.0;
  const double dx = 1.54 * std::sin(half), dy = 1.54 * std::cos(half);
  return {{"C", {0, 0, 0}}, {"C", {dx, dy, 0}}, {"C", {2 * dx, 0, 0}}, {"C", {3 * dx, dy, 0}}};
}

// ---------------------------------------------------------------------------
// Connectivity
// ---------------------------------------------------------------------------

TEST(Connectivity, FixturesGiveHandWorkedReferences) {
  struct Case {
    const char* name;
    std::vector<Atom_In> atoms;
    float dmax;
    std::vector<std::array<int, 3>> refs;
  };
  const std::vector<Case> cases = {
      // H-H pairs are never bonds: atom 3's N2 (and methane's N3) by the
      // lowest-number fallback.
      {"water", water(), 3.0f, {{0, 0, 0}, {1, 0, 0}, {1, 2, 0}}},
      {"methane", methane(), 3.0f, {{0, 0, 0}, {1, 0, 0}, {1, 2, 0}, {1, 2, 3}, {1, 2, 3}}},
      // Atom 4: N1 = 1 (1.3 < 1.4); atom 1 has no partner below itself, so
      // N2 = 3 from atom 4's own row, N3 = 2 from atom 3's.
      {"four-ring", four_ring(), 1.6f, {{0, 0, 0}, {1, 0, 0}, {2, 1, 0}, {1, 3, 2}}},
      // Atom 6: N1 = 5 (1.34 < 1.46 to atom 1), then back along the ring.
      {"six-ring", six_ring(), 1.6f, {{0, 0, 0}, {1, 0, 0}, {2, 1, 0}, {3, 2, 1}, {4, 3, 2}, {5, 4, 3}}},
      {"butane", butane(), 1.6f, {{0, 0, 0}, {1, 0, 0}, {2, 1, 0}, {3, 2, 1}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Init_Err_Molecule();
    Molecule_Type m = make_molecule(c.atoms);
    const Molecule_Type before = m;
    Connectivity(m, std::nullopt, c.dmax);
    EXPECT_FALSE(Molecule_Error_Flag) << message();
    EXPECT_EQ(refs_of(m), c.refs);
    // No renumbering: everything but the references as it was.
    Molecule_Type same = m;
    same.connectivity = before.connectivity;
    EXPECT_TRUE(same == before);
    EXPECT_FALSE(m.has_connectivity);
  }
}

TEST(Connectivity, RenumbersAndCarriesAtomData) {
  // Old atoms 1, 3, 2: only 1-3 (1.5 A) and 3-2 (1.5 A) within 0.6..1.6.
  Init_Err_Molecule();
  Molecule_Type m = make_molecule({{"N", {0, 0, 0}}, {"O", {3.0, 0, 0}}, {"C", {1.5, 0, 0}}});
  m.connectivity(2, 2) = 77;  // moves with its atom, untranslated
  Connectivity(m, std::nullopt, 1.6f);
  ASSERT_FALSE(Molecule_Error_Flag) << message();
  EXPECT_EQ(refs_of(m), (std::vector<std::array<int, 3>>{{0, 0, 0}, {1, 0, 0}, {2, 1, 0}}));
  const char* species[] = {"N", "C", "O"};
  const int old[] = {1, 3, 2};
  for (int k = 1; k <= 3; ++k) {
    EXPECT_EQ(trimmed(m.atom_species(k)), species[k - 1]);
    EXPECT_EQ(trimmed(m.atom_label(k)), std::string(species[k - 1]) + std::to_string(old[k - 1]));
    EXPECT_FLOAT_EQ(m.biso(k), 0.5f + old[k - 1]);
    EXPECT_EQ(m.occ_code(k), 10 * old[k - 1]);
    EXPECT_EQ(m.atom_extra(k), 100 + old[k - 1]);
    EXPECT_EQ(m.extra_list_b(3, k), -old[k - 1]);
    EXPECT_FLOAT_EQ(m.coords(1, k), 1.5f * (k - 1));
  }
}

// A failed search keeps the renumbering it made: every per-atom value moves
// with its atom, conn too (unchanged, not rewritten).
TEST(Connectivity, FailureKeepsTheNewNumbering) {
  struct Case {
    const char* name;
    std::vector<Atom_In> atoms;
    float dmax;
    std::vector<int> order;  // old atom numbers in the new numbering
  };
  const std::vector<Case> cases = {
      // Chain 1-5-4-3-2: row by row, 1 brings 5, 2 brings 3, 3 brings 2
      // and 4; in the order 1, 5, 3, 2, 4 the third atom has no earlier
      // partner.
      {"chain",
       {{"C", {0, 0, 0}}, {"C", {6, 0, 0}}, {"C", {4.5, 0, 0}}, {"C", {3, 0, 0}}, {"C", {1.5, 0, 0}}},
       1.6f,
       {1, 5, 3, 2, 4}},
      // A lone ion: O brings its two H; the ion, partner of none, follows.
      {"lone ion", {{"O", {0, 0, 0}}, {"NA", {8, 0, 0}}, {"H", {0.96, 0, 0}}, {"H", {0, 0.96, 0}}}, 3.0f, {1, 3, 4, 2}},
      // Two hydrogens, 0.74 A apart, are never bonded.
      {"H2", {{"H", {0, 0, 0}}, {" H", {0.74, 0, 0}}}, 3.0f, {1, 2}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Init_Err_Molecule();
    Molecule_Type m = make_molecule(c.atoms);
    for (int i = 1; i <= m.atom_count; ++i) m.connectivity(1, i) = 40 + i;
    const Molecule_Type before = m;
    Connectivity(m, std::nullopt, c.dmax);
    EXPECT_TRUE(Molecule_Error_Flag);
    EXPECT_EQ(message(), "Error in Connectivity: Some Index are zeros");
    ASSERT_EQ(m.atom_count, before.atom_count);
    for (int i = 1; i <= m.atom_count; ++i) {
      const int old = c.order[static_cast<size_t>(i - 1)];
      EXPECT_EQ(m.atom_label(i), before.atom_label(old)) << i;
      EXPECT_EQ(m.atom_species(i), before.atom_species(old)) << i;
      for (int r = 1; r <= 3; ++r) EXPECT_EQ(m.coords(r, i), before.coords(r, old)) << i;
      EXPECT_EQ(m.biso(i), before.biso(old)) << i;
      EXPECT_EQ(m.atom_extra(i), before.atom_extra(old)) << i;
      EXPECT_EQ(m.connectivity(1, i), 40 + old) << i;
    }
    EXPECT_FALSE(m.has_connectivity);
  }
}

TEST(Connectivity, WindowEdgesAndHydrogenRule) {
  struct Case {
    const char* a;
    const char* b;
    double d;
    std::optional<float> dmin, dmax;
    bool bonded;
  };
  const std::vector<Case> cases = {
      {"C", "C", 1.5, std::nullopt, 1.5f, true},  // d = dmax
      {"C", "C", 1.5, 1.5f, std::nullopt, true},  // d = dmin
      {"C", "C", 1.54, std::nullopt, 1.2f, false},
      {"C", "C", 0.5, std::nullopt, std::nullopt, false},  // below 0.6
      {"C", "C", 3.0, std::nullopt, std::nullopt, true},
      {"C", "C", 3.25, std::nullopt, std::nullopt, false},
      {"H", "H", 0.74, std::nullopt, std::nullopt, false},
      {" H", "H  ", 0.74, std::nullopt, std::nullopt, false},
      {"H", "h", 0.74, std::nullopt, std::nullopt, true},
      {"H", "D", 0.74, std::nullopt, std::nullopt, true},
      {"H", "H1", 0.74, std::nullopt, std::nullopt, true},
      {"H", "O", 0.96, std::nullopt, std::nullopt, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.a) + "-" + c.b + " " + std::to_string(c.d));
    Init_Err_Molecule();
    Molecule_Type m = make_molecule({{c.a, {0, 0, 0}}, {c.b, {c.d, 0, 0}}});
    Connectivity(m, c.dmin, c.dmax);
    EXPECT_EQ(Molecule_Error_Flag, !c.bonded);
    if (c.bonded) {
      EXPECT_EQ(refs_of(m), (std::vector<std::array<int, 3>>{{0, 0, 0}, {1, 0, 0}}));
    }
  }
}

TEST(Connectivity, EqualDistancesGoToTheLowerAtom) {
  // Atom 3 at sqrt(2) from both 1 and 2 (the same float sums).
  Init_Err_Molecule();
  Molecule_Type m = make_molecule({{"C", {0, 0, 0}}, {"C", {2, 0, 0}}, {"C", {1, 1, 0}}});
  Connectivity(m);
  ASSERT_FALSE(Molecule_Error_Flag);
  EXPECT_EQ(m.connectivity(1, 3), 1);
  EXPECT_EQ(m.connectivity(2, 3), 2);
}

TEST(Connectivity, TrivialCountsAndRefusedTypes) {
  Init_Err_Molecule();
  Molecule_Type empty;
  empty.coord_type = "C";
  Connectivity(empty);
  EXPECT_FALSE(Molecule_Error_Flag);

  Molecule_Type one = make_molecule({{"C", {1, 2, 3}}});
  one.connectivity(2, 1) = 9;
  Connectivity(one);
  EXPECT_FALSE(Molecule_Error_Flag);
  EXPECT_EQ(refs_of(one), (std::vector<std::array<int, 3>>{{0, 0, 0}}));

  for (const char* t : {"F", "S", "Z", " ", "c"}) {
    SCOPED_TRACE(t);
    Init_Err_Molecule();
    Molecule_Type m = make_molecule(water(), t);
    m.connectivity(1, 3) = 5;
    const Molecule_Type before = m;
    Connectivity(m);
    EXPECT_EQ(message(), "Error in Connectivity: the input molecule is not in Cartesian coordinates");
    EXPECT_TRUE(m == before);
  }
}

TEST(Connectivity, LeavesAnEarlierErrorInPlace) {
  set_molecule_error("earlier");
  Molecule_Type m = make_molecule(water());
  Connectivity(m);
  EXPECT_TRUE(Molecule_Error_Flag);
  EXPECT_EQ(message(), "earlier");
  EXPECT_EQ(m.connectivity(1, 3), 1);
  Init_Err_Molecule();
}

TEST(Connectivity, LargeClusterMatchesPairwiseSearch) {
  // 600 atoms on a jittered grid: the grid search must find exactly the
  // pairs that a direct double-precision scan of all pairs finds (the
  // nearest earlier partner of every atom is checked).
  std::mt19937 rng(12345);
  std::uniform_real_distribution<double> jitter(-0.3, 0.3);
  std::vector<Atom_In> atoms;
  for (int i = 0; i < 600; ++i) {
    const int a = i % 10, b = (i / 10) % 10, c = i / 100;
    atoms.push_back({"C", {1.5 * a + jitter(rng), 1.5 * b + jitter(rng), 1.5 * c + jitter(rng)}});
  }
  Init_Err_Molecule();
  Molecule_Type m = make_molecule(atoms);
  Connectivity(m, std::nullopt, 2.3f);
  ASSERT_FALSE(Molecule_Error_Flag) << message();
  for (int i = 2; i <= m.atom_count; ++i) {
    P xi{m.coords(1, i), m.coords(2, i), m.coords(3, i)};
    int best = 0;
    double best_d = 1e30;
    for (int j = 1; j < i; ++j) {
      P xj{m.coords(1, j), m.coords(2, j), m.coords(3, j)};
      const double d = norm(sub(xi, xj));
      if (d >= 0.6 && d <= 2.3 && d < best_d - 1e-6) {
        best = j;
        best_d = d;
      }
    }
    ASSERT_EQ(m.connectivity(1, i), best) << "atom " << i;
  }
}

// ---------------------------------------------------------------------------
// Cartesian to Z-matrix
// ---------------------------------------------------------------------------

Molecule_Type placed_square(int n1_of_3) {
  Molecule_Type m = make_molecule({{"C", {0, 0, 0}}, {"C", {1.5, 0, 0}}, {"C", {1.5, 1.5, 0}}});
  m.has_connectivity = true;
  m.connectivity(1, 3) = n1_of_3;
  m.connectivity(2, 3) = 9;  // replaced by the fixed form
  return m;
}

TEST(CartesianToZmatrix, FirstThreeAtomsTakeTheirFixedForms) {
  struct Case {
    int n1;
    P third;
    std::array<int, 3> refs;
  };
  // Atom 3 at (1.5, 1.5, 0): 1.5 A from atom 2 at 90 degrees, or
  // 1.5 sqrt(2) from atom 1 at 45 degrees.
  for (const Case& c : {Case{2, {1.5, 90, 0}, {2, 1, 0}}, Case{1, {2.1213203, 45, 0}, {1, 2, 0}}}) {
    SCOPED_TRACE(c.n1);
    Init_Err_Molecule();
    Molecule_Type m = placed_square(c.n1);
    Molecule_Type z;
    Cartesian_to_Zmatrix(m, &z);
    ASSERT_FALSE(Molecule_Error_Flag) << message();
    EXPECT_EQ(z.coord_type, "Z");
    EXPECT_EQ(m.coord_type, "C");
    EXPECT_EQ(refs_of(z), (std::vector<std::array<int, 3>>{{0, 0, 0}, {1, 0, 0}, c.refs}));
    const double expect[3][3] = {{0, 0, 0}, {1.5, 0, 0}, {c.third[0], c.third[1], c.third[2]}};
    for (int i = 1; i <= 3; ++i)
      for (int r = 1; r <= 3; ++r) EXPECT_NEAR(z.coords(r, i), expect[i - 1][r - 1], 2e-5) << i << "," << r;
  }
}

TEST(CartesianToZmatrix, TorsionsOfFourthAtoms) {
  // The torsion sign: atom 4 at (1.5, 1.5, 1.5) against 3, 2, 1 is -90
  // (b1 = (0,0,-1.5), b2 = (0,-1.5,0), b3 = (-1.5,0,0): (A x B) . b2 > 0);
  // the flat anti arrangement is 180, never -180.
  struct Case {
    P x;
    std::array<int, 3> refs;
    P z;
  };
  const Case cases[] = {{{1.5, 1.5, 1.5}, {3, 2, 1}, {1.5, 90, -90}}, {{0, -1.5, 0}, {1, 2, 3}, {1.5, 90, 180}}};
  for (const Case& c : cases) {
    Init_Err_Molecule();
    Molecule_Type m = make_molecule({{"C", {0, 0, 0}}, {"C", {1.5, 0, 0}}, {"C", {1.5, 1.5, 0}}, {"C", c.x}});
    m.has_connectivity = true;
    m.connectivity(1, 3) = 2;
    for (int r = 0; r < 3; ++r) m.connectivity(r + 1, 4) = c.refs[r];
    Cartesian_to_Zmatrix(m);
    ASSERT_FALSE(Molecule_Error_Flag) << message();
    for (int r = 1; r <= 3; ++r) EXPECT_NEAR(m.coords(r, 4), c.z[r - 1], 1e-4);
  }
}

TEST(CartesianToZmatrix, RefusalsLeaveInputUntouched) {
  struct Case {
    const char* name;
    Molecule_Type m;
    std::string text;
  };
  std::vector<Case> cases;
  {
    Molecule_Type m = make_molecule(methane(), "F");
    cases.push_back({"type", m, "Error in Cartesian_to_Zmatrix: the input molecule is not in Cartesian coordinates"});
    Molecule_Type lower = make_molecule(methane(), "c");
    cases.push_back({"lower", lower, cases.back().text});
    Molecule_Type none;
    none.coord_type = "F";
    cases.push_back({"type before count", none, cases.back().text});
    Molecule_Type empty;
    empty.coord_type = "C";
    cases.push_back({"count", empty, "Error in Cartesian_to_Zmatrix: Not atoms are defined"});
    cases.push_back({"two atoms", make_molecule({{"C", {0, 0, 0}}, {"C", {1.5, 0, 0}}}),
                     "Error in Cartesian_to_Zmatrix: You need at least three atoms"});
    Molecule_Type zero = make_molecule({{"C", {0, 0, 0}}, {"C", {1.5, 0, 0}}, {"C", {1.5, 1.5, 0}},
                                        {"C", {0, 1.5, 0}}, {"C", {0, 1.5, 1.5}}});
    zero.has_connectivity = true;
    zero.connectivity(1, 3) = 2;
    zero.connectivity(1, 4) = 3;
    zero.connectivity(2, 4) = 2;
    zero.connectivity(3, 4) = 1;
    zero.connectivity(1, 5) = 4;
    zero.connectivity(2, 5) = 3;
    Molecule_Type beyond = zero;
    cases.push_back({"zero reference", zero,
                     "Error in Cartesian_to_Zmatrix: the connectivity is wrong for atom: C5"});
    beyond.connectivity(3, 5) = 6;
    cases.push_back({"reference beyond the atoms", beyond,
                     "Error in Cartesian_to_Zmatrix: the connectivity is wrong for atom: C5"});
    Molecule_Type later = beyond;
    later.connectivity(1, 4) = 5;
    cases.push_back({"later atom", later, "Error in Cartesian_to_Zmatrix: the connectivity is wrong for atom: C4"});
    Molecule_Type repeated = beyond;
    repeated.connectivity(2, 4) = 3;
    cases.push_back({"repeated atom", repeated,
                     "Error in Cartesian_to_Zmatrix: the connectivity is wrong for atom: C4"});
    Molecule_Type far = placed_square(2);
    far.has_crystal = true;
    for (int i = 1; i <= 3; ++i) far.coords(1, i) += 0.003f;
    far.coords(3, 1) = 0.003f;
    cases.push_back({"first atom off the origin", far,
                     "Error in Cartesian_to_Zmatrix: First atom not at the origin => a cell has to be provided"});
  }
  for (Case& c : cases) {
    SCOPED_TRACE(c.name);
    Init_Err_Molecule();
    const Molecule_Type before = c.m;
    Molecule_Type out = make_molecule(water());
    Cartesian_to_Zmatrix(c.m, &out);
    EXPECT_TRUE(Molecule_Error_Flag);
    EXPECT_EQ(message(), c.text);
    EXPECT_TRUE(c.m == before);
    EXPECT_EQ(out.atom_count, 0);
    EXPECT_EQ(out.coords.size(), 0u);
    // In place as well.
    Init_Err_Molecule();
    Cartesian_to_Zmatrix(c.m);
    EXPECT_EQ(message(), c.text);
    EXPECT_TRUE(c.m == before);
  }
}

// What Connectivity writes stays on the input molecule whatever follows: its
// renumbering when it fails, its conn (and conn_valid) when a later test
// fails, its conn without conn_valid when the flag was already set.
TEST(CartesianToZmatrix, ConnectivityStaysOnTheInputWhenTheCallFails) {
  const std::vector<std::array<int, 3>> water_refs = {{0, 0, 0}, {1, 0, 0}, {1, 2, 0}};
  for (const bool in_place : {false, true}) {
    SCOPED_TRACE(in_place ? "in place" : "into a new molecule");
    // A lone ion: O, NA, H, H renumbered O, H, H, NA, then refused.
    Init_Err_Molecule();
    Molecule_Type m = make_molecule({{"O", {0, 0, 0}}, {"NA", {8, 0, 0}}, {"H", {0.96, 0, 0}}, {"H", {0, 0.96, 0}}});
    Molecule_Type out = make_molecule(water());
    Cartesian_to_Zmatrix(m, in_place ? nullptr : &out);
    EXPECT_EQ(message(), "Error in Cartesian_to_Zmatrix: the connectivity is wrong");
    EXPECT_EQ(trimmed(m.atom_label(2)), "H3");
    EXPECT_EQ(trimmed(m.atom_label(3)), "H4");
    EXPECT_EQ(trimmed(m.atom_label(4)), "NA2");
    EXPECT_FALSE(m.has_connectivity);
    EXPECT_EQ(m.coord_type, "C");
    if (!in_place) {
      EXPECT_EQ(out.atom_count, 0);
    }

    // Water in a crystal with atom 1 off the origin and no cell.
    Init_Err_Molecule();
    Molecule_Type w = make_molecule(water());
    for (int i = 1; i <= 3; ++i) {
      w.coords(1, i) += 0.003f;
      w.coords(3, i) += 0.003f;
    }
    w.has_crystal = true;
    Cartesian_to_Zmatrix(w, in_place ? nullptr : &out);
    EXPECT_EQ(message(), "Error in Cartesian_to_Zmatrix: First atom not at the origin => a cell has to be provided");
    EXPECT_TRUE(w.has_connectivity);
    EXPECT_EQ(refs_of(w), water_refs);
    EXPECT_EQ(w.coord_type, "C");
    EXPECT_FLOAT_EQ(w.coords(1, 2), 0.963f);

    // The flag already set: conn written, conn_valid stays false.
    Init_Err_Molecule();
    Molecule_Type f = make_molecule(water(), "F");
    Connectivity(f);
    ASSERT_TRUE(Molecule_Error_Flag);
    Molecule_Type v = make_molecule(water());
    Cartesian_to_Zmatrix(v, in_place ? nullptr : &out);
    EXPECT_EQ(message(), "Error in Cartesian_to_Zmatrix: the connectivity is wrong");
    EXPECT_EQ(refs_of(v), water_refs);
    EXPECT_FALSE(v.has_connectivity);
  }
  Init_Err_Molecule();
}

TEST(CartesianToZmatrix, BuildsConnectivityAndKeepsItOnTheInput) {
  Init_Err_Molecule();
  Molecule_Type m = make_molecule(methane());
  Molecule_Type z;
  Cartesian_to_Zmatrix(m, &z);
  ASSERT_FALSE(Molecule_Error_Flag) << message();
  EXPECT_TRUE(m.has_connectivity);
  EXPECT_TRUE(z.has_connectivity);
  EXPECT_EQ(m.coord_type, "C");
  EXPECT_EQ(refs_of(m), refs_of(z));
  // H-C-H of a regular tetrahedron: arccos(-1/3) = 109.4712 degrees; the
  // third hydrogen's torsion against H2 about C...H... is +-120.
  EXPECT_NEAR(z.coords(1, 2), 1.09, 1e-5);
  EXPECT_NEAR(z.coords(2, 3), 109.47122, 1e-3);
  EXPECT_NEAR(z.coords(2, 4), 109.47122, 1e-3);
  EXPECT_NEAR(std::fabs(z.coords(3, 4)), 120.0, 1e-3);
}

TEST(CartesianToZmatrix, MovesOrientationAndCentreToTheFrame) {
  // 10 A cube, unit orientation, centre (0.5, 0.5, 0.5); atoms (1,0,0),
  // (1,1,0), (0,1,0): e1 = (0,1,0), e2 = (-1,0,0), e3 = (0,0,1).
  Cell_Type cell;
  set_crystal_cell(Vec3f{{10, 10, 10}}, Vec3f{{90, 90, 90}}, cell);
  Init_Err_Molecule();
  Molecule_Type m = make_molecule({{"C", {1, 0, 0}}, {"C", {1, 1, 0}}, {"C", {0, 1, 0}}});
  m.has_connectivity = true;
  m.connectivity(1, 3) = 2;
  m.has_crystal = true;
  m.has_orientation_matrix = true;
  m.angle_type = "P";
  m.orientation_matrix = Mat3f::from_rows({{1, 0, 0}, {0, 1, 0}, {0, 0, 1}});
  m.centre = Vec3f{{0.5f, 0.5f, 0.5f}};
  Cartesian_to_Zmatrix(m, nullptr, &cell);
  ASSERT_FALSE(Molecule_Error_Flag) << message();
  const float r[3][3] = {{0, -1, 0}, {1, 0, 0}, {0, 0, 1}};
  for (int i = 1; i <= 3; ++i)
    for (int j = 1; j <= 3; ++j) EXPECT_NEAR(m.orientation_matrix(i, j), r[i - 1][j - 1], 1e-6);
  EXPECT_TRUE(m.has_orientation_matrix);
  EXPECT_NEAR(m.angles(1), 0.0, 1e-4);
  EXPECT_NEAR(m.angles(2), 0.0, 1e-4);
  EXPECT_NEAR(m.angles(3), 90.0, 1e-4);
  EXPECT_NEAR(m.centre(1), 0.6, 1e-6);
  EXPECT_NEAR(m.centre(2), 0.5, 1e-6);
  EXPECT_NEAR(m.centre(3), 0.5, 1e-6);
  EXPECT_NEAR(m.coords(1, 2), 1.0, 1e-6);
  EXPECT_NEAR(m.coords(1, 3), 1.0, 1e-6);
  EXPECT_NEAR(m.coords(2, 3), 90.0, 1e-4);
}

TEST(CartesianToZmatrix, NoCellNeededNearTheOrigin) {
  Init_Err_Molecule();
  Molecule_Type m = placed_square(2);
  m.has_crystal = true;
  m.has_orientation_matrix = true;
  m.orientation_matrix = Mat3f::from_rows({{1, 0, 0}, {0, 1, 0}, {0, 0, 1}});
  m.centre = Vec3f{{0.1f, 0.2f, 0.3f}};
  for (int i = 1; i <= 3; ++i)
    for (int r = 1; r <= 3; ++r) m.coords(r, i) += 0.001f;
  Cartesian_to_Zmatrix(m);
  EXPECT_FALSE(Molecule_Error_Flag) << message();
  EXPECT_FLOAT_EQ(m.centre(1), 0.1f);
  EXPECT_FLOAT_EQ(m.centre(3), 0.3f);
}

// Double-precision placement of one atom from (d, angle, torsion) against
// r1, r2, r3 in the torsion convention checked by hand above.
P place(const P& r1, const P& r2, const P& r3, double d, double angle, double torsion) {
  const P u = unit(sub(r2, r1));
  P n = cross(sub(r2, r1), sub(r3, r2));
  n = unit(n);
  const P v = cross(n, u);
  const double a = angle * M_PI / 180.0, t = torsion * M_PI / 180.0;
  const P in_plane = add(scale(u, std::cos(a)), scale(v, std::sin(a) * std::cos(t)));
  return add(r1, scale(add(in_plane, scale(n, std::sin(a) * std::sin(t))), d));
}

std::vector<P> rebuild(const Molecule_Type& z) {
  std::vector<P> x(z.atom_count + 1);
  x[1] = {0, 0, 0};
  x[2] = {z.coords(1, 2), 0, 0};
  const double d3 = z.coords(1, 3), a3 = z.coords(2, 3) * M_PI / 180.0;
  if (z.connectivity(1, 3) == 1) {
    x[3] = {d3 * std::cos(a3), d3 * std::sin(a3), 0};
  } else {
    x[3] = {x[2][0] - d3 * std::cos(a3), d3 * std::sin(a3), 0};
  }
  for (int k = 4; k <= z.atom_count; ++k)
    x[k] = place(x[z.connectivity(1, k)], x[z.connectivity(2, k)], x[z.connectivity(3, k)], z.coords(1, k),
                 z.coords(2, k), z.coords(3, k));
  return x;
}

TEST(CartesianToZmatrix, IndependentRebuildAgreesWithHandCase) {
  // The reconstruction used by the property test reproduces the hand case.
  const P x4 = place({1.5, 1.5, 0}, {1.5, 0, 0}, {0, 0, 0}, 1.5, 90, -90);
  EXPECT_NEAR(x4[0], 1.5, 1e-12);
  EXPECT_NEAR(x4[1], 1.5, 1e-12);
  EXPECT_NEAR(x4[2], 1.5, 1e-12);
  const P anti = place({0, 0, 0}, {1.5, 0, 0}, {1.5, 1.5, 0}, 1.5, 90, 180);
  EXPECT_NEAR(anti[1], -1.5, 1e-12);
}

TEST(CartesianToZmatrix, NearlyFlatAnglesInSinglePrecision) {
  // Torsions a few hundredths of a degree from 0 or 180, and a bond angle
  // just short of 180, against the float-rounded positions worked in
  // double: the arc cosine of a single-precision cosine loses up to some
  // 0.03 degrees within a few degrees of 0 and 180.
  struct Case {
    double angle, torsion;
  };
  const Case cases[] = {{110.0, 0.02}, {110.0, -0.05}, {120.0, 179.97}, {120.0, -179.95}, {179.98, 60.0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.angle) + " " + std::to_string(c.torsion));
    const P r1{0.3, -0.2, 0.1}, r2{1.7, 0.4, -0.3}, r3{2.1, 1.8, 0.5};
    const P x = place(r1, r2, r3, 1.45, c.angle, c.torsion);
    Init_Err_Molecule();
    Molecule_Type m = make_molecule({{"C", r1}, {"C", r2}, {"C", r3}, {"C", x}});
    m.has_connectivity = true;
    m.connectivity(1, 3) = 2;
    m.connectivity(1, 4) = 1;
    m.connectivity(2, 4) = 2;
    m.connectivity(3, 4) = 3;
    std::vector<P> f;
    for (int i = 1; i <= 4; ++i) f.push_back({m.coords(1, i), m.coords(2, i), m.coords(3, i)});
    // Reference values from the rounded positions (double): the angle at
    // r1, and the torsion as the signed angle whose placement reproduces x.
    const P v = sub(f[3], f[0]), w = sub(f[1], f[0]);
    const double angle = std::atan2(norm(cross(v, w)), dot(v, w)) * 180.0 / M_PI;
    const P u = unit(w), n = unit(cross(w, sub(f[2], f[1]))), e = cross(n, u);
    const double torsion = std::atan2(dot(v, n), dot(v, e)) * 180.0 / M_PI;
    Cartesian_to_Zmatrix(m);
    ASSERT_FALSE(Molecule_Error_Flag) << message();
    EXPECT_NEAR(m.coords(2, 4), angle, 0.03);
    double dt = m.coords(3, 4) - torsion;
    if (dt > 180) dt -= 360;
    if (dt < -180) dt += 360;
    EXPECT_NEAR(dt, 0.0, 0.03);
  }
  // Atom 3 at (3.0, 0.002, 0) with N1 = 2, against (0,0,0) and (1.5,0,0):
  // the angle at atom 2 is 180 - atan(0.002/1.5) = 179.923606 degrees; the
  // single-precision arc cosine of the rounded cosine gives 179.923386.
  Molecule_Type m = make_molecule({{"C", P{0.0, 0.0, 0.0}}, {"C", P{1.5, 0.0, 0.0}}, {"C", P{3.0, 0.002, 0.0}}});
  m.has_connectivity = true;
  m.connectivity(1, 3) = 2;
  Init_Err_Molecule();
  Cartesian_to_Zmatrix(m);
  ASSERT_FALSE(Molecule_Error_Flag) << message();
  EXPECT_NEAR(m.coords(2, 3), 179.923386, 2e-5);
}

double triple(const P& a, const P& b, const P& c, const P& d) {
  return dot(sub(b, a), cross(sub(c, a), sub(d, a)));
}

TEST(CartesianToZmatrix, RandomMoleculesRoundTrip) {
  std::mt19937 rng(2024);
  std::uniform_real_distribution<double> uni(-1.0, 1.0);
  std::uniform_real_distribution<double> bond(1.1, 1.7);
  int tested = 0, rebuilt = 0;
  for (int trial = 0; tested < 40 && trial < 400; ++trial) {
    // Grown molecule: each atom at 1.1..1.7 A from a random earlier one,
    // at least 1.05 A from all others; a random rotation and offset.
    const int n = 6 + static_cast<int>(rng() % 20);
    std::vector<P> x;
    x.push_back({uni(rng) * 3, uni(rng) * 3, uni(rng) * 3});
    while (static_cast<int>(x.size()) < n) {
      const P& from = x[rng() % x.size()];
      P dir{uni(rng), uni(rng), uni(rng)};
      if (norm(dir) < 0.2) continue;
      const P cand = add(from, scale(unit(dir), bond(rng)));
      bool ok = true;
      for (const P& y : x) ok = ok && norm(sub(cand, y)) >= 1.05;
      if (ok) x.push_back(cand);
    }
    std::vector<Atom_In> atoms;
    for (const P& p : x) atoms.push_back({"C", p});
    Init_Err_Molecule();
    Molecule_Type m = make_molecule(atoms);
    Molecule_Type z;
    Cartesian_to_Zmatrix(m, &z, nullptr, std::nullopt, 1.8f);
    if (Molecule_Error_Flag) continue;  // a branched walk can leave an atom without an earlier partner
    // Keep only well-conditioned Z-matrices (bond angles in 15..165, first
    // three atoms not on one line).
    bool conditioned = true;
    for (int k = 3; k <= n; ++k) conditioned = conditioned && z.coords(2, k) > 15 && z.coords(2, k) < 165;
    // m may have been renumbered; compare with its Cartesian coordinates.
    std::vector<P> c(n + 1);
    for (int i = 1; i <= n; ++i) c[i] = {m.coords(1, i), m.coords(2, i), m.coords(3, i)};
    // Torsion frames not near a line: angle N1-N2-N3 in 15..165.
    for (int k = 4; k <= n && conditioned; ++k) {
      const P& q1 = c[z.connectivity(1, k)];
      const P& q2 = c[z.connectivity(2, k)];
      const P& q3 = c[z.connectivity(3, k)];
      const double cosine = dot(unit(sub(q1, q2)), unit(sub(q3, q2)));
      conditioned = std::fabs(cosine) < std::cos(15.0 * M_PI / 180.0);
    }
    if (!conditioned) continue;
    ++tested;
    const std::vector<P> r = rebuild(z);
    for (int i = 1; i <= n; ++i)
      for (int j = i + 1; j <= n; ++j)
        // Angles from single-precision arc cosines: some 1e-4 of a length.
        ASSERT_NEAR(norm(sub(r[i], r[j])), norm(sub(c[i], c[j])), 5e-4)
            << "trial " << trial << " atoms " << i << "," << j;
    // The library's own way back, flat torsions (near 0 and 180) included.
    {
      ++rebuilt;
      Molecule_Type back = z;
      Zmatrix_to_Cartesian(back);
      ASSERT_FALSE(Molecule_Error_Flag) << message();
      for (int i = 1; i <= n; ++i)
        for (int j = i + 1; j <= n; ++j) {
          const P bi{back.coords(1, i), back.coords(2, i), back.coords(3, i)};
          const P bj{back.coords(1, j), back.coords(2, j), back.coords(3, j)};
          // The out-of-plane part of a flat torsion is the root of a
          // rounding residue: some 1e-4 of a bond length.
          ASSERT_NEAR(norm(sub(bi, bj)), norm(sub(c[i], c[j])), 5e-4)
              << "trial " << trial << " atoms " << i << "," << j;
        }
    }
    // Chirality: the signed volume of every atom with its three references.
    for (int k = 4; k <= n; ++k) {
      const int a = z.connectivity(1, k), b = z.connectivity(2, k), cc = z.connectivity(3, k);
      const double v0 = triple(c[k], c[a], c[b], c[cc]);
      if (std::fabs(v0) < 1e-2) continue;
      EXPECT_GT(v0 * triple(r[k], r[a], r[b], r[cc]), 0.0) << "trial " << trial << " atom " << k;
    }
    // The whole molecule is not mirrored: atoms 1..4 with all others.
    const double v14 = triple(c[1], c[2], c[3], c[4]);
    if (std::fabs(v14) > 1e-2) {
      EXPECT_GT(v14 * triple(r[1], r[2], r[3], r[4]), 0.0);
    }
  }
  EXPECT_GE(tested, 20);
  EXPECT_EQ(rebuilt, tested);
}

TEST(CartesianToZmatrix, PlacedMoleculeKeepsItsFractionalPositions) {
  // Monoclinic cell, polar orientation angles, centre off the origin: the
  // Z-matrix with its new orientation and centre puts every atom at the
  // fractional position the Cartesian molecule gave it.
  Cell_Type cell;
  set_crystal_cell(Vec3f{{7.5f, 9.0f, 11.0f}}, Vec3f{{90.0f, 104.0f, 90.0f}}, cell);
  std::vector<Atom_In> atoms = {{"C", {0.4, -0.2, 0.3}}, {"C", {1.8, 0.1, 0.2}}, {"O", {2.4, 1.3, 0.1}},
                                {"N", {2.6, -1.0, 0.5}}, {"C", {3.9, -1.1, 1.0}}, {"H", {0.0, -1.1, 0.7}}};
  Init_Err_Molecule();
  Molecule_Type m = make_molecule(atoms);
  m.has_crystal = true;
  m.angle_type = "P";
  m.angles = Vec3f{{30.0f, 50.0f, -20.0f}};
  m.centre = Vec3f{{0.2f, 0.3f, 0.4f}};
  Mat3f m0{};
  Get_Orientation_Matrix("P", 30.0f, 50.0f, -20.0f, m0);
  auto frac = [&](const Mat3f& rot, const Vec3f& centre, const P& x) {
    P f{};
    for (int i = 1; i <= 3; ++i) {
      double mx = 0;
      for (int r = 1; r <= 3; ++r) {
        double rx = 0;
        for (int s = 1; s <= 3; ++s) rx += static_cast<double>(rot(r, s)) * x[s - 1];
        mx += static_cast<double>(cell.Orth_Cr_cel(i, r)) * rx;
      }
      f[i - 1] = centre(i) + mx;
    }
    return f;
  };
  Molecule_Type z;
  Cartesian_to_Zmatrix(m, &z, &cell);
  ASSERT_FALSE(Molecule_Error_Flag) << message();
  EXPECT_TRUE(z.has_orientation_matrix);
  // The stored angles rebuild the stored matrix.
  Mat3f again{};
  Get_Orientation_Matrix("P", z.angles(1), z.angles(2), z.angles(3), again);
  for (int i = 1; i <= 3; ++i)
    for (int j = 1; j <= 3; ++j) EXPECT_NEAR(again(i, j), z.orientation_matrix(i, j), 1e-5);
  const std::vector<P> r = rebuild(z);
  // And through the library's own way back to fractional coordinates.
  Molecule_Type zf = z;
  Zmatrix_to_Fractional(zf, cell);
  ASSERT_FALSE(Molecule_Error_Flag) << message();
  for (int k = 1; k <= m.atom_count; ++k) {
    const P before = frac(m0, m.centre, {m.coords(1, k), m.coords(2, k), m.coords(3, k)});
    const P after = frac(z.orientation_matrix, z.centre, r[k]);
    for (int i = 0; i < 3; ++i) {
      EXPECT_NEAR(after[i], before[i], 2e-5) << "atom " << k;
      EXPECT_NEAR(zf.coords(i + 1, k), before[i], 2e-5) << "atom " << k;
    }
  }
}

TEST(CartesianToZmatrix, EulerMoleculeKeepsItsConvention) {
  Cell_Type cell;
  set_crystal_cell(Vec3f{{10, 10, 10}}, Vec3f{{90, 90, 90}}, cell);
  Init_Err_Molecule();
  Molecule_Type m = make_molecule(water());
  m.has_crystal = true;
  m.angle_type = "E";
  m.angles = Vec3f{{10.0f, 40.0f, 70.0f}};
  Cartesian_to_Zmatrix(m, nullptr, &cell);
  ASSERT_FALSE(Molecule_Error_Flag) << message();
  EXPECT_EQ(m.angle_type, "E");
  Mat3f again{};
  Get_Orientation_Matrix("E", m.angles(1), m.angles(2), m.angles(3), again);
  for (int i = 1; i <= 3; ++i)
    for (int j = 1; j <= 3; ++j) EXPECT_NEAR(again(i, j), m.orientation_matrix(i, j), 1e-5);
}

TEST(CartesianToZmatrix, EarlierErrorSurvivesSuccess) {
  set_molecule_error("earlier");
  Molecule_Type m = placed_square(2);
  Cartesian_to_Zmatrix(m);
  EXPECT_EQ(m.coord_type, "Z");
  EXPECT_TRUE(Molecule_Error_Flag);
  EXPECT_EQ(message(), "earlier");
  Init_Err_Molecule();
}

// ---------------------------------------------------------------------------
// Spherical to Z-matrix
// ---------------------------------------------------------------------------

TEST(SphericalToZmatrix, WaterFromSpherical) {
  // O at the origin, H at r = 0.96 along +x and in the xy plane at 104.5:
  // Z-matrix O; H 0.96; H 0.96, 104.5 against atoms 1, 2.
  Init_Err_Molecule();
  Molecule_Type s = make_molecule({{"O", {0, 0, 0}}, {"H", {0.96, 90, 0}}, {"H", {0.96, 90, 104.5}}}, "S");
  const Molecule_Type before = s;
  Molecule_Type z;
  Spherical_to_ZMatrix(s, &z);
  ASSERT_FALSE(Molecule_Error_Flag) << message();
  EXPECT_TRUE(s == before);
  EXPECT_EQ(z.coord_type, "Z");
  EXPECT_EQ(refs_of(z), (std::vector<std::array<int, 3>>{{0, 0, 0}, {1, 0, 0}, {1, 2, 0}}));
  EXPECT_NEAR(z.coords(1, 2), 0.96, 1e-5);
  EXPECT_NEAR(z.coords(1, 3), 0.96, 1e-5);
  EXPECT_NEAR(z.coords(2, 3), 104.5, 1e-3);
  Spherical_to_ZMatrix(s);
  EXPECT_EQ(s.coord_type, "Z");
}

TEST(SphericalToZmatrix, Refusals) {
  struct Case {
    const char* name;
    Molecule_Type m;
    bool flag_before;
    std::string text;
  };
  Molecule_Type typed_c = make_molecule(water(), "C");
  Molecule_Type lower = make_molecule(water(), "s");
  Molecule_Type none;
  none.coord_type = "S";
  Molecule_Type two = make_molecule({{"O", {0, 0, 0}}, {"H", {0.96, 90, 0}}}, "S");
  Molecule_Type fine = make_molecule({{"O", {0, 0, 0}}, {"H", {0.96, 90, 0}}, {"H", {0.96, 90, 104.5}}}, "S");
  Molecule_Type off_origin = make_molecule({{"O", {1, 90, 0}}, {"H", {1.96, 90, 0}}, {"H", {1.5, 60, 30}}}, "S");
  off_origin.has_crystal = true;
  off_origin.has_orientation_matrix = true;
  off_origin.orientation_matrix = Mat3f::from_rows({{1, 0, 0}, {0, 1, 0}, {0, 0, 1}});
  const std::string type_text = "Error in Spherical_to_ZMatrix: the input molecule is not in Spherical coordinates";
  std::vector<Case> cases = {
      {"C", typed_c, false, type_text},
      {"lower", lower, false, type_text},
      {"no atoms", none, false, "Error in Spherical_to_ZMatrix: No atoms are defined"},
      {"two atoms", two, false, "Error in Spherical_to_Zmatrix: Intermediate procedure fail (II)!"},
      {"flag on entry", fine, true, "Error in Spherical_to_Zmatrix: Intermediate procedure fail (I)!"},
      {"placed, no cell", off_origin, false, "Error in Spherical_to_Zmatrix: Intermediate procedure fail (II)!"},
  };
  for (Case& c : cases) {
    SCOPED_TRACE(c.name);
    Init_Err_Molecule();
    if (c.flag_before) set_molecule_error("earlier");
    const Molecule_Type before = c.m;
    Molecule_Type out = make_molecule(water());
    Spherical_to_ZMatrix(c.m, &out);
    EXPECT_TRUE(Molecule_Error_Flag);
    EXPECT_EQ(message(), c.text);
    EXPECT_TRUE(c.m == before);
    EXPECT_EQ(out.atom_count, 0);
  }
  // The placed molecule passes with a cell.
  Cell_Type cell;
  set_crystal_cell(Vec3f{{10, 10, 10}}, Vec3f{{90, 90, 90}}, cell);
  Init_Err_Molecule();
  Spherical_to_ZMatrix(off_origin, nullptr, &cell);
  EXPECT_FALSE(Molecule_Error_Flag) << message();
  EXPECT_EQ(off_origin.coord_type, "Z");
  EXPECT_NEAR(off_origin.centre(1), 0.1, 1e-6);
}

}  // namespace korv_molecular_crystals_connectivity_test

}  // namespace korv
