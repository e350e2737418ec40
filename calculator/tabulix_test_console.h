// Test helper: runs a menu routine with scripted answers on unit 5, the
// screen on unit 6 and the log on the log unit, all in memory.
#pragma once

#include <functional>
#include <string>

#include "korv_io_units.h"
#include "tabulix_console.h"

namespace tabulix {

struct Transcript {
  std::string screen;
  std::string log;
};

inline Transcript Drive(const std::string& answers, const std::function<void()>& call) {
  namespace io = korv::io;
  io::open_unit_text(io::stdin_unit, answers);
  io::open_unit_memory(io::stdout_unit);
  io::open_unit_memory(Log_Unit);
  call();
  Transcript t{io::memory_contents(io::stdout_unit), io::memory_contents(Log_Unit)};
  io::close_unit(Log_Unit);
  return t;
}

// Occurrences of what in text.
inline int Count(const std::string& text, const std::string& what) {
  int n = 0;
  for (size_t p = text.find(what); p != std::string::npos; p = text.find(what, p + what.size())) ++n;
  return n;
}

}  // namespace tabulix

#include <filesystem>

namespace tabulix {

// Runs a test in a directory of its own, named after the test, for the
// files whose names the calculator fixes (Wyckoff_Positions.inf, itgen.spg).
struct Own_Directory {
  std::filesystem::path previous = std::filesystem::current_path();
  explicit Own_Directory(const std::string& name) {
    std::filesystem::create_directories(name);
    std::filesystem::current_path(name);
  }
  ~Own_Directory() { std::filesystem::current_path(previous); }
};

}  // namespace tabulix
