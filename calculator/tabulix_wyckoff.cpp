#include "tabulix_wyckoff.h"

#include <cmath>
#include <string>
#include <vector>

#include "korv_io_units.h"
#include "korv_math_3d.h"
#include "korv_math_general.h"
#include "korv_symmetry_tables.h"
#include "korv_text.h"
#include "tabulix_console.h"

namespace tabulix {

namespace io = korv::io;

namespace {

using korv::Vec3f;
using korv::Vec3i;

constexpr int wyckoff_unit = 14;

float reduce(float u) { return u + 10.0f - std::floor(u + 10.0f); }

Vec3f reduced(const Vec3f& v) { return Vec3f{{reduce(v(1)), reduce(v(2)), reduce(v(3))}}; }

std::string text_of(const Vec3f& ts, const Vec3f& pt, const Vec3i& ip) {
  std::string t = korv::blank_text(40);
  korv::get_string_resolv(ts, pt, ip, t);
  return t;
}

int free_count(const Vec3i& ip) {
  bool used[4] = {false, false, false, false};
  for (int i = 1; i <= 3; ++i) used[ip(i)] = true;
  return int(used[1]) + int(used[2]) + int(used[3]);
}

bool held(const korv::Wyckoff_Type& w, const std::string& t) {
  for (int o = 1; o <= w.Num_Orbit; ++o)
    for (int p = 1; p <= w.Orbit(o).Num_Positions; ++p)
      if (korv::text_equal(std::string(w.Orbit(o).Positions(p).view()), t)) return true;
  return false;
}

// Same line or plane as a held position.
bool on_held_subspace(const korv::Wyckoff_Type& w, const Vec3f& ts, const Vec3i& ip) {
  for (int o = 1; o <= w.Num_Orbit; ++o)
    for (int p = 1; p <= w.Orbit(o).Num_Positions; ++p) {
      Vec3f hts, hpt;
      Vec3i hip;
      Decode_Position_Text(w.Orbit(o).Positions(p).view(), hts, hpt, hip);
      hts = reduced(hts);
      bool fixed_agree = ip == hip;
      bool pattern = true, all_agree = true;
      for (int i = 1; i <= 3; ++i) {
        if (ip(i) == 0 && std::fabs(ts(i) - hts(i)) > korv::epsg) fixed_agree = false;
        if ((ip(i) != 0) != (hip(i) != 0)) pattern = false;
        if (std::fabs(ts(i) - hts(i)) > korv::epsg) all_agree = false;
      }
      if (fixed_agree || (all_agree && pattern)) return true;
    }
  return false;
}

void add_orbit(const korv::Space_Group_Type& grp, korv::Wyckoff_Type& w, const std::string& t) {
  if (w.Num_Orbit >= korv::Max_Wyckoff_Orbits) return;
  korv::Array1<std::string> orbit(korv::Max_Orbit_Positions);
  for (int i = 1; i <= orbit.size(); ++i) orbit(i) = korv::blank_text(40);
  int n = 0;
  korv::wyckoff_orbit(grp, t, n, orbit);
  korv::Wyckoff_Orbit_Type& o = w.Orbit(++w.Num_Orbit);
  o.Num_Positions = n;
  for (int i = 1; i <= n; ++i) o.Positions(i) = orbit(i);
  o.Multiplicity = grp.Num_Latt * n;
}

Vec3f lattice(const korv::Space_Group_Type& g, int k) {
  return Vec3f{{g.Latt_trans(1, k), g.Latt_trans(2, k), g.Latt_trans(3, k)}};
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
  io::open_unit(wyckoff_unit, "Wyckoff_Positions.inf", how);
  korv::Wyckoff_Type w;
  std::string s = korv::blank_text(80);
  for (int i = 2; i <= grp.Multiplicity; ++i) {
    korv::symmetry_symbol_op(grp.SymOp(i), s);
    const std::string sym = korv::adjustl(s);
    if (std::string("tabcdng").find(sym[0]) != std::string::npos || sym.find('(') != std::string::npos) continue;
    korv::Mat3i wm = grp.SymOp(i).Rotation;
    for (int k = 1; k <= 3; ++k) wm(k, k) -= 1;
    for (int e1 = 0; e1 <= 1; ++e1)
      for (int e2 = 0; e2 <= 1; ++e2)
        for (int e3 = 0; e3 <= 1; ++e3) {
          const Vec3f& tr = grp.SymOp(i).Translation;
          const Vec3f rhs{{-(tr(1) + e1), -(tr(2) + e2), -(tr(3) + e3)}};
          Vec3f ts, pt;
          Vec3i ip;
          korv::resolv_sist_3x3(wm, rhs, ts, pt, ip);
          if (korv::Math3D_Error_Flag) continue;  // no point of this shift is fixed
          ts = reduced(ts);
          bool half = false;
          for (int k = 1; k <= 3; ++k) half = half || (std::fabs(pt(k)) > 0.0f && std::fabs(pt(k)) < 1.0f);
          if (half)
            for (int k = 1; k <= 3; ++k) pt(k) *= 2.0f;
          Normalise_Free_Coordinates(ts, pt, ip);
          const std::string t = text_of(ts, pt, ip);
          if (w.Num_Orbit > 0) {
            if (held(w, t)) continue;
            bool reject = false;
            const bool fixed = free_count(ip) == 0;
            for (int k = 1; k <= grp.Num_Latt && !reject; ++k) {
              const Vec3f c = lattice(grp, k);
              Vec3f ts2 = reduced(Vec3f{{ts(1) + c(1), ts(2) + c(2), ts(3) + c(3)}});
              Vec3f pt2 = pt;
              Vec3i ip2 = ip;
              Normalise_Free_Coordinates(ts2, pt2, ip2);
              if (held(w, text_of(reduced(ts2), pt2, ip2))) reject = true;
              if (!reject && !fixed) {
                const Vec3f to = reduced(Vec3f{{c(1) - ts(1), c(2) - ts(2), c(3) - ts(3)}});
                const Vec3f po{{-pt(1), -pt(2), -pt(3)}};
                if (held(w, text_of(to, po, ip))) reject = true;
                Vec3f to2 = to, po2 = po;
                Vec3i ipo = ip;
                Normalise_Free_Coordinates(to2, po2, ipo);
                if (!reject && held(w, text_of(to2, po2, ipo))) reject = true;
              }
              if (!reject && !fixed) {
                Vec3f tsl = reduced(Vec3f{{ts(1) + c(1), ts(2) + c(2), ts(3) + c(3)}}), ptl = pt;
                Vec3i ipl = ip;
                Normalise_Free_Coordinates(tsl, ptl, ipl);
                if (on_held_subspace(w, tsl, ipl)) reject = true;
              }
            }
            if (reject) continue;
          }
          add_orbit(grp, w, t);
        }
  }
  // Special points on the lines of one free coordinate, at j/8.
  const int first_pass = w.Num_Orbit;
  for (int o = 1; o <= first_pass; ++o) {
    if (w.Orbit(o).Multiplicity == 1) continue;
    Vec3f x, pt;
    Vec3i ip;
    Decode_Position_Text(w.Orbit(o).Positions(1).view(), x, pt, ip);
    int m = 0, nfree = 0;
    for (int i = 1; i <= 3; ++i)
      if (ip(i) != 0) {
        ++nfree;
        m = i;
      }
    if (nfree != 1) continue;
    x = reduced(x);
    for (int j = 0; j <= 7; ++j) {
      x(m) = float(j) / 8.0f;
      int q = 0;
      for (int i = 1; i <= grp.Multiplicity; ++i)
        if (korv::equal_vector_r(reduced(korv::applyso(grp.SymOp(i), x)), x)) ++q;
      if (q == 0 || grp.Multiplicity / q >= w.Orbit(o).Multiplicity) continue;
      const std::string t = text_of(x, Vec3f{}, Vec3i{});
      bool known = held(w, t);
      for (int k = 1; k <= grp.Num_Latt && !known; ++k) {
        const Vec3f c = lattice(grp, k);
        known = held(w, text_of(reduced(Vec3f{{x(1) + c(1), x(2) + c(2), x(3) + c(3)}}), Vec3f{}, Vec3i{}));
      }
      if (!known) add_orbit(grp, w, t);
    }
  }
  if (grp.Wyckoff.Num_Orbit != w.Num_Orbit) {
    for (int unit : {wyckoff_unit, Log_Unit}) {
      korv::write_wyckoff(grp.Wyckoff, grp.HM_Symbol, unit);
      korv::write_wyckoff(w, grp.HM_Symbol, unit);
    }
  }
  io::close_unit(wyckoff_unit);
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
