// Fuzz target of Recipscope's input file: Read_Visualizer_Input on a fresh
// job, on the recording backend (its message boxes logged and answered).
// The reader may refuse the file in a box; it must not crash, loop or
// convert a real it cannot hold.
#include <cstddef>
#include <cstdint>
#include <fstream>
#include <string>

#include "korv_gui.h"
#include "korv_io_units.h"
#include "recipscope_input.h"
#include "recipscope_job.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 20000) return 0;
  {
    std::ofstream f("fuzz.klf", std::ios::binary);
    f.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  korv::gui::init_gui(korv::gui::recording_backend(""));
  korv::io::open_unit_memory(6);
  recipscope::Job = recipscope::Job_Data{};
  recipscope::Points = recipscope::Point_Sets{};
  recipscope::Plane_View = recipscope::Plane_View_Start();
  recipscope::Set_Box_Limits();
  recipscope::Job.Input_File = "fuzz.klf";
  recipscope::Read_Visualizer_Input();
  korv::io::close_unit(6);
  korv::gui::finish_gui();
  return 0;
}
