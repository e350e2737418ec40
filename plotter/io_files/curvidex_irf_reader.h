// The plotting program's reader of instrument resolution files (.irf): the
// values of the keyword lines it knows and of bare lines of one, three or
// six numbers, for the peak-fitting dialogs.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "korv_arrays.h"

namespace curvidex {

struct IRF_Info_Type {
  int Has_JOBT = 0, Has_PROF = 0, Has_GEOM = 0, Has_THRG = 0, Has_Rows6 = 0, Has_WAVE = 0, Has_CTHM = 0,
      Has_RKK = 0, Has_ASYM = 0, Has_TOFRG = 0, Has_SIGMA = 0, Has_D2TOT = 0, Has_ALFBE = 0, Has_ALFBT = 0,
      Has_TWOTH = 0, Has_D2TOF = 0, Has_GAMMA = 0;
  std::string Title = std::string(150, ' ');
  int Ireso = 0;
  int Job_Code = 0;       // 1 XR, 2 XRC, 3 NEUT, 4 NEUC, 5 TOF, 6 TOFC
  int Profile_Number = 0;
  int Geometry_Code = 0;  // 1 BRAG, 2 DEBY, 3 SYNC, 4 PSD.., 5 TRMB, 6 TRMF
  int Single_Value = 0;
  int Rows6_Count = 0;
  float Geometry_Parameter = 0, Cthm = 0, Rkk = 0, Twoth = 0;
  korv::Vec<float, 2> Asym{}, D2tof{};
  korv::Vec<float, 3> Prof_Values{}, Range{}, Wave{}, Extra_Triple{}, Sigma{}, Gamma{};
  korv::Vec<float, 4> D2tot{}, Alfbe{}, Alfbt{};
  // One entry per six-number and per three-number line, in file order
  // (every such line is kept).
  std::vector<std::array<float, 6>> Rows6;
  std::vector<std::array<float, 3>> Rows3;
};

extern IRF_Info_Type IRF_Info;

// status 0 when the file was opened and its first line read; 1 after an
// error box otherwise.  A name without a dot gets ".irf".
void Read_IRF_File(std::string_view name, int& status);

}  // namespace curvidex
