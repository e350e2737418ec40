// gvaltrix's keyword file: written and read back for each map kind, the
// reader's keywords and defaults as a table, lines the front end has no
// field for kept, and the import of the LaMnO3 CIF.
#include "gvaltrix_job.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "korv_io_replace.h"
#include "korv_test_files.h"
#include "korv_test_programs.h"

namespace gvaltrix_job_test {

using namespace gvaltrix;
namespace fs = std::filesystem;

struct In_Scratch {
  korv::test::Scratch_Dir dir{"gvaltrix_job"};
  fs::path home = fs::current_path();
  In_Scratch() { fs::current_path(dir.path); }
  ~In_Scratch() { fs::current_path(home); }
};

Valtrix_Job rock_salt_job(int map_kind) {
  Valtrix_Job j;
  Reset_Job(j);
  j.code = "salt";
  j.path_code = "salt";
  j.title = "rock salt";
  j.space_group = "F m -3 m";
  j.cell = "5.64 5.64 5.64 90 90 90";
  j.atoms = {"Na1 Na+1 0 0 0 1.0 0.0208333", "Cl1 Cl-1 0.5 0.5 0.5 1.0 0.0208333"};
  j.map_kind = map_kind;
  j.map_line = "20 20 20 Na+1 6.0 0.3";
  j.distances = 1;
  j.restraints = 1;
  j.soft_bvs = 1;
  j.percolation = 1;
  j.percolation_energy = "2.5";
  j.ascii_output = 3;
  j.bv_params = {"NA+1 CL-1 2.15 0.37"};
  j.lvs_cmds = {"conn Na Cl 0.0 3.0", "poly Na"};
  j.tolerance = "  25.000";
  j.distance_limits = " 3.100 0.000";
  j.restraint_limits = "   2.500  95.000";  // as the reader writes it back
  return j;
}

TEST(GvaltrixFile, EachMapKindReadsBackWhatWasWritten) {
  In_Scratch s;
  for (int kind : {1, 2, 3}) {
    SCOPED_TRACE(kind);
    Valtrix_Job w = rock_salt_job(kind);
    std::string why;
    ASSERT_TRUE(Save_Instruction_File(why, w)) << why;
    const std::vector<std::string> lines = Instruction_File_Lines(w);
    auto has = [&](const std::string& l) { return std::find(lines.begin(), lines.end(), l) != lines.end(); };
    // only with no map (kind 3): the distances, restraints, limits and
    // tolerance, DMAX and TOL at their full 135 columns
    const bool no_map = kind == 3;
    EXPECT_EQ(has("DISTANCE "), no_map);
    EXPECT_EQ(has("RESTRAINTS "), no_map);
    EXPECT_EQ(has("RESTDA      2.500  95.000"), no_map);
    EXPECT_EQ(has("DMAX " + std::string(" 3.100 0.000") + std::string(118, ' ')), no_map);
    EXPECT_EQ(has("TOL  " + std::string("  25.000") + std::string(122, ' ')), no_map);
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(), [](const std::string& x) { return x.rfind("DMAX", 0) == 0; }),
              no_map ? 1 : 0);
    EXPECT_EQ(has("SOFTBVS"), kind != 3);
    EXPECT_EQ(has("PERCOLATION   2.5"), kind == 2);
    Valtrix_Job r;
    Reset_Job(r);
    r.code = "salt";
    ASSERT_TRUE(Read_Instruction_File(why, r)) << why;
    EXPECT_EQ(r.title, w.title);
    EXPECT_EQ(r.space_group, w.space_group);
    EXPECT_EQ(r.cell, w.cell);
    EXPECT_EQ(r.atoms, w.atoms);
    EXPECT_EQ(r.map_kind, kind == 3 ? 0 : kind);  // no map writes no map line
    if (kind != 3) {
      EXPECT_EQ(r.map_line, w.map_line);
    }
    EXPECT_EQ(r.ascii_output, 3);
    EXPECT_EQ(r.bv_params, w.bv_params);
    EXPECT_EQ(r.lvs_cmds, w.lvs_cmds);
    EXPECT_EQ(r.distances, no_map ? 1 : 0);
    EXPECT_EQ(r.restraints, no_map ? 1 : 0);
    EXPECT_EQ(r.distance_limits, no_map ? w.distance_limits : std::string("  3.200  0.000"));
    EXPECT_EQ(r.tolerance, no_map ? w.tolerance : std::string("   30.00"));
    EXPECT_EQ(r.soft_bvs, kind != 3 ? 1 : 0);
    EXPECT_EQ(r.percolation, kind == 2 ? 1 : 0);
    EXPECT_EQ(r.group.Multiplicity, 192);
    EXPECT_FALSE(r.operator_mode);
    EXPECT_TRUE(r.other_lines.empty());
    // written again with the map kind: the same file
    r.map_kind = kind;
    EXPECT_EQ(Instruction_File_Lines(r), lines);
  }
}

