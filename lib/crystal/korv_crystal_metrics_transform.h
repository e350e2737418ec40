// korv_crystal_metrics: a cell in a new setting, the primitive cell of a
// centred cell, and the unimodular integer matrix that maps one cell onto
// another.
//
// A transformation matrix is read rows-as-vectors (new vector i =
// sum_j M(i,j) old vector j; G' = M GD M^T) unless the International Tables
// reading is asked for, (a' b' c') = (a b c) M, columns as vectors, G' =
// M^T GD M.  The new cell is built by set_crystal_cell from the lengths and
// angles of G' (no sigmas, frame letter 'C'); a singular matrix, or a G'
// whose determinant is not positive, is reported as " Bad cell parameters "
// through the module error pair.
#pragma once

#include <optional>
#include <string_view>

#include "korv_arrays.h"
#include "korv_crystal_metrics_records.h"

namespace korv {

// matkind starting with "it" or "IT" (exactly these two cases): columns as
// vectors; absent or any other text: rows as vectors.
void change_setting_cell(const Cell_Type& cell, const Mat3f& m, Cell_Type& new_cell,
                         std::optional<std::string_view> matkind = std::nullopt);

// Primitive cell of the lattice whose letter is the first non-blank
// character of lattice (A, B, C, I, R obverse hexagonal axes, F; either
// case) and its matrix T, rows as vectors.  Any other letter, P included,
// copies the whole centred record and gives the identity.
void get_primitive_cell(std::string_view lattice, const Cell_Type& centred, Cell_Type& primitive, Mat3f& t);

// First integer matrix T, elements in -2..2 and determinant +1, enumerated
// with T(1,1) outermost, then T(2,1), T(3,1), T(1,2), ..., T(3,3) innermost
// (each from -2 up to 2), such that the cell of cella taken rows-as-vectors
// matches cellb: sum of |length differences| (angstrom) and |angle
// differences| (degrees) below tol (strictly; default 0.3).  Only cell_len
// and cell_ang of cellb are read.  ok is false when none matches; trans then
// holds the last candidate examined.  Clears the module error pair.
void get_transfm_matrix(const Cell_Type& cella, const Cell_Type& cellb, Mat3f& trans, bool& ok,
                        std::optional<float> tol = std::nullopt);

}  // namespace korv
