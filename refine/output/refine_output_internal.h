// Helpers shared by the sources of the final output.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "korv_crystallographic_symmetry_records.h"
#include "korv_io_units.h"
#include "refine_final_output.h"

namespace refine::output_detail {

// The pattern count that decides the pattern suffix of the names.
int Suffix_Patterns();

// Opens a file of the final output for writing (replacing it); on failure
// notes " => Error opening file: <name> Unit:<unit>" (Note_Write_Failure)
// and returns false (the run goes on with its other outputs).  A file the
// run reads is refused, unless over_input (the caller kept it).
bool Open_Output(int unit, const std::string& name,
                 korv::io::FileStatus status = korv::io::FileStatus::Replace,
                 korv::io::FilePosition position = korv::io::FilePosition::Rewind, bool over_input = false);
// Open_Output for a file whose failed open ends the run: the open message,
// then the stop box with the file's name (Run_Abort).
bool Open_Output_Or_Stop(int unit, const std::string& name,
                         korv::io::FileStatus status = korv::io::FileStatus::Replace,
                         korv::io::FilePosition position = korv::io::FilePosition::Rewind);
// Closes the unit; a failed write (ios /= 0) drops what was written (the
// older file kept) and, like a failed close, is noted naming the file.
// False when the file could not be written.
bool Close_Output(int unit, const std::string& name, int ios);
// Close_Output for a file whose failed write ends the run: the note with
// the reason, then the stop box "Error writing file: <name>" (Run_Abort).
void Close_Output_Or_Stop(int unit, const std::string& name, int ios);

// Around the library's export routine that writes the file name: the
// routine leaves its error state set from any earlier failure, so it is
// cleared before the call; after it a file that could not be written is
// noted with the routine's message and the reason.
void Clear_Export_Error();
void Note_Export_Failure(const std::string& name);

// Background of point i of pattern p through the hooks.
float Background(int i, int p);

// The data-file code of pattern p: its name without folder changes, the
// extension left out only where the name field holds it (the extension
// field blank), so that the dots of "run.1" stay.
std::string Data_File_Code(int p);

// The title as the files write it: from its fifth character on when it
// begins with "COMM", without trailing blanks.
std::string Title_Text();

// The legacy profile file (Prf 1) of pattern p on unit 17 with its two
// intensity blocks and its first line given: the counts line then holds
// Zero, SyCos and SySin whatever the pattern's unit.  Without blocks it is
// Write_PRF_Legacy.
struct Legacy_Blocks {
  std::string header;
  const std::vector<double>* first = nullptr;
  const std::vector<double>* second = nullptr;
  int decimals = -1;  // of the two blocks; from ymax when negative
};
void Write_PRF_Legacy_Blocks(int p, int nvk_total, int nref, float zero, float ymax, const Legacy_Blocks* blocks);

// Sets the peak-shape inputs of reflection k (phase ph, pattern p) at point
// x for Profile_Value as the profile engine sets them: the shape of codes 5, 6,
// 7, 11 and 12, and for the axial-divergence codes 7 and 12 the point, the
// peak position, S/L and D/L of the reflection and the asymmetry switch.
void Set_Reflection_Shape(int p, int ph, int k, float x, float peak);

// Records a call of another subsystem.
void Neighbour(std::string_view call);

// The agreement factors of pattern p (in %, chi-square plain) that the CIF
// files report: those of the run's last statistics (Pattern_Fit_Statistics)
// once a run has computed them, else those kept in the pattern's record.
struct Pattern_Agreement {
  float Rp = 0, Rwp = 0, Rexp = 0, Chi2 = 0;          // all non-excluded points
  float Rp_Conv = 0, Rwp_Conv = 0, Rexp_Conv = 0;     // background subtracted
  float Chi2_Bragg = 0;                               // points with Bragg contributions
};
Pattern_Agreement Agreement_Of_Pattern(int p);

// The _symmetry_cell_setting of a phase's CIF blocks: the group's crystal
// system, or, for a group given by its full list of operators (which keeps
// that field blank), the system of the axes of its rotations; "?" when the
// record has no operators.
std::string Cif_Cell_Setting(const korv::Space_Group_Type& g);

// The multiplicity of atom a's site in g: the atom's stored one (Mult) when
// it has one and g is the phase's own group, counted in g otherwise.
int Site_Multiplicity(const Refine_Atom_Type& a, const Refine_Phase_Type& ph, const korv::Space_Group_Type& g);

// A phase given by its magnetic space group: |Jbt| 10 with Isy 2, or Jbt -6
// (a phase whose operators carry moment matrices is not one).
bool Magnetic_Group_Phase(const Refine_Phase_Type& ph);

// The centring translations of the lattice letter of the phase's symbol,
// 3 x L with the null vector first (the group's own when the symbol has no
// lattice letter that reads).
korv::Array2<float> Symbol_Centrings(const Refine_Phase_Type& ph);

// The lattice letter of the phase's symbol, upper case (the group's own, or
// P, when the symbol has none that reads).
char Symbol_Lattice_Letter(const Refine_Phase_Type& ph);

// A phase given by its full list of operators (Isy not 0), neither by
// generators nor by a Shubnikov symbol.
bool Listed_Group_Phase(const Refine_Phase_Type& ph);

// A phase given by its operators (Isy not 0) and centrosymmetric (Cen 2)
// whose group record holds the listed operators without their inversions.
bool Centre_Beside_Group(const Refine_Phase_Type& ph);

// The operator texts of the phase's whole group: the group record's, then,
// for a phase of Centre_Beside_Group, the inversion (-R, -t) of each of
// them, and, for a phase given by its operators, the copies by the
// centrings of its symbol's lattice that the record lacks.
std::vector<std::string> Whole_Group_Texts(const Refine_Phase_Type& ph);

// The phase's whole group as a record: for a phase given by its operators
// whose record lacks some of Whole_Group_Texts, the group of those texts
// kept in their order; the phase's own group otherwise (and when that
// group does not build).
korv::Space_Group_Type Whole_Group(const Refine_Phase_Type& ph);

// The phase's group as a reduced operator list (the record's Num_Ops
// operators), a lattice and an inversion at the origin that the reader of
// the file adds.  A phase given by its operators without the centring
// copies takes the lattice of its symbol; its centre is the one beside the
// list (Cen 2), one that the list holds being among the operators.
struct Reduced_Group_Form {
  char letter = 'P';  // upper case; Z for centring copies in the list
  int lattice_points = 1;
  bool centre = false;
};
Reduced_Group_Form Reduced_Form(const Refine_Phase_Type& ph);

}  // namespace refine::output_detail
