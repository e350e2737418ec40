// layerfault engine state: the one working state of the layer-diffraction
// engine (layer-stacking recursion of M. M. J. Treacy, J. M. Newsam and
// M. W. Deem, Proc. R. Soc. Lond. A 433 (1991) 499-520).
//
// Every engine routine reads and writes this state in place; one model at a
// time, one thread.  Arrays are 1-based and created at their fixed capacities
// once; nothing is allocated per reciprocal-space point.
//
// Index conventions: layers (layer numbers of the stacking) run 1..n_layers,
// layer types (distinct contents) 1..n_layer_types, layer_kind maps the first
// onto the second.  Every per-transition table is indexed (i, j) for the
// transition from layer i to a following layer j, as is the stacking matrix.
// Atom arrays are indexed (atom, layer type).
#pragma once

#include <complex>
#include <string>

#include "korv_arrays.h"

namespace layerfault {

using cplx = std::complex<double>;

// Limits.
inline constexpr int MAX_LAYERS = 20;
inline constexpr int MAX_LAYER_ATOMS = 200;
inline constexpr int MAX_ATOM_TYPES = 20;
inline constexpr int MAX_SEQUENCE = 5000;
inline constexpr int MAX_SPECTRUM = 200001;
inline constexpr int MAX_BINARY_DIGITS = 10;
// Largest finite recursive crystal: l_cnt + 1 must fit in MAX_BINARY_DIGITS digits.
inline constexpr int MAX_FINITE_LAYERS = (1 << MAX_BINARY_DIGITS) - 2;

// Radiation, broadening and layer-symmetry codes.
inline constexpr int RAD_XRAY = 0;
inline constexpr int RAD_NEUTRON = 1;
inline constexpr int RAD_ELECTRON = 2;
inline constexpr int BROAD_NONE = 0;
inline constexpr int BROAD_PSEUDO_VOIGT = 3;
inline constexpr int BROAD_GAUSSIAN = 4;
inline constexpr int BROAD_LORENTZIAN = 5;
inline constexpr int LAYER_NONE = 0;
inline constexpr int LAYER_CENTRO = 1;

// Damping of every transition probability (keeps I - T invertible at Bragg points).
inline constexpr double DEFAULT_TRANSITION_DAMPING = 0.999;

struct Engine_State {
  // Constants, set at start.
  double pi = 3.14159265358979323846;
  double two_pi = 2.0 * 3.14159265358979323846;
  double deg2rad = 3.14159265358979323846 / 180.0;
  double rad2deg = 180.0 / 3.14159265358979323846;
  std::string sf_file_name;

  // Crystal.
  double cell_a = 0.0, cell_b = 0.0, cell_c = 0.0;
  double cell_gamma = 0.0;  // radians
  bool finite_width = false;
  double width_a = 0.0, width_b = 0.0;

  // Stacking.
  int n_layers = 0;
  int n_layer_types = 0;
  korv::Array1<int> layer_kind = korv::Array1<int>(MAX_LAYERS, 0);
  bool recursive_stacking = false;
  bool explicit_stacking = false;
  bool infinite_stacking = false;
  bool random_sequence = false;
  bool semirandom_sequence = false;
  float l_cnt = 0.0f;
  korv::Array1<int> layer_seq = korv::Array1<int>(MAX_SEQUENCE, 0);
  // Positions of layer_seq that the sequence generator drew (not given).
  korv::Array1<bool> layer_seq_drawn = korv::Array1<bool>(MAX_SEQUENCE, false);

