#include "korv_structure_files_cfl.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <string>
#include <vector>

#include "korv_error_pair.h"
#include "korv_file_names.h"
#include "korv_string_utilities.h"
#include "korv_structure_files_cif.h"
#include "korv_structure_files_lines.h"
#include "korv_structure_files_internal.h"
#include "korv_text.h"

namespace korv {
using structure_files_detail::cell_refused;
namespace {

const char* const no_phase_info = " No Phase information was found in this PCR file. Please, check it! ";
const char* const locating_failed = " Locating Phases failed in this PCR. Please, check it!";

// Tests on the first non-blank character, without copying the line (a line
// may be very long).
std::string_view left_adjusted(std::string_view s) {
  const size_t k = s.find_first_not_of(' ');
  return k == std::string_view::npos ? std::string_view() : s.substr(k);
}
bool is_blank_line(const std::string& s) { return left_adjusted(s).empty(); }
bool is_comment(const std::string& s) {
  const std::string_view t = left_adjusted(s);
  return !t.empty() && t[0] == '!';
}
bool is_data(const std::string& s) { return !is_blank_line(s) && !is_comment(s); }
bool starts_with(const std::string& s, std::string_view w) { return left_adjusted(s).substr(0, w.size()) == w; }
bool contains(const std::string& s, std::string_view w) { return s.find(w) != std::string::npos; }

// The text without a "#" comment beyond its first character.
std::string without_comment(const std::string& s) {
  const size_t p = s.find('#', 1);
  return p == std::string::npos ? s : s.substr(0, p);
}

// The numbers at the start of text (GETNUM: up to its first non-number word).
std::vector<float> numbers(std::string_view text) {
  int words = 1;
  for (size_t i = 0; i < text.size(); ++i)
    if (text[i] != ' ' && (i == 0 || text[i - 1] == ' ')) ++words;
  Array1<float> v(words);
  Array1<int> iv(words);
  int n = 0;
  {
    const Error_Pair_Guard saved(String_Error_Flag, String_Error_Message);
    GETNUM(text, v, iv, n);
  }
  std::vector<float> out;
  for (int k = 1; k <= n; ++k) out.push_back(v(k));
  return out;
}

// v truncated to an integer; 0 (and no cast) when v lies outside the range
// of int, or is not a number.
int int_of(float v) { return std::fabs(v) < 2.0e9f ? static_cast<int>(v) : 0; }

// Number of phases (0 when none is found).
int phase_count(const Array1<std::string>& lines, int nlines) {
  bool multi = false;
  for (int i = 1; i <= nlines && !multi; ++i) multi = is_data(lines(i)) && contains(lines(i), "NPATT ");
  if (multi) {
    for (int i = 1; i < nlines; ++i) {
      if (!starts_with(lines(i), "!Nph")) continue;
      const std::vector<float> v = numbers(adjustl(lines(i + 1)));
      if (v.size() > 1) return int_of(v[0]);
    }
    return 0;
  }
  for (int i = 2; i <= nlines; ++i) {
    if (!is_data(lines(i))) continue;
    const std::vector<float> v = numbers(adjustl(lines(i)));
    if (v.size() > 3) return int_of(v[2]);
  }
  return 0;
}

// Start lines of the phases (the name lines), at most nph of them.
std::vector<int> phase_starts(const Array1<std::string>& lines, int nlines, int nph) {
  std::vector<int> starts;
  bool searching = true;
  for (int i = 1; i <= nlines && static_cast<int>(starts.size()) < nph; ++i) {
    if (searching) {
      if (contains(lines(i), "Data for PHASE")) searching = false;
    } else if (!is_comment(lines(i))) {
      starts.push_back(i);
      searching = true;
    }
  }
  return starts;
}

// First line of n1..n2 that satisfies test, 0 when none.
template <class F>
int find_line(const Array1<std::string>& lines, int n1, int n2, F test) {
  for (int i = n1; i <= n2; ++i)
    if (test(lines(i))) return i;
  return 0;
}

// The next data line after line i within ..n2, 0 when none.
int next_data(const Array1<std::string>& lines, int i, int n2) {
  return i > 0 ? find_line(lines, i + 1, n2, is_data) : 0;
}

// Chemical symbol from a type word: FE+3 -> Fe, O-2 -> O, Si -> Si.
std::string chem_from_type(std::string_view t) {
  std::string out;
  if (t.empty()) return out;
  out += static_cast<char>(std::toupper(static_cast<unsigned char>(t[0])));
  if (t.size() > 1 && std::string_view("1234567890+-").find(t[1]) == std::string_view::npos)
    out += static_cast<char>(std::tolower(static_cast<unsigned char>(t[1])));
  return out;
}

std::string first_word(std::string& rest) {
  std::string word = blank_text(rest.size() + 1);
  cutst(rest, nullptr, &word);
  return std::string(trimmed(word));
}

}  // namespace

void Read_PCR_Phases(const Array1<std::string>& lines, int nlines, Cell_Type& cell, Space_Group_Type& spg,
                     Atom_List_Type& atoms, std::optional<char> frame, std::optional<int> phase) {
  // The error pair is the caller's to clear.
  atoms = Atom_List_Type{};
  spg = Space_Group_Type{};
  nlines = std::min(nlines, lines.size());

  const int nph = phase_count(lines, nlines);
  if (nph < 1) {
    set_structfiles_error(no_phase_info);
    return;
  }
  const std::vector<int> starts = phase_starts(lines, nlines, nph);
  if (static_cast<int>(starts.size()) < nph) {
    set_structfiles_error(locating_failed);
    return;
  }
  const int p = phase.value_or(1);
  if (p < 1 || p > nph) {
    set_structfiles_error(" The phase " + std::to_string(p) + " is not in the file");
    return;
  }
  // Phase p: from its name line to the next phase's name line.
  const int n1 = starts[static_cast<size_t>(p - 1)];
  const int n2 = p < nph ? starts[static_cast<size_t>(p)] : nlines;

  // Cell.
  const int ic = find_line(lines, n1, n2, [](const std::string& s) { return contains(s, "alpha") && contains(s, "gamma"); });
  const int icv = ic > 0 && ic < n2 ? next_data(lines, ic, n2) : 0;
  if (icv == 0) {
    set_structfiles_error(" => No cell parameters in this phase of the PCR file");
    return;
  }
  const std::vector<float> c = numbers(adjustl(without_comment(lines(icv))));
  if (c.size() != 6) {
    set_structfiles_error(" => Problems reading Cell Parameters on PCR file ");
    return;
  }
  set_crystal_cell(Vec3f{c[0], c[1], c[2]}, Vec3f{c[3], c[4], c[5]}, cell, frame);
  if (Crys_Error_Flag) {
    set_structfiles_error(cell_refused(icv, Crys_Error_Message));
    return;
  }

  // Space group.
  const int is = find_line(lines, n1, n2, [](const std::string& s) { return is_data(s) && contains(s, "<--Space"); });
  std::string symb = blank_text(20);
  if (is > 0) set_text(symb, adjustl(lines(is).substr(0, lines(is).find("<--Space"))));
  init_err_symm();
  if (!trimmed(symb).empty()) Set_SpaceGroup(trimmed(symb), spg);
  if (trimmed(symb).empty() || Symm_Error_Flag || spg.Multiplicity < 1) {
    set_structfiles_error(" => Problems reading Space group on PCR file ");
    spg = Space_Group_Type{};
    return;
  }

  // Number of atoms: the first number of the first five characters of the
  // line after !Nat; without one, 0.  Fewer than one atom (a phase of the
  // profile alone): no error, an empty atom list.  Cell and group stay.
  const int inat = next_data(lines, find_line(lines, n1, n2, [](const std::string& s) { return starts_with(s, "!Nat"); }), n2);
  std::vector<float> v;
  if (inat > 0) v = numbers(adjustl(lines(inat)).substr(0, 5));
  const int nat = v.empty() ? 0 : int_of(v[0]);
  if (nat < 1) return;

  // Atom lines.
  const int ih = find_line(lines, n1, n2, [](const std::string& s) { return contains(s, "!Atom") && contains(s, "Typ"); });
  std::vector<Atom_Type> read;
  bool skip = false;
  for (int i = ih > 0 ? ih + 1 : n2 + 1; i <= n2 && static_cast<int>(read.size()) < nat; ++i) {
    if (!is_data(lines(i))) continue;
    if (skip) {
      skip = false;  // the code line of the line before
      continue;
    }
    std::string rest = adjustl(without_comment(lines(i)));
    const std::string label = first_word(rest);
    const std::string type = first_word(rest);
    const std::vector<float> v = numbers(rest);
    skip = true;
    if (v.size() < 5) continue;  // no atom line (a line of beta values)
    Atom_Type a;
    set_text(a.label, label);
    set_text(a.chem_symbol, chem_from_type(type));
    set_text(a.scatt_symbol, type);
    a.x = Vec3f{v[0], v[1], v[2]};
    a.mult = get_multip_pos(a.x, spg);
    a.biso = v[3];
    a.occ = v[4];
    a.u_type = "beta";
    a.th_type = "isotr";
    if (v.size() >= 8 && int_of(v[7]) == 2) {
      // The numbers of the whole line two below; a short line leaves the
      // betas it does not give at 0.
      const std::vector<float> b = i + 2 <= nlines ? numbers(lines(i + 2)) : std::vector<float>{};
      a.th_type = "aniso";
      for (int k = 1; k <= 6 && k <= static_cast<int>(b.size()); ++k) a.u(k) = b[static_cast<size_t>(k - 1)];
    }
    read.push_back(a);
  }
  Allocate_Atom_List(static_cast<int>(read.size()), atoms);
  for (int k = 1; k <= atoms.natoms; ++k) atoms.atom(k) = read[static_cast<size_t>(k - 1)];
  if (static_cast<int>(read.size()) < nat) set_structfiles_error(" => Fewer atom lines than !Nat gives in the PCR file");
}

void Locate_PCR_Phases(std::string_view filename, int& nphases, Array1<std::string>& names, Array2<int>& ranges) {
  Init_Err_Structure_Files();
  nphases = 0;
  for (int k = 1; k <= names.size(); ++k) names(k) = blank_text(names(k).size());
  for (int k = 1; k <= ranges.cols(); ++k) ranges(1, k) = ranges(2, k) = 0;
  File_Lines_Type f;
  Init_Err_Structure_Files();
  Load_File_Lines(filename, f);
  if (StructFiles_Error_Flag || f.nlines < 1) {
    Init_Err_Structure_Files();
    set_structfiles_error("No lines were readen for " + std::string(trimmed(filename)) + " !!");
    return;
  }
  for (int k = 1; k <= ranges.cols(); ++k) {
    ranges(1, k) = 1;
    ranges(2, k) = f.nlines;
  }
  const int nph = phase_count(f.line, f.nlines);
  if (nph < 1) {
    set_structfiles_error(no_phase_info);
    return;
  }
  const int cap = std::min(names.size(), ranges.cols());
  nphases = std::min(nph, cap);
  const std::vector<int> starts = phase_starts(f.line, f.nlines, nph);
  const int nfound = std::min(static_cast<int>(starts.size()), cap);
  for (int k = 1; k <= nfound; ++k) {
    const int s = starts[static_cast<size_t>(k - 1)];
    ranges(1, k) = s;
    set_text(names(k), trimmed(adjustl(f.line(s))));
  }
  if (static_cast<int>(starts.size()) < nph) {
    // Not every phase found: the last lines stay at the file's end.
    nphases = std::min(nph, cap);
    set_structfiles_error(locating_failed);
    return;
  }
  for (int k = 2; k <= nfound; ++k) ranges(2, k - 1) = starts[static_cast<size_t>(k - 1)] - 1;
  if (nph > cap) {
    // Phase cap ends where phase cap+1 begins.
    ranges(2, cap) = starts[static_cast<size_t>(cap)] - 1;
    set_structfiles_error(" => Too many phases for the arrays given");
  }
}

void Locate_Phases_In_File(std::string_view filename, int& n, Array1<std::string>& names, Array2<int>& ranges) {
  Init_Err_Structure_Files();
  n = 0;
  for (int k = 1; k <= names.size(); ++k) names(k) = blank_text(names(k).size());
  for (int k = 1; k <= ranges.cols(); ++k) ranges(1, k) = ranges(2, k) = 0;
  const std::string name(trimmed(filename));
  if (!has_extension(name)) {
    set_structfiles_error("No extension was found in the name of the file!");
    return;
  }
  const std::string ext = u_case(extension_of(name, false).substr(0, 3));
  if (ext == "CIF") {
    Locate_CIF_Blocks(name, n, names, ranges);
  } else if (ext == "PCR") {
    Locate_PCR_Phases(name, n, names, ranges);
  } else {
    set_structfiles_error("Extension for this file not valid!");
  }
}

}  // namespace korv
