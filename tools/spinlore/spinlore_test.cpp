// Spinlore on the suite's magnetic database: the lookups (Pn'ma' is BNS
// 62.448; the BNS family of Pnma holds 62.441 to 62.456), the Litvin window,
// and sessions of the program with the results file.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>

#include "korv_magnetic_database.h"
#include "korv_test_files.h"
#include "korv_test_programs.h"
#include "spinlore_browser.h"

namespace spinlore {
namespace spinlore_test {

struct Spinlore_Database : ::testing::Test {
  void SetUp() override {
    setenv("PRAVELIN", KORV_SUITE, 1);
    korv::Load_Magnetic_Database_Text();
    ASSERT_FALSE(korv::MagDatabase_Error_Flag) << korv::MagDatabase_Error_Message;
  }
};

std::string spin_trim(const std::string& s) {
  const size_t b = s.find_last_not_of(' ');
  return b == std::string::npos ? std::string() : s.substr(0, b + 1);
}

TEST_F(Spinlore_Database, LookupsAgreeWithTheTables) {
  const int by_label = Find_BNS_Label("62.448");
  ASSERT_NE(by_label, 0);
  EXPECT_EQ(spin_trim(korv::Magnetic_Groups(by_label).bns_symbol), "Pn'ma'");
  EXPECT_EQ(Find_BNS_Symbol("Pn'ma'"), by_label);
  EXPECT_EQ(Find_BNS_Symbol("pn'ma'"), 0);  // exact, case-sensitive
  // The OG label is built from the three number parts without blanks.
  const korv::Magnetic_Group_Entry_Type& e = korv::Magnetic_Groups(by_label);
  const std::string og = std::to_string(e.og_num(1)) + "." + std::to_string(e.og_num(2)) + "." + std::to_string(e.og_num(3));
  EXPECT_EQ(Find_OG_Label(og), by_label);
  EXPECT_EQ(Find_OG_Label(std::to_string(e.og_num(1)) + ". " + std::to_string(e.og_num(2)) + "." + std::to_string(e.og_num(3))), 0);
  // Litvin numbers are searched in a window of 180 either side.
  int lo = 0, hi = 0;
  EXPECT_NE(Find_Litvin(1651, lo, hi), 0);
  EXPECT_EQ(lo, 1471);
  EXPECT_EQ(hi, 1651);
  EXPECT_EQ(korv::Magnetic_Groups(Find_Litvin(1, lo, hi)).og_num(3), 1);
  EXPECT_EQ(lo, 1);
  EXPECT_EQ(hi, 181);
  EXPECT_EQ(korv::Magnetic_Groups(Find_Litvin(e.og_num(3), lo, hi)).og_num(3), e.og_num(3));
}

// Every Litvin number of the database is found, and names the group that
// spglib's magnetic tables give that OG number, with its BNS number (some
// groups of type 4 lie more than 180 rows from their number).
TEST_F(Spinlore_Database, EveryLitvinNumberIsFoundAsSpglibNumbersIt) {
  if (std::system("/usr/bin/python3 -c 'import spglib' >/dev/null 2>&1") != 0) GTEST_SKIP() << "spglib not available";
  const char* script =
      "/usr/bin/python3 -c \""
      "import spglib\n"
      "def f(t, k):\n"
      "    return t[k] if isinstance(t, dict) else getattr(t, k)\n"
      "for n in range(1, 1652):\n"
      "    t = spglib.get_magnetic_spacegroup_type(n)\n"
      "    print(f(t, 'og_number'), f(t, 'bns_number'))\n"
      "\" 2>&1";
  FILE* p = popen(script, "r");
  ASSERT_NE(p, nullptr);
  std::string out;
  char buf[4096];
  while (size_t k = fread(buf, 1, sizeof buf, p)) out.append(buf, k);
  ASSERT_EQ(pclose(p), 0) << out.substr(0, 500);
  std::istringstream in(out);
  std::string og, bns;
  int rows = 0, far = 0;
  while (in >> og >> bns) {
    ++rows;
    const int litvin = std::stoi(og.substr(og.rfind('.') + 1));
    int lo = 0, hi = 0;
    const int i = Find_Litvin(litvin, lo, hi);
    ASSERT_NE(i, 0) << og;
    const korv::Magnetic_Group_Entry_Type& e = korv::Magnetic_Groups(i);
    EXPECT_EQ(std::to_string(e.og_num(1)) + "." + std::to_string(e.og_num(2)) + "." + std::to_string(e.og_num(3)), og);
    EXPECT_EQ(std::to_string(e.bns_num(1)) + "." + std::to_string(e.bns_num(2)), bns) << og;
    if (i < lo || i > hi) ++far;
  }
  EXPECT_EQ(rows, 1651);
  EXPECT_GT(far, 0);  // numbers the window alone missed
}

TEST_F(Spinlore_Database, SessionsOfTheProgram) {
  korv::test::Scratch_Dir dir("spinlore_session");
  const std::string results = (dir.path / "spinlore_results.txt").string();
  // mx,my,mz operators; BNS label 62.448 with no new setting; a wrong option;
  // the BNS family of Pnma; then the end of the input.
  std::istringstream in("2\n5\n62.448\n\n\n9\n\n7\n62\n\n");
  std::ostringstream out;
  Console c{in, out, false};
  EXPECT_EQ(Run_Spinlore(c, results), 0);
  const std::string screen = out.str();
  EXPECT_NE(screen.find(" => Error in the previous command ..."), std::string::npos);
  size_t family = 0;
  for (size_t at = screen.find(" -> Group Number: "); at != std::string::npos; at = screen.find(" -> Group Number: ", at + 1))
    ++family;
  EXPECT_EQ(family, 16u) << screen;  // 62.441 .. 62.456
  EXPECT_NE(screen.find(" BNS: 62.441       Pnma"), std::string::npos) << screen;
  EXPECT_NE(screen.find(" BNS: 62.456"), std::string::npos);
  EXPECT_NE(screen.find("           OG-BNS transformation: "), std::string::npos);
  // The results file holds the one group asked for, with moments as mx,my,mz.
  const std::string file = korv::test::read_file(results);
  EXPECT_NE(file.find("62.448"), std::string::npos) << file.substr(0, 400);
  EXPECT_NE(file.find("Pn'ma'"), std::string::npos);
  EXPECT_NE(file.find("mx"), std::string::npos);
  EXPECT_EQ(file.find("62.449"), std::string::npos);
  // Litvin numbers out of range ask again; a setting of determinant 2 is
  // refused.
  std::istringstream in2("1\n1\n0\n1652\n1\n2a,b,c;0,0,0\n\n0\n");
  std::ostringstream out2;
  Console c2{in2, out2, false};
  EXPECT_EQ(Run_Spinlore(c2, results), 0);
  EXPECT_NE(out2.str().find(" => The number of the Shubnikov group should be between 1 and 1651!"), std::string::npos);
  EXPECT_NE(out2.str().find(" => The transformation matrix should have a determinant equal to ONE!"), std::string::npos)
      << out2.str();
  // A number read in free format: one of any size outside 1..1651 asks
  // again, and only the first item of an answer counts ("5," is Litvin 5).
  std::istringstream in3("1\n1\n5000000\n5, 6\n\n\n0\n");
  std::ostringstream out3;
  Console c3{in3, out3, false};
  EXPECT_EQ(Run_Spinlore(c3, results), 0);
  EXPECT_NE(out3.str().find(" => The number of the Shubnikov group should be between 1 and 1651!"), std::string::npos)
      << out3.str();
  EXPECT_EQ(out3.str().find(" => Error in the previous command ..."), std::string::npos) << out3.str();
  int lo = 0, hi = 0;
  const std::string five = korv::Magnetic_Groups(Find_Litvin(5, lo, hi)).og_label;
  EXPECT_NE(korv::test::read_file(results).find(five.substr(0, five.find_last_not_of(' ') + 1)), std::string::npos);
}

TEST(SpinloreProgram, TheExecutableWithoutADatabaseSaysSo) {
  korv::test::Scratch_Dir dir("spinlore_nodb");
  const korv::test::Program_Run r = korv::test::run_program(SPINLORE_EXE, {}, dir.path, {{"PRAVELIN", dir.path.string()}});
  EXPECT_NE(r.status, 0);
  EXPECT_NE(r.output.find(" ... Error reading the database ...."), std::string::npos) << r.output;
  EXPECT_FALSE(std::filesystem::exists(dir.path / "spinlore_results.txt"));
  // With the suite's database: option 4, Pn'ma', an exit.
  const korv::test::Program_Run run =
      korv::test::run_program(SPINLORE_EXE, {}, dir.path, {{"PRAVELIN", KORV_SUITE}}, "1\n4\nPn'ma'\n\n\n0\n");
  EXPECT_EQ(run.status, 0) << run.output.substr(0, 2000);
  EXPECT_NE(run.output.find("Pn'ma'"), std::string::npos) << run.output.substr(0, 2000);
  EXPECT_NE(korv::test::read_file((dir.path / "spinlore_results.txt").string()).find("Pn'ma'"), std::string::npos);
}

// Starts that end before the session (--help, no database), and a session
// whose results cannot be written (a full disk, status 1), leave an older
// results file byte for byte; every session that starts makes the file
// anew, an empty one when it printed no group.
TEST(SpinloreProgram, OlderResultsKeptUnlessASessionStarts) {
  korv::test::Scratch_Dir dir("spinlore_starts");
  const std::string results = (dir.path / "spinlore_results.txt").string();
  struct Case {
    const char* what;
    std::vector<std::string> args;
    std::string input;
    std::vector<std::pair<std::string, std::string>> env;
    int status;
    const char* left;
  };
  const std::vector<Case> cases = {
      {"--help", {"--help"}, "", {}, 0, "older results\n"},
      {"no database", {}, "", {{"PRAVELIN", dir.path.string()}}, 1, "older results\n"},
      {"a group on a full disk", {}, "1\n4\nPn'ma'\n\n\n0\n", {korv::test::write_fault(0)}, 1, "older results\n"},
      {"only the menu", {}, "1\n0\n", {}, 0, ""},
      {"no input", {}, "", {}, 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    korv::test::write_file(results, "older results\n");
    const auto before = korv::test::folder_files(dir.path);
    std::vector<std::pair<std::string, std::string>> env = {{"PRAVELIN", KORV_SUITE}};
    env.insert(env.end(), c.env.begin(), c.env.end());
    const korv::test::Program_Run r = korv::test::run_program(SPINLORE_EXE, c.args, dir.path, env, c.input);
    EXPECT_EQ(r.status, c.status) << r.output.substr(0, 2000);
    EXPECT_EQ(korv::test::folder_files(dir.path).size(), before.size());
    EXPECT_EQ(korv::test::read_file(results), c.left);
  }
}

// Results that cannot be written say why: the disk is full, or the
// results file's name is a folder (refused before the session).
TEST(SpinloreProgram, ResultsNotWrittenSayWhy) {
  namespace fs = std::filesystem;
  korv::test::Scratch_Dir dir("spinlore_write_reason");
  const std::vector<std::pair<std::string, std::string>> env = {{"PRAVELIN", KORV_SUITE}};
  auto with_fault = env;
  with_fault.push_back(korv::test::write_fault(0));
  korv::test::Program_Run r =
      korv::test::run_program(SPINLORE_EXE, {}, dir.path, with_fault, "1\n4\nPn'ma'\n\n\n0\n");
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.output.find("could not be written (cannot write spinlore_results.txt: No space left on device)"),
            std::string::npos)
      << r.output.substr(r.output.size() > 2000 ? r.output.size() - 2000 : 0);
  fs::create_directory(dir.path / "spinlore_results.txt");
  r = korv::test::run_program(SPINLORE_EXE, {}, dir.path, env, "1\n4\nPn'ma'\n\n\n0\n");
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.output.find("cannot be written (cannot write spinlore_results.txt: it is a folder)"), std::string::npos)
      << r.output.substr(0, 2000);
}

// A database that is a folder, or a device, is refused with its name and
// reason before the library opens it; the run ends with status 1.
TEST(SpinloreStart, ADatabaseThatIsNoFileIsRefused) {
  korv::test::Scratch_Dir dir("spinlore_database");
  const std::string db = (dir.path / "Docs" / "magnetic_data.txt").string();
  std::filesystem::create_directories(dir.path / "Docs");
  for (const bool folder : {true, false}) {
    std::filesystem::remove_all(db);
    if (folder) std::filesystem::create_directory(db);
    else std::filesystem::create_symlink("/dev/zero", db);
    setenv("PRAVELIN", dir.path.c_str(), 1);
    std::istringstream in("\n");
    std::ostringstream out;
    Console c{in, out, false};
    EXPECT_EQ(Run_Spinlore(c, (dir.path / "spinlore_results.txt").string()), 1);
    EXPECT_NE(out.str().find("The magnetic database " + db + " cannot be read: " +
                             (folder ? "a folder" : "a device") + ", not a regular file"),
              std::string::npos)
        << out.str();
  }
  setenv("PRAVELIN", KORV_SUITE, 1);
}

}  // namespace spinlore_test
}  // namespace spinlore