  // Transitions (from i to j).
  korv::Array2<double> alpha_ij = korv::Array2<double>(MAX_LAYERS, MAX_LAYERS, 0.0);
  korv::Array2<double> Rx_ij = korv::Array2<double>(MAX_LAYERS, MAX_LAYERS, 0.0);
  korv::Array2<double> Ry_ij = korv::Array2<double>(MAX_LAYERS, MAX_LAYERS, 0.0);
  korv::Array2<double> Rz_ij = korv::Array2<double>(MAX_LAYERS, MAX_LAYERS, 0.0);
  korv::Array2<double> C11 = korv::Array2<double>(MAX_LAYERS, MAX_LAYERS, 0.0);
  korv::Array2<double> C22 = korv::Array2<double>(MAX_LAYERS, MAX_LAYERS, 0.0);
  korv::Array2<double> C33 = korv::Array2<double>(MAX_LAYERS, MAX_LAYERS, 0.0);
  korv::Array2<double> C12 = korv::Array2<double>(MAX_LAYERS, MAX_LAYERS, 0.0);
  korv::Array2<double> C13 = korv::Array2<double>(MAX_LAYERS, MAX_LAYERS, 0.0);
  korv::Array2<double> C23 = korv::Array2<double>(MAX_LAYERS, MAX_LAYERS, 0.0);
  korv::Array2<double> alpha_factor = korv::Array2<double>(MAX_LAYERS, MAX_LAYERS, 0.0);
  korv::Array1<double> layer_prob = korv::Array1<double>(MAX_LAYERS, 0.0);

  // Layer types and their atoms.
  korv::Array1<int> layer_n_atoms = korv::Array1<int>(MAX_LAYERS, 0);
  korv::Array1<int> layer_symmetry = korv::Array1<int>(MAX_LAYERS, LAYER_NONE);
  korv::Array1<double> layer_z_high = korv::Array1<double>(MAX_LAYERS, 0.0);
  korv::Array1<double> layer_z_low = korv::Array1<double>(MAX_LAYERS, 0.0);
  korv::Array2<std::string> atom_name = korv::Array2<std::string>(MAX_LAYER_ATOMS, MAX_LAYERS);
  korv::Array2<int> atom_number = korv::Array2<int>(MAX_LAYER_ATOMS, MAX_LAYERS, 0);
  korv::Array2<int> atom_type = korv::Array2<int>(MAX_LAYER_ATOMS, MAX_LAYERS, 0);
  korv::Array2<korv::Vec3d> atom_pos = korv::Array2<korv::Vec3d>(MAX_LAYER_ATOMS, MAX_LAYERS);
  korv::Array2<double> atom_B = korv::Array2<double>(MAX_LAYER_ATOMS, MAX_LAYERS, 0.0);
  korv::Array2<double> atom_occ = korv::Array2<double>(MAX_LAYER_ATOMS, MAX_LAYERS, 0.0);
  bool atoms_scaled = false;  // atom_pos holds fractions times two_pi
  // OPTIMZ found a layer of the explicit sequence that cannot follow the one
  // before it: the run ends at once, after the prompt.
  bool sequence_conflict = false;

  // Atom types: coefficients a1, b1, a2, b2, a3, b3, a4, b4, c (International
  // Tables Vol. C Table 6.1.1.4), neutron length, Z.
  int n_atom_types = 0;
  korv::Array1<std::string> type_name = korv::Array1<std::string>(MAX_ATOM_TYPES, "    ");
  korv::Array1<bool> atom_type_found = korv::Array1<bool>(MAX_ATOM_TYPES, false);
  korv::Array2<double> xray_coef = korv::Array2<double>(9, MAX_ATOM_TYPES, 0.0);
  korv::Array1<double> neutron_length = korv::Array1<double>(MAX_ATOM_TYPES, 0.0);
  korv::Array1<int> electron_z = korv::Array1<int>(MAX_ATOM_TYPES, 0);

  // Radiation.
  int radiation = RAD_XRAY;
  double lambda1 = 0.0, lambda2 = 0.0, ratio = 0.0;

  // Reciprocal metric (SET_RECIP_METRIC).
  double a0 = 0.0, b0 = 0.0, c0 = 0.0, d0 = 0.0;
  double ab0 = 0.0, bc0 = 0.0, ca0 = 0.0;

  // Stacking checks (OPTIMZ).
  korv::Array2<bool> can_stack = korv::Array2<bool>(MAX_LAYERS, MAX_LAYERS, false);
  korv::Array2<bool> pair_no_uncertainty = korv::Array2<bool>(MAX_LAYERS, MAX_LAYERS, true);
  bool no_uncertainty = true;
  bool uniform_uncertainty = true;
  double common_C11 = 0.0, common_C22 = 0.0, common_C33 = 0.0;
  double common_C12 = 0.0, common_C13 = 0.0, common_C23 = 0.0;
  korv::Array1<bool> layer_same_B = korv::Array1<bool>(MAX_LAYERS, false);
  bool all_centro = false;
  bool uniform_sequence = false;
  korv::Array1<int> count_bits = korv::Array1<int>(MAX_BINARY_DIGITS, 0);
  int count_top = 0;
  double shape_step = 0.0;
  korv::Array1<double> shape_table = korv::Array1<double>(0, 100, 0.0);
  double axial_width = 0.0;

