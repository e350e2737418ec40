/*
 * Carries out the program's calls on tabs, option lists, grids, trees, trackbars and progress bars
 * of the current dialog, and the user's actions on controls of a shown one. A program call looks
 * its control up by number and kind, checks the arguments, changes the stored record and then
 * announces the change through the dialog code. The dialog_user functions work on the same records
 * but find the control through its window, return false where the action does not apply, and
 * report to the program by messages. Columns, rows, pages and options count from 1, the vectors
 * behind them from 0.
 */
#include "korv_gui_controls.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>

#include "korv_gui_dialog.h"
#include "korv_gui_dialog_internal.h"

namespace korv::gui {

namespace {

using What = DialogChange::What;

// A control of the current dialog of one kind (or of two kinds).
Control* of_kind(int control, ControlKind kind, ControlKind other = static_cast<ControlKind>(-1)) {
  Control* c = detail::dialog_control(current_dialog(), control);
  if (!c) return nullptr;
  // The default for other is -1 cast to the enum, which stands for no second kind, so a call with
  // one kind accepts just that one.
  if (c->kind != kind && c->kind != other) {
    set_info_error(error_no_control);
    return nullptr;
  }
  return c;
}


// To be called after the record is changed, since the change names only what is different
// (control, column, row, page or node) and not the new value.
void notify(const DialogChange& change) { detail::dialog_notify_change(current_dialog(), change); }

bool valid_state(int state) { return state >= field_disabled && state <= field_hidden; }

Control* grid_of(int grid) { return of_kind(grid, ControlKind::Grid); }

// A cell of a grid of the current dialog.
GridCell* cell_of(int grid, int column, int row, Control** control = nullptr) {
  // Column and row are checked before g.cell is called, so the callers can use the pointer without
  // further tests. The optional control is set only on success. The pointer goes into the grid's
  // cell vector and does not outlive a change of the number of rows.
  Control* c = grid_of(grid);
  if (!c) return nullptr;
  GridRecord& g = c->grid;
  if (column < 1 || column > static_cast<int>(g.columns.size()) || row < 1 || row > g.rows) {
    set_info_error(error_out_of_range);
    return nullptr;
  }
  if (control) *control = c;
  return g.cell(column, row);
}

// The column must have been checked already, as cell_of does; column 1 is element 0.
const GridColumn& column_of(const Control& c, int column) { return c.grid.columns[static_cast<size_t>(column - 1)]; }

// Rebuilds the cells row by row, the columns of a row side by side. Going from 2 to 3 rows with 3
// columns moves the six old cells and appends three new ones; going from 3 to 2 drops the last
// three with their contents, which a later growth does not bring back.
void resize_grid(GridRecord& g, int rows) {
  const size_t n = g.columns.size();
  std::vector<GridCell> cells;
  cells.reserve(static_cast<size_t>(rows) * n);
  for (int r = 1; r <= rows; ++r)
    for (size_t c = 0; c < n; ++c) {
      // g.rows still holds the old count here and tells which rows exist to be moved from; it must
      // not be updated before the loop is done.
      if (r <= g.rows)
        cells.push_back(std::move(*g.cell(static_cast<int>(c) + 1, r)));
      else
        cells.push_back(GridCell{g.columns[c].kind == ControlKind::CheckBox ? "0" : "", -1, -1, -1});
    }
  // Cells, labels, states and the row count change together, as the other grid functions check a
  // row against g.rows alone and then index all three vectors.
  g.cells = std::move(cells);
  g.row_labels.resize(static_cast<size_t>(rows));
  g.row_states.resize(static_cast<size_t>(rows), field_enabled);
  g.rows = rows;
}

// Reads a whole decimal number with blanks or tabs around it; value is left alone on failure. " 42
// " is cut to "42" and gives 42, while "12.5" stops at the point and is refused, as is a text that
// is empty or blank.
bool whole_number(std::string_view text, int& value) {
  const size_t a = text.find_first_not_of(" \t");
  if (a == std::string_view::npos) return false;
  const size_t b = text.find_last_not_of(" \t");
  // strtol needs a terminated string, which a string_view does not promise.
  const std::string t(text.substr(a, b - a + 1));
  // strtol sets errno on overflow but does not reset it on success, so an older error would
  // otherwise be taken for one of this number.
  errno = 0;
  char* end = nullptr;
  const long v = std::strtol(t.c_str(), &end, 10);
  // Where long is wider than int, a number such as 3000000000 gets through strtol without an
  // error, hence the comparison with the limits of int.
  if (errno != 0 || !end || *end != '\0' || v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max())
    return false;
  value = static_cast<int>(v);
  return true;
}

Control* ranged(int control) { return of_kind(control, ControlKind::Trackbar, ControlKind::ProgressBar); }

bool put_range(int control, int minimum, int maximum) {
  Control* c = ranged(control);
  if (!c) return false;
  // Checked before anything is stored; std::clamp below also requires minimum <= maximum. Equal
  // limits are accepted and leave one possible position.
  if (minimum > maximum) return detail::refuse(error_out_of_range);
  c->minimum = minimum;
  c->maximum = maximum;
  // Keeps the position inside the new range: at position 80, a change from 0..100 to 0..50 moves
  // it to 50.
  c->option = std::clamp(c->option, minimum, maximum);
  detail::dialog_notify(current_dialog(), control);
  return true;
}

bool put_position(int control, int position) {
  Control* c = ranged(control);
  if (!c) return false;
  // A position outside the range is refused and the old one stays; only a change of the range
  // clamps.
  if (position < c->minimum || position > c->maximum) return detail::refuse(error_out_of_range);
  c->option = position;
  detail::dialog_notify(current_dialog(), control);
  return true;
}

}  // namespace

// Tabs.

bool dialog_tab_enable(int tab, int page, bool on) {
  Control* c = of_kind(tab, ControlKind::Tab);
  if (!c) return false;
  if (page < 1 || page > static_cast<int>(c->pages.size())) return detail::refuse(error_out_of_range);
  // page_enabled may be shorter than pages, an absent entry meaning enabled. It is filled up here
  // so that the entry for this page exists before it is written.
  c->page_enabled.resize(c->pages.size(), true);
  c->page_enabled[static_cast<size_t>(page - 1)] = on;
  notify({What::TabPage, tab, 0, page});
  return true;
}

// Only the flag changes: an option that is chosen when it is disabled stays chosen, but the user
// can no longer pick it.
bool dialog_option_enable(int control, int option, bool on) {
  Control* c = detail::dialog_control(current_dialog(), control);
  if (!c) return false;
  if (c->kind != ControlKind::RadioGroup && c->kind != ControlKind::ComboBox && c->kind != ControlKind::ListBox) {
    set_info_error(error_no_control);
    return false;
  }
  if (option < 1 || option > static_cast<int>(c->items.size())) return detail::refuse(error_out_of_range);
  c->item_enabled.resize(c->items.size(), true);
  c->item_enabled[static_cast<size_t>(option - 1)] = on;
  notify({What::Items, control});
  return true;
}

// An option without an entry in item_enabled counts as enabled, so a control whose options were
// never switched needs no vector. The test for option < 1 comes before the index is used, because
// 0 would wrap to a huge one.
bool option_enabled(const Control& c, int option) {
  const size_t at = static_cast<size_t>(option - 1);
  return option < 1 || at >= c.item_enabled.size() || c.item_enabled[at];
}

// Does not look at page_enabled, so the program can bring up a page that dialog_user_tab refuses
// to the user.
bool dialog_tab_on_top(int tab, int page) {
  Control* c = of_kind(tab, ControlKind::Tab);
  if (!c) return false;
  if (page < 1 || page > static_cast<int>(c->pages.size())) return detail::refuse(error_out_of_range);
  c->page = page;
  notify({What::TabOnTop, tab, 0, page});
  return true;
}

bool dialog_tab_get(int tab, int& page) {
  Control* c = of_kind(tab, ControlKind::Tab);
  if (!c) return false;
  page = c->page;
  return true;
}

// Grids.

bool grid_rows(int grid, int rows) {
  Control* c = grid_of(grid);
  if (!c) return false;
  if (rows < 0) return detail::refuse(error_out_of_range);
  resize_grid(c->grid, rows);
  notify({What::Rows, grid, 0, rows});
  return true;
}

bool grid_get_rows(int grid, int& rows) {
  Control* c = grid_of(grid);
  if (!c) return false;
  rows = c->grid.rows;
  return true;
}

bool grid_row_label(int grid, int row, std::string_view label) {
  Control* c = grid_of(grid);
  if (!c) return false;
  if (row < 1 || row > c->grid.rows) return detail::refuse(error_out_of_range);
  c->grid.row_labels[static_cast<size_t>(row - 1)] = std::string(label);
  notify({What::RowLabel, grid, 0, row});
  return true;
}

// The column's kind decides what a cell may hold: "0" or "1" for a check box, one of the items or
// nothing for a combo box. For other kinds the text is stored unchecked, so reading it as a number
// can still fail.
bool grid_put_cell(int grid, int column, int row, std::string_view text) {
  Control* c = nullptr;
  GridCell* cell = cell_of(grid, column, row, &c);
  if (!cell) return false;
  const GridColumn& col = column_of(*c, column);
  if (col.kind == ControlKind::CheckBox && text != "0" && text != "1") return detail::refuse(error_out_of_range);
  if (col.kind == ControlKind::ComboBox && !text.empty() &&
      std::find(col.items.begin(), col.items.end(), text) == col.items.end())
    return detail::refuse(error_out_of_range);
  cell->text = std::string(text);
  notify({What::Cell, grid, column, row});
  return true;
}

bool grid_get_cell(int grid, int column, int row, std::string& text) {
  GridCell* cell = cell_of(grid, column, row);
  if (!cell) return false;
  text = cell->text;
  return true;
}

// Goes through the text, so the rules of the column's kind hold here too: a check box column takes
// 0 and 1 but refuses 2.
bool grid_put_cell_integer(int grid, int column, int row, int value) {
  return grid_put_cell(grid, column, row, std::to_string(value));
}

bool grid_get_cell_integer(int grid, int column, int row, int& value) {
  GridCell* cell = cell_of(grid, column, row);
  if (!cell) return false;
  if (!whole_number(cell->text, value)) return detail::refuse(error_not_a_number);
  return true;
}

bool grid_put_cell_real(int grid, int column, int row, double value, std::string_view format) {
  Control* c = nullptr;
  // Needed before formatting, since the column whose format may be used has to exist. A format
  // given in the call goes before the column's own.
  if (!cell_of(grid, column, row, &c)) return false;
  std::string text;
  if (!detail::format_real(value, format.empty() ? std::string_view(column_of(*c, column).format) : format, text))
    return detail::refuse(error_bad_format);
  // The formatted text is checked like any other, so a combo box column accepts the number only if
  // its items contain exactly that text.
  return grid_put_cell(grid, column, row, text);
}

bool grid_get_cell_real(int grid, int column, int row, double& value) {
  GridCell* cell = cell_of(grid, column, row);
  if (!cell) return false;
  if (!detail::parse_real(cell->text, value)) return detail::refuse(error_not_a_number);
  return true;
}

bool grid_put_cell_check(int grid, int column, int row, int state) {
  return grid_put_cell(grid, column, row, state != 0 ? "1" : "0");
}

bool grid_get_cell_check(int grid, int column, int row, int& state) {
  Control* c = nullptr;
  GridCell* cell = cell_of(grid, column, row, &c);
  if (!cell) return false;
  if (column_of(*c, column).kind != ControlKind::CheckBox) return detail::refuse(error_no_control);
  state = cell->text == "1" ? 1 : 0;
  return true;
}

// Stored on the column only; what a cell ends up with is worked out by grid_effective_state.
bool grid_column_state(int grid, int column, int state) {
  Control* c = grid_of(grid);
  if (!c) return false;
  if (column < 1 || column > static_cast<int>(c->grid.columns.size()) || !valid_state(state))
    return detail::refuse(error_out_of_range);
  c->grid.columns[static_cast<size_t>(column - 1)].state = state;
  notify({What::ColumnState, grid, column, 0});
  return true;
}

bool grid_column_title(int grid, int column, std::string_view title) {
  Control* c = grid_of(grid);
  if (!c) return false;
  if (column < 1 || column > static_cast<int>(c->grid.columns.size())) return detail::refuse(error_out_of_range);
  c->grid.columns[static_cast<size_t>(column - 1)].title = std::string(title);
  notify({What::ColumnTitle, grid, column, 0});
  return true;
}

bool grid_column_items(int grid, int column, const std::vector<std::string>& items) {
  Control* c = grid_of(grid);
  if (!c) return false;
  if (column < 1 || column > static_cast<int>(c->grid.columns.size())) return detail::refuse(error_out_of_range);
  GridColumn& col = c->grid.columns[static_cast<size_t>(column - 1)];
  if (col.kind != ControlKind::ComboBox) return detail::refuse(error_no_control);
  col.items = items;
  // The new list is announced before the cells that lose their text.
  notify({What::ColumnItems, grid, column, 0});
  for (int r = 1; r <= c->grid.rows; ++r) {
    GridCell* cell = c->grid.cell(column, r);
    // Keeps the rule of grid_put_cell that a combo box cell is empty or holds one of the items.
    // When the items a, b, c become a, c, a cell with b is cleared and announced on its own, and
    // one with c is untouched.
    if (!cell->text.empty() && std::find(items.begin(), items.end(), cell->text) == items.end()) {
      cell->text.clear();
      notify({What::Cell, grid, column, r});
    }
  }
  return true;
}

bool grid_row_state(int grid, int row, int state) {
  Control* c = grid_of(grid);
  if (!c) return false;
  if (row < 1 || row > c->grid.rows || !valid_state(state)) return detail::refuse(error_out_of_range);
  c->grid.row_states[static_cast<size_t>(row - 1)] = state;
  notify({What::RowState, grid, 0, row});
  return true;
}

bool grid_cell_state(int grid, int column, int row, int state) {
  GridCell* cell = cell_of(grid, column, row);
  if (!cell) return false;
  // -1 takes the cell's own state away, so that it follows its row and column again.
  if (state != -1 && !valid_state(state)) return detail::refuse(error_out_of_range);
  cell->state = state;
  notify({What::CellState, grid, column, row});
  return true;
}

bool grid_cell_colours(int grid, int column, int row, int text_colour, int back_colour) {
  GridCell* cell = cell_of(grid, column, row);
  if (!cell) return false;
  cell->text_colour = text_colour;
  cell->back_colour = back_colour;
  notify({What::CellColours, grid, column, row});
  return true;
}

// The cell's own state goes first, then the row's unless it is field_enabled, then the column's.
// An enabled row thus does not open a disabled column, but a cell set to field_enabled is open
// even in a disabled row. Column and row must be in range.
int grid_effective_state(const GridRecord& g, int column, int row) {
  const GridCell* cell = g.cell(column, row);
  if (cell->state >= 0) return cell->state;
  const int r = g.row_states[static_cast<size_t>(row - 1)];
  if (r != field_enabled) return r;
  return g.columns[static_cast<size_t>(column - 1)].state;
}

bool grid_delete_rows(int grid, int first, int count) {
  Control* c = grid_of(grid);
  if (!c) return false;
  GridRecord& g = c->grid;
  // A count of 0 is accepted, even with first one past the last row, and removes nothing.
  if (first < 1 || count < 0 || first + count - 1 > g.rows) return detail::refuse(error_out_of_range);
  const size_t n = g.columns.size();
  // The rows to go are a up to b, exclusive, counted from 0. With 3 columns, first 2 and count 2
  // give a = 1 and b = 3, so cells 3 to 8 are erased.
  const auto a = static_cast<std::ptrdiff_t>(first - 1), b = static_cast<std::ptrdiff_t>(first - 1 + count);
  g.cells.erase(g.cells.begin() + a * static_cast<std::ptrdiff_t>(n), g.cells.begin() + b * static_cast<std::ptrdiff_t>(n));
  g.row_labels.erase(g.row_labels.begin() + a, g.row_labels.begin() + b);
  g.row_states.erase(g.row_states.begin() + a, g.row_states.begin() + b);
  g.rows -= count;
  notify({What::DeleteRows, grid, 0, first, count});
  return true;
}

// Trees.

bool tree_add(int tree, int node, int parent, std::string_view text) {
  Control* c = of_kind(tree, ControlKind::TreeView);
  if (!c) return false;
  auto known = [c](int id) {
    return std::any_of(c->tree.begin(), c->tree.end(), [id](const TreeNode& n) { return n.id == id; });
  };
  // A number must be positive and new, as 0 stands for no parent here and for no selection in
  // tree_select. The parent has to be added before its children, so a parent comes earlier in the
  // vector than its children and no cycle can arise.
  if (node <= 0 || known(node) || (parent != 0 && !known(parent))) return detail::refuse(error_out_of_range);
  c->tree.push_back(TreeNode{node, parent, std::string(text)});
  notify({What::TreeNodes, tree, 0, node, 1});
  return true;
}

bool tree_clear(int tree) {
  Control* c = of_kind(tree, ControlKind::TreeView);
  if (!c) return false;
  c->tree.clear();
  // The selected node has gone with the others, so the selection returns to 0, none.
  c->option = 0;
  notify({What::TreeNodes, tree, 0, 0, 0});
  return true;
}

bool tree_select(int tree, int node) {
  Control* c = of_kind(tree, ControlKind::TreeView);
  if (!c) return false;
  // 0 passes without a search and clears the selection.
  if (node != 0 && std::none_of(c->tree.begin(), c->tree.end(), [node](const TreeNode& n) { return n.id == node; }))
    return detail::refuse(error_out_of_range);
  c->option = node;
  detail::dialog_notify(current_dialog(), tree);
  return true;
}

bool tree_get_selected(int tree, int& node) {
  Control* c = of_kind(tree, ControlKind::TreeView);
  if (!c) return false;
  node = c->option;
  return true;
}

namespace {
// The pointer goes into the tree's vector and holds only until nodes are added or cleared.
TreeNode* tree_node(Control* c, int node) {
  for (TreeNode& n : c->tree)
    if (n.id == node) return &n;
  return nullptr;
}
}  // namespace

bool tree_get_state(int tree, int node, bool& expanded) {
  Control* c = of_kind(tree, ControlKind::TreeView);
  if (!c) return false;
  const TreeNode* n = tree_node(c, node);
  if (!n) return detail::refuse(error_out_of_range);
  expanded = n->expanded;
  return true;
}

bool tree_set_state(int tree, int node, bool expanded) {
  Control* c = of_kind(tree, ControlKind::TreeView);
  if (!c) return false;
  TreeNode* n = tree_node(c, node);
  if (!n) return detail::refuse(error_out_of_range);
  n->expanded = expanded;
  notify({What::TreeState, tree, 0, node, 0});
  return true;
}

// Trackbars and progress bars.

bool trackbar_range(int control, int minimum, int maximum) {
  // The kind is checked here because put_range takes trackbars and progress bars alike; without it
  // a call for one would change the other.
  return of_kind(control, ControlKind::Trackbar) && put_range(control, minimum, maximum);
}
bool trackbar_put(int control, int position) {
  return of_kind(control, ControlKind::Trackbar) && put_position(control, position);
}
bool trackbar_get(int control, int& position) {
  Control* c = of_kind(control, ControlKind::Trackbar);
  if (!c) return false;
  position = c->option;
  return true;
}
bool progress_range(int control, int minimum, int maximum) {
  return of_kind(control, ControlKind::ProgressBar) && put_range(control, minimum, maximum);
}
bool progress_put(int control, int position) {
  return of_kind(control, ControlKind::ProgressBar) && put_position(control, position);
}

// What the user did.

namespace detail {

namespace {

// A control of the shown dialog that takes input.
Control* user_control(int window, int control, int& dialog) {
  // dialog is filled in by the lookup for the caller's focus changes and messages. A non-empty
  // answer from dialog_user_blocked means that the control takes no input now.
  Control* c = dialog_user_control(window, control, dialog);
  if (!c || !dialog_user_blocked(window, control).empty()) return nullptr;
  return c;
}

}  // namespace

bool dialog_user_option(int window, int control, int option) {
  int dialog = 0;
  Control* c = user_control(window, control, dialog);
  if (!c || !(c->kind == ControlKind::RadioGroup || c->kind == ControlKind::ComboBox || c->kind == ControlKind::ListBox))
    return false;
  if (option < 1 || option > static_cast<int>(c->items.size())) return false;
  if (!option_enabled(*c, option)) return false;
  dialog_user_focus(window, dialog, control, 0, 0);
  // Compared before the new option is stored. Picking the current option again still moves the
  // focus but reports no change.
  const bool changed = c->option != option;
  c->option = option;
  // Each new choice is told as a change that keeps the focus, as a
  // trackbar's move is (after the focus moving to it, if it had not).
  if (changed) dialog_user_kept_focus_change(window, dialog, control);
  return true;
}

bool dialog_user_cell(int window, int grid, int column, int row, std::string_view text) {
  int dialog = 0;
  Control* c = user_control(window, grid, dialog);
  if (!c || c->kind != ControlKind::Grid) return false;
  GridRecord& g = c->grid;
  if (column < 1 || column > static_cast<int>(g.columns.size()) || row < 1 || row > g.rows) return false;
  // The user can write only to a cell whose combined state is enabled, whereas grid_put_cell does
  // not look at states.
  if (grid_effective_state(g, column, row) != field_enabled) return false;
  const GridColumn& col = g.columns[static_cast<size_t>(column - 1)];
  if (col.kind == ControlKind::CheckBox && text != "0" && text != "1") return false;
  // Unlike grid_put_cell, an empty text is refused here unless it is one of the items.
  if (col.kind == ControlKind::ComboBox && std::find(col.items.begin(), col.items.end(), text) == col.items.end())
    return false;
  if (!cell_refusal(col, text).empty()) return false;
  dialog_user_focus(window, dialog, grid, column, row);
  // Has to be found out before the next line overwrites the old text. Only a check box that really
  // flips counts, so storing "1" over "1" posts nothing.
  const bool toggled = c->notify && col.kind == ControlKind::CheckBox && g.cell(column, row)->text != text;
  // The cell gets what held_cell_text makes of the input, which need not be the text as typed.
  g.cell(column, row)->text = held_cell_text(col, text);
  // A notifying grid reports a check box set or cleared as a change in the
  // cell that has the focus: the cell left and the cell entered the same.
  if (toggled) {
    Message m;
    m.kind = MessageKind::FieldChanged;
    m.window = window;
    m.dialog = dialog;
    m.value1 = m.value2 = grid;
    m.column = m.entered_column = column;
    m.row = m.entered_row = row;
    post_message(m);
  }
  return true;
}

bool dialog_user_track(int window, int control, int position) {
  int dialog = 0;
  Control* c = user_control(window, control, dialog);
  if (!c || c->kind != ControlKind::Trackbar || position < c->minimum || position > c->maximum) return false;
  dialog_user_focus(window, dialog, control, 0, 0);
  const bool moved = c->option != position;
  c->option = position;
  // Called after the position is stored, and also when it is the same as before; the change below
  // is reported only for a real move.
  if (track_moved) track_moved(window, control, position);
  // A move is a change of the field that keeps the focus: both numbers are
  // the trackbar's (dropped unless FieldChanged is enabled).
  if (moved) dialog_user_kept_focus_change(window, dialog, control);
  return true;
}

// Moves the focus and the selection without posting a message itself; the program reads the result
// with tree_get_selected.
bool dialog_user_tree(int window, int control, int node) {
  int dialog = 0;
  Control* c = user_control(window, control, dialog);
  if (!c || c->kind != ControlKind::TreeView) return false;
  if (std::none_of(c->tree.begin(), c->tree.end(), [node](const TreeNode& n) { return n.id == node; })) return false;
  dialog_user_focus(window, dialog, control, 0, 0);
  c->option = node;
  return true;
}

// Records what the user opened or closed, for tree_get_state to return. Focus and selection stay
// as they are, and no TreeState change is announced, unlike in tree_set_state.
bool dialog_user_tree_state(int window, int control, int node, bool expanded) {
  int dialog = 0;
  Control* c = user_control(window, control, dialog);
  if (!c || c->kind != ControlKind::TreeView) return false;
  for (TreeNode& n : c->tree)
    if (n.id == node) {
      n.expanded = expanded;
      return true;
    }
  return false;
}

bool dialog_user_tab(int window, int tab, int page) {
  int dialog = 0;
  Control* c = user_control(window, tab, dialog);
  if (!c || c->kind != ControlKind::Tab || page < 1 || page > static_cast<int>(c->pages.size())) return false;
  // A page beyond the end of page_enabled counts as enabled, as in dialog_tab_enable; the size is
  // tested first so that an empty vector is not indexed.
  if (page - 1 < static_cast<int>(c->page_enabled.size()) && !c->page_enabled[static_cast<size_t>(page - 1)])
    return false;
  c->page = page;
  // Posted for each accepted choice, even of the page already on top. value1 is the tab control
  // and value2 the page, counted from 1.
  Message m;
  m.kind = MessageKind::TabChanged;
  m.window = window;
  m.dialog = dialog;
  m.value1 = tab;
  m.value2 = page;
  post_message(m);
  return true;
}

}  // namespace detail

}  // namespace korv::gui
