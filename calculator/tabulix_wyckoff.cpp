#include "tabulix_wyckoff.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "korv_io_units.h"
#include "korv_math_3d_records.h"
#include "korv_math_3d_systems.h"
#include "korv_math_general_predicates.h"
#include "korv_symmetry_tables.h"
#include "korv_text.h"
#include "tabulix_console.h"

namespace tabulix {

namespace io = korv::io;

namespace {

using korv::Vec3f;
using korv::Vec3i;

constexpr int wyckoff_unit = 14;

// Into [0, 1), as the constants of every description.  The centring and
// operator translations come reduced in single precision (2/3 as
// 0.66666698), so a sum that should be a lattice point may fall short of 1
// by some 1e-6: that is the lattice point 0, not a coordinate written "1".
float reduced(float v) {
  const float r = v + 10.0f - std::floor(v + 10.0f);
  return r > 0.99999f ? 0.0f : r;
}
// a + f b, each coordinate reduced into [0, 1).
Vec3f reduced(const Vec3f& a, float f = 0.0f, const Vec3f& b = Vec3f{}) {
  return Vec3f{{reduced(a(1) + f * b(1)), reduced(a(2) + f * b(2)), reduced(a(3) + f * b(3))}};
}
Vec3f scaled(float f, const Vec3f& v) { return Vec3f{{f * v(1), f * v(2), f * v(3)}}; }

std::string text_of(const Vec3f& ts, const Vec3f& pt, const Vec3i& ip) {
  std::string t = korv::blank_text(40);
  korv::get_string_resolv(ts, pt, ip, t);
  return korv::fixed_text(t, 40);
}

Vec3f centring(const korv::Space_Group_Type& grp, int k) {
  return Vec3f{{grp.Latt_trans(1, k), grp.Latt_trans(2, k), grp.Latt_trans(3, k)}};
}

// Number of free parameters of a description.
int parameters(const Vec3i& ip) {
  int n = 0;
  for (int p = 1; p <= 3; ++p)
    if (ip(1) == p || ip(2) == p || ip(3) == p) ++n;
  return n;
}

// The position texts held by the orbits derived so far.
struct Held {
  std::vector<std::string> texts;
  bool has(const std::string& t) const { return std::find(texts.begin(), texts.end(), t) != texts.end(); }
};

// A candidate on the line or plane of a held position (step 2d, third
// test): the same parameters with the fixed constants equal, or all
// constants equal with the same coordinates free.
bool on_held_space(const Held& held, const Vec3f& ts, const Vec3i& ip) {
  for (const std::string& h : held.texts) {
    Vec3f hs, hp;
    Vec3i hi;
    Decode_Position_Text(h, hs, hp, hi);
    Vec3f a = ts, b = hs;
    bool same_free = true;
    for (int i = 1; i <= 3; ++i) {
      if (ip(i) != 0) a(i) = 0.0f;
      if (hi(i) != 0) b(i) = 0.0f;
      same_free = same_free && (ip(i) != 0) == (hi(i) != 0);
    }
    if (korv::equal_vector_i(ip, hi) && korv::equal_vector_r(a, b)) return true;
    if (same_free && korv::equal_vector_r(ts, hs)) return true;
  }
  return false;
}

// Step 2d: whether a candidate repeats an orbit already held.
bool already_held(const korv::Space_Group_Type& grp, const Held& held, const Vec3f& ts, const Vec3f& pt,
                  const Vec3i& ip, const std::string& text) {
  if (held.has(text)) return true;
  const bool fixed_point = ip(1) == 0 && ip(2) == 0 && ip(3) == 0;
  for (int k = 1; k <= grp.Num_Latt; ++k) {
    const Vec3f c = centring(grp, k);
    Vec3f s = reduced(ts, 1.0f, c), p = pt;
    Vec3i i = ip;
    Normalise_Free_Coordinates(s, p, i);
    if (held.has(text_of(s, p, i))) return true;
    if (!fixed_point) {
      Vec3f o = reduced(c, -1.0f, ts), q = scaled(-1.0f, pt);
      Vec3i j = ip;
      if (held.has(text_of(o, q, j))) return true;
      Normalise_Free_Coordinates(o, q, j);
      if (held.has(text_of(o, q, j))) return true;
    }
    if (!fixed_point && parameters(i) <= 2 && on_held_space(held, s, i)) return true;
  }
  return false;
}

// Step 2e: a new orbit from its representative text; multiplicity L x n.
// The orbit is that of the line or plane solved for (line, when given),
// not of its normalised text: x,-x,z normalised to x,x,z, or x,2x,0 to
// x,x,0, is another line, and its orbit would hold positions that are not
// special.  The normalised texts of the positions are held beside them for
// the comparisons of step 2d.
void add_orbit(const korv::Space_Group_Type& grp, korv::Wyckoff_Type& w, Held& held, const std::string& text,
               const std::string& line = std::string()) {
  if (w.Num_Orbit >= korv::Max_Wyckoff_Orbits) return;
  korv::Array1<std::string> orbit(korv::Max_Orbit_Positions);
  for (int i = 1; i <= orbit.size(); ++i) orbit(i) = korv::blank_text(40);
  int n = 0;
  korv::wyckoff_orbit(grp, line.empty() ? text : line, n, orbit);
  korv::Wyckoff_Orbit_Type& o = w.Orbit(++w.Num_Orbit);
  o.Site = korv::blank_text(6);
  o.Representative = korv::blank_text(40);
  o.Num_Positions = n;
  for (int i = 1; i <= n; ++i) {
    o.Positions(i) = orbit(i);
    held.texts.push_back(korv::fixed_text(orbit(i), 40));
    if (line.empty()) continue;
    Vec3f ts, pt;
    Vec3i ip;
    Decode_Position_Text(korv::trimmed(orbit(i)), ts, pt, ip);
    ts = reduced(ts);
    Normalise_Free_Coordinates(ts, pt, ip);
    const std::string t = text_of(ts, pt, ip);
    if (!held.has(t)) held.texts.push_back(t);
  }
  if (!line.empty() && !held.has(text)) held.texts.push_back(text);
  o.Multiplicity = grp.Num_Latt * n;
}

}  // namespace

void Normalise_Free_Coordinates(Vec3f& ts, Vec3f& pt, Vec3i& ip) {
  int nfree = 0, which = 0;
  for (int i = 1; i <= 3; ++i)
    if (ip(i) != 0) {
      pt(i) = 1.0f;
      ts(i) = 0.0f;
      ++nfree;
      which = i;
    }
  if (nfree == 1) ip(which) = which;
}

void Decode_Position_Text(std::string_view text, Vec3f& ts, Vec3f& pt, Vec3i& ip) {
  ts = Vec3f{};
  pt = Vec3f{};
  ip = Vec3i{};
  korv::Mat3i a{};
  Vec3f t{};
  korv::read_xsym(text, 1, a, &t, false);
  ts = t;
  for (int j = 1; j <= 3; ++j)
    for (int i = 1; i <= 3; ++i)
      if (a(i, j) != 0) {
        ip(i) = j;
        pt(i) = float(a(i, j));
      }
}

void Compute_Wyckoff_Orbits(const korv::Space_Group_Type& grp, korv::Wyckoff_Type* derived) {
  io::OpenSpec how;
  how.status = io::FileStatus::Replace;
  how.action = io::FileAction::Write;
  const bool file_open = io::open_unit(wyckoff_unit, "Wyckoff_Positions.inf", how) == io::io_ok;
  korv::Wyckoff_Type w;
  Held held;
  // First pass: the fixed points, lines and planes of the rotations,
  // rotoinversions, the inversion and the mirrors, W x = -(t + e).
  for (int op = 2; op <= grp.Multiplicity; ++op) {
    std::string symbol = korv::blank_text(80);
    korv::symmetry_symbol_op(grp.SymOp(op), symbol);
    symbol = korv::adjustl(symbol);
    if (std::string("tabcdng").find(symbol[0]) != std::string::npos || symbol.find('(') != std::string::npos)
      continue;
    korv::Mat3i wm = grp.SymOp(op).Rotation;
    for (int i = 1; i <= 3; ++i) wm(i, i) -= 1;
    for (int e1 = 0; e1 <= 1; ++e1)
      for (int e2 = 0; e2 <= 1; ++e2)
        for (int e3 = 0; e3 <= 1; ++e3) {
          const Vec3f e{{float(e1), float(e2), float(e3)}};
          Vec3f ts, pt;
          Vec3i ip;
          const Vec3f& t = grp.SymOp(op).Translation;
          korv::resolv_sist_3x3(wm, Vec3f{{-(t(1) + e(1)), -(t(2) + e(2)), -(t(3) + e(3))}}, ts, pt, ip);
          if (korv::Math3D_Error_Flag) continue;  // no solution for this shift
          ts = reduced(ts);
          bool fraction = false;
          for (int i = 1; i <= 3; ++i) fraction = fraction || (std::fabs(pt(i)) > 0.0f && std::fabs(pt(i)) < 1.0f);
          if (fraction) pt = scaled(2.0f, pt);
          const std::string line = text_of(ts, pt, ip);
          Normalise_Free_Coordinates(ts, pt, ip);
          const std::string text = text_of(ts, pt, ip);
          if (w.Num_Orbit > 0 && already_held(grp, held, ts, pt, ip, text)) continue;
          add_orbit(grp, w, held, text, line);
        }
  }
  // Second pass: points of the lines at j/8 whose site is larger.
  const int lines = w.Num_Orbit;
  for (int k = 1; k <= lines; ++k) {
    const int multiplicity = w.Orbit(k).Multiplicity;
    if (multiplicity == 1) continue;
    Vec3f x, pt;
    Vec3i ip;
    Decode_Position_Text(korv::trimmed(w.Orbit(k).Positions(1).view()), x, pt, ip);
    int m = 0, nfree = 0;
    for (int i = 1; i <= 3; ++i)
      if (ip(i) != 0) ++nfree, m = i;
    if (nfree != 1) continue;
    for (int j = 0; j <= 7; ++j) {
      x(m) = float(j) / 8.0f;
      int q = 0;
      for (int op = 1; op <= grp.Multiplicity; ++op)
        if (korv::equal_vector_r(reduced(korv::applyso(grp.SymOp(op), x)), x)) ++q;
      if (q == 0 || grp.Multiplicity / q >= multiplicity) continue;
      const std::string text = text_of(x, Vec3f{}, Vec3i{});
      bool held_text = held.has(text);
      for (int c = 1; c <= grp.Num_Latt && !held_text; ++c)
        held_text = held.has(text_of(reduced(x, 1.0f, centring(grp, c)), Vec3f{}, Vec3i{}));
      if (!held_text) add_orbit(grp, w, held, text);
    }
  }
  if (grp.Wyckoff.Num_Orbit != w.Num_Orbit) {
    for (int unit : {wyckoff_unit, Log_Unit}) {
      korv::write_wyckoff(grp.Wyckoff, grp.HM_Symbol, unit);
      korv::write_wyckoff(w, grp.HM_Symbol, unit);
    }
  }
  if (!file_open || io::close_unit(wyckoff_unit) != io::io_ok) File_Not_Written("Wyckoff_Positions.inf");
  if (derived) *derived = w;
}

void Wyckoff_Compare_Group() {
  korv::set_spgr_info();
  for (;;) {
    Clear_Screen();
    for (const char* l : {" ", "     GENERAL CRYSTALLOGRAPHY CALCULATOR ", " ", "             Wyckoff Information ",
                          "        ===========================", " ", " "})
      Put(l);
    Prompt(" Space Group (HM/Hall/Num): ");
    const std::string symbol = korv::adjustl(Read_Answer(40));
    if (korv::text_equal(symbol, "")) return;
    korv::Space_Group_Type grp;
    korv::Set_SpaceGroup(symbol, grp);
    if (korv::Symm_Error_Flag) {
      Put(korv::trimmed(korv::Symm_Error_Message));
      Pause();
      continue;
    }
    Compute_Wyckoff_Orbits(grp);
    Put("");
    Pause();
    return;
  }
}

void Wyckoff_Compare_File() {
  korv::set_spgr_info();
  Clear_Screen();
  for (const char* l : {" ", "     GENERAL CRYSTALLOGRAPHY CALCULATOR ", " ", "             Wyckoff Information ",
                        "         ===========================", " "})
    Put(l);
  for (const char* l : {" ", "             Wyckoff Information ", "         ===========================", " "}) Log(l);
  Put(" ");
  constexpr int spg_unit = 15;
  io::OpenSpec how;
  how.status = io::FileStatus::Old;
  how.action = io::FileAction::Read;
  if (io::open_unit(spg_unit, "itgen.spg", how) != io::io_ok) {
    Put(" ");
    Put(" The file ITGEN.SPG is not present or some problems are present");
    Put(" ");
    return;
  }
  std::string line;
  while (io::read_line(spg_unit, line) == io::io_ok) {
    const std::string l = korv::fixed_text(line, 40);
    if (l.substr(0, 4) != "SPGR") continue;
    const std::string symbol = korv::fixed_text(l.substr(11, 29), 40);
    Put(" Grupo Espacial: " + symbol);
    korv::Space_Group_Type grp;
    korv::Set_SpaceGroup(symbol, grp);
    Compute_Wyckoff_Orbits(grp);
  }
  io::close_unit(spg_unit);
  Put("");
  Pause();
}

}  // namespace tabulix
