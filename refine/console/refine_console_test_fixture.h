// Test helper of the console program: the console on memory units (what is
// typed given in advance), the console services installed, and a stub run
// driver that records the code, data-file name and extension of each run.
#pragma once

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "korv_io_units.h"
#include "korv_text.h"
#include "refine_console_main.h"
#include "refine_console_services.h"
#include "refine_file_codes.h"
#include "refine_run_driver.h"
#include "refine_shell_state.h"

namespace refine::console::test {

inline constexpr int screen_unit = 66;
inline constexpr int keyboard_unit = 55;

struct Console_Fixture {
  explicit Console_Fixture(const std::string& typed = "") {
    korv::io::open_unit_memory(screen_unit);
    korv::io::open_unit_text(keyboard_unit, typed);
    Console_Out = screen_unit;
    Console_In = keyboard_unit;
    Message_Unit = 6;
    Message_Sink = nullptr;
    Pattern_File_Source = nullptr;
    Pattern_Files = korv::Array1<Pattern_File_Identity>(max_patterns);
    Sequential_Mode = 0;
    Multi_Pattern_Job = false;
    Save_Calc_Files = false;
    Temperature_File_Given = false;
    korv::set_text(Temperature_File, "");
    Run_Count = 0;
    Set_Platform_State();
    Install_Console_Services();
  }
  ~Console_Fixture() {
    korv::io::close_unit(screen_unit);
    korv::io::close_unit(keyboard_unit);
    korv::io::close_unit(Log_Unit);
    Console_Out = korv::io::stdout_unit;
    Console_In = korv::io::stdin_unit;
    Installed_Services = Run_Services{};
    Message_Unit = 6;
  }
  Console_Fixture(const Console_Fixture&) = delete;
  Console_Fixture& operator=(const Console_Fixture&) = delete;

  static std::string screen() { return korv::io::memory_contents(screen_unit); }
  // True when everything typed has been read.
  static bool all_read() {
    std::string rest;
    return korv::io::read_line(keyboard_unit, rest) == korv::io::io_end;
  }
};

// What the stub driver saw at the start of a run.
struct Recorded_Run {
  std::string code, name, ext;
  int sequential_mode = 0;
  int run_count = 0;
  int message_unit = 0;
};

inline std::string file_text(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void write_file(const std::string& path, const std::string& text) { std::ofstream(path) << text; }

inline bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// The lines of a text.
inline std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> out;
  std::size_t a = 0;
  while (a < text.size()) {
    std::size_t b = text.find('\n', a);
    if (b == std::string::npos) b = text.size();
    out.push_back(text.substr(a, b - a));
    a = b + 1;
  }
  return out;
}

// Stub stages: the reader records the run and calls during (after the
// record) when given; the job values report npatt patterns, nph phases and
// chi2.
inline Run_Stages Recording_Stages(std::vector<Recorded_Run>& runs, std::function<void()> during = {},
                                   int npatt = 1, int nph = 1, float chi2 = 0.0f) {
  Run_Stages s = Stub_Run_Stages();
  s.Read_Control_File = [&runs, during](std::optional<int>) {
    runs.push_back({std::string(korv::trimmed(Control_File_Code)), std::string(korv::trimmed(Pattern_Data_Name(1))),
                    std::string(korv::trimmed(Pattern_Data_Ext(1))), Sequential_Mode, Run_Count, Message_Unit});
    if (during) during();
  };
  s.Job_Values = [npatt, nph, chi2] {
    Run_Job_Values v;
    v.NPATT = npatt;
    v.Nph = nph;
    v.Chi2 = chi2;
    return v;
  };
  return s;
}

}  // namespace refine::console::test
