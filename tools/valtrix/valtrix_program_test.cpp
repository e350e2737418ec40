// valtrix: the instruction keywords as a table, the VESTA file, the ideal
// polyhedron volumes against the regular solids, the grouping of bond
// lengths, and the built program on rock salt (BVS 6 exp((2.15 - 2.82)/0.37)
// = 0.981 by hand, Brown & Altermatt's r0 for Na-Cl) and on the LaMnO3
// example (neutral, its octahedra and the percolation of an O2- ion).
#include "valtrix_program.h"

#include <gtest/gtest.h>

#include <cstdio>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "korv_geometry_records.h"
#include "korv_io_units.h"
#include "korv_math_3d_coords.h"
#include "korv_test_files.h"
#include "korv_test_shell.h"
#include "korv_test_programs.h"
#include "valtrix_distortions.h"
#include "valtrix_instructions.h"
#include "valtrix_vesta.h"

namespace valtrix_program_test {

using namespace valtrix;
namespace fs = std::filesystem;

TEST(ValtrixInstructions, KeywordsAndTheirDefaults) {
  struct Case {
    const char* what;
    std::vector<std::string> lines;
    bool (*check)(const Valtrix_Instructions&);
  };
  const std::vector<Case> cases = {
      {"DMAX with one number", {"dmax 3.0"}, [](const Valtrix_Instructions& v) { return v.dmax == 3.2f && v.dangl == 0.0f; }},
      {"DMAX with two", {"  Dmax 3.0 0.0"}, [](const Valtrix_Instructions& v) { return v.dmax == 3.0f && v.dangl == 0.0f; }},
      // values no float holds read as no value (gvaltrix showed -Inf in its dialog)
      {"DMAX with -Infinity", {"DMAX   3.2 -Infinity"},
       [](const Valtrix_Instructions& v) { return v.dmax == 3.2f && v.dangl == 0.0f; }},
      {"DMAX with 1e39", {"DMAX   1e39 0.0"}, [](const Valtrix_Instructions& v) { return v.dmax == 3.2f && v.dangl == 0.0f; }},
      {"TOL 0", {"TOL 0"}, [](const Valtrix_Instructions& v) { return v.tolerance == 30.0f; }},
      {"TOL unreadable", {"TOL x"}, [](const Valtrix_Instructions& v) { return v.tolerance == 30.0f; }},
      {"TOL 12.5", {"TOL 12.5"}, [](const Valtrix_Instructions& v) { return v.tolerance == 12.5f; }},
      {"MAP without delta", {"MAP 40 40 40 Li+1 4.0"},
       [](const Valtrix_Instructions& v) {
         return v.bv_map && v.soft_bvs && v.delta == 0.0f && v.ion_label == "LI+1" && v.ion_symbol == "LI" &&
                v.ion_charge == 1.0f && v.nx == 40 && v.drmax == 4.0f;
       }},
      // the stored line is blank-padded: a bare MAP is a map line with the defaults
      {"a bare MAP", {"MAP"},
       [](const Valtrix_Instructions& v) {
         return v.bv_map && !v.bvel && v.nx == 32 && v.ny == 32 && v.nz == 32 && v.drmax == 4.0f &&
                v.ion_label == "    ";
       }},
      {"BVEL with nothing readable", {"BVEL"},
       [](const Valtrix_Instructions& v) {
         return v.bvel && !v.bv_map && v.nx == 32 && v.ny == 32 && v.nz == 32 && v.drmax == 4.0f &&
                v.ion_label == "    ";
       }},
      {"an anion", {"BVEL 20 21 22 O-2 8.0 0.5"},
       [](const Valtrix_Instructions& v) {
         return v.ion_symbol == "O" && v.ion_charge == -2.0f && v.delta == 0.5f && v.ny == 21 && v.nz == 22;
       }},
      {"MAPS is no map line, BVELX is a landscape", {"MAPS 1 1 1", "BVELX 8 8 8 NA+1 5.0"},
       [](const Valtrix_Instructions& v) { return !v.bv_map && v.bvel && v.nx == 32; }},  // read from column 5: "X 8 ..."
      {"the later map line sets the grid", {"MAP 10 10 10 LI+1 4.0 0.1", "BVEL 12 12 12 NA+1 5.0 0.2"},
       [](const Valtrix_Instructions& v) { return v.bv_map && v.bvel && v.nx == 12 && v.ion_label == "NA+1"; }},
      {"RESTR_FILE keeps its case and switches restraints on", {"RESTR_FILE My.Restraints"},
       [](const Valtrix_Instructions& v) {
         return v.restraints && v.restraints_file_given && v.restraints_file == "My.Restraints";
       }},
      {"BVELPAR before BVPAR", {"BVELPAR Li+1 O-2 6 1.1 5.5 0.98 1.9 1.9", "bvpar li+1 o-2 1.466"},
       [](const Valtrix_Instructions& v) {
         return v.bvel_par && v.bvel_lines.size() == 1 && v.bvel_lines[0].rfind("LI+1 O-2", 0) == 0 &&
                v.bv_lines.size() == 1 && v.bv_lines[0] == "LI+1 O-2 1.466";
       }},
      {"LVS_CMD keeps its case", {"LVS_CMD  CONN Mn O 0 2.3"},
       [](const Valtrix_Instructions& v) { return v.lvs_lines.size() == 1 && v.lvs_lines[0] == "CONN Mn O 0 2.3"; }},
      {"title, percolation, distributions, outmap",
       {"TITLE My first test", "PERCOLATION 2.5", "VDIST", "OUTMAP DENS", "DISTANCE"},
       [](const Valtrix_Instructions& v) {
         return v.title == " MY FIRST TEST" && v.percolation && v.percolation_max == 2.5f && v.distributions &&
                v.out_map && v.density_form && v.distances;
       }},
      {"PERCOLATION without a number", {"PERCOLATION"},
       [](const Valtrix_Instructions& v) { return v.percolation && v.percolation_max == 3.0f; }},
  };
  for (const Case& c : cases) EXPECT_TRUE(c.check(Scan_Instructions(c.lines))) << c.what;
  // A sixteenth line of a kind is named, not stored.
  std::vector<std::string> many(16, "BVPAR LI+1 O-2 1.466");
  const Valtrix_Instructions v = Scan_Instructions(many);
  EXPECT_EQ(v.bv_lines.size(), 15u);
  EXPECT_EQ(v.refused.size(), 1u);
}

TEST(ValtrixVesta, DefaultBoxBondsAndPolyhedra) {
  Valtrix_Instructions none = Scan_Instructions({"TITLE My first test", "BVEL 8 8 8 LI+1 4.0"});
  std::vector<std::string> l = Str_Vesta_Lines("job", none);
  ASSERT_EQ(l.size(), 24u);
  EXPECT_EQ(l[5], "  MY FIRST TEST");  // the whole title
  EXPECT_EQ(l[8], "job_gen.cif");
  EXPECT_EQ(l[11], "+1.000000E+000 job_bvel.pgrid");
  EXPECT_EQ(l[14], "    -0.1      1.1      -0.1      1.1      -0.1     1.1 ");
  EXPECT_EQ(l[17], "  0 0 0 0");
  EXPECT_EQ(l.back(), "POLYS  0");
  Valtrix_Instructions some = Scan_Instructions(
      {"MAP 8 8 8 LI+1 4.0", "LVS_CMD CONN Li O 0.0 2.5", "LVS_CMD POLY Li", "LVS_CMD CONN Mnx O 0.0 2.2 POLY Mn",
       "LVS_CMD BOX -0.5 1.5 0 1 0 1"});
  l = Str_Vesta_Lines("job", some);
  EXPECT_EQ(l[11], "+1.000000E+000 job_bvs.pgrid");
  EXPECT_EQ(l[14], " -0.5 1.5 0 1 0 1");  // the text after BOX, its leading blank kept
  EXPECT_EQ(l[17], "  1  Li  O   0.0 2.5  0  1  1  0  1");
  EXPECT_EQ(l[18], "  2  Mn  O   0.0 2.2 POLY Mn  0  1  0  0  1");  // a CONN line is a bond only
  EXPECT_EQ(l.back(), "POLYS  1");
}

// The box of the first viewer line naming BOX (in any case, anywhere on
// the line), trailing blanks removed; a first BOX line without limits
// gives the default box, whatever a later one says.
TEST(ValtrixVesta, TheFirstBoxLineAloneSetsTheBound) {
  const std::string fallback = "    -0.1      1.1      -0.1      1.1      -0.1     1.1 ";
  const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
      {{"LVS_CMD BOX", "LVS_CMD BOX 0 1 0 1 0 1"}, fallback},
      {{"LVS_CMD BOX   ", "LVS_CMD BOX -0.5 1.5 0 1 0 1"}, fallback},
      {{"LVS_CMD CONN O O 0 2", "LVS_CMD box 0 1 0 1 0 1  ", "LVS_CMD BOX 0 2 0 2 0 2"}, " 0 1 0 1 0 1"},
      {{"LVS_CMD SHOWBOX 0 1 0 1 0 1"}, " 0 1 0 1 0 1"},
      {{"LVS_CMD POLY Li"}, fallback},
  };
  for (const auto& [lvs, bound] : cases) {
    std::vector<std::string> job = {"BVEL 8 8 8 LI+1 4.0"};
    job.insert(job.end(), lvs.begin(), lvs.end());
    const std::vector<std::string> l = Str_Vesta_Lines("job", Scan_Instructions(job));
    ASSERT_GE(l.size(), 24u) << lvs[0];
    EXPECT_EQ(l[13], "BOUND");
    EXPECT_EQ(l[14], bound) << lvs[0];
  }
}

