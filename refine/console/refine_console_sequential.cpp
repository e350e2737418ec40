// Sequential mode of the console program.
#include "refine_console_sequential.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <utility>
#include <vector>

#include "korv_file_names.h"
#include "korv_io_format.h"
#include "korv_io_units.h"
#include "korv_os.h"
#include "korv_text.h"
#include "refine_console_main.h"
#include "refine_console_services.h"
#include "refine_file_codes.h"
#include "refine_shell_state.h"

namespace refine::console {

namespace io = korv::io;
using korv::trimmed;

namespace {

// The parsers below rely on this: with leading blanks gone, text[0] is the first character of the
// next word, and a text of blanks alone becomes empty.
std::string left(std::string_view s) { return std::string(trimmed(korv::adjustl(s))); }

// The first word of text: between double quotes when it begins with one
// (a name with blanks, as Join_Arguments quotes it), else up to the first
// blank; text becomes the left-adjusted rest.
std::string take_word(std::string& text) {
  if (!text.empty() && text[0] == '"') {
    const std::size_t close = text.find('"', 1);
    // A quote that is never closed takes everything to the end of the text as the word and leaves
    // the rest empty.
    std::string word = text.substr(1, close == std::string::npos ? std::string::npos : close - 1);
    text = close == std::string::npos ? std::string() : left(text.substr(close + 1));
    return word;
  }
  const std::size_t blank = text.find(' ');
  std::string word = text.substr(0, blank);
  text = blank == std::string::npos ? std::string() : left(text.substr(blank + 1));
  return word;
}

// Free format: the integer the text begins with (blanks or a comma end it).
bool read_integer(std::string_view text, int& v) {
  const std::string t = left(text);
  if (t.empty()) return false;
  const std::size_t end = t.find_first_of(" ,");
  const std::string word = t.substr(0, end);
  char* stop = nullptr;
  errno = 0;
  const long x = std::strtol(word.c_str(), &stop, 10);
  // The whole word must be a number, so "2x" is refused because strtol stops at the x. The
  // explicit bounds matter where long is wider than int. They are symmetric, so -2147483648 is
  // refused too. v is written only on success.
  if (errno != 0 || stop == word.c_str() || *stop != '\0' || x < -2147483647L || x > 2147483647L) return false;
  v = static_cast<int>(x);
  return true;
}

// Works on a copy, so the caller's text keeps both numbers and can still be shown in an error
// message. When only the second number fails, a has already been set.
bool read_two_integers(std::string_view text, int& a, int& b) {
  std::string t = left(text);
  for (char& c : t)
    if (c == ',') c = ' ';
  if (!read_integer(t, a)) return false;
  take_word(t);
  return read_integer(t, b);
}

// Decimal digits of n, 9 for n < 1 or n > 99999999 (as the integer formats
// of the run's listings count them).
int digits(int n) {
  // The 9 also steers Find_Name_Form: its padded search runs from 8 down to digits + 1, so for a
  // smallest number of 0 it would start at 8 and end at 10, and no width is tried.
  if (n < 1 || n > 99999999) return 9;
  int d = 1;
  // For 100, v goes 100, 10, 1, which makes two steps and d = 3.
  for (int v = n; v >= 10; v /= 10) ++d;
  return d;
}

// The stem and extension of a series' data file: the extension runs from
// the first dot of the file part, six characters at most (the folder's dots
// and blanks stay in the stem).
void split_data_word(std::string_view word, Series_Names& s) {
  // The search starts at the file part: "d.x/yy.v2.x" gives the stem "d.x/yy" and the extension
  // ".v2.x". The extension keeps its dot, so names are built as stem, number, extension with
  // nothing in between.
  const std::size_t dot = word.find('.', korv::file_part_start(word));
  if (dot == std::string_view::npos) {
    s.Stem = std::string(word);
    s.Ext = ".dat";
  } else {
    s.Stem = std::string(word.substr(0, dot));
    s.Ext = std::string(trimmed(word.substr(dot, 6)));
  }
}

bool yes(char c) { return c == 'y' || c == 'Y'; }

void log_line(std::string_view line) { io::write_line(Log_Unit, line); }

// Returns false so that a failing check can report and leave parse_command in one statement.
bool command_error(std::string_view text) {
  Console_Line("  ==> Error in command line! cmd_line=" + std::string(trimmed(text)));
  return false;
}

// What one series needs, filled by either parse_command or ask_series. First may be larger than
// Last, which means a descending series. Final_Prompt stays true unless the command text clears
// it, so the question form ends with the Enter prompt.
struct Series {
  std::string Code;
  Series_Names Names;
  int First = 0, Last = 0;
  bool Save_Prf = false, Save_Hkl = false, Save_Mic = false, Save_Dis = false;
  bool Final_Prompt = true;
};

// Takes the words strictly by position, shortening text as it goes. Besides s it sets globals:
// Save_Calc_Files, the temperature file and Run_Count.
bool parse_command(std::string text, Series& s) {
  // Each check reports the text as it stands there, after the words taken.
  if (text.find(' ') == std::string::npos) return command_error(text);
  s.Code = take_word(text);
  if (text.find(' ') == std::string::npos) return command_error(text);
  const std::string data = take_word(text);
  // The numbers are read before they are removed, so an error shows them: "xx yy 1 x" reports "1
  // x".
  if (!read_two_integers(text, s.First, s.Last)) return command_error(text);
  split_data_word(data, s.Names);
  // These two calls drop the first and last numbers, which read_two_integers left in place.
  take_word(text);
  take_word(text);
  // The fifth flag goes straight to a global; the other four stay with the series and are used by
  // copy_outputs.
  bool* flags[5] = {&s.Save_Prf, &s.Save_Hkl, &s.Save_Mic, &s.Save_Dis, &Save_Calc_Files};
  for (bool* f : flags) {
    *f = !text.empty() && yes(text[0]);
    // One character is used up per flag, whatever it is, and blanks after it are skipped, so
    // "nnnnnn" and "n n n n n n" read alike. Flags missing at the end of the text become false.
    text = text.empty() ? std::string() : left(text.substr(1));
  }
  // Looked for only after the five flags are gone. The file name is all that follows "-temp",
  // blanks included, so this option has to come last.
  const std::size_t temp = text.find("-temp");
  if (temp != std::string::npos) {
    korv::set_text(Temperature_File, left(text.substr(temp + 5)));
    Temperature_File_Given = true;
  }
  if (!text.empty()) {
    if (text[0] == 'n' || text[0] == 'N') s.Final_Prompt = false;
    // One character goes here whether or not it was an "n". With "-temp temps.txt" the "-" is
    // dropped, the prompt stays, and "temp" does not read as a start count, which leaves Run_Count
    // at 0.
    text = left(text.substr(1));
  }
  if (!text.empty()) {
    int start = 0;
    Run_Count = read_integer(text, start) ? start : 0;
  }
  return true;
}

bool ask(std::string_view prompt, std::string& answer) {
  Console_Prompt(prompt);
  Console_Read(answer);
  // Left-adjusting makes an answer of blanks alone count as empty, the same as a bare Enter.
  answer = left(answer);
  return true;
}

// A yes-or-no answer: its first character as typed ("y" or "Y" for yes).
bool ask_yes(std::string_view prompt) {
  std::string answer;
  Console_Prompt(prompt);
  Console_Read(answer);
  return !answer.empty() && yes(answer[0]);
}

// A number that does not read stops the series with the question it answers.
bool number_error(std::string_view which, std::string_view answer) {
  Console_Line("  ==> The " + std::string(which) + " cannot be read: " + std::string(trimmed(answer)));
  return false;
}

// Returns false only when one of the two numbers does not read; the other answers are taken as
// they come. Run_Count is not touched, so the count starts from the caller's 0.
bool ask_series(Series& s) {
  std::string a;
  ask("  ==> Code of the starting *.pcr file (xx for xx.pcr): ", a);
  s.Code = a;
  Console_Line("  ==> Give the code of data files (yy for yynnn.dat,uxd,acq)  ");
  std::string shown = s.Code;
  // Only the displayed copy is padded, to keep the closing bracket of the prompt in place; a code
  // longer than 17 characters is shown whole.
  if (shown.size() < 17) shown.resize(17, ' ');
  ask("                               (<cr> =" + shown + "): ", a);
  // A bare Enter reuses the control file's code: "xx" then stands for data files such as xx1.dat.
  split_data_word(a.empty() ? s.Code : a, s.Names);
  ask("  ==> Number of the starting *.dat file: ", a);
  if (!read_integer(a, s.First)) return number_error("number of the starting file", a);
  ask("  ==> Number of the     last *.dat file: ", a);
  if (!read_integer(a, s.Last)) return number_error("number of the last file", a);
  s.Save_Prf = ask_yes("  ==> Do you want to save PRF files (<cr>=n)?: ");
  s.Save_Hkl = ask_yes("  ==> Do you want to save HKL files of each phase (<cr>=n)?: ");
  s.Save_Mic = ask_yes("  ==> Do you want to save MIC/STR/SIZ files of each phase (<cr>=n)?: ");
  s.Save_Dis = ask_yes("  ==> Do you want to save DIS files of each phase (<cr>=n)?: ");
  return true;
}

// Needs Log_Unit to be open already. A system code other than the three tested keeps the general
// platform line.
void write_log_header() {
  log_line("");
  log_line("");
  static constexpr const char* lines[] = {
      "   **********************************************************",
      "   ** PROGRAM Pravelin.2k (Version 6.10 - Nov2017-KXT TMW) **",
      "   **********************************************************",
      "                  M U L T I -- P A T T E R N                ",
      "       Rietveld, Profile Matching & Integrated Intensity",
      "            Refinement of X-ray and/or Neutron Data",
  };
  for (const char* l : lines) log_line(std::string(5, ' ') + l);
  const std::string_view tag = trimmed(System_Code);
  const char* platform = "                (Console-version - Sequential mode)";
  if (tag == "WIN")
    platform = "           (WindowsConsole-version - Sequential mode)";
  else if (tag == "LIN")
    platform = "            (LinuxConsole-version - Sequential mode)";
  else if (tag == "MAC")
    platform = "           (MacOS Console-version - Sequential mode)";
  log_line(std::string(5, ' ') + platform);
  log_line("");
  log_line("                       L O G   F I L E");
  log_line("");
  log_line("");
}

// A copy of an output that exists; a failed copy is a warning in the log.
void copy_output(const std::string& from, const std::string& to) {
  // An output the run did not produce is passed over without a message.
  if (!io::file_exists(from)) return;
  if (!Copy_Run_File(from, to)) log_line(" => Warning: the copy of " + from + " to " + to + " failed");
}

// Must run after each refinement and before the next, because the source names depend only on the
// code and are the same for each run.
void copy_outputs(const Series& s, const std::string& data, const Run_Job_Values& job, bool multi) {
  const std::string& code = s.Code;
  // Kept within 1 to max_patterns because i is used as the index of Pattern_Data_Name; a negative
  // phase count likewise becomes 0 and copies nothing.
  const int npatt = job.NPATT < 1 ? 1 : (job.NPATT > max_patterns ? max_patterns : job.NPATT);
  const int nph = job.Nph < 0 ? 0 : job.Nph;
  // Read at copy time, so names that the run itself has set for its patterns are the ones used.
  auto data_i = [](int i) { return std::string(trimmed(Pattern_Data_Name(i))); };
  if (s.Save_Prf) {
    if (multi) {
      for (int i = 1; i <= npatt; ++i)
        copy_output(code + "_" + std::to_string(i) + ".prf", data_i(i) + ".prf");
    } else {
      copy_output(code + ".prf", data + ".prf");
    }
  }
  if (s.Save_Hkl) {
    if (multi) {
      // The phase and pattern numbers change places: phase 2 of pattern 1 is read from xx2_1.hkl
      // and stored as <data name of pattern 1>_2.hkl.
      for (int i = 1; i <= npatt; ++i)
        for (int k = 1; k <= nph; ++k)
          copy_output(code + std::to_string(k) + "_" + std::to_string(i) + ".hkl",
                      data_i(i) + "_" + std::to_string(k) + ".hkl");
    } else {
      for (int k = 1; k <= nph; ++k)
        copy_output(code + std::to_string(k) + ".hkl", data + "_" + std::to_string(k) + ".hkl");
    }
  }
  // These files, and the DIS files below, are numbered by phase alone, so a multi-pattern series
  // copies them under the run's own name.
  if (s.Save_Mic) {
    for (int k = 1; k <= nph; ++k) {
      const std::string ks = std::to_string(k);
      copy_output(code + ks + ".mic", data + "_" + ks + ".mic");
      copy_output(code + "_strain_" + ks + ".str", data + "_strain_" + ks + ".str");
      copy_output(code + "_size_" + ks + ".siz", data + "_size_" + ks + ".siz");
    }
  }
  if (s.Save_Dis) {
    for (int k = 1; k <= nph; ++k) {
      const std::string ks = std::to_string(k);
      copy_output(code + "_" + ks + ".dis", data + "_" + ks + ".dis");
    }
  }
}

std::string padded_to(std::string s, std::size_t columns) {
  if (s.size() < columns) s.resize(columns, ' ');
  return s;
}

// text written from column `column` + 1 on, over whatever the line holds
// there (a tab edit): a longer line keeps only what lies beyond the text.
std::string written_at(std::string line, std::size_t column, const std::string& text) {
  // Padding first guarantees that column lies within the line; std::string::replace throws when
  // the position is past the end.
  line = padded_to(std::move(line), column);
  // With column 69 and a text of 21 characters, a 34-character line grows to 90, while a
  // 103-character line has columns 70 to 90 overwritten and keeps 91 to 103.
  return line.replace(column, std::min(text.size(), line.size() - column), text);
}

}  // namespace

std::string Series_File_Name(const Series_Names& s, int m) {
  if (s.Width == 0) return s.Stem + io::fmt("(i" + std::to_string(digits(m)) + ")", m);
  // Width 3 builds the format "(i3.3)", so 7 becomes "007" and 10 becomes "010".
  return s.Stem + io::fmt("(i" + std::to_string(s.Width) + "." + std::to_string(s.Width) + ")", m);
}

// Only the file of the smallest number is probed, and the form found then serves the whole series.
// That file must therefore exist, even though later gaps are allowed.
bool Find_Name_Form(Series_Names& s, int smallest, bool multi_pattern) {
  s.Width = 0;
  if (multi_pattern || io::file_exists(Series_File_Name(s, smallest) + s.Ext)) return true;
  // The widest form wins: if both yy0001.dat and yy001.dat exist, Width becomes 4.
  for (int k = 8; k >= digits(smallest) + 1; --k) {
    s.Width = k;
    if (io::file_exists(Series_File_Name(s, smallest) + s.Ext)) return true;
  }
  // Undoes the last width tried, so a failed search leaves the plain form.
  s.Width = 0;
  return false;
}

int Sequential_Runs(std::string_view text, const Run_Stages& stages, bool* stopped) {
  // Neither Message_Unit nor Log_Unit is restored or closed on return; that is left to the caller.
  Message_Unit = Log_Unit;
  // Has to come before parse_command, which may put the start count here.
  Run_Count = 0;
  Write_Failures.clear();
  if (stopped) *stopped = false;
  Series s;
  const std::string t = left(text);
  if (!(t.empty() ? ask_series(s) : parse_command(t, s))) {
    if (stopped) *stopped = true;
    return 1;
  }
  korv::set_text(Control_File_Code, s.Code);
  // Read once before the first run, so the whole series is treated the same way.
  const bool multi = Multi_Pattern_Job;

  io::OpenSpec how;
  how.status = io::FileStatus::Replace;  // a shorter log leaves nothing of an older one
  how.action = io::FileAction::Write;
  const std::string log = s.Code + ".log";
  if (io::open_unit(Log_Unit, log, how) != io::io_ok) {
    Console_Line(" => The log file " + log + " cannot be written");
    return 1;
  }
  write_log_header();
  log_line(" => Analysis of data files of code: " + s.Names.Stem);
  io::write_fmt(Log_Unit, "(a,i4,a,i4)", "    between  numbers ", s.First, " and ", s.Last);
  log_line(" => The code of the starting *.pcr file is:" + s.Code);
  Console_Line(" ");
  Console_Line("");

  const int smallest = s.First < s.Last ? s.First : s.Last;
  if (!Find_Name_Form(s.Names, smallest, multi)) {
    Console_Line(" => Abnormal end... Illegal format of names of data files! ");
    Console_Line(" => Press <Enter> to close this session ....");
    std::string line;
    // This wait does not look at Final_Prompt: Enter is expected here even when the command text
    // gave "n".
    Console_Read(line);
    return 1;
  }
  const std::string dashes(76, '-');
  Console_Line("");
  Console_Line("    " + dashes);
  Console_Line("    -- Running Pravelin (Version 6.10 - Nov2017-KXT TMW) in sequential mode ... ");
  Console_Line("    " + dashes);
  Console_Line("");

  const int step = s.Last < s.First ? -1 : 1;
  // Counts both ends in either direction: 1 to 3 gives (3 - 1 + 1) / 1 = 3, 5 to 1 gives (1 - 5 -
  // 1) / -1 = 5, and equal numbers give 1.
  const int count = (s.Last - s.First + step) / step;
  for (int j = 0; j < count; ++j) {
    const int m = s.First + j * step;
    const std::string name = Series_File_Name(s.Names, m);
    // A gap in the numbers is skipped and not counted. A multi-pattern series makes a run for each
    // number without looking for a file.
    if (!multi && !io::file_exists(name + s.Names.Ext)) continue;
    korv::set_text(Pattern_Data_Name(1), name);
    korv::set_text(Pattern_Data_Ext(1), s.Names.Ext);
    try {
      Run_Refinement(0, 0, stages);
    } catch (const Run_Abort& abort) {
      // the stop's message is the log's last line; the program ends with nothing more
      io::flush_unit(Log_Unit);
      if (stopped) *stopped = true;
      // A stop that carries status 0 is still returned as 1, so it cannot be taken for a normal
      // end.
      return abort.status != 0 ? abort.status : 1;
    }
    // Raised only after the run has returned, so during a run it holds the files done before: the
    // third run of a series started at 0 sees 2.
    ++Run_Count;
    // Without a Job_Values hook the defaults of Run_Job_Values are used for the screen line and
    // the copies.
    const Run_Job_Values job = stages.Job_Values ? stages.Job_Values() : Run_Job_Values{};
    const std::string chi2 = ": Chi2 = " + io::fmt("(e12.3)", job.Chi2);
    if (multi) {
      Console_Line(written_at("      ## Pravelin processing sequential multi_pattern file number: " +
                                  io::fmt("(i3)", Run_Count),
                              71, chi2));
    } else {
      Console_Line(written_at("      ## Pravelin processing " + name + s.Names.Ext, 69, chi2));
    }
    korv::os::delete_file(s.Code + ".out");
    korv::os::delete_file(s.Code + ".sum");
    copy_outputs(s, name, job, multi);
    log_line(std::string(80, '-'));
  }

  Console_Line("");
  Console_Line("");
  Console_Line("    ");
  if (Run_Count == 0) Console_Line(" => No file processed! Check the input code for data files! ");
  // The total includes the start value: a start of 100 and two files processed print 102.
  Console_Line(io::fmt("(a,i5)", " => Number of processed files: ", Run_Count));
  const bool written = Write_Failures.empty();
  Console_Line(" => Normal end...Details in " + s.Code + ".log file");
  // A failed write does not cut the series short; the failures are listed after the normal end
  // line and turn the returned status into 1.
  if (!written) {
    for (const std::string& w : Write_Failures) Console_Line(" => " + w);
    Console_Line(" => Files could not be written: details in " + s.Code + ".log file");
  }
  if (s.Final_Prompt) {
    Console_Line(" => Press <Enter> to close this session ....");
    std::string line;
    Console_Read(line);
  }
  return written ? 0 : 1;
}

}  // namespace refine::console
