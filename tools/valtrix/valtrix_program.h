// valtrix CODE [dummy]: for the structure of CODE.klf (or CODE.cif), the
// distances and angles, bond-valence sums, and on request a bond-valence map
// or energy landscape of a test ion with the volume open to its mobility and
// its percolation energies, polyhedron distortions, bond-length
// distributions and a VESTA file.  The report is CODE.bvs.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

namespace valtrix {

// The file code of the first argument: cut at ".klf", then at ".cif", in
// its file part (dots of folders never count).
std::string Code_Of_Argument(const std::string& argument);

// Copies the text file path, every line of it, to the console unit; the
// reason when it cannot be read, else empty.
std::string Show_Text_File(const std::string& path, int console);

// Why path cannot be read as an input ("No such file or directory", "a
// device, not a regular file" and the other refusals of
// io::input_file_refusal, ...); empty when it can.
std::string Unreadable_Reason(const std::string& path);

// The whole run.  With no argument the code is read from console_in.  Exit
// status 0 after a normal end, 1 after an error: no code, a structure that
// cannot be read or holds no atoms (nothing written), a file the run would
// write named like its input (refused, nothing written), or a file that
// could not be written whole (an older one left as it was, no normal end).
// The caller waits for Enter when two arguments were given
// (Finish_Program).
int Run_Valtrix(const std::vector<std::string>& args, std::istream& console_in, int console);

// The end of the program: with exactly two arguments it asks for Enter and
// reads one line (the end of input also ends it).
void Finish_Program(const std::vector<std::string>& args, std::istream& console_in, int console);

}  // namespace valtrix
