// File code table of the refinement program: every file a run reads or
// writes by name (except the control file written back and the reader's
// echo) is opened here from a small code, a pattern and a phase number.
//
// Names join the trimmed control-file code (code), the pattern suffix (sfx:
// "_n" once code 1000 has switched it on), the phase label (ph: "1" .. "16")
// and the trimmed data-file name of the pattern (dat):
//
//   code  unit  name                                 open
//    1     1    code.pcr                             old, readwrite
//   -1     1    code.new                             old, readwrite
//    2    7, 8  code.out, code.sum                   replace, write (both checked)
//    3     3    code.sym                             replace, write
//    4     2    code.rpa                             append to an existing file, else replace
//    5     4    dat + ext (.dat), then .uxd .acq .csv .udf .jcp .xrdml   old, read
//    6    15    the data file (Int) or code ph sfx.hkl, then dat sfx.int,
//               hkl ph sfx.hkl, code ph sfx.int     old, read
//    7     9    code sfx.fou (code sfx.msf with the alternative)  replace, readwrite
//    8    10    code sfx.hkl                         replace, write
//    9    11    code.sav                             as code 4
//   10    16    code ph sfx.hkl (hkl_out ph sfx.hkl after an alternative of 6)
//   11    17    code sfx.prf; phase -k, k >= 2: code sfx k.prf
//   12    12    code sfx.bac, else dat.bac           old, read (existing file)
//  -12    12    code sfx.bac, else dat.bac           unknown, readwrite
//   13    13    the pattern's resolution file        old, read
//   14    14    code.sim;  15 18 code ph.sch;  16 19 code.new;
//   17    21    code.ins (pattern 0), else code sfx.inp
//   18    22    code ph.atm;  19 23 code ph sfx.sub
//   20    24    code.shp, else global.shp            old, read
//   21    25    code sfx.cor, else cor sfx.cor       old, read
//   22    26    code ph_cltr.int (pattern <= 1), else code ph sfx_cltr.int
//   24    29    code ph sfx.mic;  25 31 code.spf;  26 32 edma.input (working directory)
// 1000          switches the pattern suffix on; opens nothing
// Codes not listed create nothing (replace, write) and report an illegal code.
#pragma once

#include <functional>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "korv_arrays.h"
#include "korv_io_units.h"