TEST(GvaltrixFile, KeywordsDefaultsAndLinesWithoutAField) {
  In_Scratch s;
  const std::string head = "Title x\nCell 5 5 5 90 90 90\nSpgr P 1\nAtom Fe1 Fe+3 0 0 0 0.5 1\n";
  struct Case {
    const char* what;
    std::string lines;
    bool (*check)(const Valtrix_Job&);
  };
  const std::vector<Case> cases = {
      {"DMAX with one number", "DMAX 3.0\n", [](const Valtrix_Job& j) { return j.distance_limits == " 3.200 0.000"; }},
      // values no float holds read as none (the dialog showed -Inf)
      {"DMAX with -Infinity", "DMAX   3.2 -Infinity\n",
       [](const Valtrix_Job& j) { return j.distance_limits == " 3.200 0.000"; }},
      {"DMAX with 1e39", "DMAX   1e39 0.5\n", [](const Valtrix_Job& j) { return j.distance_limits == " 3.200 0.000"; }},
      // values too wide for their fields are kept whole (a DMAX of 2e10 showed, and was saved as, stars)
      {"DMAX of 2e10", "DMAX   2e10 0.0\n",
       [](const Valtrix_Job& j) { return j.distance_limits == " 20000000000.000 0.000"; }},
      {"TOL of -123456", "TOL -123456\n", [](const Valtrix_Job& j) { return j.tolerance == " -123456.000"; }},
      {"RESTDA of 1e9", "RESTDA 2.5 1e9\n",
       [](const Valtrix_Job& j) { return j.restraint_limits == "   2.500 1000000000.000"; }},
      {"TOL with a word", "TOL big\n", [](const Valtrix_Job& j) { return j.tolerance == "  20.000"; }},
      {"RESTDA with one number", "RESTDA 3.0\n", [](const Valtrix_Job& j) { return j.restraint_limits == "   2.500  45.000"; }},
      {"BVPARM upper-cased, LVS_CMD as typed", "BVPARM Fe+3 O-2 1.760 0.37\nLVS_CMD conn Fe O 0 2.4\n",
       [](const Valtrix_Job& j) { return j.bv_params[0] == "FE+3 O-2 1.760 0.37" && j.lvs_cmds[0] == "conn Fe O 0 2.4"; }},
      {"OUTMAP DENS", "outmap dens\n", [](const Valtrix_Job& j) { return j.ascii_output == 3; }},
      {"OUTMAP", "OUTMAP\n", [](const Valtrix_Job& j) { return j.ascii_output == 2; }},
      {"comments", "# MAP 1 1 1 X 1\n! BVEL 1 1 1 X 1\n", [](const Valtrix_Job& j) { return j.map_kind == 0; }},
      {"the later map line", "MAP 10 10 10 Li+1 4.0\nBVEL 12 12 12 Li+1 5.0 0.5\n",
       [](const Valtrix_Job& j) { return j.map_kind == 2 && j.map_line == "12 12 12 Li+1 5.0 0.5"; }},
      {"DIST and a restraints file", "DIST\nRESTR_FILE my.tpcr\n",
       [](const Valtrix_Job& j) { return j.distances == 1 && j.restraints_file == "my.tpcr"; }},
      {"lines without a field are kept in place", "VDIST\nBVELPAR LI+1 O-2 6 1.1 5.5 0.98 1.9 1.9\n",
       [](const Valtrix_Job& j) {
         return j.other_lines.size() == 2 && j.other_lines[0].first == 1 && j.other_lines[0].second == "VDIST";
       }},
  };
  for (const Case& c : cases) {
    korv::test::write_file("k.klf", head + c.lines);
    Valtrix_Job j;
    Reset_Job(j);
    j.code = "k";
    std::string why;
    ASSERT_TRUE(Read_Instruction_File(why, j)) << c.what << ": " << why;
    EXPECT_TRUE(c.check(j)) << c.what;
  }
  // An anisotropic line after its atom stays after it when written again.
  korv::test::write_file("k.klf", head + "Beta 0.001 0.001 0.001 0 0 0\nAtom O1 O-2 0.5 0 0 0.5 1\n");
  Valtrix_Job j;
  Reset_Job(j);
  j.code = "k";
  std::string why;
  ASSERT_TRUE(Read_Instruction_File(why, j)) << why;
  const std::vector<std::string> l = Instruction_File_Lines(j);
  const auto fe = std::find(l.begin(), l.end(), "Atom Fe1 Fe+3 0 0 0 0.5 1");
  ASSERT_NE(fe, l.end());
  EXPECT_EQ(*(fe + 1), "Beta 0.001 0.001 0.001 0 0 0");
  EXPECT_EQ(*(fe + 2), "Atom O1 O-2 0.5 0 0 0.5 1");
  // Blank limits with no map: DMAX and TOL all the same, 135 columns.
  Valtrix_Job blank = j;
  blank.map_kind = 3;
  blank.tolerance.clear();
  blank.distance_limits = "  ";
  const std::vector<std::string> bl = Instruction_File_Lines(blank);
  EXPECT_NE(std::find(bl.begin(), bl.end(), "DMAX " + std::string(130, ' ')), bl.end());
  EXPECT_NE(std::find(bl.begin(), bl.end(), "TOL  " + std::string(130, ' ')), bl.end());
  // No atoms: the library's message or the text's own.
  korv::test::write_file("e.klf", "Cell 5 5 5 90 90 90\nSpgr P 1\n");
  j.code = "e";
  EXPECT_FALSE(Read_Instruction_File(why, j));
  EXPECT_FALSE(why.empty());
}

