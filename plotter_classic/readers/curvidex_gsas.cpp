// GSAS pattern files: every BANK of the file becomes a pattern.  The STD,
// ESD and ALT records are parsed by the library's GSAS reader, one bank at a
// time; FXY and FXYE banks (free-format X, Y (, σ)) are read here.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "curvidex_readers.h"
#include "curvidex_readers_internal.h"
#include "korv_diffraction_patterns.h"
#include "korv_io_format.h"
#include "korv_io_units.h"

namespace curvidex_classic {

using namespace readers_internal;

namespace {

constexpr int gsas_unit = 72;
constexpr const char* gsas_title = "Curvidex message: GSAS data";
constexpr const char* esd_title = "Curvdiex message: GSAS data";  // (sic): the ESD box's title

struct Bank_Line {
  int number = 0, points = 0, records = 0;
  std::string bintyp;
  float coef[4] = {0.0f, 0.0f, 0.0f, 0.0f};
  std::string layout = "STD";
  bool numbers_ok = true;
};

// Words of columns 5..128 of a BANK line; a word the line lacks keeps its
// value from the bank before (the layout is STD unless the line gives one).
Bank_Line parse_bank_line(std::string_view line, const Bank_Line& before) {
  Bank_Line b = before;
  b.layout = "STD";
  b.numbers_ok = true;
  std::string_view rest = line.size() > 4 ? line.substr(4, 124) : std::string_view();
  std::string_view w[9];
  int nw = 0;
  size_t i = 0;
  while (nw < 9 && i < rest.size()) {
    while (i < rest.size() && (rest[i] == ' ' || rest[i] == '\t' || rest[i] == '\r')) ++i;
    if (i >= rest.size()) break;
    const size_t s = i;
    while (i < rest.size() && rest[i] != ' ' && rest[i] != '\t' && rest[i] != '\r') ++i;
    w[nw++] = rest.substr(s, i - s);
  }
  auto integer = [&](int k, int& v) {
    if (k >= nw) return;
    if (korv::io::read_list_int(w[k], v) != 0) b.numbers_ok = false;
  };
  integer(0, b.number);
  integer(1, b.points);
  integer(2, b.records);
  if (nw > 3) b.bintyp = std::string(w[3]);
  for (int k = 0; k < 4 && 4 + k < nw; ++k) {
    double d = 0.0;
    if (korv::io::read_list_real(w[4 + k], d) != 0)
      b.numbers_ok = false;
    else
      b.coef[k] = static_cast<float>(d);
  }
  if (nw > 8) b.layout = std::string(w[8].substr(0, 5));
  return b;
}

void gsas_failure(curvidex_params& p, const Reader_Callbacks& cb, const std::string& text, const std::string& log,
                  const char* title = gsas_title) {
  report(p, cb, title, text, log);
  p.state.command.read_ok = false;
}

// The channels of a RALF bank read as (X, Y, variance), left as (X, Y, σ):
// each σ of 1.0E-5 or less taken as 1, then Y and σ per 1000 units of X,
// the width of a channel being the distance to the next point (the last
// point takes the width before it).  False at a channel of no width.
bool ralf_channels(korv::Diffraction_Pattern& pat, int n) {
  for (int i = 1; i <= n; ++i) {
    const float s = std::sqrt(std::fabs(pat.sigma(i)));
    pat.sigma(i) = s <= 1.0e-5f ? 1.0f : s;
  }
  for (int i = 1; i <= n && n >= 2; ++i) {
    const float d = i < n ? pat.x(i + 1) - pat.x(i) : pat.x(n) - pat.x(n - 1);
    if (d == 0.0f) return false;
    pat.y(i) = pat.y(i) * 1000.0f / d;
    pat.sigma(i) = pat.sigma(i) * 1000.0f / d;
  }
  return true;
}

// The counters of point i of an STD bank whose records are the lines
// first..end-1 (ten groups of F2.0, F6.0 per 80 columns); below 1.0E-5
// they count as 1.
float std_counters(const Unit_Lines& lines, size_t first, size_t end, int i) {
  const size_t li = first + static_cast<size_t>(i - 1) / 10;
  float c = 0.0f;
  if (li < end) {
    const std::string_view l = lines[li];
    const size_t at = 8 * static_cast<size_t>((i - 1) % 10);
    if (at < l.size()) {
      const std::string_view field = trimmed(l.substr(at, 2));
      double v = 0.0;
      if (!field.empty() && korv::io::read_list_real(field, v) == 0) c = static_cast<float>(v);
    }
  }
  return c < 1.0e-5f ? 1.0f : c;
}

// "(at line N)": names the BANK line of a bank that could not be read.
std::string at_line(size_t index) { return " (BANK line: line " + std::to_string(index + 1) + ")"; }

}  // namespace

void read_gsas(curvidex_params& p, const Reader_Callbacks& cb) {
  Reader_State& r = p.readers;
  Selection_State& sel = p.state.selection;
  Command_State& c = p.state.command;
  const Unit_Lines lines{r};
  const std::string title(r.unit_next < lines.size() ? lines[r.unit_next] : std::string_view());
  int banks = 0;
  Bank_Line last_bank;
  float divisor = 100.0f;
  c.read_ok = true;

  for (;;) {
    size_t bank_at = lines.size();
    bool ended = false;
    // Bank search: seven lines at most, of any kind.
    for (int k = 0; k < 7; ++k) {
      if (r.unit_next >= lines.size()) {
        ended = true;
        break;
      }
      if (starts_with(lines[r.unit_next], "BANK")) {
        bank_at = r.unit_next++;
        break;
      }
      ++r.unit_next;
    }
    if (bank_at == lines.size()) {
      if (ended && banks > 0) return;  // the end of the file after the last bank
      gsas_failure(p, cb, "=> Error in the input GSAS-file: BANK not found!",
                   "=> Problem: Error in the input GSAS-file: BANK not found!");
      return;
    }
    // The next slot, from the second bank on.
    if (banks > 0) {
      if (sel.nb_patterns + 1 > p.dims.Max_Patterns) {
        max_patterns_warning(p, cb);
        return;
      }
      ++sel.nb_patterns;
      ++sel.nb_files_on_screen;
    }
    ++banks;
    const int q = sel.nb_patterns;
    if (!r.cvx_restore) p.store.data_file_features(q).short_name.clear();  // FXY banks name themselves
    // Sigmas go straight into the bank's own column where the store has one.
    const int col = q > 1 && p.store.sigY.extent(2) >= q ? q : 1;
    if (col > 1) r.sigmas_in_place = true;
    const Bank_Line b = parse_bank_line(lines[bank_at], last_bank);
    last_bank = b;
    if (!b.numbers_ok || b.points < 0) {
      gsas_failure(p, cb, "! The BANK line holds no valid point count or coefficients !" + at_line(bank_at),
                   " => Problem: the GSAS BANK line cannot be read" + at_line(bank_at));
      return;
    }
    if (b.points > p.dims.MaxPoints) {
      r.NPTS = p.dims.MaxPoints;
      increase_maxpoints(p, r.NPTS, cb.out);
      return;
    }
    const bool std_like = b.layout == "STD" || b.layout == "FXY" || b.layout == "FXYE";
    if (!std_like && b.layout != "ESD" && b.layout != "ALT") {
      const std::string t = " !! " + std::string(trimmed(b.layout)) + " keyword not recognized by Curvidex !!";
      gsas_failure(p, cb, t, t);
      return;
    }
    if (std_like && b.bintyp != "CONST") {
      gsas_failure(p, cb, " => Only BINTYP=CONST is allowed for standard data",
                   " => Problem: Only BINTYP=CONST is allowed for standard data");
      return;
    }
    if (b.layout == "ESD" && b.bintyp != "CONST") {
      gsas_failure(p, cb, "=> Only BINTYP=CONST is allowed for ESD data",
                   "=> Problem: only BINTYP=CONST is allowed for ESD data", esd_title);
      return;
    }
    if (b.layout == "ALT" && b.bintyp != "RALF" && b.bintyp != "CONST") {
      gsas_failure(p, cb, " => Only BINTYP=RALF or CONST is allowed for ALT data",
                   " => Problem: only BINTYP=RALF or CONST is allowed for ALT data");
      return;
    }
    // The X divisor, chosen at the first bank.
    if (banks == 1 && b.layout != "ALT") {
      bool tof = p.state.x.tof_data;
      if (cb.two_theta_tof && !cb.two_theta_tof(tof)) {
        c.read_ok = false;
        return;
      }
      if (tof) {
        p.state.x.tof_data = true;
        p.state.x.two_theta_data = false;
        p.state.x.energy_data = false;
      }
      if (r.gsas_data_type == 0) r.gsas_data_type = tof ? -1 : 1;
      divisor = r.gsas_data_type == 1 ? 100.0f : 1.0f;
    }

    // The bank's records: as many as its points take in its layout (ten
    // STD, five ESD, four ALT points a record), not past the next BANK line.
    const int n = b.points;
    size_t end = bank_at + 1;
    while (end < lines.size() && !starts_with(lines[end], "BANK")) ++end;
    if (b.layout == "STD" || b.layout == "ESD" || b.layout == "ALT") {
      const int per = b.layout == "STD" ? 10 : b.layout == "ESD" ? 5 : 4;
      end = std::min(end, bank_at + 1 + static_cast<size_t>((n + per - 1) / per));
    }
    if (std_like && b.layout != "STD") {
      // FXY, FXYE: free-format values running on across the records.
      const int per = b.layout == "FXYE" ? 3 : 2;
      int got = 0;
      double v[3] = {0.0, 0.0, 0.0};
      int filled = 0;
      size_t li = bank_at + 1;
      for (; li < end && got < n; ++li) {
        Value_Scanner sc{lines[li].substr(0, 128)};  // columns 1..128 only
        int st = 0;
        while (got < n && (st = sc.next(v[filled])) == 0) {
          if (++filled < per) continue;
          filled = 0;
          ++got;
          p.store.X(got, q) = static_cast<float>(v[0]) / divisor;  // centidegrees for 2θ data
          p.store.Y(got, q) = static_cast<float>(v[1]) < 1.0e-5f ? 1.0f : static_cast<float>(v[1]);
          p.store.sigY(got, col) = per == 3 ? (static_cast<float>(v[2]) < 1.0e-5f ? 1.0f : static_cast<float>(v[2]))
                                            : counting_sigma(static_cast<float>(v[1]));
        }
        if (st != 0 && st != korv::io::io_end) break;
      }
      if (got < n) {
        gsas_failure(p, cb,
                     "! The " + b.layout + " records hold " + std::to_string(got) + " of the " + std::to_string(n) +
                         " points of the bank: error at line " + std::to_string(li + (li < end ? 1 : 0)) + " !",
                     " => Problem: short GSAS bank" + at_line(bank_at));
        return;
      }
      end = li;  // the rest of the last record's line is passed over
      r.THmin = b.coef[0] / divisor;
      r.step = b.coef[1] / divisor;
      r.THmax = r.step * static_cast<float>(n - 1) + r.THmin;
      if (b.number >= 0 && b.number < 100)
        p.store.data_file_features(q).short_name = "BANK_" + std::to_string(b.number);
    } else if (n == 0) {
      // A bank of no point: its range as the BANK line gives it.
      r.THmin = b.coef[0] / divisor;
      r.step = b.coef[1] / divisor;
      r.THmax = r.THmin - r.step;
      r.NPTS = 0;
    } else {
      // STD, ESD, ALT: the library parses the title and this bank.
      std::string text = title + "\n";
      // The BANK line as read (words kept from the bank before included);
      // the library picks its bank by number: this one goes as bank 1.  A
      // RALF bank is read as its raw triples; its channels are scaled below.
      const bool ralf = b.layout == "ALT" && b.bintyp == "RALF";
      char bank_line[160];
      std::snprintf(bank_line, sizeof bank_line, "BANK 1 %d %d %s %.9g %.9g %.9g %.9g %s\n", b.points, b.records,
                    ralf ? "CONST" : b.bintyp.c_str(), static_cast<double>(b.coef[0]), static_cast<double>(b.coef[1]),
                    static_cast<double>(b.coef[2]), static_cast<double>(b.coef[3]), b.layout.c_str());
      text += bank_line;
      for (size_t li = bank_at + 1; li < end; ++li) {
        text.append(lines[li].substr(0, 128));
        text += '\n';
      }
      korv::Diffraction_Pattern pat;
      korv::io::open_unit_text(gsas_unit, text);
      korv::Read_GSAS_Pattern(gsas_unit, pat, std::nullopt, true);  // ALT fields F7.4, F5.4
      korv::io::close_unit(gsas_unit);
      if (korv::DiffPatt_Error_Flag) {
        const std::string why(trimmed(korv::DiffPatt_Error_Message));
        gsas_failure(p, cb, "!" + why + at_line(bank_at) + " !", " => Problem:" + why + at_line(bank_at));
        return;
      }
      const int m = pat.npts;
      const bool alt = b.layout == "ALT";
      if (ralf && !ralf_channels(pat, m)) {
        gsas_failure(p, cb, "! Two RALF bin edges of the GSAS file are equal" + at_line(bank_at) + " !",
                     " => Problem: two RALF bin edges of the GSAS file are equal" + at_line(bank_at));
        return;
      }
      for (int i = 1; i <= m; ++i) {
        float y = pat.y(i);
        // The library gives variances; a RALF bank's are σ already.
        float s = ralf ? pat.sigma(i) : std::sqrt(std::fabs(pat.sigma(i)));
        if (b.layout == "STD" && y < 1.0e-5f) {
          // σ² = |Y / counters|: a floored intensity keeps its counters.
          const float counters = std_counters(lines, bank_at + 1, end, i);
          y = 1.0f;
          s = std::sqrt(std::fabs(1.0f / counters));
        }
        p.store.X(i, q) = alt ? pat.x(i) : b.coef[0] / divisor + static_cast<float>(i - 1) * (b.coef[1] / divisor);
        p.store.Y(i, q) = y;
        p.store.sigY(i, col) = b.layout == "STD" || ralf ? s : sigma_floor(s);
      }
      if (alt) {
        r.THmin = b.bintyp == "RALF" ? 0.03125f * b.coef[0] : b.coef[0];
        r.step = b.bintyp == "RALF" ? 0.03125f * b.coef[1] : b.coef[1];
        r.THmax = m > 0 ? p.store.X(m, q) : r.THmin;
      } else {
        r.THmin = b.coef[0] / divisor;
        r.step = b.coef[1] / divisor;
        r.THmax = r.step * static_cast<float>(n - 1) + r.THmin;
      }
      r.NPTS = m;
    }
    if (std_like && b.layout != "STD") r.NPTS = n;
    finish_slot(p, q, r.NPTS, 12);
    p.state.scan.scan_start = r.THmin;
    if (r.THmin > 180.0f) {
      p.state.x.tof_data = true;
      p.state.x.two_theta_data = false;
      p.state.x.energy_data = false;
    }
    r.unit_next = end;
    c.read_ok = true;
  }
}

}  // namespace curvidex_classic
