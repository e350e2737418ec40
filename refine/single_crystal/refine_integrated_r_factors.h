// Agreement factors of the integrated observations of one phase in one
// pattern (RF2, RF2w, RF, chi-square; for flipping ratios RFlip, RFlipW,
// R(1-Flip), R(1-Flip)W), with the variance of the least-squares pass.
#pragma once

namespace refine {

struct Integrated_R_Type {
  float RF2 = 0.0f, RF2w = 0.0f, RF = 0.0f, Chi2 = 0.0f;
  float RFlip = 0.0f, RFlipW = 0.0f;                      // flipping ratios
  float RF2_Fund = 0.0f, RF_Fund = 0.0f, RF2w_Fund = 0.0f;  // with propagation vectors
  float RF2_Sat = 0.0f, RF_Sat = 0.0f, RF2w_Sat = 0.0f;
  int N_eff = 0;          // clusters compared
  float Max_Dif_Sig = 0.0f;
};

// The largest |Dif/sig| of the last mode-0 call.
extern float Max_Dif_Sig;

// Compares the observations of phase ph in pattern p with the values of the
// last least-squares pass (FF, CORR).  Every mode stores the phase's chi^2
// (Chi2_Int), R_Bragg (RF2) and SumF2w; mode 0 writes the block to the
// listing (unit 7) and the screen, mode 1 writes the final block to the
// listing and the summary (unit 8), mode 2 writes nothing.  The chi^2
// divides by the compared clusters less the refined atom parameters of the
// phase (npar_atoms), at least 1.
Integrated_R_Type Integrated_R_Factors(int p, int ph, int mode, int npar_atoms = 0);

// A calculation job's cycle on pattern p (Cry 4): the flipping ratios
// (first phase's data) or the intensities simulated, each phase's
// observations set to their calculated values by the R-factor pass (mode
// 2), and each phase's file of calculated intensities written: the job's
// code + ".int" for phase 1 of pattern 1, code + "_" + phase + "_" +
// pattern + ".int" for the others.  Returns the first failed iostat of the
// writes (0 when all went well).
int SX_Calculation_Pass(int p);

}  // namespace refine
