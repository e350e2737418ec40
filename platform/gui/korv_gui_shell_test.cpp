#include "korv_gui.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "korv_test_files.h"

namespace korv::gui {
namespace korv_gui_shell_test {

struct GuiShell : ::testing::Test {
  void SetUp() override { init_gui(recording_backend("screen 1000 800\n")); }
  void TearDown() override { finish_gui(); }
};

TEST_F(GuiShell, WindowsTakeEightyPercentCentredByDefault) {
  EXPECT_EQ(screen_size().width, 1000);
  WindowLayout s;
  s.title = "Main";
  ASSERT_EQ(open_main_window(s), 0);
  const WindowRecord* w = find_window(0);
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->width, 800);
  EXPECT_EQ(w->height, 640);
  EXPECT_EQ(w->x, 100);
  EXPECT_EQ(w->y, 80);
  EXPECT_EQ(open_main_window(s), -1);
  EXPECT_EQ(info_error(), error_window_open);

  WindowLayout c{"Info Window", 10, 20, 300, 400, 0};
  int a = open_child_window(c);
  int b = open_child_window(c);
  EXPECT_EQ(a, 1);
  EXPECT_EQ(b, 2);
  EXPECT_TRUE(close_child_window(a));
  EXPECT_FALSE(close_child_window(a));
  EXPECT_EQ(info_error(), error_no_window);
  EXPECT_FALSE(close_child_window(0));  // the main window is not a child
  EXPECT_EQ(open_child_window(c), 1);  // the freed id is used again
  EXPECT_TRUE(set_window_title(b, "Renamed"));
  EXPECT_EQ(find_window(b)->title, "Renamed");
  const std::string log = recording_log();
  EXPECT_NE(log.find("open main 0 \"Main\" at 100,80 size 800x640\n"), std::string::npos);
  EXPECT_NE(log.find("open child 1 \"Info Window\" at 10,20 size 300x400\nopen child 2"), std::string::npos);
  EXPECT_NE(log.find("close child 1\n"), std::string::npos);
}

TEST_F(GuiShell, PanesShareTheWindowByWeight) {
  WindowLayout s{"Split", 0, 0, 801, 600, 0};
  open_main_window(s);
  std::vector<int> panes = split_window(0, {1024, 1024});
  ASSERT_EQ(panes.size(), 2u);
  EXPECT_EQ(find_window(panes[0])->width, 400);  // 801 * 1024 / 2048, truncated
  EXPECT_EQ(find_window(panes[1])->width, 401);  // the rest
  EXPECT_EQ(find_window(panes[1])->height, 600);
  EXPECT_EQ(find_window(panes[0])->parent, 0);
  EXPECT_TRUE(split_window(0, {1, 1}).empty());  // split once only
  EXPECT_TRUE(split_window(panes[0], {1, 1}).empty());

  int child = open_child_window(WindowLayout{"c", 0, 0, 100, 400, 0});
  std::vector<int> rows = split_window(child, {1, 2, 1}, true);
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(find_window(rows[0])->height, 100);
  EXPECT_EQ(find_window(rows[1])->height, 200);
  EXPECT_EQ(find_window(rows[2])->height, 100);
  EXPECT_EQ(find_window(rows[2])->width, 100);
  close_child_window(child);  // the panes go with it
  for (int r : rows) EXPECT_EQ(find_window(r), nullptr);

  // Large weights (pixel sizes, say) share without overflow: 3:1 of 1000.
  int wide = open_child_window(WindowLayout{"w", 0, 0, 1000, 100, 0});
  std::vector<int> cols = split_window(wide, {3000000, 1000000});
  ASSERT_EQ(cols.size(), 2u);
  EXPECT_EQ(find_window(cols[0])->width, 750);
  EXPECT_EQ(find_window(cols[1])->width, 250);
}

TEST_F(GuiShell, StatusBarParts) {
  open_main_window(WindowLayout{});
  EXPECT_FALSE(set_status_text(0, 1, "x"));  // no parts yet
  EXPECT_EQ(info_error(), error_bad_position);
  ASSERT_TRUE(set_status_parts(0, {6400, 900, 900, 900, 900}));
  EXPECT_TRUE(set_status_text(0, 1, "job"));
  EXPECT_TRUE(set_status_text(0, 5, "12:00"));
  EXPECT_FALSE(set_status_text(0, 6, "x"));
  EXPECT_FALSE(set_status_text(0, 0, "x"));
  EXPECT_FALSE(set_status_text(9, 1, "x"));
  EXPECT_EQ(info_error(), error_no_window);
  const WindowRecord* w = find_window(0);
  EXPECT_EQ(w->status.texts, (std::vector<std::string>{"job", "", "", "", "12:00"}));
  EXPECT_NE(recording_log().find("status 0 parts 6400 900 900 900 900\nstatus 0 part 1 \"job\"\n"),
            std::string::npos);
  EXPECT_TRUE(w->status.borders.empty());  // every part with its border
  // A border per part: a part the list does not reach has none.
  ASSERT_TRUE(set_status_parts(0, {10, 20, 30, -1}, {false, true}));
  EXPECT_EQ(find_window(0)->status.borders, (std::vector<bool>{false, true, false, false}));
  EXPECT_NE(recording_log().find("status 0 parts 10 20 30 -1 borders 2\n"), std::string::npos);
}

// A -1 part takes what the others leave of the next power of ten at or
// above their sum; when they leave nothing, their mean.
TEST(GuiShellStatus, RestOfTheBar) {
  struct Case { std::vector<int> widths; int rest; };
  for (const Case& c : {Case{{50, 30, -1}, 20}, Case{{4500, 1500, 1500, 1500, -1}, 1000},
                        Case{{450, 150, 150, 150, -1}, 100}, Case{{750, 80, 100, -1}, 70},
                        Case{{1000, 5500, 650, 1400, 420, -1}, 1030}, Case{{60, 40, -1}, 50},
                        Case{{-1}, 1}, Case{{7, -1}, 3}}) {
    SCOPED_TRACE(c.widths.front());
    EXPECT_EQ(detail::status_rest_width(c.widths), c.rest);
  }
}

MenuItem item(int command, const std::string& text) {
  MenuItem m;
  m.command = command;
  m.text = text;
  return m;
}

MenuItem check_item(int command, const std::string& text, bool checked) {
  MenuItem m = item(command, text);
  m.checkable = true;
  m.checked = checked;
  return m;
}

MenuItem popup(const std::string& text, std::vector<MenuItem> items) {
  MenuItem m;
  m.text = text;
  m.items = std::move(items);
  return m;
}

Menu sample_menu() {
  return {popup("&File", {item(40001, "&Load"), item(0, ""), item(40004, "E&xit")}),
          popup("&Mode", {check_item(40005, "Sequential", false), check_item(40006, "Normal", true)}),
          item(40003, "&Run")};
}

TEST_F(GuiShell, MenuItemsByCommandNumber) {
  open_main_window(WindowLayout{});
  ASSERT_TRUE(set_menu(0, sample_menu()));
  ASSERT_NE(find_menu_item(40006), nullptr);
  EXPECT_TRUE(find_menu_item(40006)->checked);
  // Items have no check box unless made checkable.
  EXPECT_FALSE(find_menu_item(40001)->checkable);
  EXPECT_TRUE(find_menu_item(40005)->checkable);
  EXPECT_TRUE(menu_set_checked(40005, true));
  EXPECT_TRUE(menu_set_checked(40006, false));
  EXPECT_TRUE(menu_set_enabled(40003, false));
  EXPECT_TRUE(menu_set_text(40001, "&Load job"));
  EXPECT_TRUE(find_menu_item(40005)->checked);
  EXPECT_FALSE(find_menu_item(40006)->checked);
  EXPECT_FALSE(find_menu_item(40003)->enabled);
  EXPECT_EQ(find_menu_item(40001)->text, "&Load job");
  EXPECT_EQ(find_menu_item(0), nullptr);  // separators and popups have no command
  EXPECT_FALSE(menu_set_enabled(49999, true));
  EXPECT_EQ(info_error(), error_no_menu_item);
  // Insertion right after an item, inside its popup.
  ASSERT_TRUE(menu_insert_after(40001, item(40145, "Tool 2")));
  const auto& items = find_window(0)->menu[0].items;
  ASSERT_EQ(items.size(), 4u);
  EXPECT_EQ(items[1].command, 40145);
  EXPECT_EQ(items[2].command, 0);
  const std::string log = recording_log();
  EXPECT_NE(log.find("menu 0\n  popup \"&File\"\n    item 40001 \"&Load\"\n    separator\n    item 40004 \"E&xit\"\n"
                     "  popup \"&Mode\"\n    item 40005 \"Sequential\" checkable\n"
                     "    item 40006 \"Normal\" checkable checked\n"
                     "  item 40003 \"&Run\"\n"),
            std::string::npos);
  EXPECT_NE(log.find("menu-item 0 40005 \"Sequential\" enabled checkable checked\n"), std::string::npos);
  EXPECT_NE(log.find("menu-item 0 40003 \"&Run\" disabled unchecked\n"), std::string::npos);
}

TEST_F(GuiShell, TextViewInsertAppendAndLength) {
  open_main_window(WindowLayout{});
  std::vector<int> panes = split_window(0, {1, 1});
  int pane = panes[0];
  EXPECT_FALSE(text_append(pane, "x"));
  EXPECT_EQ(info_error(), error_no_text_view);
  EXPECT_EQ(text_length(pane), 0);
  ASSERT_TRUE(open_text_view(panes[1], TextViewOptions{true, false, font_courier, 8}));
  EXPECT_EQ(find_window(panes[1])->text.font_points, 8);
  ASSERT_TRUE(open_text_view(pane, TextViewOptions{true, false, 4}));
  EXPECT_TRUE(text_append(pane, "first\r\n"));
  EXPECT_EQ(text_length(pane), 7);  // the line end counts two
  // The message interface's append: insert just after the current length.
  EXPECT_TRUE(text_insert(pane, text_length(pane) + 1, "second\r\n"));
  EXPECT_TRUE(text_insert(pane, 1, ">"));
  EXPECT_TRUE(text_insert(pane, 7, "!"));  // after ">first"
  EXPECT_EQ(text_contents(pane), ">first!\r\nsecond\r\n");
  struct Bad {
    int position;
  } bad[] = {{0}, {-1}, {text_length(pane) + 2}};
  for (const Bad& b : bad) {
    EXPECT_FALSE(text_insert(pane, b.position, "x"));
    EXPECT_EQ(info_error(), error_bad_position);
  }
  EXPECT_TRUE(text_set_read_only(pane, false));
  EXPECT_FALSE(find_window(pane)->text.read_only);
  EXPECT_TRUE(text_scroll_end(pane));
  open_text_view(pane);  // opening again empties the view
  EXPECT_EQ(text_length(pane), 0);
  const std::string log = recording_log();
  EXPECT_NE(log.find("text-view 1 read-only font=4\ntext 1 insert 1 \"first\\r\\n\"\n"
                     "text 1 insert 8 \"second\\r\\n\"\n"),
            std::string::npos);
  EXPECT_NE(log.find("text 1 scroll-end\n"), std::string::npos);
  EXPECT_NE(log.find("text-view 2 read-only font=101 points=8\n"), std::string::npos) << log;
}

// Scrolling a view to a line: the line shown first and the caret's column,
// both held inside the text (a line past the end shows the last one, a
// column past a line's end stands after its last character).
TEST_F(GuiShell, TextViewScrollsToALineAndColumn) {
  open_main_window(WindowLayout{});
  const int view = split_window(0, {1, 1})[0];
  EXPECT_FALSE(text_scroll_to(view, 1));
  EXPECT_EQ(info_error(), error_no_text_view);
  ASSERT_TRUE(open_text_view(view));
  ASSERT_TRUE(text_append(view, "alpha\r\nbeta\r\ngamma delta\r\n"));
  struct Case {
    int line, column, shown_line, shown_column;
  } cases[] = {{2, 3, 2, 3}, {3, 1, 3, 1}, {9, 1, 3, 1}, {0, 5, 1, 5}, {1, 99, 1, 6}, {3, 99, 3, 12}, {2, 0, 2, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.line) + "," + std::to_string(c.column));
    ASSERT_TRUE(text_scroll_to(view, c.line, c.column));
    EXPECT_EQ(find_window(view)->text.scroll_line, c.shown_line);
    EXPECT_EQ(find_window(view)->text.scroll_column, c.shown_column);
    const std::string line = "text " + std::to_string(view) + " scroll-to " + std::to_string(c.shown_line) + "," +
                             std::to_string(c.shown_column) + "\n";
    EXPECT_NE(recording_log().find(line), std::string::npos);
  }
  // Without a line end after the last line it counts all the same.
  ASSERT_TRUE(text_append(view, "last"));
  ASSERT_TRUE(text_scroll_to(view, 9, 9));
  EXPECT_EQ(find_window(view)->text.scroll_line, 4);
  EXPECT_EQ(find_window(view)->text.scroll_column, 5);
  // Opening the view again empties it and shows its top.
  open_text_view(view);
  EXPECT_EQ(find_window(view)->text.scroll_line, 1);
}

