// korv_symmetry_tables: filling, freeing and searching the space-group tables.
#include "korv_symmetry_tables.h"
#include "korv_symmetry_tables_index.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <unordered_map>
#include <vector>

#include "korv_string_utilities.h"
#include "korv_symmetry_tables_data.h"

namespace korv {

namespace data = symmetry_tables_data;

static_assert(data::spgr_info_rows == Num_Spgr_Info);
static_assert(data::wyckoff_info_rows == Num_Wyckoff_Info);
static_assert(data::system_equiv_rows == Num_System_Equiv);
static_assert(data::it_gen_rows == Num_IT_Gen);

Watched_Table<Spgr_Info_Type> Spgr_Info;
Watched_Table<Wyckoff_Info_Type> Wyckoff_Info;
Array1<System_Equiv_Type> System_Equiv;
Array1<std::string> IT_Gen_Table(Num_IT_Gen, blank_text(120));
bool IT_Gen_Table_Set = false;
bool SymTab_Error_Flag = false;
std::string SymTab_Error_Message = blank_text(150);

namespace {

constexpr std::string_view kSymbolError = " Error in the symbol or number of the space group";

// Copies a constant field into a record field of the same width.  The
// constants are padded to the width, so this is a copy into the field's
// existing storage: no allocation once the field has its length.
template <size_t M>
void copy_field(std::string& field, const char (&src)[M]) {
  if (field.size() == M - 1)
    std::memcpy(field.data(), src, M - 1);  // the usual case: a fixed-size copy
  else
    field.assign(src, M - 1);
}

// field holds exactly the constant (of the field's width).
template <size_t M>
bool same_field(const std::string& field, const char (&src)[M]) {
  return field.size() == M - 1 && std::memcmp(field.data(), src, M - 1) == 0;
}

// A settings record equal, field by field, to its constants.
bool same_record(const Spgr_Info_Type& r, const data::Spgr_Info_Const& c) {
  if (r.N != c.N || r.Laue != c.Laue || r.Pg != c.Pg) return false;
  for (int k = 1; k <= 6; ++k)
    if (r.Asu(k) != c.Asu[k - 1]) return false;
  return same_field(r.HM, c.HM) && same_field(r.Hall, c.Hall) && same_field(r.Setting_Code, c.Setting_Code);
}

// An orbit text of 15 characters, or blanks for an absent one.
void copy_orbit(std::string& field, const char* text) {
  if (field.size() != 15) {
    if (text != nullptr)
      field.assign(text, 15);
    else
      field.assign(15, ' ');
  } else if (text != nullptr) {
    std::memcpy(field.data(), text, 15);
  } else {
    std::memset(field.data(), ' ', 15);  // stores of a constant, nothing read
  }
}

// A list-directed integer read of the first item of text: blanks skipped, the
// item ends at a blank, comma, slash or the end.  Returns false when the text
// holds no item or the item is not an optionally signed decimal integer.
// Values beyond the int range come back as a number outside 1..230.
bool read_first_integer(std::string_view text, long long& value) {
  size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  size_t j = i;
  while (j < text.size() && text[j] != ' ' && text[j] != ',' && text[j] != '/') ++j;
  std::string_view item = text.substr(i, j - i);
  if (item.empty()) return false;
  bool negative = false;
  if (item[0] == '+' || item[0] == '-') {
    negative = item[0] == '-';
    item.remove_prefix(1);
  }
  if (item.empty()) return false;
  long long v = 0;
  for (char c : item) {
    if (c < '0' || c > '9') return false;
    if (v < 1000000000000LL) v = v * 10 + (c - '0');
  }
  value = negative ? -v : v;
  return true;
}

// Characters 12..120 of generator-table entry n into generators, cut or padded.
void copy_generators(int n, std::string& generators) {
  set_text(generators, std::string_view(IT_Gen_Table(n)).substr(11));
}

}  // namespace

bool spgr_info_present() { return !Spgr_Info.empty(); }
bool wyckoff_info_present() { return !Wyckoff_Info.empty(); }
bool system_equiv_present() { return !System_Equiv.empty(); }

void set_spgr_info() {
  Array1<Spgr_Info_Type>& t = Spgr_Info.unwatched();
  // Every record from its constants: a record may have been changed through a
  // reference taken before the last fill, which no note records.
  if (t.empty()) t.resize(Num_Spgr_Info);
  for (int i = 1; i <= Num_Spgr_Info; ++i) {
    const data::Spgr_Info_Const& c = data::spgr_info_constants[i - 1];
    Spgr_Info_Type& r = t(i);
    if (same_record(r, c)) continue;  // already the constants: nothing to write
    r.N = c.N;
    copy_field(r.HM, c.HM);
    copy_field(r.Hall, c.Hall);
    r.Laue = c.Laue;
    r.Pg = c.Pg;
    for (int k = 1; k <= 6; ++k) r.Asu(k) = c.Asu[k - 1];
    copy_field(r.Setting_Code, c.Setting_Code);
  }
  Spgr_Info.clear_changed();
}

void set_wyckoff_info() {
  Array1<Wyckoff_Info_Type>& t = Wyckoff_Info.unwatched();
  // Every record from its constants, as for the settings table.
  if (t.empty()) t.resize(Num_Wyckoff_Info);
  for (int i = 1; i <= Num_Wyckoff_Info; ++i) {
    const data::Wyckoff_Info_Const& c = data::wyckoff_info_constants[i - 1];
    Wyckoff_Info_Type& r = t(i);
    copy_field(r.HM, c.HM);
    r.Num_Orbit = c.Num_Orbit;
    for (int k = 1; k <= 26; ++k) copy_orbit(r.Orbit(k), c.Orbit[k - 1]);
  }
  Wyckoff_Info.clear_changed();
}

void set_system_equiv() {
  if (System_Equiv.empty()) System_Equiv.resize(Num_System_Equiv);
  for (int i = 1; i <= Num_System_Equiv; ++i) {
    const data::System_Equiv_Const& c = data::system_equiv_constants[i - 1];
    System_Equiv_Type& r = System_Equiv(i);
    copy_field(r.Schoenflies, c.Schoenflies);
    copy_field(r.ML, c.ML);
    copy_field(r.KO, c.KO);
    copy_field(r.BC, c.BC);
    copy_field(r.ZA, c.ZA);
  }
}

void set_it_gen() {
  for (int i = 1; i <= Num_IT_Gen; ++i) {
    set_text(IT_Gen_Table(i), data::it_gen_constants[i - 1]);
  }
  IT_Gen_Table_Set = true;
}

void remove_spgr_info() { Spgr_Info = Array1<Spgr_Info_Type>(); }
void remove_wyckoff_info() { Wyckoff_Info = Array1<Wyckoff_Info_Type>(); }
void remove_system_equiv() { System_Equiv = Array1<System_Equiv_Type>(); }

void init_err_symtab() { clear_error(SymTab_Error_Flag, SymTab_Error_Message); }

void get_generators(std::string_view symbol, std::string& generators) {
  SymTab_Error_Flag = false;
  if (!IT_Gen_Table_Set) set_it_gen();

  long long n = 0;
  // A first item beyond the 32-bit range is no integer: searched as a symbol.
  if (read_first_integer(symbol, n) && n >= INT32_MIN && n <= INT32_MAX) {
    // A number outside 1..230 fails with the identity of group 1.
    copy_generators(n >= 1 && n <= Num_IT_Gen ? static_cast<int>(n) : 1, generators);
    if (n >= 1 && n <= Num_IT_Gen) return;
  } else {
    // The symbol, case ignored, against the 10-character symbol field of
    // each entry, the field cut to the symbol's length when that is shorter
    // (so "C 2/" finds C 2/m) or blank-filled to it.
    const std::string s = u_case(symbol);
    for (int i = 1; i <= Num_IT_Gen; ++i) {
      std::string t = u_case(slice(IT_Gen_Table(i), 1, 10));
      t.resize(s.size(), ' ');
      if (s == t) {
        copy_generators(i, generators);
        return;
      }
    }
  }
  set_error(SymTab_Error_Flag, SymTab_Error_Message, kSymbolError);
}

int find_spgr_by_number(int n) {
  for (int i = 1; i <= Spgr_Info.size(); ++i) {
    if (Spgr_Info.row(i).N == n) return i;
  }
  return 0;
}

namespace {

char upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c; }

// text_equal(key, u_case(s)) without making the upper-case copy.
bool equal_upper(std::string_view key, std::string_view s) {
  const size_t n = std::max(key.size(), s.size());
  for (size_t i = 0; i < n; ++i) {
    const char a = i < key.size() ? key[i] : ' ';
    const char b = i < s.size() ? upper(s[i]) : ' ';
    if (a != b) return false;
  }
  return true;
}

// text_equal(a, b), inline: the searches run over every row.
bool equal_padded(std::string_view a, std::string_view b) {
  const size_t n = std::min(a.size(), b.size());
  for (size_t i = 0; i < n; ++i)
    if (a[i] != b[i]) return false;
  for (size_t i = n; i < a.size(); ++i)
    if (a[i] != ' ') return false;
  for (size_t i = n; i < b.size(); ++i)
    if (b[i] != ' ') return false;
  return true;
}

// First character of a text as the blank-padded comparison sees it.
char first_char(std::string_view s) { return s.empty() ? ' ' : s[0]; }

}  // namespace

