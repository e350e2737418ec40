/*
 * Prints a magnetic space group record as a text block and leaves the record unchanged. Every
 * write goes through one Out object that carries the unit number and the first error code, so the
 * printing code tests no write itself and returns that code at the end. Headings show the counts
 * as the record states them, while the loops are bounded by the stored arrays, so a heading can
 * announce more entries than follow it.
 */
#include "korv_magnetic_symmetry_group_report.h"

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "korv_crystallographic_symmetry.h"
#include "korv_io_format.h"
#include "korv_io_units.h"
#include "korv_string_utilities.h"
#include "korv_text.h"

namespace korv {
namespace {

// Collects lines and remembers the first failed write.
struct Out {
  int lun;
  // Set at most once: a failure does not stop later lines from being attempted, and their errors
  // do not replace the first code.
  int ios = io::io_ok;
  void line(std::string_view s) {
    const int r = io::write_line(lun, s);
    if (ios == io::io_ok && r != io::io_ok) ios = r;
  }
  template <class... A>
  void fmt(std::string_view f, const A&... a) {
    const int r = io::write_fmt(lun, f, a...);
    if (ios == io::io_ok && r != io::io_ok) ios = r;
  }
};

std::string trim_s(std::string_view s) { return std::string(trimmed(s)); }

// Two-column vector list: entry j in columns 1-50 (odd j) or 51-100 (even j)
// of 100-character lines; every line composed is written in full.
void vector_list(Out& out, std::string_view lead, const Array2<float>& v, int first, int last) {
  // A fresh blank line is added after each second vector, so one vector gives one line, two give a
  // filled line and a blank one, three give two lines. An empty range (first > last) still writes
  // one blank line.
  std::vector<std::string> lines(1, blank_text(100));
  int j = 0;
  for (int k = first; k <= last; ++k) {
    ++j;
    std::string t = blank_text(40);
    frac_trans_1dig(Vec3f{{v(1, k), v(2, k), v(3, k)}}, t);
    // Numbering starts at 1 whatever the column, so centring column 2 is printed as Latt( 1). The
    // exact width of 50 keeps the replace below from changing the line length.
    const std::string cell = fixed_text(std::string(lead) + io::fmt("(i2)", j) + "): " + trim_s(t), 50);
    lines.back().replace(j % 2 == 1 ? 0 : 50, 50, cell);
    if (j % 2 == 0) lines.push_back(blank_text(100));
  }
  for (const auto& l : lines) out.line(l);
}

// True when the inversion centre lies off the origin.  centre_kind has two
// numberings: groups from the database or a setting change use 1 for it (0
// none), groups from explicit operators 0 (1 none); 2 is "at the origin" in
// both.  The operators tell the two apart: a centre exists when an
// inversion without time reversal is listed.  With no operators stored the
// database numbering is taken.
bool centre_off_origin(const Magnetic_Space_Group_Type& g) {
  if (g.centre_kind == 2) return false;
  const int n = std::min({g.multiplicity, g.ops.size(), g.mag_ops.size()});
  if (n < 1) return g.centre_kind == 1;
  const Mat3i minus_one = Mat3i::from_rows({{-1, 0, 0}, {0, -1, 0}, {0, 0, -1}});
  // An inversion combined with time reversal has a negative phase and does not count as a centre
  // here.
  for (int k = 1; k <= n; ++k)
    if (g.ops(k).Rotation == minus_one && g.mag_ops(k).phase > 0.0f) return true;
  return false;
}

}  // namespace

int write_magnetic_space_group(const Magnetic_Space_Group_Type& MGp, std::optional<int> Iunit,
                               std::optional<bool> Full) {
  Out out{Iunit.value_or(io::stdout_unit)};
  const auto i3 = [](int v) { return io::fmt("(i3)", v); };

  out.line("");
  out.line("");
  out.line("        Information on Magnetic Space Group: ");
  out.line("        ------------------------------------ ");
  out.line("");
  out.line(" =>              Shubnikov Number: " + io::fmt("(i4)", MGp.shubnikov_number));
  out.line(" =>                    BNS Number: " + trim_s(MGp.bns_number));
  out.line(" =>                     OG Number: " + trim_s(MGp.og_number));
  out.line(" =>                    BNS Symbol: " + trim_s(MGp.bns_symbol));
  out.line(" =>                     OG Symbol: " + trim_s(MGp.og_symbol));
  out.line(" =>        Type of Magnetic group: " + i3(MGp.group_type));
  out.line(" =>           Parent group number: " + i3(MGp.parent_number));
  out.line(" =>           Parent group Symbol: " + trim_s(MGp.parent_symbol));
  out.line(" =>   Magnetic point group Symbol: " + trim_s(MGp.point_group_symbol));
  out.line(" =>    Transformation   to parent: " + trim_s(MGp.to_parent));
  out.line(" =>    Transformation from parent: " + trim_s(MGp.from_parent));
  out.line(" =>    Transformation to standard: " + trim_s(MGp.to_standard));
  out.line(" =>  Transformation from standard: " + trim_s(MGp.from_standard));
  out.line(" =>                Crystal system: " + fixed_text(MGp.crystal_system, 12));
  out.line(" =>                  Lattice type: " + fixed_text(MGp.lattice_type, 3));
  out.line(" =>           Lattice type Symbol: " + fixed_text(MGp.lattice_symbol, 4));
  // The count includes the zero translation in column 1, so a primitive lattice with count 1
  // prints 0; the max keeps a count of 0 from printing -1.
  out.line(" =>    Number of centring vectors: " + i3(std::max(MGp.centring_count - 1, 0)));
  out.line(" =>   Number of anti-translations: " + i3(MGp.anti_translation_count));
  out.line(" => Number of reduced set of S.O.: " + i3(MGp.reduced_op_count));
  out.line(" =>         General Multiplicitiy: " + i3(MGp.multiplicity));
  out.line(" =>                       Centred: " + i3(MGp.centre_kind));
  if (centre_off_origin(MGp)) {
    std::string c = blank_text(100);
    frac_trans_1dig(MGp.centre_position, c);
    out.line(" =>                     Centre at: " + std::string(c.substr(0, static_cast<size_t>(len_trim(c)))));
  }
  out.line(" =>                Centrosymmetry: " + fixed_text(MGp.centre_text, 80));
  out.line(" =>        Generators (exc. -1&L): " + i3(MGp.generator_count));
  if (MGp.group_type == 2) {
    out.line("");
    out.line(" =>  This is a Paramagnetic Space Group: the number of cosets should be doubled with TimeReversal = +1");
  }

  const auto& lt = MGp.centring_vectors;
  if (MGp.centring_count > 1) {
    out.line(" => Centring vectors:" + i3(MGp.centring_count - 1));
    // Each entry reads rows 1 to 3, so an array with fewer rows is treated as empty. The list
    // starts at column 2 to skip the zero translation.
    const int last = lt.rows() >= 3 ? std::min(MGp.centring_count, lt.cols()) : 0;
    vector_list(out, " => Latt(", lt, 2, last);
  }
  const auto& at = MGp.anti_translations;
  if (MGp.anti_translation_count > 0) {
    out.line("");
    out.line(" => Anti-Centring vectors:" + i3(MGp.anti_translation_count));
    const int last = at.rows() >= 3 ? std::min(MGp.anti_translation_count, at.cols()) : 0;
    vector_list(out, " => aLatt(", at, 1, last);
  }

  // Operators: cut to the entries every parallel list holds.
  const int m = Full.value_or(false) ? MGp.multiplicity : MGp.reduced_op_count;
  out.line("");
  // The counts are compared, not the Full flag, so the first heading also appears for a reduced
  // listing whose set already equals the multiplicity.
  if (m == MGp.multiplicity)
    out.line(" => List of all Symmetry Operators and Symmetry Symbols");
  else
    out.line(" => Reduced set (no centring) of Symmetry Operators and Symmetry Symbols");
  out.line("");
  const int n = std::min({m, MGp.op_symbols.size(), MGp.ops.size(), MGp.mag_ops.size()});
  for (int i = 1; i <= n; ++i) {
    Mat3i rot{};
    Vec3f tr{};
    std::string symbol = blank_text(100);
    // The element symbol is derived from the stored operator text, but the operator and moment
    // part come from the numeric matrices, so op_symbols and ops must agree index by index.
    read_xsym(fixed_text(MGp.op_symbols(i), 40), 1, rot, &tr);
    symmetry_symbol_str(rot, tr, symbol);
    std::string op = blank_text(80);
    get_shubnikov_operator_symbol(MGp.ops(i).Rotation, MGp.mag_ops(i).rotation, MGp.ops(i).Translation, op, true);
    if (MGp.mag_ops(i).phase < 0.0f) {
      // The prime goes after the first word: "2 0,y,0" becomes "2' 0,y,0". Without the
      // left-justification a leading blank would be found first and the prime would land in front.
      // The resize restores the width of 100 after the insertion.
      symbol = adjustl(symbol);
      const size_t b = symbol.find(' ');
      symbol.insert(b == std::string::npos ? symbol.size() : b, "'");
      symbol.resize(100, ' ');
    }
    // The lead fills columns 1 to 15, which leaves 44 columns for the operator before the symbol
    // starts at column 60.
    out.fmt("(a,i3,2a,t60,2a)", " => SYMM(", i, "): ", trimmed(op), "Symbol: ", trimmed(symbol));
  }
  return out.ios;
}

}  // namespace korv
