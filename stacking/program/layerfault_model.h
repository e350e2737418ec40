// layerfault stacking model: the faulted-crystal model as the .flts file
// gives it, the reader's state, and the table of refinable values with their
// refinement codes.
//
// One process-wide instance of each.  The model is filled by the .flts reader
// (or the CIF template), copied into the engine by LOAD_ENGINE_MODEL and read
// by the writers.  Arrays are 1-based; transitions are indexed (j, i) for the
// transition from layer i to layer j, atoms (atom, distinct layer type).
#pragma once

#include <cstdint>
#include <string>

#include "korv_arrays.h"
#include "korv_crystallographic_symmetry.h"
#include "korv_optimization_lsq.h"

namespace layerfault {

// Capacities of the model.
inline constexpr int MODEL_LAYERS = 20;
inline constexpr int MODEL_ATOMS = 200;
inline constexpr int MODEL_SEQUENCE = 5000;
inline constexpr int MODEL_BGR_PATTERNS = 15;
inline constexpr int MODEL_CHEB = 24;
inline constexpr int MODEL_ITEMS = 300;
inline constexpr int MODEL_LVS_LINES = 40;
inline constexpr int MODEL_EXCLUDED = 100;
inline constexpr int MODEL_AVER_VECTORS = 31;
inline constexpr int FLTS_LINE = 132;
inline constexpr int FLTS_KEYWORD = 25;
inline constexpr int FIXED_GENERAL = 17;
inline constexpr int MODEL_GENERAL = FIXED_GENERAL + MODEL_CHEB + MODEL_BGR_PATTERNS;

// General refinable slots.
inline constexpr int G_SCALE = 1, G_ZERO = 2, G_SYCOS = 3, G_SYSIN = 4, G_U = 5, G_V = 6, G_W = 7, G_X = 8,
                     G_DG = 9, G_DL = 10, G_CELL_A = 11, G_CELL_B = 12, G_CELL_C = 13, G_CELL_GAMMA = 14,
                     G_DIAM_A = 15, G_DIAM_B = 16, G_NUM_LAYERS = 17;

// Calculation modes and simulation functions.
inline constexpr int MODE_SIMULATION = 0, MODE_LOCAL_OPTIMIZER = 3, MODE_LMA = 4;
inline constexpr int SIM_STREAK = 1, SIM_POWDER = 3, SIM_SADP = 4;

// Settings of LOCAL_OPTIMIZER.
struct Opt_Conditions {
  std::string method = std::string(20, ' ');
  int mxfun = 0;
  int method_flag = 0;
  int iout = 0;
  float eps = 0.0f;
  float acc = 0.0f;
};

struct StackingModel {
  // Instrument.
  int radiation = 0;  // 0 X-ray, 1 neutron, 2 electron
  float lambda1 = 0.0f, lambda2 = 0.0f, ratio = 0.0f;
  int profile_type = 0;  // 3 pseudo-Voigt, 4 Gaussian, 5 Lorentzian
  float zero_shift = 0.0f, sycos = 0.0f, sysin = 0.0f;
  float u = 0.0f, v = 0.0f, w = 0.0f, x = 0.0f, dg = 0.0f, dl = 0.0f;
  bool trim = false;

  // Layer cell and symmetry.
  float cell_a = 0.0f, cell_b = 0.0f, cell_c = 0.0f;
  float cell_gamma = 0.0f;  // radians
  float diameter_a = 0.0f, diameter_b = 0.0f;
  bool finite_width = false;
  float symm_tolerance = 0.0f;
  std::string symm_symbol = std::string(FLTS_LINE, ' ');
  int symm = 0;

  float bckg_level = 100.0f;
  float scale_factor = 0.0f;

  // Layers and stacking.
  int n_layers = 0;
  int n_actual = 0;
  int max_atoms = MODEL_ATOMS;
  float l_cnt = 0.0f;
  int n_seq = 0;
  bool recursive = false;
  bool is_explicit = false;
  bool infinite = false;
  bool seq_random = false, seq_semirandom = false, seq_specific = false;
  bool generate_sequence = false;
  korv::Array1<int> seq_run = korv::Array1<int>(4, 0);

  korv::Array2<std::string> atom_name;
  korv::Array2<int> atom_number;
  korv::Array3<float> atom_pos;
  korv::Array2<float> atom_biso, atom_occ;
  korv::Array1<int> l_seq, layer_actual, layer_n_atoms, layer_symmetry;
  korv::Array1<float> layer_high_z, layer_low_z;
  korv::Array1<bool> layer_defined;
  korv::Array1<int> layer_equal_to;

  // Transitions: element (j, i) from layer i to layer j.
  korv::Array2<float> alpha;
  korv::Array3<float> stacking_vector;
  korv::Array2<float> fw11, fw22, fw33, fw12, fw23, fw31;

  // Backgrounds.
  int n_bgr_patt = 0;
  int n_cheb = 0;
  bool bgr_patt_given = false, bgr_inter = false, bgr_cheb = false;
  korv::Array1<float> cheb_coeff, bgr_scale;
  korv::Array1<std::string> bgr_file, bgr_hkl_file;

