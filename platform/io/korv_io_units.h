// Numbered text units: the file layer under every reader and writer of the suite.
//
// A unit number names an open text file.  Units 5 and 6 are connected at start
// to standard input and standard output, unit 0 to standard error.  Every call
// returns an I/O status (iostat): 0 success, io_end (-1) end of file, a
// positive io_* code on failure.  Lines are records: read_line gives one record
// without its line end (a "\r\n" line end counts as one), write_line writes one.
#pragma once

#include <cstddef>
#include <functional>
#include <iosfwd>
#include <string>
#include <string_view>

namespace korv::io {

inline constexpr int stderr_unit = 0;
inline constexpr int stdin_unit = 5;
inline constexpr int stdout_unit = 6;

// I/O status codes.
inline constexpr int io_ok = 0;
inline constexpr int io_end = -1;
inline constexpr int io_not_connected = 2;   // unit is not open
inline constexpr int io_open_failed = 3;     // the file system refused the open
inline constexpr int io_read_error = 4;      // a read of the device failed
inline constexpr int io_write_error = 5;     // a write failed or the unit is read-only
inline constexpr int io_bad_unit = 6;        // negative unit number
inline constexpr int io_file_exists = 7;     // status New on an existing file
inline constexpr int io_no_file = 8;         // status Old on a missing file
inline constexpr int io_bad_format = 9;      // a format text that cannot be interpreted
inline constexpr int io_bad_value = 10;      // a field that does not hold a value of its type
inline constexpr int io_wrong_direction = 11;  // reading a write-only unit
inline constexpr int io_record_too_long = 12;  // a record longer than max_record_length
inline constexpr int io_file_too_long = 13;    // a device or pipe giving more than max_stream_length
inline constexpr int io_not_regular = 14;      // a FIFO, a socket or a device given as a file to read

// The longest record read_line reads (64 MiB, far above any line of a text
// file): a longer one, a file of no text or an endless stream without line
// ends, is refused.
inline constexpr size_t max_record_length = size_t{1} << 26;

// The most read_file_text takes from a file that is not a regular file (a
// device or a pipe put in a file's place once it was looked at, whose size
// no one knows): 256 MiB.
inline constexpr size_t max_stream_length = size_t{1} << 28;

enum class FileStatus { Old, New, Replace, Unknown, Scratch };
enum class FileAction { Read, Write, ReadWrite };
enum class FilePosition { Rewind, Append };

struct OpenSpec {
  FileStatus status = FileStatus::Unknown;
  FileAction action = FileAction::ReadWrite;
  FilePosition position = FilePosition::Rewind;
};

// Opens path on unit (a unit already connected is closed first).  A file
// opened to be written anew (Replace, New, a missing file, or Write at the
// start of an existing one) is written to a temporary file beside it and
// takes its name when the unit closes (korv_io_replace.h): until then the
// old file is as it was, and it stays so when a write fails.  A FIFO, a
// socket or a device (a terminal, /dev/zero) opened to be read is
// io_not_regular, before any open; one opened only to be written is written.
int open_unit(int unit, std::string_view path, const OpenSpec& how = {});

// Connects unit to an in-memory text for reading (lines split at '\n').
int open_unit_text(int unit, std::string_view contents);

// Connects unit to an in-memory buffer for writing; memory_contents reads it.
int open_unit_memory(int unit);
std::string memory_contents(int unit);

// Closes unit; remove = true deletes its file.  Closing an unconnected unit
// is no error.  io_write_error when a write or the close failed: a file
// written anew is then left as it was before the open.
int close_unit(int unit, bool remove = false);

// The same, with the reason of a failure ("cannot write /data/x.out: No
// space left on device"); reason is cleared when all went well.
int close_unit(int unit, std::string& reason);

// Closes unit and drops what was written to it: a file written anew is left
// as it was before the open (a run that stops before its results).
void abandon_unit(int unit);

bool unit_connected(int unit);
std::string unit_name(int unit);

// Reads the next record of unit into line (io_record_too_long, line empty,
// for a record longer than max_record_length).
int read_line(int unit, std::string& line);

// Writes line as one record.
int write_line(int unit, std::string_view line);

// The next line of a stream, as std::getline takes it (without its '\n'; a
// last line without one counts; a '\r' is kept), but at most
// max_record_length characters: io_ok, io_end at the end of the stream (no
// line), io_record_too_long (line empty, the stream failed) for a longer
// one: an endless device without line ends, a file of no text.
int get_line(std::istream& in, std::string& line);

// The whole file at path into text, with the limits of get_line: io_no_file
// for a missing file, io_open_failed, io_not_regular for a FIFO, a socket or
// a device (refused before it is opened), io_record_too_long for a line
// longer than max_record_length, io_file_too_long when what was opened is no
// regular file after all (put in its place since) and gives more than
// max_stream_length characters; text is empty after a failure.
int read_file_text(std::string_view path, std::string& text);

// The records of the file at path, as read_line reads a file unit (each
// without its '\n' and a '\r' before it; a last record without a line end
// counts), read in blocks without a stream buffer: take gets each record in
// turn and returns false to end the read there.  io_ok at the end of the
// file or when take ended it; io_no_file, io_open_failed (a directory too),
// io_not_regular (a FIFO, a socket, a device) before any record;
// io_read_error, io_record_too_long for a record longer than
// max_record_length, io_file_too_long for a device or pipe put in the
// file's place giving more than max_stream_length (nothing more is given to
// take).  With cut_long, a longer record is given cut at max_record_length
// and the read goes on.
int read_file_records(std::string_view path, const std::function<bool(std::string_view record)>& take,
                      bool cut_long = false);

// read_file_text into a stream of the text, for a reader written on
// streams: in holds the whole text; after a failure nothing, and in has
// failed, as a file stream that did not open.
int open_text_stream(std::string_view path, std::istringstream& in);

// Writes text without ending the record (a prompt whose answer follows on
// the same line); the next write_line ends it.
int write_text(int unit, std::string_view text);

int rewind_unit(int unit);
int flush_unit(int unit);

// A unit written to be read by people, a listing: a formatted write to it
// (write_formatted, write_fmt) gives a value too wide for its I or F field
// whole after a blank, never a field of stars.  Off for a unit just opened.
void set_unit_whole_numbers(int unit, bool on);
bool unit_whole_numbers(int unit);

// True when unit is connected to an interactive terminal (a standard stream
// or a file that is a terminal device); false for files, pipes, memory units
// and units not connected.
bool unit_is_terminal(int unit);

// A short English text for an iostat value.
std::string iostat_text(int iostat);

// Why path cannot be read as an input file, said before anything opens it:
// "a folder, not a regular file", "a FIFO, not a regular file" (whose open
// waits for a writer for ever), "a socket, not a regular file", "a device,
// not a regular file" (a terminal, /dev/zero, a link to one: its read waits
// for a person or never ends), or the system's reason when the path cannot
// be looked at, or the regular file opened or its first byte read ("Not a
// directory", "Permission denied", "Input/output error").  Empty for a
// regular file that reads and for a missing path, which each reader reports
// in its own words.  The one check of every reader of a named input, a file
// a dialog gave among them; standard input read as a stream is not named
// and not checked.
std::string input_file_refusal(std::string_view path);

// A file a program reads of its own accord, not named by the user: its
// settings, a resource or table of the suite folder, an output of its own
// read back.  The most each may hold: a settings file 1 MiB, a resource or
// table 64 MiB, an output shown or read back 256 MiB.
inline constexpr size_t max_settings_length = size_t{1} << 20;
inline constexpr size_t max_table_length = size_t{1} << 26;
inline constexpr size_t max_output_length = size_t{1} << 28;

// The whole of such a file into text, never more than max_length bytes:
// io_ok; io_no_file for a missing file (reason empty: each caller says it
// in its own words or takes its defaults); otherwise a status with reason
// saying why, before anything is read where it can be: input_file_refusal's
// reasons ("a FIFO, not a regular file", "a folder, not a regular file",
// "a device, not a regular file"), "2147483648 bytes, more than the
// 1048576 such a file can hold" (io_file_too_long, from its size alone, or
// when what was opened gives more), or the system's reason.  text is empty
// after a failure.
int read_own_file(std::string_view path, size_t max_length, std::string& text, std::string& reason);

// A settings file read by read_own_file: true with its text; false with
// text empty for a missing file (note empty) or one that cannot be taken,
// whose one line note says so: "Settings file /home/u/.pvs/tpv.set
// ignored (a FIFO, not a regular file): the defaults are used".  The
// caller shows note where its messages go (a program with a window on its
// standard error).
bool read_settings_file(std::string_view path, std::string& text, std::string& note);

// Writes a settings file anew (write_file_replacing), unless what is in its
// place is no settings file, which is then left as it is: a folder, a FIFO,
// a device, or a file larger than max_settings_length (a settings file
// ignored when it was read is never overwritten).  False with reason
// ("cannot write /home/u/.pvs/tpv.set: a FIFO, not a regular file: left as
// it is").
bool write_settings_file(std::string_view path, std::string_view text, std::string& reason);

// read_settings_file's note written on the standard error; true with the
// settings' text as read_settings_file gives it.
bool read_settings_file(std::string_view path, std::string& text);

// read_settings_file (its note on the standard error) into a stream of
// the text: in fails at once, as a file stream that did not open, for a
// settings file missing or refused.
bool open_settings_stream(std::string_view path, std::istringstream& in);

// read_own_file into a stream of the text, failed when the file is missing
// or refused (reason says why, empty for a missing file).
int open_own_stream(std::string_view path, size_t max_length, std::istringstream& in, std::string& reason);

// File system.
bool file_exists(std::string_view path);       // an existing regular file (or other non-directory)
bool directory_exists(std::string_view path);
char path_separator();                          // '/' on Unix, '\\' on Windows

}  // namespace korv::io
