// korv_optimization_lsq, records and module state: the conditions and the
// parameter list of one least-squares fit, the module's error pair and the
// working storage that the fits fill and the reports read.
//
// Arrays run from 1.  The per-parameter arrays of a state vector hold
// Max_Free_Parameters entries; the fits check every count against the
// capacity they are given.  The module storage is sized by the counts of the
// last fit.  Process-global: one fit at a time, from one thread.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "korv_arrays.h"
#include "korv_text.h"

namespace korv {

inline constexpr int Max_Free_Parameters = 3000;
inline constexpr int LSQ_Name_Length = 40;
// Standard deviation written where the data do not determine a parameter.
inline constexpr float LSQ_Undetermined_Sigma = 99999.9f;

// Settings and outcome flags of one fit.
struct LSQ_Conditions_Type {
  bool constrained = false;   // apply the divergence limit (Marquardt fits)
  bool converged = false;     // set by every fit
  int corr_threshold = 0;     // percent: reports list pairs with |r| above it
  int spare_count_1 = 0;
  int spare_count_2 = 0;
  int max_cycles = 0;         // Marquardt cycles; model evaluations of the LM cores
  int n_free = 0;
  int weighting = 0;          // 1: Marquardt weights 1/|yc|
  int print_every = 0;        // > 0: print calls (iflag 0) of the LM cores
  float tolerance = 0.0f;     // relative tolerance of the LM cores, >= 0
  float max_change_pct = 0.0f;
};

// All parameters of a model.
struct LSQ_State_Vector_Type {
  int n_params = 0;
  bool compact_codes = false;  // code = number of the free variable driving it
  int spare_code = 0;
  Array1<float> multipliers = Array1<float>(Max_Free_Parameters, 1.0f);
  Array1<float> values = Array1<float>(Max_Free_Parameters, 0.0f);
  Array1<float> std_devs = Array1<float>(Max_Free_Parameters, 0.0f);
  Array1<float> derivatives = Array1<float>(Max_Free_Parameters, 0.0f);
  Array1<std::int16_t> codes = Array1<std::int16_t>(Max_Free_Parameters, 0);
  Array1<std::string> names = Array1<std::string>(Max_Free_Parameters, blank_text(LSQ_Name_Length));
};

// Error pair of the module (message of 150 characters).  Every fit clears it
// on entry.
extern bool LSQ_Error_Flag;
extern std::string LSQ_Error_Message;
void Init_Err_LSQ();
void set_lsq_error(std::string_view text);

// Working storage of the last fit (leading n x n blocks in use).
extern Array1<std::string> Free_Parameter_Names;  // names of the free variables
extern Array2<float> Curvature_Matrix;            // J^T J (normal matrix)
extern Array2<float> Scaled_Inverse_Matrix;       // inverse of the scaled matrix, or correlations
extern Array1<float> New_Values;                  // indexed like the state vector
extern Array1<float> Shifts;
// The free parameters of the last classic Marquardt fit (Marquardt_Fit_V1)
// in the order of its state vector, and their standard deviations.
extern Array1<float> Free_Values;
extern Array1<float> Free_Sigmas;
// The last progress line of a Marquardt fit (a cycle's " => Cycle No.:"
// line, a failure or the convergence), 180 characters.
extern std::string Marquardt_Line;

// Sizes the working storage for n free variables and np parameters
// (contents cleared; names blank).
void size_lsq_storage(int n, int np);

// Sizes the curvature and scaled inverse matrices alone (cleared).
void size_lsq_matrices(int n);

// Sizes the free-parameter names alone (blank).
void size_lsq_names(int n);

// Weighted chi-square: sum of w(i) (y(i) - yc(i))^2 over 1..nobs, divided by
// nfr.  nobs = 0 gives 0.
float fchisq(int nfr, int nobs, const Array1<float>& y, const Array1<float>& w, const Array1<float>& yc);

// Divergence limit: a free variable a(k) whose change from its value v before
// the cycle exceeds max_change_pct percent of |v| (|v| > 1e-7) is put back to
// v, its sigma set to 0 and its name marked "-*".
void box_constraints(Array1<float>& a, Array1<float>& sa, bool& restored, const LSQ_Conditions_Type& c,
                     const LSQ_State_Vector_Type& vs);

}  // namespace korv
