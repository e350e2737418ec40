// densiview: the Fourier job the front end edits, and its control file
// (.inp) as the front end writes and reads it.
//
// The writer produces a file that the console reader of fourier reads into
// the same job; the reader accepts the console's syntax, reads the title,
// labels and symbol in lower case (the symbol then upper-cased), keeps the
// case of file names, and passes over what the editor does not hold.
#pragma once

#include <string>
#include <vector>

#include "korv_arrays.h"
#include "korv_atoms.h"

namespace densiview {

inline constexpr const char* Default_Title = "****---- Densiview Program ----****";
inline constexpr int Max_Read_Atoms = 800;  // atom lines after these are passed over

struct Edit_Job {
  std::string title = Default_Title;
  korv::Vec<float, 6> cell{};          // a, b, c, alpha, beta, gamma
  std::string spg_symbol;
  korv::Atom_List_Type atoms{};
  std::string atom_file;
  int synthesis_type = 1;              // 1 Fobs .. 6 A,B user defined
  float f000 = 0.0f, scale = 1.0f;
  korv::Vec3i grid{};                  // 0: automatic
  std::string reflection_file;
  korv::Vec<int, 9> columns{};         // h, k, l, Fo, Fc, sigma(F), phase, A, B
  float smin = 0.0f, smax = 0.0f, sigma_factor = 0.0f;
  int n_peaks = 0;
  bool peak_search = false;
  int list_option = 0;                 // 0 none, 1 atoms, 2 distances, 3 both
  korv::Vec3f dist_limits{};           // lower, upper, angle limit (Å)
  bool bin_mark = false;
  std::string bin_file;
  bool error = false;
  std::string message;
};

// Resets what a load resets (everything but the title).
void Reset_Edit_Job(Edit_Job& job);

// The control file's lines for the job, in the front end's layout: the
// comment rows, title (80 characters), cell, group (20), atoms or the atom
// file (150), the synthesis, grid, F000, limits, files, columns, lists,
// peaks and End.  True (message cleared).
bool Fourier_Input_Lines(const Edit_Job& job, std::vector<std::string>& lines, std::string& message);

// Writes the job to file, replacing it whole (korv_io_replace).  The
// reason in message; nothing is written then.
bool Write_Fourier_Input(const Edit_Job& job, const std::string& file, std::string& message);

// The job after OK in the editor: read holds what the dialog's fields read
// now, shown what they read as shown, before any edit.  A field that reads
// as it was shown keeps the job's value (digits beyond those shown, a
// symbol as written); a field the user changed takes the value read.
Edit_Job Edited_Job(const Edit_Job& job, const Edit_Job& shown, const Edit_Job& read);

// The column text of the Form line: "h k l fo fc phase" when no column is set.
std::string Column_Text(const korv::Vec<int, 9>& columns);

// Reads the lines of a control file into the job, as Load_Fourier_Input;
// false when an End line or a failing directive ended the reading.
bool Load_Fourier_Lines(const std::vector<std::string>& lines, Edit_Job& job);

// Reads the control file open on the fourier control unit into the job.
// A failing directive sets job.error and ends the reading (the job keeps
// what was read); an unreadable line also sets job.message, the job
// keeping what the lines before it gave.
void Load_Fourier_Input(Edit_Job& job);

}  // namespace densiview
