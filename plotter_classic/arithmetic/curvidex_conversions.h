// X-space conversions of the plotted patterns: the raw variable (2theta in
// degrees, time of flight in microseconds or energy in keV), Q = 4 pi
// sin(theta)/lambda = 2 pi/d, d, sin(theta)/lambda = 1/(2d) and s = 1/d.
// Every routine converts the X values of the plotted patterns, the excluded
// regions with the fitted ranges kept after them, and the plot X range
// together; Y values never change.
#pragma once

#include <functional>
#include <string_view>

#include "curvidex_params.h"

namespace curvidex_classic {

// What the conversions call outside: the wavelength dialog of pattern k
// (sets wavelength(k) and arith.wavelength_ok), the constant dialog of
// pattern k (sets p1(k) and arith.p1_ok), and the exchange of the X values
// of time-of-flight data read from a powder CIF with its d column (both
// ways).  An absent dialog counts as cancelled.
struct Conversion_Dialogs {
  std::function<void(curvidex_params& p, int k)> select_longueurdonde;
  std::function<void(curvidex_params& p, int k)> coefficient_passage;
  std::function<void(curvidex_params& p)> passage_tof_d_cif;
  std::function<void(curvidex_params& p)> passage_d_tof_cif;
};

// X space codes and their keywords.
inline constexpr int x_space_raw = 1, x_space_q = 2, x_space_d = 3, x_space_stl = 4, x_space_1sd = 5;

// Every routine returns false when a wavelength or constant was refused;
// then nothing at all has changed.  Points whose image does not exist (a
// zero d, Q or sin(theta)/lambda) take 99.0.
bool passage_2theta_q(curvidex_params& p, const Conversion_Dialogs& dlg);
bool passage_q_2theta(curvidex_params& p, const Conversion_Dialogs& dlg);
bool passage_2theta_d(curvidex_params& p, const Conversion_Dialogs& dlg);
bool passage_d_2theta(curvidex_params& p, const Conversion_Dialogs& dlg);
void passage_d_q_q_d(curvidex_params& p);
void passage_q_stl(curvidex_params& p);
void passage_stl_q(curvidex_params& p);
void passage_stl_d_d_stl(curvidex_params& p);
bool passage_d_tof(curvidex_params& p, const Conversion_Dialogs& dlg);
bool passage_tof_d(curvidex_params& p, const Conversion_Dialogs& dlg);
bool passage_q_energy(curvidex_params& p, const Conversion_Dialogs& dlg);
bool passage_energy_q(curvidex_params& p, const Conversion_Dialogs& dlg);
bool passage_energy_d_d_energy(curvidex_params& p, const Conversion_Dialogs& dlg);
// Scales X of the plotted patterns, the excluded regions and the plot X range
// (the frame limits follow, the graduations do not).
void multiplication_x(curvidex_params& p, float factor);

// 2theta (degrees) of sin(theta) = s; 180 when s^2 >= 1.
void bragg_get_2theta(float s, float& two_theta);

// Inverts TOF = zero + dtt1 d + dtt2 d^2 (zero, dtt1, dtt2 = the three
// zero-shift values): x = dtt1 d and d.  tof < 0.1, dtt1 = 0 or no real
// root gives 0, 0.
void calcul_tof(const curvidex_params& p, float tof, float& x, float& d);

// Converts the plotted patterns from the current to the target space
// ("2theta", "tof", "energy", "q", "d", "stl", "1sd") and sets the X legend.
// The wavelengths or constants the chain needs are asked for before any value
// changes; a refusal leaves everything as it was and returns false.  The
// caller sets x_space.  An unlisted pair does nothing and returns true.
bool transf_x_space(curvidex_params& p, std::string_view current, std::string_view target,
                    const Conversion_Dialogs& dlg = {});

}  // namespace curvidex_classic
