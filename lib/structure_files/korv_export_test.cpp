/*
 * Writes small grids and structures with each export routine, reads the files back from the
 * working directory and compares them with values worked out separately. The binary formats are
 * decoded byte by byte through the le_ helpers, the PDB text by fixed columns. The expected values
 * come from index_grid for storage order, monoclinic_norm for geometry and p21c_orbit for
 * symmetry. Two tests also hand a file to an outside Python reader and are skipped when its module
 * is absent. The tests share the module's error pair, and the error test also switches a
 * process-wide write fault on and off.
 */
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "korv_export.h"
#include "korv_io_replace.h"
#include "korv_test_files.h"
#include "korv_text.h"

namespace korv {
namespace korv_export_test {

using korv::test::read_lines;

// Binary mode keeps line feeds and raw data bytes unchanged, so string positions equal file
// offsets. A file that cannot be opened yields an empty string, which the size checks of the
// callers then catch.
std::string read_bytes(const std::string& name) {
  std::ifstream in(name, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Builds the number from the highest byte down, so the result does not depend on the byte order of
// the host. The bytes 40 19 01 00 (hex) give 0x11940 = 72000. The cast to unsigned char stops
// bytes above 0x7F from being sign-extended, and at() throws on a file that is too short instead
// of reading past its end.
std::uint64_t le_uint(const std::string& b, size_t pos, int width) {
  std::uint64_t v = 0;
  for (int k = width - 1; k >= 0; --k) v = (v << 8) | static_cast<unsigned char>(b.at(pos + static_cast<size_t>(k)));
  return v;
}
std::int32_t le_i32(const std::string& b, size_t pos) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(le_uint(b, pos, 4)));
}
// The four bytes are first assembled as an integer and then copied bit for bit. A plain cast from
// the integer would convert its numeric value instead of reinterpreting the pattern.
float le_f32(const std::string& b, size_t pos) {
  const auto u = static_cast<std::uint32_t>(le_uint(b, pos, 4));
  float f;
  std::memcpy(&f, &u, 4);
  return f;
}
double le_f64(const std::string& b, size_t pos) {
  const std::uint64_t u = le_uint(b, pos, 8);
  double f;
  std::memcpy(&f, &u, 8);
  return f;
}

// Runs a Python script with the first interpreter that has the module;
// false when none has it.
bool run_python(const std::string& script_name, const std::string& script, const std::string& args,
                std::string& output) {
  {
    // The inner block closes the script, and so flushes it, before the interpreter opens it.
    std::ofstream s(script_name);
    s << script;
  }
  for (const char* python : {"/usr/bin/python3", "python3"}) {
    const std::string cmd = std::string(python) + " " + script_name + " " + args + " > " + script_name +
                            ".out 2> " + script_name + ".err";
    const int rc = std::system(cmd.c_str());
    // A shell that could not be started, or that was ended by a signal, has no exit code to read,
    // so the next interpreter is tried.
    if (rc == -1 || !WIFEXITED(rc)) continue;
    const int code = WEXITSTATUS(rc);
    // 77 is the code the scripts themselves return on ImportError; 127 is the shell's code for a
    // command it cannot find. Any other code counts as a real run.
    if (code == 77 || code == 127) continue;  // module or interpreter absent
    output = read_bytes(script_name + ".out");
    // A script that ran but failed is recorded as a test failure with its error text, yet the
    // function still returns true. The caller therefore goes on to parse the output rather than
    // skipping the test.
    EXPECT_EQ(code, 0) << read_bytes(script_name + ".err");
    return true;
  }
  return false;
}

// Monoclinic cell a=5, b=6, c=7, beta=100 and its metric tensor, in double.
Cell_Type monoclinic_cell(std::optional<char> frame = std::nullopt) {
  Cell_Type cell;
  set_crystal_cell(Vec3f{5.0f, 6.0f, 7.0f}, Vec3f{90.0f, 100.0f, 90.0f}, cell, frame);
  return cell;
}
// Length of a fractional vector from the metric alone: only the a-c cross term survives, as the
// other two angles are 90 degrees. For (1, 0, 1) it is sqrt(25 + 49 + 70 cos 100) = 7.864. A
// length does not depend on how the Cartesian axes are turned against the cell, so the same check
// serves every frame.
double monoclinic_norm(double x, double y, double z) {
  const double a = 5, b = 6, c = 7, cb = std::cos(100.0 * M_PI / 180.0);
  return std::sqrt(a * a * x * x + b * b * y * y + c * c * z * z + 2 * a * c * cb * x * z);
}

// grid(i, j, k) = i + 100 j + 10000 k, exact in single precision.
Array3<float> index_grid(int na, int nb, int nc) {
  Array3<float> g(na, nb, nc);
  for (int k = 1; k <= nc; ++k)
    for (int j = 1; j <= nb; ++j)
      for (int i = 1; i <= na; ++i) g(i, j, k) = static_cast<float>(i + 100 * j + 10000 * k);
  return g;
}

// The XML part of a .vts file before the appended data, as the VTK XML format
// describes a structured grid with appended raw data.
std::string vts_header(const std::string& vtkfile, const std::string& extent, const std::string& offset) {
  return "<?xml version=\"1.0\"?>\n" + vtkfile + "\n<StructuredGrid WholeExtent=\"" + extent +
         "\">\n<Piece Extent=\"" + extent +
         "\">\n<Points>\n"
         "<DataArray NumberOfComponents=\"3\" offset=\"0\" type=\"Float32\" Name=\"points\" format=\"appended\"/>\n"
         "</Points>\n<PointData scalars=\"density\">\n"
         "<DataArray NumberOfComponents=\"1\" offset=\"" +
         offset +
         "\" type=\"Float32\" Name=\"density\" format=\"appended\"/>\n"
         "</PointData>\n</Piece>\n</StructuredGrid>\n<AppendedData encoding=\"raw\">\n";
}
// The leading line feed belongs to the tail, not to the data: it comes directly after the last raw
// value.
const char* vts_tail = "\n</AppendedData>\n</VTKFile>\n";
const char* vtk01 = "<VTKFile byte_order=\"LittleEndian\" version=\"0.1\" type=\"StructuredGrid\">";
const char* vtk10 =
    "<VTKFile byte_order=\"LittleEndian\" version=\"1.0\" type=\"StructuredGrid\" header_type=\"UInt64\">";

TEST(ExportVTK, GridOf10x20x30HasTheVTKLayout) {
  const int na = 10, nb = 20, nc = 30, n = na * nb * nc;
  const Cell_Type cell = monoclinic_cell();
  const float box[6] = {0.0f, 1.0f, -0.5f, 0.5f, 0.25f, 0.75f};
  struct Case {
    std::optional<int> count_bytes;
    const char* vtkfile;
    int width;
    const char* offset;
  };
  // With 6000 points the coordinates take 12 * 6000 = 72000 bytes. This fits 32 bits, so the
  // unforced case must choose the 4-byte count and place the density at 4 + 72000 = 72004. Forcing
  // 8 bytes moves it to 72008 and changes the VTKFile line.
  const Case cases[] = {{std::nullopt, vtk01, 4, "72004"}, {8, vtk10, 8, "72008"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.width);
    // The blanks after the name must be dropped before the extension is added, because the file is
    // read back as vtk_grid.vts.
    Write_VTK_Grid(index_grid(na, nb, nc), cell, box[0], box[1], box[2], box[3], box[4], box[5], "vtk_grid   ",
                   c.count_bytes);
    ASSERT_FALSE(Export_Error_Flag);
    const std::string b = read_bytes("vtk_grid.vts");
    const std::string head = vts_header(c.vtkfile, "0 9 0 19 0 29", c.offset);
    const size_t w = static_cast<size_t>(c.width);
    // The marker byte, two counts, 12 bytes of coordinates and 4 bytes of density per point, then
    // the tail. This is fatal on mismatch, since the positions used below have meaning only when
    // the size is right.
    ASSERT_EQ(b.size(), head.size() + 1 + w + 12 * n + w + 4 * n + std::strlen(vts_tail));
    ASSERT_EQ(b.substr(0, head.size()), head);
    size_t p = head.size();
    ASSERT_EQ(b[p], '_');
    ++p;
    const size_t data0 = p;  // VTK offsets count from the byte after "_"
    EXPECT_EQ(le_uint(b, p, c.width), 72000u);
    p += w;
    // Only the largest deviation is kept, so a wrong geometry gives one failure rather than one
    // for each of the 6000 points.
    double worst = 0.0;
    for (int k = 1; k <= nc; ++k)
      for (int j = 1; j <= nb; ++j)
        for (int i = 1; i <= na; ++i, p += 12) {
          // The divisors are the point counts 10, 20 and 30, not the counts less one, so the upper
          // limit of each range is never reached. Along b the last point is -0.5 + 19/20 = 0.45.
          const double x = (i - 1) / 10.0, y = -0.5 + (j - 1) / 20.0, z = 0.25 + (k - 1) * 0.5 / 30.0;
          const double r = std::hypot(le_f32(b, p), le_f32(b, p + 4), le_f32(b, p + 8));
          worst = std::max(worst, std::fabs(r - monoclinic_norm(x, y, z)));
        }
    EXPECT_LT(worst, 2e-5);
    // The last point along a lies at 9/10 of a, not at a.
    const size_t last_a = data0 + w + 12 * (na - 1);
    const double first_yz = monoclinic_norm(0.0, -0.5, 0.25);
    // Distance between the first and the tenth point of the first row, 9/10 of a = 4.5. Division
    // by na - 1 would give 5. Unlike the lengths above, this compares two points directly.
    const double step_a = std::hypot(le_f32(b, last_a) - le_f32(b, data0 + w), le_f32(b, last_a + 4) - le_f32(b, data0 + w + 4),
                                     le_f32(b, last_a + 8) - le_f32(b, data0 + w + 8));
    EXPECT_NEAR(step_a, 4.5, 1e-5);
    EXPECT_GT(first_yz, 0.0);
    // After the coordinates, p must stand exactly where the XML says the density begins. This ties
    // the offset in the header to the real position of the data.
    EXPECT_EQ(p - data0, static_cast<size_t>(std::stoul(c.offset)));
    EXPECT_EQ(le_uint(b, p, c.width), 24000u);
    p += w;
    bool order_ok = true;
    for (int k = 1; k <= nc; ++k)
      for (int j = 1; j <= nb; ++j)
        for (int i = 1; i <= na; ++i, p += 4) order_ok = order_ok && le_f32(b, p) == i + 100 * j + 10000 * k;
    EXPECT_TRUE(order_ok);
    EXPECT_EQ(b.substr(p), vts_tail);
  }
}

// With na = 0 the extent along a runs from 0 to -1, and both blocks shrink to their counts. The
// density offset is then 4, the width of the first count alone.
TEST(ExportVTK, EmptyGridGivesNoPoints) {
  Write_VTK_Grid(Array3<float>(0, 4, 5), monoclinic_cell(), 0, 1, 0, 1, 0, 1, "vtk_empty");
  ASSERT_FALSE(Export_Error_Flag);
  const std::string b = read_bytes("vtk_empty.vts");
  const std::string head = vts_header(vtk01, "0 -1 0 3 0 4", "4");
  ASSERT_EQ(b.size(), head.size() + 1 + 4 + 4 + std::strlen(vts_tail));
  EXPECT_EQ(b.substr(0, head.size()), head);
  // The first count follows the marker byte and the second follows directly after it, at 1 + 4 =
  // 5, since no coordinates lie between them.
  EXPECT_EQ(le_uint(b, head.size() + 1, 4), 0u);
  EXPECT_EQ(le_uint(b, head.size() + 5, 4), 0u);
}

TEST(ExportVTK, LoadsInVTK) {
  // A file the reader rejects makes the script print "failed" and still exit with 0. The
  // extraction of the first integer then fails in the test, which reports the printed text.
  const char* script = R"(import sys
try:
    from vtkmodules.vtkIOXML import vtkXMLStructuredGridReader
    from vtkmodules.vtkCommonCore import vtkObject
except ImportError:
    sys.exit(77)
vtkObject.GlobalWarningDisplayOff()
r = vtkXMLStructuredGridReader()
r.SetFileName(sys.argv[1])
r.Update()
g = r.GetOutput()
d = g.GetPointData().GetArray("density")
n = g.GetNumberOfPoints()
if r.GetErrorCode() != 0 or d is None or n == 0:
    print("failed")
    sys.exit(0)
dims = g.GetDimensions()
p = g.GetPoint(n - 1)
print(dims[0], dims[1], dims[2], n, d.GetValue(0), d.GetValue(n - 1), "%.6f %.6f %.6f" % p)
)";
  const Cell_Type cell = monoclinic_cell();
  for (int width : {4, 8}) {
    SCOPED_TRACE(width);
    Write_VTK_Grid(index_grid(10, 20, 30), cell, 0.0f, 1.0f, -0.5f, 0.5f, 0.25f, 0.75f, "vtk_load", width);
    ASSERT_FALSE(Export_Error_Flag);
    std::string out;
    // The skip leaves the whole test at the first width, since a missing module would be missing
    // for the second as well.
    if (!run_python("vtk_load.py", script, "vtk_load.vts", out)) GTEST_SKIP() << "python3 VTK modules not present";
    std::istringstream s(out);
    int d1 = 0, d2 = 0, d3 = 0, n = 0;
    double v0 = 0, vn = 0, px = 0, py = 0, pz = 0;
    s >> d1 >> d2 >> d3 >> n >> v0 >> vn >> px >> py >> pz;
    ASSERT_FALSE(s.fail()) << out;
    EXPECT_EQ(d1, 10);
    EXPECT_EQ(d2, 20);
    EXPECT_EQ(d3, 30);
    EXPECT_EQ(n, 6000);
    // The first and last values confirm the order as the reader sees it: 10101 at point (1, 1, 1)
    // and 302010 at (10, 20, 30).
    EXPECT_EQ(v0, 1 + 100 + 10000);
    EXPECT_EQ(vn, 10 + 2000 + 300000);
    // Last point: fractional (0.9, 0.45, 0.25 + 29/60).
    EXPECT_NEAR(std::sqrt(px * px + py * py + pz * pz), monoclinic_norm(0.9, 0.45, 0.25 + 29.0 / 60.0), 1e-4);
  }
}

TEST(ExportBinaryGrid, HeaderAndValuesFollowTheLayout) {
  const int na = 10, nb = 20, nc = 30, n = na * nb * nc;
  const Cell_Type cell = monoclinic_cell();
  const Array3<float> g = index_grid(na, nb, nc);
  Array3<double> gd(na, nb, nc);
  for (int k = 1; k <= nc; ++k)
    for (int j = 1; j <= nb; ++j)
      for (int i = 1; i <= na; ++i) gd(i, j, k) = g(i, j, k) + 0.1;
  const std::string long_title(100, 'T');
  struct Case {
    const char* type;
    bool dp;
    const char* file;
    int flag;
    std::string title;
  };
  // The type is matched without regard to case or trailing blanks, and a letter other than P
  // selects .ggrid with flag 0. The 100-character title checks that the field is cut at 79 and
  // does not push the numbers behind it out of place.
  const Case cases[] = {
      {"p", false, "grid_a.pgrid", 1, "spin density"},
      {"P  ", true, "grid_a.pgrid", 1, long_title},
      {"G", false, "grid_a.ggrid", 0, "density"},
      {"x", true, "grid_a.ggrid", 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.type) + (c.dp ? " dp" : " sp"));
    // Two cases share each file name, so the file of the earlier case is deleted first. Otherwise
    // a routine that wrote nothing could be judged by the older file.
    std::remove(c.file);
    if (c.dp)
      Write_Density_Grid_dp(gd, cell, c.title, "grid_a ", c.type);
    else
      Write_Density_Grid(g, cell, c.title, "grid_a ", c.type);
    ASSERT_FALSE(Export_Error_Flag);
    const std::string b = read_bytes(c.file);
    const size_t vsize = c.dp ? 8 : 4;
    // The header adds up as 16 bytes for four integers, 80 for the title and its line feed, 32 for
    // eight integers and 24 for six cell values, 152 in all. With 6000 values the file has 24152
    // bytes in single and 48152 in double precision.
    ASSERT_EQ(b.size(), 152 + vsize * n);
    const int head[] = {3, 0, 0, 0};
    for (int q = 0; q < 4; ++q) EXPECT_EQ(le_i32(b, 4 * q), head[q]);
    EXPECT_EQ(b.substr(16, 79), fixed_text(c.title, 79));
    EXPECT_EQ(b[95], '\n');
    const int ints[] = {c.flag, 0, 1, 3, na, nb, nc, n};
    for (int q = 0; q < 8; ++q) EXPECT_EQ(le_i32(b, 96 + 4 * q), ints[q]) << q;
    const float cellv[] = {5, 6, 7, 90, 100, 90};
    for (int q = 0; q < 6; ++q) EXPECT_EQ(le_f32(b, 128 + 4 * q), cellv[q]);
    bool order_ok = true;
    size_t p = 152;
    for (int k = 1; k <= nc; ++k)
      for (int j = 1; j <= nb; ++j)
        for (int i = 1; i <= na; ++i, p += vsize) {
          const double want = i + 100 * j + 10000 * k + (c.dp ? 0.1 : 0.0);
          order_ok = order_ok && (c.dp ? le_f64(b, p) : static_cast<double>(le_f32(b, p))) == want;
        }
    EXPECT_TRUE(order_ok);
  }
}

