// thermopt_cost_setup: the cost terms of the optimizer (0 F2obs-F2cal,
// 1 Fobs-Fcal, 2-4 distance, angle and torsion restraints, 5 bond valence,
// 6 Coulomb, 7 grouped powder intensities, 8 coordination, 9 anti-bump,
// 10-11 powder profile), their weights, the anti-bump relations and the
// species and neighbour tables, read from the keyword-file lines; and the
// two listings of the terms.
#pragma once

#include <string>

#include "korv_arrays.h"
#include "korv_bond_valence.h"
#include "korv_structure_files_lines.h"

namespace thermopt {

inline constexpr int num_cost_terms = 12;  // terms 0..11

extern korv::Array1<int> Cost_Active;      // (0:11)
extern korv::Array1<float> Cost_Weight;    // (0:11), normalised to sum 1
extern korv::Array1<float> Cost_Value;     // (0:11), last evaluation
extern float Cost_Dmax;                    // neighbour-table limit, angstrom
extern float Cost_Coord_Factor;            // 100 / sum of expected coordinations
extern float Cost_Lambda;
extern std::string Cost_Radiation;         // 3: "NUC", "XRA", "ELE"
extern int Cost_Max_Coor;
extern bool Cost_Error;
extern std::string Cost_Error_Message;     // 132 characters

// Anti-bump relations (dmin/d)^power between species 1 and 2 (2-character
// chemical symbols, compared exactly).
extern int Anti_Bump_Count;
extern korv::Array1<std::string> Anti_Bump_Species1;
extern korv::Array1<std::string> Anti_Bump_Species2;
extern korv::Array1<float> Anti_Bump_Dmin;
extern korv::Array1<int> Anti_Bump_Power;

// The atoms of Opt_Atoms as bond-valence species (terms 5, 6, 8, 9).
extern korv::Atom_Species_List_Type Opt_Species;

// Work values of an atom record used by the costs.
inline constexpr int computed_coordination_slot = 3;
inline constexpr int expected_coordination_slot = 4;
inline constexpr int bvs_restraint_slot = 5;

// Cost lines of the keyword file: damin, coor, opti, dmax, tol, radi, wave.
// Opt_Atoms, Opt_Cell and Opt_SpaceGroup must be read before.  Refused: no
// active term (the weights cannot be normalised), and terms 5, 6 or 9 on an
// empty atom list; errors of the species set-up are passed on.
void Readn_Set_CostFunctPars(const korv::File_Lines_Type& flines);

// The active terms and their weights.
void Write_CostFunctPars(int lun);

// The active terms with their last values, and the expected against the
// computed coordination of the species.
void Write_FinalCost(int lun);

}  // namespace thermopt
