/*
 * Checks the text, file-name, unit and number-field helpers, mostly with tables of cases whose
 * rows all run through the same calls. Several out texts are filled with '?' first, so comparing
 * the whole field also shows that the unused part is blanked and the length kept. Positions are
 * 1-based and are read back through first_positions. Two kinds of state outlive a call: the error
 * pair, which the capacity tests reset before they look at it, and the connected units, which the
 * unit test closes at its end.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "korv_io_units.h"
#include "korv_string_utilities.h"
#include "korv_text.h"

namespace korv_string_utilities_basics_test {

using korv::Array1;

// Blanks inside the quotes matter to the callers: equal_sets_text compares the declared lengths,
// so "A " and "A" are different lists.
Array1<std::string> texts(std::initializer_list<std::string> v) { return Array1<std::string>(v); }

// Copies only pos(1..n), so one pos can serve several calls: what a longer earlier result left
// past n stays out of the comparison.
std::vector<int> first_positions(const Array1<int>& pos, int n) {
  std::vector<int> out;
  for (int i = 1; i <= n; ++i) out.push_back(pos(i));
  return out;
}

TEST(CaseConversion, ChangesAsciiLettersOnly) {
  struct Case {
    std::string in, upper, lower;
  };
  // '@' '[' '`' '{' sit next to the letter ranges; "\xC3\xA9" is a UTF-8 e-acute.
  const Case cases[] = {
      {"abc xyz", "ABC XYZ", "abc xyz"},
      {"AbC 09 @[`{", "ABC 09 @[`{", "abc 09 @[`{"},
      {"caf\xC3\xA9 Zz  ", "CAF\xC3\xA9 ZZ  ", "caf\xC3\xA9 zz  "},
      {"", "", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(korv::u_case(c.in), c.upper) << c.in;
    EXPECT_EQ(korv::l_case(c.in), c.lower) << c.in;
    std::string s = c.in;
    korv::ucase(s);
    EXPECT_EQ(s, c.upper);
    // lcase works on the text ucase has just raised, not on c.in. It must still reach c.lower,
    // because raising loses nothing but the case of the letters.
    korv::lcase(s);
    EXPECT_EQ(s, c.lower);
  }
}

TEST(PackString, DropsBlanksKeepsTabsAndSignificantLength) {
  // The last non-blank character stands at position 7 of 8, so the field has 7 characters: "abd"
  // and four blanks.
  EXPECT_EQ(korv::pack_string(" a b  d "), "abd    ");  // field of 7
  EXPECT_EQ(korv::pack_string("a\tb c"), "a\tbc ");
  // A blank text has significant length 0, so the result is empty rather than four blanks.
  EXPECT_EQ(korv::pack_string("    "), "");
}

TEST(StringCount, CountsOverlapsSharingOneCharacter) {
  struct Case {
    const char* string;
    const char* substr;
    int count;
  };
  // In "aaaa" the search for "aa" resumes at the last character of each hit, which gives hits at
  // 1, 2 and 3. "ab  " is trimmed before the search, so it is also found at the end of "abab  ".
  const Case cases[] = {
      {"ababa", "aba", 2}, {"a,b,c", ",", 2}, {"abc", "x", 0},     {"aaaa", "aa", 3},  {"aaa", "a", 3},
      {"xx", "xxx", 0},    {"abab  ", "ab  ", 2}, {"abc", "", 0},  {"abc  ", "   ", 0},
  };
  for (const Case& c : cases) EXPECT_EQ(korv::string_count(c.string, c.substr), c.count) << c.string << "/" << c.substr;
}

TEST(StripString, CutsBeforeLastOccurrence) {
  struct Case {
    const char* string;
    const char* to_strip;
    std::string result;
  };
  // The result is padded to the significant length of the input, not cut to the text kept:
  // "abc.def.ghi" has 11 characters, so the 7 before the last dot are followed by 4 blanks.
  // "run::x::y " counts as 9, its trailing blank being dropped first.
  const Case cases[] = {
      {"abc.def.ghi", ".", "abc.def    "},
      {"file.dat", ".", "file    "},
      {".dat", ".", "    "},
      {"nodot  ", ".", "nodot"},
      {"a.b", "  ", "a.b"},
      {"run::x::y ", "::", "run::x   "},
  };
  for (const Case& c : cases) EXPECT_EQ(korv::strip_string(c.string, c.to_strip), c.result) << c.string;
}

TEST(SubstringPositions, FindsOverlappingOccurrences) {
  Array1<int> pos(10);
  int n = -1;
  korv::get_substring_positions("aaaa", "aa", pos, n);
  EXPECT_EQ(first_positions(pos, n), (std::vector<int>{1, 2, 3}));
  // Both texts are trimmed first: "ab" is looked for in "xabcab", which gives 2 and 5.
  korv::get_substring_positions("xabcab  ", "ab ", pos, n);
  EXPECT_EQ(first_positions(pos, n), (std::vector<int>{2, 5}));
  korv::get_substring_positions("abc", "", pos, n);  // a blank substr matches everywhere
  EXPECT_EQ(first_positions(pos, n), (std::vector<int>{1, 2, 3}));
  korv::get_substring_positions("    ", "a", pos, n);
  EXPECT_EQ(n, 0);
}

TEST(SubstringPositions, StopsAtCapacityAndSaysSo) {
  // The error pair is shared by the whole program, so it is reset here; otherwise a flag raised
  // earlier could satisfy the last check.
  korv::init_err_string();
  Array1<int> pos(2);
  int n = 0;
  // Four occurrences meet an array of two: the first two are kept, and n reports the capacity
  // rather than the number found.
  korv::get_substring_positions("aaaa", "a", pos, n);
  EXPECT_EQ(n, 2);
  EXPECT_EQ(first_positions(pos, n), (std::vector<int>{1, 2}));
  EXPECT_TRUE(korv::String_Error_Flag);
}

TEST(SeparatorPositions, SkipsDoubleQuotedRuns) {
  struct Case {
    const char* line;
    std::vector<int> positions;
  };
  // In the first row the commas stand at 2, 5 and 8, and the one at 5 lies between the quotes at 3
  // and 7, which leaves 2 and 8.
  const Case cases[] = {
      {"a,\"b,c\",d", {2, 8}},
      {"a,\"b,c,d", {2}},  // an unclosed quote runs to the end
      {",,x,", {1, 2, 4}},
      {"   ", {}},
  };
  Array1<int> pos(8);
  for (const Case& c : cases) {
    int n = -1;
    korv::get_separator_pos(c.line, ',', pos, n);
    EXPECT_EQ(first_positions(pos, n), c.positions) << c.line;
  }
}

TEST(SeparatorPositions, StopsAtCapacityAndSaysSo) {
  korv::init_err_string();
  Array1<int> pos(1);
  int n = 0;
  korv::get_separator_pos("a,b,c", ',', pos, n);
  EXPECT_EQ(n, 1);
  EXPECT_EQ(pos(1), 2);
  EXPECT_TRUE(korv::String_Error_Flag);
}

TEST(SstringReplace, ReplacesEveryOccurrence) {
  struct Case {
    std::string string;
    const char* substr;
    const char* repstr;
    std::string result;
  };
  // Which way a row goes depends on whether repstr contains substr. Without it, text formed by a
  // replacement is searched again: "aab" becomes "ab" and then "b". With it, a repeated search
  // would never end, so the occurrences are found once: "aa" stands at 1 and 2 in "aaa", which
  // gives "aab" twice.
  const Case cases[] = {
      {"xax", "x", "y", "yay"},
      {"abcabc  ", "bc", "X", "aXaX    "},
      {"aab", "ab", "b", "b  "},           // the junction 'ab' is replaced too
      {"aaaaa", "a", "bb", "bbbbb"},       // the field keeps its length
      {"cat   ", "a", "ab", "cabt  "},     // repstr holds substr: one pass
      {"a.b.c   ", ".", "..", "a..b..c "},
      {"aaa     ", "aa", "aab", "aabaab  "},  // overlapping occurrences
      {"nothing", "z", "zz", "nothing"},
  };
  for (const Case& c : cases) {
    std::string s = c.string;
    // Filled with '?' so that the blank check below fails if warning is left untouched when there
    // is nothing to warn about.
    std::string warning(80, '?');
    korv::sstring_replace(s, c.substr, c.repstr, warning);
    EXPECT_EQ(s, c.result) << c.string << " " << c.substr << " -> " << c.repstr;
    EXPECT_EQ(korv::len_trim(warning), 0);
    EXPECT_EQ(warning.size(), 80u);
  }
}

TEST(SstringReplace, BlankSubstrLeavesStringAlone) {
  for (const char* sub : {"", " ", "   "}) {
    std::string s = "a b c   ";
    std::string warning(10, ' ');
    korv::sstring_replace(s, sub, "x", warning);
    EXPECT_EQ(s, "a b c   ");
  }
}

// The expected text is 2 + 1024 + 2 + 10 = 1038 characters, then blanks up to 1200. Each "ab"
// stands for one "a", and 74 of the 1098 characters in the gap are lost.
TEST(SstringReplace, WarnsWhenPiecesOutgrowTheirField) {
  // Occurrences at 1 and 1100: the 1098 characters between them are cut to 1024.
  std::string s = "a" + std::string(1098, 'x') + "a" + std::string(10, 'y');
  s.resize(1200, ' ');
  std::string warning(100, ' ');
  korv::sstring_replace(s, "a", "ab", warning);
  std::string expected = "ab" + std::string(1024, 'x') + "ab" + std::string(10, 'y');
  expected.resize(1200, ' ');
  EXPECT_EQ(s, expected);
  EXPECT_EQ(korv::trimmed(warning), " => Warning! ... string too long to be fetch into the splitted_string");
}

TEST(EqualSetsText, ComparesMembershipNotMultiplicity) {
  struct Case {
    Array1<std::string> a;
    int na;
    Array1<std::string> b;
    int nb;
    bool equal;
  };
  // The search goes one way, from the first list into the second. A, A against A, B is true
  // because A is found each time; B is never looked for. With both counts 0 there is nothing to
  // look for, so the result is true whatever the arrays hold.
  const Case cases[] = {
      {texts({"x,y,z ", "-x,y,z"}), 2, texts({"-x,y,z", "x,y,z "}), 2, true},
      {texts({"A   ", "A   "}), 2, texts({"A   ", "B   "}), 2, true},
      {texts({"A   ", "C   "}), 2, texts({"A   ", "B   "}), 2, false},
      {texts({"A", "B"}), 2, texts({"A", "B"}), 1, false},
      {texts({}), 0, texts({}), 0, true},
      {texts({"A", "B"}), 0, texts({"A", "B"}), 0, true},
      {texts({"A "}), 1, texts({"A"}), 1, false},  // declared lengths differ
      {texts({"A"}), 2, texts({"A"}), 2, false},   // counts beyond the arrays
      {texts({"A", "B"}), 1, texts({"B", "A"}), 1, false},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    EXPECT_EQ(korv::equal_sets_text(c.a, c.na, c.b, c.nb), c.equal) << "case " << i;
  }
}

TEST(FileNameParts, Basename) {
  struct Case {
    const char* filename;
    const char* separator;
    std::string basename;
  };
  const Case cases[] = {
      {"c:\\data\\file.dat", "\\", "file.dat    "},
      {"dir/sub/run.pcr", "/ ", "run.pcr     "},
      {"run.pcr", "/", "run.pcr     "},
      {"a::b::c", "::", "c           "},
      {"dir/run", " ", "dir/run     "},
  };
  for (const Case& c : cases) {
    std::string out(12, '?');
    korv::get_basename(c.filename, c.separator, out);
    EXPECT_EQ(out, c.basename) << c.filename;
  }
  // "file.dat" does not fit in 4 characters, and the field keeps its length, so the end of the
  // name is cut.
  std::string shortfield(4, ' ');
  korv::get_basename("c:\\data\\file.dat", "\\", shortfield);
  EXPECT_EQ(shortfield, "file");
}

TEST(FileNameParts, DirnameAcceptsBothSeparators) {
  struct Case {
    const char* filename;
    const char* dirname;
  };
  // A name without a separator comes back whole, while "/run.pcr" gives a blank field because
  // nothing precedes its separator. In the mixed names the last separator of either kind decides.
  const Case cases[] = {
      {"file.dat", "file.dat"},  {"c:\\data\\file.dat", "c:\\data"}, {"dir/sub/run.pcr", "dir/sub"},
      {"/run.pcr", ""},          {"c:\\data/x", "c:\\data"},         {"dir/sub\\x", "dir/sub"},
  };
  for (const Case& c : cases) {
    std::string out(20, '?');
    korv::get_dirname(c.filename, out);
    EXPECT_EQ(out, korv::fixed_text(c.dirname, 20)) << c.filename;
  }
}

TEST(FileNameParts, ExtensionOnlyAfterLastSeparator) {
  struct Case {
    const char* filename;
    std::optional<bool> dotted;
    const char* extension;
  };
  // A dot counts only after the last separator: the one in "c:\\a.b\\file" belongs to a directory
  // and gives blank. "run." still has an extension, the dot alone, which dotted false reduces to
  // nothing.
  const Case cases[] = {
      {"run.pcr", std::nullopt, ".pcr"}, {"run.pcr", true, ".pcr"},        {"run.pcr", false, "pcr"},
      {"noext", std::nullopt, ""},       {"c:\\a.b\\file", std::nullopt, ""}, {"dir.d/run.pcr", std::nullopt, ".pcr"},
      {"a.tar.gz", false, "gz"},         {"run.", true, "."},              {"run.", false, ""},
      {"x.d\\y.e/z", std::nullopt, ""},
  };
  for (const Case& c : cases) {
    std::string out(8, '?');
    korv::get_extension(c.filename, out, c.dotted);
    EXPECT_EQ(out, korv::fixed_text(c.extension, 8)) << c.filename;
  }
}

TEST(Logunit, FirstFreeUnitOrMinusOne) {
  // Expects unit 1 to be free on entry, so a test that leaves a unit connected can make this one
  // fail.
  int lun = 0;
  korv::get_logunit(lun);
  EXPECT_EQ(lun, 1);

  std::vector<int> opened;
  for (int u = 1; u <= 3; ++u) {
    ASSERT_EQ(korv::io::open_unit_memory(u), 0);
    opened.push_back(u);
  }
  korv::get_logunit(lun);
  EXPECT_EQ(lun, 4);

  // Units that are already connected are passed over and not recorded, so the clean-up closes only
  // what this test opened.
  for (int u = 4; u <= 499; ++u)
    if (!korv::io::unit_connected(u)) {
      ASSERT_EQ(korv::io::open_unit_memory(u), 0);
      opened.push_back(u);
    }
  korv::get_logunit(lun);
  EXPECT_EQ(lun, -1);

  // One gap in a full range shows that the search finds a free unit anywhere in it, not just after
  // the last one opened.
  ASSERT_EQ(korv::io::close_unit(250), 0);
  korv::get_logunit(lun);
  EXPECT_EQ(lun, 250);
  for (int u : opened) korv::io::close_unit(u);
}

TEST(RealFieldText, PicksFixedOrExponentForm) {
  // Expected fields written by gfortran with the edit descriptor named.
  struct Case {
    float value;
    int w;
    const char* field;
  };
  // The decimals are what the width leaves after the digits, the point, a minus sign and, where
  // there is room, one leading blank. For 3.14159 in 10 that is 10 - 1 - 1 - 1 = 7. 1.0e17f is
  // stored as 99999998430674944, whose 17 digits and point just fill a width of 18; at 17 the
  // exponent form takes over.
  const Case cases[] = {
      {3.14159f, 10, " 3.1415901"},                   // F10.7
      {-3.14159f, 10, " -3.141590"},                  // F10.6 (one place for the sign)
      {1.0e12f, 10, "0.1000E+13"},                    // E10.4
      {-1.0e12f, 10, "-0.100E+13"},                   // E10.3
      {123456.7f, 8, " 123457."},                     // F8.0
      {0.5f, 6, " 0.500"},                            // F6.3
      {-2.5e-3f, 10, " -0.002500"},                   // F10.6
      {9998.0f, 5, "9998."},                          // F5.0
      {9999.0f, 5, "*****"},                          // 9999.001 passes 10^4 - 1: E5.1
      {1.0e17f, 18, "99999998430674944."},            // F18.0
      {1.0e17f, 17, "0.99999998431E+17"},             // E17.11
  };
  for (const Case& c : cases) {
    const std::string r = korv::real_field_text(c.value, c.w);
    ASSERT_EQ(r.size(), 40u);
    EXPECT_EQ(r, korv::fixed_text(c.field, 40)) << c.value << " w=" << c.w;
  }
}

TEST(RealFieldText, NotANumberInfinityAndWidthLimits) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  EXPECT_EQ(korv::real_field_text(nan, 10), korv::fixed_text("       NaN", 40));
  // The sign of an infinity is not shown: -inf gives the same INF text as +inf.
  EXPECT_EQ(korv::real_field_text(-inf, 10), korv::fixed_text("       INF", 40));
  EXPECT_EQ(korv::real_field_text(inf, 3), korv::fixed_text("INF", 40));
  EXPECT_EQ(korv::real_field_text(nan, 2), korv::fixed_text("**", 40));
  EXPECT_EQ(korv::real_field_text(1.0f, 0), std::string(40, ' '));
  // Widths above 40 are taken as 40: 1.0 in F40.37 would need 39 places.
  const std::string wide = korv::real_field_text(1.0f, 60);
  ASSERT_EQ(wide.size(), 40u);
  // One blank, the digit, the point and 37 zeros make up the 40 characters.
  EXPECT_EQ(wide, " 1." + std::string(37, '0'));
}


}  // namespace korv_string_utilities_basics_test
