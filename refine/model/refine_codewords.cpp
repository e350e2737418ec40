#include "refine_codewords.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "korv_checked_numbers.h"
#include "korv_io_format.h"
#include "korv_text.h"
#include "refine_site_constraints.h"

namespace refine {

Codeword_State_Type Codeword_State;

Codeword_Parts Split_Codeword(float c) {
  const float a = std::fabs(c);
  // clamped so that 10 n stays an int (NaN: 0); such numbers are refused by
  // the encoding's range check
  const int n = korv::Clamped_Int(a / 10.0, 0, Max_Codeword_Number, 0);
  const float s = c < 0.0f ? -1.0f : 1.0f;
  return {n, (a - static_cast<float>(10 * n)) * s};
}

float Join_Codeword(int number, float multiplier) {
  const float s = multiplier < 0.0f ? -1.0f : 1.0f;
  return s * (static_cast<float>(10 * number) + std::fabs(multiplier));
}

namespace {

enum class Slot_Group { Atom, Kvec, Domain, Phase, Pattern };

// One refinable value: value, code and number (an integer, or a real for the
// domain populations).
struct Slot {
  float* value = nullptr;
  float* code = nullptr;
  int* inum = nullptr;
  float* rnum = nullptr;
  Slot_Group group = Slot_Group::Pattern;
  int phase = 0, atom = 0, index = 0, pattern = 0;  // index: slot, component or population
  int number() const { return inum ? *inum : static_cast<int>(*rnum); }
  void set_number(int n) const {
    if (inum) {
      *inum = n;
    } else {
      *rnum = static_cast<float>(n);
    }
  }
};

int phase_count(const Job_Model_Type& job) { return std::clamp(job.Options.Nph, 0, job.Phases.size()); }
int pattern_count(const Job_Model_Type& job) { return job.Patterns.size(); }

// First atom (common list) of every phase, and one past the last.
int first_atom(const Job_Model_Type& job, int iph) {
  int n = 1;
  for (int k = 1; k < iph; ++k) n += std::max(job.Phases(k).Nat, 0);
  return n;
}
int atoms_of(const Job_Model_Type& job, int iph) {
  const int a0 = first_atom(job, iph);
  return std::clamp(job.Phases(iph).Nat, 0, std::max(job.Atoms.size() - a0 + 1, 0));
}

Magdom_Refine_Type* domain_record(Job_Model_Type& job, int iph) {
  const int k = job.Phases(iph).Magdom_Index;
  if (k < 1 || k > static_cast<int>(job.Magnetic_Domains.size())) return nullptr;
  return &job.Magnetic_Domains[static_cast<size_t>(k - 1)];
}

bool atoms_undecoded(const Refine_Phase_Type& ph) { return std::abs(ph.Jbt) == 2 || std::abs(ph.Jbt) == 3; }

// The slots of one phase's atoms, vectors and domains, in decoding order.
template <class F>
void visit_phase_own(Job_Model_Type& job, int iph, long& idx, F&& f) {
  auto& ph = job.Phases(iph);
  const int a0 = first_atom(job, iph);
  const int na = atoms_of(job, iph);
  for (int ia = a0; ia < a0 + na; ++ia) {
    auto& at = job.Atoms(ia);
    for (int k = 1; k <= N_Atom_Params; ++k) {
      f(Slot{&at.Values(k), &at.Codes(k), &at.Numbers(k), nullptr, Slot_Group::Atom, iph, ia, k, 0}, idx++);
    }
  }
  const int nvk = std::clamp(ph.Nvk, 0, ph.Kvec_Values.extent(1));
  for (int iv = 1; iv <= nvk; ++iv) {
    for (int k = 1; k <= 3; ++k) {
      f(Slot{&ph.Kvec_Values(iv, k), &ph.Kvec_Codes(iv, k), &ph.Kvec_Numbers(iv, k), nullptr, Slot_Group::Kvec,
             iph, iv, k, 0},
        idx++);
    }
  }
  if (auto* d = domain_record(job, iph)) {
    const int nd = std::clamp(d->Domain.domain_count, 0, korv::Max_Mag_Domains);
    for (int id = 1; id <= nd; ++id) {
      for (int k = 1; k <= (d->Domain.chirality ? 2 : 1); ++k) {
        f(Slot{&d->Domain.populations(k, id), &d->Mpop(k, id), nullptr, &d->Lpop(k, id), Slot_Group::Domain, iph,
               id, k, 0},
          idx++);
      }
    }
  }
}

template <class F>
void visit_phase_pattern(Job_Model_Type& job, int iph, int ip, long& idx, F&& f) {
  auto& pp = job.Patterns(ip).Phase(iph).Params;
  for (int k = 1; k <= N_Phase_Params; ++k) {
    f(Slot{&pp.Values(k), &pp.Codes(k), &pp.Numbers(k), nullptr, Slot_Group::Phase, iph, 0, k, ip}, idx++);
  }
}

template <class F>
void visit_pattern(Job_Model_Type& job, int ip, long& idx, F&& f) {
  auto& pat = job.Patterns(ip);
  for (int k = 1; k <= N_Pattern_Params; ++k) {
    f(Slot{&pat.Pattern_Values(k), &pat.Pattern_Codes(k), &pat.Pattern_Numbers(k), nullptr, Slot_Group::Pattern, 0,
           0, k, ip},
      idx++);
  }
}

// Every slot in decoding order, with its visiting index.
template <class F>
void visit_decoding_order(Job_Model_Type& job, F&& f) {
  long idx = 0;
  for (int iph = 1; iph <= phase_count(job); ++iph) visit_phase_own(job, iph, idx, f);
  for (int ip = 1; ip <= pattern_count(job); ++ip) {
    if (job.Patterns(ip).Phase.size() >= phase_count(job)) {
      for (int iph = 1; iph <= phase_count(job); ++iph) visit_phase_pattern(job, iph, ip, idx, f);
    }
    visit_pattern(job, ip, idx, f);
  }
}

// Every slot in numbering order: pattern slots, then per phase its phase
// slots (pattern by pattern), vectors, domains and atoms.
template <class F>
void visit_numbering_order(Job_Model_Type& job, F&& f) {
  long idx = 0;  // not used by the numbering
  for (int ip = 1; ip <= pattern_count(job); ++ip) visit_pattern(job, ip, idx, f);
  for (int iph = 1; iph <= phase_count(job); ++iph) {
    for (int ip = 1; ip <= pattern_count(job); ++ip) {
      if (job.Patterns(ip).Phase.size() >= iph) visit_phase_pattern(job, iph, ip, idx, f);
    }
    // vectors and domains before the atoms
    long dummy = 0;
    visit_phase_own(job, iph, dummy, [&](const Slot& s, long) {
      if (s.group != Slot_Group::Atom) f(s, idx);
    });
    visit_phase_own(job, iph, dummy, [&](const Slot& s, long) {
      if (s.group == Slot_Group::Atom) f(s, idx);
    });
  }
}

std::string free_real(float v) {
  const std::string s = korv::io::fmt("(g15.7)", v);
  const size_t a = s.find_first_not_of(' ');
  if (a == std::string::npos) return "";
  return s.substr(a, s.find_last_not_of(' ') - a + 1);
}

void code_error(float c, int max_param) {
  Set_Run_Error(100, {"                        Error in a code: " + free_real(c),
                      "    The maximum number of parameters is: " + std::to_string(max_param)});
}

// The coordinates (1 x, 2 y, 3 z) of an atom that its site symmetry fixes
// (International Tables Vol. A, the coordinates of the Wyckoff positions):
// those the site-constraint step gives a zero codeword.  Only atoms of
// phases whose atom positions are fractional coordinates in their space group.
std::array<bool, 3> site_fixed_coordinates(const Job_Model_Type& job, const Slot& s) {
  std::array<bool, 3> fixed{false, false, false};
  const auto& ph = job.Phases(s.phase);
  const int jbt = ph.Jbt;
  if (!(jbt == 0 || jbt == 6 || jbt == -6 || jbt == 10 || jbt == -10)) return fixed;
  if (ph.SpG.Multiplicity < 2 || ph.SpG.SymOp.size() < ph.SpG.Multiplicity) return fixed;
  const auto& at = job.Atoms(s.atom);
  if (at.N_t == 4 || at.N_t == 5 || at.N_t < 0) return fixed;
  korv::Vec3f x;
  for (int i = 1; i <= 3; ++i) {
    if (!std::isfinite(at.Values(i))) return fixed;
    x(i) = at.Values(i);
  }
  const Site_Stabilizer st = Site_Stabilizer_Of(x, ph.SpG);
  if (st.n < 2) return fixed;
  korv::Vec3f codes{{11.0f, 21.0f, 31.0f}};
  int count = 3;
  Get_atompos_ctr(x, ph.SpG, count, codes, st);
  for (int i = 0; i < 3; ++i) fixed[static_cast<size_t>(i)] = codes(i + 1) == 0.0f;
  return fixed;
}

bool skipped_atom(const Job_Model_Type& job, const Slot& s) {
  return s.group == Slot_Group::Atom && atoms_undecoded(job.Phases(s.phase));
}

constexpr double deg = 0.017453292519943295;

// Keeps the imaginary part of a helix's moment perpendicular to its real part.
// Where the condition has no value (a zero divisor, an arccosine argument
// outside -1..1, a polar angle of 0 or 180 degrees) the imaginary part stays
// as it is and the atom is named in Codeword_State.Helix_Kept.
void helix_constraint(const Refine_Phase_Type& ph, Refine_Atom_Type& at, const double cosines[3]) {
  auto v = [&](int k) -> float& { return at.Values(k); };
  bool kept = false;
  if (ph.Jbt == 1 && at.Numbers(8) != 0) {
    const double ca = cosines[0], cb = cosines[1], cg = cosines[2];
    const double den = v(6) * cb + v(8) + v(7) * ca;
    if (std::fabs(den) > 1.0e-12) {
      v(11) = static_cast<float>(-(v(9) * v(6) + v(10) * v(7) + (v(10) * v(6) + v(9) * v(7)) * cg +
                                   (v(9) * cb + v(10) * ca) * v(8)) /
                                 den);
    } else {
      kept = true;
    }
    at.Codes(11) = 0.0f;
    at.Numbers(11) = 0;
  } else if (ph.Jbt == -1 && at.Numbers(7) != 0) {
    if (std::fabs(v(8) - v(11)) > 90.0f) {
      v(11) = v(8) + 90.0f;
      v(10) = v(7);
    } else {
      // cos(Iphi - Rphi) = -cot(Rtheta) cot(Itheta)
      const double tr = std::tan(v(8) * deg), ti = std::tan(v(11) * deg);
      const double x = std::fabs(tr) > 1.0e-12 && std::fabs(ti) > 1.0e-12 ? -1.0 / (tr * ti) : 2.0;
      if (std::fabs(x) <= 1.0) {
        v(10) = static_cast<float>(v(7) + std::acos(x) / deg);
      } else {
        kept = true;
      }
    }
    at.Codes(10) = 0.0f;
    at.Numbers(10) = 0;
  }
  if (kept)
    Codeword_State.Helix_Kept.push_back(" Helix condition without a value for atom " +
                                        std::string(korv::trimmed(at.Label)) + ": imaginary moment kept");
}

}  // namespace

int Highest_Code_Number(const Job_Model_Type& job_in) {
  auto& job = const_cast<Job_Model_Type&>(job_in);  // visited read-only
  int h = 0;
  visit_decoding_order(job, [&](const Slot& s, long) {
    const float a = std::fabs(*s.code) / 10.0f;
    if (a < 2.0e9f) h = std::max(h, static_cast<int>(a));
  });
  return h;
}

namespace {

// Slots left as read by an error, by visiting index (merged into ranges).
void leave_undecoded(long idx) {
  if (idx < 0) return;
  auto& u = Codeword_State.Undecoded;
  if (!u.empty() && u.back().second + 1 == idx) {
    u.back().second = idx;
  } else {
    u.emplace_back(idx, idx);
  }
}

void clear_decoding_lists() {
  auto& st = Codeword_State;
  st.Held_Codes.clear();
  st.Renumbered.clear();
  st.Undecoded.clear();
  st.Site_Held.clear();
  st.Site_Held_Numbers.clear();
  st.Helix_Kept.clear();
}

// Atom_Line_Kind of phase iph from the kinds of its atoms a1..a2 (and from
// Jbt 4); the cosines of its pattern-1 cell angles for the helix.
std::array<double, 3> prepare_phase_atoms(const Job_Model_Type& job, int iph, int a1, int a2) {
  std::array<double, 3> cosines{0.0, 0.0, 0.0};
  const auto& ph = job.Phases(iph);
  if (iph > Max_Code_Phases) return cosines;
  int& kind = Codeword_State.Atom_Line_Kind(iph);
  kind = 0;
  for (int ia = a1; ia <= a2; ++ia) {
    const int nt = job.Atoms(ia).N_t;
    if (nt == 2 || nt == 3) kind = std::max(kind, 1);
    if (nt == 4 || nt == 5) kind = std::max(kind, 3);
  }
  if (std::abs(ph.Jbt) == 4) kind = std::max(kind, 1);
  if (ph.Hel == 1 && pattern_count(job) >= 1 && job.Patterns(1).Phase.size() >= iph) {
    const auto& cv = job.Patterns(1).Phase(iph).Params.Values;
    for (int k = 0; k < 3; ++k) cosines[static_cast<size_t>(k)] = std::cos(cv(9 + k) * deg);
  }
  return cosines;
}

// The decoding of single slots, with the highest number met.
struct Slot_Decoder {
  Job_Model_Type& job;
  Refined_Param_Type& par;
  int max_param = 0;
  int h = 0;
  std::vector<std::array<double, 3>> cosines;  // per phase, for the helix
  int fixed_atom = 0;                          // the atom whose fixed coordinates are in fixed
  std::array<bool, 3> fixed{false, false, false};

