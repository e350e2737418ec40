// The CALCULATION and EXPERIMENTAL sections of a .flts file.
#include <algorithm>
#include <cmath>

#include "korv_io_format.h"
#include "korv_io_units.h"
#include "korv_text.h"
#include "layerfault_engine_state.h"
#include "layerfault_reader.h"
#include "layerfault_reader_internal.h"

namespace layerfault {

using namespace detail;

namespace {

// Reads the calculation settings and the experimental pattern instructions of a .flts file into
// the shared model, with the scale, Chebyshev and background pattern values and their codes also
// put in the refinable table. Each reader walks its section's line range from flts, lets
// prepare_line split a line into keyword and rest, and branches on the keyword; an instruction
// that spans several lines moves the loop counter on itself. Flags note which instructions were
// seen and are judged together after the loop. A failure returns at once with ok false and leaves
// what was already stored. The experimental reader runs later, so its scale factor and streak
// tables replace those of the calculation section.
void console(const std::string& text) { korv::io::write_line(korv::io::stdout_unit, text); }

// The streak list is read with file_line, which does not pass through prepare_line, so its comment
// and blank lines have to be recognised here.
bool is_comment_or_blank(std::string_view l) {
  const std::string_view t = korv::trimmed(l);
  return t.empty() || t[0] == '!' || t[0] == '{';
}

// Sizes the model's streak tables for n streaks.
void size_streaks(int n) {
  // The tables are replaced, not extended: earlier streak values are gone, and the caller fills
  // the new ones after this call.
  StackingModel& m = model;
  m.n_streaks = n;
  m.h_streak = korv::Array1<int>(n, 0);
  m.k_streak = korv::Array1<int>(n, 0);
  m.l0_streak = korv::Array1<float>(n, 0.0f);
  m.l1_streak = korv::Array1<float>(n, 0.0f);
  m.dl_streak = korv::Array1<double>(n, 0.0);
  // One place more than there are streaks, so that a single streak has both a first entry and a
  // closing entry, as the STREAK instruction stores them.
  m.streak_start = korv::Array1<int>(n + 1, 0);
}

// The range error of a console message: the result false, no read-error text.
void range_error(bool& ok, const std::string& text) {
  console(text);
  ok = false;
}

}  // namespace

// The section runs to the line before the EXPERIMENTAL heading, or to the end of the file when
// that heading was not found. Without a CALCULATION heading the loop is skipped and the final test
// fails, since no flag was set.
void read_calculation_section(bool& ok) {
  ok = true;
  StackingModel& m = model;
  const double deg2rad = 3.14159265358979323846 / 180.0;
  bool simulation = false, powder = false, sadp = false, streak = false;
  bool corrmax = false, maxfun = false, tol = false, lma_complete = false;
  bool optimizer = false, mxfun = false, eps = false, iout = false, acc = false;
  const int last = flts.line_experimental > 0 ? flts.line_experimental - 1 : flts.n_file_lines;
  for (int n = flts.line_calculation + 1; flts.line_calculation > 0 && n <= last; ++n) {
    Flts_Line line;
    if (!prepare_line(flts.file_lines(n), line)) continue;
    const std::string& key = line.keyword;
    const std::string& rest = line.rest;
    if (key == "REPLACE_FILES") {
      m.replace_files = true;
    } else if (key == "SIMULATION") {
      m.calc_mode = MODE_SIMULATION;
      simulation = true;
    } else if (key == "UNBROADEN") {
      m.unbroadened = true;
    } else if (key == "LOGARITHM") {
      m.log_scale = true;
    } else if (key == "POWDER") {
      // The named options are read from the text behind their keywords, 10 and 6 characters long,
      // and the three range numbers from what stands before SCALEF. So "10 70 0.02 SCALEF 2" gives
      // a scale of 2 and leaves "10 70 0.02" for the range. The numbers must come first on the
      // line.
      std::string work = rest;
      const size_t bk = work.find("BCKG_LEVEL");
      if (bk != std::string::npos) {
        if (!read_free(std::string_view(work).substr(bk + 10), {&m.bckg_level})) m.bckg_level = 100.0f;
      }
      const size_t sf = work.find("SCALEF");
      if (sf != std::string::npos) {
        if (!read_free(std::string_view(work).substr(sf + 6), {&m.scale_factor})) m.scale_factor = 1.0f;
        work = work.substr(0, sf);
      } else {
        m.scale_factor = 1.0f;
      }
      m.sim_function = SIM_POWDER;
      if (!read_free(work, {&m.th2_min, &m.th2_max, &m.d_theta})) return fail(ok, "ERROR reading 2theta ranges");
      if (m.th2_min < 0.0) return range_error(ok, " => ERROR: 2theta min is negative.");
      if (m.th2_min >= 180.0) return range_error(ok, " => ERROR: 2theta min exceeds 180 degrees.");
      if (m.th2_max <= 0.0) return range_error(ok, " => ERROR: Negative (or zero) value for 2theta max.");
      if (m.th2_max > 180.0) return range_error(ok, " => ERROR: 2theta max exceeds 180 degrees.");
      // A maximum of exactly 180 is accepted but becomes 179.9999, which keeps theta below 90
      // degrees, where the cosine is zero.
      if (m.th2_max == 180.0) m.th2_max = 180.0 - 1.0e-4;
      if (m.d_theta <= 0.0) return range_error(ok, " => ERROR: Negative (or zero) value for 2theta increment.");
      if (m.th2_min >= m.th2_max) return range_error(ok, " => ERROR: 2theta min is larger than 2theta max.");
      if (m.d_theta > m.th2_max - m.th2_min)
        return range_error(ok, " => ERROR: 2theta increment is larger than 2theta max - 2theta min.");
      // The copies in degrees must be taken here, before the working values are turned into
      // radians below.
      m.th2_min_deg = static_cast<float>(m.th2_min);
      m.th2_max_deg = static_cast<float>(m.th2_max);
      m.step_2th_deg = static_cast<float>(m.d_theta);
      // Counted before it is made an integer: a tiny step gives more points
      // than an int holds.
      const double points = (m.th2_max - m.th2_min) / m.d_theta + 1.0;
      // Written as a negated comparison so that a count that is not a number is refused too. A
      // range of 10 to 70 in steps of 0.02 gives 60 / 0.02 + 1 = 3001 points.
      if (!(points <= MAX_SPECTRUM))
        return fail(ok, at_line("ERROR: more than " + std::to_string(MAX_SPECTRUM) + " points in the powder range", n));
      m.n_spec_points = nint(points);
      console(korv::io::fmt("(a,3f7.2)", " => 2Theta max, 2Theta min, stepsize:", m.th2_min, m.th2_max, m.d_theta));
      m.th2_min *= deg2rad;
      m.th2_max *= deg2rad;
      // The limits stay in 2theta, but the step is halved to a step in theta: 0.02 degrees becomes
      // 0.01 degrees, about 1.745e-4 rad. The point count above needs the full step in degrees, so
      // this conversion comes after it.
      m.d_theta = m.d_theta * 0.5 * deg2rad;
      powder = true;
    } else if (key == "STREAK") {
      m.sim_function = SIM_STREAK;
      // The tables need their one place before the read, because the read targets are elements of
      // them.
      size_streaks(1);
      m.streak_start(1) = 1;
      if (!read_free(rest, {&m.adapt_quad, &m.h_streak(1), &m.k_streak(1), &m.l0_streak(1), &m.l1_streak(1),
                            &m.dl_streak(1)}))
        return fail(ok, "ERROR reading STREAK information");
      if (m.dl_streak(1) == 0.0) return fail(ok, at_line("ERROR: the l step of a streak cannot be zero", n));
      // The sign of the step must lead from l0 to l1. From 0 to 2 by 0.01 gives 201 points, and
      // from 2 to 0 by -0.1 gives 21; a step in the wrong direction gives a count below 1 and is
      // refused. The zero test above protects this division.
      const double points = (m.l1_streak(1) - m.l0_streak(1)) / m.dl_streak(1) + 1.0;
      if (!(points >= 1.0) || points > MAX_SPECTRUM)
        return fail(ok, at_line("ERROR: the streak must run from l0 towards l1 in at most " +
                                    std::to_string(MAX_SPECTRUM) + " points",
                                n));
      m.n_spec_points = nint(points);
      m.streak_start(2) = m.n_spec_points;
      streak = true;
    } else if (key == "SADP") {
      m.sim_function = SIM_SADP;
      if (!read_free(rest, {&m.i_plane, &m.l_upper, &m.loglin, &m.brightness}))
        return fail(ok, "ERROR reading SADP parameters");
      if (m.i_plane < 1 || m.i_plane > 4) return range_error(ok, " => ERROR: Illegal reciprocal plane choice");
      if (m.loglin < 0 || m.loglin > 1) return range_error(ok, " => ERROR: Illegal intensity scaling type.");
      if (m.brightness <= 0.0) return range_error(ok, " => ERROR: Illegal value for brightness. Must be positive");
      sadp = true;
    } else if (key == "LMA") {
      m.calc_mode = MODE_LMA;
      // The fit conditions are set back to defaults here, so the LMA line has to stand before
      // CORRMAX, MAXFUN and TOL; placed after them it would wipe the values they had read.
      korv::LSQ_Conditions_Type& c = m.lsq_conditions;
      c.constrained = false;
      c.converged = false;
      c.corr_threshold = 50;
      c.spare_count_1 = c.spare_count_2 = c.max_cycles = c.n_free = c.weighting = 0;
      c.tolerance = 1.0e-5f;
      c.max_change_pct = 0.0f;
    } else if (key == "CORRMAX") {
      if (!read_free(rest, {&m.lsq_conditions.corr_threshold})) return fail(ok, "ERROR reading corrmax");
      corrmax = true;
    } else if (key == "MAXFUN") {
      if (!read_free(rest, {&m.lsq_conditions.max_cycles})) return fail(ok, "ERROR reading maxfun");
      maxfun = true;
    } else if (key == "TOL") {
      if (!read_free(rest, {&m.lsq_conditions.tolerance})) return fail(ok, "ERROR reading tolerance");
      tol = true;
    } else if (key == "NPRINT") {
      if (!read_free(rest, {&m.lsq_conditions.print_every})) return fail(ok, "ERROR reading nprint");
      // Completeness is judged at the moment NPRINT is met, so this line must follow the other
      // three. An NPRINT ahead of one of them leaves the flag false.
      lma_complete = corrmax && maxfun && tol;
    } else if (key == "LOCAL_OPTIMIZER") {
      m.calc_mode = MODE_LOCAL_OPTIMIZER;
      m.opt_conditions.method_flag = 1;
      std::string method;
      if (!read_free(rest, {&method})) return fail(ok, "ERROR reading optimization method");
      m.opt_conditions.method = korv::fixed_text(method, 20);
      optimizer = true;
    } else if (key == "MXFUN") {
      if (!read_free(rest, {&m.opt_conditions.mxfun}))
        return fail(ok, "ERROR reading max no of function evaluations. Recommended 20 * no of parameters to refine");
      mxfun = true;
    } else if (key == "EPS") {
      if (!read_free(rest, {&m.opt_conditions.eps})) return fail(ok, "ERROR reading stopping criterion");
      eps = true;
    } else if (key == "IOUT") {
      if (!read_free(rest, {&m.opt_conditions.iout})) return fail(ok, "ERROR reading creation of output file instruction");
      iout = true;
    } else if (key == "ACC") {
      if (!read_free(rest, {&m.opt_conditions.acc})) return fail(ok, "ERROR reading stopping accuracy");
      acc = true;
    }
  }
  // Four routes are accepted: a simulation with a powder range or a diffraction pattern, a streak
  // on its own, a local optimizer with its four settings, or a complete set of least-squares
  // settings. POWDER or SADP without SIMULATION is not enough by itself.
  const bool accepted = (simulation && (powder || sadp)) || streak || (optimizer && mxfun && eps && iout && acc) ||
                        lma_complete;
  if (!accepted) fail(ok, "ERROR:  calculation parameters missing!");
}

void read_experimental_section(bool& ok) {
  ok = true;
  StackingModel& m = model;
  Refinable_Table& t = refinable;
  m.bgr_patt_given = m.bgr_inter = m.bgr_cheb = false;
  int n_patt_lines = 0;
  bool file = false, format = false, background = false, bgr_num = false;
  for (int n = flts.line_experimental + 1; flts.line_experimental > 0 && n <= flts.n_file_lines; ++n) {
    Flts_Line line;
    if (!prepare_line(flts.file_lines(n), line)) continue;
    const std::string& key = line.keyword;
    const std::string& rest = line.rest;
    // The line as written, from the blank after the keyword on.
    const std::string raw = file_line(n);
    // File names are taken from this text because line.rest is upper-cased. A line holding nothing
    // but the keyword gives an empty text, which makes the reads below fail normally.
    const std::string raw_rest = raw.size() > key.size() ? raw.substr(key.size()) : std::string();
    bool known = true;
    if (key == "FILE") {
      std::string name;
      const bool good = read_free(raw_rest, {&name, &m.scale_factor, &t.gen_code(G_SCALE)});
      t.gen_value(G_SCALE) = m.scale_factor;
      if (!good) return fail(ok, "ERROR reading file instruction");
      // codes_fit has already set ok and the message when it returns false, so a plain return is
      // enough.
      if (!codes_fit(&t.gen_code(G_SCALE), 1, n, ok)) return;
      m.pattern_file = name;
      file = true;
    } else if (key == "FFORMAT") {
      std::string name;
      if (!read_free(rest, {&name})) return fail(ok, "ERROR reading file format instruction");
      m.pattern_format = korv::fixed_text(name, 20);
      format = true;
    } else if (key == "EXCLUDED_REGIONS") {
      if (!read_free(rest, {&m.n_excluded})) return fail(ok, "ERROR reading number of excluded region");
      if (m.n_excluded < 0 || m.n_excluded > MODEL_EXCLUDED)
        return fail(ok, at_line("ERROR: the number of excluded regions must be 0 to " + std::to_string(MODEL_EXCLUDED), n));
      for (int k = 1; k <= m.n_excluded; ++k) {
        // The region lines must follow directly, with no comment between them, as this read does
        // not skip lines. Moving n on also keeps the outer loop from taking them for instructions;
        // past the end of the file the line is empty and the read fails.
        ++n;
        if (!read_free(file_line(n), {&m.excluded_low(k), &m.excluded_high(k)}))
          return fail(ok, korv::io::fmt("(a,i3)", "ERROR reading the excluded region number ", k));
      }
    } else if (key == "EXPSTREAK") {
      int count = 0;
      bool good = read_free(rest, {&count, &m.scale_factor, &t.gen_code(G_SCALE)});
      t.gen_value(G_SCALE) = m.scale_factor;
      if (good && (count < 1 || count > MAX_SPECTRUM))
        return fail(ok, at_line("ERROR: the number of observed streaks must be positive", n));
      if (!good) return fail(ok, "ERROR reading experimental streak file instruction");
      if (!codes_fit(&t.gen_code(G_SCALE), 1, n, ok)) return;
      // This discards the tables of an earlier STREAK instruction, including its l range, and
      // makes room for h and k of the observed streaks.
      size_streaks(count);
      m.streak_file = korv::Array1<std::string>(count, std::string());
      for (int k = 1; k <= count; ++k) {
        ++n;
        while (n <= flts.n_file_lines && is_comment_or_blank(file_line(n))) ++n;
        std::string name;
        // Every streak line is checked, not only the last.
        if (n > flts.n_file_lines || !read_free(file_line(n), {&name, &m.h_streak(k), &m.k_streak(k)}))
          return fail(ok, "ERROR reading experimental streak file instruction");
        m.streak_file(k) = name;
      }
      m.exp_streak = true;
      m.adapt_quad = 1;
      // Observed streaks count as both the pattern file and the background, so FFORMAT is the one
      // further instruction the final test asks for.
      file = true;
      background = true;
    } else if (key == "BGRINTER") {
      m.bgr_inter = true;
      m.background_mode = korv::fixed_text("INTERPOLATION", 20);
      std::string name;
      // The name keeps its case: file systems tell cases apart.
      if (!read_free(raw_rest, {&name})) return fail(ok, "ERROR reading background linear interpolation instruction");
      m.background_file = name;
      background = true;
    } else if (key == "BGRCHEB") {
      m.bgr_cheb = true;
      read_free(rest, {&m.n_cheb});
      if (m.n_cheb < 0 || m.n_cheb > MODEL_CHEB)
        return fail(ok, at_line("ERROR: the number of Chebyshev coefficients must be 0 to " + std::to_string(MODEL_CHEB), n));
      // Pattern slots start behind the coefficients, at FIXED_GENERAL + n_cheb + k. With 6
      // coefficients the first pattern uses FIXED_GENERAL + 7; a coefficient count read after a
      // pattern line would move the slots of patterns already stored.
      if (n_patt_lines > 0)
        return fail(ok, at_line("ERROR: BGRCHEB must come before the BGRPATT lines", n));
      ++n;
      while (n <= flts.n_file_lines && korv::adjustl(file_line(n)).substr(0, 1) == "!") ++n;
      read_free_reals(file_line(n), m.n_cheb, m.cheb_coeff.data());
      for (int k = 1; k <= m.n_cheb; ++k) t.gen_value(FIXED_GENERAL + k) = m.cheb_coeff(k);
      ++n;
      while (n <= flts.n_file_lines && korv::adjustl(file_line(n)).substr(0, 1) == "!") ++n;
      if (n > flts.n_file_lines || !read_free_reals(file_line(n), m.n_cheb, &t.gen_code(FIXED_GENERAL + 1)))
        return fail(ok, "ERROR reading background Chebychev instruction");
      if (!codes_fit(&t.gen_code(FIXED_GENERAL + 1), m.n_cheb, n, ok)) return;
      background = true;
    } else if (key == "BGRNUM") {
      if (!read_free(rest, {&m.n_bgr_patt})) return fail(ok, "ERROR reading number of background patterns ");
      bgr_num = true;
    } else if (key == "BGRPATT") {
      if (n_patt_lines >= MODEL_BGR_PATTERNS)
        return fail(ok, at_line("ERROR: more than " + std::to_string(MODEL_BGR_PATTERNS) + " background patterns", n));
      const int k = ++n_patt_lines;
      m.bgr_patt_given = true;
      console(korv::io::fmt("(a,i3)", " => Reading background pattern #", k));
      const int slot = FIXED_GENERAL + m.n_cheb + k;
      std::string name, hkl;
      // The longer form with an hkl file is tried first. When it fails, the line is read again for
      // its first three items, so a missing hkl name is reported but is not an error.
      if (!read_free(raw_rest, {&name, &m.bgr_scale(k), &t.gen_code(slot), &hkl})) {
        console(korv::io::fmt("(a,i3)", " => No hkl file was found for background pattern #", k));
        if (!read_free(raw_rest, {&name, &m.bgr_scale(k), &t.gen_code(slot)}))
          return fail(ok, "ERROR reading background pattern instruction");
        m.bgr_file(k) = name;
        console(" => The background pattern file has been successfully read: " + name);
      } else {
        m.bgr_file(k) = name;
        m.bgr_hkl_file(k) = hkl;
        console(" => The background pattern and hkl files have been successfully read: " + name + " " + hkl);
      }
      t.gen_value(slot) = m.bgr_scale(k);
      if (!codes_fit(&t.gen_code(slot), 1, n, ok)) return;
    } else {
      known = false;
    }
    // The count follows the BGRPATT lines met so far and replaces the number read by BGRNUM.
    if (known) m.n_bgr_patt = n_patt_lines;
  }
  // The general slots in use end with the last background pattern: 6 coefficients and 2 patterns
  // give FIXED_GENERAL + 8.
  flts.n_general = FIXED_GENERAL + m.n_cheb + m.n_bgr_patt;
  const bool patterns = bgr_num && n_patt_lines >= 1;
  if (!(file && format && (background || m.bgr_cheb || patterns)))
    fail(ok, "ERROR: file details, file format, background file name or background calculation missing!");
}

}  // namespace layerfault
