// The atoms of a phase replaced in the job's one atom list: the atoms of the
// later phases move with it, and so do their special form-factor (SASH)
// records; their form-model records go with their Spc numbers.
#pragma once

#include <string>
#include <vector>

#include "refine_control_file_body.h"
#include "refine_job_model.h"

namespace quillbox {

// Atoms of the phases before phase (the index of its first atom less one).
int Phase_Atom_Offset(int phase, const refine::Job_Model_Type& job = refine::Job);

// True for an atom that carries a SASH record (type "SASH", form factors).
bool Carries_Sash_Record(const refine::Refine_Atom_Type& a);

// The phase's atoms := atoms and its SASH records := sash (one per atom of
// atoms that carries one, in order); Nat of the phase := atoms.size().
// False, with the reason in why and nothing changed, when the atoms of all
// phases would pass the job's limit (830) or the records theirs.
bool Replace_Phase_Atoms(int phase, const std::vector<refine::Refine_Atom_Type>& atoms,
                         const std::vector<refine::Refine_Sash_Type>& sash, std::string& why,
                         refine::Job_Model_Type& job = refine::Job,
                         refine::Pcr_Body_State_Type& body = refine::Pcr_Body);

// The SASH records the phase's atoms hold now, for the atoms of atoms (in
// order, one per atom that carries one): a dialog that does not edit them
// stores them unchanged.
std::vector<refine::Refine_Sash_Type> Kept_Sash_Records(int phase, const std::vector<refine::Refine_Atom_Type>& atoms,
                                                        const refine::Job_Model_Type& job = refine::Job,
                                                        const refine::Pcr_Body_State_Type& body = refine::Pcr_Body);

// A blank atom record sized for the job.
refine::Refine_Atom_Type Blank_Atom(const refine::Job_Model_Type& job = refine::Job);

}  // namespace quillbox
