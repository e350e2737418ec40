/*
 * Merges a newly written text into the lines of an existing file, so that a field written the same
 * in as_read and now keeps the file's own line. Kept_Lines gathers the positions of each named
 * field, decides what stands for each line of the file, then puts the new lines between them.
 * Lines_In_Order instead keeps the order of now and carries over the unnamed lines of file.
 * Text_Lines and Lines_Text turn a text into lines and back.
 */
#include "korv_kept_lines.h"

#include <algorithm>
#include <map>

namespace korv {

namespace {

struct Occurrences {
  std::vector<size_t> file, as_read, now;
  Field_Lines lines = Field_Lines::one;
};

// Marks in place for a new line that stands on no line of the file; both are negative, so place[j]
// >= 0 tells the others apart.
constexpr long skip = -2, insert = -1;

std::vector<std::string> lines_at(const std::vector<std::string>& text, const std::vector<size_t>& at) {
  std::vector<std::string> l;
  l.reserve(at.size());
  for (size_t i : at) l.push_back(text[i]);
  return l;
}

Keyed_Text keyed(const std::vector<std::string>& lines, Line_Keys_Of keys) { return Keyed_Text{lines, keys(lines)}; }

}  // namespace

std::vector<std::string> Kept_Lines(const std::vector<std::string>& file, const std::vector<std::string>& as_read,
                                    const std::vector<std::string>& now, Line_Keys_Of keys, New_Fields new_fields) {
  return Kept_Lines(keyed(file, keys), keyed(as_read, keys), keyed(now, keys), new_fields);
}

// Each Keyed_Text needs one key for each line, since a position in keys also indexes lines. A line
// with an empty name is not matched: in file it stays as it is, in now it is dropped.
std::vector<std::string> Kept_Lines(const Keyed_Text& file_text, const Keyed_Text& as_read_text,
                                    const Keyed_Text& now_text, New_Fields new_fields) {
  const std::vector<std::string>& file = file_text.lines;
  const std::vector<std::string>& as_read = as_read_text.lines;
  const std::vector<std::string>& now = now_text.lines;
  const std::vector<Line_Key>& kf = file_text.keys;
  std::map<std::string, Occurrences> fields;
  auto note = [&](const std::vector<Line_Key>& k, std::vector<size_t> Occurrences::*list) {
    for (size_t i = 0; i < k.size(); ++i) {
      if (k[i].name.empty()) continue;
      Occurrences& o = fields[k[i].name];
      (o.*list).push_back(i);
      o.lines = std::max(o.lines, k[i].lines);  // repeated, or a block, when a line says so
    }
  };
  note(kf, &Occurrences::file);
  note(as_read_text.keys, &Occurrences::as_read);
  note(now_text.keys, &Occurrences::now);

  std::vector<std::vector<std::string>> text(file.size());  // what stands for each line of the file
  // An empty list means the line is gone; a blank line of the file is a list holding one empty
  // string.
  for (size_t i = 0; i < file.size(); ++i) text[i] = {file[i]};
  std::vector<long> place(now.size(), skip);  // the file's line a new line stands on
  auto pair = [&](const size_t* f, const size_t* r, const size_t* n) {
    // as_read is compared with now, not file with now, so the file's own spacing survives: with "a
    // 1" in file and "a 1" in both others, "a  1" stays.
    const bool same = r != nullptr && n != nullptr && as_read[*r] == now[*n];
    if (f != nullptr && n != nullptr) {
      if (!same) text[*f] = {now[*n]};
      place[*n] = static_cast<long>(*f);
    } else if (f != nullptr) {
      if (r != nullptr) text[*f].clear();  // removed from the job (a line never read stays)
    } else if (n != nullptr) {
      place[*n] = same ? skip : insert;  // a default the file did not hold is not added
    }
  };
  for (auto& [name, o] : fields) {
    if (o.lines == Field_Lines::block) {
      // Read the same (or never read, nor written now): the file's lines stay.
      const bool same = lines_at(as_read, o.as_read) == lines_at(now, o.now);
      if (!o.file.empty() && !same) {
        for (size_t f : o.file) text[f].clear();
        text[o.file.front()] = lines_at(now, o.now);
      }
      // New lines that follow an unchanged block go after its last line; a changed block stands
      // whole on its first line, so they go after that one.
      for (size_t n : o.now)
        place[n] = o.file.empty() ? (same ? skip : insert) : static_cast<long>(same ? o.file.back() : o.file.front());
    } else if (o.lines == Field_Lines::repeated) {
      const size_t count = std::max(o.file.size(), o.now.size());
      // Pairs the k-th lines of the three texts: with three in file and as_read but two in now,
      // the third has no new line and is cleared.
      for (size_t k = 0; k < count; ++k)
        pair(k < o.file.size() ? &o.file[k] : nullptr, k < o.as_read.size() ? &o.as_read[k] : nullptr,
             k < o.now.size() ? &o.now[k] : nullptr);
    } else {
      // One line holds the field (the reader takes the last): earlier ones
      // go when it changes or is removed.
      const size_t* f = o.file.empty() ? nullptr : &o.file.back();
      const size_t* r = o.as_read.empty() ? nullptr : &o.as_read.back();
      const size_t* n = o.now.empty() ? nullptr : &o.now.back();
      pair(f, r, n);
      const bool changed = n == nullptr || r == nullptr || as_read[*r] != now[*n];
      if (f != nullptr && changed && (n != nullptr || r != nullptr))
        for (size_t k = 0; k + 1 < o.file.size(); ++k) text[o.file[k]].clear();
    }
  }

  // New lines go after the line of the field before them (or the last of
  // all before them); the first ones before the first field of the file.
  std::vector<std::vector<std::string>> before(file.size() + 1);
  // This search needs the removals above to be done, so that a cleared field does not count as the
  // first; with no field left, new lines start at the end.
  size_t at = file.size();
  for (size_t i = 0; i < file.size(); ++i)
    if (!kf[i].name.empty() && !text[i].empty()) {
      at = i;
      break;
    }
  for (size_t j = 0; j < now.size(); ++j) {
    if (now_text.keys[j].name.empty()) continue;
    if (place[j] >= 0) {
      const size_t next = static_cast<size_t>(place[j]) + 1;
      at = new_fields == New_Fields::after_all_fields_before ? std::max(at, next) : next;
    } else if (place[j] == insert) {
      before[at].push_back(now[j]);
    }
  }
  std::vector<std::string> out;
  out.reserve(file.size() + now.size());
  for (size_t i = 0; i <= file.size(); ++i) {
    out.insert(out.end(), before[i].begin(), before[i].end());
    if (i < file.size()) out.insert(out.end(), text[i].begin(), text[i].end());
  }
  return out;
}

// A last line without '\n' counts too, while a final '\n' adds no empty line: "a\r\nb" and
// "a\nb\n" both give a and b.
std::vector<std::string> Text_Lines(const std::string& text) {
  std::vector<std::string> lines;
  size_t b = 0;
  while (b < text.size()) {
    size_t e = text.find('\n', b);
    if (e == std::string::npos) e = text.size();
    std::string l = text.substr(b, e - b);
    if (!l.empty() && l.back() == '\r') l.pop_back();
    lines.push_back(std::move(l));
    b = e + 1;
  }
  return lines;
}

std::string Lines_Text(const std::vector<std::string>& lines) {
  std::string t;
  for (const std::string& l : lines) t += l + '\n';
  return t;
}

// Puts each unnamed line of file before the next named line of file that now also has, or at the
// end if there is none. With an unnamed "note" before "x 1" in file, and "y 2", "x 3" in now, the
// result is y 2, note, x 3. Named lines that only file has are left out.
std::vector<std::string> Lines_In_Order(const Keyed_Text& file, const Keyed_Text& now) {
  // A field's line by its name and its count among the lines of that name.
  auto numbered = [](const std::vector<Line_Key>& keys) {
    std::vector<std::string> id(keys.size());
    std::map<std::string, int> seen;
    for (size_t i = 0; i < keys.size(); ++i)
      if (!keys[i].name.empty()) id[i] = keys[i].name + "#" + std::to_string(++seen[keys[i].name]);
    return id;
  };
  const std::vector<std::string> now_id = numbered(now.keys), file_id = numbered(file.keys);
  std::vector<std::vector<std::string>> before(now.lines.size() + 1);
  for (size_t i = 0; i < file.lines.size(); ++i) {
    if (!file_id[i].empty()) continue;
    size_t at = now.lines.size();
    for (size_t j = i + 1; j < file.lines.size() && at == now.lines.size(); ++j) {
      if (file_id[j].empty()) continue;
      const auto hit = std::find(now_id.begin(), now_id.end(), file_id[j]);
      if (hit != now_id.end()) at = static_cast<size_t>(hit - now_id.begin());
    }
    before[at].push_back(file.lines[i]);
  }
  std::vector<std::string> out;
  for (size_t i = 0; i <= now.lines.size(); ++i) {
    out.insert(out.end(), before[i].begin(), before[i].end());
    if (i < now.lines.size()) out.push_back(now.lines[i]);
  }
  return out;
}

}  // namespace korv
