/*
 * Cuts lines of text into words, numbers and file names for callers that parse input. Only the
 * space character separates words here; a tab stays part of a word. The functions keep no state of
 * their own, but number reading goes through the error flag and message shared in korv.
 */
#include "fourier_text.h"

#include <algorithm>
#include <cctype>

#include "korv_file_names.h"
#include "korv_string_utilities.h"

namespace fourier {

std::string Left_Adjusted(std::string_view s) {
  size_t i = s.find_first_not_of(' ');
  if (i == std::string_view::npos) return {};
  std::string out(s.substr(i));
  while (!out.empty() && out.back() == ' ') out.pop_back();
  return out;
}

std::string Take_Word(std::string& rest) {
  rest = Left_Adjusted(rest);
  size_t e = rest.find(' ');
  std::string word = rest.substr(0, e);
  // The remainder is trimmed at both ends, so it is empty exactly when no word is left: "a  b "
  // gives "a" and leaves "b".
  rest = e == std::string::npos ? std::string() : Left_Adjusted(std::string_view(rest).substr(e));
  return word;
}

// Allocation-free: the word points into the caller's text, which must outlive it. Unlike
// Take_Word, blanks after the word stay in rest.
std::string_view Next_Word(std::string_view& rest) {
  const size_t b = rest.find_first_not_of(' ');
  if (b == std::string_view::npos) {
    rest = {};
    return {};
  }
  rest.remove_prefix(b);
  // Without a blank find gives npos, which remove_prefix must not receive.
  const size_t e = std::min(rest.find(' '), rest.size());
  const std::string_view word = rest.substr(0, e);
  rest.remove_prefix(e);
  return word;
}

std::string Lower(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

std::string Upper(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return out;
}

int Read_Numbers(std::string_view text, Numbers& n) {
  n.count = 0;
  korv::GETNUM(text, n.value, n.whole, n.count);
  return n.count;
}

bool Is_Number_Word(std::string_view word) {
  if (word.empty()) return false;
  Numbers n;
  // A trial read must not leave an error behind, so the shared flag and message are put back.
  bool saved = korv::String_Error_Flag;
  std::string saved_message = korv::String_Error_Message;
  int c = Read_Numbers(word, n);
  bool bad = korv::String_Error_Flag;
  korv::String_Error_Flag = saved;
  korv::String_Error_Message = saved_message;
  return c == 1 && !bad;
}

std::string File_Name_Of(std::string_view rest) {
  std::string name = Left_Adjusted(rest);
  if (name.size() >= 2 && name.front() == '"') {
    const size_t close = name.find('"', 1);
    if (close != std::string::npos) return name.substr(1, close - 1);
  }
  // Unquoted, inner blanks belong to the name; an unclosed quote stays in it.
  return name;
}

std::string File_Word_Of(std::string_view rest) {
  std::string name = Left_Adjusted(rest);
  if (name.size() >= 2 && name.front() == '"') {
    const size_t close = name.find('"', 1);
    if (close != std::string::npos) return name.substr(1, close - 1);
  }
  return name.substr(0, name.find(' '));
}

size_t Code_Dot(std::string_view name) { return korv::first_name_dot(name); }

}  // namespace fourier
