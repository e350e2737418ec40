// Records of the GUI-kit layer: messages, windows, menus, modal requests and
// the backend's table of operations.
//
// The layer keeps every window's state (title, geometry, panes, status bar,
// menu, text view) in these records; a backend only mirrors them on a screen
// (Qt) or in a log (recording) and feeds the message queue.
#pragma once

#include <functional>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

namespace korv::gui {

// Message kinds.  The numbers are the message types the windowed programs
// dispatch on; None is what a poll returns when nothing waits.
enum class MessageKind : int {
  None = 0,
  Key = 1,            // value1 key code, key_state modifier bits
  Command = 2,        // menu or toolbar command: value1 command number
  PushButton = 3,     // value1 button (control) number, dialog its dialog
  MouseDown = 4,      // value1 button 1 left, 2 middle, 3 right; the wheel 4 (away) and 5 (towards)
  MouseUp = 5,
  MouseMove = 6,
  Expose = 7,
  Resize = 8,         // x, y the new client width and height in pixels
  CloseRequest = 9,
  FieldChanged = 10,  // value1 field left, value2 field entered, dialog its dialog
  TabChanged = 11,    // value1 tab control, value2 page now on top
  Timer = 12,         // value1 timer number
  ModalAnswer = 13,   // internal: a file or directory dialog closed (text, value1 exit button)
};
inline constexpr int message_kind_count = 14;

// Modifier bits of key_state.
inline constexpr int key_shift = 1;
inline constexpr int key_control = 2;
inline constexpr int key_alt = 4;

// One message of the queue.
struct Message {
  MessageKind kind = MessageKind::None;
  int window = 0;     // window id: 0 the main window
  int dialog = 0;     // dialog number of push-button and field messages (0 none)
  int value1 = 0;     // command, button, field, mouse button, key, timer number
  int value2 = 0;     // second value (field entered, tab page)
  int key_state = 0;  // key_shift | key_control | key_alt
  int row = 0;        // grid cell left by a field message (0 none)
  int column = 0;
  int entered_row = 0;     // grid cell entered (0 none)
  int entered_column = 0;
  int x = 0;          // pointer position in pixels (Resize: new client size)
  int y = 0;
  float gx = 0.0f;    // pointer position in the window's graphics units
  float gy = 0.0f;
  std::string text;   // ModalAnswer: the chosen name
  int buttons = 0;    // mouse messages: the buttons held (mouse_left | mouse_middle | mouse_right)
};

// Bits of Message::buttons.
inline constexpr int mouse_left = 1;
inline constexpr int mouse_middle = 2;
inline constexpr int mouse_right = 4;

// Graphics units of a window: the client area runs from (x1, y1) at the
// bottom-left corner to (x2, y2) at the top-right one.  Unit square by default.
struct GraphicsUnits {
  float x1 = 0.0f, y1 = 0.0f, x2 = 1.0f, y2 = 1.0f;
};

// One menu item; a popup is an item with sub-items.  command 0 with no
// sub-items and blank text is a separator.  Only a checkable item shows a
// check box; checked is its mark.  A popup with a command number is reached
// by it (menu_set_enabled, menu_set_checked) but sends nothing itself.
struct MenuItem {
  int command = 0;
  std::string text;
  bool enabled = true;
  bool checkable = false;
  bool checked = false;
  std::vector<MenuItem> items;
};
using Menu = std::vector<MenuItem>;  // the top-level popups, left to right

// A toolbar button (command 0: a separator).  enabled and checked follow the
// menu item of the same command (korv_gui_toolbar.h), except on a toolbar of
// own states.
struct ToolbarButton {
  int command = 0;
  std::string image;    // file, resolved against the resource file's folder
  std::string tip;      // blank: the string of the command number
  bool enabled = true;
  bool checkable = false;
  bool checked = false;
};

// A toolbar shown in one slot of a window (id 0: the slot is empty).
struct Toolbar {
  int id = 0;
  int icon_size = 16;  // 16 or 24 pixels
  std::vector<ToolbarButton> buttons;
  bool own_states = false;  // the buttons keep their own states, not the menu's
};

// Buttons and icons of a message box.
enum class BoxButtons : int { Ok = 0, YesNo = 1, OkCancel = 2, YesNoCancel = 3 };
enum class BoxIcon : int { None = 0, Stop = 1, Question = 2, Exclamation = 3, Information = 4 };

// Exit-button codes the layer records for the last modal thing.
inline constexpr int exit_cancel = 0;
inline constexpr int exit_ok = 1;
inline constexpr int exit_yes = 1;
inline constexpr int exit_no = 2;

struct MessageBoxRequest {
  BoxButtons buttons = BoxButtons::Ok;
  BoxIcon icon = BoxIcon::None;
  int default_button = 1;  // 1 the first button, 2 the second, 3 the third
  std::string text;
  std::string title;
};

// Flag bits of a file selection.
inline constexpr int file_save = 1;         // a save dialog (else open)
inline constexpr int file_prompt = 2;       // ask before replacing (save) or accepting a missing file (open)
inline constexpr int file_change_dir = 8;   // the chosen file's folder becomes the current directory
inline constexpr int file_append_ext = 32;  // a name without extension gets the filter's
inline constexpr int file_must_exist = 128; // an open dialog accepts only an existing file
inline constexpr int file_multiple = 512;   // an open dialog takes several files (select_files)

// A file or directory selection.  filter is a list of description|pattern
// pairs joined by '|': "Control files (*.pcr)|*.pcr|All files|*.*"; patterns
// of one pair are separated by ';'.
struct FileRequest {
  bool directory = false;  // a directory selection (filter and flags unused)
  int flags = 0;
  std::string title;
  std::string filter;
  int filter_index = 1;    // 1-based pair shown first; the chosen one on return
  // File name (or folder, ending in "/") the dialog starts with; a name
  // holding "*" or "?" is patterns ("*.XY;*.DAT", after its folder): the
  // dialog lists what they match and proposes no file.
  std::string start_name;
};

// A filter pair.
struct FileFilter {
  std::string description;
  std::vector<std::string> patterns;
};

// The text view of a window (the kit's text editor window).
struct TextView {
  bool present = false;
  bool read_only = true;
  bool command_line = false;  // a one-line command entry with a "Go" button below the text
  int font = 0;
  std::string text;           // the characters as inserted ("\r\n" counts two)
  // A line window (korv_gui_callbacks.h): lines wrap at wrap_columns, the
  // oldest go beyond keep_lines (0: a plain text view); font face and points.
  int wrap_columns = 0;
  int keep_lines = 0;
  std::string font_face;
  int font_points = 0;
  // The line (1-based) shown at the top and the caret's line and column
  // after text_scroll_to.
  int scroll_line = 1, scroll_column = 1;
  // Lines of a line window written in a colour of their own (r + 256 g +
  // 65536 b): the byte range in text, its line break left out.
  struct ColourRun {
    size_t start = 0, length = 0;
    int colour = 0;
  };
  std::vector<ColourRun> colour_runs;
};

// Dialogs (korv_gui_dialog.h): a record of controls, built in code or read
// from a resource file (korv_gui_resource.h).
enum class ControlKind : int {
  Label = 0,
  GroupBox = 1,
  EditField = 2,      // one line of text
  IntegerField = 3,   // an integer with a spin box
  CheckBox = 4,
  PushButton = 5,
  RealField = 6,      // a real written by an edit descriptor ("(f8.3)")
  RadioGroup = 7,     // items, option the position of the one chosen
  ComboBox = 8,       // items, option the one chosen
  ListBox = 9,        // items, option the one chosen
  TextBox = 10,       // multi-line text (value)
  Picture = 11,       // image: a PNG or BMP file
  PictureButton = 12, // a push button showing image
  Trackbar = 13,      // option the position in minimum..maximum
  ProgressBar = 14,   // option the position in minimum..maximum
  TreeView = 15,      // tree nodes, option the node chosen
  Grid = 16,          // grid: typed columns, rows of cells
  Tab = 17,           // pages: one dialog each, page the one on top
};

// Field states (dialog_field_state).
inline constexpr int field_disabled = 0;
inline constexpr int field_enabled = 1;
inline constexpr int field_read_only = 2;
inline constexpr int field_hidden = 3;

// A grid column: kind EditField (text), IntegerField, RealField (format),
// CheckBox or ComboBox (items), from a control of the column-template dialog.
struct GridColumn {
  ControlKind kind = ControlKind::EditField;
  std::string title;
  std::string format;
  std::vector<std::string> items;
  int width = 0;            // dialog units, 0 the grid's choice
  int state = field_enabled;
  int max_length = 0;       // a text column: the most characters the user may type (0 no limit)
  // An integer or real column's range from its template ("range LO HI"):
  // what the user types is held to it, what the program puts is not.
  bool ranged = false;
  int minimum = std::numeric_limits<int>::min();
  int maximum = std::numeric_limits<int>::max();
  double real_minimum = -std::numeric_limits<double>::infinity();
  double real_maximum = std::numeric_limits<double>::infinity();
};

// A cell: its text (a check-box cell "0" or "1"; a combo cell the item),
// state (-1: the column's and row's) and colours (-1: the default).
struct GridCell {
  std::string text;
  int state = -1;
  int text_colour = -1;
  int back_colour = -1;
};

struct GridRecord {
  int template_dialog = 0;
  std::vector<GridColumn> columns;
  int rows = 0;
  std::vector<std::string> row_labels;  // one per row ("" the row number)
  bool row_labels_shown = true;         // false: the rows carry no labels at all
  std::vector<int> row_states;          // one per row
  std::vector<GridCell> cells;          // row by row, columns.size() per row
  GridCell* cell(int column, int row) {
    return &cells[static_cast<size_t>(row - 1) * columns.size() + static_cast<size_t>(column - 1)];
  }
  const GridCell* cell(int column, int row) const {
    return &cells[static_cast<size_t>(row - 1) * columns.size() + static_cast<size_t>(column - 1)];
  }
};

// A node of a tree view; parent 0 is the root.
struct TreeNode {
  int id = 0;
  int parent = 0;
  std::string text;
  bool expanded = true;  // its children shown
};

// A line of text a radio group shows between its buttons: before the button
// at position before (1-based; one past the last: after them all).  A blank
// text is an empty line.  The buttons stay one group, headings or not.
struct ItemHeading {
  int before = 1;
  std::string text;
};

// A control whose own text a bold face can show: not a tab (its face would
// go on to the pages), nor a picture, trackbar or progress bar.  A bold
// group box or radio group is its caption alone: the controls inside keep
// their own face.
inline bool shows_bold(ControlKind k) {
  return k != ControlKind::Tab && k != ControlKind::Picture &&
         k != ControlKind::Trackbar && k != ControlKind::ProgressBar;
}

// One control.  text is the caption of a label, group box, check box or push
// button, and the label in front of a field (blank: none); value is the text
// of an edit, integer, real field or text box; state is a check box's mark
// (1 on, 0 off).  A control with group set sits in that group box.
struct Control {
  int id = 0;
  ControlKind kind = ControlKind::Label;
  std::string text;
  std::string value;
  int minimum = std::numeric_limits<int>::min();  // range of an integer field, trackbar, progress bar
  int maximum = std::numeric_limits<int>::max();
  int state = 0;
  bool enabled = true;
  int group = 0;
  // Further kinds.
  int step = 1;                     // spin step of an integer field
  // A real field with a positive step is a spinner: the arrows step it by
  // real_step, Page Up and Page Down by real_page_step (the step when 0).
  double real_step = 0.0, real_page_step = 0.0;
  double real_minimum = -std::numeric_limits<double>::infinity();  // range of a real field
  double real_maximum = std::numeric_limits<double>::infinity();
  std::string format;               // edit descriptor of a real field ("(f8.3)")
  int max_length = 0;               // edit field: the most characters the user may type (0 no limit)
  std::vector<std::string> items;   // radio, combo and list items
  std::vector<bool> item_enabled;   // radio, combo, list: the items the user may choose (all when shorter)
  std::vector<std::string> item_images;  // radio: a picture before each item (a file at its size or "icon:NAME" 16 x 16; none when shorter or empty)
  bool across = false;              // radio: the buttons side by side in one row
  std::vector<ItemHeading> headings;  // radio: texts between its buttons, in order
  int option = 0;                   // item chosen (1-based, 0 none), trackbar or progress position, tree node
  bool notify = false;              // radio, combo, list: each choice the user changes posts a FieldChanged
  bool fill = false;                // text of a flowed dialog: grows into the free height below
  bool no_spin = false;             // integer: typed only, without arrows; a change told as the focus leaves
  bool read_only = false;
  bool hidden = false;
  int text_colour = -1;             // r + 256 g + 65536 b, -1 the default
  int back_colour = -1;
  // The control's own face and points (empty, 0: the dialog's).  A face the
  // screen lacks is replaced by one like it (a fixed-pitch face by the
  // screen's fixed-pitch one).
  std::string font;
  int font_size = 0;
  bool bold = false;                // the control's text in a bold face
  std::string tooltip;              // push and picture buttons: shown when the pointer rests on it
  int caption_of = 0;               // a label: the caption under that push or picture button
  std::string image;                // picture file
  std::vector<int> pages;           // tab: the page dialogs
  std::vector<bool> page_enabled;
  int page = 1;                     // tab page on top (1-based)
  GridRecord grid;
  std::vector<TreeNode> tree;
  // Geometry in dialog units (width 0: placed by the flow); same_row puts a
  // flowed control to the right of the one before.
  int x = 0, y = 0, width = 0, height = 0;
  bool same_row = false;
};

// How a dialog is shown (dialog_show(ShowMode, x, y)).
enum class ShowMode : int {
  Modal = 0,        // waits for a push button
  SemiModeless = 1, // returns at once; the caller loops on wait_message
  Modeless = 2,     // returns at once; its messages reach the program's loop
  ClientArea = 3,   // fills the main window, modeless
  Pane = 4,         // fills the current window when it is a pane, modeless
};

// A dialog: its controls top to bottom, in the order given (the push buttons
// of group 0 in one row at the bottom).  width and height in dialog units
// (0: from the flow).
struct DialogRecord {
  int id = 0;
  std::string caption;
  int default_button = 1;  // the button Enter presses
  int cancel_button = 2;   // the button closing the dialog stands for
  std::vector<Control> controls;
  int width = 0, height = 0;
  std::string font;
  int font_size = 0;
  bool bold = false, italic = false, underline = false, strikeout = false;  // marks of the dialog's face
  bool fit = false;                 // a pane dialog taller than its pane shrinks to it
  bool cut = false;                 // height set by dialog_set_height: controls below it are cut off
  ShowMode mode = ShowMode::Modal;  // how it is shown now
};

// Drawing (korv_gui_draw.h).  Colours are r + 256 g + 65536 b, each 0..255.
constexpr int rgb_colour(int r, int g, int b) { return r + 256 * g + 65536 * b; }
inline constexpr int colour_black = 0;
inline constexpr int colour_white = 0xFFFFFF;
inline constexpr int colour_red = rgb_colour(255, 0, 0);
inline constexpr int colour_green = rgb_colour(0, 255, 0);
inline constexpr int colour_blue = rgb_colour(0, 0, 255);

enum class LineStyle : int { Solid = 0, Dotted = 1, Dashed = 2, DashDot = 3, DashDotDot = 4 };
enum class FillMode : int { Outline = 0, Solid = 1 };
enum class DrawMode : int { Normal = 0, Xor = 1 };  // Xor: drawing a thing twice erases it
enum class MarkerShape : int {
  Dot = 0, Plus = 1, Cross = 2, Square = 3, FilledSquare = 4,
  Circle = 5, FilledCircle = 6, Triangle = 7, FilledTriangle = 8, Diamond = 9, FilledDiamond = 10, Star = 11
};
enum class TextJustify : int { Left = 0, Centre = 1, Right = 2 };

// Where drawing goes: a window or pane (id the window), or an off-screen
// bitmap (id the bitmap handle).  Size in pixels.
struct DrawTarget {
  bool bitmap = false;
  int id = 0;
  int width = 0, height = 0;
};

enum class DrawKind : int { Clear = 0, Polyline = 1, Markers = 2, Rectangle = 3, Text = 4, Polygon = 5 };

// One primitive as the backend gets it, in device coordinates: pixels from
// the target's top-left corner, x to the right, y downwards; real-valued,
// pixel (i, j) covers [i, i+1) x [j, j+1).  Polyline and markers: count
// points x[k], y[k]; rectangle: the corners (x[0], y[0]) and (x[1], y[1]);
// text: the anchor (x[0], y[0]), at the baseline; polygon: count corners,
// filled (fill Solid: the pixels whose centres lie inside) or outlined.
struct DrawOp {
  DrawKind kind = DrawKind::Clear;
  int colour = colour_black;
  LineStyle line = LineStyle::Solid;
  int line_width = 1;  // pixels
  FillMode fill = FillMode::Outline;
  DrawMode mode = DrawMode::Normal;
  MarkerShape marker = MarkerShape::Plus;
  int marker_half = 2;  // marker half-size in pixels
  const float* x = nullptr;
  const float* y = nullptr;
  int count = 0;
  std::string_view text;
  float text_height = 12.0f;  // character height and width in pixels
  float text_width = 8.0f;
  TextJustify justify = TextJustify::Left;
  bool vertical = false;  // text written upwards
  int font = 0;            // 0 the system's; 101 Courier, 102 Helvetica, 103 Times, 104 Symbol
  int text_style = 0;      // bits: 1 bold, 2 italic, 4 underline, 8 opaque
  float text_angle = 0.0f; // degrees anticlockwise (vertical adds 90)
  // Drawn under plot_clip: the device rectangle (x1 <= x2, y1 <= y2) that
  // the pixels stay in, so that a marker or a thick line on the frame is
  // cut at it.
  bool clipped = false;
  float clip_x1 = 0.0f, clip_y1 = 0.0f, clip_x2 = 0.0f, clip_y2 = 0.0f;
};

// Pixels of a target: r + 256 g + 65536 b, row by row from the top.
struct Image {
  int width = 0, height = 0;
  std::vector<int> pixels;
  int at(int x, int y) const { return pixels[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)]; }
};

