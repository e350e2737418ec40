// Control file: entry points, the head, the VARY and FIX lines, file names
// and the choice of the new control file.
#include "refine_control_file.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <system_error>

#include "korv_file_names.h"
#include "korv_io_replace.h"
#include "korv_io_units.h"
#include "korv_text.h"
#include "refine_control_file_body.h"
#include "refine_control_file_internal.h"
#include "refine_codewords.h"
#include "refine_control_file_laue.h"
#include "refine_control_file_rigid_bodies.h"
#include "refine_file_codes.h"
#include "refine_messages.h"
#include "refine_run_arrays.h"

namespace refine {

// Reads the control file into Job and writes Job back as text. Reading runs as a chain of stages
// in file order: read_head sizes the job from the pattern count, the stages after it fill that
// job, and a stage that returns false ends the chain. Writing builds the complete file in memory
// with Control_File_Lines, in the same order as the reading, and Write_Control_File replaces a
// file on disk once those lines have passed its checks. The two directions share Job,
// Run_Dimensions.NPATT and the layout of the lines, so a change to one side needs the matching
// change on the other. Neighbouring stages are reached through Control_File_Hooks.
Pcr_State_Type Pcr_State;
std::vector<std::string> Pcr_Stub_Calls;

// The run arrays are released before the dimension file is read and allocated after it, so the new
// sizes apply to fresh arrays. The stub entries append a name to Pcr_Stub_Calls, drop their
// arguments and leave the model alone.
Pcr_Hooks Default_Pcr_Hooks() {
  Pcr_Hooks h;
  h.Size_Run_Arrays = [] {
    Deallocate_Run_Arrays();
    Read_Dimension_File();
    Allocate_Run_Arrays(Job);
  };
  h.Allocate_SA_Pattern = [] { Allocate_SA_Pattern(); };
  // The inner lambda keeps the pointer and not a copy of the text, so name has to be a string
  // literal or to live as long as the hook.
  auto stub = [](const char* name) { return [name] { Pcr_Stub_Calls.emplace_back(name); }; };
  h.Reset_Model_Data = stub("Reset_Model_Data_Stub");
  h.Read_Instrument_Resolution = [](int) { Pcr_Stub_Calls.emplace_back("Read_Instrument_Resolution_Stub"); };
  h.Read_Laue_Block = [](int p) { Read_Laue_Pattern_Block(p); };
  h.Write_Laue_Block = [](int p, std::vector<std::string>& out) { Write_Laue_Pattern_Block(p, out); };
  h.Read_Control_File_Body = [] { Read_Control_File_Body(); };
  h.Write_Control_File_Body = [](std::vector<std::string>& out) { Write_Control_File_Body(out); };
  h.Apply_Cell_Constraints = [](int, int) { Pcr_Stub_Calls.emplace_back("Apply_Cell_Constraints_Stub"); };
  h.Set_Phase_Symmetry_Codes = [](bool) { Pcr_Stub_Calls.emplace_back("Set_Phase_Symmetry_Codes_Stub"); };
  h.Encode_Codewords = stub("Encode_Codewords_Stub");
  return h;
}
Pcr_Hooks Control_File_Hooks = Default_Pcr_Hooks();

namespace {

namespace io = korv::io;
using korv::trimmed;
using namespace pcr;

// The label is 41 characters long with its last blank. read_head takes the number from offset 41,
// so the text and that offset have to change together.
constexpr const char* chi2_label = "! Current global Chi2 (Bragg contrib.) = ";

bool starts_with(std::string_view s, std::string_view p) { return s.substr(0, p.size()) == p; }

// A comment line of the head that the writer makes itself (the chi2 line
// aside): the files line and the job line's column names.
bool Writer_Head_Line(std::string_view shifted) {
  // read_head drops these lines instead of keeping them in Head_Comments. Kept there, they would
  // come out once as a comment and once from the writer, and the file would grow with each read
  // and write.
  return starts_with(shifted, "! Files => DAT-file:") || starts_with(shifted, "!Job Npr Nph Nba");
}

// Pattern 1's data file as the command line or the dialog gave it.
struct Kept_Data_File {
  std::string name, ext;
};

}  // namespace

bool Control_File_Values_Whole = false;

namespace pcr {

// Empty means no fault so far. Control_File_Lines clears it before the first line is built, and
// Write_Control_File refuses to write when it holds text.
std::string Write_Fault_Line;

namespace detail {
// Puts a blank before a sign that follows a digit or a point: "0.12-0.34" becomes "0.12 -0.34".
// The sign of an exponent follows a letter and stays, so "0.1200E-01-0.8000E-02" becomes
// "0.1200E-01 -0.8000E-02".
std::string signs_apart(std::string_view w) {
  std::string out;
  for (size_t i = 0; i < w.size(); ++i) {
    const char c = w[i];
    if ((c == '-' || c == '+') && i > 0 && ((w[i - 1] >= '0' && w[i - 1] <= '9') || w[i - 1] == '.')) out += ' ';
    out += c;
  }
  return out;
}

// Tells whether a word is two numbers joined without a blank. The first pass rejects a word with
// characters that cannot belong to a number, so names and file names give false; the second looks
// for a second point or an inner sign. "12.5-3.0" gives true at the minus, "1.0E-02" gives false.
bool run_together(std::string_view w) {
  auto is_digit = [](char c) { return c >= '0' && c <= '9'; };
  for (size_t i = 0; i < w.size(); ++i) {
    const char c = w[i];
    if (is_digit(c) || c == '.' || c == '-' || c == '+') continue;
    // an exponent letter stands after a mantissa and before its sign or digits
    const bool exponent = (c == 'E' || c == 'e' || c == 'D' || c == 'd') && i > 0 &&
                          (is_digit(w[i - 1]) || w[i - 1] == '.') && i + 1 < w.size() &&
                          (is_digit(w[i + 1]) || w[i + 1] == '-' || w[i + 1] == '+');
    if (!exponent) return false;
  }
  int points = 0;
  bool digit = false, exponent = false;
  for (size_t i = 0; i < w.size(); ++i) {
    const char c = w[i];
    if (c >= '0' && c <= '9') {
      digit = true;
    } else if (c == '.') {
      // A second point within one number, as in "1.25.3", means two numbers; points without a
      // digit before them, as in "..", do not.
      if (++points > 1) return digit;
    } else if ((c == '-' || c == '+') && i > 0) {
      const char b = static_cast<char>(std::toupper(static_cast<unsigned char>(w[i - 1])));
      if (b == 'E' || b == 'D') continue;
      // a sign after a whole exponent begins the next number (E and G fields
      // filled to their width, "0.1200E-01-0.8000E-02"): the reader splits it
      if (exponent && digit && b >= '0' && b <= '9') {
        // The point count starts again for the next number, so its own point is not taken as a
        // second one. digit stays true, so a plain sign later in the word still counts as a join.
        points = 0;
        exponent = false;
        continue;
      }
      if (digit) return true;
    } else if (c == 'E' || c == 'e' || c == 'D' || c == 'd') {
      exponent = digit;
    } else if (!(c == '-' || c == '+')) {
      return false;  // a word, not a number
    }
  }
  return false;
}
}  // namespace detail

void switch_codes(int p, std::initializer_list<std::string_view> words, int first_slot, int last_slot,
                  bool vary_too) {
  // VARY is applied before FIX, so a word named on both lines ends up fixed. VARY turns codes that
  // are practically 0 into 1 and leaves others, such as 21.0, as they were read; FIX clears the
  // whole range, last_slot included.
  const Pcr_Pattern_Type& x = extra(p);
  auto found = [&](std::string_view line) {
    for (auto w : words)
      if (contains(line, w)) return true;
    return false;
  };
  auto& codes = pat(p).Pattern_Codes;
  if (vary_too && x.Vary_Present && found(x.Vary_Line)) {
    for (int s = first_slot; s <= last_slot; ++s)
      if (std::abs(codes(s)) < 0.001f) codes(s) = 1.0f;
  }
  if (x.Fix_Present && found(x.Fix_Line)) {
    for (int s = first_slot; s <= last_slot; ++s) codes(s) = 0.0f;
  }
}

bool read_group(int p, int first, int count) {
  auto& v = pat(p).Pattern_Values;
  auto& c = pat(p).Pattern_Codes;
  // Both lines are read into local arrays first, so a failure on the code line leaves the
  // pattern's values and codes untouched. A count other than 6 takes the four-item branch, and one
  // above 6 would run past these arrays.
  float a[6] = {}, b[6] = {};
  if (count == 6) {
    if (!item_line("ffffff", a[0], a[1], a[2], a[3], a[4], a[5])) return false;
    if (!item_line("ffffff", b[0], b[1], b[2], b[3], b[4], b[5])) return false;
  } else {
    if (!item_line("ffff", a[0], a[1], a[2], a[3])) return false;
    if (!item_line("ffff", b[0], b[1], b[2], b[3])) return false;
  }
  for (int k = 0; k < count; ++k) {
    v(first + k) = a[k];
    c(first + k) = b[k];
  }
  return true;
}

void write_group(Lines& out, int p, int first) {
  // Writes six slots from first on, whatever the caller uses of them: the values on one line and,
  // after the slash of the format, the codes on the next. That is the layout read_group takes with
  // a count of 6.
  const auto& v = pat(p).Pattern_Values;
  const auto& c = pat(p).Pattern_Codes;
  put(out, "(6F12.3,/,6F12.2)", v(first), v(first + 1), v(first + 2), v(first + 3), v(first + 4), v(first + 5),
      c(first), c(first + 1), c(first + 2), c(first + 3), c(first + 4), c(first + 5));
}

// Head: title, comment lines with the recorded chi2, NPATT and W_PAT lines.
bool read_head(std::optional<int>) {
  // The head is read into locals and stored in the job at the end. The job cannot be created
  // before the number of patterns is known, and creating it replaces what was there.
  std::string line;
  std::string title;
  if (Pcr_Read_Raw(title) != io::io_ok) {
    korv::FindFMT_Error_Code = -2;
    korv::FindFMT_Messages.nlines = 1;
    korv::set_text(korv::FindFMT_Messages.txt(1), "  Error reading the *.PCR at the first line");
    return false;
  }
  // Without a readable chi2 line this value stays. Apply_New_Control_File_Rule then compares with
  // 1.2e8, which an ordinary chi2 does not reach, so the rule does not switch to a new file.
  float chi2 = 1.0e8f;
  int n_patt = 1;
  std::vector<int> flags(max_patterns, 1);
  std::vector<float> weights(max_patterns, 1.0f);
  bool single = true;
  bool echo = false;
  {
    // The keyword is looked for in a lower-case copy, so it may be typed in any case while the
    // stored title keeps its own.
    std::string low(title);
    for (char& ch : low) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    if (contains(low, "print_pcr")) {
      echo = true;
      io::OpenSpec how;
      how.status = io::FileStatus::Replace;
      how.action = io::FileAction::ReadWrite;
      if (io::open_unit(Echo_Unit_Number, "debug_PCR.lst", how) == io::io_ok) {
        Pcr_Reader.echo_unit = Echo_Unit_Number;
        // The title was read before echo_unit was set, so it is put into the echo file here.
        io::write_line(Echo_Unit_Number, trimmed(title));
      }
    }
  }
  bool have_line = false;
  std::vector<std::string> comments;
  for (;;) {
    const int ios = Pcr_Read_Raw(line);
    if (ios != io::io_ok) {
      line.clear();
      break;
    }
    have_line = true;
    const std::string shifted = korv::adjustl(line);
    // The first line that does not begin with "!", an empty one included, ends the comments. It is
    // still in line after the loop, where it is either the NPATT line or handed back.
    if (shifted.empty() || shifted[0] != '!') break;
    if (contains(shifted, chi2_label)) {
      float v = 0;
      // A number that cannot be read leaves the default in chi2 and is no error.
      if (shifted.size() > 41 && Read_Free_Reals(std::string_view(shifted).substr(41), 1, &v) == 1) chi2 = v;
    } else if (!Writer_Head_Line(shifted)) {
      comments.emplace_back(trimmed(line));
    }
  }
  const std::string shifted = korv::adjustl(line);
  if (starts_with(shifted, "NPATT") || starts_with(shifted, "npatt")) {
    // The count from characters 6-15, the flags from character 15 on (the
    // writer's layout); flags that do not all read there are all 1.
    const std::string_view head = shifted;
    int count = 0;
    // For two patterns write_head gives "NPATT  " and "    2", characters 1 to 12, then six blanks
    // before the flags. Characters 6 to 15 thus hold the count alone. A count that does not read
    // is taken as 1, while one that reads but lies outside the range is an error.
    if (Read_Free_Ints(head.substr(5, 10), 1, &count) != 1) count = 1;
    if (count < 1 || count > max_patterns) {
      Pcr_Error({io::message_fmt("(a,i4)", "                 Number of patterns:", count),
                 checked_fmt("(a,i4)", "         Maximum number of patterns:", max_patterns),
                 count > max_patterns ? " Too many patterns " : " Too few patterns "});
      return false;
    }
    n_patt = count;
    std::vector<int> f(static_cast<size_t>(n_patt), 1);
    if (head.size() > 14 && Read_Free_Ints(head.substr(14), n_patt, f.data()) == n_patt) {
      std::copy(f.begin(), f.end(), flags.begin());
    }
    std::string wline;
    // The line after NPATT is consumed as the weights line without a check of its label. Its first
    // five characters are skipped, and unless n_patt weights read there they stay at 1.
    if (Pcr_Read_Raw(wline) == io::io_ok) {
      std::vector<float> w(static_cast<size_t>(n_patt), 1.0f);
      if (wline.size() > 5 && Read_Free_Reals(std::string_view(wline).substr(5), n_patt, w.data()) == n_patt)
        std::copy(w.begin(), w.end(), weights.begin());
    }
    single = false;
  } else if (have_line) {
    // In the single-pattern layout this line already belongs to the job lines, so it goes back for
    // read_job_lines.
    Pcr_Give_Back(line);
  }

  // Pattern 1's data file survives the reset (command line or dialog).
  Kept_Data_File kept;
  // Copied before Create_Job_Model, which would otherwise take the name with it.
  if (Job.Patterns.size() >= 1) {
    kept.name = Job.Patterns(1).Data_File_Name;
    kept.ext = Job.Patterns(1).Data_File_Ext;
  }

  // The single-pattern layout without a known data file asks for it before
  // the run arrays are sized.
  const bool asked = single && (kept.name.size() != 512 || trimmed(kept.name).empty());
  std::string asked_name, asked_ext;
  if (asked) {
    Show_Message("==> Give the name of data file (yy for yy.dat)  ");
    Show_Message("                           (yy.uxd, or yy.acq)  ");
    Show_Message("                 (<cr> =" + std::string(trimmed(Control_File_Code)) + "): ");
    std::string answer = korv::blank_text(512);
    Ask_Data_File_Name(answer);
    // An empty answer takes the control file's own code as the name and leaves the extension
    // empty.
    if (trimmed(answer).empty())
      asked_name = trimmed(Control_File_Code);
    else
      Split_File_Name(trimmed(answer), asked_name, asked_ext);
  }

  // Fresh storage for the job, then the head's values.
  Run_Dimensions.NPATT = n_patt;
  std::string why;
  if (!Create_Job_Model(Job, n_patt, 1, 0, Job.Limits, &why)) {
    Pcr_Error({" " + why});
    return false;
  }
  // Runs after Create_Job_Model and the new NPATT, because the default hook allocates from Job.
  // The head's values are stored after the reset that follows, so a hook that clears the model
  // cannot wipe them.
  Control_File_Hooks.Size_Run_Arrays();
  Control_File_Hooks.Reset_Model_Data();
  Run_Options_Type& o = Job.Options;
  korv::set_text(o.Title, trimmed(title));
  o.Head_Comments = std::move(comments);
  o.Chi2_Recorded = chi2;
  o.Echo_On = echo;
  o.Echo_Unit = echo ? Echo_Unit_Number : 0;
  o.Single_Layout = single;
  o.Opt = o.Aut = false;
  for (int p = 1; p <= n_patt; ++p) {
    pat(p).Pattern_Flag = flags[static_cast<size_t>(p - 1)];
    pat(p).W_PAT = single ? 1.0f : weights[static_cast<size_t>(p - 1)];
    pat(p).Excl_Margin_Factor = 0.0f;
    extra(p).Xray = false;
  }
  // A name counts as set when it has the full 512 characters, the same test that decides whether
  // to ask for one.
  if (kept.name.size() == 512) {
    pat(1).Data_File_Name = kept.name;
    korv::set_text(pat(1).Data_File_Ext, kept.ext);
  }
  Pcr_State.Convergence_Test = true;

  // Comes after the kept name is put back. A blank name of 512 characters passes that test too,
  // and the answer has to replace it.
  if (asked) {
    korv::set_text(pat(1).Data_File_Name, asked_name);
    korv::set_text(pat(1).Data_File_Ext, asked_ext);
  }

  // Weights normalised over the included patterns (left as read when every
  // pattern is excluded).
  float sum = 0.0f;
  // Excluded patterns do not add to the sum, but their weights are divided by it as well. Flags 1,
  // 0, 1 with weights 1, 1, 3 give a sum of 4 and weights 0.25, 0.25, 0.75.
  for (int p = 1; p <= n_patt; ++p)
    if (pat(p).Pattern_Flag != 0) sum += pat(p).W_PAT;
  if (sum > 0.0f)
    for (int p = 1; p <= n_patt; ++p) pat(p).W_PAT /= sum;

  korv::init_findfmt(korv::FindFMT_Line_Number);
  return true;
}

void write_head(Lines& out) {
  Run_Options_Type& o = Job.Options;
  // A one-pattern job stays in the single layout when its title begins with COMM. Otherwise the
  // flag is cleared in the job itself, and the head gets NPATT and W_PAT lines.
  if (npatt() == 1 && !starts_with(trimmed(o.Title), "COMM")) o.Single_Layout = false;
  put_free_text(out, trimmed(o.Title));
  // A chi2 of 0 means none, and the line is left out; reading such a file gives the default of
  // 1.0e8.
  if (Pcr_State.Current_Global_Chi2 > 0.0f) put(out, "(A,G14.4)", chi2_label, Pcr_State.Current_Global_Chi2);
  if (o.Single_Layout) {
    put(out, "(A,A,A,A)", "! Files => DAT-file: ",
        std::string(trimmed(pat(1).Data_File_Name)) + std::string(trimmed(pat(1).Data_File_Ext)), ",  PCR-file: ",
        trimmed(Control_File_Code));
  }
  for (const std::string& c : o.Head_Comments) put_free_text(out, c);
  // Has to come before the lines that carry codewords. It changes the model, which is why
  // Control_File_Lines takes its copy before it calls write_head.
  if (o.Codes_Decoded) Control_File_Hooks.Encode_Codewords();
  if (!o.Single_Layout) {
    std::string flags;
    for (int p = 1; p <= npatt(); ++p) flags += checked_fmt("(i2)", pat(p).Pattern_Flag);
    std::string line = checked_fmt("(A,I5)", "NPATT  ", npatt()) + "      " + flags;
    // The remark after the flags does no harm on reading, since read_head takes just n_patt
    // integers from there.
    put_text(out, std::string(trimmed(line)) + " <- Flags for patterns (1:refined, 0: excluded)");
    std::string w = "W_PAT  ";
    for (int p = 1; p <= npatt(); ++p) w += checked_fmt("(F6.3)", pat(p).W_PAT);
    put_text(out, w);
  }
}

}  // namespace pcr

void Read_Pattern_Vary_Fix(int& pattern) {
  Pcr_Pattern_Type& x = extra(pattern);
  std::string line;
  // VARY is tried first, then FIX. With a FIX line alone, the first pass reads it, finds no VARY
  // and gives it back, and the second pass reads it again. In the reverse order the FIX line is
  // taken and the VARY line stays unread for the next stage.
  for (const char* word : {"VARY", "FIX"}) {
    int ios;
    do {
      ios = Pcr_Read_Raw(line);
    } while (ios == io::io_ok && !line.empty() && line[0] == '!');
    if (ios != io::io_ok) return;  // the end of the file counts as neither
    if (contains(line, word)) {
      if (word[0] == 'V') {
        korv::set_text(x.Vary_Line, line);
        x.Vary_Present = true;
      } else {
        korv::set_text(x.Fix_Line, line);
        x.Fix_Present = true;
      }
    } else {
      Pcr_Give_Back(line);
    }
  }
}

void Split_File_Name(std::string_view text, std::string& name, std::string& ext) {
  // the last dot of the file part, its first character too: the writer
  // gives a pattern without a name as its extension alone (".int")
  const size_t dot = text.find_last_of('.');
  // A dot in a folder name does not count: "run.1/yy" is a name without an extension,
  // "run.1/yy.dat" splits into "run.1/yy" and ".dat".
  if (dot == std::string_view::npos || dot < korv::file_part_start(text)) {
    name = std::string(text);
    ext.clear();
    return;
  }
  name = std::string(text.substr(0, dot));
  ext = std::string(text.substr(dot, 6));
}

std::string Next_Series_File(std::string_view name, std::string_view ext) {
  // the number after the last "_" of the file part (a folder's is no number)
  const size_t us = name.find_last_of('_');
  // A name without "_" in its file part, or with nothing after it, is no series and comes back
  // unchanged. With "scan_008", ".dat" and the files scan_007.dat, scan_010.dat and scan_012.dat
  // the result is "scan_010": gaps are skipped and lower numbers passed over.
  if (us == std::string_view::npos || us + 1 >= name.size() || us < korv::file_part_start(name))
    return std::string(name);
  const std::string_view number = name.substr(us + 1);
  const size_t w = number.size();
  // At most nine digits, so std::stol cannot overflow even where long has 32 bits.
  if (w > 9 || number.find_first_not_of("0123456789") != std::string_view::npos) return std::string(name);
  const long current = std::stol(std::string(number));
  const std::string prefix(name.substr(0, us + 1));
  namespace fs = std::filesystem;
  const fs::path pre(prefix);
  const fs::path dir = pre.has_parent_path() ? pre.parent_path() : fs::path(".");
  const std::string base = pre.filename().string();
  long best = -1;
  std::error_code ec;
  // A folder that cannot be opened sets ec and gives an empty loop, so the name itself comes back.
  for (const auto& entry : fs::directory_iterator(dir, ec)) {
    const std::string f = entry.path().filename().string();
    // The exact length fixes the number of digits at w and keeps the offsets of the comparisons
    // below within f.
    if (f.size() != base.size() + w + ext.size()) continue;
    if (f.compare(0, base.size(), base) != 0 || f.compare(base.size() + w, ext.size(), ext) != 0) continue;
    const std::string digits = f.substr(base.size(), w);
    if (digits.find_first_not_of("0123456789") != std::string::npos) continue;
    const long n = std::stol(digits);
    if (n > current && (best < 0 || n < best)) best = n;
  }
  if (best < 0) return std::string(name);
  std::string digits = std::to_string(best);
  // best was read from w digits, so the number of zeros to insert cannot be negative: 10 with w 3
  // gives "010".
  digits.insert(0, w - digits.size(), '0');
  return prefix + digits;
}

bool Apply_New_Control_File_Rule(float final_chi2) {
  Run_Options_Type& o = Job.Options;
  if (o.Pcr == 0 || o.Pcr == 2) return false;
  if (std::abs(o.Cry) >= 2) return false;
  for (int p = 1; p <= npatt(); ++p) {
    // An excluded pattern's Job does not stand in the way of the rule.
    if (pat(p).Pattern_Flag == 0) continue;
    if (!(std::abs(pat(p).Job) <= 1 || pat(p).Job == 4)) return false;
  }
  if (Sequential_Mode == 1) return false;
  // With 2.0 recorded the limit is 2.4: a final chi2 of 2.3 keeps the choice as it is, 2.5 goes
  // on.
  if (final_chi2 < 1.2f * o.Chi2_Recorded) return false;
  // With this value Write_Control_File writes the ".new" file and leaves the ".pcr" file alone.
  o.Pcr = 2;
  return true;
}

void Remove_Leftover_Temporary_Files() {
  const std::string code(trimmed(Control_File_Code));
  // An empty code would give an empty stem, which could match the hidden temporaries of other
  // jobs.
  if (code.empty()) return;
  for (const char* ext : {".pcr", ".new"}) {
    // "<file>.tmp" from earlier versions, which wrote there first
    const std::string name = code + ext;
    if (io::file_exists(name + ".tmp")) std::remove((name + ".tmp").c_str());
  }
  // ".<output>.<pid>-<n>.tmp" of every output of the job ("<code>.out",
  // "<code>_debug.inf", "<code>1.sum" ...): those whose writer was killed in
  // the middle go, those of a writer that still runs stay.
  const std::string folder(korv::folder_part(code)), stem(korv::file_part(code));
  std::vector<std::string> outputs;
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(folder.empty() ? "." : folder, ec)) {
    const std::string f = entry.path().filename().string();
    if (f.size() <= stem.size() + 6 || f[0] != '.' || f.compare(1, stem.size(), stem) != 0 || !f.ends_with(".tmp"))
      continue;
    // The search starts just before ".tmp". In ".lab6.pcr.4711-1.tmp" it finds the dot before
    // 4711, so output becomes "lab6.pcr". The test on the next line makes output longer than the
    // stem, which the index below relies on.
    const size_t dot = f.rfind('.', f.size() - 5);  // before "<pid>-<n>"
    if (dot == std::string::npos || dot <= stem.size() + 1) continue;
    const std::string output = f.substr(1, dot - 1);
    const char next = output[stem.size()];
    // The character after the stem has to begin an ending of this job. For the stem "lab6",
    // "lab6.out" and "lab6_debug.inf" pass, while "lab6b.out" belongs to another job.
    if (next != '.' && next != '_' && !(next >= '0' && next <= '9')) continue;
    if (std::find(outputs.begin(), outputs.end(), output) == outputs.end()) outputs.push_back(output);
  }
  // Removal waits until the listing is finished, so the folder is not changed by it while it is
  // being walked. An output with several temporaries is handled once.
  for (const std::string& output : outputs) io::remove_stale_temporaries(folder + output);
}

