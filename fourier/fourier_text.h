// fourier: words and numbers of the program's text files.
#pragma once

#include <string>
#include <string_view>

#include "korv_arrays.h"

namespace fourier {

// Blank-separated words (a tab is part of a word).
std::string Left_Adjusted(std::string_view s);
// Takes the first word off rest (rest left-adjusted before and after).
std::string Take_Word(std::string& rest);
// The same on a view that moves past the word (the blanks after it stay):
// a loop over the words of a line reads it once, whatever its length.
std::string_view Next_Word(std::string_view& rest);
std::string Lower(std::string_view s);
std::string Upper(std::string_view s);

// The numbers at the start of text, read as GETNUM reads them: reading stops
// at the first word that is not a number.  Returns the count; values(k) and
// whole(k) hold number k for k up to the arrays' size.
struct Numbers {
  korv::Array1<float> value = korv::Array1<float>(64, 0.0f);
  korv::Array1<int> whole = korv::Array1<int>(64, 0);
  int count = 0;
};
int Read_Numbers(std::string_view text, Numbers& n);

// True when the word is one number and nothing else.
bool Is_Number_Word(std::string_view word);

// A file name of a directive: the rest of the line, blanks inside kept (a
// folder "my run"), or the text between double quotes.
std::string File_Name_Of(std::string_view rest);
// The next word of a line, a name between double quotes one word.
std::string File_Word_Of(std::string_view rest);

// Position of the first "." of the file part of name (after its last '/' or
// '\\', not its first character), counted from 0 in name, or npos.
size_t Code_Dot(std::string_view name);

}  // namespace fourier
