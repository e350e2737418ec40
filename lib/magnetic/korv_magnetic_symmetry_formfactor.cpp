// korv_magnetic_symmetry, magnetic form-factor label of a species text.
#include "korv_magnetic_symmetry_formfactor.h"

#include <algorithm>
#include <cctype>
#include <optional>
#include <string_view>

#include "korv_chemical_tables.h"
#include "korv_string_utilities.h"
#include "korv_text.h"

namespace korv {

namespace {

// Rare earths whose <j0> entries are of the J type, two letters each.
constexpr std::string_view rare_earths = "ceprndsmeugdtbdyhoertmyb";

bool digit_at(const std::string& s, int pos) {  // pos 1-based
  return pos >= 1 && pos <= static_cast<int>(s.size()) && std::isdigit(static_cast<unsigned char>(s[static_cast<size_t>(pos - 1)]));
}

// The first item of a free-format read of an integer: the text up to the
// first blank or comma after leading blanks, an optional sign and digits;
// none when the item is empty or holds anything else.
std::optional<int> free_format_int(std::string_view s) {
  const size_t start = s.find_first_not_of(' ');
  if (start == std::string_view::npos) return std::nullopt;
  const size_t end = s.find_first_of(" ,", start);
  const std::string_view item = s.substr(start, end == std::string_view::npos ? s.npos : end - start);
  size_t i = (item[0] == '+' || item[0] == '-') ? 1 : 0;
  if (i == item.size()) return std::nullopt;
  long v = 0;
  for (; i < item.size(); ++i) {
    if (!std::isdigit(static_cast<unsigned char>(item[i]))) return std::nullopt;
    v = 10 * v + (item[i] - '0');
  }
  return static_cast<int>(item[0] == '-' ? -v : v);
}

}  // namespace

std::string Get_Magnetic_Form_Label(std::string_view species, int* j0_index) {
  std::string w = fixed_text(l_case(species.substr(0, std::min<size_t>(species.size(), 6))), 6);
  std::string label;

  bool rare = false;
  for (size_t k = 0; k < rare_earths.size(); k += 2)
    if (w.find(rare_earths.substr(k, 2)) != std::string::npos) {
      rare = true;
      break;
    }

  if (rare) {
    // Charge: characters 3 to 6 with their first "+" blanked, read as an
    // integer in free format (3+ and +3 both give 3); 3 when that fails or
    // when there is no "+".  Written in one digit, "*" when it needs more.
    int charge = 3;
    std::string q = w.substr(2, 4);
    const size_t plus = q.find('+');
    if (plus != std::string::npos) {
      q[plus] = ' ';
      if (const std::optional<int> v = free_format_int(q)) charge = *v;
    }
    label = "J" + w.substr(0, 2) + (charge >= 0 && charge <= 9 ? std::string(1, static_cast<char>('0' + charge)) : "*");
  } else {
    // Charge: the digit next to the first "+" (Fe3+ or Fe+3); 3 when "+"
    // stands alone, 2 without "+".
    int charge = 2;
    const int p = text_index(w, "+");
    if (p > 0) {
      charge = 3;
      w[static_cast<size_t>(p - 1)] = ' ';
      if (!digit_at(w, p - 1) && digit_at(w, p + 1)) {
        charge = w[static_cast<size_t>(p)] - '0';
        w[static_cast<size_t>(p)] = ' ';
      } else if (p >= 2) {
        // The character before the sign, read as the charge (3 when it is
        // no digit), then blanked.
        if (digit_at(w, p - 1)) charge = w[static_cast<size_t>(p - 2)] - '0';
        w[static_cast<size_t>(p - 2)] = ' ';
      }
    }
    // What is left of the text, its trailing blanks removed.
    label = "M" + std::string(trimmed(w)) + std::to_string(charge);
  }
  // A label longer than the six characters of the result is cut.
  label = u_case(label);
  const bool fits_table = label.size() <= 4;
  label = fixed_text(label, 6);
  if (j0_index) {
    Set_Magnetic_Form_Tables();
    *j0_index = fits_table ? find_magnetic_j0(label.substr(0, 4)) : 0;
  }
  return label;
}

}  // namespace korv
