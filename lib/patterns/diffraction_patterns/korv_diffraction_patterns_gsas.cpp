// Read_GSAS_Pattern: one bank of a GSAS raw-data file.
#include <cmath>
#include <vector>

#include "korv_diffraction_patterns_internal.h"
#include "korv_diffraction_patterns_readers.h"
#include "korv_io_format.h"
#include "korv_io_units.h"

namespace korv {

using namespace diffpatt;


// Finds the BANK line of the requested bank, splits it into words, then reads the records below it
// in the form named by its data type. STD and ESD build x from start and step, while ALT takes x
// from the records. In each form sigma ends up as a variance. The file is read forward only, so
// the bank wanted must not lie before the current position.
void Read_GSAS_Pattern(int unit, Diffraction_Pattern& pat, std::optional<std::string_view> bank,
                       bool alt_implied_decimals) {
  Init_Err_DiffPatt();
  pat.t_sample = pat.t_set = pat.scale = pat.monitor = 0.0f;
  int requested = 1;
  // Without a bank argument, start and step of STD and ESD data are taken as hundredths: 1000
  // becomes 10.0. With one they are used as written. The presence of bank also selects the STD
  // record layout further down.
  float divisor = 100.0f;
  if (bank) {
    divisor = 1.0f;
    // The number is read from the fourth character on; shorter text, or text with no number there,
    // leaves bank 1 requested.
    if (len_trim(*bank) > 3) {
      int b = 0;
      if (read_ints(bank->substr(3), &b, 1)) requested = b;
    }
  }
  Line_Source src{unit, 80};
  std::string line;
  bool found = false;
  for (int i = 1; i <= 7; ++i) {
    if (src.next(line) != io::io_ok) break;
    if (i == 1) set_text(pat.title, line.substr(0, 80));
    if (starts_with(line, "BANK")) {
      found = true;
      break;
    }
  }
  if (!found) {
    set_diffpatt_error(" => Error in the input GSAS-file: BANK not found!");
    return;
  }
  std::string_view w[9];
  int nw = 0;
  for (;;) {
    nw = free_items(columns(line, 5, 80), w, 9);
    int b = 0;
    // The first word after BANK is the bank number. On a mismatch the data lines are skipped up to
    // the next BANK line, and the end of the file means the bank is absent.
    if (nw >= 1 && parse_int(w[0], b) && b == requested) break;
    bool next_bank = false;
    while (src.next(line) == io::io_ok) {
      if (starts_with(line, "BANK")) {
        next_bank = true;
        break;
      }
    }
    if (!next_bank) {
      set_diffpatt_error(" Error in Intensity file, BANK number: " + io::fmt("(i2)", requested) + " not found!");
      return;
    }
  }
  // The words live in line, which is kept until they are read.
  int nchan = 0;
  float bcoef[4] = {0.0f, 0.0f, 0.0f, 0.0f};
  std::string bintyp, dtype = "STD";
  bool ok = nw >= 2 && parse_int(w[1], nchan);
  if (ok && nw >= 3) {
    // The record count must read as an integer when present, but it is not used; nchan alone
    // decides how much is read.
    int nrec = 0;
    ok = parse_int(w[2], nrec);
  }
  if (nw >= 4) bintyp = std::string(w[3].substr(0, 8));
  // Coefficients missing from the line stay 0. The first word that is no number ends the loop and
  // fails the line.
  for (int k = 0; ok && k < 4 && 4 + k < nw; ++k) ok = parse_real(w[4 + k], bcoef[k]);
  // The type is the ninth word, so it is seen only when all four coefficients stand before it;
  // otherwise STD holds.
  if (nw >= 9) dtype = std::string(w[8].substr(0, 8));
  if (!ok) {
    set_diffpatt_error(" Error in Intensity file, the BANK line holds a word that is no number where one is needed!");
    return;
  }
  pat.npts = nchan;
  if (pat.npts < 1) {
    set_diffpatt_error(" Error in Intensity file, check your instr parameter!");
    return;
  }
  if (dtype != "STD" && dtype != "ESD" && dtype != "ALT") {
    set_diffpatt_error(" => Unknown GSAS data type: " + dtype + " (STD, ESD or ALT expected)");
    return;
  }
  if (!allocate_points(pat)) return;
  const int n = pat.npts;
  auto short_data = [&](bool ended) {
    set_diffpatt_error(ended ? " => GSAS data records end before the NCHAN points of the BANK line"
                             : " => GSAS data record with a field that is no number");
  };
  bool ended = false;
  if (dtype == "STD" || dtype == "ESD") {
    if (bintyp != "CONST") {
      set_diffpatt_error(dtype == "STD" ? " => Only BINTYP=CONST is allowed for STD data"
                                        : " => Only BINTYP=CONST is allowed for ESD data");
      return;
    }
    pat.constant_step = true;
    pat.x_min = bcoef[0] / divisor;
    pat.step = bcoef[1] / divisor;
    pat.x_max = pat.x_min + static_cast<float>(n - 1) * pat.step;
    if (dtype == "STD") {
      std::vector<float> v(bank ? static_cast<size_t>(n) : 2u * static_cast<size_t>(n));
      // With bank a record holds ten 8-column intensities. Without it, it holds ten pairs of a
      // 2-column cell count and a 6-column intensity, hence 20 fields and 2n values.
      const bool good = bank ? read_records(src, {{8, false}}, 10, v.data(), n, ended)
                             : read_records(src, {{2, true}, {6, false}}, 20, v.data(), 2L * n, ended);
      if (!good) return short_data(ended);
      for (int i = 1; i <= n; ++i) {
        float cnt = bank ? 1.0f : v[2 * static_cast<size_t>(i - 1)];
        pat.y(i) = bank ? v[static_cast<size_t>(i - 1)] : v[2 * static_cast<size_t>(i - 1) + 1];
        // A cell count of 0 would divide by zero, so it counts as 1. An intensity of 400 from 4
        // cells gets the variance 100.
        if (cnt == 0.0f) cnt = 1.0f;
        pat.x(i) = pat.x_min + static_cast<float>(i - 1) * pat.step;
        pat.sigma(i) = std::fabs(pat.y(i)) / std::fabs(cnt);
      }
    } else {
      std::vector<float> v(2u * static_cast<size_t>(n));
      if (!read_records(src, {{8, false}}, 10, v.data(), 2L * n, ended)) return short_data(ended);
      for (int i = 1; i <= n; ++i) {
        pat.y(i) = v[2 * static_cast<size_t>(i - 1)];
        const float s = v[2 * static_cast<size_t>(i - 1) + 1];
        // ESD records give the standard deviation, which is squared here: 3 is stored as 9.
        pat.sigma(i) = s * s;
        pat.x(i) = pat.x_min + static_cast<float>(i - 1) * pat.step;
      }
    }
  } else {
    if (bintyp != "RALF" && bintyp != "CONST") {
      set_diffpatt_error(" =>  Only BINTYP=RALF or CONST is allowed for ALT data");
      set_extremes(pat);
      return;
    }
    std::vector<float> v(3u * static_cast<size_t>(n));
    const int d = alt_implied_decimals ? 4 : 0;
    // Each record holds four triples of abscissa, intensity and deviation, 20 columns apiece.
    if (!read_records(src, {{8, false}, {7, false, d}, {5, false, d}}, 12, v.data(), 3L * n, ended))
      return short_data(ended);
    for (int i = 1; i <= n; ++i) {
      // 0.03125 is 1/32: an abscissa of 32000 becomes 1000 microseconds.
      pat.x(i) = v[3 * static_cast<size_t>(i - 1)] * 0.03125f;
      pat.y(i) = v[3 * static_cast<size_t>(i - 1) + 1];
      pat.sigma(i) = v[3 * static_cast<size_t>(i - 1) + 2];
    }
    if (bintyp == "RALF") {
      pat.constant_step = false;
      // The last edge has no successor, so the loop stops one short of n.
      for (int i = 1; i < n; ++i) {
        const float d = pat.x(i + 1) - pat.x(i);
        // Decreasing edges give negative widths; only a width of 0 divides by zero.
        if (d == 0.0f) {
          set_diffpatt_error(" => Two equal RALF bin edges of the GSAS file (width 0)");
          return;
        }
        // Intensity and deviation become values per 1000 microseconds of bin width. Between edges
        // 1000 and 1008 an intensity of 16 becomes 2000, and a deviation of 4 becomes 500, stored
        // as 250000.
        pat.y(i) = pat.y(i) * 1000.0f / d;
        const float s = pat.sigma(i) * 1000.0f / d;
        pat.sigma(i) = s * s;
      }
      if (n < 2) {
        set_diffpatt_error(" => A RALF bank needs at least two bin edges");
        return;
      }
      // The last edge only closes the last bin, so n edges give n - 1 points.
      pat.npts = n - 1;
    } else {
      pat.constant_step = true;
      for (int i = 1; i <= n; ++i) pat.sigma(i) = pat.sigma(i) * pat.sigma(i);
    }
    // BCOEF1 and BCOEF2 of ALT banks are in 1/32 microseconds, as the abscissae.
    pat.x_min = bcoef[0] / 32.0f;
    pat.step = bcoef[1] / 32.0f;
    // This must follow the change of npts above, so that the end is the x of the last point kept.
    pat.x_max = pat.x(pat.npts);
  }
  set_extremes(pat);
}

}  // namespace korv
