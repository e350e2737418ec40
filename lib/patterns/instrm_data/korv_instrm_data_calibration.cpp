/*
 * Turns the text calibration files of four detector layouts into one record of positions,
 * efficiencies and active cells. The dispatcher selects a reader by name; each reader resets the
 * shared error pair and load flag, fills the arrays from the file and sets Calibration_Loaded as
 * its last step. Three readers load the file as lines and take numbers from them with GETNUM,
 * while PX9 pulls free-format numbers straight from a stream. Indices start at 1, and
 * two-dimensional arrays are addressed as (cell, detector).
 */
#include "korv_instrm_data_calibration.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <new>
#include <string>
#include <vector>
#include <sstream>

#include "korv_instrm_data_internal.h"
#include "korv_math_general.h"
#include "korv_string_utilities.h"
#include "korv_text.h"
#include "korv_io_units.h"
#include "korv_os.h"

namespace korv {

namespace {

constexpr int calibration_line_length = 512;

void fresh(Detector_Calibration_Type& c) { c = Detector_Calibration_Type{}; }

void start_reader(Detector_Calibration_Type& c) {
  fresh(c);
  init_err_instrmdata();
  Calibration_Loaded = false;
}

// The lines of a file, each cut at column 512; false for a missing or empty
// file, with the reader's message.  A folder or a file that cannot be read
// gets the same message followed by the reason.
bool load_lines(std::string_view file_name, std::vector<std::string>& lines, std::string_view missing) {
  lines.clear();
  const std::string name(trimmed(file_name));
  // A missing file gives no reason here; it then yields no lines and gets the plain message at the
  // end.
  const std::string why = korv::io::input_file_refusal(name);
  if (!why.empty()) {
    set_instrmdata_error(std::string(missing) + " (" + name + ": " + why + ")");
    return false;
  }
  std::istringstream in;
  korv::io::open_text_stream(name, in);
  std::string line;
  while (in && std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.size() > static_cast<size_t>(calibration_line_length)) line.resize(calibration_line_length);
    lines.push_back(line);
  }
  if (lines.empty()) set_instrmdata_error(missing);
  return !lines.empty();
}

// The numbers of a line as GETNUM reads them: a word that is not a number
// ends the count.  Room for more numbers than any layout holds, so that a
// surplus shows in the count.
struct Line_Numbers {
  Array1<float> v = Array1<float>(64);
  Array1<int> iv = Array1<int>(64);
  int n = 0;
  void read(std::string_view line) {
    // The error pair of the string code is put back after GETNUM, so a line with a word in it
    // leaves no mark there. Callers judge a line by n and, where the numbers are indices, by their
    // range.
    const bool flag = String_Error_Flag;
    const std::string message = String_Error_Message;
    GETNUM(line, v, iv, n);
    String_Error_Flag = flag;
    String_Error_Message = message;
  }
};

// First line (0-based) holding key, searched from the first line; -1 when none.
int find_key(const std::vector<std::string>& lines, std::string_view key) {
  // A case-sensitive substring test, so a title such as "LQ calibration, angles" opens the block
  // too. Each search starts again at the first line and the earliest match wins, comment lines
  // included.
  for (size_t i = 0; i < lines.size(); ++i)
    if (lines[i].find(key) != std::string::npos) return static_cast<int>(i);
  return -1;
}

// Cells of efficiency below zero (PX3, PX7, LQ) are inactive.
void deactivate_negative(Detector_Calibration_Type& c) {
  for (int d = 1; d <= c.num_detectors; ++d)
    for (int i = 1; i <= c.cells_per_detector; ++i)
      if (c.efficiency(i, d) < 0.0f) c.cell_active(i, d) = false;
}

void shape(Detector_Calibration_Type& c, std::string_view instrument, int detectors, int cells, bool active) {
  // A cell for which the file gives no efficiency keeps the 1 set here. PX7 starts with its cells
  // inactive because the zones switch them on; PX3 and LQ have no zones and start with them
  // active.
  set_text(c.instrument, instrument);
  c.num_detectors = detectors;
  c.cells_per_detector = cells;
  c.position = Array1<float>(detectors, 0.0f);
  c.efficiency = Array2<float>(cells, detectors, 1.0f);
  c.cell_active = Array2<bool>(cells, detectors, active);
}

// PX7 and LQ keep only the instrument and the counts after a failure.
void fail_keeping_counts(Detector_Calibration_Type& c, std::string_view message) {
  // Half-filled arrays are dropped, so a caller sees empty arrays rather than a mix of read and
  // default values.
  c.position = Array1<float>();
  c.efficiency = Array2<float>();
  c.cell_active = Array2<bool>();
  set_instrmdata_error(message);
}

// The next free-format number of a stream of lines (blanks, commas and line
// ends separate); false at the end of the file or on a word that is not a
// number.
struct Free_Reader {
  explicit Free_Reader(std::istream& stream) : in(stream) {}
  std::istream& in;
  std::string line;
  size_t pos = 0;
  bool have_line = false;
  bool next(float& value) {
    for (;;) {
      if (have_line) {
        while (pos < line.size() && (line[pos] == ' ' || line[pos] == ',' || line[pos] == '\t' || line[pos] == '\r'))
          ++pos;
        if (pos < line.size()) {
          size_t end = pos;
          while (end < line.size() && line[end] != ' ' && line[end] != ',' && line[end] != '\t' && line[end] != '\r')
            ++end;
          std::string word = line.substr(pos, end - pos);
          pos = end;
          char* stop = nullptr;
          value = std::strtof(word.c_str(), &stop);
          // The whole word must be a finite number: "x" fails because nothing is converted, "1.5a"
          // because text is left over, "1e99" because it overflows a float. value has been
          // overwritten by then, even on failure.
          return stop != word.c_str() && *stop == '\0' && std::isfinite(value);
        }
      }
      if (!std::getline(in, line)) return false;
      pos = 0;
      have_line = true;
    }
  }
  // The next read starts on a new line.
  void end_record() { have_line = false; }
};

}  // namespace

