// Formatted text records in the edit-descriptor notation of the suite's
// listings and readers: "(1x,a,i5,3f10.4,/,t20,g12.5)".
//
// Writing: Iw[.m], Fw.d, Ew.d[Ee], Dw.d, ESw.d[Ee], ENw.d[Ee], Gw.d[Ee], Lw,
// A[w], nX, Tn, TRn, TLn, '/', ':', quoted literals ('...' or "...", the quote
// doubled inside), repeat counts and parenthesised groups; kP scale factors,
// SP/SS/S, BN/BZ and the rounding modes are accepted; letters in either
// case, blanks ignored.  I0 and F0.d write the shortest form.  A number that
// does not fit its width is written as w asterisks.  When the items run out the record ends at the next
// data descriptor, at ':' or at the final parenthesis (literals and position
// changes before it are still written); when the format ends with items
// left, a new record begins and the format reverts to its last top-level group
// (with its repeat count).  T and TL can move left and overwrite; positions
// moved past are blanks once something is written beyond them.  Numbers are
// written from their exact binary value (a float argument as a float),
// rounded to nearest with ties away from zero (the compatible mode: F4.1 of
// 0.25 is " 0.3"); RN (ties to even), RC, RZ, RU, RD and RP (as RC) change
// the mode for the rest of the write, and G picks its F or E form by the
// value rounded in the mode.  Read formats accept them too; input is always
// converted to nearest.
//
// Reading: Iw, Fw.d (Ew.d, ESw.d, ENw.d, Gw.d, Dw.d read as Fw.d), Aw and A,
// Lw, nX, Tn, TRn, TLn and '/'.  Blanks in a numeric field are ignored (BZ:
// blanks after the first character are zeros); a field past the end of the
// record reads as blanks (0 or a blank text; a blank logical field is
// io_bad_value).  Without a point in the data, Fw.d places d decimals; an
// exponent is E, D or Q with an optional sign, or a bare signed exponent
// (1.0+3).  A value beyond the range of its target reads as an infinity.  An
// I field may be read into a real target; other mismatches of descriptor and
// target are io_bad_format, as are items left with no data descriptor to
// take them.
//
// Parsed formats are cached by their text (up to 1024 texts, then the cache
// starts afresh), so a format used in a loop costs its parsing once.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace korv::io {

// One value handed to a format.
struct FmtArg {
  enum class Kind : std::uint8_t { Int, Real32, Real64, Logical, Text };
  Kind kind;
  std::int64_t i = 0;
  double d = 0.0;
  std::string_view s;

  FmtArg(int v) : kind(Kind::Int), i(v) {}
  FmtArg(long v) : kind(Kind::Int), i(v) {}
  FmtArg(long long v) : kind(Kind::Int), i(v) {}
  FmtArg(unsigned v) : kind(Kind::Int), i(v) {}
  FmtArg(unsigned long v) : kind(Kind::Int), i(static_cast<std::int64_t>(v)) {}
  FmtArg(unsigned long long v) : kind(Kind::Int), i(static_cast<std::int64_t>(v)) {}
  FmtArg(float v) : kind(Kind::Real32), d(v) {}
  FmtArg(double v) : kind(Kind::Real64), d(v) {}
  FmtArg(bool v) : kind(Kind::Logical), i(v ? 1 : 0) {}
  FmtArg(std::string_view v) : kind(Kind::Text), s(v) {}
  FmtArg(const std::string& v) : kind(Kind::Text), s(v) {}
  FmtArg(const char* v) : kind(Kind::Text), s(v) {}
};

// One variable that a read fills.
struct FmtTarget {
  enum class Kind : std::uint8_t { Int, Real32, Real64, Logical, Text };
  Kind kind;
  void* p;

  FmtTarget(int& v) : kind(Kind::Int), p(&v) {}
  FmtTarget(float& v) : kind(Kind::Real32), p(&v) {}
  FmtTarget(double& v) : kind(Kind::Real64), p(&v) {}
  FmtTarget(bool& v) : kind(Kind::Logical), p(&v) {}
  // A text target keeps its size (its declared length): the field is cut or padded into it.
  FmtTarget(std::string& v) : kind(Kind::Text), p(&v) {}
};

