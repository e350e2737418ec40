// X-ray readers: the PANalytical exports (CSV, UDF, JCP, XRDML).
#include <algorithm>
#include <cmath>
#include <vector>

#include "korv_diffraction_patterns_internal.h"
#include "korv_diffraction_patterns_readers.h"
#include "korv_io_units.h"

namespace korv {

using namespace diffpatt;

namespace {

// The four readers fill in none of these, so they are cleared to keep a reused pattern from
// carrying values of an earlier file.
void reset_conditions(Diffraction_Pattern& pat) { pat.t_sample = pat.t_set = pat.scale = pat.monitor = 0.0f; }

// Each x is computed from x_min instead of from its predecessor, so rounding errors do not add up
// along the pattern. x_min, step and npts must be final and the points allocated.
void regular_grid(Diffraction_Pattern& pat) {
  for (int i = 1; i <= pat.npts; ++i) pat.x(i) = pat.x_min + static_cast<float>(i - 1) * pat.step;
}

// Takes the variance of a count to be the count itself, as in Poisson statistics. It has to run
// after y and npts are final.
void absolute_variance(Diffraction_Pattern& pat) {
  for (int i = 1; i <= pat.npts; ++i) pat.sigma(i) = std::fabs(pat.y(i));
}

}  // namespace

// Reads keyword lines up to "[Scan points]", then one point a line. Keywords may come in any
// order, and those not recognised are skipped.
void Read_Pattern_Panalytical_CSV(int unit, Diffraction_Pattern& pat, const Panalytical_Options& options) {
  Init_Err_DiffPatt();
  reset_conditions(pat);
  // Stands unless the file has a "No. of points" line.
  pat.npts = options.npts_in_force;
  pat.constant_step = false;
  const char* const eof = " Error reading a profile CSV-DATA file: end of file";
  const int width = options.csv_line_length;
  Line_Source src{unit, width};
  std::string line;
  for (;;) {
    if (src.next(line) != io::io_ok) return set_diffpatt_error(eof);
    const std::string_view l(line);
    // Reads n numbers from column col on, with commas turned into blanks so that "10.0,80.0" gives
    // two. The column lies just past the keyword and one separator: "Data angle range" has 16
    // characters, hence 18.
    auto num = [&](int col, float* v, int n) {
      std::string t(columns(l, col, static_cast<int>(l.size())));
      for (char& c : t)
        if (c == ',') c = ' ';
      return read_reals(t, v, n);
    };
    bool ok = true;
    if (starts_with(l, "Title 1")) set_text(pat.title, slice(l, 8, width));
    else if (starts_with(l, "K-Alpha1 wavelength")) ok = num(21, &pat.conv(1), 1);
    else if (starts_with(l, "K-Alpha2 wavelength")) ok = num(21, &pat.conv(2), 1);
    else if (starts_with(l, "Ratio K-Alpha2/K-Alpha1")) ok = num(25, &pat.conv(3), 1);
    else if (starts_with(l, "Data angle range")) {
      // Read into a temporary so that a line with only one readable limit changes neither.
      float v[2];
      ok = num(18, v, 2);
      if (ok) {
        pat.x_min = v[0];
        pat.x_max = v[1];
      }
    } else if (starts_with(l, "Scan step size")) ok = num(16, &pat.step, 1);
    else if (starts_with(l, "No. of points")) {
      float v = 0.0f;
      ok = num(15, &v, 1);
      pat.npts = checked_int(v);
    } else if (starts_with(l, "[Scan points]")) break;
    if (!ok) return set_diffpatt_error(" Error reading a profile CSV-DATA file: unreadable value in " + line);
  }
  // The line after "[Scan points]" is read and dropped; points start on the one below it.
  if (src.next(line) != io::io_ok) return set_diffpatt_error(eof);
  // A count of 0 is a pattern of no point; fewer than none cannot be held.
  if (pat.npts < 0) return set_diffpatt_error(" Error in (Csv)Intensity file, Number of points negative!");
  if (pat.npts > 0 && !allocate_points(pat)) return;
  for (int k = 1; k <= pat.npts; ++k) {
    if (src.next(line) != io::io_ok) {
      if (!options.keep_unreadable_points)
        return set_diffpatt_error(" Error reading a profile CSV-DATA file: fewer points than No. of points");
      // Past the end of the file: the stand-ins of unreadable points.
      for (int i = k; i <= pat.npts; ++i) {
        // With x_min 10.0 and step 0.02 a file without points gives 10.0, 10.02 and so on, each
        // with zero intensity.
        pat.x(i) = i == 1 ? pat.x_min : pat.x(i - 1) + pat.step;
        pat.y(i) = 0.0f;
      }
      break;
    }
    // x before the first comma, y after it; without a comma both from the
    // line.  A point whose values cannot be read ends the points there,
    // unless the unreadable points are kept.
    const std::string_view l(line);
    const size_t comma = l.find(',');
    float v[2] = {0.0f, 0.0f};
    const bool ok = comma == std::string_view::npos
                        ? read_reals(l, v, 2)
                        : read_reals(l.substr(0, comma), &v[0], 1) && read_reals(l.substr(comma + 1), &v[1], 1);
    if (!ok && options.keep_unreadable_points) {
      // Each value on its own: what does not read takes its stand-in.
      const bool paired = comma != std::string_view::npos;
      if (!read_reals(paired ? l.substr(0, comma) : l, &v[0], 1)) v[0] = k == 1 ? pat.x_min : pat.x(k - 1) + pat.step;
      // Without a comma the intensity is the line's second item.
      size_t at = comma + 1;
      if (!paired) {
        const size_t first = std::min(l.size(), l.find_first_not_of(" \t"));
        at = std::min(l.size(), l.find_first_of(" \t,", first));
      }
      if (!read_reals(l.substr(at), &v[1], 1)) v[1] = 0.0f;
    } else if (!ok) {
      // Not an error: an unreadable 51st point leaves a pattern of 50.
      pat.npts = k - 1;
      break;
    }
    pat.x(k) = v[0];
    pat.y(k) = v[1];
  }
  // Placed after the loop because npts may have shrunk there.
  absolute_variance(pat);
  set_extremes(pat);
}

// The file gives no x per point: the grid comes from the angle range and the step, and the counts
// follow "RawScan" in fixed columns.
void Read_Pattern_Panalytical_UDF(int unit, Diffraction_Pattern& pat) {
  Init_Err_DiffPatt();
  reset_conditions(pat);
  pat.constant_step = true;
  const char* const eof = " Error reading a profile UDF-DATA file: end of file";
  Line_Source src{unit, 132};
  std::string line;
  bool first = true, have_step = false;
  for (;;) {
    if (src.next(line) != io::io_ok) return set_diffpatt_error(eof);
    // The first line becomes the title whatever it holds, and is still compared with the keywords.
    if (first) set_text(pat.title, line);
    first = false;
    const std::string_view l(line);
    const int L = len_trim(l);
    // Takes the value from col on, without the last two characters of the line's text.
    auto text = [&](int col) { return columns(l, col, L - 2); };
    bool ok = true;
    if (starts_with(l, "LabdaAlpha1,")) ok = read_reals(text(23), &pat.conv(1), 1);
    else if (starts_with(l, "LabdaAlpha2,")) ok = read_reals(text(23), &pat.conv(2), 1);
    else if (starts_with(l, "RatioAlpha21,")) ok = read_reals(text(14), &pat.conv(3), 1);
    else if (starts_with(l, "DataAngleRange,")) {
      float v[2];
      ok = read_reals(text(16), v, 2);
      if (ok) {
        pat.x_min = v[0];
        pat.x_max = v[1];
      }
    } else if (starts_with(l, "ScanStepSize,")) {
      ok = read_reals(text(14), &pat.step, 1);
      // Refused here because the step is the divisor on the next line.
      if (ok && pat.step == 0.0f) return set_diffpatt_error(std::string(eof) + " (step 0)");
      // The angle range must already have been read, since the count is worked out at once. From
      // 10.0 to 12.0 by 0.5 the expression is 4 + 1.2 = 5.2 for five points: 1 counts both ends,
      // and the other 0.2 covers a quotient that rounding leaves just under a whole number.
      if (ok) pat.npts = checked_int(static_cast<double>((pat.x_max - pat.x_min) / pat.step) + 1.2);
      if (ok && pat.npts < 0) return set_diffpatt_error(eof);
      // Without this flag a file lacking the step line would go on with the count the pattern held
      // before the call.
      have_step = have_step || ok;
    } else if (starts_with(l, "RawScan")) {
      break;
    }
    if (!ok) return set_diffpatt_error(" Error reading a profile UDF-DATA file: unreadable value in " + line);
  }
  // No step: no count.  A count of 0 is a pattern of no point.
  if (!have_step || pat.npts < 0) return set_diffpatt_error(eof);
  if (pat.npts > 0 && !allocate_points(pat)) return;
  // Eight counts a line, each 8 columns and a separator.
  for (int j = 0; j < pat.npts; j += 8) {
    if (src.next(line) != io::io_ok) return set_diffpatt_error(eof);
    // Fields start at columns 1, 10, 19 and so on to 64. For 20 points the third line gives only
    // four. One unreadable count refuses the whole file.
    for (int k = 0; k < 8 && j + k < pat.npts; ++k)
      if (!fixed_real(line, 1 + 9 * k, 8, 0, pat.y(j + k + 1))) return set_diffpatt_error(eof);
  }
  regular_grid(pat);
  absolute_variance(pat);
  set_extremes(pat);
}

// Handles keyword lines and the data block in a single loop. Success is reached only at "## END=",
// so a file that stops before it is an error even when its data were read.
void Read_Pattern_Panalytical_JCP(int unit, Diffraction_Pattern& pat, const Panalytical_Options& options) {
  Init_Err_DiffPatt();
  reset_conditions(pat);
  pat.npts = options.npts_in_force;
  pat.constant_step = false;
  // Used as the step unless a "## DELTAX=" line replaces it.
  pat.step = options.jcp_step;
  const char* const msg = " Error reading a profile JCP-DATA file: end of file";
  Line_Source src{unit, 132};
  std::string line;
  bool first = true, have_data = false;
  for (;;) {
    if (src.next(line) != io::io_ok) return set_diffpatt_error(msg);
    if (first) set_text(pat.title, line);
    first = false;
    const std::string_view l(line);
    auto num = [&](int col, float& v) { return read_reals(columns(l, col, static_cast<int>(l.size())), &v, 1); };
    bool ok = true;
    if (starts_with(l, "##$WAVELENGTH ALPHA1=")) ok = num(22, pat.conv(1));
    else if (starts_with(l, "##$WAVELENGTH ALPHA2=")) ok = num(22, pat.conv(2));
    else if (starts_with(l, "##$INTENSITY RATIO ALPHA2/ALPHA1=")) ok = num(34, pat.conv(3));
    else if (starts_with(l, "## FIRSTX=")) ok = num(11, pat.x_min);
    else if (starts_with(l, "## LASTX= ")) ok = num(11, pat.x_max);
    else if (starts_with(l, "## DELTAX=")) ok = num(11, pat.step);
    else if (starts_with(l, "## NPOINTS=")) {
      float v = 0.0f;
      // The comparison also turns down NaN, before the conversion to an integer.
      ok = num(12, v) && v >= 0.0f;
      const int n = checked_int(v);
      ok = ok && n >= 0;
      // After the data block the count may not pass the points read: an
      // error, or with the unreadable points kept, the points read.
      if (ok && have_data && n > pat.y.size()) {
        if (!options.keep_unreadable_points)
          return set_diffpatt_error(std::string(msg) + " (## NPOINTS= after the data larger than its points)");
        pat.npts = static_cast<int>(pat.y.size());
      } else {
        // Ahead of the data this count sizes the block; after it, a smaller count drops the points
        // at the end.
        pat.npts = n;
      }
    } else if (starts_with(l, "## XYDATA= X++<Y..Y>")) {
      // With the unreadable points kept, every value of the lines read is
      // kept too (a later "## NPOINTS=" may count them); else the first n.
      const int count = pat.npts;
      // Rounds the count up to whole lines of five when everything is kept: 12 gives 15, and 0
      // gives 5 because one line is read anyway.
      const int stored = options.keep_unreadable_points ? 5 * std::max(1, (count + 4) / 5) : count;
      // allocate_points takes its size from npts, so npts holds the larger number during the call
      // and gets the declared count back afterwards.
      pat.npts = stored;
      if (pat.npts > 0 && !allocate_points(pat)) return;
      pat.npts = count;
      // ceil(n/5) lines, and one line also for a count of 0.
      for (int j = 1; j == 1 || j <= pat.npts; j += 5) {
        if (src.next(line) != io::io_ok) return set_diffpatt_error(msg);
        float x0 = 0.0f;
        if (!fixed_real(line, 1, 9, 3, x0)) {
          if (!options.keep_unreadable_points) return set_diffpatt_error(msg);
          // A line without a readable x carries on one step after the last point of the line
          // before.
          x0 = j == 1 ? pat.x_min : pat.x(j - 1) + pat.step;
        }
        // Intensities start at columns 11, 22, 33, 44 and 55. The bound is the number stored, not
        // the declared count, so the arrays are never overrun on a short last line.
        for (int k = 0; k < 5 && j + k <= stored; ++k) {
          if (!fixed_real(line, 11 + 11 * k, 11, 3, pat.y(j + k))) {
            if (!options.keep_unreadable_points) return set_diffpatt_error(msg);
            pat.y(j + k) = 0.0f;
          }
          // Only the first x of a line comes from the file; the others use the step known at this
          // moment, so a "## DELTAX=" after the data does not move them.
          pat.x(j + k) = x0 + static_cast<float>(k) * pat.step;
        }
      }
      have_data = true;
    } else if (starts_with(l, "## END=")) {
      if (!have_data) return set_diffpatt_error(" Error reading a profile JCP-DATA file: ## END= before the data");
      // Left until the end of the file because a later "## NPOINTS=" can still change how many
      // points count.
      absolute_variance(pat);
      set_extremes(pat);
      return;
    }
    if (!ok) return set_diffpatt_error(msg);
  }
}

// Works by searching lines for literal tags, not by parsing XML. A first pass counts the intensity
// blocks up to the end of the first measurement; after a rewind the second pass expects
// wavelengths, 2Theta positions and intensities in that order.
void Read_Pattern_Panalytical_XRDML(int unit, Diffraction_Pattern& pat) {
  Init_Err_DiffPatt();
  reset_conditions(pat);
  const std::string pre = " Error reading a profile XRDML-DATA file: ";
  Line_Source src{unit, 0};  // whole lines, however long
  std::string line;
  int scans = 0;
  while (src.next(line) == io::io_ok) {
    // Counts at most one block a line, as the collecting loop further down also does; the two have
    // to agree.
    if (line.find("<intensities unit=\"counts\">") != std::string::npos) ++scans;
    if (line.find("</xrdMeasurement>") != std::string::npos) break;
  }
  io::rewind_unit(unit);
  // A fresh source replaces the one that has already run through the unit.
  src = Line_Source{unit, 0};
  // Reads the number between two tags on one line. Without the closing tag the rest of the line is
  // used; a missing opening tag or an unreadable number gives false.
  auto between = [](const std::string& l, std::string_view open, std::string_view close, float& v) {
    const size_t a = l.find(open);
    if (a == std::string::npos) return false;
    const size_t s = a + open.size();
    const size_t b = l.find(close, s);
    return read_reals(std::string_view(l).substr(s, b == std::string::npos ? std::string::npos : b - s), &v, 1);
  };
  // Wavelengths: kAlpha1, then kAlpha2, kBeta and the ratio on the lines after it.
  for (;;) {
    if (src.next(line) != io::io_ok) return set_diffpatt_error(pre + "end of file while trying to read Wavelength");
    // The four values must stand on consecutive lines. Whenever one fails, the search starts again
    // for kAlpha1 from the following line. The ratio goes to conv(3) and kBeta to conv(4),
    // although kBeta comes first in the file.
    if (!between(line, "<kAlpha1 unit=\"Angstrom\">", "</kAlpha1>", pat.conv(1))) continue;
    if (src.next(line) != io::io_ok) return set_diffpatt_error(pre + "end of file while trying to read Wavelength");
    if (!between(line, "<kAlpha2 unit=\"Angstrom\">", "</kAlpha2>", pat.conv(2))) continue;
    if (src.next(line) != io::io_ok) return set_diffpatt_error(pre + "end of file while trying to read Wavelength");
    if (!between(line, "<kBeta unit=\"Angstrom\">", "</kBeta>", pat.conv(4))) continue;
    if (src.next(line) != io::io_ok) return set_diffpatt_error(pre + "end of file while trying to read Wavelength");
    if (!between(line, "<ratioKAlpha2KAlpha1>", "</ratioKAlpha2KAlpha1>", pat.conv(3))) continue;
    break;
  }
  // Stops with the matching line still in line, where between can read it. The search only moves
  // forward and begins on the next line, so the order of the calls below must follow the file.
  auto find = [&](std::string_view tag, const std::string& what) {
    for (;;) {
      if (src.next(line) != io::io_ok) {
        set_diffpatt_error(pre + "end of file while trying to read " + what);
        return false;
      }
      if (line.find(tag) != std::string::npos) return true;
    }
  };
  // Passing this tag first makes the start and end positions those of the 2Theta axis and not of
  // an axis listed before it.
  if (!find("<positions axis=\"2Theta\" unit=\"deg\">", "positions axis=\"2Theta\" ")) return;
  if (!find("<startPosition>", "2Theta_min")) return;
  if (!between(line, "<startPosition>", "</startPosition>", pat.x_min))
    return set_diffpatt_error(pre + "unreadable <startPosition>");
  if (!find("<endPosition>", "<endPosition>")) return;
  if (!between(line, "<endPosition>", "</endPosition>", pat.x_max))
    return set_diffpatt_error(pre + "unreadable <endPosition>");
  std::vector<std::string> texts;
  const std::string_view open = "<intensities unit=\"counts\">";
  while (static_cast<int>(texts.size()) < scans) {
    for (;;) {
      if (src.next(line) != io::io_ok)
        return set_diffpatt_error(pre + "end of file while trying to read " + std::string(open));
      if (line.find(open) != std::string::npos) break;
    }
    const size_t s = line.find(open) + open.size();
    const size_t b = line.find("</intensities>", s);
    // Stored as a string of its own because line is overwritten by the next read.
    texts.emplace_back(left_trimmed(std::string_view(line).substr(s, b == std::string::npos ? std::string::npos : b - s)));
  }
  if (texts.empty()) return set_diffpatt_error(pre + "end of file while trying to read <intensities unit=\"counts\">");
  {
    // The number of items in the first scan sets the size of the pattern for all of them.
    std::string_view t(texts[0]);
    size_t i = 0;
    int nw = 0;
    while (i < t.size()) {
      while (i < t.size() && (t[i] == ' ' || t[i] == '\t')) ++i;
      if (i >= t.size()) break;
      ++nw;
      while (i < t.size() && t[i] != ' ' && t[i] != '\t') ++i;
    }
    // An empty block counts as one point; its missing item is then refused when the counts are
    // parsed.
    pat.npts = std::max(nw, 1);
  }
  if (!allocate_points(pat)) return;
  // A single point has no step.
  pat.step = pat.npts > 1 ? (pat.x_max - pat.x_min) / static_cast<float>(pat.npts - 1) : 0.0f;
  // These views point into texts, which must stay unchanged while they are in use.
  std::vector<std::string_view> w(static_cast<size_t>(pat.npts));
  for (const std::string& t : texts) {
    const int nw = free_items(t, w.data(), pat.npts);
    for (int i = 0; i < pat.npts; ++i) {
      int c = 0;
      // A scan with fewer items than the first, or with one that is not an integer, refuses the
      // file.
      if (i >= nw || !parse_int(w[static_cast<size_t>(i)], c))
        return set_diffpatt_error(pre + "end of file while trying to read \"counts\"");
      // Scans are summed point by point: counts of 12 and 15 give 27.
      pat.y(i + 1) += static_cast<float>(c);
    }
  }
  regular_grid(pat);
  // Taken from the summed counts, so the variance is that of the total and not of one scan.
  absolute_variance(pat);
  set_extremes(pat);
}

}  // namespace korv
