// lattiview_moments: the scene's magnetic symmetry (lattice, propagation
// vectors, operators and magnetic operators) and its moment sets: the orbit
// of each magnetic atom with the Fourier coefficient of every orbit atom.
#pragma once

#include <string>
#include <vector>

#include "lattiview_scene.h"

namespace lattiview {

void Set_Magnetic_Symmetry(Scene& s, std::string_view lattice, const std::vector<Vec3f>& kvectors,
                           const std::vector<std::string>& operators,
                           const std::vector<std::vector<std::string>>& magnetic_ops, int nmat);
void Clear_Magnetic_Symmetry(Scene& s);
void Add_K_Vector(Scene& s, const Vec3f& k);
void Delete_K_Vector(Scene& s, int n);
void Replace_K_Vector(Scene& s, int n, const Vec3f& k);

// The centring translations of a lattice letter (the first is 0, 0, 0).
std::vector<Vec3f> Lattice_Centrings(char letter);
// The phase (turns) of a magnetic operator text "u,v,w,phase".
float Magnetic_Operator_Phase(std::string_view text);

struct Moment_Set_Options {
  bool envelope = false;
  const Colour* envelope_colour = nullptr;
  bool envelope_edge = false;
  const Colour* edge_colour = nullptr;
  const float* edge_width = nullptr;
};
// Terms must name stored vectors and sets (the reader refuses others);
// a term that does not is left without orbit coefficients.
void Add_Moment_Set(Scene& s, std::string_view label, std::string_view species, const Vec3f& position,
                    std::vector<Moment_Term> terms, float scale, bool hidden, bool summed,
                    const Moment_Set_Options& options = {});
void Delete_Moment_Set(Scene& s, int n);
void Set_Moments_Hidden(Scene& s, bool flag);
void Clear_Moment_Sets(Scene& s);

// The moment (components along the cell axes) of term t on orbit atom o in
// the cell translated by n: Re(C exp(-2 pi i (k.n + phase))).
Vec3f Term_Moment(const Scene& s, const Moment_Term& t, int o, const korv::Vec3i& n);
// The moment of term t at orbit atom o a fraction `turns` of its period
// along: Re(C exp(-2 pi i (turns + phase))); the moment in cell n is the
// one at turns = k.n.
Vec3f Term_Moment_At(const Moment_Term& t, int o, float turns);

// Text of the magnetic block and the listing of every moment in the box.
void Write_Magnetic_Block(const Scene& s, std::string& out);
void List_Magnetic_Moments(Scene& s, std::string& out);

}  // namespace lattiview
