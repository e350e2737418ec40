// korv_crystal_metrics: two-fold axes of a lattice, the crystal family of a
// cell, the basis of a zone, and the conventional cell derived from the
// two-fold axes.
//
// A two-fold axis of the lattice is a direct vector [u v w] parallel, within
// an angular tolerance, to the normal of a lattice plane (h k l) with
// |u h + v k + w l| = 1 or 2 (Le Page, J. Appl. Cryst. 15 (1982) 255); the
// number of axes names the crystal family: 9 cubic, 7 hexagonal, 5
// tetragonal, 3 orthorhombic or rhombohedral, 1 monoclinic, 0 triclinic.
#pragma once

#include <optional>
#include <string>

#include "korv_arrays.h"
#include "korv_crystal_metrics_records.h"

namespace korv {

// Every lattice direction [u v w] (u in 0..2, v, w in -2..2, co-prime) that
// is a two-fold axis within tol degrees, each direction once with the first
// plane (h k l) found, at most 12, sorted by increasing length.  Cartesian
// frame: that of cell.Cr_Orth_cel.  Reports nothing.
void get_twofold_axes(const Cell_Type& cell, float tol, Twofold_Axes_List_Type& twofold);

// Crystal family, its symbol and the crystal system from the six parameters
// (equality within 1.0e-4, lengths and angles compared with a and alpha
// only).  The texts keep their lengths and are blank on failure; a failure
// sets the error pair (" Error obtaining Crystal Familiy") and nothing
// clears it here.
void get_cryst_family(const Cell_Type& cell, std::string& family, std::string& symbol, std::string& system);

// The two shortest non-collinear integer vectors h with h . uvw = 0: with
// mode absent reciprocal vectors of the zone [uvw] with d >= dmin; with mode
// present (whatever it holds) direct vectors in the plane (uvw) no longer
// than dmin.  ok is true when both were found; a dmin that is not positive
// examines no vector.
void get_basis_from_uvw(float dmin, const Vec3i& uvw, const Cell_Type& cell, Zone_Basis_Type& zone, bool& ok,
                        std::optional<std::string_view> mode = std::nullopt);

// Conventional cell from the two-fold axes of a cell (as listed by
// get_twofold_axes): tr (rows = new vectors in the searched cell, det >= 0,
// the number of lattice points of the new cell), the cell, a one-line
// description or the reason of failure in message (not cleared on entry)
// and ok.  told: length tolerance in angstrom for lengths that must be
// equal (cubic and hexagonal), 0.2 when absent.
void get_conventional_cell(const Twofold_Axes_List_Type& twofold, Cell_Type& cell, Mat3i& tr, std::string& message,
                           bool& ok, std::optional<float> told = std::nullopt);

}  // namespace korv
