// korv_geometry, distance and angle search with standard deviations.
#include "korv_geometry_survey.h"

#include <cmath>
#include <numbers>
#include <string>

#include "korv_crystal_metrics.h"
#include "korv_crystallographic_symmetry.h"
#include "korv_geometry_coordination.h"
#include "korv_geometry_distances.h"
#include "korv_geometry_restraints.h"
#include "korv_io_format.h"
#include "korv_io_units.h"
#include "korv_math_general.h"
#include "korv_string_utilities.h"
#include "korv_text.h"

namespace korv {

namespace {

// Short name of a label: its first 6 characters, with two blanks before a
// one-character label and one before a label of 2 to 5 characters.
std::string short_name(std::string_view label) {
  // "Zr" becomes " Zr   " and "O" becomes "  O   "; a blank label or one of six characters passes
  // through unchanged.
  std::string s = fixed_text(label, 6);
  const int n = len_trim(s);
  if (n == 1)
    s = "  " + s;
  else if (n >= 2 && n <= 5)
    s = " " + s;
  // One added blank and at most five characters make six, so this call pads and cuts nothing off.
  return fixed_text(s, 6);
}

// The 20 blanks give setnum_std a text to fill; 2.20403 with 0.0025 comes back as 2.204(3), which
// fits the a12 and a21 fields of the listing.
std::string value_sigma(float v, float s) {
  std::string text = blank_text(20);
  setnum_std(v, s, text);
  return text;
}

// One neighbour image of the current central atom.
struct Neighbour {
  // 1-based index into the atom list; op is likewise an index into the group's operator list.
  int atom = 0;
  int op = 0;
  Vec3f x{};   // fractional position of the image
  Vec3f sx{};  // standard deviations of the neighbour atom's coordinates
  Vec3f t{};   // lattice translation
  // Distance to the central atom, later used as a triangle side in the angle loop.
  float d = 0.0f;
  float sd = 0.0f;
};

}  // namespace

// Atoms are handled one at a time: the image search fills the atom's row of Coordination_Table and
// the work array neigh, then the angle loop reads neigh back. Restraint and CIF candidates gather
// in lists during both steps and are completed after the last atom.
void Write_Dist_Angle_Restraints(float dmax, float dmax_angles, const Cell_Type& cell, const Space_Group_Type& group,
                                 const Atom_List_Type& atoms, std::optional<int> listing_unit,
                                 std::optional<int> restraints_unit, std::optional<int> cif_unit,
                                 std::optional<std::string_view> restraints_file, std::optional<float> rdmax,
                                 std::optional<float> ramin) {
  // Must precede the opening calls, because the flag is read after them to tell whether the
  // opening failed.
  Init_Err_Geometry();
  const int natoms = atoms.natoms;
  const int nops = group.Multiplicity;
  int max_coor = 0;
  // Sets max_coor, the row capacity, which sizes the work arrays below; for dmax 3.0 it is 421.
  Allocate_Coordination_Table(natoms, nops, dmax, max_coor);

  const bool listing = listing_unit && *listing_unit > 0;
  const int lun = listing ? *listing_unit : 0;
  const bool angles = dmax_angles > 0.001f;
  const float r_dmax = rdmax ? *rdmax : dmax;
  const float r_amin = ramin ? *ramin : 45.0f;

  // Reused for each central atom, so only entries 1 to n_neigh belong to the current one.
  Array1<Neighbour> neigh(std::max(max_coor, 0));
  // One slot more than the neighbours need, since slot 1 holds the central atom.
  Array1<Vec3f> seen(std::max(max_coor, 0) + 1);
  // Derivatives of the cell's own crystal-to-Cartesian matrix: those of the
  // other frame would not match Cr_Orth_cel in an oblique cell.
  Array3<float> deriv(3, 3, 6, 0.0f);
  const bool frame_a = cell.frame_type == 'A' || cell.frame_type == 'a';
  get_deriv_orth_cell(cell, deriv, frame_a ? 'A' : 'C');

  Restraints_Lists_Type lists;
  Init_Restraints_Lists(lists, restraints_unit.has_value(), cif_unit.has_value());
  bool restraints = false;
  int run = 0;
  // If the opening fails, restraints stays false and run stays 0, and every later restraint step
  // is skipped.
  if (restraints_unit) restraints = Open_Restraints_File(*restraints_unit, restraints_file, group, lists);
  if (restraints) run = *restraints_unit;
  const bool cif = cif_unit.has_value();
  if (cif) Write_CIF_Geometry_Head(*cif_unit, group, lists);
  // An error of the opening stays reported; the rest of the survey runs.
  const bool open_failed = Geometry_Error_Flag;
  const std::string open_message = Geometry_Error_Message;

  // Search box: half-widths in cell translations and lattice-plane spacings.
  Vec3f plane_spacing{};
  // For dmax 3.0 and a length of 5.09 this is lround(0.589 + 2.5) = 3, so translations run from -3
  // to 3.
  Vec3i dmax_search{};
  for (int m = 1; m <= 3; ++m) {
    plane_spacing(m) = 1.0f / cell.rec_len(m);
    dmax_search(m) = static_cast<int>(std::lround(dmax / cell.cell_len(m) + 2.5f));
  }

  const std::string dash1 = "    -------------------------------------------------------------------";
  const std::string dash2 = "   -------------------------------------------------------";
  std::string angle_layout;
  if (angles && listing) {
    const std::string angle_record = "\"    (\",a,\")-(\",a,\")-(\",a,\"):\",a12/";
    angle_layout = "(" + angle_record + angle_record + angle_record + "\"         (\",a,\") :\",3f9.5,\"  (\",a,\") :\",3f9.5)";
    // The layout prints one record for each angle and then the positions of both neighbours.
    angle_layout = fixed_text(angle_layout, 160);
  }
  const double deg = 180.0 / std::numbers::pi;

  for (int i = 1; i <= natoms; ++i) {
    const Atom_Type& ai = atoms.atom(i);
    const Vec3f xo = ai.x;
    const Vec3f sxo = ai.x_std;
    const std::string nam = short_name(ai.label);
    if (listing) {
      io::write_fmt(lun, "(/,/,a)", dash1);
      io::write_fmt(lun, "(a,f8.4,a,a,3f8.4)", "    Distances less than", dmax, "  to atom: ", nam, xo(1), xo(2),
                    xo(3));
      io::write_fmt(lun, "(a,/,/)", dash1);
      io::write_fmt(lun, "(/,/,a,/,/)",
                    " Orig. extr. p.equiv.           Distance      x_ext   y_ext   z_ext  (tx,ty,tz)     Sym. op.");
    }
    // Counts over all atoms j, while n_seen below starts again for each j.
    int n_neigh = 0;
    for (int j = 1; j <= natoms; ++j) {
      const Atom_Type& aj = atoms.atom(j);
      const std::string nam1 = short_name(aj.label);
      const Vec3f sx1 = aj.x_std;
      int n_seen = 1;
      // Starting with the central atom's own position keeps it from being counted as its own
      // neighbour.
      seen(1) = xo;
      for (int k = 1; k <= nops; ++k) {
        const Vec3f xx = applyso(group.SymOp(k), aj.x);
        for (int t1 = -dmax_search(1); t1 <= dmax_search(1); ++t1)
          for (int t2 = -dmax_search(2); t2 <= dmax_search(2); ++t2)
            for (int t3 = -dmax_search(3); t3 <= dmax_search(3); ++t3) {
              const Vec3f tr{static_cast<float>(t1), static_cast<float>(t2), static_cast<float>(t3)};
              Vec3f x1{};
              for (int m = 1; m <= 3; ++m) x1(m) = xx(m) + tr(m);
              bool far = false;
              // The separation along a plane normal is never longer than the true distance, so
              // this cheap test drops no neighbour. A difference of 0.75 with spacing 5.09 gives
              // 3.82, beyond a dmax of 3.0.
              for (int m = 1; m <= 3 && !far; ++m) far = std::fabs(x1(m) - xo(m)) * plane_spacing(m) > dmax;
              if (far) continue;
              bool same = false;
              // Several operators can carry an atom on a special position to the same point; the
              // first one met is kept and the rest are dropped.
              for (int u = 1; u <= n_seen && !same; ++u)
                same = std::fabs(x1(1) - seen(u)(1)) + std::fabs(x1(2) - seen(u)(2)) +
                           std::fabs(x1(3) - seen(u)(3)) <=
                       0.001f;
              if (same) continue;
              float dd = 0.0f;
              float sdd = 0.0f;
              Distance_With_Sigma(cell, deriv, xo, x1, sxo, sx1, dd, sdd);
              if (dd > dmax || dd < 0.001f) continue;
              // Tested before the count goes up, so neither the table row nor neigh is written
              // past its capacity.
              if (n_neigh >= max_coor) {
                // The restraints file keeps its head and the help lines
                // written so far and is closed; the CIF block keeps its head.
                if (restraints) io::close_unit(run);
                set_geometry_error(" => Too many distances around atom: " + nam);
                return;
              }
              ++n_neigh;
              Coordination_Table.neighbour_index(n_neigh, i) = j;
              Coordination_Table.sym_operator(n_neigh, i) = k;
              Coordination_Table.distance(n_neigh, i) = dd;
              Coordination_Table.distance_sigma(n_neigh, i) = sdd;
              for (int m = 1; m <= 3; ++m) Coordination_Table.translation(m, n_neigh, i) = tr(m);
              seen(++n_seen) = x1;
              neigh(n_neigh) = Neighbour{j, k, x1, sx1, tr, dd, sdd};
              if (listing) {
                std::string ftr = blank_text(40);
                frac_trans_1dig(tr, ftr);
                io::write_fmt(lun, "(a,3i4,a,a,a,a,a,a12,3F8.4,a,t85,a)", " ", i, j, k, "  (", nam, ")-(", nam1,
                              "):", value_sigma(dd, sdd), x1(1), x1(2), x1(3), "  " + ftr,
                              std::string(trimmed(group.SymopSymb(k))));
              }
              // Candidates have already passed dmax, so an rdmax above dmax adds nothing.
              if (restraints && dd <= r_dmax)
                Restraints_Distance_Candidate(lists, group, ai.label, aj.label, k, tr, dd, sdd);
              if (cif) CIF_Bond_Candidate(lists, ai.label, aj.label, k, tr, dd, sdd);
            }
      }
    }
    // Stored once the search around atom i is complete.
    Coordination_Table.coord_number(i) = n_neigh;

    if (!angles) continue;
    if (restraints) Restraints_Angle_Help(run, ai.label, lists);
    if (listing) {
      io::write_fmt(lun, "(/,/,a)", dash2);
      io::write_fmt(lun, "(a,a,3f8.4)", "   -  Angles around atom: ", nam, xo(1), xo(2), xo(3));
      io::write_fmt(lun, "(a,/)", dash2);
    }
    // Each unordered pair is taken once: 8 neighbours give 28 pairs.
    for (int p = 1; p <= n_neigh; ++p) {
      const Neighbour& np = neigh(p);
      const float d1 = np.d;
      // Neighbours stand in the order found, not by distance, so a long one is skipped and the
      // loop goes on.
      if (d1 < 0.001f || d1 > dmax_angles) continue;
      const float s1 = np.sd;
      const std::string nam1 = short_name(atoms.atom(np.atom).label);
      for (int q = p + 1; q <= n_neigh; ++q) {
        const Neighbour& nq = neigh(q);
        const float d2 = nq.d;
        if (d2 < 0.001f || d2 > dmax_angles) continue;
        const float s2 = nq.sd;
        const std::string nam2 = short_name(atoms.atom(nq.atom).label);
        float d3 = 0.0f;
        float s3 = 0.0f;
        Distance_With_Sigma(cell, deriv, nq.x, np.x, nq.sx, np.sx, d3, s3);
        // Two neighbours on one point would make d3 a zero divisor in the formulas below.
        if (d3 < 1.0e-4f) continue;
        // Angles of the triangle i-p-q from its three sides (law of cosines).
        const float ang1 = acosd_sp(0.5f * (d1 / d2 + d2 / d1 - d3 * d3 / (d1 * d2)));
        // Angle at neighbour q, opposite side d1. With d1 = d2 = 2.204 and d3 = 2.545 the cosine
        // is 0.577, giving 54.74 degrees.
        const float ang2 = acosd_sp(0.5f * (d3 / d2 + d2 / d3 - d1 * d1 / (d3 * d2)));
        // Taken from the sum of 180 degrees, so the three angles stay consistent.
        const float ang3 = 180.0f - ang1 - ang2;
        // Adds in quadrature the relative deviations of the two adjacent sides and a term for the
        // opposite side. No sine is divided by, so the result stays finite at 180 degrees.
        const float sa1 = static_cast<float>(
            deg * std::sqrt(std::pow(s1 / d1, 2.0f) + std::pow(s2 / d2, 2.0f) + std::pow(d3 * s3 / (d1 * d2), 2.0f)));
        const float sa2 = static_cast<float>(
            deg * std::sqrt(std::pow(s2 / d2, 2.0f) + std::pow(s3 / d3, 2.0f) + std::pow(d1 * s1 / (d2 * d3), 2.0f)));
        const float sa3 = static_cast<float>(
            deg * std::sqrt(std::pow(s1 / d1, 2.0f) + std::pow(s3 / d3, 2.0f) + std::pow(d2 * s2 / (d1 * d3), 2.0f)));
        if (listing) {
          // The central atom is Atm-2, so d1 is d12, d2 is d23 and d3 joins the two neighbours.
          io::write_fmt(lun, "(/,a,3a21)", "     Atm-1   Atm-2   Atm-3           ", " d12 =" + value_sigma(d1, s1),
                        "  d23 =" + value_sigma(d2, s2), "   d13 =" + value_sigma(d3, s3));
          // The middle name of each triple is the vertex: the central atom, then q, then p.
          io::write_fmt(lun, angle_layout, nam1, nam, nam2, value_sigma(ang1, sa1), nam, nam2, nam1,
                        value_sigma(ang2, sa2), nam, nam1, nam2, value_sigma(ang3, sa3), nam1, np.x(1), np.x(2),
                        np.x(3), nam2, nq.x(1), nq.x(2), nq.x(3));
        }
        if (restraints) {
          // The arms carry short names with operator and translation, whereas the CIF call below
          // passes the full labels and only the angle at the central atom.
          const Angle_Arm_Type arm_p{nam1, np.op, np.t};
          const Angle_Arm_Type arm_q{nam2, nq.op, nq.t};
          Restraints_Angle_Candidate(run, lists, group, ai.label, arm_p, arm_q, ang1, ang2, ang3, sa1, sa2, sa3,
                                     r_amin);
        }
        if (cif)
          CIF_Angle_Candidate(lists, atoms.atom(np.atom).label, ai.label, atoms.atom(nq.atom).label, np.op, np.t,
                              nq.op, nq.t, ang1, sa1);
      }
    }
  }

  if (restraints) Finish_Restraints_File(run, lists);
  if (cif) Finish_CIF_Geometry(*cif_unit, lists);
  // Puts the opening error back if a later call cleared the flag, and leaves a newer error in
  // place.
  if (open_failed && !Geometry_Error_Flag) set_geometry_error(open_message);
}

}  // namespace korv
