// The reciprocal-space grid of area-detector runs: a pixel's counts land at
// the grid point of its h, k, l worked out from the detector's geometry by
// hand, counts of the same point are averaged, and the program asks for
// the limits and divisions, refuses what it cannot do and writes the file.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <string>
#include <vector>

#include "fetchruns_grid.h"
#include "korv_instrm_data_entry.h"
#include "korv_instrm_data_instrument.h"
#include "korv_sxtal_geometry_detectors.h"
#include "korv_test_files.h"
#include "korv_test_shell.h"

namespace fetchruns_grid_test {

namespace fs = std::filesystem;

// An orthorhombic crystal with U the identity (UB = diag(1/a, 1/b, 1/c)),
// wavelength 1 A, all angles 0 but the detector arm at 20 degrees.
constexpr double A = 4.0, B = 5.0, C = 6.0, Lambda = 1.0, Gamma = 20.0;
// The SC detector: 32 x 32 pixels of 2 mm at 488 mm.
constexpr int Nx = 32, Nz = 32;
constexpr double Pitch = 2.0, Distance = 488.0;
// The pixel that holds the counts.
constexpr int Ix = 10, Iz = 20;

// h, k, l of pixel (ix, iz): the pixel's place P = L a + dx t + z e_z with
// a = (sin g, cos g, 0) the arm, t = (cos g, -sin g, 0) the direction of
// growing 2theta across it and e_z up; the scattering vector is
// (P/|P| - y)/lambda for the beam along y; h = UB^-1 of it.
void pixel_hkl(int ix, int iz, double h[3]) {
  const double g = Gamma * M_PI / 180.0;
  const double dx = (0.5 * (Nx - 1) - ix) * Pitch, up = (iz - 0.5 * (Nz - 1)) * Pitch;
  const double p[3] = {Distance * std::sin(g) + dx * std::cos(g), Distance * std::cos(g) - dx * std::sin(g), up};
  const double len = std::sqrt(p[0] * p[0] + p[1] * p[1] + p[2] * p[2]);
  h[0] = A * (p[0] / len) / Lambda;
  h[1] = B * (p[1] / len - 1.0) / Lambda;
  h[2] = C * (p[2] / len) / Lambda;
}

// A single-frame omega-scan run of the SC layout with the counts of one
// pixel, the others 0.
std::string sc_numor(int numor, int pixel_counts) {
  std::string t;
  char b[128];
  auto line = [&t](const std::string& l) { t += l + "\n"; };
  auto ints = [&](const std::vector<int>& v) {
    std::snprintf(b, sizeof b, "%8zu       0", v.size());
    line(b);
    std::string l;
    for (size_t i = 0; i < v.size(); ++i) {
      std::snprintf(b, sizeof b, "%8d", v[i]);
      l += b;
      if (i % 10 == 9 || i + 1 == v.size()) {
        line(l);
        l.clear();
      }
    }
  };
  auto reals = [&](const std::vector<double>& v) {
    std::snprintf(b, sizeof b, "%8zu       0", v.size());
    line(b);
    std::string l;
    for (size_t i = 0; i < v.size(); ++i) {
      std::snprintf(b, sizeof b, "%16.8E", v[i]);
      l += b;
      if (i % 5 == 4 || i + 1 == v.size()) {
        line(l);
        l.clear();
      }
    }
  };
  line("RRRRRRRRRR");
  std::snprintf(b, sizeof b, "%8d       0       0", numor);
  line(b);
  line("AAAAAAAAAA");
  line("      32       0");
  line("SC  grid test header");
  line("AAAAAAAAAA");
  line("      77       0");
  std::string title = "Area detector grid test";
  title.resize(72, ' ');
  line(title + "omega   ");
  line("IIIIIIIIII");
  std::vector<int> i1(31, 0);
  i1[3] = 1;            // principal angle
  i1[4] = 1;            // angles per frame
  i1[6] = 1;            // frames
  i1[23] = Nx * Nz;     // pixels
  ints(i1);
  line("FFFFFFFFFF");
  std::vector<double> f1(50, 0.0);
  f1[6] = Gamma;
  f1[8] = 1.0 / A;
  f1[12] = 1.0 / B;
  f1[16] = 1.0 / C;
  f1[17] = Lambda;
  f1[47] = 10.0;
  reals(f1);
  line("FFFFFFFFFF");
  reals({1000.0, 5000.0, static_cast<double>(pixel_counts), 0.0});  // time (ms), monitor, total, omega (mdeg)
  line("IIIIIIIIII");
  std::vector<int> counts(Nx * Nz, 0);
  counts[static_cast<size_t>(Iz * Nx + Ix)] = pixel_counts;
  ints(counts);
  return t;
}

korv::Mat3f orthorhombic_ub() {
  korv::Mat3f ub{};
  ub(1, 1) = static_cast<float>(1.0 / A);
  ub(2, 2) = static_cast<float>(1.0 / B);
  ub(3, 3) = static_cast<float>(1.0 / C);
  return ub;
}

TEST(FetchrunsGrid, APixelsCountsLandAtTheGridPointOfItsHkl) {
  const korv::test::Scratch_Dir dir("fetchruns_grid_fill");
  korv::Array1<korv::SXTAL_Numor_Type> numors(2);
  for (int i = 1; i <= 2; ++i) {
    const fs::path f = dir.path / ("sc_" + std::to_string(i));
    korv::test::write_file(f.string(), sc_numor(4710 + i, i == 1 ? 1000 : 3000));
    korv::Read_SXTAL_Numor(f.string(), "SC", numors(i));
    ASSERT_FALSE(korv::InstrmData_Error_Flag) << korv::InstrmData_Error_Message;
  }
  korv::Set_Current_Instrm_UB(static_cast<float>(Lambda), orthorhombic_ub());
  korv::Set_Detector_Geometry(static_cast<float>(Distance), static_cast<float>(Pitch), static_cast<float>(Pitch), Nx,
                              Nz, 2);
  double h0[3];
  pixel_hkl(Ix, Iz, h0);

  // The range covers every pixel: the four corners' h, k, l by hand.
  korv::Vec3f lo, hi;
  ASSERT_TRUE(fetchruns::HKL_Range(numors, 2, lo, hi));
  for (const int ix : {0, Nx - 1})
    for (const int iz : {0, Nz - 1}) {
      double h[3];
      pixel_hkl(ix, iz, h);
      for (int k = 0; k < 3; ++k) {
        EXPECT_GE(h[k], lo(k + 1) - 1e-4) << ix << " " << iz << " " << k;
        EXPECT_LE(h[k], hi(k + 1) + 1e-4) << ix << " " << iz << " " << k;
      }
    }

  // Ten divisions of 0.01 from h0 - 0.05: the pixel's point is (5, 5, 5),
  // the mean of the two runs' counts there; a pixel's neighbours lie
  // 0.016 or more away in h or l, so no other pixel shares the point.
  fetchruns::HKL_Grid_Request q;
  for (int k = 1; k <= 3; ++k) {
    q.hmin(k) = static_cast<float>(h0[k - 1] - 0.05);
    q.hmax(k) = static_cast<float>(h0[k - 1] + 0.05);
  }
  q.nh = q.nk = q.nl = 10;
  std::vector<float> grid;
  fetchruns::Fill_HKL_Grid(numors, 2, q, grid);
  ASSERT_EQ(grid.size(), 1000u);
  const auto at = [&](int h, int k, int l) { return grid[static_cast<size_t>((h - 1) + 10 * (k - 1) + 100 * (l - 1))]; };
  EXPECT_FLOAT_EQ(at(5, 5, 5), 2000.0f);
  size_t largest = 0;
  for (size_t a = 1; a < grid.size(); ++a)
    if (grid[a] > grid[largest]) largest = a;
  EXPECT_EQ(largest, static_cast<size_t>(4 + 40 + 400));
  // An empty interior point next to it takes a sixth of it from its six
  // neighbours (the others empty): the filling does not feed on itself.
  const float beside = at(4, 5, 5);
  EXPECT_TRUE(beside == 0.0f || std::fabs(beside - 2000.0f / 6.0f) < 1e-3f) << beside;

  // An orientation whose inverse holds no number (a UB element of 1e-38 in
  // a damaged numor) puts no pixel on the grid (its point was a long
  // integer overflow).
  korv::Mat3f singular = orthorhombic_ub();
  singular(1, 1) = 1.0e-38f;
  korv::Set_Current_Instrm_UB(static_cast<float>(Lambda), singular);
  korv::Current_Orientation.ub_inverse(1, 1) = std::numeric_limits<float>::infinity();
  korv::Current_Orientation.ub_inverse(1, 2) = std::numeric_limits<float>::quiet_NaN();
  fetchruns::Fill_HKL_Grid(numors, 2, q, grid);
  ASSERT_EQ(grid.size(), 1000u);
  EXPECT_TRUE(std::all_of(grid.begin(), grid.end(), [](float g) { return g == 0.0f; }));
  korv::Set_Current_Instrm_UB(static_cast<float>(Lambda), orthorhombic_ub());

  // Both grids of 1000 x 1000 x 200 points pass half a gigabyte; the count
  // is made in 64 bits.
  EXPECT_GT(fetchruns::HKL_Grid_Bytes(1000, 1000, 200), fetchruns::Max_Grid_Bytes);
  EXPECT_EQ(fetchruns::HKL_Grid_Bytes(2000, 2000, 2000), std::int64_t{64000000000});
  EXPECT_LE(fetchruns::HKL_Grid_Bytes(100, 100, 100), fetchruns::Max_Grid_Bytes);
}

// Runs the built program in dir with the given keyboard input.
int run_with_input(const fs::path& dir, const std::string& arguments, const std::string& input, std::string& out) {
  korv::test::write_file((dir / "keys.txt").string(), input);
  const std::string cmd = "cd " + korv::test::shell_quoted(dir.string()) + " && " +
                          korv::test::shell_quoted(FETCHRUNS_EXE) + " " + arguments + " < keys.txt > screen.txt 2>&1";
  const int rc = std::system(cmd.c_str());
  out = korv::test::read_file((dir / "screen.txt").string());
  return WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
}

std::string limits(const double h0[3], double shift) {
  char b[128];
  std::snprintf(b, sizeof b, "%.6f %.6f %.6f\n", h0[0] + shift, h0[1] + shift, h0[2] + shift);
  return b;
}

TEST(FetchrunsGrid, TheProgramAsksForTheGridAndWritesItsFile) {
  const korv::test::Scratch_Dir dir("fetchruns_grid_run");
  fs::create_directory(dir.path / "data");
  korv::test::write_file((dir.path / "data" / "004711").string(), sc_numor(4711, 1000));
  korv::test::write_file((dir.path / "data" / "004712").string(), sc_numor(4712, 3000));
  double h0[3];
  pixel_hkl(Ix, Iz, h0);
  const std::string input = "-50 -50 -50\n50 50 50\n" +                    // beyond the runs' reach
                            limits(h0, 0.0) + limits(h0, 0.0) +          // minimum not below maximum
                            limits(h0, -0.05) + limits(h0, 0.05) +       // accepted
                            "1000 1000 200\n" + "10 10 10\n" + "\n";     // too large, accepted; the last key
  std::string out;
  const int status = run_with_input(dir.path, "-ins SC -dir data/ -num 4711 4712 -cod grid", input, out);
  EXPECT_EQ(status, 0) << out;
  EXPECT_NE(out.find(" => Now we have to construct I(qh,qk,ql)"), std::string::npos) << out;
  // The cell of G* = UB^T UB: the orthorhombic cell itself.
  EXPECT_NE(out.find(" => Cell parameters:     4.0000    5.0000    6.0000   90.00   90.00   90.00"), std::string::npos)
      << out;
  EXPECT_NE(out.find(" => Warning! given hmin,hmax out of range!"), std::string::npos) << out;
  EXPECT_NE(out.find(" => Warning! All hmin components have to be lower than hmax components!"), std::string::npos);
  EXPECT_NE(out.find(" => Warning! More than 0.5 GigaBytes!, reduce the number of divisions ..."), std::string::npos);
  EXPECT_NE(out.find("    Number of divisions : 10 10 10"), std::string::npos) << out;

  const fs::path file = dir.path / "Z_hkl_004711_004712.bin";
  ASSERT_TRUE(fs::exists(file)) << out;
  ASSERT_EQ(fs::file_size(file), 80u + 6 * 4 + 3 * 4 + 1000 * 4);
  std::ifstream in(file, std::ios::binary);
  char title[80];
  in.read(title, 80);
  EXPECT_EQ(std::string(title, 17), "Z_HKL Binary File");
  EXPECT_EQ(std::string(title + 17, 63), std::string(63, ' '));
  float head[6];
  std::int32_t sizes[3];
  in.read(reinterpret_cast<char*>(head), sizeof head);
  in.read(reinterpret_cast<char*>(sizes), sizeof sizes);
  // 100 a*, 100 b*, 100 c* and the reciprocal angles.
  EXPECT_NEAR(head[0], 25.0f, 1e-3f);
  EXPECT_NEAR(head[1], 20.0f, 1e-3f);
  EXPECT_NEAR(head[2], 100.0f / 6.0f, 1e-3f);
  for (int i = 3; i < 6; ++i) EXPECT_NEAR(head[i], 90.0f, 1e-3f);
  EXPECT_EQ(sizes[0], 10);
  EXPECT_EQ(sizes[1], 10);
  EXPECT_EQ(sizes[2], 10);
  std::vector<float> grid(1000);
  in.read(reinterpret_cast<char*>(grid.data()), 4000);
  EXPECT_FLOAT_EQ(grid[4 + 40 + 400], 2000.0f);
  EXPECT_NE(korv::test::read_file((dir.path / "fetchruns.log").string()).find(" => Grid file: Z_hkl_004711_004712.bin"),
            std::string::npos);

  // Input that ends before the divisions: no file, status 1.
  fs::remove(file);
  const int ended = run_with_input(dir.path, "-ins SC -dir data/ -num 4711 4712", limits(h0, -0.05) + limits(h0, 0.05), out);
  EXPECT_EQ(ended, 1) << out;
  EXPECT_NE(out.find("The input ended before the divisions were given: no grid"), std::string::npos) << out;
  EXPECT_FALSE(fs::exists(file));
}

}  // namespace fetchruns_grid_test
