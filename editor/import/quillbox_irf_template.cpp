/*
 * Runs a tabbed dialog that loads, edits and saves instrumental resolution (.irf) text files.
 * IRF_Template_Values is the form exchanged between file and screen: Read_IRF_File parses a file
 * into it and fill shows it, while collect reads the controls back and IRF_File_Lines turns them
 * into text. The resolution type IRESO, mapped by page_of, decides which keywords are accepted,
 * which controls are read and which lines are written. Lines the parser does not take stay in
 * Loaded from one load on, so a later save can write them back. Dialog calls act on the selected
 * dialog, so helpers select their page first and callers must select again afterwards.
 */
#include "quillbox_irf_template.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <sstream>

#include "korv_arrays.h"
#include "korv_gui.h"
#include "korv_io_format.h"
#include "korv_io_units.h"
#include "korv_messages.h"
#include "korv_os.h"
#include "korv_string_utilities_basics.h"
#include "korv_string_utilities_numbers.h"
#include "korv_string_utilities_records.h"
#include "korv_text.h"
#include "quillbox_files.h"
#include "quillbox_main_window.h"
#include "quillbox_resolution.h"
#include "quillbox_state.h"

namespace quillbox {

namespace {

namespace gui = korv::gui;
using korv::trimmed;

// The pages are dialogs of their own, selected by these ids. The tab positions follow another
// order: CW is tab 1, TOF tab 2 and the table tab 3.
constexpr int irf_dialog = 305, tab = 1131, cw_page = 310, tof_page = 309, table_page = 308;
constexpr int name_field = 1460, browse_button = 1105, load_button = 1459, save_button = 1458, title_field = 1463,
              ireso_field = 1488, exit_button = 1486;
// These two ids occur on both the CW and the TOF page, so the selected page decides which control
// is meant.
constexpr int jobt_box = 1501, jobt_list = 1465;
constexpr int prof_box = 1467, prof_list = 1470, shape_grid = 1461, wave_box = 1466, wave_grid = 1469,
              geom_box = 1496, geom_list = 1499, geom_field = 1500, thrg_box = 1502, thrg_grid = 1503,
              cthm_box = 1494, cthm_field = 1497, rkk_box = 1495, rkk_field = 1498, asym_box = 1468,
              asym_grid = 1471, uvw_box = 1484, uvw_grid = 1485;
constexpr int twoth_box = 1475, twoth_field = 1481, tofrg_box = 1504, tofrg_grid = 1505, d2tof_box = 1472,
              d2tof_grid = 1480, sigma_box = 1476, sigma_grid = 1482, gamma_box = 1477, gamma_grid = 1483,
              d2tot_box = 1474, d2tot_grid = 1462, alfbe_box = 1478, alfbe_grid = 1464, alfbt_box = 1479,
              alfbt_grid = 1473;
// A grid row holds two points, so 30 rows show up to 60 of them.
constexpr int points_field = 1493, points_grid = 1489, points_rows = 30;
// A position in prof_list, not a profile code. Entry 10 is profile_codes[9], which is 7, so the
// tests for Prof_Code 7 further down mean this same entry; move both together if the list changes.
constexpr int tcs_entry = 10;  // Thompson-Cox-Hastings: no shapes

// Indexed by list entry minus 1, in the order of prof_list. The codes are 0 to 12, once each, and
// 0 is a real code (entry 2).
constexpr int profile_codes[] = {1, 0, 2, 3, 8, 6, 5, 12, 11, 7, 4, 9, 10};
// In the order of jobt_list, whose entries count from 1. The first four belong to the CW page and
// the last two to TOF; collect tests those ranges by number, so a new word in the middle would
// break it.
const char* const jobt_words[] = {"XR", "XRC", "NEUT", "NEUC", "TOF", "TOFC"};
// In the order of geom_list. geom_has_value names kinds by their position here: 3, 4 and 6 are
// SYNC, PSD and TRMF.
const char* const geom_words[] = {"BRAG", "DEBY", "SYNC", "PSD", "TRMB", "TRMF"};

enum class Page { None, CW, Table, TOF };
// Types -1 and 1 to 3 give CW, 4 the table, 5 and 6 TOF. The rest, 0 included, give None, for
// which no page is filled or read.
Page page_of(int ireso) {
  if (ireso == -1 || (ireso >= 1 && ireso <= 3)) return Page::CW;
  if (ireso == 4) return Page::Table;
  if (ireso == 5 || ireso == 6) return Page::TOF;
  return Page::None;
}
// Asked when the value field is enabled, when the dialog is read, and when a file is parsed or
// written, so the four stay in step.
bool geom_has_value(int kind) { return kind == 3 || kind == 4 || kind == 6; }

// ---- numbers -------------------------------------------------------------

bool to_float(std::string_view text, float& v) {
  // The whole trimmed text has to be one number: "1.5" passes, "1.5x" and blank text fail. On
  // failure v keeps what it held, so a caller that wants 0 must set it itself.
  const std::string s(trimmed(text));
  if (s.empty()) return false;
  char* end = nullptr;
  const double d = std::strtod(s.c_str(), &end);
  // d == d is false only for NaN, and the bounds turn away infinities and values too large for a
  // float before the cast.
  if (end == s.c_str() || *end != '\0' || !(d == d) || d > 3.4e38 || d < -3.4e38) return false;
  v = static_cast<float>(d);
  return true;
}

// Free-format values (blanks or commas between them) of text: exactly n
// read, else false.
bool free_values(std::string_view text, float* v, int n) {
  // Text after the nth value is not looked at. Values ahead of a bad one are already stored when
  // this returns false, so callers reading several pass a scratch array and copy it only on
  // success.
  std::string s(text);
  for (char& c : s)
    if (c == ',' || c == '\t') c = ' ';
  size_t at = 0;
  for (int k = 0; k < n; ++k) {
    at = s.find_first_not_of(' ', at);
    if (at == std::string::npos) return false;
    // For a last value with no blank after it find gives npos, the largest size_t, and min turns
    // that into the end of the text.
    const size_t end = std::min(s.find(' ', at), s.size());
    if (!to_float(std::string_view(s).substr(at, end - at), v[k])) return false;
    at = end;
  }
  return true;
}

// The shortest text that reads back to v: fixed point when it can be.
std::string shortest(float v) {
  // Room for the longest fixed form of a float: a sign, 39 digits, the point and 9 decimals make
  // 50 characters.
  char buf[64];
  // Adds decimals until the text reads back to the same float: 0.1f fails as "0" and is returned
  // as "0.1". Values of 1e9 and above never leave from here.
  for (int d = 0; d <= 9; ++d) {
    std::snprintf(buf, sizeof buf, "%.*f", d, static_cast<double>(v));
    if (std::strtof(buf, nullptr) == v && std::fabs(v) < 1e9f) return buf;
  }
  // Reached by large values and by those that 9 decimals cannot hold, such as 1e-12f, which
  // becomes "1e-12". Nine significant digits are enough to read any finite float back, so the loop
  // ends with a usable text.
  for (int p = 1; p <= 9; ++p) {
    std::snprintf(buf, sizeof buf, "%.*g", p, static_cast<double>(v));
    if (std::strtof(buf, nullptr) == v) break;
  }
  return buf;
}

std::string i_format(int v, int w) {
  char buf[32];
  // Right-aligned in w characters; a longer number is not cut but makes the text wider.
  std::snprintf(buf, sizeof buf, "%*d", w, v);
  return buf;
}

// ---- the dialog's fields -------------------------------------------------

void state(int control, bool on) { gui::dialog_field_state(control, on ? 1 : 0); }
// Like option and integer below, this leaves its page selected, so a caller going on with another
// dialog has to select that one again.
int check(int page, int control) {
  gui::select_dialog(page);
  int v = 0;
  gui::dialog_get_check_box(control, v);
  return v;
}
int option(int page, int control) {
  gui::select_dialog(page);
  int v = 0;
  gui::dialog_get_option(control, v);
  return v;
}
int integer(int page, int control, int fallback) {
  gui::select_dialog(page);
  int v = fallback;
  if (!gui::dialog_get_integer(control, v)) {
    gui::info_error();
    // Set again because the failed call may have changed v.
    v = fallback;
  }
  return v;
}

// A check box of a page and the fields it enables.
struct Item {
  // The page is part of the key, since jobt_box is on two pages. field2 is 0 when there is none;
  // otherwise it is geom_field or shape_grid, whose state also depends on a list.
  int page, box, field1, field2;
};
// The dialog loop stores the box of items[k] at index k + 4 of its snapshot, so the order may
// change but both sides must walk this same table.
const Item items[] = {
    {cw_page, jobt_box, jobt_list, 0},     {cw_page, prof_box, prof_list, shape_grid}, {cw_page, wave_box, wave_grid, 0},
    {cw_page, geom_box, geom_list, geom_field}, {cw_page, thrg_box, thrg_grid, 0}, {cw_page, cthm_box, cthm_field, 0},
    {cw_page, rkk_box, rkk_field, 0},      {cw_page, asym_box, asym_grid, 0},     {cw_page, uvw_box, uvw_grid, 0},
    {tof_page, jobt_box, jobt_list, 0},    {tof_page, twoth_box, twoth_field, 0}, {tof_page, tofrg_box, tofrg_grid, 0},
    {tof_page, d2tof_box, d2tof_grid, 0},  {tof_page, sigma_box, sigma_grid, 0},  {tof_page, gamma_box, gamma_grid, 0},
    {tof_page, d2tot_box, d2tot_grid, 0},  {tof_page, alfbe_box, alfbe_grid, 0},  {tof_page, alfbt_box, alfbt_grid, 0},
};

// The fields of a check box as it says (GEOM's value and PROF's shapes as
// their lists say).
void item_state(const Item& it) {
  gui::select_dialog(it.page);
  const bool on = check(it.page, it.box) != 0;
  gui::select_dialog(it.page);
  state(it.field1, on);
  // field2 also tells which rule applies. With the GEOM box checked and BRAG chosen, the list is
  // on but the value field is off, as BRAG takes no value.
  if (it.field2 == geom_field) {
    state(geom_field, on && geom_has_value(option(it.page, geom_list)));
  } else if (it.field2 == shape_grid) {
    state(shape_grid, on && option(it.page, prof_list) != tcs_entry);
  }
}

// Tabs for a resolution type (0: a box, the tabs as they were).
void ireso_tabs(int ireso) {
  gui::select_dialog(irf_dialog);
  const Page p = page_of(ireso);
  // Returning here leaves the enabled tabs and the front tab untouched.
  if (ireso == 0 || p == Page::None) {
    korv::Error_Message("Zero value is not permitted");
    gui::select_dialog(irf_dialog);
    return;
  }
  // Just one of the three ends up enabled, and the same one is then brought to the front.
  gui::dialog_tab_enable(tab, 1, p == Page::CW);
  gui::dialog_tab_enable(tab, 2, p == Page::TOF);
  gui::dialog_tab_enable(tab, 3, p == Page::Table);
  gui::dialog_tab_on_top(tab, p == Page::CW ? 1 : p == Page::TOF ? 2 : 3);
}

// The table grid for n points: rows of two points.
void points_state(int n) {
  gui::select_dialog(table_page);
  if (n < 1) {
    state(points_grid, false);
    return;
  }
  state(points_grid, true);
  // Rows in use, rounded up: 5 points need 3 rows, and the third uses only columns 1 to 4.
  const int r = (n + 1) / 2;
  for (int row = 1; row <= points_rows; ++row)
    for (int col = 1; col <= 8; ++col) {
      const bool off = row > r || (n % 2 == 1 && row == r && col >= 5);
      // Cells beyond the count are emptied as well as switched off, so lowering the number of
      // points drops what was typed there, and raising it again shows blanks.
      if (off) gui::grid_put_cell(points_grid, col, row, "");
      gui::grid_cell_state(points_grid, col, row, off ? 2 : 1);
    }
}

// Values of a checked item: n cells of a row of a grid (or the real field);
// a cell that holds no number counts as 0.
void read_cells(int page, int control, bool grid, int row, int n, float* v) {
  // Grid columns count from 1, hence k + 1. With grid false the row and k play no part in the
  // call, so n has to be 1 for a single field.
  gui::select_dialog(page);
  for (int k = 0; k < n; ++k) {
    std::string t;
    if (grid)
      gui::grid_get_cell(control, k + 1, row, t);
    else
      gui::dialog_get_string(control, t);
    gui::info_error();
    if (!to_float(t, v[k])) v[k] = 0.0f;
  }
}
template <size_t N>
void read_grid(int page, int grid, std::array<float, N>& v) {
  // The size of the array in the values struct sets how many columns are read. D2TOF calls
  // read_cells directly because its count depends on IRESO.
  read_cells(page, grid, true, 1, static_cast<int>(N), v.data());
}

void put_cells(int page, int grid, int row, const float* v, int n) {
  gui::select_dialog(page);
  // No rounding happens on the way into a grid: shortest gives text that collect reads back to the
  // same float.
  for (int k = 0; k < n; ++k) gui::grid_put_cell(grid, k + 1, row, shortest(v[k]));
}

// The values the dialog holds now (kept lines: those of the last Load).
bool collect(IRF_Template_Values& v) {
  gui::select_dialog(irf_dialog);
  std::string title;
  gui::dialog_get_string(title_field, title);
  v.Title = std::string(trimmed(title));
  v.IRESO = integer(irf_dialog, ireso_field, 0);
  const Page p = page_of(v.IRESO);
  // The caller hands in a copy of Loaded, so everything the controls decide is reset first. Kept
  // and Geom_After_Rkk are left alone on purpose of the save. Numbers of an unchecked item may
  // stay, as its false flag keeps IRF_File_Lines from writing them.
  v.Jobt = 0;
  v.Prof = v.Wave = v.Geom = v.Thrg = v.Cthm = v.Rkk = v.Asym = false;
  v.Twoth = v.Tofrg = v.D2tof = v.Sigma = v.Gamma = v.D2tot = v.Alfbe = v.Alfbt = false;
  v.Res_Rows = 0;
  v.Points = 0;
  v.Table.clear();
  if (p == Page::Table) {
    const int n = std::clamp(integer(table_page, points_field, 0), 0, IRF_Max_Points);
    v.Points = n;
    for (int i = 1; i <= n; ++i) {
      std::array<float, 3> pt{};
      // Columns 1 and 5 hold the point numbers, so values start at 2 or 6: point 3 is in row 2
      // from column 2, point 4 in row 2 from column 6.
      const int row = (i + 1) / 2, first = i % 2 == 1 ? 2 : 6;
      for (int k = 0; k < 3; ++k) {
        gui::select_dialog(table_page);
        std::string t;
        gui::grid_get_cell(points_grid, first + k, row, t);
        gui::info_error();
        // a cell with no number is 0, as in the other items
        if (!to_float(t, pt[static_cast<size_t>(k)])) pt[static_cast<size_t>(k)] = 0.0f;
      }
      // One entry is added per point, blank cells included, so Table ends up with exactly Points
      // entries.
      v.Table.push_back(pt);
    }
    return true;
  }
  if (p == Page::None) return true;
  const int page = p == Page::CW ? cw_page : tof_page;
  if (check(page, jobt_box)) {
    const int e = option(page, jobt_list);
    // Entries 1 to 4 go with CW, 5 and 6 with TOF. A real entry of the wrong group ends the save
    // before a file is touched; an entry outside 1 to 6 just gives 0, which writes no JOBT line.
    const bool fits = p == Page::CW ? e >= 1 && e <= 4 : e >= 5 && e <= 6;
    if (e >= 1 && e <= 6 && !fits) {
      korv::Error_Message("JOBT and IRESO are incompatibles!");
      gui::select_dialog(irf_dialog);
      return false;
    }
    v.Jobt = fits ? e : 0;
  }
  if (p == Page::TOF) {
    // The assignment inside each condition is intended: it stores the flag and tests it, and the
    // cells are read only when the box is checked.
    if ((v.Twoth = check(page, twoth_box) != 0)) read_cells(page, twoth_field, false, 1, 1, &v.Twoth_Value);
    if ((v.Tofrg = check(page, tofrg_box) != 0)) read_grid(page, tofrg_grid, v.Tof_Range);
    if ((v.D2tof = check(page, d2tof_box) != 0)) {
      // Type 6 reads one cell only, so the second value is zeroed here rather than left over from
      // the last load.
      v.D2tof_Values = {};
      read_cells(page, d2tof_grid, true, 1, v.IRESO == 5 ? 2 : 1, v.D2tof_Values.data());
    }
    if ((v.Sigma = check(page, sigma_box) != 0)) read_grid(page, sigma_grid, v.Sigma_Values);
    if ((v.Gamma = check(page, gamma_box) != 0)) read_grid(page, gamma_grid, v.Gamma_Values);
    if ((v.D2tot = check(page, d2tot_box) != 0)) read_grid(page, d2tot_grid, v.D2tot_Values);
    if ((v.Alfbe = check(page, alfbe_box) != 0)) read_grid(page, alfbe_grid, v.Alfbe_Values);
    if ((v.Alfbt = check(page, alfbt_box) != 0)) read_grid(page, alfbt_grid, v.Alfbt_Values);
    return true;
  }
  if ((v.Prof = check(page, prof_box) != 0)) {
    // The list gives a position and the file wants a code: entry 1 is code 1, entry 2 is code 0,
    // entry 10 is code 7.
    v.Prof_Code = IRF_Profile_Code(option(page, prof_list));
    v.Shapes = {};
    if (v.Prof_Code != 7) read_grid(page, shape_grid, v.Shapes);
  }
  if ((v.Wave = check(page, wave_box) != 0)) read_grid(page, wave_grid, v.Lambda);
  if ((v.Geom = check(page, geom_box) != 0)) {
    v.Geom_Kind = option(page, geom_list);
    // Kind 0 stands for a checked box with no usable choice in the list. It has no value and
    // IRF_File_Lines then writes only the heading.
    if (v.Geom_Kind < 1 || v.Geom_Kind > 6) v.Geom_Kind = 0;
    if (geom_has_value(v.Geom_Kind)) read_cells(page, geom_field, false, 1, 1, &v.Geom_Value);
  }
  if ((v.Thrg = check(page, thrg_box) != 0)) read_grid(page, thrg_grid, v.Th_Range);
  if ((v.Cthm = check(page, cthm_box) != 0)) read_cells(page, cthm_field, false, 1, 1, &v.Cthm_Value);
  if ((v.Rkk = check(page, rkk_box) != 0)) read_cells(page, rkk_field, false, 1, 1, &v.Rkk_Value);
  if ((v.Asym = check(page, asym_box) != 0)) read_grid(page, asym_grid, v.Asym_Values);
  if (check(page, uvw_box)) {
    // The first row is taken whenever the box is checked, with blank cells as 0. The second row is
    // optional and so cannot use read_cells, which does not tell a blank from a zero.
    read_cells(page, uvw_grid, true, 1, 6, v.Res[0].data());
    v.Res_Rows = 1;
    // row 2 up to its first cell without a number (that one and the rest
    // 0); taken when its first cell holds one
    gui::select_dialog(page);
    v.Res[1] = {};
    // Counts the leading cells that hold numbers: 0.1, 0.2, blank, 0.4 gives read = 2 and the row
    // 0.1 0.2 0 0 0 0, while a blank first cell leaves Res_Rows at 1.
    int read = 0;
    for (int k = 1; k <= 6; ++k) {
      std::string t;
      gui::grid_get_cell(uvw_grid, k, 2, t);
      gui::info_error();
      if (!to_float(t, v.Res[1][static_cast<size_t>(k - 1)])) {
        for (int r = k; r <= 6; ++r) v.Res[1][static_cast<size_t>(r - 1)] = 0.0f;
        break;
      }
      ++read;
    }
    if (read >= 1) v.Res_Rows = 2;
  }
  return true;
}

// The page of the values into the dialog (the pages fresh: boxes clear,
// fields off).
void fill(const IRF_Template_Values& v) {
  gui::select_dialog(irf_dialog);
  gui::dialog_put_string(title_field, v.Title);
  gui::dialog_put_integer(ireso_field, v.IRESO);
  const Page p = page_of(v.IRESO);
  if (p == Page::Table) {
    gui::select_dialog(table_page);
    gui::dialog_put_integer(points_field, v.Points);
    // Must come before the cells are put, because it blanks and disables those beyond the count.
    points_state(v.Points);
    gui::select_dialog(table_page);
    // Both limits are needed: a file can declare more points than it lists, or fewer.
    for (int i = 1; i <= static_cast<int>(v.Table.size()) && i <= v.Points; ++i) {
      const int row = (i + 1) / 2, first = i % 2 == 1 ? 1 : 5;
      gui::grid_put_cell(points_grid, first, row, i_format(i, 2));
      for (int k = 0; k < 3; ++k)
        gui::grid_put_cell(points_grid, first + 1 + k, row, shortest(v.Table[static_cast<size_t>(i - 1)][static_cast<size_t>(k)]));
    }
    return;
  }
  if (p == Page::None) return;
  const int page = p == Page::CW ? cw_page : tof_page;
  // Each helper selects the page itself, so the calls below can come in any order.
  auto box = [page](int control, bool on) {
    gui::select_dialog(page);
    gui::dialog_put_check_box(control, on ? 1 : 0);
  };
  // Single fields get a fixed layout with four decimals, while grid cells go through shortest.
  auto real = [page](int control, float value) {
    gui::select_dialog(page);
    gui::dialog_put_string(control, korv::io::fmt("(f10.4)", value));
  };
  box(jobt_box, v.Jobt != 0);
  if (v.Jobt != 0) {
    gui::select_dialog(page);
    gui::dialog_put_option(jobt_list, v.Jobt);
  }
  if (p == Page::TOF) {
    box(twoth_box, v.Twoth);
    if (v.Twoth) real(twoth_field, v.Twoth_Value);
    box(tofrg_box, v.Tofrg);
    if (v.Tofrg) put_cells(page, tofrg_grid, 1, v.Tof_Range.data(), 3);
    box(d2tof_box, v.D2tof);
    if (v.D2tof) put_cells(page, d2tof_grid, 1, v.D2tof_Values.data(), 2);
    box(sigma_box, v.Sigma);
    if (v.Sigma) put_cells(page, sigma_grid, 1, v.Sigma_Values.data(), 3);
    box(gamma_box, v.Gamma);
    if (v.Gamma) put_cells(page, gamma_grid, 1, v.Gamma_Values.data(), 3);
    box(d2tot_box, v.D2tot);
    if (v.D2tot) put_cells(page, d2tot_grid, 1, v.D2tot_Values.data(), 4);
    box(alfbe_box, v.Alfbe);
    if (v.Alfbe) put_cells(page, alfbe_grid, 1, v.Alfbe_Values.data(), 4);
    box(alfbt_box, v.Alfbt);
    if (v.Alfbt) put_cells(page, alfbt_grid, 1, v.Alfbt_Values.data(), 4);
  } else {
    box(prof_box, v.Prof);
    if (v.Prof) {
      gui::select_dialog(page);
      // A file may carry a code that the list does not have; IRF_Profile_Entry then gives 0 and
      // the list is left as it is.
      if (const int e = IRF_Profile_Entry(v.Prof_Code); e > 0) gui::dialog_put_option(prof_list, e);
      if (v.Prof_Code != 7) put_cells(page, shape_grid, 1, v.Shapes.data(), 3);
    }
    box(wave_box, v.Wave);
    if (v.Wave) put_cells(page, wave_grid, 1, v.Lambda.data(), 3);
    box(geom_box, v.Geom);
    if (v.Geom) {
      gui::select_dialog(page);
      if (v.Geom_Kind >= 1) gui::dialog_put_option(geom_list, v.Geom_Kind);
      real(geom_field, v.Geom_Value);
    }
    box(thrg_box, v.Thrg);
    if (v.Thrg) put_cells(page, thrg_grid, 1, v.Th_Range.data(), 3);
    box(cthm_box, v.Cthm);
    if (v.Cthm) real(cthm_field, v.Cthm_Value);
    box(rkk_box, v.Rkk);
    if (v.Rkk) real(rkk_field, v.Rkk_Value);
    box(asym_box, v.Asym);
    if (v.Asym) put_cells(page, asym_grid, 1, v.Asym_Values.data(), 2);
    box(uvw_box, v.Res_Rows > 0);
    for (int r = 0; r < v.Res_Rows; ++r) put_cells(page, uvw_grid, r + 1, v.Res[static_cast<size_t>(r)].data(), 6);
  }
  // Has to follow the lines above, since item_state reads the boxes and lists they have just set.
  for (const Item& it : items)
    if (it.page == page) item_state(it);
  // After the loop on purpose: item_state has switched this field off for the kinds without a
  // value, and here it is enabled again for any loaded GEOM line.
  if (p == Page::CW && v.Geom) {
    gui::select_dialog(page);
    state(geom_field, true);
  }
}

// The dialog's pages as at opening: boxes clear, fields off, grids empty.
void clear_pages() {
  for (const Item& it : items) {
    gui::select_dialog(it.page);
    gui::dialog_put_check_box(it.box, 0);
  }
  // One list of controls serves both pages. grid_get_rows fails for a grid the selected page does
  // not have, and that grid is skipped.
  for (int page : {cw_page, tof_page}) {
    gui::select_dialog(page);
    for (int g : {shape_grid, wave_grid, thrg_grid, asym_grid, uvw_grid, tofrg_grid, d2tof_grid, sigma_grid,
                  gamma_grid, d2tot_grid, alfbe_grid, alfbt_grid}) {
      int rows = 0;
      if (!gui::grid_get_rows(g, rows)) continue;
      // Taking the row count to 0 and back empties the grid without a walk over its cells.
      gui::grid_rows(g, 0);
      gui::grid_rows(g, rows);
    }
    for (int f : {geom_field, cthm_field, rkk_field, twoth_field}) gui::dialog_put_string(f, "");
  }
  gui::info_error();
  // With the boxes now clear, this switches the fields off.
  for (const Item& it : items) item_state(it);
  gui::select_dialog(cw_page);
  // Put after the rows have been rebuilt, so that the labels are there whatever the reset did to
  // them.
  gui::grid_row_label(uvw_grid, 1, "Lambda1");
  gui::grid_row_label(uvw_grid, 2, "Lambda2");
  gui::select_dialog(table_page);
  gui::dialog_put_integer(points_field, 0);
  gui::grid_rows(points_grid, 0);
  gui::grid_rows(points_grid, points_rows);
  points_state(0);
  gui::select_dialog(irf_dialog);
}

// The name of field 1460 without a typed ".irf".
std::string file_code(const std::string& name) {
  std::string s(trimmed(name));
  // "lab.IRF" becomes "lab", and callers add ".irf" in lower case. The size test leaves a name
  // that is nothing but the extension as it is.
  if (s.size() > 4 && korv::u_case(s.substr(s.size() - 4)) == ".IRF") s.resize(s.size() - 4);
  return s;
}

// The dialog's working values: the kept lines of the last Load.
IRF_Template_Values Loaded;

}  // namespace

// The result 0 is ambiguous: it is the code of entry 2 and also the answer for an entry outside 1
// to 13.
int IRF_Profile_Code(int entry) { return entry >= 1 && entry <= 13 ? profile_codes[entry - 1] : 0; }
// Entries count from 1, so here 0 can only mean that the code is not in the list.
int IRF_Profile_Entry(int code) {
  for (int i = 0; i < 13; ++i)
    if (profile_codes[i] == code) return i + 1;
  return 0;
}

std::string IRF_Number(float v, int w, int d) { return korv::io::fixed_apart(v, w, d); }

// The caller supplies ireso; it is not taken from the title here. False comes only from a file
// that cannot be opened or has no first line, with the reason in failure. A malformed line is no
// error: it goes to Kept. A true result may still carry a notice about data left out.
bool Read_IRF_File(const std::string& path, int ireso, IRF_Template_Values& v, std::string& failure,
                   std::string& notice) {
  failure.clear();
  notice.clear();
  // Asked before the refusal test so that a missing file gets its own message.
  if (korv::os::file_size(path) < 0) {
    failure = "The file " + path + " does not exist.";
    return false;
  }
  if (const std::string why = korv::io::input_file_refusal(path); !why.empty()) {
    failure = "The file " + path + " cannot be read: " + why;
    return false;
  }
  std::istringstream in;
  korv::io::open_text_stream(path, in);
  std::string line;
  if (!in || !std::getline(in, line)) {
    failure = "Error reading IRF File! ";
    return false;
  }
  // Reset only once a first line has been read, so the early failures leave the caller's values as
  // they were.
  v = IRF_Template_Values{};
  // getline stops at the line feed, so files with CR LF line ends leave a carriage return to
  // remove.
  if (!line.empty() && line.back() == '\r') line.pop_back();
  if (line.size() > 150) line.resize(150);
  v.Title = std::string(trimmed(line));
  v.IRESO = ireso;
  const Page p = page_of(ireso);
  // declared stays -1 until a count line is met, which tells a missing count from a count of 0.
  int extra_rows = 0, extra_points = 0, declared = -1;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const std::string& s = line;
    // The blank test comes first and guards s[0]. Lines with ! or # in the first column are
    // dropped, not kept, so a save does not repeat them beside the headings IRF_File_Lines writes
    // itself.
    if (trimmed(s).empty() || s[0] == '!' || s[0] == '#') continue;
    // The first five characters up to a blank: "RKK 0.5" gives "RKK 0" and then "RKK". A line that
    // starts with a blank has an empty key and is tried as a row of numbers at the end.
    std::string key = korv::u_case(s.substr(0, 5));
    if (const size_t b = key.find(' '); b != std::string::npos) key.resize(b);
    // pos is a column counted from 1. A line that is too short gives an empty view, so "WAVE"
    // alone simply fails to yield values.
    auto from = [&s](size_t pos) { return pos - 1 < s.size() ? std::string_view(s).substr(pos - 1) : std::string_view(); };
    auto word = [&](size_t pos) {
      std::string w(trimmed(korv::adjustl(from(pos))));
      if (const size_t b = w.find(' '); b != std::string::npos) w.resize(b);
      return korv::u_case(w);
    };
    // Set only when a line is fully understood for this page. A TOF keyword in a CW file therefore
    // stays false and is kept as text.
    bool taken = false;
    const bool cw = p == Page::CW, tof = p == Page::TOF;
    // Scratch space, so a list that breaks off half way never reaches v.
    float x[6];
    if (key == "JOBT") {
      if (cw || tof) {
        const std::string w = word(5);
        for (int k = 0; k < 6; ++k)
          if (w == jobt_words[k]) {
            v.Jobt = k + 1;
            taken = true;
          }
      }
    } else if (key == "PROF") {
      std::string rest(trimmed(korv::adjustl(from(5))));
      const size_t b = rest.find_first_of(" ,");
      float code = 0;
      // The test on b has to come before the substr calls. The code must be a whole number with
      // three shapes after it: "PROF 7 0 0 0" is taken, while "PROF 7" alone is kept as text.
      if (cw && b != std::string::npos && to_float(rest.substr(0, b), code) && code == static_cast<int>(code) &&
          free_values(std::string_view(rest).substr(b), x, 3)) {
        v.Prof = taken = true;
        v.Prof_Code = static_cast<int>(code);
        v.Shapes = {x[0], x[1], x[2]};
      }
    } else if (key == "THRG" || key == "WAVE") {
      if (cw && free_values(from(5), x, 3)) {
        taken = true;
        std::array<float, 3>& a = key == "THRG" ? v.Th_Range : v.Lambda;
        a = {x[0], x[1], x[2]};
        (key == "THRG" ? v.Thrg : v.Wave) = true;
      }
    } else if (key == "GEOM") {
      if (cw) {
        const std::string w = word(5);
        // PSD also matches by its first three letters, for a value written straight after the
        // word.
        for (int k = 0; k < 6; ++k)
          if (w == geom_words[k] || (k == 3 && w.substr(0, 3) == "PSD")) {
            v.Geom = taken = true;
            v.Geom_Kind = k + 1;
            // Remembers whether an RKK line had been accepted before this one, so the order can be
            // repeated on saving.
            v.Geom_After_Rkk = v.Rkk;
          }
        // Fixed columns: in "GEOM PSD 90" the value starts at column 10, in "GEOM SYNC 0.5" at 11
        // because the word is one letter longer. IRF_File_Lines writes this same spacing. The
        // result is not tested, so without a number Geom_Value keeps its default.
        if (taken && geom_has_value(v.Geom_Kind)) free_values(from(v.Geom_Kind == 4 ? 10 : 11), &v.Geom_Value, 1);
      }
    } else if (key == "CTHM" || key == "RKK") {
      // RKK has three letters, so its value may start at column 4 instead of 5.
      if (cw && free_values(from(key == "RKK" ? 4 : 5), x, 1)) {
        taken = true;
        (key == "RKK" ? v.Rkk : v.Cthm) = true;
        (key == "RKK" ? v.Rkk_Value : v.Cthm_Value) = x[0];
      }
    } else if (key == "ASYM") {
      if (cw && free_values(from(5), x, 2)) {
        v.Asym = taken = true;
        v.Asym_Values = {x[0], x[1]};
      }
    } else if (key == "D2TOF") {
      // Type 6 reads only x[0], yet both elements are copied below, so the second needs a value
      // first.
      x[1] = 0.0f;
      if (tof && free_values(from(6), x, ireso == 5 ? 2 : 1)) {
        v.D2tof = taken = true;
        v.D2tof_Values = {x[0], x[1]};
      }
    } else if (key == "TWOTH") {
      if (tof && free_values(from(6), x, 1)) {
        v.Twoth = taken = true;
        v.Twoth_Value = x[0];
      }
    } else if (key == "TOFRG" || key == "SIGMA" || key == "GAMMA") {
      if (tof && free_values(from(6), x, 3)) {
        taken = true;
        std::array<float, 3>& a = key == "TOFRG" ? v.Tof_Range : key == "SIGMA" ? v.Sigma_Values : v.Gamma_Values;
        a = {x[0], x[1], x[2]};
        (key == "TOFRG" ? v.Tofrg : key == "SIGMA" ? v.Sigma : v.Gamma) = true;
      }
    } else if (key == "D2TOT" || key == "ALFBE" || key == "ALFBT") {
      if (tof && free_values(from(6), x, 4)) {
        taken = true;
        std::array<float, 4>& a = key == "D2TOT" ? v.D2tot_Values : key == "ALFBE" ? v.Alfbe_Values : v.Alfbt_Values;
        a = {x[0], x[1], x[2], x[3]};
        (key == "D2TOT" ? v.D2tot : key == "ALFBE" ? v.Alfbe : v.Alfbt) = true;
      }
    } else {
      // all numbers of the line, read as the refinement reader reads them
      std::vector<float> num;
      bool numbers = true;
      {
        std::string w(trimmed(s));
        for (char& ch : w)
          if (ch == ',' || ch == '\t') ch = ' ';
        std::istringstream words(w);
        std::string word_text;
        float value = 0.0f;
        // Stops at the first word that is not a number. That step still pushes the previous value,
        // which does no harm because num is used only while numbers is true.
        while (numbers && words >> word_text) {
          numbers = to_float(word_text, value);
          num.push_back(value);
        }
      }
      const int n = static_cast<int>(num.size());
      // The count of numbers tells what the line is: one is the number of points, three are a
      // point of the table, and six are a resolution row of a CW file.
      if (numbers && n == 1 && p == Page::Table) {
        declared = static_cast<int>(num[0]);
        taken = true;
      } else if (numbers && n == 3 && p == Page::Table) {
        taken = true;
        if (static_cast<int>(v.Table.size()) < IRF_Max_Points)
          v.Table.push_back({num[0], num[1], num[2]});
        else
          ++extra_points;
      } else if (numbers && n == 6 && cw) {
        taken = true;
        if (v.Res_Rows < 2) {
          for (int k = 0; k < 6; ++k) v.Res[static_cast<size_t>(v.Res_Rows)][static_cast<size_t>(k)] = num[static_cast<size_t>(k)];
          ++v.Res_Rows;
        } else {
          ++extra_rows;
        }
      }
    }
    // No keyword or row pattern matched, so the trimmed text is stored for IRF_File_Lines to write
    // back.
    if (!taken) v.Kept.push_back(std::string(trimmed(line)));
  }
  if (p == Page::Table) {
    // A declared count over the limit raises the notice even when fewer lines follow.
    if (declared > IRF_Max_Points) extra_points = std::max(extra_points, declared - IRF_Max_Points);
    // The declared count wins over the lines found: 10 declared with 12 listed gives Points 10.
    // Without a count line the number of stored points is used.
    v.Points = std::clamp(declared < 0 ? static_cast<int>(v.Table.size()) : declared, 0, IRF_Max_Points);
  }
  if (extra_points > 0)
    notice = "The file gives more than " + std::to_string(IRF_Max_Points) +
             " points: the dialog holds the first " + std::to_string(IRF_Max_Points) + ", and Save writes only those.";
  // The two notices cannot overwrite each other, as extra points arise only for the table and
  // extra rows only for CW. The 2 added are the rows already stored.
  if (extra_rows > 0)
    notice = "The file gives " + std::to_string(extra_rows + 2) +
             " resolution rows: the dialog holds the first 2, and Save writes only those.";
  return true;
}

