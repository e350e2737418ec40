// korv_crystallographic_symmetry, operators from generators and from fixed
// lists: the "GEN" and "FIX" routes of Set_SpaceGroup.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "korv_crystallographic_symmetry_records.h"

namespace korv {

// Generators 1..n of (rot, tr) are cleaned (duplicates, pure translations,
// -1, pairs differing by a translation or by -1, two inversions differing by
// a translation), the lattice is found from
// the pure translations (reduced into [0,1) first; centrings that together
// generate more than one letter names, such as I with A, give Z), and the
// rest is closed into the reduced operator list (close_operator_table).  When
// -1 comes out of the closure, one operator of each pair R, -R is kept.
//   crystal_system  out: 1..7, 0 at entry
//   centric_code    out: 1 acentric, 2 -1 at origin, 0 -1 at centre
//   lattice_code    out: 1..8 for P A B C I R F Z
//   n               in: number of generators (at most Max_Generators kept);
//                   out: number of reduced operators
//   rot, tr         in: generators; out: reduced list, entries 1..n
//   lattice_symbol  out: family letter and lattice letter (2 characters)
//   centre          out: inversion centre
//   num_gen         out: generators kept after cleaning
//   lattice_letter  out: the lattice letter, left-adjusted
//   num_centring    optional out: number of centring vectors
//   centring        optional out: the vectors (3 x num_centring), only when
//                   both optional outputs are given
// Translations are taken exactly where that makes a group, otherwise read
// in twelfths (nint(12 t)/12) and the generators tried again.
// Sets the current lattice through latsym.  Does not clear the error state.
void get_so_from_gener(int& crystal_system, int& centric_code, int& lattice_code, int& n, Array1<Mat3i>& rot,
                       Array1<Vec3f>& tr, std::string& lattice_symbol, Vec3f& centre, int& num_gen,
                       std::string& lattice_letter, int* num_centring = nullptr, Array2<float>* centring = nullptr);

// A complete operator list 1..n, left unchanged: lattice, centric code and
// centre, crystal system and lattice symbol.  lattice_letter receives the
// letter in its first character.  lattice: only its first character counts,
// as a switch: given and not blank, the lattice is "Z" from the identity
// operators 2..n (or "P"); absent or blank, it is named from the pure
// translations.  The crystal system counts each rotation once (R and -R
// together), however often the list holds it.
void get_so_from_fix(int& crystal_system, int& centric_code, int& lattice_code, int n, const Array1<Mat3i>& rot,
                     const Array1<Vec3f>& tr, std::string& lattice_symbol, Vec3f& centre, std::string& lattice_letter,
                     std::optional<std::string_view> lattice = std::nullopt);

}  // namespace korv
