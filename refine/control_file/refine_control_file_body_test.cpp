// Control-file phases and tail: round trips on the phase fixtures, space
// groups and their operator counts, the reciprocal metric at the end of a
// group, atom checks, commands, per-pattern rules, domains, propagation
// vectors, soft constraints, the file's tail and the count checks.
#include "refine_control_file_body.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "korv_io_units.h"
#include "korv_string_utilities.h"
#include "korv_test_files.h"
#include "korv_text.h"
#include "refine_control_file.h"
#include "refine_dimensions.h"
#include "refine_file_codes.h"
#include "refine_messages.h"

namespace {

using namespace refine;
namespace io = korv::io;
namespace fs = std::filesystem;
using Lines = std::vector<std::string>;
using korv::trimmed;

std::string fixture(const std::string& name) { return std::string(KORV_TEST_DATA_DIR) + "/" + name; }

struct Model {
  Job_Model_Type job;
  korv::Array1<Pcr_Phase_Type> phases;
  Pcr_Body_State_Type body;
  bool operator==(const Model& o) const {
    return job.Options == o.job.Options && job.Patterns == o.job.Patterns && job.Phases == o.job.Phases &&
           job.Atoms == o.job.Atoms && phases == o.phases && body == o.body;
  }
};

// Replaces the first occurrence of from by to (the test fails when absent).
std::string edited(std::string text, const std::string& from, const std::string& to) {
  const size_t at = text.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  if (at != std::string::npos) text.replace(at, from.size(), to);
  return text;
}

class PhaseBody : public ::testing::Test {
 protected:
  fs::path home_;
  Lines pane;

