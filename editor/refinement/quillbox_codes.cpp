/*
 * Turns parameter codewords into coloured grid cells with tick boxes, and reads edited cells back
 * into the job. Count_Job_Codes fills the shared Code_Histogram, which Code_Status consults, so it
 * has to run before a status can tell a shared parameter from a lone one. Show_Value_Code writes a
 * cell and remembers its text; Store_Value_Cells later compares against that text to leave
 * untouched values alone. The toggle functions work on one cell at a time through Cell_Code,
 * Cell_Value and Cell_Status.
 */
#include "quillbox_codes.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

#include "korv_messages.h"
#include "refine_codewords.h"
#include "refine_dimensions.h"

namespace quillbox {

namespace gui = korv::gui;

Code_Histogram_Type Code_Histogram;
// State of the one cell being edited. Cell_Code must already hold that cell's codeword when a
// toggle arrives, since the toggle starts from it.
float Cell_Code = 0.0f;
float Cell_Value = 0.0f;
std::string Cell_Status = "fixed";

float Compose_Codeword(int n, float m) { return refine::Join_Codeword(n, m); }

void Split_Codeword(float w, int& n, float& m) {
  const refine::Codeword_Parts p = refine::Split_Codeword(w);
  n = p.number;
  m = p.multiplier;
}

namespace {

int number_of(float w) { return refine::Split_Codeword(w).number; }

// Number 0 means no numbered parameter, so such codewords are left out and never look shared.
void count(float w) {
  const int n = number_of(w);
  if (n != 0) ++Code_Histogram.Count[n];
}

}  // namespace

// Rebuilds the histogram from nothing. Sizes taken from the job are clamped to the arrays, so a
// count larger than its storage cannot index past the end.
void Count_Job_Codes(const refine::Job_Model_Type& job) {
  Code_Histogram.Count.clear();
  const int nph = std::clamp(job.Options.Nph, 0, job.Phases.size());
  const int npat = std::clamp(refine::Run_Dimensions.NPATT, 0, job.Patterns.size());
  int atom = 0;
  for (int f = 1; f <= nph; ++f) {
    const refine::Refine_Phase_Type& ph = job.Phases(f);
    const int nat = std::clamp(ph.Nat, 0, std::max(job.Atoms.size() - atom, 0));
    // Atoms of all phases lie in one list: with 3 atoms in phase 1 and 2 in phase 2, the second
    // pass covers atoms 4 to 5.
    for (int i = atom + 1; i <= atom + nat; ++i)
      for (int k = 1; k <= refine::N_Atom_Params; ++k) count(job.Atoms(i).Codes(k));
    atom += nat;
    const int nvk = std::clamp(ph.Nvk, 0, ph.Kvec_Codes.extent(1));
    for (int v = 1; v <= nvk; ++v)
      for (int k = 1; k <= 3; ++k) count(ph.Kvec_Codes(v, k));
    const int d = ph.Magdom_Index;
    if (d >= 1 && d <= static_cast<int>(job.Magnetic_Domains.size())) {
      const refine::Magdom_Refine_Type& m = job.Magnetic_Domains[static_cast<size_t>(d - 1)];
      const int nd = std::clamp(m.Domain.domain_count, 0, korv::Max_Mag_Domains);
      for (int id = 1; id <= nd; ++id)
        for (int k = 1; k <= (m.Domain.chirality ? 2 : 1); ++k) count(m.Mpop(k, id));
    }
  }
  for (int p = 1; p <= npat; ++p) {
    const refine::Refine_Pattern_Type& pat = job.Patterns(p);
    for (int f = 1; f <= std::min(nph, pat.Phase.size()); ++f)
      for (int k = 1; k <= refine::N_Phase_Params; ++k) count(pat.Phase(f).Params.Codes(k));
    for (int k = 1; k <= refine::N_Pattern_Params; ++k) count(pat.Pattern_Codes(k));
  }
}

// Sharers other than the codeword itself: 0 for a sole user, -1 when it has no number or its
// number was not counted.
int Count_Code_Sharers(float w) {
  const int n = number_of(w);
  if (n == 0) return -1;
  const auto it = Code_Histogram.Count.find(n);
  return (it == Code_Histogram.Count.end() ? 0 : it->second) - 1;
}

// With number 25 counted twice, 251.0 gives "refco"; counted once, "refin". A codeword of 1.0 or
// -1.0 is "refin" without a lookup, and NaN falls to "fixed" through the negated test.
std::string Code_Status(float w) {
  const float a = std::fabs(w);
  if (!(a > 0.001f)) return "fixed";
  if (std::fabs(1.0f - a) <= 0.001f) return "refin";
  return Count_Code_Sharers(w) >= 1 ? "refco" : "refin";
}

// The value goes in the given column and its box in the next one. An unknown status keeps the old
// colours but ticks the box.
void Grid_Put_Value_Code(int field, int column, int row, float value, const std::string& status,
                         const std::string& format) {
  if (status == "refco") {
    gui::grid_cell_colours(field, column, row, gui::rgb_colour(255, 0, 0), -1);
  } else if (status == "refin") {
    gui::grid_cell_colours(field, column, row, gui::rgb_colour(0, 0, 255), -1);
  } else if (status == "fixed") {
    gui::grid_cell_colours(field, column, row, gui::rgb_colour(0, 0, 0), -1);
  }
  gui::grid_put_cell_real(field, column, row, value, format);
  gui::grid_put_cell_check(field, column + 1, row, status == "fixed" ? 0 : 1);
}

// A ticked box keeps a codeword already there (251.0 stays 251.0) and turns 0 into 1.0; a cleared
// box discards it.
void Grid_Get_Code(int field, int column, int row, float& w) {
  int state = 0;
  gui::grid_get_cell_check(field, column, row, state);
  if (state != 1) {
    w = 0.0f;
  } else if (std::fabs(w) < 0.001f) {
    w = 1.0f;
  }
}

void Grid_Code_Toggled(const gui::Message& m, int g, const std::string& format) {
  // Only a box set or cleared in the cell the focus stays in: the kit reports
  // it with the same cell left and entered.  A move into another cell (a
  // click there, the arrow keys) changes nothing.
  if (g <= 0 || m.value2 == 0 || m.value1 != m.value2) return;
  const int grid = m.value2, column = m.entered_column, row = m.entered_row;
  if (m.column != column || m.row != row) return;
  // Boxes sit in every g-th column: with g = 3, columns 3 and 6 pass, their values being in 2 and
  // 5.
  if (row < 1 || column < 2 || column % g != 0) return;
  Grid_Code_Toggled_At(grid, column, row, format);
}

void Grid_Code_Toggled_At(int grid, int column, int row, const std::string& format) {
  int state = 0;
  gui::grid_get_cell_check(grid, column, row, state);
  if (state != 1) {
    Cell_Code = 0.0f;
  } else if (std::fabs(Cell_Code) < 0.001f) {
    Cell_Code = 1.0f;
  }
  gui::info_error();
  double v = 0.0;
  // When the value does not read, Cell_Code has already changed, but Cell_Value, Cell_Status and
  // the cell's colour stay as they were.
  if (!gui::grid_get_cell_real(grid, column - 1, row, v) || gui::info_error() != 0) return;
  Cell_Value = static_cast<float>(v);
  Cell_Status = Code_Status(Cell_Code);
  Grid_Put_Value_Code(grid, column - 1, row, Cell_Value, Cell_Status, format);
}

bool Grid_Restatus(int field, int column, int row, const std::string& status, const std::string& format) {
  gui::info_error();
  double v = 0.0;
  if (!gui::grid_get_cell_real(field, column, row, v) || gui::info_error() != 0) return false;
  Cell_Value = static_cast<float>(v);
  Grid_Put_Value_Code(field, column, row, Cell_Value, status, format);
  return true;
}

// On failure the caller's value is left unchanged.
bool Grid_Get_Value(int field, int column, int row, float& value) {
  double v = 0.0;
  if (!gui::grid_get_cell_real(field, column, row, v)) return false;
  // a value no single-precision item holds (1e39, infinity) is none
  if (!std::isfinite(v) || std::fabs(v) > std::numeric_limits<float>::max()) return false;
  value = static_cast<float>(v);
  return true;
}

}  // namespace quillbox

