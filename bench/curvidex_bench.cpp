// curvidex-2006's data layer: the store's sort, the conversions of every
// loaded profile and the profile-file reader on a large file.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <fstream>
#include <string>

#include <filesystem>

#include "curvidex_numor_import.h"
#include "curvidex_preferences.h"
#include "curvidex_profile_store.h"
#include "curvidex_xspace.h"
#include "refine_prf_reader.h"

namespace {

using namespace curvidex;

// Times sorting and axis conversion of the global profile store, reading one large profile file,
// and importing many compressed files into the store. The sort and the conversion fill the store
// once, before timing, and leave it in a state the next iteration can use again. The reader and
// the import make their input files first and delete them at the end.
void fill_store(int nprof, int npts) {
  Clear_All_Profiles();
  for (int k = 1; k <= nprof; ++k) {
    Diffraction_Pattern& p = Profile_Store.pattern(k);
    p = Diffraction_Pattern{};
    korv::set_text(p.scattering_variable, "2theta");
    p.npts = npts;
    p.x = korv::Array1<float>(npts);
    p.y = korv::Array1<float>(npts, 1.0f);
    // X runs from 5.01 to 55 for 5000 points and to 105 for 10000. It stays below 180 degrees,
    // where sin(theta) still rises with 2theta, so Q keeps the order of the points.
    for (int i = 1; i <= npts; ++i) p.x(i) = 5.0f + 0.01f * static_cast<float>(i);
    p.alloc_x = p.alloc_y = true;
    // Converting between 2theta and Q needs a wavelength, as Q = 4 pi sin(theta) / lambda.
    p.conv(1) = 1.5406f;
    Clear_Profile_Record(Profile_Store.profile(k));
  }
  Profile_Store.nperfiles = nprof;
}

// 2000 profiles of 5000 points sorted from reversed keys.
void BM_SortReversed(benchmark::State& state) {
  fill_store(2000, 5000);
  korv::Array1<float> keys(2000);
  for (auto _ : state) {
    // Keys are rewritten within the timed part. The store is not refilled: fresh reversed keys ask
    // for a full reversal of whatever order the last pass left.
    for (int k = 1; k <= 2000; ++k) keys(k) = static_cast<float>(2001 - k);
    Sort_Profiles(1, keys);
    benchmark::DoNotOptimize(keys(1));
  }
}
BENCHMARK(BM_SortReversed)->Unit(benchmark::kMillisecond);

// Every profile 2theta -> Q -> 2theta: 2000 profiles of 10000 points.
void BM_ConvertAllThereAndBack(benchmark::State& state) {
  fill_store(2000, 10000);
  for (auto _ : state) {
    // Each pass ends in 2theta again, so the next one starts from the same axis.
    Set_XSpace_Titles("2theta");
    bool failed = false;
    std::string msg(500, ' ');
    Convert_XSpace("q-space", failed, msg);
    Convert_XSpace("2theta", failed, msg);
    benchmark::DoNotOptimize(Profile_Store.pattern(1).x(1));
  }
}
BENCHMARK(BM_ConvertAllThereAndBack)->Unit(benchmark::kMillisecond);

// A profile file of 70000 points and 20000 reflections.
void BM_ReadLargePrf(benchmark::State& state) {
  const std::string name = "curvidex_bench_large.prf";
  {
    // The inner block closes and flushes the stream before the reader opens the file.
    std::ofstream f(name);
    // The counts 70000 and 20000 here must match the two loops below.
    f << "Large\n  1  70000     1.54056     1.54439     0.00000     0.00000     0.00000    0\n 20000 0 0\n";
    f << " 2Theta\tYobs\tYcal\tYobs-Ycal\tBackg\tPosr\t(hkl)\tK\n";
    char line[160];
    for (int i = 0; i < 70000; ++i) {
      std::snprintf(line, sizeof line, "%12.4f\t%8.2f\t%8.2f\t%8.2f\t%8.2f\n", 5.0 + 0.002 * i, 100.0 + i % 50,
                    99.0, 1.0, 10.0);
      f << line;
    }
    for (int k = 0; k < 20000; ++k) {
      // Reflection lines keep the four empty intensity columns as blanks between tabs. Positions
      // end at 144.993, within the points' 144.998.
      std::snprintf(line, sizeof line, "%12.4f\t        \t        \t        \t        \t%8d\t(%3d%3d%3d)\t%3d%3d\n",
                    5.0 + 0.007 * k, 0, k % 7, k % 5, k % 3, 0, 1);
      f << line;
    }
  }
  korv::Diffraction_Pattern p;
  refine::Profile_Info_Type q;
  for (auto _ : state) {
    // Starts as true, so a reader that returns without clearing it counts as failed.
    bool failed = true;
    std::string msg(256, ' ');
    refine::Read_PRF_File(name, p, q, failed, msg);
    if (failed) state.SkipWithError("the file did not read");
    benchmark::DoNotOptimize(q.nref);
  }
  std::remove(name.c_str());
}
BENCHMARK(BM_ReadLargePrf)->Unit(benchmark::kMillisecond);

// 500 compressed PX9 numors imported: each copied, unpacked by the
// compression program ("gzip -dc"), read and stored.
void BM_Import500CompressedNumors(benchmark::State& state) {
  namespace fs = std::filesystem;
  const fs::path dir = fs::absolute("curvidex_bench_numors");
  // Clears what an interrupted run left; copy_file below throws if its target exists.
  fs::remove_all(dir);
  fs::create_directories(dir / "data" / "px9");
  fs::create_directories(dir / "tmp");
  std::vector<std::string> names;
  for (int i = 1; i <= 500; ++i) {
    // Names run from number 9001 to 9500, while the content is the same source file every time.
    const std::string n = Numor_File_Name(9000 + i, true);
    fs::copy_file(std::string(CURVIDEX_NUMORS) + "/px9_009000.num.Z", dir / "data" / "px9" / n);
    names.push_back(n);
  }
  korv::Temp_Directory = (dir / "tmp").string() + "/";
  korv::set_text(Plot_Preferences.Compression_Program, "gzip -dc");
  for (auto _ : state) {
    Import_Numor_Files((dir / "data" / "px9").string(), names, "PX9", false);
    if (Profile_Store.nperfiles != 500) state.SkipWithError("not every numor was stored");
  }
  fs::remove_all(dir);
}
BENCHMARK(BM_Import500CompressedNumors)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