// The icon from a file: an absolute name as it is, a relative one in the
// resource file's folder; a file that is not there, or no window, is
// refused and leaves the icon as it was.
TEST_F(GuiShell, WindowIconFromAnImageFile) {
  test::Scratch_Dir dir("gui_icon");
  std::filesystem::create_directories(dir.path / "glyphs");
  for (const char* f : {"a.png", "glyphs/b.png"}) std::ofstream(dir.path / f, std::ios::binary) << "\x89PNG";
  open_main_window(WindowLayout{});
  const int child = open_child_window(WindowLayout{"info", 10, 10, 200, 100, 0});
  const std::string a = (dir.path / "a.png").string();
  EXPECT_TRUE(window_icon(0, a));
  EXPECT_EQ(find_window(0)->icon, a);
  ResourceSet set;
  set.path = (dir.path / "prog.res").string();
  resource_use(set);
  EXPECT_TRUE(window_icon(child, "glyphs/b.png"));
  EXPECT_EQ(std::filesystem::path(find_window(child)->icon), dir.path / "glyphs" / "b.png");
  EXPECT_FALSE(window_icon(0, "glyphs/none.png"));
  EXPECT_EQ(info_error(), error_no_image);
  EXPECT_FALSE(window_icon(0, ""));
  EXPECT_EQ(info_error(), error_no_image);
  EXPECT_EQ(find_window(0)->icon, a);
  EXPECT_FALSE(window_icon(77, a));
  EXPECT_EQ(info_error(), error_no_window);
  resource_use(ResourceSet{});
  const std::string log = recording_log();
  EXPECT_NE(log.find("window 0 icon \"a.png\"\nwindow " + std::to_string(child) + " icon \"b.png\"\n"),
            std::string::npos)
      << log;
  EXPECT_EQ(log.find("none.png"), std::string::npos) << log;
}

