// korv_atoms, the atom-list block of the binary map file (little-endian,
// no record markers).
#include "korv_atoms_binary.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <new>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace korv {

namespace {

// ---- little-endian byte images ---------------------------------------------

void put_u32(std::string& b, uint32_t u) {
  for (int k = 0; k < 4; ++k) b.push_back(static_cast<char>((u >> (8 * k)) & 0xFFu));
}
void put_int(std::string& b, int v) { put_u32(b, static_cast<uint32_t>(v)); }
void put_real(std::string& b, float v) {
  uint32_t u = 0;
  std::memcpy(&u, &v, 4);
  put_u32(b, u);
}
void put_logical(std::string& b, bool v) { put_int(b, v ? -1 : 0); }
void put_text(std::string& b, const std::string& s, size_t n) {
  std::string t = s.substr(0, std::min(s.size(), n));
  t.resize(n, ' ');
  b += t;
}
template <int N>
void put_ints(std::string& b, const Vec<int, N>& v) {
  for (int i = 1; i <= N; ++i) put_int(b, v(i));
}
template <int N>
void put_reals(std::string& b, const Vec<float, N>& v) {
  for (int i = 1; i <= N; ++i) put_real(b, v(i));
}

// Reads the fields of one block from buf(0..avail-1); a field that does not
// lie wholly in the bytes available stops the reading (false).
class BlockReader {
 public:
  BlockReader(const char* buf, size_t avail) : p_(buf), avail_(avail) {}
  bool u32(uint32_t& u) {
    if (pos_ + 4 > avail_) return false;
    u = 0;
    for (int k = 0; k < 4; ++k) u |= static_cast<uint32_t>(static_cast<unsigned char>(p_[pos_ + k])) << (8 * k);
    pos_ += 4;
    return true;
  }
  bool integer(int& v) {
    uint32_t u = 0;
    if (!u32(u)) return false;
    v = static_cast<int32_t>(u);
    return true;
  }
  bool real(float& v) {
    uint32_t u = 0;
    if (!u32(u)) return false;
    std::memcpy(&v, &u, 4);
    return true;
  }
  bool logical(bool& v) {
    uint32_t u = 0;
    if (!u32(u)) return false;
    v = (u & 1u) != 0;
    return true;
  }
  bool text(std::string& s, size_t n) {
    if (pos_ + n > avail_) return false;
    s.assign(p_ + pos_, n);
    pos_ += n;
    return true;
  }
  template <int N>
  bool ints(Vec<int, N>& v) {
    for (int i = 1; i <= N; ++i)
      if (!integer(v(i))) return false;
    return true;
  }
  template <int N>
  bool reals(Vec<float, N>& v) {
    for (int i = 1; i <= N; ++i)
      if (!real(v(i))) return false;
    return true;
  }

 private:
  const char* p_;
  size_t avail_;
  size_t pos_ = 0;
};

std::string atom_block(const Atom_Type& a) {
  std::string b;
  b.reserve(bin_atom_block_bytes);
  put_text(b, a.label, 20);
  put_text(b, a.chem_symbol, 2);
  put_text(b, a.scatt_symbol, 4);
  put_logical(b, a.active);
  put_int(b, a.type_number);
  put_int(b, a.mult);
  put_reals(b, a.x);
  put_reals(b, a.x_std);
  put_reals(b, a.x_mult);
  put_ints(b, a.x_code);
  put_real(b, a.occ);
  put_real(b, a.occ_std);
  put_real(b, a.occ_mult);
  put_int(b, a.occ_code);
  put_real(b, a.biso);
  put_real(b, a.biso_std);
  put_real(b, a.biso_mult);
  put_int(b, a.biso_code);
  put_text(b, a.u_type, 4);
  put_text(b, a.th_type, 5);
  put_reals(b, a.u);
  put_reals(b, a.u_std);
  put_real(b, a.u_eq);
  put_reals(b, a.u_mult);
  put_ints(b, a.u_code);
  put_real(b, a.charge);
  put_real(b, a.moment);
  put_ints(b, a.table_index);
  put_int(b, a.spare_int);
  put_reals(b, a.free_val);
  put_reals(b, a.free_mult);
  put_ints(b, a.free_code);
  put_text(b, a.info, 40);
  return b;
}

// Fields of the block in order; false at the first field cut off.
bool read_block(BlockReader& r, Atom_Type& a) {
  return r.text(a.label, 20) && r.text(a.chem_symbol, 2) && r.text(a.scatt_symbol, 4) && r.logical(a.active) &&
         r.integer(a.type_number) && r.integer(a.mult) && r.reals(a.x) && r.reals(a.x_std) && r.reals(a.x_mult) &&
         r.ints(a.x_code) && r.real(a.occ) && r.real(a.occ_std) && r.real(a.occ_mult) && r.integer(a.occ_code) &&
         r.real(a.biso) && r.real(a.biso_std) && r.real(a.biso_mult) && r.integer(a.biso_code) &&
         r.text(a.u_type, 4) && r.text(a.th_type, 5) && r.reals(a.u) && r.reals(a.u_std) && r.real(a.u_eq) &&
         r.reals(a.u_mult) && r.ints(a.u_code) && r.real(a.charge) && r.real(a.moment) && r.ints(a.table_index) &&
         r.integer(a.spare_int) && r.reals(a.free_val) && r.reals(a.free_mult) && r.ints(a.free_code) &&
         r.text(a.info, 40);
}

// Records of a count that the stream cannot hold are constructed as read up
// to this size; beyond it only the blocks that begin get records.
constexpr long long max_unread_bytes = 1LL << 28;

// Bytes between the read position and the end of the stream; -1 when the
// stream cannot tell (not seekable).
long long bytes_left(std::istream& in) {
  const std::istream::pos_type here = in.tellg();
  if (here == std::istream::pos_type(-1)) {
    in.clear();
    return -1;
  }
  in.seekg(0, std::ios::end);
  const std::istream::pos_type end = in.tellg();
  in.clear();
  in.seekg(here);
  if (end == std::istream::pos_type(-1)) return -1;
  return static_cast<long long>(end - here);
}

}  // namespace