void Load_Calibration_File(std::string_view file_name, std::string_view instrument_name,
                           Detector_Calibration_Type& calibration) {
  fresh(calibration);
  init_err_instrmdata();
  // Only trailing blanks go, so "px3  " is found and " PX3" is not. The error message shows the
  // name in the case it was given.
  const std::string name(instrument_name.substr(0, static_cast<size_t>(len_trim(instrument_name))));
  const std::string key = u_case(name);
  if (key == "PX3") {
    Load_Calibration_PX3(file_name, calibration);
  } else if (key == "PX7") {
    Load_Calibration_PX7(file_name, calibration);
  } else if (key == "LQ") {
    Load_Calibration_LQ(file_name, calibration);
  } else if (key == "PX9") {
    Load_Calibration_PX9(file_name, calibration);
  } else {
    set_instrmdata_error(" Problems reading Calibration File for " + name + " Instrument");
  }
}

void Load_Calibration_PX3(std::string_view file_name, Detector_Calibration_Type& calibration) {
  start_reader(calibration);
  std::vector<std::string> lines;
  if (!load_lines(file_name, lines, " Problems reading Calibration File for PX3 Instrument")) return;
  Detector_Calibration_Type& c = calibration;
  shape(c, "PX3", 25, 1, true);
  Line_Numbers nums;
  if (lines.size() >= 2) nums.read(lines[1]);
  if (lines.size() < 2 || nums.n != 25) {
    set_instrmdata_error(" Problems reading Positions of Detectors for PX3 Instrument");
    return;
  }
  for (int d = 1; d <= 25; ++d) c.position(d) = nums.v(d);
  nums.n = 0;
  if (lines.size() >= 3) nums.read(lines[2]);
  if (lines.size() < 3 || nums.n != 25) {
    // Nothing is emptied here: the counts and the positions already read stay in the record.
    set_instrmdata_error(" Problems reading Efficiency values for Detectors of PX3 Instrument");
    return;
  }
  for (int d = 1; d <= 25; ++d) c.efficiency(1, d) = nums.v(d);
  deactivate_negative(c);
  Calibration_Loaded = true;
}

