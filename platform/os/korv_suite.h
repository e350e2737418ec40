// The suite directory: the folder of the programs, their tables and data
// files, Help, Html and Docs.  PRAVELIN names it; without PRAVELIN it is the
// folder of the running program's executable, or that folder's parent, when
// it holds the marker file suite_marker_name (an installed suite, or the
// build's <build>/suite, carries one).
#pragma once

#include <string>
#include <string_view>

namespace korv::os {

inline constexpr std::string_view suite_marker_name = "korv_suite.txt";

// Whether folder holds the marker file.
bool is_suite_directory(std::string_view folder);
// The suite directory of an executable at exe (a resolved path): its folder
// or that folder's parent, the first holding the marker; blank for neither.
std::string suite_directory_of_executable(std::string_view exe);
// PRAVELIN when set and not blank, else the suite directory of the running
// executable (blank when there is none).
std::string suite_directory();
// Sets PRAVELIN to the executable's suite directory when PRAVELIN is unset
// or blank and there is one, so that the program and every program it starts
// read the suite's files.  True when PRAVELIN names a folder afterwards.
bool adopt_suite_directory();

}  // namespace korv::os