// The mouse pointer over a window's client area.
// The kit's shapes: 3 the editing cursor, 6 the one that shifts the plot.
enum class CursorShape : int { Arrow = 0, Cross = 1, Edit = 3, Shift = 6 };

enum class WindowKind : int {
  Main = 0, Child = 1, Pane = 2, MessageBox = 3, FileDialog = 4, Dialog = 5, Choice = 6, PrintDialog = 7
};

// The printer chosen in the print dialog (korv_gui_viewer.h: print_dialog),
// a modal window of kind PrintDialog answered by a ModalAnswer whose text
// holds, one a line: the printer's name, the file printed to (blank: the
// printer itself), the page's width and height in millimetres, the copies.
struct PrintSetup {
  std::string title = "Print";  // the dialog's caption
  std::string printer;          // the printer's name
  std::string file;             // set when the dialog's print-to-file was chosen
  float page_width_mm = 210.0f, page_height_mm = 297.0f;  // the printer's page, as it is fed
  int copies = 1;
  bool start_portrait = false;  // the dialog opens on a portrait page (the user may turn it)
  bool landscape = false;  // set by print_landscape: fed landscape whatever the dialog chose
};

// A colour or font selection (korv_gui_services.h): a modal window of kind
// Choice answered by a ModalAnswer (text "R G B" or "POINTS STYLE FACE").
struct FontChoice {
  std::string face;
  int points = 10;
  int style = 0;  // bits: 1 bold, 2 italic, 4 underline
};
struct ChoiceRequest {
  bool font = false;   // a font selection (else a colour)
  int colour = 0;      // the colour shown first, r + 256 g + 65536 b
  FontChoice initial;  // the font shown first
};

