#include "densiview_input.h"

#include <algorithm>
#include <cmath>

#include "fourier_job.h"
#include "fourier_text.h"
#include "korv_io_format.h"
#include "korv_io_replace.h"
#include "korv_io_units.h"
#include "korv_kept_lines.h"
#include "korv_string_utilities.h"

namespace densiview {

namespace {

using fourier::Left_Adjusted;
using fourier::Lower;
using fourier::Take_Word;

std::string Trimmed(std::string_view s) { return std::string(korv::trimmed(Left_Adjusted(s))); }

std::string Key4(std::string_view word) {
  std::string k = Lower(word.substr(0, std::min<size_t>(4, word.size())));
  k.resize(4, ' ');
  return k;
}

const char* const Synthesis_Lines[6] = {" Fourier fobs", " Fourier fcalc", " Fourier difference",
                                       " Fourier patterson fosq", " Fourier patterson fcsq", " Fourier aabb"};

}  // namespace

void Reset_Edit_Job(Edit_Job& job) {
  const std::string title = job.title;
  job = Edit_Job{};
  job.title = title;
}

Edit_Job Edited_Job(const Edit_Job& job, const Edit_Job& shown, const Edit_Job& read) {
  Edit_Job out = read;
  auto keep = [&](auto Edit_Job::*field) {
    if (read.*field == shown.*field) out.*field = job.*field;
  };
  keep(&Edit_Job::title);
  keep(&Edit_Job::spg_symbol);
  keep(&Edit_Job::atom_file);
  keep(&Edit_Job::synthesis_type);
  keep(&Edit_Job::f000);
  keep(&Edit_Job::scale);
  keep(&Edit_Job::grid);
  keep(&Edit_Job::reflection_file);
  keep(&Edit_Job::columns);
  keep(&Edit_Job::smin);
  keep(&Edit_Job::smax);
  keep(&Edit_Job::sigma_factor);
  keep(&Edit_Job::n_peaks);
  keep(&Edit_Job::peak_search);
  keep(&Edit_Job::list_option);
  keep(&Edit_Job::bin_mark);
  for (int i = 1; i <= 6; ++i)
    if (read.cell(i) == shown.cell(i)) out.cell(i) = job.cell(i);
  for (int i = 1; i <= 3; ++i)
    if (read.dist_limits(i) == shown.dist_limits(i)) out.dist_limits(i) = job.dist_limits(i);
  // The same atoms: each keeps what it had of its own, but for the values
  // changed in its row.
  const int n = read.atoms.natoms;
  if (n == shown.atoms.natoms && n == job.atoms.natoms) {
    out.atoms = job.atoms;
    for (int i = 1; i <= n; ++i) {
      const korv::Atom_Type &r = read.atoms.atom(i), &s = shown.atoms.atom(i);
      korv::Atom_Type& o = out.atoms.atom(i);
      if (r.label != s.label) o.label = r.label;
      for (int k = 1; k <= 3; ++k)
        if (r.x(k) != s.x(k)) o.x(k) = r.x(k);
      if (r.occ != s.occ) o.occ = r.occ;
      if (r.biso != s.biso) o.biso = r.biso;
    }
  }
  return out;
}

std::string Column_Text(const korv::Vec<int, 9>& columns) {
  static const char* const code[9] = {"h", "k", "l", "fo", "fc", "sf", "ph", "a", "b"};
  std::string t;
  for (int i = 1; i <= 9; ++i)
    for (int item = 1; item <= 9; ++item)
      if (columns(item) == i) t += std::string(code[item - 1]) + " ";
  if (t.empty()) return "h k l fo fc phase";
  t.pop_back();
  return t;
}

namespace {

// The directives the editor writes, in the order it writes them; the atoms
// are one field each (the index the atom's).  A line of no field (-1): a
// comment, a blank line, a directive the editor does not edit.
enum Field_Kind { F_Title, F_Cell, F_Spgr, F_Atom_File, F_Atom, F_Four, F_Tran, F_Grid, F_F000, F_Srange, F_Sigma,
                  F_Fou, F_Bin, F_Form, F_List_Atom, F_List_Dist, F_Scan, F_Kept, F_End };
struct Field_Key {
  int kind = -1;
  size_t index = 0;
  bool operator==(const Field_Key&) const = default;
  bool operator<(const Field_Key& o) const { return kind != o.kind ? kind < o.kind : index < o.index; }
};
struct Keyed_Line {
  Field_Key key;
  std::string text;
};

// The lines the editor writes for the job, each with its field.
std::vector<Keyed_Line> Keyed_Lines(const Edit_Job& job) {
  using korv::io::fmt;
  std::vector<Keyed_Line> l;
  auto put = [&l](int kind, std::string text, size_t index = 0) { l.push_back({{kind, index}, std::move(text)}); };
  auto note = [&l](std::string text) { l.push_back({{}, std::move(text)}); };
  note(" !---- Title ----!");
  put(F_Title, " Title  " + Trimmed(job.title));
  note(" ");
  note(" !---- Cell Parameters ----!");
  put(F_Cell, fmt("(a,3f8.4,3f8.2)", " Cell ", job.cell(1), job.cell(2), job.cell(3), job.cell(4), job.cell(5),
                  job.cell(6)));
  note(" ");
  note(" !---- Space Group ----!");
  put(F_Spgr, " Spgr " + Trimmed(job.spg_symbol));
  note(" ");
  if (!Trimmed(job.atom_file).empty()) {
    note(" !---- Atoms file ----!");
    put(F_Atom_File, " File atom " + Trimmed(job.atom_file));
    note(" ");
  } else if (job.atoms.natoms > 0) {
    note(" !---- Atoms list ----!");
    for (int i = 1; i <= job.atoms.natoms; ++i) {
      const korv::Atom_Type& a = job.atoms.atom(i);
      std::string label = Trimmed(a.label).substr(0, 4);
      label.resize(4, ' ');
      if (a.occ > 0.0f)
        put(F_Atom, fmt("(a5,2x,a4,3f8.4,f8.3)", " Atom", label, a.x(1), a.x(2), a.x(3), a.occ), size_t(i - 1));
      else
        put(F_Atom, fmt("(a5,2x,a4,3f8.4)", " Atom", label, a.x(1), a.x(2), a.x(3)), size_t(i - 1));
    }
    note(" ");
  }
  note(" !---- Fourier Calculations ----!");
  std::string type = Synthesis_Lines[std::clamp(job.synthesis_type, 1, 6) - 1];
  if (job.synthesis_type == 1) {
    if (job.signed_f) type += " msf";
    if (job.sf_list) type += " sflist";
    if (job.mem) type += " mem " + Trimmed(job.mem_file);
  }
  put(F_Four, type);
  if (job.tran_given) {
    put(F_Tran, " Tran matr");
    for (int i = 1; i <= 3; ++i) put(F_Tran, fmt("(3f12.6)", job.tran(i, 1), job.tran(i, 2), job.tran(i, 3)));
  }
  if (job.grid(1) > 0 && job.grid(2) > 0 && job.grid(3) > 0)
    put(F_Grid, fmt("(a,3i4)", " Grid ", job.grid(1), job.grid(2), job.grid(3)));
  put(F_F000, fmt("(a,2f10.4)", " F000 ", job.f000, job.scale));
  if (std::fabs(job.smin) > 1e-4f || std::fabs(job.smax) > 1e-4f)
    put(F_Srange, fmt("(a,2f10.4)", " Reflec Srange ", job.smin, job.smax));
  if (std::fabs(job.sigma_factor) > 1e-4f) put(F_Sigma, fmt("(a,f10.4)", " Reflec Sigma ", job.sigma_factor));
  note(" ");
  note(" !---- Files Information ----!");
  if (!Trimmed(job.reflection_file).empty()) put(F_Fou, " File fou " + Trimmed(job.reflection_file));
  put(F_Bin, Trimmed(job.bin_file).empty() ? " File bin " : " File bin " + Trimmed(job.bin_file));
  put(F_Form, " Form " + Column_Text(job.columns));
  note(" ");
  if (job.list_option >= 1 && job.list_option <= 3) {
    note(" !---- Additional List ----!");
    if (job.list_option != 2) put(F_List_Atom, " List atom");
    if (job.list_option != 1)
      put(F_List_Dist, fmt("(a,3f7.3)", " List dist ", job.dist_limits(1), job.dist_limits(2), job.dist_limits(3)));
    note(" ");
  }
  if (job.n_peaks != 0) {
    note(" !---- Search Peaks ----!");
    put(F_Scan, fmt("(a,i6)", " Scan ", job.n_peaks));
    note(" ");
  }
  if (!job.kept_lines.empty()) {
    for (size_t k = 0; k < job.kept_lines.size(); ++k) put(F_Kept, " " + job.kept_lines[k], k);
    note(" ");
  }
  note(" !---- End of Directives ----!");
  put(F_End, " End ");
  return l;
}

// False (message set) when a line is longer than the console reader reads
// (a file name may make its line longer, and the title has 80 characters
// after its keyword: the readers take them whole).
bool Lines_Fit(const std::vector<std::string>& lines, std::string& message) {
  for (const std::string& line : lines)
    if (line.size() > static_cast<size_t>(Control_Columns) && line.rfind(" File ", 0) != 0 &&
        line.rfind(" Fourier ", 0) != 0 && line.rfind(" Title ", 0) != 0) {
      message = "Line longer than 80 characters in the input file:" + line;
      return false;
    }
  return true;
}

}  // namespace

bool Fourier_Input_Lines(const Edit_Job& job, std::vector<std::string>& out, std::string& message) {
  std::vector<std::string> l;
  for (const Keyed_Line& k : Keyed_Lines(job)) l.push_back(k.text);
  if (!Lines_Fit(l, message)) return false;
  out = std::move(l);
  return true;
}

namespace {

// One directive, line i of lines (the rows of a matrix after it taken
// too, i then on the last one); field: the field the lines give.  False
// ends the reading with the error flag.
bool Directive(Edit_Job& job, const std::vector<std::string>& lines, size_t& i, Field_Key& field, bool& end) {
  const std::string line = Left_Adjusted(lines[i]);
  std::string rest = line;
  const std::string key = Key4(Take_Word(rest));
  fourier::Numbers n;
  field = {};
  if (key == "titl") {
    field = {F_Title, 0};
    job.title = rest.empty() ? " !****  Fourier Maps Calculations Program ****!" : Trimmed(rest);
  } else if (key == "cell") {
    field = {F_Cell, 0};
    if (fourier::Read_Numbers(rest, n) == 6)
      for (int i = 1; i <= 6; ++i) job.cell(i) = n.value(i);
  } else if (key == "f000") {
    field = {F_F000, 0};
    const int c = fourier::Read_Numbers(rest, n);
    if (c == 0) job.f000 = 0.0f;
    if (c >= 1 && c <= 2) job.f000 = n.value(1);
    if (c == 2) job.scale = n.value(2);
  } else if (key == "spgr") {
    field = {F_Spgr, 0};
    job.spg_symbol = Trimmed(rest);
  } else if (key == "atom") {
    std::string label = Take_Word(rest);
    if (label.empty() || fourier::Is_Number_Word(label)) return false;
    const int c = fourier::Read_Numbers(rest, n);
    if (c < 3) return false;
    label = label.substr(0, 4);
    fourier::Append_Read_Atom(job.atoms, label, korv::Vec3f{{n.value(1), n.value(2), n.value(3)}},
                              c == 4 ? n.value(4) : 0.0f);
    field = {F_Atom, size_t(job.atoms.natoms - 1)};
  } else if (key == "four") {
    field = {F_Four, 0};
    const std::string kind = Key4(Take_Word(rest));
    if (kind == "fobs") {
      job.synthesis_type = 1;
      job.signed_f = job.sf_list = job.mem = false;
      job.mem_file.clear();
      std::string_view words = rest;
      while (!words.empty()) {
        const std::string w = Lower(fourier::Next_Word(words));
        if (w == "msf") job.signed_f = true;
        if (w == "sflist") job.sf_list = true;
        if (w == "mem") {
          job.mem = true;
          job.mem_file = fourier::File_Name_Of(Left_Adjusted(words));
          break;
        }
      }
    } else if (kind == "fcal") {
      job.synthesis_type = 2;
    } else if (kind == "diff") {
      job.synthesis_type = 3;
    } else if (kind == "patt") {
      const std::string sub = Key4(Take_Word(rest));
      if (sub == "fosq") job.synthesis_type = 4;
      if (sub == "fcsq") job.synthesis_type = 5;
    } else if (kind == "aabb" || kind == "user") {
      job.synthesis_type = 6;
    }
  } else if (key == "tran") {
    if (Key4(Take_Word(rest)) != "matr") return true;
    const int c = fourier::Read_Numbers(rest, n);
    float m[9] = {};
    int have = 0;
    if (c == 9 || c == 3) {
      for (int i = 0; i < c; ++i) m[i] = n.value(i + 1);
      have = c;
    } else if (c != 0) {
      return true;
    }
    field = {F_Tran, 0};
    while (have < 9) {
      if (i + 1 >= lines.size()) return false;
      const std::string& next = lines[++i];
      fourier::Numbers row;
      if (fourier::Read_Numbers(Left_Adjusted(next), row) != 3) return false;
      for (int i = 0; i < 3; ++i) m[have + i] = row.value(i + 1);
      have += 3;
    }
    for (int i = 1; i <= 3; ++i)
      for (int j = 1; j <= 3; ++j) job.tran(i, j) = m[3 * (i - 1) + (j - 1)];
    job.tran_given = true;
  } else if (key == "refl") {
    const std::string sub = Key4(Take_Word(rest));
    const int c = fourier::Read_Numbers(rest, n);
    if (sub == "sran" || sub == "smax" || sub == "smin") field = {F_Srange, 0};
    if (sub == "sigm") field = {F_Sigma, 0};
    if (sub == "sran") {
      if (c != 2) return false;
      job.smin = std::min(n.value(1), n.value(2));
      job.smax = std::max(n.value(1), n.value(2));
    } else if (sub == "smax" || sub == "smin" || sub == "sigm") {
      if (c != 1) return false;
      (sub == "smax" ? job.smax : sub == "smin" ? job.smin : job.sigma_factor) = n.value(1);
    }
  } else if (key == "grid") {
    field = {F_Grid, 0};
    if (fourier::Read_Numbers(rest, n) != 3) return false;
    job.grid = korv::Vec3i{{n.whole(1), n.whole(2), n.whole(3)}};
  } else if (key == "form") {
    field = {F_Form, 0};
    if (Left_Adjusted(rest).empty()) return false;
    job.columns = {};
    for (int i = 1; i <= 15 && !rest.empty(); ++i) {
      std::string w = Lower(Take_Word(rest)).substr(0, 2);
      w.resize(2, ' ');
      static const char* const code[9] = {"h ", "k ", "l ", "fo", "fc", "sf", "ph", "a ", "b "};
      for (int item = 1; item <= 9; ++item)
        if (w == code[item - 1]) job.columns(item) = i;
    }
  } else if (key == "file") {
    const std::string kind = Lower(Take_Word(rest));
    const std::string name = fourier::File_Name_Of(rest);
    if (kind == "bin") {
      field = {F_Bin, 0};
      job.bin_mark = true;
      if (!name.empty()) job.bin_file = fourier::Code_Dot(name) != std::string::npos ? name : name + ".bin";
    } else if (kind == "fou") {
      field = {F_Fou, 0};
      job.reflection_file = name;
    } else if (Key4(kind) == "atom") {
      field = {F_Atom_File, 0};
      job.atom_file = name;
    }
  } else if (key == "scan") {
    field = {F_Scan, 0};
    if (fourier::Read_Numbers(rest, n) != 1) return false;
    job.n_peaks = n.whole(1);
    job.peak_search = true;
  } else if (key == "list") {
    const std::string sub = Key4(Take_Word(rest));
    if (sub == "atom") {
      field = {F_List_Atom, 0};
      job.list_option = job.list_option >= 2 ? 3 : 1;
    } else if (sub == "dist") {
      field = {F_List_Dist, 0};
      const int c = fourier::Read_Numbers(rest, n);
      if (c == 1 || c > 3) return false;
      job.list_option = (job.list_option == 0 || job.list_option == 2) ? 2 : 3;
      if (c >= 2) {
        job.dist_limits(1) = std::min(n.value(1), n.value(2));
        job.dist_limits(2) = std::max(n.value(1), n.value(2));
        job.dist_limits(3) = c == 3 ? n.value(3) : job.dist_limits(2);
      }
    }
  } else if (key == "end ") {
    field = {F_End, 0};
    end = true;
  } else {
    job.kept_lines.push_back(Trimmed(line));
  }
  return true;
}

// The lines read into job; keys (when given) the field of each line, -1
// for the lines the editor does not edit and those after End.
void Load_Lines(const std::vector<std::string>& lines, Edit_Job& job, std::vector<Field_Key>* keys) {
  Reset_Edit_Job(job);
  if (keys) keys->assign(lines.size(), Field_Key{});
  for (size_t i = 0; i < lines.size(); ++i) {
    const std::string line = Left_Adjusted(lines[i]);
    if (line.empty() || line[0] == '!') continue;
    const size_t first = i;
    Field_Key field;
    bool end = false;
    if (!Directive(job, lines, i, field, end)) {
      job.error = true;
      return;
    }
    if (keys)
      for (size_t k = first; k <= i; ++k) (*keys)[k] = field;
    if (end) break;
  }
}

// The lines of each field.
std::vector<std::string> lines_of(const std::vector<Keyed_Line>& lines, const Field_Key& key) {
  std::vector<std::string> out;
  for (const Keyed_Line& l : lines)
    if (l.key == key) out.push_back(l.text);
  return out;
}

// A field as korv::Kept_Lines names it: its lines go together.
korv::Line_Key line_key(const Field_Key& k) {
  if (k.kind < 0) return {};
  return {std::to_string(k.kind) + "." + std::to_string(k.index), korv::Field_Lines::block};
}

korv::Keyed_Text keyed_text(const std::vector<Keyed_Line>& lines) {
  korv::Keyed_Text t;
  for (const Keyed_Line& l : lines) {
    t.lines.push_back(l.text);
    t.keys.push_back(line_key(l.key));
  }
  return t;
}

}  // namespace

void Load_Fourier_Lines(const std::vector<std::string>& lines, Edit_Job& job) { Load_Lines(lines, job, nullptr); }

void Load_Fourier_Input(Edit_Job& job) {
  korv::io::rewind_unit(fourier::Unit_Control);
  std::vector<std::string> lines;
  for (;;) {
    std::string line;
    const int ios = korv::io::read_line(fourier::Unit_Control, line);
    if (ios == korv::io::io_end) break;
    if (ios != 0) {
      Reset_Edit_Job(job);
      job.error = true;
      job.message = "Reading instructions on Input File";
      return;
    }
    lines.push_back(line);
  }
  Load_Lines(lines, job, nullptr);
}

bool Merged_Fourier_Input_Lines(const Edit_Job& job, const std::vector<std::string>& base,
                                std::vector<std::string>& out, std::string& message) {
  Edit_Job was;
  std::vector<Field_Key> keys;
  Load_Lines(base, was, &keys);
  if (base.empty() || was.error) return Fourier_Input_Lines(job, out, message);
  // The lines the base keeps of itself (unknown directives among them)
  // are not written again from the job.
  was.kept_lines.clear();
  Edit_Job now = job;
  now.kept_lines.clear();
  const std::vector<Keyed_Line> before = Keyed_Lines(was), after = Keyed_Lines(now);
  auto held = [&keys](const Field_Key& k) { return std::find(keys.begin(), keys.end(), k) != keys.end(); };
  // A field the file lacks reads as the editor's default: it is written in
  // only when it changed.  A field it holds that the editor writes no line
  // for, as read or now (a zero grid), stands as the file has it among the
  // fields.
  std::vector<Keyed_Line> read, then;
  for (const Keyed_Line& l : before)
    if (l.key.kind >= 0) read.push_back(l);
  for (const Keyed_Line& l : after)
    if (l.key.kind >= 0) then.push_back(l);
  for (size_t i = 0; i < base.size(); ++i)
    if (keys[i].kind >= 0 && lines_of(before, keys[i]).empty() && lines_of(after, keys[i]).empty()) {
      read.push_back({keys[i], base[i]});
      then.push_back({keys[i], base[i]});
    }
  std::stable_sort(then.begin(), then.end(), [](const Keyed_Line& x, const Keyed_Line& y) { return x.key < y.key; });
  // The lines written anew must fit: those of the changed fields in the
  // file's order, then those of the fields added.
  std::vector<std::string> fresh;
  std::vector<Field_Key> seen;
  auto check = [&](const Field_Key& k) {
    if (k.kind < 0 || std::find(seen.begin(), seen.end(), k) != seen.end()) return;
    seen.push_back(k);
    const std::vector<std::string> lines = lines_of(after, k);
    if (!held(k) || lines_of(before, k) != lines) fresh.insert(fresh.end(), lines.begin(), lines.end());
  };
  for (const Field_Key& k : keys) check(k);
  for (const Keyed_Line& l : after) check(l.key);
  if (!Lines_Fit(fresh, message)) return false;
  korv::Keyed_Text file{base, {}};
  for (const Field_Key& k : keys) file.keys.push_back(line_key(k));
  out = korv::Kept_Lines(file, keyed_text(read), keyed_text(then), korv::New_Fields::after_all_fields_before);
  return true;
}


bool Write_Fourier_Input(const Edit_Job& job, const std::string& file, std::string& message,
                         const std::vector<std::string>& base) {
  std::vector<std::string> lines;
  if (!Merged_Fourier_Input_Lines(job, base, lines, message)) return false;
  std::string reason;
  if (!korv::io::write_file_replacing(file, korv::Lines_Text(lines), reason)) {
    message = "Cannot open the input file: " + reason;
    return false;
  }
  return true;
}

}  // namespace densiview
