// korv_geometry, orbits: symmetry classes of a point set.
#include "korv_geometry_orbits.h"

#include <algorithm>

#include "korv_crystallographic_symmetry.h"
#include "korv_text.h"

namespace korv {
namespace {

// d is a translation of the group's lattice; a "Z" lattice (or any letter
// that is not a standard one) is the group's own centring list.
bool group_lattice(const Vec3f& d, const Space_Group_Type& spg) {
  std::string l(trimmed(spg.Lattice_Letter));
  if (l.size() == 1 && std::string("PABCIRF").find(l[0]) != std::string::npos) return lattice_trans(d, l);
  return lattice_trans(d, "P") || lattice_trans(d, spg);
}

}  // namespace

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
        if (group_lattice(d, spg)) points.tag(l) = classes;
      }
    }
  }
}

}  // namespace korv
