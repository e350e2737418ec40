// Exports of a whole run: the bundled example (examples/lamno3, the nuclear
// phase and its A-type magnetic phase) refined with the CIF report, the
// VESTA file, the distance and atom files and the Fourier files asked for.
// Every file an output names must be one the run wrote, and not empty; the
// CIFs must read back in an outside CIF reader.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <functional>
#include <filesystem>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "korv_io_units.h"
#include "korv_string_utilities.h"
#include "korv_test_files.h"
#include "refine_control_file.h"
#include "refine_control_file_model_routines.h"
#include "refine_file_codes.h"
#include "refine_final_output.h"
#include "refine_run_setup.h"
#include "refine_run_stages.h"
#include "refine_run_test_job.h"
#include "refine_shell_state.h"
#include "korv_test_shell.h"

namespace io = korv::io;
namespace fs = std::filesystem;

namespace refine_run_exports_test {
using namespace refine;

std::string edited(std::string text, const std::string& from, const std::string& to) {
  const std::size_t at = text.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  if (at != std::string::npos) text.replace(at, from.size(), to);
  return text;
}

std::string example_data() {
  return korv::test::read_file(std::string(KORV_TEST_DATA_DIR) + "/../../../examples/lamno3/LaMnO3_50k.gsas");
}

class RunExports : public ::testing::Test {
 protected:
  fs::path home_, dir_;
  std::vector<std::string> pane;

