// Thermopt: crystal structures optimised by simulated annealing against
// combined diffraction, restraint, bond-valence and repulsion costs.
#include <string>
#include <vector>

#include "thermopt_program.h"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  return thermopt::Run_Thermopt(args);
}
