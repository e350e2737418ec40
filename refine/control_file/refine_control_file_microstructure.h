// Control file: the microstructure lines of a phase's group in each pattern
// (hkl-dependent shifts, size and strain models) and the layouts of their
// Laue-class and harmonic lines.
#pragma once

#include <span>

namespace refine {

// One value line and its code line of a coefficient block: the comment
// above it, positions First .. First + Count - 1 of the phase's parameters
// in the pattern, the edit descriptors of one value and one codeword, and
// the number of items the reader asks of the line (trailing items missing
// from a shorter line read as 0).
struct Pcr_Value_Line {
  const char* Comment;
  int First, Count;
  const char* Value_Edit;
  const char* Code_Edit;
  int Read_Count;
};

// Strain coefficients of the Laue class Strain-Model: the quartic form in
// h, k, l for Str 1 and -1, the spherical or cubic harmonics for Str 4;
// empty for any other class or Str.  Laue classes: -2 (2/m, c unique),
// 1 (-1) .. 14 (m-3m).
std::span<const Pcr_Value_Line> Strain_Class_Lines(int str, int strain_model);

// Size harmonics of Size-Model (|Size-Model| 15 .. 22 by crystal system;
// one line of six coefficients for the other models above 14 except 30);
// empty when no harmonic lines stand in the file.
std::span<const Pcr_Value_Line> Size_Harmonic_Lines(int size_model);

// Quadratic and quartic shift coefficients of ModS 101 .. 114 and -102.
std::span<const Pcr_Value_Line> Shift_Class_Lines(int mods);

}  // namespace refine
