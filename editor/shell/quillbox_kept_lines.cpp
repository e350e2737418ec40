#include "quillbox_kept_lines.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "korv_kept_lines.h"

namespace quillbox {

namespace {

bool is_comment(const std::string& line) {
  const size_t at = line.find_first_not_of(' ');
  return at != std::string::npos && line[at] == '!';
}

std::vector<std::string> tokens_of(const std::string& line) {
  std::vector<std::string> t;
  for (size_t at = line.find_first_not_of(' '); at != std::string::npos;) {
    const size_t end = std::min(line.find(' ', at), line.size());
    t.push_back(line.substr(at, end - at));
    at = line.find_first_not_of(' ', end);
  }
  return t;
}

// The line as the reader sees it: its words, numbers by their value
// ("0.10" and "0.1000" alike).
std::string canonical(const std::string& line) {
  std::string c;
  for (const std::string& t : tokens_of(line)) {
    char* end = nullptr;
    const double v = std::strtod(t.c_str(), &end);
    if (!c.empty()) c += ' ';
    if (end != t.c_str() && *end == '\0') {
      char b[40];
      std::snprintf(b, sizeof b, "%.17g", v);
      c += b;
    } else {
      c += t;
    }
  }
  return c;
}

constexpr long none = -1;

// For each line of a the line of b it matches (none): a longest common
// subsequence, after the common start and end.  A middle too large for the
// table leaves its lines unmatched.
std::vector<long> matched_lines(const std::vector<std::string>& a, const std::vector<std::string>& b) {
  std::vector<long> m(a.size(), none);
  size_t lo = 0;
  while (lo < a.size() && lo < b.size() && a[lo] == b[lo]) {
    m[lo] = static_cast<long>(lo);
    ++lo;
  }
  size_t ea = a.size(), eb = b.size();
  while (ea > lo && eb > lo && a[ea - 1] == b[eb - 1]) {
    --ea;
    --eb;
    m[ea] = static_cast<long>(eb);
  }
  const size_t n = ea - lo, k = eb - lo;
  if (n == 0 || k == 0 || n * k > 25'000'000) return m;
  // len(i, j): the longest common subsequence of a[lo+i..ea) and b[lo+j..eb)
  std::vector<std::uint32_t> len((n + 1) * (k + 1), 0);
  auto at = [&](size_t i, size_t j) -> std::uint32_t& { return len[i * (k + 1) + j]; };
  for (size_t i = n; i-- > 0;)
    for (size_t j = k; j-- > 0;)
      at(i, j) = a[lo + i] == b[lo + j] ? at(i + 1, j + 1) + 1 : std::max(at(i + 1, j), at(i, j + 1));
  for (size_t i = 0, j = 0; i < n && j < k;) {
    if (a[lo + i] == b[lo + j]) {
      m[lo + i] = static_cast<long>(lo + j);
      ++i;
      ++j;
    } else if (at(i + 1, j) >= at(i, j + 1)) {
      ++i;
    } else {
      ++j;
    }
  }
  return m;
}

// Between two matched lines, the unmatched lines of a and b that are kept
// (a predicate) are paired by their order when there are as many of each.
template <class Kept_A, class Kept_B>
void pair_gaps(std::vector<long>& m, size_t b_size, Kept_A kept_a, Kept_B kept_b) {
  size_t i = 0, j = 0;
  while (i <= m.size()) {
    size_t ia = i;
    while (ia < m.size() && m[ia] == none) ++ia;
    const size_t jb = ia < m.size() ? static_cast<size_t>(m[ia]) : b_size;
    std::vector<size_t> ga, gb;
    for (size_t x = i; x < ia; ++x)
      if (kept_a(x)) ga.push_back(x);
    for (size_t y = j; y < jb; ++y)
      if (kept_b(y)) gb.push_back(y);
    if (!ga.empty() && ga.size() == gb.size())
      for (size_t t = 0; t < ga.size(); ++t) m[ga[t]] = static_cast<long>(gb[t]);
    if (ia >= m.size()) break;
    i = ia + 1;
    j = jb + 1;
  }
}

// A comment line of the writer whose numbers or names differ between the
// file and the job as read ("! Files => ... PCR-file: CODE", "Current
// R_Bragg ... 12.34"): known by its first words.
std::string comment_head(const std::string& line) {
  std::string h;
  for (char c : line)
    if (c != ' ' && h.size() < 16) h += c;
  return h;
}

// Pairs, between two paired lines, each unpaired comment of a with the
// first unpaired comment of b that starts alike.
void pair_comments(std::vector<long>& m, const std::vector<std::string>& a, const std::vector<std::string>& b) {
  std::vector<bool> taken(b.size(), false);
  for (long x : m)
    if (x != none) taken[static_cast<size_t>(x)] = true;
  size_t j = 0;
  for (size_t i = 0; i < a.size(); ++i) {
    if (m[i] != none) {
      j = static_cast<size_t>(m[i]) + 1;
      continue;
    }
    if (!is_comment(a[i])) continue;
    size_t end = j;
    while (end < b.size() && !(taken[end] && !is_comment(b[end]))) ++end;  // to the next paired record
    for (size_t y = j; y < end; ++y)
      if (!taken[y] && is_comment(b[y]) && comment_head(b[y]) == comment_head(a[i])) {
        m[i] = static_cast<long>(y);
        taken[y] = true;
        break;
      }
  }
}

}  // namespace

std::vector<std::string> Kept_Control_File_Lines(const std::vector<std::string>& file,
                                                 const std::vector<std::string>& as_read,
                                                 const std::vector<std::string>& now) {
  // the file's lines with the writer's, by what the reader sees in them
  std::vector<std::string> cf, ca;
  for (const std::string& l : file) cf.push_back(canonical(l));
  for (const std::string& l : as_read) ca.push_back(canonical(l));
  std::vector<long> fa = matched_lines(cf, ca);
  pair_gaps(
      fa, as_read.size(), [&](size_t i) { return !is_comment(file[i]); },
      [&](size_t j) { return !is_comment(as_read[j]); });
  pair_comments(fa, file, as_read);
  // a record of the file that pairs with none of the writer's is no line
  // the user added: the writer's lines then
  for (size_t i = 0; i < file.size(); ++i)
    if (fa[i] == none && !is_comment(file[i]) && !cf[i].empty()) return now;
  // the writer's lines then and now; a changed stretch pairs line by line
  std::vector<long> an = matched_lines(as_read, now);
  pair_gaps(an, now.size(), [](size_t) { return true; }, [](size_t) { return true; });

  korv::Keyed_Text f, n{now, std::vector<korv::Line_Key>(now.size())};
  for (size_t k = 0; k < now.size(); ++k) n.keys[k].name = "n" + std::to_string(k);
  for (size_t i = 0; i < file.size(); ++i) {
    if (fa[i] == none) {
      f.lines.push_back(file[i]);  // the user's own line: kept in its place
      f.keys.push_back({});
      continue;
    }
    const long k = an[static_cast<size_t>(fa[i])];
    if (k == none) continue;  // a record the job no longer holds
    f.lines.push_back(file[i]);
    f.keys.push_back({"n" + std::to_string(k)});
  }
  return korv::Lines_In_Order(f, n);
}

}  // namespace quillbox
