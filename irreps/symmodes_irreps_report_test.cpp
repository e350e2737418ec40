// The tables of irreps (reduction of the translations with the phase
// correction, constants, short output, Seitz symbols) and the report of
// representations read from the input.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <numbers>
#include <string>
#include <vector>

#include "korv_io_units.h"
#include "symmodes_irreps_report.h"
#include "symmodes_little_group.h"

namespace symmodes {
namespace symmodes_irreps_report_test {

constexpr int report_unit = 2;

std::string report_tables(std::vector<Irreps_Constant>* constants = nullptr) {
  korv::io::open_unit_memory(report_unit);
  auto c = Write_Irreps_Tables(report_unit);
  if (constants != nullptr) *constants = c;
  std::string s = korv::io::memory_contents(report_unit);
  korv::io::close_unit(report_unit);
  return s;
}

// One operator per 1-D irrep phase list: operator g = x,y,z + lattice-free.
void report_one_dimensional(const std::vector<float>& phases) {
  Reset_Tables();
  job.Kvec = {0, 0, 0};
  group.Num_Group_Ops = 1;
  group.Group_Rot[1] = korv::Mat3i::from_rows({{1, 0, 0}, {0, 1, 0}, {0, 0, 1}});
  group.Group_Op_Labels[1] = "SYMM_K( 1)";
  group.Num_Irreps = static_cast<int>(phases.size());
  for (size_t j = 1; j <= phases.size(); ++j) {
    group.Irrep_Dims[j] = 1;
    group.Irrep_Matrix_Modulus(1, 1, static_cast<int>(j), 1) = 1.0f;
    group.Irrep_Matrix_Phase(1, 1, static_cast<int>(j), 1) = phases[j - 1];
  }
}

TEST(SymmodesIrrepsTables, ReductionMultipliesByThePhaseFactor) {
  // x+1/2,y,-z+1 with k = (0,0,1/2): reduced to (1/2,0,0), s = (0,0,-1),
  // phase factor k.s = -1/2: a real 2-D matrix changes sign.
  Reset_Tables();
  job.Kvec = {0, 0, 0.5f};
  group.Num_Group_Ops = 1;
  group.Num_Irreps = 1;
  group.Irrep_Dims[1] = 2;
  group.Group_Rot[1] = korv::Mat3i::from_rows({{1, 0, 0}, {0, 1, 0}, {0, 0, -1}});
  group.Group_Trans[1] = {0.5f, 0, 1.0f};
  group.Group_Op_Labels[1] = "SYMM_K( 1)";
  for (int r = 1; r <= 2; ++r)
    for (int c = 1; c <= 2; ++c) {
      group.Irrep_Matrix_Modulus(r, c, 1, 1) = r == c ? 1.0f : 0.0f;
      group.Irrep_Matrix_Phase(r, c, 1, 1) = 0.0f;
    }
  group.Irrep_Matrix_Phase(2, 2, 1, 1) = 0.5f;
  std::vector<Irreps_Constant> constants;
  const std::string listing = report_tables(&constants);
  EXPECT_FLOAT_EQ(group.Group_Trans[1](3), 0.0f);
  EXPECT_FLOAT_EQ(group.Group_Op_Phase[1], -0.5f);
  EXPECT_EQ(group.Group_Op_Texts[1], "x+1/2,y,-z");
  EXPECT_FLOAT_EQ(group.Irrep_Matrix_Phase(1, 1, 1, 1), 0.5f);
  EXPECT_FLOAT_EQ(group.Irrep_Matrix_Phase(2, 2, 1, 1), 0.0f);
  // Character: -1 + 1 = 0; determinant -1.
  EXPECT_NEAR(group.Irrep_Char_Modulus(1, 1), 0.0f, 1e-6);
  EXPECT_EQ(group.Group_Rot_Det[1], -1);
  EXPECT_NE(listing.find("    Phase factor for correcting input data: -0.5000"), std::string::npos);
  // A real representation defines no constants.
  EXPECT_TRUE(constants.empty());
  EXPECT_EQ(listing.find("  Phase factor: "), std::string::npos);
  EXPECT_NE(listing.find(" The propagation vector is k=( 0.00000, 0.00000, 0.50000)"), std::string::npos);
}

TEST(SymmodesIrrepsTables, ConstantsNamedByLettersAndOpposites) {
  report_one_dimensional({0.1f, 0.6f, 0.25f, 0.75f, 0.5f, 0.3f});
  std::vector<Irreps_Constant> constants;
  const std::string listing = report_tables(&constants);
  ASSERT_EQ(constants.size(), 5u);  // 0.5 is real
  EXPECT_EQ(constants[0].name, " a");
  EXPECT_EQ(constants[1].name, "-a");
  EXPECT_EQ(constants[2].name, " i");
  EXPECT_EQ(constants[3].name, "-i");
  EXPECT_EQ(constants[4].name, " e");  // fifth constant, fifth letter
  // exp(2 pi i 0.1) = (cos 36, sin 36) degrees, exponent 1/10.
  EXPECT_NE(listing.find("  Phase factor:  a = exp{2.pi.i. 0.10000} = ( 0.80902, 0.58779)     Exponent(fraction 2pi) = 1/10"),
            std::string::npos);
  // In single precision 2 pi 0.25 is 1.5707964, just above pi/2: its
  // cosine is -4.4e-8, which F8.5 writes with its sign.
  EXPECT_NE(listing.find("  Phase factor:  i = exp{2.pi.i. 0.25000} = (-0.00000, 1.00000)     Exponent(fraction 2pi) = 1/4"),
            std::string::npos) << listing;
}

TEST(SymmodesIrrepsTables, TwelveDimensionalElementsInTheirOneCharacterFields) {
  // A 12-dimensional matrix (the identity's, diag(1, -1, i, -i, 1, ...)):
  // slots of 23/12 + 1 = 2 characters, fields of 1: -1 is "*" (I1) and the
  // names " i" and "-i" keep their first character (A1).
  Reset_Tables();
  job.Kvec = {0, 0, 0};
  group.Num_Group_Ops = 1;
  group.Group_Rot[1] = korv::Mat3i::from_rows({{1, 0, 0}, {0, 1, 0}, {0, 0, 1}});
  group.Group_Op_Labels[1] = "SYMM_K( 1)";
  group.Num_Irreps = 1;
  group.Irrep_Dims[1] = 12;
  for (int r = 1; r <= 12; ++r)
    for (int c = 1; c <= 12; ++c) {
      group.Irrep_Matrix_Modulus(r, c, 1, 1) = r == c ? 1.0f : 0.0f;
      group.Irrep_Matrix_Phase(r, c, 1, 1) = 0.0f;
    }
  group.Irrep_Matrix_Phase(2, 2, 1, 1) = 0.5f;
  group.Irrep_Matrix_Phase(3, 3, 1, 1) = 0.25f;
  group.Irrep_Matrix_Phase(4, 4, 1, 1) = 0.75f;
  const std::string listing = report_tables();
  const std::string pad(11, ' ');
  for (const std::string& row : {std::string(" IRrep( 1):1 0 0 0 0 0 0 0 0 0 0 0\n"), pad + "0 * 0 0 0 0 0 0 0 0 0 0\n",
                                 pad + "0 0   0 0 0 0 0 0 0 0 0\n", pad + "0 0 0 - 0 0 0 0 0 0 0 0\n"})
    EXPECT_NE(listing.find(row), std::string::npos) << row << listing;
}

TEST(SymmodesIrrepsTables, ElementsWiderThanTheirSlotAreWrittenWhole) {
  // Dimension 4: slots of 23/4 + 1 = 6 characters, where F4.1, ":" and a
  // name take 7; dimension 5: slots of 5, where F6.3 takes 6.  The text is
  // written whole, the slot widened, the next element after it.
  struct Case {
    int d;
    float modulus, phase;  // of element (1,1); the rest of the row is 0
    const char* row;
  } cases[] = {
      {4, 1.5f, 0.1f, " IRrep( 1): 1.5: a  0     0     0"},
      {5, 0.866f, 0.5f, " IRrep( 1):-0.866  0    0    0    0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.d);
    Reset_Tables();
    job.Kvec = {0, 0, 0};
    group.Num_Group_Ops = 1;
    group.Group_Rot[1] = korv::Mat3i::from_rows({{1, 0, 0}, {0, 1, 0}, {0, 0, 1}});
    group.Group_Op_Labels[1] = "SYMM_K( 1)";
    group.Num_Irreps = 1;
    group.Irrep_Dims[1] = c.d;
    for (int r = 1; r <= c.d; ++r)
      for (int col = 1; col <= c.d; ++col) {
        group.Irrep_Matrix_Modulus(r, col, 1, 1) = 0.0f;
        group.Irrep_Matrix_Phase(r, col, 1, 1) = 0.0f;
      }
    group.Irrep_Matrix_Modulus(1, 1, 1, 1) = c.modulus;
    group.Irrep_Matrix_Phase(1, 1, 1, 1) = c.phase;
    const std::string listing = report_tables();
    EXPECT_NE(listing.find(std::string(c.row) + "\n"), std::string::npos) << listing;
  }
}

TEST(SymmodesIrrepsTables, ComputedIrrepsStayRepresentationsAfterReduction) {
  // P2_1/c at (0,1/2,0) from the engine; after the reduction the tables
  // still satisfy D(g1) D(g2) = exp(2 pi i k.(t1 + R1 t2 - t12)) D(g12),
  // and the characters are the traces (real and imaginary parts).
  Reset_Tables();
  job.Kvec = {0, 0.5f, 0};
  korv::io::open_unit_memory(report_unit);
  std::string message;
  const std::string symbol = "P 1 21/c 1";
  ASSERT_TRUE(Little_Group_Irreps(report_unit, job.Kvec, 0, "Y", symbol, 0, false, &symbol, message)) << message;
  korv::io::close_unit(report_unit);
  const std::string listing = report_tables();
  EXPECT_NE(listing.find(" => Number of elements of G_k:    4"), std::string::npos);
  EXPECT_NE(listing.find(" => Dimensions of Ir(reps):   2"), std::string::npos);
  const int n = group.Num_Group_Ops;
  auto D = [](int r, int c, int g) {
    return std::polar(static_cast<double>(group.Irrep_Matrix_Modulus(r, c, 1, g)),
                      2.0 * std::numbers::pi * group.Irrep_Matrix_Phase(r, c, 1, g));
  };
  for (int g = 1; g <= n; ++g) {
    for (int c = 1; c <= 3; ++c) {
      EXPECT_GE(group.Group_Trans[static_cast<size_t>(g)](c), 0.0f);
      EXPECT_LT(group.Group_Trans[static_cast<size_t>(g)](c), 1.0f);
    }
    const std::complex<double> tr = D(1, 1, g) + D(2, 2, g);
    EXPECT_NEAR(tr.real(), group.Irrep_Char_Modulus(1, g), 1e-4);
    EXPECT_NEAR(tr.imag(), group.Irrep_Char_Phase(1, g), 1e-4);
  }
  for (int g1 = 1; g1 <= n; ++g1)
    for (int g2 = 1; g2 <= n; ++g2) {
      const auto& R1 = group.Group_Rot[static_cast<size_t>(g1)];
      const auto& R2 = group.Group_Rot[static_cast<size_t>(g2)];
      korv::Mat3i R{};
      double dt = 0;
      for (int i = 1; i <= 3; ++i)
        for (int j = 1; j <= 3; ++j)
          for (int m = 1; m <= 3; ++m) R(i, j) += R1(i, m) * R2(m, j);
      int g12 = 0;
      for (int g = 1; g <= n; ++g)
        if (group.Group_Rot[static_cast<size_t>(g)] == R) g12 = g;
      ASSERT_GT(g12, 0);
      for (int i = 1; i <= 3; ++i) {
        double t = group.Group_Trans[static_cast<size_t>(g1)](i);
        for (int j = 1; j <= 3; ++j) t += R1(i, j) * group.Group_Trans[static_cast<size_t>(g2)](j);
        dt += job.Kvec(i) * (t - group.Group_Trans[static_cast<size_t>(g12)](i));
      }
      const auto f = std::polar(1.0, 2.0 * std::numbers::pi * dt);
      for (int r = 1; r <= 2; ++r)
        for (int c = 1; c <= 2; ++c) {
          const auto v = D(r, 1, g1) * D(1, c, g2) + D(r, 2, g1) * D(2, c, g2);
          EXPECT_NEAR(std::abs(v - f * D(r, c, g12)), 0.0, 1e-4) << g1 << " " << g2;
        }
    }
}

TEST(SymmodesIrrepsTables, ShortOutputAndSeitzHeads) {
  report_one_dimensional({0.0f});
  group.Group_Rot[1] = korv::Mat3i::from_rows({{1, 0, 0}, {0, -1, 0}, {0, 0, -1}});
  group.Group_Trans[1] = {0.5f, 0, 0};
  job.Long_Output = false;
  const std::string listing = report_tables();
  EXPECT_EQ(listing.find(" => Symmetry elements of G_k and irreps:"), std::string::npos);
  const size_t symbolic = listing.find("    Writing of Irreps matrices in symbolic form:");
  const size_t note = listing.find("    Symmetry elements are reduced to the standard form (positive translations < 1) ");
  ASSERT_NE(symbolic, std::string::npos);
  ASSERT_NE(note, std::string::npos);
  EXPECT_GT(note, symbolic);
  // The two-fold along x with translation (1/2,0,0).
  EXPECT_NE(listing.find("{2_x00|p00}"), std::string::npos);
  // The 1-D field is 12 characters wide: the 1 ends column 12 of the row.
  EXPECT_NE(listing.find("\n IRrep( 1):           1\n"), std::string::npos);
  // The long listing says it before the tables, without "are".
  report_one_dimensional({0.0f});
  job.Long_Output = true;
  const std::string full = report_tables();
  EXPECT_NE(full.find(" => Symmetry elements of G_k and irreps:\n"
                      "    Symmetry elements reduced to the standard form (positive translations < 1) \n"
                      "    The matrices of IRreps have been multiplied by the appropriate phase factor\n"),
            std::string::npos)
      << full;
  // The numeric rows: 20 blanks, then each element after a blank with its
  // own leading blank when it is not negative, the 1 in column 23.
  EXPECT_NE(full.find("\n                    " "  1 "), std::string::npos) << full;
}

TEST(SymmodesReadIrreps, ReportAndEchoOfTheBlockUsed) {
  Reset_Tables();
  job.Full_Group_Irreps = false;
  group.Num_Group_Ops = 2;
  group.Num_Irreps = 2;
  const std::vector<std::string> lines = {
      "TITLE test",
      "LITTLE_GROUP 2 2 1 -1   ",
      "SG_SYMM: x,y,z",
      "IRREP 1: 1",
      "IRREP 2: 1",
      "PHASE: 0",
      "SG_SYMM: -x,-y,-z",
      "IRREP 1: 1",
      "IRREP 2: 1",
      "PHASE: 0.5",
      "little_group 2 2 1 -1",
      "SG_SYMM: x,y,z",
      "M 1: 1",
      "M 2: 1",
      "P 2: 0",
      "SG_SYMM: -x,-y,-z",
      "M 1: -1",
      "M 2: 1",
      "P 2: 0.5   ",
      "KVEC 0 0 0 GM"};
  korv::io::open_unit_memory(report_unit);
  std::string message;
  ASSERT_TRUE(Report_Read_Irreps(report_unit, {0, 0, 0}, "GM   ", "P -1", lines, {1, -1}, message)) << message;
  const std::string listing = korv::io::memory_contents(report_unit);
  korv::io::close_unit(report_unit);
  // P-1 is centric: no generator besides the inversion, counted as one.
  EXPECT_NE(listing.find(" => Number of generators of space group:   1"), std::string::npos);
  EXPECT_NE(listing.find(" GEN(1): -x,-y,-z"), std::string::npos);
  EXPECT_NE(listing.find("    LIST  OF  READ  LITTLE GROUP  OPERATORS AND IRREPS"), std::string::npos);
  EXPECT_NE(listing.find(" => The conventional k-vector is: (  0.00000  0.00000  0.00000 )  with label: GM\n"),
            std::string::npos);
  // The block used is the second one, echoed whole without trailing blanks.
  const size_t echo = listing.find("little_group 2 2 1 -1\n");
  ASSERT_NE(echo, std::string::npos);
  EXPECT_NE(listing.find("M 1: -1\nM 2: 1\nP 2: 0.5\n", echo), std::string::npos);
  EXPECT_EQ(listing.find("LITTLE_GROUP 2 2"), std::string::npos);
  EXPECT_EQ(listing.find("KVEC"), std::string::npos);
  // A group the library cannot build is refused.
  korv::io::open_unit_memory(report_unit);
  EXPECT_FALSE(Report_Read_Irreps(report_unit, {0, 0, 0}, "GM", "Q 9 9 9", lines, {1, -1}, message));
  korv::io::close_unit(report_unit);
  EXPECT_FALSE(message.empty());
}

}  // namespace symmodes_irreps_report_test
}  // namespace symmodes
