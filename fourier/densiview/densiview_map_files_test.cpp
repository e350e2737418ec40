// MAP-format maps converted to binary map files, and the ASCII section file.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "densiview_binary.h"
#include "densiview_map_files.h"
#include "korv_io_replace.h"
#include "korv_string_utilities.h"
#include "korv_test_files.h"

namespace densiview_map_files_test {

using namespace densiview;

// Tests Convert_Map_File and Write_Section_Ascii through real files in the temporary directory.
// Values and Map_Text build a MAP-format text, Convert_Map_File turns it into a binary file, and
// Read_Binary_Map loads that file again, so the checks cover the writer and the loader together.
// Since each value spells out its own indices, a swapped axis or a wrong wrap shows up as a wrong
// number. Failing conversions are checked for their message and for leaving the target file alone.
std::string Temp(const std::string& name) { return (std::filesystem::temp_directory_path() / name).string(); }

// Values i + 10 j + 100 k of a 4 x 3 x 2 grid, x fastest, split unevenly
// over lines with blanks and commas.
std::string Values() {
  std::string s;
  int n = 0;
  for (int k = 1; k <= 2; ++k)
    for (int j = 1; j <= 3; ++j)
      for (int i = 1; i <= 4; ++i) {
        // The digits read k, j, i: point (3, 2, 2) is 223.0. The counter n is raised in the first
        // test of the conditional, so the parity test sees the new count: values 5, 10, 15 and 20
        // end a line, other odd ones get a comma and other even ones blanks.
        s += std::to_string(i + 10 * j + 100 * k) + ".0" + (++n % 5 == 0 ? "\n" : n % 2 ? ", " : "   ");
      }
  return s + "\n";
}

std::string Map_Text(const std::string& grid_line, const std::string& atoms, const std::string& values) {
  // The converter discards the first line and takes the second as the title. The atoms text must
  // end with its own newline or be empty, because the comment line follows it directly.
  return "BVS Map Calculations\nNaCl test map\nCELL 5.64 5.64 5.64 90 90 90\nSPGR F m -3 m\n" + atoms +
         "! Grid values: ndimx,ndimy,ndimz [0,ndimx-1] [0,ndimy-1] [0,ndimz-1]\n" + grid_line +
         "\nDENSITY_MAP\n" + values;
}

const std::string Two_Atoms = "Atom Na1 Na 0 0 0 0.5 1\nAtom Cl1 Cl 0.5 0.5 0.5 0.5 1\n";

TEST(DensiviewMapFiles, BinaryNameFollowsTheCode) {
  EXPECT_EQ(Binary_Name("bvs.map"), "bvs.bin");
  // The name is cut at the first dot, not the last, so "old" is lost together with the extension.
  EXPECT_EQ(Binary_Name("run.old.map"), "run.bin");
  // A dot in the directory part does not count; the code "bvs" has none, so ".bin" is appended.
  EXPECT_EQ(Binary_Name("dir.v2/bvs"), "dir.v2/bvs.bin");
}

TEST(DensiviewMapFiles, ConvertedMapLoadsWithItsStructure) {
  const std::string map = Temp("bvs.map"), bin = Temp("bvs.bin");
  // The leading blanks check that the GRID line is left-adjusted before its keyword is compared.
  // The temporary stream closes at the end of the statement, so the file is complete before it is
  // read.
  std::ofstream(map) << Map_Text("   GRID   4   3   2   0   3   0   2   0   1", Two_Atoms, Values());
  Edit_Job job;
  // A setting that is not in the map file; finding 7 again after loading shows that the job's
  // values are carried through the binary file.
  job.columns(1) = 7;
  std::string why;
  ASSERT_TRUE(Convert_Map_File(map, bin, job, why)) << why;
  Map_Data m;
  Map_View v;
  Edit_Job loaded;
  ASSERT_TRUE(Read_Binary_Map(bin, m, v, loaded, why)) << why;
  EXPECT_EQ(korv::trimmed(m.Title), "NaCl test map");
  EXPECT_NEAR(m.Cell.cell_len(1), 5.64f, 1e-5);
  EXPECT_EQ(m.SpG.Multiplicity, 192);
  EXPECT_EQ(m.Atoms.natoms, 2);
  EXPECT_EQ(m.Ngrid, (korv::Vec3i{{4, 3, 2}}));
  EXPECT_EQ(m.Rho(3, 2, 2), 223.0f);
  // One past the grid in all three directions wraps to point (1, 1, 1), which is 1 + 10 + 100.
  EXPECT_EQ(m.Rho_Ext(5, 4, 3), 111.0f);
  EXPECT_NEAR(m.Rho_Mean, 2.5f + 20.0f + 150.0f, 1e-3);  // mean of i, of 10 j and of 100 k
  EXPECT_EQ(m.Map_Lim(2, 3), 1.0f);
  EXPECT_EQ(loaded.n_peaks, 0);
  EXPECT_EQ(loaded.synthesis_type, 1);
  EXPECT_EQ(loaded.columns(1), 7);
  EXPECT_EQ(loaded.bin_file, bin);

  // A map without atoms replaces the atoms of the map shown before.
  std::ofstream(map) << Map_Text("GRID 4 3 2 0 3 0 2 0 1", "", Values());
  ASSERT_TRUE(Convert_Map_File(map, bin, job, why)) << why;
  ASSERT_TRUE(Read_Binary_Map(bin, m, v, loaded, why)) << why;
  EXPECT_EQ(m.Atoms.natoms, 0);
}

// The values are read list-directed: D exponents, an exponent without its
// letter, r*c repeats, r* null values (left 0) and a slash that ends the
// list (the rest left 0).  Grid 4 x 3 x 2, x fastest.
TEST(DensiviewMapFiles, ValuesAreReadListDirected) {
  // Each list must supply exactly 24 values or end in a slash. For example, "2.5d0 1.0+01 3*4 18*0
  // -1.5-1" gives 1 + 1 + 3 + 18 + 1, and its last word is read as -1.5E-1.
  struct Case {
    const char* values;
    float first, second, third, last;
  } cases[] = {
      {"24*2.5", 2.5f, 2.5f, 2.5f, 2.5f},
      {"1.0D+02, 22*1 5d-1", 100.0f, 1.0f, 1.0f, 0.5f},
      {"2.5d0 1.0+01 3*4 18*0 -1.5-1", 2.5f, 10.0f, 4.0f, -0.15f},
      {"7 8 /", 7.0f, 8.0f, 0.0f, 0.0f},
      {"2*, 21*3 6Q0", 0.0f, 0.0f, 3.0f, 6.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.values);
    const std::string map = Temp("listed.map"), bin = Temp("listed.bin");
    std::ofstream(map, std::ios::trunc) << Map_Text("GRID 4 3 2 0 3 0 2 0 1", Two_Atoms, std::string(c.values) + "\n");
    std::string why;
    ASSERT_TRUE(Convert_Map_File(map, bin, Edit_Job{}, why)) << why;
    Map_Data m;
    Map_View v;
    Edit_Job loaded;
    ASSERT_TRUE(Read_Binary_Map(bin, m, v, loaded, why)) << why;
    EXPECT_FLOAT_EQ(m.Rho(1, 1, 1), c.first);
    EXPECT_FLOAT_EQ(m.Rho(2, 1, 1), c.second);
    EXPECT_FLOAT_EQ(m.Rho(3, 1, 1), c.third);
    EXPECT_FLOAT_EQ(m.Rho(4, 3, 2), c.last);
  }
}

TEST(DensiviewMapFiles, FaultyMapFilesAreRefused) {
  struct Case { const char* name; std::string text; std::string message; };
  std::string few = Values();
  // 124.0 is the eighth value (i = 4, j = 2, k = 1), so seven of the 24 remain and the read runs
  // out of data.
  few.resize(few.rfind("124"));
  // The faults follow the order in which the converter meets them: GRID line, keyword, then
  // values. Keywords are case-sensitive and GRID needs nine integers, although only the first
  // three set the size. The 4000 x 3000 x 2000 grid asks for 24e9 values, above the limit of 2^31,
  // and is refused before any value is read.
  const std::vector<Case> cases = {
      {"grid in lower case", Map_Text("grid 4 3 2 0 3 0 2 0 1", Two_Atoms, Values()),
       "Opening the Ascii File in MAP format (Grid Dimensions)"},
      {"ny zero", Map_Text("GRID 4 0 2 0 3 0 -1 0 1", Two_Atoms, Values()),
       "Opening the Ascii File in MAP format (Grid Dimensions)"},
      {"eight integers", Map_Text("GRID 4 3 2 0 3 0 2 0", Two_Atoms, Values()),
       "Opening the Ascii File in MAP format (Grid Dimensions)"},
      {"no density keyword", "x\nt\nCELL 5 5 5 90 90 90\nSPGR P 1\nGRID 4 3 2 0 3 0 2 0 1\ndensity_map\n1 2 3\n",
       "Keyword DENSITY_MAP not provided!"},
      {"too few values", Map_Text("GRID 4 3 2 0 3 0 2 0 1", Two_Atoms, few),
       "Error reading the Ascii File in MAP format (data)"},
      {"a word among the values", Map_Text("GRID 4 3 2 0 3 0 2 0 1", Two_Atoms, "1 2 x3 " + Values()),
       "Error reading the Ascii File in MAP format (data)"},
      {"a grid the file cannot hold", Map_Text("GRID 4000 3000 2000 0 3 0 2 0 1", Two_Atoms, Values()),
       "Error reading the Ascii File in MAP format (data)"},
  };
  for (const Case& c : cases) {
    const std::string map = Temp("bad.map"), bin = Temp("bad.bin");
    // A file left by an earlier case or run would make the existence check below fail for the
    // wrong reason.
    std::filesystem::remove(bin);
    std::ofstream(map, std::ios::trunc) << c.text;
    std::string why;
    EXPECT_FALSE(Convert_Map_File(map, bin, Edit_Job{}, why)) << c.name;
    EXPECT_EQ(why, c.message) << c.name;
    EXPECT_FALSE(std::filesystem::exists(bin)) << c.name;
  }
  std::string why;
  EXPECT_FALSE(Convert_Map_File(Temp("missing.map"), Temp("missing.bin"), Edit_Job{}, why));
  // The structure reader runs before the converter opens the file itself, so the message passed on
  // is the reader's.
  EXPECT_NE(why.find("missing.map does not exist"), std::string::npos) << why;
}

TEST(DensiviewMapFiles, AsciiSectionHoldsTheCurrentLayer) {
  const std::string map = Temp("asc.map"), bin = Temp("asc.bin"), asc = Temp("asc.asc");
  std::ofstream(map) << Map_Text("GRID 4 3 2 0 3 0 2 0 1", Two_Atoms, Values());
  std::string why;
  // A binary map that cannot be written: the reason, the older map kept.
  std::ofstream(bin) << "an older map";
  korv::io::set_write_fault(100);
  EXPECT_FALSE(Convert_Map_File(map, bin, Edit_Job{}, why));
  // The fault has to be switched off again before the next conversion, which must succeed.
  korv::io::set_write_fault(-1);
  EXPECT_NE(why.find("cannot write " + bin + ": No space left on device"), std::string::npos) << why;
  EXPECT_EQ(korv::test::read_file(bin), "an older map");
  ASSERT_TRUE(Convert_Map_File(map, bin, Edit_Job{}, why)) << why;
  Map_Data m;
  Map_View v;
  Edit_Job job;
  ASSERT_TRUE(Read_Binary_Map(bin, m, v, job, why));
  v.View_Dir = 2;
  // Layer is indexed by view direction: this picks x-index 2 for sections perpendicular to a.
  v.Layer(2) = 2;
  // The writer takes u and v from Sec_H, Sec_V and Sec_Step, so the section must be built first;
  // the densities come straight from Rho_Ext.
  Build_Section(m, v);
  // A full disk keeps the section written before.
  std::ofstream(asc) << "an older section\n";
  korv::io::set_write_fault(100);
  EXPECT_FALSE(Write_Section_Ascii(m, v, asc, why));
  korv::io::set_write_fault(-1);
  EXPECT_EQ(why.rfind("Opening the Ascii File: ", 0), 0u) << why;
  EXPECT_NE(why.find("cannot write " + asc + ": No space left on device"), std::string::npos) << why;
  EXPECT_EQ(korv::test::read_file(asc), "an older section\n");
  ASSERT_TRUE(Write_Section_Ascii(m, v, asc, why)) << why;
  std::ifstream in(asc);
  std::vector<std::string> l;
  for (std::string s; std::getline(in, s);) l.push_back(s);
  ASSERT_EQ(l.size(), 2u + 4 * 3);  // (ny + 1) x (nz + 1) points
  EXPECT_EQ(korv::trimmed(l[0]), "NaCl test map");
  EXPECT_EQ(l[1], "CELL      5.64000     5.64000     5.64000    90.00000    90.00000    90.00000");
  // y = 1/3, z = 1 (the first plane again) at x-index 2: Rho(2, 2, 1).
  EXPECT_EQ(l[2 + 1 * 3 + 2], "    0.3333    1.0000           122.000");
  // The first point is y = 0, z = 0 at x-index 2: 2 + 10 + 100.
  EXPECT_EQ(l[2], "    0.0000    0.0000           112.000");
}

}  // namespace densiview_map_files_test
