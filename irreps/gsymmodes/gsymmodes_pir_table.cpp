/*
 * Loads a text table of irreducible representations into one global object and computes
 * representation matrices from it. The reader packs k-vectors, operators and matrix elements into
 * byte pools, and each irrep's record keeps 1-based pointers into them, which the unpack functions
 * follow back. The matrix of a general space-group operator is a translation matrix times the
 * tabulated matrix of the operator with the same rotation part. Functions that can fail return
 * false and leave a message in the shared error state. The table has to be read before the query
 * functions have anything to work on.
 */
#include "gsymmodes_pir_table.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <numbers>
#include <numeric>
#include <sstream>

#include "gsymmodes_irreps_block.h"
#include "korv_io_replace.h"
#include "korv_io_units.h"

namespace gsymmodes {

// Shared by all the functions below; a new read replaces it as a whole, so pointers into its pools
// do not outlive a call of Read_PIR_Table.
PIR_Table_Type PIR_Table;
bool PIR_Error_Flag = false;
std::string PIR_Error_Message;

// Only the reader and the writer of the table call this on entry. The query functions leave an
// earlier error standing, so judge them by their return value, not by the flag.
void init_err_pir() {
  PIR_Error_Flag = false;
  PIR_Error_Message.clear();
}

namespace {

// Returns false so that a caller can record the fault and leave in one statement; a later fault
// overwrites the message of an earlier one.
bool fail(const std::string& message) {
  PIR_Error_Flag = true;
  PIR_Error_Message = message;
  return false;
}

// The 17 constants, the irrational ones at single precision widened.
double single(double x) { return static_cast<double>(static_cast<float>(x)); }
// The index is the code stored in the matrix pool. Entry 0 is only a filler: the codes run from 1
// to 17, so code 1 is 0.0, code 2 is 1.0 and code 10 is sqrt(2)/2. Reordering the list changes the
// meaning of every stored code.
const std::array<double, 18> PIR_Constants = [] {
  const double r2 = std::numbers::sqrt2, r3 = std::numbers::sqrt3;
  return std::array<double, 18>{0.0,
                                0.0,
                                1.0,
                                -1.0,
                                0.5,
                                -0.5,
                                0.25,
                                -0.25,
                                single(r3 / 2),
                                single(-r3 / 2),
                                single(r2 / 2),
                                single(-r2 / 2),
                                single(r3 / 4),
                                single(-r3 / 4),
                                single((r3 + 1) / 4),
                                single(-(r3 + 1) / 4),
                                single((r3 - 1) / 4),
                                single(-(r3 - 1) / 4)};
}();

// Centrings, by the position of their letter in "PABCFIR": the primitive
// translations (numerators, one per row), their denominator, and the
// conventional-to-primitive matrix.
constexpr std::string_view centring_letters = "PABCFIR";
constexpr int primitive[7][3][3] = {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}},   {{2, 0, 0}, {0, 1, -1}, {0, 1, 1}},
                                    {{1, 0, -1}, {0, 2, 0}, {1, 0, 1}},  {{1, -1, 0}, {1, 1, 0}, {0, 0, 2}},
                                    {{0, 1, 1}, {1, 0, 1}, {1, 1, 0}},   {{-1, 1, 1}, {1, -1, 1}, {1, 1, -1}},
                                    {{2, 1, 1}, {-1, 1, 1}, {-1, -2, 1}}};
// One denominator serves all three rows: for A the second row (0, 1, -1) with 2 means the
// translation (0, 1/2, -1/2).
constexpr int primitive_q[7] = {1, 2, 2, 2, 2, 2, 3};
// Applied to a translation in conventional coordinates, the matrix gives whole numbers exactly for
// lattice vectors. For A, (0, 1/2, 1/2) gives (0, 1, 0) and is accepted, while (0, 1/2, 0) gives
// (0, 1/2, -1/2) and is not.
constexpr int to_primitive[7][3][3] = {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}},  {{1, 0, 0}, {0, 1, 1}, {0, -1, 1}},
                                       {{1, 0, 1}, {0, 1, 0}, {-1, 0, 1}}, {{1, 1, 0}, {-1, 1, 0}, {0, 0, 1}},
                                       {{-1, 1, 1}, {1, -1, 1}, {1, 1, -1}}, {{0, 1, 1}, {1, 0, 1}, {1, 1, 0}},
                                       {{1, 0, 1}, {-1, 1, 1}, {0, -1, 1}}};

// The centring is the first letter of the group symbol. An empty symbol, as in an entry that was
// never read, or an unknown letter gives -1, which callers must test before indexing the centring
// tables.
int centring_of(int ir) {
  const char c = PIR_Table.irreps(ir).group_symbol.empty() ? ' ' : PIR_Table.irreps(ir).group_symbol[0];
  const size_t at = centring_letters.find(c);
  return at == std::string_view::npos ? -1 : static_cast<int>(at);
}

bool irrep_number_ok(int ir) { return ir >= 1 && ir <= PIR_Capacity; }

// Normalising: divide by the greatest common divisor of the entries when it
// is 2 or more.
void normalise(int* v, int n) {
  // Starting from 0 works because gcd(0, x) is x; a vector of zeros ends with 0 and stays as it
  // is. The divisor is positive, so signs are kept and a negative denominator remains negative:
  // (2, 0, 4, -6) becomes (1, 0, 2, -3).
  int g = 0;
  for (int i = 0; i < n; ++i) g = std::gcd(g, std::abs(v[i]));
  if (g >= 2)
    for (int i = 0; i < n; ++i) v[i] /= g;
}

Rational4 normalised(Rational4 v) {
  normalise(v.e.data(), 4);
  return v;
}

