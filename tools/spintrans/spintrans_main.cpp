// Spintrans: starting control files of the refinement program from magnetic
// CIF files.
// Spintrans MCIF[.mcif] | BUFFER.buf
#include <cstdio>
#include <string>
#include <vector>

#include "korv_io_units.h"
#include "korv_messages.h"
#include "spintrans_program.h"

int main(int argc, char** argv) {
  // Without the program name, args[0] is the CIF or buffer name; an empty list is left for
  // Run_Spintrans to report with status 1.
  std::vector<std::string> args(argv + 1, argv + argc);
  if (!args.empty() && (args[0] == "--help" || args[0] == "-h")) {
    std::printf("usage: Spintrans MCIF[.mcif] | BUFFER.buf\n"
                "Writes beside each magnetic CIF a starting control file (.pcr) with one nuclear and\n"
                "magnetic phase; a buffer file lists the magnetic CIFs, one per line.  Reads the\n"
                "instrument settings of inst_pcr.inf in the current directory when present.\n");
    return 0;
  }
  // Only args[0] is used. One bad entry in a buffer makes the status 1, yet the entries after it
  // are still treated.
  const int status = spintrans::Run_Spintrans(args, korv::io::stdout_unit);
  korv::Wait_Enter_Key();
  return status;
}