TEST(GvaltrixFile, GroupsByTheirOperatorsAndNamesOfJobs) {
  In_Scratch s;
  korv::test::write_file("ops.klf", "Title ops\nCell 5 6 7 90 100 90\nSymm x,y,z\nSymm -x,y+1/2,-z\n"
                                    "Atom Fe1 Fe+3 0.1 0.2 0.3 0.5 1\n");
  Valtrix_Job j;
  Reset_Job(j);
  j.code = "ops";
  std::string why;
  ASSERT_TRUE(Read_Instruction_File(why, j)) << why;
  const std::vector<std::string> l = Instruction_File_Lines(j);
  if (j.operator_mode) {
    EXPECT_NE(std::find(l.begin(), l.end(), "!     Symmetry operators"), l.end());
    EXPECT_EQ(std::count_if(l.begin(), l.end(), [](const std::string& x) { return x.rfind("Symm  ", 0) == 0; }), 2);
  } else {
    // the library named the group: its symbol is written
    EXPECT_NE(std::find(l.begin(), l.end(), "!     Space Group"), l.end());
  }
  // Names of jobs: the extension of the file part only.
  const std::vector<std::pair<std::string, std::string>> names = {
      {"abc.klf", "abc|abc"},
      {"/work/my.data/abc.klf", "/work/my.data/abc|abc"},
      {"abc", "abc|abc"},
      {"/home/j.doe/abc", "/home/j.doe/abc|abc"},
      {"my run.v2/x.y.klf", "my run.v2/x.y|x.y"},
      {"C:\\data.1\\lamno3.klf", "C:\\data.1\\lamno3|lamno3"},
  };
  for (const auto& [name, expected] : names) {
    std::string pc, code;
    Split_Job_Name(name, pc, code);
    EXPECT_EQ(pc + "|" + code, expected) << name;
  }
}