// The element (4, 4) is the common denominator of the whole matrix, so dividing all 16 entries by
// one factor leaves the operator the same.
Mat4i normalised(Mat4i m) {
  int v[16];
  for (int i = 1; i <= 4; ++i)
    for (int j = 1; j <= 4; ++j) v[4 * (i - 1) + j - 1] = m(i, j);
  normalise(v, 16);
  for (int i = 1; i <= 4; ++i)
    for (int j = 1; j <= 4; ++j) m(i, j) = v[4 * (i - 1) + j - 1];
  return m;
}

// List-directed groups of items over the lines of the file: each group
// begins on a new line and the rest of its last line is dropped; a group of
// no items takes one line.
struct Items {
  std::vector<std::string> lines;
  // Index of the first line not yet consumed; adding 1 gives the line number used in messages.
  size_t next = 0;

  // Appends the items of one line to out. Runs of blanks, tabs and commas count as one separator,
  // so two commas in a row do not make an empty item.
  static void split(const std::string& line, std::vector<std::string>& out, bool& slash) {
    size_t i = 0;
    while (i < line.size()) {
      const char c = line[i];
      if (c == ' ' || c == ',' || c == '\t' || c == '\r') {
        ++i;
      } else if (c == '\'' || c == '"') {
        // Quoted text is kept as one item with its blanks, which the padded group symbols and
        // labels need. Without a closing quote the item runs to the end of the line.
        const size_t end = line.find(c, i + 1);
        out.push_back(line.substr(i + 1, end == std::string::npos ? std::string::npos : end - i - 1));
        i = end == std::string::npos ? line.size() : end + 1;
      } else if (c == '/') {
        // A slash at the start of an item ends the whole group. Inside an unquoted item, as in
        // 1/2, it is an ordinary character, because the scan below stops only at separators.
        slash = true;
        return;
      } else {
        size_t j = i;
        while (j < line.size() && line[j] != ' ' && line[j] != ',' && line[j] != '\t' && line[j] != '\r') ++j;
        out.push_back(line.substr(i, j - i));
        i = j;
      }
    }
  }

  // Fetches n items, running over as many lines as needed. It returns false when the lines run out
  // or a slash ends the group early; the lines consumed by then are not given back.
  bool read(size_t n, std::vector<std::string>& out) {
    out.clear();
    if (n == 0) {
      if (next >= lines.size()) return false;
      ++next;
      return true;
    }
    bool slash = false;
    while (out.size() < n && !slash) {
      if (next >= lines.size()) return false;
      split(lines[next++], out, slash);
    }
    if (out.size() < n) return false;
    // Surplus items of the last line are dropped, so the next group starts on a fresh line.
    out.resize(n);
    return true;
  }
};

// Accepts the item only if all of it is a number. The limit of 1000000000 on either side keeps the
// cast to int within range, also where long is wider.
bool to_int(const std::string& s, int& v) {
  char* end = nullptr;
  const long x = std::strtol(s.c_str(), &end, 10);
  if (end == s.c_str() || *end != '\0' || x < -1000000000L || x > 1000000000L) return false;
  v = static_cast<int>(x);
  return true;
}

// Fortran exponents are turned into C ones first, so 1.0D-3 is read as 1.0e-3. Infinities and NaN
// are refused.
bool to_real(const std::string& s, double& v) {
  std::string t = s;
  for (char& c : t)
    if (c == 'd' || c == 'D') c = 'e';
  char* end = nullptr;
  v = std::strtod(t.c_str(), &end);
  return end != t.c_str() && *end == '\0' && std::isfinite(v);
}

// The table being read, named in the place of a fault.
std::string table_name;
std::string at_line(size_t line) {
  return " (line " + std::to_string(line) + " of the table" + (table_name.empty() ? "" : " " + table_name) + ")";
}

// Checks the capacity before storing anything, then appends each item as a signed byte. A bad item
// stops it midway with the items before it already in the pool, so a failure has to end the whole
// read.
bool byte_items(const std::vector<std::string>& items, std::vector<std::int8_t>& pool, size_t capacity,
                const char* what, size_t line) {
  if (pool.size() + items.size() > capacity) return fail(std::string(" => The table's ") + what + " overflow their pool" + at_line(line));
  for (const std::string& s : items) {
    int v = 0;
    if (!to_int(s, v) || v < -128 || v > 127)
      return fail(std::string(" => Error reading the ") + what + ": \"" + s + "\" is no integer of -128..127" + at_line(line));
    pool.push_back(static_cast<std::int8_t>(v));
  }
  return true;
}

// Cuts or pads with blanks to exactly n characters, so that symbols from quoted and unquoted items
// compare equal.
std::string fixed_text(const std::string& s, size_t n) {
  std::string t = s.substr(0, std::min(s.size(), n));
  t.resize(n, ' ');
  return t;
}

