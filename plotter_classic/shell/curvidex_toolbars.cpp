/*
 * Builds the item lists of the two main window toolbars from the resource set, hands them to the
 * GUI kit, and keeps the REDO button in step with the last command. Both lists come from one
 * template that asks a start-state function and a tip function for each button. define_toolbars
 * must run before a toolbar can be put in use, as it records the ids; an id of 0 means no toolbar.
 * The flag powder_toolbar_current then decides which toolbar an update of REDO goes to.
 */
#include "curvidex_toolbars.h"

#include "korv_text.h"

namespace curvidex_classic {

namespace gui = korv::gui;

namespace {

// Also the base of the user buttons: code 2023 + k belongs to slot k, so 2024 to 2028 are slots 1
// to 5.
constexpr int redo_code = 2023;

std::string trim_right(std::string_view s) { return std::string(korv::trimmed(s)); }

bool starts_hidden_on_powder(int code) {
  return (code >= 2001 && code <= 2016) || code == 2018 || code == 2019 || code == 612 || code == redo_code;
}

// The array of a resource toolbar; start(code) gives a button's start state
// and tip(code, tip) its tip; a separator takes the start state of the
// button before it as start(-code).
template <class Start, class Tip>
std::vector<gui::ToolbarItem> items_of(const gui::ResourceSet& set, int id, Start start, Tip tip) {
  std::vector<gui::ToolbarItem> items;
  const auto it = set.toolbars.find(id);
  // An id the resource set does not hold gives an empty list.
  if (it == set.toolbars.end()) return items;
  for (const gui::ToolbarButton& b : it->second.buttons) {
    gui::ToolbarItem t;
    if (b.command == 0) {
      t.style = gui::ToolStyle::Separator;
      // After button 2012 this asks start(-2012). A separator keeps command 0, so one that comes
      // first or follows another separator asks start(0).
      t.state = start(items.empty() ? 0 : -items.back().command);
    } else {
      t.bitmap = b.image;
      t.command = b.command;
      t.state = start(b.command);
      t.tooltip = trim_right(tip(b.command, b.tip)).substr(0, 128);
    }
    items.push_back(std::move(t));
  }
  return items;
}

int user_button_state(const curvidex_params& p, int code) {
  const int k = code - redo_code;
  // The size is checked before the 1-based access; the callers pass only codes above redo_code, so
  // k is at least 1.
  return k <= p.store.link_exe_log.size() && p.store.link_exe_log(k) != 0 ? gui::tool_shown : gui::tool_hidden;
}

std::string user_button_tip(const curvidex_params& p, int code, const std::string& tip) {
  const int k = code - redo_code;
  // Codes outside the five user buttons keep the tip of the resource file, which lets both
  // toolbars send their other buttons through here. A user button takes its tip from the settings
  // alone, or an empty one without a slot.
  if (k < 1 || k > 5) return tip;
  return k <= p.store.link_exe_help.size() ? p.store.link_exe_help(k) : std::string();
}

}  // namespace

std::vector<gui::ToolbarItem> powder_toolbar_definition(const gui::ResourceSet& set, const curvidex_params& p,
                                                        const std::string& pravelin_exe,
                                                        int default_profile_format) {
  // A format other than these two leaves the name empty, and the three .PRF buttons below then get
  // an empty tip.
  const char* program = default_profile_format == 101 ? "Pravelin" : default_profile_format == 102 ? "Jana2000/Jana2006" : "";
  return items_of(
      set, powder_toolbar_id,
      [&p](int code) {
        if (code == -2012) return gui::tool_hidden;  // the separator after the navigation buttons
        if (code > redo_code && code <= redo_code + 5) return user_button_state(p, code);
        // The other separators come in as 0 or a negative code, match none of the hidden codes and
        // so are shown.
        return starts_hidden_on_powder(code) ? gui::tool_hidden : gui::tool_shown;
      },
      [&](int code, const std::string& tip) {
        const bool named = *program != '\0';
        switch (code) {
          case 917: return "Run " + trim_right(pravelin_exe) + " Rietveld program";
          case 2017: return named ? std::string("Open a ") + program + " .PRF file" : std::string();
          case 2015:
            return named ? std::string("Display previous ") + program + " .PRF file present in folder" : std::string();
          case 2016:
            return named ? std::string("Display next ") + program + " .PRF file present in folder" : std::string();
          default: return user_button_tip(p, code, tip);
        }
      });
}

std::vector<gui::ToolbarItem> single_crystal_toolbar_definition(const gui::ResourceSet& set,
                                                                const curvidex_params& p) {
  return items_of(
      set, single_crystal_toolbar_id,
      [&p](int code) {
        if (code <= 0) return gui::tool_shown;
        if (code > redo_code && code <= redo_code + 5) return user_button_state(p, code);
        // Only REDO starts hidden among the fixed buttons, so 612 is shown here although it is
        // hidden on the powder toolbar.
        return code == redo_code ? gui::tool_hidden : gui::tool_shown;
      },
      [&p](int code, const std::string& tip) { return user_button_tip(p, code, tip); });
}

void define_toolbars(curvidex_params& p, const gui::ResourceSet& set, const std::string& pravelin_exe,
                     int default_profile_format) {
  const std::vector<gui::ToolbarItem> powder_toolbar_items =
      powder_toolbar_definition(set, p, pravelin_exe, default_profile_format);
  const std::vector<gui::ToolbarItem> single_crystal_toolbar_items = single_crystal_toolbar_definition(set, p);
  // The id is recorded only when the kit accepts the definition; otherwise the old value stays.
  if (gui::toolbar_define(powder_toolbar_id, powder_toolbar_items)) p.window.powder_toolbar = powder_toolbar_id;
  if (gui::toolbar_define(single_crystal_toolbar_id, single_crystal_toolbar_items))
    p.window.single_crystal_toolbar = single_crystal_toolbar_id;
}

void set_powder_toolbar(curvidex_params& p) {
  if (p.window.powder_toolbar != 0) gui::toolbar_use(p.window.main_window, p.window.powder_toolbar);
  // Set even when no toolbar is defined, since the flag tells which of the two is meant and not
  // whether one is shown.
  p.window.powder_toolbar_current = true;
}

void set_single_crystal_toolbar(curvidex_params& p) {
  if (p.window.single_crystal_toolbar != 0) gui::toolbar_use(p.window.main_window, p.window.single_crystal_toolbar);
  p.window.powder_toolbar_current = false;
}

void update_toolbar_redo(curvidex_params& p, std::string_view command) {
  const int bar = p.window.powder_toolbar_current ? p.window.powder_toolbar : p.window.single_crystal_toolbar;
  if (bar == 0) return;
  const std::vector<gui::ToolbarItem> items = gui::toolbar_items(bar);
  for (size_t i = 0; i < items.size(); ++i) {
    // Found by its code, as the button stands at a different position on each toolbar.
    if (items[i].command != redo_code) continue;
    const bool given = command.find_first_not_of(' ') != std::string_view::npos;
    // The prefix takes 14 characters, which leaves 114 for the command within the limit of 128.
    const std::string tip = given ? ("REDO command: " + trim_right(command)).substr(0, 128) : items[i].tooltip;
    // The kit counts positions from 1, the loop from 0.
    gui::toolbar_update(bar, static_cast<int>(i + 1), given ? gui::tool_shown : gui::tool_hidden, tip);
    // Only the powder toolbar has its state noted in toolbar_state; an update of the other one
    // leaves that entry alone.
    if (bar == p.window.powder_toolbar) p.window.toolbar_state[redo_code] = given ? gui::tool_shown : gui::tool_hidden;
    return;
  }
}

}  // namespace curvidex_classic
