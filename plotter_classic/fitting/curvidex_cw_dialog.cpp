/*
 * Carries fit parameters between the fit state and two parameter dialogs, constant-wavelength and
 * time-of-flight. Opening a dialog first adjusts the state and then turns values and codes into
 * texts and ticks; the record functions lay these out as numbered controls, the entries functions
 * collect them again by id, and the OK functions parse them into values, codes and the peak list.
 * These steps share one order of edits and boxes, so a field added or moved in one has to be added
 * or moved in the others. Values and codes are 1-based and use the same index for the same
 * parameter: globals and backgrounds first, then a fixed number of slots per peak.
 */
#include "curvidex_cw_dialog.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <sstream>
#include <type_traits>

#include "curvidex_fit_job.h"
#include "curvidex_macros.h"
#include "curvidex_widths.h"
#include "korv_gui_dialog.h"

namespace curvidex_classic {

namespace {

// A box's value, read list-directed (its first item; a blank box reads 0):
// "1.5abc" is no number, and a cycle count takes no decimals ("30.0").
template <class T>
bool dialog_value(std::string text, T& v) {
  // An empty text counts as blank too, which is also how an edit missing from the entries ends up
  // as 0.
  if (text.find_first_not_of(" \t") == std::string::npos) text = "0";
  // Parsed into a local, so a text that fails leaves the caller's value as it was.
  T read{};
  if (!read_values(text, read)) return false;
  if constexpr (std::is_floating_point_v<T>)
    if (!std::isfinite(read)) return false;
  v = read;
  return true;
}
bool dialog_real(const std::string& text, float& v) { return dialog_value(text, v); }

// The first peak slot is Nbac + 10, which is 12 with two backgrounds, and each peak takes four
// slots. Both callers pass one flag per current peak. The parameter count is redone here because
// it depends on the number of peaks left.
int keep_peaks(CW_Fit_Context& f, const std::vector<bool>& stay) {
  f.npeaks = keep_peak_slots(f.LSQ_state, f.model.Nbac + 10, 4, f.npeaks, stay);
  f.LSQ_state.n_params = cw_parameter_count(f.model.Nbac, f.npeaks);
  return f.npeaks;
}

}  // namespace

// Edits are written into f one by one as they parse, so a return with bad_edit set leaves the
// earlier ones applied. With "minus" in V, bad_edit is 11, U already has its new value and W still
// has the old one. Codes, cycles and the peak list change only after the last edit has parsed.
CW_Dialog_Outcome cwl_dialog_ok(CW_Fit_Context& f, const CW_Dialog_Entries& e, bool irf_loaded) {
  CW_Dialog_Outcome o;
  const int n = f.npeaks;
  korv::Array1<float>& v = f.LSQ_state.values;
  korv::Array1<std::int16_t>& c = f.LSQ_state.codes;
  CW_Peak_Fit_Model_Type& m = f.model;
  // Edit slots in order: the model fields, then p(i) of each parameter edit.
  float* targets[15] = {&m.Ang_init, &m.Ang_fin, &m.Lambda1, &m.Lambda2, &v(1),  &v(10), &v(11), &v(2),
                        &v(3),       &v(4),      &v(5),      &v(6),      &v(7), &v(8),  &v(9)};
  // Takes the 1-based edit number; a number past the end gives an empty text, which reads as 0.
  const auto edit = [&](int i) { return i <= static_cast<int>(e.edits.size()) ? e.edits[static_cast<size_t>(i - 1)] : ""; };
  // Edit 12 (W), for example, goes through targets[11] to v(6).
  for (int i = 1; i <= 15; ++i)
    if (!dialog_real(edit(i), *targets[i - 1])) {
      o.bad_edit = i;
      return o;
    }
  // The fixed indices below rely on two backgrounds: they occupy v(10) and v(11), so the peaks
  // start at v(12). The range ends just read become the positions of the two background points.
  m.Nbac = 2;
  m.bkg_pos(1) = m.Ang_init;
  m.bkg_pos(2) = m.Ang_fin;
  // Peak edits follow the 15 global ones and land four slots lower: peak 2's position is edit 20
  // and goes to v(16).
  for (int i = 1; i <= 4 * n; ++i)
    if (!dialog_real(edit(15 + i), v(11 + i))) {
      o.bad_edit = 15 + i;
      return o;
    }
  int cycles = 0;
  // The cycles come after all peak edits, so their number moves with the peak count: edit 28 for
  // three peaks. Reading into an int is what makes "30.0" fail here.
  if (!dialog_value(edit(16 + 4 * n), cycles)) {
    o.bad_edit = 16 + 4 * n;
    return o;
  }
  o.read = true;
  // An entry of 150 is stored as 99. A stored 0 is shown as 30 at the next opening.
  o.ncyc = std::min(cycles, 99);
  f.LSQ_conditions.max_cycles = o.ncyc;
  // Every box, U, V, Z and X included, sets its code.
  const int box_param[11] = {1, 10, 11, 2, 3, 4, 5, 6, 7, 8, 9};
  // A missing box counts as cleared, whereas a missing keep box further down counts as ticked.
  const auto box = [&](int i) { return i <= static_cast<int>(e.boxes.size()) && e.boxes[static_cast<size_t>(i - 1)]; };
  // The boxes run in screen order, not parameter order: box 2 sets c(10), the left background, and
  // box 8 sets c(6), W.
  for (int i = 1; i <= 11; ++i) c(box_param[i - 1]) = box(i) ? 1 : 0;
  // From 12 on, box number and parameter number agree, so no table is needed for the peaks.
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
  // With no box ticked the whole list stays; with all ticked there is nothing to move.
  if (ticked > 0 && ticked < n) keep_peaks(f, stay);
  o.create_irf = e.output == 1;
  o.create_ipc = e.output == 2;
  if (o.create_ipc && !irf_loaded)
    o.messages.push_back("!! I.R.F. missing : intrinsic components can not be calculated !!");
  // Peaks outside the range leave the list the same way.
  std::vector<bool> inside(static_cast<size_t>(f.npeaks), false);
  int count = 0;
  // Runs over the list as the keep boxes left it, with the remaining peaks already moved up, so
  // f.npeaks and not n is the limit.
  for (int k = 1; k <= f.npeaks; ++k) {
    // The position is the first of a peak's four slots: 12, 16, 20 for peaks 1 to 3.
    const float x = v(4 * k + 8);
    // Both ends are exclusive, so a peak exactly at Xmin or Xmax is dropped.
    inside[static_cast<size_t>(k - 1)] = m.Ang_init < x && x < m.Ang_fin;
    count += inside[static_cast<size_t>(k - 1)] ? 1 : 0;
  }
  // An emptied list is handled by the counts alone; the old slot contents are not cleared.
  if (count == 0) {
    o.messages.push_back(" !! No reflexions in the angular range !!");
    f.npeaks = 0;
    f.LSQ_state.n_params = cw_parameter_count(2, 0);
  } else if (count < f.npeaks) {
    keep_peaks(f, inside);
  }
  // Two-wavelength mode needs both wavelengths and a nonzero ratio. 1.540598 and 1.544390 with
  // ratio 0.5 give lambda_ratio of about 1.00246 and Jobt 1; a blank lambda2 gives 1 and Jobt 2.
  if (m.Lambda1 >= 1.0e-6f && m.Lambda2 >= 1.0e-6f && v(1) >= 1.0e-6f) {
    m.lambda_ratio = m.Lambda2 / m.Lambda1;
    m.Jobt = 1;
  } else {
    m.lambda_ratio = 1.0f;
    m.Jobt = 2;
  }
  m.Cont = 0;
  m.Inte = 1;
  // Copied last, since either removal above may have changed the number of peaks.
  m.Npeak = f.npeaks;
  return o;
}

void cwl_dialog_exit(CW_Fit_Context& f) {
  korv::Array1<float>& v = f.LSQ_state.values;
  // The limit is 0.0001 but the replacement is 0.0002. Exactly 0.0001, the floor set at opening,
  // is not below the limit and stays.
  if (v(8) < 0.0001f) v(8) = 0.0002f;
  // S_L 0.01 with D_L 0 sets both flags. With both values 0, asymmetry_on is false while
  // asymmetry_single is still true, because the latter looks at D_L alone.
  f.model.asymmetry_on = v(2) > 1.0e-6f || v(3) > 1.0e-6f;
  f.model.asymmetry_single = v(3) < 1.0e-6f;
  if (f.model.asymmetry_single) v(3) = 0.0f;
}

// Adjusts f itself, not just the texts shown, and does so before any text is made, so that the
// dialog displays what the state holds. The first-fit ticks, in contrast, go into the returned
// boxes only and reach the codes on OK.
CW_Dialog_Entries cwl_dialog_open(CW_Fit_Context& f, const CW_Dialog_Setting& s) {
  korv::Array1<float>& v = f.LSQ_state.values;
  korv::Array1<std::int16_t>& c = f.LSQ_state.codes;
  f.model.Nbac = 2;
  if (!s.irf_loaded) v(4) = v(5) = 0.0f, c(4) = c(5) = 0;
  // Z starts at 0 and fixed at each opening, but it keeps its edit and box, so OK can still give
  // it a value and a code.
  v(7) = 0.0f, c(7) = 0;
  if (s.IRESO != -1) v(9) = 0.0f;
  // The code of X is cleared even for IRESO -1, where its value is kept.
  c(9) = 0;
  if (v(8) < 0.0001f) v(8) = 0.0001f, c(8) = 0;
  if (f.LSQ_conditions.max_cycles == 0) f.LSQ_conditions.max_cycles = 30;
  if (v(1) < 1.0e-6f) v(1) = s.ratio;
  const int n = f.npeaks;
  f.LSQ_state.n_params = cw_parameter_count(2, n);
  CW_Dialog_Entries e;
  const auto text = [](float x) { return transf_variable_text_formate(x); };
  // The wavelengths come from the setting and not from the model; OK is what writes them into the
  // model.
  e.edits = {text(f.model.Ang_init), text(f.model.Ang_fin), text(s.lambda1), text(s.lambda2), text(v(1))};
  // Has to list the parameters in the order of the targets table in cwl_dialog_ok, or a text would
  // come back into another parameter.
  for (const int i : {10, 11, 2, 3, 4, 5, 6, 7, 8, 9}) e.edits.push_back(text(v(i)));
  for (int i = 12; i <= 4 * n + 11; ++i) e.edits.push_back(text(v(i)));
  e.edits.push_back(std::to_string(f.LSQ_conditions.max_cycles));
  // The same order as box_param in cwl_dialog_ok.
  for (const int i : {1, 10, 11, 2, 3, 4, 5, 6, 7, 8, 9}) e.boxes.push_back(c(i) != 0);
  for (int i = 12; i <= 4 * n + 11; ++i) e.boxes.push_back(c(i) != 0);
  if (!s.fit_result_shown) {
    // The first fit after the mouse entry: the backgrounds, W for several
    // peaks without a resolution, Eta0 unless the resolution gives it, and
    // each peak's position and intensity (and a single peak's width).
    e.boxes[1] = e.boxes[2] = true;
    if (n > 1 && s.IRESO == 0) e.boxes[7] = true;
    if (s.IRESO != -1 && s.IRESO != 1) e.boxes[9] = true;
    for (int k = 1; k <= n; ++k) {
      // Zero-based index of the peak's position box: 11 for peak 1, 15 for peak 2. Intensity and
      // width shift follow it.
      const size_t b = static_cast<size_t>(11 + 4 * (k - 1));
      e.boxes[b] = e.boxes[b + 1] = true;
      if (n == 1) e.boxes[b + 2] = true;
    }
  }
  e.keep.assign(static_cast<size_t>(n), true);
  // Only one output can be chosen; .IRF wins when both flags are set.
  e.output = s.create_irf ? 1 : s.create_ipc ? 2 : 0;
  return e;
}

namespace {

namespace gui = korv::gui;

// The controls of a parameters dialog placed one after the other: labels
// numbered from 5001, edits and refine boxes in creation order.  Texts and
// values in the smaller points of placed_points, so that a label such as
// "Right background:" holds on one line in its 60 units.
constexpr int placed_points = 8;
// The id counters advance with each control placed, so the order of the calls decides which entry
// a control shows and under which id it is read back. The entries are held by reference and must
// outlive the layout.
struct Dialog_Layout {
  gui::DialogRecord r;
  const CW_Dialog_Entries& e;
  int label = 5001, edit = cw_dialog_edit_id, box = cw_dialog_box_id;