void Load_Calibration_PX7(std::string_view file_name, Detector_Calibration_Type& calibration) {
  start_reader(calibration);
  std::vector<std::string> lines;
  if (!load_lines(file_name, lines, " Problems reading Calibration File for PX7 Instrument")) return;
  Detector_Calibration_Type& c = calibration;
  shape(c, "PX7", 128, 128, false);
  const int nl = static_cast<int>(lines.size());
  Line_Numbers nums;

  // Positions: at most six a line, exactly 128 in all.
  const std::string angles_error = " Problems reading Angles positions for Detectors in PX7 Instrument";
  int at = find_key(lines, "angles");
  if (at < 0) return fail_keeping_counts(c, angles_error);
  int npos = 0;
  for (int l = at + 1; l < nl && npos < 128; ++l) {
    nums.read(lines[static_cast<size_t>(l)]);
    // Checked before the store, so npos cannot pass the array: after 126 positions a line of two
    // completes the 128, while one of three is refused.
    if (nums.n < 1 || nums.n > 6 || npos + nums.n > 128) return fail_keeping_counts(c, angles_error);
    for (int k = 1; k <= nums.n; ++k) c.position(++npos) = nums.v(k);
  }

  // Zones: one line per pair; run number z > 128 is cell 257 - z of the
  // even detector.
  at = find_key(lines, "zones");
  if (at < 0) return fail_keeping_counts(c, " Problems reading Zones values for Detectors in PX7 Instrument");
  int d = 0;
  for (int l = at + 1; l < nl && d < 128; ++l) {
    nums.read(lines[static_cast<size_t>(l)]);
    const int z1 = nums.iv(1), z2 = nums.iv(2), z3 = nums.iv(3), z4 = nums.iv(4);
    // Only the outer limits are tested. With the first <= last conditions below they keep cells
    // within 1-128, and a reversed range such as 5 4 leaves a detector without active cells.
    if (nums.n != 4 || z1 < 1 || z2 > 128 || z3 < 129 || z4 > 256)
      return fail_keeping_counts(c, " Problems reading active zones for Detectors in PX7 Instrument");
    if (z2 >= z1)
      for (int i = z1; i <= z2; ++i) c.cell_active(i, d + 1) = true;
    // For 150 240 this gives cells 257 - 240 = 17 to 257 - 150 = 107.
    if (z4 >= z3)
      for (int i = 257 - z4; i <= 257 - z3; ++i) c.cell_active(i, d + 2) = true;
    d += 2;
  }

  // Efficiencies: 21 lines of six and one of two per detector; an even
  // detector's cells run backwards.
  const std::string eff_error = " Problems reading Efficiencies values for Detectors in PX7 Instrument";
  at = find_key(lines, "efficiencies");
  if (at < 0) return fail_keeping_counts(c, eff_error);
  Array1<float> buffer(128, 1.0f);
  int fill = 0;
  d = 0;
  for (int l = at + 1; l < nl && d < 128; ++l) {
    nums.read(lines[static_cast<size_t>(l)]);
    // The line of two closes a detector: 21 * 6 + 2 = 128. Another line of six after 126 values
    // would make 132 and is refused before it overruns the buffer.
    if ((nums.n != 6 && nums.n != 2) || fill + nums.n > 128) return fail_keeping_counts(c, eff_error);
    for (int k = 1; k <= nums.n; ++k) buffer(++fill) = nums.v(k);
    if (nums.n == 2) {
      ++d;
      // The first value of an even detector belongs to cell 128 and the last to cell 1, the
      // direction in which the zones count: run number 129 is cell 257 - 129 = 128.
      for (int i = 1; i <= 128; ++i) c.efficiency(i, d) = d % 2 == 1 ? buffer(i) : buffer(129 - i);
      buffer.fill(1.0f);
      fill = 0;
    }
  }
  // Has to follow both blocks: the zones decide which cells are active, and a negative efficiency
  // then takes a cell out again.
  deactivate_negative(c);
  Calibration_Loaded = true;
}

