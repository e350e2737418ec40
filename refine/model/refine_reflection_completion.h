// Completion of one chosen reflection of a phase in a pattern: its position
// for each wavelength component, the range test, the packed code, the
// special-reflection code, the intensity correction, the instrumental,
// strain and size terms, the peak widths and, for profile matching with a
// constant scale, a first intensity.  Shared by the generator from the
// phase's symmetry and the reader of reflection files.
//
// The profile model and the structure factors are reached through function
// parameters (Reflection_Hooks); the defaults are the named stubs below.
#pragma once

#include <functional>

#include "korv_arrays.h"
#include "refine_job_model.h"
#include "refine_run_arrays.h"

namespace refine {

struct Reflection_Hooks {
  // hkl-dependent shift of the position: (p, list length, w, H', ph,
  // tan(theta) | d | 1/d, 1/d^2)
  std::function<float(int, int, int, const korv::Vec3f&, int, float, float)> HKL_Peak_Shifts;
  // instrumental widths of entry i from the resolution file: (p, w, i, t, a, b, c)
  std::function<void(int, int, int, float, float, float, float)> IRF_Instrument_Widths;
  // tabulated time-of-flight resolution of entry i: (p, i, d)
  std::function<void(int, int, float)> IRF_Table_Interpolate;
  // anisotropic strain S_hkl: (p, i, H', ph, 1/d^2)
  std::function<float(int, int, const korv::Vec3f&, int, float)> STRAIN;
  // Lorentzian size term: (p, i, w, H', ph, 1/d^2)
  std::function<float(int, int, int, const korv::Vec3f&, int, float)> Size_Broadening;
  // total width and mixing from the Gaussian and Lorentzian widths
  std::function<void(float, float, float&, float&)> TCH_FWHM_Eta;
  // |F|^2 of H' for the phase: (p, ph, H', s^2, atom offset)
  std::function<float(int, int, const korv::Vec3f&, float, int)> Struct_Factor_Crystal;
  // sets CORR of entry i for the pattern's kind: (p, w, i, ph, s^2, H')
  std::function<void(int, int, int, int, float, const korv::Vec3f&)> Preferred_Orientation;
};

// Named stubs until the profile and structure-factor code land: no shift,
// no instrumental or microstructural terms, |F|^2 = 1, CORR = 1.
float No_Peak_Shift(int p, int n, int w, const korv::Vec3f& h, int ph, float arg, float q2);
void No_Instrument_Widths(int p, int w, int i, float t, float a, float b, float c);
void No_Table_Interpolate(int p, int i, float d);
float No_Strain(int p, int i, const korv::Vec3f& h, int ph, float q2);
float No_Size_Broadening(int p, int i, int w, const korv::Vec3f& h, int ph, float q2);
float Unit_Structure_Factor(int p, int ph, const korv::Vec3f& h, float s2, int atom_offset);
void Unit_Preferred_Orientation(int p, int w, int i, int ph, float s2, const korv::Vec3f& h);
// Pseudo-Voigt approximation of the Voigt function: P. Thompson, D. E. Cox,
// J. B. Hastings, J. Appl. Cryst. 20 (1987) 79-83, eqs. (4) and (5).
void TCH_Width_Eta(float hg, float hl, float& h, float& eta);
Reflection_Hooks Default_Reflection_Hooks();

// The candidate as the caller hands it over.
struct Reflection_Candidate {
  int h = 0, k = 0, l = 0;     // progenitor indices, already times the caller's sign
  korv::Vec3f hp{};            // H' = progenitor + k_j
  int j = 0;                   // propagation-vector number (or the Shubnikov word)
  int mult = 0;
  float s = 0.0f;              // sin(theta)/lambda of H'
  float weight = 1.0f;         // satellite weight M_k
  int code_base = 0;           // special-reflection code base
  float x_min = 0.0f, x_max = 0.0f;
  float g0 = 0.0f;             // intensity-estimate factor
  int atom_offset = 0;
  bool keep_out_of_range = false;  // satellites of phases with propagation vectors
  bool first_intensity = true;     // profile matching: FF from |F|^2 or the data
};

// Stores one entry per wavelength component at n + 1, n + 2 of pattern p
// (n the current list length, advanced); returns the number stored.  The
// caller tests the capacity for two entries before.  A position that is not
// a number stops the run (" Reflection position is not a number ..."):
// such an entry would be placed anywhere by the ordering.
int Complete_Reflection(int p, int ph, const Reflection_Candidate& c, int& n, const Reflection_Hooks& hooks,
                        Job_Model_Type& job = Job, Run_Arrays_Type& ra = Run_Arrays);

// Index of the data point nearest to x in pattern p (constant step: from
// Thmin and Step; else by bisection in TXV), within 1..NPTS.
int Nearest_Point(int p, float x, const Job_Model_Type& job, const Run_Arrays_Type& ra);

}  // namespace refine
