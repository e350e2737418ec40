// Symmetry-mode structures: the final structure X + sum Coeff A V and its
// deviations, the global amplitudes of the representations, the model
// updated once, the viewer files by output flag, the arrows' operators and
// the guards for all-zero arrows, against references computed here.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "korv_crystal_metrics.h"
#include "korv_io_units.h"
#include "korv_structure_files.h"
#include "korv_test_groups.h"
#include "korv_text.h"
#include "refine_exports.h"
#include "refine_output_listed_groups.h"
#include "refine_output_test_job.h"

namespace refine::output_test {
namespace refine_export_modes_test {

namespace fs = std::filesystem;

std::vector<std::string> file_lines(const std::string& name) {
  std::ifstream in(name);
  std::vector<std::string> l;
  for (std::string s; std::getline(in, s);) l.push_back(s);
  return l;
}

std::vector<std::string> words(const std::string& s) {
  std::istringstream in(s);
  std::vector<std::string> w;
  for (std::string x; in >> x;) w.push_back(x);
  return w;
}

std::string line_of(const std::vector<std::string>& l, const std::string& key) {
  for (const auto& s : l)
    if (s.rfind(key, 0) == 0) return s;
  return "";
}

// A mode phase in P 2/m: Ti (0,0,0) and O1 (0.3,0,0.2); amplitudes 1 and 2
// refined (parameters 1 and 2), amplitude 3 not.
void Make_Mode_Phase(const char* group, std::vector<int> flags) {
  Make_Job(1, 1, 10, 10.0f, 0.1f, 1.0f, {});
  Run_Arrays.Param.VALX = korv::Array1<float>(0, 20, 0.0f);
  Run_Arrays.Param.SVALX = korv::Array1<float>(0, 20, 0.0f);
  Run_Arrays.Param.N_Refined = 20;
  Refine_Phase_Type& ph = Job.Phases(1);
  korv::set_text(ph.Phase_Name, "Distorted");
  ph.Jbt = 6;
  ph.SpG = korv::test::space_group(group);
  korv::set_crystal_cell(korv::Vec3f{{5.0f, 6.0f, 7.0f}}, korv::Vec3f{{90.0f, 95.0f, 90.0f}}, ph.Cell);
  ph.Max_dst_dist = 3.0f, ph.BV_Tolerance = 20.0f;
  Job.Atoms = korv::Array1<Refine_Atom_Type>(2);
  ph.Nat = 2;
  const char* labels[2] = {"Ti", "O1"};
  const float pos[2][3] = {{0.0f, 0.0f, 0.0f}, {0.3f, 0.0f, 0.2f}};
  for (int j = 1; j <= 2; ++j) {
    Refine_Atom_Type& a = Job.Atoms(j);
    korv::set_text(a.Label, labels[j - 1]);
    korv::set_text(a.Typ, j == 1 ? "TI" : "O");
    for (int q = 1; q <= 3; ++q) a.Values(q) = pos[j - 1][q - 1];
    a.Values(4) = 0.5f, a.Values(5) = 1.0f;
  }
  korv::set_text(Job.Atoms(2).Comment, "# O1 color red BOND Ti O1 0.0 2.5");
  auto& md = ph.Modes;
  md.N_amplitudes = 3;
  md.Vector_Modes = {{1, korv::Fixed_Text<6>("O1"), korv::Fixed_Text<12>("GM1+"), korv::Vec3f{{0.1f, 0.0f, 0.2f}}, 0.5f},
                     {2, korv::Fixed_Text<6>("O1"), korv::Fixed_Text<12>("GM2-"), korv::Vec3f{{0.0f, 0.3f, 0.0f}}, 1.0f},
                     {3, korv::Fixed_Text<6>("Ti"), korv::Fixed_Text<12>("GM1+"), korv::Vec3f{{0.0f, 0.0f, 0.1f}}, 1.0f}};
  md.Mode_Selection = flags;
  auto& pp = Job.Patterns(1).Phase(1).Params;
  const float A[3] = {0.02f, 0.01f, 0.05f}, S[3] = {0.004f, 0.002f, 0.0f};
  for (int m = 1; m <= 3; ++m) {
    pp.Values(97 + m) = A[m - 1];
    korv::set_text(ph.Extra_Par_Name(97 + m), "A" + std::to_string(m));
    if (m <= 2) {
      pp.Numbers(97 + m) = m;
      Run_Arrays.Param.VALX(m) = A[m - 1];
      Run_Arrays.Param.SVALX(m) = S[m - 1];
    }
  }
  Job.Options.Nph = 1;
}

struct Listing_Units {
  Listing_Units() {
    korv::io::open_unit(7, "job.out", {korv::io::FileStatus::Replace});
    korv::io::open_unit(8, "job.sum", {korv::io::FileStatus::Replace});
  }
  ~Listing_Units() { close(); }
  void close() {
    korv::io::close_unit(7);
    korv::io::close_unit(8);
  }
};

using ModeStructures = Output_Test;

// Final structure: O1 = (0.3, 0, 0.2) + 0.5 * 0.02 (0.1, 0, 0.2) + 0.01 (0, 0.3, 0),
// sigma_c = sqrt(sum (Coeff V_c s)^2); Ti moved by the unrefined amplitude 3
// without a deviation.  The model holds it once: a second call adds nothing.
TEST_F(ModeStructures, FinalStructureDeviationsAndOneUpdate) {
  Make_Mode_Phase("P 1 2/m 1", {-1, -1, -1});
  Begin_Mode_Structures();
  {
    Listing_Units u;
    Write_Mode_Structures(1, 2);
  }
  const double x = 0.3 + 0.5 * 0.02 * 0.1, y = 0.01 * 0.3, z = 0.2 + 0.5 * 0.02 * 0.2;
  EXPECT_NEAR(Job.Atoms(2).Values(1), x, 1e-6);
  EXPECT_NEAR(Job.Atoms(2).Values(2), y, 1e-6);
  EXPECT_NEAR(Job.Atoms(2).Values(3), z, 1e-6);
  EXPECT_NEAR(Job.Atoms(1).Values(3), 0.005, 1e-7);
  const auto klf = file_lines("job_1.klf");
  const std::string o1 = line_of(klf, "Atom O1");
  ASSERT_FALSE(o1.empty());
  EXPECT_EQ(o1.substr(12, 4), "O   ");
  EXPECT_EQ(korv::trimmed(korv::adjustl(o1.substr(18, 14))), Value_Text(static_cast<float>(x), 0.5f * 0.1f * 0.004f).substr(1));
  EXPECT_EQ(korv::trimmed(korv::adjustl(o1.substr(32, 14))), Value_Text(static_cast<float>(y), 0.3f * 0.002f).substr(1));
  EXPECT_EQ(korv::trimmed(korv::adjustl(o1.substr(46, 14))), Value_Text(static_cast<float>(z), 0.5f * 0.2f * 0.004f).substr(1));
  EXPECT_EQ(words(line_of(klf, "Atom Ti"))[5], "0.00500");  // no deviation from an unrefined amplitude
  EXPECT_EQ(klf.back(), "TOL   20.0000");
  // Every flag -1: every mode listed, no viewer file.
  const auto out = file_lines("job.out");
  EXPECT_EQ(std::count_if(out.begin(), out.end(),
                          [](const std::string& l) { return l.rfind(" => Structure corresponding to the single mode #", 0) == 0; }),
            3);
  EXPECT_FALSE(fs::exists(Mode_Viewer_File_Name(1, 1)));
  // The listing's displacement of O1 and its length sqrt(d' G d) (beta = 95).
  const double d1 = 0.001, d2 = 0.003, d3 = 0.002;
  const double a = 5, b = 6, c = 7, cb = std::cos(95.0 * M_PI / 180.0);
  const double len = std::sqrt(a * a * d1 * d1 + b * b * d2 * d2 + c * c * d3 * d3 + 2 * a * c * cb * d1 * d3);
  const std::string fin = out[out.size() - 2];
  const auto w = words(fin);
  ASSERT_GE(w.size(), 4u);
  EXPECT_NEAR(std::stod(w[w.size() - 1]), len, 1e-5) << fin;
  {
    Listing_Units u;
    Write_Mode_Structures(1, 2);
  }
  EXPECT_NEAR(Job.Atoms(2).Values(1), x, 1e-6);
  EXPECT_NEAR(Job.Atoms(1).Values(3), 0.005, 1e-7);
}

// The viewer file of a phase with magnetic modes (Jbt -6) draws its atoms
// at the final structure, O1 = (0.301, 0.003, 0.202) and Ti = (0, 0, 0.005)
// as above, both before the run's final structure is stored in the model
// and after: the displacements count once.
TEST_F(ModeStructures, ViewerFileDrawsTheFinalStructureOnce) {
  auto atom_lines = [] {
    korv::io::open_unit_memory(40);
    Write_LVS_File(1, 0, 40, -10);
    std::istringstream in(korv::io::memory_contents(40));
    korv::io::close_unit(40);
    std::vector<std::string> l;
    for (std::string s; std::getline(in, s);)
      if (s.rfind("ATOM ", 0) == 0) l.push_back(s.substr(0, 46));
    return l;
  };
  const std::vector<std::string> want = {"ATOM Ti      Ti      0.00000  0.00000  0.00500",
                                         "ATOM O1      O       0.30100  0.00300  0.20200"};
  Make_Mode_Phase("P 1 2/m 1", {-1, -1, -1});
  Job.Phases(1).Jbt = -6;
  Begin_Mode_Structures();
  EXPECT_EQ(atom_lines(), want);
  {
    Listing_Units u;
    Write_Mode_Structures(1, 2);
  }
  ASSERT_NEAR(Job.Atoms(2).Values(1), 0.301, 1e-6);
  EXPECT_EQ(atom_lines(), want);
}

// Representations (flag 2): Q = sqrt(sum v^2), sigma_Q = sqrt(sum (v s)^2)/Q
// over the distinct refined amplitudes; viewer and VESTA files per
// representation, arrows 10 a d and the colour of the atom's comment.
TEST_F(ModeStructures, RepresentationsAndTheirFiles) {
  Make_Mode_Phase("P 1 2/m 1", {2, 0, 0});
  Begin_Mode_Structures();
  {
    Listing_Units u;
    Write_Mode_Structures(1, 2);
  }
  const auto sum = file_lines("job.sum");
  struct Q {
    const char* irrep;
    double q, s;
  } want[] = {{"GM1+", 0.02, 0.004}, {"GM2-", 0.01, 0.002}};
  for (const Q& r : want) {
    const std::string line = "   => Global Amplitude of Representation " + korv::fixed_text(r.irrep, 12) + " : " +
                             Value_Text(static_cast<float>(r.q), static_cast<float>(std::sqrt(r.q * r.q * r.s * r.s) / r.q));
    EXPECT_NE(std::find(sum.begin(), sum.end(), line), sum.end()) << line;
    EXPECT_TRUE(fs::exists(Irrep_Viewer_File_Name(1, r.irrep)));
    EXPECT_TRUE(fs::exists(Mode_Vesta_File_Name(1, r.irrep)));
  }
  const auto lvs = file_lines(Irrep_Viewer_File_Name(1, "GM1+"));
  EXPECT_EQ(line_of(lvs, "!Title:"), "!Title: Structure corresponding to the single Irreducible representation:GM1+");
  EXPECT_EQ(korv::trimmed(line_of(lvs, "BOND")), "BOND Ti O1 0.0 2.5");
  // SKP of O1 for GM1+: 10 (a, b, c) * 0.5 * 0.02 * (0.1, 0, 0.2).
  std::vector<std::string> skp;
  for (const auto& l : lvs)
    if (l.rfind("SKP    1   1", 0) == 0) skp.push_back(l);
  ASSERT_EQ(skp.size(), 2u);
  const auto w = words(skp[1]);
  EXPECT_NEAR(std::stod(w[3]), 10 * 5 * 0.001, 1e-5);
  EXPECT_NEAR(std::stod(w[5]), 10 * 7 * 0.002, 1e-5);
  // The scale 1.2 / M, M the largest arrow component: 10 * 7 * 0.005 of Ti.
  const std::string matom = line_of(lvs, "MATOM O1");
  EXPECT_NEAR(std::stod(matom.substr(matom.find("Scale") + 5)), 1.2 / 0.35, 1e-3);
  const auto vesta = file_lines(Mode_Vesta_File_Name(1, "GM1+"));
  EXPECT_EQ(vesta[8], "job_parent.cif");
  // Ti's vector: its arrow 10 c dz = 0.35 and the atom number on a line of its own.
  const auto vr = std::find(vesta.begin(), vesta.end(), "VECTR");
  ASSERT_LT(vr + 3, vesta.end());
  // (the line up to just before its last blank)
  EXPECT_EQ(*(vr + 1), "  1   0.00000   0.00000   0.35000  1 ");
  EXPECT_EQ(*(vr + 2), "  1  0  0  0  0");
  EXPECT_EQ(*(vr + 3), "  0  0  0  0  0");
  const auto vt = std::find(vesta.begin(), vesta.end(), "VECTT");
  ASSERT_NE(vt, vesta.end());
  EXPECT_EQ(*(vt + 2), "  2  0.300 255   0   0  2");  // O1 in red
}

// The VESTA title names the representation as it is, whatever its file
// name makes of it, and the box stops before MULTCELL; a mode file that
// cannot be created ends the run.
TEST_F(ModeStructures, VestaHeadAndFailedOpens) {
  Make_Mode_Phase("P 1 2/m 1", {2, 0, 0});
  Job.Phases(1).Modes.Vector_Modes[1].Irrep = korv::Fixed_Text<12>("M2(a,0)");
  // the box is the text after BOX up to just before MULTCELL
  korv::set_text(Job.Phases(1).Cell_Info, "# BOX -0.5 1.5 -0.5 1.5 0 1 MULTCELL 2 2 1");
  Begin_Mode_Structures();
  {
    Listing_Units u;
    Write_Mode_Structures(1, 2);
  }
  // the name as it is, but for a "/", which would point into a folder
  EXPECT_EQ(Mode_Vesta_File_Name(1, "M2(a,0)"), "job_Irrep_M2(a,0).vesta");
  EXPECT_EQ(Irrep_Viewer_File_Name(1, "M2(a,0)*"), "job_1_Irrep_M2(a,0)*.lvs");
  EXPECT_EQ(Mode_Vesta_File_Name(1, "X1/X2"), "job_Irrep_X1_X2.vesta");
  const auto vesta = file_lines(Mode_Vesta_File_Name(1, "M2(a,0)"));
  ASSERT_GE(vesta.size(), 6u);
  EXPECT_EQ(vesta[5], "  Symmetry Modes: job_Irrep_M2(a,0)");
  ASSERT_GE(vesta.size(), 14u);
  EXPECT_EQ(vesta[12], "BOUND");
  EXPECT_EQ(vesta[13], " -0.5 1.5 -0.5 1.5 0 1 ");
  struct Case {
    const char* file;
    std::vector<int> flags;
  } cases[] = {{"job_1.klf", {0, 0, 0}}, {"job_1_mode_2.lvs", {0, 1, -1}}, {"job_1_Irrep_GM1+.lvs", {2, 0, 0}},
               {"job_Irrep_GM2-.vesta", {2, 0, 0}}};
  for (const Case& c : cases) {
    Make_Mode_Phase("P 1 2/m 1", c.flags);
    for (const Case& o : cases) fs::remove_all(o.file);
    fs::create_directory(c.file);  // a folder of that name
    Begin_Mode_Structures();
    Listing_Units u;
    EXPECT_THROW(Write_Mode_Structures(1, 2), Run_Abort) << c.file;
    EXPECT_TRUE(pane_has(std::string("Error opening file: ") + c.file)) << c.file;
  }
}

// A magnetic mode phase: a second SKP line per atom, the magnetic atom's
// moment over the largest component (M = R + A c a vx of its magnetic
// mode), the other atom's all zero; with no moment at all the normalised
// moments are 0, not a division by zero.
TEST_F(ModeStructures, MagneticArrowBlock) {
  for (const float amp : {2.0f, 0.0f}) {
    Make_Mode_Phase("P 1 2/m 1", {1, 0, 0});
    Refine_Phase_Type& ph = Job.Phases(1);
    ph.Jbt = -6;
    ph.Magnetic_Group = true;
    ph.Modes.N_magnetic_amplitudes = 1;
    ph.Modes.Magnetic_Modes = {{1, korv::Fixed_Text<6>("Ti"), korv::Fixed_Text<12>("mGM1+"), korv::Vec3f{{0.1f, 0.0f, 0.05f}}, 1.0f}};
    Job.Patterns(1).Phase(1).Params.Values(97 + 4) = amp;
    Job.Atoms(1).N_t = 1;
    korv::set_text(Job.Atoms(1).Typ, "MTI3");
    Begin_Mode_Structures();
    Write_Mode_Structures(1, 2);
    const auto lvs = file_lines(Mode_Viewer_File_Name(1, 1));
    std::vector<std::string> skp2;
    for (const auto& l : lvs)
      if (l.rfind("SKP    1   2", 0) == 0) skp2.push_back(l);
    ASSERT_EQ(skp2.size(), 2u) << amp;
    // (a 0.1, 0, c 0.05) A = (1.0, 0, 0.7) A: over 1.0 A.
    const auto w = words(skp2[0]);
    EXPECT_NEAR(std::stod(w[3]), amp > 0 ? 1.0 : 0.0, 1e-5);
    EXPECT_NEAR(std::stod(w[5]), amp > 0 ? 0.7 : 0.0, 1e-5);
    EXPECT_EQ(skp2[1], "SKP    1   2        0.00000   0.00000   0.00000  0.00000  0.00000  0.00000    0.00000");
    EXPECT_EQ(line_of(lvs, "Atom Ti").substr(12, 4), "Ti  ");
  }
}

// Arrow operators are the rotations themselves (displacements are polar):
// 2-fold about b -u,v,-w, the inversion -u,-v,-w, -y,x-y,z -v,u-v,w; all-zero
// arrows give scale 1.2, not a division by zero.  Mode 10 names a file with
// two digits.
TEST_F(ModeStructures, ArrowOperatorsAndZeroArrows) {
  struct Case {
    const char* group;
    std::vector<std::string> msym;
  } cases[] = {{"P 1 2/m 1", {"MSYM u,v,w, 0.0", "MSYM -u,v,-w, 0.0", "MSYM -u,-v,-w, 0.0", "MSYM u,-v,w, 0.0"}},
               {"P 6", {"MSYM u,v,w, 0.0", "MSYM -v,u-v,w, 0.0", "MSYM u-v,u,w, 0.0"}}};
  for (const Case& cs : cases) {
    Make_Mode_Phase(cs.group, {1, 0, 0});
    auto& pp = Job.Patterns(1).Phase(1).Params;
    for (int m = 1; m <= 3; ++m) pp.Values(97 + m) = 0.0f;
    Begin_Mode_Structures();
    Write_Mode_Structures(1, 2);
    const auto lvs = file_lines(Mode_Viewer_File_Name(1, 1));
    std::vector<std::string> msym;
    for (const auto& l : lvs)
      if (l.rfind("MSYM", 0) == 0) msym.push_back(std::string(korv::trimmed(l)));
    for (const std::string& m : cs.msym)
      EXPECT_NE(std::find(msym.begin(), msym.end(), m), msym.end()) << cs.group << " " << m;
    const std::string matom = line_of(lvs, "MATOM Ti");
    EXPECT_NEAR(std::stod(matom.substr(matom.find("Scale") + 5)), 1.2, 1e-4) << cs.group;
  }
  EXPECT_EQ(Mode_Viewer_File_Name(1, 10), "job_1_mode_10.lvs");
  EXPECT_EQ(Irrep_Viewer_File_Name(2, "GM4+(a;0)"), "job_2_Irrep_GM4+(a;0).lvs");
  EXPECT_EQ(Mode_Vesta_File_Name(12, "X1"), "job_Irrep_X112.vesta");
}

// A mode phase given by its operators: its keyword file lists the whole
// group (it has no symbol that reads back) and reads back; the viewer file
// of a mode has a SYMM line for each operator of the group.  P 1 2/m 1
// (International Tables A, No. 10) given by x,y,z and -x,y,-z with Cen 2,
// by its four operators with Cen 1, and by its symbol.
TEST_F(ModeStructures, PhaseGivenByItsOperatorsWritesItsWholeGroup) {
  using namespace listed_groups;
  const std::vector<std::string> p2m = {"x,y,z", "-x,y,-z", "-x,-y,-z", "x,-y,z"};
  struct Case {
    std::vector<std::string> listed;  // empty: the group of the symbol
    int cen;
  } cases[] = {{{"x,y,z", "-x,y,-z"}, 2}, {p2m, 1}, {{}, 1}};
  for (const Case& c : cases) {
    const std::string what = "listed " + std::to_string(c.listed.size()) + " Cen " + std::to_string(c.cen);
    Make_Mode_Phase("P 1 2/m 1", {1, 0, 0});
    korv::set_text(Job.Phases(1).Space_Group_Symbol, "P 1 2/m 1");
    if (!c.listed.empty()) Set_Listed_Group(Job.Phases(1), "P 1 2/m 1", c.listed, c.cen);
    Begin_Mode_Structures();
    {
      Listing_Units units;
      Write_Mode_Structures(1, 2);
    }
    korv::Cell_Type cell;
    korv::Space_Group_Type spg;
    korv::Atom_List_Type atoms;
    korv::Init_Err_Structure_Files();
    korv::Read_Structure_File("job_1.klf", cell, spg, atoms, "KLF");
    ASSERT_FALSE(korv::StructFiles_Error_Flag) << what << korv::StructFiles_Error_Message;
    std::vector<std::string> read;
    for (int k = 1; k <= std::min(spg.Multiplicity, spg.SymopSymb.size()); ++k) read.emplace_back(spg.SymopSymb(k));
    EXPECT_EQ(Images(read), Images(p2m)) << what;
    std::vector<std::string> symm;
    for (const auto& l : file_lines(Mode_Viewer_File_Name(1, 1)))
      if (l.rfind("SYMM ", 0) == 0) symm.emplace_back(korv::trimmed(l.substr(5)));
    EXPECT_EQ(Images(symm), Images(p2m)) << what;
  }
}

// The colour of an atom's comment: the name found in the text up to the
// keyword that ends it, as a 9-character field padded with blanks, gives
// both the text of the viewer's atom line (the name and what follows
// replaced by red, green, blue and 1.0) and the VESTA colour 255 x (r, g,
// b): red (1, 0, 0), blue (0, 0, 1), deep pink (1.00, 0.08, 0.57).  Only a
// comment that asks for polyhedra sets the VESTA file's polyhedra flag.
TEST_F(ModeStructures, ColourOfTheCommentInTheViewerAndVestaFiles) {
  const struct {
    const char* comment;
    const char* text;    // display text on the viewer's atom line
    const char* colour;  // the VESTA style colour of the atom
    const char* polys;   // the polyhedra flag: set by a POLY comment only
  } cases[] = {
      {"# O1 color red BOND Ti O1 0.0 2.5", " O1 color  1.00 0.00 0.00 1.00", " 255   0   0", "POLYS  0"},
      {"# COLOR BLUE CONN Ti O1 2.5", " COLOR  0.00 0.00 1.00 1.00", "   0   0 255", "POLYS  0"},
      {"# COLOR red", " COLOR  1.00 0.00 0.00 1.00", " 255   0   0", "POLYS  0"},
      {"# COLOR DEEPPINK POLY O1", " COLOR  1.00 0.08 0.57 1.00", " 255  20 145", "POLYS  1"},
      {"# COLOR REDDISH BOND Ti O1 0.0 2.5", " COLOR REDDISH", "   0   0 255", "POLYS  0"},
  };
  for (const auto& c : cases) {
    Make_Mode_Phase("P 1 2/m 1", {2, 0, 0});
    korv::set_text(Job.Atoms(2).Comment, c.comment);
    Begin_Mode_Structures();
    {
      Listing_Units u;
      Write_Mode_Structures(1, 2);
    }
    // O1 at its parent position (flag 2), its text behind two blanks
    const std::string atom = line_of(file_lines(Irrep_Viewer_File_Name(1, "GM1+")), "Atom O1");
    const std::string tail = std::string("0.20000  ") + c.text;
    ASSERT_GE(atom.size(), tail.size()) << c.comment;
    EXPECT_EQ(atom.substr(atom.size() - tail.size()), tail) << c.comment;
    const auto vesta = file_lines(Mode_Vesta_File_Name(1, "GM1+"));
    const auto vt = std::find(vesta.begin(), vesta.end(), "VECTT");
    ASSERT_LT(vt + 2, vesta.end()) << c.comment;
    EXPECT_EQ(*(vt + 2), std::string("  2  0.300") + c.colour + "  2") << c.comment;
    EXPECT_NE(std::find(vesta.begin(), vesta.end(), c.polys), vesta.end()) << c.comment;
  }
}

}  // namespace refine_export_modes_test

}  // namespace refine::output_test
