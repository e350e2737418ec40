/*
 * Starts the user's editor on a chosen file, loads a text file of reflections as a further curve,
 * and edits the command lines of the helper programs. The edit functions share one path: a dialog
 * gives the file, the data folder and remembered names follow it, and the launch is recorded in
 * the shared state as the REDO command. Reading reflections relies on the input file name being
 * set first, and reports its outcome through the command state's read_ok. Dialogs, messages and
 * redrawing come in as callbacks, several of them optional.
 */
#include "curvidex_applications.h"

#include <algorithm>

#include "curvidex_profiles.h"
#include "curvidex_readers.h"
#include "curvidex_results_internal.h"
#include "korv_file_names.h"

namespace curvidex_classic {

using namespace results_detail;

namespace {

// The chosen file's folder becomes the data folder, its name the current
// file name (not for an editor that is a shortcut).
void take_folder(curvidex_params& p, const Plot_Settings_Type& s, const std::string& chosen) {
  if (s.editor_program.command.find(".lnk") != std::string::npos) return;
  std::string name, dir;
  get_name_directory(chosen, name, dir);
  // A name chosen without a folder leaves the data folder as it was.
  if (!dir.empty()) p.state.dirs.data_dir = dir;
  p.state.files.current_file_name = name;
}

}  // namespace

// The editor on the file: its command line, the editor and the file each in
// double quotes, is the REDO command; an editor that is not there is said
// when it fails to start.
bool open_in_editor(curvidex_params& p, const Plot_Settings_Type& s, const std::string& file, const Run_Io& io) {
  const std::string ed = program_to_start(s.editor_program.command, io);
  std::vector<std::string> args{ed, file};
  const std::string line = "\"" + ed + "\" \"" + file + "\"";
  Result_Files_State& r = p.state.results;
  // Recorded before the start, so REDO has this command even when the editor fails to launch. The
  // quotes are only in the text form; the argument list keeps editor and file as separate,
  // unquoted items.
  r.last_command = args;
  r.last_command_folder = folder_of(p.state.dirs.data_dir);
  r.last_command_console = false;
  r.last_command_text = line;
  p.state.command.redo_command = line;
  p.state.command.redo_after_refinement = false;
  p.state.command.redo_copy_new = false;
  const int slot = s.editor_program.program_slot;
  // Slots count from 1. The range and empty tests must come before the first character is read; a
  // slot that fails them means no console.
  const bool console = slot >= 1 && slot <= p.store.version.size() && !p.store.version(slot).empty() &&
                       p.store.version(slot)[0] == 'D';
  if (console) {
    if (!get_dos_arguments(p, slot, args, io)) return false;
    // Stored again because the console arguments replace the plain editor and file pair recorded
    // above.
    r.last_command = args;
    r.last_command_console = true;
  }
  const korv::os::ProcessResult started = start_with(io, args, folder_of(p.state.dirs.data_dir), false, console);
  if (!started.started) box(io.report, "Curvidex message: ", "Unable to spawn process: " + line);
  return started.started;
}

// Returns the chosen path once the editor has started, and an empty string for an unknown kind, a
// cancelled dialog, an absent file or a failed start. After a failed start the new folder and
// remembered name stay.
std::string edit_file(curvidex_params& p, Plot_Settings_Type& s, const std::string& kind, const Run_Io& io) {
  File_Names& f = p.state.files;
  struct Kind {
    const char* kind;
    const char* filter;
    const char* title;
    // Points into the shared file names, so the dialog's proposal is read and the new choice
    // stored through the same pointer.
    std::string* last;
  } kinds[] = {{"*.pcr", "PCR files|*.PCR;*.pcr;*.new;*.NEW", "Select Pravelin input file to edit", &f.pcr_file_name},
               {"*.dic", "DICVOL input files|*.DIC;*.dic;*.DIC04;*.in", "Select DICVOL input file to edit",
                &f.dicvol_input_file},
               {"*.inp", "TREOR input files|*.INP;*.inp", "Select TREOR input file to edit", &f.treor_input_file},
               {"*.ito", "ITO input files|*.ito;*.ITO", "Select ITO input file to edit", &f.ito_input_file},
               {"*.pik", "Profile fitting input files|*.PIK;*.pik;*NEW;*new", "Select Profile Fitting input file to edit",
                &f.fit_input_file},
               {"*.sat", "SuperCELL input files|*.SAT;*.sat;*.PIC;*.pic", "Select SuperCell input file to edit",
                &f.sup_file_name},
               {"*.*", "All files|*", "Select a file to edit", &f.input_file_name}};
  const Kind* k = nullptr;
  for (const Kind& x : kinds)
    if (kind == x.kind) k = &x;
  if (!k) return {};
  const std::string chosen = io.choose_file ? trim(io.choose_file(k->title, k->filter, p.state.dirs.data_dir, *k->last)) : "";
  if (chosen.empty()) return {};
  // Only the "*.*" kind lets through a name that does not exist yet.
  if (kind != "*.*" && !exists(chosen)) return {};
  take_folder(p, s, chosen);
  if (io.instructions) io.instructions(kind);
  // The extension of the chosen file, whatever the dialog, in any case.
  std::string name, dir;
  get_name_directory(chosen, name, dir);
  std::string ext(korv::extension_of(name));
  lower_case(ext);
  // The extension decides which remembered name changes: Model.PCR picked under "*.*" gives ".pcr"
  // and updates the PCR name. The ".*" test keeps such an extension from matching the "*.*" entry.
  for (const Kind& x : kinds)
    if (std::string(x.kind) == "*" + ext && ext != ".*") *x.last = chosen;
  if (ext == ".pcr" && io.pcr_chosen) io.pcr_chosen(p, chosen);
  return open_in_editor(p, s, chosen, io) ? chosen : std::string();
}

std::string edit_user_file(curvidex_params& p, Plot_Settings_Type& s, int k, const Run_Io& io) {
  Pattern_Store_Type& st = p.store;
  // k counts from 1; its range is tested before the extension table is read.
  if (k < 1 || k > st.User_file_extension.size() || trim(st.User_file_extension(k)).empty()) return {};
  std::string& last = p.state.files.edit_file_name;
  // The filter named after the kind.
  const std::string name = trim(st.User_file_name(k)), pattern = trim(st.User_file_extension(k));
  // A kind named Logs with pattern *.log gives "Logs|*.log"; without a name the pattern stands
  // alone.
  const std::string filter = name.empty() ? pattern : name + "|" + pattern;
  const std::string chosen =
      io.choose_file ? trim(io.choose_file("Select a file to edit", filter, p.state.dirs.data_dir, last)) : "";
  if (chosen.empty()) return {};
  last = chosen;
  take_folder(p, s, chosen);
  return open_in_editor(p, s, chosen, io) ? chosen : std::string();
}

// Does nothing when the settings file is unnamed or absent. The data folder and current file name
// are left alone, as this file is not data.
void edit_curvidex_set(curvidex_params& p, Plot_Settings_Type& s, const Run_Io& io, const std::function<void()>& quit) {
  const std::string file = trim(p.state.dirs.settings_file_name);
  if (file.empty() || !exists(file)) return;
  open_in_editor(p, s, file, io);
  box(io.report, "Curvidex message:", " Restart Curvidex to take into account changes in the " + file + " file");
  if (quit) quit();
}

void read_reflections_file(curvidex_params& p, const Report_Sinks& out) {
  Plot_View_State_Type& v = p.state;
  // Cleared first, so every early return below leaves the read marked as failed.
  v.command.read_ok = false;
  const std::string file = trim(v.files.input_file_name);
  std::vector<std::string> lines;
  if (!load_lines(file, lines)) {
    v.command.io_status = 1;
    gestion_des_erreurs(p, file, out, " ");
    v.command.read_ok = false;
    return;
  }
  // Columns count from 1: with 3 patterns loaded the reflections go into column 4, which must
  // exist in the store.
  const int c = v.selection.nb_patterns + 1;
  if (c > p.store.X.cols()) {
    box(out, "Curvidex message: ", "! No room for another curve: Max_Patterns = " + std::to_string(p.dims.Max_Patterns) + " !");
    return;
  }
  // The comment head: blank lines, "!", "#" and "REM" (any case) lines,
  // each read for header information.
  size_t i = 0;
  // Takes its text by value, so the upper-casing does not touch the line passed on for header
  // information.
  auto comment = [](std::string t) {
    upper_case(t);
    return t.empty() || t[0] == '!' || t[0] == '#' || t.rfind("REM", 0) == 0;
  };
  for (; i < lines.size() && comment(trim(lines[i])); ++i) get_header_info(p, lines[i], out);
  if (i >= lines.size()) {
    box(out, "Curvidex message: ", file + " file contains no data !!!");
    return;
  }
  int n = 0;
  for (; i < lines.size(); ++i) {
    // The cut to 132 characters comes before trimming, so leading blanks use up part of them.
    std::string line = lines[i].substr(0, 132);
    const std::string t = trim(line);
    if (t.empty()) continue;
    const size_t end = t.find_first_of(" ,\t");
    double x = 0;
    if (!real_of(t.substr(0, end), x)) continue;  // no position on this line
    // Room for point n + 1 is secured in both arrays before n grows; a refusal leaves the curve's
    // point count unset.
    if (!verif_allocate_xy(p, n + 1, out) || !verif_allocate_reflexions(p, n + 1, out)) return;
    ++n;
    p.store.X(n, c) = static_cast<float>(x);
    // "12.50  1 1 0" gives position 12.5 and text "1 1 0", kept to 256 characters; a position
    // alone gets an empty text.
    const size_t blank = t.find(' ');
    p.store.H_ref(n).index_text = blank == std::string::npos ? std::string() : trim(t.substr(blank)).substr(0, 256);
  }
  p.store.nombre_de_points(c) = n;
  v.command.read_ok = true;
  v.drawing.reflections_file_read = true;  // comments loaded
  v.drawing.reflection_texts_2t = false;   // positions not written
  v.drawing.hkl_texts = true;              // comments written
}

void open_reflections_file(curvidex_params& p, const Run_Io& io) {
  // The dialog starts from, and returns into, the last file selected (its full name).
  std::string& last = p.state.files.open_dialog_file_name;
  const std::string chosen =
      io.choose_file ? trim(io.choose_file("Select a data file:", "Reflection file|*.txt", p.state.dirs.data_dir, last)) : "";
  if (chosen.empty() || !exists(chosen)) return;
  last = chosen;
  std::string name, dir;
  get_name_directory(chosen, name, dir);
  if (!dir.empty()) p.state.dirs.data_dir = dir;
  p.state.files.current_file_name = name;
  // The reader takes its path from here, so this must be set before the call.
  p.state.files.input_file_name = chosen;
  read_reflections_file(p, io.report);
  if (p.state.command.read_ok && io.redraw) io.redraw(p);
}

// The dialog works on copies, so cancelling, or having no dialog, leaves the settings unchanged
// and returns false.
bool define_system_applications(curvidex_params& p, Plot_Settings_Type& s, const Applications_Dialog& dialog,
                                const Report_Sinks& out) {
  std::string* rows[7] = {&s.editor_program.command, &s.browser,    &s.postscript_viewer, &s.pdf_reader,
                          &s.bmp_viewer,             &s.hgl_viewer, &s.cif_viewer};
  Application_Rows fields;
  for (size_t k = 0; k < 7; ++k) fields[k] = trim(*rows[k]);
  const Application_Rows stored = fields;
  // Rows count from 1, and another number gives an empty start. Browsing starts from the value
  // held before the dialog, without its enclosing quotes; the length test keeps a lone quote from
  // being stripped twice.
  auto browse_start = [&stored](int row) {
    if (row < 1 || row > 7) return std::string();
    std::string v = stored[static_cast<size_t>(row - 1)];
    if (v.size() >= 2 && v.front() == '"' && v.back() == '"') v = v.substr(1, v.size() - 2);
    return v;
  };
  p.state.command.dialog_ok = dialog && dialog(fields, browse_start);
  if (!p.state.command.dialog_ok) return false;
  for (size_t k = 0; k < 7; ++k) *rows[k] = trim(fields[k]);
  // Written after the fields are updated. A failed write is reported, but the new values stay in
  // use and the result is still true.
  const std::string why = write_curvidex_set(s, p);
  if (!why.empty()) box(out, "Curvidex message:", "! The settings file could not be written: " + why + " !");
  return true;
}

}  // namespace curvidex_classic
