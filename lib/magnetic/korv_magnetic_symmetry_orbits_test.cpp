// Tests of the magnetic orbit, stabilizer and moment-constraint routines:
// site symmetries worked by hand, and every Wyckoff site of the database
// against the moment form the database lists for it.
#include "korv_magnetic_symmetry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "korv_magnetic_database.h"
#include "korv_text.h"

namespace korv {
namespace korv_magnetic_symmetry_orbits_test {

const std::string Suite = KORV_SUITE_DIR;
void use_suite() { setenv("PRAVELIN", Suite.c_str(), 1); }

int det3(const Mat3i& r) {
  return r(1, 1) * (r(2, 2) * r(3, 3) - r(2, 3) * r(3, 2)) - r(1, 2) * (r(2, 1) * r(3, 3) - r(2, 3) * r(3, 1)) +
         r(1, 3) * (r(2, 1) * r(3, 2) - r(2, 2) * r(3, 1));
}

// A group of the identity and the given operators, all through the origin;
// s = -1 marks time inversion (moment matrix s det(R) R).
Magnetic_Space_Group_Type point_group(const std::vector<std::pair<Mat3i, int>>& ops) {
  Magnetic_Space_Group_Type g;
  g.multiplicity = static_cast<int>(ops.size()) + 1;
  g.ops = Array1<Sym_Oper_Type>(g.multiplicity);
  g.mag_ops = Array1<Magnetic_Oper_Type>(g.multiplicity);
  g.op_symbols = Array1<std::string>(g.multiplicity, blank_text(40));
  g.mag_op_symbols = Array1<std::string>(g.multiplicity, blank_text(40));
  g.ops(1).Rotation = Mat3i::from_rows({{1, 0, 0}, {0, 1, 0}, {0, 0, 1}});
  g.mag_ops(1).rotation = g.ops(1).Rotation;
  g.mag_ops(1).phase = 1.0f;
  for (size_t k = 0; k < ops.size(); ++k) {
    const int i = static_cast<int>(k) + 2;
    g.ops(i).Rotation = ops[k].first;
    Mat3i m = ops[k].first;
    for (int& v : m.e) v *= ops[k].second * det3(ops[k].first);
    g.mag_ops(i).rotation = m;
    g.mag_ops(i).phase = static_cast<float>(ops[k].second);
  }
  return g;
}

Mat3i rows(std::initializer_list<std::initializer_list<int>> r) { return Mat3i::from_rows(r); }

// Site symmetries and their moment forms, worked by hand.  Codes start as
// 1.0 (refine, no number yet) with last code number 5, so the free
// parameters get 6, 7, 8 and a code is sign (10 p + |q|).
TEST(MagneticMomentCodes, SiteSymmetryTable) {
  const Mat3i two_z = rows({{-1, 0, 0}, {0, -1, 0}, {0, 0, 1}});
  const Mat3i three_xyz = rows({{0, 0, 1}, {1, 0, 0}, {0, 1, 0}});  // z,x,y
  const Mat3i three_xyz2 = rows({{0, 1, 0}, {0, 0, 1}, {1, 0, 0}});  // y,z,x
  const Mat3i one = rows({{1, 0, 0}, {0, 1, 0}, {0, 0, 1}});
  const Mat3i two_hex_100 = rows({{1, -1, 0}, {0, -1, 0}, {0, 0, -1}});  // x-y,-y,-z
  const Mat3i two_110 = rows({{0, 1, 0}, {1, 0, 0}, {0, 0, -1}});        // y,x,-z
  const Mat3i two_011 = rows({{-1, 0, 0}, {0, 0, 1}, {0, 1, 0}});        // -x,z,y
  const Mat3i two_hex_210 = rows({{1, 0, 0}, {1, -1, 0}, {0, 0, -1}});   // x,x-y,-z
  const Vec3f m_in{{1.3f, 0.7f, 0.2f}};
  struct Case {
    const char* site;
    std::vector<std::pair<Mat3i, int>> ops;
    const char* form;       // allowed moment, by hand
    Vec3f codes;            // expected codes
    Vec3f moment;           // m_in made to obey the form
    int last;               // last code number afterwards
  };
  const Case cases[] = {
      // 1: free, three new parameters.
      {"1", {}, "(a,b,c)", {{61, 71, 81}}, m_in, 8},
      // 2z (moment matrix diag(-1,-1,1)): along the axis.
      {"2z", {{two_z, 1}}, "(0,0,c)", {{0, 0, 81}}, {{0, 0, 0.2f}}, 8},
      // 2'z (diag(1,1,-1)): perpendicular to the axis, mx and my free.
      {"2'z", {{two_z, -1}}, "(a,b,0)", {{61, 71, 0}}, {{1.3f, 0.7f, 0}}, 8},
      // 3 along [111]: along the axis, (a,a,a).
      {"3[111]", {{three_xyz, 1}, {three_xyz2, 1}}, "(a,a,a)", {{61, 61, 61}}, {{1.3f, 1.3f, 1.3f}}, 8},
      // 1': no moment.
      {"1'", {{one, -1}}, "(0,0,0)", {{0, 0, 0}}, {{0, 0, 0}}, 8},
      // Hexagonal 2' along [100], x-y,-y,-z: -R m = m gives my = 2 mx, mz free.
      {"2'[100] hex", {{two_hex_100, -1}}, "(a,2a,c)", {{61, 62, 81}}, {{1.3f, 2.6f, 0.2f}}, 8},
      // 2' along [110], y,x,-z: mx = -my, mz free: (a,-a,c), mx follows my.
      {"2'[110]", {{two_110, -1}}, "(a,-a,c)", {{-71, 71, 81}}, {{-0.7f, 0.7f, 0.2f}}, 8},
      // 2' along [011], -x,z,y: mx free, my = -mz: (a,b,-b), no tie with mx.
      {"2'[011]", {{two_011, -1}}, "(a,b,-b)", {{61, -81, 81}}, {{1.3f, -0.2f, 0.2f}}, 8},
      // Hexagonal 2 along [210], x,x-y,-z: R m = m gives mx = 2 my, mz = 0;
      // mx follows my with multiplier 2.
      {"2[210] hex", {{two_hex_210, 1}}, "(2b,b,0)", {{72, 71, 0}}, {{1.4f, 0.7f, 0}}, 8},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.site) + " " + c.form);
    const Magnetic_Space_Group_Type g = point_group(c.ops);
    Vec3f m = m_in;
    Vec3f codes{{1.0f, 1.0f, 1.0f}};
    int last = 5;
    Get_Magnetic_Moment_Codes(Vec3f{}, m, g, last, codes, std::nullopt, nullptr, nullptr, std::nullopt);
    for (int i = 1; i <= 3; ++i) {
      EXPECT_NEAR(codes(i), c.codes(i), 1e-5f) << "component " << i;
      EXPECT_NEAR(m(i), c.moment(i), 1e-5f) << "component " << i;
    }
    EXPECT_EQ(last, c.last);
    // The moment obeys every operator of the site.
    for (int k = 2; k <= g.multiplicity; ++k)
      for (int i = 1; i <= 3; ++i) {
        float v = 0.0f;
        for (int j = 1; j <= 3; ++j) v += static_cast<float>(g.mag_ops(k).rotation(i, j)) * m(j);
        EXPECT_NEAR(v, m(i), 1e-5f);
      }
  }
}

