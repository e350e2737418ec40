// Size and strain files and their diagrams.
#include "refine_final_output.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>

#include "korv_crystal_metrics.h"
#include "korv_io_format.h"
#include "korv_test_files.h"
#include "korv_test_groups.h"
#include "refine_output_test_job.h"

namespace refine_size_strain_files_test {

using namespace refine;
using namespace refine::output_test;
namespace io = korv::io;

class SizeStrain : public Output_Test {
 protected:
  void job() {
    Make_Job(1, 1, 4, 10.0f, 1.0f, 0.0f, {});
    Refine_Phase_Type& ph = Job.Phases(1);
    ph.SpG = korv::test::space_group("P m -3 m");
    korv::set_crystal_cell(korv::Vec3f{{4.0f, 4.0f, 4.0f}}, korv::Vec3f{{90.0f, 90.0f, 90.0f}}, ph.Cell);
    Job.Patterns(1).Phase(1).Params.Values(16) = 0.1f;  // isotropic Lorentzian size Y
  }
  static float grid_value(const std::string& file, int i, int j, int k) {
    std::ifstream in(file, std::ios::binary);
    in.seekg(0, std::ios::end);
    const auto size = static_cast<std::streamoff>(in.tellg());
    const std::streamoff map = size - 4 * 61 * 61 * 61;
    in.seekg(map + 4 * ((i - 1) + 61 * (j - 1) + 61 * 61 * (k - 1)));
    float v = -1;
    in.read(reinterpret_cast<char*>(&v), 4);
    return v;
  }
};

TEST_F(SizeStrain, IsotropicLorentzianSizeEverywhere) {
  job();
  Write_Size_File(1, 1, 15000.0f);
  const auto l = korv::test::read_lines("job_size_1.siz");
  ASSERT_EQ(l.size(), 26u + 91u * 361u);
  EXPECT_EQ(l[0], "  FILE containing size/correlation length (Angstroms) along any direction in space");
  // Cubic cell of 4 A: M = GD . Orth_Cr = 4 I (h = 4 u).
  EXPECT_EQ(l[20], std::string(5, ' ') + "      4.000000" + "      0.000000" + "      0.000000");
  float th, ph, S, sS, h, k, m;
  ASSERT_EQ(io::read_fmt(l[26], "(2f8.2,2f10.4,3f8.3)", th, ph, S, sS, h, k, m), 0);
  // 360 lambda / (pi^2 Y) = 561.93 A.
  EXPECT_NEAR(S, 561.93f, 0.02f);
  EXPECT_NEAR(m, 4.0f, 1e-3f);
  ASSERT_EQ(io::read_fmt(l.back(), "(2f8.2,2f10.4,3f8.3)", th, ph, S, sS, h, k, m), 0);
  EXPECT_FLOAT_EQ(th, 90.0f);
  EXPECT_FLOAT_EQ(ph, 360.0f);
  EXPECT_NEAR(S, 561.93f, 0.02f);
  // Normalised table 1/1.05: points within r = 0.952 of the centre are 20.
  EXPECT_FLOAT_EQ(grid_value("job_size_1.bin", 31, 31, 31), 20.0f);
  EXPECT_FLOAT_EQ(grid_value("job_size_1.bin", 3, 31, 31), 20.0f);  // r = 0.933
  EXPECT_FLOAT_EQ(grid_value("job_size_1.bin", 2, 31, 31), 0.0f);   // r = 0.967
  EXPECT_FLOAT_EQ(grid_value("job_size_1.bin", 1, 1, 1), 0.0f);
  EXPECT_EQ(fs::file_size("job_size_1.ggrid"), 152u + 4u * 61u * 61u * 61u);
  EXPECT_TRUE(fs::exists("job_size_1.vts"));
  // A cap below the size caps the value and its deviation.
  Write_Size_File(1, 1, 100.0f);
  ASSERT_EQ(io::read_fmt(korv::test::read_lines("job_size_1.siz")[26], "(2f8.2,2f10.4)", th, ph, S, sS), 0);
  EXPECT_FLOAT_EQ(S, 100.0f);
  EXPECT_FLOAT_EQ(sS, 100.0f);
}

TEST_F(SizeStrain, NoStrainLeavesTheCentreOnly) {
  job();
  Write_Strain_File(1, 1);
  const auto l = korv::test::read_lines("job_strain_1.str");
  // Head: 5 lines, the strain heading, 3 isotropic lines, the anisotropic
  // heading, 15 parameters, 2 + 3 matrix lines, 2 column lines and the dashes.
  ASSERT_EQ(l.size(), 33u + 91u * 361u);
  float th, ph, E;
  ASSERT_EQ(io::read_fmt(l[33], "(2f8.2,f10.4)", th, ph, E), 0);
  EXPECT_FLOAT_EQ(E, 0.0f);
  EXPECT_FLOAT_EQ(grid_value("job_strain_1.bin", 31, 31, 31), 20.0f);
  EXPECT_FLOAT_EQ(grid_value("job_strain_1.bin", 30, 31, 31), 0.0f);
}

TEST_F(SizeStrain, LowerHemisphereThroughTheCentreOfSymmetry) {
  job();
  // Large for 0 <= phi < 180, small for 180 <= phi <= 360.
  korv::Array2<float> t(91, 361, 0.0f);
  for (int it = 1; it <= 91; ++it)
    for (int ip = 1; ip <= 361; ++ip) t(it, ip) = ip <= 180 ? 0.9f : 0.1f;
  Write_Microstructure_Diagram(1, t, "diagram", "size");
  // (0.5, 0.2, 0.5): phi 21.8 above the plane, in the table -> 20.
  EXPECT_FLOAT_EQ(grid_value("diagram.bin", 46, 37, 46), 20.0f);
  // (0.5, 0.2, -0.5) is the inverse of (-0.5, -0.2, 0.5), phi 201.8 -> 0.
  EXPECT_FLOAT_EQ(grid_value("diagram.bin", 46, 37, 16), 0.0f);
  EXPECT_FLOAT_EQ(grid_value("diagram.bin", 16, 25, 46), 0.0f);
  EXPECT_FLOAT_EQ(grid_value("diagram.bin", 16, 25, 16), 20.0f);
}

TEST_F(SizeStrain, DiagramLoadsInTheVtkReader) {
  if (std::system("/usr/bin/python3 -c 'import vtk' >/dev/null 2>&1") != 0) GTEST_SKIP() << "python3-vtk absent";
  job();
  Write_Size_File(1, 1, 15000.0f);
  // The reader of the visualisation toolkit: grid extents, the Cartesian
  // bounds of the diagram's box (a 5 A cube sampled at (i - 1)/61, so
  // 5 x 60/61 = 4.9180 A at the last point) and the values of the sphere of
  // radius 0.952 (points 3 and 31 inside, 2 outside along x through the
  // centre).
  korv::test::write_file("read_vts.py",
                         "import vtk\n"
                         "r = vtk.vtkXMLStructuredGridReader()\n"
                         "r.SetFileName('job_size_1.vts')\n"
                         "r.Update()\n"
                         "g = r.GetOutput()\n"
                         "a = g.GetPointData().GetArray(0)\n"
                         "print(*g.GetDimensions())\n"
                         "print(*['%.4f' % b for b in g.GetBounds()])\n"
                         "idx = lambda i, j, k: (i - 1) + 61 * (j - 1) + 3721 * (k - 1)\n"
                         "print(*[a.GetValue(idx(*p)) for p in ((31, 31, 31), (3, 31, 31), (2, 31, 31), (1, 1, 1))])\n");
  ASSERT_EQ(std::system("/usr/bin/python3 read_vts.py > read_vts.out 2> read_vts.err"), 0)
      << korv::test::read_file("read_vts.err");
  const auto l = korv::test::read_lines("read_vts.out");
  ASSERT_EQ(l.size(), 3u);
  EXPECT_EQ(l[0], "61 61 61");
  EXPECT_EQ(l[1], "0.0000 4.9180 0.0000 4.9180 0.0000 4.9180");
  EXPECT_EQ(l[2], "20.0 20.0 0.0 0.0");
}


// The pattern does not enter the names: in a job of two patterns the files
// of pattern 2 are job_size_1 and job_strain_1, as for a single pattern.
TEST_F(SizeStrain, NamesWithoutThePatternInAJobOfTwoPatterns) {
  Make_Job(2, 1, 4, 10.0f, 1.0f, 0.0f, {});
  for (int p = 1; p <= 2; ++p) Job.Patterns(p).Phase(1).Params.Values(16) = 0.1f;
  Refine_Phase_Type& ph = Job.Phases(1);
  ph.SpG = korv::test::space_group("P m -3 m");
  korv::set_crystal_cell(korv::Vec3f{{4.0f, 4.0f, 4.0f}}, korv::Vec3f{{90.0f, 90.0f, 90.0f}}, ph.Cell);
  Write_Size_File(1, 2, 15000.0f);
  Write_Strain_File(1, 2);
  for (const char* f : {"job_size_1.siz", "job_size_1.bin", "job_size_1.vts", "job_size_1.ggrid", "job_strain_1.str",
                        "job_strain_1.bin", "job_strain_1.vts", "job_strain_1.ggrid"})
    EXPECT_TRUE(fs::exists(f)) << f;
  for (const char* f : {"job_size_1_2.siz", "job_strain_1_2.str", "job_size_1_2.bin"}) EXPECT_FALSE(fs::exists(f)) << f;
}

}  // namespace refine_size_strain_files_test
