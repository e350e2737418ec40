// lattiview_hull: the convex hull of a small set of points in space, built
// incrementally, and its drawing as lit triangles with the edges where two
// faces meet at an angle.
//
// The construction is the incremental algorithm of J. O'Rourke,
// "Computational Geometry in C", 2nd ed. (Cambridge 1998), ch. 4.3: a double
// triangle from three points, then each further point in turn; a point that
// sees faces replaces them by a cone of faces on the horizon edges.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "korv_arrays.h"
#include "lattiview_vectors.h"

namespace lattiview {

struct Hull_Result {
  bool error = false;
  std::string message;  // the last failure
  // Faces in the hull's order, corners oriented outwards.
  std::vector<std::array<Vec3f, 3>> faces;
  // Every edge of the hull with its two faces (indices into faces, 0-based).
  struct Edge {
    Vec3f a, b;
    int face1 = -1, face2 = -1;
  };
  std::vector<Edge> edges;
  std::vector<int> vertex_numbers;  // input numbers (from 1) of the hull's vertices
};

// The error state of the last hull (set on every failure, the message kept
// until the next one).
extern bool chull3D_Error_Flag;
extern std::string chull3D_Error_Message;
void Clear_Hull();

// Points: (3, n).  Fails (nothing built) for fewer than 4 points or all
// points collinear; coplanar points give flat triangles with the error set.
Hull_Result Build_Convex_Hull(const korv::Array2<float>& points);
// True for an edge between faces whose unit normals differ by more than
// 0.01 in some component (not a diagonal of a flat polygon).
bool Hull_Edge_Drawn(const Hull_Result& hull, const Hull_Result::Edge& edge);
// Issues the faces and, with draw_edges, the drawn edges into whatever
// display list is open.  The edges are drawn unlit in the edge colour and
// width, which are restored afterwards.
Hull_Result Draw_Convex_Hull(const korv::Array2<float>& points, const std::array<float, 4>& face_colour,
                             bool draw_edges, const std::array<float, 3>& edge_colour, float line_width);

}  // namespace lattiview
