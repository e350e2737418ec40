// Reading a profile-intensity file of 70,000 points with 100 contributing
// reflections each (7,000,000 contributions, about 85 MB).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "korv_string_utilities.h"
#include "korv_text.h"
#include "refine_control_file_spr.h"
#include "refine_dimensions.h"
#include "refine_job_model.h"

namespace {

constexpr int points = 70000;
constexpr int contributions = 100;

struct Setup {
  std::filesystem::path file;
  Setup() {
    file = std::filesystem::temp_directory_path() / "refine_control_file_spr_bench.spr";
    std::ofstream out(file);
    // The second number is 70,100 and bounds the reflection numbers used below: the last point
    // reaches 70,000 + 99 = 70,099.
    out << "! Npoi  Neff x-unit\n" << points << " " << points + contributions << " 2theta\n! points\n! contributions\n";
    char b[160];
    for (int i = 1; i <= points; ++i) {
      // A window of 100 consecutive reflections that moves on by one with the point: point 1 has 1
      // to 100, point 2 has 2 to 101. Both ends are inclusive, hence the - 1.
      const int n1 = i, n2 = i + contributions - 1;
      std::snprintf(b, sizeof b, "%5d%5d%6d%6d%12.4f%12.4f%12.4f%12.4f%10.4f\n", i, 0, n1, n2, 1000.0 + i % 97,
                    30.0 + i % 13, 990.0, 100.0, 5.0 + 0.002 * i);
      out << b;
      // Eight values a line behind 24 blanks, so 100 contributions take 12 full lines and one of
      // four.
      for (int done = 0; done < contributions; done += 8) {
        std::string line(24, ' ');
        for (int f = 0; f < 8 && done + f < contributions; ++f) {
          std::snprintf(b, sizeof b, "%12.4f", 0.001 * ((i + done + f) % 5000));
          line += b;
        }
        out << line << '\n';
      }
    }
  }
  // The object is static, so the large file is deleted at program exit, after the benchmark has
  // run.
  ~Setup() { std::filesystem::remove(file); }
};

const Setup& setup() {
  static const Setup s;
  return s;
}

void BM_ReadSpr70000Points100Contributions(benchmark::State& state) {
  const Setup& s = setup();
  refine::Create_Job_Model(refine::Job, 1, 1, 1);
  // Room for the highest reflection number in the file.
  refine::Run_Dimensions.MaxREFLX = points + contributions;
  korv::set_text(refine::Job.Patterns(1).Pcr.Spr_File_Name, s.file.string());
  for (auto _ : state) {
    // The count and the error code are cleared before each read, so that no iteration starts from
    // what the previous one left.
    refine::Job.Options.Num_Ref = 0;
    korv::FindFMT_Error_Code = 0;
    refine::Read_SPR_File(1);
    if (korv::FindFMT_Error_Code != 0 || refine::Job.Spr.Spr_Points != points) state.SkipWithError("read failed");
    benchmark::DoNotOptimize(refine::Job.Spr.jLPC_x_Omega.data());
  }
  state.counters["contributions"] = static_cast<double>(refine::Job.Spr.jLPC_x_Omega.size());
}
// The number of iterations is fixed because a single one already reads 7,000,000 values.
BENCHMARK(BM_ReadSpr70000Points100Contributions)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
