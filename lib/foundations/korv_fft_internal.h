// korv_fft_internal: the choice of the kernel variant of korv_fft, for the
// module's tests.
#pragma once

namespace korv::fft_internal {

// True when the processor can run the AVX2 variant of the kernels.
bool avx2_variant_available();

// Runs the transforms on the baseline variant (on) or on the one the
// processor picks (off).  The variants give the same bits.
void use_baseline_variant(bool on);

}  // namespace korv::fft_internal
