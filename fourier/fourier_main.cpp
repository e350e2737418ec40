// fourier: Fourier, difference-Fourier and Patterson maps from a refinement's
// reflection file.
#include <string>
#include <vector>

#include "fourier_driver.h"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  return fourier::Run_Fourier(args);
}
