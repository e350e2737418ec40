// Value-and-code cells of the refinement grids.  A refinable value takes two
// neighbouring cells: the value, coloured by its status, and a check box to
// its right, set while the value is refined.  The codeword arithmetic is
// the model's: w = s (10 n + |m|), n = floor(|w| / 10) the parameter number.
//
// Whether a refined value is shared (a constraint) is told by a histogram of
// the parameter numbers of every codeword of the job (atoms, propagation
// vectors, magnetic domains, phases per pattern, patterns), made when a
// dialog opens.
#pragma once

#include <map>
#include <string>
#include <tuple>
#include <unordered_map>
#include <vector>

#include "korv_gui.h"
#include "refine_job_model.h"

namespace quillbox {

// s (10 n + |m|), s the sign of m (m = 0 gives a positive codeword).
float Compose_Codeword(int n, float m);
// n = floor(|w| / 10), m = the rest with the sign of w.
void Split_Codeword(float w, int& n, float& m);

// Parameter number -> codewords of the job carrying it (numbers 0 left out).
struct Code_Histogram_Type {
  std::unordered_map<int, int> Count;
};
extern Code_Histogram_Type Code_Histogram;

// Counts every codeword of job into the histogram (made anew).
void Count_Job_Codes(const refine::Job_Model_Type& job = refine::Job);

// -1 when w carries no parameter number; else the codewords of the job with
// its number, less one.
int Count_Code_Sharers(float w);

// "fixed" (|w| <= 0.001), "refin" (refined alone, or number 0) or "refco"
// (a number two or more codewords of the job carry).
std::string Code_Status(float w);

// Scratch shared by the refinement dialogs.
extern float Cell_Code;
extern float Cell_Value;
extern std::string Cell_Status;

// Colour by status (red refco, blue refin, black fixed), value, and the box
// at column + 1 (set unless fixed).
void Grid_Put_Value_Code(int field, int column, int row, float value, const std::string& status,
                         const std::string& format);
// w follows the box at (column, row): cleared 0; set keeps a refined w, makes
// a fixed one 1.0.
void Grid_Get_Code(int field, int column, int row, float& w);
// A box set or cleared in the cell the focus stays in (m leaves and enters
// the same cell of the same grid, its column a multiple of g): the value
// beside it is coloured again as the box now says.
void Grid_Code_Toggled(const korv::gui::Message& m, int g, const std::string& format);
// The box at (column, row) of grid clicked: its value at column - 1 is
// coloured again as the box now says.
void Grid_Code_Toggled_At(int grid, int column, int row, const std::string& format);

// Rewrites the value cell with status when it holds a number (Refine All,
// Fix All); false when it does not.
bool Grid_Restatus(int field, int column, int row, const std::string& status, const std::string& format);

// Reads the value cell; false (error state set) when it holds no number,
// false too for one beyond what a single-precision value holds (1e39, infinity).
bool Grid_Get_Value(int field, int column, int row, float& value);

}  // namespace quillbox

namespace quillbox {

// The texts a dialog put into its value cells, so that reading back keeps
// a value the user left alone exactly as the model holds it (a cell shows
// it rounded to its format).
struct Shown_Cells {
  std::map<std::tuple<int, int, int>, std::string> text;
  void keep(int grid, int column, int row);
  void forget(int grid, int column, int row) { text.erase({grid, column, row}); }
};

// Grid_Put_Value_Code, the text kept in shown.
void Show_Value_Code(Shown_Cells& shown, int field, int column, int row, float value, const std::string& status,
                     const std::string& format);
// The value cell into value (left as it is while the cell shows the kept
// text); false (error state set) when it holds no number.
bool Read_Value_Cell(const Shown_Cells& shown, int field, int column, int row, float& value);

// A value of a one-row dialog grid: its cell, the model's value and
// codeword (none: a value without a code).
struct Value_Cell_Item {
  int grid, column;
  float* value;
  float* code;
  const char* format;
};

// Every item's cell (row 1) and code box read into the model: true.  When
// a cell does not read, it keeps its value, every other cell and code is
// stored all the same, and the box "Some fields are undefined": false.
bool Store_Value_Cells(const Shown_Cells& shown, const std::vector<Value_Cell_Item>& items);

}  // namespace quillbox
