// The console program on a rigid-body phase: pyromorphite Pb5(PO4)3Cl with
// a one-atom TLS group (Pb1, option -5) and the PO4 tetrahedron as a
// Z-matrix molecule (P1 to P4, option -4), beside halite, as a pattern
// calculation of one cycle.  The groups are set up once per cycle: every
// block of their listing appears once.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "korv_test_files.h"
#include "korv_test_shell.h"

namespace pv2k_rigid_bodies_test {

namespace fs = std::filesystem;

int run_pv2k(const fs::path& dir) {
  const std::string cmd = "cd " + korv::test::shell_quoted(dir.string()) + " && " +
                          korv::test::shell_quoted(PV2K_EXE) + " job job < /dev/null > screen.txt 2>&1";
  const int rc = std::system(cmd.c_str());
  return WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
}

int count(const std::string& text, const std::string& what) {
  int n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

TEST(Pv2kRigidBodies, OneCycleListsEveryGroupBlockOnce) {
  const korv::test::Scratch_Dir dir("pv2k_rigid_bodies");
  korv::test::write_file((dir.path / "job.pcr").string(),
                         korv::test::read_file(std::string(KORV_TEST_DATA_DIR) + "/pyromorphite_rigid_calc.pcr"));
  ASSERT_EQ(run_pv2k(dir.path), 0) << korv::test::read_file((dir.path / "screen.txt").string());
  const std::string out = korv::test::read_file((dir.path / "job.out").string());
  const std::string sum = korv::test::read_file((dir.path / "job.sum").string());
  const std::string screen = korv::test::read_file((dir.path / "screen.txt").string());
  struct Case {
    const char* file;
    const std::string* text;
    const char* block;
    int times;
  } cases[] = {
      // the molecule as Z-matrix, Cartesian and fractional molecule
      {"job.out", &out, "=>  MOLECULE of name :  RGB_P", 3},
      {"job.out", &out, "==========> Phase  1", 1},
      {"screen", &screen, "==========> Phase  1", 1},
      {"job.out", &out, " ==> Standard option : rigid-body group Pb Nr  1", 1},
      {"screen", &screen, " ==> Standard option : rigid-body group Pb Nr  1", 1},
      // one atom: the centre of mass is Pb1 itself
      {"job.out", &out, " ==> TLS option: coord. of centre of mass: 0.333 0.667 0.006", 1},
      {"screen", &screen, " ==> TLS option: coord. of centre of mass:  0.333  0.667  0.006", 1},
      {"job.out", &out, " => Diagonalization of T-tensor(100xAngstroms**2) of RBG no. 1(Pb)", 1},
      {"job.out", &out, " => Diagonalization of L-tensor(degrees**2) of RBG no. 1(Pb)", 1},
      // the one cycle is the last: the summary takes the analysis
      {"job.sum", &sum, " => TL-tensors of RBG defined for the refined phase(s) below:", 1},
      {"job.sum", &sum, " => Diagonalization of T-tensor(100xAngstroms**2) of RBG no. 1(Pb)", 1},
      {"job.sum", &sum, " => Diagonalization of L-tensor(degrees**2) of RBG no. 1(Pb)", 1},
      // T = L = 0: three zero eigenvalues each
      {"job.sum", &sum, "       0.0000   ----", 6},
  };
  for (const Case& c : cases) EXPECT_EQ(count(*c.text, c.block), c.times) << c.file << ": " << c.block;
}

}  // namespace pv2k_rigid_bodies_test
