#include "korv_crystallographic_symmetry_spacegroup.h"

#include <array>
#include <cmath>
#include <utility>

#include "korv_crystallographic_symmetry_algebra.h"
#include "korv_crystallographic_symmetry_generators.h"
#include "korv_crystallographic_symmetry_hall.h"
#include "korv_crystallographic_symmetry_hallsymb.h"
#include "korv_crystallographic_symmetry_hm.h"
#include "korv_crystallographic_symmetry_identify.h"
#include "korv_crystallographic_symmetry_identify_internal.h"
#include "korv_crystallographic_symmetry_lattice.h"
#include "korv_crystallographic_symmetry_laue.h"
#include "korv_crystallographic_symmetry_optext.h"
#include "korv_crystallographic_symmetry_positions.h"
#include "korv_error_pair.h"
#include "korv_io_format.h"
#include "korv_io_units.h"
#include "korv_string_utilities.h"
#include "korv_symmetry_tables.h"
#include "korv_symmetry_tables_index.h"

namespace korv {
namespace {

// ---- working storage of the module (reused by every call) ------------------

struct Work {
  std::string mode = blank_text(3);
  std::string symbol = blank_text(20);  // working symbol, upper case
  Vec3f centre{};
  std::string lattice_symbol = blank_text(2);
  Array1<Mat3i> rot = Array1<Mat3i>(Max_Sym_Ops);
  Array1<Vec3f> tr = Array1<Vec3f>(Max_Sym_Ops);
  std::string gen_text = blank_text(130);
  Array1<std::string> orbit_texts = Array1<std::string>(Max_Orbit_Positions, blank_text(40));
};

Work& work() {
  static Work w;
  return w;
}

// The record of a fresh call (and of a failed one).
void reset_record(Space_Group_Type& g) {
  // Copied from a kept default record: the texts keep their storage.
  static const Space_Group_Type fresh{};
  g = fresh;
  for (int i = 1; i <= 3; ++i) g.Asym_Unit(i, 2) = 1.0f;
  g.GHall_Symbol.assign(90, ' ');
}

// Settings rows that are built from their Hall symbol even when found by
// their Hermann-Mauguin symbol (P n m 21, P 21 n m, P m 21 n, B a m b,
// C 4 2 21, C -4 b 2, F -4 d 2).
constexpr std::array<int, 7> Hall_Built_Rows = {211, 213, 215, 375, 429, 457, 463};

// Generators of a tabulated group by number (the inversion and the
// centring translations not counted).
int generators_by_number(int n) {
  if (n >= 1 && n <= 2) return 0;
  if (n >= 3 && n <= 15) return 1;
  if (n >= 16 && n <= 74) return 2;
  if (n >= 75 && n <= 88) return 1;
  if (n >= 89 && n <= 142) return 2;
  if (n >= 143 && n <= 148) return 1;
  if (n >= 149 && n <= 167) return 2;
  if (n >= 168 && n <= 176) return 1;
  if (n >= 177 && n <= 194) return 2;
  if (n >= 195 && n <= 230) return 3;
  return 0;
}

// Fields of settings row d, its setting code included.
void table_fields(Space_Group_Type& g, int d) {
  detail::tabulated_fields(g, d);
  set_text(g.Setting_Choice, Spgr_Info.row(d).Setting_Code);
}

void set_crystal_system(Space_Group_Type& g, int cs) {
  if (cs >= 1 && cs <= 7)
    set_text(g.Crystal_System, Crystal_System_Names(cs));
  else
    g.Crystal_System.assign(12, ' ');
}

// Common step of every route: lattice, centring, centre and counts.
void lattice_fields(Space_Group_Type& g, int lattice_code, int centric_code, int num_ops) {
  Work& w = work();
  set_text(g.Lattice_Letter, Current_Lattice_Letter);
  set_text(g.Lattice_Symbol, w.lattice_symbol);
  g.Num_Latt = std::clamp(Current_Num_Lat, 0, Max_Latt_Vectors);
  g.Latt_trans = Array2<float>(3, g.Num_Latt, 0.0f);
  for (int j = 1; j <= g.Num_Latt; ++j)
    for (int i = 1; i <= 3; ++i) g.Latt_trans(i, j) = Current_Latt_Vectors(i, j);
  if (lattice_code >= 1 && lattice_code <= 8)
    set_text(g.Bravais_Lattice, Bravais_Texts(lattice_code));
  else
    g.Bravais_Lattice.assign(51, ' ');
  g.Centric_Code = centric_code;
  if (centric_code >= 0 && centric_code <= 2)
    set_text(g.Centre_Text, Centre_Texts[centric_code]);
  else
    g.Centre_Text.assign(80, ' ');
  g.Centre_Coord = w.centre;
  g.Num_Ops = num_ops;
}

// Special positions of Wyckoff row w.  read_xsym reports the singular
// matrices of the representatives; that is not a failure, and an error
// raised before the fill stays.
void fill_wyckoff(Space_Group_Type& g, int w) {
  Error_Pair_Guard saved(Symm_Error_Flag, Symm_Error_Message);
  const Wyckoff_Info_Type& e = Wyckoff_Info.row(w);
  g.Wyckoff.Num_Orbit = std::clamp(e.Num_Orbit, 0, Max_Wyckoff_Orbits);
  g.Wyckoff.Orbit.reserve_orbits(g.Wyckoff.Num_Orbit);
  Array1<std::string>& texts = work().orbit_texts;
  static const Fixed_Text<40> blank40(std::string_view{});
  bool overflow = false;
  for (int i = 1; i <= g.Wyckoff.Num_Orbit; ++i) {
    Wyckoff_Orbit_Type& o = g.Wyckoff.Orbit(i);
    for (auto& s : o.Positions.e) s = blank40;
    o.Num_Positions = 0;
    o.Multiplicity = 0;
    if (len_trim(e.Orbit(i)) == 0) continue;
    for (auto& s : texts) s.assign(40, ' ');
    int n = 1;
    set_text(texts(1), adjustl(e.Orbit(i)));
    Mat3i p{};
    Vec3f t{};
    read_xsym(e.Orbit(i), 1, p, &t);
    if (!detail::extend_wyckoff_orbit(g, p, t, n, texts)) overflow = true;
    o.Num_Positions = n;
    for (int k = 1; k <= n; ++k) o.Positions(k) = texts(k);
    o.Multiplicity = g.Num_Latt * n;
  }
  saved.restore();
  if (overflow && !Symm_Error_Flag) set_symm_error(" Too many positions in a Wyckoff orbit (more than 48)");
}

// Settings row of the tabulated generators of group num, given the row d
// found for the number.  The first row of a number is origin choice 1
// where a group has two, while the generator table is written in the
// setting of its short symbol (origin choice 2, -1 at the origin): "227"
// would name F d -3 m:1 and get its Wyckoff rows for operators of origin 2.
// d stays unless the symbol's row is another setting (another Hall symbol).
int generators_settings_row(int d, int num) {
  if (!IT_Gen_Table_Set || num < 1 || num > IT_Gen_Table.size()) return d;
  const int r = find_spgr_by_hm(slice(IT_Gen_Table(num), 1, 10));
  if (r < 1 || Spgr_Info.row(r).N != num || text_equal(u_case(Spgr_Info.row(r).Hall), u_case(Spgr_Info.row(d).Hall))) return d;
  return r;
}

bool read_ops(const Array1<std::string>& gen, int n) {
  Work& w = work();
  for (int i = 1; i <= n; ++i) {
    read_xsym(gen(i), 1, w.rot(i), &w.tr(i));
    if (Symm_Error_Flag) return false;
  }
  return true;
}

// A fixed list 1..n of the working operators with repeats (modulo whole
// cells) dropped and the identity moved to the front, the others in the
// caller's order: a list in any order (sorted by its texts, say) names the
// same centring and gives the same multiplicities as one that starts with
// x,y,z.  Returns the count kept, 0 when the identity is missing.
int identity_first(int n) {
  Work& w = work();
  const Mat3i unit = Mat3i::from_rows({{1, 0, 0}, {0, 1, 0}, {0, 0, 1}});
  auto same = [](const Vec3f& a, const Vec3f& b) {
    for (int k = 1; k <= 3; ++k) {
      float d = a(k) - b(k);
      d -= std::round(d);
      if (!(std::fabs(d) <= 1.0e-4f)) return false;
    }
    return true;
  };
  int kept = 0;
  int id = 0;
  for (int i = 1; i <= n; ++i) {
    bool repeated = false;
    for (int j = 1; j <= kept && !repeated; ++j) repeated = w.rot(j) == w.rot(i) && same(w.tr(j), w.tr(i));
    if (repeated) continue;
    ++kept;
    w.rot(kept) = w.rot(i);
    w.tr(kept) = w.tr(i);
    if (id == 0 && w.rot(kept) == unit && same(w.tr(kept), Vec3f{})) id = kept;
  }
  if (id == 0) return 0;
  for (int j = id; j > 1; --j) {
    std::swap(w.rot(j), w.rot(j - 1));
    std::swap(w.tr(j), w.tr(j - 1));
  }
  w.tr(1) = Vec3f{};
  return kept;
}

// What a route hands to the completion: crystal system, centric code,
// lattice code, reduced operators and generators.
struct Route_Result {
  int cs = 0, cc = 1, lc = 0, nops = 0, ngen_route = 0;
};

// The call's inputs, as the routes read them.
struct Request {
  std::string_view symbol;
  const Array1<std::string>* gen = nullptr;
  bool have_gen = false;
  int ngen = 0;
};

// Mode and settings row d (-1 when none) from the symbol, or from the mode
// given.  False when the call ends here (a number out of range).
bool choose_mode(const Request& q, std::optional<std::string_view> Mode, std::optional<bool> Prefer_Hall, int& d,
                 int& itc_number) {
  Work& w = work();
  if (Mode.has_value()) {
    w.mode = u_case(fixed_text(adjustl(*Mode), 3));
    if (w.mode == "HMS") {
      d = find_spgr_by_hm_filled(w.symbol);
    } else if (w.mode == "ITC") {
      int num = 0;
      if (io::read_list_int(slice(w.symbol, 1, 12), num) != io::io_ok) {
        d = find_spgr_by_hm_filled(w.symbol);
      } else if (num < 1 || num > 230) {
        set_symm_error(" The number of the space group should be in the interval [1,230]");
        return false;
      } else {
        d = find_spgr_by_number(num);
        itc_number = num;
      }
    } else if (w.mode == "HAL") {
      d = find_spgr_by_hall_filled(w.symbol);
    }
  } else {
    Array1<float> vet(20, 0.0f);
    Array1<int> ivet(20, 0);
    int iv = 0;
    GETNUM(w.symbol, vet, ivet, iv);
    if (iv == 1) {
      if (ivet(1) < 1 || ivet(1) > 230) {
        set_symm_error(" Number of Space Group out of limits");
        return false;
      }
      d = find_spgr_by_number(ivet(1));
      set_text(w.symbol, Spgr_Info.row(d).Hall);
      w.mode = "HAL";
    } else {
      d = find_spgr_by_hm_filled(w.symbol);
      if (d >= 1) {
        w.mode = "HMS";
        if (Prefer_Hall.has_value()) {
          w.mode = "HAL";
          set_text(w.symbol, Spgr_Info.row(d).Hall);
        }
      }
      if (w.mode == "HMS" && std::find(Hall_Built_Rows.begin(), Hall_Built_Rows.end(), d) != Hall_Built_Rows.end()) {
        w.mode = "HAL";
        set_text(w.symbol, Spgr_Info.row(d).Hall);
      }
      if (d < 1) {
        d = find_spgr_by_hall_filled(w.symbol);
        if (d >= 1)
          w.mode = "HAL";
        else
          w.mode = q.gen != nullptr ? "GEN" : "HAL";
      }
    }
  }
  if (d < 1) d = -1;
  return true;
}

// "FIX": all operators given, kept in the caller's order.  False when the
// call ends here.
bool route_fix(const Request& q, Space_Group_Type& g, Route_Result& r) {
  Work& w = work();
  if (!q.have_gen) {
    set_symm_error(" Generators should be provided if FIX option is Used");
    return false;
  }
  if (q.ngen < 1 || q.ngen > Max_Sym_Ops) {
    set_symm_error(" FIX: the number of operators must lie in 1.." + std::to_string(Max_Sym_Ops));
    return false;
  }
  int n = q.ngen;
  if (read_ops(*q.gen, n)) {
    n = identity_first(n);
    if (n == 0) {
      set_symm_error(" FIX: the identity x,y,z is not in the list");
    } else {
      const std::string_view latt = len_trim(q.symbol) > 0 ? q.symbol : std::string_view("Z");
      get_so_from_fix(r.cs, r.cc, r.lc, n, w.rot, w.tr, w.lattice_symbol, w.centre, w.symbol, latt);
    }
  }
  set_text(g.HM_Symbol, "unknown");
  set_text(g.Hall_Symbol, "unknown");
  g.Laue_Class.assign(5, ' ');
  set_text(g.Setting_Choice, "Fixed symmetry operators (no info)");
  set_text(g.Setting_Type, "Non-Conventional (user-given operators)");
  g.Crystal_System.assign(12, ' ');
  g.Num_Generators = std::max(n - 1, 0);
  r.nops = n;
  lattice_fields(g, r.lc, r.cc, r.nops);
  return true;
}

// "GEN": the group generated by the caller's operators.  False when the
// call ends here.
bool route_gen(const Request& q, Space_Group_Type& g, Route_Result& r) {
  Work& w = work();
  if (!q.have_gen) {
    set_symm_error(" Generators should be provided in GEN calling Set_SpaceGroup");
    return false;
  }
  if (q.ngen > Max_Sym_Ops) {
    set_symm_error(" GEN: more generators than " + std::to_string(Max_Sym_Ops));
    return false;
  }
  for (int i = 1; i <= q.ngen; ++i) {
    bool ok = false;
    check_generator((*q.gen)(i), ok);
    if (!ok) {
      if (!Symm_Error_Flag) set_symm_error(" Wrong generator: " + std::string(trimmed((*q.gen)(i))));
      return false;
    }
  }
  if (read_ops(*q.gen, q.ngen)) {
    r.nops = q.ngen;
    get_so_from_gener(r.cs, r.cc, r.lc, r.nops, w.rot, w.tr, w.lattice_symbol, w.centre, r.ngen_route, w.symbol);
  }
  set_text(g.HM_Symbol, "unknown");
  set_crystal_system(g, r.cs);
  set_text(g.Setting_Type, "Non-Conventional (user-given operators)");
  lattice_fields(g, r.lc, r.cc, r.nops);
  g.Num_Generators = std::max(r.ngen_route, 0);
  return true;
}

// "HAL": the operators of the Hall symbol in the working symbol.
void route_hall(Space_Group_Type& g, int d, Route_Result& r) {
  Work& w = work();
  get_so_from_hall(r.cs, r.cc, r.lc, r.nops, w.rot, w.tr, w.lattice_symbol, w.centre, r.ngen_route, w.symbol);
  if (d < 1) {
    set_text(g.Hall_Symbol, slice(w.symbol, 1, 16));
  } else {
    table_fields(g, d);
  }
  set_crystal_system(g, r.cs);
  set_text(g.Setting_Type, "Generated from Hall symbol");
  lattice_fields(g, r.lc, r.cc, r.nops);
  g.Num_Generators = std::max(r.ngen_route, 0);
}

// "HMS": a Hermann-Mauguin symbol; with a ":" suffix of a tabulated
// setting, the Hall symbol of its row.
void route_hms(const Request& q, Space_Group_Type& g, int d, Route_Result& r) {
  Work& w = work();
  const int k = text_index(q.symbol, ":");
  w.centre = Vec3f{};
  if (k > 0 && d >= 1) {
    set_text(w.symbol, Spgr_Info.row(d).Hall);
    get_so_from_hall(r.cs, r.cc, r.lc, r.nops, w.rot, w.tr, w.lattice_symbol, w.centre, r.ngen_route, w.symbol);
  } else {
    const std::string_view hm = k > 0 ? slice(q.symbol, 1, k - 1) : slice(q.symbol, 1, 20);
    // A lattice letter alone ("P", "R") names no group; a blank symbol
    // goes to the symbol reader, which refuses it.
    const std::string left = adjustl(hm);
    const std::string_view body = trimmed(left);
    if (body.size() == 1)
      set_symm_error(" Wrong Hermann-Mauguin symbol: " + std::string(body) + " (a lattice letter alone)");
    else
      get_so_from_hms(r.cs, r.cc, r.lc, r.nops, w.rot, w.tr, w.lattice_symbol, slice(hm, 1, 20));
  }
  if (d < 1) {
    set_text(g.HM_Symbol, slice(q.symbol, 1, 20));
    g.Num_Generators = 0;
  } else {
    table_fields(g, d);
  }
  set_crystal_system(g, r.cs);
  if (k > 0 && d >= 1) {
    set_text(g.Setting_Type, "Generated from Hall symbol");
    g.Num_Generators = std::max(r.ngen_route, 0);
  } else {
    set_text(g.Setting_Type, "IT (Generated from Hermann-Mauguin symbol)");
    if (d >= 1) g.Num_Generators = generators_by_number(g.Spg_Number);
  }
  lattice_fields(g, r.lc, r.cc, r.nops);
}

// "ITC": the tabulated generators of a number or standard symbol.  False
// when the call ends here.
bool route_itc(const Request& q, Space_Group_Type& g, int& d, int itc_number, Route_Result& r) {
  Work& w = work();
  w.gen_text.assign(130, ' ');
  get_generators(w.symbol, w.gen_text);
  if (SymTab_Error_Flag) {
    set_symm_error(" Problems in SpaceGroup: " + std::string(trimmed(w.symbol)) +
                   " => the HM symbol or the number is incorrect ");
    return false;
  }
  if (d >= 1 && itc_number > 0) d = generators_settings_row(d, itc_number);
  // Generator texts between the ";" up to the last non-blank character.
  const int last = len_trim(w.gen_text);
  int n = 0;
  int start = 1;
  bool ok = true;
  while (ok) {
    const int rel = text_index(slice(w.gen_text, start, last), ";");
    const bool last_item = rel == 0;
    const int stop = last_item ? static_cast<int>(w.gen_text.size()) : start + rel - 2;
    std::string item(slice(w.gen_text, start, stop));
    if (!last_item) item = adjustl(item);
    item = fixed_text(item, 20);
    if (n >= Max_Generators) {
      set_symm_error(" Too many tabulated generators");
      ok = false;
      break;
    }
    ++n;
    read_xsym(item, 1, w.rot(n), &w.tr(n));
    if (Symm_Error_Flag) ok = false;
    if (last_item) break;
    start = start + rel;
  }
  if (ok) {
    r.nops = n;
    get_so_from_gener(r.cs, r.cc, r.lc, r.nops, w.rot, w.tr, w.lattice_symbol, w.centre, r.ngen_route, w.symbol);
  }
  if (d < 1) {
    set_text(g.HM_Symbol, slice(q.symbol, 1, 20));
  } else {
    table_fields(g, d);
    set_text(g.Setting_Type, "Generated from explicit IT generators");
  }
  set_crystal_system(g, r.cs);
  lattice_fields(g, r.lc, r.cc, r.nops);
  g.Num_Generators = std::max(r.ngen_route, 0);
  return true;
}

// Operators of the record from the reduced set (m operators per centring
// translation): the inverted set, one block per centring translation, and
// the texts of all of them.
void expand_operators(Space_Group_Type& g, int nops, int m, bool fix) {
  Work& w = work();
  // kept storage: a record set again takes no heap call here
  static const std::string blank50 = blank_text(50);
  g.SymOp.resize(g.Multiplicity);
  g.SymopSymb.resize(g.Multiplicity, blank50);
  for (int i = 1; i <= nops; ++i) {
    g.SymOp(i).Rotation = w.rot(i);
    g.SymOp(i).Translation = w.tr(i);
  }
  if (!fix) {
    if (g.Centric_Code == 0 || g.Centric_Code == 2) {
      const Vec3f& c = g.Centre_Coord;
      for (int i = 1; i <= nops; ++i) {
        Sym_Oper_Type& op = g.SymOp(nops + i);
        for (int k = 1; k <= 9; ++k) op.Rotation.e[static_cast<size_t>(k - 1)] = -w.rot(i).e[static_cast<size_t>(k - 1)];
        Vec3f t;
        for (int k = 1; k <= 3; ++k) t(k) = g.Centric_Code == 0 ? 2.0f * c(k) - w.tr(i)(k) : -w.tr(i)(k);
        op.Translation = modulo_lat_v(t);
      }
    }
    int next = m;
    for (int l = 2; l <= g.Num_Latt; ++l)
      for (int k = 1; k <= m; ++k) {
        Sym_Oper_Type& op = g.SymOp(++next);
        op.Rotation = g.SymOp(k).Rotation;
        const Vec3f& t = g.SymOp(k).Translation;
        op.Translation =
            modulo_lat_v(Vec3f{{t(1) + g.Latt_trans(1, l), t(2) + g.Latt_trans(2, l), t(3) + g.Latt_trans(3, l)}});
      }
  }
  for (int i = 1; i <= g.Multiplicity; ++i)
    get_symsymbi(g.SymOp(i).Rotation, g.SymOp(i).Translation, g.SymopSymb(i));
}

// Centre off the origin: its text gets the inversion through it, operator
// Num_Ops+1, or in a fixed list the first operator whose rotation is -1.
void centre_text(Space_Group_Type& g, int nops, bool fix) {
  int inv = 0;
  if (!fix) {
    inv = nops + 1;
  } else {
    const Mat3i minus_one = Mat3i::from_rows({{-1, 0, 0}, {0, -1, 0}, {0, 0, -1}});
    for (int i = 1; i <= g.Multiplicity && inv == 0; ++i)
      if (g.SymOp(i).Rotation == minus_one) inv = i;
  }
  std::string text(trimmed(g.Centre_Text));
  text += "  Gen(-1):";
  if (inv >= 1 && inv <= g.Multiplicity) text += g.SymopSymb(inv);
  set_text(g.Centre_Text, text);
}

// Completion of every route: counts checked, operators expanded, Laue class
// and point group, centre text, Hall symbol of a generated group, Wyckoff
// positions and the case of the symbol.
void complete_group(Space_Group_Type& g, int d, const Route_Result& r) {
  Work& w = work();
  const int nops = r.nops;
  if (!Symm_Error_Flag && (nops < 1 || nops > Max_Sym_Ops))
    set_symm_error(" The number of reduced operators is out of range: " + std::to_string(nops));
  const bool fix = w.mode == "FIX";
  const int m = fix ? nops : (g.Centric_Code == 1 ? nops : 2 * nops);
  const long long mult = fix ? nops : static_cast<long long>(std::max(g.Num_Latt, 1)) * m;
  if (Symm_Error_Flag) {
    // The record keeps the fields filled so far, without operators.
    if (len_trim(Symm_Error_Message) == 0) set_symm_error("Error in the provided symbol/number of the space group");
    return;
  }

  g.Hexagonal = is_hexa(nops, w.rot);
  Current_Hexagonal = g.Hexagonal;

  g.Multiplicity = static_cast<int>(mult);
  expand_operators(g, nops, m, fix);

  if (d < 1) {
    std::string laue = blank_text(5), pg = blank_text(5);
    get_laue_pg(g, laue, pg);
    g.Laue_Class = laue;
    g.Point_Group = pg;
    // A setting rule that does not find its rotation among the tabulated
    // ones (a two-fold of a subgroup of 6/mmm in hexagonal axes looked up
    // among the cubic ones) has written its last alternative: the class is
    // named and the group stands.
    if (Symm_Error_Flag && len_trim(pg) > 0) init_err_symm();
  }

  if (g.Centric_Code == 0) centre_text(g, nops, fix);

  if (w.mode == "GEN") {
    get_hallsymb_from_gener(g);
    // More than four generators in Hall's notation (a -3m subgroup of a cubic
    // group with its centre off the origin needs the centre, the three-fold
    // and three two-folds): no tabulated Hall symbol has so many, so the
    // group is one outside the table, not a failure.
    if (Symm_Error_Flag && text_equal(Symm_Error_Message, " Error in generators")) {
      init_err_symm();
      set_text(g.HM_Symbol, "Unknown");
      set_text(g.Setting_Choice, "Gen. ");
      set_text(g.Setting_Type, "Non-standard Setting");
    }
  }

  // Wyckoff positions: the row keyed by the symbol, in the table's upper
  // case ("14" names P 1 21/c 1, which has no row; P 21/c has one).  A
  // fixed list ("unknown") gets none.
  const bool named = len_trim(g.HM_Symbol) > 0;
  if (named && !fix) detail::fill_tabulated_wyckoff(g);

  if (named && g.HM_Symbol.size() > 1) g.HM_Symbol = g.HM_Symbol.substr(0, 1) + l_case(g.HM_Symbol.substr(1));
}

}  // namespace

void detail::fill_tabulated_wyckoff(Space_Group_Type& g) {
  set_wyckoff_info();
  const int row = len_trim(g.HM_Symbol) > 0 ? find_wyckoff_by_hm_filled(u_case(g.HM_Symbol)) : 0;
  if (row >= 1)
    fill_wyckoff(g, row);
  else
    g.Wyckoff.Num_Orbit = 0;
}

void Set_SpaceGroup(std::string_view Symbol, Space_Group_Type& Spacegroup, const Array1<std::string>* Gen,
                    std::optional<int> NGen, std::optional<std::string_view> Mode,
                    std::optional<bool> Prefer_Hall) {
  Work& w = work();

  // Start: a fresh record, the tables filled, the working symbol.
  reset_record(Spacegroup);
  init_err_symm();
  set_spgr_info();
  set_wyckoff_info();
  w.mode.assign(3, ' ');
  w.symbol = u_case(fixed_text(adjustl(Symbol), 20));
  w.centre = Vec3f{};
  w.lattice_symbol.assign(2, ' ');
  Request q;
  q.symbol = Symbol;
  q.gen = Gen;
  q.have_gen = Gen != nullptr && NGen.has_value();
  q.ngen = q.have_gen ? std::clamp(*NGen, 0, Gen->size()) : 0;

  // Mode and settings row, the route of the mode, the completion.
  int d = -1;
  int itc_number = 0;  // "ITC" given a number
  if (!choose_mode(q, Mode, Prefer_Hall, d, itc_number)) return;
  Route_Result r;
  bool go_on = true;
  if (w.mode == "FIX") {
    go_on = route_fix(q, Spacegroup, r);
  } else if (w.mode == "GEN") {
    go_on = route_gen(q, Spacegroup, r);
  } else if (w.mode == "HAL") {
    route_hall(Spacegroup, d, r);
  } else if (w.mode == "HMS") {
    route_hms(q, Spacegroup, d, r);
  } else if (w.mode == "ITC") {
    go_on = route_itc(q, Spacegroup, d, itc_number, r);
  } else {
    set_symm_error(" Problems in SpaceGroup");
    go_on = false;
  }
  if (go_on) complete_group(Spacegroup, d, r);
}

void Set_SpaceGroup_As_Written(std::string_view Symbol, Space_Group_Type& Spacegroup) {
  Set_SpaceGroup(Symbol, Spacegroup);
  if (!Symm_Error_Flag) return;
  const std::string written(trimmed(adjustl(Symbol)));
  int count = 0;
  const int row = find_spgr_by_compact_hm(written, &count);
  if (row >= 1) {
    const std::string hm(trimmed(Spgr_Info.row(row).HM));
    Set_SpaceGroup(hm, Spacegroup);
    return;
  }
  // Only a symbol written without blanks gets the hint; a number or a
  // symbol already in parts keeps the message of its reading.
  if (written.empty() || written.find(' ') != std::string::npos) return;
  int number = 0;
  if (io::read_list_int(written, number) == io::io_ok) return;
  if (count > 1)
    set_symm_error(" The symbol " + written +
                   " matches several tabulated symbols: write it with blanks between its parts");
  else
    set_symm_error(" Error in the provided symbol/number of the space group: write it with blanks between its "
                   "parts (P 21/c)");
}

}  // namespace korv
