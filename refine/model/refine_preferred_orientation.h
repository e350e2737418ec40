// Preferred orientation of a powder reflection, with the overall temperature
// factor and, by the pattern's kind, microabsorption (constant wavelength) or
// absorption and extinction (time of flight).  Models by the pattern's Nor:
// 0 exponential, 1 March (Dollase, J. Appl. Cryst. 19 (1986) 267), 2
// March-Dollase with up to 5 axes, 3 the same integrated over the azimuth of
// a flat sample (Wright).  Derivatives: every DERIV slot is first multiplied
// by the factor C, then the slots of the factor's own values gain the
// derivative of the corrected intensity times each value's multiplier.
#pragma once

#include "korv_arrays.h"
#include "korv_crystal_metrics.h"
#include "korv_crystallographic_symmetry.h"
#include "refine_job_model.h"
#include "refine_run_arrays.h"

namespace refine {

// Phase slots of the factor's values and pattern slots of microabsorption.
inline constexpr int Slot_Bov = 2, Slot_Pref1 = 12, Slot_Pref2 = 13, Slot_MD_r1 = 85;  // r_j 85 + 2(j-1), phi_j 86 + 2(j-1)
inline constexpr int Slot_P0 = 10, Slot_Cp = 11, Slot_Tau = 12, Slot_Ratio = 13;

// The metric work matrix of a cell: G* on the diagonal, 2 G*ij above it.
korv::Mat3f Metric_Work_Matrix(const korv::Cell_Type& cell);

struct PO_Axis {
  korv::Vec3f p{};
  float r = 1.0f;
  float phi = 1.0f;
};

// The model alone: P and its derivative factors.  k operators of g are
// averaged (1 for the reflection itself); sin2t = sin^2 theta for model 3.
struct PO_Model_Result {
  float P = 1.0f;
  float F = 0.0f, G = 1.0f;   // model 0
  float PM = 1.0f, dPM = 0.0f;  // model 1
  korv::Vec<float, 5> Dr{}, Dphi{};  // models 2 and 3
};
PO_Model_Result Preferred_Orientation_Model(int nori, const korv::Vec3f& h, float q, const korv::Mat3f& m, float g1,
                                            float g2, const korv::Space_Group_Type& g, int k, int naxes,
                                            const PO_Axis* axes, int nsteps, float sin2t, float threshold);

// Constant wavelength: iw the wavelength (1 or 2), sint sin(theta) at it.
void Preferred_Orientation(int p, int iw, int refl, int ph, float q, float s2, const korv::Vec3f& h,
                           const korv::Mat3f& m, float sint, float& intensity, int deriv, Job_Model_Type& job = Job,
                           Run_Arrays_Type& ra = Run_Arrays);
// Energy dispersive (models 0 and 1, the reflection itself).
void Preferred_Orientation_Energy(int p, int refl, int ph, float q, float s2, const korv::Vec3f& h,
                                  const korv::Mat3f& m, float& intensity, int deriv, Job_Model_Type& job = Job,
                                  Run_Arrays_Type& ra = Run_Arrays);
// Time of flight, with the absorption (type: the pattern's absorption type,
// c its ten coefficients, bank = 2 sin(theta_bank)) and the extinction of the
// phase (volume: the cell volume).
void Preferred_Orientation_TOF(int p, int refl, int ph, float q, float s2, const korv::Vec3f& h, const korv::Mat3f& m,
                               float& intensity, int deriv, int abs_type, const korv::Vec<float, 10>& c, float bank,
                               float volume, Job_Model_Type& job = Job, Run_Arrays_Type& ra = Run_Arrays);

}  // namespace refine
