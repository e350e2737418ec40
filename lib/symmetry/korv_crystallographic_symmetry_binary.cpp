/*
 * Writes a space-group record as one run of little-endian bytes, reads such a run back, and copies
 * a record with real-valued rotations into one with integer rotations. The writer and the reader
 * walk the same items in the same order through paired put and get helpers, so a change of order
 * or width on one side must be made on the other. Nothing in the stream marks an item, so a single
 * wrong width shifts all that follows. The reader reports through its Ok flag, whereas the copy
 * uses the module error state.
 */
#include "korv_crystallographic_symmetry_binary.h"

#include <cmath>
#include <cstdint>
#include <cstring>

namespace korv {
namespace {

// ---- little-endian items ---------------------------------------------------

void put_i32(std::ostream& os, int32_t v) {
  // Shifting an unsigned value fixes the byte order whatever the host's own order: 385 is 0x181
  // and goes out as 81 01 00 00, and -1 as four FF bytes.
  const auto u = static_cast<uint32_t>(v);
  const char b[4] = {static_cast<char>(u & 0xFFu), static_cast<char>((u >> 8) & 0xFFu),
                     static_cast<char>((u >> 16) & 0xFFu), static_cast<char>((u >> 24) & 0xFFu)};
  os.write(b, 4);
}

void put_f32(std::ostream& os, float v) {
  // The bits of the float are moved into an integer, not its value, so put_i32 fixes their byte
  // order too: 1.0f is 0x3F800000 and is written 00 00 80 3F.
  uint32_t u = 0;
  std::memcpy(&u, &v, 4);
  put_i32(os, static_cast<int32_t>(u));
}

// A text as its n bytes: the field cut or padded with blanks.
void put_text(std::ostream& os, std::string_view s, size_t n) {
  const std::string t = fixed_text(s, n);
  os.write(t.data(), static_cast<std::streamsize>(n));
}

bool get_i32(std::istream& is, int& v) {
  unsigned char b[4];
  // A short read leaves v untouched and the stream in a failed state, so later reads on it fail as
  // well.
  if (!is.read(reinterpret_cast<char*>(b), 4)) return false;
  const uint32_t u = static_cast<uint32_t>(b[0]) | (static_cast<uint32_t>(b[1]) << 8) |
                     (static_cast<uint32_t>(b[2]) << 16) | (static_cast<uint32_t>(b[3]) << 24);
  v = static_cast<int32_t>(u);
  return true;
}

bool get_f32(std::istream& is, float& v) {
  int i = 0;
  if (!get_i32(is, i)) return false;
  const auto u = static_cast<uint32_t>(i);
  std::memcpy(&v, &u, 4);
  return true;
}

bool get_text(std::istream& is, std::string& s, size_t n) {
  // Read into a temporary first, so that s keeps its old content when fewer than n bytes are left.
  std::string t(n, ' ');
  if (!is.read(t.data(), static_cast<std::streamsize>(n))) return false;
  s = std::move(t);
  return true;
}

// A fixed-length field read in place (its n bytes, n its length).
template <size_t N>
bool get_text(std::istream& is, Fixed_Text<N>& s, size_t n) {
  static_assert(N > 0);
  char t[N];
  // A length that differs from the field's own is refused before any byte is consumed; the stream
  // then shows no error, and just the return value tells.
  if (n != N || !is.read(t, static_cast<std::streamsize>(N))) return false;
  std::memcpy(s.data(), t, N);
  return true;
}

// Bytes left in the stream from its current position, -1 when it cannot tell.
std::streamoff bytes_left(std::istream& is) {
  const std::streampos here = is.tellg();
  if (here == std::streampos(-1)) return -1;
  is.seekg(0, std::ios::end);
  const std::streampos end = is.tellg();
  // The position is put back before the result is judged, because the caller goes on reading from
  // here.
  is.seekg(here);
  if (end == std::streampos(-1) || !is) {
    // A failed seek sets the fail bit, and seekg does nothing while that bit is set, so the state
    // is cleared before the second attempt to return.
    is.clear();
    is.seekg(here);
    return -1;
  }
  return end - here;
}

}  // namespace

void write_bin_spacegroup(const Space_Group_Type& SpG, std::ostream& Lun) {
  put_i32(Lun, SpG.Spg_Number);
  put_text(Lun, SpG.HM_Symbol, 20);
  put_text(Lun, SpG.Hall_Symbol, 16);
  put_text(Lun, SpG.Crystal_System, 12);
  put_text(Lun, SpG.Laue_Class, 5);
  put_text(Lun, SpG.Point_Group, 5);
  put_text(Lun, SpG.Setting_Choice, 5);
  put_text(Lun, SpG.Setting_Type, 90);
  // Any nonzero value reads back as true; the writer uses -1 for it.
  put_i32(Lun, SpG.Hexagonal ? -1 : 0);
  put_text(Lun, SpG.Lattice_Letter, 1);
  put_text(Lun, SpG.Lattice_Symbol, 2);
  // Num_Latt columns of the centring list; columns the record lacks are
  // written as zeros so that the block always matches its count.
  const int nl = std::max(SpG.Num_Latt, 0);
  put_i32(Lun, SpG.Num_Latt);
  for (int j = 1; j <= nl; ++j)
    for (int i = 1; i <= 3; ++i)
      put_f32(Lun, (j <= SpG.Latt_trans.cols() && i <= SpG.Latt_trans.rows()) ? SpG.Latt_trans(i, j) : 0.0f);
  put_text(Lun, SpG.Bravais_Lattice, 51);
  put_text(Lun, SpG.Centre_Text, 80);
  put_i32(Lun, SpG.Centric_Code);
  for (int i = 1; i <= 3; ++i) put_f32(Lun, SpG.Centre_Coord(i));
  put_i32(Lun, SpG.Num_Ops);
  put_i32(Lun, SpG.Multiplicity);
  put_i32(Lun, SpG.Num_Generators);
  // Stands in for operators that SymOp lacks, so that Multiplicity blocks of 36 + 12 + 50 = 98
  // bytes are written even when the arrays are shorter.
  const Sym_Oper_Type none{};
  const std::string blank50 = blank_text(50);
  for (int k = 1; k <= SpG.Multiplicity; ++k) {
    const Sym_Oper_Type& op = k <= SpG.SymOp.size() ? SpG.SymOp(k) : none;
    for (int j = 1; j <= 3; ++j)
      for (int i = 1; i <= 3; ++i) put_i32(Lun, op.Rotation(i, j));
    for (int i = 1; i <= 3; ++i) put_f32(Lun, op.Translation(i));
    put_text(Lun, k <= SpG.SymopSymb.size() ? SpG.SymopSymb(k) : blank50, 50);
  }
  // Column 1 holds the three minima and column 2 the three maxima; an array smaller than 3 x 2 is
  // written as six zeros.
  for (int j = 1; j <= 2; ++j)
    for (int i = 1; i <= 3; ++i)
      put_f32(Lun, (SpG.Asym_Unit.rows() >= 3 && SpG.Asym_Unit.cols() >= 2) ? SpG.Asym_Unit(i, j) : 0.0f);
  // Here the count itself is cut to the limit and the cut value is written, so it agrees with the
  // orbits that follow. The positions of each orbit are treated the same way.
  const int no = std::clamp(SpG.Wyckoff.Num_Orbit, 0, Max_Wyckoff_Orbits);
  put_i32(Lun, no);
  for (int k = 1; k <= no; ++k) {
    const Wyckoff_Orbit_Type& o = SpG.Wyckoff.Orbit(k);
    const int np = std::clamp(o.Num_Positions, 0, Max_Orbit_Positions);
    put_i32(Lun, np);
    put_text(Lun, o.Representative, 40);
    for (int p = 1; p <= np; ++p) put_text(Lun, o.Positions(p), 40);
  }
}

void read_bin_spacegroup(Space_Group_Type& SpG, std::istream& Lun, bool& Ok) {
  // The reset comes before the first read, so after a failure the fields not reached hold no data
  // of an earlier record.
  SpG = Space_Group_Type{};
  SpG.Asym_Unit.fill(0.0f);
  Ok = false;

  int hex = 0;
  int n = 0;
  if (!get_i32(Lun, SpG.Spg_Number) || !get_text(Lun, SpG.HM_Symbol, 20) || !get_text(Lun, SpG.Hall_Symbol, 16) ||
      !get_text(Lun, SpG.Crystal_System, 12) || !get_text(Lun, SpG.Laue_Class, 5) ||
      !get_text(Lun, SpG.Point_Group, 5) || !get_text(Lun, SpG.Setting_Choice, 5) ||
      !get_text(Lun, SpG.Setting_Type, 90) || !get_i32(Lun, hex))
    return;
  SpG.Hexagonal = hex != 0;
  if (!get_text(Lun, SpG.Lattice_Letter, 1) || !get_text(Lun, SpG.Lattice_Symbol, 2) || !get_i32(Lun, n)) return;
  // Counts come from the file: a count beyond the record's limits is a bad
  // file, never a reason to allocate or store past them.
  if (n > Max_Latt_Vectors) return;
  SpG.Num_Latt = n;
  SpG.Latt_trans = Array2<float>(3, std::max(n, 0), 0.0f);
  for (int j = 1; j <= n; ++j)
    for (int i = 1; i <= 3; ++i)
      if (!get_f32(Lun, SpG.Latt_trans(i, j))) return;
  if (!get_text(Lun, SpG.Bravais_Lattice, 51) || !get_text(Lun, SpG.Centre_Text, 80) ||
      !get_i32(Lun, SpG.Centric_Code))
    return;
  for (int i = 1; i <= 3; ++i)
    if (!get_f32(Lun, SpG.Centre_Coord(i))) return;
  int m = 0;
  if (!get_i32(Lun, SpG.Num_Ops) || !get_i32(Lun, m)) return;
  // A larger group is read when the stream holds its operators; a count
  // the file cannot hold never sizes an allocation.
  if (m > Max_Sym_Ops) {
    // Taken just after Multiplicity was read, so the rest begins with the 4 bytes of
    // Num_Generators, which are subtracted before dividing by 98 bytes per operator. With 400
    // operators and the 28 bytes of Asym_Unit and Num_Orbit behind them, left is 39232 and 39228 /
    // 98 gives 400, which passes.
    const std::streamoff left = bytes_left(Lun);
    if (left < 0 || (left - 4) / 98 < m) return;
  }
  SpG.Multiplicity = m;
  if (!get_i32(Lun, SpG.Num_Generators)) return;
  // Both arrays get their full size before the first operator is read; a stream that ends early
  // leaves the remaining entries at their defaults.
  SpG.SymOp = Array1<Sym_Oper_Type>(std::max(m, 0));
  SpG.SymopSymb = Array1<std::string>(std::max(m, 0), blank_text(50));
  for (int k = 1; k <= m; ++k) {
    Sym_Oper_Type& op = SpG.SymOp(k);
    // The column index runs outside, as in the writer; swapping the loops would transpose each
    // rotation.
    for (int j = 1; j <= 3; ++j)
      for (int i = 1; i <= 3; ++i)
        if (!get_i32(Lun, op.Rotation(i, j))) return;
    for (int i = 1; i <= 3; ++i)
      if (!get_f32(Lun, op.Translation(i))) return;
    if (!get_text(Lun, SpG.SymopSymb(k), 50)) return;
  }
  for (int j = 1; j <= 2; ++j)
    for (int i = 1; i <= 3; ++i)
      if (!get_f32(Lun, SpG.Asym_Unit(i, j))) return;
  int no = 0;
  if (!get_i32(Lun, no)) return;
  if (no > Max_Wyckoff_Orbits) return;
  SpG.Wyckoff.Num_Orbit = no;
  for (int k = 1; k <= no; ++k) {
    Wyckoff_Orbit_Type& o = SpG.Wyckoff.Orbit(k);
    int np = 0;
    if (!get_i32(Lun, np)) return;
    // Checked before the loop below, which stores into Positions up to np.
    if (np > Max_Orbit_Positions) return;
    o.Num_Positions = np;
    if (!get_text(Lun, o.Representative, 40)) return;
    for (int p = 1; p <= np; ++p)
      if (!get_text(Lun, o.Positions(p), 40)) return;
  }
  // Reached only when each read and each count check above has passed.
  Ok = true;
}

void copy_ns_spg_to_spg(const NS_Space_Group_Type& SpgN, Space_Group_Type& Spg) {
  // Fields not assigned further down, such as Hexagonal, Asym_Unit and Wyckoff, keep the values of
  // this reset.
  Spg = Space_Group_Type{};
  Spg.Asym_Unit.fill(0.0f);
  init_err_symm();

  // Only operators the record holds are looked at.
  const int m = std::clamp(SpgN.Multiplicity, 0, SpgN.SymOp.size());
  for (int k = 1; k <= m; ++k)
    for (int j = 1; j <= 3; ++j)
      for (int i = 1; i <= 3; ++i) {
        // An element of 0.004 gives 0.4 and passes, while 0.5 gives 50 and stops the copy. The
        // whole check runs before the first field is copied, so an error leaves Spg reset and not
        // half filled.
        const float r = 100.0f * std::abs(SpgN.SymOp(k).Rotation(i, j));
        if (r > 0.5f && r < 99.5f) {
          set_symm_error("No copy was possible for SpgN to Spg ");
          return;
        }
      }

  Spg.Spg_Number = SpgN.Spg_Number;
  Spg.HM_Symbol = SpgN.HM_Symbol;
  Spg.Hall_Symbol = SpgN.Hall_Symbol;
  Spg.GHall_Symbol = SpgN.GHall_Symbol;
  Spg.Crystal_System = SpgN.Crystal_System;
  Spg.Laue_Class = SpgN.Laue_Class;
  Spg.Point_Group = SpgN.Point_Group;
  Spg.Setting_Choice = SpgN.Setting_Choice;
  Spg.Setting_Type = SpgN.Setting_Type;
  Spg.Lattice_Letter = SpgN.Lattice_Letter;
  Spg.Lattice_Symbol = SpgN.Lattice_Symbol;
  Spg.Num_Latt = SpgN.Num_Latt;
  Spg.Latt_trans = SpgN.Latt_trans;
  Spg.Bravais_Lattice = SpgN.Bravais_Lattice;
  Spg.Centre_Text = SpgN.Centre_Text;
  Spg.Centric_Code = SpgN.Centric_Code;
  Spg.Centre_Coord = SpgN.Centre_Coord;
  Spg.Num_Ops = SpgN.Num_Ops;
  Spg.Multiplicity = SpgN.Multiplicity;
  Spg.Num_Generators = SpgN.Num_Generators;
  Spg.SymopSymb = SpgN.SymopSymb;
  // Multiplicity entries; a source with fewer operators than its count
  // leaves the rest at the identity-free default.
  Spg.SymOp = Array1<Sym_Oper_Type>(std::max(SpgN.Multiplicity, 0));
  for (int k = 1; k <= m; ++k) {
    for (int j = 1; j <= 3; ++j)
      for (int i = 1; i <= 3; ++i)
        Spg.SymOp(k).Rotation(i, j) = static_cast<int>(std::lround(SpgN.SymOp(k).Rotation(i, j)));
    Spg.SymOp(k).Translation = SpgN.SymOp(k).Translation;
  }
}

}  // namespace korv
