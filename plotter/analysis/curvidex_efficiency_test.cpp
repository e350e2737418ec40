// Efficiency correction and shift/multiply: the example records (1, 0, 0.5),
// (2, 0.01, 1) on every profile with the variances, an index out
// of range skipped and named, a file longer than the profiles; a shift 0.1
// and multiplier 2 applied twice and the saved record.
#include "curvidex_efficiency.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "curvidex_profile_store.h"
#include "curvidex_test_dir.h"

namespace curvidex_efficiency_test {

using namespace curvidex;

void two_profiles() {
  Clear_All_Profiles();
  for (int k = 1; k <= 2; ++k) {
    Diffraction_Pattern& p = Profile_Store.pattern(k);
    p = Diffraction_Pattern{};
    p.npts = 3;
    p.x = korv::Array1<float>{10.0f, 10.5f, 11.0f};
    p.y = korv::Array1<float>{100.0f, 200.0f, 300.0f};
    p.sigma = korv::Array1<float>{100.0f, 200.0f, 300.0f};
    p.y_min = 100.0f;
    p.y_max = 300.0f;
    Clear_Profile_Record(Profile_Store.profile(k));
    Applied_X_Shift(k) = 0.0f;
    Applied_Y_Multiplier(k) = 1.0f;
  }
  Profile_Store.nperfiles = 2;
}

struct Efficiency : curvidex_test_dir::Plotter_Test {};

TEST_F(Efficiency, RecordsCorrectEveryProfile) {
  two_profiles();
  std::ofstream("cells.eff") << "1 0.0 0.5\n2, 0.01, 1.0\n7 1.0 2.0\n3 0.0 0.0\n4 9.0 9.0\n";
  bool status = true;
  std::string message;
  Apply_Efficiency_File("cells.eff", status, message);
  EXPECT_FALSE(status);
  EXPECT_EQ(message, "Efficiency records skipped, their index is outside 1..3: 7");
  for (int k = 1; k <= 2; ++k) {
    const Diffraction_Pattern& p = Profile_Store.pattern(k);
    EXPECT_FLOAT_EQ(p.y(1), 200.0f);
    EXPECT_FLOAT_EQ(p.sigma(1), 400.0f);
    EXPECT_FLOAT_EQ(p.x(2), 10.51f);
    EXPECT_FLOAT_EQ(p.y(3), 300.0f);  // records 4 and 5 are beyond P = 3 records
    EXPECT_FLOAT_EQ(p.x(3), 11.0f);
  }
  Apply_Efficiency_File("missing.eff", status, message);
  EXPECT_TRUE(status);
  EXPECT_EQ(message, "ERROR opening the file missing.eff");
  // An endless device (a link to /dev/zero): refused with the reason before
  // it is opened, the profiles as they were.
  std::filesystem::remove("zeros.eff");
  std::filesystem::create_symlink("/dev/zero", "zeros.eff");
  status = false;
  Apply_Efficiency_File("zeros.eff", status, message);
  EXPECT_TRUE(status);
  EXPECT_EQ(message, "ERROR opening the file zeros.eff: a device, not a regular file");
  EXPECT_FLOAT_EQ(Profile_Store.pattern(1).y(1), 200.0f);
  std::filesystem::remove("zeros.eff");
}

// Records read list-directed: a record goes on over blank lines and into
// the next line for its missing values, the rest of its last line is passed
// over, and the read stops at a value that is no number.  Hand values: y of
// 100, 200, 300 over efficiencies 0.5, 0.25, 2 give 200, 800, 150.
TEST_F(Efficiency, RecordsReadListDirectedOverLines) {
  struct Case {
    const char* text;
    float y1, y2, y3;
  };
  const Case cases[] = {
      {"1 0.0 0.5\n\n2 0.0 0.25\n3 0.0 2.0\n", 200.0f, 800.0f, 150.0f},
      {"1 0.0\n 0.5\n2\n0.0\n0.25\n3 0 2\n", 200.0f, 800.0f, 150.0f},
      {"1 0.0 0.5 9 9 9\n2,0.0,\n\n0.25\n3 0 2.0D0\n", 200.0f, 800.0f, 150.0f},
      {"1 0.0 0.5\n2 x 0.25\n3 0 2\n", 200.0f, 200.0f, 300.0f},
      {"1 0.0 0.5\n2.5 0.0 0.25\n3 0 2\n", 200.0f, 200.0f, 300.0f},
  };
  int n = 0;
  for (const Case& c : cases) {
    two_profiles();
    const std::string name = "list" + std::to_string(++n) + ".eff";
    std::ofstream(name) << c.text;
    bool status = true;
    std::string message;
    Apply_Efficiency_File(name, status, message);
    EXPECT_FALSE(status) << name << ": " << message;
    const Diffraction_Pattern& p = Profile_Store.pattern(2);
    EXPECT_FLOAT_EQ(p.y(1), c.y1) << name;
    EXPECT_FLOAT_EQ(p.y(2), c.y2) << name;
    EXPECT_FLOAT_EQ(p.y(3), c.y3) << name;
  }
}

// The uncertainty follows the intensity in the form the profile holds: a
// variance by the efficiency squared, a standard deviation by the
// efficiency; the same for a multiplier.
TEST_F(Efficiency, UncertaintyScaledInItsOwnForm) {
  two_profiles();
  Profile_Store.pattern(2).sigma_is_variance = false;
  Profile_Store.pattern(2).sigma = korv::Array1<float>{10.0f, 20.0f, 30.0f};
  std::ofstream("half.eff") << "1 0.0 0.5\n";
  bool status = true;
  std::string message;
  Apply_Efficiency_File("half.eff", status, message);
  EXPECT_FLOAT_EQ(Profile_Store.pattern(1).sigma(1), 400.0f);
  EXPECT_FLOAT_EQ(Profile_Store.pattern(2).sigma(1), 20.0f);
  Shift_Multiply_Profile(1, 0.0f, 3.0f);
  Shift_Multiply_Profile(2, 0.0f, 3.0f);
  EXPECT_FLOAT_EQ(Profile_Store.pattern(1).sigma(2), 1800.0f);
  EXPECT_FLOAT_EQ(Profile_Store.pattern(2).sigma(2), 60.0f);
}

TEST_F(Efficiency, ShiftMultiplyAndTheSavedRecord) {
  two_profiles();
  Profile_Info_Type& info = Profile_Store.profile(1);
  info.n_excl = 1;
  info.excl_min(1) = 10.4f;
  info.excl_max(1) = 10.6f;
  Profile_Store.pattern(1).x_min = 10.0f;
  Profile_Store.pattern(1).x_max = 11.0f;
  Shift_Multiply_Profile(1, 0.1f, 2.0f);
  Shift_Multiply_Profile(1, 0.1f, 2.0f);
  const Diffraction_Pattern& p = Profile_Store.pattern(1);
  EXPECT_FLOAT_EQ(p.x(1), 10.2f);
  EXPECT_FLOAT_EQ(p.y(2), 800.0f);
  EXPECT_FLOAT_EQ(p.sigma(2), 3200.0f);
  EXPECT_FLOAT_EQ(p.y_max, 1200.0f);
  EXPECT_FLOAT_EQ(Profile_Store.pattern(2).y(2), 200.0f);
  // The excluded region and the stored x limits stay where they were.
  EXPECT_FLOAT_EQ(info.excl_min(1), 10.4f);
  EXPECT_FLOAT_EQ(info.excl_max(1), 10.6f);
  EXPECT_FLOAT_EQ(p.x_min, 10.0f);
  EXPECT_FLOAT_EQ(p.x_max, 11.0f);
  ASSERT_TRUE(Save_Shifts_Multipliers());
  std::ifstream in("curvidex-2006.eff");
  std::string l1, l2;
  std::getline(in, l1);
  std::getline(in, l2);
  EXPECT_EQ(l1, "    1       0.20000       0.25000");
  EXPECT_EQ(l2, "    2       0.00000       1.00000");
}

// Dialog 159: maxima normalised to 600 (multiplier 2 from a maximum of
// 300), a shift of 0.1 set for all, Apply twice on profile 1 only; Save
// asks before replacing the file (No keeps it, Yes writes 0.25000); Apply
// with nothing ticked ends the dialog with its message.
TEST_F(Efficiency, MultiplyShiftDialog) {
  start_plotter("set 1666 600\nbutton 1665\nset 1530 0.1\nbutton 1528\ncellcheck 1527 2 1 1\n"
                "button 1532\nbutton 1532\nbutton 1534\nanswer no\nbutton 1534\nanswer yes\nbutton 1533\n"
                "button 1532\n",
                CURVIDEX_RES);
  two_profiles();
  std::ofstream("curvidex-2006.eff") << "old\n";
  int redraws = 0;
  static int* counter = nullptr;
  counter = &redraws;
  bool status = false;
  std::string message;
  Multiply_Shift_Profiles(status, message, [] { ++*counter; });
  EXPECT_TRUE(status);
  EXPECT_EQ(message, "Cancelled");
  EXPECT_EQ(redraws, 2);
  const Diffraction_Pattern& p = Profile_Store.pattern(1);
  EXPECT_FLOAT_EQ(p.x(1), 10.2f);
  EXPECT_FLOAT_EQ(p.y(3), 1200.0f);
  EXPECT_FLOAT_EQ(p.sigma(1), 1600.0f);
  EXPECT_FLOAT_EQ(Profile_Store.pattern(2).y(3), 300.0f);
  std::ifstream in("curvidex-2006.eff");
  std::string l1;
  std::getline(in, l1);
  EXPECT_EQ(l1, "    1       0.20000       0.25000");
  const std::string log = korv::gui::recording_log();
  EXPECT_NE(log.find("curvidex-2006.eff exists. Replace it?"), std::string::npos) << log;
  // The dialog's caption, its text, and the rows numbered from 1.
  EXPECT_NE(log.find("caption=\"Multiply Y / Shift X\""), std::string::npos) << log;
  EXPECT_NE(log.find("\"Multiply-Y / Shift-X patterns by user given values\""), std::string::npos) << log;
  EXPECT_NE(log.find("    row 1 \"1\" \"\""), std::string::npos) << log;
  EXPECT_NE(log.find("    row 2 \"2\" \"\""), std::string::npos) << log;
  Multiply_Shift_Profiles(status, message, nullptr);
  EXPECT_TRUE(status);
  EXPECT_EQ(message, "ERROR: No profile selected to multiply");
}

// "Set Y-Multipliers to normalize maxima" with 1000, all ticked and
// applied: a maximum of 500 gives the multiplier 2, one of -250 gives -4,
// and a maximum of 0 keeps the multiplier 1 (first intensity 100 each).
TEST_F(Efficiency, NormaliseMaximaMultipliers) {
  start_plotter("set 1666 1000\nbutton 1665\nbutton 1332\nbutton 1532\nbutton 1533\n", CURVIDEX_RES);
  two_profiles();
  Diffraction_Pattern& third = Profile_Store.pattern(3);
  third = Profile_Store.pattern(1);
  Clear_Profile_Record(Profile_Store.profile(3));
  Applied_X_Shift(3) = 0.0f;
  Applied_Y_Multiplier(3) = 1.0f;
  Profile_Store.nperfiles = 3;
  const float maxima[3] = {500.0f, -250.0f, 0.0f}, expected[3] = {200.0f, -400.0f, 100.0f};
  for (int k = 1; k <= 3; ++k) Profile_Store.pattern(k).y_max = maxima[k - 1];
  bool status = false;
  std::string message;
  Multiply_Shift_Profiles(status, message, nullptr);
  EXPECT_EQ(message, "Cancelled");
  for (int k = 1; k <= 3; ++k) EXPECT_FLOAT_EQ(Profile_Store.pattern(k).y(1), expected[k - 1]) << "profile " << k;
}

}  // namespace curvidex_efficiency_test
