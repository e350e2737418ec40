/*
 * Turns an Edit_Job into the text lines of a control file and such lines back into a job. Writing
 * goes from Fourier_Input_Lines through Write_Fourier_Input to the disk. Reading goes from
 * Load_Fourier_Input, which collects the lines of the control unit, through Load_Fourier_Lines to
 * Directive, which takes one directive at a time and fills the job. Both sides rely on the same
 * column codes and synthesis numbers, so a change on one side needs its match on the other.
 * Edited_Job merges the editor's fields into a job without losing digits that the fields did not
 * show.
 */
#include "densiview_input.h"

#include <algorithm>
#include <cctype>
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

// A file name as fourier reads it back: one word, between double quotes
// when it holds a blank.
std::string File_Word(const std::string& name) {
  // Trimming comes before the search, so blanks at the ends do not call for quotes: "NaCl.fou   "
  // stays bare, "my data.fou" is quoted.
  const std::string t = Trimmed(name);
  return t.find(' ') == std::string::npos ? t : "\"" + t + "\"";
}

// Cuts or pads a word to four lower-case characters, the form in which directives and options are
// compared: "Fourier" gives "four", and "End" gives "end " with its blank.
std::string Key4(std::string_view word) {
  std::string k = Lower(word.substr(0, std::min<size_t>(4, word.size())));
  k.resize(4, ' ');
  return k;
}

// Indexed by synthesis_type - 1; Directive has to map each text back to the same number.
const char* const Synthesis_Lines[6] = {" Fourier fobs", " Fourier fcalc", " Fourier difference",
                                       " Fourier patterson fosq", " Fourier patterson fcsq", " Fourier aabb"};

}  // namespace

void Reset_Edit_Job(Edit_Job& job) {
  // Copied out first, because the assignment below replaces the whole record, title included.
  const std::string title = job.title;
  job = Edit_Job{};
  job.title = title;
}

