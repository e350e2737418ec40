/*
 * Runs State_Vector_To_Atoms and State_Vector_To_NonAtomic on small hand-built models and compares
 * the resulting values and deviations. The parameter table and the parser error flag are shared
 * state, so each test resets them before it appends its single parameter, which then answers to
 * code 1. Tied writes to that table as it is constructed and so has to be created after the reset.
 */
#include "korv_refinement_codes_values.h"

#include <gtest/gtest.h>

#include "korv_refinement_codes_testing.h"

namespace korv {
namespace korv_refinement_codes_values_test {

using test::atoms_at;
using test::parser_message;
using test::reset_refinement_codes;

// One parameter (value 0.2, sigma 0.004, shift 0.01) drives x (m = 1),
// y (m = -1) and z (m = 0.5) of atom 1 and B of atom 2 (m = 2).
struct Tied {
  Atom_List_Type atoms = atoms_at({{"Fe1", {{0.5f, 0.5f, 0.5f}}}, {"O1", {{0.1f, 0.1f, 0.1f}}}});
  Tied() {
    Append_Refinable_Parameter(0.2f, "X_Fe1", 0, 1, 0, 0, 1);
    Param_Sigma(1) = 0.004f;
    Param_Shift(1) = 0.01f;
    Atom_Type& a = atoms.atom(1);
    a.x_code = Vec3i{{1, 1, 1}};
    a.x_mult = Vec3f{{1.0f, -1.0f, 0.5f}};
    atoms.atom(2).biso_code = 1;
    atoms.atom(2).biso_mult = 2.0f;
  }
};

TEST(StateVectorToAtoms, ValuesShiftsAndSigmasThroughTheMultipliers) {
  reset_refinement_codes(4);
  Tied t;
  State_Vector_To_Atoms(t.atoms, 'V');
  ASSERT_FALSE(Parser_Error_Flag);
  const Atom_Type& a = t.atoms.atom(1);
  EXPECT_FLOAT_EQ(a.x(1), 0.2f);
  EXPECT_FLOAT_EQ(a.x(2), -0.2f);
  EXPECT_FLOAT_EQ(a.x(3), 0.1f);
  EXPECT_FLOAT_EQ(t.atoms.atom(2).biso, 0.4f);
  // standard deviations |m| x sigma, never negative
  EXPECT_FLOAT_EQ(a.x_std(1), 0.004f);
  EXPECT_FLOAT_EQ(a.x_std(2), 0.004f);
  EXPECT_FLOAT_EQ(a.x_std(3), 0.002f);
  EXPECT_FLOAT_EQ(t.atoms.atom(2).biso_std, 0.008f);
  // Starts from the values the first call left: y = -0.2 + (-1 x 0.01) = -0.21 and B = 0.4 + 2 x
  // 0.01 = 0.42.
  State_Vector_To_Atoms(t.atoms);  // absent mode: shifts
  EXPECT_FLOAT_EQ(a.x(1), 0.21f);
  EXPECT_FLOAT_EQ(a.x(2), -0.21f);
  EXPECT_FLOAT_EQ(a.x(3), 0.105f);
  EXPECT_FLOAT_EQ(t.atoms.atom(2).biso, 0.42f);
  EXPECT_FLOAT_EQ(t.atoms.atom(1).occ, 1.0f);  // code 0: untouched
}

TEST(StateVectorToAtoms, ModeLetters) {
  struct Case {
    char mode;
    float x;
  };
  for (const Case& c : {Case{'v', 0.2f}, Case{'V', 0.2f}, Case{'s', 0.51f}, Case{'S', 0.51f}, Case{'x', 0.5f}}) {
    // Each Tied appends a parameter, so the table is reset for every letter.
    reset_refinement_codes(4);
    Tied t;
    // Replaces the 0.004 set by Tied; checked on y, whose multiplier is -1, so the sign must drop
    // out even for 'x'.
    Param_Sigma(1) = 0.003f;
    State_Vector_To_Atoms(t.atoms, c.mode);
    EXPECT_FLOAT_EQ(t.atoms.atom(1).x(1), c.x) << c.mode;
    EXPECT_FLOAT_EQ(t.atoms.atom(1).x_std(2), 0.003f) << c.mode;
  }
}

TEST(StateVectorToAtoms, ACodeBeyondTheTableStopsTheWalk) {
  reset_refinement_codes(4);
  Atom_List_Type atoms = atoms_at({{"A", {}}, {"B", {}}, {"C", {}}, {"D", {}}});
  Append_Refinable_Parameter(0.3f, "Occ_A", 0, 1, 0, 0, 1);
  for (int k = 1; k <= 4; ++k) {
    atoms.atom(k).occ_code = 1;
    atoms.atom(k).occ_mult = 1.0f;
  }
  // With one parameter appended, 2 is the first code out of range. Coordinates come before
  // occupancy, so atom 3 keeps occ = 1 although its occupancy code is valid.
  atoms.atom(3).x_code(1) = 2;
  atoms.atom(3).x_mult(1) = 1.0f;
  State_Vector_To_Atoms(atoms, 'V');
  EXPECT_TRUE(Parser_Error_Flag);
  EXPECT_EQ(parser_message(), "Number of Refinable parameters is wrong");
  EXPECT_FLOAT_EQ(atoms.atom(2).occ, 0.3f);
  EXPECT_FLOAT_EQ(atoms.atom(3).occ, 1.0f);
  EXPECT_FLOAT_EQ(atoms.atom(4).occ, 1.0f);
  // An empty list still clears the flag raised by the previous call.
  Atom_List_Type empty;
  State_Vector_To_Atoms(empty, 'V');
  EXPECT_FALSE(Parser_Error_Flag);
}

TEST(StateVectorToNonAtomic, ValueAndSigma) {
  reset_refinement_codes(4);
  Append_Refinable_Parameter(5.4f, "Cell-a_01", 0, 0, 0, 0, 1);
  Param_Sigma(1) = 0.002f;
  NonAtomic_Parameter_List_Type list;
  list.num_params = 2;
  list.params.resize(2);
  list.params(1).code = 1;
  list.params(1).multiplier = 1.0f;
  // Two entries may share one code; each applies its own multiplier.
  list.params(2).code = 1;
  list.params(2).multiplier = -1.0f;
  State_Vector_To_NonAtomic(list, 'V');
  EXPECT_FLOAT_EQ(list.params(1).value, 5.4f);
  EXPECT_FLOAT_EQ(list.params(2).value, -5.4f);
  EXPECT_FLOAT_EQ(list.params(2).sigma, 0.002f);
}

}  // namespace korv_refinement_codes_values_test

}  // namespace korv