void Load_Calibration_LQ(std::string_view file_name, Detector_Calibration_Type& calibration) {
  start_reader(calibration);
  std::vector<std::string> lines;
  if (!load_lines(file_name, lines, " Problems reading Calibration File for LQ Instrument")) return;
  Detector_Calibration_Type& c = calibration;
  shape(c, "LQ", 9, 64, true);
  const int nl = static_cast<int>(lines.size());
  Line_Numbers nums;
  // Lines of a block: left-adjusted, cut to 80; blank and # lines skipped.
  auto skipped = [](std::string& line) {
    // Changes the caller's line, so the loops pass a copy. The blank test comes before line[0] is
    // looked at.
    line = adjustl(line);
    if (line.size() > 80) line.resize(80);
    return len_trim(line) == 0 || line[0] == '#';
  };

  const std::string angles_error = " Problems reading Angles positions for Detectors in LQ Instrument";
  int at = find_key(lines, "angles");
  if (at < 0) return fail_keeping_counts(c, angles_error);
  int k = 0;
  for (int l = at + 1; l < nl && k < 9; ++l) {
    std::string line = lines[static_cast<size_t>(l)];
    if (skipped(line)) continue;
    nums.read(line);
    if (nums.n != 2) return fail_keeping_counts(c, angles_error);
    // Positions go to the detectors in the order of the lines; the label is counted but not
    // compared with k.
    c.position(++k) = nums.v(2);
  }

  const std::string eff_error = " Problems reading Efficiencies values for Detectors in LQ Instrument";
  // This block runs to the end of the file, so the angles have to stand before it.
  at = find_key(lines, "effic");
  if (at < 0) return fail_keeping_counts(c, eff_error);
  for (int l = at + 1; l < nl; ++l) {
    std::string line = lines[static_cast<size_t>(l)];
    if (skipped(line)) continue;
    nums.read(line);
    const int d = nums.iv(1), i = nums.iv(2);
    if (nums.n != 3 || d < 1 || d > 9 || i < 1 || i > 64) return fail_keeping_counts(c, eff_error);
    c.efficiency(i, d) = nums.v(3);
  }
  deactivate_negative(c);
  Calibration_Loaded = true;
}

