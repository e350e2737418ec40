/*
 * Cuts a path into folder, file name and extension by searching for characters, without asking the
 * file system. file_part_start decides where the file part begins, the two dot finders build on
 * it, and the functions that cut or compare paths go through these. Results of type
 * std::string_view point into the caller's characters, which must outlive them; with_extension and
 * with_default_extension build a new string.
 */
#include "korv_file_names.h"

namespace korv {

namespace {

char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

std::string_view undotted(std::string_view ext) { return !ext.empty() && ext.front() == '.' ? ext.substr(1) : ext; }

}  // namespace

size_t file_part_start(std::string_view path) {
  const size_t p = path.find_last_of("/\\");
  return p == std::string_view::npos ? 0 : p + 1;
}

std::string_view file_part(std::string_view path) { return path.substr(file_part_start(path)); }

std::string_view folder_part(std::string_view path) { return path.substr(0, file_part_start(path)); }

size_t extension_dot(std::string_view path) {
  const size_t start = file_part_start(path);
  const size_t dot = path.rfind('.');
  // The rfind runs over the whole path, so a dot at or before start belongs to a folder or opens
  // the file name: in "/home/j.doe/tof" the dot is at 7 and start is 12.
  return dot == std::string_view::npos || dot <= start ? std::string_view::npos : dot;
}

size_t first_name_dot(std::string_view path) {
  const size_t start = file_part_start(path);
  if (start + 1 >= path.size()) return std::string_view::npos;
  return path.find('.', start + 1);
}

bool has_extension(std::string_view path) { return extension_dot(path) != std::string_view::npos; }

std::string_view extension_of(std::string_view path, bool dotted) {
  const size_t dot = extension_dot(path);
  if (dot == std::string_view::npos) return {};
  return path.substr(dotted ? dot : dot + 1);
}

std::string_view without_extension(std::string_view path) {
  const size_t dot = extension_dot(path);
  return dot == std::string_view::npos ? path : path.substr(0, dot);
}

std::string_view before_first_dot(std::string_view path) {
  const size_t dot = first_name_dot(path);
  return dot == std::string_view::npos ? path : path.substr(0, dot);
}

std::string with_extension(std::string_view path, std::string_view ext) {
  std::string r(without_extension(path));
  ext = undotted(ext);
  if (!ext.empty()) {
    r += '.';
    r += ext;
  }
  return r;
}

std::string with_default_extension(std::string_view path, std::string_view ext) {
  if (has_extension(path)) return std::string(path);
  return with_extension(path, ext);
}

bool extension_is(std::string_view path, std::string_view ext) {
  const std::string_view have = extension_of(path, false);
  ext = undotted(ext);
  // An empty ext matches both a path with no extension and one that ends in its dot, as
  // "trailing." does.
  if (have.size() != ext.size()) return false;
  for (size_t i = 0; i < ext.size(); ++i)
    if (lower(have[i]) != lower(ext[i])) return false;
  return true;
}

}  // namespace korv
