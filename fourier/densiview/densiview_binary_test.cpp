// Loading a binary map written by fourier into the map model.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "densiview_binary.h"
#include "fourier_binary.h"
#include "fourier_job.h"
#include "korv_crystallographic_symmetry.h"
#include "korv_string_utilities.h"

namespace densiview_binary_test {

using namespace densiview;

// The name is fixed and the directory is shared, so two tests using the same name would overwrite
// each other's file; each test below picks its own names.
std::string Temp(const std::string& name) { return (std::filesystem::temp_directory_path() / name).string(); }

// A small monoclinic job, Rho = i + 10 j + 100 k, with two peaks.
void Write_Map(const std::string& file, int peaks) {
  fourier::Fourier_Job job;
  fourier::Init_Fourier_Job(job);
  job.title = korv::fixed_text("Test map", 80);
  korv::set_crystal_cell(korv::Vec3f{{6.0f, 5.0f, 8.0f}}, korv::Vec3f{{90.0f, 110.0f, 90.0f}}, job.cell);
  korv::Set_SpaceGroup("P 1 21/c 1", job.spg);
  korv::Atom_Type& a = fourier::Append_Atom(job.atoms);
  a.label = korv::fixed_text("Fe1", 20);
  a.x = korv::Vec3f{{0.1f, 0.2f, 0.3f}};
  job.grid = {{4, 3, 2}};
  job.rho = korv::Array3<float>(4, 3, 2);
  // The value spells out its indices: Rho(3, 2, 1) = 3 + 20 + 100 = 123. No two grid points share
  // a value, so swapped axes or a shifted start show up in the checks.
  for (int k = 1; k <= 2; ++k)
    for (int j = 1; j <= 3; ++j)
      for (int i = 1; i <= 4; ++i) job.rho(i, j, k) = static_cast<float>(i + 10 * j + 100 * k);
  job.map_lim = {{0, 1, 0, 1, 0, 1}};
  job.steps = {{0.25f, 1.0f / 3, 0.5f}};
  job.rho_min = -5.0f;  // as a file may say; the display map's extremes replace it
  job.rho_max = 500.0f;
  job.rho_ave = 150.0f;
  job.rho_sigma = 60.0f;
  job.f000 = 42.0f;
  job.synthesis_type = 3;
  job.reflection_file = "Test.fou";
  job.bin_file = file;
  job.columns = {{1, 2, 3, 4, 5, 0, 6, 0, 0}};
  job.peaks_found = peaks;
  // At least one column is allocated, so the array is never empty even when peaks is 0.
  job.peaks = korv::Array2<float>(5, std::max(peaks, 1));
  for (int p = 1; p <= peaks; ++p) {
    job.peaks(1, p) = 0.5f;
    // Two peaks land at (0.5, 0.25, 0) and (0.5, 0.5, 0), with heights 299 and 298.
    job.peaks(2, p) = 0.25f * p;
    job.peaks(3, p) = 0.0f;
    job.peaks(4, p) = 1.0f;
    job.peaks(5, p) = 300.0f - p;
  }
  fourier::Write_Fourier_Binary(job);
  // A failing ASSERT leaves only this helper; the calling test still goes on to its own load.
  ASSERT_FALSE(job.error);
}

TEST(DensiviewBinary, MapJobAndDisplayMapFromTheFile) {
  const std::string file = Temp("load.bin");
  Write_Map(file, 2);
  Map_Data m;
  Map_View v;
  // Both fields start away from their reset values, so the checks at the end prove that the load
  // reset the view.
  v.View_Dir = 3;
  v.Plane_Mode = true;
  Edit_Job job;
  std::string why;
  ASSERT_TRUE(Read_Binary_Map(file, m, v, job, why)) << why;
  EXPECT_EQ(korv::trimmed(m.Title), "Test map");
  EXPECT_EQ(m.Ngrid, (korv::Vec3i{{4, 3, 2}}));
  EXPECT_EQ(m.Rho(3, 2, 1), 123.0f);
  // The grid has 4 steps along x and 2 along z, so i = 5 wraps to 1 and k = 3 to 1, which gives 1
  // + 20 + 100 = 121.
  EXPECT_EQ(m.Rho_Ext(5, 2, 3), 121.0f);  // x = 1 and z = 1 repeat x = 0 and z = 0
  // The extremes come from the values themselves, 1 + 10 + 100 and 4 + 30 + 200, and not from the
  // -5 and 500 in the file; sigma stays the file's 60.
  EXPECT_EQ(m.Rho_Min, 111.0f);
  EXPECT_EQ(m.Rho_Max, 234.0f);
  EXPECT_EQ(m.Rho_Sigma, 60.0f);
  EXPECT_TRUE(m.Oblique(3));
  EXPECT_FALSE(m.Oblique(1));
  // The file's last list: the atom, then the two peaks far from it.
  ASSERT_EQ(m.Atoms.natoms, 3);
  EXPECT_EQ(korv::trimmed(m.Atoms.atom(1).label), "Fe1");
  EXPECT_EQ(m.Atoms.atom(1).chem_symbol.substr(0, 2), "  ");
  // Peaks without an atom are numbered on from the atoms: Pk_(1 + u).
  EXPECT_EQ(korv::trimmed(m.Atoms.atom(2).label), "Pk_2");
  EXPECT_EQ(korv::trimmed(m.Atoms.atom(3).label), "Pk_3");
  EXPECT_EQ(m.Atoms.atom(3).chem_symbol.substr(0, 2), "**");
  EXPECT_EQ(v.View_Dir, 1);
  EXPECT_FALSE(v.Plane_Mode);
  EXPECT_EQ(job.synthesis_type, 3);
  EXPECT_EQ(job.f000, 42.0f);
  EXPECT_EQ(job.reflection_file, "Test.fou");
  EXPECT_EQ(job.n_peaks, 2);
  EXPECT_EQ(job.cell(5), 110.0f);
  EXPECT_EQ(job.columns(7), 6);
  // The peaks join the atoms in the map model only; the job's list keeps the single real atom.
  EXPECT_EQ(job.atoms.natoms, 1);
  EXPECT_EQ(job.grid(1), 4);
}

TEST(DensiviewBinary, AFailedLoadKeepsTheShownMap) {
  const std::string good = Temp("good.bin"), cut = Temp("cut.bin");
  Write_Map(good, 2);
  // Binary mode keeps the byte count exact, which the cuts below rely on.
  std::ifstream in(good, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  const std::string bytes = ss.str();
  Map_Data m;
  Map_View v;
  Edit_Job job;
  std::string why;
  ASSERT_TRUE(Read_Binary_Map(good, m, v, job, why));
  // Sizes in bytes: 4 + 599 * 3 = 1801 for the last section, and 4 * 24 = 96 for the 4 x 3 x 2
  // floats. The cuts are measured back from the end of the file with them.
  const long peaks = 4 + 599 * 3, density = 4 * 24;  // the atom and the two peaks
  struct Cut { long size; const char* message; };
  // Each entry keeps the first size bytes and so stops the reader inside another section. The last
  // one drops a single byte, which is enough to fail the load.
  const Cut cuts[] = {
      {40, "Error reading the binary file...(Title)"},
      {static_cast<long>(bytes.size()) - peaks - density - 8 - 30, "Error reading the binary file...(Grid size of FFT...)"},
      {static_cast<long>(bytes.size()) - peaks - 10, "Error reading the binary file...(Density Map...)"},
      {static_cast<long>(bytes.size()) - 1, "Error reading the binary file...( Peaks data...)"},
  };
  for (const Cut& c : cuts) {
    std::ofstream(cut, std::ios::binary | std::ios::trunc) << bytes.substr(0, static_cast<size_t>(c.size));
    // A reset would turn this into 1, so finding 2 after the failed load shows that the view was
    // left alone.
    v.View_Dir = 2;
    EXPECT_FALSE(Read_Binary_Map(cut, m, v, job, why));
    EXPECT_EQ(why, c.message);
    EXPECT_TRUE(m.error);
    // These values date from the good load before the loop; every failed load must leave them in
    // place.
    EXPECT_EQ(m.Rho(3, 2, 1), 123.0f);
    EXPECT_EQ(m.Atoms.natoms, 3);
    EXPECT_EQ(v.View_Dir, 2);
  }
  EXPECT_FALSE(Read_Binary_Map(Temp("none.bin"), m, v, job, why));
  EXPECT_EQ(why, "Error opening the binary file");
}

// Header and density only: the atoms are the file's own list, and a file
// whose peak section does not read still gives its map.
TEST(DensiviewBinary, WithoutThePeakSection) {
  const std::string good = Temp("nopeaks.bin"), cut = Temp("nopeaks_cut.bin");
  Write_Map(good, 2);
  std::ifstream in(good, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  const std::string bytes = ss.str();
  // The same one-byte cut makes a full read fail in the test above.
  std::ofstream(cut, std::ios::binary | std::ios::trunc) << bytes.substr(0, bytes.size() - 1);
  for (const std::string& file : {good, cut}) {
    SCOPED_TRACE(file);
    // Fresh objects in each pass keep the second file from passing on the first one's data.
    Map_Data m;
    Map_View v;
    Edit_Job job;
    std::string why;
    ASSERT_TRUE(Read_Binary_Map(file, m, v, job, why, false)) << why;
    ASSERT_EQ(m.Atoms.natoms, 1);
    EXPECT_EQ(korv::trimmed(m.Atoms.atom(1).label), "Fe1");
    EXPECT_EQ(m.Rho(3, 2, 1), 123.0f);
  }
}

}  // namespace densiview_binary_test
