/*
 * Keeps the editor's job state and settings, and tells whether the open job was changed by
 * comparing the live model in refine with a stored copy. Take_Snapshot makes that copy and
 * Job_Edited compares against it, so the answer is only as good as the last snapshot: one has to
 * be taken whenever model and file agree. Process starts go through the replaceable Start_Process,
 * whose default serves window events during a wait.
 */
#include "quillbox_state.h"

#include "korv_file_names.h"
#include "korv_gui.h"
#include "korv_io_units.h"
#include "korv_os.h"
#include "korv_text.h"
#include "refine_dimensions.h"

namespace quillbox {

Editor_State_Type Editor_State;
Editor_Settings_Type Editor_Settings;

Process_Starter Default_Process_Starter() {
  return [](const Process_Request& r, std::string& reason, int& exit_status) {
    namespace os = korv::os;
    if (r.Wait && !r.Output.empty()) {
      // the output kept in its file and shown as it grows
      size_t shown = 0;
      // Reads the whole file again but writes only the part past shown: with 100 bytes shown and
      // 130 in the file, the last 30 go out. A failed read or a file that has not grown leaves
      // shown alone, so the next call picks up from the same place.
      auto show_new = [&] {
        std::string text;
        if (korv::io::read_file_text(r.Output, text) != korv::io::io_ok || text.size() <= shown) return;
        korv::io::write_text(korv::io::stdout_unit, std::string_view(text).substr(shown));
        korv::io::flush_unit(korv::io::stdout_unit);
        shown = text.size();
      };
      const os::ProcessResult p = os::start_process_in_to_file(r.Args, r.Directory, r.Output, os::process_wait, [&] {
        show_new();
        korv::gui::serve_events();
      });
      if (!p.started) reason = p.error;
      // Catches what the program wrote between the last callback and its end.
      show_new();
      exit_status = p.started ? p.exit_code : 0;
      return p.started;
    }
    const os::ProcessResult p =
        os::start_process_in(r.Args, r.Directory, r.Wait ? os::process_wait : 0, [] { korv::gui::serve_events(); });
    if (!p.started) reason = p.error;
    exit_status = r.Wait && p.started ? p.exit_code : 0;
    return p.started;
  };
}
Process_Starter Start_Process = Default_Process_Starter();

// Editor_Settings is not touched, so settings already loaded outlive a reset.
void Reset_Editor_State() {
  Editor_State = Editor_State_Type{};
  Start_Process = Default_Process_Starter();
}

std::string Control_File_Name() { return Editor_State.Job_Code + ".pcr"; }

std::string Directory_Part(const std::string& name) {
  const size_t at = name.find_last_of("/\\");
  // A separator at the very start is kept, so "/job.pcr" gives "/" and not the blank that stands
  // for no directory; "/a/job.pcr" gives "/a".
  return at == std::string::npos ? std::string() : name.substr(0, at == 0 ? 1 : at);
}

std::string Name_Part(const std::string& name) { return std::string(korv::file_part(name)); }

std::string Without_Extension(const std::string& name) {
  // A file part that is only an extension (".pcr") leaves a blank code.
  const size_t dot = name.rfind('.');
  // A dot in the directory part does not count: "run.1/job" comes back whole.
  if (dot == std::string::npos || dot < korv::file_part_start(name)) return name;
  return name.substr(0, dot);
}

File_Info Read_File_Info(const std::string& path) {
  File_Info info{};
  namespace os = korv::os;
  const long long size = os::file_size(path);
  os::LocalTime t;
  // Both queries must succeed before anything is stored, so a record is never half filled.
  if (size < 0 || !os::file_time(path, t)) return info;
  info(1) = static_cast<int>(size);
  info(2) = t.year;
  info(3) = t.month;
  info(4) = t.day;
  info(5) = t.hour;
  info(6) = t.minute;
  info(7) = t.second;
  return info;
}

void Take_Snapshot(const std::string& bytes, std::vector<std::string> written) {
  Job_Snapshot_Type& s = Editor_State.Snapshot;
  s.Valid = true;
  s.Job = refine::Job;
  s.Body = refine::Pcr_Body;
  s.Title = refine::Job.Options.Title;
  s.Npatt = refine::Run_Dimensions.NPATT;
  s.Bytes = bytes;
  s.Written = std::move(written);
}

bool Job_Edited() {
  if (!Editor_State.Has_Job) return false;
  const Job_Snapshot_Type& s = Editor_State.Snapshot;
  if (!s.Valid) return true;
  // The cheap tests come first; the full comparison of model and body runs only when title and
  // pattern count agree.
  if (refine::Job.Options.Title != s.Title || refine::Run_Dimensions.NPATT != s.Npatt) return true;
  return !(refine::Job == s.Job) || !(refine::Pcr_Body == s.Body);
}

}  // namespace quillbox