// Regular solids of circumradius 1: the library's hull volume over R^3.
TEST(ValtrixDistortions, IdealVolumesOfTheRegularSolids) {
  const double phi = (1 + std::sqrt(5.0)) / 2;
  const std::vector<std::array<double, 3>> tetra = {{1, 1, 1}, {1, -1, -1}, {-1, 1, -1}, {-1, -1, 1}};
  const std::vector<std::array<double, 3>> octa = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
  std::vector<std::array<double, 3>> ico;  // (0, +-1, +-phi) and its cyclic permutations
  for (int s1 : {-1, 1})
    for (int s2 : {-1, 1}) {
      ico.push_back({0.0, s1 * 1.0, s2 * phi});
      ico.push_back({s1 * 1.0, s2 * phi, 0.0});
      ico.push_back({s2 * phi, 0.0, s1 * 1.0});
    }
  using Solid = std::vector<std::array<double, 3>>;
  for (const Solid* solid : std::vector<const Solid*>{&tetra, &octa, &ico}) {
    const int n = static_cast<int>(solid->size());
    const double r = std::sqrt((*solid)[0][0] * (*solid)[0][0] + (*solid)[0][1] * (*solid)[0][1] +
                               (*solid)[0][2] * (*solid)[0][2]);
    korv::Array2<float> v(3, n, 0.0f);
    for (int k = 1; k <= n; ++k)
      for (int c = 1; c <= 3; ++c) v(c, k) = static_cast<float>((*solid)[static_cast<size_t>(k - 1)][c - 1] / r);
    const float volume = korv::polyhedron_volume(n, v, korv::Vec3f{});
    EXPECT_NEAR(volume, Ideal_Volume_Factor(n), 1e-4f) << n;  // the factors have 4 to 7 digits
  }
  EXPECT_NEAR(Ideal_Volume_Factor(4), 8.0 / (9 * std::sqrt(3.0)), 1e-6);
  EXPECT_NEAR(Ideal_Volume_Factor(6), 4.0 / 3.0, 1e-6);
  EXPECT_EQ(Ideal_Volume_Factor(3), 0.0f);
}

// The distribution listing of an Fe atom whose table lists O neighbours at
// the given distances, the O atom listing none.
std::string fe_o_distribution(const std::vector<float>& d) {
  korv::Atom_List_Type atoms;
  atoms.natoms = 2;
  atoms.atom = korv::Array1<korv::Atom_Type>(2);
  atoms.atom(1).chem_symbol = "Fe";
  atoms.atom(2).chem_symbol = "O ";
  const int n = static_cast<int>(d.size());
  korv::Coordination_Table_Type& t = korv::Coordination_Table;
  const korv::Coordination_Table_Type saved = t;
  t = {};
  t.natoms = 2;
  t.max_coor = n;
  t.coord_number = korv::Array1<int>(2, 0);
  t.neighbour_index = korv::Array2<int>(n, 2, 0);
  t.sym_operator = korv::Array2<int>(n, 2, 0);
  t.distance = korv::Array2<float>(n, 2, 0.0f);
  t.distance_sigma = korv::Array2<float>(n, 2, 0.0f);
  t.translation = korv::Array3<float>(3, n, 2, 0.0f);
  t.coord_number(1) = n;
  for (int k = 1; k <= n; ++k) {
    t.neighbour_index(k, 1) = 2;
    t.distance(k, 1) = d[static_cast<size_t>(k - 1)];
  }
  korv::test::Scratch_Dir dir("valtrix_distribution");
  const std::string file = (dir.path / "dist.txt").string();
  const int lun = 72;
  std::string text;
  if (korv::io::open_unit(lun, file, {korv::io::FileStatus::Replace, korv::io::FileAction::Write}) ==
      korv::io::io_ok) {
    Bonds_Distribution(atoms, 3.2f, lun);
    korv::io::close_unit(lun);
    text = korv::test::read_file(file);
  }
  t = saved;
  return text;
}

