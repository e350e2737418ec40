/*
 * Keeps its own copy of the annealing search's plot points, sorted by x, and hands it out in place
 * of the job's pattern. Show_Search_Points refills the shared View and asks for a redraw, and
 * Search_Or_Job_Plot then points spans into View's vectors. The pattern it returns therefore holds
 * good only until the next refill. Clear_Search_Plot drops just the flag, so the buffers keep
 * their memory.
 */
#include "refine_search_plot.h"

#include <algorithm>
#include <vector>

namespace refine {
namespace {

// Copies, so that the plot never reads the search's buffers after they are gone.
struct Search_View {
  bool active = false;
  std::vector<float> x, y_obs, y_calc;
  std::vector<std::size_t> order;
  Plot_Pattern p;
};
Search_View View;

}  // namespace

void Show_Search_Points(int, const Anneal_Data& d) {
  Search_View& v = View;
  // A count larger than an array is cut to the array's size, and a negative one becomes 0, which
  // leaves the view inactive.
  const int points = std::min({d.plot_points, static_cast<int>(d.plot_x.size()), static_cast<int>(d.plot_obs.size()),
                               static_cast<int>(d.plot_calc.size())});
  const auto n = static_cast<std::size_t>(std::max(points, 0));
  // The plot takes its points in ascending x.
  v.order.resize(n);
  for (std::size_t i = 0; i < n; ++i) v.order[i] = i;
  std::stable_sort(v.order.begin(), v.order.end(),
                   [&d](std::size_t a, std::size_t b) { return d.plot_x[a] < d.plot_x[b]; });
  v.x.resize(n);
  v.y_obs.resize(n);
  v.y_calc.resize(n);
  for (std::size_t i = 0; i < n; ++i) {
    v.x[i] = d.plot_x[v.order[i]];
    v.y_obs[i] = d.plot_obs[v.order[i]];
    v.y_calc[i] = d.plot_calc[v.order[i]];
  }
  v.active = n > 0;
  if (v.active) Refresh_Plot(1);
}

const Plot_Pattern* Search_Or_Job_Plot(const Plot_Pattern* job) {
  Search_View& v = View;
  if (!v.active) return job;
  if (job) v.p = *job;
  v.p.x = std::span<const float>(v.x);
  v.p.y_obs = std::span<const float>(v.y_obs);
  v.p.y_calc = std::span<const float>(v.y_calc);
  v.p.Excluded.clear();
  v.p.Integrated = true;
  // An active view has at least one point, in ascending x, so the ends are the limits.
  v.p.Lower = v.x.front();
  v.p.Upper = v.x.back();
  return &v.p;
}

void Clear_Search_Plot() { View.active = false; }

}  // namespace refine
