/*
 * Checks the directory test against a real folder and file made in the working directory, and the
 * stamp in two ways: the formatters with fixed fields, then the whole text against patterns, since
 * its clock values cannot be known beforehand. The unit output goes to a memory unit and is read
 * back from there.
 */
#include "korv_system_utilities.h"

#include <gtest/gtest.h>

#include <ctime>
#include <filesystem>
#include <fstream>
#include <regex>

#include "korv_io_units.h"

namespace korv {
namespace korv_system_utilities_test {

TEST(SystemUtilities, DirectoryExistsWithEitherSeparator) {
  namespace fs = std::filesystem;
  // Succeeds also when an earlier run left the folder behind.
  fs::create_directories("sysutil_dir");
  { std::ofstream("sysutil_file.txt") << "x\n"; }
  // A plain file stays false even with a separator after its name, and blanks after a name do not
  // count.
  struct Case {
    const char* name;
    bool expected;
  } cases[] = {
      {"sysutil_dir", true},   {"sysutil_dir/", true},      {"sysutil_dir\\", true},
      {"sysutil_dir    ", true}, {".", true},                 {"/", true},
      {"", false},             {"     ", false},             {"sysutil_file.txt", false},
      {"sysutil_file.txt/", false}, {"sysutil_no_such_dir", false},
  };
  for (const auto& c : cases) EXPECT_EQ(directory_exists(c.name), c.expected) << '"' << c.name << '"';
  const std::string abs = fs::absolute("sysutil_dir").string();
  EXPECT_TRUE(directory_exists(abs));
  EXPECT_FALSE(fs::exists("sysutil_no_such_dir"));  // nothing was created
}

TEST(SystemUtilities, StampFields) {
  EXPECT_EQ(detail::date_text(2026, 12, 17), "17/12/2026");
  // A year below 1000 is filled with zeros, which keeps the date at ten characters.
  EXPECT_EQ(detail::date_text(987, 1, 2), "02/01/0987");
  EXPECT_EQ(detail::time_text(14, 51, 19, 125), "14:51:19.125");
  EXPECT_EQ(detail::time_text(0, 5, 7, 9), "00:05:07.009");
}

// Today's date as dd/mm/yyyy, read from the C library.
std::string today() {
  const std::time_t t = std::time(nullptr);
  std::tm tm{};
  localtime_r(&t, &tm);
  char buf[16];
  std::strftime(buf, sizeof buf, "%d/%m/%Y", &tm);
  return buf;
}

TEST(SystemUtilities, StampOnUnitAndInText) {
  const int lun = 71;
  ASSERT_EQ(io::open_unit_memory(lun), io::io_ok);
  // The date is taken on both sides of the call: if midnight falls between them the two differ,
  // and the comparison of the date is skipped.
  const std::string before = today();
  write_date_time(lun);
  const std::string after = today();
  const std::string out = io::memory_contents(lun);
  const std::regex line_form(R"(\n => Date: (\d\d/\d\d/\d{4})  Time: ([01]\d|2[0-3]):[0-5]\d:[0-5]\d\.\d{3}\n)");
  std::smatch m;
  ASSERT_TRUE(std::regex_match(out, m, line_form)) << out;
  // The line end of the empty line, then 10 + 10 + 8 + 12 characters of label, date, label and
  // time, then the second line end.
  EXPECT_EQ(out.size(), 1u + 40u + 1u);
  if (before == after) {
    EXPECT_EQ(m[1].str(), before);
  }

  // Only dtim: nothing reaches the unit.
  std::string dtim(40, '?');
  write_date_time(std::nullopt, &dtim);
  EXPECT_EQ(io::memory_contents(lun), out);
  EXPECT_TRUE(std::regex_match(dtim, std::regex(R"(#   Date: \d\d/\d\d/\d{4}  Time: \d\d:\d\d:\d\d\.\d{3})"))) << dtim;
  io::close_unit(lun);

  // Twenty characters hold the ten of the label and the ten of the date, so the cut falls just
  // before the time.
  std::string short_text(20, '?');
  write_date_time(std::nullopt, &short_text);
  EXPECT_TRUE(std::regex_match(short_text, std::regex(R"(#   Date: \d\d/\d\d/\d{4})"))) << short_text;
  // The stamp fills 40 of the 48 characters; the last eight must turn from '?' to blanks.
  std::string long_text(48, '?');
  write_date_time(std::nullopt, &long_text);
  EXPECT_EQ(long_text.size(), 48u);
  EXPECT_EQ(long_text.substr(40), std::string(8, ' '));

  // Neither argument: nothing happens (no unit is needed).
  write_date_time();
}

}  // namespace korv_system_utilities_test

}  // namespace korv
