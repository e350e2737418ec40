// korv_structure_files, keyword (.klf) files: item readers and
// Read_KLF_Structure.
#include "korv_structure_files_klf.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <string_view>
#include <vector>

#include "korv_io_format.h"
#include "korv_math_general.h"
#include "korv_string_utilities.h"
#include "korv_structure_files_internal.h"
#include "korv_text.h"

namespace korv {
using structure_files_detail::at_line;
using structure_files_detail::cell_refused;

namespace {

// Most GEN or SYMM lines taken for one phase.
constexpr int max_klf_operators = 192;
constexpr int max_klf_phases = 20;  // PHASE_ blocks a structure file may hold

// The first n characters of the line from its first non-blank one, without
// copying the rest (a line may be very long).
std::string_view left_start(std::string_view line, size_t n) {
  const size_t b = line.find_first_not_of(' ');
  return b == std::string_view::npos ? std::string_view() : line.substr(b, n);
}

// The line's start in lower case: enough for its key word and the operator
// text of a GEN or SYMM line (a 40-character field).
std::string lower_start(const std::string& line) { return l_case(left_start(line, 256)); }

// Number of the first line of n_ini..min(n_end, size) whose first word begins
// with key (lower case), 0 when none; rest = the text after that word,
// left-adjusted, in its own case.  Comment lines ("!", and "#" when asked)
// are passed over.
int klf_key_line(const Array1<std::string>& lines, int n_ini, int n_end, std::string_view key, std::string& rest,
                 bool skip_hash = false) {
  rest.clear();
  const int last = std::min(n_end, lines.size());
  for (int i = std::max(n_ini, 1); i <= last; ++i) {
    // A view of the line from its first word: a line may be very long.
    const std::string_view line = lines(i);
    const size_t b = line.find_first_not_of(' ');
    if (b == std::string_view::npos) continue;
    const std::string_view s = line.substr(b);
    if (len_trim(s) == 0 || s[0] == '!' || (skip_hash && s[0] == '#')) continue;
    const size_t w = s.find(' ');
    const std::string word = l_case(s.substr(0, std::min(w, key.size() + 1)));
    if (word.compare(0, key.size(), key) != 0) continue;
    rest = (w == std::string_view::npos) ? std::string() : adjustl(s.substr(w));
    return i;
  }
  return 0;
}

// Charge from a symbol word such as Fe3+ or O2- (1-based positions).
float charge_from_symbol(const std::string& w) {
  auto at = [&](int p) -> char { return p >= 1 && p <= static_cast<int>(w.size()) ? w[p - 1] : ' '; };
  auto digit = [&](int p, int& v) -> bool {  // blank reads 0, a letter fails
    const char c = at(p);
    if (c == ' ') { v = 0; return true; }
    if (c >= '0' && c <= '9') { v = c - '0'; return true; }
    return false;
  };
  float sign = 1.0f;
  int p = text_index(w, "+");
  if (p == 0) {
    p = text_index(w, "-");
    sign = -1.0f;
  }
  int v = 0;
  switch (p) {
    case 2:
      if (!digit(3, v)) v = 0;
      break;
    case 3: {
      const char c = at(2);
      if (c >= '0' && c <= '9') v = c - '0';
      else if (!digit(4, v)) v = 0;
      break;
    }
    case 4:
      if (!digit(3, v)) v = 0;
      break;
    default:
      v = 0;
  }
  return sign * static_cast<float>(v);
}

}  // namespace

void Read_KLF_Cell_Line(std::string& line, Vec<float, 6>& cell) {
  Init_Err_Structure_Files();
  std::string word = blank_text(line.size() > 0 ? line.size() : 1);
  cutst(line, nullptr, &word);
  if (u_case(slice(fixed_text(word, 4), 1, 4)) != "CELL") {
    set_structfiles_error(" Error reading the CELL keyword");
    return;
  }
  Array1<float> vet(12);
  Array1<int> ivet(12);
  int iv = 0;
  GETNUM(line, vet, ivet, iv);
  if (iv != 6 || String_Error_Flag) {
    set_structfiles_error(" Error reading the Cell Parameters");
    return;
  }
  for (int k = 1; k <= 6; ++k) cell(k) = vet(k);
}

void Read_KLF_Cell_Values(const Array1<std::string>& lines, int& n_ini, int& n_end, Vec<float, 6>& cell) {
  Init_Err_Structure_Files();
  std::string rest;
  Array1<float> vet(12);
  Array1<int> ivet(12);
  int iv = 0;
  if (klf_key_line(lines, n_ini, n_end, "cell", rest) > 0) GETNUM(rest, vet, ivet, iv);
  if (iv != 6 || String_Error_Flag) {
    set_structfiles_error(" Bad Cell Parameters...");
    return;
  }
  for (int k = 1; k <= 6; ++k) cell(k) = vet(k);
}

void Read_KLF_Cell(const Array1<std::string>& lines, int& n_ini, int& n_end, Cell_Type& cell,
                   std::optional<char> frame) {
  Init_Err_Structure_Files();
  std::string rest;
  Array1<float> val(12), sd(12);
  int iv = 0;
  if (klf_key_line(lines, n_ini, n_end, "cell", rest) > 0 && len_trim(rest) > 0) getnum_std(rest, val, sd, iv);
  if (iv != 6 || String_Error_Flag) {
    set_structfiles_error(" Bad Cell Parameters...");
    return;
  }
  const Vec3f len{{val(1), val(2), val(3)}}, ang{{val(4), val(5), val(6)}};
  const Vec3f slen{{sd(1), sd(2), sd(3)}}, sang{{sd(4), sd(5), sd(6)}};
  set_crystal_cell(len, ang, cell, frame.value_or('A'), slen, sang);
  if (Crys_Error_Flag) set_structfiles_error(cell_refused(0, Crys_Error_Message));
}

void Read_KLF_Wavelength(const Array1<std::string>& lines, int& n_ini, int& n_end, float& lambda1,
                         float& lambda2, float& ratio) {
  Init_Err_Structure_Files();
  lambda1 = 1.54056f;
  lambda2 = 1.54056f;
  ratio = 0.0f;
  std::string rest;
  Array1<float> vet(3);
  Array1<int> ivet(3);
  int iv = 0;
  if (klf_key_line(lines, n_ini, n_end, "wave", rest) > 0) GETNUM(rest, vet, ivet, iv);
  if (iv >= 1) lambda1 = lambda2 = vet(1);
  if (iv >= 2) {
    lambda2 = vet(2);
    ratio = 0.5f;
  }
  if (iv >= 3) ratio = vet(3);
}

void Read_KLF_Stl_Range(const Array1<std::string>& lines, int& n_ini, int& n_end, float& stl_min,
                        float& stl_max) {
  Init_Err_Structure_Files();
  stl_min = 0.0f;
  stl_max = 1.0f;
  std::string rest;
  Array1<float> vet(2);
  Array1<int> ivet(2);
  int iv = 0;
  if (klf_key_line(lines, n_ini, n_end, "rngsl", rest) > 0) GETNUM(rest, vet, ivet, iv);
  if (iv == 1) stl_max = vet(1);
  if (iv >= 2) {
    stl_min = vet(1);
    stl_max = vet(2);
  }
}

void Read_KLF_Space_Group_Symbol(const Array1<std::string>& lines, int& n_ini, int& n_end, std::string& spg_symb,
                                 std::optional<bool> subgroup) {
  Init_Err_Structure_Files();
  std::string rest;
  klf_key_line(lines, n_ini, n_end, subgroup.has_value() ? "subg" : "spgr", rest);
  if (len_trim(rest) == 0) klf_key_line(lines, n_ini, n_end, "spaceg", rest);
  set_text(spg_symb, rest);
  if (len_trim(spg_symb) == 0) set_structfiles_error(" Problems reading the Space Group symbol/number");
}

void Read_KLF_Transformation(const Array1<std::string>& lines, int& n_ini, int& n_end, Mat3f& trans,
                             Vec3f& orig) {
  Init_Err_Structure_Files();
  std::string rest;
  Array1<float> vet(12);
  Array1<int> ivet(12);
  int iv = 0;
  bool num_ok = false;
  if (klf_key_line(lines, n_ini, n_end, "trans", rest, true) > 0) {
    rest = fixed_text(l_case(rest), 80);
    GETNUM(rest, vet, ivet, iv);
    num_ok = iv == 12 && !String_Error_Flag;
  }
  if (num_ok) {
    for (int i = 1; i <= 3; ++i) {
      for (int j = 1; j <= 3; ++j) trans(i, j) = vet(3 * (i - 1) + j);
      orig(i) = vet(9 + i);
    }
    return;
  }
  if (len_trim(rest) == 0) {
    set_structfiles_error(" Bad matrix/origin setting...");
    return;
  }
  get_transf(trimmed(rest), trans, orig);
  if (String_Error_Flag)
    set_structfiles_error(" Bad matrix/origin setting in string: " + std::string(trimmed(rest)) + " -> " +
                          std::string(trimmed(String_Error_Message)));
}

void Read_KLF_Atom_Line(std::string& line, Atom_Type& atom) {
  Init_Err_Structure_Files();
  atom = Atom_Type{};
  const int ih = text_index(line, "#");
  if (ih > 0) set_text(atom.info, std::string_view(line).substr(ih));

  std::string word = blank_text(line.size() > 4 ? line.size() : 4);
  cutst(line, nullptr, &word);
  if (u_case(std::string(slice(word, 1, 4))) != "ATOM") {
    set_structfiles_error(" Error reading the ATOM keyword");
    return;
  }
  // The whole label word, up to the 20 characters of the field (a label
  // cut to 5 characters would not survive a write and read).
  std::string lab = blank_text(20);
  cutst(line, nullptr, &lab);
  set_text(atom.label, lab);
  std::string sym = blank_text(5);
  cutst(line, nullptr, &sym);
  sym = fixed_text(sym, 5);
  set_text(atom.scatt_symbol, std::string_view(sym).substr(0, 4));
  std::string chem(2, ' ');
  chem[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(sym[0])));
  if (std::string_view("0123456789+-").find(sym[1]) == std::string_view::npos)
    chem[1] = static_cast<char>(std::tolower(static_cast<unsigned char>(sym[1])));
  atom.chem_symbol = chem;

