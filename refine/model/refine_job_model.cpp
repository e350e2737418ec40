// The job model's slots: creation from the job's counts and growth.
#include "refine_job_model.h"

#include <algorithm>
#include <utility>

namespace refine {

// Builds and grows the slot tables of the job model and keeps their cross dimensions in step: a
// pattern record has one entry per phase slot, a phase record one per pattern slot, and an atom's
// index table one column per pattern slot. Create_Job_Model sets all three sizes and stores the
// limits that the Ensure functions later test against. Growing one table therefore also resizes
// the matching inner arrays of the others. The comparisons written out here serve the defaulted
// operator== of the model's records, and Build_Mode_Positions only reads the finished model.
Job_Model_Type Job;

bool operator==(const korv::Space_Group_Type& a, const korv::Space_Group_Type& b) {
  if (a.Spg_Number != b.Spg_Number || a.HM_Symbol != b.HM_Symbol || a.Hall_Symbol != b.Hall_Symbol ||
      a.Num_Latt != b.Num_Latt || a.Latt_trans != b.Latt_trans || a.Num_Ops != b.Num_Ops ||
      a.Multiplicity != b.Multiplicity || a.Centric_Code != b.Centric_Code || a.SymopSymb != b.SymopSymb ||
      a.SymOp.size() != b.SymOp.size()) {
    return false;
  }
  // The sizes were found equal above, so i is a valid index in both lists. Operators are compared
  // in order: the same set listed differently counts as unequal.
  for (int i = 1; i <= a.SymOp.size(); ++i) {
    if (a.SymOp(i).Rotation != b.SymOp(i).Rotation || a.SymOp(i).Translation != b.SymOp(i).Translation) return false;
  }
  return true;
}

// Floating values are compared exactly, without tolerance. A field of Domain left out of this list
// has no influence on equality, so one that should count must be added here.
bool Magdom_Refine_Type::operator==(const Magdom_Refine_Type& o) const {
  const auto& a = Domain;
  const auto& b = o.Domain;
  return a.domain_count == b.domain_count && a.chirality == b.chirality && a.xyz_form == b.xyz_form &&
         a.twin == b.twin && a.domain_matrices == b.domain_matrices &&
         a.domain_translations == b.domain_translations && a.populations == b.populations &&
         a.labels == b.labels && Mpop == o.Mpop && Lpop == o.Lpop;
}

bool Phase_Magnetic_Group_Type::operator==(const Phase_Magnetic_Group_Type& o) const {
  const auto& a = Group;
  const auto& b = o.Group;
  return a.shubnikov_number == b.shubnikov_number && a.bns_number == b.bns_number && a.og_number == b.og_number &&
         a.bns_symbol == b.bns_symbol && a.og_symbol == b.og_symbol && a.parent_number == b.parent_number &&
         a.centre_kind == b.centre_kind && a.centring_count == b.centring_count &&
         a.anti_translation_count == b.anti_translation_count && a.centring_vectors == b.centring_vectors &&
         a.anti_translations == b.anti_translations && a.reduced_op_count == b.reduced_op_count &&
         a.multiplicity == b.multiplicity && a.op_symbols == b.op_symbols && a.mag_op_symbols == b.mag_op_symbols;
}

namespace {

// a resized to n elements, the first min(n, size) kept (moved), the others
// taken from fill.
template <class T>
void resize_keep(korv::Array1<T>& a, int n, const T& fill) {
  if (a.size() == n) return;
  korv::Array1<T> b(n, fill);
  for (int i = 1; i <= std::min(n, a.size()); ++i) b(i) = std::move(a(i));
  a = std::move(b);
}

korv::Array2<int> sf_index(int npatt) { return korv::Array2<int>(2, npatt, 0); }

// Atom_Sf_Index with npatt pattern columns, the first ones kept.
void resize_sf_index(korv::Array2<int>& a, int npatt) {
  // Both dimensions are tested because a default-built atom has a table without the two rows; the
  // copy below is bounded by the old rows for the same reason.
  if (a.cols() == npatt && a.rows() == 2) return;
  korv::Array2<int> b = sf_index(npatt);
  for (int j = 1; j <= std::min(npatt, a.cols()); ++j) {
    for (int i = 1; i <= std::min(2, a.rows()); ++i) b(i, j) = a(i, j);
  }
  a = std::move(b);
}

}  // namespace

bool Create_Job_Model(Job_Model_Type& job, int npatt, int nph, int natoms, const Job_Limits& limits,
                      std::string* why) {
  auto refuse = [&](const std::string& text) {
    if (why) *why = text;
    return false;
  };
  if (npatt < 0 || npatt > limits.Max_Patterns) {
    return refuse("number of patterns " + std::to_string(npatt) + " outside 0.." + std::to_string(limits.Max_Patterns));
  }
  if (nph < 0 || nph > limits.Max_Phases) {
    return refuse("number of phases " + std::to_string(nph) + " outside 0.." + std::to_string(limits.Max_Phases));
  }
  if (natoms < 0 || natoms > limits.Max_Atoms) {
    return refuse("number of atoms " + std::to_string(natoms) + " outside 0.." + std::to_string(limits.Max_Atoms));
  }
  // Everything is built in a separate object and moved in at the end, so the refusals above leave
  // job untouched. On success the former options, restraints and records are replaced too, not
  // just the slots.
  Job_Model_Type fresh;
  fresh.Limits = limits;
  Refine_Pattern_Type pattern;
  pattern.Phase = korv::Array1<Pattern_Phase_Type>(nph, Pattern_Phase_Type{});
  fresh.Patterns = korv::Array1<Refine_Pattern_Type>(npatt, pattern);
  Refine_Phase_Type phase;
  phase.Pattern = korv::Array1<Phase_Pattern_Type>(npatt, Phase_Pattern_Type{});
  fresh.Phases = korv::Array1<Refine_Phase_Type>(nph, phase);
  Refine_Atom_Type atom;
  atom.Atom_Sf_Index = sf_index(npatt);
  fresh.Atoms = korv::Array1<Refine_Atom_Type>(natoms, atom);
  job = std::move(fresh);
  return true;
}

bool Ensure_Pattern_Slots(Job_Model_Type& job, int n) {
  if (n > job.Limits.Max_Patterns) return false;
  // Slots are never removed here: a smaller n, zero or negative included, succeeds without change.
  if (n <= job.Patterns.size()) return true;
  Refine_Pattern_Type pattern;
  pattern.Phase = korv::Array1<Pattern_Phase_Type>(job.Phases.size(), Pattern_Phase_Type{});
  resize_keep(job.Patterns, n, pattern);
  // Existing phases and atoms must follow the new pattern count. With 2 patterns and 3 phases, n =
  // 4 gives 4 patterns of 3 phase entries, and each phase goes from 2 to 4 pattern entries.
  for (auto& ph : job.Phases) resize_keep(ph.Pattern, n, Phase_Pattern_Type{});
  for (auto& at : job.Atoms) resize_sf_index(at.Atom_Sf_Index, n);
  return true;
}

bool Ensure_Phase_Slots(Job_Model_Type& job, int n) {
  if (n > job.Limits.Max_Phases) return false;
  if (n <= job.Phases.size()) return true;
  Refine_Phase_Type phase;
  phase.Pattern = korv::Array1<Phase_Pattern_Type>(job.Patterns.size(), Phase_Pattern_Type{});
  resize_keep(job.Phases, n, phase);
  // Atoms need no change, as their tables have columns per pattern and none per phase.
  for (auto& pat : job.Patterns) resize_keep(pat.Phase, n, Pattern_Phase_Type{});
  return true;
}

bool Ensure_Atom_Slots(Job_Model_Type& job, int n) {
  if (n > job.Limits.Max_Atoms) return false;
  if (n <= job.Atoms.size()) return true;
  Refine_Atom_Type atom;
  atom.Atom_Sf_Index = sf_index(job.Patterns.size());
  resize_keep(job.Atoms, n, atom);
  return true;
}

// offset is the number of atoms before this phase in the common list: after a first phase of 4
// atoms, atom 1 of phase 2 is Atoms(5). The job needs at least one pattern, even when nat is 0.
void Build_Mode_Positions(const Job_Model_Type& job, int phase, int offset, int nat, std::vector<float>& positions) {
  positions.assign(static_cast<size_t>(3 * std::max(nat, 0)), 0.0f);
  const auto& modes = job.Phases(phase).Modes.Vector_Modes;
  const auto& amp = job.Patterns(1).Phase(phase).Params.Values;
  for (int i = 1; i <= nat; ++i) {
    const Refine_Atom_Type& atom = job.Atoms(offset + i);
    for (int j = 1; j <= 3; ++j) {
      float x = atom.Values(j);
      for (const Mode_Vector_Type& m : modes) {
        // Mode 1 uses slot 98 and mode 1703 the last one, 1800. Entries numbered outside that
        // range are skipped, which keeps amp(slot) within its array.
        const int slot = Base_Phase_Param_Count + m.Nm;
        if (m.Nm < 1 || slot > N_Phase_Params) continue;
        if (korv::text_equal(m.Atm.view(), atom.Label)) x += m.Coeff * m.V(j) * amp(slot);
      }
      // The result is 0-based, x, y, z per atom: i = 2, j = 3 goes to element 5.
      positions[static_cast<size_t>(3 * (i - 1) + j - 1)] = x;
    }
  }
}

}  // namespace refine
