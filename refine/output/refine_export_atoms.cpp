// Atom-coordinates file of a phase (.atm): the atoms expanded by the
// phase's symmetry, as the Fourier-map programs read them.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <string>
#include <vector>

#include "korv_crystallographic_symmetry.h"
#include "korv_io_line_writer.h"
#include "korv_math_general.h"
#include "korv_io_units.h"
#include "korv_text.h"
#include "refine_codewords.h"
#include "refine_exports.h"
#include "refine_file_codes.h"
#include "refine_output_internal.h"
#include "refine_output_names.h"

namespace refine {

namespace io = korv::io;
using namespace output_detail;

namespace {

constexpr int Unit_Atm = 22;

// Brings each coordinate into [0, 1).
korv::Vec3f into_cell(korv::Vec3f x) {
  for (int i = 1; i <= 3; ++i) {
    x(i) -= std::floor(x(i));
    if (x(i) >= 0.99999f) x(i) -= 1.0f;
    if (x(i) < 0.0f) x(i) += 1.0f;
  }
  return x;
}

// An operator image brought into the cell: 1 added while a coordinate is
// negative, then subtracted while it is 0.99999 or more (a coordinate just
// below 1 comes out just below 0).
korv::Vec3f image_into_cell(korv::Vec3f x) {
  for (int i = 1; i <= 3; ++i) {
    while (x(i) < 0.0f) x(i) += 1.0f;
    while (x(i) >= 0.99999f) x(i) -= 1.0f;
  }
  return x;
}

// The operators the file applies: the group's list without centring
// translations, both halves of it when the centre of symmetry lies off the
// origin (the list then holds the acentric half first).
int Listed_Operator_Count(const korv::Space_Group_Type& g) {
  const int n = g.Centric_Code == 0 ? 2 * g.Num_Ops : g.Num_Ops;
  return std::max(1, std::min(n, g.SymOp.size()));
}

bool same_site(const korv::Vec3f& a, const korv::Vec3f& b) {
  for (int i = 1; i <= 3; ++i)
    if (std::fabs(a(i) - b(i)) > 0.0002f) return false;
  return true;
}

bool present(const std::vector<korv::Vec3f>& list, const korv::Vec3f& x) {
  return std::any_of(list.begin(), list.end(), [&](const korv::Vec3f& y) { return same_site(x, y); });
}

// Magnetic matrix entry of operator n in set m: rotation-table position
// with its sign (the kernel's tables); m = 0 the identity, 0 the zero matrix.
korv::Mat3f moment_matrix(const Pcr_Magnetic_Symmetry_Type& ms, int n, int m) {
  korv::Mat3f M{};
  if (m == 0) {
    for (int i = 1; i <= 3; ++i) M(i, i) = 1.0f;
    return M;
  }
  const size_t at = 8 * static_cast<size_t>(n - 1) + static_cast<size_t>(m - 1);
  const int idx = at < ms.Mag_Rot_Index.size() ? ms.Mag_Rot_Index[at] : 0;
  const korv::Rot_Table_Entry* e = korv::rot_table_entry(idx, std::abs(idx) > 24);
  if (e == nullptr) return M;
  for (int i = 1; i <= 3; ++i)
    for (int j = 1; j <= 3; ++j) M(i, j) = static_cast<float>(e->Rot(i, j));
  return M;
}

// The operator, or its product with the inversion (sgn -1).
korv::Sym_Oper_Type signed_op(const korv::Sym_Oper_Type& op, int sgn) {
  korv::Sym_Oper_Type o = op;
  for (int r = 1; r <= 3; ++r) {
    for (int c = 1; c <= 3; ++c) o.Rotation(r, c) *= sgn;
    o.Translation(r) *= static_cast<float>(sgn);
  }
  return o;
}

korv::Vec3f times(const korv::Mat3f& M, const korv::Vec3f& v) {
  korv::Vec3f r{};
  for (int i = 1; i <= 3; ++i) r(i) = M(i, 1) * v(1) + M(i, 2) * v(2) + M(i, 3) * v(3);
  return r;
}

// Cartesian vector to components along the unit vectors of a, b, c.
korv::Vec3f crystal_units(const korv::Cell_Type& cell, const korv::Vec3f& v) {
  korv::Vec3f r = times(cell.Orth_Cr_cel, v);
  for (int i = 1; i <= 3; ++i) r(i) *= cell.cell_len(i);
  return r;
}

// The codeword of atom slot c as the control file writes it: while the run
// holds the codes decoded (parameter number and multiplier m), s (10 n + |m|)
// with s the sign of m, and 0 for a slot without parameter.
float codeword(const Refine_Atom_Type& a, int c) {
  if (!Job.Options.Codes_Decoded) return a.Codes(c);
  const int n = a.Numbers(c);
  return n == 0 ? 0.0f : Join_Codeword(std::abs(n), a.Codes(c));
}

void head_lines(io::Line_Writer& out, const Refine_Phase_Type& ph, int ph_no) {
  std::string l = "TITLE  Atom coordinates of phase no:";
  Append_I(l, ph_no, 3);
  out.put(l);
  l = "CELL ";
  for (int i = 1; i <= 3; ++i) Append_F(l, ph.Cell.cell_len(i), 11, 6);
  for (int i = 1; i <= 3; ++i) Append_F(l, ph.Cell.cell_ang(i), 11, 6);
  out.put(l);
  out.put("SPGR " + korv::fixed_text(ph.Space_Group_Symbol, 20));
}

}  // namespace

namespace output_detail {

// The centring translations of the lattice of the phase's symbol (its first
// letter), the null vector first; the group's own when the symbol gives none.
korv::Array2<float> Symbol_Centrings(const Refine_Phase_Type& ph) {
  const korv::Space_Group_Type& g = ph.SpG;
  korv::init_err_symm();
  korv::latsym(korv::trimmed(ph.Space_Group_Symbol));
  const bool read = !korv::Symm_Error_Flag && korv::Current_Num_Lat >= 1;
  const int nlat = read ? korv::Current_Num_Lat : std::max(1, std::min(g.Num_Latt, g.Latt_trans.cols()));
  korv::Array2<float> t(3, nlat, 0.0f);
  for (int l = 2; l <= nlat; ++l)
    for (int i = 1; i <= 3; ++i) t(i, l) = read ? korv::Current_Latt_Vectors(i, l) : g.Latt_trans(i, l);
  korv::init_err_symm();
  return t;
}

char Symbol_Lattice_Letter(const Refine_Phase_Type& ph) {
  const std::string_view own = korv::trimmed(ph.SpG.Lattice_Letter);
  korv::init_err_symm();
  korv::latsym(korv::trimmed(ph.Space_Group_Symbol));
  const std::string_view read = korv::trimmed(korv::Current_Lattice_Letter);
  const bool ok = !korv::Symm_Error_Flag && !read.empty();
  korv::init_err_symm();
  const char c = ok ? read[0] : own.empty() ? 'P' : own[0];
  return static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
}

}  // namespace output_detail

void Write_Magnetic_Atom_Coordinates(int ph_no, int offset) {
  if (ph_no < 1 || ph_no > Job.Phases.size()) return;
  const Refine_Phase_Type& ph = Job.Phases(ph_no);
  const int J = std::abs(ph.Jbt);
  const std::string name = Output_File_Name(Control_File_Code, 0, ph_no, ".atm", 1);
  if (!Open_Output_Or_Stop(Unit_Atm, name)) return;
  io::Line_Writer out{Unit_Atm};
  head_lines(out, ph, ph_no);
  int n = std::abs(ph.Nvk);
  if (ph.Nvk_Sign_Flag == "Y") n /= 2;
  n = std::min(n, Max_Kvectors);
  out.put("JBTV " + std::string("  1"));
  std::string l = "VECK ";
  auto kline = [&](int j, const korv::Vec3f& k) {
    std::string s = "Vk_" + std::to_string(j) + " ";
    for (int i = 1; i <= 3; ++i) Append_F(s, k(i), 9, 5);
    return s;
  };
  auto kv = [&](int v) {
    return v >= 1 && v <= Max_Kvectors ? korv::Vec3f{{ph.Kvec_Values(v, 1), ph.Kvec_Values(v, 2), ph.Kvec_Values(v, 3)}}
                                       : korv::Vec3f{};
  };
  const bool cone_axial = J == 5 && ph.Hel == 0;
  Append_I(l, cone_axial ? n + 1 : n, 3);
  out.put(l);
  if (cone_axial) {
    out.put(kline(1, korv::Vec3f{}));
    out.put(kline(2, kv(1)));
  } else {
    for (int j = 1; j <= n; ++j) {
      const bool dep = ph.Modulation_K_Flag(j) != 0, mag = ph.Magnetic_K_Flag(j) != 0;
      out.put(kline(j, kv(j)) + "   " +
              (dep && mag ? "DEP MAG         " : dep ? "  DEP           " : mag ? "  MAG           " : " MAG            "));
    }
  }
  // Operators: the phase's listed ones; with Cen 2 the group built again
  // from the operator texts and -x,-y,-z as generators, with the centring
  // translations of the symbol's lattice (a group built from generators
  // takes its lattice from them).  Each operator of the new group takes
  // over the magnetic entries of the listed operator it comes from (the
  // same rotation, or its negative, and the same translation, or its
  // negative, modulo the lattice), and the new group then replaces the
  // phase's one, its entries stored with it, for the writers that follow.
  // A group that cannot be built again leaves the listed operators, their
  // inversion images and their centring copies.
  Refine_Phase_Type& phm = Job.Phases(ph_no);
  const korv::Space_Group_Type& g = ph.SpG;
  Pcr_Magnetic_Symmetry_Type& ms = phm.Pcr.Magnetic_Symmetry;
  const int nlisted = Listed_Operator_Count(g);
  const korv::Array2<float> centring = Symbol_Centrings(ph);
  const int nlat = centring.cols();
  struct Image_Op {
    korv::Sym_Oper_Type op;
    int src = 0;  // listed operator giving the magnetic entries (0: none)
  };
  std::vector<Image_Op> ops;
  if (g.SymOp.size() >= 1) {
    bool rebuilt = false;
    if (ph.Cen == 2) {
      const int ngen = nlisted + 1 + (nlat - 1);
      korv::Array1<std::string> texts(ngen);
      auto op_text = [](const korv::Mat3i& R, const korv::Vec3f& t) {
        char buf[64];
        const int len = korv::symsymbi_chars(R, t, buf, static_cast<int>(sizeof buf));
        return std::string(buf, static_cast<size_t>(std::max(0, len)));
      };
      for (int i = 1; i <= nlisted; ++i) texts(i) = op_text(g.SymOp(i).Rotation, g.SymOp(i).Translation);
      texts(nlisted + 1) = "-x,-y,-z";
      korv::Mat3i unit{};
      for (int i = 1; i <= 3; ++i) unit(i, i) = 1;
      for (int l = 2; l <= nlat; ++l)
        texts(nlisted + l) = op_text(unit, korv::Vec3f{{centring(1, l), centring(2, l), centring(3, l)}});
      korv::Space_Group_Type G;
      korv::init_err_symm();
      korv::Set_SpaceGroup(std::string(korv::trimmed(ph.Space_Group_Symbol)), G, &texts, ngen, "GEN");
      if (!korv::Symm_Error_Flag && G.Multiplicity >= 1 && G.SymOp.size() >= G.Multiplicity) {
        rebuilt = true;
        for (int j = 1; j <= G.Multiplicity; ++j) {
          const korv::Sym_Oper_Type& o = G.SymOp(j);
          int src = 0;
          for (int i = 1; i <= nlisted && src == 0; ++i)
            for (const int sgn : {1, -1})
              if (src == 0 && korv::equiv_symop(o, signed_op(g.SymOp(i), sgn), G)) src = i;
          ops.push_back({o, src});
        }
        // The entries of the new group's operators, in its order.
        std::vector<int> rot_index(8 * static_cast<size_t>(G.Multiplicity), 0);
        std::vector<float> mag_phase(8 * static_cast<size_t>(G.Multiplicity), 0.0f);
        for (size_t j = 0; j < ops.size(); ++j) {
          if (ops[j].src == 0) continue;
          for (size_t m = 0; m < 8; ++m) {
            const size_t from = 8 * static_cast<size_t>(ops[j].src - 1) + m;
            if (from < ms.Mag_Rot_Index.size()) rot_index[8 * j + m] = ms.Mag_Rot_Index[from];
            if (from < ms.Mag_Phase.size()) mag_phase[8 * j + m] = ms.Mag_Phase[from];
          }
        }
        phm.SpG = std::move(G);
        ms.Mag_Rot_Index = std::move(rot_index);
        ms.Mag_Phase = std::move(mag_phase);
        for (size_t j = 0; j < ops.size(); ++j) ops[j].src = ops[j].src != 0 ? static_cast<int>(j) + 1 : 0;
      }
    }
    if (!rebuilt) {
      const int copies = ph.Cen == 2 ? nlat : 1, signs = ph.Cen == 2 ? 2 : 1;
      for (int lat = 1; lat <= copies; ++lat)
        for (int sg = 1; sg <= signs; ++sg)
          for (int i = 1; i <= nlisted; ++i) {
            Image_Op io_{signed_op(g.SymOp(i), sg == 1 ? 1 : -1), i};
            for (int r = 1; r <= 3; ++r) io_.op.Translation(r) += centring(r, lat);
            ops.push_back(io_);
          }
    }
  }
  if (J == 5 && ops.size() > 1) ops.resize(1);
  const int nops = std::max(1, static_cast<int>(ops.size()));
  const int nat = std::clamp(ph.Nat, 0, std::max(0, Job.Atoms.size() - offset));
  std::vector<korv::Vec3f> pos;
  pos.reserve(static_cast<size_t>(nops));
  // The cone axis of the first atom serves every atom.
  const float ax_a = nat > 0 ? Job.Atoms(offset + 1).Values(9) : 0.0f;
  const float ax_t = nat > 0 ? Job.Atoms(offset + 1).Values(10) : 0.0f;
  for (int ja = offset + 1; ja <= offset + nat; ++ja) {
    const Refine_Atom_Type& a = Job.Atoms(ja);
    if ((J == 10 || J == 15) && std::abs(ph.Jdi) == 1 && a.N_t != 1 && a.N_t != 3) continue;
    const korv::Vec3f x{{a.Values(1), a.Values(2), a.Values(3)}};
    korv::Vec3f R{{a.Values(6), a.Values(7), a.Values(8)}}, I{{a.Values(9), a.Values(10), a.Values(11)}}, F{};
    float phi_h = 0.0f;
    if (J == 5) {
      // Cone: m = Rx, psi = Ry, phase Rz; axis azimuth alpha and polar theta.
      const float m = a.Values(6), psi = a.Values(7);
      phi_h = a.Values(8);
      const float ca = korv::cosd_sp(ax_a), sa = korv::sind_sp(ax_a), ct = korv::cosd_sp(ax_t), st = korv::sind_sp(ax_t);
      const korv::Vec3f e1{{ca * ct, sa * ct, -st}}, e2{{-sa, ca, 0.0f}}, e3{{ca * st, sa * st, ct}};
      auto along = [&](const korv::Vec3f& e, float f) { return crystal_units(ph.Cell, korv::Vec3f{{f * e(1), f * e(2), f * e(3)}}); };
      R = along(e1, m * korv::sind_sp(psi));
      I = along(e2, m * korv::sind_sp(psi));
      F = along(e3, m * korv::cosd_sp(psi));
    } else if (ph.Jbt == -1 || ph.Jbt == -10 || ph.Jbt == -15) {
      auto sph = [&](float rho, float A, float B) {
        const float sb = korv::sind_sp(B);
        return crystal_units(ph.Cell, korv::Vec3f{{rho * sb * korv::cosd_sp(A), rho * sb * korv::sind_sp(A), rho * korv::cosd_sp(B)}});
      };
      R = sph(a.Values(6), a.Values(7), a.Values(8));
      I = sph(a.Values(9), a.Values(10), a.Values(11));
    }
    int v = a.Vek > 0 ? a.Vek : 1;
    if (a.Vek < 0) v = std::abs(a.Vek) + (ph.Nvk_Sign_Flag == "Y" ? std::abs(ph.Nvk) / 2 : 1);
    const korv::Vec3f k = kv(v);
    pos.clear();
    for (int j = 1; j <= nops; ++j) {
      const int src = ops.empty() ? 0 : ops[static_cast<size_t>(j - 1)].src;
      korv::Vec3f p = x;
      if (J != 5 && !ops.empty()) {
        const korv::Sym_Oper_Type& op = ops[static_cast<size_t>(j - 1)].op;
        for (int r = 1; r <= 3; ++r) {
          float sum = op.Translation(r);
          for (int c = 1; c <= 3; ++c) sum += static_cast<float>(op.Rotation(r, c)) * x(c);
          p(r) = sum;
        }
      }
      const korv::Vec3f q = image_into_cell(p);
      korv::Vec3f t{};
      for (int i = 1; i <= 3; ++i) t(i) = std::round(q(i) - p(i));
      if (j > 1 && present(pos, q)) continue;
      pos.push_back(q);
      float P = (n > 0 ? k(1) * t(1) + k(2) * t(2) + k(3) * t(3) : 0.0f) + a.Values(12);
      korv::Vec3f Rp = R, Ip = I;
      if (J == 5) {
        // The cone's own phase less k.r of the position written (in the cell).
        P += phi_h - (k(1) * q(1) + k(2) * q(2) + k(3) * q(3));
      } else {
        const korv::Mat3f M = src == 0 && a.Mag != 0 ? korv::Mat3f{} : moment_matrix(ms, std::max(src, 1), a.Mag);
        Rp = times(M, R);
        Ip = times(M, I);
        if (a.Mag != 0 && src != 0) {
          const size_t at = 8 * static_cast<size_t>(src - 1) + static_cast<size_t>(a.Mag - 1);
          if (at < ms.Mag_Phase.size()) P += ms.Mag_Phase[at];
        }
      }
      // The label in its six columns, as in a magnetic atom of the control file.
      const std::string nm = korv::fixed_text(a.Label, 6);
      if (ph.Jdi == -1) {
        std::string atom = "ATOM " + nm + " ";
        for (int i = 1; i <= 3; ++i) Append_F(atom, q(i), 9, 5);
        Append_F(atom, a.Values(4), 9, 5);
        Append_F(atom, 1.0f, 9, 5);
        atom += "     " + std::string(korv::trimmed(a.Typ));
        auto mk = [&](int vec, const korv::Vec3f& r, const korv::Vec3f& im, float ph_) {
          std::string m = "MK_P ";
          Append_I(m, vec, 3);
          m += " ";
          for (int i = 1; i <= 3; ++i) Append_F(m, r(i), 9, 3);
          for (int i = 1; i <= 3; ++i) Append_F(m, im(i), 9, 3);
          Append_F(m, ph_, 9, 5);
          out.put(m);
        };
        if (J == 5) {
          out.put(atom);
          if (ph.Hel == 0) {
            mk(1, F, korv::Vec3f{}, 0.0f);
            mk(2, Rp, Ip, P);
          } else {
            mk(std::max(1, std::abs(a.Vek)), Rp, Ip, P);
          }
        } else {
          if (std::abs(a.Vek) < 2) out.put(atom);
          mk(std::max(1, std::abs(a.Vek)), Rp, Ip, P);
        }
        continue;
      }
      // The four lines of a magnetic atom of the control file.
      std::string l1 = nm + " " + korv::fixed_text(a.Typ, 4);
      Append_I(l1, a.Mag, 3);
      l1 += " ";
      Append_I(l1, a.Vek, 2);
      l1 += " ";
      for (int i = 1; i <= 3; ++i) Append_F(l1, q(i), 8, 5);
      Append_F(l1, a.Values(4), 8, 5);
      Append_F(l1, 1.0f, 8, 5);
      for (int i = 1; i <= 3; ++i) Append_F(l1, Rp(i), 8, 3);
      out.put(l1);
      std::string l2(16, ' ');
      for (int c = 1; c <= 8; ++c) Append_F(l2, codeword(a, c), 8, 2);
      out.put(l2);
      std::string l3;
      for (int i = 1; i <= 3; ++i) Append_F(l3, Ip(i), 8, 3);
      for (int i = 13; i <= 15; ++i) Append_F(l3, a.Values(i), 8, 3);
      Append_F(l3, P, 8, 5);
      out.put(l3);
      std::string l4;
      for (int c : {9, 10, 11, 13, 14, 15, 12}) Append_F(l4, codeword(a, c), 8, 2);
      out.put(l4);
    }
  }
  Close_Output(Unit_Atm, name, out.ios);
}

std::string Atom_Image_Name(const std::string& label, int i) {
  return std::string(korv::trimmed(korv::fixed_text(label, 6))) + "_" + std::to_string(i);
}

void Write_Atom_Coordinates_File(int ph_no, int offset) {
  if (ph_no < 1 || ph_no > Job.Phases.size()) return;
  const Refine_Phase_Type& ph = Job.Phases(ph_no);
  const int J = std::abs(ph.Jbt);
  const bool magnetic_form = J == 1 || J == 5 || J == 10 || (J == 15 && ph.Jdi != 2);
  const bool vector_section = J == 1 || J == 5 || J == 10 || J == 15;
  if (magnetic_form) {
    Write_Magnetic_Atom_Coordinates(ph_no, offset);
    return;
  }
  const std::string name = Output_File_Name(Control_File_Code, 0, ph_no, ".atm", 1);
  if (!Open_Output_Or_Stop(Unit_Atm, name)) return;
  io::Line_Writer out{Unit_Atm};
  std::string l = "TITLE  Atom coordinates of phase no:";
  Append_I(l, ph_no, 3);
  out.put(l);
  l = "CELL ";
  for (int i = 1; i <= 3; ++i) Append_F(l, ph.Cell.cell_len(i), 11, 6);
  for (int i = 1; i <= 3; ++i) Append_F(l, ph.Cell.cell_ang(i), 11, 6);
  out.put(l);
  out.put("SPGR " + korv::fixed_text(ph.Space_Group_Symbol, 20));
  if (vector_section) {
    int n = std::abs(ph.Nvk);
    if (ph.Nvk_Sign_Flag == "Y") n /= 2;
    n = std::min(n, Max_Kvectors);
    out.put("JBTV " + std::string("  1"));
    l = "VECK ";
    Append_I(l, n, 3);
    out.put(l);
    for (int j = 1; j <= n; ++j) {
      l = "Vk_" + std::to_string(j) + " ";
      for (int i = 1; i <= 3; ++i) Append_F(l, ph.Kvec_Values(j, i), 9, 5);
      const bool dep = ph.Modulation_K_Flag(j) != 0, mag = ph.Magnetic_K_Flag(j) != 0;
      l += "   ";
      l += dep && mag ? "DEP MAG         " : dep ? "  DEP           " : mag ? "  MAG           " : " MAG            ";
      out.put(l);
    }
  }
  const korv::Space_Group_Type& g = ph.SpG;
  const int nops = Listed_Operator_Count(g);
  const korv::Array2<float> centring = Symbol_Centrings(ph);
  const int nlat = centring.cols();
  const bool centred = nlat > 1;
  const bool complete = std::abs(ph.Jdi) == 2;
  const int nat = std::clamp(ph.Nat, 0, std::max(0, Job.Atoms.size() - offset));
  // Images of one atom: at most operators x inversion x centrings.
  std::vector<korv::Vec3f> pos;
  pos.reserve(static_cast<size_t>(nops) * 2 * static_cast<size_t>(nlat));
  for (int ja = offset + 1; ja <= offset + nat; ++ja) {
    const Refine_Atom_Type& a = Job.Atoms(ja);
    const korv::Vec3f x{{a.Values(1), a.Values(2), a.Values(3)}};
    pos.clear();
    int count = 0;
    auto put = [&](const korv::Vec3f& p) {
      ++count;
      if (ph.Jdi == -1) {
        // The atom line for the atoms of vectors 0 and 1; the others get
        // their moment line alone.
        if (std::abs(a.Vek) < 2) {
          std::string s = "ATOM " + korv::fixed_text(a.Label, 6) + " ";
          for (int i = 1; i <= 3; ++i) Append_F(s, p(i), 9, 5);
          Append_F(s, a.Values(4), 9, 5);
          Append_F(s, 1.0f, 9, 5);
          s += "     " + std::string(korv::trimmed(a.Typ));
          out.put(s);
        }
        // No magnetic moments in a non-magnetic phase: zero components.
        std::string m = "MK_P ";
        Append_I(m, std::max(1, std::abs(a.Vek)), 3);
        m += " ";
        for (int i = 0; i < 6; ++i) Append_F(m, 0.0f, 9, 3);
        Append_F(m, 0.0f, 9, 5);
        out.put(m);
      } else {
        std::string s = Atom_Image_Name(a.Label, count) + " ";
        for (int i = 1; i <= 3; ++i) Append_F(s, p(i), 8, 5);
        out.put(s);
      }
    };
    for (int j = 1; j <= (J == 5 ? 1 : nops); ++j) {
      korv::Vec3f p = x;
      if (J != 5) {
        const korv::Sym_Oper_Type& op = g.SymOp(j);
        for (int r = 1; r <= 3; ++r) {
          float s = op.Translation(r);
          for (int c = 1; c <= 3; ++c) s += static_cast<float>(op.Rotation(r, c)) * x(c);
          p(r) = s;
        }
      }
      p = image_into_cell(p);
      // Coinciding images are dropped in a primitive lattice only; in a
      // centred one each is written with its own number.
      if (j > 1 && !centred && present(pos, p)) continue;
      pos.push_back(p);
      put(p);
    }
    if (!complete) continue;
    if (ph.Cen == 2) {
      const size_t n0 = pos.size();
      for (size_t i = 0; i < n0; ++i) {
        korv::Vec3f q{{-pos[i](1), -pos[i](2), -pos[i](3)}};
        q = into_cell(q);
        if (present(pos, q)) continue;
        pos.push_back(q);
        put(q);
      }
    }
    if (centred) {
      const size_t n0 = pos.size();
      for (int t = 2; t <= nlat; ++t)
        for (size_t i = 0; i < n0; ++i) {
          korv::Vec3f q = pos[i];
          for (int c = 1; c <= 3; ++c) q(c) += centring(c, t);
          q = into_cell(q);
          if (present(pos, q)) continue;
          pos.push_back(q);
          put(q);
        }
    }
  }
  Close_Output(Unit_Atm, name, out.ios);
}

}  // namespace refine
