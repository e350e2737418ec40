/*
 * Runs CHECK_ATOM_OVERLAPS on small models and judges it by the count it returns and the text it
 * prints. Each test fills the global engine state, captures standard output around the call and
 * compares. Overlaps inside one layer go through the helper check, while the error limit and the
 * reach into a neighbouring layer build their input themselves.
 */
#include "layerfault_atom_checks.h"

#include <gtest/gtest.h>

#include "layerfault_test_models.h"

namespace layerfault {
namespace layerfault_atom_checks_test {

struct Atom {
  double x, y, z, occ;
};

// Puts the atoms into layer type 1 and hands the count back through errors. With these cell edges
// the 0.1 Angstrom limit is 0.025 in x and y and 0.02 in z.
std::string check(const std::vector<Atom>& atoms, bool centro, int& errors) {
  test::start_model(1, 1);
  Engine_State& e = engine;
  e.cell_a = e.cell_b = 4.0;
  e.cell_c = 5.0;
  e.layer_symmetry(1) = centro ? LAYER_CENTRO : LAYER_NONE;
  for (const Atom& a : atoms) {
    test::add_atom(1, a.x, a.y, a.z, a.occ);
    // The atom count is read after add_atom, so the first atom is O1; the trailing blanks reappear
    // in the expected lines.
    e.atom_name(e.layer_n_atoms(1), 1) = "O" + std::to_string(e.layer_n_atoms(1)) + "  ";
  }
  testing::internal::CaptureStdout();
  errors = CHECK_ATOM_OVERLAPS();
  return testing::internal::GetCapturedStdout();
}

TEST(LayerfaultAtomChecks, OverlapsWithinALayer) {
  struct Case {
    const char* what;
    std::vector<Atom> atoms;
    bool centro;
    int errors;
    const char* text;
  };
  // A close pair is an error only if its occupancies sum to more than 1 + 1e-4: 0.5 + 0.5 passes,
  // 0.5 + 0.6 = 1.1 does not. In a centrosymmetric layer an atom at the origin meets its own
  // inverted image, so its occupancy counts twice.
  const Case cases[] = {
      {"half occupancies", {{0.2, 0.2, 0.1, 0.5}, {0.2, 0.2, 0.1, 0.5}}, false, 0, " => No overlap of atoms has been detected"},
      {"too much", {{0.2, 0.2, 0.1, 0.5}, {0.2, 0.2, 0.1, 0.6}}, false, 1,
       " WARNING: Atom O1   (number   1) and atom O2   (number   2)\n"
       "          are too close in layer  1\n"
       " Their combined occupancy is   1.1000    \n"},
      // plain differences of the reduced x: 0.0001 and 0.9999 are not close
      {"across the cell edge", {{0.0001, 0.3, 0.1, 1.0}, {0.9999, 0.3, 0.1, 1.0}}, false, 0,
       " => No overlap of atoms has been detected"},
      // 0.999995 is reduced to 0, -0.25 to 0.75
      {"reduced coordinates", {{0.999995, -0.25, 0.1, 1.0}, {0.0, 0.75, 0.1, 1.0}}, false, 1,
       " WARNING: Atom O1   (number   1) and atom O2   (number   2)\n"},
      {"apart", {{0.1, 0.3, 0.1, 1.0}, {0.9, 0.3, 0.1, 1.0}}, false, 0, " => No overlap of atoms has been detected"},
      {"own image, half", {{0.0, 0.0, 0.0, 0.5}}, true, 0, " => No overlap of atoms has been detected"},
      {"own image, full", {{0.0, 0.0, 0.0, 1.0}}, true, 1,
       " WARNING: Atom O1   (number   1) and atom O1   (number   1)\n"
       "          (inverted) are too close in layer  1\n"
       " Their combined occupancy is   2.0000    \n"},
  };
  for (const Case& c : cases) {
    int errors = -1;
    const std::string out = check(c.atoms, c.centro, errors);
    EXPECT_EQ(errors, c.errors) << c.what;
    EXPECT_NE(out.find(c.text), std::string::npos) << c.what << "\n" << out;
  }
}

// 150 overlapping pairs: 101 error blocks, then the warning, and no
// further line.
TEST(LayerfaultAtomChecks, TheHundredAndFirstErrorEndsTheCheck) {
  std::vector<Atom> atoms;
  for (int k = 0; k < 18; ++k) atoms.push_back({0.2, 0.2, 0.1, 1.0});  // 18 atoms: 153 pairs
  int errors = 0;
  const std::string out = check(atoms, false, errors);
  size_t blocks = 0;
  for (size_t at = out.find("are too close in layer"); at != std::string::npos;
       at = out.find("are too close in layer", at + 1))
    ++blocks;
  // The limit is tested after a block is written, so block 101 is still complete.
  EXPECT_EQ(blocks, 101u);
  EXPECT_EQ(errors, 101);
  const std::string warning = "  => WARNING: Number of errors exceeds   100\n";
  ASSERT_GE(out.size(), warning.size());
  EXPECT_EQ(out.substr(out.size() - warning.size()), warning) << out;
}

TEST(LayerfaultAtomChecks, LayersReachingIntoTheNext) {
  // Layer 1 up to z = 0.6, layer 2 from z = 0.1: stacked 0.45 c apart the
  // atoms of 2 reach (0.45 - 0.6 + 0.1) 5 = -0.25 Angstrom into 1.
  for (double rz : {0.45, 0.6}) {
    test::start_model(2, 2);
    Engine_State& e = engine;
    e.cell_c = 5.0;
    test::add_atom(1, 0, 0, 0.0);
    test::add_atom(1, 0, 0, 0.6);
    test::add_atom(2, 0.5, 0.5, 0.1);
    test::set_transition(1, 2, 1.0, 0, 0, rz);
    test::set_transition(2, 1, 1.0, 0, 0, 1.0);
    // The check skips pairs whose can_stack is false, so the table must be filled from the
    // probabilities before the call.
    for (int i = 1; i <= 2; ++i)
      for (int j = 1; j <= 2; ++j) e.can_stack(i, j) = e.alpha_ij(i, j) >= 1e-7;
    testing::internal::CaptureStdout();
    CHECK_ATOM_OVERLAPS();
    const std::string out = testing::internal::GetCapturedStdout();
    const bool warned = out.find(" WARNING: Atoms from layer  2 extend into layer  1") != std::string::npos;
    // At rz = 0.6 the gap is (0.6 - 0.6 + 0.1) 5 = 0.5 Angstrom, above the -0.1 limit, so no
    // warning is due.
    EXPECT_EQ(warned, rz < 0.5) << rz << "\n" << out;
  }
}

}  // namespace layerfault_atom_checks_test

}  // namespace layerfault
