// Conversion rules, spherical and fractional to Cartesian, orientation
// matrix, one-atom Z-matrix geometry, reordering and orienting on reference
// atoms.  Expected values are worked by hand or computed here in double
// precision from the textbook formulas.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "korv_crystal_metrics.h"
#include "korv_geometry.h"
#include "korv_molecular_crystals.h"
#include "korv_text.h"

namespace korv {
namespace korv_molecular_crystals_frames_test {

// Builds small molecule records, passes them to the conversion, placement and reordering routines,
// and compares the outcome with hand-worked numbers or with formulas evaluated in double. The
// routines report through one global error flag and message, shared by the tests, so what a test
// finds there depends on what ran before it. Spherical_to_Cartesian and the placed branch of
// Fractional_to_Cartesian leave that pair alone on success, so tests of them clear it first or
// plant an error to see it survive. Fix_Reference and Fix_Orient_Cartesian clear it themselves.
// Refusal tests keep a copy of the input and start from a filled output, which shows both that the
// input is untouched and that the output was emptied.
constexpr double deg = 3.14159265358979323846 / 180.0;

// Compared as whole texts, since the wording of each refusal is part of the contract stated in the
// header.
const std::string not_spherical =
    "Error in Spherical_to_Cartesian: the input molecule is not in Spherical coordinates";
const std::string no_atoms_spherical = "Error in Spherical_to_Cartesian: No atoms are defined";
const std::string not_fractional =
    "Error in Fractional_to_Cartesian: the input molecule is not in fractional coordinates";
const std::string no_atoms_fractional = "Error in Fractional_to_Cartesian: No atoms are defined";
// These two carry no "Error in" prefix. Fix_Orient_Cartesian passes them on unchanged, because it
// reorders through Fix_Reference and returns as soon as the error flag is set.
const std::string same_origin_x = "The atom defining origin and X axis is the same";
const std::string same_plane = "The atom defining the Plane XY is equal to the origin or that define the X axis";
const std::string not_dimensioned = "Error in Fix_Reference: The optional variable was not dimensioned!";

// The stored message is padded with blanks to a fixed width, so the padding is cut before
// comparing. The result is a string of its own and stays valid when the global message changes.
std::string message() { return std::string(trimmed(Molecule_Error_Message)); }

// A molecule of n atoms whose per-atom entries all carry the atom number,
// so that a reordering shows in every array.
Molecule_Type tagged_molecule(int n, const std::string& type = "C") {
  Molecule_Type m;
  Init_Molecule(m, n);
  set_text(m.mol_name, "tagged");
  m.coord_type = type;
  m.angle_type = "P";
  m.thermal_type = "TL ";
  m.centre = Vec3f{0.1f, 0.2f, 0.3f};
  m.angles = Vec3f{10.0f, 20.0f, 30.0f};
  // A value no rotation matrix can contain. It marks the matrix as carried over, and not formed
  // again, when whole records are compared.
  m.orientation_matrix(1, 2) = 7.0f;
  for (int i = 1; i <= n; ++i) {
    set_text(m.atom_label(i), "A" + std::to_string(i));
    set_text(m.atom_species(i), "C");
    m.atom_extra(i) = 100 + i;
    m.atom_extra_pair(1, i) = 200 + i;
    m.atom_extra_pair(2, i) = 300 + i;
    for (int k = 1; k <= 3; ++k) {
      // Atom 1 gets 4, 5, 6 and atom 2 gets 7, 8, 9, so no two coordinates in the record are equal
      // and a swapped row or column shows.
      m.coords(k, i) = static_cast<float>(i * 3 + k);
      m.coords_mult(k, i) = static_cast<float>(10 * i + k);
      m.coords_code(k, i) = 1000 * i + k;
    }
    // The factors need not be exact in binary: expect_order evaluates the same expression with the
    // old atom number and gets the same float, so it can compare for equality.
    m.biso(i) = 0.5f * i;
    m.biso_mult(i) = 1.5f * i;
    m.biso_code(i) = 400 + i;
    m.occ(i) = 0.01f * i;
    m.occ_mult(i) = 0.02f * i;
    m.occ_code(i) = 500 + i;
    m.extra_count(i) = i;
    m.extra_list_a(1, i) = 600 + i;
    // Filled in row 10, whereas extra_list_a is filled in row 1, so a move that carried only the
    // first rows of a two-dimensional array would be noticed.
    m.extra_list_b(10, i) = 700 + i;
    // Atom 1 gets 0, meaning no reference, and each later atom names the one before it. Whether
    // these numbers are renumbered in a reordering depends on has_connectivity, which the
    // connectivity tests set themselves.
    m.connectivity(1, i) = i - 1;
  }
  return m;
}

// Matches what Empty_Conversion_Output leaves behind. The texts must be zero bytes and not blanks,
// which tells a refused call from Fix_Reference's record of no atoms, whose texts are blank.
void expect_empty(const Molecule_Type& m) {
  EXPECT_EQ(m.atom_count, 0);
  EXPECT_TRUE(m.coords.empty());
  EXPECT_TRUE(m.atom_label.empty());
  EXPECT_TRUE(m.connectivity.empty());
  // Every text zero bytes, of its length.
  EXPECT_EQ(m.mol_name, std::string(80, '\0'));
  EXPECT_EQ(m.angle_type, std::string(1, '\0'));
  EXPECT_EQ(m.coord_type, std::string(1, '\0'));
  EXPECT_EQ(m.thermal_type, std::string(3, '\0'));
}

// Each row is (r, theta, phi) with the angles in degrees. The vector counts from 0 and the record
// from 1, so rows[0] becomes atom 1.
Molecule_Type spherical_molecule(const std::vector<Vec3f>& rows) {
  Molecule_Type m;
  Init_Molecule(m, static_cast<int>(rows.size()));
  m.coord_type = "S";
  for (int i = 1; i <= m.atom_count; ++i) {
    for (int k = 1; k <= 3; ++k) {
      m.coords(k, i) = rows[static_cast<size_t>(i - 1)](k);
      // Differs from row to row, so that a conversion which touched or reordered the multipliers
      // would fail the comparison.
      m.coords_mult(k, i) = 0.25f * k;
      m.coords_code(k, i) = 10 * i + k;
    }
  }
  return m;
}

Vec3f atom(const Molecule_Type& m, int i) { return Vec3f{m.coords(1, i), m.coords(2, i), m.coords(3, i)}; }

// Each coordinate is widened before the subtraction, so the helper adds no single precision
// rounding to the error being measured.
double dist(const Vec3f& a, const Vec3f& b) {
  const double dx = double(a(1)) - b(1), dy = double(a(2)) - b(2), dz = double(a(3)) - b(3);
  return std::sqrt(dx * dx + dy * dy + dz * dz);
}

// (b - a) . ((c - a) x (d - a)), in double.
double triple(const Vec3f& a, const Vec3f& b, const Vec3f& c, const Vec3f& d) {
  // The sign gives the handedness of the four points: with a at the origin and b, c, d one unit
  // along x, y, z the result is +1, and exchanging two of them gives -1.
  const double u[3] = {double(b(1)) - a(1), double(b(2)) - a(2), double(b(3)) - a(3)};
  const double v[3] = {double(c(1)) - a(1), double(c(2)) - a(2), double(c(3)) - a(3)};
  const double w[3] = {double(d(1)) - a(1), double(d(2)) - a(2), double(d(3)) - a(3)};
  return u[0] * (v[1] * w[2] - v[2] * w[1]) + u[1] * (v[2] * w[0] - v[0] * w[2]) + u[2] * (v[0] * w[1] - v[1] * w[0]);
}

// The tolerance is absolute and applies to each component by itself. A tolerance of 0 demands
// equality, which is used for atoms that are set to the origin outright.
void expect_vec(const Vec3f& got, double x, double y, double z, double tol, const std::string& what) {
  EXPECT_NEAR(got(1), x, tol) << what;
  EXPECT_NEAR(got(2), y, tol) << what;
  EXPECT_NEAR(got(3), z, tol) << what;
}

// The matrix counts from 1 and the plain array from 0, hence the shift by one. The array is taken
// by reference to keep its 3 by 3 size in the type.
void expect_mat(const Mat3f& m, const double (&rows)[3][3], double tol, const std::string& what) {
  for (int i = 1; i <= 3; ++i)
    for (int j = 1; j <= 3; ++j) EXPECT_NEAR(m(i, j), rows[i - 1][j - 1], tol) << what << " (" << i << "," << j << ")";
}

// ---------------------------------------------------------------------------
// Spherical to Cartesian
// ---------------------------------------------------------------------------

TEST(SphericalToCartesian, TableOfPoints) {
  struct Case {
    float r, theta, phi;
    double x, y, z;
  };
  // At theta 0 and 180 phi has no effect. Nothing is wrapped or refused: r = -1.5 at (90, 90)
  // lands on the opposite side at y = -1.5, phi = 450 acts as 90, and theta = -90 gives x = -1.2
  // because its sine is -1.
  const std::vector<Case> cases = {
      {2.0f, 0.0f, 0.0f, 0, 0, 2},       {2.0f, 0.0f, 37.0f, 0, 0, 2},      {2.0f, 0.0f, -120.0f, 0, 0, 2},
      {2.0f, 180.0f, 0.0f, 0, 0, -2},    {2.0f, 180.0f, 65.0f, 0, 0, -2},   {1.5f, 90.0f, 0.0f, 1.5, 0, 0},
      {1.5f, 90.0f, 90.0f, 0, 1.5, 0},   {1.5f, 90.0f, 180.0f, -1.5, 0, 0}, {0.0f, 33.0f, 71.0f, 0, 0, 0},
      {-1.5f, 90.0f, 90.0f, 0, -1.5, 0}, {1.5f, 90.0f, 450.0f, 0, 1.5, 0},  {1.2f, -90.0f, 0.0f, -1.2, 0, 0},
      // Cartesian of (1, 60, 45): (sqrt(3)/2 sqrt(1/2), sqrt(3)/2 sqrt(1/2), 1/2)
      {1.0f, 60.0f, 45.0f, std::sqrt(3.0) / 2 * std::sqrt(0.5), std::sqrt(3.0) / 2 * std::sqrt(0.5), 0.5},
  };
  // Keeps the order of the table, so case i, counted from 0, becomes atom i + 1.
  std::vector<Vec3f> rows;
  for (const Case& c : cases) rows.push_back(Vec3f{c.r, c.theta, c.phi});
  Molecule_Type m = spherical_molecule(rows);
  Init_Err_Molecule();
  Spherical_to_Cartesian(m);
  ASSERT_FALSE(Molecule_Error_Flag) << message();
  EXPECT_EQ(m.coord_type, "C");
  for (size_t i = 0; i < cases.size(); ++i) {
    expect_vec(atom(m, static_cast<int>(i) + 1), cases[i].x, cases[i].y, cases[i].z, 2.0e-6,
               "case " + std::to_string(i));
  }
}

TEST(SphericalToCartesian, AgreesWithDoublePrecisionFormula) {
  std::mt19937 gen(11);
  // The ranges reach past the usual ones on purpose, with negative distances, theta outside 0 to
  // 180 and phi beyond a full turn, because the conversion has to follow the plain formula there
  // too.
  std::uniform_real_distribution<float> rd(-4.0f, 4.0f), th(-200.0f, 400.0f), ph(-500.0f, 500.0f);
  std::vector<Vec3f> rows;
  // Initialisers in braces are evaluated from left to right, so the draws go to r, theta and phi
  // in that order. Arguments in parentheses would have no fixed order.
  for (int i = 0; i < 200; ++i) rows.push_back(Vec3f{rd(gen), th(gen), ph(gen)});
  Molecule_Type m = spherical_molecule(rows);
  Init_Err_Molecule();
  Spherical_to_Cartesian(m);
  ASSERT_FALSE(Molecule_Error_Flag);
  for (int i = 1; i <= m.atom_count; ++i) {
    // Taken from the saved rows, since the call without an output has already replaced the
    // coordinates in the record.
    const double r = rows[static_cast<size_t>(i - 1)](1), t = rows[static_cast<size_t>(i - 1)](2) * deg,
                 p = rows[static_cast<size_t>(i - 1)](3) * deg;
    expect_vec(atom(m, i), r * std::sin(t) * std::cos(p), r * std::sin(t) * std::sin(p), r * std::cos(t), 4.0e-6,
               "atom " + std::to_string(i));
  }
}

TEST(SphericalToCartesian, OutputRecordLeavesInputAndCopiesTheRest) {
  Molecule_Type m = tagged_molecule(4, "S");
  const Molecule_Type before = m;
  // Starts with more atoms than the input and another letter, so that anything left of the old
  // contents would show in the comparison below.
  Molecule_Type out = tagged_molecule(9, "Z");
  Init_Err_Molecule();
  Spherical_to_Cartesian(m, &out);
  ASSERT_FALSE(Molecule_Error_Flag);
  EXPECT_EQ(m, before);
  EXPECT_EQ(out.coord_type, "C");
  // Everything but the coordinates and the letter is the input's.
  Molecule_Type same = out;
  // Putting the two fields that may change back to their old values turns one whole-record
  // comparison into a check that nothing else changed.
  same.coords = before.coords;
  same.coord_type = "S";
  EXPECT_EQ(same, before);
  EXPECT_EQ(out.coords_mult, before.coords_mult);
  EXPECT_EQ(out.coords_code, before.coords_code);
}

TEST(SphericalToCartesian, InPlaceKeepsMultipliersAndCodes) {
  // The expected letter is the proof that the result replaced the input, since no output record is
  // given here.
  Molecule_Type m = spherical_molecule({Vec3f{1.0f, 90.0f, 0.0f}, Vec3f{2.0f, 0.0f, 0.0f}});
  const Array2<float> mult = m.coords_mult;
  const Array2<int> code = m.coords_code;
  Init_Err_Molecule();
  Spherical_to_Cartesian(m);
  EXPECT_EQ(m.coord_type, "C");
  EXPECT_EQ(m.coords_mult, mult);
  EXPECT_EQ(m.coords_code, code);
  // The same record given as output converts in place too.
  Molecule_Type s = spherical_molecule({Vec3f{1.0f, 90.0f, 90.0f}});
  // The routine treats the same address as no output at all. Emptying it first, as is done with a
  // separate output, would destroy the input before it was read.
  Spherical_to_Cartesian(s, &s);
  EXPECT_EQ(s.coord_type, "C");
  expect_vec(atom(s, 1), 0, 1, 0, 1e-6, "self output");
}

TEST(SphericalToCartesian, ArraysLongerThanTheAtomCountKeepTheirTail) {
  Molecule_Type m = spherical_molecule({Vec3f{1.0f, 90.0f, 0.0f}, Vec3f{2.0f, 90.0f, 90.0f}, Vec3f{3.0f, 4.0f, 5.0f}});
  // Two atoms count while the arrays keep three columns. The conversion loop ends at atom_count,
  // not at the extent of the array.
  m.atom_count = 2;
  Init_Err_Molecule();
  Spherical_to_Cartesian(m);
  ASSERT_FALSE(Molecule_Error_Flag);
  EXPECT_EQ(m.coords.extent(2), 3);
  expect_vec(atom(m, 2), 0, 2, 0, 1e-6, "atom 2");
  // The third column still holds the raw 3, 4, 5 that went in as r, theta and phi, so exact
  // comparison is right.
  EXPECT_EQ(m.coords(1, 3), 3.0f);
  EXPECT_EQ(m.coords(2, 3), 4.0f);
  EXPECT_EQ(m.coords(3, 3), 5.0f);
}

TEST(SphericalToCartesian, RefusalsInTheirOrder) {
  struct Case {
    std::string type;
    int natoms;
    std::string text;
  };
  // The pair ("C", 0) fails both tests and must report the letter, which fixes the order:
  // coord_type first, then atom_count. The lower case "s" is refused because the comparison is
  // exact.
  const std::vector<Case> cases = {
      {"C", 2, not_spherical}, {"F", 2, not_spherical}, {"Z", 2, not_spherical},     {" ", 2, not_spherical},
      {"s", 2, not_spherical}, {"C", 0, not_spherical}, {"S", 0, no_atoms_spherical}, {"S", -3, no_atoms_spherical},
  };
  for (const Case& c : cases) {
    Molecule_Type m = tagged_molecule(2, c.type);
    // Changed after the arrays are made, so they still hold two atoms and only the count is at
    // fault.
    m.atom_count = c.natoms;
    const Molecule_Type before = m;
    Molecule_Type out = tagged_molecule(5, "C");
    Init_Err_Molecule();
    Spherical_to_Cartesian(m, &out);
    EXPECT_TRUE(Molecule_Error_Flag) << c.type << c.natoms;
    EXPECT_EQ(message(), c.text) << c.type << c.natoms;
    // The global message has a fixed width of 150 characters whatever the length of the text
    // placed in it.
    EXPECT_EQ(Molecule_Error_Message.size(), 150u);
    EXPECT_EQ(m, before);
    expect_empty(out);
  }
}

// A count larger than the arrays must be refused before any element is read. The conversions need
// only the coordinates for this, while Fix_Reference checks every array it is going to move.
TEST(ConversionRules, RecordsWithShortArraysAreRefusedNotOverrun) {
  // atom_count larger than the arrays hold.
  Molecule_Type s = spherical_molecule({Vec3f{1.0f, 0.0f, 0.0f}, Vec3f{1.0f, 90.0f, 0.0f}});
  // Three atoms claimed, two columns held. The letter and the count pass their tests, so the
  // refusal comes from the size check that follows them.
  s.atom_count = 3;
  const Molecule_Type s_before = s;
  Init_Err_Molecule();
  Spherical_to_Cartesian(s);
  EXPECT_TRUE(Molecule_Error_Flag);
  // The part up to the colon is cut from the routine's own "No atoms" message, so this shared
  // check still names the conversion that was called.
  EXPECT_EQ(message(), "Error in Spherical_to_Cartesian: the coordinate array holds fewer atoms than the molecule");
  EXPECT_EQ(s, s_before);

  Molecule_Type m = tagged_molecule(4);
  // One array shorter than the other per-atom arrays is enough for a refusal: two entries for four
  // atoms.
  m.biso = Array1<float>(2, 0.0f);
  const Molecule_Type before = m;
  Fix_Reference(m, nullptr, 4, 3, 2);
  EXPECT_TRUE(Molecule_Error_Flag);
  EXPECT_EQ(message(),
            "Error in Fix_Reference: the per-atom arrays hold fewer entries than the number of atoms");
  // The check runs before the working copy is reordered, so no array can be left half moved.
  EXPECT_EQ(m, before);
  // An array that is not held at all is simply not moved.
  m.biso = Array1<float>();
  // No clearing of the error is needed between the calls, because Fix_Reference does it on entry.
  Fix_Reference(m, nullptr, 4, 3, 2);
  EXPECT_FALSE(Molecule_Error_Flag);
  EXPECT_TRUE(m.biso.empty());
  EXPECT_EQ(trimmed(m.atom_label(1)), "A4");
}

TEST(SphericalToCartesian, SuccessLeavesAnEarlierErrorStanding) {
  // Planted before the call to show that a flag still set after a conversion does not prove that
  // the conversion failed. Callers have to clear the pair first.
  set_molecule_error("earlier failure");
  Molecule_Type m = spherical_molecule({Vec3f{1.0f, 0.0f, 0.0f}});
  Spherical_to_Cartesian(m);
  EXPECT_EQ(m.coord_type, "C");
  EXPECT_TRUE(Molecule_Error_Flag);
  EXPECT_EQ(message(), "earlier failure");
  // Leaves the shared error pair clear for whatever runs next.
  Init_Err_Molecule();
}

// ---------------------------------------------------------------------------
// Orientation matrix
// ---------------------------------------------------------------------------

TEST(OrientationMatrix, HandWorkedMatrices) {
  const double identity[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
  // Polar (0, 90, 0): Ry(90).
  const double ry90[3][3] = {{0, 0, 1}, {0, 1, 0}, {-1, 0, 0}};
  // Polar (90, 0, 0) and (30, 0, 60): Rz(90).
  const double rz90[3][3] = {{0, -1, 0}, {1, 0, 0}, {0, 0, 1}};
  // Euler (0, 90, 0): Rz(90) Ry(90) Rz(-90) = Rx(-90).
  const double rxm90[3][3] = {{1, 0, 0}, {0, 0, 1}, {0, -1, 0}};
  // Euler (90, 0, 0): Rz(180) Rz(-90) = Rz(90).
  // Polar (90, 90, 0): Rz(90) Ry(90), rows (0,-1,0), (0,0,1), (-1,0,0).
  const double rz90ry90[3][3] = {{0, -1, 0}, {0, 0, 1}, {-1, 0, 0}};
  // Polar (0, 180, 0): Ry(180) = diag(-1, 1, -1).
  const double ry180[3][3] = {{-1, 0, 0}, {0, 1, 0}, {0, 0, -1}};
  // The expected matrix is held by pointer, so several angle sets that describe the same rotation
  // can share one table.
  struct Case {
    std::string option;
    float a1, a2, a3;
    const double (*rows)[3][3];
  };
  // Only a leading upper case E selects Euler angles, so "e" and the empty text give the polar
  // Ry(90), while "Euler" acts like "E". For E with (0, 90, 0), phi becomes 90 and chi -90, which
  // makes m(1,1) = 1, m(2,3) = 1 and m(3,2) = -1. With theta 0 the two z rotations add up, so
  // polar (30, 0, 60) equals (90, 0, 0).
  const std::vector<Case> cases = {
      {"P", 0, 0, 0, &identity},   {"E", 0, 0, 0, &identity},      {"P", 0, 90, 0, &ry90},
      {"e", 0, 90, 0, &ry90},      {"", 0, 90, 0, &ry90},          {"P", 90, 0, 0, &rz90},
      {"P", 30, 0, 60, &rz90},     {"E", 0, 90, 0, &rxm90},        {"Euler", 0, 90, 0, &rxm90},
      {"E", 90, 0, 0, &rz90},      {"P", 90, 90, 0, &rz90ry90},    {"P", 0, 180, 0, &ry180},
  };
  for (const Case& c : cases) {
    Mat3f m;
    Get_Orientation_Matrix(c.option, c.a1, c.a2, c.a3, m);
    expect_mat(m, *c.rows, 1e-6, "'" + c.option + "' " + std::to_string(c.a1) + " " + std::to_string(c.a2) + " " +
                                     std::to_string(c.a3));
  }
}

// Rz(a) Ry(b) Rz(c) multiplied out here in double.
void zyz(double a, double b, double c, double (&out)[3][3]) {
  const double rz1[3][3] = {{std::cos(a), -std::sin(a), 0}, {std::sin(a), std::cos(a), 0}, {0, 0, 1}};
  const double ry[3][3] = {{std::cos(b), 0, std::sin(b)}, {0, 1, 0}, {-std::sin(b), 0, std::cos(b)}};
  const double rz2[3][3] = {{std::cos(c), -std::sin(c), 0}, {std::sin(c), std::cos(c), 0}, {0, 0, 1}};
  // Starts at zero because the loop below accumulates into it. It holds Ry(b) Rz(c), to which
  // Rz(a) is then applied from the left.
  double t[3][3] = {};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j)
      for (int k = 0; k < 3; ++k) t[i][j] += ry[i][k] * rz2[k][j];
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) {
      // The caller hands in arrays without initial values, so each element has to be cleared
      // before the sum.
      out[i][j] = 0;
      for (int k = 0; k < 3; ++k) out[i][j] += rz1[i][k] * t[k][j];
    }
}

// The library writes the product out element by element. Here it is multiplied from the three
// separate rotations, so a wrong sign or a swapped term in one element cannot cancel out.
TEST(OrientationMatrix, EulerAndPolarAreZyzProducts) {
  std::mt19937 gen(5);
  std::uniform_real_distribution<float> ang(-360.0f, 360.0f);
  for (int n = 0; n < 50; ++n) {
    const float a = ang(gen), b = ang(gen), c = ang(gen);
    double polar[3][3], euler[3][3];
    zyz(a * deg, b * deg, c * deg, polar);
    // The Euler convention differs from the polar one only by +90 on the first angle and -90 on
    // the third. The shift is made in double so that it adds no rounding to the reference.
    zyz((double(a) + 90.0) * deg, b * deg, (double(c) - 90.0) * deg, euler);
    Mat3f mp, me;
    Get_Orientation_Matrix("P", a, b, c, mp);
    Get_Orientation_Matrix("E", a, b, c, me);
    expect_mat(mp, polar, 2e-6, "polar");
    expect_mat(me, euler, 2e-6, "euler");
  }
}

TEST(OrientationMatrix, PolarAnglesComeBackThroughGetPhiTheChi) {
  // The geometry module's inverse of the polar formula (theta in 0..180).
  const float cases[][3] = {{30.0f, 50.0f, 70.0f}, {-120.0f, 100.0f, 10.0f}, {170.0f, 20.0f, -160.0f}};
  for (const auto& c : cases) {
    Mat3f m;
    Get_Orientation_Matrix("P", c[0], c[1], c[2], m);
    float phi = 0, the = 0, chi = 0;
    Get_PhiTheChi_Units(m, phi, the, chi, "D");
    EXPECT_NEAR(phi, c[0], 2e-3);
    EXPECT_NEAR(the, c[1], 2e-3);
    EXPECT_NEAR(chi, c[2], 2e-3);
  }
}

// ---------------------------------------------------------------------------
// Z-matrix geometry of one atom
// ---------------------------------------------------------------------------

TEST(ZmatrixGeometry, PlacementsAgainstTheUnitFrame) {
  // With these references e1 is +x, e3 = (1,0,0) x (0,1,0) is +z and e2 is +y. The local frame is
  // then the axes themselves, and the expected position can be read off as (u1, u2, u3).
  const Vec3f r1{0, 0, 0}, r2{1, 0, 0}, r3{1, 1, 0};
  struct Case {
    float d, a, t;
    double x, y, z;
  };
  // The out-of-plane side follows the sign of the torsion as given, so 270 places the atom at +1.5
  // in z although -90 places it at -1.5. The sine of the bond angle is taken as a non-negative
  // root, so -90 and 270 act as 90. At bond angles 0 and 180 the torsion has no effect.
  const std::vector<Case> cases = {
      {1.5f, 90, 0, 0, 1.5, 0},      {1.5f, 90, 180, 0, -1.5, 0},   {1.5f, 90, 90, 0, 0, 1.5},
      {1.5f, 90, -90, 0, 0, -1.5},   {1.5f, 90, 270, 0, 0, 1.5},    {2.0f, 0, 77, 2, 0, 0},
      {2.0f, 180, -33, -2, 0, 0},    {1.0f, -90, 0, 0, 1, 0},       {1.0f, 270, 0, 0, 1, 0},
      // 120 degrees at r1, torsion 60: (cos 120, sin 120 cos 60, sin 120 sin 60).
      {1.0f, 120, 60, -0.5, std::sqrt(3.0) / 4, 0.75},
  };
  for (const Case& c : cases) {
    Vec3f p;
    Get_Cartesian_From_Z(Vec3f{c.d, c.a, c.t}, p, r1, r2, r3);
    expect_vec(p, c.x, c.y, c.z, 2e-6, std::to_string(c.a) + " " + std::to_string(c.t));
  }
}

// Nearly flat torsions (0, 180 and a hundredth of a degree from them): the
// placement against the frame construction done in double (e1 along
// R1->R2, e3 normal to R1 R2 R3, e2 = e3 x e1; P = R1 + d(cos a e1 +
// sin a cos t e2 + sin a sin t e3)).  The in-plane parts keep single
// precision; the out-of-plane part, the square root of (1 - cos^2 a) -
// cos^2 t sin^2 a, is near a flat torsion the root of a rounding residue of
// some 1e-8, so it may stand up to 3e-4 of the bond length off, on the
// side of the torsion's sign.
TEST(ZmatrixGeometry, FlatTorsionsStayWithinTheRoundingOfTheRoot) {
  // The third atom is off the perpendicular, yet the frame is still the plain axes: (1.5, 0, 0) x
  // (0.5, 1.2, 0) points along +z. The double formula below therefore needs no change of frame.
  const Vec3f r1{0.0f, 0.0f, 0.0f}, r2{1.5f, 0.0f, 0.0f}, r3{2.0f, 1.2f, 0.0f};
  // Counts the combinations tried, so that a loop that ended early could not pass unnoticed.
  int n = 0;
  // The steps are whole numbers and exact in single precision, so the last angle is exactly 160
  // and is included: 21 bond angles.
  for (float a = 20.0f; a <= 160.0f; a += 7.0f)
    for (float t : {0.0f, 0.01f, -0.01f, 179.99f, -179.99f, 180.0f}) {
      Vec3f p{};
      Get_Cartesian_From_Z(Vec3f{1.54f, a, t}, p, r1, r2, r3);
      const double ar = a * deg, tr = t * deg, d = 1.54;
      const double x = d * std::cos(ar), y = d * std::sin(ar) * std::cos(tr), z = d * std::sin(ar) * std::sin(tr);
      const std::string what = "a " + std::to_string(a) + " t " + std::to_string(t);
      // The in-plane parts are products of cosines and of the sine of the bond angle. They involve
      // no root of a small difference in the torsion, hence the much tighter limit than for z.
      EXPECT_NEAR(p(1), x, 2e-6) << what;
      EXPECT_NEAR(p(2), y, 2e-6) << what;
      EXPECT_NEAR(p(3), z, 3e-4 * d) << what;
      // Zero is allowed on both sides, since the residue under the root may vanish. What must not
      // happen is a small torsion landing on the other side.
      EXPECT_TRUE(t < 0.0f ? p(3) <= 0.0f : p(3) >= 0.0f) << what;
      ++n;
    }
  // 21 bond angles times 6 torsions.
  EXPECT_EQ(n, 126);
}

TEST(ZmatrixGeometry, MeasuredValuesOfKnownGeometry) {
  const Vec3f r1{0, 0, 0}, r2{1, 0, 0}, r3{1, 1, 0};
  struct Case {
    Vec3f p;
    double d, a, t;
  };
  // The same unit frame as in the placement test, read backwards. For (1, 1, 0) the distance is
  // sqrt(2) and the angle to +x is 45. Points on the line through r1 and r2 have no defined
  // torsion, and 0 is expected for them.
  const std::vector<Case> cases = {
      {Vec3f{0, 1.5f, 0}, 1.5, 90, 0},          {Vec3f{0, 0, 1.5f}, 1.5, 90, 90},
      {Vec3f{0, 0, -1.5f}, 1.5, 90, -90},       {Vec3f{1, 1, 0}, std::sqrt(2.0), 45, 0},
      {Vec3f{0, -1, 0}, 1, 90, 180},            // comes out of the torsion as -180
      {Vec3f{3, 0, 0}, 3, 0, 0},                {Vec3f{-2, 0, 0}, 2, 180, 0},
      {Vec3f{-1, 1, 1}, std::sqrt(3.0), std::acos(-1 / std::sqrt(3.0)) / deg, 45},
  };
  for (const Case& c : cases) {
    Vec3f z;
    Get_Z_From_Cartesian(z, c.p, r1, r2, r3);
    // One tolerance serves the distance and both angles, so for the angles it means 2e-4 of a
    // degree.
    expect_vec(z, c.d, c.a, c.t, 2e-4, "p " + std::to_string(c.p(1)) + " " + std::to_string(c.p(2)) + " " +
                                             std::to_string(c.p(3)));
  }
  // A torsion 0.1 degree short of -180 stays negative.
  Vec3f z;
  // The change of sign applies only within 0.001 of -180. This value is 0.1 away and has to keep
  // its sign.
  const double t = -179.9 * deg;
  // A point at (0, cos t, sin t) has distance 1, bond angle 90 and torsion t against these
  // references.
  Get_Z_From_Cartesian(z, Vec3f{0.0f, static_cast<float>(std::cos(t)), static_cast<float>(std::sin(t))}, r1, r2, r3);
  EXPECT_NEAR(z(3), -179.9, 0.02);
}

TEST(ZmatrixGeometry, PlaceAndMeasureRoundTrip) {
  std::mt19937 gen(23);
  // The ranges keep the inverse well defined. Near bond angles 0 and 180 the torsion is lost, and
  // near a torsion of 180 a rounding could flip the sign and look like an error of 360 degrees.
  std::uniform_real_distribution<float> pos(-3.0f, 3.0f), dd(0.8f, 2.5f), aa(10.0f, 170.0f), tt(-179.0f, 179.0f);
  int tested = 0;
  // Counts accepted sets only. Rejected draws go round again, so 300 real comparisons are made.
  while (tested < 300) {
    const Vec3f r1{pos(gen), pos(gen), pos(gen)}, r2{pos(gen), pos(gen), pos(gen)}, r3{pos(gen), pos(gen), pos(gen)};
    // References well apart and far from collinear.
    const double area = std::sqrt(std::pow(triple(r1, r2, r3, Vec3f{r1(1) + 1, r1(2), r1(3)}), 2) +
                                  std::pow(triple(r1, r2, r3, Vec3f{r1(1), r1(2) + 1, r1(3)}), 2) +
                                  std::pow(triple(r1, r2, r3, Vec3f{r1(1), r1(2), r1(3) + 1}), 2));
    // The three triple products are the components of (r2 - r1) x (r3 - r1), so area is the length
    // of that product, twice the area of the triangle. Short edges or a thin triangle would make
    // the torsion depend on rounding.
    if (dist(r1, r2) < 0.8 || dist(r2, r3) < 0.8 || area < 0.8) continue;
    const Vec3f zin{dd(gen), aa(gen), tt(gen)};
    Vec3f p, zout;
    Get_Cartesian_From_Z(zin, p, r1, r2, r3);
    // The distance holds far more closely than the angles, because the three local components
    // combine to the length d whatever the direction of the frame.
    EXPECT_NEAR(dist(p, r1), zin(1), 1e-5);
    Get_Z_From_Cartesian(zout, p, r1, r2, r3);
    // Looser than the other limits, since the out-of-plane part comes from a root of a difference
    // and loses digits as the torsion nears 0 or 180.
    expect_vec(zout, zin(1), zin(2), zin(3), 2e-2, "round trip");
    ++tested;
  }
}

TEST(ZmatrixGeometry, DegenerateReferencesStayFinite) {
  Vec3f p;
  // r1 and r2 coincide, so there is no bond direction. The code falls back to +x for e1 and to a
  // unit vector perpendicular to it for e3, and so never divides by a zero length.
  Get_Cartesian_From_Z(Vec3f{1.5f, 100.0f, 30.0f}, p, Vec3f{1, 1, 1}, Vec3f{1, 1, 1}, Vec3f{2, 2, 2});
  for (int k = 1; k <= 3; ++k) EXPECT_TRUE(std::isfinite(p(k)));
  EXPECT_NEAR(dist(p, Vec3f{1, 1, 1}), 1.5, 1e-5);
  // Here only the normal is missing, as the three references lie on the x axis. The bond direction
  // is real, so the bond angle still holds and x must be 1.5 cos 100, about -0.26. Only the
  // direction around the axis is arbitrary.
  Get_Cartesian_From_Z(Vec3f{1.5f, 100.0f, 30.0f}, p, Vec3f{0, 0, 0}, Vec3f{1, 0, 0}, Vec3f{2, 0, 0});
  EXPECT_NEAR(dist(p, Vec3f{0, 0, 0}), 1.5, 1e-5);
  EXPECT_NEAR(p(1), 1.5 * std::cos(100.0 * deg), 1e-5);
  Vec3f z;
  // The atom sits on r1. The zero distance selects a cosine of 1 without dividing, which gives a
  // bond angle of 0.
  Get_Z_From_Cartesian(z, Vec3f{0, 0, 0}, Vec3f{0, 0, 0}, Vec3f{1, 0, 0}, Vec3f{1, 1, 0});
  for (int k = 1; k <= 3; ++k) EXPECT_TRUE(std::isfinite(z(k)));
}

// ---------------------------------------------------------------------------
// Fix_Reference
// ---------------------------------------------------------------------------

// Checks that atom i of m holds the entries of atom old[i-1] of a
// tagged_molecule (connectivity aside).
void expect_order(const Molecule_Type& m, const std::vector<int>& old) {
  // A fatal check in a helper ends the helper only, not the test that called it. It stops here
  // because the loop would otherwise read past the end of the list.
  ASSERT_EQ(m.atom_count, static_cast<int>(old.size()));
  for (int i = 1; i <= m.atom_count; ++i) {
    // The old number of the atom now at position i. Each value below is the tag that
    // tagged_molecule gave to that atom, so an array left behind by the move shows up by name.
    const int o = old[static_cast<size_t>(i - 1)];
    EXPECT_EQ(trimmed(m.atom_label(i)), "A" + std::to_string(o)) << "position " << i;
    EXPECT_EQ(m.atom_extra(i), 100 + o);
    EXPECT_EQ(m.atom_extra_pair(1, i), 200 + o);
    EXPECT_EQ(m.atom_extra_pair(2, i), 300 + o);
    for (int k = 1; k <= 3; ++k) {
      EXPECT_EQ(m.coords(k, i), static_cast<float>(o * 3 + k));
      EXPECT_EQ(m.coords_mult(k, i), static_cast<float>(10 * o + k));
      EXPECT_EQ(m.coords_code(k, i), 1000 * o + k);
    }
    EXPECT_EQ(m.biso(i), 0.5f * o);
    EXPECT_EQ(m.biso_mult(i), 1.5f * o);
    EXPECT_EQ(m.biso_code(i), 400 + o);
    EXPECT_EQ(m.occ(i), 0.01f * o);
    EXPECT_EQ(m.occ_mult(i), 0.02f * o);
    EXPECT_EQ(m.occ_code(i), 500 + o);
    EXPECT_EQ(m.extra_count(i), o);
    EXPECT_EQ(m.extra_list_a(1, i), 600 + o);
    EXPECT_EQ(m.extra_list_b(10, i), 700 + o);
  }
}

// Each of the three moves shifts the atoms in front of the moved one, so the numbers still to be
// used have to be corrected in between. The table covers the cases with and without such a
// correction.
TEST(FixReference, OrdersOfTheThreeMoves) {
  struct Case {
    int natoms;
    std::optional<int> o, x, p;
    std::vector<int> order;
  };
  // Traced for 5, 7, 6 of eight atoms: moving 5 to the front gives 5 1 2 3 4 6 7 8. Moving place 7
  // to place 2 gives 5 7 1 2 3 4 6 8, which pushes atom 6 from place 6 to 7. Moving it to place 3
  // gives 5 7 6 1 2 3 4 8. In the one-atom and two-atom cases, a number equal to its own target
  // place is accepted even beyond the atom count.
  const std::vector<Case> cases = {
      {8, 5, 7, 6, {5, 7, 6, 1, 2, 3, 4, 8}},
      {5, 2, 1, 4, {2, 1, 4, 3, 5}},
      {5, 3, 1, 2, {3, 1, 2, 4, 5}},
      {5, 1, 2, 3, {1, 2, 3, 4, 5}},
      {6, 6, 5, 4, {6, 5, 4, 1, 2, 3}},
      {6, std::nullopt, 4, std::nullopt, {1, 4, 3, 2, 5, 6}},
      {1, std::nullopt, std::nullopt, std::nullopt, {1}},
      {2, std::nullopt, std::nullopt, std::nullopt, {1, 2}},
      {2, 2, 1, std::nullopt, {2, 1}},
  };
  for (const Case& c : cases) {
    Molecule_Type m = tagged_molecule(c.natoms);
    // Set explicitly, because this flag decides whether the reference numbers are rewritten or
    // only carried along with their columns.
    m.has_connectivity = false;
    const Molecule_Type before = m;
    Molecule_Type out;
    Fix_Reference(m, &out, c.o, c.x, c.p);
    ASSERT_FALSE(Molecule_Error_Flag) << message();
    EXPECT_EQ(m, before);
    expect_order(out, c.order);
    // Not valid: the connectivity moves with its atoms and keeps its values.
    for (int i = 1; i <= out.atom_count; ++i) EXPECT_EQ(out.connectivity(1, i), c.order[size_t(i - 1)] - 1);
    // Scalars unchanged.
    EXPECT_EQ(out.mol_name, before.mol_name);
    EXPECT_EQ(out.orientation_matrix, before.orientation_matrix);
    EXPECT_EQ(out.centre, before.centre);
    // In place gives the same record.
    Fix_Reference(m, nullptr, c.o, c.x, c.p);
    // The first call left m untouched, so the second starts from the same record and both ways of
    // delivery can be compared whole.
    EXPECT_EQ(m, out);
  }
}

TEST(FixReference, RenumbersAValidConnectivity) {
  Molecule_Type m = tagged_molecule(5);
  // Row i - 1 lists the references of atom i, with 0 where there is none.
  const int conn[5][3] = {{0, 0, 0}, {1, 0, 0}, {2, 1, 0}, {3, 2, 1}, {4, 3, 2}};
  for (int i = 1; i <= 5; ++i)
    for (int k = 1; k <= 3; ++k) m.connectivity(k, i) = conn[i - 1][k - 1];
  m.has_connectivity = true;
  const Molecule_Type before = m;
  Fix_Reference(m, nullptr, 3, 1, 2);
  ASSERT_FALSE(Molecule_Error_Flag);
  EXPECT_TRUE(m.has_connectivity);
  // The new order is 3, 1, 2, 4, 5, so old numbers 1, 2, 3 become 2, 3, 1 while 4 and 5 stay. Old
  // atom 3 with (2, 1, 0) is now first and reads (3, 2, 0). The 0 lies below the shifted range and
  // is never changed.
  const int expected[5][3] = {{3, 2, 0}, {0, 0, 0}, {2, 0, 0}, {1, 3, 2}, {4, 1, 3}};
  for (int i = 1; i <= 5; ++i)
    for (int k = 1; k <= 3; ++k) EXPECT_EQ(m.connectivity(k, i), expected[i - 1][k - 1]) << i << "," << k;
  // Each reference still names the same atom, by label.
  for (int i = 1; i <= 5; ++i) {
    // The label was made from the old number, so "A3" gives 3. This checks the meaning of the
    // references independently of the table above.
    const int o = std::stoi(std::string(trimmed(m.atom_label(i))).substr(1));
    for (int k = 1; k <= 3; ++k) {
      const int e_new = m.connectivity(k, i), e_old = before.connectivity(k, o);
      if (e_old == 0) {
        EXPECT_EQ(e_new, 0);
      } else {
        EXPECT_EQ(m.atom_label(e_new), before.atom_label(e_old));
      }
    }
  }
}

// Arrays longer than the molecule: the references of the columns beyond its
// atoms are not renumbered.
TEST(FixReference, ColumnsBeyondTheAtomsKeepTheirReferences) {
  Molecule_Type m = tagged_molecule(5);
  const int conn[5][3] = {{0, 0, 0}, {1, 0, 0}, {2, 1, 0}, {3, 2, 1}, {3, 2, 1}};
  for (int i = 1; i <= 5; ++i)
    for (int k = 1; k <= 3; ++k) m.connectivity(k, i) = conn[i - 1][k - 1];
  m.has_connectivity = true;
  // Leaves a fifth column in the arrays that is not an atom of the molecule.
  m.atom_count = 4;
  Fix_Reference(m, nullptr, 3, 1, 2);
  ASSERT_FALSE(Molecule_Error_Flag) << message();
  const int expected[4][3] = {{3, 2, 0}, {0, 0, 0}, {2, 0, 0}, {1, 3, 2}};
  for (int i = 1; i <= 4; ++i)
    for (int k = 1; k <= 3; ++k) EXPECT_EQ(m.connectivity(k, i), expected[i - 1][k - 1]) << i << "," << k;
  // Were it renumbered like the others, this column would read 1, 3, 2 instead of 3, 2, 1.
  for (int k = 1; k <= 3; ++k) EXPECT_EQ(m.connectivity(k, 5), conn[4][k - 1]) << k;
}

TEST(FixReference, Refusals) {
  struct Case {
    std::optional<int> o, x, p;
    std::string text;
  };
  // The tests run in a fixed order, so 3, 3, 3 reports the origin and X axis clash and not the
  // plane. The range test comes last. It rejects 7 of five atoms, 0 and -4, because each of them
  // differs from its target place.
  const std::vector<Case> cases = {
      {2, 2, 4, same_origin_x},
      {3, 3, 3, same_origin_x},
      {2, std::nullopt, std::nullopt, same_origin_x},  // x defaults to 2
      {1, 4, 1, same_plane},
      {1, 4, 4, same_plane},
      {std::nullopt, std::nullopt, 2, same_plane},
      {7, 2, 3, "Error in Fix_Reference: reference atom number outside 1 to the number of atoms"},
      {1, 0, 3, "Error in Fix_Reference: reference atom number outside 1 to the number of atoms"},
      {1, 2, -4, "Error in Fix_Reference: reference atom number outside 1 to the number of atoms"},
  };
  for (const Case& c : cases) {
    Molecule_Type m = tagged_molecule(5);
    const Molecule_Type before = m;
    // Filled beforehand, so expect_empty proves that the refusal emptied it and did not merely
    // leave it alone.
    Molecule_Type out = tagged_molecule(3);
    Init_Err_Molecule();
    Fix_Reference(m, &out, c.o, c.x, c.p);
    EXPECT_TRUE(Molecule_Error_Flag);
    EXPECT_EQ(message(), c.text);
    EXPECT_EQ(m, before);
    expect_empty(out);
    // The same refusal without an output, where the input is also the target and must survive.
    Fix_Reference(m, nullptr, c.o, c.x, c.p);
    EXPECT_TRUE(Molecule_Error_Flag);
    EXPECT_EQ(m, before);
  }
}

TEST(FixReference, EmptyMoleculeAndErrorState) {
  Molecule_Type empty;
  Molecule_Type out = tagged_molecule(2);
  // The default numbers 1, 2, 3 equal their targets, so an empty molecule passes the range test.
  // It is refused only at delivery into a separate output.
  Fix_Reference(empty, &out);
  EXPECT_TRUE(Molecule_Error_Flag);
  EXPECT_EQ(message(), not_dimensioned);
  // The output as a record of no atoms: no arrays, blank texts.
  EXPECT_EQ(out.atom_count, 0);
  EXPECT_TRUE(out.coords.empty());
  EXPECT_TRUE(out.atom_label.empty());
  // Blanks, not the zero bytes of other refusals, because on this path the output is initialised
  // again after it was emptied.
  EXPECT_EQ(out.mol_name, std::string(80, ' '));
  EXPECT_EQ(out.coord_type, std::string(1, ' '));
  EXPECT_EQ(out.thermal_type, std::string(3, ' '));
  // Without an output the same empty molecule is a success: there is nothing to move, and the
  // record comes back equal to a default one.
  Fix_Reference(empty);
  EXPECT_FALSE(Molecule_Error_Flag);
  EXPECT_EQ(empty, Molecule_Type{});
  // A success clears an earlier failure.
  set_molecule_error("earlier failure");
  Molecule_Type m = tagged_molecule(4);
  // Reversing four atoms needs both corrections. After 4 goes to the front, 3 stands at place 4
  // and 2 at place 3. After the second move, 2 stands at place 4.
  Fix_Reference(m, nullptr, 4, 3, 2);
  EXPECT_FALSE(Molecule_Error_Flag);
  EXPECT_EQ(Molecule_Error_Message, blank_text(150));
  expect_order(m, {4, 3, 2, 1});
}

// ---------------------------------------------------------------------------
// Fix_Orient_Cartesian
// ---------------------------------------------------------------------------

Molecule_Type cartesian_molecule(const std::vector<Vec3f>& xyz) {
  Molecule_Type m;
  Init_Molecule(m, static_cast<int>(xyz.size()));
  m.coord_type = "C";
  for (int i = 1; i <= m.atom_count; ++i) {
    // Labels name the original positions, so that a reordering can be followed after the
    // coordinates have changed.
    set_text(m.atom_label(i), "A" + std::to_string(i));
    for (int k = 1; k <= 3; ++k) m.coords(k, i) = xyz[static_cast<size_t>(i - 1)](k);
  }
  return m;
}

TEST(FixOrientCartesian, FourAtomExample) {
  // The offsets from atom 1 are (0, 0, 2), (0, 1, 0) and (1, 0, 0). That gives e1 = +z, e3 = z x y
  // = -x and e2 = e3 x e1 = +y, so the fourth atom comes out at z = -1.
  Molecule_Type m = cartesian_molecule({Vec3f{1, 1, 1}, Vec3f{1, 1, 3}, Vec3f{1, 2, 1}, Vec3f{2, 1, 1}});
  m.centre = Vec3f{0.5f, 0.5f, 0.5f};
  m.angles = Vec3f{1, 2, 3};
  m.orientation_matrix(2, 3) = 4.0f;
  const Molecule_Type before = m;
  Mat3f frame;
  Fix_Orient_Cartesian(m, nullptr, std::nullopt, std::nullopt, std::nullopt, &frame);
  ASSERT_FALSE(Molecule_Error_Flag) << message();
  // No tolerance, because the first atom is set to zero outright and not computed.
  expect_vec(atom(m, 1), 0, 0, 0, 0, "origin");
  expect_vec(atom(m, 2), 2, 0, 0, 1e-6, "x axis");
  expect_vec(atom(m, 3), 0, 1, 0, 1e-6, "plane");
  expect_vec(atom(m, 4), 0, 0, -1, 1e-6, "fourth");
  // The columns are e1, e2 and e3 in the old axes, so the matrix turns new positions back into old
  // offsets.
  const double rows[3][3] = {{0, 0, -1}, {0, 1, 0}, {1, 0, 0}};
  expect_mat(frame, rows, 1e-6, "frame");
  // The placement data of the record are carried over as they were. They are not re-expressed in
  // the new frame.
  EXPECT_EQ(m.centre, before.centre);
  EXPECT_EQ(m.angles, before.angles);
  EXPECT_EQ(m.orientation_matrix, before.orientation_matrix);
  EXPECT_EQ(m.coord_type, "C");
}

TEST(FixOrientCartesian, AlreadyInTheFrameComesBackUnchanged) {
  const std::vector<Vec3f> xyz = {Vec3f{0, 0, 0}, Vec3f{1.4f, 0, 0}, Vec3f{-0.5f, 1.2f, 0}, Vec3f{0.3f, -0.7f, 0.9f}};
  Molecule_Type m = cartesian_molecule(xyz);
  // Orienting neither tests nor sets the letter, so a caller such as Fractional_to_Cartesian has
  // to write it itself afterwards.
  m.coord_type = "Z";  // not looked at, kept
  Mat3f frame;
  Fix_Orient_Cartesian(m, nullptr, std::nullopt, std::nullopt, std::nullopt, &frame);
  ASSERT_FALSE(Molecule_Error_Flag);
  EXPECT_EQ(m.coord_type, "Z");
  for (int i = 1; i <= 4; ++i)
    expect_vec(atom(m, i), xyz[size_t(i - 1)](1), xyz[size_t(i - 1)](2), xyz[size_t(i - 1)](3), 1e-6, "atom");
  const double identity[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
  expect_mat(frame, identity, 1e-6, "frame");
}

TEST(FixOrientCartesian, RandomMoleculesKeepDistancesAndHandedness) {
  std::mt19937 gen(2027);
  std::uniform_real_distribution<float> pos(-6.0f, 6.0f);
  std::uniform_int_distribution<int> size(3, 14);
  for (int trial = 0; trial < 200; ++trial) {
    const int n = size(gen);
    std::vector<Vec3f> xyz;
    for (int i = 0; i < n; ++i) xyz.push_back(Vec3f{pos(gen), pos(gen), pos(gen)});
    std::uniform_int_distribution<int> pick(1, n);
    int o = pick(gen), x = pick(gen), p = pick(gen);
    // Clashing picks would only be refused, so they fall back to the default references and the
    // trial still counts.
    if (o == x || p == o || p == x) {
      o = 1;
      x = 2;
      p = 3;
    }
    const Vec3f O = xyz[size_t(o - 1)], X = xyz[size_t(o == x ? 0 : x - 1)], P = xyz[size_t(p - 1)];
    // Non-collinear references: atom P at least 0.3 A from the line O-X.
    const double ox = dist(O, X);
    const double area = std::sqrt(std::pow(triple(O, X, P, Vec3f{O(1) + 1, O(2), O(3)}), 2) +
                                  std::pow(triple(O, X, P, Vec3f{O(1), O(2) + 1, O(3)}), 2) +
                                  std::pow(triple(O, X, P, Vec3f{O(1), O(2), O(3) + 1}), 2));
    // The area divided by the base O-X is the height of P above that line. Thin triangles are
    // skipped, because the frame direction would then magnify rounding beyond the tolerances
    // below.
    if (ox < 0.3 || area / ox < 0.3) continue;
    Molecule_Type m = cartesian_molecule(xyz);
    const Molecule_Type before = m;
    Molecule_Type out;
    Mat3f frame;
    Fix_Orient_Cartesian(m, &out, o, x, p, &frame);
    ASSERT_FALSE(Molecule_Error_Flag) << message();
    EXPECT_EQ(m, before);
    ASSERT_EQ(out.atom_count, n);
    // Old number of each new position: o, x, p, then the rest in order.
    std::vector<int> old = {o, x, p};
    for (int i = 1; i <= n; ++i)
      if (i != o && i != x && i != p) old.push_back(i);
    for (int i = 1; i <= n; ++i) EXPECT_EQ(out.atom_label(i), before.atom_label(old[size_t(i - 1)]));
    // The frame.
    EXPECT_EQ(out.coords(1, 1), 0.0f);
    EXPECT_EQ(out.coords(2, 1), 0.0f);
    EXPECT_EQ(out.coords(3, 1), 0.0f);
    // The X-axis atom lands at its own distance from the origin, which is positive for distinct
    // atoms. The other two components vanish only up to rounding.
    EXPECT_GT(out.coords(1, 2), 0.0f);
    EXPECT_NEAR(out.coords(2, 2), 0.0, 1e-5);
    EXPECT_NEAR(out.coords(3, 2), 0.0, 1e-5);
    // Equals the height of the plane atom above the line. The choice e2 = e3 x e1 is what makes it
    // positive and not negative.
    EXPECT_GT(out.coords(2, 3), 0.0f);
    EXPECT_NEAR(out.coords(3, 3), 0.0, 1e-5);
    // Distances kept.
    for (int i = 1; i <= n; ++i)
      for (int j = i + 1; j <= n; ++j)
        EXPECT_NEAR(dist(atom(out, i), atom(out, j)), dist(xyz[size_t(old[size_t(i - 1)] - 1)],
                                                           xyz[size_t(old[size_t(j - 1)] - 1)]),
                    1e-4);
    // Handedness kept: sign of every clear triple product.
    for (int i = 4; i <= n; ++i) {
      const double t_new = triple(atom(out, 1), atom(out, 2), atom(out, 3), atom(out, i));
      const double t_old = triple(O, X, P, xyz[size_t(old[size_t(i - 1)] - 1)]);
      // Near zero the sign would be decided by rounding, so atoms almost in the reference plane
      // are left out.
      if (std::fabs(t_old) > 1e-2) {
        EXPECT_EQ(t_new > 0, t_old > 0);
      }
    }
    // M is a proper rotation and maps new positions back to old offsets.
    double det = frame(1, 1) * (double(frame(2, 2)) * frame(3, 3) - double(frame(2, 3)) * frame(3, 2)) -
                 frame(1, 2) * (double(frame(2, 1)) * frame(3, 3) - double(frame(2, 3)) * frame(3, 1)) +
                 frame(1, 3) * (double(frame(2, 1)) * frame(3, 2) - double(frame(2, 2)) * frame(3, 1));
    // A determinant of +1 rules out a mirror image, which the distance check alone could not
    // detect.
    EXPECT_NEAR(det, 1.0, 1e-5);
    for (int i = 1; i <= n; ++i) {
      const Vec3f q = xyz[size_t(old[size_t(i - 1)] - 1)];
      for (int r = 1; r <= 3; ++r) {
        // Starts from the old origin atom, because the matrix gives back offsets from it and not
        // positions.
        double back = O(r);
        for (int s = 1; s <= 3; ++s) back += double(frame(r, s)) * out.coords(s, i);
        EXPECT_NEAR(back, q(r), 1e-4);
      }
    }
  }
}

TEST(FixOrientCartesian, RefusalsLeaveEverythingAsItWas) {
  struct Case {
    std::vector<Vec3f> xyz;
    std::optional<int> o, x, p;
    std::string text;
  };
  // A plane atom that coincides with the origin or with the X-axis atom also counts as collinear,
  // since its distance from the line is zero. In the case 2, 4, 1 the chosen atoms lie on the x
  // axis although atom 3 does not, so the test must look at the reordered atoms and not the first
  // three given.
  const std::vector<Case> cases = {
      {{Vec3f{0, 0, 0}}, {}, {}, {}, "Error in Fix_Orient_Cartesian: the molecule has fewer than three atoms"},
      {{Vec3f{0, 0, 0}, Vec3f{1, 0, 0}}, {}, {}, {},
       "Error in Fix_Orient_Cartesian: the molecule has fewer than three atoms"},
      {{Vec3f{1, 2, 3}, Vec3f{1, 2, 3}, Vec3f{0, 1, 0}}, {}, {}, {},
       "Error in Fix_Orient_Cartesian: the origin and X-axis atoms coincide"},
      {{Vec3f{0, 0, 0}, Vec3f{1, 1, 1}, Vec3f{2, 2, 2}, Vec3f{0, 1, 0}}, {}, {}, {},
       "Error in Fix_Orient_Cartesian: the three reference atoms are collinear"},
      {{Vec3f{0, 0, 0}, Vec3f{1, 0, 0}, Vec3f{0, 0, 0}}, {}, {}, {},
       "Error in Fix_Orient_Cartesian: the three reference atoms are collinear"},
      {{Vec3f{0, 0, 0}, Vec3f{1, 0, 0}, Vec3f{1, 0, 0}}, {}, {}, {},
       "Error in Fix_Orient_Cartesian: the three reference atoms are collinear"},
      {{Vec3f{5, 0, 0}, Vec3f{1, 0, 0}, Vec3f{0, 3, 0}, Vec3f{-2, 0, 0}}, 2, 4, 1,
       "Error in Fix_Orient_Cartesian: the three reference atoms are collinear"},
      {{Vec3f{0, 0, 0}, Vec3f{1, 0, 0}, Vec3f{0, 1, 0}}, 1, 1, 3, same_origin_x},
      {{Vec3f{0, 0, 0}, Vec3f{1, 0, 0}, Vec3f{0, 1, 0}}, 1, 2, 2, same_plane},
  };
  for (const Case& c : cases) {
    Molecule_Type m = cartesian_molecule(c.xyz);
    const Molecule_Type before = m;
    Molecule_Type out = tagged_molecule(3);
    Mat3f frame;
    // A marker that no rotation could contain. The matrix may be written only after the frame has
    // passed its checks, so it must still be there after a refusal.
    frame(1, 1) = 42.0f;
    const Mat3f frame_before = frame;
    Init_Err_Molecule();
    Fix_Orient_Cartesian(m, &out, c.o, c.x, c.p, &frame);
    EXPECT_TRUE(Molecule_Error_Flag) << c.text;
    EXPECT_EQ(message(), c.text);
    EXPECT_EQ(m, before);
    expect_empty(out);
    EXPECT_EQ(frame, frame_before);
    Fix_Orient_Cartesian(m, nullptr, c.o, c.x, c.p, &frame);
    EXPECT_TRUE(Molecule_Error_Flag);
    EXPECT_EQ(m, before);
    EXPECT_EQ(frame, frame_before);
  }
}

// Reference atoms close to a line still span a plane: the frame is built
// from them however small the distance of the XY-plane atom from the line
// (here 1e-4 A and 1e-6 A), and the atoms keep their distances.
TEST(FixOrientCartesian, NearlyCollinearReferencesGiveAFrame) {
  // The cross product of e1 with atom 3 has length off. It is refused only when it is zero or too
  // short to give a finite unit vector, so there is no threshold in angstrom.
  for (const float off : {1.0e-4f, 1.0e-6f}) {
    Molecule_Type m =
        cartesian_molecule({Vec3f{0, 0, 0}, Vec3f{1, 0, 0}, Vec3f{2, off, 0}, Vec3f{0, 0, 1}});
    Mat3f frame;
    Init_Err_Molecule();
    Fix_Orient_Cartesian(m, nullptr, {}, {}, {}, &frame);
    ASSERT_FALSE(Molecule_Error_Flag) << off << ": " << message();
    // e1 = +x, e3 = +z (e1 x r3 = (0, 0, off)), e2 = +y: nothing moves.
    expect_vec(atom(m, 2), 1, 0, 0, 1e-7, "x axis");
    expect_vec(atom(m, 3), 2, off, 0, 1e-7, "plane");
    // Checked apart from the tolerance of 1e-7, because it is the sign of this tiny height that
    // the frame has to preserve.
    EXPECT_GT(atom(m, 3)(2), 0.0f);
    expect_vec(atom(m, 4), 0, 0, 1, 1e-7, "above the plane");
    for (int r = 1; r <= 3; ++r)
      for (int c = 1; c <= 3; ++c) EXPECT_NEAR(frame(r, c), r == c ? 1.0 : 0.0, 1e-7);
  }
}

TEST(FixOrientCartesian, ClearsAnEarlierError) {
  // The opposite of the spherical conversion: orienting goes through Fix_Reference, which clears
  // the pair on entry.
  set_molecule_error("earlier failure");
  Molecule_Type m = cartesian_molecule({Vec3f{1, 0, 0}, Vec3f{1, 2, 0}, Vec3f{3, 2, 0}});
  Fix_Orient_Cartesian(m);
  EXPECT_FALSE(Molecule_Error_Flag);
  EXPECT_EQ(Molecule_Error_Message, blank_text(150));
  expect_vec(atom(m, 2), 2, 0, 0, 1e-6, "x axis");
  // Offsets (0, 2, 0) and (2, 2, 0): e1 = +y, e3 = -z, e2 = +x.
  expect_vec(atom(m, 3), 2, 2, 0, 1e-6, "plane");
}

// ---------------------------------------------------------------------------
// Fractional to Cartesian
// ---------------------------------------------------------------------------

Cell_Type cube10() {
  // Fractional to Cartesian is then a plain factor of 10, so the expected values can be checked by
  // eye. The inverse matrix is filled as well to keep the cell consistent, though the conversion
  // reads only Cr_Orth_cel.
  Cell_Type cell;
  for (int i = 1; i <= 3; ++i) {
    cell.Cr_Orth_cel(i, i) = 10.0f;
    cell.Orth_Cr_cel(i, i) = 0.1f;
  }
  return cell;
}

// The coordinates go in as fractional and the crystal flag selects the molecule's own frame. With
// the centre in the middle of the cell and a unit matrix, an atom at (0.5, 0.5, 0.5) maps to the
// origin.
Molecule_Type placed_molecule(const std::vector<Vec3f>& frac) {
  Molecule_Type m = cartesian_molecule(frac);
  m.coord_type = "F";
  m.has_crystal = true;
  m.has_orientation_matrix = true;
  m.angle_type = "P";
  m.centre = Vec3f{0.5f, 0.5f, 0.5f};
  for (int i = 1; i <= 3; ++i) m.orientation_matrix(i, i) = 1.0f;
  for (int i = 1; i <= m.atom_count; ++i)
    for (int k = 1; k <= 3; ++k) {
      m.coords_mult(k, i) = 0.5f * k;
      m.coords_code(k, i) = 7 * i + k;
    }
  return m;
}

TEST(FractionalToCartesian, PlacementsInATenAngstromCube) {
  const Cell_Type cell = cube10();
  struct Case {
    std::string what;
    bool stored;   // orientation_matrix given and valid
    Mat3f matrix;  // used when stored
    Vec3f angles;  // polar angles used when not stored
    double x2, y2, z2;
  };
  Mat3f identity{}, turn{};
  for (int i = 1; i <= 3; ++i) identity(i, i) = 1.0f;
  turn(2, 1) = 1.0f;  // molecule x onto cell y
  turn(1, 2) = -1.0f;
  turn(3, 3) = 1.0f;
  // Atom 2 is 0.25 from the centre along the first cell axis, or 2.5 angstrom. The transposed
  // matrix is applied, so a turn of +90 about z gives y = -2.5 and not +2.5. The first case
  // carries angles that disagree with its stored matrix, which shows that a stored matrix takes
  // precedence.
  const std::vector<Case> cases = {
      {"identity", true, identity, Vec3f{33, 44, 55}, 2.5, 0, 0},
      {"turned", true, turn, Vec3f{0, 0, 0}, 0, -2.5, 0},
      {"Rz(90) from polar angles", false, identity, Vec3f{90, 0, 0}, 0, -2.5, 0},
      {"Ry(90) from polar angles", false, identity, Vec3f{0, 90, 0}, 0, 0, 2.5},
  };
  for (const Case& c : cases) {
    Molecule_Type m = placed_molecule({Vec3f{0.5f, 0.5f, 0.5f}, Vec3f{0.75f, 0.5f, 0.5f}, Vec3f{0.5f, 0.6f, 0.3f}});
    m.has_orientation_matrix = c.stored;
    m.orientation_matrix = c.matrix;
    m.angles = c.angles;
    const Molecule_Type before = m;
    // Planted because this branch must neither clear the pair nor take an old flag for a failure
    // of its own.
    set_molecule_error("earlier failure");  // left standing on success
    Molecule_Type out;
    Fractional_to_Cartesian(m, cell, &out);
    EXPECT_TRUE(Molecule_Error_Flag);
    EXPECT_EQ(message(), "earlier failure");
    Init_Err_Molecule();
    EXPECT_EQ(m, before) << c.what;
    EXPECT_EQ(out.coord_type, "C");
    // An atom at the centre goes to the origin under each of the matrices, since the centre is
    // subtracted before the rotation.
    expect_vec(atom(out, 1), 0, 0, 0, 1e-6, c.what + " centre");
    expect_vec(atom(out, 2), c.x2, c.y2, c.z2, 1e-5, c.what + " atom 2");
    EXPECT_TRUE(out.has_orientation_matrix);
    EXPECT_EQ(out.coords_mult, before.coords_mult);
    EXPECT_EQ(out.coords_code, before.coords_code);
    EXPECT_EQ(out.mol_name, before.mol_name);
    EXPECT_EQ(out.atom_label, before.atom_label);
    if (!c.stored) {
      // Formed matrix kept in the result only.
      EXPECT_FALSE(m.has_orientation_matrix);
      // A fresh copy of the input converted in place, to show that the formed matrix is stored
      // there too and agrees with the one delivered to a separate record.
      Molecule_Type in_place = before;
      Fractional_to_Cartesian(in_place, cell);
      EXPECT_TRUE(in_place.has_orientation_matrix);
      EXPECT_EQ(in_place.orientation_matrix, out.orientation_matrix);
      EXPECT_EQ(in_place.coords, out.coords);
    } else {
      EXPECT_EQ(out.orientation_matrix, c.matrix);
    }
  }
}

TEST(FractionalToCartesian, PlacedMoleculesGoBackToTheirFractionalPositions) {
  Cell_Type cell;
  // Two axes are not perpendicular here, so a mix-up between the cell matrix and its transpose,
  // invisible in a cube, would show.
  set_crystal_cell(Vec3f{7.3f, 9.1f, 11.7f}, Vec3f{90.0f, 104.5f, 90.0f}, cell);
  std::mt19937 gen(99);
  std::uniform_real_distribution<float> u(0.0f, 1.0f), ang(-180.0f, 180.0f);
  for (int trial = 0; trial < 20; ++trial) {
    std::vector<Vec3f> frac;
    for (int i = 0; i < 6; ++i) frac.push_back(Vec3f{u(gen), u(gen), u(gen)});
    Molecule_Type m = placed_molecule(frac);
    m.centre = Vec3f{u(gen), u(gen), u(gen)};
    m.has_orientation_matrix = false;
    // Alternates the two angle conventions from trial to trial.
    m.angle_type = trial % 2 ? "E" : "P";
    // The second angle is mapped from -180..180 to 0..180.
    m.angles = Vec3f{ang(gen), ang(gen) / 2 + 90, ang(gen)};
    Init_Err_Molecule();
    Fractional_to_Cartesian(m, cell);
    ASSERT_FALSE(Molecule_Error_Flag);
    // centre + Orth_Cr_cel (M x), in double.
    const Mat3f& mm = m.orientation_matrix;
    const Mat3f& oc = cell.Orth_Cr_cel;
    for (int i = 1; i <= 6; ++i) {
      double rot[3];
      for (int r = 1; r <= 3; ++r) {
        rot[r - 1] = 0;
        for (int s = 1; s <= 3; ++s) rot[r - 1] += double(mm(r, s)) * m.coords(s, i);
      }
      for (int r = 1; r <= 3; ++r) {
        double f = m.centre(r);
        for (int s = 1; s <= 3; ++s) f += double(oc(r, s)) * rot[s - 1];
        // In fractional units, so with edges of up to 11.7 the limit is roughly 1e-4 angstrom.
        EXPECT_NEAR(f, frac[size_t(i - 1)](r), 1e-5);
      }
    }
  }
}

TEST(FractionalToCartesian, FreeMoleculeIsOrientedOnItsFirstAtoms) {
  const Cell_Type cell = cube10();
  Molecule_Type m = placed_molecule({Vec3f{0.1f, 0.1f, 0.1f}, Vec3f{0.1f, 0.1f, 0.3f}, Vec3f{0.1f, 0.2f, 0.1f},
                                     Vec3f{0.2f, 0.1f, 0.1f}});
  // Switches to the other branch, which ignores the centre and the stored matrix and takes its
  // frame from the first three atoms.
  m.has_crystal = false;
  m.centre = Vec3f{0.9f, 0.8f, 0.7f};  // no effect
  const Molecule_Type before = m;
  set_molecule_error("earlier failure");
  // The planted error disappears on this branch only, because the orienting step clears the pair.
  // That clearing also lets the conversion test the flag afterwards without mistaking an old error
  // for a new one.
  Fractional_to_Cartesian(m, cell);
  // Cartesian (1,1,1), (1,1,3), (1,2,1), (2,1,1): the four-atom example.
  EXPECT_FALSE(Molecule_Error_Flag);
  EXPECT_EQ(m.coord_type, "C");
  expect_vec(atom(m, 1), 0, 0, 0, 0, "origin");
  expect_vec(atom(m, 2), 2, 0, 0, 1e-5, "x axis");
  expect_vec(atom(m, 3), 0, 1, 0, 1e-5, "plane");
  expect_vec(atom(m, 4), 0, 0, -1, 1e-5, "fourth");
  EXPECT_EQ(m.atom_label, before.atom_label);
  // The frame found from the atoms is not recorded in the molecule, so the matrix and its flag are
  // those of the input.
  EXPECT_EQ(m.orientation_matrix, before.orientation_matrix);
  EXPECT_EQ(m.has_orientation_matrix, before.has_orientation_matrix);
  EXPECT_EQ(m.centre, before.centre);
  EXPECT_EQ(m.coords_mult, before.coords_mult);
}

// Orienting changes position and direction but no distance, so the distances can be predicted from
// the cell alone, without the matrix that the conversion uses.
TEST(FractionalToCartesian, FreeMoleculeKeepsTheDistancesOfItsCell) {
  // Triclinic cell; distances from the metric tensor, d^2 = dx^T G dx, with
  // G(i,j) = a_i a_j cos(angle between edges i and j).
  const double len[3] = {6.1, 7.4, 8.9};
  const double ang[3] = {78.0, 95.5, 104.0};  // alpha, beta, gamma
  Cell_Type cell;
  set_crystal_cell(Vec3f{6.1f, 7.4f, 8.9f}, Vec3f{78.0f, 95.5f, 104.0f}, cell);
  double g[3][3];
  for (int i = 0; i < 3; ++i) g[i][i] = len[i] * len[i];
  // Indices 1 and 2 are the second and third edges, and the angle between them is the first one
  // listed, alpha. Pairing them otherwise would give the metric of a different cell.
  g[1][2] = g[2][1] = len[1] * len[2] * std::cos(ang[0] * deg);
  g[0][2] = g[2][0] = len[0] * len[2] * std::cos(ang[1] * deg);
  g[0][1] = g[1][0] = len[0] * len[1] * std::cos(ang[2] * deg);
  const std::vector<Vec3f> frac = {Vec3f{0.10f, 0.20f, 0.30f}, Vec3f{0.25f, 0.18f, 0.33f}, Vec3f{0.12f, 0.35f, 0.28f},
                                   Vec3f{0.05f, 0.22f, 0.45f}, Vec3f{0.30f, 0.30f, 0.10f}};
  Molecule_Type m = placed_molecule(frac);
  m.has_crystal = false;
  Init_Err_Molecule();
  Fractional_to_Cartesian(m, cell);
  ASSERT_FALSE(Molecule_Error_Flag) << message();
  for (int i = 1; i <= 5; ++i)
    for (int j = i + 1; j <= 5; ++j) {
      // The sum below runs over all nine index pairs, so each off-diagonal term counts twice, as
      // the quadratic form requires.
      double dx[3], d2 = 0;
      for (int k = 0; k < 3; ++k) dx[k] = double(frac[size_t(j - 1)](k + 1)) - frac[size_t(i - 1)](k + 1);
      for (int k = 0; k < 3; ++k)
        for (int l = 0; l < 3; ++l) d2 += dx[k] * g[k][l] * dx[l];
      EXPECT_NEAR(dist(atom(m, i), atom(m, j)), std::sqrt(d2), 1e-4) << i << "-" << j;
    }
  // The distances would also fit a mirrored or differently turned copy, so the frame is pinned
  // down separately.
  EXPECT_GT(m.coords(1, 2), 0.0f);
  EXPECT_GT(m.coords(2, 3), 0.0f);
  EXPECT_NEAR(m.coords(3, 3), 0.0, 1e-5);
}

TEST(FractionalToCartesian, Refusals) {
  const Cell_Type cell = cube10();
  struct Case {
    std::string what, type;
    bool crystal;
    std::vector<Vec3f> frac;
    int natoms;  // -1: as many as given
    std::string text;
  };
  const std::vector<Vec3f> three = {Vec3f{0.1f, 0.1f, 0.1f}, Vec3f{0.3f, 0.1f, 0.1f}, Vec3f{0.1f, 0.4f, 0.1f}};
  // The letter is tested before the count, so "C" without atoms reports the letter. The free cases
  // pass both tests and fail later in the orienting step, whose own message comes through
  // unchanged.
  const std::vector<Case> cases = {
      {"C", "C", true, three, -1, not_fractional},
      {"S", "S", true, three, -1, not_fractional},
      {"Z", "Z", true, three, -1, not_fractional},
      {"blank", " ", true, three, -1, not_fractional},
      {"lower case", "f", true, three, -1, not_fractional},
      {"C without atoms", "C", true, three, 0, not_fractional},
      {"F without atoms", "F", true, three, 0, no_atoms_fractional},
      {"one free atom", "F", false, {Vec3f{0.1f, 0.2f, 0.3f}}, -1,
       "Error in Fix_Orient_Cartesian: the molecule has fewer than three atoms"},
      {"two free atoms", "F", false, {Vec3f{0.1f, 0.2f, 0.3f}, Vec3f{0.2f, 0.2f, 0.3f}}, -1,
       "Error in Fix_Orient_Cartesian: the molecule has fewer than three atoms"},
      {"free, atoms 1 and 2 coincide", "F", false,
       {Vec3f{0.1f, 0.2f, 0.3f}, Vec3f{0.1f, 0.2f, 0.3f}, Vec3f{0.5f, 0.2f, 0.3f}}, -1,
       "Error in Fix_Orient_Cartesian: the origin and X-axis atoms coincide"},
      {"free, collinear", "F", false,
       {Vec3f{0.1f, 0.1f, 0.1f}, Vec3f{0.2f, 0.2f, 0.2f}, Vec3f{0.4f, 0.4f, 0.4f}, Vec3f{0.5f, 0.1f, 0.1f}}, -1,
       "Error in Fix_Orient_Cartesian: the three reference atoms are collinear"},
  };
  for (const Case& c : cases) {
    Molecule_Type m = placed_molecule(c.frac);
    m.coord_type = c.type;
    m.has_crystal = c.crystal;
    // Lowers the count without shortening the arrays. The value -1 keeps the number of coordinates
    // given.
    if (c.natoms >= 0) m.atom_count = c.natoms;
    const Molecule_Type before = m;
    Molecule_Type out = tagged_molecule(4);
    Init_Err_Molecule();
    Fractional_to_Cartesian(m, cell, &out);
    EXPECT_TRUE(Molecule_Error_Flag) << c.what;
    EXPECT_EQ(message(), c.text) << c.what;
    EXPECT_EQ(m, before) << c.what;
    expect_empty(out);
    Fractional_to_Cartesian(m, cell);
    EXPECT_TRUE(Molecule_Error_Flag);
    // The free cases fail after the coordinates were already multiplied by the cell matrix. The
    // input survives because that work is done on a copy which is then not delivered.
    EXPECT_EQ(m, before) << c.what;
  }
  // A placed molecule of one atom has a frame of its own and converts.
  Molecule_Type one = placed_molecule({Vec3f{0.5f, 0.5f, 0.75f}});
  Init_Err_Molecule();
  Fractional_to_Cartesian(one, cell);
  EXPECT_FALSE(Molecule_Error_Flag);
  expect_vec(atom(one, 1), 0, 0, 2.5, 1e-6, "one placed atom");
}

}  // namespace korv_molecular_crystals_frames_test

}  // namespace korv
