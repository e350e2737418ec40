// The reflection list: packed codes, the stable ordering of phase blocks
// against an odd-even transposition sort, the correction factor against
// hand values and against the transmission of a cylinder integrated here.
#include "refine_reflections.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

namespace refine_reflections_test {

using namespace refine;

TEST(ReflectionCode, PackedFieldsAndRoundTrip) {
  // phase 12 -> f = 4, s = -1: -(131 + 256*126 + 65536*129 + 2*2^24 + 4*2^27)
  EXPECT_EQ(Pack_Reflection_Code(1, -2, 3, 2, 12), -(131 + 256 * 126 + 65536 * 129 + 2 * 16777216 + 4 * 134217728));
  EXPECT_EQ(Pack_Reflection_Code(1, -2, 3, 2, 12), -578911875);
  EXPECT_EQ(Pack_Reflection_Code(0, 0, 0, 1, 1) & 0xFFFFFF, 0x808080);
  EXPECT_EQ(Pack_Reflection_Code(-128, 0, 0, 1, 1) & 0xFF0000, 0);
  // a positive code with q = 12 (as the d-spacing generator writes it) is phase 12 too
  EXPECT_EQ(Unpack_Reflection_Code((1 << 27) * 12 + 0x808080 + (1 << 24)).phase, 12);
  for (int ph : {1, 8, 9, 16}) {
    for (int w : {1, 2}) {
      for (int h = -128; h <= 127; ++h) {
        for (int k = -128; k <= 127; ++k) {
          for (int l = -128; l <= 127; l += (ph == 1 && w == 1) ? 1 : 7) {
            const Reflection_Code_Parts r = Unpack_Reflection_Code(Pack_Reflection_Code(h, k, l, w, ph));
            if (!(r == Reflection_Code_Parts{h, k, l, w, ph})) {
              FAIL() << h << " " << k << " " << l << " " << w << " " << ph;
            }
          }
        }
      }
    }
  }
}

// Reference: odd-even transposition sort exchanging on a strictly smaller key.
std::vector<int> odd_even_order(const std::vector<float>& key) {
  const int m = static_cast<int>(key.size());
  std::vector<int> idx(key.size());
  for (int j = 0; j < m; ++j) idx[static_cast<size_t>(j)] = j;
  bool swapped = true;
  while (swapped) {
    swapped = false;
    for (int start : {0, 1}) {
      for (int j = start; j + 1 < m; j += 2) {
        auto& a = idx[static_cast<size_t>(j)];
        auto& b = idx[static_cast<size_t>(j + 1)];
        if (key[static_cast<size_t>(b)] - key[static_cast<size_t>(a)] < 0) {
          std::swap(a, b);
          swapped = true;
        }
      }
    }
  }
  return idx;
}

struct Sort_Fixture {
  Job_Model_Type job;
  Run_Arrays_Type ra;
  explicit Sort_Fixture(int nmax) {
    EXPECT_TRUE(Create_Job_Model(job, 1, 4, 0));
    job.Options.Nph = 4;
    for (auto* a : {&ra.IREFS, &ra.MLT, &ra.IHKL, &ra.ICOD}) *a = korv::Array2<int>(nmax, 1, 0);
    for (auto* a : {&ra.GAM, &ra.FF, &ra.CORR, &ra.ASFA, &ra.BSFA, &ra.HALFL, &ra.HALFG, &ra.CCI, &ra.GGI, &ra.SL_I,
                    &ra.DL_I, &ra.ALFI, &ra.BETI, &ra.Shift_Coef}) {
      *a = korv::Array2<float>(nmax, 1, 0.0f);
    }
    ra.SPEC_REF = korv::Array2<bool>(nmax, 1, false);
    ra.REFS = korv::Array3<float>(nmax, 6, 1, 0.0f);
  }
};

struct Sort_Case {
  const char* what;
  std::vector<int> counts;  // per phase
  int kind;                 // 0 random with ties, 1 reversed, 2 already ordered
  int sel;
};

TEST(SortPatternReflections, SameOrderAsOddEvenTransposition) {
  const std::vector<Sort_Case> cases = {
      {"ties, whole list", {50, 40, 30, 20}, 0, 1000}, {"reversed TOF, whole list", {100, 80, 60, 40}, 1, 1000},
      {"phase 1 block", {50, 40, 30, 20}, 0, 1},       {"phase 3 block", {50, 40, 30, 20}, 0, 3},
      {"ordered", {10, 10, 10, 10}, 2, 1000},          {"reversed phase 2", {5, 70, 5, 5}, 1, 2},
  };
  std::mt19937 rng(7);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    int total = 0;
    for (int n : c.counts) total += n;
    Sort_Fixture f(total + 5);
    for (int ph = 1; ph <= 4; ++ph) {
      f.job.Patterns(1).Phase(ph).Phase_Ref_Count = c.counts[static_cast<size_t>(ph - 1)];
      f.job.Patterns(1).Phase(ph).Npr = 7;
    }
    std::uniform_int_distribution<int> pos(0, 15);
    for (int i = 1; i <= total; ++i) {
      float key = c.kind == 0 ? 10.0f + 0.5f * static_cast<float>(pos(rng))
                  : c.kind == 1 ? 1000.0f - static_cast<float>(i) : static_cast<float>(i);
      f.ra.REFS(i, 2, 1) = key;
      f.ra.REFS(i, 1, 1) = static_cast<float>(i) * 0.01f;
      f.ra.IREFS(i, 1) = i;
      f.ra.MLT(i, 1) = 1000 + i;
      f.ra.FF(i, 1) = static_cast<float>(i) * 2.0f;
      f.ra.HALFL(i, 1) = static_cast<float>(i);
      f.ra.Shift_Coef(i, 1) = static_cast<float>(i) * 0.5f;
    }
    const int s0 = c.sel == 1000 ? 0 : Phase_Block_Start(f.job, 1, c.sel);
    const int m = c.sel == 1000 ? total : c.counts[static_cast<size_t>(c.sel - 1)];
    std::vector<float> keys;
    for (int j = 1; j <= m; ++j) keys.push_back(f.ra.REFS(s0 + j, 2, 1));
    const std::vector<int> want = odd_even_order(keys);
    Sort_Pattern_Reflections(1, total + 5, c.sel, f.ra, f.job);
    for (int i = 1; i <= total; ++i) {
      if (i <= s0 || i > s0 + m) {
        EXPECT_EQ(f.ra.IREFS(i, 1), i) << "outside the block";
        continue;
      }
      const int from = s0 + 1 + want[static_cast<size_t>(i - s0 - 1)];
      EXPECT_EQ(f.ra.IREFS(i, 1), from) << i;
      EXPECT_EQ(f.ra.MLT(i, 1), 1000 + from);
      EXPECT_FLOAT_EQ(f.ra.FF(i, 1), static_cast<float>(from) * 2.0f);
      EXPECT_FLOAT_EQ(f.ra.REFS(i, 1, 1), static_cast<float>(from) * 0.01f);
      EXPECT_FLOAT_EQ(f.ra.HALFL(i, 1), static_cast<float>(from));
      EXPECT_FLOAT_EQ(f.ra.Shift_Coef(i, 1), static_cast<float>(from) * 0.5f);
    }
  }
}

