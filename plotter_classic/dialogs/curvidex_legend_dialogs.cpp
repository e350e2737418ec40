/*
 * Shows six dialogs that edit the plot's texts, zero shifts, shift steps, offsets, tick placement
 * and legend places, and applies an accepted answer to the state in curvidex_params. Five of them
 * go through fields_at_ok, which returns raw texts; the numeric ones are then parsed straight into
 * the state in field order. A field that does not read therefore leaves the earlier values
 * changed, while curves, log and redraw stay untouched. The legend places use their own load and
 * read loop because their controls are numbered in rows. Callers learn the outcome from
 * legends_changed or dialog_accepted where a dialog sets them.
 */
#include "curvidex_legend_dialogs.h"
#include "curvidex_format.h"

#include <cmath>
#include <vector>

#include "curvidex_macros.h"
#include "curvidex_shifts.h"
#include "korv_gui.h"
#include "korv_io_format.h"

namespace curvidex_classic {

namespace gui = korv::gui;

namespace {

// A step or offset no larger than this counts as zero: 5.0E-7 is still stored and logged, but
// moves no curve.
constexpr float eps_shift = 1.0e-6f;

// Shows dialog id with its fields (controls 2, 4, 6, ...) holding the texts
// of a refused OK when there are, else shown; the field texts after OK
// (button ok), nothing after Cancel.
bool fields_at_ok(int id, const std::string& caption, int ok, const std::vector<std::string>& shown,
                  const std::vector<std::string>& typed, std::vector<std::string>& texts) {
  // A dialog that cannot be loaded gives the same false as Cancel, so callers treat both alike.
  if (!load_dialog_titled(id, caption)) return false;
  // The typed texts are used only when there is one for each field; an empty list falls back to
  // the shown values.
  const std::vector<std::string>& first = typed.size() == shown.size() ? typed : shown;
  for (size_t j = 0; j < first.size(); ++j) gui::dialog_put_string(int(2 * j + 2), first[j]);
  const int button = gui::dialog_show();
  // The texts are fetched before the unload and whatever the button, so after Cancel they are
  // filled too and only the result tells whether to use them.
  texts.assign(first.size(), std::string());
  for (size_t j = 0; j < first.size(); ++j) gui::dialog_get_string(int(2 * j + 2), texts[j]);
  gui::dialog_unload(id);
  return button == ok;
}

// The two offsets read in order, each stored before the next is read:
// false at the first that does not read (a blank one too, unless
// blank_is_zero).
bool read_offsets(const std::vector<std::string>& texts, float& x, float& y, bool blank_is_zero) {
  float* const to[2] = {&x, &y};
  for (size_t j = 0; j < 2; ++j) {
    const std::string t = blank_is_zero && trimmed(texts[j]).empty() ? std::string("0.0") : texts[j];
    // Read into a local first, so a text that fails leaves its own target alone. With
    // blank_is_zero false, "2.5" and a blank store x = 2.5 and return false with y unchanged.
    float v = 0.0f;
    if (!read_field_real(t, v)) return false;
    *to[j] = v;
  }
  return true;
}

// Every text read as a real into its value, in order (a blank one as 0.0
// when blank_is_zero): the first that does not read ends it, the values
// read before it stored.
bool read_into(const std::vector<std::string>& texts, std::initializer_list<float*> values, bool blank_is_zero = true) {
  // Walks the texts in step with the values, so texts needs at least as many entries as there are
  // pointers.
  size_t j = 0;
  for (float* v : values) {
    const std::string& typed = texts[j++];
    const std::string t = blank_is_zero && trimmed(typed).empty() ? std::string("0.0") : typed;
    if (!read_field_real(t, *v)) return false;
  }
  return true;
}

// Ten columns with four decimals: 0.5 is logged as "    0.5000" and a step of 5.0E-7 as "
// 0.0000".
void value_line(curvidex_params& p, const std::string& label, float v) {
  dialog_log(p, std::string(18, ' ') + label + fixed_real(v, 10, 4));
}

void redraw(curvidex_params& p, const Dialog_Hooks& hooks) {
  if (hooks.redraw) hooks.redraw(p);
}

int last_pattern(const curvidex_params& p) { return listed_patterns(p); }

}  // namespace

// The legends are kept as cp1252 and shown as UTF-8, so each text is converted on the way in and
// back again after OK.
void dialog_box_legende(curvidex_params& p) {
  Legend_Texts& l = p.state.legends;
  Dialog_State& d = p.dialogs;
  std::vector<std::string> texts;
  const bool ok = fields_at_ok(legend_dialog_id, "Enter plot legend:", 7,
                               {utf8_text(l.x_legend), utf8_text(l.y_legend), utf8_text(l.main_title)},
                               d.legend_typed, texts);
  // Cleared before the test so that Cancel reports no change; OK sets it even when the texts are
  // the same as before.
  p.state.drawing.legends_changed = false;
  if (!ok) return;
  p.state.drawing.legends_changed = true;
  l.x_legend = cp1252_text(trimmed(texts[0]));
  const std::string before = l.y_legend;
  l.y_legend = cp1252_text(trimmed(texts[1]));
  if (l.y_legend != before) {
    Plot_Redraw_State& r = p.plot;
    // Saves the replaced Y legend as the data's own, unless it was itself typed here. Replacing
    // "Intensity" by "A" saves "Intensity"; replacing "A" by "B" then saves nothing, as "A" equals
    // typed_y_legend.
    if (p.state.y_scale.y_linear && before != r.typed_y_legend) r.data_y_legend = before;
    r.typed_y_legend = l.y_legend;
  }
  l.main_title = cp1252_text(trimmed(texts[2]));
  d.legend_typed.clear();
  dialog_log(p, std::string(10, ' ') + ". legend on X: " + l.x_legend);
  dialog_log(p, std::string(10, ' ') + ". legend on Y: " + l.y_legend);
  dialog_log(p, std::string(10, ' ') + ". main legend: " + l.main_title);
}

// The stored z values are replaced at each OK, but the X values keep every earlier correction:
// 0.05 entered twice takes 100 to 99.90.
void dialog_box_zero_shifts(curvidex_params& p, const Dialog_Hooks& hooks) {
  X_Space_State& x = p.state.x;
  std::vector<std::string> texts;
  if (!fields_at_ok(zero_shift_dialog_id, "Enter 2theta zero shift values:", 7,
                    {field_text(x.zero_shift_z1), field_text(x.zero_shift_z2), field_text(x.zero_shift_z3)},
                    {}, texts))
    return;
  if (!read_into(texts, {&x.zero_shift_z1, &x.zero_shift_z2, &x.zero_shift_z3})) return;
  // For other data the shifts are still stored, logged and followed by a redraw, but X is left as
  // it is.
  if (x.two_theta_data) {
    // X -= z1 + z2 cos(theta) + z3 sin(2 theta), theta = X / 2 (degrees),
    // with sin(2 theta) = 2 sin(theta) cos(theta): one angle a point.
    const float z1 = x.zero_shift_z1, z2 = x.zero_shift_z2, z3 = x.zero_shift_z3;
    const bool constant = z2 == 0.0f && z3 == 0.0f;
    // Turns X in degrees into theta in radians, halving included: 100 gives 0.8727, which is 50
    // degrees.
    constexpr float half_degree = 3.14159265f / 360.0f;
    const int n = last_pattern(p);
    for (int k = 1; k <= n; ++k) {
      // Limited to the rows of X so that the raw column pointer cannot run past the pattern.
      // Patterns that are not drawn are corrected as well.
      const int points = std::min(p.store.nombre_de_points(k), p.store.X.rows());
      float* column = &p.store.X(1, k);
      for (int i = 0; i < points; ++i) {
        if (constant) {
          column[i] -= z1;
          continue;
        }
        // The angle comes from X before this correction. With z2 = 0.1 at X = 100, 0.1 * cos(50
        // deg) = 0.06428 is taken off, leaving 99.93572.
        const float t = column[i] * half_degree, c = std::cos(t), sn = std::sin(t);
        column[i] -= z1 + z2 * c + z3 * 2.0f * sn * c;
      }
    }
  }
  value_line(p, "Constant 2theta zero shift:", x.zero_shift_z1);
  value_line(p, "Cos(Theta) zero shift:", x.zero_shift_z2);
  value_line(p, "Sin(Theta) zero shift:", x.zero_shift_z3);
  redraw(p, hooks);
}

void dialog_box_shifts(curvidex_params& p, const Dialog_Hooks& hooks) {
  Shift_State& sh = p.state.shifts;
  Dialog_State& d = p.dialogs;
  std::vector<std::string> texts;
  if (!fields_at_ok(shift_dialog_id, "Enter X and Y shift values:", 5, {field_text(sh.x_shift), field_text(sh.y_shift)},
                    {}, texts)) {
    // Cancel releases both user-set steps; a field that does not read returns further down and
    // leaves these flags alone.
    p.plot.shift_step_x_fixed = p.plot.shift_step_y_fixed = false;
    return;
  }
  if (!read_into(texts, {&sh.x_shift, &sh.y_shift})) return;
  // The totals grow by the step of every accepted answer, even one too small to move a curve.
  d.total_x_shift += sh.x_shift;
  d.total_y_shift += sh.y_shift;
  // A step within eps_shift leaves both the last effective step and its flag as they were.
  if (std::fabs(sh.x_shift) > eps_shift) {
    shift_calc(p, "X", sh.x_shift);
    sh.x_shift_step = sh.x_shift;
    p.plot.shift_step_x_fixed = true;
  }
  if (std::fabs(sh.y_shift) > eps_shift) {
    shift_calc(p, "Y", sh.y_shift);
    sh.y_shift_step = sh.y_shift;
    p.plot.shift_step_y_fixed = true;
  }
  value_line(p, "X:", sh.x_shift);
  value_line(p, "Y:", sh.y_shift);
  redraw(p, hooks);
}

void dialog_box_offsets(curvidex_params& p, int k) {
  Shift_State& sh = p.state.shifts;
  Dialog_State& d = p.dialogs;
  Pattern_Store_Type& st = p.store;
  // Cleared first, so every early return below reports a refused answer.
  d.dialog_accepted = 0;
  const int n = last_pattern(p);
  std::vector<std::string> texts;
  // The flag, not k, chooses the common form; k is not looked at in this branch.
  if (p.state.drawing.same_for_all) {
    if (!fields_at_ok(offset_dialog_id, "Same offset values for all curves:", 5,
                      {field_text(sh.x_offset), field_text(sh.y_offset)}, {}, texts))
      return;
    if (!read_offsets(texts, sh.x_offset, sh.y_offset, true)) return;
    for (int axis = 0; axis < 2; ++axis) {
      const float by = axis == 0 ? sh.x_offset : sh.y_offset;
      // An axis left at zero is skipped whole, so the offsets the patterns already hold on it are
      // not overwritten.
      if (!(std::fabs(by) > eps_shift)) continue;
      for (int i = 1; i <= n; ++i) {
        (axis == 0 ? st.offset_X(i) : st.offset_Y(i)) = by;
        // A pattern that is not drawn gets the new offset value, but neither its data nor its
        // total moves.
        if (st.trace_pattern(i) == 0) continue;
        offset_calc(p, axis == 0 ? "X" : "Y", by, i);
        (axis == 0 ? st.total_offset_X(i) : st.total_offset_Y(i)) += by;
      }
    }
    value_line(p, "X:", sh.x_offset);
    value_line(p, "Y:", sh.y_offset);
    d.dialog_accepted = 1;
    return;
  }
  if (k < 1 || k > n) return;
  const std::string title = trimmed(pattern_label(p, k));
  if (!fields_at_ok(offset_dialog_id, title, 5, {field_text(st.offset_X(k)), field_text(st.offset_Y(k))}, {}, texts))
    return;
  // Blank fields are not taken as 0 here: a blank one does not read.
  if (!read_offsets(texts, st.offset_X(k), st.offset_Y(k), false)) return;
  // Only the totals are advanced here. The curve stays where it is, so the caller has to move it
  // when dialog_accepted is 1.
  st.total_offset_X(k) += st.offset_X(k);
  st.total_offset_Y(k) += st.offset_Y(k);
  dialog_log(p, "     . " + title);
  value_line(p, "X:", st.offset_X(k));
  value_line(p, "Y:", st.offset_Y(k));
  d.dialog_accepted = 1;
}

void dialog_box_tics_positions(curvidex_params& p, const Dialog_Hooks& hooks) {
  Shift_State& sh = p.state.shifts;
  std::vector<std::string> texts;
  if (!fields_at_ok(tics_dialog_id, "Enter tics and diff. position criteria:", 7,
                    {field_text(sh.tics_shift), field_text(sh.tics_interval), field_text(sh.prf_diff_shift)},
                    {}, texts))
    return;
  // The tick rows lie the Y range over the shift below the profiles: a
  // shift of 0 is refused and the one before kept.
  const float tics_before = sh.tics_shift;
  // The result is kept until the zero check is done, so a shift of 0 is refused with its message
  // even if a later field does not read. A blank shift reads as 0.0 and is refused too; an
  // interval read after it stays stored.
  const bool read = read_into(texts, {&sh.tics_shift, &sh.tics_interval, &sh.prf_diff_shift});
  if (sh.tics_shift == 0.0f) {
    sh.tics_shift = tics_before;
    dialog_refusal(p, " ! The tics shift must not be 0 !");
    return;
  }
  if (!read) return;
  value_line(p, "Tics shift (for phase #1):", sh.tics_shift);
  value_line(p, "Tics interval:", sh.tics_interval);
  value_line(p, "Diff. shift coef.:", sh.prf_diff_shift);
  // Pattern 3 holds the difference curve and pattern 4 the ticks, so there is nothing to place
  // with room for fewer than four.
  if (p.store.nombre_de_points.size() >= 4) position_y3y4(p);
  redraw(p, hooks);
}

void select_legends_positions(curvidex_params& p, Plot_Settings_Type& s) {
  Dialog_State& d = p.dialogs;
  d.dialog_accepted = 0;
  // This order fixes the meaning of every index below: j / 3 picks the text, j % 3 its x, y or
  // rotation.
  Text_Position* const places[4] = {&s.x_legend_position, &s.y_legend_position, &s.main_legend_position,
                                    &s.file_name_position};
  std::vector<std::string> shown;
  for (const Text_Position* t : places)
    for (float v : {t->x, t->y, t->rotation}) shown.push_back(field_text(v));
  if (!gui::dialog_load(legend_positions_dialog_id)) return;
  // Rows of three fields from control 5, 9, 13 and 17.
  for (int j = 0; j < 12; ++j) gui::dialog_put_string(5 + 4 * (j / 3) + j % 3, shown[size_t(j)]);
  // Controls 8, 12 and 16 are row labels, hence the step of 4 per row: j = 4, the Y legend's y, is
  // control 10.
  const int button = gui::dialog_show();
  std::vector<std::string> texts(12);
  for (int j = 0; j < 12; ++j) gui::dialog_get_string(5 + 4 * (j / 3) + j % 3, texts[size_t(j)]);
  gui::dialog_unload(legend_positions_dialog_id);
  if (button != 20) return;
  // Each value checked and stored before the next is read: a stop keeps
  // the ones before it.
  float v[12] = {};
  const char* refusal = nullptr;
  for (int j = 0; j < 12 && !refusal; ++j) {
    if (!read_field_real(texts[size_t(j)], v[j])) return;
    const int text = j / 3, which = j % 3;
    const float x = v[j];
    // Only the main title may have a negative x, which centres it, so just its upper limit is
    // checked.
    if (which == 0 && text == 2) {
      if (x > 1.0f) refusal = "!! X < 1. !!";
    } else if (which == 0) {
      if (x < 0.0f || x > 1.0f) refusal = "!! X position in the 0. - 1. range !!";
    } else if (which == 1) {
      if (x < 0.0f || x > 1.0f) refusal = "!! Y position in the 0. - 1. range !!";
    } else if (x < 0.0f || x > 360.0f) {
      refusal = text == 0   ? "!! Rotation value 0. - 360. range !!"
                : text == 1 ? "!! Rotation value in the 0. - 360. range !!"
                            : "!! Rotation in the 0. - 360. range !!";
    }
    // Leaves before the store, so a value out of range never reaches the settings.
    if (refusal) break;
    Text_Position& at = *places[j / 3];
    (which == 0 ? at.x : which == 1 ? at.y : at.rotation) = x;
    // Index 8 is the first point where the title's x (6) and rotation (8) are both known. Both are
    // already stored by then: -1 with 0.5 is refused, yet stays in the settings.
    if (j == 8 && v[6] < 0.0f && v[8] > p.state.x.eps)
      refusal = "!! Centered format and non zero rotation value are incompatible !!";
  }
  if (refusal) {
    dialog_message(p, refusal, "Curvidex WARNING !");  // a stop: nothing logged
    return;
  }
  // The plot makes each font once per face, size, style and angle.
  s.main_title_font.rotation = v[8];
  // The fonts turn only after all twelve values have passed, so a refusal can leave a stored
  // rotation that differs from its font's angle.
  s.x_legend_font.rotation = s.symbol_font.rotation = v[2];
  s.y_legend_font.rotation = v[5];
  s.file_name_font.rotation = v[11];
  d.dialog_accepted = 1;
  const char* captions[4] = {" X legend:       ", " Y legend:       ", " Main legend:    ", " files names:    "};
  // A rotation of 360.0 fills its five columns and so touches the number before it: "0.000360.0".
  for (int t = 0; t < 4; ++t)
    dialog_log(p, trimmed(curvidex_classic::fmt("(a,2f6.3,f5.1)", std::string(captions[t]), v[3 * t], v[3 * t + 1], v[3 * t + 2])));
}

}  // namespace curvidex_classic
