// The control-file reader and writer with the job model's own routines in
// their hooks: every fixture reaches a fixed point of read and write.
#include "refine_control_file_model_routines.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "korv_io_units.h"
#include "korv_string_utilities.h"
#include "korv_test_files.h"
#include "korv_text.h"
#include "refine_cell_constraints.h"
#include "refine_codewords.h"
#include "refine_control_file.h"
#include "refine_control_file_body.h"
#include "refine_dimensions.h"
#include "refine_file_codes.h"
#include "refine_messages.h"
#include "refine_run_arrays.h"
#include "refine_run_error.h"

namespace refine_control_file_model_routines_test {

using namespace refine;
namespace io = korv::io;
namespace fs = std::filesystem;
using Lines = std::vector<std::string>;

struct Model {
  Job_Model_Type job;
  Pcr_Body_State_Type body;
  bool operator==(const Model& o) const {
    return job.Options == o.job.Options && job.Patterns == o.job.Patterns && job.Phases == o.job.Phases &&
           job.Atoms == o.job.Atoms && body == o.body;
  }
};

class ModelRoutines : public ::testing::Test {
 protected:
  fs::path home_;
  Lines pane;

  void SetUp() override {
    home_ = fs::current_path();
    const auto dir = home_ / (std::string("routines_") + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir);
    fs::create_directories(dir);
    fs::current_path(dir);
    korv::set_text(Control_File_Code, "job");
    Message_Sink = [this](std::string_view l) { pane.emplace_back(l); };
    Control_File_Hooks = Default_Pcr_Hooks();
    Control_File_Hooks.Allocate_SA_Pattern = [] {};
    Install_Model_Routines();
    Pcr_State = Pcr_State_Type{};
    Sequential_Mode = 0;
    Multi_Pattern_Job = false;
    Job = Job_Model_Type{};
    Clear_Run_Error();
    for (const char* f : {"job.dat", "pat_a.dat", "PG3_22048.dat", "p1.dat", "p2.dat", "p3.dat", "p4.dat", "p5.dat",
                          "p6.dat", "p7.dat"})
      korv::test::write_file(f, "data\n");
    fs::create_directories("../multi_excluded_data");
    korv::test::write_file("../multi_excluded_data/pat_b.v2.xy", "data\n");
  }
  void TearDown() override {
    Message_Sink = nullptr;
    Control_File_Hooks = Default_Pcr_Hooks();
    io::close_unit(1);
    fs::current_path(home_);
  }
  bool read_text(const std::string& text) {
    korv::test::write_file("job.pcr", text);
    Job = Job_Model_Type{};
    Open_File_By_Code(1, 1, 1);
    Read_Control_File();
    io::close_unit(1);
    // The run writes its current chi2: here the one recorded.
    Pcr_State.Current_Global_Chi2 = Job.Options.Chi2_Recorded < 1.0e8f ? Job.Options.Chi2_Recorded : 0.0f;
    return korv::FindFMT_Error_Code == 0;
  }
  static std::string joined(const Lines& l) {
    std::string s;
    for (const auto& x : l) s += x + "\n";
    return s;
  }
  static std::string message(int i) { return std::string(korv::trimmed(korv::FindFMT_Messages.txt(i))); }
};

TEST_F(ModelRoutines, InstallerPutsTheRealRoutinesInTheHooks) {
  Pcr_Stub_Calls.clear();
  ASSERT_TRUE(read_text(korv::test::read_file(std::string(KORV_TEST_DATA_DIR) + "/phase_lamno3.pcr"))) << message(1);
  Control_File_Lines();
  for (const char* name : {"Reset_Model_Data_Stub", "Set_Phase_Symmetry_Codes_Stub", "Encode_Codewords_Stub",
                           "Apply_Cell_Constraints_Stub"})
    EXPECT_EQ(std::count(Pcr_Stub_Calls.begin(), Pcr_Stub_Calls.end(), name), 0) << name;
  // The cell constraints ran on the read cell (a 5.7327, b 7.67381,
  // c 5.53544 A, right angles): the phase's cell is set and the metric
  // coefficients are A = 1/a^2, B = 1/b^2, C = 1/c^2, D = E = F = 0.
  EXPECT_TRUE(Job.Phases(1).Cell_Set);
  EXPECT_NEAR(Cell_Work_Area.Coef(1), 0.030429f, 2e-6f);
  EXPECT_NEAR(Cell_Work_Area.Coef(2), 0.016982f, 2e-6f);
  EXPECT_NEAR(Cell_Work_Area.Coef(3), 0.032636f, 2e-6f);
  for (int i = 4; i <= 6; ++i) EXPECT_NEAR(Cell_Work_Area.Coef(i), 0.0f, 1e-7f) << i;
}

// The symmetry step's debug file after a reading: the phase's group, the
// VARY/FIX positions and multipliers of its name line, the parameter count
// after each stage; the editor's routines (cleared switch) write none.
TEST_F(ModelRoutines, SymmetryStepWritesItsDebugFileOnlyWhenAsked) {
  std::string text = korv::test::read_file(std::string(KORV_TEST_DATA_DIR) + "/phase_lamno3.pcr");
  const std::string name = "LaMnO3 Pnma\n";
  text.replace(text.find(name), name.size(), "LaMnO3 Pnma VARY xyz 0.5 FIX b\n");
  ASSERT_TRUE(read_text(text)) << message(1);
  const std::vector<std::string> l = korv::test::read_lines("job_debug.inf");
  ASSERT_GE(l.size(), 15u);
  EXPECT_EQ(l[0], "    " + std::string(65, '-'));
  EXPECT_EQ(l[1], "    Debug symmetry constraints on PCR-file: job.pcr");
  EXPECT_EQ(l[5], "    Space Group        of phase:    1    P n m a             ");
  EXPECT_EQ(l[6], "    Space Group number of phase:    1 ->  62");
  EXPECT_EQ(std::string(korv::trimmed(l[7])), "    Hall Symbol of Space Group : -P 2ac 2n");
  EXPECT_EQ(l[9], " => Positions of VARY and FIX:  13 26  LaMnO3 Pnma VARY xyz 0.5 FIX b");
  EXPECT_EQ(l[12], "    Multiplier for    xyz:   0.5000");
  EXPECT_EQ(l[13], "    Multiplier for      b:   0.0000");
  EXPECT_NE(l.back().find("Maximum_Lcode after Get_atompos_ctr/get_atombet_ctr:"), std::string::npos);
  // Each atom's site listing, its position reduced into the cell: La1 on
  // the mirror of 4c (x, 1/4, z) keeps x and z and has y fixed; Mn2 on the
  // inversion centre at (0, 0, 1/2) has all three fixed; O4 in the general
  // position gets y refined with the name line's multiplier 0.5 as
  // parameter 11.
  const auto at = [&](const std::string& what) {
    return static_cast<size_t>(std::find(l.begin(), l.end(), what) - l.begin());
  };
  const size_t la = at(" => Atom Position:   0.04820   0.25000   0.99216");
  ASSERT_LT(la + 4, l.size()) << korv::test::read_file("job_debug.inf");
  EXPECT_EQ(l[la + 1], " => List of symmetry element of the stabilizer without identity:");
  EXPECT_NE(l[la + 2].find("ssymb:"), std::string::npos);
  EXPECT_EQ(l[la + 3], "     Codes positions:    21.0000    0.0000   31.0000");
  EXPECT_EQ(l[la + 4], "     Codes   string : (   a  0  c )");
  const size_t mn = at(" => Atom Position:   0.00000   0.00000   0.50000");
  ASSERT_LT(mn, l.size());
  EXPECT_NE(std::find(l.begin() + static_cast<std::ptrdiff_t>(mn), l.end(), "     Codes   string : (   0  0  0 )"),
            l.end());
  const size_t o4 = at(" => Atom Position:   0.30530   0.03865   0.72484");
  ASSERT_LT(o4 + 1, l.size());
  EXPECT_EQ(l[o4 + 1], "     Codes positions:    21.0000  110.5000   31.0000");
  // FIX b leaves no beta codeword to constrain: the betas list nothing.
  EXPECT_EQ(korv::test::read_file("job_debug.inf").find("Codes on Betas"), std::string::npos);
  // Without it Mn2's betas, made from its refined Biso, are listed after its
  // position.
  std::string free_b = text;
  free_b.replace(free_b.find(" FIX b\n"), 7, "\n");
  ASSERT_TRUE(read_text(free_b)) << message(1);
  const std::string listing = korv::test::read_file("job_debug.inf");
  const size_t mn_at = listing.find(" => Atom Position:   0.00000   0.00000   0.50000");
  ASSERT_NE(mn_at, std::string::npos);
  // beta11 takes over Biso's codeword 41; the other five are numbered anew.
  EXPECT_NE(listing.find("     Codes on Betas       :    41.0000", mn_at), std::string::npos) << listing;
  fs::remove("job_debug.inf");
  Install_Model_Routines(false);
  ASSERT_TRUE(read_text(text)) << message(1);
  EXPECT_FALSE(fs::exists("job_debug.inf"));
}

// Read, write, read, write, read, write.  The routines may change what the
// first reading gives (codes numbered, cell ties of the Laue class), so the
// fixed point is asked from the second writing on: the second and third
// writings agree byte for byte and the models read from them are equal.
TEST_F(ModelRoutines, EveryFixtureReachesAFixedPoint) {
  struct Case {
    const char* name;
    bool global_only;  // the fixture holds the global section alone
  };
  const Case cases[] = {{"single_comm.pcr", true},         {"single_plain.pcr", true}, {"multi_excluded.pcr", true},
                        {"tof.pcr", true},                 {"energy.pcr", true},       {"nba_forms.pcr", true},
                        {"phase_fluorapatite.pcr", false}, {"phase_lamno3.pcr", false}, {"phase_multi.pcr", false},
                        {"phase_lamno3_shubnikov.pcr", false}};
  const Pcr_Hooks real = Control_File_Hooks;
  for (const auto& [name, global_only] : cases) {
    SCOPED_TRACE(name);
    Control_File_Hooks = real;
    if (global_only) {
      Control_File_Hooks.Read_Control_File_Body = [] {};
      Control_File_Hooks.Write_Control_File_Body = [](Lines&) {};
    }
    ASSERT_TRUE(read_text(korv::test::read_file(std::string(KORV_TEST_DATA_DIR) + "/" + name)))
        << message(1) << " | " << message(2);
    const Lines w1 = Control_File_Lines();
    ASSERT_TRUE(read_text(joined(w1))) << message(1) << " | " << message(2);
    const Lines w2 = Control_File_Lines();
    const Model m2{Job, Pcr_Body};
    ASSERT_TRUE(read_text(joined(w2))) << message(1) << " | " << message(2);
    const Lines w3 = Control_File_Lines();
    EXPECT_EQ(joined(w2), joined(w3));
    EXPECT_TRUE((Model{Job, Pcr_Body}) == m2);
  }
}


// A write in the middle of a run (the .new of a cycle) leaves the model the
// run holds: its codewords stay decoded, with their numbers, and the lines
// are those of the job with its codewords encoded.
TEST_F(ModelRoutines, WritingDuringARunLeavesTheDecodedModel) {
  ASSERT_TRUE(read_text(korv::test::read_file(std::string(KORV_TEST_DATA_DIR) + "/phase_lamno3.pcr"))) << message(1);
  const Lines before = Control_File_Lines();
  Decode_Codewords();
  ASSERT_TRUE(Job.Options.Codes_Decoded);
  ASSERT_GT(Run_Arrays.Param.N_Refined, 0);
  const Model decoded{Job, Pcr_Body};
  const Codeword_State_Type state = Codeword_State;
  const Lines during = Control_File_Lines();
  EXPECT_TRUE(Job.Options.Codes_Decoded);
  EXPECT_TRUE((Model{Job, Pcr_Body}) == decoded);
  EXPECT_EQ(Codeword_State.Held_Codes, state.Held_Codes);
  EXPECT_EQ(Codeword_State.Undecoded, state.Undecoded);
  // Twice in a row gives the same lines, those of the job encoded again
  // (the count of refined parameters is the run's).
  EXPECT_EQ(joined(Control_File_Lines()), joined(during));
  Encode_Codewords();
  EXPECT_FALSE(Job.Options.Codes_Decoded);
  EXPECT_EQ(joined(Control_File_Lines()), joined(during));
  Lines same = before;
  for (size_t i = 0; i < same.size() && i < during.size(); ++i)
    if (same[i].find("!Number of refined parameters") != std::string::npos) same[i] = during[i];
  EXPECT_EQ(joined(same), joined(during));
}

// A negative Nvk asks for the -k partners: the reading appends them (the
// stored list holds k and -k), the writing gives back the line as read,
// -1 and the one vector, and reading and writing again change nothing.
TEST_F(ModelRoutines, NegativeNvkGetsItsPartnersAndReadsBack) {
  std::string text = korv::test::read_file(std::string(KORV_TEST_DATA_DIR) + "/phase_lamno3.pcr");
  const std::string phase_line = "967.260   0   7   1";
  ASSERT_NE(text.find(phase_line), std::string::npos);
  text.replace(text.find(phase_line), phase_line.size(), "967.260  -1   7   1");
  const std::string soft = "! Soft distance constraints:";
  ASSERT_NE(text.find(soft), std::string::npos);
  text.insert(text.find(soft),
              "! Propagation vectors: \n   0.5000000   0.0000000   0.2500000          Propagation Vector  1\n"
              "    0.000000    0.000000    0.000000\n");
  ASSERT_TRUE(read_text(text)) << message(1) << " | " << message(2);
  const Refine_Phase_Type& ph = Job.Phases(1);
  ASSERT_EQ(ph.Nvk, 2);
  EXPECT_EQ(ph.Nvk_Sign_Flag, "Y");
  EXPECT_FLOAT_EQ(ph.Kvec_Values(1, 1), 0.5f);
  EXPECT_FLOAT_EQ(ph.Kvec_Values(1, 3), 0.25f);
  EXPECT_FLOAT_EQ(ph.Kvec_Values(2, 1), -0.5f);
  EXPECT_FLOAT_EQ(ph.Kvec_Values(2, 3), -0.25f);
  const Lines w1 = Control_File_Lines();
  const std::string j1 = joined(w1);
  EXPECT_NE(j1.find("967.260  -1   7   1"), std::string::npos) << j1;
  EXPECT_NE(j1.find("Propagation Vector  1"), std::string::npos);
  EXPECT_EQ(j1.find("Propagation Vector  2"), std::string::npos);
  // From the second writing on, a fixed point (as every fixture).
  ASSERT_TRUE(read_text(j1)) << message(1) << " | " << message(2);
  EXPECT_EQ(Job.Phases(1).Nvk, 2);
  const std::string j2 = joined(Control_File_Lines());
  EXPECT_EQ(j2, j1);
  const Model m2{Job, Pcr_Body};
  ASSERT_TRUE(read_text(j2)) << message(1) << " | " << message(2);
  EXPECT_EQ(joined(Control_File_Lines()), j2);
  EXPECT_TRUE((Model{Job, Pcr_Body}) == m2);
}

}  // namespace refine_control_file_model_routines_test
