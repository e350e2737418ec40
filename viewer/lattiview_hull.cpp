/*
 * Builds a convex hull by adding points one at a time to a closed surface of triangles, and draws
 * the result with OpenGL calls. Build_Convex_Hull runs build, which loads the points, starts from
 * a flat double triangle, grows it and copies the surviving faces, edges and vertices into a
 * Hull_Result. Each added point goes through Add_Hull_Point, which marks the faces it sees and
 * attaches a cone, and then Tidy_Hull, which must finish before the next point because it relinks
 * edges and clears the marks. Build_Convex_Hull also records the outcome in global error state
 * shared by later builds.
 */
#include "lattiview_hull.h"

#include <cmath>

#include "korv_gl.h"

namespace lattiview {

namespace {

// on_hull and duplicate are scratch values for one added point, reset by Prune_Hull_Vertices.
// While a cone is being made, duplicate is the index of the edge from this vertex to the new
// point, or -1.
struct Hull_Vertex_Type {
  Vec3f v;
  int number = 0;
  bool on_hull = false, processed = false, alive = true;
  int duplicate = -1;
};
// new_face holds the cone face that will replace the visible one; Tidy_Hull moves it into face and
// sets it back to -1.
struct Hull_Edge_Type {
  int face[2] = {-1, -1};
  int end[2] = {-1, -1};
  int new_face = -1;
  bool remove = false, alive = true;
};
// The order of the vertices carries the orientation: they run counter-clockwise seen from outside,
// and the sign of Hull_Volume relies on that.
struct Hull_Face_Type {
  int edge[3] = {-1, -1, -1};
  int vertex[3] = {-1, -1, -1};
  bool visible = false, alive = true;
};

// Vertices, edges and faces refer to one another by index. Removed ones are only marked not alive
// and stay in their vectors, so the indices remain valid while the hull changes.
struct Hull {
  int head = 0;  // the point added first
  std::vector<Hull_Vertex_Type> v;
  std::vector<Hull_Edge_Type> e;
  std::vector<Hull_Face_Type> f;

  int New_Hull_Edge() {
    e.emplace_back();
    return static_cast<int>(e.size()) - 1;
  }
  int New_Hull_Face() {
    f.emplace_back();
    return static_cast<int>(f.size()) - 1;
  }

  // Signed volume of the tetrahedron of face fi and point p, in the order
  // of terms of the reference.
  float Hull_Volume(int fi, int pi) const {
    // The triple product is six times the volume, and negative when p is on the outward side of
    // the face. For the face (0,0,0), (1,0,0), (0,1,0), whose normal points to +z, the point
    // (0,0,1) gives -1 and so sees it.
    const Vec3f& p = v[static_cast<size_t>(pi)].v;
    const Hull_Face_Type& fc = f[static_cast<size_t>(fi)];
    const Vec3f& p1 = v[static_cast<size_t>(fc.vertex[0])].v;
    const Vec3f& p2 = v[static_cast<size_t>(fc.vertex[1])].v;
    const Vec3f& p3 = v[static_cast<size_t>(fc.vertex[2])].v;
    float ax = p1(1) - p(1), ay = p1(2) - p(2), az = p1(3) - p(3);
    float bx = p2(1) - p(1), by = p2(2) - p(2), bz = p2(3) - p(3);
    float dx = p3(1) - p(1), dy = p3(2) - p(2), dz = p3(3) - p(3);
    return (by * dz - bz * dy) * ax + (bz * dx - bx * dz) * ay + (bx * dy - by * dx) * az;
  }

  bool Points_Collinear(int a, int b, int c) const {
    const Vec3f& p1 = v[static_cast<size_t>(a)].v;
    const Vec3f& p2 = v[static_cast<size_t>(b)].v;
    const Vec3f& p3 = v[static_cast<size_t>(c)].v;
    float ux = p2(1) - p1(1), uy = p2(2) - p1(2), uz = p2(3) - p1(3);
    float wx = p3(1) - p1(1), wy = p3(2) - p1(2), wz = p3(3) - p1(3);
    // The components of the cross product are compared with an absolute limit, so the outcome
    // depends on the scale of the coordinates. Coincident points count as collinear.
    return std::fabs(uy * wz - uz * wy) < 1e-4f && std::fabs(uz * wx - ux * wz) < 1e-4f &&
           std::fabs(ux * wy - uy * wx) < 1e-4f;
  }