// The group of each run of consecutive entries with one symbol: the number of
// its compact symbol, else the one after the group before.
bool fill_ranges() {
  auto& range = PIR_Table.range;
  for (auto& r : range) r = {0, 0};
  std::string previous;
  int previous_n = -1, group = 0;
  for (int n = 1; n <= PIR_Capacity; ++n) {
    const PIR_Irrep& e = PIR_Table.irreps(n);
    if (e.op_count == 0) continue;
    // A new run starts at a change of symbol and also at a gap in the numbers. A known symbol that
    // returns after a gap thus meets its own filled range below and is refused.
    if (e.group_symbol != previous || n != previous_n + 1) {
      int g = SG_Number_Of_Compact_Symbol(e.group_symbol);
      if (g == 0) g = SG_Number_Of_Compact_Symbol(Compact_SG_Symbol(e.group_symbol));
      // A symbol that neither lookup knows is taken as the group following the last one: after
      // group 5 it counts as group 6.
      if (g == 0) g = group + 1;
      if (g > PIR_Groups) return fail(" => The table holds irreps of more than 230 groups at irrep " + std::to_string(n));
      if (range[static_cast<size_t>(g)][0] != 0)
        return fail(" => The irreps of space group " + std::to_string(g) + " are not consecutive in the table (irrep " +
                    std::to_string(n) + ")");
      range[static_cast<size_t>(g)][0] = n;
      group = g;
    }
    // Moves the end of the current range along with every irrep, so a group with a single irrep
    // has equal ends.
    range[static_cast<size_t>(group)][1] = n;
    previous = e.group_symbol;
    previous_n = n;
  }
  // The whole published table: its known ranges.
  if (PIR_Table.entries >= PIR_Capacity) {
    constexpr int known[][3] = {{1, 1, 9},      {2, 10, 26},    {3, 27, 53},       {4, 54, 76},      {5, 77, 92},
                                {6, 93, 117},   {7, 118, 138},  {229, 10201, 10258}, {230, 10259, 10294}};
    for (const auto& k : known)
      if (range[static_cast<size_t>(k[0])][0] != k[1] || range[static_cast<size_t>(k[0])][1] != k[2])
        return fail(" => The irreps of space group " + std::to_string(k[0]) + " are not those of the published table");
  }
  return true;
}

}  // namespace

// Mode 1 turns a code into its value and cannot fail, as a code outside 1..17 gives 0. Any other
// mode looks up the code for a value.
bool pir_data_constant(int mode, std::int8_t& code, double& value) {
  if (mode == 1) {
    value = code >= 1 && code <= 17 ? PIR_Constants[static_cast<size_t>(code)] : 0.0;
    return true;
  }
  for (int c = 1; c <= 17; ++c) {
    // The tolerance lets rounded text match: 0.70711 differs from sqrt(2)/2 by about 3e-6 and gets
    // code 10. The constants lie much further apart than 1e-4, so at most one can match.
    if (std::abs(value - PIR_Constants[static_cast<size_t>(c)]) < 1e-4) {
      code = static_cast<std::int8_t>(c);
      return true;
    }
  }
  return fail("Error in pir_data_constant: value of x not found.");
}

// Each arm takes 16 bytes: three numerators and a denominator for the constant part, then the same
// four for each of the three parameters. With (0, 1, 0, 2), then (1, 0, 0, 2) and a first
// parameter of 0.2, the result is (0.1, 0.5, 0). Both ir and b count from 1 and must be in range.
Vec3d PIR_K_Vector(int ir, int b, const Vec3d& params, bool zero_as_one) {
  const PIR_Irrep& e = PIR_Table.irreps(ir);
  const std::int8_t* r = PIR_Table.k_pool.data() + (e.k_pointer - 1) + 16 * (b - 1);
  Vec3d k{};
  const double q = r[3] == 0 ? 1.0 : r[3];
  for (int i = 0; i < 3; ++i) k.e[static_cast<size_t>(i)] = r[i] / q;
  // With fixed k-vectors the parameter groups have nothing to add. The zero_as_one mode goes
  // through them all the same and takes a zero denominator as 1 instead of skipping the group.
  if (e.fixed && !zero_as_one) return k;
  for (int g = 1; g <= 3; ++g) {
    const std::int8_t* c = r + 4 * g;
    if (c[3] == 0 && !zero_as_one) continue;
    const double qg = c[3] == 0 ? 1.0 : c[3];
    for (int i = 0; i < 3; ++i) k.e[static_cast<size_t>(i)] += c[i] * params.e[static_cast<size_t>(g - 1)] / qg;
  }
  return k;
}

