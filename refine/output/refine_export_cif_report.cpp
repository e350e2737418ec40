// CIF report of a run: a submission template of the core and powder CIF
// dictionaries (Hall, Allen & Brown, Acta Cryst. A47 (1991) 655; Toby,
// International Tables Vol. G, 2.5), "?" wherever the job knows nothing, and
// one block per phase with its symmetry, cell, atoms, radiation, measured
// range and agreement factors.
#include <algorithm>
#include <cmath>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "korv_crystal_metrics.h"
#include "korv_crystallographic_symmetry.h"
#include "korv_io_format.h"
#include "korv_io_line_writer.h"
#include "korv_io_replace.h"
#include "korv_io_units.h"
#include "korv_string_utilities.h"
#include "korv_text.h"
#include "refine_exports.h"
#include "refine_file_codes.h"
#include "refine_output_internal.h"
#include "refine_output_names.h"
#include "refine_run_arrays.h"
#include "refine_scatterers.h"

namespace refine {

namespace io = korv::io;
using namespace output_detail;

namespace {

// Shares its number with the unit of the simple CIF, so one file must be closed before the other
// is opened.
constexpr int Unit_Report = 61;
constexpr double Eight_Pi2 = 78.95683520871486;  // 8 pi^2

// One "#" and 77 "=" make 78 characters, the same width as Hashes.
const std::string Rule = "#" + std::string(77, '=');
const std::string Hashes(78, '#');

// Value text left-adjusted, as the cell lines append it.
std::string Left_Value(float v, float s) {
  // The min covers a text of blanks only: the search returns npos, and the clamped start gives an
  // empty string, not an exception from substr.
  const std::string t = Value_Text(v, s);
  return t.substr(std::min(t.find_first_not_of(' '), t.size()));
}

// Local twin of the lookup in the simple CIF. Both must apply the same bounds, or the two files
// would show different deviations for one parameter. On false, v and s are left untouched.
bool refined(int k, float& v, float& s) {
  const Refined_Param_Type& P = Run_Arrays.Param;
  if (k < 1 || k > P.N_Refined || k > P.VALX.size() - 1) return false;
  v = P.VALX(k);
  s = P.SVALX(k);
  return true;
}

float sigma_of(int k) {
  float v = 0, s = 0;
  return refined(k, v, s) ? s : 0.0f;
}

// Layout helpers for the template. The struct holds a reference, so the Line_Writer must outlive
// it, and both put lines into the same stream in call order.
struct Writer {
  io::Line_Writer& out;
  void put(const std::string& l) { out.put(l); }
  void sp() { out.put(" "); }
  // Data name with "?" in column col.
  void q(const std::string& name, size_t col = 38) {
    out.put(korv::fixed_text(name, std::max(col - 1, name.size() + 1)) + "?");
  }
  void qs(std::initializer_list<const char*> names, size_t col = 38) {
    for (const char* n : names) q(n, col);
  }
  // Writes a CIF text field, which opens and closes with a semicolon in the first column; a
  // replacement for first must therefore begin with ";". The name may carry a trailing "#"
  // comment, as the author address does.
  void text(const std::string& name, const char* first = "; ?") {
    out.put(name);
    out.put(first);
    out.put(";");
  }
  // Right-adjusted in a field of w characters with d decimals, so numbers under labels of equal
  // length line up.
  void value(const std::string& label, double v, int w, int d) {
    std::string l = label;
    Append_F(l, v, w, d);
    out.put(l);
  }
  void count(const std::string& label, long long v, int w) {
    std::string l = label;
    Append_I(l, v, w);
    out.put(l);
  }
  // A value appended directly behind its label, left-adjusted.
  void appended(const std::string& label, double v, int d) {
    std::string t;
    Append_F(t, v, 40, d);
    out.put(label + std::string(korv::trimmed(korv::adjustl(t))));
  }
  void appended_count(const std::string& label, long long v) { out.put(label + std::to_string(v)); }
};

// Neutron rows cite Sears, Neutron News 3 (1992) 26.
void Scattering_Type_Loop(Writer& w, int a0, int nat, int pattern, int jtyp, bool magnetic, std::set<int>& listed) {
  // Jtyp 4, which Radiation writes as electrons, is grouped with the X-ray types here and gets the
  // Cromer-Mann columns.
  const bool xray = jtyp == 0 || jtyp == 2 || jtyp == 4;
  // The rows first: a loop whose types were all listed in an earlier block
  // would have no values, which is not CIF.
  std::vector<std::string> rows;
  const auto& S = Species;
  // Without a species table, or without a column for this pattern, the loop below does not run,
  // rows stays empty and nothing is written.
  const bool have = S.Atom_Species.rows() > 0 && pattern <= S.Atom_Species.cols();
  for (int j = a0 + 1; have && j <= a0 + nat; ++j) {
    if (j > S.Atom_Species.rows()) break;
    const int t = S.Atom_Species(j, pattern);
    // Species numbers start at 1; 0, a negative number or one beyond the symbol table marks an
    // atom without usable data, and the atom is passed over.
    if (t <= 0 || t > S.Species_Symbol.rows() || listed.count(t)) continue;
    listed.insert(t);
    // The site loop's symbol, so that every site type has its row.
    const std::string sym = korv::fixed_text(Cif_Type_Symbol(Job.Atoms(j), magnetic), 4);
    if (xray) {
      std::string l = sym;
      // One loop record runs over three lines, which CIF allows because any white space separates
      // values. Symbol, nine coefficients, two dispersion terms and the source make 13 values for
      // the 13 names of the header below.
      for (int i = 1; i <= 6; ++i) Append_F(l, S.Species_Coeff(i, t, pattern), 10, 5);
      rows.push_back(l);
      // Four blanks stand under the symbol, so the coefficients of the second line align with
      // those of the first.
      l = "    ";
      for (int i = 7; i <= 9; ++i) Append_F(l, S.Species_Coeff(i, t, pattern), 10, 5);
      Append_F(l, S.Species_Fp(t, pattern), 10, 5);
      Append_F(l, S.Species_Fpp(t, pattern), 10, 5);
      rows.push_back(l);
      rows.emplace_back(" International_Tables_for_Crystallography_Vol.C(1991)_Tables_6.1.1.4_and_6.1.1.5");
    } else {
      std::string l = sym;
      // For neutrons Species_Fp supplies the scattering length. Symbol, length and source are the
      // three values for the three names in the neutron header.
      Append_F(l, S.Species_Fp(t, pattern), 10, 5);
      rows.push_back(l + " Sears_Neutron_News_3_(1992)_26");
    }
  }
  // All atoms may belong to species already listed by an earlier phase; returning here leaves out
  // the header as well.
  if (rows.empty()) return;
  w.put("loop_");
  w.put("    _atom_type_symbol               ");
  // The order of the names has to follow the order in which the rows were built above: a1, b1 up
  // to a4, b4, then c, the real and imaginary dispersion terms and the source.
  if (xray) {
    for (const char* n : {"_atom_type_scat_Cromer_Mann_a1", "_atom_type_scat_Cromer_Mann_b1",
                          "_atom_type_scat_Cromer_Mann_a2", "_atom_type_scat_Cromer_Mann_b2",
                          "_atom_type_scat_Cromer_Mann_a3", "_atom_type_scat_Cromer_Mann_b3",
                          "_atom_type_scat_Cromer_Mann_a4", "_atom_type_scat_Cromer_Mann_b4",
                          "_atom_type_scat_Cromer_Mann_c", "_atom_type_scat_dispersion_real",
                          "_atom_type_scat_dispersion_imag", "_atom_type_scat_source"})
      w.put(std::string("    ") + n);
  } else {
    w.put("    _atom_type_scat_length_neutron");
    w.put("    _atom_type_scat_source");
  }
  for (const std::string& l : rows) w.put(l);
}

// Takes symmetry from the phase but cell and volume from the phase's entry in pat, so reports of
// different patterns can show different cells for one phase. The values follow the same rules as
// in the simple CIF, but left-adjusted.
void Symmetry_And_Cell(Writer& w, int k, const Refine_Pattern_Type& pat) {
  const Refine_Phase_Type& ph = Job.Phases(k);
  // The whole group of a phase given by its operators.
  const korv::Space_Group_Type g = Whole_Group(ph);
  w.put("_symmetry_cell_setting                " + Cif_Cell_Setting(g));
  w.put("_symmetry_space_group_name_H-M       '" + std::string(korv::trimmed(g.HM_Symbol)) + "'");
  w.put("_symmetry_space_group_name_Hall      '" + std::string(korv::trimmed(g.Hall_Symbol)) + "'");
  w.sp();
  w.put("loop_");
  w.put("    _symmetry_equiv_pos_as_xyz   #<--must include 'x,y,z'");
  // Bounded by the shorter of the operator count and the list of symbols, so a short list is not
  // read past its end.
  for (int i = 1; i <= std::min(g.Multiplicity, g.SymopSymb.size()); ++i)
    w.put("'" + std::string(korv::trimmed(g.SymopSymb(i))) + "'");
  w.sp();
  const Pattern_Phase_Type& pp = pat.Phase(k);
  const bool job_refined = std::abs(pat.Job) <= 1;
  std::string cell_text[7];
  for (int j = 1; j <= 6; ++j) {
    float v = pp.Cell_Par(j), s = 0.0f, rv = 0, rs = 0;
    // Value and deviation are replaced together, and only for a refinement job; otherwise the
    // stored parameter is printed with deviation 0. Numbers(5 + j) holds the code, so a is at
    // position 6 and gamma at 11.
    if (job_refined && refined(pp.Params.Numbers(5 + j), rv, rs)) v = rv, s = rs;
    cell_text[j] = Left_Value(v, s);
  }
  // The copy must come after the loop above, because b takes over the finished text of a with its
  // deviation. The angles are rebuilt with deviation 0, which drops any value the refinement gave
  // them.
  if (ph.Laue_Number >= 8 && ph.Laue_Number <= 12) {
    cell_text[2] = cell_text[1];
    for (int j = 4; j <= 6; ++j) cell_text[j] = Left_Value(pp.Cell_Par(j), 0.0f);
  }
  const char* names[] = {"_cell_length_a", "_cell_length_b", "_cell_length_c",
                         "_cell_angle_alpha", "_cell_angle_beta", "_cell_angle_gamma"};
  for (int j = 1; j <= 6; ++j) w.put(korv::fixed_text(names[j - 1], 37) + cell_text[j]);
  // The second element is the variance of the volume: 0.09 gives a deviation of 0.3. A negative
  // variance is taken as 0.
  w.put(korv::fixed_text("_cell_volume", 37) +
        Left_Value(pp.Cell_Volume(1), std::sqrt(std::max(0.0f, pp.Cell_Volume(2)))));
}

// Deviation of amplitude m of phase k (positions 98.. of the phase's
// parameters in pattern 1).
float Amplitude_Sigma(int k, int m) {
  // Amplitude 1 sits at position 98, so the base count is 97 and m = 6 is read at 103. Numbers
  // beyond the parameter list, and a job without patterns, count as not refined. The codes come
  // from pattern 1 whatever pattern is being reported.
  if (m < 1 || Base_Phase_Param_Count + m > N_Phase_Params || Job.Patterns.size() < 1) return 0.0f;
  return sigma_of(Job.Patterns(1).Phase(k).Params.Numbers(Base_Phase_Param_Count + m));
}

// Deviations of a mode-refined atom from those of the amplitudes moving it:
// sqrt(sum (Coeff V_c sigma_A)^2) for coordinate c (1..3), and
// sqrt(sum (Occ_funct sigma_A)^2) for the occupancy (c = 0).
float Mode_Sigma(int k, const Refine_Atom_Type& a, int c) {
  const Refine_Phase_Type& ph = Job.Phases(k);
  // Modes refer to atoms by label, so both sides are trimmed before comparison. Atoms of one phase
  // that share a label would collect the same modes.
  const std::string label(korv::trimmed(korv::fixed_text(a.Label, 6)));
  double s2 = 0.0;
  if (c >= 1) {
    // V(c) is the shift of the atom along coordinate c in this mode, Coeff its factor and Nm the
    // number of the amplitude. Their product with the amplitude's deviation is the share of this
    // mode, squared in double precision.
    for (const Mode_Vector_Type& m : ph.Modes.Vector_Modes)
      if (std::string(korv::trimmed(std::string(m.Atm))) == label)
        s2 += std::pow(static_cast<double>(m.Coeff) * m.V(c) * Amplitude_Sigma(k, m.Nm), 2);
  } else {
    // Occupational amplitudes are numbered after the displacive and magnetic ones. With 3 and 2 of
    // those, scalar mode No = 1 is amplitude 6.
    const int first = ph.Modes.N_amplitudes + ph.Modes.N_magnetic_amplitudes;
    for (const Scalar_Mode_Type& m : ph.Modes.Scalar_Modes)
      if (std::string(korv::trimmed(std::string(m.Atm))) == label)
        s2 += std::pow(static_cast<double>(m.Occ_funct) * Amplitude_Sigma(k, first + m.No), 2);
  }
  return static_cast<float>(std::sqrt(s2));
}

// Writes the site loop and, if any site is anisotropic, a second loop with the U tensors. Differs
// from the simple CIF in the deviations of a phase refined by modes, which are derived from the
// amplitudes.
void Atom_Loops(Writer& w, int k, int a0, int nat) {
  const Refine_Phase_Type& ph = Job.Phases(k);
  // Site factors in the whole group of a phase given by its operators.
  const korv::Space_Group_Type g = Whole_Group(ph);
  const bool magnetic = Magnetic_Type_Phase(ph);
  // Both signs of 6 select mode refinement, while Magnetic_Type_Phase accepts only -6. A phase
  // with Jbt = 6 thus has mode deviations but ordinary type symbols.
  const bool modes = std::abs(ph.Jbt) == 6;
  w.put("loop_");
  for (const char* n : {"_atom_site_label", "_atom_site_fract_x", "_atom_site_fract_y", "_atom_site_fract_z",
                        "_atom_site_U_iso_or_equiv", "_atom_site_occupancy", "_atom_site_adp_type",
                        "_atom_site_type_symbol"})
    w.put(std::string("    ") + n);
  // Keeps the divisor of the site factor at 1 or more, even for a group whose multiplicity is 0.
  const float M = static_cast<float>(std::max(1, g.Multiplicity));
  // A scale that is zero or negative is replaced by 1, so occupancies are never divided by it.
  const float F = ph.Occ_Scale > 0.0f ? ph.Occ_Scale : 1.0f;
  // Betas from Values 13 to 18 become U through the phase's own cell, not the pattern's cell
  // printed above. Both loops call this, so Ueq and the listed tensor come from the same numbers.
  auto u_of = [&](const Refine_Atom_Type& a, korv::Vec<float, 6>& u, korv::Vec<float, 6>& su) {
    korv::Vec<float, 6> b{}, sb{};
    for (int i = 1; i <= 6; ++i) {
      b(i) = a.Values(12 + i);
      sb(i) = sigma_of(a.Numbers(12 + i));
    }
    u = korv::convert_betas_u(b, ph.Cell);
    su = korv::convert_betas_u(sb, ph.Cell);
    for (int i = 1; i <= 6; ++i) su(i) = std::fabs(su(i));
  };
  bool any_aniso = false;
  for (int j = a0 + 1; j <= a0 + nat; ++j) {
    const Refine_Atom_Type& a = Job.Atoms(j);
    std::string row = " " + std::string(korv::trimmed(korv::fixed_text(a.Label, 6)));
    for (int i = 1; i <= 3; ++i) {
      // In a mode refinement the coordinates follow from the amplitudes, so the deviation is
      // propagated from them and the atom's own codes are not consulted.
      const float s = modes ? Mode_Sigma(k, a, i) : sigma_of(a.Numbers(i));
      row += " " + Value_Text(a.Values(i), s);
    }
    std::string adp;
    // Codes 0, 1 and 4 have a single B, codes 2, 3 and 5 a tensor. Any other code still writes "?"
    // and ".", because a missing value would shift all later ones in the loop into the wrong
    // columns.
    if (a.N_t == 0 || a.N_t == 1 || a.N_t == 4) {
      float b = a.Values(4), sb = 0, rv = 0, rs = 0;
      // Reads the value as well as the deviation from the run's parameters, while the coordinates
      // above print the stored values. B and its deviation are then divided by 8 pi^2.
      if (refined(a.Numbers(4), rv, rs)) b = rv, sb = rs;
      row += " " + Value_Text(static_cast<float>(b / Eight_Pi2), static_cast<float>(sb / Eight_Pi2));
      adp = "Uiso";
    } else if (a.N_t == 2 || a.N_t == 3 || a.N_t == 5) {
      korv::Vec<float, 6> u{}, su{};
      u_of(a, u, su);
      float ueq = 0, sueq = 0;
      Equivalent_U(u, su, ueq, sueq);
      row += " " + Value_Text(ueq, sueq);
      adp = "Uani";
      any_aniso = true;
    } else {
      row += " ?";
      adp = ".";
    }
    const int m = Site_Multiplicity(a, ph, g);
    // Fraction of the general multiplicity occupied by the site. With M = 8 and m = 2 it is 0.25,
    // so a stored value of 0.25 with F = 1 prints as full occupancy 1.
    const float site = static_cast<float>(m) / M;
    // Modes supply this deviation only if occupational amplitudes were refined; a purely
    // displacive mode refinement still uses the atom's own code. Value and deviation are then
    // divided by the same factors.
    const float socc = modes && ph.Modes.Occupational_Amplitudes_Refined ? Mode_Sigma(k, a, 0) : sigma_of(a.Numbers(5));
    row += " " + Value_Text(a.Values(5) / site / F, socc / site / F);
    row += " " + adp + " " + Cif_Type_Symbol(a, magnetic);
    w.put(row);
  }
  // The tensor loop is the last output of this function, so leaving here skips just that loop and
  // its header.
  if (!any_aniso) return;
  w.sp();
  w.put("loop_");
  for (const char* n : {"_atom_site_aniso_label", "_atom_site_aniso_U_11", "_atom_site_aniso_U_22",
                        "_atom_site_aniso_U_33", "_atom_site_aniso_U_12", "_atom_site_aniso_U_13",
                        "_atom_site_aniso_U_23", "_atom_site_aniso_type_symbol"})
    w.put(std::string("    ") + n);
  for (int j = a0 + 1; j <= a0 + nat; ++j) {
    const Refine_Atom_Type& a = Job.Atoms(j);
    // These codes must stay the same as in the Uani branch above, so that the labels here match
    // the sites marked Uani.
    if (a.N_t != 2 && a.N_t != 3 && a.N_t != 5) continue;
    korv::Vec<float, 6> u{}, su{};
    u_of(a, u, su);
    std::string row = " " + std::string(korv::trimmed(korv::fixed_text(a.Label, 6)));
    for (int i = 1; i <= 6; ++i) row += " " + Value_Text(u(i), su(i));
    row += "  " + Cif_Type_Symbol(a, magnetic);
    w.put(row);
  }
}

// Writes what appears once per file: the banner, a data_global block for the submission details
// and text, and the definitions of the extra items. It must come before the phase blocks, since
// its items belong to data_global. npatt affects only the title.
void Header(Writer& w, int npatt) {
  w.put(Hashes);
  w.put("###      Pravelin-generated CIF output file  (version: December 2016)      ###");
  w.put("###      Template of CIF submission form for structure report              ###");
  w.put(Hashes);
  w.sp();
  for (const char* l : {"# This file was generated by Pravelin.2k from the example structure report",
                        "# of a crystallographic journal. It is a template with the structural items",
                        "# filled in; many other items are left unfilled and it is the user's",
                        "# responsibility to fill them in or to remove them before submission.",
                        "# Every question mark should be replaced by the appropriate text or number.",
                        "# The core dictionary, cif_core.dic, published by the International Union",
                        "# of Crystallography (www.iucr.org), gives the details of each item."})
    w.put(l);
  w.sp();
  w.put("# Please notify any error or suggestion to: ");
  w.put("#           the maintainers of Pravelin.2k");
  w.put("# Improvements will be progressively added as needed.");
  w.sp();
  w.put(Rule);
  w.put(" data_global");
  w.put(Rule);
  w.sp();
  w.put("# PROCESSING SUMMARY (IUCr Office Use Only)");
  w.sp();
  w.q("_journal_data_validation_number");
  w.sp();
  w.qs({"_journal_date_recd_electronic", "_journal_date_to_coeditor", "_journal_date_from_coeditor",
        "_journal_date_accepted", "_journal_date_printers_first", "_journal_date_printers_final",
        "_journal_date_proofs_out", "_journal_date_proofs_in", "_journal_coeditor_name", "_journal_coeditor_code"});
  w.text("_journal_coeditor_notes");
  w.q("_journal_techeditor_code");
  w.text("_journal_techeditor_notes");
  w.qs({"_journal_coden_ASTM", "_journal_name_full", "_journal_year", "_journal_volume", "_journal_issue",
        "_journal_page_first", "_journal_page_last", "_journal_paper_category", "_journal_suppl_publ_number",
        "_journal_suppl_publ_pages"});
  w.sp();
  w.put(Rule);
  w.sp();
  w.put("# 1. SUBMISSION DETAILS");
  w.sp();
  w.put("_publ_contact_author_name            ?  # Name of author for correspondence");
  w.text("_publ_contact_author_address            # Address of author for correspondence");
  w.qs({"_publ_contact_author_email", "_publ_contact_author_fax", "_publ_contact_author_phone"});
  w.sp();
  w.text("_publ_contact_letter");
  w.sp();
  w.qs({"_publ_requested_journal", "_publ_requested_coeditor_name"});
  w.put(korv::fixed_text("_publ_requested_category", 37) + "?   # Acta C: one of CI/CM/CO/FI/FM/FO");
  w.sp();
  w.sp();
  w.put("# Definition of non standard CIF items (Reliability indices used in PRAVELIN) ");
  w.sp();
  w.put("loop_ ");
  w.put("_publ_manuscript_incl_extra_item");
  w.put("_publ_manuscript_incl_extra_info");
  w.put("_publ_manuscript_incl_extra_defn");
  w.put("#      Name                               Explanation                 Standard?");
  w.put("#     ------                              -----------                 ---------");
  // These five names have to match the ones Statistics writes, which refers to them as "defined
  // above". A renamed item must be changed in both places.
  w.put(" '_pd_proc_ls_prof_cR_factor'    'Prof. R-factor CORRECTED for background'   no");
  w.put(" '_pd_proc_ls_prof_cwR_factor'   'wProf.R-factor CORRECTED for background'   no");
  w.put(" '_pd_proc_ls_prof_cwR_expected' 'wProf.Expected CORRECTED for background'   no");
  w.put(" '_pd_proc_ls_prof_chi2'         'Chi-square for all considered points'      no");
  w.put(" '_pd_proc_ls_prof_echi2'        'Chi-2 for points with Bragg contribution'  no");
  w.put(Rule);
  w.sp();
  w.put("# 3. TITLE AND AUTHOR LIST");
  w.sp();
  w.put("_publ_section_title");
  // Padding to 150 characters ensures that the title has a fifth character, so compare and
  // substr(4) cannot run off a short or empty title.
  const std::string title = korv::fixed_text(Job.Options.Title, 150);
  // With several patterns the first four characters go whatever they are; with one pattern they go
  // only if they read "COMM". "COMM Fe2O3" thus loses its key, while "Comm Fe2O3" is printed in
  // full.
  const bool skip4 = npatt > 1 || title.compare(0, 4, "COMM") == 0;  // the key in capitals only
  w.put("; '" + std::string(korv::trimmed(skip4 ? title.substr(4) : title)) + "'");
  w.put(";");
  w.put("_publ_section_title_footnote");
  w.put(";");
  w.put(";");
  w.sp();
  w.put("# The loop structure below should contain the names and addresses of all");
  w.put("# authors, in the required order of publication. Repeat as necessary.");
  w.sp();
  w.put("loop_");
  w.put("    _publ_author_name");
  w.put("    _publ_author_footnote");
  w.put("    _publ_author_address");
  w.put("?                                   #<--'Last name, first name' ");
  for (const char* l : {"; ?", ";", "; ?", ";"}) w.put(l);
  w.sp();
  w.put(Rule);
  w.sp();
  w.put("# 4. TEXT");
  w.sp();
  w.text("_publ_section_synopsis", ";  ?");
  w.put("_publ_section_abstract");
  w.put("; ?");
  w.put(";          ");
  w.text("_publ_section_comment");
  w.put("_publ_section_exptl_prep      # Details of the preparation of the sample(s)");
  w.put("                              # should be given here. ");
  w.put("; ?");
  w.put(";");
  for (const char* n : {"_publ_section_exptl_refinement", "_publ_section_references", "_publ_section_figure_captions",
                        "_publ_section_acknowledgements"})
    w.text(n);
  w.sp();
  w.put(Rule);
  w.sp();
  w.put(Rule);
  w.put("# If more than one structure is reported, the remaining sections should be");
  w.put("# completed per structure. For each data set, replace the '?' in the data_");
  w.put("# line below by a unique identifier.");
}

// The radiation follows from Jtyp of the phase, then from Ilo for X-rays and Uni for neutrons. The
// order of the tests matters: the first two share Jtyp 0 and 2, and the last two take whatever
// Jtyp is left.
void Radiation(Writer& w, const Refine_Pattern_Type& pat, int jtyp) {
  const auto wavelength = [&] { w.value("_diffrn_radiation_wavelength      ", pat.Pattern_Lambda(1), 12, 5); };
  // No wavelength is written here, unlike in the synchrotron branch below.
  if ((jtyp == 0 || jtyp == 2) && pat.Ilo != 3) {
    w.put("_diffrn_source              ? # Put here: 'rotating-anode X-ray tube' or similar ");
    w.put("_diffrn_radiation_type     'X-ray' ");
    w.put("_diffrn_source_target       ? # Put here the chemical symbol of the anode");
  } else if (jtyp == 0 || jtyp == 2) {
    w.put("_diffrn_source          'Synchrotron' ");
    w.put("_diffrn_radiation_type  'Synchrotron X-ray' # Put here the name of the beam line and site");
    wavelength();
  } else if (jtyp == 4) {
    w.put("_diffrn_source                   'Electron Microscope' ");
    w.put("_diffrn_radiation_type           'Electrons' ");
    wavelength();
    w.put("_diffrn_source_type  ?  # Put here the type of electron microscope and site");
  } else if (pat.Uni == 1) {
    w.put("_diffrn_source           'spallation source'");
    w.put("_diffrn_source_target     ?  # Put here the type of target ");
    w.put("_diffrn_radiation_type   'TOF Neutron Diffraction' ");
    w.put("_diffrn_source_type       ?  # Put here the diffractometer and site ");
  } else {
    w.put("_diffrn_source           'nuclear reactor' ");
    w.put("_diffrn_radiation_type   'Constant Wavelength Neutron Diffraction' ");
    wavelength();
    w.put("_diffrn_source_type      ?  # Put here the diffractometer and site");
  }
}

// Gives the range as measured, before the zero shift that Statistics takes off. Called for powder
// patterns only.
void Measured_Pattern(Writer& w, const Refine_Pattern_Type& pat, int pattern) {
  w.sp();
  w.put("#  The following four items give details of the measured (not processed)");
  w.put("#  powder pattern.  Angles are in degrees.");
  w.sp();
  const int n = pat.NPTS;
  // The first and the last point are both read, so the table must hold all n rows and a column for
  // this pattern. Otherwise the limits Thmin and Thmax of the pattern stand in, while the number
  // of points is still printed as NPTS.
  const bool have = n >= 1 && Run_Arrays.TXV.rows() >= n && pattern <= Run_Arrays.TXV.cols();
  const float first = have ? Run_Arrays.TXV(1, pattern) : pat.Thmin;
  const float last = have ? Run_Arrays.TXV(n, pattern) : pat.Thmax;
  w.appended_count("_pd_meas_number_of_points         ", n);
  w.appended("_pd_meas_2theta_range_min         ", first, 5);
  w.appended("_pd_meas_2theta_range_max         ", last, 5);
  w.appended("_pd_meas_2theta_range_inc         ", pat.Step, 6);
  if (pat.Uni == 1) {
    w.sp();
    w.put("# The following three items are used for time-of-flight measurements only.");
    w.sp();
    w.put("_pd_instr_dist_src/spec           ?");
    w.put("_pd_instr_dist_spec/detc          ?");
    w.appended("_pd_meas_2theta_fixed             ", pat.TwoThetaBank, 4);
  }
}

// Mixes three scopes: the profile agreement belongs to the pattern, R_Bragg and the reflection
// count to phase k in that pattern, and the number of parameters to the whole run. With several
// phases the first and last therefore repeat in each block.
void Statistics(Writer& w, const Refine_Pattern_Type& pat, int pattern, int k) {
  const Pattern_Agreement agreement = Agreement_Of_Pattern(pattern);
  w.sp();
  w.put("#  The following profile R-factors are NOT CORRECTED for background");
  w.put("#  The sum is extended to all non-excluded points.");
  w.put("#  These are the current CIF standard");
  w.sp();
  w.value("_pd_proc_ls_prof_R_factor          ", agreement.Rp, 12, 4);
  w.value("_pd_proc_ls_prof_wR_factor         ", agreement.Rwp, 12, 4);
  w.value("_pd_proc_ls_prof_wR_expected       ", agreement.Rexp, 12, 4);
  w.sp();
  w.put("#  The following profile R-factors are CORRECTED for background");
  w.put("#  The sum is extended to all non-excluded points.");
  w.put("#  These items are not in the current CIF standard, but are defined above");
  w.sp();
  w.value("_pd_proc_ls_prof_cR_factor          ", agreement.Rp_Conv, 12, 4);
  w.value("_pd_proc_ls_prof_cwR_factor         ", agreement.Rwp_Conv, 12, 4);
  w.value("_pd_proc_ls_prof_cwR_expected       ", agreement.Rexp_Conv, 12, 4);
  w.sp();
  w.put("#  The following items are not in the CIF standard, but are defined above");
  w.sp();
  w.value("_pd_proc_ls_prof_chi2           ", agreement.Chi2, 12, 4);
  w.value("_pd_proc_ls_prof_echi2          ", agreement.Chi2_Bragg, 12, 4);
  w.sp();
  w.put("#  Items related to LS refinement");
  w.sp();
  const Pattern_Phase_Type& pp = pat.Phase(k);
  const Refine_Phase_Type& ph = Job.Phases(k);
  w.value("_refine_ls_R_I_factor           ", pp.R_Bragg, 12, 4);
  w.count("_refine_ls_number_reflns          ", pp.Phase_Ref_Count, 12);
  w.count("_refine_ls_number_parameters      ", Run_Arrays.Param.N_Refined, 12);
  // Distance and angle restraints of this phase only, added together: 3 distances and 2 angles
  // give 5.
  w.count("_refine_ls_number_restraints      ", static_cast<long long>(ph.Distances.size() + ph.Angles.size()), 12);
  if (pat.Uni == 0) {
    w.sp();
    w.put("#  The following four items apply to angular dispersive measurements.");
    w.put("#  2theta minimum, maximum and increment (in degrees) are for the");
    w.put("#  intensities used in the refinement.");
    w.sp();
    const int n = pat.NPTS;
    const bool have = n >= 1 && Run_Arrays.TXV.rows() >= n && pattern <= Run_Arrays.TXV.cols();
    // The zero shift is subtracted from both ends, so a first point at 10.00 with a zero of 0.02
    // is written as 9.98. The step needs no correction, because a constant shift does not alter
    // it.
    const float zero = pat.Pattern_Values(1);
    w.value("_pd_proc_2theta_range_min          ", (have ? Run_Arrays.TXV(1, pattern) : pat.Thmin) - zero, 12, 4);
    w.value("_pd_proc_2theta_range_max          ", (have ? Run_Arrays.TXV(n, pattern) : pat.Thmax) - zero, 12, 4);
    w.value("_pd_proc_2theta_range_inc          ", pat.Step, 12, 6);
    w.value("_pd_proc_wavelength                ", pat.Pattern_Lambda(1), 12, 6);
  }
  w.sp();
  w.put("_pd_block_diffractogram_id        ?  # The id used for the block containing");
  w.put(std::string(37, ' ') + "# the powder pattern profile (section 11)");
  w.sp();
  w.put("# Give appropriate details in the next two text fields.");
  w.sp();
  w.qs({"_pd_proc_info_excluded_regions", "_pd_proc_info_data_reduction"}, 35);
}

}  // namespace

// An invalid pattern returns before the unit is touched, so no file is written or replaced.
// Otherwise the header is followed by one block for each phase, up to nph, with sections 5 to 10.
// Atoms are found by a running offset, which requires the phases to be visited in order from 1.
void Write_CIF_Report(const std::string& name, int nph, int pattern) {
  if (pattern < 1 || pattern > Job.Patterns.size()) return;
  nph = std::clamp(nph, 0, Job.Phases.size());
  Close_Run_Unit(Unit_Report);
  if (!Open_Output_Or_Stop(Unit_Report, name)) return;
  io::Line_Writer out{Unit_Report};
  Writer w{out};
  const Refine_Pattern_Type& pat = Job.Patterns(pattern);
  // Selects the variant of sections 6, 7 and 8. Both options must be 0 for the powder items;
  // otherwise the single-crystal items are written, mostly as "?" for the user.
  const bool powder = Job.Options.Cry == 0 && pat.Int == 0;
  Header(w, Job.Patterns.size());
  std::set<int> listed;  // scattering types already in a loop of this file
  // Lives as long as the file, so that two phases with the same first word get different block
  // names.
  std::set<std::string> blocks;
  int a0 = 0;
  for (int k = 1; k <= nph; ++k) {
    const Refine_Phase_Type& ph = Job.Phases(k);
    const int nat = std::clamp(ph.Nat, 0, Job.Atoms.size() - a0);
    // The radiation type is stored per phase within the pattern, so it is read again for each
    // block.
    const int jtyp = pat.Phase(k).Jtyp;
    const bool magnetic = Magnetic_Type_Phase(ph);
    w.sp();
    w.put(Cif_Data_Line(ph.Phase_Name, k, blocks));
    w.sp();
    w.put(Rule);
    w.sp();
    // 5. Chemical data.
    w.put("# 5. CHEMICAL DATA");
    w.sp();
    w.text("_chemical_name_systematic");
    w.qs({"_chemical_name_common", "_chemical_formula_moiety", "_chemical_formula_structural",
          "_chemical_formula_analytical", "_chemical_formula_iupac", "_chemical_formula_sum",
          "_chemical_formula_weight", "_chemical_melting_point"},
         35);
    w.put("_chemical_compound_source         ?       # for minerals and ");
    w.put(std::string(42, ' ') + "# natural products");
    w.sp();
    // Relies on the blocks being written in order: a species is described in the first block that
    // has it and skipped in later ones.
    Scattering_Type_Loop(w, a0, nat, pattern, jtyp, magnetic, listed);
    // 6. Crystal data.
    w.sp();
    w.put(Rule);
    w.sp();
    w.put(powder ? "# 6. POWDER SPECIMEN AND CRYSTAL DATA" : "# 6. CRYSTAL DATA");
    w.sp();
    Symmetry_And_Cell(w, k, pat);
    w.qs({"_cell_formula_units_Z", "_cell_measurement_temperature"});
    w.text("_cell_special_details");
    if (!powder) {
      w.qs({"_cell_measurement_reflns_used", "_cell_measurement_theta_min", "_cell_measurement_theta_max"});
      w.sp();
      w.qs({"_exptl_crystal_description", "_exptl_crystal_colour", "_exptl_crystal_size_max",
            "_exptl_crystal_size_mid", "_exptl_crystal_size_min", "_exptl_crystal_size_rad",
            "_exptl_crystal_density_diffrn", "_exptl_crystal_density_meas", "_exptl_crystal_density_method",
            "_exptl_crystal_F_000"});
    } else {
      w.put("# The next three fields give the specimen dimensions in mm.  The equatorial");
      w.put("# plane contains the incident and diffracted beams.");
      w.sp();
      // 42 blanks, so the comment text starts in column 43, under the comment that follows the "?"
      // in column 35.
      const std::string c43(42, ' ');
      w.put(korv::fixed_text("_pd_spec_size_axial", 34) + "?       # perpendicular to");
      w.put(c43 + "# equatorial plane");
      w.put(korv::fixed_text("_pd_spec_size_equat", 34) + "?       # parallel to");
      w.put(c43 + "# scattering vector");
      w.put(c43 + "# in transmission");
      w.put(korv::fixed_text("_pd_spec_size_thick", 34) + "?       # parallel to");
      w.put(c43 + "# scattering vector");
      w.put(c43 + "# in reflection");
      w.sp();
      w.put("# The next five fields are character fields that describe the specimen.");
      w.sp();
      w.put("_pd_spec_mounting                         # This field should be");
      w.put(c43 + "# used to give details of the");
      w.put(c43 + "# container.");
      w.put("; ?");
      w.put(";");
      w.put(korv::fixed_text("_pd_spec_mount_mode", 34) + "?       # options are 'reflection'");
      w.put(c43 + "# or 'transmission'");
      w.put(korv::fixed_text("_pd_spec_shape", 34) + "?       # options are 'cylinder'");
      w.put(c43 + "# 'flat_sheet' or 'irregular'");
      w.q("_pd_char_particle_morphology", 35);
      w.put(korv::fixed_text("_pd_char_colour", 34) + "?       # use ICDD colour descriptions");
      w.sp();
      w.put("# The following three fields describe the preparation of the specimen.");
      w.put("# The cooling rate is in K/min.  The pressure at which the sample was");
      w.put("# prepared is in kPa.  The preparation temperature is in K.");
      w.sp();
      w.qs({"_pd_prep_cool_rate", "_pd_prep_pressure", "_pd_prep_temperature"}, 35);
    }
    w.sp();
    w.put("# The next four fields are normally only needed for transmission experiments.");
    w.sp();
    w.qs({"_exptl_absorpt_coefficient_mu", "_exptl_absorpt_correction_type", "_exptl_absorpt_process_details",
          "_exptl_absorpt_correction_T_min", "_exptl_absorpt_correction_T_max"});
    // 7. Experimental data.
    w.sp();
    w.put(Rule);
    w.sp();
    w.put("# 7. EXPERIMENTAL DATA");
    w.sp();
    w.text("_exptl_special_details");
    if (powder) {
      w.sp();
      w.put("# The following item is used to identify the equipment used to record");
      w.put("# the powder pattern when the diffractogram was measured at a laboratory");
      w.put("# other than the authors' home institution, e.g. when neutron or synchrotron");
      w.put("# radiation is used.");
      w.sp();
      w.text("_pd_instr_location");
      w.put("_pd_calibration_special_details           # description of the method used");
      w.put(std::string(42, ' ') + "# to calibrate the instrument");
      w.put("; ?");
      w.put(";");
    }
    w.sp();
    w.q("_diffrn_ambient_temperature");
    Radiation(w, pat, jtyp);
    w.sp();
    w.qs({"_diffrn_radiation_monochromator", "_diffrn_measurement_device_type", "_diffrn_measurement_method"});
    w.put("_diffrn_detector_area_resol_mean     ? ");
    w.q("_diffrn_detector");
    w.put("_diffrn_detector_type                ? # make or model of detector");
    if (powder) {
      w.put("_pd_meas_scan_method      ?   # options are 'step', 'cont',");
      w.put(std::string(30, ' ') + "# 'tof', 'fixed' or");
      w.put(std::string(30, ' ') + "# 'disp' (= dispersive)");
      w.text("_pd_meas_special_details", ";  ?");
      Measured_Pattern(w, pat, pattern);
    } else {
      w.sp();
      w.qs({"_diffrn_reflns_number", "_diffrn_reflns_av_R_equivalents", "_diffrn_reflns_av_sigmaI/netI",
            "_diffrn_reflns_theta_min", "_diffrn_reflns_theta_max", "_diffrn_reflns_theta_full",
            "_diffrn_measured_fraction_theta_max", "_diffrn_measured_fraction_theta_full",
            "_diffrn_reflns_limit_h_min", "_diffrn_reflns_limit_h_max", "_diffrn_reflns_limit_k_min",
            "_diffrn_reflns_limit_k_max", "_diffrn_reflns_limit_l_min", "_diffrn_reflns_limit_l_max",
            "_diffrn_reflns_reduction_process"});
      w.sp();
      w.qs({"_diffrn_standards_number", "_diffrn_standards_interval_count", "_diffrn_standards_interval_time",
            "_diffrn_standards_decay_%"});
      w.put("loop_");
      w.put("    _diffrn_standard_refln_index_h");
      w.put("    _diffrn_standard_refln_index_k");
      w.put("    _diffrn_standard_refln_index_l");
      w.put("?   ?   ?");
    }
    // 8. Refinement data.
    w.sp();
    w.put(Rule);
    w.sp();
    w.put("# 8. REFINEMENT DATA");
    w.sp();
    w.text("_refine_special_details");
    if (powder) {
      w.sp();
      w.put("# Use the next field to give any special details about the fitting of the");
      w.put("# powder pattern.");
      w.sp();
      w.text("_pd_proc_ls_special_details");
      w.sp();
      w.put("# The next three items are given as text.");
      w.sp();
      w.qs({"_pd_proc_ls_profile_function", "_pd_proc_ls_background_function"}, 35);
      w.text("_pd_proc_ls_pref_orient_corr");
      // Agreement factors are filled in for powder data only; the other branch leaves the
      // corresponding items as "?".
      Statistics(w, pat, pattern, k);
    } else {
      // The template's items of a single-crystal refinement, for the user.
      w.sp();
      w.qs({"_reflns_number_total", "_reflns_number_gt", "_reflns_threshold_expression"});
      w.sp();
      w.qs({"_refine_ls_structure_factor_coef", "_refine_ls_matrix_type", "_refine_ls_R_I_factor",
            "_refine_ls_R_Fsqd_factor", "_refine_ls_R_factor_all", "_refine_ls_R_factor_gt",
            "_refine_ls_wR_factor_all", "_refine_ls_wR_factor_ref", "_refine_ls_goodness_of_fit_all",
            "_refine_ls_goodness_of_fit_ref", "_refine_ls_restrained_S_all", "_refine_ls_restrained_S_obs",
            "_refine_ls_number_reflns", "_refine_ls_number_parameters", "_refine_ls_number_restraints",
            "_refine_ls_number_constraints", "_refine_ls_hydrogen_treatment", "_refine_ls_weighting_scheme",
            "_refine_ls_weighting_details", "_refine_ls_shift/su_max", "_refine_ls_shift/su_mean",
            "_refine_diff_density_max", "_refine_diff_density_min", "_refine_ls_extinction_method",
            "_refine_ls_extinction_coef", "_refine_ls_abs_structure_details", "_refine_ls_abs_structure_Flack",
            "_refine_ls_abs_structure_Rogers"});
    }
    w.sp();
    w.put("# The following items are used to identify the programs used.");
    w.sp();
    w.q("_computing_data_collection");
    if (!powder) {
      w.q("_computing_cell_refinement");
      w.put("_computing_data_reduction            'INTEGRAX (KORV-v.1)'");
    }
    w.q("_computing_structure_solution");
    w.put("_computing_structure_refinement      PRAVELIN");
    w.qs({"_computing_molecular_graphics", "_computing_publication_material"});
    // 9. Atomic coordinates and displacement parameters.
    w.sp();
    w.put(Rule);
    w.sp();
    w.put("# 9. ATOMIC COORDINATES AND DISPLACEMENT PARAMETERS");
    w.sp();
    Atom_Loops(w, k, a0, nat);
    // 10. Molecular geometry, left to the user.
    w.sp();
    w.put("# Note: if the displacement parameters were refined anisotropically");
    w.put("# the U matrices should be given as for single-crystal studies.");
    w.sp();
    w.put(Rule);
    w.sp();
    w.put("# 10. DISTANCES AND ANGLES / MOLECULAR GEOMETRY ");
    w.sp();
    w.q("_geom_special_details");
    w.sp();
    // Template loop with a single row of unknowns. The row must hold as many "?" as there are
    // names, or the loop is not valid CIF, so a name added to a list below needs its qrow count
    // raised too.
    auto empty_loop = [&](std::initializer_list<const char*> names, const char* indent, const std::string& row) {
      w.put("loop_");
      for (const char* n : names) w.put(std::string(indent) + n);
      w.put(row);
    };
    // Joins n marks with three blanks: n = 3 gives "?   ?   ?" behind the lead.
    auto qrow = [](int n, const char* lead) {
      std::string r = lead;
      for (int i = 0; i < n; ++i) r += i ? "   ?" : "?";
      return r;
    };
    empty_loop({"_geom_bond_atom_site_label_1", "_geom_bond_atom_site_label_2", "_geom_bond_site_symmetry_1",
                "_geom_bond_site_symmetry_2", "_geom_bond_distance", "_geom_bond_publ_flag"},
               "    ", qrow(6, "    "));
    w.sp();
    empty_loop({"_geom_contact_atom_site_label_1", "_geom_contact_atom_site_label_2", "_geom_contact_distance",
                "_geom_contact_site_symmetry_1", "_geom_contact_site_symmetry_2", "_geom_contact_publ_flag"},
               "    ", qrow(6, "    "));
    w.sp();
    empty_loop({"_geom_angle_atom_site_label_1", "_geom_angle_atom_site_label_2", "_geom_angle_atom_site_label_3",
                "_geom_angle_site_symmetry_1", "_geom_angle_site_symmetry_2", "_geom_angle_site_symmetry_3",
                "_geom_angle", "_geom_angle_publ_flag"},
               "", qrow(8, ""));
    w.sp();
    empty_loop({"_geom_torsion_atom_site_label_1", "_geom_torsion_atom_site_label_2", "_geom_torsion_atom_site_label_3",
                "_geom_torsion_atom_site_label_4", "_geom_torsion_site_symmetry_1", "_geom_torsion_site_symmetry_2",
                "_geom_torsion_site_symmetry_3", "_geom_torsion_site_symmetry_4", "_geom_torsion",
                "_geom_torsion_publ_flag"},
               "", qrow(10, ""));
    w.sp();
    empty_loop({"_geom_hbond_atom_site_label_D", "_geom_hbond_atom_site_label_H", "_geom_hbond_atom_site_label_A",
                "_geom_hbond_site_symmetry_D", "_geom_hbond_site_symmetry_H", "_geom_hbond_site_symmetry_A",
                "_geom_hbond_distance_DH", "_geom_hbond_distance_HA", "_geom_hbond_distance_DA",
                "_geom_hbond_angle_DHA", "_geom_hbond_publ_flag"},
               "", qrow(11, ""));
    w.sp();
    w.put(Rule);
    w.sp();
    w.put(Rule);
    w.put(korv::fixed_text("# Additional structures (last six sections and associated data_? identifiers)", 78));
    w.put(korv::fixed_text("# may be added at this point.", 78));
    w.put(Rule);
    // Advances by the stored count, not by the clamped one, which matches how the atoms of
    // successive phases are laid out.
    a0 += std::max(0, ph.Nat);
  }
  w.sp();
  w.put("# The following lines are used to test the character set of files sent by     ");
  w.put("# network email or other means. They are not part of the CIF data set.        ");
  w.put("# abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789              ");
  w.put("# !@#$%^&*()_+{}:\"~<>?|\\-=[];'`,./ ");
  Close_Output(Unit_Report, name, out.ios);
}

// Decides names, patterns and kinds without writing anything, so the list can be consulted apart
// from the output. Without patterns it is empty. Single-crystal jobs get one report, powder jobs a
// report per pattern and a profile file for each pattern with Int = 0.
std::vector<Cif_Report_File> CIF_Report_Files() {
  std::vector<Cif_Report_File> files;
  const int npatt = Job.Patterns.size();
  if (npatt < 1) return files;
  const int rpa = Job.Options.Rpa;
  // For these two values the reports are named after the data file, not the control file, so runs
  // over different data files do not write to one name.
  const bool sequential = rpa == -4 || rpa == -5;
  auto data_code = [](int i) { return Data_File_Code(i); };
  const std::string code(korv::trimmed(Control_File_Code));
  // a profile CIF per powder pattern, the pattern's number in its name when
  // another pattern's would be the same file
  auto profile = [&](int i) {
    if (Job.Patterns(i).Int != 0) return;
    const std::string own = data_code(i) + "_prof.cif";
    bool shared = false;
    // Compares with all other patterns, earlier and later, so every member of a clash gets its
    // number. If patterns 1 and 3 have the same data file code, both are numbered and pattern 2
    // keeps its plain name. Patterns without a profile file cannot clash and are left out.
    for (int j = 1; j <= npatt && !shared; ++j)
      shared = j != i && Job.Patterns(j).Int == 0 && korv::io::same_file(data_code(j) + "_prof.cif", own);
    files.push_back({shared ? Output_File_Name(data_code(i) + "_prof", i, 0, ".cif", npatt) : own, i, true});
  };
  // Tested first: such a job has one report, for pattern 1, and no profile file, however many
  // patterns there are.
  if (Job.Options.Cry != 0) {
    files.push_back({code + ".cif", 1, false});
  } else if (npatt == 1) {
    files.push_back({(sequential ? data_code(1) : code) + ".cif", 1, false});
    profile(1);
  } else {
    for (int i = 1; i <= npatt; ++i) {
      profile(i);
      // Output_File_Name receives the pattern number, since the control file code alone would be
      // the same for all patterns.
      files.push_back({Output_File_Name(sequential ? data_code(i) : code, i, 0, ".cif", npatt), i, false});
    }
  }
  return files;
}

// Works through the list in order, one file after another. That matters because Write_CIF_Report
// uses a fixed unit number. Nph may exceed the stored phases, as the report cuts it to their
// number.
void Write_CIF_Reports() {
  for (const Cif_Report_File& f : CIF_Report_Files()) {
    if (f.profile)
      Write_Profile_CIF(f.name, f.pattern);
    else
      Write_CIF_Report(f.name, Job.Options.Nph, f.pattern);
  }
}

}  // namespace refine
