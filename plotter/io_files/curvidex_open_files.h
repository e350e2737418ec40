// Opening measured data files (fifteen formats, through the library's
// pattern readers), profile files and files chosen by their extension into
// the profile store.
#pragma once

#include <string>
#include <string_view>

namespace curvidex {

// name: blank (the file dialog is shown), one file name, or a selection of
// a directory and bare names separated by NUL characters.  The names are
// opened from the last to the first; failures are shown in boxes.
void Open_Data_Files(std::string_view name);

// One profile file; while a profile file is shown, the new one replaces it
// after a Yes, or is dropped.
void Open_Prf_File(std::string_view name);

// By the extension, in any case: .buf a buffer file, .prf a profile file,
// a data extension the data files.
void Open_File_By_Extension(std::string_view name);

}  // namespace curvidex