  // Refined items: the item's parameter, multiplier, value and the slot it
  // stands for (group 1 general, 2 atom, 3 transition; slot index k and the
  // two indices: atom and layer type, or from- and to-layer).
  int n_refined = 0;
  korv::Array1<std::string> ref_name;
  korv::Array1<int> ref_parnum;
  korv::Array1<float> ref_mult, ref_value, par_value;
  korv::Array1<int> ref_group, ref_slot, ref_index1, ref_index2;

  std::string title = std::string(FLTS_LINE, ' ');

  // Structural extras.
  std::string spgr_symbol = std::string(20, ' ');
  bool spgr_given = false;
  korv::Space_Group_Type aver_space_group;
  korv::Array1<float> aver_cell = korv::Array1<float>(3, 0.0f);
  korv::Array1<float> aver_angles = korv::Array1<float>(3, 0.0f);
  bool aver_cell_given = false;
  bool calc_aver_cell = false;
  int n_aver_vectors = 0;
  korv::Array1<int> aver_vectors = korv::Array1<int>(MODEL_AVER_VECTORS + 1, 0);
  int n_lvs_cmd = 0;
  korv::Array1<std::string> lvs_cmd = korv::Array1<std::string>(MODEL_LVS_LINES, std::string(180, ' '));
  bool lvs_seq = false;

  // Calculation.
  int calc_mode = 0;
  int sim_function = 0;
  bool replace_files = false, unbroadened = false, log_scale = false;
  double th2_min = 0.0, th2_max = 0.0, d_theta = 0.0;  // radians, d_theta half the step
  float th2_min_deg = 0.0f, th2_max_deg = 0.0f, step_2th_deg = 0.0f;
  int n_spec_points = 0;
  int i_plane = 0, loglin = 0;
  double l_upper = 0.0, brightness = 0.0;
  int n_streaks = 0;
  int adapt_quad = 0;
  korv::Array1<int> h_streak, k_streak, streak_start;
  korv::Array1<float> l0_streak, l1_streak;
  korv::Array1<double> dl_streak;
  korv::LSQ_Conditions_Type lsq_conditions = [] {
    korv::LSQ_Conditions_Type c;
    c.corr_threshold = 50;
    return c;
  }();
  korv::LSQ_State_Vector_Type lsq_state;
  int n_free = 0;
  Opt_Conditions opt_conditions;

  // Experimental.
  std::string pattern_file = std::string(20, ' ');
  std::string pattern_format = std::string(20, ' ');
  int n_excluded = 0;
  korv::Array1<float> excluded_low = korv::Array1<float>(MODEL_EXCLUDED, 0.0f);
  korv::Array1<float> excluded_high = korv::Array1<float>(MODEL_EXCLUDED, 0.0f);
  korv::Array1<std::string> streak_file;
  bool exp_streak = false;
  std::string background_file = std::string(20, ' ');
  std::string background_mode = std::string(20, ' ');
};

// The refinable-parameter table: value, code (the multiplier once decoded)
// and parameter number of every refinable value.  Atom slots (k, atom, layer
// type), k = 1..5: x, y, z, Biso, Occ; transition slots (k, j, i) for the
// transition from i to j, k = 1..10: alpha, Rx, Ry, Rz, FW11, FW22, FW33,
// FW12, FW31, FW23.
struct Refinable_Table {
  korv::Array1<float> gen_value = korv::Array1<float>(MODEL_GENERAL, 0.0f);
  korv::Array1<float> gen_code = korv::Array1<float>(MODEL_GENERAL, 0.0f);
  korv::Array1<std::int16_t> gen_parnum = korv::Array1<std::int16_t>(MODEL_GENERAL, 0);
  korv::Array3<float> atom_value = korv::Array3<float>(5, MODEL_ATOMS, MODEL_LAYERS, 0.0f);
  korv::Array3<float> atom_code = korv::Array3<float>(5, MODEL_ATOMS, MODEL_LAYERS, 0.0f);
  korv::Array3<std::int16_t> atom_parnum = korv::Array3<std::int16_t>(5, MODEL_ATOMS, MODEL_LAYERS, 0);
  korv::Array3<float> trans_value = korv::Array3<float>(10, MODEL_LAYERS, MODEL_LAYERS, 0.0f);
  korv::Array3<float> trans_code = korv::Array3<float>(10, MODEL_LAYERS, MODEL_LAYERS, 0.0f);
  korv::Array3<std::int16_t> trans_parnum = korv::Array3<std::int16_t>(10, MODEL_LAYERS, MODEL_LAYERS, 0);
};

// The .flts reader's state.
struct Flts_Reader_State {
  korv::Array1<std::string> file_lines;
  int n_file_lines = 0;
  int line_title = 0, line_instrumental = 0, line_structural = 0, line_layer = 0, line_stacking = 0,
      line_transitions = 0, line_calculation = 0, line_experimental = 0;
  bool read_error = false;
  std::string read_error_text = std::string(120, ' ');
  int n_layers_read = 0;
  int n_general = FIXED_GENERAL;
  bool aberrations_on = false;
  korv::Array1<bool> table_given = korv::Array1<bool>(10, false);
};

extern StackingModel model;
extern Refinable_Table refinable;
extern Flts_Reader_State flts;

// Recreates the model's arrays at their capacities, filled with zeros and
// blanks, and clears trim, recursive, explicit, finite_width and infinite.
void reset_model_defaults();

// The model, the table and the reader state as at program start.
void reset_program_state();

}  // namespace layerfault