  // Steps cyclically over living vertices, so the last index is followed by 0. It comes back to i
  // itself when no other vertex is alive.
  int next_vertex(int i) const {
    int n = static_cast<int>(v.size());
    for (int k = 1; k <= n; ++k) {
      int j = (i + k) % n;
      if (v[static_cast<size_t>(j)].alive) return j;
    }
    return i;
  }

  bool visible(int fi) const { return fi >= 0 && f[static_cast<size_t>(fi)].alive && f[static_cast<size_t>(fi)].visible; }

  // Orients cone face fi on edge ei with apex p like the visible face it
  // replaces.
  void Orient_Cone_Face(int fi, int ei, int p) {
    Hull_Edge_Type& ed = e[static_cast<size_t>(ei)];
    int fv = visible(ed.face[0]) ? ed.face[0] : ed.face[1];
    Hull_Face_Type& nf = f[static_cast<size_t>(fi)];
    const Hull_Face_Type& vf = f[static_cast<size_t>(fv)];
    // end[0] is taken to be a corner of the visible face: if it is not at 0 or 1, the search stops
    // at 2 without a test. The new face then runs along the shared edge in the same direction as
    // the visible face, which keeps its normal outwards.
    int i = 0;
    while (i < 2 && vf.vertex[i] != ed.end[0]) ++i;
    if (vf.vertex[(i + 1) % 3] != ed.end[1]) {
      nf.vertex[0] = ed.end[1];
      nf.vertex[1] = ed.end[0];
    } else {
      nf.vertex[0] = ed.end[0];
      nf.vertex[1] = ed.end[1];
      // Keeps edge[k] joining vertex[k] to the next vertex. With the corners end[0], end[1], p,
      // the edge from end[1] to p has to come second.
      std::swap(nf.edge[1], nf.edge[2]);
    }
    nf.vertex[2] = p;
  }

  int Add_Cone_Face(int ei, int p) {
    int side[2];
    for (int i = 0; i < 2; ++i) {
      int end = e[static_cast<size_t>(ei)].end[i];
      // Two neighbouring cone faces share the edge from their common vertex to p. The first one
      // creates it and notes it in duplicate, the second finds it there. Everything is indexed
      // afresh because New_Hull_Edge can move the elements of e.
      int d = v[static_cast<size_t>(end)].duplicate;
      if (d < 0) {
        d = New_Hull_Edge();
        e[static_cast<size_t>(d)].end[0] = end;
        e[static_cast<size_t>(d)].end[1] = p;
        v[static_cast<size_t>(end)].duplicate = d;
      }
      side[i] = d;
    }
    int fi = New_Hull_Face();
    f[static_cast<size_t>(fi)].edge[0] = ei;
    f[static_cast<size_t>(fi)].edge[1] = side[0];
    f[static_cast<size_t>(fi)].edge[2] = side[1];
    Orient_Cone_Face(fi, ei, p);
    // The first cone face to use a side edge takes slot 0, its neighbour slot 1.
    for (int s : side) {
      Hull_Edge_Type& se = e[static_cast<size_t>(s)];
      if (se.face[0] < 0)
        se.face[0] = fi;
      else if (se.face[1] < 0)
        se.face[1] = fi;
    }
    return fi;
  }

