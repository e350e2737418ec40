// korv_file_names: the parts of a file name.
//
// A path is a folder part and a file part: the file part is what follows the
// last directory separator ('/' or '\\', either accepted whatever the
// platform).  Extensions, stems and "up to the first dot" rules look at the
// file part only, so that dots and blanks in the folders of a path (a home
// "/home/j.doe", a folder "my run.v2") never count.  A file part that starts
// with its only dot (".profile") has no extension.
//
// The module keeps no state and reports no errors.
#pragma once

#include <string>
#include <string_view>

namespace korv {

// Position just after the last directory separator (0 when there is none):
// the file part is path.substr(file_part_start(path)).
size_t file_part_start(std::string_view path);

// What follows the last directory separator.
std::string_view file_part(std::string_view path);

// The folder part with its last separator ("" when there is none).
std::string_view folder_part(std::string_view path);

// Position of the dot that starts the extension: the last dot of the file
// part, not its first character; npos when the file part has none.
size_t extension_dot(std::string_view path);

// Position of the first dot of the file part, not its first character; npos
// when there is none.
size_t first_name_dot(std::string_view path);

// True when the file part has an extension.
bool has_extension(std::string_view path);

// The extension with its dot (dotted) or without; "" when there is none.
std::string_view extension_of(std::string_view path, bool dotted = true);

// The path without the extension of its file part (the folder kept).
std::string_view without_extension(std::string_view path);

// The path up to the first dot of its file part (the folder kept).
std::string_view before_first_dot(std::string_view path);

// The path with its extension replaced by ext (given with or without its
// dot; "" removes it).
std::string with_extension(std::string_view path, std::string_view ext);

// The path with ext added when its file part has no extension.
std::string with_default_extension(std::string_view path, std::string_view ext);

// True when the extensions are equal, ignoring the case of ASCII letters
// (ext given with or without its dot).
bool extension_is(std::string_view path, std::string_view ext);

}  // namespace korv
