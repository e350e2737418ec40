// The listing blocks, the peak file and the binary map file.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "fourier_binary.h"
#include "fourier_data.h"
#include "fourier_listing.h"
#include "fourier_peaks.h"
#include "fourier_synthesis.h"
#include "fourier_test_job.h"

using fourier::Fourier_Job;
using fourier_test::Read_Job;
using fourier_test::Write_File;

namespace fourier_output_test {

std::vector<std::string> Lines_Of(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string l; std::getline(in, l);) out.push_back(l);
  return out;
}

// NaCl: Fm-3m, point atoms Na (11) at 0,0,0 and Cl (17) at 1/2,1/2,1/2:
// F = 4 (11 + 17) for h, k, l all even and 4 (11 - 17) for all odd
// (International Tables Vol. A, reflection conditions of F).
void NaCl(Fourier_Job& job, const std::string& extra) {
  std::string refl = "NaCl\nCell 5.64 5.64 5.64 90 90 90\n   h   k   l    Fo    Fc  Phase\n";
  for (int h = 0; h <= 7; ++h)
    for (int k = 0; k <= h; ++k)
      for (int l = 0; l <= k; ++l) {
        if (h + k + l == 0 || h % 2 != k % 2 || k % 2 != l % 2) continue;
        int f = 4 * (11 + (h % 2 ? -17 : 17));
        refl += std::to_string(h) + " " + std::to_string(k) + " " + std::to_string(l) + " " +
                std::to_string(std::abs(f)) + " " + std::to_string(std::abs(f)) + (f < 0 ? " 180\n" : " 0\n");
      }
  const std::string name = fourier_test::Test_File("nacl.fou");
  Write_File(name, refl);
  Read_Job("titl NaCl\ncell 5.64 5.64 5.64 90 90 90\nspgr F m -3 m\natom Na1 0 0 0\natom Cl1 0.5 0.5 0.5\n"
           "four fobs\nf000 112\nfile fou " + name + "\n" + extra,
           job);
  ASSERT_FALSE(job.error);
  fourier::Read_Fourier_Data(job);
  ASSERT_FALSE(job.error);
  fourier::Calculate_Fourier_Map(job);
  ASSERT_FALSE(job.error);
}

TEST(FourierOutput, FftBlock) {
  Fourier_Job job;
  NaCl(job, "grid 64 64 64\n");
  korv::io::open_unit_memory(30);
  fourier::Write_FFT_Information(30, job);
  std::vector<std::string> l = Lines_Of(korv::io::memory_contents(30));
  korv::io::close_unit(30);
  ASSERT_EQ(l.size(), 16u);
  EXPECT_EQ(l[0], "       Type: Fourier Fo     ");
  EXPECT_EQ(l[2], "       Grid Dimensions:    Nx =   64   Dx =  0.016");
  EXPECT_EQ(l[3], "                           Ny =   64   Dy =  0.016");
  EXPECT_EQ(l[6], "       Reflections used:       39");
  EXPECT_EQ(l[8], "                           H max =    7     H min =    1     ");
  EXPECT_EQ(l[10], "                           L max =    7     L min =    0     ");
  EXPECT_EQ(l[12], "       F000 =    112.000             Scale =      1.000");
  // The mean of the map is F000/V = 112/179.406.
  EXPECT_EQ(l[15].substr(0, 32), "       Average Den:        0.624");
  EXPECT_EQ(fourier::Synthesis_Name(6), "Fourier (A,B)  ");
  EXPECT_EQ(fourier::Synthesis_Name(3), "Differ. (Fo-Fc)");
}

