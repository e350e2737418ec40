#include "refine_atomic_masses.h"

#include <gtest/gtest.h>

#include <string>

#include "korv_crystallographic_symmetry.h"
#include "korv_io_units.h"
#include "korv_text.h"
#include "refine_job_model.h"

namespace refine {
namespace refine_atomic_masses_test {

// Standard atomic weights (IUPAC), g/mol.
constexpr double kNa = 22.98977, kCl = 35.453, kFe = 55.845, kCo = 58.933, kO = 15.9994;

class AtomicMasses : public ::testing::Test {
 protected:
  void start(const char* group, int natoms) {
    ASSERT_TRUE(Create_Job_Model(Job, 1, 2, natoms + 1));
    Job.Phases(1).Nat = 1;  // an atom of phase 1 before those of phase 2
    Job.Phases(2).Nat = natoms;
    korv::Set_SpaceGroup(group, Job.Phases(2).SpG);
    ASSERT_GT(Job.Phases(2).SpG.Multiplicity, 0);
    ASSERT_EQ(korv::io::open_unit_memory(7), 0);
  }
  void TearDown() override { korv::io::close_unit(7); }
  Refine_Atom_Type& atom(int i, const char* label, const char* typ, float x, float y, float z, float occ,
                         int icod = 0) {
    Refine_Atom_Type& a = Job.Atoms(1 + i);
    korv::set_text(a.Label, label);
    korv::set_text(a.Typ, typ);
    a.Values(1) = x;
    a.Values(2) = y;
    a.Values(3) = z;
    a.Values(5) = occ;
    a.N_t = icod;  // the form-factor code of the atom line
    return a;
  }
};

TEST_F(AtomicMasses, OneAtomOnAGeneralPosition) {
  start("P -1", 1);
  atom(1, "Fe1", "FE", 0.1f, 0.2f, 0.3f, 1.0f);
  float mass = 0, atz = 0;
  Write_Atomic_Masses(2, mass, atz);
  EXPECT_FLOAT_EQ(Job.Phases(2).First_Site_Factor, 1.0f);
  EXPECT_EQ(Job.Atoms(2).Mult, 2);
  EXPECT_FLOAT_EQ(Job.Atoms(2).Occ_Multiplier, 1.0f);
  EXPECT_NEAR(mass, 2 * kFe, 0.01);
  EXPECT_FLOAT_EQ(atz, mass);
  EXPECT_EQ(korv::io::memory_contents(7), "");  // no listing asked for
}

TEST_F(AtomicMasses, RockSaltWithMultiplicityScaledOccupations) {
  // Fm-3m (Multip 192): Na at 4a and Cl at 4b, Occ = 4/192.
  start("F m -3 m", 2);
  atom(1, "Na", "NA", 0, 0, 0, 4.0f / 192);
  atom(2, "Cl", "CL", 0.5f, 0.5f, 0.5f, 4.0f / 192);
  float mass = 0, atz = 0;
  Write_Atomic_Masses(2, mass, atz, 1);
  EXPECT_NEAR(Job.Phases(2).First_Site_Factor, 1.0, 1e-6);
  EXPECT_EQ(Job.Atoms(2).Mult, 4);
  EXPECT_EQ(Job.Atoms(3).Mult, 4);
  EXPECT_NEAR(Job.Atoms(3).Occ_Multiplier, 1.0, 1e-6);
  EXPECT_NEAR(mass, 4 * (kNa + kCl), 0.02);  // four NaCl, 233.77 g/mol
  EXPECT_NEAR(atz, mass, 1e-3);
  const std::string out = korv::io::memory_contents(7);
  EXPECT_NE(out.find("      -> Atom: NA  ,  Chemical element: NA  Atomic Mass:    22.9898"), std::string::npos) << out;
  EXPECT_NE(out.find("      -> Atom: CL  ,  Chemical element: CL  Atomic Mass:"), std::string::npos);
}

TEST_F(AtomicMasses, TwoAtomsSharingTheFirstSite) {
  // P4/m (Multip 8): (0, 1/2, z) is 4i; Fe and Co of Occ 0.25 each share it.
  start("P 4/m", 3);
  atom(1, "Fe", "FE", 0, 0.5f, 0.2f, 0.25f);
  atom(2, "Co", "CO", 0, 0.5f, 0.2f, 0.25f);
  atom(3, "O", "O-2", 0.1f, 0.2f, 0.3f, 1.0f);  // 8l, a charge after a one-letter symbol
  float mass = 0, atz = 0;
  Write_Atomic_Masses(2, mass, atz);
  EXPECT_NEAR(Job.Phases(2).First_Site_Factor, 1.0, 1e-6);
  EXPECT_EQ(Job.Atoms(2).Mult, 4);
  EXPECT_EQ(Job.Atoms(4).Mult, 8);
  EXPECT_NEAR(Job.Atoms(2).Occ_Multiplier, 0.5, 1e-6);
  EXPECT_NEAR(mass, 4 * 0.5 * kFe + 4 * 0.5 * kCo + 8 * kO, 0.02);
}

TEST_F(AtomicMasses, SymbolsByFormFactorCode) {
  start("P -1", 4);
  atom(1, "Fe1", "MFE3", 0.1f, 0.2f, 0.3f, 1.0f, 1);  // magnetic label: characters 2-3
  atom(2, "Co1", "MCO2", 0.2f, 0.2f, 0.3f, 1.0f, 3);
  atom(3, "Fe2", "MULT", 0.3f, 0.2f, 0.3f, 1.0f, 4);  // label's first two characters, plain weight
  Refine_Atom_Type& a4 = atom(4, "Co2", "SPHR", 0.4f, 0.2f, 0.3f, 1.0f, 4);
  a4.Values(20) = 0.5f;                                // other model: the weight times P20
  float mass = 0, atz = 0;
  Write_Atomic_Masses(2, mass, atz, 1);
  EXPECT_NEAR(mass, 2 * (kFe + kCo + kFe + 0.5 * kCo), 0.05);
  const std::string out = korv::io::memory_contents(7);
  EXPECT_NE(out.find("-> Atom: MFE3,  Chemical element: FE"), std::string::npos) << out;
  EXPECT_NE(out.find("-> Atom: MULT,  Chemical element: FE"), std::string::npos);
}

TEST_F(AtomicMasses, UnknownElementsAndEdgeCases) {
  start("P -1", 2);
  atom(1, "X1", "XX", 0.1f, 0.2f, 0.3f, 1.0f);
  atom(2, "O1", "O", 0.2f, 0.2f, 0.3f, 1.0f);
  float mass = 0, atz = 0;
  Write_Atomic_Masses(2, mass, atz, 1);
  EXPECT_NEAR(mass, 2 * kO, 0.01);  // the unknown element weighs nothing
  EXPECT_NE(korv::io::memory_contents(7).find("Chemical element: XX  Atomic Mass:     0.0000"), std::string::npos)
      << korv::io::memory_contents(7);
  // A first site without occupation: reported, factor 1, masses finite.
  korv::io::open_unit_memory(7);
  Job.Atoms(2).Values(5) = 0.0f;
  Write_Atomic_Masses(2, mass, atz);
  EXPECT_EQ(Job.Phases(2).First_Site_Factor, 1.0f);
  EXPECT_NEAR(mass, 2 * kO, 0.01);
  EXPECT_NE(korv::io::memory_contents(7).find("first-site factor taken as 1"), std::string::npos);
  // A phase without atoms.
  Job.Phases(2).Nat = 0;
  Write_Atomic_Masses(2, mass, atz);
  EXPECT_EQ(mass, 0.0f);
  EXPECT_EQ(atz, 0.0f);
}

}  // namespace refine_atomic_masses_test

}  // namespace refine
