// Control-file (.pcr) reader and writer of the refinement program: the file's
// head, job lines, file names, output flags, instrument lines, cycles and
// ranges, background points, excluded regions, additional scattering
// factors, the number of refined parameters and the per-pattern zero-shift,
// microabsorption, added-background and background blocks.  The phases and
// the file's tail are read and written by the stages of Pcr_Hooks.
//
// The reader fills the job model (refine::Job, Run_Dimensions.NPATT) and the
// reader-owned items of each pattern record (its Pcr); it reports through FindFMT_Error_Code
// and FindFMT_Messages (100 for its own checks, -2 for an unreadable first
// line).  The writer writes exactly what the reader reads: a file written and
// read back gives the same model, and written again the same bytes.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "korv_arrays.h"
#include "refine_job_model.h"

namespace refine {

inline constexpr int Max_Bkg_Coefficients = 24;  // slots 14 .. 37
inline constexpr int Echo_Unit_Number = 111;
// Columns the reader keeps of a phase command line; the rest is cut.
inline constexpr int Control_Line_Columns = 132;


// Job-wide state of the reader and writer.
struct Pcr_State_Type {
  float Current_Global_Chi2 = 0.0f;  // the run's current global chi2 (Bragg contribution), 0: none
  bool Convergence_Test = false;     // switched on by every reading
};
extern Pcr_State_Type Pcr_State;

// The neighbouring stages the reader and writer call.  Each default is the
// one this program has (the run arrays) or a named stub that records its
// call in Pcr_Stub_Calls.
struct Pcr_Hooks {
  // Releases and re-creates the run arrays for Run_Dimensions.NPATT patterns
  // (default: Deallocate_Run_Arrays, Read_Dimension_File, Allocate_Run_Arrays).
  std::function<void()> Size_Run_Arrays;
  std::function<void()> Allocate_SA_Pattern;
  std::function<void()> Reset_Model_Data;
  std::function<void(int pattern)> Read_Instrument_Resolution;
  std::function<void(int pattern)> Read_Laue_Block;   // instrument block of a Laue pattern
  std::function<void(int pattern, std::vector<std::string>& out)> Write_Laue_Block;
  std::function<void()> Read_Control_File_Body;        // phases and the file's tail
  std::function<void(std::vector<std::string>& out)> Write_Control_File_Body;
  std::function<void(int phase, int pattern)> Apply_Cell_Constraints;
  std::function<void(bool report)> Set_Phase_Symmetry_Codes;
  std::function<void()> Encode_Codewords;
};
extern std::vector<std::string> Pcr_Stub_Calls;
Pcr_Hooks Default_Pcr_Hooks();
extern Pcr_Hooks Control_File_Hooks;  // what Read/Write_Control_File call

// Removes the temporary files of an interrupted Write_Control_File: the
// hidden ".code.pcr.<pid>-<n>.tmp" (".new") of a writer no longer running,
// and code.pcr.tmp, code.new.tmp of older versions; the reader calls it
// first.
void Remove_Leftover_Temporary_Files();

// Reads the control file from unit 1 (opened by the run driver).
void Read_Control_File(std::optional<int> reader_flag = std::nullopt);

// Writes the job back: over the control file when Pcr is 1, else as the
// control-file code followed by ".new" (Pcr 0: nothing).  The file is
// written under a temporary name in the same directory and then renamed.
// A value too wide for its I or F field is written whole after a blank.  A
// command line that would not read back whole (First_Cut_Command_Line), a
// real that is not a finite number or two numbers run together is refused:
// nothing is written (the old file stays), and the error (code 100) names
// the line.
void Write_Control_File();

// The lines Write_Control_File writes (the whole file), with the codewords
// encoded; the model is left as it was (decoded codewords stay decoded).
// A value too wide for its field is written as stars unless
// Control_File_Values_Whole is set (the run and the editor set it).
std::vector<std::string> Control_File_Lines();

// Set while the run writes its control file: a value too wide for its I or
// F field is written whole after a blank, so that the file reads back.
extern bool Control_File_Values_Whole;
struct Control_File_Values_Whole_Scope {
  bool was = Control_File_Values_Whole;
  Control_File_Values_Whole_Scope() { Control_File_Values_Whole = true; }
  ~Control_File_Values_Whole_Scope() { Control_File_Values_Whole = was; }
  Control_File_Values_Whole_Scope(const Control_File_Values_Whole_Scope&) = delete;
  Control_File_Values_Whole_Scope& operator=(const Control_File_Values_Whole_Scope&) = delete;
};

// 1-based number of the first command line of lines (after a "COMMANDS"
// line, up to the next line starting "END") whose text passes
// Control_Line_Columns, which the reader would cut; 0 for none.  A MAGDOM
// line whose colon stands too far right for the values written after it is
// such a line: the file has no continuation of a command line.
size_t First_Cut_Command_Line(const std::vector<std::string>& lines);

// The final output's choice of the new control file: true (and Pcr set to 2)
// when Pcr is neither 0 nor 2, |Cry| < 2, every included pattern has |Job|
// <= 1 or Job 4, the run is not part of a sequential series, and the final
// global chi2 is at least 1.2 times the one recorded in the file's head.
bool Apply_New_Control_File_Rule(float final_chi2);

// The optional VARY and FIX lines after a pattern's instrument line.
void Read_Pattern_Vary_Fix(int& pattern);

// A file name split at the last "." after the last directory separator:
// name and extension (with its point, cut to 6 characters).
void Split_File_Name(std::string_view text, std::string& name, std::string& ext);

// The next data file of a numbered series (prefix "_" number "." ext): the
// name with the smallest larger number of the same width that exists, found
// by one listing of the directory; the name itself when there is none.
std::string Next_Series_File(std::string_view name, std::string_view ext);

}  // namespace refine
