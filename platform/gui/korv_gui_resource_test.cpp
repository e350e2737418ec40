#include "korv_gui_resource.h"

#include <gtest/gtest.h>

#include "korv_gui.h"

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "korv_gui_hardcopy_png.h"
#include "korv_gui_icons.h"
#include "korv_test_files.h"

namespace korv::gui {
namespace korv_gui_resource_test {

// A file with a block of every kind.
constexpr const char* every_kind = R"RC(# editor resources
bitmap 201 "images/logo.png"

dialog 181 "Files"
  size 220 70
  font "Sans" 9
  default 1
  cancel 2
  picture 1001 image 201 at 4 4 40 40
  group 1010 "Job"
  edit 1011 "Code:" in 1010 value "run7"
  integer 1012 "Cycles:" range 0 99 step 5 in 1010
  real 1013 "Lambda:" format "(f8.3)" range 0.5 3
  check 1014 "Save PRF" checked
  radio 1015 "Mode" items "Rietveld" "Profile" "Integrated" value 2
  combo 1016 items "X-ray" "Neutron"
  list 1017 items "a" "b" disabled
  text 1018 read-only fill
  row
  button 1 "OK"
  button 2 "Cancel"
  button 9 "Help" tooltip "Help on this dialog"
  flow
  trackbar 1019 range 1 10
  progress 1020
  tree 1021 hidden
  grid 1022 template 190 rows 3
  tab 1023 pages 182 183
end

dialog 190   # grid columns
  edit 1 "Name" width 30
  real 2 "Value" format "(f10.4)"
  check 3 "Ref"
  combo 4 "Kind" items "p" "q"
end
dialog 182 "General"
end
dialog 183 "Patterns"
end

menu 30001
  popup "&File"
    item 40001 "&Open..." "Ctrl+O"
    separator
    popup "&Recent"
      item 40101 "one" disabled
    end
    item 40004 "E&xit"
  end
  popup "&Options"
    item 40201 "&Grid" checked
  end
end

accelerators 32101
  "Ctrl+O" 40001
  "Shift+F3" 40010
  "Del" 40020
end

strings
  101 "Open a control file"
  102 "Tab:\tquote \" and back \\ slash"
end

toolbar 1
  button 40001 "open.bmp" "Open"
  separator
  button 40002 "icon:save" "Save"
end
)RC";

struct ResourceFile {
  test::Scratch_Dir dir{"gui_resource"};
  std::filesystem::path path;
  explicit ResourceFile(const std::string& text) : path(dir.path / "prog.rc") {
    std::ofstream(path, std::ios::binary) << text;
  }
};

TEST(GuiResourceLoad, FileOfEveryKindGivesItsRecords) {
  ResourceFile file(every_kind);
  ResourceSet set;
  std::string error;
  ASSERT_TRUE(resource_load(file.path.string(), set, error)) << error;
  EXPECT_TRUE(error.empty());
  const std::string folder = file.path.parent_path().string();

  ASSERT_EQ(set.dialogs.size(), 4u);
  const DialogRecord& d = set.dialogs.at(181);
  EXPECT_EQ(d.caption, "Files");
  EXPECT_EQ(d.width, 220);
  EXPECT_EQ(d.height, 70);
  EXPECT_EQ(d.font, "Sans");
  EXPECT_EQ(d.font_size, 9);
  ASSERT_EQ(d.controls.size(), 18u);
  const Control& pic = d.controls[0];
  EXPECT_EQ(pic.kind, ControlKind::Picture);
  EXPECT_EQ(pic.image, (std::filesystem::path(folder) / "images/logo.png").string());
  EXPECT_EQ(pic.x, 4);
  EXPECT_EQ(pic.height, 40);
  const Control& code = d.controls[2];
  EXPECT_EQ(code.kind, ControlKind::EditField);
  EXPECT_EQ(code.text, "Code:");
  EXPECT_EQ(code.value, "run7");
  EXPECT_EQ(code.group, 1010);
  const Control& cycles = d.controls[3];
  EXPECT_EQ(cycles.minimum, 0);
  EXPECT_EQ(cycles.maximum, 99);
  EXPECT_EQ(cycles.step, 5);
  const Control& lambda = d.controls[4];
  EXPECT_EQ(lambda.kind, ControlKind::RealField);
  EXPECT_EQ(lambda.format, "(f8.3)");
  EXPECT_DOUBLE_EQ(lambda.real_minimum, 0.5);
  EXPECT_DOUBLE_EQ(lambda.real_maximum, 3.0);
  EXPECT_EQ(d.controls[5].state, 1);
  const Control& mode = d.controls[6];
  EXPECT_EQ(mode.kind, ControlKind::RadioGroup);
  EXPECT_EQ(mode.items, (std::vector<std::string>{"Rietveld", "Profile", "Integrated"}));
  EXPECT_EQ(mode.option, 2);
  EXPECT_EQ(d.controls[7].option, 1);  // a list with items starts on the first
  EXPECT_FALSE(d.controls[8].enabled);
  EXPECT_TRUE(d.controls[9].read_only);
  EXPECT_TRUE(d.controls[9].fill);
  EXPECT_FALSE(d.controls[8].fill);
  // A row: the first button starts it, the others stand beside it.
  EXPECT_FALSE(d.controls[10].same_row);
  EXPECT_TRUE(d.controls[11].same_row);
  EXPECT_TRUE(d.controls[12].same_row);
  EXPECT_FALSE(d.controls[13].same_row);
  EXPECT_EQ(d.controls[12].tooltip, "Help on this dialog");
  EXPECT_EQ(d.controls[11].tooltip, "");
  EXPECT_EQ(d.controls[13].minimum, 1);
  EXPECT_EQ(d.controls[14].maximum, 100);  // a progress bar runs 0..100 by default
  EXPECT_TRUE(d.controls[15].hidden);
  const GridRecord& g = d.controls[16].grid;
  ASSERT_EQ(g.columns.size(), 4u);
  EXPECT_EQ(g.columns[0].title, "Name");
  EXPECT_EQ(g.columns[0].width, 30);
  EXPECT_EQ(g.columns[1].kind, ControlKind::RealField);
  EXPECT_EQ(g.columns[1].format, "(f10.4)");
  EXPECT_EQ(g.columns[2].kind, ControlKind::CheckBox);
  EXPECT_EQ(g.columns[3].items, (std::vector<std::string>{"p", "q"}));
  EXPECT_EQ(g.rows, 3);
  ASSERT_EQ(g.cells.size(), 12u);
  EXPECT_EQ(g.cell(3, 2)->text, "0");  // check-box cells start off
  EXPECT_EQ(d.controls[17].pages, (std::vector<int>{182, 183}));
  EXPECT_EQ(set.dialogs.at(190).caption, "");

  const Menu& m = set.menus.at(30001);
  ASSERT_EQ(m.size(), 2u);
  EXPECT_EQ(m[0].text, "&File");
  ASSERT_EQ(m[0].items.size(), 4u);
  EXPECT_EQ(m[0].items[0].command, 40001);
  EXPECT_EQ(m[0].items[0].text, "&Open...\tCtrl+O");
  EXPECT_EQ(m[0].items[1].command, 0);  // separator
  EXPECT_TRUE(m[0].items[1].text.empty());
  EXPECT_FALSE(m[0].items[2].items[0].enabled);
  EXPECT_EQ(m[0].items[3].text, "E&xit");
  EXPECT_TRUE(m[1].items[0].checkable);
  EXPECT_TRUE(m[1].items[0].checked);

  const std::vector<Accelerator>& keys = set.accelerators.at(32101);
  ASSERT_EQ(keys.size(), 3u);
  EXPECT_EQ(keys[0].key, 'O');
  EXPECT_EQ(keys[0].key_state, key_control);
  EXPECT_EQ(keys[1].key, key_function_base + 3);
  EXPECT_EQ(keys[1].key_state, key_shift);
  EXPECT_EQ(keys[2].key, key_delete);

  EXPECT_EQ(set.strings.at(102), "Tab:\tquote \" and back \\ slash");
  ASSERT_EQ(set.toolbars.at(1).buttons.size(), 3u);
  EXPECT_EQ(set.toolbars.at(1).buttons[0].tip, "Open");
  // A file is taken beside the resource file, an icon of the kit as named.
  EXPECT_EQ(std::filesystem::path(set.toolbars.at(1).buttons[0].image), file.path.parent_path() / "open.bmp");
  EXPECT_EQ(set.toolbars.at(1).buttons[1].command, 0);
  EXPECT_EQ(set.toolbars.at(1).buttons[2].image, "icon:save");

  // The loaded set is the layer's.
  EXPECT_EQ(resource_string(101), "Open a control file");
  EXPECT_EQ(resource_string(999), "");
  ASSERT_NE(resource_menu(30001), nullptr);
  EXPECT_EQ(resource_menu(1), nullptr);
  EXPECT_TRUE(accelerators_use({32101}));
  EXPECT_EQ(accelerator_command('o', key_control), 40001);
  EXPECT_EQ(accelerator_command('O', 0), 0);
  EXPECT_FALSE(accelerators_use({32102}));
  accelerators_use({});
  // dialog_load(id) takes a dialog of the set.
  init_gui(recording_backend(""));
  EXPECT_TRUE(dialog_load(181));
  ASSERT_NE(find_dialog(181), nullptr);
  EXPECT_EQ(find_dialog(181)->controls.size(), 18u);
  EXPECT_FALSE(dialog_load(999));
  EXPECT_EQ(info_error(), error_no_dialog);
  finish_gui();
  resource_use(ResourceSet{});
}

// Bad files: line, column and what was expected.
struct BadFile {
  const char* text;
  int line, column;
  const char* expected;
};

const BadFile bad_files[] = {
    {"dialogue 1\nend\n", 1, 1, "expected a block: dialog, menu"},
    {"dialog\n", 1, 8, "expected a dialog number"},
    {"dialog 0\nend\n", 1, 8, "expected a dialog number above 0"},
    {"dialog 5 \"A\"\nend\ndialog 5\nend\n", 3, 8, "expected a dialog number not used before"},
    {"dialog 5 \"A\" x\nend\n", 1, 14, "expected the end of the line"},
    {"dialog 5\n  edit 10 \"a\"\n", 3, 1, "expected \"end\" of dialog 5 begun at line 1"},
    {"dialog 5\n  slider 10\nend\n", 2, 3, "expected a control (label"},
    {"dialog 5\n  edit x\nend\n", 2, 8, "expected a control number"},
    {"dialog 5\n  edit 10\n  check 10\nend\n", 3, 9, "expected a control number not used in dialog 5"},
    {"dialog 5\n  edit 10 \"a\n  end\n", 2, 11, "expected a closing double quote"},
    {"dialog 5\n  label 1 \"a\\q\"\nend\n", 2, 13, "expected an escape"},
    {"dialog 5\n  integer 10 range 5\nend\n", 2, 22, "expected the upper end of the range"},
    {"dialog 5\n  integer 10 range 9 1\nend\n", 2, 14, "expected a range with its lower end first"},
    {"dialog 5\n  integer 10 range 0 1.5\nend\n", 2, 22, "expected the upper end of the range"},
    {"dialog 5\n  real 10 format \"f8.3\"\nend\n", 2, 18, "expected an edit descriptor such as \"(f8.3)\""},
    {"dialog 5\n  real 10 format \"(q8)\"\nend\n", 2, 18, "expected an edit descriptor such as \"(f8.3)\""},
    {"dialog 5\n  label 10 range 0 1\nend\n", 2, 12, "expected an option this control takes, not \"range\""},
    {"dialog 5\n  edit 10 fill\nend\n", 2, 11, "expected an option this control takes, not \"fill\""},
    {"dialog 5\n  label 10 \"a\" tooltip \"b\"\nend\n", 2, 16, "expected an option this control takes, not \"tooltip\""},
    {"dialog 5\n  button 10 \"a\" tooltip\nend\n", 2, 25, "expected a tooltip in double quotes"},
    {"dialog 5\n  edit 10 in 3\nend\n", 2, 14, "expected the number of a group box above"},
    {"dialog 5\n  combo 10 items\nend\n", 2, 18, "expected an item in double quotes"},
    {"dialog 5\n  edit 10 at 1 2 0 4\nend\n", 2, 11, "expected a positive width and height"},
    {"dialog 5\n  real 10 step 0\nend\n", 2, 11, "expected a positive spin step"},
    {"dialog 5\n  real 10 step 0.1 -1\nend\n", 2, 11, "expected a positive page step"},
    {"dialog 5\n  real 10 step x\nend\n", 2, 16, "expected a spin step"},
    {"dialog 5\n  size 100\nend\n", 2, 12, "expected a height in dialog units"},
    {"dialog 5\n  button 10 colour 4\nend\n", 2, 13, "expected an option (in, at"},
    {"dialog 5\n  grid 10 template 6 rows 2\nend\n", 2, 20, "expected the number of a column-template dialog"},
    {"dialog 6\n  button 1 \"OK\"\nend\ndialog 5\n  grid 10 template 6\nend\n", 5, 20,
     "expected a column-template dialog of edit, integer, real, check and combo controls"},
    {"dialog 5\n  tab 10 pages 5\nend\n", 2, 16, "expected the number of another dialog"},
    {"dialog 5\n  picture 10 image 7\nend\n", 2, 20, "expected the number of a bitmap of the file"},
    {"menu 1\n  item 0 \"x\"\nend\n", 2, 8, "expected a command number above 0"},
    {"menu 1\n  item 5 x\nend\n", 2, 10, "expected an item text in double quotes"},
    {"menu 1\n  item 5 \"x\" grey\nend\n", 2, 14, "expected disabled, checkable, checked"},
    {"menu 1\n  popup \"F\"\n    item 5 \"x\"\nend\n", 5, 1, "expected \"end\" of menu 1 begun at line 1"},
    {"menu 1\n  entry 3\nend\n", 2, 3, "expected popup, item, separator or end"},
    {"accelerators 2\n  \"Hyper+K\" 5\nend\n", 2, 3, "expected a key name such as"},
    {"accelerators 2\n  \"F25\" 5\nend\n", 2, 3, "expected a key name such as"},
    {"accelerators 2\n  \"Ctrl+K\"\nend\n", 2, 12, "expected a command number"},
    {"strings\n  7 \"a\"\n  7 \"b\"\nend\n", 3, 3, "expected a string number not used before"},
    {"strings\n  7 b\nend\n", 2, 5, "expected a text in double quotes"},
    {"toolbar 1\n  button 5\nend\n", 2, 12, "expected an image file in double quotes"},
    {"toolbar 1\n  button 5 \"icon:open\"\n  button 6 \"icon:no_such\" \"Tip\"\nend\n", 3, 12,
     "expected an icon of the kit (\"icon:NAME\")"},
    {"toolbar 1\n  button 5 \"icon:\"\nend\n", 2, 12, "expected an icon of the kit"},
    {"dialog 5\n  picture-button 10 image \"icon:no_such\"\nend\n", 2, 27, "expected an icon of the kit (\"icon:NAME\")"},
    {"dialog 5\n  label 11 \"a\"\n  button 10 \"b\" caption 11 \"c\"\nend\n", 3, 25,
     "expected a control number not used in dialog 5"},
    {"dialog 5\n  button 10 \"b\" caption 10 \"c\"\nend\n", 2, 25, "expected a caption's control number other than 0"},
    {"dialog 5\n  button 10 \"b\" caption 11\nend\n", 2, 28, "expected a caption in double quotes"},
    {"dialog 5\n  edit 10 caption 11 \"c\"\nend\n", 2, 11, "expected an option this control takes, not \"caption\""},
    {"dialog 5\n  button 10 \"b\" caption 11 \"c\" colour 0 0 256\nend\n", 2, 43,
     "expected a colour component from 0 to 255"},
    {"dialog 5\n  button 10 \"b\" caption 11 \"c\"\n  label 11 \"d\"\nend\n", 3, 9,
     "expected a control number not used in dialog 5"},
    {"bitmap 3 logo.png\n", 1, 10, "expected an image file in double quotes"},
    {"# fine\n\nbitmap 3 \"a.png\"  # comment\nbitmap 3 \"b.png\"\n", 4, 8, "expected a bitmap number not used before"},
};

TEST(GuiResourceLoad, BadFilesNameLineColumnAndWhatWasExpected) {
  for (const BadFile& b : bad_files) {
    ResourceSet set;
    std::string error;
    EXPECT_FALSE(resource_parse(b.text, "prog.rc", set, error)) << b.text;
    const std::string where = "prog.rc:" + std::to_string(b.line) + ":" + std::to_string(b.column) + ": ";
    EXPECT_EQ(error.rfind(where + b.expected, 0), 0u) << "file:\n" << b.text << "error: " << error;
    EXPECT_TRUE(set.dialogs.empty() && set.menus.empty() && set.bitmaps.empty() && set.strings.empty());
  }
}

// Icon buttons with a caption under each: the caption is a label of its own
// number (text, colour, group) right after its button, whose picture may be
// an icon of the kit.
TEST(GuiResourceLoad, ButtonsWithCaptionsUnderThem) {
  ResourceSet set;
  std::string error;
  ASSERT_TRUE(resource_parse("dialog 5\n  group 20 \"Moves\"\n  row\n"
                             "  picture-button 10 \"First\" image \"icon:to_start\" in 20 tooltip \"First\" "
                             "caption 11 \"Initial\" colour 0 0 128\n"
                             "  button 12 \"Next\" caption 13 \"On\"\n  flow\n  label 14 \"x\" colour 255 0 0\nend\n",
                             "prog.rc", set, error))
      << error;
  const std::vector<Control>& c = set.dialogs.at(5).controls;
  ASSERT_EQ(c.size(), 6u);
  struct Case {
    size_t at;
    ControlKind kind;
    int id;
    const char* text;
    int caption_of, group, colour;
    bool same_row;
  } cases[] = {
      {1, ControlKind::PictureButton, 10, "First", 0, 20, -1, false},
      {2, ControlKind::Label, 11, "Initial", 10, 20, rgb_colour(0, 0, 128), false},
      {3, ControlKind::PushButton, 12, "Next", 0, 0, -1, true},
      {4, ControlKind::Label, 13, "On", 12, 0, -1, false},
      {5, ControlKind::Label, 14, "x", 0, 0, rgb_colour(255, 0, 0), false},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.id);
    EXPECT_EQ(c[k.at].kind, k.kind);
    EXPECT_EQ(c[k.at].id, k.id);
    EXPECT_EQ(c[k.at].text, k.text);
    EXPECT_EQ(c[k.at].caption_of, k.caption_of);
    EXPECT_EQ(c[k.at].group, k.group);
    EXPECT_EQ(c[k.at].text_colour, k.colour);
    EXPECT_EQ(c[k.at].same_row, k.same_row);
  }
  EXPECT_EQ(c[1].image, "icon:to_start");  // the kit's icon, no file
  EXPECT_EQ(c[1].tooltip, "First");
}

