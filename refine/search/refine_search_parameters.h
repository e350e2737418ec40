// The refined parameters of a global search and their places in the model:
// the atom slots of the phase's atoms, the profile slots of the phase in the
// pattern and the populations of the phase's magnetic domains (codewords
// decoded: Numbers hold the parameter numbers, Codes the multipliers).
// Places are visited in one order: atoms first + 1 .. first + natoms with
// slots 1..64 each, profile slots 1..1800, then per domain its first and its
// second population.  A parameter's value is its value at its first place.
#pragma once

#include <vector>

#include "korv_arrays.h"
#include "refine_job_model.h"
#include "refine_run_arrays.h"

namespace refine {

inline constexpr int Search_Atom_Slots = 64;

// Place codes of the position lists: atom slot s of (run-wide) atom a is
// 65 a + s; profile slot s is s; population 1 of domain j is j, population 2
// is D + j (D the domain count).
constexpr int Atom_Place_Code(int atom, int slot) { return 65 * atom + slot; }

// DVX(k) = value at the first place of every parameter k the phase carries;
// IANA(k) = 1 marks them (cleared first); DVX of other parameters unchanged.
void Gather_Parameter_Values(int pattern, int phase, int first, int natoms, Job_Model_Type& job = Job,
                             Refined_Param_Type& par = Run_Arrays.Param);

// Gives parameter param the value value at its first place and moves every
// further place by its share of the same parameter shift: with m1 the
// multiplier of the first place, the parameter moves by
// SHF(param) = (value - old) / m1 (value - old when m1 = 0) and a place of
// multiplier m by m SHF(param), as a least-squares shift moves it.
// DERIV(param) = the old first value.  A parameter outside 1..MaxPARAM, or
// standing nowhere in the phase, changes nothing.  places: the kinds of
// place visited (the first place the first of those), the atom slots alone
// as a solution file writes a solution, atoms and profile slots as a Monte
// Carlo trial draws one.
inline constexpr int Atom_Places = 1, Profile_Places = 2, Domain_Places = 4, All_Places = 7;
void Set_Parameter_Value(int pattern, int phase, int first, int natoms, int param, float value,
                         Job_Model_Type& job = Job, Refined_Param_Type& par = Run_Arrays.Param,
                         int places = All_Places);
// The model's value of each parameter of `numbers`: at its first place in
// `phase` when it stands there, else at its first place in the first other
// phase (of `pattern`) that holds it; `fallback` where none does.  Uses
// DVX and IANA as Gather_Parameter_Values.
std::vector<float> Model_Parameter_Values(int pattern, int phase, const std::vector<int>& numbers, float fallback,
                                          Job_Model_Type& job, Refined_Param_Type& par);
// The refined-parameter numbers of the phase's atom slots (atom by atom,
// slots 1..64) and then its profile slots, each at its first place.
std::vector<int> First_Place_Order(int pattern, int phase, int first, int natoms, const Job_Model_Type& job);

// Position lists of the parameters ILI(1..nparams): counts(i) the number of
// places (positive for atom slots, negative for profile slots or domain
// populations, 0 when none), the first place code at entry i of its kind's
// list, the further places from nparams + 1 on, one shared cursor for the
// three lists.  A parameter's places are all of one kind: atom slots before
// profile slots before populations.  False, with the lists cleared, when a
// list is shorter than nparams plus the further places (or counts shorter
// than nparams).
bool Build_Parameter_Position_Lists(int pattern, int phase, int natoms, int first, int nparams,
                                    korv::Array1<int>& counts, korv::Array1<int>& atom_places,
                                    korv::Array1<int>& profile_places, korv::Array1<int>& domain_places,
                                    const Job_Model_Type& job = Job, const Refined_Param_Type& par = Run_Arrays.Param);

}  // namespace refine
