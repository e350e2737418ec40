/*
 * Small text, path and file helpers used by the result readers. They return an empty result or
 * false when input is missing, and show a message only through the sink given to box. real_of and
 * int_of take one item, such as words yields.
 */
#include "curvidex_results_internal.h"

#include <filesystem>
#include <system_error>
#include <sstream>

#include "korv_checked_numbers.h"
#include "korv_io_format.h"
#include "korv_io_units.h"

namespace curvidex_classic::results_detail {

std::string trim(std::string_view s) {
  const size_t b = s.find_first_not_of(" \t");
  // An empty text or one of blanks alone ends here, so e below cannot be npos.
  if (b == std::string_view::npos) return {};
  const size_t e = s.find_last_not_of(" \t");
  return std::string(s.substr(b, e - b + 1));
}

bool starts_with(std::string_view s, std::string_view head) { return s.substr(0, head.size()) == head; }

void box(const Report_Sinks& out, const std::string& title, const std::string& text) {
  if (out.box) out.box(title, text);
}

bool load_lines(const std::string& name, std::vector<std::string>& lines) {
  std::istringstream in;
  korv::io::open_text_stream(name, in);
  if (!in) return false;
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(std::move(line));
  }
  return true;
}

std::vector<std::string> words(std::string_view s) {
  std::vector<std::string> w;
  size_t a = 0;
  while (true) {
    while (a < s.size() && (s[a] == ' ' || s[a] == '\t' || s[a] == ',')) ++a;
    if (a >= s.size()) return w;
    size_t b = a;
    while (b < s.size() && s[b] != ' ' && s[b] != '\t' && s[b] != ',') ++b;
    // Separators in a row count as one: "a,, b" gives "a" and "b", with no empty item between.
    w.emplace_back(s.substr(a, b - a));
    a = b;
  }
}

bool real_of(const std::string& w, double& v) { return korv::io::read_list_real(w, v) == korv::io::io_ok; }

bool int_of(const std::string& w, int& v) {
  double d = 0;
  return real_of(w, d) && korv::Real_To_Int(d, v);
}

std::string folder_of(const std::string& dir) {
  if (dir.empty()) return "./";
  return dir.back() == '/' ? dir : dir + "/";
}

bool exists(const std::string& path) {
  std::error_code ec;
  return std::filesystem::is_regular_file(path, ec);
}

bool batch_mode(const curvidex_params& p) {
  return p.state.command.from_command_line || p.state.command.command_file_mode;
}

int text_width(const std::string& t) {
  // Counted in half units to stay in integers, over characters, since UTF-8 continuation bytes are
  // skipped. "Ab" gives 11 + 9 = 20, rounded up to 10, plus 6 is 16.
  int halves = 0;
  for (const unsigned char c : t)
    if ((c & 0xC0) != 0x80) halves += c >= 'A' && c <= 'Z' ? 11 : 9;
  return (halves + 1) / 2 + 6;
}

}  // namespace curvidex_classic::results_detail
