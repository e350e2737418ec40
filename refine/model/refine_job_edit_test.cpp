// Patterns and phases removed, added, copied and deleted: every slot moves
// whole, the other slots stay, refusals change nothing.
#include "refine_job_edit.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "korv_test_groups.h"
#include "korv_text.h"
#include "refine_shell_state.h"

namespace refine_job_edit_test {

using namespace refine;

// Collects the lines that go through the Message_Sink while it is in scope. The sink's lambda
// holds this, so the lines land in this very object. The destructor clears the sink without
// putting an earlier one back, so two captures must not overlap.
struct Pane_Capture {
  std::vector<std::string> lines;
  Pane_Capture() {
    Message_Unit = 6;
    Message_Sink = [this](std::string_view l) { lines.emplace_back(l); };
  }
  ~Pane_Capture() { Message_Sink = nullptr; }
};

// Small run dimensions (10 points, 5 reflections) with npatt patterns.
void small_run(int npatt) {
  // The hooks are cleared before anything else. A test that stops at an ASSERT leaves its failing
  // hook set, and the next test's allocation would then be refused for no visible reason.
  Allocation_Failure_Hook = nullptr;
  Release_Failure_Hook = nullptr;
  Deallocate_Run_Arrays();
  // Starts again from the default dimensions, so that a field not set below cannot carry a value
  // over from an earlier test. The arrays made with the former dimensions have already gone at
  // this point.
  Run_Dimensions = Run_Dimensions_Type{};
  Run_Dimensions.NPATT = npatt;
  Run_Dimensions.MaxPOINT = 10;
  Run_Dimensions.MaxREFLX = 5;
  Run_Dimensions.MaxPARAM = 4;
  Run_Dimensions.MaxOVERL = 3;
}

// Marks pattern slot j all through: texts, job items, blocks, the phases it
// sees, its set-ups and weighting.
void fill_pattern(Refine_Pattern_Type& p, int j) {
  // Nearly every mark is a different function of j, so a field taken from the wrong slot shows,
  // and so does a field mixed up with its neighbour. Pattern 2, for example, gets Npr 12, Anm 22,
  // Int 32 and Numor 42.
  const float t = static_cast<float>(j);
  korv::set_text(p.Data_File_Name, "data_" + std::to_string(j));
  korv::set_text(p.IRF_File_Name, "irf_" + std::to_string(j));
  korv::set_text(p.Data_File_Ext, ".d" + std::to_string(j));
  p.Job = j;
  p.Npr = 10 + j;
  p.Anm = 20 + j;
  p.Int = 30 + j;
  p.Numor = 40 + j;
  // A two-valued item can carry no more than the parity of j. That is enough for a shift by one
  // slot, since adjacent slots differ, but slots 1 and 3 look alike here; WGHT.Refine below is the
  // same.
  p.Pattern_Flag = j % 2;
  p.NPTS = 1000 + j;
  p.Tsamp = 1.5f * t;
  p.Chi2_Bragg = 2.5f * t;
  // One element deep inside each table stands for the whole table. A move that copied just the
  // front part would leave this element behind and fail the comparison.
  p.Bkg_Pos(278) = 3.0f * t;
  p.Pattern_Values(300) = 4.0f * t;
  p.Pattern_Codes(1) = 11.0f * t;
  p.Pattern_Numbers(300) = j;
  p.Sf_Symbol(30) = "S" + std::to_string(j);
  p.Sf_Coef(60, 30) = 5.0f * t;
  p.Laue.Laue_Sets = j;
  p.Laue.Delta_SinT_Lamb = 6.0f * t;
  p.Resolution.Values(30) = 7.0f * t;
  p.WGHT.Refine = j % 2 == 1;
  p.WGHT.Par(3) = 8.0f * t;
  p.Pcr.N_Back_Profiles = j;
  p.Instrument.N_Rows = j;
  p.Instrument.Table(400, 8) = 9.0f * t;
  korv::set_text(p.Pcr.Spr_File_Name, "spr_" + std::to_string(j));
  // Runs over the whole extent of p.Phase, not up to Nph, so slots beyond the phases in use are
  // marked as well. Each mark names both indexes: pattern 2, phase 3 gets Irf 203, Npr 403 and
  // Values(1800) 2003.
  for (int iph = 1; iph <= p.Phase.size(); ++iph) {
    auto& v = p.Phase(iph);
    v.Irf = 100 * j + iph;
    v.Npr = 200 * j + iph;
    v.Pref_Dir(4, 5) = t + 0.01f * static_cast<float>(iph);
    v.Cell_Par(6) = 90.0f + t;
    v.Params.Values(1800) = 1000.0f * t + static_cast<float>(iph);
    v.Params.Codes(1) = 10.0f * t;
    v.Params.Numbers(1800) = 10 * j + iph;
  }
}

// Marks phase slot i: header, texts, its data sets per pattern, a space group.
void fill_phase(Refine_Phase_Type& ph, int i, int nat) {
  // Phase i takes entry (i - 1) % 5, so phases 1 to 3 are P 21/c, F m -3 m and P 63/m m c, and
  // phase 6 is P 21/c again. MovedSpaceGroupsOwnTheirOperators relies on this order for its
  // multiplicities 192 and 24.
  const char* groups[] = {"P 21/c", "F m -3 m", "P 63/m m c", "I 41/a m d", "P -1"};
  ph.Nat = nat;
  ph.Jbt = i;
  ph.Dis = 2 * i;
  korv::set_text(ph.Phase_Name, "phase " + std::to_string(i));
  ph.Nvk_Sign_Flag = i % 2 ? "Y" : "N";
  ph.Extra_Par_Name(1800) = korv::fixed_text("par" + std::to_string(i), 14);
  // The lengths of Sym_Lines and Distances follow i, so phase slots differ in size as well as in
  // content. A move into a slot that held a shorter or longer list must take the new length too.
  // Because of back() below, i has to be at least 1.
  ph.Sym_Lines.assign(static_cast<size_t>(i), "x,y,z " + std::to_string(i));
  ph.Distances.resize(static_cast<size_t>(i));
  ph.Distances.back().Dobs = 1.5f * static_cast<float>(i);
  ph.UB_matrix(3, 3) = static_cast<float>(i);
  ph.SpG = korv::test::space_group(groups[(i - 1) % 5]);
  korv::Magnetic_Space_Group_Type& mg = ph.Pcr.Magnetic_Group.Group;
  mg.shubnikov_number = 100 + i;
  korv::set_text(mg.bns_symbol, "Pn'ma " + std::to_string(i));
  mg.multiplicity = i;
  // The operator list has i entries, and the denominator i + 1 tells the phases apart. Phase 2
  // holds "x,y,z+1/3" and "x,y,z+2/3", phase 3 ends with "x,y,z+3/4".
  mg.op_symbols = korv::Array1<std::string>(i);
  for (int n = 1; n <= i; ++n) mg.op_symbols(n) = "x,y,z+" + std::to_string(n) + "/" + std::to_string(i + 1);
  // The per-pattern positions carry phase and pattern: phase 2, pattern 3 gets Ph_Shift 23, ipow
  // 203 and Num_ScaleFact 2003. The sum in itypd is the same for (1, 2) and (2, 1), so the other
  // three items have to tell such pairs apart.
  for (int j = 1; j <= ph.Pattern.size(); ++j) {
    ph.Pattern(j).Ph_Shift = static_cast<float>(10 * i + j);
    ph.Pattern(j).ipow = 100 * i + j;
    ph.Pattern(j).itypd = i + j;
    ph.Pattern(j).Num_ScaleFact = 1000 * i + j;
  }
}

// A job of npatt patterns and phases with the given atom counts, every slot
// (the spare ones included) marked distinctly.
Job_Model_Type make_job(int npatt, const std::vector<int>& nat, int spare_atoms = 0) {
  // The atoms in use are the sum of nat, and spare_atoms come on top. With {3, 5, 2} and 3 spare
  // ones the job has 13 atom slots, of which 10 belong to a phase.
  int total = 0;
  for (int n : nat) total += n;
  const int nph = static_cast<int>(nat.size());
  Job_Model_Type job;
  // EXPECT and not ASSERT, because googletest's ASSERT macros return without a value and so do not
  // compile in a function that returns a job.
  EXPECT_TRUE(Create_Job_Model(job, npatt, nph, total + spare_atoms));
  // The phase operations measure k against Options.Nph and not against the extent of job.Phases,
  // so the count has to be set before a test calls them.
  job.Options.Nph = nph;
  for (int j = 1; j <= npatt; ++j) fill_pattern(job.Patterns(j), j);
  for (int i = 1; i <= nph; ++i) fill_phase(job.Phases(i), i, nat[static_cast<size_t>(i - 1)]);
  // Spare atoms are marked too, which lets the tests see what happens behind the last phase's
  // atoms. Atom_Sf_Index joins atom and pattern: atom 12, pattern 3 gives 1203.
  for (int a = 1; a <= job.Atoms.size(); ++a) {
    auto& at = job.Atoms(a);
    korv::set_text(at.Label, "A" + std::to_string(a));
    at.Values(128) = static_cast<float>(a);
    at.Codes(1) = 10.0f * static_cast<float>(a);
    at.Numbers(64) = a;
    at.Spc = a;
    for (int j = 1; j <= npatt; ++j) at.Atom_Sf_Index(2, j) = 100 * a + j;
  }
  return job;
}

// Run arrays of npatt patterns, slice p of every pattern array marked p.
void mark_run_arrays() {
  // Needs the row counts of small_run: 5 reflections and 10 points are written out as loop ends.
  // The number of slices is read from IREFS itself, so the marks fit the arrays as they are,
  // whatever NPATT says.
  auto& r = Run_Arrays;
  for (int p = 1; p <= r.IREFS.cols(); ++p) {
    for (int i = 1; i <= 5; ++i) {
      r.IREFS(i, p) = 100 * p + i;
      r.SPEC_REF(i, p) = p % 2 == 1;
      r.extraSXinfo(i, p) = "info " + std::to_string(p) + " " + std::to_string(i);
      r.Mag_Int(i, p) = static_cast<float>(p) + 0.5f;
      for (int c = 1; c <= 6; ++c) r.REFS(i, c, p) = static_cast<float>(10 * p + c);
    }
    // TXV is marked through row 11, one more than the 10 points. That last row holds p + 2.75, the
    // value expect_run_slice looks for, so a slice copied one row short is noticed.
    for (int i = 1; i <= 11; ++i) r.TXV(i, p) = static_cast<float>(p) + 0.25f * static_cast<float>(i);
    for (int i = 1; i <= 10; ++i) {
      r.IWW(i, p) = p;
      r.KR_Last(i, p) = 7 * p;
      r.YC(i, p) = static_cast<float>(p);
    }
  }
  // Y and VAR are marked over their own extents because they can have more slices than there are
  // patterns: with one pattern VAR still has two. The second slice then holds 2.0 although no
  // pattern 2 exists.
  for (int p = 1; p <= r.Y.cols(); ++p) r.Y(10, p) = static_cast<float>(p);
  for (int p = 1; p <= r.VAR.cols(); ++p) r.VAR(10, p) = static_cast<float>(p);
}

// The marks of slice s found in slice d of the run arrays.
void expect_run_slice(int d, int s) {
  // Y and VAR are left out here, since their number of slices can differ from that of the other
  // arrays; the tests that depend on them check them separately. SPEC_REF shows no more than the
  // parity of s.
  const auto& r = Run_Arrays;
  for (int i = 1; i <= 5; ++i) {
    EXPECT_EQ(r.IREFS(i, d), 100 * s + i);
    EXPECT_EQ(r.SPEC_REF(i, d), s % 2 == 1);
    EXPECT_EQ(r.extraSXinfo(i, d), korv::Fixed_Text<60>("info " + std::to_string(s) + " " + std::to_string(i)));
    EXPECT_EQ(r.Mag_Int(i, d), static_cast<float>(s) + 0.5f);
    for (int c = 1; c <= 6; ++c) EXPECT_EQ(r.REFS(i, c, d), static_cast<float>(10 * s + c));
  }
  EXPECT_EQ(r.TXV(11, d), static_cast<float>(s) + 2.75f);
  EXPECT_EQ(r.IWW(10, d), s);
  EXPECT_EQ(r.KR_Last(1, d), 7 * s);
  EXPECT_EQ(r.YC(5, d), static_cast<float>(s));
}

TEST(DeletePattern, EverySlotMovesWholeForEveryK) {
  for (int npatt : {2, 3, 5}) {
    for (int nph = 1; nph <= 3; ++nph) {
      for (int k = 1; k <= npatt; ++k) {
        SCOPED_TRACE("NPATT " + std::to_string(npatt) + " Nph " + std::to_string(nph) + " k " + std::to_string(k));
        std::vector<int> nat;
        for (int i = 1; i <= nph; ++i) nat.push_back(i + 1);
        Job_Model_Type job = make_job(npatt, nat);
        // Taken before the run arrays are made. Phases, atoms and options are later compared with
        // this state, so the allocation is shown to leave them alone as well as the deletion.
        const Job_Model_Type old = job;
        small_run(npatt);
        ASSERT_TRUE(Allocate_Run_Arrays(job));
        mark_run_arrays();
        for (int j = 1; j <= npatt; ++j) fill_pattern(job.Patterns(j), j);  // WGHT marked again
        // The pattern records are compared with this second snapshot, taken after the allocation
        // and the renewed marking, because the allocation may touch WGHT.
        const Job_Model_Type before = job;
        const std::int64_t count = Allocated_Bytes;
        ASSERT_TRUE(Delete_Pattern(job, k));
        for (int j = 1; j <= npatt; ++j) {
          // With npatt 5 and k 2, slots 1 to 5 are expected from 1, 3, 4, 5, 5. With k equal to
          // npatt no record moves at all.
          const int from = (j >= k && j < npatt) ? j + 1 : j;  // slot NPATT keeps its contents
          EXPECT_TRUE(job.Patterns(j) == before.Patterns(from)) << "pattern slot " << j;
          for (int i = 1; i <= nph; ++i) {
            EXPECT_TRUE(job.Phases(i).Pattern(j) == old.Phases(i).Pattern(from)) << "phase " << i << " slot " << j;
          }
          for (int a = 1; a <= job.Atoms.size(); ++a) {
            EXPECT_EQ(job.Atoms(a).Atom_Sf_Index(2, j), 100 * a + from);
          }
        }
        // Nothing else of the phases and atoms changed.
        for (int i = 1; i <= nph; ++i) {
          Refine_Phase_Type a = job.Phases(i), b = old.Phases(i);
          // The per-pattern positions were checked one by one above. Emptying them on both copies
          // lets the whole-record comparison cover every other member of the phase.
          a.Pattern = b.Pattern = {};
          EXPECT_TRUE(a == b);
        }
        EXPECT_TRUE(job.Options == old.Options);
        EXPECT_EQ(Run_Dimensions.NPATT, npatt);  // the caller lowers it
        // The run arrays lost slice k.
        EXPECT_EQ(Run_Arrays.IREFS.cols(), npatt - 1);
        EXPECT_EQ(Run_Arrays.VAR.cols(), std::max(npatt - 1, 2));
        for (int j = 1; j < npatt; ++j) expect_run_slice(j, j < k ? j : j + 1);
        // Y and VAR drop slice k alike; a second slice left over is zero.
        for (int j = 1; j <= Run_Arrays.Y.cols(); ++j) {
          // The source slice can lie past the end. With npatt 2 and k 1, slice 1 comes from 2 and
          // holds 2.0, while slice 2 would come from 3, which does not exist, and must be zero
          // instead of keeping the old mark.
          const int from = j < k ? j : j + 1;
          EXPECT_EQ(Run_Arrays.Y(10, j), from <= npatt ? static_cast<float>(from) : 0.0f);
          EXPECT_EQ(Run_Arrays.VAR(10, j), from <= npatt ? static_cast<float>(from) : 0.0f);
        }
        // One pattern less (5 reflections, 10 points): 121 bytes a
        // reflection, 24 a point, and VAR's 4 a point while it had more than
        // two slices.
        const std::int64_t slice = 121 * 5 + 24 * 10 + (npatt > 2 ? 4 * 10 : 0);
        // That makes 605 + 240 = 845 bytes when going from 2 patterns to 1, and 885 from 3
        // patterns on. At 2 patterns VAR keeps both slices, so its 40 bytes stay counted.
        EXPECT_EQ(count - Allocated_Bytes, slice);
      }
    }
  }
  Deallocate_Run_Arrays();
}

TEST(DeletePattern, RefusalsChangeNothing) {
  Job_Model_Type job = make_job(3, {2, 1});
  small_run(3);
  ASSERT_TRUE(Allocate_Run_Arrays(job));
  const Job_Model_Type before = job;
  Pane_Capture pane;
  EXPECT_FALSE(Delete_Pattern(job, 0));
  EXPECT_FALSE(Delete_Pattern(job, 4));
  // The reduced arrays cannot be created: nothing moves, nothing is lost.
  Allocation_Failure_Hook = [](int row, std::string_view) { return row == 46; };
  EXPECT_FALSE(Delete_Pattern(job, 1));
  Allocation_Failure_Hook = nullptr;
  // Three refused calls give exactly three lines. In the last one Delete_Pattern passes on the
  // message of the array step and adds none of its own.
  EXPECT_EQ(pane.lines,
            (std::vector<std::string>{" => Error deleting the Pattern. Pattern number outside 1 to NPATT!",
                                      " => Error deleting the Pattern. Pattern number outside 1 to NPATT!",
                                      " => Error Allocating the reduced Pattern Arrays"}));
  // The failed array creation must come before any record moves. If the records were shifted
  // first, the job would already be missing pattern 1 here while the arrays still held it.
  EXPECT_TRUE(job == before);
  EXPECT_EQ(Run_Arrays.IREFS.cols(), 3);
  EXPECT_TRUE(Pattern_Arrays_Ready());
  // The run-array operations check their own preconditions too.
  pane.lines.clear();
  EXPECT_FALSE(Decrease_Patterns(4));
  Deallocate_Run_Arrays();
  EXPECT_FALSE(Increase_Patterns());
  EXPECT_FALSE(Decrease_Patterns(1));
  EXPECT_EQ(pane.lines,
            (std::vector<std::string>{
                " => Error decreasing the number of Patterns. Pattern number outside 1 to NPATT!",
                " => Error increasing the number of Patterns. The pattern arrays are not allocated!",
                " => Error decreasing the number of Patterns. The pattern arrays are not allocated!"}));
  // A single pattern cannot leave the run arrays.
  Job_Model_Type one = make_job(1, {1});
  small_run(1);
  ASSERT_TRUE(Allocate_Run_Arrays(one));
  pane.lines.clear();
  // k = 1 lies within 1 to NPATT, so this is not the range refusal: taking the slice out would
  // leave no pattern, and at least two are needed beforehand.
  EXPECT_FALSE(Decrease_Patterns(1));
  EXPECT_EQ(pane.lines, (std::vector<std::string>{
                            " => Error decreasing the number of Patterns. You have 0 Patterns to delete!"}));
  Deallocate_Run_Arrays();
}

TEST(IncreasePatterns, SlicesKeptAndCountByHand) {
  struct Case {
    int npatt;
    bool annealing;
    std::int64_t added;  // bytes
  };
  // One new pattern (5 reflections, 10 points) counts 121 bytes a
  // reflection and 24 a point, 4 more a point for VAR from the third
  // pattern on, an annealing job's Y alike.
  const std::vector<Case> cases = {{1, false, 121 * 5 + 24 * 10},
                                   {2, false, 121 * 5 + 28 * 10},
                                   {1, true, 121 * 5 + 24 * 10},
                                   {4, false, 121 * 5 + 28 * 10}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.npatt) + (c.annealing ? " annealing" : ""));
    Job_Model_Type job = make_job(c.npatt, {1});
    small_run(c.npatt);
    ASSERT_TRUE(Allocate_Run_Arrays(job));
    if (c.annealing) {
      // Gives Y its second slice while NPATT is 1. The increase must keep that slice and not clear
      // it as new, and the count still grows by the plain 845 bytes.
      ASSERT_TRUE(Allocate_SA_Pattern());
    }
    mark_run_arrays();
    const std::int64_t count = Allocated_Bytes;
    ASSERT_TRUE(Increase_Patterns());
    EXPECT_EQ(Allocated_Bytes - count, c.added);
    EXPECT_EQ(Run_Arrays.IREFS.cols(), c.npatt + 1);
    EXPECT_EQ(Run_Arrays.VAR.cols(), std::max(c.npatt + 1, 2));
    for (int j = 1; j <= c.npatt; ++j) expect_run_slice(j, j);
    EXPECT_EQ(Run_Arrays.IREFS(5, c.npatt + 1), 0);
    // Slice 2 of Y is old, and so keeps its mark 2.0, when the job had two patterns or was an
    // annealing job. For a plain job of one pattern it has just been added and is zero.
    EXPECT_EQ(Run_Arrays.Y(10, 2), c.annealing || c.npatt >= 2 ? 2.0f : 0.0f);
    EXPECT_EQ(Run_Dimensions.NPATT, c.npatt);
  }
  Deallocate_Run_Arrays();
}