// Codeword rules: nothing happens for null codes, a free component comes
// back with multiplier 1, a negative code stays negative, a zero code stays
// zero while its value follows its leader.
TEST(MagneticMomentCodes, CodewordRules) {
  const Magnetic_Space_Group_Type free = point_group({});
  Vec3f m{{1.0f, 2.0f, 3.0f}};
  Vec3f codes{{0.0f, 0.001f, 0.0f}};
  int last = 5;
  Get_Magnetic_Moment_Codes(Vec3f{}, m, free, last, codes);
  EXPECT_EQ(last, 5);
  EXPECT_FLOAT_EQ(m(2), 2.0f);
  EXPECT_FLOAT_EQ(codes(2), 0.001f);

  codes = Vec3f{{21.5f, -31.0f, 0.0f}};
  Get_Magnetic_Moment_Codes(Vec3f{}, m, free, last, codes);
  EXPECT_FLOAT_EQ(codes(1), 21.0f);
  EXPECT_FLOAT_EQ(codes(2), -31.0f);
  EXPECT_FLOAT_EQ(codes(3), 0.0f);
  EXPECT_EQ(last, 5);

  // 3 along [111]: (a,a,a); component 3 unrefined keeps code 0, value tied.
  const Mat3i z_x_y = rows({{0, 0, 1}, {1, 0, 0}, {0, 1, 0}});
  const Mat3i y_z_x = rows({{0, 1, 0}, {0, 0, 1}, {1, 0, 0}});
  const Magnetic_Space_Group_Type three = point_group({{z_x_y, 1}, {y_z_x, 1}});
  m = Vec3f{{0.5f, 2.0f, 3.0f}};
  codes = Vec3f{{41.0f, 51.0f, 0.0f}};
  Get_Magnetic_Moment_Codes(Vec3f{}, m, three, last, codes, std::nullopt, nullptr, nullptr, 6);  // listed
  EXPECT_FLOAT_EQ(codes(1), 41.0f);
  EXPECT_FLOAT_EQ(codes(2), 41.0f);
  EXPECT_FLOAT_EQ(codes(3), 0.0f);
  EXPECT_FLOAT_EQ(m(3), 0.5f);
}

