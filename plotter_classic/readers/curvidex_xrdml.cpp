// PANalytical XRDML scan files, read line by line: each element is found by
// its tag on its own (the wavelengths and the diffractometer from the top of
// the file), the scans go to their slots with the counting time, the
// counts-per-second choice and the wavelengths of the plot.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "curvidex_readers.h"
#include "curvidex_readers_internal.h"
#include "korv_io_format.h"
#include "korv_io_units.h"

namespace curvidex_classic {

using namespace readers_internal;

namespace {

bool scan_open_tag(std::string_view line) {
  return line.find("<scan ") != std::string_view::npos || line.find("<scan>") != std::string_view::npos;
}

// The number after the first ">" of a line, up to the next "<".
bool value_after_tag(std::string_view line, float& v) {
  const size_t gt = line.find('>');
  if (gt == std::string_view::npos) return false;
  const size_t lt = line.find('<', gt + 1);
  double d = 0.0;
  if (korv::io::read_list_real(line.substr(gt + 1, lt == std::string_view::npos ? std::string_view::npos : lt - gt - 1),
                               d) != 0)
    return false;
  v = static_cast<float>(d);
  return true;
}

// The first line from `from` up to `to` holding `tag`; `to` when none.
template <class Lines>
size_t line_with(const Lines& lines, std::string_view tag, size_t from, size_t to) {
  for (size_t i = from; i < to; ++i)
    if (lines[i].find(tag) != std::string_view::npos) return i;
  return to;
}

// The number between the end of `tag` and the next "<".
bool value_after(std::string_view line, std::string_view tag, float& v) {
  const size_t a = line.find(tag);
  if (a == std::string_view::npos) return false;
  return value_after_tag(line.substr(a + tag.size() - 1), v);
}

std::string not_found(std::string_view tag) { return " \"" + std::string(tag) + "\" string has not been found"; }

struct Scan_Range {
  size_t begin = 0, end = 0;
};

}  // namespace

void data_panalytical_xrdml(curvidex_params& p, Plot_Settings_Type& s, const Reader_Callbacks& cb, bool multi) {
  Reader_State& r = p.readers;
  Selection_State& sel = p.state.selection;
  Command_State& c = p.state.command;
  const Unit_Lines lines{r};
  c.read_ok = false;

  // The scans: from a <scan ...> line to its </scan> line.
  std::vector<Scan_Range> scans;
  for (size_t i = 0; i < lines.size(); ++i) {
    if (!scan_open_tag(lines[i])) continue;
    Scan_Range sc{i, lines.size()};
    for (size_t j = i + 1; j < lines.size(); ++j)
      if (lines[j].find("</scan>") != std::string::npos) {
        sc.end = j + 1;
        break;
      }
    scans.push_back(sc);
    i = sc.end > 0 ? sc.end - 1 : i;
  }
  // A file without scan elements: each scan runs from its start position to
  // the next one (or to the closing line of the measurements); without a
  // start position at all the search for it fails below.
  if (scans.empty()) {
    size_t last = lines.size();
    for (size_t i = 0; i < lines.size(); ++i)
      if (left_trimmed(lines[i]).rfind("</xrdMeasurements>", 0) == 0) {
        last = i;
        break;
      }
    for (size_t i = 0; i < last; ++i) {
      if (lines[i].find("<startPosition>") == std::string_view::npos) continue;
      if (!scans.empty()) scans.back().end = i;
      scans.push_back(Scan_Range{i, last});
    }
    if (scans.empty()) scans.push_back(Scan_Range{0, lines.size()});
  }

  // The head: the used wavelength, then each wavelength searched from the
  // top of the file; a file without the first one is refused (its
  // positions could not be read as angles of this source).
  const size_t used = line_with(lines, "<usedWavelength intended=", 0, lines.size());
  const bool monochromator = used < lines.size() && lines[used].find("\"K-Alpha 1\"") != std::string::npos;
  float lambda1 = 0.0f, lambda2 = 0.0f, ratio = 0.0f;
  const size_t k1 = line_with(lines, "<kAlpha1 unit=", std::min(used + 1, lines.size()), lines.size());
  if (k1 == lines.size() || !value_after_tag(lines[k1], lambda1)) {
    read_error(p, cb, not_found("<kAlpha1"));
    return;
  }
  const size_t k2 = line_with(lines, "<kAlpha2 unit=", 0, lines.size());
  const size_t kr = line_with(lines, "<ratioKAlpha2KAlpha1>", 0, lines.size());
  // Without the second wavelength or the ratio the source is taken as one line.
  const bool one_line = monochromator || k2 == lines.size() || kr == lines.size() ||
                        !value_after_tag(lines[k2], lambda2) || !value_after_tag(lines[kr], ratio);
  if (one_line) {
    lambda2 = lambda1;
    ratio = 1.0f;
  }
  std::string diffractometer;
  {
    const size_t i = line_with(lines, "<entry>Diffractometer system=", 0, lines.size());
    const std::string_view l = i < lines.size() ? lines[i] : std::string_view();
    const size_t d = l.find("<entry>Diffractometer system=");
    if (d != std::string::npos) {
      const size_t eq = l.find('=', d);
      const size_t close = l.find("</entry>", eq);
      std::string_view v = trimmed(left_trimmed(
          std::string_view(l).substr(eq + 1, close == std::string::npos ? std::string::npos : close - eq - 1)));
      // One text item: a quoted text, else the first word.
      if (!v.empty() && (v.front() == '"' || v.front() == '\'')) {
        const size_t q = v.find(v.front(), 1);
        v = v.substr(1, q == std::string_view::npos ? std::string_view::npos : q - 1);
      } else {
        v = v.substr(0, v.find_first_of(" \t,/"));
      }
      diffractometer = std::string(v.substr(0, 64));
    }
  }

  const int first_slot = multi ? 1 : sel.nb_patterns;
  int read = 0;
  bool warned = false;
  size_t after_counts = 0;  // the line after the last intensities read
  for (const Scan_Range& sc : scans) {
    const int slot = first_slot + read;
    if (slot > p.dims.Max_Patterns) {
      max_patterns_warning(p, cb);
      warned = true;
      break;
    }
    // Start and end of the scan, then its counting time and the
    // counts-per-second choice.
    float start = 0.0f, end = 0.0f;
    const size_t a = line_with(lines, "<startPosition>", sc.begin, sc.end);
    if (a == sc.end || !value_after(lines[a], "<startPosition>", start)) {
      read_error(p, cb, not_found("<startPosition>"));
      return;
    }
    const size_t b = line_with(lines, "<endPosition>", a, sc.end);
    if (b == sc.end || !value_after(lines[b], "<endPosition>", end)) {
      read_error(p, cb, not_found("<endPosition>"));
      return;
    }
    float t = 0.0f;
    bool counts_closed = true;
    for (size_t i = sc.begin; i < sc.end; ++i) {
      const std::string_view l = lines[i];
      if (l.find("<commonCountingTime") != std::string::npos) value_after_tag(l, t);
      if (l.find("<intensities unit=\"counts\">") != std::string::npos)
        counts_closed = counts_closed && l.find("</intensities>") != std::string::npos;
    }
    bool cps = s.data_cps;
    if (cb.counts_per_second && !r.command_line_load && !s.data_cps_given) {
      std::string name, dir;
      get_name_directory(r.data_file_name, name, dir);
      if (!cb.counts_per_second(cps, name + " :")) return;
      s.data_cps = cps;
    }
    if (cps && t < 1.0e-6f) {
      report(p, cb, "Curvidex message: ", " \"commonCountingTime\" item not defined in the .XRDML file !", "");
      return;
    }
    if (!counts_closed) {
      report(p, cb, "Curvidex message: " + r.data_file_name, "! Erroneous format !", "");
      return;
    }
    std::string_view values;
    const std::string_view tag = "<intensities unit=\"counts\">";
    if (const size_t i = line_with(lines, tag, b, sc.end); i != sc.end) {
      after_counts = i + 1;
      const std::string_view l = lines[i];
      const size_t from = l.find(tag) + tag.size();
      values = l.substr(from, l.find('<', from) == std::string_view::npos ? std::string_view::npos
                                                                           : l.find('<', from) - from);
    }
    std::vector<float> counts;
    Value_Scanner vs{values};
    double v = 0.0;
    int status = 0;
    while ((status = vs.next(v)) == 0) counts.push_back(static_cast<float>(v));
    if (status != korv::io::io_end) {
      report(p, cb, "Curvidex message: " + r.data_file_name, "! Erroneous format !",
             " => ! Erroneous format: a count that is no number !");
      return;
    }
    if (counts.empty()) {
      read_error(p, cb, not_found("<intensities unit=\"counts\">"));
      return;
    }
    const int n = static_cast<int>(counts.size());
    if (n > p.dims.MaxPoints) {
      increase_maxpoints(p, n, cb.out);
      return;
    }
    const float step = n > 1 ? (end - start) / static_cast<float>(n - 1) : 0.0f;
    const int col = slot > 1 && p.store.sigY.extent(2) >= slot && multi ? slot : 1;
    if (col > 1) r.sigmas_in_place = true;
    for (int i = 1; i <= n; ++i) {
      float y = counts[static_cast<size_t>(i - 1)], sig = std::sqrt(std::fabs(y));
      if (cps) {
        y /= t;
        sig /= t;
      }
      p.store.X(i, slot) = start + static_cast<float>(i - 1) * step;
      p.store.Y(i, slot) = y;
      p.store.sigY(i, col) = sigma_floor(sig);
    }
    p.store.Step_size(slot) = step;
    p.store.Moniteur(slot) = t;
    p.store.wavelength(slot) = lambda1;
    if (!diffractometer.empty()) p.store.Diffractometer(slot) = diffractometer;
    p.state.scan.scan_start = start;
    p.state.scan.scan_end = end;
    p.state.scan.scan_step = step;
    r.lambda1 = lambda1;
    r.lambda2 = lambda2;
    r.lambda_ratio = ratio;
    if (multi) {
      p.plot.wavelength_known = true;
      p.plot.display_wavelength = lambda1;
    }
    finish_slot(p, slot, n, 13);
    r.scans_in_cps = cps;
    ++read;
    if (!multi) break;
  }
  if (read == 0) return;
  // A full store with more of the file after the last scan (its closing
  // lines): the next scan is looked for in a slot there is not.
  if (multi && !warned && first_slot + read > p.dims.Max_Patterns && after_counts < lines.size())
    max_patterns_warning(p, cb);
  if (multi) {
    sel.nb_patterns = read;
    sel.nb_files_on_screen = read;
  }
  c.read_ok = true;
}

}  // namespace curvidex_classic
