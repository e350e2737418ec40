/*
 * Reads an instrumental resolution file and turns the result into report lines. IRESO and the data
 * kind flags must be set before read_irf_file runs, because they choose between three layouts: a
 * width table, keyword lines for time-of-flight data, or keyword lines followed by one parameter
 * line for 2theta data. Most results go into the IRF_Resolution, while wavelengths and the six
 * parameters are also written to the shared program state. The keys marked as found link the two
 * halves: write_irf_info prints a keyword only when the last read marked it.
 */
#include "curvidex_resolution.h"
#include "curvidex_format.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <sstream>

#include "curvidex_arithmetic_internal.h"
#include "korv_io_format.h"
#include "korv_io_units.h"

namespace curvidex_classic {

namespace {

std::string left_adjusted(const std::string& s) {
  const size_t a = s.find_first_not_of(" \t");
  if (a == std::string::npos) return "";
  // The carriage return is taken off here too, so files with CR LF line ends compare and parse
  // like the others.
  const size_t e = s.find_last_not_of(" \t\r");
  return s.substr(a, e - a + 1);
}

// Searching backwards from position 0 can match only at the very start of the text.
bool starts(const std::string& s, const char* key) { return s.rfind(key, 0) == 0; }

// Text from column c (1-based).
std::string from_column(const std::string& s, size_t c) { return s.size() >= c ? s.substr(c - 1) : ""; }

bool list_separator(char c) { return c == ' ' || c == '\t' || c == ',' || c == '\r'; }

// Up to want list-directed values of text from position at (blanks or
// commas between them, a slash ends them): the count read, at moved past
// them; bad set when a value does not read.
size_t list_values(std::string_view text, size_t& at, float* out, size_t want, bool& bad) {
  size_t got = 0;
  bad = false;
  while (got < want) {
    while (at < text.size() && list_separator(text[at])) ++at;
    // The position stays on the slash, so another call from there reads nothing more.
    if (at >= text.size() || text[at] == '/') break;
    size_t end = at;
    while (end < text.size() && !list_separator(text[end]) && text[end] != '/') ++end;
    double v = 0.0;
    if (korv::io::read_list_real(text.substr(at, end - at), v) != korv::io::io_ok) {
      bad = true;
      break;
    }
    out[got++] = static_cast<float>(v);
    at = end;
  }
  return got;
}

template <size_t N>
bool reals(const std::string& text, std::array<float, N>& out) {
  // Values are gathered in a copy, so a line with too few or unreadable numbers leaves the earlier
  // contents of out whole instead of half replaced.
  std::array<float, N> v{};
  size_t at = 0;
  bool bad = false;
  if (list_values(text, at, v.data(), N, bad) != N) return false;
  out = v;
  return true;
}

// A WAVE line read: its wavelengths and ratio become the program's.
void take_wave(curvidex_params& p, IRF_Resolution& r) {
  // Call this only after read_wave returned read, since the three values are copied without a
  // further check.
  r.irf_keys_found["WAVE"] = true;
  p.readers.lambda1 = r.lambda1;
  p.readers.lambda2 = r.lambda2;
  p.readers.lambda_ratio = r.ratio;
}

std::string trim_right(std::string s) {
  // For a text of blanks only the search gives npos, and npos + 1 wraps to 0, so the whole text is
  // erased.
  s.erase(s.find_last_not_of(' ') + 1);
  return s;
}

}  // namespace

Wave_Read read_wave(const std::string& text, float& lambda1, float& lambda2, float& ratio) {
  // The count of its blank-separated words says how many values to read.
  size_t words = 0;
  for (size_t i = 0; i < text.size(); ++i)
    if (text[i] != ' ' && text[i] != '\t' && text[i] != '\r' && (i == 0 || text[i - 1] == ' ' || text[i - 1] == '\t'))
      ++words;
  if (words == 0) return Wave_Read::failed;
  // This limit also protects v, which holds three values and is filled with as many as there are
  // words.
  if (words > 3) return Wave_Read::skipped;
  float v[3] = {0.0f, 0.0f, 0.0f};
  size_t at = 0;
  bool bad = false;
  // Each word must give a value. "1.54 / 2" has three words, but the slash ends the list after one
  // value, so it fails and the caller's wavelengths stay untouched.
  if (list_values(text, at, v, words, bad) != words) return Wave_Read::failed;
  lambda1 = v[0];
  lambda2 = words >= 2 ? v[1] : v[0];
  ratio = 1.0f;
  // Two different wavelengths without a ratio get 0.5: "1.5406 1.5444" differ by 0.0038. A pair
  // closer than 1e-6 is treated as one wavelength, with ratio 1 and lambda2 made equal to lambda1.
  if (words == 2 && std::fabs(lambda2 - lambda1) >= 1.0e-6f) ratio = 0.5f;
  if (words == 2 && std::fabs(lambda2 - lambda1) < 1.0e-6f) lambda2 = lambda1;
  if (words == 3) ratio = v[2];
  return Wave_Read::read;
}

bool read_irf_file(curvidex_params& p, const std::string& path, IRF_Resolution& r, std::string& error) {
  // The values a line does not give stay those of the last read; the keys
  // found, the parameter line and the table are this file's.
  r.irf_keys_found.clear();
  // irf_texts is not emptied here. Texts left from an earlier file stay hidden because
  // write_irf_info looks at irf_keys_found first.
  r.parameters_read = false;
  r.sigma_lines = 0;
  r.dtt1 = 0.0f;
  // The rows are appended with push_back, so without a fresh table they would follow those of the
  // previous file.
  r.irf_table = IRF_Table{};
  error.clear();
  // Stays false on each early return and becomes true only at the end. Values stored before a
  // failure are not rolled back.
  p.state.command.read_ok = false;
  std::istringstream in;
  korv::io::open_text_stream(path, in);
  if (!in) {
    error = "Problem reading " + path + " file : it cannot be opened";
    return false;
  }
  std::vector<std::string> lines;
  for (std::string l; std::getline(in, l);) lines.push_back(l);
  const int ireso = p.arith.IRESO;
  const auto fail = [&](const std::string& what, size_t) {
    error = what;
    return false;
  };
  size_t i = 1;  // the title is line 1
  if (ireso == 4 || ireso == 8) {
    // Width table: an optional WAVE line, the count, then one row a line.
    const auto next = [&](std::string& t) {
      // Hands out the next line that is neither empty nor a comment, already left adjusted; false
      // means the lines have run out.
      while (i < lines.size()) {
        t = left_adjusted(lines[i++]);
        if (!t.empty() && t[0] != '!' && t[0] != '#') return true;
      }
      ++i;
      return false;
    };
    std::string t;
    if (!next(t)) return fail("Problem reading " + path + " file ", i);
    if (starts(t, "WAVE")) {
      // (a WAVE line that does not read leaves the wavelengths; the table follows)
      if (read_wave(from_column(t, 5), r.lambda1, r.lambda2, r.ratio) == Wave_Read::read) take_wave(p, r);
      if (!next(t)) return fail("Problem reading number of points in " + path + " file ", i);
    }
    int rows = 0;
    // (a count below 1 stores no row)
    if (korv::io::read_list_int(t, rows) != korv::io::io_ok)
      return fail("Problem reading number of points in " + path + " file ", i);
    r.irf_table.rows = std::max(rows, 0);
    if (r.irf_table.rows > irf_table_rows)
      return fail("Problem reading " + path + " file : more than 100 rows in the table", i);
    const int n = r.irf_table.rows;
    // From here rows counts the rows actually stored. If the file breaks off in the fourth row,
    // rows is 3 and agrees with the length of the columns.
    r.irf_table.rows = 0;
    for (int k = 0; k < n; ++k) {
      float a = 0, b = 0, c = 0, sl = 0, dl = 0;
      // Free format: a row may run on over the next lines.
      float got[3] = {0.0f, 0.0f, 0.0f};
      size_t have = 0, at = 0;
      bool bad = false;
      // With "10.0 0.05" on one line and "0.02" on the next, the first pass fills two values and
      // the second pass adds the third at got + have.
      while (have < 3) {
        if (!next(t)) return fail("Problem reading values of HG,HL in " + path + " file ", i);
        at = 0;
        have += list_values(t, at, got + have, 3 - have, bad);
        if (bad) return fail("Problem reading values of HG,HL in " + path + " file ", i);
      }
      a = got[0], b = got[1], c = got[2];
      if (ireso == 8) {
        float more[2] = {0.0f, 0.0f};
        // The two extra values are optional and come only from the rest of the line that completed
        // the row. Missing or unreadable ones stay 0, and bad is not looked at.
        list_values(t, at, more, 2, bad);
        sl = more[0], dl = more[1];
      }
      // All five columns grow together, zeros included, so one index below rows is valid in each
      // of them.
      r.irf_table.two_theta.push_back(a);
      r.irf_table.hg.push_back(b);
      r.irf_table.hl.push_back(c);
      r.irf_table.s_l.push_back(sl);
      r.irf_table.d_l.push_back(dl);
      ++r.irf_table.rows;
    }
  } else if (ireso != 0 && p.state.x.tof_data) {
    const bool multi = p.state.kind.multi_bank_data;
    const int bank = p.state.kind.bank_number;
    int sigmas = 0;
    for (; i < lines.size(); ++i) {
      const std::string t = left_adjusted(lines[i]);
      if (t.empty() || t[0] == '!' || t[0] == '#') continue;
      if (starts(t, "END")) {
        // In a multi-bank file each SIGMA line counts as one bank, and later values replace
        // earlier ones. For bank 2 the first END is passed with a count of 1 and the second stops
        // the reading, so bank 2's values are the ones held.
        if (!multi || sigmas == bank) break;
      } else if (starts(t, "JOBT")) {
        r.irf_texts["JOBT"] = from_column(t, 5);
        r.irf_keys_found["JOBT"] = true;
      } else if (starts(t, "TOFRG") || starts(t, "TWOTH")) {
        r.irf_texts[t.substr(0, 5)] = from_column(t, 6);
        r.irf_keys_found[t.substr(0, 5)] = true;
      } else if (starts(t, "D2TOF")) {
        std::array<float, 1> d{};
        // Unlike ASYM, this key is marked as found only when its value reads, so dtt1 otherwise
        // stays at the 0 set above.
        if (reals(from_column(t, 6), d)) {
          r.dtt1 = d[0];
          r.irf_texts["D2TOF"] = from_column(t, 6);
          r.irf_keys_found["D2TOF"] = true;
        }
      } else if (starts(t, "SIGMA")) {
        // The line is counted even when its three values do not read, because the count serves as
        // the bank number.
        reals(from_column(t, 6), r.irf_sigma);
        ++sigmas;
        r.sigma_lines = sigmas;
      } else if (starts(t, "GAMMA")) {
        reals(from_column(t, 6), r.irf_gamma);
      } else if (starts(t, "ALFBE")) {
        reals(from_column(t, 6), r.irf_alfbe);
      } else if (starts(t, "ALFBT")) {
        reals(from_column(t, 6), r.irf_alfbt);
      }
    }
    if (multi && sigmas < bank) {
      const std::string digit = bank >= 0 && bank <= 9 ? std::to_string(bank) : "*";  // one digit
      return fail("! NO IRF defined for the BANK #" + digit + " in the " + path + " IRF file !", i);
    }
  } else if (ireso != 0 && p.state.x.two_theta_data) {
    // Every line that is neither a keyword nor a comment is the parameter
    // line, an empty one too; only blanks are taken off its front.
    for (; i < lines.size(); ++i) {
      std::string t = lines[i];
      t.erase(t.find_last_not_of(" \t\r") + 1);
      t.erase(0, std::min(t.find_first_not_of(' '), t.size()));
      if (!t.empty() && (t[0] == '!' || t[0] == '#')) continue;
      // RKK has only three letters, so the four-character key would carry the character after it.
      // It is therefore tested by its start and stored under the short name that write_irf_info
      // looks up.
      const std::string key = t.substr(0, 4);
      if (key == "JOBT" || key == "THRG" || key == "CTHM" || key == "GEOM" || key == "PROF" || starts(t, "RKK")) {
        const std::string k = starts(t, "RKK") ? "RKK" : key;
        r.irf_texts[k] = from_column(t, 5);
        r.irf_keys_found[k] = true;
      } else if (key == "ASYM") {
        // Found even when its values do not read: the fit then takes the
        // asymmetry held before.
        reals(from_column(t, 6), r.irf_asym);
        r.irf_keys_found["ASYM"] = true;
      } else if (key == "WAVE") {
        const Wave_Read w = read_wave(from_column(t, 5), r.lambda1, r.lambda2, r.ratio);
        // (no value, or values that do not read: the reading ends, nothing
        // said; more than three values read nothing and the reading goes on)
        if (w == Wave_Read::failed) return fail("", i + 1);
        if (w == Wave_Read::read) take_wave(p, r);
      } else {
        // All six values must stand on this one line. Reading stops after it, so keyword lines
        // count only when they come before it. A file that ends without such a line still
        // succeeds, with parameters_read false and irf_params as they were.
        std::array<float, 6> v{};
        if (!reals(t, v)) return fail("Problem reading " + path + " file ", i + 1);
        p.arith.irf_params = v;
        r.parameters_read = true;
        break;
      }
    }
  }
  p.state.command.read_ok = true;
  return true;
}

std::vector<std::string> write_irf_info(const curvidex_params& p, const std::string& path, const IRF_Resolution& r,
                                        float model_dtt1) {
  std::vector<std::string> l = {" => Instrumental Resolution read from file: " + path};
  // The at() calls on irf_texts below cannot throw after a read, because each keyword printed from
  // its text had that text stored along with its flag. WAVE and ASYM have only the flag and are
  // printed from their numbers.
  const auto has = [&](const char* k) { return r.irf_keys_found.count(k) != 0 && r.irf_keys_found.at(k); };
  if (has("WAVE"))
    l.push_back(" WAVE " + fixed_field(r.lambda1, 10, 5) + fixed_field(r.lambda2, 10, 5) + fixed_field(r.ratio, 10, 5));
  // The extra blank after RKK makes its prefix six characters wide like the others, so the texts
  // line up.
  for (const char* k : {"JOBT", "THRG", "CTHM", "RKK", "GEOM", "PROF"})
    if (has(k)) l.push_back(trim_right(std::string(" ") + k + (std::string(k).size() == 3 ? "  " : " ") + r.irf_texts.at(k)));
  if (has("ASYM")) l.push_back(" ASYM   " + fixed_field(r.irf_asym[0], 8, 4) + "  " + fixed_field(r.irf_asym[1], 8, 4));
  if (has("TOFRG")) l.push_back(trim_right(" TOFRG " + r.irf_texts.at("TOFRG")));
  if (has("D2TOF")) l.push_back(trim_right(" D2TOT " + r.irf_texts.at("D2TOF")));
  if (has("TWOTH")) l.push_back(trim_right(" TWOTH " + r.irf_texts.at("TWOTH")));
  l.push_back(" => The resolution function is IRESOL:" + curvidex_classic::fmt("(i4)", p.arith.IRESO));
  l.push_back("    Input resolution parameters:");
  const int ireso = p.arith.IRESO;
  if (ireso == 4 || ireso == 8) {
    l.push_back("    2-Theta    Gaussian-HW   Lorentzian-HW");
    for (int k = 0; k < r.irf_table.rows; ++k)
      l.push_back(fixed_field(r.irf_table.two_theta[static_cast<size_t>(k)], 12, 4) + "  " +
                  fixed_field(r.irf_table.hg[static_cast<size_t>(k)], 12, 6) + "   " + fixed_field(r.irf_table.hl[static_cast<size_t>(k)], 12, 6));
    l.push_back("");
  } else if (!p.state.x.tof_data && p.state.x.two_theta_data) {
    // The width laws of the constant-wavelength types (q: theta).
    switch (ireso) {
      case -1:
        // The laws are only printed as text for the reader; no width is worked out here.
        l.insert(l.end(), {"   H**2 = (UINS tan(q)+VINS)*tan(q)+WINS", "   ETA  = XINS +YINS *q +ZINS *q*q",
                           "   (HG and HL are calculated for each reflection)"});
        break;
      case 1:
        l.insert(l.end(), {"   HG**2 = UINS tan2(q) + VINS*tan(q) + WINS", "   HL    = XINS*tan(q)  + YINS/cos(q) + ZINS"});
        break;
      case 2:
        l.insert(l.end(), {"   HG**2 = (UINS tan(q)+VINS)*tan(q)+WINS", "   HL    = (XINS*2q+YINS)*2q+ZINS"});
        break;
      case 3:
        l.insert(l.end(), {"   HG**2 = (UINS*2q+VINS)*2q+WINS", "   HL    = (XINS*2q+YINS)*2q+ZINS"});
        break;
      // Other types print no law but still get the parameter line below.
      default:
        break;
    }
    l.push_back("");
    l.push_back("   U-inst    V-inst     W-inst     X-inst     Y-inst     Z-inst");
    std::string v;
    // These come from the program state, not from r, so after a read without a parameter line they
    // are the values held before.
    for (float x : p.arith.irf_params) v += fixed_field(x, 11, 5);
    l.push_back(v);
  } else if (ireso == 5) {
    l.push_back("        Dtt1_i");
    // This value is the caller's argument; the one read from the D2TOF line is not used here.
    l.push_back(fixed_field(model_dtt1, 14, 5));
    l.push_back("        Sig2          Sig1          Sig0");
    l.push_back(fixed_field(r.irf_sigma[0], 14, 5) + fixed_field(r.irf_sigma[1], 14, 5) + fixed_field(r.irf_sigma[2], 14, 5));
    l.push_back("      Gamma2        Gamma1        Gamma0");
    l.push_back(fixed_field(r.irf_gamma[0], 14, 5) + fixed_field(r.irf_gamma[1], 14, 5) + fixed_field(r.irf_gamma[2], 14, 5));
    l.push_back("      Alpha0         Beta0         Alpha1        Beta1");
    std::string a;
    for (float x : r.irf_alfbe) a += fixed_field(x, 14, 5);
    l.push_back(a);
  }
  return l;
}

}  // namespace curvidex_classic