namespace quillbox {

void Shown_Cells::keep(int grid, int column, int row) {
  std::string t;
  if (gui::grid_get_cell(grid, column, row, t)) text[{grid, column, row}] = t;
}

void Show_Value_Code(Shown_Cells& shown, int field, int column, int row, float value, const std::string& status,
                     const std::string& format) {
  Grid_Put_Value_Code(field, column, row, value, status, format);
  shown.keep(field, column, row);
}

bool Read_Value_Cell(const Shown_Cells& shown, int field, int column, int row, float& value) {
  std::string t;
  if (!gui::grid_get_cell(field, column, row, t)) return false;
  const auto it = shown.text.find({field, column, row});
  // Unedited text returns true without touching value, so the caller must preload it with the
  // stored number. A stored 0.123456 displayed as 0.1235 thus keeps its lost digits.
  if (it != shown.text.end() && it->second == t) return true;
  return Grid_Get_Value(field, column, row, value);
}

bool Store_Value_Cells(const Shown_Cells& shown, const std::vector<Value_Cell_Item>& items) {
  bool ok = true;
  gui::info_error();
  for (const Value_Cell_Item& c : items) {
    // each cell that reads goes into the model at once; one that does not
    // leaves its value as it was
    float v = *c.value;
    if (Read_Value_Cell(shown, c.grid, c.column, 1, v))
      *c.value = v;
    else
      ok = false;
    // The box is read even when its value failed; a null code marks a cell without one.
    if (c.code) Grid_Get_Code(c.grid, c.column + 1, 1, *c.code);
  }
  if (gui::info_error() != 0 || !ok) {
    korv::Error_Message("Some fields are undefined");
    return false;
  }
  return true;
}

}  // namespace quillbox
