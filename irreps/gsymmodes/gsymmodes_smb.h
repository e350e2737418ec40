// The front end's copy of a symmodes input file (.smb): its reader and its
// writer (the irreps block from the table when asked).
#pragma once

#include <string>
#include <vector>

#include "korv_arrays.h"

namespace gsymmodes {

struct Smb_Atom {
  std::string label;
  korv::Vec3f x{};
};

struct Smb_Data_Type {
  std::string code;               // names the .smb, .bsr and .fp files
  std::string file_stem;          // the last chosen file without its extension
  std::string chosen_file;
  std::string working_directory;
  std::string suite_directory;    // $PRAVELIN
  std::string platform_tag = "LINU";
  char separator = '/';
  std::string title;
  std::string space_group;
  std::string zone_label = "  ";
  korv::Vec3f k{};
  int polar = 1;                  // 1 polar vectors, 0 axial vectors
  bool in_cell = false;
  bool sublattices = false;
  bool full_irreps = false;
  bool extended = false;
  bool short_output = true;
  std::vector<Smb_Atom> atoms;    // as many as the file or the dialog gives
  bool error = false;
};

extern Smb_Data_Type Smb_Data;

// Clears the job (the options full, extended, sublattices and short stay).
void Clear_Input_Data();

// Reads the lines of an .smb file into Smb_Data (the front end's rules: the
// keyword's first four letters; other lines, the irreps block too, skipped).
void Read_Smb_File(const std::vector<std::string>& lines);

// The lines of the .smb file of Smb_Data; the irreps block from the table in
// the suite directory when full or extended irreps are asked (table_loaded
// keeps the table read once per run).
std::vector<std::string> Smb_File_Lines(bool& table_loaded);

// Writes <code>.smb through a temporary file renamed over it; false with the
// reason when it cannot.
bool Write_Smb_File(bool& table_loaded, std::string& reason);

}  // namespace gsymmodes
