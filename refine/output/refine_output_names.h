// Names of the files of the final output, and the fixed-column number
// fields of the pattern writers.
#pragma once

#include <string>
#include <string_view>

namespace refine {

// Where the phase number goes in a per-phase name.
enum class Phase_Place { Before_Suffix, After_Suffix };

// The one naming rule of the output files: the trimmed stem, then (place
// Before_Suffix) the phase number, the pattern suffix "_" + pattern in a job
// of more than one pattern, (place After_Suffix) the phase number, then ext.
// Numbers are written as whole numbers without blanks or leading zeros; a
// pattern or phase below 1 adds nothing.  npatt is the job's pattern count.
std::string Output_File_Name(std::string_view stem, int pattern, int phase, std::string_view ext, int npatt,
                             Phase_Place place = Phase_Place::Before_Suffix);

// Appends a real as Fw.d (rounded half away from zero, asterisks when it
// does not fit) or an integer as Iw to out, without building a temporary
// text.  Values of float precision are rounded exactly.
void Append_F(std::string& out, double v, int w, int d);
void Append_I(std::string& out, long long v, int w);

// The nearest integer, halves away from zero (the NINT of the layouts).
long long Nearest_Int(double v);

}  // namespace refine
