// The run arrays of a refinement: per refined parameter, per overlapping
// reflection, per reflection and pattern, per point and pattern.  Created
// together from Run_Dimensions by Allocate_Run_Arrays, released together by
// Deallocate_Run_Arrays; zero after creation.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "korv_arrays.h"
#include "korv_crystallographic_symmetry.h"
#include "refine_dimensions.h"
#include "refine_job_model.h"

namespace refine {

// The refined parameters: parallel arrays indexed by parameter number
// (VALX and SVALX from 0).
struct Refined_Param_Type {
  korv::Array1<korv::Fixed_Text<20>> NAMPAR;  // symbolic names
  korv::Array1<int> ILI, NUMPAR, JPOUT, IANA;
  korv::Array1<float> SHF, VLIM1, VLIM2;
  korv::Array1<bool> VL_Ch;
  korv::Array1<float> DERIV;
  korv::Array1<double> VX;
  korv::Array1<float> DVX;
  korv::Array1<float> VALX, SVALX;  // 0..MaxPARAM
  int N_Refined = 0;                // refined parameters of the run
};

// Rows of the run arrays, in their order of creation.  WGHT is the weighting
// record of each pattern record (Refine_Pattern_Type::WGHT); Mag_Int holds
// the magnetic intensities of each reflection.
inline constexpr int N_Run_Arrays = 55;
inline constexpr int Row_WGHT = 24;

struct Run_Arrays_Type {
  Refined_Param_Type Param;         // rows 1-14
  korv::Array2<double> RJAC;        // MaxPARAM x MaxPARAM, least-squares matrix
  korv::Array1<float> TANN, TANN2, HSS;  // MaxOVERL
  korv::Array2<float> DERSTO;       // MaxOVERL x MaxPARAM
  korv::Array2<float> SOLUC;        // MaxPARAM x 10
  korv::Array2<bool> SPEC_REF;      // MaxREFLX x NPATT, from here on
  korv::Array2<int> IREFS;
  korv::Array2<korv::Fixed_Text<60>> extraSXinfo;
  korv::Array2<int> MLT, ICOD, IHKL;
  korv::Array2<std::int8_t> Code_ph;  // MaxREFLX x 80 (fixed)
  korv::Array2<float> FF, FHASEN, HALFL, HALFG, GAM, GGI, CCI, ALFI;
  korv::Array3<float> Aux_Arr;      // 4 x MaxREFLX x NPATT
  korv::Array2<float> BETI, SL_I, DL_I, ASFA, BSFA, FOBS, SIGM, CORR;
  korv::Array3<float> REFS;         // MaxREFLX x 6 x NPATT
  korv::Array2<double> Mhv;         // 3 x MaxREFLX
  korv::Array2<float> TXV;          // (MaxPOINT + 1) x NPATT: one extrapolated x
  korv::Array2<float> Y;            // MaxPOINT x NPATT (x 2 for annealing jobs)
  korv::Array2<float> VAR;          // MaxPOINT x max(NPATT, 2)
  korv::Array2<float> YC, BK;
  korv::Array2<int> KR_First, KR_Last;  // first and last reflection contributing to each point
  korv::Array2<int> IWW;
  korv::Array2<float> Mag_Int;      // MaxREFLX x NPATT, magnetic intensities
  // User shift coefficient of each reflection read with a reflection file
  // (ModS 2), MaxREFLX x NPATT; made by the reader of the first file that
  // gives them.  Kept apart from FHASEN, which the structure-factor kernels
  // overwrite with phase angles.
  korv::Array2<float> Shift_Coef;
  std::array<bool, N_Run_Arrays + 1> Allocated{};  // by row
};

// The program's run arrays.
extern Run_Arrays_Type Run_Arrays;

// The derivative row a reflection's routines add to: DERIV, or the calling
// thread's own row while the reflections of a pattern are split over
// threads (set by the thread for its share and cleared after it).
extern thread_local korv::Array1<float>* Thread_DERIV;
inline korv::Array1<float>& Reflection_DERIV() { return Thread_DERIV ? *Thread_DERIV : Run_Arrays.Param.DERIV; }
// The same for routines given their run arrays: the thread's row stands
// for the program's DERIV only.
inline korv::Array1<float>& Reflection_DERIV(Run_Arrays_Type& ra) {
  return Thread_DERIV && &ra == &Run_Arrays ? *Thread_DERIV : ra.Param.DERIV;
}

// The approximate array memory of a run, as the listing gives it: the
// program's fixed-size arrays, then what each run array adds (see
// Allocate_Run_Arrays); restarted by each Allocate_Run_Arrays.
inline constexpr std::int64_t Fixed_Array_Bytes = 98302148;
extern std::int64_t Allocated_Bytes;
// Whether the special-reflection table of the control file's phases (16
// bytes a reflection) is in Allocated_Bytes; cleared with each restart of
// the count.
extern bool Special_Reflections_Counted;

// The name of a row as its allocation failure and its release failure name it.
std::string_view Run_Array_Name(int row);
std::string_view Run_Array_Release_Name(int row);

// Test hooks: when set and returning true, the creation (release) of the
// named row fails as if the system had refused it.
extern std::function<bool(int row, std::string_view name)> Allocation_Failure_Hook;
extern std::function<bool(int row, std::string_view name)> Release_Failure_Hook;

// The most bytes one run array may take: larger ones fail as a refused
// allocation would.  0 (the start) means the machine's physical memory.
extern std::int64_t Machine_Memory_Limit;

// How a fatal allocation failure ends the run.  The default throws the
// shell's Run_Abort.
using Run_End = std::function<void(std::string_view message)>;
void Throw_Run_Abort(std::string_view message);

// Shows " => Error allocating <name>", the count already allocated and
// "    Deallocation of memory and stop proceeds", releases every run array and
// ends the run through end_run.
void Allocation_Error(std::string_view name, std::int64_t& count, const Run_End& end_run = Throw_Run_Abort);

// Creates the 55 run arrays from Run_Dimensions (each extent at least 0),
// sets the WGHT record of patterns 1..NPATT of job to its defaults and
// restarts Allocated_Bytes at Fixed_Array_Bytes plus each array's count:
// its elements at 4 bytes (VL_Ch and SPEC_REF 1, NAMPAR 20, extraSXinfo 60,
// WGHT 25 a pattern, Mhv 12 and Aux_Arr 16 a reflection, the magnetic
// intensities none), from the dimensions as they stand: the point arrays
// count MaxPOINT points, though they are made for at most Std_MaxPOINT
// first.  True when all exist; on a failure
// calls Allocation_Error (false when end_run returns).
bool Allocate_Run_Arrays(Job_Model_Type& job = Job, const Run_End& end_run = Throw_Run_Abort);

// The points per pattern the point arrays (TXV, Y, VAR, YC, BK, KR, IWW)
// hold.  They are created for at most Std_MaxPOINT points (MaxPOINT of the
// dimensions file is the ceiling, not the size) and grown by
// Reserve_Run_Points as the data files need; 0 before they exist.
int Run_Point_Capacity();

// Grows the point arrays to n points per pattern (TXV to n + 1), keeping
// their values; IWW's new point rows are 1 (every point in use).  Points
// beyond those Allocated_Bytes counts already are added to it.  True when
// they hold n points; false, with nothing changed, when n is above
// Point_Ceiling() or the memory is refused.
bool Reserve_Run_Points(int n);

// Grows the overlap rows (TANN, TANN2, HSS, DERSTO) to m reflections at a
// point, keeping their values.  True when they hold m; false, with nothing
// changed, when the memory is refused.
bool Reserve_Overlap_Rows(int m);

// Re-creates Y as Run_Point_Capacity() x 2 for a simulated-annealing job,
// taking 4 x MaxPOINT x NPATT off Allocated_Bytes; the new Y is not
// counted.  A failure is fatal, named
// "Y_SimAnneal".
bool Allocate_SA_Pattern(const Run_End& end_run = Throw_Run_Abort);

// Releases every run array that exists, in the fixed order (WGHT last); a
// failed release shows " => Error deallocating <name>" and goes on.
// Allocated_Bytes and the dimensions keep their values.
void Deallocate_Run_Arrays();

}  // namespace refine