TEST(IncreasePatterns, CountFollowsMaxPointOfTheDimensions) {
  // MaxPOINT 100000 (as a dimension file may give) and MaxREFLX 20000: one
  // pattern more or less moves the count by 121 x 20000 + 24 x 100000 bytes,
  // 4 x 100000 more while VAR has more than two slices, whatever rows the
  // point arrays were made with.
  struct Case {
    int npatt;
    std::int64_t added, taken;
  };
  // 121 x 20000 = 2420000 and 24 x 100000 = 2400000 make 4820000; VAR's share of 400000 gives
  // 5220000. Going from 1 to 2 patterns or back from 3 would differ from the neighbouring steps:
  // VAR has two slices at 1 and at 2. The 0 in the first case is not used, as a single pattern
  // cannot be taken out.
  const std::vector<Case> cases = {{1, 4820000, 0}, {2, 5220000, 4820000}, {3, 5220000, 5220000}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.npatt));
    Job_Model_Type job = make_job(c.npatt, {1});
    small_run(c.npatt);
    Run_Dimensions.MaxPOINT = 100000;
    Run_Dimensions.MaxREFLX = 20000;
    ASSERT_TRUE(Allocate_Run_Arrays(job));
    std::int64_t count = Allocated_Bytes;
    ASSERT_TRUE(Increase_Patterns());
    EXPECT_EQ(Allocated_Bytes - count, c.added);
    if (c.npatt >= 2) {
      // The arrays are made anew because the increase left them with one slice more than NPATT,
      // which was not raised. The decrease has to start from c.npatt slices for its byte count to
      // match.
      ASSERT_TRUE(Allocate_Run_Arrays(job));
      count = Allocated_Bytes;
      ASSERT_TRUE(Decrease_Patterns(1));
      EXPECT_EQ(count - Allocated_Bytes, c.taken);
    }
  }
  Deallocate_Run_Arrays();
}

