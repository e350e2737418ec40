// valtrix: bond-valence sums, maps and energy landscapes of a structure.
#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

#include "korv_io_units.h"
#include "valtrix_program.h"

// Help is recognised only as the first argument and returns before any file is touched.
int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  if (!args.empty() && (args[0] == "--help" || args[0] == "-h")) {
    std::printf("usage: valtrix [CODE[.klf|.cif] [dummy]]\n"
                "Reads CODE.klf (else CODE.cif) and writes the report CODE.bvs: distances, angles,\n"
                "bond-valence sums and, by the instructions of the .klf file, bond-valence maps,\n"
                "energy landscapes with percolation, polyhedron distortions and a VESTA file.\n"
                "With a second argument it waits for Enter at the end.\n");
    return 0;
  }
  // The status is taken before the closing prompt, so waiting for Enter cannot change it. The
  // prompt also follows a run that failed.
  const int status = valtrix::Run_Valtrix(args, std::cin, korv::io::stdout_unit);
  valtrix::Finish_Program(args, std::cin, korv::io::stdout_unit);
  return status;
}
