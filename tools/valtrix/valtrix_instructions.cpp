/*
 * Turns the lines of a keyword file into one Valtrix_Instructions record in a single forward pass.
 * Each line is trimmed and matched on an upper-cased copy; the case-kept copy serves where case
 * matters, as in file names. A repeated scalar instruction overwrites the earlier one, while
 * BVPAR, BVELPAR and LVS_CMD lines accumulate through store(). Numbers that cannot be read give
 * default values, not an error. Some branches fall through to later tests on purpose, so the order
 * of the tests is part of the grammar.
 */
#include "valtrix_instructions.h"

#include <cctype>
#include <cmath>

#include "korv_chemical_tables.h"
#include "korv_io_format.h"
#include "korv_io_units.h"

namespace valtrix {

namespace {

namespace io = korv::io;

// The cast to unsigned char is needed because toupper is undefined for negative values, which
// bytes above 127 are where char is signed.
std::string upper(std::string s) {
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}
std::string ltrim(const std::string& s) {
  const size_t b = s.find_first_not_of(" \t");
  return b == std::string::npos ? std::string() : s.substr(b);
}
std::string rtrim(const std::string& s) {
  const size_t e = s.find_last_not_of(" \t\r\n");
  return e == std::string::npos ? std::string() : s.substr(0, e + 1);
}
bool starts(const std::string& s, const char* key) { return s.rfind(key, 0) == 0; }
// The text from its first blank on, left-justified.
std::string after_first_blank(const std::string& s) {
  const size_t b = s.find(' ');
  return b == std::string::npos ? std::string() : ltrim(s.substr(b));
}
// Text from column c (1-based).
std::string from_column(const std::string& s, size_t c) { return c - 1 < s.size() ? s.substr(c - 1) : std::string(); }

// Blank- or comma-separated words.
std::vector<std::string> words(const std::string& s) {
  std::vector<std::string> w;
  size_t i = 0;
  while (true) {
    // A run of separators counts as one, so "32,, 32" gives two words and no empty one.
    i = s.find_first_not_of(" \t,", i);
    if (i == std::string::npos) break;
    const size_t j = std::min(s.find_first_of(" \t,", i), s.size());
    w.push_back(s.substr(i, j - i));
    i = j;
  }
  return w;
}
// Words past the n-th are ignored. After a false return out may be empty or partly filled, so
// callers use it only after true.
bool reals(const std::string& s, std::vector<float>& out, size_t n) {
  const std::vector<std::string> w = words(s);
  if (w.size() < n) return false;
  out.clear();
  for (size_t k = 0; k < n; ++k) {
    // The range test below is a negated comparison so that NaN fails it too.
    double v = 0;
    // A value no float holds (-Infinity, 1e39) reads as no value: the line
    // takes the defaults, as an unreadable one does.
    if (io::read_list_real(w[k], v) != io::io_ok || !(std::fabs(v) <= 3.4e38)) return false;
    out.push_back(static_cast<float>(v));
  }
  return true;
}

// nx ny nz label drmax [delta] of a MAP or BVEL line.
void map_request(const std::string& text, Valtrix_Instructions& v) {
  const std::vector<std::string> w = words(text);
  auto ints = [&](int& a, int& b, int& c) {
    return io::read_list_int(w[0], a) == io::io_ok && io::read_list_int(w[1], b) == io::io_ok &&
           io::read_list_int(w[2], c) == io::io_ok;
  };
  int a = 0, b = 0, c = 0;
  double dr = 0, de = 0;
  bool ok = false;
  // The size test comes first because ints() indexes w[0] to w[2]. A sixth word that is no number
  // drops to the five-word form, which leaves delta as it was.
  if (w.size() >= 6 && ints(a, b, c) && io::read_list_real(w[4], dr) == io::io_ok &&
      io::read_list_real(w[5], de) == io::io_ok) {
    v.delta = static_cast<float>(de);
    ok = true;
  } else if (w.size() >= 5 && ints(a, b, c) && io::read_list_real(w[4], dr) == io::io_ok) {
    ok = true;
  }
  if (ok) {
    v.nx = a;
    v.ny = b;
    v.nz = c;
    // Padded, then cut, to exactly four characters: "O-2" becomes "O-2 ".
    v.ion_label = (w[3] + "    ").substr(0, 4);
    v.drmax = static_cast<float>(dr);
  } else {
    v.ion_label = "    ";
    v.drmax = 4.0f;
    v.nx = v.ny = v.nz = 32;
  }
  const std::string label = upper(v.ion_label);
  v.ion_label = label;
  std::string symbol(2, ' ');  // the routine keeps the length it is given
  korv::Get_Chemical_Symbol(label, symbol);
  v.ion_symbol = upper(rtrim(symbol));
  // the charge after "+", or from "-" on ("O-2" gives -2); none: 0
  v.ion_charge = 0.0f;
  double q = 0;
  // For "NA+1" the text after the plus gives 1; rtrim drops the padding added to the label.
  if (const size_t p = label.find('+'); p != std::string::npos) {
    if (io::read_list_real(rtrim(label.substr(p + 1)), q) == io::io_ok) v.ion_charge = static_cast<float>(q);
  } else if (const size_t m = label.find('-'); m != std::string::npos) {
    if (io::read_list_real(rtrim(label.substr(m)), q) == io::io_ok) v.ion_charge = static_cast<float>(q);
  }
}

void store(std::vector<std::string>& list, const std::string& text, const std::string& line,
           Valtrix_Instructions& v) {
  // The limit applies to each list separately; the caller passes the original line so that a
  // refusal can quote it.
  if (static_cast<int>(list.size()) >= Max_Instruction_Lines) {
    v.refused.push_back(line);
    return;
  }
  list.push_back(text.substr(0, 80));
}

}  // namespace

Valtrix_Instructions Scan_Instructions(const std::vector<std::string>& lines) {
  Valtrix_Instructions v;
  for (size_t n = 0; n < lines.size(); ++n) {
    const std::string line = ltrim(rtrim(lines[n]));
    const std::string u = upper(line);
    if (starts(u, "TITL")) {
      v.title = from_column(u, 6);
      continue;
    }
    if (starts(u, "BVPAR")) {
      v.bv_par = true;
      store(v.bv_lines, after_first_blank(u), line, v);
      continue;
    }
    if (starts(u, "LVS_CMD")) {
      store(v.lvs_lines, after_first_blank(line), line, v);
      continue;
    }
    // Must stay ahead of the BVEL test and end with continue, or a BVELPAR line would also be read
    // as a map request.
    if (starts(u, "BVELPAR")) {
      v.bvel_par = true;
      store(v.bvel_lines, after_first_blank(u), line, v);
      continue;
    }
    std::vector<float> r;
    if (starts(u, "DMAX")) {
      // Both numbers are needed: "DMAX 3.5" alone gives the defaults 3.2 and 0.0.
      if (reals(from_column(u, 5), r, 2)) {
        v.dmax = r[0];
        v.dangl = r[1];
      } else {
        v.dmax = 3.2f;
        v.dangl = 0.0f;
      }
      continue;
    }
    if (starts(u, "RESTDA")) {
      if (reals(from_column(u, 7), r, 2)) {
        v.rdmax = r[0];
        v.ramin = r[1];
      } else {
        v.rdmax = 2.5f;
        v.ramin = 45.0f;
      }
      continue;
    }
    // No continue here: the line also matches RESTR below, which switches the restraints on.
    if (starts(u, "RESTR_FILE")) {
      v.restraints_file_given = true;
      v.restraints_file = after_first_blank(line);
    }
    if (starts(u, "SOFTBVS")) {
      v.soft_bvs = true;
      continue;
    }
    if (starts(u, "TOL")) {
      v.tolerance = reals(from_column(u, 4), r, 1) && r[0] >= 0.001f ? r[0] : 30.0f;
      continue;
    }
    if (starts(u, "DISTAN")) v.distances = true;
    if (starts(u, "RESTR")) v.restraints = true;
    if (starts(u, "OUTMAP")) {
      v.out_map = true;
      if (u.find("DENS") != std::string::npos) v.density_form = true;
    }
    if (starts(u, "PERCOLATION")) {
      v.percolation_max = reals(from_column(u, 12), r, 1) ? r[0] : 3.0f;
      v.percolation = true;
    }
    // the stored line is blank-padded: a bare "MAP" is a map line too
    const bool map_line = starts(u + " ", "MAP ");
    if (map_line || starts(u, "BVEL")) {
      map_request(from_column(u, 5), v);
      v.map_line = static_cast<int>(n) + 1;
      if (map_line) v.bv_map = true;
      else v.bvel = true;
    } else if (starts(u, "VDIST")) {
      v.distributions = true;
    }
  }
  // Done after the loop so that it holds wherever the MAP line stands.
  if (v.bv_map) v.soft_bvs = true;
  return v;
}

}  // namespace valtrix
