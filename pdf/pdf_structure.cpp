/*
 * Turns the asymmetric unit of a phase into the lists and tables that the pair sum reads.
 * Generate_Supercell_Atoms makes the symmetry images of one cell, then copies them over the block,
 * with Parent leading from each copy back to its asymmetric-unit atom. Set_Pair_Kinds numbers the
 * pairs of those parents and weights them by Get_Scattering_Power; it needs str.Atoms, so it runs
 * after the generation. Set_Supercell_Atoms applies no symmetry and scales positions to the super
 * cell, and Set_Cartesian_U converts displacements; both work on plain atom lists.
 */
#include "pdf_structure.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "korv_chemical_tables.h"
#include "korv_io_format.h"
#include "korv_io_units.h"
#include "korv_text.h"

namespace pdf {

namespace {

// Two-digit cell index of a label; "**" when it does not fit.
std::string Two_Digits(int v) { return v >= 0 && v < 100 ? korv::io::fmt("(i2.2)", v) : std::string("**"); }

}  // namespace

// Needs str.Cell set beforehand, since the reciprocal lengths used for anisotropic atoms come from
// it.
int Generate_Supercell_Atoms(const korv::Atom_List_Type& atoms, const korv::Space_Group_Type& spg,
                             const korv::Vec3i& supcel, PDF_Structure& str) {
  // At least 1, so that the orbit arrays have room and the occupancy division below has no zero
  // divisor.
  const int multip = std::max(spg.Multiplicity, 1);
  str.Multip = multip;
  str.Atoms = atoms;
  // The results are emptied first, so the early returns below leave no atoms of an earlier call
  // behind.
  str.Supercell_Atoms = korv::Atom_List_Type{};
  str.Parent = {};
  str.Atom_Operator_Number = {};
  str.Op_Rotation.clear();
  // Operator k lands at index k - 1, while Atom_Operator_Number counts from 1.
  for (int k = 1; k <= spg.Multiplicity; ++k) str.Op_Rotation.push_back(spg.SymOp(k).Rotation);
  const int na = supcel(1), nb = supcel(2), nc = supcel(3);
  struct Image {
    korv::Atom_Type atom;
    int parent, op;
  };
  std::vector<Image> cell;
  const korv::Cell_Type& c = str.Cell;
  for (int i = 1; i <= atoms.natoms; ++i) {
    const korv::Atom_Type& a = atoms.atom(i);
    int mult = 0;
    korv::Array2<float> orb(3, multip, 0.0f);
    korv::Array1<int> ptr(multip, 0);
    korv::get_orbit(a.x, spg, mult, orb, &ptr, std::nullopt, std::nullopt, true);
    // An atom without an orbit gives no images but stays in str.Atoms, so the numbers in Parent
    // still fit that list.
    if (mult < 1) continue;
    if (str.Atoms.atom(i).mult < 1) str.Atoms.atom(i).mult = mult;
    // Ni on a site of 4 positions in a group of 192 has occ 4/192 and mult 4, so the site
    // occupancy is (4/192) / (4/192) = 1. The casts keep the ratio from becoming an integer
    // division, which would give 0.
    float site_occ = a.occ / (static_cast<float>(str.Atoms.atom(i).mult) / static_cast<float>(multip));
    bool aniso = korv::text_equal(korv::trimmed(a.th_type), "aniso");
    // B* = N U N, N = diag(a*, b*, c*).
    double bs[3][3];
    // Maps row and column to the packed order U11, U22, U33, U12, U13, U23; [0][2] and [2][0] both
    // give 5, U13.
    const int idx[3][3] = {{1, 4, 5}, {4, 2, 6}, {5, 6, 3}};
    for (int k = 0; k < 3; ++k)
      for (int l = 0; l < 3; ++l) bs[k][l] = a.u(idx[k][l]) * double(c.rec_len(k + 1)) * c.rec_len(l + 1);
    for (int q = 1; q <= mult; ++q) {
      Image im{a, i, ptr(q)};
      im.atom.x = korv::Vec3f{{orb(1, q), orb(2, q), orb(3, q)}};
      im.atom.occ = site_occ;
      im.atom.mult = 1;
      korv::set_text(im.atom.label, std::string(korv::trimmed(a.label)) + "_" + korv::io::fmt("(i3.3)", q));
      if (aniso) {
        // ptr(q) is the operator behind image q. Its rotation acts on fractional coordinates, so
        // it has to be applied to B*, not to U directly.
        const korv::Mat3i& R = spg.SymOp(ptr(q)).Rotation;
        double t[3][3];
        for (int k = 0; k < 3; ++k)
          for (int l = 0; l < 3; ++l) {
            double s = 0;
            for (int m = 0; m < 3; ++m)
              for (int n = 0; n < 3; ++n) s += R(k + 1, m + 1) * bs[m][n] * R(l + 1, n + 1);
            t[k][l] = s;
          }
        for (int k = 0; k < 3; ++k)
          for (int l = 0; l < 3; ++l)
            if (k <= l) {
              // Divides the reciprocal lengths out again to get U back. A twofold axis along b, R
              // = diag(-1, 1, -1), turns a U12 of 0.002 into -0.002 and leaves U13 alone. The
              // result is symmetric, so the upper triangle is enough.
              double u = t[k][l] / (double(c.rec_len(k + 1)) * c.rec_len(l + 1));
              im.atom.u(idx[k][l]) = static_cast<float>(u);
            }
      }
      cell.push_back(im);
    }
  }
  const int m = static_cast<int>(cell.size());
  // Returns the count of one cell even though the block stays empty; a caller must look at
  // Supercell_Atoms.natoms to see whether atoms were generated.
  if (na < 1 || nb < 1 || nc < 1 || cell.empty()) return m;
  // The first factor is widened so that the product is formed in 64 bits: 1000 x 1000 x 1000 cells
  // of 4 atoms would overflow an int. The limit is tested before the value is narrowed.
  const long long block = static_cast<long long>(na) * nb * nc * m;
  if (block > Max_Supercell_Atoms) return m;
  const int total = static_cast<int>(block);
  str.Supercell_Atoms.natoms = total;
  str.Supercell_Atoms.atom = korv::Array1<korv::Atom_Type>(total);
  str.Parent = korv::Array1<int>(total, 0);
  str.Atom_Operator_Number = korv::Array1<int>(total, 1);
  int n = 0;
  // Cells run with k fastest and the images of a cell stay together: atom n is ((i nb + j) nc + k)
  // m + q. In a 2 x 2 x 1 block of 4 images, image 4 of cell (1, 1, 0) is atom 16.
  for (int i = 0; i < na; ++i)
    for (int j = 0; j < nb; ++j)
      for (int k = 0; k < nc; ++k)
        for (const Image& im : cell) {
          ++n;
          korv::Atom_Type& s = str.Supercell_Atoms.atom(n);
          s = im.atom;
          s.x = korv::Vec3f{{im.atom.x(1) + i, im.atom.x(2) + j, im.atom.x(3) + k}};
          korv::set_text(s.label, std::string(korv::trimmed(im.atom.label)) + "_" + Two_Digits(i) + Two_Digits(j) +
                                      Two_Digits(k));
          str.Parent(n) = im.parent;
          str.Atom_Operator_Number(n) = im.op;
        }
  return m;
}

void Set_Supercell_Atoms(const korv::Atom_List_Type& atoms, const korv::Vec3i& supcel, korv::Atom_List_Type& supercell,
                         korv::Array1<int>& parent) {
  const int na = supcel(1), nb = supcel(2), nc = supcel(3), g = atoms.natoms;
  supercell = korv::Atom_List_Type{};
  parent = {};
  if (na < 1 || nb < 1 || nc < 1 || g < 1) return;
  const int total = na * nb * nc * g;
  supercell.natoms = total;
  supercell.atom = korv::Array1<korv::Atom_Type>(total);
  parent = korv::Array1<int>(total, 0);
  int n = 0;
  for (int i = 0; i < na; ++i)
    for (int j = 0; j < nb; ++j)
      for (int k = 0; k < nc; ++k)
        for (int m = 1; m <= g; ++m) {
          const korv::Atom_Type& a = atoms.atom(m);
          korv::Atom_Type& s = supercell.atom(++n);
          s = a;
          // For x = 0.5 in cell i = 1 of na = 2 this gives (1 + 0.5)/2 = 0.75. These fractions go
          // with the cell of the super cell, unlike those of Generate_Supercell_Atoms.
          s.x = korv::Vec3f{{(i + a.x(1)) / float(na), (j + a.x(2)) / float(nb), (k + a.x(3)) / float(nc)}};
          s.mult = 1;
          // The suffix has 7 characters and no image number, against 11 in
          // Generate_Supercell_Atoms, so code that cuts the longer suffix does not fit these
          // labels.
          korv::set_text(s.label,
                         std::string(korv::trimmed(a.label)) + "_" + Two_Digits(i) + Two_Digits(j) + Two_Digits(k));
          parent(n) = m;
        }
}

korv::Array2<float> Set_Cartesian_U(const korv::Atom_List_Type& atoms, const korv::Cell_Type& cell) {
  korv::Array2<float> out(6, std::max(atoms.natoms, 0), 0.0f);
  const int idx[3][3] = {{1, 4, 5}, {4, 2, 6}, {5, 6, 3}};
  for (int n = 1; n <= atoms.natoms; ++n) {
    const korv::Atom_Type& a = atoms.atom(n);
    double uc[3][3] = {};
    // Any th_type other than aniso is treated as isotropic and its u is ignored. A biso of 0.79
    // gives 0.79/78.957, about 0.0100, on the diagonal.
    if (!korv::text_equal(korv::trimmed(a.th_type), "aniso")) {
      for (int k = 0; k < 3; ++k) uc[k][k] = a.biso / 78.95683520871486;
    } else {
      // C = A N: the Cartesian images of the reciprocal-length-scaled axes.
      double c[3][3];
      for (int k = 0; k < 3; ++k)
        for (int l = 0; l < 3; ++l) c[k][l] = double(cell.Cr_Orth_cel(k + 1, l + 1)) * cell.rec_len(l + 1);
      for (int k = 0; k < 3; ++k)
        for (int l = 0; l < 3; ++l) {
          double sum = 0.0;
          for (int p = 0; p < 3; ++p)
            for (int q = 0; q < 3; ++q) sum += c[k][p] * double(a.u(idx[p][q])) * c[l][q];
          uc[k][l] = sum;
        }
    }
    for (int k = 0; k < 3; ++k)
      for (int l = k; l < 3; ++l) out(idx[k][l], n) = float(uc[k][l]);
  }
  return out;
}

float Get_Scattering_Power(int radiation, std::string_view label) {
  std::string symbol = std::string(2, ' ');
  int z = 0;
  korv::Get_Chemical_Symbol(label, symbol, &z);
  if (radiation == 0) return static_cast<float>(std::max(z, 0));
  if (radiation == 1) {
    // Stays 0 when no atomic number was found.
    float b = 0.0f;
    if (z > 0) korv::Get_Fermi_Length(symbol, b);
    return b;
  }
  // Any other radiation ends the run after Enter; with a failure status,
  // since nothing was calculated.
  namespace io = korv::io;
  io::write_line(io::stdout_unit, "");
  io::write_line(io::stdout_unit, " Don't understand the radiation type");
  io::write_line(io::stdout_unit, "");
  io::write_line(io::stdout_unit, " => Press <enter> to finish ");
  // The prompt has to leave the buffer before the read below blocks.
  io::flush_unit(io::stdout_unit);
  std::string answer;
  io::read_line(io::stdin_unit, answer);  // the end of input ends the wait as well
  std::fflush(nullptr);
  // Does not return, which is why no value follows for this branch.
  std::exit(1);
}

bool Set_Pair_Kinds(const PDF_Structure& str, int radiation, float scatt_mean, Pair_Type_Table& kinds) {
  const int nat = str.Atoms.natoms;
  std::vector<float> b(static_cast<size_t>(nat));
  bool before = PDF_Error_Flag;
  // The flag is cleared for the lookups and put back after them, so they neither raise an error
  // nor hide one set earlier.
  PDF_Error_Flag = false;
  for (int s = 1; s <= nat; ++s) {
    const korv::Atom_Type& a = str.Atoms.atom(s);
    // The element symbol goes first; the label is used when the symbol is blank.
    b[size_t(s - 1)] = Get_Scattering_Power(radiation, korv::len_trim(a.chem_symbol) > 0 ? a.chem_symbol : a.label);
  }
  PDF_Error_Flag = before;
  const double mean = scatt_mean;
  // The negated comparison catches NaN as well as 0, and isfinite catches infinity. kinds has not
  // been touched yet when this fails.
  if (!(std::fabs(mean) > 0.0) || !std::isfinite(mean)) {
    set_pdf_error("The mean scattering power of the phase is 0");
    return false;
  }
  // Each unordered pair has one kind, an atom with itself included: 3 atoms give 6.
  int np = nat * (nat + 1) / 2;
  kinds.pair_label.assign(size_t(np), std::string(20, ' '));
  kinds.pair_weight = korv::Array1<float>(np, 0.0f);
  kinds.pair_index = korv::Array2<int>(nat, nat, 0);
  kinds.pair_power = korv::Array2<float>(np, 2, 0.0f);
  int n = 0;
  for (int s = 1; s <= nat; ++s)
    for (int t = s; t <= nat; ++t) {
      ++n;
      // Both orders get the same number, so a lookup need not sort its atoms. For 3 atoms (2,2) is
      // 4 and (2,3) and (3,2) are 5.
      kinds.pair_index(s, t) = kinds.pair_index(t, s) = n;
      korv::set_text(kinds.pair_label[size_t(n - 1)], std::string(korv::trimmed(str.Atoms.atom(s).label)) + "-" +
                                                           std::string(korv::trimmed(str.Atoms.atom(t).label)));
      kinds.pair_power(n, 1) = b[size_t(s - 1)];
      kinds.pair_power(n, 2) = b[size_t(t - 1)];
      // Si and O with powers 14 and 8 and a mean of 10 give 112/100 = 1.12.
      kinds.pair_weight(n) = static_cast<float>(b[size_t(s - 1)] * double(b[size_t(t - 1)]) / (mean * mean));
    }
  return true;
}

}  // namespace pdf
