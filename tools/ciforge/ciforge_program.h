// Ciforge: a new control file of the refinement program from structure
// files, one phase per file (CIF, control-file phases, SHELX, keyword
// files), with default instrument, background and profile settings.
//
//   Ciforge FILE.cif [IRF-type [IRF-file]]
//   Ciforge LIST.buf [IRF-type [IRF-file]]
//   Ciforge -file INSTRUCTIONS.c2ctl
//
// The job is built in the refinement program's job model (refine::Job) and
// written by its control-file writer, under a temporary name renamed when
// whole: a run that fails leaves an older control file as it was.  A job
// named like a file the run reads (a buffer listing <stem>.pcr) is refused,
// nothing written.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace ciforge {

inline constexpr int Max_Phase_Files = 16;

// The run's phase list, source name and error pair (message of at most 180
// characters, trailing blanks removed when shown).
struct Ciforge_State_Type {
  std::vector<std::string> Phase_Files;  // at most Max_Phase_Files
  std::string Source_Name;               // instruction mode: the file's first line
  std::string Output_Code;               // control file written: Output_Code + ".pcr"
  bool Error = false;
  std::string Error_Message;
};
extern Ciforge_State_Type Ciforge_State;

// Reads a buffer file: one phase file per line (trailing blanks removed),
// each of which must exist; at most Max_Phase_Files are taken.  Writes a
// line per phase and the total to the screen unit.
void Read_Buffer_List(const std::string& file, int screen);

// Reads a converter instruction file (source, NPATT, the IRF_FILE and
// DAT_FILE blocks), makes the job model of its patterns with their settings
// and the job-wide ones, and sets the title and the output code.
void Read_Converter_Instructions(const std::string& file, int screen);

// The job model of a one-pattern job from a CIF or a buffer file: the
// output code is the stem, the data file stem.dat, every pattern's Res the
// IRF type, pattern 1's IRF file as given; stem.pcr is created empty (not
// over source, the IRF file or a phase file).
void Set_One_Pattern_Job(const std::string& stem, const std::string& title_name, int irf_type,
                         const std::string& irf_file, const std::string& source);

// Reads phase i from its file into the job model (cell, group, atoms after
// those of the phases before it).  Sets the error pair on failure.
void Extract_Phase(int i, const std::string& file);

// Scale and profile defaults of every phase slot in pattern n; reads the
// pattern's IRF file when its Res is not 0.  False when that read fails,
// with the reader's message in why.
bool Set_Profile_Defaults(int n, std::string& why);

// The whole run on the program's arguments; whole_line is the command line
// as one text (program name included), searched for "-file ".  Exit status
// 0 when the control file was written, 1 otherwise.  The caller waits for
// Enter afterwards.
int Run_Ciforge(const std::vector<std::string>& args, std::string_view whole_line, int screen);

}  // namespace ciforge
