// Reading the profile files back: the layout is told by the first four
// characters of line 2 ("plvt", "3111", " Sin", "# R ", else the column
// layout of Write_PRF_File).
#include "refine_prf_reader.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <type_traits>
#include <vector>

#include "korv_checked_numbers.h"
#include "korv_io_format.h"
#include "korv_io_units.h"
#include "korv_math_general.h"
#include "korv_string_utilities.h"
#include "refine_file_codes.h"

namespace refine {

namespace io = korv::io;
using korv::Array1;
using korv::Diffraction_Pattern;
using korv::set_text;

namespace {

// The file held in memory, one entry a record, and the next record to read.
struct Prf_Lines {
  // The records are held without their line ends, so any column position or trailing text in them
  // is that of the file's own line.
  std::vector<std::string> rec;
  size_t next = 0;
  // When the records run out, line is left as it was and next does not move. A caller that reuses
  // one string must test the result or clear the string first, and line_no() then still names the
  // last record that exists, which is why error texts add 1 for a missing one.
  bool get(std::string& line) {
    if (next >= rec.size()) return false;
    line = rec[next++];
    return true;
  }
  int line_no() const { return static_cast<int>(next); }  // of the record last read
};

// Two outcomes are kept apart: open_failed tells that nothing could be opened, while a false
// result with open_failed false means reading stopped on an error before the end. In that second
// case the records read so far stay in f and can still be used.
bool load_lines(std::string_view name, Prf_Lines& f, bool& open_failed) {
  open_failed = false;
  int lun = 0;
  korv::get_logunit(lun);
  io::OpenSpec how;
  how.status = io::FileStatus::Old;
  how.action = io::FileAction::Read;
  if (lun < 1 || io::open_unit(lun, name, how) != io::io_ok) {
    open_failed = true;
    return false;
  }
  std::string line;
  int ios = 0;
  while ((ios = io::read_line(lun, line)) == io::io_ok) {
    // A file with CR LF line ends would otherwise keep the CR as the last character, where it
    // would become part of the last value or count in the trimmed length of a heading.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    f.rec.push_back(line);
  }
  Close_Run_Unit(lun);
  return ios == io::io_end;
}

std::string with_line(std::string_view text, int line) {
  return std::string(text) + " (line " + std::to_string(line) + ")";
}

// Appends the blank- or comma-separated values of s to out until it holds
// want or s ends; false on a value that cannot be read.
bool scan_free(std::string_view s, std::vector<double>& out, size_t want) {
  // out is not cleared here, so values already in it count towards want; that is how one list is
  // filled from several records. A run of separators counts as one: "1,,2" gives the two values 1
  // and 2.
  size_t i = 0;
  while (out.size() < want) {
    while (i < s.size() && (s[i] == ' ' || s[i] == '\t' || s[i] == ',')) ++i;
    // Running out of text is not an error here. The caller compares out.size() with what it needs,
    // and either refuses the text or goes on to the next record.
    if (i >= s.size()) return true;
    size_t j = i;
    while (j < s.size() && s[j] != ' ' && s[j] != '\t' && s[j] != ',') ++j;
    double v = 0;
    // The values before the bad one have already been appended, so after a false result out may be
    // partly filled.
    if (io::read_list_real(s.substr(i, j - i), v) != io::io_ok) return false;
    out.push_back(v);
    i = j;
  }
  return true;
}

// Free-format values of one text: all want of them must be there.
bool free_values(std::string_view s, std::vector<double>& out, size_t want) {
  // out has to be cleared by the caller before each text, since values left from an earlier one
  // would count towards want. Text after the last wanted value is not looked at.
  return scan_free(s, out, want) && out.size() >= want;
}

// A free-format read of n values beginning at the next record and going on
// to the records after it until it has them all (values left on the last
// record are dropped).
bool read_free(Prf_Lines& f, size_t n, std::vector<double>& out) {
  // Each call starts on a fresh record, so two calls in a row never share a line. With n = 0 no
  // record is taken at all.
  out.clear();
  std::string line;
  while (out.size() < n) {
    if (!f.get(line)) return false;
    if (!scan_free(line, out, n)) return false;
  }
  return true;
}

bool to_int(double v, int& out) { return korv::Real_To_Int(v, out); }

// One fixed-column field of a record (columns c .. c+w-1 from 1), by a
// one-descriptor format.
bool field_real(std::string_view rec, int c, int w, std::string_view fmt, float& v) {
  const std::string_view s = korv::slice(rec, c, c + w - 1);
  v = 0;
  return io::read_fmt(s, fmt, v) == io::io_ok;
}
bool field_int(std::string_view rec, int c, int w, std::string_view fmt, int& v) {
  const std::string_view s = korv::slice(rec, c, c + w - 1);
  v = 0;
  return io::read_fmt(s, fmt, v) == io::io_ok;
}

std::string fmt_i(long long v, int w) { return io::fmt("(i" + std::to_string(w) + ")", v); }
std::string fmt_f(float v, int w, int d) {
  return io::fmt("(f" + std::to_string(w) + "." + std::to_string(d) + ")", v);
}

void set_label(std::string& label, const std::string& text) { label = korv::fixed_text(text, PRF_Label_Length); }

// Allocates the points of the layouts that carry x, y, ycalc and bgr.
void allocate_points(Diffraction_Pattern& pat, int n, bool with_bgr, bool with_sigma) {
  // The arrays are indexed from 1 to npts throughout, and each alloc flag is set together with its
  // array. The caller must have checked n against the size limit before coming here.
  pat.npts = n;
  pat.x = Array1<float>(n);
  pat.y = Array1<float>(n);
  pat.ycalc = Array1<float>(n);
  pat.alloc_x = pat.alloc_y = pat.alloc_ycalc = true;
  if (with_bgr) {
    pat.background = Array1<float>(n);
    pat.alloc_background = true;
  }
  if (with_sigma) {
    pat.sigma = Array1<float>(n);
    pat.alloc_sigma = true;
  }
}

// The starting values matter for the layouts that do not fill everything: a reflection that is
// never read keeps phase 1, vector number 0 and a blank label of the full label length.
void allocate_reflections(Profile_Info_Type& prf, int nref) {
  prf.nref = nref;
  prf.refl_code = Array1<int>(nref);
  prf.refl_phase = Array1<int>(nref, 1);
  prf.refl_pos = Array1<float>(nref);
  prf.refl_label = Array1<std::string>(nref, std::string(PRF_Label_Length, ' '));
  prf.refl_kvec = Array1<int>(nref);
  prf.refl_level = Array1<float>(nref);
  prf.refl_wave = Array1<int>(nref);
}

// Needs at least one point; with none, the two limits would stay at the extreme float values they
// start from. The callers test their point count first.
void y_ranges_all(Diffraction_Pattern& pat) {
  float ymax = -std::numeric_limits<float>::max(), ymin = std::numeric_limits<float>::max();
  for (int i = 1; i <= pat.npts; ++i) {
    ymax = std::max({ymax, pat.y(i), pat.ycalc(i)});
    ymin = std::min({ymin, pat.y(i), pat.ycalc(i)});
  }
  pat.y_max = ymax;
  pat.y_min = ymin;
}

// Both ends belong to the region. x must be on the same scale as the bounds, so where a shift is
// applied, it has to be applied to the points and to the bounds alike.
bool excluded(const Profile_Info_Type& prf, float x) {
  for (int e = 1; e <= prf.n_excl; ++e)
    if (prf.excl_min(e) <= x && x <= prf.excl_max(e)) return true;
  return false;
}

// ymax over the points outside every excluded region (from 0), ymin over all.
void y_ranges_outside(Diffraction_Pattern& pat, const Profile_Info_Type& prf) {
  // Since ymax starts from 0, a pattern whose points are all excluded, or all negative, gets y_max
  // = 0. x and the excluded regions must be filled before this is called.
  float ymax = 0, ymin = std::numeric_limits<float>::max();
  for (int i = 1; i <= pat.npts; ++i) {
    if (!excluded(prf, pat.x(i))) ymax = std::max({ymax, pat.y(i), pat.ycalc(i)});
    ymin = std::min({ymin, pat.y(i), pat.ycalc(i)});
  }
  pat.y_max = ymax;
  pat.y_min = pat.npts >= 1 ? ymin : 0.0f;
}

// The per-phase counts (reflections, then vectors): nref and the vector
// total summed. A negative sum is a list of no element.
struct Counts {
  // Both tables are indexed by phase number from 1, and element 0 is not used.
  int ref[PRF_Max_Phases + 1] = {};
  int vk[PRF_Max_Phases + 1] = {};
  int nref = 0;
  int vk_total = 0;
  int vk_max = 0;
};

enum class Count_Check { ok, too_many, vectors_missing };

// Reflections and vectors whose tables would take more memory than the
// machine has are refused: 50,000,000 reflections, a vector table (largest
// count times phases) of 50,000,000 vectors.  A phase's count may be
// negative: it lowers the sum.  Vectors are read one a line when their
// total is positive: more than the lines left cannot be read, and are
// reported as the vectors' read error before any room is taken for them.
constexpr long long Max_Reflections = 50000000, Max_Vector_Table = 50000000;

// The sums are 64-bit, so counts near the int limit cannot overflow them. With vector counts 2, -1
// and 3 the total is 4 but wanted is 5, because read_kvectors takes one line for each vector of
// the positive counts; it is wanted that must fit in the remaining lines.
Count_Check sum_counts(Counts& c, int nph, size_t lines_left) {
  long long nref = 0, vkt = 0, wanted = 0;
  int vk_max = 0;
  for (int p = 1; p <= nph; ++p) {
    nref += c.ref[p];
    vkt += c.vk[p];
    wanted += std::max(c.vk[p], 0);
    vk_max = std::max(vk_max, c.vk[p]);
  }
  // The table has one column set per phase, each as wide as the largest count. With 16 phases, a
  // largest count of 3125000 gives exactly 50000000 and passes, and 3125001 gives 50000016 and is
  // refused. On refusal the totals in c are left at 0.
  if (nref > Max_Reflections || static_cast<long long>(vk_max) * std::max(nph, 1) > Max_Vector_Table)
    return Count_Check::too_many;
  c.nref = static_cast<int>(std::max(nref, 0LL));
  if (vkt > 0 && wanted > static_cast<long long>(lines_left)) return Count_Check::vectors_missing;
  // A total of 0 or below means that no vector lines are read, even if a single phase has a
  // positive count; vk_max is then 0 too, so the table is made at its smallest size.
  c.vk_total = vkt > 0 ? static_cast<int>(vkt) : 0;
  c.vk_max = vkt > 0 ? vk_max : 0;
  return Count_Check::ok;
}

// nvk keeps the counts as read, negative ones included. The table is at least one vector wide even
// when there are none, and it must exist before read_kvectors stores into it.
void set_kvectors(Profile_Info_Type& prf, const Counts& c, int nph) {
  prf.nvk = Array1<int>(nph);
  for (int p = 1; p <= nph; ++p) prf.nvk(p) = c.vk[p];
  prf.kvec = korv::Array3<float>(3, std::max(c.vk_max, 1), nph);
}

// The propagation vectors, phase by phase: three reals of 10 columns each
// (as text only, a line that is not three reals reads as zeros).
bool read_kvectors(Prf_Lines& f, Profile_Info_Type& prf, const Counts& c, int nph, bool as_text) {
  std::string line;
  prf.kvec_lines.clear();
  for (int p = 1; p <= nph; ++p)
    for (int v = 1; v <= c.vk[p]; ++v) {
      float a = 0, b = 0, cc = 0;
      if (!f.get(line)) return false;
      // The line is kept before it is interpreted, so kvec_lines holds its text even when the
      // three numbers cannot be read.
      prf.kvec_lines.push_back(line);
      if (io::read_fmt(line, "(3f10.5)", a, b, cc) != io::io_ok) {
        if (!as_text) return false;
        // A failed read may already have stored the first one or two values, so all three are
        // cleared rather than leaving a half-read vector.
        a = b = cc = 0;
      }
      prf.kvec(1, v, p) = a;
      prf.kvec(2, v, p) = b;
      prf.kvec(3, v, p) = cc;
    }
  return true;
}

std::string hkl_text(int h, int k, int l) { return fmt_i(h, 3) + fmt_i(k, 3) + fmt_i(l, 3); }

// The indices are used unchecked. Call kvec_fits first, and only for a nonzero v, since the table
// starts at 1.
std::string kvec_text(const Profile_Info_Type& prf, int v, int ph) {
  std::string s;
  for (int c = 1; c <= 3; ++c) s += fmt_f(prf.kvec(c, v, ph), 7, 4);
  return s;
}

// Checks the propagation-vector number of a reflection against the vectors
// held: a phase of the file and a number within the largest count (one
// beyond its own phase's count names a vector left at zero).
bool kvec_fits(const Profile_Info_Type& prf, int v, int ph) {
  // Number 0 passes because it stands for a reflection without a vector; the callers test for it
  // separately before indexing the table. The test on the third extent guards the table itself,
  // apart from the phase count.
  return v >= 0 && ph >= 1 && ph <= prf.nphases && ph <= prf.kvec.extent(3) && v <= prf.kvec.extent(2);
}

// ---- column layout -------------------------------------------------------

constexpr const char* Contribution[3] = {"  Nuc.   ", "   Mag.  ", "Nuc.+Mag."};

// Any early return leaves failed as the caller set it, with the reason in msg; failed becomes
// false only near the end. The records come in the order counts, vectors, excluded regions,
// heading, points with reflections. The order of failed and msg in the parameter list is the
// reverse of that in the other layout readers.
void read_column_layout(Prf_Lines& f, const std::string& line2, Diffraction_Pattern& pat, Profile_Info_Type& prf,
                        bool& failed, std::string& msg, const PRF_Read_Options& options) {
  const bool shift_x = options.shift_x;
  // Fields of line 2.
  int nfields = 0;
  {
    // A field is counted where a non-blank follows a blank. The values themselves are then read by
    // column, so two full-width fields with no blank between them count as one and change which
    // format is chosen.
    bool in = false;
    for (char ch : line2) {
      const bool blank = ch == ' ' || ch == '\t';
      if (!blank && !in) ++nfields;
      in = !blank;
    }
  }
  int nph = 0, npts = 0, uni = 0;
  float l1 = 0, l2 = 0, glb1 = 0, glb8 = 0, glb9 = 0;
  bool tof = false;
  // Eight fields are also read as seven values: 3 + 7 + 5 x 12 fills columns 1 to 70, and the
  // eighth is picked up further down from columns 71 to 75 as the space code.
  if (nfields == 8 || (nfields == 7 && options.seven_values)) {
    if (io::read_fmt(line2, "(i3,i7,5f12.5)", nph, npts, l1, l2, glb1, glb8, glb9) != io::io_ok) {
      msg = "Error reading (col=7): nphases,npts,lambda1,lambda2, glb1, ...";
      return;
    }
    // This form has no unit field, so the size of glb8 decides between TOF and 2theta. With nine
    // fields the last one says it directly, the value 1 meaning TOF.
    tof = glb8 > 10.0f;
  } else if (nfields == 9) {
    if (io::read_fmt(line2, "(i3,i7,5f12.5,i5)", nph, npts, l1, l2, glb1, glb8, glb9, uni) != io::io_ok) {
      msg = "Error reading (col=8): nphases,npts,lambda1,lambda2, glb1, ...";
      return;
    }
    tof = uni == 1;
  } else {
    msg = "Error in number of columns";
    return;
  }
  if (tof) {
    set_text(pat.scattering_variable, "TOF");
    pat.conv(1) = glb8;
    pat.conv(2) = glb9;
  } else {
    set_text(pat.scattering_variable, "2theta");
    pat.conv(1) = l1;
    pat.conv(2) = l2;
  }
  // These three checks must precede the assignments and allocations below: npts sizes the arrays,
  // x(1) and x(npts) are used at the end, and nph indexes the fixed tables in Counts.
  if (npts < 1) {
    msg = "ERROR Format Special: npts <= 0";
    return;
  }
  if (nph < 0 || nph > PRF_Max_Phases) {
    msg = with_line("ERROR: number of phases " + std::to_string(nph) + " outside 0 to 16", 2);
    return;
  }
  if (!korv::Count_Fits(npts, 50000000)) {
    msg = with_line("ERROR: too many points", 2);
    return;
  }
  prf.nphases = nph;
  prf.lambda1 = l1;
  prf.lambda2 = l2;
  prf.glb1 = glb1;
  prf.glb8 = glb8;
  prf.glb9 = glb9;
  {
    // The field is optional. If the line is too short or the field is not an integer, space_code
    // keeps its default.
    int code = 0;
    if (korv::len_trim(line2) >= 71 && field_int(line2, 71, 5, "(i5)", code)) prf.space_code = code;
  }
  allocate_points(pat, npts, true, false);
  // Used for the points, the reflection positions and the excluded bounds alike, so that they stay
  // comparable with each other. For TOF only the constant glb1 is taken off; the angle-dependent
  // terms apply to 2theta.
  auto corr = [&](float v) {
    if (!shift_x) return v;
    return tof ? v - glb1 : v - PRF_Shift(v, glb1, glb8, glb9);
  };

  // Counts.
  Counts c;
  int nex = 0;
  std::vector<double> vals;
  {
    const int first = std::min(nph, 8);
    bool ok = true;
    if (nph <= 8) {
      // The order is all reflection counts, all vector counts, then the number of excluded
      // regions. For two phases, the values 120 80 0 1 2 give reflections 120 and 80, vectors 0
      // and 1, and two excluded regions.
      ok = read_free(f, static_cast<size_t>(2 * nph + 1), vals);
      if (ok) {
        for (int p = 1; p <= nph && ok; ++p)
          ok = to_int(vals[static_cast<size_t>(p - 1)], c.ref[p]) &&
               to_int(vals[static_cast<size_t>(nph + p - 1)], c.vk[p]);
        ok = ok && to_int(vals[static_cast<size_t>(2 * nph)], nex);
      }
    } else {
      // Above eight phases the counts come in two groups, each starting on a new record: eight
      // reflection and eight vector counts, then the same for the remaining phases followed by the
      // number of excluded regions. Ten phases thus need 16 values and then 2 x 2 + 1 = 5.
      ok = read_free(f, 16, vals);
      for (int p = 1; p <= first && ok; ++p)
        ok = to_int(vals[static_cast<size_t>(p - 1)], c.ref[p]) && to_int(vals[static_cast<size_t>(8 + p - 1)], c.vk[p]);
      const int rest = nph - 8;
      ok = ok && read_free(f, static_cast<size_t>(2 * rest + 1), vals);
      for (int p = 1; p <= rest && ok; ++p)
        ok = to_int(vals[static_cast<size_t>(p - 1)], c.ref[8 + p]) &&
             to_int(vals[static_cast<size_t>(rest + p - 1)], c.vk[8 + p]);
      ok = ok && to_int(vals[static_cast<size_t>(2 * rest)], nex);
    }
    if (!ok) {
      msg = "Error reading: ic, nvk";
      return;
    }
    // Has to come after the counts are read and before anything else is taken, because f.next then
    // marks the first line that could hold a vector.
    const Count_Check counts = sum_counts(c, nph, f.rec.size() - f.next);
    if (counts == Count_Check::too_many) {
      msg = with_line("ERROR: too many reflections or propagation vectors", f.line_no());
      return;
    }
    if (counts == Count_Check::vectors_missing) {
      msg = "Error reading propagation vectors";
      return;
    }
    if (nex < 0 || nex > PRF_Max_Excluded) {
      msg = with_line("ERROR: number of excluded regions " + std::to_string(nex) + " outside 0 to 100", f.line_no());
      return;
    }
  }
  set_kvectors(prf, c, nph);
  allocate_reflections(prf, c.nref);
  prf.n_excl = nex;

  std::string line;
  if (c.vk_total != 0 && !read_kvectors(f, prf, c, nph, options.kvec_lines_as_text)) {
    msg = "Error reading propagation vectors";
    return;
  }
  for (int e = 1; e <= nex; ++e) {
    float lo = 0, hi = 0;
    if (!f.get(line) || io::read_fmt(line, "(2f14.5)", lo, hi) != io::io_ok) {
      msg = "Error reading excluded regions";
      return;
    }
    prf.excl_min(e) = corr(lo);
    prf.excl_max(e) = corr(hi);
  }

  // Heading.
  std::string head;
  const bool head_ok = f.get(head);
  // The trimmed length of this heading decides the table layout, so L is measured after the cut
  // and before any other use of the text.
  if (head.size() > 200) head.resize(200);
  int L = korv::len_trim(head);
  if (head.find("r.l.u.") != std::string::npos) {
    set_text(pat.scattering_variable, "r.l.u.");
    set_text(pat.x_legend, "Reciprocal Lattice Units (r.l.u.)");
    set_text(pat.y_legend, head.find("Log") != std::string::npos ? "Log(Intensity)(arb. units)"
                                                                  : " Intensity (arb. units)");
    // A reciprocal-unit heading may have another length. Setting 46 sends it through the layout
    // with points first and reflections after them.
    L = 46;
  }
  if (!head_ok) {
    msg = "Error reading headings of columns";
    return;
  }
  if (L != 46 && L != 52) {
    msg = "Error! Prf is not => Prf=+3 or Prf=-3!" + std::string(1, '\r') + "Line read: " +
          std::string(korv::trimmed(head));
    return;
  }

  // Sized nref + 1 to be indexed by reflection number from 1. Entries start at 0 and stay so for
  // reflections that no line supplies. They are needed later, once the phases are known, to build
  // the labels.
  std::vector<int> tick(static_cast<size_t>(c.nref) + 1, 0), hh(tick.size(), 0), kk(tick.size(), 0),
      ll(tick.size(), 0), wl(tick.size(), 0);
  std::string s1(1, ' '), s2(1, ' '), s3(1, ' '), s4(1, ' '), s5(1, ' '), s6(1, ' '), s7(1, ' ');
  // These variables are the targets of the formatted reads, and the two lambdas below store
  // whatever they hold at that moment. A lambda must therefore be called right after a successful
  // read of its line.
  float x = 0, yo = 0, yc = 0, dif = 0, bg = 0, pos = 0;
  float tk = 0;
  int h = 0, k = 0, l = 0, nv = 0, w = 0;
  auto keep_point = [&](int i) {
    pat.x(i) = corr(x);
    pat.y(i) = yo;
    pat.ycalc(i) = yc;
    pat.background(i) = bg;
  };
  auto keep_reflection = [&](int r) {
    prf.refl_pos(r) = corr(pos);
    // The integer copy is what is compared with the tick rows when phases are worked out;
    // refl_level keeps the value as read.
    tick[static_cast<size_t>(r)] = korv::Clamped_Int(tk, -1000000000, 1000000000, 0);
    prf.refl_level(r) = tk;
    prf.refl_wave(r) = w;
    hh[static_cast<size_t>(r)] = h;
    kk[static_cast<size_t>(r)] = k;
    ll[static_cast<size_t>(r)] = l;
    wl[static_cast<size_t>(r)] = w;
    prf.refl_kvec(r) = nv;
  };
  constexpr const char* Point_Fmt = "(f12.4,4(a1,f8.0))";
  // The position takes 12 columns and 37 are skipped, so the tick value is in columns 50 to 57.
  // That lies just past the 48 columns of a point line and one separator.
  constexpr const char* Refl_Fmt = "(f12.4,37x,f8.0,2a1,3i3,2a1,2i3)";
  const int nread_ref = c.nref;
  prf.layout = L == 46 ? 3 : -3;
  if (L == 46) {
    for (int i = 1; i <= npts; ++i) {
      // The format is only applied when a line was obtained, and got also corrects the line number
      // in the message: a missing line is one past the last one read.
      const bool got = f.get(line);
      if (!got || io::read_fmt(line, Point_Fmt, x, s1, yo, s2, yc, s3, dif, s4, bg) != io::io_ok) {
        msg = with_line("Error reading profile for Prf=+3", f.line_no() + (got ? 0 : 1));
        return;
      }
      keep_point(i);
    }
    for (int r = 1; r <= c.nref; ++r) {
      const bool got = f.get(line);
      if (!got || io::read_fmt(line, Refl_Fmt, pos, tk, s1, s2, h, k, l, s3, s4, nv, w) != io::io_ok) {
        msg = with_line("Error reading reflections for Prf=+3", f.line_no() + (got ? 0 : 1));
        return;
      }
      keep_reflection(r);
    }
  } else {
    const int both = std::min(npts, c.nref);
    for (int i = 1; i <= npts; ++i) {
      int ios = io::io_ok;
      if (!f.get(line)) {
        ios = io::io_end;
      } else if (i <= both) {
        ios = io::read_fmt(line, "(f12.4,4(a1,f8.0),a1,f12.4,a1,f8.0,2a1,3i3,2a1,2i3)", x, s1, yo, s2, yc, s3, dif,
                           s4, bg, s5, pos, s6, tk, s1, s2, h, k, l, s3, s7, nv, w);
      } else {
        ios = io::read_fmt(line, Point_Fmt, x, s1, yo, s2, yc, s3, dif, s4, bg);
      }
      if (ios != io::io_ok) {
        msg = with_line("Error reading profile for Prf=-3", f.line_no() + (ios == io::io_end ? 1 : 0));
        return;
      }
      keep_point(i);
      if (i <= both) keep_reflection(i);
    }
    // Reflections beyond the points are not read: position and tick 0.
  }

  // Phases from the tick rows: row(p) = -(p-1) D, D = int(M / 16).
  float M = 0;
  // The maximum is taken over all points, those in excluded regions included, and starts from 0.
  // It has to be the unfiltered maximum, not y_max, because the spacing of the rows is derived
  // from it.
  for (int i = 1; i <= npts; ++i) M = std::max({M, pat.y(i), pat.ycalc(i)});
  const int D = korv::Clamped_Int(static_cast<double>(M) * 0.0625, -1000000000, 1000000000, 0);
  for (int r = 1; r <= nread_ref; ++r) {
    int ph = 0;
    // With M = 1650, D is 103 and the rows lie at 0, -103 and -206, so a tick of -206 gives phase
    // 3. When D is 0 all rows coincide at 0 and the lowest phase wins.
    for (int p = 1; p <= nph && ph == 0; ++p)
      if (static_cast<long long>(-(p - 1)) * D == tick[static_cast<size_t>(r)]) ph = p;
    if (ph == 0) {
      // No row matches: the nearest row.
      const double q = D != 0 ? -static_cast<double>(tick[static_cast<size_t>(r)]) / D : 0.0;
      ph = std::clamp(korv::Clamped_Int(std::round(q), -1000, 1000, 0) + 1, 1, nph);
    }
    prf.refl_phase(r) = ph;
  }
  // A separate pass, because the label needs the phase just assigned and, for a vector, the entry
  // of that phase in the table.
  for (int r = 1; r <= nread_ref; ++r) {
    const size_t u = static_cast<size_t>(r);
    const int ph = prf.refl_phase(r), v = prf.refl_kvec(r);
    std::string lab = " (" + hkl_text(hh[u], kk[u], ll[u]) + ") ph:" + fmt_i(ph, 2);
    if (v != 0 && c.vk_total != 0) {
      if (!kvec_fits(prf, v, ph)) {
        msg = "ERROR: propagation vector " + std::to_string(v) + " of reflection " + std::to_string(r) +
              " beyond the " + std::to_string(prf.nvk(ph)) + " of phase " + std::to_string(ph);
        return;
      }
      // What the number v means depends on the file: with vectors present it picks one of them,
      // without any it picks a contribution text below, 1 for magnetic and 2 for nuclear plus
      // magnetic, other values giving an empty text.
      lab += ", nvk[" + kvec_text(prf, v, ph) + "]  Lambda: " + fmt_i(wl[u], 2);
    } else if (v != 0) {
      lab += " -> " + std::string(korv::trimmed(v >= 1 && v <= 2 ? Contribution[v] : "")) ;
    } else {
      lab += "  Lambda: " + fmt_i(wl[u], 2);
    }
    set_label(prf.refl_label(r), lab);
  }
  failed = false;
  // The limits are simply the first and last points, which is the range when x rises through the
  // file.
  pat.x_min = pat.x(1);
  pat.x_max = pat.x(npts);
  y_ranges_outside(pat, prf);
}

// ---- fixed-column layout -------------------------------------------------

// n values of width w, per to a record, by the one-field format fmt; at least
// one record even for n = 0 (the writer puts an empty one).  With read_on, a
// field that does not read ends its record's values (those left keep what
// they hold) and the next record is read; a missing record ends the values.
template <class T, class Fill>
bool read_rows(Prf_Lines& f, int n, int per, int w, std::string_view fmt, Fill fill, bool read_on = false) {
  // fill receives the running index and the value, so the same loop serves real and integer
  // columns. The column follows from the index: with 8 values of width 8 per record, value 10 is
  // the second on the second record and starts at column 9.
  std::string line;
  if (n == 0) return f.get(line) || read_on;
  bool row_read = true;
  for (int i = 1; i <= n; ++i) {
    if ((i - 1) % per == 0) {
      if (!f.get(line)) return read_on;
      row_read = true;
    }
    // Only reached as false with read_on set: the rest of a damaged record is skipped value by
    // value, so that the index stays in step and the next record starts at the right element.
    if (!row_read) continue;
    T v{};
    const int col = ((i - 1) % per) * w + 1;
    bool ok = false;
    if constexpr (std::is_same_v<T, int>)
      ok = field_int(line, col, w, fmt, v);
    else
      ok = field_real(line, col, w, fmt, v);
    if (!ok) {
      if (!read_on) return false;
      row_read = false;
      continue;
    }
    fill(i, v);
  }
  return true;
}

// The x values are not in the file; they are rebuilt from the start and step of the range line.
// Early returns leave failed set and give the reason in msg. Vectors and their indices come after
// the excluded regions here, unlike in the column layout.
void read_fixed_layout(Prf_Lines& f, Diffraction_Pattern& pat, Profile_Info_Type& prf, std::string& msg,
                       bool& failed, const PRF_Read_Options& options) {
  const bool shift_x = options.shift_x, kvec_as_text = options.kvec_lines_as_text;
  std::string line;
  float thmax = 0, thmin = 0, step = 0;
  int ivers = 0, uni = 0;
  if (!f.get(line) || io::read_fmt(line, "(3f8.3,2i8)", thmax, thmin, step, ivers, uni) != io::io_ok) {
    msg = "ERROR: thmax,thmin,ste,ivers";
    return;
  }
  // The step field has more decimals than the range fields.
  if (io::read_fmt(korv::slice(line, 17, 24), options.fixed_step_format, step) != io::io_ok) {
    msg = "ERROR: thmax,thmin,ste,ivers";
    return;
  }
  pat.x_min = thmin;
  pat.x_max = thmax;
  int nph = 0, npts = 0;
  float l1 = 0, l2 = 0, glb1 = 0, glb8 = 0, glb9 = 0;
  if (!f.get(line) || io::read_fmt(line, "(i3,i7,5f10.5)", nph, npts, l1, l2, glb1, glb8, glb9) != io::io_ok) {
    msg = "ERROR: nphases,npts,lambda1,lambda2,glb1,glb8,glb9";
    return;
  }
  // These are the values for an angular pattern; a time-of-flight one replaces them with glb8 and
  // glb9 at the end.
  pat.conv(1) = l1;
  pat.conv(2) = l2;
  prf.lambda1 = l1;
  prf.lambda2 = l2;
  prf.glb1 = glb1;
  prf.glb8 = glb8;
  prf.glb9 = glb9;
  prf.layout = 1;
  if (npts < 1) {
    msg = "ERROR: npts <= 0";
    return;
  }
  if (nph < 0 || nph > PRF_Max_Phases) {
    msg = with_line("ERROR: number of phases " + std::to_string(nph) + " outside 0 to 16", f.line_no());
    return;
  }
  if (!korv::Count_Fits(npts, 50000000)) {
    msg = with_line("ERROR: too many points", f.line_no());
    return;
  }
  prf.nphases = nph;
  allocate_points(pat, npts, true, false);
  // Time of flight: the unit field of the range line, or a first point past
  // 180; its points take the zero alone.
  const bool tof = uni == 1 || thmin > 180.0f;

  Counts c;
  {
    // Every count five columns wide, as the writer gives them.
    const int first = std::min(nph, 8);
    if (!f.get(line)) {
      msg = nph <= 8 ? "ERROR: reading nphases <= 8" : "ERROR: reading nphases > 8 (Part 1)";
      return;
    }
    // The vector counts follow directly after the last reflection count, so their columns depend
    // on the number of phases. With three phases, phase 2 has its reflections in columns 6 to 10
    // and its vectors in columns 21 to 25.
    for (int p = 1; p <= first; ++p) {
      if (!field_int(line, (p - 1) * 5 + 1, 5, "(i5)", c.ref[p]) ||
          !field_int(line, (first + p - 1) * 5 + 1, 5, "(i5)", c.vk[p])) {
        msg = nph <= 8 ? "ERROR: reading nphases <= 8" : "ERROR: reading nphases > 8 (Part 1)";
        return;
      }
    }
    // Phases from 9 on have a record of their own with the same arrangement. Unlike the column
    // layout, the number of excluded regions is not at its end but on a separate record further
    // down.
    if (nph > 8) {
      const int rest = nph - 8;
      bool ok = f.get(line);
      for (int p = 1; p <= rest && ok; ++p)
        ok = field_int(line, (p - 1) * 5 + 1, 5, "(i5)", c.ref[8 + p]) &&
             field_int(line, (rest + p - 1) * 5 + 1, 5, "(i5)", c.vk[8 + p]);
      if (!ok) {
        msg = "ERROR: reading nphases > 8 (Part 2)";
        return;
      }
    }
    const Count_Check counts = sum_counts(c, nph, f.rec.size() - f.next);
    if (counts == Count_Check::too_many) {
      msg = with_line("ERROR: too many reflections or propagation vectors", f.line_no());
      return;
    }
    if (counts == Count_Check::vectors_missing) {
      msg = "ERROR: reading propagation vectors";
      return;
    }
  }
  set_kvectors(prf, c, nph);
  allocate_reflections(prf, c.nref);
  const int nref = c.nref;

  // Each value occupies eight columns, of which the format reads the first seven. The observed
  // block must be complete before the calculated one begins, since every block starts on a new
  // record.
  if (!read_rows<float>(f, npts, 8, 8, "(f7.0)", [&](int i, float v) { pat.y(i) = v; })) {
    msg = "ERROR: reading Yobs values";
    return;
  }
  if (!read_rows<float>(f, npts, 8, 8, "(f7.0)", [&](int i, float v) { pat.ycalc(i) = v; })) {
    msg = "ERROR: reading Ycalc values";
    return;
  }
  const bool read_on = options.fixed_rows_read_on;
  if (!read_rows<int>(f, nref, 8, 10, "(i10)", [&](int i, int v) { prf.refl_code(i) = v; }, read_on)) {
    msg = "ERROR: loading reflection codes";
    return;
  }
  // The positions are kept as read: the shift below is applied to the excluded bounds and the
  // points, not to these.
  if (!read_rows<float>(f, nref, 10, 8, "(f8.3)", [&](int i, float v) { prf.refl_pos(i) = v; }, read_on)) {
    msg = "ERROR: loading angular positions of reflections";
    return;
  }
  int nex = 0;
  if (!f.get(line) || io::read_fmt(line, "(i8)", nex) != io::io_ok) {
    msg = "ERROR: reading number of excluded regions";
    return;
  }
  if (nex < 0 || nex > PRF_Max_Excluded) {
    msg = with_line("ERROR: number of excluded regions " + std::to_string(nex) + " outside 0 to 100", f.line_no());
    return;
  }
  prf.n_excl = nex;
  auto corr = [&](float v) {
    if (!shift_x) return v;
    return tof ? v - glb1 : v - PRF_Shift(v, glb1, glb8, glb9);
  };
  for (int e = 1; e <= nex; ++e) {
    float lo = 0, hi = 0;
    if (!f.get(line) || io::read_fmt(line, "(2f8.2)", lo, hi) != io::io_ok) {
      msg = "ERROR: reading excluded regions";
      return;
    }
    prf.excl_min(e) = corr(lo);
    prf.excl_max(e) = corr(hi);
  }
  // Without vectors the file has no block of vector numbers either, so refl_kvec stays at its
  // initial 0 and the labels take the short form.
  if (c.vk_total != 0) {
    if (!read_kvectors(f, prf, c, nph, kvec_as_text)) {
      msg = "ERROR: reading propagation vectors";
      return;
    }
    if (!read_rows<int>(f, nref, 24, 3, "(i3)", [&](int i, int v) { prf.refl_kvec(i) = v; })) {
      msg = "ERROR: reading indices of propagation vectors";
      return;
    }
  }
  // Codes: l+128, k+128, h+128 in bytes 0-2, the wavelength in bits 24-26,
  // the phase code/2^27 (a negative quotient q standing for phase 8 - q).
  for (int r = 1; r <= nref; ++r) {
    // For code 159482493 the low bytes are 125, 130 and 129, giving l = -3, k = 2 and h = 1; the
    // three bits above give wavelength 1 and the quotient by 2^27 gives phase 1.
    const int code = prf.refl_code(r);
    // The magnitude is taken in 64 bits because the most negative int has no positive counterpart.
    // The sign only carries phase information, so the bytes are taken from the magnitude.
    const long long m = std::llabs(static_cast<long long>(code));
    const int l = static_cast<int>(m & 255) - 128;
    const int k = static_cast<int>((m >> 8) & 255) - 128;
    const int h = static_cast<int>((m >> 16) & 255) - 128;
    const int w = static_cast<int>((m >> 24) & 7);
    // Integer division drops the fraction towards zero, so the lower bits do not disturb the
    // quotient of a negative code, as a right shift would. A quotient of -1 becomes phase 9 and -2
    // becomes phase 10.
    int ph = code / (1 << 27);
    if (ph < 0) ph = 8 - ph;
    // A phase beyond the file's count is loaded as it is (its tick row is
    // not drawn); only its propagation vector would need the phase's list.
    prf.refl_phase(r) = ph;
    prf.refl_wave(r) = w;
    const int v = prf.refl_kvec(r);
    std::string lab = " (" + hkl_text(h, k, l) + ") ph:" + fmt_i(ph, 2);
    if (v != 0 && c.vk_total != 0) {
      if (!kvec_fits(prf, v, ph)) {
        const int held = ph >= 1 && ph <= prf.nvk.size() ? prf.nvk(ph) : 0;  // none of a phase beyond the count
        msg = "ERROR: propagation vector " + std::to_string(v) + " of reflection " + std::to_string(r) +
              " beyond the " + std::to_string(held) + " of phase " + std::to_string(ph);
        return;
      }
      lab += ", nvk[" + kvec_text(prf, v, ph) + "]    Lambda: " + fmt_i(w, 2);
    } else {
      lab += "  Lambda: " + fmt_i(w, 2);
    }
    set_label(prf.refl_label(r), lab);
  }
  for (int i = 1; i <= npts; ++i) {
    // Computed from the index rather than by adding the step repeatedly, so rounding errors do not
    // build up along the pattern. With a start of 10 and a step of 0.05, point 3 is at 10.1.
    const float x0 = thmin + static_cast<float>(i - 1) * step;
    pat.x(i) = corr(x0);
  }
  failed = false;
  // Must follow the loop above, because the test for excluded regions uses the final x values.
  y_ranges_outside(pat, prf);
  if (tof) {
    set_text(pat.scattering_variable, "TOF");
    pat.conv(1) = glb8;
    pat.conv(2) = glb9;
  } else {
    set_text(pat.scattering_variable, "2theta");
  }
}

// ---- single-crystal layout -----------------------------------------------

void read_single_crystal(Prf_Lines& f, Diffraction_Pattern& pat, Profile_Info_Type& prf, std::string& /*msg*/,
                         bool& failed) {
  // Records up to the first that does not read.
  const size_t start = f.next;
  std::vector<double> v;
  int n = 0;
  while (start + static_cast<size_t>(n) < f.rec.size()) {
    v.clear();
    if (!free_values(f.rec[start + static_cast<size_t>(n)], v, 8)) break;
    ++n;
  }
  allocate_points(pat, n, false, true);
  allocate_reflections(prf, n);
  // no phase count: the reflections carry phase 1, and no tick row is drawn
  prf.nvk = Array1<int>(1);
  for (int i = 1; i <= n; ++i) {
    v.clear();
    free_values(f.rec[start + static_cast<size_t>(i - 1)], v, 8);
    // Of the eight values, the first four are x, observed, calculated and sigma, and the last
    // three are h, k and l; the fifth is not used.
    pat.x(i) = static_cast<float>(v[0]);
    pat.y(i) = static_cast<float>(v[1]);
    pat.ycalc(i) = static_cast<float>(v[2]);
    pat.sigma(i) = static_cast<float>(v[3]);
    int h = 0, k = 0, l = 0;
    to_int(v[5], h);
    to_int(v[6], k);
    to_int(v[7], l);
    prf.refl_pos(i) = pat.x(i);
    set_label(prf.refl_label(i), " (" + hkl_text(h, k, l) + ") ph:" + fmt_i(1, 2));
  }
  // no record after line 2: an empty profile, its kind left as it was
  if (n >= 1) {
    // The records need not be in order of x, so the limits are searched for instead of taken from
    // the two ends.
    pat.x_min = *std::min_element(pat.x.begin(), pat.x.end());
    pat.x_max = *std::max_element(pat.x.begin(), pat.x.end());
    y_ranges_all(pat);
    set_text(pat.scattering_variable, "mono");
    set_text(prf.kind, "MONO");
  }
  failed = false;
}

// ---- peak-fitting layout -------------------------------------------------

bool number_after_colon(const std::string& line, int& n) {
  // The first colon counts, and text after the number is ignored: "points: 512 total" gives 512.
  // v[0] is only touched once free_values has confirmed that it exists.
  const size_t c = line.find(':');
  if (c == std::string::npos) return false;
  std::vector<double> v;
  return free_values(std::string_view(line).substr(c + 1), v, 1) && to_int(v[0], n);
}

void read_plv_layout(Prf_Lines& f, Diffraction_Pattern& pat, Profile_Info_Type& prf, std::string& msg,
                     bool& failed, std::string_view plv_variable, bool by_line) {
  std::string line;
  if (!f.get(line)) {
    msg = "ERROR: Reading line 3 in PLV file";
    return;
  }
  // A default that the line read above may replace: if it contains the marker, whose length is 20
  // characters, the text after it becomes the variable.
  set_text(pat.scattering_variable, plv_variable);
  set_text(pat.y_legend, "Intensity (arb.units)");
  const size_t sv = line.find("Scattering Variable:");
  if (sv != std::string::npos) set_text(pat.scattering_variable, korv::adjustl(line.substr(sv + 20)));
  if (korv::trimmed(pat.scattering_variable) == "Distance") set_text(pat.x_legend, "Distance (Pixels)");
  int npts = 0, npeaks = 0;
  if (!f.get(line)) {
    msg = "ERROR: Reading line 4 in PLV file containing npts";
    return;
  }
  if (line.find(':') == std::string::npos) {
    msg = "ERROR: Reading npts in PLV file, ':' is missing!";
    return;
  }
  if (!number_after_colon(line, npts)) {
    msg = "ERROR: Reading npts in PLV file";
    return;
  }
  // Cleared because a failed read leaves the string alone; the points line before it contains a
  // colon and would otherwise be taken for the peaks line.
  line.clear();
  f.get(line);
  if (line.find(':') == std::string::npos) {
    msg = "ERROR: Reading npeaks in PLV file, ':' is missing!";
    return;
  }
  if (!number_after_colon(line, npeaks)) {
    msg = "ERROR: Reading npeaks in PLV file";
    return;
  }
  // no point leaves no first and last x; a count no memory holds is refused
  if (npts < 1) {
    msg = with_line("ERROR: number of points in PLV file below 1", 4);
    return;
  }
  if (!korv::Count_Fits(npts, 50000000)) {
    msg = with_line("ERROR: number of points in PLV file beyond 50000000", 4);
    return;
  }
  // more peaks than points leave the peaks past the points at 0; a count
  // no memory holds is refused
  if (!korv::Count_Fits(std::max(npeaks, 0), 50000000)) {
    msg = with_line("ERROR: number of peaks in PLV file beyond 50000000", 5);
    return;
  }
  // The result is not tested, as a file that ends here fails on the first numeric line below
  // anyway.
  f.get(line);  // headings
  allocate_points(pat, npts, true, false);
  pat.conv(1) = pat.conv(2) = 1.0f;
  prf.nphases = 1;
  prf.nvk = Array1<int>(1);
  prf.n_excl = 0;
  allocate_reflections(prf, std::max(npeaks, 0));
  std::vector<double> v;
  for (int i = 1; i <= npts; ++i) {
    // A peak's line is read whole for its reflection text; a point's record
    // goes on to the next lines until it has its five values.
    bool ok = false;
    // The first npeaks lines carry a point and a peak together. Their text from the opening
    // parenthesis on is cut off before the numbers are read, and ten numbers must stand before it,
    // against five for a plain point.
    if (i <= npeaks) {
      v.clear();
      ok = f.get(line) && free_values(line.substr(0, line.find('(')), v, 10);
    } else if (by_line) {
      v.clear();
      ok = f.get(line) && free_values(line, v, 5);
    } else {
      ok = read_free(f, 5, v);
    }
    if (!ok) {
      msg = "ERROR: Reading numeric line #" + fmt_i(i, 6) + " in PLV file";
      return;
    }
    pat.x(i) = static_cast<float>(v[0]);
    pat.y(i) = static_cast<float>(v[1]);
    pat.ycalc(i) = static_cast<float>(v[2]);
    pat.background(i) = static_cast<float>(v[4]);
    // The bound is the size of the reflection arrays as well, so r indices past the peaks are
    // never written. The label takes the intensity, width and Eta from the last three of the ten
    // values.
    if (i <= npeaks) {
      prf.refl_pos(i) = static_cast<float>(v[5]);
      const size_t par = line.find('(');
      const std::string refl = par == std::string::npos ? std::string() : korv::fixed_text(line.substr(par), 60);
      set_label(prf.refl_label(i), " " + std::string(korv::trimmed(refl)) + " Int.:" +
                                       fmt_f(static_cast<float>(v[7]), 10, 1) + " Fwhm:" +
                                       fmt_f(static_cast<float>(v[8]), 8, 2) + " Eta:" +
                                       fmt_f(static_cast<float>(v[9]), 7, 3));
    }
  }
  pat.x_min = pat.x(1);
  pat.x_max = pat.x(npts);
  y_ranges_all(pat);
  failed = false;
}

// ---- pair-distribution layout --------------------------------------------

void read_pdf_layout(Prf_Lines& f, std::string_view prf_dir, Diffraction_Pattern& pat, Profile_Info_Type& prf,
                     std::string& msg, bool& failed, bool by_line) {
  std::vector<std::string> names;
  std::string line;
  for (;;) {
    if (!f.get(line)) {
      msg = with_line("ERROR: the file ends before its number of points", f.line_no());
      return;
    }
    if (line.find("Pairs") == std::string::npos) break;
    const size_t c = line.rfind(':');
    // Even an empty name is kept, because the place in this list becomes the phase number of the
    // file's distances.
    names.push_back(std::string(korv::trimmed(korv::adjustl(c == std::string::npos ? line : line.substr(c + 1)))));
  }
  int npts = 0;
  // The two returns without a text leave failed true and msg empty, so the caller's message is not
  // changed.
  if (line.find(':') == std::string::npos) return;
  if (!number_after_colon(line, npts)) {
    msg = with_line("ERROR: the number of points is not a number", f.line_no());
    return;
  }
  if (npts < 1 || !korv::Count_Fits(npts, 50000000)) return;
  allocate_points(pat, npts, false, true);
  f.get(line);
  f.get(line);
  std::vector<double> v;
  int n = 0;
  for (int i = 1; i <= npts; ++i) {
    // The first record that cannot be read ends the points without an error, and what came before
    // it is kept.
    if (by_line) {
      v.clear();
      if (!f.get(line) || !free_values(line, v, 4)) break;
    } else if (!read_free(f, 4, v)) {
      break;
    }
    pat.x(i) = static_cast<float>(v[0]);
    // Observed, sigma and calculated values are scaled by the same factor of 1000, so their
    // differences and ratios remain consistent.
    pat.y(i) = static_cast<float>(v[1]) * 1000.0f;
    pat.sigma(i) = static_cast<float>(v[2]) * 1000.0f;
    pat.ycalc(i) = static_cast<float>(v[3]) * 1000.0f;
    n = i;
  }
  // The arrays keep the announced size, but the loops over the pattern run to npts, so the unread
  // tail takes no part in the ranges.
  pat.npts = n;

  // The pairs files: the counts of the kinds, then per kind three lines and
  // one line per distance.
  struct Pair_Distance {
    float d;
    int file;
    std::string name;
    int mult;
  };
  std::vector<Pair_Distance> dist;
  // The count is the sum of the files' counts, whatever their distances
  // hold: the places of distances a file does not give stay at d = 0.
  long long nref_total = 0;
  for (size_t p = 0; p < names.size(); ++p) {
    if (names[p].empty()) continue;
    std::string path = names[p];
    // The name is tried as written first. Only a bare name, without a slash of either kind, is
    // then looked for in the folder of the profile file.
    if (!io::file_exists(path) && !prf_dir.empty() && path.find('/') == std::string::npos &&
        path.find('\\') == std::string::npos)
      path = std::string(prf_dir) + io::path_separator() + path;
    Prf_Lines pf;
    bool open_failed = false;
    if (!io::file_exists(path)) continue;
    load_lines(path, pf, open_failed);
    if (open_failed) continue;
    std::string l1, l2, l3;
    int nkinds = 0;
    if (!pf.get(l1) || !pf.get(l2) || !number_after_colon(l2, nkinds) || !pf.get(l3)) continue;
    std::vector<int> counts;
    bool ok = true;
    // All counts are read before any distance, so that a file with a bad count or too large a
    // total can be skipped before it has added anything.
    for (int kk = 0; kk < nkinds && ok; ++kk) {
      int cnt = 0;
      ok = pf.get(l1) && field_int(l1, 1, 8, "(i8)", cnt);
      counts.push_back(cnt);
    }
    if (!ok) continue;
    // a kind counted below 0 holds no distance; a file whose counts no
    // memory holds gives none
    long long file_total = 0;
    for (const int cnt : counts) file_total += std::max(cnt, 0);
    // Tested against the running total over all files. A refused file leaves the total as it was,
    // and a later smaller one can still be taken.
    if (!korv::Count_Fits(nref_total + file_total, 50000000)) continue;
    nref_total += file_total;
    for (int kk = 0; kk < nkinds && ok; ++kk) {
      std::string name_line;
      ok = pf.get(l1) && pf.get(name_line) && pf.get(l1);
      if (!ok) break;
      name_line = korv::adjustl(korv::fixed_text(name_line, 60));
      const std::string name = name_line.substr(0, name_line.find(' '));
      for (int j = 0; j < counts[static_cast<size_t>(kk)]; ++j) {
        v.clear();
        if (!pf.get(l1) || !free_values(l1, v, 4)) {
          // Distances already stored stay in the list, while the total still includes the
          // announced ones. The list can thus be shorter than nref but not longer, which keeps the
          // filling loop below within the arrays.
          ok = false;
          break;
        }
        int mult = 0;
        to_int(v[3], mult);
        dist.push_back({static_cast<float>(v[1]), static_cast<int>(p) + 1, name, mult});
      }
    }
  }
  const int nref = static_cast<int>(nref_total);
  allocate_reflections(prf, nref);
  // One phase per name in the heading, whether or not its file could be used, so the phase numbers
  // of the distances stay in range.
  prf.nphases = nref != 0 ? static_cast<int>(names.size()) : 1;
  prf.nvk = Array1<int>(prf.nphases);
  for (int r = 1; r <= static_cast<int>(dist.size()); ++r) {
    const Pair_Distance& pd = dist[static_cast<size_t>(r - 1)];
    prf.refl_pos(r) = pd.d;
    prf.refl_phase(r) = pd.file;
    set_label(prf.refl_label(r), " d=" + fmt_f(pd.d, 8, 4) + " " + pd.name + " mult=" + fmt_i(pd.mult, 4));
  }
  // With no readable point, failed stays true and the ranges are not computed, as they need at
  // least one value.
  if (n >= 1) {
    failed = false;
    float xmin = pat.x(1), xmax = pat.x(1);
    for (int i = 1; i <= n; ++i) {
      xmin = std::min(xmin, pat.x(i));
      xmax = std::max(xmax, pat.x(i));
    }
    pat.x_min = xmin;
    pat.x_max = xmax;
    y_ranges_all(pat);
    set_text(pat.scattering_variable, "Distance");
  }
}

}  // namespace

// Gives the amount to subtract from a position v. The angular terms use half of v: for v = 60,
// glb1 = 0.1, glb8 = 0 and glb9 = 0.2 the result is 0.1 + 0.2 x sin 30 = 0.2.
float PRF_Shift(float v, float glb1, float glb8, float glb9, bool tof_form) {
  if (tof_form) return glb1;
  const float h = 0.5f * v;
  return glb1 + glb8 * korv::cosd_sp(h) + glb9 * korv::sind_sp(h);
}

void Read_PRF_File(std::string_view file_name, Diffraction_Pattern& pat, Profile_Info_Type& prf, bool& failed,
                   std::string& message, const PRF_Read_Options& options) {
  pat = Diffraction_Pattern{};
  prf = Profile_Info_Type{};
  failed = true;
  std::string msg;
  // message is touched only when there is something to report, so after a good read it still holds
  // whatever the caller had in it. Success has to be judged by failed.
  auto finish = [&]() {
    if (!msg.empty()) {
      if (message.empty()) message = msg;
      else set_text(message, msg);
    }
  };
  const std::string name(korv::trimmed(file_name));
  if (!io::file_exists(name)) {
    msg = "ERROR 00: File not found";
    return finish();
  }
  Prf_Lines f;
  bool open_failed = false;
  const bool whole = load_lines(name, f, open_failed);
  if (open_failed) {
    msg = "Error open file";
    return finish();
  }
  const size_t sep = name.rfind(io::path_separator());
  std::string dir;
  // A separator in the first place, as in "/a.prf", does not count as a folder: file_dir stays
  // unset and file_name keeps the whole name.
  if (sep != std::string::npos && sep >= 1) {
    dir = name.substr(0, sep);
    set_text(prf.file_dir, dir);
    set_text(prf.file_name, name.substr(sep + 1));
  } else {
    set_text(prf.file_name, name);
  }
  set_text(prf.kind, "PRF");
  std::string line1, line2;
  if (!f.get(line1) || (!whole && f.rec.size() < 1)) {
    msg = "ERROR: Reading line 1";
    return finish();
  }
  if (line1.size() > 256) line1.resize(256);
  // Tested before leading blanks are removed, so the word must start in the first column, while
  // "Title:" below may be indented.
  if (line1.compare(0, 4, "IGOR") == 0) {
    msg = "ERROR: file type IGOR";
    return finish();
  }
  line1 = korv::adjustl(line1);
  if (line1.compare(0, 6, "Title:") == 0) line1 = line1.substr(6);
  set_text(pat.title, line1);
  const size_t t = line1.find("TEMP:");
  if (t != std::string::npos) {
    std::vector<double> v;
    // An unreadable temperature gives 0; without the "TEMP:" mark the field keeps its default.
    pat.t_sample = free_values(std::string_view(line1).substr(t + 5), v, 1) ? static_cast<float>(v[0]) : 0.0f;
  }
  if (!f.get(line2)) {
    msg = "ERROR: Reading line 2";
    return finish();
  }
  const size_t dot = name.rfind('.');
  if (dot != std::string::npos && name.compare(dot, 4, ".plv") == 0) line2 = "plvt";
  const std::string tag = line2.substr(0, 4);
  if (tag == "plvt")
    read_plv_layout(f, pat, prf, msg, failed, options.plv_variable, options.point_records_by_line);
  else if (tag == "3111")
    read_fixed_layout(f, pat, prf, msg, failed, options);
  else if (tag == " Sin")
    read_single_crystal(f, pat, prf, msg, failed);
  else if (tag == "# R ")
    read_pdf_layout(f, dir, pat, prf, msg, failed, options.point_records_by_line);
  else
    read_column_layout(f, line2, pat, prf, failed, msg, options);
  finish();
}

}  // namespace refine
