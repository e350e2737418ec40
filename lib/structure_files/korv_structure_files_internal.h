// korv_structure_files, helpers shared by the module's writers (not for
// callers).
#pragma once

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

}  // namespace korv::structure_files_detail
