/*
 * Turns a .flts file into the global model and a list of refined items. read_flts_file loads the
 * lines, locates the section headings, runs the section readers in file order, then decodes the
 * refinement codes they left in the table and builds the item list from them. The helpers in
 * detail split and convert the text of a line for those readers. Errors travel through
 * flts.read_error_text and the caller's ok flag, and the first failing step ends the read.
 */
#include "layerfault_reader.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <sstream>
#include <vector>

#include "korv_checked_numbers.h"
#include "korv_io_format.h"
#include "korv_io_units.h"
#include "korv_string_utilities.h"
#include "korv_text.h"
#include "layerfault_reader_internal.h"

namespace layerfault {

namespace detail {

// Splits a line into an upper-case keyword and the rest: "  Nlayers 3" gives "NLAYERS" and "3".
// Returns false for blank lines and for comments starting with ! or {; keyword and rest then keep
// their earlier contents.
bool prepare_line(std::string_view raw, Flts_Line& line) {
  line.text = korv::u_case(korv::adjustl(raw));
  const std::string_view t = korv::trimmed(line.text);
  if (t.empty() || t[0] == '!' || t[0] == '{') return false;
  const size_t blank = t.find(' ');
  // With no blank in the line, find gives npos, the largest size_t, so the minimum falls back to
  // the 25-character limit.
  line.keyword = std::string(t.substr(0, std::min<size_t>(blank, FLTS_KEYWORD)));
  // The test for npos matters because npos + 1 wraps to 0 and would repeat the keyword as the
  // rest.
  line.rest = blank == std::string_view::npos ? std::string() : korv::adjustl(t.substr(blank + 1));
  line.rest = std::string(korv::trimmed(line.rest));
  return true;
}

// Keeps the case of the text, unlike prepare_line. A number outside 1..n_file_lines gives an empty
// string, so a caller may look past either end.
std::string file_line(int n) {
  if (n < 1 || n > flts.n_file_lines) return std::string();
  return korv::adjustl(flts.file_lines(n));
}

namespace {

// The free-format items of text; a missing item after a comma is an empty
// item (a null value).
std::vector<std::string> free_items(std::string_view text, bool& slash) {
  // Follows Fortran list-directed input: "1,,3" gives three items with the middle one empty, ",5"
  // gives an empty item and then 5, and a trailing comma adds nothing. Text after a slash is
  // dropped and reported through slash.
  std::vector<std::string> items;
  slash = false;
  size_t i = 0;
  const size_t n = text.size();
  bool after_comma = true;  // a leading comma is a null value
  bool first = true;
  while (i < n) {
    while (i < n && text[i] == ' ') ++i;
    if (i >= n) break;
    const char c = text[i];
    if (c == ',') {
      // A comma directly after another one stands for a skipped value; a comma that merely closes
      // an item does not get here with after_comma set.
      if (after_comma && !first) items.emplace_back();
      if (first) items.emplace_back();
      after_comma = true;
      first = false;
      ++i;
      continue;
    }
    if (c == '/') {
      slash = true;
      break;
    }
    std::string item;
    // Inside quotes blanks, commas and slashes are plain text, and a doubled quote gives one quote
    // character. A string without a closing quote runs to the end of the text.
    if (c == '\'' || c == '"') {
      ++i;
      while (i < n) {
        if (text[i] == c) {
          if (i + 1 < n && text[i + 1] == c) {
            item += c;
            i += 2;
            continue;
          }
          ++i;
          break;
        }
        item += text[i++];
      }
    } else {
      while (i < n && text[i] != ' ' && text[i] != ',' && text[i] != '/') item += text[i++];
    }
    items.push_back(item);
    first = false;
    after_comma = false;
    // One comma after an item belongs to it.
    size_t j = i;
    while (j < n && text[j] == ' ') ++j;
    if (j < n && text[j] == ',') {
      i = j + 1;
      after_comma = true;
    }
  }
  return items;
}

}  // namespace

// Fills the targets in order and ignores surplus items. Too few items is a failure unless a slash
// ended the list: for two numbers "2" fails, while "2 /" succeeds and leaves the second as it was.
// Targets filled before a bad item keep their new values, so callers preset defaults and check the
// result.
bool read_free(std::string_view text, std::initializer_list<Free_Target> targets) {
  bool slash = false;
  const std::vector<std::string> items = free_items(text, slash);
  size_t k = 0;
  for (const Free_Target& t : targets) {
    if (k >= items.size()) return slash;  // a slash leaves the rest unchanged
    const std::string& item = items[k++];
    if (item.empty()) continue;  // null value
    bool good = true;
    // The type of the target picks the conversion: strings take the item as it stands, int and
    // real targets are written only after a good conversion.
    std::visit(
        [&](auto* p) {
          using T = std::remove_pointer_t<decltype(p)>;
          if constexpr (std::is_same_v<T, std::string>) {
            *p = item;
          } else if constexpr (std::is_same_v<T, int>) {
            int v = 0;
            good = korv::io::read_list_int(item, v) == korv::io::io_ok;
            if (good) *p = v;
          } else {
            double v = 0.0;
            float f = 0.0f;  // every real must hold as a float (1e39 does not)
            good = korv::io::read_list_real(item, v) == korv::io::io_ok && korv::Real_To_Float(v, f, FLT_MAX);
            if (good) *p = static_cast<T>(v);
          }
        },
        t);
    if (!good) return false;
  }
  return true;
}

// Array form of read_free with the same rules for empty items and slashes. With n = 3, "0.4 0.3"
// fails, but "0.4 0.3 /" succeeds and leaves out[2] alone. out must have room for n values.
bool read_free_reals(std::string_view text, int n, float* out) {
  bool slash = false;
  const std::vector<std::string> items = free_items(text, slash);
  for (int k = 0; k < n; ++k) {
    if (k >= static_cast<int>(items.size())) return slash;
    if (items[k].empty()) continue;
    double v = 0.0;
    if (korv::io::read_list_real(items[k], v) != korv::io::io_ok || !korv::Real_To_Float(v, out[k], FLT_MAX))
      return false;
  }
  return true;
}

// As read_free_reals, for integers; an item that does not convert leaves its own element unchanged
// and stops the read.
bool read_free_ints(std::string_view text, int n, int* out) {
  bool slash = false;
  const std::vector<std::string> items = free_items(text, slash);
  for (int k = 0; k < n; ++k) {
    if (k >= static_cast<int>(items.size())) return slash;
    if (items[k].empty()) continue;
    int v = 0;
    if (korv::io::read_list_int(items[k], v) != korv::io::io_ok) return false;
    out[k] = v;
  }
  return true;
}

// Sets the global error state and the caller's flag together. A later call replaces the message,
// so callers should return at once to keep the first cause.
void fail(bool& ok, std::string_view message) {
  flts.read_error = true;
  korv::set_text(flts.read_error_text, message);
  ok = false;
}

std::string at_line(std::string_view text, int n) { return std::string(text) + " (line " + std::to_string(n) + ")"; }

// The limit matters because number_refinement_codes stores a tenth of the code in a 16-bit
// parameter number. Stops at the first code that does not fit and reports it with line number n.
bool codes_fit(const float* codes, int count, int n, bool& ok) {
  for (int k = 0; k < count; ++k) {
    // Written as "below the limit, go on" so that a NaN, which compares false, is rejected as
    // well.
    if (std::fabs(codes[k]) < Max_Refinement_Code) continue;
    std::ostringstream text;
    text << "ERROR: the refinement code " << codes[k] << " is out of range (its size must be below "
         << Max_Refinement_Code << ")";
    fail(ok, at_line(text.str(), n));
    return false;
  }
  return true;
}

bool contains(std::string_view text, std::string_view word) { return text.find(word) != std::string_view::npos; }

}  // namespace detail

using namespace detail;

// Accepts "0.25" or "1/3". Failure is reported only through korv::String_Error_Flag, so a caller
// has to look at that flag before it uses value.
void read_real_or_fraction(std::string_view text, float& value) {
  const std::string adjusted = korv::adjustl(text);
  const std::string_view word = korv::trimmed(adjusted);
  const size_t k = word.find('/');
  double v = 0.0;
  if (k == std::string_view::npos) {
    if (!read_free(word, {&v}) || word.empty() || !korv::Real_To_Float(v, value, FLT_MAX))
      korv::set_error(korv::String_Error_Flag, korv::String_Error_Message, " Error reading a real number! ");
    return;
  }
  const std::string_view num = word.substr(0, k);
  // The denominator is taken from the first 20 characters of the word. A slash at or beyond the
  // 20th leaves it empty, which is an error; the condition also keeps the unsigned subtraction
  // from wrapping.
  const std::string_view den = korv::trimmed(word.substr(k + 1, 20 > k + 1 ? 20 - (k + 1) : 0));
  double a = 0.0, b = 0.0;
  if (num.empty() || korv::io::read_list_real(num, a) != korv::io::io_ok) {
    korv::set_error(korv::String_Error_Flag, korv::String_Error_Message,
                    std::string(" Error reading the numerator of a fraction! -> ") + std::string(num));
    return;
  }
  if (den.empty() || korv::io::read_list_real(den, b) != korv::io::io_ok) {
    korv::set_error(korv::String_Error_Flag, korv::String_Error_Message,
                    std::string(" Error reading the denominator of a fraction! -> ") + std::string(den));
    return;
  }
  if (b == 0.0) {
    korv::set_error(korv::String_Error_Flag, korv::String_Error_Message,
                    std::string(" Zero denominator of a fraction! -> ") + std::string(word));
    return;
  }
  // Both parts can be valid and the quotient still too large for a float, as with 1e30/1e-30.
  if (!korv::Real_To_Float(a / b, value, FLT_MAX))
    korv::set_error(korv::String_Error_Flag, korv::String_Error_Message,
                    std::string(" Error reading a real number! -> ") + std::string(word));
}

void find_flts_sections() {
  Flts_Reader_State& r = flts;
  r.line_title = r.line_instrumental = r.line_structural = r.line_layer = 0;
  r.line_stacking = r.line_transitions = r.line_calculation = r.line_experimental = 0;
  struct Heading {
    const char* word;
    int* line;
  };
  const Heading headings[] = {{"TITLE", &r.line_title},           {"INSTRUMENTAL", &r.line_instrumental},
                              {"STRUCTURAL", &r.line_structural}, {"LAYER", &r.line_layer},
                              {"STACKING", &r.line_stacking},     {"TRANSITIONS", &r.line_transitions},
                              {"CALCULATION", &r.line_calculation}, {"EXPERIMENTAL", &r.line_experimental}};
  int from = 1;
  for (const Heading& h : headings) {
    const std::string_view word = h.word;
    int found = 0;
    for (int n = from; n <= r.n_file_lines; ++n) {
      const std::string up = korv::u_case(korv::adjustl(r.file_lines(n)));
      // Only the start of the line is compared, in upper case, so "Layer 1" matches LAYER.
      if (up.compare(0, word.size(), word) == 0) {
        found = n;
        break;
      }
    }
    if (found == 0) return;
    *h.line = found;
    if (h.line == &r.line_layer) r.n_layers_read = 1;
    from = found + 1;
  }
}

namespace {

// Visits every slot of the table in the order of numbering: general, atoms,
// transitions.  f(code, parnum, group, k, index1, index2).
template <class F>
void for_each_slot(F&& f) {
  // The layer, atom and general counts must be set before a visit, since slots beyond them are
  // skipped. code and parnum are passed by reference so that visitors can change the table in
  // place. Transitions are stored as (k, j, i) but handed over from-layer first.
  Refinable_Table& t = refinable;
  for (int j = 1; j <= flts.n_general; ++j) f(t.gen_code(j), t.gen_parnum(j), 1, j, 0, 0);
  for (int l = 1; l <= model.n_actual; ++l)
    for (int a = 1; a <= model.layer_n_atoms(l); ++a)
      for (int k = 1; k <= 5; ++k) f(t.atom_code(k, a, l), t.atom_parnum(k, a, l), 2, k, a, l);
  for (int i = 1; i <= model.n_layers; ++i)
    for (int j = 1; j <= model.n_layers; ++j)
      for (int k = 1; k <= 10; ++k) f(t.trans_code(k, j, i), t.trans_parnum(k, j, i), 3, k, i, j);
}

}  // namespace

// Expects raw codes in the table and replaces them by multipliers and parameter numbers. The final
// numbers run from 1 to the returned N without gaps, and slots that shared a number still share
// one. Running it again needs ENCODE_CODES first, or the multipliers would be taken for codes.
int number_refinement_codes() {
  // Pass 1: code c -> parameter p = int(|c| / 10), multiplier m = sign(c) (|c| - 10 p).
  int P = 0;
  for_each_slot([&](float& code, std::int16_t& parnum, int, int, int, int) {
    // For example, -21 gives p = 2 and m = -1, and 75.5 gives p = 7 and m = 5.5.
    const float c = std::fabs(code);
    // The reader keeps codes below Max_Refinement_Code; clamped all the same.
    const int p = korv::Clamped_Int(c / 10.0f, 0, INT16_MAX, 0);
    const float m = std::copysign(c - 10.0f * static_cast<float>(p), code);
    code = m;
    parnum = static_cast<std::int16_t>(p);
    P = std::max(P, p);
  });
  // Numbers 1..P used by no slot, ascending.
  std::vector<int> count(static_cast<size_t>(P) + 1, 0);
  // Tied slots raise the same counter, so U below counts distinct numbers in use, not slots.
  for_each_slot([&](float&, std::int16_t& parnum, int, int, int, int) {
    if (parnum > 0) ++count[static_cast<size_t>(parnum)];
  });
  std::vector<int> free_list;
  int U = 0;
  for (int k = 1; k <= P; ++k) {
    if (count[static_cast<size_t>(k)] == 0)
      free_list.push_back(k);
    else
      ++U;
  }
  // Pass 2: refined slots without a number take the free numbers, then P + 1, ...
  size_t next_free = 0;
  int running = P, A = 0;
  for_each_slot([&](float& code, std::int16_t& parnum, int, int, int, int) {
    // A code of 1 asks for refinement without choosing a number. Each such slot gets a number of
    // its own, so none of them are tied; a multiplier of zero leaves the slot fixed.
    if (std::fabs(code) > 0.001f && parnum == 0) {
      // Above 1 the leading 1 is only the request: 1.5 becomes the multiplier 0.5, while 1 and 0.5
      // stay as they are.
      if (std::fabs(code) > 1.001f) code = std::copysign(std::fabs(code) - 1.0f, code);
      if (next_free < free_list.size())
        parnum = static_cast<std::int16_t>(free_list[next_free++]);
      else
        parnum = static_cast<std::int16_t>(++running);
      ++A;
    }
  });
  // Gaps can remain only if pass 2 did not use them all, so no number above P has been handed out
  // here.
  if (next_free < free_list.size()) {
    // Compaction: the highest numbers move down into the remaining gaps.
    const int N = U + A;
    int H = P;
    // With the codes 21, 31, 71, 81, 91 and 101, P is 10, U is 6 and the gaps are 1, 4, 5 and 6.
    // Then 10 moves to 1, 9 to 4, 8 to 5 and 7 to 6, which leaves 1..6.
    for (int rep = 0; rep < P - U - A && next_free < free_list.size(); ++rep, --H) {
      bool changed = false;
      const int target = free_list[next_free];
      for_each_slot([&](float&, std::int16_t& parnum, int, int, int, int) {
        if (parnum == H) {
          parnum = static_cast<std::int16_t>(target);
          changed = true;
        }
      });
      // If no slot had the number H, it was itself a gap, and the target stays free for the next
      // lower number.
      if (changed) ++next_free;
    }
    return N;
  }
  // Without gaps the largest number is also the count; it is 0 when nothing is refined.
  int N = 0;
  for_each_slot([&](float&, std::int16_t& parnum, int, int, int, int) { N = std::max<int>(N, parnum); });
  return N;
}

namespace {

// Pads to at least two digits: 3 gives "03", and 100 stays "100".
std::string two_digits(int n) {
  std::string s = std::to_string(n);
  return s.size() < 2 ? "0" + s : s;
}

// Indexed by slot number minus one, so the order has to match the G_ constants.
const char* const general_names[FIXED_GENERAL] = {"Scale_Factor", "zero_shift", "sycos", "sysin", "U", "V",
                                                  "W", "x", "Dg", "Dl", "cell_a", "cell_b", "cell_c",
                                                  "cell_gamma", "diameter_a", "diameter_b", "num_layers"};
const char* const atom_names[5] = {"pos_x", "pos_y", "pos_z", "Biso", "Occ"};
// FW_31 comes before FW_23, matching slots 9 and 10 of the table.
const char* const trans_names[10] = {"alpha", "tx", "ty", "tz", "FW_11", "FW_22", "FW_33", "FW_12", "FW_31", "FW_23"};

}  // namespace

// Makes one item per refined slot, sorted by parameter number and then in table order. Tied slots
// give several items with the same ref_parnum, each with its own value and multiplier. Expects the
// multipliers and numbers left by number_refinement_codes.
void BUILD_REFINED_LIST(int N) {
  StackingModel& m = model;
  const Refinable_Table& t = refinable;
  int n = 0;
  auto add = [&](int P, float value, float mult, const std::string& name, int group, int slot, int i1, int i2) {
    // Items beyond the capacity are dropped silently here; read_flts_file counts the slots itself
    // to detect that.
    if (n >= MODEL_ITEMS) return;
    ++n;
    m.ref_value(n) = value;
    m.ref_parnum(n) = P;
    m.ref_mult(n) = mult;
    m.ref_name(n) = korv::fixed_text(name, std::max<size_t>(20, name.size()));
    m.ref_group(n) = group;
    m.ref_slot(n) = slot;
    m.ref_index1(n) = i1;
    m.ref_index2(n) = i2;
    // Each item of a parameter overwrites this, so the value of its last item remains.
    if (P <= MODEL_ITEMS) m.par_value(P) = value;
  };
  for (int P = 1; P <= N; ++P) {
    for (int j = 1; j <= flts.n_general; ++j) {
      if (t.gen_parnum(j) != P) continue;
      std::string name;
      // General slots after the fixed 17 hold the Chebyshev coefficients, then the background
      // scales. With n_cheb = 3, slot 18 is ChebCoeff_01 and slot 21 is Bkg_Scale_01.
      if (j <= FIXED_GENERAL)
        name = general_names[j - 1];
      else if (j <= FIXED_GENERAL + m.n_cheb)
        name = "ChebCoeff_" + two_digits(j - FIXED_GENERAL);
      else
        name = "Bkg_Scale_" + two_digits(j - FIXED_GENERAL - m.n_cheb);
      add(P, t.gen_value(j), t.gen_code(j), name, 1, j, 0, 0);
    }
    for (int l = 1; l <= m.n_actual; ++l)
      for (int a = 1; a <= m.layer_n_atoms(l); ++a)
        for (int k = 1; k <= 5; ++k)
          if (t.atom_parnum(k, a, l) == P)
            add(P, t.atom_value(k, a, l), t.atom_code(k, a, l), atom_names[k - 1] + two_digits(a) + two_digits(l), 2,
                k, a, l);
    // The name gives the from-layer first: alpha0201 is the transition from layer 2 to layer 1,
    // stored at (1, 1, 2).
    for (int i = 1; i <= m.n_layers; ++i)
      for (int j = 1; j <= m.n_layers; ++j)
        for (int k = 1; k <= 10; ++k)
          if (t.trans_parnum(k, j, i) == P)
            add(P, t.trans_value(k, j, i), t.trans_code(k, j, i), trans_names[k - 1] + two_digits(i) + two_digits(j),
                3, k, i, j);
  }
  m.n_refined = n;
}

// Inverse of the decoding, using the renumbered parameters: number 7 with multiplier -0.5 becomes
// -70.5. Call it once per decoding, since a second call would turn 21 with number 2 into 41.
void ENCODE_CODES() {
  for_each_slot([](float& code, std::int16_t& parnum, int, int, int, int) {
    const float mult = code;
    const float c = 10.0f * static_cast<float>(parnum) + std::fabs(mult);
    code = mult < 0.0f ? -c : c;
  });
}

// Failures up to the empty-file check are reported only through ok and read_error_text; those from
// the section readers onward are also printed.
void read_flts_file(const std::string& name, bool& ok) {
  ok = true;
  reset_model_defaults();
  Refinable_Table& t = refinable;
  // Numbers left from an earlier file would otherwise enter the item list of this one.
  t.gen_code.fill(0.0f);
  t.gen_parnum.fill(0);
  t.atom_code.fill(0.0f);
  t.atom_parnum.fill(0);
  t.trans_code.fill(0.0f);
  t.trans_parnum.fill(0);
  flts.read_error = false;
  flts.read_error_text = std::string(120, ' ');
  const std::string file(korv::trimmed(name));
  if (const std::string why = korv::io::input_file_refusal(file); !why.empty()) {
    fail(ok, "ERROR :  The file " + file + " cannot be read: " + why);
    return;
  }
  if (!korv::io::file_exists(file)) {
    fail(ok, "ERROR :  The file " + file + " doesn't exist");
    return;
  }
  // The file, one entry of 132 characters per line.
  std::vector<std::string> lines;
  {
    const int lun = 90;
    korv::io::OpenSpec how;
    how.status = korv::io::FileStatus::Old;
    how.action = korv::io::FileAction::Read;
    // Starts at 90 and moves up past connected units, so a file that is already open is not
    // disturbed.
    int unit = lun;
    while (korv::io::unit_connected(unit)) ++unit;
    if (korv::io::open_unit(unit, file, how) != korv::io::io_ok) {
      fail(ok, "ERROR :  The file " + file + " cannot be opened");
      return;
    }
    std::string line;
    while (korv::io::read_line(unit, line) == korv::io::io_ok) lines.push_back(korv::fixed_text(line, FLTS_LINE));
    korv::io::close_unit(unit);
  }
  if (lines.empty()) {
    fail(ok, "ERROR :  The file " + file + " contains nothing");
    return;
  }
  flts.n_file_lines = static_cast<int>(lines.size());
  flts.file_lines = korv::Array1<std::string>(flts.n_file_lines, std::string(FLTS_LINE, ' '));
  for (int n = 1; n <= flts.n_file_lines; ++n) flts.file_lines(n) = lines[static_cast<size_t>(n - 1)];
  // Has to come before the search, which sets it to 1 at the first LAYER heading.
  flts.n_layers_read = 0;
  find_flts_sections();

  // Title: the last text line between TITLE and INSTRUMENTAL.
  for (int n = flts.line_title + 1; flts.line_title > 0 && n < flts.line_instrumental; ++n) {
    const std::string l = file_line(n);
    const std::string_view tl = korv::trimmed(l);
    if (tl.empty() || tl[0] == '!' || tl[0] == '{') continue;
    model.title = korv::fixed_text(l, FLTS_LINE);
  }

  void (*const readers[])(bool&) = {read_instrumental_section, read_structural_section, read_layer_sections,
                                    read_stacking_section,     read_transitions_section, read_calculation_section,
                                    read_experimental_section};
  for (auto reader : readers) {
    // A simulation needs no measured pattern, so the last section is skipped. The test works
    // because the calculation section has been read by then.
    if (reader == read_experimental_section && model.calc_mode == MODE_SIMULATION) break;
    reader(ok);
    if (!ok) {
      korv::io::write_line(korv::io::stdout_unit, " => " + flts.read_error_text);
      return;
    }
  }

  // Numbering waits for all sections because the visit depends on the final layer and atom counts.
  const int N = number_refinement_codes();
  if (N > MODEL_ITEMS) {
    fail(ok, "ERROR: more than " + std::to_string(MODEL_ITEMS) + " refined parameters");
    korv::io::write_line(korv::io::stdout_unit, " => " + flts.read_error_text);
    return;
  }
  BUILD_REFINED_LIST(N);
  int items = 0;
  // Ties let the slots outnumber the parameters, and n_refined stops at the capacity, so neither N
  // nor n_refined would show an overflow.
  for_each_slot([&](float&, std::int16_t& parnum, int, int, int, int) {
    if (parnum > 0) ++items;
  });
  if (items > MODEL_ITEMS) {
    fail(ok, "ERROR: more than " + std::to_string(MODEL_ITEMS) + " refined items");
    korv::io::write_line(korv::io::stdout_unit, " => " + flts.read_error_text);
    return;
  }

  if (model.calc_mode == MODE_LMA) {
    StackingModel& m = model;
    if (m.n_refined == 0) korv::io::write_line(korv::io::stdout_unit, " => WARNING: No parameters are being refined!");
    m.n_free = N;
    m.lsq_conditions.n_free = N;
    for (int P = 1; P <= N; ++P) m.lsq_state.values(P) = m.par_value(P);
    // Goes backwards so that the first item of each parameter writes its name last.
    for (int L = m.n_refined; L >= 1; --L) {
      m.lsq_state.codes(m.ref_parnum(L)) = 1;
      // A parameter is named after its first item.
      m.lsq_state.names(m.ref_parnum(L)) = korv::fixed_text(korv::trimmed(m.ref_name(L)), m.lsq_state.names(1).size());
    }
    m.lsq_state.n_params = N;
  }
}

}  // namespace layerfault