TEST(IncreasePatterns, LimitAndFailedCreationLoseNothing) {
  Job_Model_Type job = make_job(2, {1});
  small_run(2);
  ASSERT_TRUE(Allocate_Run_Arrays(job));
  mark_run_arrays();
  Pane_Capture pane;
  // The limit given equals NPATT, so even one more pattern is too many and the refusal comes
  // before any array is created.
  EXPECT_FALSE(Increase_Patterns(2));
  Allocation_Failure_Hook = [](int row, std::string_view) { return row == 54; };
  const std::int64_t count = Allocated_Bytes;
  EXPECT_FALSE(Increase_Patterns());
  EXPECT_FALSE(Copy_Pattern(job, 1));  // the copy stops with the failed increase
  Allocation_Failure_Hook = nullptr;
  EXPECT_EQ(pane.lines,
            (std::vector<std::string>{" => Error increasing the number of Patterns. You have the maximum possible!",
                                      " => Error Allocating the incremented Pattern Arrays",
                                      " => Error Allocating the incremented Pattern Arrays"}));
  EXPECT_EQ(Allocated_Bytes, count);
  EXPECT_EQ(Run_Arrays.IREFS.cols(), 2);
  // Shows that Copy_Pattern grows the run arrays before it adds the record. In the other order a
  // failed allocation would leave a third pattern record without a slice.
  EXPECT_EQ(job.Patterns.size(), 2);  // slot 3 never written
  for (int j = 1; j <= 2; ++j) expect_run_slice(j, j);
  Deallocate_Run_Arrays();
}

