// Magnetic section of the viewer command file: lattice, propagation
// vectors, operators with their action on moments, and per magnetic atom
// its MATOM line and the Fourier components (SKP) of its moment.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <complex>
#include <string>
#include <vector>

#include "korv_crystallographic_symmetry.h"
#include "korv_io_line_writer.h"
#include "korv_math_general.h"
#include "korv_text.h"
#include "refine_exports.h"
#include "refine_file_codes.h"
#include "refine_output_internal.h"
#include "refine_output_names.h"

namespace refine {

namespace io = korv::io;
using namespace output_detail;

namespace {

// The cast to unsigned char matters because std::toupper has no defined result for a negative
// char, which a byte above 127 can be.
std::string upper(std::string s) {
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

std::string rtrim(std::string_view s) { return std::string(korv::trimmed(s)); }

// Cartesian vector of the cell to the components written in the file:
// Orth_Cr_cel v, times a, b, c.
korv::Vec3f conv(const korv::Cell_Type& cell, const korv::Vec3f& v) {
  // Row i of the matrix gives the component per cell edge, and the factor a, b or c turns it back
  // into the units of v, measured along the axis. In a cubic cell of edge 4 with parallel axes,
  // (2, 0, 0) becomes 0.5 and then 2 again.
  korv::Vec3f r{};
  for (int i = 1; i <= 3; ++i)
    r(i) = cell.cell_len(i) * (cell.Orth_Cr_cel(i, 1) * v(1) + cell.Orth_Cr_cel(i, 2) * v(2) + cell.Orth_Cr_cel(i, 3) * v(3));
  return r;
}

korv::Vec3f scaled(const korv::Vec3f& v, float s) { return korv::Vec3f{{v(1) * s, v(2) * s, v(3) * s}}; }

// A stored symmetry line packed: its first word, one blank, the rest
// without blanks.
std::string pack(std::string_view line) {
  // Leading blanks go first, so the first blank found ends the keyword: "  SYMM  -x, y, z+1/2"
  // becomes "SYMM -x,y,z+1/2". A line of one word comes back trimmed.
  const std::string s = korv::adjustl(line);
  const size_t b = s.find(' ');
  if (b == std::string::npos) return rtrim(s);
  std::string rest = s.substr(b);
  rest.erase(std::remove(rest.begin(), rest.end(), ' '), rest.end());
  return s.substr(0, b) + " " + rest;
}

// Display text of an atom's trailing text: from after "#" to BOND or CONN
// (and POLY when poly_ends), with COLOR names as colour groups.
std::string display_text(const std::string& trailing, bool poly_ends) {
  // With poly_ends false, a POLY part stays in the display text.
  if (poly_ends) return Viewer_Display_Text(trailing);
  const std::string t = korv::fixed_text(trailing, 80);
  const std::string u = upper(t);
  const size_t bond = u.find("BOND"), conn = u.find("CONN"), hash = u.find('#');
  const size_t start = hash == std::string::npos ? 0 : hash + 1;
  // BOND is tested before CONN whatever their order in the text, so a CONN that stands before a
  // BOND stays in the result. A keyword that stands before the "#" makes end smaller than start
  // and gives an empty text.
  const size_t end = bond != std::string::npos ? bond : conn != std::string::npos ? conn : t.size();
  std::string d = end > start ? t.substr(start, end - start) : std::string();
  const std::string du = upper(d);
  size_t where = 0;
  if (du.find("COLOR") != std::string::npos) {
    // an 80-character field, as in Viewer_Display_Text: a name cut short by
    // BOND or CONN is followed by blanks
    const int n = Find_Viewer_Colour(korv::fixed_text(du, 80), where);
    // The colour group replaces the name and everything after it. "#COLOR RED BOND 1" is first cut
    // to "COLOR RED "; the name is found at 6, and the result is "COLOR " followed by " 1.00 0.00
    // 0.00 1.00".
    if (n > 0 && where < d.size()) d = d.substr(0, where) + Viewer_Colour_Group(n);
  }
  return d;
}

std::string f9(const korv::Vec3f& v) {
  std::string s;
  for (int i = 1; i <= 3; ++i) Append_F(s, v(i), 9, 5);
  return s;
}

}  // namespace

// The moment action of op as text in u, v, w, with t the time reversal sign (1 or -1). An
// inversion with t = 1 has determinant -1, so s is -1, the matrix becomes the identity and the
// text is "u,v,w"; with t = -1 it is "-u,-v,-w". The text is len characters long and padded with
// blanks, which callers trim before adding to it.
std::string Get_Moment_Operator_Text(const korv::Sym_Oper_Type& op, int t, size_t len) {
  const korv::Mat3i& R = op.Rotation;
  const int det = R(1, 1) * (R(2, 2) * R(3, 3) - R(2, 3) * R(3, 2)) - R(1, 2) * (R(2, 1) * R(3, 3) - R(2, 3) * R(3, 1)) +
                  R(1, 3) * (R(2, 1) * R(3, 2) - R(2, 2) * R(3, 1));
  // Moments are axial: a rotation of determinant -1 acts with its sign changed.
  const int s = det < 0 ? -t : t;
  korv::Mat3i sr{};
  for (int i = 1; i <= 3; ++i)
    for (int j = 1; j <= 3; ++j) sr(i, j) = s * R(i, j);
  std::string text(len, ' ');
  // The zero vector keeps the operator's translation out of the text: a translation shifts an atom
  // but does not change its moment.
  korv::get_symsymbi(sr, korv::Vec3f{}, text);
  const size_t n = static_cast<size_t>(korv::len_trim(text));
  for (size_t i = 0; i < n; ++i)
    if (text[i] == 'x') text[i] = 'u';
    else if (text[i] == 'y') text[i] = 'v';
    else if (text[i] == 'z') text[i] = 'w';
  return text;
}

// The element is read from the second and third characters, after the form-factor letter: "MFE3"
// gives "Fe" and "MV3" gives "V", its digit dropped. The result is 4 characters wide, so it fills
// the same column as the result of Viewer_Element.
std::string Viewer_Magnetic_Element(const std::string& typ) {
  std::string e = korv::fixed_text(korv::fixed_text(typ, 3).substr(1, 2), 4);
  if (std::isdigit(static_cast<unsigned char>(e[1]))) e = e.substr(0, 1) + "   ";
  e[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(e[0])));
  e[1] = static_cast<char>(std::tolower(static_cast<unsigned char>(e[1])));
  return e;
}

// Writes the braces section to a unit the caller has already opened and returns the writer's
// status. Offset is the number of atoms stored before phase p. Mode is -1 for a magnetic phase in
// its own file, -10 for a crystal and magnetic phase, or the positive number of the earlier phase
// whose file is being extended.
int Write_LVS_Magnetic_Section(int p, int offset, int unit, int mode, const Job_Model_Type& job) {
  const Refine_Phase_Type& ph = job.Phases(p);
  const korv::Space_Group_Type& g = ph.SpG;
  const Pcr_Magnetic_Symmetry_Type& ms = ph.Pcr.Magnetic_Symmetry;
  io::Line_Writer out{unit};
  const int jbt = std::abs(ph.Jbt);
  const std::string symbol = korv::fixed_text(ph.Space_Group_Symbol, 20);
  // Stays 0 when there is no pattern or the pattern does not hold phase p, so the index is tested
  // before the access. Only the cone case uses it.
  const int irf = job.Patterns.size() >= 1 && p <= job.Patterns(1).Phase.size() ? job.Patterns(1).Phase(p).Irf : 0;
  // The clamp keeps the atom loops inside the list even when Nat is negative or larger than the
  // atoms left after offset.
  const int nat = std::clamp(ph.Nat, 0, std::max(0, job.Atoms.size() - offset));
  out.put(" ");
  out.put("{");
  // A group given with its centrings among its operators (a magnetic space
  // group) is drawn as primitive; otherwise the lattice of the symbol.
  out.put(Magnetic_Group_Phase(ph) && jbt != 5 ? std::string("LATTICE  P") : "LATTICE " + symbol.substr(0, 1));
  // Number 0 stands for the zero vector and is written without reading Kvec_Values.
  auto k_line = [&](int v) {
    std::string l = "K  ";
    for (int i = 1; i <= 3; ++i) Append_F(l, v == 0 ? 0.0f : ph.Kvec_Values(v, i), 10, 5);
    out.put(l);
  };
  // The order of the K lines fixes the first number on the cone's SKP lines below. With irf 0 the
  // zero vector is K 1 and carries the part along the axis, while the propagation vector is K 2
  // and carries the rotating part. Otherwise the propagation vector is K 1 and only the rotating
  // part is written. Both places must change together.
  if (jbt == 5) {
    if (irf == 0) k_line(0);
    k_line(1);
  } else if (ph.Nvk == 0) {
    k_line(0);
  } else {
    // The sign of Nvk is dropped, and with Minus_K only the first half of the vectors is written:
    // Nvk = -4 gives K lines for vectors 1 and 2.
    int n = std::abs(ph.Nvk);
    if (ph.Minus_K) n /= 2;
    for (int v = 1; v <= std::min(n, Max_Kvectors); ++v) k_line(v);
  }
  // Symmetry lines.
  const int nstored = std::min<int>(ph.N_Sym_Lines, static_cast<int>(ph.Sym_Lines.size()));
  // Writes the stored lines as they stand and, for Cen 2, a second time with inversion. In the
  // second pass a SYMM line has its rotation negated and its translation kept, so "x,y,z+1/2"
  // becomes "-x,-y,-z+1/2". Other lines are repeated unchanged, as inversion leaves an axial
  // moment as it is. Each repeated line keeps its place behind its SYMM line.
  auto stored_lines = [&] {
    for (int i = 0; i < nstored; ++i) out.put(pack(ph.Sym_Lines[static_cast<size_t>(i)]));
    if (ph.Cen != 2) return;
    for (int i = 0; i < nstored; ++i) {
      const std::string s = korv::adjustl(ph.Sym_Lines[static_cast<size_t>(i)]);
      if (upper(korv::fixed_text(s, 4)) == "SYMM") {
        korv::Mat3i R{};
        korv::Vec3f t{};
        // Reading starts behind the four letters of the keyword, which adjustl has put at the
        // start of the string.
        korv::read_xsym(s, 5, R, &t);
        for (int a = 1; a <= 3; ++a)
          for (int b = 1; b <= 3; ++b) R(a, b) = -R(a, b);
        std::string text(50, ' ');
        korv::get_symsymbi(R, t, text);
        out.put(pack("SYMM " + text));
      } else {
        out.put(pack(s));
      }
    }
  };
  auto default_pair = [&] {
    out.put("SYMM  x,y,z");
    out.put("MSYM  u,v,w,0.0");
  };
  // The time reversal list counts as given only when its first entry is 1. Entries outside the
  // list, or beyond 25, act as 1 in tr.
  const bool tr_given = ms.N_Time_Reversal >= 1 && ms.Time_Reversal(1) == 1;
  auto tr = [&](int n) { return n >= 1 && n <= 25 && n <= ms.N_Time_Reversal && ms.Time_Reversal(n) < 0 ? -1 : 1; };
  // The first matching source of operators wins: the identity for a cone, the operators of the
  // magnetic group, the stored lines, the space group with time reversal signs, and the identity
  // when none applies. The stored lines are passed over for Isy -2, whose atom lines are written
  // operator by operator further down.
  if (jbt == 5) {
    default_pair();
  } else if (mode == -10 && ph.Isy == 2) {
    const korv::Magnetic_Space_Group_Type& m = ph.Pcr.Magnetic_Group.Group;
    // The smallest of the three counts keeps both symbol lists within their bounds, and each SYMM
    // line keeps its MSYM partner.
    const int n = std::min({m.multiplicity, m.op_symbols.size(), m.mag_op_symbols.size()});
    for (int k = 1; k <= n; ++k) {
      out.put("SYMM  " + rtrim(m.op_symbols(k)));
      out.put("MSYM  " + rtrim(m.mag_op_symbols(k)) + ",0.0");
    }
  } else if (nstored > 0 && ph.Isy != -2) {
    stored_lines();
  } else if (mode == -10 && tr_given) {
    // The limit of 24 leaves entry 25 of the time reversal list for the inversion, the last entry
    // that tr accepts.
    const int nops = std::min({g.Num_Ops, g.SymOp.size(), g.SymopSymb.size(), 24});
    for (int n = 1; n <= nops; ++n) {
      out.put("SYMM " + korv::fixed_text(g.SymopSymb(n), 50));
      out.put("MSYM " + rtrim(Get_Moment_Operator_Text(g.SymOp(n), tr(n))) + ",0.0");
    }
    // The second half of a centric group takes its sign from two entries, number nops + 1 for the
    // inversion and number n for the operator. With 4 operators, operator 6 gets tr(5) * tr(2), so
    // two reversals cancel to 1.
    if (g.Centric_Code == 2)
      for (int n = 1; n <= nops && nops + n <= std::min(g.SymOp.size(), g.SymopSymb.size()); ++n) {
        out.put("SYMM " + korv::fixed_text(g.SymopSymb(nops + n), 50));
        out.put("MSYM " + rtrim(Get_Moment_Operator_Text(g.SymOp(nops + n), tr(nops + 1) * tr(n))) + ",0.0");
      }
  } else {
    default_pair();
  }
  // Atom lines.
  std::string envelope;
  // Has to run before matom for the same atom, because it may set the envelope that matom writes.
  // The envelope is kept from atom to atom: once an ENVELOP text is met, later MATOM lines repeat
  // it until another atom brings a new one. The atom that brings it gets an empty display text.
  auto texts = [&](const Refine_Atom_Type& a, bool poly_ends, std::string& display) {
    const std::string t = korv::fixed_text(a.Comment, 80);
    const size_t e = upper(t).find("ENVELOP");
    if (e != std::string::npos) {
      envelope = t.substr(e);
      display.clear();
    } else {
      display = display_text(t, poly_ends);
    }
  };
  auto matom = [&](const std::string& label, const Refine_Atom_Type& a, const korv::Vec3f& x) {
    out.put("MATOM " + label + "  " + Viewer_Magnetic_Element(a.Typ) + "  " + f9(x) + "  SCALE 1.0 GROUP " +
            rtrim(envelope));
  };
  // Writes one Fourier component: two index numbers, the real and imaginary vectors, the phase and
  // the display text. A null display leaves the text off.
  auto skp = [&](int n1, int n2, const korv::Vec3f& r, const korv::Vec3f& i, float phase, const std::string* display) {
    std::string l = "SKP         ";
    Append_I(l, n1, 3);
    Append_I(l, n2, 3);
    l += f9(r) + "  " + f9(i) + "  ";
    Append_F(l, phase, 9, 5);
    if (display) l += "  " + rtrim(*display);
    out.put(l);
  };
  auto xyz = [](const Refine_Atom_Type& a) { return korv::Vec3f{{a.Values(1), a.Values(2), a.Values(3)}}; };
  // An unset vector number 0 counts as the first vector, and -2 is written as 2.
  auto vek = [](const Refine_Atom_Type& a) { return a.Vek == 0 ? 1 : std::abs(a.Vek); };
  const korv::Cell_Type& cell = ph.Cell;
  if (jbt == 5 && nat > 0) {
    // Cone: axis from the first atom (Phi, Theta); e1, e2 across, e3 along it.
    const Refine_Atom_Type& a1 = job.Atoms(offset + 1);
    // These two angles are read from the first atom alone, so all atoms of the phase share one
    // cone axis. The test nat > 0 above protects this read.
    const float phi = a1.Values(9), th = a1.Values(10);
    const float cf = korv::cosd_sp(phi), sf = korv::sind_sp(phi), ct = korv::cosd_sp(th), st = korv::sind_sp(th);
    const korv::Vec3f e1{{cf * ct, sf * ct, -st}}, e2{{-sf, cf, 0.0f}}, e3{{cf * st, sf * st, ct}};
    const korv::Vec3f k{{ph.Kvec_Values(1, 1), ph.Kvec_Values(1, 2), ph.Kvec_Values(1, 3)}};
    for (int j = offset + 1; j <= offset + nat; ++j) {
      const Refine_Atom_Type& a = job.Atoms(j);
      std::string display;
      texts(a, mode > 0, display);
      // The moment splits by its angle to the axis: mom * sin(phic) rotates in the plane of e1 and
      // e2, and mom * cos(phic) lies along e3. A moment of 4 at 30 degrees gives 2 in the plane
      // and about 3.46 along the axis.
      const float mom = a.Values(6), phic = a.Values(7);
      const korv::Vec3f R = conv(cell, scaled(e1, mom * korv::sind_sp(phic)));
      const korv::Vec3f I = conv(cell, scaled(e2, mom * korv::sind_sp(phic)));
      const korv::Vec3f x = xyz(a);
      // Here k.x is added to the atom's own phase terms, whereas the other cases write Values(12)
      // alone.
      const float phase = x(1) * k(1) + x(2) * k(2) + x(3) * k(3) + a.Values(8) + a.Values(12);
      matom(korv::fixed_text(a.Label, 6), a, x);
      if (irf == 0) {
        skp(1, 1, conv(cell, scaled(e3, mom * korv::cosd_sp(phic))), korv::Vec3f{}, 0.0f, &display);
        skp(2, 1, R, I, phase, mode == -1 ? nullptr : &display);
      } else {
        skp(1, 1, R, I, phase, &display);
      }
    }
  } else if (ph.Isy == -2) {
    // Basis functions: M = sum_j c_j S_j for the atom's site and operator s.
    const int nbas = std::clamp(ph.N_Bas, 0, 12);
    // At least one set, so that the clamp of set and the array index below have a valid range.
    const int reps = std::max(1, std::abs(ms.MagMat));
    const int nsym = std::min(std::max(ph.Nsym, 0), g.SymOp.size());
    for (int j = offset + 1; j <= offset + nat; ++j) {
      const Refine_Atom_Type& a = job.Atoms(j);
      if (a.N_t == 0 || a.N_t == 2) continue;
      std::string display;
      // POLY ends the display text here except in a phase's own file.
      texts(a, mode != -1, display);
      // Values(12) is left out because it is the phase written on the SKP line. The last three
      // coefficients are zero, so basis functions 10 to 12 add nothing.
      const float coef[12] = {a.Values(6),  a.Values(7),  a.Values(8),  a.Values(9), a.Values(10), a.Values(11),
                              a.Values(13), a.Values(14), a.Values(15), 0.0f,        0.0f,         0.0f};
      const int set = std::clamp(a.Mag, 1, reps);
      for (int s = 1; s <= nsym; ++s) {
        const korv::Sym_Oper_Type& op = g.SymOp(s);
        korv::Vec3f x{};
        for (int i = 1; i <= 3; ++i)
          x(i) = op.Rotation(i, 1) * a.Values(1) + op.Rotation(i, 2) * a.Values(2) + op.Rotation(i, 3) * a.Values(3) +
                 op.Translation(i);
        korv::Vec3f R{}, I{};
        for (int b = 1; b <= nbas; ++b) {
          // An indicator of 1 makes the coefficient imaginary. With coefficient 2 and S = 0.5 + 1i
          // the product is 2i * S = -2 + 1i, so -2 goes to R and 1 to I.
          const std::complex<float> c = b <= 12 && ph.Real_Imag_Ind(b) == 1 ? std::complex<float>(0.0f, coef[b - 1])
                                                                            : std::complex<float>(coef[b - 1], 0.0f);
          for (int i = 1; i <= 3; ++i) {
            // The component runs fastest, then the basis function, the set and the operator. With
            // nbas = 3 and reps = 2, component 2 of function 3 in set 2 for operator 2 is at 1 + 3
            // * (2 + 3 * (1 + 2 * 1)) = 34. Write_LVS_Domains uses the same layout.
            const size_t at =
                static_cast<size_t>(i - 1) +
                3 * (static_cast<size_t>(b - 1) +
                     static_cast<size_t>(nbas) * (static_cast<size_t>(set - 1) + static_cast<size_t>(reps) * static_cast<size_t>(s - 1)));
            // An index past the end of the arrays reads as zero, so a short table gives a smaller
            // moment and no access out of bounds.
            const std::complex<float> S(at < ms.Bas_Real.size() ? ms.Bas_Real[at] : 0.0f,
                                        at < ms.Bas_Imag.size() ? ms.Bas_Imag[at] : 0.0f);
            const std::complex<float> m = c * S;
            R(i) += m.real();
            I(i) += m.imag();
          }
        }
        // Each operator makes an atom of its own, Fe1_1, Fe1_2 and so on. Position and moment
        // already contain the operator, so the second SKP number is 1.
        const std::string label = rtrim(a.Label) + "_" + std::to_string(s);
        matom(korv::fixed_text(label, 10), a, x);
        skp(vek(a), 1, R, I, a.Values(12), &display);
      }
    }
  } else {
    // Moment loop.  The MATOM line once per site: an earlier magnetic atom
    // of the loop at the same place (sum of |dx| <= 0.001) already drew it.
    std::vector<int> drawn;
    for (int j = offset + 1; j <= offset + nat; ++j) {
      const Refine_Atom_Type& a = job.Atoms(j);
      // A phase with both parts also holds atoms without a moment, which are passed over here; in
      // the other modes every atom is written.
      if (mode == -10 && a.N_t != 1 && a.N_t != 3) continue;
      std::string display;
      texts(a, mode > 0, display);
      korv::Vec3f R{{a.Values(6), a.Values(7), a.Values(8)}}, I{{a.Values(9), a.Values(10), a.Values(11)}};
      if (ph.Hel == 2) {
        // Helix: e1, e2 from Phi, Theta, Chi (degrees); R = Mr e1, I = Mi e2.
        const float chi = a.Values(8), phi = a.Values(9), th = a.Values(10);
        const float cf = korv::cosd_sp(phi), sf = korv::sind_sp(phi), ct = korv::cosd_sp(th), st = korv::sind_sp(th);
        const float cc = korv::cosd_sp(chi), sc = korv::sind_sp(chi);
        // The vectors are perpendicular and of unit length, so Values(6) and Values(7) are the two
        // half axes of the helix. With chi = 0, phi = 0 and th = 90, e1 is (0, 0, -1) and e2 is
        // (0, 1, 0).
        const korv::Vec3f e1{{cf * ct * cc - sf * sc, sf * ct * cc + cf * sc, -st * cc}};
        const korv::Vec3f e2{{-cf * ct * sc - sf * cc, cf * cc - sf * ct * sc, st * sc}};
        R = conv(cell, scaled(e1, a.Values(6)));
        I = conv(cell, scaled(e2, a.Values(7)));
      } else if ((ph.Jbt == -1 && mode != -10) || (ph.Jbt == -10 && mode == -10)) {
        // Spherical input in degrees: A is the angle in the xy plane and B the angle from z. Rho =
        // 2 with A = B = 90 gives (0, 2, 0) before conv.
        auto sph = [&](float rho, float A, float B) {
          const float sb = korv::sind_sp(B);
          return conv(cell, korv::Vec3f{{rho * sb * korv::cosd_sp(A), rho * sb * korv::sind_sp(A), rho * korv::cosd_sp(B)}});
        };
        R = sph(a.Values(6), a.Values(7), a.Values(8));
        I = sph(a.Values(9), a.Values(10), a.Values(11));
      } else if (ph.Jbt == -6) {
        // Moments of the magnetic modes, as the magnetic kernel builds them.
        korv::Vec3f sR{};
        Phase_Atom_Moment(p, j, R, sR, job);
        // The modes give a real moment only, so the values first loaded from the atom are cleared.
        I = korv::Vec3f{};
      }
      const korv::Vec3f x = xyz(a);
      bool seen = false;
      for (int o : drawn) {
        const Refine_Atom_Type& b = job.Atoms(o);
        // The three differences are summed, so 0.0004 on each axis gives 0.0012 and counts as
        // another site. Coordinates are not reduced to one cell: 0 and 1 differ.
        if (std::fabs(b.Values(1) - x(1)) + std::fabs(b.Values(2) - x(2)) + std::fabs(b.Values(3) - x(3)) <= 0.001f) seen = true;
      }
      // An atom at a site already drawn adds only its SKP line, which follows the latest MATOM
      // line. Entries for one site, say one for each propagation vector, therefore need to stand
      // together in the atom list.
      if (!seen) matom(korv::fixed_text(a.Label, 6), a, x);
      drawn.push_back(j);
      skp(vek(a), a.Mag, R, I, a.Values(12), &display);
    }
  }
  out.put("}");
  return out.ios;
}

std::string Domain_File_Name(int p, int d) {
  return std::string(korv::trimmed(Control_File_Code)) + "_ph" + std::to_string(p) + "_dom" + std::to_string(d) + ".lvs";
}

// Writes one complete file for each magnetic domain of phase p and returns how many were written.
// It returns 0 when p is out of range, when the phase has no domain entry, or when the entry
// describes twins. A file that cannot be opened is skipped and the next domain is tried.
int Write_LVS_Domains(int p) {
  if (p < 1 || p > Job.Phases.size()) return 0;
  const Refine_Phase_Type& ph = Job.Phases(p);
  const int idx = ph.Magdom_Index;
  if (idx < 1 || static_cast<size_t>(idx) > Job.Magnetic_Domains.size()) return 0;
  const korv::Magnetic_Domain_Type& dom = Job.Magnetic_Domains[static_cast<size_t>(idx - 1)].Domain;
  if (dom.twin) return 0;
  int offset = 0;
  for (int k = 1; k < p; ++k) offset += std::max(0, Job.Phases(k).Nat);
  const int nat = std::clamp(ph.Nat, 0, std::max(0, Job.Atoms.size() - offset));
  const korv::Cell_Type& cell = ph.Cell;
  const Pcr_Magnetic_Symmetry_Type& ms = ph.Pcr.Magnetic_Symmetry;
  const std::string symbol = korv::fixed_text(ph.Space_Group_Symbol, 20);
  // Cell line text and box from the cell-information text.
  const std::string info = korv::fixed_text(ph.Cell_Info, 80), uinfo = upper(info);
  const size_t b = uinfo.find("BOX"), m = uinfo.find("MULTCELL"), h = uinfo.find('#');
  const size_t from = h == std::string::npos ? 0 : h + 1;
  // Positions are unsigned here, so each length below is compared before subtracting; a keyword
  // standing before the start would otherwise wrap round to a huge length. From "# DISPLAY
  // MULTIPLE BOX 0 1 0 1 0 1 MULTCELL" the cell text is " DISPLAY MULTIPLE " and the box is "BOX 0
  // 1 0 1 0 1 ".
  const size_t mend = m == std::string::npos ? info.size() : m;
  std::string cell_text, box = "BOX   -0.15  1.15   -0.15  1.15    -0.15  1.15 ";
  if (b == std::string::npos) {
    cell_text = h == std::string::npos ? " DISPLAY MULTIPLE" : info.substr(from, mend > from ? mend - from : 0);
  } else {
    cell_text = b > from ? info.substr(from, b - from) : std::string();
    box = info.substr(b, mend > b ? mend - b : 0);
  }
  // When the first pattern holds this phase, its cell parameters are written; otherwise the null
  // pointer selects the cell of the phase. Cell_Par numbers the angles 4 to 6, cell_ang 1 to 3.
  const Pattern_Phase_Type* pp = Job.Patterns.size() >= 1 && p <= Job.Patterns(1).Phase.size() ? &Job.Patterns(1).Phase(p) : nullptr;
  int written_files = 0;
  const int ndom = std::clamp(dom.domain_count, 0, korv::Max_Mag_Domains);
  for (int d = 1; d <= ndom; ++d) {
    korv::Mat3f D{};
    for (int i = 1; i <= 3; ++i)
      for (int j = 1; j <= 3; ++j) D(i, j) = static_cast<float>(dom.domain_matrices(d)(i, j));
    const korv::Vec3f t{{dom.domain_translations(1, d), dom.domain_translations(2, d), dom.domain_translations(3, d)}};
    auto times = [&](const korv::Vec3f& v) {
      korv::Vec3f r{};
      for (int i = 1; i <= 3; ++i) r(i) = D(i, 1) * v(1) + D(i, 2) * v(2) + D(i, 3) * v(3);
      return r;
    };
    const std::string name = Domain_File_Name(p, d);
    constexpr int unit = 23;
    if (!Open_Output(unit, name)) continue;
    io::Line_Writer out{unit};
    std::string head = "!   FILE for Lattiview: Magnetic Domain #";
    Append_I(head, d, 2);
    out.put(head);
    out.put("!Title: " + korv::fixed_text(ph.Phase_Name, 164));
    out.put("SPACEG " + symbol);
    std::string c = "CELL ";
    for (int i = 1; i <= 3; ++i) Append_F(c, pp ? pp->Cell_Par(i) : cell.cell_len(i), 12, 6);
    for (int i = 4; i <= 6; ++i) Append_F(c, pp ? pp->Cell_Par(i) : cell.cell_ang(i - 3), 9, 4);
    out.put(c + "  " + cell_text);
    out.put(box);
    out.put(" ");
    out.put("{");
    out.put("LATTICE " + symbol.substr(0, 1));
    int nk = std::abs(ph.Nvk);
    if (ph.Minus_K) nk /= 2;
    // The zero vector is written only when Nvk is 0, and the loop then stops.
    for (int v = 0; v <= std::min(nk, Max_Kvectors); ++v) {
      if (v == 0 && ph.Nvk != 0) continue;
      std::string l = "K  ";
      for (int i = 1; i <= 3; ++i) Append_F(l, v == 0 ? 0.0f : ph.Kvec_Values(v, i), 10, 5);
      out.put(l);
      if (ph.Nvk == 0) break;
    }
    const int nstored = std::min<int>(ph.N_Sym_Lines, static_cast<int>(ph.Sym_Lines.size()));
    // For Isy -2 the atoms are expanded by every operator below, so the file itself must carry the
    // identity alone.
    if (ph.Isy == -2 || nstored == 0) {
      out.put("SYMM  x,y,z");
      out.put("MSYM  u,v,w,0.0");
    } else {
      for (int i = 0; i < nstored; ++i) out.put(pack(ph.Sym_Lines[static_cast<size_t>(i)]));
    }
    std::string group;
    auto pair = [&](const std::string& label, const Refine_Atom_Type& a, const korv::Vec3f& x, const korv::Vec3f& R,
                    const korv::Vec3f& I, int mag) {
      const std::string txt = korv::fixed_text(a.Comment, 80);
      const size_t e = upper(txt).find("ENVELOP");
      std::string trailing;
      if (e != std::string::npos)
        group = txt.substr(e);
      else
        trailing = display_text(txt, false);
      out.put("MATOM " + label + "  " + Domain_Type_Symbol(a.Typ) + "  " + f9(x) + "  SCALE 1.0 GROUP " + rtrim(group));
      std::string l = "SKP         ";
      Append_I(l, std::max(std::abs(a.Vek), 1), 3);
      Append_I(l, mag, 3);
      l += f9(times(R)) + "  " + f9(times(I)) + "  ";
      Append_F(l, a.Values(12), 9, 5);
      out.put(l + "  " + rtrim(trailing));
    };
    for (int j = offset + 1; j <= offset + nat; ++j) {
      const Refine_Atom_Type& a = Job.Atoms(j);
      korv::Vec3f x{{a.Values(1), a.Values(2), a.Values(3)}};
      // MAGDOMT domains move the stored position first: D x + t.
      if (dom.xyz_form) {
        x = times(x);
        // The translation moves positions only; moments get the matrix alone.
        for (int i = 1; i <= 3; ++i) x(i) += t(i);
      }
      if (ph.Isy == -2) {
        if (a.N_t == 0 || a.N_t == 2) continue;
        const int nbas = std::clamp(ph.N_Bas, 0, 12);
        const int reps = std::max(1, std::abs(ms.MagMat));
        const int set = std::clamp(a.Mag, 1, reps);
        const float coef[12] = {a.Values(6),  a.Values(7),  a.Values(8),  a.Values(9), a.Values(10), a.Values(11),
                                a.Values(13), a.Values(14), a.Values(15), 0.0f,        0.0f,         0.0f};
        const int nsym = std::min(std::max(ph.Nsym, 0), ph.SpG.SymOp.size());
        for (int k = 1; k <= nsym; ++k) {
          // The operator acts on the position the domain has already moved, whereas the moment is
          // summed for operator k first and turned by the domain matrix in pair.
          const korv::Sym_Oper_Type& op = ph.SpG.SymOp(k);
          korv::Vec3f xk{};
          for (int i = 1; i <= 3; ++i)
            xk(i) = op.Rotation(i, 1) * x(1) + op.Rotation(i, 2) * x(2) + op.Rotation(i, 3) * x(3) + op.Translation(i);
          korv::Vec3f R{}, I{};
          for (int bf = 1; bf <= nbas; ++bf) {
            const std::complex<float> cf = ph.Real_Imag_Ind(bf) == 1 ? std::complex<float>(0.0f, coef[bf - 1])
                                                                     : std::complex<float>(coef[bf - 1], 0.0f);
            for (int i = 1; i <= 3; ++i) {
              const size_t at = static_cast<size_t>(i - 1) +
                                3 * (static_cast<size_t>(bf - 1) +
                                     static_cast<size_t>(nbas) * (static_cast<size_t>(set - 1) +
                                                                  static_cast<size_t>(reps) * static_cast<size_t>(k - 1)));
              const std::complex<float> S(at < ms.Bas_Real.size() ? ms.Bas_Real[at] : 0.0f,
                                          at < ms.Bas_Imag.size() ? ms.Bas_Imag[at] : 0.0f);
              R(i) += (cf * S).real();
              I(i) += (cf * S).imag();
            }
          }
          pair(korv::fixed_text(rtrim(a.Label) + "_" + std::to_string(k), 10), a, xk, R, I, 1);
        }
        continue;
      }
      korv::Vec3f R{{a.Values(6), a.Values(7), a.Values(8)}}, I{{a.Values(9), a.Values(10), a.Values(11)}};
      if (ph.Hel == 2) {
        const float ps = a.Values(8), phi = a.Values(9), th = a.Values(10);
        const float cf = korv::cosd_sp(phi), sf = korv::sind_sp(phi), ct = korv::cosd_sp(th), st = korv::sind_sp(th);
        const float cp = korv::cosd_sp(ps), sp = korv::sind_sp(ps);
        R = conv(cell, scaled(korv::Vec3f{{cf * ct * cp - sf * sp, sf * ct * cp + cf * sp, -st * cp}}, a.Values(6)));
        I = conv(cell, scaled(korv::Vec3f{{-cf * ct * sp - sf * cp, cf * cp - sf * ct * sp, st * sp}}, a.Values(7)));
      } else if (ph.Jbt == -1) {
        auto sph = [&](float rho, float A, float B) {
          const float sb = korv::sind_sp(B);
          return conv(cell, korv::Vec3f{{rho * sb * korv::cosd_sp(A), rho * sb * korv::sind_sp(A), rho * korv::cosd_sp(B)}});
        };
        R = sph(a.Values(6), a.Values(7), a.Values(8));
        I = sph(a.Values(9), a.Values(10), a.Values(11));
      }
      pair(korv::fixed_text(a.Label, 6), a, x, R, I, a.Mag);
    }
    out.put("}");
    Close_Output(unit, name, out.ios);
    ++written_files;
  }
  return written_files;
}

std::string Domain_Type_Symbol(const std::string& typ) {
  // The final digit decides: "MFE3" is a form factor and gives "Fe", while "MO" is too short for
  // one and stays the element "Mo".
  const std::string t(korv::trimmed(typ));
  // A magnetic form-factor name (MFE3, JMN2): its element; any other type
  // (a non-magnetic atom) its own element.
  const bool form = t.size() >= 3 && (t[0] == 'M' || t[0] == 'J') && std::isdigit(static_cast<unsigned char>(t.back()));
  return form ? Viewer_Magnetic_Element(t) : Viewer_Element(t);
}

}  // namespace refine
