// Interpreter of format texts in edit-descriptor notation, for writing and
// reading text records.
//
// A format text is parsed once into a flat list of nodes (groups are an open
// and a close node that point at each other) and kept in a per-thread cache.
// One driver walks the nodes for both directions; the writer and the reader
// supply what a data item, a literal, a position change and a record end do.
//
// Numbers are written from their exact binary value: the decimal digits come
// from std::to_chars with a precision, which rounds correctly to nearest with
// ties to even on the exact value.  The other rounding modes start from that:
// compatible mode (the default, ties away from zero) differs only at an exact
// tie, which is told from the binary exponent; the directed modes cut the
// exact digits.
#include "korv_io_format.h"

#include "korv_io_units.h"

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>

namespace korv::io {
namespace {

// ---------------------------------------------------------------------------
// Parsed formats

enum class Op : std::uint8_t { Data, Lit, X, T, TL, TR, Slash, Colon, Scale, Sign, Blank, Round, Open, Close };

// Rounding of decimal output: RN, RC (and RP), RZ, RU, RD.
enum class Round : std::uint8_t { Nearest, Compatible, Zero, Up, Down };

struct Node {
  Op op = Op::Data;
  char code = 0;     // Data: I F E S(ES) N(EN) D G L A; Sign: '+' '-'; Blank: 'N' 'Z'
  Round round = Round::Compatible;  // Round
  bool has_d = false;
  bool has_m = false;  // Iw.m
  bool has_e = false;  // Ew.dEe
  bool has_w = false;  // A without a width takes the item's length
  int w = 0, d = 0, e = 0;
  int n = 1;        // repeat count of a data item, a slash or a group; n of nX, Tn, kP
  int link = 0;     // Open: index of its Close; Close: index of its Open
  int lit_off = 0, lit_len = 0;
};

struct Format {
  bool ok = false;
  std::vector<Node> nodes;  // the contents of the outermost parentheses
  std::string pool;         // literal texts
  int revert = 0;           // where a format whose items remain starts again
  bool revert_has_data = false;
};

constexpr int kMaxNumber = 32767;        // widths, decimals, positions
constexpr int kMaxRepeat = 1000000000;   // repeat counts
constexpr int kMaxDepth = 32;            // group nesting
constexpr size_t kMaxRecord = 1u << 20;  // characters in one record
constexpr size_t kMaxOutput = 1u << 26;  // characters (and records, at 32 each) of one write
constexpr long kStepBudget = 1000000;    // descriptors that consume no item, per call

class Parser {
 public:
  explicit Parser(std::string_view t) : s_(t) {}

  Format parse() {
    Format f;
    skip();
    if (!eat('(')) return f;
    int depth = 0;
    int last_top_open = -1;
    std::vector<int> opens;
    for (;;) {
      skip();
      if (i_ >= s_.size()) return f;
      char c = s_[i_];
      if (c == ',') {
        ++i_;
        continue;
      }
      if (c == ')') {
        ++i_;
        if (depth == 0) break;
        const int open = opens.back();
        opens.pop_back();
        --depth;
        Node nd;
        nd.op = Op::Close;
        nd.link = open;
        f.nodes[open].link = static_cast<int>(f.nodes.size());
        if (depth == 0) last_top_open = open;
        f.nodes.push_back(nd);
        continue;
      }
      if (c == '\'' || c == '"') {
        if (!literal(f)) return f;
        continue;
      }
      // An optional count, signed only before P.
      bool neg = false, has_count = false;
      int count = 1;
      if (c == '-' || c == '+') {
        neg = c == '-';
        ++i_;
        skip();
        if (!digit()) return f;
      }
      if (digit()) {
        if (!number(count, kMaxRepeat)) return f;
        has_count = true;
        skip();
      }
      if (i_ >= s_.size()) return f;
      c = upper(s_[i_]);
      if (neg && c != 'P') return f;
      Node nd;
      if (c == 'P') {
        ++i_;
        if (!has_count) return f;
        nd.op = Op::Scale;
        if (count > kMaxNumber) return f;
        nd.n = neg ? -count : count;
        f.nodes.push_back(nd);
        continue;
      }
      if (has_count && count == 0 && c != 'X') return f;
      if (c == '(') {
        ++i_;
        if (++depth > kMaxDepth) return f;
        nd.op = Op::Open;
        nd.n = count;
        opens.push_back(static_cast<int>(f.nodes.size()));
        f.nodes.push_back(nd);
        continue;
      }
      if (c == '/') {
        ++i_;
        nd.op = Op::Slash;
        nd.n = count;
        f.nodes.push_back(nd);
        continue;
      }
      if (c == ':') {
        if (has_count) return f;
        ++i_;
        nd.op = Op::Colon;
        f.nodes.push_back(nd);
        continue;
      }
      if (c == 'X') {
        ++i_;
        if (count > kMaxNumber) return f;
        nd.op = Op::X;
        nd.n = count;
        f.nodes.push_back(nd);
        continue;
      }
      ++i_;
      const char c2 = i_ < s_.size() ? upper(s_[i_]) : '\0';
      if (c == 'T') {
        if (has_count) return f;
        nd.op = Op::T;
        if (c2 == 'L' || c2 == 'R') {
          nd.op = c2 == 'L' ? Op::TL : Op::TR;
          ++i_;
        }
        skip();
        if (!digit() || !number(nd.n, kMaxNumber)) return f;
        if (nd.op == Op::T && nd.n < 1) return f;
        f.nodes.push_back(nd);
        continue;
      }
      if (c == 'S') {
        if (c2 == 'P' || c2 == 'S') ++i_;
        if (c2 == 'P' || c2 == 'S' || !has_count) {
          if (has_count) return f;
          nd.op = Op::Sign;
          nd.code = c2 == 'P' ? '+' : '-';
          f.nodes.push_back(nd);
          continue;
        }
        return f;
      }
      if (c == 'R') {
        if (has_count) return f;
        nd.op = Op::Round;
        switch (c2) {
          case 'N': nd.round = Round::Nearest; break;
          case 'C':
          case 'P': nd.round = Round::Compatible; break;
          case 'Z': nd.round = Round::Zero; break;
          case 'U': nd.round = Round::Up; break;
          case 'D': nd.round = Round::Down; break;
          default: return f;
        }
        ++i_;
        f.nodes.push_back(nd);
        continue;
      }
      if (c == 'B' && (c2 == 'N' || c2 == 'Z')) {
        if (has_count) return f;
        ++i_;
        nd.op = Op::Blank;
        nd.code = c2;
        f.nodes.push_back(nd);
        continue;
      }
      // Data descriptors.
      nd.op = Op::Data;
      nd.n = count;
      if (c == 'E' && (c2 == 'S' || c2 == 'N')) {
        nd.code = c2 == 'S' ? 'S' : 'N';
        ++i_;
      } else if (c == 'I' || c == 'F' || c == 'E' || c == 'D' || c == 'G' || c == 'L' || c == 'A') {
        nd.code = c;
      } else {
        return f;
      }
      skip();
      if (digit()) {
        if (!number(nd.w, kMaxNumber)) return f;
        nd.has_w = true;
      } else if (nd.code != 'A') {
        return f;
      }
      skip();
      if (nd.code != 'A' && nd.code != 'L' && i_ < s_.size() && s_[i_] == '.') {
        ++i_;
        skip();
        if (!digit()) return f;
        if (nd.code == 'I') {
          if (!number(nd.d, kMaxNumber)) return f;
          nd.has_m = true;
        } else {
          if (!number(nd.d, kMaxNumber)) return f;
          nd.has_d = true;
        }
        skip();
        if (nd.code != 'I' && nd.code != 'F' && nd.code != 'D' && i_ < s_.size() && upper(s_[i_]) == 'E') {
          ++i_;
          skip();
          if (!digit() || !number(nd.e, kMaxNumber) || nd.e < 1) return f;
          nd.has_e = true;
        }
      }
      // Reals need their decimals; widths of zero are the minimal forms I0 and F0.d.
      if ((nd.code == 'F' || nd.code == 'E' || nd.code == 'S' || nd.code == 'N' || nd.code == 'D') && !nd.has_d)
        return f;
      if (nd.code == 'G' && !nd.has_d && nd.w != 0) return f;
      if (nd.w == 0 && nd.has_w && nd.code != 'I' && nd.code != 'F' && nd.code != 'G') return f;
      if (nd.code == 'G' && nd.w == 0 && nd.has_d) return f;
      if (nd.has_m && nd.w != 0 && nd.d > nd.w) return f;
      f.nodes.push_back(nd);
    }
    if (depth != 0) return f;
    skip();
    if (i_ != s_.size()) return f;
    // Items left at the final parenthesis start again at the last top-level group.
    f.revert = last_top_open < 0 ? 0 : last_top_open;
    for (size_t k = static_cast<size_t>(f.revert); k < f.nodes.size(); ++k)
      if (f.nodes[k].op == Op::Data) f.revert_has_data = true;
    f.ok = true;
    return f;
  }

