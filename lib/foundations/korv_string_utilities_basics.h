// korv_string_utilities: text basics, file-name parts and unit numbers.
//
//   u_case, l_case, ucase, lcase  ASCII case conversion (copy / in place)
//   pack_string                   every blank removed
//   string_count, strip_string, get_substring_positions, get_separator_pos,
//   sstring_replace               counting, stripping, positions, replacing
//   equal_sets_text               one list of texts contained in another
//   get_basename, get_dirname, get_extension   parts of a file name
//   get_logunit                   first free unit number of 1..499
//   real_field_text               a real written in a given width
//
// Texts are blank-padded fields (korv_text.h): a function form returns a field
// of the length stated beside it; out texts keep the length the caller gave
// them.  Letters are ASCII letters only; a blank is the space character.
//
// Only get_substring_positions and get_separator_pos touch the module's error
// pair, and only to report that pos was too small to hold every position.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "korv_arrays.h"

namespace korv {

// Copies of text (same length) with a..z raised / A..Z lowered; other bytes kept.
std::string u_case(std::string_view text);
std::string l_case(std::string_view text);
// The same conversions in place.
void ucase(std::string& text);
void lcase(std::string& text);

// The non-blank characters of text in order, in a field of text's significant
// length.  Tabs are kept.
std::string pack_string(std::string_view text);

// Occurrences of the trimmed substr in the trimmed string; the search resumes
// at the last character of each occurrence (at the next one for a one-character
// substr), so 'aba' occurs twice in 'ababa'.  A blank substr counts 0.
int string_count(std::string_view string, std::string_view substr);

// string before the last occurrence of the trimmed to_strip (the trimmed
// string when it does not occur or to_strip is blank), in a field of string's
// significant length.
std::string strip_string(std::string_view string, std::string_view to_strip);

// Start positions of every occurrence, overlapping ones included, of the
// trimmed substr in the trimmed string: pos(1..nsubs).  A blank substr matches
// at every position.  When pos is too small, nsubs = pos.size() and the error
// pair says so.
void get_substring_positions(std::string_view string, std::string_view substr, Array1<int>& pos, int& nsubs);

// Positions of car in the trimmed line outside double-quoted runs (an
// unclosed run lasts to the end): pos(1..ncar).  When pos is too small,
// ncar = pos.size() and the error pair says so.
void get_separator_pos(std::string_view line, char car, Array1<int>& pos, int& ncar);

// Every occurrence of substr in string replaced by repstr; string keeps its
// length.  When repstr contains substr the occurrences are found once and
// the pieces between them (each held in 1024 characters) are joined with the
// trimmed repstr; a gap of more than 1024 characters sets warning.  A blank
// substr changes nothing.  warning keeps its length.
void sstring_replace(std::string& string, std::string_view substr, std::string_view repstr, std::string& warning);

// True when count1 = count2, both lists hold texts of one declared length
// (that of their first element) and each of text1(1..count1) occurs among
// text2(1..count2); multiplicity is not compared.  A count beyond its array
// gives false.
bool equal_sets_text(const Array1<std::string>& text1, int count1, const Array1<std::string>& text2, int count2);

// basename = filename after the last occurrence of the trimmed separator (the
// whole filename when it does not occur or separator is blank).
void get_basename(std::string_view filename, std::string_view separator, std::string& basename);

// dirname = filename before its last directory separator ('/' or '\\', either
// accepted whatever the platform), without that separator; the whole filename
// when it has none.
void get_dirname(std::string_view filename, std::string& dirname);

// extension = filename from its last dot on, when that dot follows the last
// directory separator ('/' or '\\'); blank otherwise.  dotted false drops the
// dot itself.
void get_extension(std::string_view filename, std::string& extension, std::optional<bool> dotted = std::nullopt);

// First unit of 1..499 not connected to a file; -1 when all are.
void get_logunit(int& lun);

// value written in positions 1..w of a 40-character field: fixed form Fw.d
// with as many decimals as the width leaves, exponent form Ew.d when the
// integer part does not fit; "NaN" / "INF" in positions w-2..w.  Widths above
// 40 are taken as 40; widths below 3 leave room for no NaN or INF text, which
// is then written as w asterisks.  A width below 1 gives a blank field.
std::string real_field_text(float value, int w);

}  // namespace korv
