// symmodes, the program: code from the argument (or asked for), input
// code.klf, else code.smb (or the file named with its extension), the
// listing code.bsr and the block file code.fp (never the input's name);
// then the keyword input and, for every site, the site calculations, the
// decomposition, the explanation block and the basis functions.
#pragma once

#include <istream>
#include <string>

namespace symmodes {

// Runs the program.  argument: the first command-line argument (used when
// not blank; "--help" prints the usage); console: where the code is asked
// for otherwise; screen: the unit of the screen messages.  Returns the exit
// status: 0 after " => Normal End ... ", 1 after a stop on an error.  The
// input is read before anything is written, and the listing and the block
// file are written together at the end: a run that stops, or whose files
// cannot be written, leaves the older ones as they were.  dump: when not
// blank, a numeric dump of the tables (symmodes_dump.h) is written there
// with the other files.
int Run_Symmodes(const std::string& argument, std::istream& console, int screen, const std::string& dump = {});

}  // namespace symmodes
