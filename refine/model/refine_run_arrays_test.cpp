// The run arrays: extents and byte count at creation, the annealing Y, a
// failed creation, and the release order with its message spellings.
#include "refine_run_arrays.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "refine_shell_state.h"

namespace refine_run_arrays_test {

using namespace refine;

struct Pane_Capture {
  std::vector<std::string> lines;
  Pane_Capture() {
    Message_Unit = 6;
    Message_Sink = [this](std::string_view l) { lines.emplace_back(l); };
  }
  ~Pane_Capture() { Message_Sink = nullptr; }
};

// Standard dimensions with npatt patterns, hooks cleared, arrays released.
void start(int npatt, int point = 70000, int reflx = 20000, int param = 500, int overl = 2024) {
  Allocation_Failure_Hook = nullptr;
  Release_Failure_Hook = nullptr;
  Deallocate_Run_Arrays();
  Run_Dimensions = Run_Dimensions_Type{};
  Run_Dimensions.NPATT = npatt;
  Run_Dimensions.MaxPOINT = point;
  Run_Dimensions.MaxREFLX = reflx;
  Run_Dimensions.MaxPARAM = param;
  Run_Dimensions.MaxOVERL = overl;
  Job = Job_Model_Type{};
}

int allocated_rows() {
  int n = 0;
  for (int row = 1; row <= N_Run_Arrays; ++row) n += Run_Arrays.Allocated[row] ? 1 : 0;
  return n;
}

TEST(AllocateRunArrays, StandardDimensionsOnePattern) {
  start(1);
  Run_Arrays.Param.N_Refined = 12;
  ASSERT_TRUE(Allocate_Run_Arrays());
  EXPECT_EQ(Run_Arrays.Param.N_Refined, 0);
  // The program's fixed arrays, 98302148 bytes, and the 54 rows at the
  // standard dimensions, 12826813 (the rows' increments summed by hand:
  // 5126788 for the parameter and overlap rows, 5460025 for the reflection
  // rows and WGHT, 2240000 for the point rows).
  const std::int64_t expected = 98302148 + 5126788 + 5460025 + 2240000;
  EXPECT_EQ(expected, 98302148 + 12826813);
  EXPECT_EQ(Allocated_Bytes, expected);
  EXPECT_EQ(allocated_rows(), N_Run_Arrays);
  const auto& r = Run_Arrays;
  EXPECT_EQ(r.Y.cols(), 1);
  EXPECT_EQ(r.VAR.cols(), 2);  // at least two columns
  EXPECT_EQ(r.TXV.rows(), 70001);
  EXPECT_EQ(r.Param.VALX.lbound(), 0);
  EXPECT_EQ(r.Param.VALX.ubound(), 500);
  EXPECT_EQ(r.Code_ph.cols(), 80);
  EXPECT_EQ(r.REFS.extent(2), 6);
  EXPECT_EQ(r.KR_First.rows(), 70000);
  EXPECT_EQ(r.KR_Last.cols(), 1);
  EXPECT_EQ(r.Mag_Int.rows(), 20000);
  EXPECT_EQ(r.Aux_Arr(4, 20000, 1), 0.0f);
  EXPECT_EQ(r.Y(70000, 1), 0.0f);  // zero at creation
  ASSERT_EQ(Job.Patterns.size(), 1);
  EXPECT_FALSE(Job.Patterns(1).WGHT.Refine);
  EXPECT_FLOAT_EQ(Job.Patterns(1).WGHT.Par(1), 0.2f);
  EXPECT_FLOAT_EQ(Job.Patterns(1).WGHT.Par(6), 1.0f / 3.0f);
  // A second call without a release creates everything anew; the count
  // restarts with each run.
  Run_Arrays.Y(1, 1) = 5.0f;
  ASSERT_TRUE(Allocate_Run_Arrays());
  EXPECT_EQ(Allocated_Bytes, expected);
  EXPECT_EQ(Run_Arrays.Y(1, 1), 0.0f);
  Deallocate_Run_Arrays();
}

TEST(AllocateRunArrays, ZeroParametersLeaveElementZero) {
  start(2, 10, 5, 0, 3);
  ASSERT_TRUE(Allocate_Run_Arrays());
  EXPECT_EQ(Run_Arrays.Param.VALX.size(), 1);
  EXPECT_EQ(Run_Arrays.Param.SVALX.lbound(), 0);
  EXPECT_EQ(Run_Arrays.Param.NAMPAR.size(), 0);
  EXPECT_EQ(Run_Arrays.RJAC.size(), 0u);
  EXPECT_EQ(Run_Arrays.VAR.cols(), 2);
  // By hand: nothing for the parameter rows (VALX and SVALX included);
  // TANN, TANN2, HSS 3 x 12; per reflection and pattern 1 + 4 + 60 + 3 x 4 +
  // 16 x 4 = 141, x 5 x 2; REFS 24 x 5 x 2; Code_ph 80 x 5; Aux_Arr 16 x 5;
  // Mhv 12 x 5; WGHT 25 x 2; TXV, Y, YC, BK, KR, IWW 6 x 4 x 10 x 2; VAR 4 x
  // 10 x 2.
  const std::int64_t expected = 98302148 + 36 + 141 * 10 + 240 + 400 + 80 + 60 + 50 + 480 + 80;
  EXPECT_EQ(Allocated_Bytes, expected);
  Deallocate_Run_Arrays();
}

// IWW also holds the lambda/2 companion codes of integrated observations,
// indexed by reflection slot: with more reflections than points it has a
// row for every slot, with fewer it keeps one per point.
TEST(AllocateRunArrays, CompanionCodesHaveARowPerReflectionSlot) {
  for (const auto& [point, reflx] : {std::pair{2, 8}, std::pair{10, 5}}) {
    SCOPED_TRACE(::testing::Message() << "MaxPOINT " << point << " MaxREFLX " << reflx);
    start(2, point, reflx, 2, 3);
    ASSERT_TRUE(Allocate_Run_Arrays());
    EXPECT_EQ(Run_Arrays.IWW.rows(), std::max(point, reflx));
    EXPECT_EQ(Run_Arrays.IWW.cols(), 2);
    EXPECT_EQ(Run_Arrays.Y.rows(), point);
    Deallocate_Run_Arrays();
  }
}

TEST(AllocateSAPattern, AnnealingJobWithThreePatterns) {
  start(3);
  ASSERT_TRUE(Allocate_Run_Arrays());
  const std::int64_t before = Allocated_Bytes;
  ASSERT_TRUE(Allocate_SA_Pattern());
  EXPECT_EQ(before - Allocated_Bytes, 840000);  // 4 x 70000 x 3; the new Y is not counted
  EXPECT_EQ(Run_Arrays.Y.rows(), 70000);
  EXPECT_EQ(Run_Arrays.Y.cols(), 2);
  Deallocate_Run_Arrays();
  EXPECT_EQ(allocated_rows(), 0);
}

// The point rows count MaxPOINT as it stands, though the arrays are made
// for at most 70,000 points first: each point is 4 bytes in TXV, Y, YC, BK,
// KR, IWW and both VAR columns of one pattern, 32 bytes (the standard total
// 98302148 + 12826813 holds 70,000 of them).  Growth within the counted
// points adds nothing; beyond them, 32 bytes a point.  The annealing Y
// takes 4 x MaxPOINT x NPATT off.
TEST(AllocateRunArrays, PointRowsCountMaxPoint) {
  struct Case {
    const char* name;
    bool sized;  // no dimensions file: MaxPOINT rises with the job
    int point;
    int npatt;
    std::int64_t total;     // after the creation
    int job_points;         // Job_Points and Reserve_Run_Points
    std::int64_t grown;     // total after them
    std::int64_t sa_taken;  // what Allocate_SA_Pattern takes off
  } cases[] = {
      {"file 80000", false, 80000, 1, 98302148 + 12826813 + 32 * 10000, 75000, 98302148 + 12826813 + 32 * 10000,
       4 * 80000},
      {"file 20,000,000", false, 20000000, 1, 98302148 + 12826813 + 32LL * (20000000 - 70000), 100000,
       98302148 + 12826813 + 32LL * (20000000 - 70000), 4 * 20000000},
      {"no file, 100000 points", true, 70000, 1, 98302148 + 12826813, 100000, 98302148 + 12826813 + 32 * 30000,
       4 * 100000},
      // three patterns: 4 x 3 x 7 bytes a point (VAR with three columns);
      // per reflection 165 bytes a pattern (4 x 20 rows, SPEC_REF 1,
      // extraSXinfo 60, REFS 24) and 80 + 16 + 12 (Code_ph, Aux_Arr, Mhv);
      // WGHT 25 a pattern
      {"file 80000, three patterns", false, 80000, 3,
       98302148 + 5126788 + 20000LL * (165 * 3 + 108) + 25 * 3 + 84LL * 80000, 70000,
       98302148 + 5126788 + 20000LL * (165 * 3 + 108) + 25 * 3 + 84LL * 80000, 4 * 80000 * 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    start(c.npatt, c.point);
    Run_Dimensions.Job_Sized = c.sized;
    ASSERT_TRUE(Allocate_Run_Arrays());
    EXPECT_EQ(Run_Arrays.Y.rows(), 70000);  // made for the standard points
    EXPECT_EQ(Allocated_Bytes, c.total);
    ASSERT_TRUE(Job_Points(c.job_points));
    ASSERT_TRUE(Reserve_Run_Points(c.job_points));
    EXPECT_EQ(Allocated_Bytes, c.grown);
    const std::int64_t before = Allocated_Bytes;
    ASSERT_TRUE(Allocate_SA_Pattern());
    EXPECT_EQ(before - Allocated_Bytes, c.sa_taken);
    Deallocate_Run_Arrays();
  }
  Run_Dimensions = Run_Dimensions_Type{};
}

// A negative count of parameters or overlaps gives arrays of extent 0; an
// array larger than the machine holds fails as a refused one does.
TEST(AllocateRunArrays, NegativeCountsAndArraysBeyondTheMachine) {
  start(1, 10, 5, -3, -1);
  ASSERT_TRUE(Allocate_Run_Arrays());
  EXPECT_EQ(Run_Arrays.Param.NAMPAR.size(), 0);
  EXPECT_EQ(Run_Arrays.Param.VALX.size(), 1);
  EXPECT_EQ(Run_Arrays.RJAC.size(), 0u);
  EXPECT_EQ(Run_Arrays.DERSTO.size(), 0u);
  EXPECT_EQ(Run_Arrays.TANN.size(), 0);
  Deallocate_Run_Arrays();
  // 16384 parameters: RJAC holds 2^28 doubles, 2 GB, beyond a machine of 1 GB.
  start(1, 10, 5, 16384, 3);
  Machine_Memory_Limit = std::int64_t{1} << 30;
  Pane_Capture pane;
  EXPECT_THROW(Allocate_Run_Arrays(), Run_Abort);
  Machine_Memory_Limit = 0;
  ASSERT_FALSE(pane.lines.empty());
  EXPECT_EQ(pane.lines[0], " => Error allocating RJAC");
  EXPECT_EQ(allocated_rows(), 0);
}

// Arrays grown with the job count as they are made: a point 4
// bytes in TXV, Y, YC, BK, KR, IWW and both VAR columns of one pattern; an
// overlap 4 bytes in TANN, TANN2, HSS and each parameter's DERSTO row.
TEST(AllocateRunArrays, GrowthCountsFourBytesAnElement) {
  start(1, 70000, 20000, 500, 2024);
  Run_Dimensions.Job_Sized = true;
  ASSERT_TRUE(Allocate_Run_Arrays());
  const std::int64_t before = Allocated_Bytes;
  ASSERT_TRUE(Reserve_Run_Points(70010));
  EXPECT_EQ(Allocated_Bytes - before, 10 * 4 * 8);
  ASSERT_TRUE(Reserve_Overlap_Rows(2034));
  EXPECT_EQ(Allocated_Bytes - before, 10 * 4 * 8 + 10 * (12 + 4 * 500));
  Deallocate_Run_Arrays();
}

TEST(AllocateRunArrays, FailureAtArray22EndsTheRun) {
  start(1);
  Pane_Capture pane;
  Allocation_Failure_Hook = [](int row, std::string_view) { return row == 22; };
  EXPECT_THROW(Allocate_Run_Arrays(), Run_Abort);
  Allocation_Failure_Hook = nullptr;
  // The fixed arrays and rows 1-21 at these dimensions, by hand: NAMPAR
  // 10000, ILI .. VLIM2 and DERIV .. SVALX 2000 each (12 rows), VL_Ch 500,
  // RJAC 1000000, TANN TANN2 HSS 8096 each, DERSTO 4048000, SOLUC 20000,
  // SPEC_REF 20000.
  const std::int64_t first21 =
      98302148 + 10000 + 12 * 2000 + 500 + 1000000 + 3 * 8096 + 4048000 + 20000 + 20000;
  EXPECT_EQ(first21, 103448936);
  EXPECT_EQ(Allocated_Bytes, first21);
  EXPECT_EQ(pane.lines, (std::vector<std::string>{" => Error allocating IREFS",
                                                  " => Already allocated memory:  103448936 bytes",
                                                  " => Deallocation of memory and stop proceeds"}));
  EXPECT_EQ(allocated_rows(), 0);
  EXPECT_TRUE(Run_Arrays.RJAC.empty());
}

TEST(AllocateRunArrays, EndOfRunIsAParameter) {
  start(1, 100, 50, 10, 5);
  int ended = 0;
  std::string said;
  Allocation_Failure_Hook = [](int row, std::string_view) { return row == 53; };
  Pane_Capture pane;
  EXPECT_FALSE(Allocate_Run_Arrays(Job, [&](std::string_view m) {
    ++ended;
    said = m;
  }));
  Allocation_Failure_Hook = nullptr;
  EXPECT_EQ(ended, 1);
  EXPECT_EQ(said, " => Error allocating KR");
  EXPECT_EQ(allocated_rows(), 0);
  // The annealing Y names itself on failure.
  ASSERT_TRUE(Allocate_Run_Arrays());
  pane.lines.clear();
  Allocation_Failure_Hook = [](int, std::string_view name) { return name == "Y_SimAnneal"; };
  EXPECT_THROW(Allocate_SA_Pattern(), Run_Abort);
  Allocation_Failure_Hook = nullptr;
  ASSERT_EQ(pane.lines.size(), 3u);
  EXPECT_EQ(pane.lines[0], " => Error allocating Y_SimAnneal");
  EXPECT_EQ(allocated_rows(), 0);
}

TEST(DeallocateRunArrays, OrderAndSpellingsOfTheReleaseMessages) {
  start(2, 10, 5, 3, 2);
  ASSERT_TRUE(Allocate_Run_Arrays());
  Pane_Capture pane;
  Release_Failure_Hook = [](int, std::string_view) { return true; };
  Deallocate_Run_Arrays();
  Release_Failure_Hook = nullptr;
  const std::vector<std::string> order = {
      "NAMPAR", "ILI",  "NUMPAR", "JPOUT",  "IANA",    "SHF",  "VLM1", "VLM2",   "VL_ch",    "DERIV",
      "VX",     "DVX",  "VALX",   "SVALX",  "RJAC",    "TANN", "TANN2", "HSS",   "DERSTO",   "SOLUC",
      "spec_ref", "IREFS", "extraSXinfo", "MLT", "ICOD", "IHKL", "code_ph", "FF", "PHASEN",  "HALFL",
      "HALFG",  "GAM",  "GGI",    "CCI",    "ALFI",    "Aux_Arr", "BETI", "SL_I", "DL_I",    "ASFA",
      "BSFA",   "FOBS", "SIGM",   "CORR",   "REFS",    "Mhv",  "TXV",  "Y",      "VAR",      "YC",
      "BK",     "KR",   "IWW",    "Mag_Int", "WGHT"};
  ASSERT_EQ(pane.lines.size(), order.size());
  for (size_t i = 0; i < order.size(); ++i) EXPECT_EQ(pane.lines[i], " => Error deallocating " + order[i]);
  // Failed releases leave the arrays; a working release then frees all, and
  // a further call has nothing to do.
  EXPECT_EQ(allocated_rows(), N_Run_Arrays);
  pane.lines.clear();
  const std::int64_t count = Allocated_Bytes;
  Deallocate_Run_Arrays();
  EXPECT_EQ(allocated_rows(), 0);
  EXPECT_TRUE(Run_Arrays.IREFS.empty());
  Deallocate_Run_Arrays();
  EXPECT_TRUE(pane.lines.empty());
  EXPECT_EQ(Allocated_Bytes, count);  // the release does not change it
}


}  // namespace refine_run_arrays_test
