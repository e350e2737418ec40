// tabulix: the geometry menu, the current cell and the zone axis of two planes.
#pragma once

#include "korv_crystal_metrics.h"

namespace tabulix {

// The cell every geometry option works on; Cell_Given once it holds one.
extern korv::Cell_Type Current_Cell;
extern bool Cell_Given;

void Geometry_Menu();

// Option [1]: enter the cell or show the current one.
void Cell_Menu();

// Option [2]: the zone axis [uvw] = h1 x h2 of two planes.
void Zone_Axis_Two_Planes();

}  // namespace tabulix

namespace tabulix {

// Options [3] to [7]: angles between directions of direct and reciprocal
// space, unit vectors along a direction in both spaces.
void Angle_Two_Direct();
void Angle_Two_Recip();
void Angle_Recip_Direct();
void Direct_To_Recip_Unit();
void Recip_To_Direct_Unit();

}  // namespace tabulix

namespace tabulix {

// Option [8]: the cell spanned by a new basis typed as "2a+b,c,-b".
void Basis_Change_Cell();

// Option [12]: the frame u, v, w of the Euler angles Chi, Phi, Theta and its
// angles with a direct and a reciprocal direction.
void Euler_Frame_Angles();

// u, v, w: the columns of Rz(phi) Ry(theta) Rz(chi) (degrees).
void Euler_Frame(float chi, float phi, float theta, korv::Vec3f& u, korv::Vec3f& v, korv::Vec3f& w);

}  // namespace tabulix

#include <functional>
#include <optional>
#include <vector>

#include "korv_arrays.h"

namespace tabulix {

// The short primitive lattice vectors of one plane, with their lengths and
// their Cartesian components in a frame attached to the plane (x along a1,
// y in the plane on the side of a2).
struct Plane_Vectors_Type {
  int nv = 0;
  korv::Array2<int> ind;     // (3, nv) indices
  korv::Array1<float> vlen;  // (nv) lengths
  korv::Array2<float> cart;  // (3, nv) Cartesian components
};

// Vectors i a1 + j a2 with co-prime components and length <= the limit,
// i outer and j inner, each ascending over -(N+1)..N+1.  option present:
// direct space, limit = bound (A); absent: reciprocal space, limit =
// 1/bound (bound a minimum d-spacing).
void Set_Plane_Vectors(const korv::Vec3i& a1, const korv::Vec3i& a2, float bound, const korv::Cell_Type& cell,
                       Plane_Vectors_Type& list, std::optional<char> option = std::nullopt);

// The matrix carrying indices onto Cartesian components of the plane frame.
void Plane_Frame_Matrix(const korv::Vec3f& a1, const korv::Vec3f& a2, const korv::Cell_Type& cell,
                        korv::Mat3f& frame, std::optional<char> option = std::nullopt);

// Angle (degrees) between two Cartesian vectors of the given lengths.
float Angle_Cart_Vectors(const korv::Vec3f& x, float len1, const korv::Vec3f& y, float len2);

}  // namespace tabulix

namespace tabulix {

// Option [10]: the four edges of a face (hkl) from three measured angles.
void Index_Trapezoid_Edges();

// A matched pair of candidate edges (entries p < q of a plane list) and
// the observed angle (1-based) it matched.
struct Edge_Pair {
  int p = 0, q = 0, type = 0;
};

// One four-edge solution: its edge pairs in the order of the face, their
// calculated angles and its R-factor (%).
struct Edge_Solution {
  int number = 0;
  Edge_Pair pair[4];
  float angle[4] = {0, 0, 0, 0};
  float r = 0.0f;
};

// The pairs of entries whose angle differs from obs(J) (J = 1..nobs) by less
// than tol, one record per observed angle matched; supplement true also
// matches 180 - angle.
void Match_Edge_Pairs(const Plane_Vectors_Type& list, const float* obs, int nobs, float tol, bool supplement,
                      std::vector<Edge_Pair>& pairs, std::vector<float>* angles = nullptr);

// Assembles four-edge faces from matched pairs; improving solutions are
// given to improved (when set) as they are found.  Returns the number of
// solutions; best and equivalent as the search leaves them.
int Assemble_Trapezoids(const Plane_Vectors_Type& list, const std::vector<Edge_Pair>& pairs, const float obs[4],
                        float tol, Edge_Solution& best, int& equivalent,
                        const std::function<void(const Edge_Solution&)>& improved = nullptr);

}  // namespace tabulix

namespace tabulix {

// Option [11]: planes meeting a plane along a zone axis at a face angle in
// [ang1, ang2].
void Planes_At_Zone_Axis();

// Option [9]: the planes of a zone, their angles and the pairs matching
// measured inter-face angles.
void Zone_Planes_Angles();

// One plane of option [11]: indices and face angle, in search order.
struct Zone_Plane {
  korv::Vec3i hkl{};
  float angle = 0.0f;
};

// The planes (hkl), h = 0..H, k = K..-K, l = L..-L (H, K, L = nint(a, b, c
// / dmin + 1)), co-prime, with (h0 k0 l0) x (hkl) along [uvw] and face angle
// 180 - angle of the normals within [ang1, ang2].
std::vector<Zone_Plane> Planes_Of_Zone_Axis(const korv::Vec3i& h0, const korv::Vec3i& uvw, float ang1, float ang2,
                                           float dmin, const korv::Cell_Type& cell);

}  // namespace tabulix

namespace tabulix {

// The edges of a face with any number of edges: pairs of directions of the
// face whose angle (or its supplement) matches a measured angle, chained
// into closed sequences.  No menu line leads here.
void Zone_Edge_Solutions();

// The closed chains of ne records (numbers 1-based into pairs): record k
// matches the angle of edges k, k+1 and the last returns to the start.
std::vector<std::vector<int>> Chain_Edge_Pairs(const Plane_Vectors_Type& list, const std::vector<Edge_Pair>& pairs,
                                               const std::vector<float>& angles, const float* obs, int ne, float tol);

}  // namespace tabulix
