/*
 * Gives each distinct atom name in the layers a type number and loads that type's scattering data
 * from a fixed-column text file. READ_SFC_FILE numbers the names first, then reads the file until
 * each type is found, using field_real on just the columns the current radiation needs. Names left
 * over are reported, and ATOMS lists what the file offers. Both functions open SFC_UNIT, so
 * READ_SFC_FILE closes it before it calls ATOMS. Results go into the global engine, which a failed
 * run can leave partly filled.
 */
#include "layerfault_scattering_data.h"

#include <cctype>
#include <cmath>
#include <cstdlib>

#include "korv_io_format.h"
#include "korv_io_units.h"

namespace layerfault {

namespace {

// Names are compared in this form: "fe" and "FE" both become "FE  ", and characters past the
// fourth are dropped.
std::string upper4(const std::string& s) {
  std::string u = s.substr(0, 4);
  u.resize(4, ' ');
  for (char& c : u) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return u;
}

// The file name up to its first blank, as the messages show it.
std::string file_name_text(const std::string& s) {
  const size_t b = s.find(' ');
  if (b != std::string::npos) return s.substr(0, b);
  const size_t e = s.find_last_not_of(' ');
  return e == std::string::npos ? std::string() : s.substr(0, e + 1);
}

// A real of the fixed columns first..first+width-1 (1-based) of a line
// taken as 120 characters, read as an F edit with `decimals` implied:
// blanks count for nothing (a blank field, or one past a short line, is
// 0) and digits without a point take the implied decimals (123 in an
// F11.6 field is 0.000123); false when the field holds no number.
bool field_real(const std::string& line, int first, int width, double& v, int decimals = 6) {
  std::string f;
  for (int c = first; c < first + width; ++c) {
    const char ch = c <= static_cast<int>(line.size()) ? line[static_cast<size_t>(c - 1)] : ' ';
    // Blanks within a number vanish too, so "1 2.5" is read as 12.5.
    if (ch != ' ') f += ch;
  }
  v = 0.0;
  if (f.empty()) return true;
  char* end = nullptr;
  v = std::strtod(f.c_str(), &end);
  // The number must use up the whole field: "1.5x" is refused, not read as 1.5.
  if (end == f.c_str() || *end != '\0') return false;
  if (f.find('.') == std::string::npos) {
    // The implied decimals scale the digits before any exponent.
    v /= std::pow(10.0, decimals);
  }
  // strtod also accepts "inf" and "nan" and turns an overflow into infinity; none of these may
  // pass as data.
  return std::isfinite(v);
}

}  // namespace

void ATOMS() {
  const Engine_State& e = engine;
  korv::io::OpenSpec how{korv::io::FileStatus::Old, korv::io::FileAction::Read};
  if (korv::io::open_unit(SFC_UNIT, e.sf_file_name, how) != 0) return;
  engine_line(" Legal atom types are: ");
  std::string line;
  bool found_h = false;
  std::string buffer(80, ' ');
  int cells = 0;
  while (korv::io::read_line(SFC_UNIT, line) == 0) {
    if (!found_h) {
      // upper4 alone would let a small "h" through; the second test insists on a capital H.
      if (upper4(line) != "H   " || line.substr(0, 1) != "H") continue;
      found_h = true;
    }
    std::string name = line.substr(0, 4);
    name.resize(4, ' ');
    // A cell is 7 characters, so ten take 70 of the 80 and the buffer keeps its length.
    buffer.replace(static_cast<size_t>(7 * cells), 7, "'" + name + "' ");
    if (++cells == 10) {
      engine_line("  " + buffer);
      buffer.assign(80, ' ');
      cells = 0;
    }
  }
  if (cells > 0) engine_line("  " + buffer);
  if (korv::io::close_unit(SFC_UNIT) != 0)
    engine_line(" ERROR in ATOMS: Unable to close scattering factor file '" + file_name_text(e.sf_file_name) + "'.");
}

bool READ_SFC_FILE() {
  Engine_State& e = engine;
  engine_line(" => Reading scattering factor datafile'" + file_name_text(e.sf_file_name) + "'. . .");
  for (int t = 1; t <= MAX_ATOM_TYPES; ++t) {
    e.atom_type_found(t) = false;
    e.type_name(t) = "    ";
  }
  e.n_atom_types = 0;
  for (int m = 1; m <= e.n_layer_types; ++m) {
    for (int a = 1; a <= e.layer_n_atoms(m); ++a) {
      // Types are numbered by first appearance: layers {Fe, O} and {fe, FE, o} get types 1, 2 and
      // 1, 1, 2.
      const std::string name = upper4(e.atom_name(a, m));
      int type = 0;
      for (int t = 1; t <= e.n_atom_types; ++t)
        if (e.type_name(t) == name) type = t;
      if (type == 0) {
        if (e.n_atom_types == MAX_ATOM_TYPES) {
          engine_line(korv::io::fmt("(a,i2)", "  => There are too many types of atoms in layer ", m));
          engine_line(" => Atoms recorded so far are:");
          for (int t = 1; t <= MAX_ATOM_TYPES; ++t)
            engine_line(korv::io::fmt("(a,i2,a,a)", "        Atom type ", t, "   ", e.type_name(t)));
          engine_line(korv::io::fmt("(a,i2)", "  => Maximum number of types allowed is ", MAX_ATOM_TYPES));
          return false;
        }
        type = ++e.n_atom_types;
        e.type_name(type) = name;
      }
      e.atom_type(a, m) = type;
    }
  }
  korv::io::OpenSpec how{korv::io::FileStatus::Old, korv::io::FileAction::Read};
  if (korv::io::open_unit(SFC_UNIT, e.sf_file_name, how) != 0) {
    engine_line(" => Scattering factor file '" + file_name_text(e.sf_file_name) + "' DEFECTIVE.");
    return false;
  }
  std::string line;
  int found = 0;
  int rc = 0;
  // Reading stops once each type has its data, so later lines are not checked. A positive rc is
  // reported below as a defective file; any other nonzero rc just ends the scan and leaves the
  // missing names to the last loop.
  while (found < e.n_atom_types && (rc = korv::io::read_line(SFC_UNIT, line)) == 0) {
    const std::string name = upper4(line);
    int type = 0;
    for (int t = 1; t <= e.n_atom_types; ++t)
      if (e.type_name(t) == name) type = t;
    if (type == 0 || e.atom_type_found(type)) continue;
    // The type is marked before its fields are parsed: a bad first line fails the whole read, and
    // no later line of that name is tried.
    e.atom_type_found(type) = true;
    ++found;
    bool ok = true;
    // Neutrons use their length alone, X-rays the nine coefficients, and other radiation the
    // coefficients and Z. Bad text in columns the radiation does not use goes unnoticed.
    if (e.radiation != RAD_NEUTRON) {
      for (int c = 1; c <= 9 && ok; ++c) ok = field_real(line, 5 + 11 * (c - 1), 11, e.xray_coef(c, type));
    }
    if (ok && e.radiation == RAD_NEUTRON) ok = field_real(line, 104, 11, e.neutron_length(type));
    if (ok && e.radiation != RAD_XRAY && e.radiation != RAD_NEUTRON) {
      double z = 0.0;
      // With 0 implied decimals "14" stays 14; the default of 6 would make it 0.000014 and the
      // cast would give 0.
      ok = field_real(line, 115, 3, z, 0);
      e.electron_z(type) = static_cast<int>(z);
    }
    if (!ok) {
      engine_line(" => ERROR reading scattering factor data.");
      korv::io::close_unit(SFC_UNIT);
      return false;
    }
  }
  if (rc > 0) {
    engine_line(" => Scattering factor file '" + file_name_text(e.sf_file_name) + "' DEFECTIVE.");
    korv::io::close_unit(SFC_UNIT);
    return false;
  }
  if (korv::io::close_unit(SFC_UNIT) != 0) {
    engine_line(" => Unable to close scattering factor file '" + file_name_text(e.sf_file_name) + "'.");
    return false;
  }
  // The loop goes on after a missing name, so one run reports them all, each followed by its own
  // listing.
  bool all = true;
  for (int t = 1; t <= e.n_atom_types; ++t) {
    if (e.atom_type_found(t)) continue;
    engine_line("  => ERROR: Data for atom '" + e.type_name(t) + "' NOT FOUND IN FILE '" + file_name_text(e.sf_file_name) +
                "'");
    ATOMS();
    all = false;
  }
  if (all) engine_line(" => Scattering factor data read in.");
  return all;
}

}  // namespace layerfault
