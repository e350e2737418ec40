// Units on a device of the caller's (a console window), and the standard
// units connected to their streams again.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "korv_io_units.h"

namespace korv::io {

// Connects unit to a device of the caller's (a console window): read gives
// the next record with an iostat (io_end once no more can come), write
// takes one record; text written without ending the record is held until
// the record ends (or the unit closes).  An empty function refuses that
// direction (io_wrong_direction, io_write_error).
struct UnitDevice {
  std::string name;
  std::function<int(std::string& line)> read;
  std::function<int(std::string_view line)> write;
};
int open_unit_device(int unit, UnitDevice device);

// Connects unit 0, 5 or 6 to its standard stream again (io_bad_unit for others).
int reconnect_standard_unit(int unit);

}  // namespace korv::io
