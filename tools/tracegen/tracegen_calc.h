// Tracegen's calculation: a constant-wavelength powder pattern in 2theta of
// the job's structure (or of a supercell whose atoms are displaced at random
// around their places), with neutron or X-ray structure factors and
// Thompson-Cox-Hastings pseudo-Voigt peaks on a flat background, written as
// the pattern file and the listing <code>.powder.
#pragma once

#include <cstdint>
#include <string>

#include "korv_diffraction_patterns.h"
#include "korv_reflections_utilities.h"
#include "tracegen_job.h"

namespace tracegen {

struct Calculation {
  korv::Atom_List_Type atoms;         // the atoms used
  korv::Cell_Type supercell;          // with the supercell switch
  korv::Space_Group_Type group;       // "P 1" with the supercell switch
  korv::Reflection_List_Type reflections;
  korv::Diffraction_Pattern pattern;
};

// The checks of a job before a calculation: false with the message for a
// step of 0 or below, 2theta max of 180 or more or below 2theta min, zero
// sizes, a wavelength of 0, negative Gaussian widths over the range, a
// supercell of more than max_atoms atoms, more than max_points points in
// the pattern, or more than max_nodes reciprocal lattice points in the
// sphere of the reflections.  The bounds keep each list to about 3 GB: 28
// bytes a point, 56 a reflection, 752 an atom.
inline constexpr long max_points = 100000000;
inline constexpr long max_nodes = 50000000;
bool Check_Pattern_Job(const Pattern_Job& job, const Job_Structure& s, std::string& message,
                       long max_atoms = 4000000);

// Fills the pattern of c from its reflections (each with |F| in fc and its
// multiplicity) and the job: I = m scale |F|^2 / (2 sin^2 theta cos theta),
// spread by the pseudo-Voigt of each reflection over its window.
void Calc_Powder_Profile(const std::string& title, const Pattern_Job& job, Calculation& c);

// The whole calculation; false with the message.  seed drives the random
// displacements of a supercell (one seed, one set of atoms).
bool Calculate_Pattern_Job(Pattern_Job& job, const Job_Structure& s, Calculation& c, std::string& message,
                           std::uint64_t seed);

}  // namespace tracegen
