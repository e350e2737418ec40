// Site-symmetry constraints of second-rank tensors.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "korv_atoms.h"
#include "korv_crystallographic_symmetry.h"
#include "korv_io_units.h"
#include "korv_test_groups.h"


namespace korv_atoms_constraints_test {
using namespace korv;

using korv::test::space_group;

constexpr int kUnit = 77;

struct Result {
  Vec<float, 6> v;
  Vec<int, 6> codes;
  Vec<float, 6> m;
  int n_param;
  std::vector<std::string> lines;
  std::string symbols;  // read back from the listing
};

Result run(const Space_Group_Type& g, Vec3f x, Vec<float, 6> v, int n_param = 0, Vec<int, 6> codes = {},
           Vec<float, 6> m = Vec<float, 6>{{1, 1, 1, 1, 1, 1}}, std::optional<int> order = std::nullopt,
           const Array1<int>* ops = nullptr) {
  io::open_unit_memory(kUnit);
  Get_Tensor_Constraints(x, v, g, n_param, codes, m, order, ops, kUnit);
  const std::string text = io::memory_contents(kUnit);
  io::close_unit(kUnit);
  Result r{v, codes, m, n_param, {}, ""};
  size_t p = 0;
  while (p < text.size()) {
    size_t q = text.find('\n', p);
    if (q == std::string::npos) q = text.size();
    r.lines.push_back(text.substr(p, q - p));
    p = q + 1;
  }
  if (r.lines.size() >= 2)
    for (int i = 0; i < 6; ++i) r.symbols += r.lines[1].substr(29 + 2 * static_cast<size_t>(i), 1);
  return r;
}

const Vec<float, 6> kV{{0.011f, 0.023f, 0.037f, 0.0041f, -0.0053f, 0.0067f}};

TEST(TensorConstraints, SitesOfKnownSymmetry) {
  // Relations from solving R U R^T = U by hand for the generating rotations
  // of each site symmetry (they agree with Peterse & Palm, Acta Cryst. 20
  // (1966) 147).
  struct Case {
    const char* symbol;
    Vec3f x;
    const char* sym;
    Vec<float, 6> m;
  };
  const float h = 0.5f;
  const Case cases[] = {
      {"P 1", Vec3f{{0.1f, 0.2f, 0.3f}}, "abcdef", {{1, 1, 1, 1, 1, 1}}},
      {"P m -3 m", Vec3f{{0, 0, 0}}, "aaa000", {{1, 1, 1, 0, 0, 0}}},           // m-3m
      {"P 2 3", Vec3f{{0.1f, 0.1f, 0.1f}}, "aaaddd", {{1, 1, 1, 1, 1, 1}}},     // 3 along [111]
      {"P 6/m m m", Vec3f{{0, 0, 0}}, "aaca00", {{1, 1, 1, h, 0, 0}}},          // 6/mmm
      {"P 6/m m m", Vec3f{{1.f / 3, 2.f / 3, 0}}, "aaca00", {{1, 1, 1, h, 0, 0}}},  // -6m2
      {"P 1 2 1", Vec3f{{0, 0.3f, 0}}, "abc0e0", {{1, 1, 1, 0, 1, 0}}},         // 2 along b
      {"P 4/m m m", Vec3f{{0, 0, 0}}, "aac000", {{1, 1, 1, 0, 0, 0}}},          // 4/mmm
      {"P m m m", Vec3f{{0, 0, 0}}, "abc000", {{1, 1, 1, 0, 0, 0}}},            // mmm
      {"P 4 2 2", Vec3f{{0.2f, 0.2f, 0}}, "aacdee", {{1, 1, 1, 1, 1, -1}}},     // 2 along [110]: U13 = -U23
      {"P 4 2 2", Vec3f{{0.2f, 0.8f, 0}}, "aacdee", {{1, 1, 1, 1, 1, 1}}},      // 2 along [1-10]: U13 = U23
      {"P 6 2 2", Vec3f{{0.3f, 0, 0}}, "abcbff", {{1, 1, 1, h, h, 1}}},         // 2 along a (hex): U12=U22/2, U13=U23/2
      {"P 6 2 2", Vec3f{{0.3f, 0.3f, 0}}, "aacdee", {{1, 1, 1, 1, 1, -1}}},     // 2 along [110] (hex)
      {"P 6 2 2", Vec3f{{0.3f, 0.6f, 0}}, "abcbe0", {{1, 1, 1, h, 1, 0}}},      // 2 along [120]: U12=U22/2, U23=0
      {"P 1 1 2", Vec3f{{0, 0, 0.3f}}, "abcd00", {{1, 1, 1, 1, 0, 0}}},         // 2 along c
      {"P 2 1 1", Vec3f{{0.3f, 0, 0}}, "abc00f", {{1, 1, 1, 0, 0, 1}}},         // 2 along a
  };
  for (const Case& c : cases) {
    const Space_Group_Type g = space_group(c.symbol);
    const Result r = run(g, c.x, kV);
    EXPECT_EQ(r.symbols, c.sym) << c.symbol;
    for (int i = 1; i <= 6; ++i) EXPECT_FLOAT_EQ(r.m(i), c.m(i)) << c.symbol << " component " << i;
  }
}

TEST(TensorConstraints, ValuesObeyTheRelations) {
  Result r = run(space_group("P m -3 m"), Vec3f{{0, 0, 0}}, kV);
  EXPECT_EQ(r.v, (Vec<float, 6>{{0.011f, 0.011f, 0.011f, 0, 0, 0}}));
  r = run(space_group("P 2 3"), Vec3f{{0.1f, 0.1f, 0.1f}}, kV);
  EXPECT_EQ(r.v, (Vec<float, 6>{{0.011f, 0.011f, 0.011f, 0.0041f, 0.0041f, 0.0041f}}));
  r = run(space_group("P 6/m m m"), Vec3f{{0, 0, 0}}, kV);
  EXPECT_EQ(r.v, (Vec<float, 6>{{0.011f, 0.011f, 0.037f, 0.0055f, 0, 0}}));
  r = run(space_group("P 4 2 2"), Vec3f{{0.2f, 0.2f, 0}}, kV);
  EXPECT_EQ(r.v, (Vec<float, 6>{{0.011f, 0.011f, 0.037f, 0.0041f, -0.0053f, 0.0053f}}));
  r = run(space_group("P 1"), Vec3f{{0.1f, 0.2f, 0.3f}}, kV);
  EXPECT_EQ(r.v, kV);
}

// Every refined component without a code gets a new one before the
// relations of the site tie some of them: numbers may be left unused.
TEST(TensorConstraints, NewCodesBeforeTheRelations) {
  const Vec<float, 6> m_in{{1, 1, 1, 0, 0, 0}};
  // Four-fold axis: U22 takes U11's code 11; 12 stays unused.
  Result r = run(space_group("P 4/m m m"), Vec3f{{0, 0, 0}}, kV, 10, {}, m_in);
  EXPECT_EQ(r.n_param, 13);
  EXPECT_EQ(r.codes, (Vec<int, 6>{{11, 11, 13, 0, 0, 0}}));
  // Full cubic symmetry: one parameter, three numbers spent.
  r = run(space_group("P m -3 m"), Vec3f{{0, 0, 0}}, kV, 10, {}, m_in);
  EXPECT_EQ(r.n_param, 13);
  EXPECT_EQ(r.codes, (Vec<int, 6>{{11, 11, 11, 0, 0, 0}}));
  // General site: three new parameters.
  r = run(space_group("P 1"), Vec3f{{0.1f, 0.2f, 0.3f}}, kV, 10, {}, m_in);
  EXPECT_EQ(r.n_param, 13);
  EXPECT_EQ(r.codes, (Vec<int, 6>{{11, 12, 13, 0, 0, 0}}));
  // Six-fold axis, all refined: six numbers; U22 and U12 follow U11.
  r = run(space_group("P 6/m m m"), Vec3f{{0, 0, 0}}, kV, 0, {}, Vec<float, 6>{{1, 1, 1, 1, 1, 1}});
  EXPECT_EQ(r.n_param, 6);
  EXPECT_EQ(r.codes, (Vec<int, 6>{{1, 1, 3, 1, 0, 0}}));
  // Given codes are kept; the dependent component follows its partner even with M = -1.
  r = run(space_group("P 4 2 2"), Vec3f{{0.2f, 0.2f, 0}}, kV, 30, Vec<int, 6>{{5, 6, 7, 8, 9, 10}});
  EXPECT_EQ(r.n_param, 30);
  EXPECT_EQ(r.codes, (Vec<int, 6>{{5, 5, 7, 8, 9, 9}}));
  EXPECT_FLOAT_EQ(r.m(6), -1.0f);
}

TEST(TensorConstraints, ExplicitStabilizerAndListing) {
  const Space_Group_Type g = space_group("P m -3 m");
  Array1<int> ops(1, 1);
  // order 1: x is ignored, the identity case applies.
  Result r = run(g, Vec3f{{0, 0, 0}}, kV, 0, {}, Vec<float, 6>{{1, 1, 1, 1, 1, 1}}, 1, &ops);
  EXPECT_EQ(r.symbols, "abcdef");
  EXPECT_EQ(r.codes, (Vec<int, 6>{{1, 2, 3, 4, 5, 6}}));
  // Full m-3m at the origin: Tensor_TOT = 48 (17 + 13 + 11)/3 on the diagonal.
  r = run(g, Vec3f{{0, 0, 0}}, kV, 10, {}, Vec<float, 6>{{1, 1, 1, 0, 0, 0}});
  ASSERT_EQ(r.lines.size(), 6u);
  EXPECT_EQ(r.lines[0], "     Codes on TensVal       :     11   11   11    0    0    0");
  EXPECT_EQ(r.lines[1], "     Codes and multipliers:  a a a 0 0 0   1.000  1.000  1.000  0.000  0.000  0.000");
  EXPECT_EQ(r.lines[2], "     Tensor_TOT matrix:  ");
  EXPECT_EQ(r.lines[3], "                          656.0000      0.0000      0.0000");
  EXPECT_EQ(r.lines[4], "                            0.0000    656.0000      0.0000");
  EXPECT_EQ(r.lines[5], "                            0.0000      0.0000    656.0000");
}

TEST(TensorConstraints, EverySubgroupOfEveryPointGroupGivesAnInvariantTensor) {
  // For each of the 230 groups and each subgroup generated by two of its
  // rotations: the constrained tensor must satisfy R V R^T = V for every
  // rotation of the subgroup, and the number of independent letters must be
  // the dimension of the invariant subspace, computed here as the rank of
  // the projector (1/|H|) sum_R R (x) R on symmetric tensors.
  const int ij[6][2] = {{1, 1}, {2, 2}, {3, 3}, {1, 2}, {1, 3}, {2, 3}};
  int checked = 0;
  for (int n = 1; n <= 230; ++n) {
    Space_Group_Type g;
    Set_SpaceGroup(std::to_string(n), g);
    ASSERT_FALSE(Symm_Error_Flag) << n;
    const int m = g.Centric_Code == 2 ? 2 * g.Num_Ops : g.Num_Ops;
    // The rotations of the point group, and the number of the product of
    // two of them (the group's table, made once: the closures below look
    // it up).
    std::vector<Mat3i> rot(static_cast<size_t>(m) + 1);
    for (int k = 1; k <= m; ++k) rot[static_cast<size_t>(k)] = g.SymOp(k).Rotation;
    auto number_of = [&](const Mat3i& r) {
      for (int k = 1; k <= m; ++k)
        if (rot[static_cast<size_t>(k)] == r) return k;
      return 0;
    };
    std::vector<int> product(static_cast<size_t>((m + 1) * (m + 1)));
    for (int x = 1; x <= m; ++x) {
      ASSERT_EQ(number_of(rot[static_cast<size_t>(x)]), x) << n << ": rotation " << x << " repeated";
      for (int y = 1; y <= m; ++y) {
        Mat3i p{};
        for (int i = 1; i <= 3; ++i)
          for (int j = 1; j <= 3; ++j)
            for (int l = 1; l <= 3; ++l)
              p(i, j) += rot[static_cast<size_t>(x)](i, l) * rot[static_cast<size_t>(y)](l, j);
        const int xy = number_of(p);
        ASSERT_NE(xy, 0) << n << ": product " << x << " x " << y << " outside the point group";
        product[static_cast<size_t>(x * (m + 1) + y)] = xy;
      }
    }
    std::set<std::vector<int>> seen;
    for (int a = 1; a <= m; ++a)
      for (int b = a; b <= m; ++b) {
        // Closure of <R_a, R_b> inside the point group, as operator numbers.
        std::vector<int> sub{1};
        std::vector<char> in_sub(static_cast<size_t>(m) + 1, 0);
        in_sub[1] = 1;
        std::vector<int> todo{a, b};
        while (!todo.empty()) {
          const int k = todo.back();
          todo.pop_back();
          if (in_sub[static_cast<size_t>(k)]) continue;
          sub.push_back(k);
          in_sub[static_cast<size_t>(k)] = 1;
          for (size_t s = 0; s < sub.size(); ++s) {
            const int p = product[static_cast<size_t>(sub[s] * (m + 1) + k)];
            if (!in_sub[static_cast<size_t>(p)]) todo.push_back(p);
          }
        }
        std::vector<int> key(sub.begin() + 1, sub.end());
        std::sort(key.begin(), key.end());
        if (!seen.insert(key).second) continue;

        Array1<int> ops(static_cast<int>(sub.size()));
        for (int k = 1; k <= ops.size(); ++k) ops(k) = sub[static_cast<size_t>(k - 1)];
        Vec<float, 6> v = kV;
        int np = 0;
        Vec<int, 6> codes{};
        Vec<float, 6> mm{{1, 1, 1, 1, 1, 1}};
        Get_Tensor_Constraints(Vec3f{}, v, g, np, codes, mm, ops.size(), &ops);

        // Invariance of the constrained tensor.
        double t[4][4] = {};
        for (int c = 0; c < 6; ++c) t[ij[c][0]][ij[c][1]] = t[ij[c][1]][ij[c][0]] = v(c + 1);
        for (int k : sub) {
          const Mat3i& r = rot[static_cast<size_t>(k)];
          for (int c = 0; c < 6; ++c) {
            double s = 0.0;
            for (int p = 1; p <= 3; ++p)
              for (int q = 1; q <= 3; ++q) s += r(ij[c][0], p) * t[p][q] * r(ij[c][1], q);
            EXPECT_NEAR(s, t[ij[c][0]][ij[c][1]], 1e-6) << "group " << n << " component " << c + 1;
          }
        }
        // Dimension of the invariant subspace: rank of the averaged action.
        double proj[6][6] = {};
        for (int k : sub) {
          const Mat3i& r = rot[static_cast<size_t>(k)];
          for (int c = 0; c < 6; ++c)      // output component
            for (int e = 0; e < 6; ++e) {  // input basis tensor
              const int p = ij[e][0], q = ij[e][1];
              double s = r(ij[c][0], p) * r(ij[c][1], q);
              if (p != q) s += r(ij[c][0], q) * r(ij[c][1], p);
              proj[c][e] += s / static_cast<double>(sub.size());
            }
        }
        int rank = 0;
        for (int col = 0, row = 0; col < 6 && row < 6; ++col) {
          int piv = row;
          for (int i = row; i < 6; ++i)
            if (std::abs(proj[i][col]) > std::abs(proj[piv][col])) piv = i;
          if (std::abs(proj[piv][col]) < 1e-9) continue;
          for (int j = 0; j < 6; ++j) std::swap(proj[row][j], proj[piv][j]);
          for (int i = 0; i < 6; ++i)
            if (i != row) {
              const double f = proj[i][col] / proj[row][col];
              for (int j = 0; j < 6; ++j) proj[i][j] -= f * proj[row][j];
            }
          ++row;
          ++rank;
        }
        // Every component got a number (np = 6); the distinct codes left
        // are the independent parameters.
        std::set<int> distinct;
        for (int c = 1; c <= 6; ++c)
          if (codes(c) > 0) distinct.insert(codes(c));
        EXPECT_EQ(np, 6);
        EXPECT_EQ(static_cast<int>(distinct.size()), rank) << "group " << n << " subgroup of order " << sub.size();
        ++checked;
      }
  }
  EXPECT_GT(checked, 1000);
}

}  // namespace korv_atoms_constraints_test
