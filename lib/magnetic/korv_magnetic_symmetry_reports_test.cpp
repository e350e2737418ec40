// Magnetic structure and Shubnikov group reports, against layouts written out
// by hand; models read from keyword-file fixtures; coefficients and induced
// moments worked out by hand (phases: exp(-2 pi i / 8) = (1 - i)/sqrt 2).
#include "korv_magnetic_symmetry_reports.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "korv_crystal_metrics.h"
#include "korv_crystallographic_symmetry.h"
#include "korv_io_units.h"
#include "korv_magnetic_symmetry.h"
#include "korv_structure_files_lines.h"
#include "korv_test_files.h"
#include "korv_text.h"

namespace korv {
namespace korv_magnetic_symmetry_reports_test {

using korv::test::split_lines;
using korv::test::unit_lines;

using C = std::complex<float>;

void expect_lines(const std::vector<std::string>& got, const std::vector<std::string>& want) {
  for (size_t i = 0; i < std::max(got.size(), want.size()); ++i)
    EXPECT_EQ(i < got.size() ? got[i] : "<none>", i < want.size() ? want[i] : "<none>") << "line " << i + 1;
}

// The reports write text fields at full width, so expected lines need the same trailing blanks to
// compare equal.
std::string pad(const std::string& s, size_t n) { return fixed_text(s, n); }
// An operator line with "Symbol: " from column col.
std::string symm(int i, const std::string& op, const std::string& symbol, size_t col = 50) {
  // Imitates the i3 field for numbers up to 99, which makes the prefix 15 characters long.
  std::string s = " => SYMM(" + std::string(i < 10 ? "  " : " ") + std::to_string(i) + "): " + op;
  // Padding to col - 1 characters puts "Symbol: " at column col, as the t50 edit does. With the
  // default column there is room for an operator text of 34 characters; a longer one would be cut
  // here.
  s.resize(col - 1, ' ');
  return s + "Symbol: " + symbol;
}

// Holds the three records that one keyword file fills, so that a test can change them before it
// writes the report.
struct Read {
  Magnetic_Symmetry_Type model;
  Magnetic_Atom_List_Type atoms;
  Magnetic_Domain_Type domains;
};

// Writes the given lines to a file in the working directory and reads them back through the
// keyword reader, so the reports are tested on records as the reader leaves them. Every test
// passes its own file name, which keeps tests run side by side from overwriting each other's
// input.
Read read_klf(const std::string& name, const std::vector<std::string>& text) {
  {
    // The inner block ends the life of the stream, which flushes and closes the file before
    // Load_File_Lines opens it.
    std::ofstream f(name);
    for (const auto& l : text) f << l << "\n";
  }
  File_Lines_Type fl;
  Load_File_Lines(name, fl);
  Read r;
  int first = 0, last = 0;
  Read_Magnetic_Structure_KLF(fl, first, last, r.model, r.atoms, nullptr, &r.domains);
  // A function that returns a value cannot use the ASSERT macros, so a reader error is recorded
  // with its message and the test goes on.
  EXPECT_FALSE(MagSymmetry_Error_Flag) << trimmed(MagSymmetry_Error_Message);
  return r;
}

// Gives the blank line, rule, title and rule that open a section. The blank line after the second
// rule is not part of it; callers add it as the first line of what follows.
std::vector<std::string> banner(const std::string& title, size_t n) {
  return {"", std::string(n, '='), title, std::string(n, '=')};
}

void append(std::vector<std::string>& a, const std::vector<std::string>& b) { a.insert(a.end(), b.begin(), b.end()); }

// Two elements also serve as landmarks in finished reports: element 1, a rule of 36 signs that
// differs from the 35 of the symmetry heading, and element 2, the title. Inserting a line at the
// front would shift both.
const std::vector<std::string> Structure_Head = {"", std::string(36, '='), "== Magnetic Structure Information ==",
                                                 std::string(36, '='), "", " ", "== Magnetic Asymmetric Unit Data ==",
                                                 " ", ""};
const std::vector<std::string> Cell_Head = {
    "", " ", "== List of all atoms and Fourier coefficients in the primitive cell ==", " ", ""};

// Body-centred model, two operators and the centring copy x+1/2,y+1/2,z+1/2,
// one magnetic matrix each; k1 = (1/2,1/2,0) is equivalent to -k1 in I
// (2k1 = (1,1,0), h+k+l even), k2 = (1/4,0,0) is not.
const std::vector<std::string> Fourier_File = {
    "mag_structure",
    "  magmod Test",
    "  lattice I",
    "  kvect 0.5 0.5 0.0",
    "  kvect 0.25 0.0 0.0",
    "  magdom -u,-v,w,0.0 : 0.4",
    "  symm x,y,z",
    "  msym u,v,w,0.0",
    "  symm -x,-y,z",
    "  msym -u,-v,w,0.25",
    "  symm x+1/2,y+1/2,z+1/2",
    "  msym u,v,w,0.0",
    "  matom Fe1 MFE3 0.1 0.2 0.3 0.5 1.0",
    "  skp 1 1 1.0 2.0 3.0 0.0 0.0 0.0 0.0",
    "  skp 2 1 1.0 0.0 0.0 0.0 1.0 0.0 0.125",
    "end_mag"};

// Compares the whole report of a magnetic-matrix model line by line, then repeats it with an empty
// atom list. Two propagation vectors, one of each kind, bring out both layouts of a coefficient in
// the asymmetric unit.
TEST(MagneticStructureReport, FourierModelFromKeywordFile) {
  const Read r = read_klf("MagneticStructureReport_Fourier.klf", Fourier_File);
  std::vector<std::string> want = banner("== Magnetic Symmetry Information ==", 35);
  // The file says "magmod Test" and the expected name is in lower case, as the reader stores it.
  // The single centring vector fills half of a 100-character line, hence the padding.
  append(want, {"",
                " => Magnetic  model name: test",
                " => Crystal lattice type: I",
                " => Number of Magnetic operators/Crystallographic operator:  1",
                " => The crystallographic structure is acentric  ",
                " => The magnetic structure is acentric  ",
                " => Number of propagation vectors:  2",
                " => Propagation vectors # 1 = (  0.5000  0.5000  0.0000 )",
                " => Propagation vectors # 2 = (  0.2500  0.0000  0.0000 )",
                " => Centring vectors:  1",
                pad(" => Latt( 1): (1/2,1/2,1/2)", 100),
                "",
                " => List of all Symmetry Operators and Symmetry Symbols",
                "",
                // the reader keeps the blank that follows the keyword
                symm(1, " x,y,z", "1"),
                "    MSYMM( 1, 1):  u,v,w,0.0",
                symm(2, " -x,-y,z", "2 0,0,z"),
                "    MSYMM( 2, 1):  -u,-v,w,0.25",
                symm(3, " x+1/2,y+1/2,z+1/2", "t (1/2,1/2,1/2)"),
                "    MSYMM( 3, 1):  u,v,w,0.0"});
  append(want, Structure_Head);
  // Set 1 belongs to k1 and is written as a bare real vector; set 2 belongs to k2 and gets the
  // factor 1/2, both parts and the phase.
  append(want,
         {"  The Fourier coefficients are of the form: Sk(j) = 1/2 { Rk(j) + i Ik(j) } exp {-2pi i Mphask(j)}",
          "  They are written for each atom j as Sk( j)= 1/2 {(Rx Ry Rz)+i( Ix Iy Iz)} exp{-2pi i Mphask} -> MagMatrix # imat",
          "  In case of k=2H (H reciprocal lattice vector) Sk(j)= (Rx Ry Rz)",
          "   Atom Fe1       MFE3   0.10000   0.20000   0.30000   0.50000   1.00000",
          "     Sk( 1) =  (    1.00000    2.00000    3.00000)  -> MagMatrix #   1",
          "     Sk( 2) = 1/2 {(    1.00000    0.00000    0.00000) + i (    0.00000    1.00000    0.00000)}  exp { -2pi i "
          "  0.12500}  -> MagMatrix #   1"});
  append(want, Cell_Head);
  // Set 2 under operator 2, in steps: S = (1, i, 0), R S = (-1, -i, 0), times i gives (-i, 1, 0),
  // times (1 - i)/sqrt 2 gives (-1 - i, 1 - i, 0)/sqrt 2. The real parts are then -0.70711 and
  // 0.70711, the imaginary parts both -0.70711. A coordinate of -0.10000 fills its f8.5 field, so
  // neighbouring numbers touch.
  append(want, {
                   // identity: S_j exp(-2 pi i phase_j); S_2 = (1, i, 0) times (1 - i)/sqrt 2
                   " =>  Atom Fe1       ( 1) : 0.10000 0.20000 0.30000",
                   "     Sk( 1) = 1/2 {(   1.00000   2.00000   3.00000) + i (   0.00000   0.00000   0.00000)}",
                   "     Sk( 2) = 1/2 {(   0.70711   0.70711   0.00000) + i (  -0.70711   0.70711   0.00000)}",
                   // 2z with phase 1/4: (R S) i, then the set's phase
                   " =>  Atom Fe1       ( 2) :-0.10000-0.20000 0.30000",
                   "     Sk( 1) = 1/2 {(   0.00000   0.00000   0.00000) + i (  -1.00000  -2.00000   3.00000)}",
                   "     Sk( 2) = 1/2 {(  -0.70711   0.70711   0.00000) + i (  -0.70711  -0.70711   0.00000)}",
                   // operator 3 only adds the I centring: no line
                   "  ",
                   " => Magnetic S-Domains are present",
                   "      Matrix of Magnetic Domain #: 1 -> Population:       0.4000",
                   "                      -1   0   0",
                   "                       0  -1   0",
                   "                       0   0   1",
               });
  expect_lines(
      unit_lines(62, [&](int u) { EXPECT_EQ(Write_Magnetic_Structure(u, r.model, r.atoms, &r.domains), io::io_ok); }),
      want);

  // Without atoms: no centric lines and no structure section; domains still.
  Magnetic_Atom_List_Type none;
  // The domains are passed again, which shows that their section does not depend on the atoms.
  const auto bare = unit_lines(63, [&](int u) { Write_Magnetic_Structure(u, r.model, none, &r.domains); });
  std::vector<std::string> bare_want;
  // The only expected lines that contain "structure is" are the two centric or acentric
  // statements, which need at least one atom.
  for (const auto& l : want)
    if (l.find("structure is") == std::string::npos) bare_want.push_back(l);
  // The search finds the rule of 36 signs, and one step back includes the blank line before it.
  // Everything from there up to the domain heading belongs to the atom sections and is removed;
  // the search has to follow the filtering, since that builds the list.
  const auto cut = std::find(bare_want.begin(), bare_want.end(), Structure_Head[1]) - 1;
  const auto domains = std::find(bare_want.begin(), bare_want.end(), " => Magnetic S-Domains are present");
  bare_want.erase(cut, domains);
  expect_lines(bare, bare_want);
}

// Basis functions: irrep 1 with two functions, the second imaginary (i c2).
// Atom coefficients (2, 1), phase 1/4: T = -i (2 bf1 + i bf2).
TEST(MagneticStructureReport, BasisFunctionModel) {
  // The -2 in the irreps line declares two complex functions, so each operator has a basr and a
  // basi line with six numbers, three per function. The icomp flags 0 1 make only the second atom
  // coefficient imaginary.
  const Read r = read_klf("MagneticStructureReport_Basis.klf",
                          {"mag_structure", "  magmod bf", "  irreps 1 -2", "  icomp 0 1", "  kvect 0.5 0.5 0",
                           "  symm x,y,z", "  basr 1 0 0 0 1 0", "  basi 0 0 0 0 0 1", "  symm -x,-y,z",
                           "  basr -1 0 0 0 -1 0", "  basi 0 0 0 0 0 1", "  matom Mn1 MMN2 0.1 0.2 0.3 0.5 1",
                           "  bfcoef 1 1 2.0 1.0 0.25", "end_mag"});
  std::vector<std::string> want = banner("== Magnetic Symmetry Information ==", 35);
  // The file has no lattice line and the report is expected to show P. Both functions of an
  // operator share one line, separated by two extra blanks.
  append(want,
         {"", " => Magnetic  model name: bf", " => Crystal lattice type: P",
          " => Number of Irreducible Representations:  1",
          " => Number of basis functions of Irreducible Representation #  1 : -2  Indicators for real(0)/imaginary(1):  0 1",
          " => The crystallographic structure is acentric  ", " => The magnetic structure is acentric  ",
          " => Number of propagation vectors:  1", " => Propagation vectors # 1 = (  0.5000  0.5000  0.0000 )", "",
          " => List of all Symmetry Operators and Symmetry Symbols", "", symm(1, " x,y,z", "1"),
          "    BASR( 1, 1):    1.0000   0.0000   0.0000     0.0000   1.0000   0.0000",
          "    BASI( 1, 1):    0.0000   0.0000   0.0000     0.0000   0.0000   1.0000", symm(2, " -x,-y,z", "2 0,0,z"),
          "    BASR( 2, 1):   -1.0000   0.0000   0.0000     0.0000  -1.0000   0.0000",
          "    BASI( 2, 1):    0.0000   0.0000   0.0000     0.0000   0.0000   1.0000"});
  append(want, Structure_Head);
  append(want, {"  The Fourier coefficients are of the form: Sk(j) = 1/2 Sum(i){Ci* Basf(i,imat)} exp {-2pi i Mphask(j)}",
                "  Where Ci are coefficients given below, Basf are the basis functions given above -> Irrep# imat",
                "   Atom Mn1       MMN2   0.10000   0.20000   0.30000   0.50000   1.00000",
                "  Coef_BasF( 1) = 1/2 {(    2.00000    1.00000)}  exp { -2pi i   0.25000}  -> Irrep #   1"});
  append(want, Cell_Head);
  // For operator 1, bf1 = (1, 0, 0) and bf2 = (0, 1, i), so 2 bf1 + i bf2 = (2, i, -1). Operator 2
  // has bf1 = (-1, 0, 0) and bf2 = (0, -1, i), which gives (-2, -i, -1). The zeros left by the
  // factor -i must appear without a minus sign.
  append(want, {" =>  Atom Mn1       ( 1) :  0.10000  0.20000  0.30000",
                // -i (2, i, -1)
                "     Sk( 1) = 1/2 {(    0.00000    1.00000    0.00000) + i (   -2.00000    0.00000    1.00000)}",
                " =>  Atom Mn1       ( 2) : -0.10000 -0.20000  0.30000",
                // -i (-2, -i, -1)
                "     Sk( 1) = 1/2 {(    0.00000   -1.00000    0.00000) + i (    2.00000    0.00000    1.00000)}", "  "});
  expect_lines(unit_lines(64, [&](int u) { Write_Magnetic_Structure(u, r.model, r.atoms); }), want);
}

// Field-induced moments: H = B d / |d| (Cartesian length of d), M = chi H.
// Orthorhombic 4 x 5 x 6 cell, B = 2 T along c: H = (0, 0, 1/3).
const std::vector<std::string> Induced_File = {"mag_structure",
                                               "  magmod Induced",
                                               "  lattice P",
                                               "  mag_field 2.0 0.0 0.0 1.0",
                                               "  symm x,y,z",
                                               "  msym u,v,w,0.0",
                                               "  symm -x,-y,z",
                                               "  msym -u,-v,w,0.0",
                                               "  matom Ho1 JHO3 0.1 0.2 0.3 0.5 1.0",
                                               "  chi 1.0 2.0 3.0 0.0 0.5 0.0",
                                               "end_mag"};

// Writes the same list with and without a cell. Only the primitive-cell section may change its
// form.
TEST(MagneticStructureReport, FieldInducedWithAndWithoutCell) {
  const Read r = read_klf("MagneticStructureReport_Induced.klf", Induced_File);
  Cell_Type cell;
  set_crystal_cell(Vec3f{{4.0f, 5.0f, 6.0f}}, Vec3f{{90.0f, 90.0f, 90.0f}}, cell);
  const auto got = unit_lines(65, [&](int u) { Write_Magnetic_Structure(u, r.model, r.atoms, nullptr, &cell); });
  // These lines serve both reports, because the asymmetric unit prints the stored field and tensor
  // and never asks for the cell.
  const std::vector<std::string> asym = {
      "  The magnetic structure is induced by an applied magnetic field of    2.000 Tesla",
      "  The direction of the applied magnetic field is: [   0.000   0.000   1.000 ] in crystal space",
      "   Atom Ho1       JHO3   0.10000   0.20000   0.30000   0.50000   1.00000",
      "     Chi-Tensor( Chi11,Chi22,Chi33,Chi12,Chi13,Chi23) =  (   1.00000   2.00000   3.00000   0.00000   0.50000   "
      "0.00000)"};
  std::vector<std::string> want = Structure_Head;
  append(want, asym);
  append(want, Cell_Head);
  // The tensor rows are indented by 28 blanks, after which each number takes 14 columns.
  const std::string b28(28, ' ');
  append(want, {// chi H = (0.5/3, 0, 1)
                " =>  Atom Ho1       ( 1) :    0.10000    0.20000    0.30000   Induced moment: [    0.16667    0.00000    "
                "1.00000 ]",
                "             Local Susceptibility Tensor: ", b28 + "       1.00000       0.00000       0.50000",
                b28 + "       0.00000       2.00000       0.00000", b28 + "       0.50000       0.00000       3.00000",
                // 2z: chi13 changes sign, the position is reduced into the cell
                " =>  Atom Ho1       ( 2) :    0.90000    0.80000    0.30000   Induced moment: [   -0.16667    0.00000    "
                "1.00000 ]",
                "             Local Susceptibility Tensor: ", b28 + "       1.00000       0.00000      -0.50000",
                b28 + "       0.00000       2.00000       0.00000", b28 + "      -0.50000       0.00000       3.00000"});
  // Two steps back from the title is the blank line that opens the structure section. The
  // comparison starts there and leaves out the symmetry section.
  const auto start = std::find(got.begin(), got.end(), Structure_Head[2]) - 2;
  ASSERT_GE(start - got.begin(), 0);
  expect_lines(std::vector<std::string>(start, got.end()), want);

  // No cell: asymmetric unit still in the susceptibility form, the primitive
  // cell in the Fourier form (no coefficient sets: atom lines only).
  const auto nocell = unit_lines(66, [&](int u) { Write_Magnetic_Structure(u, r.model, r.atoms); });
  // Unlike the induced listing, the Fourier form keeps the image at -0.1, -0.2 unreduced, uses
  // narrower coordinates and ends the atom with a line of two blanks.
  std::vector<std::string> want2 = Structure_Head;
  append(want2, asym);
  append(want2, Cell_Head);
  append(want2, {" =>  Atom Ho1       ( 1) : 0.10000 0.20000 0.30000", " =>  Atom Ho1       ( 2) :-0.10000-0.20000 0.30000",
                 "  "});
  const auto s2 = std::find(nocell.begin(), nocell.end(), Structure_Head[2]) - 2;
  ASSERT_GE(s2 - nocell.begin(), 0);
  expect_lines(std::vector<std::string>(s2, nocell.end()), want2);
}

// Calls the operator function directly, first with the identity matrix to isolate the phase, then
// with phase 0 to isolate the matrix.
TEST(MagneticStructureReport, ApplyOperatorToCoefficient) {
  // All three components differ and two have both parts non-zero, so exchanged components,
  // exchanged parts or a wrong sign would show.
  const Mag_Coefficient s{{C(1.0f, 2.0f), C(-3.0f, 0.5f), C(0.0f, -1.0f)}};
  Magnetic_Oper_Type id;
  id.rotation = Mat3i::from_rows({{1, 0, 0}, {0, 1, 0}, {0, 0, 1}});
  id.phase = 0.5f;  // -S
  Mag_Coefficient t = Apply_Magnetic_Operator_To_Coefficient(id, s);
  for (int i = 1; i <= 3; ++i) {
    EXPECT_NEAR(t(i).real(), -s(i).real(), 1e-6f);
    EXPECT_NEAR(t(i).imag(), -s(i).imag(), 1e-6f);
  }
  id.phase = 0.25f;  // i S: parts exchanged, the new real part negated
  t = Apply_Magnetic_Operator_To_Coefficient(id, s);
  for (int i = 1; i <= 3; ++i) {
    EXPECT_NEAR(t(i).real(), -s(i).imag(), 1e-6f);
    EXPECT_NEAR(t(i).imag(), s(i).real(), 1e-6f);
  }
  // A matrix mixing components: (y, -x, z) with phase 0.
  Magnetic_Oper_Type m;
  // The matrix is not symmetric, so a product with its transpose would give (-y, x, z) and fail.
  m.rotation = Mat3i::from_rows({{0, 1, 0}, {-1, 0, 0}, {0, 0, 1}});
  t = Apply_Magnetic_Operator_To_Coefficient(m, s);
  // Exact comparison is sound here: the phase factor is exactly 1 and the matrix entries are 0, 1
  // and -1, so no rounding enters.
  EXPECT_EQ(t(1), s(2));
  EXPECT_EQ(t(2), -s(1));
  EXPECT_EQ(t(3), s(3));
}

// Only Chi13 = v: M = (v H3, 0, 0) for H along c and (0, 0, v H1) along a.
// A monoclinic cell (beta = 100) scales each direction by its own length.
TEST(MagneticStructureReport, InducedMomentsFromSusceptibility) {
  Cell_Type cell;
  set_crystal_cell(Vec3f{{4.0f, 5.0f, 6.0f}}, Vec3f{{90.0f, 100.0f, 90.0f}}, cell);
  // P 1 has no operation besides the identity, so it puts no constraint on the tensor and the lone
  // Chi13 survives to the product.
  Space_Group_Type p1;
  Set_SpaceGroup("P 1", p1);
  struct Case {
    Vec3f dir;
    double length;  // Cartesian length of dir, by hand
    Vec3f m_per_v;  // M / (v B / length)
  };
  // The length of a + c from the cosine rule, with cos 100 degrees negative: the square root of 16
  // + 36 - 8.34, about 6.61.
  const double ac = std::sqrt(16.0 + 36.0 + 2.0 * 4.0 * 6.0 * std::cos(100.0 * std::acos(-1.0) / 180.0));
  // Chi13 couples the first and third components, so a field along c gives a moment along a and
  // the reverse; for (1, 0, 1) both appear with equal weight.
  const Case cases[] = {{Vec3f{{0, 0, 1}}, 6.0, Vec3f{{1, 0, 0}}},
                        {Vec3f{{1, 0, 0}}, 4.0, Vec3f{{0, 0, 1}}},
                        {Vec3f{{1, 0, 1}}, ac, Vec3f{{1, 0, 1}}}};
  for (const auto& c : cases) {
    Magnetic_Atom_List_Type atoms;
    Allocate_Magnetic_Atom_List(1, atoms);
    atoms.atom(1).x = Vec3f{{0.1f, 0.2f, 0.3f}};
    atoms.atom(1).chi = Vec<float, 6>{{0, 0, 0, 0, 0.75f, 0}};
    // A value left over from earlier use: the check for zero below would prove nothing if the
    // imaginary part had started at 0.
    atoms.atom(1).ski(1, 1) = 9.0f;
    Calc_Induced_Moments(cell, p1, 2.0f, c.dir, atoms);
    // Here v = 0.75 and B = 2, which gives 1.5/6 = 0.25 along c, 1.5/4 = 0.375 along a and about
    // 0.227 along the diagonal.
    const double scale = 0.75 * 2.0 / c.length;
    for (int i = 1; i <= 3; ++i) {
      EXPECT_NEAR(atoms.atom(1).skr(i, 1), scale * c.m_per_v(i), 1e-5);
      EXPECT_EQ(atoms.atom(1).ski(i, 1), 0.0f);
    }
    EXPECT_FALSE(atoms.field_applied);  // the list's own field is not touched
    // Storing a moment in set 1 does not declare the set; n_sk stays at 0, so a report in the
    // Fourier form would not list it.
    EXPECT_EQ(atoms.atom(1).n_sk, 0);
  }
}

// On the four-fold axis of P4 (0,0,z) the site symmetry forbids Chi12,
// Chi13 and Chi23 and ties Chi22 to Chi11; H along c gives M = (0, 0, Chi33 H3).
TEST(MagneticStructureReport, InducedMomentsObeyTheSiteSymmetry) {
  Cell_Type cell;
  // With c = 6 and a field of 3 along c, H is (0, 0, 0.5), the value expected in the first line of
  // the listing.
  set_crystal_cell(Vec3f{{4.0f, 4.0f, 6.0f}}, Vec3f{{90.0f, 90.0f, 90.0f}}, cell);
  Space_Group_Type p4;
  Set_SpaceGroup("P 4", p4);
  Magnetic_Atom_List_Type atoms;
  Allocate_Magnetic_Atom_List(2, atoms);
  atoms.atom(1).x = Vec3f{{0.0f, 0.0f, 0.3f}};
  // The 0.4 is a Chi13 that the four-fold axis forbids. If it stayed, the moment would have a
  // first component of 0.4 * 0.5 = 0.2 instead of 0.
  atoms.atom(1).chi = Vec<float, 6>{{1.5f, 1.5f, 2.5f, 0.0f, 0.4f, 0.0f}};
  atoms.atom(2).x = Vec3f{{0.0f, 0.0f, 0.7f}};
  // This tensor already obeys the site symmetry and has to come through unchanged, although it is
  // constrained after another atom with the same running codes.
  atoms.atom(2).chi = Vec<float, 6>{{1.5f, 1.5f, 2.5f, 0.0f, 0.0f, 0.0f}};
  const auto out = unit_lines(67, [&](int u) { Calc_Induced_Moments(cell, p4, 3.0f, Vec3f{{0, 0, 1}}, atoms, u); });
  for (int a = 1; a <= 2; ++a) {
    EXPECT_NEAR(atoms.atom(a).chi(5), 0.0f, 1e-6f) << a;
    EXPECT_NEAR(atoms.atom(a).chi(1), 1.5f, 1e-6f) << a;
    EXPECT_NEAR(atoms.atom(a).chi(2), 1.5f, 1e-6f) << a;
    EXPECT_NEAR(atoms.atom(a).skr(1, 1), 0.0f, 1e-6f) << a;
    // Chi33 times H3, 2.5 * 0.5 = 1.25, the same for both atoms.
    EXPECT_NEAR(atoms.atom(a).skr(3, 1), 2.5f * 0.5f, 1e-6f) << a;
  }
  ASSERT_EQ(out.size(), 7u);
  EXPECT_EQ(out[0], " => Applied Magnetic Field:   0.0000  0.0000  0.5000");
  EXPECT_EQ(out[3], "            Induced  Moment:   0.0000  0.0000  1.2500");
  // rfind with start position 0 can match only at the beginning, so this tests the prefix and
  // leaves the numbers open.
  EXPECT_EQ(out[4].rfind(" Atom #   2 Chi      values: ", 0), 0u);
}

// A Shubnikov group whose space group (P 1 2/m 1) is filled in the test.
Shubnikov_Group_Type p2m_fixture() {
  // Filling the record by hand keeps the expected text independent of the space-group tables.
  // Tests change single fields of the returned copy.
  Shubnikov_Group_Type g;
  set_text(g.symbol, "P 2'/m'");
  Space_Group_Type& s = g.space_group;
  s.Spg_Number = 10;
  set_text(s.HM_Symbol, "P 1 2/m 1");
  set_text(s.Hall_Symbol, "-P 2y");
  set_text(s.Setting_Type, "Standard");
  set_text(s.Crystal_System, "Monoclinic");
  set_text(s.Laue_Class, "2/m");
  set_text(s.Point_Group, "2/m");
  set_text(s.Lattice_Letter, "P");
  set_text(s.Lattice_Symbol, "mP");
  // The count includes the null translation, so a primitive lattice has 1 and a single zero column
  // in Latt_trans.
  s.Num_Latt = 1;
  s.Latt_trans = Array2<float>(3, 1, 0.0f);
  set_text(s.Centre_Text, "Centric (-1 at origin)");
  // Code 2 stands for a centre at the origin, for which no "Centre at" line is written; the
  // centring test switches it to 0.
  s.Centric_Code = 2;
  // Two operators without the inversion and four with it: the last two texts below are the first
  // two with all signs reversed.
  s.Num_Ops = 2;
  s.Multiplicity = 4;
  s.Num_Generators = 1;
  s.SymopSymb = Array1<std::string>(4, blank_text(50));
  const char* t[4] = {"x,y,z", "-x,y,-z", "-x,-y,-z", "x,-y,z"};
  for (int i = 1; i <= 4; ++i) set_text(s.SymopSymb(i), t[i - 1]);
  // Only the upper limits, column 2, are set; the lower ones keep their initial value and are
  // expected as 0.000.
  s.Asym_Unit(1, 2) = 0.5f;
  s.Asym_Unit(2, 2) = 0.5f;
  s.Asym_Unit(3, 2) = 1.0f;
  g.time_inversion(2) = -1;
  return g;
}

TEST(ShubnikovGroupReport, FixtureByHand) {
  // The primitive lattice gives a heading with 0 vectors, followed by one blank line of 100
  // characters from the two-column block and then an empty line. The limits for y and z are
  // indented to stand under those for x.
  const std::vector<std::string> want = {"",
                                         "",
                                         "        Information on Space Group: ",
                                         "        --------------------------- ",
                                         "",
                                         " =>       Shubnikov Symbol: " + pad("P 2'/m'", 50),
                                         " =>  Number of Space group:  10",
                                         " => Hermann-Mauguin Symbol: " + pad("P 1 2/m 1", 20),
                                         " =>            Hall Symbol: " + pad("-P 2y", 16),
                                         " =>   Table Setting Choice: " + pad("", 5),
                                         " =>           Setting Type: " + pad("Standard", 90),
                                         " =>         Crystal System: " + pad("Monoclinic", 12),
                                         " =>             Laue Class: " + pad("2/m", 5),
                                         " =>            Point Group: " + pad("2/m", 5),
                                         " =>        Bravais Lattice: P",
                                         " =>         Lattice Symbol: mP",
                                         " => Reduced Number of S.O.:   2",
                                         " =>   General multiplicity:   4",
                                         " =>         Centrosymmetry: " + pad("Centric (-1 at origin)", 80),
                                         " => Generators (exc. -1&L):   1",
                                         " =>        Asymmetric unit:  0.000 <= x <=  0.500",
                                         std::string(28, ' ') + " 0.000 <= y <=  0.500",
                                         std::string(28, ' ') + " 0.000 <= z <=  1.000",
                                         " => Centring vectors:  0",
                                         std::string(100, ' '),
                                         "",
                                         " => List of all Symmetry Operators and Symmetry Symbols",
                                         "",
                                         symm(1, "x,y,z", "1"),
                                         symm(2, "-x,y,-z", "2 0,y,0"),
                                         symm(3, "-x,-y,-z", "-1 0,0,0"),
                                         symm(4, "x,-y,z", "m x,0,z")};
  expect_lines(unit_lines(68, [](int u) { EXPECT_EQ(Write_Shubnikov_Group(p2m_fixture(), u), io::io_ok); }), want);
}

// Centring blocks: C (one vector), F (three), a Z lattice (heading counts the
// null translation); a centre off the origin adds the "Centre at" line.
TEST(ShubnikovGroupReport, CentringBlocksAndCentre) {
  // lines holds the heading and the complete block below it, so a case also fixes how many lines
  // the block takes.
  struct Case {
    const char* letter;
    std::vector<Vec3f> vectors;
    std::vector<std::string> lines;  // heading and block
  };
  const Vec3f h{{0.5f, 0.5f, 0.0f}}, k{{0.0f, 0.5f, 0.5f}}, l{{0.5f, 0.0f, 0.5f}};
  // One vector leaves the right half of its line blank, three use a line and a half, and two fill
  // a line exactly, after which the block still ends with a blank line of 100 characters.
  const Case cases[] = {
      {"C", {h}, {" => Centring vectors:  1", pad(" => Latt( 1): (1/2,1/2,0)", 100)}},
      {"F",
       {h, k, l},
       {" => Centring vectors:  3", pad(" => Latt( 1): (1/2,1/2,0)", 50) + pad(" => Latt( 2): (0,1/2,1/2)", 50),
        pad(" => Latt( 3): (1/2,0,1/2)", 100)}},
      {"Z",
       {h, k},
       {" => Non-conventional Centring vectors:  3",
        pad(" => Latt( 1): (1/2,1/2,0)", 50) + pad(" => Latt( 2): (0,1/2,1/2)", 50), std::string(100, ' ')}},
  };
  for (const auto& c : cases) {
    Shubnikov_Group_Type g = p2m_fixture();
    set_text(g.space_group.Lattice_Letter, c.letter);
    // One more than the vectors listed, for the null translation; this is why the Z heading says 3
    // for two vectors.
    g.space_group.Num_Latt = static_cast<int>(c.vectors.size()) + 1;
    g.space_group.Latt_trans = Array2<float>(3, g.space_group.Num_Latt, 0.0f);
    for (size_t n = 0; n < c.vectors.size(); ++n)
      for (int i = 1; i <= 3; ++i) g.space_group.Latt_trans(i, static_cast<int>(n) + 2) = c.vectors[n](i);
    g.space_group.Centric_Code = 0;
    g.space_group.Centre_Coord = Vec3f{{0.25f, 0.25f, 0.0f}};
    const auto got = unit_lines(69, [&](int u) { Write_Shubnikov_Group(g, u); });
    ASSERT_GE(got.size(), 24u + c.lines.size());
    // Indices 0 to 22 are the fixed lines up to the z limits. The centre line takes index 23 and
    // moves the centring heading to 24.
    EXPECT_EQ(got[23], " =>              Centre at: (1/4,1/4,0)") << c.letter;
    expect_lines(std::vector<std::string>(got.begin() + 24, got.begin() + 24 + static_cast<long>(c.lines.size())),
                 c.lines);
    // The empty line before the operator list has to follow at once, so a block with a line too
    // many is caught as well.
    EXPECT_EQ(got[24 + c.lines.size()], "") << c.letter;
  }
}

// A grey group lists its space group's operators once, as any group: the
// report shows no time inversion.
TEST(ShubnikovGroupReport, GreyGroupListsEachOperatorOnce) {
  Shubnikov_Group_Type g;
  Magnetic_Symmetry_Type model;
  Set_Shubnikov_Group_From_Symbol("P -1 1'", g, model);
  ASSERT_FALSE(MagSymmetry_Error_Flag) << trimmed(MagSymmetry_Error_Message);
  ASSERT_TRUE(g.grey);
  const auto got = unit_lines(70, [&](int u) { Write_Shubnikov_Group(g, u); });
  ASSERT_GE(got.size(), 2u);
  // The two operators of P -1 are numbered 1 and 2 and close the report, so they are the whole
  // list.
  expect_lines(std::vector<std::string>(got.end() - 2, got.end()),
               {symm(1, "x,y,z", "1"), symm(2, "-x,-y,-z", "-1 0,0,0")});
  g.grey = false;
  // With the flag cleared the text must be identical, so grey has no influence on what is written.
  EXPECT_EQ(unit_lines(70, [&](int u) { Write_Shubnikov_Group(g, u); }), got);
}

// Items the record cannot hold are skipped, not read past: a magnetic-matrix
// number without a matrix, more operators counted than stored, more sets
// than the atom has room for.  Numbers too wide for their field are asterisks.
TEST(MagneticStructureReport, InconsistentRecordsAndWideNumbers) {
  Read r = read_klf("MagneticStructureReport_Inconsistent.klf", Fourier_File);
  // Keep exactly the three operators read, then claim forty.
  Magnetic_Symmetry_Type& m = r.model;
  // Arrays of exactly three elements make the claimed count of 40 exceed the storage whatever size
  // the reader had allocated.
  Array1<Sym_Oper_Type> ops(3);
  Array1<std::string> texts(3);
  Array2<Magnetic_Oper_Type> mops(3, 1);
  Array2<std::string> mtexts(3, 1);
  for (int k = 1; k <= 3; ++k) {
    ops(k) = m.ops(k);
    texts(k) = m.op_symbols(k);
    mops(k, 1) = m.mag_ops(k, 1);
    mtexts(k, 1) = m.mag_op_symbols(k, 1);
  }
  m.ops = ops;
  m.op_symbols = texts;
  m.mag_ops = mops;
  m.mag_op_symbols = mtexts;
  // The report takes the smaller of this count and the array sizes, so three operators are written
  // and the write status stays good.
  m.reduced_op_count = 40;
  // The model has one matrix per operator, so number 7 names none. The asymmetric unit still
  // prints it, while the primitive cell skips the set.
  r.atoms.atom(1).mag_matrix(2) = 7;
  r.atoms.atom(1).n_sk = 99;
  // Nine digits, the point and five decimals need 15 characters, so the f11.5 field shows 11
  // asterisks and the columns after it keep their places.
  r.atoms.atom(1).skr(1, 1) = 123456789.0f;
  r.atoms.atom(1).x(1) = 12345.5f;  // 11 characters in f10.5
  const auto got = unit_lines(71, [&](int u) { EXPECT_EQ(Write_Magnetic_Structure(u, r.model, r.atoms), io::io_ok); });
  // Set 1 belongs to the vector equivalent to its negative, so the wide number stands in the short
  // real form of the asymmetric unit, and it stands there once.
  EXPECT_EQ(std::count(got.begin(), got.end(),
                       "     Sk( 1) =  (***********    2.00000    3.00000)  -> MagMatrix #   1"),
            1);
  EXPECT_EQ(std::count(got.begin(), got.end(),
                       "   Atom Fe1       MFE3**********   0.20000   0.30000   0.50000   1.00000"),
            1);
  int cell_sets = 0, atoms_listed = 0;
  for (const auto& l : got) {
    // Both sections start a line for set 2 with the same characters, but only the asymmetric unit
    // writes the exp factor. Lines without it therefore come from the primitive cell.
    cell_sets += l.rfind("     Sk( 2) = 1/2 {(", 0) == 0 && l.find("exp") == std::string::npos;
    atoms_listed += l.rfind(" =>  Atom Fe1", 0) == 0;
  }
  EXPECT_EQ(cell_sets, 0);     // set 2 names matrix 7: no line in the primitive cell
  EXPECT_EQ(atoms_listed, 2);  // operator 3 is still the I copy of operator 1
}

TEST(ShubnikovGroupReport, StandardOutputWhenNoUnit) {
  // Text still buffered from earlier output has to leave the unit before the capture starts, or it
  // would land in the captured text and shift the line numbers checked below.
  io::flush_unit(io::stdout_unit);
  ::testing::internal::CaptureStdout();
  Write_Shubnikov_Group(p2m_fixture());
  // The report may still sit in the unit's buffer; flushing before the capture ends brings its
  // last lines into the text.
  io::flush_unit(io::stdout_unit);
  const auto got = split_lines(::testing::internal::GetCapturedStdout());
  ASSERT_GE(got.size(), 6u);
  // Five heading lines come first, so index 5 is the symbol line; together with the last operator
  // it shows that both ends of the report reached standard output.
  EXPECT_EQ(got[5], " =>       Shubnikov Symbol: " + pad("P 2'/m'", 50));
  EXPECT_EQ(got.back(), symm(4, "x,-y,z", "m x,0,z"));
}

}  // namespace korv_magnetic_symmetry_reports_test

}  // namespace korv
