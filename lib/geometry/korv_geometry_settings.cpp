// korv_geometry, settings: positions and atoms carried into a new cell.
#include "korv_geometry_settings.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <string>
#include <vector>

#include "korv_crystallographic_symmetry.h"
#include "korv_geometry_distances.h"
#include "korv_geometry_images.h"
#include "korv_io_format.h"
#include "korv_io_units.h"
#include "korv_math_3d.h"
#include "korv_string_utilities.h"
#include "korv_text.h"

namespace korv {
namespace {

using geometry_images::group_lattice;

// Carries points and atoms from one crystal cell into another by subtracting the origin shift,
// applying the inverse cell matrix and reducing the result with modulo_lat_sp.
// Get_New_Cell_Positions walks old-lattice translations and stores the distinct results straight
// into the caller's target. Set_New_Group_Atoms gathers the transformed images of one atom at a
// time in a reused work list, sorts them into orbits of the new group and emits one atom per
// orbit. Failures reach the caller through an output code or the module's error pair.
Vec3f column(const Array2<float>& a, int j) { return Vec3f{{a(1, j), a(2, j), a(3, j)}}; }
void set_column(Array2<float>& a, int j, const Vec3f& v) {
  for (int i = 1; i <= 3; ++i) a(i, j) = v(i);
}
Vec3f mul(const Mat3f& m, const Vec3f& v) {
  Vec3f r{};
  for (int i = 1; i <= 3; ++i) r(i) = m(i, 1) * v(1) + m(i, 2) * v(2) + m(i, 3) * v(3);
  return r;
}
Mat3f transpose(const Mat3f& m) {
  Mat3f t{};
  for (int i = 1; i <= 3; ++i)
    for (int j = 1; j <= 3; ++j) t(i, j) = m(j, i);
  return t;
}
// Nearest integer, halves away from zero.
int nint(float v) { return static_cast<int>(std::lround(v)); }

// The room of a point set: the smallest extent of its arrays.
int capacity(const Point_Set_Type& p) { return std::min(p.name.size(), p.x.cols()); }

// A unit of -1 means no open file; position and close then do no output, so callers need not ask
// whether debugging is on. There is no destructor, so a return taken after open has to call close
// itself.
struct Debug_File {
  int unit = -1;
  int ios = io::io_ok;  // the first failure: open, a write or the close
  void open() {
    get_logunit(unit);
    if (unit < 0 ||
        io::open_unit(unit, "similar_debug.lis", io::OpenSpec{io::FileStatus::Replace, io::FileAction::Write}) !=
            io::io_ok) {
      // The run goes on without a log, and the failed open surfaces only in the result of close.
      unit = -1;
      ios = io::io_open_failed;
      return;
    }
    keep(io::write_fmt(unit, "(a)", "  Debugging SIMILAR calculations  "));
    keep(io::write_fmt(unit, "(a,/)", "  ============================== "));
  }
  void keep(int status) {
    if (ios == io::io_ok) ios = status;
  }
  void position(int n, const std::string& label, const Vec3f& x, const Vec3f& y) {
    if (unit < 0) return;
    keep(io::write_fmt(unit, "(i4,2(a,3f8.4),a)", n, "  Atom: " + label + " at (", x(1), x(2), x(3),
                       ") trasform to (", y(1), y(2), y(3), ")"));
  }
  // True when everything asked for was written.
  bool close() {
    if (unit >= 0) keep(io::close_unit(unit));
    unit = -1;
    return ios == io::io_ok;
  }
};

}  // namespace

// source and target must be different objects, because target columns are overwritten while source
// columns are still being read.
void Get_New_Cell_Positions(const Mat3f& m, const Vec3f& o, const Point_Set_Type& source, Point_Set_Type& target,
                            int& failure) {
  failure = 0;
  Mat3f minv{};
  matrix_inverse(m, minv, failure);
  if (failure != 0) {
    failure = 1;
    return;
  }
  // Ranges of old-lattice translations that cover the seven far corners of
  // the new cell.
  int lo[3], hi[3];
  for (int s = 1; s <= 3; ++s) {
    // Rows of m are the new axes, so column s holds their components along old axis s. For rows
    // (1,1,0), (-1,1,0), (0,0,1) the first column gives corners from -1 to 1 and the second from 0
    // to 2, hence lo = -1, 0 and hi = 1, 2.
    float u1 = m(1, s), u2 = m(2, s), u3 = m(3, s);
    const float c[7] = {u1, u2, u3, u1 + u2, u1 + u3, u2 + u3, (u1 + u2) + u3};
    int l = 1000, h = -1000;
    for (float v : c) {
      if (v < float(l)) l = nint(std::min(v, 0.0f));
      if (v > float(h)) h = nint(std::max(v, 1.0f));
    }
    lo[s - 1] = l;
    hi[s - 1] = h;
  }
  const int room = capacity(target);
  const int nsrc = std::min({source.npoints, source.name.size(), source.x.cols()});
  int n = 0;
  target.npoints = 0;
  for (int ip = 1; ip <= nsrc; ++ip) {
    const Vec3f x = column(source.x, ip);
    for (int i = lo[0]; i <= hi[0]; ++i)
      for (int j = lo[1]; j <= hi[1]; ++j)
        for (int k = lo[2]; k <= hi[2]; ++k) {
          const float p[3] = {float(i) + x(1), float(j) + x(2), float(k) + x(3)};
          Vec3f q{};
          for (int s = 1; s <= 3; ++s) {
            float t = 0.0f;
            // Summing over the first index of minv multiplies by the transposed inverse, as the
            // row convention needs. With a' = 2a, x = 0.3 becomes 0.15 and its image 1.3 becomes
            // 0.65.
            for (int r = 1; r <= 3; ++r) t += (p[r - 1] - o(r)) * minv(r, s);
            q(s) = t;
          }
          q = modulo_lat_sp(q);
          bool dup = false;
          // The ranges overshoot the cell, so points recur: with a' = 2a the image 2.3 becomes
          // 1.15, reduces to 0.15 and is dropped here.
          for (int l = n; l >= 1 && !dup; --l) {
            Vec3f d{{target.x(1, l) - q(1), target.x(2, l) - q(2), target.x(3, l) - q(3)}};
            dup = lattice_trans(d, "P");
          }
          if (dup) continue;
          // Tested after the duplicate check, so a target of exactly the right size succeeds even
          // though repeats are still to come.
          if (n >= room) {
            target.npoints = n;
            failure = 2;
            set_geometry_error(" Get_New_Cell_Positions: the target point set is full");
            return;
          }
          ++n;
          set_column(target.x, n, q);
          // n runs on across source points: O1 and O2 with one position each give O1_1 and O2_2.
          std::string label = std::string(trimmed(source.name(ip))) + "_" + std::to_string(n);
          size_t len = target.name(n).empty() ? 12 : target.name(n).size();
          target.name(n) = fixed_text(label, len);
          target.npoints = n;
        }
  }
  target.npoints = n;
}

void Set_New_Group_Atoms(const Space_Group_Type& group, const Atom_Positions_List_Type& atoms, const Mat3f& m,
                         const Vec3f& o, Atom_List_Type& result, std::optional<std::string_view> kind,
                         std::optional<bool> debug) {
  // Clearing first makes the early returns leave an empty list instead of atoms from a previous
  // call.
  Deallocate_Atom_List(result);
  result.natoms = 0;
  const bool column_convention = kind && kind->size() >= 2 && (kind->substr(0, 2) == "it" || kind->substr(0, 2) == "IT");
  // From here on the columns of s are the new axes in either convention, so one formula, sinv (x -
  // o), serves both.
  const Mat3f s = column_convention ? m : transpose(m);
  Mat3f sinv{};
  int fail = 0;
  matrix_inverse(s, sinv, fail);
  if (fail != 0) {
    set_geometry_error("Inversion Matrix Failed on: Change_Setting_SG");
    return;
  }
  Debug_File dbg;
  // Presence turns the log on, not the value: a passed false opens the file too. Opening after the
  // inversion means a singular matrix leaves no file.
  if (debug) dbg.open();

  const float det = std::fabs(determ_a_r(s));
  // Old-lattice translations inside the new cell.
  std::vector<Vec3f> trans;
  if (det > 1.0001f) {
    int nn[3];
    for (int c = 1; c <= 3; ++c) {
      float big = std::max({std::fabs(s(1, c)), std::fabs(s(2, c)), std::fabs(s(3, c))});
      nn[c - 1] = std::max(nint(big) - 1, 1);
    }
    // The zero shift is left out because the first pass below stores the unshifted images. For a'
    // = 2a each nn is 1, giving 7 shifts; those that differ only along b or c repeat stored
    // positions and are dropped later.
    for (int i = 0; i <= nn[0]; ++i)
      for (int j = 0; j <= nn[1]; ++j)
        for (int k = 0; k <= nn[2]; ++k)
          if (i != 0 || j != 0 || k != 0) trans.push_back(Vec3f{{float(i), float(j), float(k)}});
  }

  int maxmult = 0;
  for (int a = 1; a <= atoms.atom.size(); ++a) maxmult = std::max(maxmult, atoms.atom(a).mult);
  // Limits the images the second pass may keep per atom. One atom of multiplicity 4 with det 0.25
  // gives room 2, yet the first pass stores 4 images, hence the max with maxmult in the
  // allocation.
  const int room = static_cast<int>(static_cast<float>(2 * maxmult) * det);  // E
  const long long total = static_cast<long long>(atoms.natoms) * room;      // N
  Point_Set_Type pl;
  int status = 0;
  if (total > 0 && total < (1LL << 31)) {
    // The first pass keeps every image of an atom, so the work list holds at
    // least the largest multiplicity.
    Allocate_Point_Set(std::max(static_cast<int>(total), maxmult), pl, status);
  }
  // An empty atom list also ends here, since total is 0. The number in the message is the per-atom
  // room, not total.
  if (total <= 0 || total >= (1LL << 31) || status != 0) {
    set_geometry_error(" Error allocating PL for " + io::fmt("(i8)", room) + " values");
    dbg.close();
    return;
  }
  const int pl_room = capacity(pl);

  struct New_Atom {
    std::string label;
    Vec3f x;
  };
  // Collected here first because the number of orbits, and so the size of result, is known only
  // after the last atom.
  std::vector<New_Atom> found;
  const std::string letters = "abcdefghijklmnopqrstuvwxyz";
  const int nops = std::clamp(group.Multiplicity, 0, group.SymOp.size());
  const int natoms = std::min(atoms.natoms, atoms.atom.size());

  for (int a = 1; a <= natoms; ++a) {
    const Atom_Positions_Type& at = atoms.atom(a);
    const int mult = std::clamp(at.mult, 0, at.x.cols());
    std::string first = at.labels.size() >= 1 ? at.labels(1) : std::string();
    size_t us = first.find('_');
    std::string base = fixed_text(us == std::string::npos ? first : first.substr(0, us), 12);
    if (a <= pl.name.size()) pl.name(a) = base;
    pl.x.fill(0.0f);
    // Tag 0 means not yet in an orbit; tags left from the previous atom would hide positions from
    // the orbit search.
    pl.tag.fill(0);

    int np = 0;
    for (int j = 1; j <= mult && np < pl_room; ++j) {
      Vec3f xj = column(at.x, j);
      Vec3f y = mul(sinv, Vec3f{{xj(1) - o(1), xj(2) - o(2), xj(3) - o(3)}});
      ++np;
      dbg.position(np, base, xj, y);
      set_column(pl.x, np, modulo_lat_sp(y));
    }
    if (!trans.empty()) {
      bool full = np >= room;
      for (int j = 1; j <= mult && !full; ++j) {
        Vec3f xj = column(at.x, j);
        for (const Vec3f& t : trans) {
          Vec3f y = modulo_lat_sp(mul(sinv, Vec3f{{(t(1) - o(1)) + xj(1), (t(2) - o(2)) + xj(2), (t(3) - o(3)) + xj(3)}}));
          bool dup = false;
          for (int q = 1; q <= np && !dup; ++q)
            dup = std::fabs(y(1) - pl.x(1, q)) + std::fabs(y(2) - pl.x(2, q)) + std::fabs(y(3) - pl.x(3, q)) < 0.002f;
          if (dup) continue;
          if (np >= pl_room) {
            full = true;
            break;
          }
          ++np;
          set_column(pl.x, np, y);
          dbg.position(np, base, xj, y);
          if (np >= room) {
            full = true;
            break;
          }
        }
      }
    }
    pl.npoints = np;
    // Pushed even when no position was stored, so an atom of multiplicity 0 yields one atom at the
    // origin.
    found.push_back(New_Atom{fixed_text(base, 20), np >= 1 ? column(pl.x, 1) : Vec3f{}});

    // Orbits of the new group among the stored positions.
    int orbits = 0;
    for (int q = 1; q <= np; ++q) {
      if (pl.tag(q) != 0) continue;
      pl.tag(q) = ++orbits;
      Vec3f xq = column(pl.x, q);
      // Applying the operations to the first member is enough, since a group's operations reach
      // the whole orbit from one point.
      for (int op = 1; op <= nops; ++op) {
        Vec3f y = modulo_lat_sp(applyso(group.SymOp(op), xq));
        for (int r = 1; r <= np; ++r) {
          if (pl.tag(r) != 0) continue;
          Vec3f d{{pl.x(1, r) - y(1), pl.x(2, r) - y(2), pl.x(3, r) - y(3)}};
          if (group_lattice(d, group)) pl.tag(r) = orbits;
        }
      }
    }
    // One new atom per further orbit, at its first position.
    int letter = 1, h = 1;
    std::string stem(trimmed(base));
    for (int q = 2; q <= np; ++q) {
      // Orbit numbers rise in order of first appearance, so a tag above h marks the first member
      // of the next orbit. Tags 1, 2, 3, 1, 4, 5 give atoms at q = 1, 2, 3, 5 and 6.
      if (pl.tag(q) <= h) continue;
      found.push_back(New_Atom{fixed_text(stem + letters[static_cast<size_t>(letter - 1)], 20), column(pl.x, q)});
      // After z the letters start again, so labels repeat from the 28th orbit of an atom on.
      letter = letter == 26 ? 1 : letter + 1;
      ++h;
    }
  }

  const int k = static_cast<int>(found.size());
  bool alloc_error = false;
  Allocate_Atom_List(k, result, &alloc_error);
  if (alloc_error) {
    result.natoms = 0;
    if (dbg.unit >= 0) io::write_fmt(dbg.unit, "(a,i4,a)", "  Error on Allocate_Atom_List for ", k, " atoms");
    dbg.close();
    return;
  }
  Array2<float> orb(3, 192);
  for (int i = 1; i <= k; ++i) {
    Atom_Type& at = result.atom(i);
    at.label = found[static_cast<size_t>(i - 1)].label;
    at.x = found[static_cast<size_t>(i - 1)].x;
    int mult = 0;
    get_orbit(at.x, group, mult, orb);
    at.mult = mult;
    // A site of multiplicity 2 in a group of order 8 gets 2/8 = 0.25.
    at.occ = group.Multiplicity > 0 ? static_cast<float>(mult) / static_cast<float>(group.Multiplicity) : 0.0f;
  }
  // A log failure is reported here, but result is already complete.
  if (!dbg.close()) set_geometry_error(" The file similar_debug.lis could not be written");
}

}  // namespace korv
