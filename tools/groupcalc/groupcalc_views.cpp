/*
 * Turns typed fields into space groups and space groups into report text, without touching the
 * window. Go and Group_From_Generators build a candidate, move it into s.current once it is
 * accepted, and hand it to Setting_Step_Group, which may replace it by the same group in other
 * axes. Display_Group and the text functions read the group they are given and cut their reports
 * at text_capacity. The korv routines tell failure through shared flags, so each flag is read
 * directly after the call it belongs to.
 */
#include "groupcalc_views.h"

#include <algorithm>
#include <cmath>

#include "helixgrp_metrics.h"
#include "korv_crystallographic_symmetry_binary.h"
#include "korv_crystallographic_symmetry_hallsymb.h"
#include "korv_crystallographic_symmetry_optext.h"
#include "korv_crystallographic_symmetry_positions.h"
#include "korv_crystallographic_symmetry_setting.h"
#include "korv_crystallographic_symmetry_spacegroup.h"
#include "korv_crystallographic_symmetry_symel.h"
#include "korv_io_format.h"
#include "korv_math_3d_eigen.h"
#include "korv_reflections_utilities_search.h"
#include "korv_string_utilities_basics.h"
#include "korv_string_utilities_fractions.h"
#include "korv_string_utilities_records.h"
#include "korv_text.h"

