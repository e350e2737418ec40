// The editor's job state and settings: the job's file code, the saved and new
// flags, the recorded size and date of the control file, the job as last
// read or written (to tell an edited job and to write an unedited one back
// byte for byte), the settings of quillbox.set and the process starts.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "korv_arrays.h"
#include "refine_control_file_body.h"
#include "refine_job_model.h"

namespace quillbox {

// Size in bytes, then the local modification year, month, day, hour, minute
// and second of the control file (all 0: nothing recorded).
using File_Info = korv::Vec<int, 7>;

// A user tool of the Tools / User Defined submenu.
struct Tool_Entry {
  int Menu_Number = 0;    // 0 until the menu is built
  std::string Menu_Text;  // 20 characters at most
  std::string Command;    // 80 characters at most
};

inline constexpr int Max_Tools = 10;

struct Editor_Settings_Type {
  std::string Platform_Tag = "UNIX";  // "WIND" on Windows
  char Dir_Separator = '/';
  std::string Suite_Dir;       // PRAVELIN
  std::string Help_Dir;        // Suite_Dir/quillbox_htman/
  std::string Editor_Command;  // blank: the kit's editor window
  std::string Browser;
  std::string Refinement_Exe;
  std::string Last_Directory;
  int Tool_Count = 0;
  korv::Array1<Tool_Entry> Tools{Max_Tools};
  // why the settings file was not read (not a regular file, too large): it is then not written either
  std::string Ignored_Because;
};

// The job as last read from or written to its control file.
struct Job_Snapshot_Type {
  bool Valid = false;
  refine::Job_Model_Type Job;
  refine::Pcr_Body_State_Type Body;
  std::string Title;  // Job.Options.Title, kept apart for a quick first test
  int Npatt = 0;      // the job's patterns (held outside the model)
  std::string Bytes;  // the file as read or written (empty for a new job)
  // the writer's lines for the job then, to tell the records an edit
  // changed from those it left (empty when it could not write them)
  std::vector<std::string> Written;
};

// A process start: the argument list, the directory to start it in (blank:
// the current one) and whether to wait for its end.  Gives true when it
// started, else false with the reason; a process waited for leaves its exit
// status in exit_status (0 for one not waited for).
struct Process_Request {
  std::vector<std::string> Args;
  std::string Directory;
  bool Wait = false;
  // With Wait: the file that also keeps the program's standard output,
  // which is copied to this program's own as it comes (blank: none kept).
  std::string Output;
};
using Process_Starter = std::function<bool(const Process_Request&, std::string& reason, int& exit_status)>;

struct Editor_State_Type {
  std::string Job_Code;  // the control file's name without ".pcr"; blank: no job
  bool Saved_Flag = false;
  bool New_Job_Flag = false;
  bool Has_Job = false;   // a job is open (loaded or new)
  bool File_Bound = false;  // Job_Code.pcr was read or written by this job
  File_Info Load_File_Info{};
  Job_Snapshot_Type Snapshot;
};

extern Editor_State_Type Editor_State;
extern Editor_Settings_Type Editor_Settings;
// Defaults to the operating system's start (os::start_process in the
// directory, serving the windows while it waits); tests record the starts.
extern Process_Starter Start_Process;
Process_Starter Default_Process_Starter();

// Editor_State := a fresh state; Start_Process := the default.
void Reset_Editor_State();

// The control file of the job: Job_Code + ".pcr".
std::string Control_File_Name();

// Directory part of a name up to its last separator (without it; blank when
// there is none), and the part after it.
std::string Directory_Part(const std::string& name);
std::string Name_Part(const std::string& name);
// The name cut before its last "." after the last separator (the whole name
// when it has none).
std::string Without_Extension(const std::string& name);

// Records the file's size and date (zeros when it is missing).
File_Info Read_File_Info(const std::string& path);

// The snapshot := the job model now, with the file's bytes and the
// writer's lines for it.
void Take_Snapshot(const std::string& bytes, std::vector<std::string> written = {});
// True when a job is open and differs from its snapshot (or has none).
bool Job_Edited();

}  // namespace quillbox
