/*
 * Checks the two toolbar definitions against the program's real resource file, then the REDO
 * button and the swap between the toolbars. The fixture parses the resource file and allocates the
 * store for each test, because the definitions read the user button slots from it. The first two
 * tests look only at the returned lists; the last one starts the GUI on a recording backend and
 * reads the toolbars back from the kit. States are compared as plain numbers, 4 for shown and 8
 * for hidden.
 */
#include "curvidex_toolbars.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "curvidex_store.h"
#include "korv_gui.h"

namespace curvidex_toolbars_test {

using namespace curvidex_classic;
namespace gui = korv::gui;

struct CurvidexToolbars : ::testing::Test {
  gui::ResourceSet set;
  curvidex_params p;
  void SetUp() override {
    std::ifstream in(CURVIDEX_CLASSIC_RES, std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), {});
    std::string error;
    // A fatal failure here skips the test body, so no test runs on a half-read resource set.
    ASSERT_TRUE(gui::resource_parse(text, CURVIDEX_CLASSIC_RES, set, error)) << error;
    ASSERT_EQ(allocate_arrays(p), "");
  }
  // Runs after the definition tests as well, which never call init_gui.
  void TearDown() override { gui::finish_gui(); }
  static const gui::ToolbarItem& item(const std::vector<gui::ToolbarItem>& bar, int code) {
    for (const gui::ToolbarItem& t : bar)
      if (t.command == code) return t;
    // A code that is not on the bar gives this empty item, so the comparison fails with a message
    // instead of reading past the list. It is static because a reference to it is returned.
    static const gui::ToolbarItem none;
    return none;
  }
};

TEST_F(CurvidexToolbars, ThePowderToolbar) {
  // Slot 2 belongs to button 2023 + 2 = 2025, the one user button expected to be shown below; the
  // others stay hidden.
  p.store.link_exe_log(2) = 1;
  p.store.link_exe_help(2) = "Run gnuplot program";
  const std::vector<gui::ToolbarItem> bar = powder_toolbar_definition(set, p, "wpv2k  ", 101);
  // Fatal on a mismatch, since the loop below indexes the codes by positions of the bar.
  ASSERT_EQ(bar.size(), 62u);
  // Codes in order, 0 for the separators.
  const std::vector<int> codes = {101,  129,  0,    130,  0,    201,  202,  214,  215,  2001, 2002, 2003, 2004,
                                  2005, 2006, 2007, 2008, 2009, 2010, 2011, 2012, 0,    612,  0,    904,  927,
                                  928,  929,  917,  2017, 2020, 2021, 2022, 948,  918,  919,  920,  921,  922,
                                  0,    923,  0,    2013, 2014, 0,    2015, 2016, 0,    2018, 2019, 0,    2023,
                                  2024, 2025, 2026, 2027, 2028, 0,    901,  902,  127,  16385};
  for (size_t i = 0; i < bar.size(); ++i) {
    EXPECT_EQ(bar[i].command, codes[i]) << i + 1;
    EXPECT_EQ(bar[i].style == gui::ToolStyle::Separator, codes[i] == 0) << i + 1;
    // Of the separators only the one after the navigation buttons starts hidden.
    if (codes[i] == 0) {
      // The test of i keeps codes[i - 1] within the list should a separator come first.
      EXPECT_EQ(bar[i].state, i > 0 && codes[i - 1] == 2012 ? 8 : 4) << i + 1;
    }
    if (codes[i] != 0) {
      EXPECT_NE(bar[i].bitmap.find("glyphs/"), std::string::npos) << i + 1;
    }
  }
  // The bitmaps of the custom buttons, by name.
  const std::vector<std::pair<int, const char*>> bitmaps = {
      {214, "frame_increase"}, {215, "frame_decrease"}, {2001, "left_stop"},     {2002, "left_arrow"},
      {2003, "right_arrow"},   {2004, "right_stop"},    {2005, "right_left"},    {2006, "left_right"},
      {2007, "xmin_xmax"},     {2008, "bas_haut"},      {2009, "haut_bas"},      {2010, "ymin_ymax"},
      {2011, "up_arrow"},      {2012, "down_arrow"},    {612, "profile_fit"},    {904, "edit_pcr"},
      {927, "quillbox"},       {928, "gvaltrix"},       {929, "densiview"},      {917, "pravelin"},
      {2017, "open_PRF"},      {2020, "lattiview"},     {2021, "pv_toolbar"},    {2022, "extinction"},
      {948, "view_cif"},       {918, "pv_seq"},         {919, "pv_plot_seq"},    {920, "pv_plot_seq_hkl"},
      {921, "pv_plot_seq_dis"}, {922, "pv_plot_seq_mic"}, {923, "dicvol"},     {2013, "hkl_moins"},
      {2014, "hkl_plus"},      {2015, "PRF_moins"},     {2016, "PRF_plus"},      {2018, "DIST_moins"},
      {2019, "DIST_plus"},     {2023, "redo"},          {2024, "link_exe_1"},    {2028, "link_exe_5"},
      {901, "DOS"},            {902, "run_explorer"},   {127, "RESET"}};
  for (const auto& [code, name] : bitmaps) {
    const std::string& b = item(bar, code).bitmap;
    // Only the part after the last slash is compared, so the folder of the images may change as
    // long as "glyphs/" stays in the path.
    EXPECT_EQ(b.substr(b.find_last_of('/') + 1), std::string(name) + ".png") << code;
  }
  // 2001 and 2012 are the ends of the navigation buttons; 2024 and 2026 are user buttons whose
  // slots are unused.
  for (int c : {2001, 2012, 612, 2013, 2016, 2018, 2019, 2023, 2024, 2026}) EXPECT_EQ(item(bar, c).state, 8) << c;
  for (int c : {101, 214, 904, 917, 2017, 948, 923, 901, 16385, 2025}) EXPECT_EQ(item(bar, c).state, 4) << c;
  EXPECT_EQ(item(bar, 917).tooltip, "Run wpv2k Rietveld program");
  EXPECT_EQ(item(bar, 2017).tooltip, "Open a Pravelin .PRF file");
  EXPECT_EQ(item(bar, 2015).tooltip, "Display previous Pravelin .PRF file present in folder");
  EXPECT_EQ(item(bar, 2025).tooltip, "Run gnuplot program");
  EXPECT_EQ(item(bar, 101).tooltip, "This button will open a file in a scrolling window");
  // The bar is a temporary here, so the reference from item lasts only to the end of the statement
  // and the tip is compared in place.
  EXPECT_EQ(item(powder_toolbar_definition(set, p, "wpv2k", 102), 2016).tooltip,
            "Display next Jana2000/Jana2006 .PRF file present in folder");
  // 105 is neither of the two named formats, which leaves the tip empty.
  EXPECT_EQ(item(powder_toolbar_definition(set, p, "wpv2k", 105), 2017).tooltip, "");
}