  void Add_Hull_Point(int p) {
    bool any = false;
    // All visible faces are marked before any edge is handled, since the edge loop compares the
    // two sides of each edge. A point exactly in a face's plane gives 0 and does not see that
    // face.
    for (size_t fi = 0; fi < f.size(); ++fi)
      if (f[fi].alive && Hull_Volume(static_cast<int>(fi), p) < 0) {
        f[fi].visible = true;
        any = true;
      }
    // A point that sees no face is inside or on the hull. It is already processed and gains no
    // edge, so Prune_Hull_Vertices retires it.
    if (!any) {
      v[static_cast<size_t>(p)].on_hull = false;
      return;
    }
    for (size_t ei = 0; ei < e.size(); ++ei) {  // edges made here are reached too
      if (!e[ei].alive) continue;
      // With both faces visible the edge vanishes under the cone; with just one it lies on the
      // horizon and carries a new face. Edges added during this loop touch no visible face and
      // fall through.
      bool v0 = visible(e[ei].face[0]), v1 = visible(e[ei].face[1]);
      if (v0 && v1)
        e[ei].remove = true;
      else if (v0 || v1) {
        // The call can reallocate e, so the result is held in a local and e[ei] is indexed again
        // afterwards.
        int nf = Add_Cone_Face(static_cast<int>(ei), p);
        e[ei].new_face = nf;
      }
    }
  }

  void Tidy_Hull() {
    // Relinking comes first because visible() needs the old faces still alive to tell which side
    // to replace. Vertices come last, as they are judged by the edges that survive.
    for (auto& ed : e) {
      if (!ed.alive || ed.new_face < 0) continue;
      if (visible(ed.face[0]))
        ed.face[0] = ed.new_face;
      else
        ed.face[1] = ed.new_face;
      ed.new_face = -1;
    }
    for (auto& ed : e)
      if (ed.alive && ed.remove) ed.alive = false;
    for (auto& fc : f)
      if (fc.alive && fc.visible) fc.alive = false;
    Prune_Hull_Vertices();
  }

