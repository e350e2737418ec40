// Dimensions of a refinement run: the four sizes of the run arrays, read from
// the dimensions file "pravelin.dim" in the current directory or in the suite
// directory named by PRAVELIN, and the number of patterns of the job.
#pragma once

namespace refine {

struct Run_Dimensions_Type {
  int NPATT = 1;          // patterns of the job, set by the control-file reader
  int MaxPOINT = 70000;   // points (or integrated intensities) per pattern
  int MaxREFLX = 20000;   // reflections per pattern
  int MaxPARAM = 500;     // refined parameters
  int MaxOVERL = 2024;    // reflections contributing to one point
  float shorten = 0.7f;   // windowed build: fraction of the screen for the main window
  // No dimensions file was found: the standard values are the least the
  // arrays have, and MaxPOINT and MaxOVERL rise beyond them to what the job
  // needs (Job_Points, Job_Overlap).  Otherwise (a file, or values set by
  // hand) they are ceilings.
  bool Job_Sized = false;
};

inline constexpr int Std_MaxPOINT = 70000;
inline constexpr int Std_MaxREFLX = 20000;
inline constexpr int Std_MaxPARAM = 500;
inline constexpr int Std_MaxOVERL = 2024;
// Largest values of a run sized to its job (no dimensions file), and those
// the dimensions editor offers; the values of a dimensions file are taken
// as read.
inline constexpr int Ceiling_MaxPOINT = 20000000;
inline constexpr int Ceiling_MaxREFLX = 5000000;
inline constexpr int Ceiling_MaxPARAM = 20000;
inline constexpr int Ceiling_MaxOVERL = 200000;

// The program's run dimensions.
extern Run_Dimensions_Type Run_Dimensions;

// Sets MaxPOINT, MaxREFLX, MaxPARAM and MaxOVERL of Run_Dimensions from the
// first four lines of "pravelin.dim" (the integer between the first "=" and
// the first "!" of each line).  A missing file gives the standard values
// silently, as the least of a job-sized run (Job_Sized); an unreadable
// item (no integer, fewer than 1 point or reflection, a lone separator, a
// missing line) gives its standard value with two warning lines; a file
// that cannot be opened, all four with two warning lines.
// The file is read on unit 99, closed before the return.
void Read_Dimension_File();

// The most points a pattern may have: Ceiling_MaxPOINT for a job-sized run,
// else MaxPOINT.
int Point_Ceiling();
// Points (or points and integrated intensities) the job needs: true when n
// fit, MaxPOINT raised to n in a job-sized run; false, MaxPOINT left, when
// n is above Point_Ceiling().
bool Job_Points(int n);
// Reflections the job has at one point: true when m fit, MaxOVERL raised to
// m (the caller grows the overlap rows of the run arrays) in a job-sized
// run, up to Ceiling_MaxOVERL; false, MaxOVERL left, otherwise.
bool Job_Overlap(int m);

}  // namespace refine