int find_spgr_by_hm(std::string_view symbol) {
  const std::string key = u_case(slice(symbol, 1, 12));
  const char k0 = first_char(key);
  for (int i = 1; i <= Spgr_Info.size(); ++i) {
    const std::string& hm = Spgr_Info.row(i).HM;
    if (first_char(hm) == k0 && equal_padded(key, hm)) return i;
  }
  return 0;
}

namespace {

// Text up to its last non-blank character.
std::string_view without_trailing_blanks(std::string_view s) {
  const size_t e = s.find_last_not_of(' ');
  return e == std::string_view::npos ? std::string_view() : s.substr(0, e + 1);
}

// First row of every key of the constants, keys as the linear searches
// compare them (trailing blanks aside): HM as written, Hall upper-cased,
// the Wyckoff table's HM as written.
struct Filled_Index {
  std::unordered_map<std::string, int> hm, hall, wyckoff;
};

const Filled_Index& filled_index() {
  static const Filled_Index x = [] {
    Filled_Index f;
    for (int i = 1; i <= Num_Spgr_Info; ++i) {
      const data::Spgr_Info_Const& c = data::spgr_info_constants[i - 1];
      f.hm.emplace(std::string(without_trailing_blanks(std::string_view(c.HM, sizeof c.HM - 1))), i);
      std::string h(std::string_view(c.Hall, sizeof c.Hall - 1));
      for (char& ch : h) ch = upper(ch);
      f.hall.emplace(std::string(without_trailing_blanks(h)), i);
    }
    for (int i = 1; i <= Num_Wyckoff_Info; ++i) {
      const data::Wyckoff_Info_Const& c = data::wyckoff_info_constants[i - 1];
      f.wyckoff.emplace(std::string(without_trailing_blanks(std::string_view(c.HM, sizeof c.HM - 1))), i);
    }
    return f;
  }();
  return x;
}

int look_up(const std::unordered_map<std::string, int>& m, std::string_view key) {
  thread_local std::string k;  // the key, without an allocation per search
  k.assign(without_trailing_blanks(key));
  const auto it = m.find(k);
  return it == m.end() ? 0 : it->second;
}

}  // namespace

