// The list of the 230 space-group symbols offered by the hkl generator, the
// generator's parameters, and the reading of a cell, a wavelength or a
// space-group symbol out of a refinement control file.
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "curvidex_params.h"
#include "korv_crystallographic_symmetry.h"

namespace curvidex_classic {

// The reflection-position generator's parameters, kept between its uses;
// the control-file reader presets the cell, wavelength and space group.
struct Hkl_Generation_Type {
  std::array<float, 6> cell{10.0f, 10.0f, 10.0f, 90.0f, 90.0f, 90.0f};  // a, b, c, alpha, beta, gamma
  float wavelength = 1.540598f;
  float two_theta_min = 0.0f, two_theta_max = 180.0f;
  float stl_min = 0.0f, stl_max = 0.0f;
  std::string space_group_symbol = std::string(20, ' ');
  int space_group_number = 0;
  int reflection_count = 0;
  int list_window = 0;
  int initialised = 0;
  std::string table_path, list_path;
  std::string title = std::string(32, ' ');
  korv::Space_Group_Type current_space_group;
};

// Entries 1..230: the short symbol of each group in upper case, 32
// characters, blank-padded (entry 0 unused).
using Space_Group_List = std::array<std::string, 231>;

void definition_space_groups(Space_Group_List& list_space_groups);

// Values read list-directed from a text (blanks, commas, "/" ends the
// list, r*c repeats); reading stops at the first value that does not read
// or once `wanted` values are held.  ended (when given): a "/" or a value
// that does not read ended the list (the end of the text does not).
std::vector<double> read_free_values(std::string_view text, std::size_t wanted, bool* ended = nullptr);

// The lines of a text file without their line ends (CR LF accepted);
// false when it cannot be opened.
bool read_file_lines(const std::string& path, std::vector<std::string>& lines);

// item: "CELL", "WAVE" or "SPACE_GROUP".  Only the first line holding the
// item's marker counts.  The numbers of a cell read before one that does
// not read replace those of `current_cell`; "CELL" always copies
// `current_cell` into the generator's cell.  The space group is that of
// the first phase that gives one, by its symbol on the marked line or by a
// Hall symbol on a line beginning with HALL: the symbol is stored with the
// number of the group the library builds from it (0 for one that names none).
// Returns "" (kept for the callers that show a refusal).
std::string read_pcr_file(curvidex_params& p, Hkl_Generation_Type& gen, std::string_view file_name,
                          std::string_view item);

}  // namespace curvidex_classic
