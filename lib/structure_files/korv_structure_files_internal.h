// korv_structure_files, helpers shared by the module's readers and writers
// (not for callers).
#pragma once

#include <string>
#include <string_view>

#include "korv_io_units.h"
#include "korv_string_utilities_basics.h"
#include "korv_text.h"

namespace korv::structure_files_detail {

// The unit for writing the file name: the unit (1..499, standard input and
// output excepted) already connected to it, closed here to be used again,
// else a free unit (get_logunit); -1 when there is none.  Never a fixed
// number that may belong to another file.
inline int unit_for_file(std::string_view name) {
  for (int u = 1; u <= 499; ++u)
    if (u != io::stdin_unit && u != io::stdout_unit && io::unit_connected(u) &&
        text_equal(trimmed(io::unit_name(u)), name)) {
      io::close_unit(u);
      return u;
    }
  int lun = -1;
  get_logunit(lun);
  return lun;
}

// " (line n)" for a message that names the file's line; empty for n < 1.
inline std::string at_line(int n) { return n > 0 ? " (line " + std::to_string(n) + ")" : std::string(); }

// The message of a reader whose cell the cell routine refused.
inline std::string cell_refused(int line, std::string_view crys_message) {
  return " => The cell parameters" + at_line(line) + " describe no cell:" + std::string(trimmed(crys_message));
}

}  // namespace korv::structure_files_detail
