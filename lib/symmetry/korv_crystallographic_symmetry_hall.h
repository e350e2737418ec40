// korv_crystallographic_symmetry, operators from a Hall symbol.
//
// get_so_from_hall reads a Hall symbol ("-P 4 2 3", "P 31 2c (0 0 1)",
// "F 4d 2 3 -1cd"; Hall, Acta Cryst. A37 (1981) 517; International Tables
// Vol. B, section 1.4) and gives the reduced operator list of its group: one
// operator per rotation, identity first, no centring copies and no inverted
// copies.  The order of the list is the operator order of every group built
// from a Hall symbol.
#pragma once

#include <string>
#include <string_view>

#include "korv_crystallographic_symmetry_records.h"

namespace korv {

// Outputs, in order:
//   crystal_system  1..7 (get_crystal_system_r_op), 0 until the end
//   centric_code    1 acentric, 2 centre at the origin, 0 centre elsewhere
//   lattice_code    1..7 for P A B C I R F, 0 when the letter is wrong
//   num_ops         number of reduced operators
//   rot, tr         entries 1..num_ops; the caller's arrays need room for
//                   the list (24 is always enough); a shorter array is an
//                   error, never written past
//   lattice_symbol  2 characters: family letter, lattice letter
//   centre          position of the inversion centre
//   num_gen         number of generator tokens read
// hall: the symbol; read through a 16-character upper-case buffer.
// Clears the error state on entry; sets the current lattice (latsym) on
// success.  An origin shift "(vx vy vz)" (twelfths) changes the origin of
// every generator and of the inversion centre.
void get_so_from_hall(int& crystal_system, int& centric_code, int& lattice_code, int& num_ops,
                      Array1<Mat3i>& rot, Array1<Vec3f>& tr, std::string& lattice_symbol, Vec3f& centre,
                      int& num_gen, std::string_view hall);

}  // namespace korv
