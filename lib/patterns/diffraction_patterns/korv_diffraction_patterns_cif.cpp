// Read_Pattern_CIF: a powder pattern written as a CIF data block.
#include <algorithm>
#include <cmath>
#include <vector>

#include "korv_diffraction_patterns_internal.h"
#include "korv_diffraction_patterns_readers.h"
#include "korv_io_format.h"
#include "korv_io_units.h"
#include "korv_string_utilities.h"

namespace korv {

using namespace diffpatt;

// Loads the whole unit first because the tags may come in varying order, then locates them, maps
// the loop's tags to column numbers and reads one point per row. An early return leaves an error
// set and the pattern partly filled.
void Read_Pattern_CIF(int unit, Diffraction_Pattern& pat) {
  Init_Err_DiffPatt();
  std::vector<std::string> lines;
  {
    Line_Source src{unit, 120};
    std::string line;
    while (src.next(line) == io::io_ok) {
      // Every line gets exactly 120 characters, so the fixed column ranges used below exist even
      // on short lines.
      line.resize(120, ' ');
      lines.push_back(line);
    }
  }
  const int nl = static_cast<int>(lines.size());
  if (nl < 10)
    return set_diffpatt_error(" Number of lines too small to hold a diffraction pattern, check your CIF file!");
  // Line numbers count from 1, which leaves 0 free to mean that a tag was not found.
  auto has = [&](int i, std::string_view tag) { return lines[static_cast<size_t>(i - 1)].find(tag) != std::string::npos; };
  int block = 0, probe = 0, loop = 0, npline = 0;
  for (int i = 1; i <= nl; ++i) {
    if (has(i, "_pd_block_id")) block = i;
    if (has(i, "_diffrn_radiation_probe")) probe = i;
    // The first loop_ is kept, while for the other tags the last matching line counts.
    if (loop == 0 && has(i, "loop_")) loop = i;
    if (has(i, "_pd_proc_number_of_points")) npline = i;
  }
  if (npline == 0)
    return set_diffpatt_error(" No line with the number of points in the pattern, check your CIF file!");
  // The tag has 25 characters and a blank follows, so the number is looked for from column 27 on.
  if (!read_ints(columns(lines[static_cast<size_t>(npline - 1)], 27, 120), &pat.npts, 1))
    return set_diffpatt_error(" Error reading the number of points in the pattern, check your CIF file!");
  if (!allocate_points(pat)) return;
  if (block > 0) set_text(pat.title, slice(lines[static_cast<size_t>(block - 1)], 13, 120));
  if (probe > 0) set_text(pat.experiment_kind, columns(lines[static_cast<size_t>(probe - 1)], 24, 120));
  int c_id = 0, c_x = 0, c_obs = 0, c_calc = 0, c_bkg = 0;
  pat.t_sample = pat.t_set = 0.0f;
  pat.scale = 1.0f;
  pat.monitor = 0.0f;
  int first_row = 0;
  // Each tag stands on its own line, so its distance k from loop_ is also its column in the data
  // rows. At most ten lines are examined.
  for (int k = 1; k <= 10 && loop > 0 && loop + k <= nl; ++k) {
    const int i = loop + k;
    if (has(i, "_pd_proc_point_id")) {
      c_id = k;
    } else if (has(i, "_pd_proc_2theta_corrected")) {
      c_x = k;
      set_text(pat.scattering_variable, "2theta");
      set_text(pat.x_legend, "2theta(degrees)");
    } else if (has(i, "_pd_proc_d_spacing")) {
      c_x = k;
      set_text(pat.scattering_variable, "d-spacing");
      set_text(pat.x_legend, "d-spacing(Angstroms)");
      // A d-spacing axis overrides the probe text taken from the file.
      set_text(pat.experiment_kind, "Neutrons (TOF)");
    } else if (has(i, "_pd_proc_intensity_total")) {
      c_obs = k;
    } else if (has(i, "_pd_calc_intensity_total")) {
      c_calc = k;
    } else if (has(i, "_pd_proc_intensity_bkg_calc")) {
      c_bkg = k;
    } else if (trimmed(lines[static_cast<size_t>(i - 1)]).empty()) {
      // The blank line ends the tags, and the data start right after it.
      first_row = i + 1;
      break;
    }
  }
  (void)c_id;
  if (c_x == 0 || c_obs == 0)
    return set_diffpatt_error(" Error: experimental data are lacking, check your CIF file!");
  // A row is read as at most six values.
  if (c_x > 6 || c_obs > 6 || c_calc > 6 || c_bkg > 6)
    return set_diffpatt_error(" Error: a pattern column of the CIF loop lies beyond the sixth, check your CIF file!");
  if (first_row == 0)
    return set_diffpatt_error(" Error: no blank line ends the tags of the pattern loop, check your CIF file!");
  Array1<float> val(6), sd(6);
  double chi2 = 0.0;
  int rows = 0;
  for (int i = 1; i <= pat.npts; ++i) {
    const int r = first_row + i - 1;
    if (r > nl) break;
    int ic = 0;
    // A bracketed deviation is split off: 1234(35) gives the value 1234 and the deviation 35.
    getnum_std(lines[static_cast<size_t>(r - 1)], val, sd, ic);
    // A row must hold every column that was found; a shorter one ends the reading, and the count
    // check after the loop then reports it.
    if (ic < 2 || ic < std::max({c_x, c_obs, c_calc, c_bkg})) break;
    pat.x(i) = val(c_x);
    pat.y(i) = val(c_obs);
    pat.sigma(i) = sd(c_obs);
    if (c_calc > 0) pat.ycalc(i) = val(c_calc);
    if (c_bkg > 0) pat.background(i) = val(c_bkg);
    // Points without a usable deviation are left out, which avoids dividing by zero. With 1234(35)
    // and a calculated 1200.5 the term is (33.5/35)^2, about 0.916.
    if (pat.sigma(i) > 0.001f) {
      const double t = (pat.y(i) - pat.ycalc(i)) / pat.sigma(i);
      chi2 += t * t;
    }
    rows = i;
  }
  if (rows < pat.npts)
    return set_diffpatt_error(" Error: the CIF file holds fewer data rows than _pd_proc_number_of_points, check your CIF file!");
  const int lt = len_trim(pat.title);
  // The sum is divided by all points, including those that added no term.
  set_text(pat.title, std::string(pat.title.substr(0, static_cast<size_t>(lt))) + " " + "  Chi2(free) = " +
                          io::fmt("(g12.4)", static_cast<float>(chi2 / pat.npts)));
  pat.has_y = pat.has_ycalc = pat.has_background = true;
  pat.x_min = pat.x(1);
  pat.x_max = pat.x(pat.npts);
  // A single point has no spacing, so its step is 0 instead of 0/0; three points from 10.0 to 10.1
  // give 0.05.
  pat.step = pat.npts > 1 ? (pat.x_max - pat.x_min) / static_cast<float>(pat.npts - 1) : 0.0f;
  set_extremes(pat);
}

}  // namespace korv
