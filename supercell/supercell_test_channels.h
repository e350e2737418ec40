// Channels of the supercell tests: window and file lines kept, the user's
// lines taken from a list.
#pragma once

#include <string>
#include <vector>

#include "supercell_input.h"

namespace supercell::test {
namespace {

struct Captured {
  std::vector<std::string> window, file, answers;
  size_t next_answer = 0;
  int reads = 0;
  Channels channels() {
    Channels c;
    c.window = [this](std::string_view s) { window.emplace_back(s); };
    c.file = [this](std::string_view s) { file.emplace_back(s); };
    c.read = [this](std::string& line) {
      ++reads;
      if (next_answer >= answers.size()) return false;
      line = answers[next_answer++];
      return true;
    };
    return c;
  }
  bool window_has(const std::string& text) const {
    for (const std::string& l : window)
      if (l.find(text) != std::string::npos) return true;
    return false;
  }
  bool file_has(const std::string& text) const {
    for (const std::string& l : file)
      if (l.find(text) != std::string::npos) return true;
    return false;
  }
};

}  // namespace
}  // namespace supercell::test
