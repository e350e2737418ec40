// Reading 70 000-point patterns: free format (Ins 0), x, y, sigma lines
// (Ins 10), a GSAS STD bank (Ins 12), XRDML with one line of counts, and an
// XRDML file whose counts line holds 600 000 characters, and a UDF file
// (8 counts a line).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

#include "korv_text.h"
#include "refine_data_input.h"
#include "refine_dimensions.h"
#include "refine_job_model.h"
#include "refine_run_arrays.h"
#include "refine_shell_state.h"

namespace {

constexpr int N = 70000;

// Model and arrays are created once and shared by the benchmarks; only the format number and the
// file extension change from call to call. The limit of 100,000 points covers the longest case,
// 85,715 counts.
void set_up(int ins, const char* ext) {
  static bool ready = false;
  if (!ready) {
    refine::Run_Dimensions = refine::Run_Dimensions_Type{};
    refine::Run_Dimensions.NPATT = 1;
    refine::Run_Dimensions.MaxPOINT = 100000;
    refine::Run_Dimensions.MaxREFLX = 2;
    refine::Run_Dimensions.MaxPARAM = 2;
    refine::Run_Dimensions.MaxOVERL = 2;
    refine::Create_Job_Model(refine::Job, 1, 1, 1);
    refine::Allocate_Run_Arrays(refine::Job);
    refine::Message_Sink = [](std::string_view) {};
    ready = true;
  }
  refine::Job.Patterns(1).Ins = ins;
  korv::set_text(refine::Job.Patterns(1).Data_File_Ext, ext);
}

std::string free_format() {
  // Start, step and end imply (79.999 - 10) / 0.001 + 1 = 70,000 points, so this line has to
  // change together with N.
  std::string s = "10.0 0.001 79.999\n";
  char b[32];
  for (int i = 0; i < N; ++i) {
    std::snprintf(b, sizeof b, "%d%s", 1000 + i % 5000, (i + 1) % 10 ? " " : "\n");
    s += b;
  }
  return s;
}

std::string xy_sigma() {
  // Six filler lines stand in front of the data, which begin on the seventh.
  std::string s = "c\nc\nc\nc\nc\nc\n";
  char b[64];
  for (int i = 0; i < N; ++i) {
    std::snprintf(b, sizeof b, "%.4f %d %.3f\n", 10.0 + 0.001 * i, 1000 + i % 5000, 31.6);
    s += b;
  }
  return s;
}

std::string gsas() {
  // The bank line announces 70,000 points in 7,000 records, that is ten a record. Start and step
  // are in hundredths of a degree: 1000 and 0.1 mean 10 and 0.001 degrees.
  std::string s = "title\nBANK 1 70000 7000 CONST 1000 0.1 0 0 STD\n";
  char b[16];
  for (int i = 0; i < N; ++i) {
    // Two columns for the first number and six for the count, so ten pairs fill a record of 80
    // columns.
    std::snprintf(b, sizeof b, "%2d%6d", 1, 1000 + i % 5000);
    s += b;
    if ((i + 1) % 10 == 0) s += "\n";
  }
  return s;
}

std::string xrdml(int n, int width) {
  std::string s =
      "<xrdMeasurement>\n<positions axis=\"2Theta\" unit=\"deg\">\n<startPosition>10</startPosition>\n"
      "<endPosition>80</endPosition>\n</positions>\n<intensities unit=\"counts\">";
  char b[32];
  for (int i = 0; i < n; ++i) {
    // The blank goes before each count except the first, so the line has no blank at either end.
    // The width pads with zeros: 1000 is written 001000 for width 6 and stays 1000 for width 4.
    std::snprintf(b, sizeof b, "%s%0*d", i ? " " : "", width, 1000 + i % 5000);
    s += b;
  }
  return s + "</intensities>\n</xrdMeasurement>\n";
}

// 10.000 to 79.999 degrees in steps of 0.001: 70 000 counts.
std::string udf() {
  std::string s = "SampleIdent,bench ,/\nDataAngleRange,  10.0000,  79.9990,/\nScanStepSize,    0.001,/\nRawScan\n";
  char b[16];
  for (int i = 1; i <= N; ++i) {
    std::snprintf(b, sizeof b, "%8d", 1000 + i % 5000);
    s += b;
    // The last count is tested first: 70,000 is divisible by 8, so it would otherwise end in a
    // comma instead of the slash that closes the list.
    s += i == N ? "/\n" : (i % 8 == 0 ? ",\n" : ",");
  }
  return s;
}

// The caller has built the text as an argument before this function starts, so only the reading is
// timed.
void read(benchmark::State& state, const std::string& text, int ins, const char* ext) {
  set_up(ins, ext);
  for (auto _ : state) {
    refine::Read_Intensity_Text(1, text, "bench");
    benchmark::DoNotOptimize(refine::Job.Patterns(1).Ymax);
  }
  state.SetBytesProcessed(static_cast<long long>(state.iterations()) * static_cast<long long>(text.size()));
  // Shows how many points the last read kept, to be compared with 70,000, or 85,715 for the long
  // line.
  state.counters["points"] = refine::Job.Patterns(1).NPTS;
}

void BM_FreeFormat(benchmark::State& s) { read(s, free_format(), 0, ".dat"); }
void BM_XySigma(benchmark::State& s) { read(s, xy_sigma(), 10, ".dat"); }
void BM_GsasStd(benchmark::State& s) { read(s, gsas(), 12, ".gsa"); }
void BM_Xrdml(benchmark::State& s) { read(s, xrdml(N, 4), 13, ".xrdml"); }
// 85 715 values of 6 digits and a blank: a line of 600 000 characters.
void BM_XrdmlLongLine(benchmark::State& s) { read(s, xrdml(85715, 6), 13, ".xrdml"); }

// The same format number as for XRDML; the extension is what tells the two apart.
void BM_Udf(benchmark::State& s) { read(s, udf(), 13, ".udf"); }

BENCHMARK(BM_FreeFormat)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_XySigma)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GsasStd)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Xrdml)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_XrdmlLongLine)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Udf)->Unit(benchmark::kMillisecond);

}  // namespace
