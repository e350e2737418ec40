// The viewer command file of a Jbt 6 phase: the moment of an atom is its
// stored components plus its magnetic modes, the comment's viewer text is
// cut before its first keyword with the colour name turned into its values,
// and the keyword lines follow the atom lines.
#include "refine_current_structure.h"

#include <gtest/gtest.h>

#include <sstream>

#include "korv_io_units.h"
#include "korv_string_utilities.h"
#include "korv_text.h"

namespace refine {
namespace refine_current_structure_test {

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> v;
  std::istringstream in(text);
  for (std::string l; std::getline(in, l);) v.emplace_back(korv::trimmed(l));
  return v;
}

std::string num(float v) {
  std::string s(20, ' ');
  korv::setnum_std(v, 0.0f, s);
  return std::string(korv::trimmed(s));
}

TEST(CurrentStructure, AtomLinesMomentsColoursAndKeywords) {
  Job_Model_Type job;
  ASSERT_TRUE(Create_Job_Model(job, 1, 2, 3));
  Refine_Phase_Type& ph = job.Phases(1);
  ph.Nat = 3;
  ph.Jbt = 6;
  korv::set_text(ph.SpG.HM_Symbol, "P m m m");
  ph.Cell.cell_len = {{4.0f, 5.0f, 6.0f}};
  ph.Cell.cell_ang = {{90.0f, 90.0f, 90.0f}};
  // Fe1: moment (1, 0, 0) and a magnetic mode 0.5 (0, 0, 2) of amplitude 3.
  auto& fe = job.Atoms(1);
  fe.Label = korv::fixed_text("Fe1", 6);
  fe.Typ = korv::fixed_text("Fe", 4);
  fe.Values(6) = 1.0f;
  fe.Comment = korv::fixed_text("# COLOR seagreen BOND Fe O 0.0 2.2", 80);
  Mode_Vector_Type m;
  m.Nm = 1;
  m.Atm = "Fe1";
  m.Coeff = 0.5f;
  m.V = {{0.0f, 0.0f, 2.0f}};
  ph.Modes.Magnetic_Modes.push_back(m);
  ph.Modes.N_amplitudes = 2;  // two displacive amplitudes come first
  job.Patterns(1).Phase(1).Params.Values(Base_Phase_Param_Count + 2 + 1) = 3.0f;
  auto& o = job.Atoms(2);
  o.Label = korv::fixed_text("O1", 6);
  o.Typ = korv::fixed_text("O", 4);
  o.Values(7) = -2.5f;
  auto& mn = job.Atoms(3);
  mn.Label = korv::fixed_text("Mn2", 6);
  mn.Typ = korv::fixed_text("Mn", 4);
  mn.Comment = korv::fixed_text("#COLOR DeepPink POLY Mn O", 80);
  ASSERT_EQ(korv::io::open_unit_memory(61), 0);
  Write_Current_Structure_LVS(1, 61, job);
  const auto l = lines_of(korv::io::memory_contents(61));
  korv::io::close_unit(61);
  ASSERT_EQ(l.size(), 9u);
  EXPECT_EQ(l[0], "!Title: Current Structure output by Simulated Annealing");
  EXPECT_EQ(l[1], "SPACEG P m m m");
  EXPECT_EQ(l[2], "CELL      4.00000     5.00000     6.00000      90.000      90.000      90.000");
  EXPECT_EQ(l[3], "box -0.29 1.29  -0.31 1.31 -0.25 1.25");
  // Components at columns 17, 29 and 41.
  auto comps = [](const std::string& head, float x, float y, float z) {
    std::string s = head;
    s.resize(16, ' ');
    s += num(x);
    s.resize(28, ' ');
    s += num(y);
    s.resize(40, ' ');
    return s + num(z);
  };
  EXPECT_EQ(l[4], comps("Atom Fe1    Fe", 1.0f, 0.0f, 3.0f) + "   COLOR  0.18 0.54 0.34 1.00");
  EXPECT_EQ(l[5], comps("Atom O1     O", 0.0f, -2.5f, 0.0f));  // blank comment: nothing after
  EXPECT_EQ(l[6], comps("Atom Mn2    Mn", 0.0f, 0.0f, 0.0f) + "  COLOR  1.00 0.08 0.57 1.00");  // not PINK
  EXPECT_EQ(l[7], "BOND Fe O 0.0 2.2");
  EXPECT_EQ(l[8], "POLY Mn O");
  // A phase without atoms writes nothing.
  job.Phases(2).Nat = 0;
  ASSERT_EQ(korv::io::open_unit_memory(62), 0);
  Write_Current_Structure_LVS(2, 62, job);
  EXPECT_TRUE(korv::io::memory_contents(62).empty());
  korv::io::close_unit(62);
}

}  // namespace refine_current_structure_test

}  // namespace refine
