// rigidconv: molecules of a keyword structure file as rigid-body blocks of
// the refinement program's control file.
// rigidconv [INPUT[.klf] [OUTPUT]]: writes OUTPUT (else INPUT) with the
// extension .tpcr; without arguments it asks for both names.
#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

#include "korv_io_units.h"
#include "rigidconv_program.h"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  if (!args.empty() && (args[0] == "--help" || args[0] == "-h")) {
    std::printf("usage: rigidconv [INPUT[.klf] [OUTPUT]]\n"
                "Writes the molecules of INPUT, placed in the frame of their xyz_frame points, as\n"
                "rigid-body blocks (spherical, Cartesian and Z-matrix forms) into OUTPUT.tpcr.\n");
    return 0;
  }
  return rigidconv::Run_Rigidconv(args, std::cin, korv::io::stdout_unit);
}
