// korv_reflections_utilities, reflection-condition search.
//
// Each condition is tested on a probe set of reflections whose free indices
// run over -6..6: it holds when every probe that violates it is
// systematically absent (hkl_absenti).  The conditions are the integral,
// zonal and serial ones of International Tables A (2005), section 2.2.13.
#include "korv_reflections_utilities_search.h"

#include <vector>

#include "korv_io_format.h"
#include "korv_io_units.h"
#include "korv_reflections_utilities_records.h"
#include "korv_reflections_utilities_symmetry.h"
#include "korv_string_utilities.h"
#include "korv_text.h"

namespace korv {

namespace {

// Finds which reflection conditions a space group obeys and reports them as numbered lines of
// text. Each of the three condition functions tries its candidates with the probe templates,
// collects the numbers that hold in ascending order and hands them to write_block, which looks up
// the text by number. These numbers are the link between the tests and this table, so a line moved
// here changes what a test reports. The text table has to be filled before a block is written; the
// two search_extinctions functions see to that and then run the integral, glide plane and screw
// axis searches in turn. One writes to a given unit, the other returns the lines in an array.
constexpr const char* const table_source[Num_Ref_Conditions] = {
    "(h k l)    h+k=2n : xy0 centred face (C)",  // 1
    "(h k l)    k+l=2n : 0yz centred face (A)",  // 2
    "(h k l)    h+l=2n : x0z centred face (B)",  // 3
    "(h k l)  h+k+l=2n : body centred (I)",  // 4
    "(h k l)  h,k,l same parity: all-face centred (F)",  // 5
    "(h k l) -h+k+l=3n : rhombohedrally centred (R)",  // 6
    "(  0  k  l)     k=2n : (100) glide plane with b/2 translation (b)",  // 7
    "(  0  k  l)     l=2n : (100) glide plane with c/2 translation (c)",  // 8
    "(  0  k  l)   k+l=2n : (100) glide plane with b/2 + c/2 translations (n)",  // 9
    "(  0  k  l)   k+l=4n : (100) glide plane with b/4 +- c/4 translations (d)",  // 10
    "(  h  0  l)     h=2n : (010) glide plane with a/2 translation (a)",  // 11
    "(  h  0  l)     l=2n : (010) glide plane with c/2 translation (c)",  // 12
    "(  h  0  l)   l+h=2n : (010) glide plane with c/2 + a/2 translations (n)",  // 13
    "(  h  0  l)   l+h=4n : (010) glide plane with c/4 +- a/4 translations (d)",  // 14
    "(  h  k  0)     h=2n : (001) glide plane with a/2 translation (a)",  // 15
    "(  h  k  0)     k=2n : (001) glide plane with b/2 translation (b)",  // 16
    "(  h  k  0)   h+k=2n : (001) glide plane with a/2 + b/2 translations (n)",  // 17
    "(  h  k  0)   h+k=4n : (001) glide plane with a/4 +- b/4 translations (d)",  // 18
    "(  h  -h   0 l) l=2n : (11-20) glide plane with c/2 translation (c)",  // 19
    "(  0   k  -k l) l=2n : (-2110) glide plane with c/2 translation (c)",  // 20
    "( -h   0   h l) l=2n : (1-210) glide plane with c/2 translation (c)",  // 21
    "(  h   h -2h l) l=2n : (1-100) glide plane with c/2 translation (c)",  // 22
    "(-2h   h   h l) l=2n : (01-10) glide plane with c/2 translation (c)",  // 23
    "(  h -2h   h l) l=2n : (-1010) glide plane with c/2 translation (c)",  // 24
    "(  h  h  l)     l=2n : (1-10) glide plane with c/2 translation (c,n)",  // 25
    "(  h  k  k)     h=2n : (01-1) glide plane with a/2 translation (a,n)",  // 26
    "(  h  k  h)     k=2n : (-101) glide plane with b/2 translation (b,n)",  // 27
    "(  h  h  l)     l=2n : (1-10) glide plane with c/2 translation (c,n)",  // 28
    "(  h  h  l)  2h+l=4n : (1-10) glide plane with a/4 +- b/4 +- c/4 translation (d)",  // 29
    "(  h -h  l)     l=2n : (110)  glide plane with c/2 translation (c,n)",  // 30
    "(  h -h  l)  2h+l=4n : (110)  glide plane with a/4 +- b/4 +- c/4 translation (d)",  // 31
    "(  h  k  k)     h=2n : (01-1) glide plane with a/2 translation (a,n)",  // 32
    "(  h  k  k)  2k+h=4n : (01-1) glide plane with +-a/4 + b/4 +- c/4 translation(d)",  // 33
    "(  h  k -k)     h=2n : (011)  glide plane with a/2 translation (a,n)",  // 34
    "(  h  k -k)  2k+h=4n : (011)  glide plane with +-a/4 + b/4 +- c/4 translation(d)",  // 35
    "(  h  k  h)     k=2n : (-101) glide plane with b/2 translation (b,n)",  // 36
    "(  h  k  h)  2h+k=4n : (-101) glide plane with +-a/4 +- b/4 + c/4 translation(d)",  // 37
    "( -h  k  h)     k=2n : (101)  glide plane with b/2 translation (b,n)",  // 38
    "( -h  k  h)  2h+k=4n : (101)  glide plane with +-a/4 +- b/4 + c/4 translation(d)",  // 39
    "(h 0 0)      h=2n : screw axis // [100] with  a/2 translation (21)",  // 40
    "(h 0 0)      h=2n : screw axis // [100] with 2a/4 translation (42)",  // 41
    "(h 0 0)      h=4n : screw axis // [100] with  a/4 translation (41)",  // 42
    "(h 0 0)      h=4n : screw axis // [100] with 3a/4 translation (43)",  // 43
    "(0 k 0)      k=2n : screw axis // [010] with  b/2 translation (21)",  // 44
    "(0 k 0)      k=2n : screw axis // [010] with 2b/4 translation (42)",  // 45
    "(0 k 0)      k=4n : screw axis // [010] with  b/4 translation (41)",  // 46
    "(0 k 0)      k=4n : screw axis // [010] with 3b/4 translation (43)",  // 47
    "(0 0 l)      l=2n : screw axis // [00l] with  c/2 translation (21)",  // 48
    "(0 0 l)      l=2n : screw axis // [00l] with 2c/4 translation (42)",  // 49
    "(0 0 l)      l=4n : screw axis // [00l] with  c/4 translation (41)",  // 50
    "(0 0 l)      l=4n : screw axis // [00l] with 3c/4 translation (43)",  // 51
    "(0 0 0 l)    l=2n : screw axis // [00l] axis with 3c/6 translation (63)",  // 52
    "(0 0 0 l)    l=3n : screw axis // [00l] axis with  c/3 translation (31)",  // 53
    "(0 0 0 l)    l=3n : screw axis // [00l] axis with 2c/3 translation (32)",  // 54
    "(0 0 0 l)    l=3n : screw axis // [00l] axis with 2c/6 translation (62)",  // 55
    "(0 0 0 l)    l=3n : screw axis // [00l] axis with 4c/6 translation (64)",  // 56
    "(0 0 0 l)    l=6n : screw axis // [00l] axis with  c/6 translation (61)",  // 57
    "(0 0 0 l)    l=6n : screw axis // [00l] axis with 5c/6 translation (65)",  // 58
};

// Starts as blank texts of full length, so a lookup made before init_ref_cond still gives a string
// of the usual length.
Vec<std::string, Num_Ref_Conditions> ref_cond_table = [] {
  Vec<std::string, Num_Ref_Conditions> t;
  for (auto& s : t.e) s = blank_text(Ref_Condition_Length);
  return t;
}();
// Set by ensure_table alone. After a direct call of init_ref_cond it is still false, and the next
// ensure_table writes the same texts again.
bool ref_cond_filled = false;

// The range has to reach past the largest modulus tested, 6, or nearly so: with l = 6n the values
// -6, 0 and 6 meet the condition and the other ten violate it.
constexpr int probe_limit = 6;

// Compared with zero because the remainder takes the sign of x: -3 % 2 is -1, so a test for 1
// would miss negative odd indices.
bool odd(int x) { return x % 2 != 0; }
bool not_multiple(int x, int m) { return x % m != 0; }

// Two free indices a, b: the condition holds when every violating probe is absent.
template <class Make, class Violates>
bool probe2(const Space_Group_Type& SpG, Make make, Violates violates) {
  // n counts the violating probes among the 13 x 13 pairs and a_count those of them that are
  // absent; equality means no violator is present. The pair (0, 0) meets every condition used
  // here, so (0,0,0) is never passed to hkl_absenti. A condition without violators would count as
  // holding.
  int n = 0, a_count = 0;
  for (int a = -probe_limit; a <= probe_limit; ++a)
    for (int b = -probe_limit; b <= probe_limit; ++b) {
      if (!violates(a, b)) continue;
      ++n;
      if (hkl_absenti(make(a, b), SpG)) ++a_count;
    }
  return a_count == n;
}

// One free index.
template <class Make, class Violates>
bool probe1(const Space_Group_Type& SpG, Make make, Violates violates) {
  // Same count along a line of 13 probes. For 4n the values -4, 0 and 4 are skipped and the other
  // ten must all be absent.
  int n = 0, a_count = 0;
  for (int a = -probe_limit; a <= probe_limit; ++a) {
    if (!violates(a)) continue;
    ++n;
    if (hkl_absenti(make(a), SpG)) ++a_count;
  }
  return a_count == n;
}

// All (h, k, l).
template <class Violates>
bool probe3(const Space_Group_Type& SpG, Violates violates) {
  // The same count over 13^3 = 2197 index triples, less those that meet the condition.
  int n = 0, a_count = 0;
  for (int h = -probe_limit; h <= probe_limit; ++h)
    for (int k = -probe_limit; k <= probe_limit; ++k)
      for (int l = -probe_limit; l <= probe_limit; ++l) {
        if (!violates(h, k, l)) continue;
        ++n;
        if (hkl_absenti(Vec3i{{h, k, l}}, SpG)) ++a_count;
      }
  return a_count == n;
}

// Which families of conditions are worth testing for a group. The first four follow the crystal
// system, hexfam the lattice symbol; a group of another system leaves all five false and gets just
// the ungated tests.
struct Gates {
  bool mono, tetra, ortho, cubic, hexfam;
};

Gates gates_of(const Space_Group_Type& SpG) {
  // The name is brought to 12 characters, the length of "Orthorhombic", which is therefore
  // compared whole; the shorter names are compared by their leading characters. Case matters
  // throughout.
  const std::string cs = fixed_text(SpG.Crystal_System, 12);
  Gates g{};
  g.mono = cs.compare(0, 10, "Monoclinic") == 0;
  g.tetra = cs.compare(0, 10, "Tetragonal") == 0;
  g.ortho = cs == "Orthorhombic";
  g.cubic = cs.compare(0, 5, "Cubic") == 0;
  g.hexfam = !SpG.Lattice_Symbol.empty() && SpG.Lattice_Symbol[0] == 'h';
  return g;
}

// Free-format record of a text: one blank before it.
void write_free(int iunit, std::string_view text) { io::write_line(iunit, " " + std::string(text)); }

// The block: header, the conditions that hold (ascending), or the closing line.
void write_block(std::optional<int> iunit, std::string_view title, int dashes, const std::vector<int>& held,
                 std::string_view closing) {
  if (!iunit) return;
  write_free(*iunit, " ");
  write_free(*iunit, title);
  write_free(*iunit, std::string(static_cast<size_t>(dashes), '-'));
  write_free(*iunit, " ");
  for (int n : held) io::write_line(*iunit, "     #" + io::fmt("(i2)", n) + ": " + ref_cond_table(n));
  if (held.empty()) write_free(*iunit, closing);
}

// Must run before write_block reads the texts. The three condition functions do not call it
// themselves, so code that calls one directly has to fill the table first with init_ref_cond.
void ensure_table() {
  if (!ref_cond_filled) {
    init_ref_cond();
    ref_cond_filled = true;
  }
}

}  // namespace

std::string ref_condition_text(int n) {
  // A number outside the table gives blanks of the same length as a real entry. The table is not
  // filled from here, so an entry is blank too until init_ref_cond has run.
  if (n < 1 || n > Num_Ref_Conditions) return blank_text(Ref_Condition_Length);
  return ref_cond_table(n);
}

void init_ref_cond() {
  for (int n = 1; n <= Num_Ref_Conditions; ++n)
    ref_cond_table(n) = fixed_text(table_source[n - 1], Ref_Condition_Length);
}

void integral_conditions(const Space_Group_Type& SpG, std::optional<int> iunit) {
  std::vector<int> held;
  if (probe3(SpG, [](int h, int k, int) { return odd(h + k); })) held.push_back(1);
  if (probe3(SpG, [](int, int k, int l) { return odd(k + l); })) held.push_back(2);
  if (probe3(SpG, [](int h, int, int l) { return odd(h + l); })) held.push_back(3);
  if (probe3(SpG, [](int h, int k, int l) { return odd(h + k + l); })) held.push_back(4);
  // Violated unless all three parities agree: (1,1,3) and (2,0,4) meet the condition, (1,2,3) does
  // not.
  if (probe3(SpG, [](int h, int k, int l) { return !(odd(h) == odd(k) && odd(k) == odd(l)); })) held.push_back(5);
  if (probe3(SpG, [](int h, int k, int l) { return not_multiple(-h + k + l, 3); })) held.push_back(6);
  write_block(iunit, " >>> Integral reflections conditions for centred lattices:", 58, held,
              "     =====>>> no general reflection condition");
}

void glide_planes_conditions(const Space_Group_Type& SpG, std::optional<int> iunit) {
  const Gates g = gates_of(SpG);
  // The gates are nested: oc and tc are both contained in mtoc, so a group tested for a 4n
  // condition on an axial plane is also tested for the 2n ones.
  const bool mtoc = g.mono || g.tetra || g.ortho || g.cubic;
  const bool oc = g.ortho || g.cubic;
  const bool tc = g.tetra || g.cubic;
  std::vector<int> held;
  // The gate is checked first, which spares the 169 probes when it is closed. Numbers are appended
  // in call order, so the calls below must stay ascending for the report to be so.
  auto test = [&](int n, bool gate, auto make, auto violates) {
    if (gate && probe2(SpG, make, violates)) held.push_back(n);
  };
  // Patterns of the probe sets, in the free indices (a, b).
  auto p0kl = [](int a, int b) { return Vec3i{{0, a, b}}; };
  auto ph0l = [](int a, int b) { return Vec3i{{a, 0, b}}; };
  auto phk0 = [](int a, int b) { return Vec3i{{a, b, 0}}; };
  // The hexagonal conditions are written with four indices, the third being -(h+k). It is dropped
  // here, so (h -h 0 l) is probed as (h, -h, l).
  auto phml = [](int a, int b) { return Vec3i{{a, -a, b}}; };  // (h, -h, l)
  auto pm0l = [](int a, int b) { return Vec3i{{-a, 0, b}}; };  // (-h, 0, l)
  auto phhl = [](int a, int b) { return Vec3i{{a, a, b}}; };   // (h, h, l)
  // The doubled index runs to 12 in size, beyond probe_limit, which bounds the free indices and
  // not the resulting hkl.
  auto p2hl = [](int a, int b) { return Vec3i{{-2 * a, a, b}}; };  // (-2h, h, l)
  auto ph2l = [](int a, int b) { return Vec3i{{a, -2 * a, b}}; };  // (h, -2h, l)
  auto phkk = [](int a, int b) { return Vec3i{{a, b, b}}; };   // (h, k, k)
  auto phkh = [](int a, int b) { return Vec3i{{a, b, a}}; };   // (h, k, h)
  auto phkm = [](int a, int b) { return Vec3i{{a, b, -b}}; };  // (h, k, -k)
  auto pmkh = [](int a, int b) { return Vec3i{{-a, b, a}}; };  // (-h, k, h)
  auto first_odd = [](int a, int) { return odd(a); };
  auto second_odd = [](int, int b) { return odd(b); };
  auto sum_odd = [](int a, int b) { return odd(a + b); };
  auto sum_not4 = [](int a, int b) { return not_multiple(a + b, 4); };
  // For (h, h, l), (1,1,2) gives 2 + 2 = 4 and meets the condition, while (1,1,4) gives 6 and must
  // be absent.
  auto twice_first_not4 = [](int a, int b) { return not_multiple(2 * a + b, 4); };  // 2h+l, 2h+k
  // Here the repeated index is the second free one: for (h, k, k) the sum is h + 2k, so (2,1,1)
  // meets the condition with 4.
  auto twice_second_not4 = [](int a, int b) { return not_multiple(a + 2 * b, 4); };  // h+2k

  test(7, mtoc, p0kl, first_odd);
  test(8, mtoc, p0kl, second_odd);
  test(9, mtoc, p0kl, sum_odd);
  test(10, oc, p0kl, sum_not4);
  test(11, mtoc, ph0l, first_odd);
  test(12, mtoc, ph0l, second_odd);
  test(13, mtoc, ph0l, sum_odd);
  test(14, oc, ph0l, sum_not4);
  test(15, mtoc, phk0, first_odd);
  test(16, mtoc, phk0, second_odd);
  test(17, mtoc, phk0, sum_odd);
  test(18, oc, phk0, sum_not4);
  // In these six patterns b is l, so the same violation test, l odd, serves each of the planes.
  test(19, g.hexfam, phml, second_odd);
  test(20, g.hexfam, p0kl, second_odd);
  test(21, g.hexfam, pm0l, second_odd);
  test(22, g.hexfam, phhl, second_odd);
  test(23, g.hexfam, p2hl, second_odd);
  test(24, g.hexfam, ph2l, second_odd);
  test(25, true, phhl, second_odd);
  test(26, true, phkk, first_odd);
  test(27, true, phkh, second_odd);
  test(28, tc, phhl, second_odd);
  test(29, tc, phhl, twice_first_not4);
  test(30, tc, phml, second_odd);
  test(31, tc, phml, twice_first_not4);
  test(32, g.cubic, phkk, first_odd);
  test(33, g.cubic, phkk, twice_second_not4);
  test(34, g.cubic, phkm, first_odd);
  test(35, g.cubic, phkm, twice_second_not4);
  test(36, g.cubic, phkh, second_odd);
  test(37, g.cubic, phkh, twice_first_not4);
  test(38, g.cubic, pmkh, second_odd);
  test(39, g.cubic, pmkh, twice_first_not4);
  write_block(iunit, " >>> Zonal reflections conditions for glide planes:", 51, held,
              "     =====>>> no zonal reflection condition");
}

void screw_axis_conditions(const Space_Group_Type& SpG, std::optional<int> iunit) {
  const Gates g = gates_of(SpG);
  const bool motc = g.mono || g.ortho || g.tetra || g.cubic;
  const bool tc = g.tetra || g.cubic;
  std::vector<int> held;
  auto ph00 = [](int a) { return Vec3i{{a, 0, 0}}; };
  auto p0k0 = [](int a) { return Vec3i{{0, a, 0}}; };
  auto p00l = [](int a) { return Vec3i{{0, 0, a}}; };
  auto is_odd = [](int a) { return odd(a); };
  auto not4 = [](int a) { return not_multiple(a, 4); };
  auto not3 = [](int a) { return not_multiple(a, 3); };
  auto not6 = [](int a) { return not_multiple(a, 6); };
  // Lines n (and n2 when given) when the gate is open and the condition holds.
  auto test = [&](int n, int n2, bool gate, auto make, auto violates) {
    if (!gate || !probe1(SpG, make, violates)) return false;
    held.push_back(n);
    if (n2 > 0) held.push_back(n2);
    return true;
  };
  test(40, 0, motc, ph00, is_odd);
  test(41, 0, g.cubic, ph00, is_odd);
  test(42, 43, g.cubic, ph00, not4);
  test(44, 0, motc, p0k0, is_odd);
  test(45, 0, g.cubic, p0k0, is_odd);
  test(46, 47, g.cubic, p0k0, not4);
  test(48, 0, g.mono || g.ortho || g.cubic, p00l, is_odd);
  test(49, 0, tc, p00l, is_odd);
  test(50, 51, tc, p00l, not4);
  test(52, 0, g.hexfam, p00l, is_odd);
  const bool thirds = test(53, 54, g.hexfam, p00l, not3);
  if (g.hexfam && fixed_text(SpG.Laue_Class, 3) == "6/m") {
    if (thirds) {
      held.push_back(55);
      held.push_back(56);
    }
    test(57, 58, true, p00l, not6);
  }
  write_block(iunit, " >>> Serial reflections conditions for screw axes:", 51, held,
              "     =====>>> no serial reflection condition");
}

// Writes the three blocks to a unit that the caller has opened and keeps; the table is filled
// first because write_block reads it.
void search_extinctions_iunit(const Space_Group_Type& SpG, int iunit) {
  ensure_table();
  integral_conditions(SpG, iunit);
  glide_planes_conditions(SpG, iunit);
  screw_axis_conditions(SpG, iunit);
}

void search_extinctions_file(const Space_Group_Type& SpG, int& nlines, Array1<std::string>& filevar) {
  // The error pair is only set here, never cleared: a flag left by write_asu
  // stays until init_err_refl.
  for (int i = 1; i <= filevar.size(); ++i) filevar(i) = blank_text(filevar(i).size());
  // Cleared along with the array before anything can fail, so an early return leaves blank lines
  // and a count of zero.
  nlines = 0;
  ensure_table();

  // The report is written to an in-memory unit and read back as lines.
  int lun = -1;
  get_logunit(lun);
  // Both a missing unit number and a failed open end the search here, before any condition is
  // tested.
  if (lun < 0 || io::open_unit_memory(lun) != io::io_ok) {
    set_error(Refl_Error_Flag, Refl_Error_Message, " => search_extinctions_file: no free unit for the report");
    return;
  }
  integral_conditions(SpG, lun);
  glide_planes_conditions(SpG, lun);
  screw_axis_conditions(SpG, lun);
  // The text is copied before the unit is closed; the line views taken below point into this copy,
  // which outlives the loop.
  const std::string report = io::memory_contents(lun);
  io::close_unit(lun);

  int total = 0;
  size_t start = 0;
  // A newline at the very end does not add an empty line, since start then equals the size; a last
  // line without a newline is still taken.
  while (start < report.size()) {
    size_t end = report.find('\n', start);
    if (end == std::string::npos) end = report.size();
    std::string_view line(report.data() + start, end - start);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    // total counts every line of the report, nlines just those stored. With 40 lines and room for
    // 30 the first 30 are kept, nlines is 30 and the error pair reports both numbers.
    ++total;
    if (total <= filevar.size()) {
      set_text(filevar(total), line);
      nlines = total;
    }
    start = end + 1;
  }
  if (total > filevar.size())
    set_error(Refl_Error_Flag, Refl_Error_Message,
              " => search_extinctions_file: " + std::to_string(total) + " report lines, room for " +
                  std::to_string(filevar.size()));
}

}  // namespace korv
