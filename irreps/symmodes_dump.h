// symmodes, a plain numeric dump of a run for the tests' independent checks
// (symmodes CODE --dump FILE): the propagation vector, the operators of the
// little group with the matrices of every irrep, then for each site its
// atoms and basis functions.
//
//   k kx ky kz
//   vectors axial|polar
//   ops n                      then n lines: R11 R12 R13 R21 ... R33 t1 t2 t3
//   irreps m                   then per irrep: "irrep nu d", and per operator
//                              g one line "D nu g" of d*d (re, im) pairs by rows
//   site s atoms n             then n lines: "atom x y z"
//   basis nu count             then count lines "fun" of 3n (re, im) pairs,
//                              the components along a, b, c of atom 1, 2, ...
#pragma once
#include <string>

namespace symmodes {

// The group part, from the group tables and the job's k.
std::string Dump_Group_Text();
// The site part, from the site tables and the basis functions just computed.
std::string Dump_Site_Text(int site);

}  // namespace symmodes