  Slot_Decoder(Job_Model_Type& j, Refined_Param_Type& p, int max, int highest)
      : job(j), par(p), max_param(max), h(highest) {}

  // Decodes one slot (its code set to 0 first when clear); false, with the
  // run error set and the slot left as read, for a number above max_param.
  // idx: the slot's visiting index (-1: none, nothing is held for it).
  bool decode(const Slot& s, long idx, bool clear) {
    auto& st = Codeword_State;
    const float c = *s.code;
    const float a = std::fabs(c);
    // Numbers run up to max_param (5011 is refused with 500); the test on
    // the real quotient first catches huge codewords and NaN.
    const bool bad =
        !(a / 10.0f < static_cast<float>(max_param) + 1.0f) || static_cast<int>(a / 10.0f) > max_param;
    if (bad && !clear) {
      code_error(c, max_param);
      leave_undecoded(idx);
      return false;
    }
    if (clear) {
      if (c != 0.0f && idx >= 0) st.Held_Codes.emplace_back(idx, c);
      *s.code = 0.0f;
    }
    // A refined coordinate that the site symmetry fixes is held at its
    // value: shifting it would take the atom off its special position.
    if (!clear && idx >= 0 && s.group == Slot_Group::Atom && s.index >= 1 && s.index <= 3 &&
        Split_Codeword(c).number != 0) {
      if (fixed_atom != s.atom) {
        fixed_atom = s.atom;
        fixed = site_fixed_coordinates(job, s);
      }
      if (fixed[static_cast<size_t>(s.index - 1)]) {
        st.Held_Codes.emplace_back(idx, c);
        *s.code = 0.0f;
        st.Site_Held_Numbers.push_back(Split_Codeword(c).number);
        static const char* const axis[3] = {"x", "y", "z"};
        st.Site_Held.push_back(std::string(axis[s.index - 1]) + " of " +
                               std::string(korv::trimmed(job.Atoms(s.atom).Label)) +
                               " is fixed by its site symmetry: held");
      }
    }
    const Codeword_Parts cw = Split_Codeword(*s.code);
    h = std::max(h, cw.number);
    s.set_number(cw.number);
    *s.code = cw.multiplier;
    if (std::fabs(par.VALX(cw.number)) <= 1.0e-6f && cw.multiplier > 0.0f) par.VALX(cw.number) = *s.value;

    if (s.group == Slot_Group::Atom) {
      const auto& ph = job.Phases(s.phase);
      if (s.phase <= Max_Code_Phases && s.index >= 9 && s.index <= 11 && std::fabs(*s.value) >= 1.0e-9f &&
          ph.Jbt != 4) {
        int& kind = st.Atom_Line_Kind(s.phase);
        kind = std::max(kind, 2);
      }
      if (s.index == N_Atom_Params && ph.Hel == 1 && static_cast<size_t>(s.phase) < cosines.size()) {
        helix_constraint(ph, job.Atoms(s.atom), cosines[static_cast<size_t>(s.phase)].data());
      }
    }
    return true;
  }
};

void size_valx(Refined_Param_Type& par, int max_param) {
  if (par.VALX.size() - 1 < max_param) par.VALX = korv::Array1<float>(0, max_param, 0.0f);
}

// The decoding of every slot of the job (all but the choice of Aut and the
// numbering): phases in no refined pattern and excluded patterns cleared,
// the domain populations never refined cleared, the error rule.  Returns
// the highest number met.
int decode_all_slots(Job_Model_Type& job, Refined_Param_Type& par, int max_param) {
  const int npatt = pattern_count(job);
  const int nph = phase_count(job);
  std::vector<char> clear_phase(static_cast<size_t>(nph) + 1, 1);
  for (int iph = 1; iph <= nph; ++iph) {
    for (int ip = 1; ip <= npatt; ++ip) {
      const auto& pat = job.Patterns(ip);
      if (pat.Phase.size() >= iph && pat.Phase(iph).Contribution + pat.Pattern_Flag == 2) clear_phase[iph] = 0;
    }
  }

  // Domain populations that are never refined lose their codes first.
  for (int iph = 1; iph <= nph; ++iph) {
    if (auto* d = domain_record(job, iph)) {
      const int nd = std::clamp(d->Domain.domain_count, 0, korv::Max_Mag_Domains);
      if (nd < 1) continue;
      if (!d->Domain.chirality) {
        for (int id = 1; id <= nd; ++id) d->Mpop(2, id) = 0.0f;
        d->Mpop(1, nd) = 0.0f;
      } else {
        d->Mpop(2, nd) = 0.0f;
      }
    }
  }

  Slot_Decoder dec(job, par, max_param, 0);
  dec.cosines.assign(static_cast<size_t>(nph) + 1, {0.0, 0.0, 0.0});
  for (int iph = 1; iph <= nph; ++iph) {
    if (atoms_undecoded(job.Phases(iph))) continue;
    const int a0 = first_atom(job, iph);
    dec.cosines[static_cast<size_t>(iph)] = prepare_phase_atoms(job, iph, a0, a0 + atoms_of(job, iph) - 1);
  }

  bool stopped = false;   // an error outside the atoms: nothing more is decoded
  int skip_atoms_of = 0;  // an error in an atom slot: the rest of that phase's atoms
  visit_decoding_order(job, [&](const Slot& s, long idx) {
    if (skipped_atom(job, s)) return;
    if (stopped || (s.group == Slot_Group::Atom && skip_atoms_of == s.phase)) {
      leave_undecoded(idx);
      return;
    }
    const bool clear = (s.group == Slot_Group::Atom || s.group == Slot_Group::Kvec) ? clear_phase[s.phase] != 0
                       : (s.group == Slot_Group::Phase || s.group == Slot_Group::Pattern)
                           ? job.Patterns(s.pattern).Pattern_Flag == 0
                           : false;
    if (!dec.decode(s, idx, clear)) {
      if (s.group == Slot_Group::Atom) {
        skip_atoms_of = s.phase;
      } else {
        stopped = true;
      }
    }
  });
  return dec.h;
}

// The highest number the slots carry (decoded state).
int highest_carried_number(Job_Model_Type& job) {
  int h = 0;
  visit_decoding_order(job, [&](const Slot& s, long) {
    if (!skipped_atom(job, s)) h = std::max(h, s.number());
  });
  return h;
}

}  // namespace

void Decode_Codewords(Job_Model_Type& job, Refined_Param_Type& par, int max_param) {
  auto& opt = job.Options;
  if (opt.Codes_Decoded || opt.Slots_Decoded) return;  // decoding decoded codewords would lose their numbers
  size_valx(par, max_param);
  clear_decoding_lists();

  const bool restore = !opt.Aut && opt.N_Refined == 0;
  const int npatt = pattern_count(job);
  long long flags = 0;  // summed wide: a flag read can be any int
  for (int ip = 1; ip <= npatt; ++ip) flags += job.Patterns(ip).Pattern_Flag;
  if (flags < npatt) opt.Aut = true;

  const int h = decode_all_slots(job, par, max_param);

  opt.Codes_Decoded = true;
  if (korv::FindFMT_Error_Code != 0) return;
  if (opt.Aut && !Number_Free_Codes(h, job, par, max_param)) return;
  Codeword_State.Maximum_Lcode = h;
  par.N_Refined = opt.Aut ? opt.N_Refined : h;  // the run's parameters 1..N_Refined
  if (restore) {
    opt.N_Refined = 0;
    opt.Aut = false;
  }
}

void Decode_Codewords_Max(int& highest, Job_Model_Type& job, Refined_Param_Type& par, int max_param) {
  auto& opt = job.Options;
  if (opt.Codes_Decoded || opt.Slots_Decoded) {  // decoded already: the numbers stay
    highest = highest_carried_number(job);
    return;
  }
  size_valx(par, max_param);
  clear_decoding_lists();
  highest = decode_all_slots(job, par, max_param);
  opt.Slots_Decoded = true;
}

void Decode_Phase_Atom_Codes(int phase, int nat, int before, int& highest, bool clear, Job_Model_Type& job,
                             Refined_Param_Type& par, int max_param) {
  if (phase < 1 || phase > phase_count(job)) return;
  if (atoms_undecoded(job.Phases(phase))) return;
  const int a1 = std::max(before, 0) + 1;
  const int a2 = static_cast<int>(std::min<long long>(static_cast<long long>(std::max(before, 0)) + std::max(nat, 0),
                                                      job.Atoms.size()));
  size_valx(par, max_param);
  // The visiting index of each atom's first slot, for the codewords held.
  std::vector<long> first_index(static_cast<size_t>(job.Atoms.size()) + 1, -1);
  visit_decoding_order(job, [&](const Slot& s, long idx) {
    if (s.group == Slot_Group::Atom && s.index == 1) first_index[static_cast<size_t>(s.atom)] = idx;
  });
  Slot_Decoder dec(job, par, max_param, highest);
  dec.cosines.assign(static_cast<size_t>(phase) + 1, {0.0, 0.0, 0.0});
  dec.cosines[static_cast<size_t>(phase)] = prepare_phase_atoms(job, phase, a1, a2);
  bool failed = false;  // the rest of the phase's atoms stay as read
  for (int ia = a1; ia <= a2; ++ia) {
    auto& at = job.Atoms(ia);
    const long i0 = first_index[static_cast<size_t>(ia)];
    for (int k = 1; k <= N_Atom_Params; ++k) {
      const Slot s{&at.Values(k), &at.Codes(k), &at.Numbers(k), nullptr, Slot_Group::Atom, phase, ia, k, 0};
      const long idx = i0 >= 0 ? i0 + k - 1 : -1;
      if (failed) {
        leave_undecoded(idx);
      } else if (!dec.decode(s, idx, clear)) {
        failed = true;
      }
    }
  }
  highest = dec.h;
}

bool Number_Free_Codes(int h, Job_Model_Type& job, Refined_Param_Type& par, int max_param) {
  if (h > max_param) return false;
  if (par.VALX.size() - 1 < max_param) par.VALX = korv::Array1<float>(0, max_param, 0.0f);
  std::vector<char> carried(static_cast<size_t>(h) + 1, 0);
  visit_decoding_order(job, [&](const Slot& s, long) {
    if (skipped_atom(job, s)) return;
    const int n = s.number();
    if (n >= 1 && n <= h) carried[static_cast<size_t>(n)] = 1;
  });
  std::vector<int> free_numbers;
  for (int n = 1; n <= h; ++n) {
    if (!carried[static_cast<size_t>(n)]) free_numbers.push_back(n);
  }
  const int used = h - static_cast<int>(free_numbers.size());
  size_t next = 0;
  int highest = h, given = 0;
  bool failed = false;
  visit_numbering_order(job, [&](const Slot& s, long) {
    if (failed || skipped_atom(job, s)) return;
    float& m = *s.code;
    if (!(std::fabs(m) > 0.001f) || s.number() != 0) return;
    if (std::fabs(m) > 1.001f) m = (std::fabs(m) - 1.0f) * (m < 0.0f ? -1.0f : 1.0f);
    int n;
    if (next < free_numbers.size()) {
      n = free_numbers[next++];
    } else {
      if (highest + 1 > max_param) {  // VALX has no slot beyond max_param
        code_error(Join_Codeword(highest + 1, m), max_param);
        failed = true;
        return;
      }
      n = ++highest;
    }
    s.set_number(n);
    par.VALX(n) = *s.value;
    ++given;
  });
  if (failed) return false;
  auto& opt = job.Options;
  std::vector<int>& renumbered = Codeword_State.Renumbered;
  renumbered.assign(static_cast<size_t>(h) + 1, 0);
  for (int n = 1; n <= h; ++n)
    if (carried[static_cast<size_t>(n)]) renumbered[static_cast<size_t>(n)] = n;
  if (next >= free_numbers.size()) {
    opt.N_Refined = highest;
    return true;
  }
  opt.N_Refined = used + given;
  if (h > opt.N_Refined) {
    std::vector<int> remap(static_cast<size_t>(h) + 1, 0);
    bool any = false;
    for (int n = h; n >= opt.N_Refined + 1 && next < free_numbers.size(); --n) {
      if (!carried[static_cast<size_t>(n)]) continue;
      remap[static_cast<size_t>(n)] = free_numbers[next++];
      renumbered[static_cast<size_t>(n)] = remap[static_cast<size_t>(n)];
      any = true;
    }
    if (any) {
      visit_decoding_order(job, [&](const Slot& s, long) {
        if (skipped_atom(job, s)) return;
        const int n = s.number();
        if (n < 1 || n > h || remap[static_cast<size_t>(n)] == 0) return;
        const int f = remap[static_cast<size_t>(n)];
        s.set_number(f);
        if (*s.code > 0.0f) par.VALX(f) = *s.value;
      });
    }
  }
  return true;
}

void Encode_Codewords(Job_Model_Type& job) {
  auto& opt = job.Options;
  auto& st = Codeword_State;
  // encoding encoded codewords would turn them into multipliers
  if (!opt.Codes_Decoded && !opt.Slots_Decoded) return;
  // a phase's atoms decoded on their own add their entries after the others
  std::stable_sort(st.Held_Codes.begin(), st.Held_Codes.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  std::sort(st.Undecoded.begin(), st.Undecoded.end());
  // The codewords of slots the run did not use are written back.  After an
  // automatic numbering a number that a slot in use also carried follows
  // that slot's new number (the user's tie); one that only held slots
  // carried moves above the numbers in use where the numbering gave it to
  // another parameter, so that the file read again ties no two parameters
  // the user did not tie.  Held codewords sharing a number keep sharing one.
  std::vector<int> in_use;
  visit_decoding_order(job, [&](const Slot& s, long) {
    if (!skipped_atom(job, s) && s.number() > 0) in_use.push_back(s.number());
  });
  std::sort(in_use.begin(), in_use.end());
  int next_free = in_use.empty() ? 0 : in_use.back();
  std::vector<std::pair<int, int>> moved;  // old number, number written
  auto held_code = [&](float c) {
    const Codeword_Parts cw = Split_Codeword(c);
    if (cw.number <= 0 || st.Renumbered.empty()) return c;
    if (static_cast<size_t>(cw.number) < st.Renumbered.size() && st.Renumbered[static_cast<size_t>(cw.number)] > 0)
      return Join_Codeword(st.Renumbered[static_cast<size_t>(cw.number)], cw.multiplier);
    for (const auto& [from, to] : moved)
      if (from == cw.number) return Join_Codeword(to, cw.multiplier);
    auto taken = [&](int n) {
      if (std::binary_search(in_use.begin(), in_use.end(), n)) return true;
      for (const auto& m : moved)
        if (m.second == n) return true;
      return false;
    };
    int to = cw.number;
    if (taken(to)) {
      do ++next_free;
      while (taken(next_free));
      to = next_free;
    }
    moved.emplace_back(cw.number, to);
    return Join_Codeword(to, cw.multiplier);
  };
  size_t held = 0, range = 0;
  visit_decoding_order(job, [&](const Slot& s, long idx) {
    if (skipped_atom(job, s)) return;
    while (range < st.Undecoded.size() && st.Undecoded[range].second < idx) ++range;
    if (range < st.Undecoded.size() && st.Undecoded[range].first <= idx) return;
    while (held < st.Held_Codes.size() && st.Held_Codes[held].first < idx) ++held;
    const int n = s.number();
    if (n == 0 && held < st.Held_Codes.size() && st.Held_Codes[held].first == idx) {
      *s.code = held_code(st.Held_Codes[held].second);
      return;
    }
    if (n == 0 && !opt.Aut) {
      *s.code = 0.0f;
    } else {
      *s.code = Join_Codeword(n, *s.code);
    }
  });
  st.Held_Codes.clear();
  st.Renumbered.clear();
  st.Undecoded.clear();
  opt.Codes_Decoded = false;
  opt.Slots_Decoded = false;
}

void Mark_Phases_Without_Atom_Codes(const Job_Model_Type& job) {
  for (int iph = 1; iph <= phase_count(job) && iph <= Max_Code_Phases; ++iph) {
    const auto& ph = job.Phases(iph);
    bool any = false;
    const int a0 = first_atom(job, iph);
    for (int ia = a0; ia < a0 + atoms_of(job, iph) && !any; ++ia) {
      for (int k = 1; k <= N_Atom_Params; ++k) {
        if (job.Atoms(ia).Numbers(k) != 0) {
          any = true;
          break;
        }
      }
    }
    if (!any && (std::abs(ph.Jbt) == 4 || std::abs(ph.Jbt) == 6) && ph.Furth > 0 && pattern_count(job) >= 1) {
      const auto& nums = job.Patterns(1).Phase(iph).Params.Numbers;
      for (int k = 98; k <= std::min(97 + ph.Furth, N_Phase_Params); ++k) {
        if (nums(k) != 0) any = true;
      }
    }
    if (!any) Codeword_State.No_Atom_Codes(iph) = true;
  }
}

}  // namespace refine
