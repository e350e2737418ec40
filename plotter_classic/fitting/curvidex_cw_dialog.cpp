#include "curvidex_cw_dialog.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <sstream>

#include "curvidex_fit_job.h"
#include "curvidex_widths.h"

namespace curvidex_classic {

namespace {

bool dialog_real(std::string text, float& v) {
  if (text.find_first_not_of(" \t") == std::string::npos) text = "0.0";
  std::istringstream in(text);
  return static_cast<bool>(in >> v);
}

int keep_peaks(CW_Fit_Context& f, const std::vector<bool>& stay) {
  f.npeaks = keep_peak_slots(f.LSQ_state, f.model.Nbac + 10, 4, f.npeaks, stay);
  f.LSQ_state.n_params = cw_parameter_count(f.model.Nbac, f.npeaks);
  return f.npeaks;
}

}  // namespace

CW_Dialog_Outcome cwl_dialog_ok(CW_Fit_Context& f, const CW_Dialog_Entries& e, bool irf_loaded) {
  CW_Dialog_Outcome o;
  const int n = f.npeaks;
  korv::Array1<float>& v = f.LSQ_state.values;
  korv::Array1<std::int16_t>& c = f.LSQ_state.codes;
  CW_Peak_Fit_Model_Type& m = f.model;
  // Edit slots in order: the model fields, then p(i) of each parameter edit.
  float* targets[15] = {&m.Ang_init, &m.Ang_fin, &m.Lambda1, &m.Lambda2, &v(1),  &v(10), &v(11), &v(2),
                        &v(3),       &v(4),      &v(5),      &v(6),      &v(7), &v(8),  &v(9)};
  const auto edit = [&](int i) { return i <= static_cast<int>(e.edits.size()) ? e.edits[static_cast<size_t>(i - 1)] : ""; };
  for (int i = 1; i <= 15; ++i)
    if (!dialog_real(edit(i), *targets[i - 1])) {
      o.bad_edit = i;
      return o;
    }
  m.Nbac = 2;
  m.bkg_pos(1) = m.Ang_init;
  m.bkg_pos(2) = m.Ang_fin;
  for (int i = 1; i <= 4 * n; ++i)
    if (!dialog_real(edit(15 + i), v(11 + i))) {
      o.bad_edit = 15 + i;
      return o;
    }
  float cycles = 0.0f;
  if (!dialog_real(edit(16 + 4 * n), cycles) || cycles != static_cast<float>(static_cast<int>(cycles))) {
    o.bad_edit = 16 + 4 * n;
    return o;
  }
  o.read = true;
  o.ncyc = std::min(static_cast<int>(cycles), 99);
  f.LSQ_conditions.max_cycles = o.ncyc;
  // Every box, U, V, Z and X included, sets its code.
  const int box_param[11] = {1, 10, 11, 2, 3, 4, 5, 6, 7, 8, 9};
  const auto box = [&](int i) { return i <= static_cast<int>(e.boxes.size()) && e.boxes[static_cast<size_t>(i - 1)]; };
  for (int i = 1; i <= 11; ++i) c(box_param[i - 1]) = box(i) ? 1 : 0;
  for (int i = 1; i <= 4 * n; ++i) c(11 + i) = box(11 + i) ? 1 : 0;
  f.LSQ_state.n_params = cw_parameter_count(2, n);
  // Peaks whose keep box is cleared leave with their codes (none when no box is ticked).
  std::vector<bool> stay(static_cast<size_t>(n), true);
  int ticked = 0;
  for (int k = 1; k <= n; ++k) {
    const bool t = k <= static_cast<int>(e.keep.size()) ? e.keep[static_cast<size_t>(k - 1)] : true;
    stay[static_cast<size_t>(k - 1)] = t;
    ticked += t ? 1 : 0;
  }
  if (ticked > 0 && ticked < n) keep_peaks(f, stay);
  o.create_irf = e.output == 1;
  o.create_ipc = e.output == 2;
  if (o.create_ipc && !irf_loaded)
    o.messages.push_back("!! I.R.F. missing : intrinsic components can not be calculated !!");
  // Peaks outside the range leave the list the same way.
  std::vector<bool> inside(static_cast<size_t>(f.npeaks), false);
  int count = 0;
  for (int k = 1; k <= f.npeaks; ++k) {
    const float x = v(4 * k + 8);
    inside[static_cast<size_t>(k - 1)] = m.Ang_init < x && x < m.Ang_fin;
    count += inside[static_cast<size_t>(k - 1)] ? 1 : 0;
  }
  if (count == 0 && f.npeaks > 0) {
    o.messages.push_back(" !! No reflexions in the angular range !!");
    f.npeaks = 0;
    f.LSQ_state.n_params = cw_parameter_count(2, 0);
  } else if (count < f.npeaks) {
    keep_peaks(f, inside);
  }
  if (m.Lambda1 >= 1.0e-6f && m.Lambda2 >= 1.0e-6f && v(1) >= 1.0e-6f) {
    m.lambda_ratio = m.Lambda2 / m.Lambda1;
    m.Jobt = 1;
  } else {
    m.lambda_ratio = 1.0f;
    m.Jobt = 2;
  }
  m.Cont = 0;
  m.Inte = 1;
  m.Npeak = f.npeaks;
  return o;
}

void cwl_dialog_exit(CW_Fit_Context& f) {
  korv::Array1<float>& v = f.LSQ_state.values;
  if (v(8) < 0.0001f) v(8) = 0.0002f;
  f.model.asymmetry_on = v(2) > 1.0e-6f || v(3) > 1.0e-6f;
  f.model.asymmetry_single = v(3) < 1.0e-6f;
  if (f.model.asymmetry_single) v(3) = 0.0f;
}

void tof_dialog_presets(TOF_Fit_Context& f, const IRF_Resolution& irf) {
  f.model.Nbac = 2;
  if (f.LSQ_conditions.max_cycles == 0) f.LSQ_conditions.max_cycles = 30;
  if (!(f.model.Dtt1 > 1.0e-6f)) return;
  korv::Array1<float>& v = f.LSQ_state.values;
  const float d = (f.model.TOF_init + f.model.TOF_fin) / (2.0f * f.model.Dtt1);
  v(1) = irf.alfbe[0] + irf.alfbe[2] / d;
  v(2) = irf.alfbe[1] + irf.alfbe[3] / (d * d * d * d);
  const float var = irf.sigma[0] * d * d * d * d + irf.sigma[1] * d * d + irf.sigma[2];
  const float hg = std::sqrt(8.0f * 0.6931472f * var);
  const float hl = irf.gamma[0] * d * d + irf.gamma[1] * d + irf.gamma[2];
  const float h = tch_total_fwhm(hg, hl);
  // Without resolution widths the mixing is left as it is.
  if (h > 0.0f) {
    const float q = hl / h;
    v(6) = 1.36603f * q - 0.47719f * q * q + 0.11116f * q * q * q;
  }
}

TOF_Dialog_Outcome tof_dialog_ok(TOF_Fit_Context& f, const CW_Dialog_Entries& e, float& p1) {
  TOF_Dialog_Outcome o;
  const int n = f.npeaks;
  korv::Array1<float>& v = f.LSQ_state.values;
  korv::Array1<std::int16_t>& c = f.LSQ_state.codes;
  TOF_Peak_Fit_Model_Type& m = f.model;
  const auto edit = [&](int i) { return i <= static_cast<int>(e.edits.size()) ? e.edits[static_cast<size_t>(i - 1)] : ""; };
  float dtt1 = 0.0f;
  if (!dialog_real(edit(1), m.TOF_init)) return o.bad_edit = 1, o;
  if (!dialog_real(edit(2), m.TOF_fin)) return o.bad_edit = 2, o;
  m.bkg_pos(1) = m.TOF_init;
  m.bkg_pos(2) = m.TOF_fin;
  if (!dialog_real(edit(3), dtt1)) return o.bad_edit = 3, o;
  if (dtt1 < 1.0e-6f) {
    // The constant is kept, in the model and in the pattern, until one is given.
    o.messages.push_back(" d to TOF coefficient must absolutely be entered !");
    o.ask_again = true;
    return o;
  }
  m.Dtt1 = dtt1;
  p1 = dtt1;
  float* targets[8] = {&v(7), &v(8), &v(1), &v(2), &v(3), &v(4), &v(5), &v(6)};
  for (int i = 4; i <= 11; ++i)
    if (!dialog_real(edit(i), *targets[i - 4])) return o.bad_edit = i, o;
  for (int i = 1; i <= 6 * n; ++i)
    if (!dialog_real(edit(11 + i), v(8 + i))) return o.bad_edit = 11 + i, o;
  float cycles = 0.0f;
  if (!dialog_real(edit(12 + 6 * n), cycles) || cycles != std::floor(cycles)) return o.bad_edit = 12 + 6 * n, o;
  o.read = true;
  o.ncyc = std::min(static_cast<int>(cycles), 99);
  f.LSQ_conditions.max_cycles = o.ncyc;
  const auto box = [&](int i) { return i <= static_cast<int>(e.boxes.size()) && e.boxes[static_cast<size_t>(i - 1)]; };
  const int box_param[8] = {7, 8, 1, 2, 3, 4, 5, 6};
  for (int i = 1; i <= 8; ++i) c(box_param[i - 1]) = box(i) ? 1 : 0;
  for (int i = 1; i <= 6 * n; ++i) c(8 + i) = box(8 + i) ? 1 : 0;
  std::vector<bool> stay(static_cast<size_t>(n), true);
  int ticked = 0;
  for (int k = 1; k <= n; ++k) {
    const bool t = k <= static_cast<int>(e.keep.size()) ? e.keep[static_cast<size_t>(k - 1)] : true;
    stay[static_cast<size_t>(k - 1)] = t;
    ticked += t ? 1 : 0;
  }
  if (ticked > 0 && ticked < n) f.npeaks = keep_peak_slots(f.LSQ_state, 9, 6, n, stay);
  std::vector<bool> inside(static_cast<size_t>(f.npeaks), false);
  int count = 0;
  for (int k = 1; k <= f.npeaks; ++k) {
    const float x = v(9 + 6 * (k - 1));
    inside[static_cast<size_t>(k - 1)] = m.TOF_init < x && x < m.TOF_fin;
    count += inside[static_cast<size_t>(k - 1)] ? 1 : 0;
  }
  if (count == 0) {
    o.messages.push_back(" !! No reflexions in the TOF range !!");
    f.npeaks = 0;
  } else if (count < f.npeaks) {
    f.npeaks = keep_peak_slots(f.LSQ_state, 9, 6, f.npeaks, inside);
  }
  f.LSQ_state.n_params = tof_parameter_count(2, f.npeaks);
  m.Npeak = f.npeaks;
  return o;
}

}  // namespace curvidex_classic