// Two neighbours swapped and one reflection moved back six places: the
// rows from the first to the last that move are moved, and the order the
// sort leaves (what the other arrays are moved by) covers those rows alone.
TEST(SortPatternReflections, OnlyTheRowsBetweenTheFirstAndLastMovedAreMoved) {
  Sort_Fixture f(45);
  f.job.Patterns(1).Phase(1).Phase_Ref_Count = 40;
  f.job.Patterns(1).Phase(1).Npr = 7;
  korv::Array2<float> other(45, 1, 0.0f);
  for (int i = 1; i <= 40; ++i) {
    f.ra.REFS(i, 2, 1) = static_cast<float>(i);
    f.ra.IREFS(i, 1) = i;
    f.ra.FF(i, 1) = static_cast<float>(i);
    other(i, 1) = 3.0f * static_cast<float>(i);
  }
  f.ra.REFS(12, 2, 1) = 13.5f;
  f.ra.REFS(25, 2, 1) = 19.5f;
  ASSERT_TRUE(Sort_Pattern_Reflections(1, 45, 1, f.ra, f.job));
  std::vector<int> want = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 13, 12, 14, 15, 16, 17, 18, 19, 25, 20, 21, 22, 23, 24};
  for (int i = 26; i <= 40; ++i) want.push_back(i);
  const Reflection_Sort_Order& order = Last_Reflection_Sort();
  EXPECT_EQ(order.pattern, 1);
  EXPECT_EQ(order.first, 11);
  EXPECT_EQ(order.order.size(), 14u);
  Move_As_Last_Sort(other);
  for (int i = 1; i <= 40; ++i) {
    const int from = want[static_cast<size_t>(i - 1)];
    EXPECT_EQ(f.ra.IREFS(i, 1), from) << i;
    EXPECT_EQ(f.ra.FF(i, 1), static_cast<float>(from)) << i;
    EXPECT_EQ(other(i, 1), 3.0f * static_cast<float>(from)) << i;
  }
}

