// Listings written line by line on a unit: a file written anew (through a
// temporary file renamed at the close) against the same lines appended in
// place, and a whole text through write_file_replacing.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <filesystem>
#include <string>

#include "korv_io_replace.h"
#include "korv_io_units.h"

namespace {

namespace fs = std::filesystem;

const std::string line = "  12   3   4   1   124.512   118.207    6.305   0.010  1.234  10.123  0.0123";

// The process number keeps two benchmarks running at once from writing to the same file; the name
// is added as a suffix, such as .out.
fs::path bench_file(const char* name) {
  return fs::temp_directory_path() / (std::string("korv_io_replace_bench_") + std::to_string(::getpid()) + name);
}

// Opening and closing belong to the timed work, since a file written anew reaches its final name
// only at the close.
void write_listing(benchmark::State& state, korv::io::OpenSpec how) {
  const std::string path = bench_file(".out").string();
  const int lines = static_cast<int>(state.range(0));
  for (auto _ : state) {
    if (korv::io::open_unit(41, path, how) != korv::io::io_ok) {
      state.SkipWithError("cannot open the listing");
      return;
    }
    for (int i = 0; i < lines; ++i) korv::io::write_line(41, line);
    // The result of the close is checked because the rename happens there: lines written without
    // error may still not arrive under the path.
    if (korv::io::close_unit(41) != korv::io::io_ok) {
      state.SkipWithError("cannot close the listing");
      return;
    }
    // Appending would otherwise make the file grow with each pass. Emptying it, inside the timing,
    // lets every pass start from length 0.
    if (how.position == korv::io::FilePosition::Append) fs::resize_file(path, 0);
  }
  // The added 1 counts the line end, which is not part of the constant.
  state.SetBytesProcessed(state.iterations() * lines * static_cast<int64_t>(line.size() + 1));
  fs::remove(path);
}

void BM_ListingWrittenAnew(benchmark::State& state) {
  write_listing(state, {korv::io::FileStatus::Replace, korv::io::FileAction::Write});
}
BENCHMARK(BM_ListingWrittenAnew)->Arg(100)->Arg(100000);

void BM_ListingAppendedInPlace(benchmark::State& state) {
  write_listing(state, {korv::io::FileStatus::Unknown, korv::io::FileAction::Write, korv::io::FilePosition::Append});
}
BENCHMARK(BM_ListingAppendedInPlace)->Arg(100)->Arg(100000);

void BM_WriteFileReplacing(benchmark::State& state) {
  const std::string path = bench_file(".pcr").string();
  std::string text;
  // The text is joined before the loop, so only the writing is timed; its bytes equal those
  // counted for a listing of as many lines.
  for (int i = 0; i < state.range(0); ++i) text += line + "\n";
  std::string reason;
  for (auto _ : state)
    if (!korv::io::write_file_replacing(path, text, reason)) {
      state.SkipWithError(reason.c_str());
      return;
    }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(text.size()));
  fs::remove(path);
}
BENCHMARK(BM_WriteFileReplacing)->Arg(100)->Arg(100000);

}  // namespace
