// Line reader of the control file: comment skipping, given-back lines and
// the true line number in FindFMT's messages, free-format values.
#include "refine_control_file_lines.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "korv_io_format.h"
#include "korv_io_units.h"
#include "korv_string_utilities.h"
#include "korv_text.h"

namespace refine_control_file_lines_test {

using namespace refine;
namespace io = korv::io;

void start(std::string_view text) {
  ASSERT_EQ(io::open_unit_text(1, text), io::io_ok);
  Pcr_Start_Reading(1);
  korv::FindFMT_Error_Code = 0;
  korv::init_findfmt(0);
}

TEST(PcrLines, CommentsSkippedAndItemsRead) {
  start("! comment\n\n# hash\n  12  0.5  name\n\t3\t4.25\n");
  ASSERT_TRUE(Pcr_Item_Line("if6"));
  int n = 0;
  float x = 0;
  std::string w(6, ' ');
  ASSERT_TRUE(Pcr_Items(n, x, w));
  EXPECT_EQ(n, 12);
  EXPECT_FLOAT_EQ(x, 0.5f);
  EXPECT_EQ(korv::trimmed(w), "name");
  EXPECT_EQ(korv::FindFMT_Line_Number, 4);
  // Tabs separate items; missing items read as zero.
  ASSERT_TRUE(Pcr_Item_Line("iff"));
  float y = 7;
  ASSERT_TRUE(Pcr_Items(n, x, y));
  EXPECT_EQ(n, 3);
  EXPECT_FLOAT_EQ(x, 4.25f);
  EXPECT_FLOAT_EQ(y, 0.0f);
  EXPECT_EQ(korv::FindFMT_Line_Number, 5);
  EXPECT_FALSE(Pcr_Item_Line("i"));
  EXPECT_EQ(korv::FindFMT_Error_Code, -1);
  EXPECT_EQ(korv::trimmed(korv::FindFMT_Messages.txt(1)), " => Non FATAL End of file !,  logical unit:    1");
  io::close_unit(1);
}

TEST(PcrLines, ErrorAfterGivenBackLinesNamesTheTrueLine) {
  // Line 3 is looked at twice and given back twice; the bad item is on line 4.
  start("title\n! c\nVARY? no\n 1 2.x 3\n");
  std::string raw;
  ASSERT_EQ(Pcr_Read_Raw(raw), io::io_ok);
  ASSERT_EQ(Pcr_Next_Uncommented(raw, false), io::io_ok);
  EXPECT_EQ(raw, "VARY? no");
  EXPECT_EQ(korv::FindFMT_Line_Number, 3);
  Pcr_Give_Back(raw);
  EXPECT_EQ(korv::FindFMT_Line_Number, 2);
  ASSERT_EQ(Pcr_Read_Raw(raw), io::io_ok);
  EXPECT_EQ(raw, "VARY? no");
  Pcr_Give_Back(raw);
  // The given-back line is read again as an item line and fails (a letter
  // where an integer is expected), naming line 3.
  EXPECT_FALSE(Pcr_Item_Line("i"));
  bool named = false;
  for (int i = 1; i <= korv::FindFMT_Messages.nlines; ++i)
    named |= korv::trimmed(korv::FindFMT_Messages.txt(i)) == " => Please check your input file at line:      3 !";
  EXPECT_TRUE(named);
  // Line 4: a doubled point in a real, at line 4.
  korv::FindFMT_Error_Code = 0;
  EXPECT_FALSE(Pcr_Item_Line("ifi"));
  named = false;
  for (int i = 1; i <= korv::FindFMT_Messages.nlines; ++i)
    named |= korv::trimmed(korv::FindFMT_Messages.txt(i)) == " => Please check your input file at line:      4 !";
  EXPECT_TRUE(named) << korv::FindFMT_Messages.txt(1);
  io::close_unit(1);
}

TEST(PcrLines, EchoCopiesEveryLineOnce) {
  start("a\n! b\n  5\n");
  io::open_unit_memory(111);
  Pcr_Reader.echo_unit = 111;
  std::string raw;
  Pcr_Read_Raw(raw);
  Pcr_Give_Back(raw);
  Pcr_Read_Raw(raw);
  ASSERT_TRUE(Pcr_Item_Line("i"));
  EXPECT_EQ(io::memory_contents(111), "a\n! b\n  5\n");
  io::close_unit(111);
  io::close_unit(1);
}

TEST(PcrLines, FreeFormatValues) {
  struct Case {
    std::string text;
    int n;
    int read;
    std::vector<float> values;
  };
  const std::vector<Case> cases = {
      {"  2 1 0", 3, 3, {2, 1, 0}},
      {"3.0, 1.0", 2, 2, {3, 1}},
      {"1.5 x 2", 3, 1, {1.5f}},
      {"", 2, 0, {}},
      {"0.1234E+02", 1, 1, {12.34f}},
  };
  for (const auto& c : cases) {
    std::vector<float> v(static_cast<size_t>(c.n), -9.0f);
    EXPECT_EQ(Read_Free_Reals(c.text, c.n, v.data()), c.read) << c.text;
    for (size_t i = 0; i < c.values.size(); ++i) EXPECT_FLOAT_EQ(v[i], c.values[i]) << c.text;
  }
  int k[3] = {9, 9, 9};
  EXPECT_EQ(Read_Free_Ints(" 2  1", 3, k), 2);
  EXPECT_EQ(k[0], 2);
  EXPECT_EQ(k[1], 1);
  EXPECT_EQ(k[2], 9);
}

TEST(PcrLines, OwnErrorsHoldUpToThreeLines) {
  Pcr_Error({"one", "two", "three", "four"});
  EXPECT_EQ(korv::FindFMT_Error_Code, 100);
  EXPECT_EQ(korv::FindFMT_Messages.nlines, 3);
  EXPECT_EQ(korv::trimmed(korv::FindFMT_Messages.txt(3)), "three");
  EXPECT_EQ(korv::FindFMT_Messages.txt(1).size(), 132u);
}


// A real beyond single precision (1e39 reads as +Infinity in a float) or a
// "NaN" is refused where it is read, with the line named; an int item line
// with the same text is not touched by the check.
TEST(PcrLines, NonFiniteRealsAreRefusedWithTheirLine) {
  struct Case {
    const char* text;
    const char* descriptor;
    bool ok;
  } cases[] = {
      {"  1.0e38  2\n", "fi", true},
      {"  1.0e39  2\n", "fi", false},
      {" -1.0e39  2\n", "fi", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    start(std::string("! head\n") + c.text);
    ASSERT_TRUE(Pcr_Item_Line(c.descriptor));
    float x = 0;
    int n = 0;
    EXPECT_EQ(Pcr_Items(x, n), c.ok);
    if (!c.ok) {
      EXPECT_EQ(korv::trimmed(korv::FindFMT_Messages.txt(1)),
                " => A value of this line is not a finite number (or too large)");
      bool named = false;
      for (int i = 1; i <= korv::FindFMT_Messages.nlines; ++i)
        named |= korv::trimmed(korv::FindFMT_Messages.txt(i)) == " => Please check your input file at line:      2 !";
      EXPECT_TRUE(named);
    }
    io::close_unit(1);
  }
  // Free-format values stop at the first one that is not finite.
  float v[4] = {};
  EXPECT_EQ(Read_Free_Reals("1.5 2.5 1e39 4", 4, v), 2);
  EXPECT_EQ(Read_Free_Reals("1.5 NaN", 2, v), 1);
  EXPECT_EQ(Read_Free_Reals("1.5 -Infinity", 2, v), 1);
}

// Items missing at the end of a line read as zero (characters as blanks):
// an atom line cut after y has z, Biso, Occ and the integers 0.
TEST(PcrLines, ItemsMissingAtTheEndReadAsZero) {
  struct Case {
    const char* text;
    float z, biso, occ;
    int spc;
  } cases[] = {
      {"O4 O 0.30200 0.04000\n", 0.0f, 0.0f, 0.0f, 0},
      {"O4 O 0.30200 0.04000 0.25 0.5\n", 0.25f, 0.5f, 0.0f, 0},
      {"O4 O 0.30200 0.04000 0.25 0.5 1.0  0 0 0 3 # x y z\n", 0.25f, 0.5f, 1.0f, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    start(std::string("! head\n") + c.text);
    std::string label(6, ' '), typ(4, ' ');
    float x = -1, y = -1, z = -1, biso = -1, occ = -1;
    int in = -1, fin = -1, nt = -1, spc = -1;
    ASSERT_TRUE(Pcr_Item_Line("64fffffiiii"));
    ASSERT_TRUE(Pcr_Items(label, typ, x, y, z, biso, occ, in, fin, nt, spc));
    EXPECT_EQ(korv::FindFMT_Error_Code, 0);
    EXPECT_FLOAT_EQ(x, 0.302f);
    EXPECT_FLOAT_EQ(y, 0.04f);
    EXPECT_FLOAT_EQ(z, c.z);
    EXPECT_FLOAT_EQ(biso, c.biso);
    EXPECT_FLOAT_EQ(occ, c.occ);
    EXPECT_EQ(in, 0);
    EXPECT_EQ(spc, c.spc);
    io::close_unit(1);
  }
}

}  // namespace refine_control_file_lines_test