// Each text refused with an error that holds its expected words.
struct Refused_Text {
  const char* text;
  const char* expected;
};
void expect_refused(std::initializer_list<Refused_Text> cases) {
  for (const Refused_Text& b : cases) {
    ResourceSet none;
    std::string error;
    EXPECT_FALSE(resource_parse(b.text, "prog.rc", none, error)) << b.text;
    EXPECT_NE(error.find(b.expected), std::string::npos) << error;
  }
}

// Headings between the buttons of one radio group and a control's own font:
// read from the file, recorded as the screen holds them (a heading beyond
// the last button after them all), and refused where they do not belong.
TEST(GuiResourceLoad, RadioHeadingsAndControlFonts) {
  ResourceSet set;
  std::string error;
  ASSERT_TRUE(resource_parse("dialog 5 \"Pick\"\n  radio 10 \"First kind:\" items \"a\" \"b\" \"c\" "
                             "heading 3 \"\" heading 3 \"Second kind:\" heading 9 \"end\"\n"
                             "  list 11 items \"x\" font \"Courier New\" 10 bold\n  group 12 \"Format\" bold\n"
                             "  button 1 \"OK\"\nend\n",
                             "prog.rc", set, error))
      << error;
  const std::vector<Control>& c = set.dialogs.at(5).controls;
  ASSERT_EQ(c.size(), 4u);
  EXPECT_TRUE(c[2].bold);  // a group box's caption
  ASSERT_EQ(c[0].headings.size(), 3u);
  EXPECT_EQ(c[0].headings[1].before, 3);
  EXPECT_EQ(c[0].headings[1].text, "Second kind:");
  EXPECT_EQ(c[0].headings[2].before, 9);
  EXPECT_EQ(c[1].font, "Courier New");
  EXPECT_EQ(c[1].font_size, 10);
  EXPECT_TRUE(c[1].bold);
  EXPECT_TRUE(c[0].font.empty());
  EXPECT_FALSE(c[0].bold);

  init_gui(recording_backend("select 10 3\nbutton 1\n"));
  resource_use(set);
  ASSERT_TRUE(dialog_load(5));
  EXPECT_EQ(dialog_show(), 1);
  int option = 0;
  ASSERT_TRUE(dialog_get_option(10, option));
  EXPECT_EQ(option, 3);  // one group across the headings
  const std::string log = recording_log();
  EXPECT_NE(log.find("radio 10 \"First kind:\" items \"a\"|\"b\"|\"c\" = 1 heading 3 \"\" heading 3 \"Second kind:\" "
                     "heading 4 \"end\""),
            std::string::npos)
      << log;
  EXPECT_NE(log.find("list 11 \"\" items \"x\" = 1 font \"Courier New\" 10 bold"), std::string::npos) << log;
  EXPECT_NE(log.find("\"Format\" bold"), std::string::npos) << log;
  finish_gui();
  resource_use(ResourceSet{});

  expect_refused({
      {"dialog 5\n  combo 10 items \"a\" heading 1 \"x\"\nend\n", "expected an option this control takes, not \"heading\""},
      {"dialog 5\n  radio 10 items \"a\" heading 0 \"x\"\nend\n", "expected a button position of 1 or more"},
      {"dialog 5\n  radio 10 items \"a\" heading 1\nend\n", "expected a heading in double quotes"},
      {"dialog 5\n  list 10 font \"Courier New\"\nend\n", "expected a font size in points"},
  });
}

