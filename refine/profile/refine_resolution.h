// The instrument resolution file (.irf) of a pattern: its reader, its
// listing and the instrumental widths it gives each reflection.
//
// The record of each pattern lives here (Instrument_Resolution(p)); the
// values that the control-file reader combines with its own lines (the
// time-of-flight calibration, wavelengths, Cthm, Rpolarz and their given
// flags) are written into the job model's pattern records.
#pragma once

#include <string>
#include <string_view>

#include "korv_arrays.h"

namespace refine {

inline constexpr int IRF_Max_Patterns = 80;
inline constexpr int IRF_Max_Rows = 400;
inline constexpr int IRF_File_Unit = 13;

// Columns of a table row.
enum IRF_Column { IRF_X = 1, IRF_C2 = 2, IRF_C3 = 3, IRF_SL = 4, IRF_DL = 5, IRF_Alpha = 6, IRF_Beta = 7, IRF_Shift = 8 };

struct Instrument_Resolution_Type {
  // U .. Z per wavelength (index 1 Lambda1, 2 Lambda2); for Res -1 the fourth
  // and fifth are Eta-inst and X-inst.
  korv::Vec<float, 2> U_inst{}, V_inst{}, W_inst{}, X_inst{}, Y_inst{}, Z_inst{};
  float Sig2_i = 0, Sig1_i = 0, Sig0_i = 0, Gamma2_i = 0, Gamma1_i = 0, Gamma0_i = 0;
  float Alpha0_i = 0, Beta0_i = 0, Alpha1_i = 0, Beta1_i = 0;  // Beta1_i is Kappa_i for Npr 13
  float Alpha0t_i = 0, Beta0t_i = 0, Alpha1t_i = 0, Beta1t_i = 0;
  float TOF_Min = 0, TOF_Max = 0;
  int N_Rows = 0;
  korv::Array2<float> Table = korv::Array2<float>(IRF_Max_Rows, 8, 0.0f);  // Table(row, column)
  bool IRF_Wave_Given = false, IRF_Polar_Given = false, IRF_Range_Given = false, IRF_Cthm_Given = false;
  bool IRF_Asym_Given = false, IRF_AlfBet_Table = false, IRF_SigGam_Table = false, IRF_Shift_Table = false;
  std::string Title = std::string(132, ' ');  // title of the file this pattern was read from
};

// Records of patterns 1 .. IRF_Max_Patterns.
extern korv::Array1<Instrument_Resolution_Type> Instrument_Resolution;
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
