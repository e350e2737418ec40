// korv_diffraction_patterns, readers: the pattern-file entries and the
// format readers they dispatch to.
//
//   Read_Pattern_File         one pattern from a file, by mode or instrument code
//   Read_Pattern_File_Multi   several patterns (detector banks) from one file
//   Read_Pattern_Instr0       free format (INSTR=0; .MDI files; a BANK line)
//   Read_XYSigma_Pattern      XYSIGMA column files, XYDATA and pair-distribution files
//   Read_GSAS_Pattern         one bank of a GSAS raw-data file (STD, ESD, ALT)
//   Read_ISIS_Banks           normalised multi-bank ISIS time-of-flight files
//   Read_NLS_Pattern          NLS synchrotron files
//   Read_Old_PX3_Pattern      old PX3/PX7 files
//   Read_HRPT_Pattern         HRPT and DMC files
//   Read_Pattern_Socabim      the first scan of a Socabim UXD file
//   Read_Socabim_Scans        every scan of a Socabim UXD file
//   Read_Pattern_Instr3/5/6/11  neutron instrument layouts and variable counting time
//   Read_Pattern_Panalytical_CSV/UDF/JCP/XRDML  PANalytical export files
//   Read_Pattern_CIF          powder CIF data blocks
//
// A format reader takes an open unit positioned at its first line and never
// closes it; it clears the module's error pair on entry and reports failure
// there.  Every reader fills sigma with variances (the CIF reader: the
// file's standard uncertainties); formats without uncertainties give |y|
// (divided by the counting time or normalisation where the format gives
// rates).  A file that ends before the points its header announces is an
// error, never a pattern padded with zeros.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "korv_arrays.h"
#include "korv_diffraction_patterns_records.h"

