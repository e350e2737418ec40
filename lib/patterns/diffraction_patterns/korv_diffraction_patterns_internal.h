// korv_diffraction_patterns: helpers shared by the module's readers and
// writers (not part of the module header).
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "korv_diffraction_patterns_records.h"

namespace korv::diffpatt {

// The lines of an open unit, with a one-line step back.  Lines are cut to
// length characters (0: kept whole).
struct Line_Source {
  Line_Source(int u, int len) : unit(u), length(len) {}
  int unit = 0;
  int length = 0;
  std::string previous;
  bool pushed = false;
  bool have_previous = false;

  // Next line into line; returns the iostat of the read.
  int next(std::string& line);
  // The next call of next() gives the last line again.
  void back();
};

// One number of a free-format text (blank-, tab- or comma-separated; D or Q
// exponents; a leading +).  False for anything else.
bool parse_real(std::string_view word, float& v);
bool parse_int(std::string_view word, int& v);

// Splits text into its free-format items, at most n, into words; returns the
// number found.
int free_items(std::string_view text, std::string_view* words, int n);

// Free-format read of n reals from a text: true when all n were read.
bool read_reals(std::string_view text, float* v, int n);
bool read_ints(std::string_view text, int* v, int n);

// Free-format read of n reals from the following lines of a source,
// continued over as many lines as needed; the rest of the last line is
// dropped.  Returns io_ok, io_end (the file ended first, the values read
// kept) or io_bad_value (an item that is not a number).
int read_reals(Line_Source& src, float* v, int n);

// Fixed-column fields of a line (columns from 1; beyond the line reads as
// blanks).  A blank field is 0; a real without a point or exponent takes its
// last d digits as decimals.  False on a field that is no number.
bool fixed_real(std::string_view line, int col, int width, int d, float& v);
bool fixed_int(std::string_view line, int col, int width, int& v);

// One fixed-column field of a data record: width, integer or real (reals
// without decimals implied).
struct Field {
  int width;
  bool integer;
  int decimals = 0;  // implied decimals of a field without a point
};

// Reads n values from the following records: per_record values a record,
// value k taking fields[k mod fields.size()], columns from 1 on.  False when
// the records end first (ended true) or a field is no number; the values
// read stay in out.
bool read_records(Line_Source& src, const std::vector<Field>& fields, int per_record, float* out, long n,
                  bool& ended);

// y_min and y_max over 1..npts (huge and -huge without points).
void set_extremes(Diffraction_Pattern& pat);

// Most points a pattern's count can hold (an int, one kept for a bound).
inline constexpr int max_file_points = 2'147'483'646;

// v truncated toward zero, or -1 when it is not finite or beyond the int range.
int checked_int(double v);

// Allocates npts points (Allocate_Diffraction_Pattern) unless they, with
// extra_bytes more a point for the caller's own arrays, would pass the
// machine's memory; false (error pair set, arrays released, npts 0) then.
bool allocate_points(Diffraction_Pattern& pat, int extra_bytes = 0);

// Upper case of a-z.
std::string upper(std::string_view s);

// True when s starts with key.
inline bool starts_with(std::string_view s, std::string_view key) { return s.substr(0, key.size()) == key; }

// s without leading blanks.
std::string_view left_trimmed(std::string_view s);

// Columns i..j (1-based, clipped) of s with leading and trailing blanks removed.
std::string_view columns(std::string_view s, int i, int j);

// The file part of a name from its last dot to the end: a dot that is the
// file part's first character counts (".gr"), a folder's dot does not.
std::string_view data_extension(std::string_view name);

// data_extension in upper case, cut or padded to 6 characters (blank when
// the file part has no dot).
std::string extension_code(std::string_view name);

}  // namespace korv::diffpatt