 private:
  static char upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c; }
  void skip() {
    while (i_ < s_.size() && (s_[i_] == ' ' || s_[i_] == '\t')) ++i_;
  }
  bool eat(char c) {
    if (i_ < s_.size() && s_[i_] == c) {
      ++i_;
      return true;
    }
    return false;
  }
  bool digit() const { return i_ < s_.size() && s_[i_] >= '0' && s_[i_] <= '9'; }
  // Digits (blanks between them are ignored, as everywhere in a format).
  bool number(int& v, int max) {
    long long x = 0;
    while (i_ < s_.size()) {
      const char c = s_[i_];
      if (c >= '0' && c <= '9') {
        x = x * 10 + (c - '0');
        if (x > max) return false;
      } else if (c != ' ') {
        break;
      }
      ++i_;
    }
    v = static_cast<int>(x);
    return true;
  }
  bool literal(Format& f) {
    const char q = s_[i_++];
    Node nd;
    nd.op = Op::Lit;
    nd.lit_off = static_cast<int>(f.pool.size());
    for (;;) {
      if (i_ >= s_.size()) return false;
      const char c = s_[i_++];
      if (c == q) {
        if (i_ < s_.size() && s_[i_] == q) {
          f.pool.push_back(q);
          ++i_;
          continue;
        }
        break;
      }
      f.pool.push_back(c);
    }
    nd.lit_len = static_cast<int>(f.pool.size()) - nd.lit_off;
    f.nodes.push_back(nd);
    return true;
  }

