/*
 * Carries values between two global states: the model as read from the control file and the engine
 * that calculates from it. LOAD_ENGINE_MODEL copies the model into the engine; afterwards
 * APPLY_REFINED_VALUES overwrites single entries with the values of the current refinement step.
 * The load has to come first, as the second routine relies on its index order and on the
 * atoms_scaled flag, and loading again puts the model's values back over the refined ones.
 */
#include "layerfault_load.h"

#include <algorithm>

#include "korv_text.h"
#include "layerfault_engine_state.h"
#include "layerfault_streaks.h"

namespace layerfault {

// Layers and streaks are copied only when the model has some; with a count of 0 the engine keeps
// its earlier entries.
void LOAD_ENGINE_MODEL() {
  const StackingModel& m = model;
  Engine_State& e = engine;
  e.radiation = m.radiation;
  e.lambda1 = m.lambda1;
  e.lambda2 = m.lambda2;
  e.ratio = m.ratio;
  e.broadening = m.profile_type;
  e.trim_origin = m.trim;
  e.cell_a = m.cell_a;
  e.cell_b = m.cell_b;
  e.cell_c = m.cell_c;
  // Copied without conversion, so it must already be in radians, unlike a refined gamma.
  e.cell_gamma = m.cell_gamma;
  e.finite_width = m.finite_width;
  e.width_a = m.diameter_a;
  e.width_b = m.diameter_b;
  e.pv_u = m.u;
  e.pv_v = m.v;
  e.pv_w = m.w;
  e.pv_x = m.x;
  e.pv_dg = m.dg;
  e.pv_dl = m.dl;
  e.symmetry_code = m.symm;
  e.point_group = korv::fixed_text(m.symm_symbol, 12);
  e.sym_tolerance = m.symm_tolerance;

  e.n_layers = m.n_layers;
  e.n_layer_types = m.n_actual;
  e.l_cnt = m.l_cnt;
  e.recursive_stacking = m.recursive;
  e.explicit_stacking = m.is_explicit;
  e.infinite_stacking = m.infinite;
  e.random_sequence = m.seq_random;
  e.semirandom_sequence = m.seq_semirandom;
  // Stops at the shorter of the two sequence arrays.
  for (int p = 1; p <= MAX_SEQUENCE && p <= m.l_seq.size(); ++p) {
    e.layer_seq(p) = m.l_seq(p);
    e.layer_seq_drawn(p) = false;
  }
  if (m.n_layers >= 1) {
    const int nl = std::min(m.n_layers, MAX_LAYERS);
    // Layers point to layer types, and atoms are stored by type: two identical layers share one
    // type and one atom list.
    for (int i = 1; i <= nl; ++i) e.layer_kind(i) = m.layer_actual(i);
    for (int t = 1; t <= std::min(m.n_actual, MAX_LAYERS); ++t) {
      e.layer_n_atoms(t) = m.layer_n_atoms(t);
      e.layer_symmetry(t) = m.layer_symmetry(t);
      e.layer_z_high(t) = m.layer_high_z(t);
      e.layer_z_low(t) = m.layer_low_z(t);
      for (int a = 1; a <= m.layer_n_atoms(t); ++a) {
        e.atom_name(a, t) = m.atom_name(a, t);
        e.atom_number(a, t) = m.atom_number(a, t);
        e.atom_pos(a, t) = korv::Vec3d{{m.atom_pos(1, a, t), m.atom_pos(2, a, t), m.atom_pos(3, a, t)}};
        e.atom_B(a, t) = m.atom_biso(a, t);
        e.atom_occ(a, t) = m.atom_occ(a, t);
      }
    }
    // The positions just copied are plain fractions. A flag left set would make
    // APPLY_REFINED_VALUES multiply by two pi while its neighbours are unscaled.
    e.atoms_scaled = false;
    // Model (j, i), from i to j; engine (i, j).
    for (int i = 1; i <= nl; ++i)
      for (int j = 1; j <= nl; ++j) {
        // The indices swap: alpha(2, 1) of the model, from 1 to 2, becomes alpha_ij(1, 2).
        e.alpha_ij(i, j) = m.alpha(j, i);
        e.Rx_ij(i, j) = m.stacking_vector(1, j, i);
        e.Ry_ij(i, j) = m.stacking_vector(2, j, i);
        e.Rz_ij(i, j) = m.stacking_vector(3, j, i);
        e.C11(i, j) = m.fw11(j, i);
        e.C22(i, j) = m.fw22(j, i);
        e.C33(i, j) = m.fw33(j, i);
        e.C12(i, j) = m.fw12(j, i);
        e.C13(i, j) = m.fw31(j, i);
        e.C23(i, j) = m.fw23(j, i);
      }
  }

  // The job.
  e.th2_min = m.th2_min;
  e.th2_max = m.th2_max;
  e.d_theta = m.d_theta;
  e.unbroadened = m.unbroadened;
  e.replace_files = m.replace_files;
  e.i_plane = m.i_plane;
  e.l_upper = m.l_upper;
  e.loglin = m.loglin;
  e.brightness = m.brightness;
  if (m.n_streaks >= 1) {
    SET_STREAK_COUNT(m.n_streaks);
    for (int s = 1; s <= m.n_streaks; ++s) {
      e.h_streak(s) = m.h_streak(s);
      e.k_streak(s) = m.k_streak(s);
      e.l0_streak(s) = m.l0_streak(s);
      e.l1_streak(s) = m.l1_streak(s);
      e.dl_streak(s) = m.dl_streak(s);
      e.streak_start(s) = m.streak_start(s);
    }
    // One entry past the last streak marks its end: two streaks of 101 points start at 1 and 102,
    // and the end entry is 203.
    e.streak_start(m.n_streaks + 1) = m.streak_start(m.n_streaks + 1);
  }
  e.adapt_quad = m.adapt_quad;
}

// Takes one full value, not a change, for each refined item, so items that share a code each need
// their own entry.
void APPLY_REFINED_VALUES(const korv::Array1<float>& values) {
  StackingModel& m = model;
  Engine_State& e = engine;
  // Refined positions arrive as fractions and must match what the engine holds: once scaled, z =
  // 0.02 is stored as 0.12566.
  const double position_scale = e.atoms_scaled ? e.two_pi : 1.0;
  for (int L = 1; L <= m.n_refined; ++L) {
    const float v = values(L);
    const int k = m.ref_slot(L), i1 = m.ref_index1(L), i2 = m.ref_index2(L);
    switch (m.ref_group(L)) {
      case 1:
        switch (k) {
          // Scale, zero shift and the two aberrations are kept in the model; the cases from U on
          // change the engine and leave the model's copy alone.
          case G_SCALE: m.scale_factor = v; break;
          case G_ZERO: m.zero_shift = v; break;
          case G_SYCOS: m.sycos = v; break;
          case G_SYSIN: m.sysin = v; break;
          case G_U: e.pv_u = v; break;
          case G_V: e.pv_v = v; break;
          case G_W: e.pv_w = v; break;
          case G_X: e.pv_x = v; break;
          case G_DG: e.pv_dg = v; break;
          case G_DL: e.pv_dl = v; break;
          case G_CELL_A: e.cell_a = v; break;
          case G_CELL_B: e.cell_b = v; break;
          case G_CELL_C: e.cell_c = v; break;
          case G_CELL_GAMMA: e.cell_gamma = v * e.deg2rad; break;
          case G_DIAM_A: e.width_a = v; break;
          case G_DIAM_B: e.width_b = v; break;
          case G_NUM_LAYERS: e.l_cnt = v; break;
          default:
            // Slots past the fixed ones hold the Chebyshev coefficients, then the background
            // scales: with n_cheb = 2, FIXED_GENERAL + 3 is bgr_scale(1).
            if (k <= FIXED_GENERAL + m.n_cheb)
              m.cheb_coeff(k - FIXED_GENERAL) = v;
            else
              m.bgr_scale(k - FIXED_GENERAL - m.n_cheb) = v;
            break;
        }
        break;
      case 2:
        // Atom a = i1 of layer type i2.
        if (k <= 3)
          e.atom_pos(i1, i2)(k) = v * position_scale;
        else if (k == 4)
          e.atom_B(i1, i2) = v;
        else
          e.atom_occ(i1, i2) = v;
        break;
      case 3: {
        // Transition from i1 to i2.
        korv::Array2<double>* target[10] = {&e.alpha_ij, &e.Rx_ij, &e.Ry_ij, &e.Rz_ij, &e.C11,
                                            &e.C22,      &e.C33,   &e.C12,   &e.C13,   &e.C23};
        (*target[k - 1])(i1, i2) = v;
        break;
      }
      default:
        break;
    }
  }
}

}  // namespace layerfault
