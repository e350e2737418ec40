// Intrinsic profile components of constant-wavelength peaks: the observed
// widths split into Gaussian and Lorentzian parts by the Thompson-Cox-
// Hastings relations, the instrument's parts at the same angle removed
// (Gaussian in quadrature, Lorentzian linearly), the integral breadths in
// reciprocal units, the apparent size (Scherrer) and the maximum strain.
#pragma once

#include <string>
#include <vector>

#include "curvidex_cw_model.h"
#include "curvidex_macros.h"
#include "curvidex_params.h"
#include "curvidex_resolution.h"

namespace curvidex_classic {

struct CW_Intrinsic_Row {
  float two_theta = 0.0f, d_star = 0.0f;
  float hg_obs = 0.0f, hg_inst = 0.0f, hg_sample = 0.0f, hl_obs = 0.0f, hl_inst = 0.0f, hl_sample = 0.0f;
  float beta_star = 0.0f;  // sample integral breadth, 1e-3 / A
  float size = 0.0f, strain = 0.0f;
  bool ok = false;  // sample components defined
  std::string text;
};

struct CW_Intrinsic_Report {
  std::vector<CW_Intrinsic_Row> rows;
  int averaged = 0;  // peaks in the averages
  float mean_size = 0.0f, size_spread = 0.0f, mean_strain = 0.0f, strain_spread = 0.0f;
  std::vector<std::string> average_lines;
};

// The rows of the peaks of the last fit (a model pass with point 1 done);
// the instrument from p.arith (IRESO, irf_params) or the width table of
// `table` for IRESO 4 and 8.  The averages are over the peaks whose
// sample components are defined.  False when a TCH root cannot be found.
bool cwl_intrinsic_components(curvidex_params& p, CW_Fit_Context& f, float lambda1, const IRF_Resolution& table,
                              CW_Intrinsic_Report& report, const Report_Sinks& out = {});

// The report's header: the data file, the resolution file and its type
// (the IRESO line, for the window only, is flagged by its index in
// window_only), the law of IRESO 1 with its six parameters, the items
// listed, the wavelength when lambda1 is above 1e-6 and the column header.
struct CW_Intrinsic_Header {
  std::vector<std::string> lines;
  size_t window_only = 0;
};
CW_Intrinsic_Header cwl_intrinsic_header(const curvidex_params& p, const std::string& data_file,
                                         const std::string& irf_file, float lambda1);

}  // namespace curvidex_classic