TEST(ValtrixDistortions, BondLengthsGroupAroundTheFirstOfEachGroup) {
  const std::string text = fe_o_distribution({2.0015f, 2.0f, 2.0008f});
  EXPECT_NE(text.find("  {--- BONDS DISTRIBUTIONS (UP TO  3.200 ) ---}"), std::string::npos) << text;
  EXPECT_NE(text.find(" Bond type: FE - O       Num:    3\n  Num. Bonds         Distance\n"
                      "     2                  2.0000\n     1                  2.0015\n"),
            std::string::npos)
      << text;
}

// A pair counted from one side only (a table whose other atom lists no
// neighbour) is still listed, with no distance.
TEST(ValtrixDistortions, APairCountedFromOneSideIsListedWithoutDistances) {
  const std::string text = fe_o_distribution({1.95f});
  EXPECT_NE(text.find("\n Bond type: FE - O       Num:    1\n  Num. Bonds         Distance\n"
                      "     1                  1.9500\n\n Bond type: O  - FE      Num:    0\n"
                      "  Num. Bonds         Distance\n"),
            std::string::npos)
      << text;
}

struct Exe_Run {
  int status = -1;
  std::string screen;
};

Exe_Run run(const std::string& args) {
  const std::string cmd = korv::test::shell_quoted(VALTRIX_EXE) + " " + args + " < /dev/null > screen.txt 2>&1";
  Exe_Run r;
  const int rc = std::system(cmd.c_str());
  r.status = WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
  r.screen = korv::test::read_file("screen.txt");
  return r;
}

TEST(ValtrixProgram, RockSaltSumsFromKeywordAndCifFiles) {
  const fs::path dir = korv::test::scratch_directory("valtrix_nacl");
  const fs::path home = fs::current_path();
  fs::current_path(dir);
  korv::test::write_file("nacl.klf",
                         "TITLE rock salt\nCELL 5.64 5.64 5.64 90 90 90\nSPGR F m -3 m\n"
                         "ATOM Na1 Na 0 0 0 1.0 0.02083333 0.0 1.0\nATOM Cl1 Cl 0.5 0.5 0.5 1.0 0.02083333 0.0 -1.0\n");
  Exe_Run r = run("nacl.klf dummy");
  EXPECT_EQ(r.status, 0) << r.screen;
  // BVS of Na: 6 exp((2.15 - 2.82)/0.37) = 0.981, shown from the summary.
  EXPECT_NE(r.screen.find("    Na1       6.00  2.8200(   0)         0.000       1.000       0.981(  0)"),
            std::string::npos)
      << r.screen;
  EXPECT_NE(r.screen.find(" => Please, press <cr> to finish the program"), std::string::npos);
  EXPECT_TRUE(fs::exists("nacl_gen.cif"));
  EXPECT_FALSE(fs::exists("nacl_str.vesta"));
  const std::string report = korv::test::read_file("nacl.bvs");
  EXPECT_NE(report.find(" => Electro-neutrality satisfied (q <= 0.1), total charge:     0.0000"), std::string::npos);
  // An anion the table lacks (Xe-1): the table service's error ends the
  // run; the report gets its two lines, without an empty one.
  korv::test::write_file("nacl_par.klf",
                         "TITLE rock salt\nCELL 5.64 5.64 5.64 90 90 90\nSPGR F m -3 m\n"
                         "ATOM Na1 Na 0 0 0 1.0 0.02083333 0.0 1.0\nATOM Xe1 Xe 0.5 0.5 0.5 1.0 0.02083333 0.0 -1.0\n");
  const Exe_Run bad = run("nacl_par.klf");
  EXPECT_NE(bad.screen.find("\n\n    Setting Table: "), std::string::npos) << bad.screen;
  const std::string bad_report = korv::test::read_file("nacl_par.bvs");
  const size_t table = bad_report.find("    Setting Table: ");
  ASSERT_NE(table, std::string::npos) << bad_report;
  EXPECT_NE(bad_report.substr(table - 2, 2), "\n\n") << bad_report;
  EXPECT_NE(bad_report.find("\n => PROGRAM VALTRIX finished in error!", table), std::string::npos) << bad_report;
  // The same from a CIF: the distance listing and the KLF file, no CIF made;
  // the CIF carries no charges, so no sums, said in the report, and the KLF
  // file for them is the run's result.
  fs::rename("nacl_gen.cif", "salt.cif");
  r = run("salt");
  EXPECT_EQ(r.status, 0) << r.screen;
  // (the reason in the report only)
  EXPECT_EQ(r.screen.find(" => Bond-Valence calculations imposible"), std::string::npos) << r.screen;
  EXPECT_NE(korv::test::read_file("salt.bvs").find(" => Bond-Valence calculations imposible: ionic charges must be provided!"),
            std::string::npos);
  EXPECT_EQ(r.screen.find("press <cr>"), std::string::npos);  // one argument: no wait
  EXPECT_NE(r.screen.find(" => A KLF-file has been generated from CIF -> KLF_file.klf"), std::string::npos);
  EXPECT_TRUE(fs::exists("KLF_file.klf"));
  EXPECT_FALSE(fs::exists("salt_gen.cif"));
  EXPECT_NE(korv::test::read_file("salt.bvs").find(" => Data obtained from CIF file: salt.cif"), std::string::npos);
  // An uncharged atom: no charge balance and no sums; the reason in the
  // report, and the run still ends normally (with
  // status 1: the sums asked for were not made).
  korv::test::write_file("plain.klf", "CELL 5.64 5.64 5.64 90 90 90\nSPGR F m -3 m\n"
                                      "ATOM Na1 Na 0 0 0 1.0 0.02083333 0.0 1.0\nATOM X1 Cl 0.5 0.5 0.5 1.0 0.02083333\n");
  r = run("plain");
  EXPECT_EQ(r.status, 1) << r.screen;
  EXPECT_EQ(r.screen.find(" => Bond-Valence calculations imposible"), std::string::npos) << r.screen;
  EXPECT_EQ(r.screen.find("finished in error"), std::string::npos) << r.screen;
  EXPECT_NE(r.screen.find("\n => Normal End of: PROGRAM VALTRIX \n => Global results in File: plain.bvs\n"),
            std::string::npos)
      << r.screen;
  const std::string plain_report = korv::test::read_file("plain.bvs");
  EXPECT_NE(plain_report.find("\n\n => Bond-Valence calculations imposible: ionic charges must be provided!"),
            std::string::npos);
  EXPECT_EQ(plain_report.find("Electro-neutrality"), std::string::npos);
  EXPECT_NE(plain_report.find("\n\n => Normal End of: PROGRAM VALTRIX \n => CPU-time: "), std::string::npos)
      << plain_report;
  // ... but with VDIST the species set-up meets it and the run ends in error.
  korv::test::write_file("plain.klf", korv::test::read_file("plain.klf") + "VDIST\n");
  r = run("plain");
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.screen.find("\n    Species on list: "), std::string::npos) << r.screen;
  EXPECT_NE(r.screen.find(" => PROGRAM VALTRIX finished in error!\n\n"), std::string::npos) << r.screen;
  // Neither file.
  r = run("absent x");
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.screen.find(" File: absent.klf (or .cif) does'nt exist!"), std::string::npos);
  EXPECT_NE(r.screen.find(" => Please, press <cr> to finish the program"), std::string::npos);
  fs::current_path(home);
}

