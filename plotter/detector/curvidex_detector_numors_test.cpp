// The numors of the detector viewer: the range of a data directory's
// listing, reading numors of the SC layout into the list (one record per
// number, failures not counted), stepping through them, the panel's texts,
// typed UB matrices and the orientation given to the library.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "curvidex_detector_numors.h"
#include "curvidex_detector_test_numors.h"
#include "curvidex_detector_volume.h"
#include "korv_instrm_data.h"
#include "korv_os.h"
#include "korv_sxtal_geometry.h"
#include "korv_test_files.h"

namespace curvidex_detector_numors_test {

namespace fs = std::filesystem;
using namespace curvidex;

// An omega scan of the SC layout on a 32 x 32 detector: frames at omega
// 0, 0.5, 1.0, ... degrees, counts(p, f) = base + f except the pixel
// peak_pixel of frame peak_frame, which holds 5000.
std::string sc_numor(int numor, int frames, int peak_frame, int peak_pixel = 100, int base = 0) {
  std::string t;
  char b[128];
  auto line = [&t](const std::string& l) { t += l + "\n"; };
  auto block = [&](const char* mark, const std::vector<double>& v, bool reals) {
    line(mark);
    std::snprintf(b, sizeof b, "%8zu       0", v.size());
    line(b);
    std::string l;
    const std::size_t per = reals ? 5 : 10;
    for (std::size_t i = 0; i < v.size(); ++i) {
      if (reals)
        std::snprintf(b, sizeof b, "%16.8E", v[i]);
      else
        std::snprintf(b, sizeof b, "%8d", static_cast<int>(v[i]));
      l += b;
      if (i % per == per - 1 || i + 1 == v.size()) {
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
  line("SC  viewer test header");
  line("AAAAAAAAAA");
  line("      77       0");
  std::string title = "Viewer test run";
  title.resize(72, ' ');
  line(title + "omega   ");
  std::vector<double> i1(31, 0.0);
  i1[3] = 1;                // principal angle
  i1[4] = 1;                // angles per frame
  i1[6] = frames;           // frames
  i1[23] = 32 * 32;         // pixels
  block("IIIIIIIIII", i1, false);
  std::vector<double> f1(50, 0.0);
  f1[0] = 1.4, f1[1] = -2.6;  // hkl at the scan's start
  f1[6] = 20.0;               // gamma
  f1[8] = 0.2, f1[12] = 0.2, f1[16] = 0.2;
  f1[17] = 1.0;  // wavelength
  block("FFFFFFFFFF", f1, true);
  for (int f = 1; f <= frames; ++f) {
    std::vector<double> c(32 * 32, static_cast<double>(base + f));
    if (f == peak_frame) c[static_cast<std::size_t>(peak_pixel - 1)] = 5000;
    double total = 0;
    for (const double v : c) total += v;
    block("FFFFFFFFFF", {1000.0, 5000.0, total, 500.0 * (f - 1)}, true);  // time, monitor, total, omega (mdeg)
    block("IIIIIIIIII", c, false);
  }
  return t;
}

// A viewer with the SC detector and the data directory dir.
Detector_Viewer_State sc_viewer(const fs::path& dir) {
  Detector_Viewer_State s;
  Select_Instrument(s, 3);
  korv::Instrm_Directory = dir.string() + "/";
  return s;
}

TEST(DetectorNumorRange, ListingsOfTheDataDirectory) {
  struct Case {
    std::vector<std::string> files;
    bool keep;
    int low, high;
    bool numeric, selection;
    int from, to;
  };
  const std::vector<Case> cases = {
      // Listed by name: the middle name (position 4 div 2) is 000102.
      {{"000101", "000102", "000105", "notes.txt"}, false, 101, 105, true, true, 101, 102},
      {{"000101", "000102", "000105", "notes.txt"}, true, 101, 105, true, false, 0, 0},
      // No numeric name: the spins stay disabled but both still take low.
      {{"a.txt", "b.Z"}, false, INT_MAX, -1, false, true, INT_MAX, INT_MAX},
      {{}, false, 0, 0, false, false, 0, 0},
      // One file: position 1 div 2 is none; the file's own number.
      {{"000777"}, false, 777, 777, true, true, 777, 777},
      // The middle name is no number: the largest one.
      {{"12", "5", "x"}, false, 5, 12, true, true, 5, 12},
  };
  const std::string here = korv::os::current_directory();
  int n = 0;
  for (const Case& c : cases) {
    const korv::test::Scratch_Dir dir("detector_range_" + std::to_string(++n));
    for (const std::string& f : c.files) korv::test::write_file((dir.path / f).string(), "x\n");
    Detector_Viewer_State s = sc_viewer(dir.path);
    Numor_Range_Fields r;
    std::string message;
    EXPECT_TRUE(Update_Numor_Range(s, c.keep, r, message)) << message;
    EXPECT_TRUE(r.listed);
    EXPECT_EQ(r.low, c.low) << n;
    EXPECT_EQ(r.high, c.high) << n;
    EXPECT_EQ(r.numeric, c.numeric) << n;
    EXPECT_EQ(r.set_selection, c.selection) << n;
    if (c.selection) {
      EXPECT_EQ(r.from, c.from) << n;
      EXPECT_EQ(r.to, c.to) << n;
    }
    EXPECT_EQ(s.Directory_File_Count, static_cast<int>(c.files.size())) << n;
    // The listed directory becomes the working one.
    EXPECT_EQ(fs::canonical(korv::os::current_directory()), fs::canonical(dir.path)) << n;
    korv::os::change_directory(here);
  }
}

TEST(DetectorNumorRange, AMissingDirectoryIsAnErrorNotAnotherListing) {
  Detector_Viewer_State s;
  s.Directory_File_Count = 3;
  s.Directory_Numbers = korv::Array1<int>(3, 101);
  korv::Instrm_Directory = "/no/such/folder/of/numors/";
  Numor_Range_Fields r;
  std::string message;
  EXPECT_FALSE(Update_Numor_Range(s, false, r, message));
  EXPECT_NE(message.find("/no/such/folder/of/numors"), std::string::npos) << message;
  EXPECT_EQ(s.Directory_File_Count, 0);
  korv::Instrm_Directory = std::string(512, ' ');
  EXPECT_TRUE(Update_Numor_Range(s, false, r, message));
  EXPECT_FALSE(r.listed);
}

TEST(DetectorNumorRange, NamesAsNumbers) {
  EXPECT_EQ(Numor_Number_Of_Name("000101"), 101);
  EXPECT_EQ(Numor_Number_Of_Name("2147483647"), INT_MAX);
  EXPECT_EQ(Numor_Number_Of_Name("2147483648"), -1);
  EXPECT_EQ(Numor_Number_Of_Name("101.Z"), -1);
  EXPECT_EQ(Numor_Number_Of_Name(""), -1);
  EXPECT_EQ(Numor_Number_Of_Name("-5"), -1);
  EXPECT_EQ(Numor_Number_Of_Name(std::string(40, '0') + "101"), 101);
}

TEST(DetectorNumorRead, OneRecordPerNumberInTheOrderOfTheListing) {
  const korv::test::Scratch_Dir dir("detector_read");
  // 000101 and 101 are the same numor: one record, not two.
  korv::test::write_file((dir.path / "000101").string(), sc_numor(101, 3, 2));
  korv::test::write_file((dir.path / "101").string(), sc_numor(101, 3, 2));
  korv::test::write_file((dir.path / "103").string(), sc_numor(103, 4, 4));
  korv::test::write_file((dir.path / "110").string(), sc_numor(110, 2, 1));
  korv::test::write_file((dir.path / "notes.txt").string(), "no numor\n");
  Detector_Viewer_State s = sc_viewer(dir.path);
  Numor_Range_Fields r;
  std::string message;
  ASSERT_TRUE(Update_Numor_Range(s, false, r, message));
  std::vector<int> progress;
  ASSERT_TRUE(Read_Numor_Range(s, 100, 105, message, [&](int k, int n) { progress.push_back(k * 10 + n); }))
      << message;
  EXPECT_EQ(s.Numors_Loaded, 2);
  ASSERT_EQ(s.Numors.size(), 2);
  EXPECT_EQ(s.Numors(1).numor, 101);
  EXPECT_EQ(s.Numors(2).numor, 103);
  EXPECT_EQ(progress, (std::vector<int>{16, 26})) << "2 of the 6 numbers 100..105";
  EXPECT_TRUE(s.UB_Available);
  EXPECT_EQ(s.Displayed_Numor, 101);
  EXPECT_EQ(s.Current_Numor, 1);
  EXPECT_EQ(s.Frame_Count, 3);
  EXPECT_EQ(s.Current_Frame, 2) << "the frame of the largest count";
  EXPECT_EQ(s.Directory_File_Count, 0) << "the listing is released after a reading";

  // A second reading without a new listing reads nothing, says nothing and
  // keeps the records; after a listing it reads.
  EXPECT_FALSE(Read_Numor_Range(s, 103, 110, message));
  EXPECT_EQ(message, "");
  EXPECT_EQ(s.Numors_Loaded, 2);
  EXPECT_EQ(s.Numors(1).numor, 101);
  ASSERT_TRUE(Update_Numor_Range(s, false, r, message));
  ASSERT_TRUE(Read_Numor_Range(s, 103, 110, message)) << message;
  EXPECT_EQ(s.Numors_Loaded, 2);
  EXPECT_EQ(s.Numors(1).numor, 103);
  EXPECT_EQ(s.Numors(2).numor, 110);
  EXPECT_EQ(s.Current_Frame, 4);
}

TEST(DetectorNumorRead, AFailedNumorStopsTheReadingAndIsNotCounted) {
  const korv::test::Scratch_Dir dir("detector_read_fail");
  korv::test::write_file((dir.path / "101").string(), sc_numor(101, 2, 1));
  korv::test::write_file((dir.path / "102").string(), "RRRRRRRRRR\n     102       0       0\n");
  korv::test::write_file((dir.path / "103").string(), sc_numor(103, 2, 1));
  Detector_Viewer_State s = sc_viewer(dir.path);
  std::string message;
  Numor_Range_Fields r;
  ASSERT_TRUE(Update_Numor_Range(s, false, r, message));
  EXPECT_FALSE(Read_Numor_Range(s, 101, 103, message));
  EXPECT_FALSE(message.empty());
  EXPECT_EQ(s.Numors_Loaded, 1);
  EXPECT_EQ(s.Current_Numor, 0) << "nothing is shown";
  EXPECT_FALSE(s.UB_Available);
  EXPECT_FALSE(korv::InstrmData_Error_Flag) << "the library's error is taken";
}

TEST(DetectorNumorRead, Refusals) {
  const korv::test::Scratch_Dir dir("detector_read_refused");
  korv::test::write_file((dir.path / "101").string(), sc_numor(101, 2, 1));
  struct Case {
    int item;  // instrument list item
    int first, last;
    const char* message;
  };
  const std::vector<Case> cases = {
      {3, 105, 101, "No Numors for allocating are present!!!"},
      {1, 101, 101, "Pixels by Frame is zero!!!"},
      {2, 101, 101, "PX7 numors hold"},
      {3, 200, 300, "No numor file of the range 200 to 300"},
      // SCnew: a 128 x 128 detector, the numor's frames 32 x 32.
      {4, 101, 101, "Numor 101 holds 1024 pixels per frame, the detector 128 x 128"},
  };
  for (const Case& c : cases) {
    Detector_Viewer_State s;
    Select_Instrument(s, c.item);
    korv::Instrm_Directory = dir.path.string() + "/";
    std::string message;
    Numor_Range_Fields r;
    ASSERT_TRUE(Update_Numor_Range(s, false, r, message)) << message;
    EXPECT_FALSE(Read_Numor_Range(s, c.first, c.last, message)) << c.message;
    EXPECT_EQ(message.rfind(c.message, 0), 0u) << message;
    EXPECT_EQ(s.Numors_Loaded, 0) << c.message;
    EXPECT_EQ(s.Current_Numor, 0) << c.message;
    EXPECT_FALSE(s.UB_Available) << c.message;
  }
}

TEST(DetectorNumorSteps, StepsFindLoadedNumorsAndNeverLeaveTheList) {
  const korv::test::Scratch_Dir dir("detector_steps");
  korv::test::write_file((dir.path / "101").string(), sc_numor(101, 3, 3));
  korv::test::write_file((dir.path / "103").string(), sc_numor(103, 4, 2));
  Detector_Viewer_State s = sc_viewer(dir.path);
  std::string message;
  Numor_Range_Fields r;
  ASSERT_TRUE(Update_Numor_Range(s, false, r, message));
  ASSERT_TRUE(Read_Numor_Range(s, 100, 105, message)) << message;
  ASSERT_EQ(s.Displayed_Numor, 101);

  EXPECT_TRUE(Step_Numor(s, Numor_Step_Next, message)) << message;
  EXPECT_EQ(s.Displayed_Numor, 103) << "102 is not loaded and is skipped";
  EXPECT_EQ(s.Current_Numor, 2);
  EXPECT_EQ(s.Frame_Count, 4);
  EXPECT_EQ(s.Current_Frame, 2);

  // 104 and 105 are not loaded: the steps stop at the range's end and the
  // range's first numor, 100, is the one displayed (not loaded either: the
  // first record read is shown).
  EXPECT_FALSE(Step_Numor(s, Numor_Step_Next, message));
  EXPECT_EQ(message, "Searched Numor is not loaded in the list, change the range and re-start reading!");
  EXPECT_EQ(s.Displayed_Numor, 100);
  EXPECT_EQ(s.Current_Numor, 1);
  EXPECT_EQ(s.Current_Frame, 3);

  // The range's first numor, 100, is not loaded either.
  EXPECT_FALSE(Step_Numor(s, Numor_Step_First, message));
  EXPECT_EQ(s.Current_Numor, 1);
  EXPECT_TRUE(Step_Numor(s, Numor_Step_Previous, message) || s.Current_Numor == 1);
  EXPECT_GE(s.Current_Numor, 1);
  EXPECT_LE(s.Current_Numor, s.Numors_Loaded);

  s.Frame_Count = 3;
  s.Current_Frame = 2;
  Step_Frame(s, Frame_Step_Next);
  EXPECT_EQ(s.Current_Frame, 3);
  Step_Frame(s, Frame_Step_Next);
  EXPECT_EQ(s.Current_Frame, 3);
  Step_Frame(s, Frame_Step_First);
  Step_Frame(s, Frame_Step_Previous);
  EXPECT_EQ(s.Current_Frame, 1);
  Step_Frame(s, Frame_Step_Last);
  EXPECT_EQ(s.Current_Frame, 3);
}

TEST(DetectorNumorSteps, FrameOfTheLargestCount) {
  korv::SXTAL_Numor_Type r;
  r.nframes = 8;
  r.counts = korv::Array2<float>(4, 8, 1.0f);
  EXPECT_EQ(Frame_Of_Maximum(r), 1) << "all counts equal";
  r.counts(2, 3) = 9.0f;
  r.counts(4, 7) = 9.0f;
  r.counts(3, 3) = 9.0f;
  EXPECT_EQ(Frame_Of_Maximum(r), 3) << "the first of equal maxima";
  int max_pixel = 0, max_frame = 0;
  Most_Intense_Count(r, max_pixel, max_frame);
  EXPECT_EQ(max_pixel, 2) << "the lowest pixel of the first frame";
  EXPECT_EQ(max_frame, 3);
  r.counts(4, 8) = 9.5f;
  Most_Intense_Count(r, max_pixel, max_frame);
  EXPECT_EQ(max_pixel, 4);
  EXPECT_EQ(max_frame, 8) << "strictly greater, in the last frame";
  korv::SXTAL_Numor_Type empty;
  EXPECT_EQ(Frame_Of_Maximum(empty), 1);
}

TEST(DetectorNumorTexts, ReflectionAndAngles) {
  korv::SXTAL_Numor_Type q;
  korv::set_text(q.scan_type, "q-scan");
  q.hkl_min = korv::Vec3f{{1, 0, 0}};
  q.hkl_max = korv::Vec3f{{2, 0, 0}};
  EXPECT_EQ(Reflection_Text(q), " => Q-scan: (  1.0  0.0  0.0) --> (  2.0  0.0  0.0)");
  korv::SXTAL_Numor_Type w;
  korv::set_text(w.scan_type, "omega");
  w.hkl_min = korv::Vec3f{{1.4f, -2.6f, 0}};
  EXPECT_EQ(Reflection_Text(w), " ===> hkl: (   1  -3   0)");

  w.gamma = 20, w.chi = 45, w.phi = 90, w.omega = 1;
  w.nframes = 2;
  w.frame_values = korv::Array2<float>(4, 2, 0.0f);
  w.frame_values(4, 2) = 12.5f;
  EXPECT_EQ(Frame_Angles_Text(w, 2), "     20.0000     12.5000     45.0000     90.0000");
  korv::set_text(q.scan_type, "q-scan");
  q.nframes = 1;
  q.frame_values = korv::Array2<float>(7, 1, 0.0f);
  q.frame_values(4, 1) = 30, q.frame_values(5, 1) = 15, q.frame_values(6, 1) = -10, q.frame_values(7, 1) = 5;
  EXPECT_EQ(Frame_Angles_Text(q, 1), "     30.0000     15.0000    -10.0000      5.0000");
}

TEST(DetectorTypedUB, ReadsThreeRowsAndRefusesOthersKeepingTheOld) {
  korv::Mat3f ub{};
  ub(1, 1) = 7, ub(2, 2) = 7, ub(3, 3) = 7;
  const korv::Mat3f old = ub;
  // Rows: before the first line break, up to the last, after it (one line
  // is the third row); a row that
  // reads replaces its row (0.2 on the diagonal), the others keep 7.
  struct Case {
    const char* text;
    bool ok;
    const char* message;
    float diagonal[3];
  };
  const std::vector<Case> cases = {
      {"0.2 0 0\n0 0.2 0\n0 0 0.2", true, "", {0.2f, 0.2f, 0.2f}},
      {"0.2 0 0\r\n0 0.2 0\r\n0 0 0.2", true, "", {0.2f, 0.2f, 0.2f}},
      {"0.2,0,0 9\n0 0.2 0\n0 0 0.2", true, "", {0.2f, 0.2f, 0.2f}},  // commas; a fourth number unread
      // Blank lines at the end: nothing after the last break for row 3.
      {"0.2 0 0\n0 0.2 0\n0 0 0.2\n\n", false, " Error reading the UB-Matrix", {0.2f, 0.2f, 7.0f}},
      // One row, whose third word "0;" is no number.
      {"0.2 0 0; 0 0.2 0; 0 0 0.2", false, " Error reading the UB-Matrix", {7.0f, 7.0f, 7.0f}},
      // A text of one line is the third row: its three numbers go there.
      {"0 0 0.2 5 5 5", false, " Error reading the UB-Matrix", {7.0f, 7.0f, 0.2f}},
      {"0.2 0 0\n0 0.2\n0 0 0.2", false, " Error reading the UB-Matrix", {0.2f, 7.0f, 0.2f}},
      {"0.2 0 0\n0 0.2 0\n0 0 x", false, " Error reading the UB-Matrix", {0.2f, 0.2f, 7.0f}},
      {"0.2 0 0\n0.4 0 0\n0 0 0.2", false, "Singular UB matrix", {7.0f, 7.0f, 7.0f}},
  };
  for (const Case& c : cases) {
    korv::Mat3f m = old;
    std::string message;
    EXPECT_EQ(Read_UB_Text(c.text, m, message), c.ok) << c.text;
    EXPECT_EQ(message, c.message) << c.text;
    for (int i = 1; i <= 3; ++i) EXPECT_FLOAT_EQ(m(i, i), c.diagonal[i - 1]) << c.text << " row " << i;
    if (c.ok) {
      EXPECT_FLOAT_EQ(m(1, 2), 0.0f);
    }
  }
  // The dialog's text reads back.
  korv::Mat3f u{};
  u(1, 1) = 0.123456f, u(1, 3) = -0.5f, u(2, 2) = 0.25f, u(3, 1) = 0.01f, u(3, 3) = 0.2f;
  EXPECT_EQ(UB_Text(u), "  0.123456  0.000000 -0.500000\n  0.000000  0.250000  0.000000\n  0.010000  0.000000  0.200000");
  korv::Mat3f back{};
  std::string message;
  ASSERT_TRUE(Read_UB_Text(UB_Text(u, true), back, message));
  EXPECT_FLOAT_EQ(back(1, 3), -0.5f);
  EXPECT_FLOAT_EQ(back(3, 1), 0.01f);
}

TEST(DetectorTypedUB, TheOrientationOfTheShownNumor) {
  korv::SXTAL_Numor_Type r;
  r.numor = 7;
  r.wavelength = 1.5f;
  r.ub(1, 1) = 0.25f, r.ub(2, 2) = 0.25f, r.ub(3, 3) = 0.25f;
  Detector_Viewer_State s;
  Select_Instrument(s, 6);  // M3P
  s.Numors = korv::Array1<korv::SXTAL_Numor_Type>(1);
  s.Numors(1) = r;
  s.Numors_Loaded = 1;
  s.Current_Numor = 1;
  std::string message;
  ASSERT_TRUE(Set_Numor_Orientation(s, message)) << message;
  const korv::Detector_Geometry_Type& g = korv::Current_Detector_Geometry;
  curvidex::test::Expect_Detector_Geometry(760.0f, 2.5f, 1.56f, 640, 256, 3);
  EXPECT_FLOAT_EQ(korv::Current_Orientation.wavelength, 1.5f);
  EXPECT_FLOAT_EQ(korv::Current_Orientation.ub_inverse(2, 2), 4.0f);

  // A cubic crystal of a = 5 A typed by the user: B = diag(1/a) (Busing &
  // Levy 1967, eq. 3 with alpha* = beta* = gamma* = 90), so the scattering
  // vector (0.2, 0, 0) 1/A is the reflection (1, 0, 0).
  ASSERT_TRUE(Read_UB_Text("0.2 0 0\n0 0.2 0\n0 0 0.2", s.UB_Matrix, message));
  s.UB_Given = true;
  Select_Instrument(s, 4);  // SCnew, named SC
  ASSERT_TRUE(Set_Numor_Orientation(s, message)) << message;
  const korv::Mat3f& u = korv::Current_Orientation.ub_inverse;
  const float z[3] = {0.2f, 0.0f, 0.0f};
  for (int i = 1; i <= 3; ++i)
    EXPECT_NEAR(u(i, 1) * z[0] + u(i, 2) * z[1] + u(i, 3) * z[2], i == 1 ? 1.0 : 0.0, 1e-6);
  EXPECT_EQ(g.horiz_pixels, 128) << "SCnew keeps its own detector under the name SC";
  EXPECT_FLOAT_EQ(g.horiz_pitch, 1.0f);

  // A singular matrix is the library's refusal; the orientation stays.
  s.UB_Matrix = korv::Mat3f{};
  EXPECT_FALSE(Set_Numor_Orientation(s, message));
  EXPECT_EQ(message, "Singular UB or Setting Matrix");
  EXPECT_FLOAT_EQ(korv::Current_Orientation.ub_inverse(1, 1), 5.0f);
  EXPECT_FALSE(korv::InstrmData_Error_Flag);

  s.Current_Numor = 0;
  EXPECT_FALSE(Set_Numor_Orientation(s, message));
}

TEST(DetectorSearch, YearsCyclesAndFolders) {
  struct Case {
    int year, cycle_entry;
    bool ok;
    int year_out, cycle_out;
  };
  const std::vector<Case> cases = {
      {-1, 8, true, -1, -1}, {6, 3, true, 6, 3}, {0, 2, true, 0, 2},  // 2000
      {-1, 3, false, -1, 3}, {6, 8, false, 6, -1},
  };
  for (const Case& c : cases) {
    int y = 99, k = 99;
    std::string message;
    EXPECT_EQ(Search_Year_Cycle(c.year, c.cycle_entry, y, k, message), c.ok) << c.year << " " << c.cycle_entry;
    if (c.ok) {
      EXPECT_EQ(y, c.year_out);
      EXPECT_EQ(k, c.cycle_out);
    } else {
      EXPECT_EQ(message, "Please, Select a Year and the Reactor cycle on the respective list!!");
    }
  }
  korv::Array1<std::string> years;
  Build_Year_List(2026, years);
  ASSERT_EQ(years.size(), 100);
  EXPECT_EQ(years(1), "----");
  EXPECT_EQ(years(2), "1973");
  EXPECT_EQ(years(29), "2000");
  EXPECT_EQ(years(55), "2026");
  EXPECT_EQ(years(56), "    ");
  EXPECT_EQ(Year_Of_Entry(years(29)), 0);
  EXPECT_EQ(Year_Of_Entry("2006"), 6);
  EXPECT_EQ(Year_Of_Entry(years(1)), -1);
  EXPECT_EQ(Year_Of_Entry(years(56)), -1);
  Build_Year_List(2200, years);
  EXPECT_EQ(years(100), "2071") << "the list stops at its 100th entry";

  EXPECT_EQ(Folder_Of_Path("/data/sc/000101"), "/data/sc/");
  EXPECT_EQ(Folder_Of_Path("000101"), "");
}

}  // namespace curvidex_detector_numors_test
