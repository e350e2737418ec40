// The dynamic change of the first cell (dialog 115, modeless): a field, a
// slider and a "Fine" box for each parameter, coupled by the crystal system
// of the job's group, the cell and its axes rebuilt at every move while the
// points stay where they are.
#pragma once

#include <string>

#include "korv_arrays.h"
#include "korv_gui.h"

namespace recipscope {

struct Dynamic_Cell_Type {
  korv::Vec<float, 6> dyn_cell{}, dyn_cell_ref{}, dyn_cell_range{};
  std::string dyn_crystal_system;
};

extern Dynamic_Cell_Type Dynamic_Cell;

void Dynamic_Cell_Dialog();
void Init_Dynamic_Cell();
void Set_Dynamic_Cell_States();
void Put_Dynamic_Cell_Fields();
// Adopts a typed group, reads the six values, applies the crystal system's
// rules and rebuilds the first cell and the axes; a cell the cell module
// refuses is shown with its message and the old one kept.
void Apply_Dynamic_Cell();

// Sliders, "Fine" boxes and the group field of dialog 115.  True when the
// 3-D view is to be redrawn.
bool Dynamic_Cell_Event(const korv::gui::Message& m);

}  // namespace recipscope
