// The molecular-weight calculator: a question-and-answer dialogue in a text
// window of its own, over a table of atomic weights.
#pragma once

#include <array>
#include <functional>
#include <optional>
#include <string>

namespace curvidex_classic {

// The element table: entries 1..103 by atomic number, 201 deuterium; the
// others blank with weight 0.  Symbols upper case, one-letter ones followed
// by a blank.
struct Weight_Table {
  std::array<std::string, 202> element_symbols;
  std::array<float, 202> atomic_weights{};
};
void definition_data(Weight_Table& table);

// The calculator's window: open (closing the one before), write a line,
// read an answer (nullopt when the window is gone), close.
struct Line_Window {
  std::function<void()> open;
  std::function<void(const std::string& line)> write;
  std::function<std::optional<std::string>()> read;
  std::function<void()> close;
};

// One atom kind of the last calculation.
struct Atom_Kind {
  std::string label;
  float number = 0.0f;
  int entry = 0;
  float atomic_percent = 0.0f, weight_percent = 0.0f;
};

struct Molecular_Weight_Result {
  bool done = false;  // the result block was shown
  int n = 0;
  std::array<Atom_Kind, 11> atoms;  // 1..n
  std::string formula;
  float weight = 0.0f;
};

// One whole calculation in the window.
Molecular_Weight_Result molecular_weight(const Line_Window& molecular_weight_window);

}  // namespace curvidex_classic
