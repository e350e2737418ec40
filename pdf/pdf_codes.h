// Refinement codes of a pair-distribution job: the named non-atomic
// parameters of the patterns and phases, the GVARY/VARY lines and the
// lsq_conditions block of the job file read through the library's
// refinement-code parser, and the model parameters the fit drives.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "korv_optimization_lsq.h"
#include "korv_refinement_codes.h"
#include "pdf_job.h"

namespace pdf {

// Entries per pattern and per phase of the non-atomic list.
inline constexpr int Params_Per_Pattern = 3;   // Scalef_, Qdamp_, Qbroad_
inline constexpr int Params_Per_Phase = 11;    // xfract_ delta1_ delta2_ Cell-a..gamma_ Size_ Sharpf_

struct PDF_Codes_Type {
  korv::NonAtomic_Parameter_List_Type PDF_NonAtomic_Parameters;
  korv::LSQ_Conditions_Type PDF_Conditions;
  std::vector<std::string> GVARY_Lines, VARY_Lines;
  bool refine = false;  // a conditions block or a GVARY line was found
  int n_free = 0;
  // Restraints of each phase: entries Dist_First(j) ..
  // + Phase_Num_Dist_Restraints(j) - 1 of the parser's distance list, the
  // same for angles.
  korv::Array1<int> Dist_First, Phase_Num_Dist_Restraints, Angle_First, Phase_Num_Angle_Restraints;
};

// The non-atomic list of the job: values and names (Scalef_01, Cell-a_02,
// ...), codes and multipliers zero.  The last phase's fraction is 1 minus
// the others'.
void Set_PDF_Parameter_List(const PDF_Job_Type& job, PDF_Codes_Type& codes);

// Builds the list, reads the conditions and the GVARY/VARY lines of the job
// file and lets the library's parser give the refined parameters their
// codes (atoms of job.Phase_Atoms included).  Parser messages go to the
// screen output; the report and the parameter table to the listing (lun,
// 0: none).  Returns false (message set) when the file holds more than
// max_gvary GVARY lines.
bool Set_PDF_Refinement_Codes(PDF_Job_Type& job, PDF_Codes_Type& codes, int lun, std::string& message,
                              const std::function<void(std::string_view)>& screen = {}, int max_gvary = 50);

// Atom free flags of a phase, per atom in the order Occ, Biso, x, y, z,
// U11 .. U23: within each kind (occupancies, B, coordinates, U terms) the
// first parameter of a code is free.
std::vector<std::array<bool, 11>> Atom_Free_Flags(const korv::Atom_List_Type& A);

// The free flags of the non-atomic list (0-based): a code's first entry in
// list order is free, a code 0 is fixed.
std::vector<bool> Free_Of_List(const korv::NonAtomic_Parameter_List_Type& L);

// The table of every parameter with its code and free status.
void Write_PDF_Parameter_List(const PDF_Job_Type& job, const PDF_Codes_Type& codes, int lun);

// The model parameters of a (pattern, phase) with a code: the pattern's
// scale, damping and broadening, the phase's fraction, correlated motion,
// cell, size and sharpening factor, and the coordinates, B, occupancies and
// (anisotropic atoms) U of its atoms.
std::vector<PDF_Param> PDF_Model_Params(const PDF_Job_Type& job, const PDF_Codes_Type& codes, int pattern, int phase);

// The cell of phase k as its crystal system has it (the group's
// Crystal_System; the unique axis of a monoclinic group from its setting
// choice): b = a in the tetragonal, trigonal and hexagonal systems, c = a
// as well in the cubic, the angles the system fixes at 90 or 120 degrees
// (a = b = c and alpha = beta = gamma on rhombohedral axes).  The six cell
// entries of the phase in the parameter list take the restricted values,
// their standard deviations stay, and Phase_Cell(k) (with the super-cell
// structure's copy) is rebuilt from them.
void Apply_Cell_Restrictions(PDF_Job_Type& job, PDF_Codes_Type& codes, int k);

// Puts the values x(code) of the refined variables into the model (each
// quantity = mult x(code)), with the standard deviations sx when given:
// patterns, phases, cells (restricted by Apply_Cell_Restrictions when any
// of a phase's six cell entries is refined) and atoms; then rebuilds each
// phase's super-cell and, where the density comes from the structure, its
// number density.
void Update_Phases_From_Parameters(PDF_Job_Type& job, PDF_Codes_Type& codes, const korv::Array1<float>& x,
                                   const korv::Array1<float>* sx = nullptr);

// The same from the library's refinable-parameter table (entries
// 1..Num_Refinable): mode 'v' (or 'V') sets each coded quantity to mult x
// Param_Value(code); any other mode ('s', the default) adds mult x
// Param_Shift(code) to it, so that quantities tied with an offset keep it.
// In both modes a standard deviation becomes |mult| x Param_Sigma(code).
void Update_Phases_From_Parameters(PDF_Job_Type& job, PDF_Codes_Type& codes, char mode = 's');

}  // namespace pdf