TEST(CopyPattern, NewSlotIsPatternKInEveryItem) {
  for (int npatt : {1, 3}) {
    for (int k = 1; k <= npatt; ++k) {
      SCOPED_TRACE(std::to_string(npatt) + " k " + std::to_string(k));
      Job_Model_Type job = make_job(npatt, {2, 3});
      small_run(npatt);
      ASSERT_TRUE(Allocate_Run_Arrays(job));
      mark_run_arrays();
      for (int j = 1; j <= npatt; ++j) fill_pattern(job.Patterns(j), j);
      const Job_Model_Type before = job;
      ASSERT_TRUE(Copy_Pattern(job, k));
      ASSERT_EQ(job.Patterns.size(), npatt + 1);
      EXPECT_TRUE(job.Patterns(npatt + 1) == before.Patterns(k));
      for (int j = 1; j <= npatt; ++j) EXPECT_TRUE(job.Patterns(j) == before.Patterns(j));
      for (int i = 1; i <= 2; ++i) {
        EXPECT_TRUE(job.Phases(i).Pattern(npatt + 1) == before.Phases(i).Pattern(k));
        // Checked against the number itself as well as the snapshot: for phase 2 and k 3 the new
        // slot must hold 23.
        EXPECT_EQ(job.Phases(i).Pattern(npatt + 1).Ph_Shift, static_cast<float>(10 * i + k));
      }
      for (int a = 1; a <= 5; ++a) EXPECT_EQ(job.Atoms(a).Atom_Sf_Index(2, npatt + 1), 100 * a + k);
      for (int j = 1; j <= npatt; ++j) expect_run_slice(j, j);
      expect_run_slice(npatt + 1, k);
      EXPECT_EQ(Run_Dimensions.NPATT, npatt);
      // Copy, count up, delete the copy, count down: the job as it was.
      Run_Dimensions.NPATT = npatt + 1;
      // NPATT had to be raised first, because k = npatt + 1 would otherwise be refused as out of
      // range. Being the last pattern, it leaves without moving any other record.
      ASSERT_TRUE(Delete_Pattern(job, npatt + 1));
      Run_Dimensions.NPATT = npatt;
      for (int j = 1; j <= npatt; ++j) EXPECT_TRUE(job.Patterns(j) == before.Patterns(j));
      for (int j = 1; j <= npatt; ++j) expect_run_slice(j, j);
      EXPECT_EQ(Run_Arrays.IREFS.cols(), npatt);
    }
  }
  Deallocate_Run_Arrays();
}

