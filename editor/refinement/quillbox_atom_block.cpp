/*
 * Splices a new set of atoms for one phase into the job's single atom list, where phases lie back
 * to back and only their Nat counts mark the borders. SASH records form a second list in the same
 * order, without an owner index, so a record is found by counting the SASH atoms before it.
 * Replacement therefore measures both lists, checks every limit, saves what follows the phase, and
 * only then writes.
 */
#include "quillbox_atom_block.h"

#include <algorithm>
#include <cstdlib>

#include "korv_text.h"

namespace quillbox {

// Negative counts add 0 and the loop stops at the last phase, so passing the phase count plus one
// yields the total of all atoms.
int Phase_Atom_Offset(int phase, const refine::Job_Model_Type& job) {
  int n = 0;
  for (int k = 1; k < phase && k <= job.Phases.size(); ++k) n += std::max(job.Phases(k).Nat, 0);
  return n;
}

// Either sign of N_t counts, and blanks padding the type are ignored.
bool Carries_Sash_Record(const refine::Refine_Atom_Type& a) {
  return korv::trimmed(a.Typ) == "SASH" && std::abs(a.N_t) == 4;
}

// The index table copies the extents of atom 1, filled with zeros; with an empty list it keeps its
// default size.
refine::Refine_Atom_Type Blank_Atom(const refine::Job_Model_Type& job) {
  refine::Refine_Atom_Type a;
  if (job.Atoms.size() >= 1) {
    const auto& s = job.Atoms(1).Atom_Sf_Index;
    a.Atom_Sf_Index = korv::Array2<int>(s.extent(1), s.extent(2), 0);
  }
  return a;
}

bool Replace_Phase_Atoms(int phase, const std::vector<refine::Refine_Atom_Type>& atoms,
                         const std::vector<refine::Refine_Sash_Type>& sash, std::string& why,
                         refine::Job_Model_Type& job, refine::Pcr_Body_State_Type& body) {
  const int nph = std::clamp(job.Options.Nph, 0, job.Phases.size());
  if (phase < 1 || phase > nph) {
    why = "There is no phase " + std::to_string(phase) + ".";
    return false;
  }
  const int offset = Phase_Atom_Offset(phase, job);
  const int old_nat = std::max(job.Phases(phase).Nat, 0);
  const int total = Phase_Atom_Offset(nph + 1, job);
  // Growing phase 1 from 3 to 5 atoms before a phase of 2 gives offset 0, total 5, later 2 and
  // new_total 7.
  const int later = total - offset - old_nat;
  const int new_nat = static_cast<int>(atoms.size());
  const long new_total = static_cast<long>(total) - old_nat + new_nat;
  if (new_total > job.Limits.Max_Atoms) {
    why = "The phases would hold " + std::to_string(new_total) + " atoms: at most " +
          std::to_string(job.Limits.Max_Atoms) + " fit.";
    return false;
  }
  // The SASH counts and the tail copy below index atoms up to total, so this must come first.
  if (total > job.Atoms.size()) {
    why = "The job's atom list is shorter than its phases' atom counts.";
    return false;
  }
  // SASH records: those of the atoms before, of this phase, of the later phases
  auto sash_in = [&](int first, int last) {
    int n = 0;
    for (int i = first; i <= last; ++i) n += Carries_Sash_Record(job.Atoms(i)) ? 1 : 0;
    return n;
  };
  const int sash_before = sash_in(1, offset);
  const int sash_old = sash_in(offset + 1, offset + old_nat);
  const int sash_later = sash_in(offset + old_nat + 1, total);
  int sash_new = 0;
  for (const auto& a : atoms) sash_new += Carries_Sash_Record(a) ? 1 : 0;
  if (sash_new != static_cast<int>(sash.size())) {
    why = "The special form factors do not match the SASH atoms.";
    return false;
  }
  const int sash_total = sash_before + sash_new + sash_later;
  // The second test covers the records as they stand now, because the tail is read from those
  // positions.
  if (sash_total > static_cast<int>(body.Sash.size()) || sash_before + sash_old + sash_later > static_cast<int>(body.Sash.size())) {
    why = "The phases would hold " + std::to_string(sash_total) + " SASH atoms: at most " +
          std::to_string(body.Sash.size()) + " fit.";
    return false;
  }
  // everything checked: build the new list, then store
  std::vector<refine::Refine_Atom_Type> tail;
  // Old and new positions can overlap, so the later atoms and records are copied out before
  // anything is overwritten.
  tail.reserve(static_cast<size_t>(later));
  for (int i = offset + old_nat + 1; i <= total; ++i) tail.push_back(job.Atoms(i));
  std::vector<refine::Refine_Sash_Type> sash_tail;
  for (int k = sash_before + sash_old + 1; k <= sash_before + sash_old + sash_later; ++k)
    sash_tail.push_back(body.Sash[static_cast<size_t>(k - 1)]);
  // The last step that can refuse, hence ahead of the writes.
  if (!refine::Ensure_Atom_Slots(job, static_cast<int>(new_total))) {
    why = "The job cannot hold " + std::to_string(new_total) + " atoms.";
    return false;
  }
  for (int i = 0; i < new_nat; ++i) job.Atoms(offset + 1 + i) = atoms[static_cast<size_t>(i)];
  for (int i = 0; i < later; ++i) job.Atoms(offset + new_nat + 1 + i) = tail[static_cast<size_t>(i)];
  for (int k = 0; k < sash_new; ++k) body.Sash[static_cast<size_t>(sash_before + k)] = sash[static_cast<size_t>(k)];
  for (int k = 0; k < sash_later; ++k)
    body.Sash[static_cast<size_t>(sash_before + sash_new + k)] = sash_tail[static_cast<size_t>(k)];
  // Shifts the count by the change, but never below the records just placed: 2 + 0 - 1 against a
  // total of 1 gives 1.
  body.N_Sash = std::max(body.N_Sash + sash_new - sash_old, sash_total);
  job.Phases(phase).Nat = new_nat;
  return true;
}

std::vector<refine::Refine_Sash_Type> Kept_Sash_Records(int phase, const std::vector<refine::Refine_Atom_Type>& atoms,
                                                        const refine::Job_Model_Type& job,
                                                        const refine::Pcr_Body_State_Type& body) {
  const int offset = Phase_Atom_Offset(phase, job);
  int before = 0;
  for (int i = 1; i <= std::min(offset, job.Atoms.size()); ++i) before += Carries_Sash_Record(job.Atoms(i)) ? 1 : 0;
  std::vector<refine::Refine_Sash_Type> sash;
  for (const refine::Refine_Atom_Type& a : atoms)
    if (Carries_Sash_Record(a)) {
      // Records are matched by position: with one SASH atom in earlier phases, the first here
      // takes Sash[1]. Past the end, a default record keeps one per SASH atom, as
      // Replace_Phase_Atoms requires.
      const size_t k = static_cast<size_t>(before) + sash.size();
      sash.push_back(k < body.Sash.size() ? body.Sash[k] : refine::Refine_Sash_Type{});
    }
  return sash;
}

}  // namespace quillbox
