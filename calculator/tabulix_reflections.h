// tabulix: the reflections menu: reciprocal asymmetric unit, absences,
// equivalents with phases, multiplicities and lists of unique reflections.
#pragma once

#include <string_view>
#include <vector>

#include "korv_arrays.h"
#include "korv_crystal_metrics.h"
#include "korv_crystallographic_symmetry.h"
#include "korv_reflections_utilities.h"

namespace tabulix {

void Reflections_Menu();
void Reciprocal_ASU_Option();
void Reflections_Into_ASU();
void Systematic_Absence_Option();
void Equivalent_Reflections_List();
void Unique_Reflections_File();
void Reflection_Multiplicity_Option();

// One equivalent of a reflection with its phase (degrees).
struct Phased_Reflection {
  korv::Vec3i h{};
  float phase = 0.0f;
};

// The distinct equivalents h.R_i of h, i = 1..Multiplicity in the group's
// order, each with the phase phi - 360 h.t_i reduced into [0, 360) (the
// typed phi for the first).  list is resized to the group's multiplicity
// once and reused; returns the number of entries.
int Equivalent_List(const korv::Space_Group_Type& grp, const korv::Vec3i& h, float phi,
                    std::vector<Phased_Reflection>& list);

// Every unique reflection (Friedel's law) with min(s1,s2) <= s <= max(s1,s2),
// by increasing s.  The list grows with the interval: it holds them all.
int Unique_Reflections(const korv::Cell_Type& cell, const korv::Space_Group_Type& grp, float s1, float s2,
                       korv::Array1<korv::Reflect_Type>& list);

// Writes the unique-reflection file; false when it cannot be created.
bool Write_Unique_File(std::string_view path, const korv::Space_Group_Type& grp, const korv::Cell_Type& cell,
                       float s1, float s2, const korv::Array1<korv::Reflect_Type>& list, int n);

}  // namespace tabulix
