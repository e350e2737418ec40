// A job file written again with the user's lines kept, on a small keyword
// format: A, B and C hold one field each, R a field of several lines paired
// by their order, M a block of lines; a line starting with "!" or another
// word holds none.
#include "korv_kept_lines.h"

#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <vector>

namespace korv {
namespace korv_kept_lines_test {

using Lines = std::vector<std::string>;

std::vector<Line_Key> keys(const Lines& lines) {
  std::vector<Line_Key> k;
  for (const std::string& l : lines) {
    const char c = l.empty() ? ' ' : static_cast<char>(std::toupper(static_cast<unsigned char>(l[0])));
    const bool field = l.size() > 1 && l[1] == ' ';
    if (field && (c == 'A' || c == 'B' || c == 'C')) k.push_back({std::string(1, c)});
    else if (field && c == 'R') k.push_back({"R", Field_Lines::repeated});
    else if (field && c == 'M') k.push_back({"M", Field_Lines::block});
    else k.push_back({});
  }
  return k;
}

TEST(KeptLines, FieldsChangedRemovedAddedAndTheUsersLines) {
  // The user's file: a comment, lower-case keywords with their own spacing,
  // a line without a field; as the program would write it for the job read.
  const Lines file = {"! my notes", "a   1.0", "x keep me", "r 1", "! between", "r 2", "b 7"};
  const Lines as_read = {"A 1.000", "R 1", "R 2", "B 7.000"};
  struct Case {
    const char* what;
    Lines now;
    Lines expected;
  };
  const std::vector<Case> cases = {
      {"nothing changed", as_read, file},
      {"one field changed, in its place", {"A 2.000", "R 1", "R 2", "B 7.000"},
       {"! my notes", "A 2.000", "x keep me", "r 1", "! between", "r 2", "b 7"}},
      {"a field removed", {"R 1", "R 2", "B 7.000"}, {"! my notes", "x keep me", "r 1", "! between", "r 2", "b 7"}},
      {"a field added after the one before it", {"A 1.000", "C 3", "R 1", "R 2", "B 7.000"},
       {"! my notes", "a   1.0", "C 3", "x keep me", "r 1", "! between", "r 2", "b 7"}},
      {"a first field added before the file's first", {"C 3", "A 1.000", "R 1", "R 2", "B 7.000"},
       {"! my notes", "C 3", "a   1.0", "x keep me", "r 1", "! between", "r 2", "b 7"}},
      {"lines of a field paired by their order", {"A 1.000", "R 1", "R 9", "R 10", "B 7.000"},
       {"! my notes", "a   1.0", "x keep me", "r 1", "! between", "R 9", "R 10", "b 7"}},
      {"a line of a field removed", {"A 1.000", "R 2", "B 7.000"},
       {"! my notes", "a   1.0", "x keep me", "R 2", "! between", "b 7"}},
      {"every field gone: the user's lines stay", {}, {"! my notes", "x keep me", "! between"}},
  };
  for (const Case& c : cases) EXPECT_EQ(Kept_Lines(file, as_read, c.now, keys), c.expected) << c.what;
}

TEST(KeptLines, DefaultsRepeatedFieldsAndLinesNeverRead) {
  struct Case {
    const char* what;
    Lines file, as_read, now, expected;
  };
  const std::vector<Case> cases = {
      // The reader's default for a missing field is not written in.
      {"a default the file did not hold", {"a 1"}, {"A 1", "B 0"}, {"A 1", "B 0"}, {"a 1"}},
      {"... but a changed default is", {"a 1"}, {"A 1", "B 0"}, {"A 1", "B 4"}, {"a 1", "B 4"}},
      // The reader takes the last of two lines of one field.
      {"a field given twice, unchanged", {"a 1", "a 2"}, {"A 2"}, {"A 2"}, {"a 1", "a 2"}},
      {"a field given twice, changed", {"a 1", "! c", "a 2"}, {"A 2"}, {"A 3"}, {"! c", "A 3"}},
      {"a field given twice, removed", {"a 1", "a 2", "b 1"}, {"A 2", "B 1"}, {"B 1"}, {"b 1"}},
      // A line the reader did not take (no line written for it) stays.
      {"a line never read", {"c ???", "a 1"}, {"A 1"}, {"A 1"}, {"c ???", "a 1"}},
      {"more lines of a field than were read", {"r 1", "r bad"}, {"R 1"}, {"R 1"}, {"r 1", "r bad"}},
      {"an empty file takes the job's lines", {}, {}, {"A 1", "R 1"}, {"A 1", "R 1"}},
  };
  for (const Case& c : cases) EXPECT_EQ(Kept_Lines(c.file, c.as_read, c.now, keys), c.expected) << c.what;
}

TEST(KeptLines, BlocksAreComparedAndRewrittenWhole) {
  // A comment inside the block; the user's spelling of its lines.
  const Lines file = {"! notes", "a 1", "m 1 0", "! inside", "m 0 1", "b 2"};
  const Lines as_read = {"A 1", "M 1 0", "M 0 1", "B 2"};
  struct Case {
    const char* what;
    Lines file, as_read, now, expected;
  };
  const std::vector<Case> cases = {
      {"another field changed: the block kept as written", file, as_read, {"A 5", "M 1 0", "M 0 1", "B 2"},
       {"! notes", "A 5", "m 1 0", "! inside", "m 0 1", "b 2"}},
      {"one line changed: all in the place of the first", file, as_read, {"A 1", "M 1 0", "M 0 2", "B 2"},
       {"! notes", "a 1", "M 1 0", "M 0 2", "! inside", "b 2"}},
      {"fewer lines", file, as_read, {"A 1", "M 9", "B 2"}, {"! notes", "a 1", "M 9", "! inside", "b 2"}},
      {"removed", file, as_read, {"A 1", "B 2"}, {"! notes", "a 1", "! inside", "b 2"}},
      {"a field added after a kept block: after its last line", file, as_read,
       {"A 1", "M 1 0", "M 0 1", "C 3", "B 2"}, {"! notes", "a 1", "m 1 0", "! inside", "m 0 1", "C 3", "b 2"}},
      {"a field added after a rewritten block: after its new lines", file, as_read,
       {"A 1", "M 2 0", "M 0 2", "C 3", "B 2"}, {"! notes", "a 1", "M 2 0", "M 0 2", "C 3", "! inside", "b 2"}},
      {"a block added", {"a 1", "b 2"}, {"A 1", "B 2"}, {"A 1", "M 1", "M 2", "B 2"}, {"a 1", "M 1", "M 2", "b 2"}},
      {"a block never read stays", {"m x", "a 1"}, {"A 1"}, {"A 2"}, {"m x", "A 2"}},
      {"a default block is not added", {"a 1"}, {"A 1", "M 0"}, {"A 1", "M 0"}, {"a 1"}},
  };
  for (const Case& c : cases) EXPECT_EQ(Kept_Lines(c.file, c.as_read, c.now, keys), c.expected) << c.what;
}

TEST(KeptLines, KeysGivenByTheWriter) {
  // A matrix whose rows carry no keyword, and the writer's own comments
  // (no field) in the job's lines: only the program knows which is which.
  const Line_Key none, a{"A"}, m{"M", Field_Lines::block};
  const Keyed_Text file{{"a 1", "! mine", "matrix", " 1 0", " 0 1", "end"}, {a, none, m, m, m, none}};
  const Keyed_Text as_read{{"A 1", "MATRIX", " 1 0", " 0 1"}, {a, m, m, m}};
  struct Case {
    const char* what;
    Keyed_Text now;
    Lines expected;
  };
  const std::vector<Case> cases = {
      {"nothing changed", {{"! A", "A 1", "! M", "MATRIX", " 1 0", " 0 1"}, {none, a, none, m, m, m}}, file.lines},
      {"a row changed", {{"! A", "A 1", "! M", "MATRIX", " 1 0", " 0 2"}, {none, a, none, m, m, m}},
       {"a 1", "! mine", "MATRIX", " 1 0", " 0 2", "end"}},
      {"the matrix removed, a field before it changed", {{"! A", "A 2"}, {none, a}}, {"A 2", "! mine", "end"}},
  };
  for (const Case& c : cases) EXPECT_EQ(Kept_Lines(file, as_read, c.now), c.expected) << c.what;
}

TEST(KeptLines, NewFieldsInAFileOfAnotherOrder) {
  // B before A in the file, A before B in the job: C, added after both,
  // goes after B, the field just before it, or after A, the last of them.
  const Lines file = {"b 2", "! x", "a 1", "! y"};
  const Lines as_read = {"A 1", "B 2"};
  struct Case {
    const char* what;
    Lines now;
    New_Fields rule;
    Lines expected;
  };
  const std::vector<Case> cases = {
      {"after the field before", {"A 1", "B 2", "C 3"}, New_Fields::after_the_field_before,
       {"b 2", "C 3", "! x", "a 1", "! y"}},
      {"after all the fields before", {"A 1", "B 2", "C 3"}, New_Fields::after_all_fields_before,
       {"b 2", "! x", "a 1", "C 3", "! y"}},
      // Between the two in the job: both rules agree.
      {"between them, after the field before", {"A 1", "C 3", "B 2"}, New_Fields::after_the_field_before,
       {"b 2", "! x", "a 1", "C 3", "! y"}},
      {"between them, after all before", {"A 1", "C 3", "B 2"}, New_Fields::after_all_fields_before,
       {"b 2", "! x", "a 1", "C 3", "! y"}},
      {"first in the job: before the file's first field", {"C 3", "A 1", "B 2"}, New_Fields::after_all_fields_before,
       {"C 3", "b 2", "! x", "a 1", "! y"}},
  };
  for (const Case& c : cases) EXPECT_EQ(Kept_Lines(file, as_read, c.now, keys, c.rule), c.expected) << c.what;
}

TEST(KeptLines, TextAndLines) {
  EXPECT_EQ(Text_Lines("a\r\nb\n\nc"), (Lines{"a", "b", "", "c"}));
  EXPECT_EQ(Text_Lines(""), Lines{});
  EXPECT_EQ(Lines_Text({"a", "", "b"}), "a\n\nb\n");
  EXPECT_EQ(Text_Lines(Lines_Text({"x y", "", " z"})), (Lines{"x y", "", " z"}));
}

// The writer's lines in its own order, the user's lines of no field each
// before the line that followed it in the file (by name and count among
// the lines of that name), at the end when that line is no longer written.
TEST(KeptLines, LinesInTheWritersOrder) {
  const struct {
    const char* what;
    Lines file, now, expected;
  } cases[] = {
      {"fields reversed, a comment before B", {"C 3", "! on b", "B 2", "A 1"}, {"A 1", "B 2", "C 3"},
       {"A 1", "! on b", "B 2", "C 3"}},
      {"lines at the start and at the end", {"! head", "A 1", "note", "B 2", "! tail"}, {"A 9", "B 2"},
       {"! head", "A 9", "note", "B 2", "! tail"}},
      {"the field after the comment gone", {"A 1", "! on b", "B 2", "C 3"}, {"A 1", "C 3"},
       {"A 1", "! on b", "C 3"}},
      {"before the second of repeated lines", {"R 1", "! second", "R 2"}, {"R 1", "R 5", "R 6"},
       {"R 1", "! second", "R 5", "R 6"}},
      {"the later field gone too: at the end", {"A 1", "! x", "R 1", "R 2"}, {"A 1"}, {"A 1", "! x"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(Lines_In_Order({c.file, keys(c.file)}, {c.now, keys(c.now)}), c.expected);
  }
}

}  // namespace korv_kept_lines_test
}  // namespace korv
