// korv_structure_factors: small builders for the module's tests (atoms,
// reflection lists, the structures and values captured from cctbx).
#pragma once

#include <array>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "korv_atoms.h"
#include "korv_reflections_utilities.h"
#include "korv_text.h"

namespace korv::sftest {

// Defaults are set first, so the fields not passed in are defined. The symbols are cut or padded
// to fixed widths: "Ca+2" just fills the four characters of scatt_symbol.
inline Atom_Type atom(const std::string& label, const std::string& chem, const std::string& scatt, Vec3f x,
                      float occ, float biso) {
  Atom_Type a;
  Init_Atom_Type(a);
  a.label = fixed_text(label, 20);
  a.chem_symbol = fixed_text(chem, 2);
  a.scatt_symbol = fixed_text(scatt, 4);
  a.x = x;
  a.occ = occ;
  a.biso = biso;
  return a;
}

inline Atom_List_Type atom_list(const std::vector<Atom_Type>& atoms) {
  Atom_List_Type l;
  Allocate_Atom_List(static_cast<int>(atoms.size()), l);
  // The vector counts from 0 and the atom list from 1, hence the shift.
  for (size_t i = 0; i < atoms.size(); ++i) l.atom(static_cast<int>(i) + 1) = atoms[i];
  return l;
}

// Each s is taken as given and not derived from h, so a test may pair any indices with any s. The
// multiplicity is fixed at 1.
inline Reflection_List_Type reflection_list(const std::vector<std::pair<Vec3i, float>>& hs) {
  Reflection_List_Type r;
  r.nref = static_cast<int>(hs.size());
  r.Ref = Array1<Reflection_Type>(r.nref);
  for (int i = 1; i <= r.nref; ++i) {
    r.Ref(i).h = hs[i - 1].first;
    r.Ref(i).s = hs[i - 1].second;
    r.Ref(i).mult = 1;
  }
  return r;
}

// One structure of cctbx_values.txt with its reference values.
struct Oracle_Structure {
  std::string name, group;
  float lambda = 0.0f;
  Atom_List_Type atoms;
  Reflection_List_Type refl;
  // Per reflection: X-rays, X-rays with f' and f'', neutrons (re, im).
  std::vector<std::array<double, 6>> f;
};

struct Oracle {
  std::vector<Oracle_Structure> structures;
  // Electron factors of Peng et al.: element -> (s, f) pairs.
  std::vector<std::pair<std::string, std::vector<std::pair<double, double>>>> electrons;
  // True once at least one structure was read; a file that cannot be opened, or one holding only
  // electron data, leaves it false.
  bool read = false;
};

// Reads blank-separated words. Keywords inside a record go into w and are dropped, so the order of
// the fields matters and their names are not checked.
inline Oracle read_oracle(const std::string& path) {
  Oracle o;
  std::ifstream in(path);
  if (!in) return o;
  std::string word;
  while (in >> word) {
    if (word == "structure") {
      Oracle_Structure s;
      std::string w;
      int n = 0;
      in >> s.name >> w;  // "group"
      // The group symbol contains blanks, as in "P 21 21 21", so it takes the rest of the line
      // instead of one word.
      std::getline(in, s.group);
      s.group = std::string(trimmed(adjustl(s.group)));
      in >> w >> s.lambda >> w >> n;
      std::vector<Atom_Type> atoms;
      for (int i = 0; i < n; ++i) {
        std::string label, chem, scatt;
        float x, y, z, occ, biso;
        int an;
        in >> label >> chem >> scatt >> x >> y >> z >> occ >> biso >> an;
        Atom_Type a = atom(label, chem, scatt, Vec3f{{x, y, z}}, occ, biso);
        // The six values are read for isotropic atoms too; skipping them would put the stream out
        // of step for the next atom.
        for (int k = 1; k <= 6; ++k) in >> a.u(k);
        if (an) {
          a.th_type = "aniso";
          a.u_type = "beta";
        }
        atoms.push_back(a);
      }
      s.atoms = atom_list(atoms);
      in >> w >> n;
      std::vector<std::pair<Vec3i, float>> hs;
      for (int i = 0; i < n; ++i) {
        Vec3i h{};
        float sv;
        std::array<double, 6> v{};
        in >> h(1) >> h(2) >> h(3) >> sv;
        for (auto& x : v) in >> x;
        hs.push_back({h, sv});
        s.f.push_back(v);
      }
      s.refl = reflection_list(hs);
      o.structures.push_back(std::move(s));
    } else if (word == "electron") {
      std::string el;
      int n = 0;
      in >> el >> n;
      std::vector<std::pair<double, double>> v(n);
      for (auto& p : v) in >> p.first >> p.second;
      o.electrons.push_back({el, v});
    }
  }
  o.read = !o.structures.empty();
  return o;
}

}  // namespace korv::sftest