namespace groupcalc {

namespace {

// An empty text counts as blank; a tab does not.
bool blank(std::string_view s) { return s.find_first_not_of(' ') == std::string_view::npos; }

std::string trim(std::string_view s) { return std::string(korv::trimmed(s)); }

// Appends the text without trailing blanks and a CR LF.
void add_line(std::string& text, std::string_view line) {
  text += trim(line);
  text += "\r\n";
}

// Trailing blanks removed; cut at the capacity.
void cut(std::string& text) {
  while (!text.empty() && text.back() == ' ') text.pop_back();
  if (text.size() > text_capacity) text.resize(text_capacity);
}

// Writes item as a field of width characters (blank-padded, cut at width)
// from column col (1-based), over whatever the line holds there: a tab to
// the column and a fixed-width field.
void place(std::string& line, std::size_t col, std::string_view item, std::size_t width) {
  // For column 14 and width 50 the field covers columns 14 to 63: the line is first grown to 63
  // characters if shorter, then those 50 are overwritten, padding included, so blanks also wipe
  // what stood there.
  std::string field(item.substr(0, std::min(item.size(), width)));
  field.resize(width, ' ');
  if (line.size() < col - 1 + width) line.resize(col - 1 + width, ' ');
  line.replace(col - 1, width, field);
}

// The field is read as 90 characters.
std::string_view setting_part(std::string_view setting_field) {
  return setting_field.substr(0, std::min<std::size_t>(setting_field.size(), 90));
}

// The setting text of the field, blanks removed; a blank field is filled.
std::string read_setting(std::string& setting_field) {
  // Changes the caller's string, which is how the filled setting gets back to the form.
  if (blank(setting_part(setting_field))) setting_field = identity_setting;
  return korv::pack_string(setting_part(setting_field));
}

// Relies on read_setting having removed the blanks, so that "a, b, c; 0,0,0" is recognised too.
bool is_identity(const std::string& setting) { return setting.compare(0, 11, identity_setting) == 0; }

}  // namespace

std::vector<std::string> Split_Generators(std::string_view field) {
  std::vector<std::string> gens;
  std::size_t b = field.find_first_not_of(' ');
  std::string_view rest = b == std::string_view::npos ? std::string_view() : field.substr(b);
  // Texts past max_generators are ignored rather than refused.
  while (static_cast<int>(gens.size()) < max_generators) {
    const std::size_t k = rest.find(';');
    if (k != std::string_view::npos) {
      // A text ended by a semicolon is kept even when empty, so two semicolons in a row yield an
      // empty generator.
      gens.emplace_back(rest.substr(0, std::min<std::size_t>(k, generator_length)));
      rest = rest.substr(k + 1);
    } else {
      // The text after the last semicolon counts only if it is not blank: "x,y,z;-x,-y,z;" gives
      // two generators, not three.
      if (!blank(rest)) gens.push_back(trim(rest).substr(0, generator_length));
      break;
    }
  }
  return gens;
}

// Rewrites each special position x as Q (x - Origin), where Q is the inverse of the transposed
// Mat. Q multiplies the rotation part from the left alone, because x, y, z in a position are free
// parameters and may keep their names. With Q having rows 0 1 0, 0 0 1, 1 0 0 and no origin shift,
// x,1/4,z becomes 1/4,z,x.
korv::Wyckoff_Type Transformed_Wyckoff(const korv::Wyckoff_Type& w, const korv::Mat3f& Mat,
                                       const korv::Vec3f& Origin, int num_latt) {
  korv::Wyckoff_Type out;
  korv::Mat3f P, Q;
  for (int i = 1; i <= 3; ++i)
    for (int j = 1; j <= 3; ++j) P(i, j) = Mat(j, i);
  int fail = 0;
  korv::matrix_inverse(P, Q, fail);
  // A singular matrix gives a default-constructed result instead of positions computed from a
  // meaningless inverse.
  if (fail != 0) return out;
  // Exact in 1/24 where the value is a multiple of it within rounding.
  const auto clean = [](double v) {
    // Removes the rounding noise of the float matrices: 0.33333334 times 24 is within 0.001 of 8
    // and becomes exactly 8/24, while 0.3 gives 7.2 and is left alone.
    const double k = std::round(v * 24.0);
    return std::fabs(v * 24.0 - k) < 1.0e-3 ? k / 24.0 : v;
  };
  const auto carry = [&](std::string_view text, std::string& result) {
    korv::Mat3i a{};
    korv::Vec3f b{};
    korv::read_xsym(text, 1, a, &b, false);
    korv::Mat3f qa;
    korv::Vec3f t;
    for (int i = 1; i <= 3; ++i) {
      double ti = 0.0;
      for (int j = 1; j <= 3; ++j) {
        double e = 0.0;
        for (int k = 1; k <= 3; ++k) e += static_cast<double>(Q(i, k)) * a(k, j);
        qa(i, j) = static_cast<float>(clean(e));
        ti += static_cast<double>(Q(i, j)) * (static_cast<double>(b(j)) - static_cast<double>(Origin(j)));
      }
      // Brings the translation into the cell: -0.25 becomes 0.75.
      ti = clean(ti - std::floor(ti));
      // clean can round up to a whole cell: 0.99999 times 24 is 23.99976, which becomes 1.0 and
      // has to be 0.
      if (ti >= 1.0) ti -= 1.0;
      t(i) = static_cast<float>(ti);
    }
    result.assign(40, ' ');
    korv::get_symsymbr(qa, t, result);
  };
  // Clamped, as is the position count below, so that a count out of range cannot index past the
  // orbit tables.
  const int sites = std::clamp(w.Num_Orbit, 0, korv::Max_Wyckoff_Orbits);
  out.Num_Orbit = sites;
  out.Orbit.reserve_orbits(sites);
  std::string text;
  for (int k = 1; k <= sites; ++k) {
    const korv::Wyckoff_Orbit_Type& from = w.Orbit(k);
    korv::Wyckoff_Orbit_Type& to = out.Orbit(k);
    to.Site = from.Site;
    const int np = std::clamp(from.Num_Positions, 0, korv::Max_Orbit_Positions);
    to.Num_Positions = np;
    // The stored positions leave out the centring translations, so 4 positions in a lattice with 2
    // translations have multiplicity 8. num_latt must be that of the new setting.
    to.Multiplicity = num_latt * np;
    if (from.Representative.c[0] != '\0' && korv::len_trim(from.Representative.view()) > 0) {
      carry(from.Representative.view(), text);
      to.Representative = text;
    }
    for (int p = 1; p <= np; ++p) {
      carry(from.Positions(p).view(), text);
      to.Positions(p) = text;
    }
  }
  return out;
}

void Setting_Step_Group(Calculator_State& s, std::string& setting_field, std::vector<std::string>& errors) {
  s.setting = read_setting(setting_field);
  if (is_identity(s.setting)) return;
  // Cleared first, so that an earlier failure is not taken for one of this text.
  korv::String_Error_Flag = false;
  korv::get_transf(s.setting, s.setting_matrix, s.setting_origin);
  if (korv::String_Error_Flag) {
    errors.push_back(trim(korv::String_Error_Message));
    return;
  }
  korv::NS_Space_Group_Type ns;
  // The change starts from s.current, so callers put a freshly built group there first; otherwise
  // a second press would apply the setting on top of the previous one.
  korv::Setting_Change_NonConv(s.setting_matrix, s.setting_origin, s.current, ns);
  if (korv::Symm_Error_Flag) {
    errors.push_back(trim(korv::Symm_Error_Message));
    return;
  }
  // The views work on integral operators; a setting whose rotations are not
  // integral is refused with the copy's message.
  korv::copy_ns_spg_to_spg(ns, s.transformed);
  if (korv::Symm_Error_Flag) {
    errors.push_back(trim(korv::Symm_Error_Message));
    return;
  }
  // The standard setting's special positions, in the new axes.
  s.transformed.Wyckoff =
      Transformed_Wyckoff(s.current.Wyckoff, s.setting_matrix, s.setting_origin, s.transformed.Num_Latt);
  // Comes last because the Wyckoff step above still needs the positions in the old axes.
  s.current = s.transformed;
}

Command_Result Go(Calculator_State& s, std::string_view symbol_field, std::string& setting_field) {
  Command_Result r;
  const std::string symbol = trim(symbol_field.substr(0, std::min<std::size_t>(symbol_field.size(), 40)));
  // A blank symbol returns neither error nor display, so the form stays unchanged.
  if (symbol.empty()) return r;
  // Built apart from the state: a refused symbol leaves the current group usable by the other
  // buttons.
  korv::Space_Group_Type candidate;
  korv::Set_SpaceGroup(symbol, candidate);
  if (korv::Symm_Error_Flag) {
    r.errors.push_back(trim(korv::Symm_Error_Message));
    return r;
  }
  s.current = std::move(candidate);
  Setting_Step_Group(s, setting_field, r.errors);
  // Set even if the setting step reported an error; the group is then shown in its own setting.
  r.display = true;
  return r;
}

Command_Result Group_From_Generators(Calculator_State& s, std::string_view generator_field,
                                     std::string& setting_field) {
  Command_Result r;
  // Reset before the blank check, so an empty field also forgets the generators of the previous
  // attempt.
  s.generator_failure = false;
  s.generators.clear();
  const std::string_view field = generator_field.substr(0, std::min<std::size_t>(generator_field.size(), 512));
  if (blank(field)) {
    r.info = "You need introduce generators separed by \";\" !";
    return r;
  }
  s.generators = Split_Generators(field);
  // korv arrays count from 1, the vector from 0, hence the shifted copy.
  korv::Array1<std::string> gen(static_cast<int>(s.generators.size()));
  for (int i = 1; i <= gen.size(); ++i) gen(i) = s.generators[static_cast<std::size_t>(i - 1)];
  korv::Space_Group_Type candidate;
  korv::Set_SpaceGroup(" ", candidate, &gen, gen.size(), "GEN");
  if (korv::Symm_Error_Flag) {
    r.errors.push_back(trim(korv::Symm_Error_Message));
    s.generator_failure = true;
    return r;
  }
  s.current = std::move(candidate);
  Setting_Step_Group(s, setting_field, r.errors);
  r.display = true;
  return r;
}

// For P n m a, with 4 reduced operators and multiplicity 8, the three choices give 8, 4 and 8. The
// last doubles the reduced set unless Centric_Code is 1 and leaves lattice translations out. Any
// other radio value gives 0.
int Operator_Count(const korv::Space_Group_Type& g, int radio) {
  switch (radio) {
    case radio_full_list: return g.Multiplicity;
    case radio_reduced_set: return g.Num_Ops;
    case radio_no_centring: return g.Centric_Code == 1 ? g.Num_Ops : 2 * g.Num_Ops;
    default: return 0;
  }
}

Group_Display Display_Group(const korv::Space_Group_Type& g, int radio) {
  Group_Display d;
  d.number = std::to_string(g.Spg_Number);
  d.hm = trim(g.HM_Symbol);
  d.hall = trim(g.Hall_Symbol);
  d.general_hall = trim(g.GHall_Symbol);
  d.crystal_system = trim(g.Crystal_System);
  d.laue_class = trim(g.Laue_Class);
  d.point_group = trim(g.Point_Group);
  d.lattice = trim(g.Lattice_Letter);
  d.reduced_ops = std::to_string(g.Num_Ops);
  d.multiplicity = std::to_string(g.Multiplicity);
  d.centrosymmetry = trim(g.Centre_Text);
  // Bounded by the stored symbols as well, so a count larger than the table reads nothing beyond
  // it.
  const int n = std::min(Operator_Count(g, radio), g.SymopSymb.size());
  for (int i = 1; i <= n; ++i) d.rows.push_back(trim(g.SymopSymb(i)));
  d.other = "Setting: " + trim(g.Setting_Type) + "\r\n\r\n";
  std::string frac;
  // Skips the first lattice translation and numbers the rest from 1, hence k - 1 in the text. With
  // a single translation no line is added.
  for (int k = 2; k <= g.Num_Latt; ++k) {
    frac.assign(80, ' ');
    korv::frac_trans_2dig(korv::Vec3f{{g.Latt_trans(1, k), g.Latt_trans(2, k), g.Latt_trans(3, k)}}, frac);
    add_line(d.other, korv::io::fmt("(a,i3,a,a)", "   Lattice centring vector # ", k - 1, "   ", trim(frac)));
  }
  cut(d.other);
  return d;
}

std::string Symbol_Operators_Text(const korv::Space_Group_Type& g, int radio) {
  std::string text;
  const int n = std::min(Operator_Count(g, radio), g.SymopSymb.size());
  std::string symbol;
  for (int i = 1; i <= n; ++i) {
    const std::string op = trim(g.SymopSymb(i));
    bool ok = false;
    symbol.clear();
    // If the check fails, the line shows whatever check_generator left in symbol instead of the
    // operator's geometric symbol.
    korv::check_generator(op, ok, &symbol);
    if (ok) {
      symbol.assign(80, ' ');
      korv::symmetry_symbol_xyz(op, symbol);
    }
    std::string line = korv::io::fmt("(a,i4,a)", "SymmOp", i, ":");
    place(line, 14, op, 50);  // a longer operator loses its end from column 45
    const std::string sym = "Symbol: " + trim(symbol);
    // Must follow the operator, whose field reaches column 63. An operator of up to 31 characters,
    // columns 14 to 44, stays whole.
    place(line, 45, sym, sym.size());
    // The line end goes between operators, so the text does not finish with an empty line.
    if (!text.empty()) text += "\r\n";
    text += trim(line);
  }
  cut(text);
  return text;
}

std::string Wyckoff_Text(const korv::Space_Group_Type& g) {
  static constexpr std::string_view letters = "abcdefghijklmnopqrstuvwxyz";
  const int sites = std::min(g.Wyckoff.Num_Orbit, korv::Max_Wyckoff_Orbits);
  if (sites <= 0) return {};
  std::string text = "Special Wyckoff Positions for " + trim(g.HM_Symbol) + "\r\n";
  add_line(text, "    Multp    Site           Representative Coordinates (centring translations excluded)");
  // Runs from the last orbit down to the first, which carries the letter a; the third, for
  // instance, is c.
  for (int k = sites; k >= 1; --k) {
    const korv::Wyckoff_Orbit_Type& w = g.Wyckoff.Orbit(k);
    const int np = std::clamp(w.Num_Positions, 0, korv::Max_Orbit_Positions);
    std::string mult = korv::io::fmt("(i3)", w.Multiplicity);
    std::string site = std::string(1, letters[static_cast<std::size_t>(k - 1)]);
    // Three positions to a line, rounded up: 4 positions take two lines, and an orbit without
    // positions takes none.
    for (int j = 0; j < (np + 2) / 3; ++j) {
      std::string line = "    " + mult;
      place(line, 15, site, site.size());
      static constexpr std::size_t cols[3] = {30, 50, 70};
      for (int c = 0; c < 3; ++c) {
        const int p = 3 * j + c + 1;
        if (p > np) break;
        // Has to go from left to right: the field at column 30 reaches column 69, and the one at
        // column 50 then covers its second half. The last position of a line thus keeps up to 40
        // characters.
        place(line, cols[c], trim(w.Positions(p).view()), 40);  // the next one overwrites past 20
      }
      add_line(text, line);
      // Multiplicity and letter stand on the first line of an orbit; its further lines are blank
      // there.
      mult = "   ";
      site = " ";
    }
  }
  cut(text);
  return text;
}

std::string Extinctions_Text(const korv::Space_Group_Type& g) {
  int nlines = 0;
  korv::Array1<std::string> lines(100, std::string(132, ' '));
  korv::search_extinctions_file(g, nlines, lines);
  std::string text;
  // Bounded by both the reported count and the 100 lines provided.
  for (int i = 1; i <= std::min(nlines, lines.size()); ++i) add_line(text, lines(i));
  cut(text);
  return text;
}

// Returns false, with text untouched, when three numbers cannot be read from the first 90
// characters.
bool Orbit_Text(const korv::Space_Group_Type& g, std::string_view position_field, std::string& text) {
  // Every number the free format reads is taken: NaN and infinities as they
  // are, a value beyond a float as the infinity of its sign.
  float r[3];
  if (!helixgrp::Read_Free_Numbers(position_field.substr(0, std::min<std::size_t>(position_field.size(), 90)), r, 3))
    return false;
  const korv::Vec3f x{{r[0], r[1], r[2]}};
  int mult = 0;
  // Sized for a general position, with at least one column even if the multiplicity is 0.
  korv::Array2<float> orb(3, std::max(g.Multiplicity, 1));
  korv::get_orbit(x, g, mult, orb);
  text = "  Equivalent positions of the atom provided in Orbit of an Atom\r\n";
  text += "  " + std::string(61, '=') + "\r\n\r\n";
  // mult can be below the group's multiplicity: in P n m a a point with y = 1/4 lists 4 positions
  // instead of 8. A number too wide for f10.6 prints as asterisks.
  for (int i = 1; i <= mult; ++i)
    add_line(text, korv::io::fmt("(i3,a,3f10.6)", i, ": ", orb(1, i), orb(2, i), orb(3, i)));
  cut(text);
  return true;
}

Command_Result Metrics_Data(Calculator_State& s, std::string_view lengths_field, std::string_view angles_field,
                            std::string& setting_field, std::string& text) {
  const std::size_t n = 40;  // the fields are read as 40 characters
  // A working copy, since Read_Metrics_Cell may fill a blank setting; the field is then changed
  // only if the copy differs from its first 90 characters.
  std::string setting(setting_part(setting_field));
  const helixgrp::Metrics_Outcome m =
      helixgrp::Read_Metrics_Cell(lengths_field.substr(0, std::min(n, lengths_field.size())),
                                  angles_field.substr(0, std::min(n, angles_field.size())), setting, s.cell, text,
                                  text_capacity, false);
  if (setting != setting_part(setting_field)) setting_field = setting;  // a blank field filled
  Command_Result r;
  // Report and errors are passed on independently, so the caller can show boxes and still replace
  // the report.
  r.display = m.reported;
  r.errors = m.errors;
  return r;
}

}  // namespace groupcalc
