// Atom-coordinates files: images per atom against the Wyckoff multiplicities
// of International Tables A, names and layouts.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>

#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "korv_crystal_metrics.h"
#include "korv_crystallographic_symmetry.h"
#include "korv_test_groups.h"
#include "korv_text.h"
#include "refine_exports.h"
#include "refine_output_test_job.h"

namespace refine::output_test {
namespace refine_export_atoms_test {

std::vector<std::string> file_lines(const std::string& name) {
  std::ifstream in(name);
  std::vector<std::string> l;
  for (std::string s; std::getline(in, s);) l.push_back(s);
  return l;
}

void Make_Atom_Phase(const char* symbol, int jdi, int cen, const char* label, const korv::Vec3f& x) {
  Make_Job(1, 1, 10, 10.0f, 0.1f, 1.0f, {});
  Job.Atoms = korv::Array1<Refine_Atom_Type>(1);
  Refine_Phase_Type& ph = Job.Phases(1);
  korv::set_text(ph.Space_Group_Symbol, symbol);
  ph.SpG = korv::test::space_group(symbol);
  korv::set_crystal_cell(korv::Vec3f{{5.0f, 6.0f, 7.0f}}, korv::Vec3f{{90.0f, 90.0f, 90.0f}}, ph.Cell);
  ph.Nat = 1;
  ph.Jdi = jdi;
  ph.Cen = cen;
  Refine_Atom_Type& a = Job.Atoms(1);
  korv::set_text(a.Label, label);
  korv::set_text(a.Typ, "O");
  a.Values(1) = x(1), a.Values(2) = x(2), a.Values(3) = x(3), a.Values(4) = 0.5f, a.Values(5) = 1.0f;
}

// The images of the four-line blocks of a magnetic atom file: position in
// thousandths and the moment's c component, one per block from line 6 on.
std::vector<std::array<int, 4>> block_images(const std::vector<std::string>& l) {
  std::vector<std::array<int, 4>> out;
  for (size_t i = 5; i < l.size(); i += 4) {
    std::istringstream in(l[i].substr(l[i].find("MFE3") + 4));
    int mag = 0, vek = 0;
    float x = 0, y = 0, z = 0, b = 0, occ = 0, rx = 0, ry = 0, rz = 0;
    in >> mag >> vek >> x >> y >> z >> b >> occ >> rx >> ry >> rz;
    out.push_back({static_cast<int>(std::lround(x * 1000)), static_cast<int>(std::lround(y * 1000)),
                   static_cast<int>(std::lround(z * 1000)), static_cast<int>(std::lround(rz))});
  }
  return out;
}

using AtomFile = Output_Test;

// |Jdi| 2 completes the cell: the images of a site are its Wyckoff positions.
TEST_F(AtomFile, ImagesOfASiteAreItsWyckoffMultiplicity) {
  struct Case {
    const char* symbol;
    int cen;  // 2: the inversion at the origin is not among the listed operators
    korv::Vec3f x;
    int images;
  } cases[] = {
      {"F m -3 m", 2, {{0.0f, 0.0f, 0.0f}}, 4},         // 4a
      {"F m -3 m", 2, {{0.25f, 0.25f, 0.25f}}, 8},      // 8c
      {"F m -3 m", 2, {{0.0f, 0.25f, 0.25f}}, 24},      // 24d
      {"F m -3 m", 2, {{0.1f, 0.1f, 0.1f}}, 32},        // 32f
      {"F m -3 m", 2, {{0.11f, 0.17f, 0.23f}}, 192},    // 192l
      {"P n m a", 2, {{0.0482f, 0.25f, -0.00784f}}, 4}, // 4c
      {"P n m a", 2, {{0.3053f, 0.03865f, 0.72484f}}, 8},  // 8d
      {"P n m a", 2, {{0.0f, 0.0f, 0.5f}}, 4},          // 4b
      {"I a -3", 2, {{0.0f, 0.0f, 0.0f}}, 8},           // 8a
      {"I a -3", 2, {{0.3f, 0.0f, 0.25f}}, 24},         // 24d
      {"P m -3 m", 2, {{0.2f, 0.0f, 0.0f}}, 6},         // 6e
      {"P 21 3", 1, {{0.1f, 0.1f, 0.1f}}, 4},           // 4a
      // the centre off the origin (origin choice 1): both halves of the list
      {"P n n n:1", 1, {{0.11f, 0.17f, 0.23f}}, 8},     // 8m
      {"P n n n:1", 1, {{0.0f, 0.0f, 0.0f}}, 2},        // 2a
      {"P n n n:1", 1, {{0.25f, 0.25f, 0.25f}}, 4},     // 4e
      {"F d -3 m:1", 1, {{0.11f, 0.17f, 0.23f}}, 192},  // 192i
      {"F d -3 m:1", 1, {{0.0f, 0.0f, 0.0f}}, 8},       // 8a
  };
  for (const Case& c : cases) {
    Make_Atom_Phase(c.symbol, 2, c.cen, "O1", c.x);
    Write_Atom_Coordinates_File(1, 0);
    const auto l = file_lines("job1.atm");
    ASSERT_GE(l.size(), 3u + static_cast<size_t>(c.images)) << c.symbol << " " << c.x(1);
    // A primitive lattice writes each site once; a centred one may repeat
    // an operator image, each line with its own name.
    if (c.symbol[0] == 'P') {
      EXPECT_EQ(l.size(), 3u + static_cast<size_t>(c.images)) << c.symbol;
    }
    std::set<std::string> names, sites;
    for (size_t i = 3; i < l.size(); ++i) {
      names.insert(l[i].substr(0, l[i].find(' ')));
      sites.insert(l[i].substr(l[i].find(' ')));
    }
    EXPECT_EQ(names.size(), l.size() - 3u) << c.symbol;
    EXPECT_EQ(sites.size(), static_cast<size_t>(c.images)) << c.symbol << " " << c.x(1);
  }
}

// In a centred lattice every operator image is written, those that
// coincide included, each with its own number; the inversion and centring
// steps of |Jdi| 2 add only new sites.  I m m a at 4e (0, 1/4, z): its four
// listed operators give two sites (International Tables A, No. 74), each
// twice; |Jdi| 2 adds their two centring copies.  F m -3 m at 4a: the 24
// listed operators all give the origin, and the centring adds three sites.
TEST_F(AtomFile, CentredLatticeWritesEveryOperatorImage) {
  struct Case {
    const char* symbol;
    int jdi;
    korv::Vec3f x;
    size_t lines, sites;
  } cases[] = {
      {"I m m a", 1, {{0.0f, 0.25f, 0.1f}}, 4, 2},
      {"I m m a", 2, {{0.0f, 0.25f, 0.1f}}, 6, 4},
      {"F m -3 m", 1, {{0.0f, 0.0f, 0.0f}}, 24, 1},
      {"F m -3 m", 2, {{0.0f, 0.0f, 0.0f}}, 27, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.symbol) + " Jdi " + std::to_string(c.jdi) + " x " + std::to_string(c.x(1)));
    Make_Atom_Phase(c.symbol, c.jdi, 2, "La1", c.x);
    Write_Atom_Coordinates_File(1, 0);
    const auto l = file_lines("job1.atm");
    ASSERT_EQ(l.size(), 3u + c.lines);
    std::set<std::string> sites;
    for (size_t i = 3; i < l.size(); ++i) {
      EXPECT_EQ(l[i].substr(0, l[i].find(' ')), "La1_" + std::to_string(i - 2));
      sites.insert(l[i].substr(l[i].find(' ')));
    }
    EXPECT_EQ(sites.size(), c.sites);
    // The images of the listed operators: each site comes as often.
    const size_t nop = c.symbol[0] == 'I' ? 4u : 24u;
    std::multiset<std::string> op_sites;
    for (size_t i = 3; i < 3u + nop; ++i) op_sites.insert(l[i].substr(l[i].find(' ')));
    for (const auto& site : op_sites) EXPECT_EQ(op_sites.count(site), c.symbol[0] == 'I' ? 2u : 24u) << site;
  }
}

// A group built from generators takes its lattice from them; the file
// completes the cell with the centring of the symbol's lattice: C 1 2 1
// from x,y,z and -x,y,-z gives the four positions of 4c (International
// Tables A, No. 5, unique axis b).
TEST_F(AtomFile, SymbolLatticeCompletesAGroupOfGenerators) {
  Make_Atom_Phase("C 1 2 1", 2, 1, "O1", korv::Vec3f{{0.1f, 0.2f, 0.3f}});
  korv::Array1<std::string> gen(2);
  gen(1) = "x,y,z";
  gen(2) = "-x,y,-z";
  korv::Set_SpaceGroup("C 1 2 1", Job.Phases(1).SpG, &gen, 2, "GEN");
  ASSERT_FALSE(korv::Symm_Error_Flag) << korv::Symm_Error_Message;
  ASSERT_EQ(Job.Phases(1).SpG.Num_Latt, 1);
  Write_Atom_Coordinates_File(1, 0);
  const auto l = file_lines("job1.atm");
  const std::vector<std::string> want = {"O1_1  0.10000 0.20000 0.30000", "O1_2  0.90000 0.20000 0.70000",
                                         "O1_3  0.60000 0.70000 0.30000", "O1_4  0.40000 0.70000 0.70000"};
  ASSERT_GE(l.size(), 3u);
  EXPECT_EQ(std::vector<std::string>(l.begin() + 3, l.end()), want);
}

TEST_F(AtomFile, HeadNamesAndKeywordLayout) {
  Make_Atom_Phase("P m -3 m", 1, 2, "Oxygen", korv::Vec3f{{0.2f, 0.0f, 0.0f}});
  Write_Atom_Coordinates_File(1, 0);
  auto l = file_lines("job1.atm");
  ASSERT_EQ(l.size(), 9u);
  EXPECT_EQ(l[0], "TITLE  Atom coordinates of phase no:  1");
  EXPECT_EQ(l[1], "CELL    5.000000   6.000000   7.000000  90.000000  90.000000  90.000000");
  EXPECT_EQ(l[2], "SPGR P m -3 m            ");
  EXPECT_EQ(l[3], "Oxygen_1  0.20000 0.00000 0.00000");
  // Ten or more images keep their whole number.
  Make_Atom_Phase("F m -3 m", 2, 2, "Oxygen", korv::Vec3f{{0.0f, 0.25f, 0.25f}});
  Write_Atom_Coordinates_File(1, 0);
  l = file_lines("job1.atm");
  // 24d: the 24 listed operators give 12 sites twice each, the centring 12 more.
  ASSERT_EQ(l.size(), 39u);
  EXPECT_EQ(l[38].substr(0, 10), "Oxygen_36 ");
  // Keyword lines: the atom and a moment line of zeros.
  Make_Atom_Phase("P m -3 m", -1, 2, "O1", korv::Vec3f{{0.5f, 0.0f, 0.0f}});
  Write_Atom_Coordinates_File(1, 0);
  l = file_lines("job1.atm");
  ASSERT_EQ(l.size(), 3u + 2u * 3u);  // 3d: three images
  EXPECT_EQ(l[3], "ATOM O1       0.50000  0.00000  0.00000  0.50000  1.00000     O");
  EXPECT_EQ(l[4], "MK_P   1     0.000    0.000    0.000    0.000    0.000    0.000  0.00000");
  // Through the final output's hook, with the offset of the earlier phases.
  EXPECT_TRUE(Run_Export("Write_Atom_Coordinates_File 1"));
  EXPECT_TRUE(Final_Output_Stub_Calls.empty());
}

}  // namespace refine_export_atoms_test

}  // namespace refine::output_test

