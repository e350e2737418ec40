// korv_geometry, p1: P1_dist, neighbours over lattice translations and
// centring vectors of a whole-cell atom set.
#include "korv_geometry_p1.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "korv_geometry_images.h"
#include "korv_io_format.h"
#include "korv_io_units.h"
#include "korv_string_utilities.h"
#include "korv_text.h"

namespace korv {

namespace {

using io::fmt;
using io::write_line;

// Lists the neighbours of each atom in a cell by searching lattice and centring images only,
// without applying symmetry operators, so the atom set has to hold the whole cell already. P1_dist
// derives a ceiling on the neighbour count from dmax, then passes a callback to search_images that
// prints, counts and stores each accepted image. The distinct distances and the pair-count matrix
// build up over all atoms, and the matrix is printed last. A failure sets the module error and
// ends the run at once.
int nint_away(float x) { return static_cast<int>(x >= 0.0f ? std::floor(x + 0.5f) : -std::floor(-x + 0.5f)); }

}  // namespace

// The ceiling grows with the cube of dmax: 3.3 gives t = 3, v = 0.74048 * 27 = 19.99, rounded to
// 20, and a result of 60.
int P1_Max_Neighbours(float dmax) {
  const float t = dmax / 1.1f;
  const float v = ((0.74048f * t) * t) * t;
  // Beyond 7.0e8, three times the rounded value would approach the int limit, so a fixed large
  // ceiling is returned; NaN and infinity take this path too.
  if (!std::isfinite(v) || v > 7.0e8f) return 2100000000;
  return 3 * nint_away(v);
}

void P1_dist(float dmax, const Cell_Type& cell, const Space_Group_Type& spg, Cell_Atom_Neighbours_Type& ca,
             std::optional<int> lun_opt) {
  Init_Err_Geometry();
  const int natoms = ca.natoms;
  // Runs before the matrix is sized from natoms, so a negative count never reaches the allocation.
  if (natoms < 0 || ca.label.size() < natoms || ca.xyz.extent(2) < natoms || ca.xyz.extent(1) < 3 ||
      ca.n_neigh.size() < natoms) {
    set_geometry_error("Atom arrays of the atom set too small in P1_dist");
    return;
  }
  const bool listing = lun_opt.has_value() && *lun_opt > 0;
  const int lun = listing ? *lun_opt : 0;
  const int max_neigh = P1_Max_Neighbours(dmax);
  // Room of the set's neighbour rows and distinct-distance lists.
  const int row_room = std::min({ca.neigh_atom.extent(1), ca.neigh_dist.extent(1), ca.neigh_trans.extent(2)});
  const int row_atoms = std::min({ca.neigh_atom.extent(2), ca.neigh_dist.extent(2), ca.neigh_trans.extent(3)});
  // Value and label are written at the same index, so the shorter array sets the limit.
  const int dist_room = std::min(ca.dist_value.size(), ca.dist_label.size());

  Array2<int> matrix(natoms, natoms, 0);
  Vec3f q{}, reach{};
  geometry_images::search_box(cell, dmax, q, reach);
  const geometry_images::Lattice_Centring centring{spg};
  std::vector<Vec3f> pair;  // positions accepted for the current pair, central first
  pair.reserve(static_cast<size_t>(max_neigh > 0 && max_neigh < 1000000 ? max_neigh : 0) + 1);
  int ndist = 0;
  const std::string dashes = "    -------------------------------------------------------------------";

  for (int i = 1; i <= natoms; ++i) {
    const Vec3f xo{{ca.xyz(1, i), ca.xyz(2, i), ca.xyz(3, i)}};
    const std::string lab_i = fixed_text(ca.label(i), 6);
    int count = 0;
    if (listing) {
      write_line(lun, "");
      write_line(lun, "");
      write_line(lun, dashes);
      write_line(lun, fmt("(a,f8.4,a,a,3f8.4)", "    Distances less than", dmax, "  to atom: ", lab_i, xo(1), xo(2),
                          xo(3)));
      write_line(lun, dashes);
      for (int n = 0; n < 4; ++n) write_line(lun, "");
      write_line(lun, " Orig. extr.                    Distance     tx   ty   tz       x_ext   y_ext   z_ext");
      write_line(lun, "");
      write_line(lun, "");
    }
    for (int k = 1; k <= natoms; ++k) {
      const Vec3f xk{{ca.xyz(1, k), ca.xyz(2, k), ca.xyz(3, k)}};
      const std::string lab_k = fixed_text(ca.label(k), 6);
      // Restarted for each k, so positions accepted for one neighbour atom do not carry over to
      // the next.
      pair.clear();
      pair.push_back(xo);
      // Stops with the error set when an accepted image finds no room.
      const bool room = geometry_images::search_images(
          xk, xo, q, reach, dmax, cell.Cr_Orth_cel, centring, pair, [&](const Vec3f& p, float d, const Vec3f& tn) {
            if (listing) {
              std::string text = blank_text(40);
              frac_trans_1dig(tn, text);
              write_line(lun, fmt("(a,2i4,a,a,a,a,a,f10.4,a,t62,3F8.4)", " ", i, k, "   (", lab_i, ")-(", lab_k, "):",
                                  d, "  " + text, p(1), p(2), p(3)));
            }
            // Row i counts the images of atom k found around atom i.
            matrix(i, k) += 1;
            ++count;
            if (count > max_neigh) {
              set_geometry_error("Too many connected atoms! in sub. P1_dist");
              return false;
            }
            // Tested only when an image is accepted, so an atom beyond row_atoms that has no
            // neighbours raises no error.
            if (count > row_room || i > row_atoms) {
              set_geometry_error("Neighbour arrays of the atom set too small in P1_dist");
              return false;
            }
            ca.neigh_atom(count, i) = k;
            ca.neigh_dist(count, i) = d;
            for (int j = 1; j <= 3; ++j) ca.neigh_trans(j, count, i) = tn(j);
            bool known = false;
            for (int m = 1; m <= ndist && !known; ++m) {
              // A distance is new unless an entry within 0.001 has an equivalent species pair;
              // equal lengths between different species stay separate. The first distance found
              // represents its entry and is not averaged.
              known = std::fabs(d - ca.dist_value(m)) <= 0.001f && Equiv_Species_Pair(lab_i, lab_k, ca.dist_label(m));
            }
            if (!known) {
              if (ndist >= dist_room) {
                set_geometry_error("Neighbour arrays of the atom set too small in P1_dist");
                return false;
              }
              ++ndist;
              ca.dist_value(ndist) = d;
              ca.dist_label(ndist) = fixed_text(Get_Species_Pair(lab_i, lab_k), 20);
            }
            return true;
          });
      // Rows of earlier atoms stay filled, but n_neigh of this atom and n_dist keep their previous
      // values, so callers must check the error flag first.
      if (!room) return;
    }
    ca.n_neigh(i) = count;
  }
  ca.n_dist = ndist;

  if (!listing) return;
  write_line(lun, "");
  write_line(lun, "");
  write_line(lun, " -------------------");
  write_line(lun, " Neighbouring matrix");
  write_line(lun, " -------------------");
  write_line(lun, "");
  // Five blanks match the three-character row number and two spaces that start each row below,
  // keeping the columns aligned.
  std::string head = "     ";
  for (int k = 1; k <= natoms; ++k) head += fmt("(i3)", k);
  write_line(lun, head);
  for (int i = 1; i <= natoms; ++i) {
    std::string row = fmt("(i3)", i) + "  ";
    for (int k = 1; k <= natoms; ++k) row += fmt("(i3)", matrix(i, k));
    write_line(lun, row);
  }
  write_line(lun, "");
}

}  // namespace korv
