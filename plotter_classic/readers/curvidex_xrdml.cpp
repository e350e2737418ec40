// PANalytical XRDML scan files.  The library's XRDML reader parses each scan
// (given the file's head and that scan's lines); here the scans go to their
// slots, with the counting time, the counts-per-second choice and the
// wavelengths of the plot.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "curvidex_readers.h"
#include "curvidex_readers_internal.h"
#include "korv_diffraction_patterns.h"
#include "korv_io_format.h"
#include "korv_io_units.h"

namespace curvidex_classic {

using namespace readers_internal;

namespace {

constexpr int xrdml_unit = 74;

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

struct Scan_Range {
  size_t begin = 0, end = 0;
};

}  // namespace

void data_panalytical_xrdml(curvidex_params& p, const Plot_Settings_Type& s, const Reader_Callbacks& cb, bool multi) {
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
  if (scans.empty()) {
    report(p, cb, "Curvidex message: " + r.data_file_name, "! Erroneous format !",
           " => ! Erroneous format: no scan in the XRDML file !");
    return;
  }
  const size_t head_end = scans.front().begin;

  // The head: monochromator and diffractometer.
  bool monochromator = false;
  std::string diffractometer;
  for (size_t i = 0; i < head_end; ++i) {
    const std::string_view l = lines[i];
    if (l.find("<usedWavelength intended=") != std::string::npos && l.find("\"K-Alpha 1\"") != std::string::npos)
      monochromator = true;
    const size_t d = l.find("<entry>Diffractometer system=");
    if (d != std::string::npos) {
      const size_t eq = l.find('=', d);
      const size_t close = l.find("</entry>", eq);
      std::string_view v = trimmed(left_trimmed(
          std::string_view(l).substr(eq + 1, close == std::string::npos ? std::string::npos : close - eq - 1)));
      if (!v.empty() && (v.front() == '"' || v.front() == '\'')) {
        const size_t q = v.find(v.front(), 1);
        v = v.substr(1, q == std::string_view::npos ? std::string_view::npos : q - 1);
      }
      diffractometer = std::string(v.substr(0, 64));
    }
  }
  // The wavelengths: each element looked for on its own from the file's
  // first line; one that is not there keeps its value of before.
  float wave[4] = {r.lambda1, r.lambda2, 0.0f, r.lambda_ratio};  // kAlpha1, kAlpha2, kBeta, ratio
  static constexpr const char* wave_tags[4] = {"<kAlpha1 unit=", "<kAlpha2 unit=", "<kBeta unit=",
                                               "<ratioKAlpha2KAlpha1>"};
  for (int w = 0; w < 4; ++w)
    for (size_t i = 0; i < lines.size(); ++i)
      if (lines[i].find(wave_tags[w]) != std::string::npos) {
        value_after_tag(lines[i], wave[w]);
        break;
      }
  // The head as the scan parser takes it: the four wavelength lines in a
  // row at its end.
  std::string head;
  for (size_t i = 0; i < head_end; ++i) {
    const std::string_view l = lines[i];
    if (std::any_of(std::begin(wave_tags), std::end(wave_tags),
                    [&l](const char* t) { return l.find(t) != std::string_view::npos; }))
      continue;
    head.append(l);
    head += '\n';
  }
  char block[320];
  std::snprintf(block, sizeof block,
                "<kAlpha1 unit=\"Angstrom\">%.6f</kAlpha1>\n<kAlpha2 unit=\"Angstrom\">%.6f</kAlpha2>\n"
                "<kBeta unit=\"Angstrom\">%.6f</kBeta>\n<ratioKAlpha2KAlpha1>%.6f</ratioKAlpha2KAlpha1>\n",
                wave[0], wave[1], wave[2], wave[3]);
  head += block;

  const int first_slot = multi ? 1 : sel.nb_patterns;
  int read = 0;
  for (const Scan_Range& sc : scans) {
    const int slot = first_slot + read;
    if (slot > p.dims.Max_Patterns) {
      max_patterns_warning(p, cb);
      break;
    }
    // Counts and counting time of the scan.
    float t = 0.0f;
    bool counts_closed = true;
    for (size_t i = sc.begin; i < sc.end; ++i) {
      const std::string_view l = lines[i];
      if (l.find("<commonCountingTime") != std::string::npos) value_after_tag(l, t);
      if (l.find("<intensities unit=\"counts\">") != std::string::npos)
        counts_closed = counts_closed && l.find("</intensities>") != std::string::npos;
      if (l.find("<counts unit=\"counts\">") != std::string::npos)
        counts_closed = counts_closed && l.find("</counts>") != std::string::npos;
    }
    if (!counts_closed) {
      report(p, cb, "Curvidex message: " + r.data_file_name, "! Erroneous format !",
             " => ! Erroneous format: a list of counts without its closing tag !");
      return;
    }
    bool cps = s.data_cps;
    if (cb.counts_per_second && !r.command_line_load && !s.data_cps_given) {
      std::string name, dir;
      get_name_directory(r.data_file_name, name, dir);
      if (!cb.counts_per_second(cps, name + " :")) return;
    }
    if (cps && t < 1.0e-6f) {
      report(p, cb, "Curvidex message: ", " \"commonCountingTime\" item not defined in the .XRDML file !",
             " => \"commonCountingTime\" item not defined in the .XRDML file !");
      return;
    }

    std::string text = head;
    for (size_t i = sc.begin; i < sc.end; ++i) {
      text.append(lines[i]);
      text += '\n';
    }
    korv::Diffraction_Pattern pat;
    korv::io::open_unit_text(xrdml_unit, text);
    korv::Read_Pattern_Panalytical_XRDML(xrdml_unit, pat);
    korv::io::close_unit(xrdml_unit);
    if (korv::DiffPatt_Error_Flag) {
      read_error(p, cb, "!" + std::string(trimmed(korv::DiffPatt_Error_Message)) + " !");
      return;
    }
    const int n = pat.npts;
    if (n > p.dims.MaxPoints) {
      increase_maxpoints(p, n, cb.out);
      return;
    }
    const float start = pat.x_min, end = pat.x_max;
    const float step = n > 1 ? (end - start) / static_cast<float>(n - 1) : 0.0f;
    const int col = slot > 1 && p.store.sigY.extent(2) >= slot && multi ? slot : 1;
    if (col > 1) r.sigmas_in_place = true;
    for (int i = 1; i <= n; ++i) {
      const float counts = pat.y(i);
      float y = counts, sig = std::sqrt(std::fabs(counts));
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
    p.store.wavelength(slot) = wave[0];
    p.plot.wavelength_known = true, p.plot.display_wavelength = wave[0];  // the cursor's d
    if (!diffractometer.empty()) p.store.Diffractometer(slot) = diffractometer;
    p.state.scan.scan_start = start;
    p.state.scan.scan_end = end;
    p.state.scan.scan_step = step;
    r.lambda1 = wave[0];
    r.lambda2 = monochromator ? wave[0] : wave[1];
    r.lambda_ratio = monochromator ? 1.0f : wave[3];
    finish_slot(p, slot, n, 13);
    r.scans_in_cps = cps;
    ++read;
    if (!multi) break;
  }
  if (read == 0) return;
  if (multi) {
    sel.nb_patterns = read;
    sel.nb_files_on_screen = read;
  }
  c.read_ok = true;
}

}  // namespace curvidex_classic
