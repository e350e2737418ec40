// symmodes: irreducible representations of the little group of k and the
// basis functions of the atom sites.  symmodes [CODE]: reads CODE.klf or
// CODE.smb (or CODE given with its extension), writes CODE.bsr and CODE.fp.
// Only the first argument is used.
#include <iostream>
#include <string>

#include "korv_io_units.h"
#include "symmodes_driver.h"

int main(int argc, char** argv) {
  const std::string argument = argc > 1 ? argv[1] : "";
  return symmodes::Run_Symmodes(argument, std::cin, korv::io::stdout_unit);
}
