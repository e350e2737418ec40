// The console refinement program pv2k.
#include "refine_console_main.h"

#include <cctype>
#include <chrono>
#include <filesystem>
#include <sstream>
#if defined(__SSE__) || defined(__x86_64__)
#include <xmmintrin.h>
#endif

#include "korv_file_names.h"
#include "korv_io_units.h"
#include "korv_text.h"
#include "refine_console_sequential.h"
#include "refine_console_services.h"
#include "refine_file_codes.h"
#include "refine_shell_state.h"

namespace refine::console {

namespace io = korv::io;
using korv::trimmed;

Console_State Console;

namespace {

std::string lower3(std::string_view s) {
  std::string r(s.substr(0, 3));
  for (char& c : r) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return r;
}

bool sequential_word(std::string_view s) {
  const std::string w = lower3(korv::adjustl(s));
  return w == "cyc" || w == "seq";
}

std::string left(std::string_view s) { return std::string(trimmed(korv::adjustl(s))); }

// The first word of text: between double quotes when it begins with one,
// else up to the first blank; text becomes the left-adjusted rest.
std::string take_word(std::string& text) {
  std::string word;
  if (!text.empty() && text[0] == '"') {
    const std::size_t close = text.find('"', 1);
    if (close == std::string::npos) {
      word = text.substr(1);
      text.clear();
    } else {
      word = text.substr(1, close - 1);
      text = left(text.substr(close + 1));
    }
    return word;
  }
  const std::size_t blank = text.find(' ');
  if (blank == std::string::npos) {
    word = text;
    text.clear();
  } else {
    word = text.substr(0, blank);
    text = left(text.substr(blank + 1));
  }
  return word;
}

// The code of a control file named on the command line: an extension
// given is dropped ("job.pcr"), unless the name as given is
// the code of a control file ("run.v2" for run.v2.pcr).
std::string control_file_code(std::string_view name) {
  const std::string whole(name);
  if (!korv::has_extension(whole) || io::file_exists(whole + ".pcr")) return whole;
  return std::string(korv::without_extension(whole));
}

void set_pattern_one(std::string_view name, std::string_view ext) {
  korv::set_text(Pattern_Data_Name(1), name);
  korv::set_text(Pattern_Data_Ext(1), ext);
}

// The data file of pattern 1: the extension is the text from the last dot
// on (six characters at most), also when that dot stands in a folder
// ("d.x/yy": "d" and ".x/yy", which join to the file named).  A dot of a
// folder followed by more than five characters would cut the name: such a
// name is kept whole, without extension.
void set_data_file(std::string_view data, std::string_view code) {
  const std::string d = left(data);
  if (d.empty()) {
    set_pattern_one(code, "");
    return;
  }
  std::size_t dot = korv::extension_dot(d);
  if (dot == std::string::npos) {
    dot = d.rfind('.');
    if (dot != std::string::npos && d.size() - dot > 6) dot = std::string::npos;
  }
  if (dot == std::string::npos)
    set_pattern_one(d, "");
  else
    set_pattern_one(d.substr(0, dot), d.substr(dot, 6));
}

void flush_denormals() {
#if defined(__SSE__) || defined(__x86_64__)
  // Flush-to-zero (bit 15) and denormals-are-zero (bit 6) of MXCSR.
  _mm_setcsr(_mm_getcsr() | 0x8040u);
#endif
}

// The code typed at the prompt, taken as typed (trimmed); a blank answer
// or the end of input stops.
void prompt_for_code() {
  Write_Banner();
  Console_Prompt("  ==> Give the code of the files (xx for xx.pcr): ");
  std::string answer;
  Console_Read(answer);
  const std::string code = left(answer);
  if (code.empty()) Stop_Warning_Box("  No input file has been provided! ", 1);
  korv::set_text(Control_File_Code, code);
  set_pattern_one("", "");
}

void open_log() {
  Console.Log_File = korv::fixed_text(std::string(trimmed(Control_File_Code)) + ".log", 516);
  Write_Banner();
  Console_Line("                       PCR file: " + std::string(trimmed(Control_File_Code)) + ".pcr");
  const std::string_view ext = trimmed(Pattern_Data_Ext(1));
  Console_Line("                       DAT file: " + std::string(trimmed(Pattern_Data_Name(1))) +
               (ext.empty() ? std::string(".dat") : std::string(ext)));
  Console_Line("    Pravelin log-output in file: " + std::string(trimmed(Console.Log_File)));
  io::OpenSpec how;
  how.status = io::FileStatus::Replace;
  how.action = io::FileAction::Write;
  std::string refused;
  if (Names_Run_Input(trimmed(Console.Log_File), &refused)) Stop_Warning_Box(refused, 1);
  if (io::open_unit(Log_Unit, trimmed(Console.Log_File), how) != io::io_ok)
    Stop_Warning_Box("  The log file " + std::string(trimmed(Console.Log_File)) + " cannot be written ", 1);
  Message_Unit = Log_Unit;
  Write_Banner();
}

void list_data_files(const Run_Stages& stages) {
  Show_Message(" ");
  Show_Message(" => Data Files : ");
  const int npatt = stages.Job_Values ? stages.Job_Values().NPATT : 1;
  for (int i = 1; i <= npatt && i <= max_patterns; ++i)
    Show_Message("            - " + std::string(trimmed(Pattern_Data_Name(i))) +
                 std::string(trimmed(Pattern_Data_Ext(i))));
  Show_Message(" => PCR  File  : " + std::string(trimmed(Control_File_Code)));
}

void close_log() {
  Message_Unit = io::stdout_unit;
  if (io::unit_connected(Log_Unit)) Close_Run_Unit(Log_Unit);
}

// Runs the series; false when it did not end normally.  stopped: the
// series ended the program (a wrong command line, a run that stopped).
bool sequential(std::string_view text, const Run_Stages& stages, bool& stopped) {
  Sequential_Mode = 1;
  Console.End_Prompt = false;
  if (Console.Command.find("multi_pattern") != std::string::npos) Multi_Pattern_Job = true;
  return Sequential_Runs(text, stages, &stopped) == 0;
}

}  // namespace

std::string& Pattern_Data_Name(int n) {
  if (Pattern_File_Source) {
    const Pattern_File_Ref r = Pattern_File_Source(n);
    if (r.Data_File_Name) return *r.Data_File_Name;
  }
  return Pattern_Files(n).Data_File_Name;
}

std::string& Pattern_Data_Ext(int n) {
  if (Pattern_File_Source) {
    const Pattern_File_Ref r = Pattern_File_Source(n);
    if (r.Data_File_Ext) return *r.Data_File_Ext;
  }
  return Pattern_Files(n).Data_File_Ext;
}

std::string Join_Arguments(const std::vector<std::string>& args) {
  std::string text;
  for (const std::string& a : args) {
    std::string arg(trimmed(a));
    if (arg.find(' ') != std::string::npos) arg = "\"" + arg + "\"";
    text = left(std::string(trimmed(text)) + " " + arg);
  }
  if (text.size() > Command_Length) text.resize(Command_Length);
  return text;
}

void Write_Banner() {
  static constexpr const char* lines[] = {
      "        **********************************************************",
      "        ** PROGRAM Pravelin.2k (Version 6.10 - Nov2017-KXT TMW) **",
      "        **********************************************************",
      "                       M U L T I -- P A T T E R N                ",
      "            Rietveld, Profile Matching & Integrated Intensity",
      "                 Refinement of X-ray and/or Neutron Data",
  };
  for (const char* l : lines) Show_Message(l);
  const std::string_view tag = trimmed(System_Code);
  if (tag == "WIN")
    Show_Message("                 (Multi_Pattern: WindowsConsole-version)");
  else if (tag == "LIN")
    Show_Message("                     (Multi_Pattern: Linux-version)");
  else if (tag == "MAC")
    Show_Message("                     (Multi_Pattern: MacIntosh-version)");
  else if (tag == "SOL")
    Show_Message("                     (Multi_Pattern: Solaris-version)");
  else
    Show_Message("                     (Multi_Pattern: generic-version)");
  Show_Message(" ");
}

int Main_Console_Program(const std::vector<std::string>& args, const Run_Stages& stages) {
  if (!args.empty() && (args[0] == "--help" || args[0] == "-h")) {
    io::write_line(io::stdout_unit, "Usage: pv2k [CODE [DATAFILE] [lprompt | LOGWORD]]");
    io::write_line(io::stdout_unit, "       pv2k seq|cyc CODE DATASTEM FIRST LAST [y|n]x5 [n] [START] [-temp FILE]");
    io::write_line(io::stdout_unit, "  CODE: the control file CODE.pcr; DATAFILE: the data file (else the one the");
    io::write_line(io::stdout_unit, "  control file names, CODE.dat by default); without arguments pv2k asks for CODE.");
    return 0;
  }
  flush_denormals();
  Install_Console_Services();
  Console = Console_State{};
  Console.Command = Join_Arguments(args);
  Console.Arguments_Given = !Console.Command.empty();
  Message_Unit = io::stdout_unit;
  Set_Platform_State();
  Sequential_Mode = 0;
  Run_Count = 0;
  Abnormal_Run_Ends = 0;
  Write_Failures.clear();
  int status = 0;
  bool end = false;  // " => END" is written
  try {
    bool ok = true;
    bool stopped = false;
    bool go_on = true;
    if (Console.Arguments_Given && sequential_word(Console.Command)) {
      // The series' words follow the first word, whatever its length
      // ("seq", "sequence").
      std::string rest = Console.Command;
      take_word(rest);
      ok = sequential(rest, stages, stopped);
      go_on = false;
    } else if (Console.Arguments_Given) {
      std::string rest = Console.Command;
      const std::string code = take_word(rest);
      const std::string data = take_word(rest);
      korv::set_text(Control_File_Code, sequential_word(code) ? code : control_file_code(code));
      set_data_file(data, trimmed(Control_File_Code));
      // the log file is opened here, before the run checks its data file
      Clear_Run_Error();
      Check_Data_Files_Not_Outputs(1);
      if (Run_Error_Flag) Stop_Warning_Box(trimmed(Run_Error_Message), 1);
      Console.Command = rest;
      if (!rest.empty()) {
        if (rest == "lprompt")
          Console.End_Prompt = true;
        else
          open_log();
      }
      if (Message_Unit == io::stdout_unit) Write_Banner();
    } else {
      prompt_for_code();
    }
    if (go_on && sequential_word(trimmed(Control_File_Code))) {
      ok = sequential(Console.Command, stages, stopped);
      go_on = false;
    }
    if (go_on) {
      Sequential_Mode = 0;
      Run_Count = 0;
      char answer = 's';
      for (;;) {
        if (answer == 's' || answer == 'S') {
          Run_Refinement(0, 0, stages);
          list_data_files(stages);
        }
        if (Console.Arguments_Given) break;
        Console_Line(" => Do you want to continue (<cr>=N)? ");
        Console_Prompt("         (s:same, a:another problem): ");
        std::string reply;
        Console_Read(reply);
        answer = reply.empty() ? ' ' : reply[0];
        if (answer == 'a' || answer == 'A') {
          Console.Command.clear();
          Console.Arguments_Given = false;
          answer = 's';
          prompt_for_code();
          if (sequential_word(trimmed(Control_File_Code))) {
            ok = sequential(Console.Command, stages, stopped);
            break;
          }
        } else if (answer != 's' && answer != 'S') {
          break;
        }
      }
    }
    // the files the run left open are written now, each checked
    Close_Run_Units({Log_Unit, Console_Out, Console_In});
    if (!ok) status = 1;
    if (!stopped) {
      if (Console.End_Prompt) {
        Console_Prompt("  ==> Please press <Enter> to finish ...  ");
        std::string line;
        Console_Read(line);
      }
      end = true;
    }
  } catch (const Run_Abort& abort) {
    status = abort.status != 0 ? abort.status : 1;
    Close_Run_Units({Log_Unit, Console_Out, Console_In});
  }
  // a run whose cycles ended abnormally is no success either
  if (status == 0 && Abnormal_Run_Ends > 0) status = 1;
  const bool messages_in_log = Message_Unit == Log_Unit;
  // a file not written is a failure, said on the screen whatever took the
  // messages; " => END" follows
  if (!Write_Failures.empty()) {
    if (messages_in_log)
      for (const std::string& w : Write_Failures) Console_Line(" => " + w);
    Console_Line(" => The run could not write every file: the files named are left as they were");
    if (status == 0) status = 1;
  }
  if (end) {
    if (messages_in_log && !io::unit_connected(Log_Unit)) Message_Unit = io::stdout_unit;
    Show_Message("END ");
  }
  close_log();
  io::flush_unit(Console_Out);
  return status;
}

}  // namespace refine::console
