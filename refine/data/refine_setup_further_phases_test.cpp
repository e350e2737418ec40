// Run set-up of the phases beyond the crystal atom list: the symmetry-mode
// blocks with their label check, and the atoms of rigid-body, magnetic,
// crystal-plus-magnetic and modulated phases.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "korv_chemical_tables.h"
#include "korv_crystallographic_symmetry.h"
#include "korv_io_format.h"
#include "korv_test_files.h"
#include "korv_text.h"
#include "refine_dimensions.h"
#include "refine_job_model.h"
#include "refine_run_arrays.h"
#include "refine_run_setup.h"
#include "refine_setup_internal.h"
#include "refine_shell_state.h"

using Lines = std::vector<std::string>;

namespace refine_setup_further_phases_test {
using namespace refine;

constexpr double Pi = 3.14159265358979323846;

struct Atom_Case {
  const char* label;
  const char* typ;
  float x, y, z;
};

// One pattern, one phase of type jbt in space group sg with the atoms given.
void make_job(int jbt, const char* sg, const std::vector<Atom_Case>& atoms) {
  Job = Job_Model_Type{};
  const int nat = static_cast<int>(atoms.size());
  ASSERT_TRUE(Create_Job_Model(Job, 1, 1, std::max(nat, 1)));
  Run_Dimensions.NPATT = 1;
  Job.Options.Nph = 1;
  Refine_Phase_Type& f = Job.Phases(1);
  f.Jbt = jbt;
  f.Nat = nat;
  korv::Set_SpaceGroup(sg, f.SpG);
  Job.Patterns(1).Phase(1).Contribution = 1;
  for (int j = 1; j <= nat; ++j) {
    Refine_Atom_Type& a = Job.Atoms(j);
    const Atom_Case& c = atoms[static_cast<std::size_t>(j - 1)];
    a.Label = korv::fixed_text(c.label, 6);
    a.Typ = korv::fixed_text(c.typ, 4);
    a.Values(1) = c.x;
    a.Values(2) = c.y;
    a.Values(3) = c.z;
    a.Values(5) = 1.0f;
  }
}

// The listing (unit 7) and the message pane of one call.
struct Captured {
  Lines out, pane;
};
template <class F>
Captured capture(F&& call) {
  Captured c;
  Message_Unit = 6;
  Message_Sink = [&c](std::string_view l) { c.pane.emplace_back(l); };
  c.out = korv::test::unit_lines(7, [&] { call(); });
  Message_Sink = nullptr;
  return c;
}

int count_lines(const Lines& l, const std::string& want) {
  int n = 0;
  for (const auto& s : l) n += korv::trimmed(s) == korv::trimmed(want);
  return n;
}
int index_of(const Lines& l, const std::string& want) {
  for (std::size_t i = 0; i < l.size(); ++i)
    if (korv::trimmed(l[i]) == korv::trimmed(want)) return static_cast<int>(i);
  return -1;
}
int count_starting(const Lines& l, const std::string& head) {
  int n = 0;
  for (const auto& s : l) n += s.rfind(head, 0) == 0;
  return n;
}

Mode_Vector_Type vector_mode(int nm, const char* atm, const char* irrep, float vx, float vy, float vz, float c) {
  Mode_Vector_Type v;
  v.Nm = nm;
  v.Atm = atm;
  v.Irrep = irrep;
  v.V = korv::Vec3f{{vx, vy, vz}};
  v.Coeff = c;
  return v;
}

Scalar_Mode_Type scalar_mode(int no, const char* atm, const char* irrep, float occ) {
  Scalar_Mode_Type m;
  m.No = no;
  m.Atm = atm;
  m.Irrep = irrep;
  m.Occ_funct = occ;
  return m;
}

// Amplitude i of phase 1 with its name and codeword.
void amplitude(int i, const char* name, float value, float code) {
  const int s = Base_Phase_Param_Count + i;
  Job.Phases(1).Extra_Par_Name(s) = korv::fixed_text(name, 14);
  Job.Patterns(1).Phase(1).Params.Values(s) = value;
  Job.Patterns(1).Phase(1).Params.Codes(s) = code;
}

// ---------------------------------------------------------------------------
// Symmetry modes

TEST(SymmetryModes, BlocksFollowThePhaseTypeAndAmplitudesAreNumberedOn) {
  struct Case {
    int jbt;
    int magnetic_records;
    bool magnetic_block;
  };
  for (const Case c : {Case{6, 2, false}, Case{-6, 0, true}, Case{-6, 2, true}}) {
    make_job(c.jbt, "P m -3 m", {{"Ti1", "TI", 0.5f, 0.5f, 0.5f}, {"O1", "O", 0.5f, 0.5f, 0.0f}});
    Symmetry_Modes_Type& md = Job.Phases(1).Modes;
    md.Vector_Modes = {vector_mode(1, "Ti1", "GM4-", 0.0f, 0.0f, 1.0f, 1.0f),
                       vector_mode(1, "O1", "GM4-", 0.0f, 0.0f, -0.5f, 0.707107f)};
    for (int k = 1; k <= c.magnetic_records; ++k) md.Magnetic_Modes.push_back(vector_mode(k, "Ti1", "mGM4+", 1, 0, 0, 1));
    md.Scalar_Modes = {scalar_mode(1, "O1", "GM1+", 0.25f)};
    md.N_amplitudes = 3;
    md.N_magnetic_amplitudes = 2;
    md.N_occupational_amplitudes = 2;
    const char* names[] = {"A1", "A2", "A3", "M1", "M2", "O_first", "O_second"};
    for (int i = 1; i <= 7; ++i) amplitude(i, names[i - 1], 0.1f * static_cast<float>(i), 10.0f * i + 1.0f);
    const Captured r = capture([] { List_Symmetry_Modes(1); });
    const Lines& o = r.out;
    SCOPED_TRACE(c.jbt);
    EXPECT_EQ(count_lines(o, " ==>  Polarisation Vectors of Symmetry Modes for each atom "), 1);
    EXPECT_EQ(count_lines(o, "      Number of vector modes:    2"), 1);
    // i8, eight blanks and the label, eight blanks and the mode label, then 3f10.6, f12.6.
    EXPECT_EQ(count_lines(o, "       1        O1            GM4-            0.000000  0.000000 -0.500000    0.707107"), 1);
    EXPECT_EQ(count_lines(o, "      A3                     0.300000             31.0000"), 1);
    EXPECT_EQ(count_lines(o, " ==>  Basis Vectors of Magnetic Symmetry Modes for each atom "), c.magnetic_block ? 1 : 0);
    if (c.magnetic_block) {
      const int at = index_of(o, " ==>  Basis Vectors of Magnetic Symmetry Modes for each atom ");
      ASSERT_GE(at, 0);
      EXPECT_EQ(korv::trimmed(o[static_cast<std::size_t>(at + 1)]),
                korv::trimmed(korv::io::fmt("(a,i4)", "      Number of magnetic vector modes: ", c.magnetic_records)));
      // the magnetic block has no empty lines: the header follows the count
      EXPECT_NE(o[static_cast<std::size_t>(at - 1)], "");
      EXPECT_EQ(o[static_cast<std::size_t>(at + 2)],
                " NumMode    Atom_Label    Mode_label              Mx        My        Mz       Coeff");
      EXPECT_EQ(count_lines(o, "      M2                     0.500000             51.0000"), 1);
    }
    EXPECT_EQ(count_lines(o, "      M1                     0.400000             41.0000"), c.magnetic_block ? 1 : 0);
    // Occupational entries follow the structural and magnetic ones: 6 and 7.
    const int occ = index_of(o, " ==>   Amplitudes of Occupational Modes  ");
    ASSERT_GE(occ, 0);
    // title, count and header with no empty line (the structural blocks have two)
    EXPECT_NE(o[static_cast<std::size_t>(occ - 1)], "");
    EXPECT_EQ(korv::trimmed(o[static_cast<std::size_t>(occ + 1)]), "       Number of independent modes:    2");
    EXPECT_EQ(o[static_cast<std::size_t>(occ + 2)], "   Amplitude_Name         Amplitude_value      Refinement_code     ");
    EXPECT_EQ(korv::trimmed(o[static_cast<std::size_t>(occ + 3)]), "      O_first                0.600000             61.0000");
    EXPECT_EQ(korv::trimmed(o[static_cast<std::size_t>(occ + 4)]), "      O_second               0.700000             71.0000");
    const int str = index_of(o, " ==>   Amplitudes of Symmetry Modes  ");
    ASSERT_GE(str, 1);
    EXPECT_EQ(o[static_cast<std::size_t>(str - 1)], "");
    EXPECT_EQ(o[static_cast<std::size_t>(str + 2)], "");
    EXPECT_TRUE(r.pane.empty());
  }
}

TEST(SymmetryModes, LabelsNotInThePhaseAreReportedAndKept) {
  make_job(6, "P m -3 m", {{"Ti1", "TI", 0.5f, 0.5f, 0.5f}, {"O1", "O", 0.5f, 0.5f, 0.0f}});
  Symmetry_Modes_Type& md = Job.Phases(1).Modes;
  // "o1" differs from "O1" only in case; "Sr1" twice names no atom.
  md.Vector_Modes = {vector_mode(1, "o1", "GM4-", 0, 0, 1, 1), vector_mode(2, "Sr1", "GM4-", 0, 0, 1, 1),
                     vector_mode(3, "Ti1", "GM4-", 0, 0, 1, 1), vector_mode(4, "Sr1", "X3+", 1, 0, 0, 0.5f)};
  md.Scalar_Modes = {scalar_mode(1, "Ba1", "GM1+", 1.0f)};
  md.N_amplitudes = 1;
  md.N_occupational_amplitudes = 1;
  const Captured r = capture([] { List_Symmetry_Modes(1); });
  const std::string warn = "  W A R N I N G! The following polarisation vector contribution not applied ";
  EXPECT_EQ(count_lines(r.out, warn), 3);
  EXPECT_EQ(count_lines(r.out, "  W A R N I N G! The following basis function contribution not applied "), 1);
  // Each warning repeats its record, then names the label in 55 characters.
  const int first = index_of(r.out, warn);
  ASSERT_GE(first, 0);
  EXPECT_EQ(r.out[static_cast<std::size_t>(first + 1)].substr(0, 30), "       1        o1            ");
  const std::string named = "  The atom label Sr1    is not in the asymmetric unit! ";
  EXPECT_EQ(named.size(), 55u);
  EXPECT_EQ(count_lines(r.out, named), 2);
  EXPECT_EQ(count_lines(r.out, "  The atom label o1     is not in the asymmetric unit! "), 1);
  // The pane gets one 70-character line per record.
  ASSERT_EQ(r.pane.size(), 4u);
  const std::string shown = "  W A R N I N G! The atom label Sr1    is not in the asymmetric unit! ";
  EXPECT_EQ(shown.size(), 70u);
  int sr = 0;
  for (const auto& l : r.pane) sr += l.find(std::string(korv::trimmed(shown.substr(2)))) != std::string::npos;
  EXPECT_EQ(sr, 2);
  EXPECT_EQ(md.Vector_Modes.size(), 4u);
  EXPECT_EQ(std::string(md.Vector_Modes[0].Atm.view()), "o1    ");
}

// ---------------------------------------------------------------------------
// Further phase atoms

// Site multiplicities in F m -3 m (International Tables A, No. 225, M = 192):
// 4a (0,0,0), 8c (1/4,1/4,1/4), 24e (x,0,0), 192l general.
TEST(FurtherPhaseAtoms, MultiplicityAndNormalisedOccupation) {
  for (int jbt : {1, -1, 4, 5, 10, 15}) {
    make_job(jbt, "F m -3 m",
             {{"Ni1", "NI", 0.0f, 0.0f, 0.0f},
              {"F1", "F", 0.25f, 0.25f, 0.25f},
              {"O1", "O", 0.2f, 0.0f, 0.0f},
              {"H1", "H", 0.11f, 0.23f, 0.37f}});
    Job.Atoms(3).Values(5) = 0.5f;
    capture([] { List_Further_Phase_Atoms(1, Setup_Hooks{}); });
    SCOPED_TRACE(jbt);
    const int m[] = {4, 8, 24, 192};
    // n = Occ / (m / M).
    const float n[] = {48.0f, 24.0f, 0.5f * 8.0f, 1.0f};
    for (int j = 1; j <= 4; ++j) {
      EXPECT_EQ(Job.Atoms(j).Mult, m[j - 1]) << j;
      EXPECT_FLOAT_EQ(Job.Atoms(j).Occ_Multiplier, n[j - 1]) << j;
    }
  }
}

TEST(FurtherPhaseAtoms, MagneticHeadersAndSecondLines) {
  struct Case {
    int jbt, isy, hel;
    const char* header;  // second header line, nullptr: none
    const char* label;   // the second line's key
  };
  const Case cases[] = {
      {1, -2, 0, " Atom    Ntyp   R-Mag          x         y         z         B      occ.       C1        C2        C3 ",
       "       "},
      {1, 0, 0, " Atom    Ntyp   R-Mag          x         y         z         B      occ.      Mxr       Myr       Mzr",
       " Imm-> "},
      {-1, 0, 2, " Atom    Ntyp   R-Mag          x         y         z         B      occ.       Mr        Mi        Chi",
       "       "},
      {-1, 0, 0, " Atom    Ntyp   R-Mag          x         y         z         B      occ.      Momr     Phir     Thetr",
       " Imm-> "},
      {-5, 0, 2, " Atom   Ntyp   R-Mag          x         y         z         B      occ.       Mom     Theta     Phase  ",
       "P9-15->"},
      {3, 0, 0, nullptr, " Imm-> "},
  };
  for (const Case& c : cases) {
    make_job(c.jbt, "P 1", {{"Fe1", "MFE3", 0.1f, 0.2f, 0.3f}});
    Job.Phases(1).Isy = c.isy;
    Job.Phases(1).Hel = c.hel;
    Refine_Atom_Type& a = Job.Atoms(1);
    a.Mag = 1;
    a.Vek = 2;
    for (int s = 6; s <= 15; ++s) a.Values(s) = static_cast<float>(s);
    a.Codes(12) = 31.0f;
    const Captured r = capture([] { List_Further_Phase_Atoms(1, Setup_Hooks{}); });
    SCOPED_TRACE(c.jbt * 10 + c.hel);
    if (c.header) {
      EXPECT_EQ(count_lines(r.out, c.header), 1);
      EXPECT_EQ(count_lines(r.out, " => Initial parameters (Ci-> Coefficients of basis vectors) ==>") +
                    count_lines(r.out, " => Initial parameters ==>"),
                1);
    } else {
      EXPECT_EQ(count_starting(r.out, " Atom"), 0);
      EXPECT_EQ(count_starting(r.out, " => Initial parameters"), 0);
    }
    // The second line lists P9, P10, P11, P13, P14, P15, P12; its codes the same order.
    const std::string second = std::string(17, ' ') + c.label +
                               "   9.00000  10.00000  11.00000  13.00000  14.00000  15.00000  12.00000";
    EXPECT_EQ(count_lines(r.out, second), 1);
    EXPECT_EQ(count_lines(r.out, std::string(17, ' ') +
                                     "Codes:       0.00      0.00      0.00      0.00      0.00      0.00     31.00"),
              1);
    // The atom's propagation vector carries a magnetic atom.
    EXPECT_EQ(Job.Phases(1).Magnetic_K_Flag(2), 1);
  }
}

// A magnetic atom marks the vector its Ikv names, 0 included; a non-magnetic
// atom marks none, and a negative number (outside the table) marks none.
TEST(FurtherPhaseAtoms, MagneticAtomMarksItsOwnVector) {
  struct Case {
    int mag, vek;
    int marked;  // index of the one flag set, -1 for none
  };
  const Case cases[] = {{1, 0, 0}, {1, 2, 2}, {2, 1, 1}, {0, 2, -1}, {1, -1, -1}};
  for (const Case& c : cases) {
    make_job(1, "P 1", {{"Fe1", "MFE3", 0.1f, 0.2f, 0.3f}});
    Job.Atoms(1).Mag = c.mag;
    Job.Atoms(1).Vek = c.vek;
    (void)capture([] { List_Further_Phase_Atoms(1, Setup_Hooks{}); });
    SCOPED_TRACE(c.mag * 10 + c.vek);
    const korv::Array1<int>& f = Job.Phases(1).Magnetic_K_Flag;
    for (int k = f.lbound(); k <= f.ubound(); ++k) EXPECT_EQ(f(k), k == c.marked ? 1 : 0) << k;
  }
}

// Rigid bodies: two first atoms of their molecules (label number one), one
// free atom.  Cry 3 converts the annealing limits of the shared angle once.
TEST(FurtherPhaseAtoms, RigidBodyAnglesAndTheirAnnealingLimits) {
  for (int cry : {0, 3}) {
    make_job(4, "P 1", {{"C1", "C", 0.1f, 0.2f, 0.3f}, {"N1", "N", 0.4f, 0.5f, 0.6f}, {"O", "O", 0.0f, 0.0f, 0.0f}});
    for (int j = 1; j <= 2; ++j) {
      Refine_Atom_Type& a = Job.Atoms(j);
      a.Vek = 1;  // angles in degrees
      a.Mag = 0;  // spherical coordinates
      a.Values(7) = 45.0f;
      a.Values(10) = 90.0f;
      a.Numbers(7) = 3;  // Theta of both bodies refined as parameter 3
    }
    Job.Atoms(3).Values(7) = 45.0f;
    Job.Options.Cry = cry;
    // The internal theta (P10) and distance (P9) of the first body refined too.
    Job.Atoms(1).Numbers(10) = 4;
    Job.Atoms(1).Numbers(9) = 5;
    Job.Options.Nre = 3;
    Job.Options.Limits = {Parameter_Limit_Type{3, 10.0f, 0, 0.0f}, Parameter_Limit_Type{4, 5.0f, 0, 0.0f},
                          Parameter_Limit_Type{5, 0.1f, 0, 0.0f}};
    Job.Options.Lower_Limit = {0.0f, 0.0f, -180.0f, 0.0f, 0.5f};
    Job.Options.Upper_Limit = {0.0f, 0.0f, 180.0f, 180.0f, 2.0f};
    Setup_State = Setup_State_Type{};
    int converted = 0;
    Setup_Hooks hooks;
    hooks.Rigid_Body_Angles_To_Radians = [&](int ph) { converted += ph; };
    const Captured r = capture([&] { List_Further_Phase_Atoms(1, hooks); });
    SCOPED_TRACE(cry);
    EXPECT_EQ(converted, 1);  // once for the phase, after its atoms
    // Body atoms list their angle columns (P7, P8) with three decimals, the
    // free atom with five.
    EXPECT_EQ(count_starting(r.out, " C1     C   " + std::string(12, ' ') + "   0.10000   0.20000   0.30000   0.00000"
                                                                          "   1.00000   0.00000    45.000     0.000"),
              1);
    EXPECT_EQ(count_starting(r.out, " O      O   " + std::string(12, ' ') + "   0.00000   0.00000   0.00000   0.00000"
                                                                          "   1.00000   0.00000  45.00000   0.00000"),
              1);
    const int warned = count_lines(r.out, "WARNING! (Angular parameters changed internally to radians: ");
    EXPECT_EQ(warned, cry == 3 ? 2 : 0);
    if (cry == 3) {
      // -180, 180 and 10 degrees in radians.
      EXPECT_EQ(count_lines(r.out, "Limits and step for Simulated Annealing: ThRGB_C1_ph1   -3.141593    3.141593    0.174533"),
                1);
    }
    // The limits arrays of the run take the converted values; the job keeps degrees.
    Refined_Param_Type& par = Run_Arrays.Param;
    par.ILI = korv::Array1<int>(6, 0);
    par.JPOUT = korv::Array1<int>(6, 0);
    par.DVX = korv::Array1<float>(6, 0.0f);
    par.VLIM1 = korv::Array1<float>(6, 0.0f);
    par.VLIM2 = korv::Array1<float>(6, 0.0f);
    capture([] { setup::Limit_Lines(); });
    const double f = cry == 3 ? Pi / 180.0 : 1.0;
    EXPECT_NEAR(par.VLIM1(3), -180.0 * f, 1e-5);
    EXPECT_NEAR(par.VLIM2(3), 180.0 * f, 1e-5);
    EXPECT_NEAR(par.DVX(1), 10.0 * f, 1e-6);
    // The internal theta's limits go to radians as its value does; the distance stays.
    EXPECT_NEAR(par.VLIM2(4), 180.0 * f, 1e-5);
    EXPECT_NEAR(par.DVX(2), 5.0 * f, 1e-6);
    EXPECT_FLOAT_EQ(par.VLIM2(5), 2.0f);
    EXPECT_FLOAT_EQ(par.DVX(3), 0.1f);
    EXPECT_FLOAT_EQ(Job.Options.Lower_Limit[2], -180.0f);
  }
  Setup_State = Setup_State_Type{};
}

// Crystal-plus-magnetic atoms with Sym 1: site and orbit to the .sym file.
// In P -1 (International Tables A, No. 2) 1a (0,0,0) has site group -1 and
// multiplicity 1, a general position multiplicity 2.
TEST(FurtherPhaseAtoms, CrystalMagneticSitesAndFormFactorRows) {
  for (int sym : {0, 1}) {
    make_job(10, "P -1", {{"Fe1", "DIPO", 0.1f, 0.2f, 0.3f}, {"Cu1", "MCU2", 0.0f, 0.0f, 0.0f}});
    Job.Options.Sym = sym;
    Refine_Atom_Type& fe = Job.Atoms(1);
    fe.N_t = 4;  // form-factor code 4
    for (int s = 19; s <= 32; ++s) fe.Values(s) = 0.5f;
    Job.Atoms(2).N_t = 1;
    Job.Atoms(2).Values(6) = 1.5f;
    std::vector<int> model_calls;
    Setup_Hooks hooks;
    hooks.Write_Form_Factor_Model = [&](int ph, int ia) { model_calls.push_back(10 * ph + ia); };
    Lines symfile;
    const Captured r = capture([&] {
      if (sym == 1) symfile = korv::test::unit_lines(3, [&] { List_Further_Phase_Atoms(1, hooks); });
      else List_Further_Phase_Atoms(1, hooks);
    });
    SCOPED_TRACE(sym);
    EXPECT_EQ(count_starting(r.out, std::string(17, ' ') + "Formf: "), 2);
    EXPECT_EQ(count_lines(r.out, " Scattering density from a p-orbital (l=1) "), 1);
    EXPECT_EQ(count_lines(r.out, "     Occ, A(11+), A(11-), Phi(11-), A(10+), Phi(10+), Zeff"), 1);
    EXPECT_EQ(count_starting(r.out, std::string(17, ' ') + "Mag Par    1.50000"), 1);
    EXPECT_EQ(count_starting(r.out, std::string(17, ' ') + "Betas: "), 0);
    EXPECT_EQ(model_calls, std::vector<int>{11});
    if (sym == 0) {
      EXPECT_TRUE(symfile.empty());
      continue;
    }
    EXPECT_EQ(count_lines(symfile, "     The above atom is in a general position (no constraints in atom positions)"), 1);
    EXPECT_EQ(count_lines(symfile, "     List of symmetry operators and symmetry elements of the site point group:"), 1);
    EXPECT_EQ(count_starting(symfile, "     Operator  2: "), 1);
    EXPECT_EQ(count_starting(symfile, "         Fe1(  2)"), 1);
    EXPECT_EQ(count_starting(symfile, "         Cu1(  2)"), 0);
    EXPECT_EQ(Job.Atoms(1).Mult, 2);
    EXPECT_EQ(Job.Atoms(2).Mult, 1);
  }
}

// The site of an atom in the symmetry file: a crystal atom is set off by
// empty lines (before it, around its orbit title), an atom of a
// crystal-plus-magnetic phase is written line after line.  Fe1 at
// (0.1, 0.2, 0.3) in P -1 is a general position: orbit of 2.
TEST(FurtherPhaseAtoms, SiteInformationLayoutByPhaseType) {
  for (int jbt : {0, 10}) {
    make_job(jbt, "P -1", {{"Fe1", "FE", 0.1f, 0.2f, 0.3f}});
    Job.Options.Sym = 1;
    Lines symfile;
    capture([&] {
      symfile = korv::test::unit_lines(3, [&] {
        if (jbt == 0) setup::Phase_Atoms(1, Setup_Hooks{});
        else List_Further_Phase_Atoms(1, Setup_Hooks{});
      });
    });
    SCOPED_TRACE(jbt);
    const int info = [&] {
      for (std::size_t i = 0; i < symfile.size(); ++i)
        if (symfile[i].rfind("  -> Information on Atom: Fe1", 0) == 0) return static_cast<int>(i);
      return -1;
    }();
    ASSERT_GE(info, jbt == 0 ? 1 : 0);
    const Lines expect = jbt == 0 ? Lines{"", "  -> Information on Atom:", "     The above atom", "",
                                          "     --> Complete orbit of the atom: Fe1", "", "         Fe1(  1)",
                                          "         Fe1(  2)"}
                                  : Lines{"  -> Information on Atom:", "     The above atom",
                                          "     --> Complete orbit of the atom: Fe1", "         Fe1(  1)",
                                          "         Fe1(  2)"};
    const int first = jbt == 0 ? info - 1 : info;
    ASSERT_EQ(static_cast<int>(symfile.size()), first + static_cast<int>(expect.size()));
    for (std::size_t k = 0; k < expect.size(); ++k) {
      const std::string& l = symfile[static_cast<std::size_t>(first) + k];
      if (expect[k].empty()) EXPECT_TRUE(korv::trimmed(l).empty()) << k << ": " << l;
      else EXPECT_EQ(l.rfind(expect[k], 0), 0u) << k << ": " << l;
    }
  }
}

// Modulated atoms: form-factor code 3 gives only the moment rows here, and
// every displacement wave its row with the wave's two integers.
TEST(FurtherPhaseAtoms, ModulatedAtomsAndTheirWaves) {
  make_job(15, "P 1", {{"Mn1", "MMN3", 0.1f, 0.2f, 0.3f}});
  Refine_Atom_Type& a = Job.Atoms(1);
  a.N_t = 3;
  a.Nki = 2;
  a.Dep(1) = 1;
  a.Dvek(1) = 1;
  a.Dep(2) = 0;
  a.Dvek(2) = 2;
  a.Values(26) = 0.25f;  // first value of the second wave
  a.Codes(26) = 51.0f;
  const Captured r = capture([] { List_Further_Phase_Atoms(1, Setup_Hooks{}); });
  EXPECT_EQ(count_lines(r.out, " Atom    Ntyp  Imag  Ikv      x         y         z         B         occ.     Icod   Mult "), 1);
  EXPECT_EQ(count_starting(r.out, std::string(17, ' ') + "Mag Par "), 1);
  EXPECT_EQ(count_starting(r.out, std::string(17, ' ') + "Betas: "), 0);
  EXPECT_EQ(count_starting(r.out, std::string(17, ' ') + "depla: "), 2);
  EXPECT_EQ(count_lines(r.out, std::string(17, ' ') + "depla:    0.25000   0.00000   0.00000   0.00000   0.00000   0.00000"
                                                       "   0.00000    0    2"),
            1);
  EXPECT_EQ(count_starting(r.out, std::string(17, ' ') + "Codes:      51.00"), 1);
}

// The phase's atom step reaches the further list and, after the crystal
// list of a phase of type 6, the mode blocks.
TEST(FurtherPhaseAtoms, ThePhaseAtomStepListsThem) {
  struct Case {
    int jbt;
    const char* line;
  };
  for (const Case c : {Case{1, " Atom    Ntyp   R-Mag          x         y         z         B      occ.      Mxr       Myr       Mzr"},
                       Case{6, " ==>  Polarisation Vectors of Symmetry Modes for each atom "},
                       Case{0, " Atom    Ntyp                  X         Y         Z         B         occ.         in  fin  Spc  Mult"}}) {
    make_job(c.jbt, "P m -3 m", {{"Ti1", "TI", 0.5f, 0.5f, 0.5f}});
    const Captured r = capture([] { setup::Phase_Atoms(1, Setup_Hooks{}); });
    EXPECT_EQ(count_lines(r.out, c.line), 1) << c.jbt;
    EXPECT_EQ(count_lines(r.out, " ==>  Polarisation Vectors of Symmetry Modes for each atom "), c.jbt == 6 ? 1 : 0);
    EXPECT_EQ(Job.Atoms(1).Mult, 1) << c.jbt;  // 1b of P m -3 m
  }
}

// Covalent radii: a moment or form-factor atom (N_t 1, 4, 5) by its label,
// any other by its species; an O radius is under 1 A in every table, iron's
// between 1.1 and 1.6 A, and the unknown species "MF" would give 1.4.
TEST(PhaseAtomStep, CovalentRadiiByLabelOrSpecies) {
  make_job(0, "P 1", {{"O1", "MFE3", 0.1f, 0.2f, 0.3f}, {"Fe1", "FE", 0.4f, 0.5f, 0.6f}, {"O2", "O", 0.0f, 0.0f, 0.0f}});
  Job.Atoms(1).N_t = 1;
  korv::test::unit_lines(7, [] { setup::Phase_Atoms(1, Setup_Hooks{}); });
  EXPECT_LT(Job.Atoms(1).Cov_Radius, 1.0f);
  EXPECT_GT(Job.Atoms(1).Cov_Radius, 0.5f);
  EXPECT_FLOAT_EQ(Job.Atoms(1).Cov_Radius, Job.Atoms(3).Cov_Radius);
  EXPECT_GT(Job.Atoms(2).Cov_Radius, 1.1f);
  EXPECT_LT(Job.Atoms(2).Cov_Radius, 1.6f);
  // Profile-matching phases set up no atoms.
  make_job(3, "P 1", {{"O1", "O", 0.1f, 0.2f, 0.3f}});
  korv::test::unit_lines(7, [] { setup::Phase_Atoms(1, Setup_Hooks{}); });
  EXPECT_EQ(Job.Atoms(1).Cov_Radius, 0.0f);
  EXPECT_EQ(Job.Atoms(1).Mult, 0);
}

// A SASH atom of the crystal list hands its record to the form-factor hook.
TEST(PhaseAtomStep, SashAtomsCallTheFormFactorRecord) {
  make_job(0, "P 1", {{"Cu1", "SASH", 0.0f, 0.0f, 0.0f}, {"O1", "O", 0.5f, 0.0f, 0.0f}});
  Job.Atoms(1).N_t = 4;
  std::vector<int> calls;
  Setup_Hooks hooks;
  hooks.Write_Form_Factor_Model = [&](int ph, int ia) { calls.push_back(10 * ph + ia); };
  const Lines o = korv::test::unit_lines(7, [&] { setup::Phase_Atoms(1, hooks); });
  EXPECT_EQ(calls, std::vector<int>{11});
  EXPECT_EQ(count_starting(o, std::string(17, ' ') + "Formf: "), 2);
}

// Local axes of form-factor models: a rotation by minus the angle about
// the axis; by hand Rz(-90) = ((0, 1, 0), (-1, 0, 0), (0, 0, 1)).
TEST(FormFactorModels, LocalAxesListedForModelAtomsOnly) {
  make_job(10, "P 1", {{"Cu1", "DIPO", 0.0f, 0.0f, 0.0f}, {"Fe1", "MPOL", 0.5f, 0.5f, 0.5f}});
  korv::set_crystal_cell(korv::Vec3f{{4.0f, 4.0f, 4.0f}}, korv::Vec3f{{90.0f, 90.0f, 90.0f}}, Job.Phases(1).Cell);
  std::vector<int> asked;
  korv::Mat3f stored{};
  Setup_Hooks hooks;
  hooks.Form_Factor_Axes = [&](int, int ia, Form_Factor_Axes_Type& axes) {
    asked.push_back(ia);
    axes.Angle = 90.0f;
    axes.Axis = korv::Vec3f{{0.0f, 0.0f, 1.0f}};
    return true;
  };
  hooks.Store_Form_Factor_Axes = [&](int, int, const korv::Mat3f& m) { stored = m; };
  const Lines o = korv::test::unit_lines(7, [&] { setup::Phase_Metric(1, hooks); });
  EXPECT_EQ(asked, std::vector<int>{1});  // MPOL has no local axes
  EXPECT_NEAR(stored(1, 2), 1.0f, 1e-6);
  EXPECT_NEAR(stored(2, 1), -1.0f, 1e-6);
  EXPECT_NEAR(stored(1, 1), 0.0f, 1e-6);
  EXPECT_NEAR(stored(3, 3), 1.0f, 1e-6);
  EXPECT_EQ(count_lines(o, " => Rotation matrix to local cartesian axis for atom: Cu1     DIPO"), 1);
  EXPECT_EQ(count_lines(o, "      0.0000      1.0000      0.0000"), 1);
  EXPECT_EQ(count_lines(o, "     -1.0000      0.0000      0.0000"), 1);
}

// Initial form factors at s = 0.01 .. 1.00, here f = exp(-s^2):
// exp(-0.0001) = 0.99990, exp(-0.01) = 0.99005, exp(-1) = 0.36788.
TEST(FormFactorModels, InitialFormFactorsOfModelAndMpolAtoms) {
  make_job(10, "P 1", {{"Cu1", "DIPO", 0.0f, 0.0f, 0.0f}, {"Fe1", "MPOL", 0.5f, 0.5f, 0.5f}, {"O1", "O", 0.5f, 0.0f, 0.0f}});
  Pattern_Phase_Type& pp = Job.Patterns(1).Phase(1);
  pp.Irf = 2;  // reflections from a file, the pattern unused: nothing read
  Job.Patterns(1).Pattern_Flag = 0;
  std::vector<int> atoms;
  Setup_Hooks hooks;
  hooks.Initial_Form_Factor = [&](int p, int ia, float s2, float& f) {
    if (atoms.empty() || atoms.back() != ia) atoms.push_back(ia);
    EXPECT_EQ(p, 1);
    f = std::exp(-s2);
    return ia != 1;  // the model of Cu1 is not known
  };
  const Lines o = korv::test::unit_lines(7, [&] { setup::Phase_Reflections(1, hooks); });
  EXPECT_EQ(atoms, (std::vector<int>{1, 2}));
  EXPECT_EQ(index_of(o, " => Initial magnetic form-factor for atom: Cu1     DIPO"), -1);
  const int at = index_of(o, " => Initial magnetic form-factor for atom: Fe1     MPOL");
  ASSERT_GE(at, 0);
  const Lines rows(o.begin() + at + 2, o.begin() + at + 12);
  const std::vector<std::string> first = korv::test::words(rows[0]);
  ASSERT_EQ(first.size(), 10u);
  EXPECT_EQ(first[0], "0.99990");
  EXPECT_EQ(first[9], "0.99005");
  EXPECT_EQ(korv::test::words(rows[9]).back(), "0.36788");
}

// A layered structure along c: the listing's line ends in a blank, the
// summary's in " for phase:" and the number, one blank after "fractional".
TEST(PhaseConditions, LayeredStructureLinesOfListingAndSummary) {
  make_job(0, "P 1", {{"C1", "C", 0.0f, 0.0f, 0.0f}});
  Job.Phases(1).Layer_Axis = 3;
  Lines sum;
  const Lines out = korv::test::unit_lines(7, [&] { sum = korv::test::unit_lines(8, [] { setup::Phase_Conditions(1); }); });
  EXPECT_EQ(count_lines(out, " => Layered structure along c: z-coordinates in Angstroms trasformed to fractional "), 1);
  int found = 0;
  for (const std::string& l : sum)
    found += l == " => Layered structure along c: z-coordinates in Angstroms trasformed to fractional for phase:  1";
  EXPECT_EQ(found, 1);
}

// The comments on a conical phase: one reference line between two empty
// lines, then the meaning of its parameters.
TEST(PhaseConditions, ConicalPhaseCommentsHoldOneReferenceLine) {
  make_job(5, "P 1", {{"Fe1", "FE", 0.0f, 0.0f, 0.0f}});
  const Lines out = korv::test::unit_lines(7, [] { setup::Phase_Conditions(1); });
  const int at = index_of(out, "    structure following the reference:");
  ASSERT_GE(at, 1);
  ASSERT_GE(static_cast<int>(out.size()), at + 5);
  EXPECT_EQ(out[at - 2], " ==> Comments on Magnetic Refinement of phase:  1");
  EXPECT_EQ(out[at + 1], "");
  EXPECT_FALSE(korv::trimmed(out[at + 2]).empty());
  EXPECT_EQ(out[at + 3], "");
  EXPECT_EQ(out[at + 4], "  -> P6 is the magnetic moment of the atom (in Bohr magnetons)");
}

// NaCl, F m -3 m, a = 5.6402 A: Z = 4, M = 58.443 g/mol, V = 179.43 A^3,
// density 4 x 58.443 / (0.602214 x 179.43) = 2.163 g/cm^3, whether the
// crystal list (Jbt 0) or the rigid-body list (Jbt 4, free atoms) gives
// the site multiplicities.
TEST(PhaseAtomStep, DensityOfRockSalt) {
  for (int jbt : {0, 4}) {
    make_job(jbt, "F m -3 m", {{"Na", "NA", 0.0f, 0.0f, 0.0f}, {"Cl", "CL", 0.5f, 0.5f, 0.5f}});
    korv::set_crystal_cell(korv::Vec3f{{5.6402f, 5.6402f, 5.6402f}}, korv::Vec3f{{90.0f, 90.0f, 90.0f}},
                           Job.Phases(1).Cell);
    Sequential_Mode = 0;
    const Lines o = korv::test::unit_lines(7, [] {
      setup::Phase_Atoms(1, Setup_Hooks{});
      setup::Set_Up_Cell_Content(1);
    });
    SCOPED_TRACE(jbt);
    EXPECT_EQ(Job.Atoms(1).Mult, 4);
    EXPECT_EQ(Job.Atoms(2).Mult, 4);
    int listed = 0;
    for (const auto& l : o) {
      if (l.rfind(" => The density (volumic mass) of the compound is: ", 0) != 0) continue;
      ++listed;
      const std::vector<std::string> w = korv::test::words(l);
      ASSERT_GE(w.size(), 2u);
      EXPECT_NEAR(std::stod(w[w.size() - 2]), 2.163, 0.001);
    }
    EXPECT_EQ(listed, 1);
  }
}


// A phase in two patterns, each with its own cell (a monoclinic cell of
// beta 100 degrees in pattern 2): each pattern's block lists that
// pattern's cell and keeps its volume, V = abc sin(beta).
TEST(PhasePatternStep, CellAndVolumeOfThePhaseInEachPattern) {
  Job = Job_Model_Type{};
  ASSERT_TRUE(Create_Job_Model(Job, 2, 1, 1));
  Run_Dimensions.NPATT = 2;
  Job.Options.Nph = 1;
  struct Case {
    float a, b, c, beta;
  } cases[] = {{5.0f, 6.0f, 7.0f, 90.0f}, {5.1f, 6.1f, 7.1f, 100.0f}};
  for (int p = 1; p <= 2; ++p) {
    const Case& c = cases[p - 1];
    Pattern_Phase_Type& pp = Job.Patterns(p).Phase(1);
    pp.Contribution = 1;
    pp.Cell_Par = {c.a, c.b, c.c, 90.0f, c.beta, 90.0f};
  }
  // the phase's own cell is that of its first pattern
  korv::set_crystal_cell(korv::Vec3f{{5.0f, 6.0f, 7.0f}}, korv::Vec3f{{90.0f, 90.0f, 90.0f}}, Job.Phases(1).Cell);
  for (int p = 1; p <= 2; ++p) {
    SCOPED_TRACE(p);
    const Case& c = cases[p - 1];
    const Lines o = korv::test::unit_lines(7, [p] { List_Phase_Pattern_Parameters(1, p); });
    const double v = double(c.a) * c.b * c.c * std::sin(c.beta * Pi / 180.0);
    EXPECT_NEAR(Job.Patterns(p).Phase(1).Cell_Volume(1), v, 1e-4 * v);
    const std::string want = korv::io::fmt("(a,3f10.5,3f10.4)", " => Direct cell parameters: ", c.a, c.b, c.c, 90.0f,
                                           c.beta, 90.0f);
    EXPECT_EQ(count_lines(o, want), 1) << want;
  }
}

}  // namespace refine_setup_further_phases_test
