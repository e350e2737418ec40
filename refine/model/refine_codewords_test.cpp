// Refinement codewords: the split and join of one codeword, decoding and
// encoding of a job, the error on a number past the dimension, automatic
// numbering with its compaction, cleared and undecoded slots kept as read,
// domain populations, the helix constraint.
#include "refine_codewords.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "korv_text.h"

namespace refine_codewords_test {

using namespace refine;

struct Split_Case {
  float c;
  int n;
  float m;
};

TEST(Codeword, SplitAndJoin) {
  const std::vector<Split_Case> cases = {
      {21.0f, 2, 1.0f}, {-21.5f, 2, -1.5f}, {10.0f, 1, 0.0f}, {1.0f, 0, 1.0f},
      {0.0f, 0, 0.0f},  {2.5f, 0, 2.5f},    {4995.25f, 499, 5.25f}, {-0.5f, 0, -0.5f},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.c);
    const Codeword_Parts p = Split_Codeword(c.c);
    EXPECT_EQ(p.number, c.n);
    EXPECT_FLOAT_EQ(p.multiplier, c.m);
    EXPECT_FLOAT_EQ(Join_Codeword(p.number, p.multiplier), c.c);
  }
  // -10 is parameter 1 with multiplier -0: the sign of a zero multiplier is lost.
  const Codeword_Parts p = Split_Codeword(-10.0f);
  EXPECT_EQ(p.number, 1);
  EXPECT_EQ(p.multiplier, 0.0f);
  EXPECT_FLOAT_EQ(Join_Codeword(p.number, p.multiplier), 10.0f);
}

// A job of npatt patterns, nph phases with the given atom counts, every phase
// contributing to every pattern.
Job_Model_Type make_job(int npatt, const std::vector<int>& nat) {
  Job_Model_Type job;
  int total = 0;
  for (int n : nat) total += n;
  EXPECT_TRUE(Create_Job_Model(job, npatt, static_cast<int>(nat.size()), total));
  job.Options.Nph = static_cast<int>(nat.size());
  for (int i = 1; i <= job.Options.Nph; ++i) {
    job.Phases(i).Nat = nat[static_cast<size_t>(i - 1)];
    for (int p = 1; p <= npatt; ++p) job.Patterns(p).Phase(i).Contribution = 1;
  }
  return job;
}

// The codewords of two jobs of the same shape are equal.
bool same_codes(const Job_Model_Type& a, const Job_Model_Type& b) {
  for (int i = 1; i <= a.Atoms.size(); ++i) {
    if (!(a.Atoms(i).Codes == b.Atoms(i).Codes)) return false;
  }
  for (int p = 1; p <= a.Patterns.size(); ++p) {
    if (!(a.Patterns(p).Pattern_Codes == b.Patterns(p).Pattern_Codes)) return false;
    for (int ph = 1; ph <= a.Phases.size(); ++ph) {
      if (!(a.Patterns(p).Phase(ph).Params.Codes == b.Patterns(p).Phase(ph).Params.Codes)) return false;
    }
  }
  for (int ph = 1; ph <= a.Phases.size(); ++ph) {
    if (!(a.Phases(ph).Kvec_Codes == b.Phases(ph).Kvec_Codes)) return false;
  }
  return true;
}

struct Fresh {
  Refined_Param_Type par;
  Fresh() {
    Clear_Run_Error_Lines();
    Codeword_State = Codeword_State_Type{};
  }
};

TEST(DecodeCodewords, NumbersMultipliersAndFirstValueSeeds) {
  Fresh f;
  Job_Model_Type job = make_job(1, {2});
  auto& a1 = job.Atoms(1);
  auto& a2 = job.Atoms(2);
  a1.Values(1) = 0.25f; a1.Codes(1) = 21.0f;    // parameter 2
  a2.Values(1) = 0.75f; a2.Codes(1) = -21.5f;   // parameter 2 again, negative: does not seed
  a2.Values(2) = 0.125f; a2.Codes(2) = 31.0f;
  auto& pp = job.Patterns(1).Phase(1).Params;
  pp.Values(1) = 3.5f; pp.Codes(1) = 11.0f;     // scale, parameter 1
  pp.Values(2) = 9.0f; pp.Codes(2) = 31.0f;     // shares 3 with the atom: atoms seed first
  auto& pat = job.Patterns(1);
  pat.Pattern_Values(1) = -0.02f; pat.Pattern_Codes(1) = 40.5f;
  const Job_Model_Type as_read = job;

  Decode_Codewords(job, f.par, 500);
  EXPECT_EQ(korv::FindFMT_Error_Code, 0);
  EXPECT_TRUE(job.Options.Codes_Decoded);
  EXPECT_EQ(a1.Numbers(1), 2);
  EXPECT_FLOAT_EQ(a1.Codes(1), 1.0f);
  EXPECT_EQ(a2.Numbers(1), 2);
  EXPECT_FLOAT_EQ(a2.Codes(1), -1.5f);
  EXPECT_EQ(pp.Numbers(2), 3);
  EXPECT_EQ(pat.Pattern_Numbers(1), 4);
  EXPECT_FLOAT_EQ(pat.Pattern_Codes(1), 0.5f);
  EXPECT_FLOAT_EQ(f.par.VALX(1), 3.5f);
  EXPECT_FLOAT_EQ(f.par.VALX(2), 0.25f);
  EXPECT_FLOAT_EQ(f.par.VALX(3), 0.125f);
  EXPECT_FLOAT_EQ(f.par.VALX(4), -0.02f);
  EXPECT_EQ(Codeword_State.Maximum_Lcode, 4);
  EXPECT_EQ(f.par.N_Refined, 4);

  Encode_Codewords(job);
  EXPECT_FALSE(job.Options.Codes_Decoded);
  EXPECT_TRUE(same_codes(job, as_read)) << "decode then encode gives the codewords back";
}