  void SetUp() override {
    home_ = fs::current_path();
    const auto dir = home_ / (std::string("body_") + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir);
    fs::create_directories(dir);
    fs::current_path(dir);
    korv::set_text(Control_File_Code, "job");
    Message_Sink = [this](std::string_view l) { pane.emplace_back(l); };
    Control_File_Hooks = Default_Pcr_Hooks();
    Control_File_Hooks.Size_Run_Arrays = [] {};
    Control_File_Hooks.Allocate_SA_Pattern = [] {};
    Pcr_State = Pcr_State_Type{};
    Sequential_Mode = 0;
    Multi_Pattern_Job = false;
    Job = Job_Model_Type{};
    Clear_Run_Error();
    for (const char* f : {"job.dat", "pat_a.dat"}) korv::test::write_file(f, "data\n");
    fs::create_directories("../multi_excluded_data");
    korv::test::write_file("../multi_excluded_data/pat_b.v2.xy", "data\n");
  }
  void TearDown() override {
    Message_Sink = nullptr;
    Control_File_Hooks = Default_Pcr_Hooks();
    io::close_unit(1);
    fs::current_path(home_);
  }
  bool read_text(std::string_view text) {
    korv::test::write_file("job.pcr", text);
    Job = Job_Model_Type{};
    Open_File_By_Code(1, 1, 1);
    Read_Control_File();
    io::close_unit(1);
    return korv::FindFMT_Error_Code == 0;
  }
  static std::string text_of(const std::string& name) { return korv::test::read_file(fixture(name)); }
  static Model model() { return {Job, Pcr_Phases, Pcr_Body}; }
  static std::string joined(const Lines& l) {
    std::string s;
    for (const auto& x : l) s += x + "\n";
    return s;
  }
  static std::string message(int i) { return std::string(trimmed(korv::FindFMT_Messages.txt(i))); }
  static Phase_Pattern_Params& pp(int p, int k) { return Job.Patterns(p).Phase(k).Params; }
  // Read, write, read, write, read, write: the second and third writings
  // agree byte for byte and the models read from them are equal.
  void fixed_point(const std::string& text, const std::string& what) {
    ASSERT_TRUE(read_text(text)) << what << ": " << message(1) << " | " << message(2);
    const Lines w1 = Control_File_Lines();
    ASSERT_TRUE(read_text(joined(w1))) << what << ": " << message(1) << " | " << message(2);
    const Model m1 = model();
    const Lines w2 = Control_File_Lines();
    ASSERT_TRUE(read_text(joined(w2))) << what;
    const Lines w3 = Control_File_Lines();
    EXPECT_EQ(joined(w2), joined(w3)) << what;
    EXPECT_EQ(joined(w1), joined(w2)) << what;
    EXPECT_TRUE(model() == m1) << what;
  }
};

const std::vector<std::string> phase_fixtures = {"phase_fluorapatite.pcr", "phase_lamno3.pcr", "phase_multi.pcr"};

TEST_F(PhaseBody, FixturesReachAFixedPoint) {
  for (const auto& f : phase_fixtures) fixed_point(text_of(f), f);
}

TEST_F(PhaseBody, FluorapatiteFromItsPublishedStructure) {
  ASSERT_TRUE(read_text(text_of("phase_fluorapatite.pcr"))) << message(1);
  const Refine_Phase_Type& ph = Job.Phases(1);
  EXPECT_EQ(trimmed(ph.Space_Group_Symbol), "P 63/m");
  // P 63/m: 12 operators, centrosymmetric, Laue class 6/m (11).
  EXPECT_EQ(ph.Nsym, 6);
  EXPECT_EQ(ph.Cen, 2);
  EXPECT_EQ(ph.Laue, 11);
  ASSERT_EQ(ph.Nat, 7);
  // Ca2 at 6h: occupancy 6/12; Biso = 8 pi^2 Uiso = 78.9568 * 0.004561.
  EXPECT_EQ(trimmed(Job.Atoms(2).Label), "Ca2");
  EXPECT_NEAR(Job.Atoms(2).Values(5), 0.5f, 1e-5f);
  EXPECT_NEAR(Job.Atoms(2).Values(4), 0.36012f, 1e-5f);
  EXPECT_EQ(Job.Atoms(7).N_t, 2);
  EXPECT_FLOAT_EQ(Job.Atoms(7).Values(15), 0.0025f);
  // The cell is kept; positions 6-11 hold the reciprocal metric.
  EXPECT_FLOAT_EQ(Job.Patterns(1).Phase(1).Cell_Par(1), 9.371724f);
  const double a = 9.371724, c = 6.885867;
  EXPECT_NEAR(pp(1, 1).Values(6), 4.0 / (3.0 * a * a), 1e-7);
  EXPECT_NEAR(pp(1, 1).Values(8), 1.0 / (c * c), 1e-7);
  EXPECT_NEAR(pp(1, 1).Values(11), 4.0 / (3.0 * a * a), 1e-7);
  EXPECT_EQ(trimmed(ph.Cell_Info), "# published structure");
}

TEST_F(PhaseBody, SpaceGroupsByTheirSymbols) {
  struct Case {
    std::string symbol;
    int nsym, cen, laue;
  };
  // International Tables: general positions over lattice translations and
  // over the centre of symmetry.
  const std::vector<Case> cases = {{"P 21/c", 2, 2, 2},  {"P n m a", 4, 2, 3},  {"F m -3 m", 24, 2, 14},
                                   {"R -3 m", 6, 2, 9},  {"P 1 1 21/b", 2, 2, -2}, {"P 63/m m c", 12, 2, 12},
                                   {"P -1", 1, 2, 1}, {"HALL -P 2ac 2n", 4, 2, 3}};
  const std::string text = text_of("phase_fluorapatite.pcr");
  for (const auto& c : cases) {
    std::string sym = c.symbol;
    sym.resize(25, ' ');
    ASSERT_TRUE(read_text(edited(text, "P 63/m                   <--Space group symbol", sym))) << c.symbol << message(1);
    const Refine_Phase_Type& ph = Job.Phases(1);
    EXPECT_EQ(ph.Laue, c.laue) << c.symbol;
    EXPECT_EQ(ph.Nsym, c.nsym) << c.symbol;
    EXPECT_EQ(ph.Cen, c.cen) << c.symbol;
  }
  // A Hall symbol is written back after "HALL ".
  ASSERT_TRUE(read_text(text_of("phase_lamno3.pcr")));
  EXPECT_EQ(Pcr_Phases(1).Sym_Kind, 1);
  const Lines w = Control_File_Lines();
  EXPECT_NE(joined(w).find("\nHALL -P 2ac 2n"), std::string::npos);
}

}  // namespace
