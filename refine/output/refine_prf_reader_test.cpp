// The profile-file reader: every layout the writers produce read back to the
// values they were given, the golden files, and hand-made files of the other
// layouts and of the faults a reader must refuse.
#include "refine_prf_reader.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "korv_io_units.h"
#include "korv_test_files.h"
#include "refine_final_output.h"
#include "refine_output_test_job.h"

namespace refine_prf_reader_test {

using namespace refine;
using namespace refine::output_test;
namespace io = korv::io;

void put(const std::string& name, const std::string& text) {
  std::ofstream f(name, std::ios::binary);
  f << text;
}

struct Read {
  korv::Diffraction_Pattern pat;
  Profile_Info_Type prf;
  bool failed = true;
  std::string msg = std::string(256, ' ');
};

Read read(const std::string& name) {
  Read r;
  Read_PRF_File(name, r.pat, r.prf, r.failed, r.msg);
  return r;
}

std::string label(const Read& r, int k) { return std::string(korv::trimmed(r.prf.refl_label(k))); }
std::string msg(const Read& r) { return std::string(korv::trimmed(r.msg)); }

class PrfReader : public Output_Test {
 protected:
  void write_standard(int prf, int nref, float ymax) {
    Job.Patterns(1).Prf = prf;
    ASSERT_EQ(io::open_unit(17, "job.prf", {io::FileStatus::Replace, io::FileAction::Write}), io::io_ok);
    Write_PRF_File(1, nref, 0, 0.0f, ymax);
    io::close_unit(17);
  }
  void write_legacy(int nref, float ymax, int nvk_total = 0) {
    ASSERT_EQ(io::open_unit(17, "job.prf", {io::FileStatus::Replace, io::FileAction::Write}), io::io_ok);
    Write_PRF_Legacy(1, nvk_total, nref, 0.0f, ymax);
    io::close_unit(17);
  }
};

// The three golden files: three points 10.0, 10.5, 11.0, observed 10 50 12,
// calculated 10 40 12, background 3 (legacy: none), reflection (1 1 0) at 10.5.
TEST_F(PrfReader, GoldenFiles) {
  for (const char* g : {"golden_3.prf", "golden_m3.prf", "golden_legacy.prf"}) {
    const Read r = read(std::string(KORV_TEST_DATA_DIR) + "/" + g);
    ASSERT_FALSE(r.failed) << g << ": " << msg(r);
    const bool legacy = std::string(g) == "golden_legacy.prf";
    EXPECT_EQ(korv::trimmed(r.prf.kind), "PRF");
    EXPECT_EQ(korv::trimmed(r.prf.file_name), g);
    EXPECT_EQ(korv::trimmed(r.pat.scattering_variable), "2theta");
    EXPECT_EQ(korv::trimmed(r.pat.title).substr(0, 16), "Golden    CELL: ");
    ASSERT_EQ(r.pat.npts, 3);
    const float x[] = {10.0f, 10.5f, 11.0f}, y[] = {10, 50, 12}, yc[] = {10, 40, 12};
    for (int i = 1; i <= 3; ++i) {
      EXPECT_FLOAT_EQ(r.pat.x(i), x[i - 1]) << g;
      EXPECT_FLOAT_EQ(r.pat.y(i), y[i - 1]) << g;
      EXPECT_FLOAT_EQ(r.pat.ycalc(i), yc[i - 1]) << g;
      EXPECT_FLOAT_EQ(r.pat.background(i), legacy ? 0.0f : 3.0f) << g;
    }
    EXPECT_FLOAT_EQ(r.pat.conv(1), 1.54056f);
    EXPECT_FLOAT_EQ(r.pat.conv(2), 1.54439f);
    EXPECT_FLOAT_EQ(r.pat.y_max, 50.0f);
    EXPECT_FLOAT_EQ(r.pat.y_min, 10.0f);
    EXPECT_FLOAT_EQ(r.pat.x_min, 10.0f);
    EXPECT_FLOAT_EQ(r.pat.x_max, 11.0f);
    ASSERT_EQ(r.prf.nref, 1);
    EXPECT_FLOAT_EQ(r.prf.refl_pos(1), 10.5f);
    EXPECT_EQ(r.prf.refl_phase(1), 1);
    EXPECT_EQ(label(r, 1), " (  1  1  0) ph: 1  Lambda:  1");
    if (legacy) {
      EXPECT_EQ(r.prf.refl_code(1), 159482240);
    }
  }
}

// Two phases, a zero of 0.1 (the points stand at 2theta + zero in the file),
// an excluded region, the separate and the combined layouts.
TEST_F(PrfReader, WriterLayoutsReadBackEqual) {
  for (int prf : {3, -3}) {
    Make_Job(1, 2, 10, 10.0f, 0.5f, 2.0f,
             {{1, 0, 0, 1, 11.0f, 0.2f, 10.0f}, {1, 1, 0, 1, 13.0f, 0.2f, 10.0f}, {-1, 2, -3, 2, 12.0f, 0.2f, 10.0f, 2}});
    Refine_Pattern_Type& pat = Job.Patterns(1);
    pat.Nex = 1;
    pat.LowT(1) = 12.0f;
    pat.HighT(1) = 12.5f;
    pat.Pattern_Values(1) = 0.1f;
    for (int i = 1; i <= 10; ++i) {
      Run_Arrays.Y(i, 1) = 10.0f * static_cast<float>(i);
      Run_Arrays.YC(i, 1) = 10.0f * static_cast<float>(i) - 1.0f;
    }
    write_standard(prf, 3, 100.0f);
    const Read r = read("job.prf");
    ASSERT_FALSE(r.failed) << prf << ": " << msg(r);
    EXPECT_EQ(r.prf.nphases, 2);
    ASSERT_EQ(r.pat.npts, 10);
    // TXV holds the points as written; the reader takes the zero off.
    for (int i = 1; i <= 10; ++i) {
      EXPECT_NEAR(r.pat.x(i), Run_Arrays.TXV(i, 1) - 0.1f, 2e-4) << i;
      EXPECT_FLOAT_EQ(r.pat.y(i), 10.0f * static_cast<float>(i));
      EXPECT_FLOAT_EQ(r.pat.ycalc(i), 10.0f * static_cast<float>(i) - 1.0f);
    }
    ASSERT_EQ(r.prf.n_excl, 1);
    EXPECT_NEAR(r.prf.excl_min(1), 11.9f, 1e-5);
    EXPECT_NEAR(r.prf.excl_max(1), 12.4f, 1e-5);
    ASSERT_EQ(r.prf.nref, 3);
    // Positions: P + zero written, P read.
    EXPECT_NEAR(r.prf.refl_pos(1), 11.0f, 1e-4);
    EXPECT_NEAR(r.prf.refl_pos(3), 12.0f, 1e-4);
    EXPECT_EQ(r.prf.refl_phase(1), 1);
    EXPECT_EQ(r.prf.refl_phase(2), 1);
    EXPECT_EQ(r.prf.refl_phase(3), 2);
    EXPECT_EQ(label(r, 3), " ( -1  2 -3) ph: 2  Lambda:  2");
    // ymax over the points outside 11.9 .. 12.4: 100 at the last point.
    EXPECT_FLOAT_EQ(r.pat.y_max, 100.0f);
    EXPECT_FLOAT_EQ(r.pat.y_min, 9.0f);
  }
}

// Nine phases (two count lines); 5+ phases and propagation vectors in the
// legacy layout; the packed codes of all fifteen phases.
TEST_F(PrfReader, ManyPhasesAndVectors) {
  Make_Job(1, 9, 4, 10.0f, 1.0f, 0.0f, {{1, 1, 1, 9, 11.0f, 0.2f, 5.0f}});
  for (int i = 1; i <= 4; ++i) Run_Arrays.Y(i, 1) = Run_Arrays.YC(i, 1) = 160.0f;
  write_standard(3, 1, 160.0f);
  Read r = read("job.prf");
  ASSERT_FALSE(r.failed) << msg(r);
  EXPECT_EQ(r.prf.nphases, 9);
  ASSERT_EQ(r.prf.nref, 1);
  EXPECT_EQ(r.prf.refl_phase(1), 9);  // tick -80 = -(9-1) int(160/16)

  std::vector<Peak> peaks;
  for (int ph = 1; ph <= 15; ++ph) {
    const int h = (ph % 2 == 1) ? 12 : -12;
    peaks.push_back({h, -h, ph - 7, ph, 10.0f + 0.25f * static_cast<float>(ph - 1), 0.1f, 1.0f, 1 + ph % 2});
  }
  Make_Job(1, 15, 20, 10.0f, 0.25f, 0.0f, peaks);
  for (int i = 1; i <= 20; ++i) Run_Arrays.Y(i, 1) = Run_Arrays.YC(i, 1) = 50.0f;
  write_legacy(15, 50.0f);
  r = read("job.prf");
  ASSERT_FALSE(r.failed) << msg(r);
  EXPECT_EQ(r.prf.nphases, 15);
  ASSERT_EQ(r.prf.nref, 15);
  for (int ph = 1; ph <= 15; ++ph) {
    EXPECT_EQ(r.prf.refl_phase(ph), ph);
    const int h = (ph % 2 == 1) ? 12 : -12;
    char want[64];
    std::snprintf(want, sizeof want, " (%3d%3d%3d) ph:%2d  Lambda:%3d", h, -h, ph - 7, ph, 1 + ph % 2);
    EXPECT_EQ(label(r, ph), want);
    EXPECT_NEAR(r.prf.refl_pos(ph), 10.0f + 0.25f * static_cast<float>(ph - 1), 1e-3);
  }
  EXPECT_NEAR(r.pat.x(20), 14.75f, 1e-5);

  // Five phases with propagation vectors, phase 3 carrying two.
  Make_Job(1, 5, 8, 20.0f, 0.5f, 0.0f,
           {{1, 0, 0, 1, 20.5f, 0.2f, 5.0f}, {0, 0, 1, 3, 21.0f, 0.2f, 5.0f}, {1, 1, 1, 5, 22.0f, 0.2f, 5.0f}});
  Job.Phases(3).Nvk = 2;
  Job.Phases(3).Kvec_Values = korv::Array2<float>(2, 3);
  Job.Phases(3).Kvec_Values(1, 3) = 0.5f;
  Job.Phases(3).Kvec_Values(2, 1) = 0.25f;
  Job.Phases(3).Kvec_Values(2, 2) = 0.25f;
  Run_Arrays.IHKL(2, 1) = 2;
  for (int i = 1; i <= 8; ++i) Run_Arrays.Y(i, 1) = Run_Arrays.YC(i, 1) = 40.0f;
  write_legacy(3, 40.0f, 2);
  r = read("job.prf");
  ASSERT_FALSE(r.failed) << msg(r);
  ASSERT_EQ(r.prf.nvk.size(), 5);
  EXPECT_EQ(r.prf.nvk(3), 2);
  EXPECT_FLOAT_EQ(r.prf.kvec(3, 1, 3), 0.5f);
  EXPECT_FLOAT_EQ(r.prf.kvec(1, 2, 3), 0.25f);
  EXPECT_EQ(r.prf.refl_kvec(2), 2);
  EXPECT_EQ(label(r, 2), " (  0  0  1) ph: 3, nvk[ 0.2500 0.2500 0.0000]    Lambda:  1");
  EXPECT_EQ(label(r, 3), " (  1  1  1) ph: 5  Lambda:  1");
}

// The refinement of the bundled LaMnO3 example wrote this file (SOURCES.md).
TEST_F(PrfReader, FileOfTheExampleRun) {
  const Read r = read(std::string(KORV_TEST_DATA_DIR) + "/lamno3.prf");
  ASSERT_FALSE(r.failed) << msg(r);
  const auto lines = korv::test::read_lines(std::string(KORV_TEST_DATA_DIR) + "/lamno3.prf");
  const int npts = std::stoi(lines[1].substr(3, 7));
  EXPECT_EQ(r.pat.npts, npts);
  EXPECT_EQ(korv::trimmed(r.pat.scattering_variable), "2theta");
  // The wavelength of the example's instrument file, BT-1 Cu(311).
  EXPECT_FLOAT_EQ(r.pat.conv(1), 1.5403f);
  EXPECT_GT(r.prf.nref, 100);
  for (int i = 2; i <= r.pat.npts; ++i) ASSERT_GT(r.pat.x(i), r.pat.x(i - 1)) << i;
  for (int k = 1; k <= r.prf.nref; ++k) {
    EXPECT_GE(r.prf.refl_phase(k), 1);
    EXPECT_LE(r.prf.refl_phase(k), r.prf.nphases);
  }
  EXPECT_GT(r.pat.x(1), 0.0f);
  EXPECT_LT(r.pat.x(r.pat.npts), 180.0f);
}

// Line 1, line 2 and the heading: a table of small files.
TEST(PrfReaderHeader, TitleTemperatureTofAndRefusals) {
  const std::string pts = "     20.1000\t 10.0000\t  9.0000\t  1.0000\t  2.0000\n";
  const std::string head46 = " 2Theta\tYobs\tYcal\tYobs-Ycal\tBackg\tPosr\t(hkl)\tK\n";
  struct Case {
    const char* name;
    std::string text;
    const char* error;  // nullptr: loads
  } cases[] = {
      {"t1.prf", "Title: My sample TEMP:  300.00\n  1      1     1.54056     1.54439     0.10000     0.00000     0.00000    0\n"
                 "     0     0     0\n" + head46 + pts, nullptr},
      {"t2.prf", "TEMP: warm\n  1      1     1.54056     1.54439     0.00000  4500.00000    -1.50000    0\n"
                 "     0     0     0\n" + head46 + pts, nullptr},
      {"t3.prf", "x\n  1      1     1.54056     1.54439     0.00000     0.00000     0.00000    0    9    7\n", "Error in number of columns"},
      {"t4.prf", "x\n  1      1     1.54056     1.54439     0.00000     0.00000     0.00000\n", "Error in number of columns"},
      {"t5.prf", "x\n  1      1     1.54056     1.54439     0.00000     0.00000     0.00000    0\n     0     0     0\n" +
                 std::string(" 2Theta\tYobs\tYcal\tYobs-Ycal\tBackg\tBragg\tPosr\t(hkl)\n") + pts, "Error! Prf is not => Prf=+3 or Prf=-3!\rLine read:  2Theta\tYobs\tYcal\tYobs-Ycal\tBackg\tBragg\tPosr\t(hkl)"},
      {"t6.prf", "IGOR\n", "ERROR: file type IGOR"},
      {"t7.prf", "x\n  1      0     1.54056     1.54439     0.00000     0.00000     0.00000    0\n", "ERROR Format Special: npts <= 0"},
      {"t8.prf", "x\n 17      1     1.54056     1.54439     0.00000     0.00000     0.00000    0\n", "ERROR: number of phases 17 outside 0 to 16 (line 2)"},
      {"t10.prf", "x\n  0      1     1.54056     1.54439     0.00000     0.00000     0.00000    0\n     0\n" + head46 + pts, nullptr},
      {"t9.prf", "x\n  1      1     1.54056     1.54439     0.00000     0.00000     0.00000    0\n     0     0   101\n", "ERROR: number of excluded regions 101 outside 0 to 100 (line 3)"},
      {"t11.prf", "x\n  1      1     1.54056     1.54439     0.00000     0.00000     0.00000    0\n  50000001     0     0\n", "ERROR: too many reflections or propagation vectors (line 3)"},
      {"t12.prf", "x\n  2      1     1.54056     1.54439     0.00000     0.00000     0.00000    0\n     0     0     0  25000001     0\n", "ERROR: too many reflections or propagation vectors (line 3)"},
  };
  for (const Case& c : cases) {
    put(c.name, c.text);
    const Read r = read(c.name);
    if (c.error) {
      EXPECT_TRUE(r.failed) << c.name;
      EXPECT_EQ(msg(r), c.error) << c.name;
    } else {
      EXPECT_FALSE(r.failed) << c.name << ": " << msg(r);
    }
  }
  Read r = read("t1.prf");
  EXPECT_EQ(korv::trimmed(r.pat.title), " My sample TEMP:  300.00");
  EXPECT_FLOAT_EQ(r.pat.t_sample, 300.0f);
  EXPECT_NEAR(r.pat.x(1), 20.0f, 1e-5);  // 20.1 - glb1 0.1
  EXPECT_EQ(korv::trimmed(r.pat.scattering_variable), "2theta");
  r = read("t2.prf");
  EXPECT_FLOAT_EQ(r.pat.t_sample, 0.0f);
  EXPECT_EQ(korv::trimmed(r.pat.scattering_variable), "TOF");
  EXPECT_FLOAT_EQ(r.pat.conv(1), 4500.0f);
  EXPECT_FLOAT_EQ(r.pat.conv(2), -1.5f);
  r = read("t10.prf");  // no phase: the count record holds the regions alone
  EXPECT_EQ(r.prf.nphases, 0);
  EXPECT_EQ(r.prf.nref, 0);
  EXPECT_EQ(r.pat.npts, 1);
  EXPECT_EQ(msg(read("absent.prf")).substr(0, 8), "ERROR 00");
}

// Ticks from the largest intensity: 15.9 gives D = 0 and every reflection
// phase 1; a vector number beyond its phase's count is refused.
TEST(PrfReaderTicks, RowsAndVectorNumbers) {
  const std::string l2 = "  2      2     1.54056     1.54439     0.00000     0.00000     0.00000    0\n";
  const std::string head = " 2Theta\tYobs\tYcal\tYobs-Ycal\tBackg\tPosr\t(hkl)\tK\n";
  const std::string pts = "     20.0000\t 15.9000\t  9.0000\t  1.0000\t  2.0000\n"
                          "     20.5000\t 12.0000\t  9.0000\t  1.0000\t  2.0000\n";
  const std::string blanks = "\t        \t        \t        \t        \t";
  put("ticks.prf", "x\n" + l2 + "     1     1     0     0     0\n" + head + pts + "     20.1000" + blanks +
                       "       0\t(  1  0  0)\t  0  1\n     20.2000" + blanks + "       0\t(  2  0  0)\t  0  1\n");
  Read r = read("ticks.prf");
  ASSERT_FALSE(r.failed) << msg(r);
  EXPECT_EQ(r.prf.refl_phase(1), 1);
  EXPECT_EQ(r.prf.refl_phase(2), 1);
  // One vector in phase 1, a reflection naming vector 2.
  put("kvec.prf", "x\n" + l2 + "     1     1     1     0     0\n   0.50000   0.00000   0.00000\n" + head + pts +
                      "     20.1000" + blanks + "       0\t(  1  0  0)\t  2  1\n     20.2000" + blanks +
                      "       0\t(  2  0  0)\t  1  1\n");
  r = read("kvec.prf");
  EXPECT_TRUE(r.failed);
  EXPECT_EQ(msg(r), "ERROR: propagation vector 2 of reflection 1 beyond the 1 of phase 1");
}

// The count records as read: a phase of 1001 propagation vectors loads and
// labels its reflection with vector 999 (vector numbers take three
// columns); a negative count is a list of
// no element, the sum of the counts the number of reflections read.
TEST(PrfReaderCounts, ManyVectorsAndNegativeCounts) {
  const korv::test::Scratch_Dir dir("prf counts");
  const korv::test::Current_Folder here(dir.path);
  auto kvec_line = [](int v) {
    char b[40];
    std::snprintf(b, sizeof b, "%10.5f%10.5f%10.5f\n", v / 10000.0, 0.0, 0.25);
    return std::string(b);
  };
  std::string vectors;
  for (int v = 1; v <= 1001; ++v) vectors += kvec_line(v);
  const std::string head = " 2Theta\tYobs\tYcal\tYobs-Ycal\tBackg\tPosr\t(hkl)\tK\n";
  const std::string pts = "     20.0000\t 100.000\t  90.000\t  10.000\t   2.000\n"
                          "     20.5000\t 120.000\t  90.000\t  30.000\t   2.000\n";
  const std::string blanks = "\t        \t        \t        \t        \t";
  auto l2 = [](int nph) {
    return "  " + std::to_string(nph) + "      2     1.54056     1.54439     0.00000     0.00000     0.00000    0\n";
  };
  // Fixed-column layout: one phase, two points, two reflections.
  const int code = (1 << 27) + (1 << 24) + (1 + 128) * 65536 + 128 * 256 + 130;  // 1 0 2, phase 1
  char codes[40];
  std::snprintf(codes, sizeof codes, "%10d%10d\n", code, code);
  const std::string fixed_head = "t\n3111   1.0000   0.0000\n  10.050  10.000 0.05000       8       0\n"
                                 "  1      2   1.54056   1.54439   0.00000   0.00000   0.00000\n";
  const std::string fixed_rows = "10.0000 50.0000 \n10.0000 40.0000 \n" + std::string(codes) + "  10.020  10.040\n       0\n";
  struct Case {
    const char* name;
    std::string text;
    int nref;
    int nvk1;
    const char* label1;
    const char* label2;
  } cases[] = {
      {"vk1001.prf",
       "x\n" + l2(1) + "     2  1001     0\n" + vectors + head + pts + "     20.1000" + blanks +
           "       0\t(  1  0  0)\t999  1\n     20.2000" + blanks + "       0\t(  2  0  0)\t  0  1\n",
       2, 1001, " (  1  0  0) ph: 1, nvk[ 0.0999 0.0000 0.2500]  Lambda:  1", " (  2  0  0) ph: 1  Lambda:  1"},
      {"negative.prf",
       "x\n" + l2(2) + "     2    -1     0     0     0\n" + head + pts + "     20.1000" + blanks +
           "       0\t(  1  0  0)\t  0  1\n",
       1, 0, " (  1  0  0) ph: 1  Lambda:  1", nullptr},
      {"negvk.prf",
       "x\n" + l2(1) + "     1    -1     0\n" + head + pts + "     20.1000" + blanks + "       0\t(  1  0  0)\t  0  2\n",
       1, -1, " (  1  0  0) ph: 1  Lambda:  2", nullptr},
      {"fixvk1001.prf", fixed_head + "    2 1001\n" + fixed_rows + vectors + "999  0\n", 2, 1001,
       " (  1  0  2) ph: 1, nvk[ 0.0999 0.0000 0.2500]    Lambda:  1", " (  1  0  2) ph: 1  Lambda:  1"},
      {"fixnegvk.prf", fixed_head + "    2   -1\n" + fixed_rows + "  0  0\n", 2, -1, " (  1  0  2) ph: 1  Lambda:  1",
       " (  1  0  2) ph: 1  Lambda:  1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    put(c.name, c.text);
    const Read r = read(c.name);
    ASSERT_FALSE(r.failed) << msg(r);
    ASSERT_EQ(r.prf.nref, c.nref);
    EXPECT_EQ(r.prf.nvk(1), c.nvk1);
    EXPECT_EQ(label(r, 1), c.label1);
    if (c.label2) {
      EXPECT_EQ(label(r, 2), c.label2);
    }
    EXPECT_EQ(r.pat.npts, 2);
  }
}

// The combined form with fewer points than reflections: the reflections
// beyond the points are not read, and keep position 0 and phase 1.
TEST(PrfReaderCombined, ReflectionsBeyondThePoints) {
  const std::string l2 = "  1      2     1.54056     1.54439     0.00000     0.00000     0.00000    0\n";
  const std::string head = " 2Theta\tYobs\tYcal\tYobs-Ycal\tBackg\tBragg\tPosr\t(hkl)\tK\n";
  const std::string blanks = "\t        \t        \t        \t        \t";
  const std::string two = "     20.0000\t 10.0000\t  9.0000\t  1.0000\t  2.0000\t     20.1000\t       0\t(  1  0  0)\t  0  1\n"
                          "     20.5000\t 12.0000\t  9.0000\t  1.0000\t  2.0000\t     20.2000\t       0\t(  1  1  0)\t  0  1\n";
  struct Case {
    const char* name;
    std::string after;  // lines after the two point lines
  } cases[] = {{"comb.prf", "     20.3000" + blanks + "       0\t(  1  1  1)\t  0  1\n"}, {"comb2.prf", ""}};
  for (const Case& c : cases) {
    put(c.name, "x\n" + l2 + "     3     0     0\n" + head + two + c.after);
    const Read r = read(c.name);
    ASSERT_FALSE(r.failed) << msg(r);
    ASSERT_EQ(r.prf.nref, 3) << c.name;
    EXPECT_NEAR(r.prf.refl_pos(2), 20.2f, 1e-5) << c.name;
    EXPECT_FLOAT_EQ(r.prf.refl_pos(3), 0.0f) << c.name;
    EXPECT_EQ(r.prf.refl_phase(3), 1) << c.name;
    EXPECT_EQ(label(r, 3), " (  0  0  0) ph: 1  Lambda:  0") << c.name;
  }
}

// Fixed-column layout by hand: zero shift, a code of phase 10, TOF by the
// first point.
TEST(PrfReaderFixed, ShiftCodesAndTof) {
  const int low = (1 << 24) + (1 + 128) * 65536 + 128 * 256 + 130;  // 1 0 2, lambda 1
  const int code1 = (1 << 27) + low, code10 = -(2 * (1 << 27) + low);
  // Ten phases: counts of 1-8 (reflections, vectors) then of 9-10.
  std::string counts1, counts2;
  for (int p = 1; p <= 8; ++p) counts1 += p == 1 ? "    1" : "    0";
  for (int p = 1; p <= 8; ++p) counts1 += "    0";
  counts2 = "    0    1    0    0";
  char codes[64];
  std::snprintf(codes, sizeof codes, "%10d%10d", code1, code10);
  put("fixed.prf", "t\n3111   1.0000   0.0000\n  10.100  10.000 0.05000       8       0\n"
                   " 10      3   1.54056   1.54439   0.02000   0.00000   0.00000\n" +
                       counts1 + "\n" + counts2 + "\n10.0000 50.0000 12.0000 \n10.0000 40.0000 12.0000 \n" + codes +
                       "\n  10.020  10.070\n       1\n   10.02   10.06\n");
  Read r = read("fixed.prf");
  ASSERT_FALSE(r.failed) << msg(r);
  EXPECT_NEAR(r.pat.x(1), 9.98f, 1e-5);
  EXPECT_NEAR(r.pat.x(3), 10.08f, 1e-5);
  EXPECT_FLOAT_EQ(r.pat.x_min, 10.0f);
  EXPECT_FLOAT_EQ(r.pat.x_max, 10.1f);
  EXPECT_EQ(korv::trimmed(r.pat.scattering_variable), "2theta");
  EXPECT_EQ(r.prf.refl_phase(1), 1);
  EXPECT_EQ(r.prf.refl_phase(2), 10);
  EXPECT_EQ(label(r, 1), " (  1  0  2) ph: 1  Lambda:  1");
  EXPECT_EQ(label(r, 2), " (  1  0  2) ph:10  Lambda:  1");
  EXPECT_NEAR(r.prf.refl_pos(1), 10.02f, 1e-5);  // no shift on positions
  ASSERT_EQ(r.prf.n_excl, 1);
  EXPECT_NEAR(r.prf.excl_min(1), 10.0f, 1e-4);  // 10.02 - 0.02
  EXPECT_NEAR(r.prf.excl_max(1), 10.04f, 1e-4);
  // Points at 10.0 .. 10.04 are excluded from ymax: only the third counts.
  EXPECT_FLOAT_EQ(r.pat.y_max, 12.0f);

  // A one-phase file whose second code names phase 10: loaded as it is.
  put("fixed1.prf", "t\n3111   1.0000   0.0000\n  10.100  10.000 0.05000       8       0\n"
                    "  1      3   1.54056   1.54439   0.02000   0.00000   0.00000\n    2    0\n"
                    "10.0000 50.0000 12.0000 \n10.0000 40.0000 12.0000 \n" + std::string(codes) +
                        "\n  10.020  10.070\n       0\n");
  r = read("fixed1.prf");
  ASSERT_FALSE(r.failed) << msg(r);
  ASSERT_EQ(r.prf.nref, 2);
  EXPECT_EQ(r.prf.refl_phase(2), 10);
  EXPECT_EQ(label(r, 2), " (  1  0  2) ph:10  Lambda:  1");
  EXPECT_NEAR(r.prf.refl_pos(2), 10.07f, 1e-5);

  // The same with a vector block (one vector of phase 1): the phase-1
  // reflection labelled with its vector; the phase-10 one naming vector 1
  // refused, as no vector of phase 10 is in the file.
  const std::string vectors = "\n  10.020  10.070\n       0\n   0.50000   0.00000   0.25000\n";
  put("fixed1k.prf", "t\n3111   1.0000   0.0000\n  10.100  10.000 0.05000       8       0\n"
                     "  1      3   1.54056   1.54439   0.02000   0.00000   0.00000\n    2    1\n"
                     "10.0000 50.0000 12.0000 \n10.0000 40.0000 12.0000 \n" + std::string(codes) + vectors +
                         "  1  0\n");
  r = read("fixed1k.prf");
  ASSERT_FALSE(r.failed) << msg(r);
  EXPECT_EQ(label(r, 1), " (  1  0  2) ph: 1, nvk[ 0.5000 0.0000 0.2500]    Lambda:  1");
  EXPECT_EQ(label(r, 2), " (  1  0  2) ph:10  Lambda:  1");
  put("fixed1k.prf", "t\n3111   1.0000   0.0000\n  10.100  10.000 0.05000       8       0\n"
                     "  1      3   1.54056   1.54439   0.02000   0.00000   0.00000\n    2    1\n"
                     "10.0000 50.0000 12.0000 \n10.0000 40.0000 12.0000 \n" + std::string(codes) + vectors +
                         "  1  1\n");
  r = read("fixed1k.prf");
  EXPECT_TRUE(r.failed);
  EXPECT_EQ(msg(r), "ERROR: propagation vector 1 of reflection 2 beyond the 0 of phase 10");

  // Two phases holding two vectors and one: a phase-2 reflection naming
  // vector 2 is labelled with the zeros of the vector list, one naming
  // vector 3 (beyond every phase's count) is refused.
  struct Vector_Case {
    const char* numbers;
    const char* label2;  // blank: refused
    const char* message;
  };
  const Vector_Case vector_cases[] = {
      {"  1  1", " (  1  0  2) ph: 2, nvk[ 0.1000 0.2000 0.3000]    Lambda:  1", ""},
      {"  2  2", " (  1  0  2) ph: 2, nvk[ 0.0000 0.0000 0.0000]    Lambda:  1", ""},
      {"  2  3", "", "ERROR: propagation vector 3 of reflection 2 beyond the 1 of phase 2"},
  };
  char codes2[64];
  std::snprintf(codes2, sizeof codes2, "%10d%10d", code1, 2 * (1 << 27) + low);
  for (const Vector_Case& c : vector_cases) {
    SCOPED_TRACE(c.numbers);
    put("fixed2k.prf", "t\n3111   1.0000   0.0000\n  10.100  10.000 0.05000       8       0\n"
                       "  2      3   1.54056   1.54439   0.02000   0.00000   0.00000\n    1    1    2    1\n"
                       "10.0000 50.0000 12.0000 \n10.0000 40.0000 12.0000 \n" + std::string(codes2) +
                           "\n  10.020  10.070\n       0\n   0.50000   0.00000   0.25000\n"
                           "   0.00000   0.50000   0.00000\n   0.10000   0.20000   0.30000\n" + c.numbers + "\n");
    r = read("fixed2k.prf");
    EXPECT_EQ(msg(r), c.message);
    EXPECT_EQ(r.failed, c.label2[0] == '\0');
    if (!r.failed) {
      EXPECT_EQ(label(r, 1), c.numbers[2] == '1' ? " (  1  0  2) ph: 1, nvk[ 0.5000 0.0000 0.2500]    Lambda:  1"
                                                 : " (  1  0  2) ph: 1, nvk[ 0.0000 0.5000 0.0000]    Lambda:  1");
      EXPECT_EQ(label(r, 2), c.label2);
    }
  }

  put("fixtof.prf", "t\n3111   1.0000   0.0000\n2001.000********10.00000       8       1\n"
                    "  1      2   0.00000   0.00000   5.000005000.00000  -2.00000\n    0    0\n"
                    "10.0000 50.0000 \n10.0000 40.0000 \n\n\n       0\n");
  // thmax overflowed into asterisks: refused with the header's message.
  r = read("fixtof.prf");
  EXPECT_TRUE(r.failed);
  EXPECT_EQ(msg(r), "ERROR: thmax,thmin,ste,ivers");
  put("fixtof.prf", "t\n3111   1.0000   0.0000\n2010.0002000.00010.00000       8       1\n"
                    "  1      2   0.00000   0.00000   5.000005000.00000  -2.00000\n    0    0\n"
                    "10.0000 50.0000 \n10.0000 40.0000 \n\n\n       0\n");
  r = read("fixtof.prf");
  ASSERT_FALSE(r.failed) << msg(r);
  EXPECT_EQ(korv::trimmed(r.pat.scattering_variable), "TOF");
  EXPECT_FLOAT_EQ(r.pat.x(1), 1995.0f);  // TOF takes the zero alone
  EXPECT_FLOAT_EQ(r.pat.conv(1), 5000.0f);
  EXPECT_FLOAT_EQ(r.pat.conv(2), -2.0f);
}

TEST(PrfReaderOther, SingleCrystalPeakFittingAndPairs) {
  put("sx.prf", "Title: sx\n Sin(theta)/lambda  Fobs  Fcalc  sigma\n 0.1  10.0  9.0  0.5  1.0  1 -1 0\n"
                " 0.2  20.0  21.0  0.5  1.0  2 0 0\n");
  Read r = read("sx.prf");
  ASSERT_FALSE(r.failed) << msg(r);
  EXPECT_EQ(korv::trimmed(r.pat.scattering_variable), "mono");
  EXPECT_EQ(korv::trimmed(r.prf.kind), "MONO");
  ASSERT_EQ(r.prf.nref, 2);
  EXPECT_EQ(r.prf.nphases, 0);  // the layout gives no phase count
  EXPECT_EQ(r.prf.refl_phase(2), 1);
  EXPECT_FLOAT_EQ(r.prf.refl_pos(1), 0.1f);
  EXPECT_EQ(label(r, 1), " (  1 -1  0) ph: 1");
  EXPECT_FLOAT_EQ(r.pat.y_max, 21.0f);
  EXPECT_FLOAT_EQ(r.pat.y_min, 9.0f);
  put("sx0.prf", "Title: sx\n Sin(theta)/lambda  Fobs  Fcalc  sigma\n");
  // no record after line 2: an empty profile, loaded without a message
  r = read("sx0.prf");
  EXPECT_FALSE(r.failed);
  EXPECT_EQ(msg(r), "");
  EXPECT_EQ(r.pat.npts, 0);
  EXPECT_EQ(r.prf.nref, 0);
  EXPECT_EQ(korv::trimmed(r.pat.scattering_variable), "");
  EXPECT_EQ(korv::trimmed(r.prf.kind), "PRF");

  // Peak-fitting: 2 peaks of 4 points; the second peak line has no '('.
  const std::string plv_head = "Title: fit\nwhatever\n Scattering Variable: Distance\n Npoints: 4\n Npeaks: 2\n x y yc d b\n";
  put("fit.plv", plv_head +
                     " 1.0 10 11 -1 2 1.5 0 100.0 0.25 0.5 (1 0 0)\n 2.0 20 19 1 2 2.5 0 200.0 0.30 0.6\n"
                     " 3.0 30 31 -1 2\n 4.0 5 6 -1 2\n");
  r = read("fit.plv");
  ASSERT_FALSE(r.failed) << msg(r);
  EXPECT_EQ(korv::trimmed(r.pat.scattering_variable), "Distance");
  EXPECT_EQ(korv::trimmed(r.pat.x_legend), "Distance (Pixels)");
  ASSERT_EQ(r.prf.nref, 2);
  EXPECT_EQ(label(r, 1), " (1 0 0) Int.:     100.0 Fwhm:    0.25 Eta:  0.500");
  EXPECT_EQ(r.prf.refl_label(2).substr(0, 7), "  Int.:");
  EXPECT_FLOAT_EQ(r.pat.y_max, 31.0f);
  put("nosv.plv", "Title: fit\nwhatever\n\n Npoints: 1\n Npeaks: 0\n h\n 1.0 10 11 -1 2\n");
  r = read("nosv.plv");
  ASSERT_FALSE(r.failed) << msg(r);
  EXPECT_EQ(korv::trimmed(r.pat.scattering_variable), "2theta");
  put("bad.plv", plv_head + " 1.0 10 11 -1 2 1.5 0 100.0 0.25 0.5\n 2.0 20 19 1 2 2.5 0 200.0 0.30 0.6\n"
                            " 3.0 30 31 -1 2\n 4.0 5 x -1 2\n");
  r = read("bad.plv");
  EXPECT_TRUE(r.failed);
  EXPECT_EQ(msg(r), "ERROR: Reading numeric line #     4 in PLV file");
  // more peaks than points: read, the peaks past the points at 0; fewer than none: none
  put("many.plv", "Title: fit\nwhatever\n\n Npoints: 1\n Npeaks: 3\n h\n 1.0 10 11 -1 2 1.5 0 100.0 0.25 0.5\n");
  r = read("many.plv");
  ASSERT_FALSE(r.failed) << msg(r);
  ASSERT_EQ(r.prf.nref, 3);
  EXPECT_FLOAT_EQ(r.prf.refl_pos(1), 1.5f);
  EXPECT_FLOAT_EQ(r.prf.refl_pos(3), 0.0f);
  put("none.plv", "Title: fit\nwhatever\n\n Npoints: 1\n Npeaks: -2\n h\n 1.0 10 11 -1 2\n");
  r = read("none.plv");
  ASSERT_FALSE(r.failed) << msg(r);
  EXPECT_EQ(r.prf.nref, 0);
  // point counts refused before anything is allocated, each with its reason
  const struct {
    const char* count;
    const char* message;
  } refused[] = {
      {"0", "ERROR: number of points in PLV file below 1 (line 4)"},
      {"-3", "ERROR: number of points in PLV file below 1 (line 4)"},
      {"50000001", "ERROR: number of points in PLV file beyond 50000000 (line 4)"},
      {"60000000", "ERROR: number of points in PLV file beyond 50000000 (line 4)"},
  };
  for (const auto& c : refused) {
    put("count.plv", std::string("Title: fit\nwhatever\n\n Npoints: ") + c.count + "\n Npeaks: 0\n h\n");
    r = read("count.plv");
    EXPECT_TRUE(r.failed) << c.count;
    EXPECT_EQ(msg(r), c.message) << c.count;
  }

  // Pair distribution: 1000 announced points ending after 3; a missing
  // pairs file and one of two kinds (2 and 1 distances).
  put("p_pairs.lst", "Pairs of x\n Number of kinds: 2\n heading\n       2\n       1\n\nLa-O  pairs\n\n"
                     " 1 2.5000 0.1 4\n 2 2.7500 0.1 2\n\nMn-O\n\n 1 1.9500 0.1 6\n");
  put("pdf.prf", "Title: pdf\n# R G(R)\n Pairs phase 1: missing_pairs.lst\n Pairs phase 2: p_pairs.lst\n"
                 " Points: 1000\n R\n G\n 1.0 0.1 0.01 0.2\n 1.5 0.3 0.01 0.25\n 2.0 -0.1 0.01 0.0\n");
  r = read("pdf.prf");
  ASSERT_FALSE(r.failed) << msg(r);
  EXPECT_EQ(korv::trimmed(r.pat.scattering_variable), "Distance");
  EXPECT_EQ(r.pat.npts, 3);
  EXPECT_FLOAT_EQ(r.pat.y(2), 300.0f);
  EXPECT_FLOAT_EQ(r.pat.ycalc(1), 200.0f);
  EXPECT_EQ(r.prf.nref, 3);
  EXPECT_EQ(r.prf.nphases, 2);
  EXPECT_EQ(r.prf.refl_phase(1), 2);
  EXPECT_EQ(label(r, 3), " d=  1.9500 Mn-O mult=   6");
  EXPECT_FLOAT_EQ(r.pat.x_max, 2.0f);
  put("pdfend.prf", "Title: pdf\n# R G(R)\n Pairs phase 1: a.lst\n");
  r = read("pdfend.prf");
  EXPECT_TRUE(r.failed);
  EXPECT_EQ(msg(r), "ERROR: the file ends before its number of points (line 3)");
}


// The point records past the peaks of a peak-fitting file and the records
// of a pair-distribution file as free-format reads: one written over two
// lines is read whole, values past its last are dropped (read by line, the
// record of two lines fails); a kind of pair with a count below 0 holds no
// distance and the others of its file load.
TEST(PrfReaderRecords, PointRecordsRunOnOverLines) {
  const korv::test::Scratch_Dir dir("prf records");
  const korv::test::Current_Folder here(dir.path);
  PRF_Read_Options across;
  across.point_records_by_line = false;
  auto read = [&](const std::string& name) {
    Read r;
    Read_PRF_File(name, r.pat, r.prf, r.failed, r.msg, across);
    return r;
  };
  put("split.plv", "Title: fit\nwhatever\n\n Npoints: 3\n Npeaks: 1\n h\n"
                   " 1.0 10 11 -1 2 1.5 0 100.0 0.25 0.5 (1 0 0)\n 2.0 20\n 19 1 4\n 3.0 30 31 -1 6 99\n");
  Read r = read("split.plv");
  ASSERT_FALSE(r.failed) << msg(r);
  ASSERT_EQ(r.pat.npts, 3);
  const float plv_x[] = {1, 2, 3}, plv_calc[] = {11, 19, 31}, plv_bgr[] = {2, 4, 6};
  for (int i = 1; i <= 3; ++i) {
    EXPECT_FLOAT_EQ(r.pat.x(i), plv_x[i - 1]) << i;
    EXPECT_FLOAT_EQ(r.pat.ycalc(i), plv_calc[i - 1]) << i;
    EXPECT_FLOAT_EQ(r.pat.background(i), plv_bgr[i - 1]) << i;
  }
  EXPECT_FLOAT_EQ(r.pat.x_max, 3.0f);
  const Read by_line = refine_prf_reader_test::read("split.plv");
  EXPECT_TRUE(by_line.failed);
  EXPECT_EQ(msg(by_line), "ERROR: Reading numeric line #     2 in PLV file");

  put("s_pairs.lst", "Pairs of x\n Number of kinds: 2\n heading\n      -1\n       1\n\nLa-O  pairs\n\n"
                     "\nMn-O\n\n 1 1.9500 0.1 6\n");
  put("split.prf", "Title: pdf\n# R G(R)\n Pairs phase 1: s_pairs.lst\n Points: 3\n R\n G\n"
                   " 1.0 0.1\n 0.01 0.2\n 1.5 0.3 0.01 0.25 7\n 2.0, -0.1, 0.01,\n 0.0\n");
  r = read("split.prf");
  ASSERT_FALSE(r.failed) << msg(r);
  ASSERT_EQ(r.pat.npts, 3);
  const float pdf_x[] = {1.0f, 1.5f, 2.0f}, pdf_y[] = {100, 300, -100}, pdf_calc[] = {200, 250, 0};
  for (int i = 1; i <= 3; ++i) {
    EXPECT_FLOAT_EQ(r.pat.x(i), pdf_x[i - 1]) << i;
    EXPECT_FLOAT_EQ(r.pat.y(i), pdf_y[i - 1]) << i;
    EXPECT_FLOAT_EQ(r.pat.ycalc(i), pdf_calc[i - 1]) << i;
    EXPECT_FLOAT_EQ(r.pat.sigma(i), 10.0f) << i;
  }
  ASSERT_EQ(r.prf.nref, 1);
  EXPECT_EQ(label(r, 1), " d=  1.9500 Mn-O mult=   6");
}

// Pairdist's files for the bundled nickel example (SOURCES.md): the
// distances of fcc nickel, a = 3.524 A: a / sqrt 2 = 2.4918 A with 12
// neighbours, then a with 6 (the list gives multiplicities of the
// operators, 48 and 24).
TEST(PrfReaderPairdist, NickelExample) {
  const Read r = read(std::string(KORV_TEST_DATA_DIR) + "/ni.prf");
  ASSERT_FALSE(r.failed) << msg(r);
  EXPECT_EQ(korv::trimmed(r.pat.scattering_variable), "Distance");
  EXPECT_EQ(r.pat.npts, 1951);
  EXPECT_FLOAT_EQ(r.pat.x(1), 0.5f);
  EXPECT_NEAR(r.pat.y(1), -313.274f, 1e-3);  // G times 1000
  ASSERT_EQ(r.prf.nref, 79);
  EXPECT_EQ(r.prf.nphases, 1);
  EXPECT_NEAR(r.prf.refl_pos(1), 3.524 / std::sqrt(2.0), 1e-4);
  EXPECT_NEAR(r.prf.refl_pos(2), 3.524, 1e-4);
  EXPECT_EQ(r.prf.refl_phase(79), 1);
  EXPECT_EQ(label(r, 1), " d=  2.4918 Ni1-Ni1 mult=  48");
}

// Pairs files cut short inside their distances keep the count their kinds
// announce: the distances read fill the first places, in the order of the
// files, and the others stay at d = 0 in phase 1 with a blank label.
TEST(PrfReaderPairsCut, CountsHoldPastTheDistancesRead) {
  const korv::test::Scratch_Dir dir("prf pairs cut");
  const korv::test::Current_Folder here(dir.path);
  const std::string profile = "Title: pdf\n# R G(R)\n%PAIRS% Points: 2\n R\n G\n 1.0 0.1 0.01 0.2\n 1.5 0.3 0.01 0.25\n";
  struct Case {
    const char* what;
    std::vector<std::pair<std::string, std::string>> files;  // name, text
    int nref, nphases;
    std::vector<float> d;      // every place, 0 where nothing was read
    std::vector<int> phase;
  };
  const std::string one_kind_cut = "Pairs of x\n Number of kinds: 1\n heading\n       3\n\nLa-O  pairs\n\n"
                                   " 1 2.5000 0.1 4\n 2 2.7500 0.1 2\n";
  const std::string second_kind_missing = "Pairs of x\n Number of kinds: 2\n heading\n       2\n       2\n\nLa-O\n\n"
                                          " 1 2.5000 0.1 4\n 2 2.7500 0.1 2\n";
  const std::string whole = "Pairs of y\n Number of kinds: 1\n heading\n       1\n\nMn-O\n\n 1 1.9500 0.1 6\n";
  const Case cases[] = {
      {"cut after 2 of 3, then a whole file", {{"a.lst", one_kind_cut}, {"b.lst", whole}}, 4, 2,
       {2.5f, 2.75f, 1.95f, 0.0f}, {1, 1, 2, 1}},
      {"second kind's lines missing", {{"c.lst", second_kind_missing}}, 4, 1, {2.5f, 2.75f, 0.0f, 0.0f}, {1, 1, 1, 1}},
      {"every distance missing", {{"e.lst", "Pairs of x\n Number of kinds: 1\n heading\n       5\n"}}, 5, 1,
       {0, 0, 0, 0, 0}, {1, 1, 1, 1, 1}},
  };
  for (const Case& c : cases) {
    std::string pairs;
    for (const auto& [name, text] : c.files) {
      put(name, text);
      pairs += " Pairs phase: " + name + "\n";
    }
    std::string t = profile;
    t.replace(t.find("%PAIRS%"), 7, pairs);
    put("cut.prf", t);
    const Read r = read("cut.prf");
    ASSERT_FALSE(r.failed) << c.what << ": " << msg(r);
    ASSERT_EQ(r.prf.nref, c.nref) << c.what;
    EXPECT_EQ(r.prf.nphases, c.nphases) << c.what;
    for (int k = 1; k <= c.nref; ++k) {
      EXPECT_FLOAT_EQ(r.prf.refl_pos(k), c.d[static_cast<size_t>(k - 1)]) << c.what << " place " << k;
      EXPECT_EQ(r.prf.refl_phase(k), c.phase[static_cast<size_t>(k - 1)]) << c.what << " place " << k;
      if (c.d[static_cast<size_t>(k - 1)] == 0.0f) {
        EXPECT_EQ(label(r, k), "") << c.what << " place " << k;
      }
    }
  }
  // the labels of the places read, in the order of the files
  put("cut.prf", "Title: pdf\n# R G(R)\n Pairs phase: a.lst\n Pairs phase: b.lst\n Points: 1\n R\n G\n 1.0 0.1 0.01 0.2\n");
  const Read ab = read("cut.prf");
  ASSERT_EQ(ab.prf.nref, 4);
  EXPECT_EQ(label(ab, 2), " d=  2.7500 La-O mult=   2");
  EXPECT_EQ(label(ab, 3), " d=  1.9500 Mn-O mult=   6");
}

}  // namespace refine_prf_reader_test
