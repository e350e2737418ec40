// Results of sequential refinements in the plot: the .SEQ file of the
// refinement program (one curve per refined quantity, one point per
// refinement), the store reset and the standard-deviation arrays the
// sequential readers share.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "curvidex_macros.h"
#include "curvidex_params.h"
#include "curvidex_settings.h"

namespace curvidex_classic {

// What the selection dialog returns: OK, the ticked curves (one per new
// curve), the X choice and the X legend typed.
struct Seq_Selection {
  bool ok = false;
  std::vector<bool> ticked;
  bool file_order = false;
  std::string x_legend;
};

// The callbacks of the reader: the question whether background parameters
// are skipped (true: skip), the selection dialog over the new curves
// (first store index, their names, the SEQ file's name), and the settings
// reread of the store reset.
struct Seq_Io {
  Report_Sinks report;
  std::function<bool()> skip_background;
  std::function<Seq_Selection(const curvidex_params& p, int first, const std::vector<std::string>& names,
                              const std::string& file_name)>
      select_curves;
  std::function<void(curvidex_params& p)> reread_settings;  // read_curvidex_set and definition_couleurs
};

// The store reset of the sequential readers, done when no curve is held:
// the store reallocated with 1000 patterns of 1000 points, the settings read
// again, init_param; the directories, the file names, the X legend and the
// sequential flags are kept.  A store that cannot be allocated is named in
// the allocation box and stops the program, as at the start.
bool sequential_store_reset(curvidex_params& p, const Seq_Io& io);

// Allocates sigY (MaxPoints x Max_Patterns) and the two per-pattern flags
// when they are not sized for the store.
void sequential_sigma_arrays(curvidex_params& p);

// Reads files.seq_file_name: a curve per quantity after the curves held,
// its points the refinements in which the quantity appears, matched by its
// name (a refinement without it leaves a gap).  Result in command.read_ok
// and command.dialog_ok.
void lecture_seq_file(curvidex_params& p, const Seq_Io& io);

}  // namespace curvidex_classic

namespace curvidex_classic {

// ---- reflection lists of a sequential run (*_pvseq.hkl) -----------------

// One entry of the list: its indices, propagation-vector number and label.
struct Seq_Reflection {
  int h = 0, k = 0, l = 0, v = 0;
  std::string label;
};

// The dialog over the list: the entries, the title; returns OK with the
// chosen entry (1-based), the feature ("intensity", "position", "fwhm") and
// the X legend.
struct Seq_Hkl_Choice {
  bool ok = false;
  int entry = 1;
  std::string feature = "intensity";
  std::string x_legend;
};
using Seq_Hkl_Dialog =
    std::function<Seq_Hkl_Choice(const std::vector<Seq_Reflection>& list, int current, const std::string& title)>;

// The list of the file, from its header and first block ("" tag: no
// phase, else the phase's digit).  False when the file does not hold one.
bool read_pvseq_hkl_list(const std::string& file, std::vector<Seq_Reflection>& list);

// Reads files.seq_hkl_file_name: adds a curve, asks for the reflection and
// the feature, and fills the curve with one point per data file that lists
// that reflection (found by its indices, not by its row).
void lecture_pvseq_hkl_list(curvidex_params& p, const std::string& tag, const Seq_Io& io, const Seq_Hkl_Dialog& dialog);

// Fills the last curve for the current reflection and feature.
void read_pvseq_hkl_file(curvidex_params& p, const Seq_Io& io);

// ---- microstructure lists of a sequential run (*_seq.mic) ---------------

// The reflections of the first block's table.
bool read_seq_mic_list(const std::string& file, std::vector<Seq_Reflection>& list);

// Reads files.seq_mic_file_name: adds a curve, asks for the reflection and
// the feature ("Size" or "Max_strain"), and fills the curve with one point
// per data file that lists that reflection (found by its indices).
void lecture_seq_mic(curvidex_params& p, const std::string& tag, const Seq_Io& io, const Seq_Hkl_Dialog& dialog);

// Fills the last curve for the current reflection and feature.
void read_pvseq_mic_file(curvidex_params& p, const Seq_Io& io);

// ---- distance lists of a sequential run (*_seq.dis) --------------------

// The label of a distance line: "(", the two atom labels (four characters
// each) around " - ", "_" and the lattice translation plus 5 as three
// digits ("*" outside -5..4), ")".  "" when the line is no distance line.
std::string seq_distance_label(const std::string& line);

// The distances of the first block's tables (false when the file cannot be
// read; an empty list when it holds no distance).
bool read_seq_dist_list(const std::string& file, std::vector<std::string>& labels);

// Reads files.seq_dist_file_name: adds a curve, asks for the distance (the
// dialog's entry) and fills the curve with one point per data file that
// lists that distance, found by its label (value and esd of columns 34-46).
// A file that cannot be read gives a box naming it and the added curve is
// taken back; a file without distances shows the empty list.
void lecture_seq_dist(curvidex_params& p, const std::string& tag, const Seq_Io& io,
                      const std::function<Seq_Hkl_Choice(const std::vector<std::string>& labels, int current,
                                                         const std::string& title)>& dialog);
void read_seq_dis_file(curvidex_params& p, const Seq_Io& io);
// The previous (-1) or next (+1) distance alone in curve 1.
bool plot_next_dist(curvidex_params& p, int step, const Seq_Io& io);

// The previous (-1) or next (+1) reflection alone in curve 1, of the
// reflection or the microstructure list shown; false at the ends of the
// list (nothing redrawn).
bool plot_following_hkl(curvidex_params& p, int step, const Seq_Io& io);

}  // namespace curvidex_classic
