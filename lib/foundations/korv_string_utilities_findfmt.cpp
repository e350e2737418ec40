/*
 * Builds a Fortran read format that fits one free-form data line, given a string of field codes,
 * and can also add up the columns of a numeric format. FindFMT gets the line from a unit or from
 * the caller; then sgetftmfield decodes a code, treatnumerfield or treatmcharfield measures the
 * item, and buildfmt appends its descriptor. The column iPos and the write position iFMT pass from
 * step to step, so fields must be taken in order. Failures travel through the global
 * FindFMT_Error_Code, tested after each step. Line number and messages outlive a call until
 * init_findfmt resets them.
 */
#include "korv_string_utilities_findfmt.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cstdint>
#include <cstdio>

#include "korv_io_format.h"
#include "korv_io_units.h"
#include "korv_string_utilities.h"
#include "korv_text.h"

namespace korv {

// Advanced once per FindFMT call and once more for each blank or comment line skipped: a call that
// starts at 0 and skips two lines leaves 3.
int FindFMT_Line_Number = 0;
int FindFMT_Error_Code = 0;
FindFMT_Message_Type FindFMT_Messages;

namespace {

constexpr int message_lines = 5;
constexpr size_t message_length = 132;
constexpr size_t table_length = 48;

// Entries of the codes -2, -1, 0, 1, ..., 12.
constexpr std::array<std::string_view, 15> error_table = {
    "FindFMT: data line RUNTIME read error nber:",
    "FindFMT: End of file !",
    "FindFMT: no error",
    "FindFMT: empty format descriptor (0 field) !",
    "FindFMT: data string, read error !",
    "FindFMT: integer field found real !",
    "FindFMT: begged dot, sign or 'e' character !",
    "FindFMT: invalid character in an integer field !",
    "FindFMT: invalid field in format descriptor !",
    "FindFMT: invalid character in a numeric field !",
    "FindFMT: 0 character in current field !",
    "FindFMT: format string length exceeded !",
    "FindFMT: separator missing !",
    "FindFMT: incomplete E or D format !",
    "FindFMT: incomplete number !",
};

constexpr bool table_fits() {
  for (std::string_view t : error_table)
    if (t.size() > table_length) return false;
  return true;
}
static_assert(table_fits(), "message table entries hold at most 48 characters");

// Iw of an integer: right-justified in w columns, w asterisks when it does not fit.
std::string int_field(int v, int w) {
  // Widths other than 2 and 4 are written in 6 columns.
  switch (w) {
    case 2: return io::fmt("(i2)", v);
    case 4: return io::fmt("(i4)", v);
    default: return io::fmt("(i6)", v);
  }
}

void clear_messages() {
  // Blanks the lines but does not change how many txt holds; add_message restores that number when
  // it is wrong.
  FindFMT_Messages.nlines = 0;
  for (int k = 1; k <= FindFMT_Messages.txt.size(); ++k) FindFMT_Messages.txt(k).assign(message_length, ' ');
}

// Adds one message line; the lines held never exceed five.
void add_message(std::string_view text) {
  FindFMT_Message_Type& m = FindFMT_Messages;
  // FindFMT_Messages can be changed from outside, so its shape and count are put right before they
  // are used as an index. A sixth line is dropped without notice.
  if (m.txt.size() != message_lines) m.txt = Array1<std::string>(message_lines, std::string(message_length, ' '));
  if (m.nlines < 0) m.nlines = 0;
  if (m.nlines >= message_lines) return;
  ++m.nlines;
  m.txt(m.nlines) = fixed_text(text, message_length);
}

// The full error report: the lines of findfmt_err and the line number.
void error_report(std::string_view aLine, int iPos) {
  // findfmt_err clears the list first, so the line number has to be added after it.
  findfmt_err(aLine, iPos);
  add_message(std::string(" => Please check your input file at line: ") + int_field(FindFMT_Line_Number, 6) + " !");
}

inline bool is_sign(char c) { return c == '+' || c == '-'; }
inline bool is_exponent(char c) { return c == 'E' || c == 'e' || c == 'D' || c == 'd'; }
inline bool is_digit(char c) { return c >= '0' && c <= '9'; }
inline char upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

// Field code of one character of the field-type string (0 when invalid).
int field_code(char c) {
  c = upper(c);
  if (c == 'I') return -1;
  if (c == 'F') return -2;
  if (c >= '1' && c <= '9') return c;
  if (c >= 'A' && c <= 'E') return c - 'A' + 58;
  return 0;
}

// An unsigned decimal number of a format item; 0 when the text is no number.
std::int64_t item_number(std::string_view s) {
  if (s.empty()) return 0;
  std::int64_t v = 0;
  for (char c : s) {
    if (!is_digit(c)) return 0;
    v = v * 10 + (c - '0');
  }
  return v;
}

}  // namespace

std::string findfmt_error_text(int code) {
  if (code < -2) code = -2;
  if (code > 12) return std::string(table_length, ' ');
  return fixed_text(error_table[static_cast<size_t>(code + 2)], table_length);
}

void init_findfmt(std::optional<int> nline) {
  FindFMT_Line_Number = nline.value_or(0);
  clear_messages();
}

void inc_linenum(int n) { FindFMT_Line_Number += n; }

// Steps i to the next field code. ifield = 0 means either the end of the list or an invalid
// character, and only the latter sets FindFMT_Error_Code, so callers must test the error before
// they take 0 as the end. A blank between two codes is invalid.
void sgetftmfield(int& ifield, std::string_view FMTfields, int& i, int n) {
  ++i;
  ifield = 0;
  if (i > n || i > static_cast<int>(FMTfields.size())) return;
  ifield = field_code(FMTfields[static_cast<size_t>(i - 1)]);
  if (ifield == 0) FindFMT_Error_Code = findfmt_invalid_field;
}

void treatnumerfield(int ifield, std::string& aLine, int L, int& iPos, int& nCar) {
  const bool real = ifield == -2;
  if (iPos < 0) iPos = 0;
  const int iPos0 = iPos;
  if (L > static_cast<int>(aLine.size())) L = static_cast<int>(aLine.size());
  int nC = 0;
  bool sign = false;     // a sign taken before the number
  bool number = false;   // the number has been opened
  bool point = false;
  char p = ' ';          // previous character
  auto fail = [&](int code, int pos) {
    FindFMT_Error_Code = code;
    iPos = pos;
    nCar = nC;
  };
  for (int j = iPos0 + 1;; ++j) {
    if (j > L) {  // the end of the line ends the item, after a sign too
      iPos = L + 1;
      nCar = nC;
      return;
    }
    // A reference, because a tab found before the item is overwritten with a blank in the caller's
    // line.
    char& c = aLine[static_cast<size_t>(j - 1)];
    if (!number) {
      if (c == '\t' && j == 1 && !sign) {
        // A tab in column 1 opens no item: nothing is taken.
        iPos = j - 1;
        nCar = nC;
        return;
      }
      if (c == ' ' || c == '\t') {
        ++nC;
        if (sign) return fail(findfmt_incomplete_number, j);
        // A tab before the item reads as a blank (a second one too, so
        // that the number after it is not read as an empty field).
        c = ' ';
        p = c;
        continue;
      }
      if (is_sign(c)) {  // any number of signs may stand before the number
        ++nC;
        sign = true;
        p = c;
        continue;
      }
      ++nC;
      // A number that follows another item must be set off by a blank, a tab or a sign. This
      // catches a word that filled its width: with fields "4I", "abcd5" leaves iPos at 4 and the 5
      // touches the word.
      if (iPos0 >= 2 && nC == 1) return fail(findfmt_separator_missing, j);
      if (c == '.') {
        if (!real) return fail(findfmt_point_in_integer, j);
        point = true;
      } else if (is_exponent(c)) {
        return fail(real ? findfmt_incomplete_exponent : findfmt_exponent_opens_integer, j);
      } else if (!is_digit(c)) {
        return fail(findfmt_invalid_character, j);
      }
      number = true;
      p = c;
      continue;
    }
    // In the number.
    if (c == ' ' || c == '\t') {
      // Opening the number replaced any leading sign in p, so a sign here comes from an exponent:
      // "1e-" followed by a blank has no exponent digits.
      if (is_sign(p)) {
        ++nC;
        return fail(findfmt_incomplete_number, j);
      }
      iPos = j - 1;
      nCar = nC;
      return;
    }
    if (is_sign(c)) {
      if (is_sign(p)) {
        ++nC;
        return fail(findfmt_doubled_mark, j);
      }
      // A sign belongs to a real only right after its exponent letter, as in "1e-3". Elsewhere it
      // separates items: "1.5-2.5" with "FF" gives widths 3 and 4, and iPos stays before the minus
      // so that the next call takes it.
      if (!(real && is_exponent(p))) {  // the sign begins the next item
        iPos = j - 1;
        nCar = nC;
        return;
      }
    } else if (c == '.') {
      ++nC;
      if (point) return fail(findfmt_doubled_mark, j);
      if (!real) return fail(findfmt_point_in_integer, j);
      point = true;
      p = c;
      continue;
    } else if (is_exponent(c)) {
      ++nC;
      if (is_sign(p)) return fail(findfmt_incomplete_exponent, j);
      if (p == c) return fail(findfmt_doubled_mark, j);
      p = c;
      continue;
    } else if (!is_digit(c)) {
      ++nC;
      return fail(findfmt_invalid_character, j);
    }
    ++nC;
    p = c;
  }
}

// Measures one word of at most ifield - 48 characters. nCar becomes the number of blanks to skip
// and ifield is rewritten to the width found, so that a short word does not swallow the next item:
// "12 ab 5" read with "I4I" gives nCar 1 and width 2 for the word.
void treatmcharfield(int& ifield, std::string_view aLine, int L, int& iPos, int& nCar) {
  const int w = ifield - 48;
  if (L > static_cast<int>(aLine.size())) L = static_cast<int>(aLine.size());
  nCar = 0;
  if (iPos < 0) iPos = 0;
  if (iPos >= L) return;
  auto at = [&](int j) { return aLine[static_cast<size_t>(j - 1)]; };
  int nC = 0;
  int j = iPos + 1;
  // After an earlier item one separator column is required and counted in nC. A tab is accepted
  // here, though it is not skipped further on.
  if (iPos >= 2) {
    if (at(j) != ' ' && at(j) != '\t') {
      FindFMT_Error_Code = findfmt_separator_missing;
      iPos = j;
      return;
    }
    nC = 1;
    ++j;
  }
  // Blanks only: a tab after the separator is no part of a word.
  while (j <= L && at(j) == ' ') {
    ++nC;
    ++j;
  }
  int width = 0;
  while (j <= L && width < w && at(j) != ' ' && at(j) != '\t') {
    ++width;
    ++j;
  }
  if (width == 0) {  // a tab stands where the word should start
    FindFMT_Error_Code = findfmt_empty_field;
    iPos = j;
    nCar = nC;
    return;
  }
  iPos = j - 1;
  nCar = nC;
  ifield = width + 48;
}

// Appends one descriptor and its comma at iFMT, which is both the count of characters written and
// the 0-based index of the next one. A word gets a skip and a width, "tr1,a4,"; a number gets its
// full width. The ".0" matters only for input without a decimal point, which then reads as a whole
// number; a point in the data overrides it.
void buildfmt(int ifield, int nCar, int& iFMT, std::string& FMTstring) {
  char d[48];
  int len = 0;
  auto put = [&](const char* t) {
    while (*t) d[len++] = *t++;
  };
  auto num = [&](int v) {  // decimal, all digits (v >= 0 here)
    char r[12];
    int k = 0;
    unsigned u = v < 0 ? 0u : static_cast<unsigned>(v);
    do {
      r[k++] = static_cast<char>('0' + u % 10);
      u /= 10;
    } while (u > 0);
    while (k > 0) d[len++] = r[--k];
  };
  if (ifield == -1) {
    put("i");
    num(nCar);
  } else if (ifield == -2) {
    put("f");
    num(nCar);
    put(".0");
  } else {
    if (nCar > 0) {
      put("tr");
      num(nCar);  // every digit, also past 99 blanks
      put(",a");
    } else {
      put("a");
    }
    num(ifield - 48);
  }
  put(",");
  // The trailing comma counts towards the length, but its place is later taken by the closing
  // parenthesis. "(i2,f4.0)" therefore needs exactly 9 characters.
  const int room = static_cast<int>(FMTstring.size()) - iFMT;
  if (len > room) {
    // Only what fits is written; FMTstring is unfinished.
    for (int k = 0; k < room; ++k) FMTstring[static_cast<size_t>(iFMT + k)] = d[k];
    FindFMT_Error_Code = findfmt_format_too_long;
    iFMT = static_cast<int>(FMTstring.size()) + 1;
    return;
  }
  FMTstring.replace(static_cast<size_t>(iFMT), static_cast<size_t>(len), d, static_cast<size_t>(len));
  iFMT += len;
}

void findfmt_err(std::string_view aLine, int iPos) {
  const int code = FindFMT_Error_Code;
  clear_messages();
  if (code < -1) {
    // FindFMT stores a read status as -100 - ios, and this turns it back: status 29 is kept as
    // -129 and printed as 29.
    add_message(std::string(" ") + std::string(trimmed(error_table[0])) + int_field(-code - 100, 4));
  } else if (code >= 13) {
    add_message(std::string(" FMT decode error number:") + int_field(code, 2));
  } else {
    add_message(std::string(" ") + std::string(trimmed(error_table[static_cast<size_t>(code + 2)])));
  }
  const int m = std::max(len_trim(aLine), 1);
  // The blank and two quotes add 3 characters, so 129 is the longest text that fits a line of 132.
  // Longer lines are shown without quotes.
  if (m <= 129) {
    add_message(std::string(" '") + fixed_text(aLine, static_cast<size_t>(m)) + "'");
    if (iPos == 1) {
      add_message("  ^----");
    } else if (iPos >= 2) {
      // The text starts in column 3, after the blank and the quote, so the marker for column iPos
      // belongs in iPos + 2: one blank, iPos dashes, then '^'. The branch without quotes needs one
      // dash fewer.
      const size_t dashes = std::min(static_cast<size_t>(iPos), message_length);
      add_message(" " + std::string(dashes, '-') + "^");
    }
  } else {
    add_message(" " + std::string(aLine));
    if (iPos >= 1) {
      const size_t dashes = std::min(static_cast<size_t>(iPos - 1), message_length);
      add_message(" " + std::string(dashes, '-') + "^");
    }
  }
}

// Makes FMTstring fit one data line: "12 3.5" with "IF" gives "(i2,f4.0)". With Lun < 1 the line
// is aLine as passed; otherwise records are read from Lun into aLine until one is neither blank
// nor a comment starting with '!' or '#'. After an error FMTstring is incomplete, so test
// FindFMT_Error_Code before using it.
void FindFMT(int Lun, std::string& aLine, std::string_view FMTfields, std::string& FMTstring,
             std::optional<int> idebug) {
  set_text(FMTstring, "()");
  // Skips the opening parenthesis only; the first descriptor overwrites the closing one.
  int iFMT = 1;
  FindFMT_Error_Code = findfmt_ok;
  const int n = len_trim(FMTfields);
  ++FindFMT_Line_Number;

  if (n == 0) {
    FindFMT_Error_Code = findfmt_blank_fields;
    error_report(aLine, 0);
    return;
  }
  const std::string_view fields = FMTfields.substr(0, static_cast<size_t>(n));

  int L = 0;
  if (Lun < 1) {
    L = len_trim(aLine);
  } else {
    std::string record;
    for (;;) {
      const int ios = io::read_line(Lun, record);
      if (ios == io::io_end) {
        // The line is added to the lines held; a full list starts afresh.
        if (FindFMT_Messages.nlines >= message_lines) clear_messages();
        add_message(std::string(" => Non FATAL End of file !,  logical unit: ") + int_field(Lun, 4));
        FindFMT_Error_Code = findfmt_end_of_file;
        return;
      }
      if (ios > 0) {
        FindFMT_Error_Code = ios > INT_MAX - 100 ? INT_MIN : -100 - ios;
        error_report(aLine, 0);
        return;
      }
      // The record cut or padded to aLine's length, then left-adjusted.
      const size_t len = aLine.size();
      // The record is cut before it is shifted, so leading blanks use up room: with aLine of 10
      // characters, "   12 34567890" becomes "12 3456" and three blanks.
      const size_t cut = std::min(record.size(), len);
      size_t lead = record.find_first_not_of(' ');
      if (lead == std::string::npos || lead > cut) lead = cut;
      const size_t take = cut - lead;
      aLine.replace(0, take, record, lead, take);
      aLine.replace(take, len - take, len - take, ' ');
      L = len_trim(std::string_view(aLine).substr(0, take));
      // The echo comes before the skip test, so blank and comment lines are echoed too.
      if (idebug && *idebug > 0) io::write_line(*idebug, trimmed(aLine));
      // L == 0 is tested first, which also keeps aLine[0] from being read when aLine is empty.
      if (L == 0 || aLine[0] == '!' || aLine[0] == '#') {
        ++FindFMT_Line_Number;
        continue;
      }
      break;
    }
  }

  int iPos = 0;
  int k = 0;
  for (;;) {
    int ifield = 0;
    sgetftmfield(ifield, fields, k, n);
    if (FindFMT_Error_Code != 0) {
      error_report(aLine, iPos);
      return;
    }
    if (ifield == 0) break;  // all fields done
    int nC = 0;
    if (ifield < 0) {
      treatnumerfield(ifield, aLine, L, iPos, nC);
      if (FindFMT_Error_Code != 0) {
        error_report(aLine, iPos);
        return;
      }
      if (nC == 0) {  // nothing taken: no message lines are made
        FindFMT_Error_Code = findfmt_empty_field;
        return;
      }
    } else if (iPos < L) {
      treatmcharfield(ifield, aLine, L, iPos, nC);
      if (FindFMT_Error_Code != 0) {
        error_report(aLine, iPos);
        return;
      }
    }
    buildfmt(ifield, nC, iFMT, FMTstring);
    if (FindFMT_Error_Code != 0) {
      error_report(aLine, iPos);
      return;
    }
    // With "12" and fields "II4" the first item uses up the line, so the others get a nominal 1
    // column or 1 blank skipped, giving "(i2,i1,tr1,a4)". The words keep their declared width.
    if (iPos >= L && k < n) {
      // The line is used up: the remaining items read past its end.
      for (;;) {
        sgetftmfield(ifield, fields, k, n);
        if (FindFMT_Error_Code != 0) {
          error_report(aLine, iPos);
          return;
        }
        if (ifield == 0) break;
        buildfmt(ifield, 1, iFMT, FMTstring);
        if (FindFMT_Error_Code != 0) {
          error_report(aLine, iPos);
          return;
        }
      }
      break;
    }
  }
  // Each descriptor ends in a comma and at least one was written, so this replaces the last comma.
  FMTstring[static_cast<size_t>(iFMT - 1)] = ')';
  FindFMT_Error_Code = findfmt_ok;
}

// Adds up the columns of a format such as "(2F8.2,3X,I4)": 2 * 8 + 3 + 4 = 23. Decimals are cut at
// the dot. An item without any of F, I, G, E or X, such as A4, stops the scan; that and a total of
// 0 both give n_col = 0 and set the error pair.
void NumCol_from_NumFmt(std::string_view Str, int& n_col) {
  std::string text;
  text.reserve(Str.size());
  for (char c : Str)
    if (c != ' ') text += upper(c);
  // Without the parentheses.
  std::string_view rest;
  // The first and last characters are dropped without a look at what they are. A text of two
  // characters or fewer leaves one empty item, which counts as illegal.
  if (text.size() > 2) rest = std::string_view(text).substr(1, text.size() - 2);

  std::int64_t total = 0;
  bool bad = false;
  size_t start = 0;
  for (;;) {
    const size_t comma = rest.find(',', start);
    std::string_view item = rest.substr(start, comma == std::string_view::npos ? std::string_view::npos : comma - start);
    const size_t dot = item.find('.');
    if (dot != std::string_view::npos) item = item.substr(0, dot);
    if (item.size() > 10) item = item.substr(0, 10);
    const size_t p = item.find_first_of("FIGEX");
    if (p == std::string_view::npos) {
      bad = true;
      break;
    }
    const std::int64_t after = item_number(item.substr(p + 1));
    if (p == 0) {
      total += after;
    } else {
      const std::int64_t count = item_number(item.substr(0, p));
      // For X the repeat count is itself the number of columns; for the other letters it
      // multiplies the width.
      total += item[p] == 'X' ? count : count * after;
    }
    // Capped after each item, so a long list cannot overflow the sum and the result fits an int.
    if (total > INT_MAX) total = INT_MAX;
    if (comma == std::string_view::npos) break;
    start = comma + 1;
  }
  n_col = bad ? 0 : static_cast<int>(total);
  if (bad || n_col == 0) set_string_error("Illegal format string passed to subroutine:  NumCol_from_NumFmt");
}

}  // namespace korv
