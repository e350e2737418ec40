// Reflection files of a phase: the block of a named file, the ATZ header,
// what the lines add, satellites, the user's d-limit, and the stops on an
// unreadable line, a missing block and a full list.
#include "refine_reflection_files.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "korv_test_files.h"
#include "refine_reflection_test_fixture.h"
#include "refine_shell_state.h"

namespace refine_reflection_files_test {

using refine::testing::Reflection_List_Fixture;
using namespace refine;

constexpr double Deg = M_PI / 180.0;

std::string data(const std::string& name) { return std::string(KORV_TEST_DATA_DIR) + "/" + name; }

void use_file(Reflection_List_Fixture& f, const std::string& name, int block) {
  auto& pp = f.job.Phases(1).Pattern(1);
  pp.Reflection_File = data(name);
  pp.Reflection_File.resize(512, ' ');
  pp.Reflection_Block = block;
}

std::string stop_message(Reflection_List_Fixture& f) {
  try {
    Read_Phase_Reflections(1, f.max_reflx, 1, Default_Reflection_Hooks(), f.job, f.ra);
  } catch (const Run_Abort& e) {
    return e.message;
  }
  return "";
}

TEST(ReadPhaseReflections, SecondBlockWithItsAtzAndStructureFactors) {
  Reflection_List_Fixture f(1, 100);
  f.two_theta(10.0f, 60.0f, 1.54056f);
  f.phase(1, "P m -3 m", {{4.0f, 4.0f, 4.0f}}, {{90, 90, 90}});
  f.job.Patterns(1).Phase(1).Irf = 2;
  use_file(f, "two_phases.hkl", 2);
  const auto out = korv::test::unit_lines(
      7, [&] { Read_Phase_Reflections(1, f.max_reflx, 1, Default_Reflection_Hooks(), f.job, f.ra); });
  EXPECT_FLOAT_EQ(f.job.Phases(1).ATZ, 125.3f);
  // The count in its 3 columns.
  EXPECT_EQ(out.back(), " => The Number of Reflections read for phase     1 and pattern#   1 is:   4");
  // block 2 only; 500 (2theta beyond the range) is skipped
  struct Want {
    int h, k, l, m;
    float F;
  };
  const Want want[] = {{1, 0, 0, 6, 3.0f}, {1, 1, 0, 12, 4.0f}, {1, 1, 1, 8, 5.0f}, {2, 0, 0, 6, 6.0f}};
  ASSERT_EQ(f.count(1), 4);
  for (int i = 1; i <= 4; ++i) {
    const auto& w = want[i - 1];
    const auto c = f.code(i);
    EXPECT_EQ(c.h, w.h);
    EXPECT_EQ(c.k, w.k);
    EXPECT_EQ(c.l, w.l);
    EXPECT_EQ(f.ra.MLT(i, 1), w.m);
    const int n2 = w.h * w.h + w.k * w.k + w.l * w.l;
    const double th = std::asin(1.54056 * std::sqrt(n2) / 8.0);
    EXPECT_NEAR(f.ra.REFS(i, 2, 1), 2 * th / Deg, 1e-3);
    // F times the Lorentz-polarization factor (Cthm 0)
    EXPECT_NEAR(f.ra.REFS(i, 3, 1), w.F / (2 * std::sin(th) * std::sin(th) * std::cos(th)), 1e-3);
  }
}

TEST(ReadPhaseReflections, SatelliteLineOfOneVector) {
  Reflection_List_Fixture f(1, 100);
  f.two_theta(2.0f, 60.0f, 1.54056f);
  f.phase(1, "P m m m", {{4.0f, 5.0f, 6.0f}}, {{90, 90, 90}});
  auto& ph = f.job.Phases(1);
  ph.Nvk = 1;
  ph.Kvec_Values(1, 3) = 0.5f;
  f.job.Patterns(1).Phase(1).Irf = 1;
  use_file(f, "satellites.hkl", 1);
  Read_Phase_Reflections(1, f.max_reflx, 1, Default_Reflection_Hooks(), f.job, f.ra);
  ASSERT_EQ(f.count(1), 3);
  // by position: (0 0 1/2) d = 12, (1 0 0) d = 4, (1 0 1/2) d = 1/sqrt(1/16 + 1/144)
  const double d[3] = {12.0, 4.0, 1.0 / std::sqrt(1.0 / 16 + 1.0 / 144)};
  const int ihkl[3] = {1, 0, 1}, mlt[3] = {2, 6, 2};
  for (int i = 1; i <= 3; ++i) {
    EXPECT_NEAR(f.ra.REFS(i, 2, 1), 2 * std::asin(1.54056 / (2 * d[i - 1])) / Deg, 1e-3);
    EXPECT_EQ(f.ra.IHKL(i, 1), ihkl[i - 1]);
    EXPECT_EQ(f.ra.MLT(i, 1), mlt[i - 1]);
  }
  EXPECT_EQ(f.code(3).h, 1);
  EXPECT_EQ(f.code(3).l, 0) << "the progenitor's indices are packed";
}

TEST(ReadPhaseReflections, UserDLimit) {
  Reflection_List_Fixture f(1, 100);
  f.two_theta(10.0f, 120.0f, 1.54f);
  f.phase(1, "P m -3 m", {{4.0f, 4.0f, 4.0f}}, {{90, 90, 90}});
  f.job.Patterns(1).Phase(1).Irf = 2;
  f.job.Phases(1).Pattern(1).D_Limit = 2.5f;
  use_file(f, "two_phases.hkl", 2);
  Read_Phase_Reflections(1, f.max_reflx, 1, Default_Reflection_Hooks(), f.job, f.ra);
  // d = 4, 2.83 kept; 2.31, 2.0, 0.8 below 2.5 A
  EXPECT_EQ(f.count(1), 2);
}

// A line that cannot be read ends the reading as the end of the file does:
// (1 0 0) is read, "1 1 x" and what follows it are not.
TEST(ReadPhaseReflections, UnreadableLineEndsTheReading) {
  Reflection_List_Fixture f(1, 100);
  f.two_theta(10.0f, 120.0f, 1.54056f);
  f.phase(1, "P m -3 m", {{4.0f, 4.0f, 4.0f}}, {{90, 90, 90}});
  f.job.Patterns(1).Phase(1).Irf = 2;
  use_file(f, "bad_line.hkl", 1);
  const auto out = korv::test::unit_lines(
      7, [&] { Read_Phase_Reflections(1, f.max_reflx, 1, Default_Reflection_Hooks(), f.job, f.ra); });
  ASSERT_EQ(f.count(1), 1);
  EXPECT_EQ(f.code(1).h, 1);
  EXPECT_EQ(f.code(1).k, 0);
  EXPECT_EQ(out.back(), " => The Number of Reflections read for phase     1 and pattern#   1 is:   1");
}

// A full list: the listing gets MaxREFLX in four columns and the text.
TEST(ReadPhaseReflections, FullListIsListedWithItsSize) {
  Reflection_List_Fixture f(1, 4);
  f.two_theta(10.0f, 120.0f, 1.54056f);
  f.phase(1, "P m -3 m", {{4.0f, 4.0f, 4.0f}}, {{90, 90, 90}});
  f.job.Patterns(1).Phase(1).Irf = 2;
  use_file(f, "two_phases.hkl", 2);
  const auto out = korv::test::unit_lines(7, [&] { (void)stop_message(f); });
  int listed = 0;
  for (const auto& l : out) listed += l == "   4  Too many reflections";
  EXPECT_EQ(listed, 1);
}

TEST(ReadPhaseReflections, StopsNameTheCause) {
  struct Case {
    const char* file;
    int block;
    int max_reflx;
    const char* want;
  };
  const Case cases[] = {
      {"two_phases.hkl", 3, 100, " Error reading the phase number in file:"},
      {"no_such_file.hkl", 1, 100, " => Error opening the file "},
      {"two_phases.hkl", 2, 4, " Too many reflections"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    Reflection_List_Fixture f(1, c.max_reflx);
    f.two_theta(10.0f, 120.0f, 1.54056f);
    f.phase(1, "P m -3 m", {{4.0f, 4.0f, 4.0f}}, {{90, 90, 90}});
    f.job.Patterns(1).Phase(1).Irf = 2;
    use_file(f, c.file, c.block);
    const std::string msg = stop_message(f);
    EXPECT_NE(msg.find(c.want), std::string::npos) << msg;
    if (std::string(c.file) != "two_phases.hkl" || c.block == 3) {
      EXPECT_NE(msg.find(c.file), std::string::npos) << "the file is named";
    }
  }
}

// (130 0 0) of a 4 A cube lies beyond the pattern and is passed over like
// any other; in a 600 A cube it is at 2theta 19.2 and its index does not
// fit the reflection code: the run stops naming the file.  A vector number
// beyond the phase's vectors stops the run the same way.
TEST(ReadPhaseReflections, IndicesAndVectorsBeyondWhatTheListHolds) {
  for (const float a : {4.0f, 600.0f}) {
    SCOPED_TRACE(a);
    Reflection_List_Fixture f(1, 100);
    f.two_theta(10.0f, 120.0f, 1.54056f);
    f.phase(1, "P m -3 m", {{a, a, a}}, {{90, 90, 90}});
    f.job.Patterns(1).Phase(1).Irf = 2;
    use_file(f, "large_index.hkl", 1);
    const std::string msg = stop_message(f);
    if (a < 10.0f) {
      EXPECT_EQ(msg, "");
      EXPECT_EQ(f.count(1), 2) << "(1 0 0) and (1 1 0), the line after (130 0 0) too";
    } else {
      EXPECT_NE(msg.find("large_index.hkl"), std::string::npos) << msg;
      EXPECT_NE(msg.find("-128..127"), std::string::npos) << msg;
    }
  }
  Reflection_List_Fixture f(1, 100);
  f.two_theta(2.0f, 60.0f, 1.54056f);
  f.phase(1, "P m m m", {{4.0f, 5.0f, 6.0f}}, {{90, 90, 90}});
  f.job.Phases(1).Nvk = 1;
  f.job.Phases(1).Kvec_Values(1, 3) = 0.5f;
  f.job.Patterns(1).Phase(1).Irf = 1;
  use_file(f, "vector_beyond.hkl", 1);
  const std::string msg = stop_message(f);
  EXPECT_NE(msg.find("vector_beyond.hkl"), std::string::npos) << msg;
  EXPECT_NE(msg.find("propagation vector 2"), std::string::npos) << msg;
}

TEST(ReadPhaseReflections, FirstBlockEndsAtTheNextBlock) {
  Reflection_List_Fixture f(1, 100);
  f.two_theta(10.0f, 60.0f, 1.54056f);
  f.phase(1, "P m -3 m", {{4.0f, 4.0f, 4.0f}}, {{90, 90, 90}});
  f.job.Patterns(1).Phase(1).Irf = 2;
  use_file(f, "two_phases.hkl", 1);
  Read_Phase_Reflections(1, f.max_reflx, 1, Default_Reflection_Hooks(), f.job, f.ra);
  EXPECT_EQ(f.count(1), 2);
  EXPECT_FLOAT_EQ(f.job.Phases(1).ATZ, 0.0f) << "block 1 has no ATZ";
}

TEST(ReadPhaseReflections, TimeOfFlightLowerDWithItsMargin) {
  // Thmin / Dtt1 = 0.55 A: d0 = 0.55 - 0.08 = 0.47 A, so 200 (d = 0.5 A) of a
  // cell of 1 A is read and 500 (d = 0.2 A) is not
  Reflection_List_Fixture f(1, 100);
  auto& p = f.job.Patterns(1);
  p.Uni = 1;
  p.Dtt1 = 5000.0f;
  p.Thmin = 2750.0f;
  p.Thmax = 6000.0f;
  f.phase(1, "P m -3 m", {{1.0f, 1.0f, 1.0f}}, {{90, 90, 90}});
  f.job.Patterns(1).Phase(1).Irf = 2;
  use_file(f, "two_phases.hkl", 2);
  Read_Phase_Reflections(1, f.max_reflx, 1, Default_Reflection_Hooks(), f.job, f.ra);
  ASSERT_EQ(f.count(1), 4);
  const double d[4] = {0.5, 1 / std::sqrt(3.0), 1 / std::sqrt(2.0), 1.0};  // ordered by time
  for (int i = 1; i <= 4; ++i) EXPECT_NEAR(f.ra.REFS(i, 2, 1), 5000.0 * d[i - 1], 0.05) << "t = Dtt1 d";
}


}  // namespace refine_reflection_files_test
