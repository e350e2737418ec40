// korv_bond_valence, maps: bond-valence energy landscape and bond-valence
// sum of a test ion over a grid of the unit cell.
//
// BVEL: E = sum over counter-ions of D0 [(exp(alpha (Rmin - d)) - 1)^2 - 1]
// plus sum over like ions of (e^2/4 pi eps0) q_t q_n/sqrt(n_t n_n)
// (erfc(d/rho)/d - erfc(drmax/rho)/drmax), rho = 0.74 (r_t + r_n)
// (Adams & Rao, Phys. Status Solidi A 208 (2011) 1746).  Bond valence
// s = exp((d0 - d)/b0) (Brown & Altermatt, Acta Cryst. B41 (1985) 244).
#include "korv_bond_valence_maps.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <new>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "korv_atoms.h"
#include "korv_bond_valence_parameters.h"
#include "korv_bond_valence_tables.h"
#include "korv_export.h"
#include "korv_geometry.h"
#include "korv_io_format.h"
#include "korv_io_line_writer.h"
#include "korv_io_units.h"
#include "korv_math_general.h"
#include "korv_string_utilities.h"
#include "korv_text.h"

namespace korv {

namespace {

// e^2 / (4 pi eps0) in eV angstrom.
constexpr float Coulomb_eV_A = 14.399645f;

// A zero charge counts as positive, so a neutral atom is of like sign to a cation and of opposite
// sign to an anion.
float sign_of(float q) { return q < 0.0f ? -1.0f : 1.0f; }

float table_value(const Array2<float>& t, int i, int j) {
  // An index outside the table gives 0, which the map loops read as "no parameters": a D0 of 0
  // removes the Morse term, and a b0 of 0 makes the valence term be skipped.
  if (i < 1 || j < 1 || i > t.rows() || j > t.cols()) return 0.0f;
  return t(i, j);
}

int table_ref(int i, int j) {
  if (i < 1 || j < 1 || i > Species_Table_Ref.rows() || j > Species_Table_Ref.cols()) return 0;
  return Species_Table_Ref(i, j);
}

// The result is four characters wide even for an unknown species, which keeps the a4 columns of
// the reports aligned.
std::string species_label(const Atom_Species_List_Type& A, int p) {
  return (p >= 1 && p <= A.species.size()) ? fixed_text(A.species(p), 4) : blank_text(4);
}

float species_radius(const Atom_Species_List_Type& A, int p) {
  return (p >= 1 && p <= A.radius.size()) ? A.radius(p) : 0.0f;
}

// The 18th power by squarings: x^2, x^4, x^8, then x^2 x^8 x^8.
float pow18(float x) {
  const float x2 = x * x;
  const float x4 = x2 * x2;
  const float x8 = x4 * x4;
  return x2 * x8 * x8;
}

// Lattice translations along one axis that can bring an atom of [0, 1)
// within the fractional reach u of the coordinate c.
void translation_range(float c, float u, int& low, int& high) {
  const float lo = c - u;
  // This is the floor of lo, or one less when lo is zero or a negative whole number; the box test
  // drops the extra image. For c = 0.1 and u = 0.3, lo = -0.2 truncates to 0 and low becomes -1,
  // while high is 0: an atom at 0.9 is then tried at -0.1 as well. The range covers every image
  // only if the site coordinates lie in [0, 1).
  low = lo > 0.0f ? static_cast<int>(std::trunc(lo)) : static_cast<int>(std::trunc(lo)) - 1;
  high = static_cast<int>(std::trunc(c + u));
}

// Fractional reach of drmax along each axis: a point within drmax has
// |dx_i| <= drmax |a_i*|, whatever the angles of the cell.
Vec3f fractional_reach(const Cell_Type& cell, float drmax) {
  return Vec3f{{drmax * cell.rec_len(1), drmax * cell.rec_len(2), drmax * cell.rec_len(3)}};
}

// Box test of an image: a fractional difference beyond the reach along
// any axis puts it farther than drmax.  The margin keeps images at the
// cutoff itself from being lost to rounding; the distance test decides them.
Vec3f box_limits(const Vec3f& u) {
  return Vec3f{{u(1) * 1.0001f + 1.0e-6f, u(2) * 1.0001f + 1.0e-6f, u(3) * 1.0001f + 1.0e-6f}};
}

// Images of the sites within drmax of the grid point p: every lattice
// translation of a site (tz, ty, tx, innermost x) that can bring it within
// the fractional reach u of p, refused by the box test along each axis as
// soon as it fails, then by the distance test.  visit(site, d) for each image
// kept, d the distance (at least 1e-4 A).
template <class Site_T, class Visit>
inline void visit_site_images(const std::vector<Site_T>& sites, const Vec3f& p, const Vec3f& u, const Vec3f& box,
                              float drmax, const Cell_Type& cell, Visit&& visit) {
  const float x = p(1), y = p(2), z = p(3);
  int lx, hxr, ly, hyr, lz, hzr;
  translation_range(x, u(1), lx, hxr);
  translation_range(y, u(2), ly, hyr);
  translation_range(z, u(3), lz, hzr);
  // The translation limits depend on the grid point and not on the site, so they are worked out
  // once before this loop. The visiting order also fixes the order in which the callers add their
  // floats, and thus the last digits of a map.
  for (const Site_T& s : sites) {
    for (int tz = lz; tz <= hzr; ++tz) {
      const float qz = s.r(3) + static_cast<float>(tz);
      // Refusing a layer here skips both inner loops, and with them the costlier distance
      // calculation.
      if (std::fabs(qz - z) > box(3)) continue;
      for (int ty = ly; ty <= hyr; ++ty) {
        const float qy = s.r(2) + static_cast<float>(ty);
        if (std::fabs(qy - y) > box(2)) continue;
        for (int tx = lx; tx <= hxr; ++tx) {
          const float qx = s.r(1) + static_cast<float>(tx);
          if (std::fabs(qx - x) > box(1)) continue;
          const Vec3f q{{qx, qy, qz}};
          // A grid point can fall exactly on a site. The lower bound keeps the callers from
          // dividing by zero in erfc(d/rho)/d and in R/d.
          const float d = std::max(Distance_Fractional(p, q, cell), 1.0e-4f);
          if (d > drmax) continue;
          visit(s, d);
        }
      }
    }
  }
}

// Volume of one grid cell of the cell (cosines by cosd_sp).
float grid_cell_volume(const Cell_Type& cell, int nx, int ny, int nz) {
  const float ca = cosd_sp(cell.cell_ang(1));
  const float cb = cosd_sp(cell.cell_ang(2));
  const float cg = cosd_sp(cell.cell_ang(3));
  // The root turns the product of the cell lengths into the volume of an oblique cell; it is 1
  // when the angles are 90 degrees. The absolute value keeps rounding in a very flat cell from
  // giving the root of a negative number. An orthogonal cell of 10 x 10 x 10 A with 20 divisions
  // per axis gives 0.5^3 = 0.125 A^3.
  const float root = std::sqrt(std::fabs(1.0f - ca * ca - cb * cb - cg * cg + 2.0f * ca * cb * cg));
  return (cell.cell_len(1) / static_cast<float>(nx)) * (cell.cell_len(2) / static_cast<float>(ny)) *
         (cell.cell_len(3) / static_cast<float>(nz)) * root;
}

// Atoms of A expanded to the conventional cell without the test species.
// Returns false with the error pair set when the test species is absent or
// an expanded atom has no species.
struct Test_Ion {
  std::string label;  // 4 characters, upper case
  int t = 0;          // species number
  float q = 0.0f;     // charge
  // Either +1 or -1, from sign_of; comparing it with the sign of each site decides between the
  // attractive and the repulsive term.
  float sign = 1.0f;
  float radius = 0.0f;
};

// Works in two steps: A's atoms are copied to At, where those of the test species are made
// inactive, and At is then extended by the symmetry of SpG into Atm. On success both lists stay
// allocated and the caller releases them; on failure they are released here.
bool expand_without_test_ion(const Atom_Species_List_Type& A, const Space_Group_Type& SpG, std::string_view ion_label,
                             Atom_List_Type& At, Atom_List_Type& Atm, Test_Ion& ion) {
  // The declared count may exceed the array that holds the atoms, so the smaller of the two is
  // used; the same guard recurs wherever natoms bounds a loop.
  const int nat = std::min(A.natoms, A.atom.size());
  Allocate_Atom_List(nat, At);
  for (int i = 1; i <= std::min(nat, At.atom.size()); ++i) At.atom(i) = A.atom(i);

  // Both sides of the later comparison are in upper case and trailing blanks do not count, so
  // "li+1" finds the species "LI+1".
  ion.label = fixed_text(u_case(ion_label), 4);
  ion.t = 0;
  for (int i = 1; i <= At.atom.size(); ++i) {
    Atom_Type& at = At.atom(i);
    const int sp = at.table_index(1);
    if (sp < 1 || sp > A.species.size()) continue;
    // Every atom of the species is made inactive. When there are several, the charge and sign of
    // the last one describe the test ion.
    if (text_equal(u_case(A.species(sp)), ion.label)) {
      at.active = false;
      ion.t = sp;
      ion.q = at.charge;
      ion.sign = sign_of(at.charge);
      ion.radius = species_radius(A, sp);
    }
  }
  // The number is set from atoms, not from the species list: a species that is listed but carried
  // by no atom also ends here.
  if (ion.t == 0) {
    set_bond_valence_error("The point atom " + std::string(ion_label) + " is not in the Species Table");
    Deallocate_Atom_List(At);
    return false;
  }

  // The atoms must be made inactive before this call, since the extended list is built from At.
  Extend_Atom_List(SpG, At, Atm, true);
  // After this check each expanded atom has a species number between 1 and nspecies, which the
  // pair tables and radii are then indexed with.
  for (int n = 1; n <= std::min(Atm.natoms, Atm.atom.size()); ++n) {
    const int sp = Atm.atom(n).table_index(1);
    if (sp < 1 || sp > A.nspecies || sp > A.species.size()) {
      set_bond_valence_error("The atom " + std::string(trimmed(Atm.atom(n).label)) + " is not in the Species Table");
      Deallocate_Atom_List(At);
      Deallocate_Atom_List(Atm);
      return false;
    }
  }
  return true;
}

// A text file of a map on a free unit; the first failure is remembered.
struct Map_File {
  std::string name;
  // The writer starts switched off and without a unit. Until open() succeeds, put_grid() and
  // close() return at once, so a failed open leaves no unit to be closed.
  io::Line_Writer out{-1, io::io_ok, true};