TEST(ValtrixProgram, LaMnO3ExampleIsNeutralAndItsOxygenPercolates) {
  const fs::path dir = korv::test::scratch_directory("valtrix_lamno3");
  const fs::path home = fs::current_path();
  fs::copy_file(VALTRIX_EXAMPLES "/lamno3.klf", dir / "lamno3.klf");
  fs::current_path(dir);
  const Exe_Run r = run("lamno3");
  ASSERT_EQ(r.status, 0) << r.screen;
  const std::string rep = korv::test::read_file("lamno3.bvs");
  // La3+ and Mn3+ on 4c and 4b (m/M 0.5), O2- on 4c and 8d: 3 - 3 = 0.
  EXPECT_NE(rep.find(" => Weighted positive charge of the asymmetric unit:     3.0000"), std::string::npos);
  EXPECT_NE(rep.find(" => Weighted negative charge of the asymmetric unit:    -3.0000"), std::string::npos);
  // Mn in its octahedron of six O.
  const size_t mn = rep.find(" Central Atom (Fract. & Cartesian Coord.): Mn2");
  ASSERT_NE(mn, std::string::npos);
  EXPECT_EQ(rep.substr(rep.find(" Coordination number:", mn), 25), " Coordination number:   6");
  // The neighbour lines name their operator by its text from column 38
  // (x,y,z forms of P n m a), not by a symmetry-element symbol.
  {
    const size_t first = rep.find('\n', rep.find("Symm. Operator", mn)) + 1;
    const std::string line = rep.substr(first, rep.find('\n', first) - first);
    ASSERT_GT(line.size(), 56u) << line;
    std::string op = line.substr(37, 19);
    op = op.substr(0, op.find_last_not_of(' ') + 1);
    EXPECT_NE(op.find_first_of("xyz"), std::string::npos) << line;
    EXPECT_EQ(std::count(op.begin(), op.end(), ','), 2) << line;
    EXPECT_EQ(op.find(' '), std::string::npos) << line;  // no element symbol "2 (0,0,1/2) ..."
  }
  // The input echoed, each line at its full 256 characters after ten blanks.
  {
    const size_t at = rep.find("          TITLE  LaMnO3 oxygen mobility");
    ASSERT_NE(at, std::string::npos) << rep;
    EXPECT_EQ(rep.find('\n', at) - at, 266u);
  }
  EXPECT_NE(rep.find("   Type  2: MN+3 with type  3: O-2 "), std::string::npos);
  EXPECT_NE(rep.find(" => Refining energies...."), std::string::npos);
  EXPECT_NE(rep.find("Isosurface for VESTA:"), std::string::npos);
  EXPECT_TRUE(fs::exists("lamno3_bvel.pgrid"));
  const std::string vesta = korv::test::read_file("lamno3_str.vesta");
  EXPECT_NE(vesta.find("  1  Mn  O   0.0 2.3  0  1  1  0  1\n"), std::string::npos) << vesta;
  // The generated CIF read by gemmi: its cell, group and four sites.
  if (std::system("/usr/bin/python3 -c 'import gemmi' > /dev/null 2>&1") != 0) GTEST_SKIP() << "gemmi absent";
  const std::string py =
      "import gemmi; s = gemmi.read_small_structure('lamno3_gen.cif'); "
      "print(round(s.cell.a, 4), round(s.cell.b, 5), s.find_spacegroup().hm, len(s.sites))";
  ASSERT_EQ(std::system(("/usr/bin/python3 -c \"" + py + "\" > gemmi.txt 2>&1").c_str()), 0)
      << korv::test::read_file("gemmi.txt");
  EXPECT_EQ(korv::test::read_file("gemmi.txt"), "5.7327 7.67381 P n m a 4\n");
  fs::current_path(home);
}

