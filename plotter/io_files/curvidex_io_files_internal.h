// Helpers shared by the sources of the plotter's file layer.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace curvidex::io_detail {

std::string trim(std::string_view s);
std::string upper(std::string s);
// A file or folder name into a blank-padded field: the field's length, or
// the name's when it is longer (a long path is kept whole, never cut).
void set_name_text(std::string& field, std::string_view name);

// A file opened on a free unit for writing (replaced) or reading; 0 when
// it cannot be.
int open_for_writing(const std::string& name);
// The lines, each ended by a line end, as the whole of a file written anew
// (korv::io::write_file_replacing): false, with the reason naming the file,
// and the old file as it was, when it could not be written.
bool write_lines_replacing(const std::string& name, const std::vector<std::string>& lines, std::string& reason);
// Every record of a file (a CR before the line end dropped, each cut to
// max_length); false when it cannot be opened.
bool read_all_lines(const std::string& name, std::vector<std::string>& lines, size_t max_length = 1u << 20);

// The directory and the bare names of a file dialog's answer: the
// directory, a NUL and the names separated by NULs, or one full path (split
// at its last separator; without one the directory is bare_dir).
void split_selection(std::string sel, std::string& dir, std::vector<std::string>& names, const std::string& bare_dir);

// The name of a one-file answer (a closing pair of NULs dropped); false
// with the box "Trying to select more than one file!" when it holds more.
bool one_file_name(std::string& name);

}  // namespace curvidex::io_detail
