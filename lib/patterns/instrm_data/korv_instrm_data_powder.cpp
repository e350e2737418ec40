/*
 * Reads one numor file into a powder record for four instruments, and the readers share one
 * course: reset the record and the error flag, load the lines, count and index the blocks, check
 * the instrument, then take header and data. Each read_values_block call refills the shared
 * Block_Ints or Block_Reals, and int_at and real_at look into them, so values must be taken before
 * the next block of that type is read. A step that fails ends the reader at once, and what was
 * stored up to then stays in the record.
 */
#include "korv_instrm_data_powder.h"

#include <algorithm>
#include <cstdint>

#include "korv_instrm_data_blocks.h"
#include "korv_instrm_data_internal.h"
#include "korv_instrm_data_numors.h"
#include "korv_string_utilities_basics.h"
#include "korv_text.h"

namespace korv {

using namespace instrm_detail;

namespace {

// The entries count the blocks of each type in the order R, A, S, F, I. These counts equal
// PX5_Blocks_2, so they alone do not tell a PX3 file from a PX5 one.
const Vec<int, 7> PX3_Blocks{{1, 2, 1, 1, 2, 0, 0}};
const Vec<int, 7> PX5_Blocks_1{{1, 2, 1, 2, 2, 0, 0}};
const Vec<int, 7> PX5_Blocks_2{{1, 2, 1, 1, 2, 0, 0}};
const Vec<int, 7> PX5_Blocks_3{{1, 2, 1, 2, 1, 0, 0}};


// Element (i, k) of the frame values, 0 for a row the array does not have.
float frame_value(const Powder_Numor_Type& r, int i, int k) {
  // Only the row is tested; the column must exist. A PX5 header with -3 angles gives -3 + 4 = 1
  // row, so the monitor asked from row 2 is 0.
  return i <= r.frame_values.rows() ? r.frame_values(i, k) : 0.0f;
}

// R1, A1 (instrument as written, header) and A2 (title when given).
bool read_common_header(const Array1<std::string>& lines, Powder_Numor_Type& r, std::string& a2, int& n2) {
  // False means a block could not be read, and the caller returns at once. An A block without text
  // is no failure: its fields keep their initial values. The text of A2 is handed back because PX7
  // and LQ take more from it than the title.
  if (!read_run_number(lines, r.numor)) return false;
  int n1 = 0;
  std::string a1;
  if (!read_text_block(lines, 1, n1, a1)) return false;
  if (n1 >= 1) {
    set_text(r.instrument, slice(a1, 1, 4));
    set_text(r.header, header_from_a1(a1));
  }
  if (!read_text_block(lines, 2, n2, a2)) return false;
  if (n2 >= 1) set_text(r.title, slice(a2, 1, 32));
  return true;
}

// Only the text is upper-cased, so the name must be given in capitals; "Px3" in a file then
// matches "PX3".
bool name_has(std::string_view text, std::string_view name) { return text_index(u_case(text), name) > 0; }

// The first four characters of A1 upper-cased, without reading the rest.
bool a1_name_has(const Array1<std::string>& lines, std::string_view name, bool& ok) {
  // The return value tells whether A1 could be read, ok whether the name was found. On false, ok
  // is left untouched.
  int n = 0;
  std::string a1;
  if (!read_text_block(lines, 1, n, a1)) return false;
  ok = n >= 1 && name_has(slice(a1, 1, 4), name);
  return true;
}

void set_temperatures(Powder_Numor_Type& r, int first) {
  // Three values in a row: setpoint, regulated, sample. LQ stores them in the opposite order and
  // does not use this.
  r.t_setpoint = real_at(first);
  r.t_regulated = real_at(first + 1);
  r.t_sample = real_at(first + 2);
}

}  // namespace

void Read_Numor_PX3(std::string_view filename, Powder_Numor_Type& r) {
  // Resetting before the file is opened means that a missing file does not leave the values of an
  // earlier numor in a reused record.
  Init_Powder_Numor(r);
  InstrmData_Error_Flag = false;
  Array1<std::string> lines;
  if (!load_numor_lines(filename, " Problems trying to read the Numor for PX3 Instrument in file ", lines)) return;
  Count_Blocks(lines, lines.size());
  if (!(Block_Counts == PX3_Blocks)) {
    set_instrmdata_error("This numor does not correspond with PX3 Format");
    return;
  }
  Index_Blocks(lines, lines.size());
  std::string a2;
  int n2 = 0;
  if (!read_common_header(lines, r, a2, n2)) return;
  // Needed besides the block counts, which a PX5 file of the second layout also meets. It also
  // catches an empty A1, which leaves the instrument unset.
  if (!name_has(r.instrument, "PX3")) {
    set_instrmdata_error("This numor does not correspond with PX3 Format");
    return;
  }
  if (!read_values_block(lines, Block_I, 1)) return;
  if (N_Block_Ints >= 1) {
    r.principal_angle = int_at(4);
    r.nangles = int_at(5);
    r.nframes = int_at(7);
    r.npixels = int_at(24);
  }
  if (!read_values_block(lines, Block_F, 1)) return;
  if (N_Block_Reals >= 1) {
    set_text(r.scan_type, "2theta");
    r.wavelength = real_at(18);
    set_temperatures(r, 46);
    r.voltmeter = real_at(49);
    r.magnetic_field = real_at(50);
  }
  if (Numor_Header_Only) return;
  // Comes after the header-only return, so a header-only PX3 record has empty arrays. The two
  // extra rows hold time and monitor.
  if (!frames_allocated(r, r.nangles + 2, r.nframes)) return;
  if (!read_values_block(lines, Block_I, 2)) return;
  // An I2 without values ends the read with no error and leaves the arrays as allocated.
  if (N_Block_Ints < 1) return;
  // A frame: monitor, time, the angles, the cells (29 values with 25 cells
  // and two angles).
  const int length = r.npixels + r.nangles + 2;
  // With 4 cells, 2 angles and 3 frames, length is 8 and I2 must hold 24 values. The product with
  // the frames is formed in 64 bits because header values can take it past an int.
  if (static_cast<std::int64_t>(N_Block_Ints) != static_cast<std::int64_t>(r.nframes) * length) {
    set_instrmdata_error("Counts problems in Numor format for PX3 Instrument");
    return;
  }
  // Frames of a negative number of cells or angles have no layout.
  if (r.nframes >= 1 && (r.npixels < 0 || r.nangles < 0)) {
    // Reached only when the totals agree, as with 8 cells, -2 angles and 3 frames: 3 x (8 - 2 + 2)
    // = 24.
    set_instrmdata_error("Counts problems in Numor format for PX3 Instrument: in file " + std::string(trimmed(filename)) +
                         " the header gives " + std::to_string(r.npixels) + " cells and " +
                         std::to_string(r.nangles) + " angles a frame");
    return;
  }
  for (int k = 1; k <= r.nframes; ++k) {
    // Values before frame k: with length 8, frame 2 starts after value 8, so its monitor is value
    // 9, its time 10 and, with two angles, its first cell 13.
    int o = (k - 1) * length;
    // The file has the monitor first and the time second; the rows are the other way round.
    r.frame_values(1, k) = static_cast<float>(Block_Ints(o + 2)) * 0.001f;
    r.frame_values(2, k) = static_cast<float>(Block_Ints(o + 1));
    // The first angle only; the values after it up to the cells are not used.
    if (r.nangles >= 1) r.frame_values(3, k) = static_cast<float>(Block_Ints(o + 3)) * 0.001f;
    for (int p = 1; p <= r.npixels; ++p) r.counts(p, k) = static_cast<float>(Block_Ints(o + r.nangles + 2 + p));
    r.time += r.frame_values(1, k);
    r.monitor += r.frame_values(2, k);
  }
  // Time stays the sum over the frames, while the monitor becomes their mean. Without a frame
  // there is nothing to divide by.
  if (r.nframes > 0) r.monitor /= static_cast<float>(r.nframes);
}

void Read_Numor_PX5(std::string_view filename, Powder_Numor_Type& r) {
  Init_Powder_Numor(r);
  InstrmData_Error_Flag = false;
  Array1<std::string> lines;
  if (!load_numor_lines(filename, " Problems trying to read the Numor for PX5 Instrument in file ", lines)) return;
  Count_Blocks(lines, lines.size());
  int layout = 0;
  // The layout chosen here decides below which header positions are read and which block holds the
  // cells.
  if (Block_Counts == PX5_Blocks_1) layout = 1;
  else if (Block_Counts == PX5_Blocks_2) layout = 2;
  else if (Block_Counts == PX5_Blocks_3) layout = 3;
  if (layout == 0) {
    set_instrmdata_error("This numor does not correspond with PX5 Format");
    return;
  }
  Index_Blocks(lines, lines.size());
  set_text(r.scan_type, "2theta");
  r.nframes = 1;
  std::string a2;
  int n2 = 0;
  if (!read_common_header(lines, r, a2, n2)) return;
  // Needs the run number that read_common_header has just stored.
  r.scan_step = r.numor < 102577 ? 0.2f : 0.1f;
  if (!read_values_block(lines, Block_I, 1)) return;
  if (N_Block_Ints >= 1) {
    // Only layout 1 takes sizes from I1; the other two get npixels from the length of their data
    // block.
    if (layout == 1) {
      r.principal_angle = int_at(4);
      r.nangles = int_at(5);
      r.calc_angle_type = int_at(9);
      r.npixels = int_at(24);
      for (int k = 1; k <= 7; ++k) r.int_params(k) = int_at(24 + k);
    } else {
      r.int_params(1) = int_at(8);
    }
  }
  if (!read_values_block(lines, Block_F, 1)) return;
  if (N_Block_Reals >= 1) {
    r.wavelength = real_at(18);
    if (layout == 3) {
      r.scan_start = real_at(3);
      r.monitor = real_at(1);
      r.time = real_at(2);
      set_temperatures(r, 15);
    } else {
      if (layout == 1) {
        r.scan_start = real_at(7);
        r.voltmeter = real_at(49);
        r.magnetic_field = real_at(50);
      }
      set_temperatures(r, 46);
    }
  }
  if (layout == 1) {
    // Done before the header-only return because time and monitor come from F2 by way of
    // frame_values. A header-only read thus has a counts array of zeros.
    if (!frames_allocated(r, r.nangles + 4, 1)) return;
    r.monitor = 0.0f;
    r.time = 0.0f;
    if (!read_values_block(lines, Block_F, 2)) return;
    if (N_Block_Reals < 1) {
      set_instrmdata_error("Problem reading Time, Monitor, Counts, Angles parameters in Numor:" + run_text(r.numor));
      return;
    }
    const int rows = r.nangles + 4;
    // Time and angles are scaled by 0.001, rows 2 and 3 are kept as they are: 120000, 5000, 77,
    // 15000 becomes 120, 5000, 77, 15. The smaller of the two lengths keeps the loop inside both
    // block and array.
    for (int k = 1; k <= std::min(N_Block_Reals, rows); ++k)
      r.frame_values(k, 1) = (k == 2 || k == 3) ? Block_Reals(k) : Block_Reals(k) * 0.001f;
    // Read through frame_value because a negative number of angles can leave fewer than two rows.
    r.time = frame_value(r, 1, 1);
    r.monitor = frame_value(r, 2, 1);
    if (Numor_Header_Only) return;
    if (!read_values_block(lines, Block_I, 2)) return;
    if (N_Block_Ints != r.npixels) {
      set_instrmdata_error("Problem reading Counts in Numor:" + run_text(r.numor));
      return;
    }
    for (int p = 1; p <= r.npixels; ++p) r.counts(p, 1) = static_cast<float>(Block_Ints(p));
  } else if (layout == 2) {
    if (!read_values_block(lines, Block_I, 2)) return;
    int n = N_Block_Ints;
    if (n >= 1) {
      // The first three values are monitor, time and start angle, the rest cells: 7 values give 4
      // cells. A block of fewer than three values gives 0 cells.
      r.npixels = std::max(n - 3, 0);
      r.monitor = static_cast<float>(int_at(1));
      r.time = static_cast<float>(int_at(2)) * 0.001f;
      r.scan_start = static_cast<float>(int_at(3)) * 0.001f;
      if (!Numor_Header_Only && n - 3 >= 1) {
        // Sized by the values really present in the block, not by a header entry.
        r.counts = Array2<float>(n - 3, 1, 0.0f);
        for (int p = 1; p <= n - 3; ++p) r.counts(p, 1) = static_cast<float>(Block_Ints(3 + p));
      }
    }
  } else {
    if (!read_values_block(lines, Block_F, 2)) return;
    int n = N_Block_Reals;
    if (n >= 1) {
      r.npixels = n;
      if (!Numor_Header_Only) {
        r.counts = Array2<float>(n, 1, 0.0f);
        for (int p = 1; p <= n; ++p) r.counts(p, 1) = Block_Reals(p);
      }
    }
  }
}

void Read_Numor_PX7(std::string_view filename, Powder_Numor_Type& r) {
  Init_Powder_Numor(r);
  InstrmData_Error_Flag = false;
  Array1<std::string> lines;
  if (!load_numor_lines(filename, " Problems trying to read the Numor for PX7 Instrument in file ", lines)) return;
  Count_Blocks(lines, lines.size());
  Index_Blocks(lines, lines.size());
  bool ok = false;
  if (!a1_name_has(lines, "PX7", ok)) return;
  if (!ok) {
    set_instrmdata_error("This numor does not correspond to PX7 Format");
    return;
  }
  std::string a2;
  int n2 = 0;
  if (!read_common_header(lines, r, a2, n2)) return;
  if (n2 >= 1) set_text(r.scan_type, slice(a2, 73, 80));
  if (!read_values_block(lines, Block_I, 1)) return;
  if (N_Block_Ints >= 1) {
    r.principal_angle = int_at(4);
    r.nangles = int_at(5);
    r.nframes = int_at(7);
    r.calc_angle_type = int_at(9);
    r.npixels = int_at(24);
    for (int k = 1; k <= 7; ++k) r.int_params(k) = int_at(24 + k);
  }
  if (!read_values_block(lines, Block_F, 1)) return;
  if (N_Block_Reals >= 1) {
    r.wavelength = real_at(18);
    r.scan_start = real_at(36);
    r.scan_step = real_at(37);
    r.scan_width = real_at(38);
    set_temperatures(r, 46);
    r.voltmeter = real_at(49);
    r.magnetic_field = real_at(50);
  }
  // Must precede the header-only return inside the loop, which comes after the values of frame 1
  // are stored.
  if (!frames_allocated(r, r.nangles + 3, r.nframes)) return;
  r.time = 0.0f;
  r.monitor = 0.0f;
  const int rows = r.nangles + 3;
  for (int k = 1; k <= r.nframes; ++k) {
    // Block 1 of each type is the header, so frame k stands in block k + 1.
    if (!read_values_block(lines, Block_F, k + 1)) return;
    // A frame after the first must hold values, whatever the header says.
    if (N_Block_Reals != rows || (k >= 2 && N_Block_Reals < 1)) {
      set_instrmdata_error("Problem reading Time, Monitor, Counts, Angles parameters in Frame: " + std::to_string(k) +
                           " Numor:" + run_text(r.numor));
      return;
    }
    for (int i = 1; i <= rows; ++i)
      r.frame_values(i, k) = (i == 2 || i == 3) ? Block_Reals(i) : Block_Reals(i) * 0.001f;
    // Added before the cells are checked: if the cells of frame 2 fail, the monitor is left as the
    // sum of both frames.
    r.time += frame_value(r, 1, k);
    r.monitor += frame_value(r, 2, k);
    // Leaves during frame 1, so time and monitor are those of that frame and no mean is taken.
    if (Numor_Header_Only) return;
    if (!read_values_block(lines, Block_I, k + 1)) return;
    if (N_Block_Ints != r.npixels) {
      set_instrmdata_error("Problem reading Counts in Frame: " + std::to_string(k));
      return;
    }
    for (int p = 1; p <= r.npixels; ++p) r.counts(p, k) = static_cast<float>(Block_Ints(p));
  }
  // No frame: the monitor stays 0 rather than 0/0.
  if (r.nframes > 0) r.monitor /= static_cast<float>(r.nframes);
}

void Read_Numor_LQ(std::string_view filename, Powder_Numor_Type& r) {
  Init_Powder_Numor(r);
  InstrmData_Error_Flag = false;
  Array1<std::string> lines;
  if (!load_numor_lines(filename, " Problems trying to read the Numor for LQ Instrument in file ", lines)) return;
  Count_Blocks(lines, lines.size());
  Index_Blocks(lines, lines.size());
  bool ok = false;
  if (!a1_name_has(lines, "LQ", ok)) return;
  if (!ok) {
    set_instrmdata_error("This numor does not correspond with LQ Format");
    return;
  }
  r.nframes = 9;
  r.npixels = 64;
  // The sizes are fixed, so the arrays exist, filled with zeros, even in a header-only read.
  r.counts = Array2<float>(64, 9, 0.0f);
  r.frame_values = Array2<float>(12, 9, 0.0f);
  std::string a2;
  int n2 = 0;
  if (!read_common_header(lines, r, a2, n2)) return;
  set_text(r.instrument, u_case(r.instrument));
  // Drops the title taken from the first 32 characters of A2; LQ looks for it between two words
  // instead.
  set_text(r.title, "");
  if (n2 >= 1) {
    int i = text_index(a2, "Title");
    int j = text_index(a2, "Subtitle");
    if (i >= 1) {
      // In "Title: LaB6 powder   Subtitle: none" the words start at 1 and 22, so characters 6 to
      // 21 are cut out. Without "Subtitle" j is 0, the cut is empty and the title stays blank.
      std::string u = adjustl(slice(a2, i + 5, j - 1));
      int c = text_index(u, ":");
      // Taken from just after the colon, so the blank that follows it stays: " LaB6 powder".
      // Without a colon the title stays blank.
      if (c > 0) set_text(r.title, trimmed(std::string_view(u).substr(static_cast<size_t>(c))));
    }
    set_text(r.scan_type, "2Theta");
  }
  if (!read_values_block(lines, Block_F, 1)) return;
  if (N_Block_Reals >= 1) {
    r.monitor = real_at(1);
    r.time = real_at(2);
    r.wavelength = real_at(5);
    r.scan_start = real_at(12);
    // F1 has the monitor first and the time second; the rows are swapped to agree with the other
    // instruments. Only column 1 is filled.
    r.frame_values(1, 1) = real_at(2);
    r.frame_values(2, 1) = real_at(1);
    r.frame_values(3, 1) = real_at(11);
    for (int g = 1; g <= 9; ++g) r.frame_values(3 + g, 1) = real_at(30 + g);
  }
  if (!read_values_block(lines, Block_F, 2)) return;
  if (N_Block_Reals >= 1) {
    r.t_sample = real_at(1);
    r.t_regulated = real_at(2);
    r.t_setpoint = real_at(3);
  }
  if (Numor_Header_Only) return;
  for (int g = 1; g <= 9; ++g) {
    if (!read_values_block(lines, Block_I, g)) return;
    // Each group is checked before it is copied, so a failure in group 3 leaves groups 1 and 2
    // filled and the rest zero.
    if (N_Block_Ints != 64) {
      set_instrmdata_error("Problem reading Counts for Detector " + std::to_string(g) + " for LQ Instrument");
      return;
    }
    for (int p = 1; p <= 64; ++p) r.counts(p, g) = static_cast<float>(Block_Ints(p));
  }
}

}  // namespace korv
