/*
 * Turns one instruction text into Retrieval_Settings and prints the help text. Read_Instructions
 * resets the settings, cuts the text at each "-" outside double quotes and hands the segments from
 * left to right to apply_option, so a later option overrides an earlier one that sets the same
 * field. Problems go through fail, whose status 1 stops the reading at once; a UB file that cannot
 * be read is only reported and the reading goes on. The mandatory items are checked after the last
 * segment, so options may come in any order.
 */
#include "fetchruns_instructions.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <vector>

#include "korv_io_format.h"
#include "korv_io_units.h"
#include "korv_messages.h"
#include "korv_string_utilities_numbers.h"
#include "korv_os.h"

namespace fetchruns {

namespace {

// The carriage return counts as blank too, so a line with Windows endings trims correctly. A text
// of blanks only gives an empty string; after that test find_last_not_of must find a character.
std::string trim(const std::string& s) {
  const auto b = s.find_first_not_of(" \t\r\n");
  if (b == std::string::npos) return "";
  const auto e = s.find_last_not_of(" \t\r\n");
  return s.substr(b, e - b + 1);
}

// The cast to unsigned char is needed because std::tolower is undefined for negative values, which
// a plain char can hold for letters beyond ASCII.
std::string lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

std::string upper(std::string s) {
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

// The whole word must be used up, so "12a" and "3,4" are refused. strtod also accepts "inf" and
// "nan" and gives an infinity for 1e999; the isfinite test refuses these. value is overwritten
// even when the result is false.
bool is_number(const std::string& word, double& value) {
  if (word.empty()) return false;
  char* end = nullptr;
  value = std::strtod(word.c_str(), &end);
  return end == word.c_str() + word.size() && std::isfinite(value);
}

// The numbers of a text; false when a word is not a number.
bool read_numbers(const std::string& text, std::vector<double>& values) {
  // An empty text succeeds with no values, so a caller that needs at least one must test for it.
  // After a failure the values before the bad word remain.
  values.clear();
  std::istringstream in(text);
  std::string word;
  while (in >> word) {
    double v = 0.0;
    if (!is_number(word, v)) return false;
    values.push_back(v);
  }
  return true;
}

// The numbers the library's free reader takes from a text (none when it
// holds a word that is no number before any number).
std::vector<float> numbers_of(const std::string& text) {
  // Room for 64 numbers; the results are read back from index 1 up to the count iv that GETNUM
  // sets.
  korv::Array1<float> vet(64);
  korv::Array1<int> ivet(64);
  int iv = 0;
  korv::GETNUM(text, vet, ivet, iv);
  std::vector<float> out;
  for (int k = 1; k <= iv; ++k) out.push_back(vet(k));
  return out;
}

// Both too few and too many numbers fail, so trailing words after an option's argument are refused
// and not ignored.
bool read_exactly(const std::string& text, size_t count, std::vector<double>& values) {
  return read_numbers(text, values) && values.size() == count;
}

// The bound of 2.1e9 lies below the largest 32-bit int, 2147483647, so a value that passes can be
// cast to int without overflow.
bool is_integer(double v) { return std::fabs(v - std::round(v)) < 1e-9 && std::fabs(v) < 2.1e9; }

// Each end is treated on its own, and the second trim removes blanks that stood inside the quotes:
// the argument " a b " in quotes becomes a b. A lone quote is erased by the first test, and the
// empty() check then keeps back() off an empty string.
std::string unquote(std::string s) {
  s = trim(s);
  if (!s.empty() && s.front() == '"') s.erase(0, 1);
  if (!s.empty() && s.back() == '"') s.pop_back();
  return trim(s);
}

// Lets paths typed with backslashes be used, and lets -dir test for a single kind of final
// separator.
std::string slashes(std::string s) {
  std::replace(s.begin(), s.end(), '\\', '/');
  return s;
}

// Only the fields listed here return to their defaults. Others, such as zero_shift, the two-theta
// limits, the exclusion flags and the UB matrix, keep what they held if the same settings object
// is read into again.
void reset(Retrieval_Settings& s) {
  s.instrument.clear();
  s.powder = true;
  s.data_dir.clear();
  s.nblocks = 0;
  s.step = 1;
  s.skip_multiples = false;
  s.skip_step = 0;
  s.info_only = false;
  s.year = s.cycle = 0;
  s.year_cycle_valid = false;
  s.add = false;
  s.add_by_count = false;
  s.temperature_window = 0.0f;
  s.calibration_file.clear();
  s.format = 1;
  s.format_given = false;
  s.code.clear();
  s.norm_value = -1.0f;
  s.temperature_label = false;
  s.single_detector = 0;
  s.verbose = false;
}

// Gives the status 1 that apply_option and Read_Instructions return. An empty text means failing
// without a message, as -num does when its argument is not numeric.
int fail(const std::string& text) {
  if (!text.empty()) korv::Error_Message(text);
  return 1;
}

// One free-format read of n reals: it starts on a new line, goes on over
// further lines until n values are read, and leaves the rest of its last
// line unread.  False at the end of the file or at a word that is no number.
bool read_record(std::istream& in, double* v, int n) {
  int got = 0;
  std::string line;
  // The count is tested before getline, so no further line is consumed once n values are there;
  // the next call then starts on the following line.
  while (got < n && std::getline(in, line)) {
    // Commas separate like blanks: "1,0,0" gives three values.
    std::replace(line.begin(), line.end(), ',', ' ');
    std::istringstream words(line);
    std::string word;
    while (got < n && words >> word)
      if (!is_number(word, v[got++])) return false;
  }
  return got == n;
}

// Reads three records of three reals, one per matrix row, then an optional wavelength. It returns
// no status: after a message the instruction goes on.
void read_ub_file(Retrieval_Settings& s) {
  std::istringstream in;
  korv::io::open_text_stream(s.ub_file, in);
  if (!in) {
    korv::Error_Message("  The UB-matrix file does not exist!, Numor UB-matrix will be used ... ");
    return;
  }
  for (int i = 0; i < 3; ++i) {
    double row[3];
    if (!read_record(in, row, 3)) {
      korv::Error_Message("  Error reading the UB-matrix!, Numor UB-matrix will be used ... ");
      s.ub_from_file = false;
      return;
    }
    // Rows are stored as they are read, so a bad third row leaves the first two already replaced.
    // ub_from_file, set at the end, tells whether the matrix counts, not its contents.
    for (int j = 0; j < 3; ++j) s.ub[i][j] = static_cast<float>(row[j]);
  }
  double w = 0.0;
  // A missing or unreadable wavelength is no error: the matrix is still accepted and ub_wavelength
  // keeps its former value.
  s.ub_wavelength_read = read_record(in, &w, 1);
  if (s.ub_wavelength_read) s.ub_wavelength = static_cast<float>(w);
  s.ub_from_file = true;
}

// One option with its argument; 0 or 1 as Read_Instructions.
int apply_option(const std::string& name, const std::string& segment, const std::string& arg, const std::string& next,
                 Retrieval_Settings& s) {
  // name comes in lower case with its "-" and must match an option exactly: "-number" is not taken
  // as "-num" but reaches the last branch and is refused.
  std::vector<double> v;
  if (name == "-inf") {
    s.info_only = true;
  } else if (name == "-ins") {
    const std::string n = trim(arg);
    if (n.empty()) return fail("The instrument name is empty!");
    // At most four characters are kept, in the case they were typed. The upper-case copy serves
    // the comparison only, so "sc" and "SC" both clear powder.
    s.instrument = n.substr(0, 4);
    const std::string u = upper(s.instrument);
    if (u == "SC" || u == "SCL" || u == "M3P") s.powder = false;
    else s.powder = true;
  } else if (name == "-num") {
    // The meaning depends on how many numbers there are: one numor, first and last, first, last
    // and step, or two to five pairs.
    if (!read_numbers(arg, v) || v.empty()) return fail("");
    for (double x : v)
      if (!is_integer(x)) return fail("Numors numbers are not valid!");
    const size_t k = v.size();
    // More than ten numbers leave the blocks untouched. If no other -num sets them, the nblocks
    // test in Read_Instructions ends the instruction.
    if (k > 10) return 0;
    // These counts cannot be split into pairs; three is the one odd count above one with a meaning
    // of its own.
    if (k == 5 || k == 7 || k == 9) return fail("The number of blocks for Numors are wrong!");
    // Puts the limits in ascending order, so "20 10" is the block 10 to 20. Blocks are numbered
    // from 1.
    auto block = [&](int b, double a, double c) {
      s.block_first[b] = static_cast<int>(std::min(a, c));
      s.block_last[b] = static_cast<int>(std::max(a, c));
    };
    if (k == 1) {
      s.nblocks = 1;
      block(1, v[0], v[0]);
    } else if (k == 2 || k == 3) {
      s.nblocks = 1;
      block(1, v[0], v[1]);
      if (k == 3) {
        // Only a step typed without a sign arrives here, since a "-" would have opened a new
        // segment; this test therefore catches 0.
        const int st = static_cast<int>(v[2]);
        if (st < 1) return fail("The step between Numors must be at least 1!");
        s.step = st;
      } else if (const std::vector<float> skip = numbers_of(next); skip.size() == 1) {
        // For "-num 100 120 -3" the segment ends before "-3", so v holds 100 and 120 and next is
        // "-3". It reads as one number and skip_step becomes 3. With "-cod" as next no number is
        // found and nothing is skipped.
        s.skip_multiples = true;
        s.skip_step = static_cast<int>(std::fabs(skip[0]));
      }
    } else {
      // Block b takes values 2b-2 and 2b-1 of the zero-based vector: with four numbers, block 2
      // takes v[2] and v[3].
      s.nblocks = static_cast<int>(k / 2);
      for (int b = 1; b <= s.nblocks; ++b) block(b, v[2 * b - 2], v[2 * b - 1]);
    }
    // Done after all the forms above, so one test covers each of them; a numor of 0 is refused.
    for (int b = 1; b <= s.nblocks; ++b)
      if (s.block_first[b] <= 0 || s.block_last[b] <= 0) return fail("Numors numbers are not valid!");
  } else if (name == "-dir") {
    // A path that contains "-" must be in double quotes, or Read_Instructions cuts it there. The
    // final "/" is added when absent, so data_dir ends with one.
    std::string p = slashes(unquote(arg));
    if (!p.empty() && p.back() != '/') p += '/';
    if (p.empty() || !korv::os::is_directory(p)) return fail("  The Directory " + p + "  doesn't exist!");
    s.data_dir = p;
  } else if (name == "-mat") {
    // The file is read at once, during the parsing. Without a name, "ubfrom.raf" is looked for.
    const std::string n = unquote(arg);
    s.ub_file = n.empty() ? "ubfrom.raf" : n;
    read_ub_file(s);
  } else if (name == "-ver") {
    s.verbose = true;
  } else if (name == "-add") {
    // Plain -add stops here with no grouping rule; a letter T or N, in either case, chooses a
    // temperature window or a group size. The number may follow the letter directly, as in "T0.5".
    s.add = true;
    const std::string a = trim(arg);
    if (a.empty()) return 0;
    const char c = static_cast<char>(std::tolower(static_cast<unsigned char>(a[0])));
    if (c == 't') {
      if (!read_exactly(a.substr(1), 1, v)) return fail("The correct format for 'add' is: -add T dT ");
      // The window is never narrower than 0.01, so "T 0" gives 0.01.
      s.temperature_window = std::max(0.01f, static_cast<float>(v[0]));
    } else if (c == 'n') {
      if (!read_exactly(a.substr(1), 1, v) || !is_integer(v[0]))
        return fail("The correct format for 'add' is: -add N n ");
      // A count of 0 becomes groups of one.
      s.group_size = v[0] > 0 ? static_cast<int>(v[0]) : 1;
      s.add_by_count = true;
    } else {
      return fail("The correct format for 'add' is: -add T dT  or -add N n");
    }
  } else if (name == "-cal") {
    const std::string n = slashes(unquote(arg));
    if (n.empty() || korv::os::file_size(n) < 0) return fail("  The calibration file is not found in " + n);
    // A folder is there: its reading fails later and the groups go without
    // it.  A device or a pipe would block that reading: refused here.
    std::error_code ec;
    // This form of is_directory does not throw; if the status cannot be had it answers false, and
    // input_file_refusal is asked.
    if (!std::filesystem::is_directory(n, ec))
      if (const std::string why = korv::io::input_file_refusal(n); !why.empty())
        return fail("  The calibration file " + n + " cannot be read: " + why);
    s.calibration_file = n;
  } else if (name == "-zer") {
    if (!read_exactly(arg, 1, v)) return fail("");
    // A shift beyond the range of a real (1e308 gave Infinity at every
    // point) is refused; any other is taken.
    if (!std::isfinite(static_cast<float>(v[0])))
      return fail("The zero shift " + trim(arg) + " is beyond the range of a real!");
    s.zero_shift = static_cast<float>(v[0]);
  } else if (name == "-ang") {
    s.use_cal_angles = true;
  } else if (name == "-prm") {
    s.permute_alphas = true;
  } else if (name == "-fmt") {
    if (!read_exactly(arg, 1, v) || !is_integer(v[0])) return fail("Code not valid for Output Format!");
    if (v[0] < 0 || v[0] > 2) return fail("Code not valid for Output Format!");
    s.format = static_cast<int>(v[0]);
    // Tells an explicit "-fmt 1" from the default, which is also 1.
    s.format_given = true;
  } else if (name == "-yc") {
    if (!read_exactly(arg, 2, v) || !is_integer(v[0]) || !is_integer(v[1])) return fail("");
    s.year = static_cast<int>(v[0]);
    s.cycle = static_cast<int>(v[1]);
    // Numbers out of range are no error: "2010 7" is stored, with year_cycle_valid false because
    // the cycle exceeds 6.
    s.year_cycle_valid = s.year >= 1973 && s.cycle >= 1 && s.cycle <= 6;
  } else if (name == "-dex" || name == "-cex") {
    // Both exclusion lists share this branch; det picks the limit, the flags, the count and the
    // message. -dex asks for at least two numbers, -cex for one.
    const bool det = name == "-dex";
    const int limit = det ? max_detectors : max_cells;
    if (!read_numbers(arg, v) || v.size() < (det ? 2u : 1u)) return fail("");
    // The whole list is checked before a flag is set, so a refused list changes no flag and the
    // indices below stay within 1 to limit.
    for (double x : v)
      if (!is_integer(x) || x < 1 || x > limit)
        return fail(det ? "Detector numbers must lie in 1-128!" : "Cell numbers must lie in 1-6400!");
    auto& flags = det ? s.excluded_detectors : s.excluded_cells;
    for (double x : v) flags(static_cast<int>(x)) = true;
    (det ? s.n_excluded_detectors : s.n_excluded_cells) = static_cast<int>(v.size());
  } else if (name == "-cod") {
    const std::string c = unquote(arg);
    if (c.empty()) return fail("The Codefile is empty!");
    s.code = c;
  } else if (name == "-nor" || name == "-tor") {
    if (!read_exactly(arg, 1, v)) return fail("A value for Monitor normalization should be given!");
    s.norm_value = static_cast<float>(v[0]);
    // The sign carries the kind of normalization: "-nor 100" gives +100 for the monitor and "-tor
    // 60" gives -60 for time. A typed value cannot bring a minus of its own, since "-" starts a
    // new segment.
    s.signed_norm = name == "-nor" ? s.norm_value : -s.norm_value;
  } else if (name == "-xmin" || name == "-xmax") {
    // One branch serves both limits. The given flags distinguish a limit of 0 from no limit at
    // all.
    const bool mn = name == "-xmin";
    if (!read_exactly(arg, 1, v))
      return fail("A value for minimum two-theta should be given!");  // the same words for -xmin and -xmax
    (mn ? s.tth_min : s.tth_max) = static_cast<float>(v[0]);
    (mn ? s.tth_min_given : s.tth_max_given) = true;
    std::printf(" => %s Twotheta output: %s degrees\n", mn ? "Minimum" : "Maximum",
                korv::io::fmt("(f8.3)", static_cast<float>(v[0])).c_str());
  } else if (name == "-per") {
    if (!read_exactly(arg, 1, v))
      return fail("The instruction -per needs a value for percentage of contributing vertical cells for PX7!");
    s.percentage = static_cast<float>(v[0]);
  } else if (name == "-lab") {
    // Only the first letter is examined, so "T" and "temp" are both accepted.
    const std::string a = trim(arg);
    if (a.empty() || (a[0] != 't' && a[0] != 'T')) return fail("At the moment the only option is -label T");
    s.temperature_label = true;
  } else if (name == "-det") {
    if (!read_exactly(arg, 1, v) || !is_integer(v[0])) return fail("Need the number of detector!");
    s.single_detector = static_cast<int>(v[0]);
  } else {
    // An unknown option is an error that ends the instruction, so a misspelt one is not passed
    // over.
    return fail(" Command line: " + segment);
  }
  return 0;
}

}  // namespace

// Returns 0 when the settings are complete and 1 after the first failure. The settings are filled
// as the options are met, so after a 1 they may be partly set and should not be used.
int Read_Instructions(const std::string& instruction, Retrieval_Settings& s) {
  reset(s);
  const std::string text = trim(instruction);
  // Option separators: every "-" outside double quotes.
  std::vector<size_t> pos;
  // An unclosed quote hides every later "-", and the rest of the text then belongs to one segment.
  // Outside quotes a hyphen inside a word separates too: "-cod ymn-2" is cut into "-cod ymn" and
  // "-2", so such names need quotes.
  bool quoted = false;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '"') quoted = !quoted;
    else if (!quoted && text[i] == '-') pos.push_back(i);
  }
  if (pos.empty()) return fail("Not valid arguments on the command line");
  // The limit counts separators, so the minus sign of a number uses up one as well.
  if (static_cast<int>(pos.size()) > max_separators) return fail("More than 50 options in one instruction!");
  for (size_t k = 0; k < pos.size(); ++k) {
    const size_t end = k + 1 < pos.size() ? pos[k + 1] : text.size();
    // A segment runs from its "-" to the next one or to the end of the text. Anything before the
    // first "-" belongs to no segment and is ignored.
    const std::string seg = trim(text.substr(pos[k], end - pos[k]));
    // A segment that reads as numbers (such as -3) is no option.
    if (!numbers_of(seg).empty()) continue;
    // The text from the next "-" up to its first blank (a negative step of -num).
    std::string next;
    // The last segment has no follower; next stays empty and yields no numbers.
    if (k + 1 < pos.size()) {
      next = text.substr(pos[k + 1]);
      next = next.substr(0, next.find_first_of(" \t"));
    }
    const size_t blank = seg.find_first_of(" \t");
    // Without a blank, min takes 10 and not npos. Clipping to ten characters loses no option, as
    // all the known names are shorter.
    const std::string word = lower(seg.substr(0, std::min(blank, size_t(10))));
    // The npos case needs its own answer: npos + 1 wraps to 0, and the option word itself would
    // become the argument.
    const std::string arg = blank == std::string::npos ? "" : seg.substr(blank + 1);
    if (apply_option(word, seg, arg, next, s) != 0) return 1;
  }
  // An option that was given but left its field empty is caught here as well as one never given.
  if (trim(s.instrument).empty()) return fail("Instrument name was not provided!");
  if (s.nblocks == 0) return fail("No numors were written!");
  if (trim(s.data_dir).empty()) return fail("Directory Data for Numors for Windows System have to be written!");
  // Comes after the instrument check, so the default code cannot be empty.
  if (s.code.empty()) s.code = trim(s.instrument);
  return 0;
}