  std::string_view s_;
  size_t i_ = 0;
};

struct SvHash {
  using is_transparent = void;
  size_t operator()(std::string_view s) const noexcept { return std::hash<std::string_view>{}(s); }
};

// The parsed form of a format text, from the cache.  A format is most
// often the same literal at the same address as last time: a few slots
// chosen by the text's address, checked by the text itself, come before the
// map (whose look-up hashes the whole text).
const Format& parsed(std::string_view text) {
  struct Slot {
    std::string text;
    const Format* format = nullptr;
  };
  struct Cache {
    std::unordered_map<std::string, std::unique_ptr<Format>, SvHash, std::equal_to<>> map;
    std::array<Slot, 64> slots;
  };
  thread_local Cache cache;
  Slot& slot = cache.slots[(reinterpret_cast<std::uintptr_t>(text.data()) >> 3) % cache.slots.size()];
  if (slot.format && text == slot.text) return *slot.format;
  auto it = cache.map.find(text);
  if (it == cache.map.end()) {
    if (cache.map.size() >= 1024) {
      cache.map.clear();
      for (Slot& s : cache.slots) s.format = nullptr;
    }
    auto f = std::make_unique<Format>(Parser(text).parse());
    it = cache.map.emplace(std::string(text), std::move(f)).first;
  }
  slot.text.assign(text);
  slot.format = it->second.get();
  return *slot.format;
}

// ---------------------------------------------------------------------------
// The driver: walks the format for nitems items.  The handler H supplies
//   int data(const Node&, size_t item)      one data item
//   int literal(std::string_view)           a quoted literal
//   int move(Op, int n)                     nX, Tn, TLn, TRn
//   int next_record()                       '/' or format reversion
//   scale, sign_plus, blank_zero, round     the mode descriptors' state
template <class H>
int run(const Format& f, size_t nitems, H& h) {
  if (!f.ok) return io_bad_format;
  struct Frame {
    int open;
    int left;
  };
  Frame stack[kMaxDepth + 1];
  int depth = 0;
  size_t item = 0;
  long budget = kStepBudget;
  const size_t end = f.nodes.size();
  size_t ip = 0;
  for (;;) {
    if (--budget < 0) return io_bad_format;
    if (ip == end) {
      if (item >= nitems) return io_ok;
      if (!f.revert_has_data) return io_bad_format;
      if (int st = h.next_record()) return st;
      ip = static_cast<size_t>(f.revert);
      depth = 0;
      continue;
    }
    const Node& nd = f.nodes[ip];
    switch (nd.op) {
      case Op::Data:
        for (int r = 0; r < nd.n; ++r) {
          if (item >= nitems) return io_ok;
          if (int st = h.data(nd, item++)) return st;
        }
        break;
      case Op::Lit:
        if (int st = h.literal(std::string_view(f.pool).substr(nd.lit_off, nd.lit_len))) return st;
        budget -= nd.lit_len;
        break;
      case Op::X:
      case Op::T:
      case Op::TL:
      case Op::TR:
        if (int st = h.move(nd.op, nd.n)) return st;
        break;
      case Op::Slash:
        budget -= nd.n;
        if (budget < 0) return io_bad_format;
        for (int r = 0; r < nd.n; ++r)
          if (int st = h.next_record()) return st;
        break;
      case Op::Colon:
        if (item >= nitems) return io_ok;
        break;
      case Op::Scale:
        h.scale = nd.n;
        break;
      case Op::Sign:
        h.sign_plus = nd.code == '+';
        break;
      case Op::Blank:
        h.blank_zero = nd.code == 'Z';
        break;
      case Op::Round:
        h.round = nd.round;
        break;
      case Op::Open:
        stack[depth++] = {static_cast<int>(ip), nd.n - 1};
        break;
      case Op::Close: {
        Frame& top = stack[depth - 1];
        if (top.left > 0) {
          --top.left;
          ip = static_cast<size_t>(top.open) + 1;
          continue;
        }
        --depth;
        break;
      }
    }
    ++ip;
  }
}

// ---------------------------------------------------------------------------
// Output editing.  Each editor appends exactly w characters to out (or the
// minimal form when w is 0).

void stars(std::string& out, int w) { out.append(static_cast<size_t>(w), '*'); }

// Set while a message is formatted: an I or F field too narrow for its value
// holds a blank and the value whole instead of stars.
thread_local bool whole_fields = false;

// Right-justifies body (with a sign prefix) in w; asterisks when it does not fit.
void justify(std::string& out, int w, std::string_view sign, std::string_view body) {
  const size_t len = sign.size() + body.size();
  if (w == 0) {
    out.append(sign);
    out.append(body);
    return;
  }
  if (len > static_cast<size_t>(w)) return stars(out, w);
  out.append(static_cast<size_t>(w) - len, ' ');
  out.append(sign);
  out.append(body);
}

std::string_view sign_of(bool neg, bool plus) { return neg ? "-" : (plus ? "+" : ""); }

void edit_int(std::string& out, std::int64_t v, int w, bool has_m, int m, bool plus) {
  char buf[32];
  const std::uint64_t mag = v < 0 ? 0 - static_cast<std::uint64_t>(v) : static_cast<std::uint64_t>(v);
  const auto r = std::to_chars(buf, buf + sizeof buf, mag);
  std::string_view digits(buf, static_cast<size_t>(r.ptr - buf));
  if (has_m && m == 0 && v == 0) digits = {};
  const size_t zeros = has_m && static_cast<size_t>(m) > digits.size() ? static_cast<size_t>(m) - digits.size() : 0;
  const std::string_view sign = sign_of(v < 0, plus);
  const size_t len = sign.size() + zeros + digits.size();
  if (w == 0) {
    if (len == 0) return out.push_back(' ');
  } else if (len > static_cast<size_t>(w)) {
    if (!whole_fields) return stars(out, w);
    out.push_back(' ');
  } else {
    out.append(static_cast<size_t>(w) - len, ' ');
  }
  out.append(sign);
  out.append(zeros, '0');
  out.append(digits);
}

// Infinity and NaN as the F, E and G editors write them.
void edit_special(std::string& out, double x, int w, bool plus) {
  if (std::isnan(x)) return justify(out, w == 0 ? 3 : w, "", "NaN");
  const bool neg = std::signbit(x);
  const std::string_view sign = sign_of(neg, plus);
  if (w == 0) return justify(out, 0, sign, "Inf");
  if (static_cast<size_t>(w) >= 8 + sign.size()) return justify(out, w, sign, "Infinity");
  if (static_cast<size_t>(w) >= 3 + sign.size()) return justify(out, w, sign, "Inf");
  stars(out, w);
}

// Scratch text for digit strings, kept between calls.
std::string& scratch() {
  thread_local std::string s;
  return s;
}

// scratch() at least n characters long; it only grows, so that numbers
// edited one after another do not fill it afresh each time.
std::string& scratch_of(size_t n) {
  std::string& s = scratch();
  if (s.size() < n) s.resize(n);
  return s;
}

bool directed(Round rm) { return rm == Round::Zero || rm == Round::Up || rm == Round::Down; }

// Whether a directed mode takes an inexact value of this sign away from zero.
bool away(Round rm, bool neg) { return neg ? rm == Round::Down : rm == Round::Up; }

// The binary exponent of ax (finite, non-zero) as ax = m 2^-k with m odd,
// from the IEEE fields.
int binary_k(double ax, std::uint64_t& m) {
  const auto bits = std::bit_cast<std::uint64_t>(ax);
  const int biased = static_cast<int>(bits >> 52) & 0x7ff;
  m = bits & ((std::uint64_t{1} << 52) - 1);
  int k = 1074;  // subnormal: m 2^-1074
  if (biased != 0) {
    m |= std::uint64_t{1} << 52;
    k = 1075 - biased;
  }
  const int tz = std::countr_zero(m);
  m >>= tz;
  return k - tz;
}

// Whether nearest-even took ax (finite, non-zero) down at a tie of the
// p-th decimal, where compatible mode goes up.  A tie is 2 ax 10^p = o odd;
// with ax = m 2^-k that is m 2^(p+1-k) 5^p: the power of 2 must vanish
// (k = p + 1), and for p < 0 the odd m must hold 5^-p.  The value cut at the
// p-th decimal is (o - 1) / 2, even (kept by nearest-even) when o = 1 mod 4;
// for p >= 0, o = m 5^p = m mod 4.
bool tie_kept_down(double ax, int p) {
  std::uint64_t m = 0;
  if (binary_k(ax, m) != p + 1) return false;
  if (p < 0) {
    if (p < -22) return false;  // 5^23 > 2^53 > m
    std::uint64_t p5 = 1;
    for (int i = 0; i < -p; ++i) p5 *= 5;
    if (m % p5 != 0) return false;
    m /= p5;
  }
  return m % 4 == 1;
}

// Adds one in the last place of the digits [first, last); true on a carry out.
bool increment(char* first, char* last) {
  while (last != first) {
    --last;
    if (*last != '9') {
      ++*last;
      return false;
    }
    *last = '0';
  }
  return true;
}

// Whether a digit other than 0 lies in [first, last).
bool any_nonzero(const char* first, const char* last) {
  for (; first != last; ++first)
    if (*first >= '1' && *first <= '9') return true;
  return false;
}

// |x| rounded to frac decimals (frac >= 0) in mode rm (neg: the sign of x,
// for the directed modes): integer digits without leading zeros in ip,
// fraction digits in fp; both point into scratch().
void fixed_digits(double ax, int frac, Round rm, bool neg, std::string_view& ip, std::string_view& fp) {
  // The exact value has k decimals; a directed mode cuts them at frac.
  std::uint64_t m = 0;
  const int prec = directed(rm) && ax != 0.0 ? std::max(frac, binary_k(ax, m)) : frac;
  // Widest result: a carry digit, 309 integer digits, the point, prec decimals.
  std::string& s = scratch_of(static_cast<size_t>(prec) + 331);
  s[0] = '0';
  const auto r = std::to_chars(s.data() + 1, s.data() + s.size(), ax, std::chars_format::fixed, prec);
  char* const end = r.ptr;
  char* dot = std::find(s.data() + 1, end, '.');
  char* const cut = prec == 0 ? end : dot + 1 + frac;
  if (rm == Round::Compatible) {
    // One up where nearest-even kept an even last digit at a tie (no carry).
    if (ax != 0.0 && tie_kept_down(ax, frac)) ++*((frac == 0 ? dot : cut) - 1);
  } else if (directed(rm) && any_nonzero(cut, end) && away(rm, neg)) {
    if (frac == 0 || increment(dot + 1, cut)) increment(s.data(), dot);
  }
  ip = std::string_view(s.data(), static_cast<size_t>(dot - s.data()));
  fp = frac == 0 ? std::string_view() : std::string_view(dot + 1, static_cast<size_t>(frac));
  while (!ip.empty() && ip.front() == '0') ip.remove_prefix(1);
}

void edit_f(std::string& out, double x, int w, int d, int k, bool plus, Round rm) {
  if (!std::isfinite(x)) return edit_special(out, x, w, plus);
  const bool neg = std::signbit(x);
  double ax = std::fabs(x);
  std::string_view ip, fp;
  std::string shifted;
  if (k == 0) {
    fixed_digits(ax, d, rm, neg, ip, fp);
  } else if (d + k >= 0) {
    // x * 10^k to d decimals is x to d + k decimals with the point moved k places.
    std::string_view i0, f0;
    fixed_digits(ax, d + k, rm, neg, i0, f0);
    std::string digits;
    const size_t pad = k < 0 ? static_cast<size_t>(-k) : 0;
    digits.append(pad, '0');
    digits.append(i0);
    digits.append(f0);
    const size_t int_len = digits.size() - static_cast<size_t>(d);
    shifted = digits;
    ip = std::string_view(shifted).substr(0, int_len);
    fp = std::string_view(shifted).substr(int_len);
    while (!ip.empty() && ip.front() == '0') ip.remove_prefix(1);
  } else {
    // Rounding left of the units place: rare (kP with k < -d); scaled in long double.
    ax = static_cast<double>(static_cast<long double>(ax) * std::pow(10.0L, k));
    fixed_digits(ax, d, rm, neg, ip, fp);
  }
  const std::string_view sign = sign_of(neg, plus);
  // sign, integer digits (a 0 when none and there is room), point, decimals.
  const size_t core = sign.size() + ip.size() + 1 + fp.size();
  const bool need_zero = ip.empty() && (fp.empty() || (w != 0 && core + 1 <= static_cast<size_t>(w)));
  const size_t len = core + (need_zero ? 1 : 0);
  if (w != 0 && len > static_cast<size_t>(w)) {
    if (!whole_fields) return stars(out, w);
    out.push_back(' ');
  } else if (w != 0) {
    out.append(static_cast<size_t>(w) - len, ' ');
  }
  out.append(sign);
  if (need_zero) out.push_back('0');
  out.append(ip);
  out.push_back('.');
  out.append(fp);
}

// Significant digits of |x| (x finite, non-zero) rounded to nsig in mode rm
// (neg: the sign of x): digits in scratch(), returns the decimal exponent of
// the first digit.
int sig_digits(double ax, int nsig, Round rm, bool neg, std::string_view& digits) {
  // A double has at most 767 significant digits: the directed modes cut the exact ones.
  constexpr int kExact = 780;
  const int prec = directed(rm) ? std::max(nsig, kExact) : nsig;
  std::string& s = scratch_of(static_cast<size_t>(prec) + 32);
  const auto r = std::to_chars(s.data(), s.data() + s.size(), ax, std::chars_format::scientific, prec - 1);
  std::string_view t(s.data(), static_cast<size_t>(r.ptr - s.data()));
  const size_t epos = t.find('e');
  int ex = 0;
  std::from_chars(t.data() + epos + (t[epos + 1] == '+' ? 2 : 1), t.data() + t.size(), ex);
  // Move the digits together over the point.
  if (prec > 1) std::memmove(s.data() + 1, s.data() + 2, static_cast<size_t>(prec - 1));
  char* const cut = s.data() + nsig;
  if (rm == Round::Compatible) {
    // As in fixed_digits.  ex is the exponent of ax itself: nearest-even
    // carried into a new power of ten only from an inexact value.
    if (tie_kept_down(ax, nsig - 1 - ex)) ++cut[-1];
  } else if (directed(rm) && any_nonzero(cut, s.data() + prec) && away(rm, neg)) {
    if (increment(s.data(), cut)) {
      s[0] = '1';  // 9...9 went to 10...0
      ++ex;
    }
  }
  digits = std::string_view(s.data(), static_cast<size_t>(nsig));
  return ex;
}

// The exponent part: E+dd, +ddd, or Ee with e digits.  False when it does not fit.
bool exponent_part(std::string& ex_text, int ex, char letter, bool has_e, int e) {
  const int mag = ex < 0 ? -ex : ex;
  char buf[16];
  const auto r = std::to_chars(buf, buf + sizeof buf, mag);
  const size_t nd = static_cast<size_t>(r.ptr - buf);
  ex_text.clear();
  if (has_e) {
    if (nd > static_cast<size_t>(e)) return false;
    ex_text.push_back(letter);
    ex_text.push_back(ex < 0 ? '-' : '+');
    ex_text.append(static_cast<size_t>(e) - nd, '0');
  } else if (mag <= 99) {
    ex_text.push_back(letter);
    ex_text.push_back(ex < 0 ? '-' : '+');
    if (nd < 2) ex_text.push_back('0');
  } else if (mag <= 999) {
    ex_text.push_back(ex < 0 ? '-' : '+');
  } else {
    return false;
  }
  ex_text.append(buf, nd);
  return true;
}

// Ew.d[Ee] and Dw.d with scale factor k.
void edit_e(std::string& out, double x, int w, int d, bool has_e, int e, int k, char letter, bool plus,
            Round rm) {
  if (!std::isfinite(x)) return edit_special(out, x, w, plus);
  // A scale factor must leave a digit: -d < k < d + 2.
  if (k <= -d || k >= d + 2) return stars(out, w);
  const int nsig = k <= 0 ? d + k : d + 1;
  const bool neg = std::signbit(x);
  const double ax = std::fabs(x);
  std::string_view digits;
  std::string zero_digits;
  int ex = 0;
  if (ax == 0.0) {
    zero_digits.assign(static_cast<size_t>(nsig), '0');
    digits = zero_digits;
  } else {
    ex = sig_digits(ax, nsig, rm, neg, digits) + 1 - k;
  }
  std::string mant;
  if (k <= 0) {
    mant.push_back('.');
    mant.append(static_cast<size_t>(-k), '0');
    mant.append(digits);
  } else {
    mant.append(digits.substr(0, static_cast<size_t>(k)));
    mant.push_back('.');
    mant.append(digits.substr(static_cast<size_t>(k)));
  }
  std::string ex_text;
  if (!exponent_part(ex_text, ex, letter, has_e, e)) return stars(out, w);
  const std::string_view sign = sign_of(neg, plus);
  const size_t len = sign.size() + mant.size() + ex_text.size();
  if (len > static_cast<size_t>(w)) return stars(out, w);
  const bool zero = k <= 0 && len + 1 <= static_cast<size_t>(w);
  out.append(static_cast<size_t>(w) - len - (zero ? 1 : 0), ' ');
  out.append(sign);
  if (zero) out.push_back('0');
  out.append(mant);
  out.append(ex_text);
}

// ESw.d[Ee] (one digit before the point) and ENw.d[Ee] (exponent a multiple of 3).
void edit_es_en(std::string& out, double x, int w, int d, bool has_e, int e, bool eng, bool plus, Round rm) {
  if (!std::isfinite(x)) return edit_special(out, x, w, plus);
  const bool neg = std::signbit(x);
  const double ax = std::fabs(x);
  int lead = 1;  // digits before the point
  int ex = 0;
  std::string_view digits;
  std::string zero_digits;
  if (ax == 0.0) {
    zero_digits.assign(static_cast<size_t>(d + 1), '0');
    digits = zero_digits;
  } else if (!eng) {
    ex = sig_digits(ax, d + 1, rm, neg, digits);
  } else {
    // The exponent of the value picks the digits before the point (1 to 3);
    // when rounding carries into the next power of ten, the result is 1 or
    // 10 or 100 followed by zeros, at the exponent of that power.
    const int e_true = sig_digits(ax, 17, Round::Nearest, neg, digits);
    int m = ((e_true % 3) + 3) % 3;
    lead = m + 1;
    if (sig_digits(ax, lead + d, rm, neg, digits) == e_true) {
      ex = e_true - m;
    } else {
      m = (((e_true + 1) % 3) + 3) % 3;
      lead = m + 1;
      zero_digits.assign(static_cast<size_t>(lead + d), '0');
      zero_digits[0] = '1';
      digits = zero_digits;
      ex = e_true + 1 - m;
    }
  }
  std::string mant(digits.substr(0, static_cast<size_t>(lead)));
  mant.push_back('.');
  mant.append(digits.substr(static_cast<size_t>(lead)));
  std::string ex_text;
  if (!exponent_part(ex_text, ex, 'E', has_e, e)) return stars(out, w);
  const std::string_view sign = sign_of(neg, plus);
  const size_t len = sign.size() + mant.size() + ex_text.size();
  if (len > static_cast<size_t>(w)) return stars(out, w);
  out.append(static_cast<size_t>(w) - len, ' ');
  out.append(sign);
  out.append(mant);
  out.append(ex_text);
}

// Gw.d[Ee] of a real: F editing when the value rounded to d digits (in the
// rounding mode) lies in [0.1, 10^d), followed by 4 (or e + 2) blanks; E
// editing otherwise.
void edit_g(std::string& out, double x, int w, int d, bool has_e, int e, int k, bool plus, Round rm) {
  if (!std::isfinite(x)) return edit_special(out, x, w, plus);
  const int nblank = has_e ? e + 2 : 4;
  const double ax = std::fabs(x);
  if (d == 0) return edit_e(out, x, w, d, has_e, e, k, 'E', plus, rm);
  int s;  // digits before the point
  if (ax == 0.0) {
    s = 1;
  } else {
    std::string_view digits;
    const int e10 = sig_digits(ax, d, rm, std::signbit(x), digits);
    if (e10 < -1 || e10 >= d) return edit_e(out, x, w, d, has_e, e, k, 'E', plus, rm);
    s = e10 + 1;
  }
  if (w - nblank < 1) return stars(out, w);
  edit_f(out, x, w - nblank, d - s, 0, plus, rm);
  out.append(static_cast<size_t>(nblank), ' ');
}

// The record position (0-based) after a position edit descriptor: Tn moves
// to column n, TLn n columns back (not before the first), TRn and nX n
// columns on.
size_t tabbed(Op op, size_t pos, int n) {
  const size_t un = static_cast<size_t>(n);
  switch (op) {
    case Op::T: return un - 1;
    case Op::TL: return pos > un ? pos - un : 0;
    default: return pos + un;
  }
}

// ---------------------------------------------------------------------------
// The writer

// Records go to records[count], records[count + 1], ...: the strings there
// are overwritten (their storage kept) and the vector grown when it is short.
struct Writer {
  std::span<const FmtArg> args;
  std::vector<std::string>& records;
  size_t& count;
  std::string& rec;
  size_t pos = 0;
  size_t total = 0;     // output of the records already ended
  std::string& field;   // one edited field, kept between calls
  int scale = 0;
  bool sign_plus = false;
  bool blank_zero = false;
  Round round = Round::Compatible;

