#include "korv_crystallographic_symmetry_positions.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "korv_crystallographic_symmetry_algebra.h"
#include "korv_crystallographic_symmetry_optext.h"
#include "korv_math_general.h"

namespace korv {
namespace {

// Operators of the group that the record really holds.
int ops_present(const Space_Group_Type& SpG) { return std::clamp(SpG.Multiplicity, 0, SpG.SymOp.size()); }

bool is_z_lattice(std::string_view letter) { return trimmed(letter) == "Z"; }

// d is a translation of the group's lattice.  A "Z" lattice is the group's
// own centring list, never the module's current lattice (which belongs to
// whatever group was built last).
bool group_lattice(const Vec3f& d, const Space_Group_Type& SpG) {
  if (is_z_lattice(SpG.Lattice_Letter)) return lattice_trans(d, SpG);
  return lattice_trans(d, SpG.Lattice_Letter);
}

Vec3f minus(const Vec3f& a, const Vec3f& b) { return Vec3f{{a(1) - b(1), a(2) - b(2), a(3) - b(3)}}; }

Vec3f column(const Array2<float>& a, int j) { return Vec3f{{a(1, j), a(2, j), a(3, j)}}; }

void set_column(Array2<float>& a, int j, const Vec3f& v) {
  for (int i = 1; i <= 3; ++i) a(i, j) = v(i);
}

// Number of centring-distinct images of x (the identity's image x itself
// first, unreduced), compared within the epsg in force.
//
// An image is new when no position listed so far matches it; whether one
// does is independent of the order in which the list is searched, so the
// search may start anywhere without changing the count.  In the block order
// of SymOp an operator j past the first Multiplicity/Num_Latt is operator
// k = (j-1) mod block + 1 with a centring translation added, and its image
// nearly always matches the entry that k's image matched or made: that
// entry is tried first, then the whole list.  (For Fm-3m this cuts the
// comparisons of a general position from about 4600 to about 1300.)
int distinct_images(const Vec3f& x, const Space_Group_Type& SpG) {
  // Plain floats, left unset: a Vec3f array would be cleared whole (4.6 kB)
  // on every call, which took more time than the images of a small group.
  float list[Max_Sym_Ops][3];
  std::array<int, Max_Sym_Ops + 1> entry_of;  // list entry of operator j's image, -1 unknown
  const int m = ops_present(SpG);
  // Only the entries of the operators present are read: a small group does
  // not pay for the whole array.
  std::fill_n(entry_of.begin(), std::min(std::max(m, 1), Max_Sym_Ops) + 1, -1);
  auto put = [&list](int i, const Vec3f& v) {
    for (int c = 0; c < 3; ++c) list[i][c] = v.e[static_cast<size_t>(c)];
  };
  put(0, x);
  entry_of[1] = 0;
  int n = 1;
  const int block = SpG.Num_Latt >= 1 ? std::max(SpG.Multiplicity / SpG.Num_Latt, 1) : m;
  // A P lattice adds no centring: two images match when they differ by
  // whole cells, which is the first test of group_lattice.
  const std::string_view letter = trimmed(SpG.Lattice_Letter);
  const bool primitive = letter == "P" || letter == "p";
  auto matches = [&](int i, const Vec3f& y) {
    const Vec3f d{{list[i][0] - y(1), list[i][1] - y(2), list[i][2] - y(3)}};
    return primitive ? zbelongv(d) : group_lattice(d, SpG);
  };
  for (int j = 2; j <= m; ++j) {
    const Vec3f y = modulo_lat_v(applyso(SpG.SymOp(j), x));
    int hit = -1;
    if (j > block) {
      const int k = (j - 1) % block + 1;
      const int e = k <= Max_Sym_Ops ? entry_of[static_cast<size_t>(k)] : -1;
      if (e >= 0 && matches(e, y)) hit = e;
    }
    for (int i = 0; i < n && hit < 0; ++i)
      if (matches(i, y)) hit = i;
    if (hit < 0) {
      if (n >= Max_Sym_Ops) {
        // Only a record with more operators than any group can reach this.
        set_symm_error(" get_multip_pos: more than 384 distinct images");
        break;
      }
      put(n, y);
      hit = n++;
    }
    if (j <= Max_Sym_Ops) entry_of[static_cast<size_t>(j)] = hit;
  }
  return n;
}

}  // namespace

int get_multip_pos(const Vec3f& x, const Space_Group_Type& SpG) {
  // The call's tolerance is 0.001; on return epsg is at its default 1e-5,
  // whatever the caller had set.
  set_epsg(0.001f);
  const int n = distinct_images(x, SpG);
  set_epsg_default();
  return n * SpG.Num_Latt;
}

float get_occ_site(const Vec3f& x, const Space_Group_Type& SpG) {
  const int m = get_multip_pos(x, SpG);
  if (SpG.Multiplicity <= 0) return 0.0f;
  return static_cast<float>(m) / static_cast<float>(SpG.Multiplicity);
}

void get_orbit(const Vec3f& x, const Space_Group_Type& SpG, int& Mult, Array2<float>& Orb, Array1<int>* Ptr,
               std::optional<bool> Lat, std::optional<bool> Orig_Shift, std::optional<bool> No_Reduction) {
  const bool use_lattice = Lat.has_value();
  const bool reduce = !No_Reduction.has_value();
  int cap = Orb.rows() >= 3 ? Orb.cols() : 0;
  if (Ptr) cap = std::min(cap, Ptr->size());
  Mult = 0;
  if (cap < 1) {
    set_symm_error(" get_orbit: the orbit array has no room for a position");
    return;
  }
  Mult = 1;
  set_column(Orb, 1, x);
  if (Ptr) (*Ptr)(1) = 1;
  const int m = ops_present(SpG);
  for (int j = 2; j <= m; ++j) {
    Vec3f y = applyso(SpG.SymOp(j), x);
    if (reduce) y = modulo_lat_v(y);
    bool dup = false;
    for (int i = 1; i <= Mult && !dup; ++i) {
      const Vec3f d = minus(column(Orb, i), y);
      dup = use_lattice ? group_lattice(d, SpG) : lattice_trans(d, "P");
    }
    if (dup) continue;
    if (Mult >= cap) {
      set_symm_error(" get_orbit: the orbit arrays are too small for the orbit");
      break;
    }
    ++Mult;
    set_column(Orb, Mult, y);
    if (Ptr) (*Ptr)(Mult) = j;
  }
  if (Orig_Shift.has_value()) {
    for (int i = 1; i <= Mult; ++i)
      for (int k = 1; k <= 3; ++k)
        if (Orb(k, i) >= 0.5f) Orb(k, i) -= 1.0f;
  }
}

void get_stabilizer(const Vec3f& x, const Space_Group_Type& SpG, int& Order, Array1<int>& Ptr, Array2<float>& Atr) {
  Ptr.fill(0);
  Atr.fill(0.0f);
  Order = 0;
  const int cap = std::min(Ptr.size(), Atr.rows() >= 3 ? Atr.cols() : 0);
  if (cap < 1) {
    set_symm_error(" get_stabilizer: the operator arrays have no room");
    return;
  }
  Order = 1;
  Ptr(1) = 1;
  const int m = ops_present(SpG);
  for (int s1 = -1; s1 <= 1; ++s1)
    for (int s2 = -1; s2 <= 1; ++s2)
      for (int s3 = -1; s3 <= 1; ++s3)
        for (int j = 2; j <= m; ++j) {
          const Vec3f y = applyso(SpG.SymOp(j), x);
          const float d1 = y(1) - x(1) + static_cast<float>(s1);
          const float d2 = y(2) - x(2) + static_cast<float>(s2);
          const float d3 = y(3) - x(3) + static_cast<float>(s3);
          if (std::abs(d1) + std::abs(d2) + std::abs(d3) > 4.0e-4f) continue;
          if (Order >= cap) {
            set_symm_error(" get_stabilizer: the operator arrays are too small for the stabilizer");
            return;
          }
          ++Order;
          Ptr(Order) = j;
          Atr(1, Order) = static_cast<float>(s1);
          Atr(2, Order) = static_cast<float>(s2);
          Atr(3, Order) = static_cast<float>(s3);
        }
}

void get_suborbits(const Vec3f& x, const Space_Group_Type& SpG, const Array1<int>& Ptr, int& Mult,
                   Array2<float>& Orb, Array1<int>& Sub, std::optional<bool> Prim,
                   std::optional<bool> No_Reduction) {
  const bool primitive = Prim.has_value();
  const bool reduce = !No_Reduction.has_value();
  auto same = [&](const Vec3f& d) { return primitive ? lattice_trans(d, "P") : group_lattice(d, SpG); };
  const int cap = std::min(Orb.rows() >= 3 ? Orb.cols() : 0, Sub.size());
  Sub.fill(0);
  Mult = 0;
  if (cap < 1) {
    set_symm_error(" get_suborbits: the orbit arrays have no room for a position");
    return;
  }
  Mult = 1;
  set_column(Orb, 1, x);
  const int m = ops_present(SpG);
  for (int j = 2; j <= m; ++j) {
    Vec3f y = applyso(SpG.SymOp(j), x);
    if (reduce) y = modulo_lat_v(y);
    bool dup = false;
    for (int i = 1; i <= Mult && !dup; ++i) dup = same(minus(column(Orb, i), y));
    if (dup) continue;
    if (Mult >= cap) {
      set_symm_error(" get_suborbits: the orbit arrays are too small for the orbit");
      break;
    }
    ++Mult;
    set_column(Orb, Mult, y);
  }

  int s = 1;
  const int np = std::min(m, Ptr.size());
  for (int i = 1; i <= Mult; ++i) {
    if (Sub(i) != 0) continue;
    const Vec3f xi = column(Orb, i);
    for (int k = 1; k <= np && Ptr(k) != 0; ++k) {
      const int p = Ptr(k);
      if (p < 1 || p > m) continue;  // not an operator of the group
      Vec3f y = applyso(SpG.SymOp(p), xi);
      if (reduce) y = modulo_lat_v(y);
      for (int l = 1; l <= Mult; ++l) {
        if (Sub(l) == 0 && same(minus(column(Orb, l), y))) {
          Sub(l) = s;
          break;
        }
      }
    }
    ++s;
  }
}

namespace detail {

// Orbit texts of the representative (W, w) under the operators of SpG
// without centring translations: the work of wyckoff_orbit and of the
// Wyckoff fill of Set_SpaceGroup.  Orbit(1) must hold the representative
// already (N = 1).  Returns false when Orbit is too small.
bool extend_wyckoff_orbit(const Space_Group_Type& SpG, const Mat3i& W, const Vec3f& w, int& N,
                          Array1<std::string>& Orbit) {
  const int nl = std::max(SpG.Num_Latt, 1);
  const int m = std::min(SpG.Multiplicity / nl, ops_present(SpG));
  // Working texts of 40 characters, kept between calls (get_symsymbr
  // writes every character of them).
  static std::string t = blank_text(40);
  static std::string tl = blank_text(40);
  // text_equal, with the common case of two texts of one length inline
  // (texts of one orbit mostly differ in their first eight characters).
  auto same_text = [](const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return text_equal(a, b);
    if (a.size() >= 8) {
      uint64_t x = 0, y = 0;
      std::memcpy(&x, a.data(), 8);
      std::memcpy(&y, b.data(), 8);
      if (x != y) return false;
    }
    return std::memcmp(a.data(), b.data(), a.size()) == 0;
  };
  auto present = [&](const std::string& s) {
    for (int k = 1; k <= N; ++k)
      if (same_text(s, Orbit(k))) return true;
    return false;
  };
  // Images (p, u) met before, by their bit patterns: an image met again
  // gives the same texts, which are in the orbit by then (found or added),
  // so it is passed over.
  struct Image {
    uint64_t hash;
    float v[12];
  };
  static Image seen[Max_Sym_Ops];
  int nseen = 0;
  for (int j = 2; j <= m; ++j) {
    const Sym_Oper_Type& op = SpG.SymOp(j);
    Mat3f p;
    for (int r = 1; r <= 3; ++r)
      for (int c = 1; c <= 3; ++c) {
        int s = 0;
        for (int k = 1; k <= 3; ++k) s += op.Rotation(r, k) * W(k, c);
        p(r, c) = static_cast<float>(s);
      }
    Vec3f u;
    for (int r = 1; r <= 3; ++r) {
      float s = op.Translation(r);
      for (int k = 1; k <= 3; ++k) s += static_cast<float>(op.Rotation(r, k)) * w(k);
      u(r) = s;
    }
    u = modulo_lat_sp(u);
    Image im;
    std::memcpy(im.v, p.e.data(), 9 * sizeof(float));
    std::memcpy(im.v + 9, u.e.data(), 3 * sizeof(float));
    im.hash = 1469598103934665603ull;
    for (float f : im.v) {
      uint32_t b = 0;
      std::memcpy(&b, &f, 4);
      im.hash = (im.hash ^ b) * 1099511628211ull;
    }
    bool met = false;
    for (int q = 0; q < nseen && !met; ++q)
      met = seen[q].hash == im.hash && std::memcmp(seen[q].v, im.v, sizeof im.v) == 0;
    if (met) continue;
    if (nseen < Max_Sym_Ops) seen[nseen++] = im;
    get_symsymbr(p, u, t);
    bool found = present(t);
    for (int l = 2; l <= SpG.Num_Latt && !found && l <= SpG.Latt_trans.cols(); ++l) {
      const Vec3f ul = modulo_lat_sp(Vec3f{{u(1) + SpG.Latt_trans(1, l), u(2) + SpG.Latt_trans(2, l),
                                                      u(3) + SpG.Latt_trans(3, l)}});
      get_symsymbr(p, ul, tl);
      found = present(tl);
    }
    if (found) continue;
    if (N >= Orbit.size()) return false;
    ++N;
    // The operator text has no leading blank; the entry keeps its length.
    std::string& entry = Orbit(N);
    if (t[0] != ' ' && entry.size() <= t.size())
      std::copy_n(t.begin(), entry.size(), entry.begin());
    else
      set_text(entry, adjustl(t));
  }
  return true;
}

}  // namespace detail

void wyckoff_orbit(const Space_Group_Type& SpG, std::string_view Text, int& N, Array1<std::string>& Orbit) {
  // Entries keep the caller's length; an entry of length 0 is taken for the
  // 40 characters of a Wyckoff position text.
  for (auto& s : Orbit) s = blank_text(s.empty() ? 40 : s.size());
  N = 0;
  if (len_trim(Text) == 0) return;
  if (Orbit.size() < 1) {
    set_symm_error(" wyckoff_orbit: the text array has no room for a position");
    return;
  }
  N = 1;
  set_text(Orbit(1), adjustl(Text));
  Mat3i w_rot{};
  Vec3f w_tr{};
  read_xsym(Text, 1, w_rot, &w_tr);
  // Representatives such as "x,0,z" have singular matrices: the reader's
  // complaint about them is not a failure here.
  Symm_Error_Flag = false;
  if (!detail::extend_wyckoff_orbit(SpG, w_rot, w_tr, N, Orbit))
    set_symm_error(" wyckoff_orbit: the text array is too small for the orbit");
}

}  // namespace korv