TEST(CopyPattern, RefusedAtTheLimitAndForABadK) {
  Job_Model_Type job = make_job(3, {1});
  job.Limits.Max_Patterns = 3;
  small_run(3);
  const Job_Model_Type before = job;
  Pane_Capture pane;
  EXPECT_FALSE(Copy_Pattern(job, 1));
  // With the limit out of the way, the next two refusals can come from nothing but k.
  job.Limits.Max_Patterns = Editor_Max_Patterns;
  EXPECT_FALSE(Copy_Pattern(job, 0));
  EXPECT_FALSE(Copy_Pattern(job, 4));
  EXPECT_EQ(pane.lines,
            (std::vector<std::string>{
                " => Error copying the Pattern. You already have the maximum number of patterns allowed!",
                " => Error copying the Pattern. Pattern number outside 1 to NPATT!",
                " => Error copying the Pattern. Pattern number outside 1 to NPATT!"}));
  // The test changed the limits itself, so they go back before the whole job is compared.
  job.Limits = before.Limits;
  EXPECT_TRUE(job == before);
  // Without run arrays the job model alone takes the copy.
  Job_Model_Type editor = make_job(2, {1});
  editor.Limits.Max_Patterns = Editor_Max_Patterns;
  small_run(2);
  ASSERT_TRUE(Copy_Pattern(editor, 2));
  EXPECT_EQ(editor.Patterns(3).Numor, 42);
}