int find_spgr_by_hm_filled(std::string_view symbol) {
  return look_up(filled_index().hm, u_case(slice(symbol, 1, 12)));
}

int find_spgr_by_hall_filled(std::string_view symbol) {
  return look_up(filled_index().hall, u_case(slice(symbol, 1, 16)));
}

int find_wyckoff_by_hm_filled(std::string_view hm) { return look_up(filled_index().wyckoff, slice(hm, 1, 12)); }

int find_spgr_by_compact_hm(std::string_view symbol, int* count) {
  if (count) *count = 0;
  auto compact = [](std::string_view s) {
    std::string c;
    for (const char ch : s)
      if (ch != ' ' && ch != '\t') c += static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    return c;
  };
  std::string key = compact(symbol);
  if (key.empty()) return 0;
  static constexpr std::pair<std::string_view, std::string_view> e_glide[] = {
      {"AEM2", "ABM2"}, {"AEA2", "ABA2"}, {"CMCE", "CMCA"}, {"CMME", "CMMA"}, {"CCCE", "CCCA"}};
  for (const auto& [e, glide] : e_glide)
    if (key.compare(0, e.size(), e) == 0 && (key.size() == e.size() || key[e.size()] == ':'))
      key = std::string(glide) + key.substr(e.size());
  int found = 0, distinct = 0;
  for (int i = 1; i <= Spgr_Info.size(); ++i) {
    const std::string& hm = Spgr_Info.row(i).HM;
    if (compact(hm) != key) continue;
    if (found == 0) {
      found = i;
      distinct = 1;
    } else if (!equal_padded(Spgr_Info.row(found).HM, hm)) {
      ++distinct;
    }
  }
  if (count) *count = distinct;
  return distinct == 1 ? found : 0;
}

int find_spgr_by_hall(std::string_view symbol, bool case_fold) {
  if (case_fold) {
    const std::string key = u_case(slice(symbol, 1, 16));
    for (int i = 1; i <= Spgr_Info.size(); ++i) {
      if (equal_upper(key, Spgr_Info.row(i).Hall)) return i;
    }
  } else {
    for (int i = 1; i <= Spgr_Info.size(); ++i) {
      if (text_equal(symbol, Spgr_Info.row(i).Hall)) return i;
    }
  }
  return 0;
}

int find_wyckoff_by_hm(std::string_view hm) {
  const std::string_view key = slice(hm, 1, 12);
  const char k0 = first_char(key);
  for (int i = 1; i <= Wyckoff_Info.size(); ++i) {
    const std::string& row = Wyckoff_Info.row(i).HM;
    if (first_char(row) == k0 && equal_padded(key, row)) return i;
  }
  return 0;
}

}  // namespace korv
