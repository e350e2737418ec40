#include "gsymmodes_smb.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "gsymmodes_irreps_block.h"
#include "korv_io_replace.h"
#include "korv_io_units.h"
#include "korv_kept_lines.h"
#include "korv_string_utilities_numbers.h"

namespace gsymmodes {

Smb_Data_Type Smb_Data;

namespace {

std::string trim(const std::string& s) {
  const size_t a = s.find_first_not_of(" \t\r");
  if (a == std::string::npos) return {};
  const size_t b = s.find_last_not_of(" \t\r");
  return s.substr(a, b - a + 1);
}

std::string upper(std::string s) {
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

std::vector<std::string> words_of(const std::string& s) {
  std::vector<std::string> w;
  std::istringstream in(s);
  for (std::string t; in >> t;) w.push_back(t);
  return w;
}

// The finite numbers among the words from `from` on (a value too large for
// symmodes is the program's to refuse, when it runs).
std::vector<float> numbers_of(const std::vector<std::string>& w, size_t from) {
  std::vector<float> v;
  for (size_t i = from; i < w.size(); ++i) {
    char* end = nullptr;
    const float x = std::strtof(w[i].c_str(), &end);
    if (end != w[i].c_str() && *end == '\0' && std::isfinite(x)) v.push_back(x);
  }
  return v;
}

std::string fixed(const char* format, double x) {
  char buf[32];
  std::snprintf(buf, sizeof buf, format, x);
  return buf;
}

}  // namespace

void Clear_Input_Data() {
  Smb_Data_Type& d = Smb_Data;
  d.error = false;
  d.title.clear();
  d.space_group.clear();
  d.zone_label = "  ";
  d.k = korv::Vec3f{};
  d.working_directory.clear();
  d.code.clear();
  d.file_stem.clear();
  d.polar = 1;
  d.in_cell = false;
  d.atoms.clear();
  d.source_path.clear();
  d.source_lines.clear();
}

bool Read_Text_Lines(const std::string& path, std::vector<std::string>& lines) {
  lines.clear();
  // Within the limits of the suite's line reader; a device is refused
  // before it is opened.
  std::istringstream in;
  if (korv::io::open_text_stream(path, in) != korv::io::io_ok) return false;
  for (std::string l; std::getline(in, l);) lines.push_back(l);
  return true;
}

namespace {

// The parts of a line as the reader sees them.
struct Smb_Line {
  std::string line, key;
  std::vector<std::string> w;
  std::string rest;
};

Smb_Line smb_line(const std::string& raw) {
  Smb_Line l;
  l.line = trim(raw);
  l.key = upper(l.line.substr(0, std::min<size_t>(4, l.line.size())));
  l.w = words_of(l.line);
  l.rest = l.w.empty() ? std::string() : trim(l.line.substr(l.w[0].size()));
  return l;
}

bool is_group_line(const Smb_Line& l) { return l.key == "SPGR" || (!l.w.empty() && upper(l.w[0]) == "GEN"); }

// An ATOM line the reader takes: a label, a name, then exactly three numbers
// before the first word that is none (a comment may follow them).
bool atom_of(const Smb_Line& l, Smb_Atom& a) {
  if (l.key != "ATOM" || l.w.size() < 3) return false;
  std::string rest = l.line;
  for (int k = 0; k < 3; ++k) korv::cutst(rest);
  korv::Array1<float> v(4, 0.0f);
  korv::Array1<int> iv(4, 0);
  int count = 0;
  korv::GETNUM(rest, v, iv, count);
  if (count != 3) return false;
  a = Smb_Atom{l.w[1], korv::Vec3f{{v(1), v(2), v(3)}}};
  return true;
}

// The sublattice lines: "SUBL name count", then up to count "At x y z"
// lines; the number of lines taken (0 when the line is none).
size_t sublattice_of(const std::vector<std::string>& lines, size_t i, std::vector<Smb_Atom>& atoms) {
  const Smb_Line l = smb_line(lines[i]);
  if (l.key != "SUBL" || l.w.size() < 3) return 0;
  const int count = std::atoi(l.w[2].c_str());
  size_t taken = 1;
  for (int n = 1; n <= count && i + taken < lines.size(); ++n) {
    const std::string& at = lines[i + taken];
    const std::vector<float> v =
        numbers_of(words_of(at.size() > 4 ? at.substr(4) : std::string()), 0);
    if (v.size() < 3) break;
    atoms.push_back(Smb_Atom{l.w[1] + "_" + std::to_string(n), korv::Vec3f{{v[0], v[1], v[2]}}});
    ++taken;
  }
  return taken;
}

void read_smb_lines(const std::vector<std::string>& lines, Smb_Data_Type& d) {
  d.full_irreps = false;
  d.extended = false;
  d.short_output = true;  // on after every read, whatever the file says
  d.atoms.clear();
  for (size_t i = 0; i < lines.size(); ++i) {
    const Smb_Line l = smb_line(lines[i]);
    const std::vector<std::string>& w = l.w;
    if (l.key == "TITL") {
      d.title = l.rest;
    } else if (is_group_line(l)) {
      d.space_group = l.rest;
    } else if (l.key == "FULL") {
      d.full_irreps = true;
    } else if (l.key == "EXTE") {
      d.extended = true;
    } else if (l.key == "KVEC") {
      // The label is the last word; the three numbers before it are k.
      if (w.size() >= 2) {
        const std::vector<std::string> between(w.begin() + 1, w.end() - 1);
        const std::vector<float> v = numbers_of(between, 0);
        if (v.size() == 3 && between.size() == 3 && numbers_of({w.back()}, 0).empty()) {
          d.k = korv::Vec3f{{v[0], v[1], v[2]}};
          d.zone_label = w.back();
        }
      }
    } else if (l.key == "BASI") {
      // the options as written: symmodes reads "axial" as no option
      d.polar = l.line.find("AXIAL") != std::string::npos ? 0 : 1;
      d.in_cell = l.line.find("CEL") != std::string::npos;
    } else if (l.key == "ATOM") {
      Smb_Atom a;
      if (atom_of(l, a)) d.atoms.push_back(a);
    } else if (l.key == "SUBL") {
      if (w.size() >= 3) {
        d.sublattices = true;
        i += sublattice_of(lines, i, d.atoms) - 1;
      }
    }
  }
}

// The form's fields in the order of the file; the atoms are one field each
// (kind Atom, index the atom's), or all one field with sublattices.
enum Field_Kind { Title, Short, Group, Irreps, Kvec, Basis, Atom };
struct Field_Key {
  int kind = -1;  // -1: a line of no field
  size_t index = 0;
  bool operator==(const Field_Key&) const = default;
};
struct Field_Lines {
  Field_Key key;
  std::vector<std::string> lines;
};

const char* number_format(Smb_Number kind) { return kind == Smb_Number::K ? "%8.4f" : "%9.5f"; }

std::string xyz_text(const korv::Vec3f& x) {
  const char* f = number_format(Smb_Number::Coordinate);
  return fixed(f, x(1)) + fixed(f, x(2)) + fixed(f, x(3));
}

// A label in its 4-character field (a longer one whole).
std::string label4(std::string l) {
  if (l.size() < 4) l.resize(4, ' ');
  return l;
}

// The lines of every field of d; the irreps block only when with_irreps.
std::vector<Field_Lines> field_lines(const Smb_Data_Type& d, bool sublattices, bool with_irreps, bool& table_loaded,
                                     std::string* problem = nullptr) {
  std::vector<Field_Lines> out;
  auto add = [&out](int kind, size_t index, std::vector<std::string> lines) {
    out.push_back(Field_Lines{Field_Key{kind, index}, std::move(lines)});
  };
  add(Title, 0, {"TITLE " + trim(d.title)});
  add(Short, 0, d.short_output ? std::vector<std::string>{"SHORT_OUTPUT"} : std::vector<std::string>{});
  const std::string group = trim(d.space_group);
  add(Group, 0, {group.find(',') != std::string::npos ? "GEN  " + group : "SPGR  " + group});
  std::vector<std::string> block;
  if (with_irreps && (d.full_irreps || d.extended)) {
    constexpr int unit = 97;
    korv::io::open_unit_memory(unit);
    bool written = false;
    const std::string dir = d.suite_directory.empty() ? std::string() : d.suite_directory + d.separator;
    std::string why;
    if (d.full_irreps)
      Write_Irreps_Block(unit, dir, group, d.k, table_loaded, written, std::nullopt, &why);
    else
      Write_Irreps_Block(unit, dir, group, d.k, table_loaded, written, "Extended_Little_Group", &why);
    if (!written && problem != nullptr) *problem = why;
    std::istringstream text(korv::io::memory_contents(unit));
    korv::io::close_unit(unit);
    // Without the table the file gets the warning line in place of the
    // block (the box says why).
    if (written)
      for (std::string l; std::getline(text, l);) block.push_back(l);
    else
      block.push_back("! Warning! The writing of the Irreps from the database PIR_data failed! ");
  }
  add(Irreps, 0, block);
  std::string kvec = "KVEC ";
  for (int i = 1; i <= 3; ++i) kvec += fixed(number_format(Smb_Number::K), d.k(i));
  const std::string label = trim(d.zone_label);
  // the zone label in its 2-character field (a longer one whole)
  std::string zone = label;
  if (zone.size() < 2) zone.resize(2, ' ');
  add(Kvec, 0, {kvec + " " + zone});
  add(Basis, 0, {std::string("BASIR") + (d.polar == 0 ? " AXIAL" : "") + (d.in_cell ? " CEL" : "")});
  if (!sublattices) {
    for (size_t a = 0; a < d.atoms.size(); ++a) {
      const Smb_Atom& at = d.atoms[a];
      add(Atom, a, {"ATOM " + label4(at.label) + " " + label4(at.label) + xyz_text(at.x)});
    }
    return out;
  }
  // Consecutive atoms whose labels share the part before the first "_".
  std::vector<std::string> lines;
  size_t i = 0;
  while (i < d.atoms.size()) {
    const std::string name = d.atoms[i].label.substr(0, d.atoms[i].label.find('_'));
    size_t j = i;
    while (j < d.atoms.size() && d.atoms[j].label.substr(0, d.atoms[j].label.find('_')) == name) ++j;
    char count[16];
    std::snprintf(count, sizeof count, "%6d", static_cast<int>(j - i));
    lines.push_back("SUBL " + label4(name) + count);
    for (size_t a = i; a < j; ++a) lines.push_back("At   " + xyz_text(d.atoms[a].x));
    i = j;
  }
  add(Atom, 0, lines);
  return out;
}

bool is_old_warning(const std::string& line) {
  return trim(line).rfind("! Warning! The writing of the Irreps", 0) == 0;
}

// The field of each line of a file, by the reader's rules; lines the reader
// skips belong to none.
std::vector<Field_Key> line_fields(const std::vector<std::string>& lines, bool sublattices) {
  std::vector<Field_Key> key(lines.size());
  size_t atoms = 0;
  bool in_block = false;  // the lines of an irreps block
  for (size_t i = 0; i < lines.size(); ++i) {
    const Smb_Line l = smb_line(lines[i]);
    const std::string u = upper(l.line);
    if (in_block && (u.rfind("SG_SYMM", 0) == 0 || u.rfind("IRREPR", 0) == 0)) {
      key[i] = {Irreps, 0};
      continue;
    }
    in_block = false;
    Smb_Atom a;
    if (l.key == "TITL") {
      key[i] = {Title, 0};
    } else if (l.key == "SHOR") {
      key[i] = {Short, 0};
    } else if (is_group_line(l)) {
      key[i] = {Group, 0};
    } else if (l.key == "FULL" || l.key == "EXTE") {
      key[i] = {Irreps, 0};
      in_block = true;
      // The block's own comment line before it.
      if (i > 0 && key[i - 1].kind < 0 && trim(lines[i - 1]).rfind("! Put the number of operators", 0) == 0)
        key[i - 1] = {Irreps, 0};
    } else if (is_old_warning(l.line)) {
      key[i] = {Irreps, 0};
    } else if (l.key == "KVEC") {
      key[i] = {Kvec, 0};
    } else if (l.key == "BASI") {
      key[i] = {Basis, 0};
    } else if (atom_of(l, a)) {
      key[i] = {Atom, sublattices ? 0 : atoms++};
    } else if (l.key == "SUBL" && l.w.size() >= 3) {
      std::vector<Smb_Atom> ignored;
      const size_t n = sublattice_of(lines, i, ignored);
      for (size_t k = 0; k < n; ++k) key[i + k] = {Atom, 0};
      i += n - 1;
    }
  }
  return key;
}

const std::vector<std::string>* lines_of(const std::vector<Field_Lines>& fields, const Field_Key& key) {
  for (const Field_Lines& f : fields)
    if (f.key == key) return &f.lines;
  return nullptr;
}

// A field as korv::Kept_Lines names it: its lines go together.
korv::Line_Key line_key(const Field_Key& k) {
  if (k.kind < 0) return {};
  return {std::to_string(k.kind) + "." + std::to_string(k.index), korv::Field_Lines::block};
}

}  // namespace

bool Smb_Number_Fits(Smb_Number kind, double v) {
  // The value as the file keeps it (a float), written in its field.
  if (!std::isfinite(v) || std::fabs(v) > 1.0e6) return false;
  const float kept = static_cast<float>(v);
  const std::string text = fixed(number_format(kind), kept);
  return text.size() <= (kind == Smb_Number::K ? 8u : 9u) && text[0] == ' ';
}

std::string Smb_Number_Range(Smb_Number kind) {
  return kind == Smb_Number::K ? "-9.9999 to 99.9999" : "-9.99999 to 99.99999";
}

void Read_Smb_File(const std::vector<std::string>& lines) { read_smb_lines(lines, Smb_Data); }

std::vector<std::string> Smb_File_Lines(bool& table_loaded) {
  std::vector<std::string> out;
  Smb_Data.irreps_problem.clear();
  for (const Field_Lines& f : field_lines(Smb_Data, Smb_Data.sublattices, true, table_loaded, &Smb_Data.irreps_problem))
    out.insert(out.end(), f.lines.begin(), f.lines.end());
  return out;
}

std::vector<std::string> Merged_Smb_Lines(const std::vector<std::string>& base, bool& table_loaded) {
  if (base.empty()) return Smb_File_Lines(table_loaded);
  Smb_Data.irreps_problem.clear();
  const Smb_Data_Type& d = Smb_Data;
  // What the file holds, read as the form reads it.
  Smb_Data_Type was;
  read_smb_lines(base, was);
  bool any_short = false;
  for (const std::string& l : base) any_short = any_short || smb_line(l).key == "SHOR";
  was.short_output = any_short;
  const bool sublattices = was.sublattices || d.sublattices;
  const std::vector<Field_Key> keys = line_fields(base, sublattices);
  bool unused = true;
  const std::vector<Field_Lines> old_fields = field_lines(was, sublattices, false, unused);
  const std::vector<Field_Lines> new_fields = field_lines(d, sublattices, false, unused);
  // The block is written from the table; the file's own is kept only when
  // the table cannot give it and the group, k and kind are the file's
  // (the save would otherwise lose the irreps the file holds).
  const bool block_kept = was.full_irreps == d.full_irreps && was.extended == d.extended &&
                          *lines_of(old_fields, {Group, 0}) == *lines_of(new_fields, {Group, 0}) &&
                          *lines_of(old_fields, {Kvec, 0}) == *lines_of(new_fields, {Kvec, 0});
  korv::Keyed_Text file{base, {}}, now;
  // The file's block as it is kept: without the warning line earlier
  // versions wrote into the file when the table was missing.
  std::vector<std::string> kept_block;
  for (size_t i = 0; i < base.size(); ++i) {
    file.keys.push_back(line_key(keys[i]));
    if (keys[i].kind != Irreps) continue;
    if (!is_old_warning(base[i])) kept_block.push_back(base[i]);
  }
  auto add = [](korv::Keyed_Text& t, const Field_Key& k, const std::vector<std::string>& lines) {
    t.lines.insert(t.lines.end(), lines.begin(), lines.end());
    t.keys.insert(t.keys.end(), lines.size(), line_key(k));
  };
  for (const Field_Lines& f : new_fields) {
    if (f.key.kind != Irreps) {
      add(now, f.key, f.lines);
      continue;
    }
    const std::vector<std::string> table =
        *lines_of(field_lines(d, sublattices, true, table_loaded, &Smb_Data.irreps_problem), {Irreps, 0});
    const bool from_table = !(table.size() == 1 && is_old_warning(table[0]));
    add(now, f.key, !from_table && block_kept && !kept_block.empty() ? kept_block : table);
  }
  // Every field in the writer's order; the user's other lines before the
  // line that followed them in the file.
  return korv::Lines_In_Order(file, now);
}

bool Write_Smb_File(bool& table_loaded, std::string& reason) {
  Smb_Data_Type& d = Smb_Data;
  const std::string name = d.code + ".smb";
  std::vector<std::string> base;
  if (!d.source_path.empty()) {
    // The file itself when it is the one written (it may have been edited
    // since), else the lines it had (a save under another name).
    if (!(korv::io::same_file(name, d.source_path) && korv::io::file_exists(name) && Read_Text_Lines(name, base)))
      base = d.source_lines;
  }
  const std::vector<std::string> lines = Merged_Smb_Lines(base, table_loaded);
  std::string why;
  if (!korv::io::write_file_replacing(name, korv::Lines_Text(lines), why)) {
    reason = "The job was not saved: " + why;
    return false;
  }
  d.source_path = name;
  d.source_lines = lines;
  return true;
}

}  // namespace gsymmodes
