/*
 * Checks the main menu of the resource file and the state table built from it, up to what the kit
 * shows. The fixture parses the resource file and prepares the parameters for each test, so the
 * tests share no parameters. The tests cover the menu's records, the items filled from the
 * settings, the rules for loaded data and the toolbar toggles. The last one opens a window on the
 * recording backend and compares the table with the kit's own menu.
 */
#include "curvidex_menu.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <set>
#include <vector>

#include "curvidex_store.h"
#include "korv_gui.h"

namespace curvidex_menu_test {

using namespace curvidex_classic;
namespace gui = korv::gui;

// Keeps duplicates on purpose, so that a caller can compare the number of codes with the size of a
// set.
void collect(const gui::Menu& m, std::vector<int>& codes) {
  for (const gui::MenuItem& i : m) {
    if (!i.items.empty())
      collect(i.items, codes);
    else if (i.command != 0)
      codes.push_back(i.command);
  }
}

// Matches childless items only, as the menu code's own search does. The pointer leads into the
// given menu and is good only while that menu lives.
const gui::MenuItem* find(const gui::Menu& m, int code) {
  for (const gui::MenuItem& i : m) {
    if (i.items.empty() && i.command == code) return &i;
    if (const gui::MenuItem* f = find(i.items, code)) return f;
  }
  return nullptr;
}

// Both ends of a range belong to it: {101, 103} gives 101, 102 and 103.
std::set<int> codes_from(std::initializer_list<std::pair<int, int>> ranges) {
  std::set<int> s;
  for (auto [a, b] : ranges)
    for (int c = a; c <= b; ++c) s.insert(c);
  return s;
}

struct CurvidexMenu : ::testing::Test {
  gui::ResourceSet set;
  curvidex_params p;
  void SetUp() override {
    std::string error;
    // A failed ASSERT ends SetUp, and the test body is then not run; TearDown still is.
    ASSERT_TRUE(gui::resource_parse(korv_menu_text(), "curvidex.res", set, error)) << error;
    ASSERT_EQ(allocate_arrays(p), "");
    init_param(p, [](const char*) { return std::string(); });
  }
  // Runs after each test, also after those that never called init_gui, so a window or resource set
  // in use does not reach the next test.
  void TearDown() override {
    gui::finish_gui();
    gui::resource_use(gui::ResourceSet{});
  }
  static std::string korv_menu_text() {
    // Read as binary so that the parser gets the bytes of the file unchanged. The path is a macro
    // that the build has to define.
    std::ifstream in(CURVIDEX_CLASSIC_RES, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  // at() throws for a code without an entry, so a missing item fails the test, where operator[]
  // would add it as 0, which means enabled.
  int state(int code) { return p.window.menu_item_state.at(code); }
};

// The menu of the resource file: its records, and every code in the menu its
// group of codes names.
TEST_F(CurvidexMenu, TheMainMenuHoldsItsRecordsAndCodes) {
  // Has to be an ASSERT, because the lookup below would throw without the menu.
  ASSERT_EQ(set.menus.count(main_menu_id), 1u);
  const gui::Menu& menu = set.menus.at(main_menu_id);
  const Menu_Counts c = count_menu_records(menu);
  EXPECT_EQ(c.items, 243);
  EXPECT_EQ(c.submenus, 34);
  EXPECT_EQ(c.separators, 32);
  EXPECT_EQ(c.total(), 309);
  // Stops the test on another size, since the loop indexes bar and groups by the menu's position.
  ASSERT_EQ(menu.size(), 11u);
  const std::vector<std::string> bar = {"&File", "&Plot", "&Options", "Points &Selection", "&X space", "&Calculations",
                                        "&Rietveld plot options", "&Text", "&External applications", "&Tools", "&Help"};
  // In the order of bar. 16385 lies outside the File menu's ranges and is added by hand.
  const std::vector<std::set<int>> groups = {
      [] {
        std::set<int> s = codes_from({{101, 103}, {105, 117}, {119, 123}, {125, 130}, {132, 134}});
        s.insert(16385);
        return s;
      }(),
      codes_from({{201, 205}, {207, 213}, {216, 220}}),
      codes_from({{302, 316}}),
      codes_from({{401, 409}, {411, 419}}),
      codes_from({{501, 513}}),
      codes_from({{601, 627}}),
      codes_from({{701, 709}}),
      codes_from({{800, 821}}),
      codes_from({{901, 917}, {923, 949}}),
      codes_from({{1001, 1009}}),
      codes_from({{1101, 1130}, {1132, 1139}})};
  std::set<int> all;
  size_t total = 0;
  for (size_t k = 0; k < menu.size(); ++k) {
    EXPECT_EQ(menu[k].text, bar[k]);
    std::vector<int> codes;
    collect(menu[k].items, codes);
    total += codes.size();
    all.insert(codes.begin(), codes.end());
    EXPECT_EQ(std::set<int>(codes.begin(), codes.end()), groups[k]) << bar[k];
  }
  // total counts a code once for each item and the set once overall, so the two differ as soon as
  // two items share a code, even across menus.
  EXPECT_EQ(total, all.size()) << "a code on two items";
  EXPECT_EQ(menu[0].items.back().command, 16385);
  EXPECT_EQ(menu[0].items.back().text, "E&xit");
  // Every command item has its help line but the ones the settings give.
  for (int code : all) {
    const bool from_settings = (code >= 910 && code <= 913) || (code >= 930 && code <= 941) ||
                               (code >= 1134 && code <= 1138) || code == 917;
    if (!from_settings) {
      // operator[] adds an empty text for a code without a help line, so a missing line fails just
      // like an empty one.
      EXPECT_FALSE(set.strings[code].empty()) << code;
    }
  }
  EXPECT_EQ(set.strings.at(501), "Enter wavelength (\xC3\x85)");
}

TEST_F(CurvidexMenu, ItemsBuiltFromTheSettings) {
  const char* users[] = {"Cellpad-local", "graphmill", "An overlong program label"};
  // Fills three of the twelve program slots, 930 to 932; the loop over 933 to 941 checks that the
  // rest come out empty.
  for (int k = 1; k <= 3; ++k) {
    p.store.user_prog_name(k) = users[k - 1];
    p.store.user_progr_help(k) = std::string(k == 1 ? 200 : 10, 'h');
  }
  p.store.web_site_name(2) = "Lattice Notes Archive";
  p.store.web_site_comment(2) = "LNA web site";
  // The trailing blanks of the program name must not show up in the help line of 917.
  const gui::Menu menu = menu_definition(set, p, "wpv2k   ", true);
  EXPECT_EQ(find(menu, 930)->text, "Cellpad-local");
  EXPECT_EQ(find(menu, 932)->text, "An overlong prog");  // 16 characters
  for (int c = 933; c <= 941; ++c) EXPECT_EQ(find(menu, c)->text, "") << c;
  // The 200 characters stored for the first program are under its limit of 256, so it is the final
  // cut to 128 that shows here.
  EXPECT_EQ(set.strings.at(930).size(), menu_help_length);
  EXPECT_EQ(set.strings.at(931), std::string(10, 'h'));
  // No EDIT FILES section: four empty items right after the SAT item.
  for (int c = 910; c <= 913; ++c) {
    EXPECT_EQ(find(menu, c)->text, "");
    EXPECT_EQ(set.strings.at(c), "Edit");
  }
  EXPECT_EQ(find(menu, 1135)->text, "Lattice Notes Archive");
  EXPECT_EQ(set.strings.at(1135), "Link to the LNA web site");
  EXPECT_EQ(set.strings.at(917), "Run wpv2k Rietveld program");
  EXPECT_TRUE(find(menu, 1125)->checked);
  // 8 is the check mark without the greyed bit: the item is enabled and checked.
  EXPECT_EQ(state(1125), 8);
  EXPECT_EQ(state(113), 1);  // greyed at creation
  EXPECT_EQ(state(101), 0);
  EXPECT_FALSE(p.window.submenu_enabled[static_cast<size_t>(Submenu::save_points_as)]);
  EXPECT_EQ(p.window.submenu_of.at(411), static_cast<int>(Submenu::save_points_as));
  EXPECT_EQ(p.window.submenu_of.at(606), static_cast<int>(Submenu::smoothing));
  EXPECT_EQ(p.window.submenu_of.count(101), 0u);
  // The set now holds the menu with 1125 checked, so this shows that a second call takes the mark
  // off again. The temporary menu lives until the whole expression is done, which covers the use
  // of the pointer.
  EXPECT_FALSE(find(menu_definition(set, p, "wpv2k", false), 1125)->checked);
}

// Gives both counts the same value, so a case built with it does not tell a rule on nb_patterns
// from one on nb_files_on_screen.
void files_on_screen(curvidex_params& q, int n) {
  q.state.selection.nb_patterns = n;
  q.state.selection.nb_files_on_screen = n;
}

// The rules of the data-dependent states, by the state they start from.
TEST_F(CurvidexMenu, StatesFollowTheLoadedData) {
  // Gives the table an entry for each command item in the menu; state() would throw for a code
  // without one.
  menu_definition(set, p, "wpv2k", false);
  // The lists stand for exact values, 0 for enabled and 1 for greyed, so a checked item such as
  // 803 cannot go into either. setup is a plain function pointer, so its lambdas cannot capture.
  struct Case {
    const char* what;
    void (*setup)(curvidex_params&);
    std::vector<int> enabled, greyed;
    int fit_button;  // 4 shown, 8 hidden
  };
  const Case cases[] = {
      // The (hkl) indices font goes with the (hkl) texts only.
      {"reflection indices written",
       [](curvidex_params& q) {
         files_on_screen(q, 1);
         q.state.drawing.hkl_texts = true;
       },
       {820},
       {},
       4},
      {"reflection positions written",
       [](curvidex_params& q) {
         files_on_screen(q, 1);
         q.state.drawing.reflection_texts_2t = true;
       },
       {},
       {820},
       4},
      {"reflection d written",
       [](curvidex_params& q) {
         files_on_screen(q, 1);
         q.plot.write_reflection_d = true;
       },
       {},
       {820},
       4},
      {"no reflection text",
       [](curvidex_params& q) {
         files_on_screen(q, 1);
         q.plot.write_reflection_d = false;
       },
       {},
       {820},
       4},
      {"no pattern",
       [](curvidex_params&) {},
       {205, 302, 303, 304, 305, 306, 307, 308, 309, 310, 311, 316, 501, 805, 808, 819, 821, 403, 409, 411, 416, 502,
        507, 604, 608, 609},
       {401, 402, 417, 418, 419, 601, 602, 603, 605, 612, 113},
       8},
      {"one file on screen",
       [](curvidex_params& q) { files_on_screen(q, 1); },
       {601, 602, 603, 605, 606, 612, 401, 121, 122, 203, 216},
       {113, 204, 626, 402, 417, 418, 419},
       4},
      {"two files on screen",
       [](curvidex_params& q) { files_on_screen(q, 2); },
       {601, 602, 603, 113, 204, 211},
       {605, 610, 611, 612, 616, 617, 618, 619, 620, 627, 621, 622, 121, 122, 401, 512},
       8},
      {"a search's peak list drawn after the pattern",
       [](curvidex_params& q) {
         // Two patterns grey 401, which needs exactly one, and without a prf_file 402 is greyed
         // too. The active list is what enables 417 to 419.
         files_on_screen(q, 2);
         q.state.modes.peak_list_active = true;
         q.store.data_file_features(2).short_name = "peaks.aps";
       },
       {417, 418, 419, 403, 405},
       {401, 402},
       8},
      {"a background list beside two files",
       [](curvidex_params& q) {
         files_on_screen(q, 3);
         q.state.modes.background_list_active = true;
         q.store.data_file_features(3).short_name = "background";
       },
       {417, 418, 419},
       {401, 402},
       8},
      {"d space of raw powder data",
       [](curvidex_params& q) {
         files_on_screen(q, 1);
         q.state.x.x_space = 3;
         // Keeps 612 enabled although x_space 3 is not one of 1, 6 and 7. 216 depends on prf_file
         // alone, while 217 needs x_space 1.
         q.state.kind.raw_powder_data = true;
       },
       {612, 216},
       {121, 203, 217},
       4},
      {"Q space of a profile file",
       [](curvidex_params& q) {
         files_on_screen(q, 1);
         q.state.x.x_space = 2;
         // prf_file enables 402 and 701 to 706 and greys 213, 216 and 501. 612 goes because the
         // data are not marked raw and x_space is 2.
         q.state.kind.profile_file_loaded = q.state.kind.prf_file = true;
       },
       {402, 701, 706, 708, 800, 801},
       {612, 501, 213, 216, 707},
       8},
      // The four curves of a fit are four files on screen.
      {"a fit's curves",
       [](curvidex_params& q) { files_on_screen(q, 4); },
       {601, 603, 604},
       {612, 613, 605, 610},
       8},
      {"a fit's curves, a mouse entry on",
       [](curvidex_params& q) {
         files_on_screen(q, 4);
         // Enables 613 without a fit_profile_file. Four files on screen still grey 605 and 612.
         q.state.modes.mouse_fit_mode = true;
       },
       {613, 125, 126},
       {612, 605},
       8},
      {"a fit's profile file shown",
       [](curvidex_params& q) {
         files_on_screen(q, 5);
         q.state.kind.profile_file_loaded = q.state.kind.fit_profile_file = true;
       },
       {613, 801},
       {612, 605},
       8},
      {"a profile fit by the mouse, one file on screen",
       [](curvidex_params& q) {
         files_on_screen(q, 1);
         q.state.modes.mouse_fit_mode = true;
       },
       {612, 613, 125, 126},
       {},
       4},
      {"microstructure plot",
       [](curvidex_params& q) {
         files_on_screen(q, 1);
         // The two flags act apart: microstructure_plot leaves 401, 601 and 612 at their greyed
         // base and enables 626 and 801, while whp_plot enables 509 and 510 and greys 508 and 511.
         q.state.kind.microstructure_plot = q.state.kind.whp_plot = true;
       },
       {626, 509, 510, 801},
       {401, 508, 511, 601, 612},
       8},
  };
  for (const Case& c : cases) {
    curvidex_params& q = p;
    // Put back after init_param, so the entries made by menu_definition are there for each case
    // whatever init_param does to the window.
    const Window_State start = q.window;
    init_param(q, [](const char*) { return std::string(); });
    q.window = start;
    // The window carries over from case to case, so the base has to be written again before the
    // rules run. Otherwise the 820 enabled by the first case would still be enabled in the second.
    redefinition_menu_states(q);
    c.setup(q);
    modification_menu_states(q);
    for (int code : c.enabled) EXPECT_EQ(state(code), 0) << c.what << " " << code;
    for (int code : c.greyed) EXPECT_EQ(state(code), 1) << c.what << " " << code;
    EXPECT_EQ(q.window.toolbar_state.at(612), c.fit_button) << c.what;
    EXPECT_EQ(state(803), 8) << c.what;  // file names written at start
    EXPECT_EQ(state(804), 0) << c.what;
  }
  // Error bars drawn: the item keeps its mark, greyed or not.
  p.state.selection.error_bars = true;
  // Works on what the last case left in p. The rules assign 213 afresh and then add the mark, so
  // the test looks at bit 8 alone.
  modification_menu_states(p);
  EXPECT_EQ(state(213) & 8, 8);
}

TEST_F(CurvidexMenu, ToolbarTogglesFlipTheirButtons) {
  Drawing_State& d = p.state.drawing;
  // The trailing blank is ignored. The toggle starts false, so the pair is shown, state 4, and the
  // toggle becomes true.
  modif_toolbar(p, "hkl ");
  EXPECT_TRUE(d.hkl_buttons_shown);
  EXPECT_EQ(p.window.toolbar_state.at(2013), 4);
  EXPECT_EQ(p.window.toolbar_state.at(2014), 4);
  // Taken to show that a word in the wrong case or cut short changes neither the button states nor
  // the toggle.
  const auto before = p.window.toolbar_state;
  modif_toolbar(p, "HKL");
  modif_toolbar(p, "pr");
  EXPECT_EQ(p.window.toolbar_state, before);
  EXPECT_TRUE(d.hkl_buttons_shown);
  modif_toolbar(p, "dist");
  EXPECT_EQ(p.window.toolbar_state.at(2018), 4);
  // Starting from true, the call hides the buttons, state 8, and the separator under key 0 goes
  // with them.
  d.nav_buttons_shown = true;
  modif_powder_toolbar(p);
  for (int c : {2001, 2006, 2012, 0}) EXPECT_EQ(p.window.toolbar_state.at(c), 8) << c;
  EXPECT_FALSE(d.nav_buttons_shown);
  const auto hidden = p.window.toolbar_state;
  // Two flips cancel out, so both the button states and the toggle must be back where they were.
  modif_powder_toolbar(p);
  modif_powder_toolbar(p);
  EXPECT_EQ(p.window.toolbar_state, hidden);
  EXPECT_FALSE(d.nav_buttons_shown);
}

// The kit's menu shows the table; an item under a greyed submenu entry is greyed.
TEST_F(CurvidexMenu, StatesReachTheKitsMenu) {
  gui::init_gui(gui::recording_backend(""));
  gui::open_main_window(gui::WindowLayout{"Main", 0, 0, 800, 600, 0});
  const gui::Menu menu = menu_definition(set, p, "wpv2k", false);
  // The kit needs its window and this menu before states are applied, because apply_menu_states
  // skips codes that the kit does not find.
  gui::set_menu(0, menu);
  files_on_screen(p, 1);
  // Starts from the states in the resource file, without the no-data base. 411 lies in a submenu
  // created greyed, so it shows as enabled only if the rules enabled that submenu as well.
  modification_menus(p);
  EXPECT_TRUE(gui::find_menu_item(606)->enabled);
  EXPECT_TRUE(gui::find_menu_item(411)->enabled);
  EXPECT_TRUE(gui::find_menu_item(803)->checked);
  // Changes the submenu's flag alone. The table keeps 0 for 606 while the kit shows it greyed, and
  // 605, which is outside this submenu, stays enabled.
  p.window.submenu_enabled[static_cast<size_t>(Submenu::smoothing)] = false;
  apply_menu_states(p);
  EXPECT_EQ(state(606), 0);
  EXPECT_FALSE(gui::find_menu_item(606)->enabled);
  EXPECT_FALSE(gui::find_menu_item(607)->enabled);
  EXPECT_TRUE(gui::find_menu_item(605)->enabled);
  // Returns to the no-data base. 101 and 901 are in none of its lists, so they keep the enabled
  // state they came with.
  redefinition_menus(p);
  for (int c : {113, 119, 201, 302, 512, 606, 701, 821}) EXPECT_FALSE(gui::find_menu_item(c)->enabled) << c;
  for (int c : {110, 127, 513, 101, 901}) EXPECT_TRUE(gui::find_menu_item(c)->enabled) << c;
}

}  // namespace curvidex_menu_test