  // The returned reference points into the controls vector, so it is valid only until the next
  // control is placed; fill in the fields straight away.
  gui::Control& place(gui::ControlKind kind, int id, int x, int y, int width, int height) {
    gui::Control c;
    c.kind = kind, c.id = id, c.x = x, c.y = y, c.width = width, c.height = height;
    r.controls.push_back(c);
    return r.controls.back();
  }
  void text_at(const std::string& t, int x, int y, int width) {
    gui::Control& c = place(gui::ControlKind::Label, label++, x, y, width, 10);
    c.text = t;
    c.font_size = placed_points;
  }
  void edit_at(int x, int y, int width) {
    // The id gives the entry's index: 1001 is edits[0]. An entry that does not exist shows as
    // blank.
    const size_t i = static_cast<size_t>(edit - cw_dialog_edit_id);
    gui::Control& c = place(gui::ControlKind::EditField, edit++, x, y, width, 10);
    c.value = i < e.edits.size() ? e.edits[i] : "";
    c.font_size = placed_points;
  }
  void box_at(int x, int y) {
    const size_t i = static_cast<size_t>(box - cw_dialog_box_id);
    place(gui::ControlKind::CheckBox, box++, x, y, 10, 10).state = i < e.boxes.size() && e.boxes[i] ? 1 : 0;
  }
  // A row item: its label at lx, edit at lx + 60, box (when asked) at lx + 115.
  void row(const std::string& t, int lx, int y, bool refine) {
    text_at(t, lx, y, 60);
    edit_at(lx + 60, y, 50);
    // A row without a box uses up no box id, which is why box numbers lag behind edit numbers: the
    // ratio is edit 5 but box 1.
    if (refine) box_at(lx + 115, y);
  }
  struct Row {
    const char* text;
    int x, y;
    bool refine;
  };
  void rows(const std::vector<Row>& items) {
    for (const Row& i : items) row(i.text, i.x, i.y, i.refine);
  }
  // The peak rows from y0 + 11 (heads at y0), values and boxes step
  // apart; the cycles row, the keep boxes and the four buttons (below an
  // output choice of buttons_down rows).  Returns the cycles row's y.
  int peaks_and_buttons(int n, int y0, int per_peak, int step, const std::vector<const char*>& heads,
                        int buttons_down = 0, const std::vector<int>& head_x = {}) {
    // The column heads stand with or without peaks under them.
    text_at(" Peak", 5, y0, 40);
    // Explicit head positions win; without them the heads stand one step apart from x 65.
    for (size_t j = 0; j < heads.size(); ++j)
      text_at(heads[j], j < head_x.size() ? head_x[j] : 65 + step * static_cast<int>(j), y0, step - 5);
    // Works row by row, so all of peak 1's edits get their ids before peak 2's, matching the slot
    // order of the values. With y0 at 93 the rows stand at 104, 115 and so on.
    for (int k = 1; k <= n; ++k) {
      const int y = y0 + 11 * k;
      text_at(std::to_string(k), 10, y, 14);
      for (int j = 0; j < per_peak; ++j) {
        edit_at(50 + step * j, y, 50);
        box_at(105 + step * j, y);
      }
    }
    const int yc = y0 + 11 * n + 22;
    text_at("Number of cycles:", 10, yc, 60);
    // Must come after the peak edits, because the OK functions expect the cycles as the last edit:
    // id 1024 for two peaks in the constant-wavelength dialog.
    edit_at(70, yc, 20);
    // Keep boxes take their ids from their own base instead of the box counter, so they do not
    // shift the refine boxes. A peak without a keep entry is shown ticked.
    for (int k = 1; k <= n; ++k)
      place(gui::ControlKind::CheckBox, peak_keep_box + k - 1, 25, y0 + 11 * k, 10, 10).state =
          static_cast<size_t>(k) <= e.keep.size() && !e.keep[static_cast<size_t>(k - 1)] ? 0 : 1;
    const int yb = y0 + 11 * n + 44 + buttons_down;
    const struct {
      int id, x;
      const char* caption;
    } buttons[] = {{1, 50, "OK"}, {2, 150, "Cancel"}, {cw_dialog_add_peaks, 250, "Add peak(s)"},
                   {cw_dialog_load_irf, 350, "Load IRF file"}};
    for (const auto& b : buttons) place(gui::ControlKind::PushButton, b.id, b.x, yb, 50, 14).text = b.caption;
    // Four columns of 80 need 390 and get the minimum of 430; six columns need 550.
    r.width = std::max(430, 70 + step * per_peak);
    r.height = yb + 22;
    return yc;
  }
};

// The entries of a loaded dialog: edits, boxes, keep boxes.
CW_Dialog_Entries read_entries(int edits, int boxes, int keep) {
  CW_Dialog_Entries e;
  for (int i = 0; i < edits; ++i) {
    std::string t;
    gui::dialog_get_string(cw_dialog_edit_id + i, t);
    e.edits.push_back(t);
  }
  const auto ticked = [](int id) {
    // Starts at 0, so an id that yields no state counts as unticked.
    int s = 0;
    gui::dialog_get_check_box(id, s);
    return s != 0;
  };
  for (int i = 0; i < boxes; ++i) e.boxes.push_back(ticked(cw_dialog_box_id + i));
  for (int k = 0; k < keep; ++k) e.keep.push_back(ticked(peak_keep_box + k));
  return e;
}

}  // namespace

korv::gui::DialogRecord cwl_dialog_record(const CW_Dialog_Entries& e, int npeaks) {
  Dialog_Layout d{{}, e};
  d.r.id = cw_dialog_id;
  d.r.caption = "Starting parameters for CWL data profile fitting procedure";
  // The row order is the edit order: 15 edits, of which the 11 marked true get a refine box.
  d.rows({{"Xmin:", 10, 5, false},
          {"Xmax:", 145, 5, false},
          {"lambda1 (Å):", 10, 16, false},
          {"lambda2 (Å):", 145, 16, false},
          {"I(Ka2)/I(Ka1) ratio:", 280, 16, true},
          {"Left background:", 10, 27, true},
          {"Right background:", 145, 27, true},
          {"Asymmetry (S_L):", 10, 38, true},
          {"Asymmetry (D_L):", 145, 38, true},
          {"U:", 10, 49, true},
          {"V:", 145, 49, true},
          {"W:", 280, 49, true},
          {"Z:", 10, 60, true},
          {"Eta0:", 10, 71, true},
          {"X:", 145, 71, true}});
  // The returned y places the output choice beside the cycles: 93 + 22 + 22 = 137 for two peaks.
  const int yc =
      d.peaks_and_buttons(std::max(npeaks, 0), 93, 4, 80, {" Position", " Intensity", " Shift FWHM", " Shift eta"}, 0,
                          {65, 140, 225, 305});
  // The output choice on the cycles row: three buttons 90 wide from x 150.
  gui::Control& out = d.place(gui::ControlKind::RadioGroup, cw_dialog_output_id, 150, yc, 3 * 90, 14);
  out.across = true;
  out.items = {"no .IRF/.IPC output file", "Create .IRF file", "Create .IPC file"};
  // Options count from 1, the stored output from 0; cwl_dialog_entries subtracts the 1 again.
  out.option = std::clamp(e.output, 0, 2) + 1;
  return d.r;
}

CW_Dialog_Entries cwl_dialog_entries(int npeaks) {
  const int n = std::max(npeaks, 0);
  // 15 global edits, four per peak and the cycles. npeaks has to be the count the record was built
  // with, or the cycles would be looked for under another id.
  CW_Dialog_Entries e = read_entries(16 + 4 * n, 11 + 4 * n, n);
  int option = 1;
  gui::dialog_get_option(cw_dialog_output_id, option);
  e.output = std::clamp(option, 1, 3) - 1;
  return e;
}

CW_Dialog_Entries tof_dialog_open(TOF_Fit_Context& f, const IRF_Resolution& irf, bool fit_result_shown) {
  // Runs before the texts are made, because it may replace alpha, beta and the mixing.
  tof_dialog_presets(f, irf);
  const korv::Array1<float>& v = f.LSQ_state.values;
  const korv::Array1<std::int16_t>& c = f.LSQ_state.codes;
  const int n = f.npeaks;
  f.LSQ_state.n_params = tof_parameter_count(2, n);
  const auto text = [](float x) { return transf_variable_text_formate(x); };
  CW_Dialog_Entries e;
  e.edits = {text(f.model.TOF_init), text(f.model.TOF_fin), text(f.model.Dtt1)};
  // The backgrounds are parameters 7 and 8 here but are shown ahead of the six globals. The d to
  // TOF constant has a text and no box, since it is not among the fit parameters.
  for (const int i : {7, 8, 1, 2, 3, 4, 5, 6}) e.edits.push_back(text(v(i)));
  for (int i = 9; i <= 6 * n + 8; ++i) e.edits.push_back(text(v(i)));
  e.edits.push_back(std::to_string(f.LSQ_conditions.max_cycles));
  for (const int i : {7, 8, 1, 2, 3, 4, 5, 6}) e.boxes.push_back(c(i) != 0);
  for (int i = 9; i <= 6 * n + 8; ++i) e.boxes.push_back(c(i) != 0);
  if (!fit_result_shown) {
    e.boxes[0] = e.boxes[1] = true;
    for (int k = 1; k <= n; ++k) {
      // Peak boxes start after the eight global ones, six per peak: index 8 for peak 1, 14 for
      // peak 2.
      const size_t b = static_cast<size_t>(8 + 6 * (k - 1));
      e.boxes[b] = e.boxes[b + 1] = true;
    }
  }
  e.keep.assign(static_cast<size_t>(n), true);
  return e;
}

korv::gui::DialogRecord tof_dialog_record(const CW_Dialog_Entries& e, int npeaks) {
  Dialog_Layout d{{}, e};
  d.r.id = tof_dialog_id;
  d.r.caption = "Starting parameters for TOF data profile fitting procedure";
  d.rows({{"Xmin:", 10, 5, false},
          {"Xmax:", 145, 5, false},
          {"d to TOF coeff.:", 10, 16, false},
          {"Left background:", 10, 27, true},
          {"Right background:", 145, 27, true},
          {"Global-Alpha:", 10, 38, true},
          {"Global-Beta:", 145, 38, true},
          {"Sig_2:", 10, 49, true},
          {"Sig_1:", 145, 49, true},
          {"Sig_0:", 280, 49, true},
          {"Global_eta:", 10, 60, true}});
  d.peaks_and_buttons(std::max(npeaks, 0), 82, 6, 80,
                      {" TOF-bragg", " Intensity", " Shift_sigma", " Shift_alpha", " Shift_beta", " Shift_Eta"}, 0,
                      {65, 140, 225, 305, 385, 465});
  return d.r;
}

CW_Dialog_Entries tof_dialog_entries(int npeaks) {
  const int n = std::max(npeaks, 0);
  // 11 global edits, six per peak and the cycles; the output field keeps its default 0.
  return read_entries(12 + 6 * n, 8 + 6 * n, n);
}

void tof_dialog_presets(TOF_Fit_Context& f, const IRF_Resolution& irf) {
  f.model.Nbac = 2;
  if (f.LSQ_conditions.max_cycles == 0) f.LSQ_conditions.max_cycles = 30;
  // Without a d to TOF constant the range cannot be turned into a d value, so only the background
  // count and the cycles are preset.
  if (!(f.model.Dtt1 > 1.0e-6f)) return;
  korv::Array1<float>& v = f.LSQ_state.values;
  // The d value at the middle of the range: 56000 to 60000 with 22598.6 gives about 2.566.
  const float d = (f.model.TOF_init + f.model.TOF_fin) / (2.0f * f.model.Dtt1);
  v(1) = irf.irf_alfbe[0] + irf.irf_alfbe[2] / d;
  v(2) = irf.irf_alfbe[1] + irf.irf_alfbe[3] / (d * d * d * d);
  const float var = irf.irf_sigma[0] * d * d * d * d + irf.irf_sigma[1] * d * d + irf.irf_sigma[2];
  // Gaussian full width at half maximum from the variance; 0.6931472 is ln 2.
  const float hg = std::sqrt(8.0f * 0.6931472f * var);
  const float hl = irf.irf_gamma[0] * d * d + irf.irf_gamma[1] * d + irf.irf_gamma[2];
  const float h = tch_total_fwhm(hg, hl);
  // Without resolution widths the mixing is left as it is.
  if (h > 0.0f) {
    const float q = hl / h;
    // The pseudo-Voigt mixing from the Lorentzian share q of the total width: 0 for q = 0, and 1
    // for q = 1, where the coefficients add up to 1.
    v(6) = 1.36603f * q - 0.47719f * q * q + 0.11116f * q * q * q;
  }
}

// Like cwl_dialog_ok, it writes edits as they parse, but it can also stop with ask_again when the
// d to TOF constant is too small. In that case read is false and bad_edit stays 0, so the caller
// has to look at ask_again; the range is already applied, while the other parameters, the codes
// and the peaks are untouched.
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
  // The constant goes to the model and the pattern as read, then is checked.
  m.Dtt1 = dtt1;
  p1 = dtt1;
  // A blank edit reads as 0 and ends up here, as does a negative constant.
  if (dtt1 < 1.0e-6f) {
    o.messages.push_back(" d to TOF coefficient must absolutely be entered !");
    o.ask_again = true;
    return o;
  }
  float* targets[8] = {&v(7), &v(8), &v(1), &v(2), &v(3), &v(4), &v(5), &v(6)};
  // Edit 4 goes to v(7), the left background, and edit 6 to v(1), alpha.
  for (int i = 4; i <= 11; ++i)
    if (!dialog_real(edit(i), *targets[i - 4])) return o.bad_edit = i, o;
  // Peak 1's position is edit 12 and goes to v(9), the first slot after the globals and
  // backgrounds.
  for (int i = 1; i <= 6 * n; ++i)
    if (!dialog_real(edit(11 + i), v(8 + i))) return o.bad_edit = 11 + i, o;
  int cycles = 0;
  if (!dialog_value(edit(12 + 6 * n), cycles)) return o.bad_edit = 12 + 6 * n, o;
  o.read = true;
  o.ncyc = std::min(cycles, 99);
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
  // The peaks start at slot 9 with six slots each, and their codes move along with the values.
  if (ticked > 0 && ticked < n) f.npeaks = keep_peak_slots(f.LSQ_state, 9, 6, n, stay);
  std::vector<bool> inside(static_cast<size_t>(f.npeaks), false);
  int count = 0;
  for (int k = 1; k <= f.npeaks; ++k) {
    const float x = v(9 + 6 * (k - 1));
    // With the range 56000 to 60000, peaks at 57890, 61000 and 58500 leave two; the third moves
    // into slot 2, its position to v(15).
    inside[static_cast<size_t>(k - 1)] = m.TOF_init < x && x < m.TOF_fin;
    count += inside[static_cast<size_t>(k - 1)] ? 1 : 0;
  }
  if (count == 0) {
    o.messages.push_back(" !! No reflexions in the TOF range !!");
    f.npeaks = 0;
  } else if (count < f.npeaks) {
    f.npeaks = keep_peak_slots(f.LSQ_state, 9, 6, f.npeaks, inside);
  }
  // Counted once, after both removals have settled the number of peaks.
  f.LSQ_state.n_params = tof_parameter_count(2, f.npeaks);
  m.Npeak = f.npeaks;
  return o;
}

