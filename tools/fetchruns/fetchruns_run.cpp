#include "fetchruns_run.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <iostream>
#include <optional>
#include <utility>

#include "fetchruns_grid.h"
#include "fetchruns_instructions.h"
#include "fetchruns_px7.h"
#include "korv_diffraction_patterns.h"
#include "korv_diffraction_patterns_writers.h"
#include "korv_instrm_data_calibration.h"
#include "korv_instrm_data_entry.h"
#include "korv_instrm_data_instrument.h"
#include "korv_instrm_data_location.h"
#include "korv_instrm_data_records.h"
#include "korv_instrm_data_summation.h"
#include "korv_io_replace.h"
#include "korv_io_units.h"
#include "korv_messages.h"
#include "korv_os.h"
#include "korv_sxtal_geometry_detectors.h"

namespace fetchruns {

namespace {

std::string trim(const std::string& s) {
  const auto b = s.find_first_not_of(" \t\r\n");
  if (b == std::string::npos) return "";
  const auto e = s.find_last_not_of(" \t\r\n");
  return s.substr(b, e - b + 1);
}

std::string upper(std::string s) {
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

std::string six_digits(int numor) {
  char b[32];
  std::snprintf(b, sizeof b, "%06d", numor);
  return b;
}

double cpu_seconds() { return static_cast<double>(std::clock()) / CLOCKS_PER_SEC; }

constexpr const char* Log_Name = "fetchruns.log";

// State of one run of the program.  The log and the information file are
// kept as texts and written whole at the end, over older ones only then.
struct Run_State {
  std::string log;
  bool log_wanted = false;  // once an instruction has been read
  std::string info;
  bool info_open = false;
  std::string info_name;
  std::vector<std::string> inputs;  // the instruction file, the calibration and UB files
  int instructions_done = 0;
  bool failed = false;
  bool ended = false;
  double t0 = 0.0;
  Retrieval_Settings settings;
  korv::Diffraction_Pattern pattern;
  PX7_Tables px7;
};

void log_line(Run_State& r, const std::string& text) { r.log += text + "\n"; }

void screen(const std::string& text) {
  std::printf("%s\n", text.c_str());
  std::fflush(stdout);
}

// Writes the prompt, waits for a line (or the end of input) and gives the
// status the program ends with.
int wait_enter_key(int status) {
  std::fflush(stdout);
  korv::Wait_Enter_Key(false);
  return status;
}

// Writes a whole file over an older one; false after a message.
bool write_whole(const std::string& name, const std::string& text) {
  std::string reason;
  if (korv::io::write_file_replacing(name, text, reason)) return true;
  korv::Error_Message("The file is not written: " + reason);
  return false;
}

// True (after a message) when name is one of the files the run reads.
bool named_like_an_input(const Run_State& r, const std::string& name) {
  for (const std::string& in : r.inputs)
    if (!in.empty() && korv::io::same_file(in, name)) {
      korv::Error_Message("The file " + name + " is named like a file the run reads: refused, nothing written");
      return true;
    }
  return false;
}

// The information file written whole; false after a message.
bool write_info(Run_State& r) {
  if (!r.info_open) return true;
  r.info_open = false;
  return write_whole(r.info_name, r.info);
}

int end_run(Run_State& r, int status) {
  r.ended = true;
  if (!write_info(r)) status = 1;
  if (r.log_wanted && !write_whole(Log_Name, r.log)) status = 1;
  return wait_enter_key(status);
}

// Extracts dir/NNNNNN.Z into the current folder with the archiver; false
// (after a message) when the archiver could not be started or failed.
bool extract_numor(Run_State& r, const std::string& compressed) {
  // The archiver's messages in a file of the current folder that no other
  // file is named like.
  std::string out = "fetchruns_archiver.out";
  for (int i = 1; korv::os::file_size(out) >= 0; ++i) out = "fetchruns_archiver" + std::to_string(i) + ".out";
  const korv::os::ProcessResult res =
      korv::os::start_process_to_file({"7z", "e", "-y", compressed}, out, korv::os::process_wait);
  std::ifstream in(out);
  std::string line;
  while (std::getline(in, line)) log_line(r, "   " + line);
  in.close();
  korv::os::delete_file(out);
  if (!res.started) {
    korv::Error_Message("The archiver 7z could not be started for " + compressed + ": " + res.error);
    return false;
  }
  if (res.exit_code != 0) {
    korv::Error_Message("The archiver 7z failed (status " + std::to_string(res.exit_code) + ") on " + compressed);
    return false;
  }
  return true;
}

void write_info_header(Run_State& r, int lowest, int highest) {
  const Retrieval_Settings& s = r.settings;
  std::string head = "  INFORMATION ABOUT NUMORS " + six_digits(lowest) + " TO " + six_digits(highest);
  size_t rule = 62;
  // The instrument in capitals after the cycle and year, else as given.
  std::string from = trim(s.instrument);
  if (s.year_cycle_valid) {
    head += " OF CYCLE" + six_digits(s.cycle) + " AND YEAR " + six_digits(s.year);
    rule = 67;
    from = upper(from);
  }
  head += " FROM " + from;
  r.info += head + "\n  " + std::string(rule, '=') + "\n \n";
  const char* columns =
      s.powder ? "   Numor             Title                          Header                  Time(sec.)  Monitor    Tset"
                 "    Treg  Tsample  Wavelength"
               : "   Numor          Title                                  Header                 Hmin    Kmin    Lmin"
                 "      Hmax    Kmax    Lmax      Tset    Treg  Tsample   Wavelength";
  r.info += std::string(columns) + "\n";
  screen(columns);
}

void write_info_line(Run_State& r, const korv::Powder_Numor_Type& p, int numor, bool ok) {
  char b[512];
  const std::string title = korv::fixed_text(p.title, 32), header = korv::fixed_text(p.header, 32);
  if (ok)
    std::snprintf(b, sizeof b, "%8d  %s  %s%8.2f%12.1f%8.2f%8.2f%8.2f%12.5f", numor, title.c_str(), header.c_str(),
                  p.time, p.monitor, p.t_setpoint, p.t_regulated, p.t_sample, p.wavelength);
  else
    std::snprintf(b, sizeof b, "%8d  %s  %s", numor, title.c_str(), header.c_str());
  r.info += std::string(b) + "\n";
  screen(b);
}

// The blocks as ascending, disjoint ranges (overlapping ones merged), so
// that each numor is visited once and nothing is stored per numor.
std::vector<std::pair<int, int>> numor_ranges(const Retrieval_Settings& s) {
  std::vector<std::pair<int, int>> blocks;
  for (int b = 1; b <= s.nblocks; ++b) blocks.emplace_back(s.block_first[b], s.block_last[b]);
  std::sort(blocks.begin(), blocks.end());
  std::vector<std::pair<int, int>> merged;
  for (const auto& blk : blocks) {
    if (!merged.empty() && blk.first <= merged.back().second) merged.back().second = std::max(merged.back().second, blk.second);
    else merged.push_back(blk);
  }
  return merged;
}

void add_zero_shift(korv::Diffraction_Pattern& p, float shift) {
  if (shift == 0.0f) return;
  for (int i = 1; i <= p.x.size(); ++i) p.x(i) += shift;
}

// One group summed into r.pattern; false after a message when it failed.
bool sum_group(Run_State& r, korv::Array1<korv::Powder_Numor_Type>& numors, int n, korv::Array1<bool>& active) {
  const Retrieval_Settings& s = r.settings;
  const std::string inst = upper(trim(s.instrument));
  korv::Detector_Calibration_Type calibration;
  bool calibrated = false;
  if (!trim(s.calibration_file).empty()) {
    korv::Load_Calibration_File(s.calibration_file, inst, calibration);
    if (korv::InstrmData_Error_Flag) {
      // A calibration asked for and not read: its message, and the group
      // goes on without it (the run then ends with errors).
      const std::string m = trim(korv::InstrmData_Error_Message) + ": " + trim(s.calibration_file);
      korv::Error_Message(m);
      log_line(r, " => Message Error: " + m);
      r.failed = true;
    } else {
      calibrated = true;
      if (inst == "PX5" || inst == "PX9") {
        screen(" => Calibration file: " + s.calibration_file);
        log_line(r, "");
        log_line(r, " => Calibration file: " + s.calibration_file);
      }
    }
  }
  const korv::Detector_Calibration_Type* cal = calibrated ? &calibration : nullptr;
  std::optional<float> norm;
  korv::InstrmData_Error_Flag = false;
  if (inst == "PX5" || inst == "PX9") {
    if (s.norm_value > 0.01f) norm = s.signed_norm;
    korv::Sum_Numors_List(numors, n, active, r.pattern, norm, std::nullopt, cal, calibrated && s.use_cal_angles,
                          calibrated && !s.use_cal_angles && s.permute_alphas);
  } else if (inst == "PX3" || inst == "LQ") {
    if (s.norm_value > 0.01f) norm = s.norm_value;
    std::optional<int> bank;
    if (inst == "LQ" && s.single_detector > 0) bank = s.single_detector;
    korv::Sum_Numors_List(numors, n, active, r.pattern, norm, bank, cal);
  } else if (inst == "PX7") {
    std::string reason;
    if (calibrated && !Write_PX7_Calibration_Image(calibration, "calib_px7.bin", reason)) {
      korv::Error_Message("The file is not written: " + reason);
      r.failed = true;
    }
    if (s.norm_value > 0.01f) norm = s.norm_value;
    const double t = cpu_seconds();
    int c1 = 0, c2 = 0;
    Build_PX7_Image(numors, n, active, s.excluded_detectors, r.pattern, norm, s.percentage, cal, r.px7, "px7.bin", c1,
                    c2);
    if (!korv::InstrmData_Error_Flag) {
      char b[128];
      std::snprintf(b, sizeof b, " => Vertical Integration between cells: %4d%4d", c1, c2);
      screen(b);
      std::snprintf(b, sizeof b, " => CPU-time for calculating and writing image and diff-pat: %8.2f seconds",
                    cpu_seconds() - t);
      screen(b);
    }
  } else {
    korv::Info_Message("Not yet implemented");
    return false;
  }
  if (korv::InstrmData_Error_Flag || r.pattern.npts < 1) {
    const std::string m = trim(korv::InstrmData_Error_Message);
    korv::Error_Message(m.empty() ? std::string("The numors of this group gave no pattern") : m);
    log_line(r, " => Message Error: " + (m.empty() ? std::string("The numors of this group gave no pattern") : m));
    return false;
  }
  return true;
}

void write_group(Run_State& r, const std::string& file_name) {
  Retrieval_Settings& s = r.settings;
  korv::Diffraction_Pattern& p = r.pattern;
  add_zero_shift(p, s.zero_shift);
  const float lo = s.tth_min_given ? s.tth_min : p.x_min;
  const float hi = s.tth_max_given ? s.tth_max : p.x_max;
  korv::Array1<bool> excluded(std::max(p.npts, max_cells), false);
  for (int i = 1; i <= max_cells; ++i) excluded(i) = s.excluded_cells(i);
  const korv::Array1<bool>* ex = s.n_excluded_cells > 0 ? &excluded : nullptr;
  if (s.format == 0) korv::Write_Pattern_Instr0(file_name, p, ex, lo, hi);
  else if (s.format == 2) korv::Write_Pattern_Instr5(file_name, p, ex, lo, hi, true);
  else korv::Write_Pattern_XYSigma(file_name, p, ex, lo, hi);
}

// The file of numor k: in the data folder, or extracted from its .Z copy
// into the current folder (extracted true).  False, after a message, when
// there is neither (a run that sums then counts as failed) or the extraction
// failed (the run counts as failed).
bool locate_numor(Run_State& r, int k, std::string& path, bool& extracted) {
  path = r.settings.data_dir + six_digits(k);
  extracted = false;
  if (korv::os::file_size(path) >= 0) return true;
  if (korv::os::file_size(path + ".Z") < 0) {
    korv::Error_Message("The Numor " + path + " doesn't exist");
    // Left out, the run goes on; a sum without it is not the sum asked for.
    if (r.settings.add && !r.settings.info_only) r.failed = true;
    return false;
  }
  // The archiver extracts into the current folder: a file there of the
  // numor's name is never replaced.
  if (korv::os::file_size(six_digits(k)) >= 0) {
    korv::Error_Message("The Numor " + path + ".Z is not extracted: the file " + six_digits(k) +
                        " of the current folder would be replaced");
    r.failed = true;
    return false;
  }
  if (!extract_numor(r, path + ".Z")) {
    r.failed = true;
    return false;
  }
  extracted = true;
  path = six_digits(k);
  return true;
}

// Every numor of the blocks in turn (the step and the skipping of
// multiples applied) whose file is found: read(k, path) reads it and says
// whether it read; an extracted copy is deleted after it (unless the data
// folder is the current one), a failed read gives the reader's message.
template <class Read>
void for_each_numor(Run_State& r, const std::vector<std::pair<int, int>>& ranges, bool dir_is_current, Read read) {
  const Retrieval_Settings& s = r.settings;
  for (const auto& range : ranges) {
    for (long long kk = range.first; kk <= range.second; kk += s.step) {
      const int k = static_cast<int>(kk);
      if (s.skip_multiples && s.skip_step > 0 && k % s.skip_step == 0) continue;
      std::string path;
      bool extracted = false;
      if (!locate_numor(r, k, path, extracted)) continue;
      const bool ok = read(k, path);
      if (extracted && !dir_is_current) korv::os::delete_file(six_digits(k));
      if (!ok) {
        const std::string m = trim(korv::InstrmData_Error_Message);
        korv::Error_Message(m);
        // As a missing numor: left out, and a sum without it is not the sum
        // asked for.
        if (s.add && !s.info_only) {
          r.failed = true;
          log_line(r, " => Message Error: the Numor " + path + " cannot be read" + (m.empty() ? "" : ": " + m));
        }
      }
    }
  }
}

// After the numors of an instruction were read: the end of an information
// run, or the count logged; false (with the status to return) when the
// instruction ends here, an information run or no numor read.
bool numors_read(Run_State& r, int n, int& status) {
  status = 0;
  if (r.settings.info_only) {
    if (write_info(r)) screen(" => The information about read Numors are in file: " + r.info_name);
    else r.failed = true;
    status = end_run(r, r.failed ? 1 : 0);
    return false;
  }
  char b[128];
  std::snprintf(b, sizeof b, " => Allocated arrays for: %6d numors", n);
  log_line(r, b);
  if (n == 0) {
    korv::Error_Message("No numor of the instruction could be read");
    log_line(r, " => Message Error: No numor of the instruction could be read");
    r.failed = true;
    return false;
  }
  return true;
}

void write_sxtal_info_line(Run_State& r, const korv::SXTAL_Numor_Type& x, int numor, bool ok) {
  char b[512];
  const std::string title = korv::fixed_text(x.title, 32), header = korv::fixed_text(x.header, 32);
  if (ok)
    std::snprintf(b, sizeof b, "%8d  %s  %s%8.2f%8.2f%8.2f  %8.2f%8.2f%8.2f  %8.2f%8.2f%8.2f  %12.5f", numor,
                  title.c_str(), header.c_str(), x.hkl_min(1), x.hkl_min(2), x.hkl_min(3), x.hkl_max(1), x.hkl_max(2),
                  x.hkl_max(3), x.t_setpoint, x.t_regulated, x.t_sample, x.wavelength);
  else
    std::snprintf(b, sizeof b, "%8d  %s  %s", numor, title.c_str(), header.c_str());
  r.info += std::string(b) + "\n";
  screen(b);
}

// The single-crystal runs of an instruction: their information lines, or
// the grid I(h, k, l) of all of them (one grid per instruction, no pattern
// file).
int process_single_crystal(Run_State& r, const std::vector<std::pair<int, int>>& ranges, bool dir_is_current) {
  const Retrieval_Settings& s = r.settings;
  const std::string inst = upper(trim(s.instrument));
  std::vector<korv::SXTAL_Numor_Type> read;
  for_each_numor(r, ranges, dir_is_current, [&](int k, const std::string& path) {
    korv::SXTAL_Numor_Type numor;
    korv::Read_SXTAL_Numor(path, inst, numor, s.info_only);
    const bool ok = !korv::InstrmData_Error_Flag;
    if (s.info_only && r.info_open) write_sxtal_info_line(r, numor, k, ok);
    if (ok) read.push_back(std::move(numor));
    return ok;
  });
  const int n = static_cast<int>(read.size());
  int status = 0;
  if (!numors_read(r, n, status)) return status;
  char b[128];
  korv::Array1<korv::SXTAL_Numor_Type> numors(n);
  for (int i = 1; i <= n; ++i) numors(i) = std::move(read[static_cast<size_t>(i - 1)]);

  screen(" => Now we have to construct I(qh,qk,ql)");
  korv::Mat3f ub = numors(1).ub;
  float wavelength = numors(1).wavelength;
  if (s.ub_from_file) {
    for (int i = 1; i <= 3; ++i)
      for (int j = 1; j <= 3; ++j) ub(i, j) = s.ub[i - 1][j - 1];
    if (s.ub_wavelength_read) wavelength = s.ub_wavelength;
  }
  korv::InstrmData_Error_Flag = false;
  korv::Set_Current_Instrm_UB(wavelength, ub);
  if (korv::InstrmData_Error_Flag) {
    korv::Error_Message(trim(korv::InstrmData_Error_Message) + ": no grid");
    log_line(r, " => Message Error: " + trim(korv::InstrmData_Error_Message) + ": no grid");
    r.failed = true;
    return 0;
  }
  // The instruments' fixed detectors: distance, pixel sizes (mm), pixel
  // counts and geometry type.
  if (inst == "M3P") korv::Set_Detector_Geometry(760.0f, 2.5f, 1.56f, 640, 256, 3);
  else korv::Set_Detector_Geometry(488.0f, 2.0f, 2.0f, 32, 32, 2);
  if (!Construct_HKL_Grid(numors, n, std::cin)) {
    log_line(r, " => Message Error: no reciprocal-space grid was written");
    r.failed = true;
    return 0;
  }
  std::snprintf(b, sizeof b, " => Grid file: Z_hkl_%06d_%06d.bin", numors(1).numor, numors(n).numor);
  log_line(r, b);
  return 0;
}

// One parsed instruction; 0 to go on, else the status the run ends with
// (after the end has been written).
int process_instruction(Run_State& r) {
  Retrieval_Settings& s = r.settings;
  const double t_start = cpu_seconds();
  const std::string inst = upper(trim(s.instrument));
  const std::vector<std::pair<int, int>> ranges = numor_ranges(s);
  const int lowest = ranges.front().first, highest = ranges.back().second;
  const bool dir_is_current = trim(s.data_dir) == "./" || korv::io::same_file(trim(s.data_dir), ".");
  korv::Set_Instrm_Directory(s.data_dir);

  if (s.info_only) {
    if (!r.info_open) {
      r.info_name = "info_data_" + trim(s.instrument) + ".inf";
      if (named_like_an_input(r, r.info_name)) return end_run(r, 1);
      r.info_open = true;
      r.info.clear();
      log_line(r, " => Information file: " + r.info_name);
    }
    write_info_header(r, lowest, highest);
  }
  if (!s.powder) return process_single_crystal(r, ranges, dir_is_current);

  std::vector<korv::Powder_Numor_Type> read;
  std::vector<int> read_numors;
  korv::Powder_Numor_Type numor;
  for_each_numor(r, ranges, dir_is_current, [&](int k, const std::string& path) {
    korv::Read_Powder_Numor(path, inst, numor, s.info_only);
    const bool ok = !korv::InstrmData_Error_Flag;
    if (s.info_only && r.info_open) write_info_line(r, numor, k, ok);
    if (ok) {
      read.push_back(std::move(numor));
      read_numors.push_back(k);
      numor = korv::Powder_Numor_Type();
    }
    return ok;
  });


  const int n = static_cast<int>(read.size());
  int status = 0;
  if (!numors_read(r, n, status)) return status;
  char b[256];
  korv::Array1<korv::Powder_Numor_Type> numors(n);
  for (int i = 1; i <= n; ++i) numors(i) = std::move(read[static_cast<size_t>(i - 1)]);

  std::vector<int> group(static_cast<size_t>(n), 1);
  int nfiles = 1;
  if (!s.add) {
    for (int i = 0; i < n; ++i) group[static_cast<size_t>(i)] = i + 1;
    nfiles = n;
  } else if (s.add_by_count) {
    const int size = std::max(s.group_size, 1);
    for (int i = 0; i < n; ++i) group[static_cast<size_t>(i)] = 1 + i / size;
    nfiles = n / size;  // the numors of an incomplete last group are not written
    std::snprintf(b, sizeof b, " => Number of files to be created by adding: %6d numors at a time:%6d", size, nfiles);
    log_line(r, b);
  } else if (s.temperature_window > 0.0f) {
    std::vector<float> temps(static_cast<size_t>(n));
    for (int i = 1; i <= n; ++i) temps[static_cast<size_t>(i - 1)] = numors(i).t_sample;
    log_line(r, "");
    std::snprintf(b, sizeof b, " => Adding numors by dT range: %8.4f K", s.temperature_window);
    log_line(r, b);
    log_line(r, "");
    nfiles = Temperature_Groups(temps, s.temperature_window, group);
    for (int i = 0; i < n; ++i) {
      std::snprintf(b, sizeof b, "      Numor: %06d  Interval: %5d Temperature(K): %8.3f", read_numors[static_cast<size_t>(i)],
                    group[static_cast<size_t>(i)], temps[static_cast<size_t>(i)]);
      log_line(r, b);
    }
    if (nfiles < 0) {
      korv::Error_Message("Some Numors weren't selected to be added in a particular range");
      log_line(r, "");
      log_line(r, " => WARNING! Some Numors weren't selected to be added in a particular range (check the following list!)");
      for (int i = 0; i < n; ++i) {
        std::snprintf(b, sizeof b, "    Numor: %06d  Interval: %5d", read_numors[static_cast<size_t>(i)], group[static_cast<size_t>(i)]);
        screen(b);
        log_line(r, b);
      }
      return end_run(r, 1);
    }
  } else {
    log_line(r, " => All Numors have been added in a single file");
  }

  std::snprintf(b, sizeof b, " => CPU-time for copying-reading data: %8.2f seconds", cpu_seconds() - t_start);
  screen(b);
  log_line(r, "");
  log_line(r, b);
  log_line(r, "");

  // More than five files: the buffer file lists each one written.  It is
  // written once they are (a failed write keeps an older one), and the log
  // names it before the first of them.
  const bool listed = nfiles > 5;
  const std::string buf = trim(s.code) + ".buf";
  std::string buffer;
  const size_t buffer_line_at = r.log.size();

  korv::Array1<bool> active(n, false);
  std::string previous;
  for (int g = 1; g <= nfiles; ++g) {
    int first = 0;
    for (int i = 1; i <= n; ++i) {
      active(i) = group[static_cast<size_t>(i - 1)] == g;
      if (active(i) && first == 0) first = i;
    }
    if (first == 0) continue;
    const std::string name = Group_File_Name(s, g, read_numors[static_cast<size_t>(first - 1)], numors(first).t_sample, previous);
    if (named_like_an_input(r, name)) {
      r.failed = true;
      continue;
    }
    if (!sum_group(r, numors, n, active)) {
      r.failed = true;
      log_line(r, " => No file written for: " + name);
      continue;
    }
    screen(" => Writing file: " + name);
    log_line(r, " => Writing file: " + name);
    write_group(r, name);
    if (korv::DiffPatt_Error_Flag) {
      korv::Error_Message(trim(korv::DiffPatt_Error_Message));
      r.failed = true;
    } else {
      buffer += name + "\n";
    }
  }
  if (listed && !buffer.empty()) {
    if (named_like_an_input(r, buf) || !write_whole(buf, buffer))
      r.failed = true;
    else
      r.log.insert(buffer_line_at, "\n => The buffer file: " + buf + "  has been created\n\n");
  }
  return 0;
}

int close_run(Run_State& r) {
  char b[128];
  std::snprintf(b, sizeof b, " => Total CPU-time: %8.2f seconds", cpu_seconds() - r.t0);
  const std::string end = r.failed ? " => Program Fetchruns ended with errors" : " => Program Fetchruns finished normally";
  screen("");
  screen(end + ", look at the file: fetchruns.log for details");
  screen(b);
  log_line(r, "");
  log_line(r, end);
  log_line(r, b);
  return end_run(r, r.failed ? 1 : 0);
}

// Parses and processes one instruction; 0 to go on, else the end status.
int run_instruction(Run_State& r, const std::string& instruction) {
  const std::string text = trim(instruction);
  log_line(r, " => Final command line: ");
  log_line(r, "   " + text);
  if (Read_Instructions(text, r.settings) != 0) {
    Write_Usage();
    screen(" => The input cmdline was: " + text);
    return end_run(r, 1);
  }
  // The files the instruction reads: no output replaces one.
  r.inputs.resize(1);
  r.inputs.push_back(trim(r.settings.calibration_file));
  if (r.settings.ub_from_file) r.inputs.push_back(trim(r.settings.ub_file));
  if (named_like_an_input(r, Log_Name)) {
    r.log_wanted = false;
    return end_run(r, 1);
  }
  r.log_wanted = true;
  for (const char* out : {"px7.bin", "calib_px7.bin"})
    if (named_like_an_input(r, out)) return end_run(r, 1);
  const int status = process_instruction(r);
  ++r.instructions_done;
  return status;
}

}  // namespace

std::string Group_File_Name(const Retrieval_Settings& s, int group, int group_numor, float group_temperature,
                            std::string& previous_label) {
  // The code as given (its folder, blanks and dots kept), then the numbers.
  std::string name = trim(s.code);
  char b[64];
  if (s.temperature_label) {
    // The temperature without its blanks, its point a 'p'.
    std::snprintf(b, sizeof b, "_%06d_%6.1fK", group_numor, group_temperature);
    std::string number = b;
    number.erase(std::remove(number.begin(), number.end(), ' '), number.end());
    std::replace(number.begin(), number.end(), '.', 'p');
    name += number;
    // every blank of the name goes; those of its folder stay, so that the
    // file is written where the code says
    const size_t folder = name.find_last_of('/') == std::string::npos ? 0 : name.find_last_of('/') + 1;
    name.erase(std::remove(name.begin() + static_cast<long>(folder), name.end(), ' '), name.end());
    if (name == previous_label) name += "p";
    previous_label = name;
  } else if (s.add) {
    std::snprintf(b, sizeof b, "_%04d", group);
    name += b;
  } else {
    std::snprintf(b, sizeof b, "_%06d", group_numor);
    name += b;
  }
  if (s.single_detector > 0) {
    std::snprintf(b, sizeof b, "_Det_%03d", s.single_detector);
    name += b;
  }
  if (!s.format_given || s.format == 1) name += ".xys";
  else if (s.format == 0 || s.format == 2) name += ".dat";
  return name;
}

int Temperature_Groups(const std::vector<float>& temperatures, float dT, std::vector<int>& group) {
  const size_t n = temperatures.size();
  group.assign(n, 0);
  if (n == 0) return 0;
  const float tmin = *std::min_element(temperatures.begin(), temperatures.end());
  const float tmax = *std::max_element(temperatures.begin(), temperatures.end());
  int g = 1, used = 0;
  for (double t = tmin; tmax + 2.0 * dT > t + dT; t += 2.0 * dT) {
    bool any = false;
    for (size_t i = 0; i < n; ++i)
      if (std::fabs(temperatures[i] - t) < dT) {
        group[i] = g;
        any = true;
      }
    if (any) {
      used = g;
      ++g;
    }
  }
  for (int v : group)
    if (v == 0) return -1;
  return used;
}

int Run_Fetchruns(const std::vector<std::string>& args) {
  Run_State r;
  r.t0 = cpu_seconds();
  std::string line;
  for (size_t i = 1; i < args.size(); ++i) line += (i > 1 ? " " : "") + args[i];
  if (trim(line).empty()) {
    Write_Usage();
    return wait_enter_key(0);  // the help asked for: no failure
  }
  const size_t gt = line.find('>');
  if (gt != std::string::npos) line.erase(gt);

  std::ifstream instructions;
  std::string file_name;
  // "-fil" anywhere: the instructions are in the file named by the second
  // argument (the word after "-fil" when it comes first).
  const bool from_file = line.find("-fil") != std::string::npos;
  if (from_file) {
    file_name = args.size() > 2 ? trim(args[2]) : "";
    std::replace(file_name.begin(), file_name.end(), '\\', '/');
    if (file_name.empty()) {
      korv::Error_Message(" Need the name of the file for Instructions!!");
      return wait_enter_key(1);
    }
    if (korv::os::file_size(file_name) < 0) {
      korv::Error_Message(" File with instructions to run the program not found!");
      return wait_enter_key(1);
    }
    if (const std::string why = korv::io::input_file_refusal(file_name); !why.empty()) {
      korv::Error_Message(" The file " + file_name + " cannot be read: " + why);
      return wait_enter_key(1);
    }
    instructions.open(file_name);
    if (!instructions) {
      korv::Error_Message(" Problems when try to open the file with instructions to run the program!");
      return wait_enter_key(1);
    }
  }
  r.inputs = {file_name};
  screen("");
  screen(" => PROGRAM  Fetchrun running ... ");
  screen("");
  for (const char* l : {"", " --------------------------------------------- ", "               PROGRAM  Fetchruns              ",
                        "     Data retrival for KXT diffractometers     ", "     (Version 1.5, TMW-KXT, November 2014)     ",
                        " --------------------------------------------- ", ""})
    log_line(r, l);
  log_line(r, " => Provided arguments in the command line: ");
  log_line(r, "   " + line);
  // The log is written whatever becomes of the instructions, but never over
  // the instruction file.
  r.log_wanted = true;
  for (const std::string& in : r.inputs)
    if (!in.empty() && korv::io::same_file(in, Log_Name)) r.log_wanted = false;

  if (!from_file) {
    const int status = run_instruction(r, line);
    if (status != 0 || r.ended) return status;
    return close_run(r);
  }

  // Instruction file: "&" continues a line, the text before it appended; a
  // line starting with "!" or "#" ends the reading (an instruction being
  // continued is dropped), and so does a blank instruction; the end of the
  // file drops an instruction being continued.  A reading that ends by the
  // end of the file before any instruction ran failed.
  std::string text, building;
  int processed = 0;
  bool by_blank = false, by_comment = false;
  while (std::getline(instructions, text)) {
    if (!text.empty() && text.back() == '\r') text.pop_back();
    text = trim(text);
    if (!text.empty() && (text[0] == '!' || text[0] == '#')) {
      by_comment = true;
      break;
    }
    const size_t amp = text.find('&');
    const std::string piece = trim(amp == std::string::npos ? text : text.substr(0, amp));
    building = trim(trim(building) + " " + piece);
    if (amp != std::string::npos) continue;
    ++processed;
    if (building.empty()) {
      by_blank = true;
      break;
    }
    const int status = run_instruction(r, building);
    building.clear();
    if (status != 0 || r.ended) return status;
  }
  if (!by_blank && !by_comment && r.instructions_done == 0) {
    korv::Error_Message(" Problems reading the instructions to run the program!");
    return end_run(r, 1);
  }
  char b[64];
  std::snprintf(b, sizeof b, " => Number of processed lines: %2d", processed);
  screen(b);
  screen(" => No more lines in " + file_name + " to process");
  return close_run(r);
}

}  // namespace fetchruns
