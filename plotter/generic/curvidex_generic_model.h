// The graph model of curvidex-2006's generic graphics window and the reader
// of generic data files (.gdf): up to 40 curves with their points and
// options, or the sectors of one pie chart.
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "korv_arrays.h"

namespace curvidex {

inline constexpr int Max_Generic_Plots = 40;

struct Generic_Graph_Type {
  // "polyl", "scatt", "histo", "polar" or "piech"; any other text draws nothing.
  std::string plot_kind = "polyl";
  std::string title, x_legend, y_legend;
  std::string file_name;  // the file last opened; blank after a reset
  int nplots = 0;         // 0: nothing to draw
  std::array<int, Max_Generic_Plots> npts{};
  // Abscissa, ordinate and error value: maxpts rows by nplots columns, rows
  // past a curve's own count 0.
  korv::Array2<float> X, Y, S;
  std::array<bool, Max_Generic_Plots> legend{}, errbar{}, marker{}, scatter{};
  std::array<std::string, Max_Generic_Plots> legend_text;  // 40 characters each; pie: the sector labels
  korv::Array1<std::string> lines;                         // the file as last read, 132 characters a line
  // The tables of a sequential-refinement summary (.seq).
  std::vector<std::string> quantity_names;            // 50 characters each
  std::vector<std::pair<int, int>> Seq_Block_Table;        // first and last line of each block
  std::vector<int> sel_x, sel_y, sel_e, sel_m, sel_l;  // 0 or 1 per quantity
};
extern Generic_Graph_Type Generic_Graph;

// The model emptied: kind "polyl", no flags, blank legends and texts, no
// curves.  X, Y, S, the lines and the .seq tables stay.
void Reset_Generic_Graphics(Generic_Graph_Type& g = Generic_Graph);

// The lines, the quantity names, the block table and the selections released.
void Release_Generic_Tables(Generic_Graph_Type& g = Generic_Graph);

// Curve j (1-based) as the tables hold it: its first npts points, never
// more than the tables' rows; empty when j lies outside them.
int Generic_Points(const Generic_Graph_Type& g, int j);

// Reads a .gdf file into the model; failure 1 after one error box, 0 on
// success.  The model changes only on success (the lines of the file then
// replace those held).
void Read_GDF_File(std::string_view name, int& failure);

// The reading itself, without the box: true, or false with the message.
// On success the new model replaces g.
bool Read_GDF(std::string_view name, Generic_Graph_Type& g, std::string& message);

// The extension of a file name: four characters from the last "." of the
// whole name (a folder's dot too), lower-cased; blank when it has no ".".
std::string Generic_Extension(std::string_view name);

// The lines of a file cut to 132 characters; false when it has none.
bool Read_Generic_Lines(std::string_view name, korv::Array1<std::string>& lines);

// The text of a value word as a number: false when it is none.
bool Generic_Word_Value(std::string_view word, float& value);

}  // namespace curvidex
