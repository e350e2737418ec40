// Control file: magnetic domains given by "MAGDOM" (magnetic matrix and
// phase) and "MAGDOMT" (operator with translation) command lines, each with
// its population(s) and codeword(s) after a ":".
#pragma once

#include <string>

#include "refine_control_file_body_internal.h"

namespace refine::pcr {

// Reads one domain line of phase k into the phase's domain slot (the slots
// are given out in phase order, at most three; the lines of a phase beyond
// them are ignored).  False with code 100 when the populations do not read.
bool Read_Domain_Command(int k, const std::string& line);

// Whether phase k has a domain slot of the three, so that its domain lines
// are read.
bool Domain_Lines_Taken(int k);

// Before writing: the last domain's population codeword is 0 (the second
// one with chirality).
void Fix_Last_Domain_Code(int k);

// The command line as written: a domain line gets, after its ":", the
// values of the next domain (domain counts the domain lines written so far);
// any other line comes back without its trailing blanks.
std::string Domain_Command_Written(int k, const std::string& line, int& domain);

}  // namespace refine::pcr