TEST(SortPatternReflections, NotANumberGoesLast) {
  Sort_Fixture f(4);
  f.job.Patterns(1).Phase(1).Phase_Ref_Count = 3;
  const float keys[3] = {std::nanf(""), 2.0f, 1.0f};
  for (int i = 1; i <= 3; ++i) {
    f.ra.REFS(i, 2, 1) = keys[i - 1];
    f.ra.IREFS(i, 1) = i;
  }
  Sort_Pattern_Reflections(1, 4, 1, f.ra, f.job);
  EXPECT_EQ(f.ra.IREFS(1, 1), 3);
  EXPECT_EQ(f.ra.IREFS(2, 1), 2);
  EXPECT_EQ(f.ra.IREFS(3, 1), 1);
}

Job_Model_Type xray_job() {
  Job_Model_Type job;
  EXPECT_TRUE(Create_Job_Model(job, 1, 2, 0));
  job.Options.Nph = 2;
  job.Patterns(1).Job = 0;
  job.Patterns(1).Cthm = 0.91f;
  return job;
}

float factor(const Job_Model_Type& job, double two_theta, int ph = 1, int w = 1, float d = 0.0f) {
  const double th = two_theta / 2 * M_PI / 180;
  float f = 0.0f;
  Reflection_Correction_Factor(ph, 1, d, static_cast<float>(std::sin(th)), static_cast<float>(std::cos(th)),
                               static_cast<float>(two_theta), f, w, job);
  return f;
}

TEST(ReflectionCorrectionFactor, LorentzPolarizationByHand) {
  Job_Model_Type job = xray_job();
  // (1 + Cthm cos^2 2theta) / (2 sin^2 theta cos theta) at 2theta = 90: 1/(2 * 0.5 * 0.70711)
  EXPECT_NEAR(factor(job, 90.0), 1.41421, 1e-5);
  for (double tt : {20.0, 47.3, 120.0}) {
    const double th = tt / 2 * M_PI / 180, c2 = std::cos(2 * th);
    EXPECT_NEAR(factor(job, tt), (1 + 0.91 * c2 * c2) / (2 * std::sin(th) * std::sin(th) * std::cos(th)), 1e-4) << tt;
  }
  // neutrons (Job 1): no polarization
  job.Patterns(1).Job = 1;
  const double th = 30 * M_PI / 180;
  EXPECT_NEAR(factor(job, 60.0), 1 / (2 * std::sin(th) * std::sin(th) * std::cos(th)), 1e-5);
  // energy dispersive: d^2 whatever the user correction
  job.Patterns(1).Uni = 2;
  job.Patterns(1).Cor = 1;
  EXPECT_FLOAT_EQ(factor(job, 60.0, 1, 1, 1.5f), 2.25f);
}

