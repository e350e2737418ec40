#include "layerfault_atom_checks.h"

#include <cmath>

#include "korv_io_format.h"

namespace layerfault {

namespace {

// Difference of two fractions reduced to the nearest lattice image.
// x or y into [0, 1): u = 1 + x - trunc(x), u - trunc(u); 0 within 1e-5 of 1.
double reduced(double x) {
  double u = 1.0 + x - std::trunc(x);
  u -= std::trunc(u);
  return 1.0 - u < 1.0e-5 ? 0.0 : u;
}

}  // namespace

int CHECK_ATOM_OVERLAPS() {
  const Engine_State& e = engine;
  engine_line(" => Checking for conflicts in atomic positions . . .");
  // Positions as fractions, also once they are scaled by 2 pi.
  const double to_fraction = e.atoms_scaled ? 1.0 / e.two_pi : 1.0;
  int errors = 0;
  for (int m = 1; m <= e.n_layer_types; ++m) {
    const int n = e.layer_n_atoms(m);
    const bool centro = e.layer_symmetry(m) == LAYER_CENTRO;
    const int entries = centro ? 2 * n : n;
    // Entry q: atom q, or for q > n the inverted image of atom q - n.
    auto pos = [&](int q, int c) {
      const double v = e.atom_pos(q > n ? q - n : q, m)(c) * to_fraction;
      return q > n ? -v : v;
    };
    for (int p = 1; p <= entries; ++p) {
      for (int q = p + 1; q <= entries; ++q) {
        // plain differences of the reduced values, no wrap-around
        const double dx = reduced(pos(p, 1)) - reduced(pos(q, 1)), dy = reduced(pos(p, 2)) - reduced(pos(q, 2));
        const double dz = pos(p, 3) - pos(q, 3);
        if (std::abs(dx) * e.cell_a > 0.1 || std::abs(dy) * e.cell_b > 0.1 || std::abs(dz) * e.cell_c > 0.1) continue;
        const int ap = p > n ? p - n : p, aq = q > n ? q - n : q;
        const double occ = e.atom_occ(ap, m) + e.atom_occ(aq, m);
        if (occ - 1.0 <= 1.0e-4) continue;
        ++errors;
        engine_line(korv::io::fmt("(a,a,a,i3,a,a,a,a,i3,a)", " WARNING: Atom ", e.atom_name(ap, m), " (number ",
                                  e.atom_number(ap, m), ")", " and atom ", e.atom_name(aq, m), " (number ",
                                  e.atom_number(aq, m), ")"));
        engine_line(korv::io::fmt("(a,i2)", std::string(10, ' ') +
                                                (q > n ? "(inverted) are too close in layer " : "are too close in layer "),
                                  m));
        engine_line(korv::io::fmt("(a,g12.5)", " Their combined occupancy is ", occ));
        if (errors > 100) {  // after the 101st block
          engine_line(korv::io::fmt("(a,i5)", "  => WARNING: Number of errors exceeds ", 100));
          return errors;
        }
      }
    }
  }
  // Layers reaching into the layer above them.
  auto z_range = [&](int t, double& lo, double& hi) {
    lo = 0.0;
    hi = 0.0;
    for (int a = 1; a <= e.layer_n_atoms(t); ++a) {
      const double z = e.atom_pos(a, t)(3) * to_fraction;
      const double zl = e.layer_symmetry(t) == LAYER_CENTRO ? std::min(z, -z) : z;
      const double zh = e.layer_symmetry(t) == LAYER_CENTRO ? std::max(z, -z) : z;
      if (a == 1 || zl < lo) lo = zl;
      if (a == 1 || zh > hi) hi = zh;
    }
  };
  for (int i = 1; i <= e.n_layers; ++i)
    for (int j = 1; j <= e.n_layers; ++j) {
      if (i == j || !e.can_stack(i, j)) continue;
      double lo_i, hi_i, lo_j, hi_j;
      z_range(e.layer_kind(i), lo_i, hi_i);
      z_range(e.layer_kind(j), lo_j, hi_j);
      if (e.layer_n_atoms(e.layer_kind(i)) == 0 || e.layer_n_atoms(e.layer_kind(j)) == 0) continue;
      if ((e.Rz_ij(i, j) - hi_i + lo_j) * e.cell_c <= -0.1)
        engine_line(korv::io::fmt("(a,i3,a,i3)", " WARNING: Atoms from layer", j, " extend into layer", i));
    }
  if (errors == 0) engine_line(" => No overlap of atoms has been detected");
  return errors;
}

}  // namespace layerfault