  int put(std::string_view t) {
    if (pos + t.size() > kMaxRecord || total + pos + t.size() > kMaxOutput) return io_bad_format;
    if (rec.size() < pos + t.size()) rec.resize(pos + t.size(), ' ');
    if (!t.empty()) std::memcpy(rec.data() + pos, t.data(), t.size());
    pos += t.size();
    return io_ok;
  }
  int literal(std::string_view t) { return put(t); }
  int move(Op op, int n) {
    pos = tabbed(op, pos, n);
    return pos > kMaxRecord ? io_bad_format : io_ok;
  }
  int next_record() {
    total += rec.size() + 32;
    if (total > kMaxOutput) return io_bad_format;
    keep_record();
    pos = 0;
    return io_ok;
  }
  void keep_record() {
    if (count < records.size()) records[count].assign(rec);
    else records.push_back(rec);
    ++count;
    rec.clear();
  }
  int data(const Node& nd, size_t item) {
    const FmtArg& a = args[item];
    field.clear();
    const bool real = a.kind == FmtArg::Kind::Real32 || a.kind == FmtArg::Kind::Real64;
    switch (nd.code) {
      case 'I':
        if (a.kind != FmtArg::Kind::Int) return io_bad_format;
        edit_int(field, a.i, nd.w, nd.has_m, nd.d, sign_plus);
        break;
      case 'F':
        if (!real) return io_bad_format;
        edit_f(field, a.d, nd.w, nd.d, scale, sign_plus, round);
        break;
      case 'E':
      case 'D':
        if (!real) return io_bad_format;
        edit_e(field, a.d, nd.w, nd.d, nd.has_e, nd.e, scale, nd.code, sign_plus, round);
        break;
      case 'S':
      case 'N':
        if (!real) return io_bad_format;
        edit_es_en(field, a.d, nd.w, nd.d, nd.has_e, nd.e, nd.code == 'N', sign_plus, round);
        break;
      case 'G':
        if (real) {
          if (nd.w == 0) return io_bad_format;
          edit_g(field, a.d, nd.w, nd.d, nd.has_e, nd.e, scale, sign_plus, round);
        } else if (a.kind == FmtArg::Kind::Int) {
          edit_int(field, a.i, nd.w, false, 0, sign_plus);
        } else if (a.kind == FmtArg::Kind::Logical) {
          edit_logical(field, a.i != 0, nd.w == 0 ? 1 : nd.w);
        } else {
          edit_text(field, a.s, nd.w == 0 ? static_cast<int>(a.s.size()) : nd.w);
        }
        break;
      case 'L':
        if (a.kind != FmtArg::Kind::Logical) return io_bad_format;
        edit_logical(field, a.i != 0, nd.w);
        break;
      case 'A':
        if (a.kind != FmtArg::Kind::Text) return io_bad_format;
        edit_text(field, a.s, nd.has_w ? nd.w : static_cast<int>(a.s.size()));
        break;
      default:
        return io_bad_format;
    }
    return put(field);
  }
  static void edit_logical(std::string& out, bool v, int w) {
    out.append(static_cast<size_t>(w - 1), ' ');
    out.push_back(v ? 'T' : 'F');
  }
  static void edit_text(std::string& out, std::string_view s, int w) {
    const size_t uw = static_cast<size_t>(w);
    if (uw > s.size()) {
      out.append(uw - s.size(), ' ');
      out.append(s);
    } else {
      out.append(s.substr(0, uw));
    }
  }
};

// ---------------------------------------------------------------------------
// The reader

bool is_blank(char c) { return c == ' ' || c == '\t'; }

// Digits of a numeric input field with blanks removed (or made zeros under
// BZ, after the first non-blank); into scratch().
std::string_view squeeze(std::string_view field, bool blank_zero) {
  std::string& s = scratch();
  s.clear();
  for (char c : field) {
    if (is_blank(c)) {
      if (blank_zero && !s.empty()) s.push_back('0');
    } else {
      s.push_back(c);
    }
  }
  return s;
}

int parse_int(std::string_view t, std::int64_t& v, std::int64_t lo, std::int64_t hi) {
  size_t i = 0;
  bool neg = false;
  if (i < t.size() && (t[i] == '+' || t[i] == '-')) neg = t[i++] == '-';
  if (i == t.size() && i > 0) return io_bad_value;  // a sign and no digit
  std::int64_t x = 0;
  for (; i < t.size(); ++i) {
    const char c = t[i];
    if (c < '0' || c > '9') return io_bad_value;
    x = x * 10 + (c - '0');
    if (x > hi + 1) return io_bad_value;
  }
  x = neg ? -x : x;
  if (x < lo || x > hi) return io_bad_value;
  v = x;
  return io_ok;
}

bool ieq(std::string_view a, std::string_view lower) {
  if (a.size() != lower.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char c = a[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
    if (c != lower[i]) return false;
  }
  return true;
}

// A real in the forms of Fortran input: [sign] digits [. digits] [exponent],
// the exponent E, D or Q with an optional sign, or a bare signed exponent.
// Without a point, implied decimals are placed (d), and without an exponent
// the scale factor k divides by 10^k.  empty_ok: an empty text is 0.
int parse_real(std::string_view t, int implied, int k, bool empty_ok, bool to_float, double& out) {
  size_t i = 0;
  bool neg = false;
  if (i < t.size() && (t[i] == '+' || t[i] == '-')) neg = t[i++] == '-';
  {
    const std::string_view rest = t.substr(i);
    if (ieq(rest, "inf") || ieq(rest, "infinity")) {
      out = neg ? -std::numeric_limits<double>::infinity() : std::numeric_limits<double>::infinity();
      return io_ok;
    }
    if (ieq(rest, "nan")) {
      out = std::numeric_limits<double>::quiet_NaN();
      return io_ok;
    }
  }
  thread_local std::string digs;
  digs.clear();
  long frac = 0;  // digits after the point, leading zeros included
  bool point = false, any_digit = false;
  for (; i < t.size(); ++i) {
    const char c = t[i];
    if (c >= '0' && c <= '9') {
      any_digit = true;
      if (point) ++frac;
      if (digs.empty() && c == '0') continue;
      digs.push_back(c);
    } else if (c == '.' && !point) {
      point = true;
    } else {
      break;
    }
  }
  if (!any_digit && !(empty_ok && i == t.size())) return io_bad_value;
  long ex = 0;
  bool has_ex = false;
  if (i < t.size()) {
    char c = t[i];
    if (c == 'e' || c == 'E' || c == 'd' || c == 'D' || c == 'q' || c == 'Q') {
      ++i;
      if (i < t.size() && (t[i] == '+' || t[i] == '-')) c = t[i];
      else c = '+';
      if (i < t.size() && (t[i] == '+' || t[i] == '-')) ++i;
    } else if (c == '+' || c == '-') {
      ++i;
    } else {
      return io_bad_value;
    }
    if (i == t.size()) return io_bad_value;
    for (; i < t.size(); ++i) {
      if (t[i] < '0' || t[i] > '9') return io_bad_value;
      if (ex < 100000) ex = ex * 10 + (t[i] - '0');
    }
    if (c == '-') ex = -ex;
    has_ex = true;
  }
  if (digs.empty()) {
    out = neg ? -0.0 : 0.0;
    return io_ok;
  }
  long e10 = ex - (point ? frac : implied) - (has_ex ? 0 : k);
  if (e10 > 100000) e10 = 100000;
  if (e10 < -100000) e10 = -100000;
  // Beyond the range of the target the value is an infinity, below it a zero
  // (from_chars leaves its output alone then).
  const long lead = e10 + static_cast<long>(digs.size());
  digs.push_back('e');
  char ebuf[24];
  const auto r = std::to_chars(ebuf, ebuf + sizeof ebuf, e10);
  digs.append(ebuf, r.ptr);
  const char* const first = digs.data();
  const char* const last = digs.data() + digs.size();
  double v = 0.0;
  if (to_float) {
    float fv = 0.0f;
    if (std::from_chars(first, last, fv).ec == std::errc::result_out_of_range)
      fv = lead > 0 ? std::numeric_limits<float>::infinity() : 0.0f;
    v = fv;
  } else if (std::from_chars(first, last, v).ec == std::errc::result_out_of_range) {
    v = lead > 0 ? std::numeric_limits<double>::infinity() : 0.0;
  }
  out = neg ? -v : v;
  return io_ok;
}

struct Reader {
  std::span<const std::string_view> records;
  std::span<const FmtTarget> targets;
  size_t ri = 0;
  std::string_view rec;
  size_t pos = 0;
  bool past_end = false;
  int scale = 0;
  bool sign_plus = false;
  bool blank_zero = false;
  Round round = Round::Compatible;  // accepted; input converts to nearest

  void start() {
    if (records.empty()) {
      past_end = true;
      rec = {};
    } else {
      rec = records[0];
    }
  }
  // The next w columns; columns past the end of the record are blanks (left out).
  std::string_view take(size_t w) {
    std::string_view f;
    if (pos < rec.size()) f = rec.substr(pos, w);
    pos += w;
    return f;
  }
  int literal(std::string_view t) {
    pos += t.size();
    return io_ok;
  }
  int move(Op op, int n) {
    pos = tabbed(op, pos, n);
    return io_ok;
  }
  int next_record() {
    ++ri;
    if (ri < records.size()) {
      rec = records[ri];
    } else {
      rec = {};
      past_end = true;
    }
    pos = 0;
    return io_ok;
  }
  int data(const Node& nd, size_t item) {
    const FmtTarget& t = targets[item];
    char code = nd.code;
    if (code == 'G') {
      code = t.kind == FmtTarget::Kind::Int       ? 'I'
             : t.kind == FmtTarget::Kind::Logical ? 'L'
             : t.kind == FmtTarget::Kind::Text    ? 'A'
                                                  : 'F';
      if (nd.w == 0) return io_bad_format;
    }
    switch (code) {
      case 'I': {
        if (nd.w == 0) return io_bad_format;
        const std::string_view s = squeeze(take(static_cast<size_t>(nd.w)), blank_zero);
        std::int64_t v = 0;
        if (t.kind == FmtTarget::Kind::Int) {
          if (int st = parse_int(s, v, std::numeric_limits<int>::min(), std::numeric_limits<int>::max())) return st;
          *static_cast<int*>(t.p) = static_cast<int>(v);
        } else if (t.kind == FmtTarget::Kind::Real32 || t.kind == FmtTarget::Kind::Real64) {
          double x = 0.0;
          if (int st = parse_real(s, 0, 0, true, t.kind == FmtTarget::Kind::Real32, x)) return st;
          for (char c : s)
            if (c == '.' || c == 'e' || c == 'E' || c == 'd' || c == 'D') return io_bad_value;
          store_real(t, x);
        } else {
          return io_bad_format;
        }
        return io_ok;
      }
      case 'F':
      case 'E':
      case 'D':
      case 'S':
      case 'N': {
        if (t.kind != FmtTarget::Kind::Real32 && t.kind != FmtTarget::Kind::Real64) return io_bad_format;
        if (nd.w == 0) return io_bad_format;
        const std::string_view s = squeeze(take(static_cast<size_t>(nd.w)), blank_zero);
        double x = 0.0;
        if (int st = parse_real(s, nd.d, scale, true, t.kind == FmtTarget::Kind::Real32, x)) return st;
        store_real(t, x);
        return io_ok;
      }
      case 'L': {
        if (t.kind != FmtTarget::Kind::Logical) return io_bad_format;
        std::string_view s = take(static_cast<size_t>(nd.w));
        size_t i = 0;
        while (i < s.size() && is_blank(s[i])) ++i;
        if (i < s.size() && s[i] == '.') ++i;
        // A blank field is no logical value.
        if (i >= s.size()) return io_bad_value;
        const char c = s[i];
        bool v = false;
        if (c == 'T' || c == 't') v = true;
        else if (c != 'F' && c != 'f') return io_bad_value;
        *static_cast<bool*>(t.p) = v;
        return io_ok;
      }
      case 'A': {
        if (t.kind != FmtTarget::Kind::Text) return io_bad_format;
        std::string& dst = *static_cast<std::string*>(t.p);
        const size_t len = dst.size();
        const size_t w = nd.has_w ? static_cast<size_t>(nd.w) : len;
        const std::string_view f = take(w);  // f.size() <= w, the rest is blank
        if (w >= len) {
          // The rightmost len columns of the field.
          const size_t from = w - len;
          for (size_t j = 0; j < len; ++j) {
            const size_t col = from + j;
            dst[j] = col < f.size() ? f[col] : ' ';
          }
        } else {
          for (size_t j = 0; j < len; ++j) dst[j] = j < f.size() ? f[j] : ' ';
        }
        return io_ok;
      }
      default:
        return io_bad_format;
    }
  }
  static void store_real(const FmtTarget& t, double x) {
    if (t.kind == FmtTarget::Kind::Real32) *static_cast<float*>(t.p) = static_cast<float>(x);
    else *static_cast<double*>(t.p) = x;
  }
};

// The value of a list-directed text: leading blanks skipped, a repeat count
// r* dropped; empty when the value is null.  Returns io_end for a blank text.
int list_token(std::string_view text, std::string_view& tok) {
  size_t i = 0;
  while (i < text.size() && is_blank(text[i])) ++i;
  if (i == text.size()) return io_end;
  size_t j = i;
  while (j < text.size() && !is_blank(text[j]) && text[j] != ',' && text[j] != '/') ++j;
  tok = text.substr(i, j - i);
  const size_t star = tok.find('*');
  if (star != std::string_view::npos && star > 0) {
    bool count = true;
    for (size_t q = 0; q < star; ++q)
      if (tok[q] < '0' || tok[q] > '9') count = false;
    if (count) tok.remove_prefix(star + 1);
  }
  return io_ok;
}

}  // namespace

// ---------------------------------------------------------------------------

namespace {

// The records of one write into records[count] on; count is left past the
// last (the records completed before a fault included).
int format_into(std::string_view fmt, std::span<const FmtArg> args, std::vector<std::string>& records,
                size_t& count) {
  const Format& f = parsed(fmt);
  if (!f.ok) return io_bad_format;
  thread_local std::string field, rec;
  rec.clear();
  Writer w{args, records, count, rec, 0, 0, field, 0, false, false, Round::Compatible};
  const int st = run(f, args.size(), w);
  if (st != io_ok) return st;
  w.keep_record();
  return io_ok;
}

// The records of one write: those of the thread, their storage kept from
// one write to the next, unless a write is using them already (a write made
// from a unit's device while another is being written), then its own.
class Write_Records {
 public:
  Write_Records() : pooled_(!pool().in_use) {
    if (pooled_) pool().in_use = true;
  }
  ~Write_Records() {
    if (pooled_) pool().in_use = false;
  }
  Write_Records(const Write_Records&) = delete;
  Write_Records& operator=(const Write_Records&) = delete;
  std::vector<std::string>& records() { return pooled_ ? pool().kept : own_; }

