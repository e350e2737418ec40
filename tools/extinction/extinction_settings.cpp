#include "extinction_settings.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>
#include <sstream>

#include "korv_checked_numbers.h"
#include "korv_io_format.h"
#include "korv_string_utilities_basics.h"
#include "korv_io_units.h"

namespace extinspect {

namespace {

namespace io = korv::io;

std::string trim(const std::string& s) {
  const size_t a = s.find_first_not_of(" \t\r");
  if (a == std::string::npos) return {};
  return s.substr(a, s.find_last_not_of(" \t\r") - a + 1);
}
std::string from_column(const std::string& s, size_t c) { return c - 1 < s.size() ? s.substr(c - 1) : std::string(); }
std::vector<std::string> words(const std::string& s) {
  std::vector<std::string> w;
  std::string t = s;
  std::replace(t.begin(), t.end(), ',', ' ');
  std::replace(t.begin(), t.end(), '\t', ' ');
  std::istringstream in(t);
  for (std::string x; in >> x;) w.push_back(x);
  return w;
}
// The first n reals of s; each finite and within the range of a float (one
// beyond it would be Infinity in the settings and the form's fields).
// A free-format record of n values whose first `ints` are integers
// (Miller indices): a word that is no integer there ends the list, as it
// ends a list-directed read of an integer.
bool record(const std::string& s, size_t ints, size_t n, std::array<int, 4>& index, std::vector<double>& out) {
  const std::vector<std::string> w = words(s);
  if (w.size() < n) return false;
  for (size_t k = 0; k < ints; ++k)
    if (io::read_list_int(w[k], index[k]) != io::io_ok) return false;
  out.assign(n, 0.0);
  float held = 0.0f;
  for (size_t k = ints; k < n; ++k)
    if (io::read_list_real(w[k], out[k]) != io::io_ok || !korv::Real_To_Float(out[k], held, std::numeric_limits<float>::max()))
      return false;
  return true;
}
bool reals(const std::string& s, size_t n, std::vector<double>& out) {
  const std::vector<std::string> w = words(s);
  if (w.size() < n) return false;
  out.assign(n, 0.0);
  float held = 0.0f;
  for (size_t k = 0; k < n; ++k)
    if (io::read_list_real(w[k], out[k]) != io::io_ok || !korv::Real_To_Float(out[k], held, std::numeric_limits<float>::max()))
      return false;
  return true;
}
// A SHELX real field: without a decimal point it has `implied` decimals.
bool shelx_real(const std::string& f, int implied, float& v) {
  const std::string t = trim(f);
  if (t.empty()) {
    v = 0.0f;
    return true;
  }
  double x = 0;
  if (io::read_list_real(t, x) != io::io_ok) return false;
  if (t.find('.') == std::string::npos && t.find_first_of("eEdD") == std::string::npos) x /= std::pow(10.0, implied);
  // (1e39 wrote Infinity into the ranking: only the range of a real is refused)
  return korv::Real_To_Float(x, v, std::numeric_limits<float>::max());
}
bool shelx_int(const std::string& f, int& v) {
  const std::string t = trim(f);
  if (t.empty()) {
    v = 0;
    return true;
  }
  return io::read_list_int(t, v) == io::io_ok;
}

}  // namespace

void Init_Settings(Extinction_Settings& s) {
  const std::string dir = s.working_directory;
  s = Extinction_Settings{};
  s.working_directory = dir;
}

bool Read_Control_Keys(Extinction_Settings& s, std::string& message) {
  std::filesystem::path p(s.control_file);
  if (p.is_relative() && !s.working_directory.empty()) p = std::filesystem::path(s.working_directory) / p;
  // A file that is not there, or not one to read (a folder, a FIFO that
  // would never answer, a device): the message names it, and why.
  if (const std::string why = io::input_file_refusal(p.string()); !why.empty()) {
    message = "Error opening the file: " + trim(s.control_file) + " (" + why + ")";
    s.error = 1;
    return false;
  }
  std::istringstream in;
  const int read = io::open_text_stream(p.string(), in);
  if (read == io::io_no_file || read == io::io_open_failed) {
    message = "Error opening the file: " + trim(s.control_file);
    s.error = 1;
    return false;
  }
  if (read != io::io_ok) {
    message = "Error opening the file: " + trim(s.control_file) + " (" + io::iostat_text(read) + ")";
    s.error = 1;
    return false;
  }
  std::string raw;
  int line_no = 0;
  s.system = 'M';  // the default when no SYST line gives one
  auto bad = [&](const std::string& key) {
    message = "The value of " + key + " cannot be read: line " + std::to_string(line_no) + " of " +
              trim(s.control_file);
    s.error = 1;
    return false;
  };
  while (std::getline(in, raw)) {
    ++line_no;
    const std::string line = raw.substr(0, 132);
    const std::string key = korv::u_case(line.substr(0, 4));
    std::vector<double> v;
    auto first_char = [&]() -> char {
      const std::string t = trim(from_column(line, 5));
      return t.empty() ? ' ' : t[0];
    };
    if (key == "TITL") {
      s.title = trim(from_column(line, 6)).substr(0, 80);
    } else if (key == "FILE") {
      s.reflection_file = trim(from_column(line, 6)).substr(0, 256);
    } else if (key == "SYST") {
      s.system = first_char();
    } else if (key == "CENT") {
      s.centring = first_char();
    } else if (key == "THRE" || key == "NSIG" || key == "LAMB" || key == "WAVE" || key == "ANGM" || key == "DFWH") {
      if (!reals(from_column(line, 5), 1, v)) return bad(key);
      float& target = key == "THRE" ? s.thre : key == "NSIG" ? s.nsig : key == "ANGM" ? s.angm : key == "DFWH" ? s.dfwh : s.lambda;
      target = static_cast<float>(v[0]);
    } else if (key == "HKL_") {
      const std::vector<std::string> w = words(from_column(line, 6));
      if (w.empty() || io::read_list_int(w[0], s.layout) != io::io_ok) return bad(key);
    } else if (key == "CELL") {
      if (!reals(from_column(line, 5), 6, v)) return bad(key);
      for (int c = 1; c <= 3; ++c) {
        s.cell_len(c) = static_cast<float>(v[static_cast<size_t>(c - 1)]);
        s.cell_ang(c) = static_cast<float>(v[static_cast<size_t>(c + 2)]);
      }
    } else if (key == "POWD") {
      s.powder = true;
    }
  }
  if (s.system == ' ') {
    message = "Crystallographic system was undefined!";
    s.error = 1;
    return false;
  }
  s.system = static_cast<char>(std::toupper(static_cast<unsigned char>(s.system)));
  if (std::string("MOTRHC").find(s.system) == std::string::npos) {
    message = std::string("Illegal crystal system: ") + s.system;
    s.error = 1;
    return false;
  }
  char c = static_cast<char>(std::toupper(static_cast<unsigned char>(s.centring == ' ' ? 'Y' : s.centring)));
  if (c != 'N') c = 'Y';
  s.centring = c;
  s.centred = c == 'Y';
  if (const size_t sep = s.reflection_file.find_last_of('/'); sep != std::string::npos)
    s.reflection_file = s.reflection_file.substr(sep + 1);
  return true;
}

bool Get_Cif_Value(std::istream& in, const std::string& name, std::string& value) {
  value.clear();
  std::string raw;
  while (std::getline(in, raw)) {
    const std::string line = trim(raw.substr(0, 256));
    // the first line that begins with the name gives the value (a line
    // "_diffrn_radiation_wavelength_id" matches "_diffrn_radiation_wavelength")
    if (line.compare(0, name.size(), name) != 0) continue;
    std::string v = trim(line.substr(name.size())).substr(0, 64);
    if (v.empty() || v[0] == '?') return false;
    if (v.size() >= 2 && v.front() == '\'' && v.back() == '\'') v = v.substr(1, v.size() - 2);
    value = v;
    return true;
  }
  return false;
}

std::string Read_Cif_Item(const std::string& file, const std::string& key) {
  std::istringstream in;
  if (io::open_text_stream(file, in) != io::io_ok) return {};
  std::string value;
  const std::string k = korv::l_case(key);
  if (k == "wave") {
    if (Get_Cif_Value(in, "_diffrn_radiation_wavelength", value)) return value;
    // not found: the next line; when it is the identifier item of a loop,
    // the first item of the line after it
    std::string line;
    if (!std::getline(in, line)) return {};
    if (korv::l_case(trim(line.substr(0, 64))).rfind("_diffrn_radiation_wavelength_id", 0) != 0) return {};
    if (!std::getline(in, line)) return {};
    const std::vector<std::string> w = words(line);
    return w.empty() ? std::string() : w[0];
  }
  if (k == "symmetry") {
    if (Get_Cif_Value(in, "_symmetry_cell_setting", value)) return value;
    return {};
  }
  return {};
}

namespace {

// Find_Refln_Loop: the stream is left at the first data line of the loop
// whose header holds "_refln_F_squared_sigma" (at the end of the file
// without one); `cosines` tells whether the header names the direction
// cosines of the diffracted beam.
void Find_Refln_Loop(std::istream& in, bool& cosines) {
  cosines = false;
  in.clear();
  in.seekg(0);
  long count = 0;
  std::string line;
  bool found = false;
  while (std::getline(in, line)) {
    ++count;
    if (line.substr(0, 128).compare(0, 22, "_refln_F_squared_sigma") == 0) {
      found = true;
      break;
    }
  }
  if (found) {
    while (std::getline(in, line) && !line.empty() && line[0] == '_') {
      ++count;
      const std::string t = trim(line.substr(0, 128));
      if (t == "_refln_nonius_diffracted_cos_cstar" || t == "_nonius_refln_diffracted_cos_cstar") cosines = true;
    }
  }
  in.clear();
  in.seekg(0);
  for (long k = 0; k < count && std::getline(in, line); ++k) {
  }
}

// The loop's data lines in fixed columns: h 1-4, k 5-9, l 10-14, I 15-23,
// sigma 24-32 (two implied decimals, five with direction cosines, whose
// second line of each reflection is skipped); the list ends at a line that
// does not read, the end of the file or a reflection 0 0 0.
void read_cif_loop(std::istream& in, std::vector<Ext_Reflection>& list, float& imax) {
  bool cosines = false;
  Find_Refln_Loop(in, cosines);
  const int implied = cosines ? 5 : 2;
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const std::string p = line + std::string(32, ' ');
    Ext_Reflection r;
    int h = 0, k = 0, l = 0;
    if (!shelx_int(p.substr(0, 4), h) || !shelx_int(p.substr(4, 5), k) || !shelx_int(p.substr(9, 5), l) ||
        !shelx_real(p.substr(14, 9), implied, r.intensity) || !shelx_real(p.substr(23, 9), implied, r.sigma))
      return;
    if (h == 0 && k == 0 && l == 0) return;
    r.h = {h, k, l};
    imax = std::max(imax, r.intensity);
    list.push_back(r);
    if (cosines && !std::getline(in, line)) return;
  }
}

}  // namespace

