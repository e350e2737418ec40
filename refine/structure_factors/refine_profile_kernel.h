// F^2 of a powder reflection for the profile engine, by the kernel that the
// phase type chooses.
#pragma once

#include "korv_arrays.h"

namespace refine {

// F^2 of reflection u of phase p in pattern t: no kernel (profile matching,
// given intensities) keeps FF(u, t); the crystal kernel (also the nuclear
// part of a crystal+magnetic phase) computes it; a Jbt without a kernel
// gives 0, with one message per phase and run.
float Reflection_F2_By_Kernel(int t, int u, int p, const korv::Vec3f& hkl, float s2, int kvec);

// The same without the message (the single-crystal dispatch, whose phase
// types without a kernel give their reflections no intensity unannounced).
float Reflection_F2_By_Kernel_Quietly(int t, int u, int p, const korv::Vec3f& hkl, float s2, int kvec);

// Whether the kernel of phase p in pattern t keeps its working storage per
// thread, so that several reflections may be computed at once.
bool Reflection_F2_Shared(int t, int p);

// Reflection_Structure_Factor := Reflection_F2_By_Kernel.
void Install_Profile_Structure_Factor();

}  // namespace refine
