/*
 * Reads the plotter's settings text into a Plot_Settings_Type and the pattern store, writes both
 * back as text, and finds, loads and saves the file that holds it. The text is handled by section:
 * the reader looks a title up anywhere in a line, takes the lines below it by position or by key,
 * and falls back to defaults where they do not fit. At start, curvidex_start_state picks the file,
 * sizes and allocates the arrays, then calls read_curvidex_set, which passes the lines to
 * read_settings_lines and ends with the record of the last data folder. Saving goes the other way:
 * settings_text builds a full new text and merged_settings_text weaves the user's own lines of the
 * old file into it. Reader and writer share column positions, line order and titles, so a change
 * on one side needs the matching change on the other.
 */
#include "curvidex_settings.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstdio>
#include <filesystem>
#include <sstream>
#include <utility>

#include "curvidex_macros.h"
#include "curvidex_store.h"
#include "curvidex_system.h"
#include "korv_file_names.h"
#include "korv_io_format.h"
#include "korv_io_replace.h"
#include "korv_io_units.h"

namespace curvidex_classic {

namespace {

std::string lower(std::string s) {
  lower_case(s);
  return s;
}

std::string left(std::string_view s) {
  const size_t b = s.find_first_not_of(" \t");
  return b == std::string_view::npos ? std::string() : std::string(s.substr(b));
}

// Strips blanks and tabs at both ends but no carriage return, so the line splitters in this code
// remove a closing "\r" themselves before anything is trimmed.
std::string trim(std::string_view s) {
  std::string t = left(s);
  const size_t e = t.find_last_not_of(" \t");
  return e == std::string::npos ? std::string() : t.substr(0, e + 1);
}

bool blank(std::string_view s) { return s.find_first_not_of(" \t") == std::string_view::npos; }

// Looks at the first character after the blanks and at nothing else: "Yes", "y" and "1" are true,
// and so is "10"; an empty text is false.
bool yes(std::string_view s) {
  const std::string t = left(s);
  return !t.empty() && (t[0] == 'y' || t[0] == 'Y' || t[0] == '1');
}

// Free-format items of a text: separated by blanks or commas, a quoted item
// whole (quotes removed), an unquoted slash ends the list.
std::vector<std::string> items(std::string_view text) {
  // Separators in a row count as one, so "1,,2" gives two items and not an empty one between them.
  // For example "1, 'a b' 3/4" gives "1", "a b" and "3".
  std::vector<std::string> out;
  size_t i = 0;
  while (true) {
    while (i < text.size() && (text[i] == ' ' || text[i] == ',' || text[i] == '\t')) ++i;
    // Because an unquoted slash stops the list, a path such as C:/data comes out as "C:" only;
    // lines that hold paths need quotes or another way of reading.
    if (i >= text.size() || text[i] == '/') return out;
    if (text[i] == '\'' || text[i] == '"') {
      const char q = text[i];
      const size_t close = text.find(q, i + 1);
      // A quote that is never closed takes the rest of the text as its item.
      const size_t end = close == std::string_view::npos ? text.size() : close;
      out.emplace_back(text.substr(i + 1, end - i - 1));
      // After an unclosed quote this is one past the end of the text, which is why the loop tests
      // compare with < and >= instead of testing for equality.
      i = end + 1;
      continue;
    }
    // The character at i is neither a separator nor a slash here, so the item has at least one
    // character and the loop moves on at each pass. A quote inside an unquoted item is an ordinary
    // character.
    size_t j = i;
    while (j < text.size() && text[j] != ' ' && text[j] != ',' && text[j] != '\t' && text[j] != '/') ++j;
    out.emplace_back(text.substr(i, j - i));
    i = j;
  }
}

// Reads in double precision and narrows to float. The output is written only on success, so
// callers can pass a variable that already holds a default.
bool real_of(std::string_view t, float& v) {
  double d = 0;
  if (t.empty() || korv::io::read_list_real(t, d) != 0) return false;
  v = static_cast<float>(d);
  return true;
}

// The variable goes straight to the list reader, without the intermediate copy that real_of uses.
bool int_of(std::string_view t, int& v) { return !t.empty() && korv::io::read_list_int(t, v) == 0; }

// All items of the text as reals; false when one is not a number.
bool reals(std::string_view text, std::vector<float>& v) {
  // An empty text succeeds with an empty list, so callers that need a number of values must test
  // the size as well. After a failure the list holds the items before the bad one.
  v.clear();
  for (const std::string& it : items(text)) {
    float x = 0;
    if (!real_of(it, x)) return false;
    v.push_back(x);
  }
  return true;
}

// The first `wanted` items of a text read free-format as reals; what
// follows them is not read.
bool leading_reals(std::string_view text, size_t wanted, std::vector<float>& v) {
  v.clear();
  for (const std::string& it : items(text)) {
    // The test comes before the parse, so words after the wanted numbers cannot make the read
    // fail: "0.5 ! note" with one wanted gives 0.5 and true. Fewer numbers than wanted gives
    // false.
    if (v.size() == wanted) break;
    float x = 0;
    if (!real_of(it, x)) return false;
    v.push_back(x);
  }
  return v.size() == wanted;
}

bool ints(std::string_view text, std::vector<int>& v) {
  v.clear();
  for (const std::string& it : items(text)) {
    int x = 0;
    if (!int_of(it, x)) return false;
    v.push_back(x);
  }
  return true;
}

// The lines of a settings file and the section search.
struct Lines {
  // The two lists are borrowed, not copied, and must outlive this object. They run in parallel:
  // the same index means the same line of the file in both.
  const std::vector<std::string>& all;    // the first 132 characters of each line
  const std::vector<std::string>& whole;  // the lines whole, for the names they hold
  // When false, each title search answers -1, so the section code falls through to its defaults
  // without a special case for a missing file.
  bool present;
  // Index of the first line holding the title, or -1 (absent, or that line
  // commented out).  The writer's own option line
  // "write_Y_negative_graduations=", which comes before [GRADUATIONS], is
  // no title line.
  int find(std::string_view title, bool commented_counts = false) const {
    // The title is looked for as a part of the line, in any case, and the first hit decides. A
    // title contained in another one, as "DEFAULT FORMAT" is in "COMMAND LINE DEFAULT FORMATS",
    // therefore depends on which line stands first in the file.
    if (!present) return -1;
    const std::string key = lower(trim(title));
    for (size_t i = 0; i < all.size(); ++i) {
      const std::string l = lower(left(all[i]));
      if (l.find(key) == std::string::npos) continue;
      if (l.rfind("write_y_negative_graduations=", 0) == 0) continue;
      // A commented-out title ends the search instead of being skipped, so a later line holding
      // the same words is not taken for the section. With commented_counts set, the commented line
      // itself is accepted as the title.
      if (!commented_counts && (l[0] == '!' || l[0] == '#')) return -1;
      return static_cast<int>(i);
    }
    return -1;
  }
  bool line(int i, std::string& out) const {
    // The bounds test lets callers step forward from a title without knowing where the file ends;
    // running off the end simply stops their loops. The output is left alone in that case.
    if (i < 0 || i >= static_cast<int>(all.size())) return false;
    out = all[static_cast<size_t>(i)];
    return true;
  }
  // A line that names a program, a viewer, a web address or a file: a long
  // path is taken whole.
  bool name_line(int i, std::string& out) const {
    if (i < 0 || i >= static_cast<int>(whole.size())) return false;
    out = whole[static_cast<size_t>(i)];
    return true;
  }
};

std::string value_after(std::string_view line, char c) {
  const size_t i = line.find(c);
  return i == std::string_view::npos ? std::string() : std::string(line.substr(i + 1));
}

// One plot-feature line: n, colour, marker, size, style, pen width, with the
// colour as an integer or an RGB text.
bool feature_line(std::string_view line, Pattern_Features_Type& f) {
  // Tries the all-integer form first, as in "1 255 4 1.5 1 1". With an RGB text the second item is
  // "RGB(255", which is no integer, so control falls to the second form. The output is assigned
  // only when a form fits completely; the leading number must be readable but is not used, since
  // the place of the line gives the curve number.
  const std::vector<std::string> it = items(line);
  if (it.size() >= 6) {
    float n = 0, size = 0;
    int colour = 0, marker = 0, style = 0, pen = 0;
    if (real_of(it[0], n) && int_of(it[1], colour) && int_of(it[2], marker) && real_of(it[3], size) &&
        int_of(it[4], style) && int_of(it[5], pen)) {
      f = {colour, marker, size, style, pen};
      return true;
    }
  }
  if (it.empty()) return false;
  float n = 0;
  if (!real_of(it[0], n)) return false;
  const std::string l = lower(std::string(line));
  // The position is found in the lower-cased copy and then used on the line as given, which relies
  // on lower-casing keeping the length.
  const size_t open = l.find("rgb(");
  if (open == std::string::npos) return false;
  const size_t close = l.find(')', open);
  if (close == std::string::npos) return false;
  int colour = 0;
  if (!decode_rgb_color(line.substr(open, close - open + 1), colour)) return false;
  // Commas inside the brackets would upset the item count, so the list is started afresh behind
  // the closing bracket, where marker, size, style and pen width must follow.
  const std::vector<std::string> rest = items(line.substr(close + 1));
  int marker = 0, style = 0, pen = 0;
  float size = 0;
  if (rest.size() < 4 || !int_of(rest[0], marker) || !real_of(rest[1], size) || !int_of(rest[2], style) ||
      !int_of(rest[3], pen))
    return false;
  f = {colour, marker, size, style, pen};
  return true;
}

bool colour_value(std::string_view text, int& colour) {
  int v = 0;
  const std::string t = trim(text);
  // A text of exactly one item that reads as an integer is the colour code itself, so "255" is red
  // by the packing of rgb(). Anything else is handed to the RGB decoder.
  if (items(t).size() == 1 && int_of(t, v)) {
    colour = v;
    return true;
  }
  return decode_rgb_color(t, colour);
}

// Red is in the lowest byte, then green, then blue: rgb(0, 128, 0) is 32768 and rgb(192, 192, 192)
// is 12632256.
constexpr int rgb(int r, int g, int b) { return r + 256 * g + 65536 * b; }

// Format code n is at index n - 1. read_settings_lines takes filter and label separately from
// here, for whichever of the two the file leaves blank.
const Format_File_Entry default_data_files[16] = {
    {"*.XY;*.DAT;*.BGR;*.EPF;*.XYN", " 1. X,Y data + INSTRM=10"},
    {"*.DAT;*.SUB;*.SIM;*.BAC", " 2. INSTRM=0: Free F.(Ti,step,Tf)"},
    {"*.DAT", " 3. INSTRM=1: Old PX3 "},
    {"*.DAT;*.PX5", " 4. INSTRM=3: PX5 (KXT)"},
    {"*.DAT", " 5. INSTRM=4: Brookhaven(Synchr.)"},
    {"*.DAT", " 6. INSTRM=5: PY1"},
    {"*.DAT", " 7. INSTRM=6: PX7/PY2/PY8"},
    {"*.DAT", " 8. INSTRM=8: HRPT/DMC (PSI)"},
    {"*.UXD;*.DQL", " 9. INSTRM=9: RX (BAXS/Socabim)"},
    {"*.DAT", "10. INSTRM=11: Variable Time step"},
    {"*.DAT;*.GSS;*.GSA", "11. GSAS data"},
    {"*.CPI", "12. CPI (Xrays)"},
    {"*.UDF;*.XRDML;*.JCP;*.CSV", "13. PANalytical / Philips formats"},
    {"*.DAT", "14. INSTRM=14: ISIS norm. data"},
    {"*.TXT", "15. Rigaku RINT"},
    {"*.SPC", "16. DIFFAX (.spc)"},
};

// Raw format code 51 is at index 0, up to 58 at index 7; the same range is used as limits when the
// default format codes are read.
const Format_File_Entry raw_files[8] = {
    {"*.DAT", "51. ESRF multi analysers"},     {"*.PY2", "52. PY2 multi counters (VQN)"},
    {"*.MPD", "53. PY9 PY8(VQN)"},             {"*.00", "54. PY1/PY3 (VQN)"},
    {"*.*", "55. PY5 (VQN)"},                  {"*.UXD", "56. UXD multiscans (Socabim)"},
    {"*.*", "57. PY6 single/multiple scans "}, {"*.XRDML", "58. XRDML multiscans (Panalytical)"},
};
// The raw-data list of the format dialog names format 53 by its instrument.
constexpr const char* raw_format_53_choice = "53. NOLBA PY8(VQN)";
// Codes 100 to 106 in order from index 0; the range check of the default profile format uses the
// same two ends.
const Format_File_Entry profile_files[7] = {
    {"*.PLV", "100: Curvidex/Pelvar PLV file"},  {"*.PRF", "101: Pravelin PRF file"},
    {"*.PRF", "102: Jana2000/Jana2006 PRF file"}, {"*.PAT", "103: Rietan2000 PAT file"},
    {"*.GRA", "104: Debvin GRA file"},           {"*.CIF", "105: powder CIF file"},
    {"*.PLG", "106: XND profile file"},
};
const Format_File_Entry mic_files[4] = {
    {"*.MIC", "201: .MIC Pravelin"},
    {"*.WHP", "202: Williamson Hall plot file"},
    {"*.ASS", "203: Average Size-Strain plot file"},
    {"*.IPC", "204: .IPC Curvidex"},
};

// A font line: after the first ":", two columns, the typeface in 20, five
// skipped, the size in 3, then four flags each after 10 columns.
}  // namespace

// The order is that of the lines below [TEXT FONTS], since the reader assigns fonts by line
// position, and write_text_fonts writes them in this same order. The pointers lead into the given
// settings and last only as long as these do.
std::array<Text_Font*, 8> text_fonts(Plot_Settings_Type& s) {
  return {&s.main_title_font,    &s.x_legend_font,  &s.y_legend_font, &s.x_graduations_font,
          &s.y_graduations_font, &s.file_name_font, &s.hkl_font,      &s.dialog_box_font};
}

// Must run after the font lines are read, because the bold font is a copy of the dialog font as it
// stands at this moment. The rotation is cleared first so that the copy gets it too.
void font_for_dialog_box(Plot_Settings_Type& s) {
  s.dialog_box_font.rotation = 0.0f;
  s.dialog_bold_font = s.dialog_box_font;
  s.dialog_bold_font.bold = true;
}

// Works by fixed columns counted from the character after the colon: typeface at 2 to 21, size at
// 27 to 29, flags at 40, 51, 62 and 73. write_text_fonts produces these very columns. The size is
// parsed before any field is set, so a line that fails leaves the font untouched.
bool read_font_params(const std::string& line, Text_Font& f) {
  const size_t colon = line.find(':');
  if (colon == std::string::npos) return false;
  std::string t = line.substr(colon + 1);
  if (blank(t)) return false;
  // Pads a short line with blanks up to the last flag column, 73. Without it the substr and index
  // accesses below could fall outside the text; with it a missing flag reads as false.
  t.resize(std::max<size_t>(t.size(), 74), ' ');
  int size = 0;
  if (!int_of(trim(t.substr(27, 3)), size)) return false;
  f.typeface = trim(t.substr(2, 20));
  f.size = size;
  // Only a capital "T" switches a flag on.
  f.italic = t[40] == 'T', f.underline = t[51] == 'T', f.strikeout = t[62] == 'T', f.bold = t[73] == 'T';
  // Font lines hold no angle. For the fonts that are drawn rotated, read_curvidex_set_suite sets
  // it after the fonts are read.
  f.rotation = 0.0f;
  return true;
}

namespace {

// A colour line: the value after the first ":"; blank keeps the colour.
bool read_color(const std::string& line, int& colour) {
  // True also when nothing is given, with the colour kept; false means a value was there but could
  // not be decoded, and the caller then chooses what to put.
  const std::string v = value_after(line, ':');
  if (line.find(':') == std::string::npos || blank(v)) return true;
  return colour_value(v, colour);
}

// The three reals after the first ":" (the whole line when it has none).
bool read_legende_positions(const std::string& line, Text_Position& pos) {
  std::vector<float> v;
  const std::string values = line.find(':') == std::string::npos ? line : value_after(line, ':');
  // Extra numbers after the third are ignored, but everything on the line must read as a number,
  // or the place is refused as a whole.
  if (!reals(values, v) || v.size() < 3) return false;
  pos = {v[0], v[1], v[2]};
  return true;
}

// Ties the upper-case word before "=" to a field of the settings, reached through a member
// pointer, and to the command and version text used when the file does not give the program.
struct Program_Key {
  const char* key;
  Standard_Program Plot_Settings_Type::*field;
  const char* fallback;
  const char* version;
};
// The index counts, not just the content: set_run_program accepts "EDITOR" for entry 2, and the
// given flags are indexed the same way. The order also decides which slots the fallback programs
// get.
constexpr Program_Key program_keys[] = {
    {"PRAVELIN", &Plot_Settings_Type::pravelin_program, "wpv2k", "Windows version"},
    {"PV_CONSOLE", &Plot_Settings_Type::pv_console_program, "pv2k", "DOS version"},
    {"EDIT", &Plot_Settings_Type::editor_program, "notepad", "Windows version"},
    {"DICVOL", &Plot_Settings_Type::dicvol_program, "Wdicvol06", "Windows version"},
    {"SUPERCELL", &Plot_Settings_Type::supercell_program, "supercel", "Windows version"},
    {"TREOR", &Plot_Settings_Type::treor_program, "wtreor90", "Windows version"},
    {"ITO", &Plot_Settings_Type::ito_program, "wito15", "Windows version"},
    {"QUILLBOX", &Plot_Settings_Type::quillbox_program, "quillbox", "Windows version"},
};

// One line of RUN PROGRAMS (left-adjusted, a link's "@" dropped) with its
// key: the command between "=" and the first "!" (quotes removed), the
// description and version after it; a standard program takes the next
// slot (given set), any other key a user program.  False when the section
// stops here (a ".lnk" command, a thirteenth user program).
bool set_run_program(const std::string& l, const std::string& key, bool link, bool (&given)[std::size(program_keys)],
                     Plot_Settings_Type& s, curvidex_params& p) {
  // For "Edit = notepad ! My favorite editor ! Windows version" the command is "notepad", the
  // description is the text between the two marks and the version the text after the last one. The
  // caller has already made sure that the line holds an "=".
  Pattern_Store_Type& st = p.store;
  const size_t eq = l.find('=');
  const size_t bang = l.find('!');
  if (bang == std::string::npos) return true;  // no "!": a blank command
  // A "!" that stands before the "=" leaves the command empty, and the line is then passed over
  // without ending the section.
  std::string command = bang > eq ? trim(l.substr(eq + 1, bang - eq - 1)) : std::string();
  without_car(command, '"');
  command = trim(command);
  // An empty command does not mark the program as given, so a standard program written this way
  // still gets its fallback.
  if (command.empty()) return true;
  if (lower(command).find(".lnk") != std::string::npos) return false;
  std::string description, version;
  const size_t last = l.rfind('!');
  // With a single "!" the two positions are equal, and both description and version stay empty.
  if (last != bang) {
    description = trim(l.substr(bang + 1, last - bang - 1));
    version = trim(l.substr(last + 1));
  }
  if (link) {
    ++s.nb_link_exe;
    // The counter goes up for each link, while the texts are stored only as far as the arrays
    // reach.
    if (s.nb_link_exe <= st.link_exe.size()) {
      st.link_exe(s.nb_link_exe) = command;
      st.link_exe_log(s.nb_link_exe) = 1;
      st.link_exe_help(s.nb_link_exe) = "Run " + command.substr(0, 252) + " program";
    }
  }
  int standard = -1;
  for (size_t k = 0; k < std::size(program_keys); ++k)
    if (key == program_keys[k].key || (k == 2 && key == "EDITOR")) standard = static_cast<int>(k);
  if (standard >= 0) {
    // The key table leads to the field of this program in s. If a key comes twice, each line takes
    // a slot of its own and the later line is the one the settings keep.
    Standard_Program& prog = s.*program_keys[standard].field;
    prog.command = command;
    prog.program_slot = ++s.program_count;
    if (prog.program_slot <= st.version.size()) st.version(prog.program_slot) = version;
    // A console program's count of file arguments: the digit of "(n)", at most 3.
    if (prog.program_slot <= st.nb_dos_arg.size()) {
      const size_t n = version.size();
      // "DOS version (2)" gives 2, "(7)" is limited to 3, and a version without a closing "(n)"
      // gives 0. The length test keeps the three indexes inside the text.
      const bool counted = n > 2 && version[n - 3] == '(' && version[n - 1] == ')' && version[n - 2] >= '0' &&
                           version[n - 2] <= '9';
      st.nb_dos_arg(prog.program_slot) = counted ? std::min(version[n - 2] - '0', 3) : 0;
    }
    given[standard] = true;
    return true;
  }
  // False here makes the caller leave the section, so the lines after the twelfth user program are
  // not looked at, even if they name standard programs; those then take their fallbacks.
  if (s.nb_user_progr >= 12 || s.nb_user_progr >= st.user_progr.size()) return false;
  const int k = ++s.nb_user_progr;
  // The key used for matching was the first word only; the name kept for a user program is all the
  // text before the "=", cut to 16 characters.
  st.user_prog_name(k) = trim(l.substr(0, eq)).substr(0, 16);
  st.user_progr(k) = command;
  st.user_progr_help(k) = description;
  // Set when the description begins with this word in any case; the command itself is not
  // examined.
  st.pravelin_progr(k) = lower(description.substr(0, 8)) == "pravelin";
  st.user_progr_link(k) = link;
  // User program k has its version in slot k + 10, leaving 1 to 10 for the eight programs of the
  // key table and the two fixed ones added after them. settings_text uses the same offset when it
  // writes the versions.
  if (k + 10 <= st.version.size()) {
    st.version(k + 10) = version;
    // Normalises the text just stored, so it has to come after the assignment.
    windows_or_dos_version(p, k + 10);
  }
  return true;
}

// Second half of the read, for the text, program and viewer sections. It is called at the end of
// read_settings_lines because it builds on values set there, such as the frame width and the angle
// of the indices.
void read_curvidex_set_suite(const Lines& L, Plot_Settings_Type& s, curvidex_params& p) {
  Pattern_Store_Type& st = p.store;
  std::string line;

  // Text colours.
  if (const int t = L.find("TEXT COLORS"); t >= 0) {
    // Colours are assigned by line position in the order settings_text writes them; the words
    // before the colon are not checked.
    int* c[6] = {&s.main_title_colour,    &s.x_legend_colour,      &s.y_legend_colour,
                 &s.x_graduations_colour, &s.y_graduations_colour, &s.hkl_colour};
    // A colour that cannot be decoded becomes 0, which is black, while a blank one keeps the
    // default.
    for (int k = 0; k < 6 && L.line(t + 1 + k, line); ++k)
      if (!read_color(line, *c[k])) *c[k] = 0;
  }
  // Legend places.
  const Plot_Settings_Type fresh;
  // The left edge of a frame centred in the window: a width of 0.7 gives 0.15, which puts the Y
  // legend at 0.07. This is only the starting value; a good line of the section below replaces it.
  const float frame_left = 0.5f - 0.5f * s.frame_width;
  s.y_legend_position.x = frame_left - 0.08f;
  if (const int t = L.find("LEGENDS POSITIONS AND ROTATION"); t >= 0) {
    Text_Position* pos[4] = {&s.x_legend_position, &s.y_legend_position, &s.main_legend_position,
                             &s.file_name_position};
    // Each of the four lines stands alone, so one that is missing or unreadable leaves its own
    // legend at the default and does not affect the next.
    for (int k = 0; k < 4; ++k) {
      Text_Position got;
      bool ok = L.line(t + 1 + k, line) && read_legende_positions(line, got);
      // A main title with a negative x and a positive angle is refused and keeps its default
      // place.
      if (ok && k == 2 && got.x < 0 && got.rotation > 1.0e-6f) ok = false;
      if (ok) *pos[k] = got;
    }
  }
  // Fonts.
  if (const int t = L.find("TEXT FONTS"); t >= 0) {
    // The result of each line is ignored on purpose of position: a bad line leaves its font as it
    // was, and the next line still belongs to the next font.
    const std::array<Text_Font*, 8> f = text_fonts(s);
    for (int k = 0; k < 8 && L.line(t + 1 + k, line); ++k) read_font_params(line, *f[size_t(k)]);
  }
  font_for_dialog_box(s);
  // These angles come from the legend positions, and reading a font line sets its angle to 0, so
  // the copies must stay after the font loop.
  s.main_title_font.rotation = s.main_legend_position.rotation;
  s.x_legend_font.rotation = s.x_legend_position.rotation;
  s.y_legend_font.rotation = s.y_legend_position.rotation;
  s.hkl_font.rotation = s.hkl_text_angle;
  // Copied after the X legend font is final, so that the symbols share its size and its flags;
  // only the typeface and the angle differ.
  s.symbol_font = s.x_legend_font;
  s.symbol_font.typeface = "Symbol";
  s.symbol_font.rotation = 0.0f;

  // Programs.
  bool given[std::size(program_keys)] = {};
  // These lists live in the store and not in s, so the fresh start of s does not empty them.
  // Without this a second read would leave programs of the previous file behind.
  st.user_prog_name.fill(""), st.user_progr.fill(""), st.user_progr_help.fill("");
  st.user_progr_link.fill(0), st.pravelin_progr.fill(0), st.version.fill(""), st.nb_dos_arg.fill(0);
  if (const int t = L.find("RUN PROGRAMS"); t >= 0) {
    int at_lines = 0;
    // The section ends at the first blank line, comment line or line without "=". The untrimmed
    // line list is used since a command may hold a path longer than 132 characters.
    for (int i = t + 1; L.name_line(i, line); ++i) {
      std::string l = left(line);
      if (blank(l) || l[0] == '!' || l.find('=') == std::string::npos) break;
      bool link = false;
      // At most five lines are taken as links. From the sixth on the "@" stays part of the text,
      // so the key no longer matches a standard program.
      if (l[0] == '@' && at_lines < 5) {
        ++at_lines;
        link = true;
        l.erase(0, 1);
        l = left(l);
      }
      // Only the first word before the "=" is the key, compared in capitals, so " Edit     =" and
      // "EDIT =" are the same.
      const std::vector<std::string> key_items = items(l.substr(0, l.find('=')));
      std::string key = key_items.empty() ? std::string() : key_items[0];
      upper_case(key);
      if (!set_run_program(l, key, link, given, s, p)) break;
    }
  }
  // Standard programs the section did not give get their fallback command, in slots after those of
  // the programs that were read.
  for (size_t k = 0; k < std::size(program_keys); ++k) {
    if (given[k]) continue;
    Standard_Program& prog = s.*program_keys[k].field;
    prog = {program_keys[k].fallback, ++s.program_count};
    if (prog.program_slot <= st.version.size()) st.version(prog.program_slot) = program_keys[k].version;
  }
  // These two are not in the key table and cannot be set from the file; they take the slots after
  // the standard programs.
  s.gvaltrix_program = {"gvaltrix", ++s.program_count};
  s.densiview_program = {"densiview", ++s.program_count};
  for (const Standard_Program* prog : {&s.gvaltrix_program, &s.densiview_program})
    if (prog->program_slot <= st.version.size()) st.version(prog->program_slot) = "Windows version";

  // System viewers: stored as written, upper-cased as the key is compared.
  if (const int t = L.find("SYSTEM APPLICATIONS"); t >= 0) {
    // This list and the one of the keys below run in parallel: the index found in the keys selects
    // the text to set.
    std::string* f[6] = {&s.browser, &s.postscript_viewer, &s.pdf_reader, &s.bmp_viewer, &s.hgl_viewer, &s.cif_viewer};
    static constexpr const char* keys[6] = {"BROWSER", "POSTSCRIPTVIEWER", "PDFREADER", "BMPVIEWER", "HGLVIEWER", "CIFVIEWER"};
    for (int i = t + 1; L.name_line(i, line); ++i) {
      // The key in any case; the path as written (file names keep their case).
      const std::string as_written = left(line);
      // Two copies are needed: the capitals serve to compare the key, the other one supplies the
      // value.
      std::string l = as_written;
      upper_case(l);
      if (l.empty() || l[0] == '!' || l.find('=') == std::string::npos) break;
      const std::string key = trim(l.substr(0, l.find('=')));
      int k = 0;
      while (k < 6 && key != keys[k]) ++k;
      // An unknown key ends the section, so the viewers after it keep their defaults.
      if (k == 6) break;
      *f[k] = trim(value_after(as_written, '='));
    }
  }
  // Web sites.
  if (const int t = L.find("WEB SITES"); t >= 0) {
    // Runs as long as lines hold an "="; a blank line or the next title ends it.
    for (int i = t + 1; L.name_line(i, line) && line.find('=') != std::string::npos; ++i) {
      const std::string l = left(line);
      const size_t eq = l.find('=');
      // Name and address are split at the first "=", and the comment mark is looked for only
      // behind it. An address may therefore hold further "=" signs, but a "!" in it starts the
      // comment.
      const size_t bang = l.find('!', eq);
      // After the fourth site the remaining lines are passed over without being stored.
      if (s.nb_web_sites >= 4 || s.nb_web_sites >= st.web_site_name.size()) continue;
      const int k = ++s.nb_web_sites;
      st.web_site_name(k) = trim(l.substr(0, eq)).substr(0, 32);
      st.web_site_address(k) = trim(l.substr(eq + 1, bang == std::string::npos ? std::string::npos : bang - eq - 1));
      st.web_site_comment(k) = bang == std::string::npos ? std::string() : trim(l.substr(bang + 1));
    }
  }
  // After a refinement run.
  if (const int t = L.find("AFTER PRAVELIN RUN"); t >= 0 && L.line(t + 1, line)) {
    std::string l = line;
    upper_case(l);
    const std::vector<std::string> words = items(l);
    // Looks at the first eight words, in any order. Words that match none of the tests, such as
    // PLOT_PRF or NO_EDIT_PCR, change nothing, which leaves the defaults in force.
    for (size_t w = 0; w < words.size() && w < 8; ++w) {
      const std::string& x = words[w];
      if (x == "NO_PLOT_PRF") s.plot_prf_after_run = false;
      if (x == "EDIT_PCR") s.edit_pcr_after_run = true;
      if (x == "EDIT_NEW") s.edit_new_after_run = true;
      if (x == "DRAW_LVS") s.draw_lvs_after_run = true;
      // Switches both editing flags off again, so an EDIT word counts only if it comes after this
      // one. settings_text writes just one of the three words.
      if (x == "QUILLBOX") s.quillbox_after_run = true, s.edit_pcr_after_run = false, s.edit_new_after_run = false;
    }
  }
}

}  // namespace

// Gives the list of raw formats for the dialog, counted from 1, as a new copy. Only the label of
// the third entry, code 53, differs from the table that read_settings_lines puts in the store.
Array1<Format_File_Entry> raw_format_choices() {
  Array1<Format_File_Entry> list(8);
  for (int k = 1; k <= 8; ++k) list(k) = raw_files[k - 1];
  list(3).label = raw_format_53_choice;
  return list;
}

void windows_or_dos_version(curvidex_params& p, int slot) {
  // "W..." is a window program; "...(n)" a console one given n file
  // arguments (0-3); anything else a console one given none.
  Pattern_Store_Type& st = p.store;
  // The slot must exist in both arrays, as the console branches write to both.
  if (slot < 1 || slot > st.version.size() || slot > st.nb_dos_arg.size()) return;
  // Closing blanks would hide the "(n)", which is tested from the end of the text.
  std::string v = st.version(slot);
  while (!v.empty() && v.back() == ' ') v.pop_back();
  if (!v.empty() && (v[0] == 'w' || v[0] == 'W')) {
    // The count of file arguments is not touched for a window program; the read has set the whole
    // list to 0 beforehand.
    st.version(slot) = "Windows version";
    return;
  }
  const size_t n = v.size();
  if (n > 2 && v[n - 3] == '(' && v[n - 2] >= '0' && v[n - 2] <= '9' && v[n - 1] == ')') {
    // "DOS version (7)" is stored again as "DOS version (3)" with a count of 3, so text and count
    // agree.
    const int args = std::min(v[n - 2] - '0', 3);
    st.version(slot) = "DOS version (" + std::to_string(args) + ")";
    st.nb_dos_arg(slot) = args;
    return;
  }
  st.version(slot) = "DOS version";
  st.nb_dos_arg(slot) = 0;
}

int cycle_colour(int k) {
  static constexpr int cycle[10] = {rgb(0, 0, 255),   rgb(255, 0, 0),     rgb(0, 128, 0), rgb(255, 0, 255),
                                    rgb(128, 0, 0),   rgb(0, 255, 0),     rgb(0, 0, 0),   rgb(128, 128, 128),
                                    rgb(255, 0, 0),   rgb(0, 255, 255)};
  // Curve numbers start at 1, so 1 gives the first colour and 11 the first again. Adding 10 before
  // the second remainder keeps the index in range for k below 1: 0 gives index 9.
  return cycle[((k - 1) % 10 + 10) % 10];
}

// The values are in the order colour, marker, size, style, pen width, the same in which
// feature_line fills the type. Any number other than 1 to 3 gets the last set.
Pattern_Features_Type default_prf_features(int k) {
  switch (k) {
    case 1: return {rgb(255, 0, 0), 4, 1.5f, 0, 1};
    case 2: return {rgb(0, 0, 0), 1, 0.0f, 1, 1};
    case 3: return {rgb(0, 0, 255), 1, 0.0f, 1, 1};
    default: return {rgb(0, 128, 0), 8, 2.5f, 0, 1};
  }
}

// Same scheme for five curves: number 4 has an entry of its own and the fifth takes the default
// branch.
Pattern_Features_Type default_plv_features(int k) {
  switch (k) {
    case 1: return {rgb(255, 0, 0), 4, 1.5f, 0, 1};
    case 2: return {rgb(0, 0, 0), 1, 0.0f, 1, 1};
    case 3: return {rgb(0, 0, 255), 1, 0.0f, 1, 1};
    case 4: return {rgb(0, 0, 0), 1, 0.0f, 1, 1};
    default: return {rgb(0, 128, 0), 8, 2.5f, 0, 1};
  }
}

// Takes the lines of the file and fills s and the store. The arrays of the store must be allocated
// and p.dims set before the call. Order matters inside: options come before the sigma arrays they
// size, positions before the sizes limited by them, and read_curvidex_set_suite comes last. With
// file_found false all title searches fail and the defaults remain.
void read_settings_lines(const std::vector<std::string>& raw, bool file_found, Plot_Settings_Type& s,
                         curvidex_params& p) {
  std::vector<std::string> cut, whole;
  cut.reserve(raw.size()), whole.reserve(raw.size());
  for (const std::string& l : raw) {
    // The cut to 4096 comes first and the carriage return next, then the 132-character copy is
    // made, so neither list ends in a "\r" from the file.
    std::string t = l.substr(0, 4096);  // a long path of a program or file whole
    if (!t.empty() && t.back() == '\r') t.pop_back();
    cut.push_back(t.substr(0, 132));
    whole.push_back(std::move(t));
  }
  const Lines L{cut, whole, file_found};
  Pattern_Store_Type& st = p.store;
  // The number of entries the store can hold, which bounds the plain pattern lines below.
  const int np = st.pattern_features_in_setting_file.size();

  // Every read starts from the defaults, but for the fields that keep an
  // earlier value when their section says nothing.
  Plot_Settings_Type d;
  d.max_write_filenames = s.max_write_filenames;
  d.nb_user_files = s.nb_user_files;
  d.ireso = s.ireso;
  d.plot3d_lines = s.plot3d_lines;
  // Without a file nothing below sets these two anew, so the values of the caller are carried
  // over.
  if (!file_found) {
    d.allow_repeated_x = s.allow_repeated_x;
    d.excluded_region_colour = s.excluded_region_colour;
  }
  // From here on s holds defaults; what the caller had in the other fields is gone.
  s = d;
  std::string line;

  if (file_found) {
    // The marker may stand in any line, inside or outside a section, within the first 132
    // characters and in exactly this spelling.
    s.allow_repeated_x = std::any_of(cut.begin(), cut.end(), [](const std::string& l) {
      return l.find(repeated_x_marker) != std::string::npos;
    });
  }

  // Main window.
  {
    const int t = L.find("MAIN WINDOW POSITION AND SIZE");
    std::vector<float> v;
    // Exactly four numbers, otherwise the defaults stay.
    if (t >= 0 && L.line(t + 1, line) && reals(line, v) && v.size() == 4) {
      s.window_x = v[0], s.window_y = v[1], s.window_width = v[2], s.window_height = v[3];
    }
    // The checks run on defaults too. Positions outside 0 to 0.8 go back to 0.1.
    if (s.window_x < 0 || s.window_x > 0.8f) s.window_x = 0.1f;
    if (s.window_y < 0 || s.window_y > 0.8f) s.window_y = 0.1f;
    // Uses the x already corrected above: x = 0.3 with a width of 0.9 ends beyond the screen and
    // becomes 0.7. The height works the same way.
    if (s.window_width < 0 || s.window_width > 1 - s.window_x) s.window_width = 1 - s.window_x;
    if (s.window_height < 0 || s.window_height > 1 - s.window_y) s.window_height = 1 - s.window_y;
  }

  // Sets the flag in either case: a section that is absent gives false, whatever the default was.
  // The [OPTIONS] read later can still switch such a flag on.
  auto flag_section = [&](const char* title, bool& flag) {
    const int t = L.find(title);
    flag = t >= 0 && L.line(t + 1, line) && yes(line);
  };
  flag_section("LOG FILE", s.write_log_file);
  if (file_found) s.log_file_path = p.state.dirs.log_file_name;
  {
    const int t = L.find("HELP FILES");
    // Unlike the flag sections, an absent or empty section leaves the default as it is.
    if (t >= 0 && L.line(t + 1, line) && !items(line).empty()) s.help_file = yes(items(line)[0]);
  }
  flag_section("DEBUG", s.debug_mode);
  flag_section("SIGMA ARRAYS", s.sigma_arrays);

  // Options: they only switch on (copy_new_to_pcr_box only off).
  if (const int t = L.find("[OPTIONS]"); t >= 0) {
    // Ends at the first blank line and not at the next title. settings_text puts [SCREEN
    // RESOLUTION] directly after the options, so the loop also passes over those lines, which
    // match no option. The brackets in the title keep "[PRF PLOT OPTIONS]" from being found.
    for (int i = t + 1; L.line(i, line) && !blank(line); ++i) {
      // With lower case and no blanks, "Pcr_history   = Yes" becomes "pcr_history=yes" and passes
      // the test for "pcr_history=y".
      const std::string o = remove_car(lower(left(line)), " ");
      auto is = [&](const char* key) { return o.rfind(key, 0) == 0; };
      auto on = [&](const char* key) {
        const std::string k(key);
        return is((k + "=y").c_str()) || is((k + "=1").c_str());
      };
      if (on("write_log_file") || on("log_file")) s.write_log_file = true;
      if (on("help_file")) s.help_file = true;
      if (on("sigma_arrays")) s.sigma_arrays = true;
      if (on("skip_exit_message")) s.skip_exit_message = true;
      if (on("pcr_history")) s.pcr_history = true;
      if (on("locked_cursor")) s.locked_cursor = true;
      if (on("follow_tpv_folder")) s.follow_tpv_folder = true;
      if (on("peak_search_write_d")) s.peak_search_write_d = true;
      if (on("peak_search_write_2t")) s.peak_search_write_2t = true;
      if (is("copy_new_to_pcr_box=n") || is("copy_new_to_pcr_box=0")) s.copy_new_to_pcr_box = false;
      if (on("data_cps")) s.data_cps = true;
      // Tells a line that is there with "N" from no line at all, which data_cps alone cannot show.
      if (is("data_cps=")) s.data_cps_given = true;
      if (is("max_write_filenames=")) {
        int v = 0;
        // 20 is the length of "max_write_filenames=", so the rest is the number. A text that is no
        // number keeps the earlier value.
        if (int_of(trim(o.substr(20)), v)) s.max_write_filenames = v;
      }
      // Only the start of the value is compared, so both "lin" and the "LINEAR" of the writer are
      // understood.
      if (is("y_scale=lin")) s.y_scale_default = Y_Scale_Default::linear;
      if (is("y_scale=sqrt")) s.y_scale_default = Y_Scale_Default::square_root;
      if (is("y_scale=log")) s.y_scale_default = Y_Scale_Default::logarithmic;
      if (is("y_scale=yq2")) s.y_scale_default = Y_Scale_Default::yq2;
      if (is("command_file_extension")) {
        // Taken from the line as written, because the cleaned copy has lost its capitals. Text
        // after "!" is dropped, and " = cmd ! note" gives ".cmd".
        std::string v = value_after(line, '=');
        v = trim(v.substr(0, v.find('!')));
        if (!v.empty() && v[0] != '.') v = "." + v;
        // An empty value keeps the default. The limit of 16 characters includes the point.
        if (!v.empty()) s.command_file_extension = v.substr(0, 16);
      }
    }
  }

  // The sigma arrays follow the option just read.
  {
    // Negative dimensions count as 0, so the arrays are never asked for with a negative size.
    const int points = std::max(p.dims.MaxPoints, 0), patterns = std::max(p.dims.Max_Patterns, 0);
    // Lets go of the old block before the new one is requested, so that the two need not fit in
    // memory together.
    st.sigY = Array2<float>();
    // With the option off there is one column for all patterns instead of one each: 10000 points
    // and 50 patterns need 10000 values instead of 500000. Code that uses a column beyond the
    // first must check sigma_arrays.
    st.sigY = Array2<float>(points, s.sigma_arrays ? patterns : 1, 0.0f);
    st.sigma = Array1<int>(patterns, 0);
    st.raw_sigma = Array1<int>(patterns, 0);
  }

  // Screen, shifts and offsets.
  if (const int t = L.find("SCREEN RESOLUTION"); t >= 0) {
    // The two lines may come in either order, as each is recognised by its name.
    for (int i = t + 1; i <= t + 2 && L.line(i, line); ++i) {
      const std::string l = lower(left(line));
      std::vector<float> v;
      if (!leading_reals(value_after(l, '='), 1, v)) continue;
      if (l.rfind("screen_width", 0) == 0) s.screen_width = v[0];
      if (l.rfind("screen_height", 0) == 0) s.screen_height = v[0];
    }
  }
  // The offsets per pattern are in the store and survive the reset of s, so they are cleared even
  // if the section is missing.
  st.offset_X.fill(0.0f);
  st.offset_Y.fill(0.0f);
  if (const int t = L.find("SHIFT AND OFFSET"); t >= 0) {
    // Covers the six lines the writer puts there, in any order; both word orders of a name are
    // accepted, for instance shift_x and x_shift.
    for (int i = t + 1; i <= t + 6 && L.line(i, line); ++i) {
      const std::string l = lower(left(line));
      auto starts = [&](const char* a, const char* b) { return l.rfind(a, 0) == 0 || l.rfind(b, 0) == 0; };
      std::vector<float> v;
      const bool tics = starts("prf_tics", "tics_prf");
      // The tick line needs two numbers and the others one. A line with too few is skipped as a
      // whole and its default stays.
      if (!leading_reals(value_after(l, '='), tics ? 2 : 1, v)) continue;
      if (starts("shift_x", "x_shift")) s.shift_x = v[0];
      if (starts("shift_y", "y_shift")) s.shift_y = v[0];
      if (starts("offset_x", "x_offset")) {
        s.offset_x = v[0];
        // The one offset of the file applies to all patterns of the store.
        st.offset_X.fill(v[0]);
      }
      if (starts("offset_y", "y_offset")) {
        s.offset_y = v[0];
        st.offset_Y.fill(v[0]);
      }
      if (tics) s.prf_tics = {v[0], v[1]};
      if (starts("prf_diff_shift", "shift_prf_diff")) s.prf_diff_shift = v[0];
    }
  }
  // The tick rows and the difference curve are placed from these (defaults
  // when the section leaves them out).
  p.state.shifts.tics_shift = s.prf_tics[0];
  p.state.shifts.tics_interval = s.prf_tics[1];
  p.state.shifts.prf_diff_shift = s.prf_diff_shift;
  if (const int t = L.find("PEAK SEARCH DETECTION THRESHOLDS"); t >= 0) {
    std::vector<float> v;
    // Both thresholds are set together or neither is.
    if (L.line(t + 1, line) && leading_reals(line, 2, v)) s.peak_threshold = v[0], s.shoulder_threshold = v[1];
  }
  if (const int t = L.find("BACKGROUND THRESHOLD"); t >= 0) {
    std::vector<float> v;
    if (L.line(t + 1, line) && leading_reals(line, 1, v)) s.background_threshold = v[0];
  }

  // Plot features of plain patterns.
  {
    // Three spellings of the title are tried in turn, the writer's own being the second.
    int t = L.find("PLOT OPTIONS SETTINGS");
    if (t < 0) t = L.find("PATTERNS PLOT OPTIONS");
    if (t < 0) t = L.find("PATTERN PLOT OPTIONS");
    int k = 1;
    if (t >= 0) {
      Pattern_Features_Type f;
      // Curve k is on line t + 1 + k: the line right after the title is the column heading and is
      // skipped. Reading stops at the first line that does not fit, so the good ones before it are
      // kept.
      for (; k <= np && L.line(t + 1 + k, line) && feature_line(line, f); ++k) st.pattern_features_in_setting_file(k) = f;
    }
    // Continues at the curve where the reading stopped, which gives the rest of the patterns
    // cyclic colours.
    for (; k <= np; ++k) st.pattern_features_in_setting_file(k) = {cycle_colour(k), 4, 1.5f, 1, 1};
  }
  // Profile curves: all lines good, or all defaults.
  auto curves = [&](const char* title1, const char* title2, Array1<Pattern_Features_Type>& out, int n,
                    Pattern_Features_Type (*fallback)(int)) {
    int t = L.find(title1);
    if (t < 0) t = L.find(title2);
    bool good = t >= 0;
    // The lines are collected here first, so that a bad last line leaves no mixture of file values
    // and defaults in the store.
    std::vector<Pattern_Features_Type> got(static_cast<size_t>(n));
    for (int k = 1; good && k <= n; ++k) good = L.line(t + 1 + k, line) && feature_line(line, got[static_cast<size_t>(k - 1)]);
    for (int k = 1; k <= n && k <= out.size(); ++k) out(k) = good ? got[static_cast<size_t>(k - 1)] : fallback(k);
    // The title's index goes back to the caller, which reads further lines below the curves; it is
    // negative when neither title was found.
    return t;
  };
  if (const int t = curves("PRF FILE OPTIONS", "PRF PLOT OPTIONS", st.PRF_pattern_features_in_setting_file, 4,
                           default_prf_features);
      t >= 0) {
    // After the title come the heading, four curves at t + 2 to t + 5 and then up to four
    // switches, so the curve count and this offset belong together.
    for (int i = t + 6; i <= t + 9 && L.line(i, line) && !blank(line); ++i) {
      const std::string l = trim(lower(line));
      // The line is not blank here, so there is a last character. It alone carries the value,
      // which means that text after the 0 or 1 changes the result.
      const char last = l.back();
      if (l.find("write_y_negative_graduations=") != std::string::npos && last == '0')
        s.write_negative_y_graduations = false;
      // The first two switches can only turn their flag off and the last two only turn theirs on,
      // each away from its default.
      if (l.find("write_prf_filename=") != std::string::npos && last == '0') s.write_prf_file_names = false;
      if (l.find("exclude_cell_from_title") != std::string::npos && (last == '1' || last == 'y'))
        s.exclude_cell_from_title = true;
      if (l.find("colored_tics") != std::string::npos && (last == '1' || last == 'y')) s.colored_tics = true;
    }
  }
  curves("PLV FILE OPTIONS", "PLV PLOT OPTIONS", st.PLV_pattern_features_in_setting_file, 5, default_plv_features);
  // These curves have no section in the file; they get the same built-in look at each read.
  for (int k = 1; k <= st.MIC_pattern_features_in_setting_file.size(); ++k)
    st.MIC_pattern_features_in_setting_file(k) = {cycle_colour(k), 5, 2.5f, 0, 1};

  // 3-D plot.
  if (const int t = L.find("3D PLOT OPTIONS"); t >= 0) {
    Plot3d_Settings& q = s.plot3d_settings;
    for (int i = t + 1; i <= t + 6 && L.line(i, line) && !blank(line); ++i) {
      const std::string l = remove_car(lower(left(line)), " ");
      // Finds the key anywhere in the cleaned line and gives back what follows it; keys that are
      // missing leave their defaults.
      auto after = [&](const char* key, std::string& v) {
        const size_t at = l.find(key);
        if (at == std::string::npos) return false;
        v = l.substr(at + std::string(key).size());
        return true;
      };
      std::string v;
      if (after("3d_color=", v)) decode_rgb_color(v, q.colour);
      if (after("3d_style=", v)) int_of(v, q.style);
      if (after("3d_marker=", v)) int_of(v, q.marker);
      if (after("3d_size=", v)) real_of(v, q.size);
      if (after("3d_pen_width=", v)) int_of(v, q.pen_width);
      // A step other than 0 turns the line drawing on. A step of 0 does not turn it off, and the
      // flag keeps the value it had before the read.
      if (after("3d_lines_step=", v) && int_of(v, q.lines_step) && q.lines_step != 0) s.plot3d_lines = true;
    }
  }

  // Editable file types.
  st.User_file_extension.fill("");
  st.User_file_name.fill("");
  if (const int t = L.find("EDIT FILES"); t >= 0 && L.line(t + 1, line)) {
    // Set to 4 as soon as the section exists, even if it has fewer lines; the entries not given
    // stay empty.
    s.nb_user_files = 4;
    // The first line below the title is a heading and is skipped, so entry k is on line t + 1 + k.
    // A line without "!" leaves its entry empty but still uses up its number.
    for (int k = 1; k <= 4 && k <= st.User_file_name.size() && L.line(t + 1 + k, line); ++k) {
      const size_t bang = line.find('!');
      if (bang == std::string::npos) continue;
      st.User_file_extension(k) = trim(line.substr(0, bang));
      st.User_file_name(k) = trim(line.substr(bang + 1));
    }
  }

  // Data-file formats, the blanks filled from the table.
  for (int n = 1; n <= st.curvidex_data_file.size(); ++n) st.curvidex_data_file(n) = Format_File_Entry{};
  if (const int t = L.find("DATA FILES EXTENSIONS"); t >= 0) {
    // Starts two lines below the title because of the heading. The list ends at the first line
    // without "!" or with a number outside 1 to 16.
    for (int i = t + 2; L.line(i, line); ++i) {
      const size_t bang = line.find('!');
      if (bang == std::string::npos) break;
      // Semicolons do not separate items, so a filter such as "*.DAT;*.SUB" stays in one piece.
      // The number on the line, not its position, chooses the entry.
      const std::vector<std::string> it = items(line.substr(0, bang));
      int n = 0;
      if (it.size() < 2 || !int_of(it[0], n) || n < 1 || n > 16 || n > st.curvidex_data_file.size()) break;
      // The 37 characters after the "!", left-adjusted.
      std::string label = trim(left(line.substr(bang + 1, 37)));
      st.curvidex_data_file(n) = {it[1].substr(0, 37), label};
    }
  }
  // Filter and label are completed independently, so an entry with only a filter in the file still
  // gets its standard label.
  for (int n = 1; n <= st.curvidex_data_file.size() && n <= 16; ++n) {
    Format_File_Entry& e = st.curvidex_data_file(n);
    if (blank(e.filter)) e.filter = default_data_files[n - 1].filter;
    if (blank(e.label)) e.label = default_data_files[n - 1].label;
  }

  // Default format codes.
  if (const int t = L.find("DEFAULT FORMAT"); t < 0) {
  } else if (L.line(t + 1, line) && !blank(line)) {
    std::vector<int> v;
    // Fewer than three codes set only the first ones. Something that is not a number resets all
    // three, while more than three numbers change nothing.
    const bool read = ints(line, v);
    if (read && v.size() <= 3) {
      int* f[3] = {&s.default_pattern_format, &s.default_raw_format, &s.default_profile_format};
      const int lo[3] = {1, 51, 100}, hi[3] = {16, 58, 106};
      bool ok = true;
      // All codes are checked before any is stored: "3 60" fails because 60 is outside 51 to 58,
      // and all three go to 1, 56 and 101.
      for (size_t k = 0; k < v.size(); ++k) ok = ok && v[k] >= lo[k] && v[k] <= hi[k];
      for (size_t k = 0; ok && k < v.size(); ++k) *f[k] = v[k];
      if (!ok) s.default_pattern_format = 1, s.default_raw_format = 56, s.default_profile_format = 101;
    } else if (!read) {
      s.default_pattern_format = 1, s.default_raw_format = 56, s.default_profile_format = 101;
    }
  }
  if (const int t = L.find("COMMAND LINE DEFAULT FORMATS"); t >= 0 && L.line(t + 1, line) && !blank(line)) {
    std::vector<int> v;
    // Codes not given keep their values; a second code of two only has to be
    // a raw or profile one (51 and above).
    int dat = 1, raw = s.cmdline_raw_format, prf = s.cmdline_prf_format;
    bool ok = ints(line, v) && !v.empty() && v.size() <= 3;
    if (ok) {
      dat = v[0];
      ok = dat >= 1 && dat <= 16;
      if (v.size() == 2) {
        ok = ok && v[1] >= 51;
        // A second code from 101 to 105 is a profile format and sets the raw one to 56, as in "1
        // 101"; "1 52" sets the raw format and keeps the profile one.
        if (v[1] > 100 && v[1] < 106) prf = v[1], raw = 56;
        else raw = v[1];
      } else if (v.size() == 3) {
        raw = v[1], prf = v[2];
        // settings_text writes the profile code before the raw one, as in "1 101 56". The swap
        // makes both orders readable.
        if (raw > 100 && raw < 106) std::swap(raw, prf);
        ok = ok && raw >= 51 && raw <= 58 && prf >= 100 && prf <= 106;
      }
    }
    if (ok) s.cmdline_dat_format = dat, s.cmdline_raw_format = raw, s.cmdline_prf_format = prf;
    else s.cmdline_dat_format = 1, s.cmdline_raw_format = 56, s.cmdline_prf_format = 101;
  }
  if (const int t = L.find("DEFAULT COMMAND LINE VALUES FOR"); t >= 0 && L.line(t + 1, line) && !blank(line)) {
    std::vector<int> v;
    // The sign of the first number is allowed and kept, so -2 is accepted; its size must be 1 to
    // 3. A second number outside 1 to 2 sends both values back to 1.
    const bool ok = ints(line, v) && !v.empty() && std::abs(v[0]) >= 1 && std::abs(v[0]) <= 3 &&
                    (v.size() < 2 || (v[1] >= 1 && v[1] <= 2));
    s.sx_prf_mode = ok ? v[0] : 1;
    s.mic_mode = ok && v.size() >= 2 ? v[1] : 1;
  }

  // Fixed format tables.
  for (int k = 1; k <= st.curvidex_raw_data_file.size() && k <= 8; ++k) st.curvidex_raw_data_file(k) = raw_files[k - 1];
  // Stored at entry k is code 99 + k; the loops stop at the smaller of the table and the array.
  for (int k = 1; k <= st.prof_fit_file.size() && k <= 7; ++k) st.prof_fit_file(k) = profile_files[k - 1];
  for (int k = 1; k <= st.MIC_file.size() && k <= 4; ++k) st.MIC_file(k) = mic_files[k - 1];

  // Colours.
  if (const int t = L.find("BACKGROUND SCREEN"); t >= 0) {
    int* c[4] = {&s.background_screen_colour, &s.background_text_colour, &s.background_plot_colour,
                 &s.plot_frame_colour};
    const Plot_Settings_Type fresh;
    // A value that cannot be decoded goes back to the default of its own line, where the text
    // colours go to black. A blank value is skipped.
    const int fallback[4] = {fresh.background_screen_colour, fresh.background_text_colour,
                             fresh.background_plot_colour, fresh.plot_frame_colour};
    for (int k = 0; k < 4 && L.line(t + 1 + k, line); ++k) {
      const std::string v = value_after(line, ':');
      if (blank(v)) continue;
      if (!colour_value(v, *c[k])) *c[k] = fallback[k];
    }
  }
  if (file_found) {
    // Set before the search, so that a file without the section gives this grey and not the colour
    // of an earlier read.
    s.excluded_region_colour = rgb(192, 192, 192);
    if (const int t = L.find("EXCLUDED REGION COLOR"); t >= 0 && L.line(t + 1, line))
      if (!decode_rgb_color(trim(line), s.excluded_region_colour)) s.excluded_region_colour = rgb(192, 192, 192);
  }

  // Resolution, wavelengths and the resolution file.
  if (const int t = L.find("MY RESOLUTION PARAMETERS", true); t >= 0) {
    // The title is accepted even when commented out, and the comment lines below it are passed
    // over. The writer puts two lines with the formulas there, and the values come after them.
    int i = t + 1;
    while (L.line(i, line) && left(line).rfind('!', 0) == 0) ++i;
    std::vector<float> v;
    // The writer leaves the line blank when no resolution was given; that reads as zero numbers
    // and fails the size test, so the state survives a save and a read.
    if (L.line(i, line) && reals(line, v) && v.size() >= 3) {
      s.resolution_uvwxyz = {};
      const size_t n = v.size();
      for (size_t k = 0; k < std::min<size_t>(n, 6); ++k) s.resolution_uvwxyz[k] = v[k];
      // Four numbers mean U, V, W and Z: the fourth moves from index 3 to index 5. "0.01 -0.02
      // 0.03 0.05" ends as 0.01, -0.02, 0.03, 0, 0, 0.05.
      if (n == 4) s.resolution_uvwxyz[3] = 0, s.resolution_uvwxyz[5] = v[3];
      // Up to four numbers give -2 and more give 1. A [MY IRF FILE] line, read further down, can
      // still replace this code.
      s.ireso = n <= 4 ? -2 : 1;
      s.resolution_given = true;
    }
  }
  // The title is cut short, so it also matches longer wordings that begin like this, among them
  // the one settings_text writes.
  flag_section("DETERMINATION OF INTRINSIC PROFI", s.intrinsic_profile);
  {
    int t = L.find("MY X-Rays WAVELENGTHS (A)");
    if (t < 0) t = L.find("MY WAVELENGTHS (A)");
    std::vector<float> v;
    if (t >= 0 && L.line(t + 1, line) && !blank(line)) {
      if (reals(line, v) && !v.empty() && v.size() <= 4) {
        // One number gives two equal wavelengths and a ratio of 1. Two different ones, such as
        // 1.5406 and 1.5444, get a ratio of 0.5; two equal ones count as a single wavelength. More
        // than four numbers leave the defaults.
        s.wavelength_1 = v[0];
        s.wavelength_2 = v.size() >= 2 ? v[1] : v[0];
        s.wavelength_ratio = v.size() >= 3 ? v[2] : 1.0f;
        s.wavelength_extra = v.size() >= 4 ? v[3] : 0.0f;
        if (v.size() == 2) {
          if (std::fabs(v[1] - v[0]) >= 1.0e-6f) s.wavelength_ratio = 0.5f;
          else s.wavelength_2 = v[0], s.wavelength_ratio = 1.0f;
        }
      }
    }
  }
  if (const int t = L.find("MY IRF FILE"); t >= 0 && L.name_line(t + 1, line)) {
    // The name is the rest of the line (a path holds slashes), quotes removed.
    const std::vector<std::string> it = items(line);
    int v = 0;
    if (!it.empty() && int_of(it[0], v)) {
      // The code is stored as soon as it reads as an integer, even when no name follows; the name
      // is then empty.
      s.ireso = v;
      const std::string t = left(line);
      // Takes what follows the first blank or comma, not the second item of the list, since that
      // would end at the first slash of the path.
      std::string name = trim(t.substr(std::min(t.size(), t.find_first_of(" ,") == std::string::npos
                                                               ? t.size()
                                                               : t.find_first_of(" ,") + 1)));
      if (name.size() >= 2 && (name[0] == '"' || name[0] == '\'') && name.back() == name[0])
        name = name.substr(1, name.size() - 2);
      s.irf_file = name;
    }
  }

  // Frame, graduations and grid.
  s.frame_width = 0.7f;
  if (const int t = L.find("FRAME WIDTH"); t >= 0 && L.line(t + 1, line)) {
    float v = 0;
    const std::vector<std::string> it = items(line);
    // Only 0.2 to 0.8 is accepted; a bad or missing number gives 0.7.
    s.frame_width_saved = !it.empty() && real_of(it[0], v) && v >= 0.2f && v <= 0.8f ? v : 0.7f;
  }
  {
    const int t = L.find("FRAME FEATURES");
    std::vector<int> v;
    // The nine fields are in the order of the numbers on the line, which is also the order in
    // settings_text: thickness of the frame, then thickness and length of the tics.
    int* f[9] = {&s.frame_line_thickness,   &s.major_x_tics_thickness, &s.major_y_tics_thickness,
                 &s.minor_x_tics_thickness, &s.minor_y_tics_thickness, &s.major_x_tics_length,
                 &s.major_y_tics_length,    &s.minor_x_tics_length,    &s.minor_y_tics_length};
    bool ok = t >= 0 && L.line(t + 1, line) && ints(line, v);
    if (ok && v.size() == 9) {
      for (int k = 0; k < 9; ++k) *f[k] = v[static_cast<size_t>(k)];
    } else if (ok && v.size() == 5) {
      // The short form gives one number for x and y together: "2 2 1 4 3" means frame 2, major
      // thickness 2, minor thickness 1, major length 4 and minor length 3, each for both axes.
      const int order[9] = {0, 1, 1, 2, 2, 3, 3, 4, 4};
      for (int k = 0; k < 9; ++k) *f[k] = v[static_cast<size_t>(order[k])];
    }
    // The range test runs on the stored fields, so one number outside 0 to 9 sends all nine back
    // to their defaults.
    for (int k = 0; ok && k < 9; ++k) ok = *f[k] >= 0 && *f[k] <= 9;
    if (!ok) {
      const Plot_Settings_Type fresh;
      s.frame_line_thickness = fresh.frame_line_thickness;
      s.major_x_tics_thickness = fresh.major_x_tics_thickness, s.major_y_tics_thickness = fresh.major_y_tics_thickness;
      s.minor_x_tics_thickness = fresh.minor_x_tics_thickness, s.minor_y_tics_thickness = fresh.minor_y_tics_thickness;
      s.major_x_tics_length = fresh.major_x_tics_length, s.major_y_tics_length = fresh.major_y_tics_length;
      s.minor_x_tics_length = fresh.minor_x_tics_length, s.minor_y_tics_length = fresh.minor_y_tics_length;
    }
  }
  if (const int t = L.find("GRADUATIONS"); t >= 0 && L.line(t + 1, line)) {
    std::vector<int> v;
    // Two numbers set the major intervals and leave the minor ones as they are; three are not
    // accepted.
    if (ints(line, v) && (v.size() == 2 || v.size() == 4)) {
      s.x_major_intervals = v[0], s.y_major_intervals = v[1];
      if (v.size() == 4) s.x_minor_intervals = v[2], s.y_minor_intervals = v[3];
    }
  }
  // 0 intervals stands for automatic. The flag is worked out after the section, so it also holds
  // for the default values.
  s.auto_x_major_intervals = s.x_major_intervals == 0;
  s.auto_y_major_intervals = s.y_major_intervals == 0;
  if (const int t = L.find("GRID"); t >= 0 && L.line(t + 1, line)) {
    std::vector<int> v;
    if (ints(line, v) && v.size() >= 2) s.x_grid = v[0] == 1, s.y_grid = v[1] == 1;
  }
  read_curvidex_set_suite(L, s, p);
}

namespace {

// The width is a minimum, so large numbers shift the columns instead of losing digits. With the
// five decimals used at most here, the largest float needs 46 characters and fits the buffer.
std::string f(float v, int w, int d) {
  char b[64];
  std::snprintf(b, sizeof b, "%*.*f", w, d, static_cast<double>(v));
  return b;
}

std::string i(int v, int w) {
  char b[32];
  std::snprintf(b, sizeof b, "%*d", w, v);
  return b;
}

const char* yn(bool b) { return b ? "Y" : "N"; }

// Writes number, colour, marker, size, style and pen width in the order feature_line expects, with
// the colour as text and not as a code.
std::string feature_text(int k, const Pattern_Features_Type& x) {
  return i(k, 3) + " " + get_rgb_color(x.colour) + "      " + i(x.marker, 3) + "      " + f(x.size, 4, 1) + "      " +
         i(x.style, 2) + "          " + i(x.pen_width, 2) + "\n";
}

}  // namespace

// Must keep the columns of read_font_params: two blanks after the colon, 20 for the typeface, five
// blanks, three for the size, and ten blanks before each flag. Changing a label is harmless only
// as long as it holds one colon followed by two blanks.
std::string write_text_fonts(const Plot_Settings_Type& s) {
  std::string o;
  o += "\n[TEXT FONTS]    Typeface               point     italic  underline  strikeout       bold\n";
  const std::pair<const char*, const Text_Font*> fonts[8] = {
      {" main title   :  ", &s.main_title_font},    {" X legend     :  ", &s.x_legend_font},
      {" Y legend     :  ", &s.y_legend_font},      {" X graduations:  ", &s.x_graduations_font},
      {" Y graduations:  ", &s.y_graduations_font}, {" file name    :  ", &s.file_name_font},
      {" (hkl) indices:  ", &s.hkl_font},           {" dialog boxes :  ", &s.dialog_box_font}};
  for (const auto& [label, font] : fonts) {
    // Cut and padded to exactly 20 characters, because a face of any other length would shift the
    // size and the flags out of their columns.
    std::string face = font->typeface.substr(0, 20);
    face.resize(20, ' ');
    // The size is written without its sign, which also saves a column of the three the reader
    // looks at.
    o += std::string(label) + face + "     " + i(std::abs(font->size), 3);
    for (bool b : {font->italic, font->underline, font->strikeout, font->bold}) o += std::string(10, ' ') + (b ? "T" : "F");
    o += "\n";
  }
  return o;
}

// Builds the complete text from s and the store without touching the disk. The order of the
// sections is part of the format, since the reader takes the first line that contains a title.
// [GRADUATIONS], for one, has to come before the "X graduations:" lines of the colours and fonts.
std::string settings_text(const Plot_Settings_Type& s, const curvidex_params& p) {
  const Pattern_Store_Type& st = p.store;
  std::string o;
  const std::string stars(47, '*');
  const std::string side = "*" + std::string(45, ' ') + "*";
  o += stars + "\n" + side + "\n*      C u r v i d e x   s e t t i n g s      *\n" + side + "\n" + stars + "\n\n";
  o += "[MAIN WINDOW POSITION AND SIZE]\n    " + (" " + f(s.window_x, 6, 3)) + " " + f(s.window_y, 6, 3) + " " +
       f(s.window_width, 6, 3) + " " + f(s.window_height, 6, 3) + "\n\n\n";
  // read_settings_lines does not look for this section; curvidex_start_state gets the dimensions
  // from the same file before the arrays are allocated.
  o += "[DIMENSIONS OF ARRAYS]\n";
  o += " Max_Patterns = " + i(p.dims.Max_Patterns, 8) + "    ! max. number of patterns\n";
  o += " Max_Points   = " + i(p.dims.MaxPoints, 8) + "    ! max. number of data points\n";
  o += " Max_Refl     = " + i(p.dims.MaxRefl, 8) + "    ! max. number of Bragg reflexions\n\n";
  o += "[OPTIONS]\n";
  o += std::string("write_log_file         = ") + yn(s.write_log_file) + "\n";
  o += std::string("help_file              = ") + yn(s.help_file) + "\n";
  o += std::string("sigma_arrays           = ") + yn(s.sigma_arrays) + "\n";
  o += std::string("skip_exit_message      = ") + yn(s.skip_exit_message) + "\n";
  o += std::string("pcr_history            = ") + yn(s.pcr_history) + "\n";
  o += std::string("locked_cursor          = ") + yn(s.locked_cursor) + "\n";
  o += std::string("follow_tpv_folder      = ") + yn(s.follow_tpv_folder) + "\n";
  o += std::string("peak_search_write_2T   = ") + yn(s.peak_search_write_2t) + "\n";
  o += std::string("peak_search_write_d    = ") + yn(s.peak_search_write_d) + "\n";
  o += "max_write_filenames   = " + i(s.max_write_filenames, 6) + "\n";
  // Indexed by the enum, so its values must run from 0 in this order. The reader recognises the
  // words by their first letters.
  static constexpr const char* scales[4] = {"LINEAR", "SQRT", "LOG", "YQ2"};
  o += std::string("Y_scale               = ") + scales[static_cast<int>(s.y_scale_default)] + "\n";
  o += std::string("copy_new_to_pcr_box    = ") + yn(s.copy_new_to_pcr_box) + "\n";
  o += "command_file_extension  = " + s.command_file_extension + "\n";
  o += std::string("data_cps                = ") + yn(s.data_cps) + "\n";
  // F8.0: the value with its point ("   1024.").
  o += "[SCREEN RESOLUTION]\nscreen_width  = " + korv::io::fmt("(f8.0)", s.screen_width) + "\nscreen_height = " +
       korv::io::fmt("(f8.0)", s.screen_height) + "\n\n\n";
  o += "[SHIFT AND OFFSET]\n";
  o += "shift_x         = " + f(s.shift_x, 12, 5) + "\n";
  o += "shift_y         = " + f(s.shift_y, 12, 5) + "\n";
  o += "offset_x        = " + f(s.offset_x, 12, 5) + "\n";
  o += "offset_y        = " + f(s.offset_y, 12, 5) + "\n";
  o += "prf_tics        = " + f(s.prf_tics[0], 12, 5) + f(s.prf_tics[1], 12, 5) + "\n";
  o += "prf_diff_shift  = " + f(s.prf_diff_shift, 12, 5) + "\n\n\n";
  o += "[PEAK SEARCH DETECTION THRESHOLDS]\n     " + (" " + f(s.peak_threshold, 6, 3)) + " " +
       f(s.shoulder_threshold, 6, 3) + "\n\n";
  o += "[BACKGROUND THRESHOLD]\n      " + f(s.background_threshold, 6, 3) + "\n\n";
  o += "[RUN PROGRAMS]\n";
  const struct {
    const Standard_Program& prog;
    const char* label;
    const char* comment;
  } standard[] = {
      {s.pravelin_program, " Pravelin = ", "    ! Pravelin program  "},
      {s.editor_program, " Edit     = ", "    ! My favorite editor"},
      {s.dicvol_program, " Dicvol   = ", "    ! Dicvol program    "},
      {s.supercell_program, " SuperCell = ", "    ! SuperCell program "},
      {s.treor_program, " Treor     = ", "    ! TREOR90 program   "},
      {s.ito_program, " ITO       = ", "    ! ITO15 program     "},
  };
  // A program without a valid slot is written with an empty version instead of reading outside the
  // array.
  auto slot_version = [&st](int slot) {
    return slot >= 1 && slot <= st.version.size() ? st.version(slot) : std::string();
  };
  for (const auto& e : standard) {
    // A blank command would be passed over by the reader anyway, so the line is left out.
    if (blank(e.prog.command)) continue;
    std::string label = e.label;
    if (label.size() < 16) label.insert(0, 16 - label.size(), ' ');
    // Two "!" marks are needed on the line: the reader takes the version from behind the last one
    // and ignores both texts if there is only one.
    o += label + e.prog.command + e.comment + "  !  " + slot_version(e.prog.program_slot) + "\n";
  }
  for (int k = 1; k <= s.nb_user_progr && k <= st.user_progr.size(); ++k) {
    std::string name = st.user_prog_name(k).substr(0, 13);
    if (name.size() < 13) name.insert(0, 13 - name.size(), ' ');
    // The "@" in front marks the program as a link again when the file is read.
    o += (st.user_progr_link(k) ? "@" : "") + name + " = " + st.user_progr(k) + "  ! " + st.user_progr_help(k) +
         "  !  " + slot_version(k + 10) + "\n";
  }
  o += "\n[SYSTEM APPLICATIONS]\n";
  o += "Browser          = " + s.browser + "\nPostScriptViewer = " + s.postscript_viewer +
       "\nPDFreader        = " + s.pdf_reader + "\nBMPviewer        = " + s.bmp_viewer +
       "\nHGLviewer        = " + s.hgl_viewer + "\nCIFviewer        = " + s.cif_viewer + "\n";
  if (s.nb_web_sites != 0) {
    o += "\n[WEB SITES]\n";
    for (int k = 1; k <= s.nb_web_sites && k <= st.web_site_name.size(); ++k)
      o += (st.web_site_name(k) + std::string(16, ' ')).substr(0, 16) + " = " + st.web_site_address(k) + " ! " +
           st.web_site_comment(k) + "\n";
  }
  o += "\n[AFTER PRAVELIN RUN]\n";
  o += std::string("  ") + (s.plot_prf_after_run ? "plot_prf" : "no_plot_prf") + "  " +
       (s.edit_pcr_after_run   ? "edit_pcr"
        : s.edit_new_after_run ? "edit_new"
        : s.quillbox_after_run ? "quillbox"
                               : "no_edit_pcr") +
       "  " + (s.draw_lvs_after_run ? "draw_lvs" : "no_draw_lvs") + "\n\n";
  if (s.nb_user_files != 0) {
    // The heading line is required, because the reader skips one line below the title.
    o += "\n[EDIT FILES]\n!    extension                            type\n";
    for (int k = 1; k <= s.nb_user_files && k <= st.User_file_name.size(); ++k)
      o += "     " + st.User_file_extension(k) + "         !" + st.User_file_name(k) + "\n";
    o += "\n";
  }
  o += "\n[PATTERNS PLOT OPTIONS]\n! n     color             marker    size    style    pen_width\n";
  // With no pattern loaded five lines are written; with nb_patterns 3 and calc_pattern 1 it is
  // four. The look now in use is saved, not the one read from the file.
  const int loaded = p.state.selection.nb_patterns + p.state.selection.calc_pattern;
  const int n = std::min(p.state.selection.nb_patterns == 0 ? 5 : loaded, st.pattern_features.size());
  for (int k = 1; k <= n; ++k) o += feature_text(k, st.pattern_features(k));
  const char* curve_heading = "! n     color             marker    size    style   pen_width\n";
  o += std::string("\n[PRF PLOT OPTIONS]\n") + curve_heading;
  for (int k = 1; k <= 4 && k <= st.PRF_pattern_features.size(); ++k) o += feature_text(k, st.PRF_pattern_features(k));
  // The four switches must follow the curve lines directly and end in their digit, since the
  // reader finds them by offset and looks at the last character.
  o += std::string("write_Y_negative_graduations=") + (s.write_negative_y_graduations ? "1" : "0") + "\n";
  o += std::string("write_PRF_filename=") + (s.write_prf_file_names ? "1" : "0") + "\n";
  o += std::string("exclude_CELL_from_title=") + (s.exclude_cell_from_title ? "1" : "0") + "\n";
  o += std::string("colored_tics=") + (s.colored_tics ? "1" : "0") + "\n";
  o += std::string("\n[PLV PLOT OPTIONS]\n") + curve_heading;
  for (int k = 1; k <= 5 && k <= st.PLV_pattern_features.size(); ++k) o += feature_text(k, st.PLV_pattern_features(k));
  const Plot3d_Settings& q = s.plot3d_settings;
  o += "\n[3D PLOT OPTIONS]\n3D_color      = " + get_rgb_color(q.colour) + "\n3D_style      = " + i(q.style, 3) +
       "\n3D_marker     = " + i(q.marker, 3) + "\n3D_size       = " + f(q.size, 4, 1) +
       "\n3D_pen_width  = " + i(q.pen_width, 3) + "\n3D_lines_step = " + i(q.lines_step, 3) + "\n\n\n";
  o += "[GRID]\n " + i(s.x_grid ? 1 : 0, 3) + i(s.y_grid ? 1 : 0, 3) + "\n\n";
  // Writes 0 for an automatic axis and not the number of intervals now in use, so that the axis is
  // automatic again after the next read.
  o += "[GRADUATIONS]\n " + i(s.auto_x_major_intervals ? 0 : s.x_major_intervals, 3) +
       i(s.auto_y_major_intervals ? 0 : s.y_major_intervals, 3) + "\n\n";
  o += "[TEXT COLORS]\n  main title:      " + get_rgb_color(s.main_title_colour) +
       "\n  X legend:        " + get_rgb_color(s.x_legend_colour) + "\n  Y legend:        " +
       get_rgb_color(s.y_legend_colour) + "\n  X graduations:   " + get_rgb_color(s.x_graduations_colour) +
       "\n  Y graduations:   " + get_rgb_color(s.y_graduations_colour) + "\n  indices:         " +
       get_rgb_color(s.hkl_colour) + "\n";
  o += write_text_fonts(s);
  o += "\n[LEGENDS POSITIONS AND ROTATION]\n";
  // The labels end in the colon after which read_legende_positions begins to read; the order of
  // the lines decides which legend gets the place.
  const std::pair<const char*, const Text_Position*> places[4] = {{"   X legend:     ", &s.x_legend_position},
                                                                  {"   Y legend:     ", &s.y_legend_position},
                                                                  {" main title:     ", &s.main_legend_position},
                                                                  {"files names:     ", &s.file_name_position}};
  for (const auto& [label, pos] : places)
    o += std::string(label) + " " + f(pos->x, 6, 3) + " " + f(pos->y, 6, 3) + " " + f(pos->rotation, 5, 1) + "\n";
  o += "\n\n";
  o += "[FRAME WIDTH (0.2-0.8)]\n  " + f(s.frame_width, 5, 2) + "\n\n";
  o += "[FRAME FEATURES]\n";
  for (int v : {s.frame_line_thickness, s.major_x_tics_thickness, s.major_y_tics_thickness, s.minor_x_tics_thickness,
                s.minor_y_tics_thickness, s.major_x_tics_length, s.major_y_tics_length, s.minor_x_tics_length,
                s.minor_y_tics_length})
    o += "  " + i(v, 3);
  o += "\n\n[MY WAVELENGTHS (A)]\n  ";
  for (float v : {s.wavelength_1, s.wavelength_2, s.wavelength_ratio, s.wavelength_extra}) o += " " + f(v, 8, 5);
  o += "\n\n[MY RESOLUTION PARAMETERS (U,V,W,X,Y,Z)]\n! HG**2= U.tan**2(theta) + V.tan(theta) + W\n"
       "! HL   = X.tan(theta) + Y/cos(theta) + Z\n  ";
  // Without a resolution of the user's no values are written: zeros would
  // read back as a resolution given.
  if (s.resolution_given)
    for (float v : s.resolution_uvwxyz) o += " " + f(v, 7, 4);
  o += "\n";
  if (!blank(s.irf_file)) {
    // A name with blanks, a comma or a slash is quoted so that it reads back whole.
    const bool quote = s.irf_file.find_first_of(" ,/") != std::string::npos;
    o += "\n[MY IRF FILE (IRESO  IRF file name)]\n" + i(s.ireso, 3) + "     " +
         (quote ? "\"" + s.irf_file + "\"" : s.irf_file) + "\n\n";
  }
  o += std::string("\n[DETERMINATION OF INTRINSIC PROFILE COMPONENTS]\n") + (s.intrinsic_profile ? " Y" : " N") + "\n";
  o += "\n[DATA FILES EXTENSIONS]\n! format_number   extension                            type\n";
  for (int k = 1; k <= 16 && k <= st.curvidex_data_file.size(); ++k) {
    std::string l = "     " + i(k, 3) + "     " + st.curvidex_data_file(k).filter;
    // 13 characters come before the filter, so padding to 49 gives it 36 columns. A longer filter
    // just moves the "!", which the reader searches for.
    if (l.size() < 49) l.resize(49, ' ');
    o += l + "! " + st.curvidex_data_file(k).label + "\n";
  }
  // Has to stay before the command line formats: the reader looks for "DEFAULT FORMAT", which that
  // other title contains as well, and takes the first one it meets.
  o += "\n[MY DEFAULT FORMATS (pattern, raw, Rietveld/profile)]\n  " + (" " + i(s.default_pattern_format, 3)) + " " +
       i(s.default_raw_format, 3) + " " + i(s.default_profile_format, 3) + "\n";
  // The profile code goes before the raw code here, unlike in the section above; the reader swaps
  // them back by their ranges.
  o += "\n[MY COMMAND LINE DEFAULT FORMATS (.dat, .prf, .uxd)]\n  " + i(s.cmdline_dat_format, 3) + "  " +
       i(s.cmdline_prf_format, 3) + "  " + i(s.cmdline_raw_format, 3) + "\n";
  o += "\n[DEFAULT COMMAND LINE VALUES FOR SINGLE CRYSTAL .PRF (1-3) AND .MIC (1-2)]\n  " + i(s.sx_prf_mode, 3) + "  " +
       i(s.mic_mode, 3) + "\n";
  o += "\n[BACKGROUND SCREEN]\n  background screen color: " + get_rgb_color(s.background_screen_colour) +
       "\n  background text color:   " + get_rgb_color(s.background_text_colour) +
       "\n  background plot color:   " + get_rgb_color(s.background_plot_colour) +
       "\n  plot frame color:        " + get_rgb_color(s.plot_frame_colour) + "\n\n\n";
  o += "[EXCLUDED REGION COLOR]\n " + get_rgb_color(s.excluded_region_colour) + "\n";
  return o;
}

namespace {

// The lines of a settings text: a part before the first section (header
// empty), then each section from its "[...]" line.
struct Settings_Part {
  std::string header;  // the section line, lower case and trimmed
  // For a section the first entry is the title line itself, so loops over the content start at 1.
  std::vector<std::string> lines;
};

bool settings_blank(std::string_view l) { return l.find_first_not_of(" \t") == std::string_view::npos; }
// A blank line answers with a blank, which matches neither a bracket nor a comment mark.
char settings_first(std::string_view l) {
  const size_t i = l.find_first_not_of(" \t");
  return i == std::string_view::npos ? ' ' : l[i];
}
bool settings_comment(std::string_view l) { return settings_first(l) == '!' || settings_first(l) == '#'; }

std::vector<Settings_Part> settings_parts(std::string_view text) {
  // There is one part from the start, so index 0 exists even for an empty text and the loops over
  // sections can begin at 1.
  std::vector<Settings_Part> parts(1);
  size_t at = 0;
  while (at < text.size()) {
    size_t end = text.find('\n', at);
    // The last line counts even if the text does not end in a line break.
    if (end == std::string_view::npos) end = text.size();
    std::string line(text.substr(at, end - at));
    if (!line.empty() && line.back() == '\r') line.pop_back();
    at = end + 1;
    // The new part is opened before the line is stored, which places the title in its own section.
    // A title behind a comment mark starts none and stays in the part above.
    if (settings_first(line) == '[') parts.push_back({lower(trim(line)), {}});
    parts.back().lines.push_back(std::move(line));
  }
  return parts;
}

}  // namespace

namespace {

// The section titles the reader looks for: an old section holding one of
// them is the program's own, written again under the writer's title.
constexpr const char* known_sections[] = {
    "3d plot options", "after pravelin run", "background screen", "background threshold",
    "command line default formats", "data files extensions", "default command line values for",
    "default format", "edit files", "excluded region color", "frame features", "frame width", "graduations",
    "grid", "help files", "legends positions and rotation", "main window position and size", "my irf file",
    "my resolution parameters", "my wavelengths (a)", "my x-rays wavelengths (a)", "pattern plot options",
    "patterns plot options", "peak search detection thresholds", "plot options settings", "run programs",
    "screen resolution", "shift and offset", "system applications", "text colors", "text fonts", "web sites",
    "[options]", "dimensions of arrays", "log file", "debug", "sigma arrays", "prf plot options",
    "plv plot options", "my default formats", "determination of intrinsic profile"};

bool known_section(const std::string& header) {
  // The words may stand anywhere in the title, so an old "[my grid]" counts as known through
  // "grid". The header must already be in lower case.
  return std::any_of(std::begin(known_sections), std::end(known_sections),
                     [&header](const char* k) { return header.find(k) != std::string::npos; });
}

}  // namespace

namespace {

// The titles the reader finds anywhere in a line.  A line of the user's
// holding one is read as that section when it comes before the written
// title (a commented one hides it), so it is kept after every section.
constexpr const char* reader_titles[] = {
    "3d plot options", "after pravelin run", "background screen", "background threshold",
    "command line default formats", "data files extensions", "default command line values for", "default format",
    "edit files", "excluded region color", "frame features", "frame width", "graduations", "grid", "help files",
    "legends positions and rotation", "main window position and size", "my irf file", "my resolution parameters",
    "my wavelengths (a)", "my x-rays wavelengths (a)", "pattern plot options", "patterns plot options",
    "peak search detection thresholds", "plot options settings", "run programs", "screen resolution",
    "shift and offset", "system applications", "text colors", "text fonts", "web sites", "[options]", "log file",
    "debug", "sigma arrays", "prf plot options", "prf file options", "plv plot options",
    "determination of intrinsic profi"};

// Follows the same rules as Lines::find, lower case, any place in the line and the exception for
// the graduations option, so that it predicts what the reader would find. One line can hold
// several titles: the command line formats also contain "default format".
std::vector<std::string> titles_held(const std::string& line) {
  std::vector<std::string> held;
  const std::string l = lower(left(line));
  if (l.rfind("write_y_negative_graduations=", 0) == 0) return held;
  for (const char* t : reader_titles)
    if (l.find(t) != std::string::npos) held.emplace_back(t);
  return held;
}

}  // namespace

// Takes the values from the new text and only comments, head lines and foreign sections from the
// old one. Old value lines of a section the writer knows are dropped in favour of the new ones.
// With an empty old text the result is the new text.
std::string merged_settings_text(std::string_view old_text, std::string_view new_text) {
  const std::vector<Settings_Part> old_parts = settings_parts(old_text), new_parts = settings_parts(new_text);
  // The titles of the written text.
  std::vector<std::string> written_titles;
  // Goes through all lines and not just the headers, as the reader also finds a title in the
  // middle of a line.
  for (const Settings_Part& n : new_parts)
    for (const std::string& l : n.lines)
      for (std::string& t : titles_held(l)) written_titles.push_back(std::move(t));
  const auto written = [&written_titles](const std::string& t) {
    return std::find(written_titles.begin(), written_titles.end(), t) != written_titles.end();
  };
  // A user's line holding a title goes after all sections; one that would
  // be read as a section the writer does not write is dropped.
  std::vector<std::string> tail;
  // A line without a title stays where the caller puts it. One with titles could capture the
  // reader's search, so it may only come after the written sections, or not at all: an uncommented
  // "debug" line would act as a section when the new text has none of that name.
  const auto keep = [&](std::vector<std::string>& to, const std::string& l) {
    const std::vector<std::string> held = titles_held(l);
    if (held.empty()) {
      to.push_back(l);
    } else if (settings_comment(l) || std::all_of(held.begin(), held.end(), written)) {
      tail.push_back(l);
    }
  };
  // Starts with the writer's head, so an old line equal to one of it, like the banner, is not
  // repeated at each save.
  std::vector<std::string> out = new_parts[0].lines;
  // The user's own lines before the first section follow the writer's head.
  for (const std::string& l : old_parts[0].lines)
    if (!settings_blank(l) && std::find(new_parts[0].lines.begin(), new_parts[0].lines.end(), l) == new_parts[0].lines.end())
      keep(out, l);
  // The writer's sections in its order, each followed by the user's comment
  // lines of the old section of that title: between a title and its values
  // they would be read as the values.
  for (size_t m = 1; m < new_parts.size(); ++m) {
    const Settings_Part& n = new_parts[m];
    out.insert(out.end(), n.lines.begin(), n.lines.end());
    // The titles must agree as a whole, apart from capitals and outer blanks; only the first old
    // section of that title is searched for comments.
    const auto o = std::find_if(old_parts.begin() + 1, old_parts.end(),
                                [&n](const Settings_Part& q) { return q.header == n.header; });
    if (o == old_parts.end()) continue;
    for (size_t i = 1; i < o->lines.size(); ++i) {
      // Comment lines that the new section already has, such as the column headings, are left out.
      // Otherwise they would pile up with each save.
      const std::string& l = o->lines[i];
      if (!settings_blank(l) && settings_comment(l) && std::find(n.lines.begin(), n.lines.end(), l) == n.lines.end())
        keep(out, l);
    }
  }
  // Sections of the user's own at the end; an old section the program
  // knows under another title is not kept beside the writer's.
  for (size_t k = 1; k < old_parts.size(); ++k) {
    const Settings_Part& o = old_parts[k];
    const bool same = std::any_of(new_parts.begin() + 1, new_parts.end(),
                                  [&o](const Settings_Part& q) { return q.header == o.header; });
    // The first case was dealt with above, and the second is a section under an older title whose
    // values now stand in the writer's section.
    if (same || known_section(o.header)) continue;
    for (const std::string& l : o.lines) keep(out, l);
  }
  // Put last, where a title in one of these lines comes after the written title and is no longer
  // the first hit.
  out.insert(out.end(), tail.begin(), tail.end());
  std::string text;
  // Each line gets a plain line break, whatever ending it had in the old file.
  for (const std::string& l : out) text += l + '\n';
  return text;
}

// Looks first in the data folder of the last session, or in the current folder if there is no
// record of it, and then in the settings folder. The name returned at the end may belong to a file
// that does not exist; callers test for that.
std::string start_settings_file(const curvidex_params& p) {
  const Directories_State& d = p.state.dirs;
  std::string name = "curvidex.set";
  // Without a settings folder there is neither a record nor a second place to look, so the name in
  // the current folder is returned unchecked.
  if (blank(d.settings_dir)) return name;
  std::error_code ec;
  const std::string record = dir_file_name(d);
  if (std::filesystem::exists(record, ec)) {
    // The data folder of the record's first line, given its closing
    // separator; the line is read whole, as the quit writes the folder whole.
    std::string folder = "./";
    korv::io::read_file_records(record, [&folder](std::string_view r) {
      const std::string dir = trim(std::string(r));
      folder = dir.empty() || dir.back() == '/' || dir.back() == '\\' ? dir : dir + "/";
      // Stops after the first record. If the record has none, the folder stays "./".
      return false;
    });
    name = folder + "curvidex.set";
  }
  if (!std::filesystem::is_regular_file(name, ec)) name = d.settings_dir + "/curvidex.set";
  return name;
}

// Takes the data folder, the last file and its format code from the first three lines of the
// record. It runs after the settings are read, so the code of the last session overrides the
// default format in the file.
void read_curvidex_dir(Plot_Settings_Type& s, curvidex_params& p) {
  Directories_State& d = p.state.dirs;
  if (blank(d.settings_dir)) return;
  // Its first three lines, whatever the file's size.
  std::vector<std::string> lines;
  const int status = korv::io::read_file_records(dir_file_name(d), [&lines](std::string_view r) {
    lines.emplace_back(r);
    // Asks for more lines only until three are there.
    return lines.size() < 3;
  });
  // On any read error nothing is changed, even if some lines have arrived.
  if (status != korv::io::io_ok) return;
  size_t at = 0;
  auto next = [&lines, &at](std::string& l) {
    if (at >= lines.size()) return false;
    l = lines[at++];
    return true;
  };
  std::string line;
  if (next(line)) {
    const std::string dir = trim(line);
    // A blank first line leaves no data folder: the dialogs start in the current one.
    d.data_dir = dir.empty() || dir.back() == '/' || dir.back() == '\\' ? dir : dir + "/";
  }
  // The indexing programs' settings of the data folder, when it has them.
  for (auto [name, file] : {std::pair{"wdicvol04.ini", &d.dicvol_ini_file}, std::pair{"wtreor90.ini", &d.treor_ini_file}})
    if (korv::io::file_exists(d.data_dir + name)) *file = d.data_dir + name;
  // An empty record file has given no folder, and there is no file name to look for either.
  if (at == 0) return;
  if (!next(line) || blank(line)) return;
  d.last_data_file = trim(line);
  int code = 0;
  // A missing or unreadable third line keeps the code already in the state, and that one is used
  // for the choice below.
  if (next(line) && int_of(trim(line), code)) d.data_file_format = code;
  code = d.data_file_format;
  d.last_format = code;
  // The code tells what kind of file the name is: with 56 it moves to last_raw_file, 56 becomes
  // the default raw format and last_data_file is emptied.
  if (code >= 51 && code <= 58) {
    s.default_raw_format = code;
    d.last_raw_file = d.last_data_file;
    d.last_data_file.clear();
  } else if (code >= 100 && code <= 106) {
    s.default_profile_format = code;
    d.last_profile_file = d.last_data_file;
    d.last_data_file.clear();
  } else if (code == -1) {
    d.last_cgf_file = d.last_data_file;
    d.last_data_file.clear();
  } else {
    // The name stays in last_data_file in this case.
    s.default_pattern_format = code;
  }
}

// Reads the file named in the state, checks the IRF name and then reads the record of the last
// session. The box may be empty, in which case the check works without a message.
void read_curvidex_set(Plot_Settings_Type& s, curvidex_params& p, bool show_messages,
                       const std::function<void(const std::string& title, const std::string& text)>& box) {
  const std::string& name = p.state.dirs.settings_file_name;
  std::error_code ec;
  const bool found = !name.empty() && std::filesystem::is_regular_file(name, ec);
  std::vector<std::string> lines;
  bool opened = false;
  if (found) {
    std::istringstream in;
    korv::io::open_settings_stream(name, in);
    // Taken before the loop, because reading to the end puts the stream in a failed state.
    opened = static_cast<bool>(in);
    for (std::string l; std::getline(in, l);) lines.push_back(std::move(l));
  }
  const bool keep_marker = found && !opened;
  const bool marker = s.allow_repeated_x;
  // A file that exists but cannot be opened is treated like a missing one, so the settings come
  // out as defaults.
  read_settings_lines(lines, found && opened, s, p);
  if (keep_marker) s.allow_repeated_x = marker;
  // Also covers the file that was found but not opened, for which read_settings_lines does not set
  // the path.
  if (found) s.log_file_path = p.state.dirs.log_file_name;
  // The name is checked and cleared only when messages are wanted; otherwise it is kept as read,
  // even if there is no such file.
  if (show_messages && !blank(s.irf_file) && !std::filesystem::is_regular_file(s.irf_file, ec)) {
    if (box) box("Curvidex message:", trim(s.irf_file) + " Erroneous IRF file defined in Curvidex.set !");
    s.irf_file.clear();
  }
  read_curvidex_dir(s, p);
}

// Returns an empty text on success and the reason otherwise. The order is backup, read, merge,
// write, so the backup holds the file as it was before this save.
std::string write_curvidex_set(const Plot_Settings_Type& s, const curvidex_params& p) {
  namespace fs = std::filesystem;
  const fs::path file = p.state.dirs.settings_file_name;
  if (file.empty()) return "no settings file named";
  std::error_code ec;
  std::string reason;
  if (fs::is_regular_file(file, ec))
    // A failed backup does not stop the save.
    copy_file_replacing(file.string(), korv::with_extension(file.string(), ".bak"), reason);
  std::string old;
  // A file that is there but cannot be read stops the save: merging with an empty old text would
  // lose the user's own lines. A file that does not exist yet is simply written new.
  if (fs::is_regular_file(file, ec) && !read_whole_file(file.string(), old)) return "cannot read " + file.string();
  const std::string text = merged_settings_text(old, settings_text(s, p));
  if (!korv::io::write_settings_file(file.string(), text, reason)) return reason;
  return {};
}

void save_curvidex_setup(const Plot_Settings_Type& s, const curvidex_params& p,
                         const std::function<bool(const std::string& question)>& ask,
                         const std::function<void(const std::string& title, const std::string& text)>& box) {
  // Without a question function nothing is saved, the same as for the answer no.
  if (!ask || !ask("Do you want to save settings ? ")) return;
  const std::string failure = write_curvidex_set(s, p);
  const std::string& name = p.state.dirs.settings_file_name;
  if (!failure.empty()) {
    if (box) box("Save Curvidex settings: ", "! Settings not saved: " + failure);
    return;
  }
  // The folder: the name up to "curvidex.set" (none without it).
  const size_t at = name.find("curvidex.set");
  // The search is for the name in small letters, so a file under another name gives an empty
  // folder in the message. The save itself does not depend on this.
  const std::string folder = at == std::string::npos ? std::string() : trim(name.substr(0, at)).substr(0, 220);
  if (box) box("Save Curvidex settings: ", "Curvidex.set file has been saved in " + folder + " folder.");
}

bool load_setting_file(curvidex_params& p,
                       const std::function<std::string(const std::string& filter, const std::string& title)>& choose,
                       const std::function<void()>& reinitialisation) {
  const std::string chosen = choose ? choose("Curvidex settings file", "Select a Curvidex setting file:") : "";
  // A cancelled choice leaves the state as it was and does not start the reset.
  if (blank(chosen)) return false;
  p.state.dirs.settings_file_name = trim(chosen);
  p.state.dirs.settings_file_chosen = true;  // the reset reads this file, not the one its folders give
  // Called after the name and the flag are in the state, because the reset reads them from there.
  if (reinitialisation) reinitialisation();
  return true;
}

// The order is fixed by what each step needs: the folder gives the file name, the file gives the
// dimensions, these size the arrays, and the settings are read into the arrays. The caller must
// look at failed_array before using the state.
Start_Report curvidex_start_state(curvidex_params& p, Plot_Settings_Type& s, const Env_Lookup& env,
                                  const std::function<void(const std::string& title, const std::string& text)>& box) {
  Start_Report report;
  p.state.dirs.settings_dir = curvidex_settings_dir(env);
  p.state.dirs.settings_file_name = start_settings_file(p);
  report.dimension_notes = get_dimensions_arrays(p.dims, p.state.dirs.settings_file_name).notes;
  report.failed_array = allocate_arrays(p);
  // The second group is requested only if the first succeeded, so the report names the first
  // failure.
  if (report.failed_array.empty()) report.failed_array = allocate_tmp_arrays(p);
  if (!report.failed_array.empty()) {
    write_err(p, report.failed_array, box);
    // Leaves before the settings are read, since read_settings_lines writes into the arrays that
    // could not be allocated.
    return report;
  }
  init_param(p, env);
  // A new log for the run, when there is a settings file to read.
  std::error_code ec;
  if (std::filesystem::is_regular_file(p.state.dirs.settings_file_name, ec))
    std::filesystem::remove(p.state.dirs.log_file_name, ec);
  read_curvidex_set(s, p, true, box);
  definition_couleurs(p);
  return report;
}

}  // namespace curvidex_classic