void Write_Bin_Atom_List(const Atom_List_Type& list, std::ostream& unit) {
  // A released list (a count above its records) writes the records it holds,
  // so the piece always reads back; a negative count is written as it is,
  // with no blocks.
  const int n = list.natoms < 0 ? list.natoms : std::min(list.natoms, list.atom.size());
  std::string b;
  put_int(b, n);
  unit.write(b.data(), static_cast<std::streamsize>(b.size()));
  for (int i = 1; i <= n; ++i) {
    const std::string blk = atom_block(list.atom(i));
    unit.write(blk.data(), static_cast<std::streamsize>(blk.size()));
  }
}

void Read_Bin_Atom_List(Atom_List_Type& list, std::istream& unit, bool& ok) {
  ok = true;
  char head[4];
  if (!unit.read(head, 4)) {
    ok = false;
    return;
  }
  BlockReader hr(head, 4);
  int n = 0;
  hr.integer(n);
  list.natoms = n;
  if (n == 0) return;

  char buf[bin_atom_block_bytes];
  const long long left = bytes_left(unit);
  const bool short_stream = left < 0 || static_cast<long long>(n) * bin_atom_block_bytes > left;
  if (short_stream && static_cast<long long>(n) * static_cast<long long>(sizeof(Atom_Type)) > max_unread_bytes) {
    // A count whose records would take more memory than the blocks that can
    // follow justify: a record is added for every block that begins, and
    // natoms is the number of records held (the last one partly read).
    std::vector<Atom_Type> got;
    for (int i = 1; i <= n; ++i) {
      unit.read(buf, bin_atom_block_bytes);
      const auto g = static_cast<size_t>(unit.gcount());
      if (g == 0) {
        ok = false;
        break;
      }
      got.emplace_back();
      BlockReader r(buf, g);
      if (!read_block(r, got.back()) || g < static_cast<size_t>(bin_atom_block_bytes)) {
        ok = false;
        break;
      }
    }
    const int m = static_cast<int>(got.size());
    list.atom = Array1<Atom_Type>(m, Atom_Type{});
    for (int i = 1; i <= m; ++i) list.atom(i) = std::move(got[static_cast<size_t>(i - 1)]);
    list.natoms = m;
    return;
  }

  list.atom = Array1<Atom_Type>();
  try {
    list.atom = Array1<Atom_Type>(std::max(n, 0), Atom_Type{});
  } catch (const std::bad_alloc&) {
    list.natoms = 0;
    ok = false;
    return;
  } catch (const std::length_error&) {
    list.natoms = 0;
    ok = false;
    return;
  }

  for (int i = 1; i <= n; ++i) {
    unit.read(buf, bin_atom_block_bytes);
    const auto got = static_cast<size_t>(unit.gcount());
    BlockReader r(buf, got);
    if (!read_block(r, list.atom(i)) || got < static_cast<size_t>(bin_atom_block_bytes)) {
      ok = false;
      return;
    }
  }
}

}  // namespace korv