// Succeeds also with a table that stops early, as long as the irreps before that point form valid
// groups. The global table is emptied before the file is looked at, so after a failure it is empty
// or only partly filled, and its previous contents are gone.
bool Read_PIR_Table(std::optional<std::string_view> directory) {
  init_err_pir();
  std::string name = "PIR_data.txt";
  if (directory) {
    std::string d(*directory);
    while (!d.empty() && d.back() == ' ') d.pop_back();
    // Nothing is put between directory and name, so the directory must end with its own separator.
    name = d + name;
  }
  PIR_Table = PIR_Table_Type{};
  table_name.clear();
  // Not opened when it is no regular file (a FIFO would wait for ever), and
  // not read when it is larger than any table of irreps (the published one
  // has some megabytes).
  if (const std::string why = korv::io::input_file_refusal(name); !why.empty())
    return fail(" => The table of irreducible representations cannot be read: " + name + ": " + why);
  std::error_code ec;
  const std::uintmax_t size = std::filesystem::file_size(name, ec);
  if (ec) return fail(" => The table of irreducible representations cannot be opened: " + name);
  constexpr std::uintmax_t most = std::uintmax_t{256} << 20;
  if (size > most)
    return fail(" => The table of irreducible representations " + name + " holds more than 256 MB: it is no table of irreps");
  Items items;
  const int st = korv::io::read_file_records(name, [&](std::string_view l) {
    items.lines.emplace_back(l);
    return true;
  });
  if (st != korv::io::io_ok)
    return fail(" => The table of irreducible representations cannot be read: " + name + ": " + korv::io::iostat_text(st));
  table_name = name;
  // The first three lines are titles. The minimum keeps the index within a file that has fewer
  // lines.
  items.next = std::min<size_t>(3, items.lines.size());
  std::vector<std::string> v;
  for (;;) {
    const size_t header_line = items.next + 1;
    // The end of the table, or a header that cannot be read (cut by the
    // end, or no numbers), ends the table: the irreps read so far stay.
    if (!items.read(9, v)) break;
    int n = 0, tag = 0, d = 0, type = 0, star = 0, nk = 0, nops = 0;
    if (!to_int(v[0], n) || !to_int(v[1], tag) || !to_int(v[4], d) || !to_int(v[5], type) || !to_int(v[6], star) ||
        !to_int(v[7], nk) || !to_int(v[8], nops))
      break;
    if (n < 1 || n > PIR_Capacity) return fail(" => Irrep number " + v[0] + " outside 1..10294" + at_line(header_line));
    PIR_Irrep e;
    e.tag = tag;
    e.group_symbol = fixed_text(v[2], 10);
    e.label = fixed_text(v[3], 8);
    e.dimension = d;
    e.type = type;
    e.star_size = star;
    e.k_count = nk;
    e.op_count = nops;
    // Taken before the k-vectors are appended, so it points at the first of them, counted from 1;
    // the operator and matrix pointers below are set in the same way.
    e.k_pointer = static_cast<int>(PIR_Table.k_pool.size()) + 1;
    if (nops == 0 && nk == 0) {
      // An entry without operators or k-vectors (a copy of a partial table
      // writes every number): its header items are stored at n, replacing
      // an earlier entry of that number.
      PIR_Table.irreps(n) = e;  // (not counted among the irreps of the table)
      // Such an entry is followed by one line in place of its k-vectors, which must be consumed or
      // the next header would be read from it.
      if (!items.read(0, v)) break;
      continue;
    }
    // The work matrices and the pointers hold 48; a negative count gives no
    // number of items to read.
    if (d < 0 || d > PIR_Max_Dim) return fail(" => Irrep " + v[0] + ": dimension " + v[4] + " outside 0..48" + at_line(header_line));
    if (nops < 0 || nops > PIR_Max_Ops)
      return fail(" => Irrep " + v[0] + ": operator count " + v[8] + " outside 0..48" + at_line(header_line));
    if (nk < 0) return fail(" => Irrep " + v[0] + ": k-vector count " + v[7] + " below 0" + at_line(header_line));
    const size_t k_line = items.next + 1;
    // With no k-vectors this asks for 0 items and so consumes the single line that stands in their
    // place.
    if (!items.read(static_cast<size_t>(16 * nk), v))
      return fail(" => Error reading the k-vectors of irrep " + std::to_string(n) + at_line(k_line));
    if (!byte_items(v, PIR_Table.k_pool, PIR_K_Pool_Size, "k-vectors", k_line)) return false;
    // A nonzero coefficient of any parameter in the first arm makes the irrep non-fixed. This has
    // to be settled before the operators are read, because it decides whether a translation line
    // follows each of them.
    if (nk > 0) {
      const std::int8_t* r = PIR_Table.k_pool.data() + (e.k_pointer - 1);
      for (int g = 1; g <= 3; ++g)
        for (int i = 0; i < 3; ++i)
          if (r[4 * g + i] != 0) e.fixed = false;
    }
    for (int o = 1; o <= nops; ++o) {
      const size_t op_line = items.next + 1;
      e.op_pointer[static_cast<size_t>(o - 1)] = static_cast<int>(PIR_Table.op_pool.size()) + 1;
      if (!items.read(16, v))
        return fail(" => Error reading operator " + std::to_string(o) + " of irrep " + std::to_string(n) + at_line(op_line));
      if (!byte_items(v, PIR_Table.op_pool, PIR_Op_Pool_Size, "operators", op_line)) return false;
      // The last of the 16 numbers is the element (4, 4), the denominator by which
      // pir_data_get_irmatrix later divides.
      if (PIR_Table.op_pool.back() == 0)
        return fail(" => Operator " + std::to_string(o) + " of irrep " + std::to_string(n) + " has denominator 0" +
                    at_line(op_line));
      if (!e.fixed) {
        const size_t t_line = items.next + 1;
        if (!items.read(4, v))
          return fail(" => Error reading the translation of operator " + std::to_string(o) + " of irrep " +
                      std::to_string(n) + at_line(t_line));
        Rational4& t = e.translation[static_cast<size_t>(o - 1)];
        for (int i = 0; i < 4; ++i)
          if (!to_int(v[static_cast<size_t>(i)], t.e[static_cast<size_t>(i)]))
            return fail(" => Error reading the translation of operator " + std::to_string(o) + " of irrep " +
                        std::to_string(n) + at_line(t_line));
        if (t.e[3] == 0)
          return fail(" => The translation of operator " + std::to_string(o) + " of irrep " + std::to_string(n) +
                      " has denominator 0" + at_line(t_line));
      }
      const size_t m_line = items.next + 1;
      e.matrix_pointer[static_cast<size_t>(o - 1)] = static_cast<int>(PIR_Table.mat_pool.size()) + 1;
      if (!items.read(static_cast<size_t>(d * d), v))
        return fail(" => Error reading the matrix of operator " + std::to_string(o) + " of irrep " + std::to_string(n) +
                    at_line(m_line));
      if (PIR_Table.mat_pool.size() + v.size() > PIR_Mat_Pool_Size)
        return fail(" => The table's matrices overflow their pool" + at_line(m_line));
      // Each element is kept as the one-byte code of its constant; a number that matches none of
      // the 17 ends the read with an error.
      for (const std::string& s : v) {
        double x = 0.0;
        std::int8_t code = 0;
        if (!to_real(s, x))
          return fail(" => Error reading the matrix of operator " + std::to_string(o) + " of irrep " +
                      std::to_string(n) + ": \"" + s + "\"" + at_line(m_line));
        // The lookup has already set the message; it is set again here with the place in the table
        // added.
        if (!pir_data_constant(2, code, x)) return fail(PIR_Error_Message + at_line(m_line));
        PIR_Table.mat_pool.push_back(code);
      }
    }
    // The record is stored only when all its operators have been read, so no half-read irrep gets
    // into the table.
    PIR_Table.irreps(n) = e;
    ++PIR_Table.entries;
  }
  return fill_ranges();
}

