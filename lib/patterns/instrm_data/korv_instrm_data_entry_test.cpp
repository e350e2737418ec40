#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "korv_instrm_data.h"
#include "korv_test_files.h"
#include "korv_text.h"

namespace fs = std::filesystem;

namespace korv_instrm_data_entry_test {
using namespace korv;

std::string data(const std::string& name) { return std::string(KORV_TEST_DATA_DIR) + "/" + name; }
std::string msg() { return std::string(trimmed(InstrmData_Error_Message)); }

TEST(InstrmDataEntry, InstrumentNamesChooseTheReader) {
  struct Case { const char* instrument; const char* file; int numor; };
  for (Case c : {Case{"PX3", "px3_001234.num", 1234}, Case{"px5", "px5_102576.num", 102576},
                 Case{"  Px5", "px5_102577.num", 102577}, Case{"PX7", "px7_000777.num", 777},
                 Case{"lq", "lq_000042.num", 42}, Case{"PX9 ", "px9_009000.num", 9000}}) {
    Powder_Numor_Type r;
    Read_Powder_Numor(data(c.file) + "   ", c.instrument, r);
    EXPECT_FALSE(InstrmData_Error_Flag) << c.instrument << ": " << msg();
    EXPECT_EQ(r.numor, c.numor) << c.instrument;
    EXPECT_FALSE(Numor_Header_Only);
  }
  Close_Numor_M3P();
  for (Case c : {Case{"SC", "sc_004711.num", 4711}, Case{"scl", "scl_004711.num", 4711},
                 Case{" SCM", "scm_004711.num", 4711}, Case{"m3p", "m3p_000815.num", 815}}) {
    SXTAL_Numor_Type r;
    Read_SXTAL_Numor(data(c.file), c.instrument, r);
    EXPECT_FALSE(InstrmData_Error_Flag) << c.instrument << ": " << msg();
    EXPECT_EQ(r.numor, c.numor) << c.instrument;
    EXPECT_EQ(r.counts.cols(), c.numor == 815 ? 10 : 2) << c.instrument;
  }
  // Frames reach the M3P reader.
  SXTAL_Numor_Type m;
  Array1<int> frames{5, 2, 99, 0, 2};
  Read_SXTAL_Numor(data("m3p_000815.num"), "M3P", m, std::nullopt, &frames);
  ASSERT_FALSE(InstrmData_Error_Flag) << msg();
  EXPECT_EQ(m.selected_frames, (Array1<int>{5, 2, 2}));
  Close_Numor_M3P();
  EXPECT_EQ(Numor_Instrument_Key("  px5b"), "PX5B");
  EXPECT_EQ(Numor_Instrument_Key("lq  x"), "LQ");
}

TEST(InstrmDataEntry, HeaderOnlyForTheCallAlone) {
  Powder_Numor_Type r;
  Read_Powder_Numor(data("px7_000777.num"), "PX7", r, true);
  ASSERT_FALSE(InstrmData_Error_Flag) << msg();
  EXPECT_FALSE(Numor_Header_Only);
  EXPECT_FLOAT_EQ(r.monitor, 100.0f);  // frame 1 alone
  SXTAL_Numor_Type s;
  Read_SXTAL_Numor(data("sc_004711.num"), "SC", s, true);
  EXPECT_FALSE(Numor_Header_Only);
  EXPECT_TRUE(s.counts.empty());
  EXPECT_EQ(s.npixels, 4);
  // Also after a reader's error.
  Read_Powder_Numor(data("px3_001234.num"), "PX7", r, true);
  EXPECT_TRUE(InstrmData_Error_Flag);
  EXPECT_FALSE(Numor_Header_Only);
  // A later full read reads everything.
  Read_Powder_Numor(data("px7_000777.num"), "PX7", r);
  EXPECT_FLOAT_EQ(r.monitor, 150.0f);
}

// A numor that is an endless device (a link to /dev/zero, as a damaged
// data folder may hold) or a folder: every instrument's reader refuses it
// with its own words, the file's name and the reason, before it is opened.
TEST(InstrmDataEntry, EndlessDeviceIsRefusedWithItsName) {
  fs::remove("endless.num");
  fs::create_symlink("/dev/zero", "endless.num");
  fs::create_directories("numors.dir");
  const std::string why = " The file endless.num cannot be read: a device, not a regular file";
  for (const char* instrument : {"PX3", "PX5", "PX7", "LQ", "PX9"}) {
    const std::string own = std::string(instrument) == "PX9"
                                ? " Problems trying to read the numor for PX9 Instrument in file "
                                : " Problems trying to read the Numor for " + std::string(instrument) +
                                      " Instrument in file ";
    Powder_Numor_Type r;
    Read_Powder_Numor("endless.num", instrument, r);
    EXPECT_TRUE(InstrmData_Error_Flag) << instrument;
    EXPECT_EQ(msg(), own + "endless.num (a device, not a regular file)") << instrument;
    Read_Powder_Numor("numors.dir", instrument, r);
    EXPECT_TRUE(InstrmData_Error_Flag) << instrument;
    EXPECT_EQ(msg().substr(0, own.size() + 11), own + "numors.dir ") << instrument;
    EXPECT_NE(msg().find("folder"), std::string::npos) << msg();
  }
  Close_Numor_M3P();
  for (const char* instrument : {"SC", "SCL", "SCM"}) {
    SXTAL_Numor_Type r;
    Read_SXTAL_Numor("endless.num", instrument, r);
    EXPECT_TRUE(InstrmData_Error_Flag) << instrument;
    EXPECT_EQ(msg(), " Problems trying to read the Numor for " + std::string(instrument) +
                         " Instrument in file endless.num (a device, not a regular file)")
        << instrument;
  }
  {
    SXTAL_Numor_Type r;
    Read_SXTAL_Numor("endless.num", "M3P", r);
    EXPECT_TRUE(InstrmData_Error_Flag);
    EXPECT_EQ(msg(), why);
  }
  int header = 0, frame = 0;
  Get_Numor_Structure("endless.num", header, frame);
  EXPECT_TRUE(InstrmData_Error_Flag);
  EXPECT_EQ(msg(), why);
  EXPECT_EQ(header, 0);
  // The calibration files with the words of their readers first.
  for (const char* instrument : {"PX3", "PX7", "LQ"}) {
    Detector_Calibration_Type c;
    Load_Calibration_File("endless.num", instrument, c);
    EXPECT_TRUE(InstrmData_Error_Flag) << instrument;
    EXPECT_EQ(msg(), " Problems reading Calibration File for " + std::string(instrument) +
                         " Instrument (endless.num: a device, not a regular file)")
        << instrument;
  }
  {
    Detector_Calibration_Type c;
    Load_Calibration_File("endless.num", "PX9", c);
    EXPECT_EQ(msg(), " Problems reading Calibration File: endless.num, for PX9 Instrument"
                     " (a device, not a regular file)");
  }
  // The instrument file with the words of its reader first.
  Read_Current_Instrm("endless.num");
  EXPECT_TRUE(InstrmData_Error_Flag);
  EXPECT_EQ(msg(), "Error opening the file: endless.num (a device, not a regular file)");
  fs::remove("endless.num");
}

TEST(InstrmDataEntry, RefusedReads) {
  fs::create_directories("dir.Z");
  fs::copy_file(data("sc_004711.num"), "dir.Z/004711", fs::copy_options::overwrite_existing);
  fs::copy_file(data("px5_102576.num"), "dir.Z/102576", fs::copy_options::overwrite_existing);
  // The numors named in the message by a short name of the working folder:
  // the message is a field of 150 characters, which a long path to the
  // source tree would overrun.
  for (const char* f : {"px9_009000.num", "sc_004711.num"})
    fs::copy_file(data(f), f, fs::copy_options::overwrite_existing);
  struct Case { const char* what; std::string file, instrument, message; };
  const std::string compressed = " Numor file is compressed. Please uncompress the numor before to use this routine";
  for (const Case& c : {Case{"compressed powder", data("px9_009000.num.Z"), "PX9", compressed},
                        Case{"blank file", "  ", "PX9", " No numor file was given"},
                        Case{"blank instrument", "px9_009000.num", "  ",
                             " No instrument name was given for the numor px9_009000.num"},
                        Case{"five letters", data("px5_102576.num"), "PX5X",
                             " Not Implemented for the Powder Instrument name: PX5X"},
                        Case{"single-crystal name", data("px5_102576.num"), "SC  ",
                             " Not Implemented for the Powder Instrument name: SC"}}) {
    Powder_Numor_Type r;
    r.numor = 99;
    Read_Powder_Numor(c.file, c.instrument, r);
    EXPECT_TRUE(InstrmData_Error_Flag) << c.what;
    EXPECT_EQ(msg(), c.message) << c.what;
    EXPECT_EQ(r.numor, 0) << c.what;  // reset
  }
  for (const Case& c : {Case{"compressed", data("px9_009000.num.Z"), "SC", compressed},
                        Case{"powder name", data("sc_004711.num"), "PX3",
                             " Not Implemented for the SXTAL Instrument name: PX3"},
                        Case{"blank instrument", "sc_004711.num", "",
                             " No instrument name was given for the numor sc_004711.num"}}) {
    SXTAL_Numor_Type r;
    Read_SXTAL_Numor(c.file, c.instrument, r);
    EXPECT_TRUE(InstrmData_Error_Flag) << c.what;
    EXPECT_EQ(msg(), c.message) << c.what;
  }
  // ".Z" in a directory name is no compressed file.
  Powder_Numor_Type p;
  Read_Powder_Numor("dir.Z/102576", "PX5", p);
  EXPECT_FALSE(InstrmData_Error_Flag) << msg();
  EXPECT_EQ(p.numor, 102576);
  SXTAL_Numor_Type s;
  Read_SXTAL_Numor("dir.Z/004711", "SC", s);
  EXPECT_FALSE(InstrmData_Error_Flag) << msg();
  EXPECT_EQ(s.numor, 4711);
  for (const char* f : {"px9_009000.num", "sc_004711.num"}) fs::remove(f);
}

}  // namespace korv_instrm_data_entry_test