namespace refine::output_test {
namespace refine_export_atoms_test {

// A magnetic phase in P -1 (Cen 2), k = (1/2, 0, 0), identity magnetic
// matrix: the inverted image lies one cell back along a, b and c, so its
// phase is k.t + MagPh = 1/2 + 0.1.
void Make_Magnetic_Atom_Phase(int jdi, const char* label) {
  Make_Atom_Phase("P -1", jdi, 2, label, korv::Vec3f{{0.1f, 0.2f, 0.3f}});
  Refine_Phase_Type& ph = Job.Phases(1);
  ph.Jbt = 1;
  ph.Nvk = 1;
  ph.Kvec_Values(1, 1) = 0.5f;
  ph.Magnetic_K_Flag(1) = 1;
  ph.Pcr.Magnetic_Symmetry.Mag_Rot_Index.assign(8, 0);
  ph.Pcr.Magnetic_Symmetry.Mag_Rot_Index[0] = 1;
  ph.Pcr.Magnetic_Symmetry.Mag_Phase.assign(8, 0.0f);
  Refine_Atom_Type& a = Job.Atoms(1);
  korv::set_text(a.Typ, "MFE3");
  a.Mag = 1, a.Vek = 1, a.N_t = 1;
  a.Values(8) = 2.0f, a.Values(9) = 0.5f, a.Values(12) = 0.1f;
  a.Codes(1) = 11.0f, a.Codes(6) = 21.0f;
}

TEST_F(AtomFile, MagneticBlocksWithTheirMoments) {
  Make_Magnetic_Atom_Phase(1, "Fe1");
  const int mult = Job.Phases(1).SpG.Multiplicity;
  Write_Atom_Coordinates_File(1, 0);
  const auto l = file_lines("job1.atm");
  const std::vector<std::string> want = {
      "TITLE  Atom coordinates of phase no:  1",
      "CELL    5.000000   6.000000   7.000000  90.000000  90.000000  90.000000",
      "SPGR " + korv::fixed_text("P -1", 20),
      "JBTV   1",
      "VECK   1",
      "Vk_1   0.50000  0.00000  0.00000     MAG           ",
      "Fe1    MFE3  1  1  0.10000 0.20000 0.30000 0.50000 1.00000   0.000   0.000   2.000",
      "                   11.00    0.00    0.00    0.00    0.00   21.00    0.00    0.00",
      "   0.500   0.000   0.000   0.000   0.000   0.000 0.10000",
      "    0.00    0.00    0.00    0.00    0.00    0.00    0.00",
      "Fe1    MFE3  1  1  0.90000 0.80000 0.70000 0.50000 1.00000   0.000   0.000   2.000",
      "                   11.00    0.00    0.00    0.00    0.00   21.00    0.00    0.00",
      "   0.500   0.000   0.000   0.000   0.000   0.000 0.60000",
      "    0.00    0.00    0.00    0.00    0.00    0.00    0.00",
  };
  EXPECT_EQ(l, want);
  // The group built again from x,y,z and -x,-y,-z is P -1 as it was.
  EXPECT_EQ(Job.Phases(1).SpG.Multiplicity, mult);
}

// A magnetic phase (Cen 2) in the C-centred C 1 2/m 1 and the I-centred
// I 4/m: every image of the general position, the centring copies too
// (International Tables A: 8j of C2/m and 16i of I4/m), each with the
// moment of the listed operator it comes from (the identity matrix here).
TEST_F(AtomFile, CentredMagneticPhaseWritesEveryImage) {
  struct Case {
    const char* symbol;
    std::vector<std::array<float, 3>> images;  // of (0.1, 0.2, 0.3)
  };
  const Case cases[] = {
      {"C 1 2/m 1",
       {{0.1f, 0.2f, 0.3f}, {0.9f, 0.2f, 0.7f}, {0.9f, 0.8f, 0.7f}, {0.1f, 0.8f, 0.3f},
        {0.6f, 0.7f, 0.3f}, {0.4f, 0.7f, 0.7f}, {0.4f, 0.3f, 0.7f}, {0.6f, 0.3f, 0.3f}}},
      {"I 4/m",
       // x,y,z  -x,-y,z  -y,x,z  y,-x,z and their inverses, then +(1/2,1/2,1/2).
       {{0.1f, 0.2f, 0.3f}, {0.9f, 0.8f, 0.3f}, {0.8f, 0.1f, 0.3f}, {0.2f, 0.9f, 0.3f},
        {0.9f, 0.8f, 0.7f}, {0.1f, 0.2f, 0.7f}, {0.2f, 0.9f, 0.7f}, {0.8f, 0.1f, 0.7f},
        {0.6f, 0.7f, 0.8f}, {0.4f, 0.3f, 0.8f}, {0.3f, 0.6f, 0.8f}, {0.7f, 0.4f, 0.8f},
        {0.4f, 0.3f, 0.2f}, {0.6f, 0.7f, 0.2f}, {0.7f, 0.4f, 0.2f}, {0.3f, 0.6f, 0.2f}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.symbol);
    Make_Atom_Phase(c.symbol, 1, 2, "Fe1", korv::Vec3f{{0.1f, 0.2f, 0.3f}});
    Refine_Phase_Type& ph = Job.Phases(1);
    ASSERT_GT(ph.SpG.Num_Latt, 1);
    ph.Jbt = 1;
    const int nops = ph.SpG.Num_Ops;
    ph.Pcr.Magnetic_Symmetry.Mag_Rot_Index.assign(8 * static_cast<size_t>(nops), 0);
    for (int op = 0; op < nops; ++op) ph.Pcr.Magnetic_Symmetry.Mag_Rot_Index[8 * static_cast<size_t>(op)] = 1;
    ph.Pcr.Magnetic_Symmetry.Mag_Phase.assign(8 * static_cast<size_t>(nops), 0.0f);
    Refine_Atom_Type& a = Job.Atoms(1);
    korv::set_text(a.Typ, "MFE3");
    a.Mag = 1, a.N_t = 1;
    a.Values(8) = 2.0f;
    const int mult = ph.SpG.Multiplicity;
    Write_Atom_Coordinates_File(1, 0);
    const auto l = file_lines("job1.atm");
    // Head, JBTV, VECK, then four lines per image.
    ASSERT_EQ(l.size(), 5u + 4u * c.images.size());
    std::set<std::array<int, 3>> want, got;
    for (const auto& x : c.images)
      want.insert({static_cast<int>(std::lround(x[0] * 1000)), static_cast<int>(std::lround(x[1] * 1000)),
                   static_cast<int>(std::lround(x[2] * 1000))});
    for (const auto& im : block_images(l)) {
      got.insert({im[0], im[1], im[2]});
      EXPECT_EQ(im[3], 2);
    }
    EXPECT_EQ(got, want);
    EXPECT_EQ(Job.Phases(1).SpG.Multiplicity, mult);
  }
}

// A magnetic phase as the control file gives it: the operators x,y,z and
// -x,y,-z listed (with their moment matrices, +1 and -1: the moment kept
// and reversed), Cen 2 and the C lattice of its symbol.  The group built
// again is C 1 2/m 1 (International Tables A: 8j of (0.1, 0.2, 0.3)); each
// image takes the moment of the listed operator it comes from, and the new
// group replaces the phase's one with its entries, for the writers that
// follow.
TEST_F(AtomFile, CentrosymmetricMagneticPhaseRebuildsItsGroup) {
  Make_Atom_Phase("C 1 2/m 1", 1, 2, "Fe1", korv::Vec3f{{0.1f, 0.2f, 0.3f}});
  Refine_Phase_Type& ph = Job.Phases(1);
  korv::Array1<std::string> listed(2);
  listed(1) = "x,y,z";
  listed(2) = "-x,y,-z";
  korv::init_err_symm();
  korv::Set_SpaceGroup("C 1 2/m 1", ph.SpG, &listed, 2, "FIX");
  ASSERT_FALSE(korv::Symm_Error_Flag);
  ASSERT_EQ(ph.SpG.Multiplicity, 2);
  ph.Jbt = 1;
  auto& ms = ph.Pcr.Magnetic_Symmetry;
  ms.Mag_Rot_Index.assign(16, 0);
  ms.Mag_Rot_Index[0] = 1, ms.Mag_Rot_Index[8] = -1;
  ms.Mag_Phase.assign(16, 0.0f);
  Refine_Atom_Type& a = Job.Atoms(1);
  korv::set_text(a.Typ, "MFE3");
  a.Mag = 1, a.N_t = 1;
  a.Values(8) = 2.0f;
  Write_Atom_Coordinates_File(1, 0);
  const auto l = file_lines("job1.atm");
  ASSERT_EQ(l.size(), 5u + 4u * 8u);
  // image -> moment along c: + for x,y,z and -x,-y,-z; - for -x,y,-z and x,-y,z
  const std::set<std::array<int, 4>> want = {
      {100, 200, 300, 2},  {900, 800, 700, 2},  {600, 700, 300, 2},  {400, 300, 700, 2},
      {900, 200, 700, -2}, {100, 800, 300, -2}, {400, 700, 700, -2}, {600, 300, 300, -2}};
  const std::vector<std::array<int, 4>> images = block_images(l);
  const std::set<std::array<int, 4>> got(images.begin(), images.end());
  EXPECT_EQ(got, want);
  // The phase's group is now the whole C 1 2/m 1, each operator with the
  // entry of the one it comes from.
  const korv::Space_Group_Type& G = Job.Phases(1).SpG;
  ASSERT_EQ(G.Multiplicity, 8);
  ASSERT_EQ(ms.Mag_Rot_Index.size(), 8u * 8u);
  for (int j = 1; j <= 8; ++j) {
    const bool two_fold = std::abs(G.SymOp(j).Rotation(1, 1) - G.SymOp(j).Rotation(2, 2)) == 2;
    EXPECT_EQ(ms.Mag_Rot_Index[8 * static_cast<size_t>(j - 1)], two_fold ? -1 : 1) << G.SymopSymb(j);
  }
}

// An operator image is brought into the cell by adding 1 while a
// coordinate is negative and then subtracting 1 while it is 0.99999 or
// more: a coordinate just below 1 comes out just below 0, and the lattice
// translation so taken, t = (-1, 0, 0), enters the phase of a magnetic
// image: k.t + MagPh = -1/2 + 0.1 = -0.4.
TEST_F(AtomFile, ImagesJustBelowOneComeOutJustBelowZero) {
  Make_Atom_Phase("P 1", 1, 1, "O1", korv::Vec3f{{0.999995f, 0.25f, -1.3f}});
  Write_Atom_Coordinates_File(1, 0);
  auto l = file_lines("job1.atm");
  ASSERT_EQ(l.size(), 4u);
  EXPECT_EQ(l[3], "O1_1 -0.00001 0.25000 0.70000");
  Make_Magnetic_Atom_Phase(1, "Fe1");
  Job.Atoms(1).Values(1) = 0.999995f;
  Write_Atom_Coordinates_File(1, 0);
  l = file_lines("job1.atm");
  ASSERT_EQ(l.size(), 6u + 2u * 4u);
  EXPECT_EQ(l[6], "Fe1    MFE3  1  1 -0.00001 0.20000 0.30000 0.50000 1.00000   0.000   0.000   2.000");
  EXPECT_EQ(l[8], "   0.500   0.000   0.000   0.000   0.000   0.000-0.40000");
  // The inverted image (-0.999995 + 1, -0.2 + 1, -0.3 + 1): t = (1, 1, 1).
  EXPECT_EQ(l[10], "Fe1    MFE3  1  1  0.00001 0.80000 0.70000 0.50000 1.00000   0.000   0.000   2.000");
  EXPECT_EQ(l[12], "   0.500   0.000   0.000   0.000   0.000   0.000 0.60000");
}

// The codes of the four-line block are the control file's codewords,
// 10 n + m for parameter n with multiplier m (111.00 is parameter 11 with
// multiplier 1), also while the run holds them as numbers and multipliers.
TEST_F(AtomFile, MagneticBlocksCarryTheCodewords) {
  Make_Magnetic_Atom_Phase(1, "Fe1");
  Refine_Atom_Type& a = Job.Atoms(1);
  a.Codes = korv::Array1<float>(a.Codes.size(), 0.0f);
  struct Slot {
    int c, n;
    float m;
  } slots[] = {{1, 1, 1.0f}, {4, 11, 1.0f}, {6, 27, 1.0f}, {8, 3, -0.5f}, {9, 12, 0.25f}, {12, 4, 1.0f}, {15, 5, -1.0f}};
  for (const Slot& s : slots) a.Numbers(s.c) = s.n, a.Codes(s.c) = s.m;
  a.Codes(2) = 1.0f;  // a multiplier without parameter: no codeword
  Job.Options.Codes_Decoded = true;
  Write_Atom_Coordinates_File(1, 0);
  const auto l = file_lines("job1.atm");
  ASSERT_EQ(l.size(), 6u + 2u * 4u);
  EXPECT_EQ(l[7], "                   11.00    0.00    0.00  111.00    0.00  271.00    0.00  -30.50");
  EXPECT_EQ(l[9], "  120.25    0.00    0.00    0.00    0.00  -51.00   41.00");
  EXPECT_EQ(l[11], l[7]);
}

// Keyword lines of a phase without moments: an atom of propagation vector
// 2 or more gets its moment line without an atom line.
TEST_F(AtomFile, KeywordLinesOfAtomsOfLaterVectors) {
  struct Case {
    int vek;
    std::vector<std::string> lines;  // after the head
  } cases[] = {
      {0, {"ATOM O1       0.10000  0.20000  0.30000  0.50000  1.00000     O",
           "MK_P   1     0.000    0.000    0.000    0.000    0.000    0.000  0.00000"}},
      {-1, {"ATOM O1       0.10000  0.20000  0.30000  0.50000  1.00000     O",
            "MK_P   1     0.000    0.000    0.000    0.000    0.000    0.000  0.00000"}},
      {2, {"MK_P   2     0.000    0.000    0.000    0.000    0.000    0.000  0.00000"}},
      {-3, {"MK_P   3     0.000    0.000    0.000    0.000    0.000    0.000  0.00000"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.vek);
    Make_Atom_Phase("P 1", -1, 1, "O1", korv::Vec3f{{0.1f, 0.2f, 0.3f}});
    Job.Atoms(1).Vek = c.vek;
    Write_Atom_Coordinates_File(1, 0);
    const auto l = file_lines("job1.atm");
    ASSERT_GE(l.size(), 3u);
    EXPECT_EQ(std::vector<std::string>(l.begin() + 3, l.end()), c.lines);
  }
}

TEST_F(AtomFile, MagneticKeywordLinesAndCone) {
  Make_Magnetic_Atom_Phase(-1, "Fe1234");
  Write_Atom_Coordinates_File(1, 0);
  auto l = file_lines("job1.atm");
  ASSERT_EQ(l.size(), 6u + 4u);
  EXPECT_EQ(l[6], "ATOM Fe1234   0.10000  0.20000  0.30000  0.50000  1.00000     MFE3");
  EXPECT_EQ(l[7], "MK_P   1     0.000    0.000    2.000    0.500    0.000    0.000  0.10000");
  EXPECT_EQ(l[8].substr(0, 14), "ATOM Fe1234   ");  // the label in its six columns
  // Cone (Jbt 5, helix switch 0) about z: one image, the axial part on k = 0.
  Make_Magnetic_Atom_Phase(-1, "Co1");
  Refine_Phase_Type& ph = Job.Phases(1);
  ph.Jbt = 5;
  Refine_Atom_Type& a = Job.Atoms(1);
  a.Values(6) = 2.0f, a.Values(7) = 0.0f, a.Values(8) = 0.0f, a.Values(9) = 0.0f, a.Values(10) = 0.0f;
  a.Values(12) = 0.0f;
  Write_Atom_Coordinates_File(1, 0);
  l = file_lines("job1.atm");
  const std::vector<std::string> want_tail = {
      "VECK   2",
      "Vk_1   0.00000  0.00000  0.00000",
      "Vk_2   0.50000  0.00000  0.00000",
      "ATOM Co1      0.10000  0.20000  0.30000  0.50000  1.00000     MFE3",
      "MK_P   1     0.000    0.000    2.000    0.000    0.000    0.000  0.00000",
      "MK_P   2     0.000    0.000    0.000    0.000    0.000    0.000 -0.05000",
  };
  ASSERT_EQ(l.size(), 4u + want_tail.size());
  EXPECT_EQ(std::vector<std::string>(l.begin() + 4, l.end()), want_tail);
}

// A cone atom outside the cell is written at its position in the cell, and
// its phase is k.t + MagPh + phi_h - k.p' with p' that position and t the
// lattice vector that brought it there: MagPh 0.05, phi_h 0.1, k = (1/2, 0, 0).
TEST_F(AtomFile, ConePhaseTakesThePositionInTheCell) {
  struct Case {
    float x;
    const char* atom;
    const char* mk2;
  } cases[] = {
      // x 0.1, t 0: 0.05 + 0.1 - 0.05
      {0.1f, "ATOM Co1      0.10000  0.20000  0.30000  0.50000  1.00000     MFE3", "  0.10000"},
      // x -0.9 -> 0.1, t = +1: 0.5 + 0.15 - 0.05
      {-0.9f, "ATOM Co1      0.10000  0.20000  0.30000  0.50000  1.00000     MFE3", "  0.60000"},
      // x 1.1 -> 0.1, t = -1: -0.5 + 0.15 - 0.05
      {1.1f, "ATOM Co1      0.10000  0.20000  0.30000  0.50000  1.00000     MFE3", " -0.40000"},
      // x 2.35 -> 0.35, t = -2: -1 + 0.15 - 0.175
      {2.35f, "ATOM Co1      0.35000  0.20000  0.30000  0.50000  1.00000     MFE3", " -1.02500"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.x);
    Make_Magnetic_Atom_Phase(-1, "Co1");
    Job.Phases(1).Jbt = 5;
    Refine_Atom_Type& a = Job.Atoms(1);
    a.Values(1) = c.x;
    a.Values(6) = 2.0f, a.Values(7) = 90.0f, a.Values(8) = 0.1f, a.Values(9) = 0.0f, a.Values(10) = 0.0f;
    a.Values(12) = 0.05f;
    Write_Atom_Coordinates_File(1, 0);
    const auto l = file_lines("job1.atm");
    ASSERT_EQ(l.size(), 10u);
    EXPECT_EQ(l[7], c.atom);
    ASSERT_EQ(l[9].substr(0, 8), "MK_P   2");
    EXPECT_EQ(l[9].substr(l[9].size() - 9), c.mk2);
  }
}

}  // namespace refine_export_atoms_test

}  // namespace refine::output_test

namespace refine::output_test {
namespace refine_export_atoms_test {

// Oracle: the 36 moment rotations of the magnetic form (table positions
// 1-24 and 25-36) are the proper rotations of Pm-3m (No. 221) and of
// P6/mmm (No. 191) that spglib tabulates.
TEST_F(AtomFile, MomentRotationsAreThoseOfGroups221And191) {
  {
    std::ofstream py("rot_oracle.py");
    py << "import sys\n"
          "try:\n"
          "    import spglib, numpy as np\n"
          "except ImportError:\n"
          "    sys.exit(77)\n"
          "for hall in (517, 485):\n"
          "    r = spglib.get_symmetry_from_database(hall)['rotations']\n"
          "    print(spglib.get_spacegroup_type(hall)['number'], ' '.join(sorted(''.join(str(int(v)) for v in m.flatten()) "
          "for m in r if round(np.linalg.det(m)) == 1)))\n";
  }
  const int rc = std::system("/usr/bin/python3 rot_oracle.py > rot_oracle.out 2> rot_oracle.err");
  if (rc == -1 || !WIFEXITED(rc) || WEXITSTATUS(rc) == 77 || WEXITSTATUS(rc) == 127)
    GTEST_SKIP() << "python3 with spglib not present";
  ASSERT_EQ(WEXITSTATUS(rc), 0);
  const auto out = file_lines("rot_oracle.out");
  ASSERT_EQ(out.size(), 2u);
  for (int side = 0; side < 2; ++side) {
    std::vector<std::string> ours;
    for (int b = side == 0 ? 1 : 25; b <= (side == 0 ? 24 : 36); ++b) {
      const korv::Rot_Table_Entry* e = korv::rot_table_entry(b, side == 1);
      ASSERT_NE(e, nullptr) << b;
      std::string t;
      for (int i = 1; i <= 3; ++i)
        for (int j = 1; j <= 3; ++j) t += std::to_string(e->Rot(i, j));
      ours.push_back(t);
    }
    std::sort(ours.begin(), ours.end());
    std::string joined = side == 0 ? "221" : "191";
    for (const auto& t : ours) joined += " " + t;
    EXPECT_EQ(out[static_cast<size_t>(side)], joined);
  }
}

}  // namespace refine_export_atoms_test

}  // namespace refine::output_test
