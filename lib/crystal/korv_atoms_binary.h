// korv_atoms, the atom-list block of the binary map file.
//
// Little-endian stream without record markers: natoms (int32), then one
// block of 599 bytes per atom: label(20) chem_symbol(2) scatt_symbol(4)
// active type_number mult x(3) x_std(3) x_mult(3) x_code(3) occ occ_std
// occ_mult occ_code biso biso_std biso_mult biso_code u_type(4) th_type(5)
// u(6) u_std(6) u_eq u_mult(6) u_code(6) charge moment table_index(5)
// spare_int free_val(25) free_mult(25) free_code(25) info(40).  Integers and
// logicals (-1 true, 0 false) are 32-bit, reals IEEE single.  wyckoff is not
// stored.  The block follows the cell block and the space-group block; the
// caller opens the stream (std::ios::binary) and positions it.
#pragma once

#include <istream>
#include <ostream>

#include "korv_atoms_records.h"

namespace korv {

// Bytes of one atom block.
inline constexpr int bin_atom_block_bytes = 599;

// Writes the block at the current position; the stream's state tells whether
// the write succeeded.  The count written is natoms, or the size of the
// array for a released list (natoms above it); a negative natoms is written
// as it is, with no blocks.
void Write_Bin_Atom_List(const Atom_List_Type& list, std::ostream& unit);

// Reads one atom-list block into list: natoms as read, max(natoms, 0)
// records constructed, then filled block by block.  ok false when a read
// fails (atoms and fields read so far keep their values, the rest their
// initial values) or the records cannot be allocated (natoms = 0).  A count
// beyond the blocks the stream holds whose records would pass 256 MiB gets
// a record only for every block that begins (natoms = the records held, the
// last one partly read).  A count of 0 leaves the records as they were.
void Read_Bin_Atom_List(Atom_List_Type& list, std::istream& unit, bool& ok);

}  // namespace korv
