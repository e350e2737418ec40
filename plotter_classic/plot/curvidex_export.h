// What the exports of the plot share: the program's hooks (save dialog,
// boxes, log, viewer), the names of command-file exports, and writing a
// file through a temporary one.
#pragma once

#include <functional>
#include <string>

#include "curvidex_params.h"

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
// chosen), with extension added when the path has no "."; the folder becomes
// the working folder.  "" when cancelled.
std::string interactive_export_name(curvidex_params& p, const Export_Hooks& hooks, const std::string& title,
                                    const std::string& description, const std::string& pattern,
                                    const std::string& extension, std::string& chosen);

// Appends v right-aligned in width characters with decimals decimals
// (rounded half away from zero; wider when it does not fit).  A point
// after the digits when decimals is 0 and point is set (F6.0).
void append_fixed(std::string& out, double v, int width, int decimals, bool point = false);

// Writes text to path through a temporary file beside it; "" or the reason.
std::string write_replacing(const std::string& path, const std::string& text);

}  // namespace curvidex_classic
