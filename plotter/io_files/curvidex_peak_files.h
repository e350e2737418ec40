// The selected peaks written for outside programs: a plain peak list, the
// inputs of the indexing programs DICVOL06, ITO15 and TREOR90, and the input
// of the propagation-vector search (.sat), each after its parameter dialog.
#pragma once

#include <string>
#include <string_view>

namespace curvidex {

// The peak type of the peak-detection dialog: 1 single peaks, 2 Cu, 3 Mo,
// 4 Co K-alpha doublets.
extern int Detection_Peak_Type;

inline constexpr int Dlg_Dicvol = 150, Dlg_Propscan = 164, Dlg_Ito = 167, Dlg_Treor = 168;

// peak_format: "FreeFormat", "propscanFormat", "DicvolFormat", "ItoFormat"
// or "TreorFormat".  failed false and the file name in result_text after a
// write; else the reason, "Cancelled" after a cancel.  program_file, when
// given, receives the name of a program input written.
void Save_Peaks_File(std::string_view peak_format, bool& failed, std::string& result_text,
                     std::string* program_file = nullptr);

// The wavelengths of the "! WAVE: " comments (lambda1, lambda2, ratio) and
// the dialogs' default, by Detection_Peak_Type; conv1 that of profile 1.
struct Default_Wavelengths {
  float lambda1, lambda2, ratio, dialog;  // dialog: DICVOL06's and TREOR90's field
  float ito;                              // ITO15's field
};
Default_Wavelengths Peak_Wavelengths(float conv1);

// The local date and time as " 5/ 3/2026 at  9:07:02".
std::string Peak_Date_Text();

// name with its extension (from the last '.') replaced by ext, or ext appended.
std::string Replace_Extension(std::string_view name, std::string_view ext);

}  // namespace curvidex
