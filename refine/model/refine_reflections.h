// The reflection list of a pattern: parallel run arrays indexed by reflection
// and pattern, the phases' blocks one after the other (phase 1 first), each
// block ordered by position.  The packed code of a reflection holds h, k, l
// (biased by 128, 8 bits each), the wavelength component (bits 24-26) and
// the phase (bits 27-30: phases 1-8 positive, 9-16 as phase - 8 negative).
#pragma once

#include <vector>

#include "refine_job_model.h"
#include "refine_run_arrays.h"

namespace refine {

// True when the sample displacement of a pattern follows cos 2theta rather
// than cos theta (Job 1 or 3, Ilo 3 or -2).
inline bool Displacement_Follows_Cos2Theta(const Refine_Pattern_Type& pat) {
  return pat.Job == 1 || pat.Job == 3 || pat.Ilo == 3 || pat.Ilo == -2;
}

struct Reflection_Code_Parts {
  int h = 0, k = 0, l = 0, w = 0, phase = 0;
  bool operator==(const Reflection_Code_Parts&) const = default;
};

// Indices in -128..127, w in 1..7, phase in 1..16.
int Pack_Reflection_Code(int h, int k, int l, int w, int phase);
// True when the packed code holds the indices (each in -128 .. 127); a
// reader or generator refuses others, which would alias another code.
inline bool Reflection_Code_Holds(int h, int k, int l) {
  return h >= -128 && h <= 127 && k >= -128 && k <= 127 && l >= -128 && l <= 127;
}
Reflection_Code_Parts Unpack_Reflection_Code(int code);

// First entry (0-based offset) of phase ph's block in pattern p: the sum of
// the counts of phases 1..ph-1.
int Phase_Block_Start(const Job_Model_Type& job, int p, int ph);

// Orders reflections of pattern p by position REFS(i, 2, p), stably (equal
// positions keep their stored order): sel 1000 the whole list, 1 the block
// of phase 1, ph >= 2 the block of phase ph.  n bounds the block length
// considered (the callers pass MaxREFLX).  Moves IREFS, REFS, MLT, IHKL,
// ICOD, GAM, FF, CORR, ASFA, BSFA and the Reflection_Corrections; HALFL,
// HALFG, SPEC_REF when the block's profile function is above 6 (7 for the
// whole list); CCI, GGI, SL_I, DL_I when Res /= 0 and Uni /= 1; CCI, GGI,
// ALFI, BETI when Res = 5 and Uni = 1.
// A position that is not a number sorts after all others.  True when a
// reflection moved.
bool Sort_Pattern_Reflections(int p, int n, int sel, Run_Arrays_Type& ra = Run_Arrays, const Job_Model_Type& job = Job);
// The order the last call of Sort_Pattern_Reflections gave pattern
// `pattern` (0: it moved nothing): entry first + j + 1 holds what entry
// first + order[j] + 1 held, j < the size of order.
struct Reflection_Sort_Order {
  int pattern = 0, first = 0;
  std::vector<int> order;
};
const Reflection_Sort_Order& Last_Reflection_Sort();
// Moves column `pattern` of a per-reflection array as the last sort moved
// the arrays it moves (nothing when it moved none).
void Move_As_Last_Sort(korv::Array2<float>& a);

// The intensity correction (Reflection_Correction_Factor) that REFS(i, 3,
// p) of a constant-wavelength pattern holds and the sin^2(theta) and
// position (2-theta with zero and displacement) it was taken at, reflection
// x pattern; 0 where none was taken.  Set where a reflection is completed,
// moved with the reflections by Sort_Pattern_Reflections, so that a
// refinement can make the factor follow the positions as the cell moves.
struct Reflection_Corrections_Type {
  korv::Array2<float> Factor, Sin2, Position;
};
extern Reflection_Corrections_Type Reflection_Corrections;
// Makes the columns hold at least rows x patterns entries, keeping those
// held; nothing when they do already.
void Size_Reflection_Corrections(int rows, int patterns);

// Transmission factor of a cylinder of radius R and linear absorption mu
// (muR = mu R), incident and diffracted beams in its equatorial plane at
// two_theta degrees: the mean of exp(-mu (path in + path out)) over the
// cross-section (International Tables for Crystallography Vol. C, 6.3.3.3),
// by a 32 x 32 Gauss-Legendre rule in y = R sin(alpha) and along the chord
// (1e-4 relative up to muR 10).
double Cylinder_Transmission(double muR, double two_theta);
// Iabscor 4 takes it where its two fits (muR below 3, and from 3 on) leave
// 0..1.

// The intensity correction of a reflection (Lorentz, polarization,
// absorption, layers, the pattern's user correction) into f.  x: d for time
// of flight and energy; sin_t, cos_t of theta; t the 2-theta position in
// degrees; w the wavelength component.  The correction table of the pattern
// (Cor_Type 1: Cor_Count points Cor_Pos, Cor_Val; Cor_Type 2: Cor_Count
// polynomial coefficients in Cor_Val) applies when Cor /= 0.
void Reflection_Correction_Factor(int ph, int p, float x, float sin_t, float cos_t, float t, float& f, int w,
                                  const Job_Model_Type& job = Job);

}  // namespace refine
