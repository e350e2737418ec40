/*
 * Handles strings as fixed-length fields padded with blanks: trailing blanks carry no meaning in
 * lengths and comparisons, and positions count from 1. Only ' ' is padding; a tab or NUL is text.
 * The error pair is written through set_text, so a message keeps the length its owner gave it.
 */
#include "korv_text.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace korv {

int len_trim(std::string_view s) {
  // Fields are mostly trailing blanks: step back eight bytes at a time.
  constexpr std::uint64_t blanks = 0x2020202020202020ULL;
  size_t n = s.size();
  while (n >= 8) {
    std::uint64_t w;
    // memcpy allows a read at any alignment, and with eight equal bytes in the pattern the byte
    // order does not matter. For "abc" and 17 blanks n goes 20, 12, 4, and the byte loop ends at
    // 3.
    std::memcpy(&w, s.data() + n - 8, 8);
    if (w != blanks) break;
    n -= 8;
  }
  while (n > 0 && s[n - 1] == ' ') --n;
  return static_cast<int>(n);
}

std::string_view trimmed(std::string_view s) { return s.substr(0, static_cast<size_t>(len_trim(s))); }

std::string blank_text(size_t n) { return std::string(n, ' '); }

std::string fixed_text(std::string_view src, size_t len) {
  std::string out(len, ' ');
  std::copy_n(src.begin(), std::min(len, src.size()), out.begin());
  return out;
}

void set_text(std::string& field, std::string_view src) {
  const size_t n = std::min(field.size(), src.size());
  // src may alias field: memmove copies overlapping ranges.
  if (n > 0) std::memmove(field.data(), src.data(), n);
  // Filling comes after the copy, so a src that lies in field is read before its bytes are
  // blanked.
  std::fill(field.begin() + static_cast<std::ptrdiff_t>(n), field.end(), ' ');
}

// The shorter text counts as extended with blanks: "ab" equals "ab  ", while "ab" followed by a
// tab sorts before "ab". Bytes compare unsigned, so those above 127 sort after ASCII.
int text_compare(std::string_view a, std::string_view b) {
  const size_t n = std::max(a.size(), b.size());
  for (size_t i = 0; i < n; ++i) {
    const unsigned char ca = i < a.size() ? static_cast<unsigned char>(a[i]) : ' ';
    const unsigned char cb = i < b.size() ? static_cast<unsigned char>(b[i]) : ' ';
    if (ca != cb) return ca < cb ? -1 : 1;
  }
  return 0;
}

bool text_equal(std::string_view a, std::string_view b) { return text_compare(a, b) == 0; }

// Returns a position from 1, or 0 when sub is not found. An empty sub is found at 1, or at size +
// 1 from the back.
int text_index(std::string_view s, std::string_view sub, bool back) {
  const size_t p = back ? s.rfind(sub) : s.find(sub);
  return p == std::string_view::npos ? 0 : static_cast<int>(p) + 1;
}

// Leading blanks move to the end and the length stays: "  ab" gives "ab  ".
std::string adjustl(std::string_view s) {
  const size_t first = s.find_first_not_of(' ');
  if (first == std::string_view::npos) return std::string(s.size(), ' ');
  std::string out(s.substr(first));
  out.append(first, ' ');
  return out;
}

// Both ends are inclusive and clipped to the text: of "abcde", 0 to 3 gives "abc" and 4 to 9 gives
// "de". The result views s and must not outlive its characters.
std::string_view slice(std::string_view s, int i, int j) {
  i = std::max(i, 1);
  j = std::min(j, static_cast<int>(s.size()));
  if (j < i) return {};
  return s.substr(static_cast<size_t>(i - 1), static_cast<size_t>(j - i + 1));
}

void set_error(bool& flag, std::string& message, std::string_view text) {
  flag = true;
  set_text(message, text);
}

void clear_error(bool& flag, std::string& message) {
  flag = false;
  std::fill(message.begin(), message.end(), ' ');
}

}  // namespace korv
