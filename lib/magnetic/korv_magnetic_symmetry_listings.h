// korv_magnetic_symmetry, listings of one group of the magnetic database:
// the readable listing (operators as Seitz symbols, lattice translations,
// Wyckoff sites with their positions and moment matrices), optionally in a
// chosen setting, and complete dumps as unformatted records or labelled lines.
//
// The database is loaded on first need (once per process).  Point-operator
// labels are taken from the hexagonal table for parent groups 143-194 and
// from the cubic table otherwise; the symmetry module's hexagonal flag is set
// for the call and restored.  The OG-to-BNS transformation is printed with
// the BNS basis vectors (the columns of og_bns_matrix) as its components.
#pragma once

#include <optional>
#include <ostream>
#include <string_view>

#include "korv_arrays.h"

namespace korv {

// The readable listing writes the positions' moment parts as mx,my,mz ("x,y,z
// mx,my,mz +1") when set, as u,v,w ("(x,y,z;u,v,w)") otherwise.
extern bool Moment_Operator_Form;

// Listing of group number (1..1651).  unit absent: standard output in the
// compact layout; given: that unit in the full layout.  With both matrix
// (rows = new basis vectors, as get_transf reads a setting text) and origin,
// the Wyckoff positions are listed in that setting: direct (default) applies
// (P, p) with P = transpose(matrix), direct false applies (P^-1, -P^-1 p).
// description "OG" selects the OG description of a type-4 group ("BNS" the
// default; only its first three characters count).  A singular matrix writes
// " => Inversion Matrix Failed in: write_magnetic_data!" to standard output
// and nothing else.  Returns io_ok, io_bad_value for a number outside
// 1..1651 (nothing written), io_no_file when the database cannot be loaded
// (MagDatabase_Error_Flag tells why), or the iostat of a failed write.  A
// compact listing ends with its last line complete.
int write_magnetic_data(int number, std::optional<int> unit = std::nullopt, const Mat3f* matrix = nullptr,
                        const Vec3f* origin = nullptr, std::optional<bool> direct = std::nullopt,
                        std::optional<std::string_view> description = std::nullopt);

// The complete standard-setting content of the group as unformatted
// sequential records on a binary stream: each record is framed by its byte
// length as a 4-byte little-endian integer before and after it; integers are
// 4-byte little-endian, texts their stated bytes.  Returns io_ok, io_bad_value,
// io_no_file as above, or io_write_error when the stream fails.
int Write_Magnetic_Group_Unformatted(int number, std::ostream& unit);

// The same content as labelled text lines on unit.  Returns as
// write_magnetic_data.
int Write_Magnetic_Group_Labelled(int number, int unit);

}  // namespace korv
