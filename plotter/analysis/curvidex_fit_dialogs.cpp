/*
 * Runs the two dialogs in which the start values and refine flags of a peak fit are edited, one
 * for constant-wavelength and one for time-of-flight data. Both work on the shared Peak_Fit_Job
 * and Background_Point_Table: the job is checked and prepared, the grids are filled from it, and
 * OK reads the cells back and builds the parameter vector. The column buttons change grid cells
 * only, so the job learns of them at OK, while loading a resolution file writes job and grid at
 * once. status is 0 only after an accepted OK, otherwise -1.
 */
#include "curvidex_fit_dialogs.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "curvidex_dialog_loop.h"
#include "curvidex_fit_vectors.h"
#include "curvidex_irf_reader.h"
#include "curvidex_peak_records.h"
#include "curvidex_profile_store.h"
#include "korv_gui.h"
#include "korv_messages.h"
#include "korv_powderprofiles_finger.h"
#include "korv_text.h"

namespace curvidex {

namespace gui = korv::gui;

namespace {

constexpr int Dlg_CW = 170, Cycles = 1612, Irf_Radio = 1621, Irf_Name = 1632, Load_Irf = 1050;
constexpr int Bg_Grid = 1624, Wave_Grid = 1614, Profile_Grid = 1615, Asym_Grid = 1619, Peak_Grid = 1625;
// Both dialogs use these two box numbers, and Load_Irf too.
constexpr int Individual_Box = 1738, Save_Box = 1737;

void put_real(int grid, int column, int row, float v) { gui::grid_put_cell_real(grid, column, row, v); }
void put_flag(int grid, int column, int row, int flag) { gui::grid_put_cell_check(grid, column, row, flag != 0); }

// A real read back; false (the kit's error set) when the cell holds none.
bool get_real(int grid, int column, int row, float& v) {
  double d = 0.0;
  // On failure v is left alone, so a caller can pass a field of the job and keep its old value.
  if (!gui::grid_get_cell_real(grid, column, row, d)) return false;
  v = static_cast<float>(d);
  return true;
}
int get_flag(int grid, int column, int row) {
  int state = 0;
  gui::grid_get_cell_check(grid, column, row, state);
  return state != 0 ? 1 : 0;
}

void label_rows(int grid, int rows) {
  char label[16];
  for (int r = 1; r <= rows; ++r) {
    std::snprintf(label, sizeof label, "%d", r);
    gui::grid_row_label(grid, r, label);
  }
}

void fill_wavelength() {
  const Peak_Fit_Job_Type& j = Peak_Fit_Job;
  put_real(Wave_Grid, 1, 1, j.lambda1);
  put_real(Wave_Grid, 2, 1, j.lambda2);
  put_real(Wave_Grid, 3, 1, j.ka_ratio);
  // Only the ratio has a flag; the two wavelengths have none.
  put_flag(Wave_Grid, 4, 1, j.ka_ratio_flag);
}

// The six global values of the job, each followed by its flag, in row 1.
void fill_globals(int grid) {
  const Peak_Fit_Job_Type& j = Peak_Fit_Job;
  // Value g stands in column 2g + 1 and its flag in 2g + 2: g = 2 uses columns 5 and 6. The code
  // that reads the globals back relies on the same layout.
  for (int g = 0; g < 6; ++g) {
    put_real(grid, 2 * g + 1, 1, j.globals[g]);
    put_flag(grid, 2 * g + 2, 1, j.global_flags[g]);
  }
}

void fill_asymmetry() {
  const Peak_Fit_Job_Type& j = Peak_Fit_Job;
  for (int a = 0; a < 2; ++a) {
    put_real(Asym_Grid, 2 * a + 1, 1, j.asymmetry[a]);
    put_flag(Asym_Grid, 2 * a + 2, 1, j.asymmetry_flags[a]);
  }
}

// Background rows 1..n of the grid: position, value, refine flag.
void fill_background(int grid) {
  const Peak_Fit_Job_Type& j = Peak_Fit_Job;
  const Background_Point_Table_Type& b = Background_Point_Table;
  // The same cap is applied when the rows are read back and by the column buttons, so all of them
  // agree on the number of rows.
  const int n = std::min(j.background_count, Max_File_Background_Points);
  gui::grid_rows(grid, n);
  label_rows(grid, n);
  for (int r = 1; r <= n; ++r) {
    put_real(grid, 1, r, b.position(r));
    put_real(grid, 2, r, b.value(r));
    put_flag(grid, 3, r, j.background_flags(r));
  }
}

std::string line_number(int r) {
  char b[16];
  // Left-justified in four places: 12 becomes "12" and two blanks.
  std::snprintf(b, sizeof b, "%-4d", r);
  return b;
}

// The background rows read back; a row that is not two numbers loses its
// flag after a message.
void read_background(int grid) {
  Peak_Fit_Job_Type& j = Peak_Fit_Job;
  Background_Point_Table_Type& b = Background_Point_Table;
  gui::info_error();
  for (int r = 1; r <= std::min(j.background_count, Max_File_Background_Points); ++r) {
    // Seeded with the stored point, so a cell that cannot be read keeps its old number while the
    // other cell of the row still takes what was typed.
    float x = b.position(r), y = b.value(r);
    const bool got_x = get_real(grid, 1, r, x);
    const bool got_y = get_real(grid, 2, r, y);
    const bool ok = got_x && got_y;
    b.position(r) = x;
    b.value(r) = y;
    gui::info_error();
    if (!ok) {
      korv::Error_Message(" Error in the Background parameters on line: " + line_number(r) + "!");
      j.background_flags(r) = 0;
    } else {
      j.background_flags(r) = get_flag(grid, 3, r);
    }
  }
}

// Peak rows 1..peak_count: a use box, then value and flag pairs (shifts
// values, value q of a row in column 2q); the rows up to 5 without a peak
// read-only.
void fill_peaks(int grid, int pairs, float* (*value)(Fit_Peak&, int)) {
  Peak_Fit_Job_Type& j = Peak_Fit_Job;
  // With 2 peaks the grid has 5 rows, and rows 3 to 5 are locked at the end.
  const int rows = std::max(j.peak_count, 5);
  gui::grid_rows(grid, rows);
  label_rows(grid, rows);
  for (int r = 1; r <= j.peak_count; ++r) {
    Fit_Peak& f = j.Fit_Peaks(r);
    put_flag(grid, 1, r, f.used);
    for (int q = 0; q < pairs; ++q) {
      // The value sits in column 2 + 2q and its flag in 3 + 2q: q = 3 gives columns 8 and 9. value
      // returns a pointer into the peak, so read_peaks can store through the same function.
      put_real(grid, 2 + 2 * q, r, *value(f, q));
      put_flag(grid, 3 + 2 * q, r, f.flags[q]);
    }
  }
  for (int r = j.peak_count + 1; r <= rows; ++r) gui::grid_row_state(grid, r, 2);
}

// The peak rows read back; a row with a cell that is no number drops its
// peak after a message.
void read_peaks(int grid, int pairs, float* (*value)(Fit_Peak&, int)) {
  Peak_Fit_Job_Type& j = Peak_Fit_Job;
  for (int r = 1; r <= j.peak_count; ++r) {
    Fit_Peak& f = j.Fit_Peaks(r);
    bool ok = true;
    // get_real stands before && so that the cells after a bad one are read too; the good ones are
    // stored even if the peak is then dropped.
    for (int q = 0; q < pairs; ++q) ok = get_real(grid, 2 + 2 * q, r, *value(f, q)) && ok;
    gui::info_error();
    if (!ok) {
      korv::Error_Message(" Error in the Peak parameters on line: " + line_number(r) + "!");
      // The peak stays in the list, unused and with no flag set, so the numbers of the other rows
      // do not change.
      f.used = 0;
      for (int& flag : f.flags) flag = 0;
      continue;
    }
    f.used = get_flag(grid, 1, r);
    for (int q = 0; q < pairs; ++q) f.flags[q] = get_flag(grid, 3 + 2 * q, r);
  }
}

// The values of a constant-wavelength peak row: position, intensity, width
// shift, eta shift; of a time-of-flight row: position, intensity, sigma,
// alpha, beta and eta shifts.
float* cw_value(Fit_Peak& f, int q) {
  // The order must match both the grid columns and f.flags, since q picks the value and its flag
  // alike.
  float* v[4] = {&f.position, &f.intensity, &f.width, &f.shift_eta};
  return v[q];
}
float* tof_value(Fit_Peak& f, int q) {
  // Here q = 3 is the alpha shift and eta is q = 5, whereas cw_value has eta at 3. The meaning of
  // f.flags[3] therefore depends on the kind of fit.
  float* v[6] = {&f.position, &f.intensity, &f.width, &f.shift_alpha, &f.shift_beta, &f.shift_eta};
  return v[q];
}

void fill_grids() {
  const Peak_Fit_Job_Type& j = Peak_Fit_Job;
  fill_background(Bg_Grid);
  fill_wavelength();
  fill_globals(Profile_Grid);
  fill_asymmetry();
  const int rows = std::max(j.peak_count, 5);
  gui::grid_rows(Peak_Grid, rows);
  label_rows(Peak_Grid, rows);
  // A detected peak holds its height and FWHM: until a file was read or a
  // fit ran, 1.6064467 x height x FWHM is shown as its intensity.
  const bool raw = !j.loaded_from_file && !j.fit_done;
  for (int r = 1; r <= j.peak_count; ++r) {
    const Fit_Peak& f = j.Fit_Peaks(r);
    put_flag(Peak_Grid, 1, r, f.used);
    put_real(Peak_Grid, 2, r, f.position);
    put_flag(Peak_Grid, 3, r, f.flags[0]);
    // A height of 100 with a width of 0.2 shows as about 32.13. Only the cell is converted here;
    // the job takes the shown number when OK reads the row back, which is why this grid is not
    // filled by fill_peaks.
    put_real(Peak_Grid, 4, r, raw ? f.intensity * 1.6064467f * f.width : f.intensity);
    put_flag(Peak_Grid, 5, r, f.flags[1]);
    put_real(Peak_Grid, 6, r, f.width);
    put_flag(Peak_Grid, 7, r, f.flags[2]);
    put_real(Peak_Grid, 8, r, f.shift_eta);
    put_flag(Peak_Grid, 9, r, f.flags[3]);
  }
  for (int r = j.peak_count + 1; r <= rows; ++r) gui::grid_row_state(Peak_Grid, r, 2);
}

// Touches the grid only; Cancel therefore discards the change.
void set_column(int grid, int column, int rows, int flag) {
  for (int r = 1; r <= rows; ++r) put_flag(grid, column, r, flag);
}

// A resolution file chosen, its name in the field, and read; true when it
// was read (IRF_Info holds it).  Cancelled: the field blanked.
bool choose_irf(int field) {
  gui::FileRequest rq;
  rq.filter = "Instrumental Resolution Files|*.irf|";
  rq.title = "Curvidex: TOF Fitting Procedure";
  std::string name;
  if (!gui::select_file(rq, name)) {
    gui::dialog_put_string(field, "");
    return false;
  }
  gui::dialog_put_string(field, name);
  if (korv::trimmed(name).empty()) return false;
  // Starts as a failure, so only a reader that sets 0 counts as success.
  int status = 1;
  Read_IRF_File(korv::trimmed(name), status);
  return status == 0;
}

void load_irf() {
  Peak_Fit_Job_Type& j = Peak_Fit_Job;
  if (!choose_irf(Irf_Name)) return;
  const IRF_Info_Type& irf = IRF_Info;
  // Each group is replaced only if the file has it; the others keep the job's values.
  if (irf.Has_WAVE) {
    j.lambda1 = irf.Wave(1);
    j.lambda2 = irf.Wave(2);
    j.ka_ratio = irf.Wave(3);
    fill_wavelength();
  }
  if (irf.Has_ASYM) {
    j.asymmetry[0] = irf.Asym(1);
    j.asymmetry[1] = irf.Asym(2);
    fill_asymmetry();
  }
  if (irf.Has_Rows6 && !irf.Rows6.empty()) {
    // Only the first row is used. Its fourth value goes to globals[5] and its sixth to globals[3];
    // the other four keep their places.
    const std::array<float, 6>& r = irf.Rows6.front();
    j.globals[0] = r[0];
    j.globals[1] = r[1];
    j.globals[2] = r[2];
    j.globals[5] = r[3];
    j.globals[4] = r[4];
    j.globals[3] = r[5];
    fill_globals(Profile_Grid);
  }
}

// OK: false after an error of the wavelength, profile or asymmetry groups
// (the message shown; what was read before stays).
bool take_values() {
  Peak_Fit_Job_Type& j = Peak_Fit_Job;
  gui::dialog_get_integer(Cycles, j.cycles);
  int radio = 1;
  gui::dialog_get_option(Irf_Radio, radio);
  // Option 1 leaves both false, 2 asks for create_irf and 3 for create_ipc.
  j.create_irf = radio == 2;
  j.create_ipc = radio == 3;
  int state = 0;
  gui::dialog_get_check_box(Individual_Box, state);
  j.plot_individual_peaks = state != 0;
  gui::dialog_get_check_box(Save_Box, state);
  j.save_calculated_pattern = state != 0;
  read_background(Bg_Grid);
  if (!get_real(Wave_Grid, 1, 1, j.lambda1) || !get_real(Wave_Grid, 2, 1, j.lambda2) ||
      !get_real(Wave_Grid, 3, 1, j.ka_ratio)) {
    gui::info_error();
    korv::Error_Message(" Error in the wavelength fields!");
    return false;
  }
  j.ka_ratio_flag = get_flag(Wave_Grid, 4, 1);
  for (int g = 0; g < 6; ++g)
    if (!get_real(Profile_Grid, 2 * g + 1, 1, j.globals[g])) {
      gui::info_error();
      korv::Error_Message(" Errors in the Profiles parameters!");
      return false;
    }
  // Flags are read only after all six values were good, so a bad value leaves the old flags in the
  // job.
  for (int g = 0; g < 6; ++g) j.global_flags[g] = get_flag(Profile_Grid, 2 * g + 2, 1);
  for (int a = 0; a < 2; ++a)
    if (!get_real(Asym_Grid, 2 * a + 1, 1, j.asymmetry[a])) {
      gui::info_error();
      korv::Error_Message(" Errors in the Asymmetry parameters!");
      return false;
    }
  for (int a = 0; a < 2; ++a) j.asymmetry_flags[a] = get_flag(Asym_Grid, 2 * a + 2, 1);
  read_peaks(Peak_Grid, 4, cw_value);
  // Comes last because it takes no arguments and works from the shared job, which must hold the
  // new values and flags by then.
  CW_Build_Parameter_Vector();
  return true;
}

}  // namespace

void CWL_Fit_Parameters_Dialog(int& status) {
  status = -1;
  const std::string refusal = Check_Fit_Job();
  if (!refusal.empty()) {
    korv::Error_Message(refusal);
    return;
  }
  if (!korv::Prof_Val_Tables_Set) korv::init_prof_val();
  if (!gui::dialog_load(Dlg_CW)) return;
  Peak_Fit_Job_Type& j = Peak_Fit_Job;
  gui::dialog_put_integer(Cycles, j.cycles);
  // Cleared to agree with option 1 set below; a choice made in an earlier session is not carried
  // over.
  j.create_irf = j.create_ipc = false;
  gui::dialog_put_option(Irf_Radio, 1);
  // Must come before fill_grids, which shows the background count and points of the job.
  Prepare_Fit_Background();
  fill_grids();
  gui::dialog_show(gui::ShowMode::SemiModeless);
  const int n = std::min(j.background_count, Max_File_Background_Points), p = j.peak_count;
  gui::Message m;
  while (Next_Dialog_Message(Dlg_CW, nullptr, m)) {
    const int b = Dialog_Button(Dlg_CW, m);
    if (b == 2) break;
    if (b == 1) {
      // The dialog closes even if take_values refused; status then stays -1. The time-of-flight
      // dialog stays open instead.
      if (take_values()) status = 0;
      break;
    }
    switch (b) {
      case 1718: set_column(Bg_Grid, 3, n, 1); break;
      case 1719: set_column(Bg_Grid, 3, n, 0); break;
      case 1727: set_column(Peak_Grid, 3, p, 1); break;
      case 1728: set_column(Peak_Grid, 3, p, 0); break;
      case 1729: set_column(Peak_Grid, 7, p, 1); break;
      case 1730: set_column(Peak_Grid, 7, p, 0); break;
      case 1731: set_column(Peak_Grid, 9, p, 1); break;
      case 1732: set_column(Peak_Grid, 9, p, 0); break;
      // Clears the flags of width and eta shifts; position and intensity flags stay.
      case 1733:
        set_column(Peak_Grid, 7, p, 0);
        set_column(Peak_Grid, 9, p, 0);
        break;
      // Zeroes the width and eta shift values in columns 6 and 8, not their flags.
      case 1726:
        for (int r = 1; r <= p; ++r) {
          put_real(Peak_Grid, 6, r, 0.0f);
          put_real(Peak_Grid, 8, r, 0.0f);
        }
        break;
      case Load_Irf: load_irf(); break;
      default: break;
    }
  }
  gui::dialog_unload(Dlg_CW);
}

namespace {

constexpr int Dlg_TOF = 178, TOF_Cycles = 1051, D_To_TOF = 1631, TOF_Irf_Name = 1035, TOF_Bg_Grid = 1052,
              TOF_Global_Grid = 1053, TOF_Peak_Grid = 1630;

void load_tof_irf() {
  Peak_Fit_Job_Type& j = Peak_Fit_Job;
  if (!choose_irf(TOF_Irf_Name)) return;
  const IRF_Info_Type& irf = IRF_Info;
  if (irf.Has_D2TOF) {
    j.d_to_tof = irf.D2tof(1);
    gui::dialog_put_real(D_To_TOF, j.d_to_tof, "(f12.3)");
  }
  // Only the cells the file gives are refilled: values typed in the others
  // stay, and so do the flags.
  const auto refill = [](int g) { put_real(TOF_Global_Grid, 2 * g + 1, 1, Peak_Fit_Job.globals[g]); };
  if (irf.Has_SIGMA)
    for (int g = 0; g < 3; ++g) {
      // Sigma 1 to 3 go to globals[2] to [4], shown in columns 5, 7 and 9.
      j.globals[2 + g] = irf.Sigma(g + 1);
      refill(2 + g);
    }
  // ALFBT after ALFBE: it wins when a file has both.
  if (irf.Has_ALFBE) {
    // The third file value goes to globals[0] and the second to globals[1].
    j.globals[0] = irf.Alfbe(3);
    j.globals[1] = irf.Alfbe(2);
  }
  if (irf.Has_ALFBT) {
    j.globals[0] = irf.Alfbt(3);
    j.globals[1] = irf.Alfbt(2);
  }
  // Refilled once after both blocks, so the grid shows the values that won.
  if (irf.Has_ALFBE || irf.Has_ALFBT) {
    refill(0);
    refill(1);
  }
}

// OK: false when a global value is undefined (the dialog stays open).
bool take_tof_values() {
  Peak_Fit_Job_Type& j = Peak_Fit_Job;
  gui::info_error();
  gui::dialog_get_integer(TOF_Cycles, j.cycles);
  gui::dialog_get_real(D_To_TOF, j.d_to_tof);
  // Anything below 10, such as 0 or a negative number, is replaced by 6000; 10 itself is kept.
  if (j.d_to_tof < 10.0f) j.d_to_tof = 6000.0f;
  gui::info_error();
  int state = 0;
  gui::dialog_get_check_box(Individual_Box, state);
  j.plot_individual_peaks = state != 0;
  gui::dialog_get_check_box(Save_Box, state);
  j.save_calculated_pattern = state != 0;
  read_background(TOF_Bg_Grid);
  bool ok = true;
  for (int g = 0; g < 6; ++g) {
    // All six cells are read even after a bad one, and the good values and the flags are stored
    // although OK is then refused.
    ok = get_real(TOF_Global_Grid, 2 * g + 1, 1, j.globals[g]) && ok;
    j.global_flags[g] = get_flag(TOF_Global_Grid, 2 * g + 2, 1);
  }
  gui::info_error();
  if (!ok) {
    korv::Error_Message("Profiles values were undefined! Please check it!");
    return false;
  }
  // Reached only with good globals, so peaks are not read or dropped on a refused OK. The
  // background rows were already taken by then.
  read_peaks(TOF_Peak_Grid, 6, tof_value);
  TOF_Build_Parameter_Vector();
  return true;
}

}  // namespace

void TOF_Fit_Parameters_Dialog(int& status) {
  status = -1;
  const std::string refusal = Check_Fit_Job();
  if (!refusal.empty()) {
    korv::Error_Message(refusal);
    return;
  }
  if (!gui::dialog_load(Dlg_TOF)) return;
  Peak_Fit_Job_Type& j = Peak_Fit_Job;
  gui::dialog_put_integer(TOF_Cycles, j.cycles);
  Prepare_Fit_Background();
  // Both preparations work on the shared job, so they must run before the cells are filled from
  // it.
  TOF_Prepare_Start_Values();
  gui::dialog_put_real(D_To_TOF, j.d_to_tof, "(f12.3)");
  fill_background(TOF_Bg_Grid);
  fill_globals(TOF_Global_Grid);
  fill_peaks(TOF_Peak_Grid, 6, tof_value);
  gui::dialog_show(gui::ShowMode::SemiModeless);
  const int n = std::min(j.background_count, Max_File_Background_Points), p = j.peak_count;
  gui::Message m;
  while (Next_Dialog_Message(Dlg_TOF, nullptr, m)) {
    const int b = Dialog_Button(Dlg_TOF, m);
    if (b == 2) break;
    if (b == 1) {
      // A refused OK keeps the dialog open, so the typed cells can be corrected.
      if (!take_tof_values()) continue;
      status = 0;
      break;
    }
    switch (b) {
      case 1718: set_column(TOF_Bg_Grid, 3, n, 1); break;
      case 1719: set_column(TOF_Bg_Grid, 3, n, 0); break;
      case 1723: set_column(TOF_Peak_Grid, 3, p, 1); break;
      case 1724: set_column(TOF_Peak_Grid, 3, p, 0); break;
      case 1720: set_column(TOF_Peak_Grid, 7, p, 1); break;
      case 1721: set_column(TOF_Peak_Grid, 7, p, 0); break;
      case 1722:
        // Flag columns of the four shifts: sigma 7, alpha 9, beta 11, eta 13.
        for (int c : {7, 9, 11, 13}) set_column(TOF_Peak_Grid, c, p, 0);
        break;
      case 1725:
        // Clears the background and peak flags; the flags of the globals and the use boxes in
        // column 1 are left as they are.
        set_column(TOF_Bg_Grid, 3, n, 0);
        for (int c : {3, 5, 7, 9, 11, 13}) set_column(TOF_Peak_Grid, c, p, 0);
        break;
      case 1726:
        // The value columns beside those flags, 2 + 2q for q = 2 to 5, so the shifts become 0
        // while position and intensity stay.
        for (int r = 1; r <= p; ++r)
          for (int c : {6, 8, 10, 12}) put_real(TOF_Peak_Grid, c, r, 0.0f);
        break;
      case Load_Irf: load_tof_irf(); break;
      default: break;
    }
  }
  gui::dialog_unload(Dlg_TOF);
}

}  // namespace curvidex
