// korv_crystal_metrics: the cell record and its metric description.
//
// A cell is built from a, b, c (angstrom) and alpha, beta, gamma (degrees)
// by set_crystal_cell, which fills the direct and reciprocal metric tensors,
// the reciprocal cell, both volumes, the crystal-to-Cartesian matrix and its
// inverse, and the Busing-Levy B matrix and its inverse (Busing & Levy, Acta
// Cryst. 22 (1967) 457; International Tables Vol. B, 1.1).  All reals are
// single precision; matrices are indexed (row, column) from 1.
//
// set_crystal_cell clears the module error pair on entry and sets it to
// " Bad cell parameters " when the six parameters do not describe a cell:
// a length that is not positive, an angle from 180 to 360 degrees modulo
// 360, an angle that is NaN or plus infinity, a metric
// that is not positive definite (angles that cannot close a cell) or a singular crystal-to-Cartesian or Busing-Levy matrix.
#pragma once

#include <iosfwd>
#include <optional>
#include <string_view>

#include "korv_arrays.h"
#include "korv_crystal_metrics_records.h"

namespace korv {

// Size in bytes of the cell block of the binary map file.
inline constexpr int bin_crystal_cell_bytes = 297;

// Builds every field of cell.  Angles below 1.0e-5 (negative ones and minus
// infinity included) are taken as 90.  The sigmas are copied only when both triples are given;
// otherwise both sigma triples and both auxiliary triples are zeroed.
// frame: 'A' or 'a' puts x along a, any other letter z along c; without a
// letter the frame is z along c and frame_type is 'C'.
void set_crystal_cell(const Vec3f& lengths, const Vec3f& angles, Cell_Type& cell,
                      std::optional<char> frame = std::nullopt,
                      std::optional<Vec3f> len_sigmas = std::nullopt,
                      std::optional<Vec3f> ang_sigmas = std::nullopt);

// Crystal-to-Cartesian matrix (columns a, b, c) in the frame of the letter
// ('A'/'a': x // a, y in the ab plane; otherwise z // c, y in the bc plane).
void get_cryst_orthog_matrix(const Vec3f& lengths, const Vec3f& angles, Mat3f& m,
                             std::optional<char> frame = std::nullopt);

// Direct metric tensor.
Mat3f metrics(const Vec3f& lengths, const Vec3f& angles);

// Reciprocal lengths and angles, direct and reciprocal volumes.  Angles that
// cannot close a cell still give a real volume (absolute value under the root).
void recip(const Vec3f& lengths, const Vec3f& angles, Vec3f& rec_lengths, Vec3f& rec_angles,
           float& volume, float& rec_volume);

// Cartesian components of v.  mode (trailing blanks ignored, exact case):
// "d"/"D" direct components, "r"/"R" reciprocal components, "bl"/"BL"
// reciprocal components through the Busing-Levy matrix, "bld"/"BLD" direct
// components through it.  Any other mode gives the zero vector.
Vec3f cart_vector(std::string_view mode, const Vec3f& v, const Cell_Type& cell);

// The same, divided by its length when that is not zero.
Vec3f cart_u_vector(std::string_view mode, const Vec3f& v, const Cell_Type& cell);

// Standard deviation of the volume from the sigmas of the cell; 0 without sigmas.
float cell_volume_sigma(const Cell_Type& cell);

// Volume and its standard deviation from the parameters and their sigmas.
// Angles that cannot close a cell give NaN for both.
void volume_sigma_from_cell(const Vec3f& lengths, const Vec3f& angles, const Vec3f& len_sigmas,
                            const Vec3f& ang_sigmas, float& volume, float& volume_sigma);

// Prints the "Metric information" report on unit (standard output by
// default).  Returns the iostat of the first failing write, else 0.
int write_crystal_cell(const Cell_Type& cell, std::optional<int> unit = std::nullopt);

// The cell block of the binary map file: 297 bytes, little-endian single
// precision reals, matrices by columns, then the frame letter.  The map file
// is a plain byte stream, so the block goes to an open binary stream.
void write_bin_crystal_cell(const Cell_Type& cell, std::ostream& out);

// Reads the block item by item; at the first item that cannot be read whole
// ok is false and the fields from that one on keep their previous values.
void read_bin_crystal_cell(Cell_Type& cell, std::istream& in, bool& ok);

}  // namespace korv
