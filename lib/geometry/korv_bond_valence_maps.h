// korv_bond_valence, maps: the bond-valence energy landscape (BVEL) of a test
// ion and the bond-valence-sum map over a grid of the unit cell.
//
// Both expand the atoms of A (those not of the test species) to the
// conventional cell and sum over every lattice image within drmax of each
// grid point (i-1)/ndimx, (j-1)/ndimy, (k-1)/ndimz.  The lattice images
// searched along each axis reach drmax x |a*| (|b*|, |c*|) in fractional
// units, so oblique cells lose no image.  Neither clears the error pair;
// failures set it.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "korv_arrays.h"
#include "korv_bond_valence_records.h"
#include "korv_crystal_metrics.h"
#include "korv_crystallographic_symmetry.h"

namespace korv {

// A map's grids take 8 bytes a point (energy and contact count); a program
// may keep its grids below this.
inline constexpr std::int64_t Max_BV_Map_Bytes = 500000000;

// False, with the error pair set, when an ndimx x ndimy x ndimz map needs
// more than Max_BV_Map_Bytes.  The maps themselves take any grid they can
// allocate; a program may test this first.
bool Check_BV_Map_Grid(int ndimx, int ndimy, int ndimz);

// A map sums, at every grid point, a term for each atom of the cell within
// drmax of it: about cell_atoms (1 + 4/3 pi drmax^3 / V) terms a point.
// More terms than this take more than seconds (some 50 ns a term): a grid
// of 50 million points with a cutoff of 8 A in a cell of 250 A^3 and 20
// atoms asks for 1e10.
inline constexpr double Max_BV_Map_Terms = 1.0e8;

// False, with the error pair set, when an ndimx x ndimy x ndimz map of a
// cell holding cell_atoms atoms with the cutoff drmax asks for more than
// Max_BV_Map_Terms pair terms.  The maps themselves do not test it; a
// program may test this first.
bool Check_BV_Map_Work(int ndimx, int ndimy, int ndimz, int cell_atoms, const Cell_Type& cell, float drmax);

// Energy (eV) of one ion of the species ion_label at every grid point:
// Morse attraction to counter-ions, D0 [(exp(alpha (Rmin - d)) - 1)^2 - 1],
// and screened Coulomb repulsion of like ions,
// 14.399645 q_t q_n o_n / sqrt(n_t n_n) (erfc(d/rho)/d - erfc(drmax/rho)/drmax),
// rho = 0.74 (r_t + r_n) (Adams & Rao, Phys. Status Solidi A 208 (2011) 1746).
// A species with no principal quantum number (0) gets no 1/sqrt(n_t n_n)
// screening factor.  delta, vol, emin, npix (all or none): minimum energy,
// points with E <= emin + delta and their volume.  map_out present: writes
// filecode + ".map" (true: DENSITY_MAP block; false: point list).
// energy_grid: receives the grid.  Always writes filecode + "_bvel.pgrid".
void Calc_BVEL_Map(const Atom_Species_List_Type& A, const Space_Group_Type& SpG, const Cell_Type& Cell,
                   std::string_view filecode, int ndimx, int ndimy, int ndimz, std::string_view ion_label, float drmax,
                   std::optional<float> delta = std::nullopt, float* vol = nullptr, float* emin = nullptr,
                   int* npix = nullptr, std::optional<bool> map_out = std::nullopt,
                   Array3<float>* energy_grid = nullptr);

// Bond-valence sum of a test ion of species ion_label at every grid point
// (counter-ions only).  With delta: a point keeps its sum only when
// |sum - valence| <= delta and the like-ion repulsion index
// sum (0.99 (r_t + r_n)/d)^18 <= 0.01; vol (with delta) = volume of the kept
// points.  Without delta: the favourable positions (|sum - valence| < 0.15)
// are listed.  Writes filecode + ".map" and filecode + "_bvs.pgrid".
void Calc_BVS_Map(const Atom_Species_List_Type& A, const Space_Group_Type& SpG, const Cell_Type& Cell,
                  std::string_view filecode, int ndimx, int ndimy, int ndimz, std::string_view ion_label, float drmax,
                  std::optional<float> delta = std::nullopt, float* vol = nullptr);

}  // namespace korv