// The grid's size in four columns from column 28 (stars in the listing
// for a size of five digits and more), the step from column 40.
TEST(FourierOutput, FftBlockWritesTheGridInItsFields) {
  Fourier_Job job;
  NaCl(job, "grid 64 64 64\n");
  const struct {
    int n;
    const char* line;
  } cases[] = {{32000, "                           Nz = ****   Dz =  0.000"},
               {1048576, "                           Nz = ****   Dz =  0.000"},
               {7, "                           Nz =    7   Dz =  0.143"}};
  for (const auto& c : cases) {
    job.grid(3) = c.n;
    korv::io::open_unit_memory(30);
    fourier::Write_FFT_Information(30, job);
    std::vector<std::string> l = Lines_Of(korv::io::memory_contents(30));
    korv::io::close_unit(30);
    ASSERT_GT(l.size(), 4u);
    EXPECT_EQ(l[4], c.line) << c.n;
  }
}

TEST(FourierOutput, ShortTitle) {
  const std::string t80(80, 'x');
  EXPECT_EQ(korv::trimmed(fourier::Short_Title(t80)), std::string(72, 'x') + "...");
  const std::string t72(72, 'y');
  EXPECT_EQ(korv::trimmed(fourier::Short_Title(t72)), t72);
}

// A scan asking for more peaks than the map has points sizes its table by
// the points (SCAN 99999999 asked for 2 GB) and finds what the map holds.
TEST(FourierOutput, ScanBeyondTheGridPoints) {
  Fourier_Job job;
  NaCl(job, "scan 99999999\n");
  job.peak_file = "nacl_many.pks";
  fourier::Search_Fourier_Peaks(job);
  ASSERT_FALSE(job.error);
  const long long points = static_cast<long long>(job.grid(1)) * job.grid(2) * job.grid(3);
  EXPECT_LE(job.peaks.extent(2), points);
  EXPECT_GE(job.peaks_found, 2);  // Na and Cl at least
  EXPECT_LE(job.peaks_found, points);
}

// NaCl's peaks: Cl (F-centring image 1/2,0,0 of 1/2,1/2,1/2) above Na at the
// origin, both on sites of 4 of 192 positions (occupancy factor 0.0208).
TEST(FourierOutput, NaClPeakFile) {
  Fourier_Job job;
  NaCl(job, "scan 12\n");
  job.peak_file = "nacl.pks";
  fourier::Search_Fourier_Peaks(job);
  ASSERT_FALSE(job.error);
  ASSERT_GE(job.peaks_found, 12);
  std::ifstream in("nacl.pks");
  std::stringstream ss;
  ss << in.rdbuf();
  std::vector<std::string> l = Lines_Of(ss.str());
  ASSERT_EQ(static_cast<int>(l.size()), 4 + job.peaks_found);
  EXPECT_EQ(l[0], "       Number of Peaks =    12");
  EXPECT_EQ(l[1], " ");
  EXPECT_EQ(l[2], "       Peak    x/a       y/b       z/c      Occ      Density");
  EXPECT_EQ(l[4].substr(0, 51), "       Pk_1    0.5000    0.0000    0.0000    0.0208");
  EXPECT_EQ(l[5].substr(0, 51), "       Pk_2    0.0000    0.0000    0.0000    0.0208");
  EXPECT_EQ(l[8].substr(0, 11), "       Pk_5");
  EXPECT_EQ(l[15].substr(0, 11), "      Pk_12");
  EXPECT_EQ(l[4].size(), 61u);
}

