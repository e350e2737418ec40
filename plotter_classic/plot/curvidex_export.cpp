/*
 * Chooses the name of an export file, places data points on an export's page, formats numbers and
 * writes the finished text. A name comes from the current file in command_export_name, or from the
 * save dialog, whose answer also changes the current file and working folder in the program state.
 * Page_Mapping::map lets within_frame_x settle X first and only then holds Y in the frame. From
 * write_replacing an empty string means success, from interactive_export_name it means no name was
 * given.
 */
#include "curvidex_export.h"

#include "curvidex_plot_text.h"
#include "korv_file_names.h"
#include "korv_io_replace.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>

namespace curvidex_classic {

std::string command_export_name(const std::string& current_file, const std::string& extension,
                                const std::string& fallback) {
  const std::string t = right_trimmed(current_file);
  if (!korv::has_extension(t)) return fallback;
  return std::string(korv::without_extension(t)) + extension;
}

std::string export_shown_name(const std::string& path) { return right_trimmed(std::string(korv::file_part(path))); }

std::string export_open_error(const std::string& path) {
  return "! Error opening the " + export_shown_name(path) + " file !";
}

std::string write_replacing(const std::string& path, const std::string& text) {
  std::string reason;
  return korv::io::write_file_replacing(path, text, reason) ? std::string() : reason;
}

bool within_frame_x(float& px, float left, float right) {
  // A NaN fails each comparison here and below, so it ends as false.
  if (px >= left && px <= right) return true;
  // A few float roundings of the frame's width: far below a written digit.
  const float margin = 1.0e-5f * std::fabs(right - left);
  if (px >= left - margin && px < left) px = left;
  if (px <= right + margin && px > right) px = right;
  return px >= left && px <= right;
}

bool Page_Mapping::map(float x, float y, float& px, float& py) const {
  px = left + (x - x0) * scale_x;
  if (!within_frame_x(px, left, right)) return false;
  py = bottom + (y - y0) * scale_y;
  // std::clamp would pass a NaN on as a coordinate; an infinite py is held at an edge.
  if (std::isnan(py)) return false;
  py = std::clamp(py, bottom, top);
  return true;
}

void append_fixed(std::string& out, double v, int width, int decimals, bool point) {
  static constexpr double scale[] = {1.0, 10.0, 100.0, 1000.0, 10000.0};
  const int d = std::clamp(decimals, 0, 4);
  char b[48];
  char* e = b + sizeof b;
  char* s = e;
  // llround has no valid result for a NaN, an infinity or a value past long long, so these go
  // through snprintf.
  if (!std::isfinite(v) || std::fabs(v) * scale[d] > 9.0e17) {
    const int n = std::snprintf(b, sizeof b, "%*.*f", width, d, v);
    out.append(b, static_cast<size_t>(std::clamp(n, 0, static_cast<int>(sizeof b) - 1)));
    return;
  }
  // Digits are written backwards from the end of b: 12.5 with 2 decimals gives q = 1250, then
  // "50", the point and "12"; width 8 puts three spaces in front.
  long long q = std::llround(v * scale[d]);
  const bool negative = q < 0;
  if (negative) q = -q;
  if (d == 0 && point) *--s = '.';
  for (int i = 0; i < d; ++i, q /= 10) *--s = static_cast<char>('0' + q % 10);
  if (d > 0) *--s = '.';
  // Runs at least once, so 0.05 keeps the 0 before its point.
  do {
    *--s = static_cast<char>('0' + q % 10);
    q /= 10;
  } while (q > 0);
  if (negative && std::any_of(s, e, [](char ch) { return ch > '0' && ch <= '9'; })) *--s = '-';
  for (int n = static_cast<int>(e - s); n < width; ++n) out += ' ';
  out.append(s, static_cast<size_t>(e - s));
}

std::string interactive_export_name(curvidex_params& p, const Export_Hooks& hooks, const std::string& title,
                                    const std::string& description, const std::string& pattern,
                                    const std::string& extension, std::string& chosen) {
  if (!hooks.save_name) return {};
  const std::string answer = right_trimmed(hooks.save_name(title, p.state.dirs.data_dir, description, pattern));
  if (answer.find_first_not_of(' ') == std::string::npos) return {};
  chosen = answer;
  // Stored before any extension is added, so it can differ from current_file_name.
  p.state.files.open_dialog_file_name = answer;
  std::string path = answer;
  // The extension goes to a path without any "." (a dot of a folder counts).
  if (path.find('.') == std::string::npos) path += extension;
  // The export becomes the program's current file (the viewers open it).
  p.state.files.current_file_name = path;
  if (!korv::folder_part(path).empty()) p.state.dirs.data_dir = std::string(korv::folder_part(path));
  return path;
}

}  // namespace curvidex_classic