  void Prune_Hull_Vertices() {
    for (auto& ed : e) {
      if (!ed.alive) continue;
      for (int end : ed.end) {
        v[static_cast<size_t>(end)].on_hull = true;
        v[static_cast<size_t>(end)].duplicate = -1;
      }
    }
    // Unprocessed vertices have no edges yet either, so the processed test keeps them for their
    // turn.
    for (auto& vx : v)
      if (vx.alive && vx.processed && !vx.on_hull) vx.alive = false;
    for (auto& vx : v) {
      vx.duplicate = -1;
      vx.on_hull = false;
    }
  }
};

// The result is not scaled to unit length: its length is twice the area of the triangle, and zero
// for a degenerate one.
Vec3f face_normal(const std::array<Vec3f, 3>& c) {
  Vec3f u{{c[1](1) - c[0](1), c[1](2) - c[0](2), c[1](3) - c[0](3)}};
  Vec3f w{{c[2](1) - c[1](1), c[2](2) - c[1](2), c[2](3) - c[1](3)}};
  return Vec3f{{u(2) * w(3) - u(3) * w(2), u(3) * w(1) - u(1) * w(3), u(1) * w(2) - u(2) * w(1)}};
}

// The points as vertices, numbered from 1.
bool Load_Hull_Points(Hull& h, const korv::Array2<float>& points) {
  int n = points.cols();
  h.v.resize(static_cast<size_t>(n));
  for (int i = 1; i <= n; ++i) {
    h.v[static_cast<size_t>(i - 1)].v = Vec3f{{points(1, i), points(2, i), points(3, i)}};
    h.v[static_cast<size_t>(i - 1)].number = i;
  }
  return n >= 4;
}

// Two triangles of q1, q2, q3 back to back, sharing their three edges.
void New_Hull_Triangle(Hull& h, int q1, int q2, int q3, int& f1, int& f2) {
  int e1 = h.New_Hull_Edge(), e2 = h.New_Hull_Edge(), e3 = h.New_Hull_Edge();
  f1 = h.New_Hull_Face(), f2 = h.New_Hull_Face();
  h.f[static_cast<size_t>(f1)] = Hull_Face_Type{{e1, e2, e3}, {q1, q2, q3}, false, true};
  // The second triangle reuses the edges, in reverse order and direction.
  h.e[static_cast<size_t>(e3)].end[0] = q3, h.e[static_cast<size_t>(e3)].end[1] = q2;
  h.e[static_cast<size_t>(e2)].end[0] = q2, h.e[static_cast<size_t>(e2)].end[1] = q1;
  h.e[static_cast<size_t>(e1)].end[0] = q1, h.e[static_cast<size_t>(e1)].end[1] = q3;
  h.f[static_cast<size_t>(f2)] = Hull_Face_Type{{e3, e2, e1}, {q3, q2, q1}, false, true};
  // Face f2 goes into slot 0 and f1 into slot 1 of all three edges, so the surface is closed from
  // the start and each edge has a face on both sides.
  for (int ei : {e1, e2, e3}) {
    h.e[static_cast<size_t>(ei)].face[0] = f2;
    h.e[static_cast<size_t>(ei)].face[1] = f1;
  }
}

// The double triangle from the first non-collinear consecutive triple, and
// the first point off its plane as the head.
bool Start_Hull(Hull& h, Hull_Result& r) {
  int q1 = 0;
  while (h.Points_Collinear(q1, h.next_vertex(q1), h.next_vertex(h.next_vertex(q1)))) {
    q1 = h.next_vertex(q1);
    // Being back at 0 means every consecutive triple has been tried.
    if (q1 == 0) {
      r.error = true;
      r.message = "All points are colinear.";
      return false;
    }
  }
  int q2 = h.next_vertex(q1), q3 = h.next_vertex(q2);
  for (int q : {q1, q2, q3}) h.v[static_cast<size_t>(q)].processed = true;
  int f1, f2;
  New_Hull_Triangle(h, q1, q2, q3, f1, f2);
  int q4 = h.next_vertex(q3);
  // The head must be off the plane: the two triangles face opposite ways, so it sees exactly one
  // of them. That one gives way to three cone faces, leaving a tetrahedron of 4 faces and 6 edges.
  // With at least 4 points q4 cannot equal q1 at first, so reaching q1 means a full round.
  while (std::fabs(h.Hull_Volume(f1, q4)) <= 1e-5f) {
    q4 = h.next_vertex(q4);
    if (q4 == q1) {
      r.error = true;
      r.message = "The Hull is coplanar.";
      // Unlike the collinear case this goes on to return true, so the hull is still built with the
      // error set.
      break;
    }
  }
  h.head = q4 != q1 ? q4 : 0;
  return true;
}

// Every other point in turn, cyclically from the head.
void Grow_Hull(Hull& h) {
  int n = static_cast<int>(h.v.size());
  // With 5 points and head 3 the order is 3, 4, 0, 1, 2, and the three starting points are skipped
  // as processed.
  for (int k = 0; k < n; ++k) {
    int t = (h.head + k) % n;
    Hull_Vertex_Type& vx = h.v[static_cast<size_t>(t)];
    if (!vx.alive || vx.processed) continue;
    vx.processed = true;
    h.Add_Hull_Point(t);
    h.Tidy_Hull();
  }
}

Hull_Result build(const korv::Array2<float>& points) {
  Hull_Result r;
  if (points.rows() != 3) {
    r.error = true;
    r.message = " Points not of dimension 3";
  }
  if (points.cols() < 4) {
    r.error = true;
    r.message = " At least 4 points are required for 3D convex Hull";
  }
  if (r.error) return r;
  Hull h;
  if (!Load_Hull_Points(h, points) || !Start_Hull(h, r)) return r;
  Grow_Hull(h);
  // Maps slots in h.f to positions in r.faces, which holds living faces only. If slot 0 is dead
  // and slot 1 alive, slot 1 maps to 0.
  std::vector<int> face_index(h.f.size(), -1);
  for (size_t fi = 0; fi < h.f.size(); ++fi) {
    if (!h.f[fi].alive) continue;
    face_index[fi] = static_cast<int>(r.faces.size());
    std::array<Vec3f, 3> c;
    for (int i = 0; i < 3; ++i) c[static_cast<size_t>(i)] = h.v[static_cast<size_t>(h.f[fi].vertex[i])].v;
    r.faces.push_back(c);
  }
  for (const auto& ed : h.e) {
    if (!ed.alive) continue;
    Hull_Result::Edge out;
    out.a = h.v[static_cast<size_t>(ed.end[0])].v;
    out.b = h.v[static_cast<size_t>(ed.end[1])].v;
    out.face1 = ed.face[0] >= 0 ? face_index[static_cast<size_t>(ed.face[0])] : -1;
    out.face2 = ed.face[1] >= 0 ? face_index[static_cast<size_t>(ed.face[1])] : -1;
    r.edges.push_back(out);
  }
  for (const auto& vx : h.v)
    if (vx.alive && vx.processed) r.vertex_numbers.push_back(vx.number);
  return r;
}

}  // namespace

bool chull3D_Error_Flag = false;
std::string chull3D_Error_Message = "No error in chull3D";

void Clear_Hull() {
  // The message is left as it was, so it means something only while the flag is set.
  chull3D_Error_Flag = false;
}

Hull_Result Build_Convex_Hull(const korv::Array2<float>& points) {
  Hull_Result r = build(points);
  // The flag follows every build, while the message changes only on failure and can outlive a
  // later success.
  chull3D_Error_Flag = r.error;
  if (r.error) chull3D_Error_Message = r.message;
  return r;
}

bool Hull_Edge_Drawn(const Hull_Result& hull, const Hull_Result::Edge& edge) {
  if (edge.face1 < 0 || edge.face2 < 0) return false;
  Vec3f u = face_normal(hull.faces[static_cast<size_t>(edge.face1)]);
  Vec3f w = face_normal(hull.faces[static_cast<size_t>(edge.face2)]);
  float lu = Cart_Norm(u), lw = Cart_Norm(w);
  if (!(lu > 0.0f) || !(lw > 0.0f)) return false;  // a face of zero area
  // The two triangles of a cube's side have equal unit normals, so their diagonal is left out;
  // normals (1,0,0) and (0,1,0) differ by 1, so that edge is drawn.
  for (int i = 1; i <= 3; ++i)
    if (std::fabs(u(i) / lu - w(i) / lw) > 0.01f) return true;
  return false;
}

Hull_Result Draw_Convex_Hull(const korv::Array2<float>& points, const std::array<float, 4>& face_colour,
                             bool draw_edges, const std::array<float, 3>& edge_colour, float line_width) {
  namespace gl = korv::gl;
  Hull_Result hull = Build_Convex_Hull(points);
  // Tests for faces rather than the error flag, so a coplanar hull is still drawn.
  if (hull.faces.empty()) return hull;
  for (const auto& c : hull.faces) {
    Vec3f nrm = face_normal(c);
    gl::gl_material(gl::front_and_back, gl::ambient_and_diffuse, face_colour.data());
    gl::gl_begin(gl::triangles);
    gl::gl_normal3(nrm(1), nrm(2), nrm(3));
    for (const Vec3f& p : c) gl::gl_vertex3(p(1), p(2), p(3));
    gl::gl_end();
  }
  if (draw_edges) {
    // The mask is GL_LIGHTING's value: the lighting, depth-buffer, viewport,
    // accumulation and stipple groups. The line width and the current colour
    // are not among them and stay set after the pop.
    constexpr unsigned saved_groups = 0x0B50;
    gl::gl_push_attrib(saved_groups);
    // With lighting off the lines take the current colour instead of the face material. The pop
    // turns lighting back on if it was on before.
    gl::gl_disable(gl::lighting);
    gl::gl_line_width(line_width);
    gl::gl_colour3(edge_colour[0], edge_colour[1], edge_colour[2]);
    for (const auto& ed : hull.edges) {
      if (!Hull_Edge_Drawn(hull, ed)) continue;
      gl::gl_begin(gl::lines);
      gl::gl_vertex3(ed.a(1), ed.a(2), ed.a(3));
      gl::gl_vertex3(ed.b(1), ed.b(2), ed.b(3));
      gl::gl_end();
    }
    gl::gl_pop_attrib();
  }
  return hull;
}

}  // namespace lattiview
