// symmodes, site analysis, Seitz symbols and text scans.
#include "symmodes_sites.h"
#include "symmodes_text.h"

#include <array>
#include <cmath>
#include <cstdio>

#include "korv_crystallographic_symmetry_algebra.h"
#include "korv_crystallographic_symmetry_optext.h"
#include "korv_crystallographic_symmetry_symel.h"
#include "korv_io_units.h"
#include "korv_string_utilities_fractions.h"

namespace symmodes {

namespace {

using text::trim;
using text::rtrim;
using text::fixed;
using text::no_blanks;

// The library routine writes into a blank 40-character buffer, so the padding is trimmed here
// before the text is joined to others.
std::string vec_text(const korv::Vec3f& v) {
  std::string t(40, ' ');
  korv::frac_trans_1dig(v, t);
  return trim(t);
}

std::string xyz_text(const korv::Mat3i& r, const korv::Vec3f& t) {
  std::string s(60, ' ');
  korv::get_symsymbi(r, t, s);
  return s;
}

std::string pos3(const korv::Vec3f& x) {
  char b[64];
  std::snprintf(b, sizeof b, "%8.4f%8.4f%8.4f", x(1), x(2), x(3));
  return b;
}

}  // namespace

// Walks the operators in table order, applies each to atom 1 and gives it to the first still
// unmatched atom that the image reaches. In P 21/c, -x,y+1/2,-z+1/2 takes (0.1,0.2,0.3) to
// (-0.1,0.7,0.2); an atom stored at (0.9,0.7,0.2) then gets the shift (1,0,0). On failure the
// texts of the atoms already matched stay in the tables.
bool Site_Operators(int lun, int site, std::string* report) {
  const auto s = static_cast<size_t>(site);
  const int N = sites.Site_Natoms[s];
  const korv::Vec3f x0 = sites.Site_Atom_Positions[s][1];
  std::array<bool, Max_Site_Atoms + 1> matched{};
  int m = 0;
  for (int d = 1; d <= group.Num_Group_Ops && m < N; ++d) {
    const korv::Mat3i& R = group.Group_Rot[static_cast<size_t>(d)];
    const korv::Vec3f& t = group.Group_Trans[static_cast<size_t>(d)];
    korv::Vec3f image{};
    for (int i = 1; i <= 3; ++i) {
      image(i) = t(i);
      for (int j = 1; j <= 3; ++j) image(i) += static_cast<float>(R(i, j)) * x0(j);
    }
    for (int a = 1; a <= N; ++a) {
      if (matched[static_cast<size_t>(a)]) continue;
      korv::Vec3f v{};
      // The difference is atom minus image, so R x0 + t + v is exactly the stored position; the
      // texts below rely on this sign.
      for (int i = 1; i <= 3; ++i) v(i) = sites.Site_Atom_Positions[s][static_cast<size_t>(a)](i) - image(i);
      if (!korv::lattice_trans(v, job.Lattice_Letter)) continue;
      matched[static_cast<size_t>(a)] = true;
      ++m;
      sites.Site_Atom_Operators[s][static_cast<size_t>(a)] =
          fixed("(" + trim(group.Group_Op_Texts[static_cast<size_t>(d)]) + ")" + " + " + vec_text(v), 60);
      // The shift is folded into the translation, so -x,y+1/2,-z+1/2 with (1,0,0) is stored as
      // -x+1,y+1/2,-z+1/2.
      korv::Vec3f tv{};
      for (int i = 1; i <= 3; ++i) tv(i) = t(i) + v(i);
      sites.Site_Atom_Symops[s][static_cast<size_t>(a)] = no_blanks(xyz_text(R, tv));
      // An operator serves one atom only; a second atom on the same image has to be reached by a
      // later operator.
      break;
    }
  }
  if (m == N) return true;
  // The report goes to the listing and, line by line, to report.
  auto put = [&](const std::string& l) {
    korv::io::write_line(lun, l);
    // Lines are appended, so text the caller already holds in report is kept.
    if (report) *report += l + "\n";
  };
  put("");
  put("");
  char b[64];
  std::snprintf(b, sizeof b, "%2d", site);
  put(std::string(" Fatal error: analysis for site ") + b);
  for (int a = 1; a <= N; ++a)
    if (!matched[static_cast<size_t>(a)])
      put(" => The atom at (" + pos3(sites.Site_Atom_Positions[s][static_cast<size_t>(a)]) +
          ") does not belong to the same sublattice as that of (" + pos3(x0) + ")");
  return false;
}

// Tries the atoms in order and stops at the first match. The outputs are written before each test,
// which is why a failed search leaves the last atom's values in them; a site without atoms gives
// atom 0 and an untouched shift.
bool Returning_Vector(int lun, int screen, int site, const korv::Vec3f& x, int& atom, korv::Vec3f& shift) {
  const auto s = static_cast<size_t>(site);
  atom = 0;
  for (int a = 1; a <= sites.Site_Natoms[s]; ++a) {
    atom = a;
    for (int i = 1; i <= 3; ++i) shift(i) = sites.Site_Atom_Positions[s][static_cast<size_t>(a)](i) - x(i);
    if (korv::lattice_trans(shift, job.Lattice_Letter)) return true;
  }
  const std::string warning = " => Warning! no returning vector found for atom at: " + pos3(x);
  korv::io::write_line(screen, warning);
  korv::io::write_line(lun, warning);
  korv::io::write_line(lun, " subsequent calculations are wrong!!!");
  korv::io::write_line(lun, " => Check the list of atoms in your input file!");
  return false;
}

void Seitz_Symbol(std::string_view op_text, std::string& seitz, const std::string* label, std::string* element) {
  // Parallel to letters below: the index of a fraction picks its letter, so both must keep the
  // same order and length.
  static constexpr std::array<const char*, 11> fractions = {"1/2", "1/3", "2/3", "1/4", "3/4", "1/6",
                                                            "5/6", "1/8", "3/8", "5/8", "7/8"};
  static constexpr char letters[] = "pqrstuvwxyz";
  std::string e(40, ' ');
  korv::symmetry_symbol_xyz(op_text, e);
  // Padding to 40 keeps e[0] and the substrings below in range even for a blank symbol.
  e = fixed(trim(e), 40);
  if (element != nullptr) *element = e;
  // Always three characters, "-1 " or " 2 ", which puts the bar at index 4 of the unlabelled
  // symbol.
  const std::string r = e[0] == '-' ? e.substr(0, 3) : " " + e.substr(0, 2);
  std::array<std::string, 3> tp = {" 0", " 0", " 0"};
  const std::string op(op_text);
  const size_t c1 = op.find(','), c2 = op.rfind(',');
  if (c1 != std::string::npos && c2 != c1) {
    const std::array<std::string, 3> comp = {fixed(op.substr(0, c1), 12), fixed(op.substr(c1 + 1, c2 - c1 - 1), 12),
                                             fixed(op.substr(c2 + 1), 12)};
    for (size_t i = 0; i < 3; ++i) {
      const size_t sl = comp[i].find('/');
      // The four characters taken next start two before the slash; with fewer in front of it the
      // unsigned index would wrap round.
      if (sl == std::string::npos || sl < 2) continue;
      // Sign, numerator, slash and denominator: "z-1/4" gives "-1/4", which becomes "-s".
      const std::string four = comp[i].substr(sl - 2, 4);
      const std::string frac = four.substr(1, 3);
      for (size_t f = 0; f < fractions.size(); ++f)
        if (frac == fractions[f]) tp[i] = std::string(1, four[0] == '+' ? ' ' : four[0]) + letters[f];
    }
  }
  seitz = "{" + r + "|" + tp[0] + tp[1] + tp[2] + "}";
  if (label == nullptr) return;
  // Blanks go first, so the bar is located in the same text that supplies the translation part at
  // the end. "SYMM_K( 2) -> -x,y,-z" with -x,y+1/2,-z ends as "{SYMM_K_2|0p0}".
  seitz = no_blanks(seitz);
  const size_t o = seitz.find('|');
  std::string l = *label;
  const size_t arrow = l.find("->");
  if (arrow != std::string::npos) l = l.substr(0, arrow);
  l = fixed(trim(l), 40);
  const size_t paren = l.find('(');
  if (paren != std::string::npos) {
    l[paren] = '_';
    const size_t close = l.find(')');
    if (close != std::string::npos) l[close] = ' ';
    for (int n = 0; n < 2; ++n) {
      const size_t comma = l.find(',');
      if (comma != std::string::npos) l[comma] = ' ';
    }
  }
  seitz = "{" + no_blanks(l) + (o == std::string::npos ? std::string("}") : seitz.substr(o));
}

// Starts from the plain join, which stands whenever the pattern is missing or the vectors are
// unrelated. The first dot opens the real vector, the last dot the imaginary one, and the first
// "i" separates them. "c:1.1,0,-1)" and "+i.1,0,-1)" become "c: (1+i.).(1,0,-1)".
void Merge_Coefficient_Text(std::string_view first, std::string_view second, std::string& out) {
  out = trim(first) + trim(second);
  const size_t p1 = out.find('.'), p2 = out.rfind('.'), pi = out.find('i');
  // The distance of three from dot to "i" keeps the unsigned length of A below from going
  // negative.
  if (p1 == std::string::npos || p2 == p1 || pi == std::string::npos || pi < p1 + 3) return;
  const size_t L = out.find_last_not_of(' ');
  if (p2 + 1 > L) return;
  // Vector texts after the two dots: A ends before the sign of "i", B
  // before the closing character.
  const std::string A = fixed(out.substr(p1 + 1, pi - 2 - (p1 + 1)), first.size());
  // Both vectors are brought to the same width, so that the comparisons depend on their contents
  // and not on trailing blanks.
  const std::string B = fixed(out.substr(p2 + 1, L - (p2 + 1)), first.size());
  // Blanks both vectors and their dots out of the join, leaving the factors, then brackets these
  // after the colon and appends the vector once.
  auto common = [&](const std::string& vec, bool opposite) {
    std::string t = out;
    for (size_t i = p1 + 1; i <= pi - 2; ++i) t[i] = ' ';
    for (size_t i = p2 + 1; i < L; ++i) t[i] = ' ';
    t[p1] = ' ';
    t[p2] = ' ';
    if (opposite) t[pi - 1] = '-';
    t = no_blanks(t);
    const size_t colon = t.find(':');
    if (colon != std::string::npos) t.insert(colon + 1, " (");
    const size_t ii = t.find('i');
    if (ii != std::string::npos) t.insert(ii + 1, ".");
    out = t + ".(" + rtrim(vec) + ")";
  };
  if (A == B) {
    common(A, false);
    return;
  }
  // -B: the sign of each component turned round.
  std::string mb = B;
  // Drops a minus or inserts one, but leaves a component starting with "0" alone, since "-0" would
  // not match the "0" in A.
  auto flip_at = [&](size_t pos) {
    if (pos >= mb.size()) return;
    if (mb[pos] == '-') mb[pos] = ' ';
    else if (mb[pos] != '0') mb.insert(pos, "-");
  };
  // Components are turned from right to left: an inserted "-" moves only the text behind it, so
  // the comma positions found here stay valid. "-1,0,1" becomes "1,0,-1".
  const size_t last_comma = mb.rfind(','), first_comma = mb.find(',');
  if (last_comma != std::string::npos) flip_at(last_comma + 1);
  if (first_comma != std::string::npos && first_comma != last_comma) flip_at(first_comma + 1);
  flip_at(0);
  mb = fixed(no_blanks(mb), first.size());
  if (A == mb) common(A, true);
}

void Substring_Positions(std::string_view text, std::string_view sub, int& count, std::vector<int>* positions) {
  count = 0;
  if (positions != nullptr) positions->clear();
  const std::string t = rtrim(text), s = rtrim(sub);
  // A blank sub would otherwise match at every position; count and positions are already cleared
  // by now.
  if (s.empty() || s.size() > t.size()) return;
  for (size_t i = 0; i + s.size() <= t.size(); ++i)
    if (t.compare(i, s.size(), s) == 0) {
      ++count;
      // One is added for 1-based positions, so a caller indexing the string must subtract it
      // again.
      if (positions != nullptr) positions->push_back(static_cast<int>(i) + 1);
    }
}

// Every sign counts, leading ones as well as those before fractions: "-x+1/2,y,-z" gives 1, 3 and
// 10.
void Sign_Positions(std::string_view text, int& count, std::vector<int>& positions) {
  count = 0;
  positions.clear();
  const std::string t = rtrim(text);
  for (size_t i = 0; i < t.size(); ++i)
    if (t[i] == '+' || t[i] == '-') {
      ++count;
      positions.push_back(static_cast<int>(i) + 1);
    }
}

}  // namespace symmodes
