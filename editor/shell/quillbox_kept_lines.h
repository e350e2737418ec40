// The control file written again after an edit with the user's lines kept:
// comment lines, spacing and the digits of every record the edit did not
// touch stay as they were in the file, and of a changed record only the
// fields that changed are written anew.
#pragma once

#include <string>
#include <vector>

namespace quillbox {

// The new lines of file.  as_read: the writer's lines for the job as it was
// read from file; now: its lines for the job now.  The records of file and
// as_read are paired by their order (comment lines, "!" in front, apart),
// as_read and now line by line.  A record that reads the same now keeps the
// file's line; a changed one keeps the file's line with its changed fields
// put in, right-aligned where the old ones ended (the writer's line when a
// field does not fit or the fields do not pair up); a new record goes after
// the one before it, and a removed one loses its line.  Records the writer
// makes that the file left out are not added unless they changed.  When a
// record of the file pairs with none of the writer's, the result is now.
std::vector<std::string> Kept_Control_File_Lines(const std::vector<std::string>& file,
                                                 const std::vector<std::string>& as_read,
                                                 const std::vector<std::string>& now);

}  // namespace quillbox
