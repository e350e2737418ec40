#include "curvidex_resolution.h"
#include "curvidex_format.h"

#include <array>
#include <cmath>
#include <sstream>

#include "curvidex_arithmetic_internal.h"
#include "korv_io_units.h"

namespace curvidex_classic {

namespace {

std::string left_adjusted(const std::string& s) {
  const size_t a = s.find_first_not_of(" \t");
  if (a == std::string::npos) return "";
  const size_t e = s.find_last_not_of(" \t\r");
  return s.substr(a, e - a + 1);
}

bool starts(const std::string& s, const char* key) { return s.rfind(key, 0) == 0; }

// Text from column c (1-based).
std::string from_column(const std::string& s, size_t c) { return s.size() >= c ? s.substr(c - 1) : ""; }

template <size_t N>
bool reals(const std::string& text, std::array<float, N>& out) {
  std::istringstream in(text);
  std::array<float, N> v{};
  for (float& x : v)
    if (!(in >> x)) return false;
  out = v;
  return true;
}

std::string trim_right(std::string s) {
  s.erase(s.find_last_not_of(' ') + 1);
  return s;
}

}  // namespace

bool read_wave(const std::string& text, float& lambda1, float& lambda2, float& ratio) {
  std::istringstream in(text);
  std::vector<float> v;
  for (float x; in >> x;) v.push_back(x);
  if (!in.eof() || v.empty() || v.size() > 3) return false;
  lambda1 = v[0];
  lambda2 = v.size() >= 2 ? v[1] : v[0];
  ratio = 1.0f;
  if (v.size() == 2 && std::fabs(lambda2 - lambda1) >= 1.0e-6f) ratio = 0.5f;
  if (v.size() == 2 && std::fabs(lambda2 - lambda1) < 1.0e-6f) lambda2 = lambda1;
  if (v.size() == 3) ratio = v[2];
  return true;
}

bool read_irf_file(curvidex_params& p, const std::string& path, IRF_Resolution& r, std::string& error, int bank) {
  r = IRF_Resolution{};
  error.clear();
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
      if (!read_wave(from_column(t, 5), r.lambda1, r.lambda2, r.ratio)) return fail("Problem reading " + path + " file ", i);
      r.irf_keys_found["WAVE"] = true;
      if (!next(t)) return fail("Problem reading number of points in " + path + " file ", i);
    }
    std::istringstream count(t);
    if (!(count >> r.irf_table.rows) || r.irf_table.rows < 0) return fail("Problem reading number of points in " + path + " file ", i);
    if (r.irf_table.rows > irf_table_rows)
      return fail("Problem reading " + path + " file : more than 100 rows in the table", i);
    const int n = r.irf_table.rows;
    r.irf_table.rows = 0;
    for (int k = 0; k < n; ++k) {
      float a = 0, b = 0, c = 0, sl = 0, dl = 0;
      // Free format: a row may run on over the next lines.
      std::array<float, 3> got{};
      size_t have = 0;
      std::istringstream row;
      while (have < 3) {
        if (!next(t)) return fail("Problem reading values of HG,HL in " + path + " file ", i);
        row = std::istringstream(t);
        for (float value; have < 3 && row >> value;) got[have++] = value;
        if (have < 3 && !row.eof()) return fail("Problem reading values of HG,HL in " + path + " file ", i);
      }
      a = got[0], b = got[1], c = got[2];
      if (ireso == 8) row >> sl >> dl;
      r.irf_table.two_theta.push_back(a);
      r.irf_table.hg.push_back(b);
      r.irf_table.hl.push_back(c);
      r.irf_table.s_l.push_back(sl);
      r.irf_table.d_l.push_back(dl);
      ++r.irf_table.rows;
    }
  } else if (ireso != 0 && p.state.x.tof_data) {
    int sigmas = 0;
    for (; i < lines.size(); ++i) {
      const std::string t = left_adjusted(lines[i]);
      if (t.empty() || t[0] == '!' || t[0] == '#') continue;
      if (starts(t, "END")) {
        if (bank <= 1 || sigmas >= bank) break;
      } else if (starts(t, "JOBT")) {
        r.irf_texts["JOBT"] = from_column(t, 5);
        r.irf_keys_found["JOBT"] = true;
      } else if (starts(t, "TOFRG") || starts(t, "TWOTH")) {
        r.irf_texts[t.substr(0, 5)] = from_column(t, 6);
        r.irf_keys_found[t.substr(0, 5)] = true;
      } else if (starts(t, "D2TOF")) {
        std::array<float, 1> d{};
        if (reals(from_column(t, 6), d)) {
          r.dtt1 = d[0];
          r.irf_texts["D2TOF"] = from_column(t, 6);
          r.irf_keys_found["D2TOF"] = true;
        }
      } else if (starts(t, "SIGMA")) {
        reals(from_column(t, 6), r.irf_sigma);
        ++sigmas;
      } else if (starts(t, "GAMMA")) {
        reals(from_column(t, 6), r.irf_gamma);
      } else if (starts(t, "ALFBE")) {
        reals(from_column(t, 6), r.irf_alfbe);
      } else if (starts(t, "ALFBT")) {
        reals(from_column(t, 6), r.irf_alfbt);
      }
    }
    if (bank > 1 && sigmas < bank)
      return fail("! NO IRF defined for the BANK #" + std::to_string(bank) + " in the " + path + " IRF file !", i);
  } else if (ireso != 0 && p.state.x.two_theta_data) {
    for (; i < lines.size(); ++i) {
      const std::string t = left_adjusted(lines[i]);
      if (t.empty() || t[0] == '!' || t[0] == '#') continue;
      const std::string key = t.substr(0, 4);
      if (key == "JOBT" || key == "THRG" || key == "CTHM" || key == "GEOM" || key == "PROF" || starts(t, "RKK")) {
        const std::string k = starts(t, "RKK") ? "RKK" : key;
        r.irf_texts[k] = from_column(t, 5);
        r.irf_keys_found[k] = true;
      } else if (key == "ASYM") {
        if (reals(from_column(t, 6), r.irf_asym)) r.irf_keys_found["ASYM"] = true;
      } else if (key == "WAVE") {
        if (!read_wave(from_column(t, 5), r.lambda1, r.lambda2, r.ratio))
          return fail("Problem reading the WAVE line of " + path, i + 1);
        r.irf_keys_found["WAVE"] = true;
      } else {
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

std::vector<std::string> write_irf_info(const curvidex_params& p, const std::string& path, const IRF_Resolution& r) {
  std::vector<std::string> l = {" => Instrumental Resolution read from file: " + path};
  const auto has = [&](const char* k) { return r.irf_keys_found.count(k) != 0 && r.irf_keys_found.at(k); };
  if (has("WAVE"))
    l.push_back(" WAVE " + fixed_field(r.lambda1, 10, 5) + fixed_field(r.lambda2, 10, 5) + fixed_field(r.ratio, 10, 5));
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
      default:
        break;
    }
    l.push_back("");
    l.push_back("   U-inst    V-inst     W-inst     X-inst     Y-inst     Z-inst");
    std::string v;
    for (float x : p.arith.irf_params) v += fixed_field(x, 11, 5);
    l.push_back(v);
  } else if (ireso == 5) {
    l.push_back("        Dtt1_i");
    l.push_back(fixed_field(r.dtt1, 14, 5));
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
