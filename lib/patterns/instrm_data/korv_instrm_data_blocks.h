// korv_instrm_data, numor file blocks: counting and locating the blocks of a
// numor file held as lines, reading one block into the module buffers, and
// measuring the header and first frame of a file on disk.
//
// A block opens with a header line of ten copies of its letter (R, A, S, F,
// I, J, V).  All but V follow it with a count line (10I8); then the text
// lines it announces; then, for A, ceil(n/80) lines of text; for F the
// reals (5E16.8), for I the integers (10I8), for J the integers (8I10).  A
// block ends on the line before the next header line or on the last line.
#pragma once

#include <string>
#include <string_view>

#include "korv_arrays.h"
#include "korv_instrm_data_records.h"

namespace korv {

// The kind of block whose header opens line (Block_R .. Block_V), 0 if none.
int Block_Header_Kind(std::string_view line);

// Block_Counts = the number of header lines of each kind in lines(1..nlines).
void Count_Blocks(const Array1<std::string>& lines, int nlines);

// Block_Index from Block_Counts and lines(1..nlines); empty when every count
// is 0.
void Index_Blocks(const Array1<std::string>& lines, int nlines);

// The block readers take the list of lines and the first (header) and last
// line of one block.  Each sets InstrmData_Error_Flag false on entry and
// leaves the message alone unless it fails itself; a header of the wrong
// kind, or a first line outside the list, gives " A bad Block X-Type has
// been found" with every count 0.  A count or value field that is not a
// number is an error naming the line.
void Read_Block_R(const Array1<std::string>& lines, int first, int last, int& numor, int& value3);
// text: the ceil(nchars/80) text lines of 80 characters, each followed by a line feed (code
// 10); cut or padded to the caller's length when it has one.
void Read_Block_A(const Array1<std::string>& lines, int first, int last, int& nchars, std::string& text);
void Read_Block_S(const Array1<std::string>& lines, int first, int last, int& s1, int& s2, int& s3, int& s4,
                  int& s6);
void Read_Block_F(const Array1<std::string>& lines, int first, int last);
void Read_Block_I(const Array1<std::string>& lines, int first, int last);
void Read_Block_J(const Array1<std::string>& lines, int first, int last);
// Block_Text = every line after the header up to last (a V block has no
// count line).
void Read_Block_V(const Array1<std::string>& lines, int first, int last);

// header_lines = the lines before the first S header of the file, frame_lines
// = that S line and the lines after it up to the next S line or the end.
// Clears the error pair; a missing file, no header or no frame is an error.
// The file is closed again before the routine returns.
void Get_Numor_Structure(std::string_view filename, int& header_lines, int& frame_lines);

}  // namespace korv
