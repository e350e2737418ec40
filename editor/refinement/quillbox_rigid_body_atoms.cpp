// Dialog 167: the atoms of a phase described by rigid bodies (|Jbt| 4).
// Grid 1361 holds the free atoms, grid 1407 one row per rigid block (its
// origin X0, Y0, Z0 and orientation Theta, Phi, Chi, held by the block's
// first atom), grid 1408 one row per atom of the blocks (its internal
// coordinates, B and occupancy; with the Z-matrix box set also the
// connectivity N1-N3 of the atoms after the first).  The division into
// free atoms and blocks is the control-file reader's, by the labels; OK
// labels a block's atoms with the block's name and their numbers, and an
// atom keeps what the dialog does not show (its x, y, z, the block
// option P6, the connectivity) from the atom of the same label.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <initializer_list>
#include <string>
#include <vector>

#include "korv_gui.h"
#include "korv_io_format.h"
#include "korv_messages.h"
#include "korv_text.h"
#include "quillbox_atom_block.h"
#include "quillbox_atom_dialogs.h"
#include "quillbox_codes.h"
#include "quillbox_dialog_support.h"
#include "quillbox_run.h"
#include "refine_control_file_rigid_bodies.h"

namespace quillbox {

namespace gui = korv::gui;

namespace {

constexpr int rigid_dialog = 167;
constexpr int free_count = 1411, free_grid = 1361, block_count = 1409, block_grid = 1407, coord_grid = 1408;
constexpr int zmatrix_box = 1311, refine_positions = 1269, refine_biso = 1509, fix_all = 1343;
constexpr int max_rows = 500;
const std::string value_format = "(f10.5)";

// A value column of a grid and the atom slot it shows (its code box is
// the column after it).
struct Slot_Column {
  int column, slot;
};
constexpr Slot_Column free_columns[] = {{3, 1}, {5, 2}, {7, 3}, {9, 4}, {11, 5}};
// X0, Y0, Z0, THETA, PHI, CHI of the block's first atom
constexpr Slot_Column block_columns[] = {{3, 12}, {5, 13}, {7, 14}, {9, 7}, {11, 8}, {13, 15}};
// the three internal coordinates, B, Occ
constexpr Slot_Column coord_columns[] = {{2, 9}, {4, 10}, {6, 11}, {8, 4}, {10, 5}};
// N1-N3 of an atom after a block's first: slots 6-8 as integers
constexpr int first_n_column = 12;

enum class Label_Kind { Free, First, Following };

Label_Kind kind_of(const std::string& label) {
  const std::string l = korv::fixed_text(label, 6);
  if (refine::Has_No_Digit(l, 6)) return Label_Kind::Free;
  return refine::Label_Index_Is_One(l, 6) ? Label_Kind::First : Label_Kind::Following;
}

struct Rigid_Scratch {
  int phase = 0;
  std::vector<refine::Refine_Atom_Type> atoms;  // the phase's atoms as opened
  std::vector<int> free_source;                 // grid 1361 row -> atom (1-based)
  std::vector<int> block_source;                // grid 1407 row -> the block's first atom
  std::vector<int> coord_source;                // grid 1408 row -> atom
  std::vector<int> counts;                      // atoms per block, as grid 1407 said last
  int free_rows = 0, block_rows = 0, coord_rows = 0;
  Shown_Cells shown;
};

const refine::Refine_Atom_Type* source_atom(const Rigid_Scratch& s, const std::vector<int>& rows, int row) {
  if (row < 1 || row > static_cast<int>(rows.size())) return nullptr;
  return &s.atoms[static_cast<size_t>(rows[static_cast<size_t>(row - 1)] - 1)];
}

void show_values(Rigid_Scratch& s, int grid, int row, const refine::Refine_Atom_Type& a, const Slot_Column* cols,
                 int n) {
  for (int k = 0; k < n; ++k)
    Show_Value_Code(s.shown, grid, cols[k].column, row, a.Values(cols[k].slot), Code_Status(a.Codes(cols[k].slot)),
                    value_format);
}

// The value and code cells of a row into a's slots; the cells start from
// what the row showed (src), so that a cell left alone keeps its exact
// value and a set box its codeword.  False when a value cell holds no number.
bool read_values(const Rigid_Scratch& s, int grid, int row, const refine::Refine_Atom_Type* src,
                 refine::Refine_Atom_Type& a, const Slot_Column* cols, int n) {
  bool ok = true;
  for (int k = 0; k < n; ++k) {
    const int c = cols[k].column, slot = cols[k].slot;
    float v = src ? src->Values(slot) : 0.0f, w = src ? src->Codes(slot) : 0.0f;
    ok = Read_Value_Cell(s.shown, grid, c, row, v) && ok;
    Grid_Get_Code(grid, c + 1, row, w);
    a.Values(slot) = v;
    a.Codes(slot) = w;
  }
  return ok;
}

void set_state(int control, bool on) { gui::dialog_field_state(control, on ? gui::field_enabled : gui::field_disabled); }

bool zmatrix_shown() {
  int on = 0;
  gui::dialog_get_check_box(zmatrix_box, on);
  return on == 1;
}

// Grid 1408's columns.  At opening the twelve of the definitions (the last
// one "N"); with the box set the first seven, headed Distance, Angle,
// Torsion, and the three connectivity columns N1, N2, N3 in place of B and
// Occ; with the box cleared the first eleven.  B and Occ keep their cells
// while hidden, and OK reads them from there.
void lay_out_coord_columns(bool zmatrix) {
  static const char* const plain[] = {"R", "Theta", "Phi"};
  static const char* const zmat[] = {"Distance", "Angle", "Torsion"};
  for (int k = 0; k < 3; ++k) gui::grid_column_title(coord_grid, 2 + 2 * k, zmatrix ? zmat[k] : plain[k]);
  for (int c = 8; c <= 11; ++c) gui::grid_column_state(coord_grid, c, zmatrix ? gui::field_hidden : gui::field_enabled);
  for (int c = first_n_column; c < first_n_column + 3; ++c) {
    gui::grid_column_state(coord_grid, c, zmatrix ? gui::field_enabled : gui::field_hidden);
    if (zmatrix) gui::grid_column_title(coord_grid, c, "N" + std::to_string(c - first_n_column + 1));
  }
}

void lay_out_opening_columns() {
  for (int c = first_n_column + 1; c < first_n_column + 3; ++c) gui::grid_column_state(coord_grid, c, gui::field_hidden);
}

// Rows of grid 1408 headed by block ("#2" for every atom of block 2); the
// connectivity cells of a block's first atom take no input.
void head_coord_rows(const std::vector<int>& counts) {
  int r = 0;
  for (size_t k = 0; k < counts.size(); ++k)
    for (int j = 1; j <= counts[k]; ++j) {
      ++r;
      gui::grid_row_label(coord_grid, r, "#" + std::to_string(k + 1));
      for (int c = first_n_column; c < first_n_column + 3; ++c)
        gui::grid_cell_state(coord_grid, c, r, j == 1 ? gui::field_read_only : -1);
    }
}

int sum_of(const std::vector<int>& counts) {
  long n = 0;
  for (int c : counts) n += c;
  return static_cast<int>(std::min<long>(n, 1L << 30));
}

// The "N. Atoms" cells of the first n rows of grid 1407 (a cell without a
// number counts 0; unreadable: set when one is not a number >= 0).
std::vector<int> read_counts(int n, bool* unreadable = nullptr) {
  std::vector<int> counts(static_cast<size_t>(std::max(n, 0)), 0);
  for (int k = 1; k <= n; ++k) {
    int c = 0;
    const bool ok = gui::grid_get_cell_integer(block_grid, 2, k, c) && c >= 0;
    if (!ok && unreadable) *unreadable = true;
    counts[static_cast<size_t>(k - 1)] = ok ? c : 0;
  }
  gui::info_error();
  return counts;
}

// Grid 1408 as long as the counts say (off when they add up to 0).
void follow_counts(Rigid_Scratch& s, const std::vector<int>& counts) {
  s.counts = counts;
  const int sum = sum_of(counts);
  if (sum <= 0) {
    set_state(coord_grid, false);
    s.coord_rows = 0;
    return;
  }
  if (sum > max_rows) return;  // refused at OK
  set_state(coord_grid, true);  // the box keeps the state the opening gave it
  gui::grid_rows(coord_grid, sum);
  head_coord_rows(counts);
  s.coord_rows = sum;
}

int block_field() {
  int n = 0;
  if (!gui::dialog_get_integer(block_count, n) || n < 0) n = 0;
  gui::info_error();
  return n;
}

void fill(Rigid_Scratch& s) {
  const Rigid_Body_Division_Type d = Divide_Rigid_Body_Atoms(s.atoms);
  gui::dialog_put_check_box(zmatrix_box, 0);
  gui::dialog_put_integer(free_count, 0);
  gui::dialog_put_integer(block_count, 0);
  if (s.atoms.empty()) {
    for (int c : {free_grid, block_grid, coord_grid, zmatrix_box}) set_state(c, false);
    return;
  }
  s.free_source = d.Free;
  s.free_rows = static_cast<int>(d.Free.size());
  if (s.free_rows == 0) {
    set_state(free_grid, false);
  } else {
    gui::dialog_put_integer(free_count, s.free_rows);
    Label_Grid_Rows(free_grid, s.free_rows);
    for (int i = 1; i <= s.free_rows; ++i) {
      const refine::Refine_Atom_Type& a = *source_atom(s, s.free_source, i);
      gui::grid_put_cell(free_grid, 1, i, korv::trimmed(a.Label));
      gui::grid_put_cell(free_grid, 2, i, korv::trimmed(a.Typ));
      show_values(s, free_grid, i, a, free_columns, 5);
    }
  }
  if (d.Blocks.empty()) {
    for (int c : {block_count, block_grid, coord_grid, zmatrix_box}) set_state(c, false);
    return;
  }
  s.block_rows = static_cast<int>(d.Blocks.size());
  gui::dialog_put_integer(block_count, s.block_rows);
  gui::grid_rows(block_grid, s.block_rows);
  std::vector<int> counts;
  for (int k = 1; k <= s.block_rows; ++k) {
    const Rigid_Block_Type& b = d.Blocks[static_cast<size_t>(k - 1)];
    s.block_source.push_back(b.Atoms.front());
    counts.push_back(static_cast<int>(b.Atoms.size()));
    gui::grid_row_label(block_grid, k, "#" + std::to_string(k));
    gui::grid_put_cell(block_grid, 1, k, korv::trimmed(b.Name));
    gui::grid_put_cell_integer(block_grid, 2, k, counts.back());
    show_values(s, block_grid, k, *source_atom(s, s.block_source, k), block_columns, 6);
    for (int i : b.Atoms) s.coord_source.push_back(i);
  }
  follow_counts(s, counts);
  lay_out_opening_columns();
  // every column shown at opening; the connectivity cells are neither
  // filled nor read (the atoms' own items stay as they are)
  for (int r = 1; r <= s.coord_rows; ++r) {
    const refine::Refine_Atom_Type& a = *source_atom(s, s.coord_source, r);
    gui::grid_put_cell(coord_grid, 1, r, korv::trimmed(a.Typ));
    show_values(s, coord_grid, r, a, coord_columns, 5);
  }
}

// A count field's grid resized to its number, rows headed head and the
// row number: true when rows changed.
bool resize_grid(int field, int grid, const std::string& head, int& rows) {
  int k = 0;
  const bool changed = gui::dialog_get_integer(field, k) && k >= 0 && k != rows;
  gui::info_error();
  if (!changed) return false;
  set_state(grid, k > 0);
  if (k > 0) {
    gui::grid_rows(grid, k);
    for (int i = 1; i <= k; ++i) gui::grid_row_label(grid, i, head + std::to_string(i));
  }
  rows = k;
  return true;
}

// The buttons' restatement of the value cells of a grid.
void restate(int grid, int rows, std::initializer_list<int> columns, const std::string& status) {
  for (int r = 1; r <= rows; ++r)
    for (int c : columns) Grid_Restatus(grid, c, r, status, value_format);
}

bool text_cell(int grid, int column, int row, std::string& text) {
  text = Cell_Text(grid, column, row);
  return !text.empty();
}

// OK: every cell read into copies of the atoms, then the phase stored at
// once; false (nothing stored) when a cell holds no number, a label would
// not read back as shown, or the atoms do not fit.
bool store(Rigid_Scratch& s) {
  gui::info_error();
  int f = 0;
  if (!gui::dialog_get_integer(free_count, f) || f < 0) {
    gui::info_error();
    korv::Error_Message("Some Cells are undefined in free atoms area");
    return false;
  }
  int n = 0;
  if (!gui::dialog_get_integer(block_count, n) || n < 0) {
    gui::info_error();
    korv::Error_Message("Some Cells are undefined in ridig blocks area");
    return false;
  }
  std::vector<refine::Refine_Atom_Type> out;
  for (int i = 1; i <= f; ++i) {
    const refine::Refine_Atom_Type* src = source_atom(s, s.free_source, i);
    refine::Refine_Atom_Type a = src ? *src : Blank_Atom();
    std::string label, typ;
    bool ok = text_cell(free_grid, 1, i, label) && text_cell(free_grid, 2, i, typ);
    ok = read_values(s, free_grid, i, src, a, free_columns, 5) && ok;
    if (!ok || gui::info_error() != 0) {
      korv::Error_Message("Some Cells are undefined in free atoms area");
      return false;
    }
    if (kind_of(label) != Label_Kind::Free) {
      korv::Error_Message("The free atom " + label +
                          " has a number in its label: it would be read as an atom of a rigid block.");
      return false;
    }
    korv::set_text(a.Label, label);
    korv::set_text(a.Typ, typ);
    out.push_back(a);
  }
  bool unreadable = false;
  const std::vector<int> counts = read_counts(n, &unreadable);
  if (unreadable) {
    korv::Error_Message("Some Cells are undefined in ridig blocks area");
    return false;
  }
  const int sum = sum_of(counts);
  if (sum > max_rows) {
    korv::Error_Message("The rigid blocks hold " + std::to_string(sum) + " atoms: at most " +
                        std::to_string(max_rows) + " fit.");
    return false;
  }
  if (counts != s.counts || sum != s.coord_rows) follow_counts(s, counts);  // new rows are empty: refused below
  // Atoms of the blocks by label; each is taken once.
  std::vector<bool> taken(s.atoms.size(), false);
  auto by_label = [&](const std::string& label) -> const refine::Refine_Atom_Type* {
    for (size_t i = 0; i < s.atoms.size(); ++i)
      if (!taken[i] && kind_of(s.atoms[i].Label) != Label_Kind::Free && korv::trimmed(s.atoms[i].Label) == label) {
        taken[i] = true;
        return &s.atoms[i];
      }
    return nullptr;
  };
  const bool zmatrix = zmatrix_shown();
  int r = 0;
  for (int k = 1; k <= n; ++k) {
    const int c = counts[static_cast<size_t>(k - 1)];
    if (c == 0) continue;
    std::string name;
    text_cell(block_grid, 1, k, name);
    if (!Is_Rigid_Block_Name(name, c)) {
      korv::Error_Message("The rigid block \"" + name + "\" (#" + std::to_string(k) +
                          "): its atoms' labels would not be read as one block (a name of one or two letters).");
      return false;
    }
    const refine::Refine_Atom_Type* block_src = source_atom(s, s.block_source, k);
    refine::Refine_Atom_Type block = block_src ? *block_src : Blank_Atom();
    bool ok = read_values(s, block_grid, k, block_src, block, block_columns, 6);
    int mag = 0, vek = 0;
    for (int j = 1; j <= c; ++j) {
      ++r;
      const std::string label = name + std::to_string(j);
      const refine::Refine_Atom_Type* row_src = source_atom(s, s.coord_source, r);
      const refine::Refine_Atom_Type* base = by_label(label);
      const bool known = base || row_src;
      refine::Refine_Atom_Type a = base ? *base : (row_src ? *row_src : Blank_Atom());
      const Label_Kind was = kind_of(a.Label);
      std::string typ;
      ok = text_cell(coord_grid, 1, r, typ) && ok;
      ok = read_values(s, coord_grid, r, row_src, a, coord_columns, 5) && ok;
      if (j == 1) {
        if (was != Label_Kind::First) {  // a new first atom: block option 0, no sixteenth item
          a.Values(6) = a.Values(16) = 0.0f;
          a.Codes(6) = 0.0f;
        }
        for (const Slot_Column& b : block_columns) {
          a.Values(b.slot) = block.Values(b.slot);
          a.Codes(b.slot) = block.Codes(b.slot);
        }
        if (!known) {
          a.Vek = 1;  // angles in degrees
          a.Mag = zmatrix ? 3 : 0;
        }
        mag = a.Mag;
        vek = a.Vek;
      } else {
        if (was == Label_Kind::First)  // a former first atom: no block items, no connectivity
          for (int slot : {6, 7, 8, 12, 13, 14, 15, 16}) a.Values(slot) = a.Codes(slot) = 0.0f;
        // the reader gives the block's atoms its first atom's kind and unit
        a.Mag = mag;
        a.Vek = vek;
      }
      a.N_t = 0;
      korv::set_text(a.Label, label);
      korv::set_text(a.Typ, typ);
      out.push_back(a);
    }
    if (!ok || gui::info_error() != 0) {
      korv::Error_Message("Some Cells are undefined in ridig blocks area");
      return false;
    }
  }
  std::string why;
  if (!Replace_Phase_Atoms(s.phase, out, Kept_Sash_Records(s.phase, out), why)) {
    korv::Error_Message(why);
    return false;
  }
  return true;
}

Rigid_Scratch scratch_of(int phase) {
  Rigid_Scratch s;
  s.phase = phase;
  const int offset = Phase_Atom_Offset(phase);
  for (int i = 1; i <= refine::Job.Phases(phase).Nat && offset + i <= refine::Job.Atoms.size(); ++i)
    s.atoms.push_back(refine::Job.Atoms(offset + i));
  return s;
}

}  // namespace

void Fill_Rigid_Body_Atoms_Dialog(int phase) {
  Rigid_Scratch s = scratch_of(phase);
  fill(s);
}

Rigid_Body_Division_Type Divide_Rigid_Body_Atoms(const std::vector<refine::Refine_Atom_Type>& atoms) {
  Rigid_Body_Division_Type d;
  for (int i = 1; i <= static_cast<int>(atoms.size()); ++i) {
    const std::string label(korv::trimmed(atoms[static_cast<size_t>(i - 1)].Label));
    const Label_Kind k = kind_of(label);
    if (k == Label_Kind::First) {
      Rigid_Block_Type b;
      b.Name = label.substr(0, label.find('1'));
      b.Atoms.push_back(i);
      d.Blocks.push_back(b);
    } else if (k == Label_Kind::Following && !d.Blocks.empty()) {
      d.Blocks.back().Atoms.push_back(i);
    } else {
      d.Free.push_back(i);
    }
  }
  return d;
}

bool Is_Rigid_Block_Name(const std::string& name, int count) {
  // a leading digit or a ':' would end the letters the program groups by
  if (name.empty() || name.size() > 2 || name.find_first_of(" :") != std::string::npos ||
      (name[0] >= '0' && name[0] <= '9'))
    return false;
  for (int j = 1; j <= count; ++j) {
    const std::string label = name + std::to_string(j);
    if (label.size() > 6 || kind_of(label) != (j == 1 ? Label_Kind::First : Label_Kind::Following)) return false;
  }
  return true;
}

void Rigid_Body_Atoms_Dialog(int phase) {
  if (phase < 1 || phase > std::min(refine::Job.Options.Nph, refine::Job.Phases.size())) return;
  // the phase number in one character ("*" from phase 10 on)
  if (!Load_Dialog_Captioned(rigid_dialog, "Atoms Information: Phase " + korv::io::fmt("(i1)", phase))) return;
  for (int c : {free_count, block_count}) {
    gui::dialog_field_colours(c, -1, gui::rgb_colour(255, 255, 0));
    gui::dialog_range_integer(c, 0, max_rows);
  }
  Count_Job_Codes();
  Rigid_Scratch s = scratch_of(phase);
  fill(s);
  gui::dialog_show(gui::ShowMode::SemiModeless);
  gui::enable_message(gui::MessageKind::FieldChanged, true);
  for (;;) {
    const gui::Message m = gui::wait_message();
    if (m.kind == gui::MessageKind::CloseRequest) break;
    if (m.kind == gui::MessageKind::FieldChanged && m.dialog == rigid_dialog) {
      if ((m.value2 == free_grid || m.value2 == block_grid) && m.entered_column >= 4)
        Grid_Code_Toggled(m, 2, value_format);
      if (m.value2 == coord_grid && m.entered_column >= 3 && m.entered_column <= 11 && m.entered_column % 2 == 1 &&
          m.entered_row >= 1)
        Grid_Code_Toggled_At(coord_grid, m.entered_column, m.entered_row, value_format);
      if (Touches(m, rigid_dialog, free_count)) resize_grid(free_count, free_grid, "Atom #", s.free_rows);
      if (Touches(m, rigid_dialog, block_count) && resize_grid(block_count, block_grid, "#", s.block_rows))
        follow_counts(s, read_counts(s.block_rows));
      if (Touches(m, rigid_dialog, zmatrix_box)) {
        follow_counts(s, read_counts(block_field()));
        if (s.coord_rows > 0) lay_out_coord_columns(zmatrix_shown());
      }
      if (Touches(m, rigid_dialog, block_grid)) {
        const std::vector<int> counts = read_counts(s.block_rows);
        if (counts != s.counts) follow_counts(s, counts);
      }
      continue;
    }
    if (m.kind != gui::MessageKind::PushButton || m.dialog != rigid_dialog) continue;
    const int b = m.value1;
    if (b == 9) Show_Help_Page("dialog_refphaatm3.htm");
    if (b == 2) break;
    if (b == refine_positions) {
      restate(free_grid, s.free_rows, {3, 5, 7}, "refin");
      restate(block_grid, s.block_rows, {3, 5, 7, 9, 11, 13}, "refin");
      restate(coord_grid, s.coord_rows, {2, 4, 6}, "refin");
    }
    // With the box set grid 1408 shows no B or Occ column: both buttons
    // act on the distance, angle and torsion there.
    const bool zmatrix = zmatrix_shown();
    if (b == refine_biso) {
      restate(free_grid, s.free_rows, {9}, "refin");
      if (zmatrix)
        restate(coord_grid, s.coord_rows, {2, 4, 6}, "refin");
      else
        restate(coord_grid, s.coord_rows, {8}, "refin");
    }
    if (b == fix_all) {
      restate(free_grid, s.free_rows, {3, 5, 7, 9, 11}, "fixed");
      restate(block_grid, s.block_rows, {3, 5, 7, 9, 11, 13}, "fixed");
      if (zmatrix)
        restate(coord_grid, s.coord_rows, {2, 4, 6}, "fixed");
      else
        restate(coord_grid, s.coord_rows, {2, 4, 6, 8, 10}, "fixed");
    }
    if (b == 1 && store(s)) break;
    gui::select_dialog(rigid_dialog);
  }
  gui::enable_message(gui::MessageKind::FieldChanged, false);
  gui::dialog_unload(rigid_dialog);
}

}  // namespace quillbox
