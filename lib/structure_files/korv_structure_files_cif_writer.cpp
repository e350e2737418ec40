// Writer of structural CIF files: the journal submission forms (variant
// codes 0, single crystal, and 1, powder) and the short structural file (2).
#include "korv_structure_files_cif_writer.h"

#include <algorithm>
#include <initializer_list>
#include <numbers>
#include <string>
#include <vector>

#include "korv_io_format.h"
#include "korv_io_line_writer.h"
#include "korv_io_units.h"
#include "korv_string_utilities.h"
#include "korv_structure_files.h"
#include "korv_structure_files_internal.h"
#include "korv_text.h"

namespace korv {

namespace {

// setnum_std text without its trailing blanks (a leading blank kept).
std::string num_text(float value, float stdev) {
  // setnum_std fills a text handed to it, so a field of 30 blanks is prepared first. Since a
  // leading blank can remain, a caller that needs the number in a fixed column, as the cell lines
  // do, applies adjustl to the result.
  std::string t = blank_text(30);
  setnum_std(value, stdev, t);
  return std::string(trimmed(t));
}

// Taking the larger of n and the length of the name keeps a long name whole, where a fixed width
// of n would cut it. Such a name then has no blank after it, so n must exceed its length wherever
// a value follows. The longest name that item places at column 38,
// _diffrn_measured_fraction_theta_full, has 36 characters and is filled to 37, which leaves one
// blank before the "?".
std::string padded(std::string_view name, size_t n) { return fixed_text(name, std::max(n, name.size())); }

// The template lines on top of a run of writes that keeps its first failure.
struct Writer {
  // Its ios holds the first failure of the run. The methods below return nothing and check
  // nothing, so the status has to be read from here once all lines are written.
  io::Line_Writer out;
  void line(std::string_view s) { out.put(s); }
  void rule() { line("#" + std::string(77, '=')); }
  void section(std::string_view heading) {
    line(" ");
    rule();
    line(" ");
    line(heading);
    line(" ");
  }
  // Template item: the name, blanks to column qcol - 1, "?"; a comment has
  // its "#" in column ccol (default: 4 after the "?" in column 38, 8 after
  // one in column 35), continuation lines have theirs in the same column.
  void item(std::string_view name, int qcol = 38, std::string_view comment = {}, int ccol = 0,
            std::initializer_list<std::string_view> cont = {}) {
    // With qcol 38 the name is filled to 37 characters and the "?" lands in column 38.
    std::string t = padded(name, static_cast<size_t>(qcol - 1)) + "?";
    if (!comment.empty()) {
      // Column 0 stands for the default, which is settled here and used again for the continuation
      // lines. This happens just when there is a comment, so cont may be given only together with
      // a comment or with an explicit ccol of at least 1.
      if (ccol == 0) ccol = qcol == 38 ? 42 : 43;
      t = padded(t, static_cast<size_t>(ccol - 1)) + std::string(comment);
    }
    line(t);
    // With ccol 42 each continuation line starts with 41 blanks, so its "#" stands right under the
    // one of the first line.
    for (std::string_view c : cont) line(std::string(static_cast<size_t>(ccol - 1), ' ') + std::string(c));
  }
  // Item of the chemical section or a "_pd_" item: "?" in column 35.
  void pd_item(std::string_view name, std::string_view comment = {}, int ccol = 0,
               std::initializer_list<std::string_view> cont = {}) {
    // A ccol of 0 is handed on as it is, and item then takes column 43, because its "?" is not in
    // column 38.
    item(name, 35, comment, ccol, cont);
  }
  // Template text field: the name (with its comment in column ccol), "; ?", ";".
  void text_field(std::string_view name, std::string_view comment = {}, int ccol = 0,
                  std::initializer_list<std::string_view> cont = {}, std::string_view value = "; ?",
                  std::string_view close = ";") {
    // There is no default column here: a comment or a continuation line needs a ccol of at least
    // 1. Without a comment the name is written alone, with no blanks after it.
    line(comment.empty() ? std::string(name) : padded(name, static_cast<size_t>(ccol - 1)) + std::string(comment));
    for (std::string_view c : cont) line(std::string(static_cast<size_t>(ccol - 1), ' ') + std::string(c));
    // The value brings its own opening semicolon. CIF takes a semicolon as the start or end of a
    // text field only in the first column of a line, so both value and close must begin with one.
    line(value);
    line(close);
  }
  void names(std::initializer_list<std::string_view> list, std::string_view indent = "    ") {
    // One name per line. The order of the names fixes the order of the values in the rows that
    // follow, and the number of values must be a multiple of the number of names.
    for (std::string_view n : list) line(std::string(indent) + std::string(n));
  }
};

// A loop value that is never empty: a blank text would shift every later
// column of the row.  text, else fallback, else "?".
std::string loop_word(std::string_view text, std::string_view fallback = {}) {
  // A text that is not blank comes back unchanged, trailing blanks included, which keeps the
  // 4-character width of a scattering symbol. The fallback is trimmed instead: a blank text with
  // the fallback "Fe  " gives "Fe".
  if (!trimmed(text).empty()) return std::string(text);
  if (!trimmed(fallback).empty()) return std::string(trimmed(fallback));
  return "?";
}

// The type symbol of an atom: its scattering symbol (4 characters, trailing
// blanks kept), else its chemical symbol (atoms read from SHELX files carry
// no scattering symbol).
std::string type_symbol(const Atom_Type& a) { return loop_word(fixed_text(a.scatt_symbol, 4), a.chem_symbol); }

// The six U of an atom and their deviations; false when its parameter type
// is none of u_ij, beta, b_ij.
bool atom_u(const Atom_Type& a, const Cell_Type& cell, Vec<float, 6>& u, Vec<float, 6>& s) {
  // The comparison ignores case and trailing blanks, so "U_IJ " is taken as "u_ij".
  const std::string t = l_case(trimmed(a.u_type));
  if (t == "u_ij") {
    u = a.u;
    s = a.u_std;
  } else if (t == "beta") {
    // Betas depend on the cell as well as on the displacements, which is why the cell is passed
    // in. The deviations go through the same conversion as the values.
    u = convert_betas_u(a.u, cell);
    s = convert_betas_u(a.u_std, cell);
  } else if (t == "b_ij") {
    // B = 8 pi^2 U, with 8 pi^2 about 78.96, so a b_ij of 1.58 becomes a U of about 0.02. The same
    // factor applies to the deviations. The division is done in double and rounded to float once.
    const double f = 8.0 * std::numbers::pi * std::numbers::pi;
    for (int k = 1; k <= 6; ++k) {
      u(k) = static_cast<float>(a.u(k) / f);
      s(k) = static_cast<float>(a.u_std(k) / f);
    }
  } else {
    // u and s are left as the caller had them. The atom loop then writes "?" for U and "." for the
    // type, and keeps the atom out of the anisotropic loop.
    return false;
  }
  return true;
}

// Journal submission forms (codes 0 and 1): the blocks of the template
// before the data line (banner, processing summary, submission details,
// title and authors, text sections, block-name note).
void template_head(Writer& w, int code) {
  if (code == 0) {
    w.line(std::string(78, '#'));
    w.line("###    CIF submission form for molecular structure report (Acta Cryst. C)  ###");
    w.line(std::string(78, '#'));
    w.line(" ");
  }
  // The powder form has no banner, but its summary items need a data block
  // too: CIF allows no data item before the first data_ line.
  w.rule();
  // The journal items and text sections written by this function belong to this block. The items
  // of the structure go into a second block, whose data_ line Write_CIF_Structure writes after
  // this function returns.
  w.line("data_global");
  w.rule();
  w.line(" ");
  w.line("# PROCESSING SUMMARY (IUCr Office Use Only)");
  w.line(" ");
  w.item("_journal_data_validation_number");
  w.line(" ");
  for (const char* n : {"_journal_date_recd_electronic", "_journal_date_to_coeditor", "_journal_date_from_coeditor",
                        "_journal_date_accepted", "_journal_date_printers_first", "_journal_date_printers_final",
                        "_journal_date_proofs_out", "_journal_date_proofs_in", "_journal_coeditor_name",
                        "_journal_coeditor_code"})
    w.item(n);
  // The notes are text fields and not plain items, since a text field may run over several lines.
  w.text_field("_journal_coeditor_notes");
  w.item("_journal_techeditor_code");
  w.text_field("_journal_techeditor_notes");
  for (const char* n : {"_journal_coden_ASTM", "_journal_name_full", "_journal_year", "_journal_volume",
                        "_journal_issue", "_journal_page_first", "_journal_page_last", "_journal_paper_category",
                        "_journal_suppl_publ_number", "_journal_suppl_publ_pages"})
    w.item(n);

  w.section("# 1. SUBMISSION DETAILS");
  w.item("_publ_contact_author_name", 38, "# Name of author for correspondence");
  w.text_field("_publ_contact_author_address", "# Address of author for correspondence", 42);
  w.item("_publ_contact_author_email");
  w.item("_publ_contact_author_fax");
  w.item("_publ_contact_author_phone");
  w.line(" ");
  w.text_field("_publ_contact_letter");
  w.line(" ");
  w.item("_publ_requested_journal");
  w.item("_publ_requested_coeditor_name");
  w.item("_publ_requested_category", 38, "# Acta C: one of CI/CM/CO/FI/FM/FO");

  // This line has 79 characters, one more than rule() gives, so it is built here.
  w.line("#" + std::string(78, '='));
  w.line(" ");
  w.line("# 3. TITLE AND AUTHOR LIST");
  w.line(" ");
  w.text_field("_publ_section_title");
  // The two semicolons enclose an empty text, whereas the default value of text_field would put a
  // "?" between them.
  w.line("_publ_section_title_footnote");
  w.line(";");
  w.line(";");
  w.line(" ");
  w.line("# The loop structure below should contain the names and addresses of all ");
  w.line("# authors, in the required order of publication. Repeat as necessary.");
  w.line(" ");
  w.line("loop_");
  w.names({"_publ_author_name", "_publ_author_footnote", "_publ_author_address"});
  // From here to the last semicolon is a single row for the three names above: "?" for the author
  // name, then one text field for the footnote and one for the address. A further author needs all
  // three values again. The "#" part is a CIF comment and does not count as a value.
  w.line("?" + std::string(35, ' ') + "#<--'Last name, first name' ");
  w.line("; ?");
  w.line(";");
  w.line("; ?");
  w.line(";");

  w.section("# 4. TEXT");
  w.text_field("_publ_section_synopsis", {}, 0, {}, ";  ?");
  w.text_field("_publ_section_abstract", {}, 0, {}, "; ?", ";" + std::string(10, ' '));
  w.text_field("_publ_section_comment");
  // The name is filled to 30 characters, so the "#" of this line and that of the continuation line
  // both stand in column 31.
  w.text_field("_publ_section_exptl_prep", "# Details of the preparation of the sample(s)", 31,
               {"# should be given here. "});
  w.text_field("_publ_section_exptl_refinement");
  w.text_field("_publ_section_references");
  w.text_field("_publ_section_figure_captions");
  w.text_field("_publ_section_acknowledgements");

  w.line(" ");
  w.rule();
  w.line(" ");
  w.rule();
  w.line("# If more than one structure is reported, the remaining sections should be ");
  w.line("# completed per structure. For each data set, replace the '?' in the");
  // The line meant here is written by Write_CIF_Structure right after this function. It reads
  // data_? when the block name is blank and already carries the identifier otherwise.
  w.line("# data_? line below by a unique identifier.");
}

// Chemical data (codes 0 and 1), between the data line and the crystal data.
void template_chemical(Writer& w) {
  w.section("# 5. CHEMICAL DATA");
  w.text_field("_chemical_name_systematic");
  for (const char* n : {"_chemical_name_common", "_chemical_formula_moiety", "_chemical_formula_structural",
                        "_chemical_formula_analytical", "_chemical_formula_iupac", "_chemical_formula_sum",
                        "_chemical_formula_weight", "_chemical_melting_point"})
    w.pd_item(n);
  w.pd_item("_chemical_compound_source", "# for minerals and ", 43, {"# natural products"});
  w.line(" ");
  w.line("loop_");
  // Five names come from this list and the sixth from the next line, which is written apart
  // because it carries a comment. The row of "?" has six marks to match; a name added to the loop
  // needs one more mark.
  w.names({"_atom_type_symbol", "_atom_type_description", "_atom_type_scat_dispersion_real",
           "_atom_type_scat_dispersion_imag", "_atom_type_scat_source"});
  w.line(padded("    _atom_type_scat_length_neutron", 41) + "# include if applicable");
  w.line("    ?    ?    ?    ?    ?      ?    ");
}

// Cell, specimen, absorption, experimental and refinement blocks (codes 0
// and 1), between the cell volume and the atom coordinates.
void template_experiment(Writer& w, int code) {
  // These items continue section 6, directly below the cell volume written by the caller, so no
  // heading is put here.
  w.item("_cell_formula_units_Z");
  w.item("_cell_measurement_temperature");
  w.text_field("_cell_special_details");
  // The caller skips this function for code 2, so code is 0 or 1 here and each else branch below
  // means the powder form.
  if (code == 0) {
    w.item("_cell_measurement_reflns_used");
    w.item("_cell_measurement_theta_min");
    w.item("_cell_measurement_theta_max");
    w.line(" ");
    for (const char* n : {"_exptl_crystal_description", "_exptl_crystal_colour", "_exptl_crystal_size_max",
                          "_exptl_crystal_size_mid", "_exptl_crystal_size_min", "_exptl_crystal_size_rad",
                          "_exptl_crystal_density_diffrn", "_exptl_crystal_density_meas",
                          "_exptl_crystal_density_method", "_exptl_crystal_F_000"})
      w.item(n);
  } else {
    w.line("# The next three fields give the specimen dimensions in mm.  The equatorial");
    w.line("# plane contains the incident and diffracted beam.");
    w.line(" ");
    w.pd_item("_pd_spec_size_axial", "# perpendicular to ", 43, {"# equatorial plane"});
    w.pd_item("_pd_spec_size_equat", "# parallel to ", 43, {"# scattering vector", "# in transmission"});
    w.pd_item("_pd_spec_size_thick", "# parallel to ", 43, {"# scattering vector", "# in reflection"});
    w.line(" ");
    w.line("# The next five fields are character fields that describe the specimen.");
    w.line(" ");
    w.text_field("_pd_spec_mounting", "# This field should be", 43,
                 {"# used to give details of the ", "# container."});
    w.pd_item("_pd_spec_mount_mode", "# options are 'reflection'", 43, {"# or 'transmission'"});
    w.pd_item("_pd_spec_shape", "# options are 'cylinder' ", 43, {"# 'flat_sheet' or 'irregular'"});
    w.pd_item("_pd_char_particle_morphology");
    w.pd_item("_pd_char_colour", "# use ICDD colour descriptions", 43);
    w.line(" ");
    w.line("# The following three fields describe the preparation of the specimen.");
    w.line("# The cooling rate is in K/min.  The pressure at which the sample was");
    w.line("# prepared is in kPa.  The preparation temperature is in K.");
    w.line(" ");
    w.pd_item("_pd_prep_cool_rate");
    w.pd_item("_pd_prep_pressure");
    w.pd_item("_pd_prep_temperature");
  }
  w.line(" ");
  w.line("# The next four fields are normally only needed for transmission experiments.");
  w.line(" ");
  for (const char* n : {"_exptl_absorpt_coefficient_mu", "_exptl_absorpt_correction_type",
                        "_exptl_absorpt_process_details", "_exptl_absorpt_correction_T_min",
                        "_exptl_absorpt_correction_T_max"})
    w.item(n);

  w.section("# 7. EXPERIMENTAL DATA");
  w.text_field("_exptl_special_details");
  w.line(" ");
  // The two forms share this section. The powder form adds its own items inside it, so the order
  // of the calls is also the order of the items in the file.
  if (code == 1) {
    w.line("# The following item is used to identify the equipment used to record");
    w.line("# the powder pattern when the diffractogram was measured at a laboratory");
    w.line("# other than the authors' home institution, e.g. when neutron or synchrotron");
    w.line("# radiation is used.");
    w.line(" ");
    w.text_field("_pd_instr_location");
    w.text_field("_pd_calibration_special_details", "# description of the method used", 43,
                 {"# to calibrate the instrument"});
    w.line(" ");
  }
  for (const char* n : {"_diffrn_ambient_temperature", "_diffrn_radiation_type", "_diffrn_radiation_wavelength",
                        "_diffrn_radiation_source", "_diffrn_source", "_diffrn_source_target",
                        "_diffrn_source_type"})
    w.item(n);
  w.line(" ");
  w.item("_diffrn_radiation_monochromator");
  w.item("_diffrn_measurement_device_type");
  w.item("_diffrn_measurement_method");
  w.item("_diffrn_detector_area_resol_mean", 38, "# Not in version 2.0.1");
  w.item("_diffrn_detector");
  w.item("_diffrn_detector_type", 38, "# make or model of detector");
  if (code == 1) {
    // Unlike the other "_pd_" items this one goes through item, so its "?" stands in column 38, in
    // line with the diffraction items around it.
    w.item("_pd_meas_scan_method", 38, "# options are 'step', 'cont',", 42,
           {"# 'tof', 'fixed' or", "# 'disp' (= dispersive)"});
    w.text_field("_pd_meas_special_details", {}, 0, {}, ";  ?");
  }
  w.line(" ");
  if (code == 0) {
    for (const char* n : {"_diffrn_reflns_number", "_diffrn_reflns_av_R_equivalents",
                          "_diffrn_reflns_av_sigmaI/netI", "_diffrn_reflns_theta_min", "_diffrn_reflns_theta_max"})
      w.item(n);
    for (const char* n : {"_diffrn_reflns_theta_full", "_diffrn_measured_fraction_theta_max",
                          "_diffrn_measured_fraction_theta_full"})
      w.item(n, 38, "# Not in version 2.0.1");
    for (const char* n : {"_diffrn_reflns_limit_h_min", "_diffrn_reflns_limit_h_max", "_diffrn_reflns_limit_k_min",
                          "_diffrn_reflns_limit_k_max", "_diffrn_reflns_limit_l_min", "_diffrn_reflns_limit_l_max",
                          "_diffrn_reflns_reduction_process"})
      w.item(n);
    w.line(" ");
    for (const char* n : {"_diffrn_standards_number", "_diffrn_standards_interval_count",
                          "_diffrn_standards_interval_time", "_diffrn_standards_decay_%"})
      w.item(n);
    w.line("loop_");
    // Three indices per standard reflection, matched by the three marks of the row below.
    w.names({"_diffrn_standard_refln_index_h", "_diffrn_standard_refln_index_k", "_diffrn_standard_refln_index_l"});
    w.line("?   ?   ?");
  } else {
    w.line("# The following four items give details of the measured (not processed)");
    w.line("# powder pattern.  Angles are in degrees.");
    w.line(" ");
    for (const char* n : {"_pd_meas_number_of_points", "_pd_meas_2theta_range_min", "_pd_meas_2theta_range_max",
                          "_pd_meas_2theta_range_inc"})
      w.pd_item(n);
    w.line(" ");
    w.line("# The following three items are used for time-of-flight measurements only.");
    w.line(" ");
    // Distance from the source to the specimen.
    const std::string src_to_specimen = std::string("_pd_instr_dist_src/") + "sp" + "ec";
    // The list holds plain pointers, so the string behind src_to_specimen must outlive the loop. A
    // named variable does; a temporary built inside the list would be gone before the first pass.
    for (const char* n : {src_to_specimen.c_str(), "_pd_instr_dist_spec/detc", "_pd_meas_2theta_fixed"})
      w.pd_item(n);
  }

  w.section("# 8. REFINEMENT DATA");
  w.text_field("_refine_special_details");
  if (code == 1) {
    w.line(" ");
    w.line("# Use the next field to give any special details about the fitting of the");
    w.line("# powder pattern.");
    w.line(" ");
    w.text_field("_pd_proc_ls_special_details");
    w.line(" ");
    w.line("# The next three items are given as text.");
    w.line(" ");
    w.pd_item("_pd_proc_ls_profile_function");
    w.pd_item("_pd_proc_ls_background_function");
    w.text_field("_pd_proc_ls_pref_orient_corr");
  }
  w.line(" ");
  if (code == 0) {
    w.item("_reflns_number_total");
    // Column 41 is given explicitly here and on the next item, one to the left of the default 42.
    w.item("_reflns_number_gt", 38, "# Not in version 2.0.1", 41);
    w.item("_reflns_threshold_expression", 38, "# Not in version 2.0.1", 41);
  } else {
    for (const char* n : {"_pd_proc_ls_prof_R_factor", "_pd_proc_ls_prof_wR_factor", "_pd_proc_ls_prof_wR_expected"})
      w.pd_item(n);
    w.line(" ");
    w.line("# The following four items apply to angular dispersive measurements.");
    w.line("# 2theta minimum, maximum and increment (in degrees) are for the ");
    w.line("# intensities used in the refinement.");
    w.line(" ");
    for (const char* n : {"_pd_proc_2theta_range_min", "_pd_proc_2theta_range_max", "_pd_proc_2theta_range_inc",
                          "_pd_proc_wavelength"})
      w.pd_item(n);
    w.line(" ");
    // With the "?" in column 35, column 38 leaves two blanks before the comment. The continuation
    // line uses the same column.
    w.pd_item("_pd_block_diffractogram_id", "# The id used for the block containing", 38,
              {"# the powder pattern profile (section 11)."});
    w.line(" ");
    w.line("# Give appropriate details in the next two text fields.");
    w.line(" ");
    w.pd_item("_pd_proc_info_excluded_regions");
    w.pd_item("_pd_proc_info_data_reduction");
  }
  w.line(" ");
  for (const char* n :
       {"_refine_ls_structure_factor_coef", "_refine_ls_matrix_type", "_refine_ls_R_I_factor",
        "_refine_ls_R_Fsqd_factor", "_refine_ls_R_factor_all", "_refine_ls_R_factor_gt", "_refine_ls_wR_factor_all",
        "_refine_ls_wR_factor_ref", "_refine_ls_goodness_of_fit_all", "_refine_ls_goodness_of_fit_ref",
        "_refine_ls_restrained_S_all", "_refine_ls_restrained_S_obs", "_refine_ls_number_reflns",
        "_refine_ls_number_parameters", "_refine_ls_number_restraints", "_refine_ls_number_constraints",
        "_refine_ls_hydrogen_treatment", "_refine_ls_weighting_scheme", "_refine_ls_weighting_details",
        "_refine_ls_shift/su_max", "_refine_ls_shift/su_mean", "_refine_diff_density_max",
        "_refine_diff_density_min", "_refine_ls_extinction_method", "_refine_ls_extinction_coef",
        "_refine_ls_abs_structure_details", "_refine_ls_abs_structure_Flack", "_refine_ls_abs_structure_Rogers"}) {
    // As string_view, the comparisons below look at the characters. Comparing the char pointers
    // themselves would compare addresses, and the result would not depend on the text.
    const std::string_view nm(n);
    const bool not_v201 = nm == "_refine_ls_R_factor_gt" || nm == "_refine_ls_wR_factor_ref" ||
                          nm == "_refine_ls_goodness_of_fit_ref" || nm == "_refine_ls_shift/su_max" ||
                          nm == "_refine_ls_shift/su_mean";
    // The five names tested above get the version note in the default column 42; the others are
    // written with the "?" alone.
    if (not_v201)
      w.item(nm, 38, "# Not in version 2.0.1");
    else
      w.item(nm);
  }
  w.line(" ");
  w.line("# The following items are used to identify the programs used.");
  w.line(" ");
  for (const char* n : {"_computing_data_collection", "_computing_cell_refinement", "_computing_data_reduction",
                        "_computing_structure_solution", "_computing_structure_refinement",
                        "_computing_molecular_graphics", "_computing_publication_material"})
    w.item(n);
}

// Molecular geometry loops and the closing lines (codes 0 and 1).
void template_tail(Writer& w) {
  w.line(" ");
  w.line("# If the displacement parameters were refined anisotropically");
  w.line("# the U matrices should be given as for single-crystal studies.");
  w.section("# 10. MOLECULAR GEOMETRY");
  w.item("_geom_special_details");
  w.line(" ");
  // Shared by the bond and the contact loop, which have six names each.
  const std::string row6 = "    ?   ?   ?   ?   ?   ?";
  w.line("loop_");
  w.names({"_geom_bond_atom_site_label_1", "_geom_bond_atom_site_label_2", "_geom_bond_site_symmetry_1",
           "_geom_bond_site_symmetry_2", "_geom_bond_distance", "_geom_bond_publ_flag"});
  w.line(row6);
  w.line(" ");
  w.line("loop_");
  w.names({"_geom_contact_atom_site_label_1", "_geom_contact_atom_site_label_2", "_geom_contact_distance",
           "_geom_contact_site_symmetry_1", "_geom_contact_site_symmetry_2", "_geom_contact_publ_flag"});
  w.line(row6);
  w.line(" ");
  // Builds a row of n marks with three blanks between them: marks(3) gives "?   ?   ?". The
  // argument has to equal the number of names in the loop above the row, which is 8 for angles, 10
  // for torsions and 11 for hydrogen bonds.
  auto marks = [](int n) {
    std::string r = "?";
    for (int k = 2; k <= n; ++k) r += "   ?";
    return r;
  };
  w.line("loop_");
  // The empty last argument replaces the default indent, so the names of this loop and of the two
  // after it start in column 1.
  w.names({"_geom_angle_atom_site_label_1", "_geom_angle_atom_site_label_2", "_geom_angle_atom_site_label_3",
           "_geom_angle_site_symmetry_1", "_geom_angle_site_symmetry_2", "_geom_angle_site_symmetry_3", "_geom_angle",
           "_geom_angle_publ_flag"},
          "");
  w.line(marks(8));
  w.line(" ");
  w.line("loop_");
  w.names({"_geom_torsion_atom_site_label_1", "_geom_torsion_atom_site_label_2", "_geom_torsion_atom_site_label_3",
           "_geom_torsion_atom_site_label_4", "_geom_torsion_site_symmetry_1", "_geom_torsion_site_symmetry_2",
           "_geom_torsion_site_symmetry_3", "_geom_torsion_site_symmetry_4", "_geom_torsion",
           "_geom_torsion_publ_flag"},
          "");
  w.line(marks(10));
  w.line(" ");
  w.line("loop_");
  w.names({"_geom_hbond_atom_site_label_D", "_geom_hbond_atom_site_label_H", "_geom_hbond_atom_site_label_A",
           "_geom_hbond_site_symmetry_D", "_geom_hbond_site_symmetry_H", "_geom_hbond_site_symmetry_A",
           "_geom_hbond_distance_DH", "_geom_hbond_distance_HA", "_geom_hbond_distance_DA", "_geom_hbond_angle_DHA",
           "_geom_hbond_publ_flag"},
          "");
  w.line(marks(11));
  w.line(" ");

  w.rule();
  w.line(" ");
  w.rule();
  // Both lines of the note are brought to 78 characters, the width of the rules around them.
  w.line(fixed_text("# Additional structures (last six sections and associated data_? identifiers) ", 78));
  w.line(fixed_text("# may be added at this point.", 78));
  w.rule();
  w.line(" ");
  // Each test line starts with "#", so a CIF reader skips it as a comment.
  w.line("# The following lines are used to test the character set of files sent by     ");
  w.line("# network email or other means. They are not part of the CIF data set.        ");
  w.line("# abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789              ");
  // The backslashes before the quote and before the other backslash are C++ escapes: the file gets
  // one double quote and one backslash.
  w.line("# !@#$%^&*()_+{}:\"~<>?|\\-=[];'`,./ ");
}

}  // namespace

// Opens the file, then writes it from top to bottom. The data line, section 6 up to the cell
// volume and the atom loops come from the arguments for every code; codes 0 and 1 add the
// template_ blocks around them, whose items are left as "?" for the authors to fill in. Returns
// io_ok, or the status of the failure, in which case the error text of the structure files module
// is set too.
int Write_CIF_Structure(std::string_view filename, int code, std::string_view block_name, const Cell_Type& cell,
                        const Space_Group_Type& spg, const Atom_List_Type& atoms) {
  // The error pair is set on a failure only; a successful write leaves it
  // as the caller had it.
  if (code < 0 || code > 2) {
    // The code is checked before the file is opened, so a wrong code leaves an existing file of
    // that name as it was.
    set_structfiles_error(" Write_CIF_Structure: unknown variant code " + std::to_string(code) +
                          " (0: single crystal, 1: powder, 2: structural data only)");
    return io::io_bad_value;
  }
  const std::string name(trimmed(filename));
  // A connection of the process to this very file is closed first and its
  // unit reused; otherwise the first free unit.  No other file is touched.
  const int lun = structure_files_detail::unit_for_file(name);
  // A negative number means that no unit was available. Nothing has been opened yet, so there is
  // nothing to close.
  if (lun < 0) {
    set_structfiles_error(" Write_CIF_Structure: no free unit to open " + std::string(trimmed(filename)));
    return io::io_open_failed;
  }
  io::OpenSpec how;
  // The contents of an existing file of this name are given up at this point; a later write
  // failure does not bring them back.
  how.status = io::FileStatus::Replace;
  how.action = io::FileAction::Write;
  int ios = io::open_unit(lun, name, how);
  if (ios != io::io_ok) {
    set_structfiles_error(" Error opening the CIF file " + name + ": " + io::iostat_text(ios));
    return ios;
  }

  // The inner braces start the line writer on the opened unit. From here to close_unit there is no
  // return: a write failure is kept in w.out.ios while the remaining calls go on. An early return
  // added in between would have to close the unit itself.
  Writer w{{lun}};
  if (code == 2) {
    // Three comment lines replace the whole head. No data item comes before the data line in this
    // form, so it needs no data_global block.
    w.line(std::string(66, '#'));
    w.line("###    CIF file from Korvlib, contains only structural data    ###");
    w.line(std::string(66, '#'));
  } else {
    template_head(w, code);
  }
  w.line(" ");
  // A block name is one word: the blanks of a title given as the name
  // become underscores, so that readers take the block.
  std::string bn(trimmed(block_name));
  // Leading blanks and tabs are dropped first, as they would otherwise turn into underscores. If
  // the name has no other characters, the search gives npos; the limit to the size then erases all
  // of it, and the empty name leads to data_? below. With blanks around it, "  My title " becomes
  // data_My_title.
  bn.erase(0, std::min(bn.find_first_not_of(" \t"), bn.size()));
  for (char& c : bn)
    if (c == ' ' || c == '\t') c = '_';
  w.line(bn.empty() ? std::string("data_?") : "data_" + bn);
  w.line(" ");
  if (code != 2) template_chemical(w);

  w.section(code == 1 ? "# 6. POWDER SPECIMEN AND CRYSTAL DATA" : "# 6. CRYSTAL DATA");
  // Filling to 37 characters puts the value in column 38, the same column as in the template
  // items.
  w.line(padded("_symmetry_cell_setting", 37) + "?");
  // The quotes are needed because symbols contain blanks: P 21/c without them would be read as two
  // values. A blank symbol gives the empty value ''.
  w.line(padded("_symmetry_space_group_name_H-M", 37) + "'" + std::string(trimmed(spg.HM_Symbol)) + "'");
  w.line(padded("_symmetry_space_group_name_Hall", 37) + "'" + std::string(trimmed(spg.Hall_Symbol)) + "'");
  w.line(" ");
  w.line("loop_");
  w.line("    _symmetry_equiv_pos_as_xyz   #<--must include 'x,y,z'");
  // The smaller of the two counts is used, so a multiplicity larger than the list of operator
  // texts does not lead to an index past its end. The list is numbered from 1.
  const int nops = std::min(spg.Multiplicity, spg.SymopSymb.size());
  for (int i = 1; i <= nops; ++i) w.line("'" + std::string(trimmed(spg.SymopSymb(i))) + "'");
  w.line(" ");
  const char* cell_names[6] = {"_cell_length_a", "_cell_length_b", "_cell_length_c",
                               "_cell_angle_alpha", "_cell_angle_beta", "_cell_angle_gamma"};
  // k runs through three lengths, then three angles, while the name array starts at 0. For k = 5
  // the name is cell_names[4], _cell_angle_beta, and the value is cell_ang(2).
  for (int k = 1; k <= 6; ++k) {
    const float v = k <= 3 ? cell.cell_len(k) : cell.cell_ang(k - 3);
    const float s = k <= 3 ? cell.len_sigma(k) : cell.ang_sigma(k - 3);
    // adjustl and trimmed remove the leading blank that num_text may keep, so the six values all
    // start in column 38.
    w.line(padded(cell_names[k - 1], 37) + std::string(trimmed(adjustl(num_text(v, s)))));
  }
  // The number is right-justified in columns 32 to 45. A volume from 100 to 999.9999 takes eight
  // characters and so starts in column 38, in line with the cell values; a larger one starts
  // further left. No deviation is written for it.
  w.line(padded("_cell_volume", 31) + io::fmt("(f14.4)", cell.cell_vol));
  if (code != 2) template_experiment(w, code);

  w.section("# 9. ATOMIC COORDINATES AND DISPLACEMENT PARAMETERS");
  w.line("loop_");
  // Together with the two lines after this list the loop has eight names. The row built for each
  // atom below must supply eight values in the same order: label, x, y, z, U, occupancy,
  // displacement type, type symbol.
  for (const char* n : {"_atom_site_label", "_atom_site_fract_x", "_atom_site_fract_y", "_atom_site_fract_z",
                        "_atom_site_U_iso_or_equiv", "_atom_site_occupancy"})
    w.line(std::string("    ") + n);
  w.line(padded("    _atom_site_adp_type", 37) + "# Not in version 2.0.1");
  w.line("    _atom_site_type_symbol");

  // Limits the loop to the atoms that are really stored, should natoms be larger than the array.
  const int n = std::min(atoms.natoms, atoms.atom.size());
  // Numbers of the atoms that also need a row in the anisotropic loop. They are collected now
  // because that loop can start only after the present one is complete.
  std::vector<int> aniso;
  const double eight_pi2 = 8.0 * std::numbers::pi * std::numbers::pi;
  for (int i = 1; i <= n; ++i) {
    const Atom_Type& a = atoms.atom(i);
    std::string row = " " + loop_word(trimmed(a.label));
    for (int k = 1; k <= 3; ++k) row += " " + num_text(a.x(k), a.x_std(k));
    const std::string th = l_case(trimmed(a.th_type));
    // In CIF "." means not applicable and "?" means unknown. An atom keeps both when its th_type
    // is neither "isotr" nor "aniso", or when atom_u does not know its parameter type, so the row
    // still has its eight values.
    std::string adp = ".";
    std::string utext = "?";
    if (th == "isotr") {
      // The file gives U and the atom holds B, so value and deviation are divided by 8 pi^2: a
      // biso of 0.5 is written as a U of about 0.0063.
      utext = num_text(static_cast<float>(a.biso / eight_pi2), static_cast<float>(a.biso_std / eight_pi2));
      adp = "Uiso";
    } else if (th == "aniso") {
      Vec<float, 6> u{}, s{};
      if (atom_u(a, cell, u, s)) {
        // The mean of the diagonal terms, written without a deviation.
        utext = num_text((u(1) + u(2) + u(3)) / 3.0f, 0.0f);
        adp = "Uani";
        // Reached only after atom_u has succeeded, which the second loop relies on.
        aniso.push_back(i);
      }
    }
    row += " " + utext;
    // Site occupancy: occ x M / m.
    const float f = a.mult >= 1 ? static_cast<float>(spg.Multiplicity) / static_cast<float>(a.mult) : 1.0f;
    // With a group multiplicity of 8 and a site multiplicity of 4, a stored occ of 0.5 is written
    // as 1. The deviation is scaled by the same factor. An atom with a multiplicity below 1 keeps
    // its occ unchanged, which also avoids a division by zero.
    row += " " + num_text(a.occ * f, a.occ_std * f);
    row += " " + adp + " " + type_symbol(a);
    w.line(row);
  }

  // A CIF loop needs at least one row, so the header is left out when no atom qualifies.
  if (!aniso.empty()) {
    w.line(" ");
    w.line("loop_");
    // The U names follow the storage order of the six terms: the diagonal 11, 22, 33 first, then
    // 12, 13, 23. The loop over k below writes them in that order, so names and storage must be
    // changed together.
    for (const char* nm : {"_atom_site_aniso_label", "_atom_site_aniso_U_11", "_atom_site_aniso_U_22",
                           "_atom_site_aniso_U_33", "_atom_site_aniso_U_12", "_atom_site_aniso_U_13",
                           "_atom_site_aniso_U_23", "_atom_site_aniso_type_symbol"})
      w.line(std::string("    ") + nm);
    for (int i : aniso) {
      const Atom_Type& a = atoms.atom(i);
      Vec<float, 6> u{}, s{};
      // The result needs no test, since the list holds just those atoms for which the same call
      // succeeded above. The deviations, not used for the mean value, are written here.
      atom_u(a, cell, u, s);
      std::string row = " " + loop_word(trimmed(a.label));
      for (int k = 1; k <= 6; ++k) row += " " + num_text(u(k), s(k));
      row += "  " + type_symbol(a);
      w.line(row);
    }
  }

  if (code != 2) template_tail(w);

  // The unit is closed even after a failed write, so that it does not stay in use.
  ios = io::close_unit(lun);
  // A write failure comes first in time and replaces the status of the close. If the writes went
  // well, a failure of the close itself is still reported.
  if (w.out.ios != io::io_ok) ios = w.out.ios;
  if (ios != io::io_ok) set_structfiles_error(" Error writing the CIF file " + name + ": " + io::iostat_text(ios));
  return ios;
}

}  // namespace korv
