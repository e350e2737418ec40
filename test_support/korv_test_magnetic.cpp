/*
 * Turns the operators of a magnetic group into integer keys, so that groups can be compared as
 * sets and tested for closure without comparing floats. Translations pass through q48, which makes
 * values a whole lattice step apart equal; rotations and moment matrices are taken entry by entry.
 * The closure test packs the same data into fixed byte arrays and looks up each product among
 * them, while magnetic_group_from_ops goes the other way and builds a group record from a plain
 * list. Operators count from 1 in the group records and from 0 in the vectors.
 */
#include "korv_test_magnetic.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <string>

#include "korv_text.h"

namespace korv::test {

// The remainder of a negative number is negative or zero in C++, hence the + 48 and second % 48:
// -0.25 gives -12, then 36, the same as 0.75. Rounding comes first, so 0.3333 gives 16, and
// 0.99999 gives 48, which wraps to 0.
int q48(float x) { return ((static_cast<int>(std::lround(x * 48.0f)) % 48) + 48) % 48; }

Magnetic_Op_Key magnetic_op_key(const Mat3i& r, const Vec3f& t, const Mat3i& m) {
  return Magnetic_Op_Key{std::vector<int>(r.e.begin(), r.e.end()), q48(t(1)), q48(t(2)), q48(t(3)),
                         std::vector<int>(m.e.begin(), m.e.end())};
}

// A set drops repeats, so a result smaller than the multiplicity means that the group lists an
// operator twice.
std::set<Magnetic_Op_Key> magnetic_op_set(const Magnetic_Space_Group_Type& g) {
  std::set<Magnetic_Op_Key> s;
  for (int k = 1; k <= g.multiplicity; ++k)
    s.insert(magnetic_op_key(g.ops(k).Rotation, g.ops(k).Translation, g.mag_ops(k).rotation));
  return s;
}

std::string magnetic_closure_fault(const Magnetic_Space_Group_Type& g, bool by_phase) {
  // The operators as plain arrays (matrices by columns, as Mat3i keeps
  // them): the loops below run over every pair of every database group,
  // also in the bounds-checked sanitizer build.
  struct Op {
    int r[9], m[9], s;
    float t[3];
  };
  const int n = g.multiplicity;
  std::vector<Op> ops(static_cast<size_t>(n));
  for (int k = 1; k <= n; ++k) {
    Op& o = ops[static_cast<size_t>(k - 1)];
    const int* r = g.ops(k).Rotation.data();
    const int* m = g.mag_ops(k).rotation.data();
    const float* t = g.ops(k).Translation.data();
    std::copy(r, r + 9, o.r);
    std::copy(m, m + 9, o.m);
    std::copy(t, t + 3, o.t);
    o.s = static_cast<int>(std::lround(g.mag_ops(k).phase));
  }
  // Rotation, translation in 48ths, then the moment matrix or the time
  // inversion (the rest zero), each entry a byte; compared as bytes.
  using Key = std::array<unsigned char, 21>;
  bool in_range = true;
  // The offset maps -1, 0 and 1 to 127, 128 and 129, so the unsigned byte order of memcmp agrees
  // with the numeric order.
  auto byte = [&in_range](int v) {
    if (v < -128 || v > 127) in_range = false;
    return static_cast<unsigned char>(v + 128);
  };
  auto key = [&](const int* r, const float* t, const int* m, int s) {
    // Zeroed first because by_phase fills only byte 12 of the last nine: bytes 13 to 20 must agree
    // between keys for equal operators to match.
    Key k{};
    for (size_t i = 0; i < 9; ++i) k[i] = byte(r[i]);
    for (size_t i = 0; i < 3; ++i) k[9 + i] = byte(q48(t[i]));
    if (by_phase) {
      k[12] = byte(s);
    } else {
      for (size_t i = 0; i < 9; ++i) k[12 + i] = byte(m[i]);
    }
    return k;
  };
  auto less = [](const Key& a, const Key& b) { return std::memcmp(a.data(), b.data(), a.size()) < 0; };
  // c = a b, 3 x 3 by columns.
  auto mul = [](const int* a, const int* b, int* c) {
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) {
        int sum = 0;
        for (int k = 0; k < 3; ++k) sum += a[i + 3 * k] * b[k + 3 * j];
        c[i + 3 * j] = sum;
      }
  };
  std::vector<Key> keys;
  keys.reserve(static_cast<size_t>(n));
  for (const Op& o : ops) keys.push_back(key(o.r, o.t, o.m, o.s));
  std::sort(keys.begin(), keys.end(), less);
  // Equal keys are neighbours after the sort, so a key that is not strictly greater than the one
  // before it is a repeat.
  for (size_t k = 1; k < keys.size(); ++k)
    if (!less(keys[k - 1], keys[k])) return "repeated operator";
  for (int a = 1; a <= n; ++a) {
    const Op& oa = ops[static_cast<size_t>(a - 1)];
    for (int b = 1; b <= n; ++b) {
      const Op& ob = ops[static_cast<size_t>(b - 1)];
      float t[3];
      for (int i = 0; i < 3; ++i) {
        // The sum is not reduced modulo 1 here, since q48 does that when the key is made: 0.5 plus
        // a rotated 0.75 is 1.25, which gives 60 and then 12.
        t[i] = oa.t[i];
        for (int j = 0; j < 3; ++j) t[i] += static_cast<float>(oa.r[i + 3 * j]) * ob.t[j];
      }
      int r[9], m[9];
      mul(oa.r, ob.r, r);
      mul(oa.m, ob.m, m);
      // The search must use the ordering the keys were sorted by. Time inversions multiply as
      // signs, so two operators with -1 need a product with +1 in the list.
      if (!std::binary_search(keys.begin(), keys.end(), key(r, t, m, oa.s * ob.s), less))
        return "product " + std::to_string(a) + " x " + std::to_string(b) + " missing";
    }
  }
  if (!in_range) return "an operator entry beyond -128..127";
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
    // The determinant is +1 for a proper rotation and -1 for an improper one. For the inversion
    // with s = +1 the factor s d is -1, which turns -1 on the diagonal into +1: the moment is left
    // as it is.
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
