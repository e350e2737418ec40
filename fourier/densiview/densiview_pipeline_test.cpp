// The front end's whole path without its window: the edited job written as
// a control file, fourier run on it in process, its binary map loaded and
// cut.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "densiview_binary.h"
#include "densiview_input.h"
#include "densiview_map_files.h"
#include "fourier_driver.h"
#include "fourier_job.h"
#include "korv_string_utilities.h"

namespace densiview_pipeline_test {

using namespace densiview;

// NaCl, F m -3 m, point scatterers Na (11 electrons) at 0,0,0 and Cl (17)
// at 1/2,1/2,1/2: F = 4 (11 + 17) for h, k, l all even, 4 (11 - 17) for all
// odd (International Tables A, group 225: the face-centring condition).
void Write_NaCl_Reflections(const std::string& file) {
  std::ofstream out(file);
  out << "NaCl point atoms\nCell 5.64 5.64 5.64 90 90 90\n   h   k   l    Fo    Fc  Phase\n";
  for (int h = 0; h <= 8; ++h)
    for (int k = 0; k <= h; ++k)
      for (int l = 0; l <= k; ++l) {
        const bool even = h % 2 == 0 && k % 2 == 0 && l % 2 == 0, odd = h % 2 && k % 2 && l % 2;
        if (h + k + l == 0 || !(even || odd)) continue;
        const int f = even ? 112 : 24;
        out << h << " " << k << " " << l << " " << f << " " << f << (even ? " 0\n" : " 180\n");
      }
}

TEST(DensiviewPipeline, EditedJobRunsAndItsMapShowsTheAtoms) {
  const std::filesystem::path dir = std::filesystem::temp_directory_path() / "pipeline";
  std::filesystem::create_directories(dir);
  Write_NaCl_Reflections((dir / "nacl.fou").string());
  Edit_Job job;
  job.title = "NaCl point atoms";
  job.cell = {{5.64f, 5.64f, 5.64f, 90, 90, 90}};
  job.spg_symbol = "F m -3 m";
  korv::Atom_Type& na = fourier::Append_Atom(job.atoms);
  na.label = korv::fixed_text("Na1", 20);
  job.f000 = 112.0f;
  job.grid = {{24, 24, 24}};
  job.reflection_file = (dir / "nacl.fou").string();
  job.columns = {{1, 2, 3, 4, 5, 0, 6, 0, 0}};
  job.n_peaks = 2;
  const std::string inp = (dir / "nacl.inp").string();
  std::string why;
  ASSERT_TRUE(Write_Fourier_Input(job, inp, why)) << why;

  fourier::Fourier_Job run;
  ASSERT_EQ(fourier::Run_Fourier({inp}, run), 0);
  Map_Data m;
  Map_View v;
  Edit_Job loaded;
  ASSERT_TRUE(Read_Binary_Map(Binary_Name(inp), m, v, loaded, why)) << why;
  EXPECT_EQ(m.Ngrid, (korv::Vec3i{{32, 32, 32}}));  // rounded up to a power of two
  EXPECT_EQ(loaded.f000, 112.0f);
  EXPECT_EQ(korv::trimmed(m.Title), "nacl point atoms");  // as the console program wrote it
  // The two highest densities: Cl (17 electrons) at the body centre above Na (11) at the origin.
  const float na_peak = m.Rho(1, 1, 1), cl_peak = m.Rho(17, 17, 17);
  EXPECT_GT(cl_peak, na_peak);
  EXPECT_NEAR(m.Rho_Max, cl_peak, 1e-4f * std::abs(cl_peak));
  // Every other grid point lies below both (the images of the two sites under
  // the face centring are the points with all indices at 0 or 16 from them).
  const auto on_site = [](int i, int j, int k) {
    const int a = (i - 1) % 16, b = (j - 1) % 16, c = (k - 1) % 16;
    return a == 0 && b == 0 && c == 0;
  };
  for (int k = 1; k <= 32; ++k)
    for (int j = 1; j <= 32; ++j)
      for (int i = 1; i <= 32; ++i) {
        if (on_site(i, j, k)) continue;
        ASSERT_LT(m.Rho(i, j, k), na_peak) << i << " " << j << " " << k;
      }
  // The pointer over the origin of the first section reads the Na peak.
  Build_Section(m, v);
  EXPECT_NEAR(Section_Value_At(v, 0.0f, 0.0f), na_peak, 1e-4f * std::abs(na_peak));
  EXPECT_NEAR(Section_Value_At(v, 1.0f, 1.0f), na_peak, 1e-4f * std::abs(na_peak));
  // Na1 carries the number of the peak on it (Na, 11 electrons, the second); the Cl peak (17, the
  // first) follows as a peak.
  ASSERT_EQ(m.Atoms.natoms, 2);
  EXPECT_EQ(korv::trimmed(m.Atoms.atom(1).label), "Na1");
  EXPECT_EQ(m.Atoms.atom(1).chem_symbol.substr(0, 2), " 2");
  EXPECT_EQ(korv::trimmed(m.Atoms.atom(2).label), "Pk_2");  // numbered on from the one atom
}

}  // namespace densiview_pipeline_test
