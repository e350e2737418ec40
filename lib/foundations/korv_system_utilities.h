// korv_system_utilities: directory test and the date-and-time stamp.
//
// The module keeps no state and reports no errors.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace korv {

// True when the file system has a directory of that name.  The trimmed name
// (cut to 512 characters) ends with a separator, '/' or '\\', or gets the
// platform's; a blank name is false without asking the file system.
bool directory_exists(std::string_view dirname);

// Reads the local date and time once.  With lun: writes an empty line, then
// " => Date: dd/mm/yyyy  Time: hh:mm:ss.sss" to unit lun.  With dtim:
// dtim = "#   Date: dd/mm/yyyy  Time: hh:mm:ss.sss", cut or padded to the
// length dtim has.
void write_date_time(std::optional<int> lun = std::nullopt, std::string* dtim = nullptr);

namespace detail {
// "dd/mm/yyyy" and "hh:mm:ss.sss" of a broken-down local time.
std::string date_text(int year, int month, int day);
std::string time_text(int hour, int minute, int second, int millisecond);
}  // namespace detail

}  // namespace korv
