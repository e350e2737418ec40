// Instrumental widths: the modified Caglioti law, the Gaussian and
// Lorentzian widths of the resolution by IRESO, the inversion of the
// Thompson-Cox-Hastings relations (P. Thompson, D. E. Cox, J. B. Hastings,
// J. Appl. Cryst. 20 (1987) 79) and the integral breadth of a Voigt
// function, and the tables of FWHM against 2theta.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "curvidex_macros.h"
#include "curvidex_params.h"

namespace curvidex_classic {

// FWHM = sqrt(U tan^2 + V tan + W + Z / cos) of theta = 2theta / 2 with
// U V W Z given; -0.1 (after the message) for a negative square.
void caglioti_formula(float u, float v, float w, float z, float two_theta, float& fwhm, const Report_Sinks& out = {});

// tch_eta - eta(q), eta(q) = 1.36603 q - 0.47719 q^2 + 0.11116 q^3.
float feta(const curvidex_params& p, float q);
// tch_fwhm - H(g, tch_hl) of the TCH fifth-power width law.
float fgau(const curvidex_params& p, float g);
// Brent's root of f between x1 and x2 to tol; command.read_ok false (and
// the message) when they do not bracket a root.
float zbrent(curvidex_params& p, const std::function<float(float)>& f, float x1, float x2, float tol,
             const Report_Sinks& out = {});

// HG and HL at two_theta from irf_params by IRESO (-2, -1, 1); HG -0.1
// after a message when a square is negative or the TCH equations fail.
void calcul_hg_hl(curvidex_params& p, float two_theta, float& hg, float& hl, const Report_Sinks& out = {});

// The TCH total width of HG and HL.
float tch_total_fwhm(float hg, float hl);

// Integral breadth of the Voigt function of integral breadths bg and bl
// (J. I. Langford, J. Appl. Cryst. 11 (1978) 10).
void calcul_beta(float bg, float bl, float& beta);

// The table "caglioti.xy" (FWHM at every whole 2theta of the range) in
// directory: its lines, as written.  U V W Z given.
std::string caglioti_table(float u, float v, float w, float z, float from, float to, const Report_Sinks& out = {});

// The three resolution tables "IRF_HG.xy", "IRF_HL.xy" and "IRF_Hpv.xy" at
// every whole 2theta of the range, by IRESO (1, -1; 4 and 8 from the width
// table two_theta/hg/hl, interpolated by splines).  A Gaussian width that
// cannot be had ends the tables with a "problem" line.
struct IRF_Tables {
  std::string hg, hl, hpv;
};
IRF_Tables irf_tables(curvidex_params& p, float from, float to, const std::vector<float>& table_2theta,
                      const std::vector<float>& table_hg, const std::vector<float>& table_hl,
                      const Report_Sinks& out = {});

}  // namespace curvidex_classic
