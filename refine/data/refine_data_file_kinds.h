// The names of measured-data files: the extensions a run tries by itself
// beside its job when the data file is named without one (CODE.dat first,
// then the others in this order), and the usual extensions of the other
// layouts the reader knows (the layout itself is the pattern's Ins, not
// the extension).  File dialogs offer them all.
#pragma once

#include <string>
#include <string_view>

namespace refine {

inline constexpr std::string_view Searched_Data_Extensions[] = {".dat", ".uxd", ".acq", ".csv",
                                                                ".udf", ".jcp", ".xrdml"};
// Ins 10 (x-y), 12 (GSAS raw), the integrated intensities and the xys scans.
inline constexpr std::string_view Other_Data_Extensions[] = {".xy", ".gsas", ".int", ".xys"};

// "*.dat;*.uxd;...": every extension above as a dialog's pattern list.
inline std::string Data_File_Patterns() {
  std::string p;
  auto add = [&p](std::string_view e) { p += (p.empty() ? "*" : ";*") + std::string(e); };
  for (std::string_view e : Searched_Data_Extensions) add(e);
  for (std::string_view e : Other_Data_Extensions) add(e);
  return p;
}

}  // namespace refine