// A job read, fields changed, saved: every line the front end writes has
// its own layout ("Cell  ", "Spgr  ", its comment lines, DMAX and TOL at
// 135 columns with no map), the user's comments and the lines without a
// field are written again, and a full disk leaves the file as it was.
TEST(GvaltrixFile, SavingKeepsTheUsersLinesOrNothingAtAll) {
  In_Scratch s;
  const std::string mine =
      "# my salt\nTitle x\nCell 5 5 5 90 90 90\n! the group\nSpgr P 1\nAtom Fe1 Fe+3 0 0 0 0.5 1\n"
      "Beta 0.001 0.001 0.001 0 0 0\nVDIST\nDMAX 3.0 0.0\n";
  korv::test::write_file("k.klf", mine);
  Valtrix_Job j;
  Reset_Job(j);
  j.code = "k";
  std::string why;
  ASSERT_TRUE(Read_Instruction_File(why, j)) << why;
  j.map_kind = 3;
  j.tolerance = "  12.000";  // a field the file did not hold
  j.distance_limits = " 2.800 0.000";
  ASSERT_TRUE(Save_Instruction_File(why, j)) << why;
  const std::string saved =
      "Title x\n!   Unit cell parameters:  a, b, c, Alpha, Beta, Gamma\nCell  5 5 5 90 90 90\n!     Space Group\n"
      "Spgr  P 1\n# my salt\n! the group\n"
      "!  Atom-strings in the order: Label, Species, x, y, z, Biso, Occ [,2*Spin, charge]\n"
      "Atom Fe1 Fe+3 0 0 0 0.5 1\nBeta 0.001 0.001 0.001 0 0 0\nVDIST\n!   Valtrix instructions \n"
      "DMAX  2.800 0.000" + std::string(118, ' ') + "\nTOL    12.000" + std::string(122, ' ') + "\n";
  EXPECT_EQ(korv::test::read_file("k.klf"), saved);
  // Read and saved again: the same bytes (the writer's comments are not doubled).
  Valtrix_Job again;
  Reset_Job(again);
  again.code = "k";
  ASSERT_TRUE(Read_Instruction_File(why, again)) << why;
  again.map_kind = 3;
  ASSERT_TRUE(Save_Instruction_File(why, again)) << why;
  EXPECT_EQ(korv::test::read_file("k.klf"), saved);
  // The disk fills up at the next save: the file stays whole, the reason
  // names it.
  j.title = "changed";
  korv::io::set_write_fault(40);
  const bool written = Save_Instruction_File(why, j);
  korv::io::set_write_fault(-1);
  EXPECT_FALSE(written);
  EXPECT_NE(why.find("cannot write k.klf: No space left on device"), std::string::npos) << why;
  EXPECT_EQ(korv::test::read_file("k.klf"), saved);
  EXPECT_EQ(korv::test::folder_files("."), (std::map<std::string, std::string>{{"k.klf", saved}}));
}

TEST(GvaltrixFile, ImportOfTheLaMnO3Cif) {
  In_Scratch s;
  fs::copy_file(fs::path(VALTRIX_EXAMPLES) / ".." / "ciforge" / "LaMnO3.cif", "LaMnO3.cif");
  Valtrix_Job j;
  Reset_Job(j);
  std::string why;
  ASSERT_TRUE(Import_CIF_Structure("LaMnO3.cif", why, j)) << why;
  EXPECT_EQ(j.code, "LaMnO3_klf");
  const std::string text = korv::test::read_file("LaMnO3_klf.klf");
  EXPECT_EQ(text.substr(0, text.find('\n')), "Title   KLF-file imported from CIF-file:LaMnO3.cif");
  EXPECT_NE(text.find("\nDISTANCE\nDMAX   3.200  0.000\n"), std::string::npos) << text;
  ASSERT_TRUE(Read_Instruction_File(why, j)) << why;
  EXPECT_EQ(j.title, "KLF-file imported from CIF-file:LaMnO3.cif");
  EXPECT_EQ(j.atoms.size(), 4u);
  EXPECT_EQ(j.distances, 1);
  EXPECT_EQ(j.distance_limits, " 3.200 0.000");
  EXPECT_EQ(j.group.Spg_Number, 62);
  // (label, species, x, y, z, Biso, occ, spin, charge): the CIF lists no
  // oxidation numbers, so the structure as read has no charges; none is made up
  ASSERT_EQ(j.atoms.size(), 4u);
  const std::vector<std::string> species = {"La", "Mn", "O", "O"};
  const std::vector<double> charges = {0, 0, 0, 0};
  for (size_t i = 0; i < 4; ++i) {
    std::istringstream in(j.atoms[i]);
    std::vector<std::string> f;
    for (std::string w; in >> w;) f.push_back(w);
    ASSERT_GE(f.size(), 9u) << j.atoms[i];
    EXPECT_EQ(f[1], species[i]);
    EXPECT_EQ(std::stod(f[8]), charges[i]) << j.atoms[i];
  }
  // A CIF without atoms.
  korv::test::write_file("none.cif", "data_x\n_cell_length_a 5\n_cell_length_b 5\n_cell_length_c 5\n"
                                     "_cell_angle_alpha 90\n_cell_angle_beta 90\n_cell_angle_gamma 90\n"
                                     "_symmetry_space_group_name_H-M 'P 1'\n");
  Valtrix_Job e;
  Reset_Job(e);
  EXPECT_FALSE(Import_CIF_Structure("none.cif", why, e));
  EXPECT_FALSE(why.empty());
  EXPECT_FALSE(fs::exists("none_klf.klf"));
  // A full disk: the job made before stays whole, the message names it.
  const std::string made = korv::test::read_file("LaMnO3_klf.klf");
  Valtrix_Job f;
  Reset_Job(f);
  korv::io::set_write_fault(100);
  const bool imported = Import_CIF_Structure("LaMnO3.cif", why, f);
  korv::io::set_write_fault(-1);
  EXPECT_FALSE(imported);
  EXPECT_NE(why.find("LaMnO3_klf.klf cannot be written"), std::string::npos) << why;
  EXPECT_EQ(korv::test::read_file("LaMnO3_klf.klf"), made);
}