TEST(DeletePhase, LaterPhasesAndTheirAtomsMoveDown) {
  for (int nph = 1; nph <= 3; ++nph) {
    for (int k = 1; k <= nph; ++k) {
      SCOPED_TRACE("Nph " + std::to_string(nph) + " k " + std::to_string(k));
      std::vector<int> nat = {3, 5, 2};
      nat.resize(static_cast<size_t>(nph));
      Job_Model_Type job = make_job(2, nat, 3);
      const Job_Model_Type before = job;
      ASSERT_TRUE(Delete_Phase(job, k));
      for (int i = 1; i <= nph; ++i) {
        const int from = (i >= k && i < nph) ? i + 1 : i;
        EXPECT_TRUE(job.Phases(i) == before.Phases(from)) << "phase slot " << i;
        for (int j = 1; j <= 2; ++j) {
          EXPECT_TRUE(job.Patterns(j).Phase(i) == before.Patterns(j).Phase(from)) << "pattern " << j;
        }
      }
      int m = 0;
      for (int i = 1; i < k; ++i) m += nat[static_cast<size_t>(i - 1)];
      const int removed = nat[static_cast<size_t>(k - 1)];
      const int size = job.Atoms.size();
      for (int a = 1; a <= size; ++a) {
        // The shift runs to the end of the atom array, spare slots included. With {3, 5, 2}, 3
        // spare atoms and k 2, m is 3 and 5 atoms go: slots 4 to 8 take atoms 9 to 13, and slots 9
        // to 13 keep their contents.
        const int from = (a > m && a <= size - removed) ? a + removed : a;
        EXPECT_TRUE(job.Atoms(a) == before.Atoms(from)) << "atom slot " << a;
      }
      EXPECT_EQ(job.Options.Nph, nph);  // the caller lowers it
    }
  }
}

TEST(DeletePhase, FirstOfThreeAndFiveAtomsMovesAtoms4To8) {
  Job_Model_Type job = make_job(1, {3, 5});
  ASSERT_EQ(job.Atoms.size(), 8);
  ASSERT_TRUE(Delete_Phase(job, 1));
  for (int a = 1; a <= 5; ++a) {
    EXPECT_EQ(korv::trimmed(job.Atoms(a).Label), "A" + std::to_string(a + 3));
    EXPECT_EQ(job.Atoms(a).Values(128), static_cast<float>(a + 3));
    EXPECT_EQ(job.Atoms(a).Codes(1), 10.0f * static_cast<float>(a + 3));
    EXPECT_EQ(job.Atoms(a).Numbers(64), a + 3);
  }
  for (int a = 6; a <= 8; ++a) EXPECT_EQ(korv::trimmed(job.Atoms(a).Label), "A" + std::to_string(a));
  EXPECT_EQ(job.Phases(1).Nat, 5);
  // Phase 2 moved to slot 1 and slot 2 was not cleared, so both show 5 atoms until the caller
  // lowers Nph.
  EXPECT_EQ(job.Phases(2).Nat, 5);  // the leftover slot
}

