#include "recipscope_input.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "korv_gui.h"
#include "korv_sxtal_geometry_records.h"
#include "korv_test_files.h"
#include "korv_test_oracle.h"
#include "recipscope_job.h"
#include "recipscope_test_job.h"

namespace recipscope_input_test {

using namespace recipscope;
using recipscope_test_job::Job_Test;

struct InputFile : Job_Test {
  korv::test::Scratch_Dir dir{"recipscope_input"};
  std::string path(const std::string& name) const { return (dir.path / name).string(); }
  void put(const std::string& name, const std::string& text) const { korv::test::write_file(path(name), text); }
  // Loaded in the job's folder, as the Open dialog leaves the program: the
  // file names of the job are opened as named, from there.
  void load(const std::string& text) {
    put("job.klf", text);
    Job.Input_File = path("job.klf");
    std::error_code ec;
    const std::filesystem::path here = std::filesystem::current_path(ec);
    std::filesystem::current_path(dir.path, ec);
    Read_Visualizer_Input();
    std::filesystem::current_path(here, ec);
  }
  static std::string log() { return korv::gui::recording_log(); }
};

const char* cubic = "CELL 5 5 5 90 90 90\n";

TEST_F(InputFile, KeywordsAndDefaults) {
  load(std::string("TITLE  a small job\n") + cubic + "CELL 4 5 6 90 100 90\nradiation Neutrons\nLAMBDA 1.5 1.6\n");
  ASSERT_FALSE(Job.Input_Error) << log();
  EXPECT_EQ(Job.Job_Title, "a small job");
  EXPECT_EQ(Job.Num_Cells, 2);
  EXPECT_FLOAT_EQ(Job.Job_Cells(2).cell_len(3), 6.0f);
  EXPECT_FLOAT_EQ(Job.Job_Cells(2).cell_ang(2), 100.0f);
  EXPECT_EQ(Job.Radiation, "neutrons");
  EXPECT_FLOAT_EQ(Job.Wavelength, 1.5f);
  EXPECT_FLOAT_EQ(Job.D_Min, 1.0f);
  EXPECT_EQ(Job.Box_Limits, (korv::Vec<float, 6>{{-1, -1, -1, 1, 1, 1}}));
  EXPECT_NE(console().find("-----  Output screen of the program Recipscope  -----"), std::string::npos);

  load(std::string(cubic) + "D_MIN 0.5\nWAVE 0.7\n");
  EXPECT_EQ(Job.Box_Limits, (korv::Vec<float, 6>{{-2, -2, -2, 2, 2, 2}}));
  EXPECT_FLOAT_EQ(Job.Wavelength, 0.7f);
}

// A keyword is the start of its line, its value what follows the line's
// first word (the one that begins with the key); a WAVE line without a
// number is passed over for LAMBDA; an atom the structure reader cannot read
// leaves the load going.
TEST_F(InputFile, KeywordValuesFollowTheKeyAndAtomErrorsPassOver) {
  struct Case {
    std::string lines;
    bool error;
    float d_min, wavelength;
  };
  const Case cases[] = {
      {"WAVELENGTH 0.7\n", false, 1.0f, 0.7f},
      {"WAVE0.7\n", false, 1.0f, 1.54056f},  // one word: no number after it
      {"WAVE0.7\nLAMBDA 1.2\n", false, 1.0f, 1.2f},
      {"WAVE\nLAMBDA 1.3 1.4\n", false, 1.0f, 1.3f},
      {"LAMBDA 1.3\nWAVE 0.9 ! Mo\n", false, 1.0f, 0.9f},
      {"  wave 0.8\n", false, 1.0f, 0.8f},
      {"D_MINIMUM 0.5\n", false, 0.5f, 1.54056f},
      {"D_MINIMUM 0.5\nDMIN 0.8\n", false, 0.5f, 1.54056f},
      {"DMINIMAL 0.8\n", false, 0.8f, 1.54056f},
      {"LAMBDAS 1.2 1.3\n", false, 1.0f, 1.2f},
      {"SPGR P m -3 m\nATOM Na1 Na 0 0 xx 1.0\nATOM Cl1 Cl 0.5 0.5 0.5 1.0\nD_MIN 2\n", false, 2.0f, 1.54056f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.lines);
    korv::gui::init_gui(korv::gui::recording_backend(""));
    load(std::string(cubic) + c.lines);
    EXPECT_EQ(Job.Input_Error, c.error) << log();
    EXPECT_EQ(log().find("Error reading Coordinates"), std::string::npos) << log();
    if (c.error) {
      EXPECT_NE(log().find("Error reading the Wavelength"), std::string::npos) << log();
      continue;
    }
    EXPECT_FLOAT_EQ(Job.D_Min, c.d_min);
    EXPECT_FLOAT_EQ(Job.Wavelength, c.wavelength);
  }
  // A longer CELL word gives its six numbers: the second cell.
  korv::gui::init_gui(korv::gui::recording_backend(""));
  load(std::string(cubic) + "CELLS 4 5 6 90 90 90\n");
  ASSERT_FALSE(Job.Input_Error) << log();
  EXPECT_EQ(Job.Num_Cells, 2);
  EXPECT_FLOAT_EQ(Job.Job_Cells(2).cell_len(1), 4.0f);
  EXPECT_FLOAT_EQ(Job.Job_Cells(2).cell_len(3), 6.0f);
}

// A job generating more than half a million reflections is read when the
// machine holds them: P 1, a = 5 A to D_MIN 0.19 A gives the nodes within
// 2/0.19 of the origin, 32 pi 125 / (3 0.19^3) = 610,700 by hand.
TEST_F(InputFile, ReflectionsToDMinAsManyAsMemoryHolds) {
  load(std::string(cubic) + "SPGR P 1\nATOM Na1 Na 0 0 0 1.0\nD_MIN 0.19\n");
  ASSERT_FALSE(Job.Input_Error) << log();
  EXPECT_NEAR(Job.Job_Reflections.nref, 610700, 6107);
}

// Every error ends the load with its message box.
TEST_F(InputFile, ErrorsEndTheLoadWithTheirMessage) {
  put("comments.obs", "! nothing\n# here\n");
  put("four.ang", "10 20 30 40\n");
  put("three.ang", "10 20 30\n");
  struct Case {
    std::string text, message;
  };
  const std::vector<Case> cases = {
      {"CELL 5 5 5 90 90\n", "The number of items for defining the Cell Parameters is wrong"},
      {std::string(cubic) + "WAVE 1.5 1.6\n", "Error reading the Wavelength"},
      {std::string(cubic) + "REFFIL comments.obs\n", "No valid reflections information could be read for "},
      {std::string(cubic) + "HKLFIL none.hkl\n", "Reflection file not found. Please check it!"},
      {std::string(cubic) + "DIFGEOM 7\nANGFIL three.ang\n", "Diffractometer Geometry not known!"},
      {std::string(cubic) + "DIFGEOM 3\nANGFIL four.ang\n", "Error reading the angles for (NB+0D)"},
      {std::string(cubic) + "DIFGEOM 2\nANGFIL four.ang\n", "Error reading the angles for (4C+2D)"},
      // codes that no int holds
      {std::string(cubic) + "DIFGEOM 1e38\n", "Error reading the Diffractometer Geometry"},
      {std::string(cubic) + "DIFGEOM 4294967296\n", "Error reading the Diffractometer Geometry"},
      {std::string(cubic) + "DETSAMP 1 2\n", "Error reading the Distance between Detector and Sample"},
      {std::string(cubic) + "ELDFIL none.eld\n", "Electron diffraction file not found. Please check it!"},
      {std::string(cubic) + "D_MIN 0\n", "D_MIN must be a positive d-spacing"},
      {std::string(cubic) + "D_MIN 1e39\n", "D_MIN must be a positive d-spacing"},
      // reflections generated to sin(theta)/lambda = 1/d, within 2/d of the
      // origin: 32 pi V / (3 d^3), 3.35e13 for a = 5 A to 0.0005 A, 1.76e13
      // for the fluorapatite cell (524 A^3) to 0.001 A: beyond any memory
      {std::string(cubic) + "SPGR P m -3 m\nATOM Na1 Na 0 0 0 0.5\nD_MIN 0.0005\n", "D_MIN asks for 33510"},
      {"CELL 9.371724 9.371724 6.885867 90 90 120\nSPGR P 63/m\nATOM Ca1 Ca 0.3333 0.6667 0 0.5\nD_MIN 0.001\n",
       "D_MIN asks for 1755"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    korv::gui::init_gui(korv::gui::recording_backend(""));
    load(c.text);
    EXPECT_TRUE(Job.Input_Error);
    EXPECT_NE(log().find(c.message), std::string::npos) << log();
  }
  // An area detector without DETSAMP (distance 0) reads its angle sets.
  put("six.ang", "10 0 20 30 15 5\n");
  put("five.ang", "10 0 20 15 5\n");
  for (const char* job : {"DIFGEOM 2\nANGFIL six.ang\n", "DIFGEOM 4\nANGFIL five.ang\n"}) {
    SCOPED_TRACE(job);
    korv::gui::init_gui(korv::gui::recording_backend(""));
    load(std::string(cubic) + job);
    EXPECT_FALSE(Job.Input_Error) << log();
    EXPECT_EQ(Job.Num_Obs, 1);
    EXPECT_EQ(Job.Det_Distance, 0.0f);
  }
  // A DIFGEOM with no number leaves the geometry unknown and the load goes
  // on: the words "NaN" and "-Infinity" are none (letters), nor is "+1".
  for (const char* line : {"DIFGEOM\n", "DIFGEOM NaN\n", "DIFGEOM -Infinity\n", "DIFGEOM +1\n", "DIFGEOM code 2\n"}) {
    SCOPED_TRACE(line);
    korv::gui::init_gui(korv::gui::recording_backend(""));
    load(std::string(cubic) + line);
    EXPECT_FALSE(Job.Input_Error) << log();
    EXPECT_EQ(Job.Diff_Geometry, -1);
  }
  korv::gui::init_gui(korv::gui::recording_backend(""));
  Job.Input_File = "";
  Read_Visualizer_Input();
  EXPECT_TRUE(Job.Input_Error);
  EXPECT_EQ(log().find("box"), std::string::npos);  // no message
}

// Cells that are no cells in copies of the bundled job without a group
// (angles.klf, whose cell the structure reader's refusal leaves in place):
// each load ends with its message box, the status bar never shows -inf,
// the file is left as it was.
TEST_F(InputFile, CellsOutsideTheirRangesAreRefused) {
  const std::string job = korv::test::read_file(std::string(RECIPSCOPE_EXAMPLES) + "/angles.klf");
  const std::string cell = "CELL   5 5 5 90 90 90";
  ASSERT_NE(job.find(cell), std::string::npos);
  put("angles.ang", korv::test::read_file(std::string(RECIPSCOPE_EXAMPLES) + "/angles.ang"));
  const struct {
    const char* cell;
    const char* message;
  } cases[] = {
      // An angle below 1e-5 (-1e39, read as minus infinity, too) is a right
      // angle to the cell builder; 200 is past 180.
      {"CELL   5 5 5 200 90 90", "The cell angles must lie in 0-180 degrees"},
      {"CELL   5 5 5 90 1e39 90", "The cell angles must lie in 0-180 degrees"},
      {"CELL   5 5 5 90 90 180", "The cell angles must lie in 0-180 degrees"},
      {"CELL   5 -1e39 5 90 90 90", "The cell edges must be above 0 A"},
      {"CELL   5 5 -5 90 90 90", "The cell edges must be above 0 A"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.cell);
    std::string text = job;
    text.replace(text.find(cell), cell.size(), c.cell);
    korv::gui::init_gui(korv::gui::recording_backend(""));
    load(text);
    EXPECT_TRUE(Job.Input_Error);
    EXPECT_NE(log().find(c.message), std::string::npos) << log();
    EXPECT_EQ(log().find("inf"), std::string::npos) << log();
    EXPECT_EQ(korv::test::read_file(path("job.klf")), text);
  }
  korv::gui::init_gui(korv::gui::recording_backend(""));
  load(job);
  EXPECT_FALSE(Job.Input_Error) << log();
}

TEST_F(InputFile, PsdBlock) {
  struct Case {
    const char* lines;
    const char* name;
    int h, v;
    float ph, pv;
  };
  const Case cases[] = {
      {"psd_data\n  name_inst SC\nnh_nv_pixels 512 128\n", "SC", 512, 128, 2.5f, 1.5625f},
      {"psd_data\nnh_nv_pixels 512\npixel_mm_hv 1.2 0.8\n", "M3P", 640, 256, 1.2f, 0.8f},
      // the pixel counts read list-directed: a comma between them, no point
      {"psd_data\nnh_nv_pixels 512,128\n", "M3P", 512, 128, 2.5f, 1.5625f},
      {"psd_data\nnh_nv_pixels  1024 , 256\n", "M3P", 1024, 256, 2.5f, 1.5625f},
      {"psd_data\nnh_nv_pixels 512.0 128\n", "M3P", 640, 256, 2.5f, 1.5625f},
  };
  for (const Case& c : cases) {
    load(std::string(cubic) + c.lines);
    ASSERT_FALSE(Job.Input_Error) << log();
    EXPECT_EQ(PSD_Name, c.name);
    const korv::Detector_Geometry_Type& d = korv::Current_Detector_Geometry;
    EXPECT_EQ(d.horiz_pixels, c.h);
    EXPECT_EQ(d.vert_pixels, c.v);
    EXPECT_FLOAT_EQ(d.horiz_pitch, c.ph);
    EXPECT_FLOAT_EQ(d.vert_pitch, c.pv);
    EXPECT_FLOAT_EQ(d.distance, 764.0f);
    EXPECT_EQ(d.detector_type, 3);
  }
}

// Reflection, point and angle files.  The reflection list holds one entry
// a line of its file: five numbers give Fobs and sigma, six Fobs, Fcalc and
// sigma, a blank line, a word or another count an entry of zeros.  The
// points keep only their four-number lines; each list keeps its own count.
TEST_F(InputFile, DataFiles) {
  put("r.hkl", "1 0 0 10 1\n\n0 2 0 12 2\nbad line\n0 0 3 7 9 3\n1 1 1 5\n");
  // "+0.1" is no number: its line has none (the words of 0-9, ".", "-" and E only)
  put("p.obs", "0.1 0.2 0.3 100\ncomment\n0.5 0.5 0.5 50 extra\n1 2 3\n+0.1 0.2 0.3 100\n");
  put("a.ang", "10 20 30\n11 21 31\n12 22 32\n");
  load(std::string(cubic) + "HKLFIL r.hkl\nREFFIL p.obs\nDIFGEOM 0\nANGFIL a.ang\n");
  ASSERT_FALSE(Job.Input_Error) << log();
  ASSERT_EQ(Job.Job_Reflections.nref, 6);
  const struct {
    int entry;
    korv::Vec3i h;
    float fo, fc, sfo, s;
  } entries[] = {{1, {{1, 0, 0}}, 10, 0, 1, 0.1f},  // s = 1/(2 d), d = 5
                 {2, {{0, 0, 0}}, 0, 0, 0, 0},
                 {3, {{0, 2, 0}}, 12, 0, 2, 0.2f},
                 {4, {{0, 0, 0}}, 0, 0, 0, 0},
                 {5, {{0, 0, 3}}, 7, 9, 3, 0.3f},
                 {6, {{0, 0, 0}}, 0, 0, 0, 0}};
  for (const auto& e : entries) {
    SCOPED_TRACE(e.entry);
    const korv::Reflection_Type& r = Job.Job_Reflections.Ref(e.entry);
    EXPECT_EQ(r.h, e.h);
    EXPECT_FLOAT_EQ(r.fo, e.fo);
    EXPECT_FLOAT_EQ(r.fc, e.fc);
    EXPECT_FLOAT_EQ(r.sfo, e.sfo);
    EXPECT_NEAR(r.s, e.s, 1e-6f);
    EXPECT_EQ(r.mult, 0);
  }
  ASSERT_EQ(Job.Obs_Reflections.size(), 2u);
  EXPECT_FLOAT_EQ(Job.Obs_Reflections[1].intensity, 50.0f);
  ASSERT_EQ(Job.Angle_Sets.size(), 3u);
  EXPECT_FLOAT_EQ(Job.Angle_Sets[2].phi, 32.0f);
  EXPECT_EQ(Job.Num_Obs, 3);
  EXPECT_TRUE(Job.Angles_Read);

  // A later file without REFFIL keeps the points.
  load(std::string(cubic));
  EXPECT_EQ(Job.Obs_Reflections.size(), 2u);

  // A file name is the keyword's whole text (blanks and all), opened as
  // named from the working directory; a cell edge beyond 1000 A is a cell.
  put("my data.hkl", "1 0 0 10 1\n");
  load("CELL 5 5 1500 90 90 90\nHKLFIL   my data.hkl  \n");
  ASSERT_FALSE(Job.Input_Error) << log();
  EXPECT_EQ(Job.Job_Reflections.nref, 1);
  EXPECT_EQ(Job.HKL_File, "my data.hkl");
}

// A data file that is no regular file is refused with the reader's own
// words first, then why.
TEST_F(InputFile, AFolderNamedAsADataFileIsRefusedInTheReadersWords) {
  std::filesystem::create_directories(dir.path / "points.obs");
  korv::gui::init_gui(korv::gui::recording_backend(""));
  load(std::string(cubic) + "REFFIL points.obs\n");
  EXPECT_TRUE(Job.Input_Error);
  EXPECT_NE(log().find("No lines could be read for points.obs: a folder, not a regular file"), std::string::npos) << log();
}

TEST_F(InputFile, PlaneFileSetsTheGeometry) {
  put("e.eld", "reciprocal_bases\n0.3 0.4 90 0 P\nend_reciprocal_bases\n");
  put("a.ang", "10 20 30\n");
  load(std::string(cubic) + "DIFGEOM 1\nELDFIL e.eld\nANGFIL a.ang\n");
  ASSERT_FALSE(Job.Input_Error) << log();
  EXPECT_EQ(Job.Diff_Geometry, 5);
  EXPECT_TRUE(Job.ED_Planes_Read);
  EXPECT_TRUE(Job.Angles_Read);
  EXPECT_EQ(Job.Num_ED_Planes, 1);
  EXPECT_NE(console().find("       0.3000       0.4000      90.0000       0.0000          P"), std::string::npos);
  // Geometry 5 counts the angle file's lines and reads none: one zeroed
  // entry a line, with or without the planes.
  EXPECT_EQ(Job.Num_Obs, 1);
  ASSERT_EQ(Job.Angle_Sets.size(), 1u);
  EXPECT_EQ(Job.Angle_Sets[0].omega, 0.0f);
  put("two.ang", "10 20 30\n40 50 60\n");
  load(std::string(cubic) + "DIFGEOM 5\nANGFIL two.ang\n");
  ASSERT_FALSE(Job.Input_Error) << log();
  EXPECT_TRUE(Job.Angles_Read);
  EXPECT_EQ(Job.Num_Obs, 2);
  EXPECT_EQ(Job.Angle_Sets.size(), 2u);
}

// Structure factors of a rock-salt job: the generated list to sin(theta)/
// lambda = 1/D_Min holds only the F-centred reflections, with |F| as
// cctbx gives it; a five-number reflection file gets |F|^2 of its own
// reflections with the anomalous terms at the job's wavelength.
TEST_F(InputFile, StructureFactorsOfRockSalt) {
  const std::string nacl =
      "CELL 5.64 5.64 5.64 90 90 90\nSPGR F m -3 m\nATOM Na1 Na 0 0 0 0.6\nATOM Cl1 Cl 0.5 0.5 0.5 0.5\n"
      "RADIATION X-rays\nWAVE 1.5406\nD_MIN 1.2\n";
  load(nacl);
  ASSERT_FALSE(Job.Input_Error) << log();
  const korv::Reflection_List_Type& list = Job.Job_Reflections;
  ASSERT_GT(list.nref, 50);
  float gen200 = 0.0f, gen111 = 0.0f, s_max = 0.0f;
  for (int i = 1; i <= list.nref; ++i) {
    const auto& h = list.Ref(i).h;
    EXPECT_TRUE((h(1) + h(2)) % 2 == 0 && (h(1) + h(3)) % 2 == 0) << h(1) << h(2) << h(3);
    EXPECT_LE(list.Ref(i).s, 1.0f / 1.2f + 1e-6f);
    s_max = std::max(s_max, list.Ref(i).s);
    if (h == korv::Vec3i{{2, 0, 0}}) gen200 = list.Ref(i).fc;
    if (h == korv::Vec3i{{1, 1, 1}}) gen111 = list.Ref(i).fc;
  }
  ASSERT_GT(gen200, 0.0f);
  ASSERT_GT(gen111, 0.0f);
  EXPECT_LT(gen111, gen200);  // Cl - Na against Cl + Na
  // s = sqrt(h^2 + k^2 + l^2) / (2a) <= 1/1.2: the largest sum of squares of
  // all-even or all-odd indices up to (2 x 5.64 / 1.2)^2 = 88.4 is 88 (6 6 4),
  // s = sqrt(88) / 11.28 = 0.83163.
  EXPECT_NEAR(s_max, 0.83163f, 2e-5f);
  const int generated = list.nref;

  put("r.hkl", "2 0 0 80 1\n1 1 1 20 1\n");
  load(nacl + "HKLFIL r.hkl\n");
  ASSERT_EQ(Job.Job_Reflections.nref, 2);
  const float file200 = Job.Job_Reflections.Ref(1).fc, file111 = Job.Job_Reflections.Ref(2).fc;
  EXPECT_FLOAT_EQ(Job.Job_Reflections.Ref(1).fo, 80.0f);
  // The kind is the last line's: a six-number last line gives the
  // generated list instead.
  put("r6.hkl", "2 0 0 80 1\n1 1 1 20 3 1\n");
  load(nacl + "HKLFIL r6.hkl\n");
  EXPECT_EQ(Job.Job_Reflections.nref, generated);

  if (!korv_test_oracle::have_module("cctbx")) GTEST_SKIP() << "cctbx not installed for /usr/bin/python3";
  std::ostringstream py;
  py << "from cctbx import crystal, xray, miller\n"
        "from cctbx.eltbx import sasaki\n"
        "from cctbx.array_family import flex\n"
        "cs = crystal.symmetry(unit_cell=(5.64,5.64,5.64,90,90,90), space_group_symbol='F m -3 m')\n"
        "ms = miller.set(cs, flex.miller_index([(2,0,0),(1,1,1)]), anomalous_flag=False)\n"
        "for anomalous in (False, True):\n"
        "  sc = flex.xray_scatterer()\n"
        "  for lab, xyz, b in (('Na', (0,0,0), 0.6), ('Cl', (0.5,0.5,0.5), 0.5)):\n"
        "    s = xray.scatterer(lab + '1', xyz, b=b, scattering_type=lab)\n"
        "    if anomalous:\n"
        "      f = sasaki.table(lab).at_angstrom(1.5406)\n"
        "      s.fp, s.fdp = f.fp(), f.fdp()\n"
        "    sc.append(s)\n"
        "  xs = xray.structure(crystal_symmetry=cs, scatterers=sc)\n"
        "  xs.scattering_type_registry(table='it1992')\n"
        "  f = ms.structure_factors_from_scatterers(xs, algorithm='direct').f_calc()\n"
        "  print(*[abs(v) for v in f.data()])\n";
  const std::vector<double> want = korv_test_oracle::run_numbers(py.str(), "nacl");
  ASSERT_EQ(want.size(), 4u);
  EXPECT_NEAR(gen200, want[0], 0.01 * want[0]);
  EXPECT_NEAR(gen111, want[1], 0.01 * want[1]);
  // The file's own reflections get the squared modulus.
  EXPECT_NEAR(file200, want[2] * want[2], 0.02 * want[2] * want[2]);
  EXPECT_NEAR(file111, want[3] * want[3], 0.04 * want[3] * want[3]);
}

}  // namespace recipscope_input_test
