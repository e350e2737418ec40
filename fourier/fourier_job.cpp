/*
 * Holds the program's shared job, resets a job to its starting state and adds atoms to 1-based
 * lists that grow when full.
 */
#include "fourier_job.h"

#include <algorithm>

#include "korv_chemical_tables.h"
#include "korv_os.h"

namespace fourier {

Fourier_Job Job;

void Init_Fourier_Job(Fourier_Job& job) {
  job = Fourier_Job{};
  korv::Allocate_Atom_List(Initial_Atoms, job.atoms);
  job.atoms.natoms = 0;
  // Maps larger than the machine's memory are refused, not swapped.
  if (const std::int64_t bytes = korv::os::physical_memory_bytes(); bytes > 0) job.max_map_bytes = bytes;
}

// The returned reference is good only until the list next grows, because growth replaces the
// storage.
korv::Atom_Type& Append_Atom(korv::Atom_List_Type& atoms) {
  int n = atoms.natoms + 1;
  if (n > atoms.atom.size()) {
    // Doubling keeps copying rare: a full list of 800 gets room for 1600, and an empty one starts
    // with Initial_Atoms.
    korv::Array1<korv::Atom_Type> grown(std::max(2 * atoms.atom.size(), Initial_Atoms));
    for (int i = 1; i <= atoms.natoms; ++i) grown(i) = atoms.atom(i);
    for (int i = atoms.natoms + 1; i <= grown.size(); ++i) korv::Init_Atom_Type(grown(i));
    atoms.atom = std::move(grown);
  }
  atoms.natoms = n;
  korv::Init_Atom_Type(atoms.atom(n));
  return atoms.atom(n);
}

korv::Atom_Type& Append_Read_Atom(korv::Atom_List_Type& atoms, const std::string& label, const korv::Vec3f& x,
                                  float occ) {
  korv::Atom_Type& a = Append_Atom(atoms);
  a.label = korv::fixed_text(label, 20);
  std::string chem = korv::blank_text(2);
  korv::Get_Chemical_Symbol(label, chem);
  a.chem_symbol = chem;
  a.active = true;
  a.x = x;
  a.occ = occ;
  return a;
}

}  // namespace fourier