bool pir_data_unpack_operatormatrix(int ir, int op, Mat4i& M) {
  if (!irrep_number_ok(ir)) return fail("Error in pir_data_unpack_operatormatrix: invalid value of irnumber");
  const PIR_Irrep& e = PIR_Table.irreps(ir);
  if (op < 1 || op > e.op_count) return fail("Error in pir_data_unpack_operatormatrix: invalid value of opnumber");
  // The 16 bytes lie row by row, and the 1-based pointer is lowered by one to give the offset.
  const std::int8_t* b = PIR_Table.op_pool.data() + (e.op_pointer[static_cast<size_t>(op - 1)] - 1);
  for (int i = 1; i <= 4; ++i)
    for (int j = 1; j <= 4; ++j) M(i, j) = b[4 * (i - 1) + (j - 1)];
  return true;
}

// Writes only the leading d by d block of P and leaves the rest as it was. A caller that uses a
// larger part must clear it first, and one that reuses P for irreps of different dimension must
// keep to the current d.
bool irr_data_unpack_irmatrix_pointoperator(int ir, int op, korv::Array2<double>& P, int nr) {
  if (!irrep_number_ok(ir)) return fail("Error in irr_data_unpack_irmatrix_pointoperator: invalid value of irnumber");
  const PIR_Irrep& e = PIR_Table.irreps(ir);
  if (op < 1 || op > e.op_count) return fail("Error in irr_data_unpack_irmatrix_pointoperator: invalid value of opnumber");
  const int d = e.dimension;
  if (nr < d || P.rows() < nr || P.cols() < nr)
    return fail("Error in irr_data_unpack_irmatrix_pointoperator: invalid value of nr");
  const std::int8_t* c = PIR_Table.mat_pool.data() + (e.matrix_pointer[static_cast<size_t>(op - 1)] - 1);
  for (int r = 0; r < d; ++r)
    for (int col = 0; col < d; ++col) {
      // A copy, because pir_data_constant takes the code by a reference that it may write through.
      std::int8_t code = c[r * d + col];
      double v = 0.0;
      pir_data_constant(1, code, v);
      P(r + 1, col + 1) = v;
    }
  return true;
}

// Builds a matrix with one diagonal block per arm of the star. Each block is cos(phi) on the
// diagonal and plus or minus sin(phi) between its two halves, where phi is 2 pi k.t. For k = (1/4,
// 0, 0) and t = (1, 0, 0), phi is pi/2 and a block of order 2 is (0 1; -1 0).
bool pir_data_get_irmatrix_translation(int ir, const Vec3d& params, const Rational4& t, korv::Array2<double>& T,
                                       int nr) {
  if (!irrep_number_ok(ir)) return fail("Error in pir_data_get_irmatrix_translation: invalid value of irnumber");
  if (t.e[3] == 0) return fail("Error in pir_data_get_irmatrix_translation: invalid value of tvector(4)");
  const PIR_Irrep& e = PIR_Table.irreps(ir);
  const int d = e.dimension;
  if (nr < d || T.rows() < nr || T.cols() < nr) return fail("Error in pir_data_get_irmatrix_translation: invalid value of nr");
  for (int j = 1; j <= nr; ++j)
    for (int i = 1; i <= nr; ++i) T(i, j) = 0.0;
  // Returns the zero matrix, and so avoids dividing by the number of arms below.
  if (e.k_count == 0) return true;
  const int s = d / e.k_count, h = s / 2;
  const double tx = static_cast<double>(t.e[0]) / t.e[3], ty = static_cast<double>(t.e[1]) / t.e[3],
               tz = static_cast<double>(t.e[2]) / t.e[3];
  for (int b = 1; b <= e.k_count; ++b) {
    const int o = (b - 1) * s;
    const Vec3d k = PIR_K_Vector(ir, b, params, false);
    const double phi = 2.0 * std::numbers::pi * (k.e[0] * tx + k.e[1] * ty + k.e[2] * tz);
    const double c = std::cos(phi), sn = std::sin(phi);
    for (int i = 1; i <= s; ++i) T(o + i, o + i) = c;
    // Leaves exact zeros where the sine is only rounding noise, as at phi = pi.
    if (std::abs(sn) > 1e-6)
      for (int i = 1; i <= h; ++i) {
        T(o + i, o + h + i) = sn;
        T(o + h + i, o + i) = -sn;
      }
  }
  return true;
}

