// Smoothing of profiles: the five-point quadratic least-squares filter
// (A. Savitzky and M. J. E. Golay, Anal. Chem. 36 (1964) 1627) and a
// low-pass filter through a real FFT, with the commands that apply them to
// the profiles of the store.
#pragma once

#include <string>
#include <vector>

#include "korv_arrays.h"

namespace curvidex {

// n values from first on, stride apart (a column, or a row of a matrix).
struct Real_View {
  float* first = nullptr;
  int n = 0;
  int stride = 1;
  float& operator()(int i) const { return first[static_cast<std::ptrdiff_t>(i - 1) * stride]; }
};

// One pass of (-3, 12, 17, 12, -3)/35 over values 3..n-2, from the values
// before smoothing; the two values at each end kept; n < 5 unchanged.
void Savitzky_Golay_Smooth5(Real_View v);

// Low-pass filter of v(1..n) with a window of pts points: frequency j of the
// N-point transform (N >= n + pts, a power of two) weighted by
// max(0, 1 - (j pts / 2N)^2); the end values take their neighbours' smoothed
// values.  n < 2 unchanged.
void FFT_Smooth(Real_View v, int n, float pts);

// In place, w(1..N), N a power of two: forward (isign +1) the transform
// W(k) = sum w(t+1) exp(+2 pi i k t / N), packed w(1) = W(0), w(2) = W(N/2),
// w(2k+1), w(2k+2) = Re, Im W(k); inverse (isign -1) gives N/2 times the
// data (Numerical Recipes, 2nd ed., 12.3).
void Real_FFT(float* w, int n, int isign);
// In place, nn complex values interleaved, nn a power of two, unnormalised,
// exponent sign isign (radix-2 decimation in time).
void Complex_FFT(float* w, int nn, int isign);

// What a smoothing command does (the fields of its dialog).
struct Smoothing_Request {
  bool fourier = false;         // Fourier filter (else the five-point filter)
  bool all_profiles = false;    // every profile in place (else profile 1)
  bool create_new = true;       // with profile 1: into a new profile
  int window = 5;               // Fourier window in points, 1..250
  bool efficiency_file = false; // Fourier, new profile: write curvidex-2006.eff
};

// Applies the request to the store.  Messages of refusals (one per refused
// profile with all_profiles) go to messages; returns false when nothing was
// done.  Profiles of fewer than five points are refused, and a new profile
// when the store is full.
bool Smooth_Profiles(const Smoothing_Request& r, std::vector<std::string>& messages);

inline constexpr const char* Efficiency_File_Name = "curvidex-2006.eff";

// Dialog 140 for the five-point filter (Polynomial_Smoothing) and the
// Fourier filter (Fourier_Smoothing), then Smooth_Profiles; refusals shown
// in boxes.  single: the plot shows one profile (the choice of profiles is
// not offered).  An efficiency file already there is replaced only after a
// Yes.  expose answers the plot's repaints.
void Polynomial_Smoothing(bool single, void (*expose)());
void Fourier_Smoothing(bool single, void (*expose)());

}  // namespace curvidex
