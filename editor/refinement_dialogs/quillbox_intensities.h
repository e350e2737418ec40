// The integrated-intensities dialog of a phase in a pattern (194): the cell
// parameters (no codes), the scale factors Sc1-Sc6 and the extinction
// parameters Ext1-Ext7 with their codes.  OK reads every cell first and
// stores them together; a cell without a number stores nothing and the
// dialog stays open.
#pragma once

namespace quillbox {

void Integrated_Intensities_Dialog(int phase, int pattern);

}  // namespace quillbox
