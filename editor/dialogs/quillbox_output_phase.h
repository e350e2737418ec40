// The phases page (328) of the output options dialog: graphics files (SCH),
// overlapped peaks (INT), distances and bond-valence sums (DIS) and atom
// lists (ATM).  Output_Phase_Page itself is declared in quillbox_output.h.
#pragma once

#include <string>
#include <vector>

namespace quillbox {

// One phase row of the DIS grid as the user left it: distances -1 and the
// tolerance -1 when not given, counts 0, names blank when not enabled.
struct DIS_Row {
  int GC = 0, BVS = 0;
  double Dist = -1, Angle_Dist = -1;
  int N_Cations = 0, N_Anions = 0;
  double Tolerance = -1;
  std::vector<std::string> Cations, Anions;
};

// Grid 1524 of page 318 (made current): species columns for the given
// largest counts.  A mode other than "ini" keeps the rows' entries.
void Rebuild_DIS_Grid(int max_cations, int max_anions, int phases, const std::string& mode = "ini");
std::vector<DIS_Row> Read_DIS_Grid(int phases);
void Restore_DIS_Grid(const std::vector<DIS_Row>& rows, int phases);

}  // namespace quillbox
