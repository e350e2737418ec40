/*
 * Reads chemical formulas into element symbols and counts, and derives a formula and densities
 * from an atom list. Read_Chemical_Formula cuts the text at parentheses, hands each element piece
 * to Read_Element_Counts and applies a number that follows a group to the last piece read. In the
 * other direction, atoms contribute occupancy times the multiplicity m. Formula readers return
 * false on bad input and leave the reason in set_pdf_error.
 */
#include "pdf_composition.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>

#include "korv_chemical_tables.h"
#include "korv_io_format.h"
#include "korv_text.h"
#include "pdf_pattern.h"
#include "pdf_text.h"

namespace pdf {

namespace {

// The cast to unsigned char is needed because isdigit is undefined for negative char values.
bool Is_Number_Char(char c) { return std::isdigit(static_cast<unsigned char>(c)) || c == '.'; }

// Reads the number, then runs strtod over the same text to see that nothing is left. "1.2.3" fails
// this way, as strtod stops at the second point; v is written on success alone.
bool Read_Number(std::string_view text, float& v) {
  double d = 0;
  if (Read_Free_Numbers(text, &d, 1) != 1) return false;
  // The whole text must be the number.
  std::string t(korv::trimmed(text));
  size_t b = t.find_first_not_of(' ');
  char* end = nullptr;
  std::strtod(t.c_str() + (b == std::string::npos ? 0 : b), &end);
  if (*end != '\0') return false;
  v = static_cast<float>(d);
  return true;
}

}  // namespace

// Scans left to right, giving each symbol a count of "1" that a following number replaces.
// "SrTiO3" yields Sr 1, Ti 1 and O 3. The capacity limits symbols, and text is overwritten with
// what the scan did not reach, so callers can tell a full scan from a partial one.
bool Read_Element_Counts(std::string& text, std::vector<std::string>& symbols, std::vector<float>& counts,
                         int capacity, int* entries) {
  const std::string rest = text;
  symbols.clear();
  counts.clear();
  if (entries) *entries = 0;
  size_t i = 0;
  std::vector<std::string> count_text;
  // Until the rest is blank or capacity symbols are taken.
  while (i < rest.size() && korv::len_trim(std::string_view(rest).substr(i)) > 0 &&
         static_cast<int>(symbols.size()) < capacity) {
    char c1 = rest[i];
    if (Is_Number_Char(c1)) {
      size_t j = i;
      while (j < rest.size() && Is_Number_Char(rest[j])) ++j;
      // A number ahead of the first symbol has nothing to apply to and is passed over. At most six
      // characters of a number are used.
      if (!count_text.empty()) count_text.back() = rest.substr(i, std::min<size_t>(j - i, 6));
      i = j;
      continue;
    }
    char c2 = i + 1 < rest.size() ? rest[i + 1] : ' ';
    std::string sym(1, c1);
    // Case decides the split: "Co" is one symbol, "CO" is two.
    if (c2 >= 'a' && c2 <= 'z') {
      sym += c2;
      i += 2;
    } else {
      i += 1;
    }
    symbols.push_back(korv::fixed_text(sym, 2));
    count_text.push_back("1");
  }
  // The text keeps what was not scanned (blank when the scan reached its end).
  std::string left = i < rest.size() ? rest.substr(i) : std::string();
  if (korv::len_trim(left) == 0) left.clear();
  // Padded with blanks to the original length, so a blank text means that everything was scanned.
  left.resize(rest.size(), ' ');
  text = left;
  for (size_t k = 0; k < count_text.size(); ++k) {
    float v = 0;
    // Counts are converted after the scan; one bad number empties both lists, so no half-read
    // formula is returned.
    if (!Read_Number(count_text[k], v)) {
      set_pdf_error("The count '" + count_text[k] + "' of the formula is not a number");
      symbols.clear();
      counts.clear();
      return false;
    }
    counts.push_back(v);
  }
  if (entries) *entries = static_cast<int>(symbols.size());
  return true;
}

// "Ca(OH)2" splits into "Ca", "OH" and "2", giving Ca 1, O 2 and H 2. Repeated elements stay
// separate entries; distinct tells how many different symbols there are.
bool Read_Chemical_Formula(std::string_view formula, std::vector<std::string>& symbols, std::vector<float>& counts,
                           int capacity, int* distinct) {
  std::vector<std::string> sym;
  std::vector<float> cnt;
  // Pieces between parentheses, blanks compressed and left-adjusted; at
  // most capacity of them.
  korv::Array1<std::string> words(std::max(capacity, 1), std::string(formula.size() + 1, ' '));
  const int npieces = Split_At_Delimiters(formula, "()", words);
  if (npieces > capacity) {
    set_pdf_error(" Formula is too long! Limited to " + korv::io::fmt("(i3)", capacity) + " elements");
    return false;
  }
  std::vector<std::string> pieces;
  for (int k = 1; k <= npieces; ++k) pieces.emplace_back(korv::trimmed(words(k)));
  int last = 0;  // entries of the last element piece
  for (size_t p = 0; p < pieces.size(); ++p) {
    const std::string& piece = pieces[p];
    if (piece.empty()) continue;
    if (Is_Number_Char(piece[0])) {
      float f = 0;
      if (!Read_Number(piece, f)) {
        set_pdf_error("The multiplier '" + piece + "' of the formula is not a number");
        return false;
      }
      // The group's counts are the last ones in cnt, so the loop starts that many from its end and
      // earlier pieces keep their counts.
      for (size_t k = cnt.size() - static_cast<size_t>(last); k < cnt.size(); ++k) cnt[k] *= f;
      continue;
    }
    // A copy, because Read_Element_Counts overwrites its text.
    std::string rest = piece;
    std::vector<std::string> ps;
    std::vector<float> pc;
    if (!Read_Element_Counts(rest, ps, pc, capacity)) return false;
    // (a piece or a formula of more than capacity elements is refused, not
    // read in part)
    if (korv::len_trim(rest) > 0 || static_cast<int>(sym.size() + ps.size()) > capacity) {
      set_pdf_error(" Formula is too long! Limited to " + korv::io::fmt("(i3)", capacity) + " elements");
      return false;
    }
    sym.insert(sym.end(), ps.begin(), ps.end());
    cnt.insert(cnt.end(), pc.begin(), pc.end());
    last = static_cast<int>(ps.size());
  }
  // The outputs are assigned here at the end, so a failed call leaves the caller's lists as they
  // were.
  symbols = sym;
  counts = cnt;
  if (distinct) {
    std::vector<std::string> seen;
    for (const std::string& s : sym)
      if (std::find(seen.begin(), seen.end(), s) == seen.end()) seen.push_back(s);
    *distinct = static_cast<int>(seen.size());
  }
  return true;
}

// Sums occupancy times m per symbol, in order of first appearance. Two atoms of one element with
// occupancies 0.5 and 0.25 and m = 8 add up to 6 and print as 6.000; counts carry three decimals.
std::string Get_Formula_From_Atoms(const korv::Atom_List_Type& atoms, int m) {
  std::vector<std::string> sym;
  std::vector<double> sum;
  for (int i = 1; i <= atoms.natoms; ++i) {
    const korv::Atom_Type& a = atoms.atom(i);
    auto it = std::find(sym.begin(), sym.end(), a.chem_symbol);
    if (it == sym.end()) {
      sym.push_back(a.chem_symbol);
      sum.push_back(0.0);
      it = sym.end() - 1;
    }
    sum[static_cast<size_t>(it - sym.begin())] += double(a.occ) * m;
  }
  std::string f;
  for (size_t k = 0; k < sym.size(); ++k)
    f += std::string(korv::trimmed(sym[k])) + std::string(korv::trimmed(korv::adjustl(korv::io::fmt("(f10.3)", sum[k]))));
  return f;
}

// The atom number is the sum of occupancy times m: occupancy 0.5 with m = 8 in a volume of 64
// gives 4 / 64 = 0.0625. A volume of zero or less sets both densities to 0 instead of dividing.
void Get_Compound_Densities(const korv::Atom_List_Type& atoms, int m, float volume, float& number_density,
                            float& mass_density) {
  double n = 0, mass = 0;
  for (int i = 1; i <= atoms.natoms; ++i) {
    const korv::Atom_Type& a = atoms.atom(i);
    // Reset for each atom, so a weight cannot carry over from the atom before.
    float w = 0;
    korv::Get_Atomic_Weight(a.chem_symbol, w);
    n += double(a.occ) * m;
    mass += double(w) * a.occ * m;
  }
  number_density = volume > 0 ? static_cast<float>(n / volume) : 0.0f;
  mass_density = volume > 0 ? static_cast<float>(1.66058 * mass / volume) : 0.0f;
}

}  // namespace pdf
