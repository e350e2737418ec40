// valtrix: bond-length distributions per pair of chemical species and the
// distortion measures of every coordination polyhedron of counter-ions,
// both read from the geometry module's coordination table.
#pragma once

#include <optional>

#include "korv_atoms.h"
#include "korv_bond_valence_records.h"
#include "korv_crystal_metrics.h"
#include "korv_crystallographic_symmetry.h"

namespace valtrix {

inline constexpr int Max_Distribution_Species = 20;
inline constexpr int Max_Pair_Distances = 8000;

// Ideal polyhedron volume over the cube of the mean centroid distance for n
// vertices: tetrahedron, trigonal bipyramid, octahedron, ... icosahedron;
// 0 outside 4..12.
float Ideal_Volume_Factor(int n);

// For every pair of species the distances between them (up to dmax, as the
// coordination table holds them), grouped within 0.001 A of each group's
// first distance, counted.
void Bonds_Distribution(const korv::Atom_List_Type& atoms, float dmax, int lun);

// For every atom with more than two neighbours, its polyhedron of
// counter-ions within (r_i + r_j)(1 + tolerance/100) and its centroid,
// eccentricity, asphericity, sphericity and volume discrepancy against the
// ideal polyhedron.  Without a unit, standard output.
void Polyhedra_Distortion(const korv::Atom_Species_List_Type& A, const korv::Space_Group_Type& spg,
                          const korv::Cell_Type& cell, std::optional<int> lun = std::nullopt);

}  // namespace valtrix