// The MnO6 octahedron of the LaMnO3 example by hand: the O3 and O4 images
// of the eight general positions of P n m a (International Tables A, No.
// 62) and the cell translations within 2.3 A of Mn2 at (0, 0, 1/2), their
// centroid, the mean distance d from it and sigma = sqrt(sum (r - d)^2 /
// (n - 1)); the report's "Average distance from Centroid" gives both.
TEST(ValtrixDistortions, LaMnO3OctahedronAverageDistanceFromCentroid) {
  const fs::path dir = korv::test::scratch_directory("valtrix_lamno3_centroid");
  const fs::path home = fs::current_path();
  fs::copy_file(VALTRIX_EXAMPLES "/lamno3.klf", dir / "lamno3.klf");
  fs::current_path(dir);
  std::array<double, 3> cell{};
  std::vector<std::array<double, 3>> oxygens;
  for (const std::string& line : korv::test::split_lines(korv::test::read_file("lamno3.klf"))) {
    std::istringstream in(line);
    std::string key, label, type;
    in >> key;
    if (key == "CELL") in >> cell[0] >> cell[1] >> cell[2];
    std::array<double, 3> x{};
    if (key == "ATOM" && in >> label >> type >> x[0] >> x[1] >> x[2] && type == "O") oxygens.push_back(x);
  }
  ASSERT_EQ(oxygens.size(), 2u);
  using Op = std::array<double, 3> (*)(const std::array<double, 3>&);
  const Op pnma[8] = {
      [](const std::array<double, 3>& p) { return std::array<double, 3>{p[0], p[1], p[2]}; },
      [](const std::array<double, 3>& p) { return std::array<double, 3>{0.5 - p[0], -p[1], 0.5 + p[2]}; },
      [](const std::array<double, 3>& p) { return std::array<double, 3>{-p[0], 0.5 + p[1], -p[2]}; },
      [](const std::array<double, 3>& p) { return std::array<double, 3>{0.5 + p[0], 0.5 - p[1], 0.5 - p[2]}; },
      [](const std::array<double, 3>& p) { return std::array<double, 3>{-p[0], -p[1], -p[2]}; },
      [](const std::array<double, 3>& p) { return std::array<double, 3>{0.5 + p[0], p[1], 0.5 - p[2]}; },
      [](const std::array<double, 3>& p) { return std::array<double, 3>{p[0], 0.5 - p[1], p[2]}; },
      [](const std::array<double, 3>& p) { return std::array<double, 3>{0.5 - p[0], 0.5 + p[1], 0.5 + p[2]}; }};
  const std::array<double, 3> mn{0.0, 0.0, 0.5};
  std::vector<std::array<double, 3>> vertices;  // Cartesian, orthorhombic axes
  for (const auto& o : oxygens)
    for (const Op op : pnma)
      for (int i = -2; i <= 2; ++i)
        for (int j = -2; j <= 2; ++j)
          for (int k = -2; k <= 2; ++k) {
            const std::array<double, 3> f = op(o);
            const std::array<double, 3> v{(f[0] + i) * cell[0], (f[1] + j) * cell[1], (f[2] + k) * cell[2]};
            const double d = std::hypot(v[0] - mn[0] * cell[0], v[1] - mn[1] * cell[1], v[2] - mn[2] * cell[2]);
            // O3 on the mirror (4c) is reached by two operators: one vertex.
            const bool seen = std::any_of(vertices.begin(), vertices.end(), [&v](const std::array<double, 3>& w) {
              return std::hypot(v[0] - w[0], v[1] - w[1], v[2] - w[2]) < 1e-4;
            });
            if (d < 2.3 && !seen) vertices.push_back(v);
          }
  ASSERT_EQ(vertices.size(), 6u);
  std::array<double, 3> centroid{};
  for (const auto& v : vertices)
    for (int a = 0; a < 3; ++a) centroid[static_cast<size_t>(a)] += v[static_cast<size_t>(a)] / 6.0;
  std::vector<double> r;
  for (const auto& v : vertices) r.push_back(std::hypot(v[0] - centroid[0], v[1] - centroid[1], v[2] - centroid[2]));
  double mean = 0.0, squares = 0.0;
  for (double x : r) mean += x / 6.0;
  for (double x : r) squares += (x - mean) * (x - mean);
  const double sigma = std::sqrt(squares / 5.0);

  const Exe_Run run_result = run("lamno3");
  ASSERT_EQ(run_result.status, 0) << run_result.screen;
  const std::string rep = korv::test::read_file("lamno3.bvs");
  fs::current_path(home);
  const size_t at = rep.find(" Central Atom (Fract. & Cartesian Coord.): Mn2");
  ASSERT_NE(at, std::string::npos);
  const std::string head = " Average distance from Centroid: ";
  const size_t line = rep.find(head, at);
  ASSERT_NE(line, std::string::npos);
  const std::string text = rep.substr(line + head.size(), rep.find('\n', line) - line - head.size());
  // value(su): the su in units of the value's last decimal.
  const size_t open = text.find('('), dot = text.find('.');
  ASSERT_NE(open, std::string::npos) << text;
  ASSERT_NE(dot, std::string::npos) << text;
  const double unit = std::pow(10.0, -static_cast<double>(open - dot - 1));
  const double value = std::stod(text.substr(0, open)), su = std::stod(text.substr(open + 1)) * unit;
  EXPECT_NEAR(value, mean, 0.5 * unit + 1e-4) << text;
  EXPECT_NEAR(su, sigma, 0.5 * unit + 1e-4) << text;
}

// A planar BO3 triangle (B-O 1.37 A, O-O 1.37 sqrt 3 = 2.373 A) in a
// large cell: around B three counter-ions make a centroid (a circle's
// centre) but no volume; around each O only B is a counter-ion.  Each
// block ends with the geometry's own error, in the report and on the
// screen, and no measures.
TEST(ValtrixDistortions, PolyhedraOfTooFewVerticesEndWithTheGeometryError) {
  korv::test::Scratch_Dir dir("valtrix_triangle");
  const fs::path home = fs::current_path();
  fs::current_path(dir.path);
  korv::test::write_file("bo3.klf",
                         "TITLE borate triangle\nCELL 10 10 10 90 90 90\nSPGR P 1\n"
                         "ATOM B1 B 0 0 0 0.5 1.0 0.0 3.0\n"
                         "ATOM O1 O 0.137 0 0 0.5 1.0 0.0 -1.0\n"
                         "ATOM O2 O -0.0685 0.118645 0 0.5 1.0 0.0 -1.0\n"
                         "ATOM O3 O -0.0685 -0.118645 0 0.5 1.0 0.0 -1.0\n"
                         "DMAX 3.2 0.0\nVDIST\n");
  const Exe_Run r = run("bo3");
  const std::string rep = korv::test::read_file("bo3.bvs");
  fs::current_path(home);
  struct Case {
    const char* centre;
    int selected;
    const char* error;
  };
  const Case cases[] = {
      {"B1", 3, "The number of vertices for polyhedron volume is less than 4"},
      {"O1", 1, "Centroid calculation needs 3 vertives as minimum"},
      {"O3", 1, "Centroid calculation needs 3 vertives as minimum"},
  };
  for (const Case& c : cases) {
    const size_t at = rep.find(std::string(" Central Atom (Fract. & Cartesian Coord.): ") + c.centre + "     ");
    ASSERT_NE(at, std::string::npos) << c.centre << "\n" << rep;
    const size_t next = rep.find(" Central Atom", at + 1);
    const std::string block = rep.substr(at, next == std::string::npos ? std::string::npos : next - at);
    char count[8];
    std::snprintf(count, sizeof count, "%3d", c.selected);
    const std::string tail = std::string(" Coordination number: ") + count + "\n Polyhedron volume:    0.000\n" +
                             std::string(9, ' ') + "=>" + c.error + "\n";
    EXPECT_NE(block.find(tail), std::string::npos) << c.centre << "\n" << block;
    EXPECT_EQ(block.find("Centroid   coordinates"), std::string::npos) << block;
  }
  EXPECT_NE(r.screen.find(std::string(9, ' ') + "=>The number of vertices for polyhedron volume is less than 4\n"),
            std::string::npos)
      << r.screen;
  EXPECT_NE(r.screen.find(std::string(9, ' ') + "=>Centroid calculation needs 3 vertives as minimum\n"),
            std::string::npos)
      << r.screen;
}

