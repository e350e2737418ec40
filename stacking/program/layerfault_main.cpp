// layerfault: diffraction of faulted layered crystals, simulated or refined.
#include <string>
#include <vector>

#include "layerfault_run.h"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  return layerfault::run_layerfault(args);
}
