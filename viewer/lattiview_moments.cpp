/*
 * Holds the magnetic symmetry and moment sets of a Scene and turns them into moments and text. The
 * symmetry has to be stored before Add_Moment_Set runs, because that call expands the atom through
 * the operators, centrings and k-vectors present at that moment and keeps the result. Term_Moment
 * then needs just one stored complex coefficient and the phase of a lattice translation, so
 * moments in other cells are computed on demand. The writer and the listing read the same state.
 * Phases are in turns, and callers count vectors, operator sets and orbit atoms from 1.
 */
#include "lattiview_moments.h"

#include <cmath>
#include <cstdlib>

#include "korv_crystallographic_symmetry.h"
#include "korv_text.h"
#include "lattiview_atoms.h"
#include "lattiview_elements.h"

namespace lattiview {

namespace {
constexpr float two_pi = 6.283185307179586f;
}

// Replaces the whole symmetry but leaves the moment sets as they are: their orbits and
// coefficients still come from the symmetry in force when each was added.
void Set_Magnetic_Symmetry(Scene& s, std::string_view lattice, const std::vector<Vec3f>& kvectors,
                           const std::vector<std::string>& operators,
                           const std::vector<std::vector<std::string>>& magnetic_ops, int nmat) {
  Magnetic_Symmetry& m = s.magnetic;
  m.lattice = lattice.empty() ? ' ' : lattice[0];
  m.kvectors = kvectors;
  m.operators.clear();
  for (const auto& o : operators) m.operators.push_back(korv::fixed_text(o, 80));
  // Clamped before the cast to size_t below, where a negative count would become a huge one.
  m.nmat = std::max(nmat, 0);
  // The table is always operators by nmat, so later code can index it without checking what the
  // caller supplied. Missing texts stay blank and surplus ones are dropped.
  m.magnetic_ops.assign(m.operators.size(), std::vector<std::string>(static_cast<size_t>(m.nmat), korv::blank_text(80)));
  for (size_t i = 0; i < m.operators.size() && i < magnetic_ops.size(); ++i)
    for (size_t j = 0; j < static_cast<size_t>(m.nmat) && j < magnetic_ops[i].size(); ++j)
      m.magnetic_ops[i][j] = korv::fixed_text(magnetic_ops[i][j], 80);
}

void Clear_Magnetic_Symmetry(Scene& s) { s.magnetic = Magnetic_Symmetry{}; }

void Add_K_Vector(Scene& s, const Vec3f& k) { s.magnetic.kvectors.push_back(k); }

void Delete_K_Vector(Scene& s, int n) {
  auto& k = s.magnetic.kvectors;
  if (n >= 1 && n <= static_cast<int>(k.size())) k.erase(k.begin() + (n - 1));
}

void Replace_K_Vector(Scene& s, int n, const Vec3f& k) {
  auto& v = s.magnetic.kvectors;
  if (n >= 1 && n <= static_cast<int>(v.size())) v[static_cast<size_t>(n - 1)] = k;
}

// Centring vectors of the conventional lattices (International Tables for
// Crystallography Vol. A, Table 1.5.1.1; R in the obverse hexagonal setting).
std::vector<Vec3f> Lattice_Centrings(char letter) {
  // Lower-case letters count too. Any letter without a case, the blank of an unset lattice
  // included, yields just the zero vector, so an orbit still gets one atom per operator.
  const float h = 0.5f, t1 = 1.0f / 3.0f, t2 = 2.0f / 3.0f;
  std::vector<Vec3f> c{Vec3f{{0, 0, 0}}};
  switch (std::toupper(static_cast<unsigned char>(letter))) {
    case 'A': c.push_back(Vec3f{{0, h, h}}); break;
    case 'B': c.push_back(Vec3f{{h, 0, h}}); break;
    case 'C': c.push_back(Vec3f{{h, h, 0}}); break;
    case 'I': c.push_back(Vec3f{{h, h, h}}); break;
    case 'F':
      c.push_back(Vec3f{{0, h, h}});
      c.push_back(Vec3f{{h, 0, h}});
      c.push_back(Vec3f{{h, h, 0}});
      break;
    case 'R':
      c.push_back(Vec3f{{t2, t1, t1}});
      c.push_back(Vec3f{{t1, t2, t2}});
      break;
    default: break;
  }
  return c;
}

// Three commas mark a text that carries a phase: "u,v,w,0.25" gives 0.25, while "u,v,w" or a blank
// entry gives 0. The copy into a std::string supplies the terminating null that strtof needs.
float Magnetic_Operator_Phase(std::string_view text) {
  std::string t(korv::trimmed(text));
  size_t commas = 0;
  for (char ch : t) commas += ch == ',';
  if (commas < 3) return 0.0f;
  size_t last = t.rfind(',');
  return std::strtof(t.c_str() + last + 1, nullptr);
}

// Builds the orbit as every centring combined with every operator, without merging coincident
// atoms, so a special position appears several times. The scale is stored with the set and is not
// multiplied into the coefficients.
void Add_Moment_Set(Scene& s, std::string_view label, std::string_view species, const Vec3f& position,
                    std::vector<Moment_Term> terms, float scale, bool hidden, bool summed,
                    const Moment_Set_Options& options) {
  const Magnetic_Symmetry& m = s.magnetic;
  Moment_Set set;
  set.label = korv::fixed_text(label, 10);
  set.species = korv::fixed_text(species, 2);
  Vec3f p = Reduce_Into_Cell(position);
  set.position = p;
  set.scale = scale;
  set.hidden = hidden;
  set.summed = summed;
  std::vector<Vec3f> centrings = Lattice_Centrings(m.lattice);
  int nsym = static_cast<int>(m.operators.size());
  int n_orbit = static_cast<int>(centrings.size()) * nsym;
  set.orbit = Array2<float>(3, n_orbit);
  int nk = static_cast<int>(m.kvectors.size());
  // Guards the 1-based indices into kvectors and magnetic_ops; each lookup below relies on it.
  auto term_valid = [&](const Moment_Term& t) {
    return t.k_index >= 1 && t.k_index <= nk && t.operator_set >= 1 && t.operator_set <= m.nmat;
  };
  for (auto& t : terms) {
    if (term_valid(t)) {
      const Vec3f& k = m.kvectors[static_cast<size_t>(t.k_index - 1)];
      // Moving the atom by whole cells must not change its moment, so the phase takes up the
      // shift. With k = (0.5, 0, 0) and x going from 1.25 to 0.25, the phase changes by -0.5; the
      // atom at 1.25 is now the one in cell n = 1, where k.n + phase = 0.5 - 0.5 = 0, as before.
      t.phase += k(1) * (p(1) - position(1)) + k(2) * (p(2) - position(2)) + k(3) * (p(3) - position(3));
    }
    // An invalid term gets zero columns, which Term_Moment and Term_Moment_At take as a zero
    // moment.
    t.orbit_coefficients = Array2<std::complex<float>>(3, term_valid(t) ? n_orbit : 0);
  }
  for (size_t L = 0; L < centrings.size(); ++L)
    for (int j = 1; j <= nsym; ++j) {
      // Orbit atoms run through all operators for one centring before the next: with 4 operators,
      // the second operator on the second centring is atom 6.
      int o = static_cast<int>(L) * nsym + j;
      korv::Mat3i R;
      Vec3f tr{};
      korv::read_xsym(m.operators[static_cast<size_t>(j - 1)], 1, R, &tr);
      Vec3f y;
      for (int i = 1; i <= 3; ++i) y(i) = R(i, 1) * p(1) + R(i, 2) * p(2) + R(i, 3) * p(3) + tr(i);
      Vec3f x = Reduce_Into_Cell(Vec3f{{y(1) + centrings[L](1), y(2) + centrings[L](2), y(3) + centrings[L](3)}});
      for (int i = 1; i <= 3; ++i) set.orbit(i, o) = x(i);
      // D holds the centring plus any whole-cell shift made by the reduction, that is, the
      // translation not included in the operator itself.
      Vec3f D{{x(1) - y(1), x(2) - y(2), x(3) - y(3)}};
      for (auto& t : terms) {
        if (!term_valid(t)) continue;
        const std::string& mtext = m.magnetic_ops[static_cast<size_t>(j - 1)][static_cast<size_t>(t.operator_set - 1)];
        korv::Mat3i Rm;
        int time_inv = 0;
        korv::read_msymm(mtext, Rm, time_inv);
        float phm = Magnetic_Operator_Phase(mtext);
        const Vec3f& k = m.kvectors[static_cast<size_t>(t.k_index - 1)];
        // For k = (0, 0, 1), D = (0.5, 0.5, 0.5) and no operator phase, the argument is -pi and
        // the factor -1, so the centred atom carries the opposite moment.
        float arg = -two_pi * (k(1) * D(1) + k(2) * D(2) + k(3) * D(3) + phm);
        std::complex<float> f(std::cos(arg), std::sin(arg));
        for (int i = 1; i <= 3; ++i) {
          std::complex<float> c{};
          for (int q = 1; q <= 3; ++q) c += static_cast<float>(Rm(i, q)) * t.S[static_cast<size_t>(q - 1)];
          t.orbit_coefficients(i, o) = c * f;
        }
      }
    }
  // Moved only after the loops have filled the coefficients; from here on the terms must be read
  // through set.
  set.terms = std::move(terms);
  set.envelope = options.envelope;
  if (set.envelope) {
    // Without a colour from the caller, the envelope takes the first term's colour with 0.5 as
    // fourth component; with no terms either, the field keeps its default.
    if (options.envelope_colour)
      set.envelope_colour = *options.envelope_colour;
    else if (!set.terms.empty())
      set.envelope_colour = {set.terms[0].colour[0], set.terms[0].colour[1], set.terms[0].colour[2], 0.5f};
    set.envelope_edge = options.envelope_edge;
    set.edge_colour = options.edge_colour ? *options.edge_colour : Colour{0, 0, 0, 1};
    set.edge_width = options.edge_width ? *options.edge_width : 2.0f;
  }
  // For an orbit of 8 atoms this gives 1 without an envelope, 9 with one and 17 with edges as
  // well.
  set.list_count = !set.envelope ? 1 : set.envelope_edge ? 2 * n_orbit + 1 : n_orbit + 1;
  s.moments.push_back(std::move(set));
}

void Delete_Moment_Set(Scene& s, int n) {
  if (n >= 1 && n <= static_cast<int>(s.moments.size())) s.moments.erase(s.moments.begin() + (n - 1));
}

void Set_Moments_Hidden(Scene& s, bool flag) {
  for (auto& m : s.moments) m.hidden = flag;
}

void Clear_Moment_Sets(Scene& s) { s.moments.clear(); }

Vec3f Term_Moment_At(const Moment_Term& t, int o, float turns) {
  Vec3f r{};
  // Covers terms without coefficients as well as orbit numbers past the end; both give a zero
  // moment.
  if (t.orbit_coefficients.cols() < o) return r;
  float arg = -two_pi * (turns + t.phase);
  std::complex<float> f(std::cos(arg), std::sin(arg));
  for (int i = 1; i <= 3; ++i) r(i) = (t.orbit_coefficients(i, o) * f).real();
  return r;
}

Vec3f Term_Moment(const Scene& s, const Moment_Term& t, int o, const korv::Vec3i& n) {
  // Has to precede the k-vector lookup, since a term without coefficients may hold an index that
  // names no vector.
  if (t.orbit_coefficients.cols() < o) return Vec3f{};
  const Vec3f& k = s.magnetic.kvectors[static_cast<size_t>(t.k_index - 1)];
  // With k = (0, 0, 0.5) and n = (0, 0, 1) the turns are 0.5, which reverses the moment found in
  // cell (0, 0, 0).
  return Term_Moment_At(t, o, k(1) * n(1) + k(2) * n(2) + k(3) * n(3));
}

void Write_Magnetic_Block(const Scene& s, std::string& out) {
  const Magnetic_Symmetry& m = s.magnetic;
  out += "{\n";
  if (m.lattice != ' ') out += std::string("LATTICE ") + m.lattice + "\n";
  for (const auto& k : m.kvectors) out += "K " + fmt_real(k(1), 8, 4) + fmt_real(k(2), 8, 4) + fmt_real(k(3), 8, 4) + "\n";
  // With nmat at 0 the SYMM lines are left out along with the MSYM lines.
  if (m.nmat > 0)
    for (size_t i = 0; i < m.operators.size(); ++i) {
      // Each text in its 80 characters, trailing blanks included.
      out += "SYMM " + korv::fixed_text(korv::trimmed(m.operators[i]), 80) + "\n";
      for (int j = 0; j < m.nmat; ++j)
        out += "MSYM " + korv::fixed_text(korv::trimmed(m.magnetic_ops[i][static_cast<size_t>(j)]), 80) + "\n";
    }
  for (const auto& ms : s.moments) {
    out += "MATOM " + Label_Field(ms.label) + korv::fixed_text(ms.species, 2);
    // The reduced position goes out with the phase already adjusted to it; the two belong
    // together.
    for (int i = 1; i <= 3; ++i) out += fmt_real(ms.position(i), 9, 5);
    // The blanks are as long as the keyword they replace, here and for NODISPLAY, so the line
    // length does not depend on these flags.
    out += " SCALE " + fmt_real(ms.scale, 5, 2) + (ms.summed ? " GROUP" : "      ");
    if (ms.envelope) {
      out += " ENVELOP ENVELOPCOL ";
      for (float c : ms.envelope_colour) out += fmt_real(c, 5, 2);
      if (ms.envelope_edge) {
        out += " EDGE EDGECOL ";
        for (float c : ms.edge_colour) out += fmt_real(c, 5, 2);
        out += " RADIUS " + fmt_real(ms.edge_width, 5, 2);
      }
    }
    out += ms.hidden ? " NODISPLAY" : "          ";
    out += '\n';
    for (const auto& t : ms.terms) {
      out += "SKP " + fmt_int(t.k_index, 3) + fmt_int(t.operator_set, 3);
      // All three real parts come first, then the three imaginary parts, not pairs.
      for (const auto& c : t.S) out += fmt_real(c.real(), 9, 3);
      for (const auto& c : t.S) out += fmt_real(c.imag(), 9, 3);
      out += fmt_real(t.phase, 9, 3) + " COLOR ";
      for (float c : t.colour) out += fmt_real(c, 6, 3);
      out += '\n';
    }
  }
  out += "}\n";
}

void List_Magnetic_Moments(Scene& s, std::string& out) {
  // Without moment sets the stored symmetry is not listed either.
  if (s.moments.empty()) {
    out += "No moments found\n";
    return;
  }
  const Magnetic_Symmetry& m = s.magnetic;
  if (m.lattice != ' ') out += std::string(" Magnetic lattice type : ") + m.lattice + "\n";
  out += " \n";
  if (!m.kvectors.empty()) {
    out += " Magnetic k-vectors :\n";
    for (const auto& k : m.kvectors) out += fmt_real(k(1), 8, 3) + fmt_real(k(2), 8, 3) + fmt_real(k(3), 8, 3) + "\n";
  }
  out += " \n";
  if (!m.operators.empty() && m.nmat > 0) {
    out += " Symmetry operations :\n";
    for (size_t i = 0; i < m.operators.size(); ++i) {
      // (each text in its field of 80, as the file holds it)
      out += "SYMM " + korv::fixed_text(korv::trimmed(m.operators[i]), 80) + "\n";
      for (const auto& t : m.magnetic_ops[i]) out += korv::fixed_text(korv::trimmed(t), 80) + "\n";
    }
  }
  out += " \n";
  // Must run before s.box is read for the loop limits; this is why the scene is not const here.
  Ensure_Scene_Box(s);
  const auto& b = s.box;
  for (const auto& ms : s.moments) {
    out += "Atom : " + korv::fixed_text(ms.label, 10) + korv::fixed_text(ms.species, 2) + "\n";
    out += std::string(84, '-') + "\n";
    out += "        x        y        z        Translation    k MSYM     m(a)     m(b)     m(c)     Mtot\n";
    for (int o = 1; o <= ms.n_orbit(); ++o) {
      Vec3f x{{ms.orbit(1, o), ms.orbit(2, o), ms.orbit(3, o)}};
      out += fmt_real(x(1), 9, 3) + fmt_real(x(2), 9, 3) + fmt_real(x(3), 9, 3) + "\n";
      // The cast truncates toward zero, so one extra cell on each side keeps the range wide
      // enough: limits of -0.5 and 1.2 give cells -1 to 2. Point_In_Box then drops the atoms
      // outside.
      for (int n1 = static_cast<int>(b[0]) - 1; n1 <= static_cast<int>(b[1]) + 1; ++n1)
        for (int n2 = static_cast<int>(b[2]) - 1; n2 <= static_cast<int>(b[3]) + 1; ++n2)
          for (int n3 = static_cast<int>(b[4]) - 1; n3 <= static_cast<int>(b[5]) + 1; ++n3) {
            if (!Point_In_Box(s, Vec3f{{x(1) + n1, x(2) + n2, x(3) + n3}})) continue;
            out += std::string(30, ' ') + "(" + fmt_int(n1, 4) + "," + fmt_int(n2, 4) + "," + fmt_int(n3, 4) + ")\n";
            Vec3f sum{};
            for (const auto& t : ms.terms) {
              Vec3f mt = Term_Moment(s, t, o, korv::Vec3i{{n1, n2, n3}});
              for (int i = 1; i <= 3; ++i) sum(i) += mt(i);
              out += std::string(46, ' ') + fmt_int(t.k_index, 5) + fmt_int(t.operator_set, 5) + fmt_real(mt(1), 9, 3) +
                     fmt_real(mt(2), 9, 3) + fmt_real(mt(3), 9, 3) + "\n";
            }
            out += std::string(56, ' ') + std::string(36, '-') + "\n";
            // Only the total length uses the components converted by the cell matrix; the printed
            // sums stay along the cell axes. Without a cell the length is taken from the sums
            // directly.
            Vec3f c = sum;
            if (s.has_cell)
              for (int i = 1; i <= 3; ++i)
                c(i) = s.cell.N(i, 1) * sum(1) + s.cell.N(i, 2) * sum(2) + s.cell.N(i, 3) * sum(3);
            out += std::string(56, ' ') + fmt_real(sum(1), 9, 3) + fmt_real(sum(2), 9, 3) + fmt_real(sum(3), 9, 3) +
                   fmt_real(Cart_Norm(c), 9, 3) + "\n";
          }
    }
  }
}

}  // namespace lattiview
