// Powder CIF profiles: the diffractograms a CIF lists, each read in turn
// (its observed and calculated profile, its reflection loop) into the
// profile curves, and the change of a time-of-flight pattern between times
// of flight and the d-spacings of its own d column.
#pragma once

#include <string>
#include <vector>

#include "curvidex_params.h"
#include "curvidex_profiles.h"

namespace curvidex_classic {

// The CIF being read, kept open between the patterns: its lines, the next
// line to read, the patterns its head lists and the one shown, the
// profile loops read since the last rewind, and the reflections of a
// time-of-flight pattern while its ticks are hidden.
struct Cif_Profile_File {
  std::string name;
  std::vector<std::string> lines;
  size_t at = 0;
  int patterns = 0, prf_file_index = 0, blocks = 0;
  bool multi_pattern_job = false;
  int saved_reflections = 0;
};
Cif_Profile_File& cif_profile_file();
// Back to the start of the file, no profile loop read.
void cif_profile_rewind();

// Opens results.file_to_read again, counts the identifiers listed after
// "_pd_block_diffractogram_id" (up to a blank line) and positions the file:
// after the list with more than one pattern (the first shown), else at its
// start.  read_ok false when the file cannot be read.
void lecture_fichier_cif_profile_nb_pattern(curvidex_params& p, const Report_Sinks& out);

// Reads the next pattern from where the file stands, up to and including
// its reflection loop: curves 1 to 3 (X, observed, calculated; the
// difference placed), curve 4 the reflections (2theta from d by Bragg's law
// with the file's wavelength, or d for time-of-flight data, hidden until
// the plot is in d), H_ref their labels, phases and F2 values.  read_ok.
void lecture_fichier_cif_profile(curvidex_params& p, const Profile_Io& io);

// Time of flight to d (the X of curves 1 to 3 exchanged with the d column
// kept in tempo_X, the ticks shown) and back (the ticks hidden again).
void passage_tof_d_cif(curvidex_params& p);
void passage_d_tof_cif(curvidex_params& p);

// The next (step 1) or previous (step -1) pattern of a multi-pattern file;
// false when there is none that way or its reading failed.
bool cif_profile_step(curvidex_params& p, int step, const Profile_Io& io);

}  // namespace curvidex_classic
