/*
 * Builds the reports behind the buttons as text with CR LF line ends, held in the state or in a
 * string the caller passes. A view starts its report anew with a title, and most lines go through
 * Append_Line, which also keeps the text within its capacity. Go sets the current group, which the
 * operator list and the orbit then read; the full entry and the two lists go to the database by
 * sequence number instead. Views that receive the state copy their report to the output file
 * themselves, while the two list functions leave that to their caller.
 */
#include "helixgrp_views.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "korv_crystallographic_symmetry_optext.h"
#include "korv_crystallographic_symmetry_symel.h"
#include "korv_io_format.h"
#include "korv_io_replace.h"
#include "korv_io_units.h"
#include "korv_magnetic_database.h"
#include "korv_magnetic_symmetry_database_group.h"
#include "korv_magnetic_symmetry_listings.h"
#include "korv_magnetic_symmetry_orbits.h"
#include "korv_string_utilities_basics.h"
#include "korv_string_utilities_fractions.h"
#include "korv_string_utilities_records.h"
#include "korv_text.h"

namespace helixgrp {

namespace {

constexpr const char* crlf = "\r\n";
// The in-memory unit the database listing is written on.
constexpr int listing_unit = 77;
// Columns of the position and moment arrays; Show_Magnetic_Orbit prints no more lines than this,
// whatever count comes back.
constexpr int orbit_capacity = 800;

std::string trim(std::string_view s) { return std::string(korv::trimmed(s)); }

// Text beyond the capacity is dropped without a message, so a very long report can end in the
// middle of a line.
void cut(std::string& report) {
  if (report.size() > helixgrp_report_capacity) report.resize(helixgrp_report_capacity);
}

// Takes off trailing blanks. Append_Line relies on a closing CR LF staying in place, or its lines
// would run together.
void trim_report(std::string& report) { report.resize(static_cast<std::size_t>(korv::len_trim(report))); }

// text placed from 1-based column col of line, over whatever stands there.
void put_at(std::string& line, std::size_t col, std::string_view text) {
  // The line grows with blanks up to the end of the text. "SymmOp   1:" has 11 characters, so text
  // put at column 14 leaves columns 12 and 13 blank.
  if (line.size() < col - 1 + text.size()) line.resize(col - 1 + text.size(), ' ');
  line.replace(col - 1, text.size(), text);
}

// Right-aligned in w characters, with asterisks when the number does not fit: 7 in width 4 gives
// three blanks and 7, 12345 gives ****. The columns of the lists thus keep their places.
std::string i_w(int v, int w) {
  char b[32];
  std::snprintf(b, sizeof b, "%*d", w, v);
  std::string s = b;
  if (static_cast<int>(s.size()) > w) s.assign(static_cast<std::size_t>(w), '*');
  return s;
}

// Nearest integer, halves away from zero.
int nint(float x) { return static_cast<int>(std::lround(x)); }

// The title of a list: CR LF, head, CR LF, then a rule of n "=" and one
// more CR LF.
void list_title(std::string& report, const std::string& head, int rule) {
  report = std::string(crlf) + head + crlf;
  Append_Line(report, " " + std::string(static_cast<std::size_t>(rule), '='));
  report += crlf;
  cut(report);
}

// The crystal systems of the database: name and sequence numbers.
struct System_Range {
  const char* name;
  int first, last;
};
// Both ends are included, and the ranges join without a gap from 1 to 1651. List_Magnetic_Groups
// picks the row by the radio button's position, so the order here must stay that of the buttons:
// choice 2 lists entries 8 to 98.
constexpr System_Range systems[7] = {{"Triclinic", 1, 7},        {"Monoclinic", 8, 98},  {"Orthorhombic", 99, 660},
                                     {"Tetragonal", 661, 1230},  {"Trigonal", 1231, 1338}, {"Hexagonal", 1339, 1502},
                                     {"Cubic", 1503, 1651}};

// The line of a database entry in the lists: numbers and symbols at their
// full widths.
std::string entry_line(int k, const char* number_label, int g, const char* type_label) {
  // k counts the lines of the list, while g is the entry's sequence number, the one
  // Full_Group_Info accepts.
  const korv::Magnetic_Group_Entry_Type& e = korv::Magnetic_Groups(g);
  return "  #" + i_w(k, 4) + number_label + i_w(g, 4) + " BNS: " + korv::fixed_text(e.bns_label, 12) + " " +
         korv::fixed_text(e.bns_symbol, 14) + "  OG: " + korv::fixed_text(e.og_label, 12) + " " +
         korv::fixed_text(e.og_symbol, 14) + type_label + i_w(e.group_type, 1);
}

// The OG-BNS transformation line of a type-4 entry.
void append_transformation(std::string& report, int g) {
  const korv::Magnetic_Group_Entry_Type& e = korv::Magnetic_Groups(g);
  if (e.group_type != 4) return;
  // The origin is stored as whole numbers over a common denominator: 1,0,0 over 2 becomes 0.5,0,0.
  // A stored 0 counts as 1, which avoids a division by zero.
  const float den = static_cast<float>(e.og_bns_denominator == 0 ? 1 : e.og_bns_denominator);
  const korv::Vec3f origin{{static_cast<float>(e.og_bns_origin(1)) / den, static_cast<float>(e.og_bns_origin(2)) / den,
                            static_cast<float>(e.og_bns_origin(3)) / den}};
  std::string text = korv::blank_text(80);
  korv::get_trasfm_symbol(e.og_bns_matrix, origin, text);
  Append_Line(report, "           OG-BNS transformation: " + trim(text));
}

// Loads the database on first need. When it returns false, the lists consist of their title alone.
bool database_ready() {
  if (korv::MagDatabase_Loaded) return true;
  korv::Load_Magnetic_Database_Text();
  return korv::MagDatabase_Loaded && !korv::MagDatabase_Error_Flag;
}

}  // namespace

// Trailing blanks go from the report and from the line, but an empty line still adds its CR LF and
// so stays visible as a blank line.
void Append_Line(std::string& report, std::string_view line) {
  trim_report(report);
  report += korv::trimmed(line);
  report += crlf;
  cut(report);
}

void Check_Output_File(Helixgrp_State& s, bool ticked, std::string& error) {
  error.clear();
  if (ticked && s.file_not_yet_opened) {
    // Cleared before the write, so a file that cannot be written is reported once and not again
    // for every message handled while the box stays ticked.
    s.file_not_yet_opened = false;
    const std::string rule = "  " + std::string(45, '-');
    const std::string banner = rule + "\n        Output of the program Helixgrp\n     (Version 1.1, December 2026)\n" + rule + "\n";
    std::string reason;
    if (!korv::io::write_file_replacing(Output_File_Name, banner, reason)) {
      error = "The views are not copied: " + reason;
      return;
    }
    // Holds the whole text of the file, because every later copy writes the file anew from it.
    s.output = banner;
    s.file_output_on = true;
  } else if (!ticked && s.file_output_on) {
    s.file_output_on = false;
  }
}

void Append_Report_To_File(Helixgrp_State& s) {
  if (!s.file_output_on) return;
  std::string text(korv::trimmed(s.report));
  // One record whose CR LF pairs split it into lines.
  std::string lines;
  // The CR of a CR LF pair is left out and a lone CR is kept, so the file gets plain newlines: a
  // CR LF b becomes a, newline, b, and a closing newline.
  lines.reserve(text.size() + 1);
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
    lines += text[i];
  }
  // The longer text is kept only after the write succeeded, so a failed copy does not turn up in
  // the file with the next view.
  const std::string grown = s.output + lines + "\n";
  std::string reason;
  if (korv::io::write_file_replacing(Output_File_Name, grown, reason)) {
    s.output = grown;
  } else if (s.output_error.empty()) {
    // Only the first reason is kept until the event loop shows it. Go copies twice, and a full
    // disk would otherwise replace one message by another.
    s.output_error = "The view is not copied: " + reason;
  }
}