bool Read_Reflections(const std::string& file, const Extinction_Settings& s, std::vector<Ext_Reflection>& list,
                      float& imax, std::string& title, std::string& message) {
  list.clear();
  imax = 0.0f;
  if (const std::string why = io::input_file_refusal(trim(file)); !why.empty()) {
    message = "The reflection file " + trim(file) + " cannot be read: " + why;
    return false;
  }
  std::istringstream in;
  const int read = io::open_text_stream(file, in);
  if (read == io::io_no_file || read == io::io_open_failed) {
    message = "Sorry, not found the reflection file " + trim(file);
    return false;
  }
  if (read != io::io_ok) {
    message = "The reflection file " + trim(file) + " cannot be read: " + io::iostat_text(read);
    return false;
  }
  std::string line;
  if (s.powder) {
    std::getline(in, line);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    title = line.substr(0, 80);  // as read
    int nref = 0;
    if (!std::getline(in, line) || words(line).empty() || io::read_list_int(words(line)[0], nref) != io::io_ok) {
      message = "Error reading the number of reflections in file " + trim(file);
      return false;
    }
    if (nref < 5) {
      message = "The number of reflections read " + io::fmt("(i2)", nref) + " is too low!";
      return false;
    }
    for (int l = 1; l <= nref && std::getline(in, line); ++l) {
      std::vector<double> v;
      std::array<int, 4> hkl{};
      if (!record(line, 4, 8, hkl, v)) break;
      Ext_Reflection r;
      r.h = {hkl[0], hkl[1], hkl[2]};
      r.intensity = static_cast<float>(v[4]);
      r.sigma = static_cast<float>(v[5]);
      r.tth = static_cast<float>(v[6]);
      r.fwhm = static_cast<float>(v[7]);
      imax = std::max(imax, r.intensity);
      if (r.tth > s.angm + s.dfwh * r.fwhm) break;
      list.push_back(r);
    }
    return true;
  }
  if (s.layout == 0) {
    while (std::getline(in, line)) {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      const std::string p = line + std::string(28, ' ');
      Ext_Reflection r;
      int h = 0, k = 0, l = 0;
      // A blank record reads as 0 0 0 0 0, as its fixed fields give it.
      if (!shelx_int(p.substr(0, 4), h) || !shelx_int(p.substr(4, 4), k) ||
          !shelx_int(p.substr(8, 4), l) || !shelx_real(p.substr(12, 8), 2, r.intensity) ||
          !shelx_real(p.substr(20, 8), 2, r.sigma))
        break;
      // a 0 0 0 record is read like any other: the list ends at a record
      // that cannot be read or at the end of the file
      r.h = {h, k, l};
      imax = std::max(imax, r.intensity);
      list.push_back(r);
    }
    return true;
  }
  if (s.layout == 1) {
    while (std::getline(in, line)) {
      std::vector<double> v;
      std::array<int, 4> hkl{};
      if (!record(line, 3, 5, hkl, v)) break;
      Ext_Reflection r;
      r.h = {hkl[0], hkl[1], hkl[2]};
      r.intensity = static_cast<float>(v[3]);
      r.sigma = static_cast<float>(v[4]);
      imax = std::max(imax, r.intensity);
      list.push_back(r);
    }
    return true;
  }
  read_cif_loop(in, list, imax);
  return true;
}

}  // namespace extinspect
