// fourier: the job record of the console Fourier and Patterson map program.
//
// One Fourier_Job per run, filled in file order by the control-file reader
// (fourier_input.h), completed by the data reader (fourier_data.h), the
// synthesis (fourier_synthesis.h) and the peak search (fourier_peaks.h), and
// written out by the listing and the binary map file.  Every routine takes
// the job as a trailing argument defaulting to the program's Job.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "korv_arrays.h"
#include "korv_atoms.h"
#include "korv_crystal_metrics.h"
#include "korv_crystallographic_symmetry.h"
#include "korv_reflections_utilities.h"

namespace fourier {

// Units of the run (numbered text units of platform/io).
inline constexpr int Unit_Control = 21;
inline constexpr int Unit_Listing = 22;
inline constexpr int Unit_Reflections = 23;
inline constexpr int Unit_Atom_File = 24;
inline constexpr int Unit_Peaks = 25;
inline constexpr int Unit_Mem = 27;

// Starting room of the lists; they grow with the files.
inline constexpr int Initial_Atoms = 800;
inline constexpr int Initial_Reflections = 100000;

// The atoms and reflections a job holds; lines beyond are passed over.
inline constexpr int Max_Fourier_Atoms = 800;
inline constexpr int Max_Fourier_Reflections = 100000;
// Most memory a map may take (its FFT grid and its density): 8 GB, more
// than a workstation gives one program.
inline constexpr double Max_Map_Bytes = 8.0 * 1024 * 1024 * 1024;
// Largest grid along one axis (the FFT's limit).
inline constexpr int Max_Grid_Points = 1 << 20;

inline constexpr const char* Fourier_Release = "04.06";

// Synthesis types.
inline constexpr int Synthesis_Fo = 1;
inline constexpr int Synthesis_Fc = 2;
inline constexpr int Synthesis_Difference = 3;
inline constexpr int Synthesis_Patterson_Fo = 4;
inline constexpr int Synthesis_Patterson_Fc = 5;
inline constexpr int Synthesis_AB = 6;

// Column map of the reflection file: position of each quantity on a line,
// 0 when absent.
enum Column : int { Col_H = 1, Col_K, Col_L, Col_Fo, Col_Fc, Col_Sigma, Col_Phase, Col_A, Col_B };

// The reflections kept for the synthesis: ref(1..nref) with the index
// extremes.  In each record free1 is the weight, f_real/f_imag the given A
// and B, free2/free3 the coefficient the synthesis computes.
struct Fourier_Reflection_List {
  int nref = 0;
  korv::Vec3i hmin{};
  korv::Vec3i hmax{};
  std::vector<korv::Reflection_Type> ref;  // ref[i - 1] is reflection i

  korv::Reflection_Type& operator()(int i) { return ref[static_cast<size_t>(i - 1)]; }
  const korv::Reflection_Type& operator()(int i) const { return ref[static_cast<size_t>(i - 1)]; }
};

struct Fourier_Job {
  // Texts.
  std::string title = korv::blank_text(80);
  std::string short_title = korv::blank_text(80);
  std::string version = korv::fixed_text("(Version: Windows XP/Vista/7)", 32);

  // Structure.
  korv::Cell_Type cell{};
  std::string spg_symbol = korv::blank_text(20);
  korv::Space_Group_Type spg{};
  korv::Atom_List_Type atoms{};

  // Synthesis.
  int synthesis_type = Synthesis_Fo;
  bool signed_f = false;   // "msf": the Fo column carries the sign of F
  bool sf_list = false;    // "sflist": list the structure factors
  bool mem = false;        // take the map from a maximum-entropy density
  std::string mem_file;
  float f000 = 0.0f;
  float scale = 1.0f;
  korv::Mat3f tran{};
  float smin = 0.0f;
  float smax = 0.0f;
  bool smin_given = false;
  bool smax_given = false;
  float sigma_cut = 0.0f;
  korv::Vec3i grid{};
  korv::Vec<int, 9> columns{};
  int peaks_asked = 0;
  int peaks_found = 0;
  float dist_min = 1.0f;
  float dist_max = 2.5f;
  float angle_max = 0.0f;

  // Directive marks.
  bool title_given = false;
  bool cell_given = false;
  bool spg_given = false;
  bool grid_given = false;
  std::string grid_line;  // the control file's Grid line as written
  bool atoms_given = false;
  bool type_given = false;
  bool tran_given = false;
  bool refl_given = false;
  bool scan_given = false;
  bool form_given = false;
  bool bin_given = false;
  int files_mark = 0;  // 1 reflection file, 2 atom file, 3 both
  int list_mark = 0;   // 1 atoms in the cell, 2 distances, 3 both

  // File names (whole, not cut) and the job code.
  std::string control_file;
  std::string listing_file;
  std::string reflection_file;
  std::string atom_file;
  std::string peak_file;
  std::string bin_file;
  std::string code;

  // Reflections and map.
  Fourier_Reflection_List reflections{};
  korv::Vec3i hmax_expanded{};     // largest |index| over all symmetry equivalents
  korv::Array3<float> rho;         // rho(i, j, k) at ((i-1)/nx, (j-1)/ny, (k-1)/nz)
  korv::Vec<float, 6> map_lim{};   // a-lower, a-upper, b-lower, b-upper, c-lower, c-upper
  korv::Vec3f steps{};
  int nref_used = 0;
  int nref_negative = 0;           // left out of an Fo synthesis for a negative Fo (no msf)
  float rho_max = 0.0f;
  float rho_min = 0.0f;
  float rho_ave = 0.0f;
  float rho_sigma = 0.0f;
  korv::Array2<float> peaks;       // (5, n): x, y, z, site factor, density

  // Most bytes the map arrays may take (0: no limit of its own); the
  // machine's physical memory after Init_Fourier_Job.
  std::int64_t max_map_bytes = 0;

  // Run state.
  bool error = false;
  bool nothing_given = false;  // an empty answer to a prompt: the run ends, nothing said
  double cpu_start = 0.0;
  double cpu_end = 0.0;
};

extern Fourier_Job Job;

// Sets the job to its initial values (atom room for Initial_Atoms, count 0).
void Init_Fourier_Job(Fourier_Job& job = Job);

// Adds an atom to the list, growing its storage when full.
korv::Atom_Type& Append_Atom(korv::Atom_List_Type& atoms);

// Adds an atom read from a text line: the label, the chemical symbol taken
// from it, active, position x and occupancy occ.
korv::Atom_Type& Append_Read_Atom(korv::Atom_List_Type& atoms, const std::string& label, const korv::Vec3f& x,
                                  float occ);

}  // namespace fourier
