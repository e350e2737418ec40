#include "recipscope_cell_search.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <sstream>
#include <vector>

#include "korv_crystal_metrics_cell.h"
#include "korv_geometry_rotations.h"
#include "korv_math_3d_vectors.h"
#include "korv_test_oracle.h"
#include "recipscope_ed_planes.h"
#include "recipscope_job.h"
#include "recipscope_sets.h"
#include "recipscope_test_job.h"

namespace recipscope_cell_search_test {

using namespace recipscope;
using korv::Mat3f;
using korv::Vec3f;
using recipscope_test_job::Job_Test;
using recipscope_test_job::make_cell;

struct Lattice_Case {
  const char* name;
  float a, b, c, al, be, ga;
  char centring;  // P, C or F
};

bool allowed(char centring, int h, int k, int l) {
  if (centring == 'C') return (h + k) % 2 == 0;
  if (centring == 'F') return (h + k) % 2 == 0 && (h + l) % 2 == 0;
  return true;
}

struct CellSearch : Job_Test {
  // The reciprocal lattice points of the conventional cell with d >= d_lim
  // (allowed by its centring), turned by an arbitrary rotation.
  static void synthetic_points(const Lattice_Case& lc, float d_lim) {
    const korv::Cell_Type cell = make_cell(lc.a, lc.b, lc.c, lc.al, lc.be, lc.ga);
    const Mat3f turn = mat_mul(korv::Axis_Rotation_Z(37.0f, 'D'),
                               mat_mul(korv::Axis_Rotation_X(-58.0f, 'D'), korv::Axis_Rotation_Z(111.0f, 'D')));
    std::vector<Vec3f> pts;
    const int m = 12;
    for (int h = -m; h <= m; ++h)
      for (int k = -m; k <= m; ++k)
        for (int l = -m; l <= m; ++l) {
          if ((h == 0 && k == 0 && l == 0) || !allowed(lc.centring, h, k, l)) continue;
          const Vec3f hv{{float(h), float(k), float(l)}};
          if (recip_length(hv, cell) > 1.0f / d_lim) continue;
          pts.push_back(mat_vec(turn, mat_vec(cell.BL_M, hv)));
        }
    const int n = static_cast<int>(pts.size());
    Points.Recip_Points = korv::Array2<float>(n, 5, 0.0f);
    Points.Point_Selected = korv::Array1<char>(n, 1);
    Points.Point_Indices = korv::Array2<int>(3, n, 0);
    for (int i = 1; i <= n; ++i)
      for (int k = 1; k <= 3; ++k) Points.Recip_Points(i, k) = pts[size_t(i - 1)](k);
    Points.Num_Points = n;
    Job.D_Min = d_lim;
  }
  // The adopted cell reproduces the points: its reciprocal basis (the
  // inverse of the index matrix) has the metric G* of the adopted cell and
  // indexes every point with integers.
  static void expect_consistent_indexing() {
    const Cell_Candidate& best = Cell_Candidates(1);
    EXPECT_LT(best.rfactor, 2e-3f);
    const Mat3f Binv = korv::invert_sp(best.index_matrix);
    const Mat3f G = mat_mul(transposed(Binv), Binv);
    for (int i = 1; i <= 3; ++i)
      for (int j = 1; j <= 3; ++j)
        EXPECT_NEAR(G(i, j), Job.Job_Cells(1).GR(i, j), 2e-4f * Job.Job_Cells(1).GR(1, 1)) << i << j;
    for (int p = 1; p <= Points.Num_Points; ++p) {
      const Vec3f h{{float(Points.Point_Indices(1, p)), float(Points.Point_Indices(2, p)),
                     float(Points.Point_Indices(3, p))}};
      const Vec3f back = mat_vec(Binv, h);
      for (int k = 1; k <= 3; ++k) ASSERT_NEAR(back(k), Points.Recip_Points(p, k), 1e-4f) << p;
    }
  }
};

// Cubic F and monoclinic C come back as their conventional cells (four and
// two lattice points, not the primitive cell), whatever the rotation.
TEST_F(CellSearch, CentredLatticesGiveTheirConventionalCells) {
  const Lattice_Case cases[] = {{"cubic F", 6, 6, 6, 90, 90, 90, 'F'}, {"monoclinic C", 9, 6, 7, 90, 105, 90, 'C'}};
  for (const Lattice_Case& lc : cases) {
    SCOPED_TRACE(lc.name);
    synthetic_points(lc, 1.6f);
    bool ok = false;
    Determine_Unit_Cell(ok);
    ASSERT_TRUE(ok) << console();
    const korv::Cell_Type& got = Job.Job_Cells(1);
    const korv::Cell_Type want = make_cell(lc.a, lc.b, lc.c, lc.al, lc.be, lc.ga);
    EXPECT_NEAR(got.cell_vol, want.cell_vol, 2e-3f * want.cell_vol);
    if (lc.centring == 'F') {
      for (int k = 1; k <= 3; ++k) {
        EXPECT_NEAR(got.cell_len(k), 6.0f, 5e-3f);
        EXPECT_NEAR(got.cell_ang(k), 90.0f, 0.05f);
      }
    } else {
      // One angle is not right; the axis it does not touch is the two-fold
      // axis, b = 6 in any setting of the cell.
      int unique = 0;
      for (int k = 1; k <= 3; ++k)
        if (std::fabs(got.cell_ang(k) - 90.0f) > 1.0f) unique = k;
      ASSERT_NE(unique, 0);
      for (int k = 1; k <= 3; ++k)
        if (k != unique) {
          EXPECT_NEAR(got.cell_ang(k), 90.0f, 0.05f);
        }
      EXPECT_NEAR(got.cell_len(unique), 6.0f, 5e-3f);
      EXPECT_NE(Cell_Candidates(1).cell_type.find("onoclinic"), std::string::npos) << Cell_Candidates(1).cell_type;
    }
    expect_consistent_indexing();
    EXPECT_NE(console().find(" => Printing the list of distinct cells"), std::string::npos);
    EXPECT_NE(console().find(" -> Cell #   1: "), std::string::npos);
  }
}

// A triclinic lattice comes back as its Niggli cell, checked against
// spglib's niggli_reduce of the same lattice.
TEST_F(CellSearch, TriclinicLatticeGivesTheNiggliCell) {
  const Lattice_Case lc{"triclinic", 5.3f, 6.1f, 7.2f, 78.0f, 84.0f, 101.0f, 'P'};
  synthetic_points(lc, 1.5f);
  bool ok = false;
  Determine_Unit_Cell(ok);
  ASSERT_TRUE(ok) << console();
  EXPECT_EQ(Cell_Candidates(1).cell_type, "Triclinic cell (Niggli Cell)");
  expect_consistent_indexing();
  const korv::Cell_Type& got = Job.Job_Cells(1);
  EXPECT_NEAR(got.cell_vol, make_cell(lc.a, lc.b, lc.c, lc.al, lc.be, lc.ga).cell_vol, 1e-3f * got.cell_vol);

  if (!korv_test_oracle::have_module("spglib")) GTEST_SKIP() << "spglib not installed for /usr/bin/python3";
  std::ostringstream py;
  py << "import spglib, numpy as np\n"
        "a,b,c,al,be,ga = "
     << lc.a << "," << lc.b << "," << lc.c << "," << lc.al << "," << lc.be << "," << lc.ga
     << "\n"
        "r = np.radians\n"
        "cx = (np.cos(r(al)) - np.cos(r(be))*np.cos(r(ga)))/np.sin(r(ga))\n"
        "L = np.array([[a,0,0],[b*np.cos(r(ga)),b*np.sin(r(ga)),0],"
        "[c*np.cos(r(be)),c*cx,c*np.sqrt(1-np.cos(r(be))**2-cx**2)]])\n"
        "N = spglib.niggli_reduce(L)\n"
        "l = [np.linalg.norm(v) for v in N]\n"
        "ang = lambda u,v: np.degrees(np.arccos(np.dot(u,v)/np.linalg.norm(u)/np.linalg.norm(v)))\n"
        "print(*l, ang(N[1],N[2]), ang(N[0],N[2]), ang(N[0],N[1]))\n";
  const std::vector<double> want = korv_test_oracle::run_numbers(py.str(), "niggli");
  ASSERT_EQ(want.size(), 6u);
  for (int k = 1; k <= 3; ++k) {
    EXPECT_NEAR(got.cell_len(k), want[size_t(k - 1)], 2e-3);
    EXPECT_NEAR(got.cell_ang(k), want[size_t(k + 2)], 0.05);
  }
}

// Nothing to search: no vector, no cell, no change of the job.
TEST_F(CellSearch, TooFewPointsChangeNothing) {
  set_cell(3, 4, 5, 90, 90, 90);
  const korv::Cell_Type before = Job.Job_Cells(1);
  Points.Recip_Points = korv::Array2<float>(2, 5, 0.0f);
  Points.Point_Selected = korv::Array1<char>(2, 1);
  Points.Point_Indices = korv::Array2<int>(3, 2, 7);
  Points.Recip_Points(1, 1) = 0.005f;  // shorter than 0.008
  Points.Recip_Points(2, 1) = 0.005f;  // coincident with the first
  Points.Num_Points = 2;
  bool ok = true;
  Determine_Unit_Cell(ok);
  EXPECT_FALSE(ok);
  EXPECT_NE(console().find(" => Number of spot + inter-spot vectors:      0"), std::string::npos);
  EXPECT_NE(console().find(" => A total of    0 different cells has been found"), std::string::npos);
  EXPECT_EQ(Job.Job_Cells(1), before);
  EXPECT_EQ(Points.Point_Indices(1, 1), 7);
}

// Electron-diffraction planes of an orthorhombic cell (a = 4, b = 5, c = 6)
// tilted about their common axis a*: (a*, b*) at 0, (a*, c*) at 90 and
// (a*, b* + c*) at atan(c*/b*).  The cell found gives each plane's basis
// vectors the measured lengths, and the zone axis is normal to both.
TEST_F(CellSearch, PlanesOfAKnownCellAreIndexed) {
  const float bc = std::sqrt(0.04f + 1.0f / 36);
  const float tilt = std::atan2(1.0f / 6, 0.2f) * 180.0f / float(M_PI);
  std::ostringstream file;
  file << "reciprocal_bases\n0.25 0.2 90 0\n0.25 0.1666667 90 90\n0.25 " << bc << " 90 " << tilt
       << "\nend_reciprocal_bases\n";
  std::istringstream in(file.str());
  Read_ED_Plane_File(in);
  ASSERT_EQ(Job.Num_ED_Planes, 3);
  Job.ED_Planes_Read = true;
  Job.D_Min = 1.0f;
  Set_Box_Limits();
  Gen_ED_Plane_Points(Job.ED_Planes, 3, 1.0f);
  bool ok = false;
  Determine_Unit_Cell(ok);
  ASSERT_TRUE(ok) << console();
  const korv::Cell_Type& got = Job.Job_Cells(1);
  std::vector<float> lengths{got.cell_len(1), got.cell_len(2), got.cell_len(3)};
  std::sort(lengths.begin(), lengths.end());
  EXPECT_NEAR(lengths[0], 4.0f, 2e-3f);
  EXPECT_NEAR(lengths[1], 5.0f, 2e-3f);
  EXPECT_NEAR(lengths[2], 6.0f, 2e-3f);
  for (int p = 1; p <= 3; ++p) {
    const ED_Plane_Type& pl = Job.ED_Planes(p);
    const Vec3f h1{{float(pl.indices1(1)), float(pl.indices1(2)), float(pl.indices1(3))}};
    const Vec3f h2{{float(pl.indices2(1)), float(pl.indices2(2)), float(pl.indices2(3))}};
    EXPECT_NEAR(recip_length(h1, got), pl.u1, 1e-4f) << p;
    EXPECT_NEAR(recip_length(h2, got), pl.u2, 1e-4f) << p;
    const korv::Vec3i& z = Job.ED_Plane_Zone_Axes(p);
    EXPECT_EQ(z(1) * pl.indices1(1) + z(2) * pl.indices1(2) + z(3) * pl.indices1(3), 0);
    EXPECT_EQ(z(1) * pl.indices2(1) + z(2) * pl.indices2(2) + z(3) * pl.indices2(3), 0);
    EXPECT_EQ(std::abs(z(1)) + std::abs(z(2)) + std::abs(z(3)), p == 3 ? 2 : 1) << p;
  }
  EXPECT_NE(console().find("  Reciprocal plane #  3  basis indices: ("), std::string::npos);
}

}  // namespace recipscope_cell_search_test
