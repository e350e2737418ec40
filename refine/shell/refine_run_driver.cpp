// Run driver of the refinement program.
#include "refine_run_driver.h"

#include "korv_gui.h"
#include "korv_io_format.h"
#include "korv_io_units.h"
#include "korv_string_utilities.h"
#include "korv_text.h"
#include "refine_file_codes.h"
#include "refine_messages.h"
#include "refine_run_plot.h"

namespace refine {

std::vector<std::string> Stage_Stub_Calls;
int Run_Count = 0;
bool New_Run = false;
bool Run_Stopped = false;
int No_Final_Output = 0;
int Abnormal_Run_Ends = 0;
std::string Start_Text = korv::blank_text(80);
std::string End_Text = korv::blank_text(80);

void Read_Control_File_Stub(std::optional<int>) { Stage_Stub_Calls.emplace_back("Read_Control_File_Stub"); }
void Run_Setup_Stub() { Stage_Stub_Calls.emplace_back("Run_Setup_Stub"); }
void LSQ_Cycles_Stub(int&, int) { Stage_Stub_Calls.emplace_back("LSQ_Cycles_Stub"); }
void Monte_Carlo_Search_Stub(int) { Stage_Stub_Calls.emplace_back("Monte_Carlo_Search_Stub"); }
void Simulated_Annealing_Stub(int, int) { Stage_Stub_Calls.emplace_back("Simulated_Annealing_Stub"); }
void Final_Output_Stub(int) { Stage_Stub_Calls.emplace_back("Final_Output_Stub"); }
void Sequential_Runs_Stub(std::string_view) { Stage_Stub_Calls.emplace_back("Sequential_Runs_Stub"); }
Run_Job_Values Job_Values_Stub() { return {}; }

void Unconnected_Hook(std::string_view name) {
  const std::string text = " => Hook not connected in this program: " + std::string(name);
  Stop_Warning_Box(text, 1);
  throw Run_Abort{text, 1};  // Stop_Warning_Box with a stop throws already
}

Run_Stages Stub_Run_Stages() {
  Run_Stages s;
  s.Read_Control_File = Read_Control_File_Stub;
  s.Run_Setup = Run_Setup_Stub;
  s.LSQ_Cycles = LSQ_Cycles_Stub;
  s.Monte_Carlo_Search = Monte_Carlo_Search_Stub;
  s.Simulated_Annealing = Simulated_Annealing_Stub;
  s.Final_Output = Final_Output_Stub;
  s.Sequential_Runs = Sequential_Runs_Stub;
  s.Job_Values = Job_Values_Stub;
  return s;
}

namespace {

namespace io = korv::io;
using korv::trimmed;

constexpr const char* banner_format =
    "(/,/,'        **********************************************************',/,"
    "'        ** PROGRAM Pravelin.2k (Version 6.10 - Nov2017-KXT TMW) **',/,"
    "'        **********************************************************',/,"
    "'                       M U L T I -- P A T T E R N                 ',/,"
    "'            Rietveld, Profile Matching & Integrated Intensity     ',/,"
    "'                 Refinement of X-ray and/or Neutron Data',/,/)";

constexpr const char* pane_banner[] = {
    "  **********************************************************",
    "  ** PROGRAM Pravelin.2k (Version 6.10 - Nov2017-KXT TMW) **",
    "  **********************************************************",
    "                  M U L T I -- P A T T E R N                ",
    "       Rietveld, Profile Matching & Integrated Intensity",
    "           Refinement of X-ray and/or Neutron Data",
};

// The units of a run's files (the file-code table), closed when a run ends
// abnormally; what was written stays on disk.
constexpr int run_units[] = {1, 2, 3, 4, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17,
                             18, 19, 21, 22, 23, 24, 25, 26, 29, 31, 32};

struct Close_Units_On_Abort {
  bool done = false;
  ~Close_Units_On_Abort() {
    if (done) return;
    for (int u : run_units) Close_Run_Unit(u);
  }
};

template <class... A>
void to_listing_and_summary(std::string_view format, const A&... a) {
  io::write_fmt(7, format, a...);
  io::write_fmt(8, format, a...);
}

// " => START Date:" or " => END   Date:", the date, "  Time => " and the time.
std::string stamp_line(std::string_view head) {
  const auto& d = Date_Values;
  return std::string(head) + io::fmt("(i2.2,a,i2.2,a,i4.4)", d[2], "/", d[1], "/", d[0]) + "  Time => " +
         io::fmt("(i2.2,a,i2.2,a,i2.2,a,i3.3)", d[4], ":", d[5], ":", d[6], ".", d[7]);
}

void stop_on_run_error() {
  if (Run_Error_Flag) Stop_Warning_Box(Run_Error_Message, 1);
}

// The heading and each of the reader's messages, then the stop.
void show_reader_lines(std::string_view heading) {
  Show_Message(heading);
  const auto& m = korv::FindFMT_Messages;
  for (int i = 1; i <= m.nlines && i <= m.txt.size(); ++i) Show_Message(m.txt(i));
  Stop_Warning_Box(" Program interrupted", 1);
}

// True when a data file the control file has named so far would be
// replaced by an output of the run.
bool data_file_named_like_an_output() {
  for (int n = 1; n <= max_patterns; ++n) {
    const std::string data = Pattern_Data_File(n);
    if (!data.empty() && Is_Run_Output_Name(data)) return true;
  }
  return false;
}

// The listing and summary written to memory so far go to their files
// (code 2), which the run writes on from there.
void open_listing_and_summary() {
  const std::string listing = io::memory_contents(7), summary = io::memory_contents(8);
  Close_Run_Unit(7);
  Close_Run_Unit(8);
  Open_File_By_Code(2, 1, 1);
  if (io::unit_connected(7)) io::write_text(7, listing);
  if (io::unit_connected(8)) io::write_text(8, summary);
}

}  // namespace

void Run_Refinement(int mode, std::optional<int> reader_flag, const Run_Stages& stages) {
  (void)mode;  // always 0: the control file by code 1
  Close_Units_On_Abort guard;
  // A new run starts without the error state of an aborted one.
  Clear_Run_Error();
  Run_Inputs.clear();
  korv::FindFMT_Error_Code = 0;
  CPU_Time_Report(1);
  // A data file named like an output is refused before anything is written.
  Check_Data_Files_Not_Outputs(1);
  stop_on_run_error();
  Open_File_By_Code(1, 1, 1);
  stop_on_run_error();
  // The listing and summary are kept in memory until the control file has
  // named every data file: none of them may be opened over one.  A stop
  // while it is read leaves them on disk as far as they were written,
  // unless a data file named so far bears the name of one.
  io::open_unit_memory(7);
  io::open_unit_memory(8);
  std::string date(10, ' '), time(10, ' ');
  try {
    to_listing_and_summary(banner_format);
    Date_Time_Stamp(date, time);
    to_listing_and_summary("(a,/)", Stamp_Text);
    korv::set_text(Start_Text, stamp_line(" => START Date:"));
    Show_Message(" ");
    Show_Message(Start_Text);
    to_listing_and_summary("(a,a)", " => PCR file code: ", trimmed(Control_File_Code));
    Show_Message(" => Reading control file *.PCR ...");
    No_Final_Output = 0;

    stages.Read_Control_File(reader_flag);
    stop_on_run_error();
    if (korv::FindFMT_Error_Code != 0) show_reader_lines(" Error reading the PCR file:");
    const Run_Job_Values read = stages.Job_Values();
    Check_Data_Files_Not_Outputs(read.NPATT);
    stop_on_run_error();
  } catch (...) {
    if (data_file_named_like_an_output()) {
      io::close_unit(7);
      io::close_unit(8);
    } else {
      // the error of the stop stays the run's
      const bool flag = Run_Error_Flag;
      const std::string message = Run_Error_Message;
      open_listing_and_summary();
      Close_Run_Unit(7);
      Close_Run_Unit(8);
      Run_Error_Flag = flag;
      Run_Error_Message = message;
    }
    throw;
  }
  open_listing_and_summary();
  stop_on_run_error();
  Run_Job_Values job = stages.Job_Values();
  if (job.NPATT > 1) Open_File_By_Code(1000, 1, 1);

  stages.Run_Setup();
  stop_on_run_error();
  if (korv::FindFMT_Error_Code > 0) show_reader_lines(" Error during treating the content of the PCR file:");
  job = stages.Job_Values();

  const int cry = job.Cry < 0 ? -job.Cry : job.Cry;
  if (cry == 3) {
    stages.Simulated_Annealing(1, job.Nre);
  } else if (cry == 2) {
    stages.Monte_Carlo_Search(1);
  } else {
    stages.LSQ_Cycles(No_Final_Output, job.NCY);
  }
  if (No_Final_Output != 0) ++Abnormal_Run_Ends;
  if (No_Final_Output == 0) stages.Final_Output(max_phases);
  job = stages.Job_Values();
  if (!trimmed(job.Extinction_Warning).empty()) Show_Message(job.Extinction_Warning);

  CPU_Time_Report(2);
  Date_Time_Stamp(date, time);
  to_listing_and_summary("(/,a,a)", " => Run finished at: ", Stamp_Text);
  korv::set_text(End_Text, stamp_line(" => END   Date:"));
  Show_Message(" ");
  Show_Message(End_Text);
  Close_Run_Unit(7);
  Close_Run_Unit(8);
  Close_Run_Unit(1);
  guard.done = true;
}

int Run_From_Menu(const Run_Stages& stages) {
  namespace gui = korv::gui;
  if (Plot_Pane >= 0 && gui::gui_state().started) {
    gui::select_window(Plot_Pane);
    // the pane starts blank: no picture of the previous run is shown again
    if (gui::draw_select_window(Plot_Pane)) gui::draw_clear(Colour_White);
    if (Plot_Bitmap != 0) gui::bitmap_destroy(Plot_Bitmap);
    Plot_Bitmap = 0;
  }
  Abnormal_Run_Ends = 0;
  Write_Failures.clear();
  int status = 0;
  Run_Stopped = false;
  try {
    if (Sequential_Mode == 1) {
      if (Sequential_Command.find("multi_pattern") != std::string::npos) Multi_Pattern_Job = true;
      stages.Sequential_Runs(trimmed(Sequential_Command));
    } else {
      Show_Message(" ");
      for (const char* line : pane_banner) Show_Message(line);
      if (trimmed(Platform_Tag) == "WIND") {
        Show_Message("              (Multi_Pattern: Windows-version)");
      } else if (trimmed(Platform_Tag) == "UNIX" && trimmed(System_Code) == "LIN") {
        Show_Message("              (Multi_Pattern:  Linux-version)");
      } else if (trimmed(Platform_Tag) == "UNIX" && trimmed(System_Code) == "MAC") {
        Show_Message("              (Multi_Pattern:  MAC OS-version)");
      }
      Show_Message(" ");
      Run_Count = 0;
      Run_Refinement(0, 1, stages);
    }
  } catch (const Run_Abort& abort) {
    status = abort.status;
    Run_Stopped = true;
  }
  if (status == 0 && Abnormal_Run_Ends > 0) status = 1;
  if (!Write_Failures.empty()) {
    // the files are left as they were: the box says which
    std::string text = "The run could not write these files (each left as it was):";
    for (const std::string& w : Write_Failures) text += "\n" + w;
    Error_Box(text, "Files not written");
    if (status == 0) status = 1;
  }
  New_Run = true;
  return status;
}

}  // namespace refine
