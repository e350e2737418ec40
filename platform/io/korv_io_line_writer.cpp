/*
 * Every write here is skipped while off is set; otherwise its status goes through keep.
 */
#include "korv_io_line_writer.h"

namespace korv::io {

void Line_Writer::put(std::string_view line) {
  if (off) return;
  keep(write_line(unit, line));
}

void Line_Writer::put_formatted(std::string_view format, std::span<const FmtArg> args) {
  if (off) return;
  keep(write_formatted(unit, format, args));
}

}  // namespace korv::io
