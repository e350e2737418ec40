// Fuzz target of gintegrax's job file (.red): Read_Red_File on top of a
// fresh job, then the text written back for it.  The reader may refuse the
// file; every number it takes must be finite.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <fstream>
#include <string>

#include "gintegrax_job.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 20000) return 0;
  {
    std::ofstream f("fuzz.red", std::ios::binary);
    f.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  gintegrax::Reduction_Job job;
  gintegrax::Reset_Job(job);
  job.job_file_name = "fuzz.red";
  job.code = gintegrax::Code_Of(job.job_file_name);
  std::string why;
  if (!gintegrax::Read_Red_File(why, job)) return 0;
  // every number the job took is finite
  auto finite = [](const float* v, size_t n) {
    for (size_t i = 0; i < n; ++i)
      if (!std::isfinite(v[i])) __builtin_trap();
  };
  finite(job.cell_lengths.data(), 3);
  finite(job.cell_angles.data(), 3);
  finite(job.transformation.data(), 9);
  finite(job.twin_transformation.data(), 9);
  finite(job.ub_matrix.data(), 9);
  finite(job.propagation_vector.data(), 3);
  for (const auto& m : job.domain_matrices) finite(m.data(), 9);
  for (const float v : {job.wavelength, job.scale, job.epsilon, job.warning_value}) finite(&v, 1);
  gintegrax::Saved_Red_File_Text(job);
  gintegrax::Red_File_Text(job);
  return 0;
}
