// Integrated observations of a refinement: the .int file of one phase in one
// pattern (single-crystal F^2 or F, flipping ratios, powder peak clusters)
// read into the top slots of the pattern's reflection arrays, with the
// phase's counters and sums.
//
// Slots: the N-th observation of a pattern (the phases read before for the
// pattern counted) is slot MaxREFLX - N + 1, the first line of a file in the
// highest slot of its phase's block.
#pragma once

#include <cmath>
#include <string>
#include <string_view>

namespace refine {

// Values of the job set by the last .int file read.
struct Integrated_File_State {
  float polarp = 0.0f, polarm = 0.0f;  // polarisation of beams + and - (flipping ratios)
  int Nuclear_SF_Flag = 0;             // flipping-ratio lines carry the nuclear structure factor
  int Mosaic_Type = 0;                 // 0..4 of the last header
  std::string Title;                   // 120 characters
  std::string Format;                  // the FORMAT in use (amended when short)
  float c2m = 0.0f, K_pol = 0.0f, muR = 0.0f;  // X-ray powder-cluster line
};
extern Integrated_File_State Integrated_State;

// Becker & Coppens (1974), Acta Cryst. A30, 129: extinction coefficients A
// and B of a Gaussian and of a Lorentzian mosaic at u = cos 2theta.
float Gaussian_Mosaic_A(float u);
float Gaussian_Mosaic_B(float u);
float Lorentzian_Mosaic_A(float u);
float Lorentzian_Mosaic_B(float u);

// Lorentz-polarisation and cylinder-absorption factor of a powder cluster:
// A / (2 s2 ctheta), A = exp(-(1.7133 - 0.0368 s2) muR + (0.0927 + 0.375 s2)
// muR^2), times the X-ray polarisation term for jtyp 0 or 2 ((1 - K) + K
// cos^2 2theta when K > 0, else 1 + c2m cos^2 2theta).
float Powder_Lp_Absorption(int jtyp, float c2m, float K, float muR, float s2, float ctheta);

// Reals a FORMAT text reads: the repeat counts of its F descriptors (1 when
// none is written or it is not an integer).
int Format_Real_Count(std::string_view format);

// The FORMAT completed to `required` reals: "," + (required - have) +
// "f8.0)" in place of the closing parenthesis; unchanged when enough.
std::string Amend_Integrated_Format(std::string_view format, int required);

// Reads the .int file of phase ph in pattern p (file code 6) into the
// pattern's slots, sets the phase's counters and sums (Int_NRef, Int_NObs,
// SumF, SumF2, SumF2w, Mean_Variance and their parts), reports the file on
// unit 7 and stops the run (Stop_Warning_Box) on a fatal condition.
void Read_Integrated_Intensities(int p, int ph);

// The closing report of a phase's observations in pattern p (unit 7): the
// observed threshold, Nobserv and the number of reflections, SumF, SumF2
// and SumF2w, and the weighting scheme of the pattern's Iwg.
void Write_Integrated_Report(int p, int ph);

// The observed test of an observation (value fo, sigma sig, n = RMub of
// the phase and pattern): a flipping ratio counts when |R - 1| >= n sigma
// (a ratio of 1 carries no magnetic signal), any other value when
// Fo >= n sigma.  Only the reader's sums take the flipping-ratio test; the
// least-squares, simulation and R-factor passes test Fo >= n sigma for
// every kind of data.
inline bool Observed_Integrated(double fo, double sig, double n, bool flipping) {
  const double t = n * sig;
  return flipping ? t <= std::abs(fo - 1.0) : t <= fo;
}

// First slot of phase ph's block in pattern p (its highest slot is
// first + Int_NRef - 1): MaxREFLX - S(ph) + 1, S the running sum of Int_NRef.
int Integrated_Block_First(int p, int ph);

// Writes the calculated intensities (FOBS) of phase ph in pattern p, the n
// reflections of its block (below those of the phases before it, from its
// highest slot down), as the .int file named after the
// job (Control_File_Code, or stem when given, + ".int", replaced), in the grammar the reader
// reads: every reflection line follows the FORMAT of line 2 (a phase with
// propagation vectors adds the real indices after the FORMAT's columns).
// A flipping-ratio phase writes only the slots with 0 < GAM < 1.  Returns
// the iostat of the writes.
int Write_SX_Int_File(int ph, int p, int n, std::string_view stem = {});

}  // namespace refine
