#include "curvidex_program_runs.h"

#include <filesystem>
#include <iterator>
#include <sstream>

#include "curvidex_preferences.h"
#include "curvidex_profile_store.h"
#include "curvidex_xspace.h"
#include "korv_file_names.h"
#include "korv_gui.h"
#include "korv_os.h"
#include "korv_text.h"
#include "refine_prf_reader.h"
#include "korv_io_replace.h"
#include "korv_messages.h"
#include "korv_io_units.h"

namespace curvidex {

namespace {

namespace fs = std::filesystem;

std::string trim(const std::string& s) { return std::string(korv::trimmed(s)); }

std::string in_suite(const std::string& program) {
  const std::string dir = trim(Plot_Preferences.Pravelin_Path);
  return dir.empty() ? program : dir + "/" + program;
}

// Entry 1 of the program table, the console build when it is blank.
std::string refinement_program() {
  const std::string program = trim(Plot_Preferences.Pravelin_Exe);
  return program.empty() ? "pv2k" : program;
}

// The refinement executable as configured: a path is started as it stands;
// a bare name is the suite directory's program when that is there (as the
// program beside the plotter is found first on Windows), else it is sought
// on PATH.
std::string refinement_executable() {
  const std::string program = refinement_program();
  if (program.find('/') != std::string::npos) return program;
  const std::string dir = trim(Plot_Preferences.Pravelin_Path);
  if (dir.empty()) return program;
  std::error_code e;
  const std::string beside = dir + "/" + program;
  return fs::is_regular_file(beside, e) ? beside : program;
}

// The words of the console prefix that a console program is run behind.
std::vector<std::string> console_prefix_words() {
  return korv::os::split_command_line(trim(Plot_Preferences.Console_Prefix));
}

}  // namespace

bool Control_File_Needs_Data(const std::string& pcr_file) {
  std::istringstream in;
  korv::io::open_text_stream(pcr_file, in);
  std::vector<std::string> lines;
  for (std::string l; lines.size() < 7 && std::getline(in, l);) lines.push_back(l);
  for (size_t i = 0; i < lines.size() && i < 4; ++i)
    if (lines[i].find("NPATT") != std::string::npos) return false;
  for (size_t i = 0; i + 1 < lines.size() && i < 6; ++i) {
    if (lines[i].find("!Job") == std::string::npos) continue;
    std::istringstream next(lines[i + 1]);
    int job = 0;
    if (next >> job && (job == 2 || job == -2 || job == 3 || job == -3)) return false;
  }
  return true;
}

std::vector<std::string> Refinement_Arguments(const std::string& code, const std::string& data) {
  const std::string program = refinement_program();
  std::vector<std::string> a;
  const bool console = program[0] != 'w';
  if (console) a = console_prefix_words();
  a.push_back(refinement_executable());
  a.push_back(code);
  if (!trim(data).empty()) a.push_back(trim(data));
  if (console) a.emplace_back("lprompt");
  return a;
}

std::vector<std::string> Sequential_Run_Arguments(const std::vector<std::string>& arguments) {
  std::vector<std::string> a = {in_suite(refinement_program())};
  a.insert(a.end(), arguments.begin(), arguments.end());
  return a;
}

bool Run_Sequential_Refinement(const std::vector<std::string>& arguments, std::string& message) {
  const std::vector<std::string> args = Sequential_Run_Arguments(arguments);
  const korv::os::ProcessResult run = korv::os::start_process(
      args, korv::os::process_wait | korv::os::process_no_input, korv::gui::serve_events);
  if (!run.started) {
    message = "Unable to start " + args.front() + (run.error.empty() ? "" : " (" + run.error + ")") +
              ".\rCheck the setting Pravelin exe (the refinement program, in the suite directory).";
    return false;
  }
  if (run.exit_code != 0) {
    message = "The run of " + args.front() + " ended with status " + std::to_string(run.exit_code);
    return false;
  }
  return true;
}

// The console PDF program behind the console prefix, as a console build of
// the refinement program.
std::vector<std::string> Pairdist_Arguments(const std::string& klf_file) {
  std::vector<std::string> a = console_prefix_words();
  a.insert(a.end(), {in_suite("Pairdist"), klf_file, "calcp"});
  return a;
}

namespace {

bool read_whole(const std::string& path, std::string& text) {
  std::istringstream in;
  korv::io::open_text_stream(path, in);
  if (!in) return false;
  text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return !in.bad();
}

}  // namespace

std::string Adopt_Control_File(const std::string& chosen, const std::function<bool(const std::string&)>& yes) {
  const std::string code(korv::without_extension(chosen));
  const std::string ext(korv::extension_of(chosen));
  if (ext.find("new") == std::string::npos && ext.find("NEW") == std::string::npos) return code;
  const std::string pcr = code + ".pcr";
  if (!yes("Replace " + pcr + " by " + chosen + "?")) return code;
  // The copy whole or not at all.
  std::string refined, reason;
  if (!read_whole(chosen, refined)) reason = "cannot read " + chosen;
  if (reason.empty()) korv::io::write_file_replacing(pcr, refined, reason);
  if (reason.empty()) return code;
  korv::Error_Message(pcr + " was not replaced by " + chosen + "\r" + reason);
  return {};
}

void Run_And_Load_Profile(const std::vector<std::string>& args, const std::string& setting,
                          const std::vector<std::string>& profile_files, int& result, std::string& message,
                          bool set_titles) {
  result = -1;
  // Each failure is told in its box; the caller's "Error loading PRF file
  // ..." follows.
  auto fail = [&](const std::string& why) {
    message = why;
    korv::Error_Message(why);
  };
  const auto start = fs::file_time_type::clock::now();
  const korv::os::ProcessResult run = korv::os::start_process(args, korv::os::process_wait, korv::gui::serve_events);
  if (!run.started) {
    fail("The program " + (args.empty() ? std::string() : args.front()) + " could not be started: check " + setting +
         " in the preferences");
    return;
  }
  // A failing status is named; the profile file the run left is still read.
  if (run.exit_code != 0)
    korv::Error_Message("The run of " + args.front() + " ended with status " + std::to_string(run.exit_code));
  std::string chosen;
  for (const std::string& f : profile_files) {
    std::error_code e;
    // A second of slack for file systems that keep whole seconds.
    if (fs::exists(f, e) && fs::last_write_time(f, e) >= start - std::chrono::seconds(1)) {
      chosen = f;
      break;
    }
  }
  if (chosen.empty()) {
    fail("PRF File not found");
    return;
  }
  std::string full;
  if (!Store_Has_Room(full)) {
    fail(full);
    return;
  }
  const int k = ++Profile_Store.nperfiles;
  bool failed = true;
  std::string why(256, ' ');
  Read_PRF_File(chosen, Profile_Store.pattern(k), Profile_Store.profile(k), failed, why, Plv_Read_Options);
  // The plot takes the variable the profile file names, whether or not the
  // file was read whole; a file that names none leaves it as it was.
  const std::string variable = trim(Profile_Store.pattern(k).scattering_variable);
  if (set_titles && !variable.empty()) Set_XSpace_Titles(variable);
  if (failed) {
    --Profile_Store.nperfiles;
    fail(korv::trimmed(why).substr(0, 8) == "ERROR 00" ? "PRF File not found" : "Unknown PRF Format");
    return;
  }
  result = 0;
}

std::string Last_Control_File, Last_Data_File;

namespace {

std::string bare_name(const std::string& path) { return fs::path(path).filename().string(); }

// An open-file dialog of the runs; false when cancelled.  The chosen file's
// folder becomes the working directory.
bool choose_file(const char* filter, const char* title, const std::string& start, std::string& chosen) {
  korv::gui::FileRequest rq;
  rq.filter = filter;
  rq.title = title;
  rq.start_name = std::string(korv::trimmed(start));
  // A name that does not exist yet is taken after a question.
  rq.flags = korv::gui::file_change_dir | korv::gui::file_prompt;
  return korv::gui::select_file(rq, chosen);
}

}  // namespace

void Open_PCR_Profiles(int& result, std::string& message) {
  result = -1;
  message = "Cancelled";
  std::string chosen;
  if (!choose_file("Input PCR File|*.pcr;*.new|", "Pravelin Program", Last_Control_File,
                   chosen))
    return;
  chosen = trim(chosen);
  const std::string adopted = Adopt_Control_File(chosen, [](const std::string& question) {
    return korv::gui::message_box(korv::gui::BoxButtons::YesNo, korv::gui::BoxIcon::Question, 2, question,
                                  "Pravelin Program") == korv::gui::exit_yes;
  });
  if (adopted.empty()) return;  // the copy failed (said), nothing run
  const std::string code = bare_name(adopted);
  std::string data;
  if (Control_File_Needs_Data(code + ".pcr")) {
    if (fs::exists(code + ".dat")) {
      data = code;
      Last_Data_File = code + ".dat";
    } else if (fs::exists(code + ".int")) {
      data = code;
      Last_Data_File = code + ".int";
    } else {
      std::string file;
      if (!choose_file("Input DAT INT Files|*.dat; *.xy; *.xys; *.uxd; *.int; *.acq; *.udf; *.csv; *.xrdml|",
                       "Pravelin Program", Last_Data_File, file))
        return;
      Last_Data_File = trim(file);
      data = bare_name(Last_Data_File);
    }
  }
  Last_Control_File = code + ".pcr";
  Run_And_Load_Profile(Refinement_Arguments(code, data), "the refinement program",
                       {code + ".prf", code + "_1.prf"}, result, message);
}

void Run_PDF_Calculation(std::string& klf_file, int& result, std::string& message) {
  result = -1;
  klf_file = bare_name(trim(klf_file));
  const std::string prf = korv::with_extension(klf_file, ".prf");
  Run_And_Load_Profile(Pairdist_Arguments(klf_file), "the console prefix and Pairdist in the suite directory", {prf},
                       result, message, true);
}

}  // namespace curvidex
