// The two toolbars of the main window, the powder toolbar and the
// single-crystal toolbar: their buttons from the resource file, the states
// and tips the settings give, the swap between them and the REDO button.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "curvidex_params.h"
#include "korv_gui_callbacks.h"
#include "korv_gui_resource.h"

namespace curvidex_classic {

inline constexpr int powder_toolbar_id = 30101;
inline constexpr int single_crystal_toolbar_id = 30102;

// The toolbar arrays: the resource set's buttons and separators in order,
// with their start states (the navigation, browse, profile-fit and REDO
// buttons hidden on the powder toolbar; the user buttons shown when the
// settings use them) and the tips made from the settings.
std::vector<korv::gui::ToolbarItem> powder_toolbar_definition(const korv::gui::ResourceSet& set,
                                                              const curvidex_params& p,
                                                              const std::string& pravelin_exe,
                                                              int default_profile_format);
std::vector<korv::gui::ToolbarItem> single_crystal_toolbar_definition(const korv::gui::ResourceSet& set,
                                                                      const curvidex_params& p);
// Both arrays handed to the kit.
void define_toolbars(curvidex_params& p, const korv::gui::ResourceSet& set, const std::string& pravelin_exe,
                     int default_profile_format);

// Makes one of them the main window's toolbar.
void set_powder_toolbar(curvidex_params& p);
void set_single_crystal_toolbar(curvidex_params& p);

// The REDO button of the toolbar in use: shown with "REDO command: " and the
// command as its tip, or hidden (its tip kept) for a blank command.
void update_toolbar_redo(curvidex_params& p, std::string_view command);

}  // namespace curvidex_classic