// Finds the tabulated operator with the rotation of M, takes the remaining translation t and forms
// D = T(t) P. D is written only after all checks have passed, so a failed call leaves it
// unchanged; on success everything up to nr outside the d by d block is zero.
bool pir_data_get_irmatrix(int ir, const Vec3d& params, const Mat4i& M, korv::Array2<double>& D, int nr) {
  if (!irrep_number_ok(ir)) return fail("Error in pir_data_unpack_operatormatrix: invalid value of irnumber");
  const int cen = centring_of(ir);
  if (cen < 0) return fail("Error in pir_data_get_irmatrix: centering type not found");
  const PIR_Irrep& e = PIR_Table.irreps(ir);
  if (M(4, 4) == 0) return fail("Error in pir_data_get_irmatrix: operator not found");
  int found = 0;
  Mat4i Mt{};
  for (int o = 1; o <= e.op_count && found == 0; ++o) {
    if (!pir_data_unpack_operatormatrix(ir, o, Mt)) return false;
    bool same = true;
    // Rotation entries are stored multiplied by the denominator, so the integer quotients compare
    // the true rotations even when M and the table use different denominators.
    for (int i = 1; i <= 3 && same; ++i)
      for (int j = 1; j <= 3 && same; ++j) same = M(i, j) / M(4, 4) == Mt(i, j) / Mt(4, 4);
    if (same) found = o;
  }
  if (found == 0) return fail("Error in pir_data_get_irmatrix: operator not found");
  Rational4 t{};
  // The difference of the two translations over a common denominator. For M with 3/2 and the table
  // with 1/2 along x, the numerator is 3*2 - 1*2 = 4 over 4, which reduces to a translation by 1.
  for (int i = 1; i <= 3; ++i) t.e[static_cast<size_t>(i - 1)] = M(i, 4) * Mt(4, 4) - Mt(i, 4) * M(4, 4);
  t.e[3] = M(4, 4) * Mt(4, 4);
  t = normalised(t);
  Rational4 v{};
  for (int i = 0; i < 3; ++i) {
    int s = 0;
    for (int j = 0; j < 3; ++j) s += to_primitive[cen][i][j] * t.e[static_cast<size_t>(j)];
    v.e[static_cast<size_t>(i)] = s;
  }
  v.e[3] = t.e[3];
  v = normalised(v);
  // A reduced denominator of 1 or -1 means whole primitive coordinates. Any other remainder is no
  // lattice translation, so M does not belong to the group.
  bool lattice = v.e[3] == 1 || v.e[3] == -1;
  if (!lattice && v.e[0] == 0 && v.e[1] == 0 && v.e[2] == 0) lattice = true;
  if (!lattice) return fail("Error in pir_data_get_irmatrix: translational part of operator is invalid");
  // For an irrep with parameters, the phase of the operator's own translation depends on k, so
  // that translation joins t here. For a fixed irrep the tabulated matrix is used with the lattice
  // remainder alone. This must follow the lattice test, since the operator's translation may be
  // fractional.
  if (!e.fixed) t = Rational_Add(t, e.translation[static_cast<size_t>(found - 1)]);
  if (e.dimension > PIR_Max_Dim) return fail("Error in pir_data_get_irmatrix_translation: invalid value of nr");
  korv::Array2<double> T(PIR_Max_Dim, PIR_Max_Dim), P(PIR_Max_Dim, PIR_Max_Dim);
  if (!pir_data_get_irmatrix_translation(ir, params, t, T, PIR_Max_Dim)) return false;
  if (!irr_data_unpack_irmatrix_pointoperator(ir, found, P, PIR_Max_Dim)) return false;
  const int d = e.dimension;
  if (nr < d || D.rows() < nr || D.cols() < nr) return fail("Error in pir_data_get_irmatrix: invalid value of nr");
  for (int j = 1; j <= nr; ++j)
    for (int i = 1; i <= nr; ++i) D(i, j) = 0.0;
  for (int j = 1; j <= d; ++j)
    for (int i = 1; i <= d; ++i) {
      double s = 0.0;
      for (int l = 1; l <= d; ++l) s += T(i, l) * P(l, j);
      D(i, j) = s;
    }
  return true;
}

// Checks that the matrices multiply as the operators do. It takes all the operators of the irrep
// and the three primitive translations, and for each ordered pair compares the product of the two
// matrices with the matrix of the product operator.
bool pir_data_test_multiplication_table(int ir) {
  if (!irrep_number_ok(ir)) return fail("Error in pir_data_unpack_operatormatrix: invalid value of irnumber");
  const PIR_Irrep& e = PIR_Table.irreps(ir);
  std::vector<Mat4i> g;
  for (int o = 1; o <= e.op_count; ++o) {
    Mat4i M{};
    if (!pir_data_unpack_operatormatrix(ir, o, M)) return false;
    g.push_back(M);
  }
  const int cen = centring_of(ir);
  if (cen < 0) return fail("Error in pir_data_get_test_multiplication_table:centering type not found");
  for (int p = 0; p < 3; ++p) {
    Mat4i M{};
    const int q = primitive_q[cen];
    for (int i = 1; i <= 4; ++i) M(i, i) = q;
    // The translation goes into the last column over the common denominator q. For A the first one
    // has 2 on the diagonal and 2 in the column, which normalising turns into a shift by 1.
    for (int i = 1; i <= 3; ++i) M(i, 4) = primitive[cen][p][i - 1];
    g.push_back(normalised(M));
  }
  // Parameters as single-precision values.
  const Vec3d params{{single(0.11), single(0.12), single(0.13)}};
  const int d = e.dimension;
  std::vector<korv::Array2<double>> D(g.size(), korv::Array2<double>(PIR_Max_Dim, PIR_Max_Dim));
  for (size_t i = 0; i < g.size(); ++i)
    if (!pir_data_get_irmatrix(ir, params, g[i], D[i], PIR_Max_Dim)) return false;
  korv::Array2<double> E(PIR_Max_Dim, PIR_Max_Dim);
  for (size_t i = 0; i < g.size(); ++i)
    for (size_t j = 0; j < g.size(); ++j) {
      // The raw product carries the product of both denominators; reducing it keeps the integers
      // small in the cross-multiplication that follows.
      const Mat4i gg = normalised(Affine_Product(g[i], g[j]));
      if (!pir_data_get_irmatrix(ir, params, gg, E, PIR_Max_Dim)) return false;
      for (int a = 1; a <= d; ++a)
        for (int b = 1; b <= d; ++b) {
          double s = 0.0;
          for (int l = 1; l <= d; ++l) s += D[i](a, l) * D[j](l, b);
          if (std::abs(s - E(a, b)) > 1e-6)
            return fail(
                " Error in pir_data_test_multiplication_table: IR matrices do not have the same multiplication table "
                "as the operators");
        }
    }
  return true;
}

