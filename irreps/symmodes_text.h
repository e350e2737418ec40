// Small text routines of the program's listings: printf-style formatting,
// blanks cut, padded or dropped.
#pragma once

#include <cctype>
#include <cstdio>
#include <string>
#include <string_view>

namespace symmodes::text {

template <class... A>
std::string fmt(const char* f, A... a) {
  char buf[512];
  std::snprintf(buf, sizeof buf, f, a...);
  return buf;
}

inline std::string trim(std::string_view s) {
  const size_t b = s.find_first_not_of(' ');
  if (b == std::string_view::npos) return {};
  return std::string(s.substr(b, s.find_last_not_of(' ') - b + 1));
}

inline std::string rtrim(std::string_view s) {
  const size_t e = s.find_last_not_of(' ');
  return e == std::string_view::npos ? std::string() : std::string(s.substr(0, e + 1));
}

// s cut or padded with blanks to n characters.
inline std::string fixed(std::string s, size_t n) {
  s.resize(n, ' ');
  return s;
}

inline std::string no_blanks(std::string_view s) {
  std::string out;
  for (char ch : s)
    if (ch != ' ') out += ch;
  return out;
}

inline std::string upper(std::string s) {
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

}  // namespace symmodes::text
