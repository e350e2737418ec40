// Runs of the refinement program and of Pairdist from the plot: argument
// lists (no shell, no console wrapper lines), a wait that keeps the windows
// painted, and the profile file the run left loaded as a new profile.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace curvidex {

// True unless the control file is a multi-pattern job ("NPATT" in its first
// four lines) or a pure calculation (|job| 2 or 3 on the line after "!Job"
// within its first six lines).
bool Control_File_Needs_Data(const std::string& pcr_file);

// The refinement run: the refinement program as configured (a bare name
// found in the suite directory taken from there), the code and the data
// argument (when given); a console build (a name not beginning
// with "w") after the words of the console prefix and with "lprompt" last.
std::vector<std::string> Refinement_Arguments(const std::string& code, const std::string& data);
// The sequential run: suite directory / refinement program and the
// arguments of the sequential dialog, without console prefix or prompt word.
std::vector<std::string> Sequential_Run_Arguments(const std::vector<std::string>& arguments);

// Starts the sequential run and waits (its final prompt ends at once, the
// windows repaint meanwhile); nothing is loaded afterwards.  false with the
// message when the program could not be started (named with its setting)
// or ended with a non-zero status.
bool Run_Sequential_Refinement(const std::vector<std::string>& arguments, std::string& message);

// The Pairdist run: suite directory / Pairdist, the keyword file, "calcp".
std::vector<std::string> Pairdist_Arguments(const std::string& klf_file);

// A chosen ".new" control file: with yes (the question "Replace <code>.pcr
// by <name>?") it is copied over <code>.pcr.  Returns the code (the name before its last dot), "" when
// a copy failed (a box says why; both files are then as they were).
std::string Adopt_Control_File(const std::string& chosen, const std::function<bool(const std::string&)>& yes);

// Starts args and waits; then loads the first of profile_files written
// since the start as a new profile.  result 0 when loaded; -1 otherwise,
// with the message shown in an error box: the program not found (named
// with its setting), no profile file newer than the start ("PRF File not
// found"), a profile file that cannot be read ("Unknown PRF Format"), a full
// store.  A run ending with a non-zero status is told in a box of its own.
// set_titles: the plot's variable and axis titles are set from the profile
// file's variable once it has been read, before its outcome is examined.
void Run_And_Load_Profile(const std::vector<std::string>& args, const std::string& setting,
                          const std::vector<std::string>& profile_files, int& result, std::string& message,
                          bool set_titles = false);

// The names the run dialogs start from, kept for the run of the program:
// the last control file (its code and ".pcr") and the last data file.
extern std::string Last_Control_File, Last_Data_File;

// Run Pravelin: a control file chosen (its folder the working directory; a
// ".new" one adopted after a question), the data file found beside it or
// chosen when the job needs one, the refinement program run, and its
// <code>.prf (or <code>_1.prf) loaded as a new profile.  result 0 when
// loaded; -1 with the message ("Cancelled" after a cancelled dialog).
void Open_PCR_Profiles(int& result, std::string& message);

// Pairdist on the keyword file in its calculation mode, then <code>.prf
// loaded.  klf_file loses its folder.  result and message as above.
void Run_PDF_Calculation(std::string& klf_file, int& result, std::string& message);

}  // namespace curvidex
