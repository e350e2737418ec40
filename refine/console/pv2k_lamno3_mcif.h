// Checks of the magnetic CIF in P 1 that a run of the bundled LaMnO3 example
// writes for its magnetic phase (Mn on 4b of P n m a, moment along a, the
// operators listed with their moment matrices).
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "korv_magnetic_symmetry.h"
#include "korv_test_files.h"

namespace pv2k_lamno3_mcif {

// The four Mn of the cell by the listed operators applied to (0, 0, 1/2):
// x,y,z and -x+1/2,-y,z+1/2 (moment u,v,+-w) give (0,0,1/2) and (1/2,0,0)
// with +m; -x,y+1/2,-z and x+1/2,-y+1/2,-z+1/2 (moment -u,v,+-w) give
// (0,1/2,1/2) and (1/2,1/2,0) with -m; the other four operators repeat
// them.  This is the A-type order: ferromagnetic a-c planes, opposite from
// y = 0 to y = 1/2.  In a magnetic cell of nb cells along b the pattern
// repeats in each cell (k = 0), at y/nb.
struct Site {
  float x, y, z;
  int sign;
};

inline std::vector<Site> a_type_sites(int nb) {
  const Site cell[4] = {{0.0f, 0.0f, 0.5f, 1}, {0.5f, 0.0f, 0.0f, 1}, {0.0f, 0.5f, 0.5f, -1}, {0.5f, 0.5f, 0.0f, -1}};
  std::vector<Site> all;
  for (int n = 0; n < nb; ++n)
    for (const Site& s : cell) all.push_back({s.x, (s.y + static_cast<float>(n)) / static_cast<float>(nb), s.z, s.sign});
  return all;
}

// The file lists one operator (x,y,z,+1), each expected Mn once with its
// moment (m, 0, 0) times its sign, and the magnetic cell a, nb b, c
// (within 0.002 A).
inline void expect_a_type_p1(const std::string& file, double m, int nb, double a, double b, double c) {
  korv::Cell_Type cell;
  korv::Magnetic_Space_Group_Type g;
  korv::Magnetic_Atom_List_Type atoms;
  korv::MagSymmetry_Error_Flag = false;
  korv::Read_Magnetic_CIF(file, cell, g, atoms);
  ASSERT_FALSE(korv::MagSymmetry_Error_Flag) << korv::MagSymmetry_Error_Message << "\n" << korv::test::read_file(file);
  EXPECT_EQ(g.multiplicity, 1);
  EXPECT_NEAR(cell.cell_len(1), a, 0.002);
  EXPECT_NEAR(cell.cell_len(2) / nb, b, 0.002);
  EXPECT_NEAR(cell.cell_len(3), c, 0.002);
  const std::vector<Site> want = a_type_sites(nb);
  ASSERT_EQ(atoms.natoms, static_cast<int>(want.size())) << korv::test::read_file(file);
  std::vector<int> found(want.size(), 0);
  for (int i = 1; i <= atoms.natoms; ++i) {
    const korv::Magnetic_Atom_Type& at = atoms.atom(i);
    SCOPED_TRACE(at.label);
    size_t k = 0;
    while (k < want.size() && (std::fabs(at.x(1) - want[k].x) > 1e-4f || std::fabs(at.x(2) - want[k].y) > 1e-4f ||
                               std::fabs(at.x(3) - want[k].z) > 1e-4f))
      ++k;
    ASSERT_LT(k, want.size()) << at.x(1) << " " << at.x(2) << " " << at.x(3);
    ++found[k];
    EXPECT_NEAR(at.skr(1, 1), want[k].sign * m, 2e-3);
    EXPECT_NEAR(at.skr(2, 1), 0.0, 1e-4);
    EXPECT_NEAR(at.skr(3, 1), 0.0, 1e-4);
  }
  for (size_t k = 0; k < want.size(); ++k) EXPECT_EQ(found[k], 1) << k;
}

// The moment Rx of the magnetic Mn in a control file the run wrote back:
// the tenth word of the line "Mn     MMN3 ...".
inline double refined_mn_moment(const std::string& pcr_text) {
  for (const std::string& l : korv::test::split_lines(pcr_text)) {
    if (l.rfind("Mn     MMN3", 0) != 0) continue;
    const auto w = korv::test::words(l);
    if (w.size() >= 10) return std::stod(w[9]);
  }
  return std::nan("");
}

}  // namespace pv2k_lamno3_mcif
