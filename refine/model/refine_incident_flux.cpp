/*
 * Evaluates a pattern's incident spectrum from its Laue settings, by interpolating a table or
 * summing a polynomial. Both public functions test Spect_Table first and share the two helpers;
 * one returns the bare spectrum, the other scales it by a lambda^4 factor. Nothing is stored
 * between calls.
 */
#include "refine_incident_flux.h"

#include <algorithm>
#include <cmath>


namespace refine {

namespace {

float table_value(const Laue_Setup_Type& s, float x) {
  // Cut to what both arrays hold, so the 1-based reads below stay in range.
  const int n = std::clamp(s.Spect_Count, 0, std::min(s.Spect_X.size(), s.Spect_Value.size()));
  if (n < 1) return 0.0f;
  if (n < 2) return s.Spect_Value(1);
  const bool ascending = s.Spect_X(n) >= s.Spect_X(1);
  const bool past = ascending ? x >= s.Spect_X(n) : x <= s.Spect_X(n);
  if (past) return s.Spect_Value(n);
  // bisection in a table of either direction
  int lo = 1, hi = n;
  // lo starts at 1 and hi at n, so an x before the first point ends in interval 1 and is
  // extrapolated. For abscissae 4, 2, 1 and x = 3, mid = 2 moves hi to 2, leaving the interval 4
  // to 2.
  while (hi - lo > 1) {
    const int mid = (lo + hi) / 2;
    if ((x >= s.Spect_X(mid)) == ascending) {
      lo = mid;
    } else {
      hi = mid;
    }
  }
  const int j = lo;
  const float x1 = s.Spect_X(j), x2 = s.Spect_X(j + 1);
  // Equal abscissae would divide by zero below.
  if (!(x2 != x1)) return s.Spect_Value(j);
  return s.Spect_Value(j) + (x - x1) / (x2 - x1) * (s.Spect_Value(j + 1) - s.Spect_Value(j));
}

float polynomial(const Laue_Setup_Type& s, float x) {
  const int n = std::clamp(s.Spect_Count, 0, s.Spect_Value.size());
  if (n < 1) return 0.0f;
  float v = s.Spect_Value(1), xp = 1.0f;
  // xp is x^(i-1) when coefficient i is added.
  for (int i = 2; i <= n; ++i) {
    xp *= x;
    v += s.Spect_Value(i) * xp;
  }
  return v;
}

}  // namespace

float Pattern_Spectrum_Value(int p, float lambda, const Job_Model_Type& job) {
  const auto& s = job.Patterns(p).Laue;
  return s.Spect_Table == 1 ? table_value(s, lambda) : polynomial(s, lambda);
}

float Pattern_Spectrum_Lambda4(int p, float lambda, float x, const Job_Model_Type& job) {
  const auto& pat = job.Patterns(p);
  const float l2 = lambda * lambda;
  const float s = 0.5f * l2 * l2 * pat.Pattern_Values(9);
  if (pat.Laue.Spect_Table == 1) return s * table_value(pat.Laue, x);
  // Spect_Poly is tested here but not in Pattern_Spectrum_Value, which takes the polynomial
  // whenever there is no table.
  if (pat.Laue.Spect_Poly == 1) return s * polynomial(pat.Laue, x);
  return s;
}

}  // namespace refine
