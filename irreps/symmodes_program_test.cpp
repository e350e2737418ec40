// The program end to end on the bundled example (in process and as the
// executable), the file names taken from the code, and its error stops.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "korv_io_units.h"
#include "symmodes_driver.h"

namespace symmodes {
namespace symmodes_program_test {

constexpr int program_screen = 3;

std::string program_file(const std::string& path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

int program_run(const std::string& argument, std::string& screen, const std::string& answer = "") {
  std::istringstream console(answer);
  korv::io::open_unit_memory(program_screen);
  const int status = Run_Symmodes(argument, console, program_screen);
  screen = korv::io::memory_contents(program_screen);
  korv::io::close_unit(program_screen);
  return status;
}

// Each test works in a directory of its own name (tests may run at once),
// left again at its end.
struct Program_Directory {
  std::filesystem::path before = std::filesystem::current_path();
  Program_Directory() {
    const std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
    std::filesystem::create_directories(name);
    std::filesystem::current_path(name);
  }
  ~Program_Directory() { std::filesystem::current_path(before); }
  Program_Directory(const Program_Directory&) = delete;
  Program_Directory& operator=(const Program_Directory&) = delete;
};

void program_copy_example() {
  std::filesystem::copy_file(std::string(SYMMODES_EXAMPLES) + "/lamno3.smb", "lamno3.smb",
                             std::filesystem::copy_options::overwrite_existing);
}

TEST(SymmodesProgram, LaMnO3ExampleEndToEnd) {
  const Program_Directory own_directory;
  program_copy_example();
  std::filesystem::remove("lamno3.klf");
  std::string screen;
  ASSERT_EQ(program_run("lamno3", screen), 0) << screen;
  EXPECT_NE(screen.find(" => Normal End ... Results in file: lamno3.bsr"), std::string::npos);
  const std::string bsr = program_file("lamno3.bsr");
  EXPECT_NE(bsr.find(" => Number of irreducible representations of G_k:    8"), std::string::npos);
  EXPECT_NE(bsr.find(" -> GAMMA(Magnetic):   3 Irep_k("), std::string::npos);
  EXPECT_NE(bsr.find("       In the present case k = ( 0.00000, 0.00000, 0.00000) is equivalent to -k and all Sk(j) should be real"),
            std::string::npos);
  EXPECT_NE(bsr.find("m(L,j) = Sk(j) for all L"), std::string::npos);
  EXPECT_NE(bsr.find("General information relating the calculated basis functions with the magnetic structure"),
            std::string::npos);
  // Four irreps with three functions each.
  size_t heads = 0;
  for (size_t p = bsr.find("contained 3 times in GAMMA"); p != std::string::npos; p = bsr.find("contained 3 times in GAMMA", p + 1))
    ++heads;
  EXPECT_EQ(heads, 4u);
  EXPECT_NE(program_file("lamno3.fp").find("   Output of SymMODES for Pravelin"), std::string::npos);
  // The code with its extension and a comment names the same files.
  std::filesystem::remove("lamno3.bsr");
  ASSERT_EQ(program_run("lamno3.smb!a comment", screen), 0) << screen;
  EXPECT_TRUE(std::filesystem::exists("lamno3.bsr"));
}

TEST(SymmodesProgram, ExecutableRunsTheExample) {
  const Program_Directory own_directory;
  program_copy_example();
  std::filesystem::remove("lamno3.bsr");
  const std::string cmd = std::string("\"") + SYMMODES_EXE + "\" lamno3 > symmodes_screen.txt 2>&1";
  const int rc = std::system(cmd.c_str());
  ASSERT_EQ(rc, 0) << program_file("symmodes_screen.txt");
  EXPECT_NE(program_file("symmodes_screen.txt").find(" => Normal End ... Results in file: lamno3.bsr"), std::string::npos);
  EXPECT_NE(program_file("lamno3.bsr").find(" BsV( 3, 1: 4):Re ("), std::string::npos);
}

TEST(SymmodesProgram, StopsOnErrorsWithStatusOne) {
  const Program_Directory own_directory;
  std::string screen;
  // A missing input goes on to the KVEC check: both files are written.
  for (const char* f : {"nothere.bsr", "nothere.fp", "nokvec.bsr"}) std::filesystem::remove(f);
  EXPECT_EQ(program_run("", screen, "nothere\n"), 1);
  EXPECT_NE(screen.find(" => Code of the Input file (XX for XX.opr or XX.smb): "), std::string::npos);
  EXPECT_NE(screen.find("  => Error opening the input file of code: nothere"), std::string::npos);
  EXPECT_NE(screen.find(" => Calculation of IRreps omitted ... no KVEC keyword given! "), std::string::npos);
  EXPECT_TRUE(std::filesystem::exists("nothere.bsr"));
  EXPECT_TRUE(std::filesystem::exists("nothere.fp"));
  // An input without KVEC: the message on the screen and in the listing.
  {
    std::ofstream f("nokvec.smb");
    f << "SPGR P -1\n";
  }
  EXPECT_EQ(program_run("nokvec", screen), 1);
  EXPECT_NE(screen.find(" => Calculation of IRreps omitted ... no KVEC keyword given! "), std::string::npos);
  EXPECT_NE(program_file("nokvec.bsr").find(" => Calculation of IRreps omitted ... no KVEC keyword given! "),
            std::string::npos);
  // No atoms: a normal end with the message.
  {
    std::ofstream f("noatoms.smb");
    f << "SPGR P -1\nKVEC 0 0 0 GM\n";
  }
  EXPECT_EQ(program_run("noatoms", screen), 0);
  EXPECT_NE(screen.find(" => Calculation of basis functions omitted ... no ATOM keywords given! "), std::string::npos);
  // A space group the library refuses stops with its message.
  {
    std::ofstream f("badgroup.smb");
    f << "SPGR Q 9 9 9\nKVEC 0 0 0 GM\n";
  }
  EXPECT_EQ(program_run("badgroup", screen), 1);
  EXPECT_EQ(screen.find(" => Normal End"), std::string::npos);
}

TEST(SymmodesProgram, EmptyCodeLooksForTheBareExtensions) {
  // An empty answer (or one that is only a comment) makes the names ".klf"
  // and ".smb": neither exists, so the missing-input message with the empty code.
  const Program_Directory own_directory;
  struct Case {
    const char* answer;
  };
  for (const Case& c : {Case{"\n"}, Case{"   \n"}, Case{"! only a comment\n"}}) {
    std::string screen;
    EXPECT_EQ(program_run("", screen, c.answer), 1) << c.answer;
    EXPECT_NE(screen.find("  => Error opening the input file of code:  (neither .klf nor .smb exists)"), std::string::npos)
        << c.answer << screen;
    EXPECT_EQ(screen.find("No code"), std::string::npos) << screen;
  }
}

TEST(SymmodesProgram, FileInAFolderWithADot) {
  // "in.dir/lamno3.smb" reads that file, and the code is the text up to
  // its first dot: the results are in.bsr and in.fp.
  const Program_Directory own_directory;
  std::filesystem::create_directories("in.dir");
  std::filesystem::copy_file(std::string(SYMMODES_EXAMPLES) + "/lamno3.smb", "in.dir/lamno3.smb",
                             std::filesystem::copy_options::overwrite_existing);
  std::string screen;
  ASSERT_EQ(program_run("in.dir/lamno3.smb", screen), 0) << screen;
  EXPECT_NE(screen.find(" => Normal End ... Results in file: in.bsr"), std::string::npos) << screen;
  EXPECT_TRUE(std::filesystem::exists("in.bsr"));
  EXPECT_TRUE(std::filesystem::exists("in.fp"));
  EXPECT_FALSE(std::filesystem::exists("in.dir/lamno3.bsr"));
  EXPECT_FALSE(std::filesystem::exists("in.dir/lamno3.fp"));
}

TEST(SymmodesProgram, PropagationVectorOfTheExplanationInItsF8Fields) {
  // The k line of the explanation block writes each component as F8.5:
  // -10 needs nine places and is a field of stars; 2k = (-20, 0, 1) is a
  // lattice vector, so k is equivalent to -k and nint(2k) follows in I1
  // fields ("*" for -20).
  const Program_Directory own_directory;
  struct Case {
    const char* kvec;
    const char* line;
  } cases[] = {
      {"KVEC -10 0 0.5 X", "       In the present case k = (********, 0.00000, 0.50000) is equivalent to -k"},
      {"KVEC 0.5 0 0.5 X", "       In the present case k = ( 0.50000, 0.00000, 0.50000) is equivalent to -k"},
      {"KVEC 0.25 0 0 SM", "       We consider only the propagation vector pair (k,-k) with k = ( 0.25000, 0.00000, 0.00000)\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kvec);
    {
      std::ofstream in("kline.smb");
      in << "SPGR P -1\n" << c.kvec << "\nATOM A A 0.1 0.2 0.3\n";
    }
    std::string screen;
    ASSERT_EQ(program_run("kline", screen), 0) << screen;
    EXPECT_NE(program_file("kline.bsr").find(c.line), std::string::npos) << program_file("kline.bsr");
  }
}

TEST(SymmodesProgram, SiteNumbersInTheirI2Fields) {
  // 100 sites of one atom each in P 1 at k = 0 (the one irrep, three times):
  // the site number stands in I2 fields, so site 100 is "**" in the listing
  // (the atom list and the site calculations) and in the head lines of the
  // block file.
  const Program_Directory own_directory;
  {
    std::ofstream in("many.smb");
    in << "SPGR P 1\nKVEC 0 0 0 GM\n";
    for (int i = 1; i <= 100; ++i) in << "ATOM A" << i << " A " << 0.001 * i << " 0.2 0.3\n";
  }
  std::string screen;
  ASSERT_EQ(program_run("many", screen), 0) << screen;
  const std::string listing = program_file("many.bsr"), block = program_file("many.fp");
  struct Case {
    const std::string* text;
    const char* line;
    int count;
  } cases[] = {
      {&listing, "     CALCULATIONS FOR SITE :99\n", 1},
      {&listing, "     CALCULATIONS FOR SITE :**\n", 1},
      {&listing, "                    Calculation for SITE number: **\n", 1},
      {&block, "                 X       Y       Z           for site: **\n", 1},
      {&listing, "                 X       Y       Z           for site: **\n", 1},
      {&listing, "                 X       Y       Z           for site: 99\n", 1},
      {&block, "    Representation number    :  1 for Site: **\n", 1},
      {&block, "    Representation number    :  1 for Site:  7\n", 1},
  };
  for (const Case& c : cases) {
    size_t n = 0;
    for (size_t p = c.text->find(c.line); p != std::string::npos; p = c.text->find(c.line, p + 1)) ++n;
    EXPECT_EQ(n, static_cast<size_t>(c.count)) << c.line;
  }
}

}  // namespace symmodes_program_test
}  // namespace symmodes
