// Tracegen's job: the powder-pattern calculation of one structure, kept in
// a keyword structure file (.klf) with the program's own keywords, or read
// from a CIF (the structure only).
#pragma once

#include <string>
#include <vector>

#include "korv_atoms.h"
#include "korv_crystal_metrics.h"
#include "korv_crystallographic_symmetry.h"

namespace tracegen {

struct Pattern_Job {
  std::string file_name, file_code, pattern_file, work_directory;
  std::string title = "Default Powder Pattern (neutrons)";
  int radiation = 1;  // 1 neutrons, 0 X-rays
  float lambda = 1.56f;
  float u = 0.02f, v = -0.02f, w = 0.12f, x = 0.0015f;
  float lorentzian_size = 4900.0f, gaussian_size = 4900.0f;
  float tth_min = 1.0f, tth_max = 140.0f, step = 0.05f;
  float background = 20.0f;
  float max_stl = 0.0f;  // set by Set_Default_Job and the reader
  float scale = 0.0f;
  bool supercell = false;
  int n1 = 0, n2 = 0, n3 = 0;
  float random_box = 0.0f;
  bool atom_list = false, reflection_list = false;
  std::string file_type;  // "CIF" or "KLF"
};

// The structure of the job, beside it.
struct Job_Structure {
  korv::Cell_Type cell;
  korv::Space_Group_Type group;
  korv::Atom_List_Type atoms;
};

void Set_Default_Job(Pattern_Job& job);

// sin(min(90, (10 + 2theta max)/2)) / lambda.
float Max_Sin_Theta_Over_Lambda(const Pattern_Job& job);

// The template lines (SrTiO3) with the job's current instrument values.
std::vector<std::string> Template_Lines(const Pattern_Job& job);
// The lines of the job file.
std::vector<std::string> Job_File_Lines(const Pattern_Job& job, const Job_Structure& s);
// Writes lines to path (temporary file and rename); false with the reason.
bool Write_Lines(const std::string& path, const std::vector<std::string>& lines, std::string& why);

// The code of a file name: the name up to its last "." (the whole name
// without one).  The template's code is cut at its last "." too.
std::string Code_Of(const std::string& file_name);

// Reads the job file named by job.file_name (in the current directory):
// the structure through the library's reader, then, for a .klf, the
// program's keywords up to the first Atom line.  False with the message.
bool Read_Job_File(Pattern_Job& job, Job_Structure& s, std::string& message);

}  // namespace tracegen
