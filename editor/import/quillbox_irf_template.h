// The instrument resolution file template (dialog 305, pages 310 constant
// wavelength, 309 time of flight, 308 table of half widths): views, creates
// and changes a .irf file; it never touches the job.
#pragma once

#include <array>
#include <string>
#include <vector>

namespace quillbox {

// What the dialog holds of a resolution file.
struct IRF_Template_Values {
  std::string Title;
  int IRESO = 0;
  int Jobt = 0;  // 1 XR .. 6 TOFC; 0 none
  bool Prof = false, Wave = false, Geom = false, Thrg = false, Cthm = false, Rkk = false, Asym = false;
  int Prof_Code = 0;
  std::array<float, 3> Shapes{}, Lambda{}, Th_Range{};
  int Geom_Kind = 0;  // 1 BRAG .. 6 TRMF
  bool Geom_After_Rkk = false;  // both give the polarization of SYNC: the later line counts
  float Geom_Value = 0.0f, Cthm_Value = 0.0f, Rkk_Value = 0.0f;
  std::array<float, 2> Asym_Values{};
  int Res_Rows = 0;  // 0 .. 2
  std::array<std::array<float, 6>, 2> Res{};
  bool Twoth = false, Tofrg = false, D2tof = false, Sigma = false, Gamma = false, D2tot = false, Alfbe = false,
       Alfbt = false;
  float Twoth_Value = 0.0f;
  std::array<float, 3> Tof_Range{}, Sigma_Values{}, Gamma_Values{};
  std::array<float, 2> D2tof_Values{};
  std::array<float, 4> D2tot_Values{}, Alfbe_Values{}, Alfbt_Values{};
  int Points = 0;                              // the table's number of points
  std::vector<std::array<float, 3>> Table;      // 2-Theta, Gaussian-HW, Lorentzian-HW
  std::vector<std::string> Kept;               // lines the page of IRESO does not hold, as read
};

inline constexpr int IRF_Max_Points = 60;

// Profile codes of combo 1470's entries (0: no entry) and back.
int IRF_Profile_Code(int entry);
int IRF_Profile_Entry(int code);

// v in Fw.d; a value that would fill the field, or overflow it, is written
// whole (F0.d) after a blank, so that the next number does not run into it.
std::string IRF_Number(float v, int w, int d);

// Reads path into v for the page of ireso.  Lines of another page, lines
// of no keyword, and keyword lines whose values do not read are kept
// as they are; comment and blank lines are dropped.  False with the reason
// when the file cannot be opened or has no first line.  notice tells of
// table points beyond 60 and resolution rows beyond 2, which are left out.
bool Read_IRF_File(const std::string& path, int ireso, IRF_Template_Values& v, std::string& failure,
                   std::string& notice);

// The lines of the file the values give (title line first).
std::vector<std::string> IRF_File_Lines(const IRF_Template_Values& v);

// Dialog 305, until Exit.
void IRF_Template_Dialog();
// Save: the dialog's fields into name.irf; false (a box) when a checked
// item holds a cell that is no number, the job kind does not fit IRESO, or
// the file cannot be written (an old file then stays as it was).
bool Write_IRF_Template(const std::string& name);
// Load: name.irf into the dialog for ireso; false (a box, the dialog as it
// was) when it cannot be read.
bool Read_IRF_Template(const std::string& name, int ireso);

}  // namespace quillbox
