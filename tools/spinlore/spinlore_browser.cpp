/*
 * Runs a menu dialogue over a database of magnetic space groups, taking answers line by line from
 * a Console and writing to its output. The entry routine loads the database, opens a results file
 * and loops over the menu until exit or the end of the input. Options 1 to 5 turn a number, symbol
 * or label into a row index, and that row is reported both directly and to the results file;
 * options 6 to 8 only list rows on the console. Row indexes start at 1, so 0 stands for no group.
 * Asking and pausing return false at the end of the input, and that false travels up to stop the
 * loop and close the file.
 */
#include "spinlore_browser.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <istream>
#include <limits>
#include <ostream>
#include <sstream>

#include "korv_crystallographic_symmetry_optext.h"
#include "korv_io_format.h"
#include "korv_io_replace.h"
#include "korv_io_units.h"
#include "korv_magnetic_database.h"
#include "korv_magnetic_symmetry_listings.h"
#include "korv_math_3d_vectors.h"
#include "korv_string_utilities_fractions.h"

namespace spinlore {

namespace io = korv::io;

namespace {

// Run_Spinlore opens this unit before the menu and closes it after; group_report writes to it by
// number, so it must run between the two.
constexpr int results_unit = 47;

// Strips blanks, tabs and carriage returns at both ends and keeps inner ones; a text of nothing
// else gives the empty string, which callers take as no answer.
std::string trim(const std::string& s) {
  const size_t a = s.find_first_not_of(" \t\r");
  if (a == std::string::npos) return {};
  const size_t b = s.find_last_not_of(" \t\r");
  return s.substr(a, b - a + 1);
}

// Drops every space, also inside the text, but leaves tabs alone.
std::string no_blanks(const std::string& s) {
  std::string t;
  for (char c : s)
    if (c != ' ') t += c;
  return t;
}

// Gives exactly n characters, cutting a longer text and filling a shorter one with blanks, so that
// the listing columns line up.
std::string pad(const std::string& s, size_t n) {
  std::string t = s.substr(0, std::min(s.size(), n));
  t.resize(n, ' ');
  return t;
}

// Rows count from 1 to Magnetic_Group_Max. The searches return 0 for not found, so test an index
// before passing it here.
const korv::Magnetic_Group_Entry_Type& entry(int i) { return korv::Magnetic_Groups(i); }

// One answer: a whole line cut to `width`; false at the end of the input.
bool ask(Console& c, const std::string& prompt, size_t width, std::string& answer) {
  c.out << prompt << std::flush;
  if (!std::getline(c.in, answer)) {
    c.out << '\n';
    return false;
  }
  // The carriage return of a CRLF line goes before the cut, so it never takes up a place of the
  // width. What lies beyond the width is dropped, not left for the next question.
  if (!answer.empty() && answer.back() == '\r') answer.pop_back();
  if (answer.size() > width) answer.resize(width);
  return true;
}

void clear_screen(Console& c) {
  // ESC[H homes the cursor and ESC[2J wipes the screen; the codes are sent only to a terminal, so
  // other output stays free of them.
  if (c.terminal) c.out << "\x1b[H\x1b[2J" << std::flush;
}

// "pause": waits for one line; false at the end of the input.
bool pause(Console& c) {
  c.out << "Press <Enter> to continue . . . " << std::flush;
  std::string line;
  const bool more = static_cast<bool>(std::getline(c.in, line));
  c.out << '\n';
  return more;
}

// A whole number in free format: its first item, up to a blank or a comma.
bool integer_of(const std::string& text, int& n) {
  std::string t = trim(text);
  // "45 x" and "45,7" both give 45, while ",5" leaves nothing and is refused. Without a separator
  // find_first_of gives npos and the whole text stays.
  t = t.substr(0, t.find_first_of(" ,\t"));
  if (t.empty()) return false;
  // strtol sets errno on overflow but never clears it, so an old ERANGE would otherwise refuse a
  // good number.
  errno = 0;
  char* end = nullptr;
  const long v = std::strtol(t.c_str(), &end, 10);
  // The item must be digits to its end, so "45a" fails. The int limits matter where long is wider
  // than int; ERANGE covers values beyond long itself. On failure n is left untouched.
  if (*end != '\0' || errno == ERANGE || v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max())
    return false;
  n = static_cast<int>(v);
  return true;
}

std::string transformation_text(const korv::Magnetic_Group_Entry_Type& e, size_t width) {
  // The stored matrix is transposed on the way: element (1,2) here comes from (2,1) of the entry.
  korv::Mat3i rows{};
  for (int i = 1; i <= 3; ++i)
    for (int j = 1; j <= 3; ++j) rows(i, j) = e.og_bns_matrix(j, i);
  // The origin is stored as whole numbers over a common denominator: (0,0,1) over 2 becomes
  // (0,0,0.5). A zero denominator counts as 1, which avoids a division by zero.
  const float d = e.og_bns_denominator == 0 ? 1.0f : static_cast<float>(e.og_bns_denominator);
  const korv::Vec3f o{{static_cast<float>(e.og_bns_origin(1)) / d, static_cast<float>(e.og_bns_origin(2)) / d,
                       static_cast<float>(e.og_bns_origin(3)) / d}};
  // The string is handed over already at its full width, and the blanks left over are trimmed
  // afterwards.
  std::string s(width, ' ');
  korv::get_trasfm_symbol(rows, o, s);
  return trim(s);
}

void banner(Console& c) {
  for (const char* l :
       {" --------------------------------------------", " ----  MAGNETIC SPACE GROUPS INFORMATION ----",
        " --------------------------------------------", "  Program to get information about magnetic groups ",
        "  The program uses following database:  ", "  Magnetic Space Groups",
        "  Harold T. Stokes and Branton J. Campbell,", "  Brigham Young University, Provo, Utah, USA",
        "  Tables of 2010", "  These data are based on data from:",
        "  D. B. Litvin, Tables of crystallographic properties", "  of magnetic space groups, Acta Cryst. A64 (2008) 419",
        "  D. B. Litvin, Magnetic Group Tables,", "  IUCr (2013)", " ",
        "  Spinlore of the Pravelin suite", " "})
    c.out << l << '\n';
}

void group_line(Console& c, int count, int i) {
  const korv::Magnetic_Group_Entry_Type& e = entry(i);
  c.out << "  #" << io::fmt("(i4)", count) << " -> Group Number: " << io::fmt("(i4)", i) << " BNS: " << pad(e.bns_label, 12)
        << " " << pad(e.bns_symbol, 14) << "  OG: " << pad(e.og_label, 12) << " " << pad(e.og_symbol, 14)
        << "     Magnetic Group type:" << io::fmt("(i1)", e.group_type) << '\n';
  if (e.group_type == 4) c.out << "           OG-BNS transformation: " << transformation_text(e, 30) << '\n';
}

// The family number of a query: a number, or the first BNS part of the
// group whose BNS symbol it is; 0 when neither.
int family_of(const std::string& query) {
  // The number is tried first, so a symbol is looked up only when its first item is not a whole
  // number. The symbol search uses the BNS symbols for the OG listing too.
  int n = 0;
  if (integer_of(query, n)) return n;
  const int i = Find_BNS_Symbol(query);
  return i == 0 ? 0 : entry(i).bns_num(1);
}

// Options 6 and 7; false at the end of the input.
bool family_listing(Console& c, bool og) {
  for (;;) {
    std::string q;
    c.out << '\n';
    if (!ask(c,
             " => Enter the symbol (or the number) of the crystallographic space group (eg: "
             "P2_12_12_1,P6_3/mmc,...): ",
             14, q))
      return false;
    // A blank answer is the way back to the menu. An unknown symbol asks again without a message,
    // and after a listing the question also returns, so several families can be viewed in a row.
    if (trim(q).empty()) return true;
    const int family = family_of(q);
    if (family == 0) continue;
    int count = 0;
    for (int i = 1; i <= korv::Magnetic_Group_Max; ++i) {
      // The same family number is compared with the first OG or the first BNS part, so the two
      // options can list different rows for one query.
      const int part = og ? entry(i).og_num(1) : entry(i).bns_num(1);
      if (part == family) group_line(c, ++count, i);
    }
  }
}

// Option 8; false at the end of the input.
bool transformation_listing(Console& c) {
  for (int i = 1; i <= korv::Magnetic_Group_Max; ++i) {
    const korv::Magnetic_Group_Entry_Type& e = entry(i);
    if (e.group_type != 4) continue;
    // The label takes 12 places, so the 34 columns leave 15 for the BNS symbol (6 + 12 + 1 = 19
    // used) and 17 for the OG symbol (4 + 12 + 1 = 17 used).
    c.out << io::fmt("(i5)", i)
          << pad("  BNS:" + pad(e.bns_label, 12) + " " + trim(e.bns_symbol), 34)
          << pad(" OG:" + pad(e.og_label, 12) + " " + trim(e.og_symbol), 34) << "  " << transformation_text(e, 50) << '\n';
  }
  c.out << " \n";
  return pause(c);
}

// Options 1..5: the group found, 0 when the option is left; `ended` at the
// end of the input.
int find_group(Console& c, int option, bool& ended) {
  static const char* prompts[] = {
      " => Enter the number of the Shubnikov group (Litvin last number): ",
      " => Enter the symbol of the Shubnikov group (OG setting): ",
      " => Enter the full label number of the group (OG setting, eg: 55.4.444): ",
      " => Enter the symbol of the Shubnikov group (BNS setting): ",
      " => Enter the full label number of the group (BNS setting, eg: 45.237): "};
  // Each failed search prints its message and asks again, since continue inside the switch goes on
  // with this loop. The option must be 1 to 5, as it indexes the prompts.
  for (;;) {
    std::string q;
    c.out << '\n';
    if (!ask(c, prompts[option - 1], 14, q)) {
      // A result of 0 also means that the user left the option, so this flag alone tells the
      // caller that no more input will come.
      ended = true;
      return 0;
    }
    const std::string t = trim(q);
    if (t.empty()) return 0;
    switch (option) {
      case 1: {
        int n = 0;
        // An answer that is not a number leaves the option, and the caller then prints its error
        // line; a number out of range is asked for again.
        if (!integer_of(t, n)) return 0;
        if (n < 1 || n > korv::Magnetic_Group_Max) {
          c.out << " => The number of the Shubnikov group should be between 1 and 1651!\n";
          continue;
        }
        int lo = 0, hi = 0;
        // lo and hi come back even when nothing is found, for use in the message below.
        if (const int i = Find_Litvin(n, lo, hi)) return i;
        c.out << " => The Shubnikov group number n_OG=" << io::fmt("(i4)", n) << "    is outside the range: "
              << io::fmt("(2i5)", lo, hi) << '\n';
        continue;
      }
      case 2:
        if (const int i = Find_OG_Symbol(t)) return i;
        c.out << " => The OG symbol: " << t << " is illegal! \n";
        continue;
      case 3:
        if (const int i = Find_OG_Label(t)) return i;
        c.out << " => The Litvin (OG) number: " << t << " is not correct! \n";
        continue;
      case 4:
        if (const int i = Find_BNS_Symbol(t)) return i;
        c.out << " => The BNS symbol: " << t << " is illegal! \n";
        continue;
      default:
        if (const int i = Find_BNS_Label(t)) return i;
        c.out << " => The BNS number: " << t << " is not correct! \n";
        continue;
    }
  }
}

// The report of a group (0: the error line); false at the end of the input.
bool group_report(Console& c, int option, int group) {
  if (group == 0) {
    c.out << " => Error in the previous command ...\n";
  } else {
    // Options 2 and 3 searched by OG symbol or label, so their new setting is read as OG; options
    // 1, 4 and 5 use BNS.
    const bool og = option == 2 || option == 3;
    // The report without a unit does not go through c.out. Flushing c.out before it and stdout
    // after it keeps the text in order when both lead to the same place.
    c.out << std::flush;
    korv::write_magnetic_data(group);
    std::fflush(stdout);
    korv::write_magnetic_data(group, results_unit);
    c.out << " . . . \n";
    std::string setting;
    const std::string prompt = og ? " => Enter a new OG setting (e.g.: -b,c,a;0,0,1/2) (<cr>=none): "
                                  : " => Enter a new BNS setting (e.g.: -b,c,a;0,0,1/2) (<cr>=none): ";
    if (!ask(c, prompt, 80, setting)) return false;
    // The shortest full setting, such as a,b,c;0,0,0, has 11 characters; anything shorter counts
    // as none and goes straight to the pause.
    if (setting.find_last_not_of(' ') != std::string::npos && setting.find_last_not_of(' ') + 1 >= 11) {
      korv::Mat3f m{};
      korv::Vec3f origin{};
      korv::get_transf(trim(setting), m, origin);
      const float det = korv::determ_a_r(m);
      // Rounding absorbs float error, so 0.9999 passes. A swap of two axes such as b,a,c has
      // determinant -1 and is refused, after which only the pause follows.
      if (std::lround(det) != 1) {
        c.out << " => The transformation matrix should have a determinant equal to ONE!\n";
      } else {
        std::string direction;
        if (!ask(c, " => Is this a direct transform (d) or the inverse (i)?: ", 80, direction)) return false;
        // An empty or blank answer means direct; otherwise the first character decides, and
        // anything but d is taken as the inverse.
        const bool direct = direction.empty() || direction.find_first_not_of(' ') == std::string::npos ||
                            direction[0] == 'd';
        c.out << std::flush;
        korv::write_magnetic_data(group, std::nullopt, &m, &origin, direct, og ? "OG" : "BNS");
        std::fflush(stdout);
        korv::write_magnetic_data(group, results_unit, &m, &origin, direct, og ? "OG" : "BNS");
      }
    }
  }
  c.out << " \n";
  return pause(c);
}

}  // namespace

// Searches a window of 180 rows either side of n first, cut to the database: n = 1000 looks at
// rows 820 to 1180, n = 1 at rows 1 to 181. The row returned need not equal n, as the match is on
// the third OG number.
int Find_Litvin(int n, int& lo, int& hi) {
  lo = std::max(1, n - 180);
  hi = std::min(korv::Magnetic_Group_Max, n + 180);
  for (int i = lo; i <= hi; ++i)
    if (entry(i).og_num(3) == n) return i;
  // Some groups (of type 4) lie further from their number than 180 rows:
  // the rest of the database then.
  for (int i = 1; i <= korv::Magnetic_Group_Max; ++i)
    if ((i < lo || i > hi) && entry(i).og_num(3) == n) return i;
  return 0;
}

// The match is exact apart from outer blanks, so case counts; if a symbol occurs twice, the lowest
// row wins.
int Find_OG_Symbol(const std::string& text) {
  const std::string t = trim(text);
  for (int i = 1; i <= korv::Magnetic_Group_Max; ++i)
    if (trim(entry(i).og_symbol) == t) return i;
  return 0;
}

int Find_BNS_Symbol(const std::string& text) {
  const std::string t = trim(text);
  for (int i = 1; i <= korv::Magnetic_Group_Max; ++i)
    if (trim(entry(i).bns_symbol) == t) return i;
  return 0;
}

int Find_OG_Label(const std::string& text) {
  const std::string t = trim(text);
  for (int i = 1; i <= korv::Magnetic_Group_Max; ++i) {
    const korv::Magnetic_Group_Entry_Type& e = entry(i);
    // The fixed-width fields are joined and then freed of blanks: 55, 4 and 444 give " 55.  4.
    // 444" and so 55.4.444. The typed label must have this form, without leading zeros or inner
    // blanks.
    if (no_blanks(io::fmt("(i3,a,i3,a,i4)", e.og_num(1), ".", e.og_num(2), ".", e.og_num(3))) == t) return i;
  }
  return 0;
}

int Find_BNS_Label(const std::string& text) {
  const std::string t = trim(text);
  for (int i = 1; i <= korv::Magnetic_Group_Max; ++i) {
    const korv::Magnetic_Group_Entry_Type& e = entry(i);
    // Two parts instead of three: 45 and 237 give 45.237.
    if (no_blanks(io::fmt("(i3,a,i3)", e.bns_num(1), ".", e.bns_num(2))) == t) return i;
  }
  return 0;
}

namespace {

}  // namespace

// Returns 0 after a session whose results file was closed well, and 1 when the database cannot be
// used or the file cannot be opened or closed.
int Run_Spinlore(Console& c, const std::string& results_file) {
  c.out << " ... Reading database ....\n";
  const std::string refused = korv::Magnetic_Database_Refusal();
  // The load is tried only when the database was not refused; the test below then covers both
  // kinds of failure and prints the reason that applies.
  if (refused.empty()) korv::Load_Magnetic_Database_Text();
  if (!refused.empty() || korv::MagDatabase_Error_Flag) {
    c.out << " ... Error reading the database ....\n"
          << (refused.empty() ? trim(korv::MagDatabase_Error_Message) : refused) << '\n';
    std::string line;
    c.out << " ... Press <cr> to finish" << std::flush;
    std::getline(c.in, line);
    c.out << '\n';
    return 1;
  }
  c.out << " ... done ....\n";
  io::OpenSpec how;
  how.status = io::FileStatus::Replace;
  how.action = io::FileAction::Write;
  if (io::open_unit(results_unit, results_file, how) != io::io_ok) {
    c.out << " => The results file " << results_file << " cannot be written (" << io::write_refusal(results_file) << ")\n";
    return 1;
  }
  bool first = true;
  for (;;) {
    clear_screen(c);
    banner(c);
    // The operator form is asked for once, before the first menu, and holds for the whole session.
    // Only an exact 2 selects the second form; every other answer keeps the first.
    if (first) {
      first = false;
      std::string form;
      if (!ask(c, " => Please entre the option: (1) use uvw-like operators (2) use mxmymz operators: ", 4, form)) break;
      korv::Moment_Operator_Form = form == "2";
    }
    for (const char* l :
         {" ", "     Main Menu ", " ======================", " ", " ", " [0] Exit", " ",
          " [1] Get Full Information from the Litvin final number", " [2] Get Full Information from the OG symbol",
          " [3] Get Full Information from the OG full number label", " [4] Get Full Information from the BNS symbol",
          " [5] Get Full Information from the BNS full number label",
          " [6] List of Shubnikov groups from the family of a Space Group (OG)",
          " [7] List of Shubnikov groups from the family of a Space Group (BNS)",
          " [8] List of OG-BNS transformations for Type 4 groups", " "})
      c.out << l << '\n';
    std::string option;
    if (!ask(c, " OPTION: ", 4, option)) break;
    const std::string o = trim(option);
    // An empty option leaves the program just as 0 does. This break, like those at the end of the
    // input, still passes through the closing of the file below.
    if (o.empty() || o == "0") break;
    bool go_on = true;
    if (o == "6" || o == "7") {
      go_on = family_listing(c, o == "6");
    } else if (o == "8") {
      go_on = transformation_listing(c);
    } else if (o.size() == 1 && o[0] >= '1' && o[0] <= '5') {
      bool ended = false;
      const int option_number = o[0] - '0';
      const int group = find_group(c, option_number, ended);
      go_on = !ended && group_report(c, option_number, group);
    } else {
      // An unknown option borrows the report with group 0, which prints the error line and pauses
      // before the menu clears the screen.
      go_on = group_report(c, 0, 0);
    }
    if (!go_on) break;
  }
  // The form is a global of the library, so it is put back for whatever runs next in the same
  // process.
  korv::Moment_Operator_Form = false;
  // The results file is made anew by every session that starts: one that
  // printed no group leaves it empty.
  if (std::string reason; io::close_unit(results_unit, reason) != io::io_ok) {
    c.out << " => The results file " << results_file << " could not be written (" << reason
          << "): the older one is kept\n";
    return 1;
  }
  return 0;
}

}  // namespace spinlore
