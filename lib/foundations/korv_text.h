// Blank-padded text fields.
//
// A text is a std::string whose size() is the declared length of its field.
// Trailing blanks carry no meaning: two texts compare equal when the shorter,
// padded with blanks, equals the longer; comparison is byte by byte as
// unsigned values.  Positions are 1-based, as in the routines' descriptions:
// a search returns the position of the first character of a match, 0 if none.
#pragma once

#include <string>
#include <string_view>

namespace korv {

// Significant length: the length without trailing blanks (0 when all blank).
int len_trim(std::string_view s);

// The text cut to its significant length.
std::string_view trimmed(std::string_view s);

// A field of n blanks.
std::string blank_text(size_t n);

// src assigned to a field of length len: cut on the right or padded with blanks.
std::string fixed_text(std::string_view src, size_t len);

// src assigned to an existing field, keeping the field's declared length.
void set_text(std::string& field, std::string_view src);

// Comparison as if the shorter text were padded with blanks.
bool text_equal(std::string_view a, std::string_view b);
int text_compare(std::string_view a, std::string_view b);

// Position of sub in s (1-based), 0 when absent; back = true finds the last
// occurrence.  An empty sub is found at 1 (at size()+1 when back).
int text_index(std::string_view s, std::string_view sub, bool back = false);

// Leading blanks moved to the end; same length.
std::string adjustl(std::string_view s);

// The slice s(i:j) of the 1-based inclusive notation; empty when j < i.
// Bounds are clipped to the text.
std::string_view slice(std::string_view s, int i, int j);

// Error pair of a module: sets the flag and the message, padded or cut to the
// message's declared length.
void set_error(bool& flag, std::string& message, std::string_view text);
void clear_error(bool& flag, std::string& message);

}  // namespace korv
