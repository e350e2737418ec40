// Shared by the point routines of the pattern kinds (not part of the module
// header): the kind table of the refined parameters and the end of a point.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "refine_job_model.h"
#include "refine_reflections.h"
#include "refine_run_arrays.h"

#include "refine_profile_points.h"

namespace refine {

// Classes of the derivative chain of calculation modes 1 and 5.
enum class Mode1_Class : std::uint8_t { Intensity, Width, Cell, Mixing, Position, Axial_S, Axial_D, Asym1, Asym2, Count };

// Kinds of parameters 1..n of every phase of the pattern last resolved.
struct Profile_Kind_Table {
  int n = 0, nph = 0;
  std::vector<Param_Kind> kind;  // (phase - 1) * n + (j - 1)
  std::vector<Mode1_Class> mode1;  // same layout
  std::vector<int> nz;           // work: parameters with a derivative at the point
  // Block of the normal matrix: rows of DERIV and of w DERIV, rows filled.
  std::vector<double> block_d, block_g;
  int block_rows = 0, block_fill = 0;
  void reset(int n_par, int phases) {
    n = n_par;
    nph = phases;
    const size_t np = static_cast<size_t>(n_par > 0 ? n_par : 0);
    const size_t size = np * static_cast<size_t>(phases > 1 ? phases : 1);
    kind.assign(size, Param_Kind::Intensity);
    mode1.assign(size, Mode1_Class::Intensity);
    nz.assign(np, 0);
    block_rows = Profile_Cycle.Block_Rows > 0 ? Profile_Cycle.Block_Rows : 0;
    block_d.assign(np * static_cast<size_t>(block_rows), 0.0);
    block_g.assign(np * static_cast<size_t>(block_rows), 0.0);
    block_fill = 0;
  }
  void set_mode1(int p, int num, Mode1_Class k) {
    if (num >= 1 && num <= n && p >= 1 && p <= nph) mode1[static_cast<size_t>(p - 1) * n + (num - 1)] = k;
  }
  void set(int p, int num, Param_Kind k) {
    if (num >= 1 && num <= n && p >= 1 && p <= nph) kind[static_cast<size_t>(p - 1) * n + (num - 1)] = k;
  }
};
extern Profile_Kind_Table Profile_Kinds;

// Kinds of the five own parameters (slots s .. s+4 of the phase, s = ICOD)
// of every selected reflection of pattern t; five(p) gives them for phase p.
template <class Five>
void Set_Selected_Reflection_Kinds(int t, Five five) {
  Run_Arrays_Type& ra = Run_Arrays;
  const Refine_Pattern_Type& pat = Job.Patterns(t);
  int nref = 0;
  for (int p = 1; p <= Profile_Kinds.nph; ++p) nref += pat.Phase(p).Phase_Ref_Count;
  for (int u = 1; u <= nref; ++u) {
    const int s = ra.SPEC_REF(u, t) ? ra.ICOD(u, t) : 0;
    if (s <= 0 || s + 4 > N_Phase_Params) continue;
    const int p = Unpack_Reflection_Code(ra.IREFS(u, t)).phase;
    if (p < 1 || p > Profile_Kinds.nph) continue;
    const korv::Array1<int>& nr = pat.Phase(p).Params.Numbers;
    const std::array<Param_Kind, 5> k = five(p);
    for (int i = 0; i < 5; ++i) Profile_Kinds.set(p, nr(s + i), k[static_cast<size_t>(i)]);
  }
}

// Background kinds of the pattern slots of t.
void Set_Background_Kinds(int t);

// The end of point j (abscissa x) of pattern t with peak sum y: background
// derivatives, the Jacobian row, YC and, for a refinement, the point's
// chi-square and normal-equation terms.
void Finish_Point(int j, int t, float x, float y, bool derivs);

}  // namespace refine