// Prints the table line by line on standard output. The texts are shown to the user as they stand,
// so a change to an option in apply_option has to be repeated here by hand.
void Write_Usage() {
  static const char* const lines[] = {
      "  ",
      "  FETCHRUNS PROGRAM",
      "  ================",
      "  The program FETCHRUNS can be used for retrieving information on the KXT DataBase or for",
      "  creating corrected files from powder diffraction instruments (PX3, PX5, PX7,...)",
      "  ",
      "  The invocation of the program without arguments produces this information.",
      "  The minimal information for running the program is to provide as arguments the name of",
      "  the instrument and the numors.",
      "  ",
      "  List of possible arguments",
      "  If '-fil myfile' is provided as argument, the arguments containing the instructions",
      "  are written in myfile. In such a case the list of arguments can be extended over",
      "  several lines if each line ends with an ampersand '&', which is considered as a",
      "  continuation character. The arguments then finish with the first line without &.",
      "  ",
      "  Mandatory arguments",
      "  ",
      "  -ins   instrument_name     : Instrument name (PX5, PX3,...)",
      "  -num   num1  [num2 [step]] : Numors from num1 to num2 every step numors. ",
      "                               If step < 0 the multiples of |nstep| are skipped",
      "         n1 n2 ... [n9 n10]  : Up to 5 blocks of range in Numors (2 blocks is the minimum)",
      "  ",
      "  -dir   pathdir             : The program search the data in directory 'pathdir' ",
      "  ",
      "  (Optionals):",
      "  -add                       : Adds all Numors",
      "  -add   [N n ]              : Adds blocks of n Numors between num1 and num2",
      "  -add   [T dT]              : Adds Numors with temperatures within a range of +/- dT ",
      "  -cal   filename            : File name of calibration data for the instrument (including path)",
      "  -zer   zero_shift          : Zero-shift to be applied before writing the data",
      "  -xmin  value               : Minimum 2theta angle for output",
      "  -xmax  value               : Maximum 2theta angle for output",
      "  -ang                       : Angular positions of calibration file are used for a banana detector",
      "  -prm                       : Permutation of alphas according to angular positions is used for a banana detector",
      "  -cod   Codefiles           : Prepends the content of 'codefiles' to the name of the files ",
      "                             : If not given, the instrument name is used for naming the files",
      "  -det   n                   : Create a file with the scan measured by detector n",
      "  -fil   file_instructions   : File containing the directives for run fetchruns program",
      "  -fmt   0|1|2               : 0 Convert the Numors to INSTR=0 ",
      "                             : 1 Convert the Numors to XYSigma Format (this is the default value)",
      "                             : 2 Convert the Numors to INSTR=5 Format (appropriate for PX5/PX9)",
      "  -inf                       : The program reads only the headers and produces a file called ",
      "                             : 'info_data_inst.inf', listing relevant info on the given numors",
      "  -lab   T                   : Appends the Temperature(in 0.01K) to the name of the files ",
      "  -nor   value               : Normalization value for Monitor normalization",
      "  -tor   value               : Normalization value for Time normalization",
      "  -dex   n_1  n_2 ...nexcl   : Identification numbers of detectors to be excluded ",
      "  -cex   n_1  n_2 ...nexcel  : Identification numbers of cells to be excluded (banana detector)",
      "  -per   value               : Percentage of vertical cells to add for integration (PX7)",
      "                             : (if not given, Value=100, then all the 128 cells contribute)",
      "                             : Example: -per 31.25 means 128*0.3125=40 central cells contribute",
      "  -yc    year cycle          : Year (4 digits) and cycle(1-4) integer numbers (needs KXT DataBase)",
      "  -mat  file_name            : The UB matrix (SXtals) is read from file file_name instead of using",
      "                             : that of the NUMOR. If file_name is not given, 'ubfrom.raf' is assumed",
      "  ",
      "  ",
      "  Examples of use of this program:",
      "  ",
      "  fetchruns  -ins px5 -dir /home/user/data/px5/ -num 12341 12387 -cod ymn2 -add -fmt 0",
      "  ",
      "  fetchruns  -ins px7 -dir /mnt/kxtshare/px7/ -num 85544 85553 -cod test -add -fmt 1",
      "  ",
      "  fetchruns  -fil run_px9",
      "  ",
      "  The content of the file 'run_px9' in the last example is formed by the four lines below:",
      " -ins PX9 -dir \"C:\\Disk-D\\Data\\xxx\\yyyy\\PX9\" -num 897965  897972 -add &       ",
      " -fmt 1 -cod \"Feoxal\"  -tor 60.0 -zer 2.53       &",
      " -cal \"C:\\Disk-D\\Data\\xxx\\yyyy\\PX9\\calib_px9.cal\"      &",
      " -cex 867 868 869 870 871 872   2543 2544 2545 2546 2547 2548 2549 2550 2551  2552     ",
      "  ",
  };
  // k counts from 1 and the padding below goes by position: 68 and 69 are the "-fmt" and "-cal"
  // lines of the example. A line added or removed above them shifts both numbers.
  int k = 0;
  for (const char* line : lines) {
    ++k;
    std::string text = line;
    if (k == 68) text.resize(92, ' ');  // the example file's lines keep their blanks
    if (k == 69) text.resize(82, ' ');
    std::printf("%s\n", text.c_str());
  }
  // Standard output may be buffered; flushing makes the help appear before whatever the program
  // does next.
  std::fflush(stdout);
}

}  // namespace fetchruns
