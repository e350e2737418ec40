// Profile-intensity (.spr) file of a global search: the points of a powder
// profile with the reflections that contribute to each.
#pragma once

#include <string>
#include <string_view>

namespace refine {

// The name of a profile-points file from the stored name: without its
// trailing blanks, ".spr" appended when it holds no dot anywhere (its
// folders included).  Write_SPR_File writes under the same name.
std::string Spr_Name(std::string_view stored);

// Reads the .spr file of pattern p (Spr_Name of its Spr_File_Name) into
// Job.Spr.  Line 1 is a comment, line 2 holds the
// number of points and the reflection count (Num_Ref when the job gives 0),
// lines 3 and 4 are comments; then per point a line of two counts, NRef1,
// NRef2, yobs, sigma2, ycal, backg and the position, followed by its
// contributions eight to a line "(24X,8F12.4)".  A point whose NRef2 passes
// Num_Ref ends the list.  A file that cannot be opened, declares no point,
// or holds an unreadable or out-of-range line sets error code 100 with a
// message naming the line.
void Read_SPR_File(int p);

}  // namespace refine
