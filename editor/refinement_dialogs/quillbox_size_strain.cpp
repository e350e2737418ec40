/*
 * Runs the dialog that edits one phase's size and strain broadening within one pattern: it loads
 * the model and coefficients from the refinement job, lets the user switch formulations, and
 * writes the result back on OK. Size_Strain_Dialog points a Dialog_State into the job, the two
 * Fill functions put the stored numbers into the page grids, and a message loop then keeps tabs,
 * grids and column headings in step with the lists. read_all goes through the pages in a fixed
 * order and writes into the same job objects the filling read from. Grid and list calls act on the
 * dialog selected last, so the matching select_dialog has to come first. The Laue class tables tie
 * a model code to its list position, its number of coefficients and their headings.
 */
#include "quillbox_size_strain.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "korv_gui.h"
#include "korv_messages.h"
#include "quillbox_codes.h"
#include "quillbox_dialog_support.h"
#include "quillbox_run.h"
#include "refine_job_model.h"

namespace quillbox {

namespace gui = korv::gui;

namespace {

// Dialog and control numbers, which have to agree with the resource. Each *_page is a dialog of
// its own, to be selected before its controls are used; the *_grid, *_combo and *_tab numbers are
// controls on those pages or on the main dialog.
constexpr int size_strain_dialog = 198, model_combo = 1413, main_tab = 1208;
constexpr int strain_page = 210, str_grid = 1385, mixing_grid = 1414, strain_combo = 1310, strain_tab = 1410;
constexpr int axial_page = 169, axial_grid = 1247, additional_page = 244, additional_grid = 1398;
constexpr int quartic_page = 269, strain_class_combo = 1392, quartic_grid = 1402;
constexpr int size_page = 134, size_combo = 1255, size_tab = 1290;
constexpr int platelet_page = 205, platelet_grid = 1294, rules_page = 265, rules_grid = 1387;
constexpr int harmonic_page = 280, size_class_combo = 1393, harmonic_grid = 1391;
constexpr int general_page = 286, general_grid = 1394;
constexpr int refine_all = 1342, fix_all = 1343;
// Grid capacities in value/code pairs, so a grid has twice as many columns. 15 and 9 are also the
// largest Count in the strain and size class tables; a class with more coefficients needs a wider
// grid. max_rules matches the lowest rules model, -9.
constexpr int quartic_pairs = 15, harmonic_pairs = 9, additional_pairs = 12, max_rules = 9;
const char* const value_format = "(f14.5)";

// Str by the options of combo box 1413.
constexpr int str_of_option[] = {0, 1, 2, -1, 3};

// A Str the list does not offer shows the resource's first option.
int option_of_str(int str) {
  // The bound 5 is the length of str_of_option and has to change with it. Str -1 is found at k = 3
  // and gives option 4.
  for (int k = 0; k < 5; ++k)
    if (str_of_option[k] == str) return k + 1;
  return 1;
}

// Reads a list of the selected dialog. The 0 it starts from means no choice: class_of turns it
// into a null pointer, and read_all then leaves the matching Str or model as stored.
int option(int combo) {
  int o = 0;
  gui::dialog_get_option(combo, o);
  return o;
}

// Pages 1..n of a tab enabled when they are page `on`, disabled otherwise.
void tab_pages(int tab, int n, int on) {
  for (int p = 1; p <= n; ++p) gui::dialog_tab_enable(tab, p, p == on);
}

// n value/code pairs of a grid of `pairs` shown; the others hidden.
void show_pairs(int grid, int n, int pairs) {
  // With n = 5 and pairs = 12, columns 1 to 10 are enabled and 11 to 24 hidden.
  for (int c = 1; c <= 2 * pairs; ++c) gui::grid_column_state(grid, c, c <= 2 * n ? gui::field_enabled : gui::field_hidden);
}

std::string title_fields(int phase, int pattern) {
  // The text needs at most 40 characters even if both numbers take 11, so 64 is enough.
  char b[64];
  std::snprintf(b, sizeof b, "Phase %2d   Pattern %1d ", phase, pattern);
  return b;
}

// What the filling and the reading share while the dialog is open. The pointers own nothing: they
// refer to the phase and the pattern's parameters inside refine::Job, which must stay in place
// until the dialog closes.
struct Dialog_State {
  refine::Refine_Phase_Type* ph = nullptr;
  refine::Phase_Pattern_Params* v = nullptr;
  // Filled by the show functions and handed to Read_Value_Cell on OK, so both sides must use the
  // same grid, column and row for a cell.
  Shown_Cells shown;
  bool mixing = false;  // the Lorentzian strain mixing line stands in the control file
};

// Puts one parameter slot in row 1 of a grid made of pairs: the value goes in column 2 * pair - 1,
// and its code belongs in the next column, where read_all looks for it. Pair 3 is columns 5 and 6.
void show_coded(Dialog_State& s, int grid, int pair, int slot) {
  Show_Value_Code(s.shown, grid, 2 * pair - 1, 1, s.v->Values(slot), Code_Status(s.v->Codes(slot)), value_format);
}

// For cells with a value but no code, such as the components of an axis. The cell is registered in
// shown here because Show_Value_Code, which is given shown itself, is not involved.
void show_plain(Dialog_State& s, int grid, int column, int row, float value, const char* format) {
  gui::grid_put_cell_real(grid, column, row, value, format);
  s.shown.keep(grid, column, row);
}

// The additional strain parameters, laid out once at opening: for the page
// in use, five for Str 0, twelve (headed Str1 .. Str12) otherwise, each from
// slot 20 + k; for a page not in use, the resource's nine pairs Str4 .. Str12.
void layout_additional(Dialog_State& s, int str, bool in_use) {
  gui::select_dialog(additional_page);
  gui::grid_row_label(additional_grid, 1, "Coefficents");
  if (!in_use) {
    show_pairs(additional_grid, 9, additional_pairs);
    return;
  }
  // Str 0 uses slots 21 to 25, the other formulations 21 to 32. read_all picks its count by the
  // same rule.
  const int n = str == 0 ? 5 : additional_pairs;
  show_pairs(additional_grid, n, additional_pairs);
  if (str != 0)
    for (int k = 1; k <= additional_pairs; ++k) gui::grid_column_title(additional_grid, 2 * k - 1, "Str" + std::to_string(k));
  for (int k = 1; k <= n; ++k) show_coded(s, additional_grid, k, 20 + k);
}

// Turns a 1-based list option into its table entry, or null for 0 and for options past the end;
// callers test for null. The pointer stays valid because the tables are static and constant.
const Laue_Class_Type* class_of(const std::vector<Laue_Class_Type>& classes, int option) {
  return option >= 1 && option <= static_cast<int>(classes.size()) ? &classes[static_cast<size_t>(option - 1)] : nullptr;
}

// Fills the strain page and its three sub-pages from the stored Str and Strain_Model, and works
// out which list option and tab that pair stands for. The choice has to mirror read_all, or
// pressing OK on an untouched dialog would change the model.
void Fill_Strain_Page(Dialog_State& s) {
  const refine::Refine_Phase_Type& ph = *s.ph;
  const int str = ph.Str, model = ph.Strain_Model;
  gui::select_dialog(strain_page);
  gui::grid_row_label(str_grid, 1, "Coefficients");
  gui::grid_row_label(mixing_grid, 1, "Coefficient");
  // Slots 18 to 20 hold Str1 to Str3 only in these cases. With a quartic model the same slots are
  // the first three quartic coefficients, so showing them here would present them under the wrong
  // name. read_all stores the three cells under the same condition.
  const bool as_stored = str == 0 || str == 3 || (str == 1 && model == 0);
  for (int k = 1; k <= 3; ++k) {
    if (as_stored) {
      Show_Value_Code(s.shown, str_grid, 2 * k - 1, 1, s.v->Values(17 + k), Code_Status(s.v->Codes(17 + k)), "(f10.5)");
    } else {
      Grid_Put_Value_Code(str_grid, 2 * k - 1, 1, 0.0f, "fixed", "(f10.5)");
    }
  }
  if (s.mixing) {
    show_coded(s, mixing_grid, 1, 33);
  } else {
    gui::dialog_field_state(mixing_grid, gui::field_disabled);
  }
  gui::dialog_put_option(strain_combo, 1);
  // The tests below cannot overlap in a way that matters, and page stays 0 when none holds. Str 0
  // with model 7 gives the axial page, Str 1 with model 0 the additional page, Str 1 with model 5
  // the quartic page.
  int page = 0;
  if (str == 0 && model == 7) gui::dialog_put_option(strain_combo, 2), page = axial_page;
  if (str == 0 && model >= 9) gui::dialog_put_option(strain_combo, 3), page = additional_page;
  if ((std::abs(str) == 1 && model == 0) || std::abs(str) == 3) gui::dialog_put_option(strain_combo, 3), page = additional_page;
  if (std::abs(str) == 1 && model != 0) gui::dialog_put_option(strain_combo, 4), page = quartic_page;
  // Position of the page in the strain tab, 0 for none; it is one less than the option of the
  // list.
  const int sub = page == axial_page ? 1 : page == additional_page ? 2 : page == quartic_page ? 3 : 0;
  // Str 3: the additional parameters' page is shown, and stays disabled until a model is chosen
  tab_pages(strain_tab, 3, std::abs(str) == 3 ? 0 : sub);
  // the page of the model in use is filled from the model; the others are empty
  gui::select_dialog(axial_page);
  if (page == axial_page)
    for (int k = 1; k <= 3; ++k) show_plain(s, axial_grid, k, 1, ph.Strain_Axis(k), "(f8.4)");
  else if (str == 0)
    gui::dialog_field_state(axial_grid, gui::field_disabled);
  layout_additional(s, str, page == additional_page);
  gui::select_dialog(quartic_page);
  gui::grid_row_label(quartic_grid, 1, "Coefficients");
  if (page == quartic_page) {
    // The columns are laid out before the values go in. A model code that is not in the table
    // leaves c null, and no coefficient is shown.
    Set_Strain_Columns(model);
    const Laue_Class_Type* c = class_of(Strain_Laue_Classes(), Laue_Class_Option(Strain_Laue_Classes(), model));
    for (int i = 1; c && i <= c->Count; ++i) show_coded(s, quartic_grid, i, 17 + i);
  }
  gui::select_dialog(strain_page);
  // no model page: the axial vector's, disabled, on top (Str 0); otherwise
  // the tab is left as it is
  if (sub != 0) gui::dialog_tab_on_top(strain_tab, sub);
  else if (str == 0) gui::dialog_tab_on_top(strain_tab, 1);
}

// Fills the size page and its four sub-pages. The first three follow Size_Model, while the fourth
// depends on Str alone and so is enabled separately.
void Fill_Size_Page(Dialog_State& s) {
  const refine::Refine_Phase_Type& ph = *s.ph;
  const int str = ph.Str, sm = ph.Size_Model;
  gui::select_dialog(size_page);
  gui::dialog_put_option(size_combo, 1);
  int page = 0;
  // The sign and size of Size_Model select the page: 1 or -1 is a vector, -2 to -9 a set of that
  // many rules, and 15 to 22 a code of the size class table.
  if (sm == 1 || sm == -1) gui::dialog_put_option(size_combo, 2), page = platelet_page;
  if (sm >= -9 && sm <= -2) gui::dialog_put_option(size_combo, 3), page = rules_page;
  if (sm >= 15 && sm <= 22) gui::dialog_put_option(size_combo, 4), page = harmonic_page;
  const bool general = str == -1 || str == 2 || str == 3;
  const int sub = page == platelet_page ? 1 : page == rules_page ? 2 : page == harmonic_page ? 3 : 0;
  tab_pages(size_tab, 3, sub);
  gui::dialog_tab_enable(size_tab, 4, general);
  // the pages of the models in use are filled from the model; the others are empty
  gui::select_dialog(platelet_page);
  if (page == platelet_page)
    for (int k = 1; k <= 3; ++k) show_plain(s, platelet_grid, k, 1, ph.Size_Axis(k), value_format);
  else if (page == 0)
    gui::dialog_field_state(platelet_grid, gui::field_disabled);
  gui::select_dialog(rules_page);
  // A rules model is minus its number of rules: -4 fills rows 1 to 4, with values and codes from
  // slots 51 to 54.
  for (int i = 1; page == rules_page && i <= -sm; ++i) {
    // The five integers of a rule are kept as floats, so they are rounded rather than cut: a
    // stored 2.9999 shows as 3.
    for (int k = 1; k <= 5; ++k)
      gui::grid_put_cell_integer(rules_grid, k, i, static_cast<int>(std::lround(ph.Size_Line_Values(k, i))));
    Show_Value_Code(s.shown, rules_grid, 6, i, s.v->Values(50 + i), Code_Status(s.v->Codes(50 + i)), value_format);
  }
  gui::select_dialog(harmonic_page);
  gui::grid_row_label(harmonic_grid, 1, "Coefficients");
  if (page == harmonic_page) {
    Set_Size_Columns(sm);
    const Laue_Class_Type* c = class_of(Size_Laue_Classes(), Laue_Class_Option(Size_Laue_Classes(), sm));
    for (int i = 1; c && i <= c->Count; ++i) show_coded(s, harmonic_grid, i, 50 + i);
  }
  gui::select_dialog(general_page);
  if (general)
    for (int k = 1; k <= 6; ++k) show_coded(s, general_grid, k, 50 + k);
  gui::select_dialog(size_page);
  if (general) gui::dialog_tab_on_top(size_tab, 4);
  // the size model's page last; none: the platelets' page, disabled
  gui::dialog_tab_on_top(size_tab, sub != 0 ? sub : 1);
}

// A strain or size model choice the control file cannot hold with Str.
const char* mismatch(int str, int strain_option, int size_option) {
  // The checks use the options as chosen, before anything is stored, so a refused combination
  // leaves the job as it was. Null means the choices can be stored.
  if (strain_option == 2 && str != 0) return "The axial vector of microstrains needs the formulation by selected models";
  if (strain_option == 4 && std::abs(str) != 1) return "The quartic broadening model needs a general strain formulation";
  if (size_option >= 2 && (str == 2 || str == 3)) return "This size model does not go with the formulation chosen";
  return nullptr;
}

// Every page read into the phase's values in turn; false (with a box) when a
// cell does not read, the pages before it stored.
bool read_all(Dialog_State& s, refine::Refine_Phase_Type& ph, refine::Phase_Pattern_Params& v) {
  // Reads a value cell and the code beside it straight into one slot. The result covers the value
  // only; errors raised while reading cells are picked up by the info_error tests after each page.
  auto pair = [&](int grid, int column, int row, int slot) {
    bool ok = Read_Value_Cell(s.shown, grid, column, row, v.Values(slot));
    Grid_Get_Code(grid, column + 1, row, v.Codes(slot));
    return ok;
  };
  // Shows the message and returns false, so a failing page can end the function in one statement.
  // The info_error result is dropped, as the failure has been dealt with.
  auto fail = [](const char* message) {
    gui::info_error();
    korv::Error_Message(message);
    return false;
  };
  gui::select_dialog(size_strain_dialog);
  const int str_option = option(model_combo);
  // An option outside 1 to 5 keeps the stored Str; option 4, for instance, gives -1.
  const int str = str_option >= 1 && str_option <= 5 ? str_of_option[str_option - 1] : ph.Str;
  gui::select_dialog(strain_page);
  const int strain_option = option(strain_combo);
  gui::select_dialog(size_page);
  const int size_option = option(size_combo);
  if (const char* why = mismatch(str, strain_option, size_option)) return fail(why);
  ph.Str = str;
  // Str1 .. Str3, pending until the strain model is known
  gui::select_dialog(strain_page);
  // Called for its effect, not its result: the test after the cells should see errors from those
  // cells, not from something earlier.
  gui::info_error();
  float pv[3], pc[3];
  bool ok = true;
  for (int k = 1; k <= 3; ++k) {
    // The pending copies start from the stored value and code, so the job is untouched until the
    // strain model decides whether these slots belong to Str1 to Str3.
    pv[k - 1] = v.Values(17 + k), pc[k - 1] = v.Codes(17 + k);
    // The read stands before "&& ok" on purpose. The other way round, the first bad cell would
    // stop the remaining ones from being read.
    ok = Read_Value_Cell(s.shown, str_grid, 2 * k - 1, 1, pv[k - 1]) && ok;
    Grid_Get_Code(str_grid, 2 * k, 1, pc[k - 1]);
  }
  if (!ok || gui::info_error() != 0) return fail("Undefine Values parameters");
  // Slot 33 is read only when the mixing line was shown at opening; otherwise its grid is disabled
  // and the slot keeps its value.
  if (s.mixing && (!pair(mixing_grid, 1, 1, 33) || gui::info_error() != 0)) return fail("Lorentzian Strain mixing is undefined");
  if (strain_option == 1) ph.Strain_Model = 0;
  if (strain_option == 2) {
    ph.Strain_Model = 7;
    gui::select_dialog(axial_page);
    for (int k = 1; k <= 3; ++k) ok = Read_Value_Cell(s.shown, axial_grid, k, 1, ph.Strain_Axis(k)) && ok;
    if (!ok || gui::info_error() != 0) return fail("Axial vector is undefined");
  }
  if (strain_option == 3) {
    gui::select_dialog(additional_page);
    // Model 9 under Str 0 and model 0 under the other formulations are what Fill_Strain_Page maps
    // back to this page on the next opening.
    ph.Strain_Model = str == 0 ? 9 : 0;
    for (int k = 1; k <= (str == 0 ? 5 : additional_pairs); ++k) ok = pair(additional_grid, 2 * k - 1, 1, 20 + k) && ok;
    if (!ok || gui::info_error() != 0) return fail("Additional Strain Parameters are undefined");
  }
  if (strain_option == 4) {
    gui::select_dialog(quartic_page);
    // With no class chosen the stored model stays, so the number of cells to read is looked up
    // again from the model rather than taken from c. A code outside the table reads nothing.
    const Laue_Class_Type* c = class_of(Strain_Laue_Classes(), option(strain_class_combo));
    if (c) ph.Strain_Model = c->Code;
    const Laue_Class_Type* now = class_of(Strain_Laue_Classes(), Laue_Class_Option(Strain_Laue_Classes(), ph.Strain_Model));
    for (int i = 1; now && i <= now->Count; ++i) ok = pair(quartic_grid, 2 * i - 1, 1, 17 + i) && ok;
    if (!ok || gui::info_error() != 0) return fail("Broadening model was not completly fill");
  }
  // Strain_Model is already the new one here. After a quartic model was read for Str 1 the
  // condition fails, which keeps the pending cells from overwriting the quartic coefficients in
  // slots 18 to 20.
  if (str == 0 || str == 3 || (str == 1 && ph.Strain_Model == 0))
    for (int k = 1; k <= 3; ++k) v.Values(17 + k) = pv[k - 1], v.Codes(17 + k) = pc[k - 1];
  if (size_option == 1) ph.Size_Model = 0;
  if (size_option == 2) {
    // -1 (needles) and 1 (platelets) are both this page's; the model is
    // stored before the vector, which may fail to read
    if (ph.Size_Model != 1 && ph.Size_Model != -1) ph.Size_Model = 1;
    gui::select_dialog(platelet_page);
    for (int k = 1; k <= 3; ++k) ok = Read_Value_Cell(s.shown, platelet_grid, k, 1, ph.Size_Axis(k)) && ok;
    if (!ok || gui::info_error() != 0) return fail("Platelets vector is undefined");
  }
  if (size_option == 3) {
    gui::select_dialog(rules_page);
    // Number of leading rows read completely. Reading stops at the first row that fails, so rules
    // have to fill the grid from the top without gaps.
    int k = 0;
    for (int i = 1; i <= max_rules; ++i) {
      gui::info_error();
      int n[5];
      bool row = true;
      for (int c = 1; c <= 5; ++c) row = gui::grid_get_cell_integer(rules_grid, c, i, n[c - 1]) && row;
      // The row is gathered in locals and stored only once its five integers and its value have
      // been read, so a half-filled row leaves no trace in the job.
      float value = v.Values(50 + i), code = v.Codes(50 + i);
      row = Read_Value_Cell(s.shown, rules_grid, 6, i, value) && row;
      if (!row || gui::info_error() != 0) break;
      Grid_Get_Code(rules_grid, 7, i, code);
      for (int c = 1; c <= 5; ++c) ph.Size_Line_Values(c, i) = static_cast<float>(n[c - 1]);
      v.Values(50 + i) = value, v.Codes(50 + i) = code;
      k = i;
    }
    gui::info_error();
    // a single rule keeps the model: -1 would make it a needle vector
    if (k != 1) ph.Size_Model = -k;
    if (k < 2) return fail("Incorrect number of rules");
  }
  if (size_option == 4) {
    gui::select_dialog(harmonic_page);
    // As on the quartic page, the chosen class sets the model and the model then sets the count.
    // Classes that share a code also share their count: m3 and m3m both have code 17 and five
    // coefficients.
    const Laue_Class_Type* c = class_of(Size_Laue_Classes(), option(size_class_combo));
    if (c) ph.Size_Model = c->Code;
    const Laue_Class_Type* now = class_of(Size_Laue_Classes(), Laue_Class_Option(Size_Laue_Classes(), ph.Size_Model));
    for (int i = 1; now && i <= now->Count; ++i) ok = pair(harmonic_grid, 2 * i - 1, 1, 50 + i) && ok;
    if (!ok || gui::info_error() != 0) return fail("Broadening Spherical Model are undefined");
  }
  // These six values go to slots 51 to 56, which the rules and harmonic pages use as well. Being
  // read last, they are what those slots hold afterwards.
  if (str == -1 || str == 2 || str == 3) {
    gui::select_dialog(general_page);
    for (int k = 1; k <= 6; ++k) ok = pair(general_grid, 2 * k - 1, 1, 50 + k) && ok;
    if (!ok || gui::info_error() != 0) return fail("Generalized Size Parameters undefined");
  }
  return true;
}

// Gives the codes in row 1 of a grid of the selected dialog a new status. A disabled grid is left
// alone, which spares the mixing grid when its line is not in use.
void restatus_grid(int grid, int pairs, const std::string& status) {
  const gui::DialogRecord* d = gui::find_dialog(gui::current_dialog());
  if (d)
    for (const gui::Control& c : d->controls)
      if (c.id == grid && !c.enabled) return;
  for (int k = 1; k <= pairs; ++k) Grid_Restatus(grid, 2 * k - 1, 1, status, "(f10.5)");
}

// Applies the refine-all and fix-all buttons to the pages in front only, found through the main
// tab and then the sub-tab. Only the grids change; the job gets the codes on OK. The vector pages
// have no codes and are passed over.
void restatus(const std::string& status) {
  gui::select_dialog(size_strain_dialog);
  int page = 1;
  gui::dialog_tab_get(main_tab, page);
  if (page == 1) {
    gui::select_dialog(strain_page);
    restatus_grid(str_grid, 3, status);
    restatus_grid(mixing_grid, 1, status);
    int sub = 1;
    gui::dialog_tab_get(strain_tab, sub);
    if (sub == 2) gui::select_dialog(additional_page), restatus_grid(additional_grid, additional_pairs, status);
    if (sub == 3) gui::select_dialog(quartic_page), restatus_grid(quartic_grid, quartic_pairs, status);
  } else {
    gui::select_dialog(size_page);
    int sub = 1;
    gui::dialog_tab_get(size_tab, sub);
    if (sub == 2) {
      gui::select_dialog(rules_page);
      // Rules stand in rows with one value/code pair each, in columns 6 and 7, so restatus_grid,
      // which walks along row 1, does not fit.
      for (int i = 1; i <= max_rules; ++i) Grid_Restatus(rules_grid, 6, i, status, "(f10.5)");
    }
    if (sub == 3) gui::select_dialog(harmonic_page), restatus_grid(harmonic_grid, harmonic_pairs, status);
    if (sub == 4) gui::select_dialog(general_page), restatus_grid(general_grid, 6, status);
  }
}

}  // namespace

// The order of the entries is the order of the options in the strain class list, and Headers must
// have Count entries. Coefficient i is kept in slot 17 + i, so changing the order of a heading
// list would put stored numbers under other names. Codes are unique here; the two monoclinic
// settings differ by sign, 2 and -2.
const std::vector<Laue_Class_Type>& Strain_Laue_Classes() {
  static const std::vector<Laue_Class_Type> classes = [] {
    const std::vector<std::string> all = {"S_400", "S_040", "S_004", "S_220", "S_202", "S_022", "S_211", "S_121",
                                          "S_112", "S_310", "S_301", "S_130", "S_103", "S_013", "S_031"};
    using H = std::vector<std::string>;
    const H mono_b = {"S_400", "S_040", "S_004", "S_220", "S_202", "S_022", "S_121", "S_301", "S_103"};
    const H mono_c = {"S_400", "S_040", "S_004", "S_220", "S_202", "S_022", "S_112", "S_310", "S_130"};
    const H ortho = {"S_400", "S_040", "S_004", "S_220", "S_202", "S_022"};
    const H tetra = {"S_400", "S_004", "S_220", "S_202"}, rhombo = {"S_400", "S_004", "S_112", "S_211"};
    const H hexa = {"S_400", "S_004", "S_112"}, cubic = {"S_400", "S_220"};
    std::vector<Laue_Class_Type> v = {{"-1", 1, 15, all},     {"1 2/m 1", 2, 9, mono_b}, {"1 1 2/m", -2, 9, mono_c},
                                      {"mmm", 3, 6, ortho},   {"4/m", 4, 4, tetra},      {"4/mmm", 5, 4, tetra},
                                      {"-3R", 6, 4, rhombo},  {"-3mR", 7, 4, rhombo},    {"-3", 8, 3, hexa},
                                      {"-3m1", 9, 3, hexa},   {"-31m", 10, 3, hexa},     {"6/m", 11, 3, hexa},
                                      {"6/mmm", 12, 3, hexa}, {"m3", 13, 2, cubic},      {"m3m", 14, 2, cubic}};
    return v;
  }();
  return classes;
}

// Same rules as the strain table, with coefficient i in slot 50 + i. Some codes appear twice, for
// classes with the same coefficients: 6/m and 6/mmm are both 19.
const std::vector<Laue_Class_Type>& Size_Laue_Classes() {
  static const std::vector<Laue_Class_Type> classes = [] {
    using H = std::vector<std::string>;
    const H cubic = {"K00", "K41", "K61", "K62", "K81"}, hexa = {"Y00", "Y20", "Y40", "Y60", "Y66+", "Y66-"};
    const H tetra = {"Y00", "Y20", "Y40", "Y44+", "Y44-", "Y60", "Y64+", "Y64-"};
    std::vector<Laue_Class_Type> v = {
        {"-1", 22, 6, {"Y00", "Y20", "Y21+", "Y21-", "Y22+", "Y22-"}},
        {"2/m", 15, 9, {"Y00", "Y22+", "Y22-", "Y20", "Y44+", "Y44-", "Y42+", "Y42-", "Y40"}},
        {"-3mH", 16, 7, {"Y00", "Y20", "Y40", "Y43-", "Y60", "Y63", "Y66+"}},
        {"m3", 17, 5, cubic},
        {"m3m", 17, 5, cubic},
        {"mmm", 18, 6, {"Y00", "Y20", "Y22+", "Y40", "Y42+", "Y44+"}},
        {"6/m", 19, 6, hexa},
        {"6/mmm", 19, 6, hexa},
        {"-3H", 20, 5, {"Y00", "Y20", "Y40", "Y43+", "Y43-"}},
        {"4/m", 21, 8, tetra},
        {"4/mmm", 21, 8, tetra}};
    return v;
  }();
  return classes;
}

// Finds the 1-based list option of a model code, 0 if the code is not listed. A shared code gives
// its first class: 17 in the size table gives option 4, never 5.
int Laue_Class_Option(const std::vector<Laue_Class_Type>& classes, int code) {
  for (size_t k = 0; k < classes.size(); ++k)
    if (classes[k].Code == code) return static_cast<int>(k) + 1;
  return 0;
}

// Shapes the quartic grid for a model code and sets the class list to match; an unknown code
// changes nothing. The quartic page must be selected.
void Set_Strain_Columns(int code) {
  const int o = Laue_Class_Option(Strain_Laue_Classes(), code);
  if (o == 0) return;
  const Laue_Class_Type& c = Strain_Laue_Classes()[static_cast<size_t>(o - 1)];
  gui::dialog_put_option(strain_class_combo, o);
  const int pairs = std::max(c.Count, 4);  // fewer than four keep eight columns
  // This has to precede the loop, because it enables the spare columns that the loop then makes
  // read-only. Code 14 has two coefficients: columns 1 to 4 can be edited, 5 to 8 are blank and
  // read-only, the rest hidden.
  show_pairs(quartic_grid, pairs, quartic_pairs);
  for (int i = 1; i <= pairs; ++i) {
    const bool used = i <= c.Count;
    gui::grid_column_title(quartic_grid, 2 * i - 1, used ? c.Headers[static_cast<size_t>(i - 1)] : " ");
    for (int col : {2 * i - 1, 2 * i}) gui::grid_column_state(quartic_grid, col, used ? gui::field_enabled : gui::field_read_only);
  }
}

// Shapes the harmonic grid the same way but without spare columns; the harmonic page must be
// selected. For a shared code the list moves to the first class: choosing 4/mmm, option 11, ends
// at 4/m, option 10.
void Set_Size_Columns(int code) {
  const int o = Laue_Class_Option(Size_Laue_Classes(), code);
  if (o == 0) return;
  const Laue_Class_Type& c = Size_Laue_Classes()[static_cast<size_t>(o - 1)];
  show_pairs(harmonic_grid, c.Count, harmonic_pairs);
  gui::dialog_put_option(size_class_combo, o);
  for (int i = 1; i <= c.Count; ++i) gui::grid_column_title(harmonic_grid, 2 * i - 1, c.Headers[static_cast<size_t>(i - 1)]);
}

// Opens the dialog for a 1-based phase and pattern, and returns when it is closed. It returns
// without a message if either number is out of range, since the phase has to exist both in the
// pattern's list and in the job's.
void Size_Strain_Dialog(int phase, int pattern) {
  refine::Job_Model_Type& job = refine::Job;
  if (pattern < 1 || pattern > job.Patterns.size() || phase < 1 || phase > job.Patterns(pattern).Phase.size() ||
      phase > job.Phases.size())
    return;
  Dialog_State s;
  s.ph = &job.Phases(phase);
  s.v = &job.Patterns(pattern).Phase(phase).Params;
  // Settled once from the stored model and Npr. Choosing another strain model in the dialog does
  // not change it, so filling and reading agree on whether slot 33 is in use.
  s.mixing = s.ph->Strain_Model != 0 && job.Patterns(pattern).Phase(phase).Npr >= 7;
  // the general strain parameters of Str 1 (model 0) and Str 3 have their page's tab captioned so
  const int str = s.ph->Str;
  if (((std::abs(str) == 1 && s.ph->Strain_Model == 0) || std::abs(str) == 3) &&
      !Load_Dialog_Captioned(additional_page, "General Parameters"))
    return;
  if (!Load_Dialog_Captioned(size_strain_dialog, "Size / Strain Information: " + title_fields(phase, pattern))) return;
  Count_Job_Codes();
  gui::dialog_put_option(model_combo, option_of_str(s.ph->Str));
  Fill_Strain_Page(s);
  Fill_Size_Page(s);
  gui::select_dialog(size_strain_dialog);
  gui::dialog_show(gui::ShowMode::SemiModeless);
  gui::enable_message(gui::MessageKind::FieldChanged, true);
  for (;;) {
    const gui::Message m = gui::wait_message();
    // the close box does nothing; a script that has ended can send nothing more
    if (m.kind == gui::MessageKind::CloseRequest) {
      if (gui::input_ended()) break;
      continue;
    }
    if (m.kind == gui::MessageKind::FieldChanged) {
      // The lists and grids of the handlers below belong to the page that sent the message, so
      // that page is selected before anything is read from it.
      gui::select_dialog(m.dialog);
      // a choice made in a list (the focus only moving into or out of it changes nothing)
      const auto on = [&](int control) { return m.value1 == control && m.value2 == control; };
      if (m.dialog == size_strain_dialog && on(model_combo)) {
        const int o = option(model_combo);
        gui::select_dialog(size_page);
        // Options 3, 4 and 5 are Str 2, -1 and 3, the formulations for which Fill_Size_Page
        // enables the general page.
        gui::dialog_tab_enable(size_tab, 4, o >= 3);
      } else if (m.dialog == strain_page && on(strain_combo)) {
        const int o = option(strain_combo);
        // Options 2 to 4 open tab pages 1 to 3. Option 1 has no page: the three are disabled and
        // the first is brought to the front. With no option at all the front page stays.
        const int sub = o >= 2 && o <= 4 ? o - 1 : 0;
        tab_pages(strain_tab, 3, sub);
        gui::select_dialog(axial_page);
        gui::dialog_field_state(axial_grid, o == 2 ? gui::field_enabled : gui::field_disabled);
        gui::select_dialog(strain_page);
        if (sub != 0 || o == 1) gui::dialog_tab_on_top(strain_tab, o == 1 ? 1 : sub);
        if (o == 4) {
          gui::select_dialog(quartic_page);
          const Laue_Class_Type* c = class_of(Strain_Laue_Classes(), option(strain_class_combo));
          if (c) Set_Strain_Columns(c->Code);
        }
      } else if (m.dialog == quartic_page && on(strain_class_combo)) {
        if (const Laue_Class_Type* c = class_of(Strain_Laue_Classes(), option(strain_class_combo))) Set_Strain_Columns(c->Code);
      } else if (m.dialog == size_page && on(size_combo)) {
        const int o = option(size_combo);
        const int sub = o >= 2 && o <= 4 ? o - 1 : 0;
        // Only the first three pages follow this list; the fourth stays as the formulation set it.
        tab_pages(size_tab, 3, sub);
        if (sub != 0 || o == 1) gui::dialog_tab_on_top(size_tab, o == 1 ? 1 : sub);
        gui::select_dialog(platelet_page);
        gui::dialog_field_state(platelet_grid, o == 2 ? gui::field_enabled : gui::field_disabled);
        if (o == 4) {
          gui::select_dialog(harmonic_page);
          const Laue_Class_Type* c = class_of(Size_Laue_Classes(), option(size_class_combo));
          if (c) Set_Size_Columns(c->Code);
        }
      } else if (m.dialog == harmonic_page && on(size_class_combo)) {
        if (const Laue_Class_Type* c = class_of(Size_Laue_Classes(), option(size_class_combo))) Set_Size_Columns(c->Code);
      } else if (m.value2 == rules_grid) {
        // In the rules grid the code is in column 7, and changes in the integer and value columns
        // need no action here.
        if (m.entered_column == 7) Grid_Code_Toggled(m, 7, "(f12.5)");
      } else if (m.value2 != 0) {
        Grid_Code_Toggled(m, 2, "(f12.5)");
      }
      gui::select_dialog(size_strain_dialog);
      continue;
    }
    if (m.kind != gui::MessageKind::PushButton) continue;
    const int b = m.value1;
    if (b == 9) Show_Help_Page("dialog_refphapatmicrostruct.htm");
    if (b == 2) break;
    if (b == refine_all || b == fix_all) restatus(b == refine_all ? "refin" : "fixed");
    // OK reads straight into the job: a page that does not read leaves the
    // pages before it stored
    if (b == 1 && read_all(s, *s.ph, *s.v)) break;
    // restatus and read_all leave one of the pages selected, so the main dialog is selected again
    // before the next message.
    gui::select_dialog(size_strain_dialog);
  }
  gui::enable_message(gui::MessageKind::FieldChanged, false);
  gui::dialog_unload(size_strain_dialog);
  gui::select_dialog(104);
}

}  // namespace quillbox
