#include "lattiview_draw.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <numbers>

#include "korv_gl.h"
#include "lattiview_bonds.h"
#include "lattiview_atoms.h"
#include "lattiview_moments.h"
#include "lattiview_polyhedra.h"

namespace lattiview {

namespace gl = korv::gl;

namespace {

// An atom of radius 1 is drawn with radius 0.3, a bond of radius 1 with 0.05.
constexpr double atom_base_radius = 0.3;
constexpr float bond_base_radius = 0.05f;

unsigned fresh_list(unsigned& list) {
  if (list == 0) list = gl::gen_lists(1);
  return list;
}

void material(const Colour& c) { gl::gl_material(gl::front_and_back, gl::ambient_and_diffuse, c.data()); }

// Whole-cell range of a box bound: truncation toward zero, as the box loops
// of the scene use it.
int itrunc(float v) { return static_cast<int>(v); }

void translate_to(const Vec3f& c) { gl::gl_translate(c(1), c(2), c(3)); }

void note_drawn(Draw_State& d, const Vec3f& c, float radius) { d.drawn.push_back({c(1), c(2), c(3), radius}); }

void Compile_Atoms_Group(Scene& s, Draw_State& d);

// One atom's list: a sphere at every position of its orbit inside the box
// (the first position only in molecule mode).
void Compile_Scene_Atom(Scene& s, Draw_State& d, Scene_Atom_Type& a) {
  gl::new_list(fresh_list(a.list), gl::compile);
  ++d.compiled;
  material(a.colour);
  auto draw_at = [&](const Vec3f& f) {
    gl::gl_push_matrix();
    Vec3f c = Frac_To_Cart(s, f);
    note_drawn(d, c, std::fabs(a.radius) * static_cast<float>(atom_base_radius));
    translate_to(c);
    gl::gl_scale(a.radius, a.radius, a.radius);
    gl::call_list(d.sphere);
    gl::gl_pop_matrix();
  };
  if (s.Molecule_Mode) {
    draw_at(Vec3f{{a.positions(1, 1), a.positions(2, 1), a.positions(3, 1)}});
  } else {
    const auto& b = s.box;
    for (int ix = itrunc(b[0]) - 1; ix <= itrunc(b[1]) + 1; ++ix)
      for (int iy = itrunc(b[2]) - 1; iy <= itrunc(b[3]) + 1; ++iy)
        for (int iz = itrunc(b[4]) - 1; iz <= itrunc(b[5]) + 1; ++iz)
          for (int k = 1; k <= a.n; ++k) {
            Vec3f t{{a.positions(1, k) + ix, a.positions(2, k) + iy, a.positions(3, k) + iz}};
            if (Point_In_Box(s, t)) draw_at(t);
          }
  }
  gl::end_list();
}

void Compile_All_Atoms(Scene& s, Draw_State& d) {
  for (auto& a : s.atoms) Compile_Scene_Atom(s, d, a);
  Compile_Atoms_Group(s, d);
}

void Compile_Atoms_Group(Scene& s, Draw_State& d) {
  gl::new_list(fresh_list(s.atoms_group), gl::compile);
  ++d.compiled;
  for (const auto& a : s.atoms)
    if (!a.hidden) gl::call_list(a.list);
  gl::end_list();
}

void half_bond(const Scene& s, Draw_State& d, const Vec3f& from, const Vec3f& to, const Colour& c, float radius) {
  Vec3f a = Frac_To_Cart(s, from), b = Frac_To_Cart(s, to);
  note_drawn(d, a, std::fabs(radius) * bond_base_radius);
  note_drawn(d, b, std::fabs(radius) * bond_base_radius);
  Vec3f ang = Cart_Polar_Angles(Vec3f{{b(1) - a(1), b(2) - a(2), b(3) - a(3)}});
  gl::gl_push_matrix();
  translate_to(a);
  gl::gl_rotate(ang(2), 0, 0, 1);
  gl::gl_rotate(-ang(3), 0, 1, 0);
  material(c);
  gl::gl_scale(ang(1), radius, radius);
  gl::call_list(d.cylinder);
  gl::gl_pop_matrix();
}

void Compile_Bonds_Group(Scene& s, Draw_State& d);

// One bond rule's list: both halves of every bond whose ends lie in the
// box, each half in the colour of its end.
void Compile_Bond_Spec(Scene& s, Draw_State& d, Bond_Spec_Type& bond) {
  const auto& b = s.box;
  gl::new_list(fresh_list(bond.list), gl::compile);
  ++d.compiled;
  for (const auto& set : bond.sets)
    for (int ix = itrunc(b[0]) - 1; ix <= itrunc(b[1]); ++ix)
      for (int iy = itrunc(b[2]) - 1; iy <= itrunc(b[3]); ++iy)
        for (int iz = itrunc(b[4]) - 1; iz <= itrunc(b[5]); ++iz)
          for (int k = 1; k <= set.count(); ++k) {
            Vec3f p{{set.ends(1, k) + ix, set.ends(2, k) + iy, set.ends(3, k) + iz}};
            Vec3f q{{set.ends(4, k) + ix, set.ends(5, k) + iy, set.ends(6, k) + iz}};
            if (!Point_In_Box(s, p) || !Point_In_Box(s, q)) continue;
            if (p(1) == q(1) && p(2) == q(2) && p(3) == q(3)) continue;
            Vec3f m{{(p(1) + q(1)) / 2, (p(2) + q(2)) / 2, (p(3) + q(3)) / 2}};
            half_bond(s, d, p, m, set.colour1, bond.radius);
            half_bond(s, d, m, q, set.colour2, bond.radius);
          }
  gl::end_list();
}

void Compile_All_Bonds(Scene& s, Draw_State& d) {
  for (auto& bond : s.bonds) Compile_Bond_Spec(s, d, bond);
  Compile_Bonds_Group(s, d);
}

void Compile_Bonds_Group(Scene& s, Draw_State& d) {
  gl::new_list(fresh_list(s.bonds_group), gl::compile);
  ++d.compiled;
  for (const auto& bond : s.bonds)
    if (!bond.hidden) gl::call_list(bond.list);
  gl::end_list();
}

void Compile_Polyhedra_Group(Scene& s, Draw_State& d);

// One polyhedron entry's list: each centre's polyhedron list, moved to
// every cell whose copy of the centre lies in the box.
void Compile_Polyhedron_Spec(Scene& s, Draw_State& d, Polyhedron_Spec_Type& poly) {
  const auto& b = s.box;
  gl::new_list(fresh_list(poly.list), gl::compile);
  ++d.compiled;
  for (int ix = itrunc(b[0]) - 1; ix <= itrunc(b[1]); ++ix)
    for (int iy = itrunc(b[2]) - 1; iy <= itrunc(b[3]); ++iy)
      for (int iz = itrunc(b[4]) - 1; iz <= itrunc(b[5]); ++iz)
        for (const auto& r : poly.records)
          for (int k = 1; k <= r.centres.cols() && k <= static_cast<int>(r.lists.size()); ++k) {
            Vec3f t{{r.centres(1, k) + ix, r.centres(2, k) + iy, r.centres(3, k) + iz}};
            if (!Point_In_Box(s, t)) continue;
            if (k <= static_cast<int>(r.vertices.size()))
              for (const auto& v : r.vertices[static_cast<size_t>(k - 1)])
                note_drawn(d, Frac_To_Cart(s, Vec3f{{v(1) + ix, v(2) + iy, v(3) + iz}}), 0.0f);
            gl::gl_push_matrix();
            translate_to(Lattice_Point_To_Cart(s, korv::Vec3i{{ix, iy, iz}}));
            gl::call_list(r.lists[static_cast<size_t>(k - 1)]);
            gl::gl_pop_matrix();
          }
  gl::end_list();
}

void Compile_All_Polyhedra(Scene& s, Draw_State& d) {
  for (auto& poly : s.polyhedra) Compile_Polyhedron_Spec(s, d, poly);
  Compile_Polyhedra_Group(s, d);
}

void Compile_Polyhedra_Group(Scene& s, Draw_State& d) {
  gl::new_list(fresh_list(s.polyhedra_group), gl::compile);
  ++d.compiled;
  gl::gl_enable(gl::blend);
  gl::gl_blend_func(gl::src_alpha, gl::one_minus_src_alpha);
  for (const auto& poly : s.polyhedra)
    if (!poly.hidden) gl::call_list(poly.list);
  gl::gl_disable(gl::blend);
  gl::end_list();
}

// An arrow along the Cartesian vector v (components along the unit cell
// axes converted with N), centred on c shifted by the arrow offset.
void moment_arrow(const Scene& s, Draw_State& d, const Draw_Settings& set, const Vec3f& c, Vec3f m, float scale) {
  Vec3f v = m;
  if (s.has_cell)
    for (int i = 1; i <= 3; ++i) v(i) = s.cell.N(i, 1) * m(1) + s.cell.N(i, 2) * m(2) + s.cell.N(i, 3) * m(3);
  Vec3f ang = Cart_Polar_Angles(v);
  if (!(ang(1) > 1e-4f)) return;
  // A negative scale turns the arrow round.
  float len = ang(1) * scale;
  // The arrow's list starts at the offset (in lengths of the arrow): -0.5
  // centres it on the atom, 0 (ARROW_DISP) starts it there.
  float head = std::max(std::fabs(set.arrow_width), std::fabs(set.moment_radius));
  for (float f : {s.Arrow_Offset, s.Arrow_Offset + 1.0f}) {
    float k = f * len / ang(1);
    d.drawn_moments.push_back({c(1) + k * v(1), c(2) + k * v(2), c(3) + k * v(3), head});
  }
  gl::gl_push_matrix();
  translate_to(c);
  gl::gl_rotate(ang(2), 0, 0, 1);
  gl::gl_rotate(-ang(3), 0, 1, 0);
  gl::gl_scale(len, 1, 1);
  gl::call_list(d.arrow);
  gl::gl_pop_matrix();
}

void Build_Moments_List(Scene& s, Draw_State& d);

// Points of the envelope of a summed set at orbit atom o: half the scaled
// moment over one period of the modulation (201 points, the last the
// first), the path of the tip of an arrow centred on its atom.
constexpr int envelope_steps = 200;
Vec3f envelope_point(const Scene& s, const Moment_Set& ms, int o, int j) {
  Vec3f m{};
  for (const auto& t : ms.terms) {
    const Vec3f mt = Term_Moment_At(t, o, static_cast<float>(j) / envelope_steps);
    for (int i = 1; i <= 3; ++i) m(i) += mt(i);
  }
  Vec3f v = m;
  if (s.has_cell)
    for (int i = 1; i <= 3; ++i) v(i) = s.cell.N(i, 1) * m(1) + s.cell.N(i, 2) * m(2) + s.cell.N(i, 3) * m(3);
  for (int i = 1; i <= 3; ++i) v(i) *= 0.5f * ms.scale;
  return v;
}

// The envelope lists of a set, about the atom: per orbit atom the filled
// fan and, with an edge, its outline (unlit, in the edge colour).
void build_envelope_lists(const Scene& s, Moment_Set& ms, Draw_State& d) {
  const int per = ms.envelope_edge ? 2 : 1;
  const int need = ms.n_orbit() * per;
  if (ms.envelope_lists != need) {
    if (ms.envelope_lists > 0) gl::delete_lists(ms.envelope_base, ms.envelope_lists);
    ms.envelope_base = need > 0 ? gl::gen_lists(need) : 0;
    ms.envelope_lists = need;
  }
  for (int o = 1; o <= ms.n_orbit(); ++o) {
    const unsigned fill = ms.envelope_base + static_cast<unsigned>(per * (o - 1));
    gl::new_list(fill, gl::compile);
    ++d.compiled;
    gl::gl_material(gl::front_and_back, gl::ambient_and_diffuse, ms.envelope_colour.data());
    gl::gl_begin(gl::triangle_fan);
    gl::gl_vertex3(0, 0, 0);
    for (int j = 0; j <= envelope_steps; ++j) {
      const Vec3f v = envelope_point(s, ms, o, j % envelope_steps);
      gl::gl_vertex3(v(1), v(2), v(3));
    }
    gl::gl_end();
    gl::end_list();
    if (!ms.envelope_edge) continue;
    gl::new_list(fill + 1, gl::compile);
    ++d.compiled;
    gl::gl_push_attrib(gl::lighting_bit | gl::line_bit | gl::current_bit | gl::enable_bit);
    gl::gl_disable(gl::lighting);
    gl::gl_line_width(ms.edge_width);
    gl::gl_colour4(ms.edge_colour[0], ms.edge_colour[1], ms.edge_colour[2], ms.edge_colour[3]);
    gl::gl_begin(gl::line_strip);
    for (int j = 0; j <= envelope_steps; ++j) {
      const Vec3f v = envelope_point(s, ms, o, j % envelope_steps);
      gl::gl_vertex3(v(1), v(2), v(3));
    }
    gl::gl_end();
    gl::gl_pop_attrib();
    gl::end_list();
  }
}

void Build_Moment_Set_Lists(Scene& s, Draw_State& d, const Draw_Settings& set) {
  const auto& b = s.box;
  d.drawn_moments.clear();
  for (auto& ms : s.moments) {
    if (ms.list_base == 0) ms.list_base = gl::gen_lists(1);
    const bool envelope = ms.summed && ms.envelope && !ms.terms.empty();
    if (envelope) build_envelope_lists(s, ms, d);
    gl::new_list(ms.list_base, gl::compile);
    ++d.compiled;
    for (int o = 1; o <= ms.n_orbit(); ++o)
      for (int n1 = itrunc(b[0]) - 1; n1 <= itrunc(b[1]) + 1; ++n1)
        for (int n2 = itrunc(b[2]) - 1; n2 <= itrunc(b[3]) + 1; ++n2)
          for (int n3 = itrunc(b[4]) - 1; n3 <= itrunc(b[5]) + 1; ++n3) {
            Vec3f x{{ms.orbit(1, o) + n1, ms.orbit(2, o) + n2, ms.orbit(3, o) + n3}};
            if (!Point_In_Box(s, x)) continue;
            Vec3f c = Frac_To_Cart(s, x);
            korv::Vec3i n{{n1, n2, n3}};
            Vec3f sum{};
            for (const auto& t : ms.terms) {
              Vec3f m = Term_Moment(s, t, o, n);
              if (ms.summed) {
                for (int i = 1; i <= 3; ++i) sum(i) += m(i);
              } else {
                material(t.colour);
                moment_arrow(s, d, set, c, m, ms.scale);
              }
            }
            if (ms.summed && !ms.terms.empty()) {
              material(ms.terms[0].colour);
              moment_arrow(s, d, set, c, sum, ms.scale);
            }
            if (envelope) {
              const unsigned fill = ms.envelope_base + static_cast<unsigned>((ms.envelope_edge ? 2 : 1) * (o - 1));
              gl::gl_push_matrix();
              translate_to(c);
              gl::call_list(fill);
              if (ms.envelope_edge) gl::call_list(fill + 1);
              gl::gl_pop_matrix();
            }
          }
    gl::end_list();
  }
  Build_Moments_List(s, d);
}

void Build_Moments_List(Scene& s, Draw_State& d) {
  gl::new_list(fresh_list(s.moments_group), gl::compile);
  ++d.compiled;
  for (const auto& ms : s.moments)
    if (!ms.hidden) gl::call_list(ms.list_base);
  gl::end_list();
}

void Draw_Cell_Edges(Scene& s, Draw_State& d) {
  gl::new_list(fresh_list(s.cell.list), gl::compile);
  ++d.compiled;
  if (s.has_cell) {
    const auto& b = s.box;
    int x0 = 0, x1 = 0, y0 = 0, y1 = 0, z0 = 0, z1 = 0;
    // Repeated: the cells trunc(lo) ... trunc(hi) - 1 along each axis (none
    // when that is empty); else the one cell at the origin.
    if (s.cell.repeat) {
      x0 = itrunc(b[0]), x1 = itrunc(b[1]) - 1;
      y0 = itrunc(b[2]), y1 = itrunc(b[3]) - 1;
      z0 = itrunc(b[4]), z1 = itrunc(b[5]) - 1;
    }
    gl::gl_push_attrib(gl::lighting_bit | gl::line_bit | gl::current_bit | gl::enable_bit);
    gl::gl_disable(gl::lighting);
    gl::gl_line_width(s.cell.line_width);
    gl::gl_colour4(s.cell.edge_colour[0], s.cell.edge_colour[1], s.cell.edge_colour[2], s.cell.edge_colour[3]);
    // 0-A, 0-B, 0-C, A-AB, A-AC, B-AB, B-BC, C-AC, C-BC, AB-ABC, AC-ABC, BC-ABC.
    static const int edges[12][2][3] = {{{0, 0, 0}, {1, 0, 0}}, {{0, 0, 0}, {0, 1, 0}}, {{0, 0, 0}, {0, 0, 1}},
                                        {{1, 0, 0}, {1, 1, 0}}, {{1, 0, 0}, {1, 0, 1}}, {{0, 1, 0}, {1, 1, 0}},
                                        {{0, 1, 0}, {0, 1, 1}}, {{0, 0, 1}, {1, 0, 1}}, {{0, 0, 1}, {0, 1, 1}},
                                        {{1, 1, 0}, {1, 1, 1}}, {{1, 0, 1}, {1, 1, 1}}, {{0, 1, 1}, {1, 1, 1}}};
    gl::gl_begin(gl::lines);
    for (int i = x0; i <= x1; ++i)
      for (int j = y0; j <= y1; ++j)
        for (int k = z0; k <= z1; ++k)
          for (const auto& e : edges)
            for (const auto& p : e) {
              Vec3f c = Frac_To_Cart(s, Vec3f{{static_cast<float>(p[0] + i), static_cast<float>(p[1] + j),
                                               static_cast<float>(p[2] + k)}});
              if (!s.Molecule_Mode) note_drawn(d, c, 0.0f);
              gl::gl_vertex3(c(1), c(2), c(3));
            }
    gl::gl_end();
    gl::gl_pop_attrib();
  }
  gl::end_list();
}

// Three axis arrows from the axes origin in red, green and blue, each with
// its letter a, b or c at the point L along x, y or z (in a cell that is not
// orthogonal, beside the arrow's tip rather than on it); b and c are turned
// as their arrows.
void Draw_Axes(Scene& s, Draw_State& d) {
  gl::new_list(fresh_list(s.axes.list), gl::compile);
  ++d.compiled;
  if (s.has_cell) {
    Vec3f o = Frac_To_Cart(s, s.axes.origin);
    const Colour colours[3] = {{1, 0, 0, 1}, {0, 1, 0, 1}, {0, 0, 1, 1}};  // a red, b green, c blue
    const char* names[3] = {"a", "b", "c"};
    float L = s.axes.arrow_length;
    for (int i = 1; i <= 3; ++i) {
      Vec3f e{{s.cell.N(1, i), s.cell.N(2, i), s.cell.N(3, i)}};
      Vec3f ang = Cart_Polar_Angles(e);
      const Colour& colour = colours[i - 1];
      Vec3f label = o;
      label(i) += L;
      if (!s.Molecule_Mode) {
        note_drawn(d, o, 0.1f * L);
        note_drawn(d, Vec3f{{o(1) + L * e(1), o(2) + L * e(2), o(3) + L * e(3)}}, 0.1f * L);
        note_drawn(d, label, 1.5f);  // a letter 1.5 A to the em
      }
      gl::gl_material(gl::front, gl::diffuse, colour.data());
      gl::gl_push_matrix();
      translate_to(o);
      gl::gl_rotate(ang(2), 0, 0, 1);
      gl::gl_rotate(-ang(3), 0, 1, 0);
      // L long, 0.7 times as thick as the unit arrow
      gl::gl_scale(L, 0.7f, 0.7f);
      gl::gl_translate(0.5f, 0, 0);
      gl::call_list(d.axis_arrow);
      gl::gl_pop_matrix();
      gl::gl_push_matrix();
      translate_to(o);
      gl::gl_translate(i == 1 ? L : 0.0f, i == 2 ? L : 0.0f, i == 3 ? L : 0.0f);
      gl::gl_colour3(colour[0], colour[1], colour[2]);
      if (i > 1) {
        gl::gl_rotate(ang(2), 0, 0, 1);
        gl::gl_rotate(-ang(3), 0, 1, 0);
      }
      // 1.5 times the outline font's em of one unit; the kit's letters
      // are 2 units to the em, so they are halved first.
      gl::gl_scale(1.5f, 1.5f, 1.5f);
      gl::gl_scale(0.5f, 0.5f, 0.5f);
      gl::gl_text3d(names[i - 1], 102, 0);
      gl::gl_pop_matrix();
    }
  }
  gl::end_list();
}

// A unit arrow along +x from x = start: a disc closing the shaft, the
// shaft, the disc under the head and the head, as cones of GLU (along +z,
// turned to +x).  The discs face back along -x.
void arrow_geometry(float start, double disc_radius, double shaft_radius, double shaft_length, double head_radius,
                    int slices, int stacks) {
  gl::gl_push_matrix();
  gl::gl_translate(start, 0, 0);
  gl::gl_push_matrix();
  gl::gl_rotate(90, 0, 1, 0);
  gl::glu_quadric_orientation(gl::glu_inside);
  gl::glu_disk(0, disc_radius, slices, stacks);
  gl::glu_quadric_orientation(gl::glu_outside);
  gl::glu_cylinder(shaft_radius, shaft_radius, shaft_length, slices, stacks);
  gl::gl_translate(0, 0, static_cast<float>(shaft_length));
  gl::glu_quadric_orientation(gl::glu_inside);
  gl::glu_disk(0, head_radius, slices, stacks);
  gl::glu_quadric_orientation(gl::glu_outside);
  gl::glu_cylinder(head_radius, 0.005, 1.0 - shaft_length, slices, stacks);
  gl::gl_pop_matrix();
  gl::gl_pop_matrix();
}

// Translucent faces leave alpha below 1 in the colour buffer, which a
// window compositor would show through.  A black quad over the view blended
// with (1 - destination alpha, 1) keeps every colour and sets alpha to 1.
void opaque_alpha() {
  constexpr unsigned one = 1, one_minus_dst_alpha = 0x0305;
  gl::gl_push_attrib(gl::lighting_bit | gl::current_bit | gl::enable_bit);
  gl::gl_disable(gl::lighting);
  gl::gl_disable(gl::depth_test);
  gl::gl_enable(gl::blend);
  gl::gl_blend_func(one_minus_dst_alpha, one);
  gl::gl_matrix_mode(gl::projection);
  gl::gl_push_matrix();
  gl::gl_load_identity();
  gl::gl_matrix_mode(gl::modelview);
  gl::gl_push_matrix();
  gl::gl_load_identity();
  gl::gl_colour4(0, 0, 0, 1);
  gl::gl_begin(gl::quads);
  gl::gl_vertex3(-1, -1, 0);
  gl::gl_vertex3(1, -1, 0);
  gl::gl_vertex3(1, 1, 0);
  gl::gl_vertex3(-1, 1, 0);
  gl::gl_end();
  gl::gl_pop_matrix();
  gl::gl_matrix_mode(gl::projection);
  gl::gl_pop_matrix();
  gl::gl_matrix_mode(gl::modelview);
  gl::gl_blend_func(gl::src_alpha, gl::one_minus_src_alpha);
  gl::gl_pop_attrib();
}

// The draw passes of the redraw.  Their lists were compiled again before
// the projection was set (Update_Scene_Lists), since the projection's
// extent follows what the lists draw; here each calls its group list.
void Draw_Atoms(const Scene& s) { gl::call_list(s.atoms_group); }
void Draw_Bonds(const Scene& s) { gl::call_list(s.bonds_group); }
void Draw_Moments(const Scene& s) { gl::call_list(s.moments_group); }
void Draw_Polyhedra(const Scene& s) { gl::call_list(s.polyhedra_group); }

}  // namespace

std::array<int, 4> Scene_Viewport(int width, int height) {
  int side = std::max(width, height);
  return {0, (std::min(width, height) - side) / 2, side, side};
}

namespace {
int slices(const Draw_Settings& set) { return std::clamp(set.coarse ? 6 : set.quality, 6, 60); }
// A bond cylinder while dragging is a flat band of two slices.
int cylinder_slices(const Draw_Settings& set) { return set.coarse ? 2 : slices(set); }
// The axis arrows keep one tessellation whatever the quality.
constexpr int axis_arrow_slices = 15;
}  // namespace

void Build_Atom_Sphere_List(Draw_State& d, const Draw_Settings& set) {
  const int q = slices(set);
  gl::new_list(fresh_list(d.sphere), gl::compile);
  gl::glu_quadric_orientation(gl::glu_outside);
  gl::glu_sphere(atom_base_radius, q, q);
  gl::end_list();
}

// The bond cylinder: length 1 along +x from the origin, radius of the base
// bond, closed at both ends by discs facing -x.
void Build_Bond_Cylinder_List(Draw_State& d, const Draw_Settings& set) {
  const int q = cylinder_slices(set);
  gl::new_list(fresh_list(d.cylinder), gl::compile);
  gl::gl_push_matrix();
  gl::gl_rotate(90, 0, 1, 0);
  gl::glu_quadric_orientation(gl::glu_inside);
  gl::glu_disk(0, bond_base_radius, q, 1);
  gl::glu_quadric_orientation(gl::glu_outside);
  gl::glu_cylinder(bond_base_radius, bond_base_radius, 1.0, q, 1);
  gl::gl_translate(0, 0, 1);
  gl::glu_quadric_orientation(gl::glu_inside);
  gl::glu_disk(0, bond_base_radius, q, 1);
  gl::gl_pop_matrix();
  gl::end_list();
}

// The moment arrow: from the start offset, shaft and head of the settings.
void Build_Moment_Arrow_List(Draw_State& d, const Draw_Settings& set) {
  gl::new_list(fresh_list(d.arrow), gl::compile);
  arrow_geometry(d.arrow_start, set.moment_radius, set.moment_radius, set.shaft_fraction, set.arrow_width, slices(set), 1);
  gl::end_list();
}

// The axis arrow from -0.5 to 0.5: the disc closing its shaft (0.05) is
// smaller than the shaft (0.07).
void Build_Axis_Arrow_List(Draw_State& d, const Draw_Settings&) {
  gl::new_list(fresh_list(d.axis_arrow), gl::compile);
  arrow_geometry(-0.5f, 0.05, 0.07, 0.7, 0.27, axis_arrow_slices, 1);
  gl::end_list();
}

void Build_Primitive_Lists(Draw_State& d, const Draw_Settings& set) {
  Build_Atom_Sphere_List(d, set);
  Build_Bond_Cylinder_List(d, set);
  Build_Moment_Arrow_List(d, set);
  Build_Axis_Arrow_List(d, set);
  d.built = true;
}

namespace {
void build_quality_lists(Draw_State& d, const Draw_Settings& set) {
  if (!d.built) {
    Build_Primitive_Lists(d, set);
    return;
  }
  Build_Atom_Sphere_List(d, set);
  Build_Moment_Arrow_List(d, set);
  Build_Bond_Cylinder_List(d, set);
}
}  // namespace

void Set_Low_Quality(Draw_State& d, Draw_Settings& set) {
  set.coarse = true;
  build_quality_lists(d, set);
}

void Set_High_Quality(Draw_State& d, Draw_Settings& set) {
  set.coarse = false;
  build_quality_lists(d, set);
}

void Set_Coarse_Arrows(Draw_State& d, Draw_Settings& set) { Set_Low_Quality(d, set); }
void Restore_Arrow_Quality(Draw_State& d, Draw_Settings& set) { Set_High_Quality(d, set); }

Vec3f Trackball_Point(int x, int y, int width, int height) {
  const float w = static_cast<float>(std::max(width, 1)), h = static_cast<float>(std::max(height, 1));
  const float nx = x < 0 ? -1.0f : x > width ? 1.0f : (2.0f * static_cast<float>(x) - w) / w;
  const float ny = y < 0 ? 1.0f : y > height ? -1.0f : (h - 2.0f * static_cast<float>(y)) / h;
  const float r = std::sqrt(nx * nx + ny * ny);
  if (r > 1.0f) return Vec3f{{nx / r, ny / r, 0.0f}};
  return Vec3f{{nx, ny, std::sqrt(std::max(0.0f, 1.0f - nx * nx - ny * ny))}};
}

Quaternion Trackball_Rotation(const Vec3f& start, const Vec3f& now) {
  const Vec3f chord{{start(1) - now(1), start(2) - now(2), start(3) - now(3)}};
  const float g = std::sqrt(chord(1) * chord(1) + chord(2) * chord(2) + chord(3) * chord(3));
  const Vec3f axis{{start(2) * now(3) - start(3) * now(2), start(3) * now(1) - start(1) * now(3),
                    start(1) * now(2) - start(2) * now(1)}};
  const float len = std::sqrt(axis(1) * axis(1) + axis(2) * axis(2) + axis(3) * axis(3));
  // Opposite points have no axis: no turn rather than a guessed one.
  if (g <= 1e-8f || len <= 1e-8f) return Quaternion_Identity();
  const float half = 112.5f * g * static_cast<float>(std::numbers::pi) / 360.0f;
  const float s = std::sin(half) / len;
  return Quaternion{{std::cos(half), axis(1) * s, axis(2) * s, axis(3) * s}};
}

void Pan_Scene(Draw_Settings& set, int x_old, int y_old, int x_new, int y_new) {
  set.pan_x += x_new - x_old;
  set.pan_y += y_old - y_new;
}

void Set_Graphic_Quality(Draw_State& d, Draw_Settings& set, int q) {
  if (q < 6 || q > 60) return;
  set.quality = q;
  build_quality_lists(d, set);
}

// p is the head's length in percent of the arrow.
void Set_Arrow_Length(Draw_State& d, Draw_Settings& set, int p) {
  if (p < 5 || p > 95) return;
  set.shaft_fraction = static_cast<float>(100 - p) / 100.0f;
  Build_Moment_Arrow_List(d, set);
}

void Set_Arrow_Width(Draw_State& d, Draw_Settings& set, int p) {
  if (p <= 4 || static_cast<float>(p) / 100.0f < set.moment_radius) return;
  set.arrow_width = static_cast<float>(p) / 100.0f;
  Build_Moment_Arrow_List(d, set);
}

void Set_Moment_Radius(Draw_State& d, Draw_Settings& set, int p) {
  if (p < 5) return;
  set.moment_radius = static_cast<float>(p) / 100.0f;
  Build_Moment_Arrow_List(d, set);
}

void Update_Scene_Lists(Scene& s, Draw_State& d, const Draw_Settings& set, bool force) {
  d.compiled = 0;
  Ensure_Scene_Box(s);
  bool frame = s.box_changed || s.cell_changed || s.group_changed;
  if (d.arrow_start != s.Arrow_Offset) {
    // The arrows of this file start at its offset.
    d.arrow_start = s.Arrow_Offset;
    if (d.built) Build_Moment_Arrow_List(d, set);
  }
  if (!d.built) Build_Primitive_Lists(d, set);
  if (s.group_changed || s.objects_stale || force)
    for (auto& a : s.atoms) Update_Atom_Positions(s, a);
  // Bonds and polyhedra follow the atoms, the cell and the group.
  if (s.group_changed || s.cell_changed || s.objects_stale || force) {
    Search_All_Bonds(s);
    Rebuild_All_Polyhedra(s);
    s.objects_stale = false;
    frame = true;
  }
  if (frame || force || s.atoms_group == 0) {
    d.drawn.clear();
    Draw_Cell_Edges(s, d);
    Draw_Axes(s, d);
    Compile_All_Atoms(s, d);
    Compile_All_Bonds(s, d);
    Build_Moment_Set_Lists(s, d, set);
    Compile_All_Polyhedra(s, d);
  } else if (s.moments_changed) {
    Rebuild_Moment_Sets(s, d, set);
  }
  s.moments_changed = false;
}

void Rebuild_Moment_Sets(Scene& s, Draw_State& d, const Draw_Settings& set) { Build_Moment_Set_Lists(s, d, set); }

double Scene_Half_Range(const Scene& s, const Draw_Settings& set) { return static_cast<double>(set.zoom) * s.size; }

void Draw_Scene(Scene& s, Draw_State& d, const Draw_Settings& set, int width, int height, bool swap) {
  Update_Scene_Lists(s, d, set);
  gl::gl_clear_colour(s.clear_colour[0], s.clear_colour[1], s.clear_colour[2], s.clear_colour[3]);
  const float specular[4] = {set.specular[0], set.specular[1], set.specular[2], 1};
  gl::gl_material(gl::front, gl::specular, specular);
  gl::gl_material(gl::front, gl::shininess, static_cast<float>(std::clamp(set.shininess, 0, 128)));
  auto vp = Scene_Viewport(width, height);
  gl::gl_viewport(vp[0] + set.pan_x, vp[1] + set.pan_y, vp[2], vp[3]);
  gl::gl_matrix_mode(gl::projection);
  gl::gl_load_identity();
  double e = Scene_Half_Range(s, set);
  gl::gl_ortho(-e, e, -e, e, -10 * e, 10 * e);
  gl::gl_matrix_mode(gl::modelview);
  gl::gl_load_identity();
  gl::gl_clear(gl::colour_buffer_bit | gl::depth_buffer_bit);
  gl::gl_enable(gl::depth_test);
  gl::gl_enable(gl::lighting);
  gl::gl_enable(gl::light0);
  gl::gl_enable(gl::normalize);
  // A directional lamp (w = 0) in eye coordinates.
  const float ambient[4] = {set.light_ambient[0], set.light_ambient[1], set.light_ambient[2], 1};
  const float colour[4] = {set.light_diffuse[0], set.light_diffuse[1], set.light_diffuse[2], 1};
  const float light[4] = {set.light_position[0], set.light_position[1], set.light_position[2], 0};
  gl::gl_light(gl::light0, gl::ambient, ambient);
  gl::gl_light(gl::light0, gl::diffuse, colour);
  gl::gl_light(gl::light0, gl::position, light);
  float m[16];
  Quaternion_To_Matrix(s.View_Quaternion, m);
  gl::gl_mult_matrix(m);
  gl::gl_translate(-s.centre(1), -s.centre(2), -s.centre(3));
  if (!s.Molecule_Mode) {
    if (s.has_cell && !s.cell.hidden) gl::call_list(s.cell.list);
    if (s.has_cell && !s.axes.hidden) gl::call_list(s.axes.list);
  }
  Draw_Atoms(s);
  Draw_Bonds(s);
  Draw_Moments(s);
  Draw_Polyhedra(s);
  opaque_alpha();
  if (swap) gl::gl_swap();
  s.box_changed = s.cell_changed = s.group_changed = false;
}

void Reset_View_Matrices(Scene& s) { s.View_Quaternion = Quaternion_Identity(); }

void Init_Scene(Scene& s) {
  gl::gl_read_buffer(gl::back);
  gl::gl_draw_buffer(gl::back);
  Reset_View_Matrices(s);
  gl::gl_enable(gl::depth_test);
  gl::gl_shade_model(gl::smooth);
  gl::gl_enable(gl::lighting);
  gl::gl_enable(gl::light0);
  gl::gl_enable(gl::line_smooth);
  gl::gl_enable(gl::blend);
  gl::gl_enable(gl::normalize);
  gl::gl_blend_func(gl::src_alpha, gl::one_minus_src_alpha);
}

}  // namespace lattiview
