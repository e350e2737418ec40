// korv_crystallographic_symmetry, group relations (see the header).
#include "korv_crystallographic_symmetry_relations.h"

#include <algorithm>
#include <vector>

#include "korv_crystallographic_symmetry_algebra.h"
#include "korv_crystallographic_symmetry_hallsymb.h"
#include "korv_crystallographic_symmetry_optext.h"
#include "korv_crystallographic_symmetry_spacegroup.h"
#include "korv_crystallographic_symmetry_symel.h"
#include "korv_math_general.h"

namespace korv {

namespace {

constexpr int Gen_Text_Len = 40;  // generator texts handed to Set_SpaceGroup
constexpr int Max_Texts = 192;    // texts of one intersection

// Operators without centring translations (never more than the group holds).
int reduced_count(const Space_Group_Type& SpG) {
  const int o = SpG.Centric_Code == 1 ? SpG.Num_Ops : 2 * SpG.Num_Ops;
  return std::clamp(o, 0, std::min(SpG.Multiplicity, SpG.SymopSymb.size()));
}

bool has_text(const Space_Group_Type& G, std::string_view text, int from) {
  const int n = std::min(G.Multiplicity, G.SymopSymb.size());
  for (int i = from; i <= n; ++i)
    if (text_equal(slice(G.SymopSymb(i), 1, Gen_Text_Len), text)) return true;
  return false;
}

// The name of a subgroup from the Hall symbol of its operators.  A group
// that the builder named after the tabulated setting it is keeps that name
// where the Hall symbol of its operators, in their order, is not in the
// table (P 31 1 2 itself, R 3 2 in rhombohedral axes in P 4 3 2).
void name_subgroup(Space_Group_Type& G) {
  const bool tabulated = G.Spg_Number > 0 && text_equal(G.Setting_Type, "Tabulated Setting");
  const std::string hm = G.HM_Symbol, choice = G.Setting_Choice, type = G.Setting_Type;
  get_hallsymb_from_gener(G);
  if (tabulated && text_equal(G.HM_Symbol, "Unknown")) {
    G.HM_Symbol = hm;
    G.Setting_Choice = choice;
    G.Setting_Type = type;
  }
}

// Set_SpaceGroup from generator texts (the whole list, in its order).
void build_from_texts(const std::vector<std::string>& texts, Space_Group_Type& G) {
  Array1<std::string> gen(std::max(static_cast<int>(texts.size()), 1), blank_text(Gen_Text_Len));
  for (size_t i = 0; i < texts.size(); ++i) gen(static_cast<int>(i) + 1) = fixed_text(texts[i], Gen_Text_Len);
  Set_SpaceGroup(" ", G, &gen, static_cast<int>(texts.size()), std::string_view("GEN"));
}

}  // namespace

void set_spg_mult_table(const Space_Group_Type& SpG, Array2<int>& Table, std::optional<bool> Full) {
  for (int j = 1; j <= Table.extent(2); ++j)
    for (int i = 1; i <= Table.extent(1); ++i) Table(i, j) = 0;
  const bool full = Full.value_or(false);
  const int m = full ? std::min(SpG.Multiplicity, SpG.SymOp.size()) : std::min(reduced_count(SpG), SpG.SymOp.size());
  if (Table.extent(1) < m || Table.extent(2) < m) {
    set_symm_error(" set_spg_mult_table: the table holds fewer than " + std::to_string(m) + " operators");
    return;
  }
  for (int j = 1; j <= m; ++j)
    for (int i = 1; i <= m; ++i) {
      const Sym_Oper_Type p = product_symop(SpG.SymOp(j), SpG.SymOp(i));
      int found = 0;
      for (int k = 1; k <= m && found == 0; ++k) {
        // Full: all operators, integral translations only; otherwise the
        // group's own centring translations as well.
        const bool same = full ? equiv_symop(p, SpG.SymOp(k), "P") : equiv_symop(p, SpG.SymOp(k), SpG);
        if (same) found = k;
      }
      if (found == 0) {
        set_symm_error(" Problems constructing the multiplication Table of the space group: " +
                       std::string(trimmed(SpG.HM_Symbol)));
        return;
      }
      Table(j, i) = found;
    }
}

void set_intersection_spg(const Array1<Space_Group_Type>& Groups, Space_Group_Type& Result) {
  Result = Space_Group_Type{};
  if (Groups.size() < 1) return;
  Array1<int> mult(Groups.size());
  for (int g = 1; g <= Groups.size(); ++g) mult(g) = Groups(g).Multiplicity;
  const int ref = iminloc_i(mult);
  const Space_Group_Type& R = Groups(ref);

  std::vector<std::string> texts{fixed_text("x,y,z", Gen_Text_Len)};
  const int n = std::min(R.Multiplicity, R.SymopSymb.size());
  for (int i = 2; i <= n && static_cast<int>(texts.size()) < Max_Texts; ++i) {
    const std::string t = fixed_text(R.SymopSymb(i), Gen_Text_Len);
    bool shared = true;
    for (int g = 1; g <= Groups.size() && shared; ++g)
      if (g != ref) shared = has_text(Groups(g), t, 2);
    if (shared) texts.push_back(t);
  }
  build_from_texts(texts, Result);
}

void get_t_subgroups(const Space_Group_Type& SpG, Array1<Space_Group_Type>& Subgroups, int& Count,
                     Array2<bool>* Membership) {
  for (int d = 1; d <= Subgroups.size(); ++d) Subgroups(d) = Space_Group_Type{};
  Count = 0;
  const int o = reduced_count(SpG);
  const int nsymb = std::min(SpG.Multiplicity, SpG.SymopSymb.size());
  std::vector<std::string> base;
  for (int k = 2; k <= SpG.Num_Latt; ++k) {
    const int i = o * (k - 1) + 1;
    if (i >= 1 && i <= nsymb) base.push_back(fixed_text(SpG.SymopSymb(i), Gen_Text_Len));
  }
  const bool centric = SpG.Centric_Code != 1 && SpG.Num_Ops + 1 <= nsymb;
  const std::string inversion = centric ? fixed_text(SpG.SymopSymb(SpG.Num_Ops + 1), Gen_Text_Len) : std::string();

  Space_Group_Type trial;
  bool full = false;
  // Builds a candidate and keeps it when it is new; false when it was new
  // but the list is full.
  auto try_candidate = [&](const std::vector<std::string>& texts, bool& kept) {
    kept = false;
    build_from_texts(texts, trial);
    if (Symm_Error_Flag || trial.Multiplicity < 1) return true;  // failed build: dropped
    for (int d = 1; d <= Count; ++d)
      if (spgr_equal(trial, Subgroups(d))) return true;
    if (Count >= Subgroups.size()) return false;
    name_subgroup(trial);
    Subgroups(++Count) = trial;
    kept = true;
    return true;
  };
  auto candidate = [&](const std::vector<std::string>& texts) {
    bool kept = false;
    if (!try_candidate(texts, kept)) return false;
    if (kept && centric) {
      std::vector<std::string> with_inv = texts;
      with_inv.push_back(inversion);
      if (!try_candidate(with_inv, kept)) return false;
    }
    return true;
  };

  // A list already full before a build of the single- or two-operator
  // candidates is returned without Membership; the remaining candidates
  // are still tried, only to tell whether a subgroup was left out.
  bool full_before_build = false;
  auto room_check = [&] {
    if (Count >= Subgroups.size()) full_before_build = true;
  };
  full = !candidate(base);
  for (int j = 2; j <= o && !full; ++j) {
    room_check();
    std::vector<std::string> t = base;
    t.push_back(fixed_text(SpG.SymopSymb(j), Gen_Text_Len));
    full = !candidate(t);
  }
  for (int j = 2; j <= o - 1 && !full; ++j)
    for (int k = j + 1; k <= o && !full; ++k) {
      room_check();
      std::vector<std::string> t = base;
      t.push_back(fixed_text(SpG.SymopSymb(j), Gen_Text_Len));
      t.push_back(fixed_text(SpG.SymopSymb(k), Gen_Text_Len));
      full = !candidate(t);
    }
  init_err_symm();
  if (full) {
    Count = Subgroups.size();
    set_symm_error(" get_t_subgroups: more subgroups than the list holds");
    return;
  }

  if (Membership != nullptr && !full_before_build) {
    Array2<bool>& M = *Membership;
    for (int j = 1; j <= M.extent(2); ++j)
      for (int i = 1; i <= M.extent(1); ++i) M(i, j) = false;
    // Each operator is looked up among all texts of the subgroup: the
    // subgroup lists its operators in an order of its own.
    for (int d = 1; d <= std::min(Count, M.extent(2)); ++d)
      for (int k = 1; k <= std::min(nsymb, M.extent(1)); ++k)
        M(k, d) = has_text(Subgroups(d), trimmed(SpG.SymopSymb(k)), 1);
    if (M.extent(1) < nsymb || M.extent(2) < Count) set_symm_error(" get_t_subgroups: the membership table is too small");
  }
}

void get_generators_from_spgsymbol(const Space_Group_Type& SpG, Array1<std::string>& Texts, Array1<int>& Indices,
                                   int& Count) {
  constexpr int Max_Fields = 6;
  for (int i = 1; i <= Indices.size(); ++i) Indices(i) = 0;
  Count = 0;

  // Symbol without the lattice letter and the setting suffix.
  std::string symb = adjustl(slice(SpG.HM_Symbol, 2, static_cast<int>(SpG.HM_Symbol.size())));
  const int colon = text_index(symb, ":");
  if (colon > 0) symb = symb.substr(0, static_cast<size_t>(colon - 1));

  // Fields: up to three blank-separated parts, each split at "/".
  std::vector<std::string> fields;
  std::vector<std::string> parts;
  for (size_t p = 0; p < symb.size() && parts.size() < 3;) {
    while (p < symb.size() && symb[p] == ' ') ++p;
    size_t q = p;
    while (q < symb.size() && symb[q] != ' ') ++q;
    if (q > p) parts.push_back(symb.substr(p, q - p));
    p = q;
  }
  for (const std::string& part : parts) {
    const size_t slash = part.find('/');
    const std::string a = part.substr(0, slash);
    if (!a.empty()) fields.push_back(a.substr(0, 6));
    if (slash != std::string::npos && slash + 1 < part.size()) fields.push_back(part.substr(slash + 1, 6));
  }

  // Entries "1" dropped; screw axes by their rotation.
  static const char* const Screws[] = {"21", "31", "32", "41", "42", "43", "61", "62", "63", "64", "65"};
  static const char Rotations[] = "23344466666";
  std::vector<std::string> f;
  for (std::string s : fields) {
    if (s[0] == '1') continue;
    for (int k = 0; k < 11; ++k)
      if (s == Screws[k]) s = std::string(1, Rotations[k]);
    f.push_back(s);
  }
  Count = std::min(static_cast<int>(f.size()), Max_Fields);

  Vec<int, Max_Fields> idx{};
  int matched = 0;
  std::string symbol = blank_text(80);
  const int n = std::min(SpG.Multiplicity, SpG.SymopSymb.size());
  for (int i = 2; i <= n && matched < Count; ++i) {
    Mat3i rot{};
    Vec3f tr{};
    read_xsym(SpG.SymopSymb(i), 1, rot, &tr);
    symmetry_symbol_str(rot, tr, symbol);
    const std::string s = adjustl(symbol);
    const std::string word = s.substr(0, std::min<size_t>(s.find(' '), 6));
    for (int k = 1; k <= Count; ++k)
      if (idx(k) == 0 && word.find(f[static_cast<size_t>(k - 1)]) != std::string::npos) {
        idx(k) = i;
        ++matched;
        break;
      }
  }
  for (int k = 1; k <= Count; ++k) {
    if (k <= Indices.size()) Indices(k) = idx(k);
    if (k > Texts.size()) continue;
    const std::string text = idx(k) > 0 ? std::string(trimmed(SpG.SymopSymb(idx(k)))) : std::string();
    if (Texts(k).empty())
      Texts(k) = text;
    else
      set_text(Texts(k), text);
  }
}

}  // namespace korv