// Bytes of little pictures of known sizes, headers as the formats define
// them: PNG (IHDR: width and height big-endian at 16 and 20), BMP (info
// header: width and height little-endian at 18 and 22, a negative height
// for rows top-down), GIF (logical screen at 6 and 8, little-endian) and
// JPEG (a baseline frame header: height then width, big-endian).
std::string png_of(int w, int h) {
  Image im;
  im.width = w;
  im.height = h;
  im.pixels.assign(static_cast<size_t>(w) * static_cast<size_t>(h), 0x204080);
  return detail::write_png(im);
}
std::string bmp_of(int w, int h) {
  auto le = [](std::string& s, uint32_t v, int n) {
    for (int k = 0; k < n; ++k) s.push_back(static_cast<char>(v >> (8 * k) & 0xFF));
  };
  const int row = (3 * w + 3) / 4 * 4;
  std::string s = "BM";
  le(s, static_cast<uint32_t>(54 + row * std::abs(h)), 4);
  le(s, 0, 4);
  le(s, 54, 4);
  le(s, 40, 4);
  le(s, static_cast<uint32_t>(w), 4);
  le(s, static_cast<uint32_t>(h), 4);
  le(s, 1, 2);
  le(s, 24, 2);
  le(s, 0, 4);
  le(s, static_cast<uint32_t>(row * std::abs(h)), 4);
  le(s, 2835, 4);
  le(s, 2835, 4);
  le(s, 0, 4);
  le(s, 0, 4);
  s.append(static_cast<size_t>(row * std::abs(h)), '\x7f');
  return s;
}

