/*
 * Fills, repaints, edits and stores the preference pages of the 3-D plot, quick view, 3-D surface
 * and contour plot. List and colour changes go into Preferences_Working_Copy at once and the
 * samples are repainted from it, while titles and the number of levels stay in their fields until
 * GetFieldSubD_Pref_Graphs stores everything in Plot_Preferences. Filling the contour page must
 * come before its other handlers, because it brings the granularity to a multiple of 4. That
 * granularity then decides which level buttons are enabled, which swatches show a colour and which
 * preset palette applies.
 */
#include "curvidex_preferences_graphs.h"

#include <algorithm>
#include <array>
#include <string>

#include "curvidex_plot_state.h"
#include "curvidex_preferences.h"
#include "curvidex_preferences_dialog.h"
#include "korv_gui.h"
#include "korv_text.h"

namespace curvidex {

namespace gui = korv::gui;

namespace {

// Packed in the same way as rgb() below, which gives 12632256.
constexpr int Grey = 192 + 256 * 192 + 65536 * 192;
constexpr int Granularity_List = 1442, Levels_Field = 1484, Palette_Button = 1506;
// The two runs touch: swatches are 1444 to 1463 and level buttons 1464 to 1483, just before
// Levels_Field. An offset wrong by one therefore addresses a field of the neighbouring run.
constexpr int First_Swatch = 1444, First_Level_Button = 1464;  // level n: 1443 + n, 1463 + n

// Red is the lowest part, so rgb(255, 255, 0) is 65535. Each argument must stay within 0 to 255,
// or it spills into the next colour.
constexpr int rgb(int r, int g, int b) { return r + 256 * g + 65536 * b; }

// "Palette A" for granularity 16; 20 adds four more.
constexpr std::array<int, 20> Palette_16_20 = {
    rgb(255, 255, 255), rgb(255, 255, 162), rgb(255, 255, 0), rgb(212, 255, 0), rgb(150, 255, 0),
    rgb(0, 255, 0),     rgb(0, 192, 64),    rgb(0, 128, 128), rgb(200, 193, 255), rgb(0, 169, 255),
    rgb(0, 0, 255),     rgb(100, 0, 115),   rgb(170, 0, 153), rgb(255, 0, 137),  rgb(100, 0, 115),
    rgb(255, 0, 0),     rgb(170, 0, 153),   rgb(255, 0, 137), rgb(100, 0, 115),  rgb(255, 0, 0)};
constexpr std::array<int, 4> Palette_4 = {rgb(255, 255, 0), rgb(0, 255, 0), rgb(0, 0, 255), rgb(255, 0, 0)};
constexpr std::array<int, 8> Palette_8 = {rgb(255, 255, 192), rgb(255, 255, 0), rgb(192, 255, 0), rgb(0, 255, 0),
                                          rgb(0, 128, 128),   rgb(0, 0, 255),   rgb(128, 0, 128), rgb(255, 0, 0)};
constexpr std::array<int, 12> Palette_12 = {rgb(255, 255, 255), rgb(255, 255, 162), rgb(255, 255, 0),
                                            rgb(212, 255, 0),   rgb(150, 255, 0),   rgb(0, 255, 0),
                                            rgb(0, 192, 64),    rgb(0, 128, 128),   rgb(0, 0, 255),
                                            rgb(64, 0, 192),    rgb(128, 0, 128),   rgb(255, 0, 0)};

// The colour buttons of the pages and the working-copy colour each edits.
struct Colour_Button {
  int page, button;
  // A member pointer, so one table can name colours of the working copy without holding addresses
  // into it.
  int Plot_Preferences_Type::*colour;
};
// Graph_Pages_Push_Button finds both the colour and the page to repaint here. The level buttons
// are absent because their colours are array elements, reached by index instead.
const Colour_Button Colour_Buttons[] = {
    {Page_Graph3D, 1074, &Plot_Preferences_Type::Graph3D_Background},
    {Page_QuickView, 1071, &Plot_Preferences_Type::QuickView_Background},
    {Page_QuickView, 1072, &Plot_Preferences_Type::QuickView_Foreground},
    {Page_Graph3DSurf, 1065, &Plot_Preferences_Type::Surface_Background},
    {Page_Graph3DSurf, 1066, &Plot_Preferences_Type::Surface_Lattice},
    {Page_Graph3DSurf, 1067, &Plot_Preferences_Type::Surface_Min_Colour},
    {Page_Graph3DSurf, 1068, &Plot_Preferences_Type::Surface_Max_Colour},
    {Page_Contour, 1277, &Plot_Preferences_Type::Contour_Background},
    {Page_Contour, 1278, &Plot_Preferences_Type::Contour_Foreground},
    {Page_Contour, 1279, &Plot_Preferences_Type::Contour_Min_Colour},
    {Page_Contour, 1280, &Plot_Preferences_Type::Contour_Max_Colour}};

// Any page not named here is painted as the contour page, which is also the default that
// Graph_Pages_Push_Button starts from.
void Paint(int page) {
  if (page == Page_Graph3D) Paint_Samples_Graph3D();
  else if (page == Page_QuickView) Paint_Samples_QuickView();
  else if (page == Page_Graph3DSurf) Paint_Samples_Graph3DSurf();
  else Paint_Samples_Contour();
}

// Reads a list of the selected page, so the caller selects the page first. After a failed read the
// fallback is assigned again, whatever the call left in v.
int Option(int control, int fallback) {
  int v = fallback;
  if (!gui::dialog_get_option(control, v)) v = fallback;
  return v;
}

// A field that cannot be read yields the fallback as it is; callers pass the stored title, which
// then survives.
std::string Field_Text(int control, size_t width, const std::string& fallback) {
  std::string t;
  return gui::dialog_get_string(control, t) ? korv::fixed_text(t, width) : fallback;
}

// The "C" buttons of the levels the granularity covers.
void Level_Buttons() {
  const int g = Preferences_Working_Copy.Contour_Granularity;
  gui::select_dialog(Page_Contour);
  // Each button gets its state both ways, so raising the granularity enables again what a lower
  // one disabled. At least four stay enabled: granularity 12 enables 1464 to 1475.
  for (int n = 1; n <= 20; ++n) gui::dialog_field_state(First_Level_Button - 1 + n, n <= std::max(g, 4) ? 1 : 0);
}

}  // namespace

void Paint_Samples_Graph3D() {
  gui::select_dialog(Page_Graph3D);
  gui::dialog_field_colours(1073, -1, Preferences_Working_Copy.Graph3D_Background);
}

void Paint_Samples_QuickView() {
  const Plot_Preferences_Type& w = Preferences_Working_Copy;
  gui::select_dialog(Page_QuickView);
  gui::dialog_field_colours(1069, -1, w.QuickView_Background);
  gui::dialog_field_colours(1070, -1, w.QuickView_Foreground);
}

void Paint_Samples_Graph3DSurf() {
  const Plot_Preferences_Type& w = Preferences_Working_Copy;
  gui::select_dialog(Page_Graph3DSurf);
  gui::dialog_field_colours(1061, -1, w.Surface_Background);
  gui::dialog_field_colours(1062, -1, w.Surface_Lattice);
  gui::dialog_field_colours(1063, -1, w.Surface_Min_Colour);
  gui::dialog_field_colours(1064, -1, w.Surface_Max_Colour);
}

void Paint_Samples_Contour() {
  const Plot_Preferences_Type& w = Preferences_Working_Copy;
  gui::select_dialog(Page_Contour);
  gui::dialog_field_colours(1273, -1, w.Contour_Background);
  gui::dialog_field_colours(1274, -1, w.Contour_Foreground);
  gui::dialog_field_colours(1275, -1, w.Contour_Min_Colour);
  gui::dialog_field_colours(1276, -1, w.Contour_Max_Colour);
  for (int n = 1; n <= 20; ++n) {
    // Must agree with the limit in Level_Buttons and Graph_Pages_Push_Button. Grey is only
    // painted: the stored colour of a level beyond the granularity is kept and shows again when
    // the granularity is raised.
    const bool covered = n <= 4 || n <= w.Contour_Granularity;
    gui::dialog_field_colours(First_Swatch - 1 + n, -1, covered ? w.Contour_Fill_Colour[static_cast<size_t>(n - 1)] : Grey);
  }
}

void Set_Palette_A() {
  std::array<int, 20>& fill = Preferences_Working_Copy.Contour_Fill_Colour;
  // Overwrites the first n levels and leaves the later ones alone; n must not exceed the palette's
  // length or the 20 levels.
  auto put = [&](const auto& palette, size_t n) { std::copy_n(palette.begin(), n, fill.begin()); };
  switch (Preferences_Working_Copy.Contour_Granularity) {
    case 4: put(Palette_4, 4); break;
    case 8: put(Palette_8, 8); break;
    case 12: put(Palette_12, 12); break;
    // The first sixteen entries form a complete palette that already ends in red; 20 continues
    // from there.
    case 16: put(Palette_16_20, 16); break;
    case 20: put(Palette_16_20, 20); break;
    default: break;
  }
}

void PutFieldSubD_Pref_Graph3D() {
  gui::select_dialog(Page_Graph3D);
  gui::dialog_put_string(1284, Trimmed(Plot_Preferences.Graph3D_Title));
  Paint_Samples_Graph3D();
}

void PutFieldSubD_Pref_Graph3DSurf() {
  gui::select_dialog(Page_Graph3DSurf);
  gui::dialog_put_string(1287, Trimmed(Plot_Preferences.Surface_Title));
  // The clamp limits just the item shown; the working copy keeps its value until the list is read
  // back.
  gui::dialog_put_option(1222, std::clamp(Preferences_Working_Copy.Surface_Type, 1, 4));
  Paint_Samples_Graph3DSurf();
}

void PutFieldSubD_Pref_Contour() {
  Plot_Preferences_Type& p = Plot_Preferences;
  Plot_Preferences_Type& w = Preferences_Working_Copy;
  gui::select_dialog(Page_Contour);
  gui::dialog_put_string(1286, Trimmed(p.Contour_Title));
  gui::dialog_put_option(1281, std::clamp(w.Contour_Type, 1, 5));
  // Written to the record itself, not only to the working copy, so it takes effect even if nothing
  // is applied later: 60 becomes 50.
  p.Contour_Levels = std::clamp(p.Contour_Levels, 3, 50);
  w.Contour_Levels = p.Contour_Levels;
  gui::dialog_put_integer(Levels_Field, p.Contour_Levels);
  // Clamped first, then rounded down by integer division: 19 / 4 * 4 gives 16, and 3 is raised to
  // 4 rather than rounded to 0. This has to precede the list, the buttons and the swatches, which
  // all use the result.
  w.Contour_Granularity = std::clamp(w.Contour_Granularity, 4, 20) / 4 * 4;
  // Items 1 to 5 stand for 4, 8, 12, 16 and 20.
  gui::dialog_put_option(Granularity_List, w.Contour_Granularity / 4);
  Level_Buttons();
  Paint_Samples_Contour();
}

void Graph_Pages_Field_Changed(int page) {
  Plot_Preferences_Type& w = Preferences_Working_Copy;
  if (page == Page_Contour) {
    gui::select_dialog(Page_Contour);
    w.Contour_Type = Option(1281, w.Contour_Type);
    // Item 2 gives 8. The fallback returns the old value unchanged only because the granularity is
    // already a multiple of 4. It is stored before the two calls below, which read it from the
    // working copy.
    w.Contour_Granularity = 4 * Option(Granularity_List, w.Contour_Granularity / 4);
    Level_Buttons();
    Paint_Samples_Contour();
  } else if (page == Page_Graph3DSurf) {
    gui::select_dialog(Page_Graph3DSurf);
    w.Surface_Type = Option(1222, w.Surface_Type);
    Paint_Samples_Graph3DSurf();
  }
}

bool Graph_Pages_Push_Button(int button) {
  Plot_Preferences_Type& w = Preferences_Working_Copy;
  int* target = nullptr;
  int page = Page_Contour;
  // The whole table is searched; a button found in it leaves both its colour and its page behind.
  for (const Colour_Button& c : Colour_Buttons)
    if (c.button == button) {
      target = &(w.*(c.colour));
      page = c.page;
    }
  if (button >= First_Level_Button && button < First_Level_Button + 20) {
    // A level beyond the granularity has its button disabled: nothing to choose.
    if (button - First_Level_Button + 1 > std::max(w.Contour_Granularity, 4)) return true;
    // Button 1471 is level 8 and so index 7. The page is still Page_Contour, as these buttons are
    // not in the table.
    target = &w.Contour_Fill_Colour[static_cast<size_t>(button - First_Level_Button)];
  }
  if (button == Palette_Button) {
    Set_Palette_A();
    Paint_Samples_Contour();
    return true;
  }
  if (!target) return false;
  int chosen = *target;
  // The colour changes only when the chooser reports a choice; otherwise the old one stays and the
  // repaint shows it again.
  if (gui::select_colour(*target, chosen)) *target = chosen;
  Paint(page);
  return true;
}

void GetFieldSubD_Pref_Graphs() {
  Plot_Preferences_Type& p = Plot_Preferences;
  const Plot_Preferences_Type& w = Preferences_Working_Copy;
  gui::select_dialog(Page_Graph3D);
  // Titles are read from the page itself, so the right page has to be selected before each read;
  // the colours around them come from the working copy.
  p.Graph3D_Title = Field_Text(1284, 50, p.Graph3D_Title);
  p.Graph3D_Background = w.Graph3D_Background;
  gui::select_dialog(Page_Contour);
  p.Contour_Title = Field_Text(1286, 120, p.Contour_Title);
  p.Contour_Background = w.Contour_Background;
  p.Contour_Foreground = w.Contour_Foreground;
  p.Contour_Min_Colour = w.Contour_Min_Colour;
  p.Contour_Max_Colour = w.Contour_Max_Colour;
  p.Contour_Type = w.Contour_Type;
  p.Contour_Granularity = w.Contour_Granularity;
  p.Contour_Fill_Colour = w.Contour_Fill_Colour;
  int levels = p.Contour_Levels;
  // An unreadable number keeps the stored one, and a readable one is brought into range: 2 becomes
  // 3 and 99 becomes 50.
  if (gui::dialog_get_integer(Levels_Field, levels)) p.Contour_Levels = std::clamp(levels, 3, 50);
  gui::info_error();
  gui::select_dialog(Page_Graph3DSurf);
  p.Surface_Title = Field_Text(1287, 50, p.Surface_Title);
  p.Surface_Background = w.Surface_Background;
  p.Surface_Lattice = w.Surface_Lattice;
  p.Surface_Min_Colour = w.Surface_Min_Colour;
  p.Surface_Max_Colour = w.Surface_Max_Colour;
  p.Surface_Type = w.Surface_Type;
  // No page is selected for the quick view, since nothing is read from its fields.
  p.QuickView_Background = w.QuickView_Background;
  p.QuickView_Foreground = w.QuickView_Foreground;
}

}  // namespace curvidex
