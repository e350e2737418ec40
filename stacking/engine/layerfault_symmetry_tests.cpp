/*
 * Finds or confirms the diffraction point group by comparing the intensity at random reflections
 * with that at the positions a rotation or mirror maps them to. SYMMETRY_STEP lets GET_SYM search
 * for the group or CHK_SYM test a given one, and CHK_SYM turns to GET_SYM when the cell rules the
 * group out. Both use TST_ROT and TST_MIR, which draw the points and have trial judge each set.
 * One seed runs through a whole search, so its draws are repeatable. Spread and mirror results
 * collect in the engine state, and a failed intensity travels up through ok.
 */
#include "layerfault_symmetry_tests.h"

#include <cmath>

#include "korv_io_format.h"
#include "layerfault_intensity.h"
#include "layerfault_symmetry_setup.h"

namespace layerfault {

namespace {

// Draws before a test gives up: a sampling range that holds no usable
// reflection (sym_l_bound <= 0.01, or every point beyond sym_max_angle)
// cannot stall the run.
constexpr int kMaxDraws = 100000;

// The tolerance is a fraction of the target angle: 5e-4 allows 0.045 degrees about 90, and 1e-6
// only 0.00009.
bool right_angled(double tol) { return std::abs(engine.cell_gamma - engine.pi / 2) < tol * engine.pi / 2; }
bool hexagonal(double tol) { return std::abs(engine.cell_gamma - 2 * engine.pi / 3) < tol * 2 * engine.pi / 3; }
bool equal_sided() { return std::abs(engine.cell_a - engine.cell_b) <= 5e-7 * (engine.cell_a + engine.cell_b); }

// The deviate is below 1, so the result runs from 0 to bound inclusive: with bound 2, a deviate of
// 0.99 gives int(2.97) = 2. Negative indices arise only in the mapped points.
int draw_index(int bound, int& seed) { return static_cast<int>((bound + 1) * UNIFORM_RANDOM(seed)); }

// One trial over the points (h(i), k(i), l); false with ok cleared on a
// failed intensity (its two lines written with the routine's name).
bool trial(const int* h, const int* k, int n, double l, const char* who, bool& ok, bool& pass) {
  // Passes when every intensity lies strictly within T of the mean. For 98 and 102 the mean is 100
  // and V is 2; a tolerance of 0.03 gives T = 3, so the pair passes and max_variation rises to at
  // least 0.02. The array holds four values, the largest n that TST_ROT admits.
  Engine_State& e = engine;
  double I[4], M = 0.0;
  for (int i = 0; i < n; ++i) {
    I[i] = PNTINT(h[i], k[i], l, ok);
    if (!ok) {
      engine_line(std::string(who));
      engine_line(korv::io::fmt("(a,i3,a,i3,a,f7.2)", "   at h,k,l = ", h[i], ",", k[i], ",", l));
      return false;
    }
    M += I[i] / n;
  }
  double V = 0.0;
  for (int i = 0; i < n; ++i) V += std::abs(M - I[i]) / n;
  double T;
  // Below the threshold the limit is absolute, so small differences between very weak intensities
  // do not reject a symmetry, and such points leave max_variation alone. A stronger point raises
  // it even if the trial then fails, which is why GET_SYM saves and restores it.
  if (M >= e.sym_min_intensity) {
    T = e.sym_tolerance * M;
    if (M > 0.0) e.max_variation = std::max(e.max_variation, V / M);
  } else {
    T = e.sym_min_intensity;
  }
  pass = true;
  for (int i = 0; i < n; ++i) pass = pass && std::abs(M - I[i]) < T;
  return true;
}

// Draws l in (0.01, sym_l_bound]; false when no such l comes.
bool draw_l(double& l, int& seed, int& draws) {
  do {
    if (++draws > kMaxDraws) return false;
    l = engine.sym_l_bound * UNIFORM_RANDOM(seed);
  } while (std::abs(l) <= 0.01);
  return true;
}

bool within_angle(int h, int k, double l) {
  // This is sin(theta); the comparison with 1 comes first so that asin never receives a larger
  // argument.
  const double st = engine.lambda1 * std::sqrt(recip_d2(h, k, l)) / 2.0;
  return st <= 1.0 && 2.0 * std::asin(st) <= engine.sym_max_angle;
}

void out_of_draws(const char* test) {
  // Only a warning: ok stays as it was and the calling test returns false, so the symmetry counts
  // as not found.
  engine_line(std::string(" => WARNING: no reflection within the sampling range for ") + test);
}

}  // namespace

bool TST_ROT(int n, int& seed, bool& ok) {
  Engine_State& e = engine;
  if (n < 2 || n > 4) return false;
  bool all = true;
  // Shared by all trials of this test and raised by both the index and the l draws, so the limit
  // holds for the whole call.
  int draws = 0;
  for (int t = 1; t <= e.n_sym_trials; ++t) {
    int h, k;
    double l;
    for (;;) {
      do {
        // Row (0, 0) is excluded because a rotation maps it onto itself and the comparison would
        // pass for any structure.
        if (++draws > kMaxDraws) return out_of_draws("a rotation axis"), false;
        h = draw_index(e.sym_h_bound, seed);
        k = draw_index(e.sym_k_bound, seed);
      } while (h == 0 && k == 0);
      if (!draw_l(l, seed, draws)) return out_of_draws("a rotation axis"), false;
      if (within_angle(h, k, l)) break;
    }
    int hs[4], ks[4];
    hs[0] = h;
    ks[0] = k;
    if (n == 2) {
      hs[1] = -h;
      ks[1] = -k;
    } else if (n == 3) {
      // On hexagonal axes (1, 0) goes to (-1, 1) and (0, -1).
      hs[1] = -h - k;
      ks[1] = h;
      hs[2] = k;
      ks[2] = -h - k;
    } else {
      // On square axes (2, 1) goes to (-2, -1), (-1, 2) and (1, -2).
      hs[1] = -h;
      ks[1] = -k;
      hs[2] = -k;
      ks[2] = h;
      hs[3] = k;
      ks[3] = -h;
    }
    bool pass = false;
    if (!trial(hs, ks, n, l, " => ERROR in intensity calculation in TST_ROT", ok, pass)) return false;
    // Trials go on after a rejection, so the verdict of one does not change how many random
    // numbers the test consumes.
    all = all && pass;
  }
  return all && e.n_sym_trials > 0;
}

bool TST_MIR(int m, int& seed, bool& ok) {
  Engine_State& e = engine;
  if (m < 1 || m > 3) return false;
  const bool rect = right_angled(5e-4), hex = hexagonal(5e-4);
  // The index rules for mirrors 1 and 2 exist only for angles of 90 and 120 degrees; mirror 3
  // swaps h and k at any angle.
  if (m != 3 && !rect && !hex) return false;
  bool all = true;
  int draws = 0;
  for (int t = 1; t <= e.n_sym_trials; ++t) {
    int h = 0, k = 0;
    double l;
    for (;;) {
      // The inner loops redraw until the point lies off the mirror: k = 0 for mirror 1, h = 0 for
      // mirror 2 and h = k for mirror 3 would be compared with themselves.
      if (m == 1) {
        h = draw_index(e.sym_h_bound, seed);
        do {
          if (++draws > kMaxDraws) return out_of_draws("a mirror"), false;
          k = draw_index(e.sym_k_bound, seed);
        } while (k == 0);
      } else {
        k = draw_index(e.sym_k_bound, seed);
        do {
          if (++draws > kMaxDraws) return out_of_draws("a mirror"), false;
          h = draw_index(e.sym_h_bound, seed);
        } while (m == 2 ? h == 0 : h == k);
      }
      if (!draw_l(l, seed, draws)) return out_of_draws("a mirror"), false;
      if (within_angle(h, k, l)) break;
    }
    int hs[2] = {h, 0}, ks[2] = {k, 0};
    if (m == 1) {
      // With hexagonal axes (1, 1) maps to (2, -1) here and to (-1, 2) under mirror 2; h*h + h*k +
      // k*k stays 3 in both cases.
      hs[1] = rect ? h : h + k;
      ks[1] = -k;
    } else if (m == 2) {
      hs[1] = -h;
      ks[1] = rect ? k : h + k;
    } else {
      hs[1] = k;
      ks[1] = h;
    }
    bool pass = false;
    if (!trial(hs, ks, 2, l, "ERROR in intensity calculation in TST_MIR", ok, pass)) return false;
    all = all && pass;
  }
  return all && e.n_sym_trials > 0;
}

int GET_SYM(bool& ok) {
  Engine_State& e = engine;
  int seed = -1;
  e.max_variation = 0.0;
  auto rot = [&](int n, bool& found) {
    const double saved = e.max_variation;
    found = TST_ROT(n, seed, ok);
    if (!ok) {
      engine_line("ERROR in GET_SYM: error returned by TST_ROT");
      engine_line(korv::io::fmt("(a,i2,a)", "      while testing for ", n, "-fold axis."));
      return false;
    }
    // A rejected axis must not leave its large spread in the reported variation, so the earlier
    // value returns.
    if (!found) e.max_variation = saved;
    return true;
  };
  auto set = [&](const char* sym, int code) {
    e.point_group = sym;
    e.point_group.resize(12, ' ');
    return code;
  };
  bool two = false, three = false, four = false;
  if (!rot(2, two)) return 0;
  // Any other cell angle leaves only the twofold axis to decide; the mirrors are not tested and
  // their flags keep their values.
  if (!right_angled(1e-6) && !hexagonal(1e-6)) return two ? set("2/M(1)", 2) : set("-1", 1);
  if (equal_sided()) {
    if (hexagonal(1e-6)) {
      if (!rot(3, three)) return 0;
    } else if (right_angled(1e-6) && two && !three) {
      if (!rot(4, four)) return 0;
    }
  }
  const bool six = two && three;
  bool mirrors[3];
  for (int m = 1; m <= 3; ++m) {
    const double saved = e.max_variation;
    mirrors[m - 1] = TST_MIR(m, seed, ok);
    if (!ok) {
      engine_line("ERROR in GET_SYM: error returned by TST_MIR");
      engine_line(m == 1 ? "   while testing for mirror about the a - c plane"
                         : "   while testing for mirror about the b - c plane");
      return 0;
    }
    if (!mirrors[m - 1]) e.max_variation = saved;
  }
  e.mirror_hl = mirrors[0];
  e.mirror_kl = mirrors[1];
  e.mirror_diag = mirrors[2];
  const bool any = e.mirror_hl || e.mirror_diag;
  // Exactly one of the two mirrors rules out the higher groups. Without a twofold axis the result
  // is code 3, and SET_WEDGE reads the flags to see which mirror it was.
  if (e.mirror_hl != e.mirror_kl) return two ? set("2/M(1)", 2) : set("2/M(2)", 3);
  // Six must be asked before three, since a sixfold axis is recorded as twofold and threefold
  // together.
  if (six) return any ? set("6/MMM", 10) : set("6/M", 9);
  if (four) return any ? set("4/MMM", 8) : set("4/M", 7);
  if (three) return any ? set("-3M", 6) : set("-3", 5);
  if (!two) return set("-1", 1);
  if (any && right_angled(1e-6)) return set("MMM", 4);
  return set("2/M(1)", 2);
}

namespace {

std::string trimmed(const std::string& s) {
  const size_t e = s.find_last_not_of(' ');
  return e == std::string::npos ? "" : s.substr(0, e + 1);
}

// Writes 0.02 as one part in 50 and 0.25 as one part in 4.0. Values up to 1e-6, zero included,
// take the last branch and are never divided by.
void tolerance_line(double v, const std::string& lead) {
  if (v > 1e-6 && v <= 0.1) {
    engine_line(korv::io::fmt("(a,i6)", lead + "with a tolerance of one part in ", nint(1.0 / v)));
  } else if (v > 0.1) {
    engine_line(korv::io::fmt("(a,f4.1)", lead + "with a tolerance of one part in ", 1.0 / v));
  } else {
    engine_line(lead + "with a tolerance better than one part in a million.");
  }
}

}  // namespace

void CHK_SYM(bool& ok) {
  Engine_State& e = engine;
  const int code = e.symmetry_code;
  // Other codes, such as the axial 11, return with ok and the state untouched.
  if (code < 1 || code > 10) return;
  int seed = -1;
  const bool rect = right_angled(1e-6), hex = hexagonal(1e-6), eq = equal_sided();
  bool contradiction = false;
  if (code >= 5 && !eq) {
    engine_line(korv::io::fmt("(a,f7.3,a,f7.3,a)", "The cell a and b dimensions, ", e.cell_a, " Angstroms by ", e.cell_b,
                              " Angstroms,"));
    engine_line("   are inconsistent with point group symmetry '" + trimmed(e.point_group) + "'");
    contradiction = true;
  } else if ((code == 4 && !rect) || ((code == 5 || code == 6 || code == 9 || code == 10) && !hex) ||
             ((code == 7 || code == 8) && !rect)) {
    engine_line(korv::io::fmt("(a,f7.3,a)", "The cell angle of", e.cell_gamma * e.rad2deg, " degrees,"));
    engine_line(" is inconsistent with point group symmetry '" + trimmed(e.point_group) + "'");
    contradiction = true;
  }
  if (contradiction) {
    engine_line("Re-evaluating diffraction symmetry");
    e.max_variation = 0.0;
    const int found = GET_SYM(ok);
    if (!ok) {
      engine_line("ERROR in CHK_SYM");
      return;
    }
    e.symmetry_code = found;
    engine_line("Diffraction point symmetry is found to be '" + trimmed(e.point_group) + "'");
    // A group found anew is reported with the tolerance the trials used, a confirmed one further
    // down with the largest spread measured.
    tolerance_line(e.sym_tolerance, "  ");
    return;
  }
  auto rot = [&](int n) {
    const bool r = TST_ROT(n, seed, ok);
    return r;
  };
  auto mir = [&](int m) {
    const bool r = TST_MIR(m, seed, ok);
    // A failed intensity also returns false, so the flag is stored only while ok holds.
    if (ok) (m == 1 ? e.mirror_hl : m == 2 ? e.mirror_kl : e.mirror_diag) = r;
    return r;
  };
  switch (code) {
    case 1: e.max_variation = 0.0; break;
    case 2: rot(2); break;
    case 3: if (ok) mir(1); if (ok) mir(2); break;
    case 4: rot(2); if (ok) mir(1); if (ok) mir(2); break;
    case 5:
    case 6: rot(3); if (ok) mir(1); if (ok) mir(3); break;
    case 7: rot(4); break;
    // The second test of ok is needed because mir(1) returns false both for an absent mirror and
    // for a failure; mirror 3 is tried only in the first case.
    case 8: rot(4); if (ok && !mir(1) && ok) mir(3); break;
    case 9: rot(2); if (ok) rot(3); break;
    case 10: rot(2); if (ok) rot(3); if (ok && !mir(1) && ok) mir(3); break;
    default: break;
  }
  if (!ok) {
    engine_line("ERROR in CHK_SYM");
    return;
  }
  engine_line(" => The diffraction data fits the point group symmetry '" + trimmed(e.point_group) + "'");
  tolerance_line(e.max_variation, "   ");
}

void SYMMETRY_STEP(bool& ok) {
  Engine_State& e = engine;
  if (e.symmetry_code == -1) {
    const int code = GET_SYM(ok);
    if (!ok) return;
    e.symmetry_code = code;
    engine_line(" => Diffraction point symmetry is " + (e.point_group + std::string(12, ' ')).substr(0, 12));
    // Code 1 has no symmetry to qualify, and a zero tolerance would be divided by. A tolerance of
    // 0.01 prints as one part in 100.
    if (code != 1 && e.sym_tolerance > 0.0)
      engine_line(korv::io::fmt("(a,i6)", "    to within a tolerance of one part in ", nint(1.0 / e.sym_tolerance)));
  } else {
    CHK_SYM(ok);
    if (!ok) return;
  }
  // Must precede SET_WEDGE, which consults the mirror flags for code 3 only once this is set. A
  // failed step returns earlier and leaves both flag and wedge as they were.
  e.symmetry_tested = true;
  SET_WEDGE();
}

}  // namespace layerfault
