/*
 * Supplies the list of space group symbols and reads single items out of a text control file.
 * read_pcr_file scans the lines for a marker that depends on the requested item, then takes the
 * numbers after it or the symbol on the marked line. Numbers go through read_free_values, which
 * parses list-directed text and tells its caller whether the list was ended. Cell values are
 * stored in the program state and copied to the generation record; wavelength and space group go
 * to that record alone.
 */
#include "curvidex_space_groups.h"

#include <sstream>

#include "korv_io_format.h"
#include "korv_io_units.h"
#include "korv_text.h"

namespace curvidex_classic {

namespace {

// International Tables for Crystallography Vol. A, standard settings:
// unique axis b, hexagonal axes, the older e-glide and cubic forms.
constexpr const char* space_group_symbols[230] = {
    "P 1", "P -1", "P 2", "P 21", "C 2", "P M", "P C", "C M", "C C", "P 2/M", "P 21/M", "C 2/M", "P 2/C", "P 21/C",
    "C 2/C", "P 2 2 2", "P 2 2 21", "P 21 21 2", "P 21 21 21", "C 2 2 21", "C 2 2 2", "F 2 2 2", "I 2 2 2",
    "I 21 21 21", "P M M 2", "P M C 21", "P C C 2", "P M A 2", "P C A 21", "P N C 2", "P M N 21", "P B A 2",
    "P N A 21", "P N N 2", "C M M 2", "C M C 21", "C C C 2", "A M M 2", "A B M 2", "A M A 2", "A B A 2", "F M M 2",
    "F D D 2", "I M M 2", "I B A 2", "I M A 2", "P M M M", "P N N N", "P C C M", "P B A N", "P M M A", "P N N A",
    "P M N A", "P C C A", "P B A M", "P C C N", "P B C M", "P N N M", "P M M N", "P B C N", "P B C A", "P N M A",
    "C M C M", "C M C A", "C M M M", "C C C M", "C M M A", "C C C A", "F M M M", "F D D D", "I M M M", "I B A M",
    "I B C A", "I M M A", "P 4", "P 41", "P 42", "P 43", "I 4", "I 41", "P -4", "I -4", "P 4/M", "P 42/M", "P 4/N",
    "P 42/N", "I 4/M", "I 41/A", "P 4 2 2", "P 4 21 2", "P 41 2 2", "P 41 21 2", "P 42 2 2", "P 42 21 2",
    "P 43 2 2", "P 43 21 2", "I 4 2 2", "I 41 2 2", "P 4 M M", "P 4 B M", "P 42 C M", "P 42 N M", "P 4 C C",
    "P 4 N C", "P 42 M C", "P 42 B C", "I 4 M M", "I 4 C M", "I 41 M D", "I 41 C D", "P -4 2 M", "P -4 2 C",
    "P -4 21 M", "P -4 21 C", "P -4 M 2", "P -4 C 2", "P -4 B 2", "P -4 N 2", "I -4 M 2", "I -4 C 2", "I -4 2 M",
    "I -4 2 D", "P 4/M M M", "P 4/M C C", "P 4/N B M", "P 4/N N C", "P 4/M B M", "P 4/M N C", "P 4/N M M",
    "P 4/N C C", "P 42/M M C", "P 42/M C M", "P 42/N B C", "P 42/N N M", "P 42/M B C", "P 42/M N M", "P 42/N M C",
    "P 42/N C M", "I 4/M M M", "I 4/M C M", "I 41/A M D", "I 41/A C D", "P 3", "P 31", "P 32", "R 3", "P -3",
    "R -3", "P 3 1 2", "P 3 2 1", "P 31 1 2", "P 31 2 1", "P 32 1 2", "P 32 2 1", "R 3 2", "P 3 M 1", "P 3 1 M",
    "P 3 C 1", "P 3 1 C", "R 3 M", "R 3 C", "P -3 1 M", "P -3 1 C", "P -3 M 1", "P -3 C 1", "R -3 M", "R -3 C",
    "P 6", "P 61", "P 65", "P 62", "P 64", "P 63", "P -6", "P 6/M", "P 63/M", "P 6 2 2", "P 61 2 2", "P 65 2 2",
    "P 62 2 2", "P 64 2 2", "P 63 2 2", "P 6 M M", "P 6 C C", "P 63 C M", "P 63 M C", "P -6 M 2", "P -6 C 2",
    "P -6 2 M", "P -6 2 C", "P 6/M M M", "P 6/M C C", "P 63/M C M", "P 63/M M C", "P 2 3", "F 2 3", "I 2 3",
    "P 21 3", "I 21 3", "P M 3", "P N 3", "F M 3", "F D 3", "I M 3", "P A 3", "I A 3", "P 4 3 2", "P 42 3 2",
    "F 4 3 2", "F 41 3 2", "I 4 3 2", "P 43 3 2", "P 41 3 2", "I 41 3 2", "P -4 3 M", "F -4 3 M", "I -4 3 M",
    "P -4 3 N", "F -4 3 C", "I -4 3 D", "P M 3 M", "P N 3 N", "P M 3 N", "P N 3 M", "F M 3 M", "F M 3 C",
    "F D 3 M", "F D 3 C", "I M 3 M", "I A 3 D"};

// Markers are searched for as exact text anywhere in a line, so the run of blanks between the
// column names has to match too.
constexpr std::string_view cell_marker = "!     a          b         c        alpha      beta       gamma";
constexpr std::string_view wave_marker = "! lambda1";
constexpr std::string_view group_marker = "<--Space group symbol";

// Dropping a trailing carriage return lets files with Windows line ends read the same as others.
bool next_line(std::istream& in, std::string& line) {
  if (!std::getline(in, line)) return false;
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return true;
}

}  // namespace

void definition_space_groups(Space_Group_List& list_space_groups) {
  // Entry 0 is a blank filler so that the index equals the space group number: entry 1 holds "P
  // 1".
  list_space_groups[0] = std::string(32, ' ');
  for (int n = 1; n <= 230; ++n) list_space_groups[n] = korv::fixed_text(space_group_symbols[n - 1], 32);
}

bool read_file_lines(const std::string& path, std::vector<std::string>& lines) {
  // Cleared first, so a file that cannot be opened leaves an empty list and not the previous
  // content.
  lines.clear();
  // Within the limits of the suite's line reader; a device (an endless
  // one among them) is refused before it is opened.
  std::istringstream in;
  if (korv::io::open_text_stream(path, in) != korv::io::io_ok) return false;
  std::string l;
  while (next_line(in, l)) lines.push_back(l);
  return true;
}

// Returns at most wanted values, separated by blanks, tabs or commas. A slash or an unreadable
// word sets ended and stops the reading, but the values before it are kept: "5.4, 5.4 / 90" with
// six wanted gives two values and ended true. Text that simply runs out leaves ended false, which
// tells the caller that the list may go on in the next line. The flag pointer may be null.
std::vector<double> read_free_values(std::string_view text, std::size_t wanted, bool* ended) {
  std::vector<double> values;
  if (ended) *ended = false;
  std::size_t i = 0;
  while (values.size() < wanted) {
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t' || text[i] == ',')) ++i;
    if (i >= text.size()) break;
    if (text[i] == '/') {
      if (ended) *ended = true;
      break;
    }
    std::size_t e = i;
    while (e < text.size() && text[e] != ' ' && text[e] != '\t' && text[e] != ',' && text[e] != '/') ++e;
    const std::string_view word = text.substr(i, e - i);
    double v = 0.0;
    if (korv::io::read_list_real(word, v) != korv::io::io_ok) {
      if (ended) *ended = true;
      break;
    }
    // r*c stands for r copies of c.
    int repeat = 1;
    const std::size_t star = word.find('*');
    if (star != std::string_view::npos && korv::io::read_list_int(word.substr(0, star), repeat) != korv::io::io_ok) {
      if (ended) *ended = true;
      break;
    }
    // The cap applies inside a repeat as well: "3*90" with two values wanted adds 90 twice. A
    // repeat count of zero or less adds nothing.
    for (int r = 0; r < repeat && values.size() < wanted; ++r) values.push_back(v);
    i = e;
  }
  return values;
}

// Handles the items CELL, WAVE and SPACE_GROUP, written in upper case; another item changes
// nothing. Only the first matching marker in the file is used, and each path returns an empty
// string, so the outcome shows only in p and gen.
std::string read_pcr_file(curvidex_params& p, Hkl_Generation_Type& gen, std::string_view file_name,
                          std::string_view item) {
  Cell_State& cell = p.state.cell;
  auto copy_cell = [&] {
    gen.cell = {cell.cell_a, cell.cell_b, cell.cell_c, cell.cell_alpha, cell.cell_beta, cell.cell_gamma};
  };
  const std::string_view it = korv::trimmed(item);
  std::istringstream in;
  korv::io::open_text_stream(std::string(korv::trimmed(file_name)), in);
  if (!in) return {};
  std::string line;
  if (it == "CELL") {
    while (next_line(in, line)) {
      if (line.find(cell_marker) == std::string::npos) continue;
      // The six values may run over several lines.
      std::vector<double> v;
      std::string rest;
      bool ended = false;
      // Each pass asks only for what is still lacking: after four values on one line, two are
      // wanted from the next. A blank line adds nothing and the reading goes on; a slash, an
      // unreadable word or the end of the file stops it.
      while (v.size() < 6 && !ended && next_line(in, rest)) {
        const std::vector<double> more = read_free_values(rest, 6 - v.size(), &ended);
        v.insert(v.end(), more.begin(), more.end());
      }
      // The values read before a failure replace the old ones.
      float* const to[6] = {&cell.cell_a, &cell.cell_b, &cell.cell_c, &cell.cell_alpha, &cell.cell_beta, &cell.cell_gamma};
      // With three values before a slash, only the lengths a, b and c are replaced and the three
      // angles keep their old values.
      for (size_t k = 0; k < v.size() && k < 6; ++k) *to[k] = float(v[k]);
      break;
    }
    // Runs even when no marker was found, so gen.cell then receives the cell already held in the
    // state.
    copy_cell();
    return {};
  }
  if (it == "WAVE") {
    while (next_line(in, line)) {
      if (line.find(wave_marker) == std::string::npos) continue;
      std::string next;
      if (next_line(in, next)) {
        // Only the line right after the marker is looked at; if it does not start with a readable
        // number, the old wavelength stays.
        const std::vector<double> v = read_free_values(next, 1);
        if (!v.empty()) gen.wavelength = float(v[0]);
      }
      break;
    }
    return {};
  }
  if (it == "SPACE_GROUP") {
    while (next_line(in, line)) {
      // A phase gives its group by symbol on the marked line, or by its
      // Hall symbol on a line that begins with HALL (the suite's control
      // files give it so).
      const std::string left = korv::adjustl(line);
      // The keyword must be wholly upper or wholly lower case and have at least one character
      // after its blank. If a line has both this keyword and the marker, the Hall reading wins.
      const bool hall = left.size() > 5 && (left.compare(0, 5, "HALL ") == 0 || left.compare(0, 5, "hall ") == 0);
      const std::size_t at = line.find(group_marker);
      if (at == std::string::npos && !hall) continue;
      // The symbol is stored as read, with the number its group record gets
      // (none for a symbol that names no group).
      const std::string symbol =
          hall ? korv::adjustl(korv::fixed_text(left.substr(5), 20)) : korv::adjustl(korv::fixed_text(line.substr(0, at), 20));
      // For a marked line the text is cut to 20 characters before its leading blanks are shifted
      // out, so the symbol has to lie within the first 20 columns.
      korv::Space_Group_Type group;
      if (hall)
        korv::Set_SpaceGroup(korv::trimmed(symbol), group, nullptr, std::nullopt, "HAL");
      else
        korv::Set_SpaceGroup(korv::trimmed(symbol), group);
      gen.space_group_symbol = symbol;
      // The number is taken before the next statement moves the group record away.
      gen.space_group_number = group.Spg_Number;
      gen.current_space_group = std::move(group);
      break;
    }
    return {};
  }
  return {};
}

}  // namespace curvidex_classic
