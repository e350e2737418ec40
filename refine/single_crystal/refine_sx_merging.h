// Merging of equivalent integrated observations: sorted by sin(theta)/lambda,
// grouped within a window of 1e-5 by an equivalence test, averaged with
// weights 1/sigma^2, and the internal agreement of the groups.
#pragma once

#include <functional>
#include <vector>

#include "korv_crystallographic_symmetry.h"

namespace refine {

struct Merge_Observation {
  int h = 0, k = 0, l = 0;
  float F = 0.0f, sig = 1.0f, s = 0.0f;  // observed value, its sigma, sin(theta)/lambda
  int ivk = 0, code = 0;
  float Ic = 0.0f;                        // calculated value
  float Fc = 0.0f, ph = 0.0f;             // Fourier records: calculated modulus and phase
};

struct Merge_Group {
  int first = 0;                 // sorted position (1-based) of the first member
  int neqv = 0;                  // members
  int ini = 0, fin = 0;          // first and last sorted position taken
  float mean = 0.0f, sigmean = 0.0f;
};

struct Merge_Result {
  std::vector<Merge_Group> groups;
  std::vector<int> label;        // per sorted position (1-based, [0] unused): first member of its group
  int n_equivalent = 0;          // observations in groups of more than one member
  float R_internal = 0.0f, R_weighted = 0.0f, Avg_Sigma = 0.0f;
};

using Merge_Equivalence = std::function<bool(const Merge_Observation&, const Merge_Observation&)>;

// Sorts obs by s (stably) and groups them: each observation not yet in a
// group opens one and takes the later ones within 1e-5 of its s that are
// equivalent to it and in no group yet.  mean = sum w F, w = (1/sig^2)/W;
// sigmean = the larger of sqrt(sum w (mean - F)^2) and the mean sigma of the
// members.  R-internal = 100 sum |mean - F| / max(1, sum F), R-weighted =
// 100 sqrt(sum (mean - F)^2/sig^2 / Sg over sum (F/sig)^2 / Sg), over groups
// of more than one member.
Merge_Result Merge_Equivalent_Observations(std::vector<Merge_Observation>& obs, const Merge_Equivalence& equivalent);

// Equivalence under the space group (hkl_equivi), with Friedel pairs when
// friedel is set.
Merge_Equivalence Symmetry_Equivalence(const korv::Space_Group_Type& G, bool friedel);

// Equivalence of the magnetic merge: calculated values within 1e-4 (the
// window in s already asks for equal sin(theta)/lambda).
Merge_Equivalence Calculated_Value_Equivalence();

// Reflections of the pattern's Fourier file on unit (lines (3i4,5f14.6):
// h k l, Fc, phase, |Fo|, sigma, sin(theta)/lambda, any text after them
// ignored) merged under the space group of phase ph, Friedel pairs
// equivalent unless pattern 1 is an X-ray pattern: the file is rewritten
// with one line (3i4,2f14.8,f12.4) per unique reflection (h k l, mean, Fc,
// phase of the first member) and left open after its last line, and the
// job's .mrg report is written.  A unit connected to memory is read and
// rewritten in memory.
void Merge_Fourier_Reflections(int unit, int ph);

// Observations of phase ph in pattern p with equal sin(theta)/lambda and
// equal calculated intensity (FF CORR times the scale of their code)
// merged: the report code_ph_p.mrg and the integrated-intensity file
// code_ph_p_merged.int, one line per unique reflection with Ic > 0.01.
// Returns the RF-factor 100 sum |mean - Ic| / sum mean of the unique ones.
float Merge_Magnetic_Reflections(int p, int ph);

}  // namespace refine
