// lattiview_polyhedra: coordination polyhedra around the atoms of a label,
// their vertices the far ends of the bonds found by the bond rules, and the
// scene's list of polyhedron rules (POLY lines).
#pragma once

#include <string>
#include <vector>

#include "lattiview_scene.h"

namespace lattiview {

// One record per atom of the label (of the species, when no atom has the
// label), one hull per equivalent position.
// found: some centre has at least one neighbour.  Compiles one display
// list per centre when compile_lists is set.
bool Build_Polyhedra(const Scene& s, std::string_view label, std::vector<Polyhedron_Type>& polyhedra,
                     bool draw_edges, const std::array<float, 3>& edge_colour, float line_width,
                     const Colour* face_colour, bool compile_lists = true);
// False (nothing added) when no polyhedron can be built.
bool Add_Polyhedron_Spec(Scene& s, std::string_view label, bool hidden, const Colour* colour, bool edge,
                          const std::array<float, 3>& edge_colour, float edge_width);
// Builds every rule's polyhedra again from the present bonds.
void Rebuild_All_Polyhedra(Scene& s);
void Clear_Polyhedron_Specs(Scene& s);
void Delete_Polyhedron_Spec(Scene& s, int n);
// One POLY line per rule, with its colour, edges, edge colour and width.
void Write_Poly_Lines(const Scene& s, std::string& out);

}  // namespace lattiview
