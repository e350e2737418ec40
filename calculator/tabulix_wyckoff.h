// tabulix: special Wyckoff orbits derived from the operators of a group and
// compared with the library's Wyckoff table.  No menu line leads here.
#pragma once

#include <string_view>

#include "korv_crystallographic_symmetry.h"

namespace tabulix {

// Asks for a group and compares (Wyckoff_Positions.inf, the log).
void Wyckoff_Compare_Group();
// Compares every group named on a "SPGR" line of itgen.spg.
void Wyckoff_Compare_File();

// Derives the special Wyckoff orbits of grp into derived in two passes: the
// fixed points, lines and planes of the operators without an intrinsic
// translation (eight lattice shifts each), then the points of the lines at
// j/8 whose site is larger.  Multiplicities, position texts; no site letter
// or symbol.  When the table holds another number of orbits, both lists go
// to Wyckoff_Positions.inf (replaced at every call) and the log.
void Compute_Wyckoff_Orbits(const korv::Space_Group_Type& grp, korv::Wyckoff_Type* derived = nullptr);

// A position text back into constants ts, coefficients pt and parameter
// indices ip (0 for a fixed coordinate).
void Decode_Position_Text(std::string_view text, korv::Vec3f& ts, korv::Vec3f& pt, korv::Vec3i& ip);

// Free coordinates with coefficient 1 and no offset; a single free one named
// after its own axis.
void Normalise_Free_Coordinates(korv::Vec3f& ts, korv::Vec3f& pt, korv::Vec3i& ip);

}  // namespace tabulix
