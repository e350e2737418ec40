#include "korv_structure_files_lines.h"

#include <algorithm>
#include <string>
#include <vector>

#include "korv_io_units.h"
#include "korv_string_utilities.h"
#include "korv_text.h"

namespace korv {

bool StructFiles_Error_Flag = false;
std::string StructFiles_Error_Message = blank_text(150);

void Init_Err_Structure_Files() { clear_error(StructFiles_Error_Flag, StructFiles_Error_Message); }

void set_structfiles_error(std::string_view text) {
  set_error(StructFiles_Error_Flag, StructFiles_Error_Message, text);
}

void Load_File_Lines(std::string_view filename, File_Lines_Type& flines) {
  Init_Err_Structure_Files();
  flines = File_Lines_Type{};
  const std::string name(trimmed(filename));
  const std::string nothing = "The file " + name + " contains nothing";

  // Read the records whole, so that a long line is kept as it is.
  std::vector<std::string> records;
  if (io::file_exists(name)) {
    int unit = 0;
    get_logunit(unit);
    const io::OpenSpec how{io::FileStatus::Old, io::FileAction::Read, io::FilePosition::Rewind};
    if (unit > 0 && io::open_unit(unit, name, how) == io::io_ok) {
      // Each record is read into its own string, with room for a line of
      // the shortest length, which it keeps as its line below.
      int ios = io::io_ok;
      do {
        records.emplace_back().reserve(file_lines_min_length);
      } while ((ios = io::read_line(unit, records.back())) == io::io_ok);
      records.pop_back();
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

  size_t length = file_lines_min_length;
  for (const std::string& r : records) length = std::max(length, r.size());
  flines.nlines = static_cast<int>(records.size());
  flines.line = Array1<std::string>(flines.nlines);
  for (int i = 1; i <= flines.nlines; ++i) {
    std::string& r = records[static_cast<size_t>(i - 1)];
    r.resize(length, ' ');
    flines.line(i) = std::move(r);
  }
}

}  // namespace korv
