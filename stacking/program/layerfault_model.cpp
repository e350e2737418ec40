/*
 * Holds the process-wide stacking model, refinable table and reader state, and brings them back to
 * a known start. The reader calls reset_model_defaults before each file, while reset_program_state
 * replaces all three objects and then calls it to give the model's arrays their sizes.
 */
#include "layerfault_model.h"

namespace layerfault {

StackingModel model;
Refinable_Table refinable;
Flts_Reader_State flts;

// Scalars not assigned here, such as the cell lengths and calc_mode, keep their values; only
// reset_program_state clears those too.
void reset_model_defaults() {
  StackingModel& m = model;
  m.trim = false;
  m.recursive = false;
  m.is_explicit = false;
  m.finite_width = false;
  m.infinite = false;
  m.max_atoms = MODEL_ATOMS;

  m.atom_name = korv::Array2<std::string>(MODEL_ATOMS, MODEL_LAYERS, "    ");
  m.atom_number = korv::Array2<int>(MODEL_ATOMS, MODEL_LAYERS, 0);
  m.l_seq = korv::Array1<int>(MODEL_SEQUENCE, 0);
  m.layer_actual = korv::Array1<int>(MODEL_LAYERS, 0);
  m.atom_pos = korv::Array3<float>(3, MODEL_ATOMS, MODEL_LAYERS, 0.0f);
  m.atom_biso = korv::Array2<float>(MODEL_ATOMS, MODEL_LAYERS, 0.0f);
  m.layer_symmetry = korv::Array1<int>(MODEL_LAYERS, 0);
  m.layer_high_z = korv::Array1<float>(MODEL_LAYERS, 0.0f);
  m.layer_low_z = korv::Array1<float>(MODEL_LAYERS, 0.0f);
  m.layer_n_atoms = korv::Array1<int>(MODEL_LAYERS, 0);
  m.atom_occ = korv::Array2<float>(MODEL_ATOMS, MODEL_LAYERS, 0.0f);
  m.alpha = korv::Array2<float>(MODEL_LAYERS, MODEL_LAYERS, 0.0f);
  m.stacking_vector = korv::Array3<float>(3, MODEL_LAYERS, MODEL_LAYERS, 0.0f);
  // The six width arrays share the (j, i) layout of alpha, from layer i to layer j.
  for (korv::Array2<float>* fw : {&m.fw11, &m.fw22, &m.fw33, &m.fw12, &m.fw23, &m.fw31})
    *fw = korv::Array2<float>(MODEL_LAYERS, MODEL_LAYERS, 0.0f);
  m.cheb_coeff = korv::Array1<float>(MODEL_CHEB, 0.0f);
  m.bgr_file = korv::Array1<std::string>(MODEL_BGR_PATTERNS, std::string(20, ' '));
  m.bgr_hkl_file = korv::Array1<std::string>(MODEL_BGR_PATTERNS, std::string(20, ' '));
  m.bgr_scale = korv::Array1<float>(MODEL_BGR_PATTERNS, 0.0f);
  m.ref_name = korv::Array1<std::string>(MODEL_ITEMS, std::string(20, ' '));
  m.ref_parnum = korv::Array1<int>(MODEL_ITEMS, 0);
  m.ref_mult = korv::Array1<float>(MODEL_ITEMS, 0.0f);
  m.ref_value = korv::Array1<float>(MODEL_ITEMS, 0.0f);
  m.par_value = korv::Array1<float>(MODEL_ITEMS, 0.0f);
  m.ref_group = korv::Array1<int>(MODEL_ITEMS, 0);
  m.ref_slot = korv::Array1<int>(MODEL_ITEMS, 0);
  m.ref_index1 = korv::Array1<int>(MODEL_ITEMS, 0);
  m.ref_index2 = korv::Array1<int>(MODEL_ITEMS, 0);
}

void reset_program_state() {
  // The fresh model has default-constructed arrays for atoms, layers and transitions, so
  // reset_model_defaults has to come after this assignment, before anything indexes them.
  model = StackingModel{};
  refinable = Refinable_Table{};
  flts = Flts_Reader_State{};
  reset_model_defaults();
}

}  // namespace layerfault
