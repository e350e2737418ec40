// Test support: texts of files and of memory units, for the tests of every
// layer (nothing here reaches above platform/io).
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>
#include <type_traits>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "korv_io_units.h"

namespace korv::test {

// The whole file as bytes; empty when it cannot be read.
std::string read_file(const std::string& path);

// The lines of a file without their line ends.
std::vector<std::string> read_lines(const std::string& path);

// The lines of a text without their line ends; trim_right drops the
// trailing blanks of each.
std::vector<std::string> split_lines(std::string_view text, bool trim_right = false);

// The blank-separated words of a text.
std::vector<std::string> words(std::string_view text);

// A fresh, empty scratch directory of the running test in the temporary
// directory: tag, the process id and the test's name, so that the same test
// run by two checkouts at once does not share it.
std::filesystem::path scratch_directory(std::string_view tag);

// The same directory, removed with its contents when the holder goes.
struct Scratch_Dir {
  std::filesystem::path path;
  explicit Scratch_Dir(std::string_view tag) : path(scratch_directory(tag)) {}
  ~Scratch_Dir() {
    std::error_code ec;
    std::filesystem::remove_all(path, ec);
  }
  Scratch_Dir(const Scratch_Dir&) = delete;
  Scratch_Dir& operator=(const Scratch_Dir&) = delete;
};

// The current folder moved to path while the holder lives, so that a
// bare file name (one without a dot in any folder) lands in it.
struct Current_Folder {
  std::filesystem::path before;
  explicit Current_Folder(const std::filesystem::path& path) : before(std::filesystem::current_path()) {
    std::filesystem::current_path(path);
  }
  ~Current_Folder() {
    std::error_code ec;
    std::filesystem::current_path(before, ec);
  }
  Current_Folder(const Current_Folder&) = delete;
  Current_Folder& operator=(const Current_Folder&) = delete;
};

// Writes text to path, replacing the file.
void write_file(const std::string& path, std::string_view text);

// Writes each line and a line end to path, replacing the file.
void write_lines(const std::string& path, const std::vector<std::string>& lines);

// What write puts on unit, connected to memory for the call (a failed
// connection fails the calling test); write is called with the unit number
// when it takes one.
template <class F>
std::string unit_output(int unit, F&& write) {
  EXPECT_EQ(io::open_unit_memory(unit), io::io_ok) << "unit " << unit;
  if constexpr (std::is_invocable_v<F, int>) {
    write(unit);
  } else {
    write();
  }
  std::string text = io::memory_contents(unit);
  io::close_unit(unit);
  return text;
}

// The lines of unit_output.
template <class F>
std::vector<std::string> unit_lines(int unit, F&& write) {
  return split_lines(unit_output(unit, std::forward<F>(write)));
}

}  // namespace korv::test
