/*
 * Turns keyword lines into the state the cost functions run on: active flags, weights, anti-bump
 * relations, and, for terms 5, 6 and 9, the species list and neighbour tables.
 * Readn_Set_CostFunctPars goes over the lines once to count the damin lines, again to read them,
 * and a last time in file order for the other keywords, so a coor line must stand before the opti
 * line that relies on it. It returns nothing: a refusal shows only in Cost_Error and its message,
 * which the caller must check. The two listings read this state and change none of it.
 */
#include "thermopt_cost_setup.h"

#include <cmath>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "korv_geometry.h"
#include "korv_io_format.h"
#include "korv_io_units.h"
#include "korv_string_utilities_basics.h"
#include "korv_text.h"
#include "thermopt_state.h"

namespace thermopt {

using namespace korv;

Array1<int> Cost_Active(0, num_cost_terms - 1, 0);
Array1<float> Cost_Weight(0, num_cost_terms - 1, 0.0f);
Array1<float> Cost_Value(0, num_cost_terms - 1, 0.0f);
float Cost_Dmax = 3.2f;
float Cost_Coord_Factor = 0.0f;
float Cost_Lambda = 0.0f;
std::string Cost_Radiation = "NUC";
int Cost_Max_Coor = 0;
bool Cost_Error = false;
std::string Cost_Error_Message = blank_text(132);

int Anti_Bump_Count = 0;
Array1<std::string> Anti_Bump_Species1;
Array1<std::string> Anti_Bump_Species2;
Array1<float> Anti_Bump_Dmin;
Array1<int> Anti_Bump_Power;

Atom_Species_List_Type Opt_Species;

namespace {

// A run of separators counts as one, so "tor-restr, 0.25" gives two tokens and no empty one.
std::vector<std::string> tokens(std::string_view s) {
  std::vector<std::string> out;
  std::string cur;
  for (char ch : s) {
    if (ch == ' ' || ch == ',' || ch == '\t') {
      if (!cur.empty()) out.push_back(cur);
      cur.clear();
    } else {
      cur.push_back(ch);
    }
  }
  if (!cur.empty()) out.push_back(cur);
  return out;
}

// The whole token must be a number: "2x" is refused and v keeps its value. int_of follows the same
// rule, so "12.0" is no integer.
bool real_of(const std::string& t, float& v) {
  char* end = nullptr;
  const double d = std::strtod(t.c_str(), &end);
  if (end == t.c_str() || *end != '\0') return false;
  v = static_cast<float>(d);
  return true;
}

bool int_of(const std::string& t, int& v) {
  char* end = nullptr;
  const long l = std::strtol(t.c_str(), &end, 10);
  if (end == t.c_str() || *end != '\0') return false;
  v = static_cast<int>(l);
  return true;
}

// The first n reals of the free-format text from 1-based column `from`.
bool reals_from(std::string_view line, size_t from, int n, float* v) {
  if (line.size() < from) return n == 0;
  const std::vector<std::string> t = tokens(line.substr(from - 1));
  if (static_cast<int>(t.size()) < n) return false;
  // A failure at a later token leaves the earlier values already stored in v, so a caller with
  // defaults must set them again after a false result. Tokens beyond the first n are ignored.
  for (int i = 0; i < n; ++i)
    if (!real_of(t[static_cast<size_t>(i)], v[i])) return false;
  return true;
}

// Cost names, indexed by term.
constexpr std::string_view cost_name[num_cost_terms] = {
    "f2obs-f2cal",  "fobs-fcal",   "dis-restr", "ang-restr",      "tor-restr",      "bond-valence",
    "bvs_coulomb",  "fofc-powder", "coordination", "anti_bump", "powder_profile", "powder_wprofile"};
// Term 5 must come before term 6, because bvs_coulomb overwrites the weight that bond-valence has
// just set.
constexpr int opti_order[num_cost_terms] = {0, 1, 7, 2, 3, 4, 5, 6, 8, 9, 10, 11};

void set_cost_error(std::string_view text) {
  Cost_Error = true;
  Cost_Error_Message = fixed_text(text, 132);
}

// The working copy of a keyword line: lower case, left-adjusted, 132 wide.
std::string working_copy(const std::string& line) {
  // Left-adjusting comes first, so columns taken on this copy count from the keyword and not from
  // the margin of the file.
  std::string w = l_case(adjustl(line));
  return fixed_text(w, 132);
}

// The listing texts of the terms (final: the closing report's wording).
std::string_view term_text(int i, bool final) {
  switch (i) {
    case 0: return "  => Cost(F2obs-F2cal): Optimization of C0=Sum|F2obs-F2cal|/Sum|F2obs|, with weight: ";
    case 1: return "  => Cost(Fobs-Fcal): Optimization of C1=Sum|Fobs-Fcal|/Sum|Fobs|, with weight: ";
    case 2: return "  => Cost(dis-restr): Optimization of C2=Sum{w(dobs-dcal)^2}, w=1/var(d),with weight: ";
    case 3: return "  => Cost(Ang-restr): Optimization of C3=Sum{w(Ang_obs-Ang_cal)^2}, w=1/var(Ang),with weight: ";
    case 4: return "  => Cost(Tor-restr): Optimization of C4=Sum{w(Tor_obs-Tor_cal)^2}, w=1/var(Tor),with weight: ";
    case 5: return "  => Cost(bond-valence): Optimization of C5=Sum{|q-BVS|/tot_Atoms}, with weight: ";
    case 6: return "  => Cost(Coulomb): Optimization of C6=Sum{qi qj/dij},          with weight: ";
    case 7: return "  => Cost(FoFc-Powder): Optimization of C7=Sum|Gobs-Sum(Fcal)|/Sum|Gobs|, with weight: ";
    case 8: return "  => Cost(Coordination): Optimization of C8=Sum|Coord-Efcn|/Sum|Coord|, with weight: ";
    case 9: return "  => Cost(Anti_Bump): Optimization of C9=Sum{(dmin/d)**power}, with weight: ";
    case 10: return "  => Cost(Powder_Profile): Optimization of C10=Sum{|yiobs-yicalc|/|yiobs|}, with weight: ";
    // Only term 11 gets here from the loops of the two listings, and it is the only term whose
    // wording depends on `final`.
    default:
      return final ? "  => Cost(Powder_WProfile): Optimization of C11=Sum{w(yiobs-yicalc)^2/(N-P)}, with weight: "
                   : "  => Cost(Powder_WProfile): Optimization of C11=Sum{w(yiobs-yicalc)^2/(N-P)}=Chi2, with weight: ";
  }
}

// Printed ahead of term 6 with Cost_Weight(5), since a bvs_coulomb entry sets that weight even
// when term 5 is not active.
constexpr std::string_view bvs_with_coulomb =
    "  => Cost(bond-valence): Optimization of C5=Sum{|q-BVS|/tot_Atoms}}, with weight: ";

void copy_bv_error() {
  set_cost_error(trimmed(BondValence_Error_Message).substr(0, 132));
}

}  // namespace

void Readn_Set_CostFunctPars(const File_Lines_Type& flines) {
  Cost_Error = false;
  Cost_Error_Message = blank_text(132);
  // Step 1.
  for (int i = 0; i < num_cost_terms; ++i) {
    Cost_Active(i) = 0;
    Cost_Weight(i) = 0.0f;
  }
  // The limit goes back to its default on each call, but Cost_Radiation and Cost_Lambda do not:
  // without a radi or wave line they keep the values of the previous call.
  Cost_Dmax = 3.2f;
  std::optional<float> tolerance;
  const int n = flines.nlines;

  // Step 2: the damin lines.
  int count = 0;
  // Counted beforehand because the arrays are sized once. The copy is padded with blanks, so a
  // bare "damin" counts too and later leads to the warning.
  for (int l = 1; l <= n; ++l)
    if (working_copy(flines.line(l)).compare(0, 6, "damin ") == 0) ++count;
  Anti_Bump_Count = 0;
  if (count > 0) {
    Anti_Bump_Species1 = Array1<std::string>(count, blank_text(2));
    Anti_Bump_Species2 = Array1<std::string>(count, blank_text(2));
    Anti_Bump_Dmin = Array1<float>(count, 0.0f);
    Anti_Bump_Power = Array1<int>(count, 0);
  }
  // Step 3: their values, from column 7 of the line as written.
  if (count > 0) {
    int read = 0;
    for (int l = 1; l <= n; ++l) {
      const std::string& line = flines.line(l);
      if (working_copy(line).compare(0, 6, "damin ") != 0) continue;
      // The raw line is used because species symbols are compared with their case, which the
      // working copy has lost. Column 7 counts from the margin here: "  damin O O 2.0 6" starts at
      // the "n", its third token is "O", not a number, and the line is skipped.
      const std::vector<std::string> t = tokens(line.size() > 6 ? std::string_view(line).substr(6) : "");
      float d = 0.0f;
      int p = 0;
      if (t.size() < 4 || !real_of(t[2], d) || !int_of(t[3], p)) continue;
      ++read;
      Anti_Bump_Species1(read) = fixed_text(t[0], 2);
      Anti_Bump_Species2(read) = fixed_text(t[1], 2);
      Anti_Bump_Dmin(read) = d;
      Anti_Bump_Power(read) = p;
    }
    if (read < count) io::write_line(io::stdout_unit, " => Warning: some anti-bump relations are badly written! ");
    // The number read, not the number counted: skipped lines leave unfilled entries at the end of
    // the arrays, and this bound keeps Anti_Bump_Cost away from them.
    Anti_Bump_Count = read;
  }

  // Step 4: the other cost lines.
  bool coordination_known = false;
  for (int l = 1; l <= n; ++l) {
    std::string w = working_copy(flines.line(l));
    if (len_trim(w) == 0 || w[0] == '!' || w[0] == '#') continue;
    const size_t bang = w.find('!');
    // Cutting at the "!" keeps a cost name inside a trailing remark from switching its term on.
    if (bang != std::string::npos) w = fixed_text(w.substr(0, bang), 132);
    const std::string_view key = std::string_view(w).substr(0, 4);
    if (key == "coor") {
      const int na = Opt_Atoms.natoms;
      std::vector<float> v(static_cast<size_t>(std::max(na, 1)), 0.0f);
      // Column 13 is the first one after the full word "coordination". One number per atom is
      // needed, in the order of Opt_Atoms; with fewer, all expected values become 0.
      if (reals_from(w, 13, na, v.data())) {
        for (int k = 1; k <= na; ++k) Opt_Atoms.atom(k).free_val(expected_coordination_slot) = v[static_cast<size_t>(k - 1)];
        coordination_known = true;
      } else {
        for (int k = 1; k <= na; ++k) Opt_Atoms.atom(k).free_val(expected_coordination_slot) = 0.0f;
      }
    } else if (key == "opti") {
      // Each opti line sets or clears all the terms, so with several of them the last one decides.
      for (int i : opti_order) {
        const int p = text_index(w, cost_name[i]);
        const bool found = p > 0 && (i != 8 || coordination_known);
        // The 1-based column just past the name: in "opti fobs-fcal 0.5" the name starts at 6 and
        // has 9 letters, so reading starts at 15.
        const size_t after = static_cast<size_t>(p) + cost_name[i].size();
        if (i == 6) {
          if (found) {
            Cost_Active(6) = 1;
            float v[2] = {1.0f, 1.0f};
            // Both numbers or neither: a single one gives 1 and 1. With "bvs_coulomb 2 1" the
            // weights 2 and 1 go to terms 5 and 6 and become 2/3 and 1/3 in step 5.
            if (!reals_from(w, after, 2, v)) v[0] = v[1] = 1.0f;
            Cost_Weight(5) = v[0];
            Cost_Weight(6) = v[1];
          } else {
            Cost_Active(6) = 0;
            Cost_Weight(6) = 0.0f;
          }
          continue;
        }
        if (!found) {
          Cost_Active(i) = 0;
          Cost_Weight(i) = 0.0f;
          continue;
        }
        Cost_Active(i) = 1;
        float v = 1.0f;
        // Another cost name or the end of the line is not a number and means weight 1: "fobs-fcal
        // 0.5 dis-restr" gives 0.5 and 1, then 1/3 and 2/3.
        if (!reals_from(w, after, 1, &v)) v = 1.0f;
        Cost_Weight(i) = v;
        if (i == 8) {
          double s = 0.0;
          for (int k = 1; k <= Opt_Atoms.natoms; ++k) s += Opt_Atoms.atom(k).free_val(expected_coordination_slot);
          // Expected values 4, 2 and 2 give 100 / 8 = 12.5. A sum of 0 gives factor 0 instead of a
          // division by zero.
          Cost_Coord_Factor = s > 0.0 ? static_cast<float>(100.0 / s) : 0.0f;
        }
      }
    } else if (key == "dmax") {
      float v = 0.0f;
      // Reading starts right after four letters, so "dmaximum 4.0" yields the token "imum" and the
      // default stays. The wave line behaves the same way.
      if (reals_from(w, 5, 1, &v)) Cost_Dmax = v;
    } else if (w.compare(0, 4, "tol ") == 0) {
      float v = 0.0f;
      if (reals_from(w, 5, 1, &v)) tolerance = v;
    } else if (key == "radi") {
      if (text_index(w, "xra") > 0 || text_index(w, "x-ra") > 0) Cost_Radiation = "XRA";
      if (text_index(w, "elect") > 0) Cost_Radiation = "ELE";
    } else if (key == "wave") {
      float v = 0.0f;
      if (reals_from(w, 5, 1, &v)) Cost_Lambda = v;
    }
  }

  // Step 5: the weights are divided by their sum, whatever its sign.  With
  // no active term, or a sum of 0 or of no finite number, the division would
  // leave no weight that is a number: refused.
  double sum = 0.0;
  // Cost_Weight(5) takes part even when only term 6 is active, so the active weights alone need
  // not add up to 1.
  for (int i = 0; i < num_cost_terms; ++i) sum += Cost_Weight(i);
  bool any = false;
  for (int i = 0; i < num_cost_terms; ++i) any = any || Cost_Active(i) == 1;
  if (!any || sum == 0.0 || !std::isfinite(sum)) {
    set_cost_error(
        " => No cost function is active, or their weights add up to 0 or to no finite number: give an OPTIMIZE line");
    return;
  }
  for (int i = 0; i < num_cost_terms; ++i) Cost_Weight(i) = static_cast<float>(Cost_Weight(i) / sum);

  // Step 6: species and neighbour tables.
  if (Cost_Active(5) == 1 || Cost_Active(6) == 1 || Cost_Active(9) == 1) {
    if (Opt_Atoms.natoms <= 0) {
      set_cost_error(" Fatal Error: 0 atoms! => Atom-list must be allocated before calling Readn_Set_CostFunctPars");
      return;
    }
    Init_Atom_Species_List(Opt_Atoms.natoms, Opt_Species);
    // Done after the coor lines are read, so that the species carry the expected coordinations
    // that Coordination_Cost and Write_FinalCost take from Opt_Species.
    for (int k = 1; k <= Opt_Atoms.natoms; ++k) Opt_Species.atom(k) = Opt_Atoms.atom(k);
    Init_Err_Bond_Valence();
    Set_Species_From_Atoms(Opt_Species, Opt_SpaceGroup.Multiplicity, tolerance);
    // This applies to anti_bump alone as well: an atom with charge 0 stops the set-up here, before
    // the coordination table is allocated.
    if (BondValence_Error_Flag) {
      copy_bv_error();
      return;
    }
    Init_Err_Geometry();
    Allocate_Coordination_Table(Opt_Atoms.natoms, Opt_SpaceGroup.Multiplicity, Cost_Dmax, Cost_Max_Coor);
    if (Cost_Active(5) == 1 || Cost_Active(6) == 1) {
      Set_BV_Species_Tables(Opt_Species);
      if (BondValence_Error_Flag) copy_bv_error();
    }
  }
}

void Write_CostFunctPars(int lun) {
  const std::string eq(34, '=');
  io::write_line(lun, " ");
  io::write_line(lun, eq);
  io::write_line(lun, "= Cost functions to be minimized =");
  io::write_line(lun, eq);
  io::write_line(lun, " ");
  for (int i = 0; i < num_cost_terms; ++i) {
    if (Cost_Active(i) != 1) continue;
    if (i == 6) io::write_fmt(lun, "(a,f8.4)", bvs_with_coulomb, Cost_Weight(5));
    io::write_fmt(lun, "(a,f8.4)", term_text(i, false), Cost_Weight(i));
  }
}

void Write_FinalCost(int lun) {
  const std::string eq(37, '=');
  io::write_line(lun, " ");
  io::write_line(lun, eq);
  io::write_line(lun, "= Final Cost of minimized functions =");
  io::write_line(lun, eq);
  io::write_line(lun, " ");
  for (int i = 0; i < num_cost_terms; ++i) {
    if (Cost_Active(i) != 1) continue;
    if (i == 6)
      io::write_fmt(lun, "(a,f8.4,a,f12.4)", bvs_with_coulomb, Cost_Weight(5), "  Final Cost: ", Cost_Value(5));
    io::write_fmt(lun, "(a,f8.4,a,f12.4)", term_text(i, true), Cost_Weight(i), "  Final Cost: ", Cost_Value(i));
    if (i >= 8) io::write_line(lun, " ");
    if (i == 8) {
      for (int k = 1; k <= Opt_Species.natoms; ++k) {
        const Atom_Type& a = Opt_Species.atom(k);
        // The same threshold as in Coordination_Cost, so the atoms listed are those that entered
        // the sum.
        if (a.free_val(expected_coordination_slot) < 0.001f) continue;
        io::write_fmt(lun, "(a,a20,2f8.4)", "  Obs-Calc Coordination for Atom ", a.label,
                      a.free_val(expected_coordination_slot), a.free_val(computed_coordination_slot));
      }
    }
  }
}

}  // namespace thermopt
