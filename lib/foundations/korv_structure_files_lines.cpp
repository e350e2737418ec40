#include "korv_structure_files_lines.h"

#include <string>
#include <vector>

#include "korv_io_units.h"
#include "korv_string_utilities.h"
#include "korv_text.h"

namespace korv {

bool StructFiles_Error_Flag = false;
std::string StructFiles_Error_Message = blank_text(150);

std::string StructFiles_Warning;

void Init_Err_Structure_Files() {
  clear_error(StructFiles_Error_Flag, StructFiles_Error_Message);
  StructFiles_Warning.clear();
}

void add_structfiles_warning(std::string_view text) {
  if (!StructFiles_Warning.empty()) StructFiles_Warning += '\n';
  StructFiles_Warning += text;
}

void set_structfiles_error(std::string_view text) {
  set_error(StructFiles_Error_Flag, StructFiles_Error_Message, text);
}

// The error pair is neither cleared on entry nor on success: the caller
// clears it before the call.
void Load_File_Lines(std::string_view filename, File_Lines_Type& flines) {
  flines = File_Lines_Type{};
  const std::string name(trimmed(filename));
  const std::string nothing = "The file " + name + " contains nothing";

  // Read the records whole, each kept at its own length: memory stays a
  // small multiple of the file's size whatever the longest line is.
  std::vector<std::string> records;
  records.reserve(256);  // the lines of a usual structure file without regrowth
  // A line beyond the longest record is kept cut at that length.
  const int ios = io::read_file_records(
      name,
      [&](std::string_view record) {
        records.emplace_back(record);
        return true;
      },
      true);
  // A file that cannot be opened reads as one without lines.
  if (ios != io::io_ok && ios != io::io_no_file && ios != io::io_open_failed) {
    set_structfiles_error(nothing + ": " + io::iostat_text(ios));
    return;
  }
  if (records.empty()) {
    if (io::file_exists(name) || io::directory_exists(name)) {
      set_structfiles_error(nothing);
    } else {
      const size_t slash = name.find_last_of('/');
      set_structfiles_error(nothing + ": " + (slash == std::string::npos ? name : name.substr(slash + 1)) +
                            " does not exist");
    }
    return;
  }

  // A UTF-8 byte-order mark is no text of the first line.
  if (records.front().compare(0, 3, "\xEF\xBB\xBF") == 0) records.front().erase(0, 3);

  flines.nlines = static_cast<int>(records.size());
  flines.line = Array1<std::string>(flines.nlines);
  for (int i = 1; i <= flines.nlines; ++i) flines.line(i) = std::move(records[static_cast<size_t>(i - 1)]);
}

}  // namespace korv