// Describes s.current and replaces the report, so a caller that still wants the old report in the
// file must copy it first, as Go does.
General_Info Show_General_Info(Helixgrp_State& s) {
  const korv::Magnetic_Space_Group_Type& g = s.current;
  General_Info info;
  info.number = g.shubnikov_number;
  info.bns_symbol = trim(g.bns_symbol);
  info.og_symbol = trim(g.og_symbol);
  info.crystal_system = trim(g.crystal_system);
  info.point_group = trim(g.point_group_symbol);
  info.lattice = trim(g.lattice_type);
  info.multiplicity = g.multiplicity;
  info.centrosymmetry = trim(g.centre_text);
  s.report = std::string(crlf) + "Setting: " + trim(g.from_standard) + crlf + crlf;
  std::string vector = korv::blank_text(80);
  // Column 1 is passed over and the printed numbers start at 1 again: with a count of 2, column 2
  // is listed as vector # 1. The second condition keeps the index inside the array if the count is
  // larger.
  for (int i = 2; i <= g.centring_count && i <= g.centring_vectors.cols(); ++i) {
    korv::frac_trans_2dig(korv::Vec3f{{g.centring_vectors(1, i), g.centring_vectors(2, i), g.centring_vectors(3, i)}},
                          vector);
    Append_Line(s.report, "   Lattice centring vector # " + i_w(i - 1, 3) + "   " + trim(vector));
  }
  // Unlike the centring vectors, these are listed from column 1 under their own index.
  for (int i = 1; i <= g.anti_translation_count && i <= g.anti_translations.cols(); ++i) {
    korv::frac_trans_2dig(
        korv::Vec3f{{g.anti_translations(1, i), g.anti_translations(2, i), g.anti_translations(3, i)}}, vector);
    Append_Line(s.report, "   Anti-centring vector # " + i_w(i, 3) + "   " + trim(vector));
  }
  trim_report(s.report);
  return info;
}

