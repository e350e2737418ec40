// korv_magnetic_symmetry, records and module state: the error pair, the
// magnetic part of an operator, the record of a magnetic (Shubnikov) space
// group, the magnetic structure model, the Shubnikov group of a symbol and
// the magnetic S-domains.
//
// An operator of a magnetic group is the pair of ops(i) (a Sym_Oper_Type:
// x' = R x + t) and mag_ops(i) (the matrix acting on the moment components,
// time inversion included, and its time-inversion sign).  Operator 1 is the
// identity; ops(1..reduced_op_count) is the reduced set, the centring and
// anti-centring copies complete the list up to multiplicity.
//
// Field initialisers are the values of a freshly declared record.  Texts are
// blank-padded fields of fixed length; lists are created on demand.
#pragma once

#include <complex>
#include <string>

#include "korv_arrays.h"
#include "korv_crystallographic_symmetry.h"
#include "korv_text.h"

namespace korv {

// Error pair of the module: set on failure, cleared by init_err_magsymmetry.
extern bool MagSymmetry_Error_Flag;
extern std::string MagSymmetry_Error_Message;  // always 150 characters

// Magnetic part of one operator.
struct Magnetic_Oper_Type {
  Mat3i rotation{};    // acts on (mx, my, mz), an axial vector
  float phase = 0.0f;  // time inversion of the operator: +1 or -1
};

// A magnetic space group, fields in declaration order.
struct Magnetic_Space_Group_Type {
  int shubnikov_number = 0;                          // 1..1651 in the database
  std::string bns_number = blank_text(15);           // parent number before its point
  std::string og_number = blank_text(15);
  std::string bns_symbol = blank_text(34);
  std::string og_symbol = blank_text(34);
  std::string point_group_symbol = blank_text(34);   // magnetic point group
  int group_type = 0;                                // 1 colourless, 2 grey, 3 and 4 black-white
  int parent_number = 0;
  std::string parent_symbol = blank_text(20);
  bool standard_setting = false;
  bool mcif_symbols = false;      // operator symbols in the magnetic CIF form
  bool cell_read = true;          // the magnetic CIF reader has read the cell
  bool moment_constraints = false;
  std::string to_parent = blank_text(80);
  std::string from_parent = blank_text(80);
  std::string to_standard = blank_text(80);
  std::string from_standard = blank_text(80);
  std::string crystal_system = blank_text(12);
  std::string lattice_type = blank_text(3);
  std::string lattice_symbol = blank_text(4);
  int centring_count = 0;           // the zero translation included
  int anti_translation_count = 0;   // translations combined with time inversion
  Array2<float> centring_vectors;   // (3, centring_count); column 1 is (0,0,0)
  Array2<float> anti_translations;  // (3, anti_translation_count)
  std::string centre_text = blank_text(80);
  // Inversion centre.  Groups from the database and setting changes: 0 none,
  // 1 off the origin, 2 at the origin.  Groups from explicit control-file
  // lines and from operator lists use the plain space-group numbering: 0 off
  // the origin, 1 none, 2 at the origin.  2 is "at the origin" in both.
  int centre_kind = 0;
  Vec3f centre_position{};
  int reduced_op_count = 0;         // no centrings; half when the centre is at the origin
  int multiplicity = 0;             // operators stored
  int generator_count = 0;          // -1 and lattice translations excluded
  int propagation_vector_count = 0;
  int irrep_count = 0;
  Array1<int> irrep_dimension;                  // (irrep_count)
  Array1<int> small_irrep_dimension;            // (irrep_count)
  Array1<int> irrep_modes_number;               // (irrep_count)
  Array1<std::string> irrep_id;                 // (irrep_count), 15 characters
  Array1<std::string> irrep_direction_type;     // (irrep_count), 20 characters
  Array1<std::string> irrep_action;             // (irrep_count), 20 characters
  Array1<std::string> propagation_vector_id;    // (propagation_vector_count), 15 characters
  Array2<float> propagation_vector;             // (3, propagation_vector_count)
  Array1<std::string> op_symbols;               // (multiplicity), 40 characters, x,y,z form
  Array1<Sym_Oper_Type> ops;                    // (multiplicity)
  Array1<std::string> mag_op_symbols;           // (multiplicity), 40 characters, u,v,w form
  Array1<Magnetic_Oper_Type> mag_ops;           // (multiplicity)
};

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

inline constexpr int Max_Mag_Domains = 24;

// Magnetic S-domains.
struct Magnetic_Domain_Type {
  int domain_count = 0;
  bool chirality = false;  // every domain has two populations
  bool xyz_form = false;   // the last domain line was "magdomt" (x,y,z form)
  bool twin = false;
  Vec<Mat3i, Max_Mag_Domains> domain_matrices{};
  Mat<float, 3, Max_Mag_Domains> domain_translations{};
  Mat<float, 2, Max_Mag_Domains> populations{};
  Array2<std::string> labels = Array2<std::string>(2, Max_Mag_Domains, blank_text(10));
  // Refinement of the populations (chirality, domain): standard deviation,
  // multiplier and code (0 = fixed, k = refined parameter k).
  Mat<float, 2, Max_Mag_Domains> population_std{};
  Mat<float, 2, Max_Mag_Domains> population_mult{};
  Mat<int, 2, Max_Mag_Domains> population_code{};
};

}  // namespace korv