namespace refine {

// Limits of the job that the file names serve.
inline constexpr int max_patterns = 80;
inline constexpr int max_phases = 16;

// The job's name without extension (may carry a directory part).
extern std::string Control_File_Code;  // 512 characters

// Per-pattern names that the control-file reader fills and the data reader
// reads (code 5 leaves the extension found in Data_File_Ext).
struct Pattern_File_Identity {
  std::string Data_File_Name = std::string(512, ' ');
  std::string Data_File_Ext = std::string(6, ' ');
  std::string IRF_File_Name = std::string(512, ' ');
  int Int = 0;  // non-zero: integrated intensities in the data file itself
};
// The shell's own table of them, used unless Pattern_File_Source is set.
extern korv::Array1<Pattern_File_Identity> Pattern_Files;  // 1 .. max_patterns

// Where the names of pattern n live: the job model installs a source that
// points into its pattern records (the fields themselves, so that code 5's
// extension reaches the model).  Null pointers: no such pattern.
struct Pattern_File_Ref {
  std::string* Data_File_Name = nullptr;
  std::string* Data_File_Ext = nullptr;
  const std::string* IRF_File_Name = nullptr;
  int Int = 0;
};
extern std::function<Pattern_File_Ref(int pattern)> Pattern_File_Source;

extern bool Pattern_Suffix_On;          // set by code 1000 for the process
extern std::string Pattern_Suffix;      // 4 characters, rebuilt at every call
extern int Current_Unit;                // unit of the file opened last
extern std::string Opened_File_Name;    // 512 characters, the last name tried
extern int Reflection_Alt_Name_Used;    // code 6 tried another than its first name

// Error state of the run: set by the file service and the resolution-file
// reader, cleared when the job model is reset.
extern bool Run_Error_Flag;
extern std::string Run_Error_Message;  // 512 characters
void Clear_Run_Error();

// Opens the file of a code (table above) on the code's unit.  pattern selects
// the suffix and the per-pattern names, phase the phase label (code 11: a
// negative phase adds its number); alternative chooses code 7's .msf file.
// On failure Run_Error_Flag and Run_Error_Message are set, no unit is left
// connected by the failed open, and Opened_File_Name holds the last name tried.
void Open_File_By_Code(int code, int pattern, int phase, bool alternative = false);

// Run_Error_Message := " => Error opening file: " + Opened_File_Name + " Unit:"
// + unit (I2); sets Run_Error_Flag.
void Report_Open_Error(int unit);

// The data file of pattern n as code 5 opens it first (name and extension,
// ".dat" when there is none); empty when there is no such pattern.
std::string Pattern_Data_File(int n);

// True when file is a name the run writes under the control-file code, in
// the code's folder (however either is written): the code followed by
// pattern and phase digits ("_" and digits) and one of the written endings
// (.out .sum .sym .rpa .fou .msf .sav .prf .sim .sch .new .ins .inp .atm
// .sub .mic .spf .log .cif .mcif .vesta .lvs .siz .str .klf .dis debug.inf
// cltr.int parent.cif init_save.pcr, phN.mstf), or the control file itself.
bool Is_Run_Output_Name(std::string_view file);

// Refuses a job whose data files would be overwritten: a data file of
// patterns 1 .. npatt named like an output of the run (Is_Run_Output_Name),
// or that is there but no file to read (a device, a FIFO, a folder:
// io::input_file_refusal).  Sets Run_Error_Flag and Run_Error_Message
// naming the file and why; opens nothing.
void Check_Data_Files_Not_Outputs(int npatt);

// The label of phase k: "1" .. "16" (a larger k its own digits, none for
// k < 1).
std::string Phase_Label(int k);

// Files a program of the refinement could not write whole, one text each
// ("cannot write <name>: <why>"): the file is left as it was.  A program
// that holds any ends with a non-zero status.  Cleared when a program (or
// the menu's Run) starts.
extern std::vector<std::string> Write_Failures;

// Appends text to Write_Failures and shows it.
void Note_Write_Failure(std::string_view text);

// Opens name on unit to write it (how: Replace and Write unless given): a
// file the run reads is refused and a failed open is noted (" Error opening
// file: <name> Unit:<unit>  (not written)"), both false.
bool Open_Run_Output(int unit, const std::string& name,
                     korv::io::OpenSpec how = {korv::io::FileStatus::Replace, korv::io::FileAction::Write});

// Closes unit; a file written on it that could not be written whole (a
// write or the close failed) is noted, by name.  The close's iostat.
int Close_Run_Unit(int unit);

// Closes, through Close_Run_Unit, every file unit 1 .. 499 still connected
// except the standard units and those in keep.
void Close_Run_Units(std::initializer_list<int> keep = {});

// Writes text as the whole file name (korv::io::write_file_replacing); a
// failure is noted.  True when written.
bool Write_Run_File(const std::string& name, std::string_view text);

// Copies from over to, the same way; false (noted) when from cannot be read
// or to cannot be written.
bool Copy_Run_File(const std::string& from, const std::string& to);
// The copy alone, nothing noted: false with the reason.
bool Copy_File_Replacing(const std::string& from, const std::string& to, std::string& reason);

// Files the current run reads besides its control file: the data files of
// its patterns and every file a code of the table opened for reading.
// Cleared when a run starts.
extern std::vector<std::string> Run_Inputs;

// True when name is one of the files the run reads (korv::io::same_file
// with a data file of a pattern or a name in Run_Inputs): such a name is
// never opened for writing.  The message then says so and names the file.
bool Names_Run_Input(std::string_view name, std::string* message = nullptr);

}  // namespace refine
