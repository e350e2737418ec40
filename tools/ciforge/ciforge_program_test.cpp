// Ciforge: the command-line forms and their messages, the buffer and
// instruction files, the phases as the job model receives them, and the
// built program on the LaMnO3 example, its control file read back by the
// refinement program's reader.
#include "ciforge_program.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "korv_io_units.h"
#include "korv_test_fifo.h"
#include "korv_test_files.h"
#include "korv_test_programs.h"
#include "refine_control_file_test_job.h"
#include "refine_dimensions.h"

namespace ciforge_program_test {

using namespace ciforge;
using refine::Job;
namespace fs = std::filesystem;

constexpr int Screen_Unit = 61;

// A cubic cell of 5 A in P 1 with the atoms given as CIF rows (label,
// symbol, x, y, z, Uiso), and an aniso loop when given.
std::string cubic_cif(const std::vector<std::string>& rows, const std::string& aniso = "") {
  std::string t = "data_test\n_cell_length_a 5\n_cell_length_b 5\n_cell_length_c 5\n"
                  "_cell_angle_alpha 90\n_cell_angle_beta 90\n_cell_angle_gamma 90\n"
                  "_symmetry_space_group_name_H-M 'P 1'\n"
                  "loop_\n_atom_site_label\n_atom_site_type_symbol\n_atom_site_fract_x\n_atom_site_fract_y\n"
                  "_atom_site_fract_z\n_atom_site_U_iso_or_equiv\n";
  for (const std::string& r : rows) t += r + "\n";
  if (!aniso.empty())
    t += "loop_\n_atom_site_aniso_label\n_atom_site_aniso_U_11\n_atom_site_aniso_U_22\n_atom_site_aniso_U_33\n"
         "_atom_site_aniso_U_12\n_atom_site_aniso_U_13\n_atom_site_aniso_U_23\n" +
         aniso + "\n";
  return t;
}

// Run_Ciforge in process with its screen lines.
struct Ciforge_Run {
  int status = -1;
  std::vector<std::string> screen;
  bool has(const std::string& line) const {
    for (const auto& l : screen)
      if (l == line) return true;
    return false;
  }
};

Ciforge_Run run(const std::vector<std::string>& args, std::string whole = "") {
  if (whole.empty()) {
    whole = "Ciforge";
    for (const auto& a : args) whole += " " + a;
  }
  namespace io = korv::io;
  EXPECT_EQ(io::open_unit(Screen_Unit, "screen.txt", {io::FileStatus::Replace, io::FileAction::Write}), io::io_ok);
  Ciforge_Run r;
  r.status = Run_Ciforge(args, whole, Screen_Unit);
  io::close_unit(Screen_Unit);
  r.screen = korv::test::split_lines(korv::test::read_file("screen.txt"), true);
  return r;
}

std::string screen_text(const Ciforge_Run& r) {
  std::string s;
  for (const auto& l : r.screen) s += l + "\n";
  return s;
}

class CiforgeRun : public refine::test::Pcr_Job_Test {};

// The built program in folder, Enter given for its closing prompt.
korv::test::Program_Run ciforge(const std::vector<std::string>& args, const fs::path& folder,
                                const std::vector<std::pair<std::string, std::string>>& env = {}) {
  return korv::test::run_program(CIFORGE_EXE, args, folder, env, "\n");
}

TEST_F(CiforgeRun, CommandLineFormsAndTheirFailures) {
  korv::test::write_file("x.cif", cubic_cif({"Fe1 Fe 0 0 0 0.01"}));
  korv::test::write_file("l.buf", "x.cif\nx.cif\n");
  struct Case {
    const char* what;
    std::vector<std::string> args;
    std::string whole;
    std::vector<std::string> lines;  // each on the screen
    bool pcr;                        // x.pcr written (empty after a failure)
    int status;
    std::vector<std::string> absent{};  // none on the screen
  };
  const std::vector<Case> cases = {
      {"no argument", {}, "", {" => The program should be invoked with the name of a CIF file or a buffer file!"}, false, 1},
      {"case-sensitive extension", {"A.CIF"}, "",
       {" => The program should be invoked with the name of a CIF file or a buffer file!"}, false, 1},
      {"bad IRF type", {"x.cif", "two"}, "", {" => Bad number for the IRF file !"}, false, 1},
      // the buffer is read before the IRF type is taken
      {"a buffer and a bad IRF type", {"l.buf", "two"}, "",
       {" => Phase #  1  file: x.cif", " => Phase #  2  file: x.cif", " => TOTAL number of phases:   2",
        " => Bad number for the IRF file !"},
       false, 1},
      {"a missing buffer and a bad IRF type", {"none.buf", "two"}, "",
       {" => ERROR:  Error opening the file: none.buf", " => Program finished in error ..."}, false, 1,
       {" => Bad number for the IRF file !"}},
      {".buf before .cif", {"a.cif.buf"}, "",
       {" => ERROR:  Error opening the file: a.cif.buf", " => Program finished in error ..."}, false, 1},
      {"-file and nothing", {"-file"}, "Ciforge -file ",
       {" => ERROR:  Error opening the file:", " => Program finished in error ..."}, false, 1},
      {"-file in the program's path", {"x.cif"}, "/opt/my -file dir/Ciforge x.cif",
       {" => ERROR:  Error opening the file: dir/Ciforge x.cif"}, false, 1},
      {"IRF type without a file", {"x.cif", "2"}, "", {" => Error found in reading IRF file:"}, true, 1},
      // the resolution reader's message, after three blanks
      {"an IRF file that is not there", {"x.cif", "2", "none.irf"}, "",
       {" => Error found in reading IRF file: none.irf", "   Error opening Instrumental Resolution File: none.irf"},
       true, 1},
      {"a CIF", {"x.cif"}, "", {" => Program finished normally ..."}, true, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove("x.pcr");
    const Ciforge_Run r = run(c.args, c.whole);
    for (const std::string& l : c.lines) EXPECT_TRUE(r.has(l)) << l << "\n" << screen_text(r);
    for (const std::string& l : c.absent) EXPECT_FALSE(r.has(l)) << l << "\n" << screen_text(r);
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(fs::exists("x.pcr"), c.pcr);
    if (c.pcr && c.status != 0) {
      EXPECT_EQ(korv::test::read_file("x.pcr"), "");
    }
  }
}

// Inputs that are no regular files (a FIFO, a folder, an endless device),
// given as the CIF and as the buffer: refused with their names, the FIFO
// never opened, nothing written.
TEST(CiforgeProgram, InputsThatAreNoFilesAreRefused) {
  const korv::test::Scratch_Dir dir("ciforge_not_files");
  korv::test::expect_not_files_refused(CIFORGE_EXE, dir.path, ".buf",
                                       [](const std::string& name) { return std::vector<std::string>{name}; }, {},
                                       "\n");
  // A CIF is read after its control file is created: that is left empty.
  const korv::test::Scratch_Dir cif_dir("ciforge_not_cif_files");
  korv::test::Fifo_Watch fifo(cif_dir.path / "pipe.cif");
  ASSERT_TRUE(fifo.made());
  fs::create_directory(cif_dir.path / "folder.cif");
  fs::create_symlink("/dev/zero", cif_dir.path / "device.cif");
  for (const auto& [stem, reason] : korv::test::not_file_kinds) {
    const std::string name = std::string(stem) + ".cif";
    SCOPED_TRACE(name);
    const korv::test::Program_Run r =
        korv::test::run_program(CIFORGE_EXE, {name}, cif_dir.path, {korv::test::time_limit(30)}, "\n");
    EXPECT_EQ(r.status, 1) << r.output;
    EXPECT_NE(r.output.find(" The file " + name + " cannot be read: " + reason), std::string::npos) << r.output;
    EXPECT_EQ(korv::test::read_file((cif_dir.path / (std::string(stem) + ".pcr")).string()), "");
  }
  EXPECT_FALSE(fifo.opened());
}

// The IRF file named on the command line is read: its wavelengths and its
// polarisation (GEOM SYNC) reach the control file of the pattern.
TEST_F(CiforgeRun, TheIrfFileOfTheCommandLineIsRead) {
  korv::test::write_file("x.cif", cubic_cif({"Fe1 Fe 0 0 0 0.01"}));
  korv::test::write_file("res.irf", "Test instrument   ireso  1\n"
                                    "! constant wavelength\n"
                                    "JOBT neut\n"
                                    "WAVE  1.2345  1.2345  0.0\n"
                                    "THRG  10.0  0.02  120.0\n"
                                    "GEOM SYNC 0.77\n"
                                    "PROF 5 0.5 0.01 0.02\n"
                                    " 0.0100 -0.0200 0.0300 0.0010 0.0800 0.0000\n");
  const Ciforge_Run r = run({"x.cif", "1", "res.irf"});
  ASSERT_EQ(r.status, 0) << screen_text(r);
  EXPECT_TRUE(r.has(" => Program finished normally ...")) << screen_text(r);
  const std::vector<std::string> pcr = korv::test::split_lines(korv::test::read_file("x.pcr"));
  const auto head = std::find_if(pcr.begin(), pcr.end(),
                                 [](const std::string& l) { return l.rfind("! Lambda1  Lambda2", 0) == 0; });
  ASSERT_NE(head, pcr.end());
  ASSERT_NE(head + 1, pcr.end());
  std::istringstream in(*(head + 1));
  double l1 = 0, l2 = 0, ratio = 0, bkpos = 0, wdt = 0, cthm = 0, mur = 0, asylim = 0, rpolarz = 0;
  in >> l1 >> l2 >> ratio >> bkpos >> wdt >> cthm >> mur >> asylim >> rpolarz;
  EXPECT_DOUBLE_EQ(l1, 1.2345);
  EXPECT_DOUBLE_EQ(l2, 1.2345);
  EXPECT_DOUBLE_EQ(rpolarz, 0.77);
}

// The control file is created once the arguments (and a list) are read: a
// run that fails after that leaves it empty, one that fails before leaves
// an older one as it was.
TEST_F(CiforgeRun, FailedRunsEmptyTheControlFileOnceTheArgumentsAreRead) {
  korv::test::write_file("x.cif", cubic_cif({"Fe1 Fe 0 0 0 0.01"}));
  korv::test::write_file("empty.cif", "");
  korv::test::write_file("x.buf", "x.cif\nmissing.cif\n");
  struct Case {
    const char* what;
    std::vector<std::string> args;
    std::string pcr, line, after;  // the control file, a screen line, its contents after the run
  };
  const std::string older = "an older job\n";
  const Case cases[] = {
      {"an IRF file that is not there", {"x.cif", "2", "none.irf"}, "x.pcr", " => Error found in reading IRF file: none.irf", ""},
      {"a missing CIF", {"nosuch.cif"}, "nosuch.pcr",
       " => ERROR: The file nosuch.cif contains nothing: nosuch.cif does not exist", ""},
      {"an empty CIF", {"empty.cif"}, "empty.pcr", " => ERROR: The file empty.cif contains nothing", ""},
      {"a bad IRF type", {"x.cif", "two"}, "x.pcr", " => Bad number for the IRF file !", older},
      {"a missing list", {"none.buf"}, "none.pcr", " => ERROR:  Error opening the file: none.buf", older},
      {"a list naming a file that is not there", {"x.buf"}, "x.pcr",
       " => ERROR:  The file: missing.cif  does not exist!", older},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    korv::test::write_file(c.pcr, older);
    const Ciforge_Run r = run(c.args);
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(r.has(c.line)) << screen_text(r);
    EXPECT_EQ(korv::test::read_file(c.pcr), c.after);
    EXPECT_FALSE(fs::exists(c.pcr + ".tmp"));
  }
}

// An empty list gives a job without a phase: Nph 0 on the job line, the
// pattern's blocks written; an older control file is replaced.
TEST_F(CiforgeRun, EmptyListGivesAJobWithoutPhases) {
  {
    korv::test::write_file("empty.buf", "");
    korv::test::write_file("empty.pcr", "an older job\n");
    const Ciforge_Run r = run({"empty.buf"});
    EXPECT_EQ(r.status, 0) << screen_text(r);
    EXPECT_TRUE(r.has(" => TOTAL number of phases:   0")) << screen_text(r);
    EXPECT_TRUE(r.has(" => Program finished normally ...")) << screen_text(r);
    const std::string pcr = korv::test::read_file("empty.pcr");
    EXPECT_EQ(pcr.rfind("COMM  Phases extracted from file: empty.buf\n", 0), 0u) << pcr;
    const size_t head = pcr.find("!Job Npr Nph");
    ASSERT_NE(head, std::string::npos) << pcr;
    std::istringstream job_line(pcr.substr(pcr.find('\n', head) + 1));
    int job = -1, npr = -1, nph = -1;
    job_line >> job >> npr >> nph;
    EXPECT_EQ(nph, 0) << pcr;
    EXPECT_NE(pcr.find("Background coefficients/codes  for Pattern#  1"), std::string::npos) << pcr;
  }
}

TEST_F(CiforgeRun, BufferOfTwentyNamesGivesSixteenPhases) {
  std::string list;
  for (int i = 1; i <= 20; ++i) {
    const std::string name = "p" + std::to_string(i) + ".cif";
    korv::test::write_file(name, cubic_cif({"Fe1 Fe 0 0 0 0.01"}));
    list += name + "\n";
  }
  korv::test::write_file("many.buf", list);
  const Ciforge_Run r = run({"many.buf"});
  ASSERT_EQ(r.status, 0) << screen_text(r);
  EXPECT_TRUE(r.has(" => Phase # 16  file: p16.cif"));
  EXPECT_FALSE(r.has(" => Phase # 17  file: p17.cif"));
  EXPECT_TRUE(r.has(" => TOTAL number of phases:  16"));
  ASSERT_TRUE(read_text(korv::test::read_file("many.pcr"))) << message(1);
  EXPECT_EQ(Job.Options.Nph, 16);
  EXPECT_EQ(korv::trimmed(Job.Options.Title), "COMM  Phases extracted from file: many.buf");
}

TEST_F(CiforgeRun, AtomsAsTheJobReceivesThem) {
  // B below 0.005 (0 and 0.004) becomes 1.0; 0.006 stays.
  std::string a = cubic_cif({"Fe1_oct2 Fe 0 0 0 0", "Fe1_oct3 Fe 0.5 0 0 0.004", "O1 O 0 0.5 0 0.006"});
  a.replace(a.find("_atom_site_U_iso_or_equiv"), 25, "_atom_site_B_iso_or_equiv");
  korv::test::write_file("a.cif", a);
  korv::test::write_file("b.cif", cubic_cif({"Ni1 Ni 0 0 0 0.01", "Ni2 Ni 0.5 0.5 0 0.01", "O1 O 0.5 0 0 0.01",
                                             "O2 O 0 0.5 0 0.01", "O3 O 0 0 0.5 0.01"},
                                            "Ni1 0.01 0.01 0.01 0 0 0"));
  korv::test::write_file("ab.buf", "a.cif\nb.cif\n");
  const Ciforge_Run r = run({"ab.buf"});
  ASSERT_EQ(r.status, 0) << screen_text(r);
  ASSERT_GE(Job.Atoms.size(), 8);
  EXPECT_EQ(Job.Phases(1).Nat, 3);
  EXPECT_EQ(Job.Phases(2).Nat, 5);
  // Labels: their first 6 characters, also where two become alike.
  EXPECT_EQ(korv::trimmed(Job.Atoms(1).Label), "Fe1_oc");
  EXPECT_EQ(korv::trimmed(Job.Atoms(2).Label), "Fe1_oc");
  EXPECT_EQ(korv::trimmed(Job.Atoms(4).Label), "Ni1");
  EXPECT_EQ(korv::trimmed(Job.Atoms(8).Label), "O3");
  EXPECT_FLOAT_EQ(Job.Atoms(1).Values(4), 1.0f);
  EXPECT_FLOAT_EQ(Job.Atoms(2).Values(4), 1.0f);
  EXPECT_NEAR(Job.Atoms(3).Values(4), 0.006f, 1e-6f);
  EXPECT_FLOAT_EQ(Job.Atoms(2).Values(1), 0.5f);
  // Anisotropic Ni1: beta11 = 2 pi^2 U11 a*^2 = 2 pi^2 0.01 / 25.
  EXPECT_EQ(Job.Atoms(4).N_t, 2);
  EXPECT_FLOAT_EQ(Job.Atoms(4).Values(4), 0.0f);
  EXPECT_NEAR(Job.Atoms(4).Values(13), 0.0078957f, 2e-7f);
  EXPECT_NEAR(Job.Atoms(4).Values(15), 0.0078957f, 2e-7f);
  EXPECT_EQ(Job.Atoms(5).N_t, 0);
  // The file read back holds the same atoms.
  ASSERT_TRUE(read_text(korv::test::read_file("ab.pcr"))) << message(1);
  EXPECT_EQ(korv::trimmed(Job.Atoms(2).Label), "Fe1_oc");
  EXPECT_EQ(Job.Atoms(4).N_t, 2);
  EXPECT_NEAR(Job.Atoms(4).Values(13), 0.0078957f, 5e-6f);  // written F9.5
}

// A phase file named .res is a keyword structure file, not a SHELX one.
TEST_F(CiforgeRun, AResFileIsAKeywordStructureFile) {
  korv::test::write_file("kw.res", "Title keyword phase\nCell 4.5 4.5 6.0 90 90 90\nSpgr P 4/m m m\n"
                                   "Atom Fe1 Fe 0 0 0 0.5 1.0\nAtom O1 O 0.5 0.5 0.5 0.7 1.0\n");
  korv::test::write_file("kw.buf", "kw.res\n");
  const Ciforge_Run r = run({"kw.buf"});
  ASSERT_EQ(r.status, 0) << screen_text(r);
  ASSERT_TRUE(read_text(korv::test::read_file("kw.pcr"))) << message(1);
  EXPECT_EQ(Job.Phases(1).Nat, 2);
  EXPECT_EQ(korv::trimmed(Job.Atoms(2).Label), "O1");
  EXPECT_NEAR(Job.Atoms(2).Values(4), 0.7f, 1e-5f);
  EXPECT_EQ(korv::trimmed(Job.Phases(1).Space_Group_Symbol), "P 4/m m m");
}

// Every line of a buffer names a phase file: a blank one names none.
TEST_F(CiforgeRun, ABlankBufferLineIsAFileThatDoesNotExist) {
  korv::test::write_file("p1.cif", cubic_cif({"Fe1 Fe 0 0 0 0.01"}));
  korv::test::write_file("p2.cif", cubic_cif({"Ni1 Ni 0 0 0 0.01"}));
  korv::test::write_file("gap.buf", "p1.cif\n\np2.cif\n");
  const Ciforge_Run r = run({"gap.buf"});
  EXPECT_EQ(r.status, 1) << screen_text(r);
  EXPECT_TRUE(r.has(" => ERROR:  The file:   does not exist!")) << screen_text(r);
}

TEST_F(CiforgeRun, PhaseFileWithoutAnExtension) {
  korv::test::write_file("noext", cubic_cif({"Fe1 Fe 0 0 0 0.01"}));
  korv::test::write_file("n.buf", "noext\n");
  const Ciforge_Run r = run({"n.buf"});
  EXPECT_EQ(r.status, 1);
  EXPECT_TRUE(r.has(" => ERROR: Impossible to detect the type of atoms data")) << screen_text(r);
  // The extension is what follows the last dot of the whole name: a dot in
  // a folder's name, or one that ends the name, makes a keyword file.
  std::filesystem::create_directories("run.v2");
  for (const char* name : {"run.v2/phase", "phase."}) {
    SCOPED_TRACE(name);
    korv::test::write_file(name, "Title keyword phase\nCell 4.5 4.5 6.0 90 90 90\nSpgr P 4/m m m\n"
                                 "Atom Fe1 Fe 0 0 0 0.5 1.0\n");
    korv::test::write_file("k.buf", std::string(name) + "\n");
    const Ciforge_Run k = run({"k.buf"});
    ASSERT_EQ(k.status, 0) << screen_text(k);
    ASSERT_TRUE(read_text(korv::test::read_file("k.pcr"))) << message(1);
    EXPECT_EQ(korv::trimmed(Job.Atoms(1).Label), "Fe1");
  }
}

TEST_F(CiforgeRun, InstructionFilesAndTheirPatterns) {
  korv::test::write_file("mystruct.cif", cubic_cif({"Fe1 Fe 0 0 0 0.01"}));
  for (const char* data : {"first.xy", "second.dat"}) korv::test::write_file(data, "10 1\n");
  struct Case {
    const char* what;
    std::string text;
    int status;
    std::string output;      // control file written
    int npatt;               // patterns read back
    std::string screen_line; // on the screen
  };
  const std::string blocks2 =
      "IRF_FILE: one.irf 0 0\n! a comment\n\n# another\nDAT_FILE: first.xy 10 0\n"
      "IRF_FILE: two.irf 0 1\nDAT_FILE: second.dat 1 0\n";
  const std::vector<Case> cases = {
      {"two patterns", "mystruct.cif\nNPATT 2\n" + blocks2, 0, "mystruct.pcr", 2, " => Program finished normally ..."},
      {"one declared, two given", "mystruct.cif\nNPATT 1\n" + blocks2, 0, "mystruct.pcr", 1, ""},
      {"three declared, two given", "mystruct.cif\nNPATT 3\n" + blocks2, 0, "mystruct.pcr", 2, ""},
      {"one number after the IRF file", "mystruct.cif\nNPATT 1\nIRF_FILE: one.irf 0\n", 1, "", 0,
       " => ERROR: Error reading Res and Job for pattern #  1"},
      {"no NPATT", "mystruct.cif\n2\n", 1, "", 0,
       " => ERROR: Error in the second line, the keyword NPATT is lacking!"},
      {"NPATT without a number", "mystruct.cif\nNPATT many\n", 1, "", 0,
       " => ERROR: Error in the second line, the number of patterns after NPATT cannot be read!"},
      {"NPATT past the job", "mystruct.cif\nNPATT 81\n", 1, "", 0,
       " => ERROR: Error in the second line, NPATT 81 passes the 80 patterns of a job"},
      {"data before IRF", "mystruct.cif\nNPATT 1\nX\nDAT_FILE: first.xy 10 0\n", 1, "", 0,
       " => ERROR: A DAT_FILE: line stands before the first IRF_FILE: line"},
      {"unknown source", "mystruct.xyz\nNPATT 1\n", 1, "", 0,
       " => ERROR:  The source file mystruct.xyz is none of .buf, .cif, .pcr, .res, .klf"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove("mystruct.pcr");
    korv::test::write_file("job.c2ctl", c.text);
    const Ciforge_Run r = run({"-file", "job.c2ctl"});
    EXPECT_EQ(r.status, c.status) << screen_text(r);
    if (!c.screen_line.empty()) {
      EXPECT_TRUE(r.has(c.screen_line)) << screen_text(r);
    }
    if (c.output.empty()) {
      EXPECT_FALSE(fs::exists("mystruct.pcr"));
      continue;
    }
    ASSERT_TRUE(read_text(korv::test::read_file(c.output))) << message(1) << " | " << message(2);
    EXPECT_EQ(refine::Run_Dimensions.NPATT, c.npatt);
    EXPECT_EQ(Job.Patterns(1).Ins, 10);
    EXPECT_EQ(Job.Patterns(1).Nba * Job.Patterns(1).Bkg_Sign, -5);
    EXPECT_FLOAT_EQ(Job.Patterns(1).Pattern_Values(14), 100.0f);
    EXPECT_FLOAT_EQ(Job.Patterns(1).Phase(1).Params.Values(1), 0.001f);  // Job 0
    if (c.npatt == 2) {
      // one pattern has the single-pattern layout, where the data file is the job's own
      EXPECT_EQ(korv::trimmed(Job.Patterns(1).Data_File_Name), "first");
      EXPECT_EQ(korv::trimmed(Job.Patterns(1).Data_File_Ext), ".xy");
      EXPECT_EQ(korv::trimmed(Job.Patterns(2).Data_File_Name), "second");
      EXPECT_EQ(Job.Patterns(2).Job, 1);
      EXPECT_EQ(Job.Patterns(2).Ins, 1);
      EXPECT_FLOAT_EQ(Job.Patterns(2).Phase(1).Params.Values(1), 1.0f);  // Job 1
      EXPECT_NEAR(Job.Patterns(2).Phase(1).Params.Values(3), 0.004133f, 1e-7f);
      EXPECT_NEAR(Job.Patterns(2).Phase(1).Cell_Par(1), 5.0f, 1e-6f);
    }
  }
  // A control-file source is not written over: mystruct_new.pcr.
  fs::copy_file("mystruct.cif", "src.cif");
  ASSERT_EQ(run({"src.cif"}).status, 0);
  const std::string source = korv::test::read_file("src.pcr");
  korv::test::write_file("job.c2ctl", "src.pcr\nNPATT 1\nIRF_FILE: one.irf 0 0\nDAT_FILE: first.xy 10 0\n");
  const Ciforge_Run r = run({"-file", "job.c2ctl"});
  ASSERT_EQ(r.status, 0) << screen_text(r);
  EXPECT_EQ(korv::test::read_file("src.pcr"), source);
  ASSERT_TRUE(read_text(korv::test::read_file("src_new.pcr"))) << message(1);
  EXPECT_EQ(korv::trimmed(Job.Options.Title), "COMM  Phases extracted from file: src_new.pcr");
  EXPECT_NEAR(Job.Patterns(1).Phase(1).Cell_Par(2), 5.0f, 1e-6f);
}

// With -file the control file is replaced once the instructions are read:
// a structure file that then does not read leaves it empty.
TEST_F(CiforgeRun, InstructionsWhoseStructureFailsLeaveAnEmptyControlFile) {
  korv::test::write_file("gone.pcr", "an older job\n");
  korv::test::write_file("job.c2ctl", "gone.cif\nNPATT 1\nIRF_FILE: one.irf 0 0\nDAT_FILE: first.xy 10 0\n");
  const Ciforge_Run r = run({"-file", "job.c2ctl"});
  EXPECT_EQ(r.status, 1) << screen_text(r);
  ASSERT_TRUE(fs::exists("gone.pcr"));
  EXPECT_EQ(korv::test::read_file("gone.pcr"), "");
}

// The program given -file and nothing after it reads a blank name: the
// opening fails with the reader's message.
TEST_F(CiforgeRun, ProgramGivenFileAloneReadsABlankName) {
  const korv::test::Program_Run run = ciforge({"-file"}, fs::current_path());
  EXPECT_EQ(run.status, 1) << run.output;
  EXPECT_NE(run.output.find(" => ERROR:  Error opening the file:"), std::string::npos) << run.output;
  EXPECT_NE(run.output.find(" => Program finished in error ..."), std::string::npos) << run.output;
  EXPECT_EQ(run.output.find("should be invoked with the name"), std::string::npos) << run.output;
}

TEST_F(CiforgeRun, ExampleOfLaMnO3ReadsBackWithItsCellGroupAndAtoms) {
  const fs::path dir = fs::current_path();
  fs::copy_file(CIFORGE_EXAMPLES "/LaMnO3.cif", dir / "LaMnO3.cif");
  const korv::test::Program_Run run = korv::test::run_program(CIFORGE_EXE, {"LaMnO3.cif"}, dir);
  const std::string& screen = run.output;
  ASSERT_EQ(run.status, 0) << screen;
  EXPECT_NE(screen.find(" => Program finished normally ..."), std::string::npos) << screen;
  EXPECT_NE(screen.find(" => Press <enter> to finish "), std::string::npos);
  const std::string pcr = korv::test::read_file("LaMnO3.pcr");
  // chi2 999999 (G14.4) in the head
  const size_t chi2 = pcr.find("! Current global Chi2 (Bragg contrib.) = ");
  ASSERT_NE(chi2, std::string::npos) << pcr;
  EXPECT_EQ(pcr.substr(chi2 + 41, 14), "    0.1000E+07");
  ASSERT_TRUE(read_text(pcr)) << message(1) << " | " << message(2);
  EXPECT_EQ(korv::trimmed(Job.Options.Title), "COMM  Phases extracted from file: LaMnO3");
  EXPECT_EQ(Job.Options.Nph, 1);
  EXPECT_EQ(Job.Patterns(1).Ins, 10);
  EXPECT_NE(pcr.find("LaMnO3.dat"), std::string::npos);
  const refine::Refine_Phase_Type& ph = Job.Phases(1);
  EXPECT_EQ(ph.SpG.Spg_Number, 62);
  EXPECT_EQ(korv::trimmed(ph.Space_Group_Symbol), "P n m a");
  const float cell[6] = {5.7327f, 7.67381f, 5.53544f, 90, 90, 90};
  for (int i = 1; i <= 6; ++i) EXPECT_NEAR(Job.Patterns(1).Phase(1).Cell_Par(i), cell[i - 1], 1e-5f) << i;
  ASSERT_EQ(ph.Nat, 4);
  const char* labels[4] = {"La1", "Mn2", "O3", "O4"};
  // x, y, z of the CIF; occupancy m/M of Pnma (4c and 4b: 0.5, 8d: 1);
  // B = 8 pi^2 Uiso.
  const float xyz[4][3] = {{0.04820f, 0.25f, -0.00784f}, {0, 0, 0.5f}, {0.48775f, 0.25f, 0.07436f},
                           {0.30530f, 0.03865f, 0.72484f}};
  const float occ[4] = {0.5f, 0.5f, 0.5f, 1.0f};
  const float uiso[4] = {0.00216f, 0.0023f, 0.00334f, 0.00376f};
  for (int a = 1; a <= 4; ++a) {
    const refine::Refine_Atom_Type& at = Job.Atoms(a);
    EXPECT_EQ(korv::trimmed(at.Label), labels[a - 1]);
    for (int c = 1; c <= 3; ++c) EXPECT_NEAR(at.Values(c), xyz[a - 1][c - 1], 1e-5f) << a;
    EXPECT_NEAR(at.Values(5), occ[a - 1], 1e-5f) << a;
    EXPECT_NEAR(at.Values(4), 8 * M_PI * M_PI * uiso[a - 1], 1e-4) << a;
  }
  EXPECT_FLOAT_EQ(Job.Patterns(1).Phase(1).Params.Values(1), 0.001f);
  EXPECT_NEAR(Job.Patterns(1).Phase(1).Params.Values(5), 0.006255f, 1e-7f);
}

// Starts that read nothing write nothing: the folder, an older control
// file in it, is left byte for byte as it was.
TEST_F(CiforgeRun, FailedStartsLeaveTheFolderAsItWas) {
  const fs::path dir = korv::test::scratch_directory("ciforge_starts");
  for (const char* f : {"x.pcr", "nosuch.pcr", "empty.pcr", ".pcr", "--help.pcr"})
    korv::test::write_file((dir / f).string(), std::string("an older job: ") + f + "\n");
  korv::test::write_file((dir / "empty.cif").string(), "");
  korv::test::write_file((dir / "empty.buf").string(), "");
  struct Case {
    const char* what;
    std::vector<std::string> args;
    int status;
  };
  const Case cases[] = {
      {"no argument", {}, 1},
      {"--help", {"--help"}, 0},
      {"a missing buffer", {"x.buf"}, 1},
      {"missing instructions", {"-file", "none.c2ctl"}, 1},
  };
  const auto before = korv::test::folder_files(dir);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const korv::test::Program_Run r = ciforge(c.args, dir);
    EXPECT_EQ(r.status, c.status) << r.output;
    EXPECT_EQ(korv::test::folder_files(dir), before);
  }
}

// A job whose name is that of a file it reads is refused: the listed
// control file, as a buffer names it or as instructions name the buffer.
TEST_F(CiforgeRun, OutputNamedLikeAnInputIsRefused) {
  const fs::path dir = korv::test::scratch_directory("ciforge_same");
  korv::test::write_file((dir / "j.cif").string(), cubic_cif({"Fe1 Fe 0 0 0 0.01"}));
  ASSERT_EQ(ciforge({"j.cif"}, dir).status, 0);
  korv::test::write_file((dir / "j.buf").string(), "j.pcr\n");
  korv::test::write_file((dir / "k.c2ctl").string(), "j.buf\nNPATT 1\nIRF_FILE: one.irf 0 0\nDAT_FILE: j.dat 10 0\n");
  struct Case {
    const char* what;
    std::vector<std::string> args;
  };
  const Case cases[] = {{"buffer", {"j.buf"}}, {"instructions", {"-file", "k.c2ctl"}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto before = korv::test::folder_files(dir);
    const korv::test::Program_Run r = ciforge(c.args, dir);
    EXPECT_EQ(r.status, 1) << r.output;
    EXPECT_NE(r.output.find("The control file j.pcr is named like a file the run reads (j.pcr): refused, nothing written"),
              std::string::npos)
        << r.output;
    EXPECT_EQ(korv::test::folder_files(dir), before);
  }
}

// Names given with folders that hold dots, blanks and non-ASCII letters, a
// long path among them: the job lies beside its source, named by its file
// part.
TEST_F(CiforgeRun, JobsBesideSourcesInFoldersWithDots) {
  const fs::path dir = korv::test::scratch_directory("ciforge_paths");
  std::string deep = "ä.cif lists";
  while (deep.size() < 280) deep += "/a folder.cif";
  struct Case {
    std::string folder, source, job;  // source and job relative to dir
  };
  const std::vector<Case> cases = {
      {"phases.cif files", "phases.cif files/x.cif", "phases.cif files/x.pcr"},
      {"run.buf v2", "run.buf v2/j.buf", "run.buf v2/j.pcr"},
      {deep, deep + "/x.cif", deep + "/x.pcr"},
  };
  std::set<std::string> jobs;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.source);
    jobs.insert(c.job);
    fs::create_directories(dir / c.folder);
    korv::test::write_file((dir / c.folder / "x.cif").string(), cubic_cif({"Fe1 Fe 0 0 0 0.01"}));
    korv::test::write_file((dir / c.folder / "j.buf").string(), (c.folder + "/x.cif\n"));
    const korv::test::Program_Run r = ciforge({c.source}, dir);
    ASSERT_EQ(r.status, 0) << r.output;
    ASSERT_TRUE(fs::exists(dir / c.job));
    ASSERT_TRUE(read_text(korv::test::read_file((dir / c.job).string()))) << message(1);
    EXPECT_EQ(Job.Phases(1).Nat, 1);
  }
  // No job was written anywhere else.
  std::set<std::string> written;
  for (const auto& file : korv::test::folder_files(dir))
    if (file.first.size() > 4 && file.first.substr(file.first.size() - 4) == ".pcr") written.insert(file.first);
  EXPECT_EQ(written, jobs);
}

// A write that fails (a full disk) or is killed leaves the job emptied at
// the start, or complete: never a part of it.
TEST_F(CiforgeRun, FailedWriteKeepsTheOlderJob) {
  const fs::path dir = korv::test::scratch_directory("ciforge_fault");
  korv::test::write_file((dir / "x.cif").string(), cubic_cif({"Fe1 Fe 0 0 0 0.01"}));
  ASSERT_EQ(ciforge({"x.cif"}, dir).status, 0);
  const std::string complete = korv::test::read_file((dir / "x.pcr").string());
  const std::string older = "an older job\n";
  korv::test::write_file((dir / "x.pcr").string(), older);
  korv::test::Program_Run r = ciforge({"x.cif"}, dir, {korv::test::write_fault(200)});
  EXPECT_EQ(r.status, 1) << r.output;
  EXPECT_NE(r.output.find(" => ERROR:"), std::string::npos) << r.output;
  EXPECT_EQ(r.output.find("finished normally"), std::string::npos) << r.output;
  EXPECT_EQ(korv::test::read_file((dir / "x.pcr").string()), "");  // emptied at the start
  korv::test::write_file((dir / "x.pcr").string(), older);
  r = ciforge({"x.cif"}, dir, {korv::test::write_fault(200, true)});
  EXPECT_NE(r.status, 0);
  const std::string after = korv::test::read_file((dir / "x.pcr").string());
  EXPECT_TRUE(after.empty() || after == complete);
}

// A job that cannot be written says why: the disk is full, or its name is
// a folder.
TEST_F(CiforgeRun, AJobNotWrittenSaysWhy) {
  const fs::path dir = korv::test::scratch_directory("ciforge_write_reason");
  korv::test::write_file((dir / "x.cif").string(), cubic_cif({"Fe1 Fe 0 0 0 0.01"}));
  korv::test::Program_Run r = ciforge({"x.cif"}, dir, {korv::test::write_fault(0)});
  EXPECT_EQ(r.status, 1) << r.output;
  EXPECT_NE(r.output.find("cannot write x.pcr: No space left on device"), std::string::npos) << r.output;
  fs::remove(dir / "x.pcr");
  fs::create_directory(dir / "x.pcr");
  r = ciforge({"x.cif"}, dir);
  EXPECT_EQ(r.status, 1) << r.output;
  EXPECT_NE(r.output.find("cannot write x.pcr: it is a folder"), std::string::npos) << r.output;
}

}  // namespace ciforge_program_test