// Charges from the listed oxidation states, checked by hand: each case is
// species with their occ (occupancy x m/M) and the charges expected, or none
// when no listed choice is neutral.
TEST(GvaltrixJob, ChargesMakeTheCellNeutral) {
  struct Site {
    const char* symbol;
    float occ;
  };
  struct Case {
    const char* name;
    std::vector<Site> sites;
    std::vector<float> charges;  // empty: no neutral choice
    const char* named;           // in the message when none
  };
  const std::vector<Case> cases = {
      // La 4c, Mn 4b, O 4c, O 8d of P n m a (M = 8): 3*0.5 + 3*0.5 - 2*0.5 - 2*1 = 0
      {"LaMnO3", {{"La", 0.5f}, {"Mn", 0.5f}, {"O", 0.5f}, {"O", 1.0f}}, {3, 3, -2, -2}, ""},
      // Na 4a, Cl 4b of F m -3 m (M = 192): 1 - 1 = 0
      {"NaCl", {{"Na", 1.0f / 48}, {"Cl", 1.0f / 48}}, {1, -1}, ""},
      // Mn +2 gives 2 - 4, +4 gives 4 - 4: MnO2 needs the third state
      {"MnO2", {{"Mn", 0.5f}, {"O", 1.0f}}, {4, -2}, ""},
      // one state per species: 3 Fe against 4 O would need Fe +8/3
      {"Fe3O4", {{"Fe", 0.25f}, {"Fe", 0.5f}, {"O", 1.0f}}, {}, "Fe"},
      // Cu metal: +1 and +2 only
      {"Cu", {{"Cu", 1.0f}}, {}, "Cu"},
      // Helium has no listed state
      {"He", {{"He", 1.0f}}, {}, "He"},
      // Mn2O3 written with a half-filled O site: Mn 1, O 3 x 0.5: q - 2 x 1.5 = 0, Mn +3
      {"Mn2O3 on a half site", {{"Mn", 1.0f}, {"O", 1.5f}}, {3, -2}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    korv::Atom_List_Type atoms;
    korv::Allocate_Atom_List(static_cast<int>(c.sites.size()), atoms);
    atoms.natoms = static_cast<int>(c.sites.size());
    for (int i = 1; i <= atoms.natoms; ++i) {
      atoms.atom(i).chem_symbol = c.sites[static_cast<size_t>(i - 1)].symbol;
      atoms.atom(i).occ = c.sites[static_cast<size_t>(i - 1)].occ;
      atoms.atom(i).charge = 7.0f;  // stale
    }
    std::string why;
    const bool ok = Assign_Neutral_Charges(atoms, why);
    EXPECT_EQ(ok, !c.charges.empty()) << why;
    for (int i = 1; i <= atoms.natoms; ++i) {
      const float want = c.charges.empty() ? 0.0f : c.charges[static_cast<size_t>(i - 1)];
      EXPECT_EQ(atoms.atom(i).charge, want) << i;
    }
    if (!ok) {
      EXPECT_NE(why.find(std::string("without a charge: ") + c.named), std::string::npos) << why;
    }
  }
}

}  // namespace gvaltrix_job_test
