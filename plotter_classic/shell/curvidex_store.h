// The dimensions of the pattern store (settings section "DIMENSIONS OF
// ARRAYS") and the allocation and release of the store and its work arrays.
#pragma once

#include <functional>
#include <string>

#include "curvidex_params.h"

namespace curvidex_classic {

// Where the dimensions came from, and the lines that were replaced.
struct Dimensions_Report {
  bool file_found = false;
  bool section_found = false;
  std::string notes;  // one line per dimension that took its default: "Max_Patterns = -3 -> 15"
};

// Reads the three dimensions from the settings file `settings_file_name`.
// No file: 15, 15000, 6000.  An unreadable file or no section: 15, 50000,
// 6000.  Each of the three lines after the title gives one dimension in
// order, the text between "=" and "!" read as an integer; a missing, blank,
// unreadable or non-positive value takes that dimension's default and is
// noted in the report (the caller logs it).
Dimensions_Report get_dimensions_arrays(Store_Dimensions& dims, const std::string& settings_file_name);

// Allocates every array of the store for the current dimensions (any held
// before is released first), X and Y zero, the program tables blank.
// Returns "" or the name of the array that could not be allocated.
std::string allocate_arrays(curvidex_params& p);

// Allocates the work arrays for the current dimensions (a re-sized store
// gets re-sized work arrays).  Returns "" or the failing array's name.
std::string allocate_tmp_arrays(curvidex_params& p);

// Releases every array of the store (the work arrays stay).
void deallocate_arrays(curvidex_params& p);

// The text of the allocation-failure box for an array.
std::string allocation_failure_text(const std::string& array_name);
inline constexpr const char* allocation_failure_title = "Curvidex message: memory allocation:";

// An array could not be allocated: the box naming it, then every array
// released.  The caller ends the program.
void write_err(curvidex_params& p, const std::string& array_name,
               const std::function<void(const std::string& title, const std::string& text)>& box);

}  // namespace curvidex_classic