const char* const Rock_Salt =
    "TITLE rock salt\nCELL 5.64 5.64 5.64 90 90 90\nSPGR F m -3 m\n"
    "ATOM Na1 Na 0 0 0 1.0 0.02083333 0.0 1.0\nATOM Cl1 Cl 0.5 0.5 0.5 1.0 0.02083333 0.0 -1.0\n";

// Codes by the file part of the argument.
TEST(ValtrixProgram, CodesOfArguments) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"nacl", "nacl"},           {"nacl.klf", "nacl"},         {"nacl.cif", "nacl"},
      {"a.klf.old", "a"},         {"runs.klf/nacl", "runs.klf/nacl"}, {"my run.v2/nacl.cif", "my run.v2/nacl"},
      {"x.cif.d/y.klf", "x.cif.d/y"}, {"  nacl  ", "nacl"},
      // an extension at the start of the name: the code is what comes before
      {".klf", ""},               {"runs/.cif", "runs/"},       {"runs/.klf.cif", "runs/"}};
  for (const auto& [argument, code] : cases) EXPECT_EQ(Code_Of_Argument(argument), code) << argument;
}

// The summary shown on the console line for line, a large one whole (lines
// of 80 characters past the second megabyte).
TEST(ValtrixProgram, SummaryShownWhole) {
  korv::test::Scratch_Dir dir("valtrix_summary");
  for (const int lines : {0, 1, 3, 30000}) {
    std::string text;
    for (int k = 1; k <= lines; ++k) text += "    Atom" + std::to_string(k) + std::string(80 - 8 - std::to_string(k).size(), '.') + "\n";
    const std::string file = (dir.path / ("s" + std::to_string(lines) + "_sum.bvs")).string();
    korv::test::write_file(file, text);
    const int lun = 73;
    ASSERT_EQ(korv::io::open_unit_memory(lun), korv::io::io_ok);
    EXPECT_EQ(Show_Text_File(file, lun), "") << lines;
    EXPECT_EQ(korv::io::memory_contents(lun), text) << lines;
    korv::io::close_unit(lun);
  }
  const int lun = 73;
  ASSERT_EQ(korv::io::open_unit_memory(lun), korv::io::io_ok);
  EXPECT_NE(Show_Text_File((dir.path / "none_sum.bvs").string(), lun), "");
  EXPECT_EQ(korv::io::memory_contents(lun), "");
  korv::io::close_unit(lun);
}

// Starts that fail, each beside older results: the folder is left byte for
// byte as it was.
TEST(ValtrixProgram, FailedStartsWriteNothing) {
  korv::test::Scratch_Dir dir("valtrix_starts");
  for (const char* older : {"missing.bvs", "empty.bvs", ".bvs", "--help.bvs", "KLF_file.klf",
                            "taken.bvs", "taken_gen.cif", "nosuchfile.bvs", "folder.bvs"})
    korv::test::write_file((dir.path / older).string(), "an older result\n");
  korv::test::write_file((dir.path / "empty.klf").string(), "");
  fs::create_directory(dir.path / "folder.klf");
  fs::create_symlink("/dev/zero", dir.path / "zeros.klf");
  korv::test::write_file((dir.path / "bare.klf").string(), "CELL 5.64 5.64 5.64 90 90 90\nSPGR F m -3 m\n");
  // the restraints file named like the job read
  korv::test::write_file((dir.path / "taken.klf").string(), std::string(Rock_Salt) + "RESTRAINTS\nRESTR_FILE taken.klf\n");
  const std::vector<korv::test::Start_Case> cases = {
      {"no argument", {}, 1, "No code given: nothing done"},
      {"--help", {"--help"}, 0, "usage: valtrix"},
      {"a missing code", {"missing"}, 1, " File: missing.klf (or .cif) does'nt exist!"},
      // the extension typed does not decide: which file of the code exists does
      {"a missing CIF named", {"nosuchfile.cif"}, 1, " File: nosuchfile.klf (or .cif) does'nt exist!"},
      {"a CIF named beside its keyword file: the keyword file is read", {"taken.cif", "dummy"}, 1,
       "The restraints file taken.klf is named like a file the run reads or writes: refused, nothing written"},
      {"a folder named as a keyword file", {"folder.klf"}, 1,
       " File: folder.klf cannot be read (a folder, not a regular file): nothing done"},
      {"a device named as a keyword file", {"zeros.klf"}, 1,
       " File: zeros.klf cannot be read (a device, not a regular file): nothing done"},
      {"a device as the code's keyword file", {"zeros"}, 1,
       " File: zeros.klf cannot be read (a device, not a regular file): nothing done"},
      {"an empty job", {"empty.klf"}, 1, "finished in error"},
      {"restraints named like the job", {"taken", "dummy"}, 1,
       "The restraints file taken.klf is named like a file the run reads or writes: refused, nothing written"},
  };
  korv::test::expect_starts_keep_folder(VALTRIX_EXE, cases, dir.path, "Normal End");
  // A job without atoms is no failed start: its report gives the charges
  // 0.0000 and electro-neutrality satisfied.
  const korv::test::Program_Run bare = korv::test::run_program(VALTRIX_EXE, {"bare"}, dir.path);
  const std::string report = korv::test::read_file((dir.path / "bare.bvs").string());
  EXPECT_NE(report.find(" => Weighted positive charge of the asymmetric unit:     0.0000"), std::string::npos) << bare.output;
  EXPECT_NE(report.find(" => Electro-neutrality satisfied (q <= 0.1), total charge:     0.0000"), std::string::npos);
  // A blank answer to the prompt ends the run without a word more.
  const korv::test::Program_Run r = korv::test::run_program(VALTRIX_EXE, {}, dir.path, {}, "\n");
  EXPECT_EQ(r.status, 1);
  const std::string prompt = " => Code of the file xx.klf(cif) (give xx): ";
  ASSERT_NE(r.output.find(prompt), std::string::npos) << r.output;
  EXPECT_EQ(r.output.find_first_not_of(" \n", r.output.find(prompt) + prompt.size()), std::string::npos) << r.output;
}