TEST(DecodeCodewords, StateGuardsKeepCodewords) {
  Fresh f;
  Job_Model_Type job = make_job(1, {1});
  job.Atoms(1).Codes(1) = 21.0f;
  Encode_Codewords(job);  // encoded already: nothing changes
  EXPECT_FLOAT_EQ(job.Atoms(1).Codes(1), 21.0f);
  Decode_Codewords(job, f.par, 500);
  Decode_Codewords(job, f.par, 500);  // decoded already: numbers stay
  EXPECT_EQ(job.Atoms(1).Numbers(1), 2);
  EXPECT_FLOAT_EQ(job.Atoms(1).Codes(1), 1.0f);
}

struct Error_Case {
  const char* what;
  float bad;
  const char* shown;
};

TEST(DecodeCodewords, NumberPastTheDimensionGivesTheTwoLines) {
  const std::vector<Error_Case> cases = {
      {"5011 with 500", 5011.0f, "5011.000"},
      {"5010 with 500", 5010.0f, "5010.000"},
      {"huge", 1.0e30f, "0.1000000E+31"},
      {"not a number", std::numeric_limits<float>::quiet_NaN(), "NaN"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Fresh f;
    Job_Model_Type job = make_job(1, {2, 1});
    job.Atoms(1).Codes(3) = c.bad;        // phase 1, atom 1, z
    job.Atoms(1).Codes(5) = 11.0f;        // after the error: stays as read
    job.Atoms(2).Codes(1) = 21.0f;        // same phase: stays as read
    job.Phases(1).Nvk = 1;
    job.Phases(1).Kvec_Codes(1, 1) = 31.0f;  // the phase's vectors are still decoded
    job.Atoms(3).Codes(1) = 41.0f;        // phase 2 decoded
    job.Patterns(1).Pattern_Codes(2) = 51.0f;
    Decode_Codewords(job, f.par, 500);
    EXPECT_EQ(korv::FindFMT_Error_Code, 100);
    ASSERT_EQ(korv::FindFMT_Messages.nlines, 2);
    EXPECT_EQ(korv::trimmed(korv::FindFMT_Messages.txt(1)), std::string("                        Error in a code: ") + c.shown);
    EXPECT_EQ(korv::trimmed(korv::FindFMT_Messages.txt(2)), "    The maximum number of parameters is: 500");
    EXPECT_TRUE(job.Options.Codes_Decoded);
    EXPECT_EQ(job.Phases(1).Kvec_Numbers(1, 1), 3);
    EXPECT_EQ(job.Atoms(3).Numbers(1), 4);
    EXPECT_EQ(job.Patterns(1).Pattern_Numbers(2), 5);
    EXPECT_EQ(job.Atoms(2).Numbers(1), 0);
    EXPECT_EQ(Codeword_State.Maximum_Lcode, 0) << "not set after an error";
    Encode_Codewords(job);
    if (std::isnan(c.bad)) {
      EXPECT_TRUE(std::isnan(job.Atoms(1).Codes(3)));
    } else {
      EXPECT_EQ(job.Atoms(1).Codes(3), c.bad);
    }
    EXPECT_FLOAT_EQ(job.Atoms(1).Codes(5), 11.0f);
    EXPECT_FLOAT_EQ(job.Atoms(2).Codes(1), 21.0f);
    EXPECT_FLOAT_EQ(job.Atoms(3).Codes(1), 41.0f);
  }
}

TEST(DecodeCodewords, ErrorOutsideTheAtomsStopsAndLeavesTheRestAsRead) {
  Fresh f;
  Job_Model_Type job = make_job(2, {1});
  job.Patterns(1).Phase(1).Params.Codes(6) = 5011.0f;  // a of phase 1 in pattern 1
  job.Patterns(1).Phase(1).Params.Codes(7) = 21.0f;
  job.Patterns(2).Pattern_Codes(1) = 31.0f;
  job.Atoms(1).Codes(1) = 11.0f;                     // decoded before
  Decode_Codewords(job, f.par, 500);
  EXPECT_EQ(korv::FindFMT_Error_Code, 100);
  EXPECT_EQ(job.Atoms(1).Numbers(1), 1);
  EXPECT_EQ(job.Patterns(1).Phase(1).Params.Numbers(7), 0);
  EXPECT_EQ(job.Patterns(2).Pattern_Numbers(1), 0);
  Encode_Codewords(job);
  EXPECT_FLOAT_EQ(job.Patterns(1).Phase(1).Params.Codes(6), 5011.0f);
  EXPECT_FLOAT_EQ(job.Patterns(1).Phase(1).Params.Codes(7), 21.0f);
  EXPECT_FLOAT_EQ(job.Patterns(2).Pattern_Codes(1), 31.0f);
  EXPECT_FLOAT_EQ(job.Atoms(1).Codes(1), 11.0f);
}

struct Numbering_Case {
  const char* what;
  std::vector<float> atom_codes;    // slots 1.. of atom 1
  std::vector<int> numbers;         // expected numbers of those slots
  std::vector<float> multipliers;   // expected multipliers
  int n_refined;
};

TEST(AutomaticNumbering, FreeNumbersAndCompaction) {
  const std::vector<Numbering_Case> cases = {
      {"1, 3, 4 and a new slot", {11.0f, 31.0f, 41.0f, 1.0f}, {1, 3, 4, 2}, {1, 1, 1, 1}, 4},
      {"1, 2, 5, no new slot", {11.0f, 21.0f, 51.0f, -51.0f}, {1, 2, 3, 3}, {1, 1, 1, -1}, 3},
      {"2.5 gives multiplier 1.5", {2.5f, 11.0f}, {2, 1}, {1.5f, 1}, 2},
      {"0.0005 stays unrefined", {0.0005f, 11.0f}, {0, 1}, {0.0005f, 1}, 1},
      {"past the highest number", {11.0f, 1.0f, -1.0f}, {1, 2, 3}, {1, 1, -1}, 3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Fresh f;
    Job_Model_Type job = make_job(1, {1});
    job.Options.Aut = true;
    auto& at = job.Atoms(1);
    for (size_t k = 0; k < c.atom_codes.size(); ++k) {
      at.Codes(static_cast<int>(k) + 1) = c.atom_codes[k];
      at.Values(static_cast<int>(k) + 1) = 0.5f + static_cast<float>(k);
    }
    Decode_Codewords(job, f.par, 500);
    ASSERT_EQ(korv::FindFMT_Error_Code, 0);
    for (size_t k = 0; k < c.atom_codes.size(); ++k) {
      const int s = static_cast<int>(k) + 1;
      EXPECT_EQ(at.Numbers(s), c.numbers[k]) << "slot " << s;
      EXPECT_FLOAT_EQ(at.Codes(s), c.multipliers[k]) << "slot " << s;
      if (c.numbers[k] > 0 && c.multipliers[k] > 0) {
        EXPECT_FLOAT_EQ(f.par.VALX(c.numbers[k]), at.Values(s)) << "slot " << s;
      }
    }
    EXPECT_EQ(job.Options.N_Refined, c.n_refined);
    EXPECT_EQ(f.par.N_Refined, c.n_refined);
    EXPECT_TRUE(job.Options.Aut);
  }
}

// A number equal to the dimension is a parameter like any other (5001 and
// 5009 with MaxPARAM 500 are parameter 500), whether read or given by the
// automatic numbering.
TEST(DecodeCodewords, NumberEqualToTheDimensionIsAParameter) {
  for (float c : {5001.0f, 5009.0f, -5001.0f}) {
    SCOPED_TRACE(c);
    Fresh f;
    Job_Model_Type job = make_job(1, {1});
    job.Atoms(1).Codes(3) = c;
    job.Atoms(1).Values(3) = 0.125f;
    Decode_Codewords(job, f.par, 500);
    EXPECT_EQ(korv::FindFMT_Error_Code, 0);
    EXPECT_EQ(job.Atoms(1).Numbers(3), 500);
    EXPECT_EQ(Codeword_State.Maximum_Lcode, 500);
    if (c > 0) {
      EXPECT_EQ(f.par.VALX(500), 0.125f);
    }
  }
}

TEST(AutomaticNumbering, NumberPastTheDimensionIsAnErrorNotAWrite) {
  Fresh f;
  Job_Model_Type job = make_job(1, {1});
  job.Options.Aut = true;
  auto& at = job.Atoms(1);
  at.Codes(1) = 11.0f;
  at.Codes(2) = 21.0f;
  at.Codes(3) = 31.0f;
  at.Codes(4) = 1.0f;  // parameter 4 with MaxPARAM 4
  at.Values(4) = 0.5f;
  Decode_Codewords(job, f.par, 4);
  EXPECT_EQ(korv::FindFMT_Error_Code, 0);
  EXPECT_EQ(at.Numbers(4), 4);
  EXPECT_EQ(f.par.VALX(4), 0.5f);
  at.Codes(5) = 1.0f;  // parameter 5 has no slot
  Encode_Codewords(job);
  Decode_Codewords(job, f.par, 4);
  EXPECT_EQ(korv::FindFMT_Error_Code, 100);
  ASSERT_EQ(korv::FindFMT_Messages.nlines, 2);
  EXPECT_EQ(korv::trimmed(korv::FindFMT_Messages.txt(1)), "                        Error in a code: 51.00000");
  EXPECT_EQ(korv::trimmed(korv::FindFMT_Messages.txt(2)), "    The maximum number of parameters is: 4");
  EXPECT_EQ(at.Numbers(5), 0);
  EXPECT_EQ(f.par.VALX.size(), 5);
}

TEST(DecodeCodewords, ExcludedPatternTurnsAutOnAndKeepsItsCodesAsRead) {
  Fresh f;
  Job_Model_Type job = make_job(2, {1});
  job.Patterns(2).Pattern_Flag = 0;
  job.Patterns(1).Pattern_Codes(1) = 11.0f;
  job.Patterns(2).Pattern_Codes(1) = 21.0f;              // excluded
  job.Patterns(2).Phase(1).Params.Codes(1) = -31.0f;     // excluded
  job.Patterns(1).Phase(1).Params.Codes(1) = 41.0f;
  const Job_Model_Type as_read = job;
  Decode_Codewords(job, f.par, 500);
  EXPECT_EQ(job.Patterns(2).Pattern_Numbers(1), 0);
  EXPECT_EQ(job.Patterns(2).Phase(1).Params.Numbers(1), 0);
  EXPECT_EQ(job.Patterns(1).Phase(1).Params.Numbers(1), 2) << "4 compacted to 2";
  EXPECT_EQ(job.Patterns(1).Pattern_Numbers(1), 1);
  // the file had N_Refined 0 and no Aut: both come back
  EXPECT_EQ(job.Options.N_Refined, 0);
  EXPECT_FALSE(job.Options.Aut);
  Encode_Codewords(job);
  // the excluded pattern's 2 would tie it to the compacted 4: it moves past
  // the numbers in use and its own 3, to 4; its 3 is free and stays
  EXPECT_FLOAT_EQ(job.Patterns(2).Pattern_Codes(1), 41.0f);
  EXPECT_FLOAT_EQ(job.Patterns(2).Phase(1).Params.Codes(1), -31.0f);
  EXPECT_FLOAT_EQ(job.Patterns(1).Phase(1).Params.Codes(1), 21.0f);
  EXPECT_FLOAT_EQ(job.Patterns(1).Pattern_Codes(1), 11.0f);
}

// The codewords of an excluded pattern are written back with numbers that
// tie them to no parameter the user did not tie them to: a number the
// automatic numbering gave to another parameter moves past the numbers in
// use, one shared with a refined slot follows that slot's new number, and
// codewords sharing a number keep sharing one.
TEST(EncodeCodewords, HeldCodewordsTakeNoNumberInUse) {
  struct Case {
    const char* what;
    std::vector<float> refined;          // pattern 1 codes (included)
    std::vector<float> held;             // pattern 2 codes (excluded)
    std::vector<float> refined_written;  // pattern 1 codes written back
    std::vector<float> written;          // pattern 2 codes written back
  };
  const std::vector<Case> cases = {
      {"no numbering: as read", {11.0f, 21.0f}, {11.0f, 41.0f}, {11.0f, 21.0f}, {11.0f, 41.0f}},
      {"4 compacted to 2: held 2 moves to 3, held 3 then to 4", {11.0f, 41.0f}, {21.0f, 31.0f}, {11.0f, 21.0f},
       {31.0f, 41.0f}},
      {"a tie to the compacted 4 follows it", {11.0f, 41.0f}, {41.0f, -41.0f}, {11.0f, 21.0f}, {21.0f, -21.0f}},
      {"a new slot takes held 2", {11.0f, 1.0f}, {21.0f, 21.5f, 0.0f}, {11.0f, 21.0f}, {31.0f, 31.5f, 0.0f}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Fresh f;
    Job_Model_Type job = make_job(2, {1});
    job.Patterns(2).Pattern_Flag = 0;
    for (size_t k = 0; k < c.refined.size(); ++k) job.Patterns(1).Pattern_Codes(static_cast<int>(k) + 1) = c.refined[k];
    for (size_t k = 0; k < c.held.size(); ++k) job.Patterns(2).Pattern_Codes(static_cast<int>(k) + 1) = c.held[k];
    Decode_Codewords(job, f.par, 500);
    ASSERT_EQ(korv::FindFMT_Error_Code, 0);
    Encode_Codewords(job);
    for (size_t k = 0; k < c.refined.size(); ++k)
      EXPECT_FLOAT_EQ(job.Patterns(1).Pattern_Codes(static_cast<int>(k) + 1), c.refined_written[k]) << "slot " << k + 1;
    for (size_t k = 0; k < c.written.size(); ++k)
      EXPECT_FLOAT_EQ(job.Patterns(2).Pattern_Codes(static_cast<int>(k) + 1), c.written[k]) << "slot " << k + 1;
  }
}

TEST(DecodeCodewords, PhaseInNoRefinedPatternAndProfileMatchingAtoms) {
  Fresh f;
  Job_Model_Type job = make_job(1, {1, 1});
  job.Patterns(1).Phase(1).Contribution = 0;  // phase 1 in no pattern
  job.Atoms(1).Codes(1) = 11.0f;
  job.Phases(1).Nvk = 1;
  job.Phases(1).Kvec_Codes(1, 2) = 21.0f;
  job.Phases(2).Jbt = 2;                       // profile matching: atoms not decoded
  job.Atoms(2).Codes(1) = 31.0f;
  job.Atoms(2).Codes(4) = 1.0f;
  const Job_Model_Type as_read = job;
  Decode_Codewords(job, f.par, 500);
  EXPECT_EQ(job.Atoms(1).Numbers(1), 0);
  EXPECT_EQ(job.Phases(1).Kvec_Numbers(1, 2), 0);
  EXPECT_EQ(job.Atoms(2).Numbers(1), 0);
  EXPECT_FLOAT_EQ(job.Atoms(2).Codes(1), 31.0f);
  Encode_Codewords(job);
  EXPECT_TRUE(same_codes(job, as_read));
}

TEST(DecodeCodewords, DomainPopulationsWithoutAndWithChirality) {
  for (bool chirality : {false, true}) {
    SCOPED_TRACE(chirality);
    Fresh f;
    Job_Model_Type job = make_job(1, {0});
    job.Magnetic_Domains.resize(1);
    job.Phases(1).Magdom_Index = 1;
    auto& d = job.Magnetic_Domains[0];
    d.Domain.domain_count = 3;
    d.Domain.chirality = chirality;
    for (int id = 1; id <= 3; ++id) {
      for (int k = 1; k <= 2; ++k) {
        d.Mpop(k, id) = static_cast<float>(10 * (2 * id + k - 2) + 1);  // numbers 1..6
        d.Domain.populations(k, id) = 0.1f * static_cast<float>(id);
      }
    }
    Decode_Codewords(job, f.par, 500);
    ASSERT_EQ(korv::FindFMT_Error_Code, 0);
    EXPECT_FLOAT_EQ(d.Lpop(1, 1), 1.0f);
    EXPECT_FLOAT_EQ(d.Lpop(1, 2), 3.0f);
    EXPECT_FLOAT_EQ(d.Lpop(1, 3), chirality ? 5.0f : 0.0f);
    EXPECT_FLOAT_EQ(d.Lpop(2, 1), chirality ? 2.0f : 0.0f);
    EXPECT_FLOAT_EQ(d.Lpop(2, 3), 0.0f);
    EXPECT_FLOAT_EQ(f.par.VALX(3), 0.2f);
  }
}

TEST(DecodeCodewords, HelixKeepsTheImaginaryMomentPerpendicular) {
  // Monoclinic-like angles: perpendicularity under the metric of unit axes
  // with these angles, R.G.I = 0.
  Fresh f;
  Job_Model_Type job = make_job(1, {1});
  job.Phases(1).Jbt = 1;
  job.Phases(1).Hel = 1;
  auto& cv = job.Patterns(1).Phase(1).Params.Values;
  cv(9) = 80.0f; cv(10) = 100.0f; cv(11) = 120.0f;
  auto& at = job.Atoms(1);
  const float r[3] = {1.5f, -0.5f, 2.0f}, im[2] = {0.3f, 1.1f};
  for (int k = 0; k < 3; ++k) at.Values(6 + k) = r[k];
  at.Values(9) = im[0]; at.Values(10) = im[1]; at.Values(11) = 7.0f;
  at.Codes(8) = 11.0f;   // Rz refined
  at.Codes(11) = 21.0f;  // Iz loses its code
  Decode_Codewords(job, f.par, 500);
  EXPECT_EQ(at.Numbers(11), 0);
  EXPECT_EQ(at.Codes(11), 0.0f);
  const double ca = std::cos(80.0 * M_PI / 180), cb = std::cos(100.0 * M_PI / 180), cg = std::cos(120.0 * M_PI / 180);
  const double g[3][3] = {{1, cg, cb}, {cg, 1, ca}, {cb, ca, 1}};
  const double I[3] = {im[0], im[1], at.Values(11)};
  double dot = 0;
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 3; ++j) dot += r[i] * g[i][j] * I[j];
  }
  EXPECT_NEAR(dot, 0.0, 1e-5);
}

TEST(DecodeCodewords, SphericalHelixAngles) {
  // Jbt -1: Iphi = Rphi + arccos(-cot(Rtheta) cot(Itheta)); with Rtheta =
  // Itheta = 45 the unit vectors (phi, theta) are perpendicular when the
  // azimuths differ by arccos(-1) = 180.
  Fresh f;
  Job_Model_Type job = make_job(1, {1});
  job.Phases(1).Jbt = -1;
  job.Phases(1).Hel = 1;
  auto& at = job.Atoms(1);
  at.Values(6) = 2.0f; at.Values(7) = 30.0f; at.Values(8) = 60.0f;
  at.Values(9) = 2.0f; at.Values(10) = 0.0f; at.Values(11) = 70.0f;
  at.Codes(7) = 11.0f;
  Decode_Codewords(job, f.par, 500);
  // perpendicularity of the unit vectors in Cartesian axes
  auto unit = [](double phi, double th) {
    const double d = M_PI / 180;
    return std::array<double, 3>{std::sin(th * d) * std::cos(phi * d), std::sin(th * d) * std::sin(phi * d),
                                 std::cos(th * d)};
  };
  const auto a = unit(at.Values(7), at.Values(8));
  const auto b = unit(at.Values(10), at.Values(11));
  EXPECT_NEAR(a[0] * b[0] + a[1] * b[1] + a[2] * b[2], 0.0, 1e-5);
  EXPECT_EQ(at.Numbers(10), 0);
}

struct Helix_Case {
  int jbt;
  float m[6];      // slots 6-11
  float cell[3];   // alpha, beta, gamma
  int slot;        // the slot the condition sets
  float expected;  // its value after decoding
  bool kept;       // no value: the screen line names the atom
};

TEST(DecodeCodewords, HelixConditionWithoutAValueKeepsTheImaginaryMoment) {
  // Jbt -1: Iphi = Rphi + arccos(-cot(Rtheta) cot(Itheta)); by hand
  // -cot 60 cot 70 = -0.210138, arccos = 102.131 degrees.  With Rtheta 30,
  // Itheta 40 the argument is -2.064 (no azimuth is perpendicular); a polar
  // angle of 0 or 180 gives an infinite cotangent.  Jbt 1: with right angles
  // the divisor of Iz is Rz, here 0.
  const std::vector<Helix_Case> cases = {
      {-1, {2, 30, 60, 2, 0, 70}, {90, 90, 90}, 10, 132.131f, false},
      {-1, {2, 30, 30, 2, 77, 40}, {90, 90, 90}, 10, 77.0f, true},
      {-1, {2, 30, 0, 2, 77, 40}, {90, 90, 90}, 10, 77.0f, true},
      {-1, {2, 30, 120, 2, 77, 180}, {90, 90, 90}, 10, 77.0f, true},
      {-1, {2, 30, 180, 2, 77, 100}, {90, 90, 90}, 10, 77.0f, true},
      {1, {1.5f, -0.5f, 0, 0.3f, 1.1f, 7}, {90, 90, 90}, 11, 7.0f, true},
      {1, {0, 0, 2, 0.3f, 1.1f, 7}, {90, 90, 90}, 11, 0.0f, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.jbt << " " << c.m[2] << " " << c.m[5]);
    Fresh f;
    Job_Model_Type job = make_job(1, {1});
    job.Phases(1).Jbt = c.jbt;
    job.Phases(1).Hel = 1;
    auto& cv = job.Patterns(1).Phase(1).Params.Values;
    for (int k = 0; k < 3; ++k) cv(9 + k) = c.cell[k];
    auto& at = job.Atoms(1);
    at.Label = "Mn1   ";
    for (int k = 0; k < 6; ++k) at.Values(6 + k) = c.m[k];
    at.Codes(c.jbt == 1 ? 8 : 7) = 11.0f;
    at.Codes(c.slot) = 21.0f;
    Decode_Codewords(job, f.par, 500);
    EXPECT_NEAR(at.Values(c.slot), c.expected, 2e-3);
    EXPECT_EQ(at.Numbers(c.slot), 0);
    EXPECT_EQ(at.Codes(c.slot), 0.0f);
    if (c.kept) {
      ASSERT_EQ(Codeword_State.Helix_Kept.size(), 1u);
      EXPECT_EQ(Codeword_State.Helix_Kept[0], " Helix condition without a value for atom Mn1: imaginary moment kept");
    } else {
      EXPECT_TRUE(Codeword_State.Helix_Kept.empty());
    }
  }
}

TEST(Codewords, RandomModelsDecodeEncodeDecodeIsStable) {
  std::mt19937 rng(12345);
  for (int trial = 0; trial < 20; ++trial) {
    Fresh f;
    Job_Model_Type job = make_job(2, {3, 2});
    job.Options.Aut = (trial % 2) == 1;
    // without Aut a codeword without number means nothing (it encodes as 0)
    std::uniform_int_distribution<int> num(job.Options.Aut ? 0 : 1, 40), slot(1, N_Atom_Params), pslot(1, 300);
    std::uniform_real_distribution<float> mult(-3.0f, 3.0f);
    auto code = [&] {
      const int n = num(rng);
      float m = std::round(mult(rng) * 4.0f) / 4.0f;
      if (m == 0.0f) m = 1.0f;
      return Join_Codeword(n, m);
    };
    for (int a = 1; a <= 5; ++a) {
      for (int k = 0; k < 6; ++k) job.Atoms(a).Codes(slot(rng)) = code();
    }
    for (int p = 1; p <= 2; ++p) {
      for (int k = 0; k < 6; ++k) job.Patterns(p).Pattern_Codes(pslot(rng)) = code();
      for (int ph = 1; ph <= 2; ++ph) job.Patterns(p).Phase(ph).Params.Codes(pslot(rng)) = code();
    }
    Decode_Codewords(job, f.par, 500);
    ASSERT_EQ(korv::FindFMT_Error_Code, 0);
    const Job_Model_Type first = job;
    Encode_Codewords(job);
    Decode_Codewords(job, f.par, 500);
    EXPECT_TRUE(job == first) << "trial " << trial;
  }
}

TEST(MarkPhasesWithoutAtomCodes, OnlyPhasesWithoutNumbers) {
  Fresh f;
  Job_Model_Type job = make_job(1, {1, 1, 0});
  job.Atoms(1).Codes(128) = 11.0f;  // the last slot counts too
  job.Phases(3).Jbt = 4;
  job.Phases(3).Furth = 2;
  job.Patterns(1).Phase(3).Params.Codes(99) = 21.0f;
  Decode_Codewords(job, f.par, 500);
  Mark_Phases_Without_Atom_Codes(job);
  EXPECT_FALSE(Codeword_State.No_Atom_Codes(1));
  EXPECT_TRUE(Codeword_State.No_Atom_Codes(2));
  EXPECT_FALSE(Codeword_State.No_Atom_Codes(3));
}

TEST(HighestCodeNumber, CountsEveryPhaseAtoms) {
  Job_Model_Type job = make_job(1, {1});
  job.Phases(1).Jbt = 2;
  job.Atoms(1).Codes(5) = -171.0f;
  job.Patterns(1).Pattern_Codes(3) = 91.0f;
  EXPECT_EQ(Highest_Code_Number(job), 17);
}


// A job of two patterns, pattern 2 left out.  Phase 1 (Jbt 1, a helix) has
// two atoms: O1 x 21 (parameter 2), y -31.5 (3, multiplier -1.5), Biso 1.0
// (asks for a number); Mn2 Rx, Ry, Rz = 1, 2, 3 with Rz 41 (4), Ix, Iy =
// 0.5, 0.25.  Phase 2 contributes to pattern 2 only, so its atom's x (71)
// is cleared, as is pattern 2's zero (51).  Pattern 1: zero 11 (1), the
// scale of phase 1 61 (6).  By hand: the highest number is 6; with the
// right cell angles Iz = -(Ix Rx + Iy Ry) / Rz = -1/3; Mn2's imaginary
// moment asks for the second atom line (Atom_Line_Kind 2).  The whole
// decoding turns Aut on for the excluded pattern and gives the Biso the
// free number 5; the decoding alone leaves Aut, the Biso, Maximum_Lcode and
// Codes_Decoded as they were.
Job_Model_Type two_pattern_job() {
  Job_Model_Type job = make_job(2, {2, 1});
  job.Patterns(2).Pattern_Flag = 0;
  job.Patterns(1).Phase(2).Contribution = 0;
  auto& ph = job.Phases(1);
  ph.Jbt = 1;
  ph.Hel = 1;
  for (int k = 9; k <= 11; ++k) job.Patterns(1).Phase(1).Params.Values(k) = 90.0f;
  auto& o1 = job.Atoms(1);
  o1.Label = korv::fixed_text("O1", 6);
  o1.Values(1) = 0.25f; o1.Codes(1) = 21.0f;
  o1.Values(2) = 0.5f; o1.Codes(2) = -31.5f;
  o1.Values(4) = 0.7f; o1.Codes(4) = 1.0f;
  auto& mn = job.Atoms(2);
  mn.Label = korv::fixed_text("Mn2", 6);
  mn.Values(6) = 1.0f; mn.Values(7) = 2.0f; mn.Values(8) = 3.0f; mn.Codes(8) = 41.0f;
  mn.Values(9) = 0.5f; mn.Values(10) = 0.25f; mn.Values(11) = 7.0f;
  job.Atoms(3).Values(1) = 0.9f; job.Atoms(3).Codes(1) = 71.0f;
  job.Patterns(1).Pattern_Values(1) = -0.02f; job.Patterns(1).Pattern_Codes(1) = 11.0f;
  job.Patterns(1).Phase(1).Params.Values(1) = 3.5f; job.Patterns(1).Phase(1).Params.Codes(1) = 61.0f;
  job.Patterns(2).Pattern_Codes(1) = 51.0f;
  return job;
}

// Numbers and codes (multipliers) of every atom, phase and pattern slot
// agree, but for the slots listed as (atom, slot).
void expect_same_decoding(const Job_Model_Type& a, const Job_Model_Type& b,
                          const std::vector<std::pair<int, int>>& except) {
  for (int i = 1; i <= a.Atoms.size(); ++i)
    for (int k = 1; k <= N_Atom_Params; ++k) {
      bool skip = false;
      for (const auto& e : except) skip |= e.first == i && e.second == k;
      if (skip) continue;
      EXPECT_EQ(a.Atoms(i).Numbers(k), b.Atoms(i).Numbers(k)) << "atom " << i << " slot " << k;
      EXPECT_FLOAT_EQ(a.Atoms(i).Codes(k), b.Atoms(i).Codes(k)) << "atom " << i << " slot " << k;
      EXPECT_FLOAT_EQ(a.Atoms(i).Values(k), b.Atoms(i).Values(k)) << "atom " << i << " slot " << k;
    }
  for (int p = 1; p <= a.Patterns.size(); ++p) {
    EXPECT_TRUE(a.Patterns(p).Pattern_Numbers == b.Patterns(p).Pattern_Numbers) << "pattern " << p;
    EXPECT_TRUE(a.Patterns(p).Pattern_Codes == b.Patterns(p).Pattern_Codes) << "pattern " << p;
    for (int ph = 1; ph <= a.Phases.size(); ++ph) {
      EXPECT_TRUE(a.Patterns(p).Phase(ph).Params.Numbers == b.Patterns(p).Phase(ph).Params.Numbers);
      EXPECT_TRUE(a.Patterns(p).Phase(ph).Params.Codes == b.Patterns(p).Phase(ph).Params.Codes);
    }
  }
}

TEST(DecodeCodewordsMax, TheDecodingWithoutNumberingAgreesWithDecodeCodewords) {
  Fresh f;
  Job_Model_Type whole = two_pattern_job();
  Decode_Codewords(whole, f.par, 500);
  ASSERT_EQ(korv::FindFMT_Error_Code, 0);
  EXPECT_EQ(Codeword_State.Maximum_Lcode, 6);
  EXPECT_EQ(whole.Atoms(1).Numbers(4), 5) << "the free number";
  const int kind_whole = Codeword_State.Atom_Line_Kind(1);
  EXPECT_EQ(kind_whole, 2);

  Fresh g;
  Codeword_State.Maximum_Lcode = 99;
  Job_Model_Type alone = two_pattern_job();
  int highest = -1;
  Decode_Codewords_Max(highest, alone, g.par, 500);
  EXPECT_EQ(korv::FindFMT_Error_Code, 0);
  EXPECT_EQ(highest, 6);
  EXPECT_EQ(Codeword_State.Maximum_Lcode, 99);
  EXPECT_FALSE(alone.Options.Codes_Decoded);
  EXPECT_FALSE(alone.Options.Aut) << "no Aut for the excluded pattern";
  EXPECT_EQ(Codeword_State.Atom_Line_Kind(1), kind_whole);
  expect_same_decoding(whole, alone, {{1, 4}});
  EXPECT_EQ(alone.Atoms(1).Numbers(4), 0);
  EXPECT_FLOAT_EQ(alone.Atoms(1).Codes(4), 1.0f);
  EXPECT_EQ(alone.Atoms(1).Numbers(2), 3);
  EXPECT_FLOAT_EQ(alone.Atoms(1).Codes(2), -1.5f);
  EXPECT_NEAR(alone.Atoms(2).Values(11), -1.0f / 3.0f, 1e-6);
  EXPECT_EQ(alone.Atoms(3).Numbers(1), 0);
  EXPECT_EQ(alone.Patterns(2).Pattern_Numbers(1), 0);
  EXPECT_FLOAT_EQ(g.par.VALX(2), 0.25f);
  EXPECT_FLOAT_EQ(g.par.VALX(3), 0.0f) << "a negative multiplier seeds nothing";
  EXPECT_FLOAT_EQ(g.par.VALX(4), 3.0f);
  EXPECT_FLOAT_EQ(g.par.VALX(5), 0.0f);
  EXPECT_FLOAT_EQ(g.par.VALX(6), 3.5f);
  EXPECT_FLOAT_EQ(g.par.VALX(1), -0.02f);

  // Encoded again: the codewords as read (the Biso without a number and
  // without Aut gets 0), and the next decoding takes them.
  Encode_Codewords(alone);
  EXPECT_FLOAT_EQ(alone.Atoms(1).Codes(1), 21.0f);
  EXPECT_FLOAT_EQ(alone.Atoms(1).Codes(2), -31.5f);
  EXPECT_EQ(alone.Atoms(1).Codes(4), 0.0f);
  EXPECT_FLOAT_EQ(alone.Atoms(3).Codes(1), 71.0f);
  EXPECT_FLOAT_EQ(alone.Patterns(2).Pattern_Codes(1), 51.0f);
  Decode_Codewords_Max(highest, alone, g.par, 500);
  EXPECT_EQ(highest, 6);
  EXPECT_EQ(alone.Atoms(1).Numbers(1), 2);
  // decoded already: left as it is
  Decode_Codewords_Max(highest, alone, g.par, 500);
  EXPECT_EQ(highest, 6);
  EXPECT_EQ(alone.Atoms(1).Numbers(1), 2);
}

TEST(DecodePhaseAtomCodes, OnePhaseAtATimeAgreesWithDecodeCodewords) {
  struct Case {
    const char* what;
    float o1_y;   // codeword of O1's y
    int highest;  // after phase 1
    int error;
  };
  const Case cases[] = {
      {"as read", -31.5f, 4, 0},
      {"5011 in O1 y", 5011.0f, 2, 100},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Fresh f;
    Job_Model_Type whole = two_pattern_job();
    whole.Atoms(1).Codes(2) = c.o1_y;
    Decode_Codewords(whole, f.par, 500);
    EXPECT_EQ(korv::FindFMT_Error_Code, c.error);
    const int kind_whole = Codeword_State.Atom_Line_Kind(1);

    Fresh g;
    Job_Model_Type parts = two_pattern_job();
    parts.Atoms(1).Codes(2) = c.o1_y;
    int highest = 0;
    Decode_Phase_Atom_Codes(1, 2, 0, highest, false, parts, g.par, 500);
    EXPECT_EQ(highest, c.highest);
    EXPECT_EQ(korv::FindFMT_Error_Code, c.error);
    EXPECT_EQ(Codeword_State.Atom_Line_Kind(1), kind_whole);
    Decode_Phase_Atom_Codes(2, 1, 2, highest, true, parts, g.par, 500);
    EXPECT_EQ(highest, c.highest) << "phase 2's 71 is cleared";
    for (int i = 1; i <= 3; ++i)
      for (int k = 1; k <= N_Atom_Params; ++k) {
        if (i == 1 && k == 4 && c.error == 0) continue;  // the whole decoding numbers it
        EXPECT_EQ(parts.Atoms(i).Numbers(k), whole.Atoms(i).Numbers(k)) << "atom " << i << " slot " << k;
        EXPECT_FLOAT_EQ(parts.Atoms(i).Codes(k), whole.Atoms(i).Codes(k)) << "atom " << i << " slot " << k;
        EXPECT_FLOAT_EQ(parts.Atoms(i).Values(k), whole.Atoms(i).Values(k)) << "atom " << i << " slot " << k;
      }
    if (c.error != 0) {
      EXPECT_EQ(parts.Atoms(1).Numbers(1), 2) << "decoded before the error";
      EXPECT_FLOAT_EQ(parts.Atoms(2).Codes(8), 41.0f) << "the rest of the phase stays as read";
    } else {
      EXPECT_NEAR(parts.Atoms(2).Values(11), -1.0f / 3.0f, 1e-6);
    }
    EXPECT_FLOAT_EQ(parts.Patterns(1).Pattern_Codes(1), 11.0f) << "other slots untouched";
    EXPECT_EQ(parts.Patterns(1).Pattern_Numbers(1), 0);
  }
}

}  // namespace refine_codewords_test
