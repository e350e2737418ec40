/*
 * Passes the whole command line on and exits with the run's status.
 */
#include <string>
#include <vector>

#include "fetchruns_run.h"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv, argv + argc);
  return fetchruns::Run_Fetchruns(args);
}
