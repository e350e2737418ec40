/*
 * Builds small crystal structures and atom lists in memory for tests, from literal cells, group
 * symbols and sites.
 */
#include "korv_test_structures.h"

#include "korv_text.h"

namespace korv::test {

Test_Structure make_structure(const char* group, Vec3f len, Vec3f ang,
                              const std::vector<std::pair<std::string, Vec3f>>& sites) {
  Test_Structure s;
  set_crystal_cell(len, ang, s.cell);
  Set_SpaceGroup(group, s.spg);
  // The list gets its size before the loop, which only fills slots and never adds one.
  Allocate_Atom_List(static_cast<int>(sites.size()), s.atoms);
  for (size_t n = 0; n < sites.size(); ++n) {
    // Atoms count from 1 and sites from 0: sites[0] fills atom 1.
    Atom_Type& a = s.atoms.atom(static_cast<int>(n) + 1);
    set_text(a.label, sites[n].first);
    a.x = sites[n].second;
  }
  return s;
}

Test_Structure zirconia() {
  return make_structure("F m -3 m", Vec3f{{5.09f, 5.09f, 5.09f}}, Vec3f{{90.f, 90.f, 90.f}},
                        {{"Zr", Vec3f{{0.f, 0.f, 0.f}}}, {"O", Vec3f{{0.25f, 0.25f, 0.25f}}}});
}

Atom_List_Type make_atom_list(const std::vector<Atom_Type>& atoms) {
  Atom_List_Type l;
  l.natoms = static_cast<int>(atoms.size());
  l.atom = Array1<Atom_Type>(l.natoms);
  // The same shift of one: atom 3 takes atoms[2].
  for (int i = 1; i <= l.natoms; ++i) l.atom(i) = atoms[static_cast<size_t>(i - 1)];
  return l;
}

}  // namespace korv::test
