// What the exports of the plot share: the program's hooks (save dialog,
// boxes, log, viewer), the names of command-file exports, and writing a
// file through a temporary one.
#pragma once

#include <algorithm>
#include <functional>
#include <string>

#include "curvidex_params.h"
#include "curvidex_plot_text.h"

namespace curvidex_classic {

// What an export asks of the program: the save dialog (title, folder,
// filter description and pattern; "" when cancelled), message boxes,
// the log and the viewer offer after an interactive export.
struct Export_Hooks {
  std::function<std::string(const std::string& title, const std::string& folder, const std::string& description,
                            const std::string& pattern)>
      save_name;
  std::function<void(const std::string& title, const std::string& text)> box;
  std::function<void(const std::string& line)> log;
  std::function<void(const std::string& kind)> launch;
};

// The name of an export in command-file mode: the current file's path with
// its extension (after the last "." of the file's name) replaced, else the
// fallback in the current folder.
std::string command_export_name(const std::string& current_file, const std::string& extension,
                                const std::string& fallback);

// The file of an interactive export: the save dialog's answer (kept in
// chosen), with extension added when the file's name has no "."; the folder becomes
// the working folder.  "" when cancelled.
std::string interactive_export_name(curvidex_params& p, const Export_Hooks& hooks, const std::string& title,
                                    const std::string& description, const std::string& pattern,
                                    const std::string& extension, std::string& chosen);

// True when px lies within left..right; a px beyond an edge by no more than
// the rounding of the mapping (a point on the edge) is put on that edge.
bool within_frame_x(float& px, float left, float right);

// The page of a data point in an export's units: inside when within the
// frame in X, y then kept within the frame.
struct Page_Mapping {
  float left = 0, right = 0, bottom = 0, top = 0, scale_x = 0, scale_y = 0, x0 = 0, y0 = 0;
  // The page point of (x, y), false when outside the frame in X; y held
  // between the frame's bottom and top (a peak above the frame is drawn flat
  // along its top).
  bool map(float x, float y, float& px, float& py) const;
};

// The points of pattern k that an export draws, on its page: fn(j, px, py)
// for those inside the frame in X, y held in the frame.
template <class Fn>
void for_each_page_point(const curvidex_params& p, int k, const Page_Mapping& m, Fn fn) {
  const int points = std::min(p.store.nombre_de_points(k), p.store.X.rows());
  for (int j = 1; j <= points; ++j) {
    float px = 0, py = 0;
    if (export_left_out(p, j, k)) continue;
    if (m.map(p.store.X(j, k), p.store.Y(j, k), px, py)) fn(j, px, py);
  }
}

// The line of pattern k on an export's page through its points inside the
// frame in X, y held in the frame: start(px, py) at the first, to(px, py)
// on to each next.
template <class Start, class To>
void for_each_page_line(const curvidex_params& p, int k, const Page_Mapping& m, Start start, To to) {
  bool have = false;
  for_each_page_point(p, k, m, [&](int, float px, float py) {
    if (have)
      to(px, py);
    else
      start(px, py);
    have = true;
  });
}

// Appends v right-aligned in width characters with decimals decimals
// (rounded half away from zero; wider when it does not fit).  A point
// after the digits when decimals is 0 and point is set (F6.0).
void append_fixed(std::string& out, double v, int width, int decimals, bool point = false);

// Writes text as the whole of path (korv::io::write_file_replacing: the old
// file stays on any failure); "" or the reason, naming the file.
// The file's name without its folder, as the export messages show it.
std::string export_shown_name(const std::string& path);

// "! Error opening the NAME file !".
std::string export_open_error(const std::string& path);

std::string write_replacing(const std::string& path, const std::string& text);

}  // namespace curvidex_classic
