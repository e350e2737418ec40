/*
 * Turns a numor file into an array of fixed-width lines and reads single blocks out of it by kind
 * and ordinal. The block readers look up line ranges in the shared Block_Index, which has to
 * describe the same lines they are given, and pass them to the Read_Block functions. Failures are
 * reported through the shared error flag and message. Small helpers format run numbers and headers
 * and compare sizes with the machine's memory.
 */
#include "korv_instrm_data_internal.h"

#include <sstream>

#include "korv_instrm_data_blocks.h"
#include "korv_io_format.h"
#include "korv_io_units.h"
#include "korv_os.h"
#include "korv_text.h"

namespace korv::instrm_detail {

bool refused_input(const std::string& name) {
  const std::string why = io::input_file_refusal(name);
  if (why.empty()) return false;
  set_instrmdata_error(" The file " + name + " cannot be read: " + why);
  return true;
}

// A folder, a device or a file that cannot be read gets the reader's own
// message followed by the reason.
bool load_numor_lines(std::string_view path, std::string_view what, Array1<std::string>& lines) {
  // Cleared first, so that a failed load leaves no lines of an earlier file behind.
  lines = Array1<std::string>();
  std::string name(trimmed(path));
  const std::string why = io::input_file_refusal(name);
  if (!why.empty()) {
    set_instrmdata_error(std::string(what) + name + " (" + why + ")");
    return false;
  }
  std::istringstream in;
  korv::io::open_text_stream(name, in);
  std::vector<std::string> all;
  std::string line;
  int read = io::io_ok;
  // If the stream did not open, the loop is skipped with read still io_ok, and the empty list
  // below reports the file. Otherwise read keeps the status that ended the loop, which tells an
  // overlong record from the ordinary end.
  while (in && (read = io::get_line(in, line)) == io::io_ok) {
    // The carriage return of a DOS line end would otherwise count as one of the 80 columns.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // Numor lines have 80 columns: a longer line is cut.
    all.push_back(fixed_text(line, Numor_Line_Length));
  }
  if (read == io::io_record_too_long) {  // a file of no text, no numor
    set_instrmdata_error(std::string(what) + name + " (" + io::iostat_text(read) + ")");
    return false;
  }
  if (all.empty()) {
    set_instrmdata_error(std::string(what) + name);
    return false;
  }
  lines = Array1<std::string>(static_cast<int>(all.size()));
  for (int i = 1; i <= lines.size(); ++i) lines(i) = std::move(all[static_cast<size_t>(i - 1)]);
  return true;
}

int block_first(int kind, int ordinal) {
  // With an extent of 2, ordinals 0 and 3 both give 0. The kind is not range-checked, so callers
  // must pass a valid one.
  if (Block_Index.empty() || ordinal < 1 || ordinal > Block_Index.extent(2)) return 0;
  return Block_Index(kind, ordinal, 1);
}

int block_last(int kind, int ordinal) {
  if (Block_Index.empty() || ordinal < 1 || ordinal > Block_Index.extent(2)) return 0;
  return Block_Index(kind, ordinal, 2);
}

bool read_values_block(const Array1<std::string>& lines, int kind, int ordinal) {
  int first = block_first(kind, ordinal);
  int last = first == 0 ? 0 : block_last(kind, ordinal);
  if (kind == Block_F) Read_Block_F(lines, first, last);
  if (kind == Block_I) Read_Block_I(lines, first, last);
  if (kind == Block_J) Read_Block_J(lines, first, last);
  // A block the file does not hold reads as empty; its "bad Block" error
  // stays until the next block reader clears the flag.
  return first == 0 || !InstrmData_Error_Flag;
}

bool read_text_block(const Array1<std::string>& lines, int ordinal, int& nchars, std::string& text80) {
  nchars = 0;
  text80 = std::string(Numor_Line_Length, ' ');
  int first = block_first(Block_A, ordinal);
  Read_Block_A(lines, first, first == 0 ? 0 : block_last(Block_A, ordinal), nchars, text80);
  return first == 0 || !InstrmData_Error_Flag;
}

bool read_run_number(const Array1<std::string>& lines, int& numor) {
  numor = 0;
  int first = block_first(Block_R, 1);
  int v3 = 0;
  // v3 only fills an argument that Read_Block_R requires; its value is dropped.
  Read_Block_R(lines, first, first == 0 ? 0 : block_last(Block_R, 1), numor, v3);
  return first == 0 || !InstrmData_Error_Flag;
}

std::string run_text(int numor) { return io::fmt("(i6.6)", numor); }

bool frames_fit_memory(std::int64_t cells) {
  const std::int64_t memory = os::physical_memory_bytes();
  // Dividing the memory avoids the overflow that multiplying cells by the size of a float could
  // give: 8 GiB and 4-byte floats allow 2147483648 cells. A memory size of 0 or less sets no
  // limit.
  return memory <= 0 || cells <= memory / static_cast<std::int64_t>(sizeof(float));
}

std::string header_from_a1(std::string_view a1) {
  return std::string(slice(a1, 5, 14)) + "   " + std::string(slice(a1, 15, 32));
}

}  // namespace korv::instrm_detail
