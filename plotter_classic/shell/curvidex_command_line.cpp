/*
 * Turns the program's arguments into a loaded file, a command file to run or an empty window.
 * ligne_commande joins the arguments into one line, splits it into items, settles a file name and
 * a format code, checks that the file exists and hands the code to lecture_fichier_cmd, which
 * picks a reader. The functions share their results through p: from_command_line says whether the
 * command line still stands, read_ok whether the last read worked, and input_file_name which file
 * is meant.
 */
#include "curvidex_command_line.h"
#include "curvidex_macros.h"
#include "korv_file_names.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <filesystem>

namespace curvidex_classic {

namespace {

constexpr const char* message_title = "Curvidex message: ";
constexpr const char* warning_title = "Curvidex WARNING:";

std::string lower(std::string_view s) {
  std::string o(s);
  for (char& c : o) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return o;
}

std::string trimmed(std::string_view s) {
  const size_t b = s.find_first_not_of(' ');
  // Without this return a text of blanks alone would make substr throw, as npos lies past its end.
  if (b == std::string_view::npos) return {};
  return std::string(s.substr(b, s.find_last_not_of(' ') - b + 1));
}

// The program's arguments as one command line: an argument holding a blank
// (quoted when it was typed) goes back between double quotes.
std::string command_line_text(const std::vector<std::string>& args) {
  std::string line;
  for (const std::string& a : args) {
    if (!line.empty()) line += ' ';
    // An empty argument becomes "" so that free_format_items still yields an item for it and later
    // arguments keep their places.
    if (a.empty() || a.find_first_of(" \t") != std::string::npos) {
      // free_format_items ends a quoted item at the first matching quote, so a text with double
      // quotes inside goes between apostrophes.
      const char q = a.find('"') == std::string::npos ? '"' : '\'';
      line += q + a + q;
    } else {
      line += a;
    }
  }
  return line;
}

// Clearing read_ok is what makes ligne_commande end with the empty window.
void not_implemented(curvidex_params& p, Box_Sink box) {
  if (box) box(message_title, "Command not yet implemented");
  p.state.command.read_ok = false;
}

template <class F>
void run_reader(curvidex_params& p, F reader, Box_Sink box) {
  if (!reader) return not_implemented(p, box);
  reader(p);
}

// The command line fails: the message, and the empty window.
Command_Line_Result refuse(curvidex_params& p, Box_Sink box, const char* title, const std::string& text) {
  if (box) box(title, text);
  p.state.command.from_command_line = false;
  return {};
}

}  // namespace

// Each round skips blanks, reads one item and swallows the blanks and at most one comma after it.
// So "a , b" gives two items, "a,,b" gives an empty one in the middle, and the comma ending "a,"
// adds nothing.
std::vector<std::string> free_format_items(std::string_view text, bool* slash) {
  std::vector<std::string> items;
  if (slash) *slash = false;
  size_t i = 0;
  const size_t n = text.size();
  auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
  while (i < n) {
    while (i < n && blank(text[i])) ++i;
    // A slash standing alone ends the reading; in a word it is a folder's.
    if (i >= n) break;
    if (text[i] == '/' && (i + 1 == n || blank(text[i + 1]))) {
      if (slash) *slash = true;
      break;
    }
    if (text[i] == ',') {  // a comma with nothing before it: an empty item
      items.emplace_back();
      ++i;
      continue;
    }
    std::string item;
    if (text[i] == '\'' || text[i] == '"') {
      // Blanks, commas and slashes are plain text until the same quote comes again; a quote left
      // open runs to the end of the text.
      const char q = text[i++];
      while (i < n && text[i] != q) item += text[i++];
      if (i < n) ++i;
    } else {
      while (i < n && !blank(text[i]) && text[i] != ',') item += text[i++];
    }
    items.push_back(std::move(item));
    while (i < n && blank(text[i])) ++i;
    if (i < n && text[i] == ',') ++i;
  }
  return items;
}

// Leaves value untouched on failure. A number too large for int fails too, because from_chars then
// sets ec.
bool free_format_int(std::string_view item, int& value) {
  const std::string t = trimmed(item);
  if (t.empty()) return false;
  const char* b = t.data();
  if (*b == '+') ++b;
  int v = 0;
  const auto r = std::from_chars(b, t.data() + t.size(), v);
  // The number must reach the end of the text: "12a" stops at the a and "1.5" at the dot, so both
  // are refused.
  if (r.ec != std::errc() || r.ptr != t.data() + t.size()) return false;
  value = v;
  return true;
}

// Judges by what follows the last dot of the whole name, folders included: "d.d/sample" has the
// ending "d/sample", which no entry matches, so its code is 999.
void get_numero_format(curvidex_params& p, std::string_view file_name, Data_File_Format_Code& code,
                       const Default_Formats& defaults) {
  const size_t dot = file_name.rfind('.');
  if (dot == std::string_view::npos) return;
  const std::string ending = trimmed(lower(file_name.substr(dot + 1)));
  Data_Kind_State& k = p.state.kind;
  struct Ending {
    const char* text;
    int code;  // 0: the default of .dat, .uxd or .prf
    bool Data_Kind_State::* flag;
  };
  const Ending endings[] = {{"xy", 1, nullptr},     {"int", 1, nullptr},  {"sub", 2, nullptr},
                            {"sim", 2, nullptr},    {"dat", 0, nullptr},  {"uxd", 0, &Data_Kind_State::uxd_data},
                            {"dql", 9, &Data_Kind_State::dql_data},       {"cpi", 12, nullptr},
                            {"udf", 13, &Data_Kind_State::udf_data},      {"jcp", 13, &Data_Kind_State::jcp_data},
                            {"csv", 13, &Data_Kind_State::csv_data},      {"xrdml", 13, &Data_Kind_State::xrdml_data},
                            {"txt", 15, &Data_Kind_State::txt_data},      {"asc", 15, &Data_Kind_State::asc_data},
                            {"spc", 16, nullptr},   {"py2", 52, nullptr}, {"mpd", 53, nullptr},
                            {"00", 54, nullptr},    {"plv", 100, &Data_Kind_State::fit_profile_file},
                            {"prf", 0, nullptr},    {"pat", 103, nullptr}, {"gra", 104, nullptr},
                            {"cif", 105, nullptr},  {"plg", 106, nullptr}, {"mic", 201, nullptr},
                            {"whp", 202, nullptr},  {"ass", 203, nullptr}, {"cgf", -1, nullptr},
                            {"xyy", -2, nullptr},   {"seq", -10, nullptr}};
  for (const Ending& e : endings) {
    if (ending != e.text) continue;
    code = e.code;
    // The 0 of these three entries gives way to the caller's default; if that is 0 too,
    // lecture_fichier_cmd reports an undetermined format.
    if (ending == "dat") code = defaults.default_dat_format;
    if (ending == "uxd") code = defaults.default_uxd_format;
    if (ending == "prf") code = defaults.default_prf_format;
    // One layout of a code at a time.
    if (code == 9) k.uxd_data = k.dql_data = false;
    // The flags sharing a code go down before the ending's own goes up: "scan.jcp" and then
    // "scan.udf" leaves udf_data set and jcp_data clear.
    if (code == 13) k.udf_data = k.jcp_data = k.csv_data = k.xrdml_data = false;
    if (code == 15) k.txt_data = k.asc_data = false;
    if (e.flag) k.*(e.flag) = true;
    return;
  }
  code = 999;
}

// The bounds come from p.state.formats and count as inside. The -999 of instrm_format fails here,
// which is how INSTRM=7 is caught.
bool test_format(const curvidex_params& p, Data_File_Format_Code code) {
  if (code == -2 || code == -1) return true;
  const Format_Codes& f = p.state.formats;
  for (size_t k = 0; k < 4; ++k)
    if (code >= f.format_min[k] && code <= f.format_max[k]) return true;
  return false;
}

Data_File_Format_Code instrm_format(int instrm) {
  switch (instrm) {
    case 0: return 2;
    case 1: return 3;
    case 3: return 4;
    case 4: return 5;
    case 5: return 6;
    case 6: return 7;
    case 8: return 8;
    case 9: return 9;
    case 10: return 1;
    case 11: return 10;
    case 12: return 11;
    case 13: return 13;
    case 14: return 14;
    default: return -999;
  }
}

// The caller has two signs to look at: a code refused here clears from_command_line, while a
// failed read shows in read_ok and leaves that flag up. Format code and kind flags are written
// before the reader is called.
void lecture_fichier_cmd(curvidex_params& p, Data_File_Format_Code code, int& error, const Reader_Slots& readers, Box_Sink box) {
  Command_State& c = p.state.command;
  Data_Kind_State& k = p.state.kind;
  if (code > 204 || code < -2) {
    if (box) box(message_title, "! Erroneous (or unknown) format in command line !");
    c.from_command_line = false;
    error = 1;
    return;
  }
  if (code == 0) {
    if (box)
      box(warning_title,
          "!! Undetermined format !! (complete the line [MY COMMAND LINE DEFAULT FORMATS] in curvidex.set)");
    c.from_command_line = false;
    return;
  }
  if (code >= 100 && code <= 106) {
    k.profile_file_loaded = true;
    c.format_code = code;
    bool Data_Kind_State::* kinds[] = {&Data_Kind_State::fit_profile_file, &Data_Kind_State::prf_file,
                                       &Data_Kind_State::jana_prf_file,    &Data_Kind_State::rietan_pat_file,
                                       &Data_Kind_State::gra_file,         &Data_Kind_State::cif_profile_file,
                                       &Data_Kind_State::xnd_file};
    // The flags stand in the order of the codes from 100 on, so 103 takes index 3,
    // rietan_pat_file; a new code needs its flag at the matching place.
    k.*(kinds[code - 100]) = true;
    run_reader(p, readers.lecture_rietveld_file, box);
  } else if (code >= 201) {
    // No question here: size-strain for an ASS file, Williamson-Hall otherwise.
    k.microstructure_plot = true;
    k.ass_plot = code == 203;
    k.whp_plot = !k.ass_plot;
    c.format_code = code;
    c.dialog_ok = true;
    run_reader(p, readers.lecture_mic_file, box);
  } else if ((code >= 1 && code <= 16) || (code >= 51 && code <= 58)) {
    c.format_code = code;
    // In buffer mode codes 1 to 16 read each listed file in turn; codes 51 to 58 still read
    // input_file_name once.
    if (code <= 16 && c.buffer_file_mode) {
      Selection_State& s = p.state.selection;
      const int files = s.nb_files_on_screen;
      // Files count from 1, and nb_patterns holds the number of the one being read. The second
      // test keeps the index inside data_file_features.
      for (int i = 1; i <= files && i <= p.store.data_file_features.size(); ++i) {
        s.nb_patterns = i;
        p.state.files.input_file_name = trimmed(p.store.data_file_features(i).full_path);
        run_reader(p, readers.lecture_fichier, box);
        if (!c.read_ok) {
          // One failed file gives up the whole list, including the files read before it.
          s.nb_patterns = 0;
          return;
        }
      }
      s.nb_patterns = files;
    } else {
      run_reader(p, readers.lecture_fichier, box);
    }
  } else if (code == -1) {
    if (!readers.lecture_fichier_cgf) return not_implemented(p, box);
    readers.lecture_fichier_cgf(p, "CGF");
  } else if (code == -2) {
    run_reader(p, readers.lecture_fichier_xyy, box);
  }
}

// from_command_line goes up early and comes down on each failing way out, so it stays up after a
// load or a command file. A blank line returns before that and leaves the flag as it was.
Command_Line_Result ligne_commande(curvidex_params& p, const std::vector<std::string>& args,
                                   const Default_Formats& defaults, const Reader_Slots& readers, Box_Sink box) {
  Command_State& c = p.state.command;
  File_Names& f = p.state.files;
  const std::string line = command_line_text(args);
  if (trimmed(line).empty()) return {};
  c.from_command_line = true;
  const Report_Sinks sinks{box ? std::function<void(const std::string&, const std::string&)>(box) : nullptr, nullptr};
  // Words and items differ: "sample.dat,2" is one word but two items, and the number of words
  // chooses the branch below.
  const int words = nombre_de_colonnes(p, line, sinks);
  if (!c.read_ok) {
    c.from_command_line = false;
    return {};
  }
  bool slash = false;
  const std::vector<std::string> items = free_format_items(line, &slash);
  int code = 0;
  if (words == 1) {
    if (items.empty()) return refuse(p, box, message_title, "! Problem in reading first command line argument !");
    f.input_file_name = items[0];
    const std::string name = lower(f.input_file_name);
    if (name == "last") {  // the word alone: a file named last-something is a data file
      code = -1;
      // The plot the last quit left in the program folder (the current one without it).
      const std::string folder = trimmed(p.state.dirs.settings_dir).empty() ? std::string(".") : p.state.dirs.settings_dir;
      // The name then passes the same checks as a typed one, so a missing last.cgf is reported
      // there.
      f.input_file_name = folder + "/last.cgf";
      p.state.dirs.data_dir = folder + "/";
      f.plot_file_name = f.input_file_name;
    } else if (name.size() >= 4 && name.compare(name.size() - 4, 4, ".cmd") == 0) {
      // Returns ahead of the extension and existence checks, with nothing loaded; the name keeps
      // its case.
      c.command_file_mode = true;
      Command_Line_Result r;
      r.start = Command_Line_Start::command_file;
      r.command_file = f.input_file_name;
      return r;
    } else {
      get_numero_format(p, f.input_file_name, code, defaults);
    }
  } else {
    // Three arguments at most are read; a slash before them leaves the
    // others as "last".
    std::vector<std::string> arg(3, "last");
    const size_t wanted = std::min<size_t>(static_cast<size_t>(words), 3);
    for (size_t i = 0; i < wanted && i < items.size(); ++i)
      if (!items[i].empty()) arg[i] = items[i];  // an empty item leaves its argument
    // Too few items is an error unless a slash cut the reading short. "sample.dat /" gets past
    // this, but its second argument is still "last" and fails as a number.
    if (items.size() < wanted && !slash) return refuse(p, box, message_title, "! Problem in reading the arguments !");
    f.input_file_name = arg[0];
    const std::string& second = arg[1];
    // Here -1 means that no INSTRM value was given.
    int instrm = -1;
    bool ok = true;
    if (second.rfind("INSTRM=", 0) == 0)
      ok = free_format_int(second.substr(7), instrm);
    else if (second.rfind("INSTR=", 0) == 0)
      ok = free_format_int(second.substr(6), instrm);
    else
      ok = free_format_int(second, code);
    if (!ok) return refuse(p, box, message_title, "! Problem in reading second command line argument !");
    if (words > 2) {
      int pattern = 0;
      if (!free_format_int(arg[2], pattern))
        return refuse(p, box, message_title, "! Problem in reading third command line argument !");
      p.state.selection.selected_pattern = pattern;
    }
    if (instrm != -1) code = instrm_format(instrm);
    if (!test_format(p, code)) return refuse(p, box, message_title, "! Erroneous Curvidex format number !");
  }
  const std::string name = trimmed(f.input_file_name);
  // The dot may stand anywhere in the path: "d.d/plain" passes, "plain" does not.
  if (name.find('.') == std::string::npos) return refuse(p, box, message_title, "! No extension in the data file name !");
  std::error_code ec;
  // With ec a file-system error gives false instead of an exception. A folder is refused too.
  if (!std::filesystem::is_regular_file(name, ec)) {
    c.message_text = " ==> " + name + " does not exist in the current directory";
    return refuse(p, box, warning_title, c.message_text);
  }
  // A buffer file: ".buf" in the file's own name (a lone name in any case,
  // as the single word is taken).
  const std::string part(korv::file_part(name));
  if ((args.size() == 1 ? lower(part) : part).find(".buf") != std::string::npos) {
    // This mode sends lecture_fichier_cmd through the listed files. The code was settled earlier,
    // so a lone "list.buf" still carries 999 and is refused after its reader has run.
    c.buffer_file_mode = true;
    run_reader(p, readers.lecture_fichier_tampon, box);
    if (!c.read_ok) {
      c.from_command_line = false;
      return {};
    }
  }
  int error = 0;
  lecture_fichier_cmd(p, code, error, readers, box);
  if (!c.from_command_line) return {};
  // Copied after the read, so for a buffer file with a code of 1 to 16 these are the name of the
  // last listed file, left there by the loop.
  f.open_dialog_file_name = f.current_file_name = f.input_file_name;
  if (!c.read_ok) {
    c.from_command_line = false;
    return {};
  }
  Command_Line_Result r;
  r.start = Command_Line_Start::loaded;
  r.code = code;
  return r;
}

}  // namespace curvidex_classic