// Builds a unitary U that takes the real irrep to its complex form, and V as its inverse. U is the
// product Q W P4, with factors left out according to the type and to whether the table lists the
// whole star. With type 1 and a whole star U is the identity.
bool Get_Irrep_Complex_Basis(int ir, korv::Array2<std::complex<double>>& U, korv::Array2<std::complex<double>>& V,
                             int nr) {
  if (!irrep_number_ok(ir)) return fail("Error in pir_data_unpack_operatormatrix: invalid value of irnumber");
  const PIR_Irrep& e = PIR_Table.irreps(ir);
  // An entry without k-vectors counts as one arm, which avoids a division by zero.
  const int d = e.dimension, nk = std::max(e.k_count, 1), s = d / nk;
  if (nr < d || U.rows() < nr || V.rows() < nr) return fail(" => Get_Irrep_Complex_Basis: invalid value of nr");
  using C = std::complex<double>;
  auto zero = [nr](korv::Array2<C>& A) {
    for (int j = 1; j <= nr; ++j)
      for (int i = 1; i <= nr; ++i) A(i, j) = 0.0;
  };
  zero(U);
  const bool plain = e.k_count == e.star_size || e.type == 1;
  if (plain) {
    for (int i = 1; i <= d; ++i) U(i, i) = 1.0;
  } else {
    // P4 (x) I(s/4): the second and fourth of four sub-blocks exchanged.
    const int q = s / 4;
    constexpr int p4[4] = {0, 3, 2, 1};
    for (int b = 0; b < nk; ++b)
      for (int r = 0; r < 4; ++r)
        for (int j = 1; j <= q; ++j) U(b * s + r * q + j, b * s + p4[r] * q + j) = 1.0;
  }
  // W diagonalises the translation blocks: (cos sin; -sin cos) becomes exp(i phi) and exp(-i phi)
  // on the diagonal. It needs an even s.
  if (e.type != 1 || e.k_count != e.star_size) {
    // W: B (x) I(s/2) per arm, B = (1 -i; 1 i)/sqrt 2.
    korv::Array2<C> W(nr, nr, C(0.0));
    const int q = s / 2;
    const double r = 1.0 / std::numbers::sqrt2;
    for (int b = 0; b < nk; ++b)
      for (int j = 1; j <= q; ++j) {
        const int o = b * s;
        W(o + j, o + j) = r;
        W(o + j, o + q + j) = C(0.0, -r);
        W(o + q + j, o + j) = r;
        W(o + q + j, o + q + j) = C(0.0, r);
      }
    // U is both factor and result, which works because the product is formed in a separate matrix
    // first.
    Complex_Matrix_Product(W, U, U, d, d, d);
  }
  if (e.type != 1) {
    // Q: sub-block r of 2 nk sub-blocks of order s/2 goes to 2r (r < nk) or
    // 2(r - nk) + 1.
    korv::Array2<C> Q(nr, nr, C(0.0));
    const int q = s / 2;
    for (int r = 0; r < 2 * nk; ++r) {
      // Collects the first halves of all arms before the second halves: with two arms the rows
      // take the old sub-blocks 0, 2, 1, 3.
      const int c = r < nk ? 2 * r : 2 * (r - nk) + 1;
      for (int j = 1; j <= q; ++j) Q(r * q + j, c * q + j) = 1.0;
    }
    Complex_Matrix_Product(Q, U, U, d, d, d);
  }
  zero(V);
  // U is unitary, so its conjugate transpose is its inverse and no matrix has to be inverted.
  for (int i = 1; i <= d; ++i)
    for (int j = 1; j <= d; ++j) V(i, j) = std::conj(U(j, i));
  return true;
}