// P 1 21/c 1, International Tables A No. 14, unique axis b: x,y,z;
// -x,y+1/2,-z+1/2; -x,-y,-z; x,-y+1/2,z+1/2.
std::vector<Vec3f> p21c_orbit(double x, double y, double z) {
  auto w = [](double u) { return static_cast<float>(u - std::floor(u)); };
  return {Vec3f{w(x), w(y), w(z)}, Vec3f{w(-x), w(y + 0.5), w(-z + 0.5)}, Vec3f{w(-x), w(-y), w(-z)},
          Vec3f{w(x), w(-y + 0.5), w(z + 0.5)}};
}

bool same_site(const Vec3f& a, const Vec3f& b) {
  double d = 0;
  for (int i = 1; i <= 3; ++i) {
    const double t = a(i) - b(i);
    d += std::fabs(t - std::nearbyint(t));
  }
  return d < 2e-3;
}

// Distinct sites of an orbit.
std::vector<Vec3f> distinct(const std::vector<Vec3f>& v) {
  std::vector<Vec3f> out;
  for (const Vec3f& x : v)
    if (std::none_of(out.begin(), out.end(), [&](const Vec3f& y) { return same_site(x, y); })) out.push_back(x);
  return out;
}

Atom_List_Type atom_list(const std::vector<std::pair<std::string, Vec3f>>& atoms) {
  Atom_List_Type list;
  Allocate_Atom_List(static_cast<int>(atoms.size()), list);
  // Atoms in the list are numbered from 1 while the vector starts at 0. The label joins symbol and
  // number, as in Si1.
  for (int n = 1; n <= list.natoms; ++n) {
    set_text(list.atom(n).chem_symbol, atoms[static_cast<size_t>(n - 1)].first);
    set_text(list.atom(n).label, atoms[static_cast<size_t>(n - 1)].first + std::to_string(n));
    list.atom(n).x = atoms[static_cast<size_t>(n - 1)].second;
    list.atom(n).occ = 0.5f;
  }
  return list;
}