TEST(DeletePhase, MovedSpaceGroupsOwnTheirOperators) {
  Job_Model_Type job = make_job(1, {1, 1, 1});
  const Job_Model_Type before = job;
  ASSERT_TRUE(Delete_Phase(job, 1));
  EXPECT_EQ(job.Phases(1).SpG.Multiplicity, 192);  // F m -3 m (International Tables A)
  ASSERT_EQ(job.Phases(2).SpG.Multiplicity, 24);   // P 63/m m c, also still in slot 3
  // Slots 2 and 3 now hold equal groups. Changing one operator in slot 2 must not reach slot 3,
  // which it would if the move had made both share one operator list.
  job.Phases(2).SpG.SymOp(2).Translation(1) = 0.125f;
  job.Phases(2).SpG.SymopSymb(2) = "changed";
  EXPECT_TRUE(job.Phases(3).SpG == before.Phases(3).SpG);
  EXPECT_TRUE(job.Phases(1).SpG == before.Phases(2).SpG);
  EXPECT_FALSE(job.Phases(2).SpG == before.Phases(3).SpG);
}

TEST(DeletePhase, ShubnikovGroupsMoveWithTheirPhases) {
  Job_Model_Type job = make_job(1, {1, 1, 1});
  const Job_Model_Type before = job;
  ASSERT_TRUE(Delete_Phase(job, 1));
  for (int i = 1; i <= 2; ++i) {
    const korv::Magnetic_Space_Group_Type& mg = job.Phases(i).Pcr.Magnetic_Group.Group;
    EXPECT_EQ(mg.shubnikov_number, 101 + i);
    EXPECT_EQ(korv::trimmed(mg.bns_symbol), "Pn'ma " + std::to_string(i + 1));
    ASSERT_EQ(mg.op_symbols.size(), i + 1);
    EXPECT_EQ(mg.op_symbols(i + 1), "x,y,z+" + std::to_string(i + 1) + "/" + std::to_string(i + 2));
  }
  EXPECT_TRUE(job.Phases(3).Pcr.Magnetic_Group == before.Phases(3).Pcr.Magnetic_Group);  // the leftover slot
  // The comparison sees the operators, not only the number.
  Phase_Magnetic_Group_Type changed = job.Phases(1).Pcr.Magnetic_Group;
  EXPECT_TRUE(changed == before.Phases(2).Pcr.Magnetic_Group);
  changed.Group.op_symbols(1) = "-x,y,z";
  EXPECT_FALSE(changed == before.Phases(2).Pcr.Magnetic_Group);
  EXPECT_FALSE(job.Phases(1) == before.Phases(1));
}

TEST(CopyPhase, ShubnikovGroupGoesWithTheCopy) {
  Job_Model_Type job = make_job(1, {1, 1});
  ASSERT_TRUE(Copy_Phase(job, 2));
  EXPECT_EQ(job.Phases(3).Pcr.Magnetic_Group.Group.shubnikov_number, 102);
  EXPECT_TRUE(job.Phases(3).Pcr.Magnetic_Group == job.Phases(2).Pcr.Magnetic_Group);
}

TEST(DeletePhase, RefusalsChangeNothing) {
  Job_Model_Type job = make_job(1, {2, 2});
  const Job_Model_Type before = job;
  Pane_Capture pane;
  EXPECT_FALSE(Delete_Phase(job, 0));
  EXPECT_FALSE(Delete_Phase(job, 3));
  job.Options.Nph = 0;
  // With no phase at all, k = 1 is out of range too, but the message about the empty job takes
  // precedence.
  EXPECT_FALSE(Delete_Phase(job, 1));
  job.Options.Nph = 2;
  EXPECT_EQ(pane.lines, (std::vector<std::string>{" => Error deleting Phase. Phase number outside 1 to Nph!",
                                                  " => Error deleting Phase. Phase number outside 1 to Nph!",
                                                  " => Error deleting Phase. None phase is defined at the moment!"}));
  EXPECT_TRUE(job == before);
}

