#include "korv_io_units.h"
#include "korv_test_fifo.h"
#include "korv_test_files.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace korv::io {
namespace korv_io_units_test {

// A regular file in dir of one line of max_record_length + 1 characters:
// the shortest record a reader refuses.
std::string long_record_file(const korv::test::Scratch_Dir& dir) {
  const std::string name = (dir.path / "long_record.txt").string();
  std::ofstream f(name, std::ios::binary);
  f << std::string(max_record_length + 1, 'q');
  return name;
}

// A record longer than max_record_length (a file of no text) is refused
// instead of filling memory; a last line without its line end and a "\r\n"
// end still read as records.
TEST(Units, RecordLengthIsCapped) {
  const korv::test::Scratch_Dir dir("units_record_capped");
  ASSERT_EQ(open_unit(22, long_record_file(dir), {FileStatus::Old, FileAction::Read}), io_ok);
  std::string line;
  EXPECT_EQ(read_line(22, line), io_record_too_long);
  EXPECT_TRUE(line.empty());
  EXPECT_NE(iostat_text(io_record_too_long).find("longer than"), std::string::npos);
  close_unit(22);
  {
    std::ofstream f("units_record_ends.txt", std::ios::binary);
    f << "a\r\nbb\n\nlast";
  }
  ASSERT_EQ(open_unit(23, "units_record_ends.txt", {FileStatus::Old, FileAction::Read}), io_ok);
  std::vector<std::string> got;
  while (read_line(23, line) == io_ok) got.push_back(line);
  close_unit(23);
  EXPECT_EQ(got, (std::vector<std::string>{"a", "bb", "", "last"}));
}

// The stream and whole-file readers under the same limits: get_line on an
// endless stream without line ends (/dev/zero) stops after
// max_record_length characters, and so does read_file_text on a file of
// such a line; read_file_text refuses a device before it reads it; a text
// file reads as std::getline reads it.
TEST(Units, StreamAndWholeFileReadersAreBounded) {
  const korv::test::Scratch_Dir dir("units_readers_bounded");
  const std::string long_record = long_record_file(dir);
  {
    std::ofstream f("units_stream_lines.txt", std::ios::binary);
    f << "a\r\nbb\n\nlast";
  }
  const struct {
    const char* path;
    int status;
    std::vector<std::string> lines;  // get_line's lines before the status
  } cases[] = {
      {"units_stream_lines.txt", io_end, {"a\r", "bb", "", "last"}},
      {"/dev/zero", io_record_too_long, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    std::ifstream in(c.path, std::ios::binary);
    ASSERT_TRUE(in.is_open());
    std::vector<std::string> got;
    std::string line;
    int st = io_ok;
    while ((st = get_line(in, line)) == io_ok) got.push_back(line);
    EXPECT_EQ(st, c.status);
    EXPECT_EQ(got, c.lines);
    EXPECT_TRUE(line.empty());
    EXPECT_TRUE(in.fail());
  }
  const struct {
    const char* path;
    int status;
    size_t size;
  } files[] = {
      {"units_stream_lines.txt", io_ok, 11},
      {"units_no_such_file.txt", io_no_file, 0},
      {".", io_open_failed, 0},
      {long_record.c_str(), io_record_too_long, 0},
      {"/dev/zero", io_not_regular, 0},
      {"/dev/urandom", io_not_regular, 0},
  };
  for (const auto& f : files) {
    SCOPED_TRACE(f.path);
    std::string text = "old";
    EXPECT_EQ(read_file_text(f.path, text), f.status);
    EXPECT_EQ(text.size(), f.size);
  }
  EXPECT_NE(iostat_text(io_file_too_long).find("device or pipe"), std::string::npos);
}

// get_line reads a stream in blocks: lines of every length about a block
// (16 KiB) read as std::getline reads them, with or without a last line
// end; a line of max_record_length characters is taken, one character more
// is refused.
TEST(Units, GetLineReadsLinesOfEveryLengthAsGetlineDoes) {
  const struct {
    std::vector<size_t> lengths;  // of the lines, each ended by '\n'
    std::string tail;             // after the last line end
  } cases[] = {
      {{0, 1, 2}, ""},
      {{16382, 16383, 16384, 16385}, ""},
      {{16383}, "x"},
      {{40000, 0, 32767, 32768}, std::string(16384, 'y')},
      {{}, std::string(16383, 'z')},
      {{}, std::string(50000, 'w') + "\r"},
  };
  for (const auto& c : cases) {
    std::string text;
    char letter = 'a';
    for (size_t n : c.lengths) {
      text.append(n, letter++);
      text.push_back('\n');
    }
    text += c.tail;
    SCOPED_TRACE(text.size());
    std::istringstream expected_in(text);
    std::vector<std::string> expected;
    for (std::string l; std::getline(expected_in, l);) expected.push_back(l);
    std::istringstream in(text);
    std::vector<std::string> got;
    std::string line;
    int st = io_ok;
    while ((st = get_line(in, line)) == io_ok) got.push_back(line);
    EXPECT_EQ(st, io_end);
    EXPECT_EQ(got, expected);
    EXPECT_TRUE(in.eof());
  }
  for (const size_t n : {max_record_length, max_record_length + 1}) {
    for (const char* end : {"\nnext", ""}) {
      SCOPED_TRACE(n - max_record_length);
      std::istringstream in(std::string(n, 'q') + end);
      std::string line;
      if (n == max_record_length) {
        EXPECT_EQ(get_line(in, line), io_ok);
        EXPECT_EQ(line.size(), n);
        EXPECT_EQ(get_line(in, line), *end ? io_ok : io_end);
        EXPECT_EQ(line, *end ? "next" : "");
      } else {
        EXPECT_EQ(get_line(in, line), io_record_too_long);
        EXPECT_TRUE(line.empty());
        EXPECT_TRUE(in.fail());
        EXPECT_EQ(get_line(in, line), io_end);
      }
    }
  }
}

// The records of a file read in blocks (64 KiB) are those of read_line on a
// unit of the same file: records of every length about one and two block
// ends, "\r\n" ends, a lone "\r", NUL bytes, a last record with and without
// its line end, an empty file; a read ended by its taker gives nothing more;
// a missing file, a folder, a file of a too long record and a device are
// refused before any record.
TEST(Units, FileRecordsInBlocksAreThoseOfReadLine) {
  const size_t block = 65536;
  const struct {
    std::vector<size_t> lengths;  // of the records, each but maybe the last ended
    bool last_ended;
    bool crlf;
  } cases[] = {
      {{}, true, false},
      {{0}, true, false},
      {{0, 0, 3}, false, false},
      {{5, 7}, true, true},
      {{block - 1, 0, 1}, true, false},
      {{block}, false, false},
      {{block - 2, block, 3}, true, true},
      {{block + 1, 2 * block - 1, 2 * block + 5}, false, false},
      {{block / 2, block / 2 - 1, block / 2 - 2, block / 2}, true, true},
  };
  const std::string path = "units_records_in_blocks.txt";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.lengths.size());
    std::string text;
    for (size_t k = 0; k < c.lengths.size(); ++k) {
      for (size_t i = 0; i < c.lengths[k]; ++i)
        text += i % 97 == 3 ? '\0' : i % 89 == 5 ? '\r' : static_cast<char>('a' + (i + k) % 26);
      if (k + 1 < c.lengths.size() || c.last_ended) text += c.crlf ? "\r\n" : "\n";
    }
    {
      std::ofstream f(path, std::ios::binary);
      f << text;
    }
    std::vector<std::string> want;
    ASSERT_EQ(open_unit(40, path, {FileStatus::Old, FileAction::Read}), io_ok);
    for (std::string line; read_line(40, line) == io_ok;) want.push_back(line);
    close_unit(40);
    ASSERT_EQ(want.size(), c.lengths.size());
    for (size_t k = 0; k < want.size(); ++k) EXPECT_EQ(want[k].size(), c.lengths[k]) << k;
    std::vector<std::string> got;
    EXPECT_EQ(read_file_records(path, [&got](std::string_view r) {
                got.emplace_back(r);
                return true;
              }),
              io_ok);
    EXPECT_EQ(got, want);
    // Ended by the taker after the first record.
    got.clear();
    EXPECT_EQ(read_file_records(path, [&got](std::string_view r) {
                got.emplace_back(r);
                return false;
              }),
              io_ok);
    EXPECT_EQ(got.size(), std::min<size_t>(want.size(), 1));
    if (!got.empty()) {
      EXPECT_EQ(got.front(), want.front());
    }
  }
  std::remove(path.c_str());
  const korv::test::Scratch_Dir dir("units_records_refused");
  const std::string long_record = long_record_file(dir);
  const struct {
    const char* path;
    int status;
  } refused[] = {{"units_no_such_file.txt", io_no_file},
                 {".", io_open_failed},
                 {long_record.c_str(), io_record_too_long},
                 {"/dev/zero", io_not_regular},
                 {"/dev/urandom", io_not_regular}};
  for (const auto& r : refused) {
    SCOPED_TRACE(r.path);
    int records = 0;
    EXPECT_EQ(read_file_records(r.path, [&records](std::string_view) { return ++records > 0; }), r.status);
    EXPECT_EQ(records, 0);
  }
}

