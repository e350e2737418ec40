// lattiview_atoms: atom records with their equivalent positions, and the
// scene's atom list.
#pragma once

#include <string>
#include <vector>

#include "lattiview_scene.h"

namespace lattiview {

// Fills a record: position reduced into the cell (unchanged in molecule
// mode), then its equivalent positions.
void Set_Scene_Atom(const Scene& s, std::string_view label, std::string_view symbol, const Vec3f& position,
                    float aux, float radius, const Colour& colour, Scene_Atom_Type& atom);
// The distinct images of the stored position under the group's operators,
// reduced into [0, 1): n is the orbit length (the Wyckoff multiplicity of
// the site in the conventional cell).  Images are compared with their
// differences reduced into [-1/2, 1/2), so images across a cell face merge.
// The operators of the magnetic block (with its lattice's centrings) add
// their images too.
void Update_Atom_Positions(const Scene& s, Scene_Atom_Type& atom);
// Every atom's images again (the group or the magnetic operators changed).
void Update_All_Atom_Positions(Scene& s);

void Add_Scene_Atom(Scene& s, std::string_view label, std::string_view symbol, const Vec3f& position, float aux,
                    float radius, bool hidden, const Colour* colour = nullptr);
struct Atom_Changes {
  const std::string* label = nullptr;
  const std::string* symbol = nullptr;
  const Vec3f* position = nullptr;
  const float* aux = nullptr;
  const float* radius = nullptr;
  const bool* hidden = nullptr;
  const Colour* colour = nullptr;
  bool use_table_colour = false;
};
void Modify_Scene_Atom(Scene& s, int n, const Atom_Changes& change);
void Delete_Scene_Atom(Scene& s, int n);
void Clear_Scene_Atoms(Scene& s);
void Set_All_Atoms_NoDisplay(Scene& s, bool flag);
void Set_Hydrogen_NoDisplay(Scene& s, bool flag);
// The 13-character entries of the atom list box, "-New atom-" last.
std::vector<std::string> Get_Atom_Names(const Scene& s);
// The n-th atom, or the placeholder record for an n beyond the list.
Scene_Atom_Type Get_Scene_Atom(const Scene& s, int n);
std::vector<const Scene_Atom_Type*> Collect_Atoms_By_Label(const Scene& s, std::string_view label);
std::vector<const Scene_Atom_Type*> Collect_Atoms_By_Symbol(const Scene& s, std::string_view symbol);
// Appends one ATOM line per atom.
void Write_Atom_Lines(const Scene& s, std::string& out);

// Fixed-width numbers of the writers: w characters, d decimals; a value that
// fills them or is too wide is written whole after a blank, so that it reads
// back apart from the field before.
std::string fmt_real(double v, int w, int d);
std::string fmt_int(int v, int w);
// A 10-character name field; a name that fills it gets a blank after it, so
// that it does not run into the next field.
std::string Label_Field(std::string_view label);

}  // namespace lattiview
