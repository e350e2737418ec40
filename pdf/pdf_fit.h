// Least-squares fit of a phase's G(r) to an observed pattern: weighted
// residuals (Gcalc - Gobs) / sigma and their Jacobian from the model's
// derivatives, minimised by Levenberg-Marquardt (MINPACK lmder through
// LM_Derv).
#pragma once

#include <string>
#include <vector>

#include "korv_optimization_lsq.h"
#include "pdf_structure.h"

namespace pdf {

// What a fit changes: the settings and the structure as parameter values.
struct PDF_Fit_Model {
  PDF_Phase Phase;
  korv::Space_Group_Type Group;
  korv::Atom_List_Type Atoms;
  korv::Vec3i Supcel{{1, 1, 1}};
  float Cell[6] = {1, 1, 1, 90, 90, 90};
  PDF_Pattern Pattern;
  Pair_Type_Table Kinds;
};

// The value a parameter names in the model.
float& PDF_Param_Value(PDF_Fit_Model& m, const PDF_Param& p);

// The structure of the model (cell and super-cell atoms).
PDF_Structure Model_Structure(const PDF_Fit_Model& m);

// Refines the parameters: each code is one free variable x(code), starting
// at 0, and every parameter of that code is p0 + mult x(code).  On return
// the model holds the refined values, sx(code) the standard deviations of
// the variables, chi2 the reduced chi-square and Gcalc the final G.
// Returns false (error pair set) when a calculation fails or a sigma is not
// positive.
bool Fit_PDF(PDF_Fit_Model& m, const std::vector<PDF_Param>& params, korv::LSQ_Conditions_Type& c,
             korv::Array1<float>& sx, float& chi2, std::string& message);

}  // namespace pdf
