// Z-matrix to Cartesian, Cartesian to fractional and spherical, and the
// two-step conversions.  Expected values are worked by hand (noted beside
// them) or computed here in double precision from textbook formulas: the
// law of cosines, the bond-vector dihedral formula (Blondel & Karplus,
// J. Comput. Chem. 17 (1996) 1132), the rotation matrices Rz Ry Rz and the
// monoclinic crystal-to-Cartesian matrix (International Tables Vol. B,
// 1.1.2, z along c).
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "korv_crystal_metrics.h"
#include "korv_molecular_crystals.h"
#include "korv_text.h"

namespace korv {
namespace korv_molecular_crystals_conversions_test {

constexpr double deg = 3.14159265358979323846 / 180.0;

using V3 = std::array<double, 3>;

std::string message() { return std::string(trimmed(Molecule_Error_Message)); }

V3 sub(const V3& a, const V3& b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }
double dot(const V3& a, const V3& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
V3 cross(const V3& a, const V3& b) {
  return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}
double norm(const V3& a) { return std::sqrt(dot(a, a)); }

// Bond angle a-b-c in degrees.
double bond_angle(const V3& a, const V3& b, const V3& c) {
  const V3 u = sub(a, b), v = sub(c, b);
  return std::acos(dot(u, v) / (norm(u) * norm(v))) / deg;
}

// IUPAC dihedral p1-p2-p3-p4 in degrees (positive: clockwise seen along
// p2 -> p3), from the bond vectors.
double iupac_dihedral(const V3& p1, const V3& p2, const V3& p3, const V3& p4) {
  const V3 b1 = sub(p2, p1), b2 = sub(p3, p2), b3 = sub(p4, p3);
  return std::atan2(norm(b2) * dot(b1, cross(b2, b3)), dot(cross(b1, b2), cross(b2, b3))) / deg;
}

V3 atom(const Molecule_Type& m, int i) { return {m.coords(1, i), m.coords(2, i), m.coords(3, i)}; }

void set_atom(Molecule_Type& m, int i, double a, double b, double c) {
  m.coords(1, i) = static_cast<float>(a);
  m.coords(2, i) = static_cast<float>(b);
  m.coords(3, i) = static_cast<float>(c);
}

void set_refs(Molecule_Type& m, int i, int n1, int n2, int n3) {
  m.connectivity(1, i) = n1;
  m.connectivity(2, i) = n2;
  m.connectivity(3, i) = n3;
}

// A molecule whose other fields all carry values, to see them carried over.
Molecule_Type filled_molecule(int n, const std::string& type) {
  Molecule_Type m;
  Init_Molecule(m, n);
  set_text(m.mol_name, "probe molecule");
  m.coord_type = type;
  m.angle_type = "P";
  m.thermal_type = "TLS";
  m.centre = Vec3f{0.25f, 0.5f, 0.75f};
  m.centre_mult = Vec3f{1.0f, 2.0f, 3.0f};
  m.angles_mult = Vec3f{4.0f, 5.0f, 6.0f};
  m.tls_t(1) = 0.01f;
  m.tls_l(6) = 0.02f;
  m.tls_s(2, 3) = 0.03f;
  for (int i = 1; i <= n; ++i) {
    set_text(m.atom_label(i), "C" + std::to_string(i));
    set_text(m.atom_species(i), i == 1 ? "O" : "C");
    m.atom_extra(i) = 10 + i;
    m.biso(i) = 0.5f * i;
    m.occ(i) = 1.0f;
    m.extra_list_b(3, i) = i;
    for (int k = 1; k <= 3; ++k) {
      m.coords_mult(k, i) = static_cast<float>(10 * i + k);
      m.coords_code(k, i) = 100 * i + k;
    }
  }
  return m;
}

// An emptied record: no arrays, numbers 0, texts of zero bytes.
Molecule_Type empty_molecule() {
  Molecule_Type m;
  Init_Molecule(m);
  for (std::string* t : {&m.mol_name, &m.angle_type, &m.coord_type, &m.thermal_type}) t->assign(t->size(), '\0');
  return m;
}

// A record holding something, to see that a second record is emptied.
Molecule_Type occupied_record() {
  Molecule_Type m = filled_molecule(5, "C");
  set_text(m.mol_name, "previous contents");
  return m;
}

// Everything but coords and coord_type equal.
void expect_same_but_coords(const Molecule_Type& a, const Molecule_Type& b) {
  Molecule_Type x = a, y = b;
  x.coords = Array2<float>();
  y.coords = Array2<float>();
  x.coord_type = y.coord_type = " ";
  EXPECT_TRUE(x == y);
}

// Z-matrix of water, O-H 0.9572 A, H-O-H 104.52 degrees.
Molecule_Type water_zmatrix() {
  Molecule_Type m = filled_molecule(3, "Z");
  set_atom(m, 2, 0.9572, 0.0, 0.0);
  set_refs(m, 2, 1, 0, 0);
  set_atom(m, 3, 0.9572, 104.52, 0.0);
  set_refs(m, 3, 1, 2, 0);
  return m;
}

// Four atoms: 2 at 1.5 on x, 3 bonded to 2 at 90 degrees, 4 bonded to 3.
Molecule_Type square_zmatrix(double torsion) {
  Molecule_Type m = filled_molecule(4, "Z");
  set_atom(m, 2, 1.5, 0.0, 0.0);
  set_refs(m, 2, 1, 0, 0);
  set_atom(m, 3, 1.5, 90.0, 0.0);
  set_refs(m, 3, 2, 1, 0);
  set_atom(m, 4, 1.5, 90.0, torsion);
  set_refs(m, 4, 3, 2, 1);
  return m;
}

Cell_Type cubic_cell() {
  Cell_Type cell;
  set_crystal_cell(Vec3f{10.0f, 10.0f, 10.0f}, Vec3f{90.0f, 90.0f, 90.0f}, cell);
  return cell;
}

// a = 5, b = 6, c = 7, beta = 120.  With z along c and y along b (alpha =
// gamma = 90): a = (a sin(beta), 0, a cos(beta)), b = (0, b, 0), c = (0, 0, c).
Cell_Type monoclinic_cell() {
  Cell_Type cell;
  set_crystal_cell(Vec3f{5.0f, 6.0f, 7.0f}, Vec3f{90.0f, 120.0f, 90.0f}, cell);
  return cell;
}
const double mono_a[3][3] = {{5.0 * std::sqrt(3.0) / 2.0, 0.0, 0.0}, {0.0, 6.0, 0.0}, {-2.5, 0.0, 7.0}};  // rows

// Cartesian (in the monoclinic frame above) to fractional, solved by hand:
// X = a sin(beta) u, Y = b v, Z = a cos(beta) u + c w.
V3 mono_fractional(const V3& x) {
  const double u = x[0] / mono_a[0][0];
  return {u, x[1] / 6.0, (x[2] - mono_a[2][0] * u) / 7.0};
}

// Rz(phi) Ry(theta) Rz(chi) in double precision.
void rz_ry_rz(double phi, double theta, double chi, double m[3][3]) {
  const double rz1[3][3] = {{std::cos(phi * deg), -std::sin(phi * deg), 0}, {std::sin(phi * deg), std::cos(phi * deg), 0}, {0, 0, 1}};
  const double ry[3][3] = {{std::cos(theta * deg), 0, std::sin(theta * deg)}, {0, 1, 0}, {-std::sin(theta * deg), 0, std::cos(theta * deg)}};
  const double rz2[3][3] = {{std::cos(chi * deg), -std::sin(chi * deg), 0}, {std::sin(chi * deg), std::cos(chi * deg), 0}, {0, 0, 1}};
  double t[3][3] = {};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j)
      for (int k = 0; k < 3; ++k) t[i][j] += ry[i][k] * rz2[k][j];
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) {
      m[i][j] = 0.0;
      for (int k = 0; k < 3; ++k) m[i][j] += rz1[i][k] * t[k][j];
    }
}

V3 mat_apply(const double m[3][3], const V3& v) {
  return {dot({m[0][0], m[0][1], m[0][2]}, v), dot({m[1][0], m[1][1], m[1][2]}, v), dot({m[2][0], m[2][1], m[2][2]}, v)};
}

void expect_near3(const V3& got, const V3& want, double tol, const std::string& what) {
  for (int k = 0; k < 3; ++k) EXPECT_NEAR(got[k], want[k], tol) << what << " component " << k + 1;
}

class MoleculeConversions : public ::testing::Test {
 protected:
  void SetUp() override { Init_Err_Molecule(); }
  void TearDown() override { Init_Err_Molecule(); }
};

// ---------------------------------------------------------------------------
// Z-matrix to Cartesian
// ---------------------------------------------------------------------------

TEST_F(MoleculeConversions, WaterZmatrixPlacedByHand) {
  Molecule_Type m = water_zmatrix();
  Zmatrix_to_Cartesian(m);
  ASSERT_FALSE(Molecule_Error_Flag) << message();
  EXPECT_EQ(m.coord_type, "C");
  // O at the origin, H1 on +x, H2 at 0.9572 (cos 104.52, sin 104.52, 0)
  // = (-0.239987, 0.926627, 0).
  expect_near3(atom(m, 1), {0, 0, 0}, 0.0, "O");
  expect_near3(atom(m, 2), {0.9572, 0, 0}, 1e-7, "H1");
  expect_near3(atom(m, 3), {-0.2399872, 0.9266272, 0}, 2e-6, "H2");
  // The geometry it encodes: both O-H 0.9572, H-O-H 104.52, and H...H
  // 2 (0.9572) sin(52.26) = 1.513901 A.
  EXPECT_NEAR(norm(atom(m, 2)), 0.9572, 1e-6);
  EXPECT_NEAR(norm(atom(m, 3)), 0.9572, 1e-6);
  EXPECT_NEAR(bond_angle(atom(m, 2), atom(m, 1), atom(m, 3)), 104.52, 1e-4);
  EXPECT_NEAR(norm(sub(atom(m, 2), atom(m, 3))), 1.513901, 2e-6);
  const int refs[3] = {1, 2, 0};
  for (int k = 1; k <= 3; ++k) EXPECT_EQ(m.connectivity(k, 3), refs[k - 1]);
}

TEST_F(MoleculeConversions, ThirdAtomBondedToFirstOrSecond) {
  struct Case {
    int n1;              // N1 given for atom 3
    double d, a;         // its distance and bond angle
    V3 want;             // hand values
    std::array<int, 3> refs;
  };
  const Case cases[] = {
      // 0.96 (cos 104.5, sin 104.5) = (-0.240365, 0.929422)
      {1, 0.96, 104.5, {-0.2403648, 0.9294217, 0.0}, {1, 2, 0}},
      // bonded to atom 2 at (0.96, 0, 0), 90 degrees: straight up from it
      {2, 1.0, 90.0, {0.96, 1.0, 0.0}, {2, 1, 0}},
      // N1 of 3 (not 1) also means atom 2; 120 degrees at atom 2:
      // (0.96 + cos 60, sin 60) = (1.46, 0.866025)
      {3, 1.0, 120.0, {1.46, 0.8660254, 0.0}, {2, 1, 0}},
  };
  for (const Case& c : cases) {
    Molecule_Type m = filled_molecule(3, "Z");
    set_atom(m, 2, 0.96, 33.0, -71.0);  // angle and torsion of atom 2 play no part
    set_refs(m, 1, 2, 3, 1);
    set_refs(m, 2, 3, 3, 3);
    set_atom(m, 3, c.d, c.a, 45.0);  // nor does the torsion of atom 3
    set_refs(m, 3, c.n1, 7, 9);
    Zmatrix_to_Cartesian(m);
    ASSERT_FALSE(Molecule_Error_Flag) << message();
    expect_near3(atom(m, 1), {0, 0, 0}, 0.0, "atom 1");
    expect_near3(atom(m, 2), {0.96, 0, 0}, 1e-7, "atom 2");
    expect_near3(atom(m, 3), c.want, 2e-6, "atom 3, N1 " + std::to_string(c.n1));
    for (int k = 1; k <= 3; ++k) {
      EXPECT_EQ(m.connectivity(k, 1), 0);
      EXPECT_EQ(m.connectivity(k, 2), k == 1 ? 1 : 0);
      EXPECT_EQ(m.connectivity(k, 3), c.refs[k - 1]);
    }
  }
}

TEST_F(MoleculeConversions, FourAtomTorsions) {
  // Atoms 1..3 at (0,0,0), (1.5,0,0), (1.5,1.5,0).  Worked by hand from the
  // frame u = (0,-1,0) (3 -> 2), n = (r2-r1) x (r3-r2) = (0,0,-1),
  // m = n x u = (-1,0,0): atom 4 = r3 + 1.5 (sin T n + cos T m).
  struct Case {
    double torsion;
    V3 want;
  };
  const Case cases[] = {{90.0, {1.5, 1.5, -1.5}}, {-90.0, {1.5, 1.5, 1.5}}, {0.0, {0.0, 1.5, 0.0}}, {180.0, {3.0, 1.5, 0.0}}};
  for (const Case& c : cases) {
    Molecule_Type m = square_zmatrix(c.torsion);
    Zmatrix_to_Cartesian(m);
    ASSERT_FALSE(Molecule_Error_Flag) << message();
    expect_near3(atom(m, 3), {1.5, 1.5, 0.0}, 1e-6, "atom 3");
    expect_near3(atom(m, 4), c.want, 2e-6, "atom 4, torsion " + std::to_string(c.torsion));
    const int refs[3] = {3, 2, 1};
    for (int k = 1; k <= 3; ++k) EXPECT_EQ(m.connectivity(k, 4), refs[k - 1]);
    // This system's torsion is the mirror of the IUPAC dihedral of atom,
    // N1, N2, N3 (for +-90; 0 and 180 agree).
    if (std::fabs(c.torsion) == 90.0) {
      EXPECT_NEAR(iupac_dihedral(atom(m, 4), atom(m, 3), atom(m, 2), atom(m, 1)), -c.torsion, 1e-4);
    }
  }
}

// A longer Z-matrix with varied references: every atom must come out at its
// distance from N1, its angle at N1 and its torsion, measured here in double.
TEST_F(MoleculeConversions, BranchedZmatrixKeepsItsGeometry) {
  const int n = 9;
  Molecule_Type m = filled_molecule(n, "Z");
  set_atom(m, 2, 1.53, 0, 0);
  set_refs(m, 2, 1, 0, 0);
  set_atom(m, 3, 1.42, 109.5, 0);
  set_refs(m, 3, 2, 1, 0);
  struct Row {
    double d, a, t;
    int n1, n2, n3;
  };
  const Row rows[] = {{1.09, 110.0, 60.0, 1, 2, 3},    {1.10, 108.0, -175.0, 3, 2, 1}, {1.50, 120.0, 123.4, 2, 3, 4},
                      {0.97, 104.0, -60.5, 6, 2, 5},   {1.33, 150.0, 10.0, 4, 1, 2},   {2.20, 95.0, -120.0, 5, 3, 6}};
  for (int i = 4; i <= n; ++i) {
    const Row& r = rows[i - 4];
    set_atom(m, i, r.d, r.a, r.t);
    set_refs(m, i, r.n1, r.n2, r.n3);
  }
  const Molecule_Type z = m;
  Zmatrix_to_Cartesian(m);
  ASSERT_FALSE(Molecule_Error_Flag) << message();
  // Atom 3 bonded to atom 2.
  EXPECT_NEAR(norm(sub(atom(m, 3), atom(m, 2))), 1.42, 2e-6);
  EXPECT_NEAR(bond_angle(atom(m, 3), atom(m, 2), atom(m, 1)), 109.5, 1e-4);
  EXPECT_NEAR(atom(m, 3)[2], 0.0, 0.0);
  EXPECT_GT(atom(m, 3)[1], 0.0);
  for (int i = 4; i <= n; ++i) {
    const V3 p = atom(m, i), r1 = atom(m, z.connectivity(1, i)), r2 = atom(m, z.connectivity(2, i)),
             r3 = atom(m, z.connectivity(3, i));
    EXPECT_NEAR(norm(sub(p, r1)), z.coords(1, i), 5e-6) << "atom " << i;
    EXPECT_NEAR(bond_angle(p, r1, r2), z.coords(2, i), 2e-3) << "atom " << i;
    EXPECT_NEAR(-iupac_dihedral(p, r1, r2, r3), z.coords(3, i), 2e-3) << "atom " << i;
  }
}

TEST_F(MoleculeConversions, ZmatrixToCartesianRecordRules) {
  const Molecule_Type z = water_zmatrix();
  // With a second record: the input untouched, the result there.
  {
    Molecule_Type m = z;
    Molecule_Type out = occupied_record();
    Zmatrix_to_Cartesian(m, &out);
    ASSERT_FALSE(Molecule_Error_Flag) << message();
    EXPECT_TRUE(m == z);
    EXPECT_EQ(out.coord_type, "C");
    EXPECT_EQ(out.atom_count, 3);
    Molecule_Type in_place = z;
    Zmatrix_to_Cartesian(in_place);
    EXPECT_TRUE(out == in_place);
    expect_same_but_coords(out, z);
    EXPECT_EQ(trimmed(out.mol_name), "probe molecule");
  }
  // Passing the same record twice converts in place.
  {
    Molecule_Type m = z;
    Zmatrix_to_Cartesian(m, &m);
    ASSERT_FALSE(Molecule_Error_Flag) << message();
    EXPECT_EQ(m.coord_type, "C");
    EXPECT_NEAR(m.coords(1, 2), 0.9572, 1e-7);
  }
  // One and two atoms are converted for the atoms they have.
  {
    Molecule_Type one = filled_molecule(1, "Z");
    set_atom(one, 1, 3.0, 4.0, 5.0);
    Zmatrix_to_Cartesian(one);
    ASSERT_FALSE(Molecule_Error_Flag) << message();
    expect_near3(atom(one, 1), {0, 0, 0}, 0.0, "single atom");
    Molecule_Type two = filled_molecule(2, "Z");
    set_atom(two, 2, 1.2, 50.0, 60.0);
    Zmatrix_to_Cartesian(two);
    ASSERT_FALSE(Molecule_Error_Flag) << message();
    expect_near3(atom(two, 2), {1.2, 0, 0}, 1e-7, "second atom");
  }
  // A flag left set before the call stays set, with its message.
  {
    set_molecule_error("earlier failure");
    Molecule_Type m = z;
    Zmatrix_to_Cartesian(m);
    EXPECT_TRUE(Molecule_Error_Flag);
    EXPECT_EQ(message(), "earlier failure");
    EXPECT_EQ(m.coord_type, "C");
  }
}

// References nearly on a line still make a frame: atom 3 at 179.9995
// degrees at atom 2 lies 1.5 sin(0.0005 deg) = 1.3e-5 off the x axis, and
// atom 4 at (1.5, 90, 90) on (3, 2, 1) stands 1.5 along z from atom 3 (the
// frame's normal, as in the square's torsion of 90).
TEST_F(MoleculeConversions, NearlyCollinearReferencesMakeAFrame) {
  Molecule_Type m = square_zmatrix(90.0);
  set_atom(m, 3, 1.5, 179.9995, 0);
  Zmatrix_to_Cartesian(m);
  ASSERT_FALSE(Molecule_Error_Flag) << message();
  const double off = 1.5 * std::sin(0.0005 * M_PI / 180.0);
  expect_near3(atom(m, 3), {3.0, off, 0.0}, 2e-6, "atom 3");
  const V3 a3 = atom(m, 3), a4 = atom(m, 4);
  EXPECT_NEAR(std::fabs(a4[2] - a3[2]), 1.5, 1e-4);
  EXPECT_NEAR(a4[0], a3[0], 1e-4);
}

TEST_F(MoleculeConversions, ZmatrixToCartesianFailures) {
  const std::string wrong = "Error in Zmatrix_to_Cartesian: the connectivity is wrong for atom: ";
  const std::string degenerate = "Error in Zmatrix_to_Cartesian: degenerate reference atoms for atom: ";
  struct Case {
    const char* what;
    Molecule_Type m;
    std::string msg;
  };
  std::vector<Case> cases;
  {
    Molecule_Type m = water_zmatrix();
    m.coord_type = "C";
    cases.push_back({"Cartesian input", m, "Error in Zmatrix_to_Cartesian: the input molecule is not a Z-matrix"});
    m.coord_type = "z";
    cases.push_back({"lower-case z", m, "Error in Zmatrix_to_Cartesian: the input molecule is not a Z-matrix"});
    Molecule_Type none;
    Init_Molecule(none);
    none.coord_type = "Z";
    cases.push_back({"no atoms", none, "Error in Zmatrix_to_Cartesian: Not atoms are defined"});
  }
  {
    Molecule_Type m = square_zmatrix(60.0);
    set_refs(m, 4, 3, 2, 0);
    cases.push_back({"zero N3 on atom 4", m, wrong + fixed_text("C4", 20)});
    set_refs(m, 4, 0, 2, 1);
    cases.push_back({"zero N1 on atom 4", m, wrong + fixed_text("C4", 20)});
    set_refs(m, 4, 3, -1, 1);
    cases.push_back({"negative N2", m, wrong + fixed_text("C4", 20)});
    set_refs(m, 4, 3, 4, 1);
    cases.push_back({"reference to itself", m, wrong + fixed_text("C4", 20)});
    set_refs(m, 4, 3, 3, 1);
    cases.push_back({"repeated reference", m, wrong + fixed_text("C4", 20)});
  }
  {
    Molecule_Type m = filled_molecule(5, "Z");
    set_atom(m, 2, 1.5, 0, 0);
    set_refs(m, 2, 1, 0, 0);
    set_atom(m, 3, 1.5, 90, 0);
    set_refs(m, 3, 2, 1, 0);
    set_atom(m, 4, 1.5, 90, 30);
    set_refs(m, 4, 3, 2, 1);
    set_atom(m, 5, 1.5, 90, 30);
    set_refs(m, 5, 4, 6, 1);
    cases.push_back({"reference to a later atom", m, wrong + fixed_text("C5", 20)});
  }
  {
    // Atom 2 at distance 0: atoms 1 and 2 coincide, no axis for atom 4.
    Molecule_Type m = square_zmatrix(60.0);
    set_atom(m, 2, 0.0, 0, 0);
    set_refs(m, 4, 2, 1, 3);
    cases.push_back({"coincident N1 and N2", m, degenerate + fixed_text("C4", 20)});
  }
  {
    // Atom 3 on the x axis (180 degrees at atom 2): 3, 2, 1 on one line.
    Molecule_Type m = square_zmatrix(60.0);
    set_atom(m, 3, 1.5, 180.0, 0);
    cases.push_back({"collinear references", m, degenerate + fixed_text("C4", 20)});
  }
  {
    // Five millionths of a degree short of a line, within single-precision
    // rounding of it: still collinear (sine 8.7e-8, the size of the rounding
    // of 180 itself).
    Molecule_Type m = square_zmatrix(60.0);
    set_atom(m, 3, 1.5, 179.999995, 0);
    cases.push_back({"references on a line to rounding", m, degenerate + fixed_text("C4", 20)});
  }
  for (const Case& c : cases) {
    for (bool second : {false, true}) {
      Init_Err_Molecule();
      Molecule_Type m = c.m;
      Molecule_Type out = occupied_record();
      Zmatrix_to_Cartesian(m, second ? &out : nullptr);
      EXPECT_TRUE(Molecule_Error_Flag) << c.what;
      EXPECT_EQ(message(), trimmed(c.msg)) << c.what;
      EXPECT_EQ(Molecule_Error_Message.size(), 150u);
      EXPECT_TRUE(m == c.m) << c.what << ": the input changed";
      if (second) {
        EXPECT_TRUE(out == empty_molecule()) << c.what << ": second record not empty";
      }
    }
  }
}

// ---------------------------------------------------------------------------
// Cartesian to spherical
// ---------------------------------------------------------------------------

TEST_F(MoleculeConversions, CartesianToSphericalHandValues) {
  struct Case {
    V3 x;
    V3 want;  // distance, theta, phi
  };
  const Case cases[] = {
      {{1, 0, 0}, {1, 90, 0}},
      {{0, 1, 0}, {1, 90, 90}},
      {{0, -1, 0}, {1, 90, -90}},
      {{-1, 0, 0}, {1, 90, 180}},
      {{0, 0, 2}, {2, 0, 0}},
      {{0, 0, -2}, {2, 180, 0}},
      {{3, 4, 0}, {5, 90, 53.130102}},           // atan(4/3)
      {{0, -3, 4}, {5, 36.869898, -90}},         // acos(4/5)
      {{2, 0, -2}, {2.8284271, 135, 0}},         // 2 sqrt(2)
      {{-1, -1, 1}, {1.7320508, 54.735610, -135}},  // acos(1/sqrt 3)
      {{0, 0, 0}, {0, 0, 0}},
      {{0, 1.0e-6, 1}, {1, 0, 0}},  // within the pole tolerance: phi 0
  };
  const int n = static_cast<int>(std::size(cases));
  Molecule_Type m = filled_molecule(n, "C");
  for (int i = 1; i <= n; ++i) set_atom(m, i, cases[i - 1].x[0], cases[i - 1].x[1], cases[i - 1].x[2]);
  const Molecule_Type c = m;
  Cartesian_to_Spherical(m);
  ASSERT_FALSE(Molecule_Error_Flag) << message();
  EXPECT_EQ(m.coord_type, "S");
  for (int i = 1; i <= n; ++i) {
    const Case& k = cases[i - 1];
    EXPECT_NEAR(m.coords(1, i), k.want[0], 1e-6 * (1 + k.want[0])) << "atom " << i;
    EXPECT_NEAR(m.coords(2, i), k.want[1], 2e-5) << "atom " << i;
    EXPECT_NEAR(m.coords(3, i), k.want[2], 2e-5) << "atom " << i;
  }
  expect_same_but_coords(m, c);
}

TEST_F(MoleculeConversions, CartesianToSphericalRecordRulesAndFailures) {
  Molecule_Type c = filled_molecule(2, "C");
  set_atom(c, 1, 0, 3, 0);
  set_atom(c, 2, 1, 1, 0);
  {
    Molecule_Type m = c;
    Molecule_Type out = occupied_record();
    set_molecule_error("earlier failure");
    Cartesian_to_Spherical(m, &out);
    EXPECT_EQ(message(), "earlier failure");
    EXPECT_TRUE(m == c);
    EXPECT_EQ(out.coord_type, "S");
    expect_same_but_coords(out, c);
    expect_near3(atom(out, 1), {3, 90, 90}, 1e-5, "atom 1");
    expect_near3(atom(out, 2), {std::sqrt(2.0), 90, 45}, 1e-5, "atom 2");
  }
  struct Case {
    const char* type;
    int natoms;
    std::string msg;
  };
  const std::string not_c = "Error in Cartesian_to_Spherical: the input molecule is not in Cartesian coordinates";
  const Case cases[] = {{"c", 2, not_c}, {"F", 2, not_c}, {"S", 2, not_c}, {"Z", 2, not_c}, {"Z", 0, not_c},
                        {"C", 0, "Error in Cartesian_to_Spherical: No atoms are defined"}};
  for (const Case& k : cases) {
    Init_Err_Molecule();
    Molecule_Type m;
    if (k.natoms > 0) {
      m = c;
    } else {
      Init_Molecule(m);
    }
    m.coord_type = k.type;
    const Molecule_Type before = m;
    Molecule_Type out = occupied_record();
    Cartesian_to_Spherical(m, &out);
    EXPECT_TRUE(Molecule_Error_Flag);
    EXPECT_EQ(message(), k.msg) << k.type << " " << k.natoms;
    EXPECT_TRUE(m == before);
    EXPECT_TRUE(out == empty_molecule());
  }
}

// ---------------------------------------------------------------------------
// Cartesian to fractional
// ---------------------------------------------------------------------------

TEST_F(MoleculeConversions, CartesianToFractionalInTenAngstromCube) {
  // centre (0.25, 0.5, 0.75), atom (1, 2, 3).  No rotation: (1,2,3)/10 +
  // centre.  Polar (0, 90, 0) = Ry(90): (3, 2, -1).  Euler (0, 90, 0) =
  // Rz(90) Ry(90) Rz(-90): (1,2,3) -> (2,-1,3) -> (3,-1,-2) -> (1,3,-2).
  struct Case {
    const char* type;
    V3 angles;
    V3 want;
  };
  const Case cases[] = {{"P", {0, 0, 0}, {0.35, 0.7, 1.05}},
                        {"E", {0, 0, 0}, {0.35, 0.7, 1.05}},
                        {"P", {0, 90, 0}, {0.55, 0.7, 0.65}},
                        {"E", {0, 90, 0}, {0.35, 0.8, 0.55}}};
  const Cell_Type cell = cubic_cell();
  for (const Case& k : cases) {
    Molecule_Type m = filled_molecule(2, "C");
    m.has_crystal = true;
    m.angle_type = k.type;
    m.angles = Vec3f{float(k.angles[0]), float(k.angles[1]), float(k.angles[2])};
    set_atom(m, 1, 1, 2, 3);
    set_atom(m, 2, 0, 0, 0);
    const Molecule_Type c = m;
    Cartesian_to_Fractional(m, cell);
    ASSERT_FALSE(Molecule_Error_Flag) << message();
    EXPECT_EQ(m.coord_type, "F");
    expect_near3(atom(m, 1), k.want, 1e-6, std::string(k.type));
    // The atom at the origin lands exactly on the centre.
    expect_near3(atom(m, 2), {0.25, 0.5, 0.75}, 0.0, "origin atom");
    EXPECT_TRUE(m.has_orientation_matrix);
    EXPECT_TRUE(m.coords_mult == c.coords_mult && m.coords_code == c.coords_code);
    // Converting the result once more fails on its type.
    Cartesian_to_Fractional(m, cell);
    EXPECT_EQ(message(), "Error in Cartesian_to_Fractional: the input molecule is not in Cartesian coordinates");
    Init_Err_Molecule();
  }
}

TEST_F(MoleculeConversions, CartesianToFractionalInPlacedMonoclinicCell) {
  const Cell_Type cell = monoclinic_cell();
  for (int i = 1; i <= 3; ++i)
    for (int j = 1; j <= 3; ++j) ASSERT_NEAR(cell.Cr_Orth_cel(i, j), mono_a[i - 1][j - 1], 2e-6);
  // Rz(90) as polar (90, 0, 0) or as Euler (0, 0, 90): (1, 2, 3) -> (-2, 1, 3),
  // u = -2 / 4.330127 = -0.461880, v = 1/6, w = (3 + 2.5 u)/7 = 0.263614;
  // plus centre (0.1, 0.2, 0.3).  (0, 0, 1.5) -> w = 1.5/7.
  struct Case {
    const char* type;
    V3 angles;
  };
  const Case cases[] = {{"P", {90, 0, 0}}, {"E", {0, 0, 90}}};
  for (const Case& k : cases) {
    Molecule_Type m = filled_molecule(2, "C");
    m.has_crystal = true;
    m.centre = Vec3f{0.1f, 0.2f, 0.3f};
    m.angle_type = k.type;
    m.angles = Vec3f{float(k.angles[0]), float(k.angles[1]), float(k.angles[2])};
    set_atom(m, 1, 1, 2, 3);
    set_atom(m, 2, 0, 0, 1.5);
    const Molecule_Type c = m;
    Molecule_Type out;
    Cartesian_to_Fractional(m, cell, &out);
    ASSERT_FALSE(Molecule_Error_Flag) << message();
    EXPECT_TRUE(m == c) << "the input changed";
    expect_near3(atom(out, 1), {-0.3618802, 0.3666667, 0.5636142}, 2e-6, k.type);
    expect_near3(atom(out, 2), {0.1, 0.2, 0.3 + 1.5 / 7.0}, 2e-6, k.type);
    ASSERT_TRUE(out.has_orientation_matrix);
    const double rz90[3][3] = {{0, -1, 0}, {1, 0, 0}, {0, 0, 1}};
    for (int i = 1; i <= 3; ++i)
      for (int j = 1; j <= 3; ++j) EXPECT_NEAR(out.orientation_matrix(i, j), rz90[i - 1][j - 1], 1e-7);
    // The distance between the two atoms through the metric tensor of the
    // cell (a^2, b^2, c^2 and ac cos(beta) = -17.5) is the Cartesian one.
    const V3 df = sub(atom(out, 1), atom(out, 2));
    const double g2 = 25 * df[0] * df[0] + 36 * df[1] * df[1] + 49 * df[2] * df[2] + 2 * (-17.5) * df[0] * df[2];
    EXPECT_NEAR(std::sqrt(g2), norm(sub(atom(c, 1), atom(c, 2))), 1e-5);
  }
}

TEST_F(MoleculeConversions, CartesianToFractionalUsesStoredMatrix) {
  const Cell_Type cell = cubic_cell();
  Molecule_Type m = filled_molecule(1, "C");
  m.has_crystal = true;
  m.has_orientation_matrix = true;
  m.orientation_matrix = Mat3f::from_rows({{0, 0, 1}, {0, 1, 0}, {-1, 0, 0}});  // Ry(90), angles say identity
  set_atom(m, 1, 1, 2, 3);
  const Mat3f stored = m.orientation_matrix;
  set_molecule_error("earlier failure");
  Cartesian_to_Fractional(m, cell);
  EXPECT_EQ(message(), "earlier failure");
  expect_near3(atom(m, 1), {0.55, 0.7, 0.65}, 1e-6, "stored Ry(90)");
  EXPECT_TRUE(m.orientation_matrix == stored);
}

TEST_F(MoleculeConversions, CartesianToFractionalFailures) {
  const Cell_Type cell = cubic_cell();
  const std::string not_c = "Error in Cartesian_to_Fractional: the input molecule is not in Cartesian coordinates";
  struct Case {
    const char* type;
    int natoms;
    bool placed;
    std::string msg;
  };
  const Case cases[] = {
      {"F", 2, true, not_c}, {"S", 2, true, not_c}, {"Z", 2, true, not_c}, {"c", 2, true, not_c}, {"Z", 0, true, not_c},
      {"C", 0, true, "Error in Cartesian_to_Fractional: No atoms are defined on molecule variable"},
      {"C", 2, false, "Error in Cartesian_to_Fractional: the input molecule haven't crystal information"},
  };
  for (const Case& k : cases) {
    Init_Err_Molecule();
    Molecule_Type m;
    if (k.natoms > 0) {
      m = filled_molecule(k.natoms, k.type);
    } else {
      Init_Molecule(m);
    }
    m.coord_type = k.type;
    m.has_crystal = k.placed;
    const Molecule_Type before = m;
    Molecule_Type out = occupied_record();
    Cartesian_to_Fractional(m, cell, &out);
    EXPECT_TRUE(Molecule_Error_Flag);
    EXPECT_EQ(message(), k.msg) << k.type << " " << k.natoms;
    EXPECT_TRUE(m == before);
    EXPECT_TRUE(out == empty_molecule());
  }
}

// ---------------------------------------------------------------------------
// Two-step conversions
// ---------------------------------------------------------------------------

// Z-matrix to fractional of a molecule without crystal information: the
// fractional step refuses it, and the molecule comes back in Cartesian
// coordinates (the hand-placed water: O at the origin, H1 at 0.9572 on x),
// into the second record or over the input, with that step's message.
TEST_F(MoleculeConversions, ZmatrixToFractionalWithoutCrystalDeliversCartesian) {
  const Cell_Type cell = cubic_cell();
  Molecule_Type z = water_zmatrix();
  z.has_crystal = false;
  struct Case {
    const char* name;
    bool second_record;
  };
  for (const Case& c : {Case{"in place", false}, Case{"second record", true}}) {
    Init_Err_Molecule();
    Molecule_Type m = z;
    Molecule_Type out = occupied_record();
    if (c.second_record) Zmatrix_to_Fractional(m, cell, &out);
    else Zmatrix_to_Fractional(m, cell);
    EXPECT_TRUE(Molecule_Error_Flag) << c.name;
    EXPECT_EQ(message(), "Error in Cartesian_to_Fractional: the input molecule haven't crystal information") << c.name;
    const Molecule_Type& got = c.second_record ? out : m;
    if (c.second_record) {
      EXPECT_TRUE(m == z) << c.name;
    }
    EXPECT_EQ(got.coord_type, "C") << c.name;
    ASSERT_EQ(got.atom_count, 3) << c.name;
    expect_near3(atom(got, 1), {0, 0, 0}, 0.0, "O");
    expect_near3(atom(got, 2), {0.9572, 0, 0}, 1e-6, "H1");
  }
  Init_Err_Molecule();
}

TEST_F(MoleculeConversions, WaterThroughTwoSteps) {
  // Z-matrix to fractional in the 10 A cube, centre (0.5, 0.5, 0.5), no
  // rotation: the Cartesian positions of WaterZmatrixPlacedByHand / 10 + 0.5.
  const Cell_Type cell = cubic_cell();
  Molecule_Type z = water_zmatrix();
  z.has_crystal = true;
  z.centre = Vec3f{0.5f, 0.5f, 0.5f};
  {
    Molecule_Type m = z;
    Molecule_Type out = occupied_record();
    Zmatrix_to_Fractional(m, cell, &out);
    ASSERT_FALSE(Molecule_Error_Flag) << message();
    EXPECT_TRUE(m == z);
    EXPECT_EQ(out.coord_type, "F");
    EXPECT_EQ(trimmed(out.mol_name), "probe molecule");
    expect_near3(atom(out, 1), {0.5, 0.5, 0.5}, 0.0, "O");
    expect_near3(atom(out, 2), {0.59572, 0.5, 0.5}, 1e-6, "H1");
    expect_near3(atom(out, 3), {0.5 - 0.02399872, 0.5 + 0.09266272, 0.5}, 1e-6, "H2");
  }
  {
    // A flag left set does not stop it and stays set, with its message.
    Molecule_Type m = z;
    set_molecule_error("earlier failure");
    Zmatrix_to_Fractional(m, cell);
    EXPECT_TRUE(Molecule_Error_Flag);
    EXPECT_EQ(message(), "earlier failure");
    EXPECT_EQ(m.coord_type, "F");
    expect_near3(atom(m, 2), {0.59572, 0.5, 0.5}, 1e-6, "H1");
    Init_Err_Molecule();
  }
  {
    // Z-matrix to spherical: O at the origin, both H at 0.9572 in the xy
    // plane (theta 90), phi 0 and 104.52.
    Molecule_Type m = z;
    Zmatrix_to_Spherical(m);
    ASSERT_FALSE(Molecule_Error_Flag) << message();
    EXPECT_EQ(m.coord_type, "S");
    expect_near3(atom(m, 1), {0, 0, 0}, 0.0, "O");
    expect_near3(atom(m, 2), {0.9572, 90, 0}, 1e-5, "H1");
    expect_near3(atom(m, 3), {0.9572, 90, 104.52}, 1e-4, "H2");
  }
}

// Placed molecules through every two-step path come back to the fractional
// positions that Cartesian_to_Fractional gave them, which are first checked
// against a double-precision placement.
TEST_F(MoleculeConversions, PlacedMoleculesRoundTrip) {
  const Cell_Type cell = monoclinic_cell();
  std::mt19937 gen(20261219);
  std::uniform_real_distribution<double> coord(-2.5, 2.5), angle(-180.0, 180.0), frac(0.0, 1.0);
  const int n = 7;
  for (int trial = 0; trial < 12; ++trial) {
    Molecule_Type c = filled_molecule(n, "C");
    c.has_crystal = true;
    c.angle_type = trial % 2 == 0 ? "P" : "E";
    c.angles = Vec3f{float(angle(gen)), float(angle(gen) / 2.0 + 90.0), float(angle(gen))};
    c.centre = Vec3f{float(frac(gen)), float(frac(gen)), float(frac(gen))};
    // Atoms at least 0.8 A apart, and a connectivity to earlier atoms.
    std::vector<V3> x;
    while (static_cast<int>(x.size()) < n) {
      const V3 p = {coord(gen), coord(gen), coord(gen)};
      bool ok = true;
      for (const V3& q : x) ok = ok && norm(sub(p, q)) > 0.8;
      if (ok) x.push_back(p);
    }
    for (int i = 1; i <= n; ++i) set_atom(c, i, x[i - 1][0], x[i - 1][1], x[i - 1][2]);
    set_refs(c, 2, 1, 0, 0);
    set_refs(c, 3, 2, 1, 0);
    for (int i = 4; i <= n; ++i) set_refs(c, i, i - 1, i - 2, i == 4 ? 1 : i - 4);
    c.has_connectivity = true;
    const std::string what = "trial " + std::to_string(trial);

    Molecule_Type f0;
    Cartesian_to_Fractional(c, cell, &f0);
    ASSERT_FALSE(Molecule_Error_Flag) << message();
    double m[3][3];
    const bool euler = c.angle_type == "E";
    rz_ry_rz(c.angles(1) + (euler ? 90.0 : 0.0), c.angles(2), c.angles(3) - (euler ? 90.0 : 0.0), m);
    for (int i = 1; i <= n; ++i) {
      const V3 f = mono_fractional(mat_apply(m, atom(c, i)));
      expect_near3(atom(f0, i), {f[0] + c.centre(1), f[1] + c.centre(2), f[2] + c.centre(3)}, 2e-6, what);
    }
    auto expect_back = [&](const Molecule_Type& f, const std::string& path) {
      ASSERT_EQ(f.coord_type, "F") << path;
      ASSERT_EQ(f.atom_count, n) << path;
      for (int i = 1; i <= n; ++i) expect_near3(atom(f, i), atom(f0, i), 1e-5, what + " " + path);
    };

    // Fractional -> Z-matrix -> fractional.
    Molecule_Type z, back;
    Fractional_to_Zmatrix(f0, cell, &z);
    ASSERT_FALSE(Molecule_Error_Flag) << message();
    EXPECT_EQ(z.coord_type, "Z");
    Zmatrix_to_Fractional(z, cell, &back);
    ASSERT_FALSE(Molecule_Error_Flag) << message();
    expect_back(back, "F->Z->F");
    // Z-matrix -> spherical -> fractional.
    Molecule_Type s;
    Zmatrix_to_Spherical(z, &s);
    ASSERT_FALSE(Molecule_Error_Flag) << message();
    Spherical_to_Fractional(s, cell, &back);
    ASSERT_FALSE(Molecule_Error_Flag) << message();
    expect_back(back, "Z->S->F");
    // Fractional -> spherical -> fractional, in place.
    Molecule_Type t = f0;
    Fractional_to_Spherical(t, cell);
    ASSERT_FALSE(Molecule_Error_Flag) << message();
    EXPECT_EQ(t.coord_type, "S");
    for (int i = 1; i <= n; ++i) EXPECT_NEAR(t.coords(1, i), norm(atom(c, i)), 1e-5) << what;
    Spherical_to_Fractional(t, cell);
    ASSERT_FALSE(Molecule_Error_Flag) << message();
    expect_back(t, "F->S->F");
  }
}

// A placed water molecule without connectivity: Fractional_to_Zmatrix finds
// it (both H on O) and gives the Z-matrix that defines water; the input is
// left as it was, and the Z-matrix goes back to the same fractional positions.
TEST_F(MoleculeConversions, FractionalToZmatrixFindsConnectivity) {
  const Cell_Type cell = monoclinic_cell();
  Molecule_Type c = filled_molecule(3, "C");
  set_text(c.atom_species(2), "H");
  set_text(c.atom_species(3), "H");
  c.has_crystal = true;
  c.centre = Vec3f{0.3f, 0.6f, 0.1f};
  c.angles = Vec3f{30.0f, 40.0f, 50.0f};
  // Water in a frame of its own: O at (0.1, -0.2, 0.3), HOH in the plane
  // spanned by (1, 1, 0)/sqrt 2 and (0, 0, 1).
  const double d = 0.9572, a = 104.52 * deg, s = 1.0 / std::sqrt(2.0);
  const V3 o = {0.1, -0.2, 0.3};
  set_atom(c, 1, o[0], o[1], o[2]);
  set_atom(c, 2, o[0] + d * s, o[1] + d * s, o[2]);
  set_atom(c, 3, o[0] + d * std::cos(a) * s, o[1] + d * std::cos(a) * s, o[2] + d * std::sin(a));
  Molecule_Type f0;
  Cartesian_to_Fractional(c, cell, &f0);
  ASSERT_FALSE(Molecule_Error_Flag) << message();
  ASSERT_FALSE(f0.has_connectivity);
  const Molecule_Type f = f0;
  Molecule_Type z = occupied_record();
  Fractional_to_Zmatrix(f0, cell, &z);
  ASSERT_FALSE(Molecule_Error_Flag) << message();
  EXPECT_TRUE(f0 == f) << "the input changed";
  EXPECT_EQ(z.coord_type, "Z");
  EXPECT_TRUE(z.has_connectivity);
  expect_near3(atom(z, 2), {d, 0, 0}, 2e-6, "H1");
  expect_near3(atom(z, 3), {d, 104.52, 0}, 1e-3, "H2");
  EXPECT_EQ(z.connectivity(1, 2), 1);
  EXPECT_EQ(z.connectivity(1, 3), 1);
  Molecule_Type back;
  Zmatrix_to_Fractional(z, cell, &back);
  ASSERT_FALSE(Molecule_Error_Flag) << message();
  for (int i = 1; i <= 3; ++i) expect_near3(atom(back, i), atom(f, i), 1e-5, "atom " + std::to_string(i));
}

TEST_F(MoleculeConversions, TwoStepFailures) {
  const Cell_Type cell = cubic_cell();
  using Call = void (*)(Molecule_Type&, const Cell_Type&, Molecule_Type*);
  const Call zf = Zmatrix_to_Fractional, sf = Spherical_to_Fractional, ff_s = Fractional_to_Spherical,
             fz = Fractional_to_Zmatrix;
  const Call zs = [](Molecule_Type& m, const Cell_Type&, Molecule_Type* o) { Zmatrix_to_Spherical(m, o); };

  Molecule_Type z_free = water_zmatrix();            // not placed
  Molecule_Type z_placed = z_free;
  z_placed.has_crystal = true;
  Molecule_Type z_bad = square_zmatrix(30.0);        // zero reference on atom 4
  z_bad.has_crystal = true;
  set_refs(z_bad, 4, 3, 0, 1);
  Molecule_Type s_placed = filled_molecule(3, "S");
  s_placed.has_crystal = true;
  set_atom(s_placed, 2, 1.0, 90, 0);
  set_atom(s_placed, 3, 1.0, 90, 90);
  Molecule_Type s_free = s_placed;
  s_free.has_crystal = false;
  Molecule_Type f_two = filled_molecule(2, "F");     // placed, two atoms
  f_two.has_crystal = true;
  set_atom(f_two, 2, 0.1, 0, 0);
  Molecule_Type f_two_free = f_two;
  f_two_free.has_crystal = false;
  Molecule_Type none;
  Init_Molecule(none);
  auto typed = [](Molecule_Type m, const char* t) {
    m.coord_type = t;
    return m;
  };

  struct Case {
    const char* what;
    Call call;
    Molecule_Type m;
    bool flag_before;
    std::string msg;
  };
  const Case cases[] = {
      {"Z->F lower-case z", zf, typed(z_placed, "z"), false,
       "Error in Zmatrix_to_Fractional: the input molecule is not in Zmatrix coordinates"},
      {"Z->F no atoms", zf, typed(none, "Z"), false, "Error in Zmatrix_to_Fractional: No atoms found"},
      // (Z->F of a molecule not placed delivers its Cartesian intermediate:
      // ZmatrixToFractionalWithoutCrystalDeliversCartesian.)
      {"Z->F bad reference", zf, z_bad, false,
       "Error in Zmatrix_to_Cartesian: the connectivity is wrong for atom: C4"},
      {"Z->S lower-case z", zs, typed(z_placed, "z"), false,
       "Error in Zmatrix_to_Spherical: the input molecule is not in Zmatrix coordinates"},
      {"Z->S no atoms", zs, typed(none, "Z"), false, "Error in Zmatrix_to_Spherical: No atoms are defined"},
      {"Z->S bad reference", zs, z_bad, false, "Error in Zmatrix_to_Spherical: Intermediate procedure fail (I)!"},
      {"Z->S flag before", zs, z_placed, true, "Error in Zmatrix_to_Spherical: Intermediate procedure fail (I)!"},
      {"S->F Cartesian without atoms", sf, typed(none, "C"), false,
       "Error in Spherical_to_Fractional: the input molecule is not in Spherical coordinates"},
      {"S->F no atoms", sf, typed(none, "S"), false, "Error in Spherical_to_Fractional: No atoms are defined"},
      {"S->F not placed", sf, s_free, false, "Error in Spherical_to_Fractional: Intermediate procedure fail (II)!"},
      {"S->F flag before", sf, s_placed, true, "Error in Spherical_to_Fractional: Intermediate procedure fail (I)!"},
      {"F->S Z-matrix", ff_s, z_placed, false,
       "Error in Fractional_to_Spherical: the input molecule is not in Fractional coordinates"},
      {"F->S no atoms", ff_s, typed(none, "F"), false, "Error in Fractional_to_Spherical: No atoms are defined"},
      {"F->S flag before", ff_s, f_two, true, "Error in Fractional_to_Spherical: Intermediate procedure fail (I)!"},
      {"F->S two free atoms", ff_s, f_two_free, false,
       "Error in Fractional_to_Spherical: Intermediate procedure fail (I)!"},
      {"F->Z lower-case f", fz, typed(f_two, "f"), false,
       "Error in Fractional_to_Zmatrix: the input molecule is not in Fractional coordinates"},
      {"F->Z no atoms", fz, typed(none, "F"), false, "Error in Fractional_to_Zmatrix: No atoms are defined"},
      {"F->Z two placed atoms", fz, f_two, false, "Error in Fractional_to_Zmatrix: Intermediate procedure fail (II)!"},
  };
  for (const Case& k : cases) {
    for (bool second : {false, true}) {
      Init_Err_Molecule();
      if (k.flag_before) set_molecule_error("earlier failure");
      Molecule_Type m = k.m;
      Molecule_Type out = occupied_record();
      k.call(m, cell, second ? &out : nullptr);
      EXPECT_TRUE(Molecule_Error_Flag) << k.what;
      EXPECT_EQ(message(), k.msg) << k.what;
      EXPECT_TRUE(m == k.m) << k.what << ": the input changed";
      if (second) {
        EXPECT_TRUE(out == empty_molecule()) << k.what << ": second record not empty";
      }
    }
  }
}

TEST_F(MoleculeConversions, FreeFractionalMoleculeClearsTheFlag) {
  // Not placed in the crystal: the first step orients the molecule on its
  // atoms 1, 2, 3, which clears the error pair; distances are kept.
  const Cell_Type cell = cubic_cell();
  Molecule_Type f = filled_molecule(3, "F");
  set_atom(f, 1, 0.1, 0.1, 0.1);
  set_atom(f, 2, 0.2, 0.1, 0.1);  // 1 A from atom 1
  set_atom(f, 3, 0.1, 0.3, 0.1);  // 2 A from atom 1
  set_molecule_error("earlier failure");
  Fractional_to_Spherical(f, cell);
  EXPECT_FALSE(Molecule_Error_Flag);
  EXPECT_EQ(Molecule_Error_Message, blank_text(150));
  EXPECT_EQ(f.coord_type, "S");
  expect_near3(atom(f, 1), {0, 0, 0}, 1e-6, "origin atom");
  EXPECT_NEAR(f.coords(1, 2), 1.0, 1e-5);
  EXPECT_NEAR(f.coords(1, 3), 2.0, 1e-5);
}

}  // namespace korv_molecular_crystals_conversions_test

}  // namespace korv
