// korv_magnetic_database: loaders of the magnetic space-group tables.
#include "korv_magnetic_database.h"

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <limits>
#include <new>
#include <sstream>
#include <string>
#include <type_traits>
#include <vector>

#include "korv_io_replace.h"
#include "korv_io_units.h"
#include "korv_string_utilities_basics.h"
#include "korv_text.h"

namespace korv {

Array1<Magnetic_Point_Op_Type> Magnetic_Point_Ops;
Array1<Magnetic_Point_Op_Type> Magnetic_Point_Ops_Hex;
Array1<Magnetic_Group_Entry_Type> Magnetic_Groups;
Array1<Magnetic_Listed_Op_Type> Magnetic_Listed_Ops;
Array1<int> Magnetic_Listed_First;
bool MagDatabase_Allocated = false;
bool MagDatabase_Loaded = false;
unsigned long MagDatabase_Load_Count = 0;
bool MagDatabase_Error_Flag = false;
std::string MagDatabase_Error_Message = blank_text(256);

namespace {

constexpr const char* Binary_Name = "magnetic_data.bin";

// List-directed reading of the text file: a statement starts at the beginning
// of the next unread line, takes values over as many lines as it needs, and
// the rest of its last line is skipped.  Values are separated by blanks, line
// ends or a comma; texts are delimited by quotes or apostrophes (a doubled
// delimiter is one character) or end at a blank, comma, slash or line end.
// r*value stands for r equal values and r* for r null values; a null value
// (two commas in a row, or a comma first in the statement) leaves its item
// unchanged, and a slash ends the statement, leaving the items it did not
// reach unchanged.
class Text_Source {
 public:
  static constexpr bool reading = true;
  // From a unit open for reading, one line at a time: a file of any length
  // is read only as far as its last group.
  explicit Text_Source(int unit) : unit_(unit) {}

  void begin() {
    slash_ = false;
    after_value_ = false;
    repeat_left_ = 0;
  }
  void end() {
    if (have()) {
      while (pos_ < buf_.size() && buf_[pos_] != '\n') ++pos_;
      if (pos_ < buf_.size()) ++pos_;
    }
    ++line_;
    begin();
  }
  void num(int& v) {
    std::string t;
    if (next(t, false) != Item::value) return;
    int x = 0;
    auto r = std::from_chars(t.data() + (t[0] == '+' ? 1 : 0), t.data() + t.size(), x);
    if (r.ec != std::errc() || r.ptr != t.data() + t.size()) return fail("not an integer: " + t);
    v = x;
  }
  void text(std::string& field, size_t width) {
    std::string t;
    if (next(t, true) != Item::value) return;
    // A longer text keeps its leftmost characters.
    field = fixed_text(t, width);
  }
  // Nothing after the last group is read.
  bool at_end() const { return !failed(); }
  bool failed() const { return !error_.empty(); }
  const std::string& error() const { return error_; }

 private:
  enum class Item { value, null, none };

  void fail(const std::string& what) {
    if (error_.empty()) error_ = "line " + std::to_string(line_) + ": " + what;
  }
  // More text at pos_, the unit's next line taken when the held one is used
  // up (a value never runs over a line end).
  bool have() {
    while (pos_ >= buf_.size()) {
      if (unit_ < 0) return false;
      std::string line;
      const int ios = io::read_line(unit_, line);
      if (ios != io::io_ok) {
        if (ios != io::io_end) fail(io::iostat_text(ios));
        unit_ = -1;
        return false;
      }
      buf_ = std::move(line);
      buf_ += '\n';
      pos_ = 0;
    }
    return true;
  }
  static bool ends_value(char d) { return d == ' ' || d == '\t' || d == '\r' || d == '\n' || d == ',' || d == '/'; }

  // One value at pos_: a delimited text (as_text) or an undelimited word.
  bool value_at(std::string& t, bool as_text) {
    t.clear();
    const char c = buf_[pos_];
    if (as_text && (c == '"' || c == '\'')) {
      ++pos_;
      while (true) {
        if (pos_ >= buf_.size() || buf_[pos_] == '\n') {
          fail("unterminated text");
          return false;
        }
        if (buf_[pos_] == c) {
          if (pos_ + 1 < buf_.size() && buf_[pos_ + 1] == c) {
            t += c;
            pos_ += 2;
            continue;
          }
          ++pos_;
          break;
        }
        t += buf_[pos_++];
      }
      return true;
    }
    while (pos_ < buf_.size() && !ends_value(buf_[pos_])) t += buf_[pos_++];
    return true;
  }

