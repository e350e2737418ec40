// Agreement factors of the integrated observations of one phase in one
// pattern (RF2, RF2w, RF, chi-square; for flipping ratios RFlip, RFlipW,
// R(1-Flip), R(1-Flip)W), with the variance of the least-squares pass.
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace refine {

struct Integrated_R_Type {
  float RF2 = 0.0f, RF2w = 0.0f, RF = 0.0f, Chi2 = 0.0f;
  float RFlip = 0.0f, RFlipW = 0.0f;                      // flipping ratios
  float RF2_Fund = 0.0f, RF_Fund = 0.0f, RF2w_Fund = 0.0f;  // with propagation vectors
  float RF2_Sat = 0.0f, RF_Sat = 0.0f, RF2w_Sat = 0.0f;
  int N_eff = 0;          // clusters compared
  float Max_Dif_Sig = 0.0f;
  float R_Mag = 0.0f;     // flipping ratios, |Fou| 6: 100 sum ||Fo| - |Fc|| / sum |Fo| of the magnetic moduli
};

// One entry of the profile file (.prf) of the final pass: the reals
// sin(theta)/lambda, Fo, Ic, sigma and Dif/sig, the indices h, k, l and kv,
// and the information text.
struct Profile_Entry {
  float v[5];
  int h, k, l, kv;
  std::string info;
};

// Writes entry e on unit with format: the five reals, the four indices and
// the information text without trailing blanks.
void Write_Profile_Entry(int unit, const char* format, const Profile_Entry& e);

// Opens the profile file of phase ph of pattern p on unit 17 (a suffix for
// phases after the first) and writes its title and column heading.
void Open_Integrated_Profile_File(int p, int ph);

// One reflection of a closing observation for the Fourier and maximum-entropy
// files: structure-factor parts, sin(theta)/lambda, |Fc|, |Fo|, phase in
// degrees and sigma(|Fo|).
struct Fourier_Entry {
  int h = 0, k = 0, l = 0;
  float A = 0.0f, B = 0.0f, s = 0.0f, Fc = 0.0f, Fo = 0.0f, phi = 0.0f, sig = 0.0f;
};

// The entries of a cluster of observations closed by slot g of pattern p:
// members[0..n) are its slots from the first visited to g (g last), each
// with the scale of its code; members of code 0 give no entry, nor does g
// of code 0 unless keep_closing (then g is always one).  The
// observed value Fo of g is shared in proportion to the calculated values:
// r = sqrt(Fo/Ic), Ic = sum S CORR FF (r = 1 when Ic <= 0), |Fo_j| = r
// sqrt(FF_j), and sigma(|Fo_j|) = sigma(Fo_j^2)/(2 |Fo_j|) with sigma(Fo_j^2)
// = sigo FF_j/Ic, at least 0.001 |Fo_j|.  Returns the entries written to out
// (at most cap).
int Cluster_Fourier_Entries(int p, const int* members, const float* scales, int n, Fourier_Entry* out, int cap,
                            bool keep_closing = true);

// Writes the entries of one closing observation by the pattern's Fou on
// unit 9 and, for |Fou| 6, through the maximum-entropy line writer; mark is
// the observation's five-character mark.
void Write_Fourier_Entries(int fou, bool flipping, const Fourier_Entry* e, int n, std::string_view mark);

// The maximum-entropy data set of the final pass (|Fou| 6), installed by the
// run: Data opens the set of phase ph in pattern p, Line writes one
// reflection, Close ends the set.  Absent: no maximum-entropy records.
struct Integrated_MEM_Hooks {
  std::function<int(int ph, int p)> Data;
  std::function<void(int h, int k, int l, float fr, float fi, float sigma, std::string_view tail)> Line;
  std::function<void()> Close;
};
extern Integrated_MEM_Hooks Integrated_MEM;

// The largest |Dif/sig| of the last mode-0 call.
extern float Max_Dif_Sig;

// Compares the observations of phase ph in pattern p with the values of the
// last least-squares pass (FF, CORR).  Every mode stores the phase's chi^2
// (Chi2_Int), R_Bragg (RF2) and SumF2w; mode 0 writes the block to the
// listing (unit 7) and the screen, mode 1 writes the final block to the
// listing and the summary (unit 8), mode 2 writes nothing.  The chi^2
// divides by the compared clusters less the refined atom parameters of the
// phase (npar_atoms), at least 1.  On a Laue pattern (Uni 10) it compares
// the Laue observations of the phase, as Laue_R_Factors does.
// The plot (every mode, Ls2 4 and Ipr >= 0): each counted observation
// becomes a point of pattern p, in the order visited, from point 1 on (x =
// sin(theta)/lambda in TXV, Fo in Y, the cluster's Ic in YC; those beyond
// the columns' length are left out); for the pattern to plot
// (Job.Options.Plot_Pattern) NPTS becomes their count and Refresh_Plot(plot)
// follows.
Integrated_R_Type Integrated_R_Factors(int p, int ph, int mode, int npar_atoms = 0, int plot = 0);

// The same pass for phase ph of a Laue pattern (Uni 10): no lambda/2
// term, the block without the N_eff line, and in the final pass (mode 1)
// the correction file (correction_file.inf beside the job; _ph_p for the
// others) of the rows of the last intensity pass, by wavelength.  Mode 0 is
// taken as 2.
Integrated_R_Type Laue_R_Factors(int p, int ph, int mode, int npar_atoms = 0, int plot = 0);

// A calculation job's cycle on pattern p (Cry 4): the flipping ratios
// (first phase's data) or the intensities simulated, each phase's
// observations set to their calculated values by the R-factor pass (mode
// 2), and each phase's calculated intensities written to the job's code +
// ".int", which every phase and pattern replaces (the last one stays).
// Returns the first failed iostat of the writes (0 when all went well).
int SX_Calculation_Pass(int p);

}  // namespace refine
