// groupcalc's window: dialog 102 as the main window's content, the event
// loop and the dispatch of its buttons to the views of groupcalc_views.
#pragma once

#include <string>

namespace groupcalc {

inline constexpr int main_dialog = 102;

int Groupcalc_Main(const std::string& resource_file);

}  // namespace groupcalc
