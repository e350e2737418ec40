// Solution of the normal equations of a least-squares cycle: Gauss-Jordan
// elimination in double precision with row equilibration and implicit
// partial pivoting (only an index vector moves), returning in place the
// inverse matrix, the solution vector and an estimate of the condition number
// in the infinity norm, ||A|| ||A^-1||.
#pragma once

#include <string>

#include "korv_arrays.h"
#include "refine_run_arrays.h"

namespace refine {

// A pivot is refused when its magnitude is at most this fraction of the
// largest magnitude of its column in the row-equilibrated matrix (or below
// 1.0e-40): such a column is, to working precision, a combination of the
// columns eliminated before it.
inline constexpr double Relative_Pivot_Tolerance = 1.0e-12;

// Working storage of the solution, sized once for a run by the largest
// number of refined parameters.
struct Solver_Work {
  korv::Array2<double> M;   // equilibrated copy of the matrix
  korv::Array1<double> v;   // copy of the right-hand side
  korv::Array1<double> s;   // row scale factors
  korv::Array1<double> colmax;  // largest |M(i,k)| of each scaled column
  korv::Array1<int> perm;   // row indices
  int size = 0;
};

void Size_Solver_Work(Solver_Work& work, int max_param);

// Outcome of a solution: when singular, column is the refined parameter whose
// column (or, for an all-zero row, whose row) leaves no usable pivot; A and b
// are then unchanged.
struct Solve_Status {
  bool singular = false;
  int column = 0;
};

// Solves A x = b for the leading n x n block of A (both triangles set) and
// the first n elements of b.  On success A holds A^-1, b holds x and cond the
// estimate ||A||_inf ||A^-1||_inf (1 for n = 1).  With n < 1 nothing is
// computed and cond is 0.  work must be sized for at least n (it is resized
// otherwise).
Solve_Status Solve_Normal_Equations(korv::Array2<double>& A, korv::Array1<double>& b, int n,
                                    float& cond, Solver_Work& work);

// The listing and screen lines of a singular solution, naming the parameter
// of the failing column by its symbolic name (NAMPAR) and number.
std::string Singular_Parameter_Line(const Solve_Status& status, const Refined_Param_Type& param);

// Reports a singular solution: " ==> Singular matrix!!, fix some parameters!"
// and the parameter line to the listing unit (when connected), the message
// and the parameter line to the screen, then the stop box " Singular
// Matrix!! ", which ends the run (throws Run_Abort to the run driver).
[[noreturn]] void Report_Singular_Matrix(const Solve_Status& status, const Refined_Param_Type& param,
                                         int listing_unit);

}  // namespace refine
