/*
 * Reads the reflection list of one phase in one pattern and appends it to that pattern's
 * reflection arrays. The whole file is loaded into memory first, and a small cursor then hands out
 * header lines and free-format values, so one record may span several lines. Each accepted line
 * becomes a Reflection_Candidate for Complete_Reflection, which stores up to two entries; the
 * intensity or structure-factor values are then set on just those entries. Limits in
 * sin(theta)/lambda and in the pattern's own units are worked out before reading, and the pattern
 * is sorted at the end.
 */
#include "refine_reflection_files.h"

#include <algorithm>
#include <utility>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>
#include <sstream>

#include "korv_io_format.h"
#include "korv_io_units.h"
#include "korv_math_general.h"
#include "korv_reflections_utilities.h"
#include "korv_text.h"
#include "refine_file_codes.h"
#include "refine_messages.h"
#include "refine_reflections.h"
#include "refine_shell_state.h"

namespace refine {

namespace {

constexpr int Listing_Unit = 7;

// Does nothing when the listing unit is not connected, so callers need not test it.
template <class... A>
void listing(std::string_view format, const A&... a) {
  if (korv::io::unit_connected(Listing_Unit)) korv::io::write_fmt(Listing_Unit, format, a...);
}

[[noreturn]] void stop(const std::string& text) {
  Stop_Warning_Box(text, 1);
  throw Run_Abort{text};  // Stop_Warning_Box with a stop throws already
}

// The whole token must be an integer: "12" passes, "12a" and "3.0" do not. On failure v keeps its
// old value.
bool parse_int(const std::string& t, int& v) {
  char* end = nullptr;
  const long x = std::strtol(t.c_str(), &end, 10);
  if (end == t.c_str() || *end != '\0' || x < -2147483647L || x > 2147483647L) return false;
  v = static_cast<int>(x);
  return true;
}

// Accepts Fortran exponents: "1.5D-3" is read as 1.5e-3. Infinities, NaN and overflowing values
// are refused. Unlike parse_int it may overwrite v on failure, so callers must test the result
// before using it.
bool parse_real(const std::string& t, float& v) {
  std::string u = t;
  for (auto& ch : u) {
    if (ch == 'd' || ch == 'D') ch = 'e';
  }
  char* end = nullptr;
  v = std::strtof(u.c_str(), &end);
  return end != u.c_str() && *end == '\0' && std::isfinite(v);
}

// The lines of a file with a cursor; values in free format (blanks or
// commas) continue on the next line when a line holds too few.
struct Line_Reader {
  std::vector<std::string> lines;
  size_t next = 0;  // 0-based index of the next line to read
  std::string name;
  // At the end of the file it returns false and leaves line as it was, which is why the header
  // code clears the line itself.
  bool get(std::string& line) {
    if (next >= lines.size()) return false;
    line = lines[next++];
    return true;
  }
  // Runs of separators count as one, so "1,,2" gives two tokens and a field cannot be left empty.
  static std::vector<std::string> tokens(const std::string& line) {
    std::vector<std::string> out;
    std::string cur;
    for (char ch : line) {
      if (ch == ' ' || ch == ',' || ch == '\t' || ch == '\r') {
        if (!cur.empty()) out.push_back(cur);
        cur.clear();
      } else {
        cur += ch;
      }
    }
    if (!cur.empty()) out.push_back(cur);
    return out;
  }
  // n tokens from the next lines (blank lines before the first are
  // skipped); false at the end of the file, or at the "Phase No.:" line of
  // the next block, before the first token.
  bool values(size_t n, std::vector<std::string>& out, size_t& first_line) {
    // With n = 5 the lines "1 0 0" and "1 6" make one record. Tokens beyond n on the last line are
    // dropped, so the next record starts on a new line.
    out.clear();
    while (out.size() < n) {
      std::string line;
      if (!get(line)) return false;  // a line cut short ends the reading as the end of the file
      if (out.empty() && line.find("Phase No.:") != std::string::npos) {
        --next;  // the next phase's block ends this one
        return false;
      }
      const auto t = tokens(line);
      if (out.empty()) {
        if (t.empty()) continue;
        // get() has already moved the cursor on, so the 0-based next equals the 1-based number of
        // the line just read, as the messages need it.
        first_line = next;
      }
      for (const auto& x : t) {
        if (out.size() < n) out.push_back(x);
      }
    }
    return true;
  }
};

}  // namespace

// Lines beyond the limits are skipped and an unreadable reflection line ends the list quietly,
// whereas a bad header, vector number, index or a full list stops the run. Entries are appended
// from the phase's block start s0, so Phase_Ref_Count is the final n minus s0.
void Read_Phase_Reflections(int p, int max_reflx, int ph, const Reflection_Hooks& hooks, Job_Model_Type& job,
                            Run_Arrays_Type& ra) {
  if (&ra == &Run_Arrays) Size_Reflection_Corrections(max_reflx, job.Patterns.size());
  auto& pat = job.Patterns(p);
  auto& phase = job.Phases(ph);
  auto& pp = pat.Phase(ph);
  const auto& v = pp.Params.Values;
  const float l1 = pat.Pattern_Lambda(1), l2 = pat.Pattern_Lambda(2);
  // A negative Nvk counts as no propagation vectors: no vector block is expected and the
  // reflection lines carry no vector number.
  const int nvk = std::max(phase.Nvk, 0);
  const int jbt = std::abs(phase.Jbt);
  const int irf = pp.Irf;
  const float dlim = phase.Pattern(p).D_Limit;

  // limits
  const int npts = pat.NPTS;
  // Mean step of the data; 0 with fewer than two points, which also makes the intensity factor g0
  // zero.
  const float delta =
      npts > 1 && ra.TXV.size() > 0 ? (ra.TXV(npts, p) - ra.TXV(1, p)) / static_cast<float>(npts - 1) : 0.0f;
  const float vol = phase.Cell.cell_vol;
  float smax = 0.0f, xmin = pat.Thmin, xmax = pat.Thmax, g0 = 0.0f;
  // smax bounds s = sin(theta)/lambda = 1/(2d), while xmin and xmax bound the position in the
  // pattern's own units. Complete_Reflection gets the latter pair.
  switch (pat.Uni) {
    case 0: {
      const float thmax = pat.Thmax * 3.14159265f / 360.0f;
      const float tn = std::tan(thmax);
      const float h = std::sqrt(std::fabs((pat.U_Lambda(1) * tn + pat.V_Lambda(1)) * tn + pat.W_Lambda(1))) * pat.Wdt;
      // h is a width in degrees 2theta, capped at 10; pi/360 turns it into theta in radians, so
      // reflections centred up to h beyond Thmax are still read. Profile matching without atoms
      // gets no such margin.
      const float dth = jbt == 2 && phase.Nat == 0 ? 0.0f : std::min(h, 10.0f) * 3.14159265f / 360.0f;
      // The cap is 89.5 degrees in theta, which keeps the limit below backscattering.
      const float thlim = std::min(thmax + dth, 1.5620697f);
      smax = std::sin(thlim) / l1;
      if (dlim > 0.001f && 0.5f / dlim <= smax) smax = 0.5f / dlim;
      // At the same angle a shorter second wavelength reaches a larger s, so the limit grows by
      // l1/l2.
      if (l2 > 0.0f && l2 < l1) smax *= l1 / l2;
      xmax = thlim * 360.0f / 3.14159265f;
      xmin = pat.Thmin;
      g0 = vol * 0.8772982f * delta / (l1 * l1 * l1);
      break;
    }
    case 1: {
      float d0 = pat.Dtt1 != 0.0f ? pat.Thmin / pat.Dtt1 : 0.0f;
      // Lowers the smallest d by a margin that depends on d. Thmin = Dtt1 = 10000 gives d0 = 1 -
      // 0.15 = 0.85, hence smax = 0.588 and xmin = 8500. The floor of 0.1 keeps the division below
      // finite.
      d0 -= d0 < 0.5f ? 0.05f : d0 < 0.6f ? 0.08f : d0 < 0.7f ? 0.1f : 0.15f;
      d0 = std::max(d0, 0.1f);
      if (dlim > 0.001f && d0 <= dlim) d0 = dlim;
      smax = 0.5f / d0;
      xmax = pat.Thmax;
      xmin = pat.Dtt1 * d0;
      g0 = pat.Dtt1 != 0.0f ? vol * 12.566371f * delta / pat.Dtt1 : 0.0f;
      break;
    }
    case 2:
      smax = pat.Dtt1 != 0.0f ? 0.5f * pat.Thmax / pat.Dtt1 : 0.0f;
      g0 = pat.Dtt1 != 0.0f ? vol * 12.566371f * delta / pat.Dtt1 : 0.0f;
      break;
    // As s = 1/(2d), dividing by 4 pi suits an axis in 2 pi/d, and dividing by 2 in the next case
    // an axis in 1/d. No intensity factor is set for either.
    case 3: smax = pat.Thmax / 12.566371f; break;
    case 4: smax = pat.Thmax / 2.0f; break;
    default: smax = 0.0f; break;
  }
  if (dlim > 0.001f) {
    listing("(a,f14.6,a)", " => Reading of reflections limited by user to d > ", dlim, " Angtroms");
    if (pat.Uni == 0) {
      // Bragg's law at the smallest d: l1 = dlim = 1.54 gives 2 asin(0.5) = 60 degrees. A small d
      // means a large angle or energy but a short flight time, so the time-of-flight branch raises
      // xmin instead.
      xmax = std::min(xmax, 2.0f * korv::asind_sp(l1 * 0.5f / dlim));
      listing("(a,f14.6,a)", "                                2Theta(max) = ", xmax, " degrees ");
    } else if (pat.Uni == 1) {
      xmin = std::max(xmin, dlim * pat.Dtt1);
      listing("(a,f14.6,a)", "                                T.O.F.(min) = ", xmin, " micro-seconds ");
    } else if (pat.Uni == 2) {
      xmax = std::min(xmax, pat.Dtt1 / dlim);
      listing("(a,f14.6,a)", "                                Energy(max) = ", xmax, " KeV ");
    }
  }
  listing("(a)", " ");
  listing("(a,a,a)", " => Given Laue symmetry ", phase.SpG.Laue_Class, " Indices are read from file");

  pp.Phase_Ref_Count = 0;
  const int s0 = Phase_Block_Start(job, p, ph);
  // Both offsets skip what the earlier phases use: five codes per special reflection, and their
  // atoms. Earlier phases with 2 and 1 special reflections move the base by 15.
  int code_base = phase.Special_Code_Base, atom_offset = 0;
  for (int k = 1; k < ph; ++k) {
    code_base += 5 * pat.Phase(k).Nsp_Ref;
    atom_offset += job.Phases(k).Nat;
  }

  // opening: the whole file is read into memory
  Line_Reader in;
  const std::string fname(korv::trimmed(phase.Pattern(p).Reflection_File));
  // Without a named file, the one opened by code is used and no "Phase No.:" line is searched for;
  // a named file may hold several blocks.
  if (fname.empty()) {
    Open_File_By_Code(6, p, ph);
    if (Run_Error_Flag) stop(Run_Error_Message);
    const int unit = Current_Unit;
    in.name = std::string(korv::trimmed(Opened_File_Name));
    for (std::string line; korv::io::read_line(unit, line) == korv::io::io_ok;) in.lines.push_back(line);
    Close_Run_Unit(unit);
    in.next = 1;  // line 1 is a title
  } else {
    if (const std::string why = korv::io::input_file_refusal(fname); !why.empty())
      stop(" => Error opening the file " + fname + " (" + why + ")");
    std::istringstream f;
    korv::io::open_text_stream(fname, f);
    if (!f) stop(" => Error opening the file " + fname);
    listing("(a,a)", " => Reflections file name: ", fname);
    in.name = fname;
    for (std::string line; std::getline(f, line);) {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      in.lines.push_back(line);
    }
    // the phase's block: the line after its "Phase No.:" line
    bool found = false;
    // The number is compared with Reflection_Block, not with ph, so a block may carry a number
    // other than the phase's. The cursor is left on the line after the match.
    for (std::string line; in.get(line);) {
      const auto at = line.find("Phase No.:");
      if (at == std::string::npos) continue;
      const auto t = Line_Reader::tokens(line.substr(at + 10));
      int num = 0;
      if (!t.empty() && parse_int(t[0], num) && num == phase.Pattern(p).Reflection_Block) {
        found = true;
        break;
      }
    }
    if (!found) stop(" Error reading the phase number in file:" + fname);
  }
  // the header line
  std::string line;
  if (!in.get(line)) line.clear();
  // One line starting with '!' may precede the header. A missing header reads as empty, and the
  // phase then keeps its ATZ.
  if (!line.empty() && line[0] == '!' && !in.get(line)) line.clear();
  if (const auto at = line.find("ATZ:"); at != std::string::npos) {
    const auto t = Line_Reader::tokens(line.substr(at + 4));
    float atz = 0.0f;
    if (!t.empty() && parse_real(t[0], atz)) phase.ATZ = atz;
  }
  // This case has extra header lines: one after the vector count, if there are vectors, and one
  // just before the reflections.
  const bool magnetic_1 = (jbt == 1 || jbt == 10) && irf == 1;
  if (nvk != 0) {
    std::string head;
    in.get(head);
    int count = -1;
    // The count stands in columns 32 to 34. A short or unreadable header leaves -1, which cannot
    // equal a positive nvk and so stops the run.
    if (head.size() > 31 && !parse_int(std::string(korv::trimmed(head.substr(31, 3))), count)) count = -1;
    if (count != nvk) {
      Show_Message(" => Header: " + head);
      stop(" Wrong number of k-vectors!! ");
    }
    if (magnetic_1) in.get(head);
    for (int j = 1; j <= nvk; ++j) {
      std::vector<std::string> t;
      size_t at = 0;
      int num = 0;
      korv::Vec3f kv{};
      if (!in.values(4, t, at) || !parse_int(t[0], num) || !parse_real(t[1], kv(1)) || !parse_real(t[2], kv(2)) ||
          !parse_real(t[3], kv(3))) {
        stop(" => Unreadable propagation-vector line " + std::to_string(at) + " in file: " + in.name);
      }
      for (int c = 1; c <= 3; ++c) {
        // The vectors read are only compared: the phase's own values go on being used for H'. The
        // break limits the warning to one per vector.
        if (std::fabs(kv(c) - phase.Kvec_Values(j, c)) >= 1.0e-4f) {
          Show_Message_Int(" Warning! difference between read and supplied K-vectors:", num, 0.0f, 1);
          break;
        }
      }
    }
  }
  if (magnetic_1) in.get(line);

  // reflection lines
  const size_t nint = nvk != 0 ? 5 : 4;
  const size_t nreal = irf == 3 ? 2 : (irf == 2 || (irf == 1 && phase.Sol == 1)) ? 1 : 0;
  std::vector<std::string> t;
  t.reserve(nint + nreal);
  int n = s0;
  for (size_t at = 0; in.values(nint + nreal, t, at);) {
    int h = 0, k = 0, l = 0, j = 0, m = 0;
    float r1 = 0.0f, r2 = 0.0f;
    bool ok = parse_int(t[0], h) && parse_int(t[1], k) && parse_int(t[2], l);
    ok = ok && (nvk == 0 || parse_int(t[3], j)) && parse_int(t[nint - 1], m);
    if (nreal >= 1) ok = ok && parse_real(t[nint], r1);
    if (nreal >= 2) ok = ok && parse_real(t[nint + 1], r2);
    if (!ok) break;  // an unreadable line ends the reading as the end of the file
    // Must come before Kvec_Values is indexed with j; 0 means no vector.
    if (j < 0 || j > nvk)
      stop(" => Reflection line " + std::to_string(at) + " in file: " + in.name + " names propagation vector " +
           std::to_string(j) + ": the phase has " + std::to_string(nvk));
    korv::Vec3f hp{{static_cast<float>(h), static_cast<float>(k), static_cast<float>(l)}};
    if (j != 0) {
      for (int c = 1; c <= 3; ++c) hp(c) += phase.Kvec_Values(j, c);
    }
    const float s = korv::hs_r(hp, phase.Cell);
    // Written as a negation so that an s that is not a number is skipped too. Lines skipped here
    // never reach the index and capacity tests.
    if (!(s <= smax)) continue;
    // the reflection code holds each index in 8 bits
    if (std::max({h, k, l}) > 127 || std::min({h, k, l}) < -128)
      stop(" => Reflection line " + std::to_string(at) + " in file: " + in.name +
           ": an index lies beyond -128..127, which the reflection code holds");
    // Complete_Reflection may store two entries and leaves this test to its caller: at n =
    // max_reflx - 2 the last two places are still free.
    if (n > max_reflx - 2) {
      listing("(i4,a)", max_reflx, "  Too many reflections");
      Show_Message_Int(" Too many reflections", max_reflx, 0.0f, 1);
      Show_Message_Int(" For pattern number: ", p, 0.0f, 1);
      stop(" Too many reflections ");
    }
    Reflection_Candidate c;
    c.h = h;
    c.k = k;
    c.l = l;
    c.hp = hp;
    c.j = j;
    c.mult = m;
    c.s = s;
    c.code_base = code_base;
    c.x_min = xmin;
    c.x_max = xmax;
    c.g0 = g0;
    c.atom_offset = atom_offset;
    // FF is set in the loop below, from the file's values or the data.
    c.first_intensity = false;
    const int before = n;
    Complete_Reflection(p, ph, c, n, hooks, job, ra);
    // Covers just the entries stored for this line; when none was stored the body does not run.
    for (int i = before + 1; i <= n; ++i) {
      const float wi = Unpack_Reflection_Code(ra.IREFS(i, p)).w == 2 ? pat.Ratio(2) : 1.0f;
      // Taken before REFS column 3 may be multiplied by r1 below, so the divisions use the
      // unscaled factor.
      const float R = ra.REFS(i, 3, p);
      const float S = v(1);
      if (jbt == 2 || jbt == 3) {
        // Must run before corr is read below, since the hook sets CORR of this entry.
        if (pat.Uni <= 2) hooks.Preferred_Orientation(p, Unpack_Reflection_Code(ra.IREFS(i, p)).w, i, ph, s * s, hp);
      }
      if (irf == 1 && phase.Sol == 1) {
        ra.FHASEN(i, p) = r1;
        korv::Array2<float>& sc = ra.Shift_Coef;
        // Shift_Coef is grown to the size of FHASEN before it is written; values already there are
        // copied over and new places start at 0.
        if (sc.extent(1) < ra.FHASEN.extent(1) || sc.extent(2) < ra.FHASEN.extent(2)) {
          korv::Array2<float> grown(ra.FHASEN.extent(1), ra.FHASEN.extent(2), 0.0f);
          for (int c = 1; c <= std::min(sc.extent(2), grown.extent(2)); ++c)
            for (int r = 1; r <= std::min(sc.extent(1), grown.extent(1)); ++r) grown(r, c) = sc(r, c);
          sc = std::move(grown);
        }
        sc(i, p) = r1;
      }
      if (irf == 3) {
        ra.ASFA(i, p) = r1;
        ra.BSFA(i, p) = r2;
      }
      if (irf == 2 && jbt != 2 && jbt != 3) ra.REFS(i, 3, p) = r1 * R;
      // A zero divisor gives 0 instead of an infinite FF.
      auto ratio = [](float a, float b) { return b != 0.0f ? a / b : 0.0f; };
      const float corr = ra.CORR(i, p);
      // The signed Jbt decides here, and the first matching branch wins. A value read as an
      // amplitude is squared; one read as an intensity is divided by its factors. For Jbt 2, r1 =
      // 120 with wi = 1, m = 6, R = 2, S = 0.5 and corr = 1 gives 20; Jbt 3 leaves out S and gives
      // 10.
      if (phase.Jbt == -3 || (phase.Jbt == -2 && irf == 2)) {
        ra.FF(i, p) = r1 * r1;
      } else if (phase.Jbt == 3 && irf == 2) {
        ra.FF(i, p) = ratio(r1 * wi, static_cast<float>(m) * R * corr);
      } else if (phase.Jbt == 2 && irf == 2) {
        ra.FF(i, p) = ratio(r1 * wi, static_cast<float>(m) * R * S * corr);
      } else if (jbt == 2 && irf == 1) {
        float i0 = 0.0f;
        if (npts > 0) {
          const float x = ra.REFS(i, 4, p);
          float q = 0.0f;
          if (pat.Uni == 0) q = std::sqrt(std::max(1.0f - x, 0.0f)) * g0 * x;
          if (pat.Uni == 1 && x > 0.0f) q = g0 / (x * x * x * x);
          if (pat.Uni == 2 && x > 0.0f) q = g0 / (x * x);
          const int pt = Nearest_Point(p, ra.REFS(i, 2, p), job, ra);
          // Height above background at the nearest point times the peak width, as a rough area.
          // Holding q at 1 or more avoids dividing by zero when g0 is 0.
          i0 = std::fabs(ra.Y(pt, p) - ra.BK(pt, p)) * ra.REFS(i, 1, p) / std::max(q, 1.0f);
        }
        // The floor of 0.001 keeps a reflection on a flat point, or without data, from starting at
        // zero intensity.
        ra.FF(i, p) = ratio(std::max(i0, 0.001f) * wi, static_cast<float>(m) * R * S);
      }
    }
  }

  // end
  pp.Phase_Ref_Count = n - s0;
  listing("(a)", " ");
  // The count in 3 columns; a count of 1000 or more in as many as it needs
  // rather than as stars.
  listing(n - s0 <= 999 ? "(a,i5,a,i3,a,i3)" : "(a,i5,a,i3,a,i0)", " => The Number of Reflections read for phase ", ph,
          " and pattern# ", p, " is: ", n - s0);
  // Comes last because the loop above addresses entries by their index, which sorting may change.
  Sort_Pattern_Reflections(p, max_reflx, ph, ra, job);
}

}  // namespace refine
