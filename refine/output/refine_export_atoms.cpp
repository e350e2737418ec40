// Atom-coordinates file of a phase (.atm): the atoms expanded by the
// phase's symmetry, as the Fourier-map programs read them.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "korv_io_line_writer.h"
#include "korv_io_units.h"
#include "korv_text.h"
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

bool same_site(const korv::Vec3f& a, const korv::Vec3f& b) {
  for (int i = 1; i <= 3; ++i)
    if (std::fabs(a(i) - b(i)) > 0.0002f) return false;
  return true;
}

bool present(const std::vector<korv::Vec3f>& list, const korv::Vec3f& x) {
  return std::any_of(list.begin(), list.end(), [&](const korv::Vec3f& y) { return same_site(x, y); });
}

}  // namespace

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
    // Images with their transformed moments belong to the magnetic exports.
    Neighbour("Write_Atom_Coordinates_File magnetic " + std::to_string(ph_no));
    return;
  }
  const std::string name = Output_File_Name(Control_File_Code, 0, ph_no, ".atm", 1);
  if (!Open_Output(Unit_Atm, name)) return;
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
  const int nops = std::max(1, std::min(g.Num_Ops, g.SymOp.size()));
  const int nlat = std::max(1, std::min(g.Num_Latt, g.Latt_trans.extent(2)));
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
        std::string s = "ATOM " + korv::fixed_text(a.Label, 6) + " ";
        for (int i = 1; i <= 3; ++i) Append_F(s, p(i), 9, 5);
        Append_F(s, a.Values(4), 9, 5);
        Append_F(s, 1.0f, 9, 5);
        s += "     " + std::string(korv::trimmed(a.Typ));
        out.put(s);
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
      p = into_cell(p);
      // Coinciding images are one site, whatever the lattice.
      if (j > 1 && present(pos, p)) continue;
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
          for (int c = 1; c <= 3; ++c) q(c) += g.Latt_trans(c, t);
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
