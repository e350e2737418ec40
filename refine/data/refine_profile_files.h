// The numerical profile of profile function 8 (.shp, read once per run) and
// the intensity-correction table of a pattern (.cor).  Both are text read in
// free format.  A file that cannot be opened, a count beyond its table and a
// short or malformed record end the run through the stop box (Run_Abort),
// the message naming the file and its line; the error pair of
// refine_background_setup.h holds the text.
#pragma once

#include <string>

#include "korv_arrays.h"
#include "refine_job_model.h"

namespace refine {

// The profile engine's tables hold 150 points of at most 24 profiles.
inline constexpr int Max_Shp_Points = 150;
inline constexpr int Max_Shp_Profiles = 24;

// The numerical profile as read: n points of m profiles, profile j
// tabulated at Position(j); at point i the abscissa X(i), the profile value
// Y(i, j) and the value Z(i, j) stored beside it.  Tables sized from n, m.
struct Numerical_Profile_File_Type {
  std::string Title;
  int n = 0, m = 0;
  korv::Array1<float> Position, X;
  korv::Array2<float> Y, Z;
};
extern Numerical_Profile_File_Type Numerical_Profile_File;
// Set once the numerical profile of the run has been read (later patterns
// with Npr 8 share it); the run clears it before its first pattern.
extern bool Numerical_Profile_Read;

// Opens file code 20 (code.shp, else global.shp), reads the file into shp,
// closes it and sets Numerical_Profile_Read.
//   title line; n, m, Position(1..m); then per point i one record
//   X(i), Y(i, 1), Z(i, 1), ..., Y(i, m), Z(i, m).
void Read_Numerical_Profile(Numerical_Profile_File_Type& shp = Numerical_Profile_File);

// Opens file code 21 for pattern p (code.cor, else cor.cor) and fills the
// pattern's correction table, by its Cor:
//   1: title; up to 150 records "position factor" until the end of the file
//      (Cor_Count the records read; more are ignored);
//   2: title; one record "type selector n" (Cor_Type, Cor_Param the
//      selector, Cor_Count = n, at most 150); type 1: n factors; type 2: one
//      record passed over, then n pairs c(i), s(i) into Cor_Val, Cor_Pos;
//   any other value: the title only.
void Read_Intensity_Corrections(int p, Job_Model_Type& job = Job);

}  // namespace refine