// Writes args by fmt into records (one per '/' or format reversion); records
// are appended.  Returns io_ok or io_bad_format (a bad text, a descriptor that
// does not suit its item, or a format that would run away: a record past
// 1 MiB or a write past 64 MiB); the records completed before it stay.
int format_records(std::string_view fmt, std::span<const FmtArg> args, std::vector<std::string>& records);

// The records of one write joined by '\n' (no final newline); on a bad format
// the records completed before the fault.
std::string format_string(std::string_view fmt, std::initializer_list<FmtArg> args);

// A format that does not parse, or a descriptor that does not suit its item,
// met by format_string, fmt, message_fmt or write_formatted, is a fault of
// the code that wrote it: each is kept (the format and its items, at most
// 100) until take_format_faults gives them, which every test executable
// does after each test, failing the test with them.
std::vector<std::string> take_format_faults();

// Writes the records to unit.  Returns an iostat.
int write_formatted(int unit, std::string_view fmt, std::span<const FmtArg> args);

template <class... A>
std::string fmt(std::string_view format, const A&... a) {
  return format_string(format, {FmtArg(a)...});
}

// format_string for a message shown to the user: a value too wide for its I
// or F field is written whole after a blank, never as stars, so that the
// message says what was read.
std::string message_string(std::string_view fmt, std::initializer_list<FmtArg> args);

template <class... A>
std::string message_fmt(std::string_view format, const A&... a) {
  return message_string(format, {FmtArg(a)...});
}

// v in an Fw.d field, or, when it does not fit there, a blank and v with the
// digits it needs (F0.d): a listing or a file read back never shows a field
// of stars.
std::string fixed_or_whole(double v, int w, int d);

// fixed_or_whole that keeps a blank before the value: one that fills its
// field to the first column is written whole after a blank, so that it
// never runs into the field before it.
std::string fixed_apart(double v, int w, int d);

// The values appended to line in Fw.d fields for a file read back: a value
// too wide for its field is written whole (F0.d), and a blank goes between
// two numbers only where they would run into each other.
std::string append_fixed_fields(std::string line, std::initializer_list<float> values, int w, int d);

template <class... A>
int write_fmt(int unit, std::string_view format, const A&... a) {
  const FmtArg args[] = {FmtArg(a)..., FmtArg(0)};
  return write_formatted(unit, format, std::span<const FmtArg>(args, sizeof...(A)));
}

// Reads targets from records by fmt ('/' moves to the next record; a format
// that needs more records than given reads blanks, io_end is returned).
// Returns io_ok, io_bad_format or io_bad_value.
int read_formatted(std::span<const std::string_view> records, std::string_view fmt, std::span<const FmtTarget> targets);

// Reads targets from one record.
int read_record(std::string_view record, std::string_view fmt, std::span<const FmtTarget> targets);

template <class... A>
int read_fmt(std::string_view record, std::string_view format, A&... a) {
  const FmtTarget targets[] = {FmtTarget(a)...};
  return read_record(record, format, std::span<const FmtTarget>(targets, sizeof...(A)));
}

// List-directed ("free-format") read of one value from a text: leading blanks
// skipped, the first value taken up to a blank, comma, slash or the end.
// Integers, decimals and exponent forms (E or D, either case, with or without
// a sign) are accepted for reals; a repeat r*c reads c.  A malformed value is
// io_bad_value and leaves v alone; a blank text is io_end; a null value (the
// text starts with a comma or slash) leaves v alone and is io_ok.
int read_list_real(std::string_view text, double& v);
int read_list_int(std::string_view text, int& v);

// List-directed read of v.size() reals from one record: values separated by
// blanks or a comma (with blanks around it), a repeat r*c giving r values, a
// null value (two commas, or r*) leaving its variable alone and a slash ending
// the read with the rest left alone.  io_ok when every value was given or a
// slash ended the list; io_end when the record ends first (the values before
// are stored); io_bad_value at a malformed value (those before are stored).
int read_list_reals(std::string_view text, std::span<double> v);
// The same for integers (a value with a point or an exponent is malformed).
int read_list_ints(std::string_view text, std::span<int> v);

}  // namespace korv::io
