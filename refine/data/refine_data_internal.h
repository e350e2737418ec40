// Shared helpers of the data readers: the lines of the open data file with
// a cursor, free-format and fixed-column number readers, listing lines and
// the stops.  Used by the sources of refine/data only.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "korv_arrays.h"
#include "korv_io_units.h"
#include "refine_job_model.h"

namespace refine::data {

namespace io = korv::io;

// The lines of the open data file (line ends removed) and the next to read.
struct Data_File_Text {
  std::vector<std::string> lines;
  std::size_t next = 0;
  std::string name;
  bool open = false;
};
extern Data_File_Text File;

inline constexpr int Data_Unit = 4;
inline constexpr int Listing_Unit = 7;
inline constexpr int Summary_Unit = 8;
inline constexpr int Rpa_Unit = 2;

inline constexpr std::string_view Intensity_Error = " Error on Intensity file, check your instr parameter! ";
inline constexpr std::string_view Interrupted = " Program interrupted";

// The next line: io_ok or io_end (line untouched).
int next_line(std::string_view& line);
// Steps back one line (no effect at the start).
void back_line();
void rewind_file();
// 1-based number of the line read last.
int line_number();

// Free format: the values of text separated by blanks, tabs or commas; a
// slash ends the list.  read_reals reads n values (io_end when fewer are
// there, io_bad_value on a malformed one; the values before it are kept).
int read_reals(std::string_view text, float* v, int n);
int read_real(std::string_view text, float& v);
int read_int(std::string_view text, int& v);
// n values over as many lines as they need, from the next line on; store(k, v)
// takes value k (1-based).
template <class Store>
int read_reals_lines(int n, Store&& store);

// Fixed columns: the field of width w at column col (1-based; past the end
// of the line it reads as blanks), Fortran F and I input (blanks ignored,
// all blank is 0, d implied decimals without a point).
int fixed_real(std::string_view line, int col, int w, int d, float& v);
int fixed_int(std::string_view line, int col, int w, int& v);
// A real as an int: truncated toward zero, clamped to the int range (0 for NaN).
int to_int(float v);
// A double as a float (beyond the float range: an infinity).
float to_float(double v);

// Texts.
bool begins(std::string_view s, std::string_view w);
std::string_view trim(std::string_view s);
std::string_view left_adjusted(std::string_view s);
// The part of s from column i to column j (1-based, both ends clipped).
std::string_view columns(std::string_view s, int i, int j);
// 1-based position of w in s, 0 when absent.
int position(std::string_view s, std::string_view w);
std::string lower(std::string_view s);

// Output.
void listing(std::string_view line);
void summary(std::string_view line);
// Shows the text on the screen.
void screen(std::string_view line);

// Ends the run: closes the data file, shows msg in the stop box.
[[noreturn]] void stop(std::string_view msg);
// The same after a screen and listing line naming the file and the line read last.
[[noreturn]] void stop_at_line(std::string_view msg);
// " Program interrupted" after the screen lines given.
[[noreturn]] void interrupted(std::string_view why);
// Listing and screen line naming the file and the line read last, for data
// that the reading left out.
void report_at_line(std::string_view what);

// Stops, naming the file and the line read last, when fewer points were
// read than the header or the range of the file promises.
void check_point_count(int promised, int read);
// Stops, naming the file and the line read last, on a value that is not a
// finite number (NaN, an infinity, beyond the single-precision range).
void check_finite(float v, std::string_view text);

// Point-count check: stops with " Too many points " when npts > MaxPOINT.
void check_points(int npts);
int max_point();
// The points the point arrays hold now (they grow as points are stored).
int point_capacity();
// INT of (thmax - thmin)/step + add, -1 when that is no finite count.
int count_from_range(float thmin, float step, float thmax, float add);

// The DATT record on the .rpa file when Rpa >= 1.
void write_datt(int p, int bank);

// The pattern record and its columns.
Refine_Pattern_Type& pattern(int p);
float& TXV(int i, int p);
float& Y(int i, int p);
float& VAR(int i, int p);
int& IWW(int i, int p);
float& YC(int i, int p);
float& BK(int i, int p);

// The layouts of Read_Intensity_Data.
void read_free_format(int p);       // 0
void read_step_counters(int p);     // 1
void read_fixed_400(int p);         // 2
void read_multi_counter(int p);     // 3
void read_sigma_pairs(int p);       // 4
void read_merged_scans(int p);      // -4
void read_heading_list(int p);      // 5
void read_monitor_steps(int p);     // 6
void read_triplets(int p);          // 7
void read_sigma_block(int p);       // 8
void read_xy_sigma(int p);          // 10
void read_variable_time(int p);     // 11, -11
void read_panalytical(int p);       // 13
void read_tof_banks(int p);         // 14, -14

template <class Store>
int read_reals_lines(int n, Store&& store) {
  int k = 0;
  while (k < n) {
    std::string_view line;
    if (next_line(line) != 0) return -1;
    std::size_t i = 0;
    const std::size_t L = line.size();
    while (k < n) {
      while (i < L && (line[i] == ' ' || line[i] == '\t' || line[i] == ',' || line[i] == '\r')) ++i;
      if (i >= L) break;
      if (line[i] == '/') return 0;
      std::size_t j = i;
      while (j < L && line[j] != ' ' && line[j] != '\t' && line[j] != ',' && line[j] != '/' && line[j] != '\r') ++j;
      float v = 0.0f;
      if (read_real(line.substr(i, j - i), v) != 0) return 10;
      store(++k, v);
      i = j;
    }
  }
  return 0;
}

}  // namespace refine::data