TEST(CopyPhase, CopyLandsBehindTheLastAtomAndDeleteRestores) {
  Job_Model_Type job = make_job(2, {10, 5});
  const Job_Model_Type before = job;
  ASSERT_TRUE(Copy_Phase(job, 1));
  ASSERT_EQ(job.Phases.size(), 3);
  EXPECT_TRUE(job.Phases(3) == before.Phases(1));
  EXPECT_EQ(job.Phases(3).Nat, 10);
  for (int j = 1; j <= 2; ++j) EXPECT_TRUE(job.Patterns(j).Phase(3) == before.Patterns(j).Phase(1));
  ASSERT_EQ(job.Atoms.size(), 25);
  // The job has 10 + 5 = 15 atoms, so the copy of phase 1 takes slots 16 to 25, and slot 16 holds
  // atom 1.
  for (int a = 16; a <= 25; ++a) EXPECT_TRUE(job.Atoms(a) == before.Atoms(a - 15));
  EXPECT_EQ(job.Options.Nph, 2);
  // The copy owns its operators.
  job.Phases(3).SpG.SymOp(1).Translation(2) = 0.5f;
  EXPECT_TRUE(job.Phases(1).SpG == before.Phases(1).SpG);
  job.Phases(3).SpG = before.Phases(1).SpG;
  // Count it in, delete it again, count it out: the job as it was.
  job.Options.Nph = 3;
  ASSERT_TRUE(Delete_Phase(job, 3));
  job.Options.Nph = 2;
  for (int i = 1; i <= 2; ++i) EXPECT_TRUE(job.Phases(i) == before.Phases(i));
  for (int a = 1; a <= 15; ++a) EXPECT_TRUE(job.Atoms(a) == before.Atoms(a));
  for (int j = 1; j <= 2; ++j) {
    for (int i = 1; i <= 2; ++i) EXPECT_TRUE(job.Patterns(j).Phase(i) == before.Patterns(j).Phase(i));
  }
  // Copy phase 1 and delete phase 1: the job's phases 2, then the copy of 1.
  ASSERT_TRUE(Copy_Phase(job, 1));
  job.Options.Nph = 3;
  ASSERT_TRUE(Delete_Phase(job, 1));
  EXPECT_TRUE(job.Phases(1) == before.Phases(2));
  EXPECT_TRUE(job.Phases(2) == before.Phases(1));
  // Deleting phase 1 takes 10 atoms from the front. Old atoms 11 to 15 move to slots 1 to 5, and
  // the copy in 16 to 25 moves to 6 to 15, so slot 6 holds atom 1 again.
  for (int a = 1; a <= 5; ++a) EXPECT_TRUE(job.Atoms(a) == before.Atoms(10 + a));
  for (int a = 6; a <= 15; ++a) EXPECT_TRUE(job.Atoms(a) == before.Atoms(a - 5));
}

TEST(CopyPhase, LimitsOfPhasesAndAtoms) {
  struct Case {
    std::vector<int> nat;
    int k;
    bool accepted;
    std::string line;
  };
  const std::string full = " => Error copying the Phase. You already have the maximum number of phases allowed!";
  const std::string atoms = " => Error copying the Phase. The maximum number of atoms allowed was superada!";
  // The cases sit on both sides of each limit: a 16th phase is accepted and a 17th refused, 830
  // atoms are accepted and 832 refused. The sixteen phases without atoms make sure that the phase
  // limit alone causes that refusal.
  const std::vector<Case> cases = {
      {std::vector<int>(15, 1), 15, true, ""},
      {std::vector<int>(16, 0), 1, false, full},
      {{415, 415}, 1, false, atoms},        // 830 + 415
      {{400, 15, 415}, 3, false, atoms},    // 830 + 415
      {{400, 15, 15}, 1, true, ""},         // 430 + 400 = 830
      {{401, 15, 15}, 1, false, atoms},     // 431 + 401 = 832
      {{415, 1}, 2, true, ""},
      {{3}, 2, false, " => Error copying the Phase. Phase number outside 1 to Nph!"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.nat.size()) + " phases, k " + std::to_string(c.k));
    Job_Model_Type job = make_job(1, c.nat);
    const Job_Model_Type before = job;
    Pane_Capture pane;
    EXPECT_EQ(Copy_Phase(job, c.k), c.accepted);
    if (c.accepted) {
      EXPECT_TRUE(pane.lines.empty());
      EXPECT_TRUE(job.Phases(static_cast<int>(c.nat.size()) + 1) == before.Phases(c.k));
    } else {
      EXPECT_EQ(pane.lines, std::vector<std::string>{c.line});
      EXPECT_TRUE(job == before);
    }
  }
}

// The amplitude roots of the flipping ratios (Aux_Arr, 4 x MaxREFLX per
// pattern) go with their pattern: copied with it, and moved down when an
// earlier pattern is deleted.
TEST(DeletePattern, AmplitudeRootsMoveWithTheirPattern) {
  Job_Model_Type job = make_job(3, {1});
  small_run(3);
  ASSERT_TRUE(Allocate_Run_Arrays(job));
  // A reference to the member, not a copy, so the extents and values read below are those after
  // each growth and reduction.
  auto& aux = Run_Arrays.Aux_Arr;
  ASSERT_EQ(aux.extent(3), 3);
  for (int p = 1; p <= 3; ++p)
    for (int i = 1; i <= 5; ++i) aux(2, i, p) = static_cast<float>(10 * p + i);
  ASSERT_TRUE(Copy_Pattern(job, 2));
  ASSERT_EQ(aux.extent(3), 4);
  EXPECT_EQ(aux(2, 5, 4), 25.0f);
  Run_Dimensions.NPATT = 4;
  ASSERT_TRUE(Delete_Pattern(job, 1));
  ASSERT_EQ(aux.extent(3), 3);
  for (int i = 1; i <= 5; ++i) {
    // The slices were 1, 2, 3 and the copy of 2. Without the first they are 2, 3, 2, hence 20, 30
    // and 20 plus i.
    EXPECT_EQ(aux(2, i, 1), static_cast<float>(20 + i));
    EXPECT_EQ(aux(2, i, 2), static_cast<float>(30 + i));
    EXPECT_EQ(aux(2, i, 3), static_cast<float>(20 + i));
  }
  // Row 1 was never marked, so a value here would mean that elements had slipped between rows
  // during the moves.
  EXPECT_EQ(aux(1, 3, 2), 0.0f);
  Deallocate_Run_Arrays();
}


}  // namespace refine_job_edit_test
