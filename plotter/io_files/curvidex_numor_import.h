// Powder numors of the instrument data base imported as profiles: a range
// of run numbers of one instrument, or chosen files, compressed ones
// unpacked first.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "korv_instrm_data.h"

namespace curvidex {

inline constexpr int Dlg_Instrument_Choice = 180;

// The instrument named by a path: the component after the first data folder
// ("data", "data-1" or a three-digit number), cut to four characters; blank
// when none.
std::string Numor_Instrument_From_Path(std::string_view path);

// A run number as a six-digit file name, with ".Z" when compressed.
std::string Numor_File_Name(int run, bool compressed);

// Dialog 180: a name of an instrument the library reads, blank on Cancel.
std::string Instrument_Choice_Dialog();

// Unpacks the compressed numor at path: a copy in the library's temporary
// directory, the compression program's words and the copy's path, its
// output into the unpacked file.  The unpacked path in unpacked; false with
// a box when it cannot.
bool Unpack_Numor(const std::string& path, std::string& unpacked, std::string& copy);
// Deletes the unpacked file and the copy.
void Clean_Unpacked(const std::string& unpacked, const std::string& copy);

// Reads the numors at dir/names into the store from place 1 on (its count
// set to 0, its scattering variable and flags left as they are): each one
// read, checked and merged as a profile.  record_full_path: the range
// import, whose profiles are named by their full path and whose runs are
// unpacked when their names have ".Z"; else the bare name, and a numor is
// unpacked when its path holds ".Z".  A numor
// the library cannot read (a missing run of a range) ends the import with
// its message: the profiles read before it stay, nothing is purged.
void Import_Numor_Files(const std::string& dir, const std::vector<std::string>& names, const std::string& instrument,
                        bool record_full_path);

// The file dialog of the numor commands: one or several numors of one
// folder (which becomes current), the instrument from the folder's path (a
// file's path when one is chosen) or from dialog 180.  False on Cancel in
// either.
bool Select_Numor_Files(std::string& dir, std::vector<std::string>& names, std::string& instrument);

// Command "Open KXT Instrument + Numors": dialog 182, then the range.
void Load_Powder_Numors();
// Command "Open Numor File (KXT)": the file dialog, the instrument from the
// path or dialog 180.
void Open_Powder_Numor_Files();

}  // namespace curvidex
