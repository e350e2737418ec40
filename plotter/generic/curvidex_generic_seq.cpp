/*
 * Turns a log of successive refinements into curves, one point per block that starts with NEW_REF.
 * Read_SEQ_File works on a copy of the global model: Scan_SEQ finds the blocks and names the
 * quantities from the first one, SEQ_Selection_Dialog lets the user choose abscissa, curves and
 * plot kind, and Fill_SEQ_Curves reads the numbers into X, Y and S. The three must run in that
 * order, because the dialog and the filling index the selections and the block table that the scan
 * sets up. They share quantity numbers counted from 1, while the selection vectors count from 0.
 */
#include "curvidex_generic_seq.h"

#include <algorithm>

#include "korv_gui.h"
#include "korv_messages.h"
#include "korv_string_utilities.h"
#include "korv_text.h"

namespace curvidex {

namespace gui = korv::gui;

namespace {

constexpr int Seq_Dialog = 175, Kind_Radio = 1638, Title_Field = 1635, X_Legend_Field = 1636,
              Y_Legend_Field = 1637, X_Grid = 1633, Y_Grid = 1634;
// Name_Length caps a quantity's name and Legend_Length the shorter text that goes into the key, so
// a name of 45 characters shows whole in the grids but loses 5 in the key.
constexpr int Name_Length = 50, Legend_Length = 40;

std::string Trim(std::string_view s) { return std::string(korv::trimmed(s)); }

// The words of a line (a text in double quotes one word).
struct Words {
  korv::Array1<std::string> w = korv::Array1<std::string>(64, std::string(Name_Length, ' '));
  int n = 0;
  void split(std::string_view line) { korv::getword(line, w, n); }
  // Word k counted from 1; a k beyond the words found or beyond the 64 slots gives an empty text,
  // which Value_Of turns into 0, so a short line yields zeros instead of a bad index.
  std::string word(int k) const { return k >= 1 && k <= std::min(n, w.size()) ? Trim(w(k)) : std::string(); }
};

float Value_Of(const std::string& word) {
  float v = 0.0f;
  return Generic_Word_Value(word, v) ? v : 0.0f;
}

// Compares the first seven characters after leading spaces, in upper case, so "new_refinement"
// opens a block too; a tab before the word does not count as a space.
bool Starts_Block(std::string_view line) {
  const size_t b = line.find_first_not_of(' ');
  return b != std::string_view::npos && korv::u_case(line.substr(b, 7)) == "NEW_REF";
}

// Line of quantity q in a block starting at line s.
int Quantity_Line(int s, int q, int nphase) { return q <= 5 ? s + q + 3 : s + 3 * nphase + q; }

// Value and deviation of quantity q on its line.
void Quantity_Value(const Words& w, int q, float& value, float& sigma) {
  sigma = 0.0f;
  // Quantity 1 takes its third word unless that is exactly the text "0.0000", when the second
  // stands in. The test is on the text, so "0.000" still counts as the value 0.
  if (q == 1) {
    value = Value_Of(w.word(3) == "0.0000" ? w.word(2) : w.word(3));
  } else if (q == 2) {
    value = Value_Of(w.word(2));
  } else {
    value = Value_Of(w.word(3));
    sigma = Value_Of(w.word(4));
  }
}

// True only when the key yields a single number; value is left alone otherwise. The parameter
// first is a copy because read_key_value moves its start line, which Scan_SEQ makes use of when it
// looks for GLOBAL_CHI_2.
bool Exactly_One(const korv::Array1<std::string>& lines, int first, int last, std::string_view key, int& value) {
  korv::Array1<float> v(20);
  korv::Array1<int> iv(20);
  int n = 0;
  korv::read_key_value(lines, first, last, key, v, iv, n);
  if (n != 1) return false;
  value = iv(1);
  return true;
}

int Ticked(const std::vector<int>& sel) { return static_cast<int>(std::count(sel.begin(), sel.end(), 1)); }

}  // namespace

// Fills the lines, blocks, names and selections of g and the counts in layout. On false, message
// holds the reason and g may be partly changed, so the caller should pass a copy it can drop.
bool Scan_SEQ(std::string_view name, bool read_anew, Generic_Graph_Type& g, Seq_Layout& layout, std::string& message) {
  auto fail = [&](const char* text) {
    message = text;
    return false;
  };
  // 1. The lines: read anew, or those held (their own count, whatever the
  // file holds now); a file that has no lines any more fails either way.
  if (read_anew) {
    if (!Read_Generic_Lines(name, g.lines)) return fail("No lines could be read");
  } else {
    int on_disk = 0;
    korv::number_lines(name, on_disk);
    if (on_disk <= 0) return fail("No lines could be read");
  }
  const korv::Array1<std::string>& L = g.lines;
  const int n = L.size();
  // 2. The blocks.
  g.Seq_Block_Table.clear();
  for (int i = 1; i <= n; ++i)
    if (Starts_Block(L(i))) {
      // A block is entered as reaching to the last line and cut back when the next one starts:
      // starts at 3 and 40 in 80 lines give (3, 39) and (40, 80). Lines before the first start
      // belong to no block.
      if (!g.Seq_Block_Table.empty()) g.Seq_Block_Table.back().second = i - 1;
      g.Seq_Block_Table.emplace_back(i, n);
    }
  if (g.Seq_Block_Table.empty()) return fail("No Sequential Blocks were found!");
  const int s1 = g.Seq_Block_Table[0].first, e1 = g.Seq_Block_Table[0].second;
  // 3. The title.
  if (Trim(g.title).empty()) {
    // Only a blank title is replaced, so one already in the model survives a new scan. The search
    // starts from a copy of s1, which is still needed below.
    std::string t(132, ' ');
    int at = s1;
    korv::read_key_str(L, at, e1, "NEW_REFINEMENT", t);
    g.title = Trim(t);
  }
  // 4. The counts of the first block.
  if (!Exactly_One(L, s1, e1, "NUMPAR", layout.numpar) || layout.numpar < 0)
    return fail("Error reading the number of Parameters!");
  if (!Exactly_One(L, s1, e1, "N_PATT", layout.npatt)) return fail("Error reading the number of Patterns!");
  if (!Exactly_One(L, s1, e1, "NPHASE", layout.nphase) || layout.nphase < 0)
    return fail("Error reading the number of Phases!");
  // 5. The names, from the first block.
  korv::Array1<float> v(20);
  korv::Array1<int> iv(20);
  int nv = 0, h = s1;
  korv::read_key_value(L, h, e1, "GLOBAL_CHI_2", v, iv, nv);
  const int params_end = h + 3 * layout.nphase + layout.numpar;
  // h still at s1 means that the search did not move on to a GLOBAL_CHI_2 line. The names are
  // counted from h, and h + 3 must lie within the block before the phase lines are read.
  if (h == s1 || h + 3 > e1) return fail("Error reading the Phase Parameters!");
  g.quantity_names = {"Temperature/File Order", "Global Chi**2"};
  Words w;
  // The second word up to its colon, at most Name_Length characters. It reads whatever line w was
  // last split from, so the split has to come first.
  auto name_of = [&] {
    std::string word = w.word(2);
    const size_t colon = word.find(':');
    if (colon != std::string::npos) word.resize(colon);
    return word.substr(0, Name_Length);
  };
  for (int k = 1; k <= 3; ++k) {
    w.split(L(h + k));
    if (w.n != 4) return fail("Error reading the Phase Parameters!");
    g.quantity_names.push_back(name_of());
  }
  // Checked before the loop, so that no parameter name is taken from the following block.
  if (params_end > e1) return fail("Error reading the Plot Parameters!");
  for (int p = 1; p <= layout.numpar; ++p) {
    const int line = h + 3 * layout.nphase + p;
    w.split(L(line));
    if (w.n != 4) return fail("Error reading the Plot Parameters!");
    g.quantity_names.push_back(name_of());
  }
  // A block whose last parameter line lies past the end of the file is still
  // being written; a short block before it reads on into the next one.
  const int last_offset = Quantity_Line(0, 5 + layout.numpar, layout.nphase);
  std::erase_if(g.Seq_Block_Table, [&](const std::pair<int, int>& b) { return b.first + std::max(last_offset, 8) > n; });
  if (g.Seq_Block_Table.empty()) return fail("No Sequential Blocks were found!");
  // 6. Fresh selections: quantity 1 the abscissa.
  const size_t k = g.quantity_names.size();
  g.sel_x.assign(k, 0);
  g.sel_y.assign(k, 0);
  g.sel_e.assign(k, 0);
  g.sel_m.assign(k, 0);
  g.sel_l.assign(k, 0);
  g.sel_x[0] = 1;
  return true;
}

// Needs a successful Scan_SEQ on the same g and layout. Rebuilds the tables and the flags of each
// curve from the selections.
void Fill_SEQ_Curves(Generic_Graph_Type& g, const Seq_Layout& layout) {
  const int k = static_cast<int>(g.quantity_names.size());
  // With no curve ticked, quantity 4, the second line of the first phase, is plotted; the tick is
  // stored, so it shows in the model afterwards.
  if (Ticked(g.sel_y) == 0 && k >= 4) g.sel_y[3] = 1;
  // The dialog allows the abscissa to be unticked; quantity 1 is then used.
  int xq = 1;
  for (int q = 1; q <= k; ++q)
    if (g.sel_x[static_cast<size_t>(q - 1)] == 1) {
      xq = q;
      break;
    }
  std::vector<int> curves;
  // The cap keeps the curve index within the per-curve arrays, even if more quantities are ticked.
  for (int q = 1; q <= k && static_cast<int>(curves.size()) < Max_Generic_Plots; ++q)
    if (g.sel_y[static_cast<size_t>(q - 1)] == 1) curves.push_back(q);
  const int nb = static_cast<int>(g.Seq_Block_Table.size());
  g.nplots = static_cast<int>(curves.size());
  // Each block gives one point to each curve, so the point counts are equal and no row is padding.
  g.npts.fill(nb);
  g.X = korv::Array2<float>(nb, g.nplots, 0.0f);
  g.Y = korv::Array2<float>(nb, g.nplots, 0.0f);
  g.S = korv::Array2<float>(nb, g.nplots, 0.0f);
  g.legend.fill(false);
  g.errbar.fill(false);
  g.marker.fill(false);
  g.scatter.fill(false);
  const bool polyl = g.plot_kind == "polyl";
  for (int j = 1; j <= g.nplots; ++j) {
    const int q = curves[static_cast<size_t>(j - 1)];
    const size_t c = static_cast<size_t>(j - 1), qi = static_cast<size_t>(q - 1);
    g.legend[c] = g.sel_l[qi] == 1;
    g.marker[c] = polyl && g.sel_m[qi] == 1;
    g.errbar[c] = polyl && g.sel_e[qi] == 1;
    g.legend_text[c] = Trim(g.quantity_names[qi].substr(0, Legend_Length));
  }
  Words w;
  float value = 0, sigma = 0;
  for (int b = 1; b <= nb; ++b) {
    const int s = g.Seq_Block_Table[static_cast<size_t>(b - 1)].first;
    // w, value and sigma are reused for the curves, so the abscissa must be copied into its row
    // before the next split.
    w.split(g.lines(Quantity_Line(s, xq, layout.nphase)));
    Quantity_Value(w, xq, value, sigma);
    for (int j = 1; j <= g.nplots; ++j) g.X(b, j) = value;
    for (int j = 1; j <= g.nplots; ++j) {
      const int q = curves[static_cast<size_t>(j - 1)];
      w.split(g.lines(Quantity_Line(s, q, layout.nphase)));
      Quantity_Value(w, q, value, sigma);
      g.Y(b, j) = value;
      g.S(b, j) = sigma;
    }
  }
}

// Returns true on OK only; g is not written before that, so closing or cancelling leaves the
// choices as they were.
bool SEQ_Selection_Dialog(Generic_Graph_Type& g) {
  if (!gui::dialog_load(Seq_Dialog)) return false;
  const int k = static_cast<int>(g.quantity_names.size());
  const bool polyl = g.plot_kind == "polyl";
  gui::dialog_put_string(Title_Field, g.title);
  if (!Trim(g.x_legend).empty()) gui::dialog_put_string(X_Legend_Field, g.x_legend);
  if (!Trim(g.y_legend).empty()) gui::dialog_put_string(Y_Legend_Field, g.y_legend);
  const int rows = std::max(k, 4);
  gui::grid_rows(X_Grid, rows);
  gui::grid_rows(Y_Grid, rows);
  for (int r = 1; r <= k; ++r) {
    gui::grid_put_cell(X_Grid, 2, r, g.quantity_names[static_cast<size_t>(r - 1)]);
    gui::grid_put_cell(Y_Grid, 2, r, g.quantity_names[static_cast<size_t>(r - 1)]);
  }
  for (int r = k + 1; r <= rows; ++r) {
    for (int c = 1; c <= 2; ++c) gui::grid_cell_state(X_Grid, c, r, 2);
    for (int c = 1; c <= 5; ++c) gui::grid_cell_state(Y_Grid, c, r, 2);
  }
  // Columns 3 (error bars) and 4 (markers) of the Y grid are open for "polyl" only, the one kind
  // for which Fill_SEQ_Curves sets those flags.
  auto columns_for = [&](bool on) {
    gui::grid_column_state(Y_Grid, 3, on ? 1 : 2);
    gui::grid_column_state(Y_Grid, 4, on ? 1 : 2);
  };
  columns_for(polyl);
  for (int r = 1; r <= k; ++r) {
    const size_t i = static_cast<size_t>(r - 1);
    gui::grid_put_cell_check(X_Grid, 1, r, g.sel_x[i]);
    gui::grid_put_cell_check(Y_Grid, 1, r, g.sel_y[i]);
    gui::grid_put_cell_check(Y_Grid, 5, r, g.sel_l[i]);
    if (polyl) {
      gui::grid_put_cell_check(Y_Grid, 4, r, g.sel_m[i]);
      gui::grid_put_cell_check(Y_Grid, 3, r, g.sel_e[i]);
    }
  }
  gui::dialog_show(gui::ShowMode::SemiModeless);
  gui::enable_message(gui::MessageKind::FieldChanged, true);
  // Ends the dialog on each way out after it is shown. The fields must be read before this call,
  // since it unloads them.
  auto done = [&](bool ok) {
    gui::enable_message(gui::MessageKind::FieldChanged, false);
    gui::dialog_unload(Seq_Dialog);
    return ok;
  };
  for (;;) {
    const gui::Message m = gui::wait_message();
    if (m.kind == gui::MessageKind::CloseRequest) return done(false);
    if (m.kind == gui::MessageKind::PushButton && m.dialog == Seq_Dialog) {
      if (m.value1 == 2) return done(false);
      if (m.value1 == 1) break;
      continue;
    }
    if (m.kind != gui::MessageKind::FieldChanged || m.dialog != Seq_Dialog) continue;
    // Only a change in place counts, not the focus moving between fields or cells.
    if (m.value1 != m.value2) continue;
    const bool in_place = m.column == m.entered_column && m.row == m.entered_row;
    if (m.value2 == X_Grid && in_place && m.entered_column == 1 && m.entered_row >= 1 && m.entered_row <= k) {
      // At most one abscissa: the row's tick alone.
      int state = 0;
      // The state is fetched before the column is cleared, or the user's click would be lost.
      gui::grid_get_cell_check(X_Grid, 1, m.entered_row, state);
      for (int r = 1; r <= k; ++r) gui::grid_put_cell_check(X_Grid, 1, r, 0);
      gui::grid_put_cell_check(X_Grid, 1, m.entered_row, state);
    } else if (m.value2 == Y_Grid && in_place && m.entered_column == 1 && m.entered_row >= 1 && m.entered_row <= k) {
      int ticked = 0, state = 0;
      for (int r = 1; r <= k; ++r)
        if (gui::grid_get_cell_check(Y_Grid, 1, r, state) && state == 1) ++ticked;
      // The new tick is already counted here, so it is the one taken back when the limit is
      // passed.
      if (ticked > Max_Generic_Plots) {
        korv::Info_Message("Maximum number of curves attained!");
        gui::grid_put_cell_check(Y_Grid, 1, m.entered_row, 0);
      }
    } else if (m.value1 == Kind_Radio) {
      int option = 1;
      gui::dialog_get_option(Kind_Radio, option);
      columns_for(option == 1);
    }
    gui::info_error();
  }
  int option = 1;
  gui::dialog_get_option(Kind_Radio, option);
  g.plot_kind = option == 2 ? "histo" : option == 3 ? "polar" : "polyl";
  std::string text;
  if (gui::dialog_get_string(Title_Field, text)) g.title = Trim(text);
  if (gui::dialog_get_string(X_Legend_Field, text)) g.x_legend = Trim(text);
  if (gui::dialog_get_string(Y_Legend_Field, text)) g.y_legend = Trim(text);
  for (int r = 1; r <= k; ++r) {
    const size_t i = static_cast<size_t>(r - 1);
    int state = 0;
    if (gui::grid_get_cell_check(X_Grid, 1, r, state)) g.sel_x[i] = state;
    if (gui::grid_get_cell_check(Y_Grid, 1, r, state)) g.sel_y[i] = state;
    if (gui::grid_get_cell_check(Y_Grid, 5, r, state)) g.sel_l[i] = state;
    // For the other kinds the earlier marker and error bar ticks are kept.
    if (g.plot_kind == "polyl") {
      if (gui::grid_get_cell_check(Y_Grid, 4, r, state)) g.sel_m[i] = state;
      if (gui::grid_get_cell_check(Y_Grid, 3, r, state)) g.sel_e[i] = state;
    }
  }
  gui::info_error();
  return done(true);
}

// failure stays 1 until the new model has replaced Generic_Graph, so an error or a cancel leaves
// the current graph untouched; only a failed scan shows a message.
void Read_SEQ_File(std::string_view name, bool read_anew, int& failure) {
  failure = 1;
  Generic_Graph_Type t = Generic_Graph;
  Seq_Layout layout;
  std::string message;
  if (!Scan_SEQ(name, read_anew, t, layout, message)) {
    korv::Error_Message(message);
    return;
  }
  if (!SEQ_Selection_Dialog(t)) return;
  Fill_SEQ_Curves(t, layout);
  Generic_Graph = std::move(t);
  failure = 0;
}

}  // namespace curvidex
