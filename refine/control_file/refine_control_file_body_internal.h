// Helpers shared by the sources of the phase part of the control file.
#pragma once

#include <string>
#include <string_view>

#include "refine_control_file_body.h"
#include "refine_control_file_internal.h"

namespace refine::pcr {

inline Refine_Phase_Type& phase(int k) { return Job.Phases(k); }
inline Pcr_Phase_Type& phase_extra(int k) { return Job.Phases(k).Pcr; }
inline Pattern_Phase_Type& in_pattern(int p, int k) { return Job.Patterns(p).Phase(k); }

// The phase is given by a Shubnikov group (Jbt -6, or +-10 with Isy 2).
bool shubnikov_phase(int k);

// Upper-cased copy of a text after its leading blanks.
std::string upper_left(std::string_view text);

// True for the magnetic phase types (Jbt +-1, +-5, +-10, +-15).
bool magnetic_jbt(int jbt);

// The phase's block in a pattern is the integrated kind: |Irf| 4 or Cry 4.
bool integrated_block(int p, int k);
bool written_integrated_block(int p, int k);

// Form-factor parameter lines of an atom (N_t +-4, +-5) with its SASH
// record; sash counts the SASH atoms written before.
bool Read_Form_Factor_Lines(Refine_Atom_Type& a);
void Write_Form_Factor_Lines(Lines& out, const Refine_Atom_Type& a, int& sash);
// The SASH record of an atom typed SASH (the next record when reading;
// record number sash when writing).
bool Read_Sash_Record(Refine_Atom_Type& a);
void Write_Sash_Record(Lines& out, int sash);

// Writers of one phase, in the file's order.
void write_phase_header(Lines& out, int k);
void write_phase_atoms(Lines& out, int k);
void write_phase_pattern_blocks(Lines& out, int k);
void write_soft_constraints(Lines& out, int k);
void write_symmetry_modes(Lines& out, int k);

// The lines after a group's Shift line: hkl shifts, size and strain models.
bool read_microstructure_blocks(int p, int k);
void write_microstructure_blocks(Lines& out, int p, int k);
// Str1..Str3 of the scale line, LorSiz of the width line: a later line of
// the group gives them again.
bool strain_line_rewrites_str123(int k);
bool size_line_rewrites_lorsiz(int k);
// v.G*.v of the strain, size and shift axes, as the profile model takes them.
void microstructure_axis_norms(int k, const korv::Mat3f& reciprocal_metric);

// X, Y, Z of an atom of phase k as a control file gives them: along a layer
// axis the coordinate is a length (the fraction times the cell edge).
void File_Coordinates(int k, const Refine_Atom_Type& a, float xyz[3]);

}  // namespace refine::pcr