std::string Read_Bytes(const std::string& name) {
  std::ifstream in(name, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// Size 80 + 5 + 297 + SG + 4 + 599 na + 652 + 28 + 56 + 8 + 4N (+ 4 + 599 npk),
// SG = 355 + 12 L + 98 Multip + sum over Wyckoff orbits (44 + 40 P).
TEST(FourierOutput, BinaryMapLayoutAndRoundTrip) {
  Fourier_Job job;
  NaCl(job, "grid 16 16 16\nscan 3\n");
  job.peak_file = "bin.pks";
  fourier::Search_Fourier_Peaks(job);
  ASSERT_EQ(job.peaks_found, 3);
  job.bin_file = "nacl_map.bin";
  fourier::Write_Fourier_Binary(job);
  ASSERT_FALSE(job.error);
  const std::string bytes = Read_Bytes("nacl_map.bin");
  int wyckoff = 0;
  for (int w = 1; w <= job.spg.Wyckoff.Num_Orbit; ++w) wyckoff += 44 + 40 * job.spg.Wyckoff.Orbit(w).Num_Positions;
  const long sg = 355 + 12 * job.spg.Num_Latt + 98 * job.spg.Multiplicity + wyckoff;
  const long n = 16 * 16 * 16;
  // Section 11: Na1 and Cl1 (each on a peak), then the one peak no atom explains.
  const long expected = 80 + 5 + 297 + sg + 4 + 599 * 2 + 652 + 28 + 56 + 8 + 4 * n + 4 + 599 * 3;
  EXPECT_EQ(static_cast<long>(bytes.size()), expected);

  std::istringstream in(bytes);
  fourier::Binary_Map map;
  ASSERT_TRUE(fourier::Read_Binary_Header(in, map)) << map.message;
  ASSERT_TRUE(fourier::Read_Binary_Density(in, map));
  ASSERT_TRUE(fourier::Read_Binary_Peaks(in, map));
  EXPECT_EQ(korv::trimmed(map.title), "nacl");  // the control file's title, lower-cased
  EXPECT_EQ(map.version, "04.06");
  EXPECT_EQ(map.cell, job.cell);
  EXPECT_EQ(map.spg.Multiplicity, 192);
  EXPECT_EQ(map.atoms.natoms, 2);
  EXPECT_EQ(korv::trimmed(map.bin_file), "nacl_map.bin");
  EXPECT_EQ(map.grid(1), 16);
  EXPECT_EQ(map.npeaks, 3);
  EXPECT_FLOAT_EQ(map.f000, 112.0f);
  EXPECT_FLOAT_EQ(map.rho_ave, job.rho_ave);
  EXPECT_TRUE(map.rho == job.rho);
  // The heaviest peak is Cl (17 electrons) at 1/2 1/2 1/2, the next Na (11) at the origin: the atoms
  // carry those numbers, and the third peak follows them.
  ASSERT_EQ(map.peaks.natoms, 3);
  const std::string merged[3][2] = {{"Na1", " 2"}, {"Cl1", " 1"}, {"Pk_3", "**"}};
  for (int i = 1; i <= 3; ++i) {
    EXPECT_EQ(korv::trimmed(map.peaks.atom(i).label), merged[i - 1][0]) << i;
    EXPECT_EQ(map.peaks.atom(i).chem_symbol.substr(0, 2), merged[i - 1][1]) << i;
  }

  // Cut at each section boundary: that section's message.
  const long atoms_end = 80 + 5 + 297 + sg + 4 + 599 * 2;
  struct Cut {
    long size;
    const char* message;
  };
  const Cut cuts[] = {
      {40, "Error reading the binary file...(Title)"},
      {82, "Version of Fourier-Densiview NOT FOUND in the binary file"},
      {85 + 100, "Error reading the binary file...(Cell...)"},
      {85 + 297 + 10, "Error reading the binary file...(Symmetry...)"},
      {atoms_end - 10, "Error reading the binary file...(Number of Atoms ...)"},
      {atoms_end + 600, "Error reading the binary file...(Files...)"},
      {atoms_end + 652 + 20, "Error reading the binary file...(Variables...)"},
      {atoms_end + 652 + 28 + 50, "Error reading the binary file...(Grid size of FFT...)"},
      {atoms_end + 652 + 28 + 56 + 8 + 4 * n - 1, "Error reading the binary file...(Density Map...)"},
      {expected - 1, "Error reading the binary file...( Peaks data...)"},
  };
  for (const Cut& c : cuts) {
    SCOPED_TRACE(c.message);
    std::istringstream cut(bytes.substr(0, static_cast<size_t>(c.size)));
    fourier::Binary_Map m;
    bool ok = fourier::Read_Binary_Header(cut, m) && fourier::Read_Binary_Density(cut, m) &&
              fourier::Read_Binary_Peaks(cut, m);
    EXPECT_FALSE(ok);
    EXPECT_TRUE(m.error);
    EXPECT_EQ(m.message, c.message);
  }
}

// A grid larger than the bytes left is refused before anything is allocated.
TEST(FourierOutput, DensityCountBeyondTheFileIsRefused) {
  Fourier_Job job;
  NaCl(job, "grid 8 8 8\n");
  job.bin_file = "small.bin";
  fourier::Write_Fourier_Binary(job);
  std::istringstream in(Read_Bytes("small.bin"));
  fourier::Binary_Map map;
  ASSERT_TRUE(fourier::Read_Binary_Header(in, map));
  map.grid = korv::Vec3i{{100000, 100000, 100000}};
  EXPECT_FALSE(fourier::Read_Binary_Density(in, map));
  EXPECT_TRUE(map.rho.empty());
  EXPECT_EQ(map.message, "Error reading the binary file...(Density Map...)");
}

TEST(FourierOutput, ListingSections) {
  Fourier_Job job;
  NaCl(job, "scan 2\nlist atom\nlist dist 0.5 3.0\nfour fobs sflist\n");
  job.peak_file = "sections.pks";
  fourier::Search_Fourier_Peaks(job);
  korv::io::open_unit_memory(31);
  fourier::Write_Fourier_Listing(31, job);
  const std::string text = korv::io::memory_contents(31);
  korv::io::close_unit(31);
  for (const char* section :
       {" !----     Files Information", " !----     Cell parameters Information", " !----     Space Group Information",
        " !----     FFT Information", " !----     Atoms Information", " !----     Scan Peaks Information",
        " !----     Atoms List in the Unit Cell", " !----     Structure factors list in the reflections file",
        " !----     List of Distance/Angles (Atoms - Peaks)"})
    EXPECT_NE(text.find(std::string(section) + "\n !----  nacl\n"), std::string::npos) << section;
  EXPECT_NE(text.find("        H   K   L     Obs-SFactor   Calc-SFactor      Phase    2sinTheta/Lambda\n"
                      "        1   1   1         24.00000      24.00000       180.000         0.15355\n"),
            std::string::npos);
  EXPECT_NE(text.find("         Peaks Data:  sections.pks\n"), std::string::npos);

  // Without atoms: no atom sections even with list atom.
  Fourier_Job bare;
  Write_File("bare.fou", "1 1 1 24 24 180\n");
  Read_Job("cell 5.64 5.64 5.64 90 90 90\nspgr F m -3 m\nfour fobs\nlist atom\nfile fou bare.fou\n", bare);
  fourier::Read_Fourier_Data(bare);
  fourier::Calculate_Fourier_Map(bare);
  korv::io::open_unit_memory(31);
  fourier::Write_Fourier_Listing(31, bare);
  const std::string b = korv::io::memory_contents(31);
  korv::io::close_unit(31);
  EXPECT_EQ(b.find("Atoms Information"), std::string::npos);
  EXPECT_EQ(b.find("Atoms List in the Unit Cell"), std::string::npos);
}

}  // namespace fourier_output_test

namespace fourier_patterson_test {

// Patterson symmetry of each group as International Tables Vol. A gives it
// with the group: general multiplicity and lattice translations.
TEST(FourierPatterson, GroupIsTheLaueClassWithTheLattice) {
  struct Case {
    const char* crystal;
    const char* patterson;  // the same operators, by the table's symbol
  } cases[] = {{"P n m a", "P m m m"},   {"P 21 21 21", "P m m m"}, {"C 1 2/c 1", "C 1 2/m 1"},
               {"P 31", "P -3"},          {"R -3 c", "R -3 m"},       {"I a -3 d", "I m -3 m"},
               {"F d -3 m", "F m -3 m"}, {"P -1", "P -1"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.crystal);
    korv::Space_Group_Type g, p, want;
    korv::Set_SpaceGroup(c.crystal, g);
    ASSERT_FALSE(korv::Symm_Error_Flag);
    korv::Set_SpaceGroup(c.patterson, want);
    ASSERT_FALSE(korv::Symm_Error_Flag);
    ASSERT_TRUE(fourier::Patterson_Group(g, p)) << korv::trimmed(korv::Symm_Error_Message);
    ASSERT_EQ(p.Multiplicity, want.Multiplicity);
    EXPECT_EQ(p.Num_Latt, want.Num_Latt);
    // Every operator of the tabulated Patterson group is one of p's.
    for (int i = 1; i <= want.Multiplicity; ++i) {
      bool found = false;
      for (int j = 1; j <= p.Multiplicity && !found; ++j) {
        if (!(p.SymOp(j).Rotation == want.SymOp(i).Rotation)) continue;
        bool same = true;
        for (int k = 1; k <= 3; ++k) {
          const float d = p.SymOp(j).Translation(k) - want.SymOp(i).Translation(k);
          same = same && std::fabs(d - std::round(d)) < 1e-4f;
        }
        found = same;
      }
      EXPECT_TRUE(found) << "operator " << korv::trimmed(want.SymopSymb(i));
    }
  }
}

// A Patterson map of LaMnO3 (P n m a) holding one interatomic vector u and
// its images under P m m m: one peak.  Under the crystal's group u and
// (x, y, -z) are not equivalent and were listed as two.
TEST(FourierPatterson, PeaksReducedWithThePattersonSymmetry) {
  fourier::Fourier_Job job;
  korv::Set_SpaceGroup("P n m a", job.spg);
  ASSERT_FALSE(korv::Symm_Error_Flag);
  korv::set_crystal_cell(korv::Vec3f{{5.742f, 7.694f, 5.537f}}, korv::Vec3f{{90.0f, 90.0f, 90.0f}}, job.cell);
  const int nx = 48, ny = 64, nz = 48;
  job.rho = korv::Array3<float>(nx, ny, nz, 0.0f);
  const double u[3] = {0.2608, 0.2101, 0.2547}, abc[3] = {5.742, 7.694, 5.537}, s2 = 2.0 * 0.25 * 0.25;
  for (int sx = -1; sx <= 1; sx += 2)
    for (int sy = -1; sy <= 1; sy += 2)
      for (int sz = -1; sz <= 1; sz += 2)
        for (int i = 1; i <= nx; ++i)
          for (int j = 1; j <= ny; ++j)
            for (int k = 1; k <= nz; ++k) {
              const double x[3] = {(i - 1.0) / nx, (j - 1.0) / ny, (k - 1.0) / nz};
              const double c[3] = {sx * u[0], sy * u[1], sz * u[2]};
              double r2 = 0.0;
              for (int m = 0; m < 3; ++m) {
                double d = x[m] - c[m];
                d -= std::round(d);
                r2 += d * d * abc[m] * abc[m];
              }
              job.rho(i, j, k) += static_cast<float>(100.0 * std::exp(-r2 / s2));
            }
  struct Case {
    int synthesis;
    int peaks;
  } cases[] = {{fourier::Synthesis_Patterson_Fo, 1}, {fourier::Synthesis_Patterson_Fc, 1}, {fourier::Synthesis_Fo, 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.synthesis);
    job.synthesis_type = c.synthesis;
    job.peaks_asked = 4;
    job.peak_file = fourier_test::Test_File("patterson.pks");
    fourier::Search_Fourier_Peaks(job);
    ASSERT_FALSE(job.error);
    ASSERT_EQ(job.peaks_found, c.peaks);
    for (int n = 1; n <= job.peaks_found; ++n)
      for (int m = 0; m < 3; ++m) {
        const double x = job.peaks(m + 1, n) - std::floor(job.peaks(m + 1, n));
        EXPECT_NEAR(std::min(x, 1.0 - x), u[m], 2e-3) << "peak " << n << " axis " << m + 1;
      }
  }
}

}  // namespace fourier_patterson_test
