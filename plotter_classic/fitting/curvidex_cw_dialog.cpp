#include "curvidex_cw_dialog.h"

#include <algorithm>
#include <cstdint>
#include <sstream>

namespace curvidex_classic {

namespace {

bool read_real(std::string text, float& v) {
  if (text.find_first_not_of(" \t") == std::string::npos) text = "0.0";
  std::istringstream in(text);
  return static_cast<bool>(in >> v);
}

// Keeps the peaks flagged in `stay` in their order, values and codes
// together; returns their number.
int keep_peaks(CW_Fit_Context& f, const std::vector<bool>& stay) {
  korv::Array1<float>& v = f.LSQ_state.values;
  korv::Array1<std::int16_t>& c = f.LSQ_state.codes;
  int kept = 0;
  for (int k = 1; k <= f.npeaks; ++k) {
    if (!stay[static_cast<size_t>(k - 1)]) continue;
    ++kept;
    for (int q = 0; q < 4; ++q) {
      v(4 * kept + 8 + q) = v(4 * k + 8 + q);
      c(4 * kept + 8 + q) = c(4 * k + 8 + q);
    }
  }
  for (int k = kept + 1; k <= f.npeaks; ++k)
    for (int q = 0; q < 4; ++q) {
      v(4 * k + 8 + q) = 0.0f;
      c(4 * k + 8 + q) = 0;
    }
  f.npeaks = kept;
  f.LSQ_state.n_params = cw_parameter_count(f.model.Nbac, kept);
  return kept;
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
    if (!read_real(edit(i), *targets[i - 1])) {
      o.bad_edit = i;
      return o;
    }
  m.Nbac = 2;
  m.bkg_pos(1) = m.Ang_init;
  m.bkg_pos(2) = m.Ang_fin;
  for (int i = 1; i <= 4 * n; ++i)
    if (!read_real(edit(15 + i), v(11 + i))) {
      o.bad_edit = 15 + i;
      return o;
    }
  float cycles = 0.0f;
  if (!read_real(edit(16 + 4 * n), cycles) || cycles != static_cast<float>(static_cast<int>(cycles))) {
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

}  // namespace curvidex_classic
