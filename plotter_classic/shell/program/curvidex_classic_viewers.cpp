/*
 * Opens files, manuals and web pages in outside programs that the user's settings name, and picks
 * them by menu code. viewers_menu turns a code into a viewer kind, a manual or a browser page and
 * calls the matching runner, which checks the setting and the file before the program is started.
 * application_start decides whether a setting names an existing program and start launches it,
 * both reporting failure as text for a message box. The runners share the file names held in
 * p.state.files: a dialog or a derived name is written there first, and the viewer is then given
 * current_file_name.
 */
#include "curvidex_classic_viewers.h"

#include <cstdlib>
#include <filesystem>

#include "curvidex_classic_modules.h"
#include "curvidex_classic_program.h"
#include "korv_gui.h"
#include "korv_os.h"
#include "korv_file_names.h"

namespace curvidex_classic {

namespace {

namespace gui = korv::gui;
namespace fs = std::filesystem;

// The result is a view into the caller's text, not a copy, so that text must outlive it. A
// carriage return is dropped at the end only: for two blanks, "ab", a blank and a carriage return,
// b is 2, the last kept index is 3, and the length 3 - 2 + 1 = 2 gives "ab".
std::string_view trim(std::string_view s) {
  const size_t b = s.find_first_not_of(" \t");
  if (b == std::string_view::npos) return {};
  return s.substr(b, s.find_last_not_of(" \t\r") - b + 1);
}

bool quote(char c) { return c == '"' || c == '\''; }

// A program named without a folder is looked for on PATH as well.
bool program_exists(const std::string& path) {
  // With the error code passed in, a folder that cannot be examined counts as not found instead of
  // throwing.
  std::error_code ec;
  if (fs::exists(path, ec)) return true;
  // A name with a slash is tested only as it stands; PATH applies to bare names.
  if (path.find('/') != std::string::npos) return false;
  const char* env = std::getenv("PATH");
  std::string_view dirs = env ? env : "";
  while (!dirs.empty()) {
    const size_t colon = dirs.find(':');
    // On the last entry colon is npos and substr takes all that remains. For "/usr/bin:/bin" the
    // first pass tests /usr/bin and removes 9 characters, the second tests /bin and leaves the
    // loop.
    const std::string_view dir = dirs.substr(0, colon);
    if (!dir.empty() && fs::exists(fs::path(dir) / path, ec)) return true;
    if (colon == std::string_view::npos) break;
    dirs.remove_prefix(colon + 1);
  }
  return false;
}

// Starts an application setting on an argument; false (a box) when it is
// missing or its start fails.
bool start(const std::string& setting, const std::string& argument) {
  // Both ways to fail show their own box here, which is why the runners below can ignore the
  // result.
  const Application_Start a = application_start(setting, argument);
  if (!a.missing.empty()) {
    curvidex_box("Curvidex message:", a.missing);
    return false;
  }
  const korv::os::ProcessResult r = korv::os::start_process(a.args);
  if (!r.started) {
    // The command line as the setting gives it: the program in its quotes
    // (or put in double quotes), a blank and the argument; then the reason.
    const std::string_view program = trim(setting);
    const bool quoted = program.size() >= 2 && quote(program.front()) && quote(program.back());
    std::string command = quoted ? std::string(program) : "\"" + std::string(program) + "\"";
    // Starts at 1 because args[0] is the program, already written in its quotes. Setting viewer
    // with argument a.pdf is shown as "viewer" a.pdf.
    for (size_t i = 1; i < a.args.size(); ++i) command += " " + a.args[i];
    curvidex_box("Curvidex message:", "Unable to spawn process: " + command + " (" + r.error + ")");
  }
  return r.started;
}

// The file dialog of a kind; blank when cancelled.  The chosen file becomes
// the remembered one and the current file.
bool choose(curvidex_params& p, const std::string& title, const std::string& filter, std::string& remembered) {
  gui::FileRequest r;
  r.title = title;
  r.filter = filter;
  r.flags = gui::file_must_exist;
  r.start_name = p.state.dirs.data_dir;
  std::string name;
  // A cancelled dialog returns before anything is assigned, so the remembered and current names
  // keep their old values.
  if (!gui::select_file(r, name)) return false;
  remembered = p.state.files.current_file_name = name;
  return true;
}

bool blank(std::string_view s) { return trim(s).empty(); }

// Pointers to members let one table serve any settings and state object: run_viewer applies them
// to the p and s it is given, so a change of setting is seen at the next call.
struct Kind {
  const char* kind;
  std::string Plot_Settings_Type::* application;
  std::string File_Names::* file;
  const char* filter;
};
// The kind text is compared exactly and also appears in the messages. It must agree with the kinds
// viewers_menu passes, since run_viewer does nothing for a kind not found here.
const Kind kinds[] = {{"PDF", &Plot_Settings_Type::pdf_reader, &File_Names::pdf_file_name, "PDF file|*.pdf"},
                      {"POSTSCRIPT", &Plot_Settings_Type::postscript_viewer, &File_Names::ps_file_name,
                       "PostScript file|*.PS;*.EPS"},
                      {"BITMAP", &Plot_Settings_Type::bmp_viewer, &File_Names::bmp_file_name, "Bitmap file|*.BMP"},
                      {"HGL", &Plot_Settings_Type::hgl_viewer, &File_Names::hpgl_file_name, "HGL file|*.HGL"},
                      {"CIF", &Plot_Settings_Type::cif_viewer, &File_Names::cif_file_name, "CIF file|*.CIF"}};

// The BMP and HGL viewers: the file first, then the viewer.
void file_first_viewer(curvidex_params& p, const Plot_Settings_Type& s, bool bmp) {
  std::string& file = bmp ? p.state.files.bmp_file_name : p.state.files.hpgl_file_name;
  if (blank(file) && !choose(p, bmp ? "Select a BITMAP file:" : "Select a HGL file:",
                             bmp ? "Bitmap file|*.BMP" : "HGL file|*.HGL", file))
    return;
  // Checked only after the dialog, so a file chosen without a viewer defined still stays
  // remembered.
  const std::string& viewer = bmp ? s.bmp_viewer : s.hgl_viewer;
  if (blank(viewer)) {
    curvidex_box("Curvidex message:",
                 bmp ? " No BMP viewer defined in the Curvidex.Set file!" : " No HGL viewer defined in the Curvidex.Set file!");
    return;
  }
  start(viewer, p.state.files.current_file_name);
}

}  // namespace

// Gives either a reason in missing or a command in args, never both; callers test missing first.
// It starts nothing, so it also serves as a mere check of a setting.
Application_Start application_start(std::string_view setting, std::string_view argument) {
  const std::string_view a = trim(setting);
  // The length test keeps a lone quote character from being taken for both ends, which would make
  // the length a.size() - 2 wrap around.
  const bool quoted = a.size() >= 2 && quote(a.front()) && quote(a.back());
  // The whole setting is one path and is not split at blanks, so a folder name with a blank works
  // with or without quotes, but options written after the program would become part of its name.
  const std::string path(quoted ? a.substr(1, a.size() - 2) : a);
  Application_Start out;
  if (path.empty() || !program_exists(path)) {
    // The fixed words keep missing non-empty even for a blank setting, so the callers' test still
    // catches it.
    out.missing = std::string(a) + " doesn't exist !";
    return out;
  }
  // Program and argument are separate elements, so a file name with blanks stays one argument.
  out.args = {path};
  if (!blank(argument)) out.args.emplace_back(trim(argument));  // a blank argument is none
  return out;
}

// Keys match exactly, case included. With suite folder /s, "pvs" gives /s/docs/pv_frame.htm.
std::string browser_page(std::string_view key, std::string_view suite_dir) {
  const std::string_view k = trim(key);
  const std::string docs = std::string(suite_dir) + "/docs/";
  struct Page {
    const char* key;
    const char* page;  // a document of the suite's docs folder, or an address
    bool local;
  };
  static constexpr Page pages[] = {
      {"curvidex.htm", "curvidex.htm", true},
      {"curvidex_news_web", "curvidex_news.htm", true},
      {"download_curvidex", "download.htm", true},  // the suite's install page, curvidex with it
      {"pvs", "pv_frame.htm", true},
      {"download_pvs", "download.htm", true},
      {"pvs_news_web", "Pravelin_news.htm", true},
      {"ccp14", "http://www.ccp14.ac.uk/", false},
      {"iucr_powder", "https://www.iucr.org/iucr/commissions/powder-diffraction", false},
      {"Pravelin_news.htm", "Pravelin_news.htm", true},
      {"curvidex_news.htm", "curvidex_news.htm", true},
      {"pv_frame.htm", "pv_frame.htm", true},
      {"symmodes", "symmodes.htm", true},
      {"integrax", "integrax.htm", true}};
  for (const Page& pg : pages)
    if (k == pg.key) return pg.local ? docs + pg.page : std::string(pg.page);
  // A key not in the table is taken as the page itself, which lets the addresses of the web site
  // list pass through. A blank key gives an empty page, and the browser is then started without an
  // argument.
  return std::string(k);
}

// Returns the first path that exists, docs before tutorials, or an empty string. After a failure
// tried holds the last path tested, for the caller's message: with suite folder /s and a.pdf that
// is /s/tutorials/a.pdf. Without a suite folder only the bare name is tested, relative to the
// working folder.
std::string manual_path(std::string_view document, std::string_view suite_dir, std::string& tried) {
  const std::string d(trim(document));
  const bool suite = !blank(suite_dir);
  std::error_code ec;
  tried = suite ? std::string(suite_dir) + "/docs/" + d : d;
  if (fs::exists(tried, ec)) return tried;
  if (!suite) return {};
  tried = std::string(suite_dir) + "/tutorials/" + d;
  return fs::exists(tried, ec) ? tried : std::string();
}

void run_ps_viewer(curvidex_params& p, const Plot_Settings_Type& s) {
  const bool defined = !blank(s.postscript_viewer);
  // No return here: without a viewer the dialog below still runs and records the chosen file, and
  // only the start is left out. A viewer that is defined but not found ends the call before the
  // dialog.
  if (!defined) curvidex_box("Curvidex message:", " No PostScript viewer defined in the Curvidex.Set file!");
  if (defined && !application_start(s.postscript_viewer, "").missing.empty()) {
    curvidex_box("Curvidex message:", application_start(s.postscript_viewer, "").missing);
    return;
  }
  std::string& file = p.state.files.ps_file_name;
  if (blank(file) && !choose(p, "Select a PostScript file:", "PostScript file|*.PS;*.EPS", file)) return;
  if (defined) start(s.postscript_viewer, p.state.files.current_file_name);
}

void run_bmp_viewer(curvidex_params& p, const Plot_Settings_Type& s) { file_first_viewer(p, s, true); }
void run_hgl_viewer(curvidex_params& p, const Plot_Settings_Type& s) { file_first_viewer(p, s, false); }

void run_viewer(curvidex_params& p, const Plot_Settings_Type& s, const std::string& kind) {
  for (const Kind& k : kinds) {
    if (kind != k.kind) continue;
    // A reference into the state, so the name derived or chosen below is remembered after the
    // call.
    std::string& file = p.state.files.*(k.file);
    if (kind == "CIF") {
      // The control file's CIF: its name with the extension CIF (the dot of
      // the name, not one of a folder).
      const std::string& pcr = p.state.files.pcr_file_name;
      const size_t dot = korv::first_name_dot(pcr);
      // Keeps the dot and replaces what follows: in lab6.pcr the dot is at 4, so the first 5
      // characters and CIF give lab6.CIF. Without a dot the name is left alone, and if blank the
      // dialog asks for it.
      if (dot != std::string::npos) file = p.state.files.current_file_name = pcr.substr(0, dot + 1) + "CIF";
    }
    const std::string& application = s.*(k.application);
    if (blank(application)) {
      curvidex_box("Curvidex message:", " Please define a " + kind + " viewer in the Curvidex.set file!");
      return;
    }
    // Checked with a blank argument before the dialog, so the user is not asked to pick a file for
    // a program that cannot be found; start builds the command again with the file.
    const Application_Start a = application_start(application, "");
    if (!a.missing.empty()) {
      curvidex_box("Curvidex message:", a.missing);
      return;
    }
    if (blank(file) && !choose(p, "Select a " + kind + " file:", k.filter, file)) return;
    start(application, p.state.files.current_file_name);
    return;
  }
}

void run_pdf_reader(curvidex_params& p, const Plot_Settings_Type& s, const std::string& document) {
  // The suite folder counts only when its flag is set; otherwise the empty string makes
  // manual_path try the bare document name.
  const std::string suite = p.state.dirs.suite_dir_set ? p.state.dirs.suite_dir : std::string();
  std::string tried;
  const std::string path = manual_path(document, suite, tried);
  if (path.empty()) {
    curvidex_box("Curvidex message:", tried + " doesn't exist !");
    return;
  }
  // Set before the reader is checked, so the manual becomes the current file even when no reader
  // is defined.
  p.state.files.current_file_name = path;
  if (blank(s.pdf_reader)) {
    curvidex_box("Curvidex message:", " No PDF reader defined in the Curvidex.Set file!");
    return;
  }
  start(s.pdf_reader, path);
}

void launch_browser(curvidex_params& p, const Plot_Settings_Type& s, const std::string& page) {
  if (blank(s.browser)) {
    curvidex_box("Curvidex message:", " No browser defined in the Curvidex.Set file!");
    return;
  }
  start(s.browser, browser_page(page, p.state.dirs.suite_dir));
}

void curvidex_hlp(curvidex_params& p) {
  // The program's own help file; one that is not there is named.
  const std::string dir(trim(p.state.dirs.program_dir));
  // Without a program folder the bare name is used, relative to the working folder; adding the
  // slash regardless would point at the root.
  const std::string hlp = (dir.empty() ? std::string() : dir + "/") + "curvidex.hlp";
  std::error_code ec;
  if (fs::is_regular_file(hlp, ec)) {
    gui::help_show(hlp);
    return;
  }
  curvidex_box("Curvidex message:", "No help file: " + hlp + " does not exist !");
}

// True means the code belongs to this menu, not that a program started: a cancelled dialog or a
// missing viewer still returns true. False leaves the code to the caller.
bool viewers_menu(curvidex_params& p, const Plot_Settings_Type& s, int code) {
  // The file member must be the one kinds lists for the same kind, or the clearing below would
  // empty another viewer's name.
  struct Viewer {
    int code;
    const char* kind;
    std::string File_Names::* file;
    const char* log;
  };
  static const Viewer viewers[] = {{944, "PDF", &File_Names::pdf_file_name, "> Run PDF viewer."},
                                   {945, "POSTSCRIPT", &File_Names::ps_file_name, "> Run PostScript viewer."},
                                   {946, "BITMAP", &File_Names::bmp_file_name, "> Run Bitmap viewer."},
                                   {947, "HGL", &File_Names::hpgl_file_name, "> Run HGL viewer."},
                                   {948, "CIF", &File_Names::cif_file_name, "> Run CIF viewer."}};
  for (const Viewer& v : viewers)
    if (v.code == code) {
      program_log(p, v.log);
      (p.state.files.*(v.file)).clear();
      // With the name just cleared the dialog comes up on each menu call, unless a CIF name is
      // derived from the control file. Either way current_file_name is set anew before the viewer
      // gets it.
      run_viewer(p, s, v.kind);
      return true;
    }
  // For a manual, name is a file for manual_path; otherwise it is a key of browser_page and must
  // match its table to reach the suite's docs folder.
  struct Document {
    int code;
    bool manual;  // a PDF manual, else a page of the browser
    const char* name;
    const char* log;  // blank: none
  };
  static const Document documents[] = {
      {1102, true, "curvidex.pdf", "> Display the Curvidex.PDF user's guide"},
      {1104, true, "pravelin_manual.pdf", "> Display PRAVELIN_manual.PDF file"},
      {1105, false, "pv_frame.htm", "> Display PV_frame.HTML"},
      {1106, true, "TOF_pravelin.pdf", "> Display TOF_pravelin.pdf file"},
      {1107, true, "microstructural_effects.pdf", "> Display microstructural_effects.pdf file"},
      {1112, true, "Manual_Lattiview.pdf", "> Edit Lattiview user's guide (Manual_Lattiview.pdf file)"},
      {1114, false, "symmodes", "> Display Symmodes.HTML"},
      {1116, false, "integrax", "> Display Integrax.HTML"},
      {1118, false, "curvidex_news.htm", "> Display Curvidex news (HTML documents)"},
      {1119, false, "curvidex_news_web", "> Display Curvidex news (Curvidex web site)"},
      {1121, false, "Pravelin_news.htm", "> Display Pravelin news (HTML documents)"},
      {1122, false, "pvs_news_web", "> Display Pravelin news (PVS web site)"},
      {1127, false, "curvidex.htm", ""},
      {1128, false, "download_curvidex", ""},
      {1129, false, "pvs", ""},
      {1130, false, "download_pvs", ""},
      {1132, false, "ccp14", ""},
      {1133, false, "iucr_powder", ""}};
  for (const Document& d : documents)
    if (d.code == code) {
      if (*d.log) program_log(p, d.log);
      if (d.manual)
        run_pdf_reader(p, s, d.name);
      else
        launch_browser(p, s, d.name);
      return true;
    }
  // The site list counts from 1: code 1136 gives site 3. If the list holds only 2 addresses the
  // page is empty and the browser opens without one.
  if (code >= 1134 && code <= 1138) {
    const int site = code - 1133;
    const auto& list = p.store.web_site_address;
    launch_browser(p, s, site <= list.size() ? list(site) : std::string());
    return true;
  }
  if (code == 1126) {
    program_log(p, "> Load the Curvidex.HLP file");
    curvidex_hlp(p);
    return true;
  }
  return false;
}

}  // namespace curvidex_classic