Go_Outcome Go(Helixgrp_State& s, std::string_view group_field, std::string_view setting_field) {
  Go_Outcome out;
  if (korv::len_trim(group_field) == 0) {
    out.errors.emplace_back("The symbol or the number of a group must be given");
    return out;
  }
  const std::string setting = korv::pack_string(setting_field);
  // The group is built in a separate object, so a refused symbol leaves the current group as it
  // was.
  korv::Magnetic_Space_Group_Type candidate;
  // The flag is global and could still be set from an earlier call, so it is cleared before the
  // call whose result it is to tell.
  korv::MagSymmetry_Error_Flag = false;
  korv::Set_Magnetic_Space_Group(korv::trimmed(group_field), setting, candidate, std::nullopt, true);
  // Copies the report of the previous view before Show_General_Info replaces it. If the box is
  // ticked after the operators of P-1' were listed, the next Go! writes that list to the file
  // first and the new group's information after it.
  Append_Report_To_File(s);
  if (korv::MagSymmetry_Error_Flag)
    out.errors.push_back(trim(korv::MagSymmetry_Error_Message));
  else
    s.current = std::move(candidate);
  // Reached after a refusal too; the information is then that of the group kept from before.
  out.info = Show_General_Info(s);
  out.shown = true;
  Append_Report_To_File(s);
  return out;
}

void List_Symmetry_Operators(Helixgrp_State& s) {
  const korv::Magnetic_Space_Group_Type& g = s.current;
  s.report = std::string(crlf) + " Full List of Symmetry Operators and Symbols of Group: " + trim(g.bns_symbol) + crlf;
  Append_Line(s.report, " " + std::string(66, '='));
  s.report += crlf;
  // The smallest of the three counts bounds the loop, so neither array is read past its end. A
  // state without operators gives the title alone.
  const int n = std::min({g.multiplicity, g.op_symbols.size(), g.mag_ops.size()});
  for (int i = 1; i <= n; ++i) {
    const std::string op = korv::fixed_text(g.op_symbols(i), 40);
    bool ok = false;
    std::string summary, symbol;
    // The summary serves as the symbol column when the operator is not accepted; otherwise
    // symmetry_symbol_xyz replaces it.
    korv::check_generator(op, ok, &summary);
    symbol = korv::fixed_text(summary, 80);
    if (ok) {
      korv::symmetry_symbol_xyz(op, symbol);
      symbol = korv::fixed_text(symbol, 80);
    }
    // A negative phase marks time inversion, shown as a prime after the first word of the symbol:
    // "-1 0,0,0" becomes "-1' 0,0,0".
    if (g.mag_ops(i).phase < 0.0f) {
      const std::size_t k = symbol.find(' ');
      if (k != std::string::npos) symbol = korv::fixed_text(symbol.substr(0, k) + "' " + symbol.substr(k + 1), 80);
    }
    // Width 2 leaves room for the sign, so x,y,z with phase 1 reads "x,y,z, 1" and with phase -1
    // "x,y,z,-1".
    const std::string op_line = trim(op) + "," + i_w(nint(g.mag_ops(i).phase), 2);
    std::string line = "SymmOp" + i_w(i, 4) + ":";
    // The operator has columns 14 to 44, 31 characters; the symbol is written second and covers
    // whatever reaches beyond.
    put_at(line, 14, op_line);
    put_at(line, 45, "Symbol: " + trim(symbol));
    // The line break goes before an operator and not after it, so the list ends without a CR LF.
    if (korv::len_trim(s.report) > 0) {
      trim_report(s.report);
      s.report += crlf;
    }
    trim_report(s.report);
    s.report += korv::trimmed(line);
    cut(s.report);
  }
  trim_report(s.report);
  Append_Report_To_File(s);
}

