// The table of physically irreducible representations on a small table made
// by hand (testdata/make_pir_fixture.py): what is stored, the matrices built
// from it, the multiplication test, and files it must refuse.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <fstream>
#include <functional>
#include <numbers>
#include <string>

#include "gsymmodes_pir_table.h"
#include "korv_io_replace.h"
#include "korv_test_fifo.h"
#include "korv_test_files.h"

namespace gsymmodes {
namespace gsymmodes_pir_table_test {

using korv::Array2;

const std::string table_dir = std::string(KORV_TEST_DATA_DIR) + "/";

// The fixture with one text replaced, in a scratch folder; returns the folder
// with its trailing separator.
std::string pir_edited_copy(const korv::test::Scratch_Dir& dir, const std::string& from, const std::string& to) {
  std::string text = korv::test::read_file(table_dir + "PIR_data.txt");
  const size_t at = text.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  if (at != std::string::npos) text.replace(at, from.size(), to);
  korv::test::write_file((dir.path / "PIR_data.txt").string(), text);
  return dir.path.string() + "/";
}

TEST(PirTable, FixtureReadWithItsRangesAndEveryIrrepMultipliesLikeItsOperators) {
  ASSERT_TRUE(Read_PIR_Table(table_dir)) << PIR_Error_Message;
  EXPECT_EQ(PIR_Table.entries, 19);
  const std::array<std::array<int, 3>, 4> ranges = {{{1, 1, 4}, {2, 5, 8}, {14, 9, 16}, {150, 17, 19}}};
  for (const auto& r : ranges) {
    EXPECT_EQ(PIR_Table.range[static_cast<size_t>(r[0])][0], r[1]) << "group " << r[0];
    EXPECT_EQ(PIR_Table.range[static_cast<size_t>(r[0])][1], r[2]) << "group " << r[0];
  }
  EXPECT_EQ(PIR_Table.range[3][0], 0);
  // Only the two irreps with free parameters are not fixed.
  for (int n = 1; n <= 19; ++n) EXPECT_EQ(PIR_Table.irreps(n).fixed, n != 2 && n != 3) << "irrep " << n;
  EXPECT_EQ(PIR_Table.irreps(19).label, "GM3     ");
  EXPECT_EQ(PIR_Table.irreps(9).group_symbol, "P2_1/c    ");
  // Past the file's last entry: blank, no operators, fixed.
  EXPECT_EQ(PIR_Table.irreps(20).op_count, 0);
  EXPECT_TRUE(PIR_Table.irreps(20).fixed);
  for (int n = 1; n <= 19; ++n) EXPECT_TRUE(pir_data_test_multiplication_table(n)) << n << ": " << PIR_Error_Message;
}

TEST(PirTable, ConstantCodes) {
  struct Case {
    double value;
    int code;  // 0: refused
  };
  const Case cases[] = {{0.86603, 8}, {0.8661, 8}, {0.8662, 0}, {-0.0, 1}, {0.0, 1},
                        {-0.70711, 11}, {0.68301, 14}, {-0.18301, 17}, {0.3, 0}};
  for (const Case& c : cases) {
    std::int8_t code = 0;
    double v = c.value;
    init_err_pir();
    EXPECT_EQ(pir_data_constant(2, code, v), c.code != 0) << c.value;
    if (c.code != 0) EXPECT_EQ(code, c.code) << c.value;
    else EXPECT_EQ(PIR_Error_Message, "Error in pir_data_constant: value of x not found.");
  }
  // The stored irrational values are the single-precision ones.
  std::int8_t code = 8;
  double v = 0.0;
  ASSERT_TRUE(pir_data_constant(1, code, v));
  EXPECT_EQ(v, 0.8660253882408142);
  code = 0;
  ASSERT_TRUE(pir_data_constant(1, code, v));
  EXPECT_EQ(v, 0.0);
}

TEST(PirTable, MatricesOfShiftedOperatorsAndWrongOnes) {
  ASSERT_TRUE(Read_PIR_Table(table_dir)) << PIR_Error_Message;
  Array2<double> D(3, 3, 9.0);
  const Vec3d none{};
  // B1- of P-1 (k = (1/2,0,0)): the inversion -x,-y,-z gives -1; shifted by
  // the lattice vector (1,0,0) it gains exp(2 pi i k.t) = -1.
  Mat4i inversion{};
  for (int i = 1; i <= 3; ++i) inversion(i, i) = -1;
  inversion(4, 4) = 1;
  ASSERT_TRUE(pir_data_get_irmatrix(8, none, inversion, D, 3)) << PIR_Error_Message;
  EXPECT_DOUBLE_EQ(D(1, 1), -1.0);
  // Rows and columns past the dimension are zero.
  EXPECT_EQ(D(2, 2), 0.0);
  EXPECT_EQ(D(1, 3), 0.0);
  inversion(1, 4) = 1;
  ASSERT_TRUE(pir_data_get_irmatrix(8, none, inversion, D, 3)) << PIR_Error_Message;
  EXPECT_NEAR(D(1, 1), 1.0, 1e-12);
  // Half a lattice vector is no lattice translation; a rotation the group
  // lacks is no operator of it.
  Mat4i half = inversion;
  for (int i = 1; i <= 3; ++i) half(i, i) = -2;
  half(4, 4) = 2;
  EXPECT_FALSE(pir_data_get_irmatrix(8, none, half, D, 3));
  EXPECT_EQ(PIR_Error_Message, "Error in pir_data_get_irmatrix: translational part of operator is invalid");
  Mat4i two_fold{};
  two_fold(1, 1) = -1;
  two_fold(2, 2) = 1;
  two_fold(3, 3) = -1;
  two_fold(4, 4) = 1;
  EXPECT_FALSE(pir_data_get_irmatrix(8, none, two_fold, D, 3));
  EXPECT_EQ(PIR_Error_Message, "Error in pir_data_get_irmatrix: operator not found");
  Mat4i M{};
  EXPECT_FALSE(pir_data_unpack_operatormatrix(10295, 1, M));
  EXPECT_EQ(PIR_Error_Message, "Error in pir_data_unpack_operatormatrix: invalid value of irnumber");
  EXPECT_FALSE(pir_data_unpack_operatormatrix(8, 3, M));
  EXPECT_EQ(PIR_Error_Message, "Error in pir_data_unpack_operatormatrix: invalid value of opnumber");
  Array2<double> small(1, 1);
  EXPECT_FALSE(irr_data_unpack_irmatrix_pointoperator(19, 1, small, 1));
  EXPECT_EQ(PIR_Error_Message, "Error in irr_data_unpack_irmatrix_pointoperator: invalid value of nr");
  // The general point of P1: a translation t is the rotation by 2 pi k.t.
  const Vec3d k{{0.3, 0.2, 0.1}};
  ASSERT_TRUE(pir_data_get_irmatrix_translation(2, k, Rational4{{1, 2, 0, 1}}, D, 2)) << PIR_Error_Message;
  const double phi = 2.0 * std::numbers::pi * (0.3 + 0.4);
  EXPECT_NEAR(D(1, 1), std::cos(phi), 1e-12);
  EXPECT_NEAR(D(1, 2), std::sin(phi), 1e-12);
  EXPECT_NEAR(D(2, 1), -std::sin(phi), 1e-12);
}

TEST(PirTable, ComplexBasisDiagonalisesTheTranslations) {
  ASSERT_TRUE(Read_PIR_Table(table_dir)) << PIR_Error_Message;
  // GP1 of P1 (type 2): U T U^H = diag(exp(i phi), exp(-i phi)) for
  // T = (cos phi, sin phi; -sin phi, cos phi).
  Array2<std::complex<double>> U(2, 2), V(2, 2);
  ASSERT_TRUE(Get_Irrep_Complex_Basis(2, U, V, 2)) << PIR_Error_Message;
  Array2<double> T(2, 2);
  const Vec3d k{{0.3, 0.2, 0.1}};
  ASSERT_TRUE(pir_data_get_irmatrix_translation(2, k, Rational4{{1, 0, 0, 1}}, T, 2));
  Array2<std::complex<double>> Tc(2, 2), R(2, 2);
  for (int i = 1; i <= 2; ++i)
    for (int j = 1; j <= 2; ++j) Tc(i, j) = T(i, j);
  Complex_Matrix_Product(U, Tc, R, 2, 2, 2);
  Complex_Matrix_Product(R, V, R, 2, 2, 2);
  const double phi = 2.0 * std::numbers::pi * 0.3;
  EXPECT_NEAR(std::abs(R(1, 2)), 0.0, 1e-12);
  EXPECT_NEAR(std::abs(R(2, 1)), 0.0, 1e-12);
  EXPECT_NEAR(std::abs(R(1, 1) - std::polar(1.0, phi)) + std::abs(R(2, 2) - std::polar(1.0, -phi)), 0.0, 1e-12);
  // U is unitary.
  Complex_Matrix_Product(U, V, R, 2, 2, 2);
  EXPECT_NEAR(std::abs(R(1, 1) - 1.0) + std::abs(R(2, 2) - 1.0) + std::abs(R(1, 2)) + std::abs(R(2, 1)), 0.0, 1e-12);
}

TEST(PirTable, CopyReadsBackEqual) {
  ASSERT_TRUE(Read_PIR_Table(table_dir)) << PIR_Error_Message;
  const PIR_Table_Type first = PIR_Table;
  korv::test::Scratch_Dir dir("pir_copy");
  // A full disk leaves the file from before and says why.
  korv::test::write_file((dir.path / "PIR_data.txt").string(), "an older copy\n");
  korv::io::set_write_fault(1000);
  EXPECT_FALSE(Write_PIR_Table_Copy((dir.path / "PIR_data.txt").string()));
  korv::io::set_write_fault(-1);
  EXPECT_NE(PIR_Error_Message.find("No space left on device"), std::string::npos) << PIR_Error_Message;
  EXPECT_EQ(korv::test::read_file((dir.path / "PIR_data.txt").string()), "an older copy\n");
  ASSERT_TRUE(Write_PIR_Table_Copy((dir.path / "PIR_data.txt").string())) << PIR_Error_Message;
  const std::string copy = korv::test::read_file((dir.path / "PIR_data.txt").string());
  EXPECT_EQ(copy.rfind("Physically Irreducible Representations of the 230 Crystallographic Space Groups\n2011 Version\n", 0), 0u);
  EXPECT_NE(copy.find("    9   0 \"P2_1/c    \" \"GM1+    \"  1  1  1  1  4\n"), std::string::npos);
  ASSERT_TRUE(Read_PIR_Table(dir.path.string() + "/")) << PIR_Error_Message;
  EXPECT_EQ(PIR_Table.entries, first.entries);
  EXPECT_EQ(PIR_Table.k_pool, first.k_pool);
  EXPECT_EQ(PIR_Table.op_pool, first.op_pool);
  EXPECT_EQ(PIR_Table.mat_pool, first.mat_pool);
  for (int n = 1; n <= 19; ++n) {
    EXPECT_EQ(PIR_Table.irreps(n).label, first.irreps(n).label);
    EXPECT_EQ(PIR_Table.irreps(n).fixed, first.irreps(n).fixed);
    EXPECT_EQ(PIR_Table.irreps(n).translation, first.irreps(n).translation);
  }
}

TEST(PirTable, DamagedTablesAreRefusedWithTheirLine) {
  struct Case {
    const char* from;
    const char* to;
    const char* message;
  };
  // The E matrix of the threefold rotation transposed: still orthogonal, no
  // longer a representation of the group.
  const Case cases[] = {
      {"-0.50000 -0.86603 0.86603 -0.50000", "-0.50000 0.86603 -0.86603 -0.50000",
       "IR matrices do not have the same multiplication table as the operators"},
      {"-0.50000 -0.86603 0.86603 -0.50000", "-0.50000 -0.86620 0.86603 -0.50000",
       "Error in pir_data_constant: value of x not found. (line 159 of the table "},
      {"   19   0 'P321' 'GM3'   2", "    0   0 'P321' 'GM3'   2", "Irrep number 0 outside 1..10294 (line 154"},
      {"   19   0 'P321' 'GM3'   2  1  1  1  6", "   19   0 'P321' 'GM3'   2  1  1  1 49", "outside 0..48"},
      {"1 0 0 2 0 0 0 0 0 0 0 0 0 0 0 0", "1 0 0 200 0 0 0 0 0 0 0 0 0 0 0 0", "no integer of -128..127 (line 19"},
  };
  for (const Case& c : cases) {
    korv::test::Scratch_Dir dir("pir_damaged");
    const std::string folder = pir_edited_copy(dir, c.from, c.to);
    bool ok = Read_PIR_Table(folder);
    if (ok) ok = pir_data_test_multiplication_table(19);
    EXPECT_FALSE(ok) << c.to;
    EXPECT_NE(PIR_Error_Message.find(c.message), std::string::npos) << c.to << ": " << PIR_Error_Message;
  }
  // A missing file names itself; a file cut inside an entry is an error, one
  // cut between entries is a shorter table.
  EXPECT_FALSE(Read_PIR_Table("/nonexistent/"));
  EXPECT_NE(PIR_Error_Message.find("/nonexistent/PIR_data.txt"), std::string::npos);
  const std::string text = korv::test::read_file(table_dir + "PIR_data.txt");
  korv::test::Scratch_Dir dir("pir_cut");
  const size_t entry5 = text.find("    5   0 'P-1'");
  ASSERT_NE(entry5, std::string::npos);
  korv::test::write_file((dir.path / "PIR_data.txt").string(), text.substr(0, entry5));
  ASSERT_TRUE(Read_PIR_Table(dir.path.string() + "/")) << PIR_Error_Message;
  EXPECT_EQ(PIR_Table.entries, 4);
  korv::test::write_file((dir.path / "PIR_data.txt").string(), text.substr(0, entry5 - 2));
  EXPECT_FALSE(Read_PIR_Table(dir.path.string() + "/"));
  EXPECT_NE(PIR_Error_Message.find("Error reading the matrix of operator 1 of irrep 4"), std::string::npos)
      << PIR_Error_Message;
}

// Entries the published layout allows though no irrep of the table has
// them are read as they stand: a dimension of 0 (no matrix items, one line
// each), an operator count of 0 after k-vectors, k-vectors that do not
// divide the dimension.  The entries after them are read on.
TEST(PirTable, EntriesWithEmptyOrUnevenCountsAreRead) {
  const std::string k0 = "1 0 0 2 0 0 0 0 0 0 0 0 0 0 0 0\n", identity = "1 0 0 0 0 1 0 0 0 0 1 0 0 0 0 1\n";
  struct Case {
    const char* what;
    std::string entry;  // irrep 4
    int dimension, k_count, op_count;
  } cases[] = {
      {"dimension 0", "    4   0 'P1' 'B1'   0  1  1  1  1\n" + k0 + identity + "\n", 0, 1, 1},
      {"no operators after a k-vector", "    4   0 'P1' 'B1'   1  1  1  1  0\n" + k0, 1, 1, 0},
      {"two k-vectors of a 1-dimensional irrep", "    4   0 'P1' 'B1'   1  1  2  2  1\n" + k0 + k0 + identity + "-1\n", 1, 2,
       1},
  };
  const std::string text = korv::test::read_file(table_dir + "PIR_data.txt");
  const size_t from = text.find("    4   0 'P1' 'B1'"), to = text.find("    5   0 'P-1'");
  ASSERT_NE(from, std::string::npos);
  ASSERT_NE(to, std::string::npos);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    korv::test::Scratch_Dir dir("pir_counts");
    korv::test::write_file((dir.path / "PIR_data.txt").string(), text.substr(0, from) + c.entry + text.substr(to));
    ASSERT_TRUE(Read_PIR_Table(dir.path.string() + "/")) << PIR_Error_Message;
    const PIR_Irrep& e = PIR_Table.irreps(4);
    EXPECT_EQ(e.dimension, c.dimension);
    EXPECT_EQ(e.k_count, c.k_count);
    EXPECT_EQ(e.op_count, c.op_count);
    EXPECT_EQ(PIR_Table.irreps(5).label, "GM1+    ");
    EXPECT_EQ(PIR_Table.irreps(5).op_count, 2);
  }
}

// A table that is no file of text, or no table at all, is refused with its
// name and its fault, never taken for a table without the irreps asked for:
// a FIFO is not opened, a device and a sparse file of 2 GB are not read.
TEST(PirTable, TablesThatAreNoTablesAreNamedWithTheirFault) {
  const std::string text = korv::test::read_file(table_dir + "PIR_data.txt");
  const size_t entry5 = text.find("    5   0 'P-1'");
  ASSERT_NE(entry5, std::string::npos);
  struct Case {
    const char* what;
    std::function<void(const std::filesystem::path&)> make;
    const char* message;
  };
  const Case cases[] = {
      {"a folder", [](const std::filesystem::path& p) { std::filesystem::create_directory(p); },
       "cannot be read: {}: a folder, not a regular file"},
      {"a device", [](const std::filesystem::path& p) { std::filesystem::create_symlink("/dev/zero", p); },
       "cannot be read: {}: a device, not a regular file"},
      {"a sparse file of 2 GB",
       [](const std::filesystem::path& p) {
         korv::test::write_file(p.string(), "");
         std::filesystem::resize_file(p, std::uintmax_t{2} << 30);
       },
       " {} holds more than 256 MB: it is no table of irreps"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    korv::test::Scratch_Dir dir("pir_no_table");
    const std::filesystem::path table = dir.path / "PIR_data.txt";
    c.make(table);
    EXPECT_FALSE(Read_PIR_Table(dir.path.string() + "/"));
    std::string said = c.message;
    if (const size_t at = said.find("{}"); at != std::string::npos) said.replace(at, 2, table.string());
    EXPECT_NE(PIR_Error_Message.find(said), std::string::npos) << PIR_Error_Message;
  }
  // A header that cannot be read, or one cut by the end of the file, is the
  // end of the table: the irreps before it stay, and a table of none is an
  // empty table, no failure.
  const struct {
    const char* what;
    std::string text;
    int entries;
  } ends[] = {
      {"binary bytes", std::string("a\nb\nc\n\x01\x02\xff\x7f x y\n\x80\x81 1 2 3 4 5 6 7 8 9\n", 32), 0},
      {"cut inside a header", text.substr(0, entry5 + 20), 4},
      {"an unreadable line after the table", text + "not a header\n", 19},
      {"only its title", text.substr(0, text.find("    1   0")), 0},
  };
  for (const auto& c : ends) {
    SCOPED_TRACE(c.what);
    korv::test::Scratch_Dir dir("pir_ends");
    korv::test::write_file((dir.path / "PIR_data.txt").string(), c.text);
    EXPECT_TRUE(Read_PIR_Table(dir.path.string() + "/")) << PIR_Error_Message;
    EXPECT_EQ(PIR_Table.entries, c.entries);
  }
  korv::test::Scratch_Dir dir("pir_fifo");
  korv::test::Fifo_Watch fifo(dir.path / "PIR_data.txt");
  ASSERT_TRUE(fifo.made());
  EXPECT_FALSE(Read_PIR_Table(dir.path.string() + "/"));
  EXPECT_NE(PIR_Error_Message.find((dir.path / "PIR_data.txt").string() + ": a FIFO, not a regular file"),
            std::string::npos)
      << PIR_Error_Message;
  EXPECT_FALSE(fifo.opened());
}

}  // namespace gsymmodes_pir_table_test
}  // namespace gsymmodes
