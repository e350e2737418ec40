// Distance and angle restraint rows: values against hand calculations, the
// derivatives against central differences of the residuals.
#include <gtest/gtest.h>

#include <cmath>

#include "korv_crystallographic_symmetry.h"
#include "korv_refinement_codes.h"
#include "korv_text.h"
#include "pdf_restraints.h"

namespace pdf_restraints_test {

korv::Atom_List_Type Three_Atoms() {
  korv::Atom_List_Type a;
  a.natoms = 3;
  a.atom = korv::Array1<korv::Atom_Type>(3);
  const float x[3][3] = {{0.1f, 0.2f, 0.3f}, {0.3f, 0.1f, 0.4f}, {0.25f, 0.35f, 0.15f}};
  for (int i = 1; i <= 3; ++i) {
    korv::set_text(a.atom(i).label, "O" + std::to_string(i));
    for (int k = 1; k <= 3; ++k) a.atom(i).x(k) = x[i - 1][k - 1];
  }
  return a;
}

struct Fixture {
  korv::Cell_Type cell;
  korv::Space_Group_Type spg;
  korv::Atom_List_Type atoms = Three_Atoms();
  Fixture() {
    // Monoclinic, a 5, b 6, c 7 A, beta 100 degrees.
    korv::set_crystal_cell(korv::Vec3f{{5, 6, 7}}, korv::Vec3f{{90, 100, 90}}, cell);
    korv::Set_SpaceGroup("P 1 21 1", spg);
  }
};

void Set_Distances(const std::vector<std::tuple<int, int, const char*, float>>& d) {
  korv::Distance_Restraint_List = korv::Array1<korv::Distance_Restraint_Type>(int(d.size()));
  korv::Distance_Restraint_Count = int(d.size());
  for (size_t k = 0; k < d.size(); ++k) {
    auto& e = korv::Distance_Restraint_List(int(k) + 1);
    e.atom_index = korv::Vec<int, 2>{{std::get<0>(d[k]), std::get<1>(d[k])}};
    korv::set_text(e.symmetry_code(1), std::get<2>(d[k]));
    e.observed = std::get<3>(d[k]);
    e.sigma = 0.01f;
  }
}

// d(O1, O2) with dx = (0.2, -0.1, 0.1): d^2 = 1 + 0.36 + 0.49 + 2 (1.0)(0.7) cos 100
// = 1.606893 A^2.  A blank code is the atom itself; an empty block writes
// nothing and costs 0.
TEST(PdfRestraints, DistanceValues) {
  Fixture f;
  Set_Distances({{1, 2, "", 1.3f}, {1, 2, "2.565", 3.0f}});
  korv::Array1<float> fvec(4, -7.0f);
  float cost = -1;
  pdf::Distance_Restraints_Residuals(1, 1, 2, f.cell, f.atoms, f.spg, &fvec, &cost);
  const double d = std::sqrt(1.606893);
  EXPECT_NEAR(korv::Distance_Restraint_List(1).calculated, d, 1e-5);
  EXPECT_NEAR(fvec(2), (1.3 - d) / 0.01, 2e-3);
  EXPECT_NEAR(cost, fvec(2) * fvec(2), 1e-3);
  EXPECT_FLOAT_EQ(fvec(1), -7.0f);
  EXPECT_FLOAT_EQ(fvec(3), -7.0f);
  // 2.565: -x, y + 1/2 + 1, -z of O2 = (-0.3, 1.6, -0.4); dx = (-0.4, 1.4, -0.7).
  pdf::Distance_Restraints_Residuals(2, 2, 3, f.cell, f.atoms, f.spg, &fvec, &cost);
  const double d2 = std::sqrt(4.0 + 70.56 + 24.01 + 2 * (-2.0) * (-4.9) * std::cos(100 * M_PI / 180));
  EXPECT_NEAR(korv::Distance_Restraint_List(2).calculated, d2, 1e-4);
  pdf::Distance_Restraints_Residuals(3, 2, 1, f.cell, f.atoms, f.spg, &fvec, &cost);
  EXPECT_FLOAT_EQ(cost, 0.0f);
}

// Derivatives by the coordinates against difference quotients, for a plain
// pair, a pair through an operator, a shared parameter (two coordinates of
// one code add) and multipliers of both signs; rows of other blocks stay.
TEST(PdfRestraints, DerivativesMatchDifferences) {
  Fixture f;
  Set_Distances({{1, 2, "", 1.3f}, {1, 2, "2.565", 3.0f}});
  korv::Angle_Restraint_List = korv::Array1<korv::Angle_Restraint_Type>(1);
  korv::Angle_Restraint_Count = 1;
  auto& ang = korv::Angle_Restraint_List(1);
  ang.atom_index = korv::Vec<int, 3>{{1, 2, 3}};
  korv::set_text(ang.symmetry_code(2), "2.555");
  ang.observed = 100.0f;
  ang.sigma = 1.0f;
  // Codes: 1 x(O1); 2 z(O1) tied to y(O2) with multiplier -1; 3 x(O3);
  // 4 z(O2) with multiplier 0.5.
  korv::Atom_List_Type& A = f.atoms;
  A.atom(1).x_code(1) = 1, A.atom(1).x_mult(1) = 1.0f;
  A.atom(1).x_code(3) = 2, A.atom(1).x_mult(3) = 1.0f;
  A.atom(2).x_code(2) = 2, A.atom(2).x_mult(2) = -1.0f;
  A.atom(2).x_code(3) = 4, A.atom(2).x_mult(3) = 0.5f;
  A.atom(3).x_code(1) = 3, A.atom(3).x_mult(1) = 1.0f;
  const int nrow = 3, ncode = 4;
  auto residuals = [&](korv::Atom_List_Type& at) {
    korv::Array1<float> fv(nrow, 0.0f);
    float c = 0;
    pdf::Distance_Restraints_Residuals(1, 2, 1, f.cell, at, f.spg, &fv, &c);
    pdf::Angle_Restraints_Residuals(1, 1, 3, f.cell, at, f.spg, &fv, &c);
    return fv;
  };
  residuals(A);
  korv::Array2<float> J(nrow + 1, ncode, 9.0f);
  pdf::Distance_Restraints_Residuals(1, 2, 1, f.cell, A, f.spg, nullptr, nullptr, &J);
  pdf::Angle_Restraints_Residuals(1, 1, 3, f.cell, A, f.spg, nullptr, nullptr, &J);
  EXPECT_FLOAT_EQ(J(4, 1), 9.0f);  // a row of no block
  const float h = 1e-3f;
  for (int code = 1; code <= ncode; ++code) {
    korv::Atom_List_Type up = A, dn = A;
    for (int i = 1; i <= 3; ++i)
      for (int k = 1; k <= 3; ++k)
        if (A.atom(i).x_code(k) == code) {
          up.atom(i).x(k) += A.atom(i).x_mult(k) * h;
          dn.atom(i).x(k) -= A.atom(i).x_mult(k) * h;
        }
    korv::Array1<float> ru = residuals(up), rd = residuals(dn);
    // Distance rows: the analytic derivative, against the central quotient.
    for (int r = 1; r <= 2; ++r) {
      double num = (ru(r) - rd(r)) / (2.0 * h);
      double tol = 2e-3 * std::fabs(num) + 0.5;
      EXPECT_NEAR(J(r, code), num, tol) << "row " << r << " code " << code;
    }
    // The angle row: forward quotients of 0.01 A along each coded axis (its
    // own step per axis), summed over the coordinates the code moves.
    korv::Array1<float> r0 = residuals(A);
    double fwd = 0.0;
    for (int i = 1; i <= 3; ++i)
      for (int k = 1; k <= 3; ++k)
        if (A.atom(i).x_code(k) == code) {
          const double s = 0.01 / f.cell.cell_len(k);
          korv::Atom_List_Type one = A;
          one.atom(i).x(k) += float(A.atom(i).x_mult(k) * s);
          fwd += (residuals(one)(3) - r0(3)) / s;
        }
    EXPECT_NEAR(J(3, code), fwd, 2e-3 * std::fabs(fwd) + 0.5) << "angle, code " << code;
    residuals(A);
  }
  // The tie of y(O2) with multiplier -1 pulls against z(O1): the column is
  // their sum, not either alone.
  EXPECT_GT(std::fabs(J(1, 2)), 0.0f);
}

// A right angle: O1-O2-O3 with O2 at the origin of an orthorhombic cell.
TEST(PdfRestraints, AngleValue) {
  korv::Cell_Type cell;
  korv::set_crystal_cell(korv::Vec3f{{4, 5, 6}}, korv::Vec3f{{90, 90, 90}}, cell);
  korv::Space_Group_Type spg;
  korv::Set_SpaceGroup("P 1", spg);
  korv::Atom_List_Type a = Three_Atoms();
  a.atom(1).x = korv::Vec3f{{0.25f, 0, 0}};
  a.atom(2).x = korv::Vec3f{{0, 0, 0}};
  a.atom(3).x = korv::Vec3f{{0, 0.2f, 0.0f}};
  korv::Angle_Restraint_List = korv::Array1<korv::Angle_Restraint_Type>(1);
  korv::Angle_Restraint_Count = 1;
  auto& e = korv::Angle_Restraint_List(1);
  e.atom_index = korv::Vec<int, 3>{{1, 2, 3}};
  e.observed = 95.0f;
  e.sigma = 2.0f;
  korv::Array1<float> fv(1, 0.0f);
  float cost = 0;
  pdf::Angle_Restraints_Residuals(1, 1, 1, cell, a, spg, &fv, &cost);
  EXPECT_NEAR(e.calculated, 90.0, 1e-4);
  EXPECT_NEAR(fv(1), 2.5, 1e-4);
  EXPECT_NEAR(cost, 6.25, 1e-3);
}

// The angle's derivative is the forward quotient of one step of 0.01 A,
// per unit of the parameter: O1 (1, 0, 0) A, vertex O2 at the origin and O3
// (1, 1, 0) A of a 4 x 5 x 6 A cell, 45 degrees; x(O3) coded with the
// multiplier m moves O3 to (1 + 0.01 m, 1, 0), the angle atan(1/(1 + 0.01 m)),
// the step s = 0.01/4 of x.  Row = -(A' - 45)/s/sigma, for m = 1 and -1 (the
// second-order term makes them differ by 1 per cent, which the central
// quotient would not show).
TEST(PdfRestraints, AngleDerivativeIsTheForwardQuotient) {
  korv::Cell_Type cell;
  korv::set_crystal_cell(korv::Vec3f{{4, 5, 6}}, korv::Vec3f{{90, 90, 90}}, cell);
  korv::Space_Group_Type spg;
  korv::Set_SpaceGroup("P 1", spg);
  for (float m : {1.0f, -1.0f}) {
    korv::Atom_List_Type a = Three_Atoms();
    a.atom(1).x = korv::Vec3f{{0.25f, 0, 0}};
    a.atom(2).x = korv::Vec3f{{0, 0, 0}};
    a.atom(3).x = korv::Vec3f{{0.25f, 0.2f, 0}};
    a.atom(3).x_code(1) = 1;
    a.atom(3).x_mult(1) = m;
    korv::Angle_Restraint_List = korv::Array1<korv::Angle_Restraint_Type>(1);
    korv::Angle_Restraint_Count = 1;
    auto& e = korv::Angle_Restraint_List(1);
    e.atom_index = korv::Vec<int, 3>{{1, 2, 3}};
    e.observed = 40.0f;
    e.sigma = 2.0f;
    korv::Array1<float> fv(1, 0.0f);
    float cost = 0;
    pdf::Angle_Restraints_Residuals(1, 1, 1, cell, a, spg, &fv, &cost);
    ASSERT_NEAR(e.calculated, 45.0, 1e-4);
    korv::Array2<float> J(1, 1, 3.0f);
    pdf::Angle_Restraints_Residuals(1, 1, 1, cell, a, spg, nullptr, nullptr, &J);
    const double moved = std::atan2(1.0, 1.0 + 0.01 * m) * 180.0 / M_PI;
    const double want = -(moved - 45.0) / 0.0025 / 2.0;
    EXPECT_NEAR(J(1, 1), want, 2e-4 * std::fabs(want)) << m;
  }
}

// Torsion of four atoms of a 10 A cube: a trans chain (180) and a gauche
// one (+-90 with the fourth atom turned about the middle bond).
TEST(PdfRestraints, TorsionCost) {
  korv::Cell_Type cell;
  korv::set_crystal_cell(korv::Vec3f{{10, 10, 10}}, korv::Vec3f{{90, 90, 90}}, cell);
  korv::Space_Group_Type spg;
  korv::Set_SpaceGroup("P 1", spg);
  korv::Atom_List_Type a;
  a.natoms = 5;
  a.atom = korv::Array1<korv::Atom_Type>(5);
  const float x[5][3] = {{0.1f, 0.2f, 0}, {0.2f, 0.2f, 0}, {0.2f, 0.3f, 0}, {0.3f, 0.3f, 0}, {0.2f, 0.3f, 0.1f}};
  for (int i = 1; i <= 5; ++i)
    for (int k = 1; k <= 3; ++k) a.atom(i).x(k) = x[i - 1][k - 1];
  korv::Torsion_Restraint_List = korv::Array1<korv::Torsion_Restraint_Type>(2);
  korv::Torsion_Restraint_Count = 2;
  auto& t1 = korv::Torsion_Restraint_List(1);
  t1.atom_index = korv::Vec<int, 4>{{1, 2, 3, 4}};
  t1.observed = 170.0f;
  t1.sigma = 5.0f;
  auto& t2 = korv::Torsion_Restraint_List(2);
  t2.atom_index = korv::Vec<int, 4>{{1, 2, 3, 5}};
  t2.observed = 90.0f;
  t2.sigma = 1.0f;
  const float cost = pdf::Torsion_Restraints_Cost(cell, a, spg);
  EXPECT_NEAR(std::fabs(t1.calculated), 180.0, 1e-3);
  EXPECT_NEAR(std::fabs(t2.calculated), 90.0, 1e-3);
  const double r1 = (170.0 - t1.calculated) / 5.0, r2 = (90.0 - t2.calculated) / 1.0;
  EXPECT_NEAR(cost, r1 * r1 + r2 * r2, 1e-3);
}

}  // namespace pdf_restraints_test