bool Full_Group_Info(Helixgrp_State& s, int number, std::string_view setting_field, bool og, std::string& error) {
  error.clear();
  // Checked first because the number later indexes the database entries. The error returns of this
  // function come before the report is touched, so the view on screen and the state still agree
  // after a refusal.
  if (number < 1 || number > Magnetic_Group_Count) {
    error = "Bad Magnetic Space Group Number";
    return false;
  }
  const std::string setting = korv::fixed_text(setting_field, 180);
  // Once the unit is open, every way out has to close it, as the return for a bad setting does
  // below.
  if (korv::io::open_unit_memory(listing_unit) != korv::io::io_ok) {
    error = "No room for the listing of the group";
    return false;
  }
  const std::optional<std::string_view> description =
      og ? std::optional<std::string_view>("OG") : std::optional<std::string_view>();
  int status = korv::io::io_ok;
  // Compares the first 11 characters with the identity setting, which needs no matrix or origin.
  // Any other spelling is parsed by get_transf and passed on as a transformation.
  if (setting.compare(0, 11, "a,b,c;0,0,0") == 0) {
    status = korv::write_magnetic_data(number, listing_unit, nullptr, nullptr, std::nullopt, description);
  } else {
    korv::Mat3f m{};
    korv::Vec3f origin{};
    korv::String_Error_Flag = false;
    korv::get_transf(setting, m, origin);
    if (korv::String_Error_Flag) {
      error = trim(korv::String_Error_Message);
      korv::io::close_unit(listing_unit);
      return false;
    }
    status = korv::write_magnetic_data(number, listing_unit, &m, &origin, true, description);
  }
  // The listing is taken out before the unit is closed.
  const std::string listing = korv::io::memory_contents(listing_unit);
  korv::io::close_unit(listing_unit);
  if (status != korv::io::io_ok && korv::MagDatabase_Error_Flag) {
    error = trim(korv::MagDatabase_Error_Message);
    return false;
  }
  // Show_Full_Group_Info: the entry's BNS number as stored, then every line
  // of the listing, empty lines kept.
  const std::string label = korv::MagDatabase_Loaded ? korv::fixed_text(korv::Magnetic_Groups(number).bns_label, 12)
                                                     : std::string(12, ' ');
  s.report = std::string(crlf) + " Full information on Magnetic Space Group: " + label + crlf;
  Append_Line(s.report, " " + std::string(49, '='));
  s.report += crlf;
  std::size_t start = 0;
  while (start < listing.size()) {
    // A last line without a newline runs to the end of the text, and a final newline adds no empty
    // line: a, newline, newline, b, newline gives a, an empty line and b.
    std::size_t end = listing.find('\n', start);
    if (end == std::string::npos) end = listing.size();
    Append_Line(s.report, korv::fixed_text(std::string_view(listing).substr(start, end - start), 180));
    start = end + 1;
  }
  trim_report(s.report);
  Append_Report_To_File(s);
  return true;
}

