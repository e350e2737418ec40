// Random direction local search.  Steps along random unit directions: a step
// that lowers the cost is doubled while it keeps doing so; the step is halved
// after every second direction that fails in both senses.
#include <cmath>

#include "korv_annealing_engine.h"
#include "korv_random.h"

namespace korv {

namespace {
constexpr int n_directions = 100;
constexpr int max_evaluations = 10000;
Array2<float> Direction_Table(anneal_max_par, n_directions, 0.0f);
Array1<float> Direction(anneal_max_par, 0.0f);
Array1<float> Trial;  // exactly n entries, resized when n changes
}  // namespace

void Random_Direction_Search(const Cost_Procedure& cost, int n, Array1<float>& x, float& f,
                             const Array1<float>& low, const Array1<float>& high, const Array1<int>& bcode,
                             const Array1<int>* codes) {
  cost(x, f);
  if (n < 1) return;
  n = std::min(n, anneal_max_par);
  if (Trial.size() != n) Trial.resize(n);
  float h = 0.001f;
  float rel = 1.0f;
  int count = 0;
  int fails = 0;
  float ft = 0.0f;

  auto moves = [&](int i) { return codes == nullptr || (*codes)(i) != 0; };
  // Trial point x + h d, put back within the limits, and its cost.
  auto trial = [&]() {
    for (int i = 1; i <= n; ++i) Trial(i) = moves(i) ? x(i) + h * Direction(i) : x(i);
    Apply_Boundary_Rules(n, Trial, low, high, bcode);
    cost(Trial, ft);
    ++count;
  };
  // Chain of successes from the trial just made; false when the search ends.
  auto chain = [&]() {
    do {
      for (int i = 1; i <= n; ++i) x(i) = Trial(i);
      h *= 2.0f;
      rel = ft != 0.0f ? (f - ft) / std::fabs(ft) : 1.0f;  // an improvement down to 0 is never small
      f = ft;
      trial();
    } while (ft < f);
    if (count > max_evaluations) return false;
    h = std::fabs(h) / 2.0f;
    return true;
  };

  for (;;) {
    // Step 2: 100 uniform numbers per parameter.
    for (int k = 1; k <= n_directions; ++k)
      for (int i = 1; i <= n; ++i) Direction_Table(i, k) = random_uniform();
    for (int k = 1; k <= n_directions; ++k) {
      // Step 3.1: a random unit direction.
      double len2 = 0.0;
      for (int i = 1; i <= n; ++i) {
        Direction(i) = moves(i) ? Direction_Table(i, k) - 0.5f : 0.0f;
        len2 += static_cast<double>(Direction(i)) * Direction(i);
      }
      if (len2 == 0.0) continue;
      float len = static_cast<float>(std::sqrt(len2));
      for (int i = 1; i <= n; ++i) Direction(i) /= len;
      // Steps 3.2-3.5: forward, then backward, then a chain on success.
      trial();
      if (ft < f) {
        if (!chain()) return;
        continue;
      }
      if (count > max_evaluations) return;
      h = -h;
      trial();
      if (ft < f) {
        if (!chain()) return;
        continue;
      }
      if (count > max_evaluations) return;
      if (++fails == 2) {
        fails = 0;
        h /= 2.0f;
        if (rel < 1.0e-5f || std::fabs(h) < 1.0e-5f) return;
      }
    }
  }
}

}  // namespace korv
