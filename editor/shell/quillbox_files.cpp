#include "quillbox_files.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "korv_gui.h"
#include "korv_io_replace.h"
#include "korv_io_units.h"
#include "korv_kept_lines.h"
#include "korv_messages.h"
#include "korv_os.h"
#include "korv_string_utilities.h"
#include "korv_text.h"
#include "quillbox_kept_lines.h"
#include "quillbox_main_window.h"
#include "quillbox_run.h"
#include "quillbox_value_ranges.h"
#include "refine_codewords.h"
#include "refine_control_file.h"
#include "refine_control_file_body.h"
#include "refine_control_file_rigid_bodies.h"
#include "refine_dimensions.h"
#include "refine_file_codes.h"
#include "refine_model_defaults.h"
#include "refine_run_arrays.h"
#include "refine_shell_state.h"

namespace quillbox {

namespace {

namespace gui = korv::gui;

const char* const pcr_filter = "Pravelin Input File|*.pcr|";
const char* const pcr_title = "Pravelin Files (PCR)";

// Within the limits of the suite's line reader; a device (an endless
// one among them) is refused before it is opened.  An iostat.
int read_whole_file(const std::string& path, std::string& bytes) { return korv::io::read_file_text(path, bytes); }

// What a read replaces, kept so that a failed read leaves the old job.
struct Model_Backup {
  refine::Job_Model_Type Job;
  refine::Pcr_Body_State_Type Body;
  refine::Pcr_State_Type Pcr;
  refine::Codeword_State_Type Codes;
  refine::Run_Dimensions_Type Dimensions;
  refine::Run_Arrays_Type Arrays;
  std::string Code;
};

Model_Backup take_backup() {
  return {refine::Job,           refine::Pcr_Body,  refine::Pcr_State,        refine::Codeword_State,
          refine::Run_Dimensions, refine::Run_Arrays, refine::Control_File_Code};
}

void restore(Model_Backup& b) {
  refine::Job = std::move(b.Job);
  refine::Pcr_Body = std::move(b.Body);
  refine::Pcr_State = b.Pcr;
  refine::Codeword_State = std::move(b.Codes);
  refine::Run_Dimensions = b.Dimensions;
  refine::Run_Arrays = std::move(b.Arrays);
  refine::Control_File_Code = b.Code;
}

// The lines of FindFMT_Messages, each trimmed, joined by carriage returns.
std::string reader_messages() {
  std::string text;
  const int n = std::max(1, std::min(korv::FindFMT_Messages.nlines, 5));
  for (int i = 1; i <= n; ++i) {
    if (i > 1) text += '\r';
    text += std::string(korv::trimmed(korv::FindFMT_Messages.txt(i)));
  }
  if (text.size() > 800) text.resize(800);
  return text;
}

void clear_reader_errors() {
  refine::Clear_Run_Error();
  korv::FindFMT_Error_Code = 0;
  korv::FindFMT_Messages = korv::FindFMT_Message_Type{};
}

// The file dialogs start in the folder of the last one (LastDirectory of the
// settings at start-up); none when it is blank.
std::string file_start_name() {
  const std::string last(korv::trimmed(Editor_Settings.Last_Directory));
  return last.empty() ? std::string() : last + Editor_Settings.Dir_Separator;
}

// Open, the CIF and the keyword-file imports put the separator and their pattern after the last
// folder even when it is blank ("/*.pcr": the top folder).
std::string file_start_pattern(const char* pattern) {
  return std::string(korv::trimmed(Editor_Settings.Last_Directory)) + Editor_Settings.Dir_Separator + pattern;
}

// The data file named by the "Files =>" line a single-pattern control file
// opens with ("! Files => DAT-file: LaMnO3_50k.gsas,  PCR-file: lamno3");
// blank when there is none.
std::string named_data_file(const std::string& bytes) {
  const std::string mark = "! Files => DAT-file:";
  std::istringstream in(bytes);
  std::string line;
  for (int n = 0; n < 4 && std::getline(in, line); ++n) {
    const std::string shifted(korv::trimmed(line));
    if (shifted.rfind(mark, 0) != 0) continue;
    std::string name = shifted.substr(mark.size());
    name = name.substr(0, name.find(','));
    const size_t first = name.find_first_not_of(' ');
    return first == std::string::npos ? std::string() : std::string(korv::trimmed(name.substr(first)));
  }
  return {};
}

// The save dialog; false when cancelled.
bool ask_save_name(const std::string& start, std::string& name) {
  gui::FileRequest r;
  r.flags = gui::file_save | gui::file_prompt | gui::file_change_dir;
  r.filter = pcr_filter;
  r.title = pcr_title;
  r.start_name = start;
  return gui::select_file(r, name) && !name.empty();
}

void sync_control_file_code() { korv::set_text(refine::Control_File_Code, Editor_State.Job_Code); }

// The writer's lines of the job now (false with the reason when it has no
// pattern or phase yet, or a line would not read back).
bool writer_lines(std::vector<std::string>& lines, std::string& reason);

}  // namespace

namespace {
std::string Named_Data_File;  // of the control file being read
}  // namespace

void Answer_Data_File_Name(std::string& name) {
  name.assign(name.size(), ' ');
  if (Named_Data_File.size() <= name.size()) name.replace(0, Named_Data_File.size(), Named_Data_File);
}

bool Write_Job(const std::string& code) {
  const std::string old_code = Editor_State.Job_Code;
  Editor_State.Job_Code = code;
  sync_control_file_code();
  std::string text, reason;
  const std::string path = code + ".pcr";
  std::vector<std::string> written;
  if (!Job_File_Text(text, reason) || !writer_lines(written, reason) || !Write_File_Replacing(path, text, reason)) {
    Editor_State.Job_Code = old_code;
    sync_control_file_code();
    korv::Error_Message("The control file " + path + " was not written: " + reason +
                        ".\nThe file on disk is as it was.");
    return false;
  }
  Editor_State.File_Bound = true;
  Editor_State.Load_File_Info = Read_File_Info(path);
  Take_Snapshot(text, std::move(written));
  return true;
}

namespace {

// Empties the model: no job, and nothing of the one before (its comment
// lines, COMMANDS blocks and symbol kinds are not items the reset clears):
// empty records in as many slots, given the reset's values.
void reset_model() {
  refine::Job_Model_Type& job = refine::Job;
  const int patterns = job.Patterns.size(), phases = job.Phases.size(), atoms = job.Atoms.size();
  const refine::Job_Limits limits = job.Limits;
  job = refine::Job_Model_Type{};
  job.Limits = limits;
  refine::Ensure_Pattern_Slots(job, patterns);
  refine::Ensure_Phase_Slots(job, phases);
  refine::Ensure_Atom_Slots(job, atoms);
  refine::Reset_Model_Data();
  refine::Run_Dimensions.NPATT = 0;
  refine::Job.Options.Nph = 0;
}

}  // namespace

void Read_Command_Line(const std::vector<std::string>& args) {
  Editor_State.Job_Code.clear();
  if (args.empty()) return;
  std::string a(korv::trimmed(args[0]));
  // a leading "." of the name alone is no extension: ".pcr" gives no code
  Editor_State.Job_Code = Without_Extension(a);
  if (Name_Part(Editor_State.Job_Code).empty()) Editor_State.Job_Code.clear();
}

namespace {

// The control file's lines of the model.  The writer takes rigid-body
// angles in radians and layer coordinates as fractions, as the run's set-up
// leaves them, and turns them back into degrees and lengths in the atoms it
// writes; the editor's model holds them as read, so they are converted
// first and the atoms put back after.
std::vector<std::string> converted_model_lines() {
  bool convert = false;
  const int nph = std::min(refine::Job.Options.Nph, refine::Job.Phases.size());
  for (int k = 1; k <= nph; ++k) {
    const refine::Refine_Phase_Type& ph = refine::Job.Phases(k);
    convert = convert || std::abs(ph.Jbt) == 4 || (ph.Layer_Axis >= 1 && ph.Layer_Axis <= 3);
  }
  if (!convert) return refine::Control_File_Lines();
  const korv::Array1<refine::Refine_Atom_Type> atoms = refine::Job.Atoms;
  for (int k = 1; k <= nph; ++k) {
    if (std::abs(refine::Job.Phases(k).Jbt) == 4) refine::Rigid_Body_Angles_To_Radians(k);
    refine::Scale_Layer_Coordinates(k, true);
  }
  std::vector<std::string> lines = refine::Control_File_Lines();
  refine::Job.Atoms = atoms;
  return lines;
}

// As converted_model_lines, with the job's files named without their
// folders in the "Files =>" comment: no machine's path goes into a job.
std::vector<std::string> model_lines() {
  // a number too wide for its field written whole after a blank, as the
  // refinement writes its own control file, so that the file reads back
  const refine::Control_File_Values_Whole_Scope whole;
  const std::string code = refine::Control_File_Code;
  std::string data;
  if (refine::Job.Patterns.size() >= 1) {
    data = refine::Job.Patterns(1).Data_File_Name;
    korv::set_text(refine::Job.Patterns(1).Data_File_Name, Name_Part(std::string(korv::trimmed(data))));
  }
  korv::set_text(refine::Control_File_Code, Name_Part(std::string(korv::trimmed(code))));
  std::vector<std::string> lines;
  try {
    lines = converted_model_lines();
  } catch (...) {
    refine::Control_File_Code = code;
    if (!data.empty()) refine::Job.Patterns(1).Data_File_Name = data;
    throw;
  }
  refine::Control_File_Code = code;
  if (!data.empty()) refine::Job.Patterns(1).Data_File_Name = data;
  return lines;
}

// The line and the comment line above it, which names its fields (the value
// itself is not shown: stars would read as one).
std::string unreadable_line_reason(const std::vector<std::string>& lines, size_t bad) {
  std::string under;
  for (size_t k = bad - 1; k >= 1 && under.empty(); --k) {
    const std::string t(korv::trimmed(lines[k - 1]));
    if (!t.empty() && t[0] == '!') under = t;
  }
  return (under.empty() ? "line " + std::to_string(bad) + " of the job as written" : "the line under \"" + under + "\"") +
         " holds a value too wide for its field or no finite number";
}

bool writer_lines(std::vector<std::string>& lines, std::string& reason) {
  if (refine::Run_Dimensions.NPATT < 1 || refine::Job.Patterns.size() < refine::Run_Dimensions.NPATT) {
    reason = "the job has no pattern yet";
    return false;
  }
  if (refine::Job.Options.Nph < 1 || refine::Job.Phases.size() < refine::Job.Options.Nph) {
    reason = "the job has no phase yet";
    return false;
  }
  sync_control_file_code();
  lines = model_lines();
  if (const size_t cut = refine::First_Cut_Command_Line(lines); cut != 0) {
    reason = "line " + std::to_string(cut) + " would be cut when read back";
    return false;
  }
  if (const size_t bad = First_Unreadable_Line(lines); bad != 0) {
    reason = unreadable_line_reason(lines, bad);
    return false;
  }
  return true;
}

}  // namespace

bool Job_File_Text(std::string& text, std::string& reason) {
  const Job_Snapshot_Type& s = Editor_State.Snapshot;
  std::vector<std::string> lines;
  if (!writer_lines(lines, reason)) return false;
  // the writer's lines; a job read from its file keeps the user's own
  // comment and blank lines (a job turned to the other layout is written whole)
  if (Editor_State.File_Bound && !s.Bytes.empty() && !s.Written.empty() &&
      s.Job.Options.Single_Layout == refine::Job.Options.Single_Layout) {
    lines = Kept_Control_File_Lines(korv::Text_Lines(s.Bytes), s.Written, lines);
    if (const size_t cut = refine::First_Cut_Command_Line(lines); cut != 0) {
      reason = "line " + std::to_string(cut) + " would be cut when read back";
      return false;
    }
  }
  text = korv::Lines_Text(lines);
  return true;
}

std::string Unwritable_Value_Line() {
  if (refine::Run_Dimensions.NPATT < 1 || refine::Job.Patterns.size() < refine::Run_Dimensions.NPATT ||
      refine::Job.Options.Nph < 1 || refine::Job.Phases.size() < refine::Job.Options.Nph)
    return "";
  // (the writer encodes the codewords it writes: the job is left as it was)
  const refine::Job_Model_Type kept = refine::Job;
  std::vector<std::string> lines;
  try {
    sync_control_file_code();
    lines = model_lines();
  } catch (...) {
    lines.clear();  // a job the writer cannot take: its save says why
  }
  refine::Job = kept;
  const size_t bad = First_Unreadable_Line(lines);
  return bad == 0 ? std::string() : unreadable_line_reason(lines, bad);
}

bool Keep_Writable_Edit(const refine::Job_Model_Type& before) {
  if (refine::Job == before) return true;
  const std::string why = Unwritable_Value_Line();
  if (why.empty()) return true;
  refine::Job_Model_Type edited = before;
  std::swap(edited, refine::Job);  // the job as it was, to tell whether it wrote whole then
  const bool was_writable = Unwritable_Value_Line().empty();
  if (!was_writable) {
    std::swap(edited, refine::Job);
    return true;
  }
  korv::Error_Message("The values given do not fit the control file: " + why + ".\nThe dialog's changes are undone.");
  return false;
}

bool Write_File_Replacing(const std::string& path, const std::string& text, std::string& reason) {
  return korv::io::write_file_replacing(path, text, reason);
}

bool Load_Control_File_Code(const std::string& code);

bool Load_Control_File() { return Load_Control_File_Code(Editor_State.Job_Code); }

namespace {

// The load of a job.  A reload keeps the file's recorded size and date, the
// job buttons and the picture as they were.
bool load_job(const std::string& code, bool reload) {
  if (code.empty()) return false;
  const std::string path = code + ".pcr";
  if (const std::string why = korv::io::input_file_refusal(path); !why.empty()) {
    korv::Error_Message("The input file " + path + " cannot be read: " + why);
    return false;
  }
  std::string bytes;
  const int read = korv::os::is_directory(path) ? korv::io::io_open_failed : read_whole_file(path, bytes);
  if (read == korv::io::io_no_file || read == korv::io::io_open_failed) {
    // the job's code is lost; the model keeps the job shown
    Editor_State_Type& e = Editor_State;
    e.Saved_Flag = false;
    e.New_Job_Flag = false;
    e.Load_File_Info = File_Info{};
    e.Job_Code.clear();
    sync_control_file_code();
    korv::Error_Message("The required input file wasn't found: " + path);
    return false;
  }
  if (read != korv::io::io_ok) {
    korv::Error_Message("The input file " + path + " cannot be read: " + korv::io::iostat_text(read));
    return false;
  }
  const File_Info info = Read_File_Info(path);
  Model_Backup backup = take_backup();
  korv::set_text(refine::Control_File_Code, code);
  clear_reader_errors();
  std::string failure;
  try {
    refine::Job = refine::Job_Model_Type{};
    // A single-pattern job's data file: the one its "Files =>" line names
    // (the reader asks for it).
    Named_Data_File = named_data_file(bytes);
    refine::Open_File_By_Code(1, 1, 1);
    if (!refine::Run_Error_Flag) refine::Read_Control_File();
    korv::io::close_unit(1);
    if (!refine::Run_Error_Flag && korv::FindFMT_Error_Code == 0) {
      refine::Decode_Codewords();
      refine::Encode_Codewords();
    }
    if (refine::Run_Error_Flag)
      failure = std::string(korv::trimmed(refine::Run_Error_Message));
    else if (korv::FindFMT_Error_Code != 0)
      failure = reader_messages();
  } catch (const refine::Run_Abort& e) {
    korv::io::close_unit(1);
    failure = e.message;
  } catch (const std::exception& e) {
    korv::io::close_unit(1);
    failure = e.what();
  }
  if (!failure.empty()) {
    restore(backup);
    clear_reader_errors();
    korv::Error_Message(failure);
    return false;
  }
  Editor_State_Type& e = Editor_State;
  e.Job_Code = code;
  e.Has_Job = true;
  e.File_Bound = true;
  e.Saved_Flag = false;
  e.New_Job_Flag = false;
  if (!reload) e.Load_File_Info = info;
  std::vector<std::string> written;
  std::string why;
  try {
    if (!writer_lines(written, why)) written.clear();
  } catch (const std::exception&) {
    written.clear();  // then a save writes the job whole
  }
  Take_Snapshot(bytes, std::move(written));
  if (!reload) Set_Job_Button_State(true);
  Set_Job_Menu_State(true);
  Set_Result_Menu_State();
  Show_Status_Line();
  if (!reload) Show_Job_Picture();
  return true;
}

}  // namespace

bool Load_Control_File_Code(const std::string& code) { return load_job(code, false); }

bool Ask_Save_Changes() {
  if (!Job_Edited()) return true;
  const std::string name = Editor_State.Job_Code.empty() ? std::string("The new job") : Control_File_Name();
  const int answer = gui::message_box(gui::BoxButtons::YesNoCancel, gui::BoxIcon::Question, 1,
                                      name + " has changes that are not saved.\nSave them?", "Quillbox");
  if (answer == gui::exit_yes) return Save_Control_File();
  return answer == gui::exit_no;
}

void New_Control_File() {
  // No question first: an edited job is dropped, as on Exit.
  Editor_State_Type& e = Editor_State;
  e.Saved_Flag = false;
  e.New_Job_Flag = true;
  e.Job_Code.clear();
  sync_control_file_code();
  if (!refine::Run_Arrays.Allocated[1]) {
    refine::Read_Dimension_File();
    refine::Allocate_Run_Arrays();
  }
  reset_model();
  korv::set_text(refine::Job.Options.Title, "COMM ");
  refine::Job.Options.Single_Layout = true;
  e.Has_Job = true;
  e.File_Bound = false;
  e.Load_File_Info = File_Info{};
  Take_Snapshot("");
  Set_Job_Button_State(true);
  Set_Job_Menu_State(true);
  Show_Status_Line();
  Reset_Job_Picture();
}

void Open_Control_File() {
  gui::FileRequest r;
  r.flags = gui::file_prompt | gui::file_change_dir;
  r.filter = pcr_filter;
  r.title = pcr_title;
  r.start_name = file_start_pattern("*.pcr");
  std::string name;
  if (!gui::select_file(r, name) || name.empty()) return;
  Editor_Settings.Last_Directory = Directory_Part(name);
  Load_Control_File_Code(Without_Extension(name));
}

void Close_Control_File() {
  Editor_State_Type& st = Editor_State;
  if (st.Has_Job && !st.Saved_Flag) {
    if (st.Job_Code.empty() || !st.File_Bound) {
      // a job without a file of its own: the save dialog; Cancel closes
      // without writing, a write that fails keeps the job (the box says why)
      bool cancelled = false;
      if (!Save_Control_File(&cancelled) && !cancelled) return;
    } else if (Job_Edited()) {
      if (!Ask_Save_Changes()) return;
    } else if (!Save_Control_File()) {
      return;
    }
  }
  Editor_State_Type& e = Editor_State;
  e.Saved_Flag = false;
  e.Job_Code.clear();
  sync_control_file_code();
  e.Has_Job = false;
  e.File_Bound = false;
  e.Load_File_Info = File_Info{};
  e.Snapshot = Job_Snapshot_Type{};
  reset_model();
  Set_Job_Button_State(false);
  Set_Job_Menu_State(false);
  Show_Status_Line();
  Reset_Job_Picture();
}

bool Save_Control_File(bool* cancelled) {
  Editor_State_Type& e = Editor_State;
  if (cancelled) *cancelled = false;
  if (!e.Has_Job) return false;
  std::string code = e.Job_Code;
  // A new job is saved under a name the user gives; one named after an
  // imported structure is written as its code + ".pcr", confirmed in the
  // save dialog only when a control file of that name is there.
  if (code.empty() || (!e.File_Bound && korv::os::file_size(code + ".pcr") >= 0)) {
    std::string name;
    if (!ask_save_name(code.empty() ? file_start_name() : code + ".pcr", name)) {
      if (cancelled) *cancelled = true;
      return false;
    }
    code = Without_Extension(name);
  }
  if (!Write_Job(code)) return false;
  e.Saved_Flag = true;
  Show_Status_Line();
  return true;
}

void Save_Control_File_As() {
  Editor_State_Type& e = Editor_State;
  if (!e.Has_Job) return;
  std::string name;
  if (ask_save_name(file_start_name(), name)) {
    Editor_Settings.Last_Directory = Directory_Part(name);
    Write_Job(Without_Extension(name));
  } else if (!e.Job_Code.empty() && (e.File_Bound || korv::os::file_size(e.Job_Code + ".pcr") < 0)) {
    Write_Job(e.Job_Code);  // cancelled: the job written under its code
  }
  Show_Status_Line();
}

namespace {

bool import_command(const char* filter, const std::string& start, const std::function<bool(const std::string&)>& importer,
                    const char* what, std::vector<std::string> sought = {}) {
  gui::FileRequest r;
  r.flags = gui::file_prompt | gui::file_change_dir;
  r.filter = filter;
  r.title = "Pravelin Editor Files";
  r.start_name = start;
  std::string name;
  if (!gui::select_file(r, name) || name.empty()) return false;
  Editor_Settings.Last_Directory = Directory_Part(name);
  if (!importer) {
    korv::Info_Message(std::string("The ") + what + " import is not part of this build of the editor.");
    return false;
  }
  // the code names the job from here on, also when the import fails
  Editor_State_Type& e = Editor_State;
  e.Job_Code = Without_Extension(name);
  sync_control_file_code();
  Model_Backup backup = take_backup();
  if (!importer(name)) {
    restore(backup);
    bool found = sought.empty();
    for (const std::string& ext : sought) found = found || korv::os::file_size(e.Job_Code + ext) >= 0;
    if (!found) e.Job_Code.clear();
    sync_control_file_code();
    e.File_Bound = false;
    e.Load_File_Info = File_Info{};  // no file of that name was read
    Show_Status_Line();
    return false;
  }
  e.Has_Job = true;
  e.File_Bound = false;
  e.Saved_Flag = false;
  e.New_Job_Flag = false;
  e.Load_File_Info = File_Info{};
  e.Snapshot = Job_Snapshot_Type{};  // not saved: Job_Edited is true
  Show_Status_Line();
  return true;
}

}  // namespace

bool Import_CIF_Command() {
  return import_command("Crystallographic Input File|*.cif|", file_start_pattern("*.cif"), Job_Dialogs.Import_CIF,
                        "CIF", {".cif"});
}

bool Import_SHELX_Command() {
  return import_command("SHELX Input File|*.ins;*.res|", file_start_name(), Job_Dialogs.Import_SHELX, "SHELX",
                        {".ins", ".res"});
}

bool Import_Keyword_Command() {
  return import_command("Ascii Input File|*.*|", file_start_pattern("*.*"), Job_Dialogs.Import_Keyword, "keyword file");
}

void Reload_Control_File() {
  Editor_State.Saved_Flag = false;
  if (Editor_State.Job_Code.empty()) return;
  load_job(Editor_State.Job_Code, true);
}

void Check_External_Change() {
  Editor_State_Type& e = Editor_State;
  if (e.Job_Code.empty()) return;
  const File_Info now = Read_File_Info(Control_File_Name());
  const File_Info& was = e.Load_File_Info;
  if (now(1) < 1 || was(1) < 1) return;
  bool changed = false;
  bool decided = false;
  for (int i = 2; i <= 7 && !decided; ++i) {
    if (now(i) == was(i)) continue;
    decided = true;
    changed = now(i) > was(i);
  }
  if (!decided) changed = now(1) != was(1);
  if (!changed) return;
  const int answer = gui::message_box(gui::BoxButtons::YesNo, gui::BoxIcon::Question, 1,
                                      "The PCR File was modified by external program\r\nRe-load PCR File?", "");
  if (answer == gui::exit_yes) Load_Control_File_Code(e.Job_Code);
  e.Load_File_Info = now;
}

}  // namespace quillbox
