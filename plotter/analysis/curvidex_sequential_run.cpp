/*
 * Collects the settings of a sequential refinement in a dialog and turns them into an argument
 * list for the caller, and on request also into a one-line script for sh or a Windows batch file.
 * Nothing is started here: result 0 tells the caller that the arguments are ready. List and script
 * are built separately from the same request, so the order seq, control file, data, first, last,
 * the Y/N answers and -temp has to be kept alike in both.
 */
#include "curvidex_sequential_run.h"

#include <cstdio>
#include <filesystem>

#include "korv_file_names.h"
#include "korv_gui.h"
#include "korv_text.h"
#include "korv_io_replace.h"
#include "korv_messages.h"

namespace curvidex {

// Set when a control file is picked, or derived when a script is wanted and this is still empty.
// It keeps its value between openings of the dialog.
std::string Sequential_Script_Name;

namespace {

#ifdef _WIN32
constexpr bool Windows = true;
#else
constexpr bool Windows = false;
#endif

// A word for sh: in single quotes, each quote written as '\''.
std::string sh_quoted(const std::string& s) {
  std::string q = "'";
  for (const char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

std::string bat_quoted(const std::string& s) { return "\"" + s + "\""; }

}  // namespace

// One entry per word, so names with blanks need no quoting. A blank control file or data code is
// left out altogether, and the later words move up.
std::vector<std::string> Sequential_Arguments(const Sequential_Request& r) {
  std::vector<std::string> a = {"seq"};
  for (const std::string* s : {&r.control_file, &r.data_code}) {
    const std::string t(korv::trimmed(*s));
    if (!t.empty()) a.push_back(t);
  }
  a.push_back(std::to_string(r.first));
  a.push_back(std::to_string(r.last));
  for (const bool y : r.answers) a.emplace_back(y ? "Y" : "N");
  const std::string temp(korv::trimmed(r.temperature_file));
  if (!temp.empty()) {
    a.emplace_back("-temp");
    a.push_back(temp);
  }
  return a;
}

std::string Sequential_Argument_Text(const Sequential_Request& r) {
  // A word the shell would split or read otherwise is quoted; the others
  // stand as they are.
  auto word = [](const std::string& s) {
    const std::string t(korv::trimmed(s));
    if (t.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789_./+-:=@%,") ==
        std::string::npos)
      return t;
    return Windows ? bat_quoted(t) : sh_quoted(t);
  };
  // Padded to six columns: 5 becomes five blanks and the digit, while a longer number is not cut.
  auto i6 = [](int v) {
    char b[32];
    std::snprintf(b, sizeof b, "%6d", v);
    return std::string(b);
  };
  // Each piece joins the text without its trailing blanks: an empty field
  // leaves no blank of its own.
  std::string s = "seq";
  // Trimming before each blank is added is what drops an empty field: with no data code, "seq job
  // " becomes "seq job" again before the next piece.
  auto join = [&s](const std::string& piece) { s = std::string(korv::trimmed(s)) + " " + piece; };
  join(word(r.control_file));
  join(word(r.data_code));
  join(i6(r.first));
  join(i6(r.last));
  for (const bool y : r.answers) join(y ? "Y" : "N");
  const std::string temp(korv::trimmed(r.temperature_file));
  if (!temp.empty()) join("-temp " + word(temp));
  return std::string(korv::trimmed(s));
}

bool Write_Sequential_Script(const std::string& name, const Sequential_Request& r) {
  // One line: pv2k and the run's arguments.
  std::string reason;
  return korv::io::write_file_replacing(name, "pv2k " + Sequential_Argument_Text(r) + "\n", reason);
}

std::string Sequential_Script_For(const std::string& control_file) {
  const std::string stem(korv::without_extension(korv::trimmed(control_file)));
  // Whole: a name cut short would put the script into some other file.
  return stem + (Windows ? "_PVseq.bat" : "_PVseq.sh");
}

void Sequential_Refinement_Dialog(std::vector<std::string>& arguments, int& result, std::string& message) {
  namespace gui = korv::gui;
  // Set first, so that each early return, a dialog that fails to load included, reports a
  // cancelled run.
  result = -1;
  message = "Cancelled";
  if (!gui::dialog_load(Dlg_Sequential_Run)) return;
  int b = 0;
  // 1 accepts; 2, zero or a negative value leaves. The other buttons fill a field and show the
  // dialog again.
  while ((b = gui::dialog_show()) > 0 && b != 1 && b != 2) {
    gui::FileRequest req;
    req.flags = gui::file_change_dir;
    std::string name;
    if (b == 1400) {
      req.title = "Select PCR file";
      req.filter = "Input PCR File (*.pcr)|*.pcr|";
      if (gui::select_file(req, name)) {
        Sequential_Script_Name = Sequential_Script_For(name);
        gui::dialog_put_string(1326, std::string(korv::without_extension(name)));
      }
    } else if (b == 1711) {
      req.title = "Select Temperature file";
      req.filter = "Input temp File |*.*|";
      if (gui::select_file(req, name)) {
        const size_t sep = name.find_last_of("/\\");
        gui::dialog_put_string(1674, sep == std::string::npos ? name : name.substr(sep + 1));
      }
    }
  }
  if (b != 1) {
    gui::dialog_unload(Dlg_Sequential_Run);
    return;
  }
  Sequential_Request r;
  gui::dialog_get_string(1326, r.control_file);
  gui::dialog_get_string(1407, r.data_code);
  gui::dialog_get_integer(1401, r.first);
  gui::dialog_get_integer(1402, r.last);
  // The order of these boxes is the order of the Y/N words in the arguments.
  const int boxes[5] = {1403, 1404, 1405, 1406, 1710};
  for (int i = 0; i < 5; ++i) {
    int state = 0;
    gui::dialog_get_check_box(boxes[i], state);
    r.answers[i] = state == 1;
  }
  gui::dialog_get_string(1674, r.temperature_file);
  int script = 0;
  gui::dialog_get_check_box(1736, script);
  gui::dialog_unload(Dlg_Sequential_Run);
  arguments = Sequential_Arguments(r);
  if (script == 1) {
    // The added ".pcr" is what the extension removal takes off, so a dot in the name survives:
    // "job.v2" gives "job.v2_PVseq.sh", not "job_PVseq.sh".
    if (Sequential_Script_Name.empty()) Sequential_Script_Name = Sequential_Script_For(r.control_file + ".pcr");
    // The run itself does not need the script: it is still started.
    if (!Write_Sequential_Script(Sequential_Script_Name, r))
      korv::Info_Message("Unable to write the script " + Sequential_Script_Name);
  }
  result = 0;
  message = " ";
}

}  // namespace curvidex