TEST(ExportPDB, MonoclinicStructureExpandsToDistinctSites) {
  Space_Group_Type g;
  Set_SpaceGroup("P 1 21/c 1", g);
  ASSERT_EQ(g.Multiplicity, 4);
  // The PDB frame: x along a, y in the ab plane.
  const Cell_Type cell = monoclinic_cell('A');
  // General position (4e), a lattice-shifted copy of it, the origin (2a), and
  // 2d given as 0.4999999, 0.9999999, 0.5000001 (each sits within 1e-7 of a
  // cell face, where the unit-cell reduction may land on either side).
  const Atom_List_Type atoms = atom_list({{"Si", Vec3f{0.1f, 0.2f, 0.3f}},
                                          {"O", Vec3f{-0.9f, 1.2f, -0.7f}},
                                          {"Fe", Vec3f{0.0f, 0.0f, 0.0f}},
                                          {"Cl", Vec3f{0.4999999f, 0.9999999f, 0.5000001f}}});
  // Atoms 1 and 2 differ by the lattice vector (-1, 1, -1) and so share one orbit. Both are
  // expected in full: images are merged within one atom, not between atoms.
  std::vector<std::vector<Vec3f>> want = {p21c_orbit(0.1, 0.2, 0.3), p21c_orbit(0.1, 0.2, 0.3),
                                          distinct(p21c_orbit(0, 0, 0)), distinct(p21c_orbit(0.5, 0, 0.5))};
  ASSERT_EQ(want[2].size(), 2u);  // Wyckoff 2a
  ASSERT_EQ(want[3].size(), 2u);  // Wyckoff 2d
  Write_PDB_File(cell, g, atoms, "pdb_p21c  ");
  ASSERT_FALSE(Export_Error_Flag);
  const std::vector<std::string> lines = read_lines("pdb_p21c.pdb");
  // Eight header records (TITLE, CRYST1, three ORIGX, three SCALE), then the twelve atom records;
  // no record follows them.
  ASSERT_EQ(lines.size(), 8u + 4 + 4 + 2 + 2);
  EXPECT_EQ(lines[0], "TITLE     pdb (protein data bank) file generated by KORVLIB");
  // CRYST1: a 7-15, b 16-24, c 25-33, alpha 34-40, beta 41-47, gamma 48-54,
  // the symbol right-justified in 55-65 (A11), the multiplicity in 66-69.
  const std::string& c1 = lines[1];
  ASSERT_EQ(c1.size(), 69u);
  EXPECT_EQ(c1.substr(0, 6), "CRYST1");
  EXPECT_EQ(c1.substr(6, 27), "    5.000    6.000    7.000");
  EXPECT_EQ(c1.substr(33, 21), "  90.00 100.00  90.00");
  EXPECT_EQ(c1.substr(54, 11), " P 1 21/c 1");
  EXPECT_EQ(c1.substr(65, 4), "   4");
  // A reader of the symbol in columns 56-66 still finds it whole.
  EXPECT_EQ(std::string(trimmed(c1.substr(55, 11))), "P 1 21/c 1");
  EXPECT_EQ(lines[2], "ORIGX1      1.000000  0.000000  0.000000        0.00000");
  EXPECT_EQ(lines[4], "ORIGX3      0.000000  0.000000  1.000000        0.00000");
  // SCALEn: the rows of the fractionalisation matrix (columns 11-40), 0 in 46-55.
  double scale[3][3];
  for (int r = 0; r < 3; ++r) {
    const std::string& s = lines[5 + static_cast<size_t>(r)];
    ASSERT_EQ(s.substr(0, 6), "SCALE" + std::to_string(r + 1));
    for (int q = 0; q < 3; ++q) scale[r][q] = std::stod(s.substr(10 + 10 * static_cast<size_t>(q), 10));
    EXPECT_EQ(s.substr(45, 10), "   0.00000");
  }
  // Row 1 of the fractionalisation with x along a (beta cell):
  // (1/a, 0, -cos(beta)/(a sin(beta))), printed with 6 decimals.
  const double beta = 100 * M_PI / 180;
  EXPECT_NEAR(scale[0][0], 0.2, 1e-6);
  EXPECT_NEAR(scale[0][1], 0.0, 1e-6);
  EXPECT_NEAR(scale[0][2], -std::cos(beta) / (5.0 * std::sin(beta)), 1.5e-6);
  // The atom records start at index 8. The line index and the serial number run on through all
  // atoms and do not restart for each one.
  size_t line = 8;
  int serial = 0;
  for (size_t a = 0; a < want.size(); ++a) {
    std::vector<Vec3f> got;
    for (size_t m = 0; m < want[a].size(); ++m, ++line) {
      const std::string& s = lines[line];
      ASSERT_EQ(s.size(), 78u);
      EXPECT_EQ(s.substr(0, 6), "ATOM  ");
      EXPECT_EQ(std::stoi(s.substr(6, 5)), ++serial);
      const std::string sym(trimmed(atoms.atom(static_cast<int>(a) + 1).chem_symbol));
            // The symbol is right-justified in columns 12-16, so Si appears as three blanks and
            // the two letters. The label of the list, such as Si1, is not what is printed here.
            EXPECT_EQ(s.substr(11, 5), std::string(5 - sym.size(), ' ') + sym);
      // The list carries occ = 0.5, yet 1.00 is expected: this field is fixed text and does not
      // follow the list.
      EXPECT_EQ(s.substr(54, 12), "  1.00  0.00");
      EXPECT_EQ(std::string(trimmed(adjustl(s.substr(76, 2)))), sym);
      const double X[3] = {std::stod(s.substr(30, 8)), std::stod(s.substr(38, 8)), std::stod(s.substr(46, 8))};
      Vec3f f{};
      // The matrix read from the same file takes the coordinates back to fractions, so the SCALE
      // and ATOM records must use the same frame. The length check below adds the cell's own
      // metric, which the round trip alone would not test.
      for (int r = 0; r < 3; ++r)
        f(r + 1) = static_cast<float>(scale[r][0] * X[0] + scale[r][1] * X[1] + scale[r][2] * X[2]);
      // The Cartesian length agrees with the metric of the cell.
      EXPECT_NEAR(std::sqrt(X[0] * X[0] + X[1] * X[1] + X[2] * X[2]), monoclinic_norm(f(1), f(2), f(3)), 2e-3);
      got.push_back(f);
    }
    // Sites are matched in any order. As many records were read as there are expected sites, so
    // finding each exactly once also rules out extra ones.
    for (const Vec3f& w : want[a])
      EXPECT_EQ(std::count_if(got.begin(), got.end(), [&](const Vec3f& y) { return same_site(w, y); }), 1)
          << "atom " << a + 1 << " site " << w(1) << " " << w(2) << " " << w(3);
  }
}