// The bundled example with its map asking for a grid too large to hold:
// refused with the line named, status 1, the folder and older results kept.
TEST(ValtrixProgram, OversizedMapGridsAreRefused) {
  korv::test::Scratch_Dir dir("valtrix_grids");
  const std::string example = korv::test::read_file(VALTRIX_EXAMPLES "/lamno3.klf");
  const std::string bvel = "BVEL   24 32 24 O-2 8.0 0.5";
  const size_t at = example.find(bvel);
  ASSERT_NE(at, std::string::npos);
  const int line = 1 + static_cast<int>(std::count(example.begin(), example.begin() + static_cast<long>(at), '\n'));
  struct Mutation {
    const char* code;
    const char* instruction;
  };
  const Mutation mutations[] = {{"huge", "BVEL   2147483647 32 24 O-2 8.0 0.5"},
                                {"cube", "BVEL   40000 40000 40000 O-2 8.0"},
                                {"wide", "BVEL   2147483647 2147483647 2147483647 O-2 8.0 0.5"},
                                {"bvs", "MAP    2147483647 32 24 O-2 8.0 0.2"}};
  std::vector<korv::test::Start_Case> cases;
  std::vector<std::string> said;
  said.reserve(std::size(mutations));
  for (const Mutation& m : mutations) {
    std::string text = example;
    text.replace(at, bvel.size(), m.instruction);
    korv::test::write_file((dir.path / (std::string(m.code) + ".klf")).string(), text);
    for (const char* older : {".bvs", "_bvel.pgrid", "_bvs.pgrid", ".map", "_str.vesta"})
      korv::test::write_file((dir.path / (std::string(m.code) + older)).string(), "an older result\n");
    said.push_back("MB): reduce the number of divisions (file " + std::string(m.code) + ".klf, line " +
                   std::to_string(line) + "): nothing written");
  }
  for (size_t k = 0; k < std::size(mutations); ++k)
    cases.push_back({mutations[k].instruction, {mutations[k].code}, 1, said[k].c_str()});
  korv::test::expect_starts_keep_folder(VALTRIX_EXE, cases, dir.path, "Normal End");
}

// Values no bond-valence structure has (a cutoff whose neighbour table
// would not fit into the memory, a map's cutoff whose work has no end):
// refused before any sum, status 1, the folder and older results kept.
TEST(ValtrixProgram, ValuesOutOfRangeAreRefused) {
  korv::test::Scratch_Dir dir("valtrix_values");
  const std::string example = korv::test::read_file(VALTRIX_EXAMPLES "/lamno3.klf");
  const struct {
    const char* code;
    const char* from;
    const char* to;
    const char* said;
  } mutations[] = {
      // (2^31/0.4)^3 neighbours, held at 2^31 - 1 for each of the 4 atoms,
      // of 28 bytes: 2.29E+05 MB
      {"dmax", "DMAX   3.2 0.0", "DMAX   2147483647 0.0",
       "The distance cutoff DMAX 2.1475E+09 A of dmax.klf asks for 2.29E+05 MB of neighbour table, more than half the "
       "memory ("},
      {"drmax", "BVEL   24 32 24 O-2 8.0 0.5", "BVEL   24 32 24 O-2 1e30 0.5", "(file drmax.klf, line 15): nothing written"},
  };
  std::vector<korv::test::Start_Case> cases;
  for (const auto& m : mutations) {
    std::string text = example;
    ASSERT_NE(text.find(m.from), std::string::npos) << m.code;
    text.replace(text.find(m.from), std::string(m.from).size(), m.to);
    korv::test::write_file((dir.path / (std::string(m.code) + ".klf")).string(), text);
    korv::test::write_file((dir.path / (std::string(m.code) + ".bvs")).string(), "an older result\n");
    cases.push_back({m.code, {m.code}, 1, m.said});
  }
  korv::test::expect_starts_keep_folder(VALTRIX_EXE, cases, dir.path, "Normal End");
}

// Large cutoffs, energies, cells, occupancies and charges are taken as
// they come: the run goes on (slower, or with wide fields in the report).
TEST(ValtrixProgram, LargeValuesAreTakenAsGiven) {
  korv::test::Scratch_Dir dir("valtrix_large");
  const std::string example = korv::test::read_file(VALTRIX_EXAMPLES "/lamno3.klf");
  const struct {
    const char* code;
    const char* from;
    const char* to;
    int status;
    std::vector<const char*> report;  // lines of the report (or the console for status 1)
  } cases[] = {
      {"dmax", "DMAX   3.2 0.0", "DMAX   30.0 0.0", 0, {"  {--- BONDS DISTRIBUTIONS (UP TO 30.000 ) ---}"}},
      {"negative", "DMAX   3.2 0.0", "DMAX   -1 0.0", 0, {"  {--- BONDS DISTRIBUTIONS (UP TO -1.000 ) ---}"}},
      {"restda", "DMAX   3.2 0.0", "DMAX   3.2 0.0\nRESTDA 25.0 45.0\nRESTR", 0, {}},
      {"drmax", "BVEL   24 32 24 O-2 8.0 0.5", "BVEL   8 8 8 O-2 25.0 0.5", 0, {}},
      // an energy no landscape reaches: the rough scan runs up to the highest
      // level of the grid and ends
      {"energy", "PERCOLATION 3.0", "PERCOLATION 3e9", 0,
       {"    Maximum energy above the ground state for estimation of percolation:****** eV",
        "    Percolation along a: Yes, Percolation energy:   4.00 eV"}},
      {"percolation", "PERCOLATION 3.0", "PERCOLATION 150", 0,
       {"    Maximum energy above the ground state for estimation of percolation:150.00 eV"}},
      // a delta above every energy: each of the 24 x 32 x 24 points counts
      {"delta", "BVEL   24 32 24 O-2 8.0 0.5", "BVEL   24 32 24 O-2 8.0 1e39", 0,
       {" => Number of pixels with Emin < Energy < Emin+Delta:    18432"}},
      {"wide", "BVEL   24 32 24 O-2 8.0 0.5", "BVEL   24 32 24 O-2 8.0 150", 0,
       {" => Value of Delta (for volume calculation) :  150.0000 eV"}},
      {"cell", "CELL   5.7327", "CELL   1500", 0, {}},
      // a coordinate far outside the cell is read as written
      {"coord", "O3    O     0.48775", "O3    O     1500.48775", 0, {}},
      {"edge", "CELL   5.7327", "CELL   3e9", 0, {}},
      // q- = -2 x 0.5 - 2 x 150 = -301, q+ = 3 x 0.5 + 3 x 0.5 = 3
      {"occ", "0.2969  1.0 ", "0.2969  150.0 ", 0,
       {" => Weighted positive charge of the asymmetric unit:     3.0000",
        " => Weighted negative charge of the asymmetric unit:  -301.0000",
        " => WARNING!! Electro-neutrality is not satisfied (q > 0.1), total charge:  -298.0000"}},
      {"many", "0.2969  1.0 ", "0.2969  1e6 ", 0, {}},
      // a charge of three digits: the species list's own refusal
      {"charge", "0.2969  1.0      0.0   -2.0", "0.2969  1.0      0.0   -150.0", 1,
       {"has a valence of more than one digit", " => PROGRAM VALTRIX finished in error!"}},
  };
  for (const auto& c : cases) {
    std::string text = example;
    ASSERT_NE(text.find(c.from), std::string::npos) << c.code;
    text.replace(text.find(c.from), std::string(c.from).size(), c.to);
    korv::test::write_file((dir.path / (std::string(c.code) + ".klf")).string(), text);
    const korv::test::Program_Run r = korv::test::run_program(VALTRIX_EXE, {c.code}, dir.path);
    EXPECT_EQ(r.status, c.status) << c.code << "\n" << r.output;
    const std::string where =
        c.status == 0 ? korv::test::read_file((dir.path / (std::string(c.code) + ".bvs")).string()) : r.output;
    if (c.status == 0) {
      EXPECT_NE(r.output.find(" => Normal End of: PROGRAM VALTRIX "), std::string::npos) << c.code;
    }
    for (const char* line : c.report) EXPECT_NE(where.find(line), std::string::npos) << c.code << ": " << line;
  }
}

