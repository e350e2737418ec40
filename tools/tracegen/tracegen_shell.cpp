/*
 * Runs the job form from a message loop: menu commands, button presses and field changes act on
 * one shared State. A job file is read into State and copied to the form; saving, closing and
 * calculating first read the form back into State, so what is on screen decides the values used.
 * Control numbers and 1-based grid cells tie the two copies together, so filling and reading must
 * agree on them. A refusal shows a box and marks the command as failed, and the loop goes on; a
 * job_state of -1 ends it.
 */
#include "tracegen_shell.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>
#include <cstdio>
#include <numbers>
#include <cstdlib>
#include <filesystem>

#include "korv_crystal_metrics.h"
#include "korv_crystallographic_symmetry.h"
#include "korv_file_names.h"
#include "korv_gui.h"
#include "korv_messages.h"
#include "korv_os.h"

namespace tracegen {

// The one instance shared by the functions here. Tracegen_Main resets it at the start, so nothing
// set before that call survives.
Tracegen_State State;

namespace {

namespace gui = korv::gui;
namespace os = korv::os;
namespace fs = std::filesystem;

// Controls switched together by Set_Menu_Field_States. The supercell fields 1031 and 1028 and the
// atom grid 1034 are left out because they follow the supercell check box and the atom count.
constexpr int Job_Fields[] = {1002, 1013, 1004, 1037, 1033, 1017, 1014, 1018, 1019, 1023, 1038, 1039, 1042, 1044, 1045,
                              1036, 1046};
// Commands that work on a job already in the form. New, Open, Template and Exit are not in the
// list, so they are not switched off while no job is loaded.
constexpr int Job_Menu[] = {cmd_close, cmd_save, cmd_save_as, cmd_print, cmd_calculate};
constexpr const char* Job_Filter = "Powder Pattern Calculation File|*.klf;*.cif|";

// Strips blanks, tabs and carriage returns at both ends and keeps those inside. Text made only of
// them gives an empty string; without the early return, substr would be called with npos and
// throw.
std::string trim(const std::string& s) {
  const size_t a = s.find_first_not_of(" \t\r");
  if (a == std::string::npos) return {};
  return s.substr(a, s.find_last_not_of(" \t\r") - a + 1);
}
// "/data/run/a.klf" gives "a.klf", and a name without a slash comes back whole. The save and open
// dialogs ask for file_change_dir, so the bare name goes with the current directory.
std::string name_part(const std::string& p) {
  const size_t s = p.find_last_of('/');
  return s == std::string::npos ? p : p.substr(s + 1);
}
// Gives the atom grid at least `shown` rows and marks which of them belong to atoms. With n = 3
// and shown = 5, rows 1 to 3 get state 1 and rows 4 and 5 get state 2.
void atom_rows(int n, int shown) {
  gui::grid_rows(1034, std::max(shown, n));
  for (int r = 1; r <= std::max(shown, n); ++r)
    for (int c = 1; c <= 7; ++c) gui::grid_cell_state(1034, c, r, r <= n ? 1 : 2);
}
// 1036, the atom list box, goes with the supercell fields because Read_Job_Form reads it only for
// a supercell.
void supercell_fields(bool on) {
  for (int f : {1031, 1028, 1036}) gui::dialog_set_enabled(f, on);
}
// Tells whether the cell could be read and leaves its range unchecked. v is overwritten even when
// the reading fails, so use it only after a true result.
bool cell_real(int grid, int column, int row, float& v) {
  double d = 0.0;
  const bool ok = gui::grid_get_cell_real(grid, column, row, d);
  v = static_cast<float>(d);
  return ok;
}

// Returns false so that a caller can report and leave in one statement. The 1 in job_state lasts
// until Handle_Menu_Command ends, which sets it back to 0.
bool fail(const std::string& text) {
  korv::Error_Message(text);
  State.job_state = 1;
  return false;
}
// A number in a message: to ten digits.
std::string shown(double v) {
  char buf[48];
  std::snprintf(buf, sizeof buf, "%.10g", v);
  return buf;
}
// A value of the form that is not finite or lies outside lo..hi is refused
// with a box naming its field and the range.
bool within(double v, double lo, double hi, const std::string& field) {
  // Both ends are accepted here, while acceptable() excludes its bounds: for 1 to 200, 200 passes
  // and 201 is refused.
  if (std::isfinite(v) && v >= lo && v <= hi) return true;
  return fail(field + " = " + shown(v) + " is out of range: give a value from " + shown(lo) + " to " + shown(hi));
}
// A value of the form kept as a real: refused when no real holds it, or
// when it does not lie above lo and below hi (bounds of no cell or no
// calculation; infinite ones: any real).
constexpr double any = std::numeric_limits<double>::infinity();
// The comparisons are strict, so a wavelength of 0 with bounds 0 and any is refused with "give a
// value above 0", and an angle of 180 with "above 0 and below 180". With -any and any, each value
// that passes the first test passes the second too.
bool acceptable(double v, double lo, double hi, const std::string& field) {
  if (!(std::isfinite(v) && std::fabs(v) <= std::numeric_limits<float>::max()))
    return fail(field + " = " + shown(v) + " is beyond the range of a real");
  if (v > lo && v < hi) return true;
  return fail(field + " = " + shown(v) + " is out of range: give a value above " + shown(lo) +
              (hi == any ? std::string() : " and below " + shown(hi)));
}
// A grid cell read as such a real; read is false when it does not read at
// all (the caller's message), the result false too when it is refused.
bool bounded_cell(int grid, int column, int row, double lo, double hi, const std::string& field, float& v, bool& read) {
  // v changes only on success. When the value is refused the box has already been shown, so the
  // caller must not add another; only read == false leaves the message to the caller.
  double d = 0.0;
  read = gui::grid_get_cell_real(grid, column, row, d);
  if (!read) return false;
  if (!acceptable(d, lo, hi, field)) return false;
  v = static_cast<float>(d);
  return true;
}
// Unlike bounded_cell, this reports an unreadable control itself, with the text in `unread`, so
// callers only have to return false.
bool bounded_field(int control, double lo, double hi, const std::string& field, float& v, const char* unread) {
  double d = 0.0;
  if (!gui::dialog_get_real(control, d)) return fail(unread);
  if (!acceptable(d, lo, hi, field)) return false;
  v = static_cast<float>(d);
  return true;
}

}  // namespace

// The dialog calls name a control but no form, so job_form is selected before any control is
// switched.
void Set_Menu_Field_States(bool enabled) {
  for (int m : Job_Menu) gui::menu_set_enabled(m, enabled);
  gui::select_dialog(job_form);
  for (int f : Job_Fields) gui::dialog_set_enabled(f, enabled);
  // These stay off even when enabled is true. A caller with a job to show must switch them on
  // afterwards, as Fill_Job_Form does.
  for (int f : {1031, 1028, 1034}) gui::dialog_set_enabled(f, false);
}

// Resets the job and clears the form; State.structure and State.calc are left as they are. The
// space group is now blank, which Read_Job_Form refuses, so a new job cannot be saved or
// calculated until it is filled in.
void New_Job() {
  Set_Default_Job(State.job);
  Set_Menu_Field_States(true);
  gui::select_dialog(job_form);
  for (int f : {1002, 1013, 1017, 1023, 1038, 1039, 1045, 1031}) gui::dialog_put_string(f, "");
  for (int c = 1; c <= 6; ++c) gui::grid_put_cell(1004, c, 1, "");
  for (int c = 1; c <= 4; ++c) gui::grid_put_cell(1018, c, 1, "");
  for (int c = 1; c <= 3; ++c) gui::grid_put_cell(1019, c, 1, "");
  // The grid is asked for its row count because an earlier job may have enlarged it; clearing a
  // fixed number of rows could leave old atoms behind.
  int rows = 0;
  gui::grid_get_rows(1034, rows);
  for (int r = 1; r <= rows; ++r)
    for (int c = 1; c <= 7; ++c) gui::grid_put_cell(1034, c, r, "");
  for (int f : {1037, 1036, 1046}) gui::dialog_put_check_box(f, 0);
  for (int c = 1; c <= 3; ++c) gui::grid_put_cell_integer(1028, c, 1, 1);
  gui::dialog_put_integer(1033, 0);
  gui::dialog_set_enabled(1034, false);
  gui::dialog_put_option(1014, 1);
  gui::dialog_put_string(1042, os::current_directory());
}

void Fill_Job_Form() {
  const Pattern_Job& j = State.job;
  const Job_Structure& s = State.structure;
  // Must come before the supercell and atom grid settings below, since it switches those controls
  // off.
  Set_Menu_Field_States(true);
  gui::select_dialog(job_form);
  gui::dialog_put_string(1002, j.title);
  gui::dialog_put_string(1013, trim(s.group.HM_Symbol.substr(0, 20)));
  for (int c = 1; c <= 3; ++c) {
    gui::grid_put_cell_real(1004, c, 1, s.cell.cell_len(c), "(f14.5)");
    gui::grid_put_cell_real(1004, c + 3, 1, s.cell.cell_ang(c), "(f8.3)");
  }
  // without a supercell the check box is left as it stands
  if (j.supercell) gui::dialog_put_check_box(1037, 1);
  supercell_fields(j.supercell);
  if (j.supercell) {
    gui::dialog_put_real(1031, j.random_box, "(f10.2)");
    gui::grid_put_cell_integer(1028, 1, 1, j.n1);
    gui::grid_put_cell_integer(1028, 2, 1, j.n2);
    gui::grid_put_cell_integer(1028, 3, 1, j.n3);
  }
  const int n = s.atoms.natoms;
  gui::dialog_put_integer(1033, n);
  gui::dialog_set_enabled(1034, n > 0);
  // Keeps at least five rows in view for a small structure. Rows beyond n are not cleared, and
  // Read_Job_Form reads rows 1 to n only.
  atom_rows(n, 5);
  for (int i = 1; i <= n; ++i) {
    const korv::Atom_Type& a = s.atoms.atom(i);
    gui::grid_put_cell(1034, 1, i, trim(a.label));
    gui::grid_put_cell(1034, 2, i, trim(a.chem_symbol));
    for (int c = 1; c <= 3; ++c) gui::grid_put_cell_real(1034, 2 + c, i, a.x(c), "(f10.4)");
    gui::grid_put_cell_real(1034, 6, i, a.biso, "(f12.4)");
    gui::grid_put_cell_real(1034, 7, i, a.occ, "(f10.4)");
  }
  gui::dialog_put_real(1017, j.lambda, "(f12.5)");
  // The option buttons count from 1 and radiation from 0: radiation 1 is option 2, anything else
  // option 1. Read_Job_Form maps them back the same way, so change both together.
  gui::dialog_put_option(1014, j.radiation == 1 ? 2 : 1);
  const float uvwx[4] = {j.u, j.v, j.w, j.x};
  for (int c = 1; c <= 4; ++c) gui::grid_put_cell_real(1018, c, 1, uvwx[c - 1], "(f10.5)");
  gui::grid_put_cell_real(1019, 1, 1, j.tth_min, "(f12.2)");
  gui::grid_put_cell_real(1019, 2, 1, j.step, "(f12.4)");
  gui::grid_put_cell_real(1019, 3, 1, j.tth_max, "(f12.2)");
  gui::dialog_put_real(1023, j.background, "(f12.3)");
  gui::dialog_put_real(1038, j.lorentzian_size, "(f12.3)");
  gui::dialog_put_real(1039, j.gaussian_size, "(f12.3)");
  // Written through State because j is a const reference; both name the same job.
  State.job.work_directory = os::current_directory();
  gui::dialog_put_string(1042, trim(State.job.work_directory));
  // The job's own pattern name wins; otherwise it is built from the code, so "mine" gives
  // "mine_tracegen.dat". With neither, the control keeps its text.
  if (!trim(j.pattern_file).empty()) gui::dialog_put_string(1045, trim(j.pattern_file));
  else if (!trim(j.file_code).empty()) gui::dialog_put_string(1045, trim(j.file_code) + "_tracegen.dat");
  gui::dialog_put_check_box(1036, j.atom_list ? 1 : 0);
  gui::dialog_put_check_box(1046, j.reflection_list ? 1 : 0);
}

// Reads the form group by group straight into State and stops at the first refusal, so after a
// false result the groups before it already hold new values. Later steps use earlier ones: the
// cell needs checked angles, and max_stl needs the wavelength and range.
bool Read_Job_Form() {
  Pattern_Job& j = State.job;
  Job_Structure& s = State.structure;
  gui::select_dialog(job_form);
  gui::dialog_get_string(1002, j.title);
  j.title = trim(j.title).substr(0, 140);
  std::string symbol;
  gui::dialog_get_string(1013, symbol);
  // The error flag is global and is cleared first, so that the test below speaks of this symbol
  // and not of an earlier one.
  korv::Symm_Error_Flag = false;
  korv::Set_SpaceGroup(trim(symbol).substr(0, 40), s.group);
  if (korv::Symm_Error_Flag || trim(symbol).empty())
    return fail("The space group " + trim(symbol) + " cannot be built: " + trim(korv::Symm_Error_Message));
  korv::Vec3f len{}, ang{};
  bool ok = true;
  for (int c = 1; c <= 3; ++c) {
    // The read stands before && so that it runs even after a failure: each of the six cells is
    // read, and one message covers them together.
    ok = cell_real(1004, c, 1, len(c)) && ok;
    ok = cell_real(1004, c + 3, 1, ang(c)) && ok;
  }
  if (!ok) return fail("Problems reading cell parameters!");
  // Lengths above 0 A and angles between 0 and 180 degrees: a cell.
  static constexpr const char* cell_names[] = {"a", "b", "c", "Alpha", "Beta", "Gamma"};
  for (int c = 1; c <= 6; ++c) {
    float v = 0;
    bool read = false;
    // The loop above has shown that these cells can be read, so `read` is not examined; this pass
    // checks the ranges. Lengths have no upper bound, angles must stay below 180.
    if (!bounded_cell(1004, c, 1, 0.0, c <= 3 ? any : 180.0,
                      std::string("The cell parameter ") + cell_names[c - 1], v, read))
      return false;
  }
  // V = abc sqrt(1 - cos^2 al - cos^2 be - cos^2 ga + 2 cos al cos be cos ga):
  // angles that leave nothing under the root make no cell.
  {
    const double rad = std::numbers::pi / 180.0;
    const double ca = std::cos(ang(1) * rad), cb = std::cos(ang(2) * rad), cg = std::cos(ang(3) * rad);
    // Three right angles give 1. Three angles of 120 give 1 - 0.75 - 0.25 = 0: the axes lie in one
    // plane and are refused. The small threshold, instead of 0, also catches flat cells that
    // rounding leaves just above zero.
    if (!(1.0 - ca * ca - cb * cb - cg * cg + 2.0 * ca * cb * cg > 1.0e-6))
      return fail("The cell angles Alpha, Beta, Gamma make no cell (its volume is 0)");
  }
  korv::set_crystal_cell(len, ang, s.cell);
  int tick = 0;
  gui::dialog_get_check_box(1037, tick);
  j.supercell = tick != 0;
  if (j.supercell) {
    // Distortion and dimensions are read only for a supercell, so without one the job keeps its
    // former values and a blank field does no harm.
    if (!bounded_field(1031, -any, any, "The Random distortion", j.random_box,
                       "Problem reading Random distortion parameter!"))
      return false;
    if (!gui::grid_get_cell_integer(1028, 1, 1, j.n1) || !gui::grid_get_cell_integer(1028, 2, 1, j.n2) ||
        !gui::grid_get_cell_integer(1028, 3, 1, j.n3))
      return fail("Problem reading the SuperCell dimensions!");
    const int n[] = {j.n1, j.n2, j.n3};
    for (int c = 0; c < 3; ++c)
      if (!within(n[c], 1, 200, "The SuperCell's N" + std::to_string(c + 1))) return false;
  }
  int n = 0;
  gui::dialog_get_integer(1033, n);
  // A count of zero or less is refused before the atom list is allocated with it.
  if (n <= 0) return fail("No atoms was defined!");
  korv::Allocate_Atom_List(n, s.atoms);
  s.atoms.natoms = n;
  for (int i = 1; i <= n; ++i) {
    korv::Atom_Type& a = s.atoms.atom(i);
    std::string label, chem;
    // If the label cannot be read, && skips the symbol, which stays empty; row is false either way
    // and the atom is refused below.
    bool row = gui::grid_get_cell(1034, 1, i, label) && gui::grid_get_cell(1034, 2, i, chem);
    korv::set_text(a.label, trim(label).substr(0, 20));
    a.chem_symbol = korv::fixed_text(trim(chem), 2);
    a.scatt_symbol = korv::fixed_text(trim(chem), 4);
    for (int c = 1; c <= 3; ++c) row = cell_real(1034, 2 + c, i, a.x(c)) && row;
    row = cell_real(1034, 6, i, a.biso) && row;
    row = cell_real(1034, 7, i, a.occ) && row;
    // A blank chemical symbol is refused even when the row reads well; a blank label is not.
    if (!row || trim(chem).empty()) return fail("Problem reading atoms parameters!");
    // Fractional coordinates, a Biso in A^2 and an occupancy: any real.
    static constexpr const char* atom_names[] = {"x/a", "y/b", "z/c", "Biso", "Occ"};
    // cell_real has already stored these values, so v is thrown away and only the range check
    // counts. The atom's number and label go into the message, as in "Atom 2 (Ti): Biso = ...".
    for (int c = 3; c <= 7; ++c) {
      float v = 0;
      if (!bounded_cell(1034, c, i, -any, any,
                        "Atom " + std::to_string(i) + " (" + trim(label) + "): " + atom_names[c - 3], v, row))
        return false;
    }
  }
  if (!bounded_field(1017, 0.0, any, "The Wavelength", j.lambda, "Problem reading wavelength value!")) return false;
  int option = 1;
  gui::dialog_get_option(1014, option);
  j.radiation = option == 2 ? 1 : 0;
  if (!cell_real(1018, 1, 1, j.u) || !cell_real(1018, 2, 1, j.v) ||
      !cell_real(1018, 3, 1, j.w) || !cell_real(1018, 4, 1, j.x))
    return fail("Problem reading UVW, X parameters!");
  // Widths in degrees squared (U, V, W) and degrees (X).
  {
    static constexpr const char* names[] = {"U", "V", "W", "X"};
    // The pointers follow the order of the names and of grid columns 1 to 4. Negative widths are
    // allowed, as V is commonly below zero.
    float* widths[] = {&j.u, &j.v, &j.w, &j.x};
    for (int c = 1; c <= 4; ++c) {
      bool read = false;
      if (!bounded_cell(1018, c, 1, -any, any, std::string("The FWHM's ") + names[c - 1], *widths[c - 1], read))
        return false;
    }
  }
  if (!cell_real(1019, 1, 1, j.tth_min) || !cell_real(1019, 2, 1, j.step) ||
      !cell_real(1019, 3, 1, j.tth_max))
    return fail("Problem reading Thmin, Step, Thmax parameters!");
  {
    bool read = false;
    // The step must be above 0, while 2theta may be negative. The two ends are not compared with
    // each other here.
    if (!bounded_cell(1019, 1, 1, -any, any, "The Range's 2theta min", j.tth_min, read) ||
        !bounded_cell(1019, 2, 1, 0.0, any, "The Range's step", j.step, read) ||
        !bounded_cell(1019, 3, 1, -any, any, "The Range's 2theta max", j.tth_max, read))
      return false;
  }
  // Derived from the job, so it has to be worked out again after the wavelength and 2theta range
  // have been stored, never before.
  j.max_stl = Max_Sin_Theta_Over_Lambda(j);
  if (!bounded_field(1023, -any, any, "The Background level", j.background, "Problem reading Background level!"))
    return false;
  // Crystallite sizes in A.
  if (!bounded_field(1038, 0.0, any, "The Lorentzian size", j.lorentzian_size,
                     "Problem reading Lorentzian/Gaussian size parameter!") ||
      !bounded_field(1039, 0.0, any, "The Gaussian size", j.gaussian_size,
                     "Problem reading Lorentzian/Gaussian size parameter!"))
    return false;
  std::string dir;
  gui::dialog_get_string(1042, dir);
  j.work_directory = trim(dir);
  // File names taken from the dialogs carry no folder, so the current directory decides where the
  // job and its results go.
  if (!j.work_directory.empty()) os::change_directory(j.work_directory);
  gui::dialog_get_string(1045, j.pattern_file);
  j.pattern_file = trim(j.pattern_file).substr(0, 80);
  // A blank name falls back to the code, and ".dat" is added unless the name contains it: "run1"
  // becomes "run1.dat". The cut to 80 characters comes first, so the finished name can be slightly
  // longer.
  if (j.pattern_file.empty()) j.pattern_file = trim(j.file_code) + "_tracegen";
  if (j.pattern_file.find(".dat") == std::string::npos) j.pattern_file += ".dat";
  if (j.supercell) {
    gui::dialog_get_check_box(1036, tick);
    j.atom_list = tick != 0;
  }
  gui::dialog_get_check_box(1046, tick);
  j.reflection_list = tick != 0;
  return true;
}

void Handle_Field_Changed(int left, int entered) {
  if (left != entered) return;
  const int field = left;
  gui::select_dialog(job_form);
  int v = 0;
  switch (field) {
    case 1037:
      gui::dialog_get_check_box(1037, v);
      supercell_fields(v != 0);
      break;
    case 1033:
      gui::dialog_get_integer(1033, v);
      gui::dialog_set_enabled(1034, v > 0);
      // Typing a count opens at least nine rows, against five when a job is loaded. A count of
      // zero or less only switches the grid off and leaves its rows alone.
      if (v > 0) atom_rows(v, 9);
      break;
    case 1036:
      gui::dialog_get_check_box(1036, v);
      State.job.atom_list = v != 0;
      break;
    case 1046:
      gui::dialog_get_check_box(1046, v);
      State.job.reflection_list = v != 0;
      break;
    default: break;
  }
}

bool Start_Plot_Program() {
  const std::string name = trim(State.job.pattern_file);
  // With an error code passed in, is_regular_file returns false for a missing or unreachable path
  // instead of throwing.
  std::error_code ec;
  if (!fs::is_regular_file(name, ec)) {
    korv::Error_Message("Sorry, the file " + name + " was not found");
    return false;
  }
  // curvidex-2006 beside this program, else in $PRAVELIN, else on PATH
  std::string program = "curvidex-2006";
  const fs::path beside = fs::path(os::executable_directory()) / program;
  const char* suite = std::getenv("PRAVELIN");
  // The first match wins. If neither place has the program, the bare name is kept, which leaves
  // the search to PATH.
  if (fs::is_regular_file(beside, ec)) program = beside.string();
  else if (suite != nullptr && fs::is_regular_file(fs::path(suite) / program, ec))
    program = (fs::path(suite) / program).string();
  const os::ProcessResult p = os::start_process({program, name}, 0);
  if (!p.started) {
    korv::Error_Message("The plotting program curvidex-2006 could not be started (" + p.error +
                        "); looked for beside Tracegen, in $PRAVELIN and on PATH");
    return false;
  }
  return true;
}

// Shows the listing that a calculation writes under the job's code, for example "mine.powder". The
// form is selected again afterwards because later dialog calls act on the selected one.
void View_Results() {
  const std::string name = trim(State.job.file_code) + ".powder";
  std::error_code ec;
  if (!fs::is_regular_file(name, ec)) {
    korv::Info_Message("The file " + name + " does not exist!");
    return;
  }
  gui::EditorOptions o;
  o.modal = true;
  o.drop_others = true;  // the main window serves no command meanwhile
  o.title = "Tracegen Text Editor";
  gui::open_editor_window(0, name, o);
  gui::select_dialog(job_form);
}

namespace {

bool select_job_file(std::string& name) {
  gui::FileRequest r;
  r.title = "Powder Pattern Calculation";
  r.filter = Job_Filter;
  r.flags = gui::file_change_dir | gui::file_must_exist;
  r.start_name = os::current_directory() + "/*.klf";
  return gui::select_file(r, name);
}

// With a code the job is saved without asking, always as .klf, whatever extension it was opened
// with. Without one the user picks a name, and cancelling returns false with nothing written.
bool write_job() {
  Pattern_Job& j = State.job;
  if (!trim(j.file_code).empty()) {
    j.file_name = trim(j.file_code) + ".klf";
  } else {
    gui::FileRequest r;
    r.title = "Powder Pattern Calculation";
    r.filter = Job_Filter;
    r.flags = gui::file_save | gui::file_prompt | gui::file_change_dir | gui::file_append_ext;
    std::string name;
    if (!gui::select_file(r, name)) return false;
    j.file_name = name_part(name);
  }
  std::string why;
  if (!Save_Job_File(j, State.structure, why)) return fail("The job was not saved: " + why);
  return true;
}

// The form is filled even when reading fails, so it always shows what State now holds.
void read_job() {
  std::string message;
  if (!Read_Job_File(State.job, State.structure, message)) fail(message);
  Fill_Job_Form();
}

}  // namespace

bool Handle_Menu_Command(int command) {
  Pattern_Job& j = State.job;
  switch (command) {
    case cmd_new: New_Job(); break;
    case cmd_template: {
      gui::FileRequest r;
      r.title = "Saving Template for Powder Pattern Calculation";
      r.filter = "KLF file|*.klf;*.cif|";
      r.flags = gui::file_save | gui::file_prompt | gui::file_change_dir;
      r.start_name = "SrTiO3_Template.klf";
      std::string name;
      if (!gui::select_file(r, name)) {
        // cancelled: the program ends while no job file has been named;
        // otherwise the job file is read again
        if (trim(j.file_name).empty()) State.job_state = -1;
        else read_job();
        break;
      }
      // The order matters: the code comes from the file name and the pattern name from the code.
      // "SrTiO3_Template.klf" gives "SrTiO3_Template", then "SrTiO3_Template_tracegen.dat".
      j.file_name = name_part(name);
      j.file_code = Code_Of(j.file_name);
      j.pattern_file = trim(j.file_code) + "_tracegen.dat";
      std::string why;
      // The template goes to disk and is then loaded by read_job, so it takes the same path into
      // State and the form as an opened file.
      if (!Write_Lines(j.file_name, Template_Lines(j), why)) {
        fail("The template was not saved: " + why);
        break;
      }
      read_job();
      break;
    }
    case cmd_open: {
      std::string name;
      if (!select_job_file(name)) {
        State.job_state = -1;  // a cancelled Open ends the program
        break;
      }
      j.file_name = name_part(name);
      j.file_code = Code_Of(j.file_name);
      read_job();
      break;
    }
    case cmd_close:
      if (!Read_Job_Form()) break;
      // a job not saved yet is saved on a confirmation
      if (gui::message_box(gui::BoxButtons::YesNo, gui::BoxIcon::Question, 1, "Save the job before closing it?",
                           "Tracegen") == gui::exit_yes &&
          !write_job())
        break;
      // Reached after a finished save or when the user declines one; a cancelled or failed save
      // keeps the job open. New_Job switches the form on, so switching it off has to follow.
      New_Job();
      Set_Menu_Field_States(false);
      break;
    case cmd_save:
      if (Read_Job_Form()) write_job();
      break;
    case cmd_save_as:
      if (Read_Job_Form()) {
        // An empty code is what makes write_job ask for a name.
        j.file_code.clear();
        write_job();
      }
      break;
    case cmd_exit:
      State.job_state = -1;  // ends without a question
      break;
    case cmd_calculate: {
      if (!Read_Job_Form()) break;
      std::string message;
      // A fixed seed repeats the same random displacements of a supercell from run to run; 0 takes
      // a new one from the clock for each calculation.
      const std::uint64_t seed =
          State.seed != 0 ? State.seed : static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
      if (!Calculate_Pattern_Job(j, State.structure, State.calc, message, seed)) {
        fail(message);
        break;
      }
      // The result is not used: the pattern is already calculated, and a plot program that fails
      // to start has shown its own box.
      Start_Plot_Program();
      break;
    }
    case cmd_results: View_Results(); break;
    default: break;  // Print, Manual, About
  }
  // Ending is tested before the reset; a failed command only returns to 0, so the loop goes on.
  if (State.job_state == -1) return false;
  if (State.job_state == 1) State.job_state = 0;
  return true;
}

int Tracegen_Main(const std::vector<std::string>&, const std::string& resource_file) {
  State = Tracegen_State{};
  // strtoull gives 0 for text that does not start with a number, which means the same as leaving
  // the variable unset.
  if (const char* s = std::getenv("TRACEGEN_SEED")) State.seed = std::strtoull(s, nullptr, 10);
  static gui::ResourceSet set;
  if (!gui::resource_load_or_report(resource_file, set)) return 1;
  // near the top: the window is about 715 px tall and fits a 768 px screen
  gui::open_main_window({"Powder Pattern Calculator", 20, 125, 0, 0, 0});
  if (const gui::Menu* m = gui::resource_menu(30001)) gui::set_menu(0, *m);
  gui::toolbar_show(0, 1, 30101);
  Set_Default_Job(State.job);
  gui::dialog_load(job_form);
  gui::dialog_show(gui::ShowMode::ClientArea);
  Set_Menu_Field_States(false);
  gui::dialog_set_enabled(1044, false);
  // The program takes no job from its command line: File > Open or
  // Template gives it one.
  gui::enable_message(gui::MessageKind::FieldChanged, true);
  for (bool go_on = true; go_on;) {
    const gui::Message m = gui::wait_message();
    switch (m.kind) {
      case gui::MessageKind::Command: go_on = Handle_Menu_Command(m.value1); break;
      case gui::MessageKind::PushButton:
        if (m.value1 == 1044) {
          std::string dir;
          gui::select_directory("Selecting Work Directory for Tracegen", os::current_directory(), dir);
          // An empty name means that no directory was chosen, and the current one stays. The field
          // is then filled from the system, so it shows the directory really in use even if the
          // change failed.
          if (!dir.empty()) os::change_directory(dir);
          gui::select_dialog(job_form);
          gui::dialog_put_string(1042, os::current_directory());
        }
        break;
      case gui::MessageKind::FieldChanged: Handle_Field_Changed(m.value1, m.value2); break;
      case gui::MessageKind::CloseRequest:
        // Closing the main window, number 0, ends the program like Exit, without an offer to save;
        // a close request from another window is ignored here.
        if (m.window == 0) go_on = false;
        break;
      default: break;
    }
  }
  // Field messages are switched off before the form is unloaded, the reverse of the order at the
  // start.
  gui::enable_message(gui::MessageKind::FieldChanged, false);
  gui::dialog_unload(job_form);
  return 0;
}

}  // namespace tracegen
