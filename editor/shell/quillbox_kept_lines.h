// The control file written again after an edit: the writer's lines, with
// the lines of the user's file that the writer does not write (comments of
// the user's own, blank lines) kept in their places.
#pragma once

#include <string>
#include <vector>

namespace quillbox {

// The new lines of file.  as_read: the writer's lines for the job as it was
// read from file; now: its lines for the job now.  The records of file and
// as_read are paired by what the reader sees in them (comment lines apart),
// as_read and now line by line.  The result is now, with each line of file
// that pairs with none of the writer's (a comment or a blank line) put
// before the line of now that the next paired line of file became.  When a
// record of file pairs with none of the writer's, the result is now.
std::vector<std::string> Kept_Control_File_Lines(const std::vector<std::string>& file,
                                                 const std::vector<std::string>& as_read,
                                                 const std::vector<std::string>& now);

}  // namespace quillbox
