// Run set-up of the refinement program: from the job model that the
// control-file reader filled to a run the least-squares cycles can start on.
//
// Run_Setup lists the conditions of the run, reads every measured pattern
// with its corrections and background, sets up every phase, builds the
// reflections of every phase in every pattern with their scattering
// coefficients, decodes the codes, checks the normal matrix for holes and
// chooses the calculation mode of every pattern, in thirty steps.
//
// The routines the set-up calls from other modules (file readers of their
// own, listings, and the services of the profile and structure-factor
// layers above this one) are function parameters, Setup_Hooks.  A null
// member is skipped.
//
// Every fatal error ends the run through the stop box (Run_Abort): the files
// the set-up opened are closed before the abort passes on to the run driver.
// After a codeword error of the second decoding the set-up returns with
// korv::FindFMT_Error_Code set; the run driver reports it and stops.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "korv_arrays.h"
#include "refine_reflection_completion.h"
#include "refine_run_driver.h"

namespace refine {

// How the form-factor model of an atom (types MULT, DIPO, QUAD, HXAP,
// DISP) defines its local Cartesian axes: from atoms ("i1 i2 A1 A2 A3 A4",
// see Local_Axes_From_Atoms), or by a rotation angle (degrees) about an
// axis in crystal coordinates.
struct Form_Factor_Axes_Type {
  bool From_Atoms = false;
  std::string Atoms;
  float Angle = 0.0f;
  korv::Vec3f Axis{};
};

struct Setup_Hooks {
  // Numerical peak-shape file (.shp, else global.shp), read once per run.
  std::function<void()> Read_Numerical_Profile;
  // Intensity-correction file (.cor) of pattern p (Cor not 0).
  std::function<void(int p)> Read_Intensity_Corrections;
  // Additional background profiles of every pattern with MORE 2 or 3.
  std::function<void()> Read_Additional_Background_Profiles;
  // Starting background BK of every pattern from its model, .bac file or points.
  std::function<void()> Set_Initial_Background;
  // Symmetry listing of phase ph on unit lun.
  std::function<void(int ph, int lun)> Write_Phase_Symmetry;
  // Variance-correction file of pattern p with n points.
  std::function<void(int p, int n)> Apply_Variance_Correction;
  // Codewords of phase ph in pattern p.
  std::function<void(int ph, int p)> Write_Codeword_Listing;
  // Descriptions of the size and strain models.
  std::function<void(int model)> Write_Size_Model_Description;
  std::function<void(int model)> Write_Strain_Model_Description;
  // Comma-separated and keyed "##" profile readers of pattern p (Ins 13,
  // data file open).  The set-up does not call them: Read_Intensity_Data
  // chooses the Ins 13 layout by the extension with its own readers; the
  // members hold the routines for the data reader to take over.
  std::function<void(int p)> Read_CSV_Profile;
  std::function<void(int p)> Read_JCP_Profile;
  // Instrument-resolution listing of pattern p (Res not 0).
  std::function<void(int p)> Write_IRF_Listing;
  // The species of pattern p begun afresh, before its first phase.
  std::function<void(int p)> Begin_Pattern_Species;
  // Scattering coefficients of the species of phase ph for pattern p.
  std::function<void(int p, int ph, int nat, int nsc, int col, int rad)> Set_Scattering_Coefficients;
  // Single-crystal, Laue and integrated-intensity services.
  std::function<void()> Laue_Wavelength_Histogram;
  std::function<void(int p, int ph)> Read_Integrated_Intensities;
  std::function<void(int p, int ph)> Read_Laue_Raw_Intensities;
  // ratios[ph], ph = 1..Nph: observed over calculated integrated intensity
  // of the phase in pattern p, 0 when undefined.
  std::function<void(int p, float* ratios)> Simulate_Flipping_Ratios;
  // Orientation angles and internal-coordinate angles of the rigid bodies
  // of phase ph from degrees to radians (after the phase's atoms are listed).
  std::function<void(int ph)> Rigid_Body_Angles_To_Radians;
  // The coordinate along the layer axis of a layered phase ph (given in
  // angstrom) to a fraction of the cell length (before its atoms are listed).
  std::function<void(int ph)> Layer_Coordinates_To_Fractions;
  // Listing lines of the form-factor record of atom ia (common atom list)
  // of phase ph, a crystal-plus-magnetic phase: the spherical-harmonics
  // record of a SASH atom; the radial model and the local axes of a
  // multipole or orbital model.
  std::function<void(int ph, int ia)> Write_Form_Factor_Model;
  // The local-axes definition of the form-factor model of atom ia of phase
  // ph (false: the atom has no model record), and the rotation to the
  // local axes the set-up derived from it, to be kept with the record.
  std::function<bool(int ph, int ia, Form_Factor_Axes_Type& axes)> Form_Factor_Axes;
  std::function<void(int ph, int ia, const korv::Mat3f& rotation)> Store_Form_Factor_Axes;
  // Magnetic form factor f of atom ia (types MULT, DIPO, QUAD, HXAP, DISP,
  // MPOL) in pattern p at s2 = (sin theta / lambda)^2; false when the atom's
  // form factor is not known (its block is not listed).
  std::function<bool(int p, int ia, float s2, float& f)> Initial_Form_Factor;
  // The profile and structure-factor terms of a reflection as it is
  // generated or read (hkl shift, resolution, strain and size widths,
  // first intensity, preferred orientation); an empty member keeps the
  // neutral term of Default_Reflection_Hooks.
  Reflection_Hooks Reflections;
};

// What the set-up derives for the cycles besides the job model's own fields.
inline constexpr int Setup_Max_Patterns = 80;
inline constexpr int Setup_Max_Phases = 16;
struct Setup_State_Type {
  bool Numerical_Profile_Read = false;                // the .shp file is read once per run
  int Radiation_Index[Setup_Max_Patterns + 1] = {};   // 0, or 1..5: Cr, Fe, Cu, Mo, Ag K-alpha1
  int Phase_Calc_Mode[Setup_Max_Phases + 1] = {};
  int Refined_Atom_Param_Count[Setup_Max_Phases + 1] = {};
  float Intensity_Ratio[Setup_Max_Phases + 1] = {};
  bool Sym_Opened = false, Rpa_Opened = false;        // opened by this set-up
  bool Mdom_Opened = false;                           // the _mdom.hkl file, left open for the first cycle
  // per limit line: its limits and step were turned into radians (rigid-body angles)
  std::vector<char> SA_Limit_In_Radians;
};
extern Setup_State_Type Setup_State;

// Unit of the magnetic-domain contributions file (control-file code
// followed by "_mdom.hkl").
inline constexpr int Mdom_Unit = 36;

// Names of the calculation modes 0..18 (15 characters each).
extern const char* const Calc_Mode_Names[19];

// Radiation index of a wavelength: the first of the K-alpha1 lines of Cr,
// Fe, Cu, Mo (2.28962, 1.93597, 1.54051, 0.70926 A) below lambda + 0.1,
// else 5 (Ag).
int Radiation_Index_Of(float lambda);
// Points of the regular grid thmin, thmin + step, ... up to thmax.
int Grid_Points(float thmin, float step, float thmax);
// Absorption coefficients c1..c10 of a time-of-flight bank at half its
// 2theta, t (TOF_Absorption_Coefficients).
void Set_Absorption_Coefficients(float t);
// Scale, extinction, cell and profile parameters of phase ph in pattern p.
void List_Phase_Pattern_Parameters(int ph, int p);
// Text of the rotation part of constraint operator n (|n| <= 24: the cubic
// table, n < 0 its entry |n| + 24; 25..48: the hexagonal table, entry
// |n| - 24, n < 0 entry |n| - 12) and its index in its table.
std::string Constraint_Operator(int n, int& index);
// Rotation to the local axes of a form-factor model of an atom of phase
// ph: from the atoms of the phase, else a rotation by minus the angle about
// the axis with the phase's cell.
korv::Mat3f Model_Local_Axes(int ph, const Form_Factor_Axes_Type& axes);
// Modes of phase ph (|Jbt| 6) and their amplitudes to the listing; a mode
// record whose atom label names no atom of the phase is reported (listing
// and message pane) and kept.
void List_Symmetry_Modes(int ph);
// Atoms of phase ph when the crystal list does not cover it (rigid-body,
// magnetic, crystal-plus-magnetic and modulated phases): each atom's site
// multiplicity and normalised occupation, its listing in the layout of the
// phase type, the rigid-body angles to radians (with their annealing
// limits when Cry 3), the propagation vectors of the magnetic atoms, and
// with Sym 1 the site of every crystal-plus-magnetic atom in the .sym file.
void List_Further_Phase_Atoms(int ph, const Setup_Hooks& hooks);
// Calculation modes of every pattern from its phases (Opt 1), or all 0.
void Set_Calculation_Modes();
// Every refined parameter 1..N_Refined must be the number of some slot of
// the job (pattern, phase, atom, propagation vector, magnetic domain); each
// missing one is listed and the run stops with " Hole(s) in the Normal
// Matrix ".  Counts the refined atom parameters of every phase.
void Check_Normal_Matrix_Holes();

// The hooks the set-up uses when Run_Setup is called without any.
extern Setup_Hooks Default_Setup_Hooks;

// The thirty steps of the set-up for the program's job model and run arrays.
void Run_Setup(const Setup_Hooks& hooks);
// Run_Setup(Default_Setup_Hooks): the form the run driver's stage takes.
void Run_Setup();
// stages with their set-up stage replaced by Run_Setup.
Run_Stages With_Run_Setup(Run_Stages stages);

}  // namespace refine