// Orbits, stabilizers and the reduction of the position.
TEST(MagneticOrbits, OrbitsAndStabilizers) {
  const Mat3i two_z = rows({{-1, 0, 0}, {0, -1, 0}, {0, 0, 1}});
  Magnetic_Space_Group_Type g = point_group({{two_z, -1}});
  g.ops(2).Translation = Vec3f{{0.0f, 0.0f, 0.5f}};  // 2'(0,0,1/2)
  Array2<float> pos(3, 2), mom(3, 2);
  Array1<int> opn(2);
  int n = 0;
  const Vec3f x{{1.25f, 0.1f, 0.2f}};
  ASSERT_TRUE(Get_Magnetic_Orbit(x, Vec3f{{1.0f, 2.0f, 3.0f}}, g, n, pos, mom, &opn));
  ASSERT_EQ(n, 2);
  EXPECT_FLOAT_EQ(pos(1, 1), 1.25f);  // first position unreduced
  EXPECT_NEAR(pos(1, 2), 0.75f, 1e-6f);
  EXPECT_NEAR(pos(2, 2), 0.9f, 1e-6f);
  EXPECT_NEAR(pos(3, 2), 0.7f, 1e-6f);
  EXPECT_FLOAT_EQ(mom(1, 2), 1.0f);  // 2'z: (mx, my, -mz)
  EXPECT_FLOAT_EQ(mom(2, 2), 2.0f);
  EXPECT_FLOAT_EQ(mom(3, 2), -3.0f);
  EXPECT_EQ(opn(2), 2);
  // Too small an array: stops at its end and says so.
  Array2<float> one(3, 1);
  EXPECT_FALSE(Get_Magnetic_Position_Orbit(x, g, n, one));
  EXPECT_EQ(n, 1);

  // -1' at the origin: (1.5,0,0) needs three cells and is not found
  // unreduced; the moment routine reduces it to (1/2,0,0) and finds it.
  const Magnetic_Space_Group_Type inv = point_group({{rows({{-1, 0, 0}, {0, -1, 0}, {0, 0, -1}}), -1}});
  Array1<int> ops(4);
  Array2<float> shifts(3, 4);
  int order = 0;
  ASSERT_TRUE(Get_Magnetic_Stabilizer(Vec3f{{1.5f, 0.0f, 0.0f}}, inv, order, ops, shifts));
  EXPECT_EQ(order, 1);
  ASSERT_TRUE(Get_Magnetic_Stabilizer(Vec3f{{0.5f, 0.0f, 0.0f}}, inv, order, ops, shifts));
  ASSERT_EQ(order, 2);
  EXPECT_EQ(ops(2), 2);
  EXPECT_FLOAT_EQ(shifts(1, 2), 1.0f);
  Vec3f m{{1.0f, 1.0f, 1.0f}}, codes{{1.0f, 1.0f, 1.0f}};
  int last = 0;
  Get_Magnetic_Moment_Codes(Vec3f{{1.5f, 0.0f, 0.0f}}, m, inv, last, codes);
  for (int i = 1; i <= 3; ++i) {
    EXPECT_FLOAT_EQ(m(i), 0.0f);
    EXPECT_FLOAT_EQ(codes(i), 0.0f);
  }
}

