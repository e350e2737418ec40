/*
 * Walks the places where a phase's refined parameters stand and reads, writes or lists them. Each
 * public function goes through Visit_Places, so they agree on which place of a parameter comes
 * first. Gathering and setting pass their state through the run arrays: IANA marks the parameters
 * met in the current walk, DVX takes gathered values, and DERIV and SHF take the old value and the
 * shift. Both begin by clearing IANA, so marks last only until the next such call. The position
 * lists turn the same walk into place codes.
 */
#include "refine_search_parameters.h"

#include <algorithm>

namespace refine {

namespace {

enum class Place_Kind { atom, profile, domain };

// The domain record of a phase, or null when it has none (or its index is
// outside the job's records).
template <class Job>
auto* Phase_Domains(Job& job, int phase) {
  // Magdom_Index counts from 1 and the record vector from 0, so index 0 means no record. Rec keeps
  // the constness of job, which lets the const callers use this too.
  const int idx = job.Phases(phase).Magdom_Index;
  using Rec = std::remove_reference_t<decltype(job.Magnetic_Domains[0])>;
  Rec* rec = nullptr;
  if (idx >= 1 && idx <= static_cast<int>(job.Magnetic_Domains.size())) rec = &job.Magnetic_Domains[idx - 1];
  return rec;
}

// Visits the places of the phase in traversal order:
// fn(kind, place code, value, parameter number, multiplier).  Atoms outside
// the job's atom table, and a pattern or phase outside the job, are not
// visited.
template <class Job, class Fn>
void Visit_Places(Job& job, int pattern, int phase, int first, int natoms, Fn&& fn) {
  // This check must come first, because the pattern and phase are used as indices below. On
  // failure fn is not called at all.
  if (pattern < 1 || pattern > job.Patterns.size() || phase < 1 || phase > job.Phases.size()) return;
  // With first = 10 and natoms = 4 the loop runs over atoms 11 to 14; with natoms = 0 the upper
  // end is 10 and the loop is empty.
  const int a0 = std::max(first + 1, 1);
  const int a1 = std::min(first + natoms, job.Atoms.size());
  for (int a = a0; a <= a1; ++a) {
    auto& atom = job.Atoms(a);
    for (int s = 1; s <= Search_Atom_Slots; ++s)
      fn(Place_Kind::atom, Atom_Place_Code(a, s), atom.Values(s), atom.Numbers(s), atom.Codes(s));
  }
  auto& pp = job.Patterns(pattern).Phase(phase).Params;
  for (int s = 1; s <= N_Phase_Params; ++s) fn(Place_Kind::profile, s, pp.Values(s), pp.Numbers(s), pp.Codes(s));
  if (auto* rec = Phase_Domains(job, phase)) {
    // The clamped count bounds the population index and is also the offset in the code of
    // population 2: with nd = 4, domain 3 gives codes 3 and 7.
    const int nd = std::clamp(rec->Domain.domain_count, 0, korv::Max_Mag_Domains);
    for (int j = 1; j <= nd; ++j)
      for (int pop = 1; pop <= 2; ++pop)
        fn(Place_Kind::domain, pop == 1 ? j : nd + j, rec->Domain.populations(pop, j),
           static_cast<int>(rec->Lpop(pop, j)), rec->Mpop(pop, j));
  }
}

void Clear_Marks(Refined_Param_Type& par) {
  for (int k = par.IANA.lbound(); k <= par.IANA.ubound(); ++k) par.IANA(k) = 0;
}

// Checks against IANA alone; callers that index DVX, SHF or DERIV test those bounds themselves.
bool Is_Param(const Refined_Param_Type& par, int k) { return k >= 1 && k <= par.IANA.ubound(); }

}  // namespace

void Gather_Parameter_Values(int pattern, int phase, int first, int natoms, Job_Model_Type& job,
                             Refined_Param_Type& par) {
  Clear_Marks(par);
  Visit_Places(job, pattern, phase, first, natoms, [&](Place_Kind, int, float& v, int k, float) {
    // A mark already set means an earlier place gave the value, so later places are ignored.
    if (!Is_Param(par, k) || k > par.DVX.ubound() || par.IANA(k) != 0) return;
    par.IANA(k) = 1;
    par.DVX(k) = v;
  });
}

void Set_Parameter_Value(int pattern, int phase, int first, int natoms, int param, float value,
                         Job_Model_Type& job, Refined_Param_Type& par, int places) {
  Clear_Marks(par);
  if (!Is_Param(par, param) || param > par.SHF.ubound() || param > par.DERIV.ubound()) return;
  Visit_Places(job, pattern, phase, first, natoms, [&](Place_Kind kind, int, float& v, int k, float m) {
    const int bit = kind == Place_Kind::atom ? Atom_Places : kind == Place_Kind::profile ? Profile_Places : Domain_Places;
    if (k != param || (places & bit) == 0) return;
    // IANA serves as the flag for the first place. That place must be handled before the others,
    // since it sets the SHF they read.
    if (par.IANA(param) == 0) {
      par.DERIV(param) = v;
      par.IANA(param) = 1;
      // The parameter's own shift: the first place moved by m1 * shift.
      par.SHF(param) = m != 0.0f ? (value - v) / m : value - v;
      v = value;
    } else {
      v += m * par.SHF(param);
    }
  });
}

std::vector<float> Model_Parameter_Values(int pattern, int phase, const std::vector<int>& numbers, float fallback,
                                          Job_Model_Type& job, Refined_Param_Type& par) {
  std::vector<float> values(numbers.size(), fallback);
  std::vector<bool> found(numbers.size(), false);
  const int nph = job.Phases.size();
  // the searched phase first, then the others in order
  std::vector<int> order{phase};
  // Putting the searched phase in front gives it precedence, as the first phase that holds a
  // number settles its value.
  for (int k = 1; k <= nph; ++k)
    if (k != phase) order.push_back(k);
  for (int k : order) {
    if (k < 1 || k > nph) continue;
    int first = 0;
    // Atoms of all phases share one table, so a phase's offset is the sum of the atom counts
    // before it; a negative count adds nothing.
    for (int i = 1; i < k; ++i) first += std::max(job.Phases(i).Nat, 0);
    Gather_Parameter_Values(pattern, k, first, std::max(job.Phases(k).Nat, 0), job, par);
    for (size_t j = 0; j < numbers.size(); ++j) {
      const int n = numbers[j];
      // DVX may still hold a value from a phase gathered earlier, so only the mark shows that this
      // phase carries the parameter.
      if (found[j] || !Is_Param(par, n) || n > par.DVX.ubound() || par.IANA(n) == 0) continue;
      found[j] = true;
      values[j] = par.DVX(n);
    }
  }
  return values;
}

std::vector<int> First_Place_Order(int pattern, int phase, int first, int natoms, const Job_Model_Type& job) {
  std::vector<int> order;
  Visit_Places(job, pattern, phase, first, natoms, [&](Place_Kind kind, int, const float&, int k, float) {
    // Number 0 stands for an unrefined place.
    if (kind == Place_Kind::domain || k == 0) return;
    if (std::find(order.begin(), order.end(), k) == order.end()) order.push_back(k);
  });
  return order;
}

bool Build_Parameter_Position_Lists(int pattern, int phase, int natoms, int first, int nparams,
                                    korv::Array1<int>& counts, korv::Array1<int>& atom_places,
                                    korv::Array1<int>& profile_places, korv::Array1<int>& domain_places,
                                    const Job_Model_Type& job, const Refined_Param_Type& par) {
  // Clearing precedes the size checks, so the lists hold zeros on every false return.
  for (auto* list : {&atom_places, &profile_places, &domain_places})
    for (int i = list->lbound(); i <= list->ubound(); ++i) (*list)(i) = 0;
  nparams = std::max(nparams, 0);
  if (counts.size() < nparams || par.ILI.size() < nparams) return false;
  for (int i = 1; i <= nparams; ++i) counts(i) = 0;
  // The cursor is shared by the three lists, so the shortest one sets the limit for all.
  const int cap = std::min({atom_places.size(), profile_places.size(), domain_places.size()});
  if (cap < nparams) return false;
  int e = nparams + 1;
  bool room = true;
  for (int i = 1; i <= nparams && room; ++i) {
    const int k = par.ILI(i);
    // Count per kind first, then list the kind of highest precedence.
    int n_atom = 0, n_prof = 0, n_dom = 0;
    Visit_Places(job, pattern, phase, first, natoms, [&](Place_Kind kind, int, const float&, int num, float) {
      if (num != k) return;
      (kind == Place_Kind::atom ? n_atom : kind == Place_Kind::profile ? n_prof : n_dom)++;
    });
    const Place_Kind want = n_atom > 0 ? Place_Kind::atom : n_prof > 0 ? Place_Kind::profile : Place_Kind::domain;
    const int n = n_atom > 0 ? n_atom : n_prof > 0 ? n_prof : n_dom;
    if (n == 0) continue;
    // The n - 1 further places would end at entry e + n - 2. With nparams = 1, e = 2 and n = 3
    // that is entry 3, which does not fit a list of 2.
    if (e + n - 1 - 1 > cap) {
      room = false;
      break;
    }
    korv::Array1<int>& list = want == Place_Kind::atom ? atom_places
                              : want == Place_Kind::profile ? profile_places
                                                            : domain_places;
    // With nparams = 4, a parameter at i = 2 with three places fills entries 2, 5 and 6 and leaves
    // e at 7.
    int matches = 0;
    Visit_Places(job, pattern, phase, first, natoms, [&](Place_Kind kind, int code, const float&, int num, float) {
      if (num != k || kind != want) return;
      if (++matches == 1) list(i) = code;
      else list(e++) = code;
    });
    counts(i) = want == Place_Kind::atom ? n : -n;
  }
  if (!room) {
    for (auto* list : {&atom_places, &profile_places, &domain_places})
      for (int i = list->lbound(); i <= list->ubound(); ++i) (*list)(i) = 0;
    for (int i = 1; i <= nparams; ++i) counts(i) = 0;
  }
  return room;
}

}  // namespace refine
