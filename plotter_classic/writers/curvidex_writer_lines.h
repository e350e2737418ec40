// Lines of an export file: kept in memory (bytes and "\n" line ends as
// given) and written whole when it closes, through a temporary file that
// takes the name only when every write succeeded; the old file stays as it
// was otherwise.  An appended file is its old text and the new lines.
#pragma once

#include <string>
#include <string_view>

#include "curvidex_params.h"

namespace curvidex_classic {

struct Export_File {
  std::string path;
  bool append = false;
  std::string text;
  std::string reason;  // why close failed ("cannot write NAME: ...")
  explicit Export_File(const std::string& name, bool appended = false) : path(name), append(appended) {}
  void put(std::string_view line) {
    text += line;
    text += '\n';
  }
  // Writes the file; false, with reason, when it could not be.
  bool close();
};

// The text without trailing blanks.
std::string trim_right(std::string_view s);
// A value in the fixed field Fw.d, or whole (after a blank, with its d
// decimals) where the field cannot hold it: the file is read back.
std::string fixed_field(float value, int w, int d);
// The text cut or blank-padded to n characters.
std::string padded(std::string_view s, std::size_t n);
// Name part of a path (after its last "/" or "\").
std::string name_part(std::string_view path);
// Folder part of a path, with its separator ("" when none).
std::string folder_part(std::string_view path);
// sigY(i, pat), or the staging column 1 when the store keeps one column.
float sigma_of(const curvidex_params& p, int i, int pat);
// The box refusing name when it is a file the program read (the file of a
// loaded pattern, the file last read): "" when it is none.  A refusal is
// kept in p.state.command.write_failure.
std::string refusal_over_input(curvidex_params& p, const std::string& name);
// The box telling that a file could not be written (and why, when known);
// the failure is kept in p.state.command.write_failure.
std::string write_failure(curvidex_params& p, const std::string& name, const std::string& reason);

}  // namespace curvidex_classic
