/*
 * Shows one phase's symmetry in a tabbed dialog, follows the user's changes and writes them back
 * on OK. Mode 0 takes the operators from the space-group symbol, -1 from a list with rotation
 * matrices, -2 from a list with representations and basis functions. The message loop compares
 * successive readings of the controls to resize the grids, and refills the pages when the mode
 * changes or the automatic button is pressed. On OK a copy of the phase is filled and checked
 * before it replaces the stored one. A page must be selected before its controls are used, and the
 * main dialog selected again afterwards.
 */
#include "quillbox_symmetry.h"

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "korv_crystallographic_symmetry_laue.h"
#include "korv_crystallographic_symmetry_optext.h"
#include "korv_crystallographic_symmetry_spacegroup.h"
#include "korv_gui.h"
#include "korv_io_format.h"
#include "korv_messages.h"
#include "korv_string_utilities_basics.h"
#include "korv_text.h"
#include "quillbox_dialog_common.h"
#include "refine_control_file_body.h"
#include "refine_control_file_lines.h"
#include "refine_job_model.h"

namespace quillbox {

namespace {

namespace gui = korv::gui;
using korv::trimmed;

constexpr int symmetry_dialog = 148, tab = 1216;
// The tab pages are dialogs of their own, so the numbers below belong to different pages and work
// only while the right one is selected.
constexpr int operators_page = 145, matrices_page = 149, irreps_page = 150;
constexpr int symbol_field = 1233, mode_list = 1236, automatic_button = 1246;
constexpr int laue_list = 1235, centric_box = 1238, operator_count = 1234, operator_grid = 1237,
              inversion_box = 1248;
constexpr int magnetic_count = 1240, magnetic_grid = 1241, displacement_count = 1249, displacement_grid = 1242;
constexpr int basis_count = 1251, coefficient_grid = 1244, irreps_count = 1250, complex_box = 1252,
              basis_grid = 1243;
constexpr int yellow = 65535;  // RGB 255, 255, 0

// The reader's limits (operators listed, matrices per operator, basis
// functions, representations over a job, time-reversal values, lines).
constexpr int max_operators = refine::Max_Operators, max_matrices = 8, max_basis = 12, max_representations = 9,
              max_time_reversal = 25;

void state(int control, int s) { gui::dialog_field_state(control, s); }
// The operator grid holds two operators in a row, odd numbers on the left and even ones on the
// right. Operators 5 and 6 both fall in row (5 + 1) / 2 = (6 + 1) / 2 = 3, with 5 in columns 1 to
// 3 and 6 in columns 4 to 6.
int rows_for(int n) { return (n + 1) / 2; }
int symbol_column(int m) { return m % 2 == 1 ? 2 : 5; }
int number_column(int m) { return m % 2 == 1 ? 1 : 4; }
int tr_column(int m) { return m % 2 == 1 ? 3 : 6; }

// Items of the phase record under the names the dialog gives them: the
// phase's symmetry lines, the real (0) or imaginary (1) kind of each basis
// coefficient, and the mark of magnetic atoms in a nuclear and magnetic
// phase ("Magnetic symmetry below" on its space-group line).
std::vector<std::string>& Symmetry_Lines(refine::Refine_Phase_Type& ph) { return ph.Sym_Lines; }
const std::vector<std::string>& Symmetry_Lines(const refine::Refine_Phase_Type& ph) { return ph.Sym_Lines; }
korv::Vec<int, 12>& Ci_Indicator(refine::Refine_Phase_Type& ph) { return ph.Real_Imag_Ind; }
int Ci_Indicator(const refine::Refine_Phase_Type& ph, int t) { return ph.Real_Imag_Ind(t); }
bool Magnetic_Atoms_Flag(const refine::Refine_Phase_Type& ph) { return ph.Pcr.Mag_Word == 1; }

// The sign of jbt plays no part in the kind of phase; kind 15 is also the one that can have
// displacement matrices.
bool magnetic_kind(int jbt) {
  const int j = std::abs(jbt);
  return j == 1 || j == 5 || j == 10 || j == 15;
}
bool time_reversal_offered(const refine::Refine_Phase_Type& ph, int jbt) {
  const int j = std::abs(jbt);
  return (j == 10 || j == 15) && Magnetic_Atoms_Flag(ph);
}

// The fallback decides what an unreadable number means: look passes the earlier value, so it
// counts as no change, while store passes -1, which its range checks refuse. The page stays
// selected on return.
int get_integer(int page, int control, int fallback) {
  gui::select_dialog(page);
  int v = fallback;
  if (!gui::dialog_get_integer(control, v)) {
    gui::info_error();
    return fallback;
  }
  return v;
}
int get_check(int page, int control) {
  gui::select_dialog(page);
  int v = 0;
  gui::dialog_get_check_box(control, v);
  return v;
}
int get_option(int page, int control) {
  gui::select_dialog(page);
  int v = 0;
  gui::dialog_get_option(control, v);
  return v;
}
std::string get_text(int page, int control) {
  gui::select_dialog(page);
  std::string t;
  gui::dialog_get_string(control, t);
  return std::string(trimmed(t));
}
std::string cell_text(int grid, int column, int row) {
  std::string t;
  if (!gui::grid_get_cell(grid, column, row, t)) {
    gui::info_error();
    return {};
  }
  return std::string(trimmed(t));
}

// The text of a stored line after its first blank (its keyword dropped).
std::string after_keyword(const std::string& line, size_t width) {
  // The blanks added by pad256 go first, so a line holding just a keyword has no blank left and
  // gives an empty text. "SYMM x,y,z" gives "x,y,z".
  const std::string s(trimmed(line));
  const size_t blank = s.find(' ');
  if (blank == std::string::npos) return {};
  std::string rest(trimmed(s.substr(blank + 1)));
  if (rest.size() > width) rest.resize(width);
  return rest;
}
// Upper case lets a stored "symm" line count as "SYMM".
std::string keyword_of(const std::string& line) { return korv::u_case(std::string(trimmed(line)).substr(0, 4)); }

// Operator numbers into the "Num" column of a grid of rows_per_operator
// rows per operator (sized already), and 0 into its phase column.
void number_rows(int grid, int rows_per_operator, int phase_column) {
  int rows = 0;
  gui::grid_get_rows(grid, rows);
  // A count below 1 would divide by zero in the loop.
  if (rows_per_operator < 1) return;
  for (int r = 1; r <= rows; ++r) {
    // With two rows per operator, rows 1 and 2 get number 1 and row 3 gets (3 - 1) / 2 + 1 = 2.
    gui::grid_put_cell_integer(grid, 1, r, (r - 1) / rows_per_operator + 1);
    // An entered phase is kept when the grid is resized; a phase_column of 0 marks a grid without
    // phases.
    if (phase_column > 0 && cell_text(grid, phase_column, r).empty())
      gui::grid_put_cell_real(grid, phase_column, r, 0.0, "(f8.3)");
  }
  gui::grid_column_state(grid, 1, 2);
}

// Grid of operators sized for n (rows of two), numbers in, TR columns as
// offered.
void size_operator_grid(int n, bool tr) {
  // The operators page is left selected, on which Show_Phase_Symmetry relies when it goes on to
  // fill the cells.
  gui::select_dialog(operators_page);
  if (n < 1) {
    gui::grid_rows(operator_grid, 0);
    state(operator_grid, 0);
    return;
  }
  state(operator_grid, 1);
  gui::grid_rows(operator_grid, rows_for(n));
  // Writes the numbers alone; the operator texts come from the user or from Show_Phase_Symmetry.
  for (int m = 1; m <= n; ++m) gui::grid_put_cell_integer(operator_grid, number_column(m), rows_for(m), m);
  gui::grid_column_state(operator_grid, 1, 2);
  gui::grid_column_state(operator_grid, 4, 2);
  gui::grid_column_state(operator_grid, 3, tr ? 1 : 0);
  gui::grid_column_state(operator_grid, 6, tr ? 1 : 0);
}

void size_matrix_grid(int grid, int count, int operators) {
  gui::select_dialog(matrices_page);
  // A count below 1 just switches the grid off without resizing it. This also covers the negative
  // counts that stand for complex representations.
  if (count < 1 || operators < 1) {
    state(grid, 0);
    return;
  }
  state(grid, 1);
  // The matrices of one operator take consecutive rows: 2 matrices for 4 operators make 8 rows, of
  // which 1 and 2 belong to operator 1.
  gui::grid_rows(grid, count * operators);
  number_rows(grid, count, 3);
}

void size_basis_grid(int reps, int operators) {
  gui::select_dialog(irreps_page);
  if (reps < 1 || operators < 1) {
    state(basis_grid, 0);
    return;
  }
  state(basis_grid, 1);
  // Each representation has a real and an imaginary row for each operator, whether or not the
  // complex box is ticked. Two representations and 4 operators make 16 rows, and rows 1 to 4
  // belong to operator 1.
  const int rows = 2 * reps * operators;
  gui::grid_rows(basis_grid, rows);
  for (int r = 1; r <= rows; ++r) gui::grid_row_label(basis_grid, r, r % 2 == 1 ? "Real" : "Imag");
  number_rows(basis_grid, 2 * reps, 0);
}

void size_coefficient_grid(int n, const refine::Refine_Phase_Type* ph) {
  gui::select_dialog(irreps_page);
  if (n < 1) {
    state(coefficient_grid, 0);
    return;
  }
  state(coefficient_grid, 1);
  // The old row count has to be read before resizing: without a phase to read from, only the rows
  // added now are set to "Real" and the user's earlier choices stay.
  int before = 0;
  gui::grid_get_rows(coefficient_grid, before);
  gui::grid_rows(coefficient_grid, n);
  for (int t = 1; t <= n; ++t) {
    gui::grid_put_cell_integer(coefficient_grid, 1, t, t);
    // The phase holds 12 kinds, so a larger count must not index past them.
    if (ph != nullptr && t <= 12)
      gui::grid_put_cell(coefficient_grid, 2, t, Ci_Indicator(*ph, t) == 1 ? "Imaginary" : "Real");
    else if (t > before)
      gui::grid_put_cell(coefficient_grid, 2, t, "Real");
  }
  gui::grid_column_state(coefficient_grid, 1, 2);
}

// Everything of a group of controls as one text, to tell what the user changed.
std::string grid_text(int page, int grid) {
  gui::select_dialog(page);
  int rows = 0, columns = 0;
  gui::grid_get_rows(grid, rows);
  gui::info_error();
  // The row count opens the text, so a change of size shows even when the new cells are blank.
  std::string s = "[" + std::to_string(rows) + "]";
  const gui::Control* c = nullptr;
  if (const gui::DialogRecord* d = gui::find_dialog(page))
    for (const gui::Control& k : d->controls)
      if (k.id == grid) c = &k;
  // The number of columns comes from the control's own record; if the grid is not found it is 0
  // and the text is just the row count.
  columns = c != nullptr ? static_cast<int>(c->grid.columns.size()) : 0;
  for (int r = 1; r <= rows; ++r)
    for (int col = 1; col <= columns; ++col) {
      // Time-reversal ticks are compared by time_reversal_text, so ticking one does not make store
      // rebuild the operators.
      if (grid == operator_grid && (col == 3 || col == 6)) continue;
      s += cell_text(grid, col, r) + "|";
    }
  return s;
}

// Taken once after opening and again on OK; any difference makes store read the operators anew.
// The symbol is left out because it is compared by itself.
std::string operators_text() {
  std::string s = std::to_string(get_option(symmetry_dialog, mode_list)) + ";" +
                  std::to_string(get_option(operators_page, laue_list)) + ";" +
                  std::to_string(get_check(operators_page, centric_box)) + ";" +
                  get_text(operators_page, operator_count) + ";" + grid_text(operators_page, operator_grid) + ";" +
                  get_text(matrices_page, magnetic_count) + ";" + grid_text(matrices_page, magnetic_grid) + ";" +
                  get_text(matrices_page, displacement_count) + ";" +
                  grid_text(matrices_page, displacement_grid) + ";" + get_text(irreps_page, basis_count) + ";" +
                  grid_text(irreps_page, coefficient_grid) + ";" + get_text(irreps_page, irreps_count) + ";" +
                  std::to_string(get_check(irreps_page, complex_box)) + ";" + grid_text(irreps_page, basis_grid);
  // The calls above leave the last page selected.
  gui::select_dialog(symmetry_dialog);
  return s;
}

// One text of the inversion box and the two tick columns, compared on OK like operators_text. A
// cell that gives no value adds 0.
std::string time_reversal_text() {
  gui::select_dialog(operators_page);
  int rows = 0;
  gui::grid_get_rows(operator_grid, rows);
  std::string s = std::to_string(get_check(operators_page, inversion_box)) + ";";
  gui::select_dialog(operators_page);
  for (int r = 1; r <= rows; ++r)
    for (int col : {3, 6}) {
      int v = 0;
      gui::grid_get_cell_check(operator_grid, col, r, v);
      s += std::to_string(v);
    }
  gui::info_error();
  gui::select_dialog(symmetry_dialog);
  return s;
}

// What the dialog works on between the user's changes.
struct Working {
  std::string symbol, symbol_at_opening;
  // In mode -2 magnetic holds the number of representations, negative when they are complex;
  // otherwise it is the number of magnetic matrices.
  int mode = 0, operators = 0, magnetic = 0, displacement = 0;
};

// What the controls held when last looked at.
struct Seen {
  int entry = 0, operators = 0, magnetic = 0, displacement = 0, basis = 0, irreps = 0, complex = 0;
  std::string symbol;
};

// Reads the watched controls into a new record. A count that cannot be read keeps its value from
// before, so a half-typed number does not resize a grid.
Seen look(const Seen& before) {
  Seen s;
  s.entry = get_option(symmetry_dialog, mode_list);
  s.symbol = get_text(symmetry_dialog, symbol_field);
  s.operators = get_integer(operators_page, operator_count, before.operators);
  s.magnetic = get_integer(matrices_page, magnetic_count, before.magnetic);
  s.displacement = get_integer(matrices_page, displacement_count, before.displacement);
  s.basis = get_integer(irreps_page, basis_count, before.basis);
  s.irreps = get_integer(irreps_page, irreps_count, before.irreps);
  s.complex = get_check(irreps_page, complex_box);
  gui::select_dialog(symmetry_dialog);
  return s;
}

// An operator text that the reader takes: read_xsym without an error.
bool operator_reads(const std::string& text, std::string& reason) {
  korv::Mat3i r{};
  korv::Vec3f t{};
  // The symmetry library reports through global flags. They are cleared before the call so that an
  // old error is not taken for this one, and again after a failure, once the message has been
  // copied.
  korv::init_err_symm();
  korv::read_xsym(text, 1, r, &t);
  if (!korv::Symm_Error_Flag) return true;
  reason = std::string(trimmed(korv::Symm_Error_Message));
  korv::init_err_symm();
  return false;
}
bool matrix_reads(const std::string& line, std::string& reason) {
  korv::Mat3i r{};
  int eps = 0;
  korv::init_err_symm();
  // The line is passed with its keyword, as read_matrix_lines has built it.
  korv::read_msymm(line, r, eps, true);
  if (!korv::Symm_Error_Flag) return true;
  reason = std::string(trimmed(korv::Symm_Error_Message));
  korv::init_err_symm();
  return false;
}

std::string pad256(const std::string& s) {
  std::string r = s;
  // Stored symmetry lines have at least 256 characters; a longer one is not cut.
  if (r.size() < 256) r.resize(256, ' ');
  return r;
}

// A refusal: the box, and false.
bool refuse(const std::string& text) {
  // Returning false lets a caller refuse and leave in one statement. The main dialog is selected
  // again because the checks run with a page selected.
  korv::Error_Message(text);
  gui::select_dialog(symmetry_dialog);
  return false;
}

// A cell of the grids left without its operator, matrix or function: told in
// an information box, and false.
bool refuse_undefined() {
  korv::Info_Message("Symmetry Operators undefined");
  gui::select_dialog(symmetry_dialog);
  return false;
}

// The grid texts of the operators, 1..n; false (a box) when one is blank
// or does not read.
bool read_operator_texts(int n, std::vector<std::string>& texts) {
  gui::select_dialog(operators_page);
  texts.clear();
  for (int m = 1; m <= n; ++m) {
    // Operators 1 to n must be filled without gaps; with n = 3 the cells are row 1 columns 2 and
    // 5, then row 2 column 2.
    const std::string t = cell_text(operator_grid, symbol_column(m), rows_for(m));
    if (t.empty()) return refuse_undefined();
    std::string reason;
    if (!operator_reads(t, reason)) return refuse("Symmetry operator " + std::to_string(m) + " (" + t + "): " + reason);
    texts.push_back(t.substr(0, 80));
  }
  return true;
}

// "MSYM " / "DSYM " lines of a matrix grid, rows 1 .. count.
bool read_matrix_lines(int grid, const char* keyword, int count, std::vector<std::string>& lines) {
  gui::select_dialog(matrices_page);
  lines.clear();
  for (int r = 1; r <= count; ++r) {
    const std::string rot = cell_text(grid, 2, r);
    double phase = 0.0;
    // Takes up an error left by earlier calls, so that the test after reading the phase concerns
    // this row.
    gui::info_error();
    if (rot.empty() || !gui::grid_get_cell_real(grid, 3, r, phase) || gui::info_error() != 0)
      return refuse_undefined();
    // A matrix "u,v,w" with phase 0.25 becomes "MSYM u,v,w, 0.250". Show_Phase_Symmetry splits
    // such a line again at its last comma.
    const std::string line = std::string(keyword) + rot + "," + korv::io::fmt("(f6.3)", static_cast<float>(phase));
    std::string reason;
    if (!matrix_reads(line, reason)) return refuse("The matrix of row " + std::to_string(r) + " (" + rot + "): " + reason);
    lines.push_back(line);
  }
  return true;
}

// Builds the group of the typed operators as the control-file reader will.
bool operators_give_group(const std::string& symbol, const std::vector<std::string>& texts, korv::Space_Group_Type& g) {
  // The list has room for max_operators texts, so the caller must check the count first. Entries
  // are numbered from 1, the vector from 0.
  korv::Array1<std::string> list(max_operators, korv::blank_text(80));
  for (size_t i = 0; i < texts.size(); ++i) korv::set_text(list(static_cast<int>(i) + 1), texts[i]);
  korv::init_err_symm();
  korv::Set_SpaceGroup(symbol, g, &list, static_cast<int>(texts.size()), "FIX");
  if (!korv::Symm_Error_Flag) return true;
  const std::string reason(trimmed(korv::Symm_Error_Message));
  korv::init_err_symm();
  return refuse("The operators give no space group: " + reason);
}

// Reads the dialog into ph (a copy of phase n); false (a box) when a value
// is missing, does not read or passes a limit.
bool store(int n, int jbt, bool symbol_changed, bool operators_changed, bool tr_changed,
           refine::Refine_Phase_Type& ph) {
  // ms refers into ph, the caller's copy, so a refusal after some fields are set leaves the stored
  // phase as it was.
  refine::Pcr_Magnetic_Symmetry_Type& ms = ph.Pcr.Magnetic_Symmetry;
  const std::string symbol = get_text(symmetry_dialog, symbol_field);
  const bool hall = korv::u_case(symbol).rfind("HALL", 0) == 0;
  // The prefix is not stored with the symbol and does not count towards its 20 characters;
  // Sym_Kind and Hall_Switch remember it instead.
  const std::string stored_symbol = hall ? std::string(trimmed(symbol.substr(4))) : symbol;
  if (symbol_changed) {
    if (stored_symbol.size() > 20) return refuse("The space group symbol " + symbol + " is longer than 20 characters.");
    korv::set_text(ph.Space_Group_Symbol, stored_symbol);
  }
  const int entry = get_option(symmetry_dialog, mode_list);
  const int mode = Symmetry_Mode(entry);
  // In the listed modes a changed symbol alone stores just its text, since the branch below needs
  // changed operators.
  if (mode == 0 && (symbol_changed || operators_changed)) {
    korv::Space_Group_Type g;
    std::string reason;
    if (!Build_Phase_Group(symbol, g, reason))
      return refuse("The symbol \"" + symbol + "\" gives no space group: " + reason);
    // Must be read before Isy is overwritten in the next line.
    const bool mode_changed = ph.Isy != 0;
    ph.Isy = 0;
    ph.SpG = g;
    // A Centric_Code of 0 is stored as 1, so Cen is at least 1 and can be used as a factor.
    ph.Cen = std::max(1, g.Centric_Code);
    // the Laue class and the symmetry lines stay as they are
    ph.Nsym = Phase_Operator_Count(g, ph.Cen);
    // With Num_Latt 4 and Cen 2 the factor is 8 and its square 64.
    ph.Sym_Factor = static_cast<float>(g.Num_Latt * ph.Cen);
    ph.Sym_Factor_Sq = g.Num_Latt * ph.Cen * g.Num_Latt * ph.Cen;
    ph.Pcr.Sym_Kind = hall ? 1 : 0;
    ph.Hall_Switch = hall ? 1 : 0;
    ms.MagMat = 0;
    ph.DepMat = 0;
    // Coming from a listed mode, the counts that belonged to its operators no longer apply.
    if (mode_changed) {
      ph.Ireps = 0;
      ms.N_Read = 0;
    }
  } else if (mode != 0 && operators_changed) {
    // A count that does not read becomes -1 and is refused by the range check.
    const int nops = get_integer(operators_page, operator_count, -1);
    if (nops < 1 || nops > max_operators)
      return refuse("The number of symmetry operators must be from 1 to " + std::to_string(max_operators) + ".");
    std::vector<std::string> texts;
    if (!read_operator_texts(nops, texts)) return false;
    korv::Space_Group_Type g;
    // The group is built before the matrices are read, so operators that give no group are
    // reported first.
    if (!operators_give_group(stored_symbol, texts, g)) return false;
    const int laue = get_option(operators_page, laue_list);
    // The unticked box gives 1 and the ticked one 2.
    const int cen = 1 + get_check(operators_page, centric_box);
    std::vector<std::string> lines;
    if (mode == -1) {
      // Counts for grids that this kind of phase does not use are taken as 0, whatever their
      // fields hold.
      const int nmag = magnetic_kind(jbt) ? get_integer(matrices_page, magnetic_count, -1) : 0;
      const int ndep = std::abs(jbt) == 15 ? get_integer(matrices_page, displacement_count, -1) : 0;
      if (nmag < 0 || nmag > max_matrices || ndep < 0 || ndep > max_matrices)
        return refuse("The numbers of rotation matrices must be from 0 to " + std::to_string(max_matrices) + ".");
      std::vector<std::string> mag, dep;
      if (!read_matrix_lines(magnetic_grid, "MSYM ", nmag * nops, mag)) return false;
      if (!read_matrix_lines(displacement_grid, "DSYM ", ndep * nops, dep)) return false;
      // Each operator's line is followed by its own matrices, because on reading back a matrix
      // belongs to the last SYMM line before it. With nmag = 2, operator 3 takes mag[4] and
      // mag[5].
      for (int i = 1; i <= nops; ++i) {
        lines.push_back(pad256("SYMM " + texts[static_cast<size_t>(i - 1)]));
        for (int m = 0; m < nmag; ++m) lines.push_back(pad256(mag[static_cast<size_t>((i - 1) * nmag + m)]));
        for (int m = 0; m < ndep; ++m) lines.push_back(pad256(dep[static_cast<size_t>((i - 1) * ndep + m)]));
      }
      ms.MagMat = nmag;
      ph.DepMat = ndep;
      ph.Ireps = 0;
    } else {
      const int j = std::abs(jbt);
      // N_Bas and the coefficient kinds for every kind of phase; lines of
      // basis functions for a magnetic phase (kind 1) only
      const int nbas = get_integer(irreps_page, basis_count, -1);
      if (nbas < 0 || nbas > max_basis)
        return refuse("The number of atomic basis functions must be from 0 to " + std::to_string(max_basis) + ".");
      int reps = get_integer(irreps_page, irreps_count, -1);
      if (reps < 0 || reps > max_representations)
        return refuse("The number of irreducible representations must be from 0 to " +
                      std::to_string(max_representations) + ".");
      const bool complex = get_check(irreps_page, complex_box) != 0;
      if (j == 1) {
        int earlier = 0;
        // The limit holds over the job, so the representations of the phases before n are added: 6
        // there and 4 here make 10 and are refused. MagMat can be negative for complex ones, hence
        // the absolute value.
        for (int k = 1; k < n; ++k) earlier += std::abs(refine::Job.Phases(k).Pcr.Magnetic_Symmetry.MagMat);
        if (earlier + reps > max_representations)
          return refuse("The job's phases have " + std::to_string(earlier + reps) +
                        " irreducible representations: at most " + std::to_string(max_representations) + " fit.");
      }
      // Kinds beyond nbas stay 0, that is real.
      korv::Vec<int, 12> ci{};
      gui::select_dialog(irreps_page);
      for (int t = 1; t <= nbas; ++t) {
        const std::string kind = cell_text(coefficient_grid, 2, t);
        if (kind != "Real" && kind != "Imaginary") return refuse_undefined();
        ci(t) = kind == "Imaginary" ? 1 : 0;
      }
      for (int i = 1; i <= nops; ++i) {
        lines.push_back(pad256("SYMM " + texts[static_cast<size_t>(i - 1)]));
        // Other kinds of phase list their operators without basis functions.
        if (j != 1) continue;
        for (int r = 1; r <= reps; ++r) {
          // pair numbers the representations through all operators, and its rows in the grid are 2
          // * pair - 1 and 2 * pair. With 2 representations, the first one of operator 2 is pair
          // 3, in rows 5 and 6.
          const int pair = (i - 1) * reps + r;
          // The imaginary row is read only when the box is ticked; otherwise its cell may be
          // blank.
          for (int part = 0; part < (complex ? 2 : 1); ++part) {
            gui::select_dialog(irreps_page);
            const std::string t = cell_text(basis_grid, 2, 2 * pair - 1 + part);
            // Room for three numbers for each of max_basis = 12 functions; nbas has been checked
            // against that limit.
            float v[36];
            if (t.empty()) return refuse_undefined();
            // Two basis functions need 6 numbers in the row.
            if (refine::Read_Free_Reals(t, 3 * nbas, v) < 3 * nbas)
              return refuse("Row " + std::to_string(2 * pair - 1 + part) + " of the basis functions needs " +
                            std::to_string(3 * nbas) + " numbers.");
            lines.push_back(pad256(std::string(part == 0 ? "BASR " : "BASI ") + t.substr(0, 120)));
          }
        }
      }
      // The sign carries the complex box: 3 representations are stored as -3 when it is ticked.
      ph.Ireps = complex ? -reps : reps;
      // In this mode MagMat repeats the signed count for magnetic kinds, which is what the sum
      // over earlier phases reads.
      ms.MagMat = magnetic_kind(jbt) ? ph.Ireps : 0;
      ph.N_Bas = nbas;
      Ci_Indicator(ph) = ci;
      ph.DepMat = 0;
    }
    // Each operator takes a line of its own besides its matrices or functions: 4 operators with 2
    // magnetic and 1 displacement matrices make 4 * (1 + 2 + 1) = 16 lines.
    if (static_cast<int>(lines.size()) > refine::Max_Symmetry_Lines)
      return refuse("The symmetry takes " + std::to_string(lines.size()) + " lines: at most " +
                    std::to_string(refine::Max_Symmetry_Lines) + " fit.");
    ph.Isy = mode;
    ph.Nsym = nops;
    ph.Cen = cen;
    ph.Laue = laue;
    ph.SpG = g;
    ms.N_Read = nops;
    Symmetry_Lines(ph) = lines;
    // Kept equal to the size of the list stored just above.
    ph.N_Sym_Lines = static_cast<int>(lines.size());
    // Kind 2 marks listed operators, where the symbol branch stores 0 or, for a Hall symbol, 1.
    ph.Pcr.Sym_Kind = 2;
    ph.Hall_Switch = 0;
  }
  if (time_reversal_offered(ph, jbt) && (tr_changed || operators_changed || symbol_changed)) {
    // Nsym and Cen are used as set above, so this block has to follow the operators. That is also
    // why the ticks are read again when only the symbol or the operators changed.
    const int nsym = ph.Nsym;
    // A Cen other than 1 adds one value for the inversion after those of the operators: 8
    // operators then give 9 values, the last at index 9.
    const int count = nsym + (ph.Cen != 1 ? 1 : 0);
    if (count > max_time_reversal)
      return refuse("Time reversal is given for at most " + std::to_string(max_time_reversal) +
                    " operators; the phase has " + std::to_string(count) + ".");
    gui::select_dialog(operators_page);
    for (int i = 1; i <= nsym; ++i) {
      int v = 0;
      gui::grid_get_cell_check(operator_grid, tr_column(i), rows_for(i), v);
      // A tick means -1 and an empty box 1.
      ms.Time_Reversal(i) = v != 0 ? -1 : 1;
    }
    gui::info_error();
    if (ph.Cen != 1) ms.Time_Reversal(nsym + 1) = get_check(operators_page, inversion_box) != 0 ? -1 : 1;
    ms.N_Time_Reversal = count;
  }
  gui::select_dialog(symmetry_dialog);
  return true;
}

}  // namespace

int Symmetry_Mode(int entry) { return entry == 2 ? -1 : entry == 3 ? -2 : 0; }
// Goes by the size of isy, so the stored modes 1 and 2 open on the same entries as -1 and -2.
// Symmetry_Mode turns an entry back into the negative form, which is what store then writes.
int Symmetry_Mode_Entry(int isy) { return std::abs(isy) == 1 ? 2 : std::abs(isy) == 2 ? 3 : 1; }

bool Build_Phase_Group(const std::string& symbol, korv::Space_Group_Type& group, std::string& reason) {
  const std::string s(trimmed(symbol));
  // Reset at the start, so a failure never leaves the caller with an earlier group.
  group = korv::Space_Group_Type{};
  if (s.empty()) {
    reason = "no symbol given";
    return false;
  }
  korv::init_err_symm();
  // The prefix is recognised in either case and cut off before the rest is passed on as a Hall
  // symbol.
  if (korv::u_case(s).rfind("HALL", 0) == 0)
    korv::Set_SpaceGroup(trimmed(s.substr(4)), group, nullptr, std::nullopt, "HAL");
  else
    korv::Set_SpaceGroup(s, group);
  if (korv::Symm_Error_Flag || group.Multiplicity < 1) {
    // The message must be copied before init_err_symm clears it.
    reason = korv::Symm_Error_Flag ? std::string(trimmed(korv::Symm_Error_Message)) : "no operators";
    korv::init_err_symm();
    group = korv::Space_Group_Type{};
    return false;
  }
  return true;
}

// Counts the operators without lattice centring copies. An acentric group of multiplicity 8 with
// Num_Latt 2 gives 4; for cen 2 the group's own Num_Ops is used, and a Num_Latt of 0 is kept out
// of the division.
int Phase_Operator_Count(const korv::Space_Group_Type& group, int cen) {
  if (cen == 2) return group.Num_Ops;
  return group.Num_Latt > 0 ? group.Multiplicity / group.Num_Latt : group.Multiplicity;
}

namespace {

// The operators of a phase as its stored lines list them (the reader leaves
// out centring copies from Nsym, the lines keep them).
int Stored_Operator_Count(const refine::Refine_Phase_Type& ph) {
  int symm_lines = 0;
  for (const std::string& l : Symmetry_Lines(ph))
    if (keyword_of(l) == "SYMM") ++symm_lines;
  // Falls back to Nsym when the phase is not in a listed mode or has no SYMM line.
  return (ph.Isy == -1 || ph.Isy == -2) && symm_lines > 0 ? symm_lines : ph.Nsym;
}

}  // namespace

void Show_Phase_Symmetry(int n, int jbt, int mode, const std::string& symbol, int operators, int magnetic,
                         int displacement) {
  // The cell contents come from the stored phase, while mode, symbol and counts come from the
  // caller, so a mode not yet stored can be shown.
  const refine::Refine_Phase_Type& ph = refine::Job.Phases(n);
  const refine::Pcr_Magnetic_Symmetry_Type& ms = ph.Pcr.Magnetic_Symmetry;
  const int kind = std::abs(jbt), m = std::abs(mode);
  gui::select_dialog(symmetry_dialog);
  // All pages are closed first, and those the mode needs are opened again further down.
  for (int page = 1; page <= 3; ++page) gui::dialog_tab_enable(tab, page, false);
  const int entry = Symmetry_Mode_Entry(mode);
  gui::dialog_put_option(mode_list, entry);
  state(automatic_button, entry == 1 ? 1 : 0);
  // An empty symbol leaves the field as it is.
  if (!trimmed(symbol).empty()) gui::dialog_put_string(symbol_field, std::string(trimmed(symbol)));
  gui::dialog_tab_enable(tab, 1, true);
  gui::dialog_tab_on_top(tab, 1);

  // page 145: the operators
  gui::select_dialog(operators_page);
  // Clears what an earlier mode has shown; if the symbol gives no group, the page stays in this
  // empty state.
  gui::dialog_put_check_box(centric_box, 0);
  gui::dialog_put_integer(operator_count, 0);
  gui::grid_rows(operator_grid, 0);
  gui::dialog_put_check_box(inversion_box, 0);
  for (int c : {laue_list, centric_box, operator_count, operator_grid, inversion_box}) state(c, 0);
  const bool tr = time_reversal_offered(ph, jbt);
  int shown = 0;
  if (mode == 0) {
    korv::Space_Group_Type g;
    std::string reason;
    // A failure is silent here; the automatic button builds the group itself beforehand to report
    // it.
    if (Build_Phase_Group(symbol, g, reason)) {
      int laue = korv::get_laue_num(trimmed(g.Laue_Class));
      // The list is used for classes 1 to 14, so 15 and 16 are shown as 13 and 14.
      if (laue == 15) laue = 13;
      if (laue == 16) laue = 14;
      gui::select_dialog(operators_page);
      if (laue >= 1 && laue <= 14) gui::dialog_put_option(laue_list, laue);
      const int cen = std::max(1, g.Centric_Code);
      gui::dialog_put_check_box(centric_box, cen == 2 ? 1 : 0);
      shown = Phase_Operator_Count(g, cen);
      gui::dialog_put_integer(operator_count, shown);
      size_operator_grid(shown, tr);
      for (int op = 1; op <= shown && op <= g.Multiplicity; ++op)
        gui::grid_put_cell(operator_grid, symbol_column(op), rows_for(op),
                           std::string(trimmed(g.SymopSymb(op))).substr(0, 50));
      // Has to come after size_operator_grid, which sets the state of columns 3 and 6 itself.
      for (int c : {2, 5}) gui::grid_column_state(operator_grid, c, 2);
      if (!tr)
        for (int c : {3, 6}) gui::grid_column_state(operator_grid, c, 2);
    }
  } else if (m == 1 || m == 2) {
    // the phase's own operators, whatever count was typed before
    for (int c : {laue_list, centric_box, operator_count}) state(c, 1);
    shown = Stored_Operator_Count(ph);
    gui::dialog_put_integer(operator_count, shown);
    size_operator_grid(shown, tr);
    gui::dialog_put_check_box(centric_box, ph.Cen == 2 ? 1 : 0);
    if (ph.Laue >= 1 && ph.Laue <= 14) gui::dialog_put_option(laue_list, ph.Laue);
    // Mode 1 comes from the stored Isy at opening; Symmetry_Mode gives 0, -1 or -2. Its operators
    // are taken from the group, while the negative modes are filled from the stored lines below.
    if (mode == 1)  // numeric operators: the group read from them
      for (int op = 1; op <= shown && op <= ph.SpG.Multiplicity; ++op)
        gui::grid_put_cell(operator_grid, symbol_column(op), rows_for(op), std::string(trimmed(ph.SpG.SymopSymb(op))));
  }
  gui::select_dialog(operators_page);
  if (tr) {
    state(inversion_box, 1);
    // The values belong to the stored operators, so the loop also ends at the phase's own Nsym,
    // even if more rows are shown.
    for (int i = 1; i <= ph.Nsym && i <= shown && i <= max_time_reversal; ++i)
      if (ms.Time_Reversal(i) == -1) gui::grid_put_cell_check(operator_grid, tr_column(i), rows_for(i), 1);
    // The value for the inversion stands after those of the Nsym operators.
    if (ph.Cen != 1 && ph.Nsym + 1 <= max_time_reversal && ms.Time_Reversal(ph.Nsym + 1) == -1)
      gui::dialog_put_check_box(inversion_box, 1);
  }

  // page 149: magnetic and displacement matrices
  if (m == 1 || (m == 2 && kind != 1)) {
    gui::select_dialog(symmetry_dialog);
    gui::dialog_tab_enable(tab, 2, true);
    gui::dialog_tab_on_top(tab, 2);
    gui::select_dialog(matrices_page);
    for (int c : {displacement_count, magnetic_grid, displacement_grid}) state(c, 0);
    state(magnetic_count, magnetic_kind(jbt) ? 1 : 0);
    // A negative number of complex representations is shown as 0 matrices.
    gui::dialog_put_integer(magnetic_count, std::max(0, magnetic));
    size_matrix_grid(magnetic_grid, magnetic, operators);
    // Displacement matrices are offered for listed operators of a kind 15 phase alone.
    if (m == 1 && kind == 15) {
      gui::select_dialog(matrices_page);
      state(displacement_count, 1);
      gui::dialog_put_integer(displacement_count, displacement);
      size_matrix_grid(displacement_grid, displacement, operators);
    }
  }

  // page 150: irreducible representations
  if (mode == -2) {
    gui::select_dialog(symmetry_dialog);
    gui::dialog_tab_enable(tab, 3, true);
    gui::dialog_tab_on_top(tab, 3);
    gui::select_dialog(irreps_page);
    state(coefficient_grid, 0);
    state(basis_grid, 0);
    gui::dialog_put_integer(basis_count, ph.N_Bas);
    size_coefficient_grid(ph.N_Bas, &ph);
  }
  if (m == 2 && kind == 1) {
    gui::select_dialog(irreps_page);
    // Splits the signed count: -3 puts 3 in the field and ticks the box.
    gui::dialog_put_integer(irreps_count, std::abs(magnetic));
    gui::dialog_put_check_box(complex_box, magnetic < 0 ? 1 : 0);
    gui::dialog_put_integer(basis_count, ph.N_Bas);
    size_basis_grid(std::abs(magnetic), operators);
  }

  // the stored lines into the grids
  if (mode == -1 || mode == -2) {
    // Running positions in the grids: the lines hold no row numbers, so their order decides. Real
    // rows start at -1 and imaginary ones at 0 and both go up by 2, which gives 1, 3, 5 and 2, 4,
    // 6.
    int op = 0, mag_row = 0, dep_row = 0, real_row = -1, imag_row = 0;
    // The same widths at which the operator and basis function texts are cut when stored.
    const size_t width = mode == -1 ? 80 : 120;
    for (const std::string& line : Symmetry_Lines(ph)) {
      const std::string key = keyword_of(line);
      const std::string text = after_keyword(line, width);
      if (key == "SYMM") {
        ++op;
        gui::select_dialog(operators_page);
        if (op <= shown) gui::grid_put_cell(operator_grid, symbol_column(op), rows_for(op), text);
      } else if (mode == -1 && (key == "MSYM" || key == "DSYM")) {
        const int grid = key == "MSYM" ? magnetic_grid : displacement_grid;
        const int row = key == "MSYM" ? ++mag_row : ++dep_row;
        // The phase follows the last comma: "u,v,w, 0.250" gives "u,v,w" and 0.25. Without a comma
        // the phase is 0 and the whole text is the matrix.
        const size_t comma = text.rfind(',');
        float phase = 0.0f;
        if (comma != std::string::npos) refine::Read_Free_Reals(text.substr(comma + 1), 1, &phase);
        gui::select_dialog(matrices_page);
        int rows = 0;
        // The grid may have been sized for a smaller count than the stored lines fill; the lines
        // beyond it are not shown.
        gui::grid_get_rows(grid, rows);
        if (row <= rows) {
          gui::grid_put_cell_integer(grid, 1, row, op);
          gui::grid_put_cell(grid, 2, row, std::string(trimmed(text.substr(0, comma))));
          gui::grid_put_cell_real(grid, 3, row, phase, "(f8.3)");
        }
      } else if (mode == -2 && (key == "BASR" || key == "BASI")) {
        // BASR lines keep to the odd rows even when there are no BASI lines between them.
        const int row = key == "BASR" ? (real_row += 2) : (imag_row += 2);
        gui::select_dialog(irreps_page);
        int rows = 0;
        gui::grid_get_rows(basis_grid, rows);
        if (row <= rows) {
          gui::grid_put_cell_integer(basis_grid, 1, row, op);
          gui::grid_put_cell(basis_grid, 2, row, text);
        }
      }
    }
  }
  gui::info_error();
  gui::select_dialog(symmetry_dialog);
}

void Phase_Symmetry_Dialog(int n, int jbt) {
  refine::Job_Model_Type& job = refine::Job;
  if (n < 1 || n > job.Phases.size()) return;
  if (!gui::dialog_load(symmetry_dialog)) return;
  // Stays tied to the stored phase, so refills during the dialog show the stored operators and
  // matrices and not those typed since.
  const refine::Refine_Phase_Type& ph = job.Phases(n);
  for (int c : {symbol_field}) gui::dialog_field_colours(c, -1, yellow);
  gui::select_dialog(operators_page);
  gui::dialog_field_colours(operator_count, -1, yellow);
  gui::select_dialog(matrices_page);
  gui::dialog_field_colours(magnetic_count, -1, yellow);
  gui::dialog_field_colours(displacement_count, -1, yellow);
  gui::select_dialog(irreps_page);
  gui::dialog_field_colours(basis_count, -1, yellow);
  gui::dialog_field_colours(irreps_count, -1, yellow);
  gui::select_dialog(symmetry_dialog);

  Working w;
  w.mode = ph.Isy;
  w.symbol = std::string(trimmed(ph.Space_Group_Symbol));
  // Puts back the prefix that store strips, so that Build_Phase_Group recognises the symbol.
  if (ph.Pcr.Sym_Kind == 1 && !w.symbol.empty()) w.symbol = "HALL " + w.symbol;
  w.symbol_at_opening = w.symbol;
  w.operators = Stored_Operator_Count(ph);
  w.magnetic = ph.Isy == -2 ? ph.Ireps : ph.Pcr.Magnetic_Symmetry.MagMat;
  w.displacement = ph.DepMat;
  Show_Phase_Symmetry(n, jbt, w.mode, w.symbol, w.operators, w.magnetic, w.displacement);
  // These three are read from the filled controls before the user can reach them, and OK compares
  // against them. Filling must therefore come first.
  const std::string opening_symbol = get_text(symmetry_dialog, symbol_field);
  const std::string opening_operators = operators_text();
  const std::string opening_tr = time_reversal_text();
  Seen seen = look(Seen{});
  gui::dialog_show(gui::ShowMode::SemiModeless);
  gui::enable_message(gui::MessageKind::FieldChanged, true);
  for (;;) {
    const gui::Message m = gui::wait_message();
    const Dialog_Event event = Dialog_Message(m, symmetry_dialog, "dialog_phasymmetry.htm");
    if (event == Dialog_Event::Leave) break;
    if (event == Dialog_Event::Field) {
      const Seen now = look(seen);
      // a symbol typed and the mode list entered: the operators can be
      // made from it
      const bool new_symbol =
          m.value1 == symbol_field && m.value2 == mode_list && now.symbol != w.symbol_at_opening;
      // Show_Phase_Symmetry sets this button too, so after a change of mode it is set once more
      // below.
      if (new_symbol) state(automatic_button, 1);
      if (now.entry != seen.entry) {
        w.symbol = now.symbol;
        w.mode = Symmetry_Mode(now.entry);
        Show_Phase_Symmetry(n, jbt, w.mode, w.symbol, w.operators, w.magnetic, w.displacement);
        state(automatic_button, now.entry == 1 || new_symbol ? 1 : 0);
        // The refill has changed the counts itself; without reading them again the next event
        // would take them for the user's changes.
        seen = look(now);
        continue;
      }
      const bool tr = time_reversal_offered(ph, jbt);
      // the operators' grid only: the matrices and basis functions follow
      // the new count when their own counters change
      if (now.operators != seen.operators) {
        // Updated before the grids below, which are sized with it when their own counters change
        // in the same event.
        w.operators = now.operators;
        size_operator_grid(now.operators, tr && w.mode != 0);
      }
      if (now.magnetic != seen.magnetic) {
        w.magnetic = now.magnetic;
        size_matrix_grid(magnetic_grid, now.magnetic, w.operators);
      }
      if (now.displacement != seen.displacement) {
        w.displacement = now.displacement;
        size_matrix_grid(displacement_grid, now.displacement, w.operators);
      }
      if (now.basis != seen.basis) size_coefficient_grid(now.basis, nullptr);
      // a new count of representations is taken as it is; the complex box,
      // when ticked, makes it negative, and unticked leaves it alone
      if (now.irreps != seen.irreps) {
        w.magnetic = now.irreps;
        size_basis_grid(now.irreps, w.operators);
      }
      if (now.complex != seen.complex) {
        gui::select_dialog(irreps_page);
        state(basis_grid, 1);
        // Comes after the new count has been taken, so a count of 3 with the box just ticked gives
        // -3.
        if (now.complex != 0) w.magnetic = -now.irreps;
      }
      seen = now;
      gui::select_dialog(symmetry_dialog);
      continue;
    }
    if (event != Dialog_Event::Button) continue;
    if (m.value1 == automatic_button) {
      w.symbol = get_text(symmetry_dialog, symbol_field);
      w.mode = Symmetry_Mode(get_option(symmetry_dialog, mode_list));
      std::string reason;
      korv::Space_Group_Type g;
      // After the error box the pages are still refilled, and the operators page then stays empty.
      if (w.mode == 0 && !Build_Phase_Group(w.symbol, g, reason))
        korv::Error_Message("The symbol \"" + w.symbol + "\" gives no space group: " + reason);
      Show_Phase_Symmetry(n, jbt, w.mode, w.symbol, w.operators, w.magnetic, w.displacement);
      // The button stays off until a new symbol or a change of mode enables it.
      state(automatic_button, 0);
      seen = look(seen);
      gui::select_dialog(symmetry_dialog);
      continue;
    }
    if (m.value1 != 1) continue;
    const std::string symbol_now = get_text(symmetry_dialog, symbol_field);
    // The three changes are kept apart because store redoes different parts for each, and with
    // none of them the phase is not touched.
    const bool symbol_changed = symbol_now != opening_symbol;
    const bool operators_changed = operators_text() != opening_operators;
    const bool tr_changed = time_reversal_text() != opening_tr;
    if (!symbol_changed && !operators_changed && !tr_changed) break;
    refine::Refine_Phase_Type copy = ph;
    // A refusal drops the copy and keeps the dialog open with what the user typed.
    if (!store(n, jbt, symbol_changed, operators_changed, tr_changed, copy)) continue;
    // A difference in case alone, such as "p n m a" for "P n m a", is stored but does not count as
    // a new symbol.
    const bool renamed = symbol_changed && korv::u_case(symbol_now) != korv::u_case(w.symbol_at_opening);
    job.Phases(n) = std::move(copy);
    // For a kind 2 phase with a new symbol, Irf of this phase goes to 0 in the patterns the editor
    // handles; patterns whose phase list does not reach n are passed over.
    if (renamed && std::abs(jbt) == 2)
      for (int p = 1; p <= std::min(refine::Editor_Max_Patterns, job.Patterns.size()); ++p)
        if (n <= job.Patterns(p).Phase.size()) job.Patterns(p).Phase(n).Irf = 0;
    break;
  }
  gui::enable_message(gui::MessageKind::FieldChanged, false);
  gui::dialog_unload(symmetry_dialog);
}

}  // namespace quillbox
