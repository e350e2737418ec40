// The job of the pair-distribution program: the keyword file (<code>.klf)
// of pattern blocks and phase blocks, read once into the job model.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "korv_arrays.h"
#include "korv_atoms.h"
#include "korv_crystal_metrics.h"
#include "korv_crystallographic_symmetry.h"
#include "korv_structure_files_lines.h"
#include "pdf_calculation.h"
#include "pdf_pattern.h"

namespace pdf {

// The most points of r a PDF_RANGE line takes: a fit holds a derivative
// of every point for each refined parameter, and beyond 10^7 points those
// of a few dozen parameters outgrow a desktop's memory.
inline constexpr int Max_PDF_Points = 10000000;
// Lattice points a phase's pair sum may scan: as many as half the
// machine's memory holds at 32 bytes each (the point, its squared length,
// its rank and its place in the sorted list), and fewer than 2^31.
double Max_Translations_Scanned();

// Limits of the job file; checked before a block is counted.
struct PDF_Job_Limits {
  int max_patterns = 10;
  int max_phases = 20;
  int max_lvs_commands = 15;
};

// Everything the job file says and the reader derives from it.  Per-pattern
// and per-phase tables are numbered from 1.
struct PDF_Job_Type {
  PDF_Job_Limits Limits;
  int Num_Patterns = 0;
  int Num_Phases = 0;
  korv::Array1<PDF_Pattern> Job_Patterns;
  korv::Array1<bool> Pattern_Active;
  korv::Array1<PDF_Phase> Job_Phases;
  korv::Array1<korv::Cell_Type> Phase_Cell;       // the unit cell (SUPCEL does not enlarge it)
  korv::Array1<korv::Space_Group_Type> Phase_SpG;
  korv::Array1<korv::Atom_List_Type> Phase_Atoms;  // asymmetric unit, occupancies as the library keeps them
  korv::Array1<PDF_Structure> Phase_Structure;     // super-cell atoms and their parents
  int Global_Iterations = 1;
  bool No_Write_Sigma = false;
  bool Just_Calc = false;
  float Job_Rmin = 0.0f, Job_Rmax = 0.0f;
  korv::Array1<int> Pattern_Start;  // first line of each block
  korv::Array1<int> Pattern_End;
  korv::Array1<int> Phase_Start;
  korv::Array1<int> Phase_End;
  korv::File_Lines_Type Job_Lines;
  // Phase-block tables.
  int Num_Lvs_Commands = 0;
  korv::Array1<std::string> Lvs_Commands;           // 80 characters each
  korv::Array1<std::string> Sharp_Model;            // "EXPONENT", "FACTOR" or "Factor"
  korv::Array1<int> Sharp_Mode;                     // 1 restraint, 2 intra, 3 all distances, 4 other
  korv::Array1<bool> Sharp_Applied;
  bool Sharp_Report = false;
  korv::Array1<std::string> Restr_File;
  korv::Array1<bool> Restraints_On, No_Rest_Angl, No_Rest_Dist;
  korv::Array1<korv::File_Lines_Type> Restr_Lines;
  bool List_Supercell_Atoms = false;
};

// Where the reader's messages go: the screen (standard output unless
// replaced) and the listing unit (0: none).
struct PDF_Job_Output {
  std::function<void(std::string_view)> Screen;
  int Listing = 0;
};

// Result of a read.  ok false: the job cannot be run.  stop true: the input
// is one the program stops on at once (a number that cannot be read where
// one is required); message holds the text to show.
struct PDF_Job_Status {
  bool ok = true;
  bool stop = false;
  std::string message;
  bool said = false;  // the reader has already put the message on the screen
};

// Reads <code>.klf into job, the structure of each phase through the
// library's keyword-file reader (mode: its format word, "KLF").  Pattern
// blocks open with a line beginning "PATTERN_", phase blocks with "PHASE_";
// keywords are the first word of a line in any case.  Ends by dividing the
// phase concentrations by their sum and the pattern weights by theirs.
PDF_Job_Status Read_PDF_Job_File(std::string_view code, std::string_view mode, PDF_Job_Type& job,
                                 const PDF_Job_Output& out = {});

// Number of points of a range: the truncation of (rmax - rmin)/step + 1.02.
int PDF_Range_Points(float rmin, float step, float rmax);

}  // namespace pdf
