// The parameter dialogs of the indexing and search front ends, built
// control by control at their places (dialog units): TREOR90's, DICVOL06's,
// the supercell program's general dialog with the dialogs of its two
// search modes, and propscan's.  Each fills the parameter record from the
// fields on OK.
//
// Control ids: OK 1, Cancel 2; TREOR's controls 100 + their place in the
// dialog; the others' fields 101, 102, ... in reading order, their texts
// from 301.
#pragma once

#include "curvidex_applications.h"
#include "curvidex_front_ends.h"
#include "curvidex_runs.h"
#include "curvidex_sequential.h"
#include "korv_gui_records.h"

namespace curvidex_classic {

inline constexpr int treor_dialog_id = 5710, dicvol_dialog_id = 5711, supercell_dialog_id = 5712,
                     kvt_0_dialog_id = 5713, kvt_1_dialog_id = 5714, propscan_dialog_id = 5715,
                     applications_dialog_id = 5716, pvseq_dialog_id = 5717, indexing_dialog_id = 5718,
                     seq_curves_dialog_id = 5720, skip_background_dialog_id = 5721,
                     viewer_question_dialog_id = 5722;

// How a parameter dialog ended: OK with every field read, Cancel (or
// closed), or OK with a field that holds no number (nothing stored after
// it).
enum class Dialog_End { accepted, cancelled, unreadable };

// TREOR90: spacing 2 (2theta) or 3 (d) chooses the spacing type shown; on
// OK CHOICE is 2, 3 or 4 by the button chosen (kept when none is).
korv::gui::DialogRecord treor_dialog_record(const Treor_Params& t, int spacing);
Dialog_End dialog_box_treor_fields(Treor_Params& t, int spacing);

// DICVOL06: d.itype (2 or 3) chooses the spacing type shown; on OK the
// type is kept when none is chosen.
korv::gui::DialogRecord dicvol_dialog_record(const Dicvol_Params& d);
Dialog_End dialog_box_dicvol_fields(Dicvol_Params& d);

// ITO and McMaille (caption "Input parameters for ITO." or "Input parameters
// for McMaille"): the title (102), the wavelength (105) and the zero shift
// (107).  True on OK with both numbers read; a field that holds no number
// ends it (false), the wavelength read before it kept.
korv::gui::DialogRecord indexing_dialog_record(const std::string& caption, const std::string& title, float wavelength,
                                               float zero_shift);
bool dialog_box_indexing_fields(const std::string& caption, std::string& title, float& wavelength, float& zero_shift);

// The supercell program: the general dialog (q.idat 1 or 2 chooses the
// data kind shown) and the commensurate (KVT 0) and incommensurate (KVT 1)
// search dialogs.  A cell or wavelength field that is blank, no number or
// below 1.0E-4 is stored as 0 (the caller names it).
korv::gui::DialogRecord supercell_dialog_record(const supercell_module& q);
korv::gui::DialogRecord kvt_0_dialog_record(const supercell_module& q);
korv::gui::DialogRecord kvt_1_dialog_record(const supercell_module& q);
bool dialog_box_supercell(supercell_module& q);
bool dialog_box_kvt_0(supercell_module& q);
bool dialog_box_kvt_1(supercell_module& q);

// The propagation-vector search: seven texts, the output level, the
// search of special vectors; true on OK (no value is tested).
korv::gui::DialogRecord propscan_dialog_record(const propscan_module& q);
bool dialog_box_propscan(propscan_module& q);

// The system applications (command 943): a row a program with its field
// and a Browse button (ids 100 + 3k - 2, 3k - 1, 3k for row k); browse_exe
// fills the row of a Browse pressed from a file dialog started at
// browse_start(row), the dialog staying open.  True on OK with the fields.
korv::gui::DialogRecord applications_dialog_record(const Application_Rows& fields);
void browse_exe(int item, const std::function<std::string(int row)>& browse_start);
bool browse_dialog_box(Application_Rows& fields, const std::function<std::string(int row)>& browse_start);

// The sequential series (command 918), "Sequential mode of Pravelin:":
// the control file (id 102), the data-file code (104), the first and last
// numbers (107, 109: 1 to 9999), the five file choices (110-114), the plot
// (radio group 115: results, distances, reflections, microstructure), Run
// (119), the script (120), the X legend (122), the temperatures file (124)
// with its Browse button (125); OK 1, Cancel 2.
korv::gui::DialogRecord pvseq_dialog_record(const Seq_Run_Args& a);
// The dialog shown until OK or Cancel; Browse fills the temperatures file
// by select_file_module::select_file (folder: the run's working
// directory).  On OK with numbers the values read, ok set; a first or last
// number that is none or outside 1-9999 is named in a box and the dialog
// shown again.
Seq_Run_Args get_pvseq_arguments(const Seq_Run_Args& shown, const std::string& folder, const Report_Sinks& out);

// The curves of a SEQ file, "SEQ file: " and its name: a check box a new
// curve (ids 1001, 1002, ... in columns of 20, ticked by the curve's
// display flag), the X choice (radio group 900: " File order", " External
// parameter", by the file-order flag), the X legend (902); OK 1, Cancel 2.
korv::gui::DialogRecord seq_curves_dialog_record(const curvidex_params& p, int first,
                                                 const std::vector<std::string>& names, const std::string& file_name);
Seq_Selection select_seq_curves(const curvidex_params& p, int first, const std::vector<std::string>& names,
                                const std::string& file_name);

// "Curvidex \ Plot of SEQ file parameters:": whether the refined background
// parameters are skipped (Yes 1, No 2); true unless No.
korv::gui::DialogRecord skip_background_dialog_record();
bool skip_background_question();

// "Curvidex": the question after an export whether its viewer is started
// ("Launch the PostScript viewer ?"), an empty line, OK (1) and NO (2);
// true on OK.
korv::gui::DialogRecord viewer_question_dialog_record(const std::string& question);
bool viewer_question(const std::string& question);

namespace select_file_module {
// Browse of the temperatures file: a file dialog "Select temperature file"
// starting at the field's name (a bare one in folder).  On OK the field
// takes the name chosen: bare when the file lies in folder, where the
// refinement program runs, else the whole path.  Returns 1: the dialog
// stays open.
int select_file(int field, const std::string& folder);
}  // namespace select_file_module

}  // namespace curvidex_classic
