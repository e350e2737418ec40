/*
 * Turns a parameter's place in the job model into its printed name, and a name back into its
 * place. A name is a prefix chosen by the slot number and the kind of phase or pattern, then a
 * label or an index, then the _ph and _pat numbers. Build_Param_Names names the refined parameters
 * by their number, while List_All_Param_Names goes through the slots and fills the shared list
 * All_Names. Parse_Param_Name finds prefixes in tables that repeat the slots of the naming
 * functions, so a prefix or slot changed on one side must be changed on the other, or the name no
 * longer reads back to its place.
 */
#include "refine_param_names.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <vector>

#include "korv_text.h"

namespace refine {

namespace {

std::string num(int n) { return std::to_string(n); }

// Names are 20 characters wide. A longer one keeps its first 16 and ends in a blank and "..?":
// Pop_Chir_MagD_10_ph10 has 21 characters and becomes "Pop_Chir_MagD_10 ..?", without its phase.
std::string fit20(const std::string& s) {
  if (s.size() <= 20) return korv::fixed_text(s, 20);
  return korv::fixed_text(s.substr(0, 16) + " ..?", 20);
}

std::string trim(std::string_view s) { return std::string(korv::trimmed(s)); }

// The atoms of the phases follow one another in job.Atoms, so the offset is the sum of Nat over
// the phases before ph. With Nat = 3 and 2 the result for phase 3 is 5, and its first atom is
// number 6. A negative Nat counts as zero.
int first_atom_of(const Job_Model_Type& job, int ph) {
  int n = 0;
  for (int k = 1; k < ph && k <= job.Phases.size(); ++k) n += std::max(job.Phases(k).Nat, 0);
  return n;
}

// Slots 1 to 5 and 16 to 18 have the same prefix in every phase. For slots 6 to 11 the first test
// that holds decides: Isy = -2, then Hel = 2, then Jbt. Slot 13 is C7_ with Isy = -2, Y_RGB_ with
// |Jbt| = 4 and bet11_ otherwise. v12 is the atom's value 12 and counts only for Jbt = -6. A slot
// outside 1 to 18 gives an empty prefix.
std::string atom_prefix(int slot, const Refine_Phase_Type& ph, float v12) {
  static const char* fixed[19] = {"",     "X_", "Y_", "Z_", "Biso_", "Occ_", "", "", "", "", "",
                                  "",     "",   "",   "",   "",      "bet12_", "bet13_", "bet23_"};
  if (slot >= 1 && slot <= 5) return fixed[slot];
  if (slot >= 16 && slot <= 18) return fixed[slot];
  const int jbt = ph.Jbt;
  if (slot >= 6 && slot <= 11) {
    const int i = slot - 6;
    static const char* isy[6] = {"C1_", "C2_", "C3_", "C4_", "C5_", "C6_"};
    static const char* hel[5] = {"Mr_", "Mi_", "HChi_", "HPhi_", "HThet_"};
    static const char* j1[6] = {"Rx_", "Ry_", "Rz_", "Ix_", "Iy_", "Iz_"};
    static const char* jm1[6] = {"Rmom_", "RPhi_", "RThet_", "Imon_", "IPhi_", "IThet_"};
    static const char* j5[6] = {"Rmom_", "RPhi_", "Mphas_", "PhCon_", "ThCon_", "PhiIn_"};
    static const char* j6a[6] = {"Rmom_", "RPhi_", "RThet_", "Dm_In_", "TheIn_", "PhiIn_"};
    static const char* j6b[6] = {"Rx_", "Ry_", "Rz_", "Dm_In_", "TheIn_", "PhiIn_"};
    static const char* other[6] = {"Rmom_", "ThRGB_", "PhRGB_", "Dm_In_", "TheIn_", "PhiIn_"};
    if (ph.Isy == -2) return isy[i];
    // hel has five names, for slots 6 to 10. Slot 11 must go on to the tests of Jbt, as i = 5
    // would read past the end of hel.
    if (ph.Hel == 2 && slot <= 10) return hel[i];
    if (jbt == 1 || jbt == 10) return j1[i];
    if (jbt == -1 || jbt == -10) return jm1[i];
    if (jbt == 5) return j5[i];
    // The two sets differ in slots 6 to 8 only; a value 12 above 1 picks the one with RPhi_ and
    // RThet_.
    if (jbt == -6) return v12 > 1.0f ? j6a[i] : j6b[i];
    return other[i];
  }
  if (slot == 12) return (std::abs(jbt) == 1 || std::abs(jbt) == 10) ? "Mphas_" : "X_RGB_";
  if (slot >= 13 && slot <= 15) {
    static const char* c[3] = {"C7_", "C8_", "C9_"}, *rgb[3] = {"Y_RGB_", "Z_RGB_", "ChRGB_"},
                      *bet[3] = {"bet11_", "bet22_", "bet33_"};
    if (ph.Isy == -2) return c[slot - 13];
    if (std::abs(jbt) == 4) return rgb[slot - 13];
    return bet[slot - 13];
  }
  return "";
}

}  // namespace

std::string Atom_Param_Name(int atom, int slot, int phase, const Job_Model_Type& job) {
  // A slot, atom or phase out of range gives a blank name instead of an access outside the model.
  // The atom number counts through the whole of job.Atoms, not within the phase, and the caller
  // must pass the phase that atom belongs to, since it picks the prefix.
  if (slot < 1 || atom < 1 || atom > job.Atoms.size() || phase < 1 || phase > job.Phases.size()) return korv::blank_text(20);
  const auto& at = job.Atoms(atom);
  const std::string label = trim(at.Label);
  // Slot 19 is FF1, slot 20 is FF2 and so on; Parse_Param_Name adds the 18 back.
  if (slot >= 19) return fit20("FF" + num(slot - 18) + "_" + label + "_ph" + num(phase));
  return fit20(atom_prefix(slot, job.Phases(phase), at.Values(12)) + label + "_ph" + num(phase));
}

std::string Kvec_Param_Name(int phase, int vector, int component) {
  const char* p = component == 1 ? "Kx_" : component == 2 ? "Ky_" : component == 3 ? "Kz_" : "PVK_unknown";
  return fit20(p + num(vector) + "_ph" + num(phase));
}

std::string MagDomain_Param_Name(int phase, int population, int domain) {
  // population is the first index of Mpop and Lpop, as Build_Param_Names passes it. Any other
  // value still gives a text, marked unknown.
  const char* p = population == 1 ? "Pop_MagD_" : population == 2 ? "Pop_Chir_MagD_" : "PMagD_unknown";
  return fit20(p + num(domain) + "_ph" + num(phase));
}

// The slot ranges are tested in rising order and each test relies on those before it, so a new
// case has to go in at its place. The cell slots 6 to 11 are named alike for all phases. Other
// slots up to 40 split on Irf = 4 first, and the rest depend mainly on the pattern's Uni and the
// Npr of the phase in it. From slot 1 on, phase and pattern must exist in job, because they are
// used as indices without a test.
std::string Phase_Param_Name(int phase, int slot, int pattern, const Job_Model_Type& job) {
  const std::string suffix = "_ph" + num(phase) + "_pat" + num(pattern);
  if (slot < 1) return fit20("PAR_unknown" + suffix);
  const auto& ph = job.Phases(phase);
  const auto& pp = job.Patterns(pattern).Phase(phase);
  const int uni = job.Patterns(pattern).Uni, npr = pp.Npr;
  // An empty prefix means that the slot has no name here, and the result is all blanks rather than
  // a bare suffix. Slot 17 with Uni = 0 and Npr = 7 is such a case.
  auto named = [&](const std::string& prefix) { return prefix.empty() ? korv::blank_text(20) : fit20(prefix + suffix); };
  if (slot >= 6 && slot <= 11) return named(std::string("Cell_") + static_cast<char>('A' + slot - 6));
  if (slot <= 40) {
    // The Scale and Dom_x numbers run on across the cell, Ext and Beta0 slots, so the offset
    // changes from range to range. Slot 5 is Scale5 or Dom_x4, slot 12 Scale6 or Dom_x5, slot 20
    // Scale7 or Dom_x6, and slot 36 Scale22 or Dom_x21. A phase with N_Domains above 0 takes the
    // Dom_x names.
    if (pp.Irf == 4) {
      const bool dom = ph.N_Domains > 0;
      if (slot == 1) return named(dom ? "Scale" : "Scale1");
      if (slot <= 5) return named(dom ? "Dom_x" + num(slot - 1) : "Scale" + num(slot));
      if (slot == 12) return named(dom ? "Dom_x5" : "Scale6");
      if (slot <= 19) return named("Ext" + num(slot - 12));
      if (slot <= 32) return named(dom ? "Dom_x" + num(slot - 14) : "Scale" + num(slot - 13));
      if (slot == 33) return named(dom ? "Dom_x19" : "Scale20");
      if (slot == 34) return named(dom ? "Dom_x20" : "Scale21");
      if (slot == 35) return named(uni == 1 ? "Beta0" : "x-Lamb1_2");
      if (slot <= 38) return named(dom ? "Dom_x" + num(slot - 15) : "Scale" + num(slot - 14));
      if (slot == 39) return named("Chir_frac");
      return korv::blank_text(20);
    }
    // Npr = 11 gives slots 3 to 5, 15 and 16 their -left names. The matching right-hand names of
    // slots 46 to 50 do not test it and appear for every Uni other than 1.
    const bool left = npr == 11;
    switch (slot) {
      case 1: return named("Scale");
      case 2: return named("Bover");
      case 3: case 4: case 5: {
        const char* tof[3] = {"Sig-2", "Sig-1", "Sig-0"};
        const std::string uvw(1, static_cast<char>('U' + slot - 3));
        if (uni == 1) return named(tof[slot - 3]);
        if (uni == 0) return named(uvw + (left ? "-left" : "-Cagl"));
        return korv::blank_text(20);
      }
      case 12: return named("Or1");
      case 13: return named("Or2");
      case 14: return named(uni == 1 ? "Alpha0" : "Asym1");
      case 15: return uni == 1 ? named("XTOF") : uni == 0 ? named(left ? "X-left" : "X-tan") : korv::blank_text(20);
      case 16: return uni == 1 ? named("YTOF") : uni == 0 ? named(left ? "Y-left" : "Y-cos") : korv::blank_text(20);
      case 17:
        if (uni == 1) return named("ExtTOF");
        if (uni == 0) return named(npr == 5 || npr == 12 ? "EtaPV" : npr == 6 ? "MPears" : "");
        return korv::blank_text(20);
      case 18: return named("Strain1");
      case 19: return named("Strain2");
      case 33: return named("LorStr");
      case 34: return named(uni == 1 ? "Z1" : "G-Size");
      case 35: return named(uni == 1 ? "Beta0" : "Asym2");
      case 36: return named(uni == 1 ? "Alpha1" : "Asym3");
      case 37: return named(uni == 1 ? "Beta1" : "Asym4");
      case 38: case 39: case 40: return named("Shift" + num(slot - 37));
      default: return named("Strain" + num(slot - 17));  // 20-32
    }
  }
  const bool tof = uni == 1;
  const bool sl = npr == 7 || npr == 12;
  // Blanks are taken out before the name is fitted, because the cut marker added by fit20 holds a
  // blank of its own.
  auto packed = [&](const std::string& s) {
    std::string t;
    for (char c : s) {
      if (c != ' ') t += c;
    }
    return fit20(t);
  };
  if (slot == 41) return named(tof ? "TOF_Abs1" : sl ? "SL_asym" : "Shp1");
  if (slot == 42) return named(tof ? "TOF_Abs2" : sl ? "DL_asym" : "Shp2");
  if (slot <= 45) return named(std::string(1, static_cast<char>('U' + slot - 43)) + "-Lam2");
  if (slot <= 48) {
    const char* t[3] = {"Gam-2", "Gam-1", "Gam-0"}, *o[3] = {"U-Rght", "V-Rght", "W-Rght"};
    return named(tof ? t[slot - 46] : o[slot - 46]);
  }
  if (slot <= 51) {
    const char* t[3] = {"LStr", "LSiz", "Z0"}, *o[3] = {"EtaRght0", "X-Rght", "L-Size"};
    return named(tof ? t[slot - 49] : o[slot - 49]);
  }
  if (slot <= 59) return named("Size" + num(slot - 50));
  if (slot <= 63) {
    const char* t[4] = {"Alph0t", "Beta0t", "Alph1t", "Beta1t"};
    return named(t[slot - 60]);
  }
  if (slot <= 84) {
    // Slots 64 to 84 give n = 1 to 21. With |ModS| of 100 or more they form two sets, six names
    // and then fifteen: slot 69 is D2_Shf6 and slot 70 is D4_Shf1.
    const int n = slot - 63;
    if (std::abs(ph.ModS) < 100) return packed("Shf" + num(n) + suffix);
    return packed((n <= 6 ? "D2_Shf" + num(n) : "D4_Shf" + num(n - 6)) + suffix);
  }
  if (slot <= 94) {
    // The two names alternate: slot 85 is PO_MDol_1, slot 86 PO_Frac_1, and slot 94 ends the range
    // with PO_Frac_5.
    const int i = slot - 84;
    return named(i % 2 == 1 ? "PO_MDol_" + num((i + 1) / 2) : "PO_Frac_" + num(i / 2));
  }
  if (slot <= 97) {
    const char* t[3] = {"phZero", "phSyCos", "phSySin"};
    return named(t[slot - 95]);
  }
  // Extra_Par_Name is indexed by the slot itself, so the first further parameter is entry 98.
  // These slots end at Last_Phase_Slot and have to be tested before the per-reflection values,
  // which are counted from there.
  if (ph.Furth > 0 && slot <= ph.Last_Phase_Slot && slot <= ph.Extra_Par_Name.size()) {
    return korv::fixed_text(trim(ph.Extra_Par_Name(slot)) + suffix, 20);  // joined: cut without the marker
  }
  if (pp.Nsp_Ref > 0) {
    // Each reflection takes five slots after Last_Phase_Slot. If that is 97, slot 103 gives k = 6,
    // m = 2 and DHG2_ref2. Slot 102 gives k = 5 and DYG2_ref1, since a remainder of 0 is the fifth
    // value of its reflection. The second reduction keeps the index within 0 to 4 even for a
    // negative k.
    const int k = slot - ph.Last_Phase_Slot;
    const int m = (k - 1) / 5 + 1;
    const char* pre[5] = {"DYG2_ref", "DHG2_ref", "DHLo_ref", "Shft_ref", "DUS1_ref"};
    return packed(pre[((k % 5) + 5) % 5] + num(m) + suffix);
  }
  return korv::blank_text(20);
}

std::string Pattern_Param_Name(int slot, int pattern, const Job_Model_Type& job) {
  const std::string sp = "_pat" + num(pattern);
  // Uni = 10 has a slot scheme of its own. For every other Uni the slots after 13 are background
  // terms counted from 0, so slot 14 is Bck_0 and slot 19 is Bck_5.
  if (job.Patterns(pattern).Uni == 10) {
    if (slot < 1) return korv::blank_text(20);
    // slots 12 and 40, the first absorption and flux terms, carry index 0
    if (slot <= 11) return fit20("Laue_DEff_" + num(slot) + sp);
    if (slot <= 39) return fit20("Laue_Abs_" + num(slot - 12) + sp);
    return fit20("Laue_flux_" + num(slot - 40) + sp);
  }
  if (slot < 1) return fit20("GLB_unknown" + sp);
  const bool cw = job.Patterns(pattern).Uni == 0;
  switch (slot) {
    case 1: return fit20("Zero" + sp);
    case 2: return fit20((cw ? "SyCos" : "Dtt1") + sp);
    case 3: return fit20((cw ? "SySin" : "Dtt2") + sp);
    case 4: return fit20("Ztherm" + sp);
    case 5: return fit20("Dtt1t" + sp);
    case 6: return fit20("Dtt2t" + sp);
    case 7: return fit20("Xcross" + sp);
    case 8: return fit20("Wcross" + sp);
    case 9: return fit20((cw ? "Lambda" : "TOF_2Theta") + sp);
    case 10: return fit20("P0_mabs" + sp);
    case 11: return fit20("Cp_mabs" + sp);
    case 12: return fit20("Tau_mabs" + sp);
    case 13: return fit20("Lambda_rat" + sp);
    default: return fit20("Bck_" + num(slot - 14) + sp);
  }
}

// Builds a format with fields just wide enough for the two numbers: n = 12 and m = 3 give
// (a,i2,a,i1). When n is not positive, format keeps its text.
void Select_Index_Format(int n, int m, std::string& format) {
  if (n <= 0) return;
  const int a = n <= 9 ? 1 : n <= 99 ? 2 : 3;
  const int b = m <= 9 ? 1 : 2;
  format = korv::fixed_text("(a,i" + num(a) + ",a,i" + num(b) + ")", 12);
}

// Goes through the slots of the phases in use and of the patterns, and names the refined parameter
// each one points at. Several slots may share a number; the first one met gives the name. Phase by
// phase the order is atoms, k vectors and domain populations, then pattern by pattern the phase
// values and the pattern values. A number from 1 to n that no slot carries keeps the text it had.
void Build_Param_Names(int n, const Job_Model_Type& job, Refined_Param_Type& par) {
  if (n < 1) return;
  // NAMPAR grows to n but never shrinks, and the names already in it are carried over.
  if (par.NAMPAR.size() < n) {
    korv::Array1<korv::Fixed_Text<20>> grown(n, korv::Fixed_Text<20>(""));
    for (int i = 1; i <= par.NAMPAR.size(); ++i) grown(i) = par.NAMPAR(i);
    par.NAMPAR = std::move(grown);
  }
  std::vector<char> named(static_cast<size_t>(n) + 1, 0);
  const bool decoded = job.Options.Codes_Decoded;
  // Until the codes are decoded the number comes from the codeword: 21.0 and -21.0 both give 2. A
  // code of 0 gives 0, which the range test in give turns away.
  auto number = [&](float code, int number) { return decoded ? number : static_cast<int>(std::fabs(code) / 10.0f); };
  // make runs only after the tests, so no text is built for a slot that is not refined or whose
  // number already has a name.
  auto give = [&](int t, const auto& make) {
    if (t < 1 || t > n || named[static_cast<size_t>(t)]) return;
    par.NAMPAR(t) = korv::Fixed_Text<20>(make());
    named[static_cast<size_t>(t)] = 1;
  };
  const int nph = std::clamp(job.Options.Nph, 0, job.Phases.size());
  int a0 = 0;
  for (int ph = 1; ph <= nph; ++ph) {
    const auto& phase = job.Phases(ph);
    const int nat = std::clamp(phase.Nat, 0, std::max(job.Atoms.size() - a0, 0));
    for (int ia = a0 + 1; ia <= a0 + nat; ++ia) {
      const auto& at = job.Atoms(ia);
      for (int s = 1; s <= N_Atom_Params; ++s) {
        give(number(at.Codes(s), at.Numbers(s)), [&] { return Atom_Param_Name(ia, s, ph, job); });
      }
    }
    // nat was cut at the end of job.Atoms, but the offset moves on by the full Nat, as in
    // first_atom_of, so that both agree on where a phase begins.
    a0 += std::max(phase.Nat, 0);
    for (int v = 1; v <= std::clamp(phase.Nvk, 0, Max_Kvectors); ++v) {
      for (int c = 1; c <= 3; ++c) {
        give(number(phase.Kvec_Codes(v, c), phase.Kvec_Numbers(v, c)), [&] { return Kvec_Param_Name(ph, v, c); });
      }
    }
    // Magdom_Index counts from 1, with 0 for a phase without domains, while the vector counts from
    // 0.
    const int k = phase.Magdom_Index;
    if (k >= 1 && k <= static_cast<int>(job.Magnetic_Domains.size())) {
      const auto& d = job.Magnetic_Domains[static_cast<size_t>(k - 1)];
      for (int id = 1; id <= std::clamp(d.Domain.domain_count, 0, korv::Max_Mag_Domains); ++id) {
        for (int pop = 1; pop <= 2; ++pop) {
          const int t = decoded ? static_cast<int>(d.Lpop(pop, id)) : static_cast<int>(std::fabs(d.Mpop(pop, id)) / 10.0f);
          give(t, [&] { return MagDomain_Param_Name(ph, pop, id); });
        }
      }
    }
  }
  for (int ip = 1; ip <= job.Patterns.size(); ++ip) {
    const auto& pat = job.Patterns(ip);
    for (int ph = 1; ph <= nph && ph <= pat.Phase.size(); ++ph) {
      const auto& v = pat.Phase(ph).Params;
      for (int s = 1; s <= N_Phase_Params; ++s) {
        give(number(v.Codes(s), v.Numbers(s)), [&] { return Phase_Param_Name(ph, s, ip, job); });
      }
    }
    for (int s = 1; s <= N_Pattern_Params; ++s) {
      give(number(pat.Pattern_Codes(s), pat.Pattern_Numbers(s)), [&] { return Pattern_Param_Name(s, ip, job); });
    }
  }
}

namespace {

// One list for the whole program: each call of List_All_Param_Names replaces it, and
// All_Param_Names hands it out.
std::vector<std::string> All_Names;

// Background terms of a pattern: the points of Nba >= 2, else by kind.
int background_terms(const Refine_Pattern_Type& pat) {
  // The sign is multiplied in first, so Nba = 4 with Bkg_Sign = -1 becomes -4 and has 18 terms. A
  // product of 1 or -2 has none.
  const int nba = pat.Bkg_Sign * pat.Nba;
  if (nba >= 2) return nba;
  switch (nba) {
    case 0: return 6;
    case -1:
    case -4: return 18;
    case -3: return 12;
    default: return 0;
  }
}

}  // namespace

// Works in two passes: the first adds up the room, the second stores names until they or the room
// run out. An atom is given 32 places even if fewer of its slots are listed, so count may be below
// the size of the list, and the places after it are empty strings. With Cry below 1 patterns,
// atoms, k vectors and phase values are listed; otherwise the atoms and the first 19 phase slots
// of pattern 1.
void List_All_Param_Names(int& count, const Job_Model_Type& job) {
  const bool profile = job.Options.Cry < 1;
  const int npatt = job.Patterns.size();
  const int nph = std::clamp(job.Options.Nph, 0, job.Phases.size());
  // Summed in long long, because the product of slots, patterns and phases could pass the range of
  // int. A sum below zero becomes a list of no places.
  long long total = 0;
  for (int ph = 1; ph <= job.Phases.size(); ++ph) {
    const auto& phase = job.Phases(ph);
    total += 32LL * phase.Nat + phase.Furth;
    if (profile) total += 3LL * (phase.Minus_K ? phase.Nvk / 2 : phase.Nvk);
  }
  if (profile)
    for (int ip = 1; ip <= npatt; ++ip) total += 13 + background_terms(job.Patterns(ip));
  total += profile ? static_cast<long long>(N_Phase_Params) * npatt * nph : 20LL * nph;
  const size_t cap = static_cast<size_t>(std::max(total, 0LL));
  All_Names.assign(cap, std::string());
  count = 0;
  // False means that the list is full. The caller then returns at once, and count is the number of
  // names stored.
  auto put = [&](const std::string& name) {
    if (static_cast<size_t>(count) >= cap) return false;
    All_Names[static_cast<size_t>(count++)] = korv::fixed_text(name, 30);
    return true;
  };
  // Background terms start at slot 14, right after the 13 fixed ones. With 6 terms the loop ends
  // at slot 19, which is Bck_5.
  if (profile)
    for (int ip = 1; ip <= npatt; ++ip)
      for (int s = 1; s <= 13 + background_terms(job.Patterns(ip)); ++s)
        if (!put(Pattern_Param_Name(s, ip, job))) return;
  // slots is kept outside both loops so that an atom with an N_t not listed below can take the
  // number of the atom before it, even one of an earlier phase. Until some atom has set it, it is
  // 0 and nothing is listed.
  int a0 = 0, slots = 0;
  for (int ph = 1; ph <= nph; ++ph) {
    const auto& phase = job.Phases(ph);
    const int nat = std::clamp(phase.Nat, 0, std::max(job.Atoms.size() - a0, 0));
    for (int ia = a0 + 1; ia <= a0 + nat; ++ia) {
      switch (job.Atoms(ia).N_t) {
        // With |Jbt| = 4 the slots 12 to 15 carry the RGB names, so the list has to go on to 15.
        case 0: slots = std::abs(phase.Jbt) == 4 ? 15 : 5; break;
        case 1: slots = 12; break;
        case 2:
        case 3: slots = 18; break;
        case 4:
        case 5: slots = 32; break;
        default: break;  // as the atom before
      }
      for (int s = 1; s <= slots; ++s)
        if (!put(Atom_Param_Name(ia, s, ph, job))) return;
    }
    a0 += std::max(phase.Nat, 0);
    if (profile)
      for (int v = 1; v <= std::clamp(phase.Nvk, 0, Max_Kvectors); ++v)
        for (int c = 1; c <= 3; ++c)
          if (!put(Kvec_Param_Name(ph, v, c))) return;
  }
  if (profile) {
    for (int ip = 1; ip <= npatt; ++ip)
      for (int ph = 1; ph <= nph; ++ph)
        for (int s = 1; s <= N_Phase_Params; ++s)
          if (!put(Phase_Param_Name(ph, s, ip, job))) return;
  } else if (npatt >= 1) {
    for (int ph = 1; ph <= nph; ++ph)
      for (int s = 1; s <= 19; ++s)
        if (!put(Phase_Param_Name(ph, s, 1, job))) return;
  }
}

// The reference stays good, but the next listing changes the text behind it. Only the first count
// entries hold names, each brought to a width of 30, so they should be trimmed before a
// comparison.
const std::vector<std::string>& All_Param_Names() { return All_Names; }

namespace {

std::string upper(std::string_view s) {
  std::string u(s);
  // toupper is undefined for a negative value, which a plain char may have for a letter outside
  // ASCII; hence the cast.
  for (char& c : u) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return u;
}

// A free-format integer from text; status 0 on success.
int read_int(std::string_view text, int& v) {
  const std::string t = trim(korv::adjustl(std::string(text)));
  if (t.empty()) return 1;
  size_t used = 0;
  try {
    // The whole text has to be a number. For 12a, stoi stops after two characters and the result
    // is 1, yet v is 12 by then, so a caller that must keep its old value reads into a local
    // first. Empty text, text without digits and a number too large for int also give 1 and leave
    // v alone.
    v = std::stoi(t, &used);
  } catch (...) {
    return 1;
  }
  return used == t.size() ? 0 : 1;
}

// The name is a bare pointer, so its text must live as long as the static tables that hold the
// entry.
struct Entry {
  const char* name;
  int slot;
};

const std::vector<Entry>& pattern_table() {
  static const std::vector<Entry> t = {
      {"Zero", 1},    {"SyCos", 2},    {"Dtt1", 2},      {"SySin", 3},   {"Dtt2", 3},       {"Ztherm", 4},
      {"Dtt1t", 5},   {"Dtt2t", 6},    {"Xcross", 7},    {"Wcross", 8},  {"Lambda", 9},     {"TOF_2Theta", 9},
      {"P0_mabs", 10}, {"Cp_mabs", 11}, {"Tau_mabs", 12}, {"Lambda_rat", 13}, {"Bck_", 14}};
  return t;
}

// Several prefixes share a slot because atom_prefix picks one by the kind of phase: C1_, Rx_,
// Rmom_ and Mr_ all read back as slot 6. FF stands for its first slot only; Parse_Param_Name works
// out the slot from the number behind it.
const std::vector<Entry>& atom_table() {
  static const std::vector<Entry> t = {
      {"X_", 1},      {"Y_", 2},      {"Z_", 3},      {"Biso_", 4},   {"Occ_", 5},    {"C1_", 6},     {"Rx_", 6},
      {"Rmom_", 6},   {"Mr_", 6},     {"C2_", 7},     {"Ry_", 7},     {"RPhi_", 7},   {"ThRGB_", 7},  {"Mi_", 7},
      {"C3_", 8},     {"Rz_", 8},     {"RThet_", 8},  {"PhRGB_", 8},  {"HChi_", 8},   {"C4_", 9},     {"Ix_", 9},
      {"Imon_", 9},   {"Dm_In_", 9},  {"HPhi_", 9},   {"C5_", 10},    {"Iy_", 10},    {"IPhi_", 10},  {"TheIn_", 10},
      {"HThet_", 10}, {"C6_", 11},    {"Iz_", 11},    {"IThet_", 11}, {"PhiIn_", 11}, {"Mphas_", 12}, {"X_RGB_", 12},
      {"C7_", 13},    {"bet11_", 13}, {"Y_RGB_", 13}, {"C8_", 14},    {"bet22_", 14}, {"Z_RGB_", 14}, {"C9_", 15},
      {"bet33_", 15}, {"ChRGB_", 15}, {"bet12_", 16}, {"bet13_", 17}, {"bet23_", 18}, {"FF", 19}};
  return t;
}

// Built on the first call and then kept. Letter case is free here, as lookup raises both sides:
// U-cagl finds the U-Cagl that Phase_Param_Name writes.
const std::vector<Entry>& phase_table() {
  static const std::vector<Entry> t = [] {
    std::vector<Entry> v = {
        {"Scale1", 1},  {"Scale", 1},    {"Scale2", 2},  {"Bover", 2},   {"Scale3", 3},  {"Sig-2", 3},
        {"U-left", 3},  {"U-cagl", 3},   {"Scale4", 4},  {"Sig-1", 4},   {"V-left", 4},  {"V-cagl", 4},
        {"Scale5", 5},  {"Sig-0", 5},    {"W-left", 5},  {"W-cagl", 5},  {"Cell_A", 6},  {"Cell_B", 7},
        {"Cell_C", 8},  {"Cell_D", 9},   {"Cell_E", 10}, {"Cell_F", 11}, {"Scale6", 12}, {"Or1", 12},
        {"Ext1", 13},   {"Or2", 13},     {"Ext2", 14},   {"Alpha0", 14}, {"Asym1", 14},  {"Ext3", 15},
        {"XTOF", 15},   {"X-left", 15},  {"X-tan", 15},  {"Ext4", 16},   {"YTOF", 16},   {"Y-left", 16},
        {"Y-cos", 16},  {"Ext5", 17},    {"ExtTOF", 17}, {"EtaPV", 17},  {"MPears", 17}, {"Ext6", 18},
        {"Strain1", 18}, {"Ext7", 19},   {"Strain2", 19}};
    // The entries point into these strings, so held must be static like the table. All 34 strings
    // are in place before the first c_str() is taken; one added later could move the others if it
    // passed the reserved 64.
    static std::vector<std::string> held;
    held.reserve(64);
    for (int s = 20; s <= 32; ++s) {
      held.push_back("Strain" + std::to_string(s - 17));
      held.push_back("Scale" + std::to_string(s - 13));
    }
    for (int s = 52; s <= 59; ++s) held.push_back("Size" + std::to_string(s - 50));
    // k reads held in the order it was filled: two strings for each slot from 20 (Strain3, Scale7)
    // to 32 (Strain15, Scale19), then Size2 to Size9. It runs on into the loop for slots 52 to 59,
    // so the order of filling and the two reading loops must change together.
    size_t k = 0;
    for (int s = 20; s <= 32; ++s) {
      v.push_back({held[k++].c_str(), s});
      v.push_back({held[k++].c_str(), s});
    }
    const std::vector<Entry> rest = {
        {"LorStr", 33},   {"Scale20", 33}, {"Z1", 34},       {"G-Size", 34},   {"Scale21", 34}, {"Beta0", 35},
        {"Asym2", 35},    {"Alpha1", 36},  {"Asym3", 36},    {"Scale22", 36},  {"Beta1", 37},   {"Asym4", 37},
        {"Scale23", 37},  {"Shift1", 38},  {"Scale24", 38},  {"Shift2", 39},   {"Shift3", 40},  {"TOF_Abs1", 41},
        {"SL_asym", 41},  {"Shp1", 41},    {"TOF_Abs2", 42}, {"DL_asym", 42},  {"Shp2", 42},    {"U-Lam2", 43},
        {"V-Lam2", 44},   {"W-Lam2", 45},  {"Gam-2", 46},    {"U-Rght", 46},   {"Gam-1", 47},   {"V-Rght", 47},
        {"Gam-0", 48},    {"W-Rght", 48},  {"LStr", 49},     {"EtaRght0", 49}, {"LSiz", 50},    {"X-Rght", 50},
        {"Z0", 51},       {"L-Size", 51},  {"Size1", 51}};
    v.insert(v.end(), rest.begin(), rest.end());
    for (int s = 52; s <= 59; ++s) v.push_back({held[k++].c_str(), s});
    const std::vector<Entry> tail = {{"Alph0t", 60},   {"Beta0t", 61},   {"Alph1t", 62},  {"Beta1t", 63},
                                     {"D2_Shf", 64},   {"Shf", 64},      {"D4_Shf", 70},  {"PO_MDol_", 85},
                                     {"PO_Frac_", 86}, {"phZero", 95},   {"phSyCos", 96}, {"phSySin", 97}};
    v.insert(v.end(), tail.begin(), tail.end());
    return v;
  }();
  return t;
}

// The longest entry the upper-cased name begins with (nullptr: none).
const Entry* lookup(const std::vector<Entry>& table, const std::string& u) {
  // Short entries are often the beginning of longer ones, so the first match is not enough.
  // SCALE12_PH1_PAT1 begins with SCALE, SCALE1 and SCALE12, and the longest gives the right slot,
  // 25. Of two equally long matches the first in the table stays.
  const Entry* best = nullptr;
  size_t len = 0;
  for (const auto& e : table) {
    const std::string en = upper(e.name);
    if (u.compare(0, en.size(), en) == 0 && en.size() > len) {
      best = &e;
      len = en.size();
    }
  }
  return best;
}

}  // namespace

// The suffixes decide the kind: _pat alone is a pattern value, _pat with _ph a phase value, and
// without _pat a name is a k-vector component if it begins with Kx, Ky or Kz, and otherwise an
// atom value. The suffixes are looked for in the name as written, so they must be in lower case,
// while table prefixes match in either case.
void Parse_Param_Name(std::string_view name_in, Param_Id_Type& id, int& ierr, const Job_Model_Type& job) {
  id = Param_Id_Type{};
  ierr = 0;
  const std::string name = trim(name_in);
  // Leading blanks are cut off so that the fixed offsets below, such as 4 after Bck_, count from
  // the first letter.
  const size_t lead = name.find_first_not_of(' ');
  const std::string n = lead == std::string::npos ? std::string() : name.substr(lead);
  const std::string u = upper(n);
  const std::string two = n.substr(0, 2);
  const size_t ppat = n.find("_pat"), pph = n.find("_ph");
  auto fail = [&] {
    id = Param_Id_Type{};
    ierr = 1;
  };
  // Reads the characters from from up to to, and changes field only on success. ierr is set anew
  // by each call and so tells of the latest one. A start beyond the end is read as empty text,
  // status 1, where substr would throw.
  auto read = [&](size_t from, size_t to, int& field) {
    int v = 0;
    const int st = read_int(from < n.size() ? std::string_view(n).substr(from, to == std::string::npos ? std::string::npos : to - from) : std::string_view(), v);
    ierr = st;
    if (st == 0) field = v;
    return st;
  };
  if (ppat != std::string::npos && pph == std::string::npos) {  // pattern value
    id.kind = 1;
    read(ppat + 4, std::string::npos, id.pattern);
    const Entry* e = lookup(pattern_table(), u);
    if (!e) return fail();
    // The term number stands between the prefix and _pat: Bck_5_pat1 gives b = 5 and slot 19, the
    // reverse of Pattern_Param_Name.
    if (std::string(e->name) == "Bck_") {
      int b = 0;
      if (read(4, ppat, b) != 0) return;
      id.slot = 14 + b;
    } else {
      id.slot = e->slot;
    }
    return;
  }
  if (ppat != std::string::npos) {  // phase value in a pattern
    id.kind = 3;
    read(pph + 3, ppat, id.phase);
    read(ppat + 4, std::string::npos, id.pattern);
    // The named values need no phase or pattern of the job; the
    // per-reflection values and the further parameters do.
    const bool in_job = id.phase >= 1 && id.phase <= job.Phases.size() && id.pattern >= 1 &&
                        id.pattern <= job.Patterns.size() && id.phase <= job.Patterns(id.pattern).Phase.size();
    // The order is that of the five slots of a reflection, so DYG2, which has remainder 0 in
    // Phase_Param_Name, comes last.
    static const char* refl[5] = {"DHG2_REF", "DHLO_REF", "SHFT_REF", "DUS1_REF", "DYG2_REF"};
    for (int r = 0; r < 5; ++r) {
      if (u.compare(0, 8, refl[r]) == 0) {
        if (!in_job) return fail();
        const auto& pp = job.Patterns(id.pattern).Phase(id.phase);
        if (pp.Nsp_Ref < 1) return fail();
        int m = 0;
        const size_t us = n.find('_', 8);
        if (read(8, us, m) != 0) return fail();
        // With Last_Phase_Slot = 97, DHG2_ref2 has m = 2 and r = 0 and gives 97 + 5 + 0 + 1 = 103,
        // the slot it was named from.
        id.slot = job.Phases(id.phase).Last_Phase_Slot + 5 * (m - 1) + r + 1;
        return;
      }
    }
    if (const Entry* e = lookup(phase_table(), u)) {
      id.slot = e->slot;
      return;
    }
    if (!in_job) return fail();
    const auto& ph = job.Phases(id.phase);
    // In upper case because it is compared with u. A further parameter must match as a whole name,
    // not just by its beginning as in lookup.
    const std::string suffix = "_PH" + num(id.phase) + "_PAT" + num(id.pattern);
    for (int i = 1; i <= ph.Furth && 97 + i <= ph.Extra_Par_Name.size(); ++i) {
      if (u == upper(trim(ph.Extra_Par_Name(97 + i))) + suffix) {
        id.slot = 97 + i;
        return;
      }
    }
    return fail();
  }
  if (two == "Kx" || two == "Ky" || two == "Kz") {  // propagation-vector component
    id.kind = 4;
    // Kx gives 1, Ky 2 and Kz 3, the components that Kvec_Param_Name takes.
    id.slot = two[1] - 'x' + 1;
    // the phase first, then the vector: ierr is the vector's
    const size_t us = n.find('_');
    if (pph != std::string::npos) read(pph + 3, std::string::npos, id.phase);
    if (us != std::string::npos) read(us + 1, pph, id.vector);
    else ierr = 1;
    return;
  }
  // atom value
  id.kind = 2;
  if (pph == std::string::npos) return fail();
  read(pph + 3, std::string::npos, id.phase);
  const Entry* e = lookup(atom_table(), u);
  if (!e) return fail();
  // The label begins right after the prefix: in Biso_Fe1_ph2 it runs from position 5 up to _ph at
  // 8. For FF the prefix has a number of its own, so the label begins after the first underscore.
  size_t label_from = std::string(e->name).size();
  if (std::string(e->name) == "FF") {
    const size_t us = n.find('_');
    int f = 0;
    if (read(2, us, f) == 0) id.slot = 18 + f;
    label_from = us == std::string::npos ? n.size() : us + 1;
  } else {
    id.slot = e->slot;
  }
  if (id.phase < 1 || id.phase > job.Phases.size()) return fail();
  // The prefix may reach into the suffix: in X_ph1 the entry X_ is two characters long, but _ph
  // begins at 1. The label is then empty; without the test the unsigned difference would wrap
  // round to a huge length.
  const std::string label = label_from <= pph ? n.substr(label_from, pph - label_from) : std::string();
  // Only the atoms of the named phase are searched, as another phase may use the same label. The
  // first match wins, and id.atom is its number in the whole of job.Atoms, which is what
  // Atom_Param_Name takes. Letter case counts in a label, unlike in a prefix.
  const int a0 = first_atom_of(job, id.phase);
  for (int k = 1; k <= job.Phases(id.phase).Nat && a0 + k <= job.Atoms.size(); ++k) {
    if (trim(job.Atoms(a0 + k).Label) == label) {
      id.atom = a0 + k;
      return;
    }
  }
  fail();
}

}  // namespace refine
