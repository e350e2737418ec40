// groupcalc's engine: building the current space group (from a symbol or
// from generators) and the current cell, the setting step, and the texts of
// its views (group display, symbol operators, Wyckoff positions, systematic
// extinctions, orbit of an atom, cell metrics).  Headless; the window
// (groupcalc_shell) puts the texts into its fields.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "korv_crystal_metrics_records.h"
#include "korv_crystallographic_symmetry_records.h"

namespace groupcalc {

inline constexpr std::size_t text_capacity = 65500;  // the "Other Information" text
inline constexpr int max_generators = 10;            // generators read from the list field
inline constexpr int generator_length = 60;
inline constexpr const char* identity_setting = "a,b,c;0,0,0";

// Radio buttons choosing the operator set.
inline constexpr int radio_full_list = 1032, radio_reduced_set = 1046, radio_no_centring = 1047;

// Program-wide state.
struct Calculator_State {
  korv::Space_Group_Type current;      // the group every view shows
  korv::Space_Group_Type transformed;  // the group in the setting, before it replaces the current one
  std::string setting;                 // the setting text, blanks removed
  korv::Mat3f setting_matrix{};
  korv::Vec3f setting_origin{};
  korv::Cell_Type cell;  // built by "Metrics Data", in the setting
  std::vector<std::string> generators;  // up to max_generators texts
  bool generator_failure = false;
};

// Splits a ";"-separated generator list: at most max_generators pieces, each
// cut to generator_length characters; an empty piece between two ";" is a
// blank generator, a blank rest after the last ";" is none.
std::vector<std::string> Split_Generators(std::string_view field);

// Outcome of a command: the messages to show (in order) and whether the
// display is to be refreshed.
struct Command_Result {
  bool display = false;
  std::vector<std::string> errors;  // error boxes
  std::string info;                 // an information box, when not empty
};

// "Go!": the symbol, number or Hall symbol of field 1008.  The group is
// built into a candidate that replaces the current group only on success;
// then the setting of setting_field (blank: "a,b,c;0,0,0" is written back).
Command_Result Go(Calculator_State& s, std::string_view symbol_field, std::string& setting_field);

// "SG from Generators": the list of field 1037, as Go.
Command_Result Group_From_Generators(Calculator_State& s, std::string_view generator_field,
                                     std::string& setting_field);

// The setting step on the current group: the setting of setting_field
// (blank: filled with the identity setting) replaces the current group by
// its transformed copy when every routine succeeds; failures add messages.
void Setting_Step_Group(Calculator_State& s, std::string& setting_field, std::vector<std::string>& errors);

// The special positions w of a group carried into the cell and origin of a
// setting (Mat and Origin as get_transf gives them, the rows of Mat the new
// axes): each position x = A u + b becomes x' = Q (A u + b - Origin) with
// Q = P^-1 and P = Mat transposed (International Tables Vol. A, Sect. 5.1),
// written with the same free parameters, its translation reduced to [0, 1).
// The multiplicity is num_latt (centrings of the new cell, null one
// included) times the number of positions.  A singular Mat gives none.
korv::Wyckoff_Type Transformed_Wyckoff(const korv::Wyckoff_Type& w, const korv::Mat3f& Mat,
                                       const korv::Vec3f& Origin, int num_latt);

// Operators shown for a radio button: the general multiplicity, the reduced
// set, or the reduced set with its inverted copies (acentric: the reduced set).
int Operator_Count(const korv::Space_Group_Type& g, int radio);

// What the group display writes.
struct Group_Display {
  std::string number, hm, hall, general_hall, crystal_system, laue_class, point_group, lattice, reduced_ops,
      multiplicity, centrosymmetry;
  std::vector<std::string> rows;  // the operator texts, n of them
  std::string other;              // setting line and lattice centring vectors
};
Group_Display Display_Group(const korv::Space_Group_Type& g, int radio);

// "Symbol Operators": one line per operator with its element symbol.  A long
// operator text pushes its symbol to the right instead of being overwritten.
std::string Symbol_Operators_Text(const korv::Space_Group_Type& g, int radio);

// "Wyckoff positions": the special sites from the highest letter down, three
// representative texts a line; a long text pushes the next one right.
// Empty for a group without special sites.
std::string Wyckoff_Text(const korv::Space_Group_Type& g);

// "Systematic Extinctions": the reflection-condition lines of the group.
std::string Extinctions_Text(const korv::Space_Group_Type& g);

// "Orbit of an Atom": false (text unchanged) when the field does not hold
// three numbers.
bool Orbit_Text(const korv::Space_Group_Type& g, std::string_view position_field, std::string& text);

// "Metrics Data": builds the cell from the two fields, applies the setting
// (blank: filled with the identity setting) and writes the metrics report
// into text.  Nothing happens (display false, no message) when a field is
// blank.
Command_Result Metrics_Data(Calculator_State& s, std::string_view lengths_field, std::string_view angles_field,
                            std::string& setting_field, std::string& text);

}  // namespace groupcalc
