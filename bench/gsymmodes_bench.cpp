// The table of physically irreducible representations: reading a table of
// the published size (10294 entries, made from the test table's entries
// renumbered, the P321 ones with six operators among them), and writing one
// block.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "gsymmodes_irreps_block.h"
#include "korv_io_units.h"

namespace {

std::string full_table_dir() {
  static const std::string dir = [] {
    const std::filesystem::path d = std::filesystem::temp_directory_path() / "gsymmodes_bench_table";
    std::filesystem::create_directories(d);
    std::ifstream in(std::string(GSYMMODES_TESTDATA) + "/PIR_data.txt");
    std::vector<std::string> lines;
    for (std::string l; std::getline(in, l);) lines.push_back(l);
    // Entries of the test table: a header line (starting with blanks and a
    // number) and the lines up to the next header.
    std::vector<std::vector<std::string>> entries;
    for (size_t i = 3; i < lines.size(); ++i) {
      if (lines[i].rfind("    ", 0) == 0 || lines[i].rfind("   ", 0) == 0) entries.push_back({});
      entries.back().push_back(lines[i]);
    }
    std::ofstream out(d / "PIR_data.txt");
    out << "header\nheader\nheader\n";
    for (int n = 1; n <= gsymmodes::PIR_Capacity; ++n) {
      const auto& e = entries[static_cast<size_t>(n - 1) % entries.size()];
      std::istringstream h(e[0]);
      int old = 0;
      h >> old;
      std::string rest;
      std::getline(h, rest);
      out << n << rest << '\n';
      for (size_t i = 1; i < e.size(); ++i) out << e[i] << '\n';
    }
    return d.string() + "/";
  }();
  return dir;
}

void BM_Read_PIR_Table_10294(benchmark::State& state) {
  const std::string dir = full_table_dir();
  for (auto _ : state) {
    // The made-up table repeats symbols out of group order: only the
    // reading is timed, not the range check.
    gsymmodes::Read_PIR_Table(dir);
    benchmark::DoNotOptimize(gsymmodes::PIR_Table.mat_pool.size());
  }
  state.counters["codes"] = static_cast<double>(gsymmodes::PIR_Table.mat_pool.size());
}
BENCHMARK(BM_Read_PIR_Table_10294)->Unit(benchmark::kMillisecond);

void BM_Irreps_Block_P321(benchmark::State& state) {
  bool loaded = false, written = false;
  for (auto _ : state) {
    korv::io::open_unit_memory(3);
    gsymmodes::Write_Irreps_Block(3, std::string(GSYMMODES_TESTDATA) + "/", "P 3 2 1", {{0, 0, 0}}, loaded, written);
    korv::io::close_unit(3);
    if (!written) state.SkipWithError("no block");
  }
}
BENCHMARK(BM_Irreps_Block_P321)->Unit(benchmark::kMicrosecond);

}  // namespace