void Read_Control_File(std::optional<int> reader_flag) {
  Remove_Leftover_Temporary_Files();
  Pcr_Start_Reading(1);
  korv::FindFMT_Error_Code = 0;
  korv::init_findfmt(0);
  // The order is that of the file, and && stops at the first stage that fails, since a later one
  // would start at the wrong line.
  const bool ok = read_head(reader_flag) && read_job_lines(reader_flag) && read_instrument_lines() &&
                  read_cycles_and_ranges() && read_pattern_groups();
  if (ok && !Run_Error_Flag) {
    Control_File_Hooks.Read_Control_File_Body();
    if (!stopped()) Control_File_Hooks.Set_Phase_Symmetry_Codes(true);
  }
  // Also reached after a failure, so the echo file is closed and a later reading starts without an
  // echo unit.
  if (Pcr_Reader.echo_unit > 0) {
    Close_Run_Unit(Pcr_Reader.echo_unit);
    Pcr_Reader.echo_unit = 0;
  }
}

std::vector<std::string> Control_File_Lines() {
  // The reader keeps one pattern of a job whose Cry is not 0 and reads the
  // rest of the file for it alone: such a job is written with that pattern.
  struct Pattern_Count_Kept {
    int npatt = Run_Dimensions.NPATT;
    // The destructor puts the count back on every way out, an exception included.
    ~Pattern_Count_Kept() { Run_Dimensions.NPATT = npatt; }
  } kept;
  if (Job.Options.Cry != 0) Run_Dimensions.NPATT = std::min(kept.npatt, 1);
  // The lines carry the codewords encoded, but a write in the middle of a
  // run (the .new of a cycle, a sequential run) leaves the model the run
  // holds as it was: decoded codewords stay decoded.
  struct Decoded_Model_Kept {
    std::optional<Job_Model_Type> job;
    std::optional<Codeword_State_Type> state;
    ~Decoded_Model_Kept() {
      if (job) Job = std::move(*job);
      if (state) Codeword_State = std::move(*state);
    }
  } decoded;
  // The copy of the model is made just for decoded codewords, since otherwise write_head does not
  // call the encoder.
  if (Job.Options.Codes_Decoded) {
    decoded.job = Job;
    decoded.state = Codeword_State;
  }
  Write_Fault_Line.clear();
  Lines out;
  out.reserve(64 + 300 * static_cast<size_t>(npatt()));
  write_head(out);
  write_job_lines(out);
  write_instrument_lines(out);
  write_cycles_and_ranges(out);
  write_pattern_groups(out);
  Control_File_Hooks.Write_Control_File_Body(out);
  return out;
}

