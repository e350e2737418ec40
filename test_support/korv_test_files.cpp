/*
 * Moves whole files and texts in and out of strings for the tests and makes their scratch folders.
 * A file that does not open yields an empty result or is not written, without an error.
 */
#include "korv_test_files.h"

#include <unistd.h>

#include <fstream>
#include <sstream>

namespace korv::test {

std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

std::vector<std::string> read_lines(const std::string& path) {
  std::ifstream in(path);
  std::vector<std::string> out;
  for (std::string l; std::getline(in, l);) out.push_back(l);
  return out;
}

std::filesystem::path scratch_directory(std::string_view tag) {
  const ::testing::TestInfo* t = ::testing::UnitTest::GetInstance()->current_test_info();
  std::string name = "korv_" + std::string(tag) + "_" + std::to_string(static_cast<long>(::getpid()));
  if (t) name += std::string("_") + t->test_suite_name() + "_" + t->name();
  // A slash would make nested folders, so "Suite/0" becomes "Suite_0".
  for (char& c : name)
    if (c == '/') c = '_';  // parameterised test names
  const std::filesystem::path dir = std::filesystem::temp_directory_path() / name;
  std::error_code ec;
  // Clears what an earlier process with the same id left. A failed removal is ignored here, while
  // a failed creation below throws.
  std::filesystem::remove_all(dir, ec);
  std::filesystem::create_directories(dir);
  return dir;
}

std::vector<std::string> split_lines(std::string_view text, bool trim_right) {
  std::istringstream in{std::string(text)};
  std::vector<std::string> out;
  for (std::string l; std::getline(in, l);) {
    // For a line of blanks only, npos + 1 is 0 and the whole line is erased. Tabs and carriage
    // returns are kept.
    if (trim_right) l.erase(l.find_last_not_of(' ') + 1);
    out.push_back(l);
  }
  return out;
}

std::vector<std::string> words(std::string_view text) {
  std::istringstream in{std::string(text)};
  std::vector<std::string> out;
  for (std::string w; in >> w;) out.push_back(w);
  return out;
}

void write_file(const std::string& path, std::string_view text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
}

void write_lines(const std::string& path, const std::vector<std::string>& lines) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  for (const std::string& l : lines) out << l << '\n';
}

}  // namespace korv::test
