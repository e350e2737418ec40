#include <cmath>
#include <string>

#include "korv_geometry.h"
#include "korv_io_units.h"
#include "korv_math_3d.h"
#include "korv_text.h"
#include "refine_job_model.h"
#include "refine_rgb_molecules.h"
#include "refine_rigid_groups.h"

namespace refine {

int Rigid_Body_Cycle = 0;

void Molecules_To_Phase_Atoms(int phase) {
  constexpr double To_Deg = 57.29577951308232;
  constexpr int L7 = 7;
  // 1. Molecules of the phases before this one.
  int off = 0;
  for (int k = 1; k < phase && k <= Phase_Molecule_Count.size(); ++k) off += Phase_Molecule_Count(k);
  Molecule_Offset = Molecule_Position = off;
  if (phase < 1 || phase > Phase_Molecule_Count.size() || Phase_Molecule_Count(phase) <= 0) return;
  Size_Group_Molecules(off + Phase_Molecule_Count(phase));
  const korv::Cell_Type& cell = Job.Phases(phase).Cell;
  const bool listing = Rigid_Body_Cycle == 1 && korv::io::unit_connected(L7);
  auto nint = [](float v) { return static_cast<int>(std::lround(v)); };
  // 2. Each molecule group, in atom order.
  for (int q = 1; q <= Phase_Molecule_Count(phase); ++q) {
    const int k = ++Molecule_Position;
    const int e = Molecule_First_Atom(k), n = Molecule_Atom_Count(k);
    Group_Molecule_Type& mol = Group_Molecules[static_cast<size_t>(k - 1)];
    // Records follow the molecule's atom count of this run.
    if (!Group_Molecule_Allocated(mol) || mol.AtName.size() != n) Allocate_Group_Molecule(mol, n);
    Split_Atom_Label(Job.Atoms(e).Label, Label_Letters(e), Group_Code(e));
    const auto& first = Job.Atoms(e).Values;
    mol.Name = korv::fixed_text("RGB_" + Label_Letters(e), 80);
    mol.Natoms = n;
    mol.Connectivity_Known = true;
    mol.Coor_Type = "Z";
    mol.Therm_Type = "ISO";
    mol.Centre = korv::Vec3f{{first(12), first(13), first(14)}};
    mol.Orient = korv::Vec3f{{static_cast<float>(first(8) * To_Deg), static_cast<float>(first(7) * To_Deg),
                              static_cast<float>(first(15) * To_Deg)}};
    mol.Euler = korv::Euler_Rotation_Matrix(first(8), first(7), first(15));
    for (int i = 1; i <= n; ++i) {
      const Refine_Atom_Type& a = Job.Atoms(e + i - 1);
      mol.AtName(i) = korv::fixed_text(a.Label, 6);
      mol.AtSymb(i) = korv::fixed_text(a.Typ, 4);
      mol.I_Coor(1, i) = a.Values(9);
      mol.I_Coor(2, i) = static_cast<float>(a.Values(10) * To_Deg);
      mol.I_Coor(3, i) = static_cast<float>(a.Values(11) * To_Deg);
      mol.Biso(i) = a.Values(4);
      mol.Occ(i) = a.Values(5);
      mol.Conn(1, i) = nint(a.Values(6));
      mol.Conn(2, i) = nint(a.Values(7));
      mol.Conn(3, i) = nint(a.Values(8));
    }
    // 5-12. Work copy: Z-matrix -> Cartesian -> fractional.
    Group_Molecule_Type w = mol;
    if (listing) Write_Group_Molecule(w, L7);
    Group_Zmatrix_to_Cartesian(w);
    if (listing) Write_Group_Molecule(w, L7);
    for (int i = 1; i <= n; ++i) {
      const int m = e + i - 1;
      const korv::Vec3f v{{w.I_Coor(1, i), w.I_Coor(2, i), w.I_Coor(3, i)}};
      for (int r = 1; r <= 3; ++r)
        Group_Atom_Cartesian(r, m) = w.Euler(r, 1) * v(1) + w.Euler(r, 2) * v(2) + w.Euler(r, 3) * v(3);
      korv::get_spheric_coord_sp(v, Group_Atom_Spherical(1, m), Group_Atom_Spherical(2, m),
                                 Group_Atom_Spherical(3, m));
    }
    Group_Cartesian_to_Fractional(w, cell);
    for (int i = 1; i <= n; ++i)
      for (int r = 1; r <= 3; ++r) Job.Atoms(e + i - 1).Values(r) = w.I_Coor(r, i);
    if (listing) Write_Group_Molecule(w, L7);
  }
}

}  // namespace refine
