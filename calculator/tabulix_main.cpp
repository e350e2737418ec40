// tabulix: the interactive crystallographic calculator.
#include <cstdio>
#include <string_view>

#include "tabulix_shell.h"

int main(int argc, char** argv) {
  const char* usage = "Usage: tabulix   (interactive menus on the console; the session is appended to Tabulix.log)\n";
  if (argc > 1 && (std::string_view(argv[1]) == "--help" || std::string_view(argv[1]) == "-h")) {
    std::printf("%s", usage);
    return 0;
  }
  // Any other argument is ignored: everything comes from standard input.
  return tabulix::Run_Tabulix();
}