void cwl_take_irf(CW_Fit_Context& f, const IRF_Resolution& r, const std::array<float, 6>& params, int ireso,
                  bool tof_data, bool read_through) {
  // These types leave everything alone, the refinement codes included.
  if (ireso == 0 || ireso == 4 || ireso == 8) return;
  korv::Array1<float>& v = f.LSQ_state.values;
  if (!tof_data) {
    const auto asym = r.irf_keys_found.find("ASYM");
    // Does not depend on parameters_read, so the asymmetry is taken even when the later parameter
    // line failed.
    if (asym != r.irf_keys_found.end() && asym->second) v(2) = r.irf_asym[0], v(3) = r.irf_asym[1];
    if (r.parameters_read) {
      v(4) = params[0], v(5) = params[1], v(6) = params[2];
      // The third slot of each peak, its width shift: v(14), v(18), v(22) with two backgrounds.
      // The shifts are reset along with the new U, V and W.
      for (int k = 1; k <= f.npeaks; ++k) v(f.model.Nbac + 12 + 4 * (k - 1)) = 0.0f;
      if (ireso == -1) v(8) = params[3], v(9) = params[4];
    }
  }
  // Applies to time-of-flight data as well. Codes from 10 on, the backgrounds and peaks of the
  // constant-wavelength model, are kept.
  if (read_through)
    for (int i = 1; i <= 9; ++i) f.LSQ_state.codes(i) = 0;
}

}  // namespace curvidex_classic
