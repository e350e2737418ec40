// The console pair-distribution program Pairdist: one run of a job file,
// a calculation of G(r) or its Levenberg-Marquardt fit to measured G(r),
// and the files it writes.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "korv_arrays.h"
#include "pdf_codes.h"
#include "pdf_job.h"

namespace pdf {

// A time in seconds as factor and unit: below 60 s (rounded) seconds, up
// to 3600 s minutes, above hours.
void Format_CPU_Time(float seconds, float& factor, std::string& label);

// The four fields of pair keys packed in the classic 10/10/20/14 layout:
// row k holds supercell atom, asymmetric-unit atom, translation, fourth field.
korv::Array2<int> Unpack_Pair_Keys(const std::vector<Pair_Key>& keys);

// The four fields of one such key (bits 54-63 are not read).
struct Pair_Key_Fields {
  int j = 0, i = 0, t = 0, d = 0;
};
Pair_Key_Fields Unpack_Pair_Key(Pair_Key key);

// G(r) of every phase summed on the pattern's grid (Gcalc replaced); with
// params, D(k, code) the summed derivatives.  Clears the error pair; false
// (error pair set) when a phase cannot be calculated.
bool Calculate_Job_PDF(PDF_Job_Type& job, const PDF_Codes_Type* codes, int pattern,
                       std::vector<PDF_Calculation_State>& states, korv::Array2<float>* D = nullptr);

// G(r) of every pattern from all phases (each pattern's Gcalc replaced) and,
// with D, the derivatives by the refined variables: D gets one row per
// point of the patterns with points, pattern after pattern (the rows of
// the fit), and one column per code (ncol columns; 0: the largest code of
// the model).  The fit's model: sharpening, particle size and pairs over
// 2.15 FWHM.  Clears the error pair; false (error pair set) when a phase
// cannot be calculated.
// The pair peaks (Gaussians) that the last Calculate_PDF_Derivatives
// added: every pair that passed the width test, over all patterns and phases.
extern int Num_Gaussians;

bool Calculate_PDF_Derivatives(PDF_Job_Type& job, const PDF_Codes_Type& codes,
                               std::vector<PDF_Calculation_State>& states, korv::Array2<float>* D = nullptr,
                               int ncol = 0);

// G(r) of every pattern (each Gcalc replaced) as plain pair sums over +-2.12
// FWHM of every pair (no sharpening, no particle-size envelope) and, with
// D, its derivatives: D(k, code) for the points k of a pattern (every
// pattern writes rows 1..npts; the columns of the scale, damping and
// fractions are assigned, the others added to, so they start at zero).
// Parameters are found at their entries of the non-atomic list: the scale,
// damping and broadening of the last pattern, and per phase its fraction,
// delta1, delta2 and the six cell entries; then the atoms' coordinates,
// occupancies, B and U.  The occupancy multiplier of every atom becomes
// mult / (general multiplicity).  A translation whose width comes out 0 adds
// nothing.  Clears the error pair; false (error pair set) when the pair
// kinds of a phase cannot be made.
bool Calculate_PDF_With_Derivatives(PDF_Job_Type& job, const PDF_Codes_Type& codes, korv::Array2<float>* D = nullptr);

// The refined job written as a job file the program reads again, replacing
// name whole (korv_io_replace).  chi2 < 0: no chi-square line.  False
// (message naming the file) with the old file kept when it cannot.
bool Write_Refined_KLF(const PDF_Job_Type& job, const std::string& name, float chi2, std::string& message);

// The viewer command file <out_code>.vesta that imports <out_code>.cif of
// phase 1, with the box, bonds (CONN) and polyhedra (POLY) of the job's
// LVS_CMD lines.  False (message set) when it cannot be written.
bool Write_PDF_VESTA_File(const PDF_Job_Type& job, const std::string& out_code, std::string& message);

// What the fit's residual function works on: the job and its codes, the
// calculation states and derivative rows, the listing for the progress
// lines and the smallest reduced chi-square of the run (kept across the
// global iterations).  failed: a calculation failed (error pair set).
struct Fit_Context {
  PDF_Job_Type* job = nullptr;
  PDF_Codes_Type* codes = nullptr;
  std::vector<PDF_Calculation_State> states;
  korv::Array2<float> D;
  bool failed = false;
  int Listing = 0;
  float Best_Chi2 = 1.0e35f;
};

// The model function of the fit (iflag 1: the residuals at x into fvec; 2:
// their Jacobian at the model's point into fjac; any other value: nothing).
// Rows: the points of the active patterns, weight (Gobs - Gcalc)/sigma,
// then the distance and angle restraints of the phases whose restraints
// are on; rows beyond them are zero.  A residual evaluation takes x into
// the refinable-parameter table (the shifts from its previous values) and
// sets the model from its values; when its reduced chi-square is below the
// best of the run it counts an improvement and prints the progress line,
// otherwise the table and the model go back to the previous values.  The
// Jacobian leaves the table and the model alone.
void PDF_Fit_Residuals(Fit_Context& cx, int n, const korv::Array1<float>& x, korv::Array1<float>& fvec,
                       korv::Array2<float>& fjac, int iflag);

// A whole run, as the command line gives it (args without the program
// name): 0 arguments asks for the code on standard input; 1 the job code
// (an extension is cut); 2 the code and a word holding "calc" (a
// calculation) or "new" (a numbered copy of the refined job as well).
// Returns the exit status: 0 after " => Pairdist Finished! ", 1 on a stop.
// The listing is written once the job and its data are read (a failed
// start writes nothing); a run whose outputs would replace one of its
// inputs is refused before it writes anything.
int Run_Pairdist(const std::vector<std::string>& args);

}  // namespace pdf
