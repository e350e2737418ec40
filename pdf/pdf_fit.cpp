/*
 * Refines chosen parameters of one phase and one pattern against the observed G(r). Fit_PDF hands
 * LM_Derv a callback that writes trial values through PDF_Param_Value into the caller's model,
 * rebuilds the atoms with Model_Structure and returns weighted residuals or their derivatives. The
 * model is the shared state and changes with each trial, so a last pass puts the final variables
 * back and recomputes G.
 */
#include "pdf_fit.h"

#include <cmath>

#include "korv_crystal_metrics.h"

namespace pdf {

float& PDF_Param_Value(PDF_Fit_Model& m, const PDF_Param& p) {
  using K = PDF_Param_Kind;
  switch (p.kind) {
    case K::Scale: return m.Pattern.Scale;
    case K::Xfract: return m.Phase.Xfract;
    case K::Qdamp: return m.Pattern.Qdamp;
    case K::Qbroad: return m.Pattern.Qbroad;
    case K::Delta1: return m.Phase.Delta1;
    case K::Delta2: return m.Phase.Delta2;
    case K::Size_D: return m.Phase.sph_d;
    case K::Sharpf: return m.Phase.Sharpf;
    // Cell holds three lengths and then three angles from index 0, while axis counts from 1:
    // length axis 2 is Cell[1], angle axis 2 is Cell[4].
    case K::Cell_Length: return m.Cell[p.axis - 1];
    case K::Cell_Angle: return m.Cell[p.axis + 2];
    case K::Atom_X: return m.Atoms.atom(p.index).x(p.axis);
    case K::Atom_Biso: return m.Atoms.atom(p.index).biso;
    case K::Atom_Occ: return m.Atoms.atom(p.index).occ;
    case K::Atom_U: return m.Atoms.atom(p.index).u(p.axis);
  }
  return m.Pattern.Scale;
}

PDF_Structure Model_Structure(const PDF_Fit_Model& m) {
  PDF_Structure s;
  korv::set_crystal_cell(korv::Vec3f{{m.Cell[0], m.Cell[1], m.Cell[2]}}, korv::Vec3f{{m.Cell[3], m.Cell[4], m.Cell[5]}},
                         s.Cell);
  Generate_Supercell_Atoms(m.Atoms, m.Group, m.Supcel, s);
  return s;
}

bool Fit_PDF(PDF_Fit_Model& m, const std::vector<PDF_Param>& params, korv::LSQ_Conditions_Type& c,
             korv::Array1<float>& sx, float& chi2, std::string& message) {
  int n = 0;
  // n is the highest code, not the number of parameters: four parameters with codes 1, 1, 1, 2
  // give two free variables.
  for (const PDF_Param& p : params) n = std::max(n, p.code);
  const int npts = m.Pattern.npts;
  for (int k = 1; k <= npts; ++k)
    if (!(m.Pattern.Sigma(k) > 0.0f)) {
      set_pdf_error("The standard deviations of the pattern must be positive");
      return false;
    }
  if (n < 1 || npts < n) {
    set_pdf_error("Nothing to refine or fewer points than free parameters");
    return false;
  }
  std::vector<float> p0;
  // Start values are kept because each trial overwrites the model; shifts are added to these, so
  // they do not accumulate.
  for (const PDF_Param& p : params) p0.push_back(PDF_Param_Value(m, p));
  // The minimiser squares the residuals, so the square root makes the pattern weight count once in
  // the sum.
  const double wt = std::sqrt(std::max(m.Pattern.Weight, 0.0f));
  bool failed = false;
  PDF_Calculation_State state;
  korv::Array2<float> D;
  auto set_values = [&](const korv::Array1<float>& x) {
    for (size_t i = 0; i < params.size(); ++i)
      PDF_Param_Value(m, params[i]) = p0[i] + params[i].mult * x(params[i].code);
  };
  korv::LM_Der_Function model = [&](int, int, const korv::Array1<float>& x, korv::Array1<float>& fvec,
                                    korv::Array2<float>& fjac, int& iflag) {
    if (iflag == 0) return;
    set_values(x);
    PDF_Structure s = Model_Structure(m);
    Calculate_PDF_Derivatives(m.Phase, s, m.Kinds, m.Pattern, params, state, D);
    if (PDF_Error_Flag) {
      failed = true;
      // A negative iflag tells lmder to stop.
      iflag = -1;
      return;
    }
    for (int k = 1; k <= npts; ++k) {
      double w = wt / m.Pattern.Sigma(k);
      if (iflag == 1) fvec(k) = static_cast<float>((m.Pattern.Gcalc(k) - m.Pattern.Gobs(k)) * w);
      if (iflag == 2)
        for (int j = 1; j <= n; ++j) fjac(k, j) = static_cast<float>(D(k, j) * w);
    }
  };
  c.n_free = n;
  korv::Array1<float> x(n, 0.0f);
  sx = korv::Array1<float>(n, 0.0f);
  korv::LM_Derv(model, npts, c, x, sx, chi2, false, message);
  set_values(x);
  PDF_Structure s = Model_Structure(m);
  PDF_Calculation_State last;
  Calculate_PDF(m.Phase, s, m.Kinds, m.Pattern, last);
  return !failed;
}

}  // namespace pdf
