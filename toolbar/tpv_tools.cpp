// Converter instruction file, buffer files, scripts and Dysnomia.
#include "tpv_tools.h"

#include <cstdio>

#include "korv_arrays.h"
#include "korv_file_names.h"
#include "korv_gui.h"
#include "korv_io_replace.h"
#include "korv_messages.h"
#include "korv_os.h"
#include "korv_string_utilities.h"
#include "korv_text.h"
#include "tpv_launch.h"
#include "tpv_state.h"

namespace tpv {

namespace gui = korv::gui;

// Runs four dialogs' worth of work: writing the converter's instruction file and starting Ciforge
// on it, listing matching files into a buffer file, and starting a script or Dysnomia. Each dialog
// loops on the button that dialog_show returns, acts on it and shows the dialog again until a
// closing button ends the loop. The Converter record outlives its dialog, so the next opening
// fills the text and number fields from it. File texts are built in memory first and then handed
// to write_file_replacing, whose reason for a failure goes to an error box.
Converter_State Converter;

namespace {

// The width is a minimum: 7 in width 2 gives " 7", while 123 in width 2 gives "123" uncut.
std::string i_format(int v, int width) {
  char b[32];
  std::snprintf(b, sizeof b, "%*d", width, v);
  return b;
}

// Outer blanks are dropped, so a field holding only blanks counts as empty in the callers' tests.
std::string field(int id) {
  std::string v;
  gui::dialog_get_string(id, v);
  return trim(v);
}

// An empty result means that nothing was chosen, and the callers then keep the value they have.
// With path_choice 2 the folder is cut off, so "/data/a.dat" comes back as "a.dat".
std::string browse(const char* filter, const char* title, const std::string& start, int path_choice) {
  gui::FileRequest req;
  req.filter = filter;
  req.title = title;
  req.start_name = start;
  std::string name;
  if (!gui::select_file(req, name)) return {};
  if (path_choice == 2) {
    const size_t sep = name.rfind('/');
    if (sep != std::string::npos) name = name.substr(sep + 1);
  }
  return name;
}

// These eight tables run in parallel: one index means the same pattern in each of them and in
// Converter.patterns. Index 2, for example, joins data field 1077 to its browse button 1079. The
// ids are unevenly spaced, so they can't be computed from the index, and a reordering must be made
// in all the tables.
constexpr int data_fields[5] = {1058, 1067, 1077, 1087, 1097};
constexpr int irf_fields[5] = {1063, 1068, 1078, 1088, 1098};
constexpr int instrument_fields[5] = {1109, 1110, 1112, 1114, 1116};
constexpr int irf_type_fields[5] = {1039, 1076, 1086, 1091, 1101};
constexpr int radiation_groups[5] = {1060, 1071, 1081, 1092, 1102};
constexpr int job_groups[5] = {1065, 1074, 1084, 1095, 1105};
constexpr int data_browse[5] = {1059, 1069, 1079, 1089, 1099};
constexpr int irf_browse[5] = {1064, 1070, 1080, 1090, 1100};

// Copies the dialog into Converter, so dialog 104 must still be loaded. Only the save and run
// buttons call it; text typed before any other button stays in the dialog and is not yet in the
// record.
void read_converter_fields() {
  Converter_State& c = Converter;
  c.source = field(1056);
  for (int i = 0; i < 5; ++i) {
    Converter_Pattern& p = c.patterns[i];
    p.data = field(data_fields[i]);
    p.irf = field(irf_fields[i]);
    gui::dialog_get_integer(instrument_fields[i], p.instrument);
    gui::dialog_get_integer(irf_type_fields[i], p.irf_type);
    gui::dialog_get_option(radiation_groups[i], p.radiation);
    gui::dialog_get_option(job_groups[i], p.job);
  }
  gui::dialog_get_option(1122, c.path_choice);
  gui::info_error();
}

}  // namespace

// The cut is at the first dot of the name, unlike Final_Pcr_Name, which uses the last:
// "/d.x/ab.c.cif" gives "/d.x/ab.c2ctl".
std::string C2ctl_File_Name(std::string_view source_text) {
  // The name up to its first dot, then "c2ctl"; the dots of its folders are
  // the folders' own.  A name without a dot gives the bare "c2ctl" of the
  // current directory.
  const std::string s = trim(source_text);
  const size_t name_at = s.rfind('/') == std::string::npos ? 0 : s.rfind('/') + 1;
  const size_t dot = s.find('.', name_at);
  return dot == std::string::npos ? std::string("c2ctl") : s.substr(0, dot + 1) + "c2ctl";
}

// "a.cif" gives "a.pcr", but "a.pcr" gives "a_new.pcr", so the result never names the source
// itself. A name without an extension gives an empty string, even when a folder in its path has a
// dot.
std::string Final_Pcr_Name(std::string_view source) {
  const std::string s = trim(source);
  const size_t dot = s.rfind('.');
  if (dot == std::string::npos || dot < korv::file_part_start(s)) return "";
  return s.substr(dot + 1) == "pcr" ? s.substr(0, dot) + "_new.pcr" : s.substr(0, dot + 1) + "pcr";
}

std::string C2ctl_Text(const Converter_State& c) {
  int npatt = 0;
  for (const Converter_Pattern& p : c.patterns)
    if (!trim(p.data).empty()) ++npatt;
  std::string t = trim(c.source) + "\n";
  t += "NPATT " + i_format(npatt, 2) + "\n";
  for (int i = 0; i < npatt; ++i) {
    const Converter_Pattern& p = c.patterns[i];
    // The option's position becomes the file's code: 2 gives 1, 3 gives -1 and anything else 0.
    // With IRF type 4 and option 3 the line ends in "     4    -1". The blanks of the six-wide
    // fields are also what separates the path from the numbers.
    const int radiation = p.radiation == 2 ? 1 : p.radiation == 3 ? -1 : 0;
    const int integrated = p.job == 2 ? 1 : 0;
    t += "!                        IRF-Type    JobType\n";
    t += "IRF_FILE: " + trim(p.irf) + i_format(p.irf_type, 6) + i_format(radiation, 6) + "\n";
    t += "!                        Instrm     Integ. Int.\n";
    t += "DAT_FILE: " + trim(p.data) + i_format(p.instrument, 6) + i_format(integrated, 6) + "\n";
  }
  return t;
}

// The name is derived from the source, so it can hit an input: a source "run.c2ctl" yields
// "run.c2ctl" again, and writing would destroy it. Every listed file is therefore compared before
// anything is written. The name is set even when the call returns false.
bool Write_C2ctl_File(const Converter_State& c, std::string& name, std::string& reason) {
  name = C2ctl_File_Name(c.source);
  std::vector<std::string> inputs{c.source};
  for (const Converter_Pattern& p : c.patterns) inputs.insert(inputs.end(), {p.data, p.irf});
  for (const std::string& in : inputs)
    if (!trim(in).empty() && korv::io::same_file(name, trim(in))) {
      reason = name + " is named like a file it lists: refused, nothing written";
      return false;
    }
  return korv::io::write_file_replacing(name, C2ctl_Text(c), reason);
}

void Run_Ciforge_With_File(const std::string& name) {
  if (!file_exists(name)) return;
  Run_Suite_Program("Ciforge", Program_Form::Console, 0, {"-file", name});
}

void Converter_Dialog() {
  Converter_State& c = Converter;
  if (!gui::dialog_load(104)) return;
  gui::dialog_put_string(1056, c.source);
  for (int i = 0; i < 5; ++i) {
    gui::dialog_put_string(data_fields[i], c.patterns[i].data);
    gui::dialog_put_string(irf_fields[i], c.patterns[i].irf);
    gui::dialog_put_integer(instrument_fields[i], c.patterns[i].instrument);
    gui::dialog_put_integer(irf_type_fields[i], c.patterns[i].irf_type);
  }
  for (;;) {
    const int b = gui::dialog_show();
    // Read afresh after every button, because path_choice in the record changes only on save or
    // run, while browsing must follow what the dialog shows now.
    int choice = 1;
    gui::dialog_get_option(1122, choice);
    if (b == 1055) {
      const std::string n = browse("Files|*.buf*;*.cif;*.klf;*.res;*.pcr|",
                                   "Select Buffer File or any other containing atoms", c.source, choice);
      if (!n.empty()) {
        c.source = n;
        gui::dialog_put_string(1056, n);
      }
      continue;
    }
    // A continue inside the loop over the patterns would only go on to the next pattern; the flag
    // carries the decision out to the dialog loop.
    bool browsed = false;
    for (int i = 0; i < 5; ++i) {
      if (b == data_browse[i] || b == irf_browse[i]) {
        browsed = true;
        const bool data = b == data_browse[i];
        const std::string n = data ? browse("Files|*.dat*;*.xy*;*.int;*.xr*;*.mdi;*.sim|", "Select Data File",
                                            c.patterns[i].data, choice)
                                   : browse("Files|*.irf|", "Select IRF File", c.patterns[i].irf, choice);
        if (!n.empty()) {
          (data ? c.patterns[i].data : c.patterns[i].irf) = n;
          gui::dialog_put_string(data ? data_fields[i] : irf_fields[i], n);
        }
      }
    }
    if (browsed) continue;
    if (b == 1057) {
      const std::string s = field(1056);
      if (!s.empty()) Edit_Text_File(s);
      continue;
    }
    // Works from the source as typed, saved or not. A source without an extension yields no name,
    // and the button then does nothing.
    if (b == 1124) {
      const std::string n = Final_Pcr_Name(field(1056));
      if (!n.empty()) Edit_Text_File(n);
      continue;
    }
    // Both buttons save and leave the dialog open, and button 1 also starts Ciforge. After a
    // failed write the loop resumes before the start, so Ciforge is not run on an older
    // instruction file.
    if (b == 1108 || b == 1) {
      read_converter_fields();
      std::string name, reason;
      if (!Write_C2ctl_File(c, name, reason)) {
        korv::Error_Message(reason);
        continue;
      }
      if (b == 1) Run_Ciforge_With_File(name);
      continue;
    }
    if (b == 2 || b == 0) break;
  }
  gui::dialog_unload();
}

// ---- Buffer files ----

std::vector<std::string> Buffer_Lines(const std::string& directory, const std::vector<std::string>& patterns,
                                      bool full_path) {
  std::vector<std::string> lines;
  // An empty directory stays empty here, so the current directory is listed and the names get no
  // prefix.
  const std::string dir = with_separator(directory);
  for (const std::string& p : patterns) {
    int n = 0;
    for (const korv::os::DirEntry& e : korv::os::list_directory(dir.empty() ? "." : dir, p, true)) {
      // The limit of 500 counts per pattern: two patterns can give 1000 lines. A file matching
      // both is listed twice, as nothing compares the lines.
      if (++n > 500) break;
      lines.push_back(full_path ? dir + e.name : e.name);
    }
  }
  return lines;
}

std::string Buffer_Message(const std::string& name, int count) {
  return "The file: " + trim(name) + " has been created with " + i_format(count, 4) + " items";
}

bool Write_Buffer_File(const std::string& name, const std::vector<std::string>& lines, std::string& reason) {
  std::string t;
  for (const std::string& l : lines) t += l + "\n";
  return korv::io::write_file_replacing(name, t, reason);
}

void Buffer_File_Dialog() {
  // A copy that lasts for this opening of the dialog; choosing another search directory leaves
  // State.Working_Dir alone.
  std::string search = State.Working_Dir;
  if (!gui::dialog_load(106)) return;
  auto change_directory = [&search] {
    std::string d;
    if (gui::select_directory("Searching Directory for Buffer File", search, d)) search = d;
  };
  for (;;) {
    const int b = gui::dialog_show();
    if (b == 1118) {
      change_directory();
      gui::message_box(gui::BoxButtons::Ok, gui::BoxIcon::Information, 1, "Selected PATH: " + search,
                       "Info about Buffer File");
      continue;
    }
    if (b == 1125) {
      Edit_Text_File(field(1120));
      continue;
    }
    if (b == 1126) {
      // If this selection is cancelled too, the search stays blank and Buffer_Lines lists the
      // current directory.
      if (trim(search).empty()) change_directory();
      const std::string text = field(1119);
      std::string name = field(1120);
      if (name.empty()) name = "data_buffer_file.buf";
      int choice = 1;
      gui::dialog_get_option(1121, choice);
      gui::info_error();
      korv::Array1<std::string> words(10, korv::blank_text(20));
      int count = 0;
      // An unbalanced quote ends the split: the words before it are listed.
      korv::getword(text, words, count);
      // Must come before the loop below, which reads words(1) to words(count) from an array of
      // ten. The entries start as 20 blanks, hence the trim there.
      if (count > 10) {
        korv::Error_Message("At most ten patterns can be given.");
        continue;
      }
      std::vector<std::string> patterns;
      for (int i = 1; i <= count; ++i) patterns.push_back(trim(words(i)));
      // Option 1 writes each name with the search directory in front, any other the bare name. The
      // buffer file's own name is used as typed and is not joined to that directory.
      const std::vector<std::string> lines = Buffer_Lines(search, patterns, choice == 1);
      std::string reason;
      if (!Write_Buffer_File(name, lines, reason)) {
        korv::Error_Message(reason);
        continue;
      }
      gui::message_box(gui::BoxButtons::Ok, gui::BoxIcon::Information, 1,
                       Buffer_Message(name, static_cast<int>(lines.size())), "Info about Buffer File");
      continue;
    }
    if (b == 1127 || b == 0 || b == 2) break;
  }
  gui::dialog_unload();
}

// ---- Scripts and Dysnomia ----

void Run_Script_Dialog() {
  static std::string script;
  if (!gui::dialog_load(103)) return;
  for (;;) {
    const int b = gui::dialog_show();
    if (b == 1047) {
      // The current directory follows the chosen file.
      gui::FileRequest req;
      req.filter = "Programs/Scripts files|*.exe;*;*.bat|";
      req.title = "Select Script/Program";
      req.flags = gui::file_change_dir;
      std::string name;
      if (gui::select_file(req, name)) {
        script = name;
        gui::dialog_put_string(1046, name);
      }
      continue;
    }
    if (b == 1) {
      // The field has to be read before the dialog is unloaded.
      script = field(1046);
      gui::dialog_unload();
      // The prefix and the name as one command line (a blank name: the
      // prefix alone; "job.sh -v" runs job.sh with -v); a file chosen or
      // typed whole stays one word whatever blanks its path holds.  A start
      // that fails is not reported.
      Start_Request r{korv::os::split_command_line(Settings.Prefix), 0, korv::os::current_directory()};
      if (file_exists(script)) {
        r.args.push_back(script);
      } else {
        for (std::string& w : korv::os::split_command_line(script)) r.args.push_back(std::move(w));
      }
      // The list is empty only when prefix and script are both blank. Flags 0 start the program
      // without waiting for it.
      if (!r.args.empty()) Start_Process(r);
      return;
    }
    if (b == 2 || b == 0) break;
  }
  gui::dialog_unload();
}

namespace {
// The prefix and the Dysnomia path as one word (a blank path is an empty
// one), then the arguments; nothing checks them, a failed start is not
// reported.
void start_dysnomia(const std::vector<std::string>& args) {
  Start_Request r{korv::os::split_command_line(Settings.Prefix), 0, korv::os::current_directory()};
  r.args.push_back(trim(Settings.Dysnomia));
  r.args.insert(r.args.end(), args.begin(), args.end());
  Start_Process(r);
}
}  // namespace

void Run_Dysnomia() { start_dysnomia({}); }

// Both files must exist although only the .prf is passed on: code "lab6" needs lab6_dys.prf and
// lab6_dys.mem. If either is missing, or there is no working file, Dysnomia starts without an
// argument.
void Run_Dysnomia_With_Prf() {
  const std::string code = trim(State.File_Code);
  if (code.empty() || !file_exists(code + "_dys.prf") || !file_exists(code + "_dys.mem")) {
    Run_Dysnomia();
    return;
  }
  start_dysnomia({code + "_dys.prf"});
}

}  // namespace tpv
