#include "korv_kept_lines.h"

#include <algorithm>
#include <map>

namespace korv {

namespace {

struct Occurrences {
  std::vector<size_t> file, as_read, now;
  bool repeated = false;
};

constexpr long skip = -2, insert = -1;

}  // namespace

std::vector<std::string> Kept_Lines(const std::vector<std::string>& file, const std::vector<std::string>& as_read,
                                    const std::vector<std::string>& now, Line_Keys_Of keys) {
  const std::vector<Line_Key> kf = keys(file), kr = keys(as_read), kn = keys(now);
  std::map<std::string, Occurrences> fields;
  auto note = [&](const std::vector<Line_Key>& k, std::vector<size_t> Occurrences::*list) {
    for (size_t i = 0; i < k.size(); ++i) {
      if (k[i].name.empty()) continue;
      Occurrences& o = fields[k[i].name];
      (o.*list).push_back(i);
      o.repeated = o.repeated || k[i].repeated;
    }
  };
  note(kf, &Occurrences::file);
  note(kr, &Occurrences::as_read);
  note(kn, &Occurrences::now);

  std::vector<std::string> text = file;
  std::vector<bool> dropped(file.size(), false);
  std::vector<long> place(now.size(), skip);  // the file's line a new line stands on
  auto pair = [&](const size_t* f, const size_t* r, const size_t* n) {
    const bool same = r != nullptr && n != nullptr && as_read[*r] == now[*n];
    if (f != nullptr && n != nullptr) {
      if (!same) text[*f] = now[*n];
      place[*n] = static_cast<long>(*f);
    } else if (f != nullptr) {
      if (r != nullptr) dropped[*f] = true;  // removed from the job (a line never read stays)
    } else if (n != nullptr) {
      place[*n] = same ? skip : insert;  // a default the file did not hold is not added
    }
  };
  for (auto& [name, o] : fields) {
    if (o.repeated) {
      const size_t count = std::max(o.file.size(), o.now.size());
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
        for (size_t k = 0; k + 1 < o.file.size(); ++k) dropped[o.file[k]] = true;
    }
  }

  // New lines go after the line of the field before them; the first ones
  // before the first field of the file.
  std::vector<std::vector<std::string>> before(file.size() + 1);
  size_t at = file.size();
  for (size_t i = 0; i < file.size(); ++i)
    if (!kf[i].name.empty() && !dropped[i]) {
      at = i;
      break;
    }
  for (size_t j = 0; j < now.size(); ++j) {
    if (kn[j].name.empty()) continue;
    if (place[j] >= 0)
      at = static_cast<size_t>(place[j]) + 1;
    else if (place[j] == insert)
      before[at].push_back(now[j]);
  }
  std::vector<std::string> out;
  out.reserve(file.size() + now.size());
  for (size_t i = 0; i <= file.size(); ++i) {
    out.insert(out.end(), before[i].begin(), before[i].end());
    if (i < file.size() && !dropped[i]) out.push_back(text[i]);
  }
  return out;
}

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

}  // namespace korv
