// Lines of an export file: the file opened in binary (bytes and "\n" line
// ends as given) and its first failure kept.
#pragma once

#include <fstream>
#include <string>
#include <string_view>

#include "curvidex_params.h"

namespace curvidex_classic {

struct Export_File {
  std::ofstream out;
  bool failed = false;
  explicit Export_File(const std::string& path, bool append = false)
      : out(path, std::ios::binary | (append ? std::ios::app : std::ios::trunc)) {
    failed = !out;
  }
  void put(std::string_view line) {
    if (failed) return;
    out.write(line.data(), std::streamsize(line.size()));
    out.put('\n');
    failed = !out;
  }
  bool close() {
    if (out.is_open()) out.close();
    return !failed && !out.fail();
  }
};

// The text without trailing blanks.
std::string trim_right(std::string_view s);
// The text cut or blank-padded to n characters.
std::string padded(std::string_view s, std::size_t n);
// Name part of a path (after its last "/" or "\").
std::string name_part(std::string_view path);
// Folder part of a path, with its separator ("" when none).
std::string folder_part(std::string_view path);
// sigY(i, pat), or the staging column 1 when the store keeps one column.
float sigma_of(const curvidex_params& p, int i, int pat);
// The box telling that a file could not be written.
std::string write_failure(const std::string& name);

}  // namespace curvidex_classic