Edit_Job Edited_Job(const Edit_Job& job, const Edit_Job& shown, const Edit_Job& read) {
  // Fields not named below (bin_file, error, message) come out as read holds them.
  Edit_Job out = read;
  // Takes a pointer to member, so one rule serves fields of different types. With scale 0.123456
  // in the job and 0.1235 both shown and read, the job's 0.123456 stays.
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
  // Compared number by number, so an edit of one cell length leaves the hidden digits of the
  // others; grid and columns above are kept or replaced as a whole.
  for (int i = 1; i <= 6; ++i)
    if (read.cell(i) == shown.cell(i)) out.cell(i) = job.cell(i);
  for (int i = 1; i <= 3; ++i)
    if (read.dist_limits(i) == shown.dist_limits(i)) out.dist_limits(i) = job.dist_limits(i);
  // The same atoms: each keeps what it had of its own, but for the values
  // changed in its row.
  const int n = read.atoms.natoms;
  // Rows are matched by position, which needs three lists of equal length. After a row is added or
  // removed the list in read stands as it is.
  if (n == shown.atoms.natoms && n == job.atoms.natoms) {
    // Atom fields other than label, x, occ and biso stay as the job had them.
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
  // The outer loop runs over file columns, so the codes come out in column order. With h, k, l at
  // 1 to 3, fo at 10 and fc at 4 the text is "h k l fc": a position outside 1 to 9 matches
  // nothing.
  for (int i = 1; i <= 9; ++i)
    for (int item = 1; item <= 9; ++item)
      if (columns(item) == i) t += std::string(code[item - 1]) + " ";
  if (t.empty()) return "h k l fo fc phase";
  t.pop_back();
  return t;
}

bool Fourier_Input_Lines(const Edit_Job& job, std::vector<std::string>& l, std::string& message) {
  using korv::io::fmt;
  message.clear();
  l.clear();
  l.push_back(" !---- Title ----!");
  l.push_back(" Title  " + korv::fixed_text(job.title, 80));
  l.push_back(" ");
  l.push_back(" !---- Cell Parameters ----!");
  l.push_back(fmt("(a,3f8.4,3f8.2)", " Cell ", job.cell(1), job.cell(2), job.cell(3), job.cell(4), job.cell(5),
                  job.cell(6)));
  l.push_back(" ");
  l.push_back(" !---- Space Group ----!");
  l.push_back(" Spgr " + korv::fixed_text(job.spg_symbol, 20));
  l.push_back(" ");
  // An atom file takes precedence over the atoms in the job; at most one of the two blocks is
  // written.
  if (!Trimmed(job.atom_file).empty()) {
    l.push_back(" !---- Atoms file ----!");
    // The quotes go on before the padding, so they count among the 150 characters.
    l.push_back(" File atom " + korv::fixed_text(File_Word(job.atom_file), 150));
    l.push_back(" ");
  } else if (job.atoms.natoms > 0) {
    l.push_back(" !---- Atoms list ----!");
    for (int i = 1; i <= job.atoms.natoms; ++i) {
      const korv::Atom_Type& a = job.atoms.atom(i);
      const std::string label = korv::fixed_text(Left_Adjusted(a.label), 4);
      // An occupancy of zero is left out, and Directive gives 0 to an atom with three numbers, so
      // it survives a save and a reload.
      if (a.occ > 0.0f)
        l.push_back(fmt("(a5,2x,a4,3f8.4,f8.3)", " Atom", label, a.x(1), a.x(2), a.x(3), a.occ));
      else
        l.push_back(fmt("(a5,2x,a4,3f8.4)", " Atom", label, a.x(1), a.x(2), a.x(3)));
    }
    l.push_back(" ");
  }
  l.push_back(" !---- Fourier Calculations ----!");
  // The clamp keeps the index inside the table: type 0 is written as fobs, type 9 as aabb.
  l.push_back(Synthesis_Lines[std::clamp(job.synthesis_type, 1, 6) - 1]);
  // A single zero drops the whole line, and a reload then leaves the grid at its default,
  // automatic.
  if (job.grid(1) > 0 && job.grid(2) > 0 && job.grid(3) > 0)
    l.push_back(fmt("(a,3i4)", " Grid ", job.grid(1), job.grid(2), job.grid(3)));
  l.push_back(fmt("(a,2f10.4)", " F000 ", job.f000, job.scale));
  // Both limits are written when either is set: smax 0.6 alone gives 0.0000 and 0.6000.
  if (std::fabs(job.smin) > 1e-4f || std::fabs(job.smax) > 1e-4f)
    l.push_back(fmt("(a,2f10.4)", " Reflec Srange ", job.smin, job.smax));
  if (std::fabs(job.sigma_factor) > 1e-4f) l.push_back(fmt("(a,f10.4)", " Reflec Sigma ", job.sigma_factor));
  l.push_back(" ");
  l.push_back(" !---- Files Information ----!");
  l.push_back(" File fou " + File_Word(job.reflection_file));
  // The name is left out even when bin_file is set; read back, the bare line sets bin_mark and
  // leaves bin_file empty.
  l.push_back(" File bin ");
  l.push_back(" Form " + Column_Text(job.columns));
  l.push_back(" ");
  if (job.list_option >= 1 && job.list_option <= 3) {
    l.push_back(" !---- Additional List ----!");
    if (job.list_option != 2) l.push_back(" List atom");
    if (job.list_option != 1)
      l.push_back(fmt("(a,3f7.3)", " List dist ", job.dist_limits(1), job.dist_limits(2), job.dist_limits(3)));
    l.push_back(" ");
  }
  if (job.n_peaks != 0) {
    l.push_back(" !---- Search Peaks ----!");
    l.push_back(fmt("(a,i6)", " Scan ", job.n_peaks));
    l.push_back(" ");
  }
  l.push_back(" !---- End of Directives ----!");
  l.push_back(" End ");
  return true;
}

namespace {

// One directive, line i of lines (the rows of a matrix after it taken
// too, i then on the last one).  The line is read in lower case, but for
// the file names, which keep their case.  False ends the reading with the
// error flag.
bool Directive(Edit_Job& job, const std::vector<std::string>& lines, size_t& i, bool& end) {
  const std::string line = Left_Adjusted(lines[i]);
  // Take_Word removes the word it returns from its argument, so rest shrinks to what is still
  // unread.
  std::string rest = Lower(line);
  const std::string key = Key4(Take_Word(rest));
  fourier::Numbers n;
  if (key == "titl") {
    job.title = Left_Adjusted(rest).empty() ? " !****  Fourier Maps Calculations Program ****!" : Trimmed(rest);
  } else if (key == "cell") {
    // A count other than six leaves the cell as it was and is no error, whereas a wrong count for
    // grid or scan ends the reading.
    if (fourier::Read_Numbers(rest, n) == 6)
      for (int k = 1; k <= 6; ++k) job.cell(k) = n.value(k);
  } else if (key == "f000") {
    // No number sets f000 to 0, one sets f000 alone, two set the scale as well; other counts
    // change nothing.
    const int c = fourier::Read_Numbers(rest, n);
    if (c == 0) job.f000 = 0.0f;
    if (c >= 1 && c <= 2) job.f000 = n.value(1);
    if (c == 2) job.scale = n.value(2);
  } else if (key == "spgr") {
    std::string symbol = Left_Adjusted(rest).substr(0, 12);
    // The cast is needed because toupper is undefined for negative char values.
    for (char& ch : symbol) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    job.spg_symbol = Trimmed(symbol);
  } else if (key == "atom") {
    std::string label = Take_Word(rest);
    if (label.empty() || fourier::Is_Number_Word(label)) return false;
    const int c = fourier::Read_Numbers(rest, n);
    if (c < 3) return false;
    // Lines past the limit have already been checked above, so a malformed one still ends the
    // reading.
    if (job.atoms.natoms < Max_Read_Atoms) {
      // The occupancy: 0 after three numbers, the fourth after four, the
      // record's own after more.
      korv::Atom_Type fresh;
      korv::Init_Atom_Type(fresh);
      fourier::Append_Read_Atom(job.atoms, label.substr(0, 4), korv::Vec3f{{n.value(1), n.value(2), n.value(3)}},
                                c == 3 ? 0.0f : c == 4 ? n.value(4) : fresh.occ);
    }
  } else if (key == "four") {
    const std::string kind = Key4(Take_Word(rest));
    if (kind == "fobs") {
      job.synthesis_type = 1;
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
    // The matrix is read past, not kept: the front end does not write it.
    if (Key4(Take_Word(rest)) != "matr") return true;
    const int c = fourier::Read_Numbers(rest, n);
    if (c != 0 && c != 3 && c != 9) return true;
    // Reads the rows still due: three numbers on the directive line leave two rows, nine leave
    // none. Advancing i moves the caller's loop too, so the rows are not taken for directives.
    for (int have = c; have < 9; have += 3) {
      if (i + 1 >= lines.size()) return false;
      fourier::Numbers row;
      if (fourier::Read_Numbers(Left_Adjusted(lines[++i]), row) != 3) return false;
    }
  } else if (key == "refl") {
    const std::string sub = Key4(Take_Word(rest));
    const int c = fourier::Read_Numbers(rest, n);
    if (sub == "sran") {
      if (c != 2) return false;
      // The limits may come in either order: 0.6 0.1 gives smin 0.1 and smax 0.6.
      job.smin = std::min(n.value(1), n.value(2));
      job.smax = std::max(n.value(1), n.value(2));
    } else if (sub == "smax" || sub == "smin" || sub == "sigm") {
      if (c != 1) return false;
      (sub == "smax" ? job.smax : sub == "smin" ? job.smin : job.sigma_factor) = n.value(1);
    }
  } else if (key == "grid") {
    if (fourier::Read_Numbers(rest, n) != 3) return false;
    job.grid = korv::Vec3i{{n.whole(1), n.whole(2), n.whole(3)}};
  } else if (key == "form") {
    if (Left_Adjusted(rest).empty()) return false;
    job.columns = {};
    // An unknown word still counts as a column: "h k l xx fo" puts fo at 5. Two letters decide, so
    // "Fobs" and "fo" are the same.
    for (int k = 1; k <= 15 && !rest.empty(); ++k) {
      std::string w = Take_Word(rest).substr(0, 2);
      w.resize(2, ' ');
      static const char* const code[9] = {"h ", "k ", "l ", "fo", "fc", "sf", "ph", "a ", "b "};
      for (int item = 1; item <= 9; ++item)
        if (w == code[item - 1]) job.columns(item) = k;
    }
  } else if (key == "file") {
    std::string as_written = line;
    // Starts again from the untouched line, since rest has lost the case of the name.
    Take_Word(as_written);
    const std::string kind = Lower(Take_Word(as_written));
    const std::string name = fourier::File_Name_Of(as_written);
    if (kind == "bin") {
      job.bin_mark = true;
      // The extension is added only to a name without one: "map" becomes "map.bin", "Run.Old"
      // stays.
      if (!name.empty()) job.bin_file = fourier::Code_Dot(name) != std::string::npos ? name : name + ".bin";
    } else if (kind == "fou") {
      job.reflection_file = name;
    } else if (Key4(kind) == "atom") {
      job.atom_file = name;
    }
  } else if (key == "scan") {
    if (fourier::Read_Numbers(rest, n) != 1) return false;
    job.n_peaks = n.whole(1);
    job.peak_search = true;
  } else if (key == "list") {
    const std::string sub = Key4(Take_Word(rest));
    if (sub == "atom") {
      // Either order of the two List lines ends at 3: atom then dist goes 0, 1, 3, and dist then
      // atom goes 0, 2, 3.
      job.list_option = job.list_option >= 2 ? 3 : 1;
    } else if (sub == "dist") {
      const int c = fourier::Read_Numbers(rest, n);
      if (c == 1 || c > 3) return false;
      job.list_option = (job.list_option == 0 || job.list_option == 2) ? 2 : 3;
      if (c >= 2) {
        job.dist_limits(1) = std::min(n.value(1), n.value(2));
        job.dist_limits(2) = std::max(n.value(1), n.value(2));
        // With two numbers the angle limit is the upper distance: 0.8 3.0 gives 0.8, 3.0, 3.0.
        job.dist_limits(3) = c == 3 ? n.value(3) : job.dist_limits(2);
      }
    }
  } else if (key == "end ") {
    end = true;
  }
  return true;
}

}  // namespace

bool Load_Fourier_Lines(const std::vector<std::string>& lines, Edit_Job& job) {
  Reset_Edit_Job(job);
  for (size_t i = 0; i < lines.size(); ++i) {
    const std::string line = Left_Adjusted(lines[i]);
    if (line.empty() || line[0] == '!') continue;
    bool end = false;
    // Directive may move i forward over matrix rows, so i must be the loop's own variable.
    if (!Directive(job, lines, i, end)) {
      job.error = true;
      return false;
    }
    if (end) return false;
  }
  return true;
}

void Load_Fourier_Input(Edit_Job& job) {
  // Lets a unit that another reader has already gone through be read from its start.
  korv::io::rewind_unit(fourier::Unit_Control);
  std::vector<std::string> lines;
  for (;;) {
    std::string line;
    const int ios = korv::io::read_line(fourier::Unit_Control, line);
    if (ios == korv::io::io_end) break;
    // The lines so far are interpreted first. Only when they hold neither End nor a failing
    // directive does the unreadable line count as an error, since otherwise the reading would have
    // stopped before it.
    if (ios != 0) {
      // The job keeps what the lines before it gave.
      if (Load_Fourier_Lines(lines, job)) {
        job.error = true;
        job.message = "Reading instructions on Input File";
      }
      return;
    }
    // The cut is made here only; Load_Fourier_Lines takes its lines at full length.
    if (line.size() > 120) line.resize(120);
    lines.push_back(line);
  }
  Load_Fourier_Lines(lines, job);
}

bool Write_Fourier_Input(const Edit_Job& job, const std::string& file, std::string& message) {
  std::vector<std::string> lines;
  if (!Fourier_Input_Lines(job, lines, message)) return false;
  std::string reason;
  if (!korv::io::write_file_replacing(file, korv::Lines_Text(lines), reason)) {
    message = "Cannot open the input file: " + reason;
    return false;
  }
  return true;
}

}  // namespace densiview
