/*
 * Turns the shared tables of a run into plain text, with every real number in the same exponent
 * form so that another program can read it back. The group text depends only on the job and group
 * tables, while the site text also reads site_basis and so must be taken before the next site is
 * computed. Neither function writes a file; the caller joins the strings.
 */
#include "symmodes_dump.h"

#include <cmath>
#include <complex>
#include <cstdio>

#include "symmodes_basis.h"
#include "symmodes_tables.h"

namespace symmodes {

namespace {

// The buffer bounds the output; " %.9e" needs at most 18 characters for a finite double.
void add(std::string& s, const char* format, double v) {
  char b[40];
  std::snprintf(b, sizeof b, format, v);
  s += b;
}

void add_complex(std::string& s, std::complex<double> z) {
  add(s, " %.9e", z.real());
  add(s, " %.9e", z.imag());
}

}  // namespace

std::string Dump_Group_Text() {
  std::string s = "k";
  for (int i = 1; i <= 3; ++i) add(s, " %.9e", job.Kvec(i));
  s += job.Polar_Vectors ? "\nvectors polar" : "\nvectors axial";
  s += "\nops " + std::to_string(group.Num_Group_Ops) + "\n";
  for (int g = 1; g <= group.Num_Group_Ops; ++g) {
    for (int r = 1; r <= 3; ++r)
      for (int c = 1; c <= 3; ++c) s += " " + std::to_string(group.Group_Rot[size_t(g)](r, c));
    for (int i = 1; i <= 3; ++i) add(s, " %.9e", group.Group_Trans[size_t(g)](i));
    s += "\n";
  }
  s += "irreps " + std::to_string(group.Num_Irreps) + "\n";
  for (int nu = 1; nu <= group.Num_Irreps; ++nu) {
    const int d = group.Irrep_Dims[size_t(nu)];
    s += "irrep " + std::to_string(nu) + " " + std::to_string(d) + "\n";
    for (int g = 1; g <= group.Num_Group_Ops; ++g) {
      s += "D " + std::to_string(nu) + " " + std::to_string(g);
      // Matrix elements are stored as modulus and phase, the phase in full turns: modulus 1 with
      // phase 0.25 is written as 0 and 1.
      for (int r = 1; r <= d; ++r)
        for (int c = 1; c <= d; ++c)
          add_complex(s, std::polar(double(group.Irrep_Matrix_Modulus(r, c, nu, g)),
                                    2.0 * M_PI * double(group.Irrep_Matrix_Phase(r, c, nu, g))));
      s += "\n";
    }
  }
  return s;
}

std::string Dump_Site_Text(int site) {
  const int n = sites.Site_Natoms[size_t(site)];
  std::string s = "site " + std::to_string(site) + " atoms " + std::to_string(n) + "\n";
  for (int a = 1; a <= n; ++a) {
    s += "atom";
    for (int i = 1; i <= 3; ++i) add(s, " %.9e", sites.Site_Atom_Positions[size_t(site)][size_t(a)](i));
    s += "\n";
  }
  for (const Basis_Set& b : site_basis) {
    s += "basis " + std::to_string(b.irrep) + " " + std::to_string(b.count) + "\n";
    // Stops at the shorter of the count and the stored list, so no missing function is read.
    for (int f = 0; f < b.count && f < static_cast<int>(b.Basis_Fun.size()); ++f) {
      s += "fun";
      for (const std::complex<float>& z : b.Basis_Fun[size_t(f)]) add_complex(s, std::complex<double>(z));
      s += "\n";
    }
  }
  return s;
}

}  // namespace symmodes
