// Ciforge: a new control file of the refinement program from structure files.
#include <cstdio>
#include <string>
#include <vector>

#include "ciforge_program.h"
#include "korv_io_units.h"
#include "korv_messages.h"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  if (!args.empty() && (args[0] == "--help" || args[0] == "-h")) {
    std::printf("usage: Ciforge FILE.cif [IRF-type [IRF-file]]\n"
                "       Ciforge LIST.buf [IRF-type [IRF-file]]\n"
                "       Ciforge -file INSTRUCTIONS.c2ctl\n"
                "Writes a starting control file (.pcr) with one phase per structure file: beside a CIF\n"
                "or buffer file as <stem>.pcr, for instructions as the source's name with .pcr.\n");
    return 0;
  }
  // The command line as one text, ending in a blank as a padded line does,
  // so that "-file" given last is still found with its blank.
  std::string whole = argc > 0 ? argv[0] : "";
  for (const std::string& a : args) whole += " " + a;
  whole += " ";
  const int status = ciforge::Run_Ciforge(args, whole, korv::io::stdout_unit);
  korv::Wait_Enter_Key();
  return status;
}
