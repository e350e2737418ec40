// Peak-fitting profile files (_PF.PLV): observed, calculated, difference and
// background profiles in patterns 1-4, the fitted peaks in pattern 5.
#include <algorithm>

#include "curvidex_readers.h"
#include "curvidex_readers_internal.h"
#include "korv_io_format.h"

namespace curvidex_classic {

using namespace readers_internal;

namespace {

// The integer after the first ":" of a header line; false without a colon
// or a number there.
bool count_after_colon(std::string_view line, int& value) {
  // For " => Numb.of.points: 30" the text after the colon is " 30", which trims to "30" and gives
  // 30. The sign is not judged here, so callers test for negative counts themselves.
  const size_t colon = line.find(':');
  if (colon == std::string_view::npos) return false;
  return korv::io::read_list_int(left_trimmed(line.substr(colon + 1)), value) == 0;
}

}  // namespace

// Loads one profile file into patterns 1 to 5. read_ok is cleared first and set again on the last
// line, so an early return counts as a failed read.
void lecture_fichier_plv(curvidex_params& p, const Reader_Callbacks& cb) {
  Reader_State& r = p.readers;
  Command_State& c = p.state.command;
  c.read_ok = false;
  if (p.dims.Max_Patterns < 5) {
    report(p, cb, "Curvidex message:",
           "! A profile file needs 5 patterns: Max_Patterns = " + std::to_string(p.dims.Max_Patterns) + " !", "");
    return;
  }
  // messages[k] belongs to head[k], so the order here must follow the header lines.
  static const char* const messages[] = {"Error reading line 1",
                                         "Error reading line 2: filename",
                                         "Error reading line 3: format",
                                         "Error reading line 4: wavelength",
                                         "Error reading line 5: number of points",
                                         "Error reading line 6: number of peaks",
                                         "Error reading line 7"};
  // Lines 1 to 5, line 5's colon tested before line 6 is read, then 6 and 7.
  std::string head[7];
  int npts = 0, peaks = 0;
  for (int k = 0; k < 7; ++k) {
    if (!next_data_line(p, head[k])) {
      read_error(p, cb, messages[k]);
      return;
    }
    if (k == 4) {
      const size_t colon = head[4].find(':');
      if (colon != std::string::npos && !count_after_colon(head[4], npts)) {
        // A colon with no count after it is a read error of the line.
        read_error(p, cb, messages[4]);
        return;
      }
      if (colon == std::string::npos || npts < 0) {
        report(p, cb, "Curvidex message: ", "! Erroneous format !", "");
        return;
      }
    }
  }
  if (!count_after_colon(head[5], peaks) || peaks < 0) {
    read_error(p, cb, messages[5]);
    return;
  }
  // This must come before the point loop, which writes rows 1 to npts of the store.
  if (npts > p.dims.MaxPoints) {
    increase_maxpoints(p, npts, cb.out);
    return;
  }
  // Peaks have no lines of their own: they sit in extra columns of the first point lines. With 12
  // peaks announced for 10 points, 10 can be read.
  if (peaks > npts) {
    report(p, cb, "Curvidex warning:",
           "! " + std::to_string(peaks) + " peaks for " + std::to_string(npts) + " points: only " +
               std::to_string(npts) + " peaks read !",
           "");
    peaks = npts;
  }
  p.state.legends.main_title = std::string(trimmed(head[0])).substr(0, 256);
  r.NPTS = npts;
  // A new array on each load drops the peaks of the previous file; zero peaks give an empty one.
  r.Profile_parameter = Array1<Profile_Parameter_Type>(peaks);

  std::string line;
  for (int i = 1; i <= npts; ++i) {
    if (!next_data_line(p, line)) {
      read_error(p, cb,
                 "Error reading line " + std::to_string(7 + i) + ": the file ends before point " + std::to_string(i) +
                     " of " + std::to_string(npts));
      return;
    }
    float x = 0, obs = 0, calc = 0, diff = 0, back = 0;
    int st = 0;
    if (i <= peaks) {
      float pos = 0, height = 0;
      Profile_Parameter_Type& pp = r.Profile_parameter(i);
      // The first five fields fill columns 1 to 50, the peak position and height 51 to 70. Column
      // 71 is skipped, then come intensity, fwhm and eta.
      st = korv::io::read_fmt(line, "(f10.4,4f10.2,f10.4,f10.2,1x,f10.2,2f8.4)", x, obs, calc, diff, back, pos, height,
                              pp.intensity, pp.fwhm, pp.eta);
      p.store.X(i, 5) = pos;
      p.store.Y(i, 5) = height;
    } else {
      st = korv::io::read_fmt(line, "(f10.4,4f10.2)", x, obs, calc, diff, back);
    }
    // A positive status is the failure; zero and negative ones let the line through with the
    // values as they stand.
    if (st > 0) {
      read_error(p, cb, "Error reading line " + std::to_string(7 + i));
      return;
    }
    const float y[4] = {obs, calc, diff, back};
    // The four profiles share the abscissa of the line; y counts from 0 and the patterns from 1.
    for (int k = 1; k <= 4; ++k) {
      p.store.X(i, k) = x;
      p.store.Y(i, k) = y[k - 1];
    }
  }
  // The point counts are stored last, once the whole file has been read.
  for (int k = 1; k <= 4; ++k) p.store.nombre_de_points(k) = npts;
  p.store.nombre_de_points(5) = peaks;
  c.read_ok = true;
}

}  // namespace curvidex_classic
