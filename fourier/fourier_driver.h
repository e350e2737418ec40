// fourier: the program's run: command line, files, banner and closing.
//
//   fourier [control file [listing]]
//
// Without arguments the two names are asked for.  The job code is the
// control-file name up to the first "." of its last path component; the
// listing (code.fout), peak file (code.pks), binary map (code.bin) and the
// exports code.vts, code.pdb and code.pgrid are named after it.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "fourier_job.h"

namespace fourier {

// Names from the arguments (the program name not included) or, without
// arguments, from two prompts on standard input.
void Read_Command_Line(const std::vector<std::string>& args, Fourier_Job& job = Job);

// Opens the control file and the listing and writes the banner into it.
// A missing or unreadable control file, or one named like the listing,
// is an error before anything is written.  The listing is
// written anew (korv_io_units): it takes its name when it is closed.
void Open_Fourier_Files(Fourier_Job& job = Job);

// True when no output of the job (listing, peaks, binary map, exports) is
// named like one of its inputs (control, reflection, atom, density file);
// else the message is shown and false.
bool Output_Names_Free(const Fourier_Job& job = Job);

// The banner box (unit 6 when none is given).
void Write_Fourier_Header(std::optional<int> unit = std::nullopt, const Fourier_Job& job = Job);

// CPU time, "Fourier Program finished OK" (or "... in Error", after a second
// banner) and the closing box.
void Write_Fourier_Closing(std::optional<int> unit = std::nullopt, const Fourier_Job& job = Job);

// Closes every unit; false (the message shown) when the listing could not
// be written, the older one then kept.
bool Close_Fourier_Files(const Fourier_Job& job = Job);

// The whole run; returns the exit status: 0 after "Fourier Program finished
// OK" with every file written, 1 otherwise.  "--help" or "-h" prints the
// usage and returns 0.  A run whose outputs would replace an input writes
// nothing.
int Run_Fourier(const std::vector<std::string>& args, Fourier_Job& job = Job);

}  // namespace fourier
