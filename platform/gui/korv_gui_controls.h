// Tabs, grids, tree views, trackbars and progress bars of dialogs.
//
// They work on the current dialog (a tab page is a dialog of its own: select
// it with select_dialog to reach its fields).  A failed call returns false
// and sets the layer's error state: error_no_dialog, error_no_control (none,
// or not of the kind) or error_out_of_range (a page, column, row, position
// or state that is none).
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "korv_gui_core.h"

namespace korv::gui {

// A grid cell packed into one integer (column * 2^18 + row) and back.
constexpr int pack_cell(int column, int row) { return column * 262144 + row; }
constexpr int packed_column(int packed) { return packed / 262144; }
constexpr int packed_row(int packed) { return packed % 262144; }

// Tabs: pages 1-based.  The user's choice of a page gives TabChanged (value1
// the tab, value2 the page).
bool dialog_tab_enable(int tab, int page, bool on);
bool dialog_tab_on_top(int tab, int page);
bool dialog_tab_get(int tab, int& page);

// One button of a radio group, or one item of a combo box or list (option
// 1-based), taking the user's choice or not (greyed); a program may still
// choose a disabled one.
bool dialog_option_enable(int control, int option, bool on);
bool option_enabled(const Control& c, int option);

// Grids: columns and rows 1-based.  Rows beyond the old count come empty
// (check cells "0"); fewer rows drop the last ones.
bool grid_rows(int grid, int rows);
bool grid_get_rows(int grid, int& rows);
bool grid_row_label(int grid, int row, std::string_view label);
// Cells by text (a check cell "0" or "1", a combo cell its item) or typed.
bool grid_put_cell(int grid, int column, int row, std::string_view text);
bool grid_get_cell(int grid, int column, int row, std::string& text);
bool grid_put_cell_integer(int grid, int column, int row, int value);
bool grid_get_cell_integer(int grid, int column, int row, int& value);
// format blank: the column's.  A cell that holds no number gives
// error_not_a_number and leaves value alone.
bool grid_put_cell_real(int grid, int column, int row, double value, std::string_view format = {});
bool grid_get_cell_real(int grid, int column, int row, double& value);
bool grid_put_cell_check(int grid, int column, int row, int state);
bool grid_get_cell_check(int grid, int column, int row, int& state);
// States (field_disabled .. field_hidden) of a column, a row and a cell
// (cell -1: as its row and column); colours of a cell (-1 the default).
bool grid_column_state(int grid, int column, int state);
// The heading of a column.
bool grid_column_title(int grid, int column, std::string_view title);
// The items of a combo column (error_no_control for another kind); a cell
// whose text is no longer an item becomes blank.
bool grid_column_items(int grid, int column, const std::vector<std::string>& items);
bool grid_row_state(int grid, int row, int state);
bool grid_cell_state(int grid, int column, int row, int state);
bool grid_cell_colours(int grid, int column, int row, int text_colour, int back_colour);
// The state a cell has: its own if set, else a row or column state that is
// not field_enabled (the row's first), else field_enabled.
int grid_effective_state(const GridRecord& grid, int column, int row);
// Deletes count rows from first on; the rows below move up.
bool grid_delete_rows(int grid, int first, int count);

// Tree views: nodes with ids above 0 under a parent (0 the root).
bool tree_add(int tree, int node, int parent, std::string_view text);
bool tree_clear(int tree);
bool tree_select(int tree, int node);
bool tree_get_selected(int tree, int& node);
// Whether a node shows its children (a node added does).
bool tree_get_state(int tree, int node, bool& expanded);
bool tree_set_state(int tree, int node, bool expanded);

// Trackbars and progress bars: position in minimum..maximum.
bool trackbar_range(int control, int minimum, int maximum);
bool trackbar_put(int control, int position);
bool trackbar_get(int control, int& position);
bool progress_range(int control, int minimum, int maximum);
bool progress_put(int control, int position);

namespace detail {
// A control of the dialog shown in window, or of one of its tab pages
// (dialog: the one holding it); nullptr when none.
Control* dialog_user_control(int window, int control, int& dialog);
// Why the user cannot work that control ("button 1005 disabled", "field 12
// on page 2 of tab 1100, page disabled"); "" when it takes input.  A control
// on a tab page takes input when it, its tab control and its page do.
std::string dialog_user_blocked(int window, int control);
// The user moved to control (and grid cell) of the dialog shown in window:
// a FieldChanged of the field and cell left and entered, when they differ
// (then true).
bool dialog_user_focus(int window, int dialog, int control, int column, int row);
// A FieldChanged of a control that keeps the focus: value1 and value2 both it.
void dialog_user_kept_focus_change(int window, int dialog, int control);
// The user typed into or spun a field, or set or cleared a check box: the
// focus moves to it, and each change of a check box or spinner (integer
// field, real field with a step) is told as a change that keeps the focus.
void dialog_user_entry(int window, int dialog, int control, std::string_view value);
void dialog_user_check(int window, int dialog, int control, int state);
// Backends: what the user did in the dialog shown in window.  False when the
// control, cell or value is none or the cell does not take input.
bool dialog_user_option(int window, int control, int option);
bool dialog_user_cell(int window, int grid, int column, int row, std::string_view text);
// A trackbar moved by the user also posts a FieldChanged with value1 and
// value2 both the trackbar.
bool dialog_user_track(int window, int control, int position);
// Called after the user moved a trackbar (window, control, position); empty: nothing.
inline std::function<void(int window, int control, int position)> track_moved;
bool dialog_user_tree(int window, int control, int node);
// The user expanded or collapsed a node.
bool dialog_user_tree_state(int window, int control, int node, bool expanded);
bool dialog_user_tab(int window, int tab, int page);
}  // namespace detail

}  // namespace korv::gui
