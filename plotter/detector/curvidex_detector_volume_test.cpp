// The maps of the detector viewer: the reciprocal volume of a run binned by
// hand-worked grids (a linear pixel geometry, and the flat detector of an
// orthorhombic crystal against its geometry worked out by hand), its cuts
// and projections, the refusals, the detector-space map, the intensity
// scales, the cross section in grid units and the instrument list.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "curvidex_detector_numors.h"
#include "curvidex_detector_volume.h"
#include "korv_instrm_data.h"
#include "korv_sxtal_geometry.h"

namespace curvidex_detector_volume_test {

using namespace curvidex;

// A linear geometry: z = (0.1 i, 0.2 j, 0.5 f); with UB the identity h = z.
int linear_z(int i, int j, int f, const korv::SXTAL_Numor_Type&, korv::Vec3f& z) {
  z = korv::Vec3f{{0.1f * i, 0.2f * j, 0.5f * f}};
  return 0;
}

// Every reading at the same h, k, l.
int constant_z(int, int, int, const korv::SXTAL_Numor_Type&, korv::Vec3f& z) {
  z = korv::Vec3f{{0.5f, 0.5f, 0.5f}};
  return 0;
}

// Huge index ranges: z = (1e-4 i, 1e-4 j, f).
int fine_z(int i, int j, int f, const korv::SXTAL_Numor_Type&, korv::Vec3f& z) {
  z = korv::Vec3f{{1e-4f * i, 1e-4f * j, static_cast<float>(f)}};
  return 0;
}

// The library's geometry through the general path.
int library_pixel_z(int i, int j, int f, const korv::SXTAL_Numor_Type& numor, korv::Vec3f& z) {
  return korv::Z_From_Pixel(j - 1, i - 1, f, numor, z);
}

korv::Mat3f diagonal(float a, float b, float c) {
  korv::Mat3f m{};
  m(1, 1) = a, m(2, 2) = b, m(3, 3) = c;
  return m;
}

// A viewer showing one run of nx x ny pixels and nf frames, counts(p, f) =
// 100 f + 10 j + i for pixel p = i + (j - 1) nx.
Detector_Viewer_State viewer_with_run(int nx, int ny, int nf) {
  Detector_Viewer_State s;
  korv::SXTAL_Numor_Type r;
  r.numor = 42;
  r.nframes = nf;
  r.counts = korv::Array2<float>(nx * ny, nf, 0.0f);
  for (int f = 1; f <= nf; ++f)
    for (int j = 1; j <= ny; ++j)
      for (int i = 1; i <= nx; ++i) r.counts(i + (j - 1) * nx, f) = static_cast<float>(100 * f + 10 * j + i);
  s.Numors = korv::Array1<korv::SXTAL_Numor_Type>(1);
  s.Numors(1) = r;
  s.Numors_Loaded = 1;
  s.Current_Numor = 1;
  return s;
}

// The voxel of the volume's largest mean, checked to lie within half a grid
// step of h on every axis; its mean.
float expect_maximum_at(const Detector_Viewer_State& s, const double h[3], int at[3]) {
  at[0] = at[1] = at[2] = 1;
  float best = -1;
  for (int l = 1; l <= s.Divisions_L; ++l)
    for (int k = 1; k <= s.Divisions_K; ++k)
      for (int i = 1; i <= s.Divisions_H; ++i)
        if (s.Volume(i, k, l) > best) best = s.Volume(i, k, l), at[0] = i, at[1] = k, at[2] = l;
  const korv::Array1<float>* grids[3] = {&s.Grid_H, &s.Grid_K, &s.Grid_L};
  for (int a = 0; a < 3; ++a) {
    const korv::Array1<float>& gr = *grids[a];
    const double step = gr.size() > 1 ? gr(2) - gr(1) : 1.0;
    EXPECT_LE(std::fabs(gr(at[a]) - h[a]), 0.5 * step + 1e-5) << "axis " << a + 1;
  }
  return best;
}

TEST(DetectorVolume, LinearGeometryBinsEveryReadingAtItsNearestGridPoint) {
  // 4 x 3 pixels, 5 frames; the stored range lies inside the corners' box.
  Detector_Viewer_State s = viewer_with_run(4, 3, 5);
  s.Numors(1).hkl_min = s.Numors(1).hkl_max = korv::Vec3f{{0.25f, 0.4f, 1.0f}};
  s.Numors(1).counts(1, 1) = 2.9f;
  korv::Set_Current_Instrm_UB(1.0f, diagonal(1, 1, 1));
  korv::Set_Detector_Geometry(100.0f, 1.0f, 1.0f, 4, 3, 2);
  std::string message;
  ASSERT_TRUE(Build_Reciprocal_Volume(s, message, linear_z)) << message;
  // By hand: hmin = (0.1, 0.2, 0.5), range (0.3, 0.4, 2.0); neighbour steps
  // (0.1, 0.2, 0.5) give 3 x 2 x 4 divisions; 24 voxels for 60 readings
  // scale the steps by (24/60)^(1/3) = 0.736806, and the divisions become
  // nint(0.3/0.0736806) = 4, nint(0.4/0.147361) = 3, nint(2/0.368403) = 5.
  const double factor = std::cbrt(24.0 / 60.0);
  EXPECT_EQ(s.Divisions_H, 4);
  EXPECT_EQ(s.Divisions_K, 3);
  EXPECT_EQ(s.Divisions_L, 5);
  EXPECT_NEAR(s.Grid_H(1), 0.1, 1e-6);
  EXPECT_NEAR(s.Grid_K(1), 0.2, 1e-6);
  EXPECT_NEAR(s.Grid_L(1), 0.5, 1e-6);
  EXPECT_NEAR(s.Grid_H(2) - s.Grid_H(1), 0.1 * factor, 1e-6);
  EXPECT_NEAR(s.Grid_L(5) - s.Grid_L(1), 4 * 0.5 * factor, 1e-5);
  // Reading (i, j, f) sits at x = (i - 1) / factor = 0, 1.357, 2.714, 4.07
  // steps: voxels 1, 2, 4 along each axis, and the fourth dropped (beyond
  // n - 0.5); along l frames 1..4 go to voxels 1, 2, 4, 5.
  // The reading at hmin is alone in voxel (1, 1, 1): 2.9 counts add 2.
  EXPECT_FLOAT_EQ(s.Volume(1, 1, 1), 2.0f);
  EXPECT_FLOAT_EQ(s.Volume(2, 2, 2), 222.0f);
  EXPECT_FLOAT_EQ(s.Volume(4, 1, 5), 100 * 4 + 10 + 3);
  EXPECT_FLOAT_EQ(s.Volume(2, 2, 4), 322.0f);
  // Interior voxels without readings take the mean of their six neighbours
  // as they stood: (2, 2, 3) from (2, 2, 2) and (2, 2, 4); (3, 2, 2) from
  // (2, 2, 2) and (4, 2, 2) = reading (3, 2, 2).
  EXPECT_NEAR(s.Volume(2, 2, 3), (222.0 + 322.0) / 6.0, 1e-3);
  EXPECT_NEAR(s.Volume(3, 2, 2), (222.0 + 223.0) / 6.0, 1e-3);
  // One pass: (3, 2, 3) has only empty neighbours before the pass.
  EXPECT_FLOAT_EQ(s.Volume(3, 2, 3), 0.0f);
  // Voxels on a face are never filled.
  EXPECT_FLOAT_EQ(s.Volume(3, 1, 1), 0.0f);
  EXPECT_FLOAT_EQ(s.Volume(1, 2, 3), 0.0f);
}

TEST(DetectorVolume, CutsAndProjectionsOfEachViewAxis) {
  Detector_Viewer_State s = viewer_with_run(4, 3, 5);
  korv::Set_Current_Instrm_UB(1.0f, diagonal(1, 1, 1));
  korv::Set_Detector_Geometry(100.0f, 1.0f, 1.0f, 4, 3, 2);
  std::string message;
  ASSERT_TRUE(Build_Reciprocal_Volume(s, message, linear_z)) << message;
  const int nh = s.Divisions_H, nk = s.Divisions_K, nl = s.Divisions_L;
  struct View {
    bool h, k, l;
    int nx, ny, planes;
  };
  for (const View& v : {View{true, false, false, nk, nl, nh}, View{false, true, false, nh, nl, nk},
                        View{false, false, true, nh, nk, nl}}) {
    s.View_H = v.h, s.View_K = v.k, s.View_L = v.l;
    s.Projection_Mode = true;
    Extract_Reciprocal_Map(s);
    ASSERT_EQ(s.Map.rows(), v.nx);
    ASSERT_EQ(s.Map.cols(), v.ny);
    EXPECT_EQ(s.Map_Points, v.nx * v.ny);
    const korv::Array2<float> projection = s.Map;
    korv::Array2<float> sum(v.nx, v.ny, 0.0f);
    s.Projection_Mode = false;
    for (int p = 1; p <= v.planes; ++p) {
      s.Current_Frame = p;
      Extract_Reciprocal_Map(s);
      for (int y = 1; y <= v.ny; ++y)
        for (int x = 1; x <= v.nx; ++x) sum(x, y) += s.Map(x, y);
    }
    for (int y = 1; y <= v.ny; ++y)
      for (int x = 1; x <= v.nx; ++x) EXPECT_NEAR(projection(x, y), sum(x, y), 1e-3) << x << " " << y;
  }
  // View L, plane 2: Map(x, y) = Volume(x, y, 2) on the grids of h and k.
  s.View_H = s.View_K = false, s.View_L = true;
  s.Current_Frame = 2;
  Extract_Reciprocal_Map(s);
  EXPECT_FLOAT_EQ(s.Map(2, 2), s.Volume(2, 2, 2));
  EXPECT_FLOAT_EQ(s.Map_X_Min, s.Grid_H(1));
  EXPECT_FLOAT_EQ(s.Map_Y_Max, s.Grid_K(nk));
  // A plane beyond the volume is taken at its last plane.
  s.Current_Frame = 99;
  Extract_Reciprocal_Map(s);
  EXPECT_FLOAT_EQ(s.Map(2, 2), s.Volume(2, 2, nl));
  // Square-root scale of the cut.
  s.Current_Frame = 2;
  s.Intensity_Scale = 2;
  Extract_Reciprocal_Map(s);
  ASSERT_GT(s.Volume(2, 2, 2), 0.0f);
  EXPECT_FLOAT_EQ(s.Map(2, 2), std::sqrt(s.Volume(2, 2, 2)));
}

TEST(DetectorVolume, FlatDetectorPixelLandsAtItsHandWorkedHkl) {
  // An orthorhombic crystal, a = 4, b = 5, c = 6 A, U the identity (UB =
  // diag(1/a, 1/b, 1/c)), wavelength 1 A, the arm at gamma = 20 degrees; a
  // flat detector of 40 x 24 pixels of 2 mm at 500 mm; an omega scan of
  // three frames from 0 by 0.5 degrees.  One pixel of frame 1 counts.
  constexpr int Nx = 40, Nz = 24, Ix = 10, Iz = 17;  // pixel from 0 as the detector counts them
  constexpr double A = 4, B = 5, C = 6, Gamma = 20, Pitch = 2, Distance = 500;
  Detector_Viewer_State s;
  korv::SXTAL_Numor_Type r;
  r.numor = 1;
  korv::set_text(r.scan_type, "omega");
  r.gamma = static_cast<float>(Gamma);
  r.nframes = 3;
  r.frame_values = korv::Array2<float>(4, 3, 0.0f);
  for (int f = 1; f <= 3; ++f) r.frame_values(4, f) = 0.5f * (f - 1);
  r.counts = korv::Array2<float>(Nx * Nz, 3, 0.0f);
  r.counts(1 + Ix + Iz * Nx, 1) = 1000.0f;
  s.Numors = korv::Array1<korv::SXTAL_Numor_Type>(1);
  s.Numors(1) = r;
  s.Numors_Loaded = 1;
  s.Current_Numor = 1;
  korv::Set_Current_Instrm_UB(1.0f, diagonal(static_cast<float>(1 / A), static_cast<float>(1 / B),
                                             static_cast<float>(1 / C)));
  korv::Set_Detector_Geometry(static_cast<float>(Distance), static_cast<float>(Pitch), static_cast<float>(Pitch), Nx,
                              Nz, 2);
  std::string message;
  ASSERT_TRUE(Build_Reciprocal_Volume(s, message)) << message;

  // By hand: the pixel's place P = D a + dx t + dz e_z, a = (sin g, cos g, 0)
  // the arm, t = (cos g, -sin g, 0) across it, dx = ((Nx - 1)/2 - ix) pitch,
  // dz = (iz - (Nz - 1)/2) pitch; z = (P/|P| - y)/lambda for the beam along
  // y (omega = 0); h = UB^-1 z.
  const double g = Gamma * M_PI / 180.0;
  const double dx = (0.5 * (Nx - 1) - Ix) * Pitch, dz = (Iz - 0.5 * (Nz - 1)) * Pitch;
  const double p[3] = {Distance * std::sin(g) + dx * std::cos(g), Distance * std::cos(g) - dx * std::sin(g), dz};
  const double len = std::sqrt(p[0] * p[0] + p[1] * p[1] + p[2] * p[2]);
  const double h[3] = {A * p[0] / len, B * (p[1] / len - 1.0), C * p[2] / len};

  // The voxel of the largest mean is the pixel's, within half a step of it.
  int at[3];
  const float best = expect_maximum_at(s, h, at);
  EXPECT_GT(best, 0.0f);
  EXPECT_EQ(Plane_Of_Maximum(s), at[2]);

  // The tables of the fast path and a call of the geometry per reading
  // give the same volume.
  const korv::Array3<float> fast = s.Volume;
  ASSERT_TRUE(Build_Reciprocal_Volume(s, message, library_pixel_z)) << message;
  ASSERT_EQ(s.Volume.extent(1), fast.extent(1));
  ASSERT_EQ(s.Volume.extent(3), fast.extent(3));
  int differ = 0;
  for (int l = 1; l <= fast.extent(3); ++l)
    for (int k = 1; k <= fast.extent(2); ++k)
      for (int i = 1; i <= fast.extent(1); ++i) differ += std::fabs(fast(i, k, l) - s.Volume(i, k, l)) > 1e-3f;
  EXPECT_EQ(differ, 0);
}

TEST(DetectorVolume, LargeIndexRangesNeedNoIntegerProducts) {
  // 1e7 x 1e7 x 1000 first divisions: their product overflows 32 bits.
  Detector_Viewer_State s = viewer_with_run(4, 3, 2);
  s.Numors(1).hkl_min = korv::Vec3f{{0, 0, 0}};
  s.Numors(1).hkl_max = korv::Vec3f{{1000, 1000, 1000}};
  korv::Set_Current_Instrm_UB(1.0f, diagonal(1, 1, 1));
  korv::Set_Detector_Geometry(100.0f, 1.0f, 1.0f, 4, 3, 2);
  std::string message;
  ASSERT_TRUE(Build_Reciprocal_Volume(s, message, fine_z)) << message;
  const double factor = std::cbrt(1e7 * 1e7 * 1000.0 / 24.0);
  EXPECT_EQ(s.Divisions_H, static_cast<int>(std::lround(1000.0 / (1e-4 * factor))));
  EXPECT_EQ(s.Divisions_K, s.Divisions_H);
  EXPECT_EQ(s.Divisions_L, 1);
}

TEST(DetectorVolume, RefusalsKeepTheOldVolume) {
  struct Case {
    const char* what;
    int nx, ny, nf;
    Pixel_Z_Function z;
    bool shown;
    const char* message;
  };
  const std::vector<Case> cases = {
      {"no numor", 4, 3, 5, linear_z, false, "No numor is shown"},
      {"one frame", 4, 3, 1, linear_z, true, "Numor 42 has fewer than two frames"},
      {"no change", 4, 3, 5, constant_z, true, "The index h does not change"},
      {"other detector", 5, 3, 5, linear_z, true, "The frames of numor 42 hold 15 pixels"},
  };
  for (const Case& c : cases) {
    Detector_Viewer_State s = viewer_with_run(c.nx, c.ny, c.nf);
    if (!c.shown) s.Current_Numor = 0;
    s.Volume = korv::Array3<float>(2, 2, 2, 7.0f);
    s.Divisions_H = s.Divisions_K = s.Divisions_L = 2;
    korv::Set_Current_Instrm_UB(1.0f, diagonal(1, 1, 1));
    korv::Set_Detector_Geometry(100.0f, 1.0f, 1.0f, 4, 3, 2);
    std::string message;
    EXPECT_FALSE(Build_Reciprocal_Volume(s, message, c.z)) << c.what;
    EXPECT_EQ(message.rfind(c.message, 0), 0u) << message;
    EXPECT_EQ(s.Volume.extent(1), 2) << c.what;
    EXPECT_FLOAT_EQ(s.Volume(2, 2, 2), 7.0f) << c.what;
  }
  // An empty volume gives an empty map.
  Detector_Viewer_State empty;
  Extract_Reciprocal_Map(empty);
  EXPECT_EQ(empty.Map_Points, 0);
  EXPECT_EQ(Plane_Of_Maximum(empty), 1);
}

TEST(DetectorMaps, IntensityScales) {
  korv::Array2<float> m(6, 1, 0.0f);
  const float in[6] = {0.5f, 0.0f, 1.0f, static_cast<float>(M_E), -4.0f, 4.0f};
  for (int i = 0; i < 6; ++i) m(i + 1, 1) = in[i];
  korv::Array2<float> log = m, root = m, linear = m;
  Apply_Intensity_Scale(log, 1);
  Apply_Intensity_Scale(root, 2);
  Apply_Intensity_Scale(linear, 0);
  const float want_log[6] = {0, 0, 0, 1, 0, std::log(4.0f)};
  const float want_root[6] = {std::sqrt(0.5f), 0, 1, std::sqrt(static_cast<float>(M_E)), 0, 2};
  for (int i = 0; i < 6; ++i) {
    EXPECT_NEAR(log(i + 1, 1), want_log[i], 1e-6) << in[i];
    EXPECT_NEAR(root(i + 1, 1), want_root[i], 1e-6) << in[i];
    EXPECT_EQ(linear(i + 1, 1), in[i]);
  }
}

TEST(DetectorMaps, DetectorMapOfAFrameAndOfAllFrames) {
  Detector_Viewer_State s = viewer_with_run(4, 3, 5);
  s.Pixels_X = 4, s.Pixels_Y = 3;
  s.Current_Frame = 2;
  Build_Detector_Image(s);
  ASSERT_EQ(s.Map.rows(), 4);
  ASSERT_EQ(s.Map.cols(), 3);
  // Pixel p = 7 is column 1 + 6 mod 4 = 3, row 1 + 6 div 4 = 2.
  EXPECT_FLOAT_EQ(s.Map(3, 2), 223.0f);
  s.Projection_Mode = true;
  Build_Detector_Image(s);
  EXPECT_FLOAT_EQ(s.Map(3, 2), (100 + 200 + 300 + 400 + 500) + 5 * 23.0f);
  s.Intensity_Scale = 1;
  Build_Detector_Image(s);
  EXPECT_FLOAT_EQ(s.Map(1, 1), std::log(1500.0f + 5 * 11.0f));
  s.Current_Numor = 0;
  Build_Detector_Image(s);
  EXPECT_FLOAT_EQ(s.Map(3, 2), 0.0f);
}

TEST(DetectorMaps, CrossSectionInGridUnitsAndOmegaScan) {
  Detector_Viewer_State s;
  korv::set_text(s.Instrument_Name, "SC");
  // A 3 x 2 map on the grid x = 1, 3, 5 and y = 0.5, 1.0: Map = x + 10 y.
  s.Map = korv::Array2<float>(3, 2, 0.0f);
  s.Map_X = korv::Array1<float>{1, 3, 5};
  s.Map_Y = korv::Array1<float>{0.5f, 1.0f};
  for (int i = 1; i <= 3; ++i)
    for (int j = 1; j <= 2; ++j) s.Map(i, j) = s.Map_X(i) + 10 * s.Map_Y(j);
  s.Section_Points = korv::Array2<float>(2, Section_Point_Count, 0.0f);
  // A plane is reproduced by bilinear interpolation anywhere inside; points
  // beyond the axes are taken at the edge.
  const float px[4] = {2.0f, 4.5f, 1.0f, 9.0f}, py[4] = {0.75f, 0.6f, 1.0f, 3.0f};
  const float want[4] = {2.0f + 7.5f, 4.5f + 6.0f, 1.0f + 10.0f, 5.0f + 10.0f};
  for (int i = 1; i <= Section_Point_Count; ++i) {
    s.Section_Points(1, i) = px[(i - 1) % 4];
    s.Section_Points(2, i) = py[(i - 1) % 4];
  }
  Compute_Section(s);
  for (int i = 1; i <= Section_Point_Count; ++i) EXPECT_NEAR(s.Section_Values(i), want[(i - 1) % 4], 1e-5) << i;

  // Omega scan: the total counts of each frame; on the log scale every count
  // above 0 takes its logarithm, ln 0.5 = -0.693147 (the maps take values
  // of 1 and more only).
  Detector_Viewer_State w = viewer_with_run(4, 3, 3);
  korv::set_text(w.Instrument_Name, "SCL");
  w.Numors(1).frame_values = korv::Array2<float>(4, 3, 0.0f);
  w.Numors(1).frame_values(3, 1) = 0.5f, w.Numors(1).frame_values(3, 2) = 1.0f,
  w.Numors(1).frame_values(3, 3) = static_cast<float>(M_E * M_E);
  w.Display_Kind = 1;
  w.Intensity_Scale = 1;
  Compute_Section(w);
  ASSERT_EQ(w.Omega_Scan_Values.size(), 3);
  EXPECT_NEAR(w.Omega_Scan_Values(1), -0.693147f, 1e-6);
  EXPECT_FLOAT_EQ(w.Omega_Scan_Values(2), 0.0f);
  EXPECT_NEAR(w.Omega_Scan_Values(3), 2.0f, 1e-6);
  // Other instruments keep the old values.
  korv::set_text(w.Instrument_Name, "M3P");
  w.Intensity_Scale = 0;
  Compute_Section(w);
  EXPECT_NEAR(w.Omega_Scan_Values(3), 2.0f, 1e-6);
}

TEST(DetectorMaps, InstrumentListSetsTheDetector) {
  struct Case {
    int item;
    const char* name;
    int nx, ny;
    bool known;
  };
  const std::vector<Case> cases = {{2, "PX7", 3200, 128, true}, {3, "SC", 32, 32, true}, {4, "SC", 128, 128, true},
                                   {5, "SCL", 32, 32, true},    {6, "M3P", 640, 256, true}, {7, "ORVEXIL", 0, 0, false},
                                   {8, "2DMatrix", 0, 0, false}, {1, "", 0, 0, false}};
  for (const Case& c : cases) {
    Detector_Viewer_State s;
    Select_Instrument(s, 6);
    ASSERT_TRUE(Select_Instrument(s, c.item));
    EXPECT_EQ(std::string(korv::trimmed(s.Instrument_Name)), c.name);
    EXPECT_EQ(s.Instrument_Name.size(), 12u);
    EXPECT_EQ(s.Pixels_X, c.nx);
    EXPECT_EQ(s.Pixels_Y, c.ny);
    EXPECT_EQ(s.Detector_Known, c.known);
    EXPECT_EQ(s.Map_Points, c.nx * c.ny);
    if (c.nx > 0) {
      EXPECT_EQ(s.Map.rows(), c.nx);
      EXPECT_FLOAT_EQ(s.Map_X(c.nx), static_cast<float>(c.nx));
      EXPECT_FLOAT_EQ(s.Map_Y_Max, static_cast<float>(c.ny));
    } else {
      EXPECT_EQ(s.Map.rows(), 640) << "0 x 0 keeps the old map arrays";
    }
  }
  Detector_Viewer_State s;
  EXPECT_FALSE(Select_Instrument(s, 9));
  EXPECT_FALSE(Select_Instrument(s, 0));
}


TEST(DetectorExample, TheBundledNumorsFromListingToVolume) {
  Detector_Viewer_State s;
  ASSERT_TRUE(Select_Instrument(s, 3));  // SC
  korv::Instrm_Directory = std::string(CURVIDEX_EXAMPLE_NUMORS) + "/";
  Numor_Range_Fields r;
  std::string message;
  ASSERT_TRUE(Update_Numor_Range(s, false, r, message)) << message;
  EXPECT_EQ(r.low, 4801);
  EXPECT_EQ(r.high, 4803);
  // 004801 004802 004803 SOURCES.md make_numors.py: the middle name is 004802.
  EXPECT_EQ(r.to, 4802);
  ASSERT_TRUE(Read_Numor_Range(s, 4801, 4803, message)) << message;
  ASSERT_EQ(s.Numors_Loaded, 3);
  EXPECT_EQ(s.Frame_Count, 9);
  EXPECT_EQ(s.Current_Frame, 5) << "the spot peaks in the middle frame";
  const korv::SXTAL_Numor_Type& n = s.Numors(1);
  EXPECT_FLOAT_EQ(n.frame_values(4, 5), 0.0f);
  EXPECT_FLOAT_EQ(n.frame_values(4, 1), -1.0f);

  // Frame 5 as a detector map: the spot at column 11, row 21 (pixel 10, 20
  // from 0), 2000 above the background of 2.
  Build_Detector_Image(s);
  EXPECT_FLOAT_EQ(s.Map(11, 21), 2002.0f);
  EXPECT_FLOAT_EQ(s.Map(1, 1), 2.0f);

  ASSERT_TRUE(Set_Numor_Orientation(s, message)) << message;
  ASSERT_TRUE(Build_Reciprocal_Volume(s, message)) << message;
  // The spot's h, k, l at omega = 0, worked out by hand for the flat SC
  // detector (see FlatDetectorPixelLandsAtItsHandWorkedHkl): a = 5 A,
  // wavelength 1 A, gamma 20 degrees, pixel 10, 20 of 32 x 32 at 488 mm.
  const double g = 20.0 * M_PI / 180.0, dx = (15.5 - 10) * 2.0, dz = (20 - 15.5) * 2.0;
  const double p[3] = {488 * std::sin(g) + dx * std::cos(g), 488 * std::cos(g) - dx * std::sin(g), dz};
  const double len = std::sqrt(p[0] * p[0] + p[1] * p[1] + p[2] * p[2]);
  const double h[3] = {5 * p[0] / len, 5 * (p[1] / len - 1), 5 * p[2] / len};
  int at[3];
  const float best = expect_maximum_at(s, h, at);
  // The voxel's mean mixes the peak reading with its neighbours, far above
  // the background of 2.
  EXPECT_GT(best, 500.0f);
}

TEST(DetectorState, PlotFramesByPart) {
  Detector_Viewer_State s;
  Reset_Plot_Frame(s, 1);
  korv::Vec<float, 4> area{{0.1f, 0.2f, 0.9f, 0.8f}};  // x1, y1, x2, y2
  korv::Vec<float, 2> z{{-3.0f, 7.0f}};
  Set_Plot_Frame(s, 1, {.area = &area, .z = &z});
  // Pairs 6 and 7 hold the area as (x1, x2) and (y1, y2); pair 10 z.
  EXPECT_FLOAT_EQ(s.Plot_Frames(1).pairs(11), 0.1f);
  EXPECT_FLOAT_EQ(s.Plot_Frames(1).pairs(12), 0.9f);
  EXPECT_FLOAT_EQ(s.Plot_Frames(1).pairs(13), 0.2f);
  EXPECT_FLOAT_EQ(s.Plot_Frames(1).pairs(14), 0.8f);
  EXPECT_FLOAT_EQ(s.Plot_Frames(1).pairs(19), -3.0f);
  korv::Vec<float, 4> units{}, back{};
  Get_Plot_Frame(s, 1, {.units = &units, .area = &back});
  EXPECT_FLOAT_EQ(units(1), 0.0f);  // left
  EXPECT_FLOAT_EQ(units(3), 1.0f);  // right
  EXPECT_FLOAT_EQ(back(2), 0.2f);
  EXPECT_FLOAT_EQ(back(3), 0.9f);
  Set_Plot_Frame(s, 7, {.area = &area});  // no such record
  EXPECT_FLOAT_EQ(s.Plot_Frames(2).pairs(11), 0.0f);
}

}  // namespace curvidex_detector_volume_test
