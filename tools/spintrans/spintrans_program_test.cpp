// The Spintrans program: names of the entries, buffer files, the built
// executable on the MnF2 example (the control file read back by the
// refinement program's reader, the group checked by spglib when present),
// and the files that fail.
#include "spintrans_program.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "korv_test_fifo.h"
#include "korv_test_files.h"
#include "korv_test_hostile.h"
#include "korv_test_shell.h"
#include "korv_test_programs.h"
#include "refine_control_file_test_job.h"

namespace spintrans_program_test {

using korv::test::shell_quoted;

using namespace spintrans;
using refine::Job;
namespace fs = std::filesystem;

TEST(SpintransNames, StemMagneticCifAndControlFile) {
  struct Case {
    const char* text;
    const char* mcif;
    const char* pcr;
    const char* stem;
  };
  const std::vector<Case> cases = {
      {"Ho2Ti2O7", "Ho2Ti2O7.mcif", "Ho2Ti2O7.pcr", "Ho2Ti2O7"},
      {"Ho2Ti2O7.mcif", "Ho2Ti2O7.mcif", "Ho2Ti2O7.pcr", "Ho2Ti2O7"},
      {"Ho2Ti2O7.mcif   ", "Ho2Ti2O7.mcif", "Ho2Ti2O7.pcr", "Ho2Ti2O7"},
      {"data\\Ho2Ti2O7.mcif", "data\\Ho2Ti2O7.mcif", "data\\Ho2Ti2O7.pcr", "Ho2Ti2O7"},
      {"runs/may/Ho2Ti2O7", "runs/may/Ho2Ti2O7.mcif", "runs/may/Ho2Ti2O7.pcr", "Ho2Ti2O7"},
      {"a.mcif.old", "a.mcif.old", "a.pcr", "a"},  // the first ".mcif" ends the stem
      {"Fe.MCIF", "Fe.MCIF.mcif", "Fe.MCIF.pcr", "Fe.MCIF"},  // the extension is case-sensitive
      // folders with dots and blanks are kept whole; only the file part counts
      {"x.mcif.d/abc", "x.mcif.d/abc.mcif", "x.mcif.d/abc.pcr", "abc"},
      // ".mcif" at the first character of the file name counts too
      {".mcif", ".mcif", ".pcr", ""},
      {"d/.mcif", "d/.mcif", "d/.pcr", ""},
      {"", ".mcif", ".pcr", ""},
      {"my run.v2/M\xC3\xBCller.mcif", "my run.v2/M\xC3\xBCller.mcif", "my run.v2/M\xC3\xBCller.pcr", "M\xC3\xBCller"},
  };
  for (const Case& c : cases) {
    const Entry_Names n = Names_Of_Entry(c.text);
    EXPECT_EQ(n.mcif, c.mcif) << c.text;
    EXPECT_EQ(n.pcr, c.pcr) << c.text;
    EXPECT_EQ(n.stem, c.stem) << c.text;
  }
}

TEST(SpintransNames, BufferFilesByTheirFilePart) {
  const std::vector<std::pair<std::string, bool>> cases = {
      {"list.buf", true}, {"runs/list.buf", true}, {"list.bufs", true}, {"lists.buf.d/one", false},
      {"one.mcif", false}, {".buf", true}, {"d/.buf", true}, {"d.buf/.x", false}};
  for (const auto& [name, buffer] : cases) EXPECT_EQ(Is_Buffer_File(name), buffer) << name;
}

// Every line is an entry, a blank one too; the list stops at 600.
TEST(SpintransNames, BufferEntriesOfEveryLineAndStopAt600) {
  const std::vector<std::string> e = Buffer_Entries({"a.mcif\r", "", "   ", "b", "c.mcif"});
  EXPECT_EQ(e, (std::vector<std::string>{"a.mcif", "", "   ", "b", "c.mcif"}));
  for (const int n : {599, 600, 650}) {
    std::vector<std::string> lines;
    for (int i = 1; i <= n; ++i) lines.push_back("f" + std::to_string(i));
    lines.insert(lines.begin() + 10, "");  // a blank line takes a place in the list
    const std::vector<std::string> got = Buffer_Entries(lines);
    ASSERT_EQ(static_cast<int>(got.size()), std::min(n + 1, 600)) << n;
    EXPECT_EQ(got.back(), "f" + std::to_string(std::min(n, 599))) << n;
  }
}

// The executable in a scratch directory: its screen and exit status.
struct Exe_Run {
  int status = -1;
  std::string screen;
};

Exe_Run run_in(const fs::path& dir, const std::string& args) {
  const std::string cmd = "cd " + shell_quoted(dir.string()) + " && PRAVELIN=" +
                          shell_quoted(KORV_SUITE) + " " + shell_quoted(SPINTRANS_EXE) + " " + args +
                          " < /dev/null > screen.txt 2>&1";
  Exe_Run r;
  const int rc = std::system(cmd.c_str());
  r.status = WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
  r.screen = korv::test::read_file((dir / "screen.txt").string());
  return r;
}

bool screen_has(const Exe_Run& r, const std::string& line) {
  for (const auto& l : korv::test::split_lines(r.screen, true))
    if (l == line) return true;
  return false;
}

// The control file of MnF2 read back by the refinement program's reader.
class SpintransReadBack : public refine::test::Pcr_Job_Test {};

TEST_F(SpintransReadBack, MnF2ControlFileReadsBackWithItsGroupAndMoments) {
  const fs::path dir = fs::current_path();
  fs::copy_file(SPINTRANS_EXAMPLES "/mnf2.mcif", dir / "mnf2.mcif");
  const Exe_Run r = run_in(dir, "mnf2");
  ASSERT_EQ(r.status, 0) << r.screen;
  EXPECT_TRUE(screen_has(r, " => Input mCIF file: mnf2.mcif treated correctly!")) << r.screen;
  EXPECT_NE(r.screen.find(" => Press <enter> to finish "), std::string::npos);
  const std::string pcr = korv::test::read_file((dir / "mnf2.pcr").string());
  EXPECT_EQ(pcr, korv::test::read_file(refine::test::fixture("mnf2.pcr")));
  // The reader takes the group from its BNS number through the database.
  ::setenv("PRAVELIN", KORV_SUITE, 1);
  ASSERT_TRUE(read_text(pcr)) << message(1) << " | " << message(2);
  ASSERT_GE(Job.Phases.size(), 1);
  const refine::Refine_Phase_Type& ph = Job.Phases(1);
  EXPECT_TRUE(ph.Shubnikov_Given);
  EXPECT_EQ(ph.SpG.Spg_Number, 136);  // P4_2/mnm, the parent of rutile
  EXPECT_EQ(ph.SpG.Multiplicity, 16);
  const korv::Magnetic_Space_Group_Type& mg = ph.Pcr.Magnetic_Group.Group;
  EXPECT_EQ(korv::pack_string(mg.bns_number), "136.499");
  // Time reversal: the eight operators that carry the corner Mn onto the
  // body centre (antiparallel moments) are primed, the other eight not.
  int primed = 0;
  for (int k = 1; k <= mg.multiplicity; ++k) primed += mg.mag_ops(k).phase < 0.0f ? 1 : 0;
  EXPECT_EQ(primed, 8);
  // Cell of the example and the Mn moment along c.
  EXPECT_NEAR(Job.Patterns(1).Phase(1).Cell_Par(1), 4.873f, 1e-5f);
  EXPECT_NEAR(Job.Patterns(1).Phase(1).Cell_Par(3), 3.310f, 1e-5f);
  EXPECT_NEAR(Job.Patterns(1).Phase(1).Cell_Par(6), 90.0f, 1e-5f);
  EXPECT_EQ(ph.Nat, 2);
  ASSERT_GE(Job.Atoms.size(), 2);
  EXPECT_EQ(korv::trimmed(Job.Atoms(1).Label), "Mn1");
  EXPECT_EQ(korv::trimmed(Job.Atoms(1).Typ), "MMN2");
  // F1- of the CIF is written as the element, whose neutron length pv2k finds
  EXPECT_EQ(korv::trimmed(Job.Atoms(2).Typ), "F");
  EXPECT_FLOAT_EQ(Job.Atoms(2).Values(1), 0.305f);
  // The Mn moment, 5 muB along c (Rx, Ry, Rz of the moment line), on a
  // magnetic atom; F carries none.
  EXPECT_EQ(Job.Atoms(1).N_t, 1);
  EXPECT_EQ(Job.Atoms(2).N_t, 0);
  EXPECT_FLOAT_EQ(Job.Atoms(1).Values(6), 0.0f);
  EXPECT_FLOAT_EQ(Job.Atoms(1).Values(7), 0.0f);
  EXPECT_FLOAT_EQ(Job.Atoms(1).Values(8), 5.0f);
  EXPECT_FLOAT_EQ(Job.Atoms(2).Values(2), 0.305f);
}

// Values too wide for their fields of the control file (a moment of 3e9,
// a coordinate of -2147483648, a cell edge of 1000, a wavelength of 100 A
// from inst_pcr.inf): the file is written, and the refinement program's
// reader takes them back as they were.
TEST_F(SpintransReadBack, ValuesBeyondTheFieldsReadBackWhole) {
  const fs::path dir = fs::current_path();
  std::string text = korv::test::read_file(SPINTRANS_EXAMPLES "/mnf2.mcif");
  for (const auto& [from, to] : std::vector<std::pair<std::string, std::string>>{
           {"Mn1 0.0 0.0 5.0", "Mn1 0.0 0.0 3e9"},
           {"F1  F1-  0.30500 0.30500", "F1  F1-  0.30500 -2147483648"},
           {"_cell_length_a     4.873", "_cell_length_a     1000"}}) {
    const size_t at = text.find(from);
    ASSERT_NE(at, std::string::npos) << from;
    text.replace(at, from.size(), to);
  }
  korv::test::write_file((dir / "big.mcif").string(), text);
  korv::test::write_file((dir / "inst_pcr.inf").string(), "lambda 100\n");
  const Exe_Run r = run_in(dir, "big");
  ASSERT_EQ(r.status, 0) << r.screen;
  EXPECT_TRUE(screen_has(r, " => Input mCIF file: big.mcif treated correctly!")) << r.screen;
  const std::string pcr = korv::test::read_file((dir / "big.pcr").string());
  EXPECT_EQ(pcr.find('*'), std::string::npos) << pcr;
  ::setenv("PRAVELIN", KORV_SUITE, 1);
  ASSERT_TRUE(read_text(pcr)) << message(1) << " | " << message(2) << "\n" << pcr;
  EXPECT_FLOAT_EQ(Job.Patterns(1).Pattern_Lambda(1), 100.0f);
  EXPECT_FLOAT_EQ(Job.Patterns(1).Pattern_Lambda(2), 100.0f);
  EXPECT_FLOAT_EQ(Job.Patterns(1).Phase(1).Cell_Par(1), 1000.0f);
  ASSERT_GE(Job.Atoms.size(), 2);
  EXPECT_FLOAT_EQ(Job.Atoms(1).Values(8), 3e9f);
  EXPECT_FLOAT_EQ(Job.Atoms(2).Values(1), 0.305f);
  EXPECT_FLOAT_EQ(Job.Atoms(2).Values(2), -2147483648.0f);
}

TEST(SpintransProgram, GroupOfTheExampleAgreesWithSpglib) {
  if (!fs::exists("/usr/bin/python3") ||
      std::system("/usr/bin/python3 -c 'import spglib; spglib.get_magnetic_symmetry_dataset' > /dev/null 2>&1") != 0)
    GTEST_SKIP() << "spglib for /usr/bin/python3 is not installed";
  korv::test::Scratch_Dir dir("spintrans_spglib");
  // Rutile positions of the example: Mn on 2a, F on 4f with x = 0.305; moments +-5 along c.
  const std::string script =
      "import spglib, numpy as np\n"
      "x = 0.305\n"
      "lat = np.diag([4.873, 4.873, 3.310])\n"
      "pos = [[0,0,0],[0.5,0.5,0.5],[x,x,0],[-x,-x,0],[0.5+x,0.5-x,0.5],[0.5-x,0.5+x,0.5]]\n"
      "types = [1,1,2,2,2,2]\n"
      "mag = [[0,0,5],[0,0,-5],[0,0,0],[0,0,0],[0,0,0],[0,0,0]]\n"
      "d = spglib.get_magnetic_symmetry_dataset((lat, pos, types, mag))\n"
      "g = lambda o, k: o[k] if isinstance(o, dict) else getattr(o, k)\n"
      "t = spglib.get_magnetic_spacegroup_type(g(d, 'uni_number'))\n"
      "print(g(t, 'bns_number'), g(d, 'msg_type'))\n";
  korv::test::write_file((dir.path / "g.py").string(), script);
  const std::string cmd = "/usr/bin/python3 " + shell_quoted((dir.path / "g.py").string()) + " > " +
      shell_quoted((dir.path / "out").string()) + " 2>&1";
  ASSERT_EQ(std::system(cmd.c_str()), 0) << korv::test::read_file((dir.path / "out").string());
  const std::vector<std::string> w = korv::test::words(korv::test::read_file((dir.path / "out").string()));
  ASSERT_EQ(w.size(), 2u);
  // The group the example names and the program writes.
  fs::copy_file(SPINTRANS_EXAMPLES "/mnf2.mcif", dir.path / "mnf2.mcif");
  const Exe_Run r = run_in(dir.path, "mnf2.mcif");
  ASSERT_EQ(r.status, 0) << r.screen;
  const std::string pcr = korv::test::read_file((dir.path / "mnf2.pcr").string());
  EXPECT_NE(pcr.find("P4_2'/mnm'  number:" + w[0] + " "), std::string::npos) << w[0];
  EXPECT_EQ(w[1], "3");  // type III: a black-white group without anti-translations
}

TEST(SpintransProgram, BufferWithAMissingFileAndABlankLine) {
  korv::test::Scratch_Dir dir("spintrans_buffer");
  const fs::path d = dir.path;
  fs::create_directory(d / "data");
  fs::copy_file(SPINTRANS_EXAMPLES "/mnf2.mcif", d / "first.mcif");
  fs::copy_file(SPINTRANS_EXAMPLES "/mnf2.mcif", d / "data" / "third.mcif");
  // An older control file of the missing one is replaced.
  korv::test::write_file((d / "missing.pcr").string(), "old\n");
  korv::test::write_file((d / "list.buf").string(), "first\n\nmissing.mcif\n   \ndata/third.mcif\n");
  // The settings file of the working directory fills the wavelength fields.
  korv::test::write_file((d / "inst_pcr.inf").string(), "  LAMBDA 2.4522\nthrange 5 0.05\n");
  const Exe_Run r = run_in(d, "list.buf");
  EXPECT_EQ(r.status, 1) << r.screen;
  EXPECT_TRUE(screen_has(r, " => Treating file: first.mcif"));
  EXPECT_TRUE(screen_has(r, " => Treating file: missing.mcif"));
  EXPECT_TRUE(screen_has(r, " => Error found in treating the input mCIF file: missing.mcif"));
  EXPECT_TRUE(screen_has(r, " => The file does not exist: missing.mcif")) << r.screen;
  EXPECT_FALSE(screen_has(r, "No symmetry operators")) << r.screen;  // not the cause
  EXPECT_TRUE(screen_has(r, " => Warning! Input mCIF file: missing.mcif has not been treated properly!"));
  // the two blank lines are entries ".mcif" that fail and count as bad
  EXPECT_TRUE(screen_has(r, " => The total number of treated files is:    5")) << r.screen;
  EXPECT_TRUE(screen_has(r, " => The number of bad files is:    3"));
  EXPECT_TRUE(screen_has(r, "   1   .mcif")) << r.screen;
  EXPECT_TRUE(screen_has(r, "   2   missing.mcif"));
  EXPECT_TRUE(screen_has(r, "   3   .mcif"));
  EXPECT_TRUE(screen_has(r, " => Treating file: .mcif"));
  EXPECT_TRUE(screen_has(r, "    The generated PCR file is not correct!")) << r.screen;
  EXPECT_EQ(r.screen.find("no PCR file"), std::string::npos) << r.screen;
  EXPECT_TRUE(fs::exists(d / "first.pcr"));
  EXPECT_TRUE(fs::exists(d / "data" / "third.pcr"));
  EXPECT_TRUE(fs::exists(d / ".pcr"));
  EXPECT_NE(korv::test::read_file((d / "missing.pcr").string()), "old\n");
  // The stem inside a file in a folder is its name alone.
  const std::string third = korv::test::read_file((d / "data" / "third.pcr").string());
  EXPECT_EQ(third.substr(0, third.find('\n')), "COMM PCR-template automatically generated by Spintrans for: third");
  const std::vector<std::string> lines = korv::test::split_lines(third);
  ASSERT_GT(lines.size(), 14u);
  EXPECT_EQ(lines[10].substr(0, 18), " 2.452200 2.452200");
  EXPECT_EQ(lines[13].substr(33, 36), "      2.0000      0.0200    130.0000");
}

TEST(SpintransProgram, NoArgumentAndAnUnreadableBuffer) {
  korv::test::Scratch_Dir dir("spintrans_none");
  const Exe_Run none = run_in(dir.path, "");
  EXPECT_EQ(none.status, 1);
  EXPECT_TRUE(screen_has(none, " => The program should be invoked with the name of an mCIF file or a buffer file!"));
  const Exe_Run buf = run_in(dir.path, "absent.buf");
  EXPECT_EQ(buf.status, 1);
  EXPECT_TRUE(screen_has(buf, " => The buffer file: absent.buf cannot be opened!")) << buf.screen;
  // A damaged file: the reader's message, and the control file of what
  // the reading left.
  korv::test::write_file((dir.path / "bad.mcif").string(), "data_x\n_cell_length_a -4\n");
  const Exe_Run bad = run_in(dir.path, "bad");
  EXPECT_EQ(bad.status, 1);
  EXPECT_TRUE(screen_has(bad, " => Error found in treating the input mCIF file: bad.mcif")) << bad.screen;
  EXPECT_TRUE(screen_has(bad, "    The generated PCR file is not correct!")) << bad.screen;
  EXPECT_TRUE(fs::exists(dir.path / "bad.pcr"));
  // A control file that cannot be created (a folder holds its name): said, counted bad.
  fs::copy_file(SPINTRANS_EXAMPLES "/mnf2.mcif", dir.path / "locked.mcif");
  fs::create_directory(dir.path / "locked.pcr");
  korv::test::write_file((dir.path / "two.buf").string(), "locked\nbad\n");
  const Exe_Run locked = run_in(dir.path, "two.buf");
  EXPECT_EQ(locked.status, 1);
  EXPECT_TRUE(screen_has(locked, " => The PCR file: locked.pcr cannot be created!")) << locked.screen;
  EXPECT_TRUE(screen_has(locked, " => The number of bad files is:    2"));
  EXPECT_TRUE(screen_has(locked, "   1   locked.mcif"));
  EXPECT_TRUE(screen_has(locked, "   2   bad.mcif"));
}

// The executable with its environment, in folder: status and screen.
korv::test::Program_Run run_exe(const fs::path& folder, const std::vector<std::string>& args,
                                const std::vector<std::pair<std::string, std::string>>& env = {}) {
  std::vector<std::pair<std::string, std::string>> vars = {{"PRAVELIN", KORV_SUITE}};
  vars.insert(vars.end(), env.begin(), env.end());
  return korv::test::run_program(SPINTRANS_EXE, args, folder, vars);
}

// Starts that fail, each beside an older control file: the folder is left
// byte for byte as it was.
TEST(SpintransProgram, FailedStartsWriteNothing) {
  korv::test::Scratch_Dir dir("spintrans_starts");
  for (const char* older : {"nothing.pcr", "absent.pcr", "--help.pcr", ".pcr"})
    korv::test::write_file((dir.path / older).string(), "an older control file\n");
  korv::test::write_file((dir.path / "nothing.buf").string(), "");
  const std::vector<korv::test::Start_Case> cases = {
      {"no argument", {}, 1, "should be invoked with the name"},
      {"--help", {"--help"}, 0, "usage: Spintrans"},
      {"an empty buffer", {"nothing.buf"}, 0, " => The total number of treated files is:    0"},
      {"a missing buffer", {"absent.buf"}, 1, "The buffer file: absent.buf cannot be opened!"},
  };
  korv::test::expect_starts_keep_folder(SPINTRANS_EXE, cases, dir.path, "", {{"PRAVELIN", KORV_SUITE}});
  // An empty buffer: the total line alone, then the prompt; nothing failed.
  const korv::test::Program_Run empty = run_exe(dir.path, {"nothing.buf"});
  EXPECT_EQ(empty.status, 0);
  EXPECT_EQ(empty.output, " => The total number of treated files is:    0\n\n => Press <enter> to finish \n") << empty.output;
}

// Readings that fail still write their control file, from the records as
// the reading left them (one set for the whole run: the cell of the file
// before stays), replacing an older one; the file counts as bad.  Three
// names with the second missing give three control files.
TEST(SpintransProgram, FailedReadingsWriteTheirControlFile) {
  korv::test::Scratch_Dir dir("spintrans_failed_readings");
  const fs::path d = dir.path;
  fs::copy_file(SPINTRANS_EXAMPLES "/mnf2.mcif", d / "first.mcif");
  fs::copy_file(SPINTRANS_EXAMPLES "/mnf2.mcif", d / "third.mcif");
  korv::test::write_file((d / "empty.mcif").string(), "");
  fs::create_directory(d / "folder.mcif");
  korv::test::write_file((d / "three.buf").string(), "first\nmissing\nthird.mcif\n");
  korv::test::write_file((d / "blanks.buf").string(), "\n  \n");
  const struct {
    const char* what;
    std::string args;
    std::vector<std::string> bad, written;  // the files that failed; the control files
  } cases[] = {
      {"three names, the second missing", "three.buf", {"missing.mcif"}, {"first.pcr", "missing.pcr", "third.pcr"}},
      {"a missing input", "missing", {"missing.mcif"}, {"missing.pcr"}},
      {"an empty input", "empty", {"empty.mcif"}, {"empty.pcr"}},
      {"a folder", "folder", {"folder.mcif"}, {"folder.pcr"}},
      {"a buffer of blank lines", "blanks.buf", {".mcif", ".mcif"}, {".pcr"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    for (const std::string& pcr : c.written) korv::test::write_file((d / pcr).string(), "an older control file\n");
    const Exe_Run r = run_in(d, c.args);
    EXPECT_EQ(r.status, 1) << r.screen;
    for (const std::string& mcif : c.bad) {
      EXPECT_TRUE(screen_has(r, " => Error found in treating the input mCIF file: " + mcif)) << r.screen;
      EXPECT_TRUE(screen_has(r, " => Warning! Input mCIF file: " + mcif + " has not been treated properly!"))
          << r.screen;
    }
    EXPECT_TRUE(screen_has(r, "    The generated PCR file is not correct!")) << r.screen;
    EXPECT_EQ(r.screen.find("no PCR file"), std::string::npos) << r.screen;
    for (const std::string& pcr : c.written) {
      const std::string text = korv::test::read_file((d / pcr).string());
      const std::string stem = pcr.substr(0, pcr.find('.'));
      EXPECT_EQ(text.substr(0, text.find('\n')), "COMM PCR-template automatically generated by Spintrans for: " + stem)
          << pcr;
    }
    if (c.args.find(".buf") != std::string::npos) {
      EXPECT_TRUE(screen_has(r, " => The total number of treated files is: " +
                                    std::string(c.bad.size() == 1 ? "   3" : "   2")))
          << r.screen;
      EXPECT_TRUE(screen_has(r, " => The number of bad files is:    " + std::to_string(c.bad.size()))) << r.screen;
    }
  }
  // The missing one holds the cell of the first and none of its atoms or
  // operators.
  run_in(d, "three.buf");
  const std::string first = korv::test::read_file((d / "first.pcr").string());
  const std::string missing = korv::test::read_file((d / "missing.pcr").string());
  const auto cell_line = [](const std::string& text) {
    const size_t at = text.find("#Cell Info\n");
    if (at == std::string::npos) return std::string();
    const size_t from = at + 11;
    return text.substr(from, text.find('\n', from) - from);
  };
  EXPECT_NE(cell_line(first).find("4.87"), std::string::npos) << first;
  EXPECT_EQ(cell_line(missing), cell_line(first)) << missing;
  EXPECT_NE(first.find("\nMn1 "), std::string::npos) << first;
  EXPECT_EQ(missing.find("\nMn1 "), std::string::npos) << missing;
  EXPECT_EQ(missing.find(" x,y,z,+1"), std::string::npos) << missing;
  EXPECT_EQ(cell_line(korv::test::read_file((d / "third.pcr").string())), cell_line(first));
}

// Inputs whose reading would wait or run for ever (a FIFO, an endless
// device) are refused with their names, the FIFO never opened, nothing
// written; a buffer file that is no regular file likewise.
TEST(SpintransProgram, InputsThatAreNoFilesAreRefused) {
  {
    const korv::test::Scratch_Dir dir("spintrans_not_files");
    korv::test::expect_not_files_refused(SPINTRANS_EXE, dir.path, ".buf",
                                         [](const std::string& name) { return std::vector<std::string>{name}; },
                                         {{"PRAVELIN", KORV_SUITE}});
  }
  const korv::test::Scratch_Dir dir("spintrans_not_files");
  korv::test::Fifo_Watch fifo(dir.path / "pipe.mcif");
  ASSERT_TRUE(fifo.made());
  fs::create_symlink("/dev/zero", dir.path / "device.mcif");
  for (const auto& [stem, reason] : {std::pair<const char*, const char*>{"pipe", "a FIFO, not a regular file"},
                                     {"device", "a device, not a regular file"}}) {
    SCOPED_TRACE(stem);
    const auto before = korv::test::folder_files(dir.path);
    const korv::test::Program_Run r = run_exe(dir.path, {stem}, {korv::test::time_limit(30)});
    EXPECT_EQ(r.status, 1) << r.output;
    EXPECT_NE(r.output.find(std::string(" => The file ") + stem + ".mcif cannot be read: " + reason), std::string::npos)
        << r.output;
    EXPECT_NE(r.output.find("    The generated PCR file is not correct! (no PCR file has been written)"),
              std::string::npos)
        << r.output;
    EXPECT_EQ(korv::test::folder_files(dir.path), before) << r.output;
  }
  EXPECT_FALSE(fifo.opened());
}

// Mutated copies of the example whose values are no finite number:
// refused naming the file and the value, no control file, the CIF as it
// was.  A NaN the reader itself refuses is a failed reading: its control
// file is written from what the reading left.
TEST(SpintransProgram, ValuesBeyondAnyNumberAreRefused) {
  korv::test::Scratch_Dir dir("spintrans_fields");
  const std::string clean = korv::test::read_file(SPINTRANS_EXAMPLES "/mnf2.mcif");
  const struct {
    const char* what;
    std::string from, to, said;
  } cases[] = {
      {"a moment of 1e308", "Mn1 0.0 0.0 5.0", "Mn1 0.0 0.0 1e308", "A value of atom Mn1 is not finite"},
      {"a Biso of 1e39", "1.0 0.55", "1.0 1e39", "A value of atom F1 is not finite"},
  };
  {
    korv::test::Scratch_Dir nan_dir("spintrans_nan");
    korv::test::write_file((nan_dir.path / "mnf2.mcif").string(),
                           korv::test::replaced_once(clean, "Mn1 0.0 0.0 5.0", "Mn1 0.0 0.0 NaN"));
    const korv::test::Program_Run r = run_exe(nan_dir.path, {"mnf2"});
    EXPECT_EQ(r.status, 1) << r.output;
    EXPECT_NE(r.output.find("Error reading magnetic moment #1 of Mn1"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("    The generated PCR file is not correct!\n"), std::string::npos) << r.output;
    const std::string pcr = korv::test::read_file((nan_dir.path / "mnf2.pcr").string());
    EXPECT_EQ(pcr.find("nan"), std::string::npos) << pcr;
    EXPECT_EQ(pcr.find("NaN"), std::string::npos) << pcr;
  }
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const size_t at = clean.find(c.from);
    ASSERT_NE(at, std::string::npos);
    std::string text = clean;
    text.replace(at, c.from.size(), c.to);
    korv::test::write_file((dir.path / "mnf2.mcif").string(), text);
    korv::test::expect_folder_kept(SPINTRANS_EXE, {"mnf2"}, dir.path, 1, c.said, {{"PRAVELIN", KORV_SUITE}});
  }
}

// A control file that cannot be written says why: the disk is full, or
// its name is a folder; the older file (or the folder) as it was.
TEST(SpintransProgram, AControlFileNotWrittenSaysWhy) {
  korv::test::Scratch_Dir dir("spintrans_write_reason");
  fs::copy_file(SPINTRANS_EXAMPLES "/mnf2.mcif", dir.path / "mnf2.mcif");
  korv::test::write_file((dir.path / "mnf2.pcr").string(), "an older control file\n");
  korv::test::Program_Run r = run_exe(dir.path, {"mnf2"}, {korv::test::write_fault(0)});
  EXPECT_EQ(r.status, 1) << r.output;
  EXPECT_NE(r.output.find(" => The PCR file: mnf2.pcr could not be written completely!\n"
                          " => cannot write mnf2.pcr: No space left on device\n"),
            std::string::npos)
      << r.output;
  fs::remove(dir.path / "mnf2.pcr");
  fs::create_directory(dir.path / "mnf2.pcr");
  r = run_exe(dir.path, {"mnf2"});
  EXPECT_EQ(r.status, 1) << r.output;
  EXPECT_NE(r.output.find(" => The PCR file: mnf2.pcr cannot be created!\n => cannot write mnf2.pcr: it is a folder\n"),
            std::string::npos)
      << r.output;
  EXPECT_TRUE(fs::is_empty(dir.path / "mnf2.pcr"));
}

// The control file written on a full disk, killed while written, and named
// (through a link) like the magnetic CIF it comes from: the older control
// file and the CIF are as they were, the status 1 (or the kill's).
TEST(SpintransProgram, AControlFileWrittenWholeOrNotAtAll) {
  korv::test::Scratch_Dir dir("spintrans_writes");
  fs::copy_file(SPINTRANS_EXAMPLES "/mnf2.mcif", dir.path / "mnf2.mcif");
  korv::test::write_file((dir.path / "mnf2.pcr").string(), "an older control file\n");
  const struct {
    const char* what;
    bool kill;
    int status;
  } cases[] = {{"full disk", false, 1}, {"killed", true, 128 + 9}};
  for (const auto& c : cases) {
    const auto before = korv::test::folder_files(dir.path);
    const korv::test::Program_Run r = run_exe(dir.path, {"mnf2"}, {korv::test::write_fault(1000, c.kill)});
    EXPECT_EQ(r.status, c.status) << c.what << "\n" << r.output;
    const auto after = korv::test::folder_files(dir.path);
    EXPECT_EQ(after.at("mnf2.pcr"), "an older control file\n") << c.what;
    if (!c.kill) {
      EXPECT_NE(r.output.find(" => The PCR file: mnf2.pcr could not be written completely!"), std::string::npos)
          << r.output;
      EXPECT_EQ(after, before);
    }
  }
  // Written whole when the disk has room: the file the refinement program reads.
  const korv::test::Program_Run ok = run_exe(dir.path, {"mnf2"});
  ASSERT_EQ(ok.status, 0) << ok.output;
  EXPECT_EQ(korv::test::read_file((dir.path / "mnf2.pcr").string()), korv::test::read_file(refine::test::fixture("mnf2.pcr")));
  // A control file that is a link to the CIF it is made from.
  fs::create_directory(dir.path / "linked");
  fs::copy_file(SPINTRANS_EXAMPLES "/mnf2.mcif", dir.path / "linked" / "mnf2.mcif");
  fs::create_symlink("mnf2.mcif", dir.path / "linked" / "mnf2.pcr");
  const auto before = korv::test::folder_files(dir.path / "linked");
  const korv::test::Program_Run linked = run_exe(dir.path / "linked", {"mnf2.mcif"});
  EXPECT_EQ(linked.status, 1) << linked.output;
  EXPECT_NE(linked.output.find("is named like a file the run reads (mnf2.mcif): refused, nothing written"),
            std::string::npos)
      << linked.output;
  EXPECT_EQ(korv::test::folder_files(dir.path / "linked"), before);
  EXPECT_TRUE(fs::is_symlink(dir.path / "linked" / "mnf2.pcr"));
}

}  // namespace spintrans_program_test
