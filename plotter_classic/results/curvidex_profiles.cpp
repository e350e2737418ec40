/*
 * Reads calculated-profile files of several programs into one curve layout: observed, calculated
 * and difference in curves 1 to 3, tick positions or a background in curve 4, with the records of
 * the ticks in H_ref. lecture_rietveld_file clears command.read_ok, raises the curve counters,
 * hands the file to a reader by format_to_read, and puts the counters back if the flag is still
 * false afterwards. The readers ask verif_allocate_xy and verif_allocate_reflexions for room
 * before they write a row. Once the points are in, the view is framed on curve 1 and the
 * difference curve and ticks are placed. Store arrays are indexed from 1, the vectors of file
 * lines from 0.
 */
#include "curvidex_profiles.h"
#include "curvidex_format.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>
#include <span>
#include <string>
#include <system_error>
#include <vector>

#include "korv_diffraction_patterns.h"
#include "korv_gui.h"
#include "korv_io_format.h"
#include "korv_io_units.h"
#include "korv_os.h"
#include "korv_text.h"
#include "curvidex_cif_profiles.h"
#include "curvidex_readers.h"
#include "curvidex_shifts.h"
#include "curvidex_results_internal.h"
#include "refine_prf_reader.h"
#include "korv_file_names.h"

namespace curvidex_classic {

using namespace results_detail;

namespace {

constexpr const char* Message_Title = "Curvidex message: ";
constexpr const char* Warning_Title = "Curvidex warning!";

// A line goes out only when logging is switched on and the log sink is set; with either missing it
// is dropped without notice.
void log_line(const curvidex_params& p, const Report_Sinks& out, const std::string& line) {
  if (p.state.dirs.log_enabled && out.log) out.log(line);
}

// The read error of a step: the box titled with the file, read_ok false.
void read_error(curvidex_params& p, const Report_Sinks& out, const std::string& message) {
  // The status is raised before the report and read_ok is cleared after it, so the step counts as
  // failed whatever gestion_des_erreurs leaves in that flag.
  p.state.command.io_status = 1;
  gestion_des_erreurs(p, p.state.results.file_to_read, out, message);
  p.state.command.read_ok = false;
}

// Copies the rows of a store array into a larger one, by columns.
void grow_rows(Array2<float>& a, int rows) {
  // The new rows start at 0 and the column count is kept. The copy runs over all the old rows, so
  // rows must not be less than a.rows(). The old array is replaced once the copy is complete; an
  // allocation that throws leaves it as it was.
  Array2<float> b(rows, a.cols(), 0.0f);
  for (int j = 1; j <= a.cols(); ++j)
    for (int i = 1; i <= a.rows(); ++i) b(i, j) = a(i, j);
  a = std::move(b);
}

// Does nothing when the vector already holds n elements, so it cannot shrink one. Otherwise the
// old values keep their indices and the added elements take fill.
template <class T>
void grow_vector(Array1<T>& a, int n, const T& fill) {
  if (a.size() >= n) return;
  Array1<T> b(n, fill);
  for (int i = 1; i <= a.size(); ++i) b(i) = a(i);
  a = std::move(b);
}

// Writes the three flags together, so that a change of kind leaves no flag of the previous file
// set. corrected and curve_constants choose their formulas from these flags, which is why the
// readers call this before they fill the store.
void set_kind(curvidex_params& p, bool cw, bool tof, bool energy) {
  p.state.x.two_theta_data = cw;
  p.state.x.tof_data = tof;
  p.state.x.energy_data = energy;
}

// The profile kinds as the pattern arithmetic reads them (difference and
// tick layout, X-space conversions).
void profile_kinds_to_arith(curvidex_params& p) {
  p.arith.single_crystal_profile = p.state.kind.sx_prf_file;
  p.arith.gr_profile = p.state.results.pdf_prf;
  p.arith.xnd_reflections = p.state.kind.xnd_data_read;
}

// The kinds are copied to the arithmetic state first because the placement depends on them. A
// callback in io replaces position_y3y4 altogether; the two are not run one after the other.
void place(curvidex_params& p, const Profile_Io& io) {
  profile_kinds_to_arith(p);
  if (io.place_difference_and_ticks)
    io.place_difference_and_ticks(p);
  else
    position_y3y4(p);
}

// Title line: prf_title, prf_cell_text and prf_spgr_text.
void title_texts(curvidex_params& p, std::string line1) {
  // For "LaB6 CELL: 4.15 SPGR: P m -3 m" the three texts are "LaB6", "4.15" and "P m -3 m". The
  // line is cut to 256 characters before the search. Without "CELL:" the title text is empty, and
  // the cell and space group are filled only when both marks are there with "CELL:" first.
  Result_Files_State& r = p.state.results;
  if (line1.size() > 256) line1.resize(256);
  const size_t cell = line1.find("CELL:");
  const size_t spgr = line1.find("SPGR:");
  r.prf_title = cell == std::string::npos ? std::string() : trim(line1.substr(0, cell)).substr(0, 128);
  r.prf_cell_text.clear();
  r.prf_spgr_text.clear();
  // Both texts are cleared beforehand, so a line without the marks does not keep those of the
  // previous file. The offset 5 steps over the mark itself, which has five characters in both
  // cases.
  if (cell != std::string::npos && spgr != std::string::npos && cell < spgr) {
    r.prf_cell_text = trim(line1.substr(cell + 5, spgr - cell - 5)).substr(0, 64);
    r.prf_spgr_text = trim(line1.substr(spgr + 5)).substr(0, 64);
  }
}

// The classic correction of one position, by the kind of data.
float corrected(const curvidex_params& p, float x) {
  // Depends on the kind flags and on the three GLB values in results, so both must be set before
  // the first call. Time of flight is tested first, then energy, which takes a plain zero shift;
  // anything else is treated as an angle.
  const Result_Files_State& r = p.state.results;
  if (p.state.x.tof_data) return calcul_tof(x, r.prf_glb1, r.prf_glb8, r.prf_glb9);
  if (p.state.x.energy_data) return x - r.prf_glb1;
  return decalage_angulaire(x, r.prf_glb1, r.prf_glb8, r.prf_glb9);
}

// The hkl text of a label the shared reader built (" (hhhkkklll) ...").
std::string label_hkl(const std::string& label) {
  // Keeps the text from the first "(" to the first ")", brackets included: " (  1  1  0) x" gives
  // "(  1  1  0)". A label without such a pair gives the placeholder, so index_text is not left
  // empty.
  const size_t a = label.find('(');
  const size_t b = label.find(')');
  if (a == std::string::npos || b == std::string::npos || b < a) return "(  ?  ?  ?)";
  return label.substr(a, b - a + 1);
}

// The per-curve constants of curves 1 to 4 from the kind of data.
void curve_constants(curvidex_params& p, float lambda1, float c1, float c2) {
  // Needs the kind flags set. Angular data get the wavelength and keep whatever p1 and p2 held;
  // other data get the two constants and keep the wavelength. The loop stops early when the store
  // has fewer than four curves.
  Pattern_Store_Type& st = p.store;
  for (int c = 1; c <= 4 && c <= st.wavelength.size(); ++c) {
    if (p.state.x.two_theta_data) {
      st.wavelength(c) = lambda1;
    } else {
      st.p1(c) = c1;
      st.p2(c) = c2;
    }
  }
  if (p.state.x.two_theta_data) {
    p.state.results.wavelength_known = true;
    p.plot.wavelength_known = true, p.plot.display_wavelength = lambda1;  // the cursor's d
  } else {
    p.state.results.tof_constants_known = true;
  }
}

// Fills curves 1 to 4 and H_ref from the shared reader's records.
bool fill_powder(curvidex_params& p, const korv::Diffraction_Pattern& pat, const refine::Profile_Info_Type& prf,
                 bool correct_points, bool correct_reflections, const Report_Sinks& out) {
  // The ticks share the rows of X and Y with the points, in column 4, so the room asked for is the
  // larger of the two counts: 3000 points with 3500 reflections need 3500 rows. H_ref is sized by
  // the reflections alone.
  const int npts = pat.npts, nref = prf.nref;
  if (!verif_allocate_xy(p, std::max(npts, nref), out) || !verif_allocate_reflexions(p, nref, out)) {
    p.state.command.read_ok = false;
    return false;
  }
  Pattern_Store_Type& st = p.store;
  // The three curves take the same abscissa, corrected once. The difference is computed here from
  // the observed and calculated values, not taken from the file.
  for (int i = 1; i <= npts; ++i) {
    const float x = correct_points ? corrected(p, pat.x(i)) : pat.x(i);
    st.X(i, 1) = st.X(i, 2) = st.X(i, 3) = x;
    st.Y(i, 1) = pat.y(i);
    st.Y(i, 2) = pat.ycalc(i);
    st.Y(i, 3) = pat.y(i) - pat.ycalc(i);
  }
  for (int r = 1; r <= nref; ++r) {
    const float x = correct_reflections ? corrected(p, prf.refl_pos(r)) : prf.refl_pos(r);
    st.X(r, 4) = x;
    // A layout that gives no levels, or fewer than reflections, gets 0 here. The tick rows are set
    // later, when the caller places the curves.
    st.Y(r, 4) = prf.refl_level.size() >= r ? prf.refl_level(r) : 0.0f;
    Reflection_Record_Type& h = st.H_ref(r);
    // The record is reset before it is filled, so that fields this layout does not supply keep
    // nothing from a file read earlier.
    h = Reflection_Record_Type{};
    h.position = x;
    h.packed_code = prf.refl_code(r);
    h.indicator = prf.refl_kvec(r);
    h.phase = prf.refl_phase(r);
    h.wavelength_index = prf.refl_wave.size() >= r ? prf.refl_wave(r) : 0;
    h.index_text = label_hkl(prf.refl_label(r));
    // The record carries its own wavelength: lambda2 for wavelength index 2, lambda1 for any other
    // index, including the 0 given when the file has no wavelength column.
    h.extra[0] = h.wavelength_index == 2 ? prf.lambda2 : prf.lambda1;
  }
  for (int c = 1; c <= 3; ++c) st.nombre_de_points(c) = npts;
  st.nombre_de_points(4) = nref;
  // Propagation vectors and excluded regions.
  // Each vector's text: the first 30 characters of its line, in brackets.
  const int nph = std::min(prf.nphases, st.vecteur_k.rows());
  size_t line = 0;
  for (int ph = 1; ph <= prf.nphases && ph <= prf.nvk.size(); ++ph)
    for (int j = 1; j <= prf.nvk(ph); ++j, ++line) {
      // A vector without room in the store is passed over, but line still advances with the loop.
      // The texts of the later phases therefore stay matched to their own vectors.
      if (ph > nph || j > st.vecteur_k.cols() || line >= prf.kvec_lines.size()) continue;
      std::string t = prf.kvec_lines[line].substr(0, 30);
      t.resize(30, ' ');
      st.vecteur_k(ph, j) = "[" + t + "]";
    }
  const int nex = std::min(prf.n_excl, st.angle_min_zone_exclue.size());
  // The limits go through the same correction as the points, whatever the two flags of the call
  // say. Regions beyond the size of the arrays are dropped, and the stored count is the reduced
  // one.
  for (int e = 1; e <= nex; ++e) {
    st.angle_min_zone_exclue(e) = corrected(p, prf.excl_min(e));
    st.angle_max_zone_exclue(e) = corrected(p, prf.excl_max(e));
  }
  p.state.drawing.nb_excluded_regions = nex;
  p.state.seq.nb_phases = prf.nphases;
  return true;
}

// The current layouts: kind of data from the space code (or GLB8), the
// constants, the corrected positions, the phases from the tick levels.
void lecture_fichier_prf_3(curvidex_params& p, const korv::Diffraction_Pattern& pat, const refine::Profile_Info_Type& prf,
                     const Report_Sinks& out) {
  Result_Files_State& r = p.state.results;
  // Stored before anything is converted, because corrected reads these three values from results
  // for the points, the ticks and the excluded regions alike.
  r.prf_glb1 = prf.glb1;
  r.prf_glb8 = prf.glb8;
  r.prf_glb9 = prf.glb9;
  // Codes 0, 1 and 2 name angle, time of flight and energy. A negative code means the file gave
  // none, and the size of GLB8 decides: 0.02 sets two_theta_data, 7500 sets tof_data. A code above
  // 2 leaves the kind as it was.
  if (prf.space_code == 0)
    set_kind(p, true, false, false);
  else if (prf.space_code == 1)
    set_kind(p, false, true, false);
  else if (prf.space_code == 2)
    set_kind(p, false, false, true);
  else if (prf.space_code < 0 && prf.glb8 <= 10.0f)
    p.state.x.two_theta_data = true;
  else if (prf.space_code < 0)
    p.state.x.tof_data = true;
  // Comes after the choice of kind, which tells it whether to store the wavelength or the two
  // time-of-flight constants. GLB8 and GLB9 serve as those constants here.
  curve_constants(p, prf.lambda1, prf.glb8, prf.glb9);
  p.state.kind.prf_layout = prf.layout;
  if (!fill_powder(p, pat, prf, true, true, out)) return;
  // Starts at 1, so a reflection whose level lies near no row ends in phase 1. The length is at
  // least 1 even for a file without reflections.
  Array1<int> phase(std::max(prf.nref, 1), 1);
  phases_from_tick_levels(prf.refl_level, prf.nref, prf.nphases, phase);
  // Replaces the phase that fill_powder took from the shared reader. For these layouts the tick
  // level decides which phase a reflection belongs to.
  for (int i = 1; i <= prf.nref; ++i) p.store.H_ref(i).phase = phase(i);
  p.state.command.read_ok = true;
}

// The coded-reflection layout: points corrected, Bragg positions as written.
void lecture_fichier_prf_1(curvidex_params& p, const korv::Diffraction_Pattern& pat, const refine::Profile_Info_Type& prf,
                  const Report_Sinks& out) {
  Result_Files_State& r = p.state.results;
  r.prf_glb1 = prf.glb1;
  r.prf_glb8 = prf.glb8;
  r.prf_glb9 = prf.glb9;
  set_kind(p, true, false, false);
  // The two zeros are not stored: the kind has just been set to angle, and in that case
  // curve_constants writes the wavelength only.
  curve_constants(p, prf.lambda1, 0.0f, 0.0f);
  r.data_wavelength = prf.lambda1;
  p.state.kind.prf_layout = 1;
  // The first flag asks for the correction of the points, the second leaves the tick positions
  // alone. A failed call has already cleared read_ok, so nothing more is needed on the way out.
  if (!fill_powder(p, pat, prf, true, false, out)) return;
  p.state.command.read_ok = true;
}

// Single-crystal reflections by the plot type; each label is the indices
// followed by what its line holds from column 73 on (64 characters).
void lecture_fichier_prf_cristal(curvidex_params& p, const Plot_Settings_Type& s, const korv::Diffraction_Pattern& pat,
                    const refine::Profile_Info_Type& prf, const std::vector<std::string>& lines, const Profile_Io& io) {
  Data_Kind_State& k = p.state.kind;
  if (batch_mode(p)) {
    // In batch mode the setting takes the place of the dialog. Its size picks the plot (2
    // intensity, 3 flipping ratio, any other value F2) and a negative sign asks for sorting: -2 is
    // an intensity plot sorted by X. dialog_ok is set because the callers test it for a cancelled
    // dialog.
    const int t = std::abs(s.sx_prf_mode);
    k.sx_f2_plot = t != 2 && t != 3;
    k.sx_intensity_plot = t == 2;
    k.sx_flipping_plot = t == 3;
    p.state.results.sort_by_x = s.sx_prf_mode < 0;
    p.state.command.dialog_ok = true;
  } else {
    // A missing callback counts as a cancelled dialog. The pattern count then drops to 0, and
    // lecture_rietveld_file recognises the case by dialog_ok.
    p.state.command.dialog_ok = io.select_plot_type && io.select_plot_type(p);
    if (!p.state.command.dialog_ok) {
      p.state.selection.nb_patterns = 0;
      p.state.command.read_ok = false;
      return;
    }
  }
  p.state.seq.nb_phases = 1;
  // Reflections beyond MaxPoints are left out; this reader does not enlarge the limit for them,
  // unlike the powder readers.
  const int n = std::min(pat.npts, std::max(p.dims.MaxPoints, 1));
  if (!verif_allocate_xy(p, n, io.report) || !verif_allocate_reflexions(p, n, io.report)) {
    p.state.command.read_ok = false;
    return;
  }
  Pattern_Store_Type& st = p.store;
  for (int i = 1; i <= n; ++i) {
    float x = pat.x(i);
    // The F2 plot is a single curve, observed value along X and calculated value along Y. The two
    // other plots fill three curves against x, with x also in column 4 for the ticks.
    if (k.sx_f2_plot) {
      st.X(i, 1) = pat.y(i);
      st.Y(i, 1) = pat.ycalc(i);
    } else {
      // The flipping-ratio plot runs along the reflection number, so the value read from the file
      // is replaced by 1, 2, 3 and so on, here and in the record's position.
      if (k.sx_flipping_plot) x = static_cast<float>(i);
      for (int c = 1; c <= 4; ++c) st.X(i, c) = x;
      st.Y(i, 1) = pat.y(i);
      st.Y(i, 2) = pat.ycalc(i);
      st.Y(i, 3) = pat.y(i) - pat.ycalc(i);
    }
    Reflection_Record_Type& h = st.H_ref(i);
    h = Reflection_Record_Type{};
    h.phase = 1;
    h.position = x;
    h.index_text = label_hkl(prf.refl_label(i));
    const size_t line = static_cast<size_t>(i) + 1;  // the reflections start on line 3
    // Column 73 is index 72. A line that ends before it adds nothing to the label; otherwise the
    // trailing blanks are cut and the leading ones stay, which keeps the text apart from the
    // closing bracket.
    if (line < lines.size() && lines[line].size() > 72) {
      std::string rest = lines[line].substr(72, 64);
      const size_t end = rest.find_last_not_of(" \t");
      rest.resize(end == std::string::npos ? 0 : end + 1);
      h.index_text += rest;
    }
  }
  // The counts must be in place before the sort, which takes its length from curve 1 and looks at
  // the count of curve 4 before it touches that column.
  if (k.sx_f2_plot) {
    st.nombre_de_points(1) = n;
  } else {
    for (int c = 1; c <= 4; ++c) st.nombre_de_points(c) = n;
  }
  p.state.command.read_ok = true;
  if (p.state.results.sort_by_x) sort_single_crystal_data(p);
}

// The head of a pair-distribution profile, lines 3 to 6: the message of the
// first that is missing or without its ":", else empty.
std::string pdf_head_error(const std::vector<std::string>& lines) {
  // The checks follow the order of the file, so the message names the first line at fault. The two
  // legend lines need only exist: a file of four lines, colons in place, gives the "Legend_X"
  // message.
  if (lines.size() < 3) return "Error reading \"Pairs file:\" line";
  if (lines[2].find(':') == std::string::npos) return "Error reading Pairs file name";
  if (lines.size() < 4) return "Error reading \"NPOINTS\" line";
  if (lines[3].find(':') == std::string::npos) return "Error reading NPOINTS";
  if (lines.size() < 5) return "Error reading \"Legend_X\" line";
  if (lines.size() < 6) return "Error reading \"Legend_Y\" line";
  return {};
}

// A pair-distribution profile: G(r) x 1000 (the shared reader's scale), the
// distances of the pairs file (in the working directory) as one tick row,
// each distance's phase the number of its pair kind.
void lecture_fichier_prf_gr(curvidex_params& p, const korv::Diffraction_Pattern& pat, const refine::Profile_Info_Type& prf,
                       const std::vector<std::string>& lines, const std::string& file, const Report_Sinks& out) {
  // Marks the plot as a pair-distribution one for the placement and the axis legends. The
  // distances are taken as written, hence the two false flags in the call that follows.
  p.state.results.pdf_prf = true;
  if (!fill_powder(p, pat, prf, false, false, out)) return;
  // NPOINTS point lines from line 7: one that does not read (or is
  // missing) still counts, with the values read before its first bad one
  // and 0 for the others.
  int npts = 0;
  // Acts only when the announced count is larger than what the shared reader delivered. With 500
  // announced and 480 read, points 481 to 500 are filled here. The colon is known to be there
  // because pdf_head_error was passed first.
  if (lines.size() > 3 && korv::io::read_list_int(lines[3].substr(lines[3].find(':') + 1), npts) == korv::io::io_ok &&
      npts > pat.npts) {
    if (!verif_allocate_xy(p, npts, out)) {
      p.state.command.read_ok = false;
      return;
    }
    Pattern_Store_Type& st = p.store;
    for (int i = std::max(pat.npts, 0) + 1; i <= npts; ++i) {
      double v[4] = {0, 0, 0, 0};
      // Point 1 stands on the seventh line, index 6, hence 5 + i. A point past the end of the file
      // has no words and stays at zero.
      const size_t at = 5 + static_cast<size_t>(i);
      const std::vector<std::string> w = at < lines.size() ? words(lines[at]) : std::vector<std::string>{};
      for (size_t j = 0; j < 4 && j < w.size(); ++j)
        if (!real_of(w[j], v[j])) {
          v[j] = 0.0;
          break;
        }
      // The first value of the line is the distance, the second the observed and the fourth the
      // calculated function; the third is not used. The factor 1000 puts these points on the scale
      // of those already in the store.
      st.X(i, 1) = st.X(i, 2) = st.X(i, 3) = static_cast<float>(v[0]);
      st.Y(i, 1) = static_cast<float>(v[1]) * 1000.0f;
      st.Y(i, 2) = static_cast<float>(v[3]) * 1000.0f;
      st.Y(i, 3) = st.Y(i, 1) - st.Y(i, 2);
    }
    for (int c = 1; c <= 3; ++c) st.nombre_de_points(c) = npts;
  }
  p.state.seq.nb_phases = 1;
  p.state.command.read_ok = true;
  // The distances are those of the pairs file line 3 names, in the
  // working directory.
  p.store.nombre_de_points(4) = 0;
  // The name is what follows the first colon of the third line. It is joined to the folder of
  // data_dir; with no data_dir set it is looked up relative to the process's current directory.
  const std::string pairs = lines.size() > 2 ? trim(lines[2].substr(lines[2].find(':') + 1)) : std::string();
  const std::string dir = trim(p.state.dirs.data_dir).substr(0, 256);
  const std::string path = (dir.empty() ? std::string() : folder_of(dir)) + pairs;
  (void)file;
  // A missing pairs file is only a warning. read_ok is already true and the count of curve 4 is 0,
  // so the profile is shown without ticks. A pairs file that exists but does not load fails the
  // read.
  if (!exists(path)) {
    box(out, "Curvidex WARNING:", " ==> " + path + " does not exist in the current directory !");
    return;
  }
  std::vector<std::string> pl;
  if (!load_lines(path, pl)) {
    p.state.command.io_status = 1;
    gestion_des_erreurs(p, path, out, "Error opening " + path + " file.");
    p.state.command.read_ok = false;
    return;
  }
  // Does the work of read_error under the name of the pairs file; read_error would title the box
  // with the profile instead. It also takes back the read_ok set above.
  const auto fail = [&](const std::string& message) {
    p.state.command.io_status = 1;
    gestion_des_erreurs(p, path, out, message);
    p.state.command.read_ok = false;
  };
  if (pl.empty()) return fail("Error reading line #1");
  if (pl.size() < 2) return fail("Error reading line #2");
  // The second line gives the number of pair kinds after its colon. std::stoi throws both for text
  // that is no number and for one too large, and the two end in the same message.
  const size_t colon = pl[1].find(':');
  if (colon == std::string::npos) return fail("Error reading Pairs file name");
  int kinds = 0;
  try {
    kinds = std::stoi(pl[1].substr(colon + 1));
  } catch (const std::exception&) {
    return fail("Error reading Pairs file name");
  }
  if (pl.size() < 3) return fail("Error reading line #3");
  // One count a kind (I8); the distances follow kind after kind.
  size_t at = 3;
  std::vector<int> counts;
  long total = 0;
  for (int kind = 1; kind <= kinds && at < pl.size(); ++kind, ++at) {
    int count = 0;
    try {
      // The first eight characters hold the count. A negative or unreadable count becomes 0, which
      // keeps the place of that kind, so the later counts stay matched to their blocks.
      count = std::max(0, std::stoi(pl[at].substr(0, 8)));
    } catch (const std::exception&) {
      count = 0;
    }
    counts.push_back(count);
    total += count;
  }
  if (total > std::numeric_limits<int>::max() ||
      !verif_allocate_xy(p, static_cast<int>(total), out) || !verif_allocate_reflexions(p, static_cast<int>(total), out))
    return;
  // Per kind: a header, the label line (its first word, 12 characters at
  // most), a header, one line per distance (number, Rij, fwhm, mult); the
  // end of the file ends the list (no error).
  int m = 0;
  // Three lines stand before the distances of a kind, so the loop needs all three to be present
  // before it looks at the label in the second of them.
  for (size_t kind = 1; kind <= counts.size() && at + 2 < pl.size(); ++kind) {
    const std::vector<std::string> w = words(pl[at + 1]);
    const std::string label = w.empty() ? std::string() : w[0].substr(0, 12);
    at += 3;
    for (int j = 0; j < counts[kind - 1] && at < pl.size(); ++j, ++at) {
      const std::vector<std::string> v = words(pl[at]);
      double rij = 0, mult = 0;
      // A line that does not read is passed over but still uses up one of the lines of its kind,
      // which keeps the next block's start in step. m counts the accepted distances only, so the
      // ticks have no gaps.
      if (v.size() < 4 || !real_of(v[1], rij) || !real_of(v[3], mult)) continue;
      ++m;
      p.store.X(m, 4) = static_cast<float>(rij);
      Reflection_Record_Type& h = p.store.H_ref(m);
      h = Reflection_Record_Type{};
      h.position = static_cast<float>(rij);
      h.phase = static_cast<int>(kind);
      // A distance of 2.5 for the label Fe-O with multiplicity 6 reads " d=  2.5000 Fe-O mult=
      // 6". The multiplicity is read as a real and rounded to the nearest integer.
      h.index_text = " d=" + curvidex_classic::fmt("(f8.4)", static_cast<float>(rij)) + " " + label + " mult=" +
                     curvidex_classic::fmt("(i4)", static_cast<int>(std::lround(mult)));
    }
  }
  // The count of distances accepted, which can be less than the total that room was made for.
  p.store.nombre_de_points(4) = m;
  p.state.command.io_status = 0;
  p.state.command.read_ok = true;
}

}  // namespace

// ---- capacity -------------------------------------------------------------

bool verif_allocate_xy(curvidex_params& p, int n, const Report_Sinks& out) {
  // Must be called before row n is written; the readers that add point by point ask for n + 1 each
  // time. It returns at once when both the limit and the actual rows suffice. Otherwise it
  // enlarges the arrays to n rows and reports success through alloc_ok as well as the result.
  Result_Files_State& r = p.state.results;
  r.alloc_ok = true;
  if (n <= p.dims.MaxPoints && p.store.X.rows() >= n) return true;
  try {
    Pattern_Store_Type& st = p.store;
    grow_rows(st.X, n);
    grow_rows(st.Y, n);
    // sigY is enlarged only when it is really in use, that is when it has more than one row or as
    // many as MaxPoints. The work arrays below follow the same idea: those of size 0 have not been
    // allocated and stay so.
    if (st.sigY.rows() > 1 || st.sigY.rows() == p.dims.MaxPoints) grow_rows(st.sigY, n);
    // New points get code 1, the value the Jana reader gives a point that is used; 0 is its mark
    // for an excluded one.
    grow_vector(st.code, n, 1);
    for (auto* a : {&p.work.tmp_X, &p.work.tempo_X, &p.work.tmp_Y, &p.work.tempo_Y, &p.work.tmp_sigY})
      if (a->size() > 0) grow_vector(*a, n, 0.0f);
    if (p.work.tmp_int.size() > 0) grow_vector(p.work.tmp_int, n, 0);
    // Raised last, after every array has grown. If an allocation throws on the way, the limit
    // keeps its old value and the arrays already enlarged simply have spare rows.
    p.dims.MaxPoints = n;
  } catch (const std::bad_alloc&) {
    box(out, Message_Title, " ! Error allocating X and Y arrays !");
    log_line(p, out, " => ! Error allocating X and Y arrays !");
    log_line(p, out, "");
    r.alloc_ok = false;
  }
  return r.alloc_ok;
}

// The counterpart of verif_allocate_xy for the reflection records. Existing records keep their
// index, added ones are default records. It does not touch read_ok, so a caller that must fail on
// a false result has to see to that flag itself.
bool verif_allocate_reflexions(curvidex_params& p, int n, const Report_Sinks& out) {
  Result_Files_State& r = p.state.results;
  r.alloc_ok = true;
  if (n <= p.dims.MaxRefl && p.store.H_ref.size() >= n) return true;
  try {
    grow_vector(p.store.H_ref, n, Reflection_Record_Type{});
    p.dims.MaxRefl = n;
  } catch (const std::bad_alloc&) {
    box(out, Message_Title, " ! Error allocating arrays !");
    log_line(p, out, " => ! Error allocating arrays !");
    log_line(p, out, "");
    r.alloc_ok = false;
  }
  return r.alloc_ok;
}

// ---- reflection codes, tick levels, corrections ----------------------------

Reflection_Code_Fields decode_reflection_code(int code) {
  Reflection_Code_Fields f;
  // From the low end the code holds l, k and h in one byte each, shifted by 128, then three bits
  // of wavelength index, then the phase. 293699968 gives phase 2, wavelength 1 and indices 1 1 0.
  // The magnitude is taken in 64 bits because the lowest int has no positive counterpart in 32.
  const long long m = std::llabs(static_cast<long long>(code));
  int q = code / (1 << 27);  // truncated toward zero
  // A positive int leaves room for phases up to 15. Negative codes carry on from 8: a quotient of
  // -1 means phase 9, -3 means phase 11.
  f.phase = q < 0 ? 8 - q : q;
  f.wave = static_cast<int>((m / (1LL << 24)) % 8);
  // The byte runs from 0 to 255, so the indices run from -128 to 127: byte 129 is index 1 and byte
  // 127 is index -1.
  f.h = static_cast<int>((m / 65536) % 256) - 128;
  f.k = static_cast<int>((m / 256) % 256) - 128;
  f.l = static_cast<int>(m % 256) - 128;
  return f;
}

// Three columns for an index: 1, 1, 0 gives "(  1  1  0)" and -1, 1, 1 gives "( -1  1  1)", the
// same shape as the placeholder for unknown indices.
std::string hkl_label(int h, int k, int l) {
  return "(" + curvidex_classic::fmt("(3i3)", h, k, l) + ")";
}

// With three phases, levels -50, -50, -90, -130 give the rows -50, -90, -130 and the phases 1, 1,
// 2, 3. phase must hold n elements with a starting value, because entries near no row are not
// written. With no reflection or no phase the call changes nothing.
void phases_from_tick_levels(const Array1<float>& level, int n, int nphase, Array1<int>& phase) {
  if (n < 1 || nphase < 1) return;
  std::vector<float> list;
  list.reserve(static_cast<size_t>(std::min(n, 64)));
  // Collects the distinct levels in order of appearance; values within a millionth of each other
  // count as one. The order matters when there are more levels than phases, as only the first
  // nphase of them become rows.
  for (int i = 1; i <= n; ++i) {
    bool known = false;
    for (float v : list)
      if (std::fabs(v - level(i)) <= 1.0e-6f) known = true;
    if (!known) list.push_back(level(i));
  }
  // The rows of the phases: of the first nphase distinct levels, the
  // highest is phase 1's; a phase without reflections has no row.
  std::vector<float> row(list.begin(), list.begin() + std::min<size_t>(list.size(), static_cast<size_t>(nphase)));
  std::stable_sort(row.begin(), row.end(), [](float a, float b) { return a > b; });
  // A reflection takes the last phase whose row lies within 0.1 of its
  // level; one near no row keeps the phase it had.
  for (int i = 1; i <= n; ++i)
    for (size_t p = 0; p < row.size(); ++p)
      if (std::fabs(row[p] - level(i)) <= 0.1f) phase(i) = static_cast<int>(p) + 1;
}

// Takes off a constant, a term in cos(theta) and a term in sin(2 theta). At 60 degrees with 0.1,
// 0.2 and 0 the shift is 0.1 + 0.2 x 0.8660 = 0.2732, which leaves 59.7268. t is the full angle in
// radians, hence the half in the cosine.
float decalage_angulaire(float two_theta, float glb1, float glb8, float glb9) {
  const double t = static_cast<double>(two_theta) * std::acos(-1.0) / 180.0;
  return static_cast<float>(two_theta - (glb1 + glb8 * std::cos(0.5 * t) + glb9 * std::sin(t)));
}

// Takes the quadratic term out of t = glb1 + dtt1 d + dtt2 d^2 and returns dtt1 d. For t = 1015
// with constants 5, 1000 and 10: s = 1010, c = 0.00001, the root of 1.0404 is 1.02, and 2020 /
// 2.02 = 1000, so d = 1. Times below 0.1 give 0.
float calcul_tof(float t, float glb1, float dtt1, float dtt2) {
  if (t < 0.1f) return 0.0f;
  const double s = static_cast<double>(t) - glb1;
  const double c = dtt1 != 0.0f ? static_cast<double>(dtt2) / (static_cast<double>(dtt1) * dtt1) : 0.0;
  const double disc = 1.0 + 4.0 * c * s;
  // Without a quadratic term, or with no real root, only the zero shift is taken off. The form of
  // the last line, with the root in the denominator, avoids subtracting two nearly equal numbers
  // when c is small.
  if (c == 0.0 || disc < 0.0) return static_cast<float>(s);
  return static_cast<float>(2.0 * s / (1.0 + std::sqrt(disc)));
}

// The erroneous-format message of the readers.
void info_erroneous_format(curvidex_params& p, const Report_Sinks& out) {
  box(out, Message_Title + trim(p.state.results.file_to_read), "! Erroneous format!");
  p.state.command.read_ok = false;
}

// ---- IGOR layout -----------------------------------------------------------

void lecture_fichier_prf2(curvidex_params& p, const std::vector<std::string>& lines, const Profile_Io& io) {
  // read_ok starts true here, because a file that simply ends is accepted with what it holds; the
  // steps that fail clear it. The phase, region and tick counts are reset since they are built up
  // block by block.
  Pattern_Store_Type& st = p.store;
  p.state.seq.nb_phases = 0;
  p.state.drawing.nb_excluded_regions = 0;
  st.nombre_de_points(4) = 0;
  p.state.command.read_ok = true;
  int m = 0;
  // Starts at the second line, as the caller has already recognised the first by its "IGOR".
  size_t i = 1;
  // Takes the first want numbers of a line, parted by blanks, tabs or commas. Further values on
  // the line are ignored; too few, or one that does not read, gives false.
  auto values = [](const std::string& s, double* v, int want) {
    int got = 0;
    size_t a = 0;
    while (got < want) {
      while (a < s.size() && (s[a] == ' ' || s[a] == '\t' || s[a] == ',')) ++a;
      if (a >= s.size()) break;
      size_t b = a;
      while (b < s.size() && s[b] != ' ' && s[b] != '\t' && s[b] != ',') ++b;
      if (korv::io::read_list_real(std::string_view(s).substr(a, b - a), v[got]) != korv::io::io_ok) return false;
      ++got;
      a = b;
    }
    return got == want;
  };
  // The end of the file is no error: the read ends with what it has.
  bool at_end = false;
  auto begin_line = [&] {
    if (i >= lines.size()) {
      at_end = true;
      return false;
    }
    // The line is consumed whatever it says. A missing "BEGIN" shows the notice and clears
    // read_ok, but the block is still read, and the first good data line in it sets read_ok again.
    if (!starts_with(lines[i++], "BEGIN")) info_erroneous_format(p, io.report);
    return true;
  };
  // A block of points: observed and calculated, or calculated alone.
  auto point_block = [&](bool observed) {
    if (!begin_line()) return false;
    int n = 0;
    // An observed block has X, Yobs, Ycalc and Ydiff, and the difference in the file is read only
    // to check the line. A calculated block has X and Y, and its value goes into both curves, so
    // the difference is 0.
    const int want = observed ? 4 : 2;
    while (i < lines.size()) {
      const std::string& s = lines[i++];
      if (starts_with(s, "END")) {
        for (int c = 1; c <= 3; ++c) st.nombre_de_points(c) = n;
        return true;
      }
      double v[4] = {};
      if (!values(s, v, want)) {
        read_error(p, io.report,
                   observed ? "Error reading \"X Yobs Ycalc Ydiff\" line !" : "Error reading \"X Y\" line !");
        return false;
      }
      if (!verif_allocate_xy(p, n + 1, io.report)) {
        p.state.command.read_ok = false;
        return false;
      }
      ++n;
      st.X(n, 1) = st.X(n, 2) = st.X(n, 3) = static_cast<float>(v[0]);
      st.Y(n, 1) = static_cast<float>(v[1]);
      st.Y(n, 2) = static_cast<float>(observed ? v[2] : v[1]);
      st.Y(n, 3) = st.Y(n, 1) - st.Y(n, 2);
      p.state.command.read_ok = true;
    }
    // Reached when the file ends without an "END": the points read so far are kept as a complete
    // block.
    for (int c = 1; c <= 3; ++c) st.nombre_de_points(c) = n;
    return true;
  };
  while (i < lines.size() && !at_end) {
    const std::string& s = lines[i++];
    if (starts_with(s, "WAVES     TwoTheta,       Iobs,   Icalc,  Diff")) {
      // Leaves the reader on a faulty line, where read_ok has been cleared. At the end of the file
      // the result is false too, but at_end then lets the loop finish in the normal way.
      if (!point_block(true) && !at_end) return;
    } else if (starts_with(s, "WAVES     TwoTheta,       Icalc")) {
      if (!point_block(false) && !at_end) return;
    } else if (starts_with(s, "WAVES     Phase")) {
      // The block name is 15 characters long, so a digit at index 15 is the phase number: "Phase2"
      // gives 2. Without a digit from 1 to 9 the phase is the number of phase blocks met so far
      // plus one.
      const int ph = s.size() >= 16 && s[15] >= '1' && s[15] <= '9' ? s[15] - '0' : p.state.seq.nb_phases + 1;
      ++p.state.seq.nb_phases;
      if (!begin_line()) break;
      while (i < lines.size()) {
        const std::string& t = lines[i++];
        if (starts_with(t, "END")) break;
        // The blank line the suite's refinement program writes for a phase
        // without reflections.
        if (trim(t).empty()) continue;
        double v[2] = {};
        // Two values must read, though only the position is used. These files give no indices with
        // it, so the record gets the placeholder label.
        if (!values(t, v, 2)) {
          read_error(p, io.report, "Error reading \"X_ref    Ydiff\" line !");
          return;
        }
        if (!verif_allocate_xy(p, m + 1, io.report) || !verif_allocate_reflexions(p, m + 1, io.report)) {
          p.state.command.read_ok = false;
          return;
        }
        ++m;
        st.X(m, 4) = static_cast<float>(v[0]);
        st.H_ref(m) = Reflection_Record_Type{};
        st.H_ref(m).phase = ph;
        st.H_ref(m).position = st.X(m, 4);
        st.H_ref(m).index_text = "(  ?  ?  ?)";
        p.state.command.read_ok = true;  // a line read after a missing "BEGIN"
      }
      // m is not restarted between phase blocks; the ticks of all phases lie one after the other
      // in curve 4 and are told apart by the phase in their records.
      st.nombre_de_points(4) = m;
    } else if (starts_with(s, "WAVES Excrg")) {
      // The region number is taken from the digit after the 11 characters of the block name, else
      // from the running count plus one.
      const int k = s.size() >= 12 && s[11] >= '1' && s[11] <= '9' ? s[11] - '0' : p.state.drawing.nb_excluded_regions + 1;
      ++p.state.drawing.nb_excluded_regions;
      if (!begin_line()) break;
      double lo[2] = {}, hi[2] = {};
      if (i >= lines.size()) break;
      if (!values(lines[i++], lo, 2)) {
        read_error(p, io.report, "Error reading \"ALOW Ydiff\" line !");
        return;
      }
      if (i >= lines.size()) {
        // The lower limit is read; the upper one stays as it was.
        if (k <= st.angle_min_zone_exclue.size()) st.angle_min_zone_exclue(k) = static_cast<float>(lo[0]);
        break;
      }
      if (!values(lines[i++], hi, 2)) {
        read_error(p, io.report, "Error reading \"AHIGH Ydiff\" line !");
        return;
      }
      if (k <= st.angle_min_zone_exclue.size()) {
        // The two limits are put in ascending order, whichever the file gives first. A region
        // number beyond the arrays has its lines read but nothing stored.
        st.angle_min_zone_exclue(k) = static_cast<float>(std::min(lo[0], hi[0]));
        st.angle_max_zone_exclue(k) = static_cast<float>(std::max(lo[0], hi[0]));
      }
      p.state.command.read_ok = true;
    } else if (starts_with(s, "X")) {
      break;
    }
  }
  set_kind(p, true, false, false);
}

// ---- DEBVIN and XND profiles ----------------------------------------------

namespace {

// Points of four (or three) free-format values into curves 1 to 4; "#"
// lines restart the list (the first one titles the plot).  False on a line
// that does not read.
bool xy_profile(curvidex_params& p, const std::vector<std::string>& lines, bool background, bool titles,
                const Profile_Io& io) {
  // Shared by the DEBVIN and XND readers, whose lines differ in whether a background follows the
  // calculated value. Its callers clear read_ok beforehand, which matters when the store cannot
  // grow: this returns false there without setting the flag.
  Pattern_Store_Type& st = p.store;
  int n = 0;
  for (size_t i = 0; i < lines.size(); ++i) {
    const std::string t = trim(lines[i]);
    if (t.empty()) continue;
    // n goes back to 0 at each such line, so the points after the last one overwrite the earlier
    // lists and are the ones kept. The title is taken only when the very first line of the file
    // starts with "#".
    if (titles && t[0] == '#') {
      if (i == 0) p.state.legends.main_title = trim(t.substr(1));
      n = 0;
      continue;
    }
    const std::vector<std::string> w = words(t);
    double v[4] = {};
    const size_t want = background ? 4 : 3;
    // Words beyond those wanted are ignored. A line with too few, or with one that is no number,
    // ends the read with an error; blank lines were passed over above.
    bool ok = w.size() >= want;
    for (size_t k = 0; ok && k < want; ++k) ok = real_of(w[k], v[k]);
    if (!ok) {
      read_error(p, io.report, "Error reading \"X Yobs Ycalc ...\" line !");
      return false;
    }
    if (!verif_allocate_xy(p, n + 1, io.report)) return false;
    ++n;
    for (int c = 1; c <= (background ? 4 : 3); ++c) st.X(n, c) = static_cast<float>(v[0]);
    st.Y(n, 1) = static_cast<float>(v[1]);
    st.Y(n, 2) = static_cast<float>(v[2]);
    st.Y(n, 3) = st.Y(n, 1) - st.Y(n, 2);
    if (background) st.Y(n, 4) = static_cast<float>(v[3]);
  }
  for (int c = 1; c <= (background ? 4 : 3); ++c) st.nombre_de_points(c) = n;
  return true;
}

// Frames the plot on curve 1 and places the difference curve; a background
// in curve 4 keeps its values (no tick rows there).
void frame_and_place(curvidex_params& p, const Profile_Io& io, bool background) {
  // Sets the kind to angle whatever it was, so a caller with time-of-flight or energy data has to
  // save the flags and put them back.
  set_kind(p, true, false, false);
  const int n = p.store.nombre_de_points(1);
  // The view runs from the first point to the last, which takes the points as ordered in X. With
  // keep_plot_range set the present view stays, and so it does for an empty curve.
  if (n >= 1 && !p.state.results.keep_plot_range) {
    p.state.view.view_x_min = p.store.X(1, 1);
    p.state.view.view_x_max = p.store.X(n, 1);
  }
  // The background is copied out before the curves are placed and written back afterwards, so
  // nothing the placement does to curve 4 changes it. Without a background nb is 0 and both loops
  // do nothing.
  const int nb = background ? std::min(p.store.nombre_de_points(4), p.store.Y.rows()) : 0;
  std::vector<float> keep(static_cast<size_t>(std::max(nb, 0)));
  for (int i = 1; i <= nb; ++i) keep[static_cast<size_t>(i - 1)] = p.store.Y(i, 4);
  place(p, io);
  for (int i = 1; i <= nb; ++i) p.store.Y(i, 4) = keep[static_cast<size_t>(i - 1)];
}

}  // namespace

void lecture_fichier_debvin_gra(curvidex_params& p, const std::vector<std::string>& lines, const Profile_Io& io) {
  // False from the start, so that each early return below leaves the read failed; it turns true
  // once the points are in the store. Placing comes last as it needs them there.
  p.state.command.read_ok = false;
  p.state.seq.nb_phases = 1;
  if (!xy_profile(p, lines, true, false, io)) return;
  p.state.command.read_ok = true;
  frame_and_place(p, io, true);
}

// The first line tells how many index columns a reflection line has; the reflection lines follow
// up to a " 999" line, then the profile points up to "999.". Every step that cannot go on leaves
// read_ok false, as set at the top.
void lecture_fichier_jana2000_2006_prf(curvidex_params& p, const std::vector<std::string>& lines, const Profile_Io& io) {
  Pattern_Store_Type& st = p.store;
  Plot_View_State_Type& v = p.state;
  v.command.read_ok = false;
  const std::string name = trim(v.results.file_to_read);
  size_t i = 0;
  if (!lines.empty() && starts_with(trim(lines[0]), "Block")) {
    box(io.report, Message_Title + name, " ! Only the first data block of the Jana      file will be displayed  !");
    i = 1;
  }
  auto fail = [&](const std::string& text, size_t) { read_error(p, io.report, text); };
  if (i >= lines.size()) return fail("Error reading first line of Jana      file !", i);
  // First line: 2 to 19 integers.
  std::vector<int> head;
  // Only the first 128 characters are split, and every word there must be an integer. The count is
  // checked after the loop, since the entries 0 and 1 are used without a further test.
  for (const std::string& w : words(lines[i].substr(0, 128))) {
    int x = 0;
    if (!int_of(w, x)) return fail("Error reading first line of Jana      file !", i);
    head.push_back(x);
  }
  if (head.size() < 2 || head.size() > 19) return fail("Error reading first line of Jana      file !", i);
  const bool two_waves = head[1] == 1;
  set_kind(p, true, false, false);
  v.x.x_space = 1;
  int n = 0;
  bool three_values = true;
  const size_t first = i;
  ++i;
  // In this variant the line itself gives the number of indices: "2 0 1 2 3 4" means kind 1, two
  // phases with 3 and 4 indices, so n = 4 and all reflection lines are read with four index
  // columns. Kinds 1 and 2 are time of flight, 3 is energy, others stay angle.
  if (head[0] == 2) {
    const int kind = head.size() > 2 ? head[2] : 0, nph = head.size() > 3 ? head[3] : 0;
    if (nph < 1) return fail("Error reading first line of Jana      file !", first);
    if (nph > 15) return fail("Max. number of phases > " + curvidex_classic::fmt("(i2)", nph) + " !", first);
    for (int ph = 1; ph <= nph; ++ph) {
      const int ni = head.size() > static_cast<size_t>(3 + ph) ? head[static_cast<size_t>(3 + ph)] : 0;
      if (ni == 0) return fail("Error reading first line of Jana      file !", first);
      n = std::max(n, ni);
    }
    if (kind == 1 || kind == 2) set_kind(p, false, true, false);
    if (kind == 2) v.x.x_space = 3;
    if (kind == 3) set_kind(p, false, false, true);
  } else {
    if (i + 1 >= lines.size()) return fail("Error reading Jana      file !", i);
    // In the other variants n follows from the first reflection line: n indices of four columns,
    // then a five-column field ending in the decimal point, which puts the point in column 4n + 5.
    // Column 17 gives (17 - 5) / 4 = 3; a column that does not fit this rule is refused.
    const size_t dot = lines[i].find('.');
    const int col = dot == std::string::npos ? 0 : static_cast<int>(dot) + 1;
    if (col < 9 || (col - 5) % 4 != 0) return fail("Error reading first line of Jana      file !", first);
    n = (col - 5) / 4;
    // The words of the second reflection line tell the two layouts apart. Beside the indices there
    // are two fields, then four per wavelength (n + 6 for one, n + 10 for two) or three (n + 5 or
    // n + 8). This fixes the width of a wavelength's group of columns below.
    const int count = static_cast<int>(words(lines[i + 1]).size());
    if (count == n + 6 || count == n + 10) three_values = true;
    else if (count == n + 5 || count == n + 8) three_values = false;
    else return fail("Unknown Jana      file format !", i + 1);
  }
  // The array of indices in the loop below has six places, so a larger n must not get past this
  // point.
  if (n > 6) return fail("Dimension limited to 6 !", first);
  // Reflection lines.
  int m = 0;
  const int wave_width = three_values ? 45 : 35;  // F10.4 F10.4 [F10.4] E15.6
  for (; i < lines.size() && lines[i].substr(0, 4) != " 999"; ++i) {
    const std::string& l = lines[i];
    int hkl[6] = {}, ph = 0;
    bool ok = true;
    for (int k = 0; k < n && ok; ++k) ok = korv::io::read_fmt(korv::slice(l, 4 * k + 1, 4 * k + 4), "(i4)", hkl[k]) == korv::io::io_ok;
    // For n = 3 the indices fill columns 1 to 12 and the next field 13 to 17, so the phase is at
    // 18 to 21. The first position starts at column 22 and, in the wider layout, the second at 22
    // + 45 = 67.
    const int c0 = 4 * n + 6;  // after the F5.0 field
    ok = ok && korv::io::read_fmt(korv::slice(l, c0, c0 + 3), "(i4)", ph) == korv::io::io_ok;
    float pos[2] = {}, shift[2] = {};
    for (int w = 0; w < (two_waves ? 2 : 1) && ok; ++w) {
      const int c = c0 + 4 + w * wave_width;
      ok = korv::io::read_fmt(korv::slice(l, c, c + 9), "(f10.4)", pos[w]) == korv::io::io_ok &&
           korv::io::read_fmt(korv::slice(l, c + 10, c + 19), "(f10.4)", shift[w]) == korv::io::io_ok;
    }
    if (!ok) return fail("Error reading h, k, l indices!", i);
    std::string label = "(";
    for (int k = 0; k < n; ++k) label += curvidex_classic::fmt("(i3)", hkl[k]);
    label += ")";
    // With two wavelengths one line makes three ticks: one for the first wavelength and two at the
    // position of the second, the last of them labelled with the first three indices only. Room is
    // asked for all three together.
    const int entries = two_waves ? 3 : 1;
    if (!verif_allocate_xy(p, m + entries, io.report) || !verif_allocate_reflexions(p, m + entries, io.report)) return;
    for (int e = 0; e < entries; ++e) {
      ++m;
      Reflection_Record_Type& r = st.H_ref(m);
      r = Reflection_Record_Type{};
      const int w = e == 0 ? 0 : 1;
      // The tick stands at the listed position less the shift in the column after it, taken for
      // the same wavelength.
      st.X(m, 4) = pos[w] - shift[w];
      r.position = st.X(m, 4);
      r.phase = ph;
      r.wavelength_index = w + 1;
      r.index_text = e == 2 ? hkl_label(hkl[0], hkl[1], hkl[2]) : label;
    }
  }
  // The end of the file ends the list (and leaves no profile).
  st.nombre_de_points(4) = m;
  // The number of phases is the highest phase number met, not the count of different ones; it is 0
  // without reflections.
  int nph = 0;
  for (int r = 1; r <= m; ++r) nph = std::max(nph, st.H_ref(r).phase);
  v.seq.nb_phases = nph;
  ++i;
  // Profile lines.
  int np = 0;
  bool flagged = false, first_line = true;
  for (; i < lines.size() && !starts_with(trim(lines[i]), "999."); ++i) {
    const std::vector<std::string> w = words(lines[i]);
    if (first_line) {
      // The first profile line decides for the whole file: six values mean that the sixth is a
      // flag telling whether the point is used. Later lines are then required to have as many.
      flagged = w.size() == 6;
      first_line = false;
    }
    double x[6] = {};
    const size_t want = flagged ? 6 : 5;
    bool ok = w.size() >= want;
    for (size_t k = 0; ok && k < want; ++k) ok = real_of(w[k], x[k]);
    if (!ok) return fail("Error reading \"X Yobs Ycalc\" line !", i);
    if (!verif_allocate_xy(p, np + 1, io.report)) return;
    ++np;
    // The fifth value is the abscissa; the second, third and fourth are the observed value, the
    // calculated value and the sigma. The first must read as a number but is not stored.
    st.X(np, 1) = st.X(np, 2) = st.X(np, 3) = static_cast<float>(x[4]);
    st.Y(np, 1) = static_cast<float>(x[1]);
    st.Y(np, 2) = static_cast<float>(x[2]);
    st.Y(np, 3) = st.Y(np, 1) - st.Y(np, 2);
    if (st.sigY.rows() >= np && st.sigY.cols() >= 1) st.sigY(np, 1) = static_cast<float>(x[3]);
    // 1 marks a used point, 0 an excluded one. Without a flag column a sigma below 0.000001 marks
    // the exclusion. The loop after this turns these codes into regions.
    st.code(np) = flagged ? (x[5] != 0.0 ? 1 : 0) : (x[3] < 1.0e-6 ? 0 : 1);
  }
  for (int c = 1; c <= 3; ++c) st.nombre_de_points(c) = np;
  // Excluded regions: the runs of excluded points.
  int nex = 0, used = 0;
  bool open = false;
  // A region runs from the first excluded point of a run to the last: codes 1 0 0 1 at X = 10, 11,
  // 12, 13 give 11 to 12. Once the arrays are full no further region is opened, though the used
  // points are still counted.
  for (int k = 1; k <= np; ++k) {
    if (st.code(k) == 1) ++used;
    if (st.code(k) == 0 && !open && nex < st.angle_min_zone_exclue.size()) {
      ++nex;
      st.angle_min_zone_exclue(nex) = st.X(k, 1);
      open = true;
    } else if (st.code(k) == 1 && open) {
      st.angle_max_zone_exclue(nex) = st.X(k - 1, 1);
      open = false;
    }
  }
  // A run that reaches the end of the profile meets no used point to close it, so it is closed on
  // the last point.
  if (open) st.angle_max_zone_exclue(nex) = st.X(np, 1);
  // When no point at all is marked as used the codes are disregarded; otherwise a single region
  // would cover the whole profile.
  if (used == 0) {
    nex = 0;
    st.angle_min_zone_exclue.fill(0.0f);
    st.angle_max_zone_exclue.fill(0.0f);
  }
  v.drawing.nb_excluded_regions = nex;
  v.command.read_ok = true;
  // frame_and_place sets the kind to angle, so the kind found in the first line is kept here and
  // restored after it.
  const bool cw = v.x.two_theta_data, tof = v.x.tof_data, en = v.x.energy_data;
  frame_and_place(p, io, false);
  set_kind(p, cw, tof, en);
}

void lecture_fichier_rietan2000_pat(curvidex_params& p, const std::vector<std::string>& lines, const Profile_Io& io) {
  Pattern_Store_Type& st = p.store;
  Plot_View_State_Type& v = p.state;
  v.command.read_ok = false;
  v.seq.nb_phases = 0;
  v.drawing.nb_excluded_regions = 0;
  st.nombre_de_points(4) = 0;
  // Positions and indices come in separate blocks, so they are counted apart and meet in H_ref by
  // their running number: the fifth position takes the fifth label, whichever block stands first.
  int npos = 0, nlab = 0;
  size_t i = 0;
  // The line after a block's name: "BEGIN", else the notice; the reading
  // goes on after it either way.
  auto begin = [&]() {
    if (i >= lines.size()) return;
    if (!starts_with(lines[i], "BEGIN")) box(io.report, Message_Title + trim(v.results.file_to_read), "! Erroneous format!");
    ++i;
  };
  auto numbers = [](const std::string& t, double* x, size_t want) {
    const std::vector<std::string> w = words(t);
    if (w.size() < want) return false;
    for (size_t k = 0; k < want; ++k)
      if (!real_of(w[k], x[k])) return false;
    return true;
  };
  while (i < lines.size()) {
    const std::string& l = lines[i++];
    if (starts_with(l, "WAVES/O twoth, yobs, ycal, delta, bg")) {
      begin();
      int n = 0;
      for (; i < lines.size() && !starts_with(lines[i], "END"); ++i) {
        const std::string t = trim(lines[i]);
        // A line of five NaN separates stretches of data and is no point. On other lines the first
        // three values are used; the file's difference and background are left out.
        if (t == "NaN NaN NaN NaN NaN") continue;
        double x[3] = {};
        if (!numbers(t, x, 3)) {
          read_error(p, io.report, "Error readind X, Y, background values");
          return;
        }
        if (!verif_allocate_xy(p, n + 1, io.report)) return;
        ++n;
        st.X(n, 1) = st.X(n, 2) = st.X(n, 3) = static_cast<float>(x[0]);
        st.Y(n, 1) = static_cast<float>(x[1]);
        st.Y(n, 2) = static_cast<float>(x[2]);
        st.Y(n, 3) = st.Y(n, 1) - st.Y(n, 2);
      }
      // Steps over the "END" on which the loop stopped. Left in place, it would reach the branch
      // below that ends the whole read.
      ++i;
      for (int c = 1; c <= 3; ++c) st.nombre_de_points(c) = n;
    } else if (starts_with(l, "WAVES/O xrefl, yrefl") || starts_with(l, "WAVES/O xppp")) {
      while (i < lines.size() && !starts_with(lines[i], "END")) ++i;
      ++i;
    } else if (starts_with(l, "WAVES/O xphase_")) {
      // The phase is the digit right after the 15 characters of the block name, or else the number
      // of phase blocks so far plus one.
      const int ph = l.size() >= 16 && l[15] >= '1' && l[15] <= '9' ? l[15] - '0' : v.seq.nb_phases + 1;
      ++v.seq.nb_phases;
      begin();
      for (; i < lines.size() && !starts_with(lines[i], "END"); ++i) {
        double x[1] = {};
        if (!numbers(lines[i], x, 1)) {
          read_error(p, io.report, "Error reading \"X_ref Ydiff\" line !");
          return;
        }
        if (!verif_allocate_xy(p, npos + 1, io.report) || !verif_allocate_reflexions(p, npos + 1, io.report)) return;
        ++npos;
        st.X(npos, 4) = static_cast<float>(x[0]);
        // The record is reset only when no label has reached this number yet. If the index block
        // came first, a reset would wipe the text it stored.
        if (npos > nlab) st.H_ref(npos) = Reflection_Record_Type{};  // its indices come later, or never
        st.H_ref(npos).phase = ph;
        st.H_ref(npos).position = st.X(npos, 4);
      }
      ++i;
      st.nombre_de_points(4) = npos;
    } else if (starts_with(l, "WAVES/B/O h_")) {
      begin();
      for (; i < lines.size() && !starts_with(lines[i], "END"); ++i) {
        int h = 0, k = 0, m = 0;
        if (korv::io::read_fmt(lines[i], "(i3,2i4)", h, k, m) != korv::io::io_ok) {
          read_error(p, io.report, "Error reading \"h k l\" line !");
          return;
        }
        if (!verif_allocate_reflexions(p, nlab + 1, io.report)) return;
        ++nlab;
        // Writes the text alone, because the position and phase of the same record may already be
        // there from a phase block.
        st.H_ref(nlab).index_text = hkl_label(h, k, m);
      }
      ++i;
    } else if (starts_with(l, "WAVES Excrg")) {
      const int j = l.size() >= 12 && l[11] >= '1' && l[11] <= '9' ? l[11] - '0' : v.drawing.nb_excluded_regions + 1;
      ++v.drawing.nb_excluded_regions;
      begin();
      double lo[1] = {}, hi[1] = {};
      if (i >= lines.size() || !numbers(lines[i++], lo, 1)) return read_error(p, io.report, "Error reading \"ALOW Ydiff\" line !");
      if (i >= lines.size() || !numbers(lines[i++], hi, 1)) return read_error(p, io.report, "Error reading \"AHIGH Ydiff\" line !");
      if (j <= st.angle_min_zone_exclue.size()) {
        st.angle_min_zone_exclue(j) = static_cast<float>(std::min(lo[0], hi[0]));
        st.angle_max_zone_exclue(j) = static_cast<float>(std::max(lo[0], hi[0]));
      }
      while (i < lines.size() && !starts_with(lines[i], "END")) ++i;
      ++i;
    } else if (starts_with(l, "IGOR")) {
      continue;
    } else if (starts_with(l, "X") || starts_with(l, "END")) {
      // What follows the data blocks is of no use to the plot, so the first such line ends the
      // loop and the read counts as good.
      break;
    } else {
      // Leaves with read_ok false and shows nothing itself; the box comes from
      // lecture_rietveld_file, which reports any read that ends this way.
      return;  // no block of this file
    }
  }
  v.command.read_ok = true;
  frame_and_place(p, io, false);
}

// Fills curve 4 and H_ref from fixed columns, starting after two heading lines. It sets read_ok by
// itself, and lecture_fichier_xnd tests that flag before it goes on to frame the plot.
void read_xnd_hkl(curvidex_params& p, const std::string& file, const Profile_Io& io) {
  std::vector<std::string> lines;
  p.state.command.read_ok = false;
  if (!load_lines(file, lines)) {
    read_error(p, io.report, "Error reading header of XND hkl file !");
    return;
  }
  // The end of the file is no error: a file of its header alone, or less,
  // has no entry.
  Pattern_Store_Type& st = p.store;
  int n = 0, nph = 0;
  for (size_t i = 2; i < lines.size(); ++i) {
    const std::string& l = lines[i];
    int ph = 0, h = 0, k = 0, lz = 0, w = 0;
    float pos = 0;
    if (korv::io::read_fmt(korv::slice(l, 7, 7), "(i1)", ph) != korv::io::io_ok) return read_error(p, io.report, "Error reading phase index!");
    if (korv::io::read_fmt(korv::slice(l, 9, 17), "(3i3)", h, k, lz) != korv::io::io_ok)
      return read_error(p, io.report, "Error reading h, k, l indices!");
    if (korv::io::read_fmt(korv::slice(l, 20, 20), "(i1)", w) != korv::io::io_ok)
      return read_error(p, io.report, "Error reading wavelength index!");
    if (korv::io::read_fmt(korv::slice(l, 22, 29), "(f8.0)", pos) != korv::io::io_ok)
      return read_error(p, io.report, "Error reading Bragg position !");
    if (!verif_allocate_xy(p, n + 1, io.report) || !verif_allocate_reflexions(p, n + 1, io.report)) return;
    ++n;
    st.X(n, 4) = pos;
    Reflection_Record_Type& r = st.H_ref(n);
    r = Reflection_Record_Type{};
    // The file counts its phases from 0 and the plot from 1. The highest number met becomes the
    // phase count.
    r.phase = ph + 1;
    r.wavelength_index = w;
    r.position = pos;
    r.index_text = hkl_label(h, k, lz);
    nph = std::max(nph, r.phase);
  }
  st.nombre_de_points(4) = n;
  p.state.seq.nb_phases = nph;
  p.state.command.read_ok = true;
}

void lecture_fichier_xnd(curvidex_params& p, const std::vector<std::string>& lines, const Profile_Io& io) {
  Result_Files_State& r = p.state.results;
  p.state.command.read_ok = false;
  p.state.seq.nb_phases = 1;
  const std::string name = trim(r.file_to_read);
  // The reflection file: the name up to its last ".PLG" (in any case), then ".hkl".
  std::string upper = name;
  // Only a copy is turned to capitals. It has the same length as the name, so the place found in
  // it also holds in the original: "Run1.plg" becomes "Run1.hkl" with its own case kept.
  for (char& ch : upper) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
  const size_t plg = upper.rfind(".PLG");
  const std::string hkl = plg == std::string::npos ? std::string() : name.substr(0, plg) + ".hkl";
  // This one flag fixes the meaning of curve 4. With a reflection file the lines need three values
  // and curve 4 holds its ticks; without one they need four and curve 4 holds the background.
  // lecture_rietveld_file names the curves by the same flag.
  p.state.kind.xnd_data_read = !hkl.empty() && exists(hkl);  // the reflection file is there
  if (!xy_profile(p, lines, !p.state.kind.xnd_data_read, true, io)) return;
  if (p.state.kind.xnd_data_read) {
    read_xnd_hkl(p, hkl, io);
    if (!p.state.command.read_ok) return;
  }
  p.state.command.read_ok = true;
  frame_and_place(p, io, !p.state.kind.xnd_data_read);
}

// ---- the refinement program's profile file ---------------------------------

namespace {

// The plotter's own words for a step of its profile readers that failed in
// the shared reader: the column layouts (coded false) and the coded-reflection
// layout.  Empty when the step says nothing of its own (a line 2 of neither 7
// nor 8 numbers); the shared text for a check the plotter's readers lack.
std::string profile_step_message(const std::string& shared, bool coded) {
  struct Step {
    const char* shared;
    const char* own;
  };
  static const Step columns[] = {
      {"Error reading (col=7)", "Error reading NPHASE,NPTS,LAMDA1,LAMDA2, GLB1,GLB8,GLB9"},
      {"Error reading (col=8)", "Error reading NPHASE,NPTS,LAMDA1,LAMDA2, GLB1,GLB8,GLB9, space code"},
      {"Error in number of columns", ""},
      {"Error reading: ic, nvk", "Error reading num. of reflections & Propagation vectors"},
      {"Error reading propagation vectors", "Error reading propagation vectors"},
      {"Error reading excluded regions", "Error reading excluded regions"},
      {"Error reading headings of columns", "Error reading comment line !"},
  };
  static const Step fixed[] = {
      {"ERROR: thmax,thmin,ste,ivers", "Error reading: THMAX,THMIN,STEP,IVERS"},
      {"ERROR: nphases,npts,lambda1", "Error reading: Nphase, NPTS, Lambda1, ...."},
      {"ERROR: reading nphases", "Error reading reflexions and K numbers for each phase"},
      {"ERROR: reading Yobs values", "Error reading observed pattern: scale factor problem ?"},
      {"ERROR: reading Ycalc values", "Error reading calculated pattern: scale factor problem ?"},
      {"ERROR: reading number of excluded regions", "Error reading number of excluded regions"},
      {"ERROR: reading excluded regions", "Error reading excluded regions"},
      {"ERROR: reading propagation vectors", "Error reading propagation vectors"},
      {"ERROR: reading indices of propagation vectors", "Error reading indicators of propagation vectors"},
  };
  // The match is on the beginning of the shared text, so details added after it do no harm. The
  // two tables differ in length, and the spans give both branches of the choice one type to loop
  // over.
  for (const Step& k : coded ? std::span<const Step>(fixed) : std::span<const Step>(columns))
    if (starts_with(shared, k.shared)) return k.own;
  return shared;
}

}  // namespace


namespace {

// Frames the plot on the observed curve (unless the range is kept) and
// places the difference curve and the tick rows.
void frame_and_place_profile(curvidex_params& p, const Profile_Io& io) {
  const Result_Files_State& r = p.state.results;
  const Sequential_State& q = p.state.seq;
  // The view is left alone on request, when a saved plot is restored, or when a series or folder
  // list has run past its last file (index 6 of 5). Only the framing is skipped: the curves are
  // placed in every case.
  const bool skip = r.keep_plot_range || r.plot_file_restore ||
                    (q.prf_series && q.prf_index > q.prf_count && p.state.x.x_space == 1) ||
                    (!q.prf_series && q.prf_folder_list && q.prf_index > q.prf_folder_count);
  const int n = p.store.nombre_de_points(1);
  if (!skip && n >= 1) {
    p.state.view.view_x_min = p.store.X(1, 1);
    p.state.view.view_x_max = p.store.X(n, 1);
  }
  place(p, io);
}

}  // namespace

void lecture_fichier_prf(curvidex_params& p, const Plot_Settings_Type& s, const Profile_Io& io) {
  Result_Files_State& r = p.state.results;
  const Report_Sinks& out = io.report;
  const std::string name = trim(r.file_to_read);
  // The four curves of a profile go into columns 1 to 4 of the store, so this is tested before any
  // of the readers writes there.
  if (p.dims.Max_Patterns < 4 || p.store.X.cols() < 4) {
    p.state.command.read_ok = false;
    box(out, Warning_Title, "!! Max_Patterns has to be greater than 4 in Curvidex.set !!");
    log_line(p, out, " => !! Max_Patterns has to be greater than 4 in Curvidex.set !!");
    log_line(p, out, "");
    return;
  }
  std::vector<std::string> lines;
  if (!load_lines(name, lines) || lines.empty()) {
    read_error(p, out, "Error reading first line !");
    return;
  }
  // A copy, since the cell may be cut from it for the title. The untouched line is kept beside it
  // because the column layouts cut it by a different rule.
  std::string line1 = lines[0];
  title_texts(p, line1);
  const std::string whole_line1 = line1;
  if (s.exclude_cell_from_title) {
    const size_t c = line1.find("CELL:");
    if (c != std::string::npos) line1.resize(c);
  }
  if (starts_with(line1, "IGOR")) {
    lecture_fichier_prf2(p, lines, io);
  } else {
    p.state.legends.main_title = trim(line1);
    if (lines.size() < 2) {
      read_error(p, out, "Error reading second line !");
      return;
    }
    const std::string& line2 = lines[1];
    korv::Diffraction_Pattern pat;
    refine::Profile_Info_Type prf;
    bool failed = true;
    std::string message;
    refine::PRF_Read_Options how;
    // The plotter applies the zero-shift corrections itself in fill_powder. Having the shared
    // reader shift the positions as well would apply them twice.
    how.shift_x = false;
    how.seven_values = true;
    how.kvec_lines_as_text = true;
    how.fixed_step_format = "(f8.6)";
    how.fixed_rows_read_on = true;
    // The beginning of the second line tells the layouts apart: this one for a single crystal, "#
    // R" for a pair distribution, "3111" for coded reflections. Anything else is taken as a column
    // layout.
    const bool sx = starts_with(line2, " Sinthet/lamb");
    const bool pdf = starts_with(line2, "# R");
    const char* layout_text = starts_with(line2, "3111") ? "(IPL2 = 1)" : sx ? "(crystal DATA)" : "(IPL2=+/- 3)";
    // The current layouts read the title again and cut it before the
    // first "CELL", colon or not.
    if (s.exclude_cell_from_title && !sx && !pdf && !starts_with(line2, "3111")) {
      std::string title = whole_line1;
      const size_t c = title.find("CELL");
      if (c != std::string::npos) title.resize(c);
      p.state.legends.main_title = trim(title);
    }
    // A pair-distribution file is framed and placed whatever its reader
    // reported.
    const auto frame_pdf = [&] {
      // The outcome is kept aside while the plot is framed and then put back, so the framing
      // cannot turn a failed read into a good one or the reverse.
      const bool ok = p.state.command.read_ok;
      frame_and_place_profile(p, io);
      p.state.command.read_ok = ok;
    };
    // Checked before the shared reader runs, so that a fault in these lines is reported in the
    // plotter's own words.
    if (pdf) {
      const std::string head = pdf_head_error(lines);
      if (!head.empty()) {
        read_error(p, out, head);
        return frame_pdf();
      }
    }
    refine::Read_PRF_File(name, pat, prf, failed, message, how);
    // A single-crystal reflection line that does not read: the reader stops
    // there; the plot is refused.
    if (sx) {
      // The index of the first line the reader did not take: two heading lines and one per
      // reflection read, so 52 after 50 reflections, or 2 after a failure. Text from there on
      // means it stopped early; blank lines at the end are allowed.
      const size_t first_unread = 2 + static_cast<size_t>(failed ? 0 : std::max(pat.npts, 0));
      bool unread = false;
      for (size_t k = first_unread; k < lines.size() && !unread; ++k) unread = !trim(lines[k]).empty();
      if (unread) {
        p.state.command.read_ok = false;
        box(out, Message_Title + name, "! Problem !");
        log_line(p, out, " => Problem to read      file for single crystal data");
        log_line(p, out, "");
        box(out, Warning_Title, "Error reading the " + name + "      file " + layout_text);
        return;
      }
    }
    if (failed) {
      const bool coded = starts_with(line2, "3111");
      // The single-crystal and pair-distribution layouts keep the shared reader's message; the two
      // others have it translated. An empty result fails the read without this first message, but
      // the general box below still appears.
      const std::string said = sx || pdf ? trim(message) : profile_step_message(trim(message), coded);
      if (said.empty())
        p.state.command.read_ok = false;
      else
        read_error(p, out, said);
      if (pdf) return frame_pdf();
      box(out, Warning_Title, "Error reading the " + name + "      file " + layout_text);
      return;
    }
    // The kind flags are set before the curves are filled. pdf_prf is cleared here and raised
    // again by the pair-distribution reader, so a flag left from an earlier plot does not last.
    p.state.kind.sx_prf_file = sx;
    p.state.results.pdf_prf = false;
    profile_kinds_to_arith(p);
    if (starts_with(line2, "3111")) {
      lecture_fichier_prf_1(p, pat, prf, out);
    } else if (sx) {
      lecture_fichier_prf_cristal(p, s, pat, prf, lines, io);
      // A cancelled plot type is no error, so no box is shown. dialog_ok stays false and
      // lecture_rietveld_file tidies up the counters.
      if (!p.state.command.dialog_ok) return;
    } else if (pdf) {
      lecture_fichier_prf_gr(p, pat, prf, lines, name, out);
      return frame_pdf();
    } else {
      lecture_fichier_prf_3(p, pat, prf, out);
    }
    if (!p.state.command.read_ok) {
      box(out, Warning_Title, "Error reading the " + name + "      file " + layout_text);
      return;
    }
  }
  if (!p.state.command.read_ok) return;
  frame_and_place_profile(p, io);
}


void sort_single_crystal_data(curvidex_params& p) {
  Pattern_Store_Type& st = p.store;
  // Limited by the records as well as the points, because both are moved together.
  const int n = std::min(st.nombre_de_points(1), st.H_ref.size());
  // Exchange sort by X (i < j exchanged when X(j) < X(i)), which fixes the
  // order of equal X values; the records move along.
  std::vector<int> order(static_cast<size_t>(std::max(n, 0)));
  std::vector<float> key(order.size());
  for (int i = 0; i < n; ++i) {
    order[static_cast<size_t>(i)] = i + 1;
    key[static_cast<size_t>(i)] = st.X(i + 1, 1);
  }
  // For X = 3, 3, 1 the first pass exchanges the first and last entries, and the records come out
  // in the order 3, 2, 1. A stable sort would give 3, 1, 2, so replacing this loop by one would
  // change the order of equal values.
  for (size_t i = 0; i + 1 < order.size(); ++i)
    for (size_t j = i + 1; j < order.size(); ++j)
      if (key[j] < key[i]) {
        std::swap(key[i], key[j]);
        std::swap(order[i], order[j]);
      }
  // The sorted values are gathered in copies first. Writing straight into the store would
  // overwrite rows that are still to be read.
  std::vector<float> x(order.size()), y1(order.size()), y2(order.size());
  std::vector<Reflection_Record_Type> h(order.size());
  for (size_t i = 0; i < order.size(); ++i) {
    x[i] = st.X(order[i], 1);
    y1[i] = st.Y(order[i], 1);
    y2[i] = st.Y(order[i], 2);
    h[i] = st.H_ref(order[i]);
  }
  for (int i = 1; i <= n; ++i) {
    const size_t u = static_cast<size_t>(i - 1);
    st.X(i, 1) = st.X(i, 2) = st.X(i, 3) = x[u];
    // Column 4 is changed only where curve 4 has points; the F2 plot fills curve 1 alone.
    if (st.nombre_de_points(4) >= i) st.X(i, 4) = x[u];
    st.Y(i, 1) = y1[u];
    st.Y(i, 2) = y2[u];
    st.Y(i, 3) = y1[u] - y2[u];
    st.H_ref(i) = h[u];
    // The record's position is set to the X it is now plotted at, so the two agree after the sort.
    st.H_ref(i).position = x[u];
  }
}

// Makes the placing step available to callers outside, since place itself is local to these
// readers.
void place_profile_curves(curvidex_params& p, const Profile_Io& io) { place(p, io); }

// ---- the single-crystal plot type ------------------------------------------

korv::gui::DialogRecord plot_type_dialog_record(const curvidex_params& p) {
  namespace gui = korv::gui;
  const Data_Kind_State& k = p.state.kind;
  gui::DialogRecord d;
  d.id = plot_type_dialog_id;
  d.caption = "Select your plot type:";
  const std::vector<std::string> types{"F2calc = F2obs plot", "Intensity = f(sinTheta/lambda) plot",
                                       "Flipping ratio: I+/I-"};
  // The dialog is as wide as its longest text needs: 30 units beyond the text for the radio
  // buttons, 16 for the check box. The other positions are worked out from this width.
  int width = 0;
  for (const std::string& t : types) width = std::max(width, text_width(t) + 30);
  const std::string sort_text = "Sort data by increasing X values";
  width = std::max(width, text_width(sort_text) + 16);
  gui::Control radio;
  radio.id = 101, radio.kind = gui::ControlKind::RadioGroup;
  radio.x = 10, radio.y = 8, radio.width = width, radio.height = 16 * 3 + 12;
  radio.items = types;
  // Shows the plot type in force; with none of the flags set it is the first. The numbers 1 to 3
  // follow the order of the item texts, and select_plot_type decodes them the same way.
  radio.option = k.sx_intensity_plot ? 2 : k.sx_flipping_plot ? 3 : 1;
  gui::Control sort;
  sort.id = 102, sort.kind = gui::ControlKind::CheckBox;
  sort.x = 10, sort.y = radio.y + radio.height + 6, sort.width = text_width(sort_text) + 16, sort.height = 13;
  sort.text = sort_text;
  sort.state = p.state.results.sort_by_x ? 1 : 0;
  d.controls = {radio, sort};
  d.width = width + 20;
  const int row = sort.y + sort.height + 10;
  // The ids 1 and 2 are also the default and cancel buttons, and select_plot_type takes a result
  // of 1 as OK. The pair sits around the middle: at width 200, OK covers 45 to 90 and Cancel 110
  // to 155.
  for (const int id : {1, 2}) {
    gui::Control b;
    b.id = id, b.kind = gui::ControlKind::PushButton;
    b.x = id == 1 ? d.width / 2 - 55 : d.width / 2 + 10, b.y = row, b.width = 45, b.height = 15;
    b.text = id == 1 ? "OK" : "Cancel";
    d.controls.push_back(b);
  }
  d.default_button = 1, d.cancel_button = 2;
  d.height = row + 15 + 10;
  return d;
}

bool select_plot_type(curvidex_params& p) {
  namespace gui = korv::gui;
  // A dialog that fails to load counts as cancelled, as does any result other than button 1. The
  // plot flags then keep their values.
  bool ok = gui::dialog_load(plot_type_dialog_record(p)) && gui::dialog_show() == 1;
  if (ok) {
    // Starts at 0 so that, should no option come back, the decoding below falls to the F2 plot.
    int o = 0, sort = 0;
    gui::dialog_get_option(101, o);
    gui::dialog_get_check_box(102, sort);
    Data_Kind_State& k = p.state.kind;
    k.sx_f2_plot = o != 2 && o != 3;
    k.sx_intensity_plot = o == 2;
    k.sx_flipping_plot = o == 3;
    p.state.results.sort_by_x = sort != 0;
  }
  // Comes after the controls have been read, and runs for a cancelled dialog too.
  gui::dialog_unload(plot_type_dialog_id);
  p.state.command.dialog_ok = ok;
  return ok;
}

namespace {

// The embedded peak-fitting program's profile (code 100) into curves 1 to 5.
void read_fit_profile(curvidex_params& p, const std::string& name, const Report_Sinks& out) {
  // Five curves are filled, so both the limit and the list of file features must have that many.
  // Nothing here sets read_ok: lecture_rietveld_file cleared it, and an early return leaves the
  // read failed.
  if (p.dims.Max_Patterns < 5 || p.store.data_file_features.size() < 5) {
    box(out, Message_Title, "! A profile file needs 5 patterns: Max_Patterns = " + std::to_string(p.dims.Max_Patterns) + " !");
    return;
  }
  // The readers' file name is borrowed for this read and put back afterwards, also when the file
  // does not open.
  const std::string before = p.readers.data_file_name;
  p.readers.data_file_name = name;
  if (!open_data_unit(p, name)) {
    box(out, Message_Title, "! ERROR OPENING THE " + name + " FILE !");
  } else {
    Reader_Callbacks cb;
    cb.out = out;
    lecture_fichier_plv(p, cb);
    close_data_unit(p);
  }
  p.readers.data_file_name = before;
}

}  // namespace

// ---- the dispatcher --------------------------------------------------------

void lecture_rietveld_file(curvidex_params& p, Plot_Settings_Type& s, const Profile_Io& io) {
  // The order matters: the counters are saved and raised, the reader runs, and only a good read
  // goes on to the curve names and legends. A cancelled crystal dialog is the exception that sets
  // the counters to 0.
  Plot_View_State_Type& v = p.state;
  Result_Files_State& r = v.results;
  Selection_State& sel = v.selection;
  const Report_Sinks& out = io.report;
  const std::string name = trim(r.file_to_read);
  if (!korv::io::file_exists(name)) {
    box(out, Message_Title, "! ERROR OPENING THE " + name + " FILE !");
    v.command.read_ok = false;
    return;
  }
  // Saved before the increment. When a read fails, these values return and the plot counts as many
  // curves as before.
  const int curves_before = sel.nb_patterns, screen_before = sel.nb_files_on_screen;
  if (!r.plot_file_restore) {
    // Counts the first curve of the profile; the branches below add the others once the reader has
    // run. A restored plot file brings its own counts, so neither step is done for it.
    ++sel.nb_patterns;
    ++sel.nb_files_on_screen;
    if (sel.nb_files_on_screen == 1) sel.selected_pattern = 1;
    r.append_curves = sel.nb_patterns + 2 != p.dims.Max_Patterns;
  }
  // The number is used as an index into data_file_features just below, so it is checked against
  // the actual size and not against the limit alone.
  if (sel.nb_patterns < 1 || sel.nb_patterns > p.store.data_file_features.size()) {
    sel.nb_patterns = curves_before;
    sel.nb_files_on_screen = screen_before;
    box(out, Message_Title, "! No room for another curve: Max_Patterns = " + std::to_string(p.dims.Max_Patterns) + " !");
    v.command.read_ok = false;
    return;
  }
  p.store.data_file_features(sel.nb_patterns).full_path = name;
  p.store.data_file_features(sel.nb_patterns).format_code = r.format_to_read;
  // The profile's name without its folder: the heading of the plot's list.
  v.files.rietveld_file_name = std::string(korv::file_part(name));
  r.extra_curve_offset = 0;
  // The wait box while the file is read (none in batch mode), closed on
  // every way out of a failed read, so that no box without a button
  // outlasts it; a good read turns it to the processing box, which the
  // plot closes.
  Reading_Box wait(p, io.reading_box);
  // Cleared before the choice of reader, so a branch that does not get as far as reading counts as
  // failed.
  v.command.read_ok = false;
  if (r.format_to_read == 100) {
    read_fit_profile(p, name, out);
    r.plain_data_mode = false;
    r.fit_plot_mode = true;
    v.kind.profile_file_loaded = true;
    v.kind.fit_profile_file = true;
    p.store.data_file_features(sel.nb_patterns).format_code = 100;
    sel.nb_patterns += 4;
    sel.nb_files_on_screen += 4;
  } else if (r.format_to_read == 101) {
    if (!batch_mode(p) && !v.seq.prf_series) dir_prf_files(p);
    lecture_fichier_prf(p, s, io);
    // The user cancelled the plot type. The crystal flag is withdrawn from the arithmetic state
    // too, the counters go to 0, and no error box appears.
    if (v.kind.sx_prf_file && !v.command.dialog_ok) {
      v.kind.sx_prf_file = false;
      profile_kinds_to_arith(p);
      v.command.read_ok = false;
      sel.nb_patterns = 0;
      sel.nb_files_on_screen = 0;
      return;
    }
    r.plain_data_mode = false;
    v.kind.profile_file_loaded = true;
    v.kind.prf_file = true;
    p.store.data_file_features(std::max(sel.nb_patterns, 1)).format_code = 101;
    if (!r.plot_file_restore) {
      // Curves beyond the first: three for a powder or pair-distribution profile, two for a
      // crystal plot with a difference curve, none for the F2 plot, which is a single curve.
      int add = 3;
      if (v.kind.sx_prf_file) add = v.kind.sx_f2_plot ? 0 : 2;
      sel.nb_patterns += add;
      sel.nb_files_on_screen += add;
    }
    // The time of the file is noted only after a good read. profile_file_changed compares against
    // it later.
    if (v.command.read_ok) r.file_stamp_known = profile_file_stamp(name, r.file_stamp);
  } else if (r.format_to_read == 105) {
    // Two steps: the second reader runs only if the first left read_ok true, and the flags and
    // counters of the format change only then.
    lecture_fichier_cif_profile_nb_pattern(p, out);
    if (v.command.read_ok) {
      lecture_fichier_cif_profile(p, io);
      r.plain_data_mode = false;
      v.kind.profile_file_loaded = true;
      v.kind.cif_profile_file = true;
      // Three curves while the ticks of a time-of-flight pattern wait for d.
      const int add = p.store.nombre_de_points(4) == 0 ? 2 : 3;
      sel.nb_patterns += add;
      sel.nb_files_on_screen += add;
    }
  } else if (r.format_to_read >= 102 && r.format_to_read <= 106 && r.format_to_read != 105) {
    std::vector<std::string> lines;
    if (!load_lines(name, lines)) {
      box(out, Message_Title, "! ERROR OPENING THE " + name + " FILE !");
    } else if (r.format_to_read == 102) {
      if (!batch_mode(p) && !v.seq.prf_series) dir_prf_files(p);
      lecture_fichier_jana2000_2006_prf(p, lines, io);
      v.kind.jana_prf_file = true;
    } else if (r.format_to_read == 103) {
      lecture_fichier_rietan2000_pat(p, lines, io);
      v.kind.rietan_pat_file = true;
    } else if (r.format_to_read == 104) {
      lecture_fichier_debvin_gra(p, lines, io);
      v.kind.gra_file = true;
    } else {
      lecture_fichier_xnd(p, lines, io);
      v.kind.xnd_file = true;
    }
    r.plain_data_mode = false;
    v.kind.profile_file_loaded = true;
    // Added whether or not the read went well; the failure branch below restores the saved
    // counters, so the readers need not care about them.
    sel.nb_patterns += 3;
    sel.nb_files_on_screen += 3;
  } else {
    box(out, Message_Title + name, "! Profile files of format " + std::to_string(r.format_to_read) + " are not read here !");
    v.command.read_ok = false;
  }
  for (int c = 1; c <= sel.nb_patterns && c <= p.store.sigma.size(); ++c) p.store.sigma(c) = 0;
  // A profile of a single point is no profile (the refinement and fitting
  // programs' own files excepted).
  if (v.command.read_ok && r.format_to_read != 100 && r.format_to_read != 101 && p.store.nombre_de_points(1) == 1) {
    box(out, Message_Title + name, "! Erroneous format: NPTS = 1 !");
    log_line(p, out, " => ! Erroneous format: NPTS = 1 !");
    log_line(p, out, " ");
    v.command.read_ok = false;
  }
  if (!v.command.read_ok) {
    sel.nb_patterns = curves_before;
    sel.nb_files_on_screen = screen_before;
    v.kind.prf_file = false;
    box(out, Message_Title + name, "Problem reading the data file: erroneous format ?");
    return;
  }
  v.kind.raw_powder_data = false;
  wait.processed();
  std::string short_name, dir;
  // The folder of the first curve becomes the data folder. A name without a folder leaves the
  // present one unchanged.
  get_name_directory(p.store.data_file_features(1).full_path, short_name, dir);
  if (!dir.empty()) v.dirs.data_dir = dir;
  // Names of the curves.
  Pattern_Store_Type& st = p.store;
  // Names the curves from 1 on and gives them the format code, stopping at the end of the feature
  // list if that is shorter than the names.
  auto name_curves = [&](std::initializer_list<const char*> names) {
    int c = 1;
    for (const char* t : names) {
      if (c > st.data_file_features.size()) break;
      st.data_file_features(c).short_name = t;
      st.data_file_features(c).format_code = r.format_to_read;
      ++c;
    }
  };
  const int nc = sel.nb_patterns;
  const bool background_curve = r.format_to_read == 104 || (r.format_to_read == 106 && !v.kind.xnd_data_read);
  if (background_curve) {
    // The set of names fits only when this profile is the whole plot, that is four curves in all.
    // With other curves beside it, just the last one is named, after the file.
    if (nc == 4) {
      name_curves({"Yobs", "Ycalc", "Yobs-Ycalc", "Background_points"});
      for (int c = 2; c <= 4; ++c) st.data_file_features(c).full_path = st.data_file_features(1).full_path;
    } else {
      st.data_file_features(nc).short_name = short_name;
    }
  } else if (v.kind.sx_prf_file) {
    if (v.kind.sx_intensity_plot) {
      name_curves({"F2obs", "F2calc", "F2obs-F2calc"});
      // The plot type also fixes x_space: 4 for the intensity plot, -1 for the F2 plot and -2 for
      // the flipping ratio.
      v.x.x_space = 4;
    } else if (v.kind.sx_f2_plot) {
      name_curves({"F2calc"});
      v.x.x_space = -1;
    } else {
      name_curves({"R+/-_obs", "R+/-_calc", "R+/-_obs - R+/-_calc"});
      v.x.x_space = -2;
    }
  } else if (nc == 4) {
    name_curves({"Yobs", "Ycalc", "Yobs-Ycalc", r.pdf_prf ? "Distance r (A)" : "Bragg_position"});

    if (r.pdf_prf) {
      v.x.x_space = -10;
      s.write_negative_y_graduations = false;
    }
  } else if (r.format_to_read == 100) {
    if (nc == 5) {
      static const char* const fit_names[] = {"Yobs", "Ycalc", "Yobs-Ycalc", "Background_points", "Bragg_position"};
      for (int c = 1; c <= 5; ++c) st.data_file_features(c).short_name = fit_names[c - 1];
    } else {
      st.data_file_features(nc).short_name = short_name;
    }
  } else if (nc == 3) {
    name_curves({"Yobs", "Ycalc", "Yobs-Ycalc"});
  } else {
    st.data_file_features(nc).short_name = short_name;
  }
  // Axis legends.
  if (!v.drawing.legends_changed) {
    Legend_Texts& l = v.legends;
    // The first condition that holds decides, so time of flight and energy come before the crystal
    // and pair-distribution cases, and the angle is what remains. Titles marked as changed are not
    // touched.
    if (v.x.tof_data) {
      l.x_legend = l.legend_tof, l.y_legend = l.legend_intensity;
    } else if (v.x.energy_data) {
      l.x_legend = l.legend_energy, l.y_legend = l.legend_intensity;
    } else if (v.kind.sx_prf_file && v.kind.sx_intensity_plot) {
      l.x_legend = l.legend_stl, l.y_legend = l.legend_intensity;
    } else if (v.kind.sx_prf_file && v.kind.sx_f2_plot) {
      l.x_legend = l.legend_f2obs, l.y_legend = l.legend_f2calc;
    } else if (v.kind.sx_prf_file) {
      l.x_legend = l.legend_reflection_number, l.y_legend = l.legend_flipping_ratio;
    } else if (r.pdf_prf) {
      l.x_legend = l.legend_r, l.y_legend = l.legend_gr;
    } else {
      l.x_legend = l.legend_2theta, l.y_legend = l.legend_intensity;
    }
  }
  r.last_prf_file = name;
}

// Builds the list of profile files in the folder of the current one, together with its place in
// that list, for stepping from file to file.
void dir_prf_files(curvidex_params& p) {
  Result_Files_State& r = p.state.results;
  std::string name, dir;
  get_name_directory(trim(r.file_to_read), name, dir);
  const std::vector<korv::os::DirEntry> list = korv::os::list_directory(dir.empty() ? "." : dir, "*.prf", true);
  std::vector<std::string> names;
  names.reserve(list.size());
  for (const auto& e : list) names.push_back(e.name);
  const int count = static_cast<int>(names.size());
  // With fewer than two files there is nothing to step through, and the lists and the index stay
  // as they were.
  if (count < 2) return;
  r.prf_file_list = std::move(names);
  Sequential_State& q = p.state.seq;
  q.prf_folder_count = count;
  // The index counts from 1: with a.prf, b.prf and c.prf in the folder and b.prf open it becomes
  // 2. It stays 0 when the current name is not in the list.
  q.prf_index = 0;
  // The buttons' list: the files with their folder.
  q.prf_folder_files.clear();
  // Folder and name are joined as they stand, so dir has to bring its own separator at the end.
  for (const std::string& f : r.prf_file_list) q.prf_folder_files.push_back(dir + f);
  if (!dir.empty()) p.state.dirs.data_dir = dir;
  for (int i = 0; i < count; ++i)
    if (r.prf_file_list[static_cast<size_t>(i)] == name) {
      q.prf_index = i + 1;
      break;
    }
  q.prf_folder_list = true;
}

bool profile_file_stamp(std::string_view path, long long& stamp) {
  // With an error code the call does not throw when the file is missing or cannot be examined. The
  // result is then false and stamp keeps its value.
  std::error_code ec;
  const auto t = std::filesystem::last_write_time(std::filesystem::path(std::string(path)), ec);
  if (ec) return false;
  // Nanoseconds since the epoch of the file clock, which is not that of the system clock
  // everywhere. The number serves for comparison with another stamp, not as a date.
  stamp = static_cast<long long>(std::chrono::duration_cast<std::chrono::nanoseconds>(t.time_since_epoch()).count());
  return true;
}

// Asking also takes note of the change: after the file is rewritten the first call returns true
// and the next false, until it is written again. A caller that gets true must therefore act on it.
bool profile_file_changed(curvidex_params& p) {
  Result_Files_State& r = p.state.results;
  if (!p.state.kind.prf_file || p.store.data_file_features.size() < 1) return false;
  long long now = 0;
  // A file that cannot be examined, for example while it is being replaced, counts as unchanged.
  // The old stamp is kept, so the change shows at a later call.
  if (!profile_file_stamp(p.store.data_file_features(1).full_path, now)) return false;
  // Without a stamp from an earlier read the file is reported as changed once, and its time is
  // recorded.
  if (r.file_stamp_known && now == r.file_stamp) return false;
  r.file_stamp = now;
  r.file_stamp_known = true;
  return true;
}

}  // namespace curvidex_classic
