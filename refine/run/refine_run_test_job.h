// The set-up shared by the tests that run a control file through the
// refinement's stages: a scratch directory of the test's own, the module
// state a run starts from, and the reading and set-up of job.pcr.
#pragma once

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

#include "korv_io_units.h"
#include "korv_string_utilities.h"
#include "korv_test_files.h"
#include "korv_text.h"
#include "refine_control_file.h"
#include "refine_control_file_model_routines.h"
#include "refine_file_codes.h"
#include "refine_run_setup.h"
#include "refine_run_stages.h"
#include "refine_shell_state.h"

namespace refine::run_test {

// A fresh directory "<prefix><test name>_<pid>" below the system's
// temporary directory, made the working directory.
inline std::filesystem::path Enter_Scratch_Dir(const std::string& prefix) {
  namespace fs = std::filesystem;
  const fs::path dir = fs::temp_directory_path() /
                       (prefix + ::testing::UnitTest::GetInstance()->current_test_info()->name() + "_" +
                        std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  fs::current_path(dir);
  return dir;
}

// The state a run of job.pcr starts from: messages to `sink`, the control
// file's default hooks and the model routines, the program's stages (their
// structure factor and background) when `stages`, a single pattern run and
// no error left by an earlier test.
inline void Reset_Run_State(std::function<void(std::string_view)> sink, bool stages = true) {
  korv::set_text(Control_File_Code, "job");
  Message_Unit = 6;
  Message_Sink = std::move(sink);
  Control_File_Hooks = Default_Pcr_Hooks();
  Install_Model_Routines();
  if (stages) (void)Refinement_Run_Stages();
  Sequential_Mode = 0;
  Multi_Pattern_Job = false;
  Temperature_File_Flag = false;
  Clear_Run_Error();
}

// Undoes Reset_Run_State: the sink and hooks reset, the files of the run
// closed.
inline void End_Run_State() {
  Message_Sink = nullptr;
  Control_File_Hooks = Default_Pcr_Hooks();
  for (int u : {1, 2, 3, 7, 8}) korv::io::close_unit(u);
}

// Writes `text` as job.pcr, reads it into a fresh Job, opens the listing
// and summary (units 7 and 8) in memory and sets the run up.
inline void Set_Up_Job_Text(const std::string& text) {
  korv::test::write_file("job.pcr", text);
  Job = Job_Model_Type{};
  Open_File_By_Code(1, 1, 1);
  Read_Control_File();
  korv::io::close_unit(1);
  ASSERT_EQ(korv::FindFMT_Error_Code, 0) << korv::FindFMT_Messages.txt(1) << "\n" << text;
  korv::io::open_unit_memory(7);
  korv::io::open_unit_memory(8);
  Run_Setup(Refinement_Setup_Hooks());
}

}  // namespace refine::run_test
