// Input files of the indexing programs from the peaks of the plot: DICVOL06
// (.dic), TREOR90 (.inp), ITO (.ito) and McMaille ("_mcmy.dat"), each
// written beside the data file, and the edit and run offers of DICVOL06 and
// TREOR90.
//
// The peaks come with their source: the points picked with the mouse (X
// only), the point selection (X, Y) or the automatic search (X, intensity,
// background).  Their X is in the plot's X space; a front end writes them
// only under a spacing type that names that space (2theta of constant-
// wavelength data, or d), and refuses otherwise.
#pragma once

#include <array>
#include <ctime>
#include <functional>
#include <string>
#include <vector>

#include "curvidex_macros.h"
#include "curvidex_params.h"
#include "curvidex_runs.h"
#include "curvidex_settings.h"

namespace curvidex_classic {

enum class Peak_Source { picked, selected, automatic };

struct Peak_List {
  Peak_Source source = Peak_Source::picked;
  std::vector<float> x, y, background;  // y for selected and automatic, background for automatic
  int kept = -1;  // the count the peak tools keep for the list (-1: its length)
  int count() const { return static_cast<int>(x.size()); }
  int kept_count() const { return kept >= 0 ? kept : count(); }
};

// The spacing type the plot's X space names: 2 for the 2theta space (X space
// 1, whatever the raw variable), 3 for d (X space 3), 0 otherwise.
int plot_spacing_type(const curvidex_params& p);

// ---- DICVOL06 --------------------------------------------------------------

// The parameter set of the whole run.  The dialog reads its fields in the
// order of the file's lines (N, ITYPE, the systems, the cell limits, the
// experimental parameters, EPS, FOM, the impurity lines) and stops at the
// first that does not read: the values read before it stay.
struct Dicvol_Params {
  std::string title;
  int n = 0, itype = 0;
  int spacing_shown = 0;  // the spacing button on at the opening: 2, 3 or none (0)
  int jc = 0, jt = 0, jh = 0, jo = 0, jm = 0, jtr = 0;
  float amax = 25.0f, bmax = 25.0f, cmax = 25.0f, volmin = 0.0f, volmax = 2500.0f, bemin = 90.0f, bemax = 125.0f;
  float wave = 0.0f, poimol = 0.0f, dens = 0.0f, delden = 0.0f, eps = 0.0f, fom = 10.0f;
  int n_imp = 0, zero_s = 0, zero_ref = 1, option = 0;
  bool initialised = false;
};

// The lines of the .dic file.  radiation: 1 the pattern's wavelength,
// 2-5 the Cu, Mo, Co, Fe doublets, other values no WAVE line.
std::vector<std::string> dicvol_file_lines(const Dicvol_Params& d, const Peak_List& peaks, const std::string& data_file,
                                           int pv_format, int radiation, const std::tm& now);

// ---- TREOR90 -------------------------------------------------------------

struct Treor_Params {
  std::string title;
  int choice = 0;
  float volmax = 1500.0f, betamax = 125.0f, cem = 20.0f, zero_shift = 0.0f, merit = 10.0f;
  float wavelength = 0.0f;  // shown and read back into the current pattern
};

// search_mode: 1 single peaks, 2-5 the Cu, Mo, Co, Fe doublet searches.
std::vector<std::string> treor_file_lines(const Treor_Params& t, const Peak_List& peaks, const std::string& data_file,
                                          int pv_format, float wavelength, int search_mode);

// ---- ITO and McMaille --------------------------------------------------

std::vector<std::string> ito_file_lines(const std::string& title, float wavelength, float zero_shift,
                                        const Peak_List& peaks);
std::vector<std::string> mcmaille_file_lines(const std::string& title, float wavelength, float zero_shift,
                                             const Peak_List& peaks);

// ---- the supercell program's input (.sat) --------------------------------

struct supercell_module {
  std::string title;
  int nobs = 0, nsol = 0, idat = 0, ind = 0, kvt = 0;
  int idat_button = 0;  // the IDAT button on when the general dialog opens (0: neither)
  float tol = 0.3f;
  std::array<float, 6> cell{};  // a, b, c, alpha, beta, gamma
  float lambda = 0.0f;
  int ia_max = 0, ib_max = 0, ic_max = 0, ntrials = 0, csystem = 0;
  std::array<float, 6> delta{};
  int ilat = 0, n_harmonic = 0, iaxe = 0, ixy = 0, iz0 = 0, iyz = 0, ix0 = 0, ixz = 0, iy0 = 0, icond = 0;
  std::array<float, 6> k_range{{0.0f, 1.0f, 0.0f, 1.0f, 0.0f, 1.0f}};
  int n_div_a = 0, n_div_b = 0, n_div_c = 0;
  float r_admis = 0.0f;
};

// 1 when the text of an edit box is blank, not a number or below 1.0E-4.
int verif_edit_box(const std::string& text);

// The lines of the .sat file (the layout the supercell program reads) with
// the observations given.
std::vector<std::string> sat_file_lines(const supercell_module& q, const std::vector<float>& observations);

// ---- the propagation-vector search (propscan) -----------------------------

struct propscan_module {
  std::string propscan_title, lattice, cell;  // lattice and cell: the profile file's SPGR and CELL texts
  std::string tolerance_text = "0.3", k_range_text = "0.0  0.5   0.0  0.5   0.0  0.5", k_points_text = "100  100  100";
  std::string wavelength_text;
  float wavelength = 0.0f;  // the last wavelength shown
  int output_level = 1;  // 1 short, 2 long, 3 no output of the intermediate calculations
  bool search_special_k = true;
  float peak_level_offset = 0.0f;
};

// The lines of propscan's keyword file from the peaks of an automatic
// search (position, intensity, background, the latter two raised by the
// peak-level offset).
std::vector<std::string> propscan_file_lines(const propscan_module& q, const Peak_List& peaks,
                                             const std::string& prf_file, const std::tm& now);

// ---- the commands ----------------------------------------------------------

// The stem of an input file: the data file's name up to its first ".".
std::string input_file_stem(const std::string& data_file);

// Writes lines to path; false and a box naming the file when it cannot be
// written (no "created" box then).
// The lines written as they stand, or with their trailing blanks dropped
// (trimmed); the box names the file without its folder.
bool write_input_file(const std::string& path, const std::vector<std::string>& lines, const Report_Sinks& out,
                      bool trimmed = true);

// The callbacks of the front ends: the parameter dialogs (true on OK), the
// Yes/No questions with their titles, the starts (Run_Io).
struct Front_End_Io {
  Run_Io run;
  std::function<bool(Dicvol_Params& d)> dicvol_dialog;
  std::function<bool(Treor_Params& t)> treor_dialog;
  std::function<bool(std::string& title, float& wavelength, float& zero_shift)> small_dialog;  // ITO, McMaille
  // ITO's and McMaille's own dialog under its caption; when set it is asked
  // in place of small_dialog.
  std::function<bool(const std::string& caption, std::string& title, float& wavelength, float& zero_shift)>
      indexing_dialog;
  std::function<bool(propscan_module& q)> propscan_dialog;
  std::function<bool(const std::string& question, const std::string& title)> ask;
  std::function<std::tm()> now;
};

// Command 415: the general dialog, then the dialog of the search mode, the
// file chosen in a save dialog.  The peaks are written in the space IDAT
// names: 2theta of a 2theta plot, 1/d of a 1/d plot or converted from a d
// plot, refused otherwise; NOBS is bounded by the peaks there are.
std::string save_as_supercell_file(curvidex_params& p, supercell_module& q, const Peak_List& peaks,
                                   const std::function<bool(supercell_module& q)>& general_dialog,
                                   const std::function<bool(supercell_module& q)>& mode_dialog, const Front_End_Io& io);

// The .sat file of the observations, its name chosen in a save dialog;
// "" when cancelled or not written (a box then names it).
std::string create_sat_file(curvidex_params& p, const supercell_module& q, const std::vector<float>& observations,
                            const Front_End_Io& io);

// Command 411; returns the file written ("" when none).
std::string dialog_box_dicvol06(curvidex_params& p, Plot_Settings_Type& s, Dicvol_Params& d, const Peak_List& peaks,
                                int radiation, const Front_End_Io& io);
// Command 412.
std::string dialog_box_treor(curvidex_params& p, Plot_Settings_Type& s, Treor_Params& t, const Peak_List& peaks,
                             int search_mode, const Front_End_Io& io);
// Command 416: the dialog (propscan_dialog), the file chosen in a save
// dialog (".sat" added to a name without "."), the edit and run offers.
std::string save_as_propscan_file(curvidex_params& p, Plot_Settings_Type& s, propscan_module& q, const Peak_List& peaks,
                                  const Front_End_Io& io);

// Propscan's keyword file, its name chosen in a save dialog, then the edit
// and run offers.
std::string create_propscan_file(curvidex_params& p, Plot_Settings_Type& s, const propscan_module& q,
                                 const Peak_List& peaks, const Front_End_Io& io);

// Commands 413 and 414; zero_shift is each front end's own.
std::string dialog_box_ito(curvidex_params& p, float& zero_shift, const Peak_List& peaks, const Front_End_Io& io);
std::string dialog_box_mcmaille(curvidex_params& p, float& zero_shift, const Peak_List& peaks, const Front_End_Io& io);

}  // namespace curvidex_classic
