#include "densiview_input.h"

#include <algorithm>
#include <cmath>

#include "fourier_job.h"
#include "fourier_text.h"
#include "korv_io_format.h"
#include "korv_io_replace.h"
#include "korv_io_units.h"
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

bool Fourier_Input_Lines(const Edit_Job& job, std::vector<std::string>& out, std::string& message) {
  using korv::io::fmt;
  std::vector<std::string> l;
  l.push_back(" !---- Title ----!");
  l.push_back(" Title  " + Trimmed(job.title));
  l.push_back(" ");
  l.push_back(" !---- Cell Parameters ----!");
  l.push_back(fmt("(a,3f8.4,3f8.2)", " Cell ", job.cell(1), job.cell(2), job.cell(3), job.cell(4), job.cell(5),
                  job.cell(6)));
  l.push_back(" ");
  l.push_back(" !---- Space Group ----!");
  l.push_back(" Spgr " + Trimmed(job.spg_symbol));
  l.push_back(" ");
  if (!Trimmed(job.atom_file).empty()) {
    l.push_back(" !---- Atoms file ----!");
    l.push_back(" File atom " + Trimmed(job.atom_file));
    l.push_back(" ");
  } else if (job.atoms.natoms > 0) {
    l.push_back(" !---- Atoms list ----!");
    for (int i = 1; i <= job.atoms.natoms; ++i) {
      const korv::Atom_Type& a = job.atoms.atom(i);
      std::string label = Trimmed(a.label).substr(0, 4);
      label.resize(4, ' ');
      if (a.occ > 0.0f)
        l.push_back(fmt("(a5,2x,a4,3f8.4,f8.3)", " Atom", label, a.x(1), a.x(2), a.x(3), a.occ));
      else
        l.push_back(fmt("(a5,2x,a4,3f8.4)", " Atom", label, a.x(1), a.x(2), a.x(3)));
    }
    l.push_back(" ");
  }
  l.push_back(" !---- Fourier Calculations ----!");
  std::string type = Synthesis_Lines[std::clamp(job.synthesis_type, 1, 6) - 1];
  if (job.synthesis_type == 1) {
    if (job.signed_f) type += " msf";
    if (job.sf_list) type += " sflist";
    if (job.mem) type += " mem " + Trimmed(job.mem_file);
  }
  l.push_back(type);
  if (job.tran_given) {
    l.push_back(" Tran matr");
    for (int i = 1; i <= 3; ++i) l.push_back(fmt("(3f12.6)", job.tran(i, 1), job.tran(i, 2), job.tran(i, 3)));
  }
  if (job.grid(1) > 0 && job.grid(2) > 0 && job.grid(3) > 0)
    l.push_back(fmt("(a,3i4)", " Grid ", job.grid(1), job.grid(2), job.grid(3)));
  l.push_back(fmt("(a,2f10.4)", " F000 ", job.f000, job.scale));
  if (std::fabs(job.smin) > 1e-4f || std::fabs(job.smax) > 1e-4f)
    l.push_back(fmt("(a,2f10.4)", " Reflec Srange ", job.smin, job.smax));
  if (std::fabs(job.sigma_factor) > 1e-4f) l.push_back(fmt("(a,f10.4)", " Reflec Sigma ", job.sigma_factor));
  l.push_back(" ");
  l.push_back(" !---- Files Information ----!");
  if (!Trimmed(job.reflection_file).empty()) l.push_back(" File fou " + Trimmed(job.reflection_file));
  l.push_back(Trimmed(job.bin_file).empty() ? " File bin " : " File bin " + Trimmed(job.bin_file));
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
  if (!job.kept_lines.empty()) {
    for (const std::string& k : job.kept_lines) l.push_back(" " + k);
    l.push_back(" ");
  }
  l.push_back(" !---- End of Directives ----!");
  l.push_back(" End ");
  // (a file name may make its line longer: the readers take it whole)
  for (const std::string& line : l)
    if (line.size() > static_cast<size_t>(Control_Columns) && line.rfind(" File ", 0) != 0 &&
        line.rfind(" Fourier ", 0) != 0) {
      message = "Line longer than 80 characters in the input file:" + line;
      return false;
    }
  out = std::move(l);
  return true;
}

bool Write_Fourier_Input(const Edit_Job& job, const std::string& file, std::string& message) {
  std::vector<std::string> lines;
  if (!Fourier_Input_Lines(job, lines, message)) return false;
  std::string text;
  for (const std::string& line : lines) text += line + '\n';
  std::string reason;
  if (!korv::io::write_file_replacing(file, text, reason)) {
    message = "The input file was not saved: " + reason;
    return false;
  }
  return true;
}

namespace {

// One directive; false ends the reading with the error flag.
bool Directive(Edit_Job& job, const std::string& line, bool& end) {
  std::string rest = line;
  const std::string key = Key4(Take_Word(rest));
  fourier::Numbers n;
  if (key == "titl") {
    job.title = rest.empty() ? " !****  Fourier Maps Calculations Program ****!" : Trimmed(rest);
  } else if (key == "cell") {
    if (fourier::Read_Numbers(rest, n) == 6)
      for (int i = 1; i <= 6; ++i) job.cell(i) = n.value(i);
  } else if (key == "f000") {
    const int c = fourier::Read_Numbers(rest, n);
    if (c == 0) job.f000 = 0.0f;
    if (c >= 1 && c <= 2) job.f000 = n.value(1);
    if (c == 2) job.scale = n.value(2);
  } else if (key == "spgr") {
    job.spg_symbol = Trimmed(rest);
  } else if (key == "atom") {
    std::string label = Take_Word(rest);
    if (label.empty() || fourier::Is_Number_Word(label)) return false;
    const int c = fourier::Read_Numbers(rest, n);
    if (c < 3) return false;
    label = label.substr(0, 4);
    fourier::Append_Read_Atom(job.atoms, label, korv::Vec3f{{n.value(1), n.value(2), n.value(3)}},
                              c == 4 ? n.value(4) : 0.0f);
  } else if (key == "four") {
    const std::string kind = Key4(Take_Word(rest));
    if (kind == "fobs") {
      job.synthesis_type = 1;
      job.signed_f = job.sf_list = job.mem = false;
      job.mem_file.clear();
      while (!rest.empty()) {
        const std::string w = Lower(Take_Word(rest));
        if (w == "msf") job.signed_f = true;
        if (w == "sflist") job.sf_list = true;
        if (w == "mem") {
          job.mem = true;
          job.mem_file = fourier::File_Name_Of(rest);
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
    while (have < 9) {
      std::string next;
      if (korv::io::read_line(fourier::Unit_Control, next) != 0) return false;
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
    if (sub == "sran") {
      if (c != 2) return false;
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
      job.bin_mark = true;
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
      job.list_option = job.list_option >= 2 ? 3 : 1;
    } else if (sub == "dist") {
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
    end = true;
  } else {
    job.kept_lines.push_back(Trimmed(line));
  }
  return true;
}

}  // namespace

void Load_Fourier_Input(Edit_Job& job) {
  Reset_Edit_Job(job);
  korv::io::rewind_unit(fourier::Unit_Control);
  for (;;) {
    std::string line;
    const int ios = korv::io::read_line(fourier::Unit_Control, line);
    if (ios == korv::io::io_end) break;
    if (ios != 0) {
      job.error = true;
      job.message = "Reading instructions on Input File";
      return;
    }
    line = Left_Adjusted(line);
    if (line.empty() || line[0] == '!') continue;
    bool end = false;
    if (!Directive(job, line, end)) {
      job.error = true;
      return;
    }
    if (end) break;
  }
}

}  // namespace densiview