std::vector<std::string> IRF_File_Lines(const IRF_Template_Values& v) {
  std::vector<std::string> out;
  // The title line names the resolution type after "ireso" (lower case).
  std::string title(trimmed(v.Title));
  // The search is case sensitive. A title without the word gets it added, so "Lab" with type 1
  // becomes "Lab ireso    1".
  const size_t at = title.find("ireso");
  if (at == std::string::npos) {
    out.push_back(title + " ireso " + i_format(v.IRESO, 4));
  } else {
    std::string rest = title.substr(at);
    korv::cutst(rest);
    korv::Array1<float> num(10, 0.0f);
    korv::Array1<int> inum(10, 0);
    int n = 0;
    korv::GETNUM(rest, num, inum, n);
    // The title is left alone only if a single number follows the word and equals IRESO. Otherwise
    // what comes after "ireso" is replaced: "Lab ireso 1" with type 2 becomes "Lab ireso   2".
    const bool same = !korv::String_Error_Flag && n == 1 && inum(1) == v.IRESO;
    // The flag is global, so it is cleared after its use here, or an odd title would look like an
    // error to the next code that tests it.
    korv::String_Error_Flag = false;
    out.push_back(same ? title : std::string(trimmed(title.substr(0, at + 5))) + i_format(v.IRESO, 4));
  }
  const Page p = page_of(v.IRESO);
  // Kept lines go before the count in a table file, before the resolution rows in a CW file, and
  // last in a TOF file.
  auto put_kept = [&] {
    for (const std::string& k : v.Kept) out.push_back(k);
  };
  auto numbers = [](const float* x, int n, int w, int d) {
    std::string s;
    for (int k = 0; k < n; ++k) s += IRF_Number(x[k], w, d);
    return s;
  };
  if (p != Page::Table && p != Page::None && v.Jobt >= 1 && v.Jobt <= 6) {
    out.push_back("!       JOBT");
    out.push_back(std::string("JOBT ") + jobt_words[v.Jobt - 1]);
  }
  if (p == Page::Table) {
    put_kept();
    out.push_back("!   Points");
    // The count precedes the points. After collect it equals the size of Table; the second limit
    // in the loop below covers values straight from a file that declares more than it lists.
    out.push_back(i_format(v.Points, 4));
    out.push_back("!     2-Theta     Gaussian-HW   Lorentzian-HW");
    for (int i = 0; i < v.Points && i < static_cast<int>(v.Table.size()); ++i) {
      const auto& pt = v.Table[static_cast<size_t>(i)];
      out.push_back(IRF_Number(pt[0], 15, 4) + IRF_Number(pt[1], 15, 6) + IRF_Number(pt[2], 15, 6));
    }
    return out;
  }
  if (p == Page::TOF) {
    if (v.Twoth) out.insert(out.end(), {"!     TwoThetaBank", "TWOTH " + numbers(&v.Twoth_Value, 1, 14, 5)});
    if (v.Tofrg)
      out.insert(out.end(), {"!         Tof_min       Step        Tof_max", "TOFRG " + numbers(v.Tof_Range.data(), 3, 12, 4)});
    if (v.D2tof)
      out.insert(out.end(), {v.IRESO == 5 ? "!      Dtt1_i         Dtt2_i" : "!      Dtt1_i",
                             "D2TOF " + numbers(v.D2tof_Values.data(), v.IRESO == 5 ? 2 : 1, 14, 5)});
    if (v.Sigma)
      out.insert(out.end(), {"!      Sig2_i        Sig1_i        Sig0_i", "SIGMA " + numbers(v.Sigma_Values.data(), 3, 14, 5)});
    if (v.Gamma)
      out.insert(out.end(),
                 {"!      Gamma2_i      Gamma1_i      Gamma0_i", "GAMMA " + numbers(v.Gamma_Values.data(), 3, 14, 5)});
    if (v.D2tot)
      out.insert(out.end(), {"!      Dtt1t_i       Dtt2t_i       Xcross_i      Wcross_i",
                             "D2TOT " + numbers(v.D2tot_Values.data(), 4, 14, 5)});
    if (v.Alfbe)
      out.insert(out.end(), {"!      Alpha0_i      Beta0_i       Alfa1_i       Beta1_i",
                             "ALFBE " + numbers(v.Alfbe_Values.data(), 4, 14, 5)});
    if (v.Alfbt)
      out.insert(out.end(), {"!      Alpha0t_i     Beta0t_i      Alfa1t_i      Beta1t_i",
                             "ALFBT " + numbers(v.Alfbt_Values.data(), 4, 14, 5)});
    put_kept();
    return out;
  }
  if (p == Page::None) {
    put_kept();
    return out;
  }
  if (v.Prof) {
    const std::array<float, 3> zero{};
    out.push_back("!      Profile      Shape_1     Shape_2     Shape_3");
    // Code 7 has no shapes, yet three zeros are still written, because Read_IRF_File accepts a
    // PROF line only with three values after the code.
    out.push_back("PROF " + i_format(v.Prof_Code, 6) + "   " + numbers((v.Prof_Code == 7 ? zero : v.Shapes).data(), 3, 12, 4));
  }
  if (v.Wave) out.insert(out.end(), {"!         Lambda_1    Lambda_2    Ratio", "WAVE " + numbers(v.Lambda.data(), 3, 12, 4)});
  // A lambda because the same lines go in one of two places, before THRG or after RKK.
  auto geom = [&] {
    if (!v.Geom) return;
    out.push_back("!   Geometry Type");
    if (v.Geom_Kind >= 1 && v.Geom_Kind <= 6) {
      const std::string w = std::string("GEOM ") + geom_words[v.Geom_Kind - 1];
      out.push_back(geom_has_value(v.Geom_Kind) ? w + " " + numbers(&v.Geom_Value, 1, 12, 4) : w);
    }
  };
  // the refinement reader takes the polarization of SYNC from the later of
  // GEOM and RKK: a file read keeps its order
  const bool geom_last = v.Geom_After_Rkk && v.Rkk;
  if (!geom_last) geom();
  if (v.Thrg) out.insert(out.end(), {"!         Th_min       Step        Th_max", "THRG " + numbers(v.Th_Range.data(), 3, 12, 4)});
  if (v.Cthm) out.insert(out.end(), {"!       Cos(TwoThetaMonochromator)^2", "CTHM " + numbers(&v.Cthm_Value, 1, 12, 4)});
  if (v.Rkk) out.insert(out.end(), {"!     Polarization factor", "RKK " + numbers(&v.Rkk_Value, 1, 12, 4)});
  if (geom_last) geom();
  if (v.Asym) out.insert(out.end(), {"!         S_L         S_D", "ASYM " + numbers(v.Asym_Values.data(), 2, 12, 4)});
  put_kept();
  if (v.Res_Rows > 0) {
    // Only the heading depends on the type; six numbers are written per row either way, as the
    // parser wants.
    out.push_back(v.IRESO == -1 ? "!    U-inst      V-inst      W-inst      Eta-inst   X-inst"
                                : "!    U-inst      V-inst      W-inst      X-inst     Y-inst     Z-inst");
    for (int r = 0; r < v.Res_Rows && r < 2; ++r) out.push_back(numbers(v.Res[static_cast<size_t>(r)].data(), 6, 12, 5));
  }
  return out;
}

