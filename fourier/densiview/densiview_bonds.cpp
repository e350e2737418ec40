/*
 * Turns a bond list into a centred stick model in Cartesian coordinates. Read_Bond_List checks
 * each atom line against the map while filling a local model, which replaces the caller's only
 * once the whole file has passed. Reset_Model_View then derives positions and view box from the
 * fractional coordinates. Rotate_Model turns those positions in place, so successive turns add up
 * until Reset_Model_View builds them afresh.
 */
#include "densiview_bonds.h"

#include <algorithm>
#include <cmath>
#include <vector>
#include <sstream>

#include "fourier_text.h"
#include "korv_crystallographic_symmetry.h"
#include "korv_io_units.h"
#include "korv_string_utilities_records.h"

namespace densiview {

bool Read_Bond_List(const std::string& file, const Map_Data& map, Bond_Model& model, Map_View& view,
                    std::string& message) {
  message.clear();
  std::istringstream in;
  korv::io::open_text_stream(file, in);
  // The result is true with an empty message here too, so it does not tell the caller whether a
  // model was loaded.
  if (!in) return true;
  std::vector<std::string> lines;
  for (std::string l; std::getline(in, l);) {
    if (!l.empty() && l.back() == '\r') l.pop_back();
    lines.push_back(l);
  }
  if (lines.size() < 2) return true;
  // Atom lines with their line numbers in the file.
  std::vector<std::pair<int, std::string>> atoms;
  for (size_t i = 0; i < lines.size(); ++i) {
    const std::string l = fourier::Left_Adjusted(lines[i]);
    if (l.empty() || l[0] == '!') continue;
    atoms.emplace_back(static_cast<int>(i + 1), l);
  }
  const int n = static_cast<int>(atoms.size());
  Bond_Model m;
  m.N_Bond_Atoms = n;
  m.Bond_Rec = korv::Array2<int>(12, n, 0);
  m.Bond_Frac = korv::Array2<float>(3, n, 0.0f);
  for (int p = 1; p <= n; ++p) {
    const auto& [line_no, text] = atoms[static_cast<size_t>(p - 1)];
    const std::string where = " in line " + std::to_string(line_no) + " of " + file;
    fourier::Numbers v;
    const int c = fourier::Read_Numbers(text, v);
    // Numbers are taken as whole ones (1.5 is 1); a line longer than the
    // numbers read is read to them.
    korv::init_err_string();
    if (c < 3) {
      message = "Atom number, operator and number of bonds expected" + where;
      return false;
    }
    const int atom = v.whole(1), op = v.whole(2), bonds = v.whole(3);
    if (atom < 1 || atom > map.Atoms.natoms) {
      message = "Atom number " + std::to_string(atom) + " is not in the atom list" + where;
      return false;
    }
    if (op < 1 || op > map.SpG.Multiplicity) {
      message = "Symmetry operator " + std::to_string(op) + " is not in the space group" + where;
      return false;
    }
    // The bonded places start at row 3, so ten of them end at row 12, the last one of Bond_Rec.
    if (bonds < 0 || bonds > Max_Bonds) {
      message = "At most 10 bonds per atom" + where;
      return false;
    }
    if (c < bonds + 3) {  // (numbers after the bonded atoms are passed over)
      message = std::to_string(bonds) + " bonded atoms expected" + where;
      return false;
    }
    m.Bond_Rec(1, p) = atom;
    m.Bond_Rec(2, p) = bonds;
    for (int b = 1; b <= bonds; ++b) {
      const int to = v.whole(3 + b);
      // The atom lines were all collected first, so a bond may point to a line further down.
      if (to < 1 || to > n) {
        message = "Bonded atom " + std::to_string(to) + " is not in the file" + where;
        return false;
      }
      m.Bond_Rec(2 + b, p) = to;
    }
    const korv::Vec3f x = korv::applyso(map.SpG.SymOp(op), map.Atoms.atom(atom).x);
    for (int i = 1; i <= 3; ++i) m.Bond_Frac(i, p) = x(i);
  }
  model = std::move(m);
  Reset_Model_View(map, model, view);
  model.Bond_Model_On = true;
  return true;
}

void Reset_Model_View(const Map_Data& map, Bond_Model& model, Map_View& view) {
  const int n = model.N_Bond_Atoms;
  // Rebuilding from Bond_Frac drops any turn made so far.
  model.Bond_Cart = korv::Array2<float>(3, n, 0.0f);
  model.Bond_Centre = {};
  // Without atoms the loops below would leave the 1e30 start values in the view box.
  if (n <= 0) return;
  for (int p = 1; p <= n; ++p) {
    const korv::Vec3f c =
        Frac_To_Cart(map.Cell, korv::Vec3f{{model.Bond_Frac(1, p), model.Bond_Frac(2, p), model.Bond_Frac(3, p)}});
    for (int i = 1; i <= 3; ++i) {
      const float x = std::fabs(c(i)) <= 1e-4f ? 0.0f : c(i);
      model.Bond_Cart(i, p) = x;
      model.Bond_Centre(i) += x / static_cast<float>(n);
    }
  }
  // The centre is complete only after the first loop, so shifting and measuring need a second one.
  korv::Vec<float, 2> lo{{1e30f, 1e30f}}, hi{{-1e30f, -1e30f}};
  for (int p = 1; p <= n; ++p)
    for (int i = 1; i <= 3; ++i) {
      model.Bond_Cart(i, p) -= model.Bond_Centre(i);
      if (i <= 2) {
        lo(i) = std::min(lo(i), model.Bond_Cart(i, p));
        hi(i) = std::max(hi(i), model.Bond_Cart(i, p));
      }
    }
  for (int i = 1; i <= 2; ++i) {
    // For x from -0.4 to 2 the width is 2.4 and the margin 0.48.
    const float w = 0.2f * std::fabs(hi(i) - lo(i));
    view.Box_Lo(i) = lo(i) - w;
    view.Box_Hi(i) = hi(i) + w;
  }
}

void Rotate_Model(const korv::Mat3f& axes, Bond_Model& model, korv::Array2<float>& mesh, int n_mesh) {
  const auto turn = [&](float& x, float& y, float& z) {
    // The old values are kept because x is overwritten before y and z are worked out from it.
    const float a = x, b = y, c = z;
    x = a * axes(1, 1) + b * axes(1, 2) + c * axes(1, 3);
    y = a * axes(2, 1) + b * axes(2, 2) + c * axes(2, 3);
    z = a * axes(3, 1) + b * axes(3, 2) + c * axes(3, 3);
  };
  if (model.Bond_Model_On)
    for (int p = 1; p <= model.N_Bond_Atoms; ++p) turn(model.Bond_Cart(1, p), model.Bond_Cart(2, p), model.Bond_Cart(3, p));
  const int n = std::min(n_mesh, mesh.extent(2));
  // Further rows, such as a fourth one, are not touched.
  if (mesh.extent(1) < 3) return;
  for (int p = 1; p <= n; ++p) turn(mesh(1, p), mesh(2, p), mesh(3, p));
}

}  // namespace densiview
