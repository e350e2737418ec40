// Tracegen's job: the powder-pattern calculation of one structure, kept in
// a keyword structure file (.klf) with the program's own keywords, or read
// from a CIF (the structure only).
#pragma once

#include <string>
#include <vector>

#include "korv_atoms.h"
#include "korv_crystal_metrics.h"
#include "korv_kept_lines.h"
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
  // The lines of the keyword file read (or last saved) and the lines written
  // for the job as it was read: a save keeps the user's lines
  // (gvaltrix_kept_lines.h).  Empty for a new job or one read from a CIF.
  std::vector<std::string> file_lines, read_lines;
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
// The lines of the job file for the job alone.
std::vector<std::string> Job_File_Lines(const Pattern_Job& job, const Job_Structure& s);
// The fields of the lines of a job file (first words).
std::vector<korv::Line_Key> Job_Line_Keys(const std::vector<std::string>& lines);
// The lines saved: the job's own for a new job; for a job read from a
// keyword file, that file's lines with the changed fields rewritten
// (comments, anisotropic and other lines kept in their places).
std::vector<std::string> Saved_Job_File_Lines(const Pattern_Job& job, const Job_Structure& s);
// Writes lines to path whole or not at all; false with the reason (naming
// the file), the old file then left as it was.
bool Write_Lines(const std::string& path, const std::vector<std::string>& lines, std::string& why);
// Saves the job as job.file_name (Saved_Job_File_Lines); its file lines
// become those written.  False with the reason.
bool Save_Job_File(Pattern_Job& job, const Job_Structure& s, std::string& why);

// The code of a file name: the name up to the last "." of its file part
// (the whole name without one).  The template's code is cut there too.
std::string Code_Of(const std::string& file_name);

// Reads the job file named by job.file_name (in the current directory):
// the structure through the library's reader, then, for a .klf, the
// program's keywords up to the first Atom line.  False with the message.
bool Read_Job_File(Pattern_Job& job, Job_Structure& s, std::string& message);

}  // namespace tracegen
