// A run of records written to one unit that keeps the first failed iostat,
// for writers that report one status for a whole file or listing.
#pragma once

#include <span>
#include <string_view>

#include "korv_io_format.h"
#include "korv_io_units.h"

namespace korv::io {

struct Line_Writer {
  int unit = -1;
  int ios = io_ok;   // the first failed iostat of the run, io_ok while none failed
  bool off = false;  // nothing is written (no unit asked for, or its file did not open)

  // Writes one record.
  void put(std::string_view line);
  // Writes the records of one formatted write.
  void put_formatted(std::string_view format, std::span<const FmtArg> args);
  template <class... A>
  void put_fmt(std::string_view format, const A&... a) {
    if (off) return;
    keep(write_fmt(unit, format, a...));
  }
  // Takes the iostat of a write made by another routine on the same unit.
  void keep(int status) {
    if (ios == io_ok) ios = status;
  }
};

}  // namespace korv::io