struct StatusBar {
  std::vector<int> widths;  // relative widths of the parts; -1 takes the rest
  std::vector<std::string> texts;
  std::vector<bool> borders;  // per part, whether it has a border; empty: every part has one
};

// Everything the layer knows of a window.
struct WindowRecord {
  int id = 0;
  WindowKind kind = WindowKind::Main;
  int parent = -1;          // owning window of a child, pane or modal thing
  std::string title;
  int x = 0, y = 0;         // position on the screen, pixels
  int width = 0, height = 0;  // client size, pixels
  int flags = 0;
  bool open = true;
  // Panes of a split window, top to bottom or left to right.
  bool vertical_split = false;  // true: panes above each other
  std::vector<int> panes;
  std::vector<int> pane_weights;
  StatusBar status;
  int menu_help_part = 0;   // status part showing a highlighted item's help string (0 none)
  Menu menu;
  TextView text;
  GraphicsUnits units;
  // Modal things.
  MessageBoxRequest box;
  FileRequest file;
  PrintSetup print;
  DialogRecord dialog;  // a shown dialog: its controls with their current values
  ChoiceRequest choice;
  // Toolbars in slots 1 and 2 (korv_gui_toolbar.h).
  std::vector<Toolbar> toolbars;
  // The state last set of each command that has buttons and no menu item;
  // a toolbar put in later gives it to its buttons.
  std::vector<ToolbarButton> button_states;
  // Help viewer (a child window): the folder its links may reach, the page shown.
  std::string help_root, help_page;
  // Editor window (a child window with a text view): the file and whether
  // the text differs from it.
  std::string editor_path;
  bool editor_modified = false;
  CursorShape cursor = CursorShape::Arrow;
  std::string icon;  // the image file of the window's icon (none when empty)
};

