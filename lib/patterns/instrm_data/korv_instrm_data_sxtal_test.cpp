#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "korv_instrm_data.h"
#include "korv_test_files.h"
#include "korv_text.h"


// Fixtures in the block layout: header F1(k) = k + 0.5, I1(k) = 1000 + k
// except the sizes; SC-family frame k: time 1000 k ms, monitor 500 k, total
// 40 k, angles (10000 a + 100 k) millidegrees, pixels 10 k + p; M3P frame j:
// time 1000 j ms, monitor 100 j, total j, angles 1000 j and 2000
// millidegrees, pixels 10 j + p.

namespace korv_instrm_data_sxtal_test {
using namespace korv;

std::string data(const std::string& name) { return std::string(KORV_TEST_DATA_DIR) + "/" + name; }
std::string msg() { return std::string(trimmed(InstrmData_Error_Message)); }

std::string variant(const std::string& fixture, const std::string& from, const std::string& to, const std::string& out) {
  std::string text = test::read_file(data(fixture));
  size_t at = text.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  if (at != std::string::npos) text.replace(at, from.size(), to);
  test::write_file(out, text);
  return out;
}

struct Header_Only_Scope {
  explicit Header_Only_Scope(bool on) { Numor_Header_Only = on; }
  ~Header_Only_Scope() { Numor_Header_Only = false; }
};

using Reader = void (*)(std::string_view, SXTAL_Numor_Type&);

TEST(InstrmDataSxtal, HeaderFieldsOfTheAreaDetectorReaders) {
  struct Case { Reader read; const char* file; const char* instrument; };
  for (Case c : {Case{Read_Numor_SC, "sc_004711.num", "SC"}, Case{Read_Numor_SCL, "scl_004711.num", "SCL"},
                 Case{Read_Numor_SCM, "scm_004711.num", "SCM"}}) {
    SXTAL_Numor_Type r;
    c.read(data(c.file), r);
    ASSERT_FALSE(InstrmData_Error_Flag) << c.file << ": " << msg();
    EXPECT_EQ(r.numor, 4711);
    EXPECT_EQ(r.instrument, fixed_text(c.instrument, 12));
    EXPECT_EQ(r.header, fixed_text("HEAD-TEXT1   header part two 18", 32));
    EXPECT_EQ(r.title, fixed_text("Area detector run", 32));
    EXPECT_EQ(r.scan_type, "omega   ");
    EXPECT_EQ(r.principal_angle, 1);
    EXPECT_EQ(r.nangles, 2);
    EXPECT_EQ(r.nframes, 2);
    EXPECT_EQ(r.calc_angle_type, 3);
    EXPECT_EQ(r.npixels, 4);
    for (int k = 1; k <= 7; ++k) EXPECT_EQ(r.int_params(k), 1024 + k);
    for (int i = 1; i <= 3; ++i) {
      EXPECT_FLOAT_EQ(r.hkl_min(i), i + 0.5f);
      EXPECT_FLOAT_EQ(r.hkl_max(i), 21.5f + i);
      EXPECT_FLOAT_EQ(r.delta_hkl(i), 24.5f + i);
      // Real block values 9-17 are the rows of UB in turn.
      for (int j = 1; j <= 3; ++j) EXPECT_FLOAT_EQ(r.ub(i, j), 9.5f + 3 * (i - 1) + (j - 1)) << i << j;
    }
    const float angles[] = {r.phi, r.chi, r.omega, r.gamma, r.psi};
    for (int a = 0; a < 5; ++a) EXPECT_FLOAT_EQ(angles[a], 4.5f + a);
    EXPECT_FLOAT_EQ(r.wavelength, 18.5f);
    EXPECT_FLOAT_EQ(r.f_value_30, 30.5f);
    EXPECT_FLOAT_EQ(r.scan_start, 36.5f);
    EXPECT_FLOAT_EQ(r.scan_step, 37.5f);
    EXPECT_FLOAT_EQ(r.scan_width, 38.5f);
    EXPECT_FLOAT_EQ(r.preset, 39.5f);
    EXPECT_FLOAT_EQ(r.coupling_factor, 43.5f);
    EXPECT_FLOAT_EQ(r.t_setpoint, 46.5f);
    EXPECT_FLOAT_EQ(r.t_sample, 48.5f);
    EXPECT_FLOAT_EQ(r.magnetic_field, 50.5f);
    ASSERT_EQ(r.frame_values.rows(), 5);
    ASSERT_EQ(r.frame_values.cols(), 2);
    for (int k = 1; k <= 2; ++k) {
      EXPECT_FLOAT_EQ(r.frame_values(1, k), 1.0f * k);
      EXPECT_FLOAT_EQ(r.frame_values(2, k), 500.0f * k);
      EXPECT_FLOAT_EQ(r.frame_values(3, k), 40.0f * k);
      EXPECT_FLOAT_EQ(r.frame_values(4, k), 10.0f + 0.1f * k);
      EXPECT_FLOAT_EQ(r.frame_values(5, k), 20.0f + 0.1f * k);
      for (int p = 1; p <= 4; ++p) EXPECT_EQ(r.counts(p, k), 10.0f * k + p);
    }
  }
}

TEST(InstrmDataSxtal, ScanTypeFromTheTitleOrTheFrames) {
  SXTAL_Numor_Type r;
  // Seven values a frame: time, monitor, total and four angles.
  Read_Numor_SC(data("sc_qscan.num"), r);
  ASSERT_FALSE(InstrmData_Error_Flag) << msg();
  EXPECT_EQ(r.scan_type, "q-scan  ");
  EXPECT_FLOAT_EQ(r.frame_values(7, 2), 40.2f);
  // The same frames read by SCM keep the title's scan type.
  Read_Numor_SCM(variant("sc_qscan.num", "SC  HEAD", "SCM HEAD", "scm_qscan.num"), r);
  ASSERT_FALSE(InstrmData_Error_Flag) << msg();
  EXPECT_EQ(r.scan_type, "omega   ");
  // A blank scan type is a q-scan before any frame is read.
  Header_Only_Scope on(true);
  Read_Numor_SC(variant("sc_004711.num", "omega   \n", "        \n", "sc_blank.num"), r);
  ASSERT_FALSE(InstrmData_Error_Flag) << msg();
  EXPECT_EQ(r.scan_type, "q-scan  ");
  EXPECT_TRUE(r.frame_values.empty());
  EXPECT_TRUE(r.counts.empty());
  EXPECT_EQ(r.nframes, 2);
  EXPECT_EQ(r.npixels, 4);
}

TEST(InstrmDataSxtal, FailuresOfTheAreaDetectorReaders) {
  struct Case {
    const char* what;
    Reader read;
    std::string file;
    std::string message;
  };
  const std::string frame2 = "       5       0\n  2.00000000E+03  1.00000000E+03  8.00000000E+01  1.02000000E+04  2.02000000E+04";
  std::vector<Case> cases = {
      {"missing", Read_Numor_SCL, "missing_scl.num", " Problems trying to read the Numor for SCL Instrument in file missing_scl.num"},
      {"SC reader of an SCL run", Read_Numor_SC, data("scl_004711.num"), "This numor does not correspond with SC Format"},
      {"SCM reader of an SC run", Read_Numor_SCM, data("sc_004711.num"), "This numor does not correspond with SCM Format"},
      {"point detector", Read_Numor_SCL,
       variant("scl_004711.num", "    1001       2    1003", "    1001       1    1003", "scl_point.num"),
       "This numor was made using Point detector in the SCL Instrument"},
      {"three values a frame", Read_Numor_SC,
       variant("sc_004711.num", frame2, "       3       0\n  2.00000000E+03  1.00000000E+03  8.00000000E+01", "sc_three.num"),
       "Problem reading Time, Monitor, Counts, Angles parameters in the Frame: 2, Numor:004711"},
      {"SCM four values with two angles", Read_Numor_SCM,
       variant("scm_004711.num", frame2, "       4       0\n  2.00000000E+03  1.00000000E+03  8.00000000E+01  1.02000000E+04", "scm_four.num"),
       "Problem reading Time, Monitor, Counts, Angles parameters in the Frame: 2, Numor:004711"},
      {"pixels of a frame", Read_Numor_SC,
       variant("sc_004711.num", "       4       0\n      21      22      23      24", "       3       0\n      21      22      23", "sc_pixels.num"),
       "Problem reading Counts in the Frame: 2"},
      // More pixels than the file holds: the frames are allocated and the
      // first frame's counts fall short.
      {"pixels beyond the file", Read_Numor_SC,
       variant("sc_004711.num", "    1023       4    1025", "    1023   10000    1025", "sc_many_pixels.num"),
       "Problem reading Counts in the Frame: 1"},
  };
  {
    // Sizes whose frames pass any machine's memory: refused before allocating.
    std::string text = test::read_file(data("sc_004711.num"));
    text.replace(text.find("    1023       4    1025"), 24, "    1023999999999    1025");
    text.replace(text.find("    1006       2    1008"), 24, "    100699999999    1008");
    test::write_file("sc_huge.num", text);
    cases.push_back({"sizes beyond the memory", Read_Numor_SC, "sc_huge.num",
                     " The sizes in the header of Numor:004711 cannot be allocated: not enough memory (pixels "
                     "99999999, angles 2, frames 99999999)"});
  }
  for (const Case& c : cases) {
    SXTAL_Numor_Type r;
    c.read(c.file, r);
    EXPECT_TRUE(InstrmData_Error_Flag) << c.what;
    EXPECT_EQ(msg(), c.message) << c.what;
  }
  // The point-detector run keeps its texts, not its numbers.
  SXTAL_Numor_Type r;
  Read_Numor_SCL("scl_point.num", r);
  EXPECT_EQ(r.numor, 4711);
  EXPECT_EQ(r.title, fixed_text("Area detector run", 32));
  EXPECT_EQ(r.nframes, 0);
  EXPECT_EQ(r.wavelength, 0.0f);
  // A frame error keeps the frames before it.
  Read_Numor_SC("sc_three.num", r);
  EXPECT_EQ(r.counts(4, 1), 14.0f);
  EXPECT_EQ(r.frame_values(1, 2), 0.0f);
}

// A negative number of frames, angles or pixels in the header counts as 0
// for the frame arrays; the frames are then read as the header says.
TEST(InstrmDataSxtal, NegativeSizesCountAsZero) {
  {
    SXTAL_Numor_Type r;  // no frame to read
    Read_Numor_SC(variant("sc_004711.num", "    1006       2    1008", "    1006      -1    1008", "sc_frames_neg.num"), r);
    EXPECT_FALSE(InstrmData_Error_Flag) << msg();
    EXPECT_EQ(r.nframes, -1);
    EXPECT_EQ(r.counts.rows(), 4);
    EXPECT_EQ(r.counts.cols(), 0);
    EXPECT_EQ(r.frame_values.rows(), 5);
    EXPECT_EQ(r.frame_values.cols(), 0);
  }
  {
    SXTAL_Numor_Type r;  // nangles -1: two rows, time and monitor
    Read_Numor_SC(variant("sc_004711.num", "       1       2    1006", "       1      -1    1006", "sc_angles_neg.num"), r);
    EXPECT_FALSE(InstrmData_Error_Flag) << msg();
    ASSERT_EQ(r.frame_values.rows(), 2);
    ASSERT_EQ(r.frame_values.cols(), 2);
    EXPECT_FLOAT_EQ(r.frame_values(1, 1), 1.0f);  // 1000 x 0.001
    EXPECT_FLOAT_EQ(r.frame_values(2, 2), 1000.0f);
    EXPECT_EQ(r.counts(4, 2), 24.0f);
  }
  {
    SXTAL_Numor_Type r;  // four counts a frame against -4 pixels
    Read_Numor_SC(variant("sc_004711.num", "    1023       4    1025", "    1023      -4    1025", "sc_pixels_neg.num"), r);
    EXPECT_TRUE(InstrmData_Error_Flag);
    EXPECT_EQ(msg(), "Problem reading Counts in the Frame: 1");
    EXPECT_EQ(r.counts.rows(), 0);
  }
}

// A block the file does not hold reads as empty and sets the block reader's
// error; the next block reader clears it, so after the reader the flag
// tells of the last block read.
TEST(InstrmDataSxtal, MissingBlocksShowOnlyWhenReadLast) {
  const std::string text = test::read_file(data("sc_004711.num"));
  const size_t last_f = text.rfind("FFFFFFFFFF");
  test::write_file("sc_no_f.num", text.substr(0, text.find("FFFFFFFFFF")));
  test::write_file("sc_no_frame2_f.num", text.substr(0, last_f) + text.substr(text.find("IIIIIIIIII", last_f)));
  {
    Header_Only_Scope on(true);
    SXTAL_Numor_Type r;
    Read_Numor_SC("sc_no_f.num", r);
    EXPECT_TRUE(InstrmData_Error_Flag);
    EXPECT_EQ(msg(), " A bad Block F-Type has been found");
    EXPECT_EQ(r.numor, 4711);  // the header read before it is kept
    EXPECT_EQ(r.nframes, 2);
    EXPECT_EQ(r.wavelength, 0.0f);
  }
  SXTAL_Numor_Type r;
  Read_Numor_SC("sc_no_frame2_f.num", r);
  EXPECT_FALSE(InstrmData_Error_Flag) << msg();
  EXPECT_EQ(r.frame_values(1, 2), 0.0f);
  EXPECT_EQ(r.counts(1, 2), 21.0f);
}

TEST(InstrmDataSxtal, M3PFrameSelection) {
  Close_Numor_M3P();
  SXTAL_Numor_Type r;
  Read_Numor_M3P(data("m3p_000815.num"), r);
  ASSERT_FALSE(InstrmData_Error_Flag) << msg();
  EXPECT_EQ(r.numor, 815);
  EXPECT_EQ(r.scan_type, std::string(8, ' '));  // blank stays blank
  EXPECT_EQ(r.header_lines, 26);
  EXPECT_EQ(r.frame_lines, 8);
  EXPECT_EQ(r.nframes, 10);
  ASSERT_EQ(r.selected_frames.size(), 10);
  ASSERT_EQ(r.counts.cols(), 10);
  for (int j = 1; j <= 10; ++j) {
    EXPECT_EQ(r.selected_frames(j), j);
    EXPECT_FLOAT_EQ(r.frame_values(1, j), 1.0f * j);
    EXPECT_FLOAT_EQ(r.frame_values(2, j), 100.0f * j);
    EXPECT_FLOAT_EQ(r.frame_values(4, j), 1.0f * j);
    EXPECT_FLOAT_EQ(r.frame_values(5, j), 2.0f);
    EXPECT_EQ(r.counts(1, j), 10.0f * j + 1);
  }

  struct Case { std::vector<int> frames; std::vector<int> read; };
  for (const Case& c : {Case{{5, 2, 99, 0, 2}, {5, 2, 2}}, Case{{3}, {3}}, Case{{10, 1, 7}, {10, 1, 7}}}) {
    Array1<int> f(static_cast<int>(c.frames.size()));
    for (int i = 1; i <= f.size(); ++i) f(i) = c.frames[static_cast<size_t>(i - 1)];
    Read_Numor_M3P(data("m3p_000815.num"), r, &f);
    ASSERT_FALSE(InstrmData_Error_Flag) << msg();
    ASSERT_EQ(r.selected_frames.size(), static_cast<int>(c.read.size()));
    ASSERT_EQ(r.counts.cols(), static_cast<int>(c.read.size()));
    for (int i = 1; i <= r.selected_frames.size(); ++i) {
      int j = c.read[static_cast<size_t>(i - 1)];
      EXPECT_EQ(r.selected_frames(i), j);
      EXPECT_FLOAT_EQ(r.frame_values(3, i), 1.0f * j);
      for (int p = 1; p <= 4; ++p) EXPECT_EQ(r.counts(p, i), 10.0f * j + p);
    }
  }
  Array1<int> none{11, 12};
  Read_Numor_M3P(data("m3p_000815.num"), r, &none);
  EXPECT_TRUE(InstrmData_Error_Flag);
  EXPECT_EQ(msg(), " Invalid frames selection.");
  EXPECT_TRUE(r.selected_frames.empty());
  EXPECT_EQ(r.numor, 815);
  {  // the same path again: the header is not read, the flag not cleared
    Header_Only_Scope on(true);
    Read_Numor_M3P(data("m3p_000815.num"), r);
    EXPECT_TRUE(InstrmData_Error_Flag);
    EXPECT_EQ(msg(), " Invalid frames selection.");
  }
  Close_Numor_M3P();
}

TEST(InstrmDataSxtal, M3PHeaderReadOncePerFile) {
  Close_Numor_M3P();
  test::write_file("m3p_once.num", test::read_file(data("m3p_000815.num")));
  SXTAL_Numor_Type r;
  Array1<int> one{4};
  Read_Numor_M3P("m3p_once.num", r, &one);
  ASSERT_FALSE(InstrmData_Error_Flag) << msg();
  // A header changed in the file is not read again for the same path.
  std::string text = test::read_file("m3p_once.num");
  text.replace(text.find("     815"), 8, "     816");
  test::write_file("m3p_once.num", text);
  Array1<int> two{6, 1};
  Read_Numor_M3P("m3p_once.num", r, &two);
  ASSERT_FALSE(InstrmData_Error_Flag) << msg();
  EXPECT_EQ(r.numor, 815);
  EXPECT_EQ(r.counts(1, 1), 61.0f);
  EXPECT_EQ(r.counts(1, 2), 11.0f);
  // Header only with the same path leaves the record as it was.
  {
    Header_Only_Scope on(true);
    Read_Numor_M3P("m3p_once.num", r, &one);
    EXPECT_EQ(r.selected_frames.size(), 2);
    EXPECT_EQ(r.counts(1, 1), 61.0f);
  }
  Close_Numor_M3P();
}

TEST(InstrmDataSxtal, M3PFailures) {
  Close_Numor_M3P();
  test::write_file("m3p_no_header.num", "SSSSSSSSSS\n       0\n");
  test::write_file("m3p_no_frame.num", "RRRRRRRRRR\n     815       0\n");
  struct Case { std::string file, message; };
  for (const Case& c : {Case{"m3p_missing.num", " The file m3p_missing.num does not exist."},
                        Case{"m3p_no_header.num", " m3p_no_header.num has no header."},
                        Case{"m3p_no_frame.num", " m3p_no_frame.num has no frame."},
                        Case{variant("m3p_000815.num", "M3P HEAD", "SCM HEAD", "m3p_other.num"), "This numor does not match with M3P Format"}}) {
    SXTAL_Numor_Type r;
    Read_Numor_M3P(c.file, r);
    EXPECT_TRUE(InstrmData_Error_Flag) << c.file;
    EXPECT_EQ(msg(), c.message) << c.file;
    // A failed header is read again by the next call.
    EXPECT_EQ(r.filename, std::string(512, ' ')) << c.file;
  }
  // A frame number is written in five columns: 100000 fills them with
  // asterisks.
  std::string big = test::read_file(data("m3p_000815.num"));
  big.replace(big.find("      10    1008"), 16, "  100000    1008");
  test::write_file("m3p_big.num", big);
  {
    SXTAL_Numor_Type b;
    Array1<int> last{100000};
    Read_Numor_M3P("m3p_big.num", b, &last);
    EXPECT_TRUE(InstrmData_Error_Flag);
    EXPECT_EQ(msg(), "Problem reading Time, Monitor, Counts, Angles parameters in the Frame: *****, Numor:000815");
  }
  // Header and frame lines longer than 80 characters are read cut to 80:
  // the frame and the header read as from the file without the excess.
  {
    Close_Numor_M3P();
    SXTAL_Numor_Type plain;
    Array1<int> third{3};
    Read_Numor_M3P(data("m3p_000815.num"), plain, &third);
    ASSERT_FALSE(InstrmData_Error_Flag) << msg();
    std::string wide = test::read_file(data("m3p_000815.num"));
    const size_t frame3 = wide.find("SSSSSSSSSS", wide.find("SSSSSSSSSS", wide.find("SSSSSSSSSS") + 1) + 1);
    wide.insert(wide.find('\n', frame3), std::string(75, 'x'));
    wide.insert(wide.find('\n', wide.find("M3P HEAD")), std::string(90, ' ') + "beyond");
    test::write_file("m3p_wide.num", wide);
    SXTAL_Numor_Type w;
    Read_Numor_M3P("m3p_wide.num", w, &third);
    ASSERT_FALSE(InstrmData_Error_Flag) << msg();
    EXPECT_EQ(w.header, plain.header);
    EXPECT_EQ(w.nframes, plain.nframes);
    ASSERT_EQ(w.counts.size(), plain.counts.size());
    for (int p = 1; p <= plain.counts.rows(); ++p) EXPECT_EQ(w.counts(p, 1), plain.counts(p, 1)) << p;
    Close_Numor_M3P();
  }
  // A file cut inside frame 9: frames before it are read, frame 9 fails.
  std::string text = test::read_file(data("m3p_000815.num"));
  size_t cut = 0;
  for (int j = 1; j <= 9; ++j) cut = text.find("SSSSSSSSSS", cut + 1);
  test::write_file("m3p_cut.num", text.substr(0, cut + 25));
  SXTAL_Numor_Type r;
  Array1<int> f{2, 9};
  Read_Numor_M3P("m3p_cut.num", r, &f);
  EXPECT_TRUE(InstrmData_Error_Flag);
  EXPECT_EQ(msg(), "Problem reading Time, Monitor, Counts, Angles parameters in the Frame: 9, Numor:000815");
  EXPECT_EQ(r.counts(1, 1), 21.0f);
  Close_Numor_M3P();
}

}  // namespace korv_instrm_data_sxtal_test
