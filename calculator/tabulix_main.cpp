// tabulix: the interactive crystallographic calculator.
#include <cstdio>
#include <string_view>

#include "tabulix_shell.h"

int main(int argc, char** argv) {
  if (argc > 1 && (std::string_view(argv[1]) == "--help" || std::string_view(argv[1]) == "-h")) {
    std::printf("Usage: tabulix   (interactive menus on the console; the session is appended to Tabulix.log)\n");
    return 0;
  }
  return tabulix::Run_Tabulix();
}