// Results written on a full disk, and killed there: every older result is
// as it was, the run does not end normally.  From a keyword file (report,
// generated CIF, summary), from a CIF (report, KLF_file.klf) and with an
// energy landscape (the VESTA file too).
TEST(ValtrixProgram, ResultsWrittenWholeOrNotAtAll) {
  korv::test::Scratch_Dir dir("valtrix_writes");
  korv::test::write_file((dir.path / "nacl.klf").string(), Rock_Salt);
  ASSERT_EQ(korv::test::run_program(VALTRIX_EXE, {"nacl"}, dir.path).status, 0);
  fs::rename(dir.path / "nacl_gen.cif", dir.path / "salt.cif");
  fs::copy_file(VALTRIX_EXAMPLES "/lamno3.klf", dir.path / "lamno3.klf");
  for (const char* older : {"nacl.bvs", "nacl_gen.cif", "nacl_sum.bvs", "salt.bvs", "KLF_file.klf", "lamno3.bvs",
                            "lamno3_gen.cif", "lamno3_str.vesta"})
    korv::test::write_file((dir.path / older).string(), std::string("older ") + older + "\n");
  const struct {
    const char* code;
    bool kill;
    int status;
    std::vector<const char*> kept;
  } cases[] = {
      {"nacl", false, 1, {"nacl.bvs", "nacl_gen.cif", "nacl_sum.bvs"}},
      {"nacl", true, 128 + 9, {"nacl.bvs", "nacl_gen.cif", "nacl_sum.bvs"}},
      {"salt", false, 1, {"salt.bvs", "KLF_file.klf"}},
      {"lamno3", false, 1, {"lamno3.bvs", "lamno3_gen.cif", "lamno3_str.vesta"}},
  };
  for (const auto& c : cases) {
    const std::string what = std::string(c.code) + (c.kill ? " killed" : "");
    const korv::test::Program_Run r =
        korv::test::run_program(VALTRIX_EXE, {c.code}, dir.path, {korv::test::write_fault(100, c.kill)});
    EXPECT_EQ(r.status, c.status) << what << "\n" << r.output;
    EXPECT_EQ(r.output.find("Normal End"), std::string::npos) << what << "\n" << r.output;
    for (const char* name : c.kept)
      EXPECT_EQ(korv::test::read_file((dir.path / name).string()), std::string("older ") + name + "\n") << what;
    if (!c.kill) {
      EXPECT_NE(r.output.find("cannot be written"), std::string::npos) << what << "\n" << r.output;
      EXPECT_NE(r.output.find(" => PROGRAM VALTRIX finished in error!"), std::string::npos) << what;
    }
  }
}

// A folder in the place of the summary: the run names the file and the
// reason, ends normally with status 1, and names no summary as written.  A summary
// that is read back to the screen is one the run wrote, read whole.
TEST(ValtrixProgram, ASummaryInTheWayIsNamedWithItsReason) {
  korv::test::Scratch_Dir dir("valtrix_summary");
  korv::test::write_file((dir.path / "nacl.klf").string(), Rock_Salt);
  fs::create_directory(dir.path / "nacl_sum.bvs");
  korv::test::Program_Run r = korv::test::run_program(VALTRIX_EXE, {"nacl"}, dir.path);
  EXPECT_EQ(r.status, 1) << r.output;
  EXPECT_NE(r.output.find("Error opening the file: nacl_sum.bvs (cannot write nacl_sum.bvs: it is a folder)"),
            std::string::npos)
      << r.output;
  EXPECT_EQ(r.output.find(" => Summary of BVS in File:"), std::string::npos) << r.output;
  // the bond-valence service's error is told and the run goes on to its
  // normal end (status 1: the summary was not made)
  EXPECT_NE(r.output.find(" => Normal End of: PROGRAM VALTRIX \n"), std::string::npos) << r.output;
  fs::remove(dir.path / "nacl_sum.bvs");
  r = korv::test::run_program(VALTRIX_EXE, {"nacl"}, dir.path);
  EXPECT_EQ(r.status, 0) << r.output;
  const std::string summary = korv::test::read_file((dir.path / "nacl_sum.bvs").string());
  ASSERT_FALSE(summary.empty());
  EXPECT_NE(r.output.find(summary), std::string::npos) << r.output;
  EXPECT_NE(r.output.find(" => Summary of BVS in File: nacl_sum.bvs"), std::string::npos) << r.output;
}

// A code given from another folder, through a long path with a dot, a
// blank and a non-ASCII letter: the results lie beside the structure.
TEST(ValtrixProgram, ALongCodeFromAnotherFolder) {
  korv::test::Scratch_Dir dir("valtrix_far");
  const std::string sub = "run.v2 M\xC3\xBCller/" + std::string(120, 'd') + "/" + std::string(120, 'e');
  fs::create_directories(dir.path / sub);
  korv::test::write_file((dir.path / sub / "nacl.klf").string(), Rock_Salt);
  const korv::test::Program_Run r = korv::test::run_program(VALTRIX_EXE, {sub + "/nacl.klf"}, dir.path);
  ASSERT_EQ(r.status, 0) << r.output;
  EXPECT_NE(r.output.find(" => Global results in File: " + sub + "/nacl.bvs"), std::string::npos) << r.output;
  for (const char* result : {"nacl.bvs", "nacl_gen.cif", "nacl_sum.bvs"})
    EXPECT_TRUE(fs::is_regular_file(dir.path / sub / result)) << result;
}

}  // namespace valtrix_program_test
