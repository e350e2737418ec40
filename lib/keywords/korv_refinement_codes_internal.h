// korv_refinement_codes, helpers shared by the sources of the module (not
// part of the module header): the coding steps of one atom.
#pragma once

#include <string>

#include "korv_atoms.h"
#include "korv_crystallographic_symmetry.h"
#include "korv_molecular_crystals.h"

namespace korv {

// The stabilizer of a site, worked out once for the steps of one atom.
struct Site_Stabilizer {
  int order = 0;
  Array1<int> ops = Array1<int>(192, 0);
  Array2<float> shifts = Array2<float>(3, 192, 0.0f);
};

// The stabilizer of the atom's position (one shared instance).
Site_Stabilizer& stabilizer_of(const Atom_Type& a, const Space_Group_Type& g);

// Coordinate i of an atom by the site symmetry; each new number gets an
// entry (owner, bounds, condition).
void vary_position(int i, int owner, Atom_Type& a, const Space_Group_Type& g, const Site_Stabilizer& st,
                   float low, float high, float step, int condition);

// The six tensor terms (single < 1) or term single alone, by the site
// symmetry.
void vary_tensor(int single, int owner, Atom_Type& a, const Space_Group_Type& g, const Site_Stabilizer& st,
                 float low, float high, float step, int condition);

// Coordinate k of atom a of a molecule: by the site symmetry when the
// coordinates are fractional, else on its own.
void vary_molecule_coordinate(int k, int a, Molecule_Type& m, const Space_Group_Type& g, float low, float high,
                              float step, int condition, int owner);

}  // namespace korv