void List_Family_Groups(std::string& report, std::string_view text, bool og) {
  const std::string name = trim(text);
  list_title(report, (og ? " List of the OG Family of Magnetic Space Group: " : " List of the BNS Family of Magnetic Space Group: ") + name, 56);
  if (!database_ready()) {
    trim_report(report);
    return;
  }
  // The family number: the text read as an integer, else the first entry
  // whose symbol is exactly the text.
  int family = 0;
  bool found = false;
  {
    // Free format: leading blanks skipped, the first item up to a blank or comma.
    const std::size_t from = std::min(name.size(), name.find_first_not_of(' '));
    // For blank text, from equals the length and the item is empty, which the tests below treat as
    // no number.
    std::string first = name.substr(from, name.find_first_of(" ,", from) - from);
    char* end = nullptr;
    const long v = first.empty() ? 0 : std::strtol(first.c_str(), &end, 10);
    // The whole item must be a number: "14" and "14,3" give family 14, while "2.6" stops at the
    // point and is looked up as a symbol.
    if (!first.empty() && end && *end == '\0') {
      family = static_cast<int>(v);
      found = true;
    }
  }
  // Skipped when a number was read. The comparison is exact, upper and lower case included, and
  // the first match decides the family.
  for (int g = 1; g <= Magnetic_Group_Count && !found; ++g) {
    const korv::Magnetic_Group_Entry_Type& e = korv::Magnetic_Groups(g);
    if (trim(og ? e.og_symbol : e.bns_symbol) == name) {
      family = og ? e.og_num(1) : e.bns_num(1);
      found = true;
    }
  }
  if (found) {
    int k = 0;
    for (int g = 1; g <= Magnetic_Group_Count; ++g) {
      const korv::Magnetic_Group_Entry_Type& e = korv::Magnetic_Groups(g);
      // The first part of the entry's BNS or OG number is its family, so a symbol found above
      // brings in all entries that share it.
      if ((og ? e.og_num(1) : e.bns_num(1)) != family) continue;
      Append_Line(report, entry_line(++k, " -> Group Number: ", g, "    Type:"));
      append_transformation(report, g);
    }
  }
  trim_report(report);
}

void List_Magnetic_Groups(std::string& report, int system, int type_choice) {
  const System_Range& sys = systems[std::clamp(system, 1, 7) - 1];
  // The first radio button means all types, so choice 1 becomes 0 and choice 5 becomes type 4.
  // Choices out of range are moved to the nearest valid one.
  const int b = std::clamp(type_choice, 1, 5) - 1;
  const std::string name = korv::fixed_text(sys.name, 12);
  if (b != 0)
    list_title(report, " List of Magnetic Space Group of type: " + i_w(b, 1) + " for Crystal System: " + name, 71);
  else
    list_title(report, " List of Magnetic Space Group of all types for Crystal System: " + name, 71);
  if (database_ready()) {
    int k = 0;
    for (int g = sys.first; g <= sys.last; ++g) {
      if (b != 0 && korv::Magnetic_Groups(g).group_type != b) continue;
      Append_Line(report, entry_line(++k, " -> Number: ", g, "  Type:"));
      append_transformation(report, g);
    }
  }
  trim_report(report);
}

bool Show_Magnetic_Orbit(Helixgrp_State& s, std::string_view field) {
  float v[6];
  // Without six numbers it returns before the report changes, and the caller shows the refusal.
  if (!Read_Free_Numbers(korv::fixed_text(field, 190), v, 6)) return false;
  const korv::Vec3f x{{v[0], v[1], v[2]}};
  korv::Vec3f moment{{v[3], v[4], v[5]}};
  korv::Vec3f codes{{1.0f, 2.0f, 3.0f}};
  int counter = 1;
  const korv::Magnetic_Space_Group_Type& g = s.current;
  int n = 0;
  korv::Array2<float> positions(3, orbit_capacity, 0.0f), moments(3, orbit_capacity, 0.0f);
  // Without operators no orbit is computed; n stays 0 and the report is the title alone.
  if (g.multiplicity > 0) {
    korv::Get_Magnetic_Moment_Codes(x, moment, g, counter, codes);
    korv::Get_Magnetic_Orbit(x, moment, g, n, positions, moments);
  }
  s.report = std::string(crlf) + "  Equivalent positions and moments of the atom provided in Orbit of an Atom" + crlf;
  trim_report(s.report);
  s.report += "  " + std::string(73, '=') + crlf + crlf;
  // I3 ": " 3F10.6 "  M= " 3F10.6: 70 characters, asterisks in a field too narrow
  for (int i = 1; i <= std::min(n, orbit_capacity); ++i)
    Append_Line(s.report, korv::io::fmt("(i3)", i) + ": " +
                              korv::io::fmt("(3f10.6)", positions(1, i), positions(2, i), positions(3, i)) + "  M= " +
                              korv::io::fmt("(3f10.6)", moments(1, i), moments(2, i), moments(3, i)));
  trim_report(s.report);
  Append_Report_To_File(s);
  return true;
}

}  // namespace helixgrp
