// Hostile inputs to the executable: the example with a k component or a
// coordinate that is not finite or far outside any cell, and codes whose
// file is missing.  Each run is refused with its cause and line, status 1,
// and leaves its input as it was.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "korv_test_files.h"
#include "korv_test_programs.h"

namespace symmodes_hostile_test {

using korv::test::read_file;
using korv::test::write_file;

std::string example() { return read_file(std::string(SYMMODES_EXAMPLES) + "/lamno3.smb"); }

// The example with its first `from` replaced by `to`.
std::string mutated(const std::string& from, const std::string& to) {
  std::string text = example();
  const size_t at = text.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  if (at != std::string::npos) text.replace(at, from.size(), to);
  return text;
}

struct Hostile_Case {
  const char* what;
  std::string from, to;
  std::string said;  // the refusal, with the line it names
};

const std::string kvec = "KVEC    0.00000   0.00000   0.00000 GM";
const std::string atom = "ATOM Mn   Mn      0.00000   0.00000   0.50000";
const std::string k_refused = "The propagation vector must be finite, components smaller than 16777216 in size: ";
const std::string x_refused = "Coordinates must be finite and smaller than 16777216 in size: ";
const std::string line3 = " (file hostile.smb, line 3)", line5 = " (file hostile.smb, line 5)";

TEST(SymmodesHostile, BadNumbersAreRefusedWithTheirLine) {
  const std::vector<Hostile_Case> cases = {
      {"k of 1e39", kvec, "KVEC 1e39 0 0 GM", k_refused + "KVEC 1e39 0 0 GM" + line3},
      {"k of inf", kvec, "KVEC 0 inf 0 GM", k_refused + "KVEC 0 inf 0 GM" + line3},
      {"k of -inf", kvec, "KVEC 0 0 -inf GM", k_refused + "KVEC 0 0 -inf GM" + line3},
      {"k of NaN", kvec, "KVEC nan 0 0 GM", k_refused + "KVEC nan 0 0 GM" + line3},
      // From 2^24 on a component has no fraction left (16777217 reads as 16777216).
      {"k of 2^24", kvec, "KVEC 0 -16777216 0 GM", k_refused + "KVEC 0 -16777216 0 GM" + line3},
      {"x of -inf", atom, "ATOM Mn Mn -inf 0 0.5", x_refused + "ATOM Mn Mn -inf 0 0.5" + line5},
      {"y of NaN", atom, "ATOM Mn Mn 0 nan 0.5", x_refused + "ATOM Mn Mn 0 nan 0.5" + line5},
      {"z of 2^24", atom, "ATOM Mn Mn 0 0 16777216", x_refused + "ATOM Mn Mn 0 0 16777216" + line5},
      {"x of -3e7", atom, "ATOM Mn Mn -3e7 0 0.5", x_refused + "ATOM Mn Mn -3e7 0 0.5" + line5},
      {"y of 1e39", atom, "ATOM Mn Mn 0 1e39 0.5", x_refused + "ATOM Mn Mn 0 1e39 0.5" + line5},
      {"inf brought into the cell", "BASIR AXIAL\n" + atom, "BASIR AXIAL CELL\nATOM Mn Mn inf 0 0.5",
       x_refused + "ATOM Mn Mn inf 0 0.5" + line5},
      {"a sublattice position of NaN", atom, "SUBL Mn 2\nAt   0 0 0.5\nAt   nan 0.5 0",
       x_refused + "At   nan 0.5 0 (file hostile.smb, line 7)"},
      {"a sublattice position of 1e30", atom, "SUBL Mn 1\nAt   1e30 0 0.5",
       x_refused + "At   1e30 0 0.5 (file hostile.smb, line 6)"},
      {"an operator count of 1e39", kvec, "LITTLE_GROUP 1e39 1 1\n" + kvec, "at most 48 operators"},
      {"an operator count of NaN", kvec, "LITTLE_GROUP nan 1 1\n" + kvec, "at most 48 operators"},
      {"a sublattice count of NaN", atom, "SUBL Mn nan\nAt   0 0 0.5", "1 to 48 positions"},
  };
  for (const Hostile_Case& c : cases) {
    SCOPED_TRACE(c.what);
    const korv::test::Scratch_Dir dir("symmodes_hostile");
    write_file((dir.path / "hostile.smb").string(), mutated(c.from, c.to));
    // Results of an earlier run must survive the refusal.
    write_file((dir.path / "hostile.bsr").string(), "the listing of an earlier run\n");
    write_file((dir.path / "hostile.fp").string(), "the block of an earlier run\n");
    const korv::test::Program_Run r = korv::test::run_program(SYMMODES_EXE, {"hostile.smb"}, dir.path);
    EXPECT_EQ(r.status, 1) << r.output;
    EXPECT_NE(r.output.find(c.said), std::string::npos) << r.output;
    EXPECT_EQ(r.output.find("Normal End"), std::string::npos) << r.output;
    // The input as it was; the listing and block file of this run up to
    // the stop.
    EXPECT_EQ(read_file((dir.path / "hostile.smb").string()), mutated(c.from, c.to));
    EXPECT_NE(read_file((dir.path / "hostile.bsr").string()).find("+++ PROGRAM:Symmodes"), std::string::npos);
    EXPECT_NE(read_file((dir.path / "hostile.fp").string()).find("   Output of SymMODES for Pravelin"),
              std::string::npos);
  }
}

// A k just beyond 10 runs: k and k + (0,-10,0) differ by a vector of the
// reciprocal lattice of P n m a, so both give the same basis vectors
// (International Tables A, the reduction of k to the first zone).
TEST(SymmodesHostile, KJustBeyondTenRunsAsItsEquivalentVector) {
  auto basis_lines = [](const char* k) {
    const korv::test::Scratch_Dir dir("symmodes_far_k");
    write_file((dir.path / "far.smb").string(), mutated(kvec, std::string("KVEC ") + k + " GM"));
    const korv::test::Program_Run r = korv::test::run_program(SYMMODES_EXE, {"far"}, dir.path);
    EXPECT_EQ(r.status, 0) << k << r.output;
    EXPECT_NE(r.output.find("Normal End"), std::string::npos) << k << r.output;
    std::istringstream listing(read_file((dir.path / "far.bsr").string()));
    std::vector<std::string> v;
    for (std::string line; std::getline(listing, line);)
      if (line.rfind(" BsV(", 0) == 0) v.push_back(line);
    return v;
  };
  const std::vector<std::string> far = basis_lines("0 -10.01 0"), near = basis_lines("0 -0.01 0");
  EXPECT_FALSE(far.empty());
  EXPECT_EQ(far, near);
}

TEST(SymmodesHostile, NumbersAtTheLimitsStillRun) {
  // The bounds are inclusive, and a far image is reduced into the cell.
  const std::vector<Hostile_Case> cases = {
      {"k of 10", kvec, "KVEC 10 0 -10 GM", ""},
      {"coordinates of +-10", atom, "ATOM Mn Mn 10 -10 9.75", ""},
      {"coordinates of +-10 brought into the cell", "BASIR AXIAL\n" + atom, "BASIR AXIAL CELL\nATOM Mn Mn -10 10 9.75", ""},
      // A position a few cells away is no fault: its images are listed as they are.
      {"coordinates of 12.25 and -11", atom, "ATOM Mn Mn 12.25 -11 9.75", ""},
      // The Mn site 4b of P n m a (International Tables A, group 62) twelve cells along -a.
      {"a sublattice twelve cells away", atom,
       "SUBL Mn 4\nAt   -12 0 0.5\nAt   -11.5 0 0\nAt   -12 0.5 0.5\nAt   -11.5 0.5 0", ""},
  };
  for (const Hostile_Case& c : cases) {
    SCOPED_TRACE(c.what);
    const korv::test::Scratch_Dir dir("symmodes_limits");
    write_file((dir.path / "edge.smb").string(), mutated(c.from, c.to));
    const korv::test::Program_Run r = korv::test::run_program(SYMMODES_EXE, {"edge"}, dir.path);
    EXPECT_EQ(r.status, 0) << r.output;
    EXPECT_NE(r.output.find("Normal End"), std::string::npos) << r.output;
    // No column of the listing overflows, but for the explanation's k line,
    // whose F8.5 fields hold 10 and not -10 (the listing's layout).
    std::istringstream listing(read_file((dir.path / "edge.bsr").string()));
    int k_lines = 0, starred_vectors = 0;
    for (std::string line; std::getline(listing, line);) {
      if (line.rfind("       In the present case k = (", 0) == 0) {
        ++k_lines;
        const std::string k10 = "       In the present case k = (10.00000, 0.00000,********)";
        if (c.what == std::string("k of 10")) {
          EXPECT_EQ(line.substr(0, k10.size()), k10);
        } else {
          EXPECT_EQ(line.find("***"), std::string::npos) << line;
        }
        continue;
      }
      // The returning vectors of the far sublattice (24 cells back) do not fit
      // their F4.1 fields either.
      // So does the constants list's k line (F8.5 too).
      if (c.what == std::string("k of 10") && line.rfind(" The propagation vector is k=(", 0) == 0) {
        EXPECT_EQ(line, " The propagation vector is k=(10.00000, 0.00000,********)");
        continue;
      }
      const bool far = c.what == std::string("a sublattice twelve cells away");
      if (far && line.rfind("      Vector:", 0) == 0) {
        starred_vectors += line.find("****") != std::string::npos ? 1 : 0;
        continue;
      }
      EXPECT_EQ(line.find("***"), std::string::npos) << line;
    }
    EXPECT_GT(k_lines, 0);
    if (c.what == std::string("a sublattice twelve cells away")) {
      EXPECT_GT(starred_vectors, 0);
    }
  }
}

TEST(SymmodesHostile, AMissingInputIsNamed) {
  // The message names the files looked for, and the run goes on with no
  // input to the KVEC check, writing the files of its code where it can.
  const korv::test::Scratch_Dir dir("symmodes_missing");
  write_file((dir.path / "other.smb").string(), example());
  const struct {
    const char* what;
    const char* arg;
    const char* said;
    const char* listing;  // written, or none where its folder is missing
  } cases[] = {
      {"a code without its files", "lamno3", "(neither lamno3.klf nor lamno3.smb exists)", "lamno3.bsr"},
      {"a file name", "lamno3.smb", "(the file lamno3.smb does not exist)", "lamno3.bsr"},
      {"a file in a missing folder", "gone/other.smb", "(the file gone/other.smb does not exist)", nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove(dir.path / "lamno3.bsr");
    const korv::test::Program_Run r = korv::test::run_program(SYMMODES_EXE, {c.arg}, dir.path);
    EXPECT_EQ(r.status, 1) << r.output;
    EXPECT_NE(r.output.find(c.said), std::string::npos) << r.output;
    EXPECT_NE(r.output.find(" => Calculation of IRreps omitted ... no KVEC keyword given! "), std::string::npos)
        << r.output;
    if (c.listing)
      EXPECT_NE(read_file((dir.path / c.listing).string()).find("no KVEC keyword given"), std::string::npos);
    else
      EXPECT_FALSE(std::filesystem::exists(dir.path / "gone"));
  }
  EXPECT_EQ(read_file((dir.path / "other.smb").string()), example());
}

}  // namespace symmodes_hostile_test