namespace korv {

// Reads file_name into pattern with the reader of mode (upper-cased, first
// 12 characters; absent: free format) and labels it (kind, scattering
// variable, legends, format tag).  header is handed to the XYSIGMA reader.
// sigma_as_std: sigma returned as standard deviations.
void Read_Pattern_File(std::string_view file_name, Diffraction_Pattern& pattern,
                       std::optional<std::string_view> mode = std::nullopt, std::string* header = nullptr,
                       bool sigma_as_std = false);

// Reads the banks of file_name into patterns(1..count); count in: records
// offered, out: patterns read.  Modes: "ISIS" (others are refused).
void Read_Pattern_File_Multi(std::string_view file_name, Array1<Diffraction_Pattern>& patterns, int& count,
                             std::optional<std::string_view> mode = std::nullopt);

// extension: upper-cased, with its dot (".MDI" selects that layout).
void Read_Pattern_Instr0(int unit, Diffraction_Pattern& pattern,
                         std::optional<std::string_view> extension = std::nullopt);

// pair_distribution: the ".gr" layout.  header receives the header lines,
// each followed by a NUL, cut to its length.
void Read_XYSigma_Pattern(int unit, Diffraction_Pattern& pattern, bool pair_distribution = false,
                          std::string* header = nullptr);

// bank: present for time-of-flight data ("TOF " or "TOFn", n the bank).
// alt_implied_decimals: ALT intensity and sigma fields without a decimal
// point read as F7.4 and F5.4 (otherwise as whole numbers).
void Read_GSAS_Pattern(int unit, Diffraction_Pattern& pattern, std::optional<std::string_view> bank = std::nullopt,
                       bool alt_implied_decimals = false);

void Read_ISIS_Banks(int unit, Array1<Diffraction_Pattern>& patterns, int& count);
void Read_NLS_Pattern(int unit, Diffraction_Pattern& pattern);
void Read_Old_PX3_Pattern(int unit, Diffraction_Pattern& pattern);
void Read_HRPT_Pattern(int unit, Diffraction_Pattern& pattern);
// The first scan of a UXD file (Read_Socabim_Scans with one scan, _STEPCOUNT
// capping the values, "_2THETA=" as the start without _START); counts per
// second need a positive _STEPTIME.  The pattern takes neither the step time
// nor _TEMPERATURE (t_sample 0, count_time unchanged); a zero step without
// _STEPCOUNT reads " Error in Intensity file, Number of points negative or zero!".
void Read_Pattern_Socabim(int unit, Diffraction_Pattern& pattern);

// Where the classic plotter takes the INSTR=3, 5, 6 and 11 layouts otherwise
// than the refinement program; the defaults are the refinement program's.
struct Instr_Layout_Rules {
  // A failed header line reports its own words ("Error reading line 4",
  // 'Error reading the "Step" parameter', ...) instead of the reader's one
  // message; INSTR=5 (fixed layout) and 11 refuse a range with THmin >= THmax
  // as "! THmin <= THmax !" and fewer than two points as "! Problem with
  // THmin, step & THmax !"; a zero INSTR=11 time names its point.
  bool line_messages = false;
  // INSTR=3: the title from column 33 of line 2; line 4 nine free-format
  // values, THmin the third and the step the ninth.
  bool instr3_free_line4 = false;
  // INSTR=3: NPTS/10 data lines, rounded half away from zero, and nothing
  // needed after them.
  bool instr3_rounded_lines = false;
  // INSTR=5: line 4 in the layout I6,1X,2F10.3,I5,2F10.1 (no "!" lines
  // passed over), the points from the range of line 5, the sigmas in 10F8.2.
  bool instr5_fixed_layout = false;
  // INSTR=5, variance flag 0: variance (m1/m2)^2 * y instead of (m1/m2) * y.
  bool instr5_squared_monitor = false;
  // INSTR=5, sigmas read: a sigma below 1e-5 becomes 1 (instead of a
  // variance below 1e-6).
  bool instr5_sigma_floor = false;
  // INSTR=6: at most this many data lines (0: 18/step rounded).
  int instr6_max_lines = 0;
  // INSTR=6: the ten points of the last line before the end line are left out.
  bool instr6_drop_last_line = false;
  // INSTR=6: the end of the file ends the data like the end line (otherwise
  // a file that ends before its end line and its last allowed line fails).
  bool instr6_end_of_file_ends = false;
  // INSTR=6: implied decimals of the monitor fields of line 4.
  int instr6_monitor_decimals = 0;
  // INSTR=3 and 6: a count of (nearly) zero becomes 1 before its variance is
  // formed (INSTR=3: <= 1e-5, cells too; INSTR=6: < 1e-6, cells too).
  bool count_floor = false;
  // INSTR=11: the counts as measured, variance |count|, no time normalisation.
  bool instr11_raw = false;
  // INSTR=3, 5, 6 and 11: a data read (counts, pairs, sigmas) that meets the
  // end of the file or a value that does not read ends there without a
  // failure; the points it did not reach hold 0.  INSTR=3 and 6 read each
  // data line by itself: a value that does not read ends its line only, and
  // the next line is read (INSTR=6: the end of the file ends the data).
  bool data_reads_unchecked = false;
  // INSTR=3 and 6: the cell count of a data pair is a real of two columns
  // (F2.0: "1." and ".5" read) in place of an integer.
  bool real_cell_counts = false;
};

void Read_Pattern_Instr3(int unit, Diffraction_Pattern& pattern, const Instr_Layout_Rules& rules = {});
void Read_Pattern_Instr5(int unit, Diffraction_Pattern& pattern, const Instr_Layout_Rules& rules = {});
void Read_Pattern_Instr6(int unit, Diffraction_Pattern& pattern, const Instr_Layout_Rules& rules = {});
void Read_Pattern_Instr11(int unit, Diffraction_Pattern& pattern, const Instr_Layout_Rules& rules = {});
// How the PANalytical CSV and JCP readers take their data lines.  By
// default a CSV point whose intensity does not read ends the points there,
// a JCP data line that does not read is an error, and CSV lines are read at
// 180 characters.  With keep_unreadable_points the count of the head is
// kept and the later lines are read: a value that does not read is 0, an X
// that does not read is the previous point's X plus the head's step (the
// first point: the range's start); so are the CSV points past the end of
// the file.  The JCP reader then keeps every value of the data lines it
// reads, and a "## NPOINTS=" after the data block counts up to them (by
// default a short CSV list and a larger later count are errors).
struct Panalytical_Options {
  bool keep_unreadable_points = false;
  int csv_line_length = 180;
  // JCP: the step of a file without a "## DELTAX=" line.
  float jcp_step = 0.0f;
  // The point count of a file whose head has no count line.
  int npts_in_force = 0;
};

void Read_Pattern_Panalytical_CSV(int unit, Diffraction_Pattern& pattern, const Panalytical_Options& options = {});
void Read_Pattern_Panalytical_UDF(int unit, Diffraction_Pattern& pattern);
void Read_Pattern_Panalytical_JCP(int unit, Diffraction_Pattern& pattern, const Panalytical_Options& options = {});
void Read_Pattern_Panalytical_XRDML(int unit, Diffraction_Pattern& pattern);
void Read_Pattern_CIF(int unit, Diffraction_Pattern& pattern);

// Socabim UXD files.  A scan is a header of keyword lines (a keyword in
// column 1, compared case-sensitively; its value the text after the first
// "="; other lines skipped), a block keyword and the block's data lines: its
// intensities, after a 2theta column in the 2theta blocks, separated by the
// tab, ";" or "," its first data line holds, else free format (blanks,
// commas, r*c repeats).  A blank data line is skipped; a line beginning ";"
// ends the block, and another scan may follow.
enum class Socabim_Block { none, counts, cps, two_theta_counts, two_theta_cps };

enum class Socabim_Failure {
  none,
  format,                // the file ended before a block keyword, or after one with "="
  key_value,             // a numeric keyword whose value is no number (text: the line)
  no_start_or_step,      // no _START (or "_2THETA=", when allowed) or no _STEPSIZE
  step_not_positive,     // _STEPSIZE <= 0
  stepcount_over_limit,  // _STEPCOUNT above max_points
  bad_value,             // a data value that is no number (line, text)
  no_values,             // a free-format data line without a value ("/")
  stepcount_exceeded,    // more intensities than _STEPCOUNT (stepcount_caps)
  point_limit,           // the block would reach max_points (that line not kept)
  no_points,             // a block without intensities
  instr,                 // single-pattern rules: the file ended before the first data line
};

struct Socabim_Scan {
  // x from the start and _STEPSIZE, y the block's values as they stand
  // (counts or counts per second), variance |y| (counts) or |y| / t (counts
  // per second, t > 0); conv the wavelengths _WL1, _WL2, _WLRATIO;
  // count_time _STEPTIME, t_sample _TEMPERATURE.
  Diffraction_Pattern pattern;
  Socabim_Block block = Socabim_Block::none;
  std::optional<std::string> drive;  // _DRIVE: its first item, one quote removed at each end
  std::optional<std::string> sample;  // _SAMPLE=
  std::optional<std::string> date;    // _DATEMEASURED
  std::optional<float> wl1, wl2, wl_ratio;
  float start = 0.0f, step = 0.0f, step_time = 0.0f, temperature = 0.0f;
  bool start_read = false;  // by _START
  bool step_read = false;
  int stepcount = -1;  // -1: no _STEPCOUNT (or a negative one)
  bool comment_ended = false;  // a ";" line ended the block
  Socabim_Failure failure = Socabim_Failure::none;
  int failure_line = 0;      // bad_value, no_values, point_limit: the data line, from 1 after the block keyword
  std::string failure_text;  // key_value, bad_value, no_values: the line
};

struct Socabim_Options {
  int max_scans = 0;           // 0: every scan
  int max_points = 0;          // > 0: _STEPCOUNT above it fails, a scan holds at most max_points - 1 points
  bool stepcount_caps = true;  // more intensities than _STEPCOUNT fail
  bool two_theta_start = true;  // "_2THETA=" gives the start of a scan without _START
  // The single-pattern reading: "_2THETA=" and "_START=" alike give the
  // start, the later line winning; a block keyword line with "=" is followed
  // by one line that is no data ("_CPS=" too), and in the other modes so is
  // a next line holding "="; a data value that is no number ends the data
  // without an error (a keyword line there begins the next scan).
  bool single_pattern_rules = false;
  // A scan over the point limit keeps the points before the line that
  // passed it, and the reading goes on with the next scan (after the ";"
  // line that ends the block).
  bool next_scan_after_point_limit = false;
  // In the same way, a scan with a data value that is no number (or a line
  // of no value) keeps the points before that line (in a separated layout,
  // also the fields of that line before the bad one), and the reading goes
  // on with the next scan.
  bool next_scan_after_bad_value = false;
  // A zero or negative _STEPSIZE is read as it is (the points then share
  // one X, or run down) instead of failing the scan.
  bool any_step = false;
  // A block with no intensity is a scan of no point instead of a failure.
  bool empty_scans = false;
  // A scan without _START or _STEPSIZE takes the value of the scan before
  // it (the first scan: start and step below) instead of failing.
  bool last_start_step = false;
  // The start and step of a scan whose header lacks _START or _STEPSIZE.
  float start = 0.0f, step = 0.0f;
  // more_scans after max_scans scans: any line after the last scan read
  // (a blank or comment line too), not only a keyword line.
  bool more_after_any_line = false;
};

// Reads the scans of a UXD file from the unit's current line into scans.
// The reading ends at the file's end, after a block no ";" line ended, when
// only lines that are no keyword follow, after max_scans scans (more_scans:
// another scan follows, or any line with more_after_any_line) or at a scan
// that fails: that scan is the last of
// scans, with its failure, the values read before it and the error pair set
// (but for a scan over the point limit with next_scan_after_point_limit, and
// one with a value that is no number with next_scan_after_bad_value).
void Read_Socabim_Scans(int unit, std::vector<Socabim_Scan>& scans, const Socabim_Options& options = {},
                        bool* more_scans = nullptr);

}  // namespace korv
