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
  // Why the last file written has no irreps block though one was asked
  // for; blank when it has one or none was asked.
  std::string irreps_problem;
  std::vector<Smb_Atom> atoms;    // as many as the file or the dialog gives
  bool error = false;
  // The file the job came from (opened or last written) and its lines: a
  // save keeps its comments and the lines the form does not know.
  std::string source_path;
  std::vector<std::string> source_lines;
};

extern Smb_Data_Type Smb_Data;

// Clears the job and the file it came from (the options full, extended,
// sublattices and short stay).
void Clear_Input_Data();

// The lines of a text file without their line ends; false when it cannot be
// read.
bool Read_Text_Lines(const std::string& path, std::vector<std::string>& lines);

// Reads the lines of an .smb file into Smb_Data (the front end's rules: the
// keyword's first four letters; other lines, the irreps block too, skipped).
void Read_Smb_File(const std::vector<std::string>& lines);

// The lines of the .smb file of Smb_Data; the irreps block from the table in
// the suite directory when full or extended irreps are asked (table_loaded
// keeps the table read once per run).
std::vector<std::string> Smb_File_Lines(bool& table_loaded);

// The lines of a file (base) with the form's fields of Smb_Data: each field
// that reads as the form shows it keeps its lines as they are; a changed
// field gets its new lines in the place of its first old one, a new field
// goes after the field before it.  Comments, blank lines and lines the
// form does not know stay where they are.  An empty base gives
// Smb_File_Lines.
std::vector<std::string> Merged_Smb_Lines(const std::vector<std::string>& base, bool& table_loaded);

// The file's fixed fields of numbers: a k component (f8.4) and an atom's
// coordinate (f9.5), each written after the text before it.  A value fits
// when it is finite and leaves a blank before it; Smb_Number_Range says
// what fits ("-9.9999 to 99.9999").
enum class Smb_Number { K, Coordinate };
bool Smb_Number_Fits(Smb_Number kind, double v);
std::string Smb_Number_Range(Smb_Number kind);

// Writes <code>.smb (korv::io::write_file_replacing): the lines of the file
// the job came from merged with the form, that file re-read when it is the
// one written.  False with the reason, the file as it was, when it cannot.
bool Write_Smb_File(bool& table_loaded, std::string& reason);

}  // namespace gsymmodes