size_t First_Cut_Command_Line(const std::vector<std::string>& lines) {
  auto starts_word = [](const std::string& line, std::string_view word) {
    std::string_view s = korv::trimmed(line);
    // A blank line gives npos from the search; the minimum turns it into the length of s, which
    // leaves an empty text.
    s.remove_prefix(std::min(s.size(), s.find_first_not_of(' ')));
    if (s.size() < word.size()) return false;
    for (size_t i = 0; i < word.size(); ++i)
      if (std::toupper(static_cast<unsigned char>(s[i])) != word[i]) return false;
    return true;
  };
  bool in_block = false;
  for (size_t i = 0; i < lines.size(); ++i) {
    if (!in_block) {
      in_block = starts_word(lines[i], "COMMANDS");
    } else if (starts_word(lines[i], "END")) {
      // The lines that open and close a block are not measured themselves. A block without an END
      // line runs to the last line.
      in_block = false;
    } else if (korv::len_trim(lines[i]) > Control_Line_Columns) {
      // Trailing blanks do not count: a text ending in column 132 passes, one ending in column 133
      // is reported.
      return i + 1;
    }
  }
  return 0;
}

void Write_Control_File() {
  const Run_Options_Type& o = Job.Options;
  if (o.Pcr == 0) return;
  const std::string code(trimmed(Control_File_Code));
  const std::string target = code + (o.Pcr == 1 ? ".pcr" : ".new");
  // Has to be in force before Control_File_Lines formats the first value; its destructor restores
  // the earlier setting on each return below.
  const Control_File_Values_Whole_Scope whole;
  const Lines lines = Control_File_Lines();
  // what the formatted writes did not see: a text holding a number that is
  // not finite ("-u,v,-w,Infinity")
  for (size_t i = 1; i < lines.size() && Write_Fault_Line.empty(); ++i) {
    const std::string& l = lines[i];
    const size_t first = l.find_first_not_of(' ');
    // Comment lines are skipped, and the loop starts after the title, because free text may hold
    // such a word without being a value.
    if (first == std::string::npos || l[first] == '!') continue;
    for (size_t a = 0; a < l.size();) {
      // Words end at a blank or a comma, so "-u,v,-w,Infinity" is tested as "u", "v", "w" and
      // "infinity".
      const size_t e = std::min(l.find_first_of(" ,", a), l.size());
      std::string w = l.substr(a, e - a);
      if (!w.empty() && (w[0] == '-' || w[0] == '+')) w.erase(0, 1);
      for (char& c : w) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      if (w == "infinity" || w == "inf" || w == "nan") {
        Write_Fault_Line = l;
        break;
      }
      a = e + 1;
    }
  }
  if (!Write_Fault_Line.empty()) {
    Pcr_Error({"Control file " + target + " not written: a value is not a finite number or does not fit its field",
               std::string(korv::trimmed(Write_Fault_Line).substr(0, 80))});
    return;
  }
  if (const size_t cut = First_Cut_Command_Line(lines); cut != 0) {
    Pcr_Error({"Control file " + target + " not written: line " + std::to_string(cut) + " passes column " +
                   std::to_string(Control_Line_Columns) + " (values after a MAGDOM colon do not fit)",
               std::string(korv::trimmed(lines[cut - 1]).substr(0, 80))});
    return;
  }
  std::string text;
  size_t size = 0;
  for (const std::string& l : lines) size += l.size() + 1;
  text.reserve(size);
  for (const std::string& l : lines) {
    text += l;
    text += '\n';
  }
  std::string reason;
  // Tested before the first write, so a target that Names_Run_Input reports is left untouched.
  if (Names_Run_Input(target, &reason)) {
    Pcr_Error({"Error opening file: " + target, reason});
    return;
  }
  if (io::may_replace(target, reason) && io::write_file_replacing(target, text, reason)) return;
  // A control file that cannot be replaced (read-only, say) keeps its
  // values; the refined ones go beside it.
  const std::string kept = code + ".new";
  // A separate text, so that the reason why the first file could not be replaced survives for the
  // messages below. The second attempt is made for Pcr 1; for other values the target already was
  // the ".new" file.
  std::string why;
  if (o.Pcr == 1 && !Names_Run_Input(kept, &why) && io::write_file_replacing(kept, text, why)) {
    Pcr_Error({reason, "The refined values are in " + kept});
    Note_Write_Failure(reason + " (the file is left as it was; the refined values are in " + kept + ")");
    return;
  }
  Pcr_Error({"Error opening file: " + target, reason});
  Note_Write_Failure(reason + " (the file is left as it was)");
}

}  // namespace refine