  // Values after the third word; getnum_std cuts at "!" or "#".
  Array1<float> val(10), sd(10);
  int n = 0;
  // The whole rest of the line: widened value fields may run past column 132.
  const std::string work(trimmed(line));
  if (len_trim(work) > 0) getnum_std(work, val, sd, n);
  if (n == 0) {
    set_structfiles_error("Error reading parameters of atom:" + atom.label);
    return;
  }
  if (n < 3) {
    set_structfiles_error("Error reading Coordinates of atom:" + atom.label);
    return;
  }
  for (int k = 1; k <= n; ++k)
    if (!std::isfinite(val(k))) {
      set_structfiles_error("Error reading parameters of atom:" + atom.label + " (a value is not a finite number)");
      return;
    }
  for (int k = 1; k <= 3; ++k) {
    atom.x(k) = val(k);
    atom.x_std(k) = sd(k);
  }
  if (n >= 4) {
    atom.biso = val(4);
    atom.biso_std = sd(4);
  }
  if (n >= 5) {
    atom.occ = val(5);
    atom.occ_std = sd(5);
  }
  if (n >= 6) atom.moment = val(6);
  if (n >= 7) atom.charge = val(7);
  if (std::fabs(atom.charge) < 1.0e-5f) atom.charge = charge_from_symbol(sym);
}

