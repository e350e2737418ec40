// Lines per second of formatted listing output and of formatted reading, with
// the format texts in a loop as the listing writers use them (parsed once,
// then taken from the cache).
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "korv_io_format.h"

namespace {

using namespace korv::io;

// A typical listing line: a label, five reals, an integer and a general real.
void BM_WriteListingLine(benchmark::State& state) {
  std::vector<std::string> recs;
  recs.reserve(1);
  const char* labels[] = {"C1", "O2", "N3", "Fe4"};
  long n = 0;
  for (auto _ : state) {
    const double x = 0.125 + 1e-5 * static_cast<double>(n % 1000);
    const FmtArg args[] = {labels[n % 4], x, -x, 2.0 * x, 0.5 * x, 1.0 - x, static_cast<int>(n % 97), 1234.5678 * x};
    recs.clear();
    format_records("(1x,a4,3f10.5,2f8.4,i4,g14.6)", args, recs);
    benchmark::DoNotOptimize(recs.data());
    ++n;
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_WriteListingLine);

// The same line through the convenience form that returns a std::string.
void BM_FmtListingLine(benchmark::State& state) {
  long n = 0;
  for (auto _ : state) {
    const double x = 0.125 + 1e-5 * static_cast<double>(n % 1000);
    std::string s = fmt("(1x,a4,3f10.5,2f8.4,i4,g14.6)", "C1", x, -x, 2.0 * x, 0.5 * x, 1.0 - x, 7, 1234.5678 * x);
    benchmark::DoNotOptimize(s.data());
    ++n;
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_FmtListingLine);

// A line of the free-format reader: an integer, a real and a word.
void BM_ReadLineReaderFormat(benchmark::State& state) {
  const std::string line = "  12 3.25 abc";
  int n = 0;
  double x = 0.0;
  std::string word(3, ' ');
  for (auto _ : state) {
    read_fmt(line, "(i4,f5.0,tr1,a3)", n, x, word);
    benchmark::DoNotOptimize(n);
    benchmark::DoNotOptimize(x);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ReadLineReaderFormat);

void BM_ReadListReal(benchmark::State& state) {
  double v = 0.0;
  for (auto _ : state) {
    read_list_real("  -1.2345e-3 ", v);
    benchmark::DoNotOptimize(v);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ReadListReal);

}  // namespace
