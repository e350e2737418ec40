// Magnetic symmetry given in the control file: operators with magnetic
// matrices in every input form, basis functions, the time-reversal line,
// and the checks on their counts.
#include "refine_control_file_magnetic_symmetry.h"
#include "refine_control_file_magnetic_domains.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "korv_math_3d_vectors.h"
#include "refine_control_file_test_job.h"

namespace refine_control_file_magnetic_symmetry_test {

using namespace refine;
using namespace refine::test;
using korv::trimmed;

class MagneticSymmetry : public Pcr_Job_Test {
 protected:
  static std::string base() { return korv::test::read_file(fixture("phase_lamno3_magnetic.pcr")); }
  // The operator block of the fixture (after the heading) replaced by ops.
  static std::string with_operators(const std::string& heading, const std::string& ops) {
    std::string t = base();
    const size_t a = t.find("!Nsym Cen Laue MagMat\n"), b = t.find("!-------> Profile");
    return t.replace(a, b - a, heading + ops);
  }
  static const Pcr_Magnetic_Symmetry_Type& ms() { return Job.Phases(1).Pcr.Magnetic_Symmetry; }
  static korv::Mat3i op_rotation(int op) {
    korv::Mat3i r{};
    for (int i = 1; i <= 3; ++i)
      for (int j = 1; j <= 3; ++j) r(i, j) = ms().Op_Rotation[static_cast<size_t>(9 * (op - 1) + 3 * (i - 1) + j - 1)];
    return r;
  }
  static korv::Mat3i mag_matrix(int op, int m = 1) {
    return refine::pcr::Table_Matrix(ms().Mag_Rot_Index[static_cast<size_t>(8 * (op - 1) + m - 1)]);
  }
};

// Time inversions of Pn'ma' for the operators of P n m a in the order of
// International Tables (Vol. A, No. 62): 1, 2(0,0,z), 2(0,y,0), 2(x,0,0),
// -1, a, m, n; the n and a glides and the rotations 2z, 2x are primed.
const std::vector<int> pnma_primes = {1, -1, 1, -1, 1, -1, 1, -1};

// The magnetic matrix of a primed or unprimed operator: epsilon det(R) R
// (an axial vector).
korv::Mat3i axial(int eps, const korv::Mat3i& r) {
  korv::Mat3i m{};
  const int s = eps * korv::determ_a_i(r);
  for (int i = 1; i <= 3; ++i)
    for (int j = 1; j <= 3; ++j) m(i, j) = s * r(i, j);
  return m;
}

// Every form of operator input gives Pn'ma': the magnetic matrices equal
// epsilon det(R) R, and the A-type order follows from them.
TEST_F(MagneticSymmetry, EveryInputFormGivesTheSameMagneticMatrices) {
  const std::vector<std::string> xyz = {"x,y,z",     "-x+1/2,-y,z+1/2", "-x,y+1/2,-z",   "x+1/2,-y+1/2,-z+1/2",
                                        "-x,-y,-z", "x+1/2,y,-z+1/2",  "x,-y+1/2,z", "-x+1/2,y+1/2,z+1/2"};
  const std::vector<std::string> uvw = {"u,v,w", "u,v,-w", "-u,v,-w", "-u,v,w", "u,v,w", "u,v,-w", "-u,v,-w", "-u,v,w"};
  const std::vector<std::string> mxyz = {"mx,my,mz",   "mx,my,-mz", "-mx,my,-mz", "-mx,my,mz",
                                         "mx,my,mz",   "mx,my,-mz", "-mx,my,-mz", "-mx,my,mz"};
  std::string shub2, shub3u, shub3m, shub3e, rows;
  for (size_t i = 0; i < 8; ++i) {
    const std::string e = pnma_primes[i] > 0 ? "+1" : "-1";
    shub2 += "SHUB " + xyz[i] + "," + e + "\n";
    shub3u += "SHUB " + xyz[i] + " " + uvw[i] + "  ! action on moments\n";
    shub3m += "SHUB " + xyz[i] + " " + mxyz[i] + "\n";
    shub3e += "SHUB " + xyz[i] + " " + e + " unused\n";
  }
  rows =
      "!S11 S12 S13     T1        S21 S22 S23     T2    S31 S32 S33       T3\n"
      "!M11 M12 M13  M21 M22 M23  M31 M32 M33     Ph\n"
      "   1   0   0    0.000000   0   1   0    0.000000   0   0   1    0.000000\n"
      "   1   0   0   0   1   0   0   0   1    0.000000\n"
      "  -1   0   0    0.500000   0  -1   0    0.000000   0   0   1    0.500000\n"
      "   1   0   0   0   1   0   0   0  -1    0.000000\n"
      "  -1   0   0    0.000000   0   1   0    0.500000   0   0  -1    0.000000\n"
      "  -1   0   0   0   1   0   0   0  -1    0.000000\n"
      "   1   0   0    0.500000   0  -1   0    0.500000   0   0  -1    0.500000\n"
      "  -1   0   0   0   1   0   0   0   1    0.000000\n"
      "  -1   0   0    0.000000   0  -1   0    0.000000   0   0  -1    0.000000\n"
      "   1   0   0   0   1   0   0   0   1    0.000000\n"
      "   1   0   0    0.500000   0   1   0    0.000000   0   0  -1    0.500000\n"
      "   1   0   0   0   1   0   0   0  -1    0.000000\n"
      "   1   0   0    0.000000   0  -1   0    0.500000   0   0   1    0.000000\n"
      "  -1   0   0   0   1   0   0   0  -1    0.000000\n"
      "  -1   0   0    0.500000   0   1   0    0.500000   0   0   1    0.500000\n"
      "  -1   0   0   0   1   0   0   0   1    0.000000\n";
  struct Case {
    std::string what, isy, ops;
  };
  const std::string heading = "!Nsym Cen Laue MagMat\n   8   1   3   1\n";
  const std::vector<Case> cases = {
      {"MSYM lines", "   3", ""},
      {"rows", "   1", rows},
      {"Shubnikov form, two words", "   2", shub2},
      {"Shubnikov form, u v w", "   2", shub3u},
      {"Shubnikov form, mx my mz", "   2", shub3m},
      {"Shubnikov form, time inversion", "   2", shub3e},
  };
  for (const Case& c : cases) {
    std::string text = c.ops.empty() ? base() : with_operators(heading, c.ops);
    text = edited(text, "  -1   0   3   0", "  -1   0" + c.isy + "   0");
    fixed_point(text, c.what);
    ASSERT_TRUE(read_text(text)) << c.what << ": " << message(1) << " | " << message(2);
    ASSERT_EQ(ms().N_Ops, 8) << c.what;
    ASSERT_EQ(ms().MagMat, 1) << c.what;
    EXPECT_EQ(Job.Phases(1).Nsym, 8) << c.what;
    EXPECT_EQ(Job.Phases(1).SpG.Multiplicity, 8) << c.what;
    for (int op = 1; op <= 8; ++op) {
      const korv::Mat3i want = axial(pnma_primes[static_cast<size_t>(op - 1)], op_rotation(op));
      const korv::Mat3i got = mag_matrix(op);
      for (int i = 1; i <= 3; ++i)
        for (int j = 1; j <= 3; ++j) EXPECT_EQ(got(i, j), want(i, j)) << c.what << " op " << op;
    }
    // Mn on 4b, moment along a at (0,0,1/2): the images at y = 0 keep it,
    // those at y = 1/2 reverse it (ferromagnetic planes perpendicular to b,
    // stacked antiparallel).
    for (int op = 1; op <= 8; ++op) {
      const korv::Mat3i r = op_rotation(op);
      const float y = static_cast<float>(r(2, 3)) * 0.5f + ms().Op_Translation[static_cast<size_t>(3 * (op - 1) + 1)];
      const float frac = y - std::floor(y);
      const int mx = mag_matrix(op)(1, 1);
      EXPECT_EQ(mx, std::abs(frac) < 1e-4f ? 1 : -1) << c.what << " op " << op;
    }
  }
  // The rows written for the text forms keep the lines as read.
  ASSERT_TRUE(read_text(base()));
  EXPECT_NE(written().find("!\nSYMM x,y,z\nMSYM u,v,w,0.0\nSYMM -x+1/2,-y,z+1/2\nMSYM u,v,-w,0.0\n"), std::string::npos);
  // Written as rows, the magnetic matrices follow each operator.
  ASSERT_TRUE(read_text(edited(with_operators(heading, rows), "  -1   0   3   0", "  -1   0   1   0")));
  EXPECT_NE(written().find(rows), std::string::npos) << written();
}

TEST_F(MagneticSymmetry, CentringCopiesAreNotListedInAMagneticPhase) {
  // I-centred: the second and fourth operators are the first and third
  // shifted by (1/2,1/2,1/2).
  std::string text = with_operators("!Nsym Cen Laue MagMat\n   4   1   2   1\n",
                                    "SYMM x,y,z\nMSYM u,v,w,0.0\nSYMM x+1/2,y+1/2,z+1/2\nMSYM u,v,w,0.0\n"
                                    "SYMM -x,-y,z\nMSYM -u,-v,w,0.0\nSYMM -x+1/2,-y+1/2,z+1/2\nMSYM -u,-v,w,0.0\n");
  text = edited(text, "P n m a                  <--", "I 1 1 2                  <--");
  ASSERT_TRUE(read_text(text)) << message(1) << " | " << message(2);
  EXPECT_EQ(ms().N_Ops, 2);
  EXPECT_EQ(Job.Phases(1).Nsym, 2);
  EXPECT_EQ(mag_matrix(2)(1, 1), -1);
  // Written back as stored lines, with the count of lines read.
  EXPECT_NE(written().find("!Nsym Cen Laue MagMat\n   4   1   2   1\n"), std::string::npos) << written();
  fixed_point(text, "I-centred");
  // The Shubnikov form lists the copy anyway.
  std::string shub = with_operators("!Nsym Cen Laue MagMat\n   4   1   2   1\n",
                                    "SHUB x,y,z,+1\nSHUB x+1/2,y+1/2,z+1/2,-1\nSHUB -x,-y,z,+1\n"
                                    "SHUB -x+1/2,-y+1/2,z+1/2,-1\n");
  shub = edited(edited(shub, "P n m a                  <--", "I 1 1 2                  <--"), "  -1   0   3   0",
                "  -1   0   2   0");
  ASSERT_TRUE(read_text(shub)) << message(1) << " | " << message(2);
  EXPECT_EQ(ms().N_Ops, 4);
  EXPECT_EQ(mag_matrix(2)(1, 1), -1);  // the anti-translation reverses moments
}

// Rows (Isy 1) of I m m m with the centring copy x+1/2,y+1/2,z+1/2 before
// -x,-y,z: the copy is not kept, and -x,-y,z is written back with its own
// matrix.  2z is a proper rotation, unprimed: det(R) R = diag(-1,-1,1).
TEST_F(MagneticSymmetry, RowsWrittenBackAreTheOperatorsKept) {
  std::string text = with_operators("!Nsym Cen Laue MagMat\n   3   1   3   1\n",
                                    "  1  0  0  0.0   0  1  0  0.0   0  0  1  0.0\n"
                                    "  1  0  0  0  1  0  0  0  1  0.0\n"
                                    "  1  0  0  0.5   0  1  0  0.5   0  0  1  0.5\n"
                                    "  1  0  0  0  1  0  0  0  1  0.0\n"
                                    " -1  0  0  0.0   0 -1  0  0.0   0  0  1  0.0\n"
                                    " -1  0  0  0 -1  0  0  0  1  0.0\n");
  text = edited(edited(text, "P n m a                  <--", "I m m m                  <--"), "  -1   0   3   0",
                "  -1   0   1   0");
  ASSERT_TRUE(read_text(text)) << message(1) << " | " << message(2);
  auto diag = [](int a, int b, int c) {
    korv::Mat3i m{};
    m(1, 1) = a;
    m(2, 2) = b;
    m(3, 3) = c;
    return m;
  };
  auto same = [](const korv::Mat3i& a, const korv::Mat3i& b) {
    for (int i = 1; i <= 3; ++i)
      for (int j = 1; j <= 3; ++j)
        if (a(i, j) != b(i, j)) return false;
    return true;
  };
  const korv::Mat3i two_z = diag(-1, -1, 1);
  for (int pass = 1; pass <= 2; ++pass) {
    ASSERT_EQ(ms().N_Ops, 2) << pass;
    EXPECT_TRUE(same(op_rotation(1), diag(1, 1, 1))) << pass;
    EXPECT_TRUE(same(op_rotation(2), two_z)) << pass;
    EXPECT_TRUE(same(mag_matrix(1), diag(1, 1, 1))) << pass;
    EXPECT_TRUE(same(mag_matrix(2), axial(1, two_z))) << pass;
    const std::string w = written();
    EXPECT_NE(w.find("!Nsym Cen Laue MagMat\n   2   1   3   1\n"), std::string::npos) << w;
    // each row line followed by its own matrix line
    EXPECT_NE(w.find("  -1   0   0    0.000000   0  -1   0    0.000000   0   0   1    0.000000\n"), std::string::npos) << w;
    EXPECT_NE(w.find("0.000000\n  -1   0   0   0  -1   0   0   0   1    0.000000\n"), std::string::npos) << w;
    EXPECT_EQ(w.find("0.500000"), std::string::npos) << w;
    if (pass == 1) {
      ASSERT_TRUE(read_text(w)) << message(1) << " | " << message(2);
    }
  }
  fixed_point(text, "I m m m rows");
}

TEST_F(MagneticSymmetry, BasisFunctionsOfIrreducibleRepresentations) {
  // One representation with imaginary parts (Ireps -1), two basis
  // functions: for each operator a real and an imaginary line.
  const std::string ops =
      "SYMM x,y,z\nBASR  1 0 0  0 1 0\nBASI  0 0 0  0 0 1\n"
      "SYMM -x,-y,-z\nBASR  -1 0 0  0 -1 0\nBASI  0 0 0  0 0 -0.5\n";
  std::string text = with_operators("! Nsym   Cen  Laue Ireps N_Bas\n     2     1     1    -1     2\n"
                                    "! Real(0)-Imaginary(1) indicator for Ci\n  0  1\n",
                                    ops);
  text = edited(edited(text, "  -1   0   3   0", "   1   0  -2   0"), "P n m a ", "P -1    ");
  fixed_point(text, "basis functions");
  ASSERT_TRUE(read_text(text)) << message(1) << " | " << message(2);
  const Refine_Phase_Type& ph = Job.Phases(1);
  EXPECT_EQ(ph.Ireps, -1);
  EXPECT_EQ(ph.N_Bas, 2);
  EXPECT_EQ(ph.Real_Imag_Ind(1), 0);
  EXPECT_EQ(ph.Real_Imag_Ind(2), 1);
  ASSERT_EQ(ms().Bas_Real.size(), 12u);  // 3 x 2 functions x 1 representation x 2 operators
  ASSERT_EQ(ms().Bas_Imag.size(), 12u);
  EXPECT_FLOAT_EQ(ms().Bas_Real[4], 1.0f);   // operator 1, function 2, y
  EXPECT_FLOAT_EQ(ms().Bas_Real[6], -1.0f);  // operator 2, function 1, x
  EXPECT_FLOAT_EQ(ms().Bas_Imag[11], -0.5f); // operator 2, function 2, z
  EXPECT_NE(written().find("! Nsym   Cen  Laue Ireps N_Bas\n     2     1     1    -1     2\n"
                           "! Real(0)-Imaginary(1) indicator for Ci\n  0  1\n!\nSYMM x,y,z\nBASR  1 0 0  0 1 0\n"),
            std::string::npos)
      << written();
  // Fewer values than N_Bas triples.
  EXPECT_FALSE(read_text(edited(text, "BASI  0 0 0  0 0 -0.5", "BASI  0 0 0  0 0")));
  EXPECT_EQ(message(1), " Error Reading BASI! ...less Basis Functions than asked. Phase:   1");
  EXPECT_FALSE(read_text(edited(text, "BASR  1 0 0  0 1 0", "BASR  1 0 0  0 1")));
  EXPECT_EQ(message(1), " Error Reading BASR! ...less Basis Functions than asked. Phase:   1");
}

// The counts of the heading at the ends of their ranges: no basis function
// (0 of 0 to 12; its indicator line keeps one value, since an empty line is
// passed over) is read and written back as read; 13 functions and a
// negative count have no room, and a group needs one operator at least.
TEST_F(MagneticSymmetry, HeadingCountsAtTheEndsOfTheirRanges) {
  const std::string no_basis =
      edited(edited(with_operators("! Nsym   Cen  Laue Ireps N_Bas\n     1     1     1     1     0\n"
                                   "! Real(0)-Imaginary(1) indicator for Ci\n  0\n",
                                   "SYMM x,y,z\nBASR\n"),
                    "  -1   0   3   0", "   1   0  -2   0"),
             "P n m a ", "P 1     ");
  ASSERT_TRUE(read_text(no_basis)) << message(1) << " | " << message(2) << " | " << message(3);
  EXPECT_EQ(Job.Phases(1).N_Bas, 0);
  EXPECT_TRUE(ms().Bas_Real.empty());
  fixed_point(no_basis, "no basis function");
  const std::string no_operator = edited(
      with_operators("!Nsym Cen Laue MagMat\n   0   1   1   1\n", ""), "P n m a ", "P 1     ");
  struct Case {
    std::string what, text, message;
  };
  const std::vector<Case> cases = {
      {"13 functions", edited(no_basis, "     1     1     1     1     0\n", "     1     1     1     1    13\n"),
       " Number of basis functions out of 0..12:    13 in phase  1"},
      {"-1 functions", edited(no_basis, "     1     1     1     1     0\n", "     1     1     1     1    -1\n"),
       " Number of basis functions out of 0..12:    -1 in phase  1"},
      {"no operator", no_operator, " Number of operators below 1:     0 in phase  1"},
  };
  for (const Case& c : cases) {
    EXPECT_FALSE(read_text(c.text)) << c.what;
    EXPECT_EQ(message(1), c.message) << c.what;
  }
}

TEST_F(MagneticSymmetry, TimeReversalOfAGroupGivenByItsSymbol) {
  // P n m a by its symbol, centrosymmetric: four operators and the centre.
  std::string text = base();
  const size_t a = text.find("P n m a                  <--"), b = text.find("!-------> Profile");
  text.replace(a, b - a, "P n m a             Mag\n! Time Reversal Operations on Crystal Space Group\n  1 -1  1 -1  1\n");
  text = edited(text, "  -1   0   3   0", "  10   0   0   0");
  fixed_point(text, "time reversal");
  ASSERT_TRUE(read_text(text)) << message(1) << " | " << message(2);
  const Refine_Phase_Type& ph = Job.Phases(1);
  ASSERT_EQ(ph.Nsym, 4);
  EXPECT_EQ(ms().N_Time_Reversal, 5);
  ASSERT_EQ(ms().N_Ops, 4);  // the last value +1: no second half
  const std::vector<int> values = {1, -1, 1, -1};
  for (int op = 1; op <= 4; ++op) {
    // The operators are proper rotations: the value read is the sign.
    const korv::Mat3i& r = ph.SpG.SymOp(op).Rotation;
    ASSERT_EQ(korv::determ_a_i(r), 1) << op;
    const korv::Mat3i t = refine::pcr::Table_Matrix(ms().Op_Rot_Index[static_cast<size_t>(op - 1)]);
    for (int i = 1; i <= 3; ++i)
      for (int j = 1; j <= 3; ++j) EXPECT_EQ(t(i, j), r(i, j)) << op;
    EXPECT_EQ(ms().Mag_Rot_Index[static_cast<size_t>(8 * (op - 1))],
              values[static_cast<size_t>(op - 1)] * ms().Op_Rot_Index[static_cast<size_t>(op - 1)])
        << op;
  }
  EXPECT_NE(written().find("P n m a              Magnetic symmetry below\n"
                           "! Time Reversal Operations on Crystal Space Group\n  1 -1  1 -1  1\n"),
            std::string::npos)
      << written();
  // A last value of -1: the second half takes the negated matrices.
  const std::string minus = edited(text, "  1 -1  1 -1  1", "  1 -1  1 -1 -1");
  fixed_point(minus, "centre primed");
  ASSERT_TRUE(read_text(minus));
  ASSERT_EQ(ms().N_Ops, 8);
  for (int op = 5; op <= 8; ++op)
    EXPECT_EQ(ms().Mag_Rot_Index[static_cast<size_t>(8 * (op - 1))], -ms().Mag_Rot_Index[static_cast<size_t>(8 * (op - 5))]);
  // A zero among the values the group needs.
  EXPECT_FALSE(read_text(edited(text, "  1 -1  1 -1  1", "  1 -1  1 -1")));
  EXPECT_EQ(message(1), " Error Reading time reversal symbols! ...please provide +1 or -1 for the first  5 symmetry operators");
}

// A phase given by its Shubnikov group (Pn'ma', the four operators the
// centre does not give) with the time-reversal line of those four and the
// centre after its block: the values are the phase's, not lines of the
// group, and they are written after the stored lines again.
TEST_F(MagneticSymmetry, TimeReversalAfterAShubnikovBlock) {
  const std::string text = korv::test::read_file(fixture("phase_lamno3_shubnikov.pcr"));
  ASSERT_TRUE(read_text(text)) << message(1) << " | " << message(2);
  const Refine_Phase_Type& ph = Job.Phases(1);
  ASSERT_TRUE(ph.Shubnikov_Given);
  EXPECT_EQ(ph.N_Sym_Lines, 9);  // the group's line to the last SYMM line
  EXPECT_EQ(trimmed(ph.Sym_Lines.back()), "SYMM x+1/2,-y+1/2,-z+1/2,-1");
  EXPECT_EQ(ph.Pcr.Magnetic_Group.Group.reduced_op_count, 4);
  ASSERT_EQ(ms().N_Time_Reversal, 5);
  for (int i = 1; i <= 4; ++i) EXPECT_EQ(ms().Time_Reversal(i), pnma_primes[static_cast<size_t>(i - 1)]) << i;
  EXPECT_EQ(ms().Time_Reversal(5), 1);  // the centre unprimed
  EXPECT_NE(written().find("SYMM x+1/2,-y+1/2,-z+1/2,-1" + std::string(229, ' ') +
                           "\n! Time Reversal Operations on Crystal Space Group\n  1 -1  1 -1  1\n!Atom"),
            std::string::npos)
      << written();
  fixed_point(text, "Shubnikov time reversal");
  // Isy 2 has no such line: the two lines stay in the stored block and are
  // written back with it, once.
  std::string isy2 = edited(text, "  -6   0   1   0", "  10   0   2   0");
  isy2 = isy2.substr(0, isy2.find("! Polarisation Vectors")) + isy2.substr(isy2.find("!-------> Profile"));
  ASSERT_TRUE(read_text(isy2)) << message(1);
  EXPECT_EQ(Job.Phases(1).N_Sym_Lines, 11);
  EXPECT_EQ(ms().N_Time_Reversal, 0);
  const std::string w = written();
  const size_t at = w.find("! Time Reversal Operations");
  ASSERT_NE(at, std::string::npos);
  EXPECT_EQ(w.find("! Time Reversal Operations", at + 1), std::string::npos);
  fixed_point(isy2, "Isy 2");
  // A value that is neither +1 nor -1.
  EXPECT_FALSE(read_text(edited(text, "  1 -1  1 -1  1", "  1 -1  0 -1  1")));
  EXPECT_EQ(message(1), " Error Reading time reversal symbols! ...please provide +1 or -1 for the first  5 symmetry operators");
}

TEST_F(MagneticSymmetry, CountsAndUnreadableLinesStopWithAMessage) {
  struct Case {
    std::string what, from, to, message;
  };
  const std::vector<Case> cases = {
      {"nine matrices", "   8   1   3   1\n", "   8   1   3   9\n", " Too many magnetic rotation matrices in phase   1"},
      {"bad magnetic text", "MSYM u,v,-w,0.0", "MSYM u,q,-w,0.0", " Symmetry error in phase  1: Invalid character... q in Sym. Op."},
      {"bad operator", "SYMM -x,y+1/2,-z", "SYMM -x,y+1/2,-t", " Symmetry error in phase  1: Invalid character... t in operator string"},
  };
  for (const Case& c : cases) {
    EXPECT_FALSE(read_text(edited(base(), c.from, c.to))) << c.what;
    EXPECT_EQ(korv::FindFMT_Error_Code, 100) << c.what;
    EXPECT_EQ(message(1).substr(0, c.message.size()), c.message) << c.what << ": " << message(1);
  }
  // Eight matrices per operator are accepted.
  std::string eight;
  for (const char* op : {"x,y,z", "-x,-y,-z"}) {
    eight += std::string("SYMM ") + op + "\n";
    for (int m = 0; m < 8; ++m) eight += "MSYM u,v,w,0.25\n";
  }
  const std::string text = edited(with_operators("!Nsym Cen Laue MagMat\n   2   1   1   8\n", eight), "P n m a ", "P -1    ");
  ASSERT_TRUE(read_text(text)) << message(1);
  EXPECT_EQ(ms().MagMat, 8);
  EXPECT_FLOAT_EQ(ms().Mag_Phase[15], 0.25f);
  fixed_point(text, "eight matrices");
  // Shubnikov-form lines of other word counts.
  const std::string one_word = edited(
      with_operators("!Nsym Cen Laue MagMat\n   1   1   1   1\n", "SHUB\n"), "  -1   0   3   0", "  -1   0   2   0");
  EXPECT_FALSE(read_text(edited(one_word, "P n m a ", "P 1     ")));
  EXPECT_EQ(message(1), " Error in Shubnikov operator: SHUB, for phase:   1");
  // A "!" past column 1 of the line as read starts a comment, even when only
  // blanks come before it.
  struct Bang {
    std::string line;
    bool reads;
  };
  const std::vector<Bang> bangs = {
      {"   !SHUB x,y,z,+1", false},
      {" !SHUB x,y,z,+1", false},
      {"SHUB !x,y,z,+1", false},
      {"SHUB x,y,z,+1 ! the identity", true},
  };
  for (const Bang& b : bangs) {
    const std::string t = edited(edited(with_operators("!Nsym Cen Laue MagMat\n   1   1   1   1\n", b.line + "\n"),
                                        "  -1   0   3   0", "  -1   0   2   0"),
                                 "P n m a ", "P 1     ");
    EXPECT_EQ(read_text(t), b.reads) << b.line << ": " << message(1);
    if (!b.reads) {
      EXPECT_EQ(message(1), " Error in Shubnikov operator: " + b.line.substr(b.line.find_first_not_of(' ')) +
                                ", for phase:   1")
          << b.line;
    }
  }
  const std::string bad_eps = edited(
      with_operators("!Nsym Cen Laue MagMat\n   1   1   1   1\n", "SHUB x,y,z,a\n"), "  -1   0   3   0", "  -1   0   2   0");
  EXPECT_FALSE(read_text(edited(bad_eps, "P n m a ", "P 1     ")));
  EXPECT_EQ(message(1), " Error Reading the time inversion part of the operator: SHUB x,y,z,a  for phase:   1");
  // The plain form reads its time inversion freely: a word that is no
  // number leaves it as it was, so -x,-y,-z keeps the -1 of the line before
  // and its moment matrix is -1 det(-1) (-1) = -1, as x,y,z -1 gives; one
  // read that is neither +1 nor -1 would give no rotation of the table.
  const std::string plain = edited(edited(with_operators("!Nsym Cen Laue MagMat\n   2   1   1   1\n",
                                                          "SHUB x,y,z -1\nSHUB -x,-y,-z q\n"),
                                           "  -1   0   3   0", "  -1   0   2   0"),
                                    "P n m a ", "P -1    ");
  ASSERT_TRUE(read_text(plain)) << message(1);
  ASSERT_EQ(ms().N_Ops, 2);
  EXPECT_EQ(ms().Mag_Rot_Index[0], -1);
  EXPECT_EQ(ms().Mag_Rot_Index[8], -1);
  EXPECT_FALSE(read_text(edited(plain, "SHUB -x,-y,-z q", "SHUB -x,-y,-z 2")));
  EXPECT_EQ(message(1), " Error Reading the time inversion part of the operator: SHUB -x,-y,-z 2  for phase:   1");
}

// Representations are counted over the job: 9 are allowed.
TEST_F(MagneticSymmetry, RepresentationsAreCountedOverTheJob) {
  auto phase_text = [](int ireps) {
    std::string ops = "SYMM x,y,z\n";
    for (int r = 0; r < std::abs(ireps); ++r) ops += ireps < 0 ? "BASR 1 0 0\nBASI 0 1 0\n" : "BASR 1 0 0\n";
    std::string text = korv::test::read_file(fixture("phase_lamno3_magnetic.pcr"));
    const size_t a = text.find("LaMnO3 A-type"), b = text.find("!  2Th1/TOF1");
    std::string ph = text.substr(a, b - a);
    const size_t h = ph.find("!Nsym Cen Laue MagMat\n"), e = ph.find("!-------> Profile");
    ph.replace(h, e - h,
               "! Nsym   Cen  Laue Ireps N_Bas\n     1     1     1" + korv::io::fmt("(I6)", ireps) +
                   "     1\n! Real(0)-Imaginary(1) indicator for Ci\n  0\n" + ops);
    ph = edited(edited(ph, "  -1   0   3   0", "   1   0  -2   0"), "P n m a ", "P 1     ");
    return ph;
  };
  auto job_text = [&](std::vector<int> reps) {
    std::string text = korv::test::read_file(fixture("phase_lamno3_magnetic.pcr"));
    const size_t a = text.find("LaMnO3 A-type"), b = text.find("!  2Th1/TOF1");
    std::string phases;
    for (int r : reps) phases += phase_text(r);
    text.replace(a, b - a, phases);
    return edited(text, "   1   7   1   0   2", "   1   7" + korv::io::fmt("(I4)", static_cast<int>(reps.size())) + "   0   2");
  };
  const std::string three = job_text({3, 3, 3});
  ASSERT_TRUE(read_text(three)) << message(1) << " | " << message(2);
  EXPECT_EQ(Job.Phases(3).Pcr.Magnetic_Symmetry.First_Rep, 6);
  fixed_point(three, "three phases of three");
  EXPECT_FALSE(read_text(job_text({3, 3, 3, 1})));
  EXPECT_EQ(message(1), " Too many irreducible representations. Phase:   4");
  // Nine representations with imaginary parts: each its real and imaginary line.
  ASSERT_TRUE(read_text(job_text({-9}))) << message(1);
  EXPECT_EQ(Job.Phases(1).Pcr.Magnetic_Symmetry.MagMat, -9);
  ASSERT_EQ(Job.Phases(1).Pcr.Magnetic_Symmetry.Bas_Imag.size(), 27u);
  EXPECT_FLOAT_EQ(Job.Phases(1).Pcr.Magnetic_Symmetry.Bas_Imag[3 * 8 + 1], 1.0f);
  EXPECT_FALSE(read_text(job_text({-9, 1})));
  EXPECT_EQ(message(1), " Too many irreducible representations. Phase:   2");
}

// A negative count of magnetic matrices outside the basis-function form
// reads no matrix lines: the operator lines follow one another.
TEST_F(MagneticSymmetry, NegativeMatrixCountReadsNoMatrices) {
  const std::string text = edited(
      with_operators("!Nsym Cen Laue MagMat\n   2   1   1  -3\n", "SYMM x,y,z\nSYMM -x,-y,-z\n"), "P n m a ",
      "P -1    ");
  ASSERT_TRUE(read_text(text)) << message(1);
  EXPECT_EQ(ms().MagMat, -3);
  EXPECT_EQ(ms().N_Ops, 2);
  EXPECT_EQ(ms().Op_Rotation[9], -1) << "the second operator's first row is -x";
}

// A phase without atoms reads the multiple-cell transformation after its
// (empty) atom block; the writer writes it there.
TEST_F(MagneticSymmetry, PhaseWithoutAtomsKeepsItsCellTransformation) {
  std::string text = edited(base(), "  -1   0   3   0   0       967.260   0   7   0\n!\n",
                            "  -1   0   3   0   0       967.260   0   7   1\n"
                            "!Jvi Jdi Hel Sol Mom Ter  Brind   RMua    RMub    RMuc   Jtyp  Nsp_Ref Ph_Shift N_Domains\n"
                            "   0   2   0   0   0   0  1.0000  0.0000  0.0000  0.0000    1      0      0      0\n!\n");
  text = edited(text, "MSYM -u,v,w,0.0\n!-------> Profile",
                "MSYM -u,v,w,0.0\n! Multiple Cell Transformation (origin in old cell)\n"
                "! IT convention : (a',b',c') = (a, b, c) . M \n"
                "  2.0  0.0  0.0  0.0000\n  0.0  1.0  0.0  0.0000\n  0.0  0.0  1.0  0.5000\n!-------> Profile");
  fixed_point(text, "Nat 0, Jdi 2");
  ASSERT_TRUE(read_text(text)) << message(1) << " | " << message(2);
  EXPECT_FLOAT_EQ(Job.Phases(1).Multi_Cell_Matrix(1, 1), 2.0f);
  EXPECT_FLOAT_EQ(Job.Phases(1).Multi_Cell_Origin(3), 0.5f);
  EXPECT_NE(written().find("! Multiple Cell Transformation (origin in old cell)"), std::string::npos);
}

using namespace refine;
using namespace refine::test;

class MagneticDomains : public Pcr_Job_Test {
 protected:
  static std::string with_commands(const std::string& commands) {
    return edited(korv::test::read_file(fixture("phase_lamno3_magnetic.pcr")), "magnetic group Pn'ma'\n",
                  "magnetic group Pn'ma'\nCOMMANDS\n" + commands + "END COMMANDS\n");
  }
};

// The job keeps three domain slots, given out in phase order: the domain
// lines of a fourth phase with domains are ignored whatever they hold, while
// the same unreadable line in the third phase stops the reading.
TEST_F(MagneticDomains, LinesPastTheThirdSlotAreIgnored) {
  const struct {
    const char* what;
    const char* line;
  } cases[] = {
      {"no colon", "MAGDOM u,v,w,0.0 0.7 21.0"},
      {"no populations", "MAGDOM u,v,w,0.0 :"},
      {"an operator that does not read", "MAGDOM q,r,s : 0.7 21.0"},
      {"a readable line", "MAGDOM u,v,w,0.0 : 0.7 21.0"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Job.Phases = korv::Array1<Refine_Phase_Type>(4);
    Job.Magnetic_Domains.assign(3, Magdom_Refine_Type{});
    for (int j = 1; j <= 3; ++j) {
      Job.Phases(j).Magdom_Index = j;
      Job.Magnetic_Domains[static_cast<size_t>(j - 1)].Domain.domain_count = 1;
    }
    korv::FindFMT_Error_Code = 0;
    EXPECT_TRUE(pcr::Read_Domain_Command(4, c.line));
    EXPECT_EQ(korv::FindFMT_Error_Code, 0);
    EXPECT_EQ(Job.Phases(4).Magdom_Index, 0);
    EXPECT_EQ(Job.Magnetic_Domains.size(), 3u);
    EXPECT_EQ(Job.Magnetic_Domains[2].Domain.domain_count, 1);
  }
  Job.Phases = korv::Array1<Refine_Phase_Type>(3);
  for (int j = 1; j <= 3; ++j) Job.Phases(j).Magdom_Index = j;
  EXPECT_FALSE(pcr::Read_Domain_Command(3, "MAGDOM u,v,w,0.0 0.7 21.0"));
  EXPECT_EQ(message(1), " Error reading population of magnetic domains. Phase:   3");

  // A whole job of four magnetic phases with domain lines: the fourth
  // phase's line, without a colon and past column 132, is ignored; the same
  // line in the third phase stops the reading.
  const std::string base = korv::test::read_file(fixture("phase_lamno3_magnetic.pcr"));
  const size_t from = base.find("LaMnO3 A-type"), to = base.find("!  2Th1/TOF1");
  const std::string block = base.substr(from, to - from);
  std::string odd = "MAGDOM u,v,w,0.0 0.7 21.0";
  odd.resize(140, ' ');
  odd += "x";
  auto job = [&](int odd_phase) {
    std::string t = edited(base, "   1   7   1   0   2", "   1   7   4   0   2");
    std::string blocks;
    for (int j = 1; j <= 4; ++j)
      blocks += edited(block, "magnetic group Pn'ma'\n",
                       "magnetic group Pn'ma'\nCOMMANDS\n" +
                           (j == odd_phase ? odd : std::string("MAGDOM u,v,w,0.0 : 1.0 0.0")) + "\nEND COMMANDS\n");
    return edited(t, block, blocks);
  };
  ASSERT_TRUE(read_text(job(4))) << message(1) << " | " << message(2);
  EXPECT_EQ(Job.Phases(3).Magdom_Index, 3);
  EXPECT_EQ(Job.Phases(4).Magdom_Index, 0);
  EXPECT_EQ(Job.Magnetic_Domains.size(), 3u);
  EXPECT_FALSE(read_text(job(3)));
  EXPECT_EQ(message(1), " Magnetic domain line passes column 132 (its values would be cut). Phase:   3");
}

TEST_F(MagneticDomains, DomainLinesWithAndWithoutChirality) {
  const std::string text = with_commands(
      "MAGDOM u,v,w,0.0 : 0.7 21.0\n"
      "MAGDOM -u,-v,-w,0.5 : 0.2 0.1 31.0 41.0\n"
      "MAGDOMT -x,-y,z+1/2 : 0.1 0.0 51.0 61.0\n");
  fixed_point(text, "three domains");
  ASSERT_TRUE(read_text(text)) << message(1);
  ASSERT_EQ(Job.Phases(1).Magdom_Index, 1);
  ASSERT_EQ(Job.Magnetic_Domains.size(), 1u);
  const Magdom_Refine_Type& rec = Job.Magnetic_Domains[0];
  const korv::Magnetic_Domain_Type& d = rec.Domain;
  EXPECT_EQ(d.domain_count, 3);
  EXPECT_TRUE(d.chirality);  // the phase 0.5 of the second line
  EXPECT_TRUE(d.xyz_form);
  EXPECT_FALSE(d.twin);
  EXPECT_EQ(d.domain_matrices(2)(1, 1), -1);
  EXPECT_EQ(d.domain_matrices(3)(3, 3), 1);
  EXPECT_FLOAT_EQ(d.domain_translations(3, 3), 0.5f);
  EXPECT_FLOAT_EQ(d.domain_translations(3, 2), 0.0f);
  // The first line, read before chirality, has one population.
  EXPECT_FLOAT_EQ(d.populations(1, 1), 0.7f);
  EXPECT_FLOAT_EQ(d.populations(2, 1), 0.0f);
  EXPECT_FLOAT_EQ(rec.Mpop(1, 1), 21.0f);
  EXPECT_FLOAT_EQ(d.populations(2, 2), 0.1f);
  EXPECT_FLOAT_EQ(rec.Mpop(2, 2), 41.0f);
  EXPECT_FLOAT_EQ(rec.Mpop(1, 3), 51.0f);
  // Written: each line in the form it was read, the last codeword 0.
  const std::string w = written();
  EXPECT_NE(w.find("COMMANDS\nMAGDOM u,v,w,0.0 :   0.70000   21.00\n"
                   "MAGDOM -u,-v,-w,0.5 :   0.20000   0.10000   31.00   41.00\n"
                   "MAGDOMT -x,-y,z+1/2 :   0.10000   0.00000   51.00    0.00\nEND COMMANDS\n"),
            std::string::npos)
      << w;
  // A twin mark after the values is kept.
  const std::string twin = with_commands("MAGDOM u,v,w,0.0 : 0.6 0.0 TWIN\nMAGDOM -u,v,w,0.0 : 0.4 0.0\n");
  fixed_point(twin, "twin");
  ASSERT_TRUE(read_text(twin));
  EXPECT_TRUE(Job.Magnetic_Domains[0].Domain.twin);
  EXPECT_NE(written().find("MAGDOM u,v,w,0.0 :   0.60000    0.00    TWIN\n"), std::string::npos) << written();
  // Populations that do not read.
  EXPECT_FALSE(read_text(with_commands("MAGDOM u,v,w,0.0 : 0.7\n")));
  EXPECT_EQ(message(1), " Error reading population of magnetic domains. Phase:   1");
}

// A population (F10.5) or codeword (F8.2) too wide for its field is read
// and written back after the colon whole, never as stars: the file reads
// back.
TEST_F(MagneticDomains, PopulationTooWideForItsFieldIsWrittenBackWhole) {
  struct Case {
    const char* what;
    std::string commands;
    bool too_wide;  // for the field it is written back in
  };
  const std::string second = "MAGDOM -u,v,w,0.0 : 0.4 0.0\n";
  const std::vector<Case> cases = {
      {"population 999.5 fits", "MAGDOM u,v,w,0.0 : 999.5 21.0\n" + second, false},
      {"population 123456.5", "MAGDOM u,v,w,0.0 : 123456.5 21.0\n" + second, true},
      {"codeword 9999.0 fits", "MAGDOM u,v,w,0.0 : 0.6 9999.0\n" + second, false},
      {"codeword 1234567.0", "MAGDOM u,v,w,0.0 : 0.6 1234567.0\n" + second, true},
      {"second population of a chiral slot",
       "MAGDOM u,v,w,0.5 : 0.6 654321.0 21.0 31.0\nMAGDOM -u,v,w,0.0 : 0.4 0.1 0.0 0.0\n", true},
  };
  for (const Case& c : cases) {
    for (bool written_back : {true, false}) {
      SCOPED_TRACE(std::string(c.what) + (written_back ? ", Pcr 1" : ", Pcr 0"));
      std::string t = with_commands(c.commands);
      if (!written_back) t = edited(t, "   0   0   1   0   1   0   4", "   0   0   1   0   0   0   4");
      ASSERT_TRUE(read_text(t)) << message(1) << " | " << message(2);
      if (written_back) {
        // the run writes a value too wide for its field whole: it reads back
        const Control_File_Values_Whole_Scope whole;
        const std::string w = written();
        EXPECT_EQ(w.find("**"), std::string::npos) << w;
        EXPECT_TRUE(read_text(w)) << message(1) << " | " << message(2);
      }
    }
  }
}

// A full command block of domain lines, chirality on from the first line:
// every population comes back from the written file.  A line has no
// continuation, so a colon standing so far right that the values written
// after it (36 columns with chirality) pass column 132, where the reader
// cuts the line, is refused by the writer, naming the line; one column
// further left it is written and reads back.
TEST_F(MagneticDomains, ManyDomainsReadBackWholeOrAreRefused) {
  const char* ops[] = {"u,v,w", "-u,-v,-w", "-u,v,w", "u,-v,w", "u,v,-w"};
  std::string commands;
  for (int n = 1; n <= Max_Command_Lines; ++n)
    commands += "MAGDOM " + std::string(ops[(n - 1) % 5]) + (n == 1 ? ",0.5" : ",0.0") + " : " +
                std::to_string(0.01 * n) + " " + std::to_string(0.005 * n) + " 0.0 0.0\n";
  const std::string many = with_commands(commands);
  fixed_point(many, "twenty domains");
  ASSERT_TRUE(read_text(written())) << message(1);
  const korv::Magnetic_Domain_Type& d = Job.Magnetic_Domains[0].Domain;
  ASSERT_EQ(d.domain_count, Max_Command_Lines);
  EXPECT_TRUE(d.chirality);
  for (int n = 1; n <= Max_Command_Lines; ++n) {
    EXPECT_NEAR(d.populations(1, n), 0.01 * n, 1e-6) << n;
    EXPECT_NEAR(d.populations(2, n), 0.005 * n, 1e-6) << n;
    EXPECT_EQ(d.domain_matrices(n)(1, 1), n % 5 == 2 || n % 5 == 3 ? -1 : 1) << n;
  }
  EXPECT_EQ(First_Cut_Command_Line(Control_File_Lines()), 0u);

  // Read cut at column 132 the codeword 21.0 would read as 2: refused.
  std::string past = "MAGDOM u,v,w,0.0";
  past.resize(124, ' ');
  EXPECT_FALSE(read_text(with_commands(past + ": 0.75 21.0\n")));
  EXPECT_EQ(message(1), " Magnetic domain line passes column 132 (its values would be cut). Phase:   1");

  auto with_colon_at = [&](size_t column) {
    std::string cmd = "MAGDOM u,v,w,0.5";
    cmd.resize(column - 1, ' ');
    return with_commands(cmd + ": 0.75 0.25 0.0 0.0\nMAGDOM -u,-v,-w,0.0 : 0.1 0.2 0.0 0.0\n");
  };
  for (size_t column : {96u, 97u, 110u}) {
    const bool fits = column + 36 <= static_cast<size_t>(Control_Line_Columns);
    ASSERT_TRUE(read_text(with_colon_at(column))) << column << ": " << message(1);
    const std::string before = korv::test::read_file("job.pcr");
    const Lines lines = Control_File_Lines();
    const size_t cut = First_Cut_Command_Line(lines);
    Job.Options.Pcr = 1;
    korv::FindFMT_Error_Code = 0;
    Write_Control_File();
    EXPECT_FALSE(std::filesystem::exists("job.pcr.tmp")) << column;
    if (fits) {
      EXPECT_EQ(cut, 0u) << column;
      EXPECT_EQ(korv::FindFMT_Error_Code, 0) << column << ": " << message(1);
      ASSERT_TRUE(read_text(korv::test::read_file("job.pcr"))) << column << ": " << message(1);
      EXPECT_FLOAT_EQ(Job.Magnetic_Domains[0].Domain.populations(1, 1), 0.75f) << column;
      EXPECT_FLOAT_EQ(Job.Magnetic_Domains[0].Domain.populations(2, 1), 0.25f) << column;
      EXPECT_FLOAT_EQ(Job.Magnetic_Domains[0].Domain.populations(2, 2), 0.2f) << column;
    } else {
      ASSERT_GE(cut, 1u) << column;
      EXPECT_EQ(lines[cut - 1].substr(0, 16), "MAGDOM u,v,w,0.5") << column;
      EXPECT_EQ(korv::FindFMT_Error_Code, 100) << column;
      EXPECT_EQ(message(1), "Control file job.pcr not written: line " + std::to_string(cut) +
                                " passes column 132 (values after a MAGDOM colon do not fit)")
          << column;
      EXPECT_EQ(message(2).substr(0, 16), "MAGDOM u,v,w,0.5") << column;
      EXPECT_EQ(korv::test::read_file("job.pcr"), before) << column;
    }
  }
}

TEST_F(MagneticDomains, ThreeSlotsInPhaseOrder) {
  // Four phases with a domain line each; the fourth finds no slot.
  std::string text = korv::test::read_file(fixture("phase_lamno3_magnetic.pcr"));
  const size_t a = text.find("LaMnO3 A-type"), b = text.find("!  2Th1/TOF1");
  const std::string one = text.substr(a, b - a);
  std::string phases;
  for (int k = 1; k <= 4; ++k)
    phases += edited(one, "magnetic group Pn'ma'\n",
                     "magnetic group Pn'ma'\nCOMMANDS\nMAGDOM u,v,w,0.0 : 0." + std::to_string(k) + " 0.0\nEND COMMANDS\n");
  text.replace(a, b - a, phases);
  text = edited(text, "   1   7   1   0   2", "   1   7   4   0   2");
  ASSERT_TRUE(read_text(text)) << message(1) << " | " << message(2);
  for (int k = 1; k <= 4; ++k) EXPECT_EQ(Job.Phases(k).Magdom_Index, k <= 3 ? k : 0) << k;
  ASSERT_EQ(Job.Magnetic_Domains.size(), 3u);
  EXPECT_FLOAT_EQ(Job.Magnetic_Domains[2].Domain.populations(1, 1), 0.3f);
  fixed_point(text, "four phases");
}


}  // namespace refine_control_file_magnetic_symmetry_test

namespace refine_control_file_magnetic_symmetry_test {

// Magnetic matrices are found in the whole rotation table, whatever the
// family of the phase: a hexagonal phase (Laue 11) takes the three-fold
// rotation about the cube diagonal (w,u,v), which only the cubic family
// holds, and a cubic phase takes the hexagonal six-fold (u-v,u,w).
TEST_F(MagneticSymmetry, MatricesOfEitherFamily) {
  struct Case {
    std::string what, heading, symbol, msym;
    korv::Mat3i want;
  };
  const std::vector<Case> cases = {
      {"hexagonal phase, cubic matrix", "!Nsym Cen Laue MagMat\n   1   1  11   1\n", "P 6                      <--",
       "MSYM w,u,v,0.0\n", korv::Mat3i::from_rows({{0, 0, 1}, {1, 0, 0}, {0, 1, 0}})},
      {"cubic phase, hexagonal matrix", "!Nsym Cen Laue MagMat\n   1   1   1   1\n", "P 1                      <--",
       "MSYM u-v,u,w,0.0\n", korv::Mat3i::from_rows({{1, -1, 0}, {1, 0, 0}, {0, 0, 1}})},
  };
  for (const Case& c : cases) {
    std::string text = with_operators(c.heading, "SYMM x,y,z\n" + c.msym);
    text = edited(text, "P n m a                  <--", c.symbol);
    ASSERT_TRUE(read_text(text)) << c.what << ": " << message(1) << " | " << message(2);
    EXPECT_EQ(mag_matrix(1), c.want) << c.what;
  }
}

// A magnetic matrix that is no rotation of the table stops the reading with
// the rotation search's own words, then the reason, then the line that
// holds the matrix (not the operator's line before it).  u+v,v,w is a
// shear: no point-group operation of either family.
TEST_F(MagneticSymmetry, MatrixOutsideTheTableNamesItsOwnLine) {
  const std::string search =
      " Try to re-write your S.O. using a rotational part identical to a S.O. of the space group P m -3 m or P 6/m m m";
  const std::string shear_row = "   1   1   0   0   1   0   0   0   1    0.000000";
  struct Case {
    std::string what, text, line;
  };
  auto one_operator = [&](const std::string& isy, const std::string& ops) {
    return edited(edited(with_operators("!Nsym Cen Laue MagMat\n   1   1   1   1\n", ops), "  -1   0   3   0",
                         "  -1   0   " + isy + "   0"),
                  "P n m a ", "P 1     ");
  };
  const std::vector<Case> cases = {
      {"text form, second operator", edited(base(), "MSYM u,v,-w,0.0", "MSYM u+v,v,-w,0.0"), " MSYM u+v,v,-w,0.0"},
      {"rows", one_operator("1", "!S11 S12 S13     T1        S21 S22 S23     T2    S31 S32 S33       T3\n"
                                 "   1   0   0    0.000000   0   1   0    0.000000   0   0   1    0.000000\n" +
                                     shear_row + "\n"),
       " " + shear_row.substr(3)},  // the line as read, left-adjusted
      {"Shubnikov line", one_operator("2", "SHUB x,y,z u+v,v,w\n"), " SHUB x,y,z u+v,v,w"},
      // x+1/2,y+1/2,z+1/2 is the body-centring copy of x,y,z in I m m m:
      // not listed again, but its matrix is looked up all the same
      {"centring copy", edited(with_operators("!Nsym Cen Laue MagMat\n   2   1   3   1\n",
                                              "SYMM x,y,z\nMSYM u,v,w,0.0\n"
                                              "SYMM x+1/2,y+1/2,z+1/2\nMSYM u+v,v,w,0.0\n"),
                               "P n m a ", "I m m m "),
       " MSYM u+v,v,w,0.0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_FALSE(read_text(c.text));
    EXPECT_EQ(korv::FindFMT_Error_Code, 100);
    EXPECT_EQ(message(1), search);
    EXPECT_EQ(message(2), " Matrix not in the rotation table; phase   1");
    EXPECT_EQ(message(3), c.line);
  }
}

// A lattice letter that has no translations of its own (X, Z without
// centring vectors) leaves the lattice primitive in a magnetic phase as in
// any other: the phase reads on and its group is the operators read.  The
// eight operators of P n m a (International Tables Vol. A, No. 62) are all
// listed, none a centring copy, and the lattice factor is 1.
TEST_F(MagneticSymmetry, LatticeLetterWithoutTranslationsReadsOn) {
  struct Case {
    std::string what, jbt, symbol;
  };
  const std::vector<Case> cases = {
      {"magnetic, X", "  -1", "X n m a                  <--"},
      {"magnetic, Z", "  -1", "Z n m a                  <--"},
      {"non-magnetic, X", "   0", "X n m a                  <--"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string text = edited(base(), "P n m a                  <--", c.symbol);
    text = edited(text, "  -1   0   3   0", c.jbt + "   0   3   0");
    if (c.jbt != "  -1") {  // operator lines only
      for (size_t at = text.find("MSYM"); at != std::string::npos; at = text.find("MSYM")) text.erase(at, text.find('\n', at) + 1 - at);
    }
    ASSERT_TRUE(read_text(text)) << message(1) << " | " << message(2);
    const Refine_Phase_Type& ph = Job.Phases(1);
    EXPECT_EQ(ph.Nsym, 8);
    EXPECT_FLOAT_EQ(ph.Sym_Factor, 1.0f);
    EXPECT_EQ(ph.SpG.Multiplicity, 8);
    if (c.jbt == "  -1") {
      EXPECT_EQ(ms().N_Ops, 8);
      // the n glide's matrix u,v,-w as given
      EXPECT_EQ(mag_matrix(2), korv::Mat3i::from_rows({{1, 0, 0}, {0, 1, 0}, {0, 0, -1}}));
    }
  }
}

// Only "gen" or "GEN" at the head of the first operator line makes the
// operators generators; any other mix of cases gives them as the list.
TEST_F(MagneticSymmetry, GeneratorsOnlyWhenTheFirstWordIsGenOrGEN) {
  struct Case {
    std::string word;
    bool generators;
  };
  const std::vector<Case> cases = {{"GEN ", true}, {"gen ", true}, {"Gen ", false}, {"gEn ", false}, {"SYMM", false}};
  for (const bool magnetic : {true, false}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(c.word + (magnetic ? " magnetic" : " non-magnetic"));
      // the identity and the two-fold axis along z: a group of order 2,
      // whether closed from generators or taken as listed
      const std::string ops = c.word + " x,y,z\n" + (magnetic ? "MSYM u,v,w,0.0\n" : "") + c.word + " -x,-y,z\n" +
                              (magnetic ? "MSYM -u,-v,w,0.0\n" : "");
      std::string text = edited(with_operators("!Nsym Cen Laue MagMat\n   2   1   2   1\n", ops), "P n m a ", "P 1 1 2 ");
      if (!magnetic) text = edited(text, "  -1   0   3   0", "   0   0   3   0");
      ASSERT_TRUE(read_text(text)) << message(1) << " | " << message(2);
      EXPECT_EQ(Job.Phases(1).Group_From_Generators, c.generators);
      EXPECT_EQ(Job.Phases(1).SpG.Multiplicity, 2);
    }
  }
}

// Generators with translations of 1/7 along a, b and c close to 7^3 = 343
// lattice translations, more than a group holds: the group does not build,
// and the reading stops with the symmetry library's reason and the symbol,
// in a magnetic phase and in a phase of atoms alike.
TEST_F(MagneticSymmetry, GroupThatDoesNotBuildStopsTheReading) {
  for (const bool magnetic : {true, false}) {
    SCOPED_TRACE(magnetic ? "magnetic" : "non-magnetic");
    const std::string msym = magnetic ? "MSYM u,v,w,0.0\n" : "";
    const std::string ops = "GEN  x+1/7,y,z\n" + msym + "GEN  x,y+1/7,z\n" + msym + "GEN  x,y,z+1/7\n" + msym;
    std::string text = edited(with_operators("!Nsym Cen Laue MagMat\n   3   1   1   1\n", ops), "P n m a ", "P 1     ");
    if (!magnetic) text = edited(text, "  -1   0   3   0", "   0   0   3   0");
    EXPECT_FALSE(read_text(text));
    EXPECT_EQ(korv::FindFMT_Error_Code, 100);
    const std::string why = " Symmetry error in phase  1: Too many centring translations";
    EXPECT_EQ(message(1).substr(0, why.size()), why);
    EXPECT_EQ(message(2), " P 1");
  }
}

}  // namespace refine_control_file_magnetic_symmetry_test
