// Simulation runs: the streak, powder and selected-area patterns and their
// output files.
#include <cmath>

#include "korv_io_format.h"
#include "korv_io_units.h"
#include "korv_random.h"
#include "korv_text.h"
#include "layerfault_engine_state.h"
#include "layerfault_model.h"
#include "layerfault_powder.h"
#include "layerfault_run.h"
#include "layerfault_sadp.h"
#include "layerfault_streaks.h"

namespace layerfault {

namespace {

// Runs the calculation that model.sim_function selects and records the outcome in run.ok. The
// streak and powder runs follow the same path: the calculation comes first, then the intensities
// are read from engine.broad_spectrum, converted to output values and written to a .dat file
// through DAT_UNIT. The selected-area case passes the input file name to RUN_SADP and only copies
// back its success flag.
void console(const std::string& text) { korv::io::write_line(korv::io::stdout_unit, text); }

void run_streak() {
  const StackingModel& m = model;
  Engine_State& e = engine;
  console(" => Calculating intensity along a streak");
  bool ok = true;
  CALC_STREAK(ok);
  run.ok = ok;
  const int n = m.n_spec_points;
  const std::string name = output_name(".dat");
  console(" => Writing the STREAK calculated pattern file: " + name);
  if (!open_output(DAT_UNIT, name)) {
    run.ok = false;
    return;
  }
  const int h = m.h_streak(1), k = m.k_streak(1);
  using korv::io::write_fmt;
  write_fmt(DAT_UNIT, "(a,i3,a,i3,a,a)", "! Title:  Streak: (", h, ",", k, " )  ", std::string(korv::trimmed(m.title)));
  korv::io::write_line(DAT_UNIT, "! Legend_X  Reciprocal Lattice Units (r.l.u.)");
  korv::io::write_line(DAT_UNIT, "! Legend_Y  Log(Intensity) (arb. units)");
  korv::io::write_line(DAT_UNIT, "! Scattering variable: r.l.u.");
  write_fmt(DAT_UNIT, "(a,a,a,i4,a,i4)", "! ", name, "     h = ", h, "  k = ", k);
  write_fmt(DAT_UNIT, "(3f10.4)", m.l0_streak(1), m.dl_streak(1), m.l1_streak(1));
  std::vector<korv::io::FmtArg> out_counts;
  out_counts.reserve(static_cast<size_t>(n));
  for (int i = 1; i <= n; ++i) {
    const double s = e.broad_spectrum(i);
    float c = 0.0f;
    // The linear scale multiplies by 100000. The log scale is 20 + log10(s), so 0.01 gives 18.
    // Intensities below 1e-7 are held at 13, the value the formula reaches at 1e-7, which leaves
    // no jump there and keeps zero away from log10.
    if (!m.log_scale)
      c = static_cast<float>(100000.0 * s);
    else
      c = s < 1.0e-7 ? 13.0f : static_cast<float>(20.0 + std::log10(s));
    out_counts.emplace_back(c);
  }
  korv::io::write_formatted(DAT_UNIT, "(8f16.5)", out_counts);
  // A failed close can only lower run.ok; a false result from the calculation is never raised
  // again here.
  if (!close_output(DAT_UNIT, name)) run.ok = false;
}

void run_powder() {
  const StackingModel& m = model;
  Engine_State& e = engine;
  console(" => Calculating powder diffraction pattern");
  bool ok = true;
  GOSPEC(ok);
  run.ok = ok;
  if (!ok) {
    // No pattern to write: the run ends abnormally.
    console(" => ERROR: the powder pattern could not be calculated; no .dat file written");
    return;
  }
  const int n = e.n_points;
  const std::string name = output_name(".dat");
  console(" => Writing the calculated Powder Pattern file: " + name);
  if (!open_output(DAT_UNIT, name)) {
    run.ok = false;
    return;
  }
  korv::io::write_line(DAT_UNIT, " !" + korv::fixed_text(name, 31));  // the name in 31 characters
  // The counts below are written without their angles, so this line is the file's only record of
  // the 2-theta range and step.
  korv::io::write_fmt(DAT_UNIT, "(3f12.4)", m.th2_min_deg, m.step_2th_deg, m.th2_max_deg);
  std::vector<korv::io::FmtArg> out_counts;
  out_counts.reserve(static_cast<size_t>(n));
  for (int i = 1; i <= n; ++i) {
    // The background is added before the random draw, so it gets counting noise too. With a level
    // of 100, a scale of 2 and an intensity of 25.5 the mean is 151.
    const float mean = static_cast<float>(static_cast<double>(m.bckg_level) +
                                          static_cast<double>(m.scale_factor) * e.broad_spectrum(i));
    int deviate = 0;
    korv::random_Poisson(mean, deviate);
    out_counts.emplace_back(static_cast<float>(deviate));
  }
  korv::io::write_formatted(DAT_UNIT, "(8f14.2)", out_counts);
  if (!close_output(DAT_UNIT, name)) run.ok = false;
}

}  // namespace

// Nothing is returned: the three known kinds report through run.ok, while an unknown kind prints a
// message and leaves run.ok as it was.
void RUN_SIMULATION() {
  console(" => Start simulation");
  switch (model.sim_function) {
    case SIM_STREAK:
      run_streak();
      break;
    case SIM_POWDER:
      run_powder();
      break;
    case SIM_SADP: {
      bool ok = true;
      std::string name;
      RUN_SADP(run.input_file, name, ok);
      run.ok = ok;
      break;
    }
    default:
      console(" => Unknown function type.");
      break;
  }
}

}  // namespace layerfault
