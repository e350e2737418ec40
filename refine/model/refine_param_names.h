// Symbolic names of the refined parameters (at most 20 characters): atom
// values (X_Fe1_ph1), propagation-vector components (Kx_1_ph1), domain
// populations (Pop_MagD_2_ph1), phase values per pattern (Cell_A_ph1_pat1)
// and pattern values (Zero_pat1), and the parser that turns a name back
// into the value it stands for.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "refine_job_model.h"
#include "refine_run_arrays.h"

namespace refine {

// Names of one slot (20 characters, blank-padded).  A name that does not fit
// keeps its first 16 characters followed by " ..?".
std::string Atom_Param_Name(int atom, int slot, int phase, const Job_Model_Type& job = Job);
std::string Kvec_Param_Name(int phase, int vector, int component);
std::string MagDomain_Param_Name(int phase, int population, int domain);
std::string Phase_Param_Name(int phase, int slot, int pattern, const Job_Model_Type& job = Job);
std::string Pattern_Param_Name(int slot, int pattern, const Job_Model_Type& job = Job);

// "(a,iN,a,iM)": N the digits of n (1, 2, or 3 for 100 and more), M 1 for
// m <= 9 else 2; format unchanged when n <= 0.
void Select_Index_Format(int n, int m, std::string& format);

// NAMPAR(1..n) from the first value carrying each number, walking per phase
// its atoms (slots 1..128), vectors and domains, then per pattern the phase
// slots of every phase and the pattern slots.  Numbers no value carries keep
// their names.
void Build_Param_Names(int n, const Job_Model_Type& job = Job, Refined_Param_Type& par = Run_Arrays.Param);

// The names of every refinable value of the job, refined or not, in the
// order: the pattern values (slots 1..13 and the background terms), per
// phase its atoms' values (as many slots as the atom's N_t asks for) and
// propagation-vector components, then the phase values of every pattern
// (slots 1..19 of pattern 1 only when Cry is not 0).  The list (30
// characters a name) is rebuilt on each call; count is how many it holds.
void List_All_Param_Names(int& count, const Job_Model_Type& job = Job);
const std::vector<std::string>& All_Param_Names();

// The value behind a name: kind 1 pattern value, 2 atom value, 3 phase value
// in a pattern, 4 propagation-vector component; 0 not recognised.
struct Param_Id_Type {
  int kind = 0, slot = 0, atom = 0, vector = 0, phase = 0, pattern = 0;
  bool operator==(const Param_Id_Type&) const = default;
};
// ierr: 1 not recognised (id all 0), else the status of the last number read.
void Parse_Param_Name(std::string_view name, Param_Id_Type& id, int& ierr, const Job_Model_Type& job = Job);

}  // namespace refine