bool Write_IRF_Template(const std::string& name) {
  // Starting from Loaded brings in the kept lines and the GEOM order, which no control shows.
  // Loaded itself is not changed by a save.
  IRF_Template_Values v = Loaded;
  if (!collect(v)) return false;
  std::string text;
  // The text is complete before the file is opened for writing, so a JOBT conflict found by
  // collect cannot leave a partial file.
  for (const std::string& l : IRF_File_Lines(v)) text += l + "\n";
  const std::string path = file_code(name) + ".irf";
  std::string reason;
  if (!Write_File_Replacing(path, text, reason)) {
    korv::Error_Message("The file " + path + " cannot be written: " + reason);
    gui::select_dialog(irf_dialog);
    return false;
  }
  gui::select_dialog(irf_dialog);
  return true;
}

bool Read_IRF_Template(const std::string& name, int ireso) {
  const std::string path = file_code(name) + ".irf";
  // Read into a local first: a failed read leaves Loaded and the dialog as they were.
  IRF_Template_Values v;
  std::string failure, notice;
  if (!Read_IRF_File(path, ireso, v, failure, notice)) {
    korv::Error_Message(failure);
    gui::select_dialog(irf_dialog);
    return false;
  }
  Loaded = v;
  // Has to come before fill, which sets only the values that are present and would otherwise leave
  // old cells showing.
  clear_pages();
  // Type 0 is skipped because ireso_tabs would answer it with an error box.
  if (ireso != 0) ireso_tabs(ireso);
  gui::select_dialog(irf_dialog);
  gui::dialog_put_string(title_field, "");
  fill(v);
  if (!notice.empty()) korv::Info_Message(notice);
  gui::select_dialog(irf_dialog);
  return true;
}

