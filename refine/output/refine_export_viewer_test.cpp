// Viewer command files, line by line from their layout.
#include <gtest/gtest.h>

#include <algorithm>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "korv_crystal_metrics.h"
#include "korv_io_units.h"
#include "korv_test_groups.h"
#include "korv_text.h"
#include "refine_exports.h"
#include "refine_output_test_job.h"

namespace refine::output_test {
namespace {

std::vector<std::string> file_lines(const std::string& name) {
  std::ifstream in(name);
  std::vector<std::string> l;
  for (std::string s; std::getline(in, s);) l.push_back(s);
  return l;
}

// nph phases, cubic a = 4, atoms per phase as given (label, type, x, trailing text).
struct Atom {
  const char* label;
  const char* typ;
  float x;
  const char* trailing;
};
void Make_Viewer_Job(int nph, const std::vector<std::vector<Atom>>& atoms) {
  Make_Job(1, nph, 10, 10.0f, 0.1f, 1.0f, {});
  int n = 0;
  for (const auto& v : atoms) n += static_cast<int>(v.size());
  Job.Atoms = korv::Array1<Refine_Atom_Type>(n);
  int a = 0;
  for (int k = 1; k <= nph; ++k) {
    Refine_Phase_Type& ph = Job.Phases(k);
    korv::set_crystal_cell(korv::Vec3f{{4.0f, 4.0f, 4.0f}}, korv::Vec3f{{90.0f, 90.0f, 90.0f}}, ph.Cell);
    korv::set_text(ph.Phase_Name, "Phase");
    ph.Jbt = 0;
    if (static_cast<size_t>(k) <= atoms.size()) {
      ph.Nat = static_cast<int>(atoms[static_cast<size_t>(k - 1)].size());
      for (const Atom& x : atoms[static_cast<size_t>(k - 1)]) {
        Refine_Atom_Type& at = Job.Atoms(++a);
        korv::set_text(at.Label, x.label);
        korv::set_text(at.Typ, x.typ);
        at.Values(1) = x.x;
        korv::set_text(at.Comment, x.trailing);
      }
    }
  }
}

std::vector<std::string> written(int p, int offset, int mode) {
  korv::io::open_unit_memory(40);
  Write_LVS_File(p, offset, 40, mode);
  std::vector<std::string> l;
  std::string s = korv::io::memory_contents(40), line;
  korv::io::close_unit(40);
  for (char c : s) {
    if (c == '\n') {
      l.push_back(line);
      line.clear();
    } else {
      line += c;
    }
  }
  if (!line.empty()) l.push_back(line);
  return l;
}

const std::string Head = "!   FILE for Lattiview: generated automatically by Pravelin ";
const std::string Cell_Default =
    "CELL     4.000000    4.000000    4.000000  90.0000  90.0000  90.0000   DISPLAY MULTIPLE";
const std::string Box_Default = "BOX   -0.15  1.15   -0.15  1.15    -0.15  1.15 ";

using ViewerFile = Output_Test;

// View and background keywords of the phase name.
TEST_F(ViewerFile, ViewAndBackgroundOfThePhaseName) {
  struct Case {
    const char* name;
    std::vector<std::string> after_box;  // view and background lines
  } cases[] = {
      {"FeO VIEW 1 0 0 BKG WHITE", {"VIEW 1 0 0", "BKG  1.00 1.00 1.00 1.00"}},
      // With a view keyword the background is searched in the view text, as written.
      {"FeO VIEW 1 0 0 bkg white", {"VIEW 1 0 0 bkg white"}},
      {"FeO bkg white", {"BKG  1.00 1.00 1.00 1.00"}},
      // One blank after RED: no colour name of nine characters.
      {"FeO BKG RED 0.5", {"BKG  RED 0.5"}},
      {"FeO SVIEW 0 0 1", {"SVIEW 0 0 1"}},
      {"FeO ROTXYZ 10 20 30 BKG DARKGREEN", {"ROTXYZ 10 20 30", "BKG  0.00 0.39 0.00 1.00"}},
      {"FeO", {}},
  };
  for (const Case& c : cases) {
    Make_Viewer_Job(1, {{}});
    korv::set_text(Job.Phases(1).Phase_Name, c.name);
    korv::set_text(Job.Phases(1).Space_Group_Symbol, "F m -3 m");
    std::vector<std::string> want = {Head, "!Title: " + korv::fixed_text(c.name, 164),
                                     "SPACEG " + korv::fixed_text("F m -3 m", 20), Cell_Default, Box_Default};
    want.insert(want.end(), c.after_box.begin(), c.after_box.end());
    EXPECT_EQ(written(1, 0, 0), want) << c.name;
  }
}

TEST_F(ViewerFile, CellAndBoxFromTheCellText) {
  struct Case {
    const char* info;
    std::string cell, box;
  } cases[] = {
      {"# DISPLAY MULTIPLE MULTCELL 2 2 2", Cell_Default, Box_Default},
      {"", Cell_Default, Box_Default},
      {"# DISPLAY BOX -0.5 1.5 -0.5 1.5 0 1",
       "CELL     4.000000    4.000000    4.000000  90.0000  90.0000  90.0000   DISPLAY", "BOX -0.5 1.5 -0.5 1.5 0 1"},
      {"BOX 0 1 0 1 0 1 MULTCELL 3 1 1", "CELL     4.000000    4.000000    4.000000  90.0000  90.0000  90.0000",
       "BOX 0 1 0 1 0 1"},
  };
  for (const Case& c : cases) {
    Make_Viewer_Job(1, {{}});
    korv::set_text(Job.Phases(1).Cell_Info, c.info);
    const auto l = written(1, 0, 0);
    ASSERT_EQ(l.size(), 5u) << c.info;
    EXPECT_EQ(l[3], c.cell) << c.info;
    EXPECT_EQ(l[4], c.box) << c.info;
  }
}

TEST_F(ViewerFile, AtomLinesColoursBondsAndPolyhedra) {
  Make_Viewer_Job(1, {{{"Fe1", "FE3+", 0.0f, "# COLOR SEAGREEN BOND Fe1 O1 0.0 2.1"},
                       {"O1", "O2-", 0.25f, ""},
                       {"Mn1", "MN", 0.5f, "# Radius 0.4 POLY Mn1 O1 CONN Mn1 O1 0 2.2"}}});
  const auto l = written(1, 0, 0);
  const std::vector<std::string> atoms = {
      "ATOM Fe1     Fe      0.00000  0.00000  0.00000   COLOR  0.18 0.54 0.34 1.00",
      "ATOM O1      O       0.25000  0.00000  0.00000  ",
      // CONN ends the display text before POLY does, wherever they stand.
      "ATOM Mn1     Mn      0.50000  0.00000  0.00000   Radius 0.4 POLY Mn1 O1",
  };
  ASSERT_EQ(l.size(), 5u + 3u + 3u);
  for (size_t i = 0; i < 3; ++i) EXPECT_EQ(l[5 + i], atoms[i]);
  // From the keyword to the 80th character of the trailing text.
  const std::string t1 = korv::fixed_text("# COLOR SEAGREEN BOND Fe1 O1 0.0 2.1", 80);
  const std::string t3 = korv::fixed_text("# Radius 0.4 POLY Mn1 O1 CONN Mn1 O1 0 2.2", 80);
  EXPECT_EQ(l[8], t1.substr(t1.find("BOND")));
  EXPECT_EQ(l[9], t3.substr(t3.find("CONN")));
  EXPECT_EQ(l[10], t3.substr(t3.find("POLY")));
  EXPECT_EQ(l[8].size(), 80u - t1.find("BOND"));
}

TEST_F(ViewerFile, NuclearAndMagneticHeaderWithGenerators) {
  Make_Viewer_Job(1, {{{"Mn1", "MMN3", 0.0f, ""}}});
  Refine_Phase_Type& ph = Job.Phases(1);
  ph.Jbt = 10;
  ph.Isy = -1;
  ph.Cen = 2;
  korv::set_text(ph.Space_Group_Symbol, "I 2/m");
  ph.Symmetry_Text = {korv::fixed_text("SYMM -x, y, -z", 256), korv::fixed_text("MSYM u, v, w, 0.0", 256)};
  ph.N_Symmetry_Lines = 2;
  korv::set_text(ph.Phase_Name, "MnO nuclear and magnetic");
  const auto l = written(1, 0, -10);
  const std::vector<std::string> want = {Head, "!Title: MnO nuclear and magnetic", "GENR -x,y,-z", "GENR -x,-y,-z",
                                         "GENR x+1/2,y+1/2,z+1/2", Cell_Default, Box_Default};
  ASSERT_GE(l.size(), want.size() + 1);
  for (size_t i = 0; i < want.size(); ++i) EXPECT_EQ(l[i], want[i]) << i;
  EXPECT_EQ(l[7].substr(0, 10), "ATOM Mn1  ");
  // The magnetic section follows the atoms (no call left to another part).
  EXPECT_TRUE(Final_Output_Stub_Calls.empty());
  EXPECT_EQ(l[8], " ");
  EXPECT_EQ(l[9], "{");
  EXPECT_EQ(l.back(), "}");
  // A magnetic phase in its own file: the group reduced to its lattice,
  // then the magnetic section.
  ph.Cen = 1;
  const auto m = written(1, 0, -1);
  ASSERT_GT(m.size(), 7u);
  EXPECT_EQ(m[2], "SPACEG I 1");
  EXPECT_EQ(m[5], " ");
  EXPECT_EQ(m[6], "{");
  EXPECT_EQ(m.back(), "}");
}

// File names with whole phase numbers, the pairing of magnetic phases, and
// a pairing with a phase that has no file of its own.
TEST_F(ViewerFile, FilesOfTheRunAndMagneticPairs) {
  Make_Viewer_Job(12, {});
  Job.Options.Nph = 12;
  korv::set_text(Job.Phases(1).Phase_Name, "Nuclear magph2 ");
  Job.Phases(2).Jbt = 1;
  Job.Phases(3).Jbt = 2;  // profile matching: no file
  korv::set_text(Job.Phases(3).Phase_Name, "Le Bail magph4 ");
  Job.Phases(4).Jbt = 5;
  Job.Phases(5).Jvi = 1;  // drawn by another program
  Output_Hooks.Neighbour("Write_Viewer_Files");
  const bool exists[] = {true, false, false, true, false, true, true, true, true, true, true, true};
  for (int p = 1; p <= 12; ++p)
    EXPECT_EQ(std::filesystem::exists("job" + std::to_string(p) + ".lvs"), exists[p - 1]) << p;
  const auto l4 = file_lines("job4.lvs");
  ASSERT_GT(l4.size(), 7u);
  EXPECT_EQ(l4[2], "SPACEG P 1");
  EXPECT_EQ(l4[6], "{");
  EXPECT_EQ(l4.back(), "}");
  // Phase 2's section is appended to phase 1's file.
  const auto l1 = file_lines("job1.lvs");
  ASSERT_FALSE(l1.empty());
  EXPECT_EQ(std::count(l1.begin(), l1.end(), "{"), 1);
  EXPECT_EQ(l1.back(), "}");
  EXPECT_TRUE(Final_Output_Stub_Calls.empty());
  EXPECT_EQ(Viewer_File_Name(10), "job10.lvs");
}

}  // namespace
}  // namespace refine::output_test
