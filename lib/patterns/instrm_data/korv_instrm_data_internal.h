// Helpers shared by the numor readers of korv_instrm_data: the numor file as
// lines, blocks read by kind and ordinal, header values by position.
#pragma once

#include <algorithm>
#include <cstdint>
#include <new>
#include <stdexcept>
#include <string>
#include <string_view>

#include "korv_arrays.h"
#include "korv_instrm_data_records.h"

namespace korv::instrm_detail {

// Width of the lines of a numor file.
inline constexpr int Numor_Line_Length = 80;

// True, with the error " The file <name> cannot be read: <why>", when name
// is there but no file to read (a device, a FIFO, a folder:
// io::input_file_refusal); checked before a reader opens it.
bool refused_input(const std::string& name);

// lines = the lines of the file, each cut or padded to 80 characters.  A
// file that is no regular file is refused (refused_input); a missing or
// empty file gives no lines and "what" + the trimmed path as the error; a
// line with text past column 80 is an error naming it.  Returns false on
// each.
bool load_numor_lines(std::string_view path, std::string_view what, Array1<std::string>& lines);

// First and last line of the ordinal-th block of a kind in Block_Index, 0
// when the file has no such block.
int block_first(int kind, int ordinal);
int block_last(int kind, int ordinal);

// Reads the ordinal-th F, I or J block into the block buffers.  A block the
// file does not hold reads as empty with the block reader's " A bad Block
// X-Type has been found" set, and the numor reader goes on: the next block
// reader clears the flag again, so after a reader only the last block read
// shows.  A block that is there but cannot be read leaves the block
// reader's error set and returns false.
bool read_values_block(const Array1<std::string>& lines, int kind, int ordinal);

// The ordinal-th A block: nchars and its first 80 characters.  Same rules.
bool read_text_block(const Array1<std::string>& lines, int ordinal, int& nchars, std::string& text80);

// Field 1 of the count line of R1 (0 when there is none).  Same rules.
bool read_run_number(const Array1<std::string>& lines, int& numor);

// Header values by 1-based position; past the block's end they read 0.
inline float real_at(int k) { return k >= 1 && k <= N_Block_Reals ? Block_Reals(k) : 0.0f; }
inline int int_at(int k) { return k >= 1 && k <= N_Block_Ints ? Block_Ints(k) : 0; }

// Frame arrays of a powder or single-crystal numor: counts(npixels, frames)
// and frame_values(rows, frames), cleared, a negative extent counting as 0.
template <class Numor>
void allocate_frames(Numor& r, int rows, int frames) {
  r.counts = Array2<float>(std::max(r.npixels, 0), std::max(frames, 0), 0.0f);
  r.frame_values = Array2<float>(std::max(rows, 0), std::max(frames, 0), 0.0f);
}

// The run number as six digits with leading zeros.
std::string run_text(int numor);

// The frame arrays of a header's sizes (a negative size counts as 0); false,
// with the error pair, when they would pass the machine's memory.
bool frames_fit_memory(std::int64_t cells);  // cells floats within the memory
template <class Numor>
bool frames_allocated(Numor& r, int rows, int frames) {
  const std::int64_t cells =
      (static_cast<std::int64_t>(std::max(r.npixels, 0)) + std::max(rows, 0)) * std::max(frames, 0);
  bool ok = frames_fit_memory(cells);
  if (ok) {
    try {
      allocate_frames(r, rows, frames);
    } catch (const std::bad_alloc&) {
      ok = false;
    } catch (const std::length_error&) {
      ok = false;
    }
  }
  if (ok) return true;
  r.counts = Array2<float>();
  r.frame_values = Array2<float>();
  set_instrmdata_error(" The sizes in the header of Numor:" + run_text(r.numor) +
                       " cannot be allocated: not enough memory (pixels " + std::to_string(r.npixels) + ", angles " +
                       std::to_string(r.nangles) + ", frames " + std::to_string(frames) + ")");
  return false;
}

// The header text of a run from its A1 text: columns 5-14, three blanks,
// columns 15-32.
std::string header_from_a1(std::string_view a1);

}  // namespace korv::instrm_detail
