// Control file: symmetry-mode blocks.
#include "refine_control_file_modes.h"

#include <algorithm>
#include <cstdlib>

#include "korv_io_format.h"
#include "korv_string_utilities.h"
#include "refine_control_file_body_internal.h"

namespace refine {

namespace {

namespace io = korv::io;
using korv::trimmed;
using namespace pcr;

// The next raw line that is neither blank nor a comment.
bool next_data_line(std::string& line, bool whole) {
  for (;;) {
    if (Pcr_Read_Raw(line, whole) != io::io_ok) return false;
    const size_t first = line.find_first_not_of(" \t");
    if (first == std::string::npos) continue;
    if (line[first] != '!') return true;
  }
}

void add_message(const std::string& text) {
  auto& m = korv::FindFMT_Messages;
  if (m.nlines < 5) {
    ++m.nlines;
    korv::set_text(m.txt(m.nlines), text);
  }
}

// The tables are held per phase: any phase may have any number of modes.
bool read_vectors(std::vector<Mode_Vector_Type>& table, const char* what, bool at_least_one, int& n) {
  std::string word(8, ' ');
  n = 0;
  if (!item_line("8i", word, n)) return false;
  if (at_least_one && n < 1) {
    Pcr_Error({" Number of vector modes equal to ZERO ! "});
    return false;
  }
  // a negative count reads no lines; the table grows line by line
  table.clear();
  for (int m = 1; m <= n; ++m) {
    Mode_Vector_Type v;
    std::string atm(6, ' '), irrep(12, ' ');
    if (!item_line("i6cffff", v.Nm, atm, irrep, v.V(1), v.V(2), v.V(3), v.Coeff)) {
      add_message(checked_fmt("(a,a,i6)", what, "", m));
      return false;
    }
    v.Atm = trimmed(atm);
    v.Irrep = trimmed(irrep);
    table.push_back(v);
  }
  return true;
}

bool read_amplitudes(int k, int first, int n, const char* what, bool& refined) {
  Phase_Pattern_Params& pp = Job.Patterns(1).Phase(k).Params;
  refined = false;
  for (int i = 1; i <= n; ++i) {
    const int pos = first + i;
    if (pos > N_Phase_Params) {
      Pcr_Error({io::message_fmt("(a,i6)", " Too many amplitudes ! Maximum number: ", Max_Mode_Amplitudes)});
      return false;
    }
    std::string Amplitude_Label(14, ' ');
    if (!item_line("eff", Amplitude_Label, pp.Values(pos), pp.Codes(pos))) {
      // Five message lines at most: the numbered line is the one kept.
      if (korv::FindFMT_Messages.nlines <= 3) add_message(std::string(" Is the number of given ") + what + " correct?");
      if (korv::FindFMT_Messages.nlines == 5) korv::FindFMT_Messages.nlines = 4;
      add_message(checked_fmt("(a,a,a,i6)", " Is the number of given ", what, " correct? Reading amplitude # ", i));
      return false;
    }
    phase(k).Extra_Par_Name(pos) = korv::fixed_text(std::string(trimmed(Amplitude_Label)), 14);
    if (std::abs(pp.Values(pos)) > 0.001f && std::abs(pp.Codes(pos)) > 0.001f) refined = true;
  }
  return true;
}

// The optional max_amplitude line after an amplitude count.
void read_max_amplitude(float& value, bool& given) {
  std::string line;
  given = false;
  if (Pcr_Read_Raw(line) != io::io_ok) return;
  std::string lower = line;
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  const size_t at = lower.find("max_amplitude");
  if (at == std::string::npos) {
    Pcr_Give_Back(line);
    return;
  }
  given = true;
  if (Read_Free_Reals(std::string_view(line).substr(at + 13), 1, &value) < 1) value = 2.0f;
}

// A keyword line of the counted blocks (O_MODES, OA_MODES): the count after
// the keyword, or the line given back.
bool keyword_count(const char* key, size_t from, int& n, bool& present, const char* error) {
  std::string line;
  present = false;
  n = 0;
  for (;;) {
    if (Pcr_Read_Raw(line) != io::io_ok) return true;
    if (line.empty() || line[0] != '!') break;
  }
  if (line.find(key) == std::string::npos) {
    Pcr_Give_Back(line);
    return true;
  }
  present = true;
  if (Read_Free_Ints(std::string_view(line).substr(std::min(from, line.size())), 1, &n) < 1) {
    Pcr_Error({io::message_fmt("(a,i6)", error, n)});
    return false;
  }
  return true;
}

std::string amplitude_line(int k, int pos, const char* edit) {
  const Phase_Pattern_Params& pp = Job.Patterns(1).Phase(k).Params;
  std::string label = "      " + std::string(phase(k).Extra_Par_Name(pos));
  label.resize(20, ' ');
  return checked_fmt(std::string("(a,2") + edit + ")", label, pp.Values(pos), pp.Codes(pos));
}

std::string list_of(const std::vector<int>& v, const char* edit) {
  std::string s;
  const std::string f = std::string("(") + edit + ")";
  for (int x : v) s += checked_fmt(f, x);
  return s;
}

}  // namespace

std::vector<int> Mode_Selection_From_Entries(int n, const std::vector<int>& entries) {
  n = std::clamp(n, 0, Max_Mode_Amplitudes);
  std::vector<int> e(static_cast<size_t>(n), 0);
  for (size_t i = 0; i < e.size() && i < entries.size(); ++i) e[i] = entries[i];
  if (n == 0) return e;
  const bool all_zero = std::all_of(e.begin(), e.end(), [](int x) { return x == 0; });
  const int f = all_zero ? -3 : e[0];
  if (std::abs(f) < 3) return e;
  std::vector<int> s(static_cast<size_t>(n), -1);
  if (f == n) {
    s.assign(s.size(), 1);
  } else if (f == -n) {
    s.assign(s.size(), 0);
  } else if (f >= 3) {
    // The names may run past the n-th entry (one or two modes).
    for (int j = 1; j <= f && j < static_cast<int>(entries.size()); ++j) {
      const int m = entries[static_cast<size_t>(j)];
      if (m > 0 && m <= n) s[static_cast<size_t>(m - 1)] = 1;
      if (m < 0 && -m <= n) s[static_cast<size_t>(-m - 1)] = 0;
    }
  }
  return s;
}

std::string A_Modes_Line(int n, const std::vector<int>& sel) {
  const std::string head = checked_fmt("(a,i4)", "A_MODES ", n) + "    ";
  if (n <= 0 || sel.empty()) return head + checked_fmt("(i2)", -3);
  auto all = [&](auto pred) { return std::all_of(sel.begin(), sel.end(), pred); };
  const bool rest_zero = std::all_of(sel.begin() + 1, sel.end(), [](int x) { return x == 0; });
  if (sel[0] == 2 || sel[0] == -2) return head + (rest_zero ? checked_fmt("(i2)", sel[0]) : list_of(sel, "i5"));
  // Two modes: a count of 2 or -2 would read as the first of a list.
  if (all([](int x) { return x == 1; })) return head + (n < 3 && n != 1 ? list_of(sel, "i2") : checked_fmt("(i5)", n));
  // One or two modes none selected: -1 and -2 would read as lists; three
  // names of the modes (-k for 0) read back.
  if (all([](int x) { return x == 0; }))
    return head + (n < 3 ? list_of(n == 1 ? std::vector<int>{3, -1, -1, -1} : std::vector<int>{3, -1, -2, -2}, "i5")
                         : checked_fmt("(i5)", -n));
  if (all([](int x) { return x == 0 || x == 1; })) return head + list_of(sel, "i2");
  // -3 would read as every mode 0 when there are three.
  if (all([](int x) { return x != 0 && x != 1; })) return head + checked_fmt("(i2)", n == 3 ? -4 : -3);
  // Mixed: a count F >= 3 of named modes (k for 1, -k for 0), the last name
  // repeated up to three and past F = n; the list form where it does not fit.
  std::vector<int> names;
  for (int m = 1; m <= n; ++m) {
    const int v = sel[static_cast<size_t>(m - 1)];
    if (v == 1) names.push_back(m);
    if (v == 0) names.push_back(-m);
  }
  while (names.size() < 3) names.push_back(names.back());
  if (static_cast<int>(names.size()) == n) names.push_back(names.back());
  if (static_cast<int>(names.size()) + 1 <= n) {
    std::vector<int> line = {static_cast<int>(names.size())};
    line.insert(line.end(), names.begin(), names.end());
    return head + list_of(line, "i5");
  }
  return head + list_of(sel, "i5");
}

void Read_Symmetry_Modes(int k) {
  Refine_Phase_Type& ph = phase(k);
  Symmetry_Modes_Type& md = ph.Modes;
  md = Symmetry_Modes_Type{};
  int n_vectors = 0;
  if (!read_vectors(md.Vector_Modes,
                    " Is the number of given polarisation vectors correct? Reading pol.vec. # ", true, n_vectors))
    return;
  if (ph.Jbt == -6 &&
      !read_vectors(md.Magnetic_Modes,
                    " Is the number of given magnetic polarisation vectors correct? Reading mag.vec. # ", false,
                    md.M_Modes_Count))
    return;
  // Occupational functions, when given.
  int N_scalar_modes = 0;
  bool present = false;
  if (!keyword_count("O_MODES", 7, N_scalar_modes, present, " Error reading he number of scalar modes")) return;
  if (N_scalar_modes >= 1) {
    // the table grows line by line: the count alone sizes nothing
    for (int m = 1; m <= N_scalar_modes; ++m) {
      Scalar_Mode_Type s;
      std::string atm(6, ' '), irrep(12, ' ');
      if (!item_line("i6cf", s.No, atm, irrep, s.Occ_funct)) {
        add_message(checked_fmt("(a,i6)", " Is the number of given scalar modes correct? Reading scalar mode: # ", m));
        return;
      }
      s.Atm = trimmed(atm);
      s.Irrep = trimmed(irrep);
      md.Scalar_Modes.push_back(s);
    }
  }
  // Displacive amplitudes and the selection: the whole line, every entry.
  std::string line;
  std::string item_word(8, ' ');
  int item_count = 0;
  if (!next_data_line(line, true)) {
    // the item line's own error: the end of the file
    item_line("8i", item_word, item_count);
    return;
  }
  {
    std::string_view rest(line);
    const size_t word_end = rest.find_first_of(" \t", rest.find_first_not_of(" \t"));
    rest = word_end == std::string_view::npos ? std::string_view{} : rest.substr(word_end);
    std::vector<int> v(static_cast<size_t>(Max_Mode_Amplitudes) + 1, 0);
    int got = Read_Free_Ints(rest, Max_Mode_Amplitudes + 1, v.data());
    if (got < 1) {
      // The item line reads it: a line that ends after the word has no
      // amplitudes, a count that is no integer is its own error.
      Pcr_Give_Back(line);
      if (!item_line("8i", item_word, item_count)) return;
      v[0] = item_count;
      got = 1;
    }
    // a count above the table is met by the amplitude that passes its end
    const int n = v[0];
    if (n < 0) {
      // the phase's count of used parameter positions would fall below its own
      Pcr_Error({io::message_fmt("(a,i6)", " Number of amplitudes out of range:", n)});
      return;
    }
    md.N_amplitudes = n;
    md.Mode_Selection = Mode_Selection_From_Entries(n, std::vector<int>(v.begin() + 1, v.begin() + got));
  }
  ph.Furth = md.N_amplitudes;
  read_max_amplitude(md.Max_Amplitude, md.Max_Amplitude_Given);
  bool unused = false;
  if (!read_amplitudes(k, Base_Phase_Param_Count, md.N_amplitudes, "amplitudes", unused)) return;
  phase_extra(k).Phase_Param_Count = Base_Phase_Param_Count + ph.Furth;
  if (ph.Jbt == -6) {
    std::string word(8, ' ');
    int n = 0;
    if (!item_line("8i", word, n)) return;
    // a count above the table is met by the amplitude that passes its end
    if (n < 0) {
      Pcr_Error({io::message_fmt("(a,i8)", " Number of magnetic amplitudes out of range:", n)});
      return;
    }
    md.N_magnetic_amplitudes = n;
    read_max_amplitude(md.Max_Magnetic_Amplitude, md.Max_Magnetic_Amplitude_Given);
    if (!read_amplitudes(k, Base_Phase_Param_Count + md.N_amplitudes, n, "magnetic amplitudes",
                         md.Magnetic_Amplitudes_Refined))
      return;
    ph.Furth += n;
    phase_extra(k).Phase_Param_Count = Base_Phase_Param_Count + ph.Furth;
  }
  if (N_scalar_modes >= 1) {
    int n = 0;
    if (!keyword_count("OA_MODES", 8, n, present, " Error reading he number of Amplitudes for scalar modes")) return;
    if (!present) return;
    // a negative count would move the phase's later parameters into its
    // amplitudes, or before the start of its table
    if (n < 0) {
      Pcr_Error({io::message_fmt("(a,i8)", " Number of occupational amplitudes out of range:", n)});
      return;
    }
    md.N_occupational_amplitudes = n;
    if (!read_amplitudes(k, Base_Phase_Param_Count + md.N_amplitudes + md.N_magnetic_amplitudes, n,
                         "occupational amplitudes", md.Occupational_Amplitudes_Refined))
      return;
    ph.Furth += n;
    phase_extra(k).Phase_Param_Count = Base_Phase_Param_Count + ph.Furth;
  }
}

namespace pcr {

void write_symmetry_modes(Lines& out, int k) {
  const Refine_Phase_Type& ph = phase(k);
  const Symmetry_Modes_Type& md = ph.Modes;
  auto vectors = [&](const std::vector<Mode_Vector_Type>& t) {
    for (const Mode_Vector_Type& v : t)
      put(out, "(i4,2(2x,a),2x,3f10.6,f12.6)", v.Nm, v.Atm.str(), v.Irrep.str(), v.V(1), v.V(2), v.V(3), v.Coeff);
  };
  put_text(out, "! Polarisation Vectors of Symmetry Modes for each atom ");
  put(out, "(a,i4)", "V_MODES ", static_cast<int>(md.Vector_Modes.size()));
  put_text(out, "! Nm  Atm     Irrep               Vx        Vy        Vz         Coeff");
  vectors(md.Vector_Modes);
  if (ph.Jbt == -6) {
    put_text(out, "! Basis Vectors of Magnetic Symmetry Modes for each atom ");
    // a negative count read (no lines) is written as read
    const int count = md.Magnetic_Modes.empty() && md.M_Modes_Count < 0 ? md.M_Modes_Count
                                                                          : static_cast<int>(md.Magnetic_Modes.size());
    put(out, "(a,i4)", "M_MODES ", count);
    put_text(out, "! Nm  Atm     Irrep               Mx        My        Mz         Coeff");
    vectors(md.Magnetic_Modes);
  }
  if (!md.Scalar_Modes.empty()) {
    put_text(out, "! Basis functions of Occupational Symmetry Modes for each atom ");
    put(out, "(a,i4)", "O_MODES ", static_cast<int>(md.Scalar_Modes.size()));
    put_text(out, "! No  Atm     Irrep          Occ_funct");
    for (const Scalar_Mode_Type& s : md.Scalar_Modes)
      put(out, "(i4,2(2x,a),2x,f10.6)", s.No, s.Atm.str(), s.Irrep.str(), s.Occ_funct);
  }
  put_text(out, "! Amplitudes of Symmetry Modes  ");
  put_text(out, A_Modes_Line(md.N_amplitudes, md.Mode_Selection));
  if (md.Max_Amplitude_Given) put(out, "(a,f9.4)", "Max_Amplitude ", md.Max_Amplitude);
  for (int i = 1; i <= md.N_amplitudes; ++i) put_text(out, amplitude_line(k, Base_Phase_Param_Count + i, "f14.6"));
  if (ph.Jbt == -6) {
    put_text(out, "! Amplitudes of Magnetic Symmetry Modes  ");
    put(out, "(a,i4,4x,i2)", "MA_MODES ", md.N_magnetic_amplitudes);
    if (md.Max_Magnetic_Amplitude_Given) put(out, "(a,f9.4)", "Max_Amplitude ", md.Max_Magnetic_Amplitude);
    for (int i = 1; i <= md.N_magnetic_amplitudes; ++i)
      put_text(out, amplitude_line(k, Base_Phase_Param_Count + md.N_amplitudes + i, "f18.6"));
  }
  if (!md.Scalar_Modes.empty() && md.N_occupational_amplitudes >= 1) {
    put_text(out, "! Amplitudes of Occupational Symmetry Modes ");
    put(out, "(a,i4)", "OA_MODES ", md.N_occupational_amplitudes);
    put_text(out, "! No  Atm     Irrep               Occ_funct       ");
    const int first = Base_Phase_Param_Count + md.N_amplitudes + md.N_magnetic_amplitudes;
    for (int i = 1; i <= md.N_occupational_amplitudes; ++i) put_text(out, amplitude_line(k, first + i, "f14.6"));
  }
}

}  // namespace pcr

}  // namespace refine
