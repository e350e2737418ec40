// The settings file and the settings dialog.
#include "tpv_settings.h"

#include <cstdio>
#include <filesystem>
#include <sstream>

#include "korv_gui.h"
#include "korv_io_replace.h"
#include "korv_io_units.h"
#include "korv_messages.h"
#include "korv_os.h"

namespace tpv {

namespace gui = korv::gui;

namespace {

// The menu commands of the three tool slots, in the order of Settings.Tools: Set_Tool_Menu_Items
// pairs the two by index, so reordering these ids moves labels to other menu items.
constexpr int tool_commands[3] = {40117, 40112, 40114};

// Drops leading blanks and hands the rest to trim. Text of nothing but blanks gives an empty
// string, which is how apply_line recognises a blank line. Tabs do not count as blanks in this
// search.
std::string left(std::string_view s) {
  const size_t a = s.find_first_not_of(' ');
  return a == std::string_view::npos ? std::string() : trim(s.substr(a));
}

std::string cut(std::string_view s, size_t n) { return std::string(s.substr(0, std::min(n, s.size()))); }

// Applies one line of the settings file to the global Settings. Only the first five characters of
// the key are compared, case included, so "r_pv2k" is matched as "r_pv2" and "LastDirectory" as
// "LastD". A line with another key is passed over, and a later line for the same setting replaces
// an earlier one. Tools lines instead fill one slot after another.
void apply_line(std::string_view raw) {
  Toolbar_Settings& s = Settings;
  // The limit of 250 characters counts the line's leading blanks, as the cut comes before they are
  // removed.
  std::string line = left(raw.substr(0, std::min<size_t>(250, raw.size())));
  if (line.empty() || line[0] == '!') return;
  const std::string key = cut(line, 5);
  const size_t eq = line.find('=');
  const std::string value = left(eq == std::string::npos ? std::string_view(line) : std::string_view(line).substr(eq + 1));
  // The r_ lines are switches: their presence turns the option on, and no value is looked at.
  // Nothing here turns one off, so a caller who wants a clean state has to reset Settings first.
  if (key == "r_fou") s.r_fourier = true;
  else if (key == "r_c20") s.r_c2006 = true;
  else if (key == "r_cvd") s.r_cvd = true;
  else if (key == "r_lvs") s.r_lvs = true;
  else if (key == "r_ves") s.r_vesta = true;
  else if (key == "r_pv2") {
    s.r_pv2k = true;
    s.Refinement_Program = "pv2k";
  } else if (key == "Prefi") {
    // An empty value keeps what is already set, here and for Behaviour and Browser. Editor, VESTA,
    // Dysnomia and the two viewers do take an empty value.
    if (!value.empty()) s.Prefix = value;
  } else if (key == "Behav") {
    if (!value.empty()) s.Behaviour = cut(value, 10);
  } else if (key == "Edito") s.Editor = value;
  else if (key == "VESTA") s.VESTA = value;
  else if (key == "Dysno") s.Dysnomia = value;
  else if (key == "Brows") {
    if (!value.empty()) s.Browser = value;
  } else if (key == "PDFVi") s.PDFViewer = value;
  else if (key == "PSVie") s.PSViewer = value;
  else if (key == "LastD") {
    s.LastDirectory = value;
    // Reading this line also moves the whole process into the saved directory, so relative paths
    // resolve there from then on. An empty value leaves the process where it is.
    if (!value.empty()) {
      s.LastDirectory = with_separator(value);
      State.Working_Dir = s.LastDirectory;
      korv::os::change_directory(s.LastDirectory);
    }
  } else if (key == "Tools") {
    // A fourth Tools line, or one without "=", is dropped without using up a slot.
    if (s.Tool_Count >= 3 || eq == std::string::npos) return;
    Tool_Entry& t = s.Tools[s.Tool_Count++];
    // Settings_Text writes path and label on one line. From "Tools Defined = /opt/a Text= Plot"
    // the "=" is at 14 and "Text=" at 23, so the eight characters between them give the path
    // "/opt/a", and what follows position 28 gives the label "Plot".
    const size_t text = line.find("Text=");
    if (text != std::string::npos) {
      // The path lies between the first "=" and "Text=": none when the
      // first "=" is that of "Text=".
      t.Path = text > eq ? cut(trim(left(std::string_view(line).substr(eq + 1, text - eq - 1))), 80) : std::string();
      t.Label = cut(left(std::string_view(line).substr(text + 5)), 20);
    } else {
      // Without "Text=" the value serves as both: up to 80 characters as the path, its first 20 as
      // the label.
      t.Path = cut(value, 80);
      t.Label = cut(value, 20);
    }
  }
}

}  // namespace

std::string Settings_File_Path() {
  return with_separator(korv::os::get_environment("HOME")) + ".pvs/tpv.set";
}

// Applies settings on top of the current ones, without the reset that Read_Toolbar_Settings does.
// Lines may end in "\n" or "\r\n", and the last one needs no line end.
void Apply_Settings_Text(std::string_view text) {
  size_t at = 0;
  while (at < text.size()) {
    size_t end = text.find('\n', at);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(at, end - at);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    apply_line(line);
    at = end + 1;
  }
}

// Passes the PDF viewer on to the GUI layer. It has to be called again after each change of
// Settings.PDFViewer; an empty setting, or the platform "WIND", passes nothing on.
void Hand_Pdf_Viewer() {
  const Toolbar_Settings& s = Settings;
  if (s.Platform != "WIND" && !trim(s.PDFViewer).empty()) gui::set_pdf_viewer(trim(s.PDFViewer));
}

void Read_Toolbar_Settings() {
  // The reset has to come first: apply_line only ever switches options on and appends tools, so a
  // second read would otherwise keep old switches and find the tool slots taken.
  Settings = Toolbar_Settings{};
  Settings.Suite_Dir = with_separator(trim(korv::os::get_environment("PRAVELIN")));
  // A regular file is read line by line whatever its size; one that is no
  // regular file (a FIFO would wait for ever, /dev/zero never end) is
  // ignored with one line and the defaults are used.
  const std::string path = Settings_File_Path();
  std::string why = korv::io::input_file_refusal(path);
  if (why.empty()) {
    const int status = korv::io::read_file_records(
        path,
        [](std::string_view line) {
          if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
          apply_line(line);
          return true;
        },
        true);
    // Only these two results count as the file being ignored. Lines are applied as they are read,
    // so after another status those already read stay in force.
    if (status == korv::io::io_not_regular || status == korv::io::io_open_failed) why = korv::io::iostat_text(status);
  }
  if (!why.empty()) std::fprintf(stderr, "Settings file %s ignored (%s): the defaults are used\n", path.c_str(), why.c_str());
  // Both directories follow from PRAVELIN alone; no key of the settings file sets them.
  Settings.Help_Dir = Settings.Suite_Dir + "Html/";
  Settings.Docs_Dir = Settings.Suite_Dir + "Docs/";
  Hand_Pdf_Viewer();
}

// Builds the text that apply_line reads back, so the first five characters of each key must agree
// with the ones tested there. Switches are written only when on, since their mere presence means
// on. The directory comes from the argument, not from Settings.LastDirectory.
std::string Settings_Text(std::string_view last_directory) {
  const Toolbar_Settings& s = Settings;
  std::string t = "! Behaviour of programs after running Pravelin from the Toolbar\n";
  if (s.r_fourier) t += "r_fourier     !Run Fourier after Pravelin\n";
  if (s.r_lvs) t += "r_lvs         !Run Lattiview after Pravelin\n";
  if (s.r_cvd) t += "r_cvd         !Run Curvidex after Pravelin\n";
  if (s.r_c2006) t += "r_c2006       !Run Curvidex -2006 after Pravelin\n";
  if (s.r_vesta) t += "r_vesta       !Run VESTA after Pravelin\n";
  if (s.r_pv2k) t += "r_pv2k        !Run pv2k (Pravelin console) instead of wpv2k\n";
  t += " \n";
  // Writes a "!" comment, an indented "key = value" line and a blank line. Reading skips the first
  // and last and strips the indent.
  auto item = [&t](const char* comment, const char* key, std::string_view value) {
    t += comment;
    t += "\n  ";
    t += key;
    t += " = ";
    t += trim(value);
    t += "\n \n";
  };
  item("! External ASCII Editor for the Toolbar", "Editor", s.Editor);
  item("! Executable VESTA program", "VESTA", s.VESTA);
  item("! Executable Dysnomia program", "Dysnomia", s.Dysnomia);
  item("! Browser program version", "Browser", s.Browser);
  item("! PDF Viewer program", "PDFViewer", s.PDFViewer);
  item("! PS Viewer program version", "PSViewer", s.PSViewer);
  item("! Behaviour of the toolbar (Always on Top - onTop, or Expose)", "Behaviour", s.Behaviour);
  item("! Prefix for launching console programs", "Prefix", s.Prefix);
  if (s.Tool_Count > 0) {
    t += "! External Programs\n";
    for (int i = 0; i < s.Tool_Count; ++i)
      t += "  Tools Defined = " + trim(s.Tools[i].Path) + " Text= " + trim(s.Tools[i].Label) + "\n";
    t += " \n";
  }
  item("! Last Working Directory", "LastDirectory", left(last_directory));
  return t;
}

// Saves Settings together with the process's current directory as the last working one. On failure
// it shows the reason and returns false.
bool Write_Toolbar_Settings(std::string_view caller) {
  const std::string path = Settings_File_Path();
  std::error_code ec;
  // The error code is not looked at: whether the save succeeded is decided by the write below.
  std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ec);
  std::string reason;
  // What stands in the file's place and is no regular file (a folder, a
  // FIFO, a device) is left as it is; a regular file of any size is replaced.
  std::error_code st;
  const auto status = std::filesystem::status(path, st);
  bool written = false;
  if (!st && std::filesystem::exists(status) && !std::filesystem::is_regular_file(status))
    reason = "cannot write " + path + ": " + korv::io::input_file_refusal(path) + ": left as it is";
  else
    written = korv::io::write_file_replacing(path, Settings_Text(korv::os::current_directory()), reason);
  if (!written) {
    korv::Error_Message("The preferences were not saved: " + reason);
    return false;
  }
  const std::string tag = trim(caller);
  // Only a caller whose name starts with "dialog_box" gets the confirmation; other saves succeed
  // silently.
  if (tag.size() > 9 && tag.compare(0, 10, "dialog_box") == 0)
    korv::Info_Message(" Preferences have been saved in " + path + " setting file");
  return true;
}

