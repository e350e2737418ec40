#include "curvidex_front_end_dialogs.h"

#include <algorithm>
#include <string>
#include <vector>

#include "curvidex_macros.h"
#include "curvidex_results_internal.h"
#include "korv_gui.h"
#include "korv_io_format.h"
#include "korv_io_units.h"

namespace curvidex_classic {

namespace gui = korv::gui;
using results_detail::trim;

namespace {

// A dialog built control by control; texts take ids from 301.
struct Dialog_Builder {
  gui::DialogRecord d;
  int next_text = 301;
  Dialog_Builder(int id, const char* caption, int width, int height) {
    d.id = id;
    d.caption = caption;
    d.width = width, d.height = height;
  }
  gui::Control& add(int id, gui::ControlKind kind, int x, int y, int width, int height) {
    gui::Control c;
    c.id = id, c.kind = kind;
    c.x = x, c.y = y, c.width = width, c.height = height;
    d.controls.push_back(c);
    return d.controls.back();
  }
  void text(int x, int y, int width, const char* caption, int id = 0) {
    add(id ? id : next_text++, gui::ControlKind::Label, x, y, width, 10).text = caption;
  }
  void edit(int id, int x, int y, int width, const std::string& value) {
    add(id, gui::ControlKind::EditField, x, y, width, 10).value = value;
  }
  // A text and its edit field beside it.
  void pair(int id, int x, int y, int label_width, int width, const char* caption, const std::string& value) {
    text(x, y, label_width, caption);
    edit(id, x + label_width + 2, y, width, value);
  }
  void radio(int id, int x, int y, int width, const char* caption, const std::vector<std::string>& items, int on) {
    const int rows = static_cast<int>(items.size());
    gui::Control& c = add(id, gui::ControlKind::RadioGroup, x, y, width, 10 * rows + (*caption ? 12 : 0));
    c.text = caption;
    c.items = items;
    c.option = on;
  }
  void check(int id, int x, int y, int width, const char* caption, int state) {
    gui::Control& c = add(id, gui::ControlKind::CheckBox, x, y, width, 10);
    c.text = caption;
    c.state = state;
  }
  void ok_cancel(int x, int y, int gap) {
    d.default_button = 1, d.cancel_button = 2;
    add(1, gui::ControlKind::PushButton, x, y, 40, 14).text = "OK";
    add(2, gui::ControlKind::PushButton, x + gap, y, 40, 14).text = "Cancel";
  }
};

std::string shown(float v) { return transf_variable_text_formate(v); }
std::string shown(int v) { return transf_variable_text_formate(static_cast<float>(v)); }

std::string field(int id) {
  std::string t;
  gui::dialog_get_string(id, t);
  return t;
}
bool blank_text(const std::string& t) { return t.find_first_not_of(" \t") == std::string::npos; }
// A blank field, or one whose first value is null (",5"), holds no number.
bool no_value(const std::string& t) {
  const size_t at = t.find_first_not_of(" \t");
  return at == std::string::npos || t[at] == ',' || t[at] == '/';
}

// The first value of a field read free-format; false for a blank field or
// one that holds no number.
bool read_real(const std::string& text, float& v) {
  double d = 0.0;
  if (no_value(text) || korv::io::read_list_real(text, d) != korv::io::io_ok) return false;
  v = static_cast<float>(d);
  return true;
}
bool read_integer(const std::string& text, int& v) {
  int n = 0;
  if (no_value(text) || korv::io::read_list_int(text, n) != korv::io::io_ok) return false;
  v = n;
  return true;
}

int option(int id) {
  int o = 0;
  gui::dialog_get_option(id, o);
  return o;
}
int checked(int id) {
  int s = 0;
  gui::dialog_get_check_box(id, s);
  return s != 0 ? 1 : 0;
}

// Shows the loaded record; true on OK.  The values stay readable until
// the record is unloaded.
bool shown_and_accepted(const gui::DialogRecord& d) {
  if (!gui::dialog_load(d)) return false;
  return gui::dialog_show() == 1;
}

}  // namespace

// ---- TREOR90 ---------------------------------------------------------------

gui::DialogRecord treor_dialog_record(const Treor_Params& t, int spacing) {
  Dialog_Builder b(treor_dialog_id, "Input parameters for TREOR", 300, 185);
  b.text(10, 10, 38, "* Title:", 101);
  b.edit(102, 50, 10, 200, t.title);
  b.text(10, 20, 200, "* Spacing data type:", 103);
  b.radio(104, 20, 30, 200, "",
          {"1:  Theta bragg in degrees", "2:  2-theta angle in degrees", "3:  d-spacing in angstroms"},
          spacing == 2 ? 2 : spacing == 3 ? 3 : 0);
  b.text(10, 65, 100, "* Unit cell limits:", 107);
  b.text(20, 80, 58, "VOLmax (Å3)      :", 108);
  b.edit(109, 80, 80, 40, shown(t.volmax));
  b.text(130, 80, 58, "BETAmax (°)      :", 110);
  b.edit(111, 190, 80, 40, shown(t.betamax));
  b.text(20, 90, 58, "Cell edge max (A):", 112);
  b.edit(113, 80, 90, 40, shown(t.cem));
  b.text(10, 105, 200, "* Experimental parameters:", 114);
  b.text(20, 115, 58, "Wavelength (Å):", 115);
  b.edit(116, 80, 115, 40, shown(t.wavelength));
  b.text(130, 115, 58, "zero_shift:", 117);
  b.edit(118, 190, 115, 40, shown(t.zero_shift));
  b.text(10, 130, 200, "* Figure of merit as stop limit:", 119);
  b.text(20, 140, 53, "MERIT:", 120);
  b.edit(121, 75, 140, 40, shown(t.merit));
  b.ok_cancel(50, 165, 100);
  return b.d;
}

Dialog_End dialog_box_treor_fields(Treor_Params& t, int spacing) {
  const bool ok = shown_and_accepted(treor_dialog_record(t, spacing));
  Dialog_End end = ok ? Dialog_End::accepted : Dialog_End::cancelled;
  if (ok) {
    t.title = trim(field(102));
    const int o = option(104);
    if (o >= 1 && o <= 3) t.choice = o + 1;
    float* reals[] = {&t.volmax, &t.betamax, &t.cem, &t.wavelength, &t.zero_shift, &t.merit};
    const int ids[] = {109, 111, 113, 116, 118, 121};
    for (int i = 0; i < 6 && end == Dialog_End::accepted; ++i)
      if (!read_real(field(ids[i]), *reals[i])) end = Dialog_End::unreadable;
  }
  gui::dialog_unload(treor_dialog_id);
  return end;
}

// ---- DICVOL06 --------------------------------------------------------------

gui::DialogRecord dicvol_dialog_record(const Dicvol_Params& d) {
  Dialog_Builder b(dicvol_dialog_id, "Input parameters for DICVOL", 450, 285);
  b.text(10, 8, 110, "* TITLE:");
  b.edit(101, 120, 8, 260, d.title);
  b.text(10, 22, 110, "* NUMBER OF LINES USED:");
  b.edit(102, 120, 22, 30, shown(d.n));
  b.text(10, 36, 200, "* SPACING DATA TYPE:");
  b.radio(103, 20, 46, 260, "",
          {"1:  Theta bragg in degrees", "2:  2-theta angle in degrees", "3:  d-spacing in angstroms",
           "4:  Q specified in Q-units as E+04/d**2"},
          d.itype == 2 ? 2 : d.itype == 3 ? 3 : 0);
  b.text(10, 102, 200, "* TESTED CRYSTAL SYMMETRY:");
  const char* systems[] = {"cubic", "tetragonal", "hexagonal", "orthorhombic", "monoclinic", "triclinic"};
  for (int i = 0; i < 6; ++i) b.check(104 + i, 20 + 70 * i, 113, 66, systems[i], 0);
  b.text(10, 128, 200, "* UNIT CELL LIMITS:");
  const char* limits[] = {"Amax (Å):", "Bmax (Å):", "Cmax (Å):", "BEmin (°):", "BEmax (°):"};
  const float limit_values[] = {d.amax, d.bmax, d.cmax, d.bemin, d.bemax};
  for (int i = 0; i < 5; ++i) b.pair(110 + i, 20 + 84 * i, 140, 44, 34, limits[i], shown(limit_values[i]));
  b.pair(115, 20, 153, 54, 40, "VOLmin (Å3):", shown(d.volmin));
  b.pair(116, 130, 153, 54, 40, "VOLmax (Å3):", shown(d.volmax));
  b.text(10, 168, 200, "* EXPERIMENTAL PARAMETERS:");
  b.pair(117, 20, 180, 64, 36, "Wavelength (Å):", shown(d.wave));
  b.pair(118, 126, 180, 66, 36, "Mol. weight (g):", shown(d.poimol));
  b.pair(119, 234, 180, 66, 36, "Density (g/cm3):", shown(d.dens));
  b.pair(120, 342, 180, 58, 36, "Density error:", shown(d.delden));
  b.text(10, 195, 200, "* DICVOL PARAMETERS:");
  b.pair(121, 20, 207, 104, 36, "Data absolute error (EPS):", shown(d.eps));
  b.pair(122, 170, 207, 114, 36, "Lower figure of merit (FOM):", shown(d.fom));
  b.pair(123, 20, 220, 166, 36, "Max. number of impurity lines (eg 3 or -3):", shown(d.n_imp));
  b.check(124, 20, 234, 124, "A priori search of zero_shift", d.zero_s);
  b.check(125, 150, 234, 100, "Zero shift refinement", d.zero_ref);
  b.check(126, 260, 234, 90, "DICVOL06 option", d.option);
  b.ok_cancel(160, 258, 90);
  return b.d;
}

Dialog_End dialog_box_dicvol_fields(Dicvol_Params& d) {
  const bool ok = shown_and_accepted(dicvol_dialog_record(d));
  Dialog_End end = ok ? Dialog_End::accepted : Dialog_End::cancelled;
  if (ok) {
    d.title = field(101);
    if (!read_integer(field(102), d.n)) end = Dialog_End::unreadable;
    const int o = option(103);
    if (o >= 1 && o <= 4) d.itype = o;
    int* systems[] = {&d.jc, &d.jt, &d.jh, &d.jo, &d.jm, &d.jtr};
    for (int i = 0; i < 6; ++i) *systems[i] = checked(104 + i);
    float* reals[] = {&d.amax, &d.bmax, &d.cmax, &d.bemin, &d.bemax, &d.volmin, &d.volmax,
                      &d.wave, &d.poimol, &d.dens, &d.delden, &d.eps,  &d.fom};
    for (int i = 0; i < 13 && end == Dialog_End::accepted; ++i)
      if (!read_real(field(110 + i), *reals[i])) end = Dialog_End::unreadable;
    if (end == Dialog_End::accepted && !read_integer(field(123), d.n_imp)) end = Dialog_End::unreadable;
    d.zero_s = checked(124), d.zero_ref = checked(125), d.option = checked(126);
  }
  gui::dialog_unload(dicvol_dialog_id);
  return end;
}

// ---- the supercell program -------------------------------------------------

gui::DialogRecord supercell_dialog_record(const Supercell_Params& q) {
  Dialog_Builder b(supercell_dialog_id, "Input parameters for SuperCell", 400, 185);
  b.pair(114, 10, 8, 70, 200, "* line_1: TITLE", trim(q.title));
  b.text(10, 22, 100, "* line_2:");
  b.pair(101, 20, 33, 24, 36, "NOBS:", shown(q.nobs));
  b.pair(102, 100, 33, 20, 36, "TOL:", shown(q.tol));
  b.pair(103, 180, 33, 24, 36, "NSOL:", shown(q.nsol));
  b.radio(104, 10, 47, 120, "IDAT:", {"1: 2Theta (deg)", "2: 1/d (A-1)"}, q.idat == 1 || q.idat == 2 ? q.idat : 0);
  b.radio(105, 140, 47, 110, "IND:", {"triclinic", "monoclinic", "orthorhombic"}, 1);
  b.radio(106, 260, 47, 120, "KVT:", {"0: commensurate", "1: incommensurate"}, 1);
  b.text(10, 100, 200, "* line_3: Cell parameters and wavelength:");
  const char* cell[] = {"a (A):", "b (A):", "c (A):", "Alfa (°):", "Beta (°):", "Gamma (°):"};
  for (int i = 0; i < 6; ++i)
    b.pair(107 + i, 20 + 95 * (i % 3), 112 + 13 * (i / 3), 40, 45, cell[i], shown(q.cell[static_cast<size_t>(i)]));
  b.pair(113, 20, 138, 60, 45, "wavelength (A):", shown(q.lambda));
  b.ok_cancel(130, 160, 100);
  return b.d;
}

bool dialog_box_supercell(Supercell_Params& q) {
  const bool ok = shown_and_accepted(supercell_dialog_record(q));
  if (ok) {
    q.title = trim(field(114)).substr(0, 80);
    if (!read_integer(field(101), q.nobs) || q.nobs == 0) q.nobs = 1;
    std::string t = field(102);
    if (blank_text(t)) t = "0.0";
    if (!read_real(t, q.tol) || q.tol < 1.0e-5f) q.tol = 0.03f;
    t = field(103);
    if (blank_text(t)) t = "5";
    if (!read_integer(t, q.nsol) || q.nsol <= 0) q.nsol = 5;
    const int idat = option(104);
    if (idat == 1 || idat == 2) q.idat = idat;
    q.ind = std::max(1, option(105));
    q.kvt = option(106) == 2 ? 1 : 0;
    // The cell and the wavelength as verif_edit_box passes them: 0 stands
    // for a field refused.
    for (int i = 0; i < 7; ++i) {
      const std::string v = field(107 + i);
      float x = 0.0f;
      if (verif_edit_box(v) != 0 || !read_real(v, x)) x = 0.0f;
      (i < 6 ? q.cell[static_cast<size_t>(i)] : q.lambda) = x;
    }
  }
  gui::dialog_unload(supercell_dialog_id);
  return ok;
}

gui::DialogRecord kvt_0_dialog_record(const Supercell_Params& q) {
  Dialog_Builder b(kvt_0_dialog_id, "Input parameters for SuperCell", 350, 246);
  b.text(10, 8, 300, "=> Input parameter for a commensurate SuperCell search:");
  b.text(10, 22, 100, "* line_5:");
  const char* maxima[] = {"i_Amax:", "i_Bmax:", "i_Cmax:"};
  const int values[] = {q.ia_max, q.ib_max, q.ic_max};
  for (int i = 0; i < 3; ++i) b.pair(101 + i, 20 + 95 * i, 33, 32, 36, maxima[i], shown(values[i] == 0 ? 5 : values[i]));
  b.text(10, 50, 100, "* line_6:");
  b.pair(104, 20, 62, 36, 36, "NTRIALS:", shown(q.ntrials));
  b.radio(105, 120, 50, 150, "CSYSTEM:",
          {"1: triclinic", "2: monoclinic", "3: orthorhombic", "4: tetragonal", "5: rhomboedric", "6: hexagonal",
           "7: cubic"},
          1);
  b.text(10, 152, 100, "* line_7:");
  const char* deltas[] = {"delta_A:", "delta_B:", "delta_C:", "delta_Alfa:", "delta_Beta:", "delta_Gamma:"};
  for (int i = 0; i < 6; ++i)
    b.pair(106 + i, 20 + 105 * (i % 3), 164 + 13 * (i / 3), 50, 40, deltas[i], shown(q.delta[static_cast<size_t>(i)]));
  b.ok_cancel(110, 218, 100);
  return b.d;
}

bool dialog_box_kvt_0(Supercell_Params& q) {
  const bool ok = shown_and_accepted(kvt_0_dialog_record(q));
  if (ok) {
    int* counts[] = {&q.ia_max, &q.ib_max, &q.ic_max, &q.ntrials};
    for (int i = 0; i < 4; ++i) {
      std::string t = field(101 + i);
      if (blank_text(t)) t = "1";
      if (!read_integer(t, *counts[i]) || *counts[i] == 0) *counts[i] = 1;
    }
    q.csystem = std::max(1, option(105));
    for (int i = 0; i < 6; ++i) {
      std::string t = field(106 + i);
      if (blank_text(t)) t = "0.0";
      float& v = q.delta[static_cast<size_t>(i)];
      if (!read_real(t, v)) v = 0.0f;
    }
  }
  gui::dialog_unload(kvt_0_dialog_id);
  return ok;
}

gui::DialogRecord kvt_1_dialog_record(const Supercell_Params& q) {
  Dialog_Builder b(kvt_1_dialog_id, "Input parameters for SuperCell", 350, 310);
  b.text(10, 8, 300, "=> Input parameters for a incommensurate supercell search:");
  b.text(10, 22, 100, "* line_5:");
  b.radio(101, 10, 32, 200, "ILAT:",
          {"1. primitive lattice", "2. rhomboedral lattice on hexagonal indices", "3. F-centered lattice",
           "4. I-centered lattice", "5. C-centered lattice"},
          1);
  b.pair(102, 220, 40, 46, 36, "N_harmonic:", shown(q.n_harmonic));
  b.text(10, 110, 100, "* line_6:");
  b.radio(103, 10, 120, 80, "IAXE:", {"1. K // a*", "2. K // b*", "3. K // c*"}, 1);
  const char* conditions[] = {"Kx = Ky", "Ky = Kz", "Kx = Kz", "Kx = 0.", "Ky = 0.", "Kz = 0."};
  for (int i = 0; i < 6; ++i) b.check(104 + i, 100 + 65 * (i / 3), 124 + 12 * (i % 3), 60, conditions[i], 0);
  b.check(110, 240, 136, 50, "ICOND", 0);
  b.text(10, 172, 100, "* line_7:");
  const char* ranges[] = {"Kx_min:", "Ky_min:", "Kz_min:", "Kx_max:", "Ky_max:", "Kz_max:"};
  // The record keeps the limits as (min, max) of x, y and z.
  const int at[] = {0, 2, 4, 1, 3, 5};
  for (int i = 0; i < 6; ++i)
    b.pair(111 + i, 20 + 100 * (i % 3), 184 + 13 * (i / 3), 34, 40, ranges[i],
           shown(q.k_range[static_cast<size_t>(at[i])]));
  b.text(10, 214, 100, "* line_8:");
  const char* divisions[] = {"N_div_a:", "N_div_b:", "N_div_c:"};
  const int div[] = {q.n_div_a, q.n_div_b, q.n_div_c};
  for (int i = 0; i < 3; ++i) b.pair(117 + i, 20 + 100 * i, 226, 36, 36, divisions[i], shown(div[i]));
  b.text(10, 242, 100, "* line_9:");
  b.pair(120, 20, 254, 36, 40, "R_admis:", shown(q.r_admis));
  b.ok_cancel(110, 280, 100);
  return b.d;
}

bool dialog_box_kvt_1(Supercell_Params& q) {
  const bool ok = shown_and_accepted(kvt_1_dialog_record(q));
  if (ok) {
    // Every edit field left blank reads "1".
    auto text = [](int id) {
      const std::string t = field(id);
      return blank_text(t) ? std::string("1") : t;
    };
    q.ilat = std::max(1, option(101));
    if (!read_integer(text(102), q.n_harmonic)) q.n_harmonic = 0;
    q.iaxe = std::max(1, option(103));
    int* flags[] = {&q.ixy, &q.iyz, &q.ixz, &q.ix0, &q.iy0, &q.iz0};
    for (int i = 0; i < 6; ++i) *flags[i] = checked(104 + i);
    q.icond = checked(110);
    if (q.icond == 1) {
      const int at[] = {0, 2, 4, 1, 3, 5};
      for (int i = 0; i < 6; ++i) {
        float& v = q.k_range[static_cast<size_t>(at[i])];
        if (!read_real(text(111 + i), v)) v = 0.0f;
      }
      int* div[] = {&q.n_div_a, &q.n_div_b, &q.n_div_c};
      for (int i = 0; i < 3; ++i)
        if (!read_integer(text(117 + i), *div[i])) *div[i] = 1;
    }
    if (!read_real(text(120), q.r_admis)) q.r_admis = 1.0f;
  }
  gui::dialog_unload(kvt_1_dialog_id);
  return ok;
}

}  // namespace curvidex_classic