TEST(ExportPDB, FaceCentredCubicParsesWithGemmi) {
  Space_Group_Type g;
  Set_SpaceGroup("F m -3 m", g);
  ASSERT_EQ(g.Multiplicity, 192);
  Cell_Type cell;
  set_crystal_cell(Vec3f{5.64f, 5.64f, 5.64f}, Vec3f{90.0f, 90.0f, 90.0f}, cell);
  // Rock salt: Na in 4a, Cl in 4b, four of each in the cell.
  Write_PDB_File(cell, g, atom_list({{"Na", Vec3f{0, 0, 0}}, {"Cl", Vec3f{0.5f, 0.5f, 0.5f}}}), "pdb_nacl");
  ASSERT_FALSE(Export_Error_Flag);
  const std::vector<std::string> lines = read_lines("pdb_nacl.pdb");
  // Of the 192 images of each atom only four are distinct, which leaves eight atom records after
  // the eight header lines.
  ASSERT_EQ(lines.size(), 8u + 8u);
  // The symbol right-justified in columns 55-65, the multiplicity in 66-69.
  EXPECT_EQ(lines[1].substr(54), "   F m -3 m 192");
  const std::vector<Vec3f> fcc = {Vec3f{0, 0, 0}, Vec3f{0, 0.5f, 0.5f}, Vec3f{0.5f, 0, 0.5f}, Vec3f{0.5f, 0.5f, 0}};
  for (int a = 0; a < 2; ++a) {
    for (const Vec3f& t : fcc) {
      int found = 0;
      for (int m = 0; m < 4; ++m) {
        const std::string& s = lines[8 + 4 * static_cast<size_t>(a) + static_cast<size_t>(m)];
        Vec3f f{};
        // In a cubic cell with its axes along x, y and z, dividing by the edge is enough to obtain
        // fractions.
        for (int q = 0; q < 3; ++q) f(q + 1) = static_cast<float>(std::stod(s.substr(30 + 8 * q, 8)) / 5.64);
        // Chlorine is the same set shifted by half the cell diagonal. A coordinate may reach 1, as
        // in (0.5, 1, 1) from (0, 0.5, 0.5); same_site treats it as 0.
        const Vec3f site{t(1) + 0.5f * a, t(2) + 0.5f * a, t(3) + 0.5f * a};
        found += same_site(f, site) ? 1 : 0;
      }
      EXPECT_EQ(found, 1);
    }
  }

  const char* script = R"(import sys
try:
    import gemmi
except ImportError:
    sys.exit(77)
st = gemmi.read_structure(sys.argv[1])
sg = gemmi.find_spacegroup_by_name(st.spacegroup_hm)
els = sorted(a.element.name for r in st[0].all() for a in [r.atom] )
print(st[0].count_atom_sites(), "%.3f" % st.cell.a, sg.number if sg else 0, els.count("Na"), els.count("Cl"))
)";
  std::string out;
  if (!run_python("gemmi_pdb.py", script, "pdb_nacl.pdb", out)) GTEST_SKIP() << "python3 gemmi not present";
  std::istringstream s(out);
  int count = 0, number = 0, na = 0, cl = 0;
  double a = 0;
  s >> count >> a >> number >> na >> cl;
  ASSERT_FALSE(s.fail()) << out;
  EXPECT_EQ(count, 8);
  EXPECT_DOUBLE_EQ(a, 5.64);
  // 225 is the International Tables number of F m -3 m. The script prints 0 when the symbol read
  // from CRYST1 is not recognised, so this checks that the name survives its column position.
  EXPECT_EQ(number, 225);
  EXPECT_EQ(na, 4);
  EXPECT_EQ(cl, 4);
}