// Brings the menu in line with Settings.Tools and must follow a change of the tools. With
// Tool_Count 1, command 40117 shows its label, while 40112 and 40114 are disabled and show the
// placeholder.
void Set_Tool_Menu_Items() {
  for (int i = 0; i < 3; ++i) {
    const bool on = i < Settings.Tool_Count;
    gui::menu_set_enabled(tool_commands[i], on);
    gui::menu_set_text(tool_commands[i], on ? trim(Settings.Tools[i].Label) : "---- Not Defined ----");
  }
  gui::menu_set_enabled(40044, Settings.Tool_Count > 0);  // the "External Programs" popup
}

namespace {

// Ties a browse button to the text field it fills and to the title of its file dialog.
struct Browse {
  int button, field;
  const char* title;
};
// Row i of the dialog is path_fields[i] with label_fields[i]; the ids are not consecutive, so they
// cannot be computed from the row.
constexpr int path_fields[3] = {1005, 1020, 1024};
constexpr int label_fields[3] = {1019, 1023, 1027};

std::string field(int id) {
  std::string v;
  gui::dialog_get_string(id, v);
  return trim(v);
}

int check(int id) {
  int v = 0;
  gui::dialog_get_check_box(id, v);
  return v;
}

// Copies the dialog's fields into Settings for the running session, without writing the file. The
// dialog must still be loaded, as the values are read from its controls.
void take_fields() {
  Toolbar_Settings& s = Settings;
  s.Editor = field(1014);
  s.Browser = field(1015);
  s.VESTA = field(1053);
  s.Dysnomia = field(1037);
  s.PDFViewer = field(1001);
  Hand_Pdf_Viewer();
  s.PSViewer = field(1003);
  s.Prefix = field(1045);
  s.Tool_Count = 0;
  for (auto& t : s.Tools) t = Tool_Entry{};
  for (int i = 0; i < 3; ++i) {
    const std::string p = field(path_fields[i]);
    // A row without a path is skipped together with its label, and later rows move up: with rows 1
    // and 3 filled, they become Tools[0] and Tools[1]. This keeps the used slots at the front, as
    // the menu and Settings_Text expect.
    if (p.empty()) continue;
    Tool_Entry& t = s.Tools[s.Tool_Count++];
    t.Path = cut(p, 80);
    t.Label = cut(field(label_fields[i]), 20);
  }
  Set_Tool_Menu_Items();
  s.Behaviour = check(1032) ? "onTop" : "Expose";
  s.r_fourier = check(1011);
  s.r_lvs = check(1029);
  s.r_vesta = check(1031);
  s.r_cvd = check(1028);
  s.r_c2006 = check(1012);
  s.r_pv2k = check(1030);
  // The program name is stored apart from its switch, so both have to change together.
  s.Refinement_Program = s.r_pv2k ? "pv2k" : "wpv2k";
}

}  // namespace

