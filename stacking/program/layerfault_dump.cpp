/*
 * Prints the engine's and the model's input values to a listing unit as fixed-format text, in the
 * order header, layer types with composition, stacking, transitions, calculation and experimental
 * data. One function does the work, reading the shared globals engine and model through const
 * references. The layer existence probabilities must be computed beforehand, because the
 * composition is weighted with them. Several values are listed in the engine's internal form,
 * while the cell angle and the atom positions are converted back to degrees and fractions.
 */
#include "layerfault_dump.h"

#include <algorithm>

#include "korv_io_format.h"
#include "korv_io_units.h"
#include "korv_text.h"
#include "layerfault_engine_state.h"
#include "layerfault_model.h"

namespace layerfault {

namespace {

// Fills text with blanks to n characters, so a listed line has the same length whatever the name
// in it; the trailing blanks are part of the listing.
std::string pad(std::string_view text, size_t n) { return korv::fixed_text(text, n); }

}  // namespace

// The unit must already be connected by the caller. Sections that do not apply to the model, such
// as profile parameters or experimental data, are left out rather than listed empty.
void DUMP(const std::string& input_file, int unit) {
  using korv::io::write_fmt;
  using korv::io::write_line;
  const Engine_State& e = engine;
  const StackingModel& m = model;
  const std::string dashes = " ---------------------------------------------------------------------";
  auto blank = [&] { write_fmt(unit, "(tr1,a)", " "); };

  // Header.
  write_fmt(unit, "(/,a)", dashes);
  write_fmt(unit, "(a)", " Writing input data parameter read in file " + std::string(korv::trimmed(input_file)));
  write_fmt(unit, "(a,/)", dashes);
  write_fmt(unit, "(a)", "TITLE:");
  write_fmt(unit, "(a)", korv::fixed_text(m.title, FLTS_LINE));
  write_fmt(unit, "(tr1,a40,i4)", "Number of layers = ", e.n_layers);
  write_fmt(unit, "(tr1,a40,i4)", "Number of unique layers = ", e.n_layer_types);
  write_fmt(unit, "(tr1,a40,i4)", "Number of different atom types = ", e.n_atom_types);
  // The engine holds gamma in radians; 2.0944 is listed as 120.00.
  write_fmt(unit, "(a,3f12.6,f12.2)", " cell_a,      cell_b,      cell_c,      cell_gamma ", e.cell_a, e.cell_b, e.cell_c,
            e.cell_gamma * e.rad2deg);
  if (e.finite_width) {
    // The width along b is looked at only when the width along a is below 10000, so 500 and 12000
    // list a alone.
    if (e.width_a < 10000.0) {
      write_fmt(unit, "(tr1,'layer characteristic ',a,' = ',f9.2,' Angstroms')", "width along a", e.width_a);
      if (e.width_b < 10000.0)
        write_fmt(unit, "(tr1,'layer characteristic ',a,' = ',f9.2,' Angstroms')", "width along b", e.width_b);
    }
  } else {
    // This statement also goes to the screen, whereas the finite widths appear in the listing
    // alone.
    write_line(korv::io::stdout_unit, " => Layers are to be treated as having infinite lateral width.");
    write_fmt(unit, "(tr1,a)", "Layers are to be treated as having infinite lateral width.");
  }
  const char* const radiations[3] = {"X-RAY ", "NEUTRON ", "ELECTRON "};
  // The clamp keeps the index inside the three names: a code above 2 lists ELECTRON, a negative
  // one X-RAY.
  write_fmt(unit, "(tr1,2a)", "radiation type = ", pad(radiations[std::clamp(e.radiation, 0, 2)], 80));
  write_fmt(unit, "(tr1,a,3(g12.5))", "Wavelength lambda = ", e.lambda1, e.lambda2, e.ratio);
  write_fmt(unit, "(tr1,2a)", "Diffraction point group symmetry specified = ", pad(e.point_group, 12));
  // The engine's code: an UNKNOWN symmetry has been replaced by the one the
  // evaluation found before the listing is written.
  if (e.symmetry_code == -1)
    write_fmt(unit, "(tr1,a,g12.5,a)", "Tolerance on intensities in symmetry evaluation = +/-", 100.0 * e.sym_tolerance,
              " %");
  // A profile type other than 3, 4 or 5 is listed as NONE.
  const char* profile = "NONE";
  if (m.profile_type == 3) profile = "PSEUDO-VOIGT";
  if (m.profile_type == 4) profile = "GAUSSIAN";
  if (m.profile_type == 5) profile = "LORENTZIAN";
  write_fmt(unit, "(tr1,2a)", "Instrumental broadening to be simulated = ", pad(profile, 80));
  if (m.profile_type == 3) {
    write_fmt(unit, "(tr1,a)", "Pseudo-Voigt parameters:   u,       v,       w,       x,      Dg,          Dl");
    // (sizes Dg and Dl of 100000 A and more)
    write_fmt(unit, "(tr21,4(tr2,f7.3),2(tr4,f9.3))", e.pv_u, e.pv_v, e.pv_w, e.pv_x, e.pv_dg, e.pv_dl);
  } else if (m.profile_type == 4) {
    write_fmt(unit, "(tr1,a)", "Gaussian parameters:      u,       v,       w");
    write_fmt(unit, "(tr21,3(tr2,f7.3))", e.pv_u, e.pv_v, e.pv_w);
  } else if (m.profile_type == 5) {
    write_fmt(unit, "(tr1,a)", "Lorentzian parameters:    u,       v,       w");
    write_fmt(unit, "(tr21,3(tr2,f7.3))", e.pv_u, e.pv_v, e.pv_w);
  }
  // The treatment of the origin is mentioned only when a profile is applied.
  if (m.profile_type != 0)
    write_fmt(unit, "(tr1,a)", e.trim_origin ? "  Intensity near origin will be ignored" : "  Intensity near origin will be included");
  blank();

  // Layer types.
  for (int i = 1; i <= e.n_layers; ++i) {
    write_fmt(unit, "(tr1,a,i4,a,i4)", "LAYER ", i, " is equivalent to fundamental LAYER ", e.layer_kind(i));
    write_fmt(unit, "(tr1,a,3(g12.5))", "   Existence probability = ", e.layer_prob(i));
  }
  // Sums over all layer types, filled inside the loop below and normalised after it. Atom types
  // count from 1, so element 0 stays unused.
  double average[MAX_ATOM_TYPES + 1] = {};
  int highest_type = 0;
  blank();
  // Once atoms_scaled is set the stored positions are fractions times two pi; a stored 2.0944 is
  // listed as 0.33333.
  const double to_fraction = e.atoms_scaled ? 1.0 / e.two_pi : 1.0;
  for (int d = 1; d <= e.n_layer_types; ++d) {
    write_fmt(unit, "(tr1,a,i4)", "fundamental LAYER ", d);
    write_fmt(unit, "(tr1,2a)", "symmetry = ", pad(e.layer_symmetry(d) == LAYER_CENTRO ? "CENTROSYMMETRIC " : "NONE ", 80));
    write_fmt(unit, "(tr1,a)", "LAYER composition is:");
    // Composition of this layer type, centrosymmetric atoms counted twice.
    double layer[MAX_ATOM_TYPES + 1] = {};
    // Highest atom type met in this layer type; the composition list ends there. A layer holding
    // types 1 and 3 also lists type 2, with 0.00.
    int t_max = 0;
    for (int k = 1; k <= e.layer_n_atoms(d); ++k) {
      const int t = e.atom_type(k, d);
      // An atom type outside the table is left out of the composition, since it would index past
      // the array.
      if (t < 1 || t > MAX_ATOM_TYPES) continue;
      // The sum is of occupancies, not of atoms: occupancy 0.5 adds 0.5 in an ordinary layer and
      // 1.0 in a centrosymmetric one.
      layer[t] += e.atom_occ(k, d) * (e.layer_symmetry(d) == LAYER_CENTRO ? 2.0 : 1.0);
      t_max = std::max(t_max, t);
    }
    // Weighted by the existence probabilities of the layers of this type.
    double weight = 0.0;
    // Layers that share a type add their probabilities: with four layers of 0.25 each, three of
    // them of type d, the weight is 0.75.
    for (int i = 1; i <= e.n_layers; ++i)
      if (e.layer_kind(i) == d) weight += e.layer_prob(i);
    for (int t = 1; t <= MAX_ATOM_TYPES; ++t) average[t] += layer[t] * weight;
    highest_type = std::max(highest_type, t_max);
    for (int t = 1; t <= t_max; ++t) write_fmt(unit, "(tr23,2a,f7.2)", pad(e.type_name(t), 4), ":", layer[t]);
    blank();
    for (int k = 1; k <= e.layer_n_atoms(d); ++k) {
      blank();
      write_fmt(unit, "(tr1,a,i3,a,i2,3a)", "ATOM number", e.atom_number(k, d), " in layer", d, " is '",
                pad(e.atom_name(k, d), 4), "'");
      write_fmt(unit, "(tr4,'x_rel',tr8,'y_rel',tr8,'z_rel',tr10,'DW',tr10,'Occ')");
      const korv::Vec3d& p = e.atom_pos(k, d);
      write_fmt(unit, "(tr1,5g13.5)", p(1) * to_fraction, p(2) * to_fraction, p(3) * to_fraction, e.atom_B(k, d),
                e.atom_occ(k, d));
      // The atom is listed whatever its type, so here the type is clamped into the table instead
      // of skipped.
      const int t = std::clamp(e.atom_type(k, d), 1, MAX_ATOM_TYPES);
      const auto c = [&](int q) { return e.xray_coef(q, t); };
      if (e.radiation == RAD_XRAY) {
        write_fmt(unit, "(tr1,a,/,5g13.5,/,4g13.5,i4)", "X-ray scattering factor data Ai, Bi", c(1), c(2), c(3), c(4),
                  c(5), c(6), c(7), c(8), c(9));
      } else if (e.radiation == RAD_NEUTRON) {
        // The format is shared by the three kinds of radiation and ends when the values run out,
        // so a neutron entry prints one number.
        write_fmt(unit, "(tr1,a,/,5g13.5,/,4g13.5,i4)", "Neutron scattering factor data", e.neutron_length(t));
      } else {
        write_fmt(unit, "(tr1,a,/,5g13.5,/,4g13.5,i4)", "Electron scattering factor data Ai, Bi and Z", c(1), c(2), c(3),
                  c(4), c(5), c(6), c(7), c(8), c(9), e.electron_z(t));
      }
    }
    blank();
  }
  // The average rests on the existence probabilities and is listed only when the stacking is not
  // explicit.
  if (!e.explicit_stacking) {
    double S = 0.0;
    // The sum of all types turns the averages into fractions: 3 and 1 give 0.7500 and 0.2500. With
    // a sum of zero each fraction is listed as zero.
    for (int t = 1; t <= highest_type; ++t) S += average[t];
    blank();
    write_fmt(unit, "(tr1,a)", "Average crystal composition is:");
    for (int t = 1; t <= highest_type; ++t)
      write_fmt(unit, "(tr23,2a,f7.4)", pad(e.type_name(t), 4), ":", S > 0.0 ? average[t] / S : 0.0);
    blank();
  }

  // Stacking.
  blank();
  write_fmt(unit, "(tr1,a)", "STACKING");
  // Recursive stacking is tested first; if neither flag is set, the heading stands alone.
  if (e.recursive_stacking) {
    write_fmt(unit, "(tr1,'Stacking is to be treated ',a,' by LAYERFAULT.')", "RECURSIVELY");
    if (e.infinite_stacking)
      write_fmt(unit, "(tr1,'Number of layers along the fault direction is ',a)", "INFINITE");
    else
      write_fmt(unit, "(tr1,'There are ',i5,' layers along the fault direction')", nint(e.l_cnt));
  } else if (e.explicit_stacking) {
    // The random flag takes precedence over the semirandom one; with neither set the sequence
    // counts as given by the user.
    if (e.random_sequence)
      write_fmt(unit, "(tr1,'Sequencing is defined RANDOMLY by LAYERFAULT.')");
    else if (e.semirandom_sequence)
      write_fmt(unit, "(tr1,'Sequencing is defined SEMIRANDOMLY by LAYERFAULT.')");
    else
      write_fmt(unit, "(tr1,'Sequencing is defined EXPLICITLY by the user.')");
    // l_cnt is a real number, hence the rounding; the cap keeps the loop inside the sequence
    // table.
    const int n = std::min(nint(e.l_cnt), MAX_SEQUENCE);
    write_fmt(unit, "(tr1,a,i4,a)", "Sequence for ", n, " layers is:");
    if (n <= 0) write_line(unit, " ");
    // Rows of 25 stay below the 30 values the format takes on one line; 60 layers give rows of 25,
    // 25 and 10.
    for (int first = 1; first <= n; first += 25) {
      std::vector<korv::io::FmtArg> row;
      for (int p = first; p <= std::min(n, first + 24); ++p) row.emplace_back(e.layer_seq(p));
      korv::io::write_formatted(unit, "(tr1,30i3)", row);
    }
  }
  blank();
  blank();

  // Transitions.
  write_fmt(unit, "(tr1,a)", "TRANSITIONS");
  write_fmt(unit, "(tr1,a)", "Layer stacking probabilities and stacking vectors.");
  write_fmt(unit, "(tr1,a)", "  i  j |   alpha_ij      Rx_ij        Ry_ij        Rz_ij");
  write_fmt(unit, "(tr1,a)", "  -----|-------------------------------------------------");
  // Every ordered pair of layers gets a line, impossible transitions included; three layers give
  // nine lines in groups of three.
  for (int i = 1; i <= e.n_layers; ++i) {
    write_fmt(unit, "(tr1,a)", "       |");
    for (int j = 1; j <= e.n_layers; ++j)
      write_fmt(unit, "(tr1,2i3,' |',4(tr1,g12.5))", i, j, e.alpha_ij(i, j), e.Rx_ij(i, j), e.Ry_ij(i, j),
                e.Rz_ij(i, j));
  }
  blank();
  write_fmt(unit, "(tr1,a)", "Anisotropic Layer stacking 'UNCERTAINTY' FACTORS.");
  write_fmt(unit, "(tr1,a)", "  i  j |     C11      C22      C33      C12      C13      C23");
  write_fmt(unit, "(tr1,a)", "  -----|-------------------------------------------------------");
  for (int i = 1; i <= e.n_layers; ++i) {
    write_fmt(unit, "(tr1,a)", "       |");
    for (int j = 1; j <= e.n_layers; ++j)
      // a factor too wide for its column shows asterisks, as in a listing
      write_fmt(unit, "(tr1,2i3,' |',6(tr1,f8.3))", i, j, e.C11(i, j), e.C22(i, j), e.C33(i, j), e.C12(i, j),
                e.C13(i, j), e.C23(i, j));
  }
  blank();
  blank();

  // Calculation.
  write_fmt(unit, "(a)", " CALCULATION  ");
  if (m.calc_mode == MODE_SIMULATION) {
    write_fmt(unit, "(a)", " SIMULATION");
    if (m.sim_function == SIM_POWDER) {
      write_fmt(unit, "(a)", " ! Range of powder pattern:th2_min, th2_max, d_theta;   Scale_Factor and Background Level");
      // The angles appear as stored, in radians, with d_theta as half the 2theta step: 10 degrees
      // shows as 0.1745, a step of 0.02 degrees as 0.0002.
      write_fmt(unit, "(a,3f10.4,a,g14.5,a,f10.4)", "POWDER", m.th2_min, m.th2_max, m.d_theta, "    ScaleF ",
                m.scale_factor, "   Bckg_Level ", m.bckg_level);
    } else if (m.sim_function == SIM_SADP) {
      write_fmt(unit, "(a)", " !Selected Area Diffraction Pattern:: i_plane, l_upper, loglin, brightness");
      write_fmt(unit, "(a,i7,f11.4,i7,f10.4)", "SADP", m.i_plane, m.l_upper, m.loglin, m.brightness);
    } else if (m.sim_function == SIM_STREAK) {
      write_fmt(unit, "(a)", " ! Streak: adaptive quadrature, h, k, l0, l1, dl");
      // The listing shows the first streak's indices and range; further streaks are not listed.
      write_fmt(unit, "(a,3i4,3f10.4)", "STREAK", m.adapt_quad, m.h_streak(1), m.k_streak(1), m.l0_streak(1),
                m.l1_streak(1), m.dl_streak(1));
    }
  } else if (m.calc_mode == MODE_LOCAL_OPTIMIZER) {
    write_fmt(unit, "(2a)", " LOCAL_OPTIMIZER   ", pad(m.opt_conditions.method, 20));
    write_fmt(unit, "(a,i4)", " MXFUN  ", m.opt_conditions.mxfun);
    write_fmt(unit, "(a,f10.4)", " EPS  ", m.opt_conditions.eps);
    write_fmt(unit, "(a,i2)", " IOUT  ", m.opt_conditions.iout);
    write_fmt(unit, "(a,f10.7)", " ACC  ", m.opt_conditions.acc);
  } else if (m.calc_mode == MODE_LMA) {
    write_fmt(unit, "(a)", " LMA");
    write_fmt(unit, "(a,i4)", " CORRMAX    ", m.lsq_conditions.corr_threshold);
    write_fmt(unit, "(a,i4)", " MAXFUN     ", m.lsq_conditions.max_cycles);
    write_fmt(unit, "(a,f10.4)", " TOL     ", m.lsq_conditions.tolerance);
    write_fmt(unit, "(a,i2)", " Nprint     ", m.lsq_conditions.print_every);
  }
  blank();
  blank();

  // Experimental.
  if (m.calc_mode == MODE_LOCAL_OPTIMIZER || m.calc_mode == MODE_LMA) {
    write_fmt(unit, "(a)", "  ");
    write_fmt(unit, "(a)", " EXPERIMENTAL");
    // The field is at least 20 characters wide and grows with the name, so a long path is not cut.
    write_fmt(unit, "(2a)", " FILE  ", pad(m.pattern_file, std::max<size_t>(20, m.pattern_file.size())));
    if (m.n_excluded != 0) {
      write_fmt(unit, "(a,i2)", " EXCLUDED_REGIONS  ", m.n_excluded);
      for (int k = 1; k <= m.n_excluded; ++k) write_fmt(unit, "(2f10.4)", m.excluded_low(k), m.excluded_high(k));
    }
    write_fmt(unit, "(2a)", " FFORMAT  ", pad(m.pattern_format, 20));
  }
}

}  // namespace layerfault