// The size a picture is shown at: a kit icon 16 x 16, a file its own
// pixels by its header; nothing for no name, an unknown icon, a missing
// file or one of another kind.
TEST(GuiResourceLoad, PicturesHaveTheSizeOfTheirFiles) {
  test::Scratch_Dir dir{"gui_picture_size"};
  auto put = [&](const std::string& name, const std::string& bytes) {
    std::ofstream((dir.path / name), std::ios::binary) << bytes;
    return (dir.path / name).string();
  };
  const std::string gif = std::string("GIF89a") + std::string("\x2c\x01\x09\x00", 4) + std::string(8, '\0');
  const std::string jpeg = std::string("\xff\xd8\xff\xe0\x00\x04\x00\x00\xff\xc0\x00\x11\x08\x00\x0d\x00\x0b", 17) +
                           std::string(12, '\0');
  const struct {
    std::string image;
    bool found;
    int w, h;
  } cases[] = {
      {"icon:open", true, 16, 16},
      {put("wide.png", png_of(292, 48)), true, 292, 48},
      {put("tall.png", png_of(3, 40)), true, 3, 40},
      {put("up.bmp", bmp_of(7, 5)), true, 7, 5},
      {put("down.bmp", bmp_of(9, -4)), true, 9, 4},
      {put("screen.gif", gif), true, 300, 9},
      {put("photo.jpg", jpeg), true, 11, 13},
      {put("words.png", "not a picture at all, only words"), false, 0, 0},
      {(dir.path / "missing.png").string(), false, 0, 0},
      {"icon:no_such", false, 0, 0},
      {"", false, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.image);
    int w = -1, h = -1;
    EXPECT_EQ(picture_size(c.image, w, h), c.found);
    EXPECT_EQ(w, c.w);
    EXPECT_EQ(h, c.h);
  }
}