  void SetUp() override {
    home_ = fs::current_path();
    dir_ = run_test::Enter_Scratch_Dir("korv_exports_");
    run_test::Reset_Run_State([this](std::string_view l) { pane.emplace_back(l); }, false);
  }
  // The run of a control file on the example's pattern; false (with the
  // messages) when it stops.
  ::testing::AssertionResult run(const std::string& pcr) {
    korv::test::write_file("job.pcr", pcr);
    korv::test::write_file("job.dat", example_data());
    Clear_Run_Error();
    pane.clear();
    try {
      Run_Refinement(0, std::nullopt, Refinement_Run_Stages());
    } catch (const Run_Abort& e) {
      std::string said;
      for (const auto& l : pane) said += l + "\n";
      return ::testing::AssertionFailure() << "the run stopped: " << e.message << "\n" << said;
    }
    for (int u = 1; u <= 99; ++u)
      if (io::unit_connected(u)) io::close_unit(u);
    if (Job.Options.Nph != 2) return ::testing::AssertionFailure() << Job.Options.Nph << " phases";
    return ::testing::AssertionSuccess();
  }
  void TearDown() override {
    Message_Sink = nullptr;
    Control_File_Hooks = Default_Pcr_Hooks();
    Default_Setup_Hooks = Setup_Hooks{};
    Pattern_File_Source = nullptr;
    for (int u = 1; u <= 99; ++u)
      if (io::unit_connected(u)) io::close_unit(u);
    fs::current_path(home_);
    fs::remove_all(dir_);
  }
};

// Names of job files in a text: a word starting with the job code and
// ending in an extension ("job.cif", "job_prof.cif", "job2.lvs").
std::set<std::string> named_files(const std::string& text) {
  static const std::regex name(R"((^|[^A-Za-z0-9_./\\-])(job[A-Za-z0-9_+-]*\.[A-Za-z][A-Za-z0-9]{1,5})(?![A-Za-z0-9_]))");
  std::set<std::string> found;
  for (auto it = std::sregex_iterator(text.begin(), text.end(), name); it != std::sregex_iterator(); ++it)
    found.insert((*it)[2].str());
  return found;
}

// Files outside programs write from the inputs the run leaves: the
// maximum-entropy program's results from code_dys.mem (named in its
// condition file), the Fourier program's maps from code.inp (the grid the
// VESTA file imports).  The test asks for the input instead.
bool outside_product(const std::string& f, std::string& producer) {
  if (f.rfind("job_dys", 0) == 0 && !f.ends_with(".mem") && !f.ends_with(".prf")) {
    producer = "job_dys.mem";
    return true;
  }
  for (const char* ext : {".pgrid", ".vts", ".bin", ".pks", ".fout"}) {
    const std::string e(ext);
    if (f.size() > e.size() && f.compare(f.size() - e.size(), e.size(), e) == 0) {
      producer = f.substr(0, f.size() - e.size()) + ".inp";
      return true;
    }
  }
  return false;
}

// The bundled example with Rpa -1 (CIF report, profile CIF and VESTA
// file), the given Fou (the Fourier program's or another program's inputs),
// Jdi 3 on the nuclear phase (distances with bond-valence sums, the .klf
// and the .atm) and Jdi 1 on the magnetic one (its .atm with moments).
// Empty when the example is not there.
std::string example_job(int fou) {
  const std::string example = std::string(KORV_TEST_DATA_DIR) + "/../../../examples/lamno3/";
  if (!fs::exists(example + "lamno3.pcr")) return {};
  std::string pcr = korv::test::read_file(example + "lamno3.pcr");
  char flags[80];
  std::snprintf(flags, sizeof flags, "   0   0   1   0   1   0   0   0   0   3  12  -1   0   0 %3d   1   0", fou);
  pcr = edited(pcr, "   0   0   1   0   1   0   0   0   0   3  12   0   0   0   0   1   0", flags);
  const std::string more =
      "!Jvi Jdi Hel Sol Mom Ter  Brind   RMua    RMub    RMuc   Jtyp  Nsp_Ref Ph_Shift N_Domains\n";
  pcr = edited(pcr, "   4   0   0 0.0 0.0 1.0   0   0   0   0   0       967.360   0   7   0\n",
               "   4   0   0 0.0 0.0 1.0   0   0   0   0   0       967.360   0   7   1\n" + more +
                   "   0   3   0   0   0   0  1.0000  0.0000  0.0000  0.0000    1      0      0      0\n"
                   "!Max_dst(dist) (angles)  Bond-Valence Calc.\n"
                   "   3.0000   0.0000   BVS\n"
                   "!N_cations N_anions Tolerance(%)\n"
                   "   2   1   0.00\n"
                   "LA+3 MN+3\n"
                   "O-2\n");
  pcr = edited(pcr, "   1   0   0 0.0 0.0 1.0   1   0  -1   0   0       967.360   0   7   0\n",
               "   1   0   0 0.0 0.0 1.0   1   0  -1   0   0       967.360   0   7   1\n" + more +
                   "   0   1   0   0   0   0  1.0000  0.0000  0.0000  0.0000    1      0      0      0\n");
  // Species of the sums by the Spc column: La3+ and Mn3+ cations, O2- anion.
  for (const auto& [site, spc] : {std::pair<const char*, int>{"La1    LA ", 1}, {"Mn2    MN ", 2}, {"O3     O  ", 3},
                                  {"O4     O  ", 3}}) {
    const std::size_t at = pcr.find(site);
    EXPECT_NE(at, std::string::npos) << site;
    if (at == std::string::npos) continue;
    const std::size_t end = pcr.find('\n', at);
    pcr[end - 1] = static_cast<char>('0' + spc);
  }
  return pcr;
}

// The files in the working directory.
std::set<std::string> files_here() {
  std::set<std::string> written;
  for (const auto& e : fs::directory_iterator(fs::current_path()))
    if (e.is_regular_file()) written.insert(e.path().filename().string());
  return written;
}

// Names given in the written files (the inputs aside) that are no file
// here or an empty one, each with the files naming it; references counts
// the names found.
std::map<std::string, std::set<std::string>> missing_files(const std::set<std::string>& written, int& references) {
  std::map<std::string, std::set<std::string>> missing;
  references = 0;
  for (const std::string& f : written) {
    if (f == "job.pcr" || f == "job.dat") continue;
    for (const std::string& n : named_files(korv::test::read_file(f))) {
      if (n == f) continue;
      ++references;
      std::string target = n;
      std::string producer;
      if (outside_product(n, producer)) target = producer;
      if (!fs::exists(target) || fs::file_size(target) == 0) missing[target].insert(f);
    }
  }
  return missing;
}

std::string report(const std::map<std::string, std::set<std::string>>& missing) {
  std::string r;
  for (const auto& [n, by] : missing) {
    r += n + " is named in";
    for (const auto& b : by) r += " " + b;
    r += " but not written\n";
  }
  return r;
}

TEST_F(RunExports, EveryFileNamedInAnOutputIsWritten) {
  const std::string pcr = example_job(3);
  if (pcr.empty()) GTEST_SKIP() << "no bundled example";
  ASSERT_TRUE(run(pcr));
  const std::set<std::string> written = files_here();
  // The exports asked for are among them.
  for (const char* f : {"job.cif", "job_prof.cif", "job.vesta", "job2.mcif", "job1.lvs", "job2.lvs",
                        "job.fou", "job.inp", "job1.atm", "job2.atm", "job_1.klf", "job_1.dis", "job_1_dis.cif",
                        "job_1_sum.bvs"})
    EXPECT_TRUE(written.count(f)) << f << " not written";
  // The magnetic phase names no magnetic space group: its CIF is the one in
  // P 1, and it has no drawing of its own.
  EXPECT_FALSE(written.count("job2.vesta"));
  // Nothing is left empty.
  for (const std::string& f : written) EXPECT_GT(fs::file_size(f), 0u) << f;
  int references = 0;
  EXPECT_EQ(report(missing_files(written, references)), "");
  EXPECT_GE(references, 3) << "the VESTA file alone names its structure and grid";

  // Every CIF and magnetic CIF reads in gemmi: a named block each; the
  // structures give the cell of the run and its sites.
  if (std::system("/usr/bin/python3 -c 'import gemmi' > /dev/null 2>&1") != 0)
    GTEST_SKIP() << "no gemmi for Debian's python3";
  korv::test::write_file("read_cifs.py",
                         "import sys, gemmi\n"
                         "for f in sys.argv[1:]:\n"
                         "    doc = gemmi.cif.read(f)\n"
                         "    names = [b.name for b in doc]\n"
                         "    assert names and all(names) and len(set(names)) == len(names), (f, names)\n"
                         "    for b in doc:\n"
                         "        if b.find_value('_cell_length_a') is None: continue\n"
                         "        s = gemmi.make_small_structure_from_block(b)\n"
                         "        for site in s.sites:\n"
                         "            assert site.element.name != 'X', (f, b.name, site.label, site.type_symbol)\n"
                         "        print(f, b.name, '%.4f %.4f %.4f' % (s.cell.a, s.cell.b, s.cell.c), len(s.sites))\n");
  std::string cmd = "/usr/bin/python3 read_cifs.py";
  int cifs = 0;
  for (const std::string& f : written)
    if (f.ends_with(".cif") || f.ends_with(".mcif")) {
      cmd += " " + korv::test::shell_quoted(f);
      ++cifs;
    }
  ASSERT_GE(cifs, 3);
  cmd += " > cifs.txt 2>&1";
  const int rc = std::system(cmd.c_str());
  const std::string said = korv::test::read_file("cifs.txt");
  ASSERT_EQ(rc, 0) << said;
  const float a = Job.Phases(1).Cell.cell_len(1), b = Job.Phases(1).Cell.cell_len(2), c = Job.Phases(1).Cell.cell_len(3);
  // Sites per structure block: the four of LaMnO3's asymmetric unit (La,
  // Mn, O1, O2) in the report's nuclear block, Mn alone in its magnetic
  // block, and in the magnetic CIF in P 1 the four Mn of the cell (4b of
  // P n m a: 0,0,1/2; 1/2,0,0; 0,1/2,1/2; 1/2,1/2,0).
  std::map<std::string, int> sites;
  for (const std::string& l : korv::test::split_lines(said)) {
    const auto w = korv::test::words(l);
    ASSERT_EQ(w.size(), 6u) << l;
    sites[w[0] + " " + w[1]] = std::stoi(w[5]);
    EXPECT_NEAR(std::stod(w[2]), a, 2e-4) << l;
    EXPECT_NEAR(std::stod(w[3]), b, 2e-4) << l;
    EXPECT_NEAR(std::stod(w[4]), c, 2e-4) << l;
  }
  const std::map<std::string, int> want{{"job.cif LaMnO3", 4}, {"job.cif LaMnO3_2", 1}, {"job2.mcif LaMnO3", 4}};
  EXPECT_EQ(sites, want) << said;
}

// The other programs' inputs by Fou: SHELX (2, its reflection file), the
// Fourier program with |F| (-3), the maximum-entropy program (6) and the
// charge-flipping and density-analysis programs (7).  Their VESTA files
// import the grid that the Fourier template makes (job.pgrid, from
// job.inp) whether or not the run writes the template: with SHELX and
// charge flipping that is the one file named and not written.  Each run in
// its own directory.
TEST_F(RunExports, InputsOfOtherProgramsNameWrittenFiles) {
  const std::string grid_only = "job.inp is named in job.vesta but not written\n";
  struct Case {
    int fou;
    std::vector<const char*> files;
    std::string missing;
  } cases[] = {{2, {"job.ins", "job.fou"}, grid_only},
               {-3, {"job.inp", "job.fou"}, ""},
               {6, {"job.inp", "job.msf", "job_dys.mem", "job_dys.prf"}, ""},
               {7, {"job.fou", "job.spf", "edma.input"}, grid_only}};
  for (const Case& c : cases) {
    const std::string pcr = example_job(c.fou);
    if (pcr.empty()) GTEST_SKIP() << "no bundled example";
    const fs::path sub = dir_ / ("fou" + std::to_string(c.fou));
    fs::create_directories(sub);
    fs::current_path(sub);
    ASSERT_TRUE(run(pcr)) << "Fou " << c.fou;
    const std::set<std::string> written = files_here();
    std::string all;
    for (const auto& f : written) all += " " + f;
    for (const char* f : c.files) EXPECT_TRUE(written.count(f)) << "Fou " << c.fou << ": " << f << " not in" << all;
    for (const std::string& f : written) EXPECT_GT(fs::file_size(f), 0u) << "Fou " << c.fou << ": " << f;
    int references = 0;
    EXPECT_EQ(report(missing_files(written, references)), c.missing) << "Fou " << c.fou << ", files:" << all;
    fs::current_path(dir_);
  }
}

// The program's assembly leaves no recording stub: a call it has no routine
// for stops the run naming the call, and the control-file reader's hooks
// are the model's and the profile's routines.
TEST(ProductionHooks, AnUnknownCallStopsTheRunByName) {
  Pcr_Stub_Calls.clear();
  Final_Output_Stub_Calls.clear();
  const Run_Stages stages = Refinement_Run_Stages();
  struct Case {
    const char* what;
    std::function<void()> call;
    const char* name;
  } cases[] = {
      {"output neighbour", [] { Output_Hooks.Neighbour("Write_Unknown_File 1"); }, "Write_Unknown_File 1"},
      {"sequential stage", [&stages] { stages.Sequential_Runs("seq"); }, "Sequential_Runs"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    try {
      c.call();
      ADD_FAILURE() << "the run goes on";
    } catch (const Run_Abort& a) {
      EXPECT_EQ(a.message, std::string(" => Hook not connected in this program: ") + c.name);
      EXPECT_NE(a.status, 0);
    }
  }
  // the reset and the code encoding of the reader are routines, not stubs
  Control_File_Hooks.Reset_Model_Data();
  EXPECT_TRUE(Pcr_Stub_Calls.empty());
  EXPECT_TRUE(Final_Output_Stub_Calls.empty());
  Control_File_Hooks = Default_Pcr_Hooks();
  Output_Hooks = Default_Final_Output_Hooks();
  Default_Setup_Hooks = Setup_Hooks{};
}


}  // namespace refine_run_exports_test
