// korv_magnetic_symmetry, records: the magnetic part of an operator and the
// record of a magnetic (Shubnikov) space group.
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

#include <string>

#include "korv_arrays.h"
#include "korv_crystallographic_symmetry_records.h"
#include "korv_text.h"

namespace korv {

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

}  // namespace korv