// Writes the table in the layout that Read_PIR_Table reads. Every number up to the capacity gets a
// header, also where no irrep is stored, and the text is built in memory in full before the file
// is replaced.
bool Write_PIR_Table_Copy(const std::string& path) {
  init_err_pir();
  std::ostringstream out;
  // These must remain exactly three lines, because the reader skips three before the first header.
  out << "Physically Irreducible Representations of the 230 Crystallographic Space Groups\n"
         "2011 Version\n"
         "Real irreducible representations as tabulated by H. T. Stokes and B. J. Campbell (2011)\n";
  char buf[64];
  for (int n = 1; n <= PIR_Capacity; ++n) {
    const PIR_Irrep& e = PIR_Table.irreps(n);
    std::snprintf(buf, sizeof buf, "%5d%4d", n, e.tag);
    out << buf << " \"" << fixed_text(e.group_symbol, 10) << "\" \"" << fixed_text(e.label, 8) << "\"";
    std::snprintf(buf, sizeof buf, "%3d%3d%3d%3d%3d", e.dimension, e.type, e.star_size, e.k_count, e.op_count);
    out << buf << '\n';
    const int nk = 16 * e.k_count;
    // Stands in for the missing k-vectors; the reader consumes one line here whatever it holds.
    if (nk == 0) out << '\n';
    for (int i = 0; i < nk; ++i) {
      std::snprintf(buf, sizeof buf, "%3d", PIR_Table.k_pool[static_cast<size_t>(e.k_pointer - 1 + i)]);
      out << buf;
      if ((i + 1) % 24 == 0 || i + 1 == nk) out << '\n';
    }
    korv::Array2<double> P(PIR_Max_Dim, PIR_Max_Dim);
    for (int o = 1; o <= e.op_count; ++o) {
      Mat4i M{};
      pir_data_unpack_operatormatrix(n, o, M);
      for (int i = 1; i <= 4; ++i)
        for (int j = 1; j <= 4; ++j) {
          std::snprintf(buf, sizeof buf, "%4d", M(i, j));
          out << buf;
        }
      out << '\n';
      // Written only for irreps with parameters, by the same flag that tells the reader to expect
      // the line.
      if (!e.fixed) {
        for (int i = 0; i < 4; ++i) {
          std::snprintf(buf, sizeof buf, "%3d", e.translation[static_cast<size_t>(o - 1)].e[static_cast<size_t>(i)]);
          out << buf;
        }
        out << '\n';
      }
      irr_data_unpack_irmatrix_pointoperator(n, o, P, PIR_Max_Dim);
      std::string text;
      for (int r = 1; r <= e.dimension; ++r)
        for (int c = 1; c <= e.dimension; ++c) {
          const double x = P(r, c);
          // Zero and plus or minus one are written short. Other values get five decimals, which
          // lie well within the 1e-4 that the reader allows, so each element comes back with the
          // same code.
          if (std::abs(x) < 1e-4) {
            text += " 0";
          } else if (std::abs(x - 1.0) < 1e-4) {
            text += " 1";
          } else if (std::abs(x + 1.0) < 1e-4) {
            text += " -1";
          } else {
            std::snprintf(buf, sizeof buf, "%10.5f", x);
            std::string t(buf);
            t.erase(std::remove(t.begin(), t.end(), ' '), t.end());
            text += " " + t;
          }
        }
      // Lines of at most 80 characters, each cut before a blank.
      size_t at = 0;
      while (at < text.size()) {
        size_t len = std::min<size_t>(80, text.size() - at);
        if (at + len < text.size()) {
          // The search starts at the character just past the piece, so a full 80 characters are
          // kept when a blank follows them. Each piece begins with a blank, and the test cut > at
          // keeps that one from giving an empty line.
          const size_t cut = text.rfind(' ', at + len);
          if (cut != std::string::npos && cut > at) len = cut - at;
        }
        out << text.substr(at, len) << '\n';
        at += len;
      }
    }
  }
  std::string reason;
  if (!korv::io::write_file_replacing(path, out.str(), reason)) return fail(" => " + reason);
  return true;
}

// Adds over the product of the denominators and reduces: 1/2 + 1/2 is (2 + 2)/4, hence 1. The sum
// is not brought back into the unit cell, which matters because whole translations still
// contribute a phase.
Rational4 Rational_Add(const Rational4& a, const Rational4& b) {
  Rational4 c{};
  for (size_t i = 0; i < 3; ++i) c.e[i] = a.e[i] * b.e[3] + b.e[i] * a.e[3];
  c.e[3] = a.e[3] * b.e[3];
  return normalised(c);
}

// Only the numerators change sign; negating the denominator as well would give b back.
Rational4 Rational_Subtract(const Rational4& a, const Rational4& b) {
  Rational4 m = b;
  for (size_t i = 0; i < 3; ++i) m.e[i] = -m.e[i];
  return Rational_Add(a, m);
}

// R is integral, so the denominator carries over and only the numerators are transformed.
Rational4 Rational_Rotate(const korv::Mat<int, 3, 3>& R, const Rational4& v) {
  Rational4 c{};
  for (int i = 1; i <= 3; ++i) {
    int s = 0;
    for (int j = 1; j <= 3; ++j) s += R(i, j) * v.e[static_cast<size_t>(j - 1)];
    c.e[static_cast<size_t>(i - 1)] = s;
  }
  c.e[3] = v.e[3];
  return normalised(c);
}

// The result is not reduced: two operators over 2 give one over 4. Callers that chain products
// should normalise in between, as the multiplication test does.
Mat4i Affine_Product(const Mat4i& A, const Mat4i& B) {
  Mat4i C{};
  for (int i = 1; i <= 4; ++i)
    for (int j = 1; j <= 4; ++j) {
      int s = 0;
      for (int l = 1; l <= 4; ++l) s += A(i, l) * B(l, j);
      C(i, j) = s;
    }
  return C;
}

void Reduce_Integer_Vector(int n, int* v) { normalise(v, n); }

void Real_Matrix_Product(const korv::Array2<double>& A, const korv::Array2<double>& B, korv::Array2<double>& C, int m,
                         int k, int n) {
  // The temporary allows C to be the same matrix as A or B. Only the leading m by n part of C is
  // written.
  korv::Array2<double> T(m, n);
  for (int j = 1; j <= n; ++j)
    for (int i = 1; i <= m; ++i) {
      double s = 0.0;
      for (int l = 1; l <= k; ++l) s += A(i, l) * B(l, j);
      T(i, j) = s;
    }
  for (int j = 1; j <= n; ++j)
    for (int i = 1; i <= m; ++i) C(i, j) = T(i, j);
}

void Complex_Matrix_Product(const korv::Array2<std::complex<double>>& A, const korv::Array2<std::complex<double>>& B,
                            korv::Array2<std::complex<double>>& C, int m, int k, int n) {
  korv::Array2<std::complex<double>> T(m, n);
  for (int j = 1; j <= n; ++j)
    for (int i = 1; i <= m; ++i) {
      std::complex<double> s = 0.0;
      for (int l = 1; l <= k; ++l) s += A(i, l) * B(l, j);
      T(i, j) = s;
    }
  for (int j = 1; j <= n; ++j)
    for (int i = 1; i <= m; ++i) C(i, j) = T(i, j);
}

}  // namespace gsymmodes
