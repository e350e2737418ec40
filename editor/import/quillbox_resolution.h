// Reading a pattern's instrument resolution file into the job: the
// values the file gives the pattern, and the phases' widths it replaces.
#pragma once

#include <string>

namespace quillbox {

// The profile values a resolution file supplies (U, V, W, X, Y, the
// time-of-flight widths and exponentials, the asymmetry terms, the second
// wavelength's widths), positions of a phase's values in a pattern.
inline constexpr int Resolution_Width_Count = 22;
extern const int Resolution_Width_Positions[Resolution_Width_Count];

// Reads the resolution file of pattern p (its IRF_File_Name, by its Res).
// On success the widths it supplies are cleared in phase `phase` of the
// pattern (every phase when it is 0); on failure (a missing file, one the
// reader refuses) the pattern is as it was and failure says why.
bool Read_Pattern_Resolution(int p, std::string& failure, int phase = 0);

// The widths a resolution file supplies set to 0 in phase `phase` of
// pattern p, or in every phase of it when phase is 0.
void Clear_Resolution_Widths(int p, int phase = 0);

// The resolution type on the file's first line: the one number after the
// word "ireso", else 0 (also for a file that cannot be read).
int Read_IRF_Resolution_Type(const std::string& path);

}  // namespace quillbox
