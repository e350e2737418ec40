// Tracegen's window: one form that holds the whole job, the menu and the
// toolbar of its commands, the listing in a text editor and the start of
// curvidex-2006 on the calculated pattern.
#pragma once

#include <string>
#include <vector>

#include "tracegen_calc.h"
#include "tracegen_job.h"

namespace tracegen {

inline constexpr int job_form = 102;
inline constexpr int cmd_open = 40002, cmd_save = 40003, cmd_new = 40004, cmd_close = 40005, cmd_save_as = 40006,
                     cmd_print = 40007, cmd_exit = 40008, cmd_calculate = 40009, cmd_manual = 40011, cmd_about = 40012,
                     cmd_results = 40013, cmd_template = 40014;

// The program's state: the job, its structure, the last calculation.
struct Tracegen_State {
  Pattern_Job job;
  Job_Structure structure;
  Calculation calc;
  int job_state = 0;  // 0 ready, 1 the last command failed, -1 end
  std::uint64_t seed = 0;  // 0: from the clock at each calculation
};
extern Tracegen_State State;

void Set_Menu_Field_States(bool enabled);
void New_Job();
void Fill_Job_Form();
// false (with its box shown) when a group of fields cannot be read
bool Read_Job_Form();
// A change of a field that kept the focus (left == entered) applies its
// rule; a move of the focus from one field to another does nothing.
void Handle_Field_Changed(int left, int entered);
bool Start_Plot_Program();
void View_Results();
// false when the program is to end
bool Handle_Menu_Command(int command);

int Tracegen_Main(const std::vector<std::string>& args, const std::string& resource_file);

}  // namespace tracegen
