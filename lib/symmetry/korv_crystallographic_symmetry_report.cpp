/*
 * Prints a space-group record or a Wyckoff table as fixed-column text, line by line, on a numbered
 * output unit. Centring vectors and reduced operators are first composed in pairs in one shared
 * working buffer, which has to be cleared before each list and is then written out up to the
 * current line. The full form writes its operators directly, without the buffer, and ends with the
 * same table routine that the stand-alone Wyckoff report uses.
 */
#include "korv_crystallographic_symmetry_report.h"

#include <array>

#include "korv_crystallographic_symmetry_optext.h"
#include "korv_crystallographic_symmetry_symel.h"
#include "korv_io_format.h"
#include "korv_io_units.h"
#include "korv_math_general.h"
#include "korv_string_utilities.h"

namespace korv {
namespace {

constexpr int Max_Buffer_Lines = 192;
constexpr std::string_view Wyckoff_Letters = "abcdefghijklmnopqrstuvwxyz";

// Working buffer of the two-column lists: 192 lines of 100 characters.
std::array<std::string, Max_Buffer_Lines>& buffer() {
  // One instance lives for the whole program, so text from an earlier list or an earlier call
  // stays in it until clear_buffer runs.
  static std::array<std::string, Max_Buffer_Lines> b;
  return b;
}

void clear_buffer() {
  // Every line gets its full 100 characters here, which is why an unused right half later prints
  // as blanks.
  for (auto& s : buffer()) s = blank_text(100);
}

// Writes src into line from column col (1-based) on, over width characters
// (cut or padded with blanks); the line grows with blanks when needed.
void put_at(std::string& line, int col, std::string_view src, int width) {
  const size_t start = static_cast<size_t>(col - 1);
  const size_t end = start + static_cast<size_t>(width);
  // Growing the line first keeps the replace below inside the string; text already beyond the
  // written field is left as it was.
  if (line.size() < end) line.resize(end, ' ');
  const std::string t = fixed_text(src, static_cast<size_t>(width));
  line.replace(start, static_cast<size_t>(width), t);
}

// Composes entry k (1-based) of a two-column list into the buffer: odd k in
// columns 1-50 of line n, even k in columns 51-100, then the next line.
void compose(int k, std::string_view text, int& n) {
  // n is 1-based and must be within 1 to 192 on entry. It moves on only after an even entry, so
  // after 3 entries n is 2 (half filled), and after 4 entries n is 3, a line that is still blank.
  std::string& line = buffer()[static_cast<size_t>(n - 1)];
  put_at(line, k % 2 == 1 ? 1 : 51, text, 50);
  if (k % 2 == 0) ++n;
}

std::string i3(int v) { return io::fmt("(i3)", v); }
std::string i2(int v) { return io::fmt("(i2)", v); }
std::string f63(float v) { return io::fmt("(f6.3)", v); }

std::string trim_s(std::string_view s) { return std::string(trimmed(s)); }

void line_out(int lun, std::string_view s) { io::write_line(lun, s); }

void wyckoff_table(int lun, const Wyckoff_Type& wyck, std::string_view symbol, bool sorted) {
  const int m = std::clamp(wyck.Num_Orbit, 0, Max_Wyckoff_Orbits);
  Array1<int> list(std::max(m, 1), 0);
  // Without sorting the list is the identity, so orbit e keeps letter number e.
  for (int i = 1; i <= m; ++i) list(i) = i;
  if (sorted && m > 1) {
    Array1<int> np(m, 0);
    for (int i = 1; i <= m; ++i) np(i) = wyck.Orbit(i).Num_Positions;
    // The printing loop reads the list from its end, so an ascending order by position count puts
    // the largest orbit first. Counts 1,4,2,3,0 give the order 5,1,3,4,2, and orbit 2 with its 4
    // positions is printed at the top.
    sort_i(np, m, list);
  }
  line_out(lun, "");
  line_out(lun, " => Special Wyckoff Positions for " + trim_s(symbol));
  line_out(lun, " ");
  line_out(lun, "    Multp     Site        Representative Coordinates (centring translations excluded)");
  const std::string blank40 = blank_text(40);
  for (int q = 1; q <= m; ++q) {
    // e runs from m down to 1 and picks both the list entry and the letter, so in a sorted table
    // the letter follows the rank and not the orbit's own index.
    const int e = m - q + 1;
    const Wyckoff_Orbit_Type& o = wyck.Orbit(list(e));
    const int p = std::clamp(o.Num_Positions, 0, Max_Orbit_Positions);
    // Texts past Num_Positions are written as blanks (a fresh record holds
    // zero characters there).
    auto pos = [&](int k) -> std::string_view { return k <= p ? o.Positions(k).view() : std::string_view(blank40); };
    // Three positions go on a line, rounded up: 4 positions take (4+2)/3 = 2 lines, and an orbit
    // with none takes 0 lines and leaves just its closing blank line.
    for (int l = 1; l <= (p + 2) / 3; ++l) {
      std::string line = blank_text(29);
      if (l == 1) {
        put_at(line, 5, i3(o.Multiplicity), 3);
        put_at(line, 15, Wyckoff_Letters.substr(static_cast<size_t>(e - 1), 1), 12);
      }
      // Each text is written 40 wide but the next starts 20 columns further on, so the first two
      // show 20 characters and the third all 40. The line ends at column 109.
      put_at(line, 30, pos(3 * l - 2), 40);
      put_at(line, 50, pos(3 * l - 1), 40);
      put_at(line, 70, pos(3 * l), 40);
      line_out(lun, line);
    }
    line_out(lun, " ");
  }
}

}  // namespace

void write_spacegroup(const Space_Group_Type& SpG, std::optional<int> Iunit, std::optional<bool> Full) {
  const int lun = Iunit.value_or(io::stdout_unit);
  const bool full = Full.has_value();
  const bool z_lattice = trimmed(SpG.Lattice_Letter) == "Z";

  line_out(lun, "");
  line_out(lun, "");
  line_out(lun, "        Information on Space Group: ");
  line_out(lun, "        --------------------------- ");
  line_out(lun, "");
  line_out(lun, " =>   Number of Space group: " + i3(SpG.Spg_Number));
  line_out(lun, " =>  Hermann-Mauguin Symbol: " + trim_s(SpG.HM_Symbol));
  line_out(lun, " =>             Hall Symbol: " + trim_s(SpG.Hall_Symbol));
  // A text of a single character is treated like an empty one, here and for the setting choice
  // below.
  if (len_trim(SpG.GHall_Symbol) >= 2) line_out(lun, " => Generalized Hall Symbol: " + trim_s(SpG.GHall_Symbol));
  if (len_trim(SpG.Setting_Choice) >= 2) line_out(lun, " =>    Table Setting Choice: " + trim_s(SpG.Setting_Choice));
  line_out(lun, " =>            Setting Type: " + trim_s(SpG.Setting_Type));
  line_out(lun, " =>          Crystal System: " + trim_s(SpG.Crystal_System));
  line_out(lun, " =>              Laue Class: " + trim_s(SpG.Laue_Class));
  line_out(lun, " =>             Point Group: " + trim_s(SpG.Point_Group));
  line_out(lun, " =>         Bravais Lattice: " + fixed_text(SpG.Lattice_Letter, 1));
  line_out(lun, " =>          Lattice Symbol: " + trim_s(SpG.Lattice_Symbol));
  line_out(lun, " =>  Reduced Number of S.O.: " + i3(SpG.Num_Ops));
  line_out(lun, " =>    General multiplicity: " + i3(SpG.Multiplicity));
  line_out(lun, " =>          Centrosymmetry: " + trim_s(SpG.Centre_Text));
  line_out(lun, " =>  Generators (exc. -1&L): " + i3(SpG.Num_Generators));
  // A record without a 3 by 2 table of limits prints 0.000 for every bound instead of indexing
  // outside the array.
  const bool asu = SpG.Asym_Unit.rows() >= 3 && SpG.Asym_Unit.cols() >= 2;
  const char* axes[3] = {" <= x <= ", " <= y <= ", " <= z <= "};
  for (int i = 1; i <= 3; ++i) {
    const float lo = asu ? SpG.Asym_Unit(i, 1) : 0.0f;
    const float hi = asu ? SpG.Asym_Unit(i, 2) : 0.0f;
    const std::string lead = i == 1 ? " =>         Asymmetric unit: " : blank_text(29);
    line_out(lun, lead + f63(lo) + axes[i - 1] + f63(hi));
  }
  if (SpG.Centric_Code == 0) {
    std::string c = blank_text(100);
    frac_trans_1dig(SpG.Centre_Coord, c);
    line_out(lun, " =>               Centre at: " + std::string(trimmed(c)));
  }

  if (z_lattice || full) {
    clear_buffer();
    int n = 1;
    if (z_lattice)
      line_out(lun, " => Non-conventional Centring vectors:" + i3(SpG.Num_Latt));
    else
      line_out(lun, " => Centring vectors:" + i3(SpG.Num_Latt - 1));
    // The smaller of the stated count and the stored columns bounds the loop, so a count larger
    // than the table cannot read past it.
    const int nl = std::min(SpG.Num_Latt, SpG.Latt_trans.cols());
    for (int k = 2; k <= nl && n <= Max_Buffer_Lines; ++k) {
      // Column 1 is skipped and the numbering moves down by one: column 2 prints as Latt( 1) in
      // the left half.
      const int j = k - 1;
      std::string v = blank_text(40);
      frac_trans_1dig(Vec3f{{SpG.Latt_trans(1, k), SpG.Latt_trans(2, k), SpG.Latt_trans(3, k)}}, v);
      compose(j, " => Latt(" + i2(j) + "): " + trim_s(v), n);
    }
    n = std::min(n, Max_Buffer_Lines);
    // These lines are written untrimmed, so an even number of vectors, zero included, ends the
    // block with a line of 100 blanks.
    for (int l = 1; l <= n; ++l) line_out(lun, buffer()[static_cast<size_t>(l - 1)]);
  }

  if (full) {
    line_out(lun, "");
    line_out(lun, " => List of all Symmetry Operators and Symmetry Symbols");
    line_out(lun, "");
    const int m = std::min(SpG.Multiplicity, SpG.SymopSymb.size());
    std::string symb = blank_text(100);
    for (int i = 1; i <= m; ++i) {
      Mat3i rot{};
      Vec3f tr{};
      // The symbol is derived from the operator text, parsed back into rotation and translation,
      // and not from a stored matrix.
      read_xsym(SpG.SymopSymb(i), 1, rot, &tr);
      symb.assign(100, ' ');
      symmetry_symbol_str(rot, tr, symb);
      std::string line = " => SYMM(" + i3(i) + "): " + trim_s(SpG.SymopSymb(i));
      const std::string tail = "Symbol: " + trim_s(symb);
      // The symbol starts at column 50 whatever the operator's length. The lead takes 15
      // characters, which leaves 34 columns for the operator text before the symbol overwrites it.
      put_at(line, 50, tail, static_cast<int>(tail.size()));
      line_out(lun, line);
    }
    if (SpG.Wyckoff.Num_Orbit > 0) wyckoff_table(lun, SpG.Wyckoff, SpG.HM_Symbol, false);
    return;
  }

  line_out(lun, "");
  line_out(lun, " => List of S.O. without inversion and lattice centring translations");
  clear_buffer();
  int n = 1;
  const int m = std::min(SpG.Num_Ops, SpG.SymopSymb.size());
  // Once the last line is reached it holds the message, even when no
  // operator is left for it.
  for (int i = 1; i <= m; ++i) {
    compose(i, " => SYMM(" + i3(i) + "): " + trim_s(SpG.SymopSymb(i)), n);
    if (n >= Max_Buffer_Lines) {
      buffer()[Max_Buffer_Lines - 1] = fixed_text("   <= Maximum number of lines exhausted!", 100);
      n = Max_Buffer_Lines;
      break;
    }
  }
  // Trimming differs from the centring block: after an even number of operators the last line
  // comes out empty, not as 100 blanks.
  for (int l = 1; l <= n; ++l) line_out(lun, trimmed(buffer()[static_cast<size_t>(l - 1)]));
}

void write_wyckoff(const Wyckoff_Type& Wyck, std::string_view Symbol, std::optional<int> Iunit,
                   std::optional<bool> Sort) {
  if (Wyck.Num_Orbit <= 0) return;
  const int lun = Iunit.value_or(io::stdout_unit);
  wyckoff_table(lun, Wyck, Symbol, Sort.has_value() && *Sort);
}

}  // namespace korv
