// Text routines of the pair-distribution program: blanks, case outside
// quotes, editing in place, words at delimiter sets with backslash escapes,
// matching brackets, numbers to and from texts with a status, and a line
// reader that skips comments.  A text changed in place keeps its length
// (blank-padded, cut at the end).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "korv_arrays.h"

namespace pdf {

// Status of the text-to-number routines.
inline constexpr int Text_Status_Exponent = 3;   // an exponent letter not followed by a digit at the end
inline constexpr int Text_Status_Range = 15;     // out of the range of the target type

void Compress_Blanks(std::string& text);   // runs of blanks/tabs to one blank, control characters dropped
void Remove_Blanks(std::string& text);     // only characters of code 33 and above kept
void Keep_Letters(std::string& text);      // only A-Z, a-z kept
void Remove_Escapes(std::string& text);    // backslash + character -> the character

std::string Upper_Case_Unquoted(std::string_view text);
std::string Lower_Case_Unquoted(std::string_view text);
bool Is_Letter(char c);
bool Is_Digit(char c);

void Shift_Text(std::string& text, int n);  // n < 0 left, n > 0 right
// Inserts the trimmed insert before position (1..length); outside that
// range nothing changes.
void Insert_Text(std::string& text, std::string_view insert, int position);
// Removes the first occurrence of substring, searched with its trailing
// blanks, over the substring's trimmed length.
void Cut_Substring(std::string& text, std::string_view substring);
// Every occurrence; a blank substring changes nothing.
void Cut_All_Substrings(std::string& text, std::string_view substring);

// Words of text cut at any character of delimiters (escaped delimiters do
// not cut; a blank delimiter followed by another delimiter cuts once).
// Returns the true number of words; words receives at most words.size() of
// them, each cut to its element's length.
int Split_At_Delimiters(std::string_view text, std::string_view delimiters, korv::Array1<std::string>& words);
// Removes the first word from text into word; found (when given) receives
// the delimiter met, blank when none.
void Cut_First_Word(std::string& text, std::string_view delimiters, std::string& word, char* found = nullptr);
// match: position (1-based) of the bracket matching the one at position
// ("(" ")", "[" "]", "{" "}", "<" ">").  When there is none, or the
// character is no bracket, the screen gets "( has no matching delimiter" or
// "x is not a valid delimiter" and match keeps its value.
void Find_Matching_Delimiter(std::string_view text, int position, int& match);

int Text_To_Real_dp(std::string_view text, double& value);
int Text_To_Real_sp(std::string_view text, float& value);
int Text_To_Int_i8(std::string_view text, std::int64_t& value);
int Text_To_Int_i4(std::string_view text, int& value);

// The value with the format ("F10.4", "I5": without parentheses),
// left-adjusted in text.
void Number_To_Text_dp(double value, std::string& text, std::string_view format);
void Number_To_Text_sp(float value, std::string& text, std::string_view format);
void Number_To_Text_i8(std::int64_t value, std::string& text, std::string_view format);
void Number_To_Text_i4(int value, std::string& text, std::string_view format);
// " name = value" on the unit, trailing zeros of the value trimmed.
void Write_Name_Value_dp(int unit, std::string_view name, double value, std::string_view format);
void Write_Name_Value_sp(int unit, std::string_view name, float value, std::string_view format);
void Write_Name_Value_i8(int unit, std::string_view name, std::int64_t value, std::string_view format);
void Write_Name_Value_i4(int unit, std::string_view name, int value, std::string_view format);
// Trailing zeros of the mantissa's decimals removed (one kept after the
// point), the exponent part kept: "1.500" -> "1.5", "0.12340E+02" ->
// "0.1234E+02"; leading blanks stay.
void Trim_Trailing_Zeros(std::string& text);

// The next line of unit that holds more than a comment ("!" to the end),
// left-adjusted and cut before its "!"; the read status (0, or end of file).
int Read_Noncomment_Line(int unit, std::string& line);

}  // namespace pdf
