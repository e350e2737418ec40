// Magnetic CIF in P1: multipliers, expansion and moments by hand, the
// reduced and unique sites, and (optional oracles) gemmi and spglib on the
// written file.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "korv_crystal_metrics.h"
#include "korv_test_groups.h"
#include "korv_text.h"
#include "refine_exports.h"
#include "refine_output_test_job.h"

namespace refine::output_test {
namespace refine_export_mcif_test {

std::vector<std::string> file_lines(const std::string& name) {
  std::ifstream in(name);
  std::vector<std::string> l;
  for (std::string s; std::getline(in, s);) l.push_back(s);
  return l;
}

struct Moment_Site {
  std::string label, type;
  double x[3], m[3];
};

// The two atom loops of a written file, joined by label.
std::vector<Moment_Site> read_sites(const std::string& name) {
  const auto l = file_lines(name);
  std::vector<Moment_Site> s;
  size_t i = 0;
  while (i < l.size() && l[i] != "_atom_site_occupancy") ++i;
  for (++i; i < l.size() && !l[i].empty(); ++i) {
    std::istringstream in(l[i]);
    Moment_Site m{};
    double occ = 0;
    in >> m.label >> m.type >> m.x[0] >> m.x[1] >> m.x[2] >> occ;
    s.push_back(m);
  }
  while (i < l.size() && l[i] != "_atom_site_moment.crystalaxis_z") ++i;
  size_t j = 0;
  for (++i; i < l.size() && !l[i].empty() && j < s.size(); ++i, ++j) {
    std::istringstream in(l[i]);
    std::string label;
    in >> label >> s[j].m[0] >> s[j].m[1] >> s[j].m[2];
    EXPECT_EQ(label, s[j].label);
  }
  EXPECT_EQ(j, s.size());
  return s;
}

struct Mag_Atom {
  const char* label;
  const char* typ;
  float x, y, z;
  float r[3];     // Rx Ry Rz
  float im[3]{};  // Ix Iy Iz
};

// Magnetic phase 1 (Jbt 1, Isy 1) in the group given, one magnetic matrix
// per operator, identity unless told, k vectors as listed.
void Make_Magnetic_Phase(const char* group, const korv::Vec<float, 6>& cell, const std::vector<Mag_Atom>& atoms,
                         const std::vector<korv::Vec3f>& k, const std::vector<int>& matrices = {}) {
  Make_Job(1, 1, 10, 10.0f, 0.1f, 1.0f, {});
  Refine_Phase_Type& ph = Job.Phases(1);
  korv::set_text(ph.Phase_Name, "Test magnet");
  korv::set_text(ph.Space_Group_Symbol, group);
  ph.SpG = korv::test::space_group(group);
  korv::set_crystal_cell(korv::Vec3f{{cell(1), cell(2), cell(3)}}, korv::Vec3f{{cell(4), cell(5), cell(6)}}, ph.Cell);
  ph.Jbt = 1;
  ph.Isy = 1;
  ph.Nsym = ph.SpG.Num_Ops;
  ph.Cen = ph.SpG.Centric_Code == 2 ? 2 : 1;
  ph.Nvk = static_cast<int>(k.size());
  for (size_t v = 0; v < k.size(); ++v)
    for (int i = 1; i <= 3; ++i) ph.Kvec_Values(static_cast<int>(v) + 1, i) = k[v](i);
  Pcr_Magnetic_Symmetry_Type& ms = ph.Pcr.Magnetic_Symmetry;
  ms.N_Ops = ph.Nsym;
  ms.MagMat = 1;
  ms.Mag_Rot_Index.assign(8 * static_cast<size_t>(ph.Nsym), 0);
  ms.Mag_Phase.assign(8 * static_cast<size_t>(ph.Nsym), 0.0f);
  for (int n = 0; n < ph.Nsym; ++n)
    ms.Mag_Rot_Index[8 * static_cast<size_t>(n)] = static_cast<size_t>(n) < matrices.size() ? matrices[static_cast<size_t>(n)] : 1;
  Job.Atoms = korv::Array1<Refine_Atom_Type>(static_cast<int>(atoms.size()));
  ph.Nat = static_cast<int>(atoms.size());
  for (size_t j = 0; j < atoms.size(); ++j) {
    Refine_Atom_Type& a = Job.Atoms(static_cast<int>(j) + 1);
    korv::set_text(a.Label, atoms[j].label);
    korv::set_text(a.Typ, atoms[j].typ);
    a.Values(1) = atoms[j].x, a.Values(2) = atoms[j].y, a.Values(3) = atoms[j].z;
    a.Values(5) = 1.0f;
    for (int i = 0; i < 3; ++i) a.Values(6 + i) = atoms[j].r[i], a.Values(9 + i) = atoms[j].im[i];
    a.Mag = 1;
    a.N_t = 1;
  }
}

const korv::Vec<float, 6> Cubic4{{4.0f, 4.0f, 4.0f, 90.0f, 90.0f, 90.0f}};

using SimpleMcif = Output_Test;

TEST_F(SimpleMcif, MultipliersOfTheMagneticCell) {
  struct Case {
    std::vector<korv::Vec3f> k;
    bool minus_k;
    korv::Vec3i want;
  } cases[] = {
      {{}, false, {{1, 1, 1}}},
      {{{{0.5f, 0.0f, 0.5f}}}, false, {{2, 1, 2}}},
      {{{{1.0f / 3, 1.0f / 3, 0.0f}}}, false, {{3, 3, 1}}},
      {{{{0.123f, 0.0f, 0.25f}}}, false, {{1, 1, 4}}},
      {{{{0.5f, 0.0f, 0.0f}}, {{0.0f, 0.25f, 0.0f}}}, false, {{2, 4, 1}}},
      // Given with a negative Nvk: the second vector is the -k partner, not listed.
      {{{{0.5f, 0.0f, 0.0f}}, {{0.0f, 0.25f, 0.0f}}}, true, {{2, 1, 1}}},
  };
  for (const Case& c : cases) {
    Make_Magnetic_Phase("P 1", Cubic4, {}, c.k);
    Job.Phases(1).Minus_K = c.minus_k;
    const korv::Vec3i n = Magnetic_Cell_Multipliers(1);
    for (int i = 1; i <= 3; ++i) EXPECT_EQ(n(i), c.want(i)) << c.k.size() << " axis " << i;
  }
  struct Type_Case {
    const char* typ;
    const char* want;
  } types[] = {{"MFE3", "Fe"}, {"JMN2", "Mn"}, {"FE", "Fe"}, {"O", "O"}, {"MO", "Mo"}, {"MCO2", "Co"},
                 {"MCR3", "Cr"}, {"JCE3", "Ce"}, {"MU3", "U"}, {"MV3", "V"}};
  for (const Type_Case& t : types) EXPECT_EQ(Mcif_Type_Symbol(t.typ), t.want) << t.typ;
}

// k = (1/2, 0, 0) in P1: the moment alternates along the doubled a.
TEST_F(SimpleMcif, AntiferromagnetByHand) {
  Make_Magnetic_Phase("P 1", Cubic4, {{"Fe1", "MFE3", 0.1f, 0.2f, 0.3f, {0.0f, 0.0f, 3.0f}}}, {{{0.5f, 0.0f, 0.0f}}});
  EXPECT_EQ(Write_Simple_MCIF_P1(1, 0), 2);
  const auto s = read_sites("job1.mcif");
  ASSERT_EQ(s.size(), 2u);
  const double want_x[2] = {0.05, 0.55}, want_mz[2] = {3.0, -3.0};
  for (size_t i = 0; i < 2; ++i) {
    EXPECT_EQ(s[i].label, "Fe1_" + std::to_string(i + 1));
    EXPECT_EQ(s[i].type, "Fe");
    EXPECT_NEAR(s[i].x[0], want_x[i], 1e-5);
    EXPECT_NEAR(s[i].x[1], 0.2, 1e-5);
    EXPECT_NEAR(s[i].m[2], want_mz[i], 1e-5);
  }
  const auto l = file_lines("job1.mcif");
  auto has = [&](const std::string& x) { return std::find(l.begin(), l.end(), x) != l.end(); };
  EXPECT_TRUE(has("_cell_length_a    8.00000")) << "doubled a";
  EXPECT_TRUE(has("Kv_1  '1/2,0,0'"));
  EXPECT_TRUE(has("1   x,y,z,+1"));
  EXPECT_TRUE(has("_parent_space_group.name_H-M  \"P 1\""));
  EXPECT_TRUE(has("data_Test"));  // never a bare "data_"
}

// C 2/m (No. 12) with k = (0, 0, 1/2): Cen 2 and the C centring give every
// site of the parent cell (8 for the general position, 2 on 2a) in each of
// the two parent cells of the magnetic cell.
TEST_F(SimpleMcif, EveryImageOnceWithCentringAndInversion) {
  Make_Magnetic_Phase("C 1 2/m 1", korv::Vec<float, 6>{{9.0f, 5.0f, 6.0f, 90.0f, 104.0f, 90.0f}},
                      {{"Fe1", "MFE3", 0.1f, 0.2f, 0.3f, {1.0f, 0.0f, 0.0f}},
                       {"Mn1", "MMN2", 0.0f, 0.0f, 0.0f, {0.0f, 2.0f, 0.0f}}},
                      {{{0.0f, 0.0f, 0.5f}}});
  ASSERT_EQ(Job.Phases(1).Nsym, 2);
  ASSERT_EQ(Job.Phases(1).Cen, 2);
  EXPECT_EQ(Write_Simple_MCIF_P1(1, 0), (8 + 2) * 2);
  const auto s = read_sites("job1.mcif");
  ASSERT_EQ(s.size(), 20u);
  std::set<std::string> labels;
  for (const auto& x : s) {
    labels.insert(x.label);
    for (int i = 0; i < 3; ++i) {
      EXPECT_GE(x.x[i], 0.0);
      EXPECT_LT(x.x[i], 1.0);
    }
  }
  EXPECT_EQ(labels.size(), s.size());
  // Mn at the origin: its images at z = 0 and 1/2 of the magnetic cell carry opposite moments.
  std::map<double, double> mn;
  for (const auto& x : s)
    if (x.label.rfind("Mn1_", 0) == 0 && x.x[0] < 1e-6 && x.x[1] < 1e-6) mn[x.x[2]] = x.m[1];
  ASSERT_EQ(mn.size(), 2u);
  EXPECT_NEAR(mn[0.0], 2.0, 1e-5);
  EXPECT_NEAR(mn[0.5], -2.0, 1e-5);
}

// A ferromagnet in P -1 whose inversion reverses time: the inverted image
// carries the opposite moment; Nvk 0 is listed as GM.
TEST_F(SimpleMcif, TimeReversalOfTheInversionAndGM) {
  Make_Magnetic_Phase("P -1", Cubic4, {{"Co", "MCO2", 0.1f, 0.2f, 0.3f, {1.0f, 2.0f, 0.0f}}}, {});
  Pcr_Magnetic_Symmetry_Type& ms = Job.Phases(1).Pcr.Magnetic_Symmetry;
  ms.Time_Reversal(1) = 1, ms.Time_Reversal(2) = -1;
  ms.N_Time_Reversal = 2;
  EXPECT_EQ(Write_Simple_MCIF_P1(1, 0), 2);
  const auto s = read_sites("job1.mcif");
  ASSERT_EQ(s.size(), 2u);
  EXPECT_NEAR(s[1].x[0], 0.9, 1e-5);
  EXPECT_NEAR(s[1].x[2], 0.7, 1e-5);
  EXPECT_NEAR(s[0].m[1], 2.0, 1e-5);
  EXPECT_NEAR(s[1].m[0], -1.0, 1e-5);
  EXPECT_NEAR(s[1].m[1], -2.0, 1e-5);
  const auto l = file_lines("job1.mcif");
  EXPECT_NE(std::find(l.begin(), l.end(), "GM  '0,0,0'"), l.end());
}

// MULTCELL 2 1 1: the extra translation would list the atom at 0 and at 1 of
// the magnetic cell; reduced, each site is listed once.  A 9-character label
// is written whole in both loops.
TEST_F(SimpleMcif, GivenCellAndLongLabels) {
  Make_Magnetic_Phase("P 1", Cubic4, {{"Fe1234", "MFE3", 0.0f, 0.0f, 0.0f, {0.0f, 0.0f, 1.0f}}}, {{{0.5f, 0.0f, 0.0f}}});
  korv::set_text(Job.Phases(1).Cell_Info, "# multcell 2 1 1");
  EXPECT_TRUE(Run_Export("Write_Simple_MCIF_P1 1"));
  EXPECT_EQ(read_sites("job1.mcif").size(), 2u);
  // Twelve images: labels up to Fe1234_12.
  Make_Magnetic_Phase("P 1", Cubic4, {{"Fe1234", "MFE3", 0.1f, 0.1f, 0.1f, {0.0f, 0.0f, 1.0f}}},
                      {{{1.0f / 3, 0.25f, 0.0f}}});
  EXPECT_EQ(Write_Simple_MCIF_P1(1, 0), 12);
  const auto s = read_sites("job1.mcif");
  std::set<std::string> labels;
  for (const auto& x : s) labels.insert(x.label);
  EXPECT_EQ(labels.size(), 12u);
  EXPECT_EQ(labels.count("Fe1234_12"), 1u);
  EXPECT_EQ(labels.count("Fe1234_1"), 1u);
}

// Basis functions (Isy -2): one real and one imaginary coefficient.
TEST_F(SimpleMcif, BasisFunctionMoments) {
  Make_Magnetic_Phase("P 1", Cubic4, {{"Ni", "MNI2", 0.0f, 0.0f, 0.0f, {2.0f, 3.0f, 0.0f}}}, {{{0.25f, 0.0f, 0.0f}}});
  Refine_Phase_Type& ph = Job.Phases(1);
  ph.Isy = -2;
  ph.N_Bas = 2;
  ph.Real_Imag_Ind(2) = 1;  // C2 imaginary
  Pcr_Magnetic_Symmetry_Type& ms = ph.Pcr.Magnetic_Symmetry;
  ms.MagMat = -1;
  ms.Bas_Real = {1, 0, 0, 0, 1, 0};  // S1 = (1,0,0), S2 = (0,1,0)
  ms.Bas_Imag = {0, 0, 0, 0, 0, 0};
  EXPECT_EQ(Write_Simple_MCIF_P1(1, 0), 4);
  // T = 2 S1 + 3i S2: m(L) = (2 cos(pi L/2), 3 sin(pi L/2), 0), L = 0..3.
  const auto s = read_sites("job1.mcif");
  ASSERT_EQ(s.size(), 4u);
  for (size_t L = 0; L < 4; ++L) {
    EXPECT_NEAR(s[L].x[0], 0.25 * static_cast<double>(L), 1e-5);
    EXPECT_NEAR(s[L].m[0], 2.0 * std::cos(M_PI * static_cast<double>(L) / 2), 1e-5) << L;
    EXPECT_NEAR(s[L].m[1], 3.0 * std::sin(M_PI * static_cast<double>(L) / 2), 1e-5) << L;
  }
}

// Oracles: gemmi parses the file; spglib finds a black-white group of
// type IV whose anti-translation is the one the propagation vector implies:
// (1/2, 0, 0) of the magnetic cell for k = (1/2, 0, 0) in P1 (a doubled),
// the body centre for k = (1, 0, 0) of an I lattice (the X point).
const char* Mcif_Oracle_Script = R"(import sys
try:
    import gemmi, spglib, numpy as np
except ImportError:
    sys.exit(77)
doc = gemmi.cif.read(sys.argv[1])
b = doc.sole_block()
lab = list(b.find_values('_atom_site_label'))
mlab = list(b.find_values('_atom_site_moment.label'))
c = [gemmi.cif.as_number(b.find_value(t)) for t in ('_cell_length_a', '_cell_length_b', '_cell_length_c')]
xyz = [[float(v) for v in r] for r in b.find(['_atom_site_fract_x', '_atom_site_fract_y', '_atom_site_fract_z'])]
mom = [[float(v) for v in r] for r in b.find(['_atom_site_moment.crystalaxis_x', '_atom_site_moment.crystalaxis_y', '_atom_site_moment.crystalaxis_z'])]
d = spglib.get_magnetic_symmetry_dataset((np.diag(c), xyz, [1] * len(xyz), mom))
anti = [[float(x) for x in np.round(t, 4)] for r, t, tr in zip(d['rotations'], d['translations'], d['time_reversals']) if tr and (r == np.eye(3)).all()]
print(b.name, len(lab), int(lab == mlab), ' '.join('%g' % x for x in c), d['msg_type'], anti)
)";

TEST_F(SimpleMcif, GemmiAndSpglibReadTheFile) {
  {
    std::ofstream py("mcif_oracle.py");
    py << Mcif_Oracle_Script;
  }
  struct Case {
    const char* group;
    korv::Vec<float, 6> cell;
    korv::Vec3f k;
    const char* want;
  } cases[] = {
      {"P 1", Cubic4, {{0.5f, 0.0f, 0.0f}}, "Test 2 1 8 4 4 4 [[0.5, 0.0, 0.0]]"},
      {"I m m m", korv::Vec<float, 6>{{4.0f, 5.0f, 6.0f, 90, 90, 90}}, {{1.0f, 0.0f, 0.0f}},
       "Test 2 1 4 5 6 4 [[0.5, 0.5, 0.5]]"},
  };
  for (const Case& c : cases) {
    Make_Magnetic_Phase(c.group, c.cell, {{"Fe1", "MFE3", 0.0f, 0.0f, 0.0f, {0.0f, 0.0f, 3.0f}}}, {c.k});
    ASSERT_EQ(Write_Simple_MCIF_P1(1, 0), 2) << c.group;
    const int rc = std::system("/usr/bin/python3 mcif_oracle.py job1.mcif > mcif_oracle.out 2> mcif_oracle.err");
    if (rc == -1 || !WIFEXITED(rc) || WEXITSTATUS(rc) == 77 || WEXITSTATUS(rc) == 127)
      GTEST_SKIP() << "python3 with gemmi and spglib not present";
    const auto err = file_lines("mcif_oracle.err");
    ASSERT_EQ(WEXITSTATUS(rc), 0) << (err.empty() ? "" : err.back());
    const auto out = file_lines("mcif_oracle.out");
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0], c.want) << c.group;
  }
}

