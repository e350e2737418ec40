// Fuzz target of fetchruns' numor files: the input written as numors 777 and
// 778 of a data folder and a whole run over them, for every instrument the
// program reads (PX3, PX5, PX7, PX9, LQ powder numors, SC single-crystal
// frames) with one of its ways of writing them (each numor, the sum, the
// headers only, the three formats).  Input: a byte picking the instrument
// and the way, then the numor.  The run may end with status 1; it must not
// crash, size arrays from unchecked numbers or convert a real it cannot
// hold.  (Run with standard input empty: the run asks for Enter.)
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "fetchruns_run.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1 || size > 400000) return 0;
  static const char* const instruments[] = {"PX5", "PX9", "PX7", "PX3", "LQ", "SC"};
  const std::string inst = instruments[data[0] % 6];
  const int way = (data[0] / 6) % 5;
  std::filesystem::create_directories("fz");
  for (const char* n : {"fz/000777", "fz/000778"}) {
    std::ofstream f(n, std::ios::binary);
    f.write(reinterpret_cast<const char*>(data + 1), static_cast<std::streamsize>(size - 1));
  }
  std::vector<std::string> args = {"fetchruns", "-ins", inst, "-dir", "fz/", "-num", "777", "778"};
  switch (way) {
    case 1: args.push_back("-add"); break;
    case 2: args.push_back("-inf"); break;
    case 3: args.insert(args.end(), {"-fmt", "0"}); break;
    case 4: args.insert(args.end(), {"-fmt", "2", "-add"}); break;
    default: break;
  }
  fetchruns::Run_Fetchruns(args);
  return 0;
}
