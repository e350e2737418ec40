// Magnetic CIF of a phase described by a magnetic space group: the group's
// operators and centrings, the cell, the atom sites and the moments, every
// refined number with its deviation.
#include <algorithm>
#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "korv_crystal_metrics.h"
#include "korv_crystallographic_symmetry.h"
#include "korv_io_line_writer.h"
#include "korv_io_units.h"
#include "korv_magnetic_database.h"
#include "korv_string_utilities.h"
#include "korv_text.h"
#include "refine_exports.h"
#include "refine_listed_magnetic_group.h"
#include "refine_lsq_magnetic_results.h"
#include "refine_magnetic_group_index_data.h"
#include "refine_output_internal.h"
#include "refine_run_arrays.h"
#include "refine_file_codes.h"

namespace refine {

namespace io = korv::io;
using namespace output_detail;

namespace {

constexpr int Unit_Mcif = 61;
constexpr double Eight_Pi2 = 78.95683520871486;  // 8 pi^2

// Looks up a refined parameter by its code k. When k is below 1 or past the refined parameters it
// returns false and leaves v and s untouched, so callers can preset them with the stored value and
// zero.
bool refined(int k, float& v, float& s) {
  const Refined_Param_Type& P = Run_Arrays.Param;
  if (k < 1 || k > P.N_Refined || k > P.VALX.size() - 1) return false;
  v = P.VALX(k);
  s = P.SVALX(k);
  return true;
}

// Deviation of the parameter with code k, with 0 for one that was not refined. Such a parameter
// then drops out of the sums of variances below.
float sigma_of(int k) {
  float v = 0, s = 0;
  return refined(k, v, s) ? s : 0.0f;
}

// Refinement code of amplitude slot `slot` of phase ph (pattern 1), 0 when none.
int amplitude_code(const Job_Model_Type& job, int ph, int slot) {
  // Out-of-range patterns, phases and slots give code 0, which sigma_of turns into a zero
  // deviation. ph itself must be at least 1, as the callers check.
  if (job.Patterns.size() < 1 || ph > job.Patterns(1).Phase.size() || slot < 1 || slot > N_Phase_Params) return 0;
  return job.Patterns(1).Phase(ph).Params.Numbers(slot);
}
// Value belonging to amplitude_code, with the same limits; an absent amplitude counts as 0 and its
// mode adds nothing.
float amplitude_value(const Job_Model_Type& job, int ph, int slot) {
  if (job.Patterns.size() < 1 || ph > job.Patterns(1).Phase.size() || slot < 1 || slot > N_Phase_Params) return 0.0f;
  return job.Patterns(1).Phase(ph).Params.Values(slot);
}

// Blanks are trimmed on both sides, so a padded label in a mode record matches the atom's label.
bool same_label(std::string_view a, std::string_view b) { return korv::trimmed(a) == korv::trimmed(b); }

bool is_identity(const korv::Mat3i& r) {
  for (int i = 1; i <= 3; ++i)
    for (int j = 1; j <= 3; ++j)
      if (r(i, j) != (i == j ? 1 : 0)) return false;
  return true;
}

std::string no_blanks(std::string_view s) {
  std::string r;
  for (char c : s)
    if (c != ' ') r += c;
  return r;
}

// The OG number and symbol of the database entry of G's BNS number (the
// entry Number_From_Magnetic_Database found, or the first of that number),
// from the compiled index of the groups.
void Og_From_Magnetic_Database(korv::Magnetic_Space_Group_Type& G) {
  const std::string bns(korv::trimmed(korv::adjustl(G.bns_number)));
  if (bns.empty()) return;
  // The range test comes first because k also takes the group's own shubnikov_number, which need
  // not be a valid entry.
  auto same = [&](int k) { return k >= 1 && k <= Magnetic_Group_Index_Entries && bns == Magnetic_Group_Index[k - 1].number; };
  // The stored entry number is used only if its BNS number agrees with G's; otherwise the scan
  // below takes the first entry that does. Without a match G is left as it was.
  int at = same(G.shubnikov_number) ? G.shubnikov_number : 0;
  for (int k = 1; k <= Magnetic_Group_Index_Entries && at == 0; ++k)
    if (same(k)) at = k;
  if (at == 0) return;
  const Magnetic_Group_Index_Entry& e = Magnetic_Group_Index[at - 1];
  G.og_number = korv::fixed_text(e.og_number, G.og_number.size());
  G.og_symbol = korv::fixed_text(e.og_symbol, G.og_symbol.size());
}

// setnum_std's text without surrounding blanks.
std::string vt(float v, float s) { return std::string(korv::trimmed(korv::adjustl(Value_Text(v, s)))); }

}  // namespace

// Moment of atom j of phase ph along the crystal axes, with deviations. j counts through the whole
// atom list, not within the phase. Invalid indices give zeros, and Jbt decides whether slots 6 to
// 8 are components already, a base to which modes are added, or a modulus with two angles.
void Phase_Atom_Moment(int ph, int j, korv::Vec3f& m, korv::Vec3f& sm, const Job_Model_Type& job) {
  m = korv::Vec3f{};
  sm = korv::Vec3f{};
  if (ph < 1 || ph > job.Phases.size() || j < 1 || j > job.Atoms.size()) return;
  const Refine_Phase_Type& P = job.Phases(ph);
  const Refine_Atom_Type& a = job.Atoms(j);
  for (int q = 1; q <= 3; ++q) {
    m(q) = a.Values(5 + q);
    sm(q) = sigma_of(a.Numbers(5 + q));
  }
  if (P.Jbt == -6) {
    // Magnetic modes: M_q = R_q + sum A c l_q v_q (l_q the cell edge), the
    // amplitudes' deviations taken as independent.
    const int base = Base_Phase_Param_Count + P.Modes.N_amplitudes;
    // The sum is kept in variances and starts with that of the atom's own component; the root is
    // taken once after the last mode.
    korv::Vec3d s2{{static_cast<double>(sm(1)) * sm(1), static_cast<double>(sm(2)) * sm(2),
                    static_cast<double>(sm(3)) * sm(3)}};
    for (const Mode_Vector_Type& md : P.Modes.Magnetic_Modes) {
      if (!same_label(md.Atm.view(), a.Label)) continue;
      // The magnetic amplitudes follow the displacive ones among the phase parameters, hence the
      // offset in base.
      const float A = amplitude_value(job, ph, base + md.Nm);
      const float sA = sigma_of(amplitude_code(job, ph, base + md.Nm));
      for (int q = 1; q <= 3; ++q) {
        // d is the change of component q per unit of amplitude. With Coeff 0.5, an edge of 4 and V
        // 1 it is 2, so an amplitude of 1.5 with deviation 0.1 adds 3.0 to the moment and 0.04 to
        // the variance.
        const double d = static_cast<double>(md.Coeff) * P.Cell.cell_len(q) * md.V(q);
        m(q) += static_cast<float>(A * d);
        s2(q) += d * d * static_cast<double>(sA) * sA;
      }
    }
    for (int q = 1; q <= 3; ++q) sm(q) = static_cast<float>(std::sqrt(s2(q)));
  } else if (P.Jbt == -1 || P.Jbt == -10) {
    // Modulus and angles (degrees) to components along the unit cell axes.
    korv::Mat3d V{};
    // Only the diagonal is filled: modulus and angles enter as uncorrelated, each with its own
    // variance.
    for (int q = 1; q <= 3; ++q) V(q, q) = static_cast<double>(sm(q)) * sm(q);
    korv::Vec3f c{}, sc{};
    Spherical_Moment_Components(korv::Vec3f{{a.Values(6), a.Values(7), a.Values(8)}}, P.Cell, V, c, sc);
    m = c;
    sm = sc;
  }
}

// Writes the file for one phase, with the cell taken from the chosen pattern. Nothing is written
// for an invalid phase or without patterns, and a pattern number out of range falls back to 1.
void Write_MCIF(const std::string& name, int ph, int pattern) {
  if (ph < 1 || ph > Job.Phases.size() || Job.Patterns.size() < 1) return;
  if (pattern < 1 || pattern > Job.Patterns.size()) pattern = 1;
  const Refine_Phase_Type& P = Job.Phases(ph);
  // A phase whose file lists its operators with their moment matrices has
  // no group record of its own: the group those operators make, named.
  korv::Magnetic_Space_Group_Type listed;
  // The operators are turned into a group only when the phase has none with a multiplicity. The
  // order of the test matters: Listed_Magnetic_Group is not called for a phase that has its group.
  const bool use_listed = P.Pcr.Magnetic_Group.Group.multiplicity < 1 && Listed_Magnetic_Group(P, listed);
  if (use_listed && Number_From_Magnetic_Database(listed)) Og_From_Magnetic_Database(listed);
  // A group given by its BNS symbol without its OG names takes them from the
  // database as well.
  korv::Magnetic_Space_Group_Type given;
  const korv::Magnetic_Space_Group_Type& read = P.Pcr.Magnetic_Group.Group;
  const bool name_og = !use_listed && korv::trimmed(read.og_symbol).empty() && !korv::trimmed(read.bns_symbol).empty();
  if (name_og) {
    // The database lookup writes into its argument, so it works on a copy and the group stored in
    // the job stays as it was read.
    given = read;
    if (Number_From_Magnetic_Database(given)) Og_From_Magnetic_Database(given);
  }
  // G is a reference to one of three records. The two local ones are declared outside the branches
  // so that they live as long as G.
  const korv::Magnetic_Space_Group_Type& G = use_listed ? listed : (name_og ? given : read);
  int offset = 0;
  // Atoms of the phases lie one after another in the job: with 4 and 3 atoms before it, phase 3
  // has offset 7 and starts at atom 8. nat is cut so that the loops stay inside the list.
  for (int k = 1; k < ph; ++k) offset += std::max(0, Job.Phases(k).Nat);
  const int nat = std::clamp(P.Nat, 0, std::max(0, Job.Atoms.size() - offset));
  const bool magnetic_types = std::abs(P.Jbt) == 10 || P.Magnetic_Group;

  // The unit may still be open from the run, so it is closed before the new file takes it.
  Close_Run_Unit(Unit_Mcif);
  if (!Open_Output(Unit_Mcif, name)) return;
  io::Line_Writer out{Unit_Mcif};
  const std::string hashes(78, '#');
  out.put(hashes);
  out.put("###      Pravelin-generated mCIF output file  (version: March 2017)        ###");
  out.put(hashes);
  out.put(" ");
  out.put("# Please notify any error or suggestion to: ");
  out.put("#           the maintainers of this program");
  out.put("# Improvements will be progressively added as needed.");
  out.put(" ");
  out.put("#" + std::string(77, '='));
  out.put(" data_global");
  out.put("#" + std::string(77, '='));
  out.put(" ");
  // A bare "data_" is no block name: the first word of the phase name.
  std::set<std::string> used{"global"};
  // "global" is already in the set because the block data_global stands above, and block names
  // within one file must differ.
  out.put("data_" + Cif_Block_Name(P.Phase_Name, ph, used));
  for (const char* l : {"_citation_journal_abbrev ?", "_citation_journal_volume ?", "_citation_page_first     ?",
                        "_citation_page_last      ?", "_citation_article_id     ?", "_citation_year           ?",
                        "loop_", "_citation_author_name", "?", "", "_atomic_positions_source_database_code_ICSD  ?",
                        "_atomic_positions_source_other    .  ", "", "_Neel_temperature  ?",
                        "_magn_diffrn_temperature  ?", "_exptl_crystal_magnetic_properties_details", ";", ";",
                        "_active_magnetic_irreps_details", ";", ";", " ",
                        "_magnetic_space_group_standard_setting  'no'"})
    out.put(l);
  // A group given by its operators has no BNS label: a data name without
  // a value is no CIF, so an empty number or symbol is unknown ("?").
  auto known = [](const std::string& v) { return v.empty() ? std::string("?") : v; };
  out.put("_parent_space_group_name_H-M  \"" + no_blanks(G.parent_symbol) + "\"");
  out.put(io::fmt("(a,i3)", "_parent_space_group.IT_number  ", G.parent_number));
  out.put("");
  out.put("_space_group.magn_number_BNS " + known(std::string(korv::trimmed(korv::adjustl(G.bns_number)))));
  out.put("_space_group.magn_name_BNS   " + known(no_blanks(G.bns_symbol)));
  out.put("_magnetic_space_group.transform_from_parent_Pp_abc  '" + std::string(korv::trimmed(G.from_parent)) + "'");
  out.put("_magnetic_space_group.transform_to_standard_Pp_abc  '" + std::string(korv::trimmed(G.to_standard)) + "'");
  out.put("_space_group.magn_number_OG  ?");
  out.put("_space_group.magn_name_OG    ?");
  out.put("");
  out.put("");

  // Cell of the pattern with its codes; hexagonal axes: b as a, angles fixed.
  const Pattern_Phase_Type& pp = Job.Patterns(pattern).Phase(ph);
  std::string cell_text[7];
  for (int i = 1; i <= 6; ++i) {
    float v = pp.Cell_Par(i), s = 0.0f, rv = 0.0f, rs = 0.0f;
    // Codes 6 to 11 belong to the six cell parameters. A refined value replaces the stored one
    // together with its deviation; otherwise the deviation stays zero.
    if (refined(pp.Params.Numbers(5 + i), rv, rs)) v = rv, s = rs;
    cell_text[i] = vt(v, s);
  }
  const int laue = P.Laue != 0 ? P.Laue : P.Laue_Number;
  if (laue >= 8 && laue <= 12) {
    // b takes over the finished text of a, so both show the same value and deviation.
    cell_text[2] = cell_text[1];
    for (int i = 4; i <= 6; ++i) cell_text[i] = vt(pp.Cell_Par(i), 0.0f);
  }
  const char* cell_tags[6] = {"_cell_length_a    ", "_cell_length_b    ", "_cell_length_c    ",
                              "_cell_angle_alpha ", "_cell_angle_beta  ", "_cell_angle_gamma "};
  for (int i = 1; i <= 6; ++i) out.put(cell_tags[i - 1] + cell_text[i]);
  out.put("");
  out.put("");

  // Operators: the reduced set, doubled when the inversion is at the origin.
  const int mult = std::min({G.multiplicity, G.op_symbols.size(), G.ops.size(), G.mag_ops.size()});
  // The operators without centring come first, and the centring copies follow. A reduced set of 4
  // with the inversion at the origin gives 8 rows here; with multiplicity 16, operators 9 to 16
  // are left to the centring loop.
  const int nops = std::min(mult, G.centre_kind == 2 ? 2 * G.reduced_op_count : G.reduced_op_count);
  auto op_row = [&](int number, int i) {
    return io::fmt("(i4)", number) + "  " + std::string(korv::trimmed(G.op_symbols(i))) +
           (G.mag_ops(i).phase > 0.0f ? ",+1" : ",-1");
  };
  // A loop without rows is refused by a strict reader: a group not found
  // leaves the operators out.
  if (nops >= 1) {
    for (const char* l : {"loop_", "    _space_group_symop_magn_operation.id", "    _space_group_symop_magn_operation.xyz"})
      out.put(l);
    for (int i = 1; i <= nops; ++i) out.put(op_row(i, i));
  } else {
    out.put("# The magnetic space group of this phase is not known: no symmetry operators");
  }
  if ((G.centring_count > 1 || G.anti_translation_count >= 1) && mult >= 1) {
    for (const char* l : {"", "loop_", "    _space_group_symop_magn_centering.id", "    _space_group_symop_magn_centering.xyz"})
      out.put(l);
    out.put(io::fmt("(i4)", 1) + "  " + std::string(korv::trimmed(G.op_symbols(1))) + ",+1");
    int row = 1;
    // Among the remaining operators, those with an identity rotation are pure translations. Their
    // sign in op_row separates ordinary centrings from anti-translations; the rows are numbered
    // afresh after the identity.
    for (int i = nops + 1; i <= mult; ++i)
      if (is_identity(G.ops(i).Rotation)) out.put(op_row(++row, i));
  }

  // Atom sites.
  for (const char* l : {"", "loop_", "    _atom_site_label", "    _atom_site_type_symbol", "    _atom_site_fract_x",
                        "    _atom_site_fract_y", "    _atom_site_fract_z", "    _atom_site_U_iso_or_equiv",
                        "    _atom_site_occupancy", "    _atom_site_adp_type"})
    out.put(l);
  // General multiplicity for the occupancies below: the magnetic group's when it is known, else
  // the space group's, and at least 1 so that it can divide.
  const float M = static_cast<float>(std::max(1, G.multiplicity > 0 ? G.multiplicity : P.SpG.Multiplicity));
  const float F = P.Occ_Scale > 0.0f ? P.Occ_Scale : 1.0f;
  // Anisotropic slots 13 to 18 converted from betas to U. The deviations go through the same
  // conversion as the values, and the absolute value is taken because a deviation has no sign.
  auto u_of = [&](const Refine_Atom_Type& a, korv::Vec<float, 6>& u, korv::Vec<float, 6>& su) {
    korv::Vec<float, 6> b{}, sb{};
    for (int i = 1; i <= 6; ++i) {
      b(i) = a.Values(12 + i);
      sb(i) = sigma_of(a.Numbers(12 + i));
    }
    u = korv::convert_betas_u(b, P.Cell);
    su = korv::convert_betas_u(sb, P.Cell);
    for (int i = 1; i <= 6; ++i) su(i) = std::fabs(su(i));
  };
  const bool modes = P.Jbt == -6;
  // Occupational amplitudes come last among the mode amplitudes, after the displacive and the
  // magnetic ones.
  const int occ_base = Base_Phase_Param_Count + P.Modes.N_amplitudes + P.Modes.N_magnetic_amplitudes;
  bool any_aniso = false;
  for (int j = offset + 1; j <= offset + nat; ++j) {
    const Refine_Atom_Type& a = Job.Atoms(j);
    const std::string type = Mcif_Atom_Type_Symbol(a, magnetic_types);
    std::string row = " " + std::string(korv::trimmed(korv::fixed_text(a.Label, 6))) + " " + type;
    for (int i = 1; i <= 3; ++i) {
      // In a mode refinement this deviation is replaced by one from the amplitudes: V = 0.5, Coeff
      // = 0.2 and an amplitude deviation of 0.1 contribute 0.01, and contributions add as squares.
      // The coordinate itself is written as stored.
      float s = sigma_of(a.Numbers(i));
      if (modes) {
        // Deviation of a coordinate moved by the displacive modes.
        double s2 = 0.0;
        for (const Mode_Vector_Type& md : P.Modes.Vector_Modes) {
          if (!same_label(md.Atm.view(), a.Label)) continue;
          const int code = amplitude_code(Job, ph, Base_Phase_Param_Count + md.Nm);
          if (code == 0) continue;
          const double t = static_cast<double>(md.V(i)) * md.Coeff * sigma_of(code);
          s2 += t * t;
        }
        s = static_cast<float>(std::sqrt(s2));
      }
      row += " " + vt(a.Values(i), s);
    }
    std::string adp;
    if (a.N_t == 0 || a.N_t == 1 || a.N_t == 4) {
      float b = a.Values(4), sb = 0, rv = 0, rs = 0;
      if (refined(a.Numbers(4), rv, rs)) b = rv, sb = rs;
      // The parameter is an isotropic B, while the column asks for U = B / (8 pi^2): B = 0.79
      // gives about 0.010.
      row += " " + vt(static_cast<float>(b / Eight_Pi2), static_cast<float>(sb / Eight_Pi2));
      adp = "Uiso";
    } else if (a.N_t == 2 || a.N_t == 3 || a.N_t == 5) {
      korv::Vec<float, 6> u{}, su{};
      u_of(a, u, su);
      float ueq = 0.0f, sueq = 0.0f;
      Equivalent_U(u, su, ueq, sueq);
      row += " " + vt(ueq, sueq);
      adp = "Uani";
      any_aniso = true;
    } else {
      row += " ?";  // no displacement model: an unknown value keeps the row whole
      adp = ".";
    }
    const int m = Site_Multiplicity(a, P, P.SpG);
    const float site = static_cast<float>(m) / M;
    // The stored occupation includes the site multiplicity over the general one and the phase's
    // scale; dividing by both gives the chemical occupancy. A stored 0.5 on a site of multiplicity
    // 4 out of 8, with scale 1, is a full site.
    float q = a.Values(5) / site / F, sq = sigma_of(a.Numbers(5)) / site / F;
    if (modes && P.Modes.Occupational_Amplitudes_Refined) {
      double s2 = 0.0;
      for (const Scalar_Mode_Type& sm : P.Modes.Scalar_Modes) {
        if (!same_label(sm.Atm.view(), a.Label)) continue;
        const int code = amplitude_code(Job, ph, occ_base + sm.No);
        if (code == 0) continue;
        const double t = static_cast<double>(sm.Occ_funct) * sigma_of(code);
        s2 += t * t;
      }
      sq = static_cast<float>(std::sqrt(s2)) / site / F;
    } else if (std::fabs(q - 1.0f) <= 0.001f) {
      // A quotient within 0.001 of 1 is rounding from the stored fraction, so a full site is
      // written as exactly 1; its deviation is kept.
      q = 1.0f;
    }
    row += " " + vt(q, sq) + " " + adp;
    out.put(row);
  }
  // Every "Uani" row has its aniso row (N_t 5 included).
  if (P.Beta_Switch != 0 || any_aniso) {
    for (const char* l : {" ", "loop_", "    _atom_site_aniso_label ", "    _atom_site_aniso_U_11  ",
                          "    _atom_site_aniso_U_22  ", "    _atom_site_aniso_U_33  ", "    _atom_site_aniso_U_12  ",
                          "    _atom_site_aniso_U_13  ", "    _atom_site_aniso_U_23  ", "    _atom_site_aniso_type_symbol"})
      out.put(l);
    for (int j = offset + 1; j <= offset + nat; ++j) {
      const Refine_Atom_Type& a = Job.Atoms(j);
      // The same N_t values as the "Uani" branch of the site loop. The two tests must stay in
      // step, or a site would lack its row.
      if (a.N_t != 2 && a.N_t != 3 && a.N_t != 5) continue;
      korv::Vec<float, 6> u{}, su{};
      u_of(a, u, su);
      // The label is cut to six characters just as in the site and moment loops, since readers
      // join the three loops by label.
      std::string row = " " + std::string(korv::trimmed(korv::fixed_text(a.Label, 6)));
      for (int i = 1; i <= 6; ++i) row += " " + vt(u(i), su(i));
      row += "  " + Mcif_Atom_Type_Symbol(a, magnetic_types);
      out.put(row);
    }
  }

  // Moments along the crystal axes.
  for (const char* l : {" ", "", "loop_", "    _atom_site_moment.label", "    _atom_site_moment.crystalaxis_x",
                        "    _atom_site_moment.crystalaxis_y", "    _atom_site_moment.crystalaxis_z"})
    out.put(l);
  // The k-th magnetic atom takes the k-th entry of the phase's results
  // table; a phase the final listing did not reach has its moments
  // worked out from its parameters.
  const auto ip = static_cast<size_t>(ph - 1);
  // The table is used only if values and deviations both have an entry for this phase; a null
  // pointer sends its atoms to Phase_Atom_Moment.
  const std::vector<korv::Vec3f>* table =
      ip < Magnetic_Results.Phase_Moment.size() && ip < Magnetic_Results.Phase_Moment_Sigma.size()
          ? &Magnetic_Results.Phase_Moment[ip]
          : nullptr;
  size_t k = 0;
  for (int j = offset + 1; j <= offset + nat; ++j) {
    const Refine_Atom_Type& a = Job.Atoms(j);
    if (a.N_t != 1 && a.N_t != 3) continue;
    korv::Vec3f mm{}, sm{};
    // The position advances for each magnetic atom before the choice of source, so the table and
    // the atoms stay aligned; atoms skipped above have no entry.
    const size_t entry = k++;
    if (P.Jbt == 10) {
      for (int q = 1; q <= 3; ++q) {
        float v = a.Values(5 + q), s = 0, rv = 0, rs = 0;
        if (refined(a.Numbers(5 + q), rv, rs)) v = rv, s = rs;
        mm(q) = v, sm(q) = s;
      }
    } else {
      // A table shorter than the atom list is possible, so the index is tested against both
      // vectors and the rest of the atoms are worked out one by one.
      if (table && entry < table->size() && entry < Magnetic_Results.Phase_Moment_Sigma[ip].size()) {
        mm = (*table)[entry];
        sm = Magnetic_Results.Phase_Moment_Sigma[ip][entry];
      } else {
        Phase_Atom_Moment(ph, j, mm, sm);
      }
      for (int q = 1; q <= 3; ++q)
        if (sm(q) <= 1.0e-4f) sm(q) = 0.0f;
    }
    std::string row = " " + std::string(korv::trimmed(korv::fixed_text(a.Label, 6)));
    for (int q = 1; q <= 3; ++q) row += " " + vt(mm(q), sm(q));
    out.put(row);
  }
  out.put("");
  Close_Output(Unit_Mcif, name, out.ios);
}

}  // namespace refine
