// korv_bond_valence, species: the species list and the species parameter tables.
#include "korv_bond_valence_parameters.h"

#include <cmath>
#include <cstdlib>
#include <span>
#include <vector>

#include "korv_atoms.h"
#include "korv_bond_valence_tables.h"
#include "korv_chemical_tables.h"
#include "korv_math_general.h"
#include "korv_string_utilities.h"
#include "korv_text.h"

namespace korv {

Array2<float> BV_Table_D0;
Array2<float> BV_Table_B0;
Array2<int> Species_Table_Ref;
Array2<float> BVEL_Table_Nc;
Array2<float> BVEL_Table_R0;
Array2<float> BVEL_Table_Rcutoff;
Array2<float> BVEL_Table_D0;
Array2<float> BVEL_Table_Rmin;
Array2<float> BVEL_Table_Alpha;

namespace {

constexpr float default_b0 = 0.37f;

// Valence of an atom: its charge rounded, halves away from zero.
int atom_valence(const Atom_Type& atom) { return static_cast<int>(std::lround(atom.charge)); }

// Species label of an upper-case symbol and a valence of one digit: the symbol
// and the signed digit, blanks removed, in 4 characters ("FE+3", "O-2 ").
std::string species_label(const std::string& symbol, int v) {
  std::string two = (v < 0 ? "-" : "+") + std::to_string(std::abs(v));
  return fixed_text(pack_string(symbol + two), 4);
}

// The number of the last species equal to word (upper-cased, cut to 4), 0 if none.
int species_number(const Atom_Species_List_Type& A, const std::string& word) {
  const std::string key = fixed_text(u_case(trimmed(word)), 4);
  int found = 0;
  for (int j = 1; j <= A.nspecies && j <= A.species.ubound(); ++j)
    if (text_equal(A.species(j), key)) found = j;
  return found;
}

// A number of a free-format word (an exponent may be written with D).
bool read_real(const std::string& word, float& value) {
  std::string w(trimmed(adjustl(word)));
  for (char& c : w)
    if (c == 'd' || c == 'D') c = 'E';
  if (w.empty()) return false;
  char* end = nullptr;
  const double x = std::strtod(w.c_str(), &end);
  if (end != w.c_str() + w.size() || !std::isfinite(x)) return false;
  value = static_cast<float>(x);
  return true;
}

// The words of a line, at most nmax of width chars (getword may report one
// more when the line holds more words; those are not used).
int line_words(const std::string& line, int nmax, int width, Array1<std::string>& words) {
  words = Array1<std::string>(nmax, blank_text(static_cast<size_t>(width)));
  int nw = 0;
  getword(line, words, nw);
  return std::min(std::max(nw, 0), nmax);
}

void new_square(Array2<float>& t, int n, float v) { t = Array2<float>(n, n, v); }

template <class T>
void set_pair(Array2<T>& t, int i, int j, T v) {
  t(i, j) = v;
  t(j, i) = v;
}

// User lines may come before any set-up: tables smaller than the species
// list are made anew with their initial values, so no write goes past them.
void ensure_bv_tables(int n) {
  if (BV_Table_D0.rows() >= n && BV_Table_B0.rows() >= n && Species_Table_Ref.rows() >= n) return;
  new_square(BV_Table_D0, n, 0.0f);
  new_square(BV_Table_B0, n, default_b0);
  Species_Table_Ref = Array2<int>(n, n, 0);
}

void ensure_bvel_tables(int n) {
  for (Array2<float>* t : {&BVEL_Table_Nc, &BVEL_Table_R0, &BVEL_Table_Rcutoff, &BVEL_Table_D0, &BVEL_Table_Rmin,
                           &BVEL_Table_Alpha})
    if (t->rows() < n) new_square(*t, n, 0.0f);
  if (Species_Table_Ref.rows() < n) Species_Table_Ref = Array2<int>(n, n, 0);
}

// The pair (lo, hi) of species named by the first two words; false and the
// error set when they are not both species or neither is a cation.
bool user_pair(const Atom_Species_List_Type& A, const Array1<std::string>& words, int& lo, int& hi) {
  const int ic = A.nspecies > 0 ? species_number(A, words(1)) : 0;
  const int ia = A.nspecies > 0 ? species_number(A, words(2)) : 0;
  if (A.nspecies <= 0 || ic == 0 || ia == 0) {
    set_bond_valence_error("The given Cation or Anion cannot be found in the atom list");
    return false;
  }
  lo = std::min(ic, ia);
  hi = std::max(ic, ia);
  if (lo > A.n_cations) {
    set_bond_valence_error("One of the given cations is not found in the atom list");
    return false;
  }
  return true;
}

// First record of table whose Label equals label in all its characters.
template <class T>
int find_label(const Array1<T>& table, const std::string& label) {
  for (int k = 1; k <= table.size(); ++k)
    if (table(k).Label == label) return k;
  return 0;
}

void bv_warning(const std::string& text) {
  if (!BondValence_Warning.empty()) BondValence_Warning += '\n';
  BondValence_Warning += text;
}

std::string pair_text(const std::string& cation, const std::string& anion) {
  return std::string(trimmed(cation)) + "-" + std::string(trimmed(anion));
}

void cation_not_found(const std::string& label) {
  set_bond_valence_error(" Cation not found on the internal list: " + label);
}
void anion_not_found(const std::string& label) {
  set_bond_valence_error(" Anion not found on the internal list: " + label);
}

// The user lines when the caller gave them; false when a cation without
// compiled-in parameters must end the set-up (error set).
bool user_lines_for(const Atom_Species_List_Type& A, const std::string& cation, std::optional<int> n_lines,
                    const Array1<std::string>* lines, bool bvel) {
  if (!n_lines || lines == nullptr) {
    cation_not_found(cation);
    return false;
  }
  if (bvel)
    Set_BVEL_User_Parameters(A, *n_lines, *lines);
  else
    Set_BV_User_Parameters(A, *n_lines, *lines);
  return !BondValence_Error_Flag;
}

}  // namespace

void Init_Atom_Species_List(int n, Atom_Species_List_Type& A) {
  A.natoms = n;
  A.nspecies = 0;
  A.n_anions = 0;
  A.n_cations = 0;
  A.tolerance = 20.0f;
  A.atoms_in_cell = 0.0f;
  // An allocated array keeps its bounds unless it is too small for n atoms:
  // natoms never exceeds the array.
  if (A.atom.empty() || A.atom.size() < n) A.atom = Array1<Atom_Type>(std::max(n, 0));
  for (int i = 1; i <= n; ++i) Init_Atom_Type(A.atom(i));
}

void Set_Species_From_Atoms(Atom_Species_List_Type& A, std::optional<int> multip, std::optional<float> tol,
                            bool covalent, bool soft) {
  const int nat = std::min(A.natoms, A.atom.ubound());
  if (A.natoms == 0 || nat <= 0) return;
  if (tol) A.tolerance = *tol;

  // Occupancies.  In the multiplicity convention a full site of multiplicity
  // m in a group of general multiplicity M carries occ = m/M, so the site
  // fraction is occ M/m; no atom is taken as the fully occupied reference.
  float total = 0.0f;
  for (int i = 1; i <= nat; ++i) {
    Atom_Type& at = A.atom(i);
    float f = 1.0f;
    if (multip && *multip > 0 && at.mult > 0) f = static_cast<float>(*multip) / static_cast<float>(at.mult);
    at.free_val(1) = at.occ * f;
    at.free_val(2) = at.occ_std * f;
    total += at.free_val(1) * static_cast<float>(at.mult);
  }
  A.atoms_in_cell = total;

  if (soft && Ion_Table.empty()) Set_Ion_Table();

  // Species in order of first appearance.
  std::vector<std::string> cations, anions;
  for (int i = 1; i <= nat; ++i) {
    const Atom_Type& at = A.atom(i);
    const int v = atom_valence(at);
    if (v == 0) {
      set_bond_valence_error(" The Atom " + fixed_text(at.label, 20) + "has not charge");
      return;
    }
    if (std::abs(v) > 9) {
      set_bond_valence_error(" The Atom " + fixed_text(at.label, 20) + "has a valence of more than one digit");
      return;
    }
    const std::string label = species_label(fixed_text(u_case(at.chem_symbol), 2), v);
    std::vector<std::string>& list = v < 0 ? anions : cations;
    bool known = false;
    for (const std::string& s : list) known = known || s == label;
    if (known) continue;
    if (static_cast<int>(cations.size() + anions.size()) == Max_BV_Species) {
      set_bond_valence_error(" More than " + std::to_string(Max_BV_Species) +
                             " different species in the atom list; the species list is not set");
      return;
    }
    list.push_back(label);
  }

  sort_strings(std::span<std::string>(cations));
  sort_strings(std::span<std::string>(anions));
  A.n_cations = static_cast<int>(cations.size());
  A.n_anions = static_cast<int>(anions.size());
  A.nspecies = A.n_cations + A.n_anions;
  A.species = Array1<std::string>(A.nspecies, blank_text(4));
  A.radius = Array1<float>(A.nspecies, 0.0f);
  for (int j = 1; j <= A.n_cations; ++j) A.species(j) = cations[static_cast<size_t>(j - 1)];
  for (int j = 1; j <= A.n_anions; ++j) A.species(A.n_cations + j) = anions[static_cast<size_t>(j - 1)];

  // Cation radii: ionic (chemical table), covalent, or the ion table.
  for (int j = 1; j <= A.n_cations; ++j) {
    const std::string& s = A.species(j);
    const int sign = text_index(s, "+");
    const std::string symbol(slice(s, 1, sign - 1));
    const int v = s[static_cast<size_t>(sign)] - '0';
    float r = 0.0f;
    if (!covalent)
      Get_Ionic_Radius(symbol, v, r);
    else if (!soft)
      Get_Covalent_Radius(symbol, r);
    else
      Get_Ion_Radius(s, r);
    A.radius(j) = r < 0.01f ? 0.8f : r;
  }

  // Anion radii: those of the anion list, covalent, or the ion table; an
  // anion outside the list gets 0.
  for (int j = 1; j <= A.n_anions; ++j) {
    const std::string& s = A.species(A.n_cations + j);
    const int k = BV_Anion_Index(s);
    float r = 0.0f;
    if (k > 0) {
      if (!covalent)
        r = BV_Anion_Radii(k);
      else if (!soft)
        Get_Covalent_Radius(s, r);
      else
        Get_Ion_Radius(s, r);
    }
    A.radius(A.n_cations + j) = r;
  }

  // Species numbers.
  for (int i = 1; i <= nat; ++i) {
    Atom_Type& at = A.atom(i);
    const std::string label = species_label(fixed_text(u_case(at.chem_symbol), 2), atom_valence(at));
    for (int j = 1; j <= A.nspecies; ++j)
      if (A.species(j) == label) {
        at.table_index(1) = j;
        break;
      }
  }
}

void Free_Atom_Species_List(Atom_Species_List_Type& A) {
  A.atom = Array1<Atom_Type>();
  A.natoms = 0;
  A.nspecies = 0;
  A.n_anions = 0;
  A.n_cations = 0;
}

void Get_Bond_Valence(float d0, float b0, float d, float sd, float& s, float& sigma_s) {
  if (!(b0 > 0.0f)) {
    s = 0.0f;
    sigma_s = 0.0f;
    return;
  }
  s = std::exp((d0 - d) / b0);
  sigma_s = s * sd / b0;
}

void Get_Ion_Radius(const std::string& label, float& radius) {
  radius = 0.0f;
  for (int k = 1; k <= Ion_Table.size(); ++k)
    if (text_equal(Ion_Table(k).Label, label)) {
      radius = Ion_Table(k).Radius;
      break;
    }
  if (radius < 0.01f) radius = 1.0f;
}

void Set_BV_Species_Tables(const Atom_Species_List_Type& A, std::optional<int> n_lines,
                           const Array1<std::string>* lines, bool soft) {
  const int n = A.nspecies;
  if (n == 0) {
    set_bond_valence_error(" The number of different species is zero, tables cannot be set");
    return;
  }
  BondValence_Warning.clear();
  new_square(BV_Table_D0, n, 0.0f);
  new_square(BV_Table_B0, n, default_b0);
  Species_Table_Ref = Array2<int>(n, n, 0);

  Set_BV_Pair_Table();
  if (soft) Set_BVEL_Pair_Table();

  for (int i = 1; i <= A.n_cations; ++i) {
    const std::string& L = A.species(i);
    const int ks = soft ? find_label(BVEL_Pair_Table, L) : 0;
    const int kp = ks == 0 ? find_label(BV_Pair_Table, L) : 0;
    if (ks == 0 && kp == 0) {
      if (!user_lines_for(A, L, n_lines, lines, false)) return;
      continue;
    }
    for (int j = 1; j <= A.n_anions; ++j) {
      const int a = A.n_cations + j;
      const int k = BV_Anion_Index(A.species(a));
      if (k == 0) {
        anion_not_found(A.species(a));
        return;
      }
      if (ks > 0) {
        const BVEL_Pair_Type& p = BVEL_Pair_Table(ks);
        set_pair(BV_Table_D0, i, a, p.R0(k));
        set_pair(BV_Table_B0, i, a, p.b(k));
        set_pair(Species_Table_Ref, i, a, p.Ref(k));
        if (p.R0(k) <= 0.0f)
          bv_warning(" => No bond-valence parameters for the pair " + pair_text(L, A.species(a)));
      } else {
        // The cation's own line only: a line of another valence digit
        // ("AG+9" for "AG+1") is never taken, and a pair it lacks keeps d0 = 0.
        const BV_Pair_Type* p = &BV_Pair_Table(kp);
        if (p->d0(k) <= 0.0f)
          bv_warning(" => No bond-valence parameters for the pair " + pair_text(L, A.species(a)));
        set_pair(BV_Table_D0, i, a, p->d0(k));
        set_pair(BV_Table_B0, i, a, p->B0(k));
        set_pair(Species_Table_Ref, i, a, p->Ref_Num(k));
      }
    }
  }

  Remove_BV_Pair_Table();
  if (soft) Remove_BVEL_Pair_Table();
}

void Set_BV_User_Parameters(const Atom_Species_List_Type& A, int n_lines, const Array1<std::string>& lines) {
  if (n_lines <= 0) return;
  Array1<std::string> words;
  for (int l = 1; l <= n_lines && l <= lines.ubound(); ++l) {
    const int nw = line_words(lines(l), 5, 10, words);
    if (nw == 0) continue;
    if (nw < 3) {
      set_bond_valence_error("Cation-Anion D0,b parameters must be provided");
      return;
    }
    int lo = 0, hi = 0;
    if (!user_pair(A, words, lo, hi)) return;
    float d0 = 0.0f, b0 = default_b0;
    for (int w = 3; w <= std::min(nw, 4); ++w)
      if (!read_real(words(w), w == 3 ? d0 : b0)) {
        set_bond_valence_error("Cation-Anion D0,b parameters: not a number: " + std::string(trimmed(words(w))));
        return;
      }
    ensure_bv_tables(A.nspecies);
    set_pair(BV_Table_D0, lo, hi, d0);
    set_pair(BV_Table_B0, lo, hi, b0);
    set_pair(Species_Table_Ref, lo, hi, 0);
  }
}

void Set_BVEL_Species_Tables(const Atom_Species_List_Type& A, std::optional<int> n_lines,
                             const Array1<std::string>* lines, bool soft) {
  const int n = A.nspecies;
  if (n == 0) {
    set_bond_valence_error(" The number of different species is zero, tables cannot be set");
    return;
  }
  new_square(BVEL_Table_Nc, n, 0.0f);
  new_square(BVEL_Table_R0, n, 0.0f);
  new_square(BVEL_Table_Rcutoff, n, 0.0f);
  new_square(BVEL_Table_D0, n, 0.0f);
  new_square(BVEL_Table_Rmin, n, 0.0f);
  new_square(BVEL_Table_Alpha, n, 0.0f);
  Species_Table_Ref = Array2<int>(n, n, 0);

  if (soft) {
    Set_Ion_Table();
    Set_BVEL_Pair_Table();
    for (int i = 1; i <= A.n_cations; ++i) {
      const std::string& L = A.species(i);
      const int kp = find_label(BVEL_Pair_Table, L);
      const int kc = find_label(Ion_Table, L);
      if (kp == 0 || kc == 0) {
        if (!user_lines_for(A, L, n_lines, lines, true)) return;
        continue;
      }
      const BVEL_Pair_Type& p = BVEL_Pair_Table(kp);
      const Ion_Info_Type& cat = Ion_Table(kc);
      for (int j = 1; j <= A.n_anions; ++j) {
        const int a = A.n_cations + j;
        const std::string& X = A.species(a);
        const int k = BV_Anion_Index(X);
        const int kx = find_label(Ion_Table, X);
        if (k == 0 || kx == 0) {
          anion_not_found(X);
          return;
        }
        const Ion_Info_Type& an = Ion_Table(kx);
        const float r0 = p.R0(k), b = p.b(k), rc = p.R_cutoff(k);
        float nc = p.Nc(k);
        if (r0 + b < 1.0e-5f || !(b > 0.0f)) {
          set_bond_valence_error(" Bond-Valence parameters not found for pair: " + std::string(trimmed(L)) + "-" + X);
          return;
        }
        if (nc < 0.1f) nc = 6.0f;
        // Morse minimum and depth from the softBV parameters (Adams & Rao,
        // Phys. Status Solidi A 208 (2011) 1746), with the cation's and the
        // anion's own ion records: Q = Vc |Va|, N = nc na, s the softness.
        // For the oxide anion these reduce to the relations of the BVEL
        // cation table: 14.4 V b^2/(Rmin sqrt(2n)) and 14.4 sqrt(2V) b^2/(Rmin sqrt(n)).
        const double V = cat.Charge;
        const double Q = V * std::abs(static_cast<double>(an.Charge));
        const double N = static_cast<double>(cat.Principal_N) * an.Principal_N;
        const double rmin = (0.9185 + 0.2285 * std::abs(static_cast<double>(cat.Softness) - an.Softness)) * r0 -
                            static_cast<double>(b) * std::log(V / nc);
        double d0 = 0.0;
        if (N > 0.0 && rmin > 0.0 && Q > 0.0) {
          if (cat.Block <= 1)
            d0 = 14.4 * Q * b * b / (2.0 * std::sqrt(N) * rmin);
          else
            d0 = 14.4 * std::sqrt(2.0 * Q) * b * b / (std::sqrt(N) * rmin);
        }
        set_pair(BVEL_Table_Nc, i, a, nc);
        set_pair(BVEL_Table_R0, i, a, r0);
        set_pair(BVEL_Table_Rcutoff, i, a, rc);
        set_pair(BVEL_Table_D0, i, a, static_cast<float>(d0));
        set_pair(BVEL_Table_Rmin, i, a, static_cast<float>(rmin));
        set_pair(BVEL_Table_Alpha, i, a, 1.0f / b);
        set_pair(Species_Table_Ref, i, a, p.Ref(k));
      }
    }
    Remove_BVEL_Pair_Table();
    Remove_Ion_Table();
    return;
  }

  Set_BVEL_Cation_Table();
  for (int i = 1; i <= A.n_cations; ++i) {
    const std::string& L = A.species(i);
    int kc = 0;
    for (int k = 1; k <= BVEL_Cation_Table.size() && kc == 0; ++k)
      if (text_equal(BVEL_Cation_Table(k).Label, L)) kc = k;
    if (kc == 0) {
      if (!user_lines_for(A, L, n_lines, lines, true)) return;
      continue;
    }
    const BVEL_Cation_Type& c = BVEL_Cation_Table(kc);
    for (int j = 1; j <= A.n_anions; ++j) {
      const int a = A.n_cations + j;
      if (A.species(a) != "O-2 ") {
        anion_not_found(A.species(a));
        return;
      }
      set_pair(BVEL_Table_Nc, i, a, c.Av_Coord);
      set_pair(BVEL_Table_R0, i, a, c.R0);
      set_pair(BVEL_Table_Rcutoff, i, a, c.R_Cutoff);
      set_pair(BVEL_Table_D0, i, a, c.D0);
      set_pair(BVEL_Table_Rmin, i, a, c.Rmin);
      set_pair(BVEL_Table_Alpha, i, a, c.Alpha);
      set_pair(Species_Table_Ref, i, a, c.Ref_Num);
    }
  }
  Remove_BVEL_Cation_Table();
}

void Set_BVEL_User_Parameters(const Atom_Species_List_Type& A, int n_lines, const Array1<std::string>& lines) {
  if (n_lines <= 0) return;
  Array1<std::string> words;
  for (int l = 1; l <= n_lines && l <= lines.ubound(); ++l) {
    const int nw = line_words(lines(l), 9, 12, words);
    if (nw == 0) continue;
    if (nw < 8) {
      set_bond_valence_error("Cation-Anion {Nc,R0,D0,Rmin,alpha} parameters must be provided");
      return;
    }
    int lo = 0, hi = 0;
    if (!user_pair(A, words, lo, hi)) return;
    float v[6] = {};
    for (int w = 3; w <= 8; ++w)
      if (!read_real(words(w), v[w - 3])) {
        set_bond_valence_error("Cation-Anion {Nc,R0,D0,Rmin,alpha} parameters: not a number: " +
                               std::string(trimmed(words(w))));
        return;
      }
    ensure_bvel_tables(A.nspecies);
    set_pair(BVEL_Table_Nc, lo, hi, v[0]);
    set_pair(BVEL_Table_R0, lo, hi, v[1]);
    set_pair(BVEL_Table_Rcutoff, lo, hi, v[2]);
    set_pair(BVEL_Table_D0, lo, hi, v[3]);
    set_pair(BVEL_Table_Rmin, lo, hi, v[4]);
    set_pair(BVEL_Table_Alpha, lo, hi, v[5]);
    set_pair(Species_Table_Ref, lo, hi, 0);
  }
}

}  // namespace korv