// A radio group's buttons with a picture each: files taken against the
// resource file's folder, or icons of the kit; recorded after the items,
// each with the size it is shown at (a file its own, an icon 16 x 16, a
// file that is not there none).  Only a radio group takes them, and a kit
// icon must exist.
TEST(GuiResourceLoad, RadioButtonsWithPictures) {
  test::Scratch_Dir dir{"gui_radio_pictures"};
  std::ofstream(dir.path / "turn.png", std::ios::binary) << png_of(40, 12);
  const std::string folder = dir.path.string();
  ResourceSet set;
  std::string error;
  ASSERT_TRUE(resource_parse("dialog 5 \"Mouse\"\n  radio 10 \"Mode\" items \"Turn\" \"Move\" \"\" \"Last\" images \"turn.png\" "
                             "\"icon:open\" \"gone.png\" \"\" value 2\n  button 1 \"OK\"\nend\n",
                             (dir.path / "prog.rc").string(), set, error))
      << error;
  const Control& c = set.dialogs.at(5).controls.at(0);
  ASSERT_EQ(c.item_images.size(), 4u);
  EXPECT_EQ(c.item_images[0], (dir.path / "turn.png").string());
  EXPECT_EQ(c.item_images[1], "icon:open");
  EXPECT_EQ(c.item_images[3], "") << "an empty name is no picture, not the folder";
  EXPECT_EQ(c.option, 2);
  init_gui(recording_backend("button 1\n"));
  resource_use(set);
  ASSERT_TRUE(dialog_load(5));
  EXPECT_EQ(dialog_show(), 1);
  const std::string log = recording_log();
  EXPECT_NE(log.find("radio 10 \"Mode\" items \"Turn\"|\"Move\"|\"\"|\"Last\" = 2 images \"" + folder + "/turn.png\" 40x12 " +
                     "\"icon:open\" 16x16 \"" + folder + "/gone.png\" 0x0 \"\" 0x0\n"),
            std::string::npos)
      << log;
  finish_gui();
  resource_use(ResourceSet{});
  expect_refused({
      {"dialog 5\n  combo 10 items \"a\" images \"a.png\"\nend\n", "expected an option this control takes, not \"images\""},
      {"dialog 5\n  radio 10 items \"a\" images\nend\n", "expected an image file in double quotes"},
      {"dialog 5\n  radio 10 items \"a\" images \"icon:no_such\"\nend\n", "expected an icon of the kit (\"icon:NAME\")"},
  });
}

