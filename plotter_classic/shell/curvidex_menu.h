// The main menu of curvidex and the states of its items and of the powder
// toolbar's browse buttons, kept in the state record and handed to the kit.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

#include "curvidex_params.h"
#include "korv_gui_records.h"
#include "korv_gui_resource.h"

namespace curvidex_classic {

// The main menu's number in the resource file.
inline constexpr int main_menu_id = 30001;
// Longest help line the status bar shows.
inline constexpr size_t menu_help_length = 128;

struct Menu_Counts {
  int items = 0, submenus = 0, separators = 0;
  int total() const { return items + submenus + separators; }
};
// Command items, submenu entries (the menu bar's included) and separators.
Menu_Counts count_menu_records(const korv::gui::Menu& menu);

// The main menu of the resource set with the items the settings give
// (910-913 the edit files, 917's help, 930-941 the user programs, 1134-1138
// the web sites, 1125 checked with help_files); their help lines go into
// set.strings, every help line cut to 128 characters.  The initial states
// of every item and submenu entry go into p.window.
korv::gui::Menu menu_definition(korv::gui::ResourceSet& set, curvidex_params& p, const std::string& pravelin_exe,
                                bool help_files);

// The no-data states after a reset.
void redefinition_menu_states(curvidex_params& p);
// The states that follow the loaded data and the plot.
void modification_menu_states(curvidex_params& p);
// Both, with the states handed to the kit's menu and toolbar.
void redefinition_menus(curvidex_params& p);
void modification_menus(curvidex_params& p);

// The items given enabled, every other item left as it is, and the states
// handed to the kit.
void enable_menu_items(curvidex_params& p, std::initializer_list<int> codes);
// The same for items greyed.
void grey_menu_items(curvidex_params& p, std::initializer_list<int> codes);

// Show or hide the twelve navigation buttons 2001-2012 (with the separator
// after them): shown when nav_buttons_shown was false, and the toggle flips.
void modif_powder_toolbar(curvidex_params& p);
// The same for one pair of browse buttons: "hkl" 2013/2014, "prf"
// 2015/2016, "dist" 2018/2019 (trailing blanks ignored; any other text
// does nothing).
void modif_toolbar(curvidex_params& p, std::string_view which);

// Hands the states to the kit: an item under a greyed submenu entry is
// greyed; toolbar states go to the powder toolbar's array when one is defined.
void apply_menu_states(const curvidex_params& p, int window = 0);

}  // namespace curvidex_classic
