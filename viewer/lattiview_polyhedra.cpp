#include "lattiview_polyhedra.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "korv_gl.h"
#include "korv_text.h"
#include "lattiview_atoms.h"
#include "lattiview_bonds.h"
#include "lattiview_hull.h"

namespace lattiview {

namespace {

void delete_record_lists(Polyhedron_Type& p) {
  for (unsigned l : p.lists)
    if (l != 0) korv::gl::delete_lists(l, 1);
  p.lists.clear();
}

// The neighbour buffer of one centre holds 1000 corners; a bond window wide
// enough to give more keeps the 1000 nearest.
constexpr size_t max_polyhedron_vertices = 1000;

// The corners (fractional) cut to the nearest max_polyhedron_vertices to the
// centre (x, y, z), by Cartesian distance.
void keep_nearest(const Scene& s, float x, float y, float z, std::vector<Vec3f>& corners) {
  if (corners.size() <= max_polyhedron_vertices) return;
  const int m = static_cast<int>(corners.size());
  Array2<float> frac(3, m + 1);
  for (int j = 1; j <= m; ++j)
    for (int q = 1; q <= 3; ++q) frac(q, j) = corners[static_cast<size_t>(j - 1)](q);
  frac(1, m + 1) = x;
  frac(2, m + 1) = y;
  frac(3, m + 1) = z;
  const Array2<float> cart = Frac_To_Cart_List(s, frac, m + 1);
  std::vector<std::pair<float, int>> by_distance(static_cast<size_t>(m));
  for (int j = 1; j <= m; ++j) {
    float d2 = 0.0f;
    for (int q = 1; q <= 3; ++q) d2 += (cart(q, j) - cart(q, m + 1)) * (cart(q, j) - cart(q, m + 1));
    by_distance[static_cast<size_t>(j - 1)] = {d2, j - 1};
  }
  std::partial_sort(by_distance.begin(), by_distance.begin() + max_polyhedron_vertices, by_distance.end());
  std::vector<Vec3f> kept;
  kept.reserve(max_polyhedron_vertices);
  for (size_t k = 0; k < max_polyhedron_vertices; ++k) kept.push_back(corners[static_cast<size_t>(by_distance[k].second)]);
  corners = std::move(kept);
}

}  // namespace

bool Build_Polyhedra(const Scene& s, std::string_view label, std::vector<Polyhedron_Type>& polyhedra,
                     bool draw_edges, const std::array<float, 3>& edge_colour, float line_width,
                     const Colour* face_colour, bool compile_lists) {
  polyhedra.clear();
  // The polyhedra are those of the atoms of this label; a species name
  // that no atom carries as its label gives none.
  auto atoms = Collect_Atoms_By_Label(s, label);
  if (atoms.empty()) return false;
  std::string key = korv::fixed_text(label, 10);
  std::vector<Bond_Set_Type> sets = Collect_Bond_Sets(s, key);
  bool any_rule = !sets.empty();
  // The symbol's rules once per atom: atoms of one symbol repeat them (a
  // repeated corner leaves the hull as it is).
  for (const auto* a : atoms) {
    auto more = Collect_Bond_Sets(s, korv::fixed_text(a->symbol, 10));
    any_rule = any_rule || !more.empty();
    sets.insert(sets.end(), more.begin(), more.end());
  }
  if (!any_rule) return false;
  bool found = false;
  std::vector<Vec3f> buffer;
  korv::Array2<float> frac;
  for (const auto* a : atoms) {
    Polyhedron_Type p;
    p.face_colour = face_colour ? *face_colour : a->colour;
    p.edge_colour = edge_colour;
    p.line_width = line_width;
    p.draw_edges = draw_edges;
    p.centres = Array2<float>(3, a->n);
    p.vertices.resize(static_cast<size_t>(a->n));
    for (int i = 1; i <= a->n; ++i) {
      for (int c = 1; c <= 3; ++c) p.centres(c, i) = a->positions(c, i);
      buffer.clear();
      for (const auto& bs : sets)
        for (int k = 1; k <= bs.count(); ++k) {
          Vec3f d{{bs.ends(1, k) - a->positions(1, i), bs.ends(2, k) - a->positions(2, i),
                   bs.ends(3, k) - a->positions(3, i)}};
          if (Cart_Norm(d) < 1.0e-5f) buffer.push_back(Vec3f{{bs.ends(4, k), bs.ends(5, k), bs.ends(6, k)}});
        }
      keep_nearest(s, a->positions(1, i), a->positions(2, i), a->positions(3, i), buffer);
      found = !buffer.empty();  // the last centre handled decides
      p.vertices[static_cast<size_t>(i - 1)] = buffer;
      if (!compile_lists) continue;
      unsigned list = korv::gl::gen_lists(1);
      p.lists.push_back(list);
      korv::gl::new_list(list, korv::gl::compile);
      int m = static_cast<int>(buffer.size());
      frac = korv::Array2<float>(3, m);
      for (int j = 1; j <= m; ++j)
        for (int q = 1; q <= 3; ++q) frac(q, j) = buffer[static_cast<size_t>(j - 1)](q);
      Draw_Convex_Hull(Frac_To_Cart_List(s, frac, m), p.face_colour, draw_edges, edge_colour, line_width);
      korv::gl::end_list();
    }
    polyhedra.push_back(std::move(p));
  }
  if (!found) {
    for (auto& p : polyhedra) delete_record_lists(p);
    polyhedra.clear();
  }
  return found;
}

bool Add_Polyhedron_Spec(Scene& s, std::string_view label, bool hidden, const Colour* colour, bool edge,
                          const std::array<float, 3>& edge_colour, float edge_width) {
  Polyhedron_Spec_Type rule;
  rule.label = korv::fixed_text(label, 10);
  rule.hidden = hidden;
  rule.colour_given = colour != nullptr;
  if (colour) rule.colour = *colour;
  rule.edges = edge;
  rule.edge_colour = edge_colour;
  rule.line_width = edge_width;
  if (!Build_Polyhedra(s, rule.label, rule.records, edge, edge_colour, edge_width, colour)) return false;
  s.polyhedra.push_back(std::move(rule));
  return true;
}

void Rebuild_All_Polyhedra(Scene& s) {
  for (auto& p : s.polyhedra) {
    for (auto& r : p.records) delete_record_lists(r);
    Build_Polyhedra(s, p.label, p.records, p.edges, p.edge_colour, p.line_width,
                    p.colour_given ? &p.colour : nullptr);
  }
}

void Clear_Polyhedron_Specs(Scene& s) {
  for (auto& p : s.polyhedra)
    for (auto& r : p.records) delete_record_lists(r);
  s.polyhedra.clear();
}

void Delete_Polyhedron_Spec(Scene& s, int n) {
  if (n < 1 || n > static_cast<int>(s.polyhedra.size())) return;
  for (auto& r : s.polyhedra[static_cast<size_t>(n - 1)].records) delete_record_lists(r);
  s.polyhedra.erase(s.polyhedra.begin() + (n - 1));
}

void Write_Poly_Lines(const Scene& s, std::string& out) {
  // One line per record, with the record's face colour; the edges, their
  // colour and width are not written.
  const auto line = [&](const Polyhedron_Spec_Type& p, const Colour* colour) {
    out += "POLY " + Label_Field(p.label);
    if (colour) {
      out += " COLOR";
      for (float c : *colour) out += fmt_real(c, 6, 3);
    }
    out += p.hidden ? " NODISPLAY" : "          ";
    out += '\n';
  };
  for (const auto& p : s.polyhedra) {
    for (const auto& r : p.records) line(p, &r.face_colour);
    // a rule whose atoms are gone keeps its line, with the colour it was given
    if (p.records.empty()) line(p, p.colour_given ? &p.colour : nullptr);
  }
}

}  // namespace lattiview
