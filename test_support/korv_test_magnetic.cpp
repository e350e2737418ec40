#include "korv_test_magnetic.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>

#include "korv_text.h"

namespace korv::test {

int q48(float x) { return ((static_cast<int>(std::lround(x * 48.0f)) % 48) + 48) % 48; }

Magnetic_Op_Key magnetic_op_key(const Mat3i& r, const Vec3f& t, const Mat3i& m) {
  return Magnetic_Op_Key{std::vector<int>(r.e.begin(), r.e.end()), q48(t(1)), q48(t(2)), q48(t(3)),
                         std::vector<int>(m.e.begin(), m.e.end())};
}

std::set<Magnetic_Op_Key> magnetic_op_set(const Magnetic_Space_Group_Type& g) {
  std::set<Magnetic_Op_Key> s;
  for (int k = 1; k <= g.multiplicity; ++k)
    s.insert(magnetic_op_key(g.ops(k).Rotation, g.ops(k).Translation, g.mag_ops(k).rotation));
  return s;
}

std::string magnetic_closure_fault(const Magnetic_Space_Group_Type& g, bool by_phase) {
  // Rotation, translation in 48ths, then the moment matrix or the time
  // inversion (the rest zero).
  using Key = std::array<int, 21>;
  auto key = [by_phase](const Mat3i& r, const Vec3f& t, const Mat3i& m, int s) {
    Key k{};
    for (size_t i = 0; i < 9; ++i) k[i] = r.e[i];
    for (int i = 1; i <= 3; ++i) k[8 + static_cast<size_t>(i)] = q48(t(i));
    if (by_phase) {
      k[12] = s;
    } else {
      for (size_t i = 0; i < 9; ++i) k[12 + i] = m.e[i];
    }
    return k;
  };
  auto mul = [](const Mat3i& a, const Mat3i& b) {
    Mat3i c{};
    for (int i = 1; i <= 3; ++i)
      for (int j = 1; j <= 3; ++j)
        for (int k = 1; k <= 3; ++k) c(i, j) += a(i, k) * b(k, j);
    return c;
  };
  auto phase = [&g](int k) { return static_cast<int>(std::lround(g.mag_ops(k).phase)); };
  std::vector<Key> keys;
  keys.reserve(static_cast<size_t>(g.multiplicity));
  for (int k = 1; k <= g.multiplicity; ++k)
    keys.push_back(key(g.ops(k).Rotation, g.ops(k).Translation, g.mag_ops(k).rotation, phase(k)));
  std::sort(keys.begin(), keys.end());
  if (std::adjacent_find(keys.begin(), keys.end()) != keys.end()) return "repeated operator";
  for (int a = 1; a <= g.multiplicity; ++a) {
    const Mat3i& ra = g.ops(a).Rotation;
    for (int b = 1; b <= g.multiplicity; ++b) {
      Vec3f t = g.ops(a).Translation;
      for (int i = 1; i <= 3; ++i)
        for (int j = 1; j <= 3; ++j) t(i) += static_cast<float>(ra(i, j)) * g.ops(b).Translation(j);
      const Key p = key(mul(ra, g.ops(b).Rotation), t, mul(g.mag_ops(a).rotation, g.mag_ops(b).rotation),
                        phase(a) * phase(b));
      if (!std::binary_search(keys.begin(), keys.end(), p))
        return "product " + std::to_string(a) + " x " + std::to_string(b) + " missing";
    }
  }
  return "";
}

std::set<Magnetic_Op_Phase_Key> magnetic_op_phase_set(const Magnetic_Space_Group_Type& g) {
  std::set<Magnetic_Op_Phase_Key> s;
  for (int k = 1; k <= g.multiplicity; ++k) {
    std::vector<int> r(g.ops(k).Rotation.e.begin(), g.ops(k).Rotation.e.end());
    std::vector<int> m(g.mag_ops(k).rotation.e.begin(), g.mag_ops(k).rotation.e.end());
    std::vector<int> t;
    for (int i = 1; i <= 3; ++i) t.push_back(q48(g.ops(k).Translation(i)));
    s.insert({r, t, static_cast<int>(std::lround(g.mag_ops(k).phase)), m});
  }
  return s;
}

Magnetic_Space_Group_Type magnetic_group_from_ops(const std::vector<Magnetic_Op_In>& ops) {
  Magnetic_Space_Group_Type g;
  g.multiplicity = static_cast<int>(ops.size());
  g.ops = Array1<Sym_Oper_Type>(g.multiplicity);
  g.mag_ops = Array1<Magnetic_Oper_Type>(g.multiplicity);
  g.op_symbols = Array1<std::string>(g.multiplicity, blank_text(40));
  g.mag_op_symbols = Array1<std::string>(g.multiplicity, blank_text(40));
  for (int k = 1; k <= g.multiplicity; ++k) {
    const Magnetic_Op_In& o = ops[static_cast<size_t>(k - 1)];
    const Mat3i& r = o.r;
    const int d = r(1, 1) * (r(2, 2) * r(3, 3) - r(2, 3) * r(3, 2)) -
                  r(1, 2) * (r(2, 1) * r(3, 3) - r(2, 3) * r(3, 1)) + r(1, 3) * (r(2, 1) * r(3, 2) - r(2, 2) * r(3, 1));
    g.ops(k).Rotation = r;
    g.ops(k).Translation = o.t;
    Mat3i m = r;
    for (int& v : m.e) v *= o.s * d;
    g.mag_ops(k).rotation = m;
    g.mag_ops(k).phase = static_cast<float>(o.s);
  }
  return g;
}

}  // namespace korv::test
