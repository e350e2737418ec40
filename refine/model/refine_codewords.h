// Refinement codewords.  Every refinable value of the job carries a codeword
// c = s (10 n + |m|): n the refined-parameter number (0: none), m the
// multiplier (|m| < 10), s the sign of m.  Decoding splits the codewords of
// the whole job into numbers and multipliers, seeds VALX and (with automatic
// numbering) numbers the values that ask for refinement without a number;
// encoding rebuilds the codewords for writing.
//
// Slots are visited in this order: per phase its atoms (slots 1..128 of each
// atom), its propagation-vector components and its domain populations; then
// per pattern the phase slots of every phase and the pattern slots.
#pragma once

#include <string>
#include <vector>

#include "korv_arrays.h"
#include "refine_dimensions.h"
#include "refine_job_model.h"
#include "refine_run_arrays.h"
#include "refine_run_error.h"

namespace refine {

// Split of one codeword: n = int(|c| / 10), m = s (|c| - 10 n).
struct Codeword_Parts {
  int number = 0;
  float multiplier = 0.0f;
};
Codeword_Parts Split_Codeword(float c);
// s (10 n + |m|), s = -1 when m < 0 (a zero multiplier loses its sign).
float Join_Codeword(int number, float multiplier);

// State of the codewords module.
inline constexpr int Max_Code_Phases = 16;
// The largest parameter number a codeword is split into: 10 n stays an int.
// Numbers this large are far above any parameter count and are refused.
inline constexpr int Max_Codeword_Number = 100000000;
struct Codeword_State_Type {
  int Maximum_Lcode = 0;  // highest number met by the last decoding (or given by the symmetry step)
  korv::Array1<int> Atom_Line_Kind = korv::Array1<int>(Max_Code_Phases, 0);  // 0-3 per phase
  korv::Array1<bool> No_Atom_Codes = korv::Array1<bool>(Max_Code_Phases, false);
  // Codewords of the slots that decoding cleared (excluded patterns, phases
  // in no refined pattern), by visiting index, restored by the encoding.
  std::vector<std::pair<long, float>> Held_Codes;
  // After an automatic numbering: the number each number as read now has
  // (0 where no slot in use carried it); empty when none ran.
  std::vector<int> Renumbered;
  // Visiting-index ranges [first, last] left undecoded by an error: the
  // encoding leaves them as read.
  std::vector<std::pair<long, long>> Undecoded;
  // Refined coordinates that the atom's site symmetry fixes, held by the
  // last decoding (their codewords go back as read), one text each:
  // "z of O5 is fixed by its site symmetry: held".
  std::vector<std::string> Site_Held;
  // Their parameter numbers: a number no other slot carries is no hole in
  // the normal matrix, its parameter is held with a zero derivative.
  std::vector<int> Site_Held_Numbers;
  // The same for the codewords that the automatic site constraints of the
  // control file's reading set to zero (kept until the next reading).
  std::vector<std::string> Site_Fixed;
  // Atoms of a helix whose condition had no value at the last decoding (their
  // imaginary moment kept), one screen line each.
  std::vector<std::string> Helix_Kept;
};
extern Codeword_State_Type Codeword_State;

// Decodes every codeword of job in place (see the header comment).  A number
// above max_param (or a codeword too large or not a number) sets korv::FindFMT_Error_Code
// 100 with the two FindFMT_Messages lines; the slot and those after it (the rest of the
// phase's atoms for an atom slot, everything for any other slot) stay as
// read, and neither automatic numbering nor Maximum_Lcode follow.  Automatic
// numbering that would pass max_param stops with the same error.  Sets the
// run's parameter count par.N_Refined.  Codewords decoded already are left
// as they are.
void Decode_Codewords(Job_Model_Type& job = Job, Refined_Param_Type& par = Run_Arrays.Param,
                      int max_param = Run_Dimensions.MaxPARAM);

// The decoding of Decode_Codewords alone: every slot split, cleared where
// its phase is in no refined pattern or its pattern is left out, VALX
// seeded, Atom_Line_Kind and the helix, with the same error rule; no
// automatic numbering, Aut, N_Refined, Maximum_Lcode and Codes_Decoded as
// they were.  highest: the highest number met.  Encode_Codewords encodes
// the job again.  Codewords decoded already are left as they are (highest:
// the highest number they carry).
void Decode_Codewords_Max(int& highest, Job_Model_Type& job = Job, Refined_Param_Type& par = Run_Arrays.Param,
                          int max_param = Run_Dimensions.MaxPARAM);

// The decoding of one phase's atom slots: atoms before + 1 .. before + nat
// of the common list, each code set to 0 first when clear; Atom_Line_Kind
// of the phase and its helix as in Decode_Codewords, nothing for a phase
// of |Jbt| 2 or 3 or a phase number outside the job.  highest is raised to
// the numbers met.  A number above max_param sets the run error and leaves
// the rest of these atoms as read.
void Decode_Phase_Atom_Codes(int phase, int nat, int before, int& highest, bool clear, Job_Model_Type& job = Job,
                             Refined_Param_Type& par = Run_Arrays.Param, int max_param = Run_Dimensions.MaxPARAM);

// Rebuilds every codeword from its number and multiplier.  Without Aut a slot
// without number gets 0.  Slots that decoding left as read (an error, the
// atoms of |Jbt| 2 or 3 phases) keep their codeword; cleared slots get back
// the codeword they had.  Clears Codes_Decoded.  Codewords encoded already
// are left as they are.
void Encode_Codewords(Job_Model_Type& job = Job);

// Sets No_Atom_Codes of each phase none of whose atom slots carries a number
// (nor, for |Jbt| 4 or 6 with Furth > 0, its further parameters in pattern 1).
void Mark_Phases_Without_Atom_Codes(const Job_Model_Type& job = Job);

// The highest parameter number over all codewords of job (encoded state),
// every phase's atoms included.
int Highest_Code_Number(const Job_Model_Type& job = Job);

// The automatic numbering with h the highest number met while decoding (job
// in decoded state).  Sets N_Refined; false (with korv::FindFMT_Error_Code) when a number
// would reach max_param.
bool Number_Free_Codes(int h, Job_Model_Type& job = Job, Refined_Param_Type& par = Run_Arrays.Param,
                       int max_param = Run_Dimensions.MaxPARAM);

}  // namespace refine
