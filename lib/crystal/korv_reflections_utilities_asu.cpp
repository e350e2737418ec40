// korv_reflections_utilities, reciprocal asymmetric unit.
#include "korv_reflections_utilities_asu.h"

#include <cctype>
#include <string>

#include "korv_io_units.h"
#include "korv_reflections_utilities_records.h"
#include "korv_reflections_utilities_symmetry.h"
#include "korv_string_utilities.h"
#include "korv_text.h"

namespace korv {

namespace {

// r3_rh, r3m_rh: the classes -3 and -3m on rhombohedral axes.
enum class Kind { none, triclinic, mono_b, mono_c, mono_a, mmm, t4m, t4mmm, r3, r3m, r31m, h6m, h6mmm, m3, m3m, r3_rh, r3m_rh };

const Vec3i zero{};

// The member of {h, -h} whose first non-zero component in the order
// (o1, o2, o3) is positive.
Vec3i normalise(const Vec3i& h, int o1, int o2, int o3) {
  const int c = h(o1) != 0 ? h(o1) : (h(o2) != 0 ? h(o2) : h(o3));
  if (c < 0) return Vec3i{{-h(1), -h(2), -h(3)}};
  return h;
}

Vec3i test(const Vec3i& hh, Kind kind);

// Rhombohedral axes: the reflection on the obverse hexagonal axes
// a_H = a1 - a2, b_H = a2 - a3, c_H = a1 + a2 + a3 (International Tables A,
// Table 5.1.3.1) is H = (h - k, k - l, h + k + l); h is taken when the
// hexagonal test accepts +-H and the accepted member lies in the index range
// the hexagonal generators scan (h_H >= 0, l_H >= 0; also k_H >= 0 for -3m).
Vec3i test_rhombohedral(const Vec3i& h, Kind hex) {
  const Vec3i H{{h(1) - h(2), h(2) - h(3), h(1) + h(2) + h(3)}};
  const Vec3i n = test(H, hex);
  if (n(1) == 0 && n(2) == 0 && n(3) == 0) return zero;
  if (n(1) < 0 || n(3) < 0 || (hex == Kind::r3m && n(2) < 0)) return zero;
  if (n(1) == H(1) && n(2) == H(2) && n(3) == H(3)) return h;
  return Vec3i{{-h(1), -h(2), -h(3)}};
}

Vec3i test(const Vec3i& hh, Kind kind) {
  if (kind == Kind::r3_rh) return test_rhombohedral(hh, Kind::r3);
  if (kind == Kind::r3m_rh) return test_rhombohedral(hh, Kind::r3m);
  Vec3i n{};
  switch (kind) {
    case Kind::triclinic: n = normalise(hh, 3, 1, 2); break;
    case Kind::mono_b:
    case Kind::mono_c: n = normalise(hh, 3, 2, 1); break;
    case Kind::mono_a: n = normalise(hh, 3, 1, 2); break;
    case Kind::none: return zero;
    default: n = normalise(hh, 1, 2, 3); break;
  }
  const int h = n(1), k = n(2), l = n(3);
  bool ok = false;
  switch (kind) {
    case Kind::triclinic: ok = true; break;
    case Kind::mono_b: ok = (l == 0 && h >= 0) || (l != 0 && k >= 0); break;
    case Kind::mono_c: ok = (k == 0 && h >= 0) || k > 0; break;
    // the axis-b test with the roles of h and k exchanged
    case Kind::mono_a: ok = (l == 0 && k >= 0) || (l != 0 && h >= 0); break;
    case Kind::mmm: ok = h >= 0 && k >= 0 && l >= 0; break;
    case Kind::t4m:
    case Kind::h6m: ok = (h == 0 && k >= 0 && l >= 0) || (h > 0 && k > 0 && l >= 0); break;
    case Kind::t4mmm:
    case Kind::h6mmm: ok = h >= k && k >= 0 && l >= 0; break;
    case Kind::r3: ok = (l > 0 && (h + k > 0 || (h == 0 && k == 0))) || (l == 0 && h > 0 && k >= 0); break;
    case Kind::r3m: ok = (h >= k && k >= 0) || (0 <= h && h < k && l > 0); break;
    case Kind::r31m: ok = (h >= k && k > 0) || (k == 0 && h >= 0 && l >= 0); break;
    case Kind::m3: ok = 0 <= l && l <= h && (k == l || (l < h && l < k)); break;
    case Kind::m3m: ok = h >= k && k >= l && l >= 0; break;
    default: break;
  }
  return ok ? n : zero;
}

// Lower-cased, left-adjusted text cut or padded to n characters.
std::string class_text(std::string_view s, size_t n) { return fixed_text(l_case(adjustl(s)), n); }

// Unique-axis letter of a monoclinic setting code: the first of its first
// two characters (left-adjusted), or the second when the first is '-'.
char axis_letter(const Space_Group_Type& SpG) {
  const std::string s = fixed_text(adjustl(SpG.Setting_Choice), 2);
  const char c = s[0] == '-' ? s[1] : s[0];
  return static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
}

Kind by_laue_symbol(std::string_view laue5) {
  const std::string s = fixed_text(laue5, 5);
  if (s == "-1   ") return Kind::triclinic;
  if (s == "2/m  ") return Kind::mono_b;
  if (s == "mmm  ") return Kind::mmm;
  if (s == "4/m  ") return Kind::t4m;
  if (s == "4/mmm") return Kind::t4mmm;
  if (s == "-3   ") return Kind::r3;
  if (s == "-3m  " || s == "-3m1 ") return Kind::r3m;
  if (s == "-31m ") return Kind::r31m;
  if (s == "-3 R ") return Kind::r3_rh;
  if (s == "-3m R") return Kind::r3m_rh;
  if (s == "6/m  ") return Kind::h6m;
  if (s == "6/mmm") return Kind::h6mmm;
  if (s == "m-3  ") return Kind::m3;
  if (s == "m-3m ") return Kind::m3m;
  return Kind::none;
}

bool is_31m(int n) { return n == 149 || n == 151 || n == 153 || n == 157 || n == 159 || n == 162 || n == 163; }

// A rhombohedral group on rhombohedral axes: Laue symbol "-3 R" or "-3m R",
// or setting code "R".
bool rhombohedral_axes(const Space_Group_Type& SpG) {
  const std::string l = fixed_text(SpG.Laue_Class, 5);
  if (l == "-3 R " || l == "-3m R") return true;
  return trimmed(SpG.Setting_Choice) == "R";
}

// The class asu_hkl tests for the group.
Kind kind_of(const Space_Group_Type& SpG) {
  const int n = SpG.Spg_Number;
  if (n < 1 || n > 231) return by_laue_symbol(SpG.Laue_Class);
  if (n <= 2) return Kind::triclinic;
  if (n <= 15) {
    const char c = axis_letter(SpG);
    return c == 'c' ? Kind::mono_c : (c == 'a' ? Kind::mono_a : Kind::mono_b);
  }
  if (n <= 74) return Kind::mmm;
  if (n <= 88) return Kind::t4m;
  if (n <= 142) return Kind::t4mmm;
  if (n <= 148) return rhombohedral_axes(SpG) ? Kind::r3_rh : Kind::r3;
  if (n <= 167) return rhombohedral_axes(SpG) ? Kind::r3m_rh : (is_31m(n) ? Kind::r31m : Kind::r3m);
  if (n <= 176) return Kind::h6m;
  if (n <= 194) return Kind::h6mmm;
  if (n <= 206) return Kind::m3;
  if (n <= 230) return Kind::m3m;
  return Kind::none;
}

}  // namespace

Vec3i asu_hkl_triclinic(const Vec3i& h) { return test(h, Kind::triclinic); }

Vec3i asu_hkl_monoclinic(const Vec3i& h, std::optional<std::string_view> axis) {
  const char c = axis ? class_text(*axis, 1)[0] : ' ';
  switch (c) {
    case ' ':
    case 'b': return test(h, Kind::mono_b);
    case 'c': return test(h, Kind::mono_c);
    case 'a': return test(h, Kind::mono_a);
    default: return zero;
  }
}

Vec3i asu_hkl_orthorhombic(const Vec3i& h) { return test(h, Kind::mmm); }

Vec3i asu_hkl_tetragonal(const Vec3i& h, std::string_view laue) {
  const std::string s = class_text(laue, 5);
  if (s == "4/m  ") return test(h, Kind::t4m);
  if (s == "4/mmm") return test(h, Kind::t4mmm);
  return zero;
}

Vec3i asu_hkl_trigonal(const Vec3i& h, std::string_view laue) {
  const std::string s = class_text(laue, 4);
  if (s == "-3  ") return test(h, Kind::r3);
  if (s == "-3m ") return test(h, Kind::r3m);
  if (s == "-31m") return test(h, Kind::r31m);
  return zero;
}

Vec3i asu_hkl_hexagonal(const Vec3i& h, std::string_view laue) {
  const std::string s = class_text(laue, 5);
  if (s == "6/m  ") return test(h, Kind::h6m);
  if (s == "6/mmm") return test(h, Kind::h6mmm);
  return zero;
}

Vec3i asu_hkl_cubic(const Vec3i& h, std::string_view laue) {
  const std::string s = class_text(laue, 4);
  if (s == "m-3 ") return test(h, Kind::m3);
  if (s == "m-3m") return test(h, Kind::m3m);
  return zero;
}

Vec3i asu_hkl(const Vec3i& h, const Space_Group_Type& SpG) { return test(h, kind_of(SpG)); }

Vec3i get_hequiv_asu(const Vec3i& h, const Space_Group_Type& SpG) {
  const int nops = std::min(SpG.Num_Ops, SpG.SymOp.size());
  if (nops < 1) return h;
  Vec3i r{};
  for (int j = 1; j <= nops; ++j) {
    r = hr_i(h, SpG.SymOp(j).Rotation);
    const Vec3i a = asu_hkl(r, SpG);
    if (!hkl_equali(a, zero)) return a;
  }
  return r;
}

Vec3i asu_hkl_ranges(const Space_Group_Type& SpG, const Vec3i& hmax) {
  switch (kind_of(SpG)) {
    case Kind::triclinic: return Vec3i{{-hmax(1), -hmax(2), 0}};
    case Kind::mono_b:
    case Kind::mono_c: return Vec3i{{-hmax(1), 0, 0}};
    case Kind::mono_a:
    case Kind::r3: return Vec3i{{0, -hmax(2), 0}};
    case Kind::r31m: return Vec3i{{0, 0, -hmax(3)}};
    case Kind::r3_rh:
    case Kind::r3m_rh: return Vec3i{{-hmax(1), -hmax(2), -hmax(3)}};
    default: return Vec3i{{0, 0, 0}};
  }
}

void write_asu(const Space_Group_Type& SpG, std::optional<int> iunit) {
  const int lun = iunit.value_or(6);
  const int n = SpG.Spg_Number;
  Kind kind = Kind::none;
  if (n < 1 || n > 231) {
    kind = by_laue_symbol(SpG.Laue_Class);
    if (kind == Kind::none) {
      set_error(Refl_Error_Flag, Refl_Error_Message, " SpaceGroup Laue Wrong");
      return;
    }
  } else if (n >= 3 && n <= 15) {
    // no default axis here: a setting code without a, b or c has no text
    const char c = axis_letter(SpG);
    kind = c == 'b' ? Kind::mono_b : (c == 'c' ? Kind::mono_c : (c == 'a' ? Kind::mono_a : Kind::none));
  } else {
    kind = kind_of(SpG);
  }
  const char* text = "";
  switch (kind) {
    case Kind::triclinic: text = "hkl: l >=0    hk0: h >=0    0k0: k >=0"; break;
    case Kind::mono_b: text = "hkl: k >=0, l >=0   hk0: h >=0"; break;
    case Kind::mono_c: text = "hkl: k >=0, l >=0   h0l: h >=0"; break;
    case Kind::mono_a: text = "hkl: h >=0, l >=0   0kl: l >=0"; break;
    case Kind::mmm: text = "hkl: h >=0, k >=0, l >=0"; break;
    case Kind::t4m: text = "hkl: h >=0, l >=0 with k >=0 if h =0 and k >0 if h >0"; break;
    case Kind::t4mmm: text = "hkl: h >=0, k >=0, l >=0 and h >=k"; break;
    case Kind::r3:
    case Kind::r3_rh: text = "hkl: h+k>0, l>0    hk0: h>0, k>=0"; break;
    case Kind::r31m: text = "hkl: h >=0, h >=k >0   and  h0l: h >=0, l >=0"; break;
    case Kind::r3m:
    case Kind::r3m_rh: text = "hkl: h >=0  h >=k  and   hhl: h >=0, l >=0 "; break;
    case Kind::h6m: text = "hkl: h > 0, k > 0, l >=0   and  0kl: k >=0, l >=0 "; break;
    case Kind::h6mmm: text = "hkl: h >=0, k >=0, l >=0 with h >=k"; break;
    case Kind::m3: text = "hkl: h > l, k > l, l >=0  and   hkk: k >=0, h >=k"; break;
    case Kind::m3m: text = "hkl: h >=0, k >=0, l >=0 with h >=k  and k >=l"; break;
    case Kind::none: break;  // group 231 or a setting without an axis letter: blank
  }
  const std::string line = " [" + fixed_text(SpG.Laue_Class, 5) + "]  " + fixed_text(text, 110);
  io::write_line(lun, " => Reciprocal Asymmetric Unit ");
  io::write_line(lun, "   " + line);
}

}  // namespace korv
