/*
 * Reports the bond lengths and the coordination polyhedra of a crystal structure as text. Both
 * report functions read the shared Coordination_Table, which must already hold the contacts of the
 * same atom list in the same order, since its neighbour indices are used directly as atom numbers.
 * The first report groups contact distances by pair of chemical symbols. The second filters each
 * atom's contacts by charge sign and radii, collects the surviving vertices in Cartesian form, and
 * derives distortion measures from their volume and centroid. Atoms, species and vertices count
 * from 1 throughout, while the std::vector and string storage behind them counts from 0.
 */
#include "valtrix_distortions.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <string>
#include <vector>

#include "korv_crystal_metrics_cell.h"
#include "korv_crystallographic_symmetry_algebra.h"
#include "korv_crystallographic_symmetry_symel.h"
#include "korv_geometry_records.h"
#include "korv_io_format.h"
#include "korv_io_units.h"
#include "korv_math_3d_coords.h"
#include "korv_math_3d_records.h"
#include "korv_string_utilities_numbers.h"

namespace valtrix {

namespace {

namespace io = korv::io;
using korv::Coordination_Table;

std::string upper(std::string s) {
  // The cast to unsigned char is needed because toupper is undefined for negative char values
  // other than EOF.
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}
std::string trim(const std::string& s) {
  const size_t b = s.find_first_not_of(' ');
  // An all-blank string has to leave here: substr with a start of npos would throw.
  if (b == std::string::npos) return {};
  return s.substr(b, s.find_last_not_of(' ') - b + 1);
}
// Appending n blanks before cutting gives exactly n characters for short and long input alike.
std::string pad(const std::string& s, size_t n) { return (s + std::string(n, ' ')).substr(0, n); }
std::string f(float v, int w, int d) {
  return io::fmt("(f" + std::to_string(w) + "." + std::to_string(d) + ")", v);
}
std::string f3(const korv::Vec3f& v, int w, int d) { return f(v(1), w, d) + f(v(2), w, d) + f(v(3), w, d); }
// Text placed from column c (1-based) of line.
void at_column(std::string& line, size_t c, const std::string& text) {
  if (line.size() < c - 1) line.resize(c - 1, ' ');
  line = line.substr(0, c - 1) + text;
}

}  // namespace

// Volume of the reference polyhedron with n vertices at unit distance from its centre; multiplying
// by the cube of a radius scales it. For n = 6 the regular octahedron gives 4/3. Outside 4 to 12
// the result is 0, which the caller takes as "no reference".
float Ideal_Volume_Factor(int n) {
  static const float k[13] = {0, 0, 0, 0, 0.5132002f, 0.8660254f, 1.3333334f, 1.58509f, 1.81571f,
                              2.0437f, 2.24f, 2.4f, 2.5362f};
  return n >= 4 && n <= 12 ? k[n] : 0.0f;
}

void Bonds_Distribution(const korv::Atom_List_Type& atoms, float dmax, int lun) {
  io::write_line(lun, "");
  io::write_line(lun, "  ---------------------------------------------");
  io::write_line(lun, "  {--- BONDS DISTRIBUTIONS (UP TO " + f(dmax, 6, 3) + " ) ---}");
  io::write_line(lun, "  ---------------------------------------------");
  // The smaller count keeps the index i valid in both the atom list and the table.
  const int nat = std::min(atoms.natoms, Coordination_Table.natoms);
  std::vector<std::string> symbols;
  std::vector<int> species(static_cast<size_t>(atoms.natoms) + 1, 0);
  for (int i = 1; i <= atoms.natoms; ++i) {
    // Folding case and padding to two characters makes "Fe" and "FE" one species, and "O" always
    // "O ".
    const std::string s = upper(pad(trim(atoms.atom(i).chem_symbol), 2));
    auto it = std::find(symbols.begin(), symbols.end(), s);
    if (it == symbols.end()) {
      if (static_cast<int>(symbols.size()) == Max_Distribution_Species) {
        io::write_line(lun, "");
        io::write_line(lun, "Overflow the number of different species the program can use");
        return;
      }
      symbols.push_back(s);
      it = symbols.end() - 1;
    }
    // Species numbers start at 1, in order of first appearance; slot 0 of the vector stays unused.
    species[static_cast<size_t>(i)] = static_cast<int>(it - symbols.begin()) + 1;
  }
  const int ns = static_cast<int>(symbols.size());
  std::vector<int> count(static_cast<size_t>(ns * ns), 0);
  auto cell = [&](int a, int b) -> int& { return count[static_cast<size_t>((a - 1) * ns + (b - 1))]; };
  for (int i = 1; i <= nat; ++i)
    for (int n = 1; n <= Coordination_Table.coord_number(i); ++n) {
      const int j = Coordination_Table.neighbour_index(n, i);
      if (j < 1 || j > atoms.natoms) continue;
      // Both orders are marked, so a pair is reported as A - B and as B - A. These counts only
      // decide whether a pair gets a table; the number printed comes from the distances gathered
      // below.
      ++cell(species[static_cast<size_t>(i)], species[static_cast<size_t>(j)]);
      ++cell(species[static_cast<size_t>(j)], species[static_cast<size_t>(i)]);
    }
  std::vector<float> d;
  d.reserve(Max_Pair_Distances);
  for (int a = 1; a <= ns; ++a)
    for (int b = 1; b <= ns; ++b) {
      if (cell(a, b) == 0) continue;
      d.clear();
      for (int i = 1; i <= nat; ++i) {
        if (species[static_cast<size_t>(i)] != a) continue;
        for (int n = 1; n <= Coordination_Table.coord_number(i); ++n) {
          const int j = Coordination_Table.neighbour_index(n, i);
          if (j < 1 || j > atoms.natoms || species[static_cast<size_t>(j)] != b) continue;
          // The limit applies to one ordered pair, as d is cleared for each. Reaching it ends the
          // whole report, leaving the tables already written.
          if (static_cast<int>(d.size()) == Max_Pair_Distances) {
            io::write_line(lun, "Overflow the number of distances the program can handle: " +
                                    io::fmt("(i6)", Max_Pair_Distances));
            io::write_line(lun, "");
            return;
          }
          d.push_back(Coordination_Table.distance(n, i));
        }
      }
      // The grouping below compares neighbours in the list, so it relies on ascending order.
      std::sort(d.begin(), d.end());
      io::write_line(lun, "");
      io::write_line(lun, " Bond type: " + symbols[static_cast<size_t>(a - 1)] + " - " +
                              symbols[static_cast<size_t>(b - 1)] + "      Num: " +
                              io::fmt("(i4)", static_cast<int>(d.size())));
      io::write_line(lun, "  Num. Bonds         Distance");
      for (size_t g = 0; g < d.size();) {
        // A group is measured from its first, shortest member, not from the previous one. With
        // 2.0000, 2.0008 and 2.0016 the first two form a group printed as 2.0000, and the third
        // starts another.
        size_t e = g + 1;
        while (e < d.size() && d[e] - d[g] <= 0.001f) ++e;
        io::write_line(lun, "   " + io::fmt("(i3)", static_cast<int>(e - g)) + std::string(12, ' ') + f(d[g], 12, 4));
        g = e;
      }
    }
}

void Polyhedra_Distortion(const korv::Atom_Species_List_Type& A, const korv::Space_Group_Type& spg,
                          const korv::Cell_Type& cell, std::optional<int> lun) {
  const int u = lun.value_or(io::stdout_unit);
  io::write_line(u, "");
  io::write_line(u, "  -----------------------------------------------");
  io::write_line(u, "  ---- Distortion for Coordination Polyhedra ----");
  io::write_line(u, "  -----------------------------------------------");
  io::write_line(u, " ");
  // The tolerance is a percentage: 20 gives 1.2, so radii of 1.4 and 0.6 accept contacts up to
  // 2.4.
  const float factor = 1.0f + A.tolerance / 100.0f;
  const int nat = std::min(A.natoms, Coordination_Table.natoms);
  // One column per possible neighbour, and at least one even when the table is empty. The array is
  // reused for each atom without clearing, so only its first n columns are valid.
  const int room = std::max(Coordination_Table.max_coor, 1);
  korv::Array2<float> vertices(3, room, 0.0f);
  std::vector<float> dist;
  dist.reserve(static_cast<size_t>(room));
  for (int i = 1; i <= nat; ++i) {
    const int cn = Coordination_Table.coord_number(i);
    if (cn <= 2) continue;
    const korv::Atom_Type& c = A.atom(i);
    const korv::Vec3f xc = korv::cart_vector("D", c.x, cell);
    io::write_line(u, " Central Atom (Fract. & Cartesian Coord.): " + trim(c.label) + "     " + f3(c.x, 10, 4) +
                          "     " + f3(xc, 10, 4));
    io::write_line(u, " Atoms around for which distances are calculated: " + io::fmt("(i3)", cn));
    io::write_line(u, " Label         Fract. Coord.          Symm. Operator             Traslation                     "
                      "Ext. Coord.               Cartesian Coord.           Distance");
    // A charge of zero counts as positive, here and for the neighbour.
    const float sign = c.charge >= 0.0f ? 1.0f : -1.0f;
    const int si = c.table_index(1);
    int n = 0;
    dist.clear();
    for (int k = 1; k <= cn; ++k) {
      const int j = Coordination_Table.neighbour_index(k, i);
      if (j < 1 || j > A.natoms) continue;
      const korv::Atom_Type& nb = A.atom(j);
      const float nsign = nb.charge >= 0.0f ? 1.0f : -1.0f;
      const int sj = nb.table_index(1);
      const float d = Coordination_Table.distance(k, i);
      const float ri = si >= 1 && si <= A.nspecies ? A.radius(si) : 0.0f;
      const float rj = sj >= 1 && sj <= A.nspecies ? A.radius(sj) : 0.0f;
      // Only contacts between opposite signs and within the scaled radius sum become vertices. A
      // species index out of range contributes radius 0, which tightens the limit. The final n can
      // therefore be smaller than cn.
      if (nsign == sign || d > (ri + rj) * factor) continue;
      const int op = Coordination_Table.sym_operator(k, i);
      korv::Vec3f t{Coordination_Table.translation(1, k, i), Coordination_Table.translation(2, k, i),
                    Coordination_Table.translation(3, k, i)};
      korv::Vec3f ext = nb.x;
      std::string optext;
      if (op >= 1 && op <= spg.Multiplicity) {
        ext = korv::applyso(spg.SymOp(op), nb.x);
        optext = spg.SymopSymb(op);  // the operator's text
      }
      // The lattice translation is added after the symmetry operator, in fractional coordinates;
      // only then is the position converted to Cartesian.
      for (int a = 1; a <= 3; ++a) ext(a) += t(a);
      const korv::Vec3f xe = korv::cart_vector("D", ext, cell);
      ++n;
      for (int a = 1; a <= 3; ++a) vertices(a, n) = xe(a);
      dist.push_back(d);
      std::string line;
      at_column(line, 4, trim(nb.label).substr(0, 6));
      at_column(line, 10, f3(nb.x, 8, 4));
      at_column(line, 38, trim(optext).substr(0, 19));  // cut at column 56
      at_column(line, 57, f3(t, 9, 4));
      at_column(line, 90, f3(ext, 8, 4) + "     " + f3(xe, 8, 4) + "     " + f(d, 10, 4));
      io::write_line(u, line);
    }
    io::write_line(u, " Coordination number: " + io::fmt("(i3)", n));
    const float v = korv::polyhedron_volume(n, vertices, xc);
    io::write_line(u, " Polyhedron volume: " + f(v, 8, 3));
    // The error of either call is told, the centroid's when both fail:
    // three vertices make a centroid but no volume.
    const bool volume_failed = korv::Math3D_Error_Flag;
    // Flag and message are copied now because the centroid call reports through the same globals.
    const std::string volume_error = korv::Math3D_Error_Message;
    korv::Vec3f centroid{}, bary{};
    korv::get_centroid_coord(n, vertices, centroid, bary);
    if (korv::Math3D_Error_Flag || volume_failed) {
      const std::string why = trim(korv::Math3D_Error_Flag ? korv::Math3D_Error_Message : volume_error);
      const std::string line = std::string(9, ' ') + "=>" + why;
      io::write_line(u, line);
      // When the report goes to another unit, the failure is repeated on standard output. The
      // atom's remaining figures are then skipped and the loop goes on.
      if (u != io::stdout_unit) io::write_line(io::stdout_unit, line);
      continue;
    }
    double sum = 0;
    std::vector<double> r(static_cast<size_t>(n));
    for (int k = 1; k <= n; ++k) {
      const double dx = vertices(1, k) - centroid(1), dy = vertices(2, k) - centroid(2), dz = vertices(3, k) - centroid(3);
      r[static_cast<size_t>(k - 1)] = std::sqrt(dx * dx + dy * dy + dz * dz);
      sum += r[static_cast<size_t>(k - 1)];
    }
    const double mean = sum / n;
    double dev = 0;
    for (double x : r) dev += (x - mean) * (x - mean);
    // Sample standard deviation of the centroid distances, with n - 1 as divisor. Distances 2.0,
    // 2.0, 2.1 and 2.1 have mean 2.05 and sigma of about 0.058.
    const double sigma = std::sqrt(dev / (n - 1));
    const double dc = std::sqrt((xc(1) - centroid(1)) * (xc(1) - centroid(1)) +
                                (xc(2) - centroid(2)) * (xc(2) - centroid(2)) +
                                (xc(3) - centroid(3)) * (xc(3) - centroid(3)));
    const float kn = Ideal_Volume_Factor(n);
    // The ideal volume uses the mean centroid distance as radius: six vertices at 2.0 give 1.3333
    // * 8 = 10.667. Without a reference factor the measured volume stands in, so the discrepancy
    // prints as zero.
    const double vi = kn > 0.0f ? kn * mean * mean * mean : v;
    // fractional centroid and barycentre
    korv::Vec3f fc{}, fb{};
    for (int a = 1; a <= 3; ++a)
      for (int b = 1; b <= 3; ++b) {
        // Vertices, centroid and barycentre are Cartesian, so this matrix product brings them back
        // to cell fractions for printing.
        fc(a) += cell.Orth_Cr_cel(a, b) * centroid(b);
        fb(a) += cell.Orth_Cr_cel(a, b) * bary(b);
      }
    std::string avg(30, ' ');  // setnum_std writes into the length it is given
    korv::setnum_std(static_cast<float>(mean), static_cast<float>(sigma), avg);
    io::write_line(u, " Centroid   coordinates: " + f3(fc, 10, 4));
    io::write_line(u, " Baricenter coordinates: " + f3(fb, 10, 4));
    io::write_line(u, " Average distance from Centroid: " + trim(avg));
    auto val = [&](const char* text, double x) { io::write_line(u, std::string(text) + f(static_cast<float>(x), 10, 3)); };
    val(" Distance of the central atom to Centroid: ", dc);
    val(" Linear eccentricity: ", dc / mean);
    val(" Linear  asphericity: ", sigma / mean);
    val(" Linear   sphericity: ", 1 - sigma / mean);
    val(" Volume of  coordination Polyhedron: ", v);
    val(" Volume of the idealized Polyhedron: ", vi);
    // Positive when the real polyhedron is smaller than the ideal one: 10.4 against 10.667 gives
    // about 2.5 percent.
    val(" Volume   discrepancy factor (v%)  : ", 100 * (vi - v) / vi);
    // Compares the cube of the mean radius less the central atom's offset with the cube of the
    // full radius. An offset of 0.1 at mean 2.0 gives 1 - 0.95^3, about 0.143.
    val(" Volume eccentricity: ", 1 - std::pow((mean - dc) / mean, 3));
    // The factor 3 is the first-order effect of a small relative change in radius on a volume that
    // grows with its cube.
    val(" Volume  asphericity: ", 3 * sigma / mean);
    val(" Volume   sphericity: ", 1 - 3 * sigma / mean);
    io::write_line(u, " ");
  }
}

}  // namespace valtrix
