// File code table of the refinement program.
#include "refine_file_codes.h"

#include <filesystem>
#include <initializer_list>
#include <system_error>

#include "korv_file_names.h"
#include "korv_io_format.h"
#include "korv_io_replace.h"
#include "korv_io_units.h"
#include "korv_text.h"
#include "refine_messages.h"

namespace refine {

// Turns a small code, a pattern and a phase into a file name, opens that file on the code's fixed
// unit, and guards the files a run reads from being overwritten. Open_File_By_Code builds the name
// from shared blank-padded text, which is trimmed before use. Opens for reading are collected in
// Run_Inputs, and Names_Run_Input compares later output names with that list and with the
// patterns' data files. Failures take two routes: opens by code set the run error flag and
// message, while the helpers for other outputs append to Write_Failures. Control_File_Code and the
// pattern names must therefore be filled before any code is opened.
std::string Control_File_Code = korv::blank_text(512);
korv::Array1<Pattern_File_Identity> Pattern_Files(max_patterns);
std::function<Pattern_File_Ref(int pattern)> Pattern_File_Source;
bool Pattern_Suffix_On = false;
std::string Pattern_Suffix = korv::blank_text(4);
// Set before the open is attempted, so after a failure it holds the unit that was asked for,
// connected or not.
int Current_Unit = 0;
std::string Opened_File_Name = korv::blank_text(512);
// Carries a choice from code 6 to code 10: the reflection list is written under another stem when
// it was read under another name. It reflects the latest code 6 call.
int Reflection_Alt_Name_Used = 0;
bool Run_Error_Flag = false;
std::string Run_Error_Message = korv::blank_text(512);
std::vector<std::string> Write_Failures;
std::vector<std::string> Run_Inputs;

namespace {

namespace io = korv::io;
using korv::trimmed;
using io::FileAction;
using io::FilePosition;
using io::FileStatus;

// Holds one message only: a second error replaces the text of the first.
void set_run_error(std::string_view text) {
  korv::set_text(Run_Error_Message, text);
  Run_Error_Flag = true;
}

// Opens name on unit with the given status and action; the name is kept as
// the last one tried.  True on success.
// A file opened for reading joins Run_Inputs unless it is the control
// file, the one input the run rewrites.
bool try_open(int unit, const std::string& name, FileStatus status, FileAction action,
              FilePosition position = FilePosition::Rewind, bool control_file = false) {
  // Stored before the open, because Report_Open_Error takes the name from here when the open
  // fails.
  korv::set_text(Opened_File_Name, name);
  io::OpenSpec how;
  how.status = status;
  how.action = action;
  how.position = position;
  if (io::open_unit(unit, name, how) != io::io_ok) return false;
  // Only pure reads are recorded. A file opened for reading and writing does not join the list, so
  // it does not block a later output of the same name.
  if (action == FileAction::Read && !control_file) Run_Inputs.push_back(name);
  return true;
}

// Append to an existing file, else a new one.
bool open_appending(int unit, const std::string& name) {
  // The existence test picks between adding to the old contents and creating the file. With
  // Replace alone, each call would start the file afresh.
  if (io::file_exists(name)) return try_open(unit, name, FileStatus::Old, FileAction::Write, FilePosition::Append);
  return try_open(unit, name, FileStatus::Replace, FileAction::Write);
}

// A new file replacing name, never over a file the run reads.
bool write_new(int unit, const std::string& name) {
  if (Names_Run_Input(name)) {
    // The refusal happens before try_open, so the name has to be stored here for Report_Open_Error
    // to quote it.
    korv::set_text(Opened_File_Name, name);
    return false;
  }
  return try_open(unit, name, FileStatus::Replace, FileAction::Write);
}

// With the suffix on, pattern 3 gives "_3" and pattern 0 a bare "_"; with it off the suffix is
// blank and trims to nothing. Names are built as code, then phase label, then suffix in most
// cases, so code "job", phase 1, pattern 3 and ".hkl" give "job1_3.hkl".
void build_suffix(int pattern) {
  if (!Pattern_Suffix_On) {
    Pattern_Suffix = korv::blank_text(4);
  } else if (pattern <= 0) {
    korv::set_text(Pattern_Suffix, "_");
  } else {
    korv::set_text(Pattern_Suffix, "_" + std::to_string(pattern));
  }
}

}  // namespace

// Checks two sources: the data files named by the patterns, which count even before they are
// opened, and the files already opened for reading. The message is written only when the result is
// true; a blank name is no input and gives false.
bool Names_Run_Input(std::string_view name, std::string* message) {
  const std::string file(trimmed(name));
  if (file.empty()) return false;
  auto refused = [&](const std::string& input) {
    if (message) *message = " => " + file + " is a file the run reads (" + input + "): refused, nothing written";
    return true;
  };
  for (int n = 1; n <= max_patterns; ++n) {
    // Asked afresh on every call, so an extension that code 5 has since changed is taken into
    // account. The scan ends at the first pattern without a data file, so patterns are expected to
    // be filled from 1 without gaps.
    const std::string data = Pattern_Data_File(n);
    if (data.empty()) break;
    // Compared as files rather than as text, so another spelling of the same path is caught too.
    if (io::same_file(data, file)) return refused(data);
  }
  for (const std::string& input : Run_Inputs)
    if (io::same_file(input, file)) return refused(input);
  return false;
}

void Note_Write_Failure(std::string_view text) {
  Write_Failures.emplace_back(trimmed(text));
  Show_Message(" => " + Write_Failures.back());
}

// The input check comes before the open because opening with Replace would already cost the old
// contents. Failures here are noted in Write_Failures and leave Run_Error_Flag alone.
bool Open_Run_Output(int unit, const std::string& name, io::OpenSpec how) {
  std::string refused;
  if (Names_Run_Input(name, &refused)) {
    Note_Write_Failure(refused);
    return false;
  }
  if (io::open_unit(unit, name, how) == io::io_ok) return true;
  Note_Write_Failure("Error opening file: " + name + " Unit:" + std::to_string(unit) + "  (not written: " +
                     io::write_refusal(name) + ")");
  return false;
}

// Closing a unit that is not connected counts as success, so callers may close without asking
// first.
int Close_Run_Unit(int unit) {
  if (!io::unit_connected(unit)) return io::io_ok;
  // Taken before the close, since the unit no longer has a name once it is disconnected.
  const std::string name = io::unit_name(unit);
  std::string reason;
  const int closed = io::close_unit(unit, reason);
  // The reason from the close is preferred; the text built from the name and the iostat stands in
  // when there is none.
  if (closed != io::io_ok)
    Note_Write_Failure((reason.empty() ? "cannot write " + name + ": " + io::iostat_text(closed) : reason) +
                       " (the file is left as it was)");
  return closed;
}

void Close_Run_Units(std::initializer_list<int> keep) {
  // Goes on after a failed close, so one file that cannot be written does not leave the later
  // units open; each failure is noted by Close_Run_Unit.
  for (int unit = 1; unit <= 499; ++unit) {
    if (unit == io::stdin_unit || unit == io::stdout_unit || !io::unit_connected(unit)) continue;
    bool kept = false;
    for (int k : keep) kept = kept || k == unit;
    if (!kept) Close_Run_Unit(unit);
  }
}

// Needs no unit: the whole text is handed over at once. The input check comes first, as in
// Open_Run_Output.
bool Write_Run_File(const std::string& name, std::string_view text) {
  std::string why;
  if (Names_Run_Input(name, &why)) {
    Note_Write_Failure(why);
    return false;
  }
  if (io::write_file_replacing(name, text, why)) return true;
  Note_Write_Failure(why + " (the file is left as it was)");
  return false;
}

bool Copy_File_Replacing(const std::string& from, const std::string& to, std::string& reason) {
  return io::copy_file_replacing(from, to, reason);
}

bool Copy_Run_File(const std::string& from, const std::string& to) {
  std::string why;
  // Only the target is checked. Copying from a file the run reads is allowed, since the source is
  // not changed.
  if (Names_Run_Input(to, &why)) {
    Note_Write_Failure(why);
    return false;
  }
  if (Copy_File_Replacing(from, to, why)) return true;
  Note_Write_Failure(why + " (the file is left as it was)");
  return false;
}

void Clear_Run_Error() {
  Run_Error_Flag = false;
  Run_Error_Message = korv::blank_text(512);
}

// An empty label drops out of a joined name: phase 0 of code "job" gives "job.atm", phase 2 gives
// "job2.atm".
std::string Phase_Label(int k) { return k < 1 ? std::string() : std::to_string(k); }

// Works on Opened_File_Name, so it must follow the failed open directly, before another open
// replaces the name. The added reason depends on the case: an input that was refused, a control
// file on unit 1 that cannot be read, or an output that does not exist and could not be created.
void Report_Open_Error(int unit) {
  std::string text = io::fmt("(a,a,a,i2)", " => Error opening file: ", trimmed(Opened_File_Name), " Unit:", unit);
  if (Names_Run_Input(trimmed(Opened_File_Name))) text += " (it is a file the run reads: not overwritten)";
  // The control file, the run's input: why it cannot be read.
  if (const std::string why = unit == 1 ? io::input_file_refusal(trimmed(Opened_File_Name)) : std::string(); !why.empty())
    text += " (" + why + ")";
  // An output whose place is taken (a folder of its name, a read-only
  // folder): the system's reason.
  else if (unit != 1 && !io::file_exists(trimmed(Opened_File_Name)))
    if (const std::string why = io::write_refusal(trimmed(Opened_File_Name)); !why.empty()) text += " (" + why + ")";
  set_run_error(text);
}

// Does not touch the disk: it joins name and extension, so "d" without an extension gives "d.dat"
// whether or not that file exists.
std::string Pattern_Data_File(int n) {
  Pattern_File_Ref ref;
  if (Pattern_File_Source) {
    // With a source installed, n is passed on without a range check; the source answers null
    // pointers for a pattern it does not have.
    ref = Pattern_File_Source(n);
  } else if (n >= 1 && n <= max_patterns) {
    Pattern_File_Identity& own = Pattern_Files(n);
    ref = {&own.Data_File_Name, &own.Data_File_Ext, &own.IRF_File_Name, own.Int};
  }
  if (ref.Data_File_Name == nullptr) return {};
  const std::string dat(trimmed(*ref.Data_File_Name));
  if (dat.empty()) return {};
  const std::string ext = ref.Data_File_Ext ? std::string(trimmed(*ref.Data_File_Ext)) : std::string();
  return dat + (ext.empty() ? std::string(".dat") : ext);
}

// Judges the name alone, so a file that does not exist yet can match. With code "job", "job_2.sum"
// leaves ".sum" after the digits and matches, while "jobs.out" leaves "s.out" and does not.
bool Is_Run_Output_Name(std::string_view file) {
  const std::string code(trimmed(Control_File_Code));
  if (code.empty()) return false;
  const std::string f(trimmed(file));
  // the same folder however it is written ("job.out", "./job.out", "/abs/job.out")
  const std::string folder(korv::folder_part(f)), code_folder(korv::folder_part(code));
  // An empty folder part means the working directory and is compared as ".", so "job.out" and
  // "./job.out" agree.
  if (!io::same_file(folder.empty() ? "." : folder, code_folder.empty() ? "." : code_folder)) return false;
  const std::string_view name = korv::file_part(f), stem = korv::file_part(code);
  // The name must be longer than the code and start with it; the comparison is case-sensitive.
  if (name.size() <= stem.size() || name.compare(0, stem.size(), stem) != 0) return false;
  // Leading underscores and digits are dropped in any mix, which covers phase labels and pattern
  // suffixes. This also removes the underscore of "job1_2_cltr.int", which is why the list holds
  // "cltr.int" without one.
  std::string_view rest = name.substr(stem.size());
  while (!rest.empty() && (rest.front() == '_' || (rest.front() >= '0' && rest.front() <= '9'))) rest.remove_prefix(1);
  for (const char* ext : {".out", ".sum", ".sym", ".rpa", ".fou", ".msf", ".sav", ".prf", ".sim", ".sch", ".new",
                          ".ins", ".inp", ".atm", ".sub", ".mic", ".spf", ".log", ".pcr", ".cif", ".mcif", ".vesta",
                          ".lvs", ".siz", ".str", ".klf", ".dis", "debug.inf", "cltr.int", "parent.cif",
                          "init_save.pcr"})
    if (rest == ext) return true;
  // the magnetic structure factors of a phase, code_phN.mstf
  if (rest.starts_with("ph")) {
    // "job_ph1.mstf" arrives here as "ph1.mstf"; removing "ph" and the digits leaves ".mstf".
    rest.remove_prefix(2);
    while (!rest.empty() && rest.front() >= '0' && rest.front() <= '9') rest.remove_prefix(1);
    return rest == ".mstf";
  }
  return false;
}

// Meant to run before any output is opened. It stops at the first data file refused, and the run
// error names that one.
void Check_Data_Files_Not_Outputs(int npatt) {
  for (int n = 1; n <= npatt && n <= max_patterns; ++n) {
    const std::string data = Pattern_Data_File(n);
    if (data.empty()) continue;
    // A device or a FIFO would never end its reading; a folder or an
    // unreadable file is passed over by the search of the data file's
    // other names.
    std::error_code ec;
    // The error_code form does not throw; when the status cannot be had, the file is not treated
    // as endless and only its name is checked.
    const auto kind = std::filesystem::status(data, ec).type();
    const bool endless = !ec && (kind == std::filesystem::file_type::character ||
                                 kind == std::filesystem::file_type::block ||
                                 kind == std::filesystem::file_type::fifo || kind == std::filesystem::file_type::socket);
    if (const std::string why = endless ? io::input_file_refusal(data) : std::string(); !why.empty()) {
      set_run_error(" => The data file " + data + " cannot be read: " + why + ": refused, nothing written");
      return;
    }
    if (!Is_Run_Output_Name(data)) continue;
    set_run_error(" => The data file " + data + " is named like a file the run writes: refused, nothing written");
    return;
  }
}

void Open_File_By_Code(int code, int pattern, int phase, bool alternative) {
  // Returns before the suffix is built, so the switch shows in names from the next call on.
  if (code == 1000) {
    Pattern_Suffix_On = true;
    return;
  }
  build_suffix(pattern);
  const std::string c(trimmed(Control_File_Code));
  const std::string sfx(trimmed(Pattern_Suffix));
  const std::string ph = Phase_Label(phase);
  Pattern_File_Ref ref;
  if (Pattern_File_Source) {
    ref = Pattern_File_Source(pattern);
  } else if (pattern >= 1 && pattern <= max_patterns) {
    Pattern_File_Identity& own = Pattern_Files(pattern);
    // Points at the table's own fields instead of copies, so an extension set through ref stays in
    // the table after the call.
    ref = {&own.Data_File_Name, &own.Data_File_Ext, &own.IRF_File_Name, own.Int};
  }
  const bool has_pattern = ref.Data_File_Name != nullptr;
  const std::string dat = has_pattern ? std::string(trimmed(*ref.Data_File_Name)) : std::string();
  const std::string ext = ref.Data_File_Ext ? std::string(trimmed(*ref.Data_File_Ext)) : std::string();
  const std::string irf = ref.IRF_File_Name ? std::string(trimmed(*ref.IRF_File_Name)) : std::string();
  // Writes to the pattern's record. The local ext keeps the value it had at the start of the call.
  auto set_ext = [&](std::string_view e) {
    if (ref.Data_File_Ext) korv::set_text(*ref.Data_File_Ext, e);
  };

  // Codes whose only failure message is the standard one, after one open.
  auto single = [&](int unit, bool ok) {
    if (!ok) Report_Open_Error(unit);
  };
  // One name of a search: a name that is there but no file to read (a
  // device or a FIFO, never opened; a folder; no permission) is passed over
  // as an open that failed, its reason kept for the message.
  std::string reasons;
  // Asks for a refusal before opening, since opening a FIFO could block. Returning false lets the
  // search go on to its next name.
  auto open_input = [&](int unit, const std::string& name) {
    if (const std::string why = io::input_file_refusal(name); !why.empty()) {
      korv::set_text(Opened_File_Name, name);
      reasons += (reasons.empty() ? "" : "; ") + name + ": " + why;
      return false;
    }
    return try_open(unit, name, FileStatus::Old, FileAction::Read);
  };

  switch (code) {
    case 1:
    case -1:
      Current_Unit = 1;
      // for reading and writing: a control file the run could not write
      // back is refused before the run
      single(1, try_open(1, c + (code == 1 ? ".pcr" : ".new"), FileStatus::Old, FileAction::ReadWrite,
                         FilePosition::Rewind, true));
      return;
    case 2: {
      Current_Unit = 7;
      // The listing is checked like the summary.
      if (!write_new(7, c + ".out")) {
        Report_Open_Error(7);
        return;
      }
      Current_Unit = 8;
      if (!write_new(8, c + ".sum")) Report_Open_Error(8);
      return;
    }
    case 3: Current_Unit = 3; single(3, write_new(3, c + ".sym")); return;
    case 4: Current_Unit = 2; single(2, open_appending(2, c + ".rpa")); return;
    case 5: {
      Current_Unit = 4;
      std::string first_ext = ext;
      if (first_ext.empty()) {
        first_ext = ".dat";
        // The default is stored in the pattern's record too, so later users of the extension see
        // ".dat" instead of a blank.
        set_ext(first_ext);
      }
      if (open_input(4, dat + first_ext)) return;
      std::string tried = dat + first_ext;
      for (const char* e : {".uxd", ".acq", ".csv", ".udf", ".jcp", ".xrdml"}) {
        // Stored before the open, so when the search stops, the record already holds the extension
        // that worked. For "d" without an extension the order is d.dat, d.uxd, d.acq and so on.
        set_ext(e);
        if (open_input(4, dat + e)) return;
        tried += ", " + dat + e;
      }
      // The message, then every name tried on a line of its own, and why
      // the names that are there could not be read.
      set_run_error(io::fmt("(a,a,a,i2)", " ==> Error opening file CODEFIL.DAT(UXD,ACQ,CSV,UDF,JCP,XRDML) with CODEFIL=",
                            dat, " Unit:", 4) +
                    "\n ==> Files tried: " + tried + (reasons.empty() ? "" : "\n ==> Not read: " + reasons));
      return;
    }
    case 6: {
      // The reflection files are only read.
      Current_Unit = 15;
      Reflection_Alt_Name_Used = 0;
      // A non-zero Int takes the reflections from the data file itself; otherwise the job's own
      // list is tried, "job1_2.hkl" for phase 1 and pattern 2 with the suffix on.
      const std::string first = ref.Int != 0 ? dat + ext : c + ph + sfx + ".hkl";
      if (open_input(15, first)) {
        // The job's own reflection list (code ph sfx .hkl) is read whole at
        // the set-up and written anew at the end (code 10, the final
        // output): it is no input the outputs must leave alone.
        if (ref.Int == 0 && !Run_Inputs.empty() && Run_Inputs.back() == first) Run_Inputs.pop_back();
        return;
      }
      // Set before the other names are tried, so it is 1 even when none of them opens.
      Reflection_Alt_Name_Used = 1;
      for (const std::string& name : {dat + sfx + ".int", "hkl" + ph + sfx + ".hkl", c + ph + sfx + ".int"}) {
        if (open_input(15, name)) return;
      }
      set_run_error(io::fmt("(a,a,a,i2)", " => Error opening a (hkl)-file: ",
                            c + ph + ".hkl" + "," + "hkl" + ph + ".hkl" + "," + dat + sfx + ".int", " Unit:", 15) +
                    (reasons.empty() ? "" : " (not read: " + reasons + ")"));
      return;
    }
    case 7:
      Current_Unit = 9;
      single(9, try_open(9, c + sfx + (alternative ? ".msf" : ".fou"), FileStatus::Replace, FileAction::ReadWrite));
      return;
    case 8: Current_Unit = 10; single(10, write_new(10, c + sfx + ".hkl")); return;
    case 9: Current_Unit = 11; single(11, open_appending(11, c + ".sav")); return;
    case 10:
      Current_Unit = 16;
      // After an alternative name the output stem is "hkl_out", so phase 1 gives "hkl_out1.hkl"
      // and not "job1.hkl". Code 6 has to come first for this choice to be current.
      single(16, write_new(16, (Reflection_Alt_Name_Used == 1 ? "hkl_out" : c) + ph + sfx + ".hkl"));
      return;
    case 11: {
      Current_Unit = 17;
      // Phases above -2 add nothing. With code "job", suffix "_2" and phase -3 the name is
      // "job_23.prf".
      const std::string extra = phase <= -2 ? Phase_Label(-phase) : std::string();
      single(17, write_new(17, c + sfx + extra + ".prf"));
      return;
    }
    case 12: {
      Current_Unit = 12;
      const std::string own = c + sfx + ".bac";
      const std::string other = dat + ".bac";
      bool ok = false;
      // Existence decides which name is used: if the job's own file is there but cannot be opened,
      // the data file's name is not tried.
      if (io::file_exists(own)) {
        ok = try_open(12, own, FileStatus::Old, FileAction::Read);
      } else if (io::file_exists(other)) {
        ok = try_open(12, other, FileStatus::Old, FileAction::Read);
      }
      if (!ok) set_run_error(io::fmt("(a,a,a)", " => Error opening a BAC-file: ", own + "   - or - ", other));
      return;
    }
    case -12:
      Current_Unit = 12;
      // Unlike code 12, the second name is tried whenever the first open fails, and Unknown lets a
      // missing file be created.
      if (try_open(12, c + sfx + ".bac", FileStatus::Unknown, FileAction::ReadWrite)) return;
      if (try_open(12, dat + ".bac", FileStatus::Unknown, FileAction::ReadWrite)) return;
      set_run_error(" => Error opening a BAC-file: " + dat + ".bac");
      return;
    case 13:
      Current_Unit = 13;
      if (!try_open(13, irf, FileStatus::Old, FileAction::Read))
        set_run_error("Error opening Instrumental Resolution File: " + irf);
      return;
    case 14: Current_Unit = 14; single(14, write_new(14, c + ".sim")); return;
    case 15: Current_Unit = 18; single(18, write_new(18, c + ph + ".sch")); return;
    case 16: Current_Unit = 19; single(19, write_new(19, c + ".new")); return;
    case 17: Current_Unit = 21; single(21, write_new(21, pattern == 0 ? c + ".ins" : c + sfx + ".inp")); return;
    case 18: Current_Unit = 22; single(22, write_new(22, c + ph + ".atm")); return;
    case 19: Current_Unit = 23; single(23, write_new(23, c + ph + sfx + ".sub")); return;
    case 20:
      Current_Unit = 24;
      // A failure here is not reported, as the shared file may take its place. Only a failure of
      // the second open sets the run error, and its message then names "global.shp".
      if (try_open(24, c + ".shp", FileStatus::Old, FileAction::Read)) return;
      single(24, try_open(24, "global.shp", FileStatus::Old, FileAction::Read));
      return;
    case 21:
      Current_Unit = 25;
      if (try_open(25, c + sfx + ".cor", FileStatus::Old, FileAction::Read)) return;
      single(25, try_open(25, "cor" + sfx + ".cor", FileStatus::Old, FileAction::Read));
      return;
    case 22:
      Current_Unit = 26;
      // Patterns 0 and 1 share the name without a suffix: phase 2 gives "job2_cltr.int", while
      // pattern 2 with the suffix on gives "job2_2_cltr.int".
      single(26, write_new(26, pattern <= 1 ? c + ph + "_cltr.int" : c + ph + sfx + "_cltr.int"));
      return;
    case 24: Current_Unit = 29; single(29, write_new(29, c + ph + sfx + ".mic")); return;
    case 25: Current_Unit = 31; single(31, write_new(31, c + ".spf")); return;
    case 26: Current_Unit = 32; single(32, write_new(32, "edma.input")); return;  // a fixed name
    default:
      set_run_error(io::fmt("(a,i6)", " => Illegal option nopf:", code));
      return;
  }
}

}  // namespace refine
