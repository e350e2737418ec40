// Test support: the operators of a magnetic space group as comparable keys.
#pragma once

#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "korv_magnetic_symmetry_records.h"

namespace korv::test {

// x in 48ths, modulo 1 (0..47).
int q48(float x);

// An operator as (rotation, translation in 48ths modulo 1, moment matrix):
// equal keys are the same operator of the group.
using Magnetic_Op_Key = std::tuple<std::vector<int>, int, int, int, std::vector<int>>;
Magnetic_Op_Key magnetic_op_key(const Mat3i& r, const Vec3f& t, const Mat3i& m);
std::set<Magnetic_Op_Key> magnetic_op_set(const Magnetic_Space_Group_Type& g);

// Whether the operators of g form a group: every product of two of them
// (rotations multiplied, translations R_a t_b + t_a modulo the lattice, and
// the moment matrices multiplied, or with by_phase the time inversions) is
// one of them, and none is repeated.  Empty when they do, else the fault:
// "repeated operator" or "product a x b missing".  (Sorted keys searched by
// halves: the tests run it on every group of the database.)
std::string magnetic_closure_fault(const Magnetic_Space_Group_Type& g, bool by_phase = false);

// The same with the time inversion: (rotation, translation in 48ths, time
// inversion, moment matrix).
using Magnetic_Op_Phase_Key = std::tuple<std::vector<int>, std::vector<int>, int, std::vector<int>>;
std::set<Magnetic_Op_Phase_Key> magnetic_op_phase_set(const Magnetic_Space_Group_Type& g);

// One operator of a list: rotation, translation and time inversion s (+1 or
// -1); its moment matrix is s det(R) R (a moment is an axial vector).
struct Magnetic_Op_In {
  Mat3i r;
  Vec3f t;
  int s;
};

// A magnetic group record holding the operators of the list in order (their
// texts blank), nothing else set.
Magnetic_Space_Group_Type magnetic_group_from_ops(const std::vector<Magnetic_Op_In>& ops);

}  // namespace korv::test