  // The next item of the statement: a value, a null value, or none (the
  // statement was ended by a slash, or the reading failed).
  Item next(std::string& t, bool as_text) {
    if (failed() || slash_) return Item::none;
    if (repeat_left_ > 0) {
      --repeat_left_;
      if (repeat_null_) return Item::null;
      t = repeat_value_;
      return Item::value;
    }
    while (have()) {
      const char c = buf_[pos_];
      if (c == ' ' || c == '\t' || c == '\r') {
        ++pos_;
      } else if (c == '\n') {
        ++pos_;
        ++line_;
      } else if (c == ',') {
        ++pos_;
        if (!after_value_) return Item::null;
        after_value_ = false;
      } else {
        break;
      }
    }
    if (!have()) {
      fail("end of file before the layout is complete");
      return Item::none;
    }
    if (buf_[pos_] == '/') {
      ++pos_;
      slash_ = true;
      return Item::none;
    }
    after_value_ = true;
    // r*value or r*: a count of digits followed by an asterisk.
    size_t k = pos_;
    while (k < buf_.size() && buf_[k] >= '0' && buf_[k] <= '9') ++k;
    if (k > pos_ && k < buf_.size() && buf_[k] == '*') {
      int r = 0;
      auto rc = std::from_chars(buf_.data() + pos_, buf_.data() + k, r);
      if (rc.ec != std::errc() || r < 1) {
        fail("bad repeat count: " + buf_.substr(pos_, k - pos_));
        return Item::none;
      }
      pos_ = k + 1;
      repeat_null_ = pos_ >= buf_.size() || ends_value(buf_[pos_]);
      if (!repeat_null_ && !value_at(repeat_value_, as_text)) return Item::none;
      repeat_left_ = r - 1;
      if (repeat_null_) return Item::null;
      t = repeat_value_;
      return Item::value;
    }
    return value_at(t, as_text) ? Item::value : Item::none;
  }

  std::string buf_;
  int unit_ = -1;  // the unit lines are still taken from, -1 for none
  size_t pos_ = 0;
  int line_ = 1;
  std::string error_;
  bool slash_ = false;        // the statement was ended by a slash
  bool after_value_ = false;  // a value was read since the last separator
  int repeat_left_ = 0;       // further copies of an r*value
  bool repeat_null_ = false;
  std::string repeat_value_;
};

// The binary cache: 4-byte little-endian integers, texts at their widths.
class Binary_Source {
 public:
  static constexpr bool reading = true;
  explicit Binary_Source(std::string buf) : buf_(std::move(buf)) {}
  void begin() {}
  void end() {}
  void num(int& v) {
    if (failed()) return;
    if (pos_ + 4 > buf_.size()) return fail();
    uint32_t u = 0;
    for (int b = 3; b >= 0; --b) u = (u << 8) | static_cast<unsigned char>(buf_[pos_ + static_cast<size_t>(b)]);
    pos_ += 4;
    v = static_cast<int>(static_cast<int32_t>(u));
  }
  void text(std::string& field, size_t width) {
    if (failed()) return;
    if (pos_ + width > buf_.size()) return fail();
    field = buf_.substr(pos_, width);
    pos_ += width;
  }
  // Nothing after the last group is read.
  bool at_end() const { return !failed(); }
  bool failed() const { return !error_.empty(); }
  const std::string& error() const { return error_; }

 private:
  void fail() {
    if (error_.empty()) error_ = "end of file at byte " + std::to_string(pos_);
  }
  std::string buf_;
  size_t pos_ = 0;
  std::string error_;
};

class Binary_Sink {
 public:
  static constexpr bool reading = false;
  void begin() {}
  void end() {}
  void num(int& v) {
    uint32_t u = static_cast<uint32_t>(v);
    for (int b = 0; b < 4; ++b) buf_ += static_cast<char>((u >> (8 * b)) & 0xFFu);
  }
  void text(std::string& field, size_t width) { buf_ += fixed_text(field, width); }
  bool at_end() const { return true; }
  bool failed() const { return false; }
  const std::string& error() const { return err_; }
  const std::string& bytes() const { return buf_; }

