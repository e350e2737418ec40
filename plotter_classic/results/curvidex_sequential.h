// Results of sequential refinements in the plot: the .SEQ file of the
// refinement program (one curve per refined quantity, one point per
// refinement), the store reset and the standard-deviation arrays the
// sequential readers share.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "curvidex_macros.h"
#include "curvidex_params.h"
#include "curvidex_settings.h"

namespace curvidex_classic {

// What the selection dialog returns: OK, the ticked curves (one per new
// curve), the X choice and the X legend typed.
struct Seq_Selection {
  bool ok = false;
  std::vector<bool> ticked;
  bool file_order = false;
  std::string x_legend;
};

// The callbacks of the reader: the question whether background parameters
// are skipped (true: skip), the selection dialog over the new curves
// (first store index, their names, the SEQ file's name), and the settings
// reread of the store reset.
struct Seq_Io {
  Report_Sinks report;
  std::function<bool()> skip_background;
  std::function<Seq_Selection(const curvidex_params& p, int first, const std::vector<std::string>& names,
                              const std::string& file_name)>
      select_curves;
  std::function<void(curvidex_params& p)> reread_settings;  // read_curvidex_set and definition_couleurs
};

// The store reset of the sequential readers, done when no curve is held:
// the store reallocated with 1000 patterns of 1000 points, the settings read
// again, init_param; the directories, the file names, the X legend and the
// sequential flags are kept.  False when the store could not be allocated.
bool sequential_store_reset(curvidex_params& p, const Seq_Io& io);

// Allocates sigY (MaxPoints x Max_Patterns) and the two per-pattern flags
// when they are not sized for the store.
void sequential_sigma_arrays(curvidex_params& p);

// Reads files.seq_file_name: a curve per quantity after the curves held,
// its points the refinements in which the quantity appears, matched by its
// name (a refinement without it leaves a gap).  Result in command.read_ok
// and command.dialog_ok.
void lecture_seq_file(curvidex_params& p, const Seq_Io& io);

}  // namespace curvidex_classic