// A label in a bold face, a field's text colour, a radio group in one row and
// a greyed combo item: read from the file, recorded, and the greyed item
// refused to the user; a numbered popup greyed and checked by its number,
// the items under it then refused.
TEST(GuiResourceLoad, BoldTextFieldColourRadioRowGreyedItemsAndPopupStates) {
  ResourceSet set;
  std::string error;
  ASSERT_TRUE(resource_parse("dialog 5 \"Pick\"\n  label 9 \"Title\" bold colour 0 0 255\n"
                             "  edit 10 \"Date:\" colour 255 0 255\n  integer 12 colour 255 0 0\n"
                             "  radio 11 items \"1\" \"2\" \"3\" across\n"
                             "  combo 13 items \"PS\" \"CGM\" \"WMF\" font \"Sans\" 12 bold\n  button 1 \"OK\"\nend\n"
                             "menu 30001\n  popup \"&Calc\"\n    popup \"Profile fitting\" 40024 checkable\n"
                             "      item 40095 \"Enable\"\n    end\n    popup \"Spectral\" 40215 disabled\n"
                             "      item 40201 \"Lines\"\n    end\n  end\nend\n",
                             "prog.rc", set, error))
      << error;
  const std::vector<Control>& c = set.dialogs.at(5).controls;
  ASSERT_EQ(c.size(), 6u);
  EXPECT_TRUE(c[0].bold);
  EXPECT_EQ(c[0].text_colour, rgb_colour(0, 0, 255));
  EXPECT_EQ(c[1].text_colour, rgb_colour(255, 0, 255));
  EXPECT_EQ(c[2].text_colour, rgb_colour(255, 0, 0));
  EXPECT_TRUE(c[3].across);
  EXPECT_FALSE(c[4].across);
  EXPECT_TRUE(c[4].bold);
  EXPECT_FALSE(c[1].bold);
  resource_use(set);
  ASSERT_NE(resource_menu(30001), nullptr);
  const Menu menu = *resource_menu(30001);
  ASSERT_EQ(menu[0].items.size(), 2u);
  EXPECT_EQ(menu[0].items[0].command, 40024);
  EXPECT_TRUE(menu[0].items[0].checkable);
  EXPECT_FALSE(menu[0].items[1].enabled);
  EXPECT_EQ(menu[0].command, 0);

  init_gui(recording_backend("expect-refused\nselect 13 3\nselect 13 2\nbutton 1\nexpect-refused\nmenu 40095\n"
                             "expect-refused\nmenu 40215\nmenu 40201\n"));
  resource_use(set);
  open_main_window(WindowLayout{});
  ASSERT_TRUE(set_menu(0, menu));
  ASSERT_TRUE(dialog_load(5));
  ASSERT_TRUE(dialog_option_enable(13, 3, false));
  EXPECT_FALSE(dialog_option_enable(10, 1, false));  // an edit field has no items
  EXPECT_EQ(info_error(), error_no_control);
  EXPECT_EQ(dialog_show(), 1);
  int option = 0;
  ASSERT_TRUE(dialog_get_option(13, option));
  EXPECT_EQ(option, 2);
  EXPECT_TRUE(dialog_put_option(13, 3));  // the program may still choose it
  EXPECT_TRUE(dialog_unload(5));
  ASSERT_TRUE(menu_set_enabled(40024, false));
  ASSERT_TRUE(menu_set_checked(40024, true));
  ASSERT_TRUE(menu_set_enabled(40215, true));
  EXPECT_TRUE(find_menu_item(40024)->checked);
  Message m = wait_message();
  EXPECT_EQ(m.kind, MessageKind::Command);
  EXPECT_EQ(m.value1, 40201);
  const std::string log = recording_log();
  for (const char* want :
       {"label 9 \"Title\" bold colours=16711680,-1", "edit 10 \"Date:\" = \"\" colours=16711935,-1",
        "integer 12 \"\" = \"\" colours=255,-1", "radio 11 \"\" items \"1\"|\"2\"|\"3\" = 1 across",
        "combo 13 \"\" items \"PS\"|\"CGM\"|\"WMF\"(disabled) = 1 font \"Sans\" 12 bold",
        "<< select 13 3 (refused: item 3 of control 13 disabled) expected\n",
        "    popup \"Profile fitting\" 40024 checkable\n", "    popup \"Spectral\" 40215 disabled\n",
        "menu-item 0 40024 \"Profile fitting\" disabled checkable checked",
        "menu-item 0 40215 \"Spectral\" enabled unchecked",
        "<< menu 40095 (refused: menu item 40095 \"Enable\" under popup \"Profile fitting\" disabled) expected\n",
        "<< menu 40215 (refused: popup 40215 \"Spectral\" sends no command) expected\n", "<< menu 40201\n"})
    EXPECT_NE(log.find(want), std::string::npos) << want << "\n" << log;
  finish_gui();
  resource_use(ResourceSet{});

  expect_refused({
      {"dialog 5\n  combo 10 items \"a\" across\nend\n", "expected an option this control takes, not \"across\""},
      // a bold tab would make every page bold on the screen
      {"dialog 6\n  label 1 \"x\"\nend\ndialog 5\n  tab 10 \"\" pages 6 bold\nend\n",
       "expected an option this control takes, not \"bold\""},
      {"dialog 5\n  progress 10 bold\nend\n", "expected an option this control takes, not \"bold\""},
      {"dialog 5\n  button 10 \"a\" colour 1 2 3\nend\n", "expected an option (in, at"},
      {"menu 1\n  popup \"F\" 0\n    item 5 \"x\"\n  end\nend\n", "expected a popup number above 0"},
      {"menu 1\n  popup \"F\" grey\n    item 5 \"x\"\n  end\nend\n", "expected disabled, checkable, checked"},
  });
}