TEST_F(GuiShell, WindowToTheFrontFlashedAndItsCursor) {
  open_main_window(WindowLayout{});
  const int child = open_child_window(WindowLayout{"info", 10, 10, 200, 100, 0});
  EXPECT_TRUE(window_to_front(child));
  EXPECT_TRUE(window_flash(child));
  // The cursor: told to the screen when it changes.
  EXPECT_EQ(find_window(0)->cursor, CursorShape::Arrow);
  EXPECT_TRUE(window_cursor(0, CursorShape::Cross));
  EXPECT_TRUE(window_cursor(0, CursorShape::Cross));
  EXPECT_EQ(find_window(0)->cursor, CursorShape::Cross);
  EXPECT_TRUE(window_cursor(0, CursorShape::Arrow));
  EXPECT_FALSE(window_cursor(77, CursorShape::Cross));
  EXPECT_FALSE(window_to_front(77));
  EXPECT_FALSE(window_flash(77));
  const std::string log = recording_log();
  const std::string id = std::to_string(child);
  EXPECT_NE(log.find("window " + id + " front\nwindow " + id + " flash\nwindow 0 cursor cross\nwindow 0 cursor arrow\n"),
            std::string::npos)
      << log;
  EXPECT_EQ(log.find("window 77"), std::string::npos);
}

TEST(GuiQuoted, EscapesControlCharacters) {
  EXPECT_EQ(quoted("a\"b\\c\r\n\t\x01"), "\"a\\\"b\\\\c\\r\\n\\t\\x01\"");
  EXPECT_EQ(quoted(""), "\"\"");
}

}  // namespace korv_gui_shell_test

}  // namespace korv::gui
