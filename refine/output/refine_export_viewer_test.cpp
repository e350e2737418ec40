// Viewer command files, line by line from their layout.
#include <gtest/gtest.h>

#include <algorithm>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "korv_crystal_metrics.h"
#include "korv_crystallographic_symmetry.h"
#include "refine_output_names.h"
#include "korv_io_units.h"
#include "korv_test_groups.h"
#include "korv_text.h"
#include "refine_exports.h"
#include "refine_output_test_job.h"

namespace refine::output_test {
namespace refine_export_viewer_test {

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

// The pieces of the 80-character cell text are written as they stand,
// trailing blanks included: after "#" up to the character before MULTCELL
// or BOX, and from BOX up to the character before MULTCELL or the 80th.
TEST_F(ViewerFile, CellAndBoxFromTheCellText) {
  struct Case {
    const char* info;
    std::string cell, box;
    size_t cell_tail, box_size;  // characters of the cell text after the angles' two blanks; of the BOX line
  } cases[] = {
      {"# DISPLAY MULTIPLE MULTCELL 2 2 2", Cell_Default, Box_Default, 18, Box_Default.size()},
      {"", Cell_Default, Box_Default, 17, Box_Default.size()},
      {"# DISPLAY BOX -0.5 1.5 -0.5 1.5 0 1",
       "CELL     4.000000    4.000000    4.000000  90.0000  90.0000  90.0000   DISPLAY", "BOX -0.5 1.5 -0.5 1.5 0 1", 9,
       70},
      {"BOX 0 1 0 1 0 1 MULTCELL 3 1 1", "CELL     4.000000    4.000000    4.000000  90.0000  90.0000  90.0000",
       "BOX 0 1 0 1 0 1", 0, 16},
  };
  for (const Case& c : cases) {
    Make_Viewer_Job(1, {{}});
    korv::set_text(Job.Phases(1).Cell_Info, c.info);
    const auto l = written(1, 0, 0);
    ASSERT_EQ(l.size(), 5u) << c.info;
    EXPECT_EQ(l[3].substr(0, korv::len_trim(l[3])), c.cell) << c.info;
    EXPECT_EQ(l[3].size(), 5u + 36u + 27u + 2u + c.cell_tail) << c.info;
    EXPECT_EQ(l[4].substr(0, korv::len_trim(l[4])), korv::trimmed(c.box)) << c.info;
    EXPECT_EQ(l[4].size(), c.box_size) << c.info;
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
  ph.Sym_Lines = {korv::fixed_text("SYMM -x, y, -z", 256), korv::fixed_text("MSYM u, v, w, 0.0", 256)};
  ph.N_Sym_Lines = 2;
  korv::set_text(ph.Phase_Name, "MnO nuclear and magnetic");
  Job.Atoms(1).N_t = 1;  // a magnetic atom: its element by the magnetic rule, Mn of MMN3
  const auto l = written(1, 0, -10);
  const std::vector<std::string> want = {Head, "!Title: MnO nuclear and magnetic", "GENR -x,y,-z", "GENR -x,-y,-z",
                                         "GENR x+1/2,y+1/2,z+1/2", Cell_Default, Box_Default};
  ASSERT_GE(l.size(), want.size() + 1);
  for (size_t i = 0; i < want.size(); ++i) EXPECT_EQ(l[i], want[i]) << i;
  EXPECT_EQ(l[7].substr(0, 20), "ATOM Mn1     Mn     ");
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

}  // namespace refine_export_viewer_test

}  // namespace refine::output_test

namespace refine::output_test {
namespace refine_export_viewer_test {

// The magnetic section alone (the mode of a phase appended to another's file).
std::vector<std::string> section(int mode = 1) { return written(1, 0, mode); }

// Phase 1 of a job made by Make_Viewer_Job (or Make_Domain_Job) described
// by one basis function (Isy -2) over the nsym operators of group.
Refine_Phase_Type& Basis_Function_Phase(const char* group, int nsym) {
  Refine_Phase_Type& ph = Job.Phases(1);
  ph.Jbt = 1;
  ph.Isy = -2;
  korv::set_text(ph.Space_Group_Symbol, group);
  ph.SpG = korv::test::space_group(group);
  ph.Nsym = nsym;
  ph.N_Bas = 1;
  ph.Pcr.Magnetic_Symmetry.MagMat = 1;
  return ph;
}

std::string skp_text(int n1, int n2, const std::vector<float>& r, const std::vector<float>& i, float phase) {
  std::string l = "SKP         ";
  Append_I(l, n1, 3);
  Append_I(l, n2, 3);
  for (float v : r) Append_F(l, v, 9, 5);
  l += "  ";
  for (float v : i) Append_F(l, v, 9, 5);
  l += "  ";
  Append_F(l, phase, 9, 5);
  return l + "  ";
}

// The numbers of an SKP line (vector, site, R, I, phase), read back as values:
// a component that is 0 up to the conversion's rounding reads as 0 whatever
// its written sign.
std::vector<float> skp_values(const std::string& l) {
  std::istringstream in(l.substr(3));
  std::vector<float> v;
  float x;
  for (int k = 0; k < 9 && in >> x; ++k) v.push_back(x);
  return v;
}

using MagneticSection = Output_Test;

// Moments are axial vectors: the moment part of (R, t) is t det(R) R.
TEST_F(MagneticSection, MomentPartsOfOperators) {
  struct Case {
    const char* op;
    int sign;
    const char* want;
  } cases[] = {
      {"-x,y,-z", -1, "u,-v,w"},   // 2-fold about b with time reversal
      {"-x,y,-z", 1, "-u,v,-w"},
      {"-x,-y,-z", 1, "u,v,w"},    // the inversion leaves a moment unchanged
      {"-x,-y,-z", -1, "-u,-v,-w"},
      {"x,-y,z", 1, "-u,v,-w"},    // mirror normal to b
      {"-y,x-y,z", 1, "-v,u-v,w"},  // 3-fold of hexagonal axes
  };
  for (const Case& c : cases) {
    korv::Sym_Oper_Type op;
    korv::read_xsym(c.op, 1, op.Rotation, &op.Translation);
    const std::string t = Get_Moment_Operator_Text(op, c.sign);
    EXPECT_EQ(t.size(), 20u);
    EXPECT_EQ(korv::trimmed(t), c.want) << c.op << " " << c.sign;
  }
  EXPECT_EQ(Viewer_Magnetic_Element("MFE3"), "Fe  ");
  EXPECT_EQ(Viewer_Magnetic_Element("MV3"), "V   ");
}

// No k: the zero line.  The default operators.  Components as given; two
// entries at one site (one per k): one MATOM, two SKP lines.
TEST_F(MagneticSection, ComponentsAndSitesOfSeveralVectors) {
  Make_Viewer_Job(1, {{{"Mn1", "MMN3", 0.0f, "# COLOR RED"}, {"Mn1", "MMN3", 0.0f, ""}}});
  Refine_Phase_Type& ph = Job.Phases(1);
  ph.Jbt = 1;
  korv::set_text(ph.Space_Group_Symbol, "P 1");
  Job.Atoms(1).Values(6) = 1.5f, Job.Atoms(1).Values(11) = -0.5f, Job.Atoms(1).Mag = 1;
  Job.Atoms(2).Values(7) = 2.0f, Job.Atoms(2).Vek = 2, Job.Atoms(2).Mag = 1, Job.Atoms(2).Values(12) = 0.25f;
  const auto l0 = section();
  ASSERT_GE(l0.size(), 5u);
  EXPECT_EQ(l0[3], "K     0.00000   0.00000   0.00000");
  ph.Nvk = 2;
  ph.Kvec_Values(1, 1) = 0.5f;
  ph.Kvec_Values(2, 3) = 0.5f;
  const std::string matom = "MATOM Mn1     Mn      0.00000  0.00000  0.00000  SCALE 1.0 GROUP ";
  const std::vector<std::string> want = {
      " ",
      "{",
      "LATTICE P",
      "K     0.50000   0.00000   0.00000",
      "K     0.00000   0.00000   0.50000",
      "SYMM  x,y,z",
      "MSYM  u,v,w,0.0",
      matom,
      skp_text(1, 1, {1.5f, 0, 0}, {0, 0, -0.5f}, 0.0f) + " COLOR  1.00 0.00 0.00 1.00",
      skp_text(2, 1, {0, 2.0f, 0}, {0, 0, 0}, 0.25f),
      "}",
  };
  auto l = section();
  for (auto& s : l) s = std::string(korv::trimmed(s));
  auto w = want;
  for (auto& s : w) s = std::string(korv::trimmed(s));
  EXPECT_EQ(l, w);
}

// Every value stands in its 9.5 field as it is: a small negative component
// or coordinate is " -0.00000", as the field writes it, also a residue of
// 1e-8 beside a component of 1.5.
TEST_F(MagneticSection, SmallNegativeValuesKeepTheirSign) {
  struct Case {
    float ry, y;
    const char *skp, *matom;
  } cases[] = {
      {-2.0e-6f, 0.25f, "  1.50000 -0.00000  0.00000", "  0.00000  0.25000  0.00000"},
      {1.0e-6f, -2.0e-6f, "  1.50000  0.00000  0.00000", "  0.00000 -0.00000  0.00000"},
      {-0.25f, 0.0f, "  1.50000 -0.25000  0.00000", "  0.00000  0.00000  0.00000"},
      {-1.0e-8f, -1.0e-8f, "  1.50000 -0.00000  0.00000", "  0.00000 -0.00000  0.00000"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.skp);
    Make_Viewer_Job(1, {{{"Mn1", "MMN3", 0.0f, ""}}});
    Refine_Phase_Type& ph = Job.Phases(1);
    ph.Jbt = 1;
    korv::set_text(ph.Space_Group_Symbol, "P 1");
    Refine_Atom_Type& a = Job.Atoms(1);
    a.Values(2) = c.y;
    a.Values(6) = 1.5f, a.Values(7) = c.ry, a.Mag = 1;
    const auto l = section();
    const auto skp = std::find_if(l.begin(), l.end(), [](const std::string& x) { return x.rfind("SKP", 0) == 0; });
    ASSERT_NE(skp, l.end());
    EXPECT_EQ(skp->substr(18, 27), c.skp) << *skp;
    const auto m = std::find_if(l.begin(), l.end(), [](const std::string& x) { return x.rfind("MATOM", 0) == 0; });
    ASSERT_NE(m, l.end());
    EXPECT_EQ(m->substr(20, 27), c.matom) << *m;
  }
}

// A colour name ended by BOND or CONN is found in the moment lines of modes
// -1 and -10 as in the atom lines: the SKP line carries its colour group.
TEST_F(MagneticSection, ColourNameBeforeBondOrConnInTheMomentLines) {
  const char* texts[] = {"# COLOR RED", "# COLOR RED BOND Mn1 Mn1 0.0 3.0", "# COLOR RED CONN Mn1 Mn1 0.0 3.0"};
  for (const int mode : {-1, -10})
    for (const char* text : texts) {
      SCOPED_TRACE(std::to_string(mode) + " " + text);
      Make_Viewer_Job(1, {{{"Mn1", "MMN3", 0.0f, text}}});
      Refine_Phase_Type& ph = Job.Phases(1);
      ph.Jbt = 1;
      korv::set_text(ph.Space_Group_Symbol, "P 1");
      Job.Atoms(1).Values(6) = 1.5f, Job.Atoms(1).Mag = 1, Job.Atoms(1).N_t = 1;
      const auto l = section(mode);
      const auto skp = std::find_if(l.begin(), l.end(), [](const std::string& x) { return x.rfind("SKP", 0) == 0; });
      ASSERT_NE(skp, l.end());
      const std::string want = "  COLOR  1.00 0.00 0.00 1.00";
      ASSERT_GE(skp->size(), want.size());
      EXPECT_EQ(skp->substr(skp->size() - want.size()), want) << *skp;
    }
}

// Mode -10: only N_t 1 or 3 atoms are magnetic; a non-magnetic atom on the
// same (mixed) site does not take the magnetic atom's MATOM line.
TEST_F(MagneticSection, MixedSiteKeepsItsMagneticAtom) {
  Make_Viewer_Job(1, {{{"Zn1", "ZN", 0.25f, ""}, {"Mn1", "MMN2", 0.25f, ""}}});
  Refine_Phase_Type& ph = Job.Phases(1);
  ph.Jbt = 10;
  korv::set_text(ph.Space_Group_Symbol, "P 1");
  Job.Atoms(1).N_t = 0;
  Job.Atoms(2).N_t = 1;
  Job.Atoms(2).Values(8) = 4.0f;
  auto l = written(1, 0, -10);
  int matoms = 0, skps = 0;
  for (const auto& s : l) {
    if (s.rfind("MATOM Mn1", 0) == 0) ++matoms;
    if (s.rfind("MATOM Zn1", 0) == 0) ADD_FAILURE() << s;
    if (s.rfind("SKP", 0) == 0) ++skps;
  }
  EXPECT_EQ(matoms, 1);
  EXPECT_EQ(skps, 1);
}

// Cen 2: the stored lines, then the SYMM lines with the rotation inverted
// and the others repeated.
TEST_F(MagneticSection, StoredLinesWithTheCentre) {
  Make_Viewer_Job(1, {});
  Refine_Phase_Type& ph = Job.Phases(1);
  ph.Jbt = 1;
  ph.Cen = 2;
  korv::set_text(ph.Space_Group_Symbol, "C 2/c");
  ph.Sym_Lines = {korv::fixed_text("  SYMM x, -y, z+1/2", 256), korv::fixed_text("MSYM u, -v, w, 0.0", 256)};
  ph.N_Sym_Lines = 2;
  const auto l = section();
  const std::vector<std::string> want = {" ", "{", "LATTICE C", "K     0.00000   0.00000   0.00000",
                                         "SYMM x,-y,z+1/2", "MSYM u,-v,w,0.0", "SYMM -x,y,-z+1/2",
                                         "MSYM u,-v,w,0.0", "}"};
  EXPECT_EQ(l, want);
}

// The lattice line: primitive only for a phase given by its magnetic space
// group (|Jbt| 10 with Isy 2, or Jbt -6), whose operators hold the
// centrings; a body-centred phase whose operators carry moment matrices (the
// reader marks its operators magnetic) keeps its I, and a cone always.
TEST_F(MagneticSection, LatticeOfTheSymbolUnlessAMagneticGroup) {
  struct Case {
    int jbt, isy;
    bool magnetic_operators;
    const char* want;
  } cases[] = {
      {1, 0, true, "LATTICE I"},    {-1, 0, true, "LATTICE I"}, {10, 2, false, "LATTICE  P"},
      {-10, 2, false, "LATTICE  P"}, {-6, 0, false, "LATTICE  P"}, {10, 0, true, "LATTICE I"},
      {5, 2, true, "LATTICE I"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.jbt) + " " + std::to_string(c.isy));
    Make_Viewer_Job(1, {});
    Refine_Phase_Type& ph = Job.Phases(1);
    ph.Jbt = c.jbt;
    ph.Isy = c.isy;
    ph.Magnetic_Group = c.magnetic_operators;
    korv::set_text(ph.Space_Group_Symbol, "I 4/m m m");
    const auto l = section();
    ASSERT_GE(l.size(), 3u);
    EXPECT_EQ(l[2], c.want);
  }
}

// The time-reversal form of mode -10 over the group's operators, the
// centre's sign times each operator's.
TEST_F(MagneticSection, TimeReversalForm) {
  Make_Viewer_Job(1, {});
  Refine_Phase_Type& ph = Job.Phases(1);
  ph.Jbt = 10;
  korv::set_text(ph.Space_Group_Symbol, "P 1 2/m 1");
  ph.SpG = korv::test::space_group("P 1 2/m 1");
  Pcr_Magnetic_Symmetry_Type& ms = ph.Pcr.Magnetic_Symmetry;
  ms.Time_Reversal(1) = 1, ms.Time_Reversal(2) = -1, ms.Time_Reversal(3) = 1;
  ms.N_Time_Reversal = 3;
  const auto l = written(1, 0, -10);
  std::vector<std::string> msym;
  for (const auto& s : l)
    if (s.rfind("MSYM", 0) == 0) msym.push_back(s);
  // 1, 2y' and, with the centre (sign +1), -1 and m_y'.
  const std::vector<std::string> want = {"MSYM u,v,w,0.0", "MSYM u,-v,w,0.0", "MSYM u,v,w,0.0", "MSYM u,-v,w,0.0"};
  EXPECT_EQ(msym, want);
}

// Helix with all angles 0 on the cubic cell: R = (Mr, 0, 0), I = (0, Mi, 0);
// spherical components (Jbt -1): a moment 3 along z.
TEST_F(MagneticSection, HelixAndSphericalMoments) {
  Make_Viewer_Job(1, {{{"Fe1", "MFE3", 0.0f, ""}}});
  Refine_Phase_Type& ph = Job.Phases(1);
  ph.Jbt = 1;
  ph.Hel = 2;
  Refine_Atom_Type& a = Job.Atoms(1);
  a.Mag = 1;
  a.Values(6) = 2.5f, a.Values(7) = 1.5f;
  auto l = section();
  ASSERT_GE(l.size(), 3u);
  EXPECT_EQ(skp_values(l[l.size() - 2]), (std::vector<float>{1, 1, 2.5f, 0, 0, 0, 1.5f, 0, 0}));
  ph.Hel = 0;
  ph.Jbt = -1;
  a.Values(6) = 3.0f, a.Values(7) = 40.0f, a.Values(8) = 0.0f;  // Rm, Rphi, Rtheta
  l = section();
  EXPECT_EQ(korv::trimmed(l[l.size() - 2]), korv::trimmed(skp_text(1, 1, {0, 0, 3.0f}, {0, 0, 0}, 0.0f)));
}

// Cone about z: Phic 90 with Irf 1 has no k = 0 line; Phic 0 with Irf 0
// puts the whole moment on the k = 0 line and zeros on the second.
TEST_F(MagneticSection, ConeLines) {
  Make_Viewer_Job(1, {{{"Co1", "MCO2", 0.0f, ""}}});
  Refine_Phase_Type& ph = Job.Phases(1);
  ph.Jbt = 5;
  ph.Nvk = 1;
  ph.Kvec_Values(1, 3) = 0.25f;
  Refine_Atom_Type& a = Job.Atoms(1);
  a.Values(3) = 0.5f;
  a.Values(6) = 2.0f, a.Values(7) = 90.0f;  // Mom, Phic; axis Phi = Theta = 0 (z)
  Job.Patterns(1).Phase(1).Irf = 1;
  auto l = section();
  std::vector<std::string> skp;
  for (const auto& s : l)
    if (s.rfind("SKP", 0) == 0) skp.push_back(std::string(korv::trimmed(s)));
  // e1 = (1,0,0), e2 = (0,1,0); phase z kz = 0.125.
  ASSERT_EQ(skp.size(), 1u);
  EXPECT_EQ(skp_values(skp[0]), (std::vector<float>{1, 1, 2, 0, 0, 0, 2, 0, 0.125f}));
  EXPECT_EQ(l[3], "K     0.00000   0.00000   0.25000");
  Job.Patterns(1).Phase(1).Irf = 0;
  a.Values(7) = 0.0f;
  l = section();
  skp.clear();
  for (const auto& s : l)
    if (s.rfind("SKP", 0) == 0) skp.push_back(std::string(korv::trimmed(s)));
  EXPECT_EQ(l[3], "K     0.00000   0.00000   0.00000");
  ASSERT_EQ(skp.size(), 2u);
  EXPECT_EQ(skp[0], korv::trimmed(skp_text(1, 1, {0, 0, 2}, {0, 0, 0}, 0.0f)));
  EXPECT_EQ(skp[1], korv::trimmed(skp_text(2, 1, {0, 0, 0}, {0, 0, 0}, 0.125f)));
}

// Basis functions over the four operators of P 2/m: labels Mn1_1..Mn1_4,
// the images of the position and one SKP line each.
TEST_F(MagneticSection, BasisFunctionAtoms) {
  Make_Viewer_Job(1, {{{"Mn1", "MMN3", 0.1f, ""}}});
  Pcr_Magnetic_Symmetry_Type& ms = Basis_Function_Phase("P 1 2/m 1", 4).Pcr.Magnetic_Symmetry;
  ms.Bas_Real.assign(3 * 4, 0.0f);
  for (int s = 0; s < 4; ++s) ms.Bas_Real[3 * static_cast<size_t>(s) + 1] = s % 2 ? -1.0f : 1.0f;  // (0, +-1, 0)
  Refine_Atom_Type& a = Job.Atoms(1);
  a.N_t = 1, a.Mag = 1;
  a.Values(2) = 0.2f, a.Values(3) = 0.3f, a.Values(6) = 3.0f;
  const auto l = section();
  std::vector<std::string> m;
  for (size_t i = 0; i < l.size(); ++i)
    if (l[i].rfind("MATOM", 0) == 0) {
      m.push_back(l[i].substr(6, 10));
      ASSERT_LT(i + 1, l.size());
      EXPECT_EQ(l[i + 1].substr(0, 3), "SKP");
      float my = 0;
      std::istringstream(l[i + 1].substr(18 + 9, 9)) >> my;
      EXPECT_NEAR(std::fabs(my), 3.0f, 1e-5f);
    }
  EXPECT_EQ(m, (std::vector<std::string>{"Mn1_1     ", "Mn1_2     ", "Mn1_3     ", "Mn1_4     "}));
}

// In a basis-function phase's own file (mode -1) POLY stays in the display
// text; appended to another phase's file it ends it.
TEST_F(MagneticSection, BasisFunctionDisplayTextByMode) {
  Make_Viewer_Job(1, {{{"Mn1", "MMN3", 0.1f, "# ab POLY Mn1 4"}}});
  Basis_Function_Phase("P 1", 1).Pcr.Magnetic_Symmetry.Bas_Real.assign(3, 1.0f);
  Job.Atoms(1).N_t = 1, Job.Atoms(1).Mag = 1, Job.Atoms(1).Values(6) = 2.0f;
  struct Case {
    int mode;
    const char* tail;
  } cases[] = {{-1, " ab POLY Mn1 4"}, {1, " ab"}};
  for (const Case& c : cases) {
    std::vector<std::string> skp;
    for (const auto& s : written(1, 0, c.mode))
      if (s.rfind("SKP", 0) == 0) skp.push_back(s);
    ASSERT_EQ(skp.size(), 1u) << c.mode;
    EXPECT_EQ(skp[0], skp_text(1, 1, {2.0f, 2.0f, 2.0f}, {0, 0, 0}, 0.0f) + c.tail) << c.mode;
  }
}

// A symmetry-mode phase draws the moment the modes give it as a real
// component alone: what its atom line holds in the imaginary columns is not
// part of that moment.
TEST_F(MagneticSection, ModePhaseMomentsAreReal) {
  Make_Viewer_Job(1, {{{"Mn1", "MMN3", 0.0f, ""}}});
  Refine_Phase_Type& ph = Job.Phases(1);
  ph.Jbt = -6;
  korv::set_text(ph.Space_Group_Symbol, "P 1");
  Refine_Atom_Type& a = Job.Atoms(1);
  a.N_t = 1, a.Mag = 1;
  a.Values(6) = 1.0f, a.Values(9) = 0.7f, a.Values(10) = -0.3f;
  std::vector<std::string> skp;
  for (const auto& s : written(1, 0, -10))
    if (s.rfind("SKP", 0) == 0) skp.push_back(s);
  ASSERT_EQ(skp.size(), 1u);
  EXPECT_EQ(skp[0], skp_text(1, 1, {1.0f, 0, 0}, {0, 0, 0}, 0.0f));
}

// A symmetry-mode phase (Jbt -6) in its nuclear and magnetic file shows
// each atom moved by its modes: x + sum of Coeff * amplitude * V over the
// entries with the atom's label (O1 by hand: 0.1 + 0.5 * 0.4 * 0.2 = 0.14,
// 1 * (-0.5) * 0.1 = -0.05, 0.5 * 0.4 * 0.1 = 0.02); an entry of another
// label moves nothing, nor does the file of a cycle (mode 0).
TEST_F(MagneticSection, ModePhaseAtomsWhereTheirModesPutThem) {
  Make_Viewer_Job(1, {{{"Mn1", "MN", 0.0f, ""}, {"O1", "O", 0.1f, ""}}});
  Refine_Phase_Type& ph = Job.Phases(1);
  ph.Jbt = -6;
  korv::set_text(ph.Space_Group_Symbol, "P 1");
  auto entry = [](int nm, const char* atm, float coeff, korv::Vec3f v) {
    Mode_Vector_Type m;
    m.Nm = nm;
    m.Atm = atm;
    m.Coeff = coeff;
    m.V = v;
    return m;
  };
  ph.Modes.Vector_Modes = {entry(1, "O1", 0.5f, korv::Vec3f{{0.2f, 0.0f, 0.1f}}),
                           entry(2, "O1", 1.0f, korv::Vec3f{{0.0f, 0.1f, 0.0f}}),
                           entry(1, "O", 1.0f, korv::Vec3f{{0.3f, 0.3f, 0.3f}})};
  auto& amp = Job.Patterns(1).Phase(1).Params.Values;
  amp(Base_Phase_Param_Count + 1) = 0.4f;
  amp(Base_Phase_Param_Count + 2) = -0.5f;
  struct Case {
    int mode;
    const char* o1;
  } cases[] = {{-10, "ATOM O1      O       0.14000 -0.05000  0.02000"},
               {0, "ATOM O1      O       0.10000  0.00000  0.00000"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    std::vector<std::string> atoms;
    for (const auto& s : written(1, 0, c.mode))
      if (s.rfind("ATOM ", 0) == 0) atoms.emplace_back(s.substr(0, s.find_last_not_of(' ') + 1));
    ASSERT_EQ(atoms.size(), 2u);
    EXPECT_EQ(atoms[0], "ATOM Mn1     Mn      0.00000  0.00000  0.00000");
    EXPECT_EQ(atoms[1], c.o1);
  }
}

// A mode other than 0, -1 and -10 writes the magnetic section alone, as
// for a phase appended to the file of an earlier one.
TEST_F(MagneticSection, AnyOtherModeWritesTheSectionAlone) {
  Make_Viewer_Job(1, {{{"Mn1", "MMN3", 0.0f, ""}}});
  Refine_Phase_Type& ph = Job.Phases(1);
  ph.Jbt = 1;
  korv::set_text(ph.Space_Group_Symbol, "P 1");
  Refine_Atom_Type& a = Job.Atoms(1);
  a.N_t = 1, a.Mag = 1;
  a.Values(6) = 1.0f;
  const auto appended = written(1, 0, 2);
  ASSERT_GT(appended.size(), 2u);
  EXPECT_EQ(appended[0], " ");
  for (const int mode : {-2, -5, -11}) {
    SCOPED_TRACE(mode);
    EXPECT_EQ(written(1, 0, mode), appended);
  }
}

// An ENVELOP text carries over to the next atom of the loop; neither SKP
// line has a display text.
TEST_F(MagneticSection, EnvelopeCarriesOver) {
  Make_Viewer_Job(1, {{{"Fe1", "MFE3", 0.0f, "# ENVELOP 1 2 3"}, {"Fe2", "MFE3", 0.5f, ""}}});
  Job.Phases(1).Jbt = 1;
  const auto l = section();
  int n = 0;
  for (const auto& s : l) {
    if (s.rfind("MATOM", 0) == 0) {
      ++n;
      const std::string tail = "  SCALE 1.0 GROUP ENVELOP 1 2 3";
      ASSERT_GE(s.size(), tail.size());
      EXPECT_EQ(s.substr(s.size() - tail.size()), tail);
    }
    if (s.rfind("SKP", 0) == 0) {
      EXPECT_EQ(s.substr(s.size() - 2), "  ");
    }
  }
  EXPECT_EQ(n, 2);
}

}  // namespace refine_export_viewer_test

}  // namespace refine::output_test

namespace refine::output_test {
namespace refine_export_viewer_test {

using DomainFiles = Output_Test;

// Phase 1 with n domains (matrices given), one magnetic Fe and a
// non-magnetic O.
void Make_Domain_Job(const std::vector<korv::Mat3i>& d, bool twin = false, bool xyz = false) {
  Make_Viewer_Job(1, {{{"Fe1", "MFE3", 0.1f, "# COLOR red"}, {"O1", "O", 0.3f, ""}}});
  Refine_Phase_Type& ph = Job.Phases(1);
  ph.Jbt = 1;
  korv::set_text(ph.Space_Group_Symbol, "P 1");
  korv::set_text(ph.Phase_Name, "Domains");
  for (int j = 1; j <= 6; ++j) Job.Patterns(1).Phase(1).Cell_Par(j) = j <= 3 ? 4.0f : 90.0f;
  Job.Atoms(1).Values(6) = 1.0f, Job.Atoms(1).Values(7) = 2.0f, Job.Atoms(1).Values(8) = 3.0f;
  Job.Atoms(1).Values(9) = 0.5f, Job.Atoms(1).Mag = 1;
  Magdom_Refine_Type m;
  m.Domain.domain_count = static_cast<int>(d.size());
  m.Domain.twin = twin;
  m.Domain.xyz_form = xyz;
  for (size_t i = 0; i < d.size(); ++i) {
    m.Domain.domain_matrices(static_cast<int>(i) + 1) = d[i];
    m.Domain.domain_translations(1, static_cast<int>(i) + 1) = xyz ? 0.5f : 0.0f;
  }
  Job.Magnetic_Domains = {m};
  ph.Magdom_Index = 1;
}

korv::Mat3i mat(int a11, int a22, int a33) {
  korv::Mat3i m{};
  m(1, 1) = a11, m(2, 2) = a22, m(3, 3) = a33;
  return m;
}

TEST_F(DomainFiles, OneFilePerDomainWithItsMoments) {
  Make_Domain_Job({mat(1, 1, 1), mat(-1, -1, 1), mat(1, -1, -1)});
  korv::set_text(Job.Phases(1).Cell_Info, "# BOX 0 2 0 2 0 1 MULTCELL 2 2 1");
  EXPECT_TRUE(Run_Export("Write_LVS_Domains 1"));
  const std::string cell = "CELL     4.000000    4.000000    4.000000  90.0000  90.0000  90.0000   ";
  const std::vector<std::vector<float>> R = {{1, 2, 3}, {-1, -2, 3}, {1, -2, -3}};
  const std::vector<std::vector<float>> I = {{0.5f, 0, 0}, {-0.5f, 0, 0}, {0.5f, 0, 0}};
  std::vector<std::vector<std::string>> files;
  for (int d = 1; d <= 3; ++d) {
    const auto l = file_lines("job_ph1_dom" + std::to_string(d) + ".lvs");
    ASSERT_EQ(l.size(), 16u) << d;
    EXPECT_EQ(l[0], "!   FILE for Lattiview: Magnetic Domain # " + std::to_string(d));
    EXPECT_EQ(l[1], "!Title: " + korv::fixed_text("Domains", 164));
    EXPECT_EQ(l[2], "SPACEG " + korv::fixed_text("P 1", 20));
    EXPECT_EQ(l[3], cell);  // the blank between "#" and BOX
    EXPECT_EQ(l[4], "BOX 0 2 0 2 0 1 ");
    EXPECT_EQ(l[7], "LATTICE P");
    EXPECT_EQ(l[8], "K     0.00000   0.00000   0.00000");
    EXPECT_EQ(l[11], "MATOM Fe1     Fe      0.10000  0.00000  0.00000  SCALE 1.0 GROUP ");
    EXPECT_EQ(l[12], skp_text(1, 1, R[static_cast<size_t>(d - 1)], I[static_cast<size_t>(d - 1)], 0.0f) +
                         " COLOR  1.00 0.00 0.00 1.00");
    // The oxygen keeps its own type symbol.
    EXPECT_EQ(l[13].substr(0, 20), "MATOM O1      O     ");
    EXPECT_EQ(l[15], "}");
    files.push_back(l);
  }
  for (size_t i = 0; i < 16; ++i)
    if (i != 0 && i != 12) {
      EXPECT_EQ(files[1][i], files[0][i]) << i;
    }
}

// A small negative component keeps its sign in each domain's moment: Iy =
// -2e-6 (or a residue of -1e-8 beside 0.5) is " -0.00000" in the first
// domain and, turned by the second one's matrix, "  0.00000" there.
TEST_F(DomainFiles, SmallNegativeComponentKeepsItsSign) {
  for (float iy : {-2.0e-6f, -1.0e-8f}) {
    SCOPED_TRACE(iy);
    Make_Domain_Job({mat(1, 1, 1), mat(-1, -1, 1)});
    Job.Atoms(1).Values(10) = iy;
    ASSERT_TRUE(Run_Export("Write_LVS_Domains 1"));
    const char* want[] = {"  0.50000 -0.00000  0.00000", " -0.50000  0.00000  0.00000"};
    for (int d = 1; d <= 2; ++d) {
      const auto l = file_lines("job_ph1_dom" + std::to_string(d) + ".lvs");
      const auto skp = std::find_if(l.begin(), l.end(), [](const std::string& x) { return x.rfind("SKP", 0) == 0; });
      ASSERT_NE(skp, l.end()) << d;
      EXPECT_EQ(skp->substr(47, 27), want[d - 1]) << *skp;
    }
  }
}

// A colour name ended by BOND: the moment line of every domain file carries
// its colour group.
TEST_F(DomainFiles, ColourNameBeforeBond) {
  Make_Domain_Job({mat(1, 1, 1), mat(-1, -1, 1)});
  Job.Atoms(1).Comment = korv::fixed_text("# COLOR RED BOND Fe1 O1 0.0 2.1", 80);
  EXPECT_TRUE(Run_Export("Write_LVS_Domains 1"));
  for (int d = 1; d <= 2; ++d) {
    const auto l = file_lines("job_ph1_dom" + std::to_string(d) + ".lvs");
    const auto skp = std::find_if(l.begin(), l.end(), [](const std::string& x) { return x.rfind("SKP", 0) == 0; });
    ASSERT_NE(skp, l.end()) << d;
    const std::string want = "  COLOR  1.00 0.00 0.00 1.00";
    ASSERT_GE(skp->size(), want.size());
    EXPECT_EQ(skp->substr(skp->size() - want.size()), want) << *skp;
  }
}

TEST_F(DomainFiles, TwinsTranslationsAndBasisFunctions) {
  Make_Domain_Job({mat(1, 1, 1), mat(-1, -1, -1)}, true);
  EXPECT_EQ(Write_LVS_Domains(1), 0);
  EXPECT_FALSE(std::filesystem::exists("job_ph1_dom1.lvs"));
  // MAGDOMT: positions D x + t.
  Make_Domain_Job({mat(1, 1, 1), mat(-1, 1, 1)}, false, true);
  korv::set_text(Job.Phases(1).Cell_Info, "# red");
  EXPECT_EQ(Write_LVS_Domains(1), 2);
  auto l = file_lines("job_ph1_dom2.lvs");
  ASSERT_GE(l.size(), 12u);
  EXPECT_EQ(std::string(korv::trimmed(l[3])).substr(l[3].find("90.0000   ") + 7), "   red");
  EXPECT_EQ(l[4], "BOX   -0.15  1.15   -0.15  1.15    -0.15  1.15 ");
  EXPECT_EQ(l[11].substr(0, 47), "MATOM Fe1     Fe      0.40000  0.00000  0.00000");
  // Isy -2 over the four operators of P 2/m: Fe1_1..Fe1_4, Fe2_1..Fe2_4.
  Make_Domain_Job({mat(1, 1, 1)});
  Basis_Function_Phase("P 1 2/m 1", 4).Pcr.Magnetic_Symmetry.Bas_Real.assign(12, 1.0f);
  korv::set_text(Job.Atoms(2).Label, "Fe2");
  korv::set_text(Job.Atoms(2).Typ, "MFE3");
  Job.Atoms(1).N_t = 1, Job.Atoms(2).N_t = 1;
  EXPECT_EQ(Write_LVS_Domains(1), 1);
  l = file_lines("job_ph1_dom1.lvs");
  std::vector<std::string> labels;
  for (const auto& s : l)
    if (s.rfind("MATOM ", 0) == 0) labels.push_back(std::string(korv::trimmed(s.substr(6, 10))));
  EXPECT_EQ(labels, (std::vector<std::string>{"Fe1_1", "Fe1_2", "Fe1_3", "Fe1_4", "Fe2_1", "Fe2_2", "Fe2_3", "Fe2_4"}));
}

// MAGDOMT with basis functions: the domain moves the stored position
// (D x + t) and the operators act on that position, R_k (D x + t) + t_k.
TEST_F(DomainFiles, TranslatedDomainBeforeTheOperators) {
  Make_Domain_Job({mat(1, 1, 1), mat(-1, 1, 1)}, false, true);
  Basis_Function_Phase("P -1", 2).Pcr.Magnetic_Symmetry.Bas_Real.assign(6, 1.0f);
  Job.Atoms(1).N_t = 1;
  EXPECT_EQ(Write_LVS_Domains(1), 2);
  // Domain 2: D x + t = (-0.1 + 0.5, 0, 0) = (0.4, 0, 0); the identity
  // keeps it, the inversion gives (-0.4, 0, 0).
  std::vector<std::string> x;
  for (const auto& s : file_lines("job_ph1_dom2.lvs"))
    if (s.rfind("MATOM Fe1_", 0) == 0) x.push_back(s.substr(0, 51));
  EXPECT_EQ(x, (std::vector<std::string>{"MATOM Fe1_1       Fe      0.40000  0.00000  0.00000",
                                         "MATOM Fe1_2       Fe     -0.40000  0.00000  0.00000"}));
}

}  // namespace refine_export_viewer_test

}  // namespace refine::output_test