TEST(GuiResourceLoad, MissingFileAndFailedLoadKeepTheLayerSet) {
  ResourceSet good;
  std::string error;
  ASSERT_TRUE(resource_parse("strings\n 1 \"kept\"\nend\n", "a.rc", good, error)) << error;
  resource_use(good);
  ResourceSet set;
  EXPECT_FALSE(resource_load("/nonexistent/korv/prog.rc", set, error));
  EXPECT_EQ(error.rfind("/nonexistent/korv/prog.rc:", 0), 0u) << error;
  ResourceFile bad("strings\n 1 \"x\"\n");
  EXPECT_FALSE(resource_load(bad.path.string(), set, error));
  EXPECT_EQ(resource_string(1), "kept");
  resource_use(ResourceSet{});
}

TEST(GuiResourceLoad, KeyNames) {
  struct Case {
    const char* name;
    bool ok;
    int key, state;
  };
  const Case cases[] = {
      {"Ctrl+S", true, 'S', key_control},
      {"ctrl+shift+s", true, 'S', key_control | key_shift},
      {"Alt+F4", true, key_function_base + 4, key_alt},
      {"F12", true, key_function_base + 12, 0},
      {"+", true, '+', 0},
      {"Ctrl++", true, '+', key_control},
      {"Esc", true, key_escape, 0},
      {"Insert", true, key_insert, 0},
      {"Shift+Ins", true, key_insert, key_shift},
      {"Ctrl+Home", true, key_home, key_control},
      {"End", true, key_end, 0},
      {"PgUp", true, key_page_up, 0},
      {"PageDown", true, key_page_down, 0},
      {"Inserts", false, 0, 0},
      {"F0", false, 0, 0},
      {"F+1", false, 0, 0},
      {"Ctrl+", false, 0, 0},
      {"Meta+A", false, 0, 0},
      {"", false, 0, 0},
  };
  for (const Case& c : cases) {
    int key = -1, state = -1;
    EXPECT_EQ(parse_key_name(c.name, key, state), c.ok) << c.name;
    if (c.ok) {
      EXPECT_EQ(key, c.key) << c.name;
      EXPECT_EQ(state, c.state) << c.name;
    }
  }
}

TEST(GuiResourceHelp, HighlightedMenuItemShowsItsStringInTheStatusBar) {
  ResourceSet set;
  std::string error;
  ASSERT_TRUE(resource_parse("strings\n  40001 \"Open a control file\"\nend\n", "h.rc", set, error)) << error;
  resource_use(set);
  init_gui(recording_backend("hover 40001\nhover 40002\nmenu 40001\n"));
  open_main_window(WindowLayout{});
  set_status_parts(0, {50, -1});
  ASSERT_TRUE(menu_help_part(0, 2));
  EXPECT_FALSE(menu_help_part(7, 1));
  Message m = wait_message();
  EXPECT_EQ(m.kind, MessageKind::Command);
  EXPECT_EQ(find_window(0)->status.texts[1], "");  // 40002 has no string
  const std::string log = recording_log();
  EXPECT_NE(log.find("<< hover 40001\nstatus 0 part 2 \"Open a control file\"\n<< hover 40002\nstatus 0 part 2 \"\"\n"),
            std::string::npos)
      << log;
  finish_gui();
  resource_use(ResourceSet{});
}

}  // namespace korv_gui_resource_test

}  // namespace korv::gui