TEST_F(CurvidexToolbars, TheSingleCrystalToolbar) {
  const std::vector<gui::ToolbarItem> bar = single_crystal_toolbar_definition(set, p);
  ASSERT_EQ(bar.size(), 26u);
  // Two separators stand side by side before 2023; the second one follows an item with command 0.
  const std::vector<int> codes = {101,  129,  0,    130,  0,    201, 202, 214, 215, 0,   612,   0,   2013,
                                  2014, 0,    0,    2023, 2024, 2025, 2026, 2027, 2028, 901, 902, 127, 16385};
  for (size_t i = 0; i < bar.size(); ++i) EXPECT_EQ(bar[i].command, codes[i]) << i + 1;
  // 612, 2013 and 2014 start hidden on the powder toolbar but shown on this one.
  for (int c : {612, 2013, 2014, 101}) EXPECT_EQ(item(bar, c).state, 4) << c;
  for (int c : {2023, 2024, 2028}) EXPECT_EQ(item(bar, c).state, 8) << c;
  EXPECT_EQ(item(bar, 612).tooltip, "Profile peaks fitting");
}

TEST_F(CurvidexToolbars, RedoButtonAndTheSwap) {
  // The order matters: the GUI and the main window come first, then the definitions, and only then
  // can a toolbar be put in use.
  gui::init_gui(gui::recording_backend(""));
  gui::open_main_window(gui::WindowLayout{"Main", 0, 0, 800, 600, 0});
  define_toolbars(p, set, "wpv2k", 101);
  set_powder_toolbar(p);
  EXPECT_EQ(gui::toolbar_shown_on(0), powder_toolbar_id);
  update_toolbar_redo(p, "wpv2k lamno3   ");
  EXPECT_EQ(item(gui::toolbar_items(powder_toolbar_id), 2023).state, 4);
  EXPECT_EQ(item(gui::toolbar_items(powder_toolbar_id), 2023).tooltip, "REDO command: wpv2k lamno3");
  // A blank command hides the button but leaves the earlier tip in place.
  update_toolbar_redo(p, "   ");
  EXPECT_EQ(item(gui::toolbar_items(powder_toolbar_id), 2023).state, 8);
  EXPECT_EQ(item(gui::toolbar_items(powder_toolbar_id), 2023).tooltip, "REDO command: wpv2k lamno3");
  // 14 characters of prefix and 200 of command make 214, cut to 128.
  update_toolbar_redo(p, std::string(200, 'x'));
  EXPECT_EQ(item(gui::toolbar_items(powder_toolbar_id), 2023).tooltip.size(), 128u);
  // On the single-crystal toolbar the REDO button is that toolbar's; the
  // powder toolbar keeps its record for when it comes back.
  set_single_crystal_toolbar(p);
  EXPECT_EQ(gui::toolbar_shown_on(0), single_crystal_toolbar_id);
  update_toolbar_redo(p, "quillbox lamno3.pcr");
  EXPECT_EQ(item(gui::toolbar_items(single_crystal_toolbar_id), 2023).tooltip, "REDO command: quillbox lamno3.pcr");
  // Still the tip of the long command, which shows that the update above went to the other toolbar
  // alone.
  EXPECT_EQ(item(gui::toolbar_items(powder_toolbar_id), 2023).tooltip.size(), 128u);
  set_powder_toolbar(p);
  EXPECT_TRUE(p.window.powder_toolbar_current);
  // The swap back restores nothing by itself: the button is shown because the last powder update,
  // the long command, left it so.
  EXPECT_EQ(item(gui::toolbar_items(powder_toolbar_id), 2023).state, 4);
}

}  // namespace curvidex_toolbars_test
