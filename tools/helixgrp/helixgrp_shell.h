// Helixgrp's window: dialog 102 as the main window's content, the event
// loop, the output-file check box and the dispatch of its buttons to the
// views of helixgrp_views.
#pragma once

#include <string>

namespace helixgrp {

inline constexpr int main_dialog = 102;
inline constexpr int selection_dialog = 103;

// The program after its start: 0 at its end, 1 when its resources or the
// magnetic space-group database cannot be read.
int Helixgrp_Main(const std::string& resource_file);

}  // namespace helixgrp
