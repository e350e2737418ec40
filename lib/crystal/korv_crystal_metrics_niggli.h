// korv_crystal_metrics: Niggli reduction of a cell by the Krivy-Gruber
// algorithm (Krivy & Gruber, Acta Cryst. A32 (1976) 297; International
// Tables Vol. A, 9.2), on the six scalar products of the basis with the
// relative tolerance eps = 1.0e-4 (A B C)^(1/6) and at most 100 passes.
//
// Niggli matrix N (2 x 3): row 1 A = a.a, B = b.b, C = c.c; row 2 b.c, a.c,
// a.b.  Niggli point: (A/C, B/C, xi/C, eta/C, zeta/C) of the reduced cell,
// xi, eta, zeta the doubled products of row 2.
//
// The transformation matrix (rows as vectors: row i = reduced basis vector
// i in the starting basis) is found by matching cell parameters: the first
// integer matrix of elements -2..2 (T(1,1) outermost, T(3,3) innermost,
// each from -2 upward) of determinant +1 that takes the starting cell
// within 0.3 (angstrom and degrees summed) of the reduced one; so even a
// cell that needs no step may get another matrix than the identity.  When
// no such matrix exists, the product of the reduction steps (which may
// have larger elements).  It is given only together with the reduced cell.
//
// Failures go to the module error pair: more than 100 passes (" The limit
// of iterations in Niggli_Cell_NiggliMat has been reached!"), angles that
// cannot close a cell (niggli_cell_params), vectors that are not linearly
// independent (niggli_cell_vect), or a cell that set_crystal_cell rejects.
// A failing driver leaves its outputs unchanged.  Reduced cells carry no
// sigmas and frame letter 'C'.
#pragma once

#include "korv_arrays.h"
#include "korv_crystal_metrics_records.h"

namespace korv {

using NiggliMat = Mat<float, 2, 3>;
using Vec5f = Vec<float, 5>;
using Vec6f = Vec<float, 6>;

// Core; sets the error pair on failure and leaves it otherwise (building a
// reduced cell clears it).  n is replaced by the reduced matrix (after
// a failure by the partly reduced one); point, reduced and trans are filled
// when given and the reduction succeeded.
void Niggli_Cell_NiggliMat(NiggliMat& n, Vec5f* point = nullptr, Cell_Type* reduced = nullptr,
                           Mat3f* trans = nullptr);

// cell = (a, b, c, alpha, beta, gamma) is replaced by the reduced parameters.
void niggli_cell_abc(Vec6f& cell, Vec5f* point = nullptr, Cell_Type* reduced = nullptr, Mat3f* trans = nullptr);

// Clears the error pair.  With reduced the six reals keep their values,
// without it they receive the reduced lengths and angles.
void niggli_cell_params(float& a, float& b, float& c, float& alpha, float& beta, float& gamma,
                        Vec5f* point = nullptr, Cell_Type* reduced = nullptr, Mat3f* trans = nullptr);

// Clears the error pair.  With reduced, cell is unchanged; without it cell
// is replaced by the reduced cell.
void niggli_cell_type(Cell_Type& cell, Vec5f* point = nullptr, Cell_Type* reduced = nullptr, Mat3f* trans = nullptr);

// a, b, c: Cartesian basis vectors.  Clears the error pair.
void niggli_cell_vect(const Vec3f& a, const Vec3f& b, const Vec3f& c, Vec5f* point = nullptr,
                      Cell_Type* reduced = nullptr, Mat3f* trans = nullptr);

}  // namespace korv
