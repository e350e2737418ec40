// Powder profile CIF of a pattern: identification block, instrument and
// specimen template, agreement factors, the profile point by point and the
// reflections of all phases (powder dictionary, Toby, International Tables
// Vol. G, 2.5).
#include <algorithm>
#include <cmath>
#include <string>

#include "korv_io_line_writer.h"
#include "korv_io_replace.h"
#include "korv_io_units.h"
#include "korv_string_utilities.h"
#include "korv_text.h"
#include "refine_exports.h"
#include "refine_output_internal.h"
#include "refine_output_names.h"
#include "refine_profile_reflections.h"
#include "refine_profile_tof.h"
#include "refine_reflections.h"
#include "refine_run_arrays.h"
#include "refine_file_codes.h"

namespace refine {

namespace io = korv::io;
using namespace output_detail;

namespace {

// Receives a file that no unit holds yet. end_block leaves it connected here, so a later call with
// the same name finds it through unit_holding and appends; a call with a new name closes this unit
// first.
constexpr int Unit_Profile_Cif = 61;

// Pads with blanks up to n characters and never cuts: a longer text comes back whole, so a width
// is a minimum only.
std::string padded(const std::string& s, size_t n) { return s.size() >= n ? s : s + std::string(n - s.size(), ' '); }

// Tells whether x lies in an excluded region, both limits included: with a region from 20 to 25, x
// = 20 and x = 25 are out as well. The count is capped by the size of LowT, so a larger Nex does
// not index past the list.
bool excluded(const Refine_Pattern_Type& pat, float x) {
  for (int e = 1; e <= std::min(pat.Nex, pat.LowT.size()); ++e)
    if (x >= pat.LowT(e) && x <= pat.HighT(e)) return true;
  return false;
}

// The unit that holds the file of this name open, 0 when none does.
int unit_holding(const std::string& name) {
  for (int u = 1; u <= 499; ++u) {
    // The standard units are passed over, so the caller never closes or reopens them as a CIF
    // file.
    if (u == io::stdin_unit || u == io::stdout_unit || !io::unit_connected(u)) continue;
    const std::string held = io::unit_name(u);
    // The plain comparison comes first; same_file then also accepts a file whose name was given in
    // another spelling.
    if (held == name || io::same_file(held, name)) return u;
  }
  return 0;
}

// The end of a block: the file stays connected, so that the next block of
// the same name is appended to it.  A block written anew is first closed,
// which puts the whole file in its place, and the unit opened again at its
// end; an appended one is flushed.
void end_block(int unit, const std::string& name, int ios, bool appended) {
  // After a write error the unit goes to Close_Output together with the error code and is not
  // opened again, so nothing is appended behind a broken block.
  if (ios != io::io_ok) {
    Close_Output(unit, name, ios);
    return;
  }
  if (appended) {
    // If the flush fails the unit is closed, and unit_holding no longer finds the file on the next
    // call.
    if (io::flush_unit(unit) != io::io_ok) Close_Run_Unit(unit);
    return;
  }
  if (!Close_Output(unit, name, ios)) return;
  io::OpenSpec again;
  // Old, because the file has just been written and closed; Append, because the next block must
  // follow this one and not overwrite it.
  again.status = io::FileStatus::Old;
  again.action = io::FileAction::Write;
  again.position = io::FilePosition::Append;
  io::open_unit(unit, name, again);
}

}  // namespace

// Writes one data block for pattern n, from top to bottom in a single pass. The unit is chosen
// first: the one that already holds the file, or unit 61. The lines then go through one
// Line_Writer, whose error state is handed to end_block at the end, which also decides how the
// file stays open. n = 0 gives the block head alone; any other n outside the patterns returns
// before a file is touched.
void Write_Profile_CIF(const std::string& name, int n) {
  if (n < 0 || n > Job.Patterns.size()) return;
  // A file of this name still open is closed and opened again at its end;
  // any other goes on unit 61, replaced.
  int unit = unit_holding(name);
  // Recorded before unit may be set to 61 below, since end_block needs to know later which of the
  // two ways the file was opened.
  const bool appended = unit != 0;
  if (appended) {
    Close_Run_Unit(unit);
    if (!Open_Output_Or_Stop(unit, name, io::FileStatus::Unknown, io::FilePosition::Append)) return;
  } else {
    unit = Unit_Profile_Cif;
    Close_Run_Unit(unit);
    if (!Open_Output_Or_Stop(unit, name)) return;
  }
  io::Line_Writer out{unit};
  // Width 0 writes the line as it is; any other width pads it to at least that many characters.
  auto put = [&](const std::string& l, size_t width = 0) { out.put(width ? padded(l, width) : l); };
  const std::string eq = "#" + std::string(46, '=');
  put(" ");
  put(eq);
  std::string l = "# Powder diffraction pattern number ";
  Append_I(l, n, 3);
  put(l);
  put(eq);
  put(" ");
  // The data-file code (the data file's name without extension), made a
  // CIF name: a blank, a quote or a hash would end or comment it out.
  std::string block(Data_File_Code(n));
  // Only these five characters are replaced, one for one: "run 5#a" becomes "run_5_a".
  for (char& c : block)
    if (c == ' ' || c == '\t' || c == '\'' || c == '"' || c == '#') c = '_';
  if (!block.empty()) {
    put("data_" + block);
    put(" ");
    put("_pd_block_id    " + block);
  } else {
    put("data_profile");
    put(" ");
    put("_pd_block_id      ?");
  }
  // Only n = 0 gets here, as negative numbers were turned away above. The return must come before
  // Job.Patterns(n), because patterns are numbered from 1.
  if (n < 1) {
    end_block(unit, name, out.ios, appended);
    return;
  }
  const Refine_Pattern_Type& pat = Job.Patterns(n);
  const Pattern_Agreement agreement = Agreement_Of_Pattern(n);
  // Instrument and specimen template.
  const size_t W = 92;
  // Puts the "?" (value unknown) in column col: for the default 32 the item fills a field of 31.
  // An item too long for its field still gets one blank before the "?", as CIF needs a separator
  // between name and value.
  auto q = [&](const std::string& item, size_t col = 32) { put(korv::fixed_text(item, std::max(col - 1, item.size() + 1)) + "?", W); };
  // A CIF text field: it opens with a semicolon in the first column and ends at the next line that
  // starts with one, so neither semicolon may be indented.
  auto text = [&](const std::string& item, const char* first = "; ?") {
    put(item, W);
    put(first, W);
    put(";", W);
  };
  put("#" + std::string(78, '='), W);
  put("# 9. INSTRUMENT CHARACTERIZATION", W);
  put(" ", W);
  text("_exptl_special_details");
  put(" ", W);
  put("# if regions of the data are excluded, the reason(s) are supplied here:", W);
  text("_pd_proc_info_excluded_regions");
  put(" ", W);
  put("# The following item is used to identify the equipment used to record the", W);
  put("# powder pattern when the diffractogram was measured at a laboratory other", W);
  put("# than the authors' home institution, e.g. when neutron or synchrotron", W);
  put("# radiation is used.", W);
  text("_pd_instr_location");
  put("_pd_calibration_special_details           # description of the method used", W);
  put("                                          # to calibrate the instrument", W);
  put("; ?", W);
  put(";", W);
  put(" ", W);
  for (const char* i : {"_diffrn_ambient_temperature", "_diffrn_source", "_diffrn_source_target", "_diffrn_source_type"})
    q(i);
  put("_diffrn_measurement_device_type ?", W);
  q("_diffrn_detector");
  put(korv::fixed_text("_diffrn_detector_type", 31) + "?   # make or model of detector", W);
  put(" ", W);
  put(korv::fixed_text("_pd_meas_scan_method", 31) + "?   # options are 'step', 'cont',", W);
  put(std::string(35, ' ') + "# 'tof', 'fixed' or", W);
  put(std::string(35, ' ') + "# 'disp' (= dispersive)", W);
  text("_pd_meas_special_details", ";  ?");
  put(" ", W);
  put("#  The following items are used to identify the programs used.", W);
  q("_computing_data_collection", 35);
  q("_computing_data_reduction", 35);
  put(" ", W);
  put("# Describe any processing performed on the data, prior to refinement.", W);
  put("# For example: a manual Lp correction or a precomputed absorption correction", W);
  q("_pd_proc_info_data_reduction", 35);
  put(" ", W);
  put("# The following item is used for angular dispersive measurements only.", W);
  q("_diffrn_radiation_monochromator", 35);
  put(" ", W);
  put("# The following items are used to define the size of the instrument.", W);
  put("# Not all distances are appropriate for all instrument types.", W);
  for (const char* i : {"_pd_instr_dist_src/mono", "_pd_instr_dist_mono/spec", "_pd_instr_dist_src/spec",
                        "_pd_instr_dist_spec/anal", "_pd_instr_dist_anal/detc", "_pd_instr_dist_spec/detc"})
    q(i, 35);
  put(" ", W);
  put("# 10. Specimen size and mounting information", W);
  put("# The next three fields give the specimen dimensions in mm.  The equatorial", W);
  put("# plane contains the incident and diffracted beams.", W);
  put(korv::fixed_text("_pd_spec_size_axial", 34) + "?   # perpendicular to equatorial plane", W);
  put(korv::fixed_text("_pd_spec_size_equat", 34) + "?   # parallel to scattering vector in transmission", W);
  put(korv::fixed_text("_pd_spec_size_thick", 34) + "?   # parallel to scattering vector in reflection", W);
  put(" ", W);
  put("_pd_spec_mounting                         # This field should be", W);
  put("                                          # used to give details of the", W);
  put("                                          # container.", W);
  put("; ?", W);
  put(";", W);
  put(korv::fixed_text("_pd_spec_mount_mode", 34) + "?   # options are 'reflection'", W);
  put(std::string(38, ' ') + "# or 'transmission'", W);
  put(korv::fixed_text("_pd_spec_shape", 34) + "?   # options are 'cylinder'", W);
  put(std::string(38, ' ') + "# 'flat_sheet' or 'irregular'", W);
  // Radiation.
  put("     ");
  // Codes 0 and 2 are x-rays, 1 and 3 neutrons, 4 and -4 electrons. Any other code leaves the item
  // out.
  if (pat.Job == 0 || pat.Job == 2) put("_diffrn_radiation_probe                x-rays ");
  else if (pat.Job == 1 || pat.Job == 3) put("_diffrn_radiation_probe                neutrons ");
  else if (std::abs(pat.Job) == 4) put("_diffrn_radiation_probe                electrons ");
  // A wavelength is given only for patterns in 2theta (Uni 0); the other two scales, d from time
  // of flight and energy, have none to state.
  if (pat.Uni == 0) {
    l = korv::fixed_text("_diffrn_radiation_wavelength", 36);
    Append_F(l, pat.Pattern_Lambda(1), 10, 4);
    put(l);
  }
  put("     ");
  // Agreement factors.
  auto value = [&](const char* item, size_t w, double v) {
    std::string s = korv::fixed_text(item, w);
    Append_F(s, v, 12, 4);
    put(s);
  };
  put("#  The following profile R-factors are NOT CORRECTED for background");
  put("#  The sum is extended to all non-excluded points.");
  put("#  These are the current CIF standard");
  put(" ");
  value("_pd_proc_ls_prof_R_factor", 35, agreement.Rp);
  value("_pd_proc_ls_prof_wR_factor", 35, agreement.Rwp);
  value("_pd_proc_ls_prof_wR_expected", 35, agreement.Rexp);
  put(" ");
  put("#  The following profile R-factors are CORRECTED for background");
  put("#  The sum is extended to all non-excluded points.");
  put("#  These items are not in the current CIF standard, but are defined above");
  put(" ");
  value("_pd_proc_ls_prof_cR_factor", 36, agreement.Rp_Conv);
  value("_pd_proc_ls_prof_cwR_factor", 36, agreement.Rwp_Conv);
  value("_pd_proc_ls_prof_cwR_expected", 36, agreement.Rexp_Conv);
  put(" ");
  put("#  The following items are not in the CIF standard, but are defined above");
  put(" ");
  value("_pd_proc_ls_prof_chi2", 32, agreement.Chi2);
  value("_pd_proc_ls_prof_echi2", 32, agreement.Chi2_Bragg);
  // Refinement method.
  put("  ");
  put("_pd_proc_ls_background_function", 34);
  put(";   Pravelin Background function number  ");
  put(";", 79);
  put(" ", 79);
  put("_exptl_absorpt_process_details", 79);
  put(";   Pravelin Absorption/surface roughness correction    ");
  put(" No correction is applied ?.", 79);
  put(";", 79);
  put(" ", 79);
  put("_pd_proc_ls_profile_function", 79);
  put(";", 79);
  put(";", 79);
  put("_pd_proc_ls_peak_cutoff 0.00500", 79);
  put("_pd_calc_method  \"   Rietveld Refinement\" ");
  put(" ", 79);
  put("#---- raw/calc data loop -----   ");
  // The zero shift is subtracted from measured positions to give corrected ones, here in the
  // ranges and again in the point loop.
  const float zero = pat.Pattern_Values(Pattern_Slot_Zero);
  if (pat.Uni == 0) {
    auto range = [&](const char* item, double v) {
      std::string s = korv::fixed_text(item, 26);
      Append_F(s, v, 14, 6);
      put(s);
    };
    range("_pd_meas_2theta_range_min", pat.Thmin);
    range("_pd_meas_2theta_range_max", pat.Thmax);
    range("_pd_meas_2theta_range_inc", pat.Step);
    // The processed range is the measured one moved by the zero shift: Thmin 10 with a zero of
    // 0.05 gives 9.95. The step is a difference of positions and does not change.
    range("_pd_proc_2theta_range_min", pat.Thmin - zero);
    range("_pd_proc_2theta_range_max", pat.Thmax - zero);
    range("_pd_proc_2theta_range_inc", pat.Step);
  }
  // Point loop.
  put(" ");
  put("loop_");
  put("_pd_proc_point_id");
  // The name of the second column must follow the same choice on Uni as the value written in the
  // point loop. The five names here stand in the order in which each record appends its values.
  put(pat.Uni == 0 ? "_pd_proc_2theta_corrected   " : pat.Uni == 1 ? "_pd_proc_d_spacing " : "_pd_proc_energy_incident  ");
  put("_pd_proc_intensity_total");
  put("_pd_calc_intensity_total");
  put("_pd_proc_intensity_bkg_calc");
  put(" ");
  const float dzero = pat.Pcr.IRF_Zero;
  // The slope from d to time of flight is the pattern's own value plus that of the instrument
  // file, just as the zero is made of zero and dzero.
  const float dtt1 = pat.Pattern_Values(Pattern_Slot_Dtt1) + pat.Pcr.IRF_Dtt1;
  // Capped by the rows of TXV and Y, so that a larger NPTS does not read past these arrays.
  const int npts = std::min({pat.NPTS, Run_Arrays.TXV.rows(), Run_Arrays.Y.rows()});
  int written = 0;
  std::string line, sd(30, ' ');
  line.reserve(160);
  for (int i = 1; i <= npts; ++i) {
    const float x = Run_Arrays.TXV(i, n);
    // An excluded point is left out but keeps its number: with point 3 excluded the ids run 1, 2,
    // 4, and written counts three.
    if (excluded(pat, x)) continue;
    line.clear();
    Append_I(line, i, 6);
    line += "   ";
    if (pat.Uni == 0) {
      Append_F(line, x - zero, 8, 4);
    } else if (pat.Uni == 1) {
      // Inverts the linear relation t = zero + dzero + dtt1 d: t = 10010, zeros 10 and 0 and dtt1
      // = 5000 give d = 2.0000. A zero slope gives 0 instead of a division by zero.
      Append_F(line, dtt1 != 0.0f ? (x - zero - dzero) / dtt1 : 0.0f, 8, 4);
    } else {
      // Energy in its own, wider field.
      Append_F(line, (x - zero) * 1000.0, 15, 4);
    }
    // Leaves three blanks before the intensity: 6 + 3 + 8 = 17 characters become 20, and the wider
    // energy record of 24 becomes 27.
    line.resize(std::max<size_t>(line.size() + 3, 20), ' ');
    // The buffer is reused for every point, so it is blanked first; otherwise remains of a longer
    // number could follow a shorter one. Only its part up to the last non-blank is copied.
    sd.assign(30, ' ');
    // The deviation is the square root of the variance; a negative variance counts as 0, which
    // keeps NaN out of the file.
    korv::setnum_std(Run_Arrays.Y(i, n), std::sqrt(std::max(0.0f, Run_Arrays.VAR(i, n))), sd);
    line.append(sd, 0, static_cast<size_t>(korv::len_trim(sd)));
    line += ' ';
    Append_F(line, Run_Arrays.YC(i, n), 18, 4);
    Append_F(line, Run_Arrays.BK(i, n), 18, 4);
    // a record of 132 characters, trailing blanks included
    if (line.size() < 132) line.resize(132, ' ');
    out.put(line);
    ++written;
  }
  // A new data name ends the loop, so the count can follow the points directly. It holds the
  // records written, not NPTS.
  l = "_pd_proc_number_of_points";
  Append_I(l, written, 7);
  put(l);
  // Reflection loop.
  put(" ");
  put("loop_", 31);
  for (const char* i : {"_refln_index_h", "_refln_index_k", "_refln_index_l", "_refln_mult", "_pd_refln_phase_id",
                        "_refln_observed_status", "_refln_F_squared_meas", "_refln_F_squared_calc",
                        "_refln_phase_calc", "_refln_d_spacing"})
    put(std::string("      ") + i, 31);
  int nref = 0;
  // The reflections of all phases share one list per pattern, so its length is the sum of the
  // phase counts. Negative counts add nothing, and the sum is capped by the rows of IREFS.
  for (int k = 1; k <= Job.Phases.size(); ++k) nref += std::max(0, pat.Phase(k).Phase_Ref_Count);
  nref = std::min(nref, Run_Arrays.IREFS.rows());
  for (int j = 1; j <= nref; ++j) {
    const Reflection_Code_Parts c = Unpack_Reflection_Code(Run_Arrays.IREFS(j, n));
    // Reflections whose code carries another w are skipped.
    if (c.w != 1) continue;
    const float p = Run_Arrays.REFS(j, 2, n);
    // This test applies only when the pattern has excluded regions; without them the list is not
    // cut at the range limits. The limits are moved by the zero shift, like the processed range
    // above.
    if (pat.Nex > 0 && (excluded(pat, p) || p < pat.Thmin - zero || p > pat.Thmax - zero)) continue;
    line.clear();
    // A phase number outside the list leaves ph null, and the reflection is then written with its
    // integer indices.
    const Refine_Phase_Type* ph = c.phase >= 1 && c.phase <= Job.Phases.size() ? &Job.Phases(c.phase) : nullptr;
    const int ivk = Run_Arrays.IHKL(j, n);
    // For a phase with propagation vectors the indices are h + k, written with two decimals: h = 1
    // with a component 0.5 gives 1.50. A vector number of 0 or beyond the table means a
    // fundamental reflection here, with integers.
    if (ph && ph->Nvk != 0 && ivk >= 1 && ivk <= ph->Kvec_Values.rows()) {
      Append_F(line, c.h + ph->Kvec_Values(ivk, 1), 7, 2);
      Append_F(line, c.k + ph->Kvec_Values(ivk, 2), 7, 2);
      Append_F(line, c.l + ph->Kvec_Values(ivk, 3), 7, 2);
    } else {
      Append_I(line, c.h, 4);
      Append_I(line, c.k, 4);
      Append_I(line, c.l, 4);
    }
    Append_I(line, Run_Arrays.MLT(j, n), 3);
    Append_I(line, c.phase, 3);
    // Every reflection listed is marked "o", observed. The values of a record keep the order of
    // the ten names above.
    line += "  o  ";
    Append_F(line, Run_Arrays.FOBS(j, n), 14, 4);
    Append_F(line, Run_Arrays.FF(j, n), 14, 4);
    // From radians to degrees: 3.14159 becomes 180.00.
    Append_F(line, Run_Arrays.FHASEN(j, n) * 57.29578, 8, 2);
    Append_F(line, Run_Arrays.REFS(j, 4, n), 10, 5);
    out.put(line);
  }
  put(" ");
  put("# The following lines test the character set of files sent by network");
  put("# e-mail or other means; they are not part of the CIF data set.");
  put("# abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789");
  put("# !@#$%^&*()_+{}:\"~<>?|\\-=[];'`,./");
  // Has to come after the last line, since out.ios then covers the whole block and decides whether
  // the file is opened again for a next one.
  end_block(unit, name, out.ios, appended);
}

}  // namespace refine
