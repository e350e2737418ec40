// Symmetry block of a phase in the listing.
#include "refine_phase_symmetry_listing.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "korv_crystallographic_symmetry.h"
#include "korv_error_pair.h"
#include "korv_io_format.h"
#include "korv_io_units.h"
#include "korv_magnetic_symmetry_group_report.h"
#include "korv_text.h"
#include "refine_messages.h"
#include "refine_shell_state.h"

namespace refine {

namespace {

namespace io = korv::io;

bool magnetic_type(int jbt) {
  const int a = std::abs(jbt);
  return a == 1 || a == 5 || a == 10 || a == 15;
}

std::string field(std::string_view s, int n) { return korv::fixed_text(s, n); }

// Table entry (1..48 cubic, 1..24 hexagonal) of a signed rotation code, 0
// when the operator is not listed.
int entry_of(int code, bool hexagonal) {
  if (hexagonal) return code > 0 ? code - 24 : std::abs(code) - 12;
  return code < 0 ? std::abs(code) + 24 : code;
}

// Entry 1..72 of the magnetic and displacement texts of a matrix code.
int matrix_entry(int code, bool hexagonal) {
  const int a = std::abs(code);
  if (!hexagonal || a < 24) return code < 0 ? a + 24 : code;
  return 48 + (a - 24) + (code < 0 ? 12 : 0);
}

std::string matrix_text(int entry, bool displacement) {
  std::string_view t;
  if (entry >= 1 && entry <= 48) t = korv::Cubic_Rot_Table(entry).Mag_Text;
  else if (entry >= 49 && entry <= 72) t = korv::Hexa_Rot_Table(entry - 48).Mag_Text;
  std::string s = field(t, 19);
  if (displacement)
    for (char& c : s)
      if (c == 'M') c = 'D';
  return s;
}

void matrices(int unit, const Operator_Matrices* m, int n, bool hexagonal, bool displacement) {
  if (!m) return;
  for (int i = 1; i <= m->Count; ++i) {
    if (i > m->Code.extent(1) || n > m->Code.extent(2)) break;
    io::write_line(unit, "    " + io::fmt("(a,i2,a)", "  (", i, "): ") +
                             matrix_text(matrix_entry(m->Code(i, n), hexagonal), displacement) +
                             (displacement ? " DPhas: " : " MPhas: ") + io::fmt("(f12.4)", m->Phase(i, n)));
  }
}

// The basis-vector lines of operator n: per representation the real parts,
// then (imaginary) the imaginary parts; six vectors a line.
void basis_lines(int unit, const Basis_Vectors& b, int n, bool imaginary) {
  for (int r = 1; r <= b.N_Irreps; ++r) {
    for (int part = 0; part < (imaginary ? 2 : 1); ++part) {
      const std::vector<korv::Vec3f>& v = part == 0 ? b.Real : b.Imag;
      std::string line = std::string(" ") + (part == 0 ? "  Basis Vectors (Real) : " : "  Basis Vectors (Imag) : ");
      for (int k = 1; k <= b.N_Bas; ++k) {
        const std::size_t i = static_cast<std::size_t>(((n - 1) * b.N_Irreps + (r - 1)) * b.N_Bas + (k - 1));
        const korv::Vec3f x = i < v.size() ? v[i] : korv::Vec3f{};
        if (k > 1 && (k - 1) % 6 == 0) {
          io::write_line(unit, line);
          line = std::string(26, ' ');
        }
        line += "(" + io::fmt("(3f8.4)", x(1), x(2), x(3)) + ") ";
      }
      io::write_line(unit, line);
    }
  }
}

const char* Column_Header = "  No.  IT   Symmetry symbol    Rotation part     Associated Translation";

}  // namespace

int Rotation_Code(const korv::Mat3i& rotation, bool hexagonal) {
  korv::Error_Pair_Guard guard(korv::Symm_Error_Flag, korv::Symm_Error_Message);
  int isl = 0;
  korv::searchop(rotation, hexagonal ? 25 : 1, hexagonal ? 36 : 24, isl);
  return isl;
}

void Phase_Operator_Matrices(const Refine_Phase_Type& phase, Operator_Matrices& mag, Operator_Matrices& dep,
                             Basis_Vectors& basis) {
  constexpr int Max_Matrices = 8;  // matrices of one kind per operator, as the control file holds them
  const Pcr_Magnetic_Symmetry_Type& ms = phase.Pcr.Magnetic_Symmetry;
  const int nops = std::max(ms.N_Ops, 0);
  const bool basis_mode = phase.Isy == -2;
  auto fill = [&](Operator_Matrices& m, int count, const std::vector<int>& code, const std::vector<float>& ph) {
    m.Count = std::clamp(count, 0, Max_Matrices);
    m.Code = korv::Array2<int>(Max_Matrices, std::max(nops, 1), 0);
    m.Phase = korv::Array2<float>(Max_Matrices, std::max(nops, 1), 0.0f);
    for (int n = 1; n <= nops; ++n)
      for (int i = 1; i <= m.Count; ++i) {
        const size_t at = static_cast<size_t>(Max_Matrices * (n - 1) + (i - 1));
        if (at < code.size()) m.Code(i, n) = code[at];
        if (at < ph.size()) m.Phase(i, n) = ph[at];
      }
  };
  fill(mag, basis_mode ? 0 : std::max(ms.MagMat, 0), ms.Mag_Rot_Index, ms.Mag_Phase);
  fill(dep, phase.DepMat, ms.Dep_Rot_Index, ms.Dep_Phase);
  basis = Basis_Vectors{};
  if (!basis_mode) return;
  basis.N_Irreps = std::abs(ms.MagMat);
  basis.N_Bas = std::clamp(phase.N_Bas, 0, 12);
  // (3, N_Bas, representation, operator), as the vectors are listed
  auto vectors = [&](const std::vector<float>& v) {
    std::vector<korv::Vec3f> out(v.size() / 3);
    for (size_t i = 0; i < out.size(); ++i) out[i] = korv::Vec3f{{v[3 * i], v[3 * i + 1], v[3 * i + 2]}};
    return out;
  };
  basis.Real = vectors(ms.Bas_Real);
  basis.Imag = vectors(ms.Bas_Imag);
}

void Write_Phase_Symmetry(int ph, int unit, Job_Model_Type& job, const Operator_Matrices* mag,
                          const Operator_Matrices* dep, const Basis_Vectors* basis) {
  Refine_Phase_Type& phase = job.Phases(ph);
  const bool magnetic = magnetic_type(phase.Jbt);
  const bool displacive = std::abs(phase.Jbt) == 15;
  const bool basis_mode = phase.Isy == -2 && magnetic;
  const bool imaginary = basis_mode && phase.Ireps < 0;
  const korv::Space_Group_Type& g = phase.SpG;
  const std::string symbol(korv::trimmed(phase.Space_Group_Symbol));
  int nsym = phase.Nsym;
  if (phase.Isy == 0) {
    phase.Laue = korv::get_laue_num(g.Laue_Class);
    phase.Cen = g.Centric_Code > 0 ? g.Centric_Code : 1;
    io::write_line(unit, "");
    io::write_line(unit, " => Symmetry information on space group: " + symbol);
    if (g.Spg_Number == 0) {
      std::string msg = " Space Group Symbol " + symbol + " is illegal: reflections cannot be generated!";
      if (msg.size() > 132) msg.resize(132);
      Stop_Warning_Box(msg, 1);
      throw Run_Abort{std::string(korv::trimmed(msg)), 1};
    }
    {
      korv::Error_Pair_Guard guard(korv::Symm_Error_Flag, korv::Symm_Error_Message);
      korv::latsym(symbol);
    }
    const int lc = korv::Current_Lattice_Code;
    io::write_line(unit, io::fmt("(a,i4)", " -> The multiplicity of the general position is:", g.Multiplicity));
    io::write_line(unit, " -> The space group is " + field(g.Centre_Text, 25));
    io::write_line(unit, " -> Lattice type" + field(lc >= 1 && lc <= 8 ? korv::Bravais_Texts(lc) : "", 51));
    io::write_line(unit, " -> Reduced set of symmetry operators:");
    io::write_line(unit, "");
    io::write_line(unit, Column_Header);
    korv::Current_Hexagonal = g.Hexagonal;
    nsym = g.Num_Ops;
  } else if (phase.Isy == 2) {
    io::write_line(unit, "");
    io::write_line(unit, " => Symmetry operators read from file as a Shubnikov group");
    io::write_line(unit, "");
    for (const std::string& l : phase.Sym_Lines) io::write_line(unit, "      " + std::string(korv::trimmed(l)));
    io::write_line(unit, "      ");
    // A magnetic phase (|Jbt| 10) lists its group in full instead of the
    // operator table.
    if (std::abs(phase.Jbt) == 10) korv::write_magnetic_space_group(phase.Pcr.Magnetic_Group.Group, unit, true);
  } else {
    io::write_line(unit, "");
    io::write_line(unit, " => Symmetry operators read from file");
    io::write_line(unit, "");
    io::write_line(unit, io::fmt("(a,i3,a,i3)", "  => NUMSPG:", phase.Laue, " NMAGR:",
                                 phase.Isy == -2 ? phase.Ireps : (mag ? mag->Count : 0)));
    io::write_line(unit, "");
    io::write_line(unit, io::fmt("(a,i4)", " -> The multiplicity of the general position is:", phase.Nsym));
    io::write_line(unit, " -> The structure is treated as" +
                             korv::fixed_text(phase.Cen == 1 ? " non-centrosymmetric" : " centrosymmetric", 20));
    io::write_line(unit, "");
    io::write_line(unit, Column_Header);
    korv::Current_Hexagonal = phase.Laue >= 8 && phase.Laue <= 12;
  }
  if (!(phase.Isy == 2 && std::abs(phase.Jbt) == 10)) {
    const bool hex = korv::Current_Hexagonal;
    const int n_ops = std::min(nsym, g.SymOp.size());
    for (int n = 1; n <= n_ops; ++n) {
      const korv::Sym_Oper_Type& op = g.SymOp(n);
      const int code = Rotation_Code(op.Rotation, hex);
      const int e = entry_of(code, hex);
      if (code == 0 || e <= 0 || e > (hex ? 24 : 48)) continue;
      const korv::Rot_Table_Entry& t = hex ? korv::Hexa_Rot_Table(e) : korv::Cubic_Rot_Table(e);
      io::write_line(unit, io::fmt("(i4,a,i2,a)", n, ": (", e, ") ") + field(t.Symel, 14) + " --> " +
                               field(t.Op_Text, 14) + " + {" +
                               io::fmt("(3f8.4)", op.Translation(1), op.Translation(2), op.Translation(3)) + "}");
      if (basis_mode) {
        if (basis) basis_lines(unit, *basis, n, imaginary);
        continue;
      }
      if (displacive) matrices(unit, dep, n, hex, true);
      if (magnetic) matrices(unit, mag, n, hex, false);
    }
  }
  if (basis_mode) {
    io::write_line(unit, "");
    io::write_line(unit, " => Real(0)-Imaginary(1) indicators of basis functions coefficients");
    const bool hex = korv::Current_Hexagonal;
    const int nbas = std::clamp(phase.N_Bas, 0, 12);
    std::string line = "    ";
    for (int i = 1; i <= nbas; ++i) {
      line += "  C" + std::to_string(i) + ":" + std::to_string(phase.Real_Imag_Ind(i)) + (hex ? "  " : ",");
      if (i % 9 == 0 && i < nbas) {
        io::write_line(unit, line);
        line = "    ";
      }
    }
    io::write_line(unit, line);
  }
  const int c = nsym + 1;
  const float tr = c >= 1 && c <= phase.Time_Inv.size() ? phase.Time_Inv(c) : 0.0f;
  if (tr == -1.0f || tr == 1.0f) {
    io::write_line(unit, "");
    io::write_line(unit, tr < 0.0f ? " => The magnetic structure is non-centrosymmetric"
                                   : " => The magnetic structure is centrosymmetric");
    io::write_line(unit, "");
  }
}

}  // namespace refine
