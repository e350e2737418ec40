// Profile files of refinements in the plot: the dispatcher of the profile
// formats, the refinement program's profile file in its layouts (read by
// refine's profile-file reader), the IGOR text layout, single-crystal and
// pair-distribution profiles, the store's capacity checks and the list of
// profile files of a folder.
//
// Curve slots of a profile: 1 observed, 2 calculated, 3 difference, 4 one
// row per reflection (X the position, Y the tick row); H_ref(i) describes
// row i of curve 4.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "curvidex_macros.h"
#include "curvidex_params.h"
#include "curvidex_settings.h"
#include "korv_gui_records.h"

namespace curvidex_classic {

// What the profile readers call back into: boxes and log lines, the
// single-crystal plot-type dialog (true on OK, with the kind flags and
// sort_by_x set), the placing of the difference curve and the tick rows,
// the wait box.
struct Profile_Io {
  Report_Sinks report;
  std::function<bool(curvidex_params& p)> select_plot_type;
  std::function<void(curvidex_params& p)> place_difference_and_ticks;  // empty: position_y3y4
  // The wait box of a read: "read" opens it, "close" closes it.
  std::function<void(const std::string& mode)> reading_box;
};

// The difference curve and the tick rows placed below the profile.
void place_profile_curves(curvidex_params& p, const Profile_Io& io);

// ---- capacity -------------------------------------------------------------

// Grows X and Y (and the per-point arrays beside them) to n rows when n is
// above MaxPoints; the curves already held keep their points.  Sets and
// returns alloc_ok.
bool verif_allocate_xy(curvidex_params& p, int n, const Report_Sinks& out);
// Grows H_ref to n records when n is above MaxRefl (the records held stay).
bool verif_allocate_reflexions(curvidex_params& p, int n, const Report_Sinks& out);
// The erroneous-format box of the file being read; read_ok cleared.
void info_erroneous_format(curvidex_params& p, const Report_Sinks& out);

// ---- reflection codes, tick levels and position corrections --------------

struct Reflection_Code_Fields {
  int phase = 0, wave = 0, h = 0, k = 0, l = 0;
};
// The packed code of the fixed layout: phase code / 2^27 (a negative
// quotient q is phase 8 - q), component (|code| / 2^24) mod 8, and h, k, l
// from the three low bytes of |code| less 128.
Reflection_Code_Fields decode_reflection_code(int code);

// "(" + h, k, l as three I3 fields + ")".
std::string hkl_label(int h, int k, int l);

// Phases of reflections 1..n from their tick levels: the distinct levels
// (within 1.0E-6) in order of appearance, the highest nphase of them taken
// as the rows of phases 1, 2, ...; each reflection gets the phase whose row
// is nearest its level.  level(i) is reflection i's level; phase(i) out.
void phases_from_tick_levels(const Array1<float>& level, int n, int nphase, Array1<int>& phase);

// The constant-wavelength correction of a position 2theta (degrees):
// 2theta - (glb1 + glb8 cos(theta) + glb9 sin(2 theta)).
float decalage_angulaire(float two_theta, float glb1, float glb8, float glb9);
// The time-of-flight correction: the root u of t = glb1 + u + (dtt2/dtt1^2) u^2
// (u = dtt1 d for t = zero + dtt1 d + dtt2 d^2), taken by the stable form
// 2 s / (1 + sqrt(1 + 4 c s)) with s = t - glb1; 0 for t below 0.1.
float calcul_tof(float t, float glb1, float dtt1, float dtt2);

// ---- readers ----------------------------------------------------------------

// Reads file_to_read as a profile file of the refinement program (code 101):
// the title texts, then the layout told by lines 1 and 2, into curves 1 to 4
// and H_ref; frames the plot on curve 1 and places the difference curve and
// the tick rows.  Result in command.read_ok.
void lecture_fichier_prf(curvidex_params& p, const Plot_Settings_Type& s, const Profile_Io& io);

// The IGOR text layout (first line "IGOR"): blocks of observed and
// calculated points, phase reflections and excluded regions.  lines holds
// the whole file.
void lecture_fichier_prf2(curvidex_params& p, const std::vector<std::string>& lines, const Profile_Io& io);

// DEBVIN (code 104): X, Yobs, Ycalc, background per line; XND (code 106):
// X, Yobs, Ycalc (and the background without a reflection file), "#" title
// lines, the reflection file <stem>.hkl beside a .PLG file.  Every point
// line is counted.  lines holds the whole file.
void lecture_fichier_debvin_gra(curvidex_params& p, const std::vector<std::string>& lines, const Profile_Io& io);
void lecture_fichier_xnd(curvidex_params& p, const std::vector<std::string>& lines, const Profile_Io& io);
// A Jana profile file (code 102), older or newer header: the reflection
// lines up to " 999" (one or two wavelengths, n indices), the profile lines
// up to "999." (5 values, or 6 with the point flag); the excluded regions
// from the runs of excluded points.  Only the first data block is read.
void lecture_fichier_jana2000_2006_prf(curvidex_params& p, const std::vector<std::string>& lines, const Profile_Io& io);

// Rietan's pattern file in IGOR text (code 103): the profile block, the
// reflection positions of each phase, their indices (matched by order) and
// the excluded regions; a line between blocks that names none fails.
void lecture_fichier_rietan2000_pat(curvidex_params& p, const std::vector<std::string>& lines, const Profile_Io& io);
// The XND reflection file: phase (column 7, from 0), h k l (9-17), the
// wavelength index (20), the Bragg position (22-29).
void read_xnd_hkl(curvidex_params& p, const std::string& file, const Profile_Io& io);

// Sorts curve 1's points, Y of curves 1 and 2 and the reflection records by
// increasing X (curves 2 and 3 take curve 1's X).
void sort_single_crystal_data(curvidex_params& p);

// The single-crystal plot type, "Select your plot type:": the three plot
// types (radio group 101, the last choice on, F2calc = F2obs at the first
// opening) and the sort by X (check box 102); OK 1, Cancel 2.  On OK the
// kind flags and sort_by_x are set from it; dialog_ok tells OK.
inline constexpr int plot_type_dialog_id = 5719;
korv::gui::DialogRecord plot_type_dialog_record(const curvidex_params& p);
bool select_plot_type(curvidex_params& p);

// The dispatcher: opens file_to_read with format_to_read, counts and names
// the curves, sets the axis legends and the working directory.  A failed
// read leaves the counters as they were.  Outside batch mode every read of a
// single-crystal file asks its plot type, the dialog set to the last choice.
void lecture_rietveld_file(curvidex_params& p, Plot_Settings_Type& s, const Profile_Io& io);

// The *.prf files of file_to_read's folder, by name; with two or more,
// prf_index is the position of file_to_read among them (0 when absent) and
// prf_folder_list is set.
void dir_prf_files(curvidex_params& p);

// A stamp of the last-write time of a file (ns); false when it does not exist.
bool profile_file_stamp(std::string_view path, long long& stamp);

// The mouse-move check: true (and the stamp recorded) when a refinement
// profile is shown and curve 1's file changed since it was read.
bool profile_file_changed(curvidex_params& p);

}  // namespace curvidex_classic
