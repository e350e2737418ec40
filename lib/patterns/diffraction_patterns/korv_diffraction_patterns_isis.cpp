// Read_ISIS_Banks: normalised multi-bank ISIS time-of-flight files.
#include <cmath>
#include <vector>

#include "korv_diffraction_patterns_internal.h"
#include "korv_diffraction_patterns_readers.h"
#include "korv_io_units.h"

namespace korv {

using namespace diffpatt;

void Read_ISIS_Banks(int unit, Array1<Diffraction_Pattern>& patterns, int& count) {
  Init_Err_DiffPatt();
  float factor = 1000.0f;
  // The scan and header passes see 120 characters of a line, the data
  // pass 132.
  Line_Source src{unit, 120};
  std::string line;
  std::vector<int> lines_of;
  while (src.next(line) == io::io_ok) {
    const std::string_view l = left_trimmed(line);
    if (starts_with(l, "BANK")) lines_of.push_back(0);
    else if (!lines_of.empty()) ++lines_of.back();
  }
  io::rewind_unit(unit);
  src = Line_Source{unit, 120};
  for (auto& p : patterns) {
    p.constant_step = false;
    p.t_sample = p.t_set = p.scale = p.monitor = 0.0f;
  }
  const int nbanks = static_cast<int>(lines_of.size());
  if (count < 1 || count < nbanks || patterns.size() < count) {
    set_diffpatt_error(" Error in Intensity file, wrong number of patterns !");
    return;
  }
  if (nbanks < 1) {
    set_diffpatt_error(" Error in Intensity file, no BANK line in the ISIS file !");
    return;
  }
  count = nbanks;
  for (int i = 1; i <= count; ++i) {
    patterns(i).npts = lines_of[static_cast<size_t>(i - 1)];
    if (!allocate_points(patterns(i))) return;
  }
  bool ralf = false;
  bool first = true;
  for (;;) {
    if (src.next(line) != io::io_ok) {
      set_diffpatt_error(" Error in Intensity file, no BANK line in the ISIS file !");
      return;
    }
    if (first) set_text(patterns(1).title, line);
    first = false;
    const size_t p = line.find("fac_y");
    if (p != std::string::npos) {
      float f = 0.0f;
      if (!read_reals(std::string_view(line).substr(p + 5), &f, 1)) {
        set_diffpatt_error(" Error in Intensity file, the fac_y value is no number !");
        return;
      }
      factor = f;
    }
    // Only the scan pass removes leading blanks: here and in the data pass
    // a BANK line begins in column 1.
    if (starts_with(line, "BANK")) {
      ralf = line.find("RALF") != std::string::npos;
      break;
    }
  }
  // The source stands after the BANK line of bank 1.
  src.length = 132;
  bool at_bank = true, zero_line = false;
  for (int i = 1; i <= count; ++i) {
    Diffraction_Pattern& pat = patterns(i);
    pat.title = patterns(1).title;
    if (!at_bank && zero_line) {
      // A bank that ended early (a line of zeros) leaves the rest of its
      // lines before the next BANK line: skip them.
      while (src.next(line) == io::io_ok)
        if (starts_with(line, "BANK")) break;
    } else if (!at_bank && src.next(line) == io::io_ok && !starts_with(line, "BANK")) {
      // A bank read to its line count stands before the next BANK line; any
      // other line is read as the first of this bank.
      src.back();
    }
    at_bank = false;
    zero_line = false;
    int k = 0;
    double step_sum = 0.0, var_sum = 0.0;
    const int limit = lines_of[static_cast<size_t>(i - 1)] + (ralf ? 1 : 0);
    for (int j = 0; j < limit; ++j) {
      if (src.next(line) != io::io_ok) break;
      if (!line.empty() && (line[0] == '!' || line[0] == '#')) continue;
      if (starts_with(line, "BANK")) {
        at_bank = true;
        break;
      }
      if (ralf && trimmed(line).empty()) break;
      if (k >= pat.x.size()) break;
      float v[3];
      if (!read_reals(line, v, 3)) {
        set_diffpatt_error(" Error reading an ISIS profile DATA file");
        return;
      }
      if (std::fabs(v[0]) < 0.1f && v[1] < 0.1f && v[2] < 0.1f) {
        zero_line = true;
        break;
      }
      ++k;
      pat.x(k) = v[0];
      pat.y(k) = v[1] * factor;
      const float s = (v[2] * factor) * (v[2] * factor);
      var_sum += s;
      pat.sigma(k) = s >= 0.1f ? s : factor;
      if (k > 1) step_sum += pat.x(k) - pat.x(k - 1);
    }
    const int steps = k > 0 ? k - 1 : 0;
    if (ralf) {
      for (int j = 1; j <= steps; ++j) {
        const float d = pat.x(j + 1) - pat.x(j);
        // Decreasing edges give negative widths, divided as the others.
        if (d == 0.0f) {
          set_diffpatt_error(" Error reading an ISIS profile DATA file: two equal RALF bin edges (width 0)");
          return;
        }
        pat.y(j) /= d;
        pat.sigma(j) /= d * d;
      }
      pat.npts = steps;
    } else {
      pat.npts = k;
    }
    if (pat.npts < 1) {
      set_diffpatt_error(" Error in Intensity file, a BANK of the ISIS file holds no point !");
      return;
    }
    // A bank of one point has no spacing: step 0.
    pat.step = pat.npts > 1 ? static_cast<float>(step_sum / (pat.npts - 1)) : 0.0f;
    pat.x_min = pat.x(1);
    pat.x_max = pat.x(pat.npts);
    if (var_sum < 0.1)
      for (int j = 1; j <= pat.npts; ++j) pat.sigma(j) = std::fabs(pat.y(j));
    set_extremes(pat);
  }
}

}  // namespace korv
