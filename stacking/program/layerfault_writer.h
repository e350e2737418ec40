// layerfault .flts writer: the current model, refined values and codes
// included, written as an input file that reads back into the same model.
#pragma once

#include <string>

namespace layerfault {

// Writes the model to unit (open for writing).  Refinable values come from
// the engine's working copies, codes from the refinable table (encoded
// first by ENCODE_CODES).  Transitions are written as LT and FW lines only.  False, with a message, when the profile kind or
// the calculation mode cannot be written.
bool WRITE_FLTS_FILE(int unit);

// WRITE_FLTS_FILE into name, written whole or not at all: an older file of
// that name is kept as name.bak, and a failed write leaves it untouched.
bool write_flts_file_safely(const std::string& name);

}  // namespace layerfault
