/*
 * Writes numor records as labelled text lines to a numbered output unit, 6 when the caller gives
 * none. Powder and single-crystal reports share the opening lines, the temperatures and the
 * detector summary, and add their own angles and counts. The PX9_Numor_Type report instead walks
 * through named value groups and picks its sections from the instrument code in the header. Loops
 * over frames, cells and entries are limited by the real array sizes, because a record may
 * announce more than it holds.
 */
#include "korv_instrm_data_reports.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "korv_io_format.h"
#include "korv_io_units.h"
#include "korv_text.h"

namespace korv {

namespace {

std::string trim(std::string_view s) { return std::string(trimmed(s)); }
std::string r(std::string_view f, float v) { return io::fmt(f, v); }
// Rounds to the nearest integer with halves away from zero, so 2.5 gives 3 and -2.5 gives -3.
int nint(float x) { return static_cast<int>(std::lround(x)); }

// Binds a unit so that reports can write a line with a plain call.
struct Out {
  int unit;
  void operator()(const std::string& line) const { io::write_line(unit, line); }
};

const std::string hyphens = " " + std::string(75, '-');

// Lines 1-8 of the information reports; whole fields unless trim_texts.
template <class R>
void opening(const Out& out, const R& n, std::string_view title, bool trim_texts) {
  // The whole fields keep their blank padding, so lines have a fixed length in the full reports
  // and end at the text in the trimmed ones.
  auto t = [&](const std::string& s) { return trim_texts ? trim(s) : s; };
  out(hyphens);
  out(std::string(title) + io::fmt("(i6)", n.numor) + " of instrument " + trim(n.instrument));
  out(hyphens);
  out(" ");
  out("         HEADER: " + t(n.header));
  out("          TITLE: " + t(n.title));
  out("      INTRUMENT: " + t(n.instrument));
  out("      SCAN_TYPE: " + t(n.scan_type));
}

void temperatures(const Out& out, float set, float regulated, float sample) {
  out("    Temp-SETPNT: " + r("(f14.3)", set) + " Kelvin");
  out("    Temp-REGUL.: " + r("(f14.3)", regulated) + " Kelvin");
  out("    Temp-SAMPLE: " + r("(f14.3)", sample) + " Kelvin");
}

// Works for both record types because they use the same member names. Its last line is a heading
// for the counts, so the caller has to write these next.
template <class R>
void detector(const Out& out, const R& n) {
  out(" ");
  out("  Calc. angl. type: " + io::fmt("(i6)", n.calc_angle_type));
  out("  Principal  angle: " + io::fmt("(i6)", n.principal_angle));
  out("  Number of frames: " + io::fmt("(i6)", n.nframes));
  out("  Number of angles: " + io::fmt("(i6)", n.nangles));
  out("  Number of pixels: " + io::fmt("(i6)", n.npixels));
  out(" ");
  out("  Profile with all counts in detector: ");
}

// The units come from the current instrument, not from the record, so that instrument should be
// the one the numor belongs to. Until one is filled in, the units are blanks.
std::string angle_units() { return " " + Current_Instrm.angl_units; }

std::string three(std::string_view f, const Vec3f& v) { return io::fmt(f, v(1), v(2), v(3)); }

void orientation(const Out& out, const Mat3f& ub) {
  out(" ");
  out("       ORIENTATION MATRIX  UB");
  out(" " + std::string(38, '-'));
  out(" ");
  // Written row by row, although the record stores the matrix by columns.
  for (int i = 1; i <= 3; ++i) out("  " + io::fmt("(3f12.7)", ub(i, 1), ub(i, 2), ub(i, 3)));
}

// Serves both single-crystal reports: full adds the coupling factor, the index step, the angles,
// the preset and the frame table, and keeps the padding of the text fields.
void sxtal_report(const SXTAL_Numor_Type& n, int unit, bool full) {
  const Out out{unit};
  opening(out, n, " ---  Information about the NUMOR: ", !full);
  const std::string a = angle_units();
  const std::string u = text_equal(n.scan_type, "phi") ? " r.l.u." : a;
  const std::string angles = full ? a : "";
  if (full) out("  COUPLING_FACT: " + r("(f8.3)", n.coupling_factor));
  out("      HKL(Min.): " + three("(3f8.3)", n.hkl_min));
  out("      HKL(Max.): " + three("(3f8.3)", n.hkl_max));
  if (full) {
    out("      DELTA-hkl: " + three("(3f8.3)", n.delta_hkl));
    out("      ANGLE_PHI: " + r("(f14.3)", n.phi) + angles);
    out("      ANGLE_CHI: " + r("(f14.3)", n.chi) + angles);
    out("    ANGLE_OMEGA: " + r("(f14.3)", n.omega) + angles);
    out("    ANGLE_GAMMA: " + r("(f14.3)", n.gamma) + angles);
    out("      ANGLE_PSI: " + r("(f14.3)", n.psi) + angles);
  }
  out("     SCAN_START: " + r("(f14.3)", n.scan_start) + u);
  out("     SCAN_STEP : " + r("(f14.3)", n.scan_step) + u);
  out("     SCAN_WIDTH: " + r("(f14.3)", n.scan_width) + u);
  if (full) out("         PRESET: " + r("(f14.3)", n.preset));
  temperatures(out, n.t_setpoint, n.t_regulated, n.t_sample);
  out("      VOLTMETER: " + r("(f14.3)", n.voltmeter));
  out(" Magnetic Field: " + r("(f14.3)", n.magnetic_field));
  orientation(out, n.ub);
  // The short report ends here with a blank line, before anything that needs the counts.
  if (!full) {
    out(" ");
    return;
  }
  detector(out, n);
  // One line per frame the record holds; rows it lacks read 0.
  const Array2<float>& v = n.frame_values;
  // A frame is listed only if the record announces it and both arrays have a column for it. With
  // nframes 20 but 12 columns of counts, at most 12 lines follow.
  const int frames = std::min({n.nframes, v.cols(), n.counts.cols()});
  const int cells = std::min(n.npixels, n.counts.rows());
  // Rows differ between records, and a missing row must not be indexed; with 4 rows the value of
  // row 5 is printed as 0.
  auto value = [&](int row, int k) { return row <= v.rows() ? v(row, k) : 0.0f; };
  for (int k = 1; k <= frames; ++k) {
    float sum = 0.0f;
    for (int j = 1; j <= cells; ++j) sum += n.counts(j, k);
    // Row 3, the stored total, is moved behind rows 4 and 5 so that it stands next to the sum
    // taken over the cells, and the two can be compared.
    out(io::fmt("(4f12.2,2i8)", value(1, k), value(2, k), value(4, k), value(5, k), nint(value(3, k)), nint(sum)));
  }
}

}  // namespace

void Write_Powder_Numor_Info(const Powder_Numor_Type& n, std::optional<int> unit) {
  const Out out{unit.value_or(6)};
  opening(out, n, " ---  Information about the NUMOR: ", false);
  out("      ANGLE_PHI: " + r("(f14.3)", n.phi));
  out("      ANGLE_CHI: " + r("(f14.3)", n.chi));
  out("    ANGLE_OMEGA: " + r("(f14.3)", n.omega));
  out("    ANGLE_GAMMA: " + r("(f14.3)", n.gamma));
  out("      ANGLE_PSI: " + r("(f14.3)", n.psi));
  out("     SCAN_START: " + r("(f14.3)", n.scan_start));
  out("     SCAN_STEP : " + r("(f14.3)", n.scan_step));
  out("     SCAN_WIDTH: " + r("(f14.3)", n.scan_width));
  out("      MONITOR: " + r("(f14.3)", n.monitor));
  // The record's time is divided by 60 for this report, while the header report prints it
  // undivided.
  out("    TIME(min): " + r("(f14.3)", n.time / 60.0f));
  temperatures(out, n.t_setpoint, n.t_regulated, n.t_sample);
  out("      VOLTMETER: " + r("(f14.3)", n.voltmeter));
  out(" Magnetic Field: " + r("(f14.3)", n.magnetic_field));
  detector(out, n);
  // A record read for its header alone has no cells, and one with fewer count rows than npixels
  // can't be listed; both end after the detector summary.
  if (n.npixels < 1 || n.counts.rows() < n.npixels) return;
  const int frames = std::min(n.nframes, n.counts.cols());
  std::string line;
  for (int k = 1; k <= frames; ++k) {
    line.clear();
    for (int j = 1; j <= n.npixels; ++j) {
      line += io::fmt("(i8)", nint(n.counts(j, k)));
      // Ten counts go on a line, and the last cell writes out what remains: 23 cells give lines of
      // 10, 10 and 3. With 20 cells both conditions meet at the last one, so no empty line
      // follows. Each frame starts on a new line.
      if (j % 10 == 0 || j == n.npixels) {
        out(line);
        line.clear();
      }
    }
  }
}

void Write_SXTAL_Numor_Info(const SXTAL_Numor_Type& numor, std::optional<int> unit) {
  sxtal_report(numor, unit.value_or(6), false);
}

void Write_SXTAL_Numor_Full_Info(const SXTAL_Numor_Type& numor, std::optional<int> unit) {
  sxtal_report(numor, unit.value_or(6), true);
}

void Write_Powder_Numor_Header(const Powder_Numor_Type& n, std::optional<int> unit) {
  const Out out{unit.value_or(6)};
  // Texts are trimmed here, and the report stops before angles and counts, so it also suits a
  // record read for its header alone.
  opening(out, n, " ---  Header Information about the NUMOR: ", true);
  out("     SCAN_START: " + r("(f14.3)", n.scan_start));
  out("     SCAN_STEP : " + r("(f14.3)", n.scan_step));
  out("      MONITOR: " + r("(f14.3)", n.monitor));
  out("    TIME(seg): " + r("(f14.3)", n.time));
  temperatures(out, n.t_setpoint, n.t_regulated, n.t_sample);
  out(" Magnetic Field: " + r("(f14.3)", n.magnetic_field));
  out(" ");
}

void Write_PX9_Numor_Info(const PX9_Numor_Type& n, std::optional<int> unit) {
  const Out out{unit.value_or(6)};
  // The code in the first four header characters selects the sections below. With a code other
  // than PX9 or PX5 the report ends after the sample information.
  const std::string code = trim(slice(n.header, 1, 4));
  out("#### Numor Information ####");
  out("Numor: " + io::fmt("(i6.6)", n.numor));
  // Padding the left part to 49 characters makes "Date:" start in column 50 whatever the length of
  // the code.
  out(fixed_text("Instrument: " + code, 49) + "Date: " + trim(n.header_tail));
  out("Experimental Name: " + trim(slice(n.header, 5, 14)));
  out(" ");
  out("#---- Sample Information ----#");
  // The smallest of the three sizes is used, so a count larger than either array can't lead past
  // its end.
  const int info = std::min({n.n_info, n.info_names.size(), n.info_values.size()});
  for (int k = 1; k <= info; ++k) out(trim(n.info_names(k)) + ": " + trim(n.info_values(k)));
  out(" ");

  // Entry lines of a group: named entries only, each value as form gives it.
  auto entries = [&](const Numor_Value_Group& g, auto form) {
    // Group 8 of a PX9 numor has one name for all its cells, so the names limit the loop as well
    // as n. Entries with a blank name are skipped, which leaves F5 without lines when its block
    // carries no names.
    const int m = std::min(g.n, g.names.size());
    for (int k = 1; k <= m; ++k)
      if (len_trim(g.names(k)) > 0) out(trim(g.names(k)) + ": " + form(g, k));
  };
  // A named entry without a stored value prints 0.
  auto real_value = [](const Numor_Value_Group& g, int k) { return k <= g.values.size() ? g.values(k) : 0.0f; };
  auto int_value = [](const Numor_Value_Group& g, int k) {
    // Integers come first, then the rounded real value, then 0, so a group may hold its numbers in
    // either array.
    return k <= g.int_values.size() ? g.int_values(k) : (k <= g.values.size() ? nint(g.values(k)) : 0);
  };
  // The blank line is written even for an empty group, so a section with no entries still shows
  // its title.
  auto section = [&](const char* title, int group, auto form) {
    out(title);
    entries(n.groups(group), form);
    out(" ");
  };
  if (code == "PX9") {
    auto g158 = [&](const Numor_Value_Group& g, int k) { return io::fmt("(g15.8)", real_value(g, k)); };
    section("#---- Diffractometer Optics and Reactor Parameters ----#", 1, g158);
    section("#---- Monochromator Motor Parameters ----#", 2, g158);
    section("#---- Diffractometer Motor Parameters ----#", 3, g158);
    section("#---- Detector and DAS Parameters ----#", 4, g158);
    section("#---- Data Acquisition Parameters ----#", 6, g158);
    section("#---- Sample Status ----#", 7, g158);
    out("#---- Counts Information ----#");
    const Numor_Value_Group& c = n.groups(8);
    // Prints how many cells were stored, not the counts in them; for 1600 cells the value is 1600.
    // A numor without J values has no name here and the line is left out.
    if (c.names.size() >= 1) out(trim(c.names(1)) + ": " + io::fmt("(i8)", c.n));
    out(" ");
  } else if (code == "PX5") {
    section("#---- Data Acquisition Flags ----#", 5,
            [&](const Numor_Value_Group& g, int k) { return io::fmt("(i6)", int_value(g, k)); });
    section("#---- Data Acquisition Parameters ----#", 6,
            [&](const Numor_Value_Group& g, int k) { return io::fmt("(g15.4)", real_value(g, k)); });
    out("#---- Counts Information ----#");
    // Counts, time in minutes (from ms) and the monitor in thousands.
    const Numor_Value_Group& c = n.groups(8);
    // At most three entries have a meaning here, and fewer are written when the group or its names
    // are shorter.
    const int m = std::min({3, c.n, c.names.size()});
    for (int k = 1; k <= m; ++k) {
      const float v = static_cast<float>(int_value(c, k));
      // The position decides the scale: a second value of 120000 ms prints as 2 minutes, and a
      // third value of 5000 prints as 5 thousands.
      out(trim(c.names(k)) + ": " + io::fmt("(g15.4)", k == 1 ? v : (k == 2 ? v / 60000.0f : v * 0.001f)));
    }
    out(" ");
  }
}

}  // namespace korv
