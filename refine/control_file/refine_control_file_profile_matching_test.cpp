// Profile-matching phases (Jbt 2): a phase with its reflection file named by
// a command, and the same phase in the global-search jobs.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "refine_control_file_test_job.h"

namespace refine_control_file_profile_matching_test {

using namespace refine;
using namespace refine::test;
using korv::trimmed;

class ProfileMatching : public Pcr_Job_Test {};

// The fluorapatite job without its atoms, as a profile-matching phase.
std::string jbt2_text(const std::string& base) {
  std::string text = korv::test::read_file(fixture(base));
  const size_t a = text.find("!Atom   Typ"), b = text.find("!-------> Profile");
  text.erase(a, b - a);
  return edited(text, "   7   0   0 0.0 0.0 1.0   0   0", "   0   0   0 0.0 0.0 1.0   2   0");
}

TEST_F(ProfileMatching, SearchJobsReadBackAProfileMatchingPhase) {
  for (int cry : {2, 3, -2, -3}) {
    const std::string what = "Cry " + std::to_string(cry);
    ASSERT_TRUE(read_text(jbt2_text("phase_fluorapatite.pcr"))) << message(1);
    Job.Options.Cry = cry;
    ASSERT_TRUE(read_text(written())) << what << ": " << message(1) << " | " << message(2);
    const std::string w1 = written();
    // A profile-matching phase is written with Irf 2; a global search reads
    // the pattern as integrated intensities, so its integrated block follows.
    EXPECT_NE(w1.find("!Irf Npr Jtyp  Nsp_Ref Ph_Shift for Pattern#  1\n   2   7"), std::string::npos) << what;
    EXPECT_NE(w1.find("!-------> Scale, Extinction and  Cell Parameters for Pattern #  1"), std::string::npos) << what;
    ASSERT_TRUE(read_text(w1)) << what << ": " << message(1) << " | " << message(2);
    const Job_Snapshot m1 = snapshot();
    const std::string w2 = written();
    EXPECT_EQ(w1, w2) << what;
    ASSERT_TRUE(read_text(w2)) << what << ": " << message(1);
    EXPECT_TRUE(snapshot() == m1) << what;
    EXPECT_EQ(Job.Phases(1).Jbt, 2) << what;
  }
}

TEST_F(ProfileMatching, ReflectionFileNamedByACommandRoundTrips) {
  korv::test::write_file("fluorapatite.hkl", korv::test::read_file(fixture("fluorapatite.hkl")));
  const std::string text = text_of("phase_profile_hkl.pcr");
  fixed_point(text, "Jbt 2 with FILE_HKL");
  ASSERT_TRUE(read_text(text)) << message(1);
  EXPECT_NE(written().find("COMMANDS\nFILE_HKL 1 1 fluorapatite.hkl\nEND COMMANDS\n"), std::string::npos);
  // The command names the file for phases whose reflections come from files
  // (Jbt 3); a profile-matching phase keeps it as a command line only.
  struct Case {
    std::string jbt;
    bool evaluated;
  };
  const std::vector<Case> cases = {{"   2", false}, {"  -2", false}, {"   3", true}, {"  -3", true}};
  for (const Case& c : cases) {
    const std::string variant = edited(text, "1.0   2   2", "1.0" + c.jbt + "   2");
    fixed_point(variant, "Jbt" + c.jbt);
    ASSERT_TRUE(read_text(variant)) << message(1);
    EXPECT_EQ(Job.Phases(1).N_Command_Lines, 1) << c.jbt;
    EXPECT_EQ(std::string(trimmed(Job.Phases(1).Pattern(1).Pcr.Hkl_File)), c.evaluated ? "fluorapatite.hkl" : "")
        << c.jbt;
    EXPECT_EQ(Job.Phases(1).Pcr.Hkl_File_Phase, 1) << c.jbt;
    EXPECT_EQ(trimmed(Job.Phases(1).Space_Group_Symbol), "P 63/m") << c.jbt;
    EXPECT_EQ(Job.Options.Ias, std::abs(std::stoi(c.jbt)) == 2 ? 1 : 0) << c.jbt;
  }
  // Written in the multi-pattern layout the phase's pattern line carries
  // Irf 2, and reads back so.
  ASSERT_TRUE(read_text(text));
  Job.Patterns(1).Phase(1).Irf = 0;
  Job.Options.Single_Layout = false;
  const std::string multi = written();
  EXPECT_NE(multi.find("!Irf Npr Jtyp  Nsp_Ref Ph_Shift for Pattern#  1\n   2   7"), std::string::npos) << multi;
  ASSERT_TRUE(read_text(multi)) << message(1);
  EXPECT_EQ(Job.Patterns(1).Phase(1).Irf, 2);
  fixed_point(multi, "multi-pattern layout");
}


}  // namespace refine_control_file_profile_matching_test
