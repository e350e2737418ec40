// gintegrax's job: the record of one integrax job and its keyword file
// <code>.red (reader, writer, reset).  Matrices are kept and exchanged row
// by row: row 1, then row 2, then row 3.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "korv_kept_lines.h"

namespace gintegrax {

inline constexpr int Max_Domains = 24;

using Matrix3 = std::array<float, 9>;  // row by row

struct Reduction_Job {
  std::string code;             // the job file name up to its first "."
  std::string job_file_name;    // bare name; the file lies in the current directory
  std::string title;
  std::string reflection_file;  // INPFIL
  std::string output_stem;      // OUTFIL last read; names the result files
  std::array<float, 3> cell_lengths{}, cell_angles{};
  bool cell_present = false;
  std::string space_group;      // present when not blank
  float wavelength = 0;
  bool wavelength_present = false;
  int format_code = 0;          // HKL_T, 0..9
  Matrix3 transformation{};
  bool transformation_present = false;
  bool friedel_law = true;
  float scale = 0;
  bool scale_present = false;
  bool powder_output = false;
  float epsilon = 0;
  bool epsilon_present = false;
  float warning_value = 0;      // WARN: not shown, written back when read
  bool warning_present = false;
  std::array<float, 3> propagation_vector{};
  bool vector_present = false;
  bool domain_averaging = false;
  bool twin_present = false;
  std::string twin_name;        // TWIN_nam
  int twin_type = 0;            // 1, 2 or 3
  Matrix3 twin_transformation{};
  bool twin_transformation_present = false;
  int domain_count = 0;
  std::array<Matrix3, Max_Domains> domain_matrices{};  // domain i at [i - 1]
  Matrix3 ub_matrix{};
  bool ub_present = false;
  std::string diffractometer;   // TWIN_mac
  std::string twin_space_group;  // TWIN_spg
  bool twin_space_group_present = false;
  // The lines of the job file as read (or last written) and the lines
  // written for the job as it was read: a write keeps the user's lines
  // (gvaltrix_kept_lines.h).  Both empty for a new job.
  std::vector<std::string> file_lines, read_lines;
};
extern Reduction_Job Job;

// The ten layouts of the reflection file; option n of the format list is
// code n - 1.
extern const std::array<const char*, 10> Format_Options;

void Reset_Job(Reduction_Job& job = Job);

// The code of a job file name: its file part up to its first "." (the whole
// file part when it has none).
std::string Code_Of(const std::string& job_file_name);

// Reads the job file (job.job_file_name, current directory) on top of what
// the record holds.  False with the message to show.
bool Read_Red_File(std::string& why, Reduction_Job& job = Job);

// The lines of the job file for the job alone, in order.
std::string Red_File_Text(const Reduction_Job& job = Job);

// The fields of the lines of a job file, as the reader takes them (the
// items of a twin block by their whole names).
std::vector<korv::Line_Key> Red_Line_Keys(const std::vector<std::string>& lines);

// The text written: the job's lines for a new job; for a job read from a
// file, that file's lines with the changed fields rewritten (comments and
// lines the reader does not know kept in their places).
std::string Saved_Red_File_Text(const Reduction_Job& job = Job);

// Writes the job file whole or not at all; false with the message (naming
// the file), the old file then left as it was.  The job's file lines become
// those written.
bool Write_Red_File(std::string& why, Reduction_Job& job = Job);

// Shown layouts of the number texts of the form: cell (3F12.6, 2X, 3F12.4),
// transformation (9F12.4), vector (3F10.4), UB/twin matrices (9F10.4), with
// trailing blanks removed.
std::string Cell_Text(const Reduction_Job& job);
std::string Matrix_Text(const Matrix3& m, int width);
std::string Vector_Text(const std::array<float, 3>& v);

// The free-format numbers of a text (blanks or commas between them) when
// there are exactly n of them; false for fewer, more, a word that is no
// number, or one that is not finite or would not fit its field of the job
// file (beyond 999999; cell edges, the first three of six, beyond 9999).
bool Exact_Numbers(const std::string& text, int n, float* out);

}  // namespace gintegrax
