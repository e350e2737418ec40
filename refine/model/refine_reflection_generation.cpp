/*
 * Builds a phase's block of the reflection list from its cell, symmetry and propagation vectors.
 * Both generators turn the pattern's range into limits on s = sin(theta)/lambda = 1/(2d), let the
 * crystallographic library list the reflections between them, add each propagation vector to the
 * indices and drop satellites met before. One works on pattern 1 only, fills the arrays itself and
 * leaves a mirrored copy at the far end of the list; the other takes any pattern and passes its
 * candidates to Complete_Reflection. The block is appended after those of the earlier phases, so
 * these must be in place first. Each generator sets the phase's count and then sorts, and a full
 * list ends the run with Run_Abort.
 */
#include "refine_reflection_generation.h"

#include <array>
#include <cmath>
#include <algorithm>
#include <limits>
#include <cstdint>
#include <string>
#include <vector>

#include "korv_crystallographic_symmetry.h"
#include "korv_io_format.h"
#include "korv_io_units.h"
#include "korv_math_general.h"
#include "korv_reflections_utilities.h"
#include "korv_reflections_utilities_magnetic.h"
#include "korv_text.h"
#include "refine_messages.h"
#include "refine_reflection_completion.h"
#include "refine_reflections.h"

namespace refine {

namespace {

// A range that starts at s = 0 (or a zero time-of-flight factor) bounds no
// d: the summary lists it as Infinity.
constexpr float Unbounded_D = std::numeric_limits<float>::infinity();

constexpr int Listing_Unit = 7;

// Does nothing while the listing unit is not connected, so the generators can run without a
// listing file.
template <class... A>
void listing(std::string_view format, const A&... a) {
  if (korv::io::unit_connected(Listing_Unit)) korv::io::write_fmt(Listing_Unit, format, a...);
}

// Shared stop for a full list or a full satellite table; it does not return, so callers need no
// code after it.
[[noreturn]] void too_many(int max_reflx) {
  Show_Message_Int(" Too many reflections", max_reflx, 0.0f, 1);
  Stop_Warning_Box(" Too many reflections ", 1);
  throw Run_Abort{" Too many reflections"};  // Stop_Warning_Box with a stop throws already
}

// The satellites met so far, by their class under the group: the key of a
// vector is the largest of its images H R over the point group's rotations
// (components on a 1e-4 grid), so
// two vectors are equivalent exactly when their keys agree.
struct Satellite_Classes {
  // open addressing over class keys, sized once per call (no allocation
  // per reflection); key 0 marks an empty place
  std::vector<std::uint64_t> table;
  // Capacity minus one. The capacity is a power of two, so a bitwise and with the mask replaces
  // the modulo when probing.
  std::uint64_t mask = 0;
  // Borrowed, not owned: the group must outlive this object, and both g and nops must be set
  // before key is called.
  const korv::Space_Group_Type* g = nullptr;
  int nops = 0;
  long count = 0;
  // Takes the first power of two from 64 up that is at least 2n + 2, for example 256 for n = 100.
  // The table is then at most about half full, which keeps probe runs short and leaves the empty
  // place that ends them.
  void size_for(int n) {
    size_t cap = 64;
    while (cap < 2 * static_cast<size_t>(std::max(n, 1)) + 2) cap <<= 1;
    table.assign(cap, 0);
    mask = cap - 1;
  }
  // true when the key was not there (and is now)
  bool insert(std::uint64_t k) {
    // Zero marks an empty place, so a key of 0 is moved to 1; stored as 0 it would never be found
    // again.
    if (k == 0) k = 1;
    // Linear probing from the key's home place, wrapping at the end. Nothing is ever removed, so
    // the first empty place proves that the key is absent.
    for (std::uint64_t i = k & mask;; i = (i + 1) & mask) {
      if (table[i] == k) return false;
      if (table[i] == 0) {
        table[i] = k;
        return true;
      }
    }
  }
  // Rounds to steps of 1e-4, so that rounding noise from the rotations does not split a class: 0.5
  // and 0.500003 both give 5000.
  static std::int64_t grid(float v) { return std::llround(static_cast<double>(v) * 1.0e4); }
  std::uint64_t key(const korv::Vec3f& h) const {
    std::array<std::int64_t, 3> best{};
    bool first = true;
    for (int j = 1; j <= nops; ++j) {
      const auto& r = g->SymOp(j).Rotation;
      std::array<std::int64_t, 3> v{};
      // Row vector times rotation matrix, the way indices transform, as opposed to matrix times
      // column for atomic positions.
      for (int c = 1; c <= 3; ++c) v[static_cast<size_t>(c - 1)] = grid(h(1) * r(1, c) + h(2) * r(2, c) + h(3) * r(3, c));
      // Arrays compare component by component, so the largest image does not depend on which
      // member of the class came in. The flag is needed because an image can be smaller than the
      // zeros that best starts with.
      if (first || v > best) best = v;
      first = false;
    }
    // Folds the three grid integers into one 64-bit word by xor and multiply; the order of the
    // components matters.
    std::uint64_t k = 1469598103934665603ull;
    for (auto x : best) k = (k ^ static_cast<std::uint64_t>(x)) * 1099511628211ull;
    return k;
  }
};

// The satellites stored so far, for the test "equal within tol in each
// component": vectors in cells of side tol, a match lies in the same or a
// neighbouring cell.  Open addressing over cell keys, sized once per call.
struct Satellite_Grid {
  // Cell side and match tolerance at once. Set it before the first insert, because the cells of
  // stored vectors depend on it.
  float tol = 1.0e-4f;
  std::vector<korv::Vec3f> vec;
  std::vector<std::uint64_t> keys;  // 0: empty place
  // Runs parallel to keys and has a meaning only where the key is not 0.
  std::vector<int> slot;            // index into vec
  std::uint64_t mask = 0;
  int count = 0;
  void size_for(int n) {
    size_t cap = 64;
    while (cap < 2 * static_cast<size_t>(std::max(n, 1)) + 2) cap <<= 1;
    keys.assign(cap, 0);
    slot.assign(cap, 0);
    mask = cap - 1;
    vec.clear();
    vec.reserve(static_cast<size_t>(std::max(n, 1)));
  }
  // Uses floor rather than truncation, so that the cells on both sides of zero have the same
  // width; truncation would merge -0.5 tol and +0.5 tol into one double cell.
  std::array<std::int64_t, 3> cell(const korv::Vec3f& h) const {
    return {static_cast<std::int64_t>(std::floor(h(1) / tol)), static_cast<std::int64_t>(std::floor(h(2) / tol)),
            static_cast<std::int64_t>(std::floor(h(3) / tol))};
  }
  // The result is never 0, which is kept for an empty place.
  static std::uint64_t key(const std::array<std::int64_t, 3>& c) {
    std::uint64_t k = 1469598103934665603ull;
    for (auto x : c) k = (k ^ static_cast<std::uint64_t>(x)) * 1099511628211ull;
    return k == 0 ? 1 : k;
  }
  // Does not look for duplicates: several vectors may share a cell key, each in its own place
  // along the probe run.
  void insert(const korv::Vec3f& h) {
    if (vec.size() >= keys.size() / 2) return;  // the caller stops before
    vec.push_back(h);
    ++count;
    const std::uint64_t k = key(cell(h));
    std::uint64_t i = k & mask;
    while (keys[i] != 0) i = (i + 1) & mask;
    keys[i] = k;
    slot[i] = static_cast<int>(vec.size()) - 1;
  }
  // A difference of at most tol moves the floor by at most one, so the 27 cells around h are
  // enough. With tol = 1e-4, 0.50004 and 0.50012 lie in neighbouring cells and still match.
  bool find(const korv::Vec3f& h) const {
    // Without size_for there is no table to probe; phases without propagation vectors rely on
    // this.
    if (keys.empty()) return false;
    const auto c = cell(h);
    for (int a = -1; a <= 1; ++a) {
      for (int b = -1; b <= 1; ++b) {
        for (int d = -1; d <= 1; ++d) {
          const std::uint64_t k = key({c[0] + a, c[1] + b, c[2] + d});
          for (std::uint64_t i = k & mask; keys[i] != 0; i = (i + 1) & mask) {
            // Goes on after a different key and also after an equal key whose vector does not
            // match, since vectors of one cell, or of cells whose keys collide, lie further along
            // the run.
            if (keys[i] != k) continue;
            const auto& v = vec[static_cast<size_t>(slot[i])];
            if (std::fabs(v(1) - h(1)) <= tol && std::fabs(v(2) - h(2)) <= tol && std::fabs(v(3) - h(3)) <= tol) {
              return true;
            }
          }
        }
      }
    }
    return false;
  }
};

}  // namespace

// Single-crystal form for pattern 1. It stores each accepted vector directly, without the profile
// limits of the general generator, sorts the block and then mirrors it. With a matrix t it also
// derives GAM from the direction of the reflection.
void Generate_Reflections_Dmin(int max_reflx, int ph, const std::optional<korv::Mat3f>& t, Job_Model_Type& job,
                               Run_Arrays_Type& ra) {
  auto& phase = job.Phases(ph);
  auto& pat = job.Patterns(1);
  // The job's single-crystal line gives the wavelength: a phase without its
  // own takes it.
  if (!(phase.Pattern(1).Lambda > 0.0f)) phase.Pattern(1).Lambda = job.Options.Lambda;
  const float lam = phase.Pattern(1).Lambda;
  const float dlim = phase.Pattern(1).D_Limit;
  // The floor of 0.001 keeps dmax finite: a range starting at 0 gives dmax = 0.5 / 0.001 = 500 A
  // instead of a division by zero.
  float smin = std::max(korv::sind_sp(pat.Thmin / 2.0f) / lam, 0.001f);
  float smax = korv::sind_sp(pat.Thmax / 2.0f) / lam;
  if (dlim > 0.001f) {
    listing("(a,f10.5,a)", " => Generation of reflections limited by user to d > dmin: ", dlim, " Angstroms");
    // A smallest d is a largest s: dmin = 2.5 A gives s = 0.5 / 2.5 = 0.2. The limit can only
    // narrow the range.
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
  // Half the list, because each entry gets a mirrored copy. With max_reflx = 100 the last entry
  // allowed is 48; its copy goes to 53, so the two halves cannot meet.
  const int limit = max_reflx / 2 - 2;
  int i = s0;
  const int nvk = std::max(phase.Nvk, 0);
  const int irf = pat.Phase(ph).Irf;
  Satellite_Classes sat;
  sat.g = &grp;
  // the rotations of the reduced set and, for a centric group, their
  // inverted images: -H is equivalent to H there
  sat.nops = std::min(korv::refl_detail::reduced_with_inversion(grp), grp.SymOp.size());
  // store stops once max_reflx vectors are counted, so a table of this size keeps empty places and
  // the probing ends.
  if (nvk > 0) sat.size_for(max_reflx + nvk);
  const bool y_flag = !phase.Nvk_Sign_Flag.empty() && phase.Nvk_Sign_Flag[0] == 'Y';

  // Appends one vector hp, with j the number of its propagation vector or 0 for none. An origin
  // satellite is kept even outside the s range; other vectors there are dropped silently.
  auto store = [&](const korv::Vec3f& hp, int j, int mult, bool origin) {
    const float s = korv::hs_r(hp, phase.Cell);
    if (!origin && (s > smax || s < smin)) return;
    if (i + 1 > limit) too_many(max_reflx);
    if (nvk > 0) {
      if (sat.count >= max_reflx) too_many(max_reflx);
      ++sat.count;
    }
    ++i;
    // Subtracting the propagation vector gives back the parent's integers, the only indices the
    // code can hold: 1.5 with a component of 0.5 gives 1. Rounding removes the float error that
    // truncation would turn into an index one too low.
    const int h = static_cast<int>(std::lround(hp(1) - (j > 0 ? phase.Kvec_Values(j, 1) : 0.0f)));
    const int k = static_cast<int>(std::lround(hp(2) - (j > 0 ? phase.Kvec_Values(j, 2) : 0.0f)));
    const int l = static_cast<int>(std::lround(hp(3) - (j > 0 ? phase.Kvec_Values(j, 3) : 0.0f)));
    // Must come before packing: each index has 8 bits after the shift by 128, and a larger one
    // would spill into its neighbour.
    if (!Reflection_Code_Holds(h, k, l)) {
      Stop_Warning_Box(" Reflection indices outside -128..127: the cell and the angular range ask for more than"
                       " the reflection code holds",
                       1);
      throw Run_Abort{" Reflection indices outside -128..127"};
    }
    if (ph <= 15) {
      // Phase from bit 27 up, a 1 at bit 24, then h, k and l in 8 bits each. Phase 1 with (1 0 0)
      // gives 134217728 + 16777216 + 8454144 + 32768 + 128 = 159481984. Phase 16 would need bit
      // 31, the sign bit of a 32-bit integer, hence the other branch.
      ra.IREFS(i, 1) = (1 << 27) * ph + (1 << 24) + 65536 * (h + 128) + 256 * (k + 128) + (l + 128);
    } else {
      ra.IREFS(i, 1) = Pack_Reflection_Code(h, k, l, 1, ph);
    }
    ra.MLT(i, 1) = mult;
    ra.IHKL(i, 1) = j;
    ra.REFS(i, 4, 1) = s;
    // Bragg's law with s = sin(theta)/lambda: d = 4 A gives s = 0.125, and at 1.54056 A a 2theta
    // of about 22.2 degrees.
    ra.REFS(i, 2, 1) = 2.0f * korv::asind_sp(s * lam);
    float gam = 1.0f;
    if (t) {
      korv::Vec3f v{};
      for (int r = 1; r <= 3; ++r) v(r) = (*t)(r, 1) * hp(1) + (*t)(r, 2) * hp(2) + (*t)(r, 3) * hp(3);
      const float n2 = v(1) * v(1) + v(2) * v(2) + v(3) * v(3);
      // The squared sine of the angle between the transformed vector and the third axis: 0 along
      // the axis, 1 at right angles to it. A zero vector has no direction and gets 1, as does a
      // call without a matrix.
      gam = n2 > 0.0f ? 1.0f - v(3) * v(3) / n2 : 1.0f;
    }
    ra.GAM(i, 1) = gam;
  };

  for (int r = 1; r <= np; ++r) {
    const auto& ref = prim(r);
    // Satellites of the origin have no parent in the list, so they are added once, ahead of the
    // first primary reflection. Entering their keys here makes later equivalents count as met. A
    // vector of zero length would be the origin itself and is passed over.
    if (r == 1 && nvk > 0) {
      for (int j = 1; j <= nvk; ++j) {
        const korv::Vec3f kv{{phase.Kvec_Values(j, 1), phase.Kvec_Values(j, 2), phase.Kvec_Values(j, 3)}};
        if (std::fabs(kv(1)) + std::fabs(kv(2)) + std::fabs(kv(3)) < 1.0e-5f) continue;
        sat.insert(sat.key(kv));
        store(kv, j, y_flag ? 1 : 2, true);
      }
    }
    // The pass with -H runs only when there are propagation vectors and some index is zero;
    // otherwise +H alone is used.
    const bool second = nvk > 0 && (ref.h(1) == 0 || ref.h(2) == 0 || ref.h(3) == 0);
    for (int sigma : {1, -1}) {
      if (sigma == -1 && !second) break;
      const korv::Vec3f base{{static_cast<float>(sigma * ref.h(1)), static_cast<float>(sigma * ref.h(2)),
                              static_cast<float>(sigma * ref.h(3))}};
      for (int j = 0; j <= nvk; ++j) {
        // With Irf = -1 the parents are left out and only their satellites are stored.
        if (j == 0 && irf == -1) continue;
        korv::Vec3f hp = base;
        if (j > 0) {
          for (int c = 1; c <= 3; ++c) hp(c) += phase.Kvec_Values(j, c);
        }
        if (nvk > 0) {
          const float s = korv::hs_r(hp, phase.Cell);
          // Tested before the key is entered, so a vector outside the range takes no place in the
          // table.
          if (s > smax || s < smin) continue;
          if (!sat.insert(sat.key(hp))) continue;  // equivalent to one stored already
        }
        store(hp, j, ref.mult, false);
      }
    }
  }
  const int n = i - s0;
  pat.Phase(ph).Phase_Ref_Count = n;
  // Sorting comes before the mirroring, so that the copies follow the final order.
  Sort_Pattern_Reflections(1, max_reflx, ph, ra, job);
  for (int j = 1; j <= n; ++j) {
    // Entry e goes to max_reflx - e + 1: with 100 places, 1 goes to 100 and 2 to 99. The copies
    // run backwards from the end of the list, which leaves the front free for the next phase's
    // block.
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

// Builds a symbol from the lattice letter and the Laue class alone, so it carries no screw axes or
// glide planes: F with m-3m gives "F m -3 m". A class that is not in the table falls back to -1,
// the lowest symmetry.
std::string Lattice_Only_Symbol(char lattice, std::string_view laue_class) {
  const std::string lc(korv::trimmed(laue_class));
  struct Row {
    const char* laue;
    const char* suffix;
  };
  // m-3m as " m -3 m", the symbol the space-group reader takes
  static const Row rows[] = {{"-1", " -1"},      {"2/m", " 2/m"},         {"mmm", " m m m"}, {"4/m", " 4/m"},
                             {"4/mmm", " 4/m m m"}, {"-3", " -3"},        {"-3m", " -3 m"},  {"6/m", " 6/m"},
                             {"6/mmm", " 6/m m m"}, {"m-3", " m -3"},      {"m-3m", " m -3 m"}};
  std::string suffix = " -1";
  for (const auto& r : rows) {
    if (lc == r.laue) suffix = r.suffix;
  }
  return std::string(1, lattice) + suffix;
}

// Works in numbered steps: offsets, limits for the pattern's kind of abscissa, symmetry,
// generation, summary, expansion into satellites, count and sort. It can change the phase's
// space-group symbol on the way.
void Generate_Phase_Reflections(int p, int max_reflx, int ph, const Reflection_Hooks& hooks, Job_Model_Type& job,
                                Run_Arrays_Type& ra) {
  // Only the shared run arrays are sized here; arrays passed in by a caller are not resized by
  // this call.
  if (&ra == &Run_Arrays) Size_Reflection_Corrections(max_reflx, job.Patterns.size());
  auto& pat = job.Patterns(p);
  auto& phase = job.Phases(ph);
  auto& pp = pat.Phase(ph);
  const auto& v = pp.Params.Values;
  const float l1 = pat.Pattern_Lambda(1), l2 = pat.Pattern_Lambda(2);
  const int nvk = std::max(phase.Nvk, 0);
  const int jbt = std::abs(phase.Jbt);
  const bool y_flag = !phase.Nvk_Sign_Flag.empty() && phase.Nvk_Sign_Flag[0] == 'Y';
  const float dlim = phase.Pattern(p).D_Limit;

  // 1. offsets
  for (int k = ph; k <= pat.Phase.size(); ++k) {
    if (k == ph) pat.Phase(k).Phase_Ref_Count = 0;
  }
  const int s0 = Phase_Block_Start(job, p, ph);
  // Both offsets add up over the earlier phases of the pattern: after phases with 3 and 5 atoms,
  // phase 3 has an atom offset of 8.
  int code_base = phase.Special_Code_Base, atom_offset = 0;
  for (int k = 1; k < ph; ++k) {
    code_base += 5 * pat.Phase(k).Nsp_Ref;
    atom_offset += job.Phases(k).Nat;
  }
  // 2. satellite options
  float tk = 1.0e-4f, mk = 1.0f;
  if (y_flag && phase.Second_K_Option != 0) {
    // This option compares satellites ten times more finely and gives each candidate the number of
    // propagation vectors as its weight.
    tk = 1.0e-5f;
    mk = static_cast<float>(nvk);
  }
  // 3. limits
  const int npts = pat.NPTS;
  // Mean step of the abscissa. With fewer than two points, or no abscissa loaded, it is 0, and g0
  // below becomes 0 too.
  const float delta = npts > 1 && ra.TXV.size() > 0 ? (ra.TXV(npts, p) - ra.TXV(1, p)) / static_cast<float>(npts - 1)
                                                    : 0.0f;
  const float vol = phase.Cell.cell_vol;
  float smin = 0.0f, smax = 0.0f, xmin = pat.Thmin, xmax = pat.Thmax, g0 = 0.0f, dmax = 0.0f, dmin = 0.0f;
  switch (pat.Uni) {
    case 0: {
      smin = std::max(korv::sind_sp(pat.Thmin / 2.0f) / l1, 0.001f);
      // theta' = Thmax/4, the width estimate at half the largest Bragg angle
      const float th = pat.Thmax / 4.0f * 0.017453293f;
      const float tn = std::tan(th), cs = std::cos(th);
      const float h2 = v(3) * tn * tn + v(4) * tn + v(5) + v(34) / (cs * cs);
      // The width polynomial can turn negative for some parameters; the tiny positive floor then
      // replaces the square root.
      float h0 = h2 < 1.0e-20f ? 1.0e-10f : std::sqrt(std::max(h2, 0.0f));
      if (pp.Npr == 7) {
        float h = 0.0f, eta = 0.0f;
        hooks.TCH_FWHM_Eta(h0, v(15) * tn + v(16) / cs, h, eta);
        h0 = h;
      }
      // Widens the upper end so that peaks centred beyond the last point still contribute their
      // tails. Wdt = 10 and a width of 0.1 give 3 degrees, or 6 with propagation vectors. Short
      // wavelengths halve this and long ones triple it.
      float ext = (nvk != 0 ? 6.0f : 3.0f) * pat.Wdt * h0;  // degrees 2-theta
      if (l1 < 0.5f) ext *= 0.5f;
      if (l1 > 2.5f) ext *= 3.0f;
      if (jbt == 2 && phase.Nat == 0) ext = 0.0f;
      // theta_max, its extension and the limit all in degrees of theta
      constexpr float theta_limit = 1.569051f * 57.29578f;
      // Capped just under 90 degrees (1.569051 rad is 89.9), because past 90 the sine falls again
      // and a wider range would give a smaller smax.
      smax = korv::sind_sp(std::min(pat.Thmax / 2.0f + ext / 2.0f, theta_limit)) / l1;
      xmax = std::min(pat.Thmax + ext, 179.0f);
      xmin = pat.Thmin;
      // With two wavelengths the range must hold what either of them brings in: the longer one
      // sets the lower s limit and the shorter one the upper.
      if (l2 > l1) smin *= l1 / l2;
      if (l2 > 0.0f && l2 < l1) smax *= l1 / l2;
      if (dlim > 0.001f) smax = std::min(smax, 0.5f / dlim);
      g0 = delta * vol * 0.8772982f / (l1 * l1 * l1);
      break;
    }
    case 1: {
      float t0 = pat.Thmin;
      // A range that starts inside the first excluded region begins in effect at the end of that
      // region.
      if (pat.Nex > 0 && t0 >= pat.LowT(1) && t0 <= pat.HighT(1)) t0 = pat.HighT(1);
      const float dt1 = pat.Npr == 10 ? pat.Dtt1t : pat.Dtt1;
      dmax = dt1 != 0.0f ? pat.Thmax / dt1 : Unbounded_D;
      float d0 = pat.Dtt1 != 0.0f ? t0 / pat.Dtt1 : 0.0f;
      // A margin below the shortest d, growing with d: 0.45 becomes 0.40 and 1.0 becomes 0.85. The
      // floor of 0.1 A that follows keeps smax at 5 or less, and the user's limit comes last so
      // that the margin cannot undercut it.
      d0 -= d0 < 0.5f ? 0.05f : d0 < 0.6f ? 0.08f : d0 < 0.7f ? 0.1f : 0.15f;
      d0 = std::max(d0, 0.1f);
      if (dlim > 0.001f) d0 = std::max(d0, dlim);
      smax = 0.5f / d0;
      smin = 0.0f;
      xmin = pat.Dtt1 * d0;
      xmax = pat.Thmax;
      g0 = pat.Dtt1 != 0.0f ? delta * vol * 12.566371f / pat.Dtt1 : 0.0f;
      break;
    }
    case 2: {
      float e1 = pat.Thmax;
      // Energy runs against d, so here the last excluded region matters: a range that ends inside
      // it is cut back to its lower edge, which raises the smallest d.
      if (pat.Nex > 0 && e1 >= pat.LowT(pat.Nex) && e1 <= pat.HighT(pat.Nex)) e1 = pat.LowT(pat.Nex);
      dmax = pat.Thmin > 0.0f ? pat.Dtt1 / pat.Thmin : Unbounded_D;
      const float d0 = e1 > 0.0f ? pat.Dtt1 / e1 : 0.0f;
      // An unbounded dmax gives 0.5 / infinity = 0, hence no lower limit on s.
      smin = dmax > 0.0f ? 0.5f / dmax : 0.0f;
      smax = d0 > 0.0f ? 0.5f / d0 : 0.0f;
      if (dlim > 0.001f) smax = std::min(smax, 0.5f / dlim);
      g0 = pat.Dtt1 != 0.0f ? delta * vol * 12.566371f / pat.Dtt1 : 0.0f;
      break;
    }
    // These abscissas are proportional to s, so the limits follow by division alone. In case 4 the
    // abscissa is 2s = 1/d: a Thmax of 0.5 gives s = 0.25, or d = 2 A.
    case 3: smin = pat.Thmin / 12.566371f; smax = pat.Thmax / 12.566371f; break;
    case 4: smin = pat.Thmin / 2.0f; smax = pat.Thmax / 2.0f; break;
    default: break;
  }
  // d limits of the summary from the s limits; time of flight keeps its
  // largest d from the range (its s_min of 0 bounds no d)
  if (pat.Uni != 1) dmax = smin > 0.0f ? 0.5f / smin : Unbounded_D;
  dmin = smax > 0.0f ? 0.5f / smax : Unbounded_D;

  // 4. the symmetry used
  korv::Space_Group_Type grp;
  // A given Shubnikov group takes precedence over the other choices. grp then stays unset, and
  // generation must go through mag instead.
  const bool shub = phase.Shubnikov_Given;
  const korv::Magnetic_Space_Group_Type& mag = phase.Pcr.Magnetic_Group.Group;
  const std::string laue_line = " will be used to generate HKL for pattern# ";
  if (phase.Isy != 0 && !shub) {
    // a magnetic phase given as "P 1" (A, B, C, I, F, R) is generated, and
    // named from now on, with the centrosymmetric "P -1"
    const std::string tr(korv::trimmed(phase.Space_Group_Symbol));
    if ((jbt == 1 || jbt == 5 || jbt == 10) && tr.size() == 3 && tr[1] == ' ' && tr[2] == '1' &&
        std::string_view("PABCIFR").find(tr[0]) != std::string_view::npos) {
      korv::set_text(phase.Space_Group_Symbol, korv::fixed_text(std::string(1, tr[0]) + " -1", 20));
    }
    korv::Set_SpaceGroup(phase.Space_Group_Symbol, grp);
    listing("(a,a,a,i2)", " => Laue symmetry ", grp.Laue_Class, laue_line, p);
  } else if (phase.Time_Reversal != 0 && (jbt == 10 || jbt == 15)) {
    // A blank lattice letter counts as primitive. Leaving out the group's own glide and screw
    // conditions keeps reflections that they would forbid in the nuclear pattern but that a
    // magnetic structure may show.
    const char lat = phase.SpG.Lattice_Letter.empty() ? 'P' : phase.SpG.Lattice_Letter[0];
    korv::Set_SpaceGroup(Lattice_Only_Symbol(lat, phase.SpG.Laue_Class), grp);
    listing("(a,a,a,i2)", " => Laue symmetry ", grp.Laue_Class, laue_line, p);
    listing("(a)", " => Only Lattice reflection conditions are considered (magnetic phase)");
  } else if (shub) {
    const std::string symbol(korv::trimmed(mag.bns_symbol.substr(0, std::min<size_t>(34, mag.bns_symbol.size()))));
    listing("(a,a,a,i2)", " => Full List of symmetry operators for the Shubnikov group ", symbol, laue_line, p);
  } else {
    grp = phase.SpG;
    listing("(a,a,a,i2)", " => Laue symmetry ", grp.Laue_Class, laue_line, p);
  }

  // 5. generation
  korv::Array1<korv::Reflect_Type> list(std::max(max_reflx, 1));
  int ng = 0;
  // a Shubnikov group gives its classes with their nuclear/magnetic tag
  // (no lower limit: the range test below drops what lies under s_min).
  // The whole sphere is generated: a list bounded by the reflection limit
  // would lose the classes of a high-angle range; a range that holds too
  // many stops below as for every phase.
  if (shub) {
    // Generates a little beyond smax; the range test in emit removes the surplus.
    korv::hkl_gen_shub(phase.Cell, mag, smax + 0.1f, ng, list);
  } else {
    korv::hkl_gen(phase.Cell, grp, true, smin, smax, ng, list);
  }

  // 6. summary
  listing("(a,f8.4,a,f8.4,a)", " => Reflections generated between S(1/d)min:", dmax > 0 ? 1.0f / dmax : 0.0f,
          " A-1 and S(1/d)max:", dmin > 0 ? 1.0f / dmin : 0.0f, " A-1");
  listing("(a,f8.4,a,f8.4,a)", " =>                                    dmax:", dmax, " A   and      dmin:", dmin, " A");
  listing("(a,i6)", " => The number of reflections generated is: ", ng);
  listing("(a,f10.4)", " => The max. scatt. variable (gen.ref.) is: ", xmax);
  if (phase.Isy != 0) {
    if (shub ? pp.Irf < 0 : pp.Irf == -1) {
      listing("(a)", " => (hkl) progenitors generated from space group symbol");
      listing("(a)", "     a file with hkl-satellites relevant to the present model");
      listing("(a)", "     will be written");
    } else if (!shub && pp.Irf == 0) {
      listing("(a)", " => A new file with relevant HKLs for the present model will be written");
      listing("(a)", "    because isym/=0");
    }
  }
  if (dlim > 0.001f) {
    listing("(a,f10.5,a)", " => Generation of reflections limited by user to d > dmin: ", dlim, " Angstroms");
    if (pat.Uni == 0) {
      // The user's d limit is carried over to the abscissa limit as well, since candidates are
      // completed against x_min and x_max. For 1.54 A and d = 2.5 A, 2theta ends near 35.9
      // degrees.
      xmax = std::min(xmax, 2.0f * korv::asind_sp(l1 * 0.5f / dlim));
      listing("(a,f10.4,a)", "                                         2Theta(max) = ", xmax, " degrees ");
    } else if (pat.Uni == 1) {
      xmin = std::max(xmin, dlim * pat.Dtt1);
      listing("(a,f10.4,a)", "                                         T.O.F.(min) = ", xmin, " micro-seconds ");
    } else if (pat.Uni == 2) {
      xmax = std::min(xmax, pat.Dtt1 / dlim);
      listing("(a,f10.4,a)", "                                         Energy(max) = ", xmax, " KeV ");
    }
  }

  // 7. expansion and selection
  Satellite_Grid buffer;
  buffer.tol = tk;
  if (nvk > 0) buffer.size_for(max_reflx);
  int n = s0;
  // Treats a vector as met when its opposite is stored, and normally also when it is stored
  // itself. With k = (0 0 1/2), the parent (0 0 -1) gives (0 0 -1/2), the opposite of the origin
  // satellite, and is dropped. Under the second option only the opposite counts, so equal vectors
  // are kept.
  auto coincides = [&](const korv::Vec3f& hp) {
    if (buffer.find(korv::Vec3f{{-hp(1), -hp(2), -hp(3)}})) return true;
    return !(y_flag && phase.Second_K_Option != 0) && buffer.find(hp);
  };
  // Takes the parent's indices h k l and the full vector hp, applies the s range except to origin
  // satellites, and hands the candidate to Complete_Reflection.
  auto emit = [&](int h, int k, int l, const korv::Vec3f& hp, int j, int mult, bool origin) {
    const float s = korv::hs_r(hp, phase.Cell);
    if (!origin && (s > smax || s < smin)) return;
    if (n > max_reflx - 2) {
      listing("(i6,a)", max_reflx, "  Too many reflections");
      too_many(max_reflx);
    }
    Reflection_Candidate c;
    c.h = h;
    c.k = k;
    c.l = l;
    c.hp = hp;
    c.j = j;
    c.mult = mult;
    c.s = s;
    c.weight = mk;
    c.code_base = code_base;
    c.x_min = xmin;
    c.x_max = xmax;
    c.g0 = g0;
    c.atom_offset = atom_offset;
    c.keep_out_of_range = true;
    // The completion moves n by what it stores, so the loop below records hp only for entries that
    // were really added; a rejected candidate cannot hide a later equal one.
    const int before = n;
    Complete_Reflection(p, ph, c, n, hooks, job, ra);
    if (nvk > 0) {
      for (int e = before; e < n; ++e) {
        if (buffer.count >= max_reflx) too_many(max_reflx);
        buffer.insert(hp);
      }
    }
  };
  for (int r = 1; r <= ng; ++r) {
    const auto& ref = list(r);
    const int h = ref.h(1), k = ref.h(2), l = ref.h(3);
    if (r == 1 && nvk > 0) {
      for (int j = 1; j <= nvk; ++j) {
        const korv::Vec3f kv{{phase.Kvec_Values(j, 1), phase.Kvec_Values(j, 2), phase.Kvec_Values(j, 3)}};
        if (std::fabs(kv(1)) + std::fabs(kv(2)) + std::fabs(kv(3)) < 1.0e-5f) continue;
        emit(0, 0, 0, kv, j, y_flag ? 1 : 2, true);
      }
    }
    // Such indices do not fit the reflection code. Here they are passed over, whereas the
    // single-crystal generator stops the run.
    if (std::max({h, k, l}) > 127 || std::min({h, k, l}) < -128) continue;
    if (phase.Layer_Axis >= 1 && phase.Layer_Axis <= 3) {
      const int idx[3] = {h, k, l};
      const int a = phase.Layer_Axis - 1;
      const int nl = std::max(1, static_cast<int>(std::lround(phase.Layer_Period)));
      // Drops pure axial reflections whose index is not a multiple of the layer period: axis 3
      // with period 2 removes (0 0 3) and keeps (0 0 4). The remainders modulo 3 pick the other
      // two indices. A period below 1 counts as 1 and removes nothing.
      if (idx[(a + 1) % 3] == 0 && idx[(a + 2) % 3] == 0 && idx[a] % nl != 0) continue;
    }
    if (pp.Irf != -1) {
      const korv::Vec3f hp{{static_cast<float>(h), static_cast<float>(k), static_cast<float>(l)}};
      // The fifth argument is the propagation vector's number for satellites; a parent passes 0
      // or, under a Shubnikov group, its tag.
      if (!(nvk > 0 && buffer.count > 0 && coincides(hp))) emit(h, k, l, hp, shub ? ref.tag : 0, ref.mult, false);
    }
    // Both signs of the parent are tried for each vector, and coincides removes the repeats.
    // Without propagation vectors the inner loop does not run.
    for (int sigma : {1, -1}) {
      for (int j = 1; j <= nvk; ++j) {
        korv::Vec3f hp{{static_cast<float>(sigma * h), static_cast<float>(sigma * k), static_cast<float>(sigma * l)}};
        for (int c = 1; c <= 3; ++c) hp(c) += phase.Kvec_Values(j, c);
        if (buffer.count > 0 && coincides(hp)) continue;
        emit(sigma * h, sigma * k, sigma * l, hp, j, ref.mult, false);
      }
    }
  }

  // 8. end
  pp.Phase_Ref_Count = n - s0;
  if (dlim > 0.001f) listing("(a,i6)", " => The effective number of generated reflections is: ", n - s0);
  Sort_Pattern_Reflections(p, max_reflx, ph, ra, job);
}

}  // namespace refine
