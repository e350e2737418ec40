// The toolbar's refresh of its 37 file-type items: one listing of a folder
// of 50,000 files (one tenth of them of a listed type), then the enabled
// states; the listing alone, and the states from a listing held in memory.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "korv_os.h"
#include "tpv_files.h"

namespace {

const std::filesystem::path& folder() {
  static const std::filesystem::path dir = [] {
    const std::filesystem::path d = std::filesystem::temp_directory_path() / "korv_tpv_bench_50000";
    if (!std::filesystem::exists(d / "f49999.tmp")) {
      std::filesystem::create_directories(d);
      const char* listed[] = {"pcr", "dat", "prf", "out", "sum"};
      for (int i = 0; i < 50000; ++i) {
        const std::string ext = i % 10 == 0 ? listed[(i / 10) % 5] : "tmp";
        std::ofstream((d / ("f" + std::to_string(i) + "." + ext)).string());
      }
    }
    return d;
  }();
  return dir;
}

void BM_ListingAndStates(benchmark::State& state) {
  const std::string dir = folder().string();
  for (auto _ : state) {
    const std::vector<bool> on = tpv::File_Type_States(korv::os::list_directory(dir, "*", true));
    benchmark::DoNotOptimize(on);
  }
  state.SetItemsProcessed(state.iterations() * 50000);
}
BENCHMARK(BM_ListingAndStates)->Unit(benchmark::kMillisecond);

void BM_StatesOfAListing(benchmark::State& state) {
  const std::vector<korv::os::DirEntry> listing = korv::os::list_directory(folder().string(), "*", true);
  for (auto _ : state) {
    const std::vector<bool> on = tpv::File_Type_States(listing);
    benchmark::DoNotOptimize(on);
  }
  state.SetItemsProcessed(state.iterations() * static_cast<long>(listing.size()));
}
BENCHMARK(BM_StatesOfAListing)->Unit(benchmark::kMillisecond);

}  // namespace
