#include "refine_rgb_molecules.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "korv_crystal_metrics.h"
#include "korv_geometry.h"
#include "korv_io_units.h"

namespace refine {
namespace refine_rgb_molecules_test {

using korv::Vec3f;

constexpr double PI = 3.14159265358979323846;

struct Atom {
  const char* label;
  float c1, c2, c3;
  int n1, n2, n3;
};

Group_Molecule_Type molecule(const std::vector<Atom>& atoms, const char* kind) {
  Group_Molecule_Type m;
  Init_Group_Molecule(m, static_cast<int>(atoms.size()));
  m.Coor_Type = kind;
  m.Euler = korv::Mat3f::from_rows({{1, 0, 0}, {0, 1, 0}, {0, 0, 1}});
  for (int k = 1; k <= m.Natoms; ++k) {
    const Atom& a = atoms[static_cast<size_t>(k - 1)];
    m.AtName(k) = korv::fixed_text(a.label, 6);
    m.AtSymb(k) = korv::fixed_text("C", 4);
    m.I_Coor(1, k) = a.c1;
    m.I_Coor(2, k) = a.c2;
    m.I_Coor(3, k) = a.c3;
    m.Conn(1, k) = a.n1;
    m.Conn(2, k) = a.n2;
    m.Conn(3, k) = a.n3;
  }
  return m;
}

Vec3f at(const Group_Molecule_Type& m, int k) { return Vec3f{{m.I_Coor(1, k), m.I_Coor(2, k), m.I_Coor(3, k)}}; }

void expect_near(const Vec3f& got, double x, double y, double z, double tol, const std::string& what) {
  EXPECT_NEAR(got(1), x, tol) << what;
  EXPECT_NEAR(got(2), y, tol) << what;
  EXPECT_NEAR(got(3), z, tol) << what;
}

double dist(const Vec3f& a, const Vec3f& b) {
  return std::sqrt(std::pow(a(1) - b(1), 2) + std::pow(a(2) - b(2), 2) + std::pow(a(3) - b(3), 2));
}

// IUPAC dihedral a-b-c-d (Blondel & Karplus, J. Comput. Chem. 17 (1996)
// 1132): atan2(|b2| b1.(b2 x b3), (b1 x b2).(b2 x b3)), degrees.
double iupac_torsion(const Vec3f& a, const Vec3f& b, const Vec3f& c, const Vec3f& d) {
  auto sub = [](const Vec3f& p, const Vec3f& q) { return std::array<double, 3>{p(1) - q(1), p(2) - q(2), p(3) - q(3)}; };
  auto cr = [](const std::array<double, 3>& u, const std::array<double, 3>& v) {
    return std::array<double, 3>{u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0]};
  };
  auto dt = [](const std::array<double, 3>& u, const std::array<double, 3>& v) {
    return u[0] * v[0] + u[1] * v[1] + u[2] * v[2];
  };
  const auto b1 = sub(b, a), b2 = sub(c, b), b3 = sub(d, c);
  const auto n1 = cr(b1, b2), n2 = cr(b2, b3);
  return std::atan2(std::sqrt(dt(b2, b2)) * dt(b1, n2), dt(n1, n2)) * 180.0 / PI;
}

// Atoms 1-3 and atom 4 hanging on 3 with N2 = 2, N3 = 1, bond angle 90.
Group_Molecule_Type four_atoms(float torsion) {
  return molecule({{"C1", 0, 0, 0, 0, 0, 0},
                   {"C2", 1.0f, 0, 0, 1, 0, 0},
                   {"C3", 1.0f, 90.0f, 0, 2, 1, 0},
                   {"C4", 1.0f, 90.0f, torsion, 3, 2, 1}},
                  "Z");
}

TEST(RgbMolecules, ZmatrixFirstThreeAtomsFixTheFrame) {
  // N1 = 1: atom 3 at d (cos a, sin a, 0); N1 = 2: at (d2 + d cos(180 - a), d sin(180 - a), 0).
  auto m = molecule({{"C1", 0, 0, 0, 0, 0, 0}, {"C2", 1.0f, 0, 0, 0, 0, 0}, {"C3", 1.0f, 90.0f, 0, 1, 0, 0}}, "Z");
  Group_Zmatrix_to_Cartesian(m);
  EXPECT_EQ(m.Coor_Type, "C");
  expect_near(at(m, 1), 0, 0, 0, 1e-6, "atom 1");
  expect_near(at(m, 2), 1, 0, 0, 1e-6, "atom 2");
  expect_near(at(m, 3), 0, 1, 0, 1e-6, "atom 3 on atom 1");
  EXPECT_EQ(m.Conn(1, 3), 1);
  EXPECT_EQ(m.Conn(2, 3), 2);

  auto w = molecule({{"C1", 0, 0, 0, 0, 0, 0}, {"C2", 1.0f, 0, 0, 0, 0, 0}, {"C3", 1.0f, 90.0f, 0, 2, 0, 0}}, "Z");
  Group_Zmatrix_to_Cartesian(w);
  expect_near(at(w, 3), 1, 1, 0, 1e-6, "atom 3 on atom 2");
  EXPECT_EQ(w.Conn(1, 3), 2);
  EXPECT_EQ(w.Conn(2, 3), 1);
  EXPECT_EQ(w.Conn(1, 2), 1);
}

TEST(RgbMolecules, TorsionPlacesTheFourthAtom) {
  // Atoms (0,0,0), (1,0,0), (1,1,0); atom 4 one angstrom from atom 3,
  // normal to 3-2.  t = 0 is cis to atom 1: (0,1,0).  t = +-90 put it on
  // either side of the plane, at (1,1,-+1) in this code's sign.
  struct Case {
    float t;
    double x, y, z;
  };
  const Case cases[] = {{0.0f, 0, 1, 0},     {180.0f, 2, 1, 0},   {90.0f, 1, 1, -1},  {-90.0f, 1, 1, 1},
                        {190.0f, 0, 0, 0},   {270.0f, 0, 0, 0},   {-190.0f, 0, 0, 0}, {45.0f, 0, 0, 0}};
  for (const Case& c : cases) {
    auto m = four_atoms(c.t);
    Group_Zmatrix_to_Cartesian(m);
    const Vec3f x4 = at(m, 4);
    EXPECT_NEAR(dist(x4, at(m, 3)), 1.0, 1e-5) << c.t;
    if (c.x != 0 || c.y != 0 || c.z != 0) {
      expect_near(x4, c.x, c.y, c.z, 1e-5, "t = " + std::to_string(c.t));
    }
  }
  // Beyond +-180 the point is that of t -+ 360: 190 -> -170, 270 -> -90, -190 -> 170.
  const float pairs[][2] = {{190.0f, -170.0f}, {270.0f, -90.0f}, {-190.0f, 170.0f}, {450.0f, 90.0f}};
  for (const auto& p : pairs) {
    auto a = four_atoms(p[0]), b = four_atoms(p[1]);
    Group_Zmatrix_to_Cartesian(a);
    Group_Zmatrix_to_Cartesian(b);
    EXPECT_LT(dist(at(a, 4), at(b, 4)), 1e-5) << p[0] << " vs " << p[1];
  }
}

TEST(RgbMolecules, TorsionSignIsOppositeToIupacOnAMirroredPair) {
  // The same molecule and its mirror image (z -> -z): the stored torsions
  // change sign, and each is minus the IUPAC dihedral of its atoms.
  for (float t : {60.0f, -120.0f}) {
    auto m = four_atoms(t);
    Group_Zmatrix_to_Cartesian(m);
    auto mirror = m;
    for (int k = 1; k <= 4; ++k) mirror.I_Coor(3, k) = -m.I_Coor(3, k);
    const double iu = iupac_torsion(at(m, 4), at(m, 3), at(m, 2), at(m, 1));
    const double iu_mirror = iupac_torsion(at(mirror, 4), at(mirror, 3), at(mirror, 2), at(mirror, 1));
    EXPECT_NEAR(iu, -t, 1e-3);
    EXPECT_NEAR(iu_mirror, t, 1e-3);
    korv::Cell_Type cell;
    korv::set_crystal_cell(Vec3f{{10, 10, 10}}, Vec3f{{90, 90, 90}}, cell);
    // Keep the references 4-3-2-1 (the bond search would choose others).
    m.Connectivity_Known = mirror.Connectivity_Known = true;
    GroupMol_Error_Flag = false;
    Cartesian_to_Zmatrix(m, cell);
    Cartesian_to_Zmatrix(mirror, cell);
    ASSERT_FALSE(GroupMol_Error_Flag) << GroupMol_Error_Message;
    EXPECT_NEAR(m.I_Coor(3, 4), t, 1e-3);
    EXPECT_NEAR(mirror.I_Coor(3, 4), -t, 1e-3);
  }
}

TEST(RgbMolecules, ZeroReferenceKeepsTheValues) {
  auto m = four_atoms(30.0f);
  m.Conn(3, 4) = 0;
  Group_Zmatrix_to_Cartesian(m);
  expect_near(at(m, 4), 1.0, 90.0, 30.0, 0.0, "unconverted atom 4");
}

TEST(RgbMolecules, CartesianToFractional) {
  korv::Cell_Type cell;
  korv::set_crystal_cell(Vec3f{{10, 10, 10}}, Vec3f{{90, 90, 90}}, cell);
  auto m = molecule({{"O1", 1.0f, 0, 0, 0, 0, 0}, {"O2", 0, 0, -2.0f, 0, 0, 0}}, "C");
  m.Centre = Vec3f{{0.5f, 0.5f, 0.5f}};
  Group_Cartesian_to_Fractional(m, cell);
  EXPECT_EQ(m.Coor_Type, "F");
  expect_near(at(m, 1), 0.6, 0.5, 0.5, 1e-6, "atom on x");
  expect_near(at(m, 2), 0.5, 0.5, 0.3, 1e-6, "atom on -z");
  // The orientation turns the molecule before the cell: 90 degrees about z.
  auto r = molecule({{"O1", 1.0f, 0, 0, 0, 0, 0}}, "C");
  r.Centre = Vec3f{{0.5f, 0.5f, 0.5f}};
  r.Euler = korv::Euler_Rotation_Matrix(90.0f, 0.0f, 0.0f, 'D');
  Group_Cartesian_to_Fractional(r, cell);
  expect_near(at(r, 1), 0.5, 0.6, 0.5, 1e-6, "turned atom");
}

TEST(RgbMolecules, ConnectivityOfChainsAndHydrogens) {
  // Straight chains: at 2.0 A only neighbours bond; at 1.4 A second
  // neighbours (2.8 A) bond too and atom 4 gets 3, 1, 2.
  auto chain = [](float step) {
    std::vector<Atom> a;
    for (int k = 0; k < 5; ++k) a.push_back({"C", step * static_cast<float>(k), 0, 0, 0, 0, 0});
    return molecule(a, "C");
  };
  auto m = chain(2.0f);
  GroupMol_Error_Flag = false;
  Connectivity(m);
  EXPECT_FALSE(GroupMol_Error_Flag);
  for (int k = 2; k <= 5; ++k) {
    EXPECT_EQ(m.Conn(1, k), k - 1) << k;
    if (k >= 3) {
      EXPECT_EQ(m.Conn(2, k), k - 2) << k;
    }
    if (k >= 4) {
      EXPECT_EQ(m.Conn(3, k), k - 3) << k;
    }
  }
  auto d = chain(1.4f);
  Connectivity(d);
  EXPECT_EQ(d.Conn(1, 4), 3);
  EXPECT_EQ(d.Conn(2, 4), 1);
  EXPECT_EQ(d.Conn(3, 4), 2);
  // Two atoms labelled H are never bonded, H1 and H2 are; an atom beyond
  // 3 A of all earlier ones hangs on atom 1.
  auto h = molecule({{"O", 0, 0, 0, 0, 0, 0}, {"H", 5.0f, 0, 0, 0, 0, 0}, {"H", 5.0f, 1.0f, 0, 0, 0, 0}}, "C");
  Connectivity(h);
  EXPECT_EQ(h.Conn(1, 2), 1);
  EXPECT_EQ(h.Conn(1, 3), 1);
  auto h12 = molecule({{"O", 0, 0, 0, 0, 0, 0}, {"H1", 5.0f, 0, 0, 0, 0, 0}, {"H2", 5.0f, 1.0f, 0, 0, 0, 0}}, "C");
  Connectivity(h12);
  EXPECT_EQ(h12.Conn(1, 3), 2);
  // A shorter longest bond cuts the 1.4 A chain into its neighbours only.
  auto s = chain(1.4f);
  Connectivity(s, 0.6f, 2.0f);
  EXPECT_EQ(s.Conn(2, 4), 2);
}

// A PO4 tetrahedron with a tail, turned and placed in a monoclinic cell.
Group_Molecule_Type placed_molecule(korv::Cell_Type& cell) {
  korv::set_crystal_cell(Vec3f{{9.4f, 7.1f, 6.9f}}, Vec3f{{90, 104.5f, 90}}, cell);
  const float s = 1.54f / std::sqrt(3.0f);
  auto m = molecule({{"P", 0.3f, -0.2f, 0.1f, 0, 0, 0},
                     {"O1", 0.3f + s, -0.2f + s, 0.1f + s, 0, 0, 0},
                     {"O2", 0.3f - s, -0.2f - s, 0.1f + s, 0, 0, 0},
                     {"O3", 0.3f - s, -0.2f + s, 0.1f - s, 0, 0, 0},
                     {"O4", 0.3f + s, -0.2f - s, 0.1f - s, 0, 0, 0},
                     {"C5", 0.3f + 2.4f * s, -0.2f - 1.9f * s, 0.1f - 2.6f * s, 0, 0, 0}},
                    "C");
  m.Centre = Vec3f{{0.21f, 0.37f, 0.64f}};
  m.Euler = korv::Euler_Rotation_Matrix(35.0f, 62.0f, -20.0f, 'D');
  return m;
}

std::vector<Vec3f> in_cell(Group_Molecule_Type m, const korv::Cell_Type& cell) {
  Group_Cartesian_to_Fractional(m, cell);
  std::vector<Vec3f> v;
  for (int k = 1; k <= m.Natoms; ++k) v.push_back(at(m, k));
  return v;
}

TEST(RgbMolecules, CartesianToZmatrixAndBackKeepsTheMolecule) {
  korv::Cell_Type cell;
  auto m = placed_molecule(cell);
  const auto before = in_cell(m, cell);
  auto orig = m;
  GroupMol_Error_Flag = false;
  Cartesian_to_Zmatrix(m, cell);
  ASSERT_FALSE(GroupMol_Error_Flag) << GroupMol_Error_Message;
  EXPECT_EQ(m.Coor_Type, "Z");
  EXPECT_TRUE(m.Connectivity_Known);
  // The angles stored describe the new orientation matrix.
  const auto e = korv::Euler_Rotation_Matrix(m.Orient(1), m.Orient(2), m.Orient(3), 'D');
  for (int i = 1; i <= 3; ++i)
    for (int j = 1; j <= 3; ++j) EXPECT_NEAR(e(i, j), m.Euler(i, j), 1e-5);
  Group_Zmatrix_to_Cartesian(m);
  // Molecule frame: atom 1 at the origin, atom 2 on +x, atom 3 in xy at y > 0.
  expect_near(at(m, 1), 0, 0, 0, 1e-6, "origin");
  EXPECT_GT(m.I_Coor(1, 2), 0.0f);
  EXPECT_NEAR(m.I_Coor(2, 2), 0.0f, 1e-6);
  EXPECT_NEAR(m.I_Coor(3, 2), 0.0f, 1e-6);
  EXPECT_GT(m.I_Coor(2, 3), 0.0f);
  EXPECT_NEAR(m.I_Coor(3, 3), 0.0f, 1e-6);
  // All interatomic distances kept to 1e-4 A.
  for (int i = 1; i <= m.Natoms; ++i)
    for (int j = i + 1; j <= m.Natoms; ++j)
      EXPECT_NEAR(dist(at(m, i), at(m, j)), dist(at(orig, i), at(orig, j)), 1e-4) << i << "-" << j;
  // And the atoms stay where they were in the cell (origin shift M x(1)).
  const auto after = in_cell(m, cell);
  for (size_t k = 0; k < before.size(); ++k) {
    double d2 = 0;
    for (int i = 1; i <= 3; ++i) d2 += std::pow(after[k](i) - before[k](i), 2);
    EXPECT_LT(std::sqrt(d2), 2e-5) << "atom " << k + 1;
  }
}

// The error flag stays set until the caller clears it: a later call that
// succeeds does not clear it.
TEST(RgbMolecules, ErrorsAreReportedAndStaySetUntilTheCallerClearsThem) {
  GroupMol_Error_Flag = false;
  korv::Cell_Type cell;
  auto bad = placed_molecule(cell);
  bad.Connectivity_Known = true;  // references all zero
  const auto kept = bad;
  Cartesian_to_Zmatrix(bad, cell);
  ASSERT_TRUE(GroupMol_Error_Flag);
  EXPECT_NE(GroupMol_Error_Message.find("the connectivity is wrong for atom: O3"), std::string::npos)
      << GroupMol_Error_Message;
  EXPECT_EQ(GroupMol_Error_Message.size(), 132u);
  EXPECT_EQ(bad.Coor_Type, "C");
  expect_near(at(bad, 4), kept.I_Coor(1, 4), kept.I_Coor(2, 4), kept.I_Coor(3, 4), 0.0, "unchanged");
  auto good = placed_molecule(cell);
  Cartesian_to_Zmatrix(good, cell);
  EXPECT_TRUE(GroupMol_Error_Flag);
  auto chain = molecule({{"C", 0, 0, 0, 0, 0, 0}, {"C", 1.5f, 0, 0, 0, 0, 0}, {"C", 3.0f, 0, 0, 0, 0, 0}}, "C");
  Connectivity(chain);
  EXPECT_TRUE(GroupMol_Error_Flag);
  GroupMol_Error_Flag = false;
  good = placed_molecule(cell);
  Cartesian_to_Zmatrix(good, cell);
  EXPECT_FALSE(GroupMol_Error_Flag) << GroupMol_Error_Message;
  auto two = molecule({{"O1", 0, 0, 0, 0, 0, 0}, {"O2", 1.2f, 0, 0, 0, 0, 0}}, "C");
  Cartesian_to_Zmatrix(two, cell);
  EXPECT_TRUE(GroupMol_Error_Flag);
  EXPECT_EQ(two.Coor_Type, "C");
}

TEST(RgbMolecules, AllocationAndListing) {
  Group_Molecule_Type m;
  Init_Group_Molecule(m, 3);
  EXPECT_EQ(m.Natoms, 3);
  Allocate_Group_Molecule(m, 0);
  EXPECT_EQ(m.Natoms, 3);
  EXPECT_FALSE(Group_Molecule_Allocated(m));

  // Geometrical centre over the atoms counted: "ZE" atoms are left out of
  // the sum and of the divisor, (0 + 2) / 2 = 1.
  auto c = molecule({{"C1", 0, 0, 0, 0, 0, 0}, {"C2", 2.0f, 4.0f, 0, 1, 0, 0}, {"X3", 9.0f, 9.0f, 9.0f, 1, 2, 0}}, "C");
  c.AtSymb(3) = korv::fixed_text("ZE", 4);
  c.Name = korv::fixed_text("RGB_C", 80);
  c.Therm_Type = "ISO";
  const int lun = 91;
  ASSERT_EQ(korv::io::open_unit_memory(lun), 0);
  Write_Group_Molecule(c, lun);
  const std::string out = korv::io::memory_contents(lun);
  korv::io::close_unit(lun);
  EXPECT_NE(out.find(" =>  MOLECULE of name :  RGB_C\n"), std::string::npos) << out;
  EXPECT_NE(out.find("Type of Molecular description: CARTESIAN COORDINATES"), std::string::npos);
  EXPECT_NE(out.find("  => Geometrical centre of molecule ( RGB_C ):   1.00000   2.00000   0.00000"), std::string::npos)
      << out;
  EXPECT_EQ(out.find("T-tensor"), std::string::npos);
  EXPECT_NE(out.find(std::string(28, ' ') + "C1      C        0.00000"), std::string::npos) << out;

  c.Coor_Type = "Z";
  ASSERT_EQ(korv::io::open_unit_memory(lun), 0);
  Write_Group_Molecule(c, lun);
  const std::string z = korv::io::memory_contents(lun);
  korv::io::close_unit(lun);
  EXPECT_EQ(z.find("Geometrical centre"), std::string::npos);
  EXPECT_NE(z.find("Bond-Angle Torsion-Ang"), std::string::npos);
}

}  // namespace refine_rgb_molecules_test

}  // namespace refine
