// korv_crystallographic_symmetry, binary exchange and copying of space-group
// records.
//
// The space-group block of a binary file is an unformatted stream: items
// follow one another without record markers; integers, logicals (-1 true,
// 0 false) and reals are 32-bit little-endian, texts their fixed number of
// bytes.  Items: Spg_Number, HM_Symbol(20), Hall_Symbol(16),
// Crystal_System(12), Laue_Class(5), Point_Group(5), Setting_Choice(5),
// Setting_Type(90), Hexagonal, Lattice_Letter(1), Lattice_Symbol(2),
// Num_Latt = N, Latt_trans (N columns x y z), Bravais_Lattice(51),
// Centre_Text(80), Centric_Code, Centre_Coord, Num_Ops, Multiplicity = M,
// Num_Generators; M times the rotation (nine integers by columns), the
// translation and SymopSymb(50); Asym_Unit (xmin ymin zmin xmax ymax zmax);
// Num_Orbit = K; K times Num_Positions = n, Representative(40) and n texts
// Positions(40).  The header takes 327 + 12 N bytes.
//
// The numbered units of korv_io_units carry text records only, so the pair
// works on a binary stream that the caller opens (std::ios::binary) and
// positions at the space-group block.
#pragma once

#include <istream>
#include <ostream>

#include "korv_crystallographic_symmetry_records.h"

namespace korv {

// Writes the block at the current position.  The stream's state tells
// whether the write succeeded.
void write_bin_spacegroup(const Space_Group_Type& SpG, std::ostream& Lun);

// Reads the block at the current position into SpG (reset first).  Ok false
// when a read fails (the record keeps what was read so far) or when the file
// is not a space-group block: counts outside their limits (Num_Latt 0..192,
// Num_Orbit 0..26, Num_Positions 0..48) or a Multiplicity beyond 384 whose
// operators the rest of the stream cannot hold.  Does not touch the module
// error state.
void read_bin_spacegroup(Space_Group_Type& SpG, std::istream& Lun, bool& Ok);

// Copies a group of a non-conventional setting, rounding its rotations; a
// rotation element that is not near an integer (0.5 < 100|r| < 99.5) gives
// the error "No copy was possible for SpgN to Spg " and a reset Spg.
void copy_ns_spg_to_spg(const NS_Space_Group_Type& SpgN, Space_Group_Type& Spg);

}  // namespace korv
