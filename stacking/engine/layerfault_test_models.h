// Small engine models shared by the engine's tests.
#pragma once

#include <cmath>
#include <complex>
#include <vector>

#include "layerfault_engine_state.h"
#include "layerfault_stacking.h"

namespace layerfault::test {

// A cell of a = b = 2.5 Angstrom, gamma = 120 degrees, c = 3.3 Angstrom and
// neutron radiation; n_layers layers of n_types layer types, no atoms yet,
// one atom type of scattering length b_length.
inline void start_model(int n_layers, int n_types, double b_length = 0.6646) {
  reset_engine_state();
  Engine_State& e = engine;
  e.cell_a = 2.5;
  e.cell_b = 2.5;
  e.cell_c = 3.3;
  e.cell_gamma = 120.0 * e.deg2rad;
  e.radiation = RAD_NEUTRON;
  e.lambda1 = 1.5;
  e.n_layers = n_layers;
  e.n_layer_types = n_types;
  for (int i = 1; i <= n_layers; ++i) e.layer_kind(i) = i <= n_types ? i : n_types;
  e.n_atom_types = 1;
  e.type_name(1) = "C   ";
  e.neutron_length(1) = b_length;
  e.recursive_stacking = true;
  e.infinite_stacking = true;
}

// Appends an atom of type `type` at fractional (x, y, z) to layer type t.
inline void add_atom(int t, double x, double y, double z, double occ = 1.0, double B = 0.0, int type = 1) {
  Engine_State& e = engine;
  const int a = ++e.layer_n_atoms(t);
  e.atom_pos(a, t) = korv::Vec3d{{x, y, z}};
  e.atom_occ(a, t) = occ;
  e.atom_B(a, t) = B;
  e.atom_type(a, t) = type;
  e.atom_number(a, t) = a;
}

// The transition from layer i to layer j.
inline void set_transition(int i, int j, double alpha, double rx, double ry, double rz) {
  Engine_State& e = engine;
  e.alpha_ij(i, j) = alpha;
  e.Rx_ij(i, j) = rx;
  e.Ry_ij(i, j) = ry;
  e.Rz_ij(i, j) = rz;
}

// The run's preparation in its order: probabilities, metric, factors, scaled
// coordinates, checks.  Returns the combined success.
inline bool prepare_model() {
  bool ok = GET_G();
  SET_RECIP_METRIC();
  SET_LAYER_FACTORS();
  SCALE_ATOM_COORDS();
  if (ok) OPTIMZ(ok);
  return ok;
}

}  // namespace layerfault::test
