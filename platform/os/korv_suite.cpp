/*
 * Settles the suite folder in two stages. A PRAVELIN with anything besides blanks and tabs is
 * taken as it stands, without a look for the marker; otherwise the link /proc/self/exe gives the
 * executable, whose folder and parent are tested in turn. Adopting writes the result into this
 * process's environment, which child processes inherit.
 */
#include "korv_suite.h"

#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace korv::os {

namespace fs = std::filesystem;

namespace {

std::string environment_suite() {
  const char* v = std::getenv("PRAVELIN");
  return v != nullptr ? std::string(v) : std::string();
}

}  // namespace

bool is_suite_directory(std::string_view folder) {
  if (folder.empty()) return false;
  std::error_code ec;
  // With ec given, a folder that cannot be examined counts as having no marker instead of
  // throwing.
  return fs::is_regular_file(fs::path(std::string(folder)) / std::string(suite_marker_name), ec);
}

std::string suite_directory_of_executable(std::string_view exe) {
  if (exe.empty()) return {};
  const fs::path folder = fs::path(std::string(exe)).parent_path();
  if (is_suite_directory(folder.string())) return folder.string();
  const fs::path parent = folder.parent_path();
  // The root is its own parent; the comparison saves testing it twice.
  if (parent != folder && is_suite_directory(parent.string())) return parent.string();
  return {};
}

std::string suite_directory() {
  std::string env = environment_suite();
  if (env.find_first_not_of(" \t") != std::string::npos) return env;
  std::error_code ec;
  const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  return ec ? std::string() : suite_directory_of_executable(exe.string());
}

bool adopt_suite_directory() {
  const std::string env = environment_suite();
  if (env.find_first_not_of(" \t") != std::string::npos) return true;
  const std::string found = suite_directory();
  if (found.empty()) return false;
  return ::setenv("PRAVELIN", found.c_str(), 1) == 0;
}

}  // namespace korv::os
