// The user's comment lines through a rewrite of the control file: small
// files in the control file's shape, the writer's lines then and now given
// by hand.
#include "quillbox_kept_lines.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quillbox {
namespace quillbox_kept_lines_test {

using Lines = std::vector<std::string>;

// The user's file: own comments, own spacing and digits.
const Lines file = {
    "COMM a job",
    "! my own note",
    "!NCY  Eps  R_at",
    " 30  0.10  1.00",
    "!",
    "! the atoms:",
    "La1 LA  0.04500  0.25000",
    "O3  O   0.49000  0.25000",
};
// The writer's lines for the job as read: its own spacing and digits, a
// comment of its own, and a plot-range record the file left out.
const Lines as_read = {
    "COMM a job",
    "!NCY  Eps  R_at",
    "  30  0.1000  1.0000",
    "!",
    "La1    LA  0.04500  0.25000",
    "O3     O   0.49000  0.25000",
    "!  2Th1/TOF1    2Th2/TOF2",
    "       3.000     167.750",
};

Lines with(Lines l, size_t at, const std::string& line) {
  l[at] = line;
  return l;
}

// The writer's lines now, with the user's own comment lines in their places.
TEST(QuillboxKeptLines, TheWritersLinesWithTheUsersOwnComments) {
  struct Case {
    const char* name;
    Lines now;
    Lines expected;
  } cases[] = {
      {"nothing changed: the writer's lines, the user's comments before the records they stood before",
       as_read,
       {as_read[0], file[1], as_read[1], as_read[2], as_read[3], file[5], as_read[4], as_read[5], as_read[6], as_read[7]}},
      {"one field changed: the writer's line for it",
       with(as_read, 2, "  25  0.1000  1.0000"),
       {as_read[0], file[1], as_read[1], "  25  0.1000  1.0000", as_read[3], file[5], as_read[4], as_read[5], as_read[6],
        as_read[7]}},
      {"a record removed loses its line, the comments stay",
       Lines{as_read[0], as_read[1], as_read[2], as_read[3], as_read[4], as_read[6], as_read[7]},
       {as_read[0], file[1], as_read[1], as_read[2], as_read[3], file[5], as_read[4], as_read[6], as_read[7]}},
      {"a record added goes where the writer puts it",
       Lines{as_read[0], as_read[1], as_read[2], as_read[3], as_read[4], as_read[5], "O4     O   0.30200  0.04000",
             as_read[6], as_read[7]},
       {as_read[0], file[1], as_read[1], as_read[2], as_read[3], file[5], as_read[4], as_read[5],
        "O4     O   0.30200  0.04000", as_read[6], as_read[7]}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Kept_Control_File_Lines(file, as_read, c.now), c.expected);
  }
}

TEST(QuillboxKeptLines, ARecordTheWriterReadsOtherwiseIsWrittenAsTheWriterHasIt) {
  // The file says Ls2 0, the writer writes 4 for the job it read: its line.
  const Lines f = {"COMM x", "!Ipr Ppl Ls2 Prf", "   0   0   0   3", "! end"};
  const Lines r = {"COMM x", "!Ipr Ppl Ls2 Prf", "   0   0   4   3", "! end"};
  EXPECT_EQ(Kept_Control_File_Lines(f, r, r), r);
  EXPECT_EQ(Kept_Control_File_Lines(f, r, with(r, 2, "   0   0   4   1")), with(r, 2, "   0   0   4   1"));
}

TEST(QuillboxKeptLines, RecordsThatDoNotPairUpGiveTheWritersLines) {
  // the file holds a record twice that the writer has once: kept, the
  // second would stand beside the rewritten first
  const Lines f = {"COMM x", "!a", " 1 2", " 1 2", " 7"};
  const Lines r = {"COMM x", "!a", " 1 2", "!b", " 7"};
  const Lines n = {"COMM x", "!a", " 1 3", "!b", " 7"};
  EXPECT_EQ(Kept_Control_File_Lines(f, r, n), n);
}

}  // namespace quillbox_kept_lines_test
}  // namespace quillbox