// Fills dialog 108 from Settings and serves its buttons until it is closed. Button 1 applies the
// fields and closes, 1033 applies and saves them and stays open, and 2 or 0 closes without reading
// the fields. If the dialog cannot be loaded, nothing changes.
void Toolbar_Settings_Dialog() {
  Toolbar_Settings& s = Settings;
  if (!gui::dialog_load(108)) return;
  gui::dialog_put_string(1014, s.Editor);
  gui::dialog_put_string(1015, s.Browser);
  gui::dialog_put_string(1053, s.VESTA);
  gui::dialog_put_string(1037, s.Dysnomia);
  gui::dialog_put_string(1001, s.PDFViewer);
  gui::dialog_put_string(1003, s.PSViewer);
  for (int i = 0; i < 3; ++i) {
    gui::dialog_put_string(path_fields[i], i < s.Tool_Count ? s.Tools[i].Path : "");
    gui::dialog_put_string(label_fields[i], i < s.Tool_Count ? s.Tools[i].Label : "");
  }
  gui::dialog_put_string(1045, s.Prefix);
  // Any behaviour other than "onTop" shows as unchecked, and take_fields then stores it as
  // "Expose".
  gui::dialog_put_check_box(1032, trim(s.Behaviour) == "onTop");
  gui::dialog_put_check_box(1011, s.r_fourier);
  gui::dialog_put_check_box(1029, s.r_lvs);
  gui::dialog_put_check_box(1031, s.r_vesta);
  gui::dialog_put_check_box(1028, s.r_cvd);
  gui::dialog_put_check_box(1012, s.r_c2006);
  gui::dialog_put_check_box(1030, s.r_pv2k);
  const Browse browse[] = {{1040, 1014, "Select editor program"},     {1041, 1015, "Select browser program"},
                           {1042, 1001, "Select PDF viewer program"}, {1043, 1003, "Select PostScript viewer program"},
                           {1054, 1053, "Select VESTA program"},      {1038, 1037, "Select Dysnomia program"},
                           {1034, 1005, "Select external program #1"}, {1035, 1020, "Select external program #2"},
                           {1036, 1024, "Select external program #3"}};
  for (;;) {
    const int b = gui::dialog_show();
    bool browsed = false;
    for (const Browse& br : browse) {
      if (b != br.button) continue;
      browsed = true;
      gui::FileRequest req;
      req.title = br.title;
      req.filter = "Programs files|*.exe;*|";
      // The setting itself is browsed: the dialog starts from its value and
      // the choice is stored at once (kept also when the dialog is then
      // cancelled).
      std::string* setting = nullptr;
      switch (br.field) {
        case 1014: setting = &s.Editor; break;
        case 1015: setting = &s.Browser; break;
        case 1001: setting = &s.PDFViewer; break;
        case 1003: setting = &s.PSViewer; break;
        case 1053: setting = &s.VESTA; break;
        case 1037: setting = &s.Dysnomia; break;
        // The path fields stand for the tool slots: 1005 for 0, 1020 for 1 and 1024 for 2.
        default: setting = &s.Tools[br.field == 1005 ? 0 : br.field == 1020 ? 1 : 2].Path;
      }
      req.start_name = trim(*setting);
      std::string name;
      // A cancelled choice leaves only the search through the buttons; setting and field stay as
      // they were and the dialog is shown again.
      if (!gui::select_file(req, name)) break;
      *setting = br.field == 1005 || br.field == 1020 || br.field == 1024 ? cut(name, 80) : name;
      // The field must show the choice as well, because take_fields reads the fields back and
      // would otherwise put the old text over the setting.
      gui::dialog_put_string(br.field, name);
    }
    if (browsed) continue;
    if (b == 1 || b == 1033) {
      take_fields();
      if (b == 1033) {
        Write_Toolbar_Settings("dialog_box");
        continue;
      }
      break;
    }
    if (b == 2 || b == 0) break;
  }
  gui::dialog_unload();
}

}  // namespace tpv
