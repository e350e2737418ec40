// korv_geometry, orbits: symmetry classes of a point set.
#include "korv_geometry_orbits.h"

#include <algorithm>

#include "korv_crystallographic_symmetry.h"
#include "korv_geometry_images.h"
#include "korv_text.h"

namespace korv {

using geometry_images::group_lattice;

// Sorts points into symmetry classes by taking the first untagged point, applying each group
// operator to it, and tagging the untagged points that differ from an image by a lattice vector.
void Set_Orbit_Labels(const Space_Group_Type& spg, Point_Set_Type& points) {
  points.tag.fill(0);
  int n = std::min({points.npoints, points.tag.size(), points.x.cols()});
  int nops = std::clamp(spg.Multiplicity, 0, spg.SymOp.size());
  int classes = 0;
  for (int j = 1; j <= n; ++j) {
    if (points.tag(j) != 0) continue;
    points.tag(j) = ++classes;
    Vec3f xj{{points.x(1, j), points.x(2, j), points.x(3, j)}};
    for (int s = 1; s <= nops; ++s) {
      Vec3f y = modulo_lat_sp(applyso(spg.SymOp(s), xj));
      for (int l = 1; l <= n; ++l) {
        if (points.tag(l) != 0) continue;
        Vec3f d{{points.x(1, l) - y(1), points.x(2, l) - y(2), points.x(3, l) - y(3)}};
        // The difference is tested, not the coordinates, so unreduced input matches: z = 1.8 and z
        // = 0.8 differ by a whole cell.
        if (group_lattice(d, spg)) points.tag(l) = classes;
      }
    }
  }
}

}  // namespace korv