// The error pair is set on failure and left to the caller to clear: a
// later successful export does not reset it.
TEST(ExportErrors, UnopenableFileIsReportedAndTheFlagStaysUntilCleared) {
  Space_Group_Type g;
  Set_SpaceGroup("P -1", g);
  const Cell_Type cell = monoclinic_cell();
  const Array3<float> grid = index_grid(2, 2, 2);
  const Array3<double> gridd(2, 2, 2, 1.0);
  const Atom_List_Type atoms = atom_list({{"C", Vec3f{0.1f, 0.1f, 0.1f}}});
  struct Case {
    const char* ext;
    // Wrapping each routine in a function of the file name alone lets one sequence of steps serve
    // all four exports. The lambdas refer to the grids, cell and atoms above, which outlive the
    // table.
    std::function<void(const std::string&)> write;
    std::string failed;  // the message of a write that fails part way
  };
  const std::string no_space = ": No space left on device";
  const Case cases[] = {
      {".vts", [&](const std::string& f) { Write_VTK_Grid(grid, cell, 0, 1, 0, 1, 0, 1, f); },
       "Error writing the file: cannot write errors_ok.vts" + no_space},
      {".pdb", [&](const std::string& f) { Write_PDB_File(cell, g, atoms, f); }, "Error writing the file: errors_ok.pdb"},
      {".pgrid", [&](const std::string& f) { Write_Density_Grid(grid, cell, "t", f, "p"); },
       "Error writing the file: cannot write errors_ok.pgrid" + no_space},
      {".ggrid", [&](const std::string& f) { Write_Density_Grid_dp(gridd, cell, "t", f, "g"); },
       "Error writing the file: cannot write errors_ok.ggrid" + no_space},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ext);
    c.write("no_such_directory/out  ");
    EXPECT_TRUE(Export_Error_Flag);
    // The reported name has the blanks removed and the extension added, and the message is padded
    // to 132 characters.
    EXPECT_EQ(Export_Error_Message, fixed_text(std::string("Error opening the file: no_such_directory/out") + c.ext, 132));
    c.write("errors_ok");
    EXPECT_TRUE(Export_Error_Flag);  // the success does not reset the flag
    EXPECT_EQ(Export_Error_Message, fixed_text(std::string("Error opening the file: no_such_directory/out") + c.ext, 132));
    clear_error(Export_Error_Flag, Export_Error_Message);
    c.write("errors_ok");
    EXPECT_FALSE(Export_Error_Flag);
    const std::string written = read_bytes(std::string("errors_ok") + c.ext);
    EXPECT_FALSE(written.empty());
    // A full disk part way: the error pair says so, the older file stays.
    korv::io::set_write_fault(static_cast<long long>(written.size() / 2));
    c.write("errors_ok");
    // The fault setting outlives the call, so -1 switches it off at once; otherwise it would
    // remain in force for the next case.
    korv::io::set_write_fault(-1);
    EXPECT_TRUE(Export_Error_Flag);
    EXPECT_EQ(Export_Error_Message, fixed_text(c.failed, 132));
    // The bytes must equal the earlier complete file, so a failed export may neither truncate it
    // nor leave a partly written one under its name.
    EXPECT_EQ(read_bytes(std::string("errors_ok") + c.ext), written);
  }
}

}  // namespace korv_export_test

}  // namespace korv
