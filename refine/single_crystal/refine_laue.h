// Laue (white-beam) integrated intensities: the raw intensity files of a
// pattern read into the observation slots, the unique reflections of each
// phase with the observations linked to them, and the least-squares pass
// that evaluates each linked reflection once and every observation at its
// own wavelength.
#pragma once

#include <vector>

#include "korv_arrays.h"

namespace refine {

// Reads the raw intensity files of Laue pattern p (Uni 10) for phase ph:
// the first phase that reaches the pattern reads every file, a later one
// reads nothing (NREF 0).  Observation lines: h k l [ivk] F^2 sigma x1 d x3
// beta lambda x6 x7 [phase code with "multiphase"] [domain], free format;
// "!" and "#" lines skipped.  The domain (1..24, the observation's ICOD) is
// read when a phase of the job has twin domains; out of range, the
// observation is excluded.  Stops the run on a missing file, too many or no
// observations.
void Read_Laue_Raw_Intensities(int p, int ph);

// The slots of every stored observation of Laue pattern p (the reader puts
// them all in the block of the phase that read them); last = 0 when none.
void Laue_Observation_Range(int p, int& first, int& last);
// The phase an observation belongs to: its phase code with "multiphase",
// else the phase that read it.
int Laue_Own_Phase(int p, int g);

// True when some phase of the job has twin domains: the Laue lines carry
// the domain and the cycles take the domain variant of the pass.
bool Laue_Twin_Job();

// Forgets which Laue patterns have been read (a new run reads them again).
void Reset_Laue_Read_Marks();

// One unique reflection of a phase's list.
struct Laue_List_Entry {
  int h = 0, k = 0, l = 0, kv = 0;
  float s = 0.0f;           // sin(theta)/lambda at set-up
  bool measured = false;    // an observation is linked to it
  float F2 = 0.0f;          // of the last pass
  int first_obs = 0;        // slot of the first observation linked (the kernel's row)
};
extern std::vector<std::vector<Laue_List_Entry>> Laue_Reflection_List;  // per phase 1..Nph at [ph]
extern korv::Array2<int> Laue_Link;  // (g, p): list entry of observation g, 0 = none

// Builds the list of every phase contributing to a Laue pattern (unique
// reflections with Friedel pairs merged between the patterns' sin(theta)/
// lambda limits) and links the observations of every pattern
// (Assign_Laue_Observations).
void Laue_Wavelength_Histogram();

// Links each fundamental observation of pattern p whose own phase is the
// phase of the list (its phase code with "multiphase", else the phase that
// read it) to the first equivalent entry within Delta(SinT/Lamb) of its
// sin(theta)/lambda; with "multiphase" gives every phase the counts and
// sums of its own observations (Laue_Phase_Statistics); reports the counts and writes the histogram of the
// observed wavelengths (100 bins) to exp_wavelength_histogram.dat beside
// the job (pattern 1; _p for the others).
void Assign_Laue_Observations(int p);

// The Laue least-squares pass of pattern p: F^2 once per measured list
// entry, Ical = S CORR F^2 per observation (CORR of Laue_Corrections at its
// wavelength), clusters summed, VX and the upper triangle of RJAC
// accumulated when normal_equations.  Returns chi^2 = sum w (Fo - Ic)^2 and
// the clusters compared.
struct Laue_Pass_Sums {
  double Chi2 = 0.0;
  int N_Used = 0;
};
Laue_Pass_Sums Laue_Intensities_LSQ(int p, int npar, bool normal_equations = true);

// The same pass for a job with twin domains, every observation of each
// phase of integrated data (|Irf| 4, or all with Cry 4) evaluated at its own
// indices and the current cell, satellites and spots without a list entry
// included, with CORR of Laue_Corrections: the scale of an
// observation of domain q (its ICOD) is Scale X(q), X(q) = Dom_xq and, for
// the last domain of a phase with N_Domains > 0, 1 - the sum of the others;
// a phase without domains keeps its scales Sc1..Sc24.  An observation of a
// domain the phase has not is left out (one warning for the pass).
Laue_Pass_Sums Laue_Intensities_LSQ_Domains(int p, int npar, bool normal_equations = true);

// Value-only pass of pattern p, every observation at its own indices as in
// the domain variant (its scales in a twin job): ratio[ph] = sum Fo / sum Ic
// over the observed clusters of each phase of integrated data, 0 without
// any; entries of other phases left as they were.  No derivative is kept.
void Laue_Scale_Ratios(int p, float* ratio);

// The counts and sums of phase ph's own observations in Laue pattern p
// (Nobserv, SumF, SumF2, SumF2w, their fundamental and satellite parts and
// the mean variance), by the phase's RMub and the pattern's Iwg, as the
// reader forms them.  Int_NRef, the block of stored slots, is left alone.
void Laue_Phase_Statistics(int p, int ph);

// Rows of the correction table filled for phase ph by the last intensity
// pass of its pattern: first (1-based; every phase numbers its rows from
// 1, so a later phase writes over an earlier one's) and count; count 0
// when none.
void Laue_Correction_Rows_Of(int ph, int& first, int& count);

}  // namespace refine
