// Final output of a refinement run: after the last cycle, the control file
// written back (or as .new), the final listings, the R-factors and weight
// fractions, and the pattern files of every pattern.
//
// Final_Output reads the job model and the run arrays and completes only
// what its writers need: YC becomes the total calculated profile (Y too for
// a calculation job), BK the background of each point, Pcr may become 2, Rpa
// -5 or -3 becomes -2, Brindley coefficients below 1e-4 become 1, and the
// R_Bragg of each phase in each pattern holds this run's value.
//
// Calls into other subsystems (integrated data, Laue, magnetic files,
// exports to other programs) go through Output_Hooks.Neighbour, whose
// default runs the exports built (Run_Export, refine_exports.h) and records
// any other call in Final_Output_Stub_Calls.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "korv_arrays.h"
#include "refine_job_model.h"
#include "refine_run_arrays.h"
#include "refine_run_driver.h"

namespace refine {

inline constexpr int Stats_Phases = 16;
inline constexpr int Stats_Patterns = 80;

// Per pattern: the largest value of observed and calculated profile and the
// smallest background, handed to the pattern writers.
struct Plot_Limits_Type {
  korv::Array1<float> Ymax = korv::Array1<float>(Stats_Patterns, 0.0f);
  korv::Array1<float> Bmin = korv::Array1<float>(Stats_Patterns, 1.0e20f);
};
extern Plot_Limits_Type Plot_Limits;

// Per phase and pattern: Bragg R-factor, sum of (Delta/sigma)^2, sum of the
// observed intensities and RF-factor of the final pass.
struct Phase_Pattern_Stats_Type {
  korv::Array2<float> RB = korv::Array2<float>(Stats_Phases, Stats_Patterns, 0.0f);
  korv::Array2<float> Chi2 = korv::Array2<float>(Stats_Phases, Stats_Patterns, 0.0f);
  korv::Array2<float> SumIobs = korv::Array2<float>(Stats_Phases, Stats_Patterns, 0.0f);
  korv::Array2<float> RF = korv::Array2<float>(Stats_Phases, Stats_Patterns, 0.0f);
};
extern Phase_Pattern_Stats_Type Phase_Pattern_Stats;

// Weight fraction (percent) of each phase in the pattern treated last, and
// its standard deviation.
struct Weight_Fractions_Type {
  korv::Array1<float> Fraction = korv::Array1<float>(Stats_Phases, 0.0f);
  korv::Array1<float> Sigma = korv::Array1<float>(Stats_Phases, 0.0f);
};
extern Weight_Fractions_Type Weight_Fractions;

// What the cycles leave for the final output besides the run arrays.
struct Final_Run_Values_Type {
  float Final_Chi2 = 0.0f;        // global chi2 of the last cycle
  float First_Chi2 = 0.0f;        // of the first cycle (reference when the file carried none)
  int NP = 0;                     // refined parameters
  std::string Divergence;         // why the model left the physical range; empty when it did not
};
extern Final_Run_Values_Type Final_Run_Values;

struct Final_Output_Hooks {
  // Background at point i of pattern p; default BK(i, p).
  std::function<float(int i, int p)> Point_Background;
  // Magnetic structure factor (A, B) of reflection h of phase ph in pattern p
  // for the spin-density synthesis, from the atoms atom_offset + 1 ..
  // atom_offset + atoms and their form-factor models; default: the named
  // stub Atom_Spin_Density_Terms, which records the call and gives 0.
  std::function<void(int p, int ph, int atom_offset, int atoms, const korv::Vec3f& h, float s2, float& A, float& B)>
      Spin_Density_Terms;
  // A writer or pass of another subsystem, by name and arguments.
  std::function<void(std::string_view call)> Neighbour;
};
extern std::vector<std::string> Final_Output_Stub_Calls;
Final_Output_Hooks Default_Final_Output_Hooks();

// Peak function of reflection k of pattern p at abscissa x, its peak at
// `peak`, with the shape the profile engine gives it (the right-hand width
// of code 11 beyond the peak); 0 for a reflection without width.
float Reflection_Profile_At(int p, int k, float x, float peak);
// Whether Reflection_Profile_Values serves the profile code of phase ph in
// pattern p (not codes 4 and 13, whose inputs the point routines leave, nor
// 6, whose exponent may stop the run).  Call it before the threads start.
bool Shared_Reflection_Profiles(int p, int ph);
// Reflection_Profile_At of reflection k at x[0..m), into phi, without the
// shared state of the profile engine and without writing the job: threads
// may call it at once for reflections of phases it serves.
void Reflection_Profile_Values(int p, int k, float peak, const float* x, float* phi, int m);
extern Final_Output_Hooks Output_Hooks;

// Job kinds of a pattern.
bool Refinement_Job(int job);   // 0, +-1, 4
bool Calculation_Job(int job);  // |Job| >= 2 except 4
// The pattern is in use (its flag on the pattern line is not 0).
bool Pattern_In_Use(int p, const Job_Model_Type& job = Job);
// The phase contributes to no pattern in use.
bool Phase_Unused(int ph, const Job_Model_Type& job = Job);
// Reflections of all phases of pattern p (phases used somewhere).
int Pattern_Reflection_Total(int p, const Job_Model_Type& job = Job);

// The whole final output (nph the number of phases).
void Final_Output(int& nph);

// Step of the control file: the .pcr or .new choice, the three warnings, the
// write through Write_Control_File; a failed write is shown and leaves the
// user's file whole.  Closes unit 1.  Returns false when the write failed.
bool Final_Control_File();

// Completes the profiles of pattern p: the plot limits, YC := YC + b (Y too
// for a calculation job).
void Complete_Profiles(int p);

// Counting-weight rescaling of a pattern read with Ins -11, before its
// profile files: re-reads data code + ".dat" (four lines skipped, first x,
// step and last x in free format, then five pairs of F6.0 weight and F10.0
// intensity to a line) into VAR and Y, and multiplies YC(i) by weight(i)
// over the mean weight of the points the file announces (at most the
// pattern's).  A read error or the end of the file stops the reading; the
// points not read keep their values.  A file that cannot be opened, a
// missing range, a zero step or a zero mean weight leave YC as it is, with a
// message; false then.
bool Rescale_Counting_Weights(int p);

// Listings of the refined parameters into unit 7: the inverse matrix (Mat 3)
// and the correlations above 50 % in magnitude (NP >= 2, Mat /= 0); the
// symbolic names with values and deviations.
void List_Correlations(int np, int mat);
void List_Final_Parameters(int np, int cry);

// Weight fractions of the phases in pattern p (Hill & Howard, J. Appl.
// Cryst. 20 (1987) 467): W_j = S_j Z_j M_j V_j / t_j over the sum.
void Weight_Fractions_Of_Pattern(int p);

// Per-reflection values of the observed-intensity partition.
struct Reflection_Result {
  float X = 0, I = 0, Sphi = 0, Sr = 0, Icalc = 0, Iobs = 0, Delta = 0, SigDelta = 0;
  float Fc = 0, Fo = 0, SigF = 0, Sig0 = 0, a = 1;
  bool skipped = false;
};
// Observed intensities and R-factors of phase ph in pattern p, stored in
// Phase_Pattern_Stats and the phase's R_Bragg.  each, when given, receives
// every reflection treated (its index in the pattern list and its values).
void Phase_R_Factors(int p, int ph, const std::function<void(int k, const Reflection_Result&)>& each = {});
// Reflection files of the final pass: opens the Fourier (unit 9), reflection
// (unit 10) and results (unit 11) files of pattern p as its Fou, Hkl and Rpa
// ask; writes the heads of phase ph and one line per reflection treated;
// ends the results file of the pattern.  Also fills FOBS (observed squared
// structure factors) and, for magnetic phases, BSFA.
void Open_Reflection_Files(int p);
void Reflection_File_Heads(int p, int ph);
void Reflection_File_Lines(int p, int ph, int k, const Reflection_Result& r);
void Reflection_File_Tails(int p, int ph);
void End_Results_File(int p);

// Reflection listing of the output file (unit 7): the phase heading, then
// per reflection treated one line in the variant of the phase's profile
// function, propagation vectors, type and scattering variable; the head of
// the variant before reflections 1, 61, 121, ... .  n counts the listed
// reflections of the phase.  Also the rows of the time-of-flight table.
void Reflection_Listing_Heading(int p, int ph);
void Reflection_Listing_Line(int p, int ph, int k, const Reflection_Result& r, int& n);

// Microstructure file (.mic) of a phase in a pattern refined with a
// resolution function: header, one line per listed reflection, summary.
struct Microstructure_Accumulator_Type {
  float Size_Sum = 0, Size_Square_Sum = 0, Strain_Sum = 0, Strain_Square_Sum = 0;
  int Sized = 0, Strained = 0;
  float Size_Cap = 0;  // largest size sum below 15000 (see Reflection_Microstructure)
  int Unit = 0;        // 0: no file open
  int Phase = 0;
};
extern Microstructure_Accumulator_Type Microstructure_Accumulator;
void Write_Microstructure_Header(int ph, int p);
void Reflection_Microstructure(int p, int k, float icalc, float iobs, float& size_sum, float& strain_sum,
                               float& size_sq, float& strain_sq, int& no_size, int& no_strain, float* size = nullptr);
void Open_Microstructure_File(int p, int ph);
void Microstructure_Line(int p, int ph, int k, const Reflection_Result& r);
void Close_Microstructure_File(int p, int ph);

// Direction-resolved apparent size (.siz) and maximum strain (.str) of a
// phase over a hemisphere in steps of one degree, each with its diagram
// (.bin, .vts, .ggrid).  Tables are (theta + 1, phi + 1).
extern korv::Array2<float> Size_Table, Strain_Table;  // 91 x 361
void Write_Size_File(int ph, int p, float size_cap);
void Write_Strain_File(int ph, int p);
void Write_Microstructure_Diagram(int ph, const korv::Array2<float>& table, const std::string& base, std::string_view kind);

// Time-of-flight look-up table ("TOF_irf_file.irf") of the patterns
// refined without a resolution file: head, one bank per marked pattern,
// rows from the listing, the bank end.
struct TOF_Table_Type {
  korv::Array1<bool> Marked = korv::Array1<bool>(Stats_Patterns, false);
  int Unit = 0;      // 0: not open
  int Rows = 0;      // rows of the current bank
  float Last_D = 0;  // d of the last row
};
extern TOF_Table_Type TOF_Table;
void TOF_Table_Head();
void TOF_Table_Bank_Head(int p);
void TOF_Table_Bank_End(int p);
void TOF_Table_Close();

// The block "BRAGG R-Factors and weight fractions" of pattern p into units
// 7 and 8 (and the BRAG lines of unit 2 when Rpa >= 1).
void Write_Bragg_Block(int p);

// Background (Ppl 2), difference (3) or difference plus background (4) file
// of pattern p.  An existing file of that name is kept as .bak first.
void Write_Background_File(int p);
// The calculation job's pattern with counting noise (.sim).
void Write_Simulated_Pattern(int p);
// One block of the sequential results file (.seq).
void Write_Sequential_Results();

// Profile files of pattern p on unit 17 (opened by the caller).
void Write_PRF_File(int p, int nref, int nvk_total, float bmin, float ymax);
// Where reflection k of pattern p stands on the pattern's x scale (its
// position with the zero and the sample shifts of the pattern and its
// phase; time of flight and energy with their conversion constants), as
// the profile file lists it.
float Reflection_Plot_Position(int k, int p);
void Write_PRF_Legacy(int p, int nvk_total, int nref, float zero, float ymax);
// The intensity scale and decimals of the standard layout for Ymax.
void PRF_Scale(float ymax, float& s, float& m, int& decimals);

// Puts Final_Output into the stage of the run driver that follows the
// cycles and the global searches.
void Install_Final_Output(Run_Stages& stages);
// The control-file stages with the final output.
Run_Stages Final_Output_Run_Stages();

// Plot files .pl1 (points) and .pl2 (reflection marks) of pattern p for Prf
// 4 (free format), 5 (integers) and 6 (reals).  The excluded regions show as
// zeros in the files only; the profiles of the job stay as they are.
void Write_PL_Files_Free(int p, int nref, float bmin, float ymax);
void Write_PL_Files_Int(int p, int nref, float bmin, float ymax);
void Write_PL_Files_Real(int p, int nref, float bmin, float ymax);
// The observed and calculated profile of pattern p as a table into unit 7.
void Write_Profile_Listing(int p);

// The IGOR text file of pattern p on unit 17 (opened and closed by the
// caller).  Texts from the job go into quoted IGOR commands without the
// characters '"', '\' and ';', which IGOR would take as command syntax.
void Write_IGOR_File(int p, int nref, int nph, int npts);

// The Grace project file (.agr) of pattern p: observed, calculated and
// difference curves and the Bragg positions, with its settings.  The title
// goes into its Grace string without '"' and '\\'.
void Write_Grace_File(int p, int nref, float ymax, int npts);

// Anomalous differences of resonant pattern r against non-resonant pattern
// n (Anm 1): intensities corrected for Lorentz-polarisation, scaled to the
// same calculated sum, on a common grid of sin(theta)/lambda, written as a
// plot file code_rn.cgf.  YC is still without background here.
void Write_Anomalous_Difference_Patterns(int r, int n, int npts_r, int npts_n);
// Simulated anomalous differences of resonant pattern r (Anm 2) against
// non-resonant pattern n: the profile of r recomputed by the profile engine
// with the F^2 of n's matching reflections (equal packed codes; a
// reflection without partner keeps its own), a Poisson-noised copy of it
// about the background, all scaled so that the largest net observed count
// of r is 100; written as code_rn.cgf (four curves in 2theta) and code_rn.prf
// (legacy layout holding the observed and calculated differences).  The
// arrays of r that the recomputation rewrites are restored.
void Write_Anomalous_Simulated_Patterns(int r, int n, int npts_r);
// partner(j) is the reflection of n matching reflection j of r (0: none):
// the search starts five places before the previous match and runs forward.
void Match_Anomalous_Reflections(int r, int n, std::vector<int>& partner);
// Linear interpolation of y(1..n) at x0 + (k - 1) dx, k = 1..m (0 outside
// the points); y must hold m values.
void Interpolate_On_Grid(int n, const std::vector<double>& x, std::vector<double>& y, double x0, double dx, int m);

// Spin-density synthesis of phase ph (Fourier synthesis of the magnetic
// structure factors up to sin(theta)/lambda = 1): the list code_dens.fou,
// the work file do_fft_Pravelin.inf and the grid code_dens.pgrid.  Both
// Friedel mates enter the grid, which is large enough for the largest index
// on every axis.  The structure factors come from the form-factor model and
// MPOL atoms of the phase (Output_Hooks.Spin_Density_Terms); a phase of
// plain magnetic moments (k = 0, no such atom) gives the magnetisation
// density along its principal moment axis instead, from the magnetic
// kernel over a half sphere of P 1.  density, when given, receives the
// grid.  False (no file) when the reflections overflow MaxREFLX, a grid
// cannot be made, or the phase has no magnetic density at all.
bool Spin_Density_Synthesis(int p, int ph, int atom_offset, int atoms, korv::Array3<float>* density = nullptr);

// The calculated pattern of pattern p over its plot range, beside its data
// file (data code + ".calc"); written in a sequential series that asks for it.
void Write_Calc_Pattern_File(int p, float ymax);

// The calculated profile of phase ph alone in pattern p (.sub), with the
// background when Ipr is above 2; magnetic: the squared structure factors
// are the magnetic ones (Mag_Int).  The phase profile is kept in a scratch
// array of the module (Phase_Profile), VAR stays as it is.
void Write_Phase_Contributions(int p, int ph, bool magnetic);
extern korv::Array1<float> Phase_Profile;

// The report of the capacities of the run into unit lun.
void Write_Dimensions_Report(int lun);

}  // namespace refine
