// fourier: the binary density-map file (.bin).
//
// A little-endian byte stream without record markers: title (80 characters),
// version (5), cell (297 bytes), space group, atoms (4 + 599 per atom),
// files (4 names of 150 characters, the 9 reflection-file columns, the list
// option, dmin, dmax, the angle limit: 652 bytes), variables (F000, scale,
// synthesis type, smin, smax, sigma cut, peaks: 28), grid (nx, ny, nz, min,
// max, the six map limits, the three steps: 56), statistics (average, sigma:
// 8), the nx ny nz densities (first index fastest) and, when there are
// peaks, the peaks as an atom list.
#pragma once

#include <iosfwd>
#include <string>

#include "fourier_job.h"

namespace fourier {

// Writes the job's map to job.bin_file (replaced).
void Write_Fourier_Binary(Fourier_Job& job = Job);

// What a binary map file holds.
struct Binary_Map {
  std::string title = korv::blank_text(80);
  std::string version = korv::blank_text(5);
  korv::Cell_Type cell{};
  korv::Space_Group_Type spg{};
  korv::Atom_List_Type atoms{};
  std::string control_file = korv::blank_text(150);
  std::string bin_file = korv::blank_text(150);
  std::string reflection_file = korv::blank_text(150);
  std::string atom_file = korv::blank_text(150);
  korv::Vec<int, 9> columns{};
  int list_option = 0;
  float dist_min = 0.0f, dist_max = 0.0f, angle_max = 0.0f;
  float f000 = 0.0f, scale = 0.0f;
  int synthesis_type = 0;
  float smin = 0.0f, smax = 0.0f, sigma_cut = 0.0f;
  int npeaks = 0;
  korv::Vec3i grid{};
  float rho_min = 0.0f, rho_max = 0.0f;
  korv::Vec<float, 6> map_lim{};
  korv::Vec3f steps{};
  float rho_ave = 0.0f, rho_sigma = 0.0f;
  korv::Array3<float> rho;
  korv::Atom_List_Type peaks{};
  bool error = false;
  std::string message;
};

// Sections 1 to 9, the densities and the peaks.  Each stops at the first
// section that cannot be read whole, sets map.error and map.message (also
// shown through Error_Message); a count beyond the bytes left in the stream
// is refused before anything is allocated.
bool Read_Binary_Header(std::istream& in, Binary_Map& map);
bool Read_Binary_Density(std::istream& in, Binary_Map& map);
bool Read_Binary_Peaks(std::istream& in, Binary_Map& map);

}  // namespace fourier
