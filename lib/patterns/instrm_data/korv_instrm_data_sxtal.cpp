#include "korv_instrm_data_sxtal.h"

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <new>
#include <stdexcept>
#include <vector>

#include "korv_instrm_data_blocks.h"
#include "korv_instrm_data_internal.h"
#include "korv_instrm_data_numors.h"
#include "korv_io_format.h"
#include "korv_io_units.h"
#include "korv_os.h"
#include "korv_text.h"

namespace korv {

using namespace instrm_detail;

namespace {

// The instrument name stands in A1(1:4) as a word of its own.
bool a1_names(std::string_view a1, std::string_view name) { return trimmed(adjustl(slice(a1, 1, 4))) == name; }

// A frame number of the messages: written I5, taken without blanks.
std::string frame_text(int k) {
  const std::string field = adjustl(io::fmt("(i5)", k));
  return std::string(trimmed(field));
}

std::string frame_error(int k, int numor) {
  return "Problem reading Time, Monitor, Counts, Angles parameters in the Frame: " + frame_text(k) +
         ", Numor:" + run_text(numor);
}

// The integer header fields of I1 (read into the block buffers).
void store_i1(SXTAL_Numor_Type& r) {
  r.principal_angle = int_at(4);
  r.nangles = int_at(5);
  r.nframes = int_at(7);
  r.calc_angle_type = int_at(9);
  r.npixels = int_at(24);
  for (int k = 1; k <= 7; ++k) r.int_params(k) = int_at(24 + k);
}

// The real header fields of F1 (read into the block buffers).
void store_f1(SXTAL_Numor_Type& r) {
  for (int i = 1; i <= 3; ++i) {
    r.hkl_min(i) = real_at(i);
    r.hkl_max(i) = real_at(21 + i);
    r.delta_hkl(i) = real_at(24 + i);
    for (int j = 1; j <= 3; ++j) r.ub(i, j) = real_at(9 + 3 * (i - 1) + (j - 1));
  }
  r.phi = real_at(4);
  r.chi = real_at(5);
  r.omega = real_at(6);
  r.gamma = real_at(7);
  r.psi = real_at(8);
  r.wavelength = real_at(18);
  r.f_value_30 = real_at(30);
  r.scan_start = real_at(36);
  r.scan_step = real_at(37);
  r.scan_width = real_at(38);
  r.preset = real_at(39);
  r.coupling_factor = real_at(43);
  r.t_setpoint = real_at(46);
  r.t_regulated = real_at(47);
  r.t_sample = real_at(48);
  r.voltmeter = real_at(49);
  r.magnetic_field = real_at(50);
}

// R1, A1, A2, I1, F1 of a header held as lines (indexed).  detector: SCL and
// SCM refuse a point-detector run.  Returns false with the error set.
bool read_sxtal_header(const Array1<std::string>& lines, SXTAL_Numor_Type& r, bool q_scan_when_blank,
                       std::string_view detector_instrument) {
  if (!read_run_number(lines, r.numor)) return false;
  int n = 0;
  std::string a;
  if (!read_text_block(lines, 1, n, a)) return false;
  if (n >= 1) {
    set_text(r.instrument, slice(a, 1, 4));
    set_text(r.header, header_from_a1(a));
  }
  if (!read_text_block(lines, 2, n, a)) return false;
  if (n >= 1) {
    set_text(r.title, slice(a, 1, 32));
    set_text(r.scan_type, slice(a, 73, 80));
    if (q_scan_when_blank && len_trim(r.scan_type) == 0) set_text(r.scan_type, "q-scan");
  }
  if (!read_values_block(lines, Block_I, 1)) return false;
  if (N_Block_Ints >= 1) {
    if (!detector_instrument.empty() && int_at(2) != 2) {
      set_instrmdata_error("This numor was made using Point detector in the " + std::string(detector_instrument) +
                           " Instrument");
      return false;
    }
    store_i1(r);
  }
  if (!read_values_block(lines, Block_F, 1)) return false;
  if (N_Block_Reals >= 1) store_f1(r);
  return true;
}


// Column k of frame_values from the F values in the block buffer.
void store_frame_values(SXTAL_Numor_Type& r, int column) {
  int rows = r.frame_values.rows();
  for (int i = 1; i <= std::min(N_Block_Reals, rows); ++i)
    r.frame_values(i, column) = (i == 2 || i == 3) ? Block_Reals(i) : Block_Reals(i) * 0.001f;
}

enum class Sxtal_Kind { SC, SCL, SCM };

void read_area_numor(std::string_view filename, SXTAL_Numor_Type& r, Sxtal_Kind kind) {
  const std::string name = kind == Sxtal_Kind::SC ? "SC" : (kind == Sxtal_Kind::SCL ? "SCL" : "SCM");
  Init_SXTAL_Numor(r);
  InstrmData_Error_Flag = false;
  Array1<std::string> lines;
  if (!load_numor_lines(filename, " Problems trying to read the Numor for " + name + " Instrument in file ", lines))
    return;
  Count_Blocks(lines, lines.size());
  Index_Blocks(lines, lines.size());
  int n = 0;
  std::string a1;
  if (!read_text_block(lines, 1, n, a1)) return;
  if (n < 1 || !a1_names(a1, name)) {
    set_instrmdata_error("This numor does not correspond with " + name + " Format");
    return;
  }
  if (!read_sxtal_header(lines, r, true, kind == Sxtal_Kind::SC ? "" : name)) return;
  if (Numor_Header_Only) return;
  if (!frames_allocated(r, r.nangles + 3, r.nframes)) return;
  bool q_scan = false;
  for (int k = 1; k <= r.nframes; ++k) {
    if (!read_values_block(lines, Block_F, k + 1)) return;
    int m = N_Block_Reals;
    if (kind == Sxtal_Kind::SCM) {
      if (m != r.nangles + 3) {
        set_instrmdata_error(frame_error(k, r.numor));
        return;
      }
      store_frame_values(r, k);
    } else if (m >= 1 && m <= 3) {
      set_instrmdata_error(frame_error(k, r.numor));
      return;
    } else if (m >= 4) {
      store_frame_values(r, k);
      if (m >= 6) q_scan = true;
    }
    if (!read_values_block(lines, Block_I, k + 1)) return;
    if (N_Block_Ints != r.npixels) {
      set_instrmdata_error("Problem reading Counts in the Frame: " + frame_text(k));
      return;
    }
    for (int p = 1; p <= r.npixels; ++p) r.counts(p, k) = static_cast<float>(Block_Ints(p));
  }
  if (q_scan) set_text(r.scan_type, "q-scan");
}

// The one file the M3P reader keeps open, with the byte offsets of the frame
// starts found so far (frame_start[j - 1] is frame j).
struct M3P_File {
  std::ifstream in;
  std::string path;
  int header_lines = 0;
  int frame_lines = 0;
  std::vector<std::streamoff> frame_start;
};

M3P_File& m3p_file() {
  static M3P_File f;
  return f;
}

bool next_line(std::ifstream& in, std::string& line) {
  if (io::get_line(in, line) != io::io_ok) return false;  // the end, or a line no numor holds
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return true;
}

// Opens path (closing another file first) and finds the start of frame 1
// after header_lines lines.  False when the file cannot be read that far.
bool open_m3p(const std::string& path, int header_lines, int frame_lines) {
  M3P_File& f = m3p_file();
  if (f.in.is_open() && f.path == path && f.header_lines == header_lines && !f.frame_start.empty()) {
    f.frame_lines = frame_lines;
    return true;
  }
  Close_Numor_M3P();
  f.in.open(path, std::ios::binary);
  if (!f.in) return false;
  f.path = path;
  f.header_lines = header_lines;
  f.frame_lines = frame_lines;
  std::string line;
  for (int i = 0; i < header_lines; ++i)
    if (!next_line(f.in, line)) return false;
  f.frame_start.push_back(f.in.tellg());
  return true;
}

// Positions the file at frame t, recording the starts of the frames passed.
bool seek_frame(int t) {
  M3P_File& f = m3p_file();
  f.in.clear();
  std::string line;
  while (static_cast<int>(f.frame_start.size()) < t) {
    f.in.seekg(f.frame_start.back());
    for (int i = 0; i < f.frame_lines; ++i)
      if (!next_line(f.in, line)) return false;
    f.frame_start.push_back(f.in.tellg());
  }
  f.in.clear();
  f.in.seekg(f.frame_start[static_cast<size_t>(t - 1)]);
  return static_cast<bool>(f.in);
}

// The header of an M3P numor; false with the error set (filename cleared).
bool read_m3p_header(const std::string& path, SXTAL_Numor_Type& r) {
  Init_SXTAL_Numor(r);
  init_err_instrmdata();
  r.header_lines = 0;
  r.frame_lines = 1;
  auto fail = [&](std::string_view message) {
    set_instrmdata_error(message);
    r.filename = std::string(Numor_Filename_Length, ' ');
    return false;
  };
  if (instrm_detail::refused_input(path)) {
    r.filename = std::string(Numor_Filename_Length, ' ');
    return false;
  }
  std::ifstream in(path, std::ios::binary);
  if (!in) return fail(" The file " + path + " does not exist.");
  std::vector<std::string> header;
  std::string line;
  bool found = false;
  while (next_line(in, line)) {
    if (Block_Header_Kind(line) == Block_S) {
      found = true;
      break;
    }
    header.push_back(line);
  }
  // Ended before its end of file: a line longer than the suite reads (a
  // file of no text).
  if (!found && !in.eof()) return fail(" The file " + path + " cannot be read: " + io::iostat_text(io::io_record_too_long));
  r.header_lines = static_cast<int>(header.size());
  if (r.header_lines == 0) return fail(" " + path + " has no header.");
  if (found)
    while (next_line(in, line) && Block_Header_Kind(line) != Block_S) ++r.frame_lines;
  if (r.frame_lines == 1) return fail(" " + path + " has no frame.");
  set_text(r.filename, path);
  Array1<std::string> lines(r.header_lines);
  for (int i = 1; i <= r.header_lines; ++i) {
    lines(i) = fixed_text(header[static_cast<size_t>(i - 1)], Numor_Line_Length);
  }
  Count_Blocks(lines, lines.size());
  Index_Blocks(lines, lines.size());
  int n = 0;
  std::string a1;
  if (!read_text_block(lines, 1, n, a1)) return fail(std::string(trimmed(InstrmData_Error_Message)));
  if (n < 1 || text_index(slice(a1, 1, 4), "M3P") == 0) return fail("This numor does not match with M3P Format");
  if (!read_sxtal_header(lines, r, false, "")) return fail(std::string(trimmed(InstrmData_Error_Message)));
  return true;
}

}  // namespace

void Read_Numor_SC(std::string_view filename, SXTAL_Numor_Type& numor) { read_area_numor(filename, numor, Sxtal_Kind::SC); }
void Read_Numor_SCL(std::string_view filename, SXTAL_Numor_Type& numor) { read_area_numor(filename, numor, Sxtal_Kind::SCL); }
void Read_Numor_SCM(std::string_view filename, SXTAL_Numor_Type& numor) { read_area_numor(filename, numor, Sxtal_Kind::SCM); }

void Close_Numor_M3P() {
  M3P_File& f = m3p_file();
  if (f.in.is_open()) f.in.close();
  f.in.clear();
  f.path.clear();
  f.header_lines = 0;
  f.frame_lines = 0;
  f.frame_start.clear();
}

// The flag is cleared with the header: a call with the path of the record
// read last leaves it as the earlier call did until a block is read.
void Read_Numor_M3P(std::string_view filename, SXTAL_Numor_Type& r, const Array1<int>* frames) {
  const std::string path(trimmed(filename));
  std::error_code ec;
  if (path.empty() || !std::filesystem::exists(path, ec)) {
    set_instrmdata_error(" The file " + path + " does not exist.");
    return;
  }
  // The reader keeps the file open and seeks its frames: a device or a pipe
  // will not do.
  if (instrm_detail::refused_input(path)) return;
  if (path != trimmed(r.filename) && !read_m3p_header(path, r)) return;
  if (Numor_Header_Only) return;

  r.selected_frames = Array1<int>();
  std::vector<int> chosen;
  if (frames == nullptr) {
    for (int j = 1; j <= r.nframes; ++j) chosen.push_back(j);
  } else {
    for (int v : *frames)
      if (v >= 1 && v <= r.nframes) chosen.push_back(v);
  }
  if (chosen.empty()) {
    set_instrmdata_error(" Invalid frames selection.");
    return;
  }
  const int n = static_cast<int>(chosen.size());
  r.selected_frames = Array1<int>(n);
  for (int i = 1; i <= n; ++i) r.selected_frames(i) = chosen[static_cast<size_t>(i - 1)];
  if (!open_m3p(path, r.header_lines, r.frame_lines)) {
    set_instrmdata_error(frame_error(chosen[0], r.numor));
    return;
  }
  if (!frames_allocated(r, r.nangles + 3, n)) return;

  M3P_File& f = m3p_file();
  Array1<std::string> lines(r.frame_lines, std::string(Numor_Line_Length, ' '));
  std::string line;
  for (int i = 1; i <= n; ++i) {
    int t = r.selected_frames(i);
    bool read = seek_frame(t);
    for (int l = 1; read && l <= r.frame_lines; ++l) {
      read = next_line(f.in, line);
      if (read) lines(l) = fixed_text(line, Numor_Line_Length);
    }
    if (!read) {
      set_instrmdata_error(frame_error(t, r.numor));
      return;
    }
    Count_Blocks(lines, lines.size());
    Index_Blocks(lines, lines.size());
    if (!read_values_block(lines, Block_F, 1)) return;
    if (N_Block_Reals < 1 || N_Block_Reals != r.nangles + 3) {
      set_instrmdata_error(frame_error(t, r.numor));
      return;
    }
    store_frame_values(r, i);
    if (!read_values_block(lines, Block_I, 1)) return;
    if (N_Block_Ints != r.npixels) {
      set_instrmdata_error("Problem reading Counts in the Frame: " + frame_text(t));
      return;
    }
    for (int p = 1; p <= r.npixels; ++p) r.counts(p, i) = static_cast<float>(Block_Ints(p));
  }
}

}  // namespace korv