// Rank of the columns of a 3 x n matrix (small rationals in doubles).
int rank_of(std::vector<std::vector<double>> cols) {
  int r = 0;
  std::vector<bool> used(cols.size(), false);
  for (int i = 0; i < 3; ++i) {
    int p = -1;
    for (size_t c = 0; c < cols.size(); ++c)
      if (!used[c] && std::abs(cols[c][static_cast<size_t>(i)]) > 1e-6) {
        p = static_cast<int>(c);
        break;
      }
    if (p < 0) continue;
    used[static_cast<size_t>(p)] = true;
    ++r;
    for (size_t c = 0; c < cols.size(); ++c) {
      if (c == static_cast<size_t>(p)) continue;
      const double f = cols[c][static_cast<size_t>(i)] / cols[static_cast<size_t>(p)][static_cast<size_t>(i)];
      for (int k = 0; k < 3; ++k) cols[c][static_cast<size_t>(k)] -= f * cols[static_cast<size_t>(p)][static_cast<size_t>(k)];
    }
  }
  return r;
}

// Every Wyckoff site of every group: the codes derived at the site's first
// position describe exactly the moments its database moment matrix Y spans
// (component i = q_i x parameter p_i).
TEST(MagneticMomentCodes, EveryDatabaseSite) {
  use_suite();
  Magnetic_Space_Group_Type g;
  const Vec3f generic{{0.1372f, 0.2913f, 0.4137f}};
  int sites = 0;
  for (int n = 1; n <= Magnetic_Group_Max; ++n) {
    Set_Magnetic_Space_Group(std::to_string(n), "", g, std::nullopt, std::nullopt, true);
    ASSERT_FALSE(MagSymmetry_Error_Flag) << n;
    const Magnetic_Group_Entry_Type& e = Magnetic_Groups(n);
    for (int s = 1; s <= e.site_count; ++s) {
      const Mat3i& X = e.bns_site_xyz(1, s);
      const Mat3i& Y = e.bns_site_mxyz(1, s);
      Vec3f x{};
      for (int i = 1; i <= 3; ++i) {
        x(i) = static_cast<float>(e.bns_site_trans(i, 1, s)) / static_cast<float>(e.bns_site_den(1, s));
        for (int j = 1; j <= 3; ++j) x(i) += static_cast<float>(X(i, j)) * generic(j);
      }
      Vec3f m{{0.3f, 0.5f, 0.7f}}, codes{{1.0f, 1.0f, 1.0f}};
      int last = 0;
      Get_Magnetic_Moment_Codes(x, m, g, last, codes);
      // Columns of the derived form, one per parameter number.
      std::vector<std::vector<double>> form(static_cast<size_t>(last), std::vector<double>(3, 0.0));
      for (int i = 1; i <= 3; ++i) {
        const double K = codes(i);
        if (std::abs(K) < 0.01) continue;
        const int p = static_cast<int>(std::trunc(std::abs(K) / 10.0));
        const double q = (K < 0 ? -1.0 : 1.0) * (std::abs(K) - 10.0 * p);
        ASSERT_GE(p, 1);
        ASSERT_LE(p, last);
        form[static_cast<size_t>(p - 1)][static_cast<size_t>(i - 1)] = q;
      }
      std::vector<std::vector<double>> ycols(3, std::vector<double>(3, 0.0));
      for (int j = 1; j <= 3; ++j)
        for (int i = 1; i <= 3; ++i) ycols[static_cast<size_t>(j - 1)][static_cast<size_t>(i - 1)] = Y(i, j);
      std::vector<std::vector<double>> both = form;
      both.insert(both.end(), ycols.begin(), ycols.end());
      const int rf = rank_of(form), ry = rank_of(ycols), rb = rank_of(both);
      ASSERT_TRUE(rf == ry && rb == ry) << "group " << n << " " << trimmed(e.bns_symbol) << " site " << s
                                        << trimmed(e.site_letter(s)) << ": ranks form " << rf << " Y " << ry
                                        << " joint " << rb << " codes " << codes(1) << " " << codes(2) << " "
                                        << codes(3);
      // The form's free parameters are independent: one column per rank.
      int used = 0;
      for (const auto& c : form)
        if (std::abs(c[0]) + std::abs(c[1]) + std::abs(c[2]) > 0) ++used;
      ASSERT_EQ(used, rf) << "group " << n << " site " << s;
      ++sites;
    }
  }
  EXPECT_EQ(sites, 14212);  // the BNS sites of the database (its README)
}

}  // namespace korv_magnetic_symmetry_orbits_test

}  // namespace korv
