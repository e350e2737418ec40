// The summary of a sequential refinement (.seq) in the generic graphics
// window: one block a refinement, one point a block.  Dialog 175 chooses the
// abscissa, the curves and how they are drawn.
#pragma once

#include <string>
#include <string_view>

#include "curvidex_generic_model.h"

namespace curvidex {

// The first block's counts and the blocks found in the lines held by g.
struct Seq_Layout {
  int numpar = 0, npatt = 0, nphase = 0;
};

// Steps 1-6 of the reading: the lines (read anew, or those held), the
// blocks, the title when blank, the counts, the quantity names and fresh
// selections (quantity 1 the abscissa).  Blocks that end before their last
// parameter line (a run still writing) are left out.  False with the message.
bool Scan_SEQ(std::string_view name, bool read_anew, Generic_Graph_Type& g, Seq_Layout& layout, std::string& message);

// Steps 8-11: the curves from the selections and the kind ("polyl",
// "histo" or "polar").  No ticked abscissa takes quantity 1; no ticked
// curve takes quantity 4; past 40 ticks the first 40.
void Fill_SEQ_Curves(Generic_Graph_Type& g, const Seq_Layout& layout);

// Dialog 175 on g's title, legends, names and selections; false when cancelled.
bool SEQ_Selection_Dialog(Generic_Graph_Type& g);

// Reads the file (read_anew false: the lines held), runs the dialog and
// fills the model; failure 1 after an error box or a cancel, 0 on success.
// The model changes only on success.
void Read_SEQ_File(std::string_view name, bool read_anew, int& failure);

}  // namespace curvidex
