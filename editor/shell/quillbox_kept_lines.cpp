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

// The file's line with the fields that changed from as_read to now put in,
// each ending where the old one ended; blank when they do not pair up or a
// new field does not fit.
std::string merged_line(const std::string& file, const std::string& as_read, const std::string& now) {
  const std::vector<std::string> ta = tokens_of(as_read), tn = tokens_of(now);
  struct Piece {
    size_t lead, start, size;
  };
  std::vector<Piece> pieces;
  size_t end = 0;
  for (size_t at = file.find_first_not_of(' '); at != std::string::npos;) {
    const size_t e = std::min(file.find(' ', at), file.size());
    pieces.push_back({at - end, at, e - at});
    end = e;
    at = file.find_first_not_of(' ', e);
  }
  if (pieces.size() != ta.size() || ta.size() != tn.size()) return {};
  std::string out;
  size_t from = 0;
  for (size_t t = 0; t < pieces.size(); ++t) {
    const Piece& p = pieces[t];
    if (ta[t] == tn[t]) {
      out += file.substr(from, p.start + p.size - from);
    } else {
      const size_t width = p.lead + p.size, min_lead = p.lead == 0 ? 0 : 1;
      if (tn[t].size() + min_lead > width) return {};
      out += std::string(width - tn[t].size(), ' ') + tn[t];
    }
    from = p.start + p.size;
  }
  return out + file.substr(from);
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
  // a record of the file that pairs with none of the writer's could stand
  // beside its rewritten line: the writer's lines then
  for (size_t i = 0; i < file.size(); ++i)
    if (fa[i] == none && !is_comment(file[i]) && !cf[i].empty()) return now;
  // the writer's lines then and now; a changed stretch pairs line by line
  std::vector<long> an = matched_lines(as_read, now);
  pair_gaps(an, now.size(), [](size_t) { return true; }, [](size_t) { return true; });

  std::vector<long> file_of(as_read.size(), none);
  for (size_t i = 0; i < file.size(); ++i)
    if (fa[i] != none) file_of[static_cast<size_t>(fa[i])] = static_cast<long>(i);
  korv::Keyed_Text f{file, std::vector<korv::Line_Key>(file.size())};
  korv::Keyed_Text r{as_read, std::vector<korv::Line_Key>(as_read.size())};
  korv::Keyed_Text n{now, std::vector<korv::Line_Key>(now.size())};
  for (size_t j = 0; j < as_read.size(); ++j) r.keys[j].name = "r" + std::to_string(j);
  for (size_t i = 0; i < file.size(); ++i)
    if (fa[i] != none) f.keys[i].name = "r" + std::to_string(fa[i]);
  for (size_t k = 0; k < now.size(); ++k) n.keys[k].name = "n" + std::to_string(k);
  for (size_t j = 0; j < as_read.size(); ++j) {
    if (an[j] == none) continue;
    const size_t k = static_cast<size_t>(an[j]);
    n.keys[k].name = r.keys[j].name;
    if (as_read[j] == now[k]) continue;
    if (file_of[j] == none) {
      // a changed comment the file did not hold is not added
      if (is_comment(now[k])) n.keys[k].name.clear();
      continue;
    }
    const std::string merged = merged_line(file[static_cast<size_t>(file_of[j])], as_read[j], now[k]);
    if (!merged.empty()) n.lines[k] = merged;
  }
  return korv::Kept_Lines(f, r, n);
}

}  // namespace quillbox
