/*
 * Keeps the states of the menu items and browse buttons as a table in p.window and copies that
 * table to the kit. menu_definition fills the item states from the resource menu and the settings,
 * and it has to run first because it clears those already there. redefinition_menu_states writes
 * the no-data base, and modification_menu_states lays the data-dependent rules over it, where a
 * later rule may overwrite an earlier one. apply_menu_states then compares the table with what the
 * kit shows and sends the differences.
 */
#include "curvidex_menu.h"

#include <initializer_list>

#include "korv_gui_callbacks.h"
#include "korv_text.h"
#include "korv_gui_shell.h"

namespace curvidex_classic {

namespace {
constexpr int save_points_as_popup = 40409;  // "Save &as ..." of Points Selection
}  // namespace


namespace gui = korv::gui;

namespace {

// greyed and checked are separate bits, so 9 is a greyed item with a check mark. enabled is just
// the lack of the greyed bit and cannot be tested with &.
constexpr int enabled = 0, greyed = 1, checked = 8;

std::string trim_right(std::string_view s) { return std::string(korv::trimmed(s)); }

std::string left_trimmed(std::string_view s) {
  const size_t b = s.find_first_not_of(' ');
  // An empty or all-blank text has to be caught here, because substr with npos would throw.
  return b == std::string_view::npos ? std::string() : trim_right(s.substr(b));
}

// The submenu entries the program greys, by their texts.
struct Submenu_Text {
  Submenu which;
  const char* text;
};
// The match is exact, & and capitals included. If a text changes in the resource file alone, the
// items below it lose their link to the submenu.
constexpr Submenu_Text submenu_texts[] = {{Submenu::save_data_as, "save data as ..."},
                                          {Submenu::save_graphics_as, "save graphics &as"},
                                          {Submenu::export_graphics, "&Export graphics"},
                                          {Submenu::save_points_as, "Save &as ..."},
                                          {Submenu::smoothing, "&Smoothing"}};

// An entry with children counts once as a submenu, and its children add to the same totals. A
// childless entry with command 0 is a separator.
void count(const gui::Menu& menu, Menu_Counts& c) {
  for (const gui::MenuItem& m : menu) {
    if (!m.items.empty()) {
      ++c.submenus;
      count(m.items, c);
    } else if (m.command == 0) {
      ++c.separators;
    } else {
      ++c.items;
    }
  }
}

// Records the items' initial states and the submenu each sits in.
void note_items(const gui::Menu& menu, curvidex_params& p, int submenu) {
  for (const gui::MenuItem& m : menu) {
    if (!m.items.empty()) {
      // A nested submenu that is not in the table passes on the number of the one around it, so
      // its items still follow the nearest listed submenu.
      int inner = submenu;
      for (const Submenu_Text& t : submenu_texts)
        if (m.text == t.text) inner = static_cast<int>(t.which);
      note_items(m.items, p, inner);
    } else if (m.command != 0) {
      p.window.menu_item_state[m.command] = (m.enabled ? enabled : greyed) | (m.checked ? checked : 0);
      // Items outside the listed submenus get no entry, and apply_menu_states then goes by their
      // own state alone.
      if (submenu >= 0) p.window.submenu_of[m.command] = submenu;
    }
  }
}

// Searches depth first and passes over entries that have children, even if their command matches.
// The pointer leads into the given menu, so it must not be kept once the menu's vectors change.
gui::MenuItem* find_item(gui::Menu& menu, int command) {
  for (gui::MenuItem& m : menu) {
    if (m.command == command && m.items.empty()) return &m;
    if (gui::MenuItem* f = find_item(m.items, command)) return f;
  }
  return nullptr;
}

void set_item(gui::ResourceSet& set, gui::Menu& menu, int command, const std::string& text, const std::string& help) {
  if (gui::MenuItem* m = find_item(menu, command)) m->text = trim_right(text);
  // The help line is stored even when the menu has no such command. Trimming turns the "Edit " of
  // an unused slot into "Edit".
  set.strings[command] = trim_right(help);
}

// The state table's setters.
struct States {
  curvidex_params& p;
  // Replaces the whole value, check mark included, so a mark has to be set together with the state
  // or after it.
  void set(int code, int state) { p.window.menu_item_state[code] = state; }
  void on(std::initializer_list<int> codes) {
    for (int c : codes) set(c, enabled);
  }
  void off(std::initializer_list<int> codes) {
    for (int c : codes) set(c, greyed);
  }
  void range(int first, int last, int state) {
    for (int c = first; c <= last; ++c) set(c, state);
  }
  void either(int code, bool on_if) { set(code, on_if ? enabled : greyed); }
  // Leaves the states of the submenu's items alone; the two are combined in apply_menu_states.
  void sub(Submenu s, bool on_if) { p.window.submenu_enabled[static_cast<size_t>(s)] = on_if; }
  void fit_button(bool shown) { p.window.toolbar_state[612] = shown ? gui::tool_shown : gui::tool_hidden; }
};

void flip_buttons(curvidex_params& p, bool& toggle, std::initializer_list<int> keys) {
  // The state comes from the toggle before it flips: false gives tool_shown and leaves the toggle
  // true.
  const int state = toggle ? gui::tool_hidden : gui::tool_shown;
  for (int k : keys) p.window.toolbar_state[k] = state;
  toggle = !toggle;
}

}  // namespace

Menu_Counts count_menu_records(const gui::Menu& menu) {
  Menu_Counts c;
  count(menu, c);
  return c;
}

gui::Menu menu_definition(gui::ResourceSet& set, curvidex_params& p, const std::string& pravelin_exe,
                          bool help_files) {
  gui::Menu menu;
  // Works on a copy. Without a main menu in the set the copy stays empty, though the help lines
  // below are still stored.
  if (auto it = set.menus.find(main_menu_id); it != set.menus.end()) menu = it->second;
  const Pattern_Store_Type& st = p.store;
  for (int k = 1; k <= 4; ++k) {
    // The store counts from 1 and may hold fewer entries than the menu has slots. An unused slot
    // gets an empty text, so nothing from an earlier call stays behind.
    const bool given = k <= st.User_file_name.size();
    set_item(set, menu, 909 + k, given ? left_trimmed(st.User_file_extension(k)) : std::string(),
             "Edit " + (given ? trim_right(st.User_file_name(k)) : std::string()));
  }
  set.strings[917] = "Run " + trim_right(pravelin_exe) + " Rietveld program";
  for (int k = 1; k <= 12; ++k) {
    const bool given = k <= st.user_prog_name.size();
    set_item(set, menu, 929 + k, given ? st.user_prog_name(k).substr(0, 16) : std::string(),
             given ? st.user_progr_help(k).substr(0, 256) : std::string());
  }
  for (int k = 1; k <= 5; ++k) {
    const bool given = k <= st.web_site_name.size();
    set_item(set, menu, 1133 + k, given ? st.web_site_name(k).substr(0, 32) : std::string(),
             "Link to the " + (given ? st.web_site_comment(k).substr(0, 256) : std::string()));
  }
  if (gui::MenuItem* m = find_item(menu, 1125)) m->checked = help_files;
  // Runs once all help lines are built and covers the whole string table. A program help of 200
  // characters passes the 256 limit above and ends here at 128.
  for (auto& [id, text] : set.strings)
    if (text.size() > menu_help_length) text.resize(menu_help_length);
  // A later call starts from this edited menu, which works because the slots and the mark of 1125
  // are assigned afresh on each call.
  set.menus[main_menu_id] = menu;

  // Emptied before note_items, or codes no longer in the menu would keep their old states.
  // toolbar_state is not touched.
  p.window.menu_item_state.clear();
  p.window.submenu_of.clear();
  p.window.submenu_enabled = Window_State{}.submenu_enabled;
  note_items(menu, p, -1);
  return menu;
}

// The base for modification_menu_states. Some rules there can only switch an item on, such as
// those for 203 and 820, so the greying here is what takes it back. Items not listed, such as 101,
// keep their state.
void redefinition_menu_states(curvidex_params& p) {
  States s{p};
  s.on({110});
  s.off({113, 114, 116, 117});
  s.sub(Submenu::save_data_as, false);
  s.sub(Submenu::save_graphics_as, false);
  s.off({119, 120, 121, 122, 123, 125, 126});
  s.on({127, 128, 129});
  s.off({130, 132, 133, 134});
  s.off({201, 202, 203, 204, 205, 213, 216, 217, 218, 219, 207, 208, 209, 210, 211});
  s.off({306, 307, 308, 309, 310, 311, 316, 302, 303, 304, 305});
  s.off({401, 402, 403, 404, 405, 406, 407, 408, 409, 417, 418, 419, 411, 412, 413, 414, 415, 416});
  s.range(501, 512, greyed);
  s.on({513});
  s.off({601, 602, 603, 604, 605});
  s.sub(Submenu::smoothing, false);
  s.off({608, 609, 610, 611, 612, 613, 616, 617, 618, 619, 620, 626});
  s.fit_button(false);
  s.off({606, 607, 621, 622});
  s.range(701, 709, greyed);
  s.range(800, 807, greyed);
  s.off({821});
  s.range(808, 820, greyed);
}

void modification_menu_states(curvidex_params& p) {
  States s{p};
  const Plot_View_State_Type& v = p.state;
  const int n = v.selection.nb_patterns;
  const int on_screen = v.selection.nb_files_on_screen;
  const int xs = v.x.x_space;
  const bool two_theta = v.x.two_theta_data;
  const Data_Kind_State& k = v.kind;
  const bool micro = k.microstructure_plot;

  if (n >= 1) {  // 1
    s.on({115, 116, 117});
    s.sub(Submenu::save_data_as, true);
    s.sub(Submenu::save_graphics_as, true);
    s.on({127, 128, 129, 130});
    s.sub(Submenu::export_graphics, true);
    s.on({16385, 119, 120, 121, 122, 125, 126, 132, 133, 134});
    // Overrides the 117 just enabled: it needs a nonzero calc_pattern or exactly one file on
    // screen.
    s.either(117, v.selection.calc_pattern != 0 || on_screen == 1);
  }
  if (!(on_screen == 1 && two_theta && xs == 1)) s.off({121, 122});  // 2
  if (n > 1) s.on({113});                                            // 3
  if (v.modes.mouse_fit_mode) s.on({125, 126});                      // 4
  // Replaces the outcome of the rule for several patterns: with a sections file 113 depends on
  // exactly one selected section, whatever n is.
  if (k.sections_file) {                                             // 5
    s.on({114});
    s.either(113, v.modes.nb_selected_sections == 1);
  }
  if (n >= 1) {  // 6
    s.on({201, 202, 213});
    for (int c : {216, 217, 218, 219}) s.either(c, xs == 1);
  }
  if (n >= 2) {  // 7
    s.on({204, 207, 208, 209, 210});
    s.either(211, !(k.prf_file || k.fit_profile_file));
  }
  if (xs == 1 && two_theta) s.on({203});            // 8
  s.on({205});                                      // 9
  s.either(213, !(k.prf_file || k.sections_file));  // 10
  // Overrides the x_space condition given to 216 above, while 217 to 219 keep it. With x_space 3
  // and no prf_file, 216 is enabled and 217 greyed.
  s.either(216, !k.prf_file);                       // 11
  s.on({306, 307, 308, 309, 310, 311, 316, 302, 303, 304, 305});  // 12
  // A microstructure plot skips this block, so these items stay as the base left them.
  if (!micro) {                                                   // 13
    s.range(401, 409, enabled);
    s.sub(Submenu::save_points_as, true);
    s.range(411, 416, enabled);
    // Has to follow the range, which has just enabled 401.
    if (n != 1) s.off({401});
    s.either(402, k.prf_file);
    const bool list = v.modes.peak_list_active || v.modes.background_list_active;
    for (int c : {417, 418, 419}) s.either(c, list);
  }
  s.either(501, !k.prf_file);  // 14
  if (!micro) {                // 15
    s.range(502, 507, (k.sx_prf_file && !k.sx_intensity_plot) ? greyed : enabled);
    if (on_screen == 1 && two_theta) s.on({512, 513});
    if (on_screen != 1) s.off({512, 513});
  }
  if (k.whp_plot) {  // 16
    s.off({508});
    if (on_screen == 1) s.on({509});
    s.on({510});
    s.off({511});
  } else if (k.ass_plot) {
    s.on({508});
    s.off({509, 510});
    if (on_screen == 1) s.on({511});
  }
  if (!micro) {  // 17
    s.either(601, on_screen >= 2);
    s.either(603, on_screen >= 2);
    s.either(602, on_screen == 2);
    s.on({604, 608, 609});
    if (on_screen == 1) {
      s.on({605});
      s.sub(Submenu::smoothing, true);
      // With one file the tests above have greyed 601 to 603, and this enables them again. Two
      // files also leave all three enabled; three files leave 602 greyed.
      s.on({606, 607, 601, 602, 603, 604, 605});
      s.on({608, 609, 610, 611, 612, 616, 617, 618, 619, 620, 627});
      s.fit_button(true);
      // The item and the toolbar button of 612 go off together. x_space 3 keeps them for raw
      // powder data but loses them for other data.
      if (!(k.raw_powder_data || xs == 1 || xs == 6 || xs == 7)) {
        s.off({612});
        s.fit_button(false);
      }
      s.on({621, 622});
    } else {
      s.off({605});
      s.sub(Submenu::smoothing, false);
      s.off({610, 611, 612, 616, 617, 618, 619, 620, 627});
      s.fit_button(false);
      s.off({621, 622});
    }
    s.either(613, k.fit_profile_file || v.modes.mouse_fit_mode);
    s.off({626});
  } else {
    s.either(626, n == 1);
  }
  if (k.prf_file || k.jana_prf_file || k.rietan_pat_file) {  // 18
    s.range(701, 706, enabled);
    // The condition that enables 707 is the one that greys 502 to 507.
    s.either(707, k.sx_prf_file && !k.sx_intensity_plot);
    s.on({708, 709});
  }
  s.either(800, on_screen == 1 || k.profile_file_loaded);  // 19
  const Drawing_State& d = v.drawing;
  s.either(801, micro || k.profile_file_loaded || v.modes.peak_list_active || k.fit_profile_file ||
                    d.reflections_file_read);  // 20
  s.either(802, xs == 1 && two_theta && (k.profile_file_loaded || k.fit_profile_file || v.modes.peak_list_active));
  s.set(803, d.write_filenames ? checked : enabled);  // 22
  s.set(804, d.filenames_window ? checked : enabled);
  s.on({805, 806, 807, 821});  // 23
  s.range(808, 819, enabled);
  if (d.hkl_texts) s.on({820});  // 24
  // The Error bars item keeps its check mark while the bars are drawn.
  if (v.selection.error_bars) p.window.menu_item_state[213] |= checked;
}

void redefinition_menus(curvidex_params& p) {
  redefinition_menu_states(p);
  apply_menu_states(p, p.window.main_window);
}

void modification_menus(curvidex_params& p) {
  modification_menu_states(p);
  apply_menu_states(p, p.window.main_window);
}

void enable_menu_items(curvidex_params& p, std::initializer_list<int> codes) {
  // Assigning drops a check mark the item had. A code the menu lacks gets an entry too, which
  // apply_menu_states skips.
  for (int c : codes) p.window.menu_item_state[c] = enabled;
  apply_menu_states(p, p.window.main_window);
}

void grey_menu_items(curvidex_params& p, std::initializer_list<int> codes) {
  for (int c : codes) p.window.menu_item_state[c] = greyed;
  apply_menu_states(p, p.window.main_window);
}

void modif_powder_toolbar(curvidex_params& p) {
  flip_buttons(p, p.state.drawing.nav_buttons_shown,
               {2001, 2002, 2003, 2004, 2005, 2006, 2007, 2008, 2009, 2010, 2011, 2012, 0});
  apply_menu_states(p, p.window.main_window);
}

void modif_toolbar(curvidex_params& p, std::string_view which) {
  // The comparison is by case and on the whole word; an unknown word returns before a toggle or
  // the kit is touched.
  const std::string w = trim_right(which);
  Drawing_State& d = p.state.drawing;
  if (w == "hkl")
    flip_buttons(p, d.hkl_buttons_shown, {2013, 2014});
  else if (w == "prf")
    flip_buttons(p, d.prf_buttons_shown, {2015, 2016});
  else if (w == "dist")
    flip_buttons(p, d.dist_buttons_shown, {2018, 2019});
  else
    return;
  apply_menu_states(p, p.window.main_window);
}

void apply_menu_states(const curvidex_params& p, int window) {
  // The submenu of the points' files, created greyed, follows its items.
  if (const gui::MenuItem* save_as = gui::find_menu_item(save_points_as_popup, window)) {
    const bool on = p.window.submenu_enabled[static_cast<size_t>(Submenu::save_points_as)];
    if (save_as->enabled != on) gui::menu_set_enabled(save_points_as_popup, on, window);
  }
  for (const auto& [code, state] : p.window.menu_item_state) {
    // The submenu's greying goes into this copy, not the table. An item stored as 0 under a greyed
    // submenu is shown as 1, and gets its own state back once the submenu is enabled.
    int shown = state;
    if (auto it = p.window.submenu_of.find(code); it != p.window.submenu_of.end())
      if (!p.window.submenu_enabled[static_cast<size_t>(it->second)]) shown |= greyed;
    const gui::MenuItem* now = gui::find_menu_item(code, window);
    if (!now) continue;
    const bool on = (shown & greyed) == 0, mark = (shown & checked) != 0;
    if (now->enabled != on) gui::menu_set_enabled(code, on, window);
    if (now->checked != mark) gui::menu_set_checked(code, mark, window);
  }
  const int bar = p.window.powder_toolbar;
  if (bar == 0) return;
  const std::vector<gui::ToolbarItem> items = gui::toolbar_items(bar);
  for (size_t i = 0; i < items.size(); ++i) {
    const gui::ToolbarItem& t = items[i];
    int key = t.command;
    if (t.style == gui::ToolStyle::Separator) {  // the separator right after 2012 has key 0
      // The test for i == 0 comes first to keep items[i - 1] in range.
      if (i == 0 || items[i - 1].command != 2012) continue;
      key = 0;
    }
    auto it = p.window.toolbar_state.find(key);
    // The kit numbers the buttons from 1, hence i + 1. A button without an entry in toolbar_state
    // is left as it is.
    if (it != p.window.toolbar_state.end() && it->second != t.state)
      gui::toolbar_update(bar, static_cast<int>(i + 1), it->second, t.tooltip);
  }
}

}  // namespace curvidex_classic