 private:
  std::string buf_;
  std::string err_;
};

// Outcome of a transfer: empty when it went through.
struct Transfer_Result {
  std::string message;
};

template <class IO>
bool count_ok(IO& io, int v, int lo, int hi, const char* what, int group, std::string& msg) {
  if (io.failed()) return false;
  if (v < lo || v > hi) {
    msg = std::string(what) + " " + std::to_string(v) + " of group " + std::to_string(group) + " outside " +
          std::to_string(lo) + ".." + std::to_string(hi);
    return false;
  }
  return true;
}

template <class IO>
void transfer_point_op(IO& io, Magnetic_Point_Op_Type& op, int& number) {
  io.begin();
  io.num(number);
  io.text(op.label, 8);
  io.text(op.xyz, 10);
  for (int i = 1; i <= 3; ++i)
    for (int j = 1; j <= 3; ++j) io.num(op.rotation(i, j));
  io.end();
}

// G5/G12: the operators of one description.
template <class IO>
void transfer_ops(IO& io, int n, Array1<int>& point, Array2<int>& trans, Array1<int>& den, Array1<int>& time) {
  if constexpr (IO::reading) {
    point.resize(n);
    trans = Array2<int>(3, n);
    den.resize(n);
    time.resize(n);
  }
  io.begin();
  for (int i = 1; i <= n; ++i) {
    io.num(point(i));
    for (int c = 1; c <= 3; ++c) io.num(trans(c, i));
    io.num(den(i));
    io.num(time(i));
  }
  io.end();
}

// G7/G14: lattice vectors.
template <class IO>
void transfer_lattice(IO& io, int n, Array2<int>& vec, Array1<int>& den) {
  if constexpr (IO::reading) {
    vec = Array2<int>(3, n);
    den.resize(n);
  }
  io.begin();
  for (int i = 1; i <= n; ++i) {
    for (int c = 1; c <= 3; ++c) io.num(vec(c, i));
    io.num(den(i));
  }
  io.end();
}

using Position_Row = std::array<int, 22>;

// Grown to at least n1 x n2 (x n3), the values held kept, new ones fill.
template <class T>
void grow(Array2<T>& a, int n1, int n2, const T& fill) {
  if (a.extent(1) >= n1 && a.extent(2) >= n2) return;
  Array2<T> b(std::max(n1, a.extent(1)), std::max(n2, a.extent(2)), fill);
  for (int j = 1; j <= a.extent(2); ++j)
    for (int i = 1; i <= a.extent(1); ++i) b(i, j) = a(i, j);
  a = std::move(b);
}
template <class T>
void grow(Array3<T>& a, int n1, int n2, int n3, const T& fill) {
  if (a.extent(1) >= n1 && a.extent(2) >= n2 && a.extent(3) >= n3) return;
  Array3<T> b(std::max(n1, a.extent(1)), std::max(n2, a.extent(2)), std::max(n3, a.extent(3)), fill);
  for (int k = 1; k <= a.extent(3); ++k)
    for (int j = 1; j <= a.extent(2); ++j)
      for (int i = 1; i <= a.extent(1); ++i) b(i, j, k) = a(i, j, k);
  a = std::move(b);
}
template <class T>
void grow(Array1<T>& a, int n, const T& fill) {
  if (a.size() < n) a.resize_kept(n, fill);
}

// G9/G10 (and G16/G17): site lines interleaved with their positions.  When
// og is true the site lines replace the shared fields (position count,
// multiplicity and letter), and the BNS lists are grown to the new counts
// (zero translations over 1, null matrices) so that both descriptions
// hold every position the shared counts name.
template <class IO>
bool transfer_sites(IO& io, Magnetic_Group_Entry_Type& e, bool og, int group, std::string& msg) {
  Array3<int>& trans = og ? e.og_site_trans : e.bns_site_trans;
  Array2<int>& den = og ? e.og_site_den : e.bns_site_den;
  Array2<Mat3i>& xyz = og ? e.og_site_xyz : e.bns_site_xyz;
  Array2<Mat3i>& mxyz = og ? e.og_site_mxyz : e.bns_site_mxyz;
  const int ns = e.site_count;
  std::vector<std::vector<Position_Row>> rows(static_cast<size_t>(ns));
  if constexpr (IO::reading) {
    if (!og) {
      e.site_position_count.resize(ns);
      e.site_multiplicity.resize(ns);
      e.site_letter = Array1<std::string>(ns, std::string(1, ' '));
    } else {
      grow(e.site_position_count, ns, 0);
      grow(e.site_multiplicity, ns, 0);
      grow(e.site_letter, ns, std::string(1, ' '));
    }
  }
  for (int s = 1; s <= ns; ++s) {
    int np = e.site_position_count(s), mult = e.site_multiplicity(s);
    std::string letter = e.site_letter(s);
    io.begin();
    io.num(np);
    io.num(mult);
    io.text(letter, 1);
    io.end();
    if (!count_ok(io, np, 0, Magnetic_Position_Max, "position count", group, msg)) return false;
    if constexpr (IO::reading) {
      e.site_position_count(s) = np;
      e.site_multiplicity(s) = mult;
      e.site_letter(s) = letter;
    }
    auto& site_rows = rows[static_cast<size_t>(s - 1)];
    site_rows.resize(static_cast<size_t>(np));
    for (int p = 1; p <= np; ++p) {
      Position_Row& r = site_rows[static_cast<size_t>(p - 1)];
      if constexpr (!IO::reading) {
        for (int c = 0; c < 3; ++c) r[static_cast<size_t>(c)] = trans(c + 1, p, s);
        r[3] = den(p, s);
        for (int k = 0; k < 9; ++k) {
          r[static_cast<size_t>(4 + k)] = xyz(p, s)(k % 3 + 1, k / 3 + 1);
          r[static_cast<size_t>(13 + k)] = mxyz(p, s)(k % 3 + 1, k / 3 + 1);
        }
      }
      io.begin();
      for (int& v : r) io.num(v);
      io.end();
    }
  }
  if constexpr (IO::reading) {
    if (io.failed()) return false;
    int pmax = 0;
    for (int s = 1; s <= ns; ++s) pmax = std::max(pmax, e.site_position_count(s));
    if (og) {
      grow(e.bns_site_trans, 3, pmax, ns, 0);
      grow(e.bns_site_den, pmax, ns, 1);
      grow(e.bns_site_xyz, pmax, ns, Mat3i{});
      grow(e.bns_site_mxyz, pmax, ns, Mat3i{});
    }
    trans = Array3<int>(3, pmax, ns);
    den = Array2<int>(pmax, ns);
    xyz = Array2<Mat3i>(pmax, ns);
    mxyz = Array2<Mat3i>(pmax, ns);
    for (int s = 1; s <= ns; ++s) {
      for (int p = 1; p <= e.site_position_count(s); ++p) {
        const Position_Row& r = rows[static_cast<size_t>(s - 1)][static_cast<size_t>(p - 1)];
        for (int c = 0; c < 3; ++c) trans(c + 1, p, s) = r[static_cast<size_t>(c)];
        den(p, s) = r[3];
        for (int k = 0; k < 9; ++k) {  // column by column
          xyz(p, s)(k % 3 + 1, k / 3 + 1) = r[static_cast<size_t>(4 + k)];
          mxyz(p, s)(k % 3 + 1, k / 3 + 1) = r[static_cast<size_t>(13 + k)];
        }
      }
    }
  }
  return !io.failed();
}

template <class IO>
bool transfer_group(IO& io, Magnetic_Group_Entry_Type& e, int k, std::string& msg) {
  io.begin();  // G1
  io.num(e.bns_num(1));
  io.num(e.bns_num(2));
  io.text(e.bns_label, 12);
  io.text(e.bns_symbol, 14);
  for (int i = 1; i <= 3; ++i) io.num(e.og_num(i));
  io.text(e.og_label, 12);
  io.text(e.og_symbol, 14);
  io.end();
  io.begin();  // G2
  io.num(e.group_type);
  io.end();
  if (io.failed()) return false;
  if (e.group_type == 4) {  // G3, matrix column by column
    io.begin();
    for (int j = 1; j <= 3; ++j)
      for (int i = 1; i <= 3; ++i) io.num(e.og_bns_matrix(i, j));
    for (int i = 1; i <= 3; ++i) io.num(e.og_bns_origin(i));
    io.num(e.og_bns_denominator);
    io.end();
  }
  io.begin();  // G4
  io.num(e.op_count);
  io.end();
  if (!count_ok(io, e.op_count, 0, Magnetic_Op_Max, "operator count", k, msg)) return false;
  transfer_ops(io, e.op_count, e.bns_op_point, e.bns_op_trans, e.bns_op_den, e.bns_op_time);
  io.begin();  // G6
  io.num(e.bns_lattice_count);
  io.end();
  if (!count_ok(io, e.bns_lattice_count, 0, Magnetic_Lattice_Max, "lattice-vector count", k, msg)) return false;
  transfer_lattice(io, e.bns_lattice_count, e.bns_lattice, e.bns_lattice_den);
  io.begin();  // G8
  io.num(e.site_count);
  io.end();
  if (!count_ok(io, e.site_count, 0, Magnetic_Site_Max, "site count", k, msg)) return false;
  if (!transfer_sites(io, e, false, k, msg)) return false;
  if (e.group_type != 4) return !io.failed();
  int n = e.op_count;  // G11, which replaces the count of G4
  io.begin();
  io.num(n);
  io.end();
  if (!count_ok(io, n, 0, Magnetic_Op_Max, "OG operator count", k, msg)) return false;
  if constexpr (IO::reading) {
    e.op_count = n;
    grow(e.bns_op_point, n, 0);
    grow(e.bns_op_trans, 3, n, 0);
    grow(e.bns_op_den, n, 1);
    grow(e.bns_op_time, n, 1);
  }
  transfer_ops(io, n, e.og_op_point, e.og_op_trans, e.og_op_den, e.og_op_time);
  io.begin();  // G13
  io.num(e.og_lattice_count);
  io.end();
  if (!count_ok(io, e.og_lattice_count, 0, Magnetic_Lattice_Max, "OG lattice-vector count", k, msg)) return false;
  transfer_lattice(io, e.og_lattice_count, e.og_lattice, e.og_lattice_den);
  n = e.site_count;  // G15, which replaces the count of G8
  io.begin();
  io.num(n);
  io.end();
  if (!count_ok(io, n, 0, Magnetic_Site_Max, "OG site count", k, msg)) return false;
  if constexpr (IO::reading) e.site_count = n;
  return transfer_sites(io, e, true, k, msg);
}

// Every denominator of a group read is positive: a zero one would give a NaN
// translation (printed as if it were none), a negative one is no fraction
// of the tables.
bool denominators_ok(const Magnetic_Group_Entry_Type& e, int k, std::string& msg) {
  auto bad = [&](int d, const char* what) {
    if (d > 0) return false;
    msg = "denominator " + std::to_string(d) + " of " + what + " of group " + std::to_string(k);
    return true;
  };
  if (e.group_type == 4 && bad(e.og_bns_denominator, "the OG-BNS origin")) return false;
  for (int i = 1; i <= e.bns_op_den.size(); ++i)
    if (bad(e.bns_op_den(i), "a BNS operator")) return false;
  for (int i = 1; i <= e.bns_lattice_den.size(); ++i)
    if (bad(e.bns_lattice_den(i), "a BNS lattice vector")) return false;
  for (int s = 1; s <= e.site_count; ++s)
    for (int p = 1; p <= e.site_position_count(s); ++p)
      if (bad(e.bns_site_den(p, s), "a BNS site position")) return false;
  if (e.group_type != 4) return true;
  for (int i = 1; i <= e.og_op_den.size(); ++i)
    if (bad(e.og_op_den(i), "an OG operator")) return false;
  for (int i = 1; i <= e.og_lattice_den.size(); ++i)
    if (bad(e.og_lattice_den(i), "an OG lattice vector")) return false;
  for (int s = 1; s <= e.site_count; ++s)
    for (int p = 1; p <= e.site_position_count(s); ++p)
      if (bad(e.og_site_den(p, s), "an OG site position")) return false;
  return true;
}

const char* const Numbering_Error = "Error in numbering of nonhexagonal point operators";
const char* const Numbering_Error_Hex = "Error in numbering of hexagonal point operators";

// The whole layout; an empty result means success.  The numbers of the
// point operators are checked in the text file; the binary cache's are read
// and left.
template <class IO>
std::string transfer_database(IO& io) {
  constexpr bool check_numbers = !std::is_same_v<IO, Binary_Source>;
  std::string msg;
  for (int i = 1; i <= Magnetic_Point_Op_Max; ++i) {
    int number = i;
    transfer_point_op(io, Magnetic_Point_Ops(i), number);
    if (io.failed()) break;
    if (check_numbers && number != i) return Numbering_Error;
  }
  for (int i = 1; i <= Magnetic_Point_Op_Hex_Max && !io.failed(); ++i) {
    int number = i;
    transfer_point_op(io, Magnetic_Point_Ops_Hex(i), number);
    if (io.failed()) break;
    if (check_numbers && number != i) return Numbering_Error_Hex;
  }
  for (int k = 1; k <= Magnetic_Group_Max && !io.failed(); ++k) {
    if (!transfer_group(io, Magnetic_Groups(k), k, msg)) break;
    if constexpr (IO::reading) {
      if (!denominators_ok(Magnetic_Groups(k), k, msg)) break;
    }
  }
  if (io.failed()) return io.error();
  if (msg.empty() && !io.at_end()) return io.error();
  return msg;
}

// The most a database file may hold: half the memory at hand, the
// machine's or the process's address-space limit where that is less (the
// file is read whole, and its text grows by doubling).
size_t database_file_limit() {
  size_t limit = std::numeric_limits<size_t>::max();
  const long pages = ::sysconf(_SC_PHYS_PAGES), page = ::sysconf(_SC_PAGESIZE);
  if (pages > 0 && page > 0) limit = static_cast<size_t>(pages) / 2 * static_cast<size_t>(page);
  struct rlimit as {};
  if (::getrlimit(RLIMIT_AS, &as) == 0 && as.rlim_cur != RLIM_INFINITY)
    limit = std::min(limit, static_cast<size_t>(as.rlim_cur / 2));
  return limit;
}

// The whole file; reason says why it could not be taken (empty for a
// missing file).
bool slurp(const std::string& path, std::string& buf, std::string& reason) {
  try {
    return io::read_own_file(path, database_file_limit(), buf, reason) == io::io_ok;
  } catch (const std::bad_alloc&) {
    buf = std::string();
    reason = "more than the memory at hand can hold";
    return false;
  }
}

std::string with_reason(std::string message, const std::string& reason) {
  if (!reason.empty()) message += " (" + reason + ")";
  return message;
}

// The listed operators of every entry in one table (see the header): a
// group is then built from one contiguous run instead of the entry's
// separate lists.
void make_listed_table() {
  long total = 0;
  for (int n = 1; n <= Magnetic_Group_Max; ++n) {
    const Magnetic_Group_Entry_Type& e = Magnetic_Groups(n);
    total += e.group_type == 2 ? e.op_count : (e.site_count >= 1 ? e.site_position_count(1) : 0);
  }
  Magnetic_Listed_Ops = Array1<Magnetic_Listed_Op_Type>(static_cast<int>(total));
  Magnetic_Listed_First = Array1<int>(Magnetic_Group_Max + 1);
  int k = 1;
  for (int n = 1; n <= Magnetic_Group_Max; ++n) {
    Magnetic_Listed_First(n) = k;
    const Magnetic_Group_Entry_Type& e = Magnetic_Groups(n);
    if (e.group_type == 2) {
      for (int j = 1; j <= e.op_count; ++j, ++k) {
        Magnetic_Listed_Op_Type& o = Magnetic_Listed_Ops(k);
        o.point = e.bns_op_point(j);
        for (int c = 1; c <= 3; ++c) o.trans(c) = e.bns_op_trans(c, j);
        o.den = e.bns_op_den(j);
        o.time = e.bns_op_time(j);
      }
    } else if (e.site_count >= 1) {
      for (int j = 1; j <= e.site_position_count(1); ++j, ++k) {
        Magnetic_Listed_Op_Type& o = Magnetic_Listed_Ops(k);
        o.xyz = e.bns_site_xyz(j, 1);
        o.mxyz = e.bns_site_mxyz(j, 1);
        for (int c = 1; c <= 3; ++c) o.trans(c) = e.bns_site_trans(c, j, 1);
        o.den = e.bns_site_den(j, 1);
      }
    }
  }
  Magnetic_Listed_First(Magnetic_Group_Max + 1) = k;
}

void clear_listed_table() {
  Magnetic_Listed_Ops = Array1<Magnetic_Listed_Op_Type>();
  Magnetic_Listed_First = Array1<int>();
}

// The tables of the text file last loaded, set aside by
// Free_Magnetic_Database: a later load of the same file, unchanged (path,
// size and time of its last change), takes them back instead of reading and
// parsing it again (callers that build one group at a time free the tables
// after each).
struct Parsed_Text {
  bool valid = false;
  std::string text;  // the file's key
  Array1<Magnetic_Point_Op_Type> ops, ops_hex;
  Array1<Magnetic_Group_Entry_Type> groups;
  Array1<Magnetic_Listed_Op_Type> listed;
  Array1<int> first;
};
Parsed_Text& set_aside() {
  static Parsed_Text p;
  return p;
}
// The key of the file the public tables were parsed from (empty after a
// binary load).
std::string& loaded_text() {
  static std::string t;
  return t;
}

// Path, size and time of the last change of a file; empty when unknown.
std::string file_key(const std::string& path) {
  std::error_code ec;
  const auto size = std::filesystem::file_size(path, ec);
  if (ec) return {};
  const auto when = std::filesystem::last_write_time(path, ec);
  if (ec) return {};
  return path + '\n' + std::to_string(size) + '\n' + std::to_string(when.time_since_epoch().count());
}

template <class Source>
void load_from(Source& src, const std::string& name) {
  Allocate_Magnetic_Database();
  std::string msg = transfer_database(src);
  if (msg == Numbering_Error || msg == Numbering_Error_Hex) {
    set_error(MagDatabase_Error_Flag, MagDatabase_Error_Message, msg);
    return;
  }
  if (!msg.empty()) {
    set_error(MagDatabase_Error_Flag, MagDatabase_Error_Message, " => Error reading " + name + ": " + msg);
    return;
  }
  make_listed_table();
  MagDatabase_Loaded = true;
}

}  // namespace

void Allocate_Magnetic_Database() {
  if (MagDatabase_Allocated) return;
  Magnetic_Point_Ops = Array1<Magnetic_Point_Op_Type>(Magnetic_Point_Op_Max);
  Magnetic_Point_Ops_Hex = Array1<Magnetic_Point_Op_Type>(Magnetic_Point_Op_Hex_Max);
  Magnetic_Groups = Array1<Magnetic_Group_Entry_Type>(Magnetic_Group_Max);
  MagDatabase_Allocated = true;
}

void Free_Magnetic_Database() {
  if (!MagDatabase_Allocated) return;
  Parsed_Text& p = set_aside();
  if (MagDatabase_Loaded && !loaded_text().empty()) {
    p.valid = true;
    p.text = std::move(loaded_text());
    p.ops = std::move(Magnetic_Point_Ops);
    p.ops_hex = std::move(Magnetic_Point_Ops_Hex);
    p.groups = std::move(Magnetic_Groups);
    p.listed = std::move(Magnetic_Listed_Ops);
    p.first = std::move(Magnetic_Listed_First);
  }
  loaded_text().clear();
  Magnetic_Point_Ops = Array1<Magnetic_Point_Op_Type>();
  Magnetic_Point_Ops_Hex = Array1<Magnetic_Point_Op_Type>();
  Magnetic_Groups = Array1<Magnetic_Group_Entry_Type>();
  clear_listed_table();
  ++MagDatabase_Load_Count;
  MagDatabase_Allocated = false;
  MagDatabase_Loaded = false;
}

std::string magnetic_database_path() {
  const char* env = std::getenv("PRAVELIN");
  std::string dir = env ? std::string(trimmed(fixed_text(env, 512))) : std::string();
  if (dir.empty()) return {};
#ifdef _WIN32
  const char sep = '\\';
#else
  const char sep = '/';
#endif
  if (dir.back() != '\\' && dir.back() != '/') dir += sep;
  return dir + "Docs" + sep + "magnetic_data.txt";
}

std::string Magnetic_Database_Refusal() {
  const std::string path = magnetic_database_path();
  if (path.empty()) return {};
  if (const std::string why = io::input_file_refusal(path); !why.empty())
    return "The magnetic database " + path + " cannot be read: " + why;
  return {};
}

void Load_Magnetic_Database_Text() {
  clear_error(MagDatabase_Error_Flag, MagDatabase_Error_Message);
  std::string path = magnetic_database_path();
  if (path.empty()) {
    set_error(MagDatabase_Error_Flag, MagDatabase_Error_Message,
              " => The PRAVELIN environment variable is not defined! \r\n"
              "    This is needed for localizing the data base: magnetic_data.txt\r\n"
              "    that should be within the %PRAVELIN%/Docs directory");
    return;
  }
  Load_Magnetic_Database_Text_File(path);
}

void Load_Magnetic_Database_Text_File(const std::string& path) {
  clear_error(MagDatabase_Error_Flag, MagDatabase_Error_Message);
  const std::string key = file_key(path);
  Parsed_Text& p = set_aside();
  if (!key.empty() && p.valid && p.text == key && !MagDatabase_Allocated) {
    ++MagDatabase_Load_Count;
    Magnetic_Point_Ops = std::move(p.ops);
    Magnetic_Point_Ops_Hex = std::move(p.ops_hex);
    Magnetic_Groups = std::move(p.groups);
    Magnetic_Listed_Ops = std::move(p.listed);
    Magnetic_Listed_First = std::move(p.first);
    loaded_text() = std::move(p.text);
    p = Parsed_Text{};
    MagDatabase_Allocated = true;
    MagDatabase_Loaded = true;
    return;
  }
  p = Parsed_Text{};
  // Read statement by statement, so the file's length does not matter; a
  // FIFO or a device, whose read would wait or never end, is refused.
  std::string reason = io::input_file_refusal(path);
  int lun = -1;
  if (reason.empty()) get_logunit(lun);
  io::OpenSpec how;
  how.status = io::FileStatus::Old;
  how.action = io::FileAction::Read;
  const int ios = reason.empty() && lun > 0 ? io::open_unit(lun, path, how) : io::io_open_failed;
  if (ios != io::io_ok) {
    if (reason.empty() && ios != io::io_no_file && lun > 0) reason = io::iostat_text(ios);
    if (lun > 0) io::close_unit(lun);
    set_error(MagDatabase_Error_Flag, MagDatabase_Error_Message,
              with_reason("     Error opening the data base: " + path, reason));
    return;
  }
  MagDatabase_Loaded = false;
  ++MagDatabase_Load_Count;
  clear_listed_table();
  loaded_text().clear();
  Text_Source src(lun);
  load_from(src, path);
  io::close_unit(lun);
  if (MagDatabase_Loaded) loaded_text() = key;
}

void Save_Magnetic_Database_Binary() {
  clear_error(MagDatabase_Error_Flag, MagDatabase_Error_Message);
  if (!MagDatabase_Loaded) {
    set_error(MagDatabase_Error_Flag, MagDatabase_Error_Message,
              " => The magnetic database is not loaded: nothing to save");
    return;
  }
  Binary_Sink sink;
  transfer_database(sink);
  // Replaced whole: another process reading the cache meanwhile sees the old
  // file or the new one, and two that save at once leave one whole file.
  std::string reason;
  if (!io::write_file_replacing(Binary_Name, sink.bytes(), reason))
    set_error(MagDatabase_Error_Flag, MagDatabase_Error_Message, " => Error writing magnetic_data.bin: " + reason);
}

void Load_Magnetic_Database_Binary() {
  clear_error(MagDatabase_Error_Flag, MagDatabase_Error_Message);
  std::string buf, reason;
  if (!slurp(Binary_Name, buf, reason)) {
    set_error(MagDatabase_Error_Flag, MagDatabase_Error_Message,
              with_reason("     Error opening the data base: magnetic_data.bin", reason));
    return;
  }
  MagDatabase_Loaded = false;
  ++MagDatabase_Load_Count;
  clear_listed_table();
  loaded_text().clear();
  Binary_Source src(buf);
  load_from(src, Binary_Name);
}

}  // namespace korv
