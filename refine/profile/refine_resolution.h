// The instrument resolution file (.irf) of a pattern: its reader, its
// listing and the instrumental widths it gives each reflection.
//
// The record of each pattern is Instrument_Resolution(p), in the pattern's
// record of the job model; the
// values that the control-file reader combines with its own lines (the
// time-of-flight calibration, wavelengths, Cthm, Rpolarz and their given
// flags) are written into the job model's pattern records.
#pragma once

#include <string>
#include <string_view>

#include "korv_arrays.h"
#include "refine_job_model.h"

namespace refine {

inline constexpr int IRF_Max_Patterns = 80;
inline constexpr int IRF_File_Unit = 13;

// Columns of a table row.
enum IRF_Column { IRF_X = 1, IRF_C2 = 2, IRF_C3 = 3, IRF_SL = 4, IRF_DL = 5, IRF_Alpha = 6, IRF_Beta = 7, IRF_Shift = 8 };


// The record of pattern p, kept in the pattern's record of the job model so
// that it moves with its pattern.
inline Instrument_Resolution_Type& Instrument_Resolution(int p) { return Job.Patterns(p).Instrument; }
// Title of the resolution file opened last, and whether unit 13 stays open
// for the next pattern.
extern std::string IRF_Title;  // 132 characters
extern bool IRF_Keep_Open;

// Items of a text: 1 plus one for every separator directly followed by a
// non-separator, within the left-adjusted trimmed text (at most 127
// characters); 0 for a blank text.
int Count_Items(std::string_view text, char separator = ' ');

// Reads the resolution file of pattern p (opened through file code 13 unless
// the previous pattern left it open).  Failures set Run_Error_Flag and
// Run_Error_Message; an unreadable row of a LIST_SIG_GAM_ALF_BET table ends
// the run (Stop_Warning_Box).
void Read_Instrument_Resolution(int p);

// The files of pattern n as the job model's pattern record names them
// (none for a pattern the job does not hold): a Pattern_File_Source for a
// program whose job is the model itself.
struct Pattern_File_Ref;
Pattern_File_Ref Job_Pattern_Files(int n);

// Writes what was read for pattern p to the listing (unit 7) and clears the
// analytic time-of-flight coefficients that a lookup table replaces.
void Write_IRF_Listing(int p);

// Instrumental widths of reflection r of pattern p for 2-theta and energy
// patterns: i the wavelength (1, 2), s the position, t2, t1, c tan^2, tan and
// cos of theta (energy: E^2, E, 1).  Writes GGI (HG^2), CCI (HL) and, where
// the file gave them, SL_I and DL_I of the run arrays.
void IRF_Instrument_Widths(int p, int i, int r, float s, float t2, float t1, float c);

// Time-of-flight lookup tables at d-spacing d: GGI, CCI, ALFI, BETI, SL_I.
void IRF_Table_Interpolate(int p, int r, float d);

}  // namespace refine
