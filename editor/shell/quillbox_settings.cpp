#include "quillbox_settings.h"

#include <cstdio>
#include <filesystem>
#include <sstream>

#include "korv_gui.h"
#include "korv_io_units.h"
#include "korv_messages.h"
#include "korv_os.h"
#include "korv_string_utilities.h"
#include "korv_io_replace.h"
#include "quillbox_files.h"

namespace quillbox {

namespace {

namespace os = korv::os;

// Without blanks at either end (a tab is no blank: a tab-led line has no key).
std::string left_adjusted(std::string_view s) {
  const size_t first = s.find_first_not_of(' ');
  if (first == std::string_view::npos) return {};
  const size_t last = s.find_last_not_of(' ');
  return std::string(s.substr(first, last - first + 1));
}

std::string cut(std::string s, size_t n) {
  s = left_adjusted(s);
  if (s.size() > n) s.resize(n);
  return left_adjusted(s);
}

std::string after_first_equal(const std::string& line) {
  const size_t at = line.find('=');
  return left_adjusted(at == std::string::npos ? line : line.substr(at + 1));
}

std::string settings_directory() {
  const Editor_Settings_Type& s = Editor_Settings;
  if (s.Platform_Tag == "WIND") return s.Suite_Dir;
  return os::get_environment("HOME") + s.Dir_Separator + ".pvs";
}

}  // namespace

std::string Settings_File_Name() {
  const Editor_Settings_Type& s = Editor_Settings;
  const std::string dir = settings_directory();
  if (dir.empty()) return "quillbox.set";
  return dir + s.Dir_Separator + "quillbox.set";
}

void Read_Editor_Settings() {
  Editor_Settings_Type& s = Editor_Settings;
  s = Editor_Settings_Type{};
  s.Suite_Dir = left_adjusted(os::get_environment("PRAVELIN"));
#ifdef _WIN32
  s.Platform_Tag = "WIND";
  s.Dir_Separator = '\\';
#else
  s.Platform_Tag = "UNIX";
  s.Dir_Separator = '/';
#endif
  // A settings file that is no regular file (a FIFO would wait for ever,
  // /dev/zero never end, a folder has no lines) is ignored with one line:
  // the defaults are used, and it is not written back.  A regular one is
  // read line by line whatever its size.
  const std::string path = Settings_File_Name();
  std::string why = korv::io::input_file_refusal(path);
  bool found = false;
  auto take = [](std::string_view record) {
    Editor_Settings_Type& s = Editor_Settings;
    // Whole lines: a tool line as written may pass 80 characters.
    const std::string line = left_adjusted(record);
    if (line.empty() || line[0] == '!') return true;
    const std::string key = line.substr(0, 5);
    if (key == "Edito") {
      s.Editor_Command = after_first_equal(line);
    } else if (key == "Prave") {
      s.Refinement_Exe = after_first_equal(line);
    } else if (key == "Brows") {
      s.Browser = after_first_equal(line);
    } else if (key == "LastD") {
      s.Last_Directory = after_first_equal(line);
    } else if (key == "Tools") {
      const size_t eq = line.find('=');
      if (eq == std::string::npos) return true;
      if (s.Tool_Count == Max_Tools) return false;  // an eleventh tool ends the reading
      Tool_Entry& t = s.Tools(++s.Tool_Count);
      const size_t text = line.find("Text=");
      if (text != std::string::npos) {
        // the first "=" may be the one of "Text=" itself: then no command
        t.Command = text > eq ? left_adjusted(line.substr(eq + 1, text - eq - 1)) : std::string();
        t.Menu_Text = cut(line.substr(text + 5), 20);
      } else {
        t.Command = left_adjusted(line.substr(eq + 1));
        t.Menu_Text = cut(t.Command, 20);
      }
    }
    return true;
  };
  if (why.empty()) {
    // a read error ends the reading with what was read so far
    const int status = korv::io::read_file_records(path, take, true);
    found = status != korv::io::io_no_file;
    if (status == korv::io::io_not_regular || status == korv::io::io_open_failed) {
      found = false;
      why = korv::io::iostat_text(status);
    }
  }
  if (!why.empty()) {
    s.Ignored_Because = "Settings file " + path + " ignored (" + why + "): the defaults are used";
    std::fprintf(stderr, "%s\n", s.Ignored_Because.c_str());
  }
  if (!found) s.Refinement_Exe = s.Platform_Tag == "WIND" ? "wpv2k" : "pv2k";
  s.Help_Dir = s.Suite_Dir + s.Dir_Separator + "quillbox_htman" + s.Dir_Separator;
}

std::vector<std::string> Editor_Settings_Lines() {
  const Editor_Settings_Type& s = Editor_Settings;
  std::vector<std::string> l;
  l.push_back("! External ASCII Editor for Quillbox");
  l.push_back("  Editor = " + s.Editor_Command);
  l.push_back(" ");
  l.push_back("! Executable Pravelin program");
  l.push_back("  Pravelin = " + s.Refinement_Exe);
  l.push_back(" ");
  if (s.Platform_Tag == "UNIX") {
    l.push_back("! Browser for Linux version");
    l.push_back("  Browser = " + s.Browser);
    l.push_back(" ");
  }
  l.push_back("! Last Directory Worked");
  l.push_back("  LastDirectory = " + s.Last_Directory);
  l.push_back(" ");
  l.push_back("! External Programs");
  for (int i = 1; i <= s.Tool_Count; ++i)
    l.push_back("  Tools Defined = " + s.Tools(i).Command + " Text= " + s.Tools(i).Menu_Text);
  l.push_back(" ");
  return l;
}

bool Write_Editor_Settings(std::string& reason) {
  Editor_Settings_Type& s = Editor_Settings;
  if (!s.Ignored_Because.empty()) return true;  // not ours to replace: it was not read either
  const std::string dir = settings_directory();
  if (s.Platform_Tag == "UNIX" && !os::make_directory(dir)) {
    reason = "cannot create the folder " + dir;
    return false;
  }
  if (s.Refinement_Exe.empty()) s.Refinement_Exe = "wpv2k";
  s.Last_Directory = os::current_directory();
  std::string text;
  for (const std::string& line : Editor_Settings_Lines()) text += line + '\n';
  // what took the file's place since (a folder, a FIFO, a device) is left as it is
  const std::string path = Settings_File_Name();
  std::error_code ec;
  const auto status = std::filesystem::status(path, ec);
  if (!ec && std::filesystem::exists(status) && !std::filesystem::is_regular_file(status)) {
    reason = "cannot write " + path + ": " + korv::io::input_file_refusal(path) + ": left as it is";
    return false;
  }
  return korv::io::write_file_replacing(path, text, reason);
}

void Build_Tools_Menu() {
  Editor_Settings_Type& s = Editor_Settings;
  if (s.Tool_Count < 1) return;
  s.Tools(1).Menu_Number = 40043;
  korv::gui::menu_set_text(40043, s.Tools(1).Menu_Text);
  for (int i = 2; i <= s.Tool_Count; ++i) {
    s.Tools(i).Menu_Number = 40143 + i;
    korv::gui::MenuItem item;
    item.command = s.Tools(i).Menu_Number;
    item.text = s.Tools(i).Menu_Text;
    korv::gui::menu_insert_after(40043, item);
  }
}

void Start_User_Tools(int command) {
  const Editor_Settings_Type& s = Editor_Settings;
  for (int i = 1; i <= s.Tool_Count; ++i) {
    const Tool_Entry& t = s.Tools(i);
    if (t.Menu_Number == 0 || t.Menu_Number != command) continue;
    Process_Request r;
    r.Args = os::split_command_line(t.Command);
    std::string reason;
    int status = 0;
    // A tool that does not start is not reported.
    if (!r.Args.empty()) Start_Process(r, reason, status);
  }
}

}  // namespace quillbox