  // Diffraction symmetry: code and symbol (codes 1..11: -1, 2/M(1), 2/M(2),
  // MMM, -3, -3M, 4/M, 4/MMM, 6/M, 6/MMM, axial only; -1 asks for evaluation).
  int symmetry_code = 1;
  std::string point_group = "-1          ";
  bool mirror_hl = false, mirror_kl = false, mirror_diag = false;
  // Set once the symmetry step has tested the group: until then the mirror
  // of a 2/M(2) is not known and its wedge is only provisional.
  bool symmetry_tested = false;
  double sym_tolerance = 0.0;

  // Threshold estimate and integration wedge (end of OPTIMZ).
  int n_sym_trials = 25;
  double max_variation = 0.0;
  double sym_max_angle = 0.0;
  int sym_h_bound = 0, sym_k_bound = 0;
  double sym_l_bound = 0.0;
  double sym_min_intensity = 0.0;
  bool l_mirror = false;
  // Integration wedge of the powder pattern: the (h, k) directions of its
  // lower and upper boundary and their azimuths from a*, the multiplicity of
  // a row inside it, the extra factor of a row on a boundary, and whether rows
  // on the upper boundary are left out (rotations only).
  double wedge_lo_h = 1.0, wedge_lo_k = 0.0, wedge_hi_h = 1.0, wedge_hi_k = 0.0;
  double wedge_phi_min = 0.0, wedge_phi_max = 0.0;
  double wedge_factor = 1.0;
  double edge_factor = 1.0;
  bool skip_upper_edge = true;
  // Knuth's subtractive generator of the symmetry sampling.
  double ran_table[56] = {};
  int ran_next = 0, ran_next2 = 0;
  bool ran_ready = false;

  // Powder spectrum: 2theta from th2_min to th2_max (radians) in steps of
  // 2 d_theta; spectrum unbroadened, broad_spectrum broadened; n_points points.
  double th2_min = 0.0, th2_max = 0.0, d_theta = 0.0;
  int n_points = 0;
  korv::Array1<double> spectrum = korv::Array1<double>(MAX_SPECTRUM, 0.0);
  korv::Array1<double> broad_spectrum = korv::Array1<double>(MAX_SPECTRUM, 0.0);
  korv::Array1<double> spread_weights = korv::Array1<double>(MAX_SPECTRUM, 0.0);
  double size_half_width = 0.0;
  bool trim_origin = false;

  // Instrumental broadening.
  int broadening = BROAD_NONE;
  double pv_u = 0.0, pv_v = 0.0, pv_w = 0.0;
  float pv_x = 0.0f, pv_dg = 0.0f, pv_dl = 0.0f, pv_gamma = 0.0f;

  // Streaks: rows (h, k) from l0 to l1 in steps dl; streak s fills the
  // points streak_start(s) .. streak_start(s + 1) - 1; spec_2theta the angle
  // of every point (degrees).
  int n_streaks = 0;
  korv::Array1<int> h_streak, k_streak;
  korv::Array1<float> l0_streak, l1_streak;
  korv::Array1<double> dl_streak;
  korv::Array1<int> streak_start;
  int adapt_quad = 1;
  bool unbroadened = false;
  korv::Array1<float> spec_2theta = korv::Array1<float>(MAX_SPECTRUM, 0.0f);

  // Selected-area diffraction pattern.
  int i_plane = 1;
  double l_upper = 0.0;
  int loglin = 0;
  double brightness = 1.0;
  int sadp_width = 256;
  int sadp_max_value = 32767;
  double sadp_scale = 0.0;

  // Output names of the run: the listing's name without ".out" and the
  // REPLACE_FILES setting.
  std::string output_root;
  bool replace_files = false;