// Oracle: in F m -3 m with k = (1/2, 1/2, 1/2) the P1 file lists every
// site of the 2 x 2 x 2 cell once: the sum of the site multiplicities that
// gemmi finds from the group's operators, times 8.
TEST_F(SimpleMcif, SiteCountEqualsMultiplicitiesTimesCells) {
  const std::vector<Mag_Atom> atoms = {{"A1", "MFE3", 0.0f, 0.0f, 0.0f, {0, 0, 1}},      {"A2", "MFE3", 0.25f, 0.25f, 0.25f, {0, 0, 1}},
                                       {"A3", "MFE3", 0.1f, 0.1f, 0.1f, {0, 0, 1}},      {"A4", "MFE3", 0.0f, 0.2f, 0.2f, {0, 0, 1}},
                                       {"A5", "MFE3", 0.11f, 0.23f, 0.37f, {0, 0, 1}}};
  Make_Magnetic_Phase("F m -3 m", korv::Vec<float, 6>{{8, 8, 8, 90, 90, 90}}, atoms, {{{0.5f, 0.5f, 0.5f}}});
  const int sites = Write_Simple_MCIF_P1(1, 0);
  {
    std::ofstream py("mult_oracle.py");
    py << "import sys\n"
          "try:\n"
          "    import gemmi\n"
          "except ImportError:\n"
          "    sys.exit(77)\n"
          "ops = gemmi.SpaceGroup('F m -3 m').operations()\n"
          "total = 0\n"
          "for p in ((0, 0, 0), (0.25, 0.25, 0.25), (0.1, 0.1, 0.1), (0, 0.2, 0.2), (0.11, 0.23, 0.37)):\n"
          "    seen = set()\n"
          "    for op in ops:\n"
          "        seen.add(tuple(round(v % 1.0, 4) % 1.0 for v in op.apply_to_xyz(list(p))))\n"
          "    total += len(seen)\n"
          "print(total)\n";
  }
  const int rc = std::system("/usr/bin/python3 mult_oracle.py > mult_oracle.out 2> mult_oracle.err");
  if (rc == -1 || !WIFEXITED(rc) || WEXITSTATUS(rc) == 77 || WEXITSTATUS(rc) == 127)
    GTEST_SKIP() << "python3 with gemmi not present";
  ASSERT_EQ(WEXITSTATUS(rc), 0);
  const auto out = file_lines("mult_oracle.out");
  ASSERT_EQ(out.size(), 1u);
  // 4a + 8c + 32f + 48h + 192l = 284 (International Tables A, No. 225).
  EXPECT_EQ(out[0], "284");
  EXPECT_EQ(sites, 284 * 8);
  EXPECT_EQ(read_sites("job1.mcif").size(), static_cast<size_t>(284 * 8));
}

}  // namespace refine_export_mcif_test

}  // namespace refine::output_test