  bool open(const std::string& file) {
    name = file;
    int unit = -1;
    get_logunit(unit);
    const io::OpenSpec how{io::FileStatus::Replace, io::FileAction::Write, io::FilePosition::Rewind};
    // A unit number of zero or less means that none was obtained, and is reported in the same way
    // as a failed open.
    if (unit <= 0 || io::open_unit(unit, name, how) != io::io_ok) {
      set_bond_valence_error("Error opening the file: " + name);
      return false;
    }
    out.unit = unit;
    out.off = false;
    return true;
  }
  // Values ten to a line (10g14.5), x fastest.
  void put_grid(const Array3<float>& E) {
    if (out.off) return;
    std::vector<io::FmtArg> row;
    row.reserve(10);
    const float* v = E.data();
    const size_t n = E.size();
    for (size_t m = 0; m < n; ++m) {
      row.emplace_back(v[m]);
      // The second condition writes the last, incomplete line: 25 values give lines of 10, 10 and
      // 5.
      if (row.size() == 10 || m + 1 == n) {
        out.put_formatted("(10g14.5)", row);
        row.clear();
      }
    }
  }
  void close() {
    if (out.off) return;
    // The status of the close is taken in before ios is tested, so that a failure appearing when
    // the file is closed is reported too.
    out.keep(io::close_unit(out.unit));
    out.off = true;
    if (out.ios != io::io_ok) set_bond_valence_error("Error writing the file: " + name);
  }
};

// The grid file and its error, carried into this module's error pair.
void write_grid(const Array3<float>& E, const Cell_Type& Cell, std::string_view title, const std::string& name) {
  clear_error(Export_Error_Flag, Export_Error_Message);  // left to the caller by the export
  Write_Density_Grid(E, Cell, title, name, "P");
  if (Export_Error_Flag) set_bond_valence_error(std::string(trimmed(Export_Error_Message)));
}

void write_cell_lines(Map_File& f, const Cell_Type& Cell, const Space_Group_Type& SpG, float drmax) {
  f.out.put_fmt("(a,3f12.4,3x,3f8.3)", "CELL ", Cell.cell_len(1), Cell.cell_len(2), Cell.cell_len(3), Cell.cell_ang(1),
                Cell.cell_ang(2), Cell.cell_ang(3));
  f.out.put("SPGR  " + std::string(trimmed(SpG.HM_Symbol)));
  f.out.put_fmt("(a,f10.4,a)", " => Global distance cutoff:", drmax, " angstroms");
}

void write_radius_line(Map_File& f, const Atom_Species_List_Type& A, int i, int m) {
  f.out.put_fmt("(2(a,a,a,f6.3,a))", "   Cation (Eff. radius): ", species_label(A, i), "(", species_radius(A, i),
                ")   ", "   Anion  (Eff. radius): ", species_label(A, m), "(", species_radius(A, m), ")");
}

void write_grid_header(Map_File& f, int ndimx, int ndimy, int ndimz) {
  f.out.put("! Grid values: ndimx,ndimy,ndimz [0,ndimx-1] [0,ndimy-1] [0,ndimz-1]  ");
  // The bounds written are 0-based and inclusive: a grid of 20 x 30 x 40 gives 20 30 40 0 19 0 29
  // 0 39.
  f.out.put_fmt("(a,9i6)", "GRID ", ndimx, ndimy, ndimz, 0, ndimx - 1, 0, ndimy - 1, 0, ndimz - 1);
}

// Runs allocate (the grids of a map); false, with the error pair naming the
// grid, when the memory cannot be had.
template <class F>
bool allocate_map_grids(int ndimx, int ndimy, int ndimz, F&& allocate) {
  // Multiplying in double avoids integer overflow before the size is judged.
  const double points = static_cast<double>(ndimx) * ndimy * ndimz;
  try {
    if (points * 8.0 < 9.0e18) {  // beyond this the byte count overflows
      allocate();
      return true;
    }
  } catch (const std::bad_alloc&) {
  } catch (const std::length_error&) {
  }
  // The exceptions are swallowed above, so a refused size, a failed allocation and a length error
  // all reach this one message.
  set_bond_valence_error("The grid " + std::to_string(ndimx) + " x " + std::to_string(ndimy) + " x " +
                         std::to_string(ndimz) + " cannot be allocated: not enough memory");
  return false;
}

}  // namespace

// Estimates the memory at 8 bytes a point, the float and the int that the energy map keeps for
// each. A 400 x 400 x 400 grid counts as 512,000,000 bytes. Negative divisions count as zero and
// pass. The map routines do not call this check themselves, so the limit holds when their caller
// asks first.
bool Check_BV_Map_Grid(int ndimx, int ndimy, int ndimz) {
  // In double: 8 bytes times three counts of up to 2^31 overflow 64 bits.
  const double bytes = 8.0 * std::max(ndimx, 0) * std::max(ndimy, 0) * std::max(ndimz, 0);
  if (bytes <= static_cast<double>(Max_BV_Map_Bytes)) return true;
  set_bond_valence_error("The grid " + std::to_string(ndimx) + " x " + std::to_string(ndimy) + " x " +
                         std::to_string(ndimz) + " needs more than 0.5 GigaBytes: reduce the number of divisions");
  return false;
}

// Estimates the work as points times atoms times the images of an atom within the cutoff. That
// last number is on average the volume of the cutoff sphere over the cell volume; one is added so
// that a small cutoff still counts each atom. For 10^6 points, 20 atoms, 8 A and 500 A^3: 1 +
// 2145/500 = 5.29, giving about 1.1E+08 terms.
bool Check_BV_Map_Work(int ndimx, int ndimy, int ndimz, int cell_atoms, const Cell_Type& cell, float drmax) {
  const double points = static_cast<double>(std::max(ndimx, 0)) * std::max(ndimy, 0) * std::max(ndimz, 0);
  const double r = std::max(static_cast<double>(drmax), 0.0);
  // A cell without a volume is taken as 1 A^3, which avoids the division by zero and errs towards
  // a larger estimate.
  const double v = cell.cell_vol > 0.0f ? static_cast<double>(cell.cell_vol) : 1.0;
  const double terms = points * std::max(cell_atoms, 0) * (1.0 + 4.0 / 3.0 * 3.141592653589793 * r * r * r / v);
  if (terms <= Max_BV_Map_Terms) return true;
  char text[48], most[48];
  std::snprintf(text, sizeof text, "%.1E", terms);
  std::snprintf(most, sizeof most, "%.1E", Max_BV_Map_Terms);
  set_bond_valence_error("The grid " + std::to_string(ndimx) + " x " + std::to_string(ndimy) + " x " +
                         std::to_string(ndimz) + " with a cutoff of " + io::fmt("(f0.2)", drmax) +
                         " A asks for " + text +
                         " pair terms (more than " + most + "): reduce the number of divisions or the cutoff");
  return false;
}

// Prepares the pair constants of each atom in the expanded cell, sums them at every grid point,
// then writes the results. The presence of map_out asks for the text file and its value selects
// the layout: true for a block of values, false for one line a point. The statistics need delta
// together with vol, emin and npix. Failures are reported through the module's error pair.
void Calc_BVEL_Map(const Atom_Species_List_Type& A, const Space_Group_Type& SpG, const Cell_Type& Cell,
                   std::string_view filecode, int ndimx, int ndimy, int ndimz, std::string_view ion_label, float drmax,
                   std::optional<float> delta, float* vol, float* emin, int* npix, std::optional<bool> map_out,
                   Array3<float>* energy_grid) {
  // Emptied before anything can fail, so after an early return the caller finds an empty grid and
  // not that of a previous run.
  if (energy_grid != nullptr && !energy_grid->empty()) *energy_grid = Array3<float>();
  if (A.natoms < 1 || ndimx < 1 || ndimy < 1 || ndimz < 1) return;

  // Principal quantum numbers of the species (0 when not in the ion table).
  if (Ion_Table.empty()) Set_Ion_Table();
  const std::string L = fixed_text(u_case(ion_label), 4);
  const int nsp = std::max(std::min(A.nspecies, A.species.size()), 0);
  Array1<float> pqn(std::max(nsp, 0), 0.0f);
  float n_t = 0.0f;
  for (int i = 1; i <= nsp; ++i) {
    // Labels are compared as four upper-case characters, and the first matching row of the ion
    // table gives the number. A species that is not found keeps 0.
    const std::string lab = fixed_text(u_case(A.species(i)), 4);
    for (int r = Ion_Table.lbound(); r <= Ion_Table.ubound(); ++r) {
      if (fixed_text(Ion_Table(r).Label, 4) == lab) {
        pqn(i) = static_cast<float>(Ion_Table(r).Principal_N);
        break;
      }
    }
    // If the test ion is not in the table, n_t stays 0 and the Coulomb terms of all sites are left
    // unscreened.
    if (lab == L) n_t = pqn(i);
  }

  Atom_List_Type At, Atm;
  Test_Ion ion;
  if (!expand_without_test_ion(A, SpG, ion_label, At, Atm, ion)) return;
  const int t = ion.t;
  const int ncell = std::min(Atm.natoms, Atm.atom.size());

  // Pair data of every atom of the cell against the test ion.
  struct Site {
    Vec3f r;
    bool counter;  // opposite sign: Morse; same sign: Coulomb
    // Morse constants for the pair: the depth, already multiplied by the site's occupancy, the
    // distance of the minimum and the exponent.
    float D, Rm, alpha;
    // Coulomb constants for the pair: the weighted charge product, the screening length, and the
    // value of the screened term at the cutoff.
    float w, rho, shift;
  };
  std::vector<Site> sites(static_cast<size_t>(std::max(ncell, 0)));
  // The table lookups, square roots and cutoff terms are done here once per atom, so the loop over
  // the grid is left with what depends on distance.
  for (int n = 1; n <= ncell; ++n) {
    const Atom_Type& at = Atm.atom(n);
    const int sp = at.table_index(1);
    const float o = at.free_val(1);
    Site& s = sites[static_cast<size_t>(n - 1)];
    s.r = at.x;
    s.counter = sign_of(at.charge) != ion.sign;
    s.D = table_value(BVEL_Table_D0, t, sp) * o;
    s.Rm = table_value(BVEL_Table_Rmin, t, sp);
    s.alpha = table_value(BVEL_Table_Alpha, t, sp);
    // Screening 1/sqrt(n_t n_n); a species without a principal quantum
    // number is left unscreened rather than divided by zero.
    const float nn = n_t * (sp >= 1 && sp <= nsp ? pqn(sp) : 0.0f);
    // Used for sites of the same sign as the test ion, where the product of the charges cannot be
    // negative: the term is a repulsion.
    s.w = at.charge * ion.q * o;
    if (nn > 0.0f) s.w /= std::sqrt(nn);
    // Radii of 0.6 and 1.4 A give rho = 0.74 * 2.0 = 1.48 A.
    s.rho = 0.74f * (ion.radius + species_radius(A, sp));
    // Subtracting this value makes a Coulomb term reach zero exactly at drmax, so the energy does
    // not jump when an image crosses the cutoff.
    s.shift = (drmax > 0.0f && s.rho > 0.0f) ? std::erfc(drmax / s.rho) / drmax : 0.0f;
  }

  Array3<float> E;
  Array3<int> ncont;
  if (!allocate_map_grids(ndimx, ndimy, ndimz, [&] {
        E = Array3<float>(ndimx, ndimy, ndimz, 0.0f);
        ncont = Array3<int>(ndimx, ndimy, ndimz, 0);
      })) {
    Deallocate_Atom_List(At);
    Deallocate_Atom_List(Atm);
    return;
  }
  // Grid point i lies at (i - 1)/ndimx. The coordinate 1 is not stored, because it repeats the
  // point at 0.
  const float hx = 1.0f / static_cast<float>(ndimx);
  const float hy = 1.0f / static_cast<float>(ndimy);
  const float hz = 1.0f / static_cast<float>(ndimz);
  const Vec3f u = fractional_reach(Cell, drmax);
  const Vec3f box = box_limits(u);
  if (npix != nullptr) *npix = 0;

  for (int k = 1; k <= ndimz; ++k) {
    const float z = static_cast<float>(k - 1) * hz;
    for (int j = 1; j <= ndimy; ++j) {
      const float y = static_cast<float>(j - 1) * hy;
      for (int i = 1; i <= ndimx; ++i) {
        const float x = static_cast<float>(i - 1) * hx;
        const Vec3f p{{x, y, z}};
        float M = 0.0f, C = 0.0f;
        int count = 0;
        visit_site_images(sites, p, u, box, drmax, Cell, [&](const Site& s, float d) {
          ++count;
          if (s.counter) {
            // At d = Rm, e is 0 and the term is -D, its minimum. For a large d, e tends to -1 and
            // the term to 0; below Rm it rises steeply.
            const float e = std::exp(s.alpha * (s.Rm - d)) - 1.0f;
            M += s.D * (e * e - 1.0f);
          } else {
            // Without radii rho is 0 and the shift was set to 0 as well, so the whole term
            // vanishes instead of dividing by zero.
            const float screened = s.rho > 0.0f ? std::erfc(d / s.rho) / d : 0.0f;
            C += s.w * (screened - s.shift);
          }
        });
        ncont(i, j, k) = count;
        // The two sums are combined in double and rounded to float once, at the end.
        E(i, j, k) =
            static_cast<float>(static_cast<double>(M) + static_cast<double>(Coulomb_eV_A) * static_cast<double>(C));
      }
    }
  }

  // If one of the four is missing, no statistics are made; vol and emin keep the caller's values,
  // while npix has already been set to 0.
  const bool stats = delta && vol != nullptr && emin != nullptr && npix != nullptr;
  if (stats) {
    const float* v = E.data();
    float e_low = v[0];
    for (size_t m = 1; m < E.size(); ++m) e_low = std::min(e_low, v[m]);
    // Counting needs a second pass, since the threshold depends on the minimum of the whole grid.
    // With a minimum of -3.2 eV and a delta of 0.5, the points up to -2.7 eV are counted, and the
    // volume is their number times that of one grid cell.
    int count = 0;
    for (size_t m = 0; m < E.size(); ++m)
      if (v[m] <= e_low + *delta) ++count;
    *emin = e_low;
    *npix = count;
    *vol = static_cast<float>(count) * grid_cell_volume(Cell, ndimx, ndimy, ndimz);
  }

  if (map_out) {
    Map_File f;
    f.open(std::string(filecode) + ".map");
    f.out.put("BVEL Map Calculations using Valtrix Program");
    f.out.put("BVEL Map for species " + std::string(trimmed(A.species(t))));
    write_cell_lines(f, Cell, SpG, drmax);
    f.out.put(" Bond-Valence Energy parameters (D0,Rmin,alpha) for Morse Potential:  D0*[{exp(alpha(dmin-d))-1}^2-1]");
    f.out.put("   (data read from internal table or provided by the user)");
    f.out.put("");
    for (int ic = 1; ic <= A.n_cations; ++ic) {
      // Species are numbered with the cations first, so the anions start at n_cations + 1. The
      // report reads the tables as (cation, anion), whichever of the two is the test ion.
      for (int m = A.n_cations + 1; m <= A.nspecies; ++m) {
        f.out.put_fmt("(2(a,i3,a,a4))", "   Type", ic, ": ", species_label(A, ic), " with type", m, ": ",
                      species_label(A, m));
        f.out.put_fmt("(3(a,f9.5))", "    D0  =", table_value(BVEL_Table_D0, ic, m),
                      "       Rmin =", table_value(BVEL_Table_Rmin, ic, m),
                      "  Alpha =", table_value(BVEL_Table_Alpha, ic, m));
        f.out.put_fmt("(3(a,f9.5),a)", "  Av. Coord.=", table_value(BVEL_Table_Nc, ic, m),
                      "    R0  =", table_value(BVEL_Table_R0, ic, m),
                      "   R-cutoff =", table_value(BVEL_Table_Rcutoff, ic, m), BV_Reference_Line(table_ref(ic, m)));
        write_radius_line(f, A, ic, m);
        f.out.put("");
      }
    }
    f.out.put_fmt("(a,i3,a)", "   Principal Quantum Number (test ion): ", static_cast<int>(std::lround(n_t)),
                  " for species: " + std::string(ion_label));
    for (int i = 1; i <= nsp; ++i)
      f.out.put_fmt("(a,i3,a)", "   Principal Quantum Number: ", static_cast<int>(std::lround(pqn(i))),
                    " for species: " + A.species(i));
    f.out.put(" List of atoms  ");
    f.out.put("      Label  Species       X           Y           Z         Biso     OccFactor    Occupancy ");
    for (int n = 1; n <= At.atom.size(); ++n) {
      const Atom_Type& at = At.atom(n);
      // At still holds the test ion's atoms, marked inactive; they are left out here because they
      // took no part in the sum.
      if (!at.active) continue;
      f.out.put_fmt("(a5,2a6,t20,6f12.5)", "Atom ", std::string(trimmed(at.label)), " " + at.scatt_symbol, at.x(1),
                    at.x(2), at.x(3), at.biso, at.occ, at.free_val(1));
    }
    f.out.put("");
    f.out.put(" Expanded List of atoms  ");
    f.out.put("    #      Label  Species     X           Y           Z         Biso     OccFactor    Occupancy ");
    for (int n = 1; n <= ncell; ++n) {
      const Atom_Type& at = Atm.atom(n);
      f.out.put_fmt("(i5,3a6,t23,6f12.5)", n, " Atom ", std::string(trimmed(at.label)), " " + at.scatt_symbol, at.x(1),
                    at.x(2), at.x(3), at.biso, at.occ, at.free_val(1));
    }
    if (delta && vol != nullptr) {
      f.out.put("");
      f.out.put_fmt("(a,f10.4,a)", "Value of delta for volumen calculation:", *delta, " eV");
      f.out.put_fmt("(a,f10.4,a)", "Available volume for ion mobility in the unit cell:", *vol, " angstroms^3");
      f.out.put_fmt("(a,f10.4,a)", "Volume  fraction for ion mobility in the unit cell:",
                    Cell.cell_vol > 0.0f ? 100.0f * *vol / Cell.cell_vol : 0.0f, "%");
      if (emin != nullptr && npix != nullptr)
        f.out.put_fmt("(a,f10.4,a,i8)", "Minum Energy (in eV):", *emin,
                      "  Number of pixels with Emin < Energy < Emin+Delta: ", *npix);
    }
    write_grid_header(f, ndimx, ndimy, ndimz);
    // The number of contributing images appears in the line-by-line layout and not in the block.
    if (*map_out) {
      f.out.put("DENSITY_MAP");
      f.put_grid(E);
    } else {
      f.out.put("    X         Y         Z        Energy(eV)   #Contr.Terms");
      for (int k = 1; k <= ndimz; ++k)
        for (int j = 1; j <= ndimy; ++j)
          for (int i = 1; i <= ndimx; ++i)
            f.out.put_fmt("(3f10.5,f14.6,i12)", static_cast<float>(i - 1) * hx, static_cast<float>(j - 1) * hy,
                          static_cast<float>(k - 1) * hz, E(i, j, k), ncont(i, j, k));
    }
    f.close();
  }

  write_grid(E, Cell, "Bond Valence Energy Landscape", std::string(filecode) + "_bvel");
  // The grid is moved and not copied, so this has to follow the last use of E.
  if (energy_grid != nullptr) *energy_grid = std::move(E);
  Deallocate_Atom_List(At);
  Deallocate_Atom_List(Atm);
}

// With delta, E keeps the valence sum just at points that match the expected valence and are not
// crowded, the rest staying 0, and vol receives their volume. Without delta every sum is stored
// and a short list of favourable positions is collected on the way.
void Calc_BVS_Map(const Atom_Species_List_Type& A, const Space_Group_Type& SpG, const Cell_Type& Cell,
                  std::string_view filecode, int ndimx, int ndimy, int ndimz, std::string_view ion_label, float drmax,
                  std::optional<float> delta, float* vol) {
  if (A.natoms < 1 || ndimx < 1 || ndimy < 1 || ndimz < 1) return;

  Atom_List_Type At, Atm;
  Test_Ion ion;
  if (!expand_without_test_ion(A, SpG, ion_label, At, Atm, ion)) return;
  // Not needed further: the atom list of this report is taken from A and so includes the test
  // species.
  Deallocate_Atom_List(At);
  const int t = ion.t;
  const int ncell = std::min(Atm.natoms, Atm.atom.size());

  // Expected valence of the test ion: the number after its sign.
  float valence_t = 0.0f;
  {
    const std::string lab = A.species(t);
    int pos = text_index(lab, "+");
    if (pos == 0) pos = text_index(lab, "-");
    double v = 0.0;
    // The 1-based position of the sign is also the 0-based index of the character after it. In
    // "CA+2" the sign is at 3, and substr(3) starts at "2", giving 2.0. The sign itself is
    // dropped, so "O-2" also gives 2; a label without a sign, or with an unreadable number, leaves
    // 0.
    if (pos > 0 && io::read_list_real(std::string_view(lab).substr(static_cast<size_t>(pos)), v) == io::io_ok)
      valence_t = static_cast<float>(v);
  }

  struct Site {
    Vec3f r;
    bool counter;
    float o, d0, b0, R;
  };
  std::vector<Site> sites(static_cast<size_t>(std::max(ncell, 0)));
  for (int n = 1; n <= ncell; ++n) {
    const Atom_Type& at = Atm.atom(n);
    const int sp = at.table_index(1);
    Site& s = sites[static_cast<size_t>(n - 1)];
    s.r = at.x;
    s.counter = sign_of(at.charge) != ion.sign;
    s.o = at.free_val(1);
    s.d0 = table_value(BV_Table_D0, t, sp);
    s.b0 = table_value(BV_Table_B0, t, sp);
    // Contact distance used by the crowding test, 1 % shorter than the sum of the two radii.
    s.R = 0.99f * (species_radius(A, sp) + ion.radius);
  }

  Array3<float> E;
  if (!allocate_map_grids(ndimx, ndimy, ndimz, [&] { E = Array3<float>(ndimx, ndimy, ndimz, 0.0f); })) {
    Deallocate_Atom_List(Atm);
    return;
  }
  // Favourable positions (without delta): at most ndimx of them.
  const int capacity = ndimx;
  // Each column is one position: x, y, z and its valence sum. The same column number is used in
  // dev_list, so the two must be filled together.
  Array2<float> pos_list(4, capacity, 0.0f);
  Array1<float> dev_list(capacity, 0.0f);
  Array1<int> order(capacity, 0);
  int count = 0;

  const float hx = 1.0f / static_cast<float>(ndimx);
  const float hy = 1.0f / static_cast<float>(ndimy);
  const float hz = 1.0f / static_cast<float>(ndimz);
  const Vec3f u = fractional_reach(Cell, drmax);
  const Vec3f box = box_limits(u);
  int n_kept = 0;

  for (int k = 1; k <= ndimz; ++k) {
    const float z = static_cast<float>(k - 1) * hz;
    for (int j = 1; j <= ndimy; ++j) {
      const float y = static_cast<float>(j - 1) * hy;
      for (int i = 1; i <= ndimx; ++i) {
        const float x = static_cast<float>(i - 1) * hx;
        const Vec3f p{{x, y, z}};
        float S = 0.0f, Q = 0.0f;
        visit_site_images(sites, p, u, box, drmax, Cell, [&](const Site& s, float d) {
          if (s.counter) {
            // A pair without parameters has b0 = 0 and is passed over, which also avoids the
            // division by zero.
            if (s.b0 > 0.0f) S += s.o * std::exp((s.d0 - d) / s.b0);
          } else {
            // The high power makes this a nearly sharp contact test. It reaches the limit of 0.01
            // used below at d = 1.29 R, so with R = 1.98 A a single like ion nearer than about
            // 2.56 A excludes the point.
            Q += pow18(s.R / d);
          }
        });
        const float dev = std::fabs(S - valence_t);
        if (delta) {
          if (dev <= *delta && Q <= 0.01f) {
            E(i, j, k) = S;
            ++n_kept;
          }
        } else {
          E(i, j, k) = S;
          ++n_kept;
          // A position qualifies when its sum is within 0.15 of the expected valence. Once the
          // list is full, it is neither extended nor changed.
          if (dev < 0.15f && count < capacity) {
            int near = 0;
            // Neighbouring grid points around one site would fill the list. A point within 0.8 A
            // of a stored position therefore competes with the first such entry and replaces it
            // when its deviation is smaller: for a valence of 1, a sum of 1.04 replaces one of
            // 0.90.
            for (int r = 1; r <= count; ++r) {
              const Vec3f f{{pos_list(1, r), pos_list(2, r), pos_list(3, r)}};
              if (Distance_Fractional(f, p, Cell) < 0.8f) {
                near = r;
                break;
              }
            }
            int slot = 0;
            if (near == 0) {
              slot = ++count;
            } else if (dev < std::fabs(valence_t - pos_list(4, near))) {
              slot = near;
            }
            if (slot > 0) {
              pos_list(1, slot) = x;
              pos_list(2, slot) = y;
              pos_list(3, slot) = z;
              pos_list(4, slot) = S;
              dev_list(slot) = dev;
            }
          }
        }
      }
    }
  }

  if (!delta) {
    // The sort works on the deviations and returns its result in order; the columns of pos_list
    // stay where they are and are read through order in the report.
    if (count > 0) sort_r(dev_list, count, order);
  } else if (vol != nullptr) {
    *vol = static_cast<float>(n_kept) * grid_cell_volume(Cell, ndimx, ndimy, ndimz);
  }

  // Unlike in the energy map, the text file is written on every run that gets this far.
  Map_File f;
  f.open(std::string(filecode) + ".map");
  f.out.put("BVS Map Calculations using Valtrix Program");
  f.out.put("BVS Map for species " + std::string(trimmed(A.species(t))));
  write_cell_lines(f, Cell, SpG, drmax);
  f.out.put("");
  f.out.put(" Bond-Valence parameters (d0,B0) for Zachariasen formula:  s= exp{(d0-d)/B0}");
  f.out.put("   (data read from internal table or provided by the user)");
  f.out.put("");
  for (int ic = 1; ic <= A.n_cations; ++ic) {
    for (int m = A.n_cations + 1; m <= A.nspecies; ++m) {
      f.out.put_fmt("(2(a,i3,a,a4),2(a,f6.3),a)", "   Type", ic, ": ", species_label(A, ic), " with type", m, ": ",
                    species_label(A, m), " d0=", table_value(BV_Table_D0, ic, m),
                    "    B0=", table_value(BV_Table_B0, ic, m), BV_Reference_Line(table_ref(ic, m)));
      write_radius_line(f, A, ic, m);
      f.out.put("");
    }
  }
  f.out.put("! List ot atoms  ");
  for (int n = 1; n <= std::min(A.natoms, A.atom.size()); ++n) {
    const Atom_Type& at = A.atom(n);
    f.out.put_fmt("(a,t20,5f12.5)", "Atom " + std::string(trimmed(at.label)) + "  " + fixed_text(at.scatt_symbol, 4),
                  at.x(1), at.x(2), at.x(3), at.biso, at.occ);
  }
  if (delta && vol != nullptr) {
    f.out.put("");
    // The unit text is that of the energy map, though delta is a valence here.
    f.out.put_fmt("(a,f10.4,a)", "Value of delta for volumen calculation:", *delta, " eV");
    f.out.put_fmt("(a,f10.4,a)", "Available volume for ion mobility in the unit cell:", *vol, " angstroms^3");
    f.out.put_fmt("(a,f10.4,a)", "Volume  fraction for ion mobility in the unit cell:",
                  Cell.cell_vol > 0.0f ? 100.0f * *vol / Cell.cell_vol : 0.0f, "%");
  }
  if (!delta) {
    f.out.put("! List ot favourable positions for inserting the species " + std::string(trimmed(A.species(t))));
    for (int r = 1; r <= count; ++r) {
      // r is the rank that is printed, e the column holding that position.
      const int e = order(r);
      f.out.put_fmt("(a,i4,a,3f10.5,a,f8.3)", "#", r, "  Position: (", pos_list(1, e), pos_list(2, e), pos_list(3, e),
                    ")  Valence: ", pos_list(4, e));
    }
  }
  write_grid_header(f, ndimx, ndimy, ndimz);
  f.out.put("DENSITY_MAP");
  f.put_grid(E);
  f.close();

  write_grid(E, Cell, "Bond Valence Map", std::string(filecode) + "_bvs");
  Deallocate_Atom_List(Atm);
}

}  // namespace korv
