// extinspect: the run settings, the control-key file, the reflection files
// (SHELX, free format, CIF, integrated powder intensities) and the small CIF
// lookups of the dialog.
#pragma once

#include <istream>
#include <string>
#include <vector>

#include "korv_arrays.h"

namespace extinspect {

struct Extinction_Settings {
  std::string code, title, reflection_file, control_file, working_directory;
  korv::Vec3f cell_len{}, cell_ang{};
  float lambda = 0.0f;
  char system = 'M';    // A (triclinic) M O T R H C
  char centring = 'y';  // Y (y) tests centred settings too, N primitive ones only
  bool centred = true;
  float thre = 3.0f, nsig = 3.0f, angm = 40.0f, dfwh = 1.5f;
  int layout = 0;  // 0 SHELX, 1 free format, 2 CIF
  bool powder = false, cif = false;
  int error = 0;
};

// One reflection of a run.
struct Ext_Reflection {
  korv::Vec3i h{};
  float intensity = 0.0f, sigma = 0.0f, tth = 0.0f, fwhm = 0.0f;
  int good = 0;
};

// The defaults (the working directory is left to the caller).
void Init_Settings(Extinction_Settings& s);

// Reads the control-key file named by s.control_file (in the working
// directory when it is relative); false with the message on a missing file,
// a blank or illegal crystal system, or a key whose value cannot be read
// (the line named).
bool Read_Control_Keys(Extinction_Settings& s, std::string& message);

// The value of the first line of in that begins with name (64 characters,
// left-adjusted, quotes removed); false when there is none, or it is blank
// or "?".  The name is matched as a whole word.
bool Get_Cif_Value(std::istream& in, const std::string& name, std::string& value);

// "wave": the wavelength of a CIF (its first number); "symmetry": its cell
// setting; blank when not found.
std::string Read_Cif_Item(const std::string& file, const std::string& key);

// The reflections of a file in a layout: SHELX (0), free format (1), a CIF
// reflection loop (2, read by the names of its header), or integrated powder
// intensities (powder: line 1 the title, line 2 the count).  Reading stops
// at the first record that cannot be read; the powder list at a record past
// angm + dfwh * its FWHM (which still counts in imax).  False with the
// message when the file cannot be read or a powder count is missing or
// below 5.
bool Read_Reflections(const std::string& file, const Extinction_Settings& s, std::vector<Ext_Reflection>& list,
                      float& imax, std::string& title, std::string& message);

}  // namespace extinspect