void Load_Calibration_PX9(std::string_view file_name, Detector_Calibration_Type& calibration) {
  start_reader(calibration);
  const std::string file(trimmed(file_name));
  const std::string open_error = " Problems reading Calibration File: " + file + ", for PX9 Instrument";
  const std::string why = korv::io::input_file_refusal(file);
  if (!why.empty()) {
    set_instrmdata_error(open_error + " (" + why + ")");
    return;
  }
  std::istringstream in;
  korv::io::open_text_stream(file, in);
  if (!in) {
    set_instrmdata_error(open_error);
    return;
  }
  Detector_Calibration_Type& c = calibration;
  // Line 1: the number of cells between the first "(" and the first ")".
  std::string line1;
  int n = 0;
  bool count_ok = static_cast<bool>(std::getline(in, line1));
  if (count_ok) {
    if (line1.size() > 160) line1.resize(160);
    const size_t open = line1.find('(');
    const size_t close = line1.find(')');
    // Without "(" the text starts at the first column, so "3 cells) of PX9" gives 3. At least one
    // character must stand before ")", which refuses "()" and a ")" ahead of the "(".
    const size_t from = open == std::string::npos ? 0 : open + 1;
    count_ok = close != std::string::npos && close > from;
    if (count_ok) {
      // A list-directed read of a 32-bit integer: the first word of the text.
      std::string inner(trimmed(adjustl(line1.substr(from, close - from))));
      inner = inner.substr(0, inner.find_first_of(" ,"));
      char* stop = nullptr;
      // strtoll reports overflow through errno but does not clear it, so an old value would look
      // like a failure. The empty test below is needed because an empty text also leaves *stop at
      // the terminator.
      errno = 0;
      const long long v = std::strtoll(inner.c_str(), &stop, 10);
      count_ok = !inner.empty() && *stop == '\0' && errno == 0 && v >= std::numeric_limits<int>::min() &&
                 v <= std::numeric_limits<int>::max();
      if (count_ok) n = static_cast<int>(v);
    }
  }
  const std::string count_error = " Problem reading the number of points of the PX9 detector in calibration file: " + file;
  if (!count_ok) {
    set_instrmdata_error(count_error);
    return;
  }
  // A negative count sizes no cell.  The four arrays take 13 bytes a cell:
  // a count whose arrays pass the machine's memory is refused.
  const int cells = std::max(n, 0);
  const std::int64_t memory = os::physical_memory_bytes();
  // 4 bytes each for order, position and efficiency, 1 for the active flag. The product is taken
  // in 64 bits because 2147483647 * 13 does not fit an int; a memory size of 0 or less turns the
  // test off.
  bool sized = memory <= 0 || static_cast<std::int64_t>(cells) * 13 <= memory;
  if (sized) {
    try {
      Calibration_Cell_Order = Array1<int>(cells, 0);
      c.position = Array1<float>(cells, 0.0f);
      c.efficiency = Array2<float>(1, cells, 1.0f);
      c.cell_active = Array2<bool>(1, cells, true);
    } catch (const std::bad_alloc&) {
      sized = false;
    }
  }
  if (!sized) {
    fresh(c);
    Calibration_Cell_Order = Array1<int>();
    set_instrmdata_error(count_error + " (" + std::to_string(n) + " cells: not enough memory)");
    return;
  }
  // The count is stored as read, -2 for "(-2)", although the arrays are then empty; the loops
  // below run over cells instead.
  c.num_detectors = n;
  set_text(c.instrument, "PX9");
  c.cells_per_detector = 1;

  Free_Reader reader(in);
  for (int j = 1; j <= cells; ++j) {
    if (!reader.next(c.position(j))) {
      set_instrmdata_error(" Problem reading cell positions of PX9 detector in calibration file: " + file);
      return;
    }
  }
  // Drops the rest of the last positions' line: after "(2)" and "1 2 9" the 9 is not taken as an
  // efficiency.
  reader.end_record();
  for (int j = 1; j <= cells; ++j) {
    if (!reader.next(c.efficiency(1, j))) {
      set_instrmdata_error(" Problem reading efficiencies of PX9 detector in calibration file: " + file);
      return;
    }
  }
  {
    // sort_r fills an index list and leaves the positions in place: 10, 5, 7 give 2, 3, 1. The
    // error pair of the maths code is restored, so the sort leaves no mark there.
    const bool flag = MathGen_Error_Flag;
    const std::string message = MathGen_Error_Message;
    sort_r(c.position, cells, Calibration_Cell_Order);
    MathGen_Error_Flag = flag;
    MathGen_Error_Message = message;
  }
  for (int j = 1; j <= cells; ++j) {
    float& e = c.efficiency(1, j);
    // Zero is inactive here, unlike in the other readers, and must be caught before the division.
    // Inactive cells keep the value from the file; an efficiency of 2 is stored as 0.5.
    if (e <= 0.0f)
      c.cell_active(1, j) = false;
    else
      e = 1.0f / e;
  }
  Calibration_Loaded = true;
}

}  // namespace korv
