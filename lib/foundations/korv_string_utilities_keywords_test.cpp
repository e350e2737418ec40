#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "korv_io_units.h"
#include "korv_string_utilities.h"
#include "korv_test_files.h"
#include "korv_test_lines.h"
#include "korv_text.h"

namespace korv {
namespace korv_string_utilities_keywords_test {

using korv::test::write_lines;

std::string message() { return std::string(trimmed(String_Error_Message)); }

Array1<std::string> as_lines(const std::vector<std::string>& text, size_t len = file_line_length) {
  return korv::test::line_array(text, len);
}

std::vector<int> connected_units() {
  std::vector<int> units;
  for (int u = 1; u <= 499; ++u)
    if (io::unit_connected(u)) units.push_back(u);
  return units;
}

// A small CIF-like file.
const std::vector<std::string> cif = {
    "data_si",                                        // 1
    "# Silicon at room temperature",                  // 2
    "_chemical_name_common  'Silicon'",               // 3
    "_symmetry_space_group_name_H-M  'F d -3 m'",     // 4
    "! _cell_length_a 9.99(9)",                       // 5
    "   _cell_length_a    5.4310(2)",                 // 6
    "_cell_length_b 5.4310(2)",                       // 7
    "_cell_length_c 5.4310(2)",                       // 8
    "_cell_angle_alpha 90",                           // 9
    "_cell_measurement_temperature 293(2) # kelvin",  // 10
    "  Cell  5.43 5.43 5.43 90 90 90",                // 11
    "Title  My Sample",                               // 12
    "_cell_length_a",                                 // 13
    "   END OF DATA",                                 // 14
    "_cell_length_a 1.0(1)",                          // 15
};

// ---------------------------------------------------------------- files as lines

TEST(FilesAsLines, CountsLinesAndLinesBeforeAMarker) {
  const std::vector<int> before = connected_units();
  const std::string name = "FilesAsLines_Counts.cif";
  write_lines(name, cif);
  struct Case {
    std::optional<std::string_view> marker;
    int n;
  };
  const Case cases[] = {
      {std::nullopt, 15},
      {"end", 13},       // "   END OF DATA" is line 14
      {"END OF", 13},
      {"end   ", 13},    // only the significant length of the marker counts
      {"_cell", 5},      // "   _cell_length_a" (line 6) once left-adjusted
      {"", 0},           // a blank marker matches the first line
      {"nowhere", 15},
  };
  for (const Case& c : cases) {
    int n = -1;
    number_lines(name, n, c.marker);
    EXPECT_EQ(n, c.n) << (c.marker ? std::string(*c.marker) : "(none)");
  }
  // A unit the caller holds open is not taken over.
  ASSERT_EQ(io::open_unit_memory(1), io::io_ok);
  ASSERT_EQ(io::write_line(1, "caller's line"), io::io_ok);
  int n = -1;
  number_lines(name, n, std::string_view("end"));
  EXPECT_EQ(n, 13);
  Array1<std::string> two(2, std::string(8, ' '));
  reading_lines(name, 2, two);
  EXPECT_EQ(two(2), "# Silico");
  EXPECT_TRUE(io::unit_connected(1));
  EXPECT_EQ(io::memory_contents(1), "caller's line\n");
  io::close_unit(1);

  init_err_string();
  number_lines("FilesAsLines_missing.cif", n);
  EXPECT_EQ(n, 0);
  EXPECT_FALSE(String_Error_Flag);
  EXPECT_EQ(connected_units(), before);  // every unit opened was closed again
}

TEST(FilesAsLines, ReportsWhenNoUnitIsFree) {
  const std::string name = "FilesAsLines_NoUnit.cif";
  write_lines(name, {"one"});
  std::vector<int> taken;
  for (int u = 1; u <= 499; ++u)
    if (!io::unit_connected(u) && io::open_unit_memory(u) == io::io_ok) taken.push_back(u);
  int n = -1;
  number_lines(name, n);
  EXPECT_EQ(n, 0);
  EXPECT_TRUE(String_Error_Flag);
  EXPECT_EQ(message(), "The file" + name + " cannot be opened for reading");
  Array1<std::string> lines(1, std::string(8, 'k'));
  reading_lines(name, 1, lines);
  EXPECT_TRUE(String_Error_Flag);
  EXPECT_EQ(lines(1), "kkkkkkkk");
  for (int u : taken) io::close_unit(u);
}

TEST(FilesAsLines, ReadsLinesAsWritten) {
  const std::string name = "FilesAsLines_Reads.cif";
  write_lines(name, cif);
  int n = 0;
  number_lines(name, n);
  Array1<std::string> lines(n, std::string(file_line_length, ' '));
  set_string_error("stale");
  reading_lines(name, n, lines);
  EXPECT_FALSE(String_Error_Flag);
  for (int k = 1; k <= n; ++k) {
    EXPECT_EQ(lines(k).size(), static_cast<size_t>(file_line_length));
    EXPECT_EQ(trimmed(lines(k)), cif[static_cast<size_t>(k - 1)]);  // not adjusted, case kept
  }

  Array1<std::string> narrow(3, std::string(6, ' '));
  reading_lines(name, 3, narrow);
  EXPECT_EQ(narrow(1), "data_s");
  EXPECT_EQ(narrow(3), "_chemi");
}

TEST(FilesAsLines, ReportsMissingAndShortFiles) {
  const std::vector<int> before = connected_units();
  Array1<std::string> lines(2, std::string(8, 'k'));
  reading_lines("x.cif", 2, lines);
  EXPECT_TRUE(String_Error_Flag);
  EXPECT_EQ(String_Error_Message, fixed_text("The filex.cif does not exist ", 150));
  EXPECT_EQ(lines(1), "kkkkkkkk");  // not touched

  const std::string name = "FilesAsLines_Short.cif";
  write_lines(name, {"one", "two"});
  Array1<std::string> three(3, std::string(8, 'k'));
  reading_lines(name, 3, three);
  EXPECT_TRUE(String_Error_Flag);
  EXPECT_EQ(message(), "The file" + name + " ends before line 3");
  EXPECT_EQ(three(2), "two     ");

  // More lines asked for than the array holds: the array is filled, no further.
  Array1<std::string> one(1, std::string(8, ' '));
  reading_lines(name, 2, one);
  EXPECT_TRUE(String_Error_Flag);
  EXPECT_EQ(message(), "Dimension of LINES exceeded in reading_lines");
  EXPECT_EQ(one(1), "one     ");
  EXPECT_EQ(connected_units(), before);  // every unit opened was closed again
}

// ---------------------------------------------------------------- keyword readers

TEST(KeywordReaders, ReadTextAfterKeyword) {
  const Array1<std::string> f = as_lines(cif);
  struct Case {
    const char* keyword;
    int from, to;
    std::optional<char> comment;
    int line;  // 0: not found
    const char* text;
  };
  const Case cases[] = {
      {"title", 1, 99, std::nullopt, 12, "My Sample"},                       // case of the line kept
      {"title", -3, 12, std::nullopt, 12, "My Sample"},                      // range clipped to the array
      {"_SYMMETRY_space_group_name_H-M", 1, 15, std::nullopt, 4, "'F d -3 m'"},
      {"_cell_length_a", 1, 15, std::nullopt, 6, "5.4310(2)"},               // line 5 is a comment
      {"_cell_length", 1, 15, std::nullopt, 6, "5.4310(2)"},                 // substring of the word
      {"length_b", 1, 15, std::nullopt, 7, "5.4310(2)"},                     // even inside the word
      {"_cell_length_a", 7, 15, std::nullopt, 13, ""},
      {"silicon", 1, 15, std::nullopt, 2, "at room temperature"},
      {"silicon", 1, 15, '#', 3, ""},                                         // the word from the key is "Silicon'"
      {"cell ", 1, 15, std::nullopt, 11, "5.43 5.43 5.43 90 90 90"},         // trailing blank is part of the key
      {"  data_si", 1, 15, std::nullopt, 1, ""},                             // the keyword is left-adjusted
      {"_cell_length_a", 9, 8, std::nullopt, 0, ""},                         // empty range
      {"_cell_length_c", 1, 7, std::nullopt, 0, ""},                         // outside the range
      {"absent", 1, 15, std::nullopt, 0, ""},
  };
  for (const Case& c : cases) {
    int ini = c.from;
    std::string text(40, 'x');
    read_key_str(f, ini, c.to, c.keyword, text, c.comment);
    EXPECT_EQ(ini, c.line ? c.line : c.from) << c.keyword;
    EXPECT_EQ(text, fixed_text(c.text, 40)) << c.keyword;
  }
}

TEST(KeywordReaders, ReadValues) {
  const Array1<std::string> f = as_lines({"! comment", "  Cell  5.43 5.43 5.43 90 90 90", "SPGR  F d -3 m"});
  Array1<float> vet(8, 7.0f);
  Array1<int> ivet(8, 7);
  int iv = -1, ini = 1;
  std::string key(30, 'x');
  read_key_value(f, ini, 3, "cell", vet, ivet, iv, std::nullopt, &key);
  EXPECT_FALSE(String_Error_Flag);
  EXPECT_EQ(ini, 2);
  ASSERT_EQ(iv, 6);
  EXPECT_FLOAT_EQ(vet(1), 5.43f);
  EXPECT_EQ(vet(4), 90.0f);
  EXPECT_EQ(ivet(6), 90);
  EXPECT_EQ(vet(7), 0.0f);
  EXPECT_EQ(key, fixed_text("5.43 5.43 5.43 90 90 90", 30));

  // A word that is no number: error, nline_ini unchanged, text in lower case.
  ini = 1;
  read_key_value(f, ini, 3, "SPGR", vet, ivet, iv, std::nullopt, &key);
  EXPECT_TRUE(String_Error_Flag);
  EXPECT_EQ(message(), "The variable cannot be computed as a number in GETNUM");
  EXPECT_EQ(ini, 1);
  EXPECT_EQ(iv, 0);
  EXPECT_EQ(trimmed(key), "f d -3 m");

  // More numbers than the arrays hold: stop at capacity, report, keep them.
  Array1<float> two(2);
  Array1<int> itwo(2);
  ini = 1;
  read_key_value(f, ini, 3, "cell", two, itwo, iv);
  EXPECT_TRUE(String_Error_Flag);
  EXPECT_EQ(message(), "Dimension of VET/IVET exceeded in GETNUM");
  EXPECT_EQ(iv, 2);
  EXPECT_FLOAT_EQ(two(2), 5.43f);
  EXPECT_EQ(ini, 1);

  // Nothing after the keyword: no numbers, no error.  A missing keyword
  // leaves the error pair as it was.
  const Array1<std::string> g = as_lines({"cell", "# cell 1 2 3"});
  ini = 1;
  read_key_value(g, ini, 2, "cell", vet, ivet, iv);
  EXPECT_FALSE(String_Error_Flag);
  EXPECT_EQ(iv, 0);
  EXPECT_EQ(ini, 1);
  set_string_error("stale");
  ini = 2;
  read_key_value(g, ini, 2, "cell", vet, ivet, iv, '#');
  EXPECT_TRUE(String_Error_Flag);
  EXPECT_EQ(iv, 0);
  EXPECT_EQ(ini, 2);
}

TEST(KeywordReaders, ReadTextAndNumbers) {
  const Array1<std::string> f = as_lines({"_cell_formula_units_Z 8 2.5", "_chemical_name_common  Silicon 2"});
  Array1<float> vet(3, 7.0f);
  Array1<int> ivet(3, 7);
  int iv = -1, ini = 1;
  std::string text(30, ' ');
  read_key_strval(f, ini, 2, "_cell_formula_units_z", text, &vet, &ivet, &iv);
  EXPECT_FALSE(String_Error_Flag);
  EXPECT_EQ(ini, 1);
  EXPECT_EQ(trimmed(text), "8 2.5");
  ASSERT_EQ(iv, 2);
  EXPECT_EQ(vet(1), 8.0f);
  EXPECT_EQ(vet(2), 2.5f);
  EXPECT_EQ(ivet(2), 2);
  EXPECT_EQ(vet(3), 0.0f);

  // Text that is not numbers: the text is returned and nline_ini set, the
  // GETNUM error reported, the arrays zero.
  ini = 1;
  read_key_strval(f, ini, 2, "_chemical_name_common", text, &vet, &ivet, &iv);
  EXPECT_EQ(trimmed(text), "Silicon 2");
  EXPECT_EQ(ini, 2);
  EXPECT_TRUE(String_Error_Flag);
  EXPECT_EQ(iv, 0);
  EXPECT_EQ(vet(1), 0.0f);

  // Without the numeric arguments it is read_key_str and leaves the pair alone.
  set_string_error("stale");
  ini = 1;
  read_key_strval(f, ini, 2, "_chemical_name_common", text);
  EXPECT_EQ(ini, 2);
  EXPECT_EQ(trimmed(text), "Silicon 2");
  EXPECT_TRUE(String_Error_Flag);
  EXPECT_EQ(message(), "stale");
}

TEST(KeywordReaders, ReadValuesWithDeviations) {
  const Array1<std::string> f = as_lines(cif);
  struct Case {
    const char* keyword;
    int from;
    int line;  // expected nline_ini
    std::vector<float> values, devs;
    const char* error;
  };
  const Case cases[] = {
      {"_cell_length_a", 1, 6, {5.431f}, {0.0002f}, ""},
      {"_cell_measurement_temperature", 1, 10, {293.0f}, {2.0f}, ""},  // "#" ends the values
      {"_cell_angle_alpha", 1, 9, {90.0f}, {0.0f}, ""},
      {"_cell_length_a", 7, 7, {}, {}, "Blank line"},                  // line 13 holds only the key
      {"_cell_length_a", 14, 15, {1.0f}, {0.1f}, ""},
      {"title", 1, 1, {}, {}, "Bad format"},
      {"absent", 3, 3, {}, {}, ""},
  };
  for (const Case& c : cases) {
    Array1<float> vet1(3, 9.0f), vet2(3, 9.0f);
    int iv = -1, ini = c.from;
    init_err_string();
    read_key_valuestd(f, ini, 15, c.keyword, vet1, vet2, iv);
    EXPECT_EQ(ini, c.line) << c.keyword << " from " << c.from;
    EXPECT_EQ(message(), c.error) << c.keyword << " from " << c.from;
    ASSERT_EQ(iv, static_cast<int>(c.values.size())) << c.keyword;
    for (int k = 1; k <= iv; ++k) {
      EXPECT_FLOAT_EQ(vet1(k), c.values[static_cast<size_t>(k - 1)]) << c.keyword;
      EXPECT_FLOAT_EQ(vet2(k), c.devs[static_cast<size_t>(k - 1)]) << c.keyword;
    }
    EXPECT_EQ(vet1(3), 0.0f);
    EXPECT_EQ(vet2(3), 0.0f);
  }

  // More values than the arrays hold: stop at capacity and report.
  const Array1<std::string> g = as_lines({"_cell_angles 90 90(1) 120(2)"});
  Array1<float> vet1(2), vet2(5);
  int iv = 0, ini = 1;
  read_key_valuestd(g, ini, 1, "_cell_angles", vet1, vet2, iv);
  EXPECT_TRUE(String_Error_Flag);
  EXPECT_EQ(message(), "Dimension of VALUE/STD exceeded in getnum_std");
  EXPECT_EQ(iv, 2);
  EXPECT_EQ(vet2(2), 1.0f);
  EXPECT_EQ(ini, 1);
}

}  // namespace korv_string_utilities_keywords_test

}  // namespace korv
