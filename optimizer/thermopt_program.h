// thermopt_program: the run of Thermopt, from the keyword file <code>.klf to
// the listing <code>.out, the best configurations (<code>_sol.klf or
// <code>_solNN.klf), <code>_gen.cif, <code>.vesta and, for powder costs,
// <code>.prf.
#pragma once

#include <string>
#include <vector>

namespace thermopt {

// args: the command-line arguments after the program name; the first, when
// given, is the file code (".klf" and what follows dropped), otherwise the
// code is asked for on standard input (unit 5).  Returns 0 after a normal
// end, 1 after an error end (the closing prompt waits for Enter in both).
// A job that names a file the run writes as one it reads (its
// observations named <code>.out) is refused before anything is written; a
// result that cannot be written keeps its older file and ends the run with
// status 1.
int Run_Thermopt(const std::vector<std::string>& args);

// The file code of an argument: everything from ".klf" (of the file part)
// on dropped.
std::string Code_From_Argument(const std::string& arg);

}  // namespace thermopt
