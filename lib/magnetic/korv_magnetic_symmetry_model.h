// korv_magnetic_symmetry, magnetic symmetry model: the propagation-vector
// description of a magnetic structure (crystallographic operators with one or
// more magnetic operators each, or irreducible representations with their
// basis functions) and the Shubnikov group of a symbol.
//
// In a model, mag_ops(i, m).phase is the phase of the magnetic operator in
// units of 2 pi (the number after the last comma of its text).
#pragma once

#include <complex>
#include <string>
#include <string_view>

#include "korv_arrays.h"
#include "korv_crystallographic_symmetry_records.h"
#include "korv_magnetic_symmetry_records.h"
#include "korv_text.h"

namespace korv {

// Capacities of the fixed fields of a model.
inline constexpr int Max_Mag_Irreps = 4;       // irreducible representations
inline constexpr int Max_Mag_Basis = 12;       // basis functions of one representation
inline constexpr int Max_Mag_Basis_Ops = 48;   // operators carrying basis functions
inline constexpr int Max_Mag_Kvectors = 12;    // propagation vectors
inline constexpr int Max_Mag_Centrings = 4;    // centring translations, zero one included
inline constexpr int Max_Shubnikov_Ops = 192;  // operators of a Shubnikov group

// Basis functions of one operator and one representation: bf(i, j) is
// component i of basis function j.
using Mag_Basis_Set = Mat<std::complex<float>, 3, Max_Mag_Basis>;

template <int N>
inline Vec<std::string, N> blank_texts(size_t len) {
  Vec<std::string, N> v;
  for (auto& s : v.e) s = blank_text(len);
  return v;
}

// A magnetic structure model; initialisers are the values of a newly
// declared record.  The four operator arrays are created by the routines
// that fill a model; Init_Magnetic_Symmetry leaves them alone.
struct Magnetic_Symmetry_Type {
  std::string model_name = fixed_text("Unnamed Model", 31);
  std::string coefficient_frame = fixed_text("Crystal_Frame", 15);  // or "Spherical_Frame"
  std::string bns_number = blank_text(15);
  std::string og_number = blank_text(15);
  std::string bns_symbol = blank_text(34);
  std::string og_symbol = blank_text(34);
  int group_type = 0;
  int parent_number = 0;
  std::string parent_symbol = blank_text(20);
  std::string lattice_type = "P";  // P A B C I R F
  int irrep_count = 0;             // 0: the model is given by magnetic operators
  Vec<int, Max_Mag_Irreps> irrep_dimension{};
  Vec<int, Max_Mag_Irreps> small_irrep_dimension{};
  Vec<int, Max_Mag_Irreps> irrep_modes_number{};
  Vec<std::string, Max_Mag_Irreps> irrep_id = blank_texts<Max_Mag_Irreps>(15);
  Vec<std::string, Max_Mag_Irreps> irrep_direction_type = blank_texts<Max_Mag_Irreps>(20);
  Vec<std::string, Max_Mag_Irreps> irrep_action = blank_texts<Max_Mag_Irreps>(20);
  int mag_ops_per_op = 0;
  int centre_code = 1;      // 2: inversion at the origin, second half of ops are the partners
  int mag_centre_code = 1;  // with centre_code 2: 1 anti-centric, 2 centric
  int propagation_vector_count = 0;
  Mat<float, 3, Max_Mag_Kvectors> propagation_vector{};  // reciprocal-lattice units
  int centring_count = 1;
  Mat<float, 3, Max_Mag_Centrings> centring_vectors{};   // column 1 is (0,0,0)
  int reduced_op_count = 0;
  int multiplicity = 0;
  Vec<int, Max_Mag_Irreps> basis_count{};                // negative: complex basis functions
  Mat<int, Max_Mag_Basis, Max_Mag_Irreps> basis_imag_flags{};
  // basis_functions(n, r)(i, j): component i of basis function j of
  // representation r for operator n.
  Array2<Mag_Basis_Set> basis_functions = Array2<Mag_Basis_Set>(Max_Mag_Basis_Ops, Max_Mag_Irreps);
  Array1<std::string> op_symbols;           // 40 characters, x,y,z form
  Array1<Sym_Oper_Type> ops;
  Array2<std::string> mag_op_symbols;       // (operator, m), 40 characters, "-u,v,-w,0.0"
  Array2<Magnetic_Oper_Type> mag_ops;       // (operator, m)
};

// A Shubnikov symbol, the space group of the symbol without primes and the
// time-inversion sign of each of its operators.  grey: the symbol holds 1',
// so that every operator also occurs combined with time inversion (its
// listed sign is then that of the colourless copy, +1).
struct Shubnikov_Group_Type {
  std::string symbol = blank_text(50);
  Space_Group_Type space_group{};
  Vec<int, Max_Shubnikov_Ops> time_inversion{};
  bool grey = false;
};

// Every field except the four operator arrays to its initial value.
void Init_Magnetic_Symmetry(Magnetic_Symmetry_Type& model);

// The model of a magnetic space group.  Mode (first two characters, any
// case): "mc" operators as they stand in the magnetic cell (needs cell_read),
// "cc" the same for the crystal cell (needs the parent group and a readable
// from_parent).  Sets MagSymmetry_Error_Flag on failure; does not clear it.
void Set_Magnetic_Symmetry_From_Group(const Magnetic_Space_Group_Type& group, std::string_view mode,
                                      Magnetic_Symmetry_Type& model);

// Resets group to a newly declared record with the header values of
// Init_Magnetic_Space_Group; nothing is taken from the model.
void Set_Magnetic_Group_From_Symmetry(const Magnetic_Symmetry_Type& model, Magnetic_Space_Group_Type& group);

}  // namespace korv