// A plain-text print: pages of lines, each headed.
struct PrintPage {
  std::string header;
  std::vector<std::string> lines;
};
struct PrintJob {
  std::string file;    // the file printed
  std::string output;  // the PDF written (when not to a printer)
  bool to_printer = false;
  PrintSetup printer;  // the printer it goes to
  std::vector<PrintPage> pages;
};

// What changed in a window, for Backend::change.
enum class Change : int {
  Title, Geometry, Status, StatusText, Menu, MenuItem, TextView, Split,
  DialogField,  // int: the control whose value, state or enabling changed
  HelpPage,     // the help viewer shows help_page
  Toolbar,        // int: the slot shown or emptied
  ToolbarButton,  // int: the command whose buttons changed state
};

// A change of a shown dialog's control beyond its value (Backend::dialog_change).
struct DialogChange {
  enum class What : int {
    State,        // enabled, read-only, hidden
    Colours,
    Items,        // items of a radio group, combo or list
    Range,        // range of an integer field
    Image,
    Rows,         // grid row count (rows deleted: first, count)
    RowLabel,     // row
    Cell,         // column, row: text
    CellState,    // column, row
    CellColours,  // column, row
    ColumnState,  // column
    ColumnTitle,  // column
    ColumnItems,  // column: the items of a combo column
    RowState,     // row
    DeleteRows,   // row the first, count
    TabPage,      // row the page: enabled or not
    TabOnTop,     // row the page
    TreeNodes,    // the nodes changed (count added, 0 cleared)
    TreeState,    // row the node: expanded or collapsed
  };
  What what = What::State;
  int control = 0;
  int column = 0, row = 0, count = 0;
};

