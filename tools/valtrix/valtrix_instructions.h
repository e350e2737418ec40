// valtrix: the instruction lines of its keyword structure file (.klf).  One
// instruction per line, anywhere in the file, in any order; keywords are
// tested on the upper-cased, left-justified line by their first letters.
#pragma once

#include <string>
#include <vector>

namespace valtrix {

inline constexpr int Max_Instruction_Lines = 15;  // BVPAR, BVELPAR, LVS_CMD each

struct Valtrix_Instructions {
  std::string title = " ";
  std::vector<std::string> bv_lines;    // BVPAR: upper case, 80 characters
  std::vector<std::string> bvel_lines;  // BVELPAR
  std::vector<std::string> lvs_lines;   // LVS_CMD: case kept
  bool bv_par = false, bvel_par = false;
  float dmax = 3.2f, dangl = 0.0f;
  float rdmax = 2.5f, ramin = 45.0f;
  bool restraints_file_given = false;
  std::string restraints_file;
  bool soft_bvs = false;
  float tolerance = 30.0f;
  bool distances = false;
  bool restraints = false;
  bool out_map = false, density_form = false;
  bool percolation = false;
  float percolation_max = 3.0f;
  bool bv_map = false, bvel = false;
  int nx = 32, ny = 32, nz = 32;
  int map_line = 0;  // the line (from 1) of the last MAP or BVEL instruction
  std::string ion_label = "    ";  // 4 characters, upper case
  std::string ion_symbol;         // upper case
  float ion_charge = 0.0f;
  float drmax = 4.0f, delta = 0.0f;
  bool distributions = false;
  // Lines of a kind past the fifteenth: each one named here, not stored.
  std::vector<std::string> refused;
};

// The instructions of the stored lines of a keyword file, in file order.
Valtrix_Instructions Scan_Instructions(const std::vector<std::string>& lines);

}  // namespace valtrix
