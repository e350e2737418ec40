// korv_crystal_metrics, records and module state: the cell record, the
// two-fold axes of a lattice, the basis of a zone, and the error pair.
//
// A cell is built from a, b, c (angstrom) and alpha, beta, gamma (degrees)
// by set_crystal_cell (korv_crystal_metrics_cell.h).  All reals are single
// precision; matrices are indexed (row, column) from 1.  The state is
// process-global and unguarded: call the module from one thread.
#pragma once

#include <string>
#include <string_view>

#include "korv_arrays.h"

namespace korv {

// Error pair of the module (message of 150 characters, blank-padded).
extern bool Crys_Error_Flag;
extern std::string Crys_Error_Message;
void init_err_crys();

// Sets the module's error pair.
void set_crys_error(std::string_view text);

struct Cell_Type {
  Vec3f cell_len{};     // a, b, c
  Vec3f cell_ang{};     // alpha, beta, gamma
  Vec3f len_aux{};      // auxiliary triples: zeroed with the sigmas, otherwise
  Vec3f ang_aux{};      // left alone; neither stored nor printed
  Vec3f len_sigma{};    // standard deviations of a, b, c
  Vec3f ang_sigma{};    // standard deviations of the angles (degrees)
  Vec3f rec_len{};      // a*, b*, c*
  Vec3f rec_ang{};      // alpha*, beta*, gamma*
  Mat3f GD{};           // direct metric tensor
  Mat3f GR{};           // reciprocal metric tensor
  Mat3f Cr_Orth_cel{};  // columns: Cartesian components of a, b, c
  Mat3f Orth_Cr_cel{};  // inverse of Cr_Orth_cel
  Mat3f BL_M{};         // Busing-Levy B: Cartesian components of H are BL_M.H
  Mat3f BL_Minv{};      // inverse of BL_M
  float cell_vol = 0.0f;
  float rec_cell_vol = 0.0f;
  char frame_type = 'C';  // 'A'/'a': x // a; any other letter: z // c

  bool operator==(const Cell_Type&) const = default;
};

inline constexpr int max_twofold_axes = 12;

struct Twofold_Axes_List_Type {
  int n_axes = 0;
  float ang_tol = 3.0f;                    // degrees
  Mat<float, 3, 12> cart_axes{};           // column n: Cartesian components of axis n
  Mat<int, 3, 12> dir_idx{};               // column n: [u v w] of axis n
  Mat<int, 3, 12> rec_idx{};               // column n: (h k l) of the paired plane
  Vec<int, 12> idx_dot{};                  // |u h + v k + w l| (1 or 2)
  Vec<float, 12> dev_ang{};                // angle between axis and plane normal (degrees)
  Vec<float, 12> axis_len{};               // length of the axis (angstrom)
  Vec3f a_cart{}, b_cart{}, c_cart{};      // cell vectors of the searched cell

  bool operator==(const Twofold_Axes_List_Type&) const = default;
};

struct Zone_Basis_Type {
  int layer_no = 0;
  Vec3i uvw{};      // the three integers given to the search
  Vec3i basis_x{};  // shortest lattice vector of the zone
  Vec3i basis_y{};  // next one, not collinear with basis_x
};

}  // namespace korv
