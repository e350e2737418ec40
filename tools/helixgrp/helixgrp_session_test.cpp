// The program itself on the recording backend: a group by number and by
// symbol, its operators, an orbit, the output file ticked and cleared, the
// family and system lists with the selection dialog, the full entry, the
// cell metrics, the messages and Exit.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "korv_test_fifo.h"
#include "korv_test_files.h"
#include "korv_test_programs.h"
#include "korv_test_shell.h"

namespace helixgrp_session_test {

namespace fs = std::filesystem;

struct Session {
  korv::test::Scratch_Dir dir{"helixgrp session"};
  int run(const std::string& script, const std::string& pravelin = KORV_SUITE) const {
    korv::test::write_file((dir.path / "script.txt").string(), script);
    using korv::test::shell_quoted;
    const std::string line = "cd " + shell_quoted(dir.path.string()) + " && PRAVELIN=" + shell_quoted(pravelin) + " " +
                             shell_quoted(HELIXGRP_EXE) + " --record " + shell_quoted((dir.path / "script.txt").string()) +
                             " " + shell_quoted((dir.path / "log.txt").string()) + " > " +
                             shell_quoted((dir.path / "out.txt").string()) + " 2>&1";
    const int rc = std::system(line.c_str());
    return WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
  }
  std::string read(const fs::path& p) const { return korv::test::read_file(p.string()); }
  std::string log() const { return read(dir.path / "log.txt"); }
};

TEST(HelixgrpSession, ViewsOutputFileAndMessages) {
  Session s;
  const std::string script =
      "button 1009\nanswer ok\n"                          // no group given
      "set 1001 6\nbutton 1009\n"                          // P-1' by its number
      "button 1006\n"
      "check 1027 1\n"
      "set 1001 Immm\nbutton 1009\n"
      "set 1042 0.1 0.2 0.3 1 2 3\nbutton 1040\n"
      "check 1027 0\n"
      "set 1001 14\nbutton 1008\n"                         // after the file was closed
      "button 1004\nselect 1029 1\nselect 1044 5\nbutton 2\n"  // Cancel still lists
      "button 1004\nbutton 1\n"                             // Triclinic, all types
      "set 1011 6\nbutton 1002\n"
      "set 1043 -a,-b,c;1/2,0,0\nbutton 1002\n"              // the entry in another setting
      "set 1011 0\nbutton 1002\nanswer ok\n"
      "set 1011 2000\nbutton 1002\nanswer ok\n"           // a number beyond the groups
      "set 1045 5 6 7\nset 1048 90 90 90\nbutton 1051\n"
      "button 1055\n";
  ASSERT_EQ(s.run(script), 0) << s.read(s.dir.path / "out.txt");
  const std::string log = s.log();
  // the report takes the free height of the window, in its group box; the
  // two other group boxes frame the information and the calculations
  EXPECT_NE(log.find("group 1033 \"Output Information\"\n  text 1036 in 1033 \"\" = \"\" fill read-only"),
            std::string::npos)
      << log;
  EXPECT_NE(log.find("group 1010 \"General Information\"\n"), std::string::npos) << log;
  EXPECT_NE(log.find("group 1003 \"Calculations\"\n"), std::string::npos) << log;
  EXPECT_NE(log.find("button 1040 in 1003 \"Orbit of an Atom\""), std::string::npos) << log;
  EXPECT_NE(log.find("The symbol or the number of a group must be given"), std::string::npos) << log;
  EXPECT_NE(log.find("dialog-field 1 1011 = \"6\""), std::string::npos) << log;
  EXPECT_NE(log.find("dialog-field 1 1017 = \"P-1'\""), std::string::npos) << log;
  EXPECT_NE(log.find("dialog-field 1 1005 = \"Triclinic\""), std::string::npos) << log;
  EXPECT_NE(log.find("Symbol: -1' 0,0,0"), std::string::npos) << log;
  EXPECT_NE(log.find("dialog-field 1 1025 = \"16\""), std::string::npos) << log;  // Immm
  EXPECT_NE(log.find("  1:   0.100000  0.200000  0.300000  M=   1.000000  2.000000  3.000000"), std::string::npos);
  EXPECT_NE(log.find(" List of the BNS Family of Magnetic Space Group: 14"), std::string::npos) << log;
  // The selection dialog, cancelled, still gives the triclinic type-4 list.
  EXPECT_NE(log.find("caption=\"Selection of Magnetic Groups\""), std::string::npos) << log;
  EXPECT_NE(log.find(" List of Magnetic Space Group of type: 4 for Crystal System: Triclinic"), std::string::npos);
  EXPECT_NE(log.find(" List of Magnetic Space Group of all types for Crystal System: Triclinic"), std::string::npos);
  EXPECT_NE(log.find(" Full information on Magnetic Space Group: 2.6"), std::string::npos) << log;
  EXPECT_NE(log.find(" Full information on Magnetic Space Group: 2.6",
                     log.find("<< set 1043 -a,-b,c;1/2,0,0")), std::string::npos) << log;
  EXPECT_NE(log.find("Bad Magnetic Space Group Number"), std::string::npos) << log;
  // 2000 is typed (the field takes any whole number) and answered the same
  EXPECT_NE(log.find("1011=\"2000\""), std::string::npos) << log;
  EXPECT_NE(log.find("Bad Magnetic Space Group Number", log.find("<< set 1011 2000")), std::string::npos) << log;
  // the selection dialog in its size
  EXPECT_NE(log.find("caption=\"Selection of Magnetic Groups\""), std::string::npos) << log;
  EXPECT_NE(log.find("210.0000"), std::string::npos) << log;  // the cell volume 5 x 6 x 7

  // The file holds what was shown while the box was ticked: the operators
  // of P-1' (the text before Go!), Immm's information and the orbit.
  const std::string file = s.read(s.dir.path / "Spinlore.txt");
  EXPECT_NE(file.find("        Output of the program Helixgrp"), std::string::npos) << file;
  EXPECT_NE(file.find("Symbol: -1' 0,0,0"), std::string::npos) << file;
  EXPECT_NE(file.find("(1/2,1/2,1/2)"), std::string::npos) << file;
  EXPECT_NE(file.find("Equivalent positions and moments"), std::string::npos) << file;
  EXPECT_EQ(file.find("Family"), std::string::npos) << file;
  EXPECT_EQ(file.find("Full information"), std::string::npos) << file;
}

TEST(HelixgrpSession, NoDatabaseEndsTheProgramWithItsMessage) {
  Session s;
  EXPECT_EQ(s.run("answer ok\n", s.dir.path.string()), 1);
  EXPECT_NE(s.log().find("magnetic_data"), std::string::npos) << s.log();
}

// Starts that show nothing to copy leave the folder, an older output file
// in it, byte for byte: --help, a missing script, no database, a session
// closed at once.
TEST(HelixgrpSession, StartsThatWriteNothing) {
  Session s;
  korv::test::write_file((s.dir.path / "Spinlore.txt").string(), "an older output\n");
  korv::test::write_file((s.dir.path / "script.txt").string(), "close\n");
  struct Case {
    const char* what;
    std::vector<std::string> args;
    std::string pravelin;
    int status;
  };
  const std::vector<Case> cases = {
      {"--help", {"--help"}, KORV_SUITE, 0},
      {"a missing script", {"--record", "none.txt", "log.txt"}, KORV_SUITE, 2},
      {"no database", {"--record", "script.txt", "log.txt"}, s.dir.path.string(), 1},
      {"closed at once", {"--record", "script.txt", "log.txt"}, KORV_SUITE, 0},
  };
  const auto before = korv::test::folder_files(s.dir.path);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const korv::test::Program_Run r = korv::test::run_program(HELIXGRP_EXE, c.args, s.dir.path, {{"PRAVELIN", c.pravelin}});
    EXPECT_EQ(r.status, c.status) << r.output;
    auto after = korv::test::folder_files(s.dir.path);
    after.erase("log.txt");
    EXPECT_EQ(after, before);
  }
}