TEST(ReflectionCorrectionFactor, UserCorrectionTableAndPolynomial) {
  Job_Model_Type job = xray_job();
  job.Patterns(1).Job = 1;
  const float base = factor(job, 50.0);
  auto& pat = job.Patterns(1);
  pat.Cor = 1;
  pat.Cor_Type = 1;
  pat.Cor_Count = 3;
  pat.Cor_Pos(1) = 10; pat.Cor_Pos(2) = 40; pat.Cor_Pos(3) = 100;
  pat.Cor_Val(1) = 1.0f; pat.Cor_Val(2) = 2.0f; pat.Cor_Val(3) = 0.5f;
  EXPECT_NEAR(factor(job, 50.0) / base, 2.0 + (50.0 - 40.0) / 60.0 * (0.5 - 2.0), 1e-5);
  // beyond the last point: the last interval extended
  Job_Model_Type plain = xray_job();
  plain.Patterns(1).Job = 1;
  EXPECT_NEAR(factor(job, 110.0) / factor(plain, 110.0), 0.5 + 10.0 / 60.0 * (0.5 - 2.0), 1e-5);
  // fewer than two points: the factor of the one point; none: 1
  pat.Cor_Count = 1;
  EXPECT_NEAR(factor(job, 50.0) / base, 1.0, 1e-6);
  pat.Cor_Val(1) = 3.0f;
  EXPECT_NEAR(factor(job, 50.0) / base, 3.0, 1e-5);
  pat.Cor_Count = 0;
  EXPECT_NEAR(factor(job, 50.0) / base, 1.0, 1e-6);
  // two equal abscissae: no division by zero
  pat.Cor_Count = 2;
  pat.Cor_Pos(1) = 40; pat.Cor_Pos(2) = 40;
  EXPECT_TRUE(std::isfinite(factor(job, 50.0)));
  // polynomial 1 + 0.01 t
  pat.Cor_Type = 2;
  pat.Cor_Count = 2;
  pat.Cor_Val(1) = 1.0f; pat.Cor_Val(2) = 0.01f;
  EXPECT_NEAR(factor(job, 50.0) / base, 1.5, 1e-5);
}

TEST(ReflectionCorrectionFactor, GrazingBeamFactorIsFiniteAtItsLimits) {
  Job_Model_Type job = xray_job();
  job.Patterns(1).Ilo = 6;
  job.Patterns(1).Sent0 = 0.0f;  // alpha = 0: the factor tends to 1
  Job_Model_Type ref = xray_job();
  EXPECT_NEAR(factor(job, 40.0), factor(ref, 40.0), 1e-4);
  job.Patterns(1).Sent0 = 1.0e-4f;
  EXPECT_NEAR(factor(job, 40.0), factor(ref, 40.0), 1e-3);
  job.Patterns(1).Sent0 = 20.0f;  // theta = alpha at 2theta = 20
  EXPECT_TRUE(std::isfinite(factor(job, 20.0)));
}

// Ilo 1: the Lorentz factor divided by o = 1 + sin(PSD)/sin(2theta - PSD);
// where 2theta meets PSD, o is infinite and the factor 0.
TEST(ReflectionCorrectionFactor, FlatPlateTermGoesToZeroAtThePsdAngle) {
  Job_Model_Type job = xray_job();
  job.Patterns(1).Job = 1;  // no polarization
  job.Patterns(1).Ilo = 1;
  job.Patterns(1).PSD = 30.0f;
  struct Case { double two_theta, o; };
  // o by hand: sin 30 / sin 30 = 1, sin 30 / sin 90 = 0.5, sin 30 / sin(-10) = -2.87939
  for (const Case c : {Case{60.0, 2.0}, Case{120.0, 1.5}, Case{20.0, 1.0 - 0.5 / std::sin(10 * M_PI / 180)}}) {
    const double th = c.two_theta / 2 * M_PI / 180;
    EXPECT_NEAR(factor(job, c.two_theta), 1 / (2 * std::sin(th) * std::sin(th) * std::cos(th)) / c.o, 1e-4)
        << c.two_theta;
  }
  EXPECT_NEAR(factor(job, 30.0), 0.0, 1e-6);
  EXPECT_LT(std::fabs(factor(job, 30.01)), 0.01);
}