 private:
  struct Pool {
    std::vector<std::string> kept;
    bool in_use = false;
  };
  static Pool& pool() {
    thread_local Pool p;
    return p;
  }
  bool pooled_;
  std::vector<std::string> own_;
};

}  // namespace

namespace {

std::mutex& fault_lock() {
  static std::mutex m;
  return m;
}
std::vector<std::string>& fault_list() {
  static std::vector<std::string> f;
  return f;
}

// Keeps the fault of a write by fmt of args.
void note_format_fault(std::string_view fmt, std::span<const FmtArg> args) {
  std::string what = "the format " + std::string(fmt.substr(0, 200)) + " does not suit its items:";
  for (size_t k = 0; k < args.size() && k < 20; ++k) {
    const FmtArg& a = args[k];
    what += k ? ", " : " ";
    switch (a.kind) {
      case FmtArg::Kind::Int: what += "integer " + std::to_string(a.i); break;
      case FmtArg::Kind::Real32:
      case FmtArg::Kind::Real64: what += "real " + std::to_string(a.d); break;
      case FmtArg::Kind::Logical: what += a.i ? "logical T" : "logical F"; break;
      case FmtArg::Kind::Text: what += "text \"" + std::string(a.s.substr(0, 40)) + "\""; break;
    }
  }
  const std::lock_guard<std::mutex> hold(fault_lock());
  if (fault_list().size() < 100) fault_list().push_back(std::move(what));
}

}  // namespace

std::vector<std::string> take_format_faults() {
  const std::lock_guard<std::mutex> hold(fault_lock());
  std::vector<std::string> f;
  f.swap(fault_list());
  return f;
}

int format_records(std::string_view fmt, std::span<const FmtArg> args, std::vector<std::string>& records) {
  size_t count = records.size();
  return format_into(fmt, args, records, count);
}

std::string format_string(std::string_view fmt, std::initializer_list<FmtArg> args) {
  Write_Records held;
  std::vector<std::string>& recs = held.records();
  size_t count = 0;
  const std::span<const FmtArg> items(args.begin(), args.size());
  if (format_into(fmt, items, recs, count) == io_bad_format) note_format_fault(fmt, items);
  if (count == 1) return recs[0];
  std::string out;
  for (size_t k = 0; k < count; ++k) {
    if (k) out.push_back('\n');
    out += recs[k];
  }
  return out;
}

namespace {
// Whole fields while one lives, when asked for.
struct Whole_Fields {
  bool was = whole_fields;
  explicit Whole_Fields(bool on) { whole_fields = was || on; }
  ~Whole_Fields() { whole_fields = was; }
};
}  // namespace

std::string message_string(std::string_view fmt, std::initializer_list<FmtArg> args) {
  const Whole_Fields whole(true);
  return format_string(fmt, args);
}

int write_formatted(int unit, std::string_view fmt, std::span<const FmtArg> args) {
  const Whole_Fields whole(unit_whole_numbers(unit));
  Write_Records held;
  std::vector<std::string>& recs = held.records();
  size_t count = 0;
  const int st = format_into(fmt, args, recs, count);
  if (st == io_bad_format) note_format_fault(fmt, args);
  if (st != io_ok) return st;
  int ws = io_ok;
  for (size_t k = 0; k < count && ws == io_ok; ++k) ws = write_line(unit, recs[k]);
  return ws;
}

int read_formatted(std::span<const std::string_view> records, std::string_view fmt, std::span<const FmtTarget> targets) {
  const Format& f = parsed(fmt);
  if (!f.ok) return io_bad_format;
  Reader r;
  r.records = records;
  r.targets = targets;
  r.start();
  const int st = run(f, targets.size(), r);
  if (st != io_ok) return st;
  return r.past_end ? io_end : io_ok;
}

int read_record(std::string_view record, std::string_view fmt, std::span<const FmtTarget> targets) {
  const std::string_view one[] = {record};
  return read_formatted(std::span<const std::string_view>(one, 1), fmt, targets);
}

int read_list_real(std::string_view text, double& v) {
  std::string_view tok;
  if (int st = list_token(text, tok)) return st;
  if (tok.empty()) return io_ok;  // a null value leaves v as it was
  double x = 0.0;
  if (int st = parse_real(tok, 0, 0, false, false, x)) return st;
  v = x;
  return io_ok;
}

int read_list_int(std::string_view text, int& v) {
  std::string_view tok;
  if (int st = list_token(text, tok)) return st;
  if (tok.empty()) return io_ok;
  std::int64_t x = 0;
  if (tok == "+" || tok == "-") return io_bad_value;
  if (int st = parse_int(tok, x, std::numeric_limits<int>::min(), std::numeric_limits<int>::max())) return st;
  v = static_cast<int>(x);
  return io_ok;
}

namespace {

// The values of a list-directed record; parse reads one value's text.
template <class T, class Parse>
int read_list_values(std::string_view text, std::span<T> v, Parse parse) {
  size_t i = 0;
  size_t k = 0;
  auto skip_blanks = [&] {
    while (i < text.size() && is_blank(text[i])) ++i;
  };
  while (k < v.size()) {
    skip_blanks();
    if (i == text.size()) return io_end;
    if (text[i] == '/') return io_ok;
    if (text[i] == ',') {  // a null value
      ++k;
      ++i;
      continue;
    }
    size_t j = i;
    while (j < text.size() && !is_blank(text[j]) && text[j] != ',' && text[j] != '/') ++j;
    std::string_view tok = text.substr(i, j - i);
    i = j;
    size_t repeat = 1;
    const size_t star = tok.find('*');
    if (star != std::string_view::npos && star > 0) {
      bool count = true;
      size_t r = 0;
      for (size_t q = 0; q < star; ++q) {
        if (tok[q] < '0' || tok[q] > '9') count = false;
        else r = std::min<size_t>(r * 10 + static_cast<size_t>(tok[q] - '0'), v.size());
      }
      if (count) {
        if (r == 0) return io_bad_value;
        repeat = r;
        tok.remove_prefix(star + 1);
      }
    }
    bool null = tok.empty();
    T x{};
    if (!null)
      if (int st = parse(tok, x)) return st;
    for (size_t r = 0; r < repeat && k < v.size(); ++r, ++k)
      if (!null) v[k] = x;
    // One comma after a value belongs to it.
    skip_blanks();
    if (i < text.size() && text[i] == ',') ++i;
  }
  return io_ok;
}

}  // namespace

int read_list_reals(std::string_view text, std::span<double> v) {
  return read_list_values(text, v, [](std::string_view t, double& x) { return parse_real(t, 0, 0, false, false, x); });
}

int read_list_ints(std::string_view text, std::span<int> v) {
  return read_list_values(text, v, [](std::string_view t, int& x) {
    if (t == "+" || t == "-") return static_cast<int>(io_bad_value);
    std::int64_t y = 0;
    if (int st = parse_int(t, y, std::numeric_limits<int>::min(), std::numeric_limits<int>::max())) return st;
    x = static_cast<int>(y);
    return static_cast<int>(io_ok);
  });
}

std::string fixed_or_whole(double v, int w, int d) {
  const std::string dd = std::to_string(d);
  std::string t = fmt("(f" + std::to_string(w) + "." + dd + ")", v);
  if (t.find('*') == std::string::npos) return t;
  return " " + fmt("(f0." + dd + ")", v);
}

std::string append_fixed_fields(std::string line, std::initializer_list<float> values, int w, int d) {
  const std::string dd = std::to_string(d);
  const std::string f = "(f" + std::to_string(w) + "." + dd + ")";
  for (const float v : values) {
    std::string t = fmt(f, v);
    if (t.find('*') != std::string::npos) t = fmt("(f0." + dd + ")", v);
    if (!line.empty() && line.back() != ' ' && !t.empty() && t[0] != ' ') line += ' ';
    line += t;
  }
  return line;
}

std::string fixed_apart(double v, int w, int d) {
  std::string t = fixed_or_whole(v, w, d);
  if (!t.empty() && t[0] != ' ') t.insert(t.begin(), ' ');
  return t;
}

}  // namespace korv::io
