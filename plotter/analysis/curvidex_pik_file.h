// The peak-fitting input file (.pik, also read as .new): one job of the
// embedded peak-fitting engines, constant wavelength (2theta) or time of
// flight, with its reader and its two writers.
#pragma once

#include <istream>
#include <optional>
#include <string>
#include <string_view>

namespace curvidex {

// Reads the file into Peak_Fit_Job, Background_Point_Table, Peak_Table's
// count and Peak_Fit_Conditions.  The file is read into copies that replace
// the records only when the whole file was read; on failure the message has
// been shown (Error_Message) and the records are as before.  Counts below 0,
// Nbac above 120 and Npeak above 300 are refused.
bool Read_PIK_File(std::string_view file_name);

// The next line that is not a comment, its leading blanks removed and cut
// at 150 characters; none at the end of the file.
std::optional<std::string> Next_PIK_Line(std::istream& in);

// The job with the fitted vector of Peak_Fit_State as a new input file next
// to the data file: constant wavelength "<stem>-XXXX-YYYY.pik" (replacing
// one of that name), time of flight "<stem>.pik", else the first free of
// "<stem>_01.pik", "<stem>_02.pik", ...  The peaks written are those of the
// vector (the used ones), and the count line gives their number.  Returns
// the name written, empty when the file could not be made.
std::string Write_PIK_File_CW(float chi2, std::string_view data_file, std::string_view title);
std::string Write_PIK_File_TOF(float chi2, std::string_view data_file, std::string_view title);

// The stem of a data file name: up to its last "." (the whole name when it
// has none or begins with it), trailing blanks removed.
std::string Output_Stem(std::string_view file_name);

// The number of entries of Fit_Peaks 1..peak_count whose used is set.
int Used_Peak_Count();

}  // namespace curvidex