// Inputs that are no regular files are named before anything opens them:
// a FIFO (whose open would wait for a writer for ever), a device (a
// terminal, /dev/zero, a link to one), a folder, a path through a file, a
// file whose first byte does not read.  A regular file and a missing path
// pass (the readers name a missing file themselves).  The readers refuse a
// FIFO and a device without opening them; a device opened only to be
// written (/dev/null) is written.
TEST(Units, InputsThatAreNoFilesAreNamedBeforeTheyOpen) {
  const korv::test::Scratch_Dir dir("units_not_files");
  const std::string d = dir.path.string();
  korv::test::write_file(d + "/plain.txt", "a line\n");
  korv::test::Fifo_Watch fifo(dir.path / "pipe.txt");
  ASSERT_TRUE(fifo.made());
  std::filesystem::create_symlink("/dev/zero", dir.path / "zeros.txt");
  const struct {
    std::string path;
    std::string reason;
  } cases[] = {
      {d + "/plain.txt", ""},
      {d + "/missing.txt", ""},
      {"/dev/null", "a device, not a regular file"},
      {"/dev/zero", "a device, not a regular file"},
      {d + "/zeros.txt", "a device, not a regular file"},
      {d, "a folder, not a regular file"},
      {fifo.path(), "a FIFO, not a regular file"},
      {d + "/plain.txt/inner.txt", "Not a directory"},
      {"/proc/self/mem", "Input/output error"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(input_file_refusal(c.path), c.reason);
  }
  for (const std::string& path : {fifo.path(), d + "/zeros.txt", std::string("/dev/null")}) {
    SCOPED_TRACE(path);
    std::string text = "old";
    EXPECT_EQ(read_file_text(path, text), io_not_regular);
    EXPECT_TRUE(text.empty());
    int records = 0;
    EXPECT_EQ(read_file_records(path, [&records](std::string_view) { return ++records > 0; }), io_not_regular);
    EXPECT_EQ(records, 0);
    std::istringstream in("old");
    EXPECT_EQ(open_text_stream(path, in), io_not_regular);
    EXPECT_TRUE(in.str().empty());
    EXPECT_EQ(open_unit(24, path, {FileStatus::Old, FileAction::Read}), io_not_regular);
    EXPECT_EQ(open_unit(24, path, {FileStatus::Unknown, FileAction::ReadWrite}), io_not_regular);
    EXPECT_FALSE(unit_connected(24));
  }
  ASSERT_EQ(open_unit(24, "/dev/null", {FileStatus::Unknown, FileAction::Write}), io_ok);
  EXPECT_EQ(write_line(24, "dropped"), io_ok);
  EXPECT_EQ(close_unit(24), io_ok);
  EXPECT_NE(iostat_text(io_not_regular).find("not a regular file"), std::string::npos);
  EXPECT_NE(iostat_text(io_not_regular).find("device"), std::string::npos);
  EXPECT_FALSE(fifo.opened());
}

// A program's own files (settings, tables, outputs read back): what is no
// file or more than its bound is refused with its reason before it is read;
// a 2 GB sparse file by its size alone.
TEST(Units, OwnFilesAreBoundedAndRefusedWithTheirReason) {
  const korv::test::Scratch_Dir dir("units_own_files");
  const std::string d = dir.path.string();
  korv::test::write_file(d + "/tpv.set", "r_lvs\n");
  korv::test::write_file(d + "/big.set", std::string(max_settings_length + 1, 'x'));
  {
    std::ofstream sparse(d + "/sparse.set", std::ios::binary);
    sparse.seekp((std::streamoff{1} << 31) - 1);
    sparse.put('\n');
  }
  korv::test::Fifo_Watch fifo(dir.path / "pipe.set");
  ASSERT_TRUE(fifo.made());
  std::filesystem::create_symlink("/dev/zero", dir.path / "zeros.set");
  std::filesystem::create_directory(dir.path / "folder.set");
  const struct {
    std::string path;
    int status;
    std::string reason;
  } cases[] = {
      {d + "/tpv.set", io_ok, ""},
      {d + "/missing.set", io_no_file, ""},
      {fifo.path(), io_not_regular, "a FIFO, not a regular file"},
      {d + "/zeros.set", io_not_regular, "a device, not a regular file"},
      {d + "/folder.set", io_open_failed, "a folder, not a regular file"},
      {d + "/big.set", io_file_too_long, "1048577 bytes, more than the 1048576 such a file can hold"},
      {d + "/sparse.set", io_file_too_long, "2147483648 bytes, more than the 1048576 such a file can hold"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    std::string text = "old", reason = "old";
    EXPECT_EQ(read_own_file(c.path, max_settings_length, text, reason), c.status);
    EXPECT_EQ(reason, c.reason);
    EXPECT_EQ(text, c.status == io_ok ? "r_lvs\n" : "");
    std::string note;
    EXPECT_EQ(read_settings_file(c.path, text, note), c.status == io_ok);
    if (c.status == io_ok || c.status == io_no_file)
      EXPECT_EQ(note, "");
    else
      EXPECT_EQ(note, "Settings file " + c.path + " ignored (" + c.reason + "): the defaults are used");
  }
  // As streams: one that did not open fails at once, as a file stream does.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    std::istringstream in("old");
    EXPECT_EQ(open_settings_stream(c.path, in), c.status == io_ok);
    std::string line;
    EXPECT_EQ(static_cast<bool>(std::getline(in, line)), c.status == io_ok);
    std::istringstream own;
    std::string why;
    EXPECT_EQ(open_own_stream(c.path, max_settings_length, own, why), c.status);
    EXPECT_EQ(why, c.reason);
    EXPECT_EQ(static_cast<bool>(own), c.status == io_ok);
  }
  // The table bound takes what the settings bound refuses.
  std::string text, reason;
  EXPECT_EQ(read_own_file(d + "/big.set", max_table_length, text, reason), io_ok);
  EXPECT_EQ(text.size(), max_settings_length + 1);
  EXPECT_FALSE(fifo.opened());
}

TEST(Units, WriteThenReadAFileLineByLine) {
  const std::string path = "units_write_read.txt";
  ASSERT_EQ(open_unit(20, path, {FileStatus::Replace, FileAction::Write}), io_ok);
  EXPECT_TRUE(unit_connected(20));
  EXPECT_EQ(write_line(20, "first"), io_ok);
  EXPECT_EQ(write_line(20, ""), io_ok);
  EXPECT_EQ(write_line(20, "  third  "), io_ok);
  std::string scratch;
  EXPECT_EQ(read_line(20, scratch), io_wrong_direction);
  EXPECT_EQ(close_unit(20), io_ok);
  EXPECT_FALSE(unit_connected(20));

  ASSERT_EQ(open_unit(21, path, {FileStatus::Old, FileAction::Read}), io_ok);
  std::string line;
  EXPECT_EQ(read_line(21, line), io_ok);
  EXPECT_EQ(line, "first");
  EXPECT_EQ(read_line(21, line), io_ok);
  EXPECT_EQ(line, "");
  EXPECT_EQ(read_line(21, line), io_ok);
  EXPECT_EQ(line, "  third  ");
  EXPECT_EQ(read_line(21, line), io_end);
  EXPECT_EQ(write_line(21, "x"), io_write_error);
  EXPECT_EQ(rewind_unit(21), io_ok);
  EXPECT_EQ(read_line(21, line), io_ok);
  EXPECT_EQ(line, "first");
  close_unit(21, /*remove=*/true);
  EXPECT_FALSE(file_exists(path));
}

TEST(Units, LineEndsAndLastLineWithoutNewline) {
  const std::string path = "units_crlf.txt";
  {
    std::ofstream f(path, std::ios::binary);
    f << "a\r\nb\n\nlast";
  }
  ASSERT_EQ(open_unit(22, path, {FileStatus::Old, FileAction::Read}), io_ok);
  std::string line;
  std::vector<std::string> got;
  while (read_line(22, line) == io_ok) got.push_back(line);
  EXPECT_EQ(got, (std::vector<std::string>{"a", "b", "", "last"}));
  close_unit(22, true);
}

// Records of every length around the stream's buffer size (4096, 8192)
// and far beyond it, with NUL bytes and a lone CR inside, read back as
// written, again after a rewind, and from a unit read and written.
TEST(Units, RecordsOfAnyLengthReadWhole) {
  std::vector<std::string> want;
  for (size_t n : {size_t{0}, size_t{1}, size_t{4094}, size_t{4095}, size_t{4096}, size_t{4097}, size_t{8191},
                   size_t{8192}, size_t{200000}}) {
    std::string r(n, ' ');
    for (size_t i = 0; i < n; ++i) r[i] = static_cast<char>('a' + (i * 7 + n) % 26);
    want.push_back(r);
  }
  want.push_back(std::string("nul\0in\0the\0line", 15));
  want.push_back("cr\rinside");
  const std::string path = "units_long_records.txt";
  {
    std::ofstream f(path, std::ios::binary);
    for (size_t k = 0; k < want.size(); ++k) f << want[k] << (k % 2 ? "\r\n" : "\n");
  }
  ASSERT_EQ(open_unit(24, path, {FileStatus::Old, FileAction::Read}), io_ok);
  for (int pass = 1; pass <= 2; ++pass) {
    std::string line;
    std::vector<std::string> got;
    while (read_line(24, line) == io_ok) got.push_back(line);
    ASSERT_EQ(got.size(), want.size()) << "pass " << pass;
    for (size_t k = 0; k < want.size(); ++k) EXPECT_EQ(got[k], want[k]) << "record " << k << " pass " << pass;
    EXPECT_EQ(read_line(24, line), io_end);
    EXPECT_EQ(rewind_unit(24), io_ok);
  }
  close_unit(24, true);

  // Written, rewound and read on one unit; then a record appended and read.
  ASSERT_EQ(open_unit(25, "units_read_write.txt", {FileStatus::Replace, FileAction::ReadWrite}), io_ok);
  EXPECT_EQ(write_line(25, want[8]), io_ok);
  EXPECT_EQ(write_line(25, "second"), io_ok);
  EXPECT_EQ(rewind_unit(25), io_ok);
  std::string line;
  EXPECT_EQ(read_line(25, line), io_ok);
  EXPECT_EQ(line, want[8]);
  EXPECT_EQ(read_line(25, line), io_ok);
  EXPECT_EQ(line, "second");
  EXPECT_EQ(read_line(25, line), io_end);
  close_unit(25, true);
}

TEST(Units, StatusRulesAndMemoryUnits) {
  EXPECT_EQ(open_unit(23, "units_no_such_file.txt", {FileStatus::Old, FileAction::Read}), io_no_file);
  EXPECT_FALSE(unit_connected(23));
  ASSERT_EQ(open_unit(23, "units_new.txt", {FileStatus::New, FileAction::Write}), io_ok);
  close_unit(23);
  EXPECT_EQ(open_unit(23, "units_new.txt", {FileStatus::New, FileAction::Write}), io_file_exists);
  std::remove("units_new.txt");
  EXPECT_EQ(open_unit(-1, "x", {}), io_bad_unit);
  std::string scratch;
  EXPECT_EQ(read_line(77, scratch), io_not_connected);

  ASSERT_EQ(open_unit_text(30, "l1\nl2\n"), io_ok);
  std::string line;
  EXPECT_EQ(read_line(30, line), io_ok);
  EXPECT_EQ(read_line(30, line), io_ok);
  EXPECT_EQ(line, "l2");
  EXPECT_EQ(read_line(30, line), io_end);
  close_unit(30);

  ASSERT_EQ(open_unit_memory(31), io_ok);
  write_line(31, "x");
  write_line(31, "y z");
  EXPECT_EQ(memory_contents(31), "x\ny z\n");
  close_unit(31);

  EXPECT_TRUE(unit_connected(stdin_unit));
  EXPECT_TRUE(unit_connected(stdout_unit));
  EXPECT_TRUE(directory_exists("."));
  EXPECT_FALSE(file_exists("."));
}

// Position "append" adds to an existing file, unless the status replaces
// the file: a replaced file starts empty.
TEST(Units, AppendKeepsAndReplaceEmpties) {
  const char* name = "units_append.txt";
  for (const char* l : {"one", "two"}) {
    OpenSpec how;
    how.status = FileStatus::Unknown;
    how.action = FileAction::Write;
    how.position = FilePosition::Append;
    ASSERT_EQ(open_unit(24, name, how), io_ok);
    write_line(24, l);
    close_unit(24);
  }
  OpenSpec replace;
  replace.status = FileStatus::Replace;
  replace.action = FileAction::Write;
  replace.position = FilePosition::Append;
  ASSERT_EQ(open_unit(24, name, replace), io_ok);
  write_line(24, "three");
  close_unit(24);
  ASSERT_EQ(open_unit(24, name, {FileStatus::Old, FileAction::Read}), io_ok);
  std::string line;
  EXPECT_EQ(read_line(24, line), io_ok);
  EXPECT_EQ(line, "three");
  EXPECT_EQ(read_line(24, line), io_end);
  close_unit(24);
  std::remove(name);
}

}  // namespace korv_io_units_test

}  // namespace korv::io

