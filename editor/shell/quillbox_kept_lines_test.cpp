// The user's lines through a rewrite of the control file: small files in
// the control file's shape, the writer's lines then and now given by hand.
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

TEST(QuillboxKeptLines, OnlyTheChangedFieldsOfTheFileAreWritten) {
  struct Case {
    const char* name;
    Lines now;
    Lines expected;
  } cases[] = {
      {"nothing changed: the file", as_read, file},
      {"one field: only it, ending where it ended", with(as_read, 2, "  25  0.1000  1.0000"),
       with(file, 3, " 25  0.10  1.00")},
      {"a wider field still fitting", with(as_read, 4, "La1    LA  0.12345  0.25000"),
       with(file, 6, "La1 LA  0.12345  0.25000")},
      {"a field that does not fit: the writer's line", with(as_read, 2, "  30  0.1000  123.0000"),
       with(file, 3, "  30  0.1000  123.0000")},
      {"a record the file left out, unchanged, stays out; changed it is added after the one before",
       with(as_read, 7, "       5.000     167.750"),
       [] {
         Lines l = file;
         l.push_back("       5.000     167.750");
         return l;
       }()},
      {"a comment of the writer's changed: not added", with(as_read, 6, "!  2Th1/TOF1    2Th2/TOF2  Pattern"), file},
      {"a record removed loses its line, the comments stay",
       Lines{as_read[0], as_read[1], as_read[2], as_read[3], as_read[4], as_read[6], as_read[7]},
       Lines{file[0], file[1], file[2], file[3], file[4], file[5], file[6]}},
      {"a record added goes after the one before it",
       Lines{as_read[0], as_read[1], as_read[2], as_read[3], as_read[4], as_read[5], "O4     O   0.30200  0.04000",
             as_read[6], as_read[7]},
       [] {
         Lines l = file;
         l.push_back("O4     O   0.30200  0.04000");
         return l;
       }()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Kept_Control_File_Lines(file, as_read, c.now), c.expected);
  }
}

TEST(QuillboxKeptLines, ARecordTheWriterReadsOtherwiseKeepsTheFilesValues) {
  // The file says Ls2 0, the writer writes 4 for the job it read: the
  // record pairs by its place between the comments; an edit of another of
  // its fields leaves the 0.
  const Lines f = {"COMM x", "!Ipr Ppl Ls2 Prf", "   0   0   0   3", "! end"};
  const Lines r = {"COMM x", "!Ipr Ppl Ls2 Prf", "   0   0   4   3", "! end"};
  EXPECT_EQ(Kept_Control_File_Lines(f, r, r), f);
  EXPECT_EQ(Kept_Control_File_Lines(f, r, with(r, 2, "   0   0   4   1")), with(f, 2, "   0   0   0   1"));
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
