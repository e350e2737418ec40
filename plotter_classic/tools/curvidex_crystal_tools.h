// The reflection-position generator (hkl lists), the space-group listing and
// the unit-cell volume of curvidex.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>

#include "curvidex_macros.h"
#include "curvidex_params.h"
#include "curvidex_space_groups.h"

namespace curvidex_classic {

// Where the tools show their results: message boxes and log lines, and a
// scrolling window showing a text file (title, path; returns its handle).
struct Tool_Windows {
  Report_Sinks report;
  std::function<int(const std::string& title, const std::string& path)> show_file;
};

// The edit texts of the generator's dialog and the chosen list entry.
struct Hkl_Dialog_Texts {
  std::string title;
  std::array<std::string, 6> cell;  // a, b, c, alpha, beta, gamma
  std::string wavelength, two_theta_min, two_theta_max;
  int entry = 1;  // 1..230
};
// Shows the dialog on the texts; false when it was cancelled.
using Hkl_Dialog = std::function<bool(Hkl_Dialog_Texts&)>;

// Memory a list takes for each reflection of its capacity estimate: the
// records, their sort, the two files' text and its window (some 300 bytes
// measured).
inline constexpr std::int64_t hkl_bytes_per_reflection = 320;

// Why a list whose capacity estimate is `capacity` reflections and whose
// largest index bound is `index_bound` is not generated on a machine of
// `memory` bytes (0: not known): a count or an index beyond an int, or a
// list larger than the memory.  "" when it is generated.
std::string hkl_capacity_refusal(double capacity, double index_bound, std::int64_t memory);

void init_hkl_generation_parameters(curvidex_params& p, Hkl_Generation_Type& gen);
// Runs the dialog and reads its answers into gen and `current_cell`.  A
// value that reads but is no finite number ends it with ok 0 and its reason
// in `refusal` (cleared otherwise).
void get_hkl_generation_parameters(curvidex_params& p, Hkl_Generation_Type& gen,
                                   const Space_Group_List& list_space_groups, int& ok, const Hkl_Dialog& dialog,
                                   std::string* refusal = nullptr);
// The metric of the crystal system of the group number, on gen's cell.
void verif_cell_parameters(Hkl_Generation_Type& gen);
void calcul_2theta(float s, float wavelength, float& two_theta);

// The whole command: dialog, generation into `directory`/gen_hkl.out and
// gen_hkl_out.txt, their window and the box.  A group the library cannot
// build gives its message and writes nothing.  Returns the number listed
// (-1 when nothing was generated).
int hkl_generation(curvidex_params& p, Hkl_Generation_Type& gen, Space_Group_List& list_space_groups,
                   const Hkl_Dialog& dialog, const std::string& directory, const Tool_Windows& windows);

// The space-group listing in `directory`/sg.out.  mode "PCR": the group of
// the edited control file (nothing while none was read).  Otherwise the
// interactive tool: each line that `read_line` gives (false: the window is
// gone) is built and listed until a blank one; sg.out is removed at the end.
// A symbol the library refuses shows its message and lists nothing.
struct Spg_Info_Windows {
  Tool_Windows out;
  std::function<void(const std::string& line)> write_line;  // to the input window
  std::function<bool(std::string& line)> read_line;
  std::function<void()> close_windows;
};
void get_spg_info(Hkl_Generation_Type& gen, std::string_view mode, const std::string& directory,
                  const Spg_Info_Windows& windows);

// The cell dialog's six edit texts; false when cancelled.
using Cell_Dialog = std::function<bool(std::array<std::string, 6>&)>;
void get_unit_cell_parameters(curvidex_params& p, Hkl_Generation_Type& gen, int& ok, const Cell_Dialog& dialog);
// The volume of `current_cell` into its `current_cell_volume`; false (the
// volume unchanged) when the angles make no cell.
bool volume_calculation(curvidex_params& p);
// The command: dialog, volume, its box (empty title).  Angles that make no
// cell show "! These angles do not form a unit cell !".
void uc_volume(curvidex_params& p, Hkl_Generation_Type& gen, const Cell_Dialog& dialog, const Report_Sinks& out);

}  // namespace curvidex_classic
