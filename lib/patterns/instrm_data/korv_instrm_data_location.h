// korv_instrm_data, the instrument data base: its directories and the
// location of a numor by run number and instrument.
//
// Tree: <root><cycle folder>/<instrument>/[<instrument>_<d>/]<run text>, the
// cycle folder being the last three digits of the year (I4.4) and the cycle
// digit (year 2017, cycle 4: "174"), or "data" and "data-1" for the current
// cycles; a range sub-folder <instrument>_<second digit of the run text>
// for px5, px9, sc, sct, m3p and scm.  A run stored only compressed (".Z")
// is unpacked by the archiver into the temporary directory.  Paths use the
// platform's separator and directories end in it once set.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace korv {

// Directories of the module (texts of 512 characters, blank-padded).
extern std::string Data_Base_Directory;
extern std::string Temp_Directory;
extern std::string Instrm_Directory;
extern std::string Instrm_Geometry_Directory;
// Program and arguments that write the unpacked content of a compressed
// file to standard output; the file's path is added as the last argument.
// "7z e -y -so" when blank at the time of use.
extern std::string Archiver_Command;
extern bool Data_Base_Exists;
extern bool Temp_Directory_Exists;
extern bool Instrm_Directory_Exists;
extern bool Instrm_Geometry_Exists;

// The root used when KXTDATA is unset or blank: a setting of the
// installation (blank: no data base).
extern std::string Data_Base_Setting;

// The current year (four digits) as the backward search of the cycle
// folders and Get_Year_Cycle take it; the system clock unless replaced.
extern std::function<int()> Current_Year;

// The platform's path separator.
char Path_Separator();

// Set_Data_Base_From_Environment, then Set_Temp_Directory.
void Init_Data_Directories();

// Data_Base_Directory from KXTDATA, else Data_Base_Setting.
void Set_Data_Base_From_Environment();

// Temp_Directory from TEMP, TMP, USERPROFILE, TMPDIR, else the system's
// temporary directory.
void Set_Temp_Directory();

// Clears the error pair; a blank path leaves the root blank (paths then
// start with the cycle folder) and counts as existing.
void Set_Data_Base_Directory(std::string_view path);

// Instrm_Directory = working_dir, or <root><cycle folder>/<instrument>/
// with year and cycle, else <root>data/<instrument>/.  Clears the error
// pair; a missing directory is an error and leaves it blank.
void Set_Instrm_Directory(std::optional<std::string_view> working_dir = std::nullopt,
                          std::optional<std::string_view> instrument = std::nullopt,
                          std::optional<int> year = std::nullopt, std::optional<int> cycle = std::nullopt);

// Instrm_Geometry_Directory = path with a separator at its end (absent:
// blank, the current directory; a blank path gives the root).
void Set_Instrm_Geometry_Directory(std::optional<std::string_view> path = std::nullopt);

void Set_Archiver_Command(std::string_view command);

// The cycle folder of year and cycle (the year taken modulo 100).
std::string Cycle_Folder(int year, int cycle);

// The next cycle folder of the backward search: reset true starts at cycle
// 7 of the current year, false repeats the last one, absent steps one
// cycle back (cycle 1 to 7 of the year before, year 0 to 99).  Blank at
// year 72, where the search ends.
void Get_Year_Cycle(std::string& text, std::optional<bool> reset = std::nullopt);

// path = the numor file of run numor of the instrument: in the cycle folder
// of year and cycle when both are given (there also its ".Z"), then in
// "data", "data-1", then in the cycle folders from the current year back
// (each also compressed).  A compressed copy is unpacked into a new file of
// the temporary directory, which path then names; source = the file found
// in the data base.  Blank path: not found.  Clears the error pair; an
// instrument folder that is ".." or holds a separator or a control
// character, and an archiver that fails or writes nothing, are errors
// (path blank).
void Locate_Numor_File(int numor, std::string_view instrument, std::string& path,
                       std::optional<int> year = std::nullopt, std::optional<int> cycle = std::nullopt,
                       std::string* source = nullptr);

}  // namespace korv
