// Single-crystal intensities and flipping ratios in the least-squares
// cycle: the calculated value of each observation (scaled, extinction-
// corrected F^2 with its lambda/2 companion), its derivatives, clusters of
// overlapped observations summed, and the weighted contributions to the
// normal matrix RJAC and the vector VX.
#pragma once

#include "korv_arrays.h"
#include "refine_profile_reflections.h"  // Slot_Cell_A

namespace refine {

struct Anneal_Data;

// Slot of scale k (1..24) in the phase's per-pattern parameter table.
inline constexpr int Scale_Slot_Table[25] = {1,  1,  2,  3,  4,  5,  12, 20, 21, 22, 23, 24, 25,
                                             26, 27, 28, 29, 30, 31, 32, 33, 34, 36, 37, 38};
inline constexpr int Slot_Lambda_Half = 35;  // x-Lambda/2
inline constexpr int Slot_Chir_Frac = 39;    // Chir_frac


// The calculated F^2 of observation g of phase ph in pattern p (H = h + k,
// s2 = (sin theta/lambda)^2) by the kernel of the phase type; the magnetic
// part is kept in Mag_Int(g, p).  Flipping ratios of a crystal+magnetic
// phase (itypd 2) give the ratio of Struct_Factor_Form_Models (polarisations
// and nuclear-factor flag of the .int file).  A fundamental of a
// crystal+magnetic phase whose ICOD and IWW are both <= 0 has no nuclear
// part; its magnetic part (a phase without propagation vectors) is one
// kernel call or the first-chirality populations of its domain set, with
// no population derivatives.  A symmetry-mode magnetic phase (Jbt -6) or a
// phase of a magnetic space group (Isy 2) with a domain set sums the
// magnetic parts of its domains by population over the nuclear part of the
// last domain (population derivatives for Jbt -6 only).  Phase types
// without a kernel give the value
// FF(g, p) already holds.  With a domain set, Hkl 10 and in cycle 1
// (Current_Cycle) a line goes to the _mdom.hkl file (Mdom_Unit, headed by
// the set-up): (3f7.2) H, then (f10.4) the weighted magnetic total, every
// domain's value and, with chirality, every opposite-chirality value.
float SX_Struct_Factor(int p, int g, int ph, const korv::Vec3f& H, float s2);

// The intensities of a search over the observations first..top of phase ph
// in pattern p, by the value-only kernels of the simulation (the dispatch of
// SX_Struct_Factor without derivatives or domain listing):
// Begin_Search_Values builds their tables once per search, Search_Value
// gives the intensity of observation g at H (its magnetic part in
// Mag_Int(g, p)).  Monte_Carlo_Value is the same for the Monte Carlo
// search, whose magnetic phases take no domain set: a magnetic value
// (Jbt +-1, and +-10 at satellites) is the helical, basis-function or
// general kernel's, the two chiralities mixed by the chirality fraction for
// the general one; a main reflection of a crystal and magnetic phase adds
// the magnetic value at k = 0 (the basis-function kernel for Isy -2, else
// the general one) only when the phase has magnetic matrices, Isy is not 0
// and it has no propagation vector; a rigid-body phase (Jbt 4, -4) takes
// the refinement's kernel, set-up included.
void Begin_Search_Values(int p, int ph, int first, int top);
float Search_Value(int p, int g, int ph, const korv::Vec3f& H, float s2);
float Monte_Carlo_Value(int p, int g, int ph, const korv::Vec3f& H, float s2);

// The magnetic F^2 of observation g over the phase's magnetic domain set
// (sum of population x kernel value, with the opposite chirality when the
// set has it) or, without a set, the two chiralities mixed by Chir_frac x:
// (1 - x) F(+) + x F(-).  With derivatives the kernels' derivatives are
// weighted alike and the populations (the last one dependent) and Chir_frac
// receive theirs, with their codeword multipliers.  Kept in Mag_Int(g, p).
float SX_Magnetic_Domains(int p, int g, int ph, const korv::Vec3f& H, float s2, bool derivatives);
// F^2 of a fundamental (row g) of a crystal+magnetic phase (Jbt +-10, Isy
// not 2): the nuclear part, plus, for magnetic matrices without propagation
// vectors or "Mag" on the symmetry line, the magnetic part weighted over the
// domain set by the first populations (no opposite chirality, no population
// derivatives), kept in Mag_Int(g, p) (0 when not evaluated).
float SX_Crystal_Magnetic_Fundamental(int p, int g, int ph, const korv::Vec3f& H, float s2, bool derivatives);

// The domain listing (_mdom.hkl) after an evaluation of phase ph at H
// outside SX_Struct_Factor: clear the domain results before it, then write
// the line SX_Struct_Factor writes (a phase with a domain set, Hkl 10 of
// pattern p, cycle 1).
void SX_Clear_Domain_Results();
void SX_Domain_Listing_Line(int p, int ph, const korv::Vec3f& H);

// (sin theta/lambda)^2 = (A h1^2 + B h2^2 + C h3^2 + D h2 h3 + E h1 h3 + F h1 h2)/4
// with A .. F of slots 6 .. 11 of phase ph in pattern p.
float SX_Stl2(int p, int ph, const korv::Vec3f& H);

// Agreement sums of one pass: sum of w (Fo - Ic)^2 with the variance the
// normal equations use (no pattern weight), the clusters compared.
struct SX_Pass_Sums {
  double Chi2 = 0.0;
  int N_Used = 0;
};

// One pass over the integrated observations of pattern p with npar refined
// parameters; with normal_equations the contributions go into RJAC (upper
// triangle) and VX, each weighted by the pattern's weight.
SX_Pass_Sums SX_Intensities_LSQ(int p, int npar, bool normal_equations = true);

// The same pass for a job with twin domains: the scale of an observation of
// domain m is Scale X(m), X(m) the fraction Dom_xm in slot
// Scale_Slot_Table(m + 1) and, for the last domain of a phase with
// N_Domains > 0, 1 - the sum of the others.  The pattern weight applies as
// in the plain pass.  An observation of a domain index the phase has not is
// left out (one warning for the pass).
SX_Pass_Sums SX_Intensities_LSQ_Domains(int p, int npar, bool normal_equations = true);

// Value-only pass of pattern p: FF and CORR of every observation (and of its
// lambda/2 companion), scaled as in the least-squares pass; ratios[ph]
// (ph = 1..Nph, entries of other phases left alone) = observed over
// calculated sums of the observed clusters, 0 without any.  In a
// calculation job (Cry 4) a flipping ratio's FOBS becomes its calculated
// value.  No derivative is kept.
void Simulate_Flipping_Ratios(int p, float* ratios);

// Calculation job: FF and CORR (extinction; flipping ratios none) of
// every observation of pattern p, without scales, clusters or weights.  FF
// comes from the value-only kernels, which give the refinement kernels'
// values: the block kernel of the global search for the nuclear part (its
// atom-by-reflection table built once per phase; beyond MaxPOINT entries a
// warning, and the crystal kernel instead), the value twins of the magnetic,
// basis-function, rigid-body, symmetry-mode and magnetic-group kernels (the
// magnetic part of Jbt -6 included), domains and chiralities as in
// SX_Struct_Factor; other types by the profile engine's kernels.
void Simulate_SX_Intensities(int p);

// The scattering species of pattern p in the search tables of d: the nine
// form-factor coefficients, Z, f' and f'' of species 1..Search_Max_Species
// (as far as the species tables reach).
void Set_Search_Species(int p, Anneal_Data& d);

// The metric of the search's atom x reflection table from a phase's
// per-pattern values: the cell slots hold g11, g22, g33, g23, g13, g12 of
// 1/d^2 = g11 h^2 + ... + g23 k l, placed as words 1, 5, 9, 8, 7, 4.
korv::Vec<float, 9> Search_Metric(const korv::Array1<float>& values);

}  // namespace refine