// Transmission of a cylinder of radius 1 with absorption mu (mu R), beam in
// along x, out at 2theta: the mean of exp(-mu (path in + path out)) over the
// cross section (International Tables C, 6.3.3), by the midpoint rule.
double cylinder_transmission(double mu, double two_theta) {
  const int n = 600;
  const double t2 = two_theta * M_PI / 180;
  const double dout[2] = {std::cos(t2), std::sin(t2)};
  double sum = 0;
  int count = 0;
  for (int i = 0; i < n; ++i) {
    for (int j = 0; j < n; ++j) {
      const double x = -1 + (i + 0.5) * 2.0 / n, y = -1 + (j + 0.5) * 2.0 / n;
      const double r2 = x * x + y * y;
      if (r2 >= 1) continue;
      const double pin = x, pout = x * dout[0] + y * dout[1];
      const double sin_ = pin + std::sqrt(pin * pin - r2 + 1);
      const double sout = -pout + std::sqrt(pout * pout - r2 + 1);
      sum += std::exp(-mu * (sin_ + sout));
      ++count;
    }
  }
  return sum / count;
}

// Both cylinder models (Iabscor 2 and 4) at small muR, where the fits hold.
TEST(ReflectionCorrectionFactor, CylinderAbsorptionMatchesTheIntegratedTransmission) {
  for (int model : {2, 4}) {
    SCOPED_TRACE(model);
    Job_Model_Type job = xray_job();
    job.Patterns(1).Job = 1;  // no polarization
    job.Patterns(1).Iabscor = model;
    Job_Model_Type none = job;
    for (double mu : {0.1, 0.3}) {
      for (double tt : {20.0, 60.0, 100.0, 150.0}) {
        job.Patterns(1).muR(1) = static_cast<float>(mu);
        const double a = factor(job, tt) / factor(none, tt);
        const double want = cylinder_transmission(mu, tt);
        EXPECT_NEAR(a / want, 1.0, 0.015) << "muR " << mu << " 2theta " << tt;
      }
    }
  }
}

// Iabscor 4 beyond small muR: the fit for muR below 3 and the one from 3 on,
// by hand from their formulas (s = sin theta); where a fit leaves 0..1 (near
// 2theta 0 with a large muR: -0.00152 at muR 10, 2theta 1) the transmission
// of the cylinder itself.
TEST(ReflectionCorrectionFactor, CylinderFitsOfIabscor4) {
  struct Case {
    double mu, two_theta, want;
    bool integrated;
  };
  const std::vector<Case> cases = {
      {1.0, 60.0, 0.2451425, false},  {1.5, 40.0, 0.1315601, false}, {2.0, 60.0, 0.1006445, false},
      {2.9, 60.0, 0.0610452, false},  {3.0, 60.0, 0.0581971, false}, {4.0, 10.0, 0.0128622, false},
      {10.0, 1.0, 0.0, true},         {10.0, 2.0, 0.0, true},
  };
  Job_Model_Type job = xray_job();
  job.Patterns(1).Job = 1;  // no polarization
  job.Patterns(1).Iabscor = 4;
  const Job_Model_Type none = job;
  for (const auto& c : cases) {
    SCOPED_TRACE("muR " + std::to_string(c.mu) + " 2theta " + std::to_string(c.two_theta));
    job.Patterns(1).muR(1) = static_cast<float>(c.mu);
    const double a = factor(job, c.two_theta) / factor(none, c.two_theta);
    if (c.integrated) {
      EXPECT_NEAR(a / cylinder_transmission(c.mu, c.two_theta), 1.0, 0.02);
    } else {
      EXPECT_NEAR(a / c.want, 1.0, 2e-5);
    }
  }
}

}  // namespace refine_reflections_test