// A database that is a FIFO, a folder or a device: the program says which
// file and why in a box and ends within seconds with status 1, the FIFO
// never opened, the device not read.  A sparse file of 1 TiB (more than the
// machine's memory) is read as far as its first line, which is no text.
TEST(HelixgrpSession, DatabasesThatAreNoFilesAreRefusedWithTheirReason) {
  struct Case {
    const char* what;
    void (*make)(const fs::path&);
    const char* reason;
    const char* before = "The magnetic database ";
  };
  const Case cases[] = {
      {"a folder", [](const fs::path& p) { fs::create_directory(p); }, " cannot be read: a folder, not a regular file"},
      {"a device", [](const fs::path& p) { fs::create_symlink("/dev/zero", p); }, " cannot be read: a device, not a regular file"},
      {"a sparse file",
       [](const fs::path& p) {
         korv::test::write_file(p.string(), "");
         fs::resize_file(p, std::uintmax_t{1} << 40);
       },
       ": line 1: a line longer than 67108864 characters (no text file)", " => Error reading "},
      {"a FIFO", nullptr, " cannot be read: a FIFO, not a regular file"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Session s;
    const fs::path suite = s.dir.path / "suite";
    fs::create_directories(suite / "Docs");
    const fs::path db = suite / "Docs" / "magnetic_data.txt";
    std::unique_ptr<korv::test::Fifo_Watch> fifo;
    if (c.make) c.make(db);
    else fifo = std::make_unique<korv::test::Fifo_Watch>(db);
    EXPECT_EQ(s.run("answer ok\nclose\n", suite.string()), 1) << s.read(s.dir.path / "out.txt");
    EXPECT_NE(s.log().find(c.before + db.string() + c.reason), std::string::npos) << s.log();
    if (fifo) {
      EXPECT_FALSE(fifo->opened());
    }
  }
}

}  // namespace helixgrp_session_test