  // Reflections met by the powder spectrum.
  int hkl_count = 0;
  int reflection_capacity = 0;
  korv::Array2<int> hkl_list;
  korv::Array1<float> hkl_two_theta;

  // Work arrays of the intensity chain.
  korv::Array2<double> hk_phase = korv::Array2<double>(MAX_LAYER_ATOMS, MAX_LAYERS, 0.0);
  korv::Array2<cplx> pair_xy_phase = korv::Array2<cplx>(MAX_LAYERS, MAX_LAYERS, cplx(0.0, 0.0));
  korv::Array2<cplx> stack_matrix_hk = korv::Array2<cplx>(MAX_LAYERS, MAX_LAYERS, cplx(0.0, 0.0));
  double row_attenuation = 1.0;
  korv::Array1<cplx> layer_form_factor = korv::Array1<cplx>(MAX_LAYERS, cplx(0.0, 0.0));
  korv::Array1<cplx> layer_wave = korv::Array1<cplx>(MAX_LAYERS, cplx(0.0, 0.0));
  korv::Array2<cplx> stack_matrix = korv::Array2<cplx>(MAX_LAYERS, MAX_LAYERS, cplx(0.0, 0.0));
  korv::Array2<cplx> pair_phase = korv::Array2<cplx>(MAX_LAYERS, MAX_LAYERS, cplx(0.0, 0.0));
  cplx sequence_wave{0.0, 0.0};
  korv::Array1<int> pivot = korv::Array1<int>(MAX_LAYERS, 0);
  korv::Array3<cplx> power_table = korv::Array3<cplx>(MAX_LAYERS, MAX_LAYERS, MAX_BINARY_DIGITS, cplx(0.0, 0.0));
  korv::Array2<cplx> power_product = korv::Array2<cplx>(MAX_LAYERS, MAX_LAYERS, cplx(0.0, 0.0));
  korv::Array2<cplx> product_scratch = korv::Array2<cplx>(MAX_LAYERS, MAX_LAYERS, cplx(0.0, 0.0));
  korv::Array2<cplx> saved_stack_matrix = korv::Array2<cplx>(MAX_LAYERS, MAX_LAYERS, cplx(0.0, 0.0));
  korv::Array1<double> type_factor = korv::Array1<double>(MAX_ATOM_TYPES, 0.0);
  korv::Array1<double> type_sum_real = korv::Array1<double>(MAX_ATOM_TYPES, 0.0);
  korv::Array1<cplx> type_sum = korv::Array1<cplx>(MAX_ATOM_TYPES, cplx(0.0, 0.0));
  korv::Array1<cplx> unique_form_factor = korv::Array1<cplx>(MAX_LAYERS, cplx(0.0, 0.0));
};

// The engine's state, one per process.
extern Engine_State engine;

// Resets the state to that of program start.
void reset_engine_state();

// alpha_factor of every transition: alpha_factor(i, j) = 0.999.
void SET_LAYER_FACTORS();

// Reciprocal-metric constants of the layer cell (alpha = beta = 90 degrees).
void SET_RECIP_METRIC();

// 1/d^2 of (h, k, l) from the reciprocal metric.
inline double recip_d2(int h, int k, double l) {
  const Engine_State& e = engine;
  return h * h * e.a0 + k * k * e.b0 + l * l * e.c0 + h * k * e.d0;
}

// Multiplies every atom position by two_pi, once per model (a second call
// does nothing until the positions are loaded again).
void SCALE_ATOM_COORDS();

// Binary digits of n (digit b stands for 2^(b-1)) into count_bits and
// the position of the highest 1 into count_top (0 for n = 0).  False, with two
// error lines and count_top 0, when n is negative or needs more than
// MAX_BINARY_DIGITS digits.
bool BINPOW(int n);

// x reduced into [0, 1); values within 1e-5 below 1 give 0.
double FRACTION_PART(double x);

// Rounds half away from zero, as the layer counts are read.
inline int nint(double x) { return x >= 0.0 ? static_cast<int>(x + 0.5) : -static_cast<int>(-x + 0.5); }

// Writes a line to standard output.
void engine_line(const std::string& text);

}  // namespace layerfault