void Read_KLF_Aniso_Line(const std::string& line, Atom_Type& atom, std::string_view kind) {
  Init_Err_Structure_Files();
  atom.u_type = fixed_text(kind, 4);
  std::string copy = line;
  cutst(copy);
  Array1<float> val(6), sd(6);
  int n = 0;
  if (len_trim(copy) > 0) getnum_std(copy, val, sd, n);
  if (n != 6 || String_Error_Flag) {
    set_structfiles_error("  Error reading the anisotropic thermal parameters of atom:" + atom.label);
    return;
  }
  for (int k = 1; k <= 6; ++k) {
    atom.u(k) = val(k);
    atom.u_std(k) = sd(k);
  }
  atom.th_type = "aniso";
}

namespace {

// The first failure of a run of ATOM lines, reported when the run is over
// (the pair is cleared first, so that only that failure stands); a range
// without ATOM lines leaves the pair as it was.
struct First_Failure {
  bool bad = false;
  bool read = false;
  bool last_bad = false;  // the last ATOM line (or its anisotropic line) failed
  std::string message;
  void note(std::string_view text) {
    last_bad = true;
    if (bad) return;
    bad = true;
    message = text;
  }
  void report() const {
    if (!read) return;
    Init_Err_Structure_Files();
    if (bad) set_structfiles_error(trimmed(message));
  }
};

bool is_atom_line(const std::string& line) { return u_case(std::string(slice(fixed_text(line, 4), 1, 4))) == "ATOM"; }

// Reads the ATOM lines of lines(n_ini..n_end) in order; an atom read without
// error goes to take(atom, i), which returns false to end the run, a failed
// line to failure.
template <class Take>
void read_atom_lines(const Array1<std::string>& lines, int n_ini, int n_end, First_Failure& failure, Take take) {
  const int last = std::min(n_end, lines.size());
  for (int i = std::max(n_ini, 1); i <= last; ++i) {
    if (!is_atom_line(lines(i))) continue;
    std::string line = adjustl(lines(i));
    Atom_Type atom;
    failure.read = true;
    failure.last_bad = false;
    Read_KLF_Atom_Line(line, atom);
    if (StructFiles_Error_Flag) {
      failure.note(StructFiles_Error_Message);
      continue;
    }
    if (!take(atom, i)) break;
  }
}

}  // namespace