namespace korv::io {
namespace korv_io_units_test {

TEST(Units, TextWithoutRecordEnd) {
  ASSERT_EQ(open_unit_memory(35), io_ok);
  EXPECT_EQ(write_text(35, "Code: "), io_ok);
  EXPECT_EQ(write_line(35, "xx"), io_ok);
  EXPECT_EQ(write_text(35, "> "), io_ok);
  EXPECT_EQ(memory_contents(35), "Code: xx\n> ");
  close_unit(35);
  const std::string path = "units_write_text.txt";
  ASSERT_EQ(open_unit(36, path, {FileStatus::Replace, FileAction::Write}), io_ok);
  write_text(36, "a");
  write_text(36, "b");
  write_line(36, "c");
  close_unit(36);
  std::ifstream in(path);
  std::string line;
  std::getline(in, line);
  EXPECT_EQ(line, "abc");
  EXPECT_EQ(write_text(37, "x"), io_not_connected);
  ASSERT_EQ(open_unit_text(37, "x\n"), io_ok);
  EXPECT_EQ(write_text(37, "x"), io_write_error);
  close_unit(37);
}

TEST(Units, TerminalOnlyForTerminalDevices) {
  const std::string path = "units_terminal.txt";
  ASSERT_EQ(open_unit(30, path, {FileStatus::Replace, FileAction::Write}), io_ok);
  ASSERT_EQ(open_unit_memory(31), io_ok);
  ASSERT_EQ(open_unit_text(32, "x\n"), io_ok);
  EXPECT_FALSE(unit_is_terminal(30));
  EXPECT_FALSE(unit_is_terminal(31));
  EXPECT_FALSE(unit_is_terminal(32));
  EXPECT_FALSE(unit_is_terminal(33));  // not connected
  for (int u : {30, 31, 32}) close_unit(u);
  // A unit written to a pseudo-terminal's slave side is a terminal (one
  // opened to read it is refused, as any device).
  const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
  if (master < 0 || ::grantpt(master) != 0 || ::unlockpt(master) != 0) GTEST_SKIP() << "no pseudo-terminals here";
  const char* slave = ::ptsname(master);
  ASSERT_NE(slave, nullptr);
  EXPECT_EQ(open_unit(34, slave, {FileStatus::Old, FileAction::ReadWrite}), io_not_regular);
  ASSERT_EQ(open_unit(34, slave, {FileStatus::Old, FileAction::Write}), io_ok);
  EXPECT_TRUE(unit_is_terminal(34));
  close_unit(34);
  ::close(master);
}

}  // namespace korv_io_units_test

}  // namespace korv::io