// Screen size in pixels.
struct ScreenSize {
  int width = 0, height = 0;
};

// A backend: the operations the layer asks of the screen.  Every field may
// be empty, which makes that operation a no-op.
struct Backend {
  std::string name;
  std::function<void()> start;
  std::function<void()> finish;
  std::function<ScreenSize()> screen;
  std::function<void(const WindowRecord&)> open;
  std::function<void(const WindowRecord&)> close;
  std::function<void(const WindowRecord&, Change, int)> change;  // int: part, command or pane
  // Text inserted at 0-based position pos0 (the record already holds the new text).
  std::function<void(const WindowRecord&, int pos0, const std::string&)> text_insert;
  std::function<void(const WindowRecord&)> text_scroll_end;
  // The text view shows its scroll_line at the top, the caret at scroll_column.
  std::function<void(const WindowRecord&)> text_scroll_to;
  // The window comes to the front with the focus; the window asks for the
  // user's attention (its title or task-bar entry flashes).
  std::function<void(const WindowRecord&)> raise;
  std::function<void(const WindowRecord&)> alert;
  // The window's cursor changed.
  std::function<void(const WindowRecord&)> cursor;
  // The wait cursor over all windows (on), or their own cursors again.
  std::function<void(bool on)> wait_cursor;
  // The window's icon changed (WindowRecord::icon).
  std::function<void(const WindowRecord&)> icon;
  // Delivers what the screen has to the queue.  timeout_ms < 0 blocks until
  // at least one message was posted; 0 only takes what is pending.  Returns
  // false when no message can ever come again (end of a script).
  std::function<bool(int timeout_ms)> pump;
  // Serves pending screen work (repaints) without taking input; pause does
  // so for interval_ms milliseconds.
  std::function<void()> serve;
  std::function<void(int interval_ms)> pause;
  std::function<void(int number, int interval_ms)> timer_start;
  std::function<void(int number)> timer_stop;
  // Writes an image of the window to a PNG file; false when it cannot.
  std::function<bool(int window, const std::string& path)> snapshot;
  // Starts program on file (the PDF viewer on a document); false with the
  // reason when it did not start.  Unset: the kit starts it itself.
  std::function<bool(const std::string& program, const std::string& file, std::string& reason)> open_with;
  // Drawing: one primitive into a window, pane or bitmap.
  std::function<void(const DrawTarget&, const DrawOp&)> draw;
  std::function<void(int bitmap, int width, int height)> bitmap_create;
  std::function<void(int bitmap)> bitmap_destroy;
  // Copies a bitmap into a window or pane with its top-left corner at pixel x, y.
  std::function<void(const DrawTarget& window, int bitmap, int x, int y)> bitmap_put;
  // The pixels of a target; false when the backend keeps none.
  std::function<bool(const DrawTarget&, Image&)> read_image;
  // Draws a text primitive into a hardcopy's bitmap (background behind an
  // opaque one) with the screen's fonts; false, or none, leaves it to the
  // layer's own bitmap font.
  bool (*raster_text)(Image& image, const DrawOp& op, int background) = nullptr;
  // Writes the target's pixels to a PNG file; false when it cannot.
  std::function<bool(const DrawTarget&, const std::string& path)> save_image;
  // A control of dialog (a shown one, or a tab page of it) in its window changed.
  std::function<void(const WindowRecord&, int dialog, const DialogChange&)> dialog_change;
  // Average character width and height of a dialog's font (its own or the
  // screen's) in pixels (dialog units are a quarter and an eighth of them).
  std::function<ScreenSize(const DialogRecord&)> dialog_font;
  // Writes the pages; false with the reason when it cannot.
  std::function<bool(const PrintJob&, std::string& reason)> print;
  // Prints a hardcopy page, drawn as an image, at its size in millimetres
  // from the top-left corner of the chosen printer's page; false with the
  // reason when it cannot.
  std::function<bool(const Image& page, float width_mm, float height_mm, const PrintSetup&, std::string& reason)>
      print_page;
  // A line of the layer's own for the log (hardcopy summaries).
  std::function<void(const std::string& line)> note;
  // Shows a popup menu of items at pixel x, y of the window's client area; a
  // chosen item comes as a Command message of its command.
  std::function<void(const WindowRecord&, const std::vector<MenuItem>& items, int x, int y)> popup;
  // The same at pixel x, y of the screen (the window owns the menu).
  std::function<void(const WindowRecord&, const std::vector<MenuItem>& items, int x, int y)> popup_on_screen;
  // The text marked in the window's text view goes (the text stays).
  std::function<void(const WindowRecord&)> text_unmark;
  // The clipboard's text: put and read back.
  std::function<void(const std::string& text)> clipboard_put;
  std::function<std::string()> clipboard_get;
};

}  // namespace korv::gui
