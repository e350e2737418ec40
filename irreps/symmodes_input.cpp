// symmodes, the keyword input.
#include "symmodes_input.h"

#include <array>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "korv_checked_numbers.h"
#include "korv_crystallographic_symmetry_algebra.h"
#include "korv_crystallographic_symmetry_optext.h"
#include "korv_crystallographic_symmetry_positions.h"
#include "korv_io_format.h"
#include "korv_io_units.h"
#include "korv_math_general_predicates.h"
#include "korv_propagation_vectors.h"
#include "korv_string_utilities_fractions.h"
#include "korv_symmetry_tables.h"
#include "symmodes_irreps_report.h"
#include "symmodes_little_group.h"
#include "symmodes_sites.h"
#include "symmodes_text.h"

namespace symmodes {

namespace {

using text::fmt;
using text::trim;
using text::no_blanks;
using text::upper;

// Columns from..end (1-based) of a line, left-adjusted.
std::string columns(const std::string& line, size_t from) {
  // Columns count from 1, so from = 6 on "KVEC 0 0 0 GM" starts at the first 0. The length test
  // comes first because substr throws when its start lies past the end; a line that is too short
  // gives an empty string.
  return line.size() >= from ? trim(line.substr(from - 1)) : std::string();
}

// List-directed numbers: blanks or commas between values, up to the first
// word that is not a number.
std::vector<double> numbers_of(const std::string& text) {
  // A word that is not a number ends the list without an error, so the callers check the size of
  // the result. "0 0 0 GM" gives three values and "0 x 0" gives one. Runs of commas, tabs and
  // blanks count as one gap, so an omitted value between two commas is not seen as zero.
  std::vector<double> v;
  std::string t = text;
  for (char& c : t)
    if (c == ',' || c == '\t') c = ' ';
  size_t p = 0;
  while (true) {
    p = t.find_first_not_of(' ', p);
    if (p == std::string::npos) break;
    const size_t e = t.find(' ', p);
    const std::string w = t.substr(p, e == std::string::npos ? std::string::npos : e - p);
    char* end = nullptr;
    // The whole word must be used up: "1/2" stops at the slash and ends the list. strtod also
    // takes "inf", "nan" and sizes beyond single precision such as 1e39, which is why coordinates
    // and k pass through sane_components afterwards.
    const double x = std::strtod(w.c_str(), &end);
    if (end == w.c_str() || *end != '\0') break;
    v.push_back(x);
    if (e == std::string::npos) break;
    p = e;
  }
  return v;
}

// Drops the first skip words: with skip = 3, "ATOM Mn Mn 0 0 0.5" leaves "0 0 0.5". A line with
// fewer words gives an empty string, which numbers_of turns into an empty list.
std::string words_after(const std::string& line, int skip) {
  std::string t = trim(line);
  for (int i = 0; i < skip; ++i) {
    const size_t b = t.find(' ');
    t = b == std::string::npos ? std::string() : trim(t.substr(b));
  }
  return t;
}

// With a single word find gives npos and substr returns the whole text; an empty line gives an
// empty word.
std::string first_word(const std::string& s) {
  const std::string t = trim(s);
  return t.substr(0, t.find(' '));
}

// k components and coordinates must stay below 2^24 in size: from there on
// a single-precision value has no fraction left and a value plus 1 is the
// value itself, so a position is never brought into the cell by unit steps
// and the parity of a k component (the lattice tests of k) is lost.
constexpr double Max_Component = 16777216.0;

// The first three values of v are finite and below Max_Component in size.
bool sane_components(const std::vector<double>& v) {
  // Fewer than three values also pass, so the callers test the count first. The test is made on
  // the doubles, before the cast to float: 1e39 is finite here but beyond the range of a float.
  for (size_t c = 0; c < 3 && c < v.size(); ++c)
    if (!std::isfinite(v[c]) || !(std::abs(v[c]) < Max_Component)) return false;
  return true;
}

// y(c) brought into [0,1) in one step, the shift added to sh(c); not
// finite, it is left as it is.
void reduce_component(korv::Vec3f& y, korv::Vec3f& sh, int c) {
  // Keeps y(c) - sh(c) equal to the value that came in: -0.25 has the floor -1, so y becomes 0.75
  // and sh grows by 1. Generate_Site_Atoms relies on this to get the unreduced image back.
  if (!std::isfinite(y(c))) return;
  const float f = std::floor(y(c));
  y(c) -= f;
  sh(c) -= f;
  // A tiny negative value rounds to 1 itself.
  if (y(c) >= 1.0f) {
    // For example -1e-9 has the floor -1, and -1e-9 + 1 is 1 in single precision. Taking 1 off
    // both leaves y = 0 and a net shift of 0, so y stays below 1.
    y(c) -= 1.0f;
    sh(c) -= 1.0f;
  }
}

std::string atom_name(const std::string& label, int n) { return trim(label) + "_" + std::to_string(n); }

// Gives R x + t for operator g of the group table, summed from the translation row by row. The
// result is not brought into the cell; the caller does that and keeps count of the shift.
korv::Vec3f apply(int g, const korv::Vec3f& x) {
  korv::Vec3f y{};
  for (int i = 1; i <= 3; ++i) {
    y(i) = group.Group_Trans[static_cast<size_t>(g)](i);
    for (int j = 1; j <= 3; ++j) y(i) += static_cast<float>(group.Group_Rot[static_cast<size_t>(g)](i, j)) * x(j);
  }
  return y;
}

std::string vec_text(const korv::Vec3f& v) {
  std::string t(40, ' ');
  korv::frac_trans_1dig(v, t);
  return trim(t);
}

std::string xyz_text(const korv::Mat3i& r, const korv::Vec3f& t) {
  std::string s(60, ' ');
  korv::get_symsymbi(r, t, s);
  return trim(s);
}

void banner(int lun) {
  auto out = [&](const std::string& s) { korv::io::write_line(lun, s); };
  out("");
  out("");
  out("   +++++++++++++++++++++++++++++++++++++++++++++++++++++");
  out("   +++ PROGRAM:Symmodes (Version 5.00, July 2016)    +++");
  out("   +++                  (TMW- KXT)                   +++");
  out("   +++++++++++++++++++++++++++++++++++++++++++++++++++++");
  out("");
  out("    Irreducible representations of the little group of k by the");
  out("    procedure of Zak (J. Zak, J. Math. Phys. 1, 165 (1960)) and the");
  out("    basis functions of the atom sites by projection operators");
  out("    (C. J. Bradley and A. P. Cracknell, The Mathematical Theory of");
  out("    Symmetry in Solids, Oxford 1972).");
  out("");
}

}  // namespace

// Restores fractions typed with few digits: 0.333 becomes 1/3 and -0.6667 becomes -2/3, so that
// later tests on k do not see the rounding. The size is compared and the sign put back at the end.
// The listed fractions lie much further apart than the tolerance, so their order does not change
// the result. Values outside the list, such as 0.1 or 1.3333, come back unchanged.
float Snap_Fraction(float x) {
  static constexpr std::array<float, 11> f = {0.5f,        1.0f / 3.0f, 2.0f / 3.0f, 0.25f,  0.75f, 1.0f / 6.0f,
                                              5.0f / 6.0f, 0.125f,      0.375f,      0.625f, 0.875f};
  for (float v : f)
    if (std::abs(std::abs(x) - v) <= 0.001f) return x < 0.0f ? -v : v;
  return x;
}

// Builds the orbit of x under the operators in the group table and stores it as atoms 1, 2, ... of
// the site. Each image is first brought into the cell, then compared with the atoms found so far,
// and stored only when it is new. The site number must be within the tables; Read_Input_Keywords
// checks it against Max_Sites before calling.
void Generate_Site_Atoms(bool unreduced, const std::string& label, const korv::Vec3f& x, int site) {
  const auto s = static_cast<size_t>(site);
  // Atom 1 is x exactly as passed, without applying an operator, so operator 1 of the table has to
  // be the identity. The loop below therefore starts at 2.
  sites.Site_Atom_Positions[s][1] = x;
  sites.Site_Atom_Names[s][1] = atom_name(label, 1);
  sites.Site_Atom_Operators[s][1] = "(" + trim(group.Group_Op_Texts[1]) + ")";
  sites.Site_Atom_Symops[s][1] = no_blanks(group.Group_Op_Texts[1]);
  int count = 1;
  const korv::Space_Group_Type& spg = job.Job_Space_Group;
  // The loop also ends once the site holds Max_Site_Atoms atoms, which keeps the writes below
  // inside the tables.
  for (int i = 2; i <= group.Num_Group_Ops && count < Max_Site_Atoms; ++i) {
    korv::Vec3f y = apply(i, x);
    // sh collects every shift made to y, by whole cells here and by centring vectors below, so
    // that y - sh remains the image R x + t.
    korv::Vec3f sh{};
    for (int c = 1; c <= 3; ++c) reduce_component(y, sh, c);
    // In a centred lattice the first centring vector that leaves no component negative is taken
    // off as well, and just that one. With (1/2,1/2,1/2), the image (0.75,0.5,0.625) becomes
    // (0.25,0,0.125) and sh falls by 1/2 in each component.
    if (job.Lattice_Letter != "P") {
      for (int j = 2; j <= spg.Num_Latt; ++j) {
        bool ok = true;
        for (int c = 1; c <= 3; ++c) ok = ok && y(c) - spg.Latt_trans(c, j) >= 0.0f;
        if (ok) {
          for (int c = 1; c <= 3; ++c) {
            y(c) -= spg.Latt_trans(c, j);
            sh(c) -= spg.Latt_trans(c, j);
          }
          break;
        }
      }
    }
    bool present = false;
    // Two positions count as one atom when they differ by a lattice translation, centring
    // included, not just when they are equal. This is needed because stored positions may lie
    // outside the cell: atom 1 is kept as given, and unreduced images are stored without their
    // shift.
    for (int a = 1; a <= count && !present; ++a) {
      korv::Vec3f d{};
      const korv::Vec3f& p = sites.Site_Atom_Positions[s][static_cast<size_t>(a)];
      for (int c = 1; c <= 3; ++c) d(c) = y(c) - p(c);
      present = korv::lattice_trans(d, job.Lattice_Letter);
    }
    if (present) continue;
    ++count;
    const auto a = static_cast<size_t>(count);
    const std::string op = "(" + trim(group.Group_Op_Texts[static_cast<size_t>(i)]) + ")";
    // The operator text has to map x onto the position that is stored. An unreduced image keeps
    // the translation t; a reduced one gets t + sh, the shift that brought it into the cell.
    korv::Vec3f t = group.Group_Trans[static_cast<size_t>(i)];
    if (unreduced) {
      // The image R x + t itself, with its operator.
      korv::Vec3f p{};
      // Undoes the reduction: an image of -0.25, held as y = 0.75 with sh = 1, is stored as -0.25
      // again.
      for (int c = 1; c <= 3; ++c) p(c) = y(c) - sh(c);
      sites.Site_Atom_Positions[s][a] = p;
      sites.Site_Atom_Operators[s][a] = op;
    } else {
      sites.Site_Atom_Positions[s][a] = y;
      sites.Site_Atom_Operators[s][a] = op + " + " + vec_text(sh);
      for (int c = 1; c <= 3; ++c) t(c) += sh(c);
    }
    sites.Site_Atom_Symops[s][a] = no_blanks(xyz_text(group.Group_Rot[static_cast<size_t>(i)], t));
    sites.Site_Atom_Names[s][a] = atom_name(label, count);
  }
  sites.Site_Natoms[s] = count;
}

// Works through the keywords in file order and leaves its results in job, group and sites. Order
// matters: SPGR or GEN must come before KVEC, representations given in the input must also precede
// it, and ATOM and SUBL must follow it. On false, message holds the cause. True does not mean that
// there are atoms; job.Atoms_Given tells that.
bool Read_Input_Keywords(const std::vector<std::string>& raw, int lun, std::string& message,
                         const std::string& file) {
  auto out = [&](const std::string& s) { korv::io::write_line(lun, s); };
  // A refusal of line i (0-based).
  auto refuse = [&](const std::string& text, size_t i) {
    message = korv::At_File_Line(text, file, korv::Clamped_Int(static_cast<double>(i) + 1.0, 1, INT_MAX, 1));
    return false;
  };
  message.clear();
  // Written before any keyword is looked at, so the listing has its heading even when the input is
  // refused.
  banner(lun);
  std::vector<std::string> lines;
  lines.reserve(raw.size());
  // Leading blanks go, so the fixed columns used below count from the keyword even on an indented
  // line. Blank lines stay in the list as empty entries, which keeps the index equal to the line
  // number minus 1.
  for (const std::string& l : raw) {
    std::string t = l.substr(0, std::min<size_t>(l.size(), 2530));
    const size_t b = t.find_first_not_of(' ');
    lines.push_back(b == std::string::npos ? std::string() : t.substr(b));
  }
  // Only these settings start afresh; the other flags of job, such as Kvec_Given or
  // Generators_Given, keep the values they had before the call.
  job.Num_Sites = 0;
  job.Polar_Vectors = true;
  bool Unreduced_Positions = true;
  korv::set_epsg(0.001f);
  std::vector<int> declared_dims;
  int n_split = 0;
  const size_t n = lines.size();
  for (size_t i = 0; i < n; ++i) {
    const std::string& line = lines[i];
    // A first word that matches no branch below is passed over without a message. The branches
    // that read further lines do not advance i, so the loop meets operator, matrix and position
    // lines a second time and drops them here, as long as they do not begin with a keyword.
    const std::string key0 = first_word(line).substr(0, 25);
    if (key0.empty() || key0[0] == '!' || key0[0] == '#') continue;
    const std::string key = upper(key0);
    if (key == "TITLE") {
      job.Job_Title = columns(line, 6).substr(0, 132);
      out(" => Title:" + trim(job.Job_Title));
    } else if (key == "SHORT_OUTPUT") {
      out(" => Short output selected. ");
      job.Long_Output = false;
    } else if (key == "SPGR") {
      job.Spg_Symbol = columns(line, 6).substr(0, 20);
      out(" => Symbol of the space group: " + trim(job.Spg_Symbol));
      job.Spg_Symbol_Given = true;
      // An SPGR line discards generators given earlier. If the symbol is not in the table this is
      // no error: the flag stays false, and KVEC goes on with the symbol alone.
      job.Generators_Given = false;
      korv::init_err_symtab();
      std::string gens(120, ' ');
      korv::get_generators(job.Spg_Symbol, gens);
      if (!korv::SymTab_Error_Flag) {
        job.Spg_Generators = trim(gens);
        out(" => The given space group " + trim(job.Spg_Symbol) + " is standard, IT generators will be used ");
        out(" => List of space group generators: " + job.Spg_Generators);
        job.Generators_Given = true;
      }
    } else if (key == "GEN") {
      job.Spg_Generators = columns(line, 6).substr(0, 120);
      out(" => List of space group generators: " + trim(job.Spg_Generators));
      job.Generators_Given = true;
    } else if (key == "LITTLE_GROUP" || key == "FULL_GROUP_IR" || key == "EXTENDED_LITTLE_GROUP") {
      job.Irreps_From_Input = true;
      job.Full_Group_Irreps = key == "FULL_GROUP_IR";
      job.Extended_Group_Irreps = key == "EXTENDED_LITTLE_GROUP";
      // The numbers are the operator count, the representation count and one dimension per
      // representation. A negative dimension says that phases follow the moduli: "8 2 1 -2" means
      // 8 operators and two representations, of dimensions 1 and 2, the second with phases.
      const std::vector<double> h = numbers_of(words_after(line, 1));
      if (h.size() < 2) {
        message = " => Error reading " + trim(line);
        return false;
      }
      // The clamp reaches one past the limit, so a huge count such as 1e39 is still seen as too
      // large by the test below and does not overflow the conversion to int. A count that is NaN
      // ends up as 0 and is refused too.
      const int nops = korv::Clamped_Int(h[0], 0, Max_Group_Ops + 1, 0);
      const int nirr = korv::Clamped_Int(h[1], -1, Max_Irreps + 1, Max_Irreps + 1);
      if (nops < 1 || nops > Max_Group_Ops || nirr > Max_Irreps || static_cast<int>(h.size()) < 2 + std::max(nirr, 0)) {
        message = " => Error reading " + trim(line) + " (at most 48 operators and 24 representations)";
        return false;
      }
      group.Num_Group_Ops = nops;
      group.Num_Irreps = std::max(nirr, 0);
      declared_dims.assign(static_cast<size_t>(group.Num_Irreps), 0);
      for (int j = 1; j <= group.Num_Irreps; ++j) {
        const int d =
            korv::Clamped_Int(h[static_cast<size_t>(1 + j)], -Max_Irrep_Dim - 1, Max_Irrep_Dim + 1, Max_Irrep_Dim + 1);
        if (std::abs(d) > Max_Irrep_Dim) {
          message = " => Error reading " + trim(line) + " (dimensions up to 48)";
          return false;
        }
        // The signed value is kept here to steer the reading below, and is handed to
        // Report_Read_Irreps later; the table itself gets the plain dimension after the matrices
        // are read.
        declared_dims[static_cast<size_t>(j - 1)] = d;
        group.Irrep_Dims[static_cast<size_t>(j)] = d;
      }
      // Reads ahead with an index of its own. It fails at the end of the input, so a block cut
      // short is refused and not read past the last line.
      size_t at = i + 1;
      auto next_line = [&](std::string& l) {
        if (at >= n) return false;
        l = lines[at++];
        return true;
      };
      // Each operator has one line of its own, followed for each representation by a line of
      // moduli and, for a negative dimension, a line of phases. With 8 operators and the
      // dimensions 1 and -2 that makes 8 x (1 + 1 + 2) = 32 lines.
      for (int op = 1; op <= nops; ++op) {
        std::string l;
        if (!next_line(l)) {
          message = " => Error reading the operators after " + trim(line);
          return false;
        }
        const std::string text = columns(l, 10).substr(0, 20);
        korv::init_err_symm();
        korv::read_xsym(text, 1, group.Group_Rot[static_cast<size_t>(op)], &group.Group_Trans[static_cast<size_t>(op)]);
        if (korv::Symm_Error_Flag) {
          message = " => Error reading " + trim(l);
          return false;
        }
        group.Group_Op_Texts[static_cast<size_t>(op)] = text;
        // Operators read from the input carry no number in their label.
        group.Group_Op_Labels[static_cast<size_t>(op)] = "SYMM_K(  )";
        for (int j = 1; j <= group.Num_Irreps; ++j) {
          const int d = std::abs(declared_dims[static_cast<size_t>(j - 1)]);
          if (!next_line(l)) {
            message = " => Error reading the matrices after " + trim(line);
            return false;
          }
          // The numbers start after the colon. Its column c is used again for the phase line,
          // which is read from the same column on and needs no colon itself.
          const size_t c = l.find(':');
          const std::vector<double> mod = numbers_of(c == std::string::npos ? std::string() : l.substr(c + 1));
          if (c == std::string::npos || static_cast<int>(mod.size()) < d * d) {
            message = " => Error reading " + trim(l);
            return false;
          }
          // Row by row, as the block writer puts them (and the table holds them).
          for (int q = 0; q < d * d; ++q)
            group.Irrep_Matrix_Modulus(q / d + 1, q % d + 1, j, op) = static_cast<float>(mod[static_cast<size_t>(q)]);
          // Phases are read for a negative dimension only; otherwise they
          // keep their values (zero in a fresh run).
          if (declared_dims[static_cast<size_t>(j - 1)] < 0) {
            std::string pl;
            if (!next_line(pl)) {
              message = " => Error reading the phases after " + trim(l);
              return false;
            }
            const std::vector<double> ph = numbers_of(pl.size() > c ? pl.substr(c + 1) : std::string());
            if (static_cast<int>(ph.size()) < d * d) {
              message = " => Error reading " + trim(pl);
              return false;
            }
            for (int q = 0; q < d * d; ++q)
              group.Irrep_Matrix_Phase(q / d + 1, q % d + 1, j, op) = static_cast<float>(ph[static_cast<size_t>(q)]);
          }
        }
      }
      for (int j = 1; j <= group.Num_Irreps; ++j)
        group.Irrep_Dims[static_cast<size_t>(j)] = std::abs(group.Irrep_Dims[static_cast<size_t>(j)]);
    } else if (key == "KVEC") {
      // The label ends the list of numbers, so "0 0 0 GM" gives exactly three values.
      const std::vector<double> kv = numbers_of(columns(line, 6));
      if (kv.size() < 3) {
        message = " => Error reading the propagation vector: " + trim(line);
        return false;
      }
      if (!sane_components(kv))
        return refuse(" => The propagation vector must be finite, components smaller than 16777216 in size: " +
                          trim(line),
                      i);
      for (int c = 1; c <= 3; ++c) job.Kvec(c) = Snap_Fraction(static_cast<float>(kv[static_cast<size_t>(c - 1)]));
      const std::string t = trim(line);
      // The label is the last two characters of the line, whatever they are, so nothing may follow
      // it. It is padded to five characters.
      job.Kvec_Label = t.size() >= 2 ? t.substr(t.size() - 2) : t;
      job.Kvec_Label.resize(5, ' ');
      out(fmt(" => Propagation vector: %8.4f%8.4f%8.4f", job.Kvec(1), job.Kvec(2), job.Kvec(3)));
      out(" => BZ-point labelled as " + job.Kvec_Label.substr(0, 2));
      if (!job.Generators_Given && !job.Spg_Symbol_Given) {
        out(" => No information on space group is given, please provide SPGR/GEN before KVEC !");
        message = " => No information on space group is given, please provide SPGR/GEN before KVEC !";
        return false;
      }
      if (job.Irreps_From_Input) {
        if (job.Full_Group_Irreps || job.Extended_Group_Irreps) {
          out(job.Full_Group_Irreps
                  ? " => The full representations of the space group are read from the input file "
                  : " => The representations of the extended little group, G_(k,-k) are read from the input file ");
          out("    Normally they have been read from the Physically Irreducible Representations database: PIR_data.txt");
          out("    (the table of physically irreducible representations of the space groups)");
        } else {
          out(" => The representations of Gk are read from the input file ");
        }
        if (!Report_Read_Irreps(lun, job.Kvec, job.Kvec_Label, job.Spg_Symbol, lines, declared_dims, message))
          return false;
      } else {
        out(" => The representations of Gk will be calculated ");
        const int list_switch = 0;
        bool ok = false;
        // With both a symbol and generators on hand, the symbol is what gets passed, here and as
        // the extra pointer. The generator text itself is used only when no symbol was given.
        if (job.Generators_Given && job.Spg_Symbol_Given)
          ok = Little_Group_Irreps(lun, job.Kvec, list_switch, job.Kvec_Label, job.Spg_Symbol, 0, false, &job.Spg_Symbol,
                                   message);
        else if (job.Generators_Given)
          ok = Little_Group_Irreps(lun, job.Kvec, list_switch, job.Kvec_Label, job.Spg_Generators, 0, true, nullptr, message);
        else
          ok = Little_Group_Irreps(lun, job.Kvec, list_switch, job.Kvec_Label, job.Spg_Symbol, 0, false, nullptr, message);
        if (!ok) return false;
      }
      // Generate_Site_Atoms takes the centring and the test for equal atoms from this letter, so
      // it has to be set before the first ATOM line.
      job.Lattice_Letter = job.Job_Space_Group.Lattice_Letter.substr(0, 1);
      for (int s = 1; s <= Max_Sites; ++s)
        for (int a = 1; a <= Max_Site_Atoms; ++a) {
          sites.Site_Atom_Operators[static_cast<size_t>(s)][static_cast<size_t>(a)].clear();
          sites.Site_Atom_Symops[static_cast<size_t>(s)][static_cast<size_t>(a)].clear();
        }
      Write_Irreps_Tables(lun);
      out("");
      out("");
      out(" => Alternative evaluation of the propagation vector group. ");
      out("    The ordering of the symmetry operators may be different ");
      out("    than the sequence numbering given above                 ");
      out("    --------------------------------------------------------");
      korv::Set_Group_K(job.Kvec, job.Job_Space_Group, job.Job_Group_K);
      korv::Write_Group_K(job.Job_Group_K, lun);
      job.K_Equiv_Minus_K = job.Job_Group_K.k_is_minus_k;
      // Set last, once the group of k exists: the ATOM branch takes its operator list from
      // Job_Group_K and is refused until then.
      job.Kvec_Given = true;
    } else if (key == "BASIR") {
      // Both words are looked for in upper case, anywhere in the line. CEL acts on the ATOM lines
      // that follow it, while AXI may stand anywhere in the file, since the kind of vector is
      // reported only after the loop.
      if (line.find("AXI") != std::string::npos) job.Polar_Vectors = false;
      if (line.find("CEL") != std::string::npos) Unreduced_Positions = false;
      job.Basir_Given = true;
    } else if (key == "ATOM" || key == "SUBL") {
      if (!job.Kvec_Given) {
        message = " => " + key + " lines must follow KVEC: " + trim(line);
        return false;
      }
      if (key == "ATOM") {
        std::string label = first_word(words_after(line, 1)).substr(0, 5);
        const std::vector<double> num = numbers_of(words_after(line, 3));
        if (num.size() < 3) {
          message = " => An ATOM line needs a label, a species and three coordinates: " + trim(line);
          return false;
        }
        if (!sane_components(num))
          return refuse(" => Coordinates must be finite and smaller than 16777216 in size: " + trim(line), i);
        korv::Vec3f x{static_cast<float>(num[0]), static_cast<float>(num[1]), static_cast<float>(num[2])};
        if (!Unreduced_Positions) x = korv::modulo_lat_v(x);
        // ptr lists the operators under which the orbit of x may fall apart: all those read in for
        // full or extended representations, otherwise those of the group of k. Unused entries stay
        // 0.
        korv::Array1<int> ptr(192, 0);
        if (job.Full_Group_Irreps || job.Extended_Group_Irreps) {
          for (int g = 1; g <= group.Num_Group_Ops; ++g) ptr(g) = g;
        } else {
          for (int g = 1; g <= job.Job_Group_K.num_ops_gk; ++g) ptr(g) = job.Job_Group_K.op_list(g);
        }
        int mult = 0;
        korv::Array2<float> orb(3, 192);
        korv::Array1<int> sub(192, 0);
        korv::get_suborbits(x, job.Job_Space_Group, ptr, mult, orb, sub);
        std::array<int, 193> rep{};
        rep[1] = 1;
        int w = 0;
        // Finds the first position of each suborbit. With sub = 1,1,2,2 the count w ends at 2 and
        // rep[2] = 3, so position 3 starts the second site.
        for (int j = 1; j <= mult; ++j)
          if (sub(j) > w) {
            w = sub(j);
            if (w <= 192) rep[static_cast<size_t>(w)] = j;
          }
        w = std::max(w, 1);
        // Each suborbit becomes a site of its own. Nine is the most because the sites are told
        // apart by a single digit at the end of the label.
        if (w >= 2) {
          if (n_split >= 10 || w > 9) {
            message = " => Too many split sites (at most 10 sites of at most 9 orbits): " + trim(line);
            return false;
          }
          job.Split_Messages[static_cast<size_t>(n_split++)] =
              ("   -> The atom site: " + std::string(label).append(5 - label.size(), ' ') + " is split in " + fmt("%2d", w) +
               " orbits");
          // "Mn" becomes "Mn1", and the loop below turns the last character into 2, 3, ... A label
          // that already has five characters keeps its last one for the first site and loses it to
          // the digit from the second on.
          if (label.size() < 5) label += "1";
        }
        // Counted before the test, so Num_Sites may end one above Max_Sites. Nothing is stored for
        // that site, and Too_Many_Sites makes the report below stop.
        ++job.Num_Sites;
        if (job.Num_Sites > Max_Sites) {
          job.Too_Many_Sites = true;
          continue;
        }
        Generate_Site_Atoms(Unreduced_Positions, label, x, job.Num_Sites);
        for (int s = 2; s <= w; ++s) {
          ++job.Num_Sites;
          if (job.Num_Sites > Max_Sites) {
            job.Too_Many_Sites = true;
            job.Atoms_Given = true;
            break;
          }
          label.back() = static_cast<char>('0' + s);
          const int j = rep[static_cast<size_t>(s)];
          korv::Vec3f y{orb(1, j), orb(2, j), orb(3, j)};
          Generate_Site_Atoms(Unreduced_Positions, label, y, job.Num_Sites);
        }
        if (job.Num_Sites > Max_Sites) continue;
        job.Atoms_Given = true;
      } else {
        // Past the limit the sites are counted, not stored: the report
        // then ends with the limit.
        if (job.Num_Sites >= Max_Sites) {
          ++job.Num_Sites;
          job.Too_Many_Sites = true;
          continue;
        }
        const int site = ++job.Num_Sites;
        const std::string rest = words_after(line, 1);
        const std::string label = first_word(rest).substr(0, 5);
        const std::vector<double> cnt = numbers_of(words_after(rest, 1));
        const int na = cnt.empty() ? 0 : korv::Clamped_Int(cnt[0], 0, Max_Site_Atoms + 1, 0);
        if (na < 1 || na > Max_Site_Atoms) {
          message = " => A SUBL line needs a label and 1 to 48 positions: " + trim(line);
          return false;
        }
        bool read_ok = true;
        // Position j stands j lines below the SUBL line, its numbers from column 5 on. Past the
        // end of the input an empty list is used, which is handled like a line with too few
        // numbers.
        for (int j = 1; j <= na; ++j) {
          const std::vector<double> p =
              i + static_cast<size_t>(j) < n ? numbers_of(columns(lines[i + static_cast<size_t>(j)], 5)) : std::vector<double>{};
          if (p.size() < 3) {
            out("  ERROR! -> exception occurred when reading sublattice positions ");
            read_ok = false;
            break;
          }
          if (!sane_components(p))
            return refuse(" => Coordinates must be finite and smaller than 16777216 in size: " + trim(lines[i + static_cast<size_t>(j)]),
                          i + static_cast<size_t>(j));
          sites.Site_Atom_Positions[static_cast<size_t>(site)][static_cast<size_t>(j)] =
              korv::Vec3f{static_cast<float>(p[0]), static_cast<float>(p[1]), static_cast<float>(p[2])};
          sites.Site_Atom_Names[static_cast<size_t>(site)][static_cast<size_t>(j)] = atom_name(label, j);
        }
        sites.Site_Natoms[static_cast<size_t>(site)] = na;
        if (!read_ok) continue;
        // the report is in the listing; the screen gets the closing line
        if (!Site_Operators(lun, site)) {
          message = " => The program has finished with errors!";
          return false;
        }
        job.Atoms_Given = true;
      }
    }
  }
  // An input without atoms is valid and ends here, with just the representations in the listing.
  if (!job.Atoms_Given) return true;
  out("");
  out("");
  out("      DATA ABOUT ATOMS ");
  out("      ================ ");
  out("");
  if (n_split > 0) {
    // Each message as stored, in its 80 characters.
    for (int s = 0; s < n_split; ++s) out(text::fixed(job.Split_Messages[static_cast<size_t>(s)], 80));
    out("   -> The total number of sites has been increased consequently");
  }
  out("");
  out(fmt(" => No. of sites:%5d", job.Num_Sites));
  // Too many sites is not reported as a failure: the cause goes to the listing, and clearing
  // Atoms_Given lets the caller go on as if no atoms had been given.
  if (job.Too_Many_Sites) {
    out(" ");
    out(" => Too many sites! Diminish the input number of atoms!");
    out(fmt(" => The number of sites is limited to: %3d", Max_Sites));
    job.Atoms_Given = false;
    return true;
  }
  if (!job.Basir_Given) {
    out("");
    out(" => Warning no BASIR keyword given ... default calculation for polar vectors");
  }
  out("");
  out(job.Polar_Vectors ? " => Calculation for polar vectors" : " => Calculation for axial vectors");
  out("");
  out(" => List of atoms within a primitive unit cell: ");
  // Num_Sites is within Max_Sites here, because the case of too many sites has already returned;
  // the table accesses below depend on that.
  for (int s = 1; s <= job.Num_Sites; ++s) {
    out("                 X       Y       Z           for site: " + korv::io::fmt("(i2)", s));
    for (int a = 1; a <= sites.Site_Natoms[static_cast<size_t>(s)]; ++a) {
      const korv::Vec3f& p = sites.Site_Atom_Positions[static_cast<size_t>(s)][static_cast<size_t>(a)];
      std::string name = sites.Site_Atom_Names[static_cast<size_t>(s)][static_cast<size_t>(a)];
      name.resize(8, ' ');
      std::string op = sites.Site_Atom_Operators[static_cast<size_t>(s)][static_cast<size_t>(a)];
      // Padded or cut to 60 characters, which keeps the column width fixed for long operator
      // texts.
      op.resize(60, ' ');
      out(" -> " + name + ": " + fmt("%8.4f%8.4f%8.4f", p(1), p(2), p(3)) + "  : " + op);
    }
  }
  return true;
}

}  // namespace symmodes