namespace {

// The scan of Read_KLF_Atoms; returns whether the last ATOM line of the
// range, or the anisotropic line after it, failed.
bool read_klf_atom_list(const Array1<std::string>& lines, int n_ini, int n_end, Atom_List_Type& atoms) {
  First_Failure failure;
  int count = 0;
  read_atom_lines(lines, n_ini, n_end, failure, [&](Atom_Type& atom, int i) {
    if (i < lines.size()) {
      const std::string next = adjustl(lines(i + 1));
      const std::string key = u_case(std::string(slice(fixed_text(next, 4), 1, 4)));
      if (key == "U_IJ" || key == "B_IJ" || key == "BETA") {
        Read_KLF_Aniso_Line(next, atom, l_case(key));
        if (StructFiles_Error_Flag) {
          failure.note(StructFiles_Error_Message);
          return true;
        }
      }
    }
    if (count >= atoms.atom.size()) {
      failure.note(" Too many ATOM lines for the atom list");
      return false;
    }
    atoms.atom(++count) = atom;
    return true;
  });
  atoms.natoms = count;
  failure.report();
  return failure.last_bad;
}

}  // namespace

void Read_KLF_Atoms(const Array1<std::string>& lines, int& n_ini, int& n_end, Atom_List_Type& atoms) {
  read_klf_atom_list(lines, n_ini, n_end, atoms);
}

void Read_KLF_Atom_Points(const Array1<std::string>& lines, int& n_ini, int& n_end, Point_List_Type& points) {
  First_Failure failure;
  const int cap = std::min({points.point_label.size(), points.point_tag.size(), points.point_xyz.extent(2)});
  int count = 0;
  read_atom_lines(lines, n_ini, n_end, failure, [&](const Atom_Type& atom, int) {
    if (count >= cap) {
      failure.note(" Too many ATOM lines for the point list");
      return false;
    }
    ++count;
    points.point_label(count) = fixed_text(atom.label, 12);
    points.point_tag(count) = 0;
    for (int k = 1; k <= 3; ++k) points.point_xyz(k, count) = atom.x(k);
    return true;
  });
  points.n_points = count;
  failure.report();
}

