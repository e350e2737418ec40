// The wavelengths of the X-ray tube for the plot's spectral-line marks,
// chosen by anode or typed (dialog 191), kept in profile 1's record:
// conv(1) K-alpha1, conv(2) K-alpha2, conv(4) K-beta.
#pragma once

#include <array>

namespace curvidex {

struct Anode_Line_Record {
  const char* symbol;
  float k_alpha1, k_alpha2, k_beta;
};

// Wavelengths in angstrom of seven anodes.
inline constexpr std::array<Anode_Line_Record, 7> Anode_Lines = {{{"CR", 2.28988f, 2.29428f, 2.0848f},
                                                                {"FE", 1.93631f, 1.94043f, 1.7565f},
                                                                {"CU", 1.54059f, 1.54431f, 1.3922f},
                                                                {"MO", 0.70932f, 0.71360f, 0.63225f},
                                                                {"AG", 0.55942f, 0.56380f, 0.49708f},
                                                                {"CO", 1.78919f, 1.79321f, 1.62083f},
                                                                {"NI", 1.65805f, 1.66199f, 1.50017f}}};

// Tungsten L-alpha1, the fourth line.
inline constexpr float Tungsten_L_Alpha1 = 1.4763f;

// The first anode (1..7) whose K-alpha1 lies within 0.01 of lambda, 0 for
// none or lambda 0.05 and below.
int Anode_Of_Wavelength(float lambda);

// Dialog 191 on profile 1; nothing without a loaded profile.
void Spectral_Lines_Dialog();

}  // namespace curvidex
