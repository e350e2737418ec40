// symmodes, reports of the representations.
#include "symmodes_irreps_report.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <numbers>

#include "korv_crystallographic_symmetry_optext.h"
#include "korv_crystallographic_symmetry_report.h"
#include "korv_crystallographic_symmetry_seitz.h"
#include "korv_crystallographic_symmetry_spacegroup.h"
#include "korv_crystallographic_symmetry_symel.h"
#include "korv_io_format.h"
#include "korv_io_units.h"
#include "korv_math_3d_vectors.h"
#include "korv_math_general_predicates.h"
#include "korv_string_utilities_fractions.h"
#include "symmodes_sites.h"
#include "symmodes_text.h"

namespace symmodes {

namespace {

using text::fmt;
using text::trim;
using text::rtrim;
using text::fixed;
using text::no_blanks;
using text::upper;

std::string first_word(std::string_view line) {
  const std::string t = trim(line);
  return t.substr(0, t.find(' '));
}

// Brings a phase into [0,1). The second step is for rounding: a tiny negative x such as -1e-9 has
// floor -1, and x + 1 rounds to exactly 1.0f in single precision, which must become 0.
float frac1(float x) {
  float f = x - std::floor(x);
  if (f >= 1.0f) f -= 1.0f;
  return f;
}

// A fraction text of get_fraction_2dig, or blank when it gives a decimal.
std::string fraction_or_blank(float x) {
  std::string t(16, ' ');
  korv::get_fraction_2dig(x, t);
  t = trim(t);
  if (t.find('.') != std::string::npos || t.find('*') != std::string::npos) return {};
  return t;
}

// Entry f here, value f of Fraction_Values and letter f of "pqrstuvwxyz" in the symbolic section
// belong together, so the three must keep the same order and length.
constexpr std::array<const char*, 11> Fractions = {"1/2", "1/3", "2/3", "1/4", "3/4", "1/6",
                                                   "5/6", "1/8", "3/8", "5/8", "7/8"};
constexpr std::array<float, 11> Fraction_Values = {0.5f,   1.f / 3, 2.f / 3, 0.25f,  0.75f, 1.f / 6,
                                                   5.f / 6, 0.125f, 0.375f, 0.625f, 0.875f};

// Element text of the numeric listing.
std::string numeric_text(float re, float im) {
  auto part = [](float v) { return korv::zbelongn(v) ? fmt("%d", static_cast<int>(std::lround(v))) : fmt("%8.4f", v); };
  std::string t;
  if (korv::negligibler(im)) {
    t = part(re);
    t = no_blanks(t);
    if (re >= 0.0f || korv::negligibler(re)) t = " " + t;
    return t;
  }
  const bool real_part = !korv::negligibler(re);
  if (real_part) t = part(re);
  // Only a positive imaginary part needs a joining sign, because a negative one brings its own
  // minus. For re = 0.5 and im = -0.866 the parts join to 0.5000-0.8660i, and the leading blank is
  // added at the end.
  if (real_part && im > 0.0f) t += "+";
  if (korv::zbelongn(im) && std::lround(std::abs(im)) == 1)
    t += im > 0.0f ? "i" : "-i";
  else
    t += part(im) + "i";
  t = no_blanks(t);
  const float lead = real_part ? re : im;
  if (lead >= 0.0f) t = " " + t;
  return t;
}

}  // namespace

bool Report_Read_Irreps(int unit, const korv::Vec3f& k, std::string_view label, std::string_view symbol,
                        const std::vector<std::string>& lines, const std::vector<int>& declared_dims,
                        std::string& message) {
  korv::Space_Group_Type& spg = job.Job_Space_Group;
  korv::init_err_symm();
  korv::Set_SpaceGroup(symbol, spg, nullptr, std::nullopt, std::nullopt, true);
  if (korv::Symm_Error_Flag || spg.Num_Ops < 1) {
    message = trim(korv::Symm_Error_Message);
    if (message.empty()) message = "the space group " + trim(symbol) + " could not be built";
    return false;
  }
  korv::write_spacegroup(spg, unit, true);
  // Codes 0 and 2 both mean that the group holds an inversion, stored right after the Num_Ops
  // reduced operators. That is why the last generator is read at Num_Ops + 1 below.
  const bool centric = spg.Centric_Code == 0 || spg.Centric_Code == 2;
  // Generators among the reduced operators after the identity (the record
  // may count the identity of P1 and P-1 as one).
  const int ngen = std::min(spg.Num_Generators, spg.Num_Ops - 1);
  // P-1 has the identity as its one reduced operator, so ngen is 0 and c = 1, the inversion alone.
  const int c = ngen + (centric ? 1 : 0);
  korv::io::write_line(unit, "");
  korv::io::write_line(unit, fmt(" => Number of generators of space group: %3d", c));
  korv::io::write_line(unit, "");
  for (int u = 1; u <= ngen; ++u)
    korv::io::write_line(unit, fmt(" GEN(%d): ", u) + fixed(spg.SymopSymb(u + 1), 50));
  if (centric) korv::io::write_line(unit, fmt(" GEN(%d): ", c) + fixed(spg.SymopSymb(spg.Num_Ops + 1), 50));
  const std::string dashes = "  " + std::string(54, '-');
  korv::io::write_line(unit, "");
  korv::io::write_line(unit, dashes);
  if (job.Full_Group_Irreps)
    korv::io::write_line(unit, "    LIST OF READ GROUP OPERATORS AND PHYSICALLY IRREPS");
  else if (job.Extended_Group_Irreps)
    korv::io::write_line(unit, "  EXTENDED LITTLE GROUP OPERATORS AND PHYSICALLY IRREPS");
  else
    korv::io::write_line(unit, "    LIST  OF  READ  LITTLE GROUP  OPERATORS AND IRREPS");
  korv::io::write_line(unit, dashes);
  korv::io::write_line(unit, "");
  korv::io::write_line(unit, fmt(" => The conventional k-vector is: (%9.5f%9.5f%9.5f )  with label: ", k(1), k(2), k(3)) +
                                 rtrim(label));
  korv::io::write_line(unit, "");
  // The block used is the last one (a later block replaces an earlier one).
  size_t start = lines.size();
  for (size_t i = 0; i < lines.size(); ++i) {
    const std::string key = upper(first_word(lines[i]));
    if (key == "LITTLE_GROUP" || key == "FULL_GROUP_IR" || key == "EXTENDED_LITTLE_GROUP") start = i;
  }
  // start still equals lines.size() when no keyword was found; that counts as success, without an
  // echo.
  if (start == lines.size()) return true;
  size_t at = start;
  // The position advances even past the last line, so a block that ends early is echoed as far as
  // it goes and is not read out of bounds.
  auto echo = [&]() {
    if (at < lines.size()) korv::io::write_line(unit, rtrim(lines[at]));
    ++at;
  };
  echo();
  // The walk follows the block's layout: an operator's own line, then a matrix line for each
  // irrep, plus a phase line where the declared dimension is negative. With two operators and
  // dimensions {1, -1} that is 1 + 2 * (1 + 1 + 2) = 9 lines, the keyword line included.
  for (int o = 1; o <= group.Num_Group_Ops; ++o) {
    echo();
    for (int j = 1; j <= group.Num_Irreps; ++j) {
      echo();
      if (static_cast<size_t>(j) <= declared_dims.size() && declared_dims[static_cast<size_t>(j - 1)] < 0) echo();
    }
  }
  return true;
}

// Works in stages on the shared group tables: reduction of operators and matrices, the symbolic
// table with its constants, then characters. The later stages read the phases the first has
// corrected. A second call would find no shift left and overwrite Group_Op_Phase with 0.
std::vector<Irreps_Constant> Write_Irreps_Tables(int lun) {
  Group_Tables& T = group;
  const int n = T.Num_Group_Ops, m = T.Num_Irreps;
  const korv::Vec3f& k = job.Kvec;
  auto out = [&](const std::string& s) { korv::io::write_line(lun, s); };
  out("");
  out(" ---------------------------------------------------------- ");
  if (job.Extended_Group_Irreps) {
    out(fmt(" => Number of elements of G_(k,-k): %4d", n));
    out(fmt(" => Number of physically irreducible representations of G_(k,-k): %4d", m));
  } else if (job.Full_Group_Irreps) {
    out(fmt(" => Number of elements of G: %4d", n));
    out(fmt(" => Number of full physically irreducible representations of G: %4d", m));
  } else {
    out(fmt(" => Number of elements of G_k: %4d", n));
    out(fmt(" => Number of irreducible representations of G_k: %4d", m));
  }
  std::string dims = " => Dimensions of Ir(reps): ";
  for (int j = 1; j <= m; ++j) dims += fmt("%3d", T.Irrep_Dims[static_cast<size_t>(j)]);
  out(dims);
  // The note reads "reduced" in the long listing, "are reduced" in the short one.
  const char* note1 = "    Symmetry elements are reduced to the standard form (positive translations < 1) ";
  const char* note2 = "    The matrices of IRreps have been multiplied by the appropriate phase factor";
  if (job.Long_Output) {
    out("");
    out(" => Symmetry elements of G_k and irreps:");
    out("    Symmetry elements reduced to the standard form (positive translations < 1) ");
    out(note2);
    out("");
  }
  std::vector<Irreps_Constant> constants;
  // Twenty letters, without i, j and l; i already names the phase 1/4. The limit of 20 constants
  // below matches this length.
  static const std::string letters = "abcdefghkmnopqrstuvw";
  std::vector<std::string> seitz(static_cast<size_t>(n) + 1), intl(static_cast<size_t>(n) + 1);
  for (int g = 1; g <= n; ++g) {
    const auto gs = static_cast<size_t>(g);
    korv::Vec3f s{};
    // t is a reference, so the reduction changes Group_Trans itself, while s records the
    // whole-cell shift: new t = old t + s.
    korv::Vec3f& t = T.Group_Trans[gs];
    for (int c = 1; c <= 3; ++c) {
      while (t(c) < 0.0f) {
        t(c) += 1.0f;
        s(c) += 1.0f;
      }
      // This loop must follow the one above: a component like -1e-9 becomes exactly 1.0f there,
      // with s = 1, and is brought back here to 0 with s = 0.
      while (t(c) >= 1.0f) {
        t(c) -= 1.0f;
        s(c) -= 1.0f;
      }
    }
    // For k = (0,0,1/2) and t = (1/2,0,1) the shift is s = (0,0,-1), so the factor is -1/2 and a
    // matrix phase of 0 becomes frac1(-0.5) = 0.5, a change of sign.
    T.Group_Op_Phase[gs] = k(1) * s(1) + k(2) * s(2) + k(3) * s(3);
    std::string text(30, ' ');
    korv::get_symsymbi(T.Group_Rot[gs], t, text);
    T.Group_Op_Texts[gs] = trim(text);
    std::string kov(30, ' ');
    korv::get_symkov(T.Group_Rot[gs], kov);
    kov = fixed(kov, 30);
    std::string el(40, ' ');
    korv::symmetry_symbol_xyz(T.Group_Op_Texts[gs], el);
    intl[gs] = fixed(trim(el), 40);
    std::string sz;
    Seitz_Symbol(T.Group_Op_Texts[gs], sz, &kov);
    seitz[gs] = no_blanks(sz).substr(0, 15);
    if (job.Long_Output) {
      out(" -> " + fixed(T.Group_Op_Labels[gs], 10) + ":  " + fixed(T.Group_Op_Texts[gs], 25) + ": " + kov +
          "  Int. symbol: " + trim(intl[gs]));
      out(fmt("    Phase factor for correcting input data:%8.4f", T.Group_Op_Phase[gs]));
    }
    // The phase correction and the search for constants run for both output lengths; Long_Output
    // governs only the writing.
    for (int j = 1; j <= m; ++j) {
      const int d = T.Irrep_Dims[static_cast<size_t>(j)];
      if (job.Long_Output) out(fmt("    Matrix of IRrep(%2d):", j));
      for (int a = 1; a <= d; ++a) {
        std::string row(20, ' ');
        int in_line = 0;
        for (int b = 1; b <= d; ++b) {
          const float ph = frac1(T.Irrep_Matrix_Phase(a, b, j, g) + T.Group_Op_Phase[gs]);
          T.Irrep_Matrix_Phase(a, b, j, g) = ph;
          const float r = T.Irrep_Matrix_Modulus(a, b, j, g);
          const float re = r * std::cos(2.0f * std::numbers::pi_v<float> * ph);
          const float im = r * std::sin(2.0f * std::numbers::pi_v<float> * ph);
          // Elements that are real within 0.001, those of modulus 0 among them, define no
          // constant.
          if (std::abs(im) > 0.001f) {
            bool known = false;
            for (const auto& c : constants)
              if (std::abs(c.phase - ph) < 0.001f) known = true;
            if (!known && constants.size() < 20) {
              Irreps_Constant c;
              c.phase = ph;
              // Names are two characters, a sign place and a letter, and the code for opposites
              // relies on that. The letter follows the constant's position in the list, so one is
              // passed over when i or an opposite takes its place: phases 0.1, 0.6, 0.25, 0.75,
              // 0.3 become " a", "-a", " i", "-i", " e".
              c.name = std::string(" ") + letters[constants.size()];
              if (std::abs(ph - 0.25f) < 0.001f) c.name = " i";
              if (std::abs(ph - 0.75f) < 0.001f) c.name = "-i";
              // Phases half a turn apart are negatives of each other, exp(2 pi i (ph + 1/2)) =
              // -exp(2 pi i ph), so the earlier name is taken with its sign flipped.
              for (const auto& e : constants)
                if (std::abs(std::abs(e.phase - ph) - 0.5f) < 0.001f) {
                  c.name = (e.name[0] == '-' ? std::string(" ") : std::string("-")) + e.name[1];
                  break;
                }
              constants.push_back(c);
            }
          }
          if (job.Long_Output) {
            row += " " + rtrim(numeric_text(re, im)) + " ";
            // Six elements fill a line; the test b < d avoids an empty line after a row whose last
            // element fills one.
            if (++in_line == 6 && b < d) {
              out(row);
              row = std::string(20, ' ');
              in_line = 0;
            }
          }
        }
        if (job.Long_Output) out(row);
      }
    }
  }
  // Symbolic section.
  out("");
  out("");
  const std::string eqs = "    =============================================================================";
  out(eqs);
  out("    Writing of Irreps matrices in symbolic form:  Module:Phase (fractions of 2pi)");
  out("    Numeric values of symbols a,b,c,d, ... are given at the end of the table     ");
  out(eqs);
  out("   ");
  out("   In this section the translations associated to Seitz symbols are simplified as");
  std::string fr = "      ", le = "      ";
  for (size_t f = 0; f < Fractions.size(); ++f) {
    fr += fixed(Fractions[f], 3) + "  ";
    le += fixed(std::string(1, "pqrstuvwxyz"[f]), 3) + "  ";
  }
  out(fr);
  out(le);
  out("   ");
  out("    The rotational part of Seitz symbols contains information about the orientation as ");
  out("   defined in Kovalev. The international symbols may be truncated (for format reasons) in");
  out("   the table below. The complete international symbols can be found in the previous list.");
  if (!job.Long_Output) {
    out(note1);
    out(note2);
    out("");
  }
  std::string rule;
  for (int g = 0; g <= n; ++g) rule += "-------------------------";
  out(rule);
  out("  Ireps               Symmetry operators ->");
  std::string h1 = "    v                ", h2 = "    v   ", h3 = "    v    ";
  for (int g = 1; g <= n; ++g) {
    const auto gs = static_cast<size_t>(g);
    h1 += fixed(intl[gs].substr(0, 26), 26);
    h2 += fmt("%26s", seitz[gs].c_str());
    h3 += fmt("           Symm(%2d)       ", g);
  }
  out(h1);
  out(h2);
  out(h3);
  out(rule);
  for (int j = 1; j <= m; ++j) {
    // A dimension of 0 would divide by zero just below.
    const int d = std::max(T.Irrep_Dims[static_cast<size_t>(j)], 1);
    out("");
    out("");
    // w is the slot of an element and f the field inside it. For d = 1, 2, 3, 4 and 6 the slots
    // total 24 characters, which with the two blanks after an operator makes the 26 of the header
    // columns: d = 2 gives w = 12 and f = 6.
    const int w = 23 / d + 1, f = (23 / d) / 2 + 1;
    for (int a = 1; a <= d; ++a) {
      std::string row;
      for (int g = 1; g <= n; ++g) {
        for (int b = 1; b <= d; ++b) {
          const float ph = T.Irrep_Matrix_Phase(a, b, j, g);
          const float r = T.Irrep_Matrix_Modulus(a, b, j, g);
          const float re = r * std::cos(2.0f * std::numbers::pi_v<float> * ph);
          const float im = r * std::sin(2.0f * std::numbers::pi_v<float> * ph);
          std::string e;
          if (korv::negligibler(im)) {
            // I and A edits of the field's width: -1 in a 1-wide field is
            // "*", a name cut to its first f characters.
            e = korv::zbelongn(re) ? korv::io::fmt("(i" + std::to_string(f) + ")", static_cast<int>(std::lround(re)))
                                   : fmt("%6.3f", re);
          } else {
            std::string name = "??";
            for (const auto& c : constants)
              if (std::abs(c.phase - ph) < 0.001f) {
                name = c.name;
                break;
              }
            // An element of modulus 1 is its name alone; modulus 0.5 with the name " a" gives "
            // 0.5: a".
            e = korv::zbelongn(r) ? korv::io::fmt("(a" + std::to_string(f) + ")", name) : fmt("%4.1f", r) + ":" + name;
          }
          // The slot grows to the element's length when that is longer, so that the text is not
          // cut; later elements of the row then shift right.
          row += fixed(e, static_cast<size_t>(std::max<int>(w, static_cast<int>(e.size()))));
        }
        row += "  ";
      }
      if (a == 1)
        out(fmt(" IRrep(%2d):", j) + rtrim(row));
      else
        out(std::string(11, ' ') + rtrim(row));
    }
  }
  out(" ");
  out(" ");
  out(" --------------------------------------------------------------");
  out(" List of constants and phase factors defined in the above table");
  out(" --------------------------------------------------------------");
  out(" ");
  out(korv::io::fmt("(a,3(f8.5,a))", " The propagation vector is k=(", k(1), ",", k(2), ",", k(3), ")"));
  static const char* kn[] = {"kx", "ky", "kz"};
  for (const auto& c : constants) {
    const float phi = c.phase;
    // The exponent is sought in three forms, the first hit winning: phi itself, phi over one k
    // component, and phi less a tabulated fraction over such a component. When phi has no fraction
    // itself, phi = kx/4 gives 1/4.kx, and phi = 1/2 + kx/4 gives 1/4.kx+1/2 if nothing earlier
    // fits.
    std::string ex = fraction_or_blank(phi);
    for (int i = 1; i <= 3 && ex.empty(); ++i)
      if (std::abs(k(i)) > 0.001f) {
        const std::string f = fraction_or_blank(phi / k(i));
        if (!f.empty()) ex = f + "." + kn[i - 1];
      }
    for (int i = 1; i <= 3 && ex.empty(); ++i)
      if (std::abs(k(i)) > 0.001f)
        for (size_t q = 0; q < Fractions.size() && ex.empty(); ++q) {
          const std::string f = fraction_or_blank((phi - Fraction_Values[q]) / k(i));
          if (!f.empty()) ex = f + "." + kn[i - 1] + "+" + Fractions[q];
        }
    if (!ex.empty() && ex[0] == '+') ex = trim(ex.substr(1));
    std::string line = "  Phase factor: " + c.name + fmt(" = exp{2.pi.i.%8.5f} = (%8.5f,%8.5f)", phi,
                                                             std::cos(2.0f * std::numbers::pi_v<float> * phi),
                                                             std::sin(2.0f * std::numbers::pi_v<float> * phi));
    line += ex.empty() ? "  " : "     Exponent(fraction 2pi) = " + ex;
    out(line);
  }
  // Characters (real and imaginary parts) and determinants.
  for (int g = 1; g <= n; ++g) {
    T.Group_Rot_Det[static_cast<size_t>(g)] = korv::determ_a_i(T.Group_Rot[static_cast<size_t>(g)]);
    for (int j = 1; j <= m; ++j) {
      float re = 0.0f, im = 0.0f;
      // The character is the trace of the corrected matrix, so it includes the phase factor of the
      // shift.
      for (int a = 1; a <= T.Irrep_Dims[static_cast<size_t>(j)]; ++a) {
        const float r = T.Irrep_Matrix_Modulus(a, a, j, g), ph = T.Irrep_Matrix_Phase(a, a, j, g);
        re += r * std::cos(2.0f * std::numbers::pi_v<float> * ph);
        im += r * std::sin(2.0f * std::numbers::pi_v<float> * ph);
      }
      // Despite the names of the two tables, the real part goes into the modulus table and the
      // imaginary part into the phase table, replacing the modulus and phase that
      // Little_Group_Irreps stores there.
      T.Irrep_Char_Modulus(j, g) = re;
      T.Irrep_Char_Phase(j, g) = im;
    }
  }
  return constants;
}

}  // namespace symmodes