namespace {

// d from a time of flight, TOF = dtt1 d + dtt2 d^2 (positive root).
float tof_to_d(float t, float dtt1, float dtt2) {
  if (std::fabs(dtt2) < 1.0e-8f) return t / dtt1;
  const double disc = static_cast<double>(dtt1) * dtt1 + 4.0 * dtt2 * t;
  if (disc < 0.0) return t / dtt1;
  return static_cast<float>((-dtt1 + std::sqrt(disc)) / (2.0 * dtt2));
}

}  // namespace

void Read_KLF_Job_Info(const Array1<std::string>& lines, int& n_ini, int& n_end, Job_Info_Type& job) {
  job = Job_Info_Type{};
  init_findfmt(n_ini);
  job.title = fixed_text(" General Job: Korvlib", 120);
  std::vector<int> ph, cmd, pat;
  const int last = std::min(n_end, lines.size());
  for (int i = std::max(n_ini, 1); i <= last; ++i) {
    const std::string u = fixed_text(u_case(left_start(lines(i), 120)), 120);
    if (u.compare(0, 5, "TITLE") == 0) job.title = fixed_text(slice(u, 7, 120), 120);
    else if (u.compare(0, 6, "PHASE_") == 0) ph.push_back(i);
    else if (u.compare(0, 4, "CMDL") == 0) cmd.push_back(i);
    else if (u.compare(0, 5, "PATT_") == 0) pat.push_back(i);
  }
  job.num_phases = std::max<int>(1, static_cast<int>(ph.size()));
  job.num_patterns = std::max<int>(1, static_cast<int>(pat.size()));
  job.num_cmd = static_cast<int>(cmd.size());
  const int np = job.num_patterns;
  job.pattern_type = Array1<std::string>(np, blank_text(16));
  job.phase_name = Array1<std::string>(job.num_phases, blank_text(128));
  if (job.num_cmd > 0) job.cmd_line = Array1<std::string>(job.num_cmd, blank_text(128));
  for (auto* r : {&job.range_stl, &job.range_q, &job.range_d, &job.range_2theta, &job.range_energy, &job.range_tof,
                  &job.lambda})
    *r = Array1<Value_Range_Type>(np, Value_Range_Type{});
  job.lambda_ratio = Array1<float>(np, 0.0f);
  job.dtt1 = Array1<float>(np, 0.0f);
  job.dtt2 = Array1<float>(np, 0.0f);
  constexpr float four_pi = 12.566370614f;

  auto angular = [&](int k, float l1, float l2, float ratio, float t1, float t2) {
    if (l1 <= 1.0e-6f) l1 = 1.5405f;
    if (l2 <= 1.0e-6f) {
      l2 = l1;
      ratio = 0.0f;
    }
    if (t1 >= t2) t2 = 120.0f;
    job.lambda(k) = {l1, l2};
    job.lambda_ratio(k) = ratio;
    job.range_2theta(k) = {t1, t2};
    job.range_stl(k) = {sind_sp(0.5f * t1) / l1, sind_sp(0.5f * t2) / l2};
    job.range_d(k) = {0.5f / job.range_stl(k).high, 0.5f / job.range_stl(k).low};
    job.range_q(k) = {four_pi * job.range_stl(k).low, four_pi * job.range_stl(k).high};
  };

  if (pat.empty()) {
    job.pattern_type(1) = fixed_text("XRAY_2THE", 16);
    angular(1, 1.5405f, 1.5405f, 0.0f, 0.0f, 120.0f);
  }
  for (int k = 1; k <= static_cast<int>(pat.size()); ++k) {
    // The work line: left-adjusted, upper-cased, its first 120 characters.
    const std::string u = u_case(left_start(lines(pat[k - 1]), 120));
    std::string aline = fixed_text(u.size() > 7 ? u.substr(7) : std::string(), 132);
    std::string fmtstr = blank_text(132);
    FindFMT(0, aline, "9fffff", fmtstr);
    std::string word = blank_text(9);
    float v[5] = {0, 0, 0, 0, 0};
    int ios = FindFMT_Error_Code;
    if (ios == 0) ios = io::read_fmt(aline, trimmed(fmtstr), word, v[0], v[1], v[2], v[3], v[4]);
    if (ios != 0) {
      set_structfiles_error(" Error reading the pattern line: " + std::string(trimmed(lines(pat[k - 1]))));
      return;
    }
    word = u_case(word);
    job.pattern_type(k) = fixed_text(word, 16);
    const std::string w = fixed_text(word, 9);
    if (w == "XRAY_2THE" || w == "NEUT_2THE" || w == "XRAY_SXTA" || w == "NEUT_SXTA") {
      angular(k, v[0], v[1], v[2], v[3], v[4]);
    } else if (w == "NEUT_TOF ") {
      float d1 = v[0], t1 = v[2], t2 = v[3];
      if (d1 <= 1.0e-6f) d1 = 1000.0f;
      if (t1 >= t2) t2 = 2.0f * std::fabs(t1);
      job.dtt1(k) = d1;
      job.dtt2(k) = v[1];
      job.range_tof(k) = {t1, t2};
      job.range_d(k) = {tof_to_d(t1, d1, v[1]), tof_to_d(t2, d1, v[1])};
      job.range_stl(k) = {0.5f / job.range_d(k).high, 0.5f / job.range_d(k).low};
      job.range_q(k) = {four_pi * job.range_stl(k).low, four_pi * job.range_stl(k).high};
    } else if (w == "XRAY_ENER") {
      float d1 = v[0], e1 = v[2], e2 = v[3];
      if (d1 <= 1.0e-6f) d1 = 12.4f;
      job.dtt1(k) = d1;
      job.dtt2(k) = 0.0f;
      job.range_energy(k) = {e1, e2};
      if (e1 <= 1.0e-5f) e1 = 0.01f;
      if (e2 <= 1.0e-5f) e2 = 2.0f;
      job.range_d(k) = {d1 / e2, d1 / e1};
      job.range_stl(k) = {0.5f * e1 / d1, 0.5f * e2 / d1};
      job.range_q(k) = {four_pi * job.range_stl(k).low, four_pi * job.range_stl(k).high};
    }
  }
  auto tail = [](const std::string& line) {
    return fixed_text(slice(fixed_text(adjustl(line), 120), 8, 120), 128);
  };
  if (ph.empty()) job.phase_name(1) = fixed_text(job.title, 128);
  for (int k = 1; k <= static_cast<int>(ph.size()); ++k) job.phase_name(k) = tail(lines(ph[k - 1]));
  for (int k = 1; k <= job.num_cmd; ++k) job.cmd_line(k) = tail(lines(cmd[k - 1]));
}

