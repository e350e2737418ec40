// Spinlore: the console browser of the magnetic space-group database
// ($PRAVELIN/Docs/magnetic_data.txt).  No arguments; the results go to
// spinlore_results.txt in the working directory.
#include <unistd.h>

#include <cstdio>
#include <iostream>
#include <string>

#include "spinlore_browser.h"

int main(int argc, char** argv) {
  const char* usage =
      "usage: Spinlore\n"
      "Finds magnetic space groups by Litvin number, OG or BNS symbol or label and lists them\n"
      "(also into spinlore_results.txt); reads $PRAVELIN/Docs/magnetic_data.txt.\n";
  if (argc > 1 && (std::string(argv[1]) == "--help" || std::string(argv[1]) == "-h")) {
    std::printf("%s", usage);
    return 0;
  }
  // No other argument is taken: a start that fails writes nothing.
  if (argc > 1) {
    std::fprintf(stderr, "Spinlore: the argument %s is not taken: the program takes none\n%s", argv[1], usage);
    return 1;
  }
  spinlore::Console c{std::cin, std::cout, isatty(STDOUT_FILENO) != 0};
  return spinlore::Run_Spinlore(c);
}
