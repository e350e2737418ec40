/*
 * Splits a numor file, held as a list of lines, into its lettered blocks and reads them one at a
 * time. Count_Blocks has to run before Index_Blocks, which sizes its table by the counts; the
 * first and last lines found there are what the block readers take. A reader checks the header,
 * takes the count line where its kind has one, then the text and the values. Text, reals and
 * integers land in module buffers that the next read replaces, so a caller must use or copy them
 * first. Get_Numor_Structure works apart from this, on a file on disk.
 */
#include "korv_instrm_data_blocks.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <sstream>

#include "korv_instrm_data_internal.h"
#include "korv_io_format.h"
#include "korv_io_units.h"
#include "korv_text.h"

namespace korv {

namespace {

// The place of a letter is its kind minus 1, so the order here must agree with the constants
// Block_R to Block_V: R is 1, S is 3 and V is 7.
constexpr char Block_Letters[] = "RASFIJV";

std::string header_of(int kind) { return std::string(10, Block_Letters[kind - 1]); }

std::string kind_name(int kind) { return std::string(1, Block_Letters[kind - 1]); }

bool starts_with_header(std::string_view line, int kind) {
  // Text behind the ten letters does not matter, but nine letters and a blank are no header.
  return line.size() >= 10 && line.substr(0, 10) == std::string_view(header_of(kind));
}

// The field of columns [col, col + width) of a line; past its end, blanks.
std::string_view field(std::string_view line, int col, int width) {
  // Columns count from 1. A line that ends inside the field gives the part it has, so a short last
  // number is still read.
  if (static_cast<int>(line.size()) < col) return {};
  return line.substr(static_cast<size_t>(col - 1), static_cast<size_t>(width));
}

// An integer field: blanks in it count as nothing (a blank field reads 0);
// false when it is not a number.
bool int_field(std::string_view f, int& v) {
  std::string owned;
  for (char c : f)
    if (c != ' ') owned += c;
  std::string_view t = owned;
  v = 0;
  if (t.empty()) return true;
  // std::from_chars takes a minus sign but no plus sign, so a plus is removed first.
  if (t.front() == '+') t.remove_prefix(1);
  auto [p, ec] = std::from_chars(t.data(), t.data() + t.size(), v);
  // The whole field has to be used up: "2x" stops at the x and is refused. A number too large for
  // an int is refused through ec.
  return ec == std::errc() && p == t.data() + t.size();
}

bool real_field(std::string_view f, float& v) {
  v = 0.0f;
  if (len_trim(f) == 0) return true;
  // (a numor holds no Inf or NaN: such a field is a bad number)
  return io::read_fmt(f, "(e16.8)", v) == 0 && std::isfinite(v);
}

void bad_number(int kind, int line) {
  set_instrmdata_error(" A bad number has been found in a Block " + kind_name(kind) + "-Type (line " +
                       std::to_string(line) + ")");
}

std::string text_line(std::string_view line) { return fixed_text(slice(line, 1, Block_Text_Length), Block_Text_Length); }

// Common start of a block reader: the flag cleared, the buffers released and
// the header checked.  Returns false (error set) when line first is not a
// header of the kind.
bool open_block(const Array1<std::string>& lines, int first, int kind) {
  // The message is left alone here, so an older one may stand beside a cleared flag; the flag is
  // what tells whether this read worked.
  InstrmData_Error_Flag = false;
  Block_Text = Array1<std::string>();
  N_Block_Text = 0;
  if (kind == Block_F) {
    Block_Reals = Array1<float>();
    N_Block_Reals = 0;
  }
  if (kind == Block_I || kind == Block_J) {
    Block_Ints = Array1<int>();
    N_Block_Ints = 0;
  }
  if (first < 1 || first > lines.size() || !starts_with_header(lines(first), kind)) {
    set_instrmdata_error(" A bad Block " + kind_name(kind) + "-Type has been found");
    return false;
  }
  return true;
}

// The ten fields (10I8) of the count line, first + 1.
bool count_line(const Array1<std::string>& lines, int first, int kind, int (&c)[10]) {
  std::fill(std::begin(c), std::end(c), 0);
  int n = first + 1;
  // A header on the last line of the list has no count line. That is no error: the ten counts stay
  // 0.
  if (n > lines.size()) return true;
  for (int i = 0; i < 10; ++i) {
    if (!int_field(field(lines(n), 1 + 8 * i, 8), c[i])) {
      std::fill(std::begin(c), std::end(c), 0);
      bad_number(kind, n);
      return false;
    }
  }
  return true;
}

// Block_Text = lines first + 2 to first + 1 + t.  With checked, a line past
// last stops the copy with the given message (false).
bool copy_text(const Array1<std::string>& lines, int first, int last, int t, bool checked, std::string_view message) {
  if (t < 1) return true;
  // No block holds more text lines than its file has lines: a count beyond
  // them (2^31 in a damaged numor asked for gigabytes) sizes no more.
  t = std::min(t, lines.size());
  Block_Text = Array1<std::string>(t, std::string(Block_Text_Length, ' '));
  N_Block_Text = t;
  for (int i = 1; i <= t; ++i) {
    int n = first + 1 + i;
    // The buffer and N_Block_Text already have their announced size here, so the lines copied
    // before the block ran out stay readable and the others are blank.
    if (checked && n > last) {
      set_instrmdata_error(message);
      return false;
    }
    // Without the check, missing lines are left blank and the read goes on.
    if (n > lines.size()) break;
    Block_Text(i) = text_line(lines(n));
  }
  return true;
}

// Values of an F, I or J block: data lines first + t + 2 to last, per_line
// values of width columns each on every line but the last, the remainder on
// the last; nothing beyond the n-th.
template <class T, class Parse>
bool read_values(const Array1<std::string>& lines, int first, int last, int t, int n, int per_line, int width,
                 int kind, Array1<T>& values, Parse parse) {
  if (n < 1) return true;
  values = Array1<T>(n, T(0));
  // Values that are announced but have no data line at all read as zeros, and the read succeeds.
  if (last < first + t + 2) return true;
  // The remainder on the last line: for n = 12 and 5 a line it is 12 - 15 + 5 = 2, and for n = 10
  // it is 10 - 10 + 5 = 5, a full line and not 0.
  int rest = n - per_line * ((n + per_line - 1) / per_line) + per_line;
  int k = 0;
  for (int ln = first + t + 2; ln <= last && ln <= lines.size() && k < n; ++ln) {
    // The last line of the block is held to the remainder even when lines before it are missing:
    // 12 reals on two lines give 5 + 2 values, and the other five stay 0.
    int on_line = ln == last ? rest : per_line;
    for (int i = 0; i < on_line && k < n; ++i) {
      T v{};
      if (!parse(field(lines(ln), 1 + width * i, width), v)) {
        // One bad field spoils the block: the values go back to zero, and the caller leaves its
        // count at 0.
        values.fill(T(0));
        bad_number(kind, ln);
        return false;
      }
      values(++k) = v;
    }
  }
  return true;
}

}  // namespace

int Block_Header_Kind(std::string_view line) {
  for (int k = Block_R; k <= Block_V; ++k)
    if (starts_with_header(line, k)) return k;
  return 0;
}

void Count_Blocks(const Array1<std::string>& lines, int nlines) {
  Block_Counts = Vec<int, 7>{};
  int n = std::min(nlines, lines.size());
  for (int i = 1; i <= n; ++i) {
    int k = Block_Header_Kind(lines(i));
    if (k != 0) Block_Counts(k) += 1;
  }
}

// Needs the Block_Counts of the same lines. Entry (k, m, 1) is the header line of the m-th block
// of kind k and (k, m, 2) its last line; 0 in both means that there is no such block.
void Index_Blocks(const Array1<std::string>& lines, int nlines) {
  Block_Index = Array3<int>();
  int nmax = 0;
  for (int k = 1; k <= 7; ++k) nmax = std::max(nmax, Block_Counts(k));
  if (nmax == 0) return;
  Block_Index = Array3<int>(7, nmax, 2, 0);
  int n = std::min(nlines, lines.size());
  for (int k = 1; k <= 7; ++k) {
    if (Block_Counts(k) == 0) continue;
    int m = 1;
    for (int i = 1; i <= n; ++i) {
      // Two states: while block m has no start, the scan looks for a header of kind k; once it has
      // one, a header of any kind closes it on the line before.
      if (Block_Index(k, m, 1) == 0) {
        if (starts_with_header(lines(i), k)) Block_Index(k, m, 1) = i;
        continue;
      }
      if (Block_Header_Kind(lines(i)) == 0) continue;
      Block_Index(k, m, 2) = i - 1;
      // Stops when the last counted block is closed; going on would index past the table.
      if (m == Block_Counts(k)) break;
      ++m;
      if (starts_with_header(lines(i), k)) Block_Index(k, m, 1) = i;
    }
    for (int j = 1; j <= nmax; ++j) {
      // A block that no header follows is still open and runs to the last line.
      if (Block_Index(k, j, 1) != 0 && Block_Index(k, j, 2) == 0) {
        Block_Index(k, j, 2) = n;
        break;
      }
    }
  }
}

void Read_Block_R(const Array1<std::string>& lines, int first, int last, int& numor, int& value3) {
  numor = 0;
  value3 = 0;
  if (!open_block(lines, first, Block_R)) return;
  int c[10];
  if (!count_line(lines, first, Block_R, c)) return;
  // The numbers are stored before the text is copied, so they stay available when the text turns
  // out too short.
  numor = c[0];
  value3 = c[2];
  copy_text(lines, first, last, c[1], true, "  Impossible to read a line for this block!");
}

void Read_Block_A(const Array1<std::string>& lines, int first, int last, int& nchars, std::string& text) {
  // The length of text on entry chooses the form of the result: an empty string receives the whole
  // text, any other keeps its length.
  size_t length = text.size();
  nchars = 0;
  text.assign(length, ' ');
  if (!open_block(lines, first, Block_A)) return;
  int c[10];
  if (!count_line(lines, first, Block_A, c)) return;
  nchars = c[0];
  int t = c[1];
  copy_text(lines, first, last, t, true, " Impossible to read a line for this block!");
  if (nchars < 1) return;
  std::string assembled;
  // Rounds up to whole lines: 100 characters take (100 + 79) / 80 = 2 lines.
  int nl = (nchars + 79) / 80;
  for (int i = 0; i < nl; ++i) {
    int ln = first + t + 2 + i;
    if (ln > lines.size()) break;
    assembled.resize(static_cast<size_t>(len_trim(assembled)));
    assembled += text_line(lines(ln));
    assembled += '\n';
  }
  if (length == 0)
    text = assembled;
  else
    text = fixed_text(assembled, length);
}

void Read_Block_S(const Array1<std::string>& lines, int first, int last, int& s1, int& s2, int& s3, int& s4,
                  int& s6) {
  s1 = s2 = s3 = s4 = s6 = 0;
  if (!open_block(lines, first, Block_S)) return;
  int c[10];
  if (!count_line(lines, first, Block_S, c)) return;
  s1 = c[0];
  s2 = c[1];
  s3 = c[2];
  s4 = c[3];
  s6 = c[5];
  // The fifth field is the number of text lines, which is why it is used here and not returned.
  copy_text(lines, first, last, c[4], true, " Impossible to read a line for this block!");
}

void Read_Block_F(const Array1<std::string>& lines, int first, int last) {
  if (!open_block(lines, first, Block_F)) return;
  int c[10];
  if (!count_line(lines, first, Block_F, c)) return;
  copy_text(lines, first, last, c[1], false, "");
  // The value lines start behind the announced text lines, so a wrong text count shifts them too.
  // The count of reals is set after a full success, and a negative count in the file becomes 0.
  if (read_values(lines, first, last, c[1], c[0], 5, 16, Block_F, Block_Reals, real_field))
    N_Block_Reals = std::max(c[0], 0);
}

void Read_Block_I(const Array1<std::string>& lines, int first, int last) {
  if (!open_block(lines, first, Block_I)) return;
  int c[10];
  if (!count_line(lines, first, Block_I, c)) return;
  copy_text(lines, first, last, c[1], false, "");
  if (read_values(lines, first, last, c[1], c[0], 10, 8, Block_I, Block_Ints, int_field))
    N_Block_Ints = std::max(c[0], 0);
}

void Read_Block_J(const Array1<std::string>& lines, int first, int last) {
  if (!open_block(lines, first, Block_J)) return;
  int c[10];
  if (!count_line(lines, first, Block_J, c)) return;
  copy_text(lines, first, last, c[1], false, "");
  if (read_values(lines, first, last, c[1], c[0], 8, 10, Block_J, Block_Ints, int_field))
    N_Block_Ints = std::max(c[0], 0);
}

void Read_Block_V(const Array1<std::string>& lines, int first, int last) {
  if (!open_block(lines, first, Block_V)) return;
  int last_line = std::min(last, lines.size());
  int n = last_line - first;
  if (n < 1) return;
  Block_Text = Array1<std::string>(n);
  N_Block_Text = n;
  for (int i = 1; i <= n; ++i) Block_Text(i) = text_line(lines(first + i));
}

void Get_Numor_Structure(std::string_view filename, int& header_lines, int& frame_lines) {
  init_err_instrmdata();
  header_lines = 0;
  // Starts at 1 for the S line itself, which the first loop has already read when the second
  // begins to count.
  frame_lines = 1;
  std::string name(trimmed(filename));
  if (instrm_detail::refused_input(name)) return;
  std::istringstream in;
  korv::io::open_text_stream(name, in);
  if (name.empty() || !in) {
    set_instrmdata_error(" The file " + name + " does not exist.");
    return;
  }
  std::string line;
  bool found = false;
  int read = io::io_ok;
  while ((read = io::get_line(in, line)) == io::io_ok) {
    if (starts_with_header(line, Block_S)) {
      found = true;
      break;
    }
    ++header_lines;
  }
  // The lines counted so far mean nothing in such a file, so the count is withdrawn.
  if (read == io::io_record_too_long) {  // a file of no text, no numor
    header_lines = 0;
    set_instrmdata_error(" The file " + name + " cannot be read: " + io::iostat_text(read));
    return;
  }
  if (header_lines == 0) {
    set_instrmdata_error(" " + name + " has no header.");
    return;
  }
  if (found) {
    while (io::get_line(in, line) == io::io_ok) {
      if (starts_with_header(line, Block_S)) break;
      ++frame_lines;
    }
  }
  // Still 1 either because no S header was found or because nothing follows it before the next S
  // header or the end; both are reported as no frame.
  if (frame_lines == 1) set_instrmdata_error(" " + name + " has no frame.");
}

}  // namespace korv