void Read_KLF_Structure(const Array1<std::string>& lines, int nlines, Cell_Type& cell, Space_Group_Type& spg,
                        Atom_List_Type& atoms, std::optional<char> frame, std::optional<int> iphase,
                        Job_Info_Type* job) {
  Init_Err_Structure_Files();
  if (job) *job = Job_Info_Type{};
  atoms = Atom_List_Type{};
  spg = Space_Group_Type{};
  nlines = std::min(nlines, lines.size());

  // Phase blocks: a phase runs from its PHASE_ line to the next one (included)
  // or to the last line; without PHASE_ lines, the whole file.
  std::vector<int> start;
  for (int i = 1; i <= nlines; ++i)
    if (lower_start(lines(i)).compare(0, 6, "phase_") == 0) start.push_back(i);
  const int p = iphase.value_or(1);
  // A phase beyond the blocks of the file (up to the 20 a file may hold)
  // covers the last line alone.
  int n_ini = 1, n_end = nlines;
  if (p < 1 || p > max_klf_phases) {
    set_structfiles_error(" The phase number " + std::to_string(p) + " is not in the file");
    return;
  }
  const int nblocks = start.empty() ? 1 : static_cast<int>(start.size());
  if (p > nblocks) {
    n_ini = nlines;
  } else if (!start.empty()) {
    n_ini = start[p - 1];
    n_end = p < nblocks ? start[p] : nlines;
  }

  if (job) {
    Read_KLF_Job_Info(lines, n_ini, n_end, *job);
    if (StructFiles_Error_Flag) return;
  }
  Read_KLF_Cell(lines, n_ini, n_end, cell, frame.value_or('A'));
  if (StructFiles_Error_Flag) return;

  std::string symb = blank_text(20);
  Read_KLF_Space_Group_Symbol(lines, n_ini, n_end, symb);
  bool built = false;
  if (!StructFiles_Error_Flag) {
    init_err_symm();
    Set_SpaceGroup(trimmed(symb), spg);
    built = true;
  } else {
    int ngen = 0, nsym = 0;
    for (int i = n_ini; i <= n_end; ++i) {
      const std::string s = lower_start(lines(i));
      if (s.compare(0, 3, "gen") == 0) ++ngen;
      else if (s.compare(0, 4, "symm") == 0) ++nsym;
    }
    const bool use_gen = ngen > 0;
    const int nops = use_gen ? ngen : nsym;
    if (nops == 0) return;
    if (nops > max_klf_operators) {
      Init_Err_Structure_Files();
      set_structfiles_error(" Too many GEN/SYMM lines (more than 192) in the phase");
      return;
    }
    Array1<std::string> ops(nops, blank_text(40));
    int k = 0;
    for (int i = n_ini; i <= n_end; ++i) {
      const std::string s = lower_start(lines(i));
      const bool hit = use_gen ? s.compare(0, 3, "gen") == 0 : s.compare(0, 4, "symm") == 0;
      if (!hit) continue;
      const size_t from = use_gen ? 4 : 5;  // column 5 or 6
      set_text(ops(++k), s.size() > from ? adjustl(s.substr(from)) : std::string());
    }
    Init_Err_Structure_Files();
    init_err_symm();
    Set_SpaceGroup(" ", spg, &ops, nops, use_gen ? "gen" : "fix");
    built = true;
  }
  // A group that cannot be built is an error, not an empty group with atoms
  // of multiplicity 0.
  if (built && (Symm_Error_Flag || spg.Multiplicity < 1)) {
    set_structfiles_error(" => The space group could not be built: " + std::string(trimmed(Symm_Error_Message)));
    spg = Space_Group_Type{};
    return;
  }

  int natom_lines = 0;
  for (int i = n_ini; i <= n_end; ++i)
    if (lower_start(lines(i)).compare(0, 4, "atom") == 0) ++natom_lines;
  if (natom_lines == 0) return;
  Allocate_Atom_List(natom_lines, atoms);
  // A failure of the last ATOM line (or of its anisotropic line) leaves the
  // atoms as read; after a failure of an earlier line only, they are
  // completed and the error stays set.
  if (read_klf_atom_list(lines, n_ini, n_end, atoms)) return;

  for (int i = 1; i <= atoms.natoms; ++i) {
    Atom_Type& a = atoms.atom(i);
    a.mult = get_multip_pos(a.x, spg);
    if (a.occ < 1.0e-5f && spg.Multiplicity > 0)
      a.occ = static_cast<float>(a.mult) / static_cast<float>(spg.Multiplicity);
    if (a.th_type == "aniso") {
      // beta_ij = 2 pi^2 a*_i a*_j U_ij (or B_ij / 4): a linear map with
      // positive factors, so the deviations convert as the values do.
      if (a.u_type == "u_ij") {
        a.u = convert_u_betas(a.u, cell);
        a.u_std = convert_u_betas(a.u_std, cell);
      } else if (a.u_type == "b_ij") {
        a.u = convert_b_betas(a.u, cell);
        a.u_std = convert_b_betas(a.u_std, cell);
      }
      a.u_type = "beta";
    }
  }
}

}  // namespace korv
