// The header viewer of numor files: the header blocks of the chosen numors
// in a listing shown in a text window, nothing loaded.
#pragma once

#include <string>
#include <vector>

namespace curvidex {

// The directory that was current at the first numor command (with a
// trailing separator); the listing "headerinfo.tmp" goes there.
extern std::string Working_Directory;

// Sets Working_Directory to the current directory the first time it is
// called (the main window calls it before each of its numor commands).
void Capture_Working_Directory();

// The listing of the header blocks of dir/names for the instrument into
// file; false when a read failed (the box shown).
bool Write_Numor_Headers(const std::string& dir, const std::vector<std::string>& names, const std::string& instrument,
                         const std::string& file);

// Command "View Header Numor...": the file dialog, the instrument from the
// path or dialog 180, the listing in the "Internal Viewer Window".
void View_Numor_Header();

}  // namespace curvidex
