// Preferred orientation: March-Dollase normalised over the sphere, the
// models' special cases, every derivative slot against central differences
// (a tie with multiplier 0.5 included), the stops on a model number out of
// range, neutral factors where the model has no value.
#include "refine_preferred_orientation.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "refine_corrections.h"
#include "refine_shell_state.h"

namespace refine_preferred_orientation_test {

using namespace refine;

// Equal steps in cos alpha cut the sphere into bands of equal area, so the plain mean of P over
// the midpoints is the sphere average. In the cubic cell of edge 1 the metric is the identity and
// h has length 1, which is why q is passed as 1.
TEST(PreferredOrientationModel, MarchDollaseIsNormalisedOverTheSphere) {
  // (1/4 pi) int P dOmega = int_0^1 (r^2 c^2 + (1 - c^2)/r)^-3/2 dc = 1 (Dollase 1986)
  korv::Cell_Type cell;
  korv::set_crystal_cell(korv::Vec3f{{1, 1, 1}}, korv::Vec3f{{90, 90, 90}}, cell, 'A');
  const korv::Mat3f m = Metric_Work_Matrix(cell);
  korv::Space_Group_Type g;
  korv::Set_SpaceGroup("P 1", g);
  PO_Axis axes[5];
  axes[0].p = korv::Vec3f{{0, 0, 1}};
  for (float r : {0.5f, 0.8f, 1.3f, 2.0f}) {
    axes[0].r = r;
    const int n = 4000;
    double sum = 0;
    for (int i = 0; i < n; ++i) {
      const double c = (i + 0.5) / n, s = std::sqrt(1 - c * c);
      const korv::Vec3f h{{static_cast<float>(s), 0.0f, static_cast<float>(c)}};
      sum += Preferred_Orientation_Model(1, h, 1.0f, m, r, 0.0f, g, 1, 1, axes, 0, 0, 1e-8f).P;
    }
    EXPECT_NEAR(sum / n, 1.0, 2e-4) << r;
  }
}

// One pattern with one phase in a tetragonal 5 x 5 x 7 cell, held by value so that a copy is an
// independent state a test may change.
struct PO_Fixture {
  Job_Model_Type job;
  Run_Arrays_Type ra;
  korv::Mat3f m{};
  PO_Fixture(const char* group, int nori) {
    EXPECT_TRUE(Create_Job_Model(job, 1, 1, 0));
    job.Options.Nph = 1;
    korv::Set_SpaceGroup(group, job.Phases(1).SpG);
    korv::Cell_Type cell;
    korv::set_crystal_cell(korv::Vec3f{{5, 5, 7}}, korv::Vec3f{{90, 90, 90}}, cell, 'A');
    m = Metric_Work_Matrix(cell);
    job.Patterns(1).Nor = nori;
    job.Patterns(1).Job = 0;
    ra.CORR = korv::Array2<float>(2, 1, 0.0f);
    // FF and column 4 of REFS are read by the time-of-flight path, so they need nonzero values
    // here.
    ra.FF = korv::Array2<float>(2, 1, 50.0f);
    ra.REFS = korv::Array3<float>(2, 6, 1, 0.0f);
    ra.REFS(1, 4, 1) = 1.6f;
    // DERIV starts at zero, so scaling it by c changes nothing and the slots end up holding just
    // the contributions under test. N_Refined must be at least 1 or the derivative part is left
    // out.
    ra.Param.DERIV = korv::Array1<float>(12, 0.0f);
    ra.Param.N_Refined = 12;
    auto& pp = job.Patterns(1).Phase(1);
    // The three directions are (0,0,1), (1,1,0) and (1,0,1), one column for each axis.
    pp.Pref_Dir(1, 1) = 0; pp.Pref_Dir(2, 1) = 0; pp.Pref_Dir(3, 1) = 1;
    pp.Pref_Dir(1, 2) = 1; pp.Pref_Dir(2, 2) = 1; pp.Pref_Dir(3, 2) = 0;
    pp.Pref_Dir(1, 3) = 1; pp.Pref_Dir(2, 3) = 0; pp.Pref_Dir(3, 3) = 1;
  }
  Phase_Pattern_Params& v() { return job.Patterns(1).Phase(1).Params; }
  // Number 0 sets a value without refining it; mult is the factor between a parameter step and the
  // change of this value.
  void refine(int slot, int number, float mult, float value) {
    v().Values(slot) = value;
    v().Numbers(slot) = number;
    v().Codes(slot) = mult;
  }
  void refine_pattern(int slot, int number, float mult, float value) {
    auto& p = job.Patterns(1);
    p.Pattern_Values(slot) = value;
    p.Pattern_Numbers(slot) = number;
    p.Pattern_Codes(slot) = mult;
  }
};

const korv::Vec3f H{{1, 2, 3}};
// Only diagonal terms are needed because the cell angles are 90 degrees. For H this is 5/25 +
// 9/49, about 0.384.
float q_of(const korv::Mat3f& m) { return H(1) * H(1) * m(1, 1) + H(2) * H(2) * m(2, 2) + H(3) * H(3) * m(3, 3); }

// The corrected intensity of the fixture's reflection.
using Kind = std::function<float(PO_Fixture&, int deriv)>;

// The intensity starts at 100, so the returned value is 100 times the correction factor.
float cw(PO_Fixture& f, int deriv) {
  float i = 100.0f;
  Preferred_Orientation(1, 1, 1, 1, q_of(f.m), 0.08f, H, f.m, 0.45f, i, deriv, f.job, f.ra);
  return i;
}
float tof(PO_Fixture& f, int deriv) {
  float i = 100.0f;
  const korv::Vec<float, 10> c{{0.8f, 0.05f, 1.7f, -0.3f, 0.05f, -0.003f, 0.031f, 0.9f, 1.4f, 0.002f}};
  Preferred_Orientation_TOF(1, 1, 1, q_of(f.m), 0.08f, H, f.m, i, deriv, 1, c, 1.6f, 175.0f, f.job, f.ra);
  return i;
}

// Two entries with the same number are tied to one parameter; pattern selects the pattern values
// instead of the phase values.
struct Slot_Value {
  bool pattern;
  int slot, number;
  float mult, value;
};
struct Deriv_Case {
  const char* what;
  const char* group;
  int nori, naxes, steps;
  Kind kind;
  std::vector<Slot_Value> slots;
};

// Each case compares the slots written by one call with deriv = 1 against intensities from calls
// with deriv = 0 at shifted values.
TEST(PreferredOrientation, DerivativeSlotsMatchCentralDifferences) {
  const std::vector<Deriv_Case> cases = {
      {"exponential", "P 4/m m m", 0, 1, 0, cw, {{false, Slot_Pref1, 1, 1, 0.3f}, {false, Slot_Pref2, 2, 1, 0.2f},
                                                  {false, Slot_Bov, 3, 1, 0.5f}}},
      {"March, averaged", "P 4/m m m", 1, 1, 0, cw, {{false, Slot_Pref1, 1, 1, 0.8f}, {false, Slot_Pref2, 2, 1, 0.1f}}},
      {"March-Dollase, 3 axes, tie 0.5", "P 4/m m m", 2, 3, 0, cw,
       {{false, Slot_MD_r1, 1, 1, 0.8f}, {false, Slot_MD_r1 + 1, 2, 1, 0.5f}, {false, Slot_MD_r1 + 2, 1, 0.5f, 1.2f},
        {false, Slot_MD_r1 + 3, 3, 1, 0.3f}, {false, Slot_MD_r1 + 4, 4, 1, 0.9f}}},
      {"integrated, 2 axes", "P 4/m m m", 3, 2, 12, cw,
       {{false, Slot_MD_r1, 1, 1, 0.8f}, {false, Slot_MD_r1 + 1, 2, 1, 0.6f}, {false, Slot_MD_r1 + 2, 3, 1, 1.3f}}},
      {"microabsorption", "P 4/m m m", 1, 1, 0, cw,
       {{false, Slot_Pref1, 1, 1, 0.9f}, {true, Slot_P0, 2, 1, 0.05f}, {true, Slot_Cp, 3, 1, 0.3f},
        {true, Slot_Tau, 4, 1, 0.2f}}},
      {"time of flight", "P 4/m m m", 2, 2, 0, tof,
       {{false, Slot_MD_r1, 1, 1, 0.8f}, {false, Slot_MD_r1 + 1, 2, 1, 0.6f}, {false, Slot_TOF_Abs1, 3, 1, 0.3f},
        {false, Slot_TOF_Abs2, 4, 1, 0.1f}, {false, Slot_ExtTOF, 5, 1, 2.0f}, {false, Slot_Bov, 6, 1, 0.4f}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    PO_Fixture f(c.group, c.nori);
    f.job.Phases(1).Pattern(1).naxes = c.naxes;
    f.job.Phases(1).Pattern(1).N_Int_steps = c.steps;
    // The microabsorption term requires MORE to be 1 or 3, so without this line its slots could
    // not be tested.
    f.job.Patterns(1).MORE = 1;
    int nmax = 0;
    for (const auto& s : c.slots) {
      if (s.pattern) {
        f.refine_pattern(s.slot, s.number, s.mult, s.value);
      } else {
        f.refine(s.slot, s.number, s.mult, s.value);
      }
      nmax = std::max(nmax, s.number);
    }
    // The analytic run works on a copy, and so does each shifted evaluation below, so steps and
    // DERIV sums do not accumulate in f.
    PO_Fixture g = f;
    c.kind(g, 1);
    for (int n = 1; n <= nmax; ++n) {
      auto value = [&](double step) {
        PO_Fixture h = f;
        for (const auto& s : c.slots) {
          if (s.number != n) continue;
          auto& val = s.pattern ? h.job.Patterns(1).Pattern_Values(s.slot) : h.v().Values(s.slot);
          // A tied value moves by its multiplier times the step. In the 0.5 case a step of 0.002
          // moves r of axis 1 by 0.002 and r of axis 2 by 0.001, matching the sum collected in
          // DERIV(1).
          val += static_cast<float>(s.mult * step);
        }
        return static_cast<double>(c.kind(h, 0));
      };
      const double step = 2e-3;
      const double want = (value(step) - value(-step)) / (2 * step);
      // The tolerance is 0.2 percent plus 0.002 absolute, the latter for derivatives close to
      // zero: a value of 100 may differ by 0.202.
      EXPECT_NEAR(g.ra.Param.DERIV(n), want, 2e-3 * std::fabs(want) + 2e-3) << "parameter " << n;
    }
  }
}

TEST(PreferredOrientation, SpecialCasesAndStops) {
  PO_Fixture f("P 4/m m m", 1);
  // G1 = G2 = 0, no codes: only the temperature factor
  f.v().Values(Slot_Bov) = 0.5f;
  // The model is skipped here and P stays 1, which leaves 100 exp(-0.08), about 92.3.
  EXPECT_NEAR(cw(f, 0), 100 * std::exp(-2 * 0.5 * 0.08), 1e-3);
  // March with G1 = 1: 1
  f.v().Values(Slot_Pref1) = 1.0f;
  f.v().Values(Slot_Bov) = 0.0f;
  // With r = 1 the terms c2 and 1 - c2 add to 1 for any angle, so March's function is 1.
  EXPECT_NEAR(cw(f, 0), 100.0, 1e-3);
  // second wavelength: times Ratio
  f.job.Patterns(1).Ratio(2) = 0.5f;
  float i = 100.0f;
  Preferred_Orientation(1, 2, 1, 1, q_of(f.m), 0.08f, H, f.m, 0.45f, i, 0, f.job, f.ra);
  EXPECT_NEAR(i, 50.0, 1e-3);
  // exponential model perpendicular to the direction: F = pi^2/4
  PO_Fixture e("P 1", 0);
  e.v().Values(Slot_Pref1) = 0.2f;
  float ie = 1.0f;
  const korv::Vec3f hp{{1, 0, 0}};
  // s2 = 0 and a starting intensity of 1 leave the bare model factor in ie.
  Preferred_Orientation(1, 1, 1, 1, e.m(1, 1), 0.0f, hp, e.m, 0.3f, ie, 0, e.job, e.ra);
  EXPECT_NEAR(ie, std::exp(0.2 * 2.4674013), 1e-5);
  // one axis in model 2: its fraction is 1 whatever it holds
  PO_Fixture o("P 4/m m m", 2);
  o.job.Phases(1).Pattern(1).naxes = 1;
  o.refine(Slot_MD_r1, 0, 0, 0.8f);
  o.v().Values(Slot_MD_r1 + 1) = 0.3f;
  // The copy is turned into model 1 with the same r of 0.8. Both models average over the same
  // operators, so the results must agree although the stored fractions are 0.3 and 0.9.
  PO_Fixture o2 = o;
  o2.v().Values(Slot_MD_r1 + 1) = 0.9f;
  o2.job.Patterns(1).Nor = 1;
  o2.v().Values(Slot_Pref1) = 0.8f;
  EXPECT_NEAR(cw(o, 0), cw(o2, 0), 1e-3);
  // r = 0, G1 = 0 in March: a neutral factor, not a division by zero
  o.v().Values(Slot_MD_r1) = 0.0f;
  EXPECT_NEAR(cw(o, 0), 100.0, 1e-4);
  o2.v().Values(Slot_Pref1) = 0.0f;
  // The refinement number forces the model call; with both parameters at zero and unrefined it
  // would be skipped and the G1 = 0 branch not reached.
  o2.v().Numbers(Slot_Pref1) = 1;
  EXPECT_NEAR(cw(o2, 0), 100.0, 1e-4);
  // model numbers out of range stop the run
  f.job.Patterns(1).Nor = 4;
  EXPECT_THROW(cw(f, 0), Run_Abort);
  f.job.Patterns(1).Nor = 3;
  // Model 3 is legal at constant wavelength, but the time-of-flight entry refuses it.
  EXPECT_THROW(tof(f, 0), Run_Abort);
}


}  // namespace refine_preferred_orientation_test
