// pv2k's run set-up as a user meets it in the listing: the reflections a
// file gives within the pattern's reach (the range and the peak width at
// its end), and the phase symmetry listing of a phase given by operators
// with their magnetic matrices.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "korv_test_files.h"
#include "korv_test_programs.h"

namespace pv2k_setup_test {

namespace fs = std::filesystem;
using Lines = std::vector<std::string>;

// The bundled LaMnO3 job in dir as lamno3.pcr, its lines passed through
// edit first.
void lamno3_job(const fs::path& dir, const std::function<void(Lines&)>& edit) {
  const fs::path ex = fs::path(KORV_EXAMPLES_DIR) / "lamno3";
  for (const char* f : {"lamno3.pcr", "LaMnO3_50k.gsas"})
    fs::copy_file(ex / f, dir / f, fs::copy_options::overwrite_existing);
  Lines lines = korv::test::read_lines((dir / "lamno3.pcr").string());
  edit(lines);
  korv::test::write_lines((dir / "lamno3.pcr").string(), lines);
}

Lines words(const std::string& s) {
  std::istringstream in(s);
  Lines w;
  for (std::string x; in >> x;) w.push_back(x);
  return w;
}

std::string joined(const Lines& w) {
  std::string s;
  for (const std::string& x : w) s += "   " + x;
  return s;
}

// The item line after the n-th comment line that begins with head (n from 1).
std::string& item_line(Lines& lines, const std::string& head, int n = 1) {
  for (size_t i = 0; i + 1 < lines.size(); ++i)
    if (lines[i].rfind(head, 0) == 0 && --n == 0) return lines[i + 1];
  ADD_FAILURE() << "no line " << head;
  return lines.front();
}

// One cycle is enough for what the set-up lists.
void one_cycle(Lines& lines) {
  std::string& l = item_line(lines, "!NCY");
  Lines w = words(l);
  w[0] = "1";
  l = joined(w);
}

int count_of(const Lines& lines, const std::string& want) {
  int n = 0;
  for (const std::string& l : lines) n += l == want;
  return n;
}

// The reflections of a file (Irf 1) are read up to 2theta_max plus the
// peak width there (Wdt times the FWHM, at most 10 degrees).  LaMnO3's
// cell a, b, c = 5.74, 7.665, 5.545 A at lambda 1.5403 A puts (7 3 0) at
// 2theta 161.07 and (7 3 1) at 169.90 degrees, beyond Thmax 167.75.  With
// the phase's U, V, W = 0.1329, -0.1654, 0.1003 and tan(83.875) = 9.3315,
// FWHM = sqrt((U tan + V) tan + W) = 3.183 degrees, times Wdt 10 above the
// 10-degree cap: the limit is 177.75 and (7 3 1) is read; (8 0 0), which
// needs sin(theta) = 1.073, is not.
TEST(Pv2kSetup, ReflectionFileReadToTheWidthBeyondTheRange) {
  const korv::test::Scratch_Dir dir("pv2k_reflection_file");
  lamno3_job(dir.path, [](Lines& lines) {
    one_cycle(lines);
    std::string& l = item_line(lines, "!Nat Dis Ang");
    Lines w = words(l);
    w[7] = "1";  // Irf of phase 1
    l = joined(w);
  });
  korv::test::write_file((dir.path / "lamno31.hkl").string(),
                         "LaMnO3 reflections\n"
                         "!   h   k   l mult\n"
                         " the nuclear reflections\n"
                         "   1   0   1   4\n"
                         "   7   3   0   4\n"
                         "   7   3   1   8\n"
                         "   8   0   0   2\n");
  const korv::test::Program_Run run =
      korv::test::run_program(PV2K_EXE, {"lamno3", "LaMnO3_50k.gsas"}, dir.path, {korv::test::time_limit(120)});
  const Lines out = korv::test::read_lines((dir.path / "lamno3.out").string());
  EXPECT_EQ(count_of(out, " => The Number of Reflections read for phase     1 and pattern#   1 is:   3"), 1)
      << run.output;
}

// Lines from the one that begins with first to the end of the operator table.
Lines symmetry_block(const Lines& out, const std::string& first) {
  Lines block;
  bool in = false;
  for (const std::string& l : out) {
    if (l.rfind(first, 0) == 0) in = true;
    if (!in) continue;
    if (l.rfind("  ------", 0) == 0) break;
    block.push_back(l);
  }
  return block;
}

bool holds(const Lines& lines, const std::string& want) {
  for (const std::string& l : lines)
    if (l == want) return true;
  return false;
}

// The magnetic phase of the LaMnO3 job (Pn'ma', the operators of P n m a
// each with its matrix on the moments) lists its one matrix per operator as
// the control file gives it: MSYM u,v,-w of the second operator is
// (Mx, My, -Mz), -u,v,-w of the third (-Mx, My, -Mz).  Given instead by a
// basis function of moments along a, +-(1, 0, 0) at each operator, it lists
// the basis vector of each operator.
TEST(Pv2kSetup, OperatorsListTheirMagneticMatricesAndBasisVectors) {
  {
    const korv::test::Scratch_Dir dir("pv2k_magnetic_matrices");
    lamno3_job(dir.path, one_cycle);
    korv::test::run_program(PV2K_EXE, {"lamno3", "LaMnO3_50k.gsas"}, dir.path, {korv::test::time_limit(120)});
    const Lines block =
        symmetry_block(korv::test::read_lines((dir.path / "lamno3.out").string()), "  => NUMSPG:  3 NMAGR:");
    ASSERT_FALSE(block.empty());
    EXPECT_EQ(block[0], "  => NUMSPG:  3 NMAGR:  1");
    const Lines want = {"   2: ( 2)   2 ( 0, 0, z) --> (-x,-y, z)     + {  0.5000  0.0000  0.5000}",
                        "      ( 1): ( Mx, My,-Mz)       MPhas:       0.0000",
                        "   3: ( 3)   2 ( 0, y, 0) --> (-x, y,-z)     + {  0.0000  0.5000  0.0000}",
                        "      ( 1): (-Mx, My,-Mz)       MPhas:       0.0000"};
    for (size_t i = 0; i < want.size(); ++i) EXPECT_TRUE(holds(block, want[i])) << want[i];
  }
  const korv::test::Scratch_Dir dir("pv2k_basis_vectors");
  lamno3_job(dir.path, [](Lines& lines) {
    one_cycle(lines);
    Lines out;
    const char* sign[8] = {"1", "1", "-1", "-1", "1", "1", "-1", "-1"};
    int op = 0;
    for (size_t i = 0; i < lines.size(); ++i) {
      const std::string& l = lines[i];
      if (l.rfind("!Nsym Cen Laue MagMat", 0) == 0) {
        out.push_back("! Nsym   Cen  Laue Ireps N_Bas");
        out.push_back("     8     1     3     1     1");
        out.push_back("! Real(0)-Imaginary(1) indicator for Ci");
        out.push_back("  0");
        ++i;  // the old count line
        continue;
      }
      if (l.rfind("MSYM", 0) == 0) {
        out.push_back(std::string("BASR  ") + sign[op++] + " 0 0");
        continue;
      }
      out.push_back(l);
    }
    lines = out;
    // Isy -2 on the magnetic phase's line
    std::string& ph = item_line(lines, "!Nat Dis Ang", 2);
    Lines w = words(ph);
    w[8] = "-2";
    ph = joined(w);
  });
  const korv::test::Program_Run run =
      korv::test::run_program(PV2K_EXE, {"lamno3", "LaMnO3_50k.gsas"}, dir.path, {korv::test::time_limit(120)});
  const Lines block =
      symmetry_block(korv::test::read_lines((dir.path / "lamno3.out").string()), "  => NUMSPG:  3 NMAGR:");
  ASSERT_FALSE(block.empty()) << run.output;
  EXPECT_EQ(block[0], "  => NUMSPG:  3 NMAGR:  1");
  EXPECT_TRUE(holds(block, "   2: ( 2)   2 ( 0, 0, z) --> (-x,-y, z)     + {  0.5000  0.0000  0.5000}"));
  EXPECT_TRUE(holds(block, "   Basis Vectors (Real) : (  1.0000  0.0000  0.0000) "));
  EXPECT_TRUE(holds(block, "   Basis Vectors (Real) : ( -1.0000  0.0000  0.0000) "));
}

}  // namespace pv2k_setup_test
