// Per-reflection quantities of a constant-wavelength powder pattern: Bragg
// angle, position with its shifts, Gaussian and Lorentzian widths, the
// Thompson-Cox-Hastings total width and mixing, F^2 from the phase's kernel,
// the correction and the derivative factors of every refined parameter.
// Single precision; rings of MaxOVERL rows keep tan(theta), tan(2 theta),
// sqrt|S| and the derivative factors of the reflections a point can reach.
#pragma once

#include <cstdint>
#include <unordered_map>
#include <utility>
#include <vector>

#include "korv_arrays.h"

namespace refine {

// Slots of a phase's per-pattern parameter table read by the profile engine.
inline constexpr int Slot_Scale = 1;
inline constexpr int Slot_U = 3, Slot_V = 4, Slot_W = 5;
inline constexpr int Slot_Cell_A = 6;  // A .. F in 6 .. 11
inline constexpr int Slot_Asy1 = 14, Slot_Asy2 = 35, Slot_Asy3 = 36, Slot_Asy4 = 37;
inline constexpr int Slot_X = 15, Slot_Y = 16, Slot_Shape1 = 17;
inline constexpr int Slot_Strain1 = 18;  // 18 .. 32
inline constexpr int Slot_Xi = 33, Slot_GauSiz = 34;
inline constexpr int Slot_Shift1 = 38;  // 38 .. 40
inline constexpr int Slot_S_L = 41, Slot_D_L = 42;  // Shp1, Shp2 for codes other than 7 and 12
inline constexpr int Slot_U2 = 43;                  // U, V, W of the second wavelength: 43 .. 45
inline constexpr int Slot_Ur = 46, Slot_Vr = 47, Slot_Wr = 48, Slot_Etar0 = 49, Slot_Xr = 50;
inline constexpr int Slot_Size1 = 51;         // 51 .. 59
inline constexpr int Slot_Shift_Coef1 = 64;   // 64 .. 84
inline constexpr int Slot_Zero_ph = 95, Slot_SyCos_ph = 96, Slot_SySin_ph = 97;
// Pattern slots.
inline constexpr int Pattern_Slot_Zero = 1, Pattern_Slot_SyCos = 2, Pattern_Slot_SySin = 3;
inline constexpr int Pattern_Slot_Lambda = 9, Pattern_Slot_Bkg1 = 14;

// F^2 of reflection u of phase p in pattern t (real indices hkl, s^2 =
// 1/(4 d^2), kvec its propagation-vector number) from the kernel the phase
// type selects, adding the structural derivatives to DERIV.  Installed by
// the structure-factor folder (Install_Profile_Structure_Factor); while
// empty every reflection keeps the F^2 it holds, as profile matching does.
using Reflection_F2_Fn = float (*)(int t, int u, int p, const korv::Vec3f& hkl, float s2, int kvec);
extern Reflection_F2_Fn Reflection_Structure_Factor;

// True when the kernel of phase p in pattern t may be called for several
// reflections at once from different threads.  Installed beside
// Reflection_Structure_Factor; while empty, an installed kernel is called
// from one thread only.
using Reflection_F2_Shared_Fn = bool (*)(int t, int p);
extern Reflection_F2_Shared_Fn Reflection_Structure_Factor_Shared;

// Ring row of reflection u: (u mod MaxOVERL) + 1.
int Profile_Ring_Slot(int u);

// The derivative factor of a phase's scale is X / Scale, the point routines
// multiplying every factor by the point's value V, which holds the scale.  A
// phase of scale 0 adds nothing at its points: every derivative of its
// reflections is 0 but that of the scale, the intensity with a scale of 1.
// Such a reflection keeps the factor X of its scale alone (the others 0), and
// the point routines take Derivative_Scale in V.
inline float Derivative_Scale(float scale) { return scale != 0.0f ? scale : 1.0f; }
inline void Keep_Scale_Factor_Alone(korv::Array1<float>& d, int n_par, int n_scale, float mult, float X) {
  for (int j = 1; j <= n_par; ++j) d(j) = 0.0f;
  if (n_scale > 0) d(n_scale) = mult * X;
}

// True when the sample displacement of pattern t follows cos 2theta rather
// than cos theta (Job 1 or 3, Ilo 3 or -2).
bool Displacement_Follows_Cos2Theta(int t);

// Quantities of reflection u of constant-wavelength pattern t (Job,
// Run_Arrays).  gauss_flag / lorentz_flag become -1 when a negative squared
// Gaussian or a negative Lorentzian width was replaced by 1.0e-10 (one
// listing line each); otherwise they keep their value.  A reflection that
// cannot be observed (sin^2 theta > 1) gets F^2 = 0, CORR = 0 and a zero
// derivative row, so that no point reads values of an earlier cycle.
void Reflection_Profile_CW(int u, int t, int& gauss_flag, int& lorentz_flag);

// Slopes of the widths of the reflection in ring row r along the Bragg
// angle, per degree of 2theta (energy-dispersive: per keV of E0 = E1/d),
// with the width parameters held: H_G^2 (left side for code 11), H_L (code
// 7) and H_r^2 (code 11).  0 where a width was clamped.  share: dE0/dE of
// a cell move (the peak E also holds E2/d^2), 1 for angles.  Set by
// Reflection_Profile_CW and Reflection_Profile_Energy.
struct Width_Angle_Slopes {
  float hg2 = 0.0f, hl = 0.0f, hr2 = 0.0f, share = 1.0f;
};
Width_Angle_Slopes& Width_Slopes_Row(int r);  // the writable row (grown to r)
const Width_Angle_Slopes& Width_Slopes(int r);

// A width clamped at one reflection: the texts and values of its listing line.
struct Clamped_Width_Note {
  float value = 0.0f, position = 0.0f;
  const char* head = nullptr;
  const char* tail = nullptr;
  bool tof_line = false;  // the time-of-flight line: the value, then the position
};
struct Clamped_Width_Notes_Type {
  bool open = false;
  int pattern = 0;
  int phases = 0;  // phases of the pattern's pass
  // the reflection of each line (its code, propagation vector and width
  // kind), which holds when the list is sorted between two meetings
  std::unordered_map<std::uint64_t, size_t> seen;
  std::vector<std::uint64_t> keys;
  std::vector<std::pair<Clamped_Width_Note, int>> lines;  // every clamped reflection of the pass, and its phase
};
extern Clamped_Width_Notes_Type Clamped_Width_Notes;

// Opens the notes of a pass over pattern t with nph phases: the profile
// routines then note each clamped width instead of writing its line.
void Open_Clamped_Width_Notes(int t, int nph);
// A width of reflection u of phase `phase` clamped at `position` (value: the
// negative square of FWHM(G) or FWHM(L)); a reflection computed again in the
// same pass, under its own or (after a sort) another number, counts once,
// with the values of its last computation.  With the notes closed its
// listing line is written at once (head, position, " for phase no. ", phase,
// tail).
void Note_Clamped_Width(int u, int phase, bool gaussian, const char* head, float position, float value, const char* tail,
                        bool tof_line = false);
// Closes the notes; with `write` the listing gets the line of every
// reflection whose width the pass clamped, in the order of the reflections
// in the pattern's list.
void Close_Clamped_Width_Notes(bool write);

}  // namespace refine
