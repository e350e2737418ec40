// Tests of the magnetic symmetry model: initial values and the conversion of
// a magnetic space group into a model.
#include "korv_magnetic_symmetry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>

#include "korv_crystallographic_symmetry.h"
#include "korv_text.h"

namespace korv {
namespace korv_magnetic_symmetry_model_test {

const std::string Suite = KORV_SUITE_DIR;

void use_suite() { setenv("PRAVELIN", Suite.c_str(), 1); }

std::string err() { return std::string(trimmed(MagSymmetry_Error_Message)); }

Mat3i diag(int a, int b, int c) { return Mat3i::from_rows({{a, 0, 0}, {0, b, 0}, {0, 0, c}}); }

void expect_initial(const Magnetic_Symmetry_Type& m) {
  EXPECT_EQ(m.model_name, fixed_text("Unnamed Model", 31));
  EXPECT_EQ(m.coefficient_frame, fixed_text("Crystal_Frame", 15));
  EXPECT_EQ(m.lattice_type, "P");
  EXPECT_EQ(m.centre_code, 1);
  EXPECT_EQ(m.mag_centre_code, 1);
  EXPECT_EQ(m.centring_count, 1);
  EXPECT_EQ(m.multiplicity, 0);
  EXPECT_EQ(m.reduced_op_count, 0);
  EXPECT_EQ(m.propagation_vector_count, 0);
  EXPECT_EQ(m.irrep_count, 0);
  EXPECT_EQ(m.basis_count(1), 0);
  EXPECT_EQ(m.basis_functions(48, 4)(3, 12), std::complex<float>(0.0f, 0.0f));
}

TEST(MagneticModel, InitKeepsTheOperatorArrays) {
  Magnetic_Symmetry_Type m;
  expect_initial(m);
  set_text(m.model_name, "x");
  m.lattice_type = "F";
  m.centre_code = 2;
  m.centring_count = 4;
  m.basis_count(1) = -3;
  m.basis_functions(48, 4)(3, 12) = {1.0f, 2.0f};
  m.op_symbols = Array1<std::string>(6, blank_text(40));
  m.mag_ops = Array2<Magnetic_Oper_Type>(6, 2);
  Init_Magnetic_Symmetry(m);
  expect_initial(m);
  EXPECT_EQ(m.op_symbols.size(), 6);
  EXPECT_EQ(m.mag_ops.cols(), 2);
}

// Pn'm'a (BNS 62.446): moments are axial, M' = s det(R) R M.  For the
// primed screw 2(1/2,0,0) along x: s = -1, det = 1, R = diag(1,-1,-1), so
// the moment matrix is diag(-1,1,1), "-u,v,w"; for 2z (unprimed) diag(-1,-1,1).
TEST(MagneticModel, MagneticCellModeOfPnPrimeMPrimeA) {
  use_suite();
  for (bool mcif : {false, true}) {
    Magnetic_Space_Group_Type g;
    Set_Magnetic_Space_Group("Pn'm'a", "", g, std::nullopt, mcif);
    ASSERT_FALSE(MagSymmetry_Error_Flag) << err();
    g.cell_read = true;
    Magnetic_Symmetry_Type m;
    init_err_magsymmetry();
    Set_Magnetic_Symmetry_From_Group(g, "MC", m);
    ASSERT_FALSE(MagSymmetry_Error_Flag) << err();
    EXPECT_EQ(trimmed(m.model_name), "Using the magnetic cell");
    EXPECT_EQ(m.lattice_type, "P");
    EXPECT_EQ(trimmed(m.bns_number), "62.446");
    EXPECT_EQ(m.parent_number, 62);
    EXPECT_EQ(m.multiplicity, 8);
    EXPECT_EQ(m.reduced_op_count, 8);
    EXPECT_EQ(m.mag_ops_per_op, 1);
    EXPECT_EQ(m.centre_code, 1);
    EXPECT_EQ(m.propagation_vector_count, 1);
    EXPECT_EQ(m.propagation_vector(1, 1), 0.0f);
    ASSERT_EQ(m.ops.size(), 8);
    ASSERT_EQ(m.mag_op_symbols.rows(), 8);
    int checked = 0;
    for (int i = 1; i <= 8; ++i) {
      Mat3i r{};
      Vec3f t{};
      read_xsym(m.op_symbols(i), 1, r, &t);
      ASSERT_FALSE(Symm_Error_Flag) << m.op_symbols(i);
      EXPECT_EQ(r, m.ops(i).Rotation);
      Mat3i mm{};
      int ti = 0;
      // The group's u,v,w text is copied without a phase: read it with one.
      read_msymm(mcif ? m.mag_op_symbols(i, 1) : std::string(trimmed(m.mag_op_symbols(i, 1))) + ",0.0", mm, ti);
      ASSERT_FALSE(Symm_Error_Flag) << m.mag_op_symbols(i, 1);
      EXPECT_EQ(mm, m.mag_ops(i, 1).rotation) << m.mag_op_symbols(i, 1);
      if (r == diag(1, -1, -1)) {
        EXPECT_EQ(mm, diag(-1, 1, 1));
        EXPECT_EQ(m.mag_ops(i, 1).phase, -1.0f);
        // The group's own text, or the mx,my,mz text rewritten with its
        // blanks moved to the end of the packed part.
        EXPECT_EQ(m.mag_op_symbols(i, 1), fixed_text(mcif ? "-u,v,w   , 0.0" : trimmed(g.mag_op_symbols(i)), 40));
        if (mcif) {
          EXPECT_EQ(trimmed(g.mag_op_symbols(i)), "-mx,my,mz");
        }
        ++checked;
      }
      if (r == diag(-1, -1, 1)) {
        EXPECT_EQ(mm, diag(-1, -1, 1));
        EXPECT_EQ(m.mag_ops(i, 1).phase, 1.0f);
        EXPECT_EQ(m.mag_op_symbols(i, 1), fixed_text(mcif ? "-u,-v,w   , 0.0" : trimmed(g.mag_op_symbols(i)), 40));
        if (mcif) {
          EXPECT_EQ(trimmed(g.mag_op_symbols(i)), "-mx,-my,mz");
        }
        ++checked;
      }
    }
    EXPECT_EQ(checked, 2);
  }
}

TEST(MagneticModel, ModesAndTheirFailures) {
  use_suite();
  Magnetic_Space_Group_Type g;
  Set_Magnetic_Space_Group("Pn'm'a", "", g);
  ASSERT_FALSE(MagSymmetry_Error_Flag) << err();
  Magnetic_Symmetry_Type m;

  g.cell_read = false;
  init_err_magsymmetry();
  Set_Magnetic_Symmetry_From_Group(g, "mc", m);
  EXPECT_TRUE(MagSymmetry_Error_Flag);
  EXPECT_EQ(err(), " The magnetic cell in the Magnetic_Space_Group_Type is not provided! Use mode CC!");
  expect_initial(m);

  // No transformation from the parent: mode cc fails, then works with one.
  init_err_magsymmetry();
  set_text(g.from_parent, "");
  Set_Magnetic_Symmetry_From_Group(g, "cc", m);
  EXPECT_TRUE(MagSymmetry_Error_Flag);
  EXPECT_EQ(err(),
            " This option is available only if the parent group and the transformation has ben provided! Use mode MC!");
  init_err_magsymmetry();
  set_text(g.from_parent, "a,b,c;0,0,0");
  Set_Magnetic_Symmetry_From_Group(g, "Cc", m);
  ASSERT_FALSE(MagSymmetry_Error_Flag) << err();
  EXPECT_EQ(m.model_name, "Using the crystal cell and k-ve");  // 31 characters
  EXPECT_EQ(m.lattice_type, "P");
  EXPECT_EQ(m.multiplicity, 8);

  init_err_magsymmetry();
  set_text(g.from_parent, "a,b;0,0");
  Set_Magnetic_Symmetry_From_Group(g, "cc", m);
  EXPECT_TRUE(MagSymmetry_Error_Flag);

  // Unknown mode: initial values, no error.  The mode is its first two
  // characters as given, so " mc" is the mode " m".
  for (const char* mode : {"xy", " mc", "m"}) {
    init_err_magsymmetry();
    Set_Magnetic_Symmetry_From_Group(g, mode, m);
    EXPECT_FALSE(MagSymmetry_Error_Flag) << mode;
    expect_initial(m);
    EXPECT_TRUE(m.ops.empty()) << mode;
  }

  // A group whose lists are shorter than its multiplicity is refused.
  g.cell_read = true;
  g.multiplicity = 9;
  init_err_magsymmetry();
  Set_Magnetic_Symmetry_From_Group(g, "mc", m);
  EXPECT_TRUE(MagSymmetry_Error_Flag);
}

TEST(MagneticModel, GroupFromModelIsReset) {
  use_suite();
  Magnetic_Space_Group_Type g;
  Set_Magnetic_Space_Group("Pn'm'a", "", g);
  ASSERT_FALSE(MagSymmetry_Error_Flag) << err();
  Magnetic_Symmetry_Type m;
  Set_Magnetic_Group_From_Symmetry(m, g);
  EXPECT_EQ(g.multiplicity, 0);
  EXPECT_EQ(len_trim(g.bns_symbol), 0);
  EXPECT_TRUE(g.ops.empty());
  EXPECT_TRUE(g.mag_ops.empty());
}

}  // namespace korv_magnetic_symmetry_model_test

}  // namespace korv
