// Pairdist: G(r) of crystalline phases calculated as pair sums and fitted
// to measured pair distribution functions.
#include <string>
#include <vector>

#include "pdf_program.h"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  return pdf::Run_Pairdist(args);
}
