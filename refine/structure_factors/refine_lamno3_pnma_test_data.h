// LaMnO3 at 50 K (shared/data/real/lamno3/LaMnO3.cif) in Pnma for the
// magnetic structure-factor tests: the cell, the Mn3+ form factor and the
// operators of the group with the moment matrices of Pn'ma'.
#pragma once

#include <cmath>

#include "refine_job_model.h"

namespace refine::lamno3_pnma_test {

constexpr double A = 5.7327, B = 7.67381, C = 5.53544;
constexpr double P_mag = 0.26954200863838196;  // 10^-12 cm per Bohr magneton

// Mn3+ <j0> of International Tables C, Table 4.4.5.1 (Brown):
// A a B b C c D.
constexpr double Mn3_j0[7] = {0.4198, 14.2829, 0.6054, 5.4689, 0.9241, -0.0088, -0.9498};
inline double mn3_j0(double s2) {
  return Mn3_j0[0] * std::exp(-Mn3_j0[1] * s2) + Mn3_j0[2] * std::exp(-Mn3_j0[3] * s2) +
         Mn3_j0[4] * std::exp(-Mn3_j0[5] * s2) + Mn3_j0[6];
}
// (sin theta / lambda)^2 of the orthorhombic cell.
inline double stl2(const double h[3]) {
  return (h[0] * h[0] / (A * A) + h[1] * h[1] / (B * B) + h[2] * h[2] / (C * C)) / 4.0;
}

// Operators of Pnma (ITA No. 62) with the magnetic matrices of Pn'ma'
// (primed operators carry -det(R) R, unprimed det(R) R), as written in the
// control file's MSYM lines.
struct Op {
  int r[9];
  double t[3];
  int m[9];
};
inline constexpr Op Pnma_Ops[8] = {
    {{1, 0, 0, 0, 1, 0, 0, 0, 1}, {0, 0, 0}, {1, 0, 0, 0, 1, 0, 0, 0, 1}},
    {{-1, 0, 0, 0, -1, 0, 0, 0, 1}, {0.5, 0, 0.5}, {1, 0, 0, 0, 1, 0, 0, 0, -1}},
    {{-1, 0, 0, 0, 1, 0, 0, 0, -1}, {0, 0.5, 0}, {-1, 0, 0, 0, 1, 0, 0, 0, -1}},
    {{1, 0, 0, 0, -1, 0, 0, 0, -1}, {0.5, 0.5, 0.5}, {-1, 0, 0, 0, 1, 0, 0, 0, 1}},
    {{-1, 0, 0, 0, -1, 0, 0, 0, -1}, {0, 0, 0}, {1, 0, 0, 0, 1, 0, 0, 0, 1}},
    {{1, 0, 0, 0, 1, 0, 0, 0, -1}, {0.5, 0, 0.5}, {1, 0, 0, 0, 1, 0, 0, 0, -1}},
    {{1, 0, 0, 0, -1, 0, 0, 0, 1}, {0, 0.5, 0}, {-1, 0, 0, 0, 1, 0, 0, 0, -1}},
    {{-1, 0, 0, 0, 1, 0, 0, 0, 1}, {0.5, 0.5, 0.5}, {-1, 0, 0, 0, 1, 0, 0, 0, 1}},
};

// Pn'ma' as the magnetic space group of phase ph: all eight operators.
inline void Set_Pnma_Magnetic_Group(Refine_Phase_Type& ph) {
  auto& g = ph.Pcr.Magnetic_Group.Group;
  g.multiplicity = 8;
  g.ops = korv::Array1<korv::Sym_Oper_Type>(8);
  g.mag_ops = korv::Array1<korv::Magnetic_Oper_Type>(8);
  for (int o = 1; o <= 8; ++o) {
    for (int e = 0; e < 9; ++e) {
      g.ops(o).Rotation(e / 3 + 1, e % 3 + 1) = Pnma_Ops[o - 1].r[e];
      g.mag_ops(o).rotation(e / 3 + 1, e % 3 + 1) = Pnma_Ops[o - 1].m[e];
    }
    for (int i = 0; i < 3; ++i) g.ops(o).Translation(i + 1) = float(Pnma_Ops[o - 1].t[i]);
  }
}

}  // namespace refine::lamno3_pnma_test
