// fetchruns: a whole run, from the command line to the closing lines:
// instructions from the command line or an instruction file, numors read
// from a data folder (a mounted share counts as a folder), grouped, summed
// by the instrument-data library and written as pattern files, with the log
// fetchruns.log and the buffer file in the current folder.  Every file is
// written whole over an older one (the log once the run ends, and only
// when an instruction was read); none replaces a file the run reads.
#pragma once

#include <string>
#include <vector>

namespace fetchruns {

// args as main's argv (args[0] the program).  The exit status: 0 only after
// a normal end (help text included), 1 after any failure.
int Run_Fetchruns(const std::vector<std::string>& args);

// The name of a group's pattern file (without folder).  group_numor and
// group_temperature are those of the group's first numor.  With the
// temperature label, previous_label holds the label of the previous group
// (blank for the first): an equal label gets "p" appended; it is updated.
struct Retrieval_Settings;
std::string Group_File_Name(const Retrieval_Settings& s, int group, int group_numor, float group_temperature,
                            std::string& previous_label);

// Groups by temperature window dT: group(i) for the n temperatures; the
// number of groups, or -1 when a temperature belongs to no window.
int Temperature_Groups(const std::vector<float>& temperatures, float dT, std::vector<int>& group);

}  // namespace fetchruns
