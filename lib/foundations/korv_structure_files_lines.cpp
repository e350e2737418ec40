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

void Load_File_Lines(std::string_view filename, File_Lines_Type& flines) {
  Init_Err_Structure_Files();
  flines = File_Lines_Type{};
  const std::string name(trimmed(filename));
  const std::string nothing = "The file " + name + " contains nothing";

  // Read the records whole, each kept at its own length: memory stays a
  // small multiple of the file's size whatever the longest line is.
  std::vector<std::string> records;
  if (io::file_exists(name)) {
    int unit = 0;
    get_logunit(unit);
    const io::OpenSpec how{io::FileStatus::Old, io::FileAction::Read, io::FilePosition::Rewind};
    if (unit > 0 && io::open_unit(unit, name, how) == io::io_ok) {
      std::string record;
      int ios = io::io_ok;
      while ((ios = io::read_line(unit, record)) == io::io_ok) {
        // A NUL byte belongs to no text file: a binary or damaged file.
        if (record.find('\0') != std::string::npos) {
          io::close_unit(unit);
          set_structfiles_error("The file " + name + " holds a NUL byte on line " +
                                std::to_string(records.size() + 1) + ": it is no text file");
          return;
        }
        // A copy holds exactly the record; the scratch string keeps the room
        // of the longest line for the next read.
        if (record.capacity() > 2 * record.size() + 64) records.emplace_back(record);
        else records.emplace_back(std::move(record));
      }
      io::close_unit(unit);
      if (ios != io::io_end) {
        set_structfiles_error("Error reading the file " + name + ": " + io::iostat_text(ios));
        return;
      }
    }
  }
  if (records.empty()) {
    set_structfiles_error(nothing);
    return;
  }

  // A UTF-8 byte-order mark is no text of the first line.
  if (records.front().compare(0, 3, "\xEF\xBB\xBF") == 0) records.front().erase(0, 3);

  flines.nlines = static_cast<int>(records.size());
  flines.line = Array1<std::string>(flines.nlines);
  for (int i = 1; i <= flines.nlines; ++i) flines.line(i) = std::move(records[static_cast<size_t>(i - 1)]);
}

}  // namespace korv
