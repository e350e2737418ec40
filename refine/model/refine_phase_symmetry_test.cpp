// Phase symmetry step: -k completion, DLIM on both kinds of line with the
// refusals, VARY/FIX/FIX_/SAME on atoms and cell, isotropic B turned into
// betas, atoms on the same site, magnetic moments under the site symmetry.
#include "refine_phase_symmetry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "korv_crystallographic_symmetry_lattice.h"
#include "korv_crystallographic_symmetry_records.h"
#include "korv_math_general_predicates.h"
#include "korv_math_general_records.h"
#include "korv_text.h"
#include "refine_codewords.h"
#include "refine_shell_state.h"

namespace refine_phase_symmetry_test {

using namespace refine;

struct Capture {
  std::vector<std::string> lines;
  Capture() {
    Message_Unit = 6;
    Message_Sink = [this](std::string_view l) { lines.emplace_back(korv::trimmed(l)); };
  }
  ~Capture() { Message_Sink = nullptr; }
};

Job_Model_Type one_phase(int npatt, int nat, const char* group, bool aut) {
  Job_Model_Type job;
  EXPECT_TRUE(Create_Job_Model(job, npatt, 1, nat));
  job.Options.Nph = 1;
  job.Options.Aut = aut;
  auto& ph = job.Phases(1);
  ph.Nat = nat;
  korv::Set_SpaceGroup(group, ph.SpG);
  korv::set_crystal_cell(korv::Vec3f{{5, 6, 7}}, korv::Vec3f{{90, 90, 90}}, ph.Cell, 'A');
  ph.Phase_Name = korv::fixed_text("Phase1", 164);
  return job;
}

int number_of(float c) { return static_cast<int>(std::fabs(c) / 10.0f); }

TEST(SetPhaseSymmetryCodes, MinusKCompletion) {
  for (bool aut : {false, true}) {
    SCOPED_TRACE(aut);
    Job_Model_Type job = one_phase(1, 0, "P 1", aut);
    auto& ph = job.Phases(1);
    ph.Minus_K = true;
    ph.Nvk = 1;
    ph.Kvec_Values(1, 1) = 0.5f;
    ph.Kvec_Values(1, 3) = 0.3f;
    ph.Kvec_Codes(1, 3) = 1.0f;
    job.Patterns(1).Pattern_Codes(5) = 71.0f;  // highest number so far: 7
    Set_Phase_Symmetry_Codes(false, job);
    EXPECT_EQ(ph.Nvk, 2);
    EXPECT_FLOAT_EQ(ph.Kvec_Values(2, 1), -0.5f);
    EXPECT_FLOAT_EQ(ph.Kvec_Values(2, 3), -0.3f);
    const float want = aut ? 81.0f : 1.0f;
    EXPECT_FLOAT_EQ(ph.Kvec_Codes(1, 3), want);
    EXPECT_FLOAT_EQ(ph.Kvec_Codes(2, 3), -want);
  }
  // no room for -k: left as read, with a message
  Capture cap;
  Job_Model_Type job = one_phase(1, 0, "P 1", true);
  job.Phases(1).Minus_K = true;
  job.Phases(1).Nvk = Max_Kvectors / 2 + 1;
  Set_Phase_Symmetry_Codes(false, job);
  EXPECT_EQ(job.Phases(1).Nvk, Max_Kvectors / 2 + 1);
  ASSERT_FALSE(cap.lines.empty());
}

TEST(SetPhaseSymmetryCodes, DLimitsAndTheirRefusals) {
  Capture cap;
  Job_Model_Type job = one_phase(3, 0, "P 1", false);
  job.Phases(1).Phase_Name = korv::fixed_text("Phase1 DLIM 1 1.2 DLIM 3 0.9", 164);
  Set_Phase_Symmetry_Codes(false, job);
  EXPECT_FLOAT_EQ(job.Phases(1).Pattern(1).D_Limit, 1.2f);
  EXPECT_FLOAT_EQ(job.Phases(1).Pattern(3).D_Limit, 0.9f);
  ASSERT_GE(cap.lines.size(), 2u);
  EXPECT_EQ(cap.lines[0], " => Values of n_pat and dlim:   1   1.200");
  job = one_phase(3, 0, "P 1", true);
  job.Phases(1).Phase_Commands = {korv::fixed_text("DLIM 2 1.5", 132), korv::fixed_text("DLIM 2", 132),
                                  korv::fixed_text("DLIM 9 0.5", 132)};
  job.Phases(1).N_Command_Lines = 3;
  cap.lines.clear();
  Set_Phase_Symmetry_Codes(false, job);
  EXPECT_FLOAT_EQ(job.Phases(1).Pattern(2).D_Limit, 1.5f);
  int warnings = 0;
  for (const auto& l : cap.lines) warnings += l == " => W A R N I N G: Dlim not applied!";
  EXPECT_EQ(warnings, 2) << "DLIM 2 alone, and a pattern 9 in a job of 3";
}

// The window shows the numbers as far as they were read: a DLIM without its
// d-limit still names its pattern.
TEST(SetPhaseSymmetryCodes, DLimitMessageNamesThePatternReadBeforeTheFailure) {
  Capture cap;
  Job_Model_Type job = one_phase(3, 0, "P 1", true);
  job.Phases(1).Phase_Commands = {korv::fixed_text("DLIM 2", 132)};
  job.Phases(1).N_Command_Lines = 1;
  Set_Phase_Symmetry_Codes(false, job);
  ASSERT_EQ(cap.lines.size(), 2u);
  EXPECT_EQ(cap.lines[0].substr(0, 33), " => Values of n_pat and dlim:   2");
  EXPECT_EQ(cap.lines[1], " => W A R N I N G: Dlim not applied!");
  EXPECT_EQ(job.Phases(1).Pattern(2).D_Limit, 0.0f);
}

TEST(SetPhaseSymmetryCodes, VaryFixOnTheNameLine) {
  Job_Model_Type job = one_phase(1, 1, "P 1", true);
  job.Phases(1).Phase_Name = korv::fixed_text("Phase1 VARY xyz 0.5 b FIX cell", 164);
  job.Phases(1).Laue_Number = 1;
  auto& at = job.Atoms(1);
  at.Label = korv::fixed_text("O1", 6);
  at.Values(1) = 0.1f; at.Values(2) = 0.2f; at.Values(3) = 0.3f;
  for (int s = 6; s <= 11; ++s) job.Patterns(1).Phase(1).Params.Codes(s) = 41.0f;
  job.Patterns(1).Pattern_Codes(1) = 31.0f;
  Set_Phase_Symmetry_Codes(false, job);
  // the highest number read is 4 (the cell's 41): Biso gets 5, then the
  // positions 6, 7, 8 with 0.5; the cell is fixed afterwards
  EXPECT_FLOAT_EQ(at.Codes(4), 51.0f);
  EXPECT_FLOAT_EQ(at.Codes(1), 60.5f);
  EXPECT_FLOAT_EQ(at.Codes(2), 70.5f);
  EXPECT_FLOAT_EQ(at.Codes(3), 80.5f);
  for (int s = 6; s <= 11; ++s) EXPECT_EQ(job.Patterns(1).Phase(1).Params.Codes(s), 0.0f);
  EXPECT_EQ(Codeword_State.Maximum_Lcode, 8);
  // FIX before VARY: VARY names nothing; FIX b clears Biso
  job = one_phase(1, 1, "P 1", true);
  job.Phases(1).Phase_Name = korv::fixed_text("Phase1 FIX b VARY b", 164);
  job.Atoms(1).Codes(4) = 21.0f;
  Set_Phase_Symmetry_Codes(false, job);
  EXPECT_EQ(job.Atoms(1).Codes(4), 0.0f);
}

// The step leaves the library's comparison tolerance at its default 1.0e-5
// whatever it was before, makes the phase's centring the current lattice
// before its atoms, and says nothing of a coded coordinate that the site
// fixes: O1 on the mirror z = 0 of I m m m (International Tables Vol. A,
// site 8n: x, y, 0) loses its z codeword silently, with codes read as
// they are or numbered by the program.
TEST(SetPhaseSymmetryCodes, ToleranceLatticeAndSiteFixedCoordinate) {
  for (bool aut : {true, false}) {
    SCOPED_TRACE(aut);
    Job_Model_Type job = one_phase(1, 1, "I m m m", aut);
    auto& at = job.Atoms(1);
    at.Label = korv::fixed_text("O1", 6);
    at.Values(1) = 0.1f; at.Values(2) = 0.2f; at.Values(3) = 0.0f;
    at.Codes(1) = 11.0f;
    at.Codes(3) = 21.0f;
    korv::latsym("P");
    korv::set_epsg(0.01f);
    Capture pane;
    Set_Phase_Symmetry_Codes(false, job);
    EXPECT_EQ(korv::epsg, 1.0e-5f);
    EXPECT_EQ(korv::Current_Lattice_Letter, aut ? "I" : "P");  // no atom step without Aut
    EXPECT_TRUE(pane.lines.empty()) << pane.lines.front();
    EXPECT_EQ(at.Codes(1), 11.0f);
    EXPECT_EQ(at.Codes(3), aut ? 0.0f : 21.0f);
  }
}

TEST(SetPhaseSymmetryCodes, CommandLinesLabelsFixAndSame) {
  Job_Model_Type job = one_phase(1, 4, "P 1", true);
  const char* labels[4] = {"O1", "Fe2", "O3", "Fe1234"};
  const char* types[4] = {"O", "Fe", "O", "Fe"};
  for (int i = 1; i <= 4; ++i) {
    auto& a = job.Atoms(i);
    a.Label = korv::fixed_text(labels[i - 1], 6);
    a.Typ = korv::fixed_text(types[i - 1], 4);
    a.Values(1) = 0.1f * i; a.Values(2) = 0.13f * i; a.Values(3) = 0.17f * i;
    a.Values(4) = 0.3f;
  }
  job.Phases(1).Phase_Commands = {korv::fixed_text("VARY xyz_O1 x_Fe2 xyz_Fe1234", 132),
                                  korv::fixed_text("SAME     O -0.8 Fe 0.5", 132)};
  job.Phases(1).N_Command_Lines = 2;
  Set_Phase_Symmetry_Codes(false, job);
  // SAME numbers 1 (O) and 2 (Fe) first; then the site step numbers the positions
  EXPECT_FLOAT_EQ(job.Atoms(1).Codes(4), 11.0f);
  EXPECT_FLOAT_EQ(job.Atoms(3).Codes(4), 11.0f);
  EXPECT_FLOAT_EQ(job.Atoms(2).Codes(4), 21.0f);
  EXPECT_FLOAT_EQ(job.Atoms(1).Values(4), 0.8f);
  EXPECT_FLOAT_EQ(job.Atoms(2).Values(4), 0.3f);
  for (int i = 1; i <= 3; ++i) EXPECT_NE(number_of(job.Atoms(1).Codes(i)), 0) << "O1 position " << i;
  EXPECT_NE(number_of(job.Atoms(2).Codes(1)), 0);
  EXPECT_EQ(job.Atoms(2).Codes(2), 0.0f);
  EXPECT_EQ(job.Atoms(3).Codes(1), 0.0f);
  EXPECT_NE(number_of(job.Atoms(4).Codes(3)), 0) << "a six-character label is taken whole";
  // only the sign of the value leaves the stored line
  EXPECT_EQ(korv::trimmed(job.Phases(1).Phase_Commands[1]), "SAME     O  0.8 Fe 0.5");
}

// A type written with its charge sign keeps it in the stored line; only the
// sign of a negative value goes, so the line reads back to the same pairs.
TEST(SetPhaseSymmetryCodes, SameDropsOnlyTheSignOfANegativeValue) {
  Job_Model_Type job = one_phase(1, 2, "P 1", true);
  const char* types[2] = {"O-2", "F-1"};
  for (int i = 1; i <= 2; ++i) {
    auto& a = job.Atoms(i);
    a.Label = korv::fixed_text(std::string("A") + std::to_string(i), 6);
    a.Typ = korv::fixed_text(types[i - 1], 4);
    a.Values(1) = 0.1f * i;
    a.Values(4) = 0.3f;
  }
  job.Phases(1).Phase_Commands = {korv::fixed_text("SAME     O-2 -2 F-1 1.0e-3", 132)};
  job.Phases(1).N_Command_Lines = 1;
  Set_Phase_Symmetry_Codes(false, job);
  EXPECT_EQ(korv::trimmed(job.Phases(1).Phase_Commands[0]), "SAME     O-2  2 F-1 1.0e-3");
  EXPECT_FLOAT_EQ(job.Atoms(1).Values(4), 2.0f);
  EXPECT_FLOAT_EQ(job.Atoms(2).Values(4), 0.3f);
  EXPECT_EQ(number_of(job.Atoms(1).Codes(4)), 1);
  EXPECT_EQ(number_of(job.Atoms(2).Codes(4)), 2);
}

TEST(SetPhaseSymmetryCodes, BetasFromBisoAndSameSite) {
  Job_Model_Type job = one_phase(1, 2, "P 1", true);
  auto& a = job.Atoms(1);
  a.N_t = -2;
  a.Values(1) = 0.1f; a.Values(2) = 0.2f; a.Values(3) = 0.3f;
  a.Values(4) = 0.8f;
  a.Codes(4) = 41.0f;
  auto& b = job.Atoms(2);
  b.N_t = -2;
  b.Values(1) = 0.1005f; b.Values(2) = 0.2f; b.Values(3) = 0.3f;
  Set_Phase_Symmetry_Codes(false, job);
  EXPECT_EQ(a.N_t, 2);
  EXPECT_EQ(a.Values(4), 0.0f);
  EXPECT_EQ(a.Codes(4), 0.0f);
  EXPECT_NEAR(a.Values(13), 0.2f / 25.0f, 1e-7);  // B/4 g*11, a = 5
  EXPECT_NEAR(a.Values(15), 0.2f / 49.0f, 1e-7);
  EXPECT_FLOAT_EQ(a.Codes(13), 41.0f);
  std::vector<int> others;
  for (int s = 14; s <= 18; ++s) others.push_back(number_of(a.Codes(s)));
  for (size_t i = 0; i < others.size(); ++i) EXPECT_EQ(others[i], 5 + static_cast<int>(i));
  // the second atom takes the first one's position and codewords
  EXPECT_FLOAT_EQ(b.Values(1), 0.1f);
  for (int s = 13; s <= 18; ++s) EXPECT_FLOAT_EQ(b.Codes(s), a.Codes(s));
}

TEST(SetPhaseSymmetryCodes, HexagonalVaryCell) {
  Job_Model_Type job = one_phase(1, 0, "P 6/m m m", true);
  job.Phases(1).Laue_Number = 12;
  job.Phases(1).Phase_Name = korv::fixed_text("Phase1 VARY cell", 164);
  job.Patterns(1).Pattern_Codes(1) = 31.0f;
  Set_Phase_Symmetry_Codes(false, job);
  const auto& c = job.Patterns(1).Phase(1).Params.Codes;
  EXPECT_FLOAT_EQ(c(6), 41.0f);
  EXPECT_FLOAT_EQ(c(7), 41.0f);
  EXPECT_FLOAT_EQ(c(11), 41.0f);
  EXPECT_EQ(c(9), 0.0f);
  EXPECT_EQ(c(10), 0.0f);
  EXPECT_FLOAT_EQ(c(8), 1.0f) << "c is numbered by the automatic numbering";
}

// P 2 (2-fold along c through the origin), the 2 plain (s = 1) or primed
// (s = -1): the moment matrix is s det(R) R for an axial vector.
korv::Magnetic_Space_Group_Type two_fold_group(int s) {
  korv::Magnetic_Space_Group_Type g;
  g.group_type = s > 0 ? 1 : 3;
  g.centring_count = 1;
  g.centring_vectors = korv::Array2<float>(3, 1, 0.0f);
  g.anti_translations = korv::Array2<float>(3, 0, 0.0f);
  g.reduced_op_count = 2;
  g.multiplicity = 2;
  g.ops = korv::Array1<korv::Sym_Oper_Type>(2);
  g.mag_ops = korv::Array1<korv::Magnetic_Oper_Type>(2);
  g.ops(1).Rotation = korv::Mat3i::from_rows({{1, 0, 0}, {0, 1, 0}, {0, 0, 1}});
  g.ops(2).Rotation = korv::Mat3i::from_rows({{-1, 0, 0}, {0, -1, 0}, {0, 0, 1}});
  g.mag_ops(1).rotation = g.ops(1).Rotation;
  g.mag_ops(1).phase = 1.0f;
  for (int a = 1; a <= 3; ++a)
    for (int b = 1; b <= 3; ++b) g.mag_ops(2).rotation(a, b) = s * g.ops(2).Rotation(a, b);
  g.mag_ops(2).phase = static_cast<float>(s);
  return g;
}

// A moment on the axis of 2z: by hand, m = diag(-1,-1,1) m leaves only mz
// (plain 2), m = diag(1,1,-1) m only mx and my (primed 2').  A general site
// (stabilizer 1) keeps all three.  Jbt -10 keeps the moments as written; a
// phase without magnetic operators numbers them and leaves them free.  Codes 1.0 ask for a number; the
// highest number read is 0, and each asking component takes the next
// number in order before the constraint zeroes the fixed ones (the later
// numbering closes the gaps): mz of the plain 2 keeps number 3.
TEST(SetPhaseSymmetryCodes, MagneticMomentsFollowTheSiteSymmetry) {
  struct Case {
    int s, jbt;
    bool group;
    float z;  // the atom at (0, 0, z) or, with z < 0, at a general site
    float m[3], codes[3];
  };
  const Case cases[] = {
      {1, 10, true, 0.3f, {0.0f, 0.0f, 3.0f}, {0.0f, 0.0f, 31.0f}},
      {-1, 10, true, 0.3f, {1.5f, 2.0f, 0.0f}, {11.0f, 21.0f, 0.0f}},
      {1, 10, true, -1.0f, {1.5f, 2.0f, 3.0f}, {11.0f, 21.0f, 31.0f}},
      {1, -10, true, 0.3f, {1.5f, 2.0f, 3.0f}, {1.0f, 1.0f, 1.0f}},
      {1, 10, false, 0.3f, {1.5f, 2.0f, 3.0f}, {11.0f, 21.0f, 31.0f}},
  };
  for (const Case& c : cases) {
    Job_Model_Type job = one_phase(1, 1, "P 1 1 2", true);
    auto& ph = job.Phases(1);
    ph.Jbt = c.jbt;
    if (c.group) {
      ph.Pcr.Magnetic_Group.Group = two_fold_group(c.s);
      ph.Magnetic_Group = true;
      ph.Shubnikov_Given = true;
    }
    auto& at = job.Atoms(1);
    at.Label = korv::fixed_text("Fe1", 6);
    at.N_t = 1;
    if (c.z >= 0.0f) {
      at.Values(3) = c.z;
    } else {
      at.Values(1) = 0.11f; at.Values(2) = 0.23f; at.Values(3) = 0.37f;
    }
    at.Values(6) = 1.5f; at.Values(7) = 2.0f; at.Values(8) = 3.0f;
    for (int i = 6; i <= 8; ++i) at.Codes(i) = 1.0f;
    Set_Phase_Symmetry_Codes(false, job);
    for (int i = 0; i < 3; ++i) {
      EXPECT_NEAR(at.Values(6 + i), c.m[i], 1e-6) << "s " << c.s << " jbt " << c.jbt << " z " << c.z << " m" << i + 1;
      EXPECT_FLOAT_EQ(at.Codes(6 + i), c.codes[i]) << "s " << c.s << " jbt " << c.jbt << " z " << c.z << " m" << i + 1;
    }
  }
}

// The magnetic group of a space group's operators, in its order, operator j
// primed when primed[j-1] (moment matrix -det(R) R) or plain (det(R) R): an
// axial vector.
korv::Magnetic_Space_Group_Type magnetic_group_of(const korv::Space_Group_Type& g, const std::vector<bool>& primed) {
  korv::Magnetic_Space_Group_Type m;
  m.multiplicity = g.Multiplicity;
  m.reduced_op_count = g.Multiplicity;
  m.centring_count = 1;
  m.centring_vectors = korv::Array2<float>(3, 1, 0.0f);
  m.anti_translations = korv::Array2<float>(3, 0, 0.0f);
  m.ops = korv::Array1<korv::Sym_Oper_Type>(g.Multiplicity);
  m.mag_ops = korv::Array1<korv::Magnetic_Oper_Type>(g.Multiplicity);
  for (int j = 1; j <= g.Multiplicity; ++j) {
    const korv::Mat3i& r = g.SymOp(j).Rotation;
    m.ops(j) = g.SymOp(j);
    const int det = r(1, 1) * (r(2, 2) * r(3, 3) - r(2, 3) * r(3, 2)) -
                    r(1, 2) * (r(2, 1) * r(3, 3) - r(2, 3) * r(3, 1)) +
                    r(1, 3) * (r(2, 1) * r(3, 2) - r(2, 2) * r(3, 1));
    const int s = (primed[static_cast<size_t>(j - 1)] ? -1 : 1) * det;
    for (int a = 1; a <= 3; ++a)
      for (int b = 1; b <= 3; ++b) m.mag_ops(j).rotation(a, b) = s * r(a, b);
    m.mag_ops(j).phase = primed[static_cast<size_t>(j - 1)] ? -1.0f : 1.0f;
  }
  return m;
}

// An atom on the mirror y = 0 of P m (International Tables Vol. A, No. 6,
// site 1a: x, 0, z) with every position and moment codeword asking for a
// number (1.0).  The positions take 1, 2, 3 and y loses its number: 11, 0,
// 31.  The moments take 4, 5, 6.  The mirror m_y is R = diag(1,-1,1),
// det R = -1; an axial moment goes as det(R) R m = diag(-1,1,-1) m, so the
// plain mirror keeps only my (0, 51, 0) and the primed one (times -1)
// keeps mx and mz (41, 0, 61).  A phase without a magnetic space group
// (Jbt 10 with Isy 0) has no magnetic operators: all three are numbered
// and stay free.  N_t 3 takes the moment step only with a magnetic group.
TEST(SetPhaseSymmetryCodes, MomentCodewordsOfAnAtomOnAMirror) {
  struct Case {
    const char* what;
    int group;  // 0 none, 1 P m, -1 P m'
    int nt;
    float y;
    float m[3], codes[3], pos[3];
  };
  const Case cases[] = {
      {"no magnetic group", 0, 1, 0.0f, {1.5f, 2.0f, 3.0f}, {41.0f, 51.0f, 61.0f}, {11.0f, 0.0f, 31.0f}},
      {"P m", 1, 1, 0.0f, {0.0f, 2.0f, 0.0f}, {0.0f, 51.0f, 0.0f}, {11.0f, 0.0f, 31.0f}},
      {"P m'", -1, 1, 0.0f, {1.5f, 0.0f, 3.0f}, {41.0f, 0.0f, 61.0f}, {11.0f, 0.0f, 31.0f}},
      {"P m' general site", -1, 1, 0.2f, {1.5f, 2.0f, 3.0f}, {41.0f, 51.0f, 61.0f}, {11.0f, 21.0f, 31.0f}},
      {"N_t 3 without a group", 0, 3, 0.0f, {1.5f, 2.0f, 3.0f}, {1.0f, 1.0f, 1.0f}, {11.0f, 0.0f, 31.0f}},
      {"N_t 3 in P m'", -1, 3, 0.0f, {1.5f, 0.0f, 3.0f}, {41.0f, 0.0f, 61.0f}, {11.0f, 0.0f, 31.0f}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Job_Model_Type job = one_phase(1, 1, "P 1 m 1", true);
    auto& ph = job.Phases(1);
    ph.Jbt = 10;
    ASSERT_EQ(ph.SpG.Multiplicity, 2);
    ASSERT_EQ(ph.SpG.SymOp(2).Rotation(2, 2), -1);
    if (c.group != 0) {
      ph.Isy = 2;
      ph.Pcr.Magnetic_Group.Group = magnetic_group_of(ph.SpG, {false, c.group < 0});
      ph.Magnetic_Group = true;
      ph.Shubnikov_Given = true;
    }
    auto& at = job.Atoms(1);
    at.Label = korv::fixed_text("Mn1", 6);
    at.N_t = c.nt;
    at.Values(1) = 0.1f; at.Values(2) = c.y; at.Values(3) = 0.3f;
    at.Values(6) = 1.5f; at.Values(7) = 2.0f; at.Values(8) = 3.0f;
    for (int i : {1, 2, 3, 6, 7, 8}) at.Codes(i) = 1.0f;
    Set_Phase_Symmetry_Codes(false, job);
    for (int i = 0; i < 3; ++i) {
      EXPECT_FLOAT_EQ(at.Codes(1 + i), c.pos[i]) << "position " << i + 1;
      EXPECT_FLOAT_EQ(at.Codes(6 + i), c.codes[i]) << "moment " << i + 1;
      EXPECT_NEAR(at.Values(6 + i), c.m[i], 1e-6) << "moment " << i + 1;
    }
  }
}

}  // namespace refine_phase_symmetry_test
