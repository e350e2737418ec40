#include "refine_reflection_generation.h"

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "korv_crystallographic_symmetry.h"
#include "korv_io_format.h"
#include "korv_io_units.h"
#include "korv_math_general.h"
#include "korv_reflections_utilities.h"
#include "korv_text.h"
#include "refine_messages.h"
#include "refine_reflections.h"

namespace refine {

namespace {

constexpr int Listing_Unit = 7;

template <class... A>
void listing(std::string_view format, const A&... a) {
  if (korv::io::unit_connected(Listing_Unit)) korv::io::write_fmt(Listing_Unit, format, a...);
}

[[noreturn]] void too_many(int max_reflx) {
  Show_Message_Int(" Too many reflections", max_reflx, 0.0f, 1);
  Stop_Warning_Box(" Too many reflections ", 1);
  throw Run_Abort{" Too many reflections"};  // Stop_Warning_Box with a stop throws already
}

// The satellites met so far, by their class under the group: the key of a
// vector is the largest of its images H R (components on a 1e-4 grid), so
// two vectors are equivalent exactly when their keys agree.
struct Satellite_Classes {
  // open addressing over class keys, sized once per call (no allocation
  // per reflection); key 0 marks an empty place
  std::vector<std::uint64_t> table;
  std::uint64_t mask = 0;
  const korv::Space_Group_Type* g = nullptr;
  int nops = 0;
  long count = 0;
  void size_for(int n) {
    size_t cap = 64;
    while (cap < 2 * static_cast<size_t>(std::max(n, 1)) + 2) cap <<= 1;
    table.assign(cap, 0);
    mask = cap - 1;
  }
  // true when the key was not there (and is now)
  bool insert(std::uint64_t k) {
    if (k == 0) k = 1;
    for (std::uint64_t i = k & mask;; i = (i + 1) & mask) {
      if (table[i] == k) return false;
      if (table[i] == 0) {
        table[i] = k;
        return true;
      }
    }
  }
  static std::int64_t grid(float v) { return std::llround(static_cast<double>(v) * 1.0e4); }
  std::uint64_t key(const korv::Vec3f& h) const {
    std::array<std::int64_t, 3> best{};
    bool first = true;
    for (int j = 1; j <= nops; ++j) {
      const auto& r = g->SymOp(j).Rotation;
      std::array<std::int64_t, 3> v{};
      for (int c = 1; c <= 3; ++c) v[static_cast<size_t>(c - 1)] = grid(h(1) * r(1, c) + h(2) * r(2, c) + h(3) * r(3, c));
      if (first || v > best) best = v;
      first = false;
    }
    std::uint64_t k = 1469598103934665603ull;
    for (auto x : best) k = (k ^ static_cast<std::uint64_t>(x)) * 1099511628211ull;
    return k;
  }
};

}  // namespace

void Generate_Reflections_Dmin(int max_reflx, int ph, const std::optional<korv::Mat3f>& t, Job_Model_Type& job,
                               Run_Arrays_Type& ra) {
  auto& phase = job.Phases(ph);
  auto& pat = job.Patterns(1);
  const float lam = phase.Pattern(1).Lambda;
  const float dlim = phase.Pattern(1).D_Limit;
  float smin = std::max(korv::sind_sp(pat.Thmin / 2.0f) / lam, 0.001f);
  float smax = korv::sind_sp(pat.Thmax / 2.0f) / lam;
  if (dlim > 0.001f) {
    listing("(a,f10.5,a)", " => Generation of reflections limited by user to d > dmin: ", dlim, " Angstroms");
    smax = std::min(smax, 0.5f / dlim);
  }
  const float dmax = 0.5f / smin, dmin = 0.5f / smax;

  korv::Space_Group_Type grp;
  if (phase.Isy != 0) {
    korv::Set_SpaceGroup(phase.Space_Group_Symbol, grp);
  } else {
    grp = phase.SpG;
  }
  listing("(a,a,a,i2)", " => Laue symmetry ", grp.Laue_Class, " will be used to generate HKL for pattern# ", 1);

  korv::Array1<korv::Reflect_Type> prim(max_reflx + 1);
  int np = 0;
  korv::hkl_gen(phase.Cell, grp, true, smin, smax, np, prim);
  listing("(a,f8.4,a,f8.4,a)", " => Reflections generated between S(1/d)min:", 1.0f / dmax, " A-1 and S(1/d)max:",
          1.0f / dmin, " A-1");
  listing("(a,f8.4,a,f8.4,a)", " =>                                    dmax:", dmax, " A   and      dmin:", dmin, " A");
  listing("(a,i6)", " => The number of primary reflections generated is: ", np);
  listing("(a,f8.4)", " => The maximum sinTheta/Lambda (gen.ref.) is: ", smax);
  listing("(a,f8.4)", " => The wavelength used for getting limits is: ", lam);

  // Appended after the earlier phases' blocks; the blocks and their mirrored
  // copies together stay within the list.
  for (int k = ph; k <= pat.Phase.size(); ++k) pat.Phase(k).Phase_Ref_Count = k == ph ? 0 : pat.Phase(k).Phase_Ref_Count;
  const int s0 = Phase_Block_Start(job, 1, ph);
  const int limit = max_reflx / 2 - 2;
  int i = s0;
  const int nvk = std::max(phase.Nvk, 0);
  const int irf = pat.Phase(ph).Irf;
  Satellite_Classes sat;
  sat.g = &grp;
  sat.nops = std::min(grp.Num_Ops, grp.SymOp.size());
  if (nvk > 0) sat.size_for(max_reflx + nvk);
  const bool y_flag = !phase.Nvk_Sign_Flag.empty() && phase.Nvk_Sign_Flag[0] == 'Y';

  auto store = [&](const korv::Vec3f& hp, int j, int mult, bool origin) {
    const float s = korv::hs_r(hp, phase.Cell);
    if (!origin && (s > smax || s < smin)) return;
    if (i + 1 > limit) too_many(max_reflx);
    if (nvk > 0) {
      if (sat.count >= max_reflx) too_many(max_reflx);
      ++sat.count;
    }
    ++i;
    const int h = static_cast<int>(std::lround(hp(1) - (j > 0 ? phase.Kvec_Values(j, 1) : 0.0f)));
    const int k = static_cast<int>(std::lround(hp(2) - (j > 0 ? phase.Kvec_Values(j, 2) : 0.0f)));
    const int l = static_cast<int>(std::lround(hp(3) - (j > 0 ? phase.Kvec_Values(j, 3) : 0.0f)));
    if (ph <= 15) {
      ra.IREFS(i, 1) = (1 << 27) * ph + (1 << 24) + 65536 * (h + 128) + 256 * (k + 128) + (l + 128);
    } else {
      ra.IREFS(i, 1) = Pack_Reflection_Code(h, k, l, 1, ph);
    }
    ra.MLT(i, 1) = mult;
    ra.IHKL(i, 1) = j;
    ra.REFS(i, 4, 1) = s;
    ra.REFS(i, 2, 1) = 2.0f * korv::asind_sp(s * lam);
    float gam = 1.0f;
    if (t) {
      korv::Vec3f v{};
      for (int r = 1; r <= 3; ++r) v(r) = (*t)(r, 1) * hp(1) + (*t)(r, 2) * hp(2) + (*t)(r, 3) * hp(3);
      const float n2 = v(1) * v(1) + v(2) * v(2) + v(3) * v(3);
      gam = n2 > 0.0f ? 1.0f - v(3) * v(3) / n2 : 1.0f;
    }
    ra.GAM(i, 1) = gam;
  };

  for (int r = 1; r <= np; ++r) {
    const auto& ref = prim(r);
    if (r == 1 && nvk > 0) {
      for (int j = 1; j <= nvk; ++j) {
        const korv::Vec3f kv{{phase.Kvec_Values(j, 1), phase.Kvec_Values(j, 2), phase.Kvec_Values(j, 3)}};
        if (std::fabs(kv(1)) + std::fabs(kv(2)) + std::fabs(kv(3)) < 1.0e-5f) continue;
        sat.insert(sat.key(kv));
        store(kv, j, y_flag ? 1 : 2, true);
      }
    }
    const bool second = nvk > 0 && (ref.h(1) == 0 || ref.h(2) == 0 || ref.h(3) == 0);
    for (int sigma : {1, -1}) {
      if (sigma == -1 && !second) break;
      const korv::Vec3f base{{static_cast<float>(sigma * ref.h(1)), static_cast<float>(sigma * ref.h(2)),
                              static_cast<float>(sigma * ref.h(3))}};
      for (int j = 0; j <= nvk; ++j) {
        if (j == 0 && irf == -1) continue;
        korv::Vec3f hp = base;
        if (j > 0) {
          for (int c = 1; c <= 3; ++c) hp(c) += phase.Kvec_Values(j, c);
        }
        if (nvk > 0) {
          const float s = korv::hs_r(hp, phase.Cell);
          if (s > smax || s < smin) continue;
          if (!sat.insert(sat.key(hp))) continue;  // equivalent to one stored already
        }
        store(hp, j, ref.mult, false);
      }
    }
  }
  const int n = i - s0;
  pat.Phase(ph).Phase_Ref_Count = n;
  Sort_Pattern_Reflections(1, max_reflx, ph, ra, job);
  for (int j = 1; j <= n; ++j) {
    const int from = s0 + j, to = max_reflx - (s0 + j) + 1;
    for (int e = 1; e <= 4; ++e) ra.REFS(to, e, 1) = ra.REFS(from, e, 1);
    ra.IREFS(to, 1) = ra.IREFS(from, 1);
    ra.IHKL(to, 1) = ra.IHKL(from, 1);
    ra.GAM(to, 1) = ra.GAM(from, 1);
    ra.SIGM(to, 1) = 0.1f;
    ra.ICOD(to, 1) = 1;
  }
  phase.Pattern(1).Int_NObs = n;
  phase.Pattern(1).Int_NRef = n;
  listing("(a,i6)", " => The final number of reflections is: ", n);
}

}  // namespace refine
