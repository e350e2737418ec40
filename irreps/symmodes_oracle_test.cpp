// The program's groups, irreps and basis functions against independent code:
// the program writes its tables to a dump file, and testdata/symmodes_oracle.py
// checks them with numpy and spglib on LaMnO3 (P n m a, filled into its cell
// by gemmi): G_k against the rotations of spglib's operations that keep k,
// D(g1) D(g2) = exp(2 pi i k.dt) D(g1 g2) for every pair, unitary matrices,
// and the basis functions of each irrep spanning a space that the operators
// keep, on which they act with N_nu times the irrep's characters.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>

#include "korv_io_units.h"
#include "korv_test_files.h"
#include "korv_test_oracle.h"
#include "korv_test_shell.h"
#include "symmodes_driver.h"

namespace symmodes_oracle_test {

namespace fs = std::filesystem;

// The "name value" lines the script prints.
std::map<std::string, double> run_checks(const std::string& dump, const std::string& structure) {
  std::map<std::string, double> r;
  const std::string cmd = "/usr/bin/python3 " + korv::test::shell_quoted(KORV_TEST_DATA_DIR "/symmodes_oracle.py") +
                          " " + korv::test::shell_quoted(dump) + " " + korv::test::shell_quoted(structure) + " 2>&1";
  FILE* p = popen(cmd.c_str(), "r");
  if (!p) return r;
  char name[64];
  double v = 0;
  while (std::fscanf(p, "%63s %lf", name, &v) == 2) r[name] = v;
  pclose(p);
  return r;
}

TEST(SymmodesOracle, LittleGroupIrrepsAndBasisFunctionsOfLaMnO3) {
  for (const char* m : {"numpy", "spglib", "gemmi"})
    if (!korv_test_oracle::have_module(m)) GTEST_SKIP() << "python3-" << m << " absent";
  korv::test::Scratch_Dir dir("symmodes_oracle");
  const std::string structure = (dir.path / "lamno3.txt").string();
  korv::test::write_file(structure,
                         "5.5367 7.6945 5.7473 90 90 90\nP n m a\n0.045 0.25 -0.01 La\n0.0 0.0 0.5 Mn\n"
                         "0.49 0.25 0.07 O\n0.302 0.04 0.722 O\n");
  struct Case {
    const char* k;  // and its point: Gamma, the zone-boundary points, lines
    const char* vectors;
  };
  const Case cases[] = {{"0 0 0", "AXIAL"},       {"0.5 0 0", "AXIAL"}, {"0.5 0 0.5", "AXIAL"},
                        {"0.5 0.5 0.5", "AXIAL"}, {"0.3 0 0", "AXIAL"}, {"0 0.35 0", "POLAR"},
                        {"0.25 0.5 0", "AXIAL"},  {"0 0.5 0.5", "POLAR"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("k = ") + c.k + " " + c.vectors);
    const std::string input = (dir.path / "job.smb").string(), dump = (dir.path / "job.dump").string();
    korv::test::write_file(input, std::string("TITLE LaMnO3\nSPGR P n m a\nKVEC ") + c.k + " K\nBASIR " + c.vectors +
                                      "\nATOM Mn Mn 0.0 0.0 0.5\nATOM La La 0.045 0.25 -0.01\n"
                                      "ATOM O O 0.302 0.04 0.722\n");
    fs::remove(dump);
    const fs::path before = fs::current_path();
    fs::current_path(dir.path);
    std::istringstream console;
    constexpr int screen_unit = 3;
    korv::io::open_unit_memory(screen_unit);
    const int status = symmodes::Run_Symmodes("job.smb", console, screen_unit, "job.dump");
    const std::string screen = korv::io::memory_contents(screen_unit);
    korv::io::close_unit(screen_unit);
    fs::current_path(before);
    ASSERT_EQ(status, 0) << screen;
    ASSERT_TRUE(fs::exists(dump));
    const std::map<std::string, double> r = run_checks(dump, structure);
    ASSERT_EQ(r.size(), 5u) << "the oracle script failed";
    EXPECT_EQ(r.at("little_group"), 0.0);
    EXPECT_LT(r.at("multiplier"), 1e-5);
    EXPECT_LT(r.at("unitary"), 1e-5);
    EXPECT_LT(r.at("basis_span"), 1e-5);
    EXPECT_LT(r.at("basis_trace"), 1e-4);
  }
}

}  // namespace symmodes_oracle_test
