// The refinement program's dimensions file pravelin.dim as the toolbar
// shows and rewrites it (dialog 101): lines 1-4 the four limits by position,
// the first later line holding "shorten" the window fraction, every other
// line kept as it is.
#pragma once

#include <string>
#include <vector>

namespace tpv {

// The lines read for the values and rewritten with them; later lines are
// copied back unchanged.
inline constexpr size_t Dimension_Lines = 34;

struct Dimension_Values {
  int MaxPOINT = 50000, MaxREFLX = 20000, MaxPARAM = 300, MaxOVERL = 2000;  // the file's defaults
  double shorten = 0.7;
};

// $PRAVELIN/pravelin.dim, else pravelin.dim in the current directory.
std::string Dimension_File_Path();

// The file's first Dimension_Lines lines and values.  No file or fewer than 4 lines: the five
// standard lines and values.  An unreadable value takes its standard one.
void Read_Dimensions(const std::string& path, std::vector<std::string>& lines, Dimension_Values& v);

// The lines with the values written in: each number right-justified in 7
// columns after the "=", the "!" kept in its column; a line where it does not
// fit (no "=" or "!", a narrow gap, a longer number) is rebuilt with the "!"
// moved right.  The fraction takes the six columns from the second after
// the shorten line's "=" and a blank; the rest of the line stays.
void Put_Dimensions(std::vector<std::string>& lines, const Dimension_Values& v);

// All lines, each without trailing blanks, then the file's own lines after
// the first Dimension_Lines, the file replaced whole (on failure the old one
// stays and reason says why).
bool Write_Dimensions(const std::string& path, const std::vector<std::string>& lines, std::string& reason);

// Menu command 40071.
void Dimensions_Dialog();

}  // namespace tpv
