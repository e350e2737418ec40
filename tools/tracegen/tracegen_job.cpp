/*
 * Turns a job into keyword lines and back. Read_Job_File takes the structure through the library's
 * reader, then scans the same lines for the program's own keywords; Job_File_Lines writes the job
 * in a fixed layout, and Saved_Job_File_Lines merges that layout into the text that was read, so
 * the user's other lines survive. That text lives in job.file_lines, which reading fills and a
 * successful save replaces. Keywords count only before the first atom line, and writer, key finder
 * and reader all have to agree on that.
 */
#include "tracegen_job.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <filesystem>
#include <sstream>

#include "korv_file_names.h"
#include "korv_io_format.h"
#include "korv_io_replace.h"
#include "korv_string_utilities_basics.h"
#include "korv_io_units.h"
#include "korv_structure_files.h"

namespace tracegen {

namespace {

namespace io = korv::io;

// Carriage returns go too, so a line from a file with CR LF ends compares like any other. Text of
// blanks alone gives an empty string.
std::string trim(const std::string& s) {
  const size_t a = s.find_first_not_of(" \t\r");
  if (a == std::string::npos) return {};
  return s.substr(a, s.find_last_not_of(" \t\r") - a + 1);
}
std::string ltrim(const std::string& s) {
  const size_t a = s.find_first_not_of(" \t");
  return a == std::string::npos ? std::string() : s.substr(a);
}
// Columns count from 1, so c must be at least 1. A line that ends before column c gives an empty
// string, where a bare substr would throw.
std::string from_column(const std::string& s, size_t c) { return c - 1 < s.size() ? s.substr(c - 1) : std::string(); }
// The numbers of a keyword line from column c up to column 80.
std::string columns(const std::string& s, size_t c) { return from_column(s, c).substr(0, 81 - c); }
bool reals(const std::string& text, size_t n, std::vector<double>& out) {
  std::string t = text;
  for (char& c : t)
    if (c == ',') c = ' ';
  std::istringstream in(t);
  out.clear();
  for (std::string w; out.size() < n && in >> w;) {
    double v = 0;
    if (io::read_list_real(w, v) != io::io_ok) return false;
    out.push_back(v);
  }
  return out.size() == n;
}
std::string f(float v, int w, int d) { return io::fmt("(f" + std::to_string(w) + "." + std::to_string(d) + ")", v); }
// The range keeps 4 decimals, so that a step of 0.025 comes back whole.
std::string pattern_line(const Pattern_Job& j) {
  return "Pattern " + f(j.tth_min, 12, 4) + f(j.step, 12, 4) + f(j.tth_max, 12, 4);
}
std::string instrument_lines(const Pattern_Job& j, int which) {
  switch (which) {
    case 0: return "Lambda " + f(j.lambda, 12, 5);
    // The reader takes the first seven characters as the key, and the field of U starts at column
    // 6. The blanks to the left of the number keep the key whole: 0.02000 uses only 7 of its 15
    // places.
    case 1: return "UVWX " + f(j.u, 15, 5) + f(j.v, 15, 5) + f(j.w, 15, 5) + f(j.x, 15, 5);
    case 2: return pattern_line(j);
    case 3: return "Backgd " + f(j.background, 12, 3);
    default: return "Size_LG " + f(j.lorentzian_size, 10, 2) + f(j.gaussian_size, 10, 2);
  }
}

}  // namespace

void Set_Default_Job(Pattern_Job& job) {
  job = Pattern_Job{};
  // Comes after the reset, because the limit follows from the default range and wavelength.
  job.max_stl = Max_Sin_Theta_Over_Lambda(job);
}

float Max_Sin_Theta_Over_Lambda(const Pattern_Job& job) {
  // Reflections are taken to 10 degrees of 2theta past the end, so that peaks just outside still
  // lend their tails to the pattern; theta stops at 90. With 2theta max 140 and lambda 1.56 this
  // gives sin(75) / 1.56 = 0.6192.
  const double half = std::min(90.0, (10.0 + job.tth_max) / 2.0);
  return static_cast<float>(std::sin(half * M_PI / 180.0) / job.lambda);
}

std::string Code_Of(const std::string& file_name) {
  return std::string(korv::without_extension(trim(file_name)));
}

// The occupations follow the number of positions of each site in the cell: 1 for Sr and Ti, 3 for
// O.
std::vector<std::string> Template_Lines(const Pattern_Job& job) {
  std::vector<std::string> l = {"Title  Powder diffraction pattern calculation for SrTiO3",
                                "Cell     3.900   3.900  3.900   90.0  90.0  90.0", "Spgr  P m -3 m",
                                "Jobtype   neutrons"};
  for (int k = 0; k < 5; ++k) l.push_back(instrument_lines(job, k));
  l.push_back("POWfile " + trim(job.pattern_file));
  l.push_back("Atom   Sr   Sr   0.5000  0.5000  0.5000  0.4400   1.000");
  l.push_back("Atom   Ti   Ti   0.0000  0.0000  0.0000  0.3400   1.000");
  l.push_back("Atom   O    O    0.5000  0.0000  0.0000  0.5300   3.000");
  return l;
}

std::vector<std::string> Job_File_Lines(const Pattern_Job& job, const Job_Structure& s) {
  std::vector<std::string> l;
  l.push_back("Title  " + trim(job.title));
  l.push_back("Cell " + f(s.cell.cell_len(1), 10, 4) + f(s.cell.cell_len(2), 10, 4) + f(s.cell.cell_len(3), 10, 4) +
              f(s.cell.cell_ang(1), 10, 2) + f(s.cell.cell_ang(2), 10, 2) + f(s.cell.cell_ang(3), 10, 2));
  l.push_back("Spgr " + trim(s.group.HM_Symbol.substr(0, 20)));
  l.push_back(job.radiation == 1 ? "Jobtype   Neutrons" : "Jobtype   X-rays");
  for (int k = 0; k < 5; ++k) l.push_back(instrument_lines(job, k));
  if (job.reflection_list) l.push_back("Reflist ");
  if (job.supercell) {
    // The Y or N is needed even when the atoms are not wanted, since the reader passes over a
    // SupCel line that lacks it.
    l.push_back("SupCel " + io::fmt("(3i4)", job.n1, job.n2, job.n3) + (job.atom_list ? "    Y" : "    N"));
    l.push_back("RandomB " + f(job.random_box, 12, 3));
  }
  // no pattern-file line of its own; one the job's file held is written
  // again (in this layout)
  const bool had_powfile = std::any_of(job.file_lines.begin(), job.file_lines.end(), [](const std::string& line) {
    const std::string u = korv::u_case(trim(line));
    return u.substr(0, u.find_first_of(" \t")) == "POWFILE";
  });
  if (had_powfile && !trim(job.pattern_file).empty()) l.push_back("POWfile " + trim(job.pattern_file));
  for (int i = 1; i <= s.atoms.natoms; ++i) {
    const korv::Atom_Type& a = s.atoms.atom(i);
    // the whole label (the reader takes it whole)
    std::string label = trim(a.label);
    // Short labels are padded so that the columns line up; longer ones are kept whole and push the
    // rest of the line to the right.
    if (label.size() < 8) label.resize(8, ' ');
    std::string sym = trim(a.chem_symbol);
    // Set to the right in four places, so "Sr" becomes "  Sr" and stays apart from a label that
    // fills its eight.
    sym = std::string(sym.size() < 4 ? 4 - sym.size() : 0, ' ') + sym;
    l.push_back("Atom " + label + sym + f(a.x(1), 14, 4) + f(a.x(2), 14, 4) + f(a.x(3), 14, 4) + f(a.biso, 12, 4) +
                f(a.occ, 12, 4));
  }
  return l;
}

namespace {

// The reader's key: the first seven characters of the line, upper-cased and
// left-adjusted, trailing blanks ignored.
std::string reader_key(const std::string& line) { return trim(korv::u_case(ltrim(line)).substr(0, 7)); }
// Tests the start of the line only, as the keyword loop in Read_Job_File does.
bool starts_atoms(const std::string& line) { return korv::u_case(ltrim(line)).rfind("ATOM", 0) == 0; }
// These are the keys handled in Read_Job_File. A new keyword has to be added in both places, or
// saving will not see its line as one of the program's.
bool program_keyword(const std::string& key) {
  for (const char* k : {"TITLE", "JOBTYPE", "LAMBDA", "UVWX", "PATTERN", "BACKGD", "SIZE_LG", "REFLIST", "SUPCEL",
                        "RANDOMB", "POWFILE"})
    if (key == k) return true;
  return false;
}

}  // namespace

// Returns one key for each line, in the same order. Comments and unknown lines get a key without a
// name, as does a program keyword after the first atom line, where the reader would not look at
// it.
std::vector<korv::Line_Key> Job_Line_Keys(const std::vector<std::string>& lines) {
  std::vector<korv::Line_Key> keys;
  keys.reserve(lines.size());
  bool atoms = false;  // the program's keywords are read only before the first atom line
  for (const std::string& line : lines) {
    const std::string u = korv::u_case(trim(line));
    const std::string word = u.substr(0, u.find_first_of(" \t"));
    atoms = atoms || starts_atoms(line);
    korv::Line_Key k;
    if (word == "ATOM") {
      k = {word, korv::Field_Lines::repeated};
    } else if (word == "CELL" || word == "SPGR") {
      // Cell and group are recognised anywhere in the file, before or after the atoms.
      k.name = word;
    } else if (!atoms && program_keyword(reader_key(line))) {
      k.name = reader_key(line);
    }
    keys.push_back(std::move(k));
  }
  return keys;
}

std::vector<std::string> Saved_Job_File_Lines(const Pattern_Job& job, const Job_Structure& s) {
  const std::vector<std::string> now = Job_File_Lines(job, s);
  // Nothing to merge with: the job came from a CIF file or was never read, so the plain layout is
  // used.
  if (job.file_lines.empty()) return now;
  // Each field is compared in the file's own text, so that every line the
  // program writes has its layout; the user's comments stay where they were.
  std::vector<std::string> out = korv::Kept_Lines(job.file_lines, job.file_lines, now, Job_Line_Keys);
  // A keyword line of the job that came to stand after the first atom line
  // (after a cell line the file had there) goes before it, where it is read.
  size_t first_atom = std::find_if(out.begin(), out.end(), starts_atoms) - out.begin();
  for (const std::string& line : now) {
    if (starts_atoms(line) || !program_keyword(reader_key(line))) continue;
    if (std::find(out.begin(), out.begin() + static_cast<long>(first_atom), line) != out.begin() + static_cast<long>(first_atom))
      continue;
    const auto late = std::find(out.begin() + static_cast<long>(first_atom), out.end(), line);
    if (late == out.end()) continue;
    // The line taken out lies behind first_atom, so that index stays valid for the insertion.
    // Cell, Atom, Lambda becomes Cell, Lambda, Atom; first_atom then goes from 1 to 2, so it still
    // marks the atom line and further lines keep their order.
    out.erase(late);
    out.insert(out.begin() + static_cast<long>(first_atom), line);
    ++first_atom;
  }
  return out;
}

// why is set only when the write fails; on success it keeps its old text.
bool Write_Lines(const std::string& path, const std::vector<std::string>& lines, std::string& why) {
  std::string reason;
  if (io::write_file_replacing(path, korv::Lines_Text(lines), reason)) return true;
  why = reason;
  return false;
}

bool Save_Job_File(Pattern_Job& job, const Job_Structure& s, std::string& why) {
  const std::vector<std::string> lines = Saved_Job_File_Lines(job, s);
  if (!Write_Lines(trim(job.file_name), lines, why)) return false;
  // The remembered text changes only once the file is written, so after a failed save the next one
  // still merges with what was read.
  job.file_lines = lines;
  job.read_lines = Job_File_Lines(job, s);
  return true;
}

// A keyword missing from the file leaves its field as it was, so the job needs its defaults set
// beforehand. On failure the job and structure may be partly changed.
bool Read_Job_File(Pattern_Job& job, Job_Structure& s, std::string& message) {
  std::string name = trim(job.file_name);
  std::error_code ec;
  // Cleared before anything can fail, so a later save cannot merge with the text of another file.
  job.file_lines.clear();
  job.read_lines.clear();
  if (korv::has_extension(name)) {
    const std::string ext = korv::l_case(std::string(korv::extension_of(name, false).substr(0, 3)));
    if (ext == "cif") job.file_type = "CIF";
    else if (ext == "klf") job.file_type = "KLF";
    else {
      message = "Extention file unknown!";
      return false;
    }
  } else if (std::filesystem::is_regular_file(name + ".cif", ec)) {
    name += ".cif";
    job.file_type = "CIF";
  } else if (std::filesystem::is_regular_file(name + ".klf", ec)) {
    name += ".klf";
    job.file_type = "KLF";
  } else {
    message = "Extention file unknown! The file " + name + ".cif (or " + name + ".klf) does not exist";
    return false;
  }
  job.file_name = name;
  if (!std::filesystem::exists(name, ec)) {
    message = "The file " + name + " does not exist";
    return false;
  }
  korv::File_Lines_Type lines;
  korv::Read_Structure_File(name, s.cell, s.group, s.atoms, job.file_type == "CIF" ? "cif" : "klf", std::nullopt,
                            nullptr, &lines);
  if (korv::StructFiles_Error_Flag) {
    message = trim(korv::StructFiles_Error_Message).substr(0, 150);
    return false;
  }
  // A CIF file has none of these keywords, so its job keeps the pattern settings it came with.
  if (job.file_type == "KLF") {
    for (int i = 1; i <= lines.nlines; ++i) {
      // Leading blanks are removed first, so an indented line has its columns counted from the
      // keyword. raw keeps the case for titles and file names; u serves the key and the numbers.
      const std::string raw = ltrim(lines.line(i));
      const std::string u = korv::u_case(raw);
      const std::string key = trim(u.substr(0, 7));
      if (u.rfind("ATOM", 0) == 0) break;
      std::vector<double> v;
      if (key == "TITLE") {
        job.title = trim(from_column(raw, 6)).substr(0, 140);
      } else if (key == "JOBTYPE") {
        const std::string t = trim(from_column(raw, 8));
        // Anything that does not begin with N, an empty type included, means X-rays.
        job.radiation = !t.empty() && (t[0] == 'N' || t[0] == 'n') ? 1 : 0;
      } else if (key == "LAMBDA") {
        job.lambda = reals(columns(u, 7), 1, v) ? static_cast<float>(v[0]) : 1.56f;
      } else if (key == "UVWX") {
        // The four values are taken together or not at all: one unreadable number puts the
        // defaults in for the whole line, without an error. The other numeric keywords fall back
        // in the same way.
        if (reals(columns(u, 7), 4, v)) {
          job.u = static_cast<float>(v[0]), job.v = static_cast<float>(v[1]);
          job.w = static_cast<float>(v[2]), job.x = static_cast<float>(v[3]);
        } else {
          job.u = 0.02f, job.v = -0.02f, job.w = 0.12f, job.x = 0.0015f;
        }
      } else if (key == "PATTERN") {
        if (reals(columns(u, 8), 3, v)) {
          job.tth_min = static_cast<float>(v[0]), job.step = static_cast<float>(v[1]);
          job.tth_max = static_cast<float>(v[2]);
        } else {
          job.tth_min = 1.0f, job.step = 0.05f, job.tth_max = 140.0f;
        }
      } else if (key == "BACKGD") {
        job.background = reals(columns(u, 7), 1, v) ? static_cast<float>(v[0]) : 20.0f;
      } else if (key == "SIZE_LG") {
        if (reals(columns(u, 8), 2, v)) {
          job.lorentzian_size = static_cast<float>(v[0]), job.gaussian_size = static_cast<float>(v[1]);
        } else {
          job.lorentzian_size = job.gaussian_size = 4900.0f;
        }
      } else if (key == "REFLIST") {
        job.reflection_list = true;
      } else if (key == "SUPCEL") {
        std::istringstream in(columns(u, 7));
        std::string a, b, c, flag;
        int n1 = 0, n2 = 0, n3 = 0;
        // Nothing is stored until three integers and the flag have been found, so an incomplete
        // line leaves the supercell settings alone.
        if (in >> a >> b >> c >> flag && io::read_list_int(a, n1) == io::io_ok && io::read_list_int(b, n2) == io::io_ok &&
            io::read_list_int(c, n3) == io::io_ok) {
          job.supercell = true;
          job.n1 = n1, job.n2 = n2, job.n3 = n3;
          if (flag[0] == 'Y') job.atom_list = true;
        }
      } else if (key == "RANDOMB") {
        job.random_box = reals(columns(u, 8), 1, v) ? static_cast<float>(v[0]) : 0.5f;
      } else if (key == "POWFILE") {
        job.pattern_file = trim(from_column(raw, 8)).substr(0, 80);
        if (job.pattern_file.empty()) job.pattern_file = trim(job.file_code) + "_tracegen.dat";
      }
    }
  }
  // Has to follow the keywords, as Lambda and Pattern both change the result.
  job.max_stl = Max_Sin_Theta_Over_Lambda(job);
  if (job.file_type == "KLF") {
    // The whole file is kept, atoms and comments included, less the blanks and carriage returns at
    // line ends. For a CIF file it stays empty, which makes a save write the full layout.
    for (int i = 1; i <= lines.nlines; ++i) {
      std::string l = lines.line(i);
      while (!l.empty() && (l.back() == ' ' || l.back() == '\r')) l.pop_back();
      job.file_lines.push_back(std::move(l));
    }
    job.read_lines = Job_File_Lines(job, s);
  }
  return true;
}

}  // namespace tracegen
