// Control file, the phases and the file's tail: each phase's header,
// commands, space-group line and operators, its crystal atom lines, its
// group of blocks for every pattern it contributes to, its propagation
// vectors and soft constraints; then the limits of selected parameters, the
// global-search or single-crystal settings, the linear restraints and the
// plot range.  The frame calls Read_Control_File_Body and
// Write_Control_File_Body through Control_File_Hooks.
#pragma once

#include <string>
#include <vector>

#include "korv_arrays.h"
#include "korv_magnetic_symmetry_records.h"
#include "korv_text.h"
#include "refine_job_model.h"

namespace refine {


inline constexpr int Max_Sash_Records = 50;
inline constexpr int Max_Sash_Terms = 12;

// A symmetry-adapted spherical-harmonic form-factor record ("ylmp": real
// spherical harmonics, three indices a term; "klj": cubic harmonics, two).
struct Refine_Sash_Type {
  std::string Sash_Kind = korv::blank_text(4);
  int N_Terms = 0;
  korv::Array2<int> Terms = korv::Array2<int>(3, Max_Sash_Terms, 0);
  korv::Mat3f Local_Frame{};
  bool operator==(const Refine_Sash_Type&) const = default;
};

// Job-wide items of the phase part.
struct Pcr_Body_State_Type {
  bool Soft_Constraints_Present = false;
  bool Integrated_Data_Present = false;
  int Refined_Param_Count = 0;
  // The limits read from the file, per refined parameter, for Restore_Cell_Limits.
  std::vector<float> Saved_Lower, Saved_Upper;
  int N_Sash = 0;
  std::vector<Refine_Sash_Type> Sash = std::vector<Refine_Sash_Type>(Max_Sash_Records);
  bool operator==(const Pcr_Body_State_Type&) const = default;
};
extern Pcr_Body_State_Type Pcr_Body;

// The crystallographic space group of a Shubnikov group: the parent's number
// and symbol, the centring and anti-centring translations as lattice
// translations, and the crystallographic part of every operator.
void Space_Group_From_Shubnikov(const korv::Magnetic_Space_Group_Type& m, korv::Space_Group_Type& g);

// Reader and writer of the phases and the tail.
void Read_Control_File_Body();
void Write_Control_File_Body(std::vector<std::string>& out);

// The plot-range line at the end of the file (after the phase symmetry codes).
void Read_Plot_Range();

// Cell limits of the global search put back as the file gave them.
void Restore_Cell_Limits();

// Per phase.
void Read_Phase_Header(int phase, int& nat);
// Its last step: the operator or time-reversal lines after the group's line.
void Read_Phase_Symmetry(int phase);
void Read_Phase_Atoms(int phase, int nat);
void Read_Crystal_Atoms(int phase, int nat, int offset);
void Read_Phase_Pattern_Blocks(int phase);
void Read_Special_Reflections(int phase, int pattern);
void Read_Soft_Constraints(int phase);

// First atom record of a phase less one (the atoms of the earlier phases).
int Atom_Offset(int phase);

// The "CONN" instruction of an atom comment with its two species written as
// chemical symbols ("fe+3" -> "Fe  ", "O-2" -> "O  ").
void Normalise_Conn(std::string& comment);

// A layered phase holds its coordinate along the layer axis as a length in
// the file: the set-up divides it by the cell length (to_fractions true),
// the writer multiplies it back.
void Scale_Layer_Coordinates(int phase, bool to_fractions);

}  // namespace refine