void IRF_Template_Dialog() {
  if (!gui::dialog_load(irf_dialog)) return;
  // Each opening starts without kept lines, even if an earlier session had loaded a file.
  Loaded = IRF_Template_Values{};
  gui::dialog_tab_enable(tab, 2, false);
  gui::dialog_tab_enable(tab, 3, false);
  clear_pages();
  gui::dialog_put_integer(ireso_field, 0);
  gui::dialog_show(gui::ShowMode::SemiModeless);
  // Switched on after the controls have been set up, and off again before the dialog is unloaded.
  gui::enable_message(gui::MessageKind::FieldChanged, true);
  // what the watched controls held when last looked at
  auto watched = [] {
    // Snapshot layout: 0 is IRESO, 1 the number of points, 2 the profile list, 3 the geometry
    // list, and the boxes of items follow from 4. The comparisons below use these positions.
    std::vector<int> s{integer(irf_dialog, ireso_field, 0), integer(table_page, points_field, 0),
                       option(cw_page, prof_list), option(cw_page, geom_list)};
    for (const Item& it : items) s.push_back(check(it.page, it.box));
    gui::select_dialog(irf_dialog);
    return s;
  };
  std::vector<int> seen = watched();
  for (;;) {
    const gui::Message m = gui::wait_message();
    if (m.kind == gui::MessageKind::CloseRequest) break;
    if (m.kind == gui::MessageKind::FieldChanged) {
      // The message is not asked which control changed; comparing two snapshots finds out, and an
      // event that changed nothing watched has no effect.
      const std::vector<int> now = watched();
      if (now[0] != seen[0]) ireso_tabs(now[0]);
      if (now[1] != seen[1]) points_state(now[1]);
      // A new choice in either list refreshes all CW items, since the shapes and the GEOM value
      // depend on the lists. TOF items depend on their own box only.
      for (size_t k = 0; k < std::size(items); ++k)
        if (now[k + 4] != seen[k + 4] || ((now[2] != seen[2] || now[3] != seen[3]) && items[k].page == cw_page))
          item_state(items[k]);
      seen = now;
      gui::select_dialog(irf_dialog);
      continue;
    }
    if (m.kind != gui::MessageKind::PushButton) continue;
    const int b = m.value1;
    if (b == exit_button) break;
    gui::select_dialog(irf_dialog);
    std::string name;
    gui::dialog_get_string(name_field, name);
    name = std::string(trimmed(name));
    if (b == browse_button) {
      gui::FileRequest r;
      r.flags = gui::file_prompt;
      r.filter = "Name of Instrumental Resolution File|*.irf|";
      r.title = "Template Files for Pravelin";
      // the name is blanked first: a cancelled selection leaves it blank
      gui::select_dialog(irf_dialog);
      gui::dialog_put_string(name_field, "");
      std::string chosen;
      if (gui::select_file(r, chosen) && !chosen.empty()) {
        gui::select_dialog(irf_dialog);
        // Shown without the extension, as saving and loading add ".irf" themselves.
        gui::dialog_put_string(name_field, Without_Extension(chosen));
      }
      gui::select_dialog(irf_dialog);
    } else if (b == save_button || b == load_button) {
      if (name.empty()) {
        korv::Error_Message("You need introduce the name of the IRF file");
      } else if (b == save_button) {
        // The result can be ignored: each way of failing has already shown its message.
        Write_IRF_Template(name);
      } else if (Read_IRF_Template(name, Read_IRF_Resolution_Type(file_code(name) + ".irf"))) {
        // What the load put in the controls must count as seen. Otherwise the next change event
        // would run item_state for the CW items and switch off a GEOM field that fill had just
        // enabled.
        seen = watched();
      }
      gui::select_dialog(irf_dialog);
    }
  }
  gui::enable_message(gui::MessageKind::FieldChanged, false);
  gui::dialog_unload(irf_dialog);
}

}  // namespace quillbox
